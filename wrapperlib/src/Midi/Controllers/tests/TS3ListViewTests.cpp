// The Tastrel mk3 screens that browse and edit, in a tree built from a
// description through the output manager: the preset screen, the lists
// (playlists, the preset menu, the filter page) and the preset edit page, as
// the bytes they send and what they ask of the browser.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysexTestSupport.h"
#include "wrapperlib/Interfaces/tests/FakeMappingController.h"
#include "basictools/Resources.h"
#include "wrapperlib/Midi/Controllers/SysexBrowserTree.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Browser.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ListViews.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ParamScreens.h"
#include "wrapperlib/Midi/OutputHWManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a preset whose pack and instrument id are the same for every caller; id 66 is the one
// kProductIcon is looked up from, so the expected messages can share that icon.
ShownPreset Preset(const std::string& name, const std::string& type, const std::string& subtype)
{
    ShownPreset p;
    p.name = name;
    p.pack = "Factory";
    p.type = type;
    p.subtype = subtype;
    p.instrumentId = 66;
    return p;
}

// The browser side of the keyboard: a result list, filter lists, playlists.
struct ScreensHost : OutputHWManager::Host
{
    std::string GetControllerName() const override { return "Tastrel mk3"; }
    std::optional<uint32_t> FindInternalParam(const std::string&) const override { return std::nullopt; }
    int32_t GetItemCount(uint32_t) const override { return 0; }
    uint64_t GetDataSize(uint32_t) const override { return 0; }
    void WriteParam(uint32_t, const ParamValue&) override {}
    // The index is held within the results, so a step past the end stays on the last preset: 0 + 5
    // gives 2 with three results. The list must not be empty, since the upper bound would then be
    // -1, below the lower one.
    bool SelectEntryByDelta(int32_t delta, std::string& name) override
    {
        index = std::clamp<int32_t>(index + delta, 0, static_cast<int32_t>(results.size()) - 1);
        name = results[static_cast<size_t>(index)].name;
        return true;
    }
    // Copies the browsed result into `loaded` and counts the call, so a test can tell a preset
    // that was merely shown from one that was loaded.
    void LoadSelectedEntry() override
    {
        loaded = results[static_cast<size_t>(index)];
        ++loads;
    }
    ShownPreset GetLoadedPreset() const override { return loaded; }
    ShownPreset GetBrowsedPreset() const override { return results[static_cast<size_t>(index)]; }
    bool IsTwoPartPreset() const override { return loaded.IsTwoPart(); }
    bool HasPresetBrowser() const override { return true; }
    bool HasPresetManager() const override { return true; }
    // A mode without an entry in `lists` gives an empty list. Tests clear an entry to reach the
    // filter page's empty state.
    std::vector<std::string> GetFilterList(int32_t mode) const override
    {
        const auto it = lists.find(mode);
        return it == lists.end() ? std::vector<std::string>() : it->second;
    }
    // Only "Keys" has subtypes here, which lets a test tell a type that opens a subtype list from
    // a known type, such as "Pads", that has none.
    std::vector<std::string> GetSubtypes(const std::string& type) const override
    {
        return type == "Keys" ? std::vector<std::string>{"Piano", "Organ"} : std::vector<std::string>();
    }
    std::vector<std::string> GetPlaylistNames() const override { return playlists; }
    void BrowseFilter(int32_t delta, float) override { filterSteps.push_back(delta); }
    void ValidateFilter(bool pressed) override { filterPushes.push_back(pressed); }
    bool FilterLevelUp() override { return levelUp; }
    void UpdatePresetList() override { ++listUpdates; }
    bool IsPresetModified() const override { return modified; }
    // The part selections and the likes, as the browser hears of them.
    int32_t GetBrowserSelectedPart() const override { return selectedPart; }
    float GetPartSelection() const override { return partSelection; }
    // The loaded preset has part 1 and no other. This decides between the texts "Replacing Part 1"
    // and "Adding Part 2".
    bool LoadedPresetHasPart(int32_t part) const override { return part == 1; }
    void SetBrowserLikedFilter(bool on) override { calls.push_back(on ? "liked filter on" : "liked filter off"); }
    void SetLoadedPresetLiked(bool liked) override { calls.push_back(liked ? "loaded liked" : "loaded unliked"); }
    void ToggleBrowsedPresetLike() override { calls.push_back("toggle browsed"); }
    void ReopenOutputPort() override { calls.push_back("let go"); }
    void SetSplitPointMode(bool on) override { calls.push_back(on ? "split mode on" : "split mode off"); }
    int32_t selectedPart = 0;
    float partSelection = 0.0f;
    std::vector<std::string> calls;

    // "Bright Keys" has an empty subtype on purpose: its second line then falls back to the type.
    std::vector<ShownPreset> results{Preset("Warm Pad", "Pads", "Soft"), Preset("Bright Keys", "Keys", ""),
                                     Preset("Deep Bass", "Bass", "Sub")};
    int32_t index = 0;
    // Initialised from `results`, so it has to be declared after it; members are initialised in
    // the order of declaration.
    ShownPreset loaded = results[0];
    int loads = 0;
    // The keys are filter modes: 0 lists the types, 3 the genres and 4 the banks, as the filter
    // page's tests read them back.
    std::map<int32_t, std::vector<std::string>> lists{{0, {"Bass", "Keys", "Pads"}},
                                                      {3, {"Dark", "Warm"}},
                                                      {4, {"Factory", "Mine"}}};
    std::vector<std::string> playlists{"Gig", "Rehearsal", "Studio", "Club", "Church"};
    std::vector<int32_t> filterSteps;
    std::vector<bool> filterPushes;
    bool levelUp = false;
    int listUpdates = 0;
    bool modified = false;
};

