// The MIDI assignment list and its header built by the real builder over a
// configuration manager: the rows of the current and of the controller
// configuration, the controller-edit mode's limits, the CC field, the channel
// menu, Ctrl+A, the learn row, the context menu, the range sliders and the
// deferred rebuild of a row that changed, with pictures for reviewers.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/Midi/MidiAssignmentResultList.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "testsupport/Artefacts.h"

namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::BasicMidiAssignmentManager;
using Korvane::JuceKorvaneLib::MidiAssignmentConfig;
using Korvane::JuceKorvaneLib::MidiAssignmentResultList;
using Korvane::JuceKorvaneLib::MidiAssignmentResultListHeader;
using Korvane::JuceKorvaneLib::MidiAssignmentRow;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;

// A manager whose MIDI learn is a selected parameter that its listeners hear
// about, as the plug-in's controller does.
class LearnManager : public BasicMidiAssignmentManager
{
public:
    // The id is stored before the listeners are called, so a listener that asks for the selected
    // parameter during the call gets the new one.
    void SetSelectedParameter(int32_t paramId, bool fallback) override
    {
        selected = paramId;
        for (IListener* l : GetListeners())
            l->SelectedParameterChanged(paramId, fallback);
    }
    int32_t GetSelectedParameter() const override { return selected; }
    bool IsMidiLearnOn() const override { return learn; }
    // Switching learn on or off always succeeds here; the tests read the result from the learn
    // field.
    bool SetMidiLearnActive(bool on) override
    {
        learn = on;
        return true;
    }
    // The editor's assignment changes, as "param,cc,channel,host" with host
    // 1 when the host is to be told.
    using BasicMidiAssignmentManager::SetMIDICCAssigned;
    // Notes the edit first and then lets the base class carry it out, so the tests see both the
    // order of the calls and the resulting configuration. The override would hide the base class's
    // other overloads of this name, which the tests call too; the using declaration keeps them
    // visible.
    bool SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback, bool notifyHost) override
    {
        edits.push_back(std::to_string(paramId) + "," + std::to_string(cc) + "," + std::to_string(channel) + "," +
                        (notifyHost ? "1" : "0"));
        return BasicMidiAssignmentManager::SetMIDICCAssigned(paramId, cc, channel, fallback, notifyHost);
    }
    // -1 stands for no learn target, which is also the value the list must leave behind when it
    // ends learning.
    int32_t selected = -1;
    bool learn = true;
    // Grows with each recorded call; a test that compares it has to clear it after its setup.
    std::vector<std::string> edits;
};

// Hands out a fixed list of parameter ids whatever preset is asked for. The menu of the assign
// button offers these parameters in this order.
class PresetParams : public Korvane::JuceKorvaneLib::BasicPresetManager
{
public:
    std::vector<int32_t> GetPresetParamIds(int32_t) override { return ids; }
    std::vector<int32_t> ids;
};

// Answers menus with a chosen item text ("" dismisses) and records the
// items shown: id, text, enabled.
struct MenuAnswer
{
    struct Item
    {
        int id;
        std::string text;
        bool enabled;
        bool ticked;
    };
    // The runner's function holds a pointer to this object, so a MenuAnswer has to stay where it
    // was made and must outlive the menus it answers. One object can answer several menus in turn,
    // each with the same text.
    explicit MenuAnswer(std::string pick)
        : choice(std::move(pick)),
          runner([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
              std::vector<Item> items;
              // An id of 0 is what JUCE reports for a dismissed menu, so a text that is not in the
              // menu counts as a dismissal. If two items share the text, the later one is chosen.
              int id = 0;
              for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
              {
                  const auto& item = it.getItem();
                  items.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked});
                  if (item.text.toStdString() == choice)
                      id = item.itemID;
              }
              menus.push_back(items);
              return id;
          })
    {
    }
    // Looks in the menu shown last, so a menu must have been opened before. A null result means
    // that the menu had no such item, which some tests expect.
    const Item* Find(const std::string& text) const
    {
        for (const Item& i : menus.back())
            if (i.text == text)
                return &i;
        return nullptr;
    }
    std::string choice;
    std::vector<std::vector<Item>> menus;
    // Declared last, so that it is created after the text and the list its function uses and is
    // destroyed before them.
    Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner;
};

