// Screen buttons (toggle, monostable, long press), tab groups, screens and
// the controller browser with its state history, its path to the keyboard's
// display parameter and the Tastrel mk3 states and colours.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysexTestSupport.h"
#include "basictools/XmlTools.h"
#include "wrapperlib/Midi/Controllers/SysexButton.h"
#include "wrapperlib/Midi/Controllers/SysexScreen.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/SysexTabGroup.h"
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Browser.h"
#include "wrapperlib/Midi/OutputHWManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

using Bytes = std::vector<uint8_t>;

// The keyboard's side of the output manager: the display parameter's
// payloads and the other internal parameters written.
struct DisplayHost : OutputHWManager::Host
{
    std::string GetControllerName() const override { return "Tastrel mk3"; }
    // An unknown name gives an empty optional and not an id of 0, so a missing parameter stays
    // distinct from a real one.
    std::optional<uint32_t> FindInternalParam(const std::string& name) const override
    {
        const auto it = ids.find(name);
        return it == ids.end() ? std::nullopt : std::optional<uint32_t>(it->second);
    }
    int32_t GetItemCount(uint32_t) const override { return 0; }
    uint64_t GetDataSize(uint32_t) const override { return 256; }
    // Splits writes by id: 100, the id listed for "Hardware Display", carries bytes, and the
    // others are kept as an id with its float. The literal here and the entry in ids must change
    // together.
    void WriteParam(uint32_t id, const Korvane::WrapperLib::ParamValue& value) override
    {
        if (id == 100) {
            const void* bytes = nullptr;
            uint32_t size = 0;
            value.GetData(bytes, size);
            const auto* data = static_cast<const uint8_t*>(bytes);
            // Copies the bytes from data up to data + size into a vector of their own, so the
            // record does not depend on how long the value lives.
            display.emplace_back(data, data + size);
        } else {
            written.emplace_back(id, value.GetFloat());
        }
    }
    bool IsTwoPartPreset() const override { return twoParts; }
    int32_t GetBrowserSelectedPart() const override { return selectedPart; }
    bool HasPresetBrowser() const override { return presetBrowser; }
    // What the preset browser controller was told and asked.
    void OnBrowserEditPreset(bool editing) override { browserCalls.push_back(editing ? "edit on" : "edit off"); }
    void OnBrowserPartEdit(bool editing) override { browserCalls.push_back(editing ? "part on" : "part off"); }
    // Hands back a fixed path, so a test can follow the same text from the save to a later load.
    std::string SaveCurrentPresetToFile() override
    {
        browserCalls.push_back("save");
        return savedPath;
    }
    void LoadBrowserPresetFromPath(const std::string& path) override { browserCalls.push_back("load " + path); }

    std::map<std::string, uint32_t> ids = {{"Hardware Display", 100}, {"HardwareSendSoftConnect", 101}};
    std::vector<Bytes> display;
    std::vector<std::pair<uint32_t, float>> written;
    bool twoParts = false;
    // 0 means that the browser controls no part; 1 and 2 name a part.
    int32_t selectedPart = 0;
    bool presetBrowser = true;
    std::string savedPath = "/presets/tmp/Saved";
    std::vector<std::string> browserCalls;
};

// ------------------------------------------------------------------ buttons

