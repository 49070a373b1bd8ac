// The modulation manager built by the real builder on a fixture page of 4
// source title buttons (with an amount widget each), 6 destination knobs
// (with a select button each) and the matrix parameters: source and
// destination modes, the hover previews (timers fired by hand), locks and
// group restrictions, the right-click menu through a test menu runner, the
// group slots and signals, and the description errors.
#include <algorithm>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "ModulationManagerFixtures.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/actions/ModulationManager.h"

namespace ActionTest {
namespace {

using namespace ModulationFixture;

constexpr int kSrcs = 4;
constexpr int kDests = 6;
constexpr int kCurSrc = 1;
constexpr int kCurDest = 2;
// The matrix blocks hold kSrcs * kDests = 24 consecutive ids each, so amounts take 100 to 123 and
// the next block starts well clear of them. The assigned and knob blocks hold one id per
// destination.
constexpr int kAmount = 100;
constexpr int kActivated = 200;
constexpr int kAssigned = 300;
constexpr int kSidechain = 400;
constexpr int kSidechainAmount = 500;
constexpr int kKnobBlock = 600;

// The sources of one destination lie next to each other, and a step to the next destination is
// kSrcs ids. Source 3 on destination 4 in the amount block is 100 + 4 * 4 + 3 = 119.
int Cell(int base, int src, int dest)
{
    return base + dest * kSrcs + src;
}
// The normalized value of selector position k (0 = none) over n values.
float Position(int k, int n)
{
    // The count n includes the "none" entry and has to be at least 2. Source 0 of 4 is position 1
    // of 5 values, which gives 1 / 4 = 0.25.
    return static_cast<float>(k) / static_cast<float>(n - 1);
}

// The builder of these tests: "modsrc", "moddest" and "modamount" elements
// are the fixture widgets, the parameters those of the store.
class ModBuilder : public ActionBuilder
{
public:
    // The store and the journal are kept by reference and passed on to the widgets, so both have
    // to outlive the builder and the page.
    ModBuilder(IGuiMacroStore* macros, SmartComponent* root, ParamStore& store, std::vector<std::string>& journal)
        : ActionBuilder(macros, root, 0), mStore(store), mJournal(journal)
    {
    }
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override
    {
        const XmlAttribute* param = node->first_attribute("param");
        // The attribute text is taken with its explicit length. A missing attribute and an unknown
        // name both end up as id -1.
        const int id = param != nullptr ? mStore.IdOf(std::string(param->value(), param->value_size())) : -1;
        if (elementName == "modsrc")
            return new SelectorButton(title, mStore, id);
        if (elementName == "moddest")
            return new DestKnob(title, mStore, id, &mJournal);
        if (elementName == "modroledest")
            return new RoleDestKnob(title, mStore);
        if (elementName == "modamount")
            return new AmountWidget(title, mStore);
        // Other element names are left to the base builder, so ordinary components still work on
        // these pages.
        return ActionBuilder::CreateCustomComponent(node, elementName, title);
    }
    IParameterController* CreateParameterController(int id, SmartComponent* c, IViewControlled* view) override
    {
        // Creation and rebinding both go to the store, because only its own controller type can be
        // rebound there and is found when a value changes.
        return mStore.CreateParameterController(id, c, view);
    }
    void RebindParameterController(IParameterController* controller, int id) override
    {
        mStore.RebindParameterController(controller, id);
    }
    std::pair<int32_t, bool> FindParamId(const std::string& name) override
    {
        const int id = mStore.IdOf(name);
        // The flag tells a real id from the -1 that the store returns for an unknown name.
        return {id, id != -1};
    }

private:
    ParamStore& mStore;
    std::vector<std::string>& mJournal;
};

// Collects what signals deliver, in order. The slots capture this, so a recorder has to stay where
// it was constructed for as long as anything is connected to it.
struct Recorder : Slots
{
    Recorder()
    {
        RegisterSlot<void(int)>("Int", [this](int v) { ints.push_back(v); });
        RegisterSlot<void(int, int)>("IntInt", [this](int a, int b) { pairs.emplace_back(a, b); });
    }
    std::vector<int> ints;
    std::vector<std::pair<int, int>> pairs;
};

class ModulationManagerTest : public ActionFixture
{
protected:
    // Some tests call TearDown and SetUp again to build several pages in one body. The store is a
    // member that survives this; adding every parameter anew puts the values back to their
    // defaults. The recorders, the journal, the menu items and the menu answer are not reset here.
    void SetUp() override
    {
        ActionFixture::SetUp();
        // The builder was given a raw pointer to the root, so it goes before the root is replaced.
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 600);
        builder = std::make_unique<ModBuilder>(&macros, root.get(), store, journal);
        // The selector needs one item more than there are sources, for "none". The item texts also
        // supply the source names in the right-click menu.
        store.Add(kCurSrc, "CurSrc", 0.0f, {"none", "LFO1", "LFO2", "Env", "Velo"});
        store.Add(kCurDest, "CurDest", 0.0f, {"none", "D1", "D2", "D3", "D4", "D5", "D6"});
        // 0.5 is the neutral amount that the knobs report, so at the start no cell counts as a
        // modulation.
        store.AddBlock(kAmount, kSrcs * kDests, "Amount", 0.5f);
        // Every cell starts activated, which lets the menu test see muting as a change to 0.
        store.AddBlock(kActivated, kSrcs * kDests, "Active", 1.0f);
        store.AddBlock(kAssigned, kDests, "Assigned", 0.0f);
        store.AddBlock(kSidechain, kSrcs * kDests, "Sidechain", 0.0f, {"none", "LFO1", "LFO2", "Env", "Velo"});
        store.AddBlock(kSidechainAmount, kSrcs * kDests, "ScAmount", 0.0f);
        store.AddBlock(kKnobBlock, kDests, "Knob", 0.3f);
    }

