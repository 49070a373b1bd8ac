// The output manager with a screen tree: built from the controller's
// description found among the resource folders, events routed to it and
// its messages written into the display parameter; a broken description or
// one without a browser leaves the keyboard on the plain screens.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysexTestSupport.h"
#include "basictools/Resources.h"
#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"
#include "wrapperlib/Midi/Controllers/SysexBrowserTree.h"
#include "wrapperlib/Midi/OutputHWManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the keyboard's host: it knows a single parameter, the display under id 100, and
// records what the manager does to it so that tests can compare whole messages.
struct KeyboardHost : OutputHWManager::Host
{
    std::string GetControllerName() const override { return name; }
    std::optional<uint32_t> FindInternalParam(const std::string& n) const override
    {
        if (n == "Hardware Display")
            return 100;
        return std::nullopt;
    }
    int32_t GetItemCount(uint32_t) const override { return 0; }
    uint64_t GetDataSize(uint32_t) const override { return 256; }
    void WriteParam(uint32_t id, const ParamValue& value) override
    {
        // Writes to other parameters are left out, so display holds nothing but screen messages in
        // the order they were sent.
        if (id != 100)
            return;
        const void* bytes = nullptr;
        uint32_t size = 0;
        value.GetData(bytes, size);
        const auto* data = static_cast<const uint8_t*>(bytes);
        // The bytes are copied because the pointer comes from a value that is only lent for this
        // call, while tests read them later.
        display.emplace_back(data, data + size);
    }
    void SetKeyboardBrowsing(bool on) override { browsing.push_back(on); }
    void HighlightFirstBrowserEntry() override { ++highlights; }
    bool HasPresetBrowser() const override { return true; }
    std::string name = "Tastrel mk3";
    int highlights = 0;
    std::vector<Bytes> display;
    std::vector<bool> browsing;
};

struct ManagerRig
{
    ManagerRig()
    {
        // The folder has to be set before a tree is built, as the controller's description is
        // looked up there.
        Korvane::Resources::GetInstance().SetResourcesFolder(std::string(QV_SYSEX_RESOURCES) + "/");
        manager.SetSysexTreeBuilder(SysexBrowserTree::MakeBuilder(nullptr, nullptr));
    }
    // The resources instance is shared by the whole process, so a folder left set would leak into
    // tests that run after this one.
    ~ManagerRig() { Korvane::Resources::GetInstance().SetResourcesFolder(""); }
    DrivenClock clock;
    KeyboardHost host;
    // Comes after host, whose address it keeps: the manager is made last and destroyed first, so
    // the pointer stays valid throughout.
    OutputHWManager manager{&host};
};

TEST(OutputHWManagerSysexTree, DescriptionsDecideWhetherATreeServesTheKeyboard)
{
    struct Case
    {
        const char* controller;
        bool built;
        bool tree;
        const char* log;
    };
    const Case cases[] = {
        {"Generic MIDI Controller", true, false, nullptr},  // no description: no tree
        {"Pocklet 3", false, false, "[SYXML] Component Browser already found."},
        {"Browserless", false, false, ": Midi Controller Browser not created"},
        {"Tastrel mk3", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        ManagerRig r;
        // A fresh log for each row, so a message from an earlier controller cannot satisfy a later
        // one.
        ControllersLog log;
        bool built = false;
        EXPECT_NO_THROW(built = r.manager.BuildSysexBrowser(c.controller, false));
        // The result tells whether building went without an error, not whether a tree exists: a
        // controller without a description gives true and no tree, a broken description gives
        // false and no exception.
        EXPECT_EQ(built, c.built) << log.All();
        EXPECT_EQ(r.manager.GetSysexTree() != nullptr, c.tree);
        EXPECT_EQ(r.manager.GetSysexBrowser() != nullptr, c.tree);
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        }
    }
}

