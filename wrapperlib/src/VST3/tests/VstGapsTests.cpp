// The controller keyboard's browser reactions (filters, snapshots, previous
// and next, part buttons, save, start page, MIDI activity), the keyboard's
// filter browsing and the library page, the screen-reader announcements and
// the accessibility switch, and the MIDI-learn pick of the editor's
// parameter controllers, on a real controller whose main slot holds a small
// test instrument.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ControllerTestSupport.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/HostKeyCodes.h"

namespace Korvane::WrapperLib {
namespace {

using namespace testsupport;
using JuceKorvaneLib::PresetBrowserController;
using JuceKorvaneLib::PresetDataId;

// Records every browser operation that the keyboard reactions call.
struct RecordingBrowser : PresetBrowserController
{
    using PresetBrowserController::PresetBrowserController;
    // Filled by the overrides below in call order. Tests clear it between steps, so that a
    // comparison covers only the calls of the step just made.
    std::vector<std::string> log;
    // The answer of ClaimsInput. While it is true, the controller drops a browse input before it
    // reaches the filter selection.
    bool claims = false;
    // The answer of SelectMultiFilter. With false, the controller puts the button's parameter back
    // to 0.
    bool multiAnswer = true;
    void CompleteStartup(bool populate) override
    {
        // The count is read before the base runs, so "startup" is logged only while no start-up
        // has been completed yet, however often the controller asks for one.
        if (GetStartupCompletions() == 0)
            log.push_back("startup");
        PresetBrowserController::CompleteStartup(populate);
    }
    // This one and the other plain recorders only log and do not call the base. No preset, page or
    // snapshot changes behind a test that checks which call was made and with which arguments.
    void LoadNextPreset(int32_t step) override { log.push_back("load next " + std::to_string(step)); }
    void PreviousPreset(int32_t mode) override { log.push_back("previous " + std::to_string(mode)); }
    void NextPreset(int32_t mode) override { log.push_back("next " + std::to_string(mode)); }
    void FlashMidiLed() override { log.push_back("midi"); }
    void ShowStartPage(int32_t index) override { log.push_back("start page " + std::to_string(index)); }
    // Leaves no log entry, so the controller's question does not show up in the expected call
    // lists.
    bool ClaimsInput(int32_t, int32_t, int32_t) override { return claims; }
    bool SelectMultiFilter(bool pressed) override
    {
        log.push_back(std::string("multi ") + (pressed ? "on" : "off"));
        return multiAnswer;
    }
    void SelectSnapshot(int32_t display, int32_t snapshot) override
    {
        log.push_back("snapshot " + std::to_string(display) + " " + std::to_string(snapshot));
    }
    void ClearFilters(int32_t mode) override { log.push_back("clear " + std::to_string(mode)); }
    void CategoryStep() override { log.push_back("category"); }
    void BackStep() override { log.push_back("back"); }
    void RunSaveCommand(int32_t mode) override { log.push_back("save " + std::to_string(mode)); }
    // Logs and then runs the real selection, because the tests also check which filter the
    // keyboard shows after the move. A step of 1 with the flag set is logged as "filter 1 flag".
    FilterState MoveFilterSelection(int32_t step, bool flag) override
    {
        log.push_back("filter " + std::to_string(step) + (flag ? " flag" : ""));
        return PresetBrowserController::MoveFilterSelection(step, flag);
    }
    // Forwards to the base like MoveFilterSelection, so that a validated name really ends up in
    // the type selection.
    FilterState ValidateFilterSelection() override
    {
        log.push_back("validate filter");
        return PresetBrowserController::ValidateFilterSelection();
    }
    // Reports success without loading anything. The entry joins name and index: preset "Alpha" at
    // index 0 gives "load Alpha@0".
    bool LoadBrowsedPreset(const PresetDataId& id, int32_t index) override
    {
        log.push_back("load " + id.mName + "@" + std::to_string(index));
        return true;
    }
    void UpdateShiftState() override { log.push_back("shift view"); }
};

// A keyboard integration that records the filter states it shows.
struct FilterKeyboard : FakeKeyboard
{
    using FakeKeyboard::FakeKeyboard;
    // Reports a bound keyboard without any hardware behind it.
    bool IsBound() const override { return true; }
    void DisplayFilterState(const std::vector<std::string>& names) override
    {
        // Each name is added with a space in front, so {"Bass"} gives "filters Bass" and an empty
        // list would give the bare word "filters".
        std::string text = "filters";
        for (const std::string& n : names)
            text += " " + n;
        log->push_back(text);
    }
    // Shares one log with DisplayFilterState. A test that expects an exact list therefore has to
    // clear out the entries of its own preparation first.
    void SetSaveLight(bool on) override { log->push_back(std::string("save light ") + (on ? "on" : "off")); }
};

// Builds ids that differ by name alone: pack and instrument are fixed, and the remaining fields
// keep their defaults.
PresetDataId Preset(const std::string& name)
{
    PresetDataId id;
    id.mName = name;
    id.mPack = "Factory";
    id.mInstrumentId = 66;
    return id;
}

// Shared fixture. googletest builds a new one for each test, so parameter values, logs and the
// browser start fresh; the accessibility switch is static and is reset by the destructor instead.
class GapsTest : public ::testing::Test
{
protected:
    GapsTest()
    {
        // Static, so the counter keeps its value from one fixture to the next and a later test
        // does not start again at 3900 with an instrument that is already registered.
        static std::atomic<int32_t> next{3900};
        FixtureInstrument instrument(next);
        mInstrument = instrument.id;
        // Three helpers bound to this instrument: "discrete" gives a descriptor its list of items,
        // while "vst" and "internal" add a descriptor to the respective list and return the
        // parameter's id.
        auto [discrete, vst, internal] = instrument.Adders();
        // The default of 0.5 is what the undo test expects to get back after its edit to 0.25.
        mCutoff = vst(Float("Cutoff", 0.5f));
        mDrive = vst(Float("Drive", 0.0f));
        // These knobs are relative and rest at 64/127. A value above that is a step to the right
        // and one below a step to the left: 65/127 means +1.
        for (const char* name : {"Select Preset Timeout", "Browse Preset", "Browse Filter"})
            mIds[name] = vst(Control(name, 64.0f / 127.0f));
        for (const char* name :
             {"Validate Preset", "Validate Filter", "Select Multi Filter", "Select TastrelMk2 Filter", "Previous Preset",
              "Next Preset", "HW Controller Shift", "Clear Filters", "Active Filter Preset", "Active Filter Category",
              "Browse Back", "HardwareSaveControl", "HardwareDisplayControl1", "HardwareDisplayControl2",
              "HardwareDisplayControl3", "HardwareDisplayControl4", "HardwareDisplayControl5",
              "HardwareDisplayControl6", "HardwareDisplayControl7", "HardwareDisplayControl8", "ControllerTabSelect1",
              "ControllerTabSelect2", "ControllerTabSelect3", "MidiEvent", "MapAssignModeOn"})
            mIds[name] = vst(Control(name));
        // Four items share the range 0 to 1, so 0.6 selects item 2 (0.6 * 4 = 2.4, rounded down).
        mIds["StartPage"] = vst(discrete(Control("StartPage"), {"Home", "Explore", "Library", "Liked"}));
        mIds["UrlAudioStreamerPlay"] = vst(Control("UrlAudioStreamerPlay"));
        std::vector<std::string> rates;
        // Item i is named after its own index, which makes the item number and the frame rate the
        // same number.
        for (int i = 0; i < kFrameLimiterItems; ++i)
            rates.push_back(std::to_string(i));
        mIds["FrameLimiter"] = vst(discrete(Control("FrameLimiter"), rates));
        // Registered on the internal list, with four items like the start page. The selected item
        // is the display number that goes along with a snapshot call.
        mIds["Hardware TastrelMk2 Filter Display"] =
            internal(discrete(Control("Hardware TastrelMk2 Filter Display"), {"Types", "Styles", "Banks", "Sounds"}));
        mIds["EnableAccessibility"] = internal(Control("EnableAccessibility"));
        mIds["MIDI Assign"] = internal(Control("MIDI Assign"));
        // The transfer switches carry the name of the parameter they belong to. These two belong
        // to "Cutoff" and are what a held part button toggles when Cutoff is edited.
        mIds["SlotTransfer1_Cutoff"] = internal(Control("SlotTransfer1_Cutoff"));
        mIds["SlotTransfer2_Cutoff"] = internal(Control("SlotTransfer2_Cutoff"));
        // Starts at -1 for "no parameter", because 0 is a valid parameter id.
        mIds["CurrentParamIdSelectedForMidiCCAssignment"] =
            internal(Control("CurrentParamIdSelectedForMidiCCAssignment", -1.0f));
        ParamDescriptor record = Control("ParamIdMidiAssignmentChanged");
        const std::array<uint8_t, 24> empty{};
        // This parameter holds a block of bytes instead of a number, so its default is set as
        // data: 24 zero bytes, copied from an array that lives only in this constructor.
        record.mDefaultValue.SetData(empty.data(), empty.size());
        mIds["ParamIdMidiAssignmentChanged"] = internal(record);
        // The keys of the on-screen keyboard, one parameter per MIDI note.
        for (int n = 1; n <= 128; ++n)
            mIds["KeyboardNote" + std::to_string(n)] = internal(Control("KeyboardNote" + std::to_string(n)));

        // The parameters have to be registered before this point, since Load builds the controller
        // from the instrument's descriptors. The object starts with one reference, which
        // ReleaseController gives back.
        mController = new TestController();
        mController->Load(mInstrument);
        // The handler is a member of the fixture and the controller keeps a pointer to it, which
        // is why it is taken away again before the release.
        mController->setComponentHandler(&mHandler);
        // Puts the recording browser in place of the regular one. The pointer kept here does not
        // own it and must not be used once the controller is released.
        mBrowser = &mController->UsePresetManager<RecordingBrowser>();
        // The keyboard writes into a vector of the fixture. Ownership passes to the controller, so
        // the tests look at the log and not at the keyboard object.
        auto keyboard = std::make_unique<FilterKeyboard>(&mKeyboardLog);
        mController->SetOutputHWManager(std::move(keyboard));
        // The callback captures the fixture itself. That holds because the destructor releases the
        // controller before the fixture's members go away.
        mController->SetAnnouncer([this](const std::string& text) { mAnnounced.push_back(text); });
    }
    ~GapsTest() override
    {
        // The switch belongs to the class and not to one controller, so a test that turned it on
        // would otherwise change what the following tests hear.
        BaseController::SetAccessibilityEnabled(false);
        // The pointer is already null when a derived fixture has released the controller in its
        // own destructor.
        if (mController != nullptr)
            ReleaseController();
    }
    void ReleaseController()
    {
        // The handler is detached first, so the controller is left with no pointer into the
        // fixture while it shuts down.
        mController->setComponentHandler(nullptr);
        mController->release();
        // Marks the controller as gone, which keeps the destructor from releasing it a second
        // time.
        mController = nullptr;
    }

