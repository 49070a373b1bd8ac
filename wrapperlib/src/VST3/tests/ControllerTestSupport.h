#pragma once
// What the controller tests share: a host's component handler that counts
// restart requests, a controller whose main slot holds a test instrument, a
// browser and a keyboard integration that record what they are asked, and
// the descriptors of the test instruments.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamIds.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/PresetManager.h"

namespace Korvane::WrapperLib::testsupport {

using Steinberg::tresult;

// Counts what the controller asks of the host.
class FakeHandler : public Steinberg::Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        restarts.push_back(flags);
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    int Count(Steinberg::int32 flags) const
    {
        return static_cast<int>(std::count(restarts.begin(), restarts.end(), flags));
    }
    std::vector<Steinberg::int32> restarts;
};

class TestController : public BaseController
{
public:
    // As after initialize: changes are delivered to the host and processor.
    void MarkInitialised() { mInitialised = true; }
    // How often the editor's help line was told to let its parameter go.
    int editorDisplayClears = 0;
    void ClearEditorParameterDisplay() override
    {
        ++editorDisplayClears;
        BaseController::ClearEditorParameterDisplay();
    }
    bool RunInitProcessing() { return InitProcessing(); }
    // The product's converter of versioned presets (none by default).
    const VersionnedPresetConverter* converter = nullptr;
    const VersionnedPresetConverter& GetVersionnedPresetConverter() override
    {
        return converter != nullptr ? *converter : VersionnedPresetConverter::NoConversion();
    }
    const std::string& MainSlotActionsFile(uint32_t set) const
    {
        return (set == 0 ? mMainSlot0 : mMainSlot1).GetActionsFilePath();
    }
    void Load(int32_t instrumentId)
    {
        mSlotInfo[0].mInstrumentId = instrumentId;
        mSlotInfo[1].mInstrumentId = instrumentId;
        mMainSlot0.LoadInstrument(static_cast<uint32_t>(instrumentId));
        FillReservedIds(static_cast<uint32_t>(instrumentId), mReservedIds[0], 0);
        FillReservedIds(static_cast<uint32_t>(instrumentId), mReservedIds[1], 0);
        RegisterReservedParamReactions();
    }
    // The main slot's preference file: "<folder>/tmp/plugin.pref.xml".
    void UsePreferenceFolder(const std::string& folder)
    {
        mMainSlot0.GetPreferences().SetFilePath(folder + "/");
    }
    using BaseController::SetHost;
    void SetHost(int32_t kind, int32_t code, const std::string& name)
    {
        mHostKind = kind;
        mHostCode = code;
        mHostName = name;
    }
    // A part-select button of the keyboard ("Live", "Part 1", "Part 2") held.
    void HoldPartButton(int32_t button, bool held) { mPartButtonHeld[static_cast<std::size_t>(button)] = held; }
    void SetSampleRates(float lowest, float highest)
    {
        mMinSampleRate = lowest;
        mMaxSampleRate = highest;
    }
    // `listener` hears the changes of parameter `id`.
    void Listen(uint32_t id, IParamListener* listener) { mNotifier.AddListener(id, listener, false); }
    // A preset manager whose browser controller is the one given.
    template <class Browser>
    Browser& UsePresetManager()
    {
        mPresetManager = std::make_unique<PresetManager>(this);
        HandEarlyPresetListeners();
        auto browser = std::make_unique<Browser>("", mPresetManager.get());
        Browser& result = *browser;
        mPresetManager->SetPresetBrowserController(std::move(browser));
        return result;
    }
};

// Records what the controller asks of the browser; its answers are set by
// the test.
struct FakeBrowser : JuceKorvaneLib::PresetBrowserController
{
    using PresetBrowserController::PresetBrowserController;
    int32_t pageAnswer = 0;
    std::vector<std::string> loads;
    std::vector<int32_t> pages;
    int32_t HandleMappingPage(int32_t position) override
    {
        pages.push_back(position);
        return pageAnswer;
    }
    bool LoadBrowsedPreset(const JuceKorvaneLib::PresetDataId& id, int32_t index) override
    {
        loads.push_back(id.mName + "@" + std::to_string(index));
        return true;
    }
    // Bank select: the playlists and songs asked for.
    std::vector<std::string> selections;
    bool SelectPlaylist(int32_t index) override
    {
        selections.push_back("playlist " + std::to_string(index));
        return true;
    }
    bool SetCurrentSong(int32_t index) override
    {
        selections.push_back("song " + std::to_string(index));
        return true;
    }
    // What the MIDI output side tells the browser, in order.
    std::vector<std::string> controllerEvents;
    JuceKorvaneLib::PresetDataId ResetBrowsingState(bool resetShown) override
    {
        controllerEvents.push_back(resetShown ? "reset shown" : "reset");
        return PresetBrowserController::ResetBrowsingState(resetShown);
    }
    void SetMidiControllerName(const std::string& name) override
    {
        controllerEvents.push_back("controller " + name);
        PresetBrowserController::SetMidiControllerName(name);
    }
};

