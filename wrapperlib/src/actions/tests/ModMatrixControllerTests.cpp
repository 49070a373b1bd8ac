// The mod matrix manager on the plug-in's real controller: an instrument with
// a compact modulation grid of 3 rows (source selectors "none", "Lfo",
// "Env", "Velo") and 2 columns (destination selectors "none", "Cutoff",
// "Pitch"), bipolar cell amounts (plain -1 .. 1) and the engine's 3 x 2
// block of amount parameters, destination-major, all host parameters. The
// manager is created when the slot's instrument loads and reads its actions
// file; the host's edits and a restored state move the engine amounts that
// the host sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RealControllerTestSupport.h"
#include "wrapperlib/actions/ModMatrixManager.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib::testsupport {
namespace {

constexpr uint32_t kRows = 3;
constexpr uint32_t kCols = 2;
constexpr uint32_t kEngineSrc = 3;
constexpr uint32_t kEngineDest = 2;

constexpr const char* kActions = R"(<root>
  <modmatrixmanager nb-rows="3" nb-cols="2" engine-src="3" engine-dest="2">
    <first_amount param="Amount_0_0"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>
    <gui_amounts nb_amounts="2" param="Cell_0_0" source_index="0" dest_index="0"/>
    <gui_amounts nb_amounts="2" param="Cell_1_0" source_index="1" dest_index="0"/>
    <gui_amounts nb_amounts="2" param="Cell_2_0" source_index="2" dest_index="0"/>
  </modmatrixmanager>
</root>)";

class ModMatrixControllerTest : public ActionsControllerFixture
{
protected:
    ModMatrixControllerTest()
    {
        // The engine's block first: amount (s, d) at first + d * sources + s.
        for (uint32_t d = 0; d < kEngineDest; ++d)
            for (uint32_t s = 0; s < kEngineSrc; ++s)
                mEngine.push_back(
                    mInstrument.Vst(Control("Amount_" + std::to_string(s) + "_" + std::to_string(d), 0.5f)));
        for (uint32_t r = 0; r < kRows; ++r)
            mRows.push_back(mInstrument.Vst(
                mInstrument.Discrete(Float("Row_" + std::to_string(r)), {"none", "Lfo", "Env", "Velo"})));
        for (uint32_t c = 0; c < kCols; ++c)
            mCols.push_back(
                mInstrument.Vst(mInstrument.Discrete(Float("Col_" + std::to_string(c)), {"none", "Cutoff", "Pitch"})));
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kCols; ++c)
            {
                ParamDescriptor cell = Float("Cell_" + std::to_string(r) + "_" + std::to_string(c), 0.5f);
                cell.mMapping = MappingTools::MappingHolder(-1.0f, 1.0f, 1, 1.0f);
                mCells.push_back(mInstrument.Vst(cell));
            }
    }

    ModMatrixManager* Manager() const
    {
        for (const auto& action : mController->GetMainSlot().GetActions().actions)
            if (auto* manager = dynamic_cast<ModMatrixManager*>(action.get()))
                return manager;
        return nullptr;
    }
    uint32_t EngineId(uint32_t src, uint32_t dest) const { return mEngine.at(dest * kEngineSrc + src); }
    uint32_t CellId(uint32_t row, uint32_t column) const { return mCells.at(row * kCols + column); }
    // The host picks item k of a selector (0: none) as the host does: the
    // normalized value of a step.
    void SelectRow(uint32_t row, uint32_t item) { Host(mRows.at(row), item / 3.0f); }
    void SelectCol(uint32_t column, uint32_t item) { Host(mCols.at(column), item / 2.0f); }
    void SetCell(uint32_t row, uint32_t column, float plain) { Host(CellId(row, column), (plain + 1.0f) * 0.5f); }
    void Host(uint32_t id, float normalized) { Set(ActionSource::kHostAutomation, id, normalized); }
    using ActionsControllerFixture::Host;
    // What the host sees of every engine amount, destination-major.
    std::vector<float> Engine() const
    {
        std::vector<float> values;
        for (uint32_t id : mEngine)
            values.push_back(Host(id));
        return values;
    }
    static std::vector<float> Neutral() { return std::vector<float>(kEngineSrc * kEngineDest, 0.5f); }
    // The expected block: neutral but for the pairs given.
    static std::vector<float> With(std::initializer_list<std::pair<std::pair<uint32_t, uint32_t>, float>> pairs)
    {
        std::vector<float> values = Neutral();
        for (const auto& [pair, value] : pairs)
            values[pair.second * kEngineSrc + pair.first] = value;
        return values;
    }
    static void ExpectBlock(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "engine amount " << i << " (src " << i % kEngineSrc
                                                        << ", dest " << i / kEngineSrc << ")";
    }

    std::vector<uint32_t> mEngine;
    std::vector<uint32_t> mRows;
    std::vector<uint32_t> mCols;
    std::vector<uint32_t> mCells;
};

