/*
 * Finds the plug-in module, wraps it in a fake host and relays parameters, bypass, state and
 * offline changes between it and the AAX host. The constructor tries the candidate files in order,
 * checks vendor and unique id, and only then loads the plug-in; on failure fakeHost stays null and
 * the other methods do without it. EffectInit publishes the plug-in's parameters under their
 * decimal index, and later updates turn that id back into the index. While a state chunk is being
 * set, the stateLoading flag keeps the render procedure away from the instance.
 */
#include "AAXBridge_Parameters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "BridgeConfig.h"
#include "Log.h"
#include "PathTools.h"
#include "Resources.h"
#include "platform/AAXHostServices.h"
#include "platform/KnownFolders.h"
#include "vst3/CFakeHostVST3.h"

using namespace Korvane::AAXBridge;

namespace {

constexpr const char* kBanner = "########################################";

// Runs for each new instance, so the configuration is read again each time. A null category still
// sets the logger up but leaves out the line that names the file used.
void InitLoggerFromConfig(const char* category)
{
    Korvane::Resources& resources = Korvane::Resources::GetInstance();
    resources.EnsureInitialized();
    std::string folder;
    if (resources.FindFile("log.conf", folder))
    {
        CLog::InitLog(folder + "log.conf", "");
        if (category != nullptr)
            CLog::Log(category, kLogInfo, "Config file : ", folder + "log.conf");
    }
}

} // namespace

namespace Korvane::AAXBridge {

// The plug-in's file: the bundle-relative one, then the maker's and the
// shared plug-in folders under the program-files folders when the system has
// them, then the user's and the system's plug-in folders of this platform.
std::vector<std::string> PluginCandidates(const std::string& format)
{
    const std::string name = kDisplayName;
    const bool vst2 = format == "vst";
    // For "vst" this is "Quirvel V.so"; for another format it is the path inside a bundle folder,
    // "Quirvel V.vst3/Contents/x86_64-linux/Quirvel V.so". The same relative path is appended to
    // each folder below.
    const std::string file = vst2 ? name + ".so" : name + ".vst3/Contents/x86_64-linux/" + name + ".so";
    // The bundle-relative entry has to stay first: the constructor resolves index 0 through the
    // resources and takes the others as full paths.
    std::vector<std::string> out{file};
    std::string programFiles;
    if (Korvane::GetKnownFolderPath(Platform::KnownFolder::ProgramFilesX86, programFiles))
        out.push_back(programFiles + "/Korvane/" + name + "/x64/" + file);
    // The variable is used for a second lookup, so nothing of the first folder may be left in it.
    programFiles.clear();
    if (Korvane::GetKnownFolderPath(Platform::KnownFolder::ProgramFilesX64, programFiles))
    {
        out.push_back(programFiles + "/VstPlugins/" + file);
        out.push_back(programFiles + "/Common Files/" + file);
        out.push_back(programFiles + "/Steinberg/VstPlugins/" + file);
    }
    std::string home;
    Korvane::GetKnownFolderPath(Platform::KnownFolder::Profile, home);
    const std::string userFolder = vst2 ? "/.vst/" : "/.vst3/";
    // The lookup's result isn't tested; an empty profile folder stands for failure. Without this
    // test the entry would become "/.vst3/..." at the root of the file system.
    if (!home.empty())
        out.push_back(home + userFolder + file);
    if (!vst2)
        out.push_back("/usr/local/lib/vst3/" + file);
    out.push_back((vst2 ? "/usr/lib/vst/" : "/usr/lib/vst3/") + file);
    return out;
}

// Compares the whole name without regard to case: "KORVANE" passes, "Korvane Audio" doesn't.
bool AcceptsVendor(const std::string& vendor)
{
    std::string lower = vendor;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "korvane";
}

// Zero counts as no id to compare. Other values are compared as unsigned, the type of the plug-in
// code.
bool AcceptsUniqueId(int32_t uniqueId)
{
    return uniqueId == 0 || static_cast<uint32_t>(uniqueId) == kPluginCode;
}

} // namespace Korvane::AAXBridge

// The caller takes over the raw pointer. An object is returned even when no plug-in could be
// started; it then has a null fakeHost. The error level lets the line pass the default threshold,
// which is warning.
AAX_IEffectParameters* AAXBridge_Parameters::Create()
{
    CLog::Log("parameters", kLogError, "AAXBridge_Parameters::Create");
    return new AAXBridge_Parameters();
}

