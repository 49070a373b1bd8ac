/*
 * Button that passes a chosen audio file to the samples manager and keeps track of whether the
 * load worked. A path arrives through the FileSelected slot and goes straight to LoadSample, or
 * through FileSelectedChecked and TryLoadSample, which measures the file first. SampleLoader sets
 * the path on its sample parameter, emits the name signals and ends in OnLoadResult, where changes
 * reported by the manager through SampleChanged end too. The manager is held as a raw pointer that
 * becomes null when it is deleted, so code that uses it tests it first.
 */
#include "jucekorvanelib/widgets/samples/SampleLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::ParamList;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kLoaderSource = "jucekorvanelib/src/widgets/samples/SampleLoader";
constexpr const char* kNoManager = "[SAMPLE LOADER] Unable to find samples manager";
// Frames beyond which frames x 1000 would not fit in 64 bits.
constexpr uint64_t kMaxCountableFrames = 18014398509481ull;

std::string Generic(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string FileNameOf(const std::string& path)
{
    const std::string generic = Generic(path);
    const std::size_t slash = generic.rfind('/');
    return slash == std::string::npos ? generic : generic.substr(slash + 1);
}

}  // namespace

// ------------------------------------------------------------------ base

ISampleLoader::ISampleLoader(const std::string& name, ISamplesManager* manager) : Button(name), mSamplesManager(manager)
{
    if (manager == nullptr)
        throw CException(kNoManager, kLoaderSource, __LINE__);
    manager->AddListener(this);
    RegisterSignal("SampleLoaded", &mSampleLoaded);
    RegisterSlot<void(const std::string&)>("FileSelected", [this](const std::string& p) { LoadSample(p); });
    RegisterSlot<void(const std::string&)>("FileSelectedChecked", [this](const std::string& p) { (void)TryLoadSample(p); });
    RegisterSlot<void()>("FileDeleted", [this] { LoadSample({}); });
}

ISampleLoader::~ISampleLoader()
{
    if (mSamplesManager != nullptr)
        mSamplesManager->RemoveListener(this);
    // TryLoadSample leaves the file it measured open, so the last one is closed here.
    mSndfile.close();
}

void ISampleLoader::SamplesManagerDeleted(ISamplesManager* manager)
{
    if (manager == mSamplesManager)
        mSamplesManager = nullptr;
}

void ISampleLoader::SamplesManagerReplaced(ISamplesManager* previous, ISamplesManager* replacement)
{
    // Checked before anything changes, so a throw leaves the current manager set and still
    // listened to.
    if (replacement == nullptr)
        throw CException(kNoManager, kLoaderSource, __LINE__);
    if (previous != nullptr && previous != replacement)
        previous->RemoveListener(this);
    mSamplesManager = replacement;
    replacement->AddListener(this);
}

void ISampleLoader::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    // Not done in the constructor, because Create sets mShared and mShowMessagePopup after it has
    // run.
    if (mShowMessagePopup && mShared != nullptr)
        mMessagePopup = mShared->GetRequiredComponentAs<MessagePopup>("MessagePopup", GetName(), "");
}

// Printed with six decimals, then stripped of trailing zeros and of a point left at the end: 1500
// gives 1.500000 and then 1.5, while 2000 goes from 2.000000 to a bare 2. The zeros go first, as
// only then can the point be last.
std::string ISampleLoader::ShorterText(uint64_t minimumMs)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(minimumMs) * 0.001f));
    std::string seconds = text;
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (!seconds.empty() && seconds.back() == '.')
        seconds.pop_back();
    return "Sample is shorter than " + seconds + " seconds ";
}

std::string ISampleLoader::LongerText(uint64_t maximumMs)
{
    return "Sample is longer than " + std::to_string(maximumMs / 1000) + " seconds ";
}

void ISampleLoader::ShowError(const std::string& text)
{
    if (mShowMessagePopup && mMessagePopup != nullptr) {
        mMessagePopup->Reset(IMessagePopup::Error);
        mMessagePopup->SetMessageText(text);
        mMessagePopup->ResizeToFitMessage(text);
        mMessagePopup->GetComponent().Show();
        return;
    }
    // Without a popup the refusal would go unseen: it is logged.
    CLog::Log("gui", kLogWarning, "[SAMPLE LOADER] ", GetName(), ": ", text);
}