    // Sends a value as if it came from the given source. The source matters as much as the value,
    // because many reactions answer only to a MIDI controller or only to the editor.
    void Set(int32_t source, const std::string& name, float value)
    {
        ParamValue v(value);
        // at() throws on a name that was not registered, where operator[] would quietly insert id
        // 0 and move an unrelated parameter.
        mController->SetParamValue(source, mIds.at(name), v);
    }
    float Value(const std::string& name) { return mController->GetFloatParamValue(mIds.at(name)); }
    // The browser log without the once-only start-up.
    std::vector<std::string> BrowserCalls()
    {
        // Builds a filtered copy, so mBrowser->log keeps its entries and can be read or cleared
        // independently of the result.
        std::vector<std::string> calls;
        for (const std::string& c : mBrowser->log)
            if (c != "startup")
                calls.push_back(c);
        return calls;
    }

    // "FrameLimiter" lists the rates 0 to 60 frames per second.
    static constexpr int kFrameLimiterItems = 61;
    int32_t mInstrument = 0;
    uint32_t mCutoff = 0, mDrive = 0;
    std::map<std::string, uint32_t> mIds;
    FakeHandler mHandler;
    // Holds the one reference that the fixture owns; null after ReleaseController.
    TestController* mController = nullptr;
    // Belongs to the controller and is valid only as long as mController is.
    RecordingBrowser* mBrowser = nullptr;
    std::vector<std::string> mKeyboardLog;
    std::vector<std::string> mAnnounced;
};

// ------------------------------------------------------- browser reactions

TEST_F(GapsTest, BrowserReactionsOfTheKeyboardButtons)
{
    struct Case
    {
        const char* what;
        const char* param;
        int32_t source;
        float value;
        std::vector<std::string> calls;
    };
    // The rows run in order on one controller, so each starts from the values the rows before it
    // left. Snapshots come from the odd steps n as (n + 1) / 2: step 1 gives snapshot 1, step 2
    // nothing, and the full value gives 64, the result for n = 127. A timeout value of exactly 0
    // is ignored and not taken as a large step to the left. The "Browse Back" rows put the press
    // threshold between 0.4 and 0.5.
    const Case cases[] = {
        {"timeout knob right", "Select Preset Timeout", kMidiCC, 65.0f / 127.0f, {"load next 1"}},
        {"timeout knob left", "Select Preset Timeout", kMidiCC, 60.0f / 127.0f, {"load next -1"}},
        {"timeout knob at rest", "Select Preset Timeout", kMidiCC, 64.0f / 127.0f, {}},
        {"timeout knob at zero", "Select Preset Timeout", kMidiCC, 0.0f, {}},
        {"timeout from the editor", "Select Preset Timeout", kInternal, 65.0f / 127.0f, {}},
        {"snapshot 1", "Select TastrelMk2 Filter", kMidiCC, 1.0f / 128.0f, {"snapshot 0 1"}},
        {"even step", "Select TastrelMk2 Filter", kMidiCC, 2.0f / 128.0f, {}},
        {"snapshot 64", "Select TastrelMk2 Filter", kMidiCC, 1.0f, {"snapshot 0 64"}},
        {"previous released", "Previous Preset", kMidiCC, 0.0f, {}},
        {"previous", "Previous Preset", kMidiCC, 1.0f, {"previous 1"}},
        {"next", "Next Preset", kHostAutomation, 1.0f, {"next 1"}},
        {"clear filters", "Clear Filters", kMidiCC, 1.0f, {"clear 1"}},
        {"clear filters released", "Clear Filters", kMidiCC, 0.2f, {}},
        {"clear filters from the host", "Clear Filters", kHostAutomation, 1.0f, {}},
        {"category", "Active Filter Category", kMidiCC, 1.0f, {"category"}},
        {"back", "Browse Back", kMidiCC, 0.5f, {"back"}},
        {"back released", "Browse Back", kMidiCC, 0.4f, {}},
        {"multi filter", "Select Multi Filter", kMidiCC, 1.0f, {"multi on"}},
        {"start page", "StartPage", kInternal, 0.6f, {"start page 2"}},
        {"midi activity", "MidiEvent", kInternal, 1.0f, {"midi"}},
    };
    for (const Case& c : cases)
    {
        // Each row is judged on its own calls, so the entries of the previous row go first.
        mBrowser->log.clear();
        Set(c.source, c.param, c.value);
        EXPECT_EQ(BrowserCalls(), c.calls) << c.what;
        // The timeout knob goes back to rest after a step.
        if (c.calls.size() == 1 && c.calls[0].rfind("load next", 0) == 0)
        {
            // Without the return to rest, the knob's next step in the same direction would carry
            // the value the parameter already has.
            EXPECT_FLOAT_EQ(Value("Select Preset Timeout"), 64.0f / 127.0f) << c.what;
        }
    }
    // Many reactions have run by now, but the start-up behind them was completed just once.
    EXPECT_EQ(mBrowser->GetStartupCompletions(), 1);
}

TEST_F(GapsTest, HeldButtonsFollowTheKeyboard)
{
    // A reference to the browser's live state, so the checks below see each change without asking
    // again.
    auto& held = mBrowser->GetHeldButtons();
    Set(kMidiCC, "Previous Preset", 1.0f);
    EXPECT_TRUE(held.previous);
    // A release clears the byte and does nothing else.
    mBrowser->log.clear();
    // The log was cleared after the press, so an empty list here shows that the release by itself
    // calls nothing.
    Set(kMidiCC, "Previous Preset", 0.0f);
    EXPECT_FALSE(held.previous);
    EXPECT_TRUE(BrowserCalls().empty());

    // The "Live" button only from a MIDI controller; the browser keeps it
    // held. (The part buttons also drive the mapping manager's split-point
    // mode, which needs the product's split parameters.)
    Set(kHostAutomation, "ControllerTabSelect1", 1.0f);
    EXPECT_FALSE(held.live);
    // Puts the parameter back to 0, so that the MIDI press that follows is a real change and not a
    // repeat of 1.0.
    Set(kHostAutomation, "ControllerTabSelect1", 0.0f);
    Set(kMidiCC, "ControllerTabSelect1", 1.0f);
    EXPECT_TRUE(held.live);
    // "Live" is index 0 and the two parts are 1 and 2. This makes sure that pressing the first
    // button does not set its neighbour's flag.
    EXPECT_FALSE(held.part1);
    EXPECT_TRUE(mController->IsPartButtonHeld(0));
    Set(kMidiCC, "ControllerTabSelect1", 0.0f);
    EXPECT_FALSE(held.live);

    // Shift: held while not 0; its release updates the browser's view.
    BrowserPage page;
    // The shift release is tested with a browser component in place, as it is that component's
    // view which gets updated.
    mBrowser->SetBrowserComponent(&page);
    Set(kMidiCC, "HW Controller Shift", 1.0f);
    EXPECT_TRUE(held.shift);
    // Drops whatever the press logged, so that "shift view" can only stem from the release.
    mBrowser->log.clear();
    Set(kMidiCC, "HW Controller Shift", 0.0f);
    EXPECT_FALSE(held.shift);
    EXPECT_EQ(BrowserCalls(), (std::vector<std::string>{"shift view"}));
    // The page is a local object, so the browser lets go of it before the test returns.
    mBrowser->SetBrowserComponent(nullptr);
}

// The keyboard's liked filter reaches the editor's preset browser: on opens
// its liked page, off its explore page; without a browser in the editor it
// does nothing.
TEST_F(GapsTest, TheKeyboardsLikedFilterOpensTheBrowsersLikedOrExplorePage)
{
    // Works on the controller's own preset manager. It is declared before the connections, so they
    // are cut before the widget is destroyed.
    JuceKorvaneLib::PresetBrowser widget("Preset Browser", *mController->GetPresetManager());
    std::vector<std::string> pages;
    // Finds a signal of the widget by name and connects a listener that notes the page. The
    // returned scoped connection ends the listening when it goes out of scope, before the vector
    // it writes to is gone.
    const auto listen = [&](const char* name, const char* page) {
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda has to
        // return a connection.
        EXPECT_TRUE(widget.GetSignal(name, entry)) << name;
        return boost::signals2::scoped_connection(
            boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&pages, page] {
                pages.push_back(page);
            }));
    };
    const boost::signals2::scoped_connection liked = listen("OpenGuiPageLiked", "liked");
    const boost::signals2::scoped_connection explore = listen("OpenGuiPageExplore", "explore");
    // The keyboard's manager as the controller makes it, over its link (made
    // with the first hardware status).
    mController->SetHardwareStatusText({});
    mController->CreateOutputHWManager();
    OutputHWManager* keyboard = mController->GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    // The browser has no component at this point, so the filter has nowhere to go and both
    // listeners stay silent.
    keyboard->SetBrowserLikedFilter(true);
    EXPECT_TRUE(pages.empty());
    // From here the same call reaches the widget: true opens the liked page and false the explore
    // page, in the order in which they are sent.
    mBrowser->SetBrowserComponent(&widget);
    keyboard->SetBrowserLikedFilter(true);
    keyboard->SetBrowserLikedFilter(false);
    EXPECT_EQ(pages, (std::vector<std::string>{"liked", "explore"}));
    mBrowser->SetBrowserComponent(nullptr);
}

