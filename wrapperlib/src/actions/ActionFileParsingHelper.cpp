/*
 * Turns an actions XML file into the objects held in ParamActionLists. The root's syntax version
 * goes into the shared context first, then the constants, then the actions, because creating an
 * action may look up constants. Both kinds of include call the reading methods again with the same
 * context and folder, while mFileChain holds the files being read so that a cycle is caught.
 * CreateAction picks the creator from the element name and stores the result in the lists or hands
 * it to a hook. A samples manager that cannot be made yet waits as text for
 * CreatePendingSamplesManager.
 */
#include "wrapperlib/actions/ActionFileParsingHelper.h"

#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "wrapperlib/actions/CustomablePresetParam.h"
#include "wrapperlib/actions/DiscreteParamSwapper.h"
#include "wrapperlib/actions/EngineCache.h"
#include "wrapperlib/actions/LocalPresetReseter.h"
#include "wrapperlib/actions/ModMatrixManager.h"
#include "wrapperlib/actions/ParamForcer.h"
#include "wrapperlib/actions/ParamInfoModifier.h"
#include "wrapperlib/actions/ParamLinked.h"
#include "wrapperlib/actions/ParamReseter.h"
#include "wrapperlib/actions/ParamSplitter.h"
#include "wrapperlib/actions/PolyLimiter.h"
#include "wrapperlib/actions/PresetParametersLock.h"
#include "wrapperlib/actions/ProxyParam.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "wrapperlib/actions/XMLDataLoader.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kActionFileParsingHelperSource = "wrapperlib/src/actions/ActionFileParsingHelper";

namespace fs = std::filesystem;

std::string NameOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

const XmlNode* FirstElement(const XmlDocument& document)
{
    for (const XmlNode* n = document.document.first_node(); n != nullptr; n = n->next_sibling())
        if (n->type() == rapidxml::node_element)
            return n;
    return nullptr;
}

[[noreturn]] void ThrowMissingNode(const char* name, int line)
{
    throw CException(std::string("Node (") + name + ") required not defined ", kActionFileParsingHelperSource, line);
}

// The file's text parsed; null when the file is empty or cannot be read.
std::unique_ptr<XmlDocument> ReadDocument(const std::string& path)
{
    std::string text = ReadFileToString(path);
    if (text.empty())
        return nullptr;
    return std::make_unique<XmlDocument>(std::move(text), false, path);
}

// The key under which a file stands in the chain of files being read.
std::string ChainKey(const std::string& path)
{
    std::error_code ec;
    // Resolves links and dots so that two spellings of one file give one key: "a/../b.xml" and
    // "b.xml" match. The error_code overload does not throw on a file system error; the purely
    // lexical form then serves as the key.
    const fs::path canonical = fs::weakly_canonical(fs::path(path), ec);
    return ec ? fs::path(path).lexically_normal().generic_string() : canonical.generic_string();
}

// Removes the last entry of the file chain when the reading of a file ends.
class ChainGuard
{
public:
    explicit ChainGuard(std::vector<std::string>& chain) : mChain(chain) {}
    // Pops without a check, so a guard may be built only after EnterFile has pushed its entry.
    // When EnterFile throws, no guard exists yet and the chain keeps just the entries of the outer
    // files.
    ~ChainGuard() { mChain.pop_back(); }
    ChainGuard(const ChainGuard&) = delete;
    ChainGuard& operator=(const ChainGuard&) = delete;

private:
    std::vector<std::string>& mChain;
};

} // namespace

void ActionFileParsingHelper::EnterFile(const std::string& path)
{
    const std::string key = ChainKey(path);
    for (const std::string& entry : mFileChain)
    {
        if (entry == key)
        {
            std::string chain;
            for (const std::string& e : mFileChain)
                chain += e + " -> ";
            throw CException("Actions file include cycle: " + chain + key, kActionFileParsingHelperSource, __LINE__);
        }
    }
    mFileChain.push_back(key);
}