TEST(OutputHWManagerSysexTree, KeyboardEventsDriveTheTreeAndItsMessagesReachTheDisplay)
{
    ManagerRig r;
    ASSERT_TRUE(r.manager.BuildSysexBrowser("Tastrel mk3", false));
    MidiControllerBrowser* browser = r.manager.GetSysexBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(r.manager.BuildSysexBrowser("Tastrel mk3", false)) << "the same controller keeps its tree";
    // Comparing the pointers shows that the second call returned early with the old tree; an equal
    // new one would have another address.
    EXPECT_EQ(r.manager.GetSysexBrowser(), browser);

    // Drops what building the tree sent, so the message looked for below must come from the
    // button.
    r.host.display.clear();
    r.manager.OnScreenButton(1, true);
    r.manager.OnScreenButton(1, false);
    EXPECT_EQ(browser->GetState(), 1u) << "the filters key's tab changed the browser's state";
    EXPECT_EQ(r.host.browsing, std::vector<bool>{true});
    const Bytes filtersOn{2, 0, 7, 0, 1, 1, 0, 2, 1, 0, 4, 1, 93, 124, 0, 5, 'F', 'I', 'L', 'T', 'E', 'R', 'S', 0, 6, 0};
    // The message is searched for and not compared with the whole list, since a change of state
    // may redraw other parts of the screen as well.
    EXPECT_NE(std::find(r.host.display.begin(), r.host.display.end(), filtersOn), r.host.display.end());

    r.manager.OnBackButton(true);
    r.manager.OnBackButton(false);
    EXPECT_EQ(browser->GetState(), 0u) << "back returns to the presets";
    // The host is told of both moves, true on entering the filters and false on leaving them.
    EXPECT_EQ(r.host.browsing, (std::vector<bool>{true, false}));

    // a rebuild keeps the controller; a controller without a description drops the tree
    EXPECT_TRUE(r.manager.BuildSysexBrowser("", true));
    EXPECT_NE(r.manager.GetSysexBrowser(), nullptr);
    EXPECT_TRUE(r.manager.BuildSysexBrowser("Generic MIDI Controller", false));
    EXPECT_EQ(r.manager.GetSysexTree(), nullptr);
    EXPECT_EQ(r.manager.GetSysexBrowser(), nullptr);
    // Passes if it merely returns: key events may still arrive after the tree was dropped.
    r.manager.OnScreenButton(1, true);  // no tree: nothing to reach
}

TEST(OutputHWManagerSysexTree, LeavingTheFiltersForThePresetsStartsTheResultsAtTheirFirstEntry)
{
    ManagerRig r;
    ASSERT_TRUE(r.manager.BuildSysexBrowser("Tastrel mk3", false));
    MidiControllerBrowser* browser = r.manager.GetSysexBrowser();
    ASSERT_NE(browser, nullptr);
    const auto filters = [&] {
        r.manager.OnScreenButton(1, true);
        r.manager.OnScreenButton(1, false);
        // A fatal assertion leaves only this lambda, not the test, so the body goes on even when
        // it fails here.
        ASSERT_EQ(browser->GetState(), 1u);
    };
    filters();
    r.manager.OnBackButton(true);
    r.manager.OnBackButton(false);
    ASSERT_EQ(browser->GetState(), 0u);
    // Both ways out of the filters end in state 0, but only GoToBrowsingPresets further down moves
    // the host to its first entry; the back button must leave the count at 0.
    EXPECT_EQ(r.host.highlights, 0) << "back to the presets keeps the entry they showed";
    browser->SetState(1, false);
    ASSERT_EQ(browser->GetState(), 1u);
    browser->GoToBrowsingPresets();
    EXPECT_EQ(browser->GetState(), 0u);
    EXPECT_EQ(r.host.highlights, 1);
}