// The browser component of an editor page: only its library-page signal.
struct BrowserPage : JuceKorvaneLib::DeclarativeUI::SmartComponent
{
    BrowserPage() : SmartComponent("PresetBrowser")
    {
        RegisterSignal<void()>("OpenGuiPageLibrary", &openLibrary);
        openLibrary.connect([this] { ++opened; });
    }
    boost::signals2::signal<void()> openLibrary;
    int opened = 0;
};

// Records what the keyboard integration is asked to show.
struct FakeKeyboard : OutputHWManager
{
    std::vector<std::string>* log;
    explicit FakeKeyboard(std::vector<std::string>* l) : log(l) {}
    void ShowTwoLineMessage(const std::string& a, const std::string& b) override { log->push_back(a + "|" + b); }
    void SelectPart(int32_t part, bool) override { log->push_back("part " + std::to_string(part)); }
    void ShowSplitScreen(int32_t part) override { log->push_back("split " + std::to_string(part)); }
    void SetUndoLight(bool redo, bool on) override
    {
        log->push_back(std::string(redo ? "redo" : "undo") + (on ? " on" : " off"));
    }
    void ShowSplitPointSetting(const std::string& a, const std::string& b) override
    {
        log->push_back("prompt " + a + "|" + b);
    }
    bool takesPresets = false;
    bool TakeBrowsedPreset(const JuceKorvaneLib::PresetDataId& preset) override
    {
        log->push_back("offered " + preset.mName);
        return takesPresets;
    }
    int32_t browserState = 0;
    bool ShowMappingBank(int32_t bank) override
    {
        log->push_back("bank " + std::to_string(bank));
        return true;
    }
    int32_t GetKeyboardBrowserState() const override { return browserState; }
    void ShowMappingPosition(int32_t position) override { log->push_back("position " + std::to_string(position)); }
    void ShowFirstMappingPosition() override { log->push_back("first position"); }
    void RefreshPresetDisplay(bool returnToBrowsing) override
    {
        log->push_back(std::string("loaded preset") + (returnToBrowsing ? " and browsing" : ""));
    }
    void DisplayText(const std::string& text, bool remember) override
    {
        log->push_back("text " + text + (remember ? " kept" : ""));
    }
    bool standalone = false;
    bool IsStandaloneMode() const override { return standalone; }
    void ShowNoChange() override { log->push_back("no change"); }
    void ShowPartMidiChannelText(int32_t part, const std::string& text) override
    {
        log->push_back("channel " + std::to_string(part) + " " + text);
    }
    int32_t rangeItem = 0;
    int32_t GetRangeItem() const override { return rangeItem; }
    void RefreshPartRanges() override { log->push_back("ranges"); }
};

inline ParamDescriptor Float(const std::string& name, float value = 0.0f, uint32_t flags = SavedInState | SavedInPreset | MidiAssignable)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mDefaultValue = ParamValue(value);
    d.mFlags = flags;
    return d;
}

// A control of the editor or the keyboard: not kept in presets.
inline ParamDescriptor Control(const std::string& name, float value = 0.0f) { return Float(name, value, 0); }

// Adds descriptors to a test instrument and answers their local ids.
struct TestInstrument
{
    InstrumentParamDesc& set;
    ParamDescriptor Discrete(ParamDescriptor d, std::vector<std::string> items)
    {
        ItemList& list = set.NewItemList();
        list.mNames = std::move(items);
        d.mItemList = &list;
        d.mIsDiscrete = true;
        return d;
    }
    uint32_t Vst(const ParamDescriptor& d)
    {
        const auto local = static_cast<uint32_t>(set.GetVstParamCount());
        set.AddDescriptor(InstrumentParamDesc::List::Vst, d, local);
        return local;
    }
    uint32_t Internal(const ParamDescriptor& d)
    {
        const uint32_t local = kInternalParamBit | static_cast<uint32_t>(set.GetInternalParamCount());
        set.AddDescriptor(InstrumentParamDesc::List::Internal, d, local);
        return local;
    }
};

// The next id of a fixture's range that no instrument of the process has.
// The descriptor store is process-wide and keeps every instrument until the
// process ends: ranges of two fixtures may meet when one program runs them
// all, and an id taken twice would add the same names to one instrument.
inline int32_t NewInstrumentId(std::atomic<int32_t>& next)
{
    int32_t id = next++;
    while (InstrumentParamDescArray::Get().HasInstrumentParamDesc(id))
        id = next++;
    return id;
}

// A fixture's new test instrument under a new id of the fixture's own range,
// so that the fixtures of one run never share an instrument.
struct FixtureInstrument
{
    explicit FixtureInstrument(std::atomic<int32_t>& next)
        : id(NewInstrumentId(next)), set(InstrumentParamDescArray::Get().CreateInstrumentParamDesc(id))
    {
    }
    // Its three ways of adding descriptors: discrete, VST, internal.
    auto Adders()
    {
        auto discrete = [this](ParamDescriptor d, std::vector<std::string> items) {
            return made.Discrete(std::move(d), std::move(items));
        };
        auto vst = [this](const ParamDescriptor& d) { return made.Vst(d); };
        auto internal = [this](const ParamDescriptor& d) { return made.Internal(d); };
        return std::tuple{discrete, vst, internal};
    }

    int32_t id;
    InstrumentParamDesc& set;
    TestInstrument made{set};
};

} // namespace Korvane::WrapperLib::testsupport