struct ButtonRig
{
    // The recorder is connected last, so its events start with what the test does and hold nothing
    // from the setup. The root owns the button, and the raw pointer is good for as long as the rig
    // lives.
    explicit ButtonRig(bool monostable = false, bool actionOnLongPress = false)
    {
        button = static_cast<SysexButton*>(root.AddChild(std::make_unique<SysexButton>("Pads", 2)));
        button->SetMonostable(monostable);
        if (actionOnLongPress) {
            // the attribute is only read from the element
            Korvane::XmlDocument doc(R"(<ts3_button title="Pads" index="2" action-on-long-press="1"/>)", false,
                                     "<button>");
            // This context and the document both end with the block, so the rig relies on the
            // button keeping no reference to either.
            SysexShared shared;
            button->SetAttributes(doc.mRoot, shared);
        }
        button->MarkBuilt();
        for (const char* s : {"ToggleOn", "ToggleOff", "ButtonLongPressed"})
            rec.Listen(*button, s, "Void", s);
        // These two signals carry an int and need the "Int" slot, which is why they are recorded
        // as "ToggleStatus:1" while the others appear as a bare name.
        for (const char* s : {"ToggleStatus", "ButtonPressed"})
            rec.Listen(*button, s, "Int", s);
    }
    // Sends the event in at the root, so it takes the normal way down the tree. The result tells
    // whether a component took it.
    bool Event(int32_t index, bool pressed) { return root.DispatchEvent(SysexEvent::ScreenButton(index, pressed)); }
    DrivenClock clock;
    SysexComponent root{"root"};
    SysexButton* button = nullptr;
    SignalRecorder rec;
};

