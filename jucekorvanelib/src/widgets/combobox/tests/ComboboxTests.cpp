// The combobox built by the real builder over the A/B tests' parameter
// model: the value shown for normalized values, display orders, exclusions,
// disabled and renamed entries, sub-menus, the popup choice through an
// installed menu runner, stepping, the slots' refusals, the drop-down icon's
// room, the icon entries of the popup and painted pictures.
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "ABTestSupport.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "testsupport/Artefacts.h"

namespace ComboboxTest {
namespace {

using namespace ABTest;
using Korvane::JuceKorvaneLib::Combobox;

// With four values the normalized steps are index / 3. The number 40 also appears as text in the
// journal and in the log message the tests compare.
constexpr int kWave = 40;   // Sine, Saw, Square, Noise
constexpr int kSync = 41;   // Off, On

// One entry of a shown menu: id, text, enabled, ticked; sub-menu entries
// follow their sub-menu's title, which has id 0.
struct Entry
{
    // For a choosable entry this is its display position plus 1, since JUCE keeps 0 for "nothing
    // chosen".
    int id;
    std::string text;
    bool enabled;
    bool ticked;
    // The member-wise comparison lets a test compare a whole menu with one literal list, where a
    // wrong id, text or state in one entry is enough to fail.
    bool operator==(const Entry&) const = default;
};

// Walks the menu depth first and appends to the same list, so the result has the order a reader
// sees when each sub-menu is unfolded in place.
void Collect(const juce::PopupMenu& menu, std::vector<Entry>& out)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        // Headers and separators cannot be chosen, so leaving them out keeps the expected lists to
        // the entries a test can answer with.
        if (item.isSectionHeader || item.isSeparator)
            continue;
        // Added before the recursion, which puts a sub-menu's title ahead of its entries.
        out.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked});
        if (item.subMenu != nullptr)
            Collect(*item.subMenu, out);
    }
}

// Makes a failed comparison readable: a ticked fourth entry prints as "4:Noise (ticked)". It
// stands in the namespace of Entry because the test library finds it through the argument's type.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.id << ":" << e.text << (e.enabled ? "" : " (disabled)") << (e.ticked ? " (ticked)" : "");
}

// Values, names and press flags live in the fixture's model and outlast a build. A test that calls
// Make again starts with the value the former combobox left.
class ComboboxFixture : public ABFixture
{
protected:
    // Both parameters exist before a build, so that "Wave" and "Sync" can be found by name while
    // the XML is read.
    void SetUp() override
    {
        ABFixture::SetUp();
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_TEST_RESOURCES_DIR);
        model.Add(kWave, "Wave").items = {"Sine", "Saw", "Square", "Noise"};
        model.Add(kSync, "Sync").items = {"Off", "On"};
    }
    // A combobox "c" on "Wave" with the attributes (and children).
    Combobox* Make(const std::string& attributes, const std::string& children = {})
    {
        NewABBuilder();
        // Without children the element closes itself. With children they go between an opening and
        // a closing tag, which is how sub-menus and parameter lists are given.
        const std::string xml = R"(<combobox title="c" param="Wave" x="0" y="0" w="120" h="20" )" + attributes +
                                (children.empty() ? "/>" : ">" + children + "</combobox>");
        // Null stands for a refused build, and Failure relies on that. Tests that need the
        // combobox assert on it and print Message().
        if (!BuildWith(xml, ""))
            return nullptr;
        return dynamic_cast<Combobox*>(Comp("c"));
    }
    // The build error of a combobox with these attributes.
    std::string Failure(const std::string& attributes, const std::string& children = {})
    {
        // A build that succeeds is recorded as a failure of the test but does not stop it, and the
        // message comparison that follows still runs.
        EXPECT_EQ(Make(attributes, children), nullptr) << attributes;
        return Message();
    }
    // Normalized value of a Wave index: At(1) is 1/3 and At(3) is 1. It holds for four values and
    // so does not suit Sync.
    static float At(int index) { return static_cast<float>(index) / 3.0f; }
    // Opens the popup of c, records it and answers `choice`.
    std::vector<Entry> Open(Combobox& c, int choice = 0)
    {
        // The runner takes the place of the real popup while it is in scope, so OpenDropDown gets
        // its answer without a window. The menu is recorded before the answer is applied: the
        // result shows the ticks as they were before the choice. The default 0 means dismissed.
        std::vector<Entry> shown;
        ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            Collect(menu, shown);
            return choice;
        });
        c.OpenDropDown();
        return shown;
    }
    std::vector<std::string> Texts(const std::vector<Entry>& entries)
    {
        std::vector<std::string> out;
        for (const Entry& e : entries)
            out.push_back(e.text);
        return out;
    }
};

TEST_F(ComboboxFixture, NormalizedValuesShowTheirIndexAndOutOfRangeValuesAreLogged)
{
    struct Case
    {
        float value;
        int index;
        const char* text;
        const char* logged;
    };
    // The value times 3 is rounded to the nearest index: 0.5 gives 1.5 and so 2, where cutting off
    // would give 1; 0.74 gives 2.22 and so 2, where rounding up would give 3. Values outside 0 to
    // 1 are held at the nearest end and logged.
    const Case cases[] = {
        {0.0f, 0, "Sine", nullptr},
        {0.5f, 2, "Square", nullptr},
        {0.74f, 2, "Square", nullptr},
        {1.0f, 3, "Noise", nullptr},
        {1.2f, 3, "Noise", "Combobox updated to a > 1 value"},
        {-0.3f, 0, "Sine", "Combobox updated to a negative value"},
    };
    Combobox* c = Make("");
    ASSERT_NE(c, nullptr) << Message();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        // A new capture for each value, so the count below is about this one update.
        WidgetTest::LogCapture log({"gui"});
        model.Set(kWave, k.value);
        EXPECT_EQ(c->GetParamIdxDisplayed(), k.index);
        EXPECT_EQ(c->GetText(), k.text);
        // Both warnings begin with this text. Counting it checks that a bad value is reported once
        // and that a good value is not reported at all.
        EXPECT_EQ(log.Count("Combobox updated to a"), k.logged != nullptr ? 1 : 0);
        if (k.logged != nullptr) {
            EXPECT_TRUE(log.Contains(k.logged));
            EXPECT_TRUE(log.Contains("[LOG] ## getName() = c"));
        }
    }
}