// The look shared by the header and the list. The font name's angle brackets are escaped because
// the text is put into an XML attribute.
const char* const kLook =
    "title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" font=\"&lt;Sans-Serif&gt;\" "
    "fontsize-title=\"14\" fontsize=\"12\" scrollbar-width=\"6\" row-height=\"22\" padding-x=\"0.01\" "
    "bg-hover-color=\"0xFF303840\" bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" "
    "text-active-color=\"0xFFFFFFFF\" text-color-grey=\"0xFFB0B0B0\" bg-color=\"0xFF101418\" "
    "text-color=\"0xFFE8E8E8\"";

// The attributes that the list demands for its range sliders. One test leaves out each of them in
// turn, so an entry may be added here only if the build fails without it.
const std::vector<std::pair<std::string, std::string>> kRowStyle = {
    {"slider-margin", "4"},
    {"slider-empty-color", "0xFF202020"},
    {"slider-fill-color", "0xFF3070C0"},
    {"slider-border-color", "0xFF000000"},
    {"slider-border-thickness", "1"},
    {"slider-text-color", "0xFFE0E0E0"},
    {"slider-background-transparency", "0.5"},
};

// Writes the row style as XML attributes, each with a blank before it so that the text can follow
// other attributes. The named attribute is left out.
std::string RowStyle(const std::string& without = {})
{
    std::string text;
    for (const auto& [name, value] : kRowStyle)
        if (name != without)
            text += " " + name + "=\"" + value + "\"";
    return text;
}

// Parameter ids and names of the fixture.
constexpr int kCutoff = 1;
constexpr int kResonance = 2;
constexpr int kDrive = 3;
// The ids show up in the names of the row widgets, so Volume's lower slider is called
// Param_4_Min_Slider.
constexpr int kVolume = 4;

// Holds the manager and the preset parameters for a whole test, while the builder and its
// components can be replaced within it. A test with several cases therefore has to empty the
// configuration itself before each case.
class MidiListTest : public BuilderFixture
{
public:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        NewManagedBuilder();
    }
    void TearDown() override
    {
        BuilderFixture::TearDown();
    }
    // Starts over with an empty component tree and a builder connected to the test's manager. The
    // old builder goes first because it was given a pointer to the root that is replaced next.
    void NewManagedBuilder()
    {
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 600);
        builder = std::make_unique<TestBuilder>(&macros, root.get(), 0, &manager);
        builder->AddParam(kCutoff, "Cutoff", {}, 0.5f);
        builder->AddParam(kResonance, "Resonance", {}, 0.1f);
        builder->AddParam(kDrive, "Drive", {}, 0.0f);
        builder->AddParam(kVolume, "Volume", {}, 0.8f);
        // The parameter menus take their ids from the preset manager, so it has to be in place
        // before a menu is opened.
        builder->GetShared().mPresetManager = &presets;
        presets.ids = {kCutoff, kResonance, kDrive, kVolume};
    }
    // Builds the button, the header and the list below it. The button belongs to the layout
    // because the list refuses to build without it. Additional list attributes, such as the
    // controller-edit mode, go into extra.
    bool BuildList(const std::string& extra = {}, const std::string& style = RowStyle())
    {
        return Build("<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">"
                     "<button title=\"Midi Assign From List\" x=\"500\" y=\"0\" w=\"80\" h=\"20\"/>"
                     "<midiassignmentresultlistheader title=\"H\" x=\"0\" y=\"0\" w=\"440\" h=\"24\" " +
                     std::string(kLook) +
                     "/>"
                     "<midiassignmentresultlist title=\"L\" x=\"0\" y=\"24\" w=\"440\" h=\"22\" " +
                     kLook + style + " " + extra + "/></components></rootnode>");
    }
    // Looks the list up by its title on each call, so it finds the present one after a new build.
    // It needs a build that succeeded.
    MidiAssignmentResultList& List() const { return *dynamic_cast<MidiAssignmentResultList*>(Comp("L")); }
    // The index must be below GetNumRows. Fetch the row again after a tick or a notification, as
    // either can rebuild it together with its widgets.
    const MidiAssignmentRow& Row(int i) const { return List().GetRows()[static_cast<std::size_t>(i)]; }
    // The texts of the first three columns of every row, as "ch|cc|name"
    // with the CC field's text in place of the empty CC cell.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < List().GetNumRows(); ++r)
        {
            std::string cc = List().GetCellText(r, 1);
            // Only a row with a CC field leaves the cell text empty. A dash row has no field and
            // supplies its own "-".
            if (cc.empty() && Row(r).ccSelector)
                cc = Row(r).ccSelector->GetEditor().getText().toStdString();
            out.push_back(List().GetCellText(r, 0) + "|" + cc + "|" + List().GetCellText(r, 2));
        }
        return out;
    }
    // Channels count from 0 here and from 1 in the list, so channel 1 appears as "2". The
    // assignment comes first because the range is stored with the controller's entry.
    void Assign(int param, int cc, int channel, float min = 0.0f, float max = 1.0f)
    {
        manager.SetMIDICCAssigned(param, cc, channel, false);
        manager.SetMIDICCMinMax(min, max, cc, channel, false);
    }
    // Calls the timer's handler directly, so the deferred rebuild runs at a chosen moment and
    // without a message loop.
    void Tick() { List().timerCallback(MidiAssignmentResultList::kTimerPendingUpdate); }
    static juce::MouseEvent At(juce::Component& c, int x, int y, int mods)
    {
        SimulatedMouseParams p;
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        // The press position is the current point even for a drag, so the event itself carries no
        // drag distance. A test of a drag has to send the press first.
        p.mouseDownX = p.x;
        p.mouseDownY = p.y;
        p.eventComponent = &c;
        p.modifiers = mods;
        return Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p);
    }
    void ClickRow(int row, int mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Aims at the middle of the row: with a row height of 22, row 2 is clicked at 2 * 22 + 11
        // = 55.
        const int y = row * List().GetRowHeight() + List().GetRowHeight() / 2;
        const int x = List().getWidth() / 2;
        List().mouseDown(At(List(), x, y, mods));
        List().mouseUp(At(List(), x, y, mods));
    }
    using Lines = std::vector<std::string>;

    LearnManager manager;
    PresetParams presets;
};

