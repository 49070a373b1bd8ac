/*
 * Reads a parameter group, a file path and an enabling parameter from an XML node, then listens
 * for preset changes and writes the file's values back to the group. Create resolves and checks
 * the names, the constructor subscribes to the controller, and OnCurrentPresetChanged decides
 * whether LoadLocalPreset runs. Ids and file values are matched by position alone, so the order of
 * declaration in the node must follow the order of the param elements in the file.
 */
#include "wrapperlib/actions/LocalPresetReseter.h"

#include <algorithm>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/actions/ActionReading.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kLocalPresetReseterSource = "wrapperlib/src/actions/LocalPresetReseter";
constexpr const char* kCategory = "LocalPresetReseter";
} // namespace

std::unique_ptr<LocalPresetReseter> LocalPresetReseter::Create(const XmlNode* node, const std::string& elementName,
                                                               IActionController* controller,
                                                               JuceKorvaneLib::DeclarativeUI::SShared& context)
{
    (void)elementName;
    std::vector<uint32_t> ids;
    JuceKorvaneLib::DeclarativeUI::ParseMacroNode(
        node, context, "param",
        [&](const XmlNode* child) {
            const std::string name = context.GetRequiredAttribute("name", child, nullptr, std::string_view());
            const int32_t id = context.GetParamIdFromName(name, std::string());
            // Tested before the cast to unsigned, which would turn -1 into the highest id.
            if (id == -1)
                throw CException("[LocalPresetReseter] preset parameter not found: " + name, kLocalPresetReseterSource, __LINE__);
            // The type can only be checked with a controller at hand; without one the id is
            // accepted as it is.
            if (controller != nullptr &&
                !controller->GetParamDescriptor(static_cast<uint32_t>(id)).mDefaultValue.IsFloat())
                throw CException("[LocalPresetReseter] preset parameters must be floats: " + name, kLocalPresetReseterSource,
                                 __LINE__);
            // The position in this list decides which value of the file the parameter receives.
            ids.push_back(static_cast<uint32_t>(id));
        },
        0);

    const bool shared = ActionReading::OptionalBool(context, node, "path-shared", false);
    const std::string path = context.GetRequiredAttribute("path", node, nullptr, std::string_view());
    std::string full;
    if (shared)
    {
        const int32_t instrument = controller != nullptr ? controller->GetSlotInstrumentId(context.mSlotIndex) : 0;
        // A negative instrument id is raised to 0 before it becomes unsigned, so it cannot turn
        // into a huge product number.
        full = Resources::GetInstance().GetSharedFolder() + "/" +
               JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(std::max(instrument, 0)), true) + "/" +
               path;
    }
    else
        full = GetDirectory(context.mResourcesFolder) + "/resources/" + path;
    std::replace(full.begin(), full.end(), '\\', '/');

    const int32_t resetEnable = static_cast<int32_t>(ActionReading::RequiredParamId(context, node, "reset-enable-param"));
    return std::make_unique<LocalPresetReseter>(controller, std::move(ids), std::move(full), resetEnable);
}

LocalPresetReseter::LocalPresetReseter(IActionController* controller, std::vector<uint32_t> paramIds,
                                       std::string path, int32_t resetEnableId)
    : IParamAction(controller), mParamIds(std::move(paramIds)), mPath(std::move(path)), mResetEnableId(resetEnableId)
{
    // The result is kept so that the destructor removes the listener only if it was added.
    if (mController != nullptr)
        mListening = mController->AddPresetListener(this);
}

LocalPresetReseter::~LocalPresetReseter()
{
    if (mListening && mController != nullptr)
        mController->RemovePresetListener(this);
}

void LocalPresetReseter::OnCurrentPresetChanged()
{
    if (mController == nullptr)
        return;
    const bool restoring = mController->IsRestoringState();
    const bool initialized = mController->IsInitialized();
    // An id of -1 means that no parameter governs the reset, which then counts as enabled. The
    // value matters only outside a restore: a restore during start-up loads the file even with the
    // parameter below 0.5.
    const bool enabled =
        mResetEnableId == -1 || mController->GetFloatParamValue(static_cast<uint32_t>(mResetEnableId)) >= 0.5f;
    // A host restoring the state while the instrument starts resets; a
    // restore after start-up never does.
    if ((restoring && !initialized) || (!restoring && enabled))
        LoadLocalPreset();
}

void LocalPresetReseter::LoadLocalPreset()
{
    if (mPath.empty())
    {
        KLOG(kCategory, kLogError, " specified path is empty.");
        return;
    }
    std::unique_ptr<XmlDoc> document;
    std::string text;
    const XmlNode* rootnode = nullptr;
    // An exception while loading and a null root are treated alike: both end in the log line
    // below, and the parameters keep their values.
    try
    {
        rootnode = LoadXmlRootNode(mPath, document, text);
    }
    catch (const std::exception&)
    {
        rootnode = nullptr;
    }
    if (rootnode == nullptr)
    {
        KLOG(kCategory, kLogError, " Error on opening XML file (", mPath, ")");
        return;
    }
    // All values are gathered before the first write, so a file that fails one of the checks
    // leaves the whole group untouched.
    std::vector<float> values;
    for (const XmlNode* param = rootnode->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
    {
        const XmlAttribute* value = param->first_attribute("value");
        // One param element without a value attribute abandons the load, including the values
        // already gathered.
        if (value == nullptr)
            return;
        values.push_back(static_cast<float>(ActionReading::PlainNumber(value)));
    }
    // With 3 declared parameters and 2 values in the file, nothing is written, since pairing by
    // position would leave one parameter without a value.
    if (values.size() != mParamIds.size())
    {
        KLOG(kCategory, kLogError,
             "Error, the number of params declared does not correspond to the number of parameters in the preset file");
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        ActionUtils::SetFloat(*mController, ActionSource::kInternal, mParamIds[i], values[i]);
}

} // namespace Korvane::WrapperLib