TEST_F(ComboboxFixture, DisplayOrdersListTheValuesInTheirOrder)
{
    struct Case
    {
        const char* order;
        // One place per parameter value, filled from the front with value indexes. Unused places
        // hold -1, so the size stays 4 for a short order.
        std::vector<int> toParam;
        std::vector<std::string> menu;
    };
    // An underscore separates parts and a dash spans a range with both ends included: 3_0-2 reads
    // as 3, then 0, 1, 2. The range 2-2 is valid and holds one value.
    const Case cases[] = {
        {"3_0-2", {3, 0, 1, 2}, {"Noise", "Sine", "Saw", "Square"}},
        {"2-2", {2, -1, -1, -1}, {"Square"}},
        {"1_3", {1, 3, -1, -1}, {"Saw", "Noise"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        Combobox* c = Make(std::string("display-order=\"") + k.order + "\"");
        ASSERT_NE(c, nullptr) << Message();
        EXPECT_EQ(c->GetDisplayToParam(), k.toParam);
        // Opening the popup checks that the list offered to the user is really built from this
        // order and stops at the unused places.
        EXPECT_EQ(Texts(Open(*c)), k.menu);
    }
}

TEST_F(ComboboxFixture, OrdersThatAreNotWellFormedFailTheBuild)
{
    // The checks differ: 0-2_5 has four parts but names index 5, while the values end at 3; 0-3_1
    // yields five positions for four values. Element lists are split at the comma without
    // trimming, so " Noise" with its space is not a known text.
    const std::pair<const char*, const char*> cases[] = {
        {R"(display-order="0-2_5")", "display-order attribute on component c out of order for indexParam 5"},
        // A range that ends below its start is refused.
        {R"(display-order="3-1")", "display-order 3-1 attribute on component c not well formed"},
        {R"(display-order="03-3")", "display-order 03-3 attribute on component c not well formed"},
        {R"(display-order="0-3_1")",
         "display-order 0-3_1 attribute on component c not well formed (idxVstX_idxVstY_...)"},
        {R"(display-order="0_1" exclude-elements="Saw")", "c: display-order and exclude-elements are not compatible"},
        {R"(exclude-elements="Triangle")", "c: exclude-elements: 'Triangle' not found in text array."},
        {R"(disable-elements="Saw, Noise")", "c: disable-elements: ' Noise' not found in text array."},
        {R"(renamed-elements="Saw,Ramp;Pulse,P")", "c: renamed-elements: 'Pulse' not found in text array."},
        {R"(renamed-elements="Saw,Ramp,Up")", "c: renamed-elements badly formatted"},
        {R"(display-order="0_1_2_3")", "out of order for indexParam 4"},
    };
    for (const auto& [attributes, message] : cases) {
        SCOPED_TRACE(attributes);
        // The last case adds a sub-menu entry to a full main list.
        const std::string children =
            std::string(attributes).find("0_1_2_3") != std::string::npos
                ? R"(<submenu title="More" display-order="1"/>)"
                : "";
        // The reason is matched as a part of the message, which may carry more text around it.
        EXPECT_THAT(Failure(attributes, children), ::testing::HasSubstr(message));
    }
}

// The shared order reader names the operation whose text it reads.
TEST_F(ComboboxFixture, AnOrderThatIsNotWellFormedNamesTheOperationThatReadIt)
{
    struct Case
    {
        const char* order;
        // Chooses which of the two public operations gets the text. Both read orders in the same
        // notation.
        bool subMenu;
        const char* message;
        const char* source;
    };
    // The messages end with an opening bracket, so the name of the operation has to follow the
    // reason directly. The orders 0-3_1 and 2_3_0-2 both unfold to five positions, which is more
    // than the four values.
    const Case cases[] = {
        {"3-1", false, "display-order 3-1 attribute on component c not well formed(",
         "(Korvane::JuceKorvaneLib::Combobox::SetDisplayOrder:"},
        {"0-3_1", false, "display-order 0-3_1 attribute on component c not well formed (idxVstX_idxVstY_...)(",
         "(Korvane::JuceKorvaneLib::Combobox::SetDisplayOrder:"},
        {"03-3", true, "display-order 03-3 attribute on component c not well formed(",
         "(Korvane::JuceKorvaneLib::Combobox::AddSubMenu:"},
        {"2_3_0-2", true, "display-order 2_3_0-2 attribute on component c not well formed (idxVstX_idxVstY_...)(",
         "(Korvane::JuceKorvaneLib::Combobox::AddSubMenu:"},
    };
    // One combobox serves all the cases. Its order uses two of the four values, so there is still
    // room for a sub-menu and the refusals come from the text itself.
    Combobox* c = Make(R"(display-order="0_1")");
    ASSERT_NE(c, nullptr) << Message();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        try {
            if (k.subMenu)
                c->AddSubMenu("More", k.order);
            else
                c->SetDisplayOrder(std::string(k.order));
            // Reached when no exception was thrown. Without it a silently accepted order would
            // pass.
            ADD_FAILURE() << "no error";
        } catch (const Korvane::CException& e) {
            // The reason must stand at the very beginning here, while the operation's name may
            // appear later in the text.
            EXPECT_THAT(e.what(), ::testing::StartsWith(k.message));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(k.source));
        }
    }
}

