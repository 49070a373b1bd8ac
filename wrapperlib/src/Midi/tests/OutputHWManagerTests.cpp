// The keyboard integration: display payloads written into the display
// parameter, the parameter display's lock and refresh throttles on a driven
// clock, the three-part screen's pacing, the delayed load of keyboard
// browsing, split point screens and the LEDs with their item-count checks.
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "../../Params/tests/LogCapture.h"
#include "CapturingMidiPort.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/OutputHWManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

constexpr int64_t kMsHw = 1'000'000;

struct KeyboardHost : OutputHWManager::Host
{
    struct Param
    {
        uint32_t id;
        int32_t items;
        uint64_t size;
    };
    std::map<std::string, Param> params = {
        {"Hardware Display", {100, 0, 64}},
        {"HardwareSendSoftConnect", {101, 0, 4}},
        {"HardwareDisplayLEDControl1", {110, 4, 4}},
        {"HardwareDisplayLEDControl2", {111, 3, 4}},  // a count that does not fit
        {"HardwareUndoLEDControl", {120, 3, 4}},
        {"HardwareRedoLEDControl", {121, 1, 4}},
        {"HardwarePartLEDControl", {130, 7, 4}},
        {"HardwareSaveLEDControl", {131, 3, 4}},
        {"Slot1_LowNote", {140, 0, 4}},
        {"Slot1_HighNote", {141, 0, 4}},
        {"Slot2_LowNote", {142, 0, 4}},
        {"Slot2_HighNote", {143, 0, 4}},
        {"Slot1_TransposeOctave", {144, 5, 4}},
        {"Slot2_TransposeOctave", {145, 5, 4}},
        {"Slot1_MidiChannel", {146, 3, 4}},
        {"ControlPartShortcuts", {150, 2, 4}},
        {"HWOctaveMinusLEDColor", {151, 4, 4}},
        {"HWOctavePlusLEDColor", {152, 4, 4}},
    };
    // Parameter values and item texts by id.
    std::map<uint32_t, float> values;
    std::map<uint32_t, std::vector<std::string>> itemTexts = {
        {144, {"-2", "-1", "0", "1", "2"}},
        {145, {"-2", "-1", "+0", "1", "2"}},  // no item "0"
        {146, {"Omni", "Ch 1", "Ch 2"}},
    };
    float partSelection = 0.0f;
    bool twoParts = false;
    std::vector<int32_t> filledParts;
    bool canSave = true, modified = false, factoryWrites = false;
    bool mappingTakesParts = true;
    float GetParamValue(uint32_t id) const override
    {
        auto it = values.find(id);
        return it == values.end() ? 0.0f : it->second;
    }
    std::string GetItemText(uint32_t id, int32_t index) const override
    {
        auto it = itemTexts.find(id);
        if (it == itemTexts.end() || index < 0 || index >= static_cast<int32_t>(it->second.size()))
            return {};
        return it->second[static_cast<size_t>(index)];
    }
    float GetPartSelection() const override { return partSelection; }
    void SetPartSelection(float value) override
    {
        partSelection = value;
        calls.push_back("part selection " + std::to_string(static_cast<int>(value * 3.0f + 0.5f)));
    }
    bool IsTwoPartPreset() const override { return twoParts; }
    bool LoadedPresetHasPart(int32_t part) const override
    {
        return std::find(filledParts.begin(), filledParts.end(), part) != filledParts.end();
    }
    bool CanSaveLoadedPreset() const override { return canSave; }
    bool IsPresetModified() const override { return modified; }
    bool CanWriteFactoryPresets() const override { return factoryWrites; }
    void SelectBrowserPart(int32_t part) override
    {
        selectedPart = part;
        calls.push_back("browser part " + std::to_string(part));
    }
    bool SelectMappingPartFromHardware(int32_t part) override
    {
        calls.push_back("mapping part " + std::to_string(part));
        return mappingTakesParts;
    }
    void SlotSelectedFromHardware() override { calls.push_back("slot from hardware"); }
    // A controller that steps the part channels and key ranges itself.
    bool controllerSteps = false;
    bool StepPartMidiChannel(int32_t part, int32_t step) override
    {
        if (controllerSteps)
            calls.push_back("step channel " + std::to_string(part) + " " + std::to_string(step));
        return controllerSteps;
    }
    bool StepPartNoteRange(int32_t step) override
    {
        if (controllerSteps)
            calls.push_back("step range " + std::to_string(step));
        return controllerSteps;
    }
    bool StepPartOctave(int32_t part, int32_t step) override
    {
        if (controllerSteps)
            calls.push_back("step octave " + std::to_string(part) + " " + std::to_string(step));
        return controllerSteps;
    }
    void ReopenOutputPort() override { calls.push_back("reopen port"); }
    bool liked = false;
    bool IsBrowsedPresetLiked() const override { return liked; }
    void ToggleBrowsedPresetLike() override
    {
        liked = !liked;
        calls.push_back("toggle like");
    }
    std::string controller = "Tastrel Essential mk3";
    bool HasPresetManager() const override { return true; }
    std::map<int32_t, std::string> instruments = {{66, "Quirvel"}};
    std::string GetInstrumentName(int32_t id) const override
    {
        auto it = instruments.find(id);
        return it == instruments.end() ? std::string() : it->second;
    }
    std::vector<std::pair<uint32_t, ParamValue>> writes;
    bool canUndo = true;
    std::vector<std::string> entries = {"Alpha", "Beta", "Gamma", "Delta"};
    int selection = 0;
    std::vector<std::string> loads;

    std::string GetControllerName() const override { return controller; }
    std::optional<uint32_t> FindInternalParam(const std::string& name) const override
    {
        auto it = params.find(name);
        return it == params.end() ? std::nullopt : std::optional<uint32_t>(it->second.id);
    }
    int32_t GetItemCount(uint32_t id) const override
    {
        for (const auto& [name, p] : params)
            if (p.id == id)
                return p.items;
        return 0;
    }
    uint64_t GetDataSize(uint32_t id) const override
    {
        for (const auto& [name, p] : params)
            if (p.id == id)
                return p.size;
        return 0;
    }
    void WriteParam(uint32_t id, const ParamValue& value) override { writes.emplace_back(id, value); }
    bool CanUndo(bool) const override { return canUndo; }
    bool SelectEntryByDelta(int32_t delta, std::string& name) override
    {
        selection = std::clamp(selection + delta, 0, static_cast<int>(entries.size()) - 1);
        name = entries[static_cast<size_t>(selection)];
        return true;
    }
    void LoadSelectedEntry() override { loads.push_back(entries[static_cast<size_t>(selection)]); }

    // The browser's filter browsing, recorded.
    bool playlist = false;
    int32_t selectedPart = 0;
    bool levelUp = false;
    BrowseEntry entry;
    std::vector<std::string> calls;
    bool IsPlaylistActive() const override { return playlist; }
    int32_t GetBrowserSelectedPart() const override { return selectedPart; }
    void SetKeyboardBrowsing(bool on) override { calls.push_back(on ? "browse on" : "browse off"); }
    void OpenPresetBrowser() override { calls.push_back("open browser"); }
    BrowseEntry StepBrowseEntry(int32_t step) override
    {
        calls.push_back("step " + std::to_string(step));
        return entry;
    }
    void ClearBrowserFilters(bool genres) override { calls.push_back(genres ? "clear genres" : "clear"); }
    void SelectBrowseCategory(int32_t category) override { calls.push_back("category " + std::to_string(category)); }
    void SetBrowseHeading(const std::string& heading) override { calls.push_back("heading " + heading); }
    int32_t flags = 0;
    int32_t GetControllerFlags() const override { return flags; }
    void RemovePart(int32_t part) override { calls.push_back("remove " + std::to_string(part)); }
    void EnsurePlaylistItem() override { calls.push_back("ensure item"); }
    bool FilterLevelUp() override
    {
        calls.push_back("up");
        return levelUp;
    }
    // The output port, the browser's selection and its encoder browsing.
    bool port = true;
    bool hasSelection = true;
    bool encoderBrowsing = false;
    BrowseEntry encoderEntry;
    bool HasOutputPort() const override { return port; }
    bool HasBrowserSelection() const override { return hasSelection; }
    void ResetPlaylistPosition() override { calls.push_back("playlist start"); }
    void HighlightFirstBrowserEntry() override { calls.push_back("first entry"); }
    bool IsEncoderBrowsing() const override { return encoderBrowsing; }
    BrowseEntry GetEncoderBrowseEntry(bool) const override { return encoderEntry; }

    // The loaded preset, the browsed one, the loaded preset's parts and the
    // current item of the active playlist it came from (none: empty song).
    ShownPreset loaded;
    ShownPreset browsed;
    std::map<int32_t, std::string> partNames;
    std::string playlistSong;
    std::string playlistItem;
    ShownPreset GetLoadedPreset() const override { return loaded; }
    ShownPreset GetBrowsedPreset() const override { return browsed; }
    std::string GetLoadedPartName(int32_t part) const override
    {
        auto it = partNames.find(part);
        return it == partNames.end() ? std::string() : it->second;
    }
    bool GetPlaylistTexts(std::string& title, std::string& item) const override
    {
        if (playlistSong.empty())
            return false;
        title = playlistSong;
        item = playlistItem;
        return true;
    }

    // The display payloads written so far.
    std::vector<std::string> Displays() const
    {
        std::vector<std::string> out;
        for (const auto& [id, v] : writes)
            if (id == 100)
                out.emplace_back(static_cast<const char*>(v.GetDataPointer()), v.GetSize());
        return out;
    }
    std::vector<float> Floats(uint32_t id) const
    {
        std::vector<float> out;
        for (const auto& [i, v] : writes)
            if (i == id)
                out.push_back(v.GetFloat());
        return out;
    }
};

class OutputHWManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { mKeyboard.SetClock([this] { return mNow; }); }
    void At(int64_t ms)
    {
        mNow = ms * kMsHw;
        mKeyboard.AdvanceTimers();
    }
    KeyboardHost mHost;
    OutputHWManager mKeyboard{&mHost};
    int64_t mNow = 0;
};