// Loads only a file whose duration is within the limits, both ends included. 441000 frames at
// 44100 Hz are 10000 ms; a fraction of a millisecond is dropped.
bool ISampleLoader::TryLoadSample(const std::string& path)
{
    const juce::String wide = juce::String::fromUTF8(path.c_str());
    const bool opened = mSndfile.open(wide.toWideCharPointer());
    if (!opened || mSndfile.info.frames <= 0 || mSndfile.info.samplerate <= 0) {
        ShowError(std::string("An error happened while opening the sample. ") + mSndfile.strerror());
        return false;
    }
    const auto frames = static_cast<uint64_t>(mSndfile.info.frames);
    const bool countable = frames <= kMaxCountableFrames;
    // Beyond kMaxCountableFrames the product is not formed and durationMs is just a filler 0, so
    // the tests below look at countable first: such a file is reported as too long, not too short.
    const uint64_t durationMs = countable ? frames * 1000 / static_cast<uint64_t>(mSndfile.info.samplerate) : 0;
    if (countable && mMinDurationMs <= durationMs && durationMs <= mMaxDurationMs) {
        LoadSample(path);
        // LoadSample returns nothing; its outcome is what OnLoadResult left in mLastError during
        // the call.
        return mLastError.empty();
    }
    ShowError(!countable || durationMs > mMaxDurationMs ? LongerText(mMaxDurationMs) : ShorterText(mMinDurationMs));
    return false;
}

void ISampleLoader::OnLoadResult(int code, const std::string&)
{
    // Codes 0 and 9 both count as no error. mLastError only marks that a load failed; the detail
    // goes to the log.
    if (code != 0 && code != 9) {
        mLastError = "Error";
        const std::string text = mSamplesManager != nullptr ? mSamplesManager->GetResultText(code) : std::to_string(code);
        CLog::Log("internal", kLogError, "[SAMPLE LOADER] Error loading sample: ", text);
    } else {
        mLastError.clear();
    }
    repaint();
}

// ------------------------------------------------------------------ loader

SampleLoader* SampleLoader::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    // Roles go by position, and position 0 is the sample itself, so mainId is put first unless it
    // already is. Both lists get an entry to keep ids and titles matched: ids {8} with mainId 5
    // become {5, 8}.
    if (params.ids.empty() || params.ids.front() != params.mainId) {
        params.ids.insert(params.ids.begin(), params.mainId);
        params.titles.insert(params.titles.begin(), RoleNames()[0]);
    }
    params.generator = shared.mControllerGenerator;
    // Held by a unique_ptr while the attributes are read, so that an exception on the way frees
    // the loader; at the end the caller takes over the raw pointer.
    auto loader = std::make_unique<SampleLoader>(title, shared.mSamplesManager, shared.mControllerGenerator,
                                                 ParamList(std::move(params)));
    loader->mShared = &shared;
    loader->SetToggleAttributes(GetToggleAttribute(node, shared));
    loader->SetIcon(GetIconAttribute(node, shared));
    const XmlNode* style = shared.GetStyle(node);
    if (FindAttribute("show-message-popup", node, style) != nullptr)
        loader->mShowMessagePopup = GetLiteralBoolAttribute("show-message-popup", node, style, true);
    auto milliseconds = [&](const char* name, uint64_t& member) {
        // An absent attribute leaves the member as it was. strtoull gives 0 for text that does not
        // begin with a number.
        if (const XmlAttribute* a = FindAttribute(name, node, style))
            member = std::strtoull(DeclarativeUI::AttributeText(a).c_str(), nullptr, 10);
    };
    milliseconds("max-duration", loader->mMaxDurationMs);
    milliseconds("min-duration", loader->mMinDurationMs);
    return loader.release();
}

const std::vector<std::string>& SampleLoader::RoleNames()
{
    static const std::vector<std::string> names{"sample-object", "sample-short-name"};
    return names;
}