TEST_F(ComboboxFixture, ExcludedValuesAreLeftOutAndStillShownWhenCurrent)
{
    Combobox* c = Make(R"(exclude-elements="Saw")");
    ASSERT_NE(c, nullptr) << Message();
    EXPECT_EQ(Texts(Open(*c)), (std::vector<std::string>{"Sine", "Square", "Noise"}));
    // A host or another control can still set an excluded value. The combobox has to show it
    // although it has no position in its list.
    model.Set(kWave, At(1));
    // -1 means "not in the list" for both queries. The shown text comes from the parameter's value
    // and not from a list position, which is why "Saw" is still there.
    EXPECT_EQ(c->GetDisplayValue(), -1);
    EXPECT_EQ(c->GetParamIdxDisplayed(), -1);
    EXPECT_EQ(c->GetText(), "Saw");
    // Nothing is ticked while the value is not in the list.
    for (const Entry& e : Open(*c))
        EXPECT_FALSE(e.ticked) << e;
}

TEST_F(ComboboxFixture, DisabledEntriesCannotBeChosenButTheCurrentOneStaysEnabled)
{
    Combobox* c = Make(R"(disable-elements="Saw,Noise")");
    ASSERT_NE(c, nullptr) << Message();
    // Noise is disabled and becomes the current value, which is the case where the flag and the
    // state in the popup differ.
    model.Set(kWave, At(3));
    // Saw is disabled as asked. Noise is offered as enabled because it is current, though its flag
    // is still set.
    const std::vector<Entry> expected = {
        {1, "Sine", true, false}, {2, "Saw", false, false}, {3, "Square", true, false}, {4, "Noise", true, true}};
    EXPECT_EQ(Open(*c), expected);
    // The slots change the flags.
    ASSERT_TRUE(c->Invoke<void(int, int)>("SetItemDisabled", 1, 0));
    ASSERT_TRUE(c->Invoke<void(int, int)>("SetItemDisabled", 9, 1));  // outside: nothing
    EXPECT_FALSE(c->IsItemDisabled(1));
    // This sets the flags of all four values, the current one included. IsItemDisabled reports the
    // flag, not the state an entry would get in the popup.
    ASSERT_TRUE(c->Invoke<void(int)>("SetAllItemDisabled", 1));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(c->IsItemDisabled(i)) << i;
}

TEST_F(ComboboxFixture, RenamePoliciesChooseTheViewThePopupOrBoth)
{
    struct Case
    {
        const char* policy;
        const char* view;
        std::vector<std::string> menu;
    };
    // The word decides which of the two texts is replaced. A missing or unknown word acts like
    // "view", and so does "Dropdown" with a capital letter, because the comparison is exact.
    const Case cases[] = {
        {"", "Ramp", {"Sine", "Saw", "Square", "Noise"}},
        {"renamed-elements-policy=\"view\"", "Ramp", {"Sine", "Saw", "Square", "Noise"}},
        {"renamed-elements-policy=\"dropdown\"", "Saw", {"Sine", "Ramp", "Pulse", "Noise"}},
        {"renamed-elements-policy=\"full\"", "Ramp", {"Sine", "Ramp", "Pulse", "Noise"}},
        {"renamed-elements-policy=\"other\"", "Ramp", {"Sine", "Saw", "Square", "Noise"}},
        {"renamed-elements-policy=\"Dropdown\"", "Ramp", {"Sine", "Saw", "Square", "Noise"}},  // exact words only
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.policy);
        // Set before the build, so the combobox must take the current value when it is created and
        // show the renamed text without waiting for a change.
        model.Set(kWave, At(1));
        Combobox* c = Make(std::string(R"(renamed-elements="Saw,Ramp;Square,Pulse" )") + k.policy);
        ASSERT_NE(c, nullptr) << Message();
        EXPECT_EQ(c->GetText(), k.view);
        EXPECT_EQ(Texts(Open(*c)), k.menu);
    }
}

