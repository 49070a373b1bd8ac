// The modulation source panel built by the real builder through the
// effect-screen creator, beside the quick edit's source editor of the matrix
// page (4 sources, 6 destinations), with the instance's undo history: rows
// that follow the amounts of the panel's source, undo and redo of them, the
// Clear button's removal after its posted message, "ClearModulations" as one
// transaction, the template's parts and errors, "HideDest", "SetDestName",
// "SetSourceIndex" and the hover preview on the destination's knob.
#include "QuickEditTestSupport.h"

#include <algorithm>

#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"
#include "jucekorvanelib/widgets/sliders/features/WithParamConstrainer.h"
#include "plugincommon/core/gui/SourcePanel.h"
#include "plugincommon/core/gui/effects/EffectScreenFactory.h"
#include "testsupport/Artefacts.h"
#include "wrapperlib/Params/UndoSystem.h"

namespace SourcePanelTest {
namespace {

using namespace QuickEditTest;
using Korvane::PluginCommon::SourcePanel;

constexpr int kMin = 800;
constexpr int kMax = 900;
constexpr int kDestNames = 1000;
constexpr int kLoading = 1001;
constexpr int kSource = 1;

class SourcePanelFixture : public QuickEditFixture
{
protected:
    void SetUp() override
    {
        QuickEditFixture::SetUp();
        AddMatrixParams();
        store.AddBlock(kMin, kSrcs * kDests, "Min", 0.0f);
        store.AddBlock(kMax, kSrcs * kDests, "Max", 1.0f);
        store.Add(kDestNames, "DestNames", 0.0f, {"Cutoff", "Reso", "Drive", "Pan", "Level", "Pitch"});
        store.Add(kLoading, "Loading", 1.0f);
        Register();
    }
    void Register()
    {
        builder->GetElementRegistry().Register("source-panel", [](const ElementRequest& r) -> SmartComponent* {
            return Korvane::PluginCommon::CreateEffectScreen(r.elementName, r.node, r.title, r.builder.GetShared());
        });
        builder->GetShared().mUndoSystem = &undo;
    }
    void Rebuild()
    {
        NewBuilder();
        Register();
    }