    // The page: titles Src0..3 with amounts Amt0..3, knobs Dest0..5 with
    // select buttons Sel0..5; `srcExtra[i]` and `destExtra[i]` are added to
    // the src and dest elements, `attributes` to the manager.
    static std::string Page(const std::string& attributes, std::vector<std::string> srcExtra = {},
                            std::vector<std::string> destExtra = {}, const std::string& children = {},
                            const std::string& params = {})
    {
        // Lists that are shorter than the page are filled with empty strings, so a test may pass
        // none or only set the entries it cares about.
        srcExtra.resize(kSrcs);
        destExtra.resize(kDests);
        std::string components;
        std::string declarations;
        for (int s = 0; s < kSrcs; ++s) {
            const std::string i = std::to_string(s);
            components += "<modsrc title=\"Src" + i + "\" param=\"CurSrc\" x=\"" + std::to_string(s * 50) +
                          "\" y=\"0\" w=\"40\" h=\"20\"/>";
            components += "<modamount title=\"Amt" + i + "\" x=\"" + std::to_string(s * 50) +
                          "\" y=\"30\" w=\"40\" h=\"20\"/>";
            declarations += "<src title=\"Src" + i + "\" amount=\"Amt" + i + "\" " + srcExtra[s] + "/>";
        }
        for (int d = 0; d < kDests; ++d) {
            const std::string i = std::to_string(d);
            components += "<moddest title=\"Dest" + i + "\" param=\"Knob_" + i + "\" x=\"" +
                          std::to_string(d * 50) + "\" y=\"60\" w=\"40\" h=\"40\"/>";
            components += "<modsrc title=\"Sel" + i + "\" param=\"CurDest\" x=\"" + std::to_string(d * 50) +
                          "\" y=\"110\" w=\"40\" h=\"20\"/>";
            declarations += "<dest title=\"Dest" + i + "\" select=\"Sel" + i + "\" " + destExtra[d] + "/>";
        }
        // A non-empty params text replaces the whole parameter list and is not added to it. The
        // error cases use this to leave out or misname single roles.
        const std::string list =
            params.empty() ? R"(<multiple_params title="first-amount" param="Amount_0"/>
                <multiple_params title="current-mod-src" param="CurSrc"/>
                <multiple_params title="current-mod-dest" param="CurDest"/>
                <multiple_params title="first-activated" param="Active_0"/>
                <multiple_params title="first-dest-assigned" param="Assigned_0"/>
                <multiple_params title="first-sidechain" param="Sidechain_0"/>
                <multiple_params title="first-sidechain-amount" param="ScAmount_0"/>)"
                           : params;
        return "<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">" + components +
               "</components><actions><modulationmanager title=\"mm\" " + attributes + ">" + list + declarations +
               children + "</modulationmanager></actions></rootnode>";
    }

    // Returns null after a failed build, with the error already reported as a non-fatal failure. A
    // test has to stop on null before it uses the manager.
    ModulationManager* BuildPage(const std::string& page)
    {
        if (!Build(page)) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* manager = Action<ModulationManager>("mm");
        if (manager == nullptr)
            return nullptr;
        // The connectors are locals, but the connections are meant to last: the tests read both
        // recorders long after this function has returned.
        SignalConnector focused(static_cast<Signals*>(manager), &focusedRec);
        EXPECT_TRUE(focused.Connect("FocusedSrc", "Int"));
        SignalConnector hovered(static_cast<Signals*>(manager), &hoveredRec);
        EXPECT_TRUE(hovered.Connect("HoveredDest", "Int"));
        // Stands in for showing the menu. Each entry is turned into text so that a test can
        // compare the whole menu at once, and the answer is given before the runner returns, so
        // the effects can be checked right after the click.
        manager->SetMenuRunner([this](juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done) {
            menuItems.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
                const auto& item = it.getItem();
                if (item.isSectionHeader)
                    menuItems.push_back("[" + item.text.toStdString() + "]");
                else if (item.isSeparator)
                    menuItems.push_back("---");
                else
                    menuItems.push_back(std::to_string(item.itemID) + ":" + item.text.toStdString() +
                                        (item.isEnabled ? "" : " (disabled)"));
            }
            menuAnchor = anchor;
            // 0 is the answer of a dismissed menu; other values are item ids.
            done(menuAnswer);
        });
        return manager;
    }

    template <class T>
    T* W(const std::string& name) const
    {
        // Gives null when the component is missing or has another type.
        return dynamic_cast<T*>(Comp(name));
    }
    DestKnob* Dest(int d) const { return W<DestKnob>("Dest" + std::to_string(d)); }
    AmountWidget* Amt(int s) const { return W<AmountWidget>("Amt" + std::to_string(s)); }
    SelectorButton* Src(int s) const { return W<SelectorButton>("Src" + std::to_string(s)); }
    SelectorButton* Sel(int d) const { return W<SelectorButton>("Sel" + std::to_string(d)); }
    // Selection goes through the parameter, as a host would do it, and not through a button click.
    // The manager has to react to the value alone, which also works when the button is gone.
    // SelectSrc(2) writes 3 / 4 = 0.75.
    void SelectSrc(int s) { store.Set(kCurSrc, Position(s + 1, kSrcs + 1)); }
    void SelectDest(int d) { store.Set(kCurDest, Position(d + 1, kDests + 1)); }
    // The timer fires: the 50 ms preview delay has passed.
    static void Fire(ModulationManager& m, int timer)
    {
        // The callback is called by hand, so no test waits for real time. ASSERT_TRUE leaves only
        // this helper when the timer is not running; the test itself goes on with a recorded
        // failure.
        ASSERT_TRUE(m.isTimerRunning(timer)) << timer;
        EXPECT_EQ(m.getTimerInterval(timer), ModulationManager::kPreviewMs);
        m.timerCallback(timer);
        // The preview timer is expected to stop itself after one shot.
        EXPECT_FALSE(m.isTimerRunning(timer));
    }
    juce::MouseEvent Mouse(SmartComponent& c) { return WidgetTest::MouseAt(c, 1, 1); }

    ParamStore store;
    std::vector<std::string> journal;
    Recorder focusedRec;
    Recorder hoveredRec;
    std::vector<std::string> menuItems;
    juce::Component* menuAnchor = nullptr;
    int menuAnswer = 0;
};