TEST_F(ComboboxFixture, APopupChoiceSetsTheValueInAGestureAndTellsTheConnections)
{
    Combobox* c = Make(R"(display-order="3_0-2")");
    ASSERT_NE(c, nullptr) << Message();
    std::vector<std::string> journal;
    // The test creates this signal itself before connecting to it, while the two others are
    // obtained by name through GetSignal.
    c->mValueWithIdSignal = std::make_unique<boost::signals2::signal<void(int, float)>>();
    c->mValueWithIdSignal->connect([&](int id, float v) { journal.push_back(std::to_string(id) + "=" + std::to_string(v)); });
    // One entry is used for both lookups. That works because the pointer inside is cast and
    // connected before the next GetSignal overwrites it.
    SignalSlotEntry entry;
    ASSERT_TRUE(c->GetSignal("ClickOnItem", entry));
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int p) {
        journal.push_back("click " + std::to_string(p));
    });
    ASSERT_TRUE(c->GetSignal("ClickOnItemString", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)->connect(
        [&](const std::string& t) { journal.push_back("text " + t); });

    // Id 1 is display position 0: the value index 3.
    Open(*c, 1);
    EXPECT_FLOAT_EQ(model.Get(kWave).value, 1.0f);
    // One write, made inside a gesture that has also ended: a host needs the begin and end around
    // a change to record it as one user action.
    EXPECT_EQ(model.Get(kWave).writes, 1);
    EXPECT_EQ(model.Get(kWave).writesInGesture, 1);
    EXPECT_EQ(model.Get(kWave).gesturesEnded, 1);
    // The order is part of the contract: first the value with the parameter id, then the click,
    // then the text. The click carries the display position 0, not the value index 3. The float is
    // printed with six decimals by std::to_string.
    EXPECT_EQ(journal, (std::vector<std::string>{"40=1.000000", "click 0", "text Noise"}));
    // The current entry again: no new write, but the gesture and the click.
    journal.clear();
    Open(*c, 1);
    // The write count stays at 1 since the value is the same, but a second gesture has ended and
    // the listeners are told again.
    EXPECT_EQ(model.Get(kWave).writes, 1);
    EXPECT_EQ(model.Get(kWave).gesturesEnded, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"40=1.000000", "click 0", "text Noise"}));
    // A dismissed menu changes nothing.
    journal.clear();
    // The answer 0 must be filtered out before a position is computed: 0 - 1 would give -1. No
    // gesture is begun either, so the count of ended ones stays at 2.
    Open(*c, 0);
    EXPECT_EQ(model.Get(kWave).writes, 1);
    EXPECT_EQ(model.Get(kWave).gesturesEnded, 2);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ComboboxFixture, ForceNotifyWritesTheCurrentValueAgain)
{
    Combobox* c = Make(R"(force-notify-param="1")");
    ASSERT_NE(c, nullptr) << Message();
    // Sine is the value from the start, so both choices pick the current entry. The test above
    // shows that such a choice writes nothing without the attribute; here each one writes.
    Open(*c, 1);
    Open(*c, 1);
    EXPECT_EQ(model.Get(kWave).writes, 2);
    EXPECT_TRUE(c->GetForceNotify());
}

TEST_F(ComboboxFixture, SubMenuEntriesFollowTheMainListAndSetTheirValue)
{
    // The second sub-menu has an empty title and adds nothing: the count below is 4, from two main
    // entries and the two of "Noisy".
    Combobox* c = Make(R"(display-order="0_1")", R"(<submenu title="Noisy" display-order="2-3"/><submenu title="" display-order="1"/>)");
    ASSERT_NE(c, nullptr) << Message();
    EXPECT_EQ(c->GetDisplayedCount(), 4);
    EXPECT_EQ(c->GetMainCount(), 2u);
    // Numbering runs on from the main list into the sub-menu, so Square is 3 and Noise is 4. The
    // title has 0 and uses up no number.
    const std::vector<Entry> expected = {{1, "Sine", true, true},
                                         {2, "Saw", true, false},
                                         {0, "Noisy", true, false},
                                         {3, "Square", true, false},
                                         {4, "Noise", true, false}};
    EXPECT_EQ(Open(*c), expected);
    // Id 4 is display position 3, which holds value index 3 of the sub-menu's range, so the model
    // gets 3 / 3 = 1.
    Open(*c, 4);
    EXPECT_FLOAT_EQ(model.Get(kWave).value, 1.0f);
    EXPECT_EQ(c->GetDisplayValue(), 3);
}

TEST_F(ComboboxFixture, TheAdditionalParameterIsALastCheckMarkEntry)
{
    // Make binds the combobox through the param attribute. Here the two parameters are given as
    // child elements with their roles, so the XML is written out.
    NewABBuilder();
    ASSERT_TRUE(BuildWith(R"(<combobox title="c" x="0" y="0" w="120" h="20"><multiple_params title="main-param" param="Wave"/>)"
                          R"(<multiple_params title="additional-param" param="Sync"/></combobox>)",
                          ""))
        << Message();
    auto* c = dynamic_cast<Combobox*>(Comp("c"));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->HasAdditionalParameter());
    // The four Wave values take the ids 1 to 4, so the extra entry is 5.
    std::vector<Entry> shown = Open(*c, 5);
    ASSERT_EQ(shown.size(), 5u);
    // Still unticked, because the menu was recorded before the choice took effect. The choice then
    // switches Sync on and must leave Wave alone.
    EXPECT_EQ(shown.back(), (Entry{5, "Sync", true, false}));
    EXPECT_FLOAT_EQ(model.Get(kSync).value, 1.0f);
    EXPECT_FLOAT_EQ(model.Get(kWave).value, 0.0f);
    // The second opening sees Sync on and shows the tick, and choosing the entry again switches it
    // off.
    shown = Open(*c, 5);
    EXPECT_TRUE(shown.back().ticked);
    EXPECT_FLOAT_EQ(model.Get(kSync).value, 0.0f);
}

// Bound through "param", the combobox takes the node's parameter list when
// it has one: the first parameter drives the view, and a choice sets every
// parameter the list notifies.
TEST_F(ComboboxFixture, AComboboxOnItsFirstParameterTakesTheNodesWholeList)
{
    constexpr int kWave2 = 43;
    // Added before the build, since the list names it. It has the same four values as Wave, so one
    // index means the same text and the same normalized value in both.
    model.Add(kWave2, "Wave2").items = {"Sine", "Saw", "Square", "Noise"};
    Combobox* c = Make("", Params({"Wave", "Wave2"}));
    ASSERT_NE(c, nullptr) << Message();
    ASSERT_FALSE(c->HasAdditionalParameter());
    // The list replaces the single binding and keeps the order of the names, which makes Wave, at
    // index 0, the one that drives the view.
    EXPECT_EQ(c->GetParamIdFromIdx(0), kWave);
    EXPECT_EQ(c->GetParamIdFromIdx(1), kWave2);
    Open(*c, 3);
    EXPECT_FLOAT_EQ(model.Get(kWave).value, At(2));
    EXPECT_EQ(model.Get(kWave2).writes, 0);  // only the first is notified at first
    // From here on a choice is written to the whole list: id 2 gives both parameters 1/3.
    ASSERT_TRUE(c->Invoke<void()>("Parameter_NotifyAll"));
    Open(*c, 2);
    EXPECT_FLOAT_EQ(model.Get(kWave).value, At(1));
    EXPECT_FLOAT_EQ(model.Get(kWave2).value, At(1));
    EXPECT_EQ(c->GetText(), "Saw");
    // Wave alone changes from outside and the text follows it, although Wave2 still holds the
    // index of Saw.
    model.Set(kWave, At(3));
    EXPECT_EQ(c->GetText(), "Noise");
}