TEST_F(ModMatrixControllerTest, LoadingTheInstrumentCreatesTheManagerOnTheControllersParameters)
{
    Start(kActions);
    ModMatrixManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetEngineAmountParamId(0, 0), EngineId(0, 0));
    EXPECT_EQ(manager->GetEngineAmountParamId(2, 0), EngineId(2, 0));
    EXPECT_EQ(manager->GetEngineAmountParamId(1, 1), EngineId(1, 1));
    EXPECT_EQ(manager->GetCellById().size(), kRows * kCols);
    EXPECT_EQ(manager->GetCellById().at(CellId(2, 1)), (ModMatrixManager::Cell{2, 1}));
    ExpectBlock(Engine(), Neutral());
}

// Two rows on "Env" and two columns on "Pitch": the four cells sum into the
// one engine amount (Env, Pitch), clamped at both ends.
TEST_F(ModMatrixControllerTest, TwoRowsAndTwoColumnsOnOnePairSumClampedIntoOneEngineAmount)
{
    Start(kActions);
    SelectRow(0, 2);
    SelectRow(1, 2);
    SelectCol(0, 2);
    SelectCol(1, 2);
    struct Case
    {
        float cells[4]; // (0,0), (0,1), (1,0), (1,1)
        float expected;
    };
    const Case cases[] = {
        {{0.3f, 0.2f, 0.1f, -0.2f}, 0.7f},
        {{-0.5f, 0.0f, 0.0f, 0.0f}, 0.25f},
        {{0.6f, 0.6f, 0.0f, 0.0f}, 1.0f},  // 1.2 clamped
        {{-0.8f, -0.4f, -0.3f, 0.0f}, 0.0f}, // -1.5 clamped
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.5f},
    };
    for (const Case& c : cases)
    {
        SetCell(0, 0, c.cells[0]);
        SetCell(0, 1, c.cells[1]);
        SetCell(1, 0, c.cells[2]);
        SetCell(1, 1, c.cells[3]);
        SCOPED_TRACE(c.expected);
        ExpectBlock(Engine(), With({{{1, 1}, c.expected}}));
    }
    // A cell whose row picks nothing adds nothing.
    SetCell(2, 0, 0.9f);
    ExpectBlock(Engine(), Neutral());
}

TEST_F(ModMatrixControllerTest, RowSwitchingSourceKeepsTheOtherRowsPairAndNoneResetsIt)
{
    Start(kActions);
    SelectCol(0, 1); // Cutoff
    SelectRow(0, 1); // Lfo
    SelectRow(1, 1); // Lfo
    SetCell(0, 0, 0.4f);
    SetCell(1, 0, 0.2f);
    ExpectBlock(Engine(), With({{{0, 0}, 0.8f}}));

    // Row 0 moves to Env; row 1 keeps Lfo with its own amount.
    SelectRow(0, 2);
    ExpectBlock(Engine(), With({{{0, 0}, 0.6f}, {{1, 0}, 0.7f}}));
    // Row 1 picks none: no row selects Lfo, its pair goes back to 0.5.
    SelectRow(1, 0);
    ExpectBlock(Engine(), With({{{1, 0}, 0.7f}}));
    // Column 0 moves to Pitch: the Cutoff pair resets, the Pitch pair takes the cell.
    SelectCol(0, 2);
    ExpectBlock(Engine(), With({{{1, 1}, 0.7f}}));
    // Velo is the last source: its pair is the last of the block.
    SelectRow(0, 3);
    ExpectBlock(Engine(), With({{{2, 1}, 0.7f}}));
}

// A restored state recalls the editor's grid; the manager ignores the
// recalls one by one and rebuilds the engine block from the grid once the
// preset is current. Values restored for the engine block itself are not
// kept: presets do not store it.
TEST_F(ModMatrixControllerTest, ARestoredStateRebuildsTheEngineBlockFromTheGrid)
{
    Start(kActions);
    SelectRow(2, 3);
    SelectCol(1, 1);
    SetCell(2, 1, 0.5f);
    ExpectBlock(Engine(), With({{{2, 0}, 0.75f}}));

    JuceKorvaneLib::PresetData preset;
    preset.mId.mInstrumentId = mInstrumentId;
    preset.mId.mName = "Grid";
    preset.mParameters["Row_0"] = 1.0f / 3.0f; // Lfo
    preset.mParameters["Row_1"] = 1.0f / 3.0f; // Lfo
    preset.mParameters["Row_2"] = 0.0f;
    preset.mParameters["Col_0"] = 1.0f;        // Pitch
    preset.mParameters["Col_1"] = 0.5f;        // Cutoff
    preset.mParameters["Cell_0_0"] = 0.7f;     // 0.4
    preset.mParameters["Cell_1_0"] = 0.6f;     // 0.2
    preset.mParameters["Cell_0_1"] = 0.25f;    // -0.5
    preset.mParameters["Cell_1_1"] = 0.5f;
    preset.mParameters["Cell_2_1"] = 0.5f;
    preset.mParameters["Amount_0_0"] = 0.9f;
    ASSERT_TRUE(mController->setStateFromPresetData(preset, false));

    EXPECT_FLOAT_EQ(Host(mRows[0]), 1.0f / 3.0f);
    ExpectBlock(Engine(), With({{{0, 1}, 0.8f}, {{0, 0}, 0.25f}}));
    ModMatrixManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetRowSources(), (std::vector<std::optional<uint32_t>>{0u, 0u, std::nullopt}));
    EXPECT_EQ(manager->GetColDests(), (std::vector<std::optional<uint32_t>>{1u, 0u}));
    // The host's edits go on from the restored grid.
    SetCell(1, 0, -0.4f);
    ExpectBlock(Engine(), With({{{0, 1}, 0.5f}, {{0, 0}, 0.25f}}));
}