// The given host is taken as it is: the vendor and id checks and the call to Load belong to the
// other constructor.
AAXBridge_Parameters::AAXBridge_Parameters(std::unique_ptr<IFakeHost> host) : fakeHost(std::move(host)) {}

// Each early return below leaves fakeHost null, which is how a failed start is recorded, since the
// object itself is still constructed and handed to the host.
AAXBridge_Parameters::AAXBridge_Parameters()
{
    // The logger comes first so that the search for the module below can be followed in the log.
    InitLoggerFromConfig("fakehost");
    const std::string format = WrappedFormat();
    const std::string extension = format == "vst" ? "so" : format;

    CLog::Log("fakehost", kLogNotice, kBanner);
    CLog::Log("fakehost", kLogNotice, "###########   Bundle Info   ############");
    CLog::Log("fakehost", kLogNotice, kBanner);
    CLog::Log("fakehost", kLogNotice, "## Bundle id           : ", kBundleId);
    CLog::Log("fakehost", kLogNotice, "## AAX Bridge Version : ", kWrapperVersion);
    CLog::Log("fakehost", kLogNotice, "## VST Plugin          : ", kDisplayName);
    CLog::Log("fakehost", kLogNotice, "## File extension      : ", extension);
    CLog::Log("fakehost", kLogNotice, "## AAX Unique ID       : ", kPluginCode);
    CLog::Log("fakehost", kLogNotice, "## Git Revision        : ", kGitRevision);
    CLog::Log("fakehost", kLogNotice, kBanner);

    std::string pluginPath;
    const std::vector<std::string> candidates = PluginCandidates(format);
    // Ends at the first candidate that opens; the ones passed over are logged as warnings. With
    // none found the path stays empty.
    for (size_t i = 0; i < candidates.size() && pluginPath.empty(); ++i)
    {
        std::string candidate = candidates[i];
        if (i == 0)
        {
            Korvane::Resources& resources = Korvane::Resources::GetInstance();
            resources.EnsureInitialized();
            std::string folder;
            if (!resources.FindFile(candidate, folder))
            {
                CLog::Log("fakehost", kLogWarning, "VST file not found on ", candidate);
                continue;
            }
            candidate = folder + candidate;
        }
        // Opening the file for reading is the whole test. Whether it is a usable module shows only
        // when the fake host is made from it.
        if (std::ifstream(candidate, std::ios::binary))
            pluginPath = candidate;
        else
            CLog::Log("fakehost", kLogWarning, "VST file not found on ", candidate);
    }

    // Called with an empty path too when nothing was found, and a null result is dealt with below.
    // The owner pointer is passed while this object is still under construction.
    fakeHost = CreateFakeHost(format, this, pluginPath);
    if (!fakeHost && format != "vst3")
        CLog::Log("fakehost", kLogError, "Extension not well defined ", "\n[LOG] ## VST_PLUGIN_NAME = ", kDisplayName,
                  "\n[LOG] ## file_extension = ", extension);
    if (!fakeHost)
    {
        CLog::Log("fakehost", kLogError, "Fakehost null.");
        return;
    }
    CLog::Log("fakehost", kLogNotice, "###########   Plugins Info   ###########");
    CLog::Log("fakehost", kLogNotice, "## Vendor   : ", fakeHost->GetVendor());
    CLog::Log("fakehost", kLogNotice, "## Version  : ", fakeHost->GetVersion());
    CLog::Log("fakehost", kLogNotice, "## Unique ID: ", fakeHost->GetUniqueID());
    CLog::Log("fakehost", kLogNotice, kBanner);

    std::string vendor = fakeHost->GetVendor();
    for (char& c : vendor)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A refused plug-in is dropped before Load. As fakeHost is null from then on, the destructor
    // doesn't call Quit for it either.
    if (!AcceptsVendor(vendor))
    {
        CLog::Log("fakehost", kLogError, "WARNING !!! Plugins not enabled, coming from ", vendor);
        fakeHost.reset();
        return;
    }
    const int32_t uid = fakeHost->GetUniqueID();
    if (!AcceptsUniqueId(uid))
    {
        CLog::Log("fakehost", kLogError, "WARNING !!! AAX Plugins product ID different of VST unique id ",
                  "\n[LOG] ## VSTUniqueID = ", uid, "\n[LOG] ## cWrapper_ProductID = ", kPluginCode);
        fakeHost.reset();
        return;
    }
    // Reached only with an accepted vendor and id, so identification works on a host that has been
    // created but not yet loaded.
    fakeHost->Load();
}