// Source mode: one source is selected, and each knob is bound to the cell of that source and its
// own destination. An edit of the knob then has to land in exactly that cell.
TEST_F(ModulationManagerTest, SourceModeRebindsEveryDestinationToTheSourcesAmountAndEditsIt)
{
    ModulationManager* m = BuildPage(Page(""));
    ASSERT_NE(m, nullptr);
    // Registration: destination indexes, the titles' on values, the
    // assigned entries of the knobs.
    for (int d = 0; d < kDests; ++d) {
        EXPECT_EQ(Dest(d)->destIndex, static_cast<std::size_t>(d));
        // The assigned parameter depends on the destination only, so it is bound once the page is
        // built, before any selection.
        EXPECT_EQ(Dest(d)->GetParamIdFromIdx(std::size_t{3}), kAssigned + d);
        // The on value of a select button is its position in the selector: destination 0 of 6
        // gives 1 / 6.
        EXPECT_FLOAT_EQ(Sel(d)->GetStateOnValue(), Position(d + 1, kDests + 1));
    }
    for (int s = 0; s < kSrcs; ++s)
        EXPECT_FLOAT_EQ(Src(s)->GetStateOnValue(), Position(s + 1, kSrcs + 1));

    // The order goes up and down, so a binding left over from the previous source would show. It
    // ends on source 3, which the edit below relies on.
    for (int s : {2, 0, 3}) {
        SelectSrc(s);
        EXPECT_EQ(m->GetCurrentSrc(), static_cast<std::size_t>(s));
        // FocusedSrc counts from 1, as 0 is kept for "no source".
        EXPECT_EQ(focusedRec.ints.back(), s + 1);
        for (int d = 0; d < kDests; ++d) {
            EXPECT_EQ(Dest(d)->AmountId(), Cell(kAmount, s, d)) << s << "," << d;
            EXPECT_EQ(Dest(d)->GetParamIdFromIdx(std::size_t{2}), Cell(kActivated, s, d));
            EXPECT_TRUE(Dest(d)->modulationAvailable);
        }
    }
    // A knob edits the amount of (selected source, its destination).
    Dest(4)->EditAmount(0.9f);
    // The edit lands in cell 100 + 16 + 3 = 119. Its neighbour 118 belongs to source 2, selected
    // earlier, and has to stay neutral.
    EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, 3, 4)), 0.9f);
    EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, 2, 4)), 0.5f);

    // No source: the knobs stop showing a modulation.
    store.Set(kCurSrc, 0.0f);
    EXPECT_EQ(m->GetCurrentSrc(), kNoModIndex);
    EXPECT_EQ(focusedRec.ints.back(), 0);
    for (int d = 0; d < kDests; ++d)
        EXPECT_FALSE(Dest(d)->modulationAvailable);
}

// This knob has role names but no parameter ids in its description, so the manager's first rebind
// has to create the controller, while the later one moves an existing controller to a new id.
TEST_F(ModulationManagerTest, ADestinationBoundByRoleNamesKeepsItsOrderedIdsAndGetsItsController)
{
    std::string page = Page("");
    // The 22 characters are exactly the opening text up to the end of the title. The element
    // closes itself, so there is no end tag to rename. The dest declaration starts differently and
    // is not matched.
    page.replace(page.find("<moddest title=\"Dest1\""), 22, "<modroledest title=\"Dest1\"");
    ModulationManager* m = BuildPage(page);
    ASSERT_NE(m, nullptr);
    auto* knob = W<RoleDestKnob>("Dest1");
    ASSERT_NE(knob, nullptr);
    EXPECT_FALSE(knob->HasController());
    for (int s : {2, 0}) {
        SelectSrc(s);
        EXPECT_EQ(knob->GetParamIdFromIdx(std::size_t{1}), Cell(kAmount, s, 1));
        // The lookup by index and the ordered list have to agree after each rebind.
        EXPECT_EQ(knob->GetOrderedId(1), Cell(kAmount, s, 1)) << s;
        EXPECT_TRUE(knob->HasController()) << s;
    }
}

