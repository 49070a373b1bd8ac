/*
 * Reads an instrument's parameter description from XML and fills the shared descriptor stores that
 * the rest of the program queries by instrument id. Parse drives the work in a fixed order under
 * one process-wide lock: processors, constants, item lists, mapping tables, then parameters, so
 * that a later stage can use what an earlier one left in mContext. Constants and item lists may
 * pull in further XML files through LoadIncludedFile, which keeps the parsed documents in mContext
 * until Parse ends. Errors in the stages are thrown, and Parse turns them into a log line and
 * kFailed.
 */
#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "wrapperlib/KorvaneProcessor/Description/DescriptionXml.h"
#include "wrapperlib/KorvaneProcessor/Description/IncludedFileScope.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StlUtils.h"
#include "basictools/StringTools.h"
#include "basictools/Timing.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

using namespace DescriptionXml;
namespace fs = std::filesystem;

// Only a missing attribute throws; one that is present but empty is returned as it is, so callers
// that need text must check for it themselves, as ParseConstants does for names. A prefix goes in
// front of the message, separated by a colon.
std::string DescriptionXml::Required(const XmlNode* node, std::string_view name, std::string_view prefix)
{
    const XmlAttribute* a = FindXmlAttribute(node, name);
    if (a == nullptr)
    {
        std::string text = "Attribute (" + std::string(name) + ") required not defined";
        if (!prefix.empty())
            text = std::string(prefix) + ": " + text;
        KORVANE_THROW(text);
    }
    return Value(a);
}

namespace {

// Shared by the whole process and false until the setter below runs. It is atomic so that threads
// can read it while another one sets it, without a lock.
std::atomic<bool> gHostIsStudioOne{false};

// The first string constant, in key order, whose name contains `name` or is
// contained in it; null when none.
template <class Constants>
const std::string* FindConflictingName(const Constants& constants, const std::string& name)
{
    // The test runs in both directions: with GAIN stored, both GAIN_MAX and GA conflict. An equal
    // name conflicts too, since a string contains itself.
    for (const auto& [existing, unused] : constants)
        if (existing.find(name) != std::string::npos || name.find(existing) != std::string::npos)
            return &existing;
    return nullptr;
}

// Reads of two different descriptions never overlap: the descriptor stores
// take no lock of their own.
std::mutex& DescriptionReadLock()
{
    // A function-local static is built on first use, exactly once even when threads race, so it
    // does not depend on the initialisation order of other files.
    static std::mutex lock;
    return lock;
}

std::string ForwardSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Gives a path in absolute, normalised form with forward slashes. When the file system reports an
// error, the given text comes back with only its slashes changed, so the caller has a usable name
// in either case.
std::string CanonicalOrSame(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(Platform::ToNativePath(path)), ec), ec);
    if (ec)
        return ForwardSlashes(path);
    return p.generic_string();
}

// The name alone is not enough to accept a node, so siblings are walked until one is an element.
// Returns null when there is none.
const XmlNode* FirstElementChild(const XmlNode* node, std::string_view name)
{
    for (const XmlNode* c = node->first_node(name.data(), name.size()); c != nullptr;
         c = c->next_sibling(name.data(), name.size()))
        if (IsElement(c))
            return c;
    return nullptr;
}

// Characters that may not occur in the name of an arithmetic constant: in an expression, A-B could
// not be told from A minus B. String constants are not checked against this set.
const char kReservedConstantCharacters[] = " ()*/\\%+-<>=!&|";

} // namespace

void ContentLoader::SetHostIsStudioOne(bool isStudioOne)
{
    gHostIsStudioOne.store(isStudioOne);
}

bool HostIsStudioOne()
{
    return gHostIsStudioOne.load();
}

// The parameter description looked up here may still be null; Parse creates it and sets the
// pointer again before the stages that store into it.
ContentLoader::ContentLoader(int32_t instrumentId, bool isMainDescription, std::vector<std::string> controllerNames)
    : mInstrumentId(instrumentId), mIsMainDescription(isMainDescription), mControllerNames(std::move(controllerNames))
{
    mContext.mParamDesc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrumentId);
    mContext.mLoader = this;
    mContext.mAllowMidiAssignable = true;
}

ContentLoader::~ContentLoader() = default;

// Sees only the constants read so far, so an expression can refer to a constant defined earlier in
// the description but not to a later one.
double ContentLoader::Evaluate(std::string_view expression) const
{
    return ArithmeticExpression::Evaluate(expression, mContext.mConstants);
}

std::string ContentLoader::SubstituteStrings(std::string_view text) const
{
    return stlutils::ReplaceConstants(text, mContext.mStringConstants);
}