TEST(OutputHWManagerSysexTree, SplitOctaveAndParameterChangesReachTheirPopups)
{
    ManagerRig r;
    ASSERT_TRUE(r.manager.BuildSysexBrowser("Tastrel mk3", false));
    struct Case
    {
        const char* what;
        std::function<void(OutputHWManager&)> show;
        Bytes sent;
    };
    // The expected texts show how the arguments are worded: key 60 reads "Split C3", and part 1
    // with the transpose flag off reads "Part 1 - Oct" over "+1".
    const Case cases[] = {
        {"split point", [](OutputHWManager& m) { m.ShowSplitPoint(60, true); },
         {24, 0, 'S', 'p', 'l', 'i', 't', ' ', 'C', '3', 0, 1, 0, 0, 3, 'O', 'N', 0, 4, 0, 0}},
        {"octave", [](OutputHWManager& m) { m.ShowPartOctaveOrTranspose(1, "+1", false, 1.0f); },
         {27, 0, 'P', 'a', 'r', 't', ' ', '1', ' ', '-', ' ', 'O', 'c', 't', 0, 1, 0, 0, 3, '+', '1', 0, 4, 1, 0, 5,
          127, 60, 24, 0, 6, 83, 0}},
        {"parameter", [](OutputHWManager& m) { m.ShowParameterChange(7, "Cutoff", "440 Hz", 0.5f, 74, false, true); },
         {29, 0, '4', '4', '0', ' ', 'H', 'z', 0, 1, 'C', 'u', 't', 'o', 'f', 'f', 0, 2, 63, 0, 3, 1, 0, 4, 1, 93, 124,
          0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.host.display.clear();
        c.show(r.manager);
        // The whole list is compared, so each change must send exactly one message, with no redraw
        // of the browser beside it.
        EXPECT_EQ(r.host.display, std::vector<Bytes>{c.sent});
    }
}

TEST(OutputHWManagerSysexTree, TwoSecondsAfterAParameterTheBrowserDrawsItsScreenAgain)
{
    ManagerRig r;
    // Two clocks run in this test: now, in nanoseconds, drives the manager's timers, and the rig's
    // clock drives those of the tree's nodes. Both have to be moved for the same time to pass
    // everywhere.
    int64_t now = 0;
    r.manager.SetClock([&now] { return now; });
    ASSERT_TRUE(r.manager.BuildSysexBrowser("Tastrel mk3", false));
    MidiControllerBrowser* browser = r.manager.GetSysexBrowser();
    ASSERT_NE(browser, nullptr);
    r.host.display.clear();
    // Records the browser's screen before the popup as the reference for the comparison at the
    // end.
    browser->Display(true);
    const std::vector<Bytes> screen = r.host.display;
    ASSERT_FALSE(screen.empty());
    // The tree's own timers run as the time passes: the parameter's popup
    // comes and goes on its own.
    const auto pass = [&](int64_t ms) {
        r.clock.AdvanceMs(ms);
        browser->RunDueTimersRecursive();
    };
    // Closes the refresh window opened by that Display, so it cannot affect the later redraw.
    pass(1000);

    r.manager.ShowParameterChange(7, "Cutoff", "440 Hz", 0.5f, 74, false, true);
    // One millisecond short of the two seconds. What is sent up to here, including the popup's
    // coming and going, is cleared below and cannot pass for the redraw.
    now = 1999 * 1'000'000LL;
    r.manager.AdvanceTimers();
    pass(1999);
    r.host.display.clear();
    now = 2000 * 1'000'000LL;
    r.manager.AdvanceTimers();
    // Runs past the 66 ms refresh window, so nodes that folded the redraw into a pending refresh
    // send it too.
    pass(100);
    for (const Bytes& frame : screen)
        EXPECT_NE(std::find(r.host.display.begin(), r.host.display.end(), frame), r.host.display.end());
}

TEST(OutputHWManagerSysexTree, ABrowsedPresetOtherThanTheLoadedOneTakesTheControlledSlotAway)
{
    ManagerRig r;
    ASSERT_TRUE(r.manager.BuildSysexBrowser("Tastrel mk3", false));
    MidiControllerBrowser* browser = r.manager.GetSysexBrowser();
    ASSERT_NE(browser, nullptr);
    SignalRecorder rec;
    rec.Listen(*browser, "ControlledSlotChanged", "Int", "slot");
    const Bytes white{0x00, 0x00, 127, 127, 127, 0x00};
    ShownPreset browsed;
    browsed.name = "Browsed";
    browsed.pack = "Factory";
    struct Step
    {
        const char* what;
        bool asLoaded;
        std::string slot;
        bool whiteSent;
    };
    const Step steps[] = {
        {"the browsed preset differs from the loaded one", false, "slot:0", true},
        {"the same preset shown as the loaded one", true, "slot:1", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        r.host.display.clear();
        r.manager.ShowPreset(browsed, false, s.asLoaded);
        ASSERT_EQ(r.manager.IsBrowsedDiffers(), !s.asLoaded);
        // Cleared after ShowPreset, so only the signal raised by the slot call is compared; the
        // display was cleared before it and covers both calls.
        rec.events.clear();
        // Both rows ask for slot 1, but the signal carries the slot that results: 0 while the
        // browsed preset differs from the loaded one, 1 once they agree.
        CallSlot<void(int)>(*browser, "SetControlledSlot", 1);
        EXPECT_EQ(rec.events, std::vector<std::string>{s.slot});
        EXPECT_EQ(std::find(r.host.display.begin(), r.host.display.end(), white) != r.host.display.end(),
                  s.whiteSent);
    }
}

}  // namespace