// The order is Quit, then deletion of the fake host, then the logger, because the steps before
// still write log lines.
AAXBridge_Parameters::~AAXBridge_Parameters()
{
    const std::string trace = CLog::Trace(__FILE__, __LINE__, "AAXBridge_Parameters::~AAXBridge_Parameters");
    CLog::Log("parameters", kLogInfo, trace);
    if (fakeHost)
    {
        fakeHost->Quit();
        CLog::Log("parameters", kLogInfo, trace, " QUIT OK");
        fakeHost.reset();
        CLog::Log("parameters", kLogInfo, trace, " DELETE  OK");
        CLog::Log("parameters", kLogInfo, trace, " NULL  OK");
    }
    // The logger is retired, not freed: other instances may be logging.
    CSingleton<CLog>::DestroyInstance();
}

// Builds the AAX parameter list: the bypass first, then one entry per plug-in index that has
// usable information. A skipped index leaves a gap in the ids and the rest aren't renumbered; if
// index 3 has none, "2" is followed by "4".
AAX::Result AAXBridge_Parameters::EffectInit()
{
    auto bypass = std::make_unique<AAX_CParameter>(kMasterBypassID, "Master Bypass", 0.0,
                                                   std::make_unique<AAX_CBinaryTaperDelegate>(),
                                                   std::make_unique<AAX_CBinaryDisplayDelegate>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_EParameterType::Discrete);
    mParameterManager.AddParameter(std::move(bypass));
    // Ties the parameter to the context field, which is how a bypass change reaches the render
    // procedure.
    mPacketDispatcher.RegisterPacket(kMasterBypassID, kFieldBypass);

    if (fakeHost)
    {
        const int32_t count = fakeHost->GetParameterCount();
        for (int32_t i = 0; i < count; ++i)
        {
            std::string name;
            float value = 0.0f;
            bool automatable = false;
            if (!fakeHost->GetParameterInfo(i, name, value, automatable))
                continue;
            // The decimal index is the id, so "12" stands for plug-in parameter 12.
            // UpdateParameterNormalizedValue and RefreshParameterInfo both depend on this form.
            const std::string id = std::to_string(i);
            auto parameter = std::make_unique<AAX_CParameter>(id, name, value,
                                                              std::make_unique<AAX_CLinearTaperDelegate>(0.0, 1.0),
                                                              std::make_unique<AAX_CNumberDisplayDelegate>(2, 0),
                                                              automatable);
            parameter->SetNumberOfSteps(50);
            mParameterManager.AddParameter(std::move(parameter));
            CLog::Log("parameters", kLogDebug, "AAXBridge_Parameters::EffectInit Add Parameter id:", id, " name:", name,
                      " value:", value, " uid=", id);
        }
        // Comes after the parameters have been read, and runs also when the plug-in has none.
        fakeHost->Setup();
    }
    return AAX::kSuccess;
}

AAX::Result AAXBridge_Parameters::Initialize(AAX_IController* controller)
{
    AAX_CEffectParameters::Initialize(controller);
    if (controller != nullptr)
    {
        // Both formats start as none, so a query that leaves its variable alone leads to no
        // arrangement.
        uint32_t in = AAX::eStemFormat_None;
        uint32_t out = AAX::eStemFormat_None;
        controller->GetInputStemFormat(&in);
        controller->GetOutputStemFormat(&out);
        // A mono input is arranged for a mono or a stereo output only; any
        // other pair keeps the plug-in's own buses.
        const bool knownOutput = out == AAX::eStemFormat_Mono || out == AAX::eStemFormat_Stereo;
        // The cast gives null for a missing fake host and for one of another format, and then
        // nothing is arranged. The argument is true for mono to stereo and false for mono to mono.
        if (in == AAX::eStemFormat_Mono && knownOutput)
            if (auto* vst3 = dynamic_cast<CFakeHostVST3*>(fakeHost.get()))
                vst3->ArrangeMonoInput(out == AAX::eStemFormat_Stereo);
    }
    return AAX::kSuccess;
}