std::string Raw(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

TEST_F(OutputHWManagerTest, ParameterScreenPayloads)
{
    struct Case
    {
        const char* what;
        std::string controller;
        std::string name;
        std::string value;
        float normalized;
        bool knob;
        bool takenOver;
        std::string payload;
    };
    const std::string thirteen = "Filter Cutoff";  // 13 characters
    const std::string fourteen = "Filter Cutoffs";
    const std::vector<Case> cases = {
        {"13 characters whole", "Tastrel Essential mk3", thirteen, "50 %", 0.5f, false, true,
         Raw({0x15, 1}) + thirteen + Raw({0, 2}) + "50 %" + Raw({0, 3, 63, 0, 1})},
        {"14 characters cut", "Tastrel Essential mk3", fourteen, "100 %", 1.0f, false, true,
         Raw({0x15, 1}) + thirteen + "..." + Raw({0, 2}) + "100 %" + Raw({0, 3, 127, 0, 1})},
        {"knob takeover, not picked up", "Tastrel Essential mk3", "Drive", "3", 0.0f, true, false,
         Raw({0x14, 1}) + "Drive" + Raw({0, 2}) + "3*" + Raw({0, 3, 0, 0, 1})},
        {"generic", "Pocklet 3", "A name longer than sixteen", "1.00 s", 1.0f, false, true,
         Raw({1}) + "A name longer th" + Raw({0, 2}) + "1.00 s" + Raw({0, 3, 0, 4}) + "c" +
             Raw({74, 127}) + ";" + Raw({0})},
    };
    int64_t t = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.controller = c.controller;
        t += 5000;  // every lock and refresh over
        At(t);
        mHost.writes.clear();
        mKeyboard.ShowParameterChange(7, c.name, c.value, c.normalized, 74, c.knob, c.takenOver);
        const std::vector<std::string> shown = mHost.Displays();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(Hex(MidiBytes(shown[0].begin(), shown[0].end())), Hex(MidiBytes(c.payload.begin(), c.payload.end())));
    }
    // An empty value text keeps the pending screen as it was.
    const std::string before = mKeyboard.GetPendingParamScreen();
    At(t + 5000);
    mKeyboard.ShowParameterChange(7, "Other", "", 0.2f, 74, false, true);
    EXPECT_EQ(mKeyboard.GetPendingParamScreen(), before);
}

TEST_F(OutputHWManagerTest, TheParameterDisplayLocksRefreshesAndRestores)
{
    mHost.controller = "Pocklet 3";
    mKeyboard.DisplayText("preset screen", true);
    mHost.writes.clear();
    struct Step
    {
        int64_t ms;
        int32_t param;
        int32_t cc;
        size_t displays;  // display writes so far
    };
    const std::vector<Step> steps = {
        {0, 1, 74, 1},     // shown at once
        {10, 2, 74, 1},    // another parameter within 200 ms: ignored
        {20, 1, 74, 1},    // the same one: waits for the refresh
        {33, -1, 0, 2},    // refresh tick 1
        {66, -1, 0, 3},    // refresh tick 2
        {201, 2, 74, 4},   // after the lock the other one takes over at once
        {234, -1, 0, 5},   // its refresh ticks
        {267, -1, 0, 6},
        {2201, -1, 0, 7},  // restored: the remembered screen again
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.ms);
        At(s.ms);
        if (s.param >= 0)
            mKeyboard.ShowParameterChange(s.param, "P" + std::to_string(s.param), "v", 0.5f, s.cc, false, true);
        EXPECT_EQ(mHost.Displays().size(), s.displays);
    }
    EXPECT_EQ(mHost.Displays().back(), "preset screen");
    EXPECT_NE(mHost.Displays()[3].find("P2"), std::string::npos);

    // A performance controller is never shown at once, only by the timer.
    for (int32_t cc : {1, 64, 129})
    {
        SCOPED_TRACE(cc);
        At(10000 * cc);
        mHost.writes.clear();
        mKeyboard.ShowParameterChange(3, "Mod", "10", 0.1f, cc, false, true);
        EXPECT_TRUE(mHost.Displays().empty());
        At(10000 * cc + 33);
        EXPECT_EQ(mHost.Displays().size(), 1u);
    }
}

// A display that showed nothing before a parameter goes back to nothing: the
// parameter's text does not stay on it.
TEST_F(OutputHWManagerTest, TheParameterDisplayRestoresAnEmptyScreenWhenNothingWasShownBefore)
{
    mHost.controller = "Pocklet 3";
    ASSERT_EQ(mKeyboard.GetCurrentText(), "");
    mKeyboard.ShowParameterChange(1, "Cutoff", "40", 0.5f, 74, false, true);
    At(2000);
    const std::vector<std::string> shown = mHost.Displays();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_NE(shown.front().find("Cutoff"), std::string::npos);
    EXPECT_EQ(shown.back(), "");
}

TEST_F(OutputHWManagerTest, ThreePartScreensAreSentAtMostEvery33Ms)
{
    mKeyboard.ShowScreen("s1", "h1", "b1");
    EXPECT_EQ(mHost.Displays(), (std::vector<std::string>{"s1", "h1", "b1"}));
    At(10);
    mKeyboard.ShowScreen("s2", "", "b2");
    EXPECT_EQ(mHost.Displays().size(), 3u);
    At(32);
    EXPECT_EQ(mHost.Displays().size(), 3u);
    At(33);
    EXPECT_EQ(mHost.Displays(), (std::vector<std::string>{"s1", "h1", "b1", "s2", "b2"}));
    // The parts of a screen are not remembered.
    EXPECT_EQ(mKeyboard.GetCurrentText(), "");
}

// On the steady clock the toolkit's own timers run the manager's: the
// screen held back by the 33 ms throttle is sent when timer 6 expires on the
// message thread, and that one-shot timer is not running afterwards.
TEST(OutputHWManagerToolkitTimers, TheHeldBackScreenIsSentWhenTheToolkitsTimerExpires)
{
    juce::MessageManager::getInstance();
    KeyboardHost host;
    OutputHWManager keyboard(&host);
    keyboard.ShowScreen("s1", "h1", "b1");
    keyboard.ShowScreen("s2", "", "b2");
    EXPECT_EQ(host.Displays(), (std::vector<std::string>{"s1", "h1", "b1"}));
    EXPECT_TRUE(keyboard.isTimerRunning(6));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host.Displays().size() < 5 && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(host.Displays(), (std::vector<std::string>{"s1", "h1", "b1", "s2", "b2"}));
    EXPECT_FALSE(keyboard.isTimerRunning(6));
}

TEST_F(OutputHWManagerTest, KeyboardBrowsingLoadsTheLastSelection300MsAfterTheLastStep)
{
    for (const char* model : {"Tastrel Essential mk3", "Pocklet 3"})
    {
        SCOPED_TRACE(model);
        mHost.controller = model;
        mHost.selection = 0;
        mHost.loads.clear();
        mHost.writes.clear();
        const int64_t t0 = mNow / kMsHw + 10000;
        for (int i = 0; i < 3; ++i)
        {
            At(t0 + 100 * i);
            EXPECT_TRUE(mKeyboard.OfferBrowse({1, 0.0f}));
        }
        At(t0 + 200 + 299);
        EXPECT_TRUE(mHost.loads.empty());
        At(t0 + 200 + 300);
        EXPECT_EQ(mHost.loads, (std::vector<std::string>{"Delta"}));
        At(t0 + 2000);
        EXPECT_EQ(mHost.loads.size(), 1u);
        // The last step's name was on the display.
        bool shown = false;
        for (const std::string& d : mHost.Displays())
            shown = shown || d.find("Delta") != std::string::npos;
        EXPECT_TRUE(shown);
    }
    // A keyboard that is not one of the maker's leaves browsing alone.
    mHost.controller = "Generic MIDI Controller";
    EXPECT_FALSE(mKeyboard.IsBound());
    EXPECT_FALSE(mKeyboard.OfferBrowse({1, 0.0f}));
}

TEST_F(OutputHWManagerTest, SplitPointAndPresetScreens)
{
    struct Case
    {
        std::string controller;
        int32_t note;
        bool on;
        std::string payload;
    };
    const std::vector<Case> cases = {
        {"Pocklet 3", 60, true, "Split Point:\nC3"},
        {"Pocklet 3", 60, false, "Split Point:\nOff"},
        {"Pocklet 3", 128, true, "Split Point:\n"},
        {"Tastrel Essential mk3", 61, true, Raw({23, 1}) + "Split Point : C#3" + Raw({0, 2, 0, 3, 0, 0})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.payload);
        mHost.controller = c.controller;
        mHost.writes.clear();
        mKeyboard.ShowSplitPoint(c.note, c.on);
        ASSERT_EQ(mHost.Displays().size(), 1u);
        EXPECT_EQ(mHost.Displays()[0], c.payload);
        EXPECT_EQ(mKeyboard.GetCurrentText(), c.payload);
    }
    // The loaded preset on a generic keyboard: a line map, the name marked.
    mHost.controller = "Pocklet 3";
    mHost.writes.clear();
    mHost.loaded.name = "A preset name over 16";
    mHost.loaded.type = "Keys";
    mKeyboard.RefreshPresetDisplay(false);
    EXPECT_EQ(mHost.Displays().at(0),
              Raw({1}) + "Preset" + Raw({0, 2}) + "*A preset name o" + Raw({0, 3}) + "Keys" + Raw({0, 4, 0}));
    // On a Tastrel Essential mk3: the typed preset screen with the type's
    // second icon, the header and the labels of the state's buttons.
    mHost.controller = "Tastrel Essential mk3";
    mHost.writes.clear();
    mHost.loaded.name = "Night Drive";
    mHost.loaded.type = "Pad";
    mKeyboard.RefreshPresetDisplay(false);
    const std::vector<std::string> parts = mHost.Displays();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], Raw({31, 1}) + "Night Drive" + Raw({0, 2}) + "Pad" + Raw({0, 3, 34, 0}));
    EXPECT_EQ(parts[1], Raw({1, 1, 0, 0, 2, 0}));
    EXPECT_EQ(parts[2].substr(0, 8), Raw({3, 16, 0, 0, 17}) + "Typ");
    const size_t icon2 = parts[2].find('\x32');  // button 2's icon follows its code 50
    ASSERT_NE(icon2, std::string::npos);
    EXPECT_EQ(parts[2][icon2 + 1], 58);
    mHost.controller = "Pocklet 3";
    // A payload longer than the display parameter is cut to its size.
    mHost.writes.clear();
    mKeyboard.DisplayText(std::string(100, 'x'), false);
    EXPECT_EQ(mHost.Displays().at(0), std::string(64, 'x'));
}