// Four keyboard parameters (ids 1-4) and a bass control (id 9), all at 0.
struct Params : FakeMappingController
{
    Params()
    {
        for (const uint32_t id : {1u, 2u, 3u, 4u, 9u})
            AddParam(id, 0.0f, 0.5f, "dB");
    }
};

// Turns the parameter names of a description into ids of Params. The test description and the
// product's use different names for the same five ids, so one set of parameters serves both. An
// unknown name gives -1.
int32_t ParamId(const std::string& name)
{
    static const std::map<std::string, int32_t> ids{
        {"Low 1", 1}, {"High 1", 2}, {"Low 2", 3}, {"High 2", 4}, {"Bass", 9},
        // the product's
        {"Kbd_Octave", 1}, {"Kbd_Root", 2}, {"Kbd_Scale", 3}, {"Kbd_Src", 4}, {"Preset_Volume", 9}};
    const auto it = ids.find(name);
    return it == ids.end() ? -1 : it->second;
}

// Builds a whole keyboard for one test: the output manager, the screen tree from a description,
// the fake host and parameters, and a record of the bytes sent. Tests act through the manager or a
// slot and then read `sent` or the host's records.
struct TreeRig
{
    explicit TreeRig(const std::string& resources = QV_SYSEX_RESOURCES, const std::string& controller = "TS3 Screens")
    {
        // The resource folder belongs to a process-wide singleton and must be set before the build
        // reads the description. The destructor resets it, so that no later test inherits it.
        Korvane::Resources::GetInstance().SetResourcesFolder(resources + "/");
        // The manager reads `nowNs`, while the tree's timers follow `clock`. A test has to move
        // both by the same amount, as Advance does.
        manager.SetClock([this] { return nowNs; });
        manager.SetSysexTreeBuilder(SysexBrowserTree::MakeBuilder(&params, ParamId));
        built = manager.BuildSysexBrowser(controller, false);
        if (built) {
            browser = static_cast<TS3Browser*>(manager.GetSysexBrowser());
            // Connected after the build, so messages sent while the tree is being built are not
            // recorded. A test that builds again gets another browser and has to connect again if
            // it wants the bytes.
            browser->sendSignal.connect([this](const Bytes& b) { sent.push_back(b); });
        }
    }
    ~TreeRig() { Korvane::Resources::GetInstance().SetResourcesFolder(""); }

    SysexShared& Shared() { return static_cast<SysexBrowserTree*>(manager.GetSysexTree())->GetShared(); }
    template <class T>
    T* Get(const std::string& name)
    {
        // A name missing from the tree throws from `at`; a component of another type gives a null
        // pointer.
        return dynamic_cast<T*>(Shared().components.at(name));
    }
    // Shows the one screen of that name among the browser's screens.
    void Show(const std::string& name)
    {
        for (const auto& child : browser->GetChildren())
            child->SetVisibleFlag(child->GetName() == name);
        Drain();
    }
    // Runs every timer due after `ms` milliseconds.
    void Advance(int64_t ms)
    {
        clock.AdvanceMs(ms);
        nowNs += ms * 1'000'000;
        static_cast<SysexBrowserTree*>(manager.GetSysexTree())->GetRoot().RunDueTimersRecursive();
        manager.AdvanceTimers();
    }
    void Drain()
    {
        // 100 ms is longer than the 66 ms between two screen updates, so an update held back goes
        // out now and is cleared with the rest, instead of turning up in the next check.
        Advance(100);
        sent.clear();
    }
    // Picks the recorded messages by their first byte, the command, and keeps their order, so
    // `back()` is the latest state shown by that command.
    std::vector<Bytes> Sent(uint8_t command) const
    {
        std::vector<Bytes> out;
        for (const Bytes& b : sent)
            if (!b.empty() && b[0] == command)
                out.push_back(b);
        return out;
    }
    void Turn(int32_t delta) { manager.OfferBrowse(BrowseStep{delta, 0.0f}); }
    // A full push is a press and a release. Both are needed, because a screen may act on either
    // one; the preset screen loads on the release.
    void Push()
    {
        manager.OfferValidate(true);
        manager.OfferValidate(false);
    }

    DrivenClock clock;
    int64_t nowNs = 1'000'000'000;
    // The manager points to the host and the tree's screens listen to `params`, so both are
    // declared before the manager: members are destroyed in reverse, and the manager with its tree
    // goes first.
    ScreensHost host;
    Params params;
    OutputHWManager manager{&host};
    bool built = false;
    TS3Browser* browser = nullptr;
    std::vector<Bytes> sent;
};

// The two text lines take keys 0 and 3, which leaves room for each line's colour fields, and the
// left icon goes to key 6. Without `left` the icon field is left out altogether.
Bytes TwoLines(uint16_t command, const std::string& l1, const std::string& l2, std::optional<uint8_t> left)
{
    // the message holds views of the lines' texts
    const TS3Line line1{l1, 0, false};
    const TS3Line line2{l2, 0, false};
    TS3Message m(command);
    m.SetLineFields(0, line1).SetLineFields(3, line2);
    if (left)
        m.SetField(6, TS3Message::Byte{*left});
    return m.Serialise();
}

// The lookup result is dereferenced unchecked, so instrument id 66 must have an icon. It runs
// once, before the tests.
const uint8_t kProductIcon = static_cast<uint8_t>(*TS3Messages::InstrumentIconFromId(66));