MappingTools::MappingHolder ContentLoader::MakeMapping(const std::string& name)
{
    MappingTools::MappingHolder holder(0.0f, 1.0f, 1, 1.0f);
    holder.SetMapping(MappingTools::MakePotardMappingFromName(name));
    return holder;
}

// Returns kLoaded or kFailed. A failure does not take back what the stages already put into the
// shared stores: cleanUp resets only this loader's own state.
int32_t ContentLoader::Parse()
{
    // Held until the function returns, so it covers each access that the stages make to the
    // descriptor stores.
    std::lock_guard<std::mutex> readLock(DescriptionReadLock());
    mContext.mCurrentFile = mPath;
    CTiming timer("Read Parameter XML " + GetFileName(mPath), kLogInfo, "timing");
    InstrumentParamDescArray::Get().CreateInstrumentParamDesc(mInstrumentId);
    if (mPath.empty())
    {
        LogNotice("description", "[XML] File not initialized, unlock and exit.");
        return kFailed;
    }
    LogNotice("description", "Parsing processor contents file " + mPath);

    // Nodes point into their documents, and the main document is local to the try block. The root
    // pointer must therefore be reset on every way out, and no node of an included file may be
    // used once mIncludedFiles is cleared.
    auto cleanUp = [this] {
        mContext.mIncludedFiles.clear();
        mContext.mOpenFiles.clear();
        mRootNode = nullptr;
    };
    try
    {
        std::string text = ReadFileToString(mPath);
        if (text.empty())
            KORVANE_THROW("Node (rootnode) required not defined ");
        // The document takes over the text and must outlive all stages below, which work on
        // pointers to its nodes.
        XmlDocument document(std::move(text), false, ForwardSlashes(mPath));
        const XmlNode* root = FirstElementChild(&document.document, "rootnode");
        if (root == nullptr)
            KORVANE_THROW("Node (rootnode) required not defined ");
        mRootNode = root;
        mContext.mOpenFiles.assign(1, CanonicalOrSame(mPath));

        InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(mInstrumentId);
        set.SetInstrumentVersion(Value(FindXmlAttribute(root, "instrument_version_generated")));
        // These three flags keep their earlier values when the attribute is absent.
        if (const XmlAttribute* a = FindXmlAttribute(root, "vintrix_params"))
            mVintrixParams = GetXmlBoolAttribute(a, "rootnode");
        if (const XmlAttribute* a = FindXmlAttribute(root, "allow-assignable-internal-param"))
            mAllowAssignableInternal = GetXmlBoolAttribute(a, "rootnode");
        if (const XmlAttribute* a = FindXmlAttribute(root, "midi-assignable-by-default"))
            mMidiAssignableByDefault = GetXmlBoolAttribute(a, "rootnode");

        // Processors come before the constants, so their attributes are taken as plain text
        // without substitution.
        ParseProcessors(root);
        mContext.mConstants.clear();
        if (!ParseConstants(root))
            KORVANE_THROW("[Param XML] Couldn't parse constants node.");
        OnConstantsParsed(mContext.mConstants);
        // Must be set before ParseMappingTables, which reads and checks a table but does not store
        // it while this pointer is null.
        mContext.mParamDesc = &set;
        ParseItemLists(root, true);
        ParseMappingTables(root);
        OnMappingTablesParsed(mContext);
        ParseParameterNodes(root);
        mRootNode = nullptr;

        LogInfo("description", "[XML] Check Internal Params Mandatory.");
        if (!CheckKorvaneMandatoryParameterDescriptors())
        {
            LogNotice("description", "[XML] CheckKorvaneMandatoryParameterDescriptors failed, exit." + mPath);
            cleanUp();
            return kFailed;
        }
    }
    catch (const std::exception& e)
    {
        LogError("description", "[XML] Error on parse file " + mPath + " : " + e.what());
        cleanUp();
        return kFailed;
    }
    catch (...)
    {
        LogError("description", "[XML] Error on parse file " + mPath);
        cleanUp();
        return kFailed;
    }
    cleanUp();
    return kLoaded;
}

// ---------------------------------------------------------------------------
// Processors
// ---------------------------------------------------------------------------