// Only entering and leaving offline mode matter here; other notifications are accepted without
// effect, and the data that comes with them isn't read.
AAX::Result AAXBridge_Parameters::NotificationReceived(AAX::CTypeID type, const void*, uint32_t)
{
    if (!fakeHost)
        return AAX::kSuccess;
    if (type == AAX::eNotificationEvent_EnteringOfflineMode)
        fakeHost->Reconfigure(true);
    else if (type == AAX::eNotificationEvent_ExitingOfflineMode)
        fakeHost->Reconfigure(false);
    return AAX::kSuccess;
}

// Passes a host change on to the plug-in, keeps the two bypass parameters in step, and ends in the
// base class, which gets the update in each case, also when nothing was forwarded.
AAX::Result AAXBridge_Parameters::UpdateParameterNormalizedValue(const char* id, double value, int32_t source)
{
    const std::string identifier = id != nullptr ? id : "";
    if (fakeHost && identifier != kMasterBypassID)
    {
        // While the user works in the plug-in's own editor the change came from the plug-in, so
        // sending it back would only repeat it.
        if (!forwardToPlugin.load())
            CLog::Log("parameters", kLogDebug, "AAXBridge_Parameters::UpdateParameterNormalizedValue Parameter ",
                      identifier, " was changed from GUI: no need to process it.");
        else
        {
            char* end = nullptr;
            const long index = std::strtol(identifier.c_str(), &end, 10);
            std::string name;
            float current = 0.0f;
            bool automatable = false;
            // The id has to be a number to its last character: "12" is index 12, while "12a" and
            // an empty id are refused. The new value must differ by more than 0.000001, so 0.5 to
            // 0.5000005 isn't forwarded and 0.5 to 0.501 is.
            if (end != identifier.c_str() && *end == '\0' &&
                fakeHost->GetParameterInfo(static_cast<int32_t>(index), name, current, automatable) &&
                std::fabs(static_cast<double>(current) - value) > 0.000001 && current != -1.0f)
            {
                CLog::Log("parameters", kLogDebug, "AAXBridge_Parameters::UpdateParameterNormalizedValue Update parameter ",
                          name, " from ", current, " to ", value);
                // The value goes two ways: to the controller side, and into the changes kept for
                // processing.
                fakeHost->SetControllerParameter(static_cast<int32_t>(index), value);
                fakeHost->AddInputChangeForProcessing(static_cast<int32_t>(index), value);
            }
        }
    }
    // An index of -1 means the plug-in has no bypass of its own; the render procedure then does
    // the bypass copy itself.
    if (fakeHost && fakeHost->GetBypassParameterIndex() != -1)
    {
        // A change of the plug-in's bypass is shown on the master bypass, and a change of the
        // master is sent to the plug-in's bypass. The comparison is by id, while the forwarding
        // below goes by index.
        if (identifier == fakeHost->GetBypassParameterId())
            SetParameterNormalizedValue(kMasterBypassID, value);
        else if (identifier == kMasterBypassID)
        {
            fakeHost->SetControllerParameter(fakeHost->GetBypassParameterIndex(), value);
            fakeHost->AddInputChangeForProcessing(fakeHost->GetBypassParameterIndex(), value);
        }
    }
    const AAX::Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
    AAX_ASSERT(result == 0);
    return result;
}

// Clears the block, then for the private data field stores the pointer to this instance that the
// render procedure reads. Without it the instance is skipped in rendering.
AAX::Result AAXBridge_Parameters::ResetFieldData(AAX::CFieldIndex field, void* data, uint32_t iDataSize) const
{
    CLog::Log("parameters", kLogInfo, "AAXBridge_Parameters::ResetFieldData");
    if (data != nullptr && iDataSize > 0)
        std::memset(data, 0, iDataSize);
    if (field == kFieldPrivateData)
    {
        AAX_ASSERT(iDataSize == sizeof(AAXBridge_PrivateData));
        if (data != nullptr && iDataSize >= sizeof(AAXBridge_PrivateData))
        {
            // The method is const but the record holds a non-const pointer, hence the cast. The
            // record is copied as bytes, so the block needs no particular alignment.
            AAXBridge_PrivateData record{const_cast<AAXBridge_Parameters*>(this)};
            std::memcpy(data, &record, sizeof record);
        }
    }
    return AAX::kSuccess;
}