TEST(TS3BrowsePresetsScreen, ShowsTheLoadedOrBrowsedPresetAndLoadsOnTheRelease)
{
    struct Case
    {
        const char* what;
        int32_t turn;
        bool dirty;
        Bytes shown;
    };
    // The asterisk needs both a dirty state and the loaded preset on display, so the third case is
    // dirty but shows no mark. Five turns over three presets end on the last one.
    const Case cases[] = {
        {"the loaded preset with its subtype", 0, false, TwoLines(16, "Warm Pad", "Soft", kProductIcon)},
        {"the loaded preset marked modified", 0, true, TwoLines(16, "Warm Pad*", "Soft", kProductIcon)},
        {"a browsed preset is never marked; no subtype shows the type", 1, true,
         TwoLines(16, "Bright Keys", "Keys", kProductIcon)},
        {"the list's end holds", 5, false, TwoLines(16, "Deep Bass", "Sub", kProductIcon)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeRig r;
        ASSERT_TRUE(r.built);
        r.manager.SetPresetDirty(c.dirty);
        r.manager.RefreshPresetDisplay(false);
        for (int i = 0; i < c.turn; ++i)
            r.Turn(1);
        // Turns arrive faster than the screen is updated, so the time is moved on and the last
        // message of command 16 is the one compared.
        r.Advance(100);
        ASSERT_FALSE(r.Sent(16).empty());
        EXPECT_EQ(r.Sent(16).back(), c.shown);
        EXPECT_EQ(r.host.loads, 0) << "turning shows presets without loading them";
    }

    TreeRig r;
    r.manager.RefreshPresetDisplay(false);
    r.Turn(1);
    r.manager.OfferValidate(true);
    // The wait of 400 ms is longer than the load delay of 300 ms, so a timer started by the press
    // would have fired before the check.
    r.Advance(400);
    EXPECT_EQ(r.host.loads, 0) << "the press does nothing";
    r.manager.OfferValidate(false);
    // Stopping 1 ms short and then stepping 1 ms pins the delay to exactly 300 ms after the
    // release.
    r.Advance(299);
    EXPECT_EQ(r.host.loads, 0);
    r.Advance(1);
    EXPECT_EQ(r.host.loads, 1) << "the release loads 300 ms later";
    EXPECT_EQ(r.host.loaded.name, "Bright Keys");
}

// Back on the presets the keyboard shows the preset it showed before, as
// the preset manager has it now: marked as browsed when another preset was
// loaded meanwhile, and with the manager's modified state.
TEST(TS3BrowsePresetsScreen, ReturningToThePresetsComparesTheLastPresetWithTheLoadedOne)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    // Makes "Warm Pad" the last preset shown while it is also the loaded one, so the difference
    // found at the end comes from the change below.
    r.manager.ShowPreset(r.host.loaded, false, true);
    ASSERT_FALSE(r.manager.IsBrowsedDiffers());
    r.browser->SetState(TS3Browser::kBrowsingFilters, false);
    // The load happens behind the keyboard's back while it is on the filters: nothing is told to
    // the manager, which has to ask the host on the way back.
    r.host.loaded = r.host.results[2];
    r.host.modified = true;
    r.browser->GoToBrowsingPresets();
    EXPECT_EQ(r.manager.GetLastPreset().name, "Warm Pad");
    EXPECT_TRUE(r.manager.IsBrowsedDiffers());
    EXPECT_TRUE(r.manager.IsPresetDirty());
}

// The browser's liked slots: the liked filter reaches the preset browser;
// the like of the preset on display is toggled, the browsed one's by the
// browser, the loaded one's from the value last shown.
TEST(TS3Browser, TheLikedSlotsReachThePresetBrowser)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    CallSlot<void(int)>(*r.browser, "SetLikedFilter", 1);
    CallSlot<void(int)>(*r.browser, "SetLikedFilter", 0);
    // The preset is shown as liked and then changed in the host. Toggling the shown value gives
    // "loaded unliked"; toggling the host's present value would give "loaded liked".
    r.host.loaded.liked = true;
    r.manager.RefreshPresetDisplay(false);
    r.host.loaded.liked = false;  // changed since it was shown
    CallSlot<void()>(*r.browser, "LikeHighlightedPreset");
    // One step away from the loaded preset makes the next like go to the browsed preset, through
    // the toggle call, with no value passed.
    r.Turn(1);
    ASSERT_TRUE(r.manager.IsBrowsedDiffers());
    CallSlot<void()>(*r.browser, "LikeHighlightedPreset");
    EXPECT_EQ(r.host.calls,
              (std::vector<std::string>{"liked filter on", "liked filter off", "loaded unliked", "toggle browsed"}));
}

// The split shortcut turns the parameter mapping's split-point mode on
// while it is held.
TEST(TS3Browser, TheSplitShortcutSetsTheMappingsSplitPointMode)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    // The slots are called by name with the signature given in the template argument, as a
    // connection from the description would reach them; 1 is the press and 0 the release.
    CallSlot<void(int)>(*r.browser, "SplitShortcutPressed", 1);
    CallSlot<void(int)>(*r.browser, "SplitShortcutPressed", 0);
    EXPECT_EQ(r.host.calls, (std::vector<std::string>{"split mode on", "split mode off"}));
}

// "back" in the presets state: a browsed preset gives way to the loaded
// one; with the loaded preset on display the keyboard is let go.
TEST(TS3Browser, BackOnThePresetsShowsTheLoadedPresetOrLetsTheKeyboardGo)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    r.manager.RefreshPresetDisplay(false);
    r.Turn(1);
    ASSERT_TRUE(r.manager.IsBrowsedDiffers());
    // The first "back" drops the browsed preset and must not reach the port; the host's empty call
    // list shows that. The second finds the loaded preset on display and lets go.
    CallSlot<void()>(*r.browser, "UndoState");
    EXPECT_FALSE(r.manager.IsBrowsedDiffers());
    EXPECT_EQ(r.manager.GetLastPreset().name, "Warm Pad");
    EXPECT_TRUE(r.host.calls.empty());
    CallSlot<void()>(*r.browser, "UndoState");
    EXPECT_EQ(r.host.calls, std::vector<std::string>{"let go"});
}