TEST_F(ComboboxFixture, SteppingWrapsAndDoesNothingWithoutDisplayedEntries)
{
    Combobox* c = Make("");
    ASSERT_NE(c, nullptr) << Message();
    // Starts at the last of the four positions, so one step forward has to wrap to 0.
    model.Set(kWave, 1.0f);
    ASSERT_TRUE(c->Invoke<void()>("SetNextItem"));
    EXPECT_FLOAT_EQ(model.Get(kWave).value, 0.0f);  // from the last position to the first
    ASSERT_TRUE(c->Invoke<void()>("SetPreviousItem"));
    EXPECT_FLOAT_EQ(model.Get(kWave).value, 1.0f);  // and back
    ASSERT_TRUE(c->Invoke<void()>("SetPreviousItem"));
    EXPECT_FLOAT_EQ(model.Get(kWave).value, At(2));

    // Every value excluded: no position to step to.
    c = Make(R"(exclude-elements="Sine,Saw,Square,Noise")");
    ASSERT_NE(c, nullptr) << Message();
    EXPECT_EQ(c->GetDisplayedCount(), 0);
    // The count is compared instead of the value, because a write of the same value would go
    // unnoticed otherwise. With no displayed entry, a wrap by the count would divide by zero, so
    // stepping has to stop before that.
    const int writes = model.Get(kWave).writes;
    EXPECT_TRUE(c->Invoke<void()>("SetNextItem"));
    EXPECT_TRUE(c->Invoke<void()>("SetPreviousItem"));
    EXPECT_EQ(model.Get(kWave).writes, writes);
}

TEST_F(ComboboxFixture, SetItemTextRenamesBothAndRefusesAnIndexOutsideTheValues)
{
    Combobox* c = Make("");
    ASSERT_NE(c, nullptr) << Message();
    model.Set(kWave, At(2));
    // The index is that of the value, not a display position. The name goes into the view and the
    // popup alike, unlike AddRenamedElements further down.
    ASSERT_TRUE(c->Invoke<void(const std::string&, int)>("SetItemText", std::string("Pulse"), 2));
    EXPECT_EQ(c->GetText(), "Pulse");
    EXPECT_EQ(Texts(Open(*c)), (std::vector<std::string>{"Sine", "Saw", "Pulse", "Noise"}));
    WidgetTest::LogCapture log({"gui"});
    // One past the last value, a negative index and one far outside. A negative index turned into
    // an unsigned type would look huge, so both ends need the check.
    for (int index : {4, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_NO_THROW(c->Invoke<void(const std::string&, int)>("SetItemText", std::string("X"), index));
        EXPECT_EQ(c->GetText(), "Pulse");
        // The single entry is the earlier rename of Square. A refused call must not leave a new
        // entry in either map.
        EXPECT_EQ(c->GetViewRenames().size(), 1u);
        EXPECT_EQ(c->GetDropDownRenames().size(), 1u);
    }
    EXPECT_EQ(log.Count("Combobox::SetItemText: index out of the text array"), 3);
    // "AddRenamedElements" touches the view only.
    ASSERT_TRUE(c->Invoke<void(const std::string&)>("AddRenamedElements", std::string("Square,Sq;bad;Nope,N")));
    // The text has three parts: one good pair, one without a comma and one for an unknown value.
    // The good pair is applied although the others are refused, and each refusal is logged once.
    EXPECT_EQ(c->GetText(), "Sq");
    // Renames are stored under the parameter's own text, "Square", even when "Pulse" is shown. A
    // second rename therefore replaces the first and does not chain onto it.
    EXPECT_EQ(c->GetDropDownRenames().at("Square"), "Pulse");
    EXPECT_EQ(log.Count("received a badly formatted replacement text: bad"), 1);
    EXPECT_EQ(log.Count("received a non valid replacement text: Nope"), 1);
}

TEST_F(ComboboxFixture, APressOpensThePopupUnlessItIsSwitchedOff)
{
    Combobox* c = Make("");
    ASSERT_NE(c, nullptr) << Message();
    // Counts the popups the runner was asked to show, which tells a press that was ignored from
    // one whose menu was dismissed.
    int shown = 0;
    ScopedMenuRunner runner([&](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
        ++shown;
        return 3;
    });
    // No position for the button press is given, because the combobox opens on the press and needs
    // no drag distance.
    Korvane::JuceKorvaneLib::SimulatedMouseParams p;
    p.x = 5.0f;
    p.y = 5.0f;
    p.eventComponent = c;
    c->mouseDown(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p));
    EXPECT_EQ(shown, 1);
    // The runner answers 3, which is display position 2 and so value 2 of 0 to 3.
    EXPECT_FLOAT_EQ(model.Get(kWave).value, At(2));
    c->setEnabled(false);
    c->mouseDown(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p));
    EXPECT_EQ(shown, 1);

    c = Make(R"(show-popup="0")");
    ASSERT_NE(c, nullptr) << Message();
    // The parameters still point to the combobox of the former build, so they must be given the
    // new one before the event is made.
    p.eventComponent = c;
    c->mouseDown(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p));
    EXPECT_EQ(shown, 1);
}