bool ActionFileParsingHelper::ParseActionFile(const std::string& path, SShared& context, ParamActionLists& lists)
{
    mFileChain.clear();
    try
    {
        std::unique_ptr<XmlDocument> document = ReadDocument(path);
        const XmlNode* root = document ? FirstElement(*document) : nullptr;
        if (root == nullptr)
            ThrowMissingNode("rootnode", __LINE__);
        const int32_t version =
            JuceKorvaneLib::GetAttributeValue<int32_t>("syntax_version", root, nullptr, 1, 2147483647);
        context.mSyntaxVersion = version;
        // Version 1 turns constant references off, version 2 and up turns them on. This has to be
        // set before the actions are read, since readers such as OptionalBool pass the flag on.
        context.mUseConstantReferences = version > 1;
        // Cleared only now, so a file without a readable root leaves the earlier contents in
        // place.
        lists.Clear();
        EnterFile(path);
        ChainGuard guard(mFileChain);
        // Includes are resolved against this folder of the top file, not against the file that
        // names them: if "sub/b.xml" itself names "c.xml", the "c.xml" beside the top file is
        // read.
        const std::string folder = fs::path(path).parent_path().string();
        ParseActionConstants(root, context, folder);
        ParseActionsNode(root, context, folder, lists);
        return true;
    }
    catch (const std::exception& e)
    {
        KLOG("description", kLogError, "[XML] Error parsing file '", path, "' : ", e.what());
        throw;
    }
    catch (...)
    {
        KLOG("description", kLogError, "[XML] Error parsing file '", path, "'");
        throw;
    }
}

bool ActionFileParsingHelper::ParseActionFileIfExists(const std::string& path, SShared& context,
                                                      ParamActionLists& lists)
{
    std::error_code ec;
    // The error_code overload reports a file system error as not existing, so that case too
    // returns false without throwing.
    if (path.empty() || !fs::exists(path, ec))
        return false;
    return ParseActionFile(path, context, lists);
}

bool ActionFileParsingHelper::ParseActionConstants(const XmlNode* node, SShared& context, const std::string& folder)
{
    const XmlNode* constants = node->first_node("constants");
    if (constants == nullptr)
        return true;
    for (const XmlNode* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = NameOf(child);
        if (element == "xmlfile")
        {
            const std::string filename =
                JuceKorvaneLib::GetRequiredStringAttribute("filename", child, nullptr, std::string_view());
            // With std::filesystem an absolute filename replaces the folder instead of being
            // appended to it.
            const std::string file = (fs::path(folder) / filename).string();
            std::error_code ec;
            if (!fs::exists(file, ec))
                throw CException("Could not find file " + file, kActionFileParsingHelperSource, __LINE__);
            std::string text = ReadFileToString(file);
            if (text.empty())
                throw CException("Failed to read file " + file, kActionFileParsingHelperSource, __LINE__);
            EnterFile(file);
            ChainGuard guard(mFileChain);
            XmlDocument included(std::move(text), false, file);
            const XmlNode* root = FirstElement(included);
            if (root == nullptr)
                throw CException("File " + file + " has no root node.", kActionFileParsingHelperSource, __LINE__);
            ParseActionConstants(root, context, folder);
            continue;
        }
        const std::string name = JuceKorvaneLib::GetRequiredStringAttribute("name", child, nullptr, std::string_view());
        // Refuses an empty name as well. "gain2" passes, "2gain" and "-gain" do not.
        if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
            throw CException("Constants can't begin with a '-' or a number: " + name, kActionFileParsingHelperSource, __LINE__);
        const XmlAttribute* ignore = child->first_attribute("ignore-if-exists");
        // Only the exact text "1" switches this on; "true" or an absent attribute leaves it off.
        const bool ignoreIfExists = ignore != nullptr && std::string_view(ignore->value(), ignore->value_size()) == "1";
        if (element == "double")
        {
            const std::string value =
                JuceKorvaneLib::GetRequiredStringAttribute("value", child, nullptr, std::string_view());
            // The expression sees just the numeric constants known at this moment, so a constant
            // has to stand after those it uses.
            const double number = ArithmeticExpression::Evaluate(value, context.mNumericConstants);
            JuceKorvaneLib::DeclarativeUI::AddDoubleConstant(context, name, number, ignoreIfExists);
        }
        else if (element == "string")
        {
            const std::string value =
                JuceKorvaneLib::GetRequiredStringAttribute("value", child, nullptr, std::string_view());
            JuceKorvaneLib::DeclarativeUI::AddStringConstant(context, name, value, ignoreIfExists);
        }
        else
        {
            KLOG("gui", kLogError, "[XML] Constants Node not supported in param xml: ", element, " title = ", name);
            return false;
        }
    }
    return true;
}