// A part to add or replace: the browser hears the part (0-2 only) and the
// text, the add-part button its label, and goes to adding the part.
TEST(TS3Browser, AddingOrReplacingAPartReachesTheBrowser)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    SignalRecorder rec;
    // The recorder writes each signal as its tag, a colon and the value into one list, so the
    // check covers the order of the signals as well as their values.
    rec.Listen(*r.browser, "HotswappedSlotChanged", "Int", "slot");
    rec.Listen(*r.browser, "SetTextForAddOrReplaceSlot", "Text", "text");
    rec.Listen(*r.browser, "SetTextAddPartButton", "Text", "button");
    r.host.selectedPart = 1;
    r.manager.ShowAddOrReplacePart(1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"slot:1", "text:Replacing Part 1", "button:ADD P2"}));
    EXPECT_EQ(r.browser->GetState(), TS3Browser::kAddingOrReplacingPart);
    rec.events.clear();
    // The argument 3 is outside 0 to 2, so no slot signal is sent. The text still names part 2,
    // which comes from the host's selected part, and says "Adding" because the preset lacks that
    // part.
    r.host.selectedPart = 2;
    r.manager.ShowAddOrReplacePart(3);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"text:Adding Part 2", "button:ADD P2"}));
    EXPECT_EQ(r.manager.GetPartActionText(), "Adding Part 2");
}

// The part chosen on the keyboard reaches the browser's controlled slot on
// a keyboard with a screen tree; a liked message is the browser's too.
TEST(TS3Browser, ThePartSelectionAndTheLikeReachTheBrowser)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    SignalRecorder rec;
    rec.Listen(*r.browser, "ControlledSlotChanged", "Int", "slot");
    rec.Listen(*r.browser, "LikeChanged", "Int", "like");
    // The selection is a fraction of the parameter's range; two thirds comes out as slot 2.
    r.host.partSelection = 2.0f / 3.0f;
    r.manager.OnPartSelectionChanged();
    EXPECT_EQ(rec.events, std::vector<std::string>{"slot:2"});
    rec.events.clear();
    EXPECT_TRUE(r.manager.ShowLiked(true, "Warm Pad"));
    EXPECT_EQ(rec.events, std::vector<std::string>{"like:1"});
}

TEST(TS3BrowsePresetsScreen, SplitPromptAndThePartScreensIcons)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    auto* screen = r.Get<TS3BrowsePresetsScreen>("Presets");
    r.manager.RefreshPresetDisplay(false);
    r.Drain();
    // The prompt takes the place of the second line while the preset's name and icon stay.
    CallSlot<void(int)>(*screen, "DisplaySplitShortcut", 1);
    EXPECT_EQ(r.sent.back(), TwoLines(16, "Warm Pad", TS3BrowsePresetsScreen::kSplitPrompt, kProductIcon));
    CallSlot<void(int)>(*screen, "SetSelectedIcon", 5);
    EXPECT_EQ(screen->GetSelectedIcon(), 0) << "an icon beyond 2 selects none";

    // a part's screen shows the one instrument on both sides and keeps its line 2
    r.Show("Part");
    auto* part = r.Get<TS3BrowsePresetsScreen>("Part");
    EXPECT_TRUE(part->IsHotswapSlot());
    r.manager.RefreshPresetDisplay(false);
    r.Advance(100);
    const Bytes both = TS3Message(17)
                           .SetLineFields(0, {"Warm Pad", 0, false})
                           .SetLineFields(3, {"", 0, false})
                           .SetField(6, TS3Message::Byte{kProductIcon})
                           .SetField(7, TS3Message::Byte{kProductIcon})
                           .SetField(8, TS3Message::Byte{0})
                           .Serialise();
    ASSERT_FALSE(r.Sent(17).empty());
    EXPECT_EQ(r.Sent(17).back(), both);
    r.Turn(1);
    // The release alone is sent and no time passes before the check, so the load cannot come from
    // the delayed path of the preset screen.
    r.manager.OfferValidate(false);
    EXPECT_EQ(r.host.loads, 1) << "a part's screen validates at once";
}

TEST(TS3ListView, TheEncoderMovesTheCursorWithinTheRows)
{
    struct Case
    {
        std::vector<std::string> playlists;
        uint64_t from;
        int32_t turn;
        uint64_t cursor;
    };
    const std::vector<std::string> five{"Gig", "Rehearsal", "Studio", "Club", "Church"};
    // A turn stops at either end: 1 - 3 stops at 0, and 0 + 10 at 4, the last of five rows. An
    // empty list keeps the cursor at 0.
    const Case cases[] = {
        {five, 1, -3, 0},
        {five, 0, 10, 4},
        {five, 2, 1, 3},
        {{}, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        TreeRig r;
        r.host.playlists = c.playlists;
        // The rig has already built its tree with the default playlists. Building again lets the
        // view take the case's names, and the browser pointer has to be fetched anew because it
        // belonged to the earlier tree.
        r.manager.BuildSysexBrowser("TS3 Screens", true);
        r.browser = static_cast<TS3Browser*>(r.manager.GetSysexBrowser());
        ASSERT_NE(r.browser, nullptr);
        r.Show("Playlists");
        auto* view = r.Get<TS3PlaylistView>("Playlists");
        // The start is reached by turning as well, so the view gets there by its normal route.
        if (c.from != 0)
            r.Turn(static_cast<int32_t>(c.from));
        r.Turn(c.turn);
        EXPECT_EQ(view->GetList().cursor, c.cursor);
    }
}

TEST(TS3ListView, AMoveBeyondTheWindowSendsOnlyTheRowThatEntersIt)
{
    TreeRig r;
    r.host.playlists = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    r.manager.BuildSysexBrowser("TS3 Screens", true);
    r.browser = static_cast<TS3Browser*>(r.manager.GetSysexBrowser());
    // The rig's connection was made to the browser of the first build, so the new one needs its
    // own for the bytes to be recorded.
    r.browser->sendSignal.connect([&r](const Bytes& b) { r.sent.push_back(b); });
    r.Show("Playlists");
    auto* view = r.Get<TS3PlaylistView>("Playlists");
    EXPECT_EQ(view->GetList().title, "Playlists");
    // Ten rows and a window of seven: cursor 3 still shows rows 0 to 6, so just the cursor field
    // is sent.
    r.Turn(3);
    ASSERT_EQ(r.sent.size(), 1u) << "inside the window: the cursor alone";
    EXPECT_EQ(r.sent[0], TS3Message(21).SetField(3, TS3Message::Word{3}).Serialise());
    r.sent.clear();
    // Cursor 4 moves the window to rows 1 to 7. Row 7 enters at the bottom, and its message
    // carries the new cursor.
    r.Turn(1);
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0], view->GetList().AppendMsg(7, view->GetList().rows[7], uint16_t{4}));

    ControllersLog log;
    CallSlot<void()>(*view, "DisplayScreen");
    r.Push();
    EXPECT_TRUE(log.All().empty()) << "choosing a playlist logs a warning only";
}