// A press the parameter layer takes stops the combobox only when the layer
// keeps it for itself.
TEST_F(ComboboxFixture, APressTheParameterLayerSharesStillOpensThePopup)
{
    struct Case
    {
        const char* label;
        bool taken, exclusive;
        int shown;
    };
    // The first case sets the exclusive flag without the press being taken: the flag alone must
    // not stop the popup. It counts once the layer has really taken the press.
    const Case cases[] = {
        {"not taken", false, true, 1},
        {"taken and kept", true, true, 0},
        {"taken and shared", true, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The flags are written to the model, which outlasts the build, so each case sets both and
        // does not depend on the one before.
        model.Get(kWave).takesPress = k.taken;
        model.Get(kWave).pressExclusive = k.exclusive;
        Combobox* c = Make("");
        ASSERT_NE(c, nullptr) << Message();
        int shown = 0;
        ScopedMenuRunner runner([&](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
            ++shown;
            // Dismissed, so that the cases differ in the number of popups and not in the value.
            return 0;
        });
        Korvane::JuceKorvaneLib::SimulatedMouseParams p;
        p.x = 5.0f;
        p.y = 5.0f;
        p.eventComponent = c;
        c->mouseDown(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p));
        EXPECT_EQ(shown, k.shown);
    }
}

// Only a controller of a described parameter with values opens the popup;
// one of an id without a description is reported.
TEST_F(ComboboxFixture, APressOpensThePopupOnlyForADescribedParameterWithValues)
{
    struct Case
    {
        const char* label;
        bool described, hasValues;
        int shown, logged;
    };
    // The description is checked before the values: without it the press is reported whether there
    // are values or not. A described parameter without values has nothing to list and stays
    // silent.
    const Case cases[] = {
        {"described, with values", true, true, 1, 0},
        {"not described, with values", false, true, 0, 1},
        {"described, without values", true, false, 0, 0},
        {"not described, without values", false, false, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Restored for each case because the former one may have emptied them. Removing them after
        // the build keeps the build valid and leaves the missing part for the press to find.
        model.Get(kWave).name = "Wave";
        model.Get(kWave).items = {"Sine", "Saw", "Square", "Noise"};
        Combobox* c = Make("");
        ASSERT_NE(c, nullptr) << Message();
        if (!k.described)
            model.Get(kWave).name.clear();
        if (!k.hasValues)
            model.Get(kWave).items.clear();
        int shown = 0;
        ScopedMenuRunner runner([&](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
            ++shown;
            return 0;
        });
        // Created after the build, so that messages logged while building are not counted.
        WidgetTest::LogCapture log({"parameters"});
        Korvane::JuceKorvaneLib::SimulatedMouseParams p;
        p.x = 5.0f;
        p.y = 5.0f;
        p.eventComponent = c;
        c->mouseDown(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p));
        EXPECT_EQ(shown, k.shown);
        // The number in the message is kWave.
        EXPECT_EQ(log.Count("invalid controller for param 40"), k.logged);
    }
}

TEST_F(ComboboxFixture, TheDropDownIconTakesItsRoomBesideTheText)
{
    // Negative size: the icon is as wide as the widget is high and ends at
    // the right edge; the text ends one height before it.
    Combobox* c = Make(R"(display-drop-down="1" drop-down-color="FFE0E0E0")");
    ASSERT_NE(c, nullptr) << Message();
    // Showing the icon also turns on the shortening of long texts, which have less room now.
    EXPECT_TRUE(c->GetTextDrawable().GetEllipsize());
    // The widget is 120 x 20, so the text ends at 120 - 20 = 100. After the resize to 240 x 40 it
    // must end at 240 - 40 = 200, which shows that the room is worked out again and not kept from
    // the build.
    EXPECT_FLOAT_EQ(c->GetTextDrawable().GetLocalBounds().getRight(), 100.0f);
    EXPECT_EQ(c->GetDropDownIconBounds().getRight(), 120);
    // At least the height of the widget. The bounds may be larger than the square, as long as they
    // end at the right edge.
    EXPECT_GE(c->GetDropDownIconBounds().getWidth(), 20);
    c->setSize(240, 40);
    EXPECT_FLOAT_EQ(c->GetTextDrawable().GetLocalBounds().getRight(), 200.0f);

    // On the left: the text starts after the icon.
    c = Make(R"(display-drop-down="1" drop-down-on-left="1")");
    ASSERT_NE(c, nullptr) << Message();
    // The same 20 pixels are now taken from the start of the text instead of its end.
    EXPECT_FLOAT_EQ(c->GetTextDrawable().GetLocalBounds().getX(), 20.0f);
    EXPECT_EQ(c->GetDropDownIconBounds().getX(), 0);

    // An icon without "display-drop-down" is no icon.
    c = Make(R"(custom-dropdown-icon="v")");
    ASSERT_NE(c, nullptr) << Message();
    EXPECT_FALSE(c->GetDropDown().enabled);
    // An empty optional means the combobox made no choice of its own about shortening, in contrast
    // to the first case. The text keeps the full width of 120.
    EXPECT_FALSE(c->GetTextDrawable().GetOwnEllipsize().has_value());
    EXPECT_FLOAT_EQ(c->GetTextDrawable().GetLocalBounds().getRight(), 120.0f);
}