void ContentLoader::ParseProcessors(const XmlNode* root)
{
    // Only a main description registers processors. Another description with several processors,
    // or with none, relies on the store having been filled before.
    const XmlNode* first = FirstElementChild(root, "processor");
    const XmlNode* last = nullptr;
    for (const XmlNode* p = first; p != nullptr; p = p->next_sibling("processor"))
        if (IsElement(p))
            last = p;
    // First and last are the same node only when there is exactly one processor element. That one
    // is the main processor by name, whatever its is_main attribute says.
    const bool onlyOne = first != nullptr && first == last;
    if (IsMainDescription() && first != nullptr)
    {
        for (const XmlNode* p = first; p != nullptr; p = p->next_sibling("processor"))
            if (IsElement(p))
                AddProcessorDescriptor(p, onlyOne);
    }
    if (onlyOne)
    {
        mMainProcessorName = Required(first, "instance");
        return;
    }
    // With no processor element or several, the main one is looked up in the store. Finding none
    // is logged and the default descriptor's name is used, so loading goes on.
    const ProcessorDescriptor* main = ProcessorDescriptors::Get().FindMainDescriptor();
    if (main == nullptr)
    {
        LogError("description", "ProcessorDescriptors: main processor not found.");
        mMainProcessorName = ProcessorDescriptors::Get().GetDefaultDescriptor().mInstanceName;
        return;
    }
    mMainProcessorName = main->mInstanceName;
}

void ContentLoader::AddProcessorDescriptor(const XmlNode* element, bool onlyOne)
{
    const std::string instance = Required(element, "instance");
    const std::string libname = Required(element, "libname");
    // The attribute has to be present, but its value is not used; the folder comes from libpath64.
    Required(element, "libpath");
    const std::string libpath64 = Required(element, "libpath64");
    // The module is always "lib<libname>.so" inside the folder that libpath64
    // names relative to this description: a name that carries its own folder
    // could load a module from anywhere.
    if (libname.find_first_of("/\\") != std::string::npos || libname == ".." || libname == ".")
        KORVANE_THROW("Invalid processor library name " + libname);
    // With libname "synth", libpath64 "../bin" and a description in /a/b, the result is
    // /a/bin/libsynth.so. The normalisation works on the text only and does not look at the disk.
    const std::string fileName = "lib" + libname + ".so";
    fs::path folder(Platform::ToNativePath(libpath64));
    if (folder.is_relative())
        folder = fs::path(Platform::ToNativePath(mContext.mCurrentFile)).parent_path() / folder;
    const std::string libraryPath = (folder / fileName).lexically_normal().generic_string();

    // A sole processor counts as main unless is_main is given, which then decides.
    bool isMain = onlyOne;
    if (const XmlAttribute* a = FindXmlAttribute(element, "is_main"))
        isMain = ParseXmlBool(std::string_view(a->value(), a->value_size()), instance, "is_main");
    ProcessorDescriptors& store = ProcessorDescriptors::Get();
    // A repeated instance name throws and so fails the whole load, whereas a refusal by
    // AddDescriptor below is only logged.
    if (store.HasDescriptor(instance))
        KORVANE_THROW("Duplicate processor name " + instance);
    if (!store.AddDescriptor(libraryPath, instance, isMain, fileName))
        CLog::Log("description", kLogError, "processor descriptor could not be added", "\n[LOG] ## ",
                  "instance_name", " = ", instance);
    CLog::Log("description", kLogInfo, "Processor : id=", instance, ", name=", libraryPath);
}

// ---------------------------------------------------------------------------
// Constants, item lists, mapping tables, includes
// ---------------------------------------------------------------------------

bool ContentLoader::ParseConstants(const XmlNode* element)
{
    // The constants block is optional, so its absence counts as success.
    const XmlNode* constants = FirstElementChild(element, "constants");
    if (constants == nullptr)
        return true;
    for (const XmlNode* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        if (IsXmlNodeNamed(child, "xmlfile"))
        {
            std::string includedPath;
            // The filename is resolved before the scope opens, hence against the folder of the
            // file holding this element. The included root must itself contain a constants block,
            // because the nested call looks for one below it.
            const XmlNode* includedRoot = LoadIncludedFile(child, includedPath);
            IncludedFileScope scope(mContext, includedPath);
            ParseConstants(includedRoot);
            continue;
        }
        const std::string name = Required(child, "name");
        if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
            KORVANE_THROW("Constants can't begin with a '-' or a number: " + name);
        const bool isDouble = IsXmlNodeNamed(child, "double");
        if (!isDouble && !IsXmlNodeNamed(child, "string"))
        {
            KLOG_LOC("gui", kLogError, "[XML] Constants Node not supported in param xml: ", Name(child), " title = ",
                     name);
            return false;
        }
        // Only the exact text "1" switches this on. An existing constant then wins, and the new
        // element is skipped before its value is read.
        const bool ignoreIfExists = Value(FindXmlAttribute(child, "ignore-if-exists")) == "1";
        if (!isDouble)
        {
            if (ignoreIfExists && mContext.mStringConstants.count(name) != 0)
                continue;
            // The value may use string constants defined earlier. Names that contain one another
            // are refused, since replacing the shorter one in a text could also hit part of the
            // longer one.
            const std::string value = SubstituteStrings(Required(child, "value"));
            if (const std::string* existing = FindConflictingName(mContext.mStringConstants, name))
                KORVANE_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " +
                              *existing + " ");
            mContext.mStringConstants.emplace(name, value);
            continue;
        }
        if (ignoreIfExists && mContext.mConstants.count(name) != 0)
            continue;
        const double value = Evaluate(Required(child, "value"));
        // The rfind from position 0 tests for a leading "${" only.
        if (name.find_first_of(kReservedConstantCharacters) != std::string::npos || name.rfind("${", 0) == 0)
            KORVANE_THROW("Invalid arithmetic constant name \"" + name + "\": contains reserved characters (" +
                          kReservedConstantCharacters + ")");
        if (!mContext.mConstants.emplace(name, value).second)
            KORVANE_THROW("Arithmetic constant \"" + name + "\" already exists !");
    }
    return true;
}

