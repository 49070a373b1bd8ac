// The module's description: one instrument effect, its algorithm context and
// properties, and the procedures the host creates instances with.

#include <cstdio>

#include "AAXBridge_Parameters.h"
#include "BridgeConfig.h"
#include "CWrapperGUI.h"
#include "Log.h"
#include "Resources.h"
#include "platform/AAXDescriptors.h"
#include "platform/AAXEntry.h"
#include "platform/AAXHostServices.h"

using namespace Korvane::AAXBridge;

namespace {

// The host's assertion is the sole effect, and the caller goes on, so one field that can't be
// added doesn't stop the ones after it. The line number comes in as an argument because __LINE__
// taken in here would name this helper for each call, and the assertion text is the same for them
// all.
void ReportIfFailed(AAX::Result err, int line)
{
    if (err != AAX::kSuccess)
        AAX::ReportAssertion(__FILE__, line, "err == AAX_SUCCESS");
}

} // namespace

// Declares the context layout first and attaches the render procedure last, together with its
// property map. It returns nothing: failures reach the host as assertions, and the caller can't
// tell them from success.
void AAXBridge_DescribeAlgorithmComponent(AAX_IComponentDescriptor& descriptor)
{
    std::printf(" AAXBridge_DescribeAlgorithmComponent %s \n", kDisplayName);
    std::fflush(stdout);
    // The field indexes come from the Field enum, and the render procedure reads the context by
    // the same ones. A field moved there moves on both sides; a literal number here would break
    // that.
    ReportIfFailed(descriptor.AddAudioIn(kFieldAudioIn), __LINE__);
    ReportIfFailed(descriptor.AddAudioOut(kFieldAudioOut), __LINE__);
    ReportIfFailed(descriptor.AddSideChainIn(kFieldSideChain), __LINE__);
    ReportIfFailed(descriptor.AddPrivateData(kFieldSpare, 8, 0), __LINE__);
    ReportIfFailed(descriptor.AddAudioBufferLength(kFieldBufferLength), __LINE__);
    ReportIfFailed(descriptor.AddMIDINode(kFieldMidiIn, AAX::eMIDINodeType_LocalInput, kDisplayName, 0xFFFF), __LINE__);
    ReportIfFailed(descriptor.AddMIDINode(kFieldMidiOut, AAX::eMIDINodeType_LocalOutput, kDisplayName, 0xFFFF),
                   __LINE__);
    ReportIfFailed(descriptor.AddMIDINode(kFieldTransport, AAX::eMIDINodeType_Transport, kDisplayName, 0xFFFF),
                   __LINE__);
    ReportIfFailed(descriptor.AddSampleRate(kFieldSampleRate), __LINE__);
    // Four bytes, since the render procedure reads this field as an int32_t. EffectInit registers
    // the "MasterBypassID" parameter as the packet that feeds it.
    ReportIfFailed(descriptor.AddDataInPort(kFieldBypass, 4, false), __LINE__);
    // The size has to stay that of the record: ResetFieldData writes the instance pointer only
    // into a block at least this large, and the render procedure skips an instance without one.
    ReportIfFailed(descriptor.AddPrivateData(kFieldPrivateData, sizeof(AAXBridge_PrivateData), 0), __LINE__);
    CLog::Log("description", kLogInfo, "Private data added");

    AAX_IPropertyMap* properties = descriptor.NewPropertyMap();
    if (properties == nullptr)
    {
        AAX::ReportAssertion(__FILE__, __LINE__, "properties");
        return;
    }
    properties->AddProperty(AAX::eProperty_ManufacturerID, static_cast<int32_t>(kManufacturerCode));
    // The same code serves as product id and as native plug-in id here, as the id of the state
    // chunk, and as the value the plug-in's own unique id is compared with. Changing it touches
    // all of these.
    properties->AddProperty(AAX::eProperty_ProductID, static_cast<int32_t>(kPluginCode));
    properties->AddProperty(AAX::eProperty_CanBypass, 1);
    properties->AddProperty(AAX::eProperty_Constraint_Location, 0);
    properties->AddProperty(AAX::eProperty_InputStemFormat, static_cast<int32_t>(AAX::eStemFormat_Stereo));
    properties->AddProperty(AAX::eProperty_OutputStemFormat, static_cast<int32_t>(AAX::eStemFormat_Stereo));
    properties->AddProperty(AAX::eProperty_PlugInID_Native, static_cast<int32_t>(kPluginCode));
    properties->AddProperty(AAX::eProperty_UsesClientGUI, 1);
    properties->AddProperty(AAX::eProperty_NumberOfInputs, 0x7FFFFFFF);
    ReportIfFailed(descriptor.AddProcessProc_Native(&AAXBridge_AlgorithmProcessFunction, properties), __LINE__);
}

// The component is made before anything is set on the effect, so on failure the effect is still
// untouched and the error keeps the caller from adding it to the collection.
AAX::Result AAXBridge_GetPlugInDescription(AAX_IEffectDescriptor& effect)
{
    std::printf(" AAXBridge_GetPlugInDescription %s \n", kDisplayName);
    std::fflush(stdout);
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    if (component == nullptr)
    {
        AAX::ReportAssertion(__FILE__, __LINE__, "result == AAX_SUCCESS");
        return AAX::kErrorNullObject;
    }
    effect.AddName(kDisplayName);
    effect.AddCategory(AAX::ePlugInCategory_SWGenerators);
    AAXBridge_DescribeAlgorithmComponent(*component);
    effect.AddComponent(component);
    // The host gets both factories as plain pointers and tells them apart by the id beside each.
    // Create is a static member in both classes, so its address is an ordinary function pointer.
    effect.AddProcPtr(reinterpret_cast<void*>(&AAXBridge_Parameters::Create), AAX::eProcPtrID_Create_EffectParameters);
    effect.AddProcPtr(reinterpret_cast<void*>(&CWrapperGUI::Create), AAX::eProcPtrID_Create_EffectGUI);
    return AAX::kSuccess;
}

AAX::Result GetEffectDescriptions(AAX_ICollection* collection)
{
    std::printf(" Entry point on our plugin %s \n", kDisplayName);
    std::fflush(stdout);
    Korvane::Resources& resources = Korvane::Resources::GetInstance();
    resources.EnsureInitialized();
    std::string folder;
    // The folder is joined to the file name with nothing between, so it has to end in a separator.
    // Without the file the logger isn't set up here and the description goes on.
    if (resources.FindFile("log.conf", folder))
    {
        CLog::InitLog(folder + "log.conf", "");
        CLog::Log("description", kLogInfo, "GetEffectDescriptions");
    }
    AAX::Result result = AAX::kSuccess;
    if (AAX_IEffectDescriptor* effect = collection->NewDescriptor())
    {
        result = AAXBridge_GetPlugInDescription(*effect);
        // An effect whose description failed isn't added, and that earlier error is the one
        // returned.
        if (result == AAX::kSuccess)
        {
            result = collection->AddEffect(kBundleId, effect);
            if (result != AAX::kSuccess)
                AAX::ReportAssertion(__FILE__, __LINE__, "result == AAX_SUCCESS");
        }
    }
    else
        result = AAX::kErrorNullObject;
    collection->SetManufacturerName(kVendor);
    collection->AddPackageName(kDisplayName);
    collection->SetPackageVersion(1);
    return result;
}