// Destination mode is the mirror image: one destination is selected, and each amount widget is
// bound to the cell of its own source and that destination. Group restrictions decide which of
// these widgets are enabled.
TEST_F(ModulationManagerTest, DestinationModeRebindsAndEnablesThePerSourceWidgets)
{
    // Source 3 may only go to group 2; destination 5 is in group 2.
    std::vector<std::string> srcExtra(kSrcs);
    srcExtra[3] = "only-assign-to-groups=\"2\"";
    std::vector<std::string> destExtra(kDests, "group=\"1\"");
    destExtra[5] = "group=\"1,2\"";
    ModulationManager* m = BuildPage(Page(R"(signal-assigned-to-dst="1" src-color-assigned="FF00FF00"
                                             src-color-default="FF333333")",
                                          srcExtra, destExtra));
    ASSERT_NE(m, nullptr);
    // Connected after the build, so it holds only what the steps below emit.
    Recorder assigned;
    SignalConnector c1(static_cast<Signals*>(m), &assigned);
    ASSERT_TRUE(c1.Connect("SrcAssignedToCurrentDst", "IntInt"));
    ASSERT_TRUE(c1.Connect("AtLeastOneSrcAssignedToCurrentDst", "Int"));
    EXPECT_TRUE(m->AreRestrictionsActive());

    store.Set(Cell(kAmount, 1, 2), 0.8f); // source 1 modulates destination 2
    // A source is selected first so that there is a selection for SelectDest to clear.
    SelectSrc(0);
    SelectDest(2);
    // Selecting a destination clears the source selection.
    EXPECT_FLOAT_EQ(store.Value(kCurSrc), 0.0f);
    EXPECT_EQ(m->GetCurrentSrc(), kNoModIndex);
    EXPECT_EQ(m->GetCurrentDest(), 2u);
    for (int d = 0; d < kDests; ++d)
        EXPECT_FALSE(Dest(d)->modulationAvailable);
    for (int s = 0; s < kSrcs; ++s) {
        EXPECT_EQ(Amt(s)->BoundId(), Cell(kAmount, s, 2));
        // Source 3 may only reach group 2, while destination 2 is in group 1 and the cell is
        // neutral, so this widget alone is disabled.
        EXPECT_EQ(Amt(s)->isEnabled(), s != 3) << s;
        // Only source 1 has an amount away from 0.5 on this destination, so it alone gets the
        // assigned colour.
        EXPECT_EQ(Src(s)->GetBackgroundColorInactive(), s == 1 ? 0xFF00FF00u : 0xFF333333u) << s;
    }
    EXPECT_EQ(assigned.ints.back(), 1);
    ASSERT_GE(assigned.pairs.size(), static_cast<std::size_t>(kSrcs));
    // Earlier steps may have emitted pairs too, so only the last round of one pair per source is
    // compared. A pair is the assigned flag followed by the source index.
    const std::vector<std::pair<int, int>> last(assigned.pairs.end() - kSrcs, assigned.pairs.end());
    EXPECT_EQ(last, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 2}, {0, 3}}));

    // Destination 5 is in group 2: source 3 is allowed there.
    SelectDest(5);
    EXPECT_TRUE(Amt(3)->isEnabled());
    // An existing modulation always shows: source 3 on destination 0.
    store.Set(Cell(kAmount, 3, 0), 0.2f);
    SelectDest(0);
    EXPECT_TRUE(Amt(3)->isEnabled());

    // An amount widget's edit reaches the cell and the assigned signals; a
    // source used as another cell's sidechain counts as assigned.
    Amt(2)->Edit(0.7f);
    EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, 2, 0)), 0.7f);
    EXPECT_EQ(Src(2)->GetBackgroundColorInactive(), 0xFF00FF00u);
    // Back to neutral, so source 2 has to count as unassigned in the round checked below.
    store.Set(Cell(kAmount, 2, 0), 0.5f);
    store.Set(Cell(kSidechain, 3, 0), Position(1, kSrcs + 1)); // cell (3, 0) uses source 0 as sidechain
    store.Set(Cell(kSidechainAmount, 3, 0), 0.4f);
    // Leaving destination 0 and coming back makes the manager emit a full round for it. The pairs
    // are cleared first so that the tail cannot come from older steps.
    assigned.pairs.clear();
    SelectDest(1);
    SelectDest(0);
    const std::vector<std::pair<int, int>> after(assigned.pairs.end() - kSrcs, assigned.pairs.end());
    // Source 0 counts through its use as sidechain, although its own amount is neutral; source 3
    // counts through its amount of 0.2.
    EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {0, 2}, {1, 3}}));

    // Selecting a source again leaves destination mode.
    SelectSrc(1);
    // The two selections exclude each other: choosing a source writes "none" to the destination
    // selector, as choosing a destination did to the source selector above.
    EXPECT_FLOAT_EQ(store.Value(kCurDest), 0.0f);
    EXPECT_EQ(m->GetCurrentDest(), kNoModIndex);
    EXPECT_TRUE(Dest(2)->modulationAvailable);
}