TEST(SysexButton, ToggleAndMonostableButtonsChangeOnRelease)
{
    struct Case
    {
        const char* what;
        bool monostable;
        std::vector<std::string> firstClick;
        bool onAfter;
    };
    // The press gives only "ButtonPressed:1"; all that follows comes with the release, where the
    // state change is reported before "ButtonPressed:0". A monostable button goes on and off again
    // within that one release, so it ends up off.
    const Case cases[] = {
        {"toggle", false, {"ButtonPressed:1", "ToggleStatus:1", "ToggleOn", "ButtonPressed:0"}, true},
        {"monostable",
         true,
         {"ButtonPressed:1", "ToggleStatus:1", "ToggleOn", "ToggleStatus:0", "ToggleOff", "ButtonPressed:0"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonRig rig(c.monostable);
        // The button has index 2. The refused event must also leave no trace, since the expected
        // list starts with the press of button 2.
        EXPECT_FALSE(rig.Event(1, true)) << "another button's event is not taken";
        EXPECT_TRUE(rig.Event(2, true));
        EXPECT_TRUE(rig.Event(2, false));
        EXPECT_EQ(rig.rec.events, c.firstClick);
        EXPECT_EQ(rig.button->IsOn(), c.onAfter);
    }
    // A second click on a toggle button switches it off again. The events of the first click are
    // cleared so that only the second is compared.
    ButtonRig rig;
    rig.Event(2, true);
    rig.Event(2, false);
    rig.rec.events.clear();
    rig.Event(2, true);
    rig.Event(2, false);
    EXPECT_EQ(rig.rec.events,
              (std::vector<std::string>{"ButtonPressed:1", "ToggleStatus:0", "ToggleOff", "ButtonPressed:0"}));
    rig.rec.events.clear();
    // The button is already off after the second click, so even with the second argument true no
    // signal may be sent.
    rig.button->SetOn(false, true);
    EXPECT_TRUE(rig.rec.events.empty()) << "SetOn with the current state does nothing";
}

TEST(SysexButton, LongPressFiresAfter500MsAndTheReleaseToggleDependsOnTheAttribute)
{
    for (bool actionOnLongPress : {false, true}) {
        SCOPED_TRACE(actionOnLongPress);
        ButtonRig rig(false, actionOnLongPress);
        rig.Event(2, true);
        // Checks both sides of the limit: at 499 ms nothing has fired, and one more millisecond
        // makes 500, which is enough.
        rig.clock.AdvanceMs(499);
        rig.root.RunDueTimersRecursive();
        EXPECT_EQ(rig.rec.events, std::vector<std::string>{"ButtonPressed:1"});
        rig.clock.AdvanceMs(1);
        rig.root.RunDueTimersRecursive();
        rig.Event(2, false);
        // With the attribute set, a release after a long press changes no state and reports only
        // "ButtonPressed:0". Without it the long press and the toggle both happen, in that order.
        if (actionOnLongPress) {
            EXPECT_EQ(rig.rec.events,
                      (std::vector<std::string>{"ButtonPressed:1", "ButtonLongPressed", "ButtonPressed:0"}));
            EXPECT_FALSE(rig.button->IsOn());
        } else {
            EXPECT_EQ(rig.rec.events, (std::vector<std::string>{"ButtonPressed:1", "ButtonLongPressed",
                                                                 "ToggleStatus:1", "ToggleOn", "ButtonPressed:0"}));
            EXPECT_TRUE(rig.button->IsOn());
        }
    }
    // a short press starts no long press
    ButtonRig rig;
    rig.Event(2, true);
    rig.clock.AdvanceMs(100);
    rig.Event(2, false);
    // By now 1100 ms have passed since the press, well over 500, so only the release at 100 ms can
    // have stopped the long press.
    rig.clock.AdvanceMs(1000);
    rig.root.RunDueTimersRecursive();
    EXPECT_EQ(std::count(rig.rec.events.begin(), rig.rec.events.end(), "ButtonLongPressed"), 0);
}

// ------------------------------------------------------------------ tab groups

// Buttons "Tab One", "Tab Two", "Tab Three" and panels "p1", "p2", "p3"
// registered in a context, and a tab group read from its element.
struct TabRig
{
    // Buttons and panels have to be registered before SetAttributes, which looks up the names in
    // the element and throws on one it cannot find. The group is only read here, not initialised,
    // so a test decides when the default tab is selected.
    explicit TabRig(const std::string& groupXml)
    {
        for (int i = 1; i <= 3; ++i) {
            static const char* names[] = {"", "Tab One", "Tab Two", "Tab Three"};
            // Names count from 1 and button indexes from 0: "Tab One" answers to screen button 0
            // and "Tab Two" to 1.
            auto* b = static_cast<SysexButton*>(root.AddChild(std::make_unique<SysexButton>(names[i], i - 1)));
            auto* p = root.AddChild(std::make_unique<SysexComponent>("p" + std::to_string(i)));
            b->MarkBuilt();
            p->MarkBuilt();
            shared.AddComponent(b);
            shared.AddComponent(p);
            buttons.push_back(b);
            panels.push_back(p);
        }
        doc = std::make_unique<Korvane::XmlDocument>(groupXml, false, "<tab_group>");
        group = std::make_unique<SysexTabGroup>("tabs");
        group->SetAttributes(doc->mRoot, shared);
        // Connected before InitAfterBuild can run, so the selection of the default tab is recorded
        // as well.
        rec.Listen(*group, "StateChanged", "Int", "state");
    }
    // Position 0 is "p1", position 1 is "p2" and position 2 is "p3", in the order the constructor
    // added them.
    std::vector<bool> Shown() const
    {
        std::vector<bool> out;
        for (auto* p : panels)
            out.push_back(p->GetVisibleFlag());
        return out;
    }
    std::vector<bool> On() const
    {
        std::vector<bool> out;
        for (auto* b : buttons)
            out.push_back(b->IsOn());
        return out;
    }
    DrivenClock clock;
    SysexComponent root{"root"};
    SysexShared shared;
    std::vector<SysexButton*> buttons;
    std::vector<SysexComponent*> panels;
    // Declared before the group, so the parsed element outlives the group that was read from it.
    std::unique_ptr<Korvane::XmlDocument> doc;
    std::unique_ptr<SysexTabGroup> group;
    SignalRecorder rec;
};

// Tab indexes count from 0, so the default of 1 is "Tab Two". Panel p1 belongs to the first and
// third tabs, which tests that a shared panel is not hidden by a switch between them.
const char* kThreeTabs = R"(<tab_group title="tabs">
  <default index="1"/>
  <controller control="Tab One"><component name="p1"/></controller>
  <controller control="Tab Two" title="second tab"><component name="p2"/></controller>
  <controller control="Tab Three"><component name="p3"/><component name="p1"/></controller>
</tab_group>)";

TEST(SysexTabGroup, InitSelectsTheDefaultTabAndSlotsMoveWithinTheLimits)
{
    TabRig t(kThreeTabs);
    // Selects the default tab and brings panels and buttons into line with it: only p2 is visible
    // and only the second button is on.
    t.group->InitAfterBuild(t.shared);
    EXPECT_EQ(t.group->GetCurrentIndex(), 1u);
    EXPECT_EQ(t.Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(t.On(), (std::vector<bool>{false, true, false}));

    CallSlot<void()>(*t.group, "Next");
    EXPECT_EQ(t.group->GetCurrentIndex(), 2u);
    EXPECT_EQ(t.Shown(), (std::vector<bool>{true, false, true})) << "tab 3 also shows p1";
    CallSlot<void()>(*t.group, "Next");  // last tab: nothing
    EXPECT_EQ(t.group->GetCurrentIndex(), 2u);

    CallSlot<void()>(*t.group, "SetActive_Tab_One");  // blanks of the control become "_"
    EXPECT_EQ(t.Shown(), (std::vector<bool>{true, false, false})) << "p1 belongs to both tabs and stays";
    CallSlot<void()>(*t.group, "Prev");  // first tab: nothing
    EXPECT_EQ(t.group->GetCurrentIndex(), 0u);
    CallSlot<void()>(*t.group, "SetActive_second tab");  // a title keeps its blanks
    EXPECT_EQ(t.group->GetCurrentIndex(), 1u);
    // 7 is beyond the last index, 2. The call neither throws nor changes the selected tab.
    CallSlot<void(int)>(*t.group, "SetActive", 7);  // out of range: refused
    CallSlot<void()>(*t.group, "Reset");
    // Eight calls give four signals: the initialisation (1), the first Next (2), Tab One (0) and
    // the second tab (1). Next at the last tab, Prev at the first and the refused 7 send none, and
    // neither does Reset, as the default tab is already selected.
    EXPECT_EQ(t.rec.events, (std::vector<std::string>{"state:1", "state:2", "state:0", "state:1"}));
}

TEST(SysexTabGroup, TheSelectedTabsOwnButtonCannotSwitchItOffUnlessAnAllOffTabExists)
{
    for (const bool allOff : {false, true}) {
        SCOPED_TRACE(allOff);
        std::string xml = kThreeTabs;
        // The 12 is the length of title="tabs" with its quotes. The first match is the group's own
        // title, so the extra attribute lands on the group and not on a tab.
        if (allOff)
            xml.replace(xml.find("title=\"tabs\""), 12, "title=\"tabs\" all-off-idx=\"2\"");
        TabRig t(xml);
        t.group->InitAfterBuild(t.shared);
        // Drops the signal sent when the default tab was selected, leaving only those of the
        // click.
        t.rec.events.clear();
        // Screen button 1 belongs to "Tab Two", the tab already selected, so this click would
        // toggle its button off.
        t.root.DispatchEvent(SysexEvent::ScreenButton(1, true));
        t.root.DispatchEvent(SysexEvent::ScreenButton(1, false));
        // With an all-off tab the click moves the selection to index 2 and turns that tab's button
        // on. Without one the selected button ends up on again, and no state change is signalled.
        if (allOff) {
            EXPECT_EQ(t.group->GetCurrentIndex(), 2u);
            EXPECT_EQ(t.On(), (std::vector<bool>{false, false, true}));
            EXPECT_EQ(t.rec.events, std::vector<std::string>{"state:2"});
        } else {
            EXPECT_EQ(t.group->GetCurrentIndex(), 1u);
            EXPECT_EQ(t.On(), (std::vector<bool>{false, true, false}));
            EXPECT_TRUE(t.rec.events.empty());
        }
        // another tab's button selects its tab
        t.root.DispatchEvent(SysexEvent::ScreenButton(0, true));
        t.root.DispatchEvent(SysexEvent::ScreenButton(0, false));
        // Holds from both starting points: the selection was at 2 in the pass with an all-off tab
        // and at 1 in the other.
        EXPECT_EQ(t.group->GetCurrentIndex(), 0u);
    }
}

TEST(SysexTabGroup, RefusedTabsAndAnEmptyGroup)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The first three name something that cannot be resolved or is not a button. The last is one
    // more than 2147483647, the largest signed 32-bit value, and must be refused, not wrapped to a
    // negative index.
    const Case refused[] = {
        {R"(<tab_group title="tabs"><controller control="Nobody"/></tab_group>)",
         "[SYXML] Cannot find reference to component named Nobody in XML"},
        {R"(<tab_group title="tabs"><controller control="p1"/></tab_group>)",
         "[SYXML] Cannot point non-button component 'p1' to tab group 'tabs'"},
        {R"(<tab_group title="tabs"><controller control="Tab One"><component name="p9"/></controller></tab_group>)",
         "[SYXML] Cannot find component named p9 in tab_group tabs"},
        {R"(<tab_group title="tabs"><default index="2147483648"/></tab_group>)", "tabs: attribute index too big: 2147483648 (max 2147483647)"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.xml);
        try {
            // The exception leaves through the rig's constructor. Its finished members are still
            // destroyed, so the clock source is reset before the next case installs its own.
            TabRig t(c.xml);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    ControllersLog log;
    // An unknown child is only logged, so the group is made but has no tabs. Initialising it and
    // moving through it must then fail softly.
    TabRig t(R"(<tab_group title="tabs"><unknown/></tab_group>)");
    t.group->InitAfterBuild(t.shared);
    CallSlot<void()>(*t.group, "Next");
    CallSlot<void()>(*t.group, "Prev");
    EXPECT_TRUE(log.Contains("Unknown tag unknown in tab_group tabs"));
    EXPECT_TRUE(log.Contains("tabs - Trying to set a state that doesn't exists : 0"));
    // This number is 2^64 - 2, far beyond what a tab count can reach, so the range check also
    // stops a Prev made while no tab is selected.
    EXPECT_TRUE(log.Contains("tabs - Trying to set a state that doesn't exists : 18446744073709551614"));
    EXPECT_EQ(t.group->GetCurrentIndex(), SysexTabGroup::kNone);
}

// ------------------------------------------------------------------ browser

struct BrowserRig
{
    // The browser is given the manager at construction and registers with it there. The root then
    // owns the browser, and the raw pointer serves only the tests.
    BrowserRig()
    {
        browser = static_cast<TS3Browser*>(root.AddChild(std::make_unique<TS3Browser>("browser", &manager)));
        browser->MarkBuilt();
        rec.Listen(*browser, "StateChanged", "Int", "state");
        rec.Listen(*browser, "ControlledSlotColorChanged", "Text", "colour");
    }
    DrivenClock clock;
    DisplayHost host;
    // Takes the address of the host, which must therefore stay declared above it.
    OutputHWManager manager{&host};
    SysexComponent root{"Tastrel mk3"};
    TS3Browser* browser = nullptr;
    SignalRecorder rec;
};

TEST(MidiControllerBrowser, BackWalksTheHistoryAndStateZeroEmptiesIt)
{
    BrowserRig b;
    EXPECT_EQ(b.manager.GetSysexBrowser(), b.browser) << "the browser registers while it is made";
    CallSlot<void(int)>(*b.browser, "ChangeState", 1);
    CallSlot<void(int)>(*b.browser, "ChangeState", 4);
    // The history holds the states that were left, oldest first, and not the current one: going
    // from 0 to 1 to 4 leaves 0 and 1.
    EXPECT_EQ(b.browser->GetHistory(), (std::deque<uint64_t>{0, 1}));
    CallSlot<void()>(*b.browser, "UndoState");
    EXPECT_EQ(b.browser->GetState(), 1u);
    CallSlot<void()>(*b.browser, "UndoState");
    EXPECT_EQ(b.browser->GetState(), 0u);
    EXPECT_TRUE(b.browser->GetHistory().empty());
    // in state 0 "back" sends the soft connect off
    b.host.written.clear();
    CallSlot<void()>(*b.browser, "UndoState");
    // 101 is the id the host lists for "HardwareSendSoftConnect", and 0.0 switches it off. There
    // is no earlier state to return to here.
    EXPECT_EQ(b.host.written, (std::vector<std::pair<uint32_t, float>>{{101, 0.0f}}));

    CallSlot<void(int)>(*b.browser, "ChangeState", 1);
    CallSlot<void(int)>(*b.browser, "ChangeState", 0);  // forward to 0 empties the history
    EXPECT_TRUE(b.browser->GetHistory().empty());
    CallSlot<void(int)>(*b.browser, "ChangeState", 0);  // same state: no signal
    // Steps back are signalled like steps forward: 1 and 4 going in, 1 and 0 coming back, then 1
    // and 0 again. The "back" made in state 0 and the change to the same state add nothing.
    EXPECT_EQ(b.rec.events, (std::vector<std::string>{"state:1", "state:4", "state:1", "state:0", "state:1",
                                                       "state:0"}));

    ControllersLog log;
    // A negative state is refused without an exception and leaves the current one in place.
    CallSlot<void(int)>(*b.browser, "ChangeState", -1);
    EXPECT_EQ(b.browser->GetState(), 0u);
}

TEST(MidiControllerBrowser, ScreensNeedTheBrowserAndItsRegistrationEndsWithIt)
{
    struct Screen : SysexScreen
    {
        using SysexScreen::SysexScreen;
        // Empty because the test is only about constructing screens, not about what they draw.
        void UpdateContent(bool) override {}
    };
    OutputHWManager manager;
    try {
        Screen s("early", &manager);
        ADD_FAILURE() << "a screen was made before the browser";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("[SYXML] Controller browser not initialized "), std::string::npos);
    }
    {
        TS3Browser browser("browser", &manager);
        // Declared after the browser, so it is destroyed first and its pointer to the browser
        // stays valid for its whole life.
        Screen s("screen", &manager);
        EXPECT_EQ(s.GetBrowser(), &browser);
    }
    // The browser went out of scope with the block above. Its end must clear the manager's
    // pointer, which would otherwise dangle.
    EXPECT_EQ(manager.GetSysexBrowser(), nullptr);
}

TEST(MidiControllerBrowser, MessagesOfTheTreeReachTheDisplayParameter)
{
    BrowserRig b;
    auto* leaf = b.browser->AddChild(std::make_unique<SysexComponent>("leaf"));
    // The message climbs from the leaf through the browser to the manager and leaves as one write
    // of the display parameter, with its bytes unchanged.
    leaf->SendMessage({0x15, 0x00, 0x41, 0x00});
    ASSERT_EQ(b.host.display.size(), 1u);
    EXPECT_EQ(b.host.display[0], (Bytes{0x15, 0x00, 0x41, 0x00}));
}

TEST(TS3Browser, SoftConnectClearsTheEightButtonScreensBeforeAnyChild)
{
    BrowserRig b;
    // The cast back is valid because the object was created as a CountingComponent on this same
    // line.
    auto* child = static_cast<CountingComponent*>(b.browser->AddChild(std::make_unique<CountingComponent>("child")));
    child->MarkBuilt();
    // The child is ready to take the event, so its empty list of seen events proves that the
    // browser handled it first.
    child->takes = SysexEvent::kSoftConnect;
    EXPECT_TRUE(b.root.DispatchEvent(SysexEvent::SoftConnect()));
    EXPECT_TRUE(child->seen.empty());
    std::vector<Bytes> expected;
    // One message for each command from 1 to 8, followed by three zero bytes. The vector
    // comparison fixes their order as well as their content.
    for (uint8_t command = 1; command <= 8; ++command)
        expected.push_back({command, 0x00, 0x00, 0x00});
    EXPECT_EQ(b.host.display, expected);
    EXPECT_EQ(child->outputs, 1) << "and the tree is shown again";
}

TEST(TS3Browser, GlobalColourFollowsTheControlledSlot)
{
    struct Case
    {
        const char* what;
        bool twoParts;  // the preset last shown; the loaded one has two parts
        int32_t selectedPart;
        int32_t slot;
        std::vector<Bytes> sent;
        std::string colourText;
    };
    // The display gets seven-bit channels, about half of those in the colour text. In ff2aff86, 2a
    // is 42 and is sent as 21, 86 is 134 and is sent as 67, and ff becomes 127.
    const Bytes orange{0x00, 0x00, 127, 60, 24, 0x00};
    const Bytes green{0x00, 0x00, 21, 127, 67, 0x00};
    // Rows one and three differ only in the preset last shown, which turns slot 2 from blue to
    // green. In the last row the two outputs part: the selected browser part makes the display
    // green, while the signal still carries blue for slot 0.
    const Case cases[] = {
        // the last colour starts blue, so blue again sends nothing
        {"one part", false, 0, 2, {}, "ff00bcfa"},
        {"two parts, slot 1", true, 0, 1, {orange}, "ffff792f"},
        {"two parts, slot 2", true, 0, 2, {green}, "ff2aff86"},
        {"browser part 2 wins", false, 2, 0, {green}, "ff00bcfa"},
    };
    ShownPreset twoParts;
    twoParts.name = "Split";
    twoParts.multi = true;
    twoParts.instrumentId = 60;
    twoParts.part1Id = 66;
    twoParts.part2Id = 66;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserRig b;
        // True in every row, so the loaded preset cannot be what tells the rows apart. The preset
        // passed to ShowPreset decides, and it has to be shown before the slot is set.
        b.host.twoParts = true;
        b.manager.ShowPreset(c.twoParts ? twoParts : ShownPreset{}, false, true);
        b.host.selectedPart = c.selectedPart;
        CallSlot<void(int)>(*b.browser, "SetControlledSlot", c.slot);
        EXPECT_EQ(b.host.display, c.sent);
        EXPECT_EQ(b.rec.events, std::vector<std::string>{"colour:" + c.colourText});
    }
    // the first state change sends the initial controlled-slot colour, white
    BrowserRig b;
    CallSlot<void()>(*b.browser, "EnterEditPresetState");
    EXPECT_EQ(b.host.display, (std::vector<Bytes>{{0x00, 0x00, 127, 127, 127, 0x00}}));
}

TEST(TS3Browser, EncoderReleaseWhileRemovingPart2RemovesItAndReturnsToPresets)
{
    BrowserRig b;
    b.browser->GoToRemovingPart2();
    // While the removal is pending the browser takes turns of the encoder itself, so they do not
    // reach the screens.
    EXPECT_TRUE(b.root.DispatchEvent(SysexEvent::EncoderTurn(1, 0.0f)));
    EXPECT_TRUE(b.root.DispatchEvent(SysexEvent::EncoderPush(true)));
    // The push alone changes nothing; the removal waits for the release.
    EXPECT_EQ(b.browser->GetState(), TS3Browser::kRemovingPart2);
    EXPECT_TRUE(b.root.DispatchEvent(SysexEvent::EncoderPush(false)));
    EXPECT_EQ(b.browser->GetState(), TS3Browser::kBrowsingPresets);
    // The return to presets is a return to state 0, which empties the history, so "back" cannot
    // lead into the finished removal.
    EXPECT_TRUE(b.browser->GetHistory().empty());
    EXPECT_FALSE(b.root.DispatchEvent(SysexEvent::EncoderPush(false))) << "state 0 leaves the encoder to the screens";
}

TEST(TS3Browser, ThePresetBrowserHearsWhenThePresetOrAPartIsEdited)
{
    BrowserRig b;
    CallSlot<void()>(*b.browser, "EnterEditPresetState");
    CallSlot<void(int)>(*b.browser, "ChangeState", 0);
    // Control 3 edits the parts; the same control again changes nothing.
    CallSlot<void(int)>(*b.browser, "SetEditPresetControl", 3);
    CallSlot<void(int)>(*b.browser, "SetEditPresetControl", 3);
    CallSlot<void(int)>(*b.browser, "SetEditPresetControl", 1);
    // Five slot calls give four reports, since the repeated 3 adds none. Leaving the edit state
    // and leaving control 3 each report "off" on their own.
    EXPECT_EQ(b.host.browserCalls, (std::vector<std::string>{"edit on", "edit off", "part on", "part off"}));

    // Without a preset browser controller the edits fail, the control is
    // taken all the same.
    b.host.presetBrowser = false;
    b.host.browserCalls.clear();
    const std::string missing = "The preset Browser Controller hasn't been created yet";
    // The control change comes first in the list, because the call after the loop depends on it
    // having been attempted.
    for (const auto& edit : std::vector<std::function<void()>>{
             [&] { CallSlot<void(int)>(*b.browser, "SetEditPresetControl", 2); },
             [&] { CallSlot<void()>(*b.browser, "EnterEditPresetState"); }}) {
        try {
            edit();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), missing);
        }
    }
    // No exception is expected here: the failed call has already stored 2, so this one changes
    // nothing and has nothing to report.
    CallSlot<void(int)>(*b.browser, "SetEditPresetControl", 2);
    // The missing controller is noticed before any of its methods is called, so nothing has been
    // recorded.
    EXPECT_TRUE(b.host.browserCalls.empty());
}

