// The Tastrel mk3 message builders and code tables, the two-line screens,
// the pop-up and the screen buttons, as the bytes they send.
#include <algorithm>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysexTestSupport.h"
#include "wrapperlib/Interfaces/tests/FakeMappingController.h"
#include "basictools/XmlTools.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Browser.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Buttons.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Screens.h"
#include "wrapperlib/Midi/OutputHWManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

using Bytes = std::vector<uint8_t>;

// Compares whole byte vectors, so the field numbers, their order and the closing zeros are all
// pinned. After the command byte come fields, each a number, its values and a 0: in the first case
// 28 is the command, field 0 holds "12 dB", field 1 "Gain", field 2 the 64 and field 3 a 0.
TEST(TS3Messages, Builders)
{
    struct Case
    {
        const char* what;
        Bytes made;
        Bytes bytes;
    };
    // Every builder runs while this array is filled, before the loop sets its trace, so an
    // exception from one would not carry the name of its case. A button's command byte is its
    // index plus one: index 2 gives 3, index 0 gives 1. The colour 0xFF000000 goes out as 1, 1, 1.
    // In the two-line message field 4 is 0 without a colour and no field 5 follows.
    const Case cases[] = {
        {"popup keeps the first line of each text",
         TS3Messages::MakePopupMessage({"12 dB\nmore", "Gain", 64, 0, false, 28}),
         {28, 0, '1', '2', ' ', 'd', 'B', 0, 1, 'G', 'a', 'i', 'n', 0, 2, 64, 0, 3, 0, 0}},
        {"label cut to 10, no colour",
         TS3Messages::MakeButtonMessage(2, 1, "ABCDEFGHIJKL", "", std::nullopt, std::nullopt),
         {3, 0, 1, 0, 1, 1, 0, 2, 0, 0, 5, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 0, 6, 0}},
        {"no labels, icon and colour",
         TS3Messages::MakeButtonMessage(0, 5, "", "", uint8_t{24}, 0xFF000000u),
         {1, 0, 5, 0, 1, 0, 0, 2, 1, 0, 3, 24, 0, 4, 1, 1, 1, 0, 5, 0, 6, 0}},
        {"two uncoloured lines", TS3Messages::MakeTwoLineMessage({"a", 0, false}, {"b", 0, false}),
         {24, 0, 'a', 0, 1, 0, 0, 3, 'b', 0, 4, 0, 0}},
        {"split point of one part",
         TS3Messages::MakeSplitPointMessage(1, 2, 3, 4, "x", "y", 9, "z", false),
         {47, 0, 1, 0, 1, 2, 0, 2, 0, 0, 3, 0, 0, 6, 'x', 0, 7, 'y', 0, 8, 9, 0, 9, 'z', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.made, c.bytes);
    }
}

// The tables differ in how they answer a name or id they do not match, and callers depend on the
// difference: an icon name gives no value, whereas a type name still gives a code.
TEST(TS3Messages, CodeTablesAreCaseSensitive)
{
    EXPECT_EQ(TS3Messages::IconFromName("validate"), uint16_t{15});
    EXPECT_EQ(TS3Messages::IconFromName("onoff"), uint16_t{25});
    EXPECT_EQ(TS3Messages::IconFromName("Validate"), std::nullopt);
    EXPECT_EQ(TS3Messages::IconFromName(""), std::nullopt);
    EXPECT_EQ(TS3Messages::TypeCodeFromName("Brass & Winds"), 2);
    // "bass" and the empty text both give 15, so a caller cannot tell from the code that a name
    // was not matched.
    EXPECT_EQ(TS3Messages::TypeCodeFromName("bass"), 15);
    EXPECT_EQ(TS3Messages::TypeCodeFromName(""), 15);
    // Id 0 is the one id here without an icon; 10 and 500 share icon 59.
    EXPECT_EQ(TS3Messages::InstrumentIconFromId(0), std::nullopt);
    EXPECT_EQ(TS3Messages::InstrumentIconFromId(60), uint16_t{18});
    EXPECT_EQ(TS3Messages::InstrumentIconFromId(110), uint16_t{93});
    EXPECT_EQ(TS3Messages::InstrumentIconFromId(10), uint16_t{59});
    EXPECT_EQ(TS3Messages::InstrumentIconFromId(500), uint16_t{59});
}

// A browser with one component under it, read from an element; the bytes
// that reach the browser are collected.
template <class T>
struct ScreenRig
{
    // With build false neither component is marked built, which lets a test look at a component
    // that must stay silent until then.
    explicit ScreenRig(const std::string& xml, bool build = true)
    {
        browser = static_cast<TS3Browser*>(root.AddChild(std::make_unique<TS3Browser>("browser", &manager)));
        // The lambda keeps the rig's address, so a rig has to stay where it was constructed. It is
        // connected before the component is added, and the bytes are copied into the list because
        // the reference is good for the call only.
        browser->sendSignal.connect([this](const Bytes& b) { sent.push_back(b); });
        doc = std::make_unique<Korvane::XmlDocument>(xml, false, "<screen>");
        component = static_cast<T*>(browser->AddChild(std::make_unique<T>("screen", &manager)));
        component->SetAttributes(doc->mRoot, shared);
        // The child is marked before its parent, so the browser is never built over an unbuilt
        // component.
        if (build) {
            component->MarkBuilt();
            browser->MarkBuilt();
        }
        // Drops whatever the set-up sent, so that a test's counts start from zero.
        sent.clear();
    }
    // Members are destroyed in reverse order, so the clock and the manager, declared ahead of the
    // tree, outlive the components that were given the manager's address.
    DrivenClock clock;
    OutputHWManager manager;
    SysexComponent root{"Tastrel mk3"};
    SysexShared shared;
    // This pointer and the next one do not own: the tree under root does, and both are good for as
    // long as the rig.
    TS3Browser* browser = nullptr;
    T* component = nullptr;
    std::unique_ptr<Korvane::XmlDocument> doc;
    std::vector<Bytes> sent;
};

// Counts the content updates the base class asks for, which the split prompt test reads to tell
// when a delayed update ran.
struct Screen2LWithIcons : TS3Screen2L
{
    Screen2LWithIcons(std::string name, OutputHWManager* m) : TS3Screen2L(std::move(name), m) {}
    void UpdateContent(bool display) override
    {
        // Counted before the flag is looked at, so an update that draws nothing counts too.
        ++updates;
        if (display)
            Display(true);
    }
    int updates = 0;
};

// The first byte depends on the icons: 12 with none, 16 with a left one, 17 with both. A right
// icon alone keeps 12 and adds no icon field. The first row also shows a text cut at its line
// break, "One" from two lines, and a coloured second line: field 4 becomes 1 and field 5 carries
// the colour.
TEST(TS3Screen2L, TheCommandFollowsTheIcons)
{
    struct Case
    {
        const char* xml;
        Bytes bytes;
    };
    const Case cases[] = {
        {R"(<s text-l1="One&#10;two" text-l2="B" color-l2="#ff000000"/>)",
         {12, 0, 'O', 'n', 'e', 0, 1, 0, 0, 3, 'B', 0, 4, 1, 0, 5, 1, 1, 1, 0}},
        {R"(<s text-l1="A" icon-right="edit"/>)", {12, 0, 'A', 0, 1, 0, 0, 3, 0, 4, 0, 0}},
        {R"(<s text-l1="A" icon-left="settings"/>)", {16, 0, 'A', 0, 1, 0, 0, 3, 0, 4, 0, 0, 6, 66, 0}},
        {R"(<s text-l1="A" icon-left="edit" icon-right="delete"/>)",
         {17, 0, 'A', 0, 1, 0, 0, 3, 0, 4, 0, 0, 6, 77, 0, 7, 70, 0, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ScreenRig<TS3Screen2L> r(c.xml);
        r.component->Display(false);
        // An ASSERT because the next line indexes the list; it ends the whole test, so later rows
        // are not tried after a wrong count.
        ASSERT_EQ(r.sent.size(), 1u);
        EXPECT_EQ(r.sent[0], c.bytes);
    }
}

// Pressing updates the content at once; releasing clears the shown flag at once but puts the
// update off. The clock is moved by hand, and 249 ms then 1 ms pin the limit exactly.
TEST(TS3Screen2L, TheSplitPromptLeaves250MsAfterTheShortcutIsReleased)
{
    ScreenRig<Screen2LWithIcons> r("<s/>");
    CallSlot<void(int)>(*r.component, "DisplaySplitShortcut", 1);
    EXPECT_TRUE(r.component->IsSplitShortcutShown());
    EXPECT_EQ(r.component->updates, 1);
    CallSlot<void(int)>(*r.component, "DisplaySplitShortcut", 0);
    EXPECT_FALSE(r.component->IsSplitShortcutShown());
    r.clock.AdvanceMs(249);
    // Due timers are run explicitly from the root after each move of the clock.
    r.root.RunDueTimersRecursive();
    EXPECT_EQ(r.component->updates, 1);
    r.clock.AdvanceMs(1);
    r.root.RunDueTimersRecursive();
    EXPECT_EQ(r.component->updates, 2);

    // a new press inside the 250 ms cancels the pending update
    CallSlot<void(int)>(*r.component, "DisplaySplitShortcut", 1);
    CallSlot<void(int)>(*r.component, "DisplaySplitShortcut", 0);
    r.clock.AdvanceMs(100);
    CallSlot<void(int)>(*r.component, "DisplaySplitShortcut", 1);
    r.clock.AdvanceMs(500);
    r.root.RunDueTimersRecursive();
    // The count was 2; the two presses make it 3 and 4. The release between them was 600 ms ago by
    // now, so its update, had it survived, would have made this 5.
    EXPECT_EQ(r.component->updates, 4);
    EXPECT_TRUE(r.component->IsSplitShortcutShown());
}

// An event of the pop-up's own type is reported as handled and sends exactly one message; any
// other event here is refused and sends nothing.
TEST(TS3Popup, DrawsOnlyTheEventsOfItsType)
{
    struct Case
    {
        const char* xml;
        SysexEvent event;
        std::vector<Bytes> sent;
    };
    SysexEvent octaveZero{SysexEvent::kPartOctave, 1, false, 0.0f, {}, "0"};
    SysexEvent transposeDown{SysexEvent::kPartOctave, 2, true, -12.0f, {}, "-12"};
    SysexEvent split{SysexEvent::kSplitPoint, 60, true, 0.0f, {}, {}};
    SysexEvent param{SysexEvent::kParamChange, 0, true, 100.0f, "Cutoff", "1.2 kHz"};
    // The event's flag goes with the wording: false on part 1 gives "Part 1 - Oct", true on part 2
    // gives "Part 2 - Transp". Split point 60 is written as C3 and appended to the pop-up's own
    // text, with "ON" below. A parameter change uses the other message form, 29, with the value
    // text first, then the name, then the value 100. The last two rows pair the parameter event
    // with pop-ups of other types, hence their empty lists.
    const Case cases[] = {
        {R"(<p event-type="transpose-event"/>)", octaveZero,
         {{27, 0, 'P', 'a', 'r', 't', ' ', '1', ' ', '-', ' ', 'O', 'c', 't', 0, 1, 0, 0, 3, '0', 0, 4, 1, 0, 5, 127,
           60, 24, 0, 6, 82, 0}}},
        {R"(<p event-type="transpose-event"/>)", transposeDown,
         {{27, 0, 'P', 'a', 'r', 't', ' ', '2', ' ', '-', ' ', 'T', 'r', 'a', 'n', 's', 'p', 0, 1, 0, 0, 3, '-', '1',
           '2', 0, 4, 1, 0, 5, 21, 127, 67, 0, 6, 81, 0}}},
        {R"(<p event-type="split-point" text-l1="Split"/>)", split,
         {{24, 0, 'S', 'p', 'l', 'i', 't', ' ', 'C', '3', 0, 1, 0, 0, 3, 'O', 'N', 0, 4, 0, 0}}},
        {R"(<p event-type="param-value"/>)", param,
         {{29, 0, '1', '.', '2', ' ', 'k', 'H', 'z', 0, 1, 'C', 'u', 't', 'o', 'f', 'f', 0, 2, 100, 0, 3, 1, 0, 4, 1,
           93, 124, 0}}},
        {R"(<p event-type="volume"/>)", param, {}},
        {R"(<p event-type="split-point"/>)", param, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ScreenRig<TS3Popup> r(c.xml);
        r.root.Display(true);
        EXPECT_TRUE(r.sent.empty()) << "a pop-up draws only on request";
        EXPECT_EQ(r.root.DispatchEvent(c.event), !c.sent.empty());
        EXPECT_EQ(r.sent, c.sent);
    }
    // "DisplayPopup" draws a pop-up of no type as two lines
    ScreenRig<TS3Popup> r(R"(<p text-l1="Hi"/>)");
    CallSlot<void()>(*r.component, "DisplayPopup");
    EXPECT_EQ(r.sent, (std::vector<Bytes>{{24, 0, 'H', 'i', 0, 1, 0, 0, 3, 0, 4, 0, 0}}));
}

// A TS3 button under a browser; its constructor takes a name only.
struct ButtonScreen : TS3SysexButton
{
    // The manager is accepted and ignored, so that ScreenRig can construct this type with the same
    // two arguments as the others.
    ButtonScreen(std::string name, OutputHWManager*) : TS3SysexButton(std::move(name)) {}
};

TEST(TS3SysexButton, LooksFollowTheOnStateAndHidingBlanksTheKey)
{
    struct Case
    {
        const char* xml;
        Bytes off;
        Bytes on;
    };
    // What marks the on state varies by row. A plain icon button goes from 10 to 12 in field 0,
    // and an "active-tab" from 5 to 7. With style "on" field 0 stays 11, and the icon (17 to 18)
    // and the colour change instead. With a second text only the label changes.
    const Case cases[] = {
        {R"(<b index="3" icon="search"/>)", {4, 0, 10, 0, 2, 0, 0, 3, 22, 0}, {4, 0, 12, 0, 2, 0, 0, 3, 22, 0}},
        {R"(<b index="0" icon="favorite-empty" icon-active="favorite-filled" style="on" color-active="#ff000000"/>)",
         {1, 0, 11, 0, 2, 0, 0, 3, 17, 0},
         {1, 0, 11, 0, 2, 1, 0, 3, 18, 0, 4, 1, 1, 1, 0}},
        {R"(<b index="1" text="Types" text-active="TYPES"/>)",
         {2, 0, 1, 0, 1, 1, 0, 2, 0, 0, 5, 'T', 'y', 'p', 'e', 's', 0, 6, 0},
         {2, 0, 1, 0, 1, 1, 0, 2, 0, 0, 5, 'T', 'Y', 'P', 'E', 'S', 0, 6, 0}},
        {R"(<b index="2" text="Genres" style="active-tab"/>)",
         {3, 0, 5, 0, 1, 1, 0, 2, 0, 0, 5, 'G', 'e', 'n', 'r', 'e', 's', 0, 6, 0},
         {3, 0, 7, 0, 1, 1, 0, 2, 0, 0, 5, 'G', 'e', 'n', 'r', 'e', 's', 0, 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ScreenRig<ButtonScreen> r(c.xml);
        r.component->Display(false);
        r.clock.AdvanceMs(100);
        r.root.RunDueTimersRecursive();
        r.component->SetOn(true, false);
        // One message for the off look once 100 ms have passed and one for turning on; a timer
        // that redrew the button would make it three.
        ASSERT_EQ(r.sent.size(), 2u);
        EXPECT_EQ(r.sent[0], c.off);
        EXPECT_EQ(r.sent[1], c.on);
        r.sent.clear();
        r.component->SetVisibleFlag(false);
        ASSERT_FALSE(r.sent.empty());
        // The key's own command byte, then field 0 with value 0: {4, 0, 0, 0} for index 3. Only
        // the first message is compared, so hiding may send more after it.
        EXPECT_EQ(r.sent[0], (Bytes{static_cast<uint8_t>(c.off[0]), 0, 0, 0}));
    }
    // an unbuilt button sends nothing when hidden
    ScreenRig<ButtonScreen> r(R"(<b index="3"/>)", false);
    r.component->SetVisibleFlag(false);
    EXPECT_TRUE(r.sent.empty());
}

TEST(TS3BackButton, FollowsTheBackButtonOnly)
{
    struct Back : TS3BackButton
    {
        // Constructed with 0, so the test can show that a press of screen button 0 still passes it
        // by.
        Back(std::string name, OutputHWManager*) : TS3BackButton(std::move(name), 0) {}
    };
    ScreenRig<Back> r("<b/>");
    SignalRecorder rec;
    rec.Listen(*r.component, "ToggleStatus", "Int", "back");
    EXPECT_FALSE(r.root.DispatchEvent(SysexEvent::ScreenButton(0, true)));
    EXPECT_TRUE(r.root.DispatchEvent(SysexEvent::BackButton(true)));
    EXPECT_TRUE(r.root.DispatchEvent(SysexEvent::BackButton(false)));
    // Press and release are both signalled, as 1 and 0.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"back:1", "back:0"}));
}

// Parameter 7 of a fake instrument, at 0 with its default at 0.25; its
// value text is its value from 0 to 100 in percent.
struct FakeParams : FakeMappingController
{
    FakeParams() { AddParam(7, 0.0f, 0.25f, "%"); }
};

// The range 0 to 1 is centred on 0.5 and the distance from there is doubled: 0.75 is 0.25 to the
// right, so "50% R". 0.50004 is only 0.008% off and reads "Center", not a zero percentage with a
// side.
TEST(TS3SysexButtonControlled, PanTexts)
{
    const std::pair<float, const char*> cases[] = {
        {0.5f, "Center"}, {0.75f, "50% R"}, {0.25f, "50% L"}, {1.0f, "100% R"}, {0.0f, "100% L"}, {0.50004f, "Center"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(TS3SysexButtonControlled::PanText(value), text) << value;
}

// Puts the button straight under a root with no browser, since these tests look at parameter
// writes and signals, not at bytes.
struct ControlledRig
{
    explicit ControlledRig(const std::string& attributes)
    {
        // The given attributes are spliced into the element. Index 4 has to match the button
        // number that Click sends, and it is the "@4" in the recorded value texts.
        doc = std::make_unique<Korvane::XmlDocument>("<b index=\"4\" text=\"GAIN\" " + attributes + "/>", false,
                                                     "<button>");
        button = static_cast<TS3SysexButtonControlled*>(
            root.AddChild(std::make_unique<TS3SysexButtonControlled>("gain", 7, &params)));
        button->SetAttributes(doc->mRoot, shared);
        button->MarkBuilt();
        button->InitAfterBuild(shared);
        // Listening starts after the build steps, so the recorder holds only what a test itself
        // causes.
        rec.Listen(*button, "SendParamValueAndIndex", "TextInt", "value");
        rec.Listen(*button, "ResetControl", "Void", "reset");
    }
    // No time passes between press and release, so a click never reaches the 500 ms of a long
    // press.
    void Click()
    {
        root.DispatchEvent(SysexEvent::ScreenButton(4, true));
        root.DispatchEvent(SysexEvent::ScreenButton(4, false));
    }
    DrivenClock clock;
    // Declared ahead of root so that it outlives the button, which stops listening to it when
    // destroyed.
    FakeParams params;
    SysexShared shared;
    SysexComponent root{"root"};
    std::unique_ptr<Korvane::XmlDocument> doc;
    TS3SysexButtonControlled* button = nullptr;
    SignalRecorder rec;
};

// Here the parameter decides the state: 0.6 from the host turns the button on, and the click that
// turns it off writes 0.0 back.
TEST(TS3SysexButtonControlled, AButtonInParameterControlStateFollowsAndSwitchesItsParameter)
{
    ControlledRig r(R"(param-control-state="1")");
    r.params.Change(7, 0.6f);
    EXPECT_TRUE(r.button->IsOn());
    r.Click();
    EXPECT_FALSE(r.button->IsOn());
    using Write = FakeMappingController::Write;
    EXPECT_EQ(r.params.writes, (std::vector<Write>{{kHostAutomation, 7, 0.6f}, {kInternal, 7, 0.0f}}))
        << "the host's change, then the button's as a change from the keyboard";
    EXPECT_TRUE(r.rec.events.empty()) << "no value text in parameter control state";
}

TEST(TS3SysexButtonControlled, ValueTextsTheEncoderAndTheLongPressReset)
{
    ControlledRig r(R"(unit="true")");
    r.params.Change(7, 0.5f);  // a new text is sent
    r.params.Change(7, 0.5f);  // the same text is not
    r.Click();                   // turning on sends it again
    EXPECT_TRUE(r.button->IsOn());
    EXPECT_EQ(r.rec.events, (std::vector<std::string>{"value:50 %@4", "value:50 %@4"}));
    r.rec.events.clear();

    // Three steps take the fake's value from 0.5 to 0.53, which is why the next text reads "53 %".
    EXPECT_TRUE(r.root.DispatchEvent(SysexEvent::EncoderTurn(3, 0.0f)));
    EXPECT_EQ(r.params.turns, (std::vector<FakeMappingController::Turn>{{7, 3, 0.0f}}));
    r.root.DispatchEvent(SysexEvent::EncoderPush(true));
    r.root.DispatchEvent(SysexEvent::EncoderPush(false));
    EXPECT_EQ(r.rec.events, (std::vector<std::string>{"value:53 %@4", "reset", "reset"}))
        << "the turned value's text, then a reset on press and on release";

    // Forgets the earlier changes, so the comparison below also shows that the press alone writes
    // nothing.
    r.params.writes.clear();
    // Left without a release, as the hold is timed from the press.
    r.root.DispatchEvent(SysexEvent::ScreenButton(4, true));
    r.clock.AdvanceMs(500);
    r.root.RunDueTimersRecursive();
    EXPECT_EQ(r.params.writes, (std::vector<FakeMappingController::Write>{{kInternal, 7, 0.25f}}))
        << "held 500 ms: back to the default";
}

// Refusal is an exception from the constructor. The rows are a negative id, an id the fake does
// not have, and a known id without a controller.
TEST(TS3SysexButtonControlled, AnUnknownParameterOrNoControllerIsRefused)
{
    FakeParams params;
    const struct
    {
        int32_t id;
        IMappingController* controller;
    } cases[] = {{-1, &params}, {8, &params}, {7, nullptr}};
    for (const auto& c : cases) {
        try {
            TS3SysexButtonControlled b("gain", c.id, c.controller);
            // This records a failure without throwing, so the handler below is skipped and the
            // remaining rows still run.
            ADD_FAILURE() << "accepted " << c.id;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("TS3SysexButtonControlled - Unknown parameter for comp gain"),
                      std::string::npos)
                << c.id << ": " << e.what();
        }
        // A constructor that throws gets no destructor call, so a listener added before the check
        // would stay registered with a dead object.
        EXPECT_EQ(params.ListenerCount(7), 0u) << "nothing is left following the parameter";
    }
}

// The button listens from its construction, with no build step needed; the inner block ends its
// life while the parameters live on.
TEST(TS3SysexButtonControlled, FollowsItsParameterUntilItGoes)
{
    FakeParams params;
    {
        TS3SysexButtonControlled b("gain", 7, &params);
        EXPECT_EQ(params.ListenerCount(7), 1u);
    }
    EXPECT_EQ(params.ListenerCount(7), 0u);
    params.Change(7, 0.5f);  // reaches no destroyed button
}

}  // namespace