// Pointer events only start a timer; the rebinding happens when it fires. Timer 0 serves the
// source previews, timer 1 the select buttons and timer 2 the amount widgets.
TEST_F(ModulationManagerTest, HoverPreviewsAfterTheDelayAndRevertsWhenThePointerLeaves)
{
    ModulationManager* m = BuildPage(Page(R"(hover-on-src="1")"));
    ASSERT_NE(m, nullptr);
    SelectSrc(0);
    // Three titles crossed before the delay: only the last one is shown.
    for (int s : {1, 2, 3}) {
        m->onSmartComponentMouseEnter(Src(s), Mouse(*Src(s)));
        EXPECT_EQ(Dest(0)->AmountId(), Cell(kAmount, 0, 0)) << "nothing before the delay";
        // The pointer stays on the last title, so there is no exit event before the timer fires.
        if (s != 3)
            m->onSmartComponentMouseExit(Src(s), Mouse(*Src(s)));
    }
    Fire(*m, 0);
    EXPECT_EQ(focusedRec.ints.back(), 4);
    for (int d = 0; d < kDests; ++d)
        EXPECT_EQ(Dest(d)->AmountId(), Cell(kAmount, 3, d));
    // Leaving is delayed as well. The old amounts come back only with the next firing of the
    // timer.
    m->onSmartComponentMouseExit(Src(3), Mouse(*Src(3)));
    Fire(*m, 0);
    EXPECT_EQ(focusedRec.ints.back(), 1);
    for (int d = 0; d < kDests; ++d)
        EXPECT_EQ(Dest(d)->AmountId(), Cell(kAmount, 0, d));
    // The preview has left the selection itself alone; source 0 is still the current one.
    EXPECT_EQ(m->GetCurrentSrc(), 0u);

    // The slot of the drag-and-drop widgets previews a source the same way.
    ASSERT_TRUE(Invoke<void(int)>(*m, "SetCurrentSrcHovered", 2));
    Fire(*m, 0);
    EXPECT_EQ(Dest(1)->AmountId(), Cell(kAmount, 2, 1));
    // -1 means that nothing is hovered any more, so the knobs return to the selected source.
    ASSERT_TRUE(Invoke<void(int)>(*m, "SetCurrentSrcHovered", -1));
    Fire(*m, 0);
    EXPECT_EQ(Dest(1)->AmountId(), Cell(kAmount, 0, 1));

    // Without a selected destination, hovering a select button previews it.
    m->onSmartComponentMouseEnter(Sel(3), Mouse(*Sel(3)));
    Fire(*m, 1);
    // HoveredDest counts from 1 like FocusedSrc: destination 3 is sent as 4, and 0 is sent when
    // the preview ends.
    EXPECT_EQ(hoveredRec.ints.back(), 4);
    for (int s = 0; s < kSrcs; ++s)
        EXPECT_EQ(Amt(s)->BoundId(), Cell(kAmount, s, 3));
    m->onSmartComponentMouseExit(Sel(3), Mouse(*Sel(3)));
    Fire(*m, 1);
    EXPECT_EQ(hoveredRec.ints.back(), 0);

    // With a destination selected, hovering an amount widget previews that
    // one cell on the knobs.
    SelectDest(4);
    m->onSmartComponentMouseEnter(Amt(1), Mouse(*Amt(1)));
    Fire(*m, 2);
    // Only the knob of the selected destination moves, to cell 100 + 4 * 4 + 1 = 117. Knob 3 stays
    // on 112, the cell of source 0 it was last bound to.
    EXPECT_EQ(Dest(4)->AmountId(), Cell(kAmount, 1, 4));
    EXPECT_EQ(focusedRec.ints.back(), 2);
    EXPECT_EQ(Dest(3)->AmountId(), Cell(kAmount, 0, 3)) << "other knobs keep what they showed";
}

// Locking a source means that no new modulation can be started from it: knobs with a neutral
// amount stop offering one, while a modulation that already exists stays editable.
TEST_F(ModulationManagerTest, LocksHideNeutralCellsOfALockedSource)
{
    ModulationManager* m = BuildPage(Page(""));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->AreRestrictionsActive());
    // The one cell of source 1 that is not neutral, and so the only one that stays available under
    // the lock.
    store.Set(Cell(kAmount, 1, 4), 0.1f);
    SelectSrc(1);
    // The first argument is the source index from 0, the second sets the lock with 1 and lifts it
    // with 0.
    ASSERT_TRUE(Invoke<void(int, int)>(*m, "LockSrc", 1, 1));
    EXPECT_TRUE(m->AreRestrictionsActive());
    EXPECT_TRUE(m->IsSrcLocked(1));
    for (int d = 0; d < kDests; ++d)
        EXPECT_EQ(Dest(d)->modulationAvailable, d == 4) << d;
    ASSERT_TRUE(Invoke<void(int, int)>(*m, "LockSrc", 1, 0));
    for (int d = 0; d < kDests; ++d)
        EXPECT_TRUE(Dest(d)->modulationAvailable) << d;
    // A source outside the sources changes no lock.
    ASSERT_TRUE(Invoke<void(int, int)>(*m, "LockSrc", 9, 1));
    ASSERT_TRUE(Invoke<void(int, int)>(*m, "LockSrc", -1, 1));
    for (int s = 0; s < kSrcs; ++s)
        EXPECT_FALSE(m->IsSrcLocked(static_cast<std::size_t>(s)));
    // "UnselectModSrc" sets the selector back to none.
    ASSERT_TRUE(Invoke<void()>(*m, "UnselectModSrc"));
    EXPECT_EQ(m->GetCurrentSrc(), kNoModIndex);
}

// A click on a destination marked only-one-src keeps the amount of the selected source and sets
// the amounts of the other sources on it back to neutral.
TEST_F(ModulationManagerTest, ClickOnAnOnlyOneSrcDestinationClearsTheOtherSources)
{
    std::vector<std::string> destExtra(kDests);
    destExtra[2] = "only-one-src=\"1\"";
    ModulationManager* m = BuildPage(Page("", {}, destExtra));
    ASSERT_NE(m, nullptr);
    // All four sources modulate destination 2, so both the kept cell and the cleared ones are
    // visible in the result.
    for (int s = 0; s < kSrcs; ++s)
        store.Set(Cell(kAmount, s, 2), 0.9f);
    SelectSrc(1);
    m->onSmartComponentClicked(Dest(2), Mouse(*Dest(2)));
    for (int s = 0; s < kSrcs; ++s)
        EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, s, 2)), s == 1 ? 0.9f : 0.5f) << s;
    // Another destination's click changes nothing.
    store.Set(Cell(kAmount, 0, 3), 0.9f);
    m->onSmartComponentClicked(Dest(3), Mouse(*Dest(3)));
    EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, 0, 3)), 0.9f);
}