TEST(TS3MoreMenu, RowsFollowTheLoadedPresetAndLeadToTheirStates)
{
    struct Case
    {
        bool twoParts;
        std::vector<std::string> rows;
        uint64_t chosen;
        uint64_t state;
    };
    // `chosen` is a row index, so its meaning depends on the row set: index 2 is the keyboard
    // settings for a single preset, which lead to the edit state, and the removal of part 2 for a
    // two-part one.
    const Case cases[] = {
        {false, {"EDIT PRESET", "ADD PART 2", "KEYBOARD SETTINGS"}, 0, TS3Browser::kEditingPreset},
        {false, {"EDIT PRESET", "ADD PART 2", "KEYBOARD SETTINGS"}, 2, TS3Browser::kEditingPreset},
        {true, {"EDIT PRESET", "REPLACE PARTS", "REMOVE PART 2", "KEYBOARD SETTINGS"}, 2, TS3Browser::kRemovingPart2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        TreeRig r;
        // The preset is changed before the menu is shown, and the rows and the title read
        // afterwards must follow it. The title is the name in capitals.
        r.host.loaded.name = "Night Drive";
        if (c.twoParts) {
            // A two-part preset has the multi flag and an instrument id for each part; these make
            // the menu offer replacing and removing parts.
            r.host.loaded.instrumentId = 60;
            r.host.loaded.multi = true;
            r.host.loaded.part1Id = 66;
            r.host.loaded.part2Id = 66;
        }
        auto* menu = r.Get<TS3MoreMenu>("More");
        r.Show("More");
        std::vector<std::string> rows;
        for (const auto& row : menu->GetList().rows)
            rows.push_back(row.text);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(menu->GetList().title, "NIGHT DRIVE");
        r.Turn(static_cast<int32_t>(c.chosen));
        r.Push();
        EXPECT_EQ(r.browser->GetState(), c.state);
    }
}

TEST(TS3BrowseFiltersScreen, FilterHeadingsChooseTheModeAndItsRows)
{
    struct Case
    {
        std::vector<std::string> headings;
        TS3BrowseFiltersScreen::Mode mode;
        const char* title;
        std::vector<std::string> rows;
        std::optional<uint8_t> sideIcon;
    };
    // The headings of a case are sent in order and the state after the last is checked. "Pads"
    // after "Keys" changes nothing, since it has no subtypes here. "Strings" is unknown and leaves
    // the mode as it was. The side icon is set for subtype lists alone and is the code of their
    // type.
    const Case cases[] = {
        {{"Characteristics"}, TS3BrowseFiltersScreen::kGenres, "GENRES", {"Dark", "Warm"}, std::nullopt},
        {{"Sound Banks"}, TS3BrowseFiltersScreen::kBanks, "BANKS", {"Factory", "Mine"}, std::nullopt},
        {{"Keys"}, TS3BrowseFiltersScreen::kSubtypes, "Keys", {"Piano", "Organ"},
         static_cast<uint8_t>(TS3Messages::TypeCodeFromName("Keys"))},
        {{"Keys", "Pads"}, TS3BrowseFiltersScreen::kSubtypes, "Keys", {"Piano", "Organ"},
         static_cast<uint8_t>(TS3Messages::TypeCodeFromName("Keys"))},
        {{"Strings"}, TS3BrowseFiltersScreen::kTypes, "TYPES", {"Bass", "Keys", "Pads"}, std::nullopt},
        {{"Genres", "Strings"}, TS3BrowseFiltersScreen::kGenres, "GENRES", {"Dark", "Warm"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headings.back());
        TreeRig r;
        r.Show("Filters");
        auto* filters = r.Get<TS3BrowseFiltersScreen>("Filters");
        ControllersLog log;
        for (const std::string& heading : c.headings)
            r.manager.ShowBrowseEntry({"", heading, "", false});
        EXPECT_EQ(filters->GetMode(), c.mode);
        EXPECT_EQ(filters->GetList().title, c.title);
        std::vector<std::string> rows;
        for (const auto& row : filters->GetList().rows)
            rows.push_back(row.text);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(filters->GetList().sideIcon, c.sideIcon);
        if (c.headings.back() == "Strings") {
            // The reason logged depends on where the page was: from the types the heading is taken
            // for a type, from the genres for a mode. The page does not move in either case, so
            // its final mode tells which reason to look for.
            const char* why = c.mode == TS3BrowseFiltersScreen::kTypes ? ": unknown type" : ": unknown mode";
            EXPECT_TRUE(log.Contains(std::string("Cannot set filtering mode to Strings") + why)) << log.All();
        }
    }

    // the types carry their codes; a rebuild keeps the highlighted entry
    TreeRig r;
    r.Show("Filters");
    auto* filters = r.Get<TS3BrowseFiltersScreen>("Filters");
    ASSERT_EQ(filters->GetList().rows.size(), 3u);
    EXPECT_EQ(filters->GetList().rows[1].icon, static_cast<uint8_t>(TS3Messages::TypeCodeFromName("Keys")));
    // "Pads" is row 2 of Bass, Keys, Pads. The rebuild fills the rows again and has to find the
    // same entry instead of going back to row 0.
    r.manager.ShowBrowseEntry({"Pads", "Types", "", false});
    EXPECT_EQ(filters->GetList().cursor, 2u);
    filters->Rebuild();
    EXPECT_EQ(filters->GetList().cursor, 2u);
}

TEST(TS3BrowseFiltersScreen, TheEncoderBrowsesTheFiltersAndBackLeavesThem)
{
    TreeRig r;
    r.Show("Filters");
    auto* filters = r.Get<TS3BrowseFiltersScreen>("Filters");
    // Unlike the playlists, this page hands the step to the browser, which answers with the entry
    // it has reached; that answer, imitated by ShowBrowseEntry below, is what moves the cursor.
    r.Turn(2);
    EXPECT_EQ(r.host.filterSteps, std::vector<int32_t>{2}) << "the browser moves its selection";
    r.manager.ShowBrowseEntry({"Pads", "Types", "", false});
    // The push passes both halves to the host and stores the highlighted entry under the present
    // filter category, ready to be restored later.
    r.Push();
    EXPECT_EQ(r.host.filterPushes, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.manager.GetRememberedFilter(r.manager.GetFilterCategory()), "Pads");

    // entering the page again restores the remembered entry
    r.manager.SetFilterRestorePending(true);
    r.host.filterSteps.clear();
    // The browser reports "Bass", row 0, but "Pads", row 2, is remembered. The page puts its
    // cursor on 2 and sends the browser the difference, 2 - 0 = 2, so both stand on the same
    // entry. The pending flag is then cleared, so this happens once per entry to the page.
    r.manager.ShowBrowseEntry({"Bass", "Types", "", false});
    EXPECT_EQ(filters->GetList().cursor, 2u);
    EXPECT_EQ(r.host.filterSteps, std::vector<int32_t>{2});
    EXPECT_FALSE(r.manager.IsFilterRestorePending());

    // back: one level up is taken; at the top the list is refreshed and the
    // press goes on
    r.browser->SetState(TS3Browser::kBrowsingFilters, false);
    r.host.levelUp = true;
    EXPECT_TRUE(r.manager.DeliverSysexEvent(SysexEvent::BackButton(true)));
    r.host.levelUp = false;
    // At the top level the event is reported as not taken, so whoever delivers it can go on with
    // it. The update count of 1 shows that the earlier press, one level up, did not refresh the
    // list.
    EXPECT_FALSE(r.manager.DeliverSysexEvent(SysexEvent::BackButton(true)));
    EXPECT_EQ(r.host.listUpdates, 1);
    EXPECT_FALSE(r.manager.DeliverSysexEvent(SysexEvent::BackButton(false)));

    // no entries: the empty page, and back returns to the presets
    r.host.lists[0].clear();
    filters->UpdateContent(false);
    EXPECT_FALSE(filters->HasEntries());
    r.Drain();
    filters->Display(false);
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0], TS3Message(13)
                             .SetLineFields(0, {"No presets found", 0xFF000000u, true})
                             .SetLineFields(3, {"CLEAR BROWSING FILTERS", 0, false})
                             .Serialise());
    // With no entries the press is taken and changes the state, although the host still reports no
    // level to go up, as in the refused press above.
    EXPECT_TRUE(r.manager.DeliverSysexEvent(SysexEvent::BackButton(true)));
    EXPECT_EQ(r.browser->GetState(), TS3Browser::kBrowsingPresets);
}