void ActionFileParsingHelper::ParseActionsNode(const XmlNode* node, SShared& context, const std::string& folder,
                                               ParamActionLists& lists)
{
    IActionController* controller = GetController();
    JuceKorvaneLib::DeclarativeUI::ForEachMacroItem(
        node, context,
        [&](const XmlNode* child) { CreateAction(child, controller, context, folder, lists); },
        JuceKorvaneLib::DeclarativeUI::kMacroNumericValues | JuceKorvaneLib::DeclarativeUI::kMacroNoReplacement);
}

// Does not itself test for the preset manager, so the caller decides when the controller is ready.
// With nothing waiting or a null controller it returns false and leaves any waiting text where it
// is.
bool ActionFileParsingHelper::CreatePendingSamplesManager(SShared& context, ParamActionLists& lists)
{
    IActionController* controller = GetController();
    if (lists.pendingSamplesManager.empty() || controller == nullptr)
        return false;
    // Taken out before the attempt, so a failing element is tried once and a second call finds
    // nothing to do.
    const std::string text = std::exchange(lists.pendingSamplesManager, std::string());
    try
    {
        XmlDocument document(text, false, "samplesmanager");
        const XmlNode* node = document.mRoot;
        while (node != nullptr && node->type() != rapidxml::node_element)
            node = node->next_sibling();
        // The old manager is kept aside until the new one exists, because HandOverTo needs both
        // alive.
        std::unique_ptr<SamplesManager> previous = std::move(lists.samplesManager);
        lists.samplesManager = SamplesManager::Create(node, controller, context, GetInstrumentId());
        // Who listened to the manager it replaces listens to it now.
        if (previous != nullptr && lists.samplesManager != nullptr)
            previous->HandOverTo(*lists.samplesManager);
        // Destroys the old manager before the hook runs, so the slot meets only the new one.
        previous.reset();
        OnSamplesManagerCreated();
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("description", kLogError, "[XML] The samples manager could not be made: ", e.what());
    }
    return false;
}