    // The panel's description: its parameters, then the row template.
    static std::string Panel(const std::string& attributes, const std::string& templateParts,
                             const std::string& extra = {})
    {
        return "<source-panel title=\"Panel\" source-index=\"1\" nb-dest=\"6\" nb-src=\"4\" "
               "source-editor-name=\"SrcEd\" x=\"700\" y=\"0\" w=\"280\" h=\"40\" bg-color=\"ff101010\" " +
               attributes +
               ">"
               "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
               "<multiple_params param=\"Active_0\" title=\"first-activated\"/>"
               "<multiple_params param=\"Min_0\" title=\"first-min-range\"/>"
               "<multiple_params param=\"Max_0\" title=\"first-max-range\"/>"
               "<multiple_params param=\"Sidechain_0\" title=\"first-sidechain\"/>"
               "<multiple_params param=\"ScAmount_0\" title=\"first-sidechain-amount\"/>"
               "<multiple_params param=\"DestNames\" title=\"dest-names\"/>"
               "<multiple_params param=\"Loading\" title=\"preset-loading\"/>"
               "<multiple_params param=\"Amount_0\" title=\"__internal-param-getter__\"/>" +
               extra +
               "<smartcomponent title=\"Panel Dest Container\" x=\"0\" y=\"0\" w=\"280\" h=\"30\" "
               "bg-color=\"ff303030\">" +
               templateParts + "</smartcomponent></source-panel>";
    }
    static std::string FullTemplate()
    {
        return "<ibutton title=\"Panel Dest OnOff\" param=\"Active_0\" x=\"2\" y=\"5\" w=\"20\" h=\"20\" "
               "bg-color=\"ff00a000\"/>"
               "<label title=\"Panel Dest Name\" x=\"24\" y=\"0\" w=\"70\" h=\"30\" text-color=\"ffe0e0e0\" "
               "fontsize=\"14\"/>"
               "<softbar title=\"Panel Dest Amount\" param=\"Amount_0\" x=\"96\" y=\"8\" w=\"80\" h=\"14\" "
               "horizontal=\"1\" bg-color=\"ff404040\" fg-color=\"ff00c1fa\"/>"
               "<slider type=\"constrained\" title=\"Panel Dest MinRange\" param=\"Min_0\" x=\"178\" y=\"8\" w=\"30\" "
               "h=\"14\"><multiple_params param=\"Max_0\" title=\"constrain-upper\"/></slider>"
               "<slider type=\"constrained\" title=\"Panel Dest MaxRange\" param=\"Max_0\" x=\"210\" y=\"8\" w=\"30\" "
               "h=\"14\"><multiple_params param=\"Min_0\" title=\"constrain-lower\"/></slider>"
               "<combobox title=\"Panel Dest Sidechain Source\" param=\"Sidechain_0\" x=\"178\" y=\"22\" w=\"30\" "
               "h=\"8\"/>"
               "<softbar title=\"Panel Dest Sidechain Amount\" param=\"ScAmount_0\" x=\"210\" y=\"22\" w=\"30\" "
               "h=\"8\" horizontal=\"1\" mapping-min=\"-1\" mapping-max=\"1\"/>"
               "<ibutton title=\"Panel Dest Clear\" x=\"250\" y=\"5\" w=\"20\" h=\"20\" bg-color=\"ffa00000\"/>";
    }
    bool BuildPanel(const std::string& attributes = "allow-hiding-dests=\"1\"", const std::string& parts = FullTemplate(),
                    const std::string& extra = {})
    {
        if (!Build(MatrixPage() + Panel(attributes, parts, extra)))
            return false;
        panel = As<SourcePanel>("Panel");
        return panel != nullptr;
    }
    std::vector<uint32_t> RowDests() const
    {
        std::vector<uint32_t> out;
        for (const auto& row : panel->GetRows())
            out.push_back(row.destIndex);
        return out;
    }
    static int AmountOf(int dest) { return Cell(kAmount, kSource, dest); }
    static void Click(SmartComponent& c)
    {
        c.mouseDown(MouseAt(c, 5, 5));
        c.mouseUp(MouseAt(c, 5, 5));
    }
    // Runs the posted messages.
    static void RunMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

    int64_t now = 1'000'000'000'000;
    Korvane::WrapperLib::UndoSystem undo{{}, [this] { return now += 1'000'000'000; }};
    SourcePanel* panel = nullptr;
};

// An amount that leaves 0.5 adds one row at the end; moving it again, or an
// amount of another source, adds none; the row is bound to that source and
// destination.
TEST_F(SourcePanelFixture, OneRowPerAmountThatLeavesTheCentre)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    EXPECT_TRUE(panel->GetRows().empty());
    EXPECT_FALSE(panel->GetTemplatePart(SourcePanel::kContainer)->isVisible());
    store.Set(AmountOf(3), 0.8f);
    store.Set(AmountOf(1), 0.2f);
    store.Set(AmountOf(3), 0.9f);
    store.Set(Cell(kAmount, 2, 4), 0.7f);
    store.Set(AmountOf(5), 0.5f);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{3, 1}));
    const SourcePanel::DestRow& row = panel->GetRows()[0];
    EXPECT_EQ(row.name, "Pan");
    EXPECT_EQ(row.amountId, AmountOf(3));
    EXPECT_EQ(row.onOffId, Cell(kActivated, kSource, 3));
    EXPECT_EQ(row.minId, Cell(kMin, kSource, 3));
    EXPECT_EQ(row.maxId, Cell(kMax, kSource, 3));
    EXPECT_EQ(row.sidechainSourceId, Cell(kSidechain, kSource, 3));
    EXPECT_EQ(row.sidechainAmountId, Cell(kSidechainAmount, kSource, 3));
    EXPECT_EQ(row.curveId, -1);
    ASSERT_NE(row.nameLabel, nullptr);
    EXPECT_EQ(row.nameLabel->GetText(), "Pan");
    EXPECT_EQ(row.container->GetComponentName(), "Panel Dest ContainerPan");
    ASSERT_NE(row.amountSlider, nullptr);
    auto* amount = dynamic_cast<ISlider*>(row.amountSlider);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetParamIdFromIdx(0), AmountOf(3));
    // The range sliders bound each other through their constrainers.
    auto* minimum = dynamic_cast<WithParamConstrainer*>(row.container->GetChild("Panel Dest MinRangePan", true));
    auto* maximum = dynamic_cast<WithParamConstrainer*>(row.container->GetChild("Panel Dest MaxRangePan", true));
    ASSERT_NE(minimum, nullptr);
    ASSERT_NE(maximum, nullptr);
    EXPECT_EQ(minimum->mUpperParamIdx, 1);
    EXPECT_EQ(maximum->mLowerParamIdx, 1);
    EXPECT_EQ(minimum->GetSlider()->GetParamIdFromIdx(1), Cell(kMax, kSource, 3));
    // The sidechain amount shows 0: its slider and the source box hide.
    EXPECT_FALSE(row.sidechainAmountSlider->isVisible());
    EXPECT_FALSE(row.sidechainSourceBox->isVisible());
    panel->setBounds(0, 0, 280, 200);
    Korvane::TestSupport::PaintAndSave(*panel, "widgets/source_panel_rows.png");
}