// The name on the preset screens: the preset's own, or, with a part
// selected in the browser, the loaded preset's part or the browsed preset;
// "Browse to load" where that leaves none.
TEST_F(OutputHWManagerTest, ThePresetScreensNameThePresetOrThePartSelected)
{
    struct Case
    {
        const char* what;
        std::string controller;
        int32_t part;
        bool browsed;  // shown by a browse step, else as the loaded preset
        std::string preset;
        std::string line2;
    };
    const std::vector<Case> cases = {
        {"no part: the loaded preset", "Pocklet 3", 0, false, "Night Drive", "*Night Drive"},
        {"no part and no name", "Pocklet 3", 0, false, "", "*Browse to load"},
        {"part 1: the loaded preset's part 1", "Pocklet 3", 1, false, "Night Drive", "*Deep Sub"},
        {"part 2 that the loaded preset lacks", "Pocklet 3", 2, false, "Night Drive", "*Browse to load"},
        {"the same on a Tastrel mk3: the preset", "Tastrel mk3", 2, false, "Night Drive", "*Night Drive"},
        {"no part, browsed: the browsed preset", "Pocklet 3", 0, true, "Choir", " Choir"},
        {"part 1, browsed: the browsed preset", "Pocklet 3", 1, true, "Choir", " Choir"},
        {"part 1, browsed under the loaded name", "Pocklet 3", 1, true, "Night Drive", "*Browse to load"},
        {"the same on a Tastrel mk3: the preset", "Tastrel mk3", 1, true, "Night Drive", "*Night Drive"},
    };
    mHost.loaded.pack = "Pads";
    mHost.loaded.type = "Pads";
    mHost.partNames = {{1, "Deep Sub"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.controller = c.controller;
        mHost.selectedPart = c.part;
        mHost.writes.clear();
        std::string third = "Pads";
        mHost.loaded.name = "Night Drive";
        if (c.browsed)
        {
            mHost.browsed.name = c.preset;
            mHost.browsed.pack = "Other Bank";
            mHost.entries = {c.preset};
            mHost.selection = 0;
            mKeyboard.SelectPresetByDelta(0, false);
            third.clear();
        }
        else
        {
            mHost.loaded.name = c.preset;
            mKeyboard.RefreshPresetDisplay(false);
        }
        const std::string first = c.part == 0 ? "Preset" : "Part" + std::to_string(c.part) + " Replace";
        ASSERT_EQ(mHost.Displays().size(), 1u);
        EXPECT_EQ(mHost.Displays()[0],
                  Raw({1}) + first + Raw({0, 2}) + c.line2 + Raw({0, 3}) + third + Raw({0, 4, 0}));
    }
}

// A preset loaded from the active playlist is shown under its song; a
// playlist item's information reaches the keyboards whose screens are
// written here, and no other controller.
TEST_F(OutputHWManagerTest, PlaylistItemsAreShownWithTheirSong)
{
    mHost.playlistSong = "Intro";
    mHost.playlistItem = "Warm Pad";
    mHost.controller = "Pocklet 3";
    mHost.loaded.name = "Warm Pad";
    mKeyboard.RefreshPresetDisplay(false);
    EXPECT_EQ(mHost.Displays().back(),
              Raw({1}) + "Intro" + Raw({0, 2}) + "Warm Pad" + Raw({0, 3}) + "Intro" + Raw({0, 4, 0}));
    mHost.controller = "Tastrel mk3";
    mKeyboard.RefreshPresetDisplay(false);
    EXPECT_EQ(mHost.Displays().back(), Raw({1}) + "Intro" + Raw({0, 2}) + "Warm Pad" + Raw({0, 3}) + "Intro" + Raw({0}));
    mHost.controller = "Tastrel Essential mk3";
    mHost.writes.clear();
    mKeyboard.RefreshPresetDisplay(false);
    ASSERT_EQ(mHost.Displays().size(), 3u);
    EXPECT_EQ(mHost.Displays()[0], Raw({31, 1}) + "Warm Pad" + Raw({0, 2}) + "Intro" + Raw({0, 3, 0}));

    At(1000);
    mHost.writes.clear();
    ASSERT_TRUE(mKeyboard.HasPlaylistDisplay());
    mKeyboard.ShowPlaylistInfo("2 *Deep Bass", "Intro");
    ASSERT_EQ(mHost.Displays().size(), 3u);
    EXPECT_EQ(mHost.Displays()[0], Raw({31, 1}) + "2 *Deep Bass" + Raw({0, 2}) + "Intro" + Raw({0, 3, 0}));
    mHost.controller = "Pocklet 3";
    mHost.writes.clear();
    ASSERT_TRUE(mKeyboard.HasPlaylistDisplay());
    mKeyboard.ShowPlaylistInfo("2 *Deep Bass", "Intro");
    ASSERT_EQ(mHost.Displays().size(), 1u);
    EXPECT_EQ(mHost.Displays()[0],
              Raw({1}) + "Intro" + Raw({0, 2}) + "2 *Deep Bass" + Raw({0, 3}) + "Intro" + Raw({0, 4, 0}));
    mHost.controller = "Generic MIDI Controller";
    mHost.writes.clear();
    EXPECT_FALSE(mKeyboard.HasPlaylistDisplay());
    mKeyboard.ShowPlaylistInfo("2 *Deep Bass", "Intro");
    EXPECT_TRUE(mHost.Displays().empty());
}

// A click in the playlists menu gives the open playlist a current item only
// while the keyboard browses a playlist.
TEST_F(OutputHWManagerTest, APlaylistClickEnsuresACurrentItemOnlyWhileAPlaylistIsBrowsed)
{
    mHost.playlist = false;
    mKeyboard.OnPlaylistClicked();
    EXPECT_TRUE(mHost.calls.empty());
    mHost.playlist = true;
    mKeyboard.OnPlaylistClicked();
    EXPECT_EQ(mHost.calls, std::vector<std::string>{"ensure item"});
}

TEST_F(OutputHWManagerTest, LedsCheckTheirItemCountsAndWriteOnlyChanges)
{
    mKeyboard.SetHardwareScreenButtonLEDState(0, 3);
    EXPECT_EQ(mHost.Floats(110), (std::vector<float>{0.75f}));
    {
        LogCapture capture;
        mKeyboard.SetHardwareScreenButtonLEDState(1, 2);
        EXPECT_TRUE(mHost.Floats(111).empty());
        EXPECT_TRUE(capture.Contains("OutputHWManager hardware screen button LED States don't match with parameter "
                                     "values items nb for HardwareDisplayLEDControl2"));
    }
    // A pressed screen button: its state's action (the filters light their
    // buttons at 1), then 2 while it is held over that stored state.
    mKeyboard.OnScreenButton(0, true);
    EXPECT_EQ(mKeyboard.GetTSE3Browser().GetStateId(), TSE3Browser::kBrowsingFilters);
    mKeyboard.OnScreenButton(0, false);
    EXPECT_EQ(mHost.Floats(110), (std::vector<float>{0.75f, 0.25f, 0.5f, 0.25f}));

    // Undo: written only when the state changes; redo's single item gives 0.
    mKeyboard.UpdateUndoRedoLED(true, false);
    mKeyboard.UpdateUndoRedoLED(true, false);
    mKeyboard.UpdateUndoRedoLED(true, true);
    mHost.canUndo = false;
    mKeyboard.OnUndoStateChanged();
    EXPECT_EQ(mHost.Floats(120), (std::vector<float>{0.5f, 1.0f, 0.0f}));
    mHost.canUndo = true;
    mKeyboard.SetUndoLight(true, true);
    EXPECT_EQ(mHost.Floats(121), (std::vector<float>{0.0f, 0.0f}));

    mKeyboard.OnSoftConnect();
    mKeyboard.SendSoftConnect(false);
    EXPECT_EQ(mHost.Floats(101), (std::vector<float>{1.0f, 0.0f}));
}

// A key-range value that reads back as the note.
float Note(int note) { return (static_cast<float>(note) + 0.5f) / 128.0f; }

TEST_F(OutputHWManagerTest, PartRangeScreensNameTheSplitOrTheEditedItem)
{
    struct Case
    {
        const char* what;
        std::array<int, 4> notes;  // part 1 start, stop, part 2 start, stop
        int32_t item;
        bool editing;
        std::string first;         // line 1, from the state before the call
    };
    const std::vector<Case> cases = {
        {"part 2 right above part 1", {0, 59, 60, 127}, 0, false, "Split Point: B2"},
        {"part 1 right above part 2", {60, 127, 0, 59}, 1, true, "Split Point: C3"},
        {"now editing item 1", {60, 127, 0, 59}, 3, true, "Part 1 Stop: G8"},
        {"then item 3", {60, 127, 0, 59}, 0, false, "Part 2 Stop: B2"},
        {"overlapping", {0, 80, 40, 127}, 0, false, "Multi Part"},
    };
    int64_t t = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < 4; ++i)
            mHost.values[static_cast<uint32_t>(140 + i)] = Note(c.notes[i]);
        At(t += 100);
        mHost.writes.clear();
        mKeyboard.ShowPartRanges(c.item, c.editing);
        const std::vector<std::string> parts = mHost.Displays();
        ASSERT_EQ(parts.size(), 3u);
        std::string expected = Raw({29, 1}) + c.first + Raw({0});
        for (int line = 2; line <= 5; ++line)
            expected += Raw({line, c.notes[static_cast<size_t>(line - 2)], 0});
        expected += Raw({6, c.item, 0, 7, c.editing ? 1 : 0, 0});
        EXPECT_EQ(Hex(MidiBytes(parts[0].begin(), parts[0].end())), Hex(MidiBytes(expected.begin(), expected.end())));
        EXPECT_EQ(mKeyboard.GetRangeItem(), c.item);
        EXPECT_EQ(mKeyboard.IsRangeEditing(), c.editing);
    }
    // A missing range parameter leaves line 1 empty; other models get nothing.
    mHost.params.erase("Slot2_HighNote");
    At(t += 100);
    mHost.writes.clear();
    mKeyboard.ShowPartRanges(0, false);
    EXPECT_EQ(mHost.Displays().at(0).substr(0, 3), Raw({29, 1, 0}));
    mHost.controller = "Pocklet 3";
    mHost.writes.clear();
    mKeyboard.ShowPartRanges(0, false);
    EXPECT_TRUE(mHost.Displays().empty());
}