// The count has to match the indexes GetChunkIDFromIndex answers: 0 for the base class's controls
// and 1 for the plug-in's state.
AAX::Result AAXBridge_Parameters::GetNumberOfChunks(int32_t* count) const
{
    *count = 2;
    return AAX::kSuccess;
}

AAX::Result AAXBridge_Parameters::GetChunkIDFromIndex(int32_t index, AAX::CTypeID* id) const
{
    if (index == 0)
        *id = AAX::kControlsChunkID;
    else if (index == 1)
        *id = kPluginCode;
    else
    {
        *id = 0;
        return AAX::kErrorInvalidChunkIndex;
    }
    return AAX::kSuccess;
}

AAX::Result AAXBridge_Parameters::GetChunkSize(AAX::CTypeID id, uint32_t* size) const
{
    if (id == kPluginCode)
    {
        // Null data makes this a size query: the fake host only fills in the size.
        if (fakeHost)
            fakeHost->GetState(*size, nullptr);
        return AAX::kSuccess;
    }
    if (id == AAX::kControlsChunkID)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    *size = 0;
    return AAX::kErrorInvalidChunkID;
}

AAX::Result AAXBridge_Parameters::GetChunk(AAX::CTypeID id, AAX::SPlugInChunk* chunk) const
{
    CLog::Log("parameters", kLogInfo, "AAXBridge_Parameters::GetChunk IN ", id, " size = ", chunk ? chunk->fSize : 0);
    if (id == kPluginCode)
    {
        if (fakeHost && chunk != nullptr)
        {
            // On entry fSize is the room in the chunk, from the earlier size query; afterwards it
            // is what GetState reports. The fake host must not write past the first.
            uint32_t size = static_cast<uint32_t>(chunk->fSize);
            fakeHost->GetState(size, chunk->fData);
            chunk->fSize = static_cast<int32_t>(size);
            CLog::Log("parameters", kLogInfo, "AAXBridge_Parameters::GetChunk OUT ", id, " size = ", chunk->fSize);
        }
        return AAX::kSuccess;
    }
    if (id == AAX::kControlsChunkID)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    return AAX::kErrorInvalidChunkID;
}

// Handles the plug-in's own chunk here and leaves other ids to the base class, whose result is
// returned. The flag is raised before the state is touched and lowered after it, so rendering
// started in between skips this instance.
AAX::Result AAXBridge_Parameters::SetChunk(AAX::CTypeID id, const AAX::SPlugInChunk* chunk)
{
    stateLoading.store(true);
    CLog::Log("parameters", kLogInfo, "AAXBridge_Parameters::SetChunk IN ", id, " size = ", chunk ? chunk->fSize : 0);
    AAX::Result result = AAX::kSuccess;
    if (id == kPluginCode)
    {
        // A negative size has to be refused before the cast, as -1 would turn into 4294967295
        // bytes.
        if (fakeHost && chunk != nullptr && chunk->fSize >= 0)
        {
            fakeHost->SetState(static_cast<uint32_t>(chunk->fSize), chunk->fData);
            CLog::Log("parameters", kLogInfo, "AAXBridge_Parameters::SetChunk OUT ", id, " size = ", chunk->fSize);
        }
    }
    else
        result = AAX_CEffectParameters::SetChunk(id, chunk);
    stateLoading.store(false);
    return result;
}

// Updates existing AAX parameters in place and adds or removes none, so an index that was skipped
// in EffectInit stays without a parameter.
AAX::Result AAXBridge_Parameters::RefreshParameterInfo()
{
    if (!fakeHost)
        return AAX::kSuccess;
    const int32_t count = fakeHost->GetParameterCount();
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        float value = 0.0f;
        bool automatable = false;
        if (!fakeHost->GetParameterInfo(i, name, value, automatable))
            continue;
        AAX_CParameter* parameter = mParameterManager.GetParameterByID(std::to_string(i));
        if (parameter == nullptr)
            continue;
        if (parameter->Name() != name)
            parameter->SetName(name);
        // A differing flag is only reported; the AAX parameter keeps the one it was created with.
        if (parameter->Automatable() != automatable)
            CLog::Log("parameters", kLogError, "Can't change status of parameter ", name, " from ",
                      parameter->Automatable() ? "automatable" : "non automatable", " to ",
                      automatable ? "automatable" : "non automatable");
    }
    return AAX::kSuccess;
}