// The sidechain controls of a row hide while its sidechain amount shows 0,
// unless the panel keeps them; a template part of no listed kind (a plain
// label) is copied into every row.
TEST_F(SourcePanelFixture, SidechainControlsAndOtherParts)
{
    const std::string extraLabel =
        "<label title=\"Panel Dest Unit\" x=\"240\" y=\"0\" w=\"10\" h=\"30\" text=\"%\"/>";
    const struct
    {
        const char* attributes;
        float sidechainAmount;  // normalized: 0.5 shows 0 on its -1..1 mapping
        bool shown;
    } cases[] = {
        {"", 0.5f, false},
        {"", 0.75f, true},
        {"hide-empty-sidechain=\"false\"", 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " " + std::to_string(c.sidechainAmount));
        Rebuild();
        store.mParams[Cell(kSidechainAmount, kSource, 2)].value = c.sidechainAmount;
        ASSERT_TRUE(BuildPanel(c.attributes, FullTemplate() + extraLabel)) << Error();
        EXPECT_EQ(panel->IsHidingEmptySidechain(), *c.attributes == '\0');
        store.Set(AmountOf(2), 0.8f);
        const SourcePanel::DestRow* row = panel->FindRow(2);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->sidechainAmountSlider, nullptr);
        ASSERT_NE(row->sidechainSourceBox, nullptr);
        EXPECT_EQ(row->sidechainAmountSlider->isVisible(), c.shown);
        EXPECT_EQ(row->sidechainSourceBox->isVisible(), c.shown);
        SmartComponent* unit = row->container->GetChild("Panel Dest UnitDrive", true);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetText(), "%");
        EXPECT_TRUE(unit->isVisible());
    }
}

// The undo entry of a row takes it away and brings it back.
TEST_F(SourcePanelFixture, UndoAndRedoOfARow)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    store.Set(AmountOf(2), 0.75f);
    ASSERT_EQ(RowDests(), (std::vector<uint32_t>{2}));
    ASSERT_TRUE(undo.CanUndo());
    undo.Undo();
    EXPECT_TRUE(panel->GetRows().empty());
    undo.Redo();
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{2}));
    // The redone row is a full row again.
    ASSERT_NE(panel->FindRow(2), nullptr);
    EXPECT_EQ(panel->FindRow(2)->nameLabel->GetText(), "Drive");
}