TEST_F(OutputHWManagerTest, PartOctaveAndMidiChannelScreens)
{
    mHost.values[144] = 6.0f / 8.0f;    // floor(6) - 4 = octave 2
    mHost.values[146] = 1.5f / 16.0f;   // index 1: an item
    mKeyboard.ShowPartOctave(1);
    EXPECT_EQ(mHost.Displays().at(0), Raw({30, 1}) + "Octave" + Raw({0, 2}) + "2" + Raw({0}));
    EXPECT_EQ(mHost.Displays().at(1), Raw({1, 1, 0, 0, 2}) + "Editing part 1" + Raw({0}));
    At(100);
    mHost.writes.clear();
    mKeyboard.ShowPartMidiChannel(1);
    EXPECT_EQ(mHost.Displays().at(0), Raw({30, 1}) + "Midi Ch." + Raw({0, 2}) + "Ch 1" + Raw({0}));
    At(200);
    mHost.writes.clear();
    mHost.values[146] = 9.5f / 16.0f;   // index 9: past the items, shown as the number
    mKeyboard.ShowPartMidiChannel(1);
    EXPECT_EQ(mHost.Displays().at(0), Raw({30, 1}) + "Midi Ch." + Raw({0, 2}) + "9" + Raw({0}));
    // An absent octave parameter shows 0; the generic octave message on
    // every model.
    mHost.params.erase("Slot1_TransposeOctave");
    At(300);
    mHost.writes.clear();
    mKeyboard.ShowPartOctave(1);
    EXPECT_EQ(mHost.Displays().at(0), Raw({30, 1}) + "Octave" + Raw({0, 2}) + "0" + Raw({0}));
    mHost.controller = "Pocklet 3";
    mHost.writes.clear();
    mKeyboard.ShowPartOctaveOrTranspose(2, "+3", true, 0.6f);
    EXPECT_EQ(mHost.Displays().at(0), "Part 2 Transp:\n+3");
    EXPECT_EQ(mKeyboard.GetCurrentText(), "Part 2 Transp:\n+3");
}

TEST_F(OutputHWManagerTest, ThePartLedFollowsEditingAndTheControlledPart)
{
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t browserPart;
        bool twoParts;
        float partSelection;
        int32_t led;
    };
    const std::vector<Case> cases = {
        {"editing, no part chosen", TSE3Browser::kEditingParts, 0, true, 0.0f, 4},
        {"editing part 1", TSE3Browser::kEditingPart1, 1, true, 0.0f, 5},
        {"editing part 2", TSE3Browser::kEditingPart2, 2, true, 0.0f, 6},
        {"two parts, part 2 controlled", TSE3Browser::kBrowsingPresets, 0, true, 2.0f / 3.0f, 3},
        {"two parts, none controlled", TSE3Browser::kBrowsingPresets, 0, true, 0.0f, 1},
        {"one part", TSE3Browser::kBrowsingPresets, 0, false, 2.0f / 3.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mKeyboard.GetTSE3Browser().GoTo(c.state);
        mHost.selectedPart = c.browserPart;
        mHost.twoParts = c.twoParts;
        mHost.partSelection = c.partSelection;
        mHost.writes.clear();
        mKeyboard.UpdatePartLEDState();
        EXPECT_EQ(mHost.Floats(130), (std::vector<float>{static_cast<float>(c.led) * (1.0f / 7.0f)}));
        EXPECT_EQ(mKeyboard.GetControlledPartLED(), c.led);
    }
    // Another item count: logged, nothing written.
    mHost.params["HardwarePartLEDControl"].items = 6;
    LogCapture capture;
    mHost.writes.clear();
    mKeyboard.UpdatePartLEDState();
    EXPECT_TRUE(mHost.Floats(130).empty());
    EXPECT_TRUE(capture.Contains("OutputHWManager Part button LED States don't match with parameter values items nb "
                                 "for HardwarePartLEDControl"));
}

TEST_F(OutputHWManagerTest, TheSaveLedLightsOnlyForAChangeThatCanBeSaved)
{
    struct Case
    {
        const char* what;
        std::string controller;
        bool canSave, dirty, modified, factory, pressed;
        std::vector<float> written;
    };
    const std::vector<Case> cases = {
        {"modified", "Tastrel mk3", true, true, true, false, false, {0.5f}},
        {"pressed", "Tastrel mk3", true, true, true, false, true, {1.0f}},
        {"factory writes allowed", "Tastrel mk3", true, true, false, true, false, {0.5f}},
        {"not changed since the load", "Tastrel mk3", true, false, true, false, false, {0.0f}},
        {"cannot save", "Tastrel mk3", false, true, true, true, true, {0.0f}},
        {"another model", "Tastrel Essential mk3", true, true, true, false, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.controller = c.controller;
        mHost.canSave = c.canSave;
        mHost.modified = c.modified;
        mHost.factoryWrites = c.factory;
        mKeyboard.SetPresetDirty(c.dirty);
        mHost.writes.clear();
        mKeyboard.UpdateSaveLED(c.pressed);
        EXPECT_EQ(mHost.Floats(131), c.written);
    }
    // The first edit after a load (the undo history grows on a modified
    // preset) lights the button; a later one writes nothing more.
    mHost.controller = "Tastrel mk3";
    mHost.canSave = true;
    mHost.modified = true;
    mHost.factoryWrites = false;
    mKeyboard.SetPresetDirty(false);
    mHost.writes.clear();
    mKeyboard.OnUndoStateChanged();
    mKeyboard.OnUndoStateChanged();
    EXPECT_TRUE(mKeyboard.IsPresetDirty());
    EXPECT_EQ(mHost.Floats(131), (std::vector<float>{0.5f}));

    // A load arms the light unlit: the first edit after it lights it too.
    mHost.modified = false;
    mKeyboard.SetPresetDirty(true);
    mKeyboard.UpdateSaveLED(false);
    mHost.modified = true;
    mHost.writes.clear();
    mKeyboard.OnUndoStateChanged();
    mKeyboard.OnUndoStateChanged();
    EXPECT_EQ(mHost.Floats(131), (std::vector<float>{0.5f}));
}

TEST_F(OutputHWManagerTest, OctaveColoursMarkTheEndsOfTheRange)
{
    mHost.controller = "Tastrel mk3";
    mHost.values[150] = 1.0f;
    struct Case
    {
        const char* what;
        float octave;
        int32_t partTwo;
        std::vector<float> minus, plus;
    };
    const std::vector<Case> cases = {
        {"below 0", 0.1f, 0, {0.5f}, {0.0f}},
        {"at 0", 0.5f, 0, {0.0f}, {0.0f}},
        {"above 0", 0.9f, 0, {0.0f}, {0.5f}},
        {"part 2 held: its parameter has no item 0", 0.1f, 1, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.values[144] = c.octave;
        mHost.values[145] = c.octave;
        mKeyboard.SetPartTwoActive(c.partTwo);
        mHost.writes.clear();
        mKeyboard.UpdateOctaveTransposeLEDColors();
        EXPECT_EQ(mHost.Floats(151), c.minus);
        EXPECT_EQ(mHost.Floats(152), c.plus);
    }
    // Without part shortcuts nothing is written.
    mKeyboard.SetPartTwoActive(0);
    mHost.values[150] = 0.0f;
    mHost.writes.clear();
    mKeyboard.UpdateOctaveTransposeLEDColors();
    EXPECT_TRUE(mHost.Floats(151).empty());
}

TEST_F(OutputHWManagerTest, PartsAreSelectedAddedAndReplaced)
{
    // Adding or replacing the part chosen in the browser.
    mHost.selectedPart = 2;
    EXPECT_TRUE(mKeyboard.ShowAddOrReplacePart(2));
    EXPECT_EQ(mKeyboard.GetPartActionText(), "Adding Part 2");
    EXPECT_EQ(mKeyboard.GetTSE3Browser().GetStateId(), TSE3Browser::kAddingOrReplacingPart);
    mHost.filledParts = {2};
    EXPECT_FALSE(mKeyboard.ShowAddOrReplacePart(2));  // already in that state
    EXPECT_EQ(mKeyboard.GetPartActionText(), "Replacing Part 2");
    EXPECT_FALSE(mKeyboard.ShowAddOrReplacePart(0));
    EXPECT_EQ(mKeyboard.GetPartActionText(), "Replacing Part 2");

    // A selection goes to the browser and the preset manager; the keyboard's
    // own selection goes through the mapping, which resets the browser's.
    mHost.calls.clear();
    mKeyboard.SelectPart(1);
    mKeyboard.SelectPartFromHardware(2);
    mHost.mappingTakesParts = false;
    mKeyboard.SelectPartFromHardware(1);
    mKeyboard.OnPartSelectedFromHardware();
    EXPECT_EQ(mHost.calls, (std::vector<std::string>{"browser part 1", "part selection 1", "mapping part 2",
                                                     "browser part 0", "mapping part 1", "slot from hardware"}));

    // The controlled part of a two-part preset chosen on the keyboard.
    mKeyboard.GetTSE3Browser().GoTo(TSE3Browser::kBrowsingPresets);
    mHost.loaded.name = "Split Keys";
    mKeyboard.RefreshPresetDisplay(false);
    mHost.twoParts = true;
    mHost.selectedPart = 0;
    mHost.partSelection = 1.0f / 3.0f;
    mHost.modified = true;
    At(500);
    mHost.writes.clear();
    mKeyboard.OnPartSelectionChanged();
    EXPECT_EQ(mKeyboard.GetTSE3Browser().GetStateId(), TSE3Browser::kControllingPart);
    EXPECT_TRUE(mKeyboard.IsPresetDirty());
    EXPECT_EQ(mHost.Floats(130).at(0), 2.0f / 7.0f);
    EXPECT_EQ(mKeyboard.GetCurrentText(),
              Raw({23, 1}) + "Controlling P1" + Raw({0, 2}) + "Long press to edit" + Raw({0, 3, 0}));
    const std::vector<std::string> shown = mHost.Displays();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], Raw({31, 1}) + "Split Keys" + Raw({0, 2}) + "Controlling Part 1" + Raw({0, 3}) + "\t" +
                            Raw({0}));
}

TEST_F(OutputHWManagerTest, TheEncoderEditsRangesOctavesAndChannelsWithinTheirSteps)
{
    // The octave of part 1 at 0 (step 4 of 8), turned up twice, then far down.
    mHost.values[144] = 4.5f / 8.0f;
    mKeyboard.GetTSE3Browser().GoTo(TSE3Browser::kEditingPart1);
    mHost.writes.clear();
    EXPECT_TRUE(mKeyboard.OfferBrowse({1, 0.0f}));
    mHost.values[144] = mHost.Floats(144).back();
    EXPECT_TRUE(mKeyboard.OfferBrowse({1, 0.0f}));
    mHost.values[144] = mHost.Floats(144).back();
    EXPECT_TRUE(mKeyboard.OfferBrowse({-20, 0.0f}));
    EXPECT_EQ(mHost.Floats(144), (std::vector<float>{5.5f / 8.0f, 6.5f / 8.0f, 0.5f / 8.0f}));
    // The MIDI channel after switching the part's target (button 3).
    mHost.values[146] = 15.5f / 16.0f;
    mKeyboard.OnScreenButton(3, true);
    mKeyboard.OnScreenButton(3, false);
    EXPECT_TRUE(mKeyboard.OfferBrowse({1, 0.0f}));  // already the last channel
    EXPECT_EQ(mHost.Floats(146), (std::vector<float>{15.5f / 16.0f}));
    // A key range while editing them: part 1's start by notes.
    mHost.values[140] = Note(36);
    mKeyboard.ChangeRangeValue(0, -12);
    EXPECT_EQ(mHost.Floats(140), (std::vector<float>{Note(24)}));
}