TEST_F(MidiListTest, RowsFollowTheCurrentConfigurationByChannelThenCC)
{
    // Assigned first although it belongs last: the rows have to come out by channel and then by
    // CC, not in the order of assignment.
    Assign(kVolume, 7, 1, 0.25f, 0.75f);
    Assign(kCutoff, 74, 0);
    Assign(kResonance, 71, 0);
    ASSERT_TRUE(BuildList()) << Error();
    EXPECT_EQ(List().GetNumRows(), 0);  // filled on the manager's notification
    manager.NotifyConfigChanged();
    EXPECT_EQ(Texts(), (Lines{"1|71|Resonance", "1|74|Cutoff", "2|7|Volume"}));
    // The range columns have no cell text because the sliders write the values themselves.
    EXPECT_EQ(List().GetCellText(0, 3), "");
    EXPECT_EQ(List().getHeight(), 3 * List().GetRowHeight());  // no extra row
    // There are five columns, so 5 is the first index that is refused.
    EXPECT_EQ(ErrorOf([&] { (void)List().GetCellText(0, 5); }), "Out of bound column index in MidiAssignmentResultList");
    // The range sliders show the ends of the range; widgets carry the names
    // of their row's parameter.
    const MidiAssignmentRow& volume = Row(2);
    // The sliders show the stored step and not the number that was set: 0.25 became step 32, and
    // 32 / 127 is written as 0.252.
    EXPECT_FLOAT_EQ(volume.minSlider->GetValue(), 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(volume.maxSlider->GetValue(), 95.0f / 127.0f);
    EXPECT_EQ(volume.minSlider->GetName(), "Param_4_Min_Slider");
    EXPECT_EQ(volume.channelSelector->GetName(), "Channel_Selector_4");
    EXPECT_EQ(volume.ccSelector->GetName(), "CC_Selector_4");
    EXPECT_EQ(volume.minSlider->GetText(), "0.252");
    // The cells sit in their columns.
    const auto& columns = List().GetColumns();
    EXPECT_EQ(volume.channelSelector->getX(), columns[0].x);
    EXPECT_EQ(volume.ccSelector->getX(), columns[1].x);
    // The slider begins after the margin of 4 from the row style, whereas the selectors begin at
    // the edge of their column.
    EXPECT_EQ(volume.maxSlider->getX(), columns[4].x + 4);
    EXPECT_EQ(volume.minSlider->getY(), 2 * List().GetRowHeight());
    // The ranges are written at half the row height (rounded down).
    for (MidiMinMaxSlider* slider : {volume.minSlider.get(), volume.maxSlider.get()})
        EXPECT_FLOAT_EQ(slider->GetTextDrawable().GetScaledFontSize(), static_cast<float>(List().GetRowHeight() / 2));

    auto& header = *dynamic_cast<MidiAssignmentResultListHeader*>(Comp("H"));
    std::vector<std::string> titles;
    for (const auto& c : header.GetColumns())
        titles.push_back(c.title);
    EXPECT_EQ(titles, (Lines{"Ch", "CC", "Control", "Min", "Max"}));

    // Selects the middle row so that the picture shows a selected row between two ordinary ones.
    List().SetSelection({1});
    Korvane::TestSupport::PaintAndSave(List(), "widgets/midiassignmentresultlist.png");
    Korvane::TestSupport::PaintAndSave(header, "widgets/midiassignmentresultlistheader.png");
}

TEST_F(MidiListTest, EveryRowStyleAttributeIsRequired)
{
    for (const auto& [name, value] : kRowStyle)
    {
        SCOPED_TRACE(name);
        // Each attribute needs a fresh builder, or parts and errors of the previous build could
        // decide the result.
        NewManagedBuilder();
        EXPECT_FALSE(BuildList({}, RowStyle(name)));
        EXPECT_NE(Error().find("Attribute (" + name + ") required not defined"), std::string::npos) << Error();
    }
}

TEST_F(MidiListTest, ControllerEditModeShowsTheEditableControllerEntriesAndLocksTheirControllers)
{
    // True chooses the controller configuration, which this mode shows, and false the current one.
    MidiAssignmentConfig& fallback = manager.GetWorkingConfig(true);
    fallback.AssignCC(20, 0, kCutoff, false, false);
    fallback.SetEditable(20, 0, true);
    fallback.AssignCC(21, 0, kResonance, false, false);  // not editable: hidden
    Assign(kDrive, 5, 0);                                // the current configuration: hidden
    ASSERT_TRUE(BuildList("controller-edit-mode=\"1\"")) << Error();
    MidiAssignmentResultList& list = List();
    EXPECT_FALSE(list.IsDeleteAllowed());
    manager.NotifyConfigChanged();
    EXPECT_EQ(Texts(), (Lines{"1|20|Cutoff"}));
    EXPECT_FALSE(Row(0).channelSelector->isEnabled());
    EXPECT_TRUE(Row(0).ccSelector->GetEditor().isReadOnly());

    list.SetSelection({0});
    // The list takes the key, so the call returns true, but in this mode it must not delete
    // anything. The row count and the entry below show that.
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(list.GetNumRows(), 1);
    EXPECT_TRUE(manager.GetMidiConfig(true).HasCCEntry(20, 0));
    {
        // A single menu serves two checks: Delete is offered but disabled, and choosing Relative
        // still has an effect.
        MenuAnswer answer("Relative");
        list.OpenContextMenu(0);
        ASSERT_NE(answer.Find("Delete"), nullptr);
        EXPECT_FALSE(answer.Find("Delete")->enabled);
    }
    // The switch and the range still edit the controller configuration.
    EXPECT_TRUE(manager.GetMidiConfig(true).IsRelative(20, 0));
    EXPECT_FALSE(manager.GetMidiConfig(false).HasCCEntry(20, 0));
    // 0.5 is 63.5 steps and is stored as 64, so the value read back is slightly above one half.
    Row(0).maxSlider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(manager.GetMidiConfig(true).GetMax(20, 0), 64.0f / 127.0f);
}

TEST_F(MidiListTest, TheCCFieldReadsDigitsClampedTo127AndMovesTheAssignmentWithItsRange)
{
    struct Case
    {
        const char* typed;
        int expected;
    };
    // Too large a number is clamped to 127, and an empty field counts as controller 0 and not as a
    // removal.
    const Case cases[] = {{"200", 127}, {"", 0}, {"5", 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        NewManagedBuilder();
        // The manager outlives the builder, so the previous case's assignment would otherwise
        // still be there and give a second row.
        manager.GetWorkingConfig(false) = MidiAssignmentConfig();
        Assign(kCutoff, 74, 0, 0.25f, 0.75f);
        ASSERT_TRUE(BuildList()) << Error();
        manager.NotifyConfigChanged();
        auto& field = *Row(0).ccSelector;
        field.GetEditor().setText(c.typed, false);
        // Return is delivered by calling the field's handler, since setting the text without a
        // notification does not commit anything.
        field.textEditorReturnKeyPressed(field.GetEditor());
        EXPECT_FALSE(manager.GetMidiConfig(false).HasCCEntry(74, 0));
        EXPECT_EQ(manager.GetMidiConfig(false).GetParamId(c.expected, 0), kCutoff);
        // The range moves with the assignment: steps 32 and 95 have to arrive at the new
        // controller and must not fall back to the full range.
        EXPECT_FLOAT_EQ(manager.GetMidiConfig(false).GetMin(c.expected, 0), 32.0f / 127.0f);
        EXPECT_FLOAT_EQ(manager.GetMidiConfig(false).GetMax(c.expected, 0), 95.0f / 127.0f);
        // The row is rebuilt on the next tick, not inside its own field's call.
        EXPECT_TRUE(List().HasPendingUpdate());
        Tick();
        EXPECT_EQ(Texts(), (Lines{"1|" + std::to_string(c.expected) + "|Cutoff"}));
        EXPECT_FALSE(List().HasPendingUpdate());
    }
    // Only digits, at most three.
    auto& field = *Row(0).ccSelector;
    field.GetEditor().setText("", false);
    // The letter is dropped before the length is limited: "1a2345" leaves the digits 12345, of
    // which the first three stay. The field was emptied before, so no older text uses up the
    // limit.
    field.GetEditor().insertTextAtCaret("1a2345");
    EXPECT_EQ(field.GetEditor().getText().toStdString(), "123");
}

TEST_F(MidiListTest, AChannelWhereTheCCDrivesAnotherParameterTakesItFromThatParameter)
{
    // Both parameters use CC 10 on different channels, so moving Cutoff to Resonance's channel
    // makes them collide.
    Assign(kCutoff, 10, 0, 0.25f, 0.75f);
    Assign(kResonance, 10, 1);
    ASSERT_TRUE(BuildList()) << Error();
    manager.NotifyConfigChanged();
    ASSERT_EQ(Texts(), (Lines{"1|10|Cutoff", "2|10|Resonance"}));
    {
        // The menu counts channels from 1, so the item "2" is channel 1 in the configuration.
        MenuAnswer answer("2");
        auto& selector = *Row(0).channelSelector;
        selector.mouseUp(At(selector, 2, 2, juce::ModifierKeys::leftButtonModifier));
        ASSERT_EQ(answer.menus.size(), 1u);
        EXPECT_EQ(answer.menus[0].size(), 16u);
        EXPECT_EQ(answer.menus[0].front().text, "1");
        EXPECT_EQ(answer.menus[0].back().text, "16");
    }
    const MidiAssignmentConfig& config = manager.GetMidiConfig(false);
    // Resonance had only this controller and is left with none. One CC on one channel drives a
    // single parameter.
    EXPECT_TRUE(manager.GetControllersOfParam(kResonance, false, false).empty());
    EXPECT_FALSE(config.HasCCEntry(10, 0));
    EXPECT_EQ(config.GetParamId(10, 1), kCutoff);
    EXPECT_FLOAT_EQ(config.GetMin(10, 1), 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(config.GetMax(10, 1), 95.0f / 127.0f);
    // Until the row is rebuilt its CC field stands for no assignment: a
    // focus lost there assigns nothing.
    auto& field = *Row(0).ccSelector;
    field.textEditorFocusLost(field.GetEditor());
    EXPECT_FALSE(config.HasCCEntry(10, 0));
    EXPECT_EQ(config.GetParamId(10, 1), kCutoff);
    Tick();
    // The tick rewrites the rows where they stand. Resonance keeps its row but has no controller
    // to show, so dashes take the place of its channel and CC.
    EXPECT_EQ(Texts(), (Lines{"2|10|Cutoff", "-|-|Resonance"}));
    // The next reading shows the configuration alone.
    manager.NotifyConfigChanged();
    EXPECT_EQ(Texts(), (Lines{"2|10|Cutoff"}));
}

TEST_F(MidiListTest, CtrlASelectsEveryRowAndClearsAFullSelection)
{
    Assign(kCutoff, 1, 0);
    Assign(kResonance, 2, 0);
    Assign(kDrive, 3, 0);
    ASSERT_TRUE(BuildList()) << Error();
    manager.NotifyConfigChanged();
    struct Case
    {
        std::vector<int> before;
        std::vector<int> after;
    };
    // A partial selection is completed and only a full one is cleared. Full is judged by content,
    // since {2, 0, 1} counts although it is not in row order.
    const Case cases[] = {{{}, {0, 1, 2}}, {{1}, {0, 1, 2}}, {{2, 0, 1}, {}}};
    for (const Case& c : cases)
    {
        List().SetSelection(c.before);
        for (int key : {'a', 'A'})
        {
            // The first key has already changed the selection, so the second one needs the
            // starting state again.
            List().SetSelection(c.before);
            EXPECT_TRUE(List().keyPressed(juce::KeyPress(key, juce::ModifierKeys::ctrlModifier, 0)));
            EXPECT_EQ(List().GetSelection(), c.after);
        }
    }
}

TEST_F(MidiListTest, TheLearnTargetWithoutAssignmentShowsADashRowUntilLearnMovesOn)
{
    Assign(kCutoff, 74, 0);
    ASSERT_TRUE(BuildList()) << Error();
    manager.NotifyConfigChanged();
    // The dash row appears at once, without a tick, and is selected at the end of the list.
    manager.SetSelectedParameter(kDrive, false);
    EXPECT_EQ(Texts(), (Lines{"1|74|Cutoff", "-|-|Drive"}));
    EXPECT_EQ(List().GetSelection(), std::vector<int>{1});
    // Without a controller there is no range to edit, so a dash row has no sliders. Code that goes
    // through the rows must check for null.
    EXPECT_EQ(Row(1).minSlider, nullptr);
    // Learning CC 5 for it turns the dash row into a full row on the next tick.
    manager.SetMIDICCAssigned(kDrive, 5, 2, false);
    // The new controller is on channel 2, which the list shows as 3.
    Tick();
    EXPECT_EQ(Texts(), (Lines{"1|74|Cutoff", "3|5|Drive"}));

    manager.SetSelectedParameter(kVolume, false);
    EXPECT_EQ(Texts(), (Lines{"1|74|Cutoff", "3|5|Drive", "-|-|Volume"}));
    manager.SetSelectedParameter(kCutoff, false);  // has a row: selected, no dash row
    EXPECT_EQ(Texts(), (Lines{"1|74|Cutoff", "3|5|Drive"}));
    // The selection moves to the existing row, so it shows the learn target in either case.
    EXPECT_EQ(List().GetSelection(), std::vector<int>{0});
    // The controller-edit list does not hear about the current configuration's learning.
    manager.SetSelectedParameter(kVolume, true);
    // Still two rows: a dash row for Volume would have made it three.
    EXPECT_EQ(List().GetNumRows(), 2);

    // Brings the dash row back, so that there is one to remove when the list is deselected.
    manager.SetSelectedParameter(kVolume, false);
    ASSERT_EQ(List().GetNumRows(), 3);
    // Deselecting the list ends learning altogether: learn is switched off, the target is cleared
    // to -1, and the selection and the dash row go away.
    List().SetSelected(false);
    EXPECT_FALSE(manager.learn);
    EXPECT_EQ(manager.selected, -1);
    EXPECT_TRUE(List().GetSelection().empty());
    EXPECT_EQ(Texts(), (Lines{"1|74|Cutoff", "3|5|Drive"}));
}

TEST_F(MidiListTest, APendingRowRebuildNeverTouchesAnotherRow)
{
    struct Case
    {
        // Names the case in the trace of a failure.
        const char* what;
        // What happens between the change and the next tick.
        std::function<void(MidiListTest&)> meanwhile;
        // The expected rows after the tick. Their order matters: a row rebuilt in place keeps its
        // position, while a new reading sorts it.
        Lines after;
    };
    const Case cases[] = {
        {"nothing", [](MidiListTest&) {}, {"1|1|Cutoff", "1|20|Resonance", "1|3|Drive"}},
        // The row before it goes: the change still reaches its own row.
        {"a row above deleted",
         [](MidiListTest& t) {
             // Deleting row 0 moves the changed row from position 1 to 0. A rebuild that
             // remembered only the position would now hit Drive.
             t.List().SetSelection({0});
             t.List().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
         },
         {"1|20|Resonance", "1|3|Drive"}},
        // The rows are read again: nothing is left to rebuild.
        {"rows read again",
         [](MidiListTest& t) { t.manager.NotifyConfigChanged(); },
         {"1|1|Cutoff", "1|3|Drive", "1|20|Resonance"}},
        // Its own row is deleted: nothing is rebuilt in its place.
        {"its row deleted",
         [](MidiListTest& t) {
             // After this deletion Drive stands at position 1, so a rebuild that is still pending
             // must be dropped and not applied there.
             t.List().SetSelection({1});
             t.List().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
         },
         {"1|1|Cutoff", "1|3|Drive"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NewManagedBuilder();
        manager.GetWorkingConfig(false) = MidiAssignmentConfig();
        Assign(kCutoff, 1, 0);
        Assign(kResonance, 2, 0);
        Assign(kDrive, 3, 0);
        ASSERT_TRUE(BuildList()) << Error();
        manager.NotifyConfigChanged();
        // CC 20 would sort after Drive's CC 3. If Resonance still stands in the middle after the
        // tick, only its own row was rebuilt.
        manager.SetMIDICCAssigned(kResonance, 20, 0, false);
        ASSERT_TRUE(List().HasPendingUpdate());
        c.meanwhile(*this);
        // The tick also runs where nothing is pending any more, and must then change nothing.
        Tick();
        EXPECT_EQ(Texts(), c.after);
        EXPECT_FALSE(List().HasPendingUpdate());
    }
}

TEST_F(MidiListTest, ARightClickInsideASelectionActsOnAllOfItAndDeleteTakesEveryController)
{
    Assign(kCutoff, 1, 0);
    Assign(kResonance, 2, 0);
    Assign(kDrive, 3, 0);
    ASSERT_TRUE(BuildList()) << Error();
    manager.NotifyConfigChanged();
    // Row 1 is left out on purpose: it must stay absolute while its neighbours on both sides
    // change.
    List().SetSelection({0, 2});
    {
        MenuAnswer answer("Relative");
        ClickRow(2, juce::ModifierKeys::rightButtonModifier);
        ASSERT_EQ(answer.menus.size(), 1u);
        EXPECT_EQ(answer.Find("Change Parameter"), nullptr);  // two rows selected
        // Both selected assignments start as absolute, so the tick mark is on Absolute before
        // Relative is chosen.
        EXPECT_TRUE(answer.Find("Absolute")->ticked);
    }
    EXPECT_EQ(List().GetSelection(), (std::vector<int>{0, 2}));
    // A reference to the manager's live configuration, so the checks further down also see the
    // later edits.
    const MidiAssignmentConfig& config = manager.GetMidiConfig(false);
    EXPECT_TRUE(config.IsRelative(1, 0));
    EXPECT_FALSE(config.IsRelative(2, 0));
    EXPECT_TRUE(config.IsRelative(3, 0));

    // A single row: "Change Parameter" gives its controller to the chosen one.
    List().SetSelection({1});
    {
        // The parameter menu follows the context menu.
        Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner pick(
            [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
                int id = 0;
                for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                {
                    const std::string text = it.getItem().text.toStdString();
                    if (text == "Change Parameter" || text == "Volume")
                        id = it.getItem().itemID;
                }
                return id;
            });
        ClickRow(1, juce::ModifierKeys::rightButtonModifier);
    }
    // The controller stays and only its parameter changes, so Resonance is left without one.
    EXPECT_EQ(config.GetParamId(2, 0), kVolume);
    EXPECT_TRUE(manager.GetControllersOfParam(kResonance, false, false).empty());

    // Delete from the menu: the parameter loses its controller.
    List().SetSelection({0});
    {
        MenuAnswer answer("Delete");
        ClickRow(0, juce::ModifierKeys::rightButtonModifier);
    }
    EXPECT_FALSE(config.HasCCEntry(1, 0));
    EXPECT_TRUE(manager.GetControllersOfParam(kCutoff, false, false).empty());
    // The selected row is gone, and a selection that was kept would now point at the row that
    // moved up.
    EXPECT_TRUE(List().GetSelection().empty());
}

// The host hears of a deletion and of every step of a CC typed in the field;
// of a channel chosen from the menu only the new assignment; of a parameter
// changed from the context menu nothing.
TEST_F(MidiListTest, EachEditTellsTheHostWhatItsControlAsks)
{
    // A case is one user action with the manager calls it must cause, in order. The texts have the
    // form that LearnManager records, where a controller of -1 means that the parameter loses its
    // assignment.
    struct Case
    {
        const char* what;
        std::function<void(MidiListTest&)> edit;
        Lines edits;
    };
    const auto cutoff = std::to_string(kCutoff);
    const auto resonance = std::to_string(kResonance);
    const auto drive = std::to_string(kDrive);
    const auto volume = std::to_string(kVolume);
    const Case cases[] = {
        {"CC typed where another parameter has it",
         [](MidiListTest& t) {
             // Row 0 is Cutoff on CC 10, and CC 20 belongs to Drive. Three calls follow, all of
             // them for the host: Drive is released, Cutoff leaves its old controller, and Cutoff
             // takes CC 20.
             auto& field = *t.Row(0).ccSelector;
             field.GetEditor().setText("20", false);
             field.textEditorReturnKeyPressed(field.GetEditor());
         },
         {drive + ",-1,-1,1", cutoff + ",-1,-1,1", cutoff + ",20,0,1"}},
        {"channel where another parameter has the CC",
         [](MidiListTest& t) {
             // Resonance has CC 10 on the chosen channel. Both releases are kept from the host,
             // and only Cutoff's new assignment on channel 1 is announced.
             MenuAnswer answer("2");
             auto& selector = *t.Row(0).channelSelector;
             selector.mouseUp(At(selector, 2, 2, juce::ModifierKeys::leftButtonModifier));
         },
         {resonance + ",-1,-1,0", cutoff + ",-1,-1,0", cutoff + ",10,1,1"}},
        {"Delete key",
         [](MidiListTest& t) {
             // A deletion names the channel of the removed controller, 0 here, whereas the
             // releases within a move pass -1 for the channel too.
             t.List().SetSelection({0});
             t.List().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
         },
         {cutoff + ",-1,0,1"}},
        {"Change Parameter",
         [](MidiListTest& t) {
             t.List().SetSelection({0});
             Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner pick(
                 [](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
                     // Returns at the first matching item, and 0 dismisses a menu that has neither
                     // text. The same function answers the context menu and the parameter menu
                     // after it.
                     for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                         if (it.getItem().text == "Change Parameter" || it.getItem().text == "Volume")
                             return it.getItem().itemID;
                     return 0;
                 });
             t.ClickRow(0, juce::ModifierKeys::rightButtonModifier);
         },
         {cutoff + ",-1,0,0", volume + ",10,0,0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NewManagedBuilder();
        manager.GetWorkingConfig(false) = MidiAssignmentConfig();
        // These three give the rows Cutoff, Drive and Resonance in this order, and each of the
        // edits above relies on Cutoff being row 0.
        Assign(kCutoff, 10, 0);
        Assign(kDrive, 20, 0);
        Assign(kResonance, 10, 1);
        ASSERT_TRUE(BuildList()) << Error();
        manager.NotifyConfigChanged();
        // Cleared after the setup, so that only the calls caused by the edit are compared.
        manager.edits.clear();
        c.edit(*this);
        EXPECT_EQ(manager.edits, c.edits);
    }
}

TEST_F(MidiListTest, ADragToTheMiddleStores64Of127)
{
    Assign(kCutoff, 74, 0);
    ASSERT_TRUE(BuildList()) << Error();
    manager.NotifyConfigChanged();
    auto& slider = *Row(0).minSlider;
    const int y = 10;
    slider.mouseDown(At(slider, 5, y, juce::ModifierKeys::leftButtonModifier));
    // Moving 50 pixels up from a value of 0 gives one half, stored as step 64. The end point lies
    // above the slider's top edge, and the drag must still count there.
    slider.mouseDrag(At(slider, 5, y - 50, juce::ModifierKeys::leftButtonModifier));
    slider.mouseUp(At(slider, 5, y - 50, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ(manager.GetMidiConfig(false).GetMin(74, 0), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(slider.GetValue(), 64.0f / 127.0f);
    EXPECT_EQ(slider.GetText(), "0.504");
    // A range changed elsewhere reaches the slider.
    manager.SetMIDICCMinMax(0.0f, 0.25f, 74, 0, false);
    // The row is read again through the list and not through the earlier slider reference. The new
    // upper end of 0.25 is step 32.
    EXPECT_FLOAT_EQ(Row(0).maxSlider->GetValue(), 32.0f / 127.0f);
}

TEST_F(MidiListTest, TheAssignButtonAimsLearnAtTheChosenParameter)
{
    ASSERT_TRUE(BuildList()) << Error();
    MenuAnswer answer("Volume");
    auto* button = Comp("Midi Assign From List");
    ASSERT_NE(button, nullptr);
    // The button does not act by itself in this test: its click is passed straight to the list,
    // which opens the parameter menu.
    List().onSmartComponentClicked(button);
    ASSERT_EQ(answer.menus.size(), 1u);
    std::vector<std::string> offered;
    for (const auto& item : answer.menus[0])
        offered.push_back(item.text);
    EXPECT_EQ(offered, (Lines{"Cutoff", "Resonance", "Drive", "Volume"}));
    EXPECT_EQ(manager.selected, kVolume);
    // Nothing is assigned, so the chosen parameter gets a dash row. It appears without a tick or a
    // configuration notification.
    EXPECT_EQ(Texts(), (Lines{"-|-|Volume"}));
}

TEST_F(MidiListTest, WithoutTheAssignButtonTheBuildFails)
{
    // The same list with its complete style but without the button, so the missing button is what
    // the error has to name.
    EXPECT_FALSE(Build("<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">"
                       "<midiassignmentresultlist title=\"L\" x=\"0\" y=\"24\" w=\"440\" h=\"22\" " +
                       std::string(kLook) + RowStyle() + "/></components></rootnode>"));
    EXPECT_NE(Error().find("Mandatory component Midi Assign From List not found."), std::string::npos) << Error();
}

}  // namespace