// The menu lists one "Remove" entry for each assigned source, followed by the entries that act on
// all of them. Each case starts from the same matrix, picks one entry and checks every value it
// could have touched.
TEST_F(ModulationManagerTest, RightClickMenuRemovesMutesAndUnmutesTheDestinationsModulations)
{
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const auto rightClick = [&](ModulationManager& m, SelectorButton& b) {
        const juce::MouseEvent plain = Mouse(b);
        // Everything is copied from the plain event except the modifiers, which carry the right
        // button; that is the only thing that tells the two clicks apart.
        const juce::MouseEvent event(plain.source, plain.position, right, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &b, &b,
                                     plain.eventTime, plain.mouseDownPosition, plain.mouseDownTime, 1, false);
        m.onSmartComponentClicked(&b, event);
    };
    struct Case
    {
        int answer;
        // Expected (amount, activated, sidechain) of sources 0 and 2 on destination 1.
        float amount0, active0, amount2, active2, sidechain0;
    };
    // Removing resets the amount to 0.5 and the sidechain to 0 but leaves the activated value
    // alone. Muting does the opposite: it changes only the activated value, so the amount is still
    // there after unmuting.
    const Case cases[] = {
        {0, 0.7f, 1.0f, 0.2f, 1.0f, 0.75f},  // dismissed
        {1, 0.5f, 1.0f, 0.2f, 1.0f, 0.0f},   // Remove LFO1
        {2, 0.7f, 1.0f, 0.5f, 1.0f, 0.75f},  // Remove Env
        {3, 0.7f, 0.0f, 0.2f, 0.0f, 0.75f},  // Mute All
        {4, 0.7f, 1.0f, 0.2f, 1.0f, 0.75f},  // Unmute All
        {5, 0.5f, 1.0f, 0.5f, 1.0f, 0.0f},   // Remove All
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A case changes the store and the page, so both are set up again before the next one.
        TearDown();
        SetUp();
        ModulationManager* m = BuildPage(Page(R"(allow-rm-popup="1")"));
        ASSERT_NE(m, nullptr);
        store.Set(Cell(kAmount, 0, 1), 0.7f);
        store.Set(Cell(kAmount, 2, 1), 0.2f);
        // The "Unmute All" case has to start muted, otherwise its result would be the same as that
        // of a dismissed menu.
        store.Set(Cell(kActivated, 0, 1), c.answer == 4 ? 0.0f : 1.0f);
        store.Set(Cell(kActivated, 2, 1), c.answer == 4 ? 0.0f : 1.0f);
        store.Set(Cell(kSidechain, 0, 1), 0.75f);
        menuAnswer = c.answer;
        // The recorded items outlive SetUp. Without clearing them, the entries of the previous
        // case would fail the check that a left click opens nothing.
        menuItems.clear();
        // A left click opens nothing.
        m->onSmartComponentClicked(Sel(1), Mouse(*Sel(1)));
        EXPECT_TRUE(menuItems.empty());
        rightClick(*m, *Sel(1));
        EXPECT_EQ(menuAnchor, Sel(1));
        // Sources 0 and 2 appear under the selector's item texts, LFO1 and Env. The ids run on
        // without a gap, so those of the common entries depend on how many sources are assigned.
        EXPECT_EQ(menuItems, (std::vector<std::string>{"[Modulators]", "1:Remove LFO1", "2:Remove Env", "---",
                                                       "3:Mute All", "4:Unmute All", "5:Remove All"}));
        EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, 0, 1)), c.amount0);
        EXPECT_FLOAT_EQ(store.Value(Cell(kActivated, 0, 1)), c.active0);
        EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, 2, 1)), c.amount2);
        EXPECT_FLOAT_EQ(store.Value(Cell(kActivated, 2, 1)), c.active2);
        EXPECT_FLOAT_EQ(store.Value(Cell(kSidechain, 0, 1)), c.sidechain0);
        // Other destinations are untouched.
        EXPECT_FLOAT_EQ(store.Value(Cell(kAmount, 0, 2)), 0.5f);
    }

    // One assigned source: no "Remove All"; none: one disabled line.
    TearDown();
    SetUp();
    ModulationManager* m = BuildPage(Page(R"(allow-rm-popup="1")"));
    ASSERT_NE(m, nullptr);
    // With a single source the common entries move up: "Mute All" is 2 here and was 3 with two
    // sources. The menu answer is still 5 from the last case, an id that neither of the next two
    // menus contains.
    store.Set(Cell(kAmount, 3, 5), 0.1f);
    rightClick(*m, *Sel(5));
    EXPECT_EQ(menuItems,
              (std::vector<std::string>{"[Modulators]", "1:Remove Velo", "---", "2:Mute All", "3:Unmute All"}));
    rightClick(*m, *Sel(0));
    EXPECT_EQ(menuItems, (std::vector<std::string>{"1:No modulation assigned (disabled)"}));
}