// With a controller that steps them, the encoder's turns on a part's octave,
// its MIDI channel and the edited key range go to the controller, which
// writes the value: the keyboard integration writes none of its own.
TEST_F(OutputHWManagerTest, TheControllerStepsThePartOctaveChannelAndKeyRange)
{
    mHost.controllerSteps = true;
    mKeyboard.GetTSE3Browser().GoTo(TSE3Browser::kEditingPart1);
    mHost.writes.clear();
    mHost.calls.clear();
    EXPECT_TRUE(mKeyboard.OfferBrowse({1, 0.0f}));  // the part's octave
    mKeyboard.OnScreenButton(3, true);              // its MIDI channel
    mKeyboard.OnScreenButton(3, false);
    EXPECT_TRUE(mKeyboard.OfferBrowse({-2, 0.0f}));
    mKeyboard.ChangeRangeValue(3, 5);
    mKeyboard.ChangeRangeValue(1, 0);  // no step
    EXPECT_EQ(mHost.calls,
              (std::vector<std::string>{"step octave 1 1", "step channel 1 -2", "step range 5"}));
    EXPECT_EQ(mKeyboard.GetRangeItem(), 1);
    for (const uint32_t id : {144u, 146u, 143u})
        EXPECT_TRUE(mHost.Floats(id).empty()) << id;
}

TEST_F(OutputHWManagerTest, TheLikeButtonTogglesTheBrowsedPreset)
{
    mKeyboard.GetTSE3Browser().GoTo(TSE3Browser::kBrowsingPresets);
    mHost.calls.clear();
    mHost.browsed.name = "Dusk";
    mHost.writes.clear();
    mKeyboard.OnScreenButton(1, true);
    EXPECT_EQ(mHost.calls, (std::vector<std::string>{"toggle like"}));
    EXPECT_TRUE(mHost.liked);
    // The keyboard says so for a while.
    ASSERT_FALSE(mHost.Displays().empty());
    EXPECT_EQ(mHost.Displays()[0], BuildDisplayLinesPayload({{1, "Liked Dusk"}, {2, ""}, {3, "Liked Dusk"}}));
    // The button shows the new state: the liked icon.
    mKeyboard.GetTSE3Browser().RefreshButtons();
    EXPECT_EQ(mKeyboard.GetTSE3Browser().GetButtons()[1].icon, 28);
}

TEST_F(OutputHWManagerTest, ASoftDisconnectOpensThePortAgain)
{
    mKeyboard.SendSoftConnect(true);
    EXPECT_TRUE(mHost.calls.empty());
    mKeyboard.SendSoftConnect(false);
    EXPECT_EQ(mHost.calls, (std::vector<std::string>{"reopen port"}));
}

TEST_F(OutputHWManagerTest, AFailingBrowserStopsNoKeyboardEvent)
{
    struct FailingHost : KeyboardHost
    {
        bool SelectEntryByDelta(int32_t, std::string&) override
        {
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        }
    } host;
    OutputHWManager keyboard(&host);
    LogCapture capture;
    EXPECT_NO_THROW(keyboard.OnScreenButton(3, true));  // next preset
    EXPECT_FALSE(keyboard.OfferBrowse({1, 0.0f}));
    EXPECT_EQ(capture.Count("The preset Browser Controller hasn't been created yet"), 2);
    EXPECT_TRUE(host.loads.empty());
}

TEST_F(OutputHWManagerTest, FilterCategoriesClearTheFiltersThenOpenTheirNode)
{
    struct Case
    {
        int32_t category;
        std::vector<std::string> calls;
        bool warned;
    };
    const Case cases[] = {
        {0, {"clear", "heading ", "category 1"}, false},
        {1, {"clear genres", "heading Genres", "category 4"}, false},
        {2, {"clear", "heading "}, false},
        {3, {"clear", "heading ", "category 0"}, false},
        {4, {"clear", "heading "}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.category);
        LogCapture capture;
        mHost.calls.clear();
        mKeyboard.SetFilterCategory(c.category);
        EXPECT_EQ(mHost.calls, c.calls);
        EXPECT_EQ(mKeyboard.GetFilterCategory(), c.category);
        EXPECT_EQ(capture.Contains("OutputHWManager - Filter category not implemented : " +
                                   std::to_string(c.category)),
                  c.warned);
    }
}

TEST_F(OutputHWManagerTest, BrowsingModeEntersAndLeavesTheFilterStateOnce)
{
    TSE3Browser& tse3 = mKeyboard.GetTSE3Browser();
    mHost.entry = {"Bass", "Types", "", false};
    mKeyboard.SetBrowsingMode(true);
    EXPECT_TRUE(mKeyboard.IsBrowsingMode());
    EXPECT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingFilters);
    // The plug-in's browser is opened before the filters are browsed.
    EXPECT_EQ(mHost.calls, (std::vector<std::string>{"open browser", "browse on", "step 0"}));
    // The entry reached is on the filter-entry screen (type 27): line 1 the
    // entry's name, line 3 its icon character, and no other line.
    At(1000);
    std::vector<std::string> screens;
    for (const std::string& d : mHost.Displays())
        if (!d.empty() && d[0] == 27)
            screens.push_back(d);
    ASSERT_EQ(screens.size(), 1u);
    const std::string& screen = screens.front();
    ASSERT_EQ(screen.size(), 10u);
    EXPECT_EQ(screen.substr(0, 8), std::string("\x1b\x01" "Bass\0\x03", 8));
    EXPECT_NE(screen[8], '\0');
    EXPECT_EQ(screen[9], '\0');
    // The second call does nothing.
    mKeyboard.SetBrowsingMode(true);
    EXPECT_EQ(mHost.calls.size(), 3u);
    // Off: back to the presets, or to adding a part when one is selected.
    mHost.selectedPart = 2;
    mHost.calls.clear();
    mKeyboard.SetBrowsingMode(false);
    EXPECT_FALSE(mKeyboard.IsBrowsingMode());
    EXPECT_EQ(tse3.GetStateId(), TSE3Browser::kAddingOrReplacingPart);
    EXPECT_EQ(mHost.calls.front(), "browse off");
    // A "Tastrel mk3" with an active playlist only keeps the mode.
    mHost.controller = "Tastrel mk3";
    mHost.playlist = true;
    mHost.calls.clear();
    mKeyboard.SetBrowsingMode(true);
    EXPECT_TRUE(mKeyboard.IsBrowsingMode());
    EXPECT_TRUE(mHost.calls.empty());
}

TEST_F(OutputHWManagerTest, LeavingFilterBrowsingGoesUpALevelOrBackToThePresets)
{
    TSE3Browser& tse3 = mKeyboard.GetTSE3Browser();
    // Not in the filter state: false, nothing asked.
    EXPECT_FALSE(mKeyboard.LeaveFilterBrowsing());
    EXPECT_TRUE(mHost.calls.empty());
    mKeyboard.SetBrowsingMode(true);
    mHost.levelUp = true;
    EXPECT_TRUE(mKeyboard.LeaveFilterBrowsing());
    EXPECT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingFilters);
    EXPECT_EQ(mHost.calls.back(), "up");
    mHost.levelUp = false;
    EXPECT_FALSE(mKeyboard.LeaveFilterBrowsing());
    EXPECT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingPresets);
    // Leaving the state ends the browser's keyboard browsing.
    EXPECT_FALSE(mKeyboard.IsBrowsingMode());
    EXPECT_EQ(mHost.calls.back(), "browse off");
    // The encoder browsing the list: no level is gone up, the presets come
    // back.
    mKeyboard.SetBrowsingMode(true);
    ASSERT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingFilters);
    mHost.levelUp = true;
    mHost.encoderBrowsing = true;
    mHost.calls.clear();
    EXPECT_FALSE(mKeyboard.LeaveFilterBrowsing());
    EXPECT_EQ(std::count(mHost.calls.begin(), mHost.calls.end(), "up"), 0);
    EXPECT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingPresets);
}

TEST_F(OutputHWManagerTest, BrowseEntryScreens)
{
    // Generic: the heading between arrows centred in 14, the marked name
    // centred in 16, line 3 repeating line 1 without a detail.
    mHost.controller = "Generic Keyboard";
    mKeyboard.ShowBrowseEntry({"Bass", "Types", "", true});
    EXPECT_EQ(mHost.Displays().back(),
              BuildDisplayLinesPayload({{1, "<    Types     >"}, {2, "     *Bass      "}, {3, "<    Types     >"}}));
    // A playlist outside keyboard browsing shows no arrows; a detail is line 3.
    mHost.playlist = true;
    mKeyboard.ShowBrowseEntry({"A very long entry name", "Heading", "3 presets", false});
    EXPECT_EQ(mHost.Displays().back(),
              BuildDisplayLinesPayload({{1, "Heading"}, {2, "A very long entr"}, {3, "3 presets"}}));
    // While the encoder browses the list, a playlist's entry has its arrows.
    mHost.encoderBrowsing = true;
    mKeyboard.ShowBrowseEntry({"Bass", "Types", "", false});
    EXPECT_EQ(mHost.Displays().back(),
              BuildDisplayLinesPayload({{1, "<    Types     >"}, {2, "      Bass      "}, {3, "<    Types     >"}}));
    mHost.encoderBrowsing = false;
    // A "Pocklet 3" puts its arrows on line 2.
    mHost.controller = "Pocklet 3";
    mKeyboard.ShowBrowseEntry({"Pad", "Types", "", false});
    EXPECT_EQ(mHost.Displays().back(),
              BuildDisplayLinesPayload({{1, "Types"}, {2, "<     Pad      >"}, {3, "Types"}}));
    // A "Tastrel Essential mk3" shows an entry only while filters are browsed.
    mHost.controller = "Tastrel Essential mk3";
    const size_t before = mHost.Displays().size();
    mKeyboard.ShowBrowseEntry({"Pad", "Types", "", false});
    At(1000);
    EXPECT_EQ(mHost.Displays().size(), before);
}