// The keyboard's filter page finds an instrument entry's instrument (for its
// icon) by the instrument's name, short or as the product table has it.
TEST_F(GapsTest, TheKeyboardFindsAnInstrumentByItsName)
{
    mController->SetHardwareStatusText({});
    mController->CreateOutputHWManager();
    OutputHWManager* keyboard = mController->GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    // (60, the preset-library host, bears the name of 1, "Multi", which finds 1.)
    for (const int32_t id : {1, 66, 110})
    {
        const std::string name = JuceKorvaneLib::GetProductName(static_cast<uint32_t>(id));
        // Guards the lookup below: an empty name is answered with 0, which would say nothing about
        // the id being tested.
        ASSERT_FALSE(name.empty()) << id;
        EXPECT_EQ(keyboard->GetInstrumentIdByName(name), id) << name;
        EXPECT_EQ(keyboard->GetInstrumentIdByName(JuceKorvaneLib::GetProductTableName(static_cast<uint32_t>(id))), id)
            << name;
    }
    // 0 stands for "not found", both for an empty name and for one that no product has.
    for (const char* unknown : {"", "No Such Instrument"})
        EXPECT_EQ(keyboard->GetInstrumentIdByName(unknown), 0) << unknown;
}

// The keyboard's "Part 1" and "Part 2" buttons follow "Live" in the
// parameter list; holding one makes the next edit toggle that part's
// transfer of the edited parameter.
TEST_F(GapsTest, PartButtonsOfTheKeyboardReachTheController)
{
    auto& held = mBrowser->GetHeldButtons();
    // The flag is a pointer into the browser's held buttons, so each row reads the current state
    // at the time of the check and not a copy from when the table was built.
    struct Case
    {
        const char* button;
        int32_t index;
        bool* flag;
        const char* transfer;
        const char* other;
    };
    const Case cases[] = {
        {"ControllerTabSelect2", 1, &held.part1, "SlotTransfer1_Cutoff", "SlotTransfer2_Cutoff"},
        {"ControllerTabSelect3", 2, &held.part2, "SlotTransfer2_Cutoff", "SlotTransfer1_Cutoff"},
    };
    for (const Case& c : cases)
    {
        Set(kMidiCC, c.button, 1.0f);
        EXPECT_TRUE(*c.flag) << c.button;
        EXPECT_TRUE(mController->IsPartButtonHeld(c.index)) << c.button;
        EXPECT_FALSE(held.live) << c.button;

        // Read before the edit, because the transfer is toggled and not set: the expected value is
        // 1 minus whatever it was.
        const float before = Value(c.transfer);
        const float otherBefore = Value(c.other);
        ParamValue v(0.8f);
        // The edit itself triggers the toggle. Holding the button alone does not move the
        // transfer.
        mController->SetParamValue(kFirstAvailable, mCutoff, v);
        EXPECT_FLOAT_EQ(Value(c.transfer), 1.0f - before) << c.button;
        // The other part's transfer must stay as it was, which proves that the button picks its
        // own part only.
        EXPECT_FLOAT_EQ(Value(c.other), otherBefore) << c.button;

        Set(kMidiCC, c.button, 0.0f);
        EXPECT_FALSE(*c.flag) << c.button;
        EXPECT_FALSE(mController->IsPartButtonHeld(c.index)) << c.button;
        // Released: an edit leaves the transfer alone.
        const float after = Value(c.transfer);
        // 0.3 differs from the 0.8 sent before, so this is a real edit and the transfer had a
        // chance to change. It also makes the 0.8 of the next row a change again.
        ParamValue w(0.3f);
        mController->SetParamValue(kFirstAvailable, mCutoff, w);
        EXPECT_FLOAT_EQ(Value(c.transfer), after) << c.button;
    }
}