// A click on Clear centres the amount at once; the row goes only when the
// posted message is handled; the undo entry is named.
TEST_F(SourcePanelFixture, ClearRemovesTheRowAfterItsMessage)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    store.Set(AmountOf(4), 0.3f);
    store.Set(AmountOf(0), 0.6f);
    ASSERT_EQ(RowDests(), (std::vector<uint32_t>{4, 0}));
    auto* clear = dynamic_cast<IButton*>(panel->FindRow(4)->clearButton);
    ASSERT_NE(clear, nullptr);
    const int before = undo.GetTransactionCount();
    Click(*clear);
    EXPECT_FLOAT_EQ(store.Value(AmountOf(4)), 0.5f);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{4, 0})) << "still shown until the message";
    EXPECT_EQ(undo.GetTransactionCount(), before + 1);
    RunMessages();
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{0}));
    EXPECT_FLOAT_EQ(store.Value(AmountOf(0)), 0.6f);
    const auto& last = undo.GetTransaction(undo.GetTransactionCount() - 1);
    ASSERT_EQ(last.changes.size(), 1u);
    EXPECT_EQ(last.changes[0]->GetName(), "Removed modulation assignation");
}

// A matrix with nothing but amounts: no switch, range or sidechain per
// cell. A row still comes with the amount, its switch bound to nothing, and
// its Clear button still centres the amount and takes the row away.
TEST_F(SourcePanelFixture, AMatrixOfAmountsAloneGivesRowsWithoutSwitch)
{
    const std::string panelXml =
        "<source-panel title=\"Panel\" source-index=\"1\" nb-dest=\"6\" nb-src=\"4\" "
        "source-editor-name=\"SrcEd\" x=\"700\" y=\"0\" w=\"280\" h=\"120\">"
        "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
        "<multiple_params param=\"DestNames\" title=\"dest-names\"/>"
        "<multiple_params param=\"Loading\" title=\"preset-loading\"/>"
        "<multiple_params param=\"Amount_0\" title=\"__internal-param-getter__\"/>"
        "<smartcomponent title=\"Panel Dest Container\" x=\"0\" y=\"0\" w=\"280\" h=\"30\">"
        "<ibutton title=\"Panel Dest OnOff\" x=\"2\" y=\"5\" w=\"1\" h=\"1\"/>"
        "<label title=\"Panel Dest Name\" x=\"24\" y=\"0\" w=\"70\" h=\"30\"/>"
        "<softbar title=\"Panel Dest Amount\" param=\"Amount_0\" x=\"96\" y=\"8\" w=\"80\" h=\"14\"/>"
        "<ibutton title=\"Panel Dest Clear\" x=\"250\" y=\"5\" w=\"20\" h=\"20\" bg-color=\"ffa00000\"/>"
        "</smartcomponent></source-panel>";
    ASSERT_TRUE(Build(MatrixPage() + panelXml)) << Error();
    panel = As<SourcePanel>("Panel");
    ASSERT_NE(panel, nullptr);
    store.Set(AmountOf(2), 0.7f);
    ASSERT_EQ(RowDests(), (std::vector<uint32_t>{2}));
    const SourcePanel::DestRow& row = panel->GetRows()[0];
    EXPECT_EQ(row.onOffId, -1);
    EXPECT_EQ(row.minId, -1);
    ASSERT_NE(row.onOffButton, nullptr);
    auto* clear = dynamic_cast<IButton*>(row.clearButton);
    ASSERT_NE(clear, nullptr);
    Click(*clear);
    EXPECT_FLOAT_EQ(store.Value(AmountOf(2)), 0.5f);
    RunMessages();
    EXPECT_TRUE(panel->GetRows().empty());
}

// A message still on its way when the panel goes is dropped.
TEST_F(SourcePanelFixture, APendingRemovalDiesWithThePanel)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    store.Set(AmountOf(1), 0.3f);
    Click(*dynamic_cast<IButton*>(panel->FindRow(1)->clearButton));
    Rebuild();
    RunMessages();
    SUCCEED();
}