// The display font's icons of the preset types: the first marks a filter
// entry, the second a preset and a filter heading.
TEST_F(OutputHWManagerTest, TypeIconsMarkPresetsAndFilterEntries)
{
    struct Case
    {
        std::string type;
        uint16_t first, second;
    };
    for (const Case& c : {Case{"Bass", 3, 4}, Case{"Brass & Winds", 5, 6}, Case{"Sound Effects", 47, 48},
                          Case{"Template", 51, 0}, Case{"Ambient", 0, 0}, Case{"", 0, 0}})
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(mKeyboard.GetTypeIcon(c.type, true), c.first);
        EXPECT_EQ(mKeyboard.GetTypeIcon(c.type, false), c.second);
    }
    // A filter entry while filters are browsed: the entry's first icon on
    // line 3, the heading's second icon in the header.
    mKeyboard.SetBrowsingMode(true);
    At(1000);
    mHost.writes.clear();
    mKeyboard.ShowBrowseEntry({"Lead", "Keys", "", false});
    const std::vector<std::string> parts = mHost.Displays();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], Raw({27, 1}) + "Lead" + Raw({0, 3, 26, 0}));
    EXPECT_EQ(parts[1], Raw({1, 1, 25, 0, 2}) + "Keys" + Raw({0}));
}

// The generic preset screen: the instrument (or "Preset"; "PartN" and the
// part's instrument or "Replace" with a part selected), the name marked when
// loaded, the subtype or else the type, and the liked marker.
TEST_F(OutputHWManagerTest, TheGenericPresetScreenNamesInstrumentSubtypeAndLike)
{
    struct Case
    {
        const char* what;
        int32_t instrument;
        int32_t part1;
        int32_t part;
        std::string subtype;
        bool liked;
        std::string line1, line3, line4;
    };
    const Case cases[] = {
        {"the product's instrument, its subtype, liked", 66, 0, 0, "Warm", true, "Quirvel", "Warm", "F "},
        {"no subtype: the type", 66, 0, 0, "", false, "Quirvel", "Pads", ""},
        {"an instrument the table lacks", 200, 0, 0, "Warm", false, "Preset", "Warm", ""},
        {"a host-product multi: its first part's", 60, 66, 0, "Warm", false, "Quirvel", "Warm", ""},
        {"part 1 selected: the part's instrument, no like", 60, 66, 1, "Warm", true, "Part1 Quirvel", "Warm", ""},
        {"part 2 selected without an instrument", 60, 66, 2, "Warm", false, "Part2 Replace", "Warm", ""},
    };
    mHost.controller = "Pocklet 3";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.loaded = ShownPreset{};
        mHost.loaded.name = "Dusk";
        mHost.loaded.type = "Pads";
        mHost.loaded.subtype = c.subtype;
        mHost.loaded.instrumentId = c.instrument;
        mHost.loaded.part1Id = c.part1;
        mHost.loaded.liked = c.liked;
        mHost.partNames = {{1, "Dusk"}, {2, "Dusk"}};
        mHost.selectedPart = c.part;
        mHost.writes.clear();
        mKeyboard.RefreshPresetDisplay(false);
        ASSERT_EQ(mHost.Displays().size(), 1u);
        EXPECT_EQ(mHost.Displays()[0],
                  BuildDisplayLinesPayload({{1, c.line1}, {2, "*Dusk"}, {3, c.line3}, {4, c.line4}}));
    }
}

// The "Tastrel Essential mk3" preset screen is of type 31 for the loaded
// preset's file and 28 for any other file.
TEST_F(OutputHWManagerTest, TheEssentialPresetScreenTypeFollowsThePresetsFile)
{
    mHost.loaded.name = "Dusk";
    mHost.loaded.pack = "Mine";
    mHost.loaded.path = "/presets/User/Mine/Dusk";
    struct Case
    {
        const char* what;
        std::string name, pack, path;
        char type;
    };
    const Case cases[] = {
        {"the loaded file", "Dusk", "Mine", "/presets/User/Mine/Dusk", 31},
        {"the same file spelt another way", "Dusk", "Mine", "/presets/User/./Mine/Dusk", 31},
        {"another file of the same name", "Dusk", "Other", "/presets/User/Other/Dusk", 28},
        {"another preset", "Dawn", "Mine", "/presets/User/Mine/Dawn", 28},
    };
    int64_t t = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.browsed = ShownPreset{};
        mHost.browsed.name = c.name;
        mHost.browsed.pack = c.pack;
        mHost.browsed.path = c.path;
        mHost.entries = {c.name};
        mHost.selection = 0;
        At(t += 1000);
        mHost.writes.clear();
        mKeyboard.ShowBrowsedPreset();
        ASSERT_FALSE(mHost.Displays().empty());
        EXPECT_EQ(mHost.Displays()[0][0], c.type);
    }
    // Shown again from the last preset's record once the liked message
    // expires, the loaded preset's screen keeps its type: the record's file
    // is the loaded preset's.
    mHost.browsed = mHost.loaded;
    mHost.entries = {"Dusk"};
    At(t += 1000);
    mKeyboard.ShowBrowsedPreset();
    ASSERT_TRUE(mKeyboard.ShowLiked(true, "Dusk"));
    mHost.browsed = ShownPreset{};
    mHost.writes.clear();
    At(t += 2000);
    ASSERT_FALSE(mHost.Displays().empty());
    EXPECT_EQ(mHost.Displays()[0][0], 31);
}

// A reset of the browsing position: nothing without an output port; the
// playlist back at its start, or the browser's first entry when nothing is
// selected; the selection shown unless the controller skips it; the
// "Tastrel Essential mk3" back on the presets (or adding a part).
TEST_F(OutputHWManagerTest, ResetBrowsingStartsAgainAndShowsTheSelection)
{
    struct Case
    {
        const char* what;
        bool port, playlist, selection;
        int32_t flags;
        std::vector<std::string> calls;
        bool shown;
    };
    const Case cases[] = {
        {"no output port", false, false, true, 0, {}, false},
        {"a playlist", true, true, true, 0, {"playlist start"}, true},
        {"no selection", true, false, false, 0, {"first entry"}, true},
        {"a selection", true, false, true, 0, {}, true},
        {"a controller that skips the browsed preset", true, false, true, 0x02, {}, false},
    };
    mHost.controller = "Pocklet 3";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.port = c.port;
        mHost.playlist = c.playlist;
        mHost.hasSelection = c.selection;
        mHost.flags = c.flags;
        mHost.calls.clear();
        mHost.writes.clear();
        mKeyboard.ResetBrowsing();
        EXPECT_EQ(mHost.calls, c.calls);
        EXPECT_EQ(!mHost.Displays().empty(), c.shown);
    }
    // A "Tastrel Essential mk3" leaves the filters for the presets, or for
    // adding the part selected; without a port it stays.
    mHost.controller = "Tastrel Essential mk3";
    mHost.playlist = false;
    mHost.flags = 0;
    TSE3Browser& tse3 = mKeyboard.GetTSE3Browser();
    struct Step
    {
        bool port;
        int32_t part;
        int32_t state;
    };
    for (const Step& step : {Step{false, 0, TSE3Browser::kBrowsingFilters}, Step{true, 0, TSE3Browser::kBrowsingPresets},
                             Step{true, 1, TSE3Browser::kAddingOrReplacingPart}})
    {
        SCOPED_TRACE(step.state);
        mHost.selectedPart = 0;
        mKeyboard.SetBrowsingMode(false);
        tse3.GoTo(TSE3Browser::kBrowsingPresets);
        mKeyboard.SetBrowsingMode(true);
        ASSERT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingFilters);
        mHost.port = step.port;
        mHost.selectedPart = step.part;
        mKeyboard.ResetBrowsing();
        EXPECT_EQ(tse3.GetStateId(), step.state);
    }
}

// The browsing display again: the encoder's entry while the browser's
// encoder browses its list (only an entry with a value and a heading),
// else the loaded preset.
TEST_F(OutputHWManagerTest, RefreshBrowsingDisplayShowsTheEncodersEntryOrTheLoadedPreset)
{
    mHost.controller = "Pocklet 3";
    mHost.loaded.name = "Dusk";
    mHost.loaded.type = "Pads";
    mHost.encoderBrowsing = true;
    mHost.encoderEntry = {"Bass", "", "", false};
    mKeyboard.RefreshBrowsingDisplay(false);
    EXPECT_TRUE(mHost.Displays().empty()) << "an entry without a heading";
    mHost.encoderEntry = {"Bass", "Types", "", false};
    mKeyboard.RefreshBrowsingDisplay(false);
    EXPECT_EQ(mHost.Displays().back(),
              BuildDisplayLinesPayload({{1, "Types"}, {2, "<     Bass     >"}, {3, "Types"}}));
    mHost.encoderBrowsing = false;
    mKeyboard.RefreshBrowsingDisplay(false);
    EXPECT_EQ(mHost.Displays().back(),
              BuildDisplayLinesPayload({{1, "Preset"}, {2, "*Dusk"}, {3, "Pads"}, {4, ""}}));
}

// Made while a preset is loaded, the integration knows it as the last
// preset shown.
TEST(OutputHWManagerConstruction, TheLoadedPresetIsTheLastPresetShown)
{
    KeyboardHost host;
    host.loaded.name = "Dusk";
    host.loaded.pack = "Mine";
    OutputHWManager keyboard(&host);
    EXPECT_EQ(keyboard.GetLastPreset(), host.loaded);
}

TEST_F(OutputHWManagerTest, OnlyPartsOneAndTwoAreRemoved)
{
    struct Case
    {
        int32_t part;
        bool removed;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}})
    {
        SCOPED_TRACE(c.part);
        LogCapture capture;
        mHost.calls.clear();
        mKeyboard.RemoveSlotOnCurrentPreset(c.part);
        EXPECT_EQ(mHost.calls, c.removed ? std::vector<std::string>{"remove " + std::to_string(c.part)}
                                         : std::vector<std::string>{});
        EXPECT_EQ(capture.Contains("OutputHWManager - Trying to remove a slot that does not exists : " +
                                   std::to_string(c.part)),
                  !c.removed);
    }
    // Without a controller nothing is removed.
    mHost.controller.clear();
    mHost.calls.clear();
    mKeyboard.RemoveSlotOnCurrentPreset(2);
    EXPECT_TRUE(mHost.calls.empty());
    // The TSE3 browser's confirmation removes part 2.
    mHost.controller = "Tastrel Essential mk3";
    TSE3Browser& tse3 = mKeyboard.GetTSE3Browser();
    tse3.GoTo(TSE3Browser::kRemovePart2);
    mKeyboard.OnScreenButton(1, true);
    EXPECT_EQ(mHost.calls, std::vector<std::string>{"remove 2"});
    EXPECT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingPresets);
}