TEST_F(GapsTest, ShiftSwapsPresetAndFilterBrowsing)
{
    auto out = std::make_unique<OutputMidiManager>();
    // The current controller is found by its name, so the definition has to bear the same name as
    // the one selected on the next line.
    out->Definitions().push_back({"Shifted", 4, {}, {}, {}});
    out->SetCurrentControllerName("Shifted");
    // Ownership moves to the controller, so the definitions have to be filled in before this call.
    mController->SetOutputMidiManager(std::move(out));
    mBrowser->SetFilterNames({"Bass", "Keys", "Pad"});

    // Shift held: the preset knob browses filters.
    Set(kMidiCC, "HW Controller Shift", 1.0f);
    mBrowser->log.clear();
    // One step to the right on the preset knob, yet the log shows a filter move, because shift is
    // held.
    Set(kMidiCC, "Browse Preset", 65.0f / 127.0f);
    EXPECT_EQ(BrowserCalls(), (std::vector<std::string>{"filter 1 flag"}));
    // Shift released: the filter button validates presets.
    Set(kMidiCC, "HW Controller Shift", 0.0f);
    // The validation needs a result to load. The list holds one preset and the shown index points
    // at it, hence "load Alpha@0".
    mBrowser->SetResultList({Preset("Alpha")});
    mBrowser->SetShownResultIndex(0);
    mBrowser->log.clear();
    Set(kMidiCC, "Validate Filter", 1.0f);
    // Press and release together give a single load, and no "validate filter" entry appears.
    Set(kMidiCC, "Validate Filter", 0.0f);
    EXPECT_EQ(BrowserCalls(), (std::vector<std::string>{"load Alpha@0"}));
}

TEST_F(GapsTest, AClaimedInputOrAnotherSourceIsSkipped)
{
    mBrowser->SetFilterNames({"Bass"});
    mBrowser->claims = true;
    // The same step is sent three times in this test. Claimed, it is dropped; from the editor it
    // is ignored; only the unclaimed one from the MIDI controller moves the filter.
    Set(kMidiCC, "Browse Filter", 65.0f / 127.0f);
    EXPECT_TRUE(BrowserCalls().empty());
    mBrowser->claims = false;
    Set(kInternal, "Browse Filter", 65.0f / 127.0f);
    EXPECT_TRUE(BrowserCalls().empty());
    Set(kMidiCC, "Browse Filter", 65.0f / 127.0f);
    EXPECT_EQ(BrowserCalls(), (std::vector<std::string>{"filter 1 flag"}));
}

TEST_F(GapsTest, ARefusedMultiFilterReleasesItsButton)
{
    mBrowser->multiAnswer = false;
    Set(kMidiCC, "Select Multi Filter", 1.0f);
    EXPECT_EQ(BrowserCalls(), (std::vector<std::string>{"multi on"}));
    // The press was sent as 1.0, so the 0 read here was written by the controller after the
    // browser refused.
    EXPECT_FLOAT_EQ(Value("Select Multi Filter"), 0.0f);
}

TEST_F(GapsTest, SnapshotsOfTheShownFilterDisplay)
{
    // With four items, 0.6 lands on item 2, which becomes the first number of the snapshot entry
    // below.
    Set(kInternal, "Hardware TastrelMk2 Filter Display", 0.6f);  // item 2 of 4
    Set(kMidiCC, "Select TastrelMk2 Filter", 3.0f / 128.0f);     // n = 3: snapshot 2
    EXPECT_EQ(BrowserCalls(), (std::vector<std::string>{"snapshot 2 2"}));
    // The category step puts the display back on its first item.
    Set(kMidiCC, "Active Filter Category", 1.0f);
    // The display stood on item 2, so the 0 shows that the category step moved it.
    EXPECT_FLOAT_EQ(Value("Hardware TastrelMk2 Filter Display"), 0.0f);
    EXPECT_TRUE(mController->IsActiveFilterCategory());
}

TEST_F(GapsTest, ActiveFilterPresetShowsTheFilterStateOutsideTheStore)
{
    Set(kMidiCC, "Active Filter Preset", 1.0f);
    EXPECT_TRUE(mKeyboardLog.empty());  // no filter: nothing to show
    mBrowser->SetTypeSelection({"Bass"});
    // The button has to go back to 0 before the next press, otherwise sending 1.0 again would not
    // be a change.
    Set(kMidiCC, "Active Filter Preset", 0.0f);
    EXPECT_FALSE(mController->IsActiveFilterPreset());
    Set(kMidiCC, "Active Filter Preset", 1.0f);
    EXPECT_EQ(mKeyboardLog, (std::vector<std::string>{"filters Bass"}));
    mBrowser->SetStoreMode(true);
    Set(kMidiCC, "Active Filter Preset", 0.0f);
    Set(kMidiCC, "Active Filter Preset", 1.0f);
    // Still the one entry from before: in store mode the press adds nothing to the keyboard's log.
    EXPECT_EQ(mKeyboardLog.size(), 1u);
}