TEST_F(ComboboxFixture, AResponsiveIconWithAnOffsetFailsTheBuild)
{
    // The two attributes exclude each other even if the icon is switched off with "false": the
    // check looks at what is given, not at what would be drawn.
    for (const char* shown : {"1", "false"}) {
        SCOPED_TRACE(shown);
        EXPECT_THAT(Failure(std::string("display-drop-down=\"") + shown +
                            R"(" responsive-drop-down="1" dropdown-icon-offset-x="4")"),
                    ::testing::HasSubstr("Incompatible attributes ('dropdown-icon-offset-x' and "
                                         "'responsive-drop-down') on component c"));
    }
}

TEST_F(ComboboxFixture, TextsAreCutAndTheFixedTextReplacesThem)
{
    // The fixed text has four characters and the limit is three, so the test can tell which of the
    // two texts the limit applies to.
    Combobox* c = Make(R"(nb-char-max="3" default-text="Wave")");
    ASSERT_NE(c, nullptr) << Message();
    std::vector<std::string> changed;
    SignalSlotEntry entry;
    ASSERT_TRUE(c->GetSignal("TextChanged", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)->connect(
        [&](const std::string& t) { changed.push_back(t); });
    model.Set(kWave, At(2));
    // The fixed text is shown whole, while the signal carries the value's text cut to three
    // characters: "Square" becomes "Squ". A listener thus still learns of the change although the
    // view looks the same.
    EXPECT_EQ(c->GetText(), "Wave");
    EXPECT_EQ(changed, (std::vector<std::string>{"Squ"}));
}

TEST_F(ComboboxFixture, PaintedWithTextAndDropDownGlyph)
{
    Combobox* c = Make(R"(display-drop-down="1" drop-down-color="FFFFC040" bg-color="FF202830" )"
                       R"(text-color="FFF0F0F0" text-fontsize="13" text-justify="l")");
    ASSERT_NE(c, nullptr) << Message();
    model.Set(kWave, At(2));
    // This picture is at scale 1 and is the one measured, so its pixels match the 120 x 20 widget.
    // The larger one is saved for looking at.
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*c, "widgets/combobox_dropdown.png");
    Korvane::TestSupport::PaintAndSave(*c, "widgets/combobox_dropdown_x3.png", 3.0f);
    // The glyph's colour inside the icon's square, none in the text area.
    auto amber = [&](juce::Rectangle<int> r) {
        // The glyph's colour has red 255 and blue 64 and is counted. The text has blue 240 and the
        // background has red 32, so neither of them is.
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt(x, y).getRed() > 200 && image.getPixelAt(x, y).getBlue() < 120 ? 1 : 0;
        return n;
    };
    // The icon's square starts at 100, because it is as wide as the widget is high. A low limit is
    // enough, since a glyph fills a part of the square only.
    EXPECT_GT(amber({100, 0, 20, 20}), 10);
    EXPECT_EQ(amber({0, 0, 100, 20}), 0);
    // The text is there: light pixels left of the icon.
    int light = 0;
    // The background's brightness is about 0.19 and the text's about 0.94, so 0.6 separates them
    // even for softened letter edges.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            light += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT(light, 20);

    // The MIDI-learn state paints its overlay colour over the whole widget
    // (painted here into an image, as a widget that paints while hidden).
    Korvane::JuceKorvaneLib::BasicMidiAssignmentManager assignments;
    // The state is kept per parameter, so it is fetched with the id this combobox is bound to.
    auto& midi = c->GetMidiAssignable(kWave);
    midi.manager = &assignments;
    midi.paintsWhileHidden = true;
    midi.midiLearnMode = true;
    const juce::Image learning = Korvane::TestSupport::PaintAndSave(*c, "widgets/combobox_midi_learn.png");
    // Both pictures are read at the same point, left of the icon's square. The overlay has to
    // change the colour there and make it redder than the plain background.
    EXPECT_NE(learning.getPixelAt(60, 2), image.getPixelAt(60, 2));
    EXPECT_GT(learning.getPixelAt(60, 2).getRed(), image.getPixelAt(60, 2).getRed());
}