// Slots of the manager pass a call on to every member of the listed groups; signals combine the
// members' own signals into one value.
TEST_F(ModulationManagerTest, GroupSlotsAndSignalsAddressTheMembersOfTheirGroups)
{
    std::vector<std::string> destExtra(kDests);
    // Group 1 is listed twice on purpose: Dest0 must still be called once for each call to the
    // group.
    destExtra[0] = "group=\"1,1,0\"";
    destExtra[1] = "group=\"2\"";
    // Group lists accept arithmetic: "1 - 1, 2" is read as groups 0 and 2, not as a range. This is
    // why the knobs without a group are reached, Dest0 through its 0 and Dest1 through its 2.
    const std::string children = R"(
        <slot title="ToGroup1" transfer-to-group="1" slot="Record" type="int"/>
        <slot title="ToAll" transfer-to-group="1 - 1, 2" slot="Record" type="int"/>
        <signal title="AnyActive" from-group="1,2" signal="Active" type="int" combine="Or"/>
        <signal title="AllActive" from-group="1,2" signal="Active" type="int" combine="And"/>)";
    // The titles are in group 5, out of every list here.
    ModulationManager* m = BuildPage(Page("", std::vector<std::string>(kSrcs, "group=\"5\""), destExtra, children));
    ASSERT_NE(m, nullptr);
    // One dispatcher for each of the two slots and two signals.
    ASSERT_EQ(m->GetInternalDispatchers().size(), 4u);

    ASSERT_TRUE(Invoke<void(int)>(*m, "ToGroup1", 7));
    EXPECT_EQ(journal, (std::vector<std::string>{"Dest0:7"}));
    journal.clear();
    // Every destination without a group is in group 0; Dest0 is called once.
    ASSERT_TRUE(Invoke<void(int)>(*m, "ToAll", 3));
    // The order in which the members are called is not part of the check, so the journal is
    // sorted.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"Dest0:3", "Dest1:3", "Dest2:3", "Dest3:3", "Dest4:3", "Dest5:3"}));

    Recorder any;
    Recorder all;
    // The connectors are temporaries that are gone after the statement; the connections they made
    // stay.
    SignalConnector(static_cast<Signals*>(m), &any).Connect("AnyActive", "Int");
    SignalConnector(static_cast<Signals*>(m), &all).Connect("AllActive", "Int");
    Dest(0)->active(1);
    EXPECT_EQ(any.ints, (std::vector<int>{1}));
    // The first result is sent even though it is 0. After that only changes are sent.
    EXPECT_EQ(all.ints, (std::vector<int>{0}));
    Dest(1)->active(1);
    EXPECT_EQ(all.ints, (std::vector<int>{0, 1}));
    Dest(0)->active(0);
    Dest(1)->active(0);
    // Trace of "Or": 1 after Dest0 goes on, still 1 when Dest1 joins and when Dest0 goes off, then
    // 0 when Dest1 goes off. The repeated results are not emitted, which leaves 1 and 0.
    EXPECT_EQ(any.ints, (std::vector<int>{1, 0}));
}

// Several knobs can share one destination index, either as children of a dest element or as a list
// of titles in one attribute. The sources come from the style, which is allowed only when the
// manager element has none of its own.
TEST_F(ModulationManagerTest, SourcesFromTheStyleAndDestinationsInChildFormAndTitleLists)
{
    std::string components;
    for (int s = 0; s < kSrcs; ++s)
        components += "<modsrc title=\"Src" + std::to_string(s) + "\" param=\"CurSrc\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>";
    for (int d = 0; d < kDests; ++d)
        components += "<moddest title=\"Dest" + std::to_string(d) + "\" param=\"Knob_" + std::to_string(d) +
                      "\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>";
    const std::string styleSources =
        R"(<src title="Src0"/><src title="Src1"/><src title="Src2"/><src title="Src3"/>)";
    // The argument is placed among the manager's own children, so the same page serves both for
    // the valid build and for the one with sources in two places.
    const auto page = [&](const std::string& elementSources) {
        return R"(<rootnode><predefined-styles><predefined-style title="mmstyle" hover-on-src="1">)" +
               styleSources + R"(</predefined-style></predefined-styles>
            <components x="0" y="0" w="1000" h="600">)" +
               components + R"(</components><actions>
            <modulationmanager title="mm" predefined-style="mmstyle">
              <multiple_params title="first-amount" param="Amount_0"/>
              <multiple_params title="current-mod-src" param="CurSrc"/>)" +
               elementSources + R"(
              <dest><dest title="Dest0;Dest1"/><dest title="Dest5"/></dest>
              <dest title=" Dest2 , Dest3 "/>
              <dest title="Dest4"/>
            </modulationmanager></actions></rootnode>)";
    };
    ModulationManager* m = BuildPage(page(""));
    ASSERT_NE(m, nullptr);
    // The nested element groups Dest0, Dest1 and Dest5 as destination 0, the comma list makes
    // Dest2 and Dest3 destination 1, and Dest4 is destination 2. Semicolons and commas both
    // separate titles, and blanks around them are ignored.
    const std::size_t expected[kDests] = {0, 0, 1, 1, 2, 0};
    for (int d = 0; d < kDests; ++d)
        EXPECT_EQ(Dest(d)->destIndex, expected[d]) << d;
    for (int s = 0; s < kSrcs; ++s) {
        EXPECT_FLOAT_EQ(Src(s)->GetStateOnValue(), Position(s + 1, kSrcs + 1));
        EXPECT_TRUE(m->IsWatching(Src(s))) << "hover-on-src comes from the style";
    }
    SelectSrc(2);
    // Dest3 has index 1, so it gets cell 100 + 1 * 4 + 2 = 106, by its destination index and not
    // by the number in its title.
    EXPECT_EQ(Dest(3)->AmountId(), Cell(kAmount, 2, 1));

    TearDown();
    SetUp();
    // One source in the element is enough to conflict with the four of the style.
    EXPECT_FALSE(Build(page(R"(<src title="Src0"/>)")));
    EXPECT_NE(Message().find("mm: can't have src nodes in the predefined-style if there are srcs in the "
                             "modulationmanager node. (the order would be ambiguous)"),
              std::string::npos)
        << Message();
}