TEST_F(GapsTest, SaveButtonLightsAndSavesOnlyAUserPresetFromTheKeyboard)
{
    struct Case
    {
        bool factory;
        int32_t source;
        float value;
        std::vector<std::string> light;
        std::vector<std::string> calls;
    };
    // The light follows the button for a user preset, whatever the source, while saving also
    // requires the press to come from the keyboard. With a factory preset even a press turns the
    // light off and nothing is saved.
    const Case cases[] = {
        {false, kMidiCC, 1.0f, {"save light on"}, {"save 0"}},
        {false, kMidiCC, 0.0f, {"save light off"}, {}},
        {false, kHostAutomation, 1.0f, {"save light on"}, {}},
        {true, kMidiCC, 1.0f, {"save light off"}, {}},
    };
    for (const Case& c : cases)
    {
        // Writes straight into the current preset's id, which is enough to switch between a user
        // and a factory preset without loading one.
        mController->GetPresetManager()->GetCurrentPreset().mId.mIsFactory = c.factory;
        mKeyboardLog.clear();
        mBrowser->log.clear();
        Set(kInternal, "HardwareSaveControl", 0.5f);  // a change every time
        // The preparing move to 0.5 may touch the light, so its entries are removed. The browser
        // log is not cleared again, so a save caused by that move would show up in the comparison.
        mKeyboardLog.clear();
        Set(c.source, "HardwareSaveControl", c.value);
        EXPECT_EQ(mKeyboardLog, c.light) << c.factory << " " << c.source << " " << c.value;
        EXPECT_EQ(BrowserCalls(), c.calls) << c.factory << " " << c.source << " " << c.value;
    }
}

// Runs without the fixture, because the fixture installs a browser and this test needs a
// controller that has none.
TEST(ControllerKeyboardBrowser, RequiredBrowserIsMissing)
{
    TestController* controller = new TestController();
    // A counter of its own that starts well above the fixture's 3900, to keep the two sets of
    // instrument ids apart.
    static std::atomic<int32_t> next{3980};
    const int32_t instrument = NewInstrumentId(next);
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(instrument);
    // The last argument is the parameter's id. The loop below uses these ids, 0 and 1, directly.
    set.AddDescriptor(InstrumentParamDesc::List::Vst, Control("Clear Filters"), 0);
    set.AddDescriptor(InstrumentParamDesc::List::Vst, Control("Browse Back"), 1);
    controller->Load(instrument);
    for (uint32_t id : {0u, 1u})
    {
        try
        {
            // Calls the notification itself instead of SetParamValue, so the exception arrives
            // here straight from the reaction.
            controller->ParamChangedNotification(id, ParamValue(1.0f), kMidiCC);
            // Reached only when nothing was thrown. The loop goes on, so both parameters are
            // checked even if the first one fails.
            ADD_FAILURE() << "no error for " << id;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
        }
    }
    // No component handler was set on this controller, so releasing the one reference is all the
    // cleanup there is.
    controller->release();
}

// ------------------------------------------------- filters and the library page

TEST_F(GapsTest, KeyboardFilterBrowsingReachesTheBrowserAndTheKeyboard)
{
    mBrowser->SetFilterNames({"Bass", "Keys", "Pad"});
    mController->BrowseFilter(BrowseStep{0, 0.0f}, false);  // no move: nothing
    EXPECT_TRUE(BrowserCalls().empty());
    // The selection starts in front of the first name, so the first step shows "Bass" and not
    // "Keys".
    mController->BrowseFilter(BrowseStep{1, 0.0f}, false);
    mController->BrowseFilter(BrowseStep{1, 0.0f}, false);
    EXPECT_EQ(mKeyboardLog, (std::vector<std::string>{"filters Bass", "filters Keys"}));
    // The store's result view moves its own filters.
    mBrowser->SetStoreMode(true);
    mBrowser->SetCurrentViewKind(PresetBrowserController::kStoreResultsView);
    // One step back from "Keys" puts the selection on "Bass" again, which is the name the
    // validation further down turns into a filter.
    mController->BrowseFilter(BrowseStep{-1, 0.0f}, false);
    EXPECT_EQ(BrowserCalls().back(), "filter -1 flag");
    mBrowser->SetStoreMode(false);

    // Pressed: waits for the hold; released: the selection becomes a filter.
    mKeyboardLog.clear();
    // A press alone must not show anything yet, since it could still become a long hold.
    mController->ValidateFilter(true);
    EXPECT_TRUE(mKeyboardLog.empty());
    mController->ValidateFilter(false);
    EXPECT_EQ(mBrowser->GetTypeSelection(), (std::vector<std::string>{"Bass"}));
    EXPECT_EQ(mKeyboardLog, (std::vector<std::string>{"filters Bass"}));
    // Three moves and two validation calls make five preparations. It is a lower bound, so
    // additional preparations do not break the test.
    EXPECT_GE(mBrowser->GetPreparationCount(), 5);
}

TEST_F(GapsTest, BrowsingWhileTheBrowserIsHiddenOpensTheLibraryPage)
{
    mBrowser->SetResultList({Preset("Alpha"), Preset("Beta")});
    // Without a browser component nothing is asked.
    mController->BrowsePreset(BrowseStep{1, 0.0f});
    BrowserPage page;  // never on the screen
    mBrowser->SetBrowserComponent(&page);
    // The component is set but not visible, so this step asks for the library page for the first
    // time.
    mController->BrowsePreset(BrowseStep{1, 0.0f});
    mController->BrowsePreset(BrowseStep{0, 0.0f});  // no move, no page
    mBrowser->SetFilterNames({"Bass"});
    // Browsing filters opens the page just as browsing presets does, which makes the second of the
    // two openings counted below.
    mController->BrowseFilter(BrowseStep{1, 0.0f}, false);
    EXPECT_EQ(page.opened, 2);
    // A component that went away is forgotten.
    {
        BrowserPage gone;
        // Replaces the first page, and the block ends while the browser still has this one set.
        // Its destruction is what has to clear the pointer.
        mBrowser->SetBrowserComponent(&gone);
    }
    EXPECT_EQ(mBrowser->GetBrowserComponent(), nullptr);
    // Must run without touching the destroyed page, the same way as at the start of the test when
    // no component was set.
    mController->BrowsePreset(BrowseStep{1, 0.0f});
}

// ------------------------------------------------------------ announcements

TEST_F(GapsTest, AnnouncementsOnlyWithAccessibility)
{
    mBrowser->SetResultList({Preset("Alpha"), Preset("Beta")});
    // The same kinds of action as in the second half, carried out with the switch off. They take
    // effect but must leave no text behind.
    mController->BrowsePreset(BrowseStep{1, 0.0f});
    mController->ValidatePreset(false);
    Set(kMidiCC, "ControllerTabSelect1", 1.0f);
    EXPECT_TRUE(mAnnounced.empty());

    // A static switch, so it applies to every controller in the process until the fixture's
    // destructor turns it off.
    BaseController::SetAccessibilityEnabled(true);
    mController->BrowsePreset(BrowseStep{1, 0.0f});
    mController->BrowsePreset(BrowseStep{-1, 0.0f});
    mController->ValidatePreset(false);
    Set(kMidiCC, "ControllerTabSelect1", 0.0f);  // a release says nothing
    Set(kMidiCC, "ControllerTabSelect1", 1.0f);
    // Only the first step of a browsing run carries the words "Browsing presets"; the step after
    // it gives just the name.
    EXPECT_EQ(mAnnounced, (std::vector<std::string>{"Browsing presets, Beta", "Alpha", "Load Alpha", "Select Live"}));
}

TEST_F(GapsTest, SkippedValidationLoadsNothingOnce)
{
    mBrowser->SetResultList({Preset("Alpha")});
    mBrowser->SetShownResultIndex(0);
    // The skip is good for one validation: the first call uses it up and loads nothing, the second
    // loads as usual.
    mController->SetSkipNextValidation(true);
    mController->ValidatePreset(false);
    EXPECT_TRUE(BrowserCalls().empty());
    mController->ValidatePreset(false);
    EXPECT_EQ(BrowserCalls(), (std::vector<std::string>{"load Alpha@0"}));
}