TEST(TS3EditPresetScreen, ControlsChooseTheLinesAndControlThreeTheSplitLayout)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    r.manager.RefreshPresetDisplay(false);
    r.Show("Edit");
    auto* edit = r.Get<TS3EditPresetScreen>("Edit");
    SignalRecorder rec;
    rec.Listen(*edit, "HasActiveControl", "Int", "active");
    ControllersLog log;

    // The controls are 0 to 3. A number outside that range is logged and the active control stays
    // as it was.
    CallSlot<void(int)>(*edit, "SetActiveControl", 4);
    EXPECT_EQ(edit->GetActiveControl(), 0);
    EXPECT_TRUE(log.Contains("[SYXML] TS3 Param Control Screen Edit - Trying to update the active control with a "
                             "non existing value 4"));

    struct Case
    {
        const char* what;
        int control;
        int value;
        TS3Line line1;
        TS3Line line2;
        uint16_t command;
    };
    // The cases run in order on one page, so each starts from the state left by the one before. A
    // value of 0 turns the control off; other values choose its parameter, counting from 1.
    // Turning control 0 off brings back the preset, with command 16 in place of 14.
    const Case cases[] = {
        {"control 3 on: the keyboard colour on line 1", 3, 2, {"", 0xFFFFFFFFu, true}, {"PART 1 OCTAVE", 0xFF00FF00u, true},
         14},
        {"control 0 on", 0, 3, {"", 0, false}, {"TREBLE", 0xFF00FF00u, true}, 14},
        {"control 0 off: the preset", 0, 0, {"Warm Pad", 0, false}, {"Soft", 0xFF0000FFu, true}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.events.clear();
        CallSlot<void(int)>(*edit, "SetActiveControl", c.control);
        CallSlot<void(int, int)>(*edit, "SetControlActiveParam", c.control, c.value);
        EXPECT_EQ(edit->GetLine(0).text, c.line1.text);
        EXPECT_EQ(edit->GetLine(0).hasColour, c.line1.hasColour);
        EXPECT_EQ(edit->GetLine(0).colour, c.line1.colour);
        EXPECT_EQ(edit->GetLine(1).text, c.line2.text);
        EXPECT_EQ(edit->GetLine(1).hasColour, c.line2.hasColour);
        EXPECT_EQ(edit->GetLine(1).colour, c.line2.colour);
        EXPECT_EQ(rec.events.back(), c.value != 0 ? "active:1" : "active:0");
        r.Advance(100);
        ASSERT_FALSE(r.sent.empty());
        EXPECT_EQ(r.sent.back()[0], c.command);
    }
    CallSlot<void(int, int)>(*edit, "SetControlActiveParam", 3, 5);
    EXPECT_TRUE(log.Contains("Trying to set an active parameter that does not exists 5 for control 3"));

    // a value text is taken only by the control whose value it belongs to
    CallSlot<void(int, int)>(*edit, "SetControlActiveParam", 0, 1);
    CallSlot<void(const std::string&, int, int)>(*edit, "SetParamValue", "+2", 0, 1);
    EXPECT_EQ(edit->GetControlText(0), "");
    CallSlot<void(const std::string&, int, int)>(*edit, "SetParamValue", "+2", 0, 0);
    EXPECT_EQ(edit->GetControlText(0), "+2");
    EXPECT_EQ(edit->GetLine(0).text, "+2");

    // control 3 off: the split layout from the keyboard parameters; a single
    // preset sends 0 for part 2
    r.params.Change(1, 36.0f / 127.0f);
    r.params.Change(3, 60.0f / 127.0f);
    CallSlot<void(int)>(*edit, "SetActiveControl", 3);
    CallSlot<void(int, int)>(*edit, "SetControlActiveParam", 3, 0);
    EXPECT_TRUE(edit->IsKeyboardScreenShown());
    r.Advance(100);
    // The upper limit of part 1 is 127 because its parameter has not changed, so the screen keeps
    // its starting value.
    EXPECT_EQ(r.sent.back(),
              TS3Messages::MakeSplitPointMessage(36, 127, 0, 0, "HOLD", "KEYBOARD", 6, "TO SET SPLIT POINT", false));
    // While the shortcut is held the key limits stay and the hint's texts give way to a single
    // prompt.
    CallSlot<void(int)>(*edit, "DisplaySplitShortcut", 1);
    r.Advance(100);
    EXPECT_EQ(r.sent.back(), TS3Messages::MakeSplitPointMessage(36, 127, 0, 0, "PRESS A KEY TO SPLIT", "", 0, "", false));

    // with the control off the encoder is swallowed; back returns to the presets
    r.browser->SetState(TS3Browser::kEditingPreset, false);
    // The event counts as taken and the host's index stays at 0, so the turn does not fall through
    // to browsing presets while the edit page is open.
    EXPECT_TRUE(r.manager.DeliverSysexEvent(SysexEvent::EncoderTurn(1, 0.0f)));
    EXPECT_EQ(r.host.index, 0);
    EXPECT_TRUE(r.manager.DeliverSysexEvent(SysexEvent::BackButton(true)));
    EXPECT_EQ(r.browser->GetState(), TS3Browser::kBrowsingPresets);
}