// Widgets can be destroyed while the manager lives on. It must drop its pointers to them, as each
// later switch or preview goes through all the widgets it knows.
TEST_F(ModulationManagerTest, DeletedWidgetsAreForgotten)
{
    ModulationManager* m = BuildPage(Page(R"(hover-on-src="1" allow-rm-popup="1")"));
    ASSERT_NE(m, nullptr);
    SelectSrc(1);
    DestKnob* kept = Dest(1);
    ASSERT_TRUE(m->IsWatching(Dest(3)));
    for (const char* name : {"Dest3", "Sel3", "Src2", "Amt2"}) {
        // Detaching hands the widget over to the caller, and the reset destroys it. One widget of
        // each kind is removed: knob, select button, source title and amount widget.
        std::unique_ptr<SmartComponent> detached = root->DetachChildByName(name, true);
        ASSERT_NE(detached, nullptr) << name;
        detached.reset();
    }
    // Switching, previewing and showing the destination of the deleted
    // widgets reach only the remaining ones.
    SelectSrc(2);
    EXPECT_EQ(kept->AmountId(), Cell(kAmount, 2, 1));
    SelectDest(1);
    EXPECT_EQ(Amt(1)->BoundId(), Cell(kAmount, 1, 1));
    // A destination whose widget is gone shows nothing more.
    SelectDest(3);
    // The selection itself is accepted, but the amount widgets are not bound to the cells of
    // destination 3 and stay on those of destination 1.
    EXPECT_EQ(m->GetCurrentDest(), 3u);
    EXPECT_EQ(Amt(1)->BoundId(), Cell(kAmount, 1, 1));
    ASSERT_TRUE(Invoke<void(int)>(*m, "SetCurrentSrcHovered", 0));
    Fire(*m, 0);
    EXPECT_EQ(kept->AmountId(), Cell(kAmount, 0, 1));
}

// Each page has one mistake in its description. The build has to fail, and the reported text has
// to contain the expected message.
TEST_F(ModulationManagerTest, DescriptionErrors)
{
    struct Case
    {
        std::string page;
        std::string message;
    };
    std::vector<std::string> fourGroups(kDests);
    // One group more than the limit of three.
    fourGroups[1] = "group=\"1,2,3,4\"";
    std::vector<std::string> titleAndSelect(kDests);
    // This is appended to an element that already has the title Dest2, so the element carries two
    // titles. The second one, Sel0, is already the select button of destination 0.
    titleAndSelect[2] = "title=\"Sel0\"";
    const std::vector<Case> cases = {
        {Page("", {}, {}, "", R"(<multiple_params param="Amount_0"/>)"),
         "mm: ModulationManager requires at least 2 parameters: first mod amount and current mod src"},
        {Page("", {}, {}, "", R"(<multiple_params title="first-amount" param="Amount_0"/>
                                <multiple_params title="current-mod-src" param="CurDest"/>)"),
         "mm: modulationmanager has 4 sources, but the param for current mod source has 7 discrete values. It "
         "should have 5 values. (counting the value 0 for no src)"},
        {Page("", {}, {}, "", R"(<multiple_params title="first-amount" param="Amount_0"/>
                                <multiple_params title="current-mod-dest" param="CurDest"/>)"),
         "mm: Missing required parameter ."},
        {Page("", {}, {}, "", R"(<multiple_params title="amount" param="Amount_0"/>
                                <multiple_params title="current-mod-src" param="CurSrc"/>)"),
         "IViewControlledWithParamList : unsupported parameter amount"},
        // Entries without a role name bind no role.
        {Page("", {}, {}, "", R"(<multiple_params param="Amount_0"/><multiple_params param="CurSrc"/>)"),
         "mm: Missing required parameter ."},
        {Page("", {}, fourGroups), "mm: dests are currently limited to 3 groups maximum."},
        {Page("", {}, titleAndSelect),
         "mm: title Component Sel0 already used in another select or in another title"},
        {Page(R"(src-color-assigned="0x00FFFFFF")"),
         "Cannot use transparentwhite colour for attribute src-color-assigned on component modulationmanageras it "
         "is the default value"},
        {Page("", {}, {}, R"(<slot title="S" transfer-to-group="1" slot="Record" type="float"/>)"),
         "mm: slot \"type\" must be \"string\", \"int\" or \"void\"."},
        {Page("", {}, {}, R"(<slot title="S" slot="Record" type="int"/>)"),
         "S: Attribute (transfer-to-group) required not defined"},
        {Page("", {}, {}, R"(<signal title="G" from-group="0" signal="Active" type="void" combine="Or"/>)"),
         "mm: signal \"type\" only supports \"int\"."},
        {Page("", {}, {}, R"(<signal title="G" from-group="0" signal="Active" type="int" combine="Xor"/>)"),
         "mm: signal \"combine\" method must be \"Or\" or \"And\"."},
        // No member in group 9: the dispatcher needs at least one input.
        {Page("", {}, {}, R"(<signal title="G" from-group="9" signal="Active" type="int" combine="Or"/>)"),
         "SignalDispatcher mm_internal_dispatcher: slot Or requires a 'nb-generated-slots' attribute"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        EXPECT_FALSE(Build(c.page)) << c.message;
        // Only a part of the text is compared, since the report may hold more around the message.
        EXPECT_NE(Message().find(c.message), std::string::npos) << Message() << "\nexpected: " << c.message;
    }
    // A title that is not a selector button fails with its text.
    TearDown();
    SetUp();
    std::string page = Page("");
    // Only the declaration is changed: 17 characters reach to the end of its title, and the widget
    // elements start with another tag. Amt1 exists on the page but is an amount widget, so the
    // lookup succeeds and the type check has to fail.
    page.replace(page.find("<src title=\"Src1\""), 17, "<src title=\"Amt1\"");
    EXPECT_FALSE(Build(page));
    EXPECT_NE(Message().find("Mandatory component Amt1 has wrong type. Must be a ButtonControlled."),
              std::string::npos)
        << Message();
}

}  // namespace
}  // namespace ActionTest