TEST_F(OutputHWManagerTest, TheLikedMessageShowsForTwoSecondsThenThePreset)
{
    mHost.controller = "Pocklet 3";
    mHost.loaded.name = "Warm Pad";
    mKeyboard.RefreshPresetDisplay(false);
    const std::string preset = mHost.Displays().back();
    struct Case
    {
        const char* name;
        std::string controller;
        int32_t flags;
        bool liked;
        bool shown;
    };
    const Case cases[] = {
        {"liked", "Pocklet 3", 0, true, true},
        {"unliked", "Pocklet 3", 0, false, true},
        {"a definition without the message", "Pocklet 3", 0x40, true, false},
        {"no controller", "", 0, true, false},
    };
    int64_t t = 10000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mHost.controller = c.controller;
        mHost.flags = c.flags;
        At(t);
        const size_t before = mHost.Displays().size();
        EXPECT_EQ(mKeyboard.ShowLiked(c.liked, "Warm Pad"), c.shown);
        if (!c.shown)
        {
            EXPECT_EQ(mHost.Displays().size(), before);
            continue;
        }
        const std::string text = std::string(c.liked ? "Liked" : "Unliked") + " Warm Pad";
        EXPECT_EQ(mHost.Displays().back(), BuildDisplayLinesPayload({{1, text}, {2, ""}, {3, text}}));
        At(t + 1999);
        EXPECT_EQ(mHost.Displays().size(), before + 1);
        At(t + 2000);
        EXPECT_EQ(mHost.Displays().back(), preset);
        t += 5000;
    }
    // The preset shown again takes the preset manager's modified state, and
    // a "Tastrel Essential mk3" goes back to browsing presets.
    mHost.controller = "Tastrel Essential mk3";
    mHost.flags = 0;
    mHost.modified = true;
    TSE3Browser& tse3 = mKeyboard.GetTSE3Browser();
    tse3.GoTo(TSE3Browser::kEditingParts);
    At(t);
    ASSERT_TRUE(mKeyboard.ShowLiked(true, "Warm Pad"));
    EXPECT_FALSE(mKeyboard.IsPresetDirty());
    At(t + 2000);
    EXPECT_TRUE(mKeyboard.IsPresetDirty());
    EXPECT_EQ(tse3.GetStateId(), TSE3Browser::kBrowsingPresets);
}

// A host that describes its parameters: a plain one, hardware controls
// with and without a target, an instrument's tooltip, and the editor's
// status line and the screen reader as it hears them.
struct DescribingHost : KeyboardHost
{
    struct Described
    {
        std::string name;
        std::string unit;
    };
    std::map<int32_t, Described> described = {
        {7, {"Cutoff", "Hz"}}, {8, {std::string("Re\0so", 5), "%"}}, {9, {"Shape", ""}}};
    std::map<int32_t, float> current = {{7, 0.25f}};
    // Control id -> name as the mapping gives it with and without the part
    // prefix, and its target.
    struct Mapping
    {
        std::string plain;
        std::string prefixed;
        int32_t target;
    };
    std::map<int32_t, Mapping> mappings = {
        {20, {"Cutoff", "P1 Cutoff", 7}}, {21, {"", "", -1}}, {22, {"", "", 7}}};
    std::map<int32_t, int32_t> tooltipNumbers;
    std::optional<std::string> tooltipText;
    std::vector<std::pair<int32_t, int32_t>> tooltipWrites;
    std::vector<std::string> status;
    std::vector<std::string> announced;
    bool presetManager = true;
    bool accessibility = true;

    std::optional<ParamMapping> FindParamMapping(int32_t paramId, bool withPartPrefix) const override
    {
        auto it = mappings.find(paramId);
        if (it == mappings.end())
            return std::nullopt;
        return ParamMapping{withPartPrefix ? it->second.prefixed : it->second.plain, it->second.target};
    }
    bool DescribeParam(int32_t paramId, float value, std::string& name, std::string& text) const override
    {
        auto it = described.find(paramId);
        if (it == described.end())
            return false;
        name = it->second.name;
        text = std::to_string(static_cast<int>(value * 1000.0f)) + (it->second.unit.empty() ? "" : " " + it->second.unit);
        return true;
    }
    float GetAnyParamValue(int32_t paramId) const override
    {
        auto it = current.find(paramId);
        return it == current.end() ? 0.0f : it->second;
    }
    int32_t GetTooltipNumber(int32_t paramId) const override
    {
        auto it = tooltipNumbers.find(paramId);
        return it == tooltipNumbers.end() ? -1 : it->second;
    }
    // The instrument's "TOOLTIP_UPDATE" of a parameter with a tooltip number
    // is 1000 + its id, its "TOOLTIP_TEXT" (while it has a text) 2000 + it.
    std::optional<uint32_t> FindSlotParam(int32_t paramId, const std::string& name) const override
    {
        if (name == "TOOLTIP_UPDATE" && tooltipNumbers.count(paramId) != 0)
            return static_cast<uint32_t>(1000 + paramId);
        if (name == "TOOLTIP_TEXT" && tooltipText)
            return static_cast<uint32_t>(2000 + paramId);
        return std::nullopt;
    }
    std::optional<std::string> ReadParamText(uint32_t id) const override
    {
        return id >= 2000 ? tooltipText : std::nullopt;
    }
    void WriteParam(uint32_t id, const ParamValue& value) override
    {
        if (id >= 1000 && id < 2000)
            tooltipWrites.emplace_back(static_cast<int32_t>(id) - 1000, static_cast<int32_t>(value.GetFloat()));
        KeyboardHost::WriteParam(id, value);
    }
    void SetHardwareStatusText(const std::string& text) override { status.push_back(text); }
    bool HasPresetManager() const override { return presetManager; }
    bool IsAccessibilityOn() const override { return accessibility; }
    void Announce(const std::string& text) override { announced.push_back(text); }
};

class DescribedParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHost.controller = "Pocklet 3";
        mKeyboard.SetClock([this] { return mNow; });
    }
    void At(int64_t ms)
    {
        mNow = ms * kMsHw;
        mKeyboard.AdvanceTimers();
    }
    DescribingHost mHost;
    OutputHWManager mKeyboard{&mHost};
    int64_t mNow = 0;
};

TEST_F(DescribedParameterTest, ControlsShowTheirMappingOrUnassignedAndPlainParametersTheirOwnName)
{
    struct Case
    {
        const char* what;
        const char* controller;
        int32_t param;
        float value;
        bool twoParts;
        bool takenOver;
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain parameter", "Pocklet 3", 7, 0.5f, false, true, "Cutoff", "500 Hz"},
        {"NUL characters leave the name", "Pocklet 3", 8, 0.1f, false, true, "Reso", "100 %"},
        {"mapped control: its name, its target's current value", "Pocklet 3", 20, 0.9f, false, true, "Cutoff",
         "250 Hz"},
        {"mapped control of a two-part preset: the part's prefix", "Pocklet 3", 20, 0.9f, true, true,
         "P1 Cutoff", "250 Hz"},
        {"control without a target", "Pocklet 3", 21, 0.5f, false, true, "Unassigned", "63"},
        {"control without a target, not picked up", "Pocklet 3", 21, 1.0f, false, false, "Unassigned", "127*"},
        {"unnamed mapping: the target's name", "Pocklet 3", 22, 0.0f, false, true, "Cutoff", "250 Hz"},
        {"control without a target on the essential keyboard", "Tastrel Essential mk3", 21, 0.5f, false, true,
         "Unassigned", "63"},
    };
    int64_t t = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.controller = c.controller;
        mHost.twoParts = c.twoParts;
        t += 5000;
        At(t);
        mHost.writes.clear();
        mKeyboard.ShowParameterChange(c.param, c.value, 74, false, c.takenOver);
        const std::string expected = std::string(c.controller) == "Pocklet 3"
                                         ? OutputHWManager::BuildParameterText(c.name, c.text, c.value, 74)
                                         : OutputHWManager::BuildParameterScreenTSE3(c.name, c.text, c.value, false, 14);
        const std::vector<std::string> shown = mHost.Displays();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(Hex(MidiBytes(shown[0].begin(), shown[0].end())), Hex(MidiBytes(expected.begin(), expected.end())));
    }
    // A parameter the host does not describe shows nothing.
    At(t + 5000);
    mHost.writes.clear();
    mKeyboard.ShowParameterChange(99, 0.5f, 74, false, true);
    EXPECT_TRUE(mHost.Displays().empty());
}

TEST_F(DescribedParameterTest, TheStatusLineFollowsTheRefreshAndIsClearedOnRestore)
{
    mKeyboard.DisplayText("preset screen", true);
    mKeyboard.ShowParameterChange(7, 0.5f, 74, false, true);
    EXPECT_TRUE(mHost.status.empty()) << "the first display goes out before any tick";
    At(33);
    EXPECT_EQ(mHost.status, std::vector<std::string>{"Cutoff 500 Hz"});
    At(1999);
    EXPECT_EQ(mHost.status.size(), 2u);
    At(2000);
    EXPECT_EQ(mHost.status, (std::vector<std::string>{"Cutoff 500 Hz", "Cutoff 500 Hz", ""}));
    EXPECT_EQ(mHost.Displays().back(), "preset screen");
}

TEST_F(DescribedParameterTest, TheScreenReaderHearsANewNameThenValuesOfSlowerMoves)
{
    struct Step
    {
        int64_t ms;
        int32_t param;  // -1: only time passes
        std::vector<std::string> announced;
    };
    const std::vector<Step> steps = {
        {0, 7, {}},
        {33, -1, {"Cutoff"}},                      // a new name
        {66, -1, {"Cutoff"}},                      // 33 ms later: nothing
        {1000, 7, {"Cutoff"}},                     // a slower move, shown at once
        {1033, -1, {"Cutoff", "500 Hz"}},          // more than 300 ms since the last tick: the value
        {1066, -1, {"Cutoff", "500 Hz"}},
        {1300, 9, {"Cutoff", "500 Hz"}},           // another name
        {1333, -1, {"Cutoff", "500 Hz", "Shape"}},
        {5000, 9, {"Cutoff", "500 Hz", "Shape"}},  // the same name long after: the name again
        {5033, -1, {"Cutoff", "500 Hz", "Shape", "Shape"}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.ms);
        At(s.ms);
        if (s.param >= 0)
            mKeyboard.ShowParameterChange(s.param, 0.5f, 74, false, true);
        EXPECT_EQ(mHost.announced, s.announced);
    }
    // With the switch off, or without a preset manager, nothing is said.
    for (const auto& [accessibility, presetManager] : {std::pair{false, true}, std::pair{true, false}})
    {
        mHost.accessibility = accessibility;
        mHost.presetManager = presetManager;
        mHost.announced.clear();
        mNow += 10'000 * kMsHw;
        mKeyboard.AdvanceTimers();
        mKeyboard.ShowParameterChange(7, 0.2f, 74, false, true);
        mNow += 33 * kMsHw;
        mKeyboard.AdvanceTimers();
        EXPECT_TRUE(mHost.announced.empty());
    }
}