// "ClearModulations" centres every amount and leaves no row, in one
// transaction of its own name.
TEST_F(SourcePanelFixture, ClearModulationsIsOneTransaction)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    for (const int d : {0, 2, 5})
        store.Set(AmountOf(d), 0.9f);
    ASSERT_EQ(panel->GetRows().size(), 3u);
    const int before = undo.GetTransactionCount();
    ASSERT_TRUE(panel->RegisterSlotImpl("ClearModulations"));
    panel->ClearModulations();
    EXPECT_TRUE(panel->GetRows().empty());
    for (const int d : {0, 2, 5})
        EXPECT_FLOAT_EQ(store.Value(AmountOf(d)), 0.5f) << d;
    ASSERT_EQ(undo.GetTransactionCount(), before + 1);
    EXPECT_EQ(undo.GetTransactionName(undo.GetTransactionCount()), "Clear all modulations");
    EXPECT_FALSE(undo.IsInTransaction());
}

// The sidechain source and amount go together.
TEST_F(SourcePanelFixture, TheSidechainPairIsRequired)
{
    const std::string panelWithout =
        Panel("", FullTemplate());
    std::string oneSided = panelWithout;
    const std::string amountEntry = "<multiple_params param=\"ScAmount_0\" title=\"first-sidechain-amount\"/>";
    oneSided.erase(oneSided.find(amountEntry), amountEntry.size());
    EXPECT_FALSE(Build(MatrixPage() + oneSided));
    EXPECT_NE(Error().find("ModulationMatrixParamController : Sidechain amount and source must be used together"),
              std::string::npos)
        << Error();
}

// Required parts and parameters, and a range template without its
// constrainer, fail the build with their messages.
TEST_F(SourcePanelFixture, DescriptionErrorsFailTheBuild)
{
    const std::string full = FullTemplate();
    const auto without = [&](const std::string& title) {
        std::string parts = full;
        const std::size_t at = parts.find("title=\"" + title + "\"");
        const std::size_t start = parts.rfind('<', at);
        const std::size_t end = title.find("Range") != std::string::npos ? parts.find("</slider>", at) + 9
                                                                          : parts.find("/>", at) + 2;
        parts.erase(start, end - start);
        return parts;
    };
    const std::string plainMin =
        "<softbar title=\"Panel Dest MinRange\" param=\"Min_0\" x=\"178\" y=\"8\" w=\"30\" h=\"14\"/>";
    const std::string plainMax =
        "<softbar title=\"Panel Dest MaxRange\" param=\"Max_0\" x=\"210\" y=\"8\" w=\"30\" h=\"14\"/>";
    const struct
    {
        std::string parts;
        std::string extra;
        const char* message;
    } cases[] = {
        {without("Panel Dest OnOff"), "", "[SourcePanel] No dest on/off button found"},
        {without("Panel Dest Name"), "", "[SourcePanel] No dest label component found"},
        {without("Panel Dest Amount"), "", "[SourcePanel] No dest amount found"},
        {without("Panel Dest MinRange") + plainMin, "",
         "[SourcePanel] Min Range Slider requires constrainer feature. (component: Panel Dest MinRange)"},
        {without("Panel Dest MaxRange") + plainMax, "",
         "[SourcePanel] Max Range Slider requires constrainer feature. (component: Panel Dest MaxRange)"},
    };
    for (const auto& c : cases) {
        Rebuild();
        EXPECT_FALSE(Build(MatrixPage() + Panel("", c.parts, c.extra))) << c.message;
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
    // Without its container at all.
    Rebuild();
    EXPECT_FALSE(Build(MatrixPage() +
                       "<source-panel title=\"Panel\" source-index=\"1\" nb-dest=\"6\" nb-src=\"4\" "
                       "source-editor-name=\"SrcEd\" x=\"700\" y=\"0\" w=\"280\" h=\"40\">"
                       "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
                       "<multiple_params param=\"DestNames\" title=\"dest-names\"/>"
                       "<multiple_params param=\"Loading\" title=\"preset-loading\"/>"
                       "<multiple_params param=\"Amount_0\" title=\"__internal-param-getter__\"/></source-panel>"));
    EXPECT_NE(Error().find("[SourcePanel] No dest container found"), std::string::npos) << Error();
    // Without the refresh parameter.
    Rebuild();
    std::string noRefresh = Panel("", full);
    const std::string refresh = "<multiple_params param=\"Loading\" title=\"preset-loading\"/>";
    noRefresh.erase(noRefresh.find(refresh), refresh.size());
    EXPECT_FALSE(Build(MatrixPage() + noRefresh));
    EXPECT_NE(Error().find("Panel: Missing required parameter ."), std::string::npos) << Error();
    // A source editor name that names something else.
    Rebuild();
    std::string wrongEditor = Panel("", full);
    wrongEditor.replace(wrongEditor.find("source-editor-name=\"SrcEd\""), 26, "source-editor-name=\"DestEd\"");
    EXPECT_FALSE(Build(MatrixPage() + wrongEditor));
    EXPECT_NE(Error().find("[source-panel] Mandatory component DestEd has wrong type. Should be based on a Source Editor."),
              std::string::npos)
        << Error();
}

// A range template without its constrainer no longer fails at the first
// row, far from the build, when an amount changes: it failed the build.
TEST_F(SourcePanelFixture, TheRangeCheckRunsOnceAtTheBuild)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    for (int d = 0; d < kDests; ++d)
        EXPECT_NO_THROW(store.Set(AmountOf(d), 0.7f)) << d;
    EXPECT_EQ(panel->GetRows().size(), static_cast<std::size_t>(kDests));
}