// The plug-in's initialize loads the main slot's instrument, which reads
// the actions file, and creates the preset manager only at its end: the
// actions' preset listeners are handed to the manager when it is made, so a
// restored state still rebuilds the engine block.
TEST_F(ModMatrixControllerTest, ARestoredStateRebuildsWhenThePresetManagerComesAfterTheInstrument)
{
    Start(kActions, false);
    ASSERT_NE(Manager(), nullptr);
    JuceKorvaneLib::PresetData preset;
    preset.mId.mInstrumentId = mInstrumentId;
    preset.mId.mName = "Grid";
    preset.mParameters["Row_0"] = 1.0f / 3.0f; // Lfo
    preset.mParameters["Col_0"] = 0.5f;        // Cutoff
    preset.mParameters["Cell_0_0"] = 0.7f;     // 0.4
    ASSERT_TRUE(mController->setStateFromPresetData(preset, false));
    ExpectBlock(Engine(), With({{{0, 0}, 0.7f}}));
}

TEST_F(ModMatrixControllerTest, RecallsOfStoredValuesLeaveTheEngineBlock)
{
    Start(kActions);
    SelectRow(0, 1);
    SelectCol(0, 1);
    SetCell(0, 0, 0.2f);
    for (int32_t source : {ActionSource::kHostState, ActionSource::kPresetLoading})
    {
        SCOPED_TRACE(source);
        Set(source, CellId(0, 0), 1.0f);
        Set(source, mRows[0], 2.0f / 3.0f);
        ExpectBlock(Engine(), With({{{0, 0}, 0.6f}}));
    }
}

// Descriptions that do not fit the instrument's parameters stop the reading
// of the actions file: no manager, nothing listening.
TEST_F(ModMatrixControllerTest, DescriptionsThatDoNotFitTheEngineTableAreRefusedAtLoading)
{
    const std::string firsts =
        R"(<first_amount param="Amount_0_0"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>)";
    const std::string amounts = R"(<gui_amounts nb_amounts="6" param="Cell_0_0"/>)";
    struct Case
    {
        std::string counts;
        std::string message;
        std::string children = {}; // empty: the whole grid
    };
    const Case cases[] = {
        // A fourth source: the block would run into the row selectors, which presets store.
        {R"(nb-rows="3" nb-cols="2" engine-src="4" engine-dest="2")",
         "[ModMatrixManager] engine amounts parameter must not be saved in preset"},
        // Cells on the engine amounts: the manager's own writes would come back as edits.
        {R"(nb-rows="3" nb-cols="2" engine-src="3" engine-dest="2")",
         "[ModMatrixManager] engine amounts and cells share parameters",
         R"(<first_amount param="Amount_0_0"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>
            <gui_amounts nb_amounts="2" param="Amount_0_1"/>)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.counts);
        const std::string actions =
            "<root><modmatrixmanager " + c.counts + ">" + (c.children.empty() ? firsts + amounts : c.children) +
            "</modmatrixmanager></root>";
        const auto path = (mFolder / "refused_actions.xml").string();
        std::ofstream(path, std::ios::trunc) << actions;
        auto* controller = new ActionsController();
        controller->UsePresetManager<JuceKorvaneLib::PresetBrowserController>();
        try
        {
            controller->LoadWithActions(mInstrumentId, path);
            ADD_FAILURE() << "accepted";
        }
        catch (const CException& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_TRUE(controller->GetMainSlot().GetActions().actions.empty());
        // The host's edits reach no manager.
        ParamValue lfo(1.0f / 3.0f);
        controller->SetParamValue(ActionSource::kHostAutomation, mRows[0], lfo);
        ParamValue cutoff(0.5f);
        controller->SetParamValue(ActionSource::kHostAutomation, mCols[0], cutoff);
        ParamValue amount(1.0f);
        controller->SetParamValue(ActionSource::kHostAutomation, CellId(0, 0), amount);
        EXPECT_FLOAT_EQ(static_cast<float>(controller->getParamNormalized(EngineId(0, 0))), 0.5f);
        controller->DropActions();
        controller->release();
    }
}

} // namespace
} // namespace Korvane::WrapperLib::testsupport