TEST_F(DescribedParameterTest, AnInstrumentsTooltipTextIsReadByTheRefreshTicks)
{
    mHost.tooltipNumbers[9] = 12;
    mHost.tooltipText = std::string("Soft knee\0junk", 14);
    mKeyboard.ShowParameterChange(9, 0.5f, 74, false, true);
    EXPECT_TRUE(mHost.Displays().empty()) << "no text yet: no screen";
    EXPECT_EQ(mHost.tooltipWrites, (std::vector<std::pair<int32_t, int32_t>>{{9, 12}}));
    At(33);
    ASSERT_EQ(mHost.Displays().size(), 1u);
    const std::string expected = OutputHWManager::BuildParameterText("Shape", "Soft knee", 0.0f, 74);
    EXPECT_EQ(mHost.Displays()[0], expected) << "the text up to its NUL, with the parameter's current value";
    EXPECT_EQ(mHost.tooltipWrites.size(), 2u) << "the number is written again before the text is read";
    // The ticks go on while the text is awaited, up to the tooltip's 300 ms.
    At(66);
    At(99);
    EXPECT_EQ(mHost.Displays().size(), 3u);
    EXPECT_EQ(mHost.status.back(), "Shape Soft knee");
    At(600);
    const size_t ticks = mHost.Displays().size();
    At(1500);
    EXPECT_EQ(mHost.Displays().size(), ticks) << "no tick after the tooltip timer";

    // An instrument without a tooltip text leaves the value empty: nothing
    // is awaited, and the previous screen stays pending.
    mHost.tooltipText.reset();
    At(5000);
    mHost.writes.clear();
    mKeyboard.ShowParameterChange(9, 0.5f, 74, false, true);
    EXPECT_EQ(mHost.Displays(), std::vector<std::string>{expected});
    At(5033);
    At(5066);
    At(5400);
    EXPECT_EQ(mHost.Displays().size(), 3u);
}

// A control mapped to a parameter that has a tooltip shows the tooltip text
// of that parameter under the mapping's name.
TEST_F(DescribedParameterTest, AMappedControlShowsTheTooltipTextOfItsTarget)
{
    mHost.tooltipNumbers[7] = 5;
    mHost.tooltipText = std::string("Soft knee");
    mKeyboard.ShowParameterChange(20, 0.9f, 74, false, true);
    EXPECT_TRUE(mHost.Displays().empty()) << "no text yet: no screen";
    EXPECT_EQ(mHost.tooltipWrites, (std::vector<std::pair<int32_t, int32_t>>{{7, 5}}));
    At(33);
    ASSERT_FALSE(mHost.status.empty());
    EXPECT_EQ(mHost.status.back(), "Cutoff Soft knee");
    ASSERT_EQ(mHost.Displays().size(), 1u);
    EXPECT_NE(mHost.Displays()[0].find("Soft knee"), std::string::npos);
}

// Whether the preset shown is another than the loaded one: identities are
// equal by name, pack and index; a preset of the host product (instrument 60)
// outside two-part mode is told by its first part; a part of a loaded
// two-part preset, by name and pack, counts as the loaded preset.
TEST_F(OutputHWManagerTest, TheShownPresetIsToldFromTheLoadedOneByItsIdentity)
{
    using Id = ShownPreset::Identity;
    const auto preset = [](const std::string& name, const std::string& pack, int32_t index, int32_t instrument,
                           std::vector<Id> parts, bool twoPart) {
        ShownPreset p;
        p.name = name;
        p.pack = pack;
        p.index = index;
        p.instrumentId = instrument;
        p.parts = std::move(parts);
        p.multi = twoPart;
        p.part1Id = twoPart ? 66 : 0;
        p.part2Id = twoPart ? 66 : 0;
        return p;
    };
    struct Case
    {
        const char* what;
        ShownPreset loaded;
        ShownPreset shown;
        bool differs;
    };
    const std::vector<Case> cases = {
        {"same name, pack and index", preset("Lead", "User", 0, 66, {}, false), preset("Lead", "User", 0, 66, {}, false),
         false},
        {"another index", preset("Lead", "User", 0, 66, {}, false), preset("Lead", "User", 1, 66, {}, false), true},
        {"another pack", preset("Lead", "User", 0, 66, {}, false), preset("Lead", "Factory", 0, 66, {}, false), true},
        {"host product: the same first part under another name",
         preset("Multi A", "User", 0, 60, {{"Lead", "Factory", 0}}, false),
         preset("Multi B", "User", 0, 60, {{"Lead", "Factory", 0}}, false), false},
        {"host product: another first part under the same name",
         preset("Multi", "User", 0, 60, {{"Lead", "Factory", 0}}, false),
         preset("Multi", "User", 0, 60, {{"Pad", "Factory", 0}}, false), true},
        {"host product: the shown preset has no parts", preset("Multi", "User", 0, 60, {{"Lead", "Factory", 0}}, false),
         preset("Multi", "User", 0, 60, {}, false), false},
        {"another instrument: its own identity", preset("Multi A", "User", 0, 66, {{"Lead", "Factory", 0}}, false),
         preset("Multi B", "User", 0, 66, {{"Lead", "Factory", 0}}, false), true},
        {"two-part: its second part", preset("Duo", "User", 0, 60, {{"Lead", "Factory", 0}, {"Pad", "User", 2}}, true),
         preset("Pad", "User", 5, 66, {}, false), false},
        {"two-part: a part's name in another pack",
         preset("Duo", "User", 0, 60, {{"Lead", "Factory", 0}, {"Pad", "User", 2}}, true),
         preset("Pad", "Factory", 2, 66, {}, false), true},
    };
    mHost.controller = "Pocklet 3";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.loaded = c.loaded;
        mKeyboard.ShowPreset(c.shown, false, false);
        EXPECT_EQ(mKeyboard.IsBrowsedDiffers(), c.differs);
        mKeyboard.ShowPreset(c.shown, false, true);
        EXPECT_FALSE(mKeyboard.IsBrowsedDiffers()) << "shown as loaded";
    }
    // With part 2 selected in the browser, the shown preset is compared with
    // the loaded preset's part 2, pack and index included.
    mHost.loaded = preset("Duo", "User", 0, 60, {{"Lead", "Factory", 0}, {"Pad", "User", 2}}, true);
    mHost.filledParts = {1, 2};
    mHost.selectedPart = 2;
    mKeyboard.ShowPreset(preset("Pad", "User", 2, 66, {}, false), false, false);
    EXPECT_FALSE(mKeyboard.IsBrowsedDiffers());
    mKeyboard.ShowPreset(preset("Pad", "User", 3, 66, {}, false), false, false);
    EXPECT_TRUE(mKeyboard.IsBrowsedDiffers());
}

// The library reaches the keyboard through its interface: a preset record
// shown there is the preset shown, with its parts' identities.
TEST_F(OutputHWManagerTest, APresetRecordShownThroughTheLibrarysInterfaceIsThePresetShown)
{
    mHost.controller = "Pocklet 3";
    mHost.loaded.name = "Lead";
    mHost.loaded.pack = "User";
    Korvane::JuceKorvaneLib::PresetData record;
    record.mId.mName = "Pad";
    record.mId.mPack = "Factory";
    record.mId.mVariationIndex = 1;
    record.mChildren.resize(1);
    record.mChildren[0].mName = "Part";
    record.mParameters["Cutoff"] = 0.25f;
    Korvane::JuceKorvaneLib::IOutputHWManager& library = mKeyboard;
    library.ShowPreset(record, false, false);
    EXPECT_EQ(mKeyboard.GetLastPresetData().mParameters, record.mParameters) << "the last preset is a copy of the record";
    EXPECT_EQ(mKeyboard.GetLastPreset().Id(), (ShownPreset::Identity{"Pad", "Factory", 1}));
    ASSERT_EQ(mKeyboard.GetLastPreset().parts.size(), 1u);
    EXPECT_EQ(mKeyboard.GetLastPreset().parts[0].name, "Part");
    EXPECT_TRUE(mKeyboard.IsBrowsedDiffers());
    ASSERT_FALSE(mHost.Displays().empty());
    EXPECT_NE(mHost.Displays().back().find("Pad"), std::string::npos);
    EXPECT_EQ(library.GetLikedMarker(), "F ");
    EXPECT_FALSE(library.IsTSE3Controller());
    EXPECT_TRUE(library.IsPocklet3Controller());
}

// The split-point prompt waits until the keyboard's screens were built and
// the integration enabled.
TEST_F(OutputHWManagerTest, TheSplitPointPromptShowsOnlyOnceTheIntegrationIsEnabled)
{
    mHost.controller = "Tastrel Essential mk3";
    ASSERT_FALSE(mKeyboard.IsReady());
    mKeyboard.ShowSplitPointSetting("Split point setting", "Press a key");
    EXPECT_TRUE(mHost.Displays().empty());
    ASSERT_TRUE(mKeyboard.BuildSysexBrowser("Tastrel Essential mk3", false)) << "no description: built";
    mKeyboard.SetReady(true);
    mKeyboard.ShowSplitPointSetting("Split point setting", "Press a key");
    ASSERT_EQ(mHost.Displays().size(), 1u);
    EXPECT_EQ(mHost.Displays()[0], Raw({18, 1}) + "Split point setting" + Raw({0, 2}) + "Press a key" + Raw({0}));
}

TEST(OutputHWManagerWithoutHost, DoesNothing)
{
    OutputHWManager keyboard;
    EXPECT_FALSE(keyboard.IsBound());
    EXPECT_FALSE(keyboard.OfferBrowse({1, 0.0f}));
    EXPECT_NO_THROW(keyboard.DisplayText("x", true));
    EXPECT_NO_THROW(keyboard.ShowParameterChange(1, "a", "b", 0.5f, 7, false, true));
    EXPECT_EQ(keyboard.GetCurrentText(), "");
}

} // namespace