// "HideDest" sets only flags of destinations of the matrix, and only while
// hiding is allowed; anything else is logged and changes nothing.
TEST_F(SourcePanelFixture, HideDestOutsideTheDestinationsIsIgnoredAndLogged)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    ASSERT_EQ(panel->GetHiddenFlags().size(), static_cast<std::size_t>(kDests));
    for (const int d : {-1, kDests, kDests + 1, 1 << 20}) {
        BuilderTest::LogCapture log;
        panel->HideDest(d, 1);
        EXPECT_TRUE(log.Contains("HideDest destination " + std::to_string(d) + " ignored")) << d;
    }
    EXPECT_EQ(panel->GetHiddenFlags(), std::vector<uint8_t>(kDests, 0));
    // A hidden destination gets no row, and keeps the one it has.
    panel->HideDest(2, 0x101);
    EXPECT_EQ(panel->GetHiddenFlags()[2], 1);
    store.Set(AmountOf(2), 0.8f);
    EXPECT_TRUE(panel->GetRows().empty());
    panel->HideDest(2, 0);
    store.Set(AmountOf(3), 0.8f);
    panel->HideDest(3, 1);
    panel->RemoveDest(3);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{3}));

    // Without hiding allowed there are no flags: a call through the slot is
    // logged and leaves every destination shown.
    Rebuild();
    ASSERT_TRUE(BuildPanel("")) << Error();
    EXPECT_TRUE(panel->GetHiddenFlags().empty());
    SignalSlotEntry entry;
    ASSERT_TRUE(panel->GetSlot("HideDest", entry));
    BuilderTest::LogCapture log;
    boost::any_cast<std::function<void(int, int)>>(entry.mValue)(0, 1);
    EXPECT_TRUE(log.Contains("hiding destinations is not allowed"));
    EXPECT_TRUE(panel->GetHiddenFlags().empty());
    store.Set(AmountOf(0), 0.8f);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{0}));
}

// A destination without a name gets a row with an empty label; renaming
// reaches the row's label; an invalid index is logged.
TEST_F(SourcePanelFixture, DestinationNamesAndRenaming)
{
    store.mParams[kDestNames].items = {"Cutoff", "Reso", "Drive", "Pan"};
    ASSERT_TRUE(BuildPanel()) << Error();
    store.Set(AmountOf(5), 0.2f);
    store.Set(AmountOf(1), 0.2f);
    ASSERT_EQ(RowDests(), (std::vector<uint32_t>{5, 1}));
    EXPECT_EQ(panel->FindRow(5)->name, "");
    EXPECT_EQ(panel->FindRow(5)->nameLabel->GetText(), "");
    panel->SetDestName("Resonance", 1);
    EXPECT_EQ(panel->FindRow(1)->nameLabel->GetText(), "Resonance");
    for (const int d : {4, -1}) {
        BuilderTest::LogCapture log;
        panel->SetDestName("Nope", d);
        EXPECT_TRUE(log.Contains("[SourcePanel] Slot SetDestNameused with an invalid index " + std::to_string(d)))
            << d;
    }
    EXPECT_EQ(panel->GetDestNames(), (std::vector<std::string>{"Cutoff", "Resonance", "Drive", "Pan"}));
}