// Only the outermost call empties the map. Nested lists and included files add to the same one, so
// an item list name must be unique across all of them.
void ContentLoader::ParseItemLists(const XmlNode* element, bool emptyFirst)
{
    if (emptyFirst)
        mContext.mItemLists.clear();
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        if (IsXmlNodeNamed(child, "item_list"))
        {
            const std::string name = Required(child, "name");
            if (mContext.mItemLists.count(name) != 0)
                KORVANE_THROW("Duplicated Item List name " + name);
            mContext.mItemLists[name] = ReadUnversionnedItemList(child, name, true);
        }
        else if (IsXmlNodeNamed(child, "lists"))
        {
            ParseItemLists(child, false);
        }
        else if (IsXmlNodeNamed(child, "xmlfile"))
        {
            std::string includedPath;
            const XmlNode* includedRoot = LoadIncludedFile(child, includedPath);
            IncludedFileScope scope(mContext, includedPath);
            ParseItemLists(includedRoot, false);
        }
    }
}

void ContentLoader::ParseMappingTables(const XmlNode* element)
{
    for (const XmlNode* child = element->first_node("mapping-table"); child != nullptr;
         child = child->next_sibling("mapping-table"))
    {
        if (!IsElement(child))
            continue;
        const std::string name = Required(child, "name");
        const std::string values = Required(child, "values");
        std::vector<float> table;
        const char* p = values.c_str();
        while (*p != '\0')
        {
            // Skipping 'f' along with the separators lets C-style values through: "0.5f, 1.0f"
            // gives 0.5 and 1.0.
            if (*p == 'f' || *p == ',' || *p == ' ' || *p == '\t')
            {
                ++p;
                continue;
            }
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            // An unmoved end pointer means no number was found; without this check the loop would
            // stay at the same character for ever.
            if (end == p)
                KORVANE_THROW("mapping-table '" + name + "': Can't convert value to float: " + std::string(p));
            table.push_back(v);
            p = end;
        }
        if (mContext.mParamDesc == nullptr)
            continue;
        if (mContext.mParamDesc->FindCustomMapping(name) != nullptr)
            KORVANE_THROW("Custom mapping '" + name + "' already defined");
        mContext.mParamDesc->AddCustomMapping(name,
                                              std::make_unique<MappingTools::TablePotardMapping>(std::move(table)));
    }
}

const XmlNode* ContentLoader::LoadIncludedFile(const XmlNode* element, std::string& includedPath)
{
    const std::string filename = Required(element, "filename");
    const fs::path folder = fs::path(Platform::ToNativePath(mContext.mCurrentFile)).parent_path();
    const fs::path joined = folder / fs::path(Platform::ToNativePath(filename));
    std::error_code ec;
    if (!fs::exists(joined, ec))
        KORVANE_THROW("xml file '" + ForwardSlashes(joined.generic_string()) + "' not found.");
    // The canonical path is the cache key, so a file reached by different spellings or through
    // links is parsed once.
    const std::string path = fs::canonical(fs::absolute(joined, ec), ec).generic_string();
    if (ec)
        KORVANE_THROW("xml file '" + ForwardSlashes(joined.generic_string()) + "' not found.");
    auto it = mContext.mIncludedFiles.find(path);
    if (it == mContext.mIncludedFiles.end())
    {
        std::string text = ReadFileToString(path);
        if (text.empty())
            KORVANE_THROW("Failed to parse xml file '" + path + "'");
        // The map owns the document, and the returned node stays valid until Parse clears the map.
        it = mContext.mIncludedFiles.emplace(path, std::make_unique<XmlDocument>(std::move(text), false, path)).first;
    }
    // The first top-level node can be something other than an element, such as a comment, so the
    // search moves on to the first element.
    const XmlNode* root = it->second->mRoot;
    while (root != nullptr && !IsElement(root))
        root = root->next_sibling();
    if (root == nullptr)
        KORVANE_THROW("xml file '" + path + "' has no root node.");
    includedPath = path;
    return root;
}

} // namespace Korvane::WrapperLib