// The log file of a session is named after the product, not after the file
// the instance was loaded from.
TEST_F(GapsTest, SessionLogsAreNamedAfterTheProduct)
{
    CLog& log = CLog::GetInstance();
    // The logger is shared by the whole process, so its current file is noted first and restored
    // below. Otherwise later tests would write into the session log.
    const std::string before = log.GetOutputFileName();
    mController->ActivateSessionLogs(nullptr);
    const std::string name = log.GetOutputFileName();
    {
        // The logger goes back to where it wrote before.
        std::lock_guard<std::mutex> guard(log.GetLock());
        // The name is copied and the output switched while the logger's lock is held, so no other
        // thread writes in between.
        std::string previous = before;
        log.OpenOutputFile(previous, false, 0);
    }
    std::error_code ec;
    // Comes after the logger has moved to its old file, because some platforms refuse to delete an
    // open file. The error code variant does not throw if there is nothing to remove.
    std::filesystem::remove(name, ec);
    EXPECT_EQ(name, JuceKorvaneLib::GetOwnProductDisplayName() + "_Log.txt");
    // The line above ties the file name to the product's display name; this one pins the actual
    // text, so a change of that name is noticed too.
    EXPECT_EQ(name, "Quirvel V_Log.txt");
}

TEST_F(GapsTest, AccessibilitySwitchIsKeptInItsFile)
{
    // The seed and the instrument id in the folder name keep it apart from the folders of other
    // fixtures.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("qv-access-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                         std::to_string(mInstrument));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "AccessibilityState.txt").string();
    mController->SetAccessibilityStateFilePath(file);
    // Opens the file anew on each call, so it sees what was written last. A missing file gives an
    // empty string.
    auto read = [&file] {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    };
    // The editor's own echo (source Internal) writes nothing.
    Set(kInternal, "EnableAccessibility", 1.0f);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(BaseController::IsAccessibilityEnabled());
    // The editor's echo has already left the parameter at 1, so the host first sends 0 to make the
    // following 1 a change.
    Set(kHostAutomation, "EnableAccessibility", 0.0f);
    Set(kHostAutomation, "EnableAccessibility", 1.0f);
    EXPECT_EQ(read(), "1");
    EXPECT_TRUE(BaseController::IsAccessibilityEnabled());
    Set(kHostAutomation, "EnableAccessibility", 0.0f);
    EXPECT_EQ(read(), "0");
    EXPECT_FALSE(BaseController::IsAccessibilityEnabled());
    std::filesystem::remove_all(folder);
}

// ------------------------------------------- MIDI learn from the editor's widgets

// A widget whose main parameter may differ from the one bound.
struct MainParamView : IViewControlled
{
    // The base gets null pointers and an empty list of ids, as the tests only use the view for its
    // main parameter.
    MainParamView() : IViewControlled(nullptr, std::vector<int>{}, nullptr) {}
    // Empty means that the view names no main parameter of its own.
    std::optional<int32_t> main;
    std::optional<int32_t> GetMainParamId() const override { return main; }
    void UpdateViewFromModel(int) override {}
};

TEST_F(GapsTest, APickedWidgetSelectsItsParameterForLearning)
{
    VuvivGuiParamController cutoff(*mController, mCutoff, nullptr, nullptr);
    VuvivGuiParamController drive(*mController, mDrive, nullptr, nullptr);
    const IMidiAssignmentManager* assignments = mController->GetMidiAssignmentManager();
    ASSERT_NE(assignments, nullptr);

    // Learning off and not switched on: the pick edits as usual.
    EXPECT_FALSE(cutoff.Select(false, false));
    EXPECT_FALSE(assignments->IsMidiLearnOn());
    EXPECT_FALSE(cutoff.IsSelectedForAssignment());

    // A pick that switches learning on selects the parameter.
    EXPECT_TRUE(cutoff.Select(false, true));
    EXPECT_TRUE(assignments->IsMidiLearnOn());
    EXPECT_EQ(assignments->GetSelectedParameter(), static_cast<int32_t>(mCutoff));
    EXPECT_TRUE(cutoff.IsSelectedForAssignment());
    // Only one parameter is selected at a time, so picking Cutoff leaves the other widget
    // unselected.
    EXPECT_FALSE(drive.IsSelectedForAssignment());
    // The learn switch's own widget edits it even while learning.
    VuvivGuiParamController learnSwitch(*mController, mIds.at("MIDI Assign"), nullptr, nullptr);
    // If the pick were taken for learning here, the user could not switch learning off again with
    // this widget.
    EXPECT_FALSE(learnSwitch.Select(false, false));

    // The controller learns the control for the selection.
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mDrive), false, false);
    EXPECT_TRUE(drive.IsSelectedForAssignment());
    mController->LearnMidiController(21, 0);
    EXPECT_EQ(mController->GetParamAssignedToController(21, 0, false), static_cast<int32_t>(mDrive));

    // A pick with unassign removes its assignment.
    EXPECT_TRUE(drive.Select(true, false));
    // -1 means that no parameter is assigned to the control, which held Drive's id a few lines
    // above.
    EXPECT_EQ(mController->GetParamAssignedToController(21, 0, false), -1);

    // Learning switched off: the pick edits again, nothing is selected.
    EXPECT_FALSE(cutoff.Select(true, true));
    EXPECT_FALSE(assignments->IsMidiLearnOn());
    EXPECT_FALSE(cutoff.IsSelectedForAssignment());
}

TEST_F(GapsTest, AWidgetWithAMainParameterIsNotPickedInMapAssignMode)
{
    // The view names Drive while the controller is bound to Cutoff, so the result shows which of
    // the two ids is used. It is declared first because the controller keeps a pointer to it.
    MainParamView view;
    view.main = static_cast<int32_t>(mDrive);
    VuvivGuiParamController bound(*mController, mCutoff, nullptr, &view);
    Set(kInternal, "MapAssignModeOn", 1.0f);
    // Map-assign mode wins over the request to switch learning on: the pick is refused and
    // learning stays off.
    EXPECT_FALSE(bound.Select(false, true));
    EXPECT_FALSE(mController->IsMidiLearnActive());
    // Outside map-assign mode the pick is for the widget's main parameter.
    Set(kInternal, "MapAssignModeOn", 0.0f);
    EXPECT_TRUE(bound.Select(false, true));
    // The id is Drive's, not that of the bound Cutoff.
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), static_cast<int32_t>(mDrive));
}

TEST_F(GapsTest, TheBuildersControllerPicksOnAMouseDown)
{
    BuilderParamController knob(*mController, mCutoff, nullptr, nullptr, nullptr);
    // While learning is off, the mouse down is not consumed and goes on to its normal use.
    EXPECT_FALSE(knob.NotifyMouseDown(false, false));
    // Switches learning on through this widget, so that the mouse down below is taken as a pick
    // instead.
    knob.SelectForAssignment(false, true);
    EXPECT_TRUE(mController->IsMidiLearnActive());
    EXPECT_TRUE(knob.NotifyMouseDown(false, false));
    EXPECT_TRUE(knob.IsSelectedForAssignment());
}

// ------------------------------------------------------ keys from the host