TEST(TS3EditPresetScreen, AnEncoderTurnReachesTheParameterAndItsValueTheScreenOncePer66Ms)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    r.Show("Edit");
    auto* edit = r.Get<TS3EditPresetScreen>("Edit");
    // Control 0 is put on its first parameter, the bass, and the button below makes the encoder
    // turn that same parameter. Without both, the value text would have no line to appear on.
    CallSlot<void(int, int)>(*edit, "SetControlActiveParam", 0, 1);
    r.manager.OnScreenButton(0, true);
    r.manager.OnScreenButton(0, false);  // the bass button goes on
    r.Drain();

    // Ten turns, 1 ms apart, take 10 ms in all and stay inside one 66 ms window. The timers run
    // after each turn, so an update that was due too early would show up in the count.
    for (int i = 0; i < 10; ++i) {
        r.Turn(1);
        r.clock.AdvanceMs(1);
        r.nowNs += 1'000'000;
        static_cast<SysexBrowserTree*>(r.manager.GetSysexTree())->GetRoot().RunDueTimersRecursive();
    }
    EXPECT_EQ(r.params.turns, std::vector<FakeMappingController::Turn>(10, {9, 1, 0.0f}))
        << "every turn reached the parameter";
    // The control's text is already current although the screen has been sent one message; the
    // limit applies to the sending and not to the value.
    EXPECT_EQ(edit->GetControlText(0), "10") << "the button's value text, without its unit";
    EXPECT_EQ(r.Sent(14).size(), 1u) << "the first change at once";
    // 100 ms takes the clock past the end of the window. The second message carries the final 10,
    // so the values in between are dropped and the last one is not.
    r.Advance(100);
    ASSERT_EQ(r.Sent(14).size(), 2u) << "the last at the end of the window";
    EXPECT_EQ(r.Sent(14).back(), TS3Message(14)
                                     .SetLineFields(0, {"10", 0, false})
                                     .SetLineFields(3, {"BASS", 0xFF00FF00u, true})
                                     .Serialise());
}

// How many listeners follow each of the four keyboard parameters.
std::vector<size_t> KeyboardListeners(const Params& params)
{
    std::vector<size_t> counts;
    for (const uint32_t id : {1u, 2u, 3u, 4u})
        counts.push_back(params.ListenerCount(id));
    return counts;
}