// Another source: the rows are that source's, and the old source's amounts
// no longer add rows; the refresh parameter falling rebuilds the rows.
TEST_F(SourcePanelFixture, SourceChangeAndRefresh)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    store.Set(Cell(kAmount, 2, 4), 0.7f);
    store.Set(AmountOf(0), 0.7f);
    panel->SetSourceIndex(2);
    EXPECT_EQ(panel->GetSourceIndex(), 2);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{4}));
    EXPECT_EQ(panel->FindRow(4)->amountId, Cell(kAmount, 2, 4));
    store.Set(AmountOf(1), 0.7f);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{4}));
    // A state applied without the panel hearing it, then the refresh.
    store.mParams[Cell(kAmount, 2, 0)].value = 0.1f;
    store.Set(kLoading, 0.0f);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{0, 4}));
}

// While the controller is busy, amount changes add no rows; the refresh
// that follows rebuilds them from the amounts as they are then. Blocked
// without being busy (an undo step being replayed), they still add rows.
TEST_F(SourcePanelFixture, AmountsMovedWhileTheControllerIsBusyAddNoRows)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    store.mBusy = true;
    store.mBlocked = true;
    store.Set(AmountOf(2), 0.7f);
    EXPECT_TRUE(RowDests().empty());
    EXPECT_FALSE(undo.CanUndo());
    store.mBusy = false;
    store.mBlocked = false;
    store.Set(kLoading, 0.0f);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{2}));

    store.mBlocked = true;
    store.Set(AmountOf(4), 0.2f);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{2, 4}));
}

// Selected, the panel rebuilds its rows from the amounts as they are now
// and keeps the selection from the rows; deselected, it changes nothing.
TEST_F(SourcePanelFixture, SelectingThePanelRebuildsItsRows)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    store.Set(AmountOf(2), 0.7f);
    ASSERT_EQ(RowDests(), (std::vector<uint32_t>{2}));
    // Values the panel does not hear.
    store.mParams[AmountOf(0)].value = 0.1f;
    store.mParams[AmountOf(2)].value = 0.5f;
    panel->SetSelected(false);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{2}));
    panel->SetSelected(true);
    ASSERT_EQ(RowDests(), (std::vector<uint32_t>{0}));
    EXPECT_FALSE(panel->GetRows()[0].container->GetSelectedState());
}

// A drop on a destination in the source editor adds the row once; closing
// the editor takes away the rows whose amount went back to the centre.
TEST_F(SourcePanelFixture, DropsAndTheEditorClosing)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    auto* editor = As<SourceEditorWithMatrix>("SrcEd");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(panel->GetSourceEditor(), editor);
    panel->ModulationDropped(3);
    panel->ModulationDropped(3);
    EXPECT_EQ(RowDests(), (std::vector<uint32_t>{3}));
    panel->EditorHidden();
    EXPECT_TRUE(panel->GetRows().empty());
}

// Hovering a row's amount slider shows that modulation on the destination's
// knob in the source's colour; leaving hides it.
TEST_F(SourcePanelFixture, HoveringTheAmountPreviewsTheModulation)
{
    ASSERT_TRUE(BuildPanel()) << Error();
    store.Set(AmountOf(2), 0.8f);
    auto* knob = As<ISlider>("Knob2");
    ASSERT_NE(knob, nullptr);
    auto* display = dynamic_cast<WithModulationDisplay*>(knob);
    ASSERT_NE(display, nullptr);
    SmartComponent* amount = panel->FindRow(2)->amountSlider;
    amount->mouseEnter(MouseAt(*amount, 5, 5));
    EXPECT_TRUE(display->mAssignMode);
    EXPECT_EQ(display->mModColor.getARGB(), 0xff00ff00u);
    EXPECT_EQ(knob->GetParamIdFromIdx(static_cast<std::size_t>(display->mAmountParamIdx)), AmountOf(2));
    amount->mouseExit(MouseAt(*amount, 5, 5));
    EXPECT_FALSE(display->mAssignMode);
}