TEST(HostKeys, KeysTheHostHandsOverBecomeToolkitKeys)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    // The host hands over either a character or a virtual key code and leaves the other at 0.
    struct Case
    {
        const char* what;
        Steinberg::char16 key;
        Steinberg::int16 code;
        int modifiers;
        KeyPress expected;
    };
    // A letter is looked up by its capital, so 'z' becomes key code 'Z'. The host's command key
    // and control key both turn into the toolkit's ctrl modifier, which lets the same shortcuts
    // work on either platform.
    const Case cases[] = {
        {"ctrl z", 'z', 0, HostKeys::kCommandKey, KeyPress('Z', ModifierKeys::ctrlModifier, 'z')},
        {"mac control y", 'y', 0, HostKeys::kControlKey, KeyPress('Y', ModifierKeys::ctrlModifier, 'y')},
        {"ctrl shift z", 'z', 0, HostKeys::kCommandKey | HostKeys::kShiftKey,
         KeyPress('Z', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 'z')},
        {"ctrl alt l", 'l', 0, HostKeys::kCommandKey | HostKeys::kAlternateKey,
         KeyPress('L', ModifierKeys::ctrlModifier | ModifierKeys::altModifier, 'l')},
        {"escape", 0, HostKeys::kEscape, 0, KeyPress(KeyPress::escapeKey)},
        {"keypad 3", 0, static_cast<Steinberg::int16>(HostKeys::kNumpad0 + 3), 0, KeyPress(KeyPress::numberPad3)},
        {"keypad plus", 0, HostKeys::kAdd, HostKeys::kCommandKey,
         KeyPress(KeyPress::numberPadAdd, ModifierKeys::ctrlModifier, 0)},
        {"digit", '4', 0, 0, KeyPress('4', ModifierKeys(), '4')},
    };
    for (const Case& c : cases)
    {
        const KeyPress got = VuvivBaseView::KeyPressFromHost(c.key, c.code, static_cast<Steinberg::int16>(c.modifiers));
        // Only key code and modifiers are compared. The text character given to the expected keys
        // is not checked.
        EXPECT_EQ(got.getKeyCode(), c.expected.getKeyCode()) << c.what;
        EXPECT_EQ(got.getModifiers().getRawFlags(), c.expected.getModifiers().getRawFlags()) << c.what;
    }
    // With neither a character nor a code there is no key, and the result is an invalid key press.
    EXPECT_FALSE(VuvivBaseView::KeyPressFromHost(0, 0, 0).isValid());
    // A virtual key the shortcuts do not use.
    EXPECT_FALSE(VuvivBaseView::KeyPressFromHost(0, HostKeys::kF5, 0).isValid());
}

TEST_F(GapsTest, HostKeysUndoAndRedoInTheStandaloneApplicationOnly)
{
    // A fixed clock keeps the undo history independent of how fast the test runs.
    mController->GetUndoSystemImpl().SetClock([] { return int64_t{50'000'000'000}; });
    ParamValue edited(0.25f);
    // Moves Cutoff from its default 0.5 to 0.25. This is the one step that is undone and redone
    // below.
    mController->SetParamValue(kMidiCC, mCutoff, edited);
    ASSERT_TRUE(mController->GetUndoSystemImpl().CanUndo());
    struct Host
    {
        const char* name;
        Steinberg::tresult answer;
        float afterUndo;
    };
    // A workstation keeps Ctrl+Z for its own undo.
    for (const Host& host : {Host{"Some Workstation", Steinberg::kResultFalse, 0.25f},
                             Host{"Standalone Korvane", Steinberg::kResultTrue, 0.5f}})
    {
        // Set before the view is made, so that the view works for this host from its first key on.
        mController->SetHost(0, 0, host.name);
        auto* view = mController->createView("editor");
        ASSERT_NE(view, nullptr);
        // kResultFalse tells the host that the key was not used and that it may handle the key
        // itself.
        EXPECT_EQ(view->onKeyDown('z', 0, HostKeys::kCommandKey), host.answer) << host.name;
        EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mCutoff), host.afterUndo) << host.name;
        // A redo needs a completed undo, which only the standalone host has.
        if (host.answer == Steinberg::kResultTrue)
        {
            EXPECT_EQ(view->onKeyDown('y', 0, HostKeys::kCommandKey), Steinberg::kResultTrue);
            EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mCutoff), 0.25f);
        }
        // createView hands out a reference, which is given back here before the next host gets its
        // own view.
        view->release();
    }
}

// In the standalone application a note key handed over by the host plays its
// note until the host hands over its release; in a workstation the keys are
// the host's.
TEST_F(GapsTest, HostKeysPlayTheComputerKeyboardInTheStandaloneApplicationOnly)
{
    // The parameter names count from 1 while MIDI notes count from 0, so note 48 is
    // "KeyboardNote49".
    const uint32_t c3 = mIds.at("KeyboardNote49");  // note 48, the A key
    mController->SetHost(0, 0, "Some Workstation");
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), Steinberg::kResultFalse);
    EXPECT_EQ(view->onKeyUp('a', 0, 0), Steinberg::kResultFalse);
    // An exact comparison with 0: the workstation's key must not have moved the parameter at all.
    EXPECT_EQ(mController->GetFloatParamValue(c3), 0.0f);
    view->release();

    mController->SetHost(0, 0, "Standalone Korvane");
    view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), Steinberg::kResultTrue);
    // A pressed key writes 100/127 and its release writes 0, so the parameter stays up for as long
    // as the key is down.
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(c3), 100.0f / 127.0f);
    EXPECT_EQ(view->onKeyUp('a', 0, 0), Steinberg::kResultTrue);
    EXPECT_EQ(mController->GetFloatParamValue(c3), 0.0f);
    // A key that plays no note is left to the host on its release too.
    EXPECT_EQ(view->onKeyUp('q', 0, 0), Steinberg::kResultFalse);
    view->release();
}

// ------------------------------------------- editor frame rate and demo songs

// The editor's components need the toolkit; the controller, which owns the
// view component, goes before the toolkit does.
class ToolkitGapsTest : public GapsTest
{
protected:
    // The body of this destructor runs before mJuce is destroyed, while the base destructor runs
    // after it. Releasing the controller only in the base would let its view component outlive the
    // toolkit. The base then finds a null pointer and skips its own release.
    ~ToolkitGapsTest() override { ReleaseController(); }
    // The value that selects the item of that many frames per second.
    static float Rate(int framesPerSecond)
    {
        // The added half aims at the middle of the item, so rounding cannot slip to a neighbour:
        // 20 gives 20.5 / 61, about 0.336, and times 61 that is 20.5, item 20.
        return (static_cast<float>(framesPerSecond) + 0.5f) / static_cast<float>(kFrameLimiterItems);
    }
    JuceKorvaneLib::DeclarativeUI::ViewComp& MakeViewComponent()
    {
        mController->CreateViewComponent();
        // The component stays the controller's. The reference is valid only until the controller
        // is released.
        return *mController->GetViewComponent();
    }
    juce::ScopedJuceInitialiser_GUI mJuce;
};