TEST_F(ComboboxFixture, IconEntriesAreItemsOfTheComboboxSizeWithTheCurrentOneMarked)
{
    struct Case
    {
        const char* attributes;
        // Expected height of an entry: the combobox's own 20 when item-height is absent, otherwise
        // the given number. The width stays 120 in both cases.
        int height;
    };
    const Case cases[] = {{"", 20}, {R"(item-height="30")", 30}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        Combobox* c = Make(std::string(R"(uses-icon="1" bg-active-color="FFE0A030" text-color="FFF0F0F0" )"
                                       R"(text-fontsize="13" text-justify="l" disable-elements="Noise" )") +
                           k.attributes);
        ASSERT_NE(c, nullptr) << Message();
        // Value 1 is the entry with id 2, the one expected to be marked below.
        model.Set(kWave, At(1));
        std::vector<std::string> texts;
        std::vector<juce::Image> pictures;
        // Each entry while the menu is shown (the combobox owns the items
        // until it closes).
        auto inspect = [&](const juce::PopupMenu::Item& item) {
            SCOPED_TRACE(item.text.toStdString());
            // This also holds for Noise, which disable-elements names. The tick is absent as well,
            // because the current entry is marked by its background.
            EXPECT_TRUE(item.isEnabled);
            EXPECT_FALSE(item.isTicked);
            // A fatal assertion leaves the lambda and not the test. The entry is then missing from
            // the lists, which the comparison of the texts and the assertion on the number of
            // pictures notice.
            ASSERT_NE(item.customComponent, nullptr);
            int w = 0;
            int h = 0;
            item.customComponent->getIdealSize(w, h);
            EXPECT_EQ(w, 120);
            EXPECT_EQ(h, k.height);
            // The menu item is a wrapper with one child, and that child is the entry that does the
            // painting.
            ASSERT_EQ(item.customComponent->getNumChildComponents(), 1);
            auto* entry = dynamic_cast<Korvane::JuceKorvaneLib::ComboboxIconItem*>(
                item.customComponent->getChildComponent(0));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->GetName(), item.text.toStdString());
            EXPECT_EQ(entry->mSelected, item.itemID == 2);
            EXPECT_TRUE(entry->isEnabled());
            texts.push_back(entry->GetText());
            // The entry gets the size the wrapper asked for before the snapshot is taken, since a
            // component without a size has nothing to paint.
            entry->setSize(w, h);
            pictures.push_back(entry->createComponentSnapshot(entry->getLocalBounds()));
        };
        // The whole inspection runs inside the runner, where the items still exist. Images are
        // kept because they outlive the components they were taken from.
        ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                if (!it.getItem().isSectionHeader)
                    inspect(it.getItem());
            return 0;
        });
        c->OpenDropDown();
        EXPECT_EQ(texts, (std::vector<std::string>{"Sine", "Saw", "Square", "Noise"}));
        ASSERT_EQ(pictures.size(), 4u);

        // The entries one under the other on the menu's background, as the
        // popup shows them.
        juce::Image popup(juce::Image::ARGB, 120, 4 * k.height, true);
        {
            // The inner block ends the drawing context before the image is saved, so that
            // everything drawn has reached the image by then.
            juce::Graphics g(popup);
            g.fillAll(c->getLookAndFeel().findColour(juce::PopupMenu::backgroundColourId));
            for (std::size_t i = 0; i < pictures.size(); ++i)
                g.drawImageAt(pictures[i], 0, static_cast<int>(i) * k.height);
        }
        // The height in the name keeps the second case from overwriting the picture of the first.
        Korvane::TestSupport::SaveArtefactPng(popup, "widgets/combobox_icon_popup_" + std::to_string(k.height) + ".png");
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(i);
            const juce::Image& p = pictures[i];
            int amber = 0;
            int light = 0;
            for (int y = 0; y < p.getHeight(); ++y)
                for (int x = 0; x < p.getWidth(); ++x) {
                    const juce::Colour px = p.getPixelAt(x, y);
                    // The active background has red 224, green 160 and blue 48 and falls within
                    // these limits.
                    amber += px.getRed() > 200 && px.getGreen() > 130 && px.getBlue() < 90 ? 1 : 0;
                    // Brightness alone would also accept the amber background, at about 0.88. Its
                    // saturation of about 0.79 rules it out, and the nearly white text has none.
                    light += px.getBrightness() > 0.8f && px.getSaturation() < 0.2f ? 1 : 0;
                }
            // Only the current value's entry has the active background.
            if (i == 1)
                EXPECT_GT(amber, p.getWidth() * p.getHeight() / 2);
            else
                EXPECT_EQ(amber, 0);
            EXPECT_GT(light, 10);  // its text
        }
    }
}

// The accessibility handlers of the widgets are the base component's with
// each widget's own role; a press on the button sends the Return key, which
// clicks it.
TEST_F(ComboboxFixture, TheWidgetsAccessibilityHandlersAreTheBaseOnesWithTheirRoles)
{
    NewABBuilder();
    // Three different widgets share one build, placed below each other. The text box is made
    // editable because the role expected of it is editableText.
    ASSERT_TRUE(BuildWith(R"(<combobox title="c" param="Wave" x="0" y="0" w="120" h="20"/>
        <button title="b" x="0" y="30" w="60" h="20"/>
        <textbox title="t" x="0" y="60" w="120" h="20" editable="1"/>)",
                          ""))
        << Message();
    // The toolkit gives handlers only to components in a window.
    root->addToDesktop(0);
    // Visible as well as on the desktop, so that the children count as shown when their handlers
    // are asked for.
    root->setVisible(true);
    const std::pair<const char*, juce::AccessibilityRole> roles[] = {
        {"c", juce::AccessibilityRole::comboBox},
        {"b", juce::AccessibilityRole::button},
        {"t", juce::AccessibilityRole::editableText},
    };
    for (const auto& [name, role] : roles) {
        SCOPED_TRACE(name);
        ASSERT_NE(Comp(name), nullptr);
        // Asked for after the root has its window; the toolkit creates the handler at this point
        // and returns null for a component without one.
        juce::AccessibilityHandler* handler = Comp(name)->getAccessibilityHandler();
        ASSERT_NE(handler, nullptr);
        // The cast checks the common base class, and the role checks what each widget adds to it.
        // Both are needed: a plain toolkit handler could have the right role too.
        EXPECT_NE(dynamic_cast<SmartComponent::SmartComponentAH*>(handler), nullptr);
        EXPECT_EQ(handler->getRole(), role);
    }
    auto* button = dynamic_cast<Korvane::JuceKorvaneLib::Button*>(Comp("b"));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->GetToggleState());
    // The result says that a press action is registered and was run. The toggle state, which was
    // off before, then shows that the action reached the button as a click.
    EXPECT_TRUE(button->getAccessibilityHandler()->getActions().invoke(juce::AccessibilityActionType::press));
    EXPECT_TRUE(button->GetToggleState()) << "Return clicks a widget";
    // Undoes addToDesktop, so that the native window is gone before the fixture takes the
    // components down.
    root->removeFromDesktop();
}

}  // namespace
}  // namespace ComboboxTest