TEST(TS3Browser, AReplacementLeftBackwardsBringsBackThePresetSavedWhenItBegan)
{
    struct Case
    {
        const char* what;
        int32_t selectedPart;
        bool back;
        std::vector<std::string> calls;
        std::string savedAfter;
    };
    // The first two rows end in the same state and differ by the route. Going back loads the saved
    // preset and empties the stored path, while going forward keeps the path and loads nothing.
    const Case cases[] = {
        {"back with a controlled part", 1, true, {"save", "load /presets/tmp/Saved"}, ""},
        {"forward with a controlled part", 2, false, {"save"}, "/presets/tmp/Saved"},
        // this plug-in's browser controls no part: nothing is saved
        {"back without a controlled part", 0, true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserRig b;
        // Must be set before the replacement begins, since the preset is saved on entry and only
        // if a part is controlled.
        b.host.selectedPart = c.selectedPart;
        b.browser->GoToAddingOrReplacingPart();
        if (c.back)
            CallSlot<void()>(*b.browser, "UndoState");
        else
            b.browser->GoToBrowsingPresets();
        EXPECT_EQ(b.browser->GetState(), TS3Browser::kBrowsingPresets);
        EXPECT_EQ(b.host.browserCalls, c.calls);
        EXPECT_EQ(b.browser->GetSavedPresetPath(), c.savedAfter);
    }
}

// ------------------------------------------------------------------ the build and the registration

TEST(SysexUIBuilderBrowser, AFailedBuildLeavesNoRegistrationAndASuccessfulOneKeepsIt)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool built;
    };
    // Both failing rows go wrong after the browser has been made, and so after it has registered:
    // one by a second component titled "x", the other by a connection whose source does not exist.
    // They show that a failed build takes the registration back.
    const Case cases[] = {
        {"built", R"(<rootnode><syxcomponents><ts3_browser title="browser"/></syxcomponents></rootnode>)", true},
        {"failing after the browser",
         R"(<rootnode><syxcomponents><ts3_browser title="browser"><syxcomponent title="x"/><syxcomponent title="x"/></ts3_browser></syxcomponents></rootnode>)",
         false},
        {"failing in the actions",
         R"(<rootnode><syxcomponents><ts3_browser title="browser"/></syxcomponents><actions><connect signal="Shown" src="nobody" slot="Void" dest="browser"/></actions></rootnode>)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrivenClock clock;
        OutputHWManager manager;
        SysexComponent root("Tastrel mk3");
        SysexShared shared(&manager, nullptr, &root);
        ControllersLog log;
        EXPECT_EQ(SysexUIBuilder::BuildSysexBrowserFromXML(shared, c.xml, "inline.xml"), c.built) << log.All();
        if (c.built) {
            // Guards the operator[] in the next line, which would otherwise insert a null entry
            // for a missing name.
            ASSERT_NE(shared.components.count("browser"), 0u);
            // The two pointers have different types and are compared as plain addresses. This
            // holds only while the component base lies at the start of the browser object.
            EXPECT_EQ(static_cast<void*>(manager.GetSysexBrowser()), static_cast<void*>(shared.components["browser"]));
        } else {
            EXPECT_EQ(manager.GetSysexBrowser(), nullptr);
        }
    }
}

}  // namespace