TEST_F(ToolkitGapsTest, OnlyTheEditorsChoiceLimitsTheFrames)
{
    // Without a view component nothing is limited and nothing fails.
    Set(kInternal, "FrameLimiter", Rate(20));
    EXPECT_EQ(mController->GetViewComponent(), nullptr);

    auto& comp = MakeViewComponent();
    // The new component starts with the default rate. The 20 chosen before it existed is not
    // applied to it.
    ASSERT_EQ(comp.GetFrameLimit(), JuceKorvaneLib::DeclarativeUI::ViewComp::kFrameRate);
    struct Case
    {
        const char* what;
        int32_t source;
        int rate;
        int32_t limit;
    };
    // The rows build on each other: after the editor sets 30, the next three sources leave it at
    // 30. The editor's choice of 0 is raised to 1, since a rate of 0 has no frame interval.
    const Case cases[] = {
        {"the editor's choice", kInternal, 30, 30},
        {"from the host", kHostAutomation, 60, 30},
        {"from a controller", kMidiCC, 45, 30},
        {"from a preset", kPresetLoading, 10, 30},
        {"the editor's highest", kInternal, 60, 60},
        {"no frames is one frame", kInternal, 0, 1},
        {"the lowest", kInternal, 1, 1},
    };
    for (const Case& c : cases)
    {
        Set(c.source, "FrameLimiter", Rate(c.rate));
        EXPECT_EQ(comp.GetFrameLimit(), c.limit) << c.what;
        // Without a context there is no frame loop to limit.
        EXPECT_EQ(comp.GetContextFrameRate(), 0) << c.what;
    }
}

TEST_F(ToolkitGapsTest, TheContextKeepsTheLimitAndItsFrameInterval)
{
    auto& comp = MakeViewComponent();
    comp.CreateOpenGLContext();
    ASSERT_NE(comp.GetOpenGLContext(), nullptr);
    // Before any choice the context runs at 50 frames per second, which is an interval of 1000 /
    // 50 = 20 ms.
    EXPECT_EQ(comp.GetContextFrameRate(), 50);
    EXPECT_EQ(comp.GetFrameIntervalMs(), 20);
    struct Case
    {
        int rate;
        int32_t contextRate;
        int32_t intervalMs;
    };
    // The interval is 1000 / rate, by integer division.
    for (const Case& c : {Case{60, 60, 16}, Case{7, 7, 142}, Case{0, 1, 1000}, Case{24, 24, 41}})
    {
        Set(kInternal, "FrameLimiter", Rate(c.rate));
        EXPECT_EQ(comp.GetContextFrameRate(), c.contextRate) << c.rate;
        EXPECT_EQ(comp.GetFrameIntervalMs(), c.intervalMs) << c.rate;
    }
    // The host's move leaves the running context alone.
    Set(kHostAutomation, "FrameLimiter", Rate(50));
    EXPECT_EQ(comp.GetContextFrameRate(), 24);
    // The next opening of the editor starts its context with the limit.
    comp.ReleaseOpenGLContext();
    // A rate of 0 means that no context exists; the limit itself is kept by the component.
    EXPECT_EQ(comp.GetContextFrameRate(), 0);
    comp.CreateOpenGLContext();
    EXPECT_EQ(comp.GetContextFrameRate(), 24);
    EXPECT_EQ(comp.GetFrameIntervalMs(), 41);
    // Closes the context while the toolkit and the component are both still there.
    comp.ReleaseOpenGLContext();
}

// The crossfader of the preview player: a start resets it, a stop fades out.
struct RecordingFader : AudioCrossfader
{
    explicit RecordingFader(std::vector<std::string>* l) : log(l) {}
    // Logs and then runs the real reset, so the player goes on with a fader in the state it
    // expects.
    void Reset() override
    {
        log->push_back("play");
        AudioCrossfader::Reset();
    }
    void RequestFadeOut() override
    {
        log->push_back("stop");
        AudioCrossfader::RequestFadeOut();
    }
    // Not owned. The vector has to live as long as the player that holds this fader, or until the
    // player is replaced.
    std::vector<std::string>* log;
};

TEST_F(ToolkitGapsTest, TheDemoSongSwitchStartsAndStopsThePreviewPlayer)
{
    // Without a player the switch only keeps its value.
    Set(kInternal, "UrlAudioStreamerPlay", 1.0f);
    EXPECT_FLOAT_EQ(Value("UrlAudioStreamerPlay"), 1.0f);
    // Back to 0, so that the first row's 1.0 is a change.
    Set(kInternal, "UrlAudioStreamerPlay", 0.0f);

    std::vector<std::string> log;
    mController->SetUrlAudioStreamer(
        std::make_unique<UrlAudioStreamer>(std::make_unique<RecordingFader>(&log), nullptr));
    ASSERT_NE(mController->GetUrlAudioStreamer(), nullptr);
    struct Case
    {
        int32_t source;
        float value;
        std::vector<std::string> calls;
    };
    // On means above one half: 0.5 stops and 0.51 plays. The hardware row changes nothing in the
    // player, yet the row after it still logs a stop, although the player was last stopped two
    // rows earlier.
    const Case cases[] = {
        {kInternal, 1.0f, {"play"}},
        {kInternal, 0.5f, {"stop"}},  // half way is off
        {kHostAutomation, 0.51f, {"play"}},
        {kMidiCC, 0.0f, {"stop"}},
        {kHardwareValue, 1.0f, {}},  // the unit's echo moves nothing
        {kInternal, 0.2f, {"stop"}},
    };
    for (const Case& c : cases)
    {
        log.clear();
        Set(c.source, "UrlAudioStreamerPlay", c.value);
        EXPECT_EQ(log, c.calls) << c.source << " " << c.value;
    }
    // A new player replaces the previous one.
    std::vector<std::string> second;
    // The new fader writes to its own vector, so an entry there can only come from the new player.
    mController->SetUrlAudioStreamer(
        std::make_unique<UrlAudioStreamer>(std::make_unique<RecordingFader>(&second), nullptr));
    log.clear();
    Set(kInternal, "UrlAudioStreamerPlay", 0.9f);
    EXPECT_EQ(second, (std::vector<std::string>{"play"}));
    // Removes the player while the vector its fader writes to still exists. The controller belongs
    // to the fixture and outlives both vectors.
    mController->SetUrlAudioStreamer(nullptr);
    Set(kInternal, "UrlAudioStreamerPlay", 0.0f);
    // The entry is still the one "play" from before, so the switch no longer reaches the removed
    // player.
    EXPECT_EQ(second, (std::vector<std::string>{"play"}));
}

// The preset manager asks its controller for a product's information
// record, which the help links read; the controller base knows none.
TEST(ProductInformation, ThePresetManagerGivesTheControllersRecord)
{
    struct Product : BaseController
    {
        nlohmann::json GetProductInformation(int32_t productId) const override
        {
            // Knows product 66 alone and answers with a null record for other ids, as the
            // controller base does.
            return productId == 66 ? nlohmann::json{{"ResourcesUrl", "file:///manual.pdf"}} : nlohmann::json();
        }
    };
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "a product that knows its pages" : "the controller base");
        BaseController* controller = known ? new Product() : new BaseController();
        {
            // The manager works through a plain pointer to the controller. The inner block ends
            // its life before the controller is released.
            PresetManager manager(controller);
            const nlohmann::json info = manager.GetProductInformation(66);
            if (known)
                EXPECT_EQ(info.value("ResourcesUrl", ""), "file:///manual.pdf");
            else
                EXPECT_TRUE(info.is_null());
            // Product 60 is unknown to both controllers, so the null record has to come through
            // unchanged in either round.
            EXPECT_TRUE(manager.GetProductInformation(60).is_null());
        }
        controller->release();
    }
}

} // namespace
} // namespace Korvane::WrapperLib