void ActionFileParsingHelper::CreateAction(const XmlNode* node, IActionController* controller, SShared& context,
                                           const std::string& folder, ParamActionLists& lists)
{
    const std::string name = NameOf(node);
    // ParseActionConstants deals with this element; without the skip it would reach the fallback
    // for unknown elements.
    if (name == "constants")
        return;
    if (name == "param_info_modifier")
        lists.actions.push_back(ParamInfoModifier::Create(node, controller, context));
    else if (name == "param_reseter")
        lists.actions.push_back(ParamReseter::Create(node, name, controller, context));
    else if (name == "local_preset_reseter")
        lists.actions.push_back(LocalPresetReseter::Create(node, name, controller, context));
    else if (name == "samplesmanager")
    {
        // A samples manager needs the preset manager and its browser: until
        // the controller has them, the element waits in the lists and the
        // rest of the file is read on.
        if (controller != nullptr &&
            !(controller->HasPresetManager() && controller->GetUserContentFolder().has_value()))
        {
            // Kept as text because the XML document is gone once the file has been read. A later
            // waiting element overwrites this one, so at most one waits. With a null controller
            // nothing waits and the manager is made at once.
            lists.pendingSamplesManager = XmlNodeToString(node);
            CLog::Log("description", kLogNotice, "[XML] The samples manager is made once the preset manager exists");
            return;
        }
        // Replaces (and destroys) the manager of an earlier element.
        lists.samplesManager = SamplesManager::Create(node, controller, context, GetInstrumentId());
        OnSamplesManagerCreated();
    }
    else if (name == "param_linked")
    {
        if (std::unique_ptr<ParamLinked> linked = ParamLinked::Create(node, controller, context))
            lists.linkedParams.push_back(std::move(linked));
    }
    else if (name == "preset_parameters_lock")
        lists.presetParametersLocks.push_back(PresetParametersLock::Create(node, name, controller, context));
    else if (name == "xml_data_loader")
        lists.actions.push_back(XMLDataLoader::Create(node, name, controller, context));
    else if (name == "param_forcer")
        lists.actions.push_back(ParamForcer::Create(node, controller, context));
    else if (name == "proxy_param")
        lists.actions.push_back(ProxyParam::Create(node, name, controller, context));
    else if (name == "discrete_param_swapper")
        lists.actions.push_back(DiscreteParamSwapper::Create(node, name, controller, context));
    else if (name == "poly_limiter")
    {
        std::unique_ptr<PolyLimiter> limiter = PolyLimiter::Create(node, context.mSlotIndex, controller, context);
        // Read before the call: in one argument list std::move(limiter) could empty the pointer
        // before GetSlotId is reached, as C++ leaves the order of arguments open.
        const uint32_t slotId = limiter->GetSlotId();
        SetPolyLimiter(std::move(limiter), slotId);
    }
    else if (name == "engine_cache")
        SetEngineCache(EngineCache::Create(node, controller, context));
    else if (name == "param_splitter")
        lists.actions.push_back(ParamSplitter::Create(node, controller, context));
    else if (name == "customablepresetparam")
        lists.actions.push_back(CustomablePresetParam::Create(node, controller, context));
    else if (name == "modmatrixmanager")
        lists.actions.push_back(ModMatrixManager::Create(node, controller, context));
    else if (name == "xmlfile_actions")
    {
        const std::string filename =
            JuceKorvaneLib::GetRequiredStringAttribute("filename", node, nullptr, std::string_view());
        const std::string file = (fs::path(folder) / filename).string();
        std::error_code ec;
        // Unlike a missing constants file, which throws, a missing actions file is logged and
        // skipped, and reading continues after the element.
        if (!fs::exists(file, ec))
        {
            KLOG("description", kLogError, "[XML] Could not get file: ", filename);
            return;
        }
        EnterFile(file);
        ChainGuard guard(mFileChain);
        std::unique_ptr<XmlDoc> document;
        std::string text;
        const XmlNode* rootnode = nullptr;
        if (LoadXmlDocument(file, document, text))
        {
            const XmlNode* root = document->first_node();
            while (root != nullptr && root->type() != rapidxml::node_element)
                root = root->next_sibling();
            // The top file's first element serves as root whatever its name, but an included
            // actions file needs a "rootnode" child inside its outer element. A file that fails to
            // load ends in the same missing node error.
            rootnode = root != nullptr ? root->first_node("rootnode") : nullptr;
        }
        if (rootnode == nullptr)
            ThrowMissingNode("rootnode", __LINE__);
        // The constants go into the shared context, so they also serve the elements that follow
        // the include in the outer file.
        ParseActionConstants(rootnode, context, folder);
        ParseActionsNode(rootnode, context, folder, lists);
    }
    else if (name == "param_reseter_onload")
    {
        const std::string param = context.GetRequiredAttribute("param", node, nullptr, std::string_view());
        // Internal parameters have negative ids; the cast to unsigned keeps the bits, so -2
        // becomes 4294967294.
        const int32_t id = context.GetParamIdFromName(param, std::string());
        lists.actions.push_back(std::make_unique<ParamReseterOnLoad>(controller, static_cast<uint32_t>(id)));
    }
    else
    {
        // Asked last, so a product cannot replace an action that has a built-in name. A null
        // result stops the whole reading with an exception.
        std::unique_ptr<IParamAction> action = CreateSpecificAction(node, context);
        if (!action)
            throw CException("Unknown action: " + name, kActionFileParsingHelperSource, __LINE__);
        lists.actions.push_back(std::move(action));
    }
}

} // namespace Korvane::WrapperLib