// A connection of a template part is made for every row.
TEST_F(SourcePanelFixture, ConnectionsOfTheRows)
{
    const std::string content =
        "<content><connect src=\"Panel Dest OnOff\" signal=\"ToggledOn\" dest=\"Sink\" slot=\"CloseComponentVoid\"/>"
        "<connect src=\"Panel Dest OnOff\" signal=\"ToggledOn\" dest=\"Sink\" slot=\"CloseComponentVoid\"/>"
        "</content>";
    ASSERT_TRUE(Build(MatrixPage() + "<label title=\"Sink\" x=\"0\" y=\"500\" w=\"100\" h=\"20\"/>" +
                      Panel("", FullTemplate(), content)))
        << Error();
    panel = As<SourcePanel>("Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetConnectRecords().size(), 2u);
    store.Set(AmountOf(0), 0.8f);
    store.Set(AmountOf(1), 0.8f);
    ASSERT_EQ(panel->GetRows().size(), 2u);
    for (const auto& row : panel->GetRows()) {
        SignalConnector connector(row.onOffButton, Comp("Sink"));
        EXPECT_TRUE(connector.IsConnected("ToggledOn", "CloseComponentVoid")) << row.name;
    }
}

// Every slider clone that draws a curve slope takes the Curve tooltip options,
// whichever template part it was cloned from; other clones keep the Amount
// options.
TEST_F(SourcePanelFixture, CurveSlopeClonesTakeTheCurveTooltipOptions)
{
    struct Case
    {
        const char* amountElement;
        bool curveOptions;
    };
    const Case cases[] = {{"curveslopeslider", true}, {"softbar", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amountElement);
        Rebuild();
        const std::string parts =
            "<ibutton title=\"Panel Dest OnOff\" param=\"Active_0\" x=\"2\" y=\"5\" w=\"20\" h=\"20\"/>"
            "<label title=\"Panel Dest Name\" x=\"24\" y=\"0\" w=\"70\" h=\"30\"/>"
            "<" + std::string(c.amountElement) +
            " title=\"Panel Dest Amount\" param=\"Amount_0\" x=\"96\" y=\"8\" w=\"80\" h=\"14\" "
            "param-tooltip=\"1\" param-tooltip-popup=\"0\" param-tooltip-desc=\"0\"/>"
            // Of another kind than a curve slider, so no curve part: it only
            // carries the Curve options.
            "<label title=\"Panel Dest Curve\" param=\"Amount_0\" x=\"180\" y=\"0\" w=\"10\" h=\"10\" "
            "param-tooltip=\"1\" param-tooltip-popup=\"1\" param-tooltip-desc=\"1\"/>";
        ASSERT_TRUE(BuildPanel("", parts)) << Error();
        Korvane::JuceKorvaneLib::ParamTooltipManager manager(nullptr);
        builder->GetShared().mParamTooltipManager = &manager;
        store.Set(AmountOf(0), 0.8f);
        ASSERT_EQ(panel->GetRows().size(), 1u);
        SmartComponent* clone = panel->GetRows()[0].amountSlider;
        auto* view = dynamic_cast<Korvane::JuceKorvaneLib::DeclarativeUI::IViewControlled*>(clone);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(manager.IsRegistered(clone));
        EXPECT_EQ(view->mTooltipPopup, c.curveOptions);
        EXPECT_EQ(view->mTooltipDescription, c.curveOptions);
        builder->GetShared().mParamTooltipManager = nullptr;
    }
}

}  // namespace
}  // namespace SourcePanelTest