SampleLoader::SampleLoader(const std::string& name, ISamplesManager* manager,
                           DeclarativeUI::IParameterControllerGenerator* generator, const ParamList& params)
    : ISampleLoader(name, manager),
      IViewControlledWithParamList(generator, this, params.WithParamNames(RoleNames()))
{
    // Only the sample parameter is required; the methods below take a short name id of -1 as none.
    CheckRequiredParam(0);
    RegisterSignal("SampleNameLoaded", &mSampleNameLoaded);
    RegisterSignal("SampleNameLoadedNoExt", &mSampleNameLoadedNoExt);
    auto clearSlot = [this](const char* slot, bool folder, bool any) {
        RegisterSlot<void(const std::string&)>(slot, [this, folder, any](const std::string& path) {
            if (mSamplesManager == nullptr)
                return;
            if (!any) {
                ClearIfMatch(path, folder, GetSampleParamId());
                return;
            }
            // Held as a local list, because ClearIfMatch can set samples in the manager while the
            // ids are walked.
            const std::vector<uint32_t> ids = mSamplesManager->GetSampleParamIds();
            for (uint32_t id : ids)
                ClearIfMatch(path, folder, static_cast<int>(id));
        });
    };
    clearSlot("ClearIfMatchCurrent", false, false);
    clearSlot("ClearIfMatchCurrentFolder", true, false);
    clearSlot("ClearIfMatchAny", false, true);
    clearSlot("ClearIfMatchAnyFolder", true, true);
}

SampleLoader::~SampleLoader() = default;

void SampleLoader::LoadSample(const std::string& path)
{
    LoadSampleForParam(path, GetSampleParamId());
}

void SampleLoader::LoadSampleForParam(const std::string& path, int paramId)
{
    if (mSamplesManager == nullptr)
        return;
    // The signals below are emitted whatever the code, and an empty path, which is how a sample is
    // cleared, gives an empty name. The short name is written for code 0 only.
    const int32_t code = mSamplesManager->SetSampleFromPath(path, static_cast<uint32_t>(paramId), true);
    const std::string name = FileNameOf(path);
    mSampleNameLoaded(name);
    mSampleNameLoadedNoExt(RemoveExtension(name));
    mSampleLoaded();
    if (GetShortNameParamId() != -1 && code == 0)
        SetShortName(path);
    OnLoadResult(code, path);
}

void SampleLoader::SetShortName(const std::string& path)
{
    const int id = GetShortNameParamId();
    if (id == -1)
        return;
    std::string text = path;
    while (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    const std::size_t separator = text.find_last_of("/\\");
    if (separator != std::string::npos)
        text = text.substr(separator + 1);
    text = RemoveExtension(text);
    // The text is cut or filled with zero bytes to the parameter's size: with size 8, kits/Snare
    // becomes Snare and three zero bytes. The max keeps a negative size from turning into a huge
    // one in the cast.
    const int32_t size = GetParameterController(id)->GetDataSize();
    text.resize(static_cast<std::size_t>(std::max(size, 0)), '\0');
    SetParamDataFromString(id, text, false);
}

void SampleLoader::ClearIfMatch(const std::string& path, bool folderMode, int paramId)
{
    if (mSamplesManager == nullptr)
        return;
    std::string current = Generic(mSamplesManager->GetAudioSample(static_cast<uint32_t>(paramId)).GetPath());
    if (folderMode) {
        const std::size_t slash = current.rfind('/');
        current = slash == std::string::npos ? std::string() : current.substr(0, slash);
    }
    const std::string given = Generic(path);
    // Containment in either direction is a match, so a relative path meets the absolute one, as
    // kits/Snare.wav does C:/kits/Snare.wav. In folder mode current has already lost its file
    // name.
    if (given.find(current) != std::string::npos || current.find(given) != std::string::npos)
        LoadSampleForParam({}, paramId);
}

void SampleLoader::UpdateAfterChildrenLoading()
{
    if (mSamplesManager == nullptr)
        return;
    Button::UpdateAfterChildrenLoading();
    const ISamplesManager::AudioSample sample = mSamplesManager->GetAudioSample(static_cast<uint32_t>(GetSampleParamId()));
    const std::string path = sample.GetPath();
    if (path.empty())
        return;
    std::string resolved;
    // The resolved path is not used; the call is made for its code, which sets the error state for
    // a sample already present when the button is set up.
    const int32_t code = mSamplesManager->GetSampleFullPath(sample, resolved);
    OnLoadResult(code, path);
}

void SampleLoader::SampleChanged(uint32_t sampleParamId, int32_t code, const std::string& path)
{
    // A report about another sample parameter must not change this loader's error state or short
    // name.
    if (static_cast<int>(sampleParamId) != GetSampleParamId())
        return;
    OnLoadResult(code, path);
    if (GetShortNameParamId() != -1)
        SetShortName(path);
}

namespace {
// The loader's role list is built when the module loads.
[[maybe_unused]] const bool kSampleLoaderNamesBuilt = (SampleLoader::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