TEST(TS3EditPresetScreen, FollowsItsFourKeyboardParametersUntilItGoes)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    // The tree has an edit page that follows the same parameters, so the counts are compared with
    // this starting point and not with zero.
    const std::vector<size_t> before = KeyboardListeners(r.params);  // the tree's own edit page
    {
        TS3EditPresetScreen edit("Edit 2", &r.manager, &r.params, {1, 2, 3, 4});
        EXPECT_EQ(KeyboardListeners(r.params), std::vector<size_t>({before[0] + 1, before[1] + 1, before[2] + 1,
                                                                     before[3] + 1}));
        // Index 1 belongs to the second id given, so the change of parameter 2 to 100 / 127
        // arrives there as 100. Index 0 stays at 0 and index 3 at 127, the starting values of a
        // low and a high limit.
        r.params.Change(2, 100.0f / 127.0f);
        r.params.Change(9, 1.0f);  // not one of its own
        EXPECT_EQ(edit.GetKeyboardValue(0), 0);
        EXPECT_EQ(edit.GetKeyboardValue(1), 100);
        EXPECT_EQ(edit.GetKeyboardValue(3), 127) << "a value not heard of keeps its start";
    }
    EXPECT_EQ(KeyboardListeners(r.params), before);
    // A listener left behind would be called here on a screen that no longer exists.
    r.params.Change(2, 0.5f);  // reaches no destroyed screen
}

TEST(TS3EditPresetScreen, AKeyboardParameterTheControllerLacksOrNoControllerFailsTheBuild)
{
    TreeRig r;
    ASSERT_TRUE(r.built);
    const std::vector<size_t> before = KeyboardListeners(r.params);
    const struct
    {
        std::vector<int32_t> ids;
        IMappingController* controller;
        const char* error;
    } cases[] = {
        {{1, 2, 3, -1}, &r.params, "TS3EditPresetScreen - Unknown keyboard parameter"},
        {{1, 2, 3, 5}, &r.params, "TS3EditPresetScreen - Unknown keyboard parameter"},
        {{1, 2, 3, 4}, nullptr, "TS3EditPresetScreen - Unknown keyboard parameter"},
        {{1, 2, 3}, nullptr, "Invalid number of keyboard parameters"},
    };
    for (const auto& c : cases) {
        try {
            TS3EditPresetScreen edit("Edit 2", &r.manager, c.controller, c.ids);
            // Reached when the constructor does not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted " << c.error;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // In the first two cases ids 1 to 3 are valid and the fourth is not, so any listener added
        // before the error has to be taken off again when construction fails.
        EXPECT_EQ(KeyboardListeners(r.params), before) << "nothing is left following the parameters";
    }
}

// Reads the component's own visible flag; an unknown page name throws, so a misspelt page in a
// step cannot pass as hidden.
bool Shown(TreeRig& r, const std::string& name) { return r.Shared().components.at(name)->IsVisible(); }

TEST(ProductDescription, TheKeysWalkThePagesOfTheProductsDescription)
{
    ControllersLog log;
    TreeRig r(QV_PRODUCT_RESOURCES, "Tastrel mk3");
    ASSERT_TRUE(r.built) << log.All();
    // The builder reports problems with a description under this tag, so a count of 0 means it was
    // read without complaint. The same count is checked again after the walk.
    EXPECT_EQ(log.Count("[SYXML]"), 0) << log.All();
    r.manager.RefreshPresetDisplay(false);
    r.Advance(100);
    ASSERT_FALSE(r.Sent(16).empty());
    EXPECT_EQ(r.Sent(16).back(), TwoLines(16, "Warm Pad", "Soft", kProductIcon));

    struct Step
    {
        const char* what;
        std::function<void(TreeRig&)> act;
        const char* page;
        uint64_t state;
    };
    // Makes a step that presses and releases one screen button. The index is captured by value,
    // because the step runs long after this call has returned.
    auto key = [](int32_t index) {
        return [index](TreeRig& r) {
            r.manager.OnScreenButton(index, true);
            r.manager.OnScreenButton(index, false);
        };
    };
    auto back = [](TreeRig& r) {
        r.manager.OnBackButton(true);
        r.manager.OnBackButton(false);
    };
    // The steps share one rig, and each starts on the page the previous one left, so their order
    // matters. The menu and the playlists change the page without changing the state, which is why
    // both are checked.
    const Step steps[] = {
        {"start", [](TreeRig&) {}, "Presets screen", TS3Browser::kBrowsingPresets},
        {"MORE", key(3), "More menu", TS3Browser::kBrowsingPresets},
        {"back", back, "Presets screen", TS3Browser::kBrowsingPresets},
        {"PLAYLISTS", key(2), "Playlists screen", TS3Browser::kBrowsingPresets},
        {"FILTERS", key(1), "Filters screen", TS3Browser::kBrowsingFilters},
        {"GENRES", key(5), "Filters screen", TS3Browser::kBrowsingFilters},
        {"PRESETS", key(0), "Presets screen", TS3Browser::kBrowsingPresets},
        {"MORE, then EDIT PRESET",
         [key](TreeRig& r) {
             // The menu opens with its cursor on the first row, EDIT PRESET, so a push without a
             // turn chooses it.
             key(3)(r);
             r.Push();
         },
         "Edit screen", TS3Browser::kEditingPreset},
        {"VOLUME on the edit page", key(7), "Edit screen", TS3Browser::kEditingPreset},
        {"back", back, "Presets screen", TS3Browser::kBrowsingPresets},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(r);
        // Lets delayed work of the step finish before the pages are looked at, and before the next
        // step acts.
        r.Advance(100);
        EXPECT_TRUE(Shown(r, s.page));
        // Exactly one page may be visible, so all the others are checked too; a page that stayed
        // visible under the new one would fail here.
        for (const char* other : {"Presets screen", "Filters screen", "Part screen", "Remove screen", "Edit screen",
                                  "Playlists screen", "More menu"})
            if (std::string(other) != s.page) {
                EXPECT_FALSE(Shown(r, other)) << other;
            }
        EXPECT_EQ(r.browser->GetState(), s.state);
    }
    EXPECT_EQ(log.Count("[SYXML]"), 0) << log.All();
}

} // namespace
