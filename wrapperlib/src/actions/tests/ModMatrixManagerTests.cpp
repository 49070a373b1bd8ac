// The mod matrix manager over the fake parameter manager: a grid of 3 rows
// and 2 columns (bipolar cell amounts, plain -1 .. 1) on an engine matrix of
// 3 sources x 2 destinations. Sums of the cells that share a pair, selector
// switches, the rebuild after a preset load, the reading of the element from
// an actions file and the inputs that are refused or ignored.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeActionController.h"
#include "wrapperlib/actions/ModMatrixManager.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib::Testing {
namespace {

constexpr uint32_t kRows = 3;
constexpr uint32_t kCols = 2;
constexpr uint32_t kEngineSrc = 3;
constexpr uint32_t kEngineDest = 2;

uint32_t EngineId(uint32_t src, uint32_t dest)
{
    return Internal(100 + dest * kEngineSrc + src);
}
uint32_t RowId(uint32_t row)
{
    return Internal(10 + row);
}
uint32_t ColId(uint32_t column)
{
    return Internal(20 + column);
}
uint32_t CellId(uint32_t row, uint32_t column)
{
    return Internal(30 + row * kCols + column);
}
// The selector value that picks choice k (0: none, k: index k - 1) among n.
float Choice(uint32_t k, uint32_t n)
{
    return (static_cast<float>(k) + 0.5f) / static_cast<float>(n + 1);
}
// The normalized value of a plain amount in -1 .. 1.
float Amount(float plain)
{
    return (plain + 1.0f) * 0.5f;
}

class ModMatrixTest : public ::testing::Test
{
protected:
    ModMatrixTest()
    {
        for (uint32_t s = 0; s < kEngineSrc; ++s)
            for (uint32_t d = 0; d < kEngineDest; ++d)
            {
                const uint32_t id = EngineId(s, d);
                fake.AddFloat(id, "Engine_" + std::to_string(s) + "_" + std::to_string(d), 0.5f);
                fake.Get(id).descriptor.mFlags = NotSetModified;
            }
        for (uint32_t r = 0; r < kRows; ++r)
            fake.AddDiscrete(RowId(r), "Row_" + std::to_string(r), {"none", "S1", "S2", "S3"});
        for (uint32_t c = 0; c < kCols; ++c)
            fake.AddDiscrete(ColId(c), "Col_" + std::to_string(c), {"none", "D1", "D2"});
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kCols; ++c)
            {
                const uint32_t id = CellId(r, c);
                fake.AddFloat(id, "Cell_" + std::to_string(r) + "_" + std::to_string(c), 0.5f);
                fake.Get(id).descriptor.mMapping = MappingTools::MappingHolder(-1.0f, 1.0f, 1, 1.0f);
            }
        context = fake.MakeContext();
    }

    // The whole grid declared row by row with explicit indexes.
    static std::string Element(const std::string& extra = {})
    {
        return R"(<modmatrixmanager nb-rows="3" nb-cols="2" engine-src="3" engine-dest="2">
            <first_amount param="Engine_0_0"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>
            <gui_amounts nb_amounts="2" param="Cell_0_0" source_index="0" dest_index="0"/>
            <gui_amounts nb_amounts="2" param="Cell_1_0" source_index="1" dest_index="0"/>
            <gui_amounts nb_amounts="2" param="Cell_2_0" source_index="2" dest_index="0"/>)" +
               extra + "</modmatrixmanager>";
    }

    std::unique_ptr<ModMatrixManager> Make(const std::string& xml = Element())
    {
        XmlSnippet snippet(xml);
        return ModMatrixManager::Create(snippet.Root(), &fake, *context);
    }

    void SelectRow(uint32_t row, uint32_t choice) { fake.Change(RowId(row), Choice(choice, kEngineSrc)); }
    void SelectCol(uint32_t column, uint32_t choice) { fake.Change(ColId(column), Choice(choice, kEngineDest)); }
    void SetCell(uint32_t row, uint32_t column, float plain) { fake.Change(CellId(row, column), Amount(plain)); }
    float Engine(uint32_t src, uint32_t dest) { return fake.Value(EngineId(src, dest)); }
    std::vector<float> AllEngine()
    {
        std::vector<float> values;
        for (uint32_t d = 0; d < kEngineDest; ++d)
            for (uint32_t s = 0; s < kEngineSrc; ++s)
                values.push_back(Engine(s, d));
        return values;
    }

    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
};

TEST_F(ModMatrixTest, SelectorDecoding)
{
    struct Case
    {
        float value;
        uint32_t n;
        std::optional<uint32_t> expected;
    };
    const Case cases[] = {
        {0.0f, 3, std::nullopt}, {0.24f, 3, std::nullopt}, {0.25f, 3, 0u}, {0.5f, 3, 1u},
        {0.99f, 3, 2u},          {1.0f, 3, 2u},            {7.0f, 3, 2u},  {-1.0f, 3, std::nullopt},
        {1.0f, 0, std::nullopt}, {Choice(2, 2), 2, 1u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionUtils::DecodeSelector(c.value, c.n), c.expected) << c.value << " of " << c.n;
}

TEST_F(ModMatrixTest, TwoRowsAndTwoColumnsOnOnePairSumClampedIntoOneEngineAmount)
{
    auto manager = Make();
    SelectRow(0, 2); // source 1
    SelectRow(1, 2);
    SelectCol(0, 1); // destination 0
    SelectCol(1, 1);
    struct Case
    {
        float cells[4]; // (0,0) (0,1) (1,0) (1,1)
        float expected;
    };
    const Case cases[] = {
        {{0.2f, 0.1f, 0.3f, 0.1f}, 0.85f},   // sum 0.7
        {{0.5f, 0.5f, 0.5f, 0.25f}, 1.0f},   // sum 1.75: clamped
        {{-0.5f, -0.5f, -0.5f, -0.5f}, 0.0f}, // sum -2: clamped
        {{0.4f, -0.4f, 0.0f, 0.0f}, 0.5f},
    };
    for (const Case& c : cases)
    {
        SetCell(0, 0, c.cells[0]);
        SetCell(0, 1, c.cells[1]);
        SetCell(1, 0, c.cells[2]);
        SetCell(1, 1, c.cells[3]);
        EXPECT_NEAR(Engine(1, 0), c.expected, 1e-5f);
        // Every other pair stays neutral.
        for (uint32_t s = 0; s < kEngineSrc; ++s)
            for (uint32_t d = 0; d < kEngineDest; ++d)
            {
                if (s != 1 || d != 0)
                {
                    EXPECT_FLOAT_EQ(Engine(s, d), 0.5f) << s << "," << d;
                }
            }
    }
    // The engine amounts are written as values set by an action.
    ASSERT_FALSE(fake.mWrites.empty());
    EXPECT_EQ(fake.mWrites.back().source, ActionSource::kInternal);
}

TEST_F(ModMatrixTest, RowSwitchingSourceRecomputesTheOldPairFromTheRemainingRow)
{
    auto manager = Make();
    SelectCol(0, 1); // destination 0
    SetCell(0, 0, 0.2f);
    SetCell(1, 0, 0.4f);
    SelectRow(0, 1); // both rows on source 0 (A)
    SelectRow(1, 1);
    EXPECT_NEAR(Engine(0, 0), Amount(0.6f), 1e-5f);

    SelectRow(0, 3); // row 0 to source 2 (B), row 1 keeps A
    EXPECT_NEAR(Engine(0, 0), Amount(0.4f), 1e-5f);
    EXPECT_NEAR(Engine(2, 0), Amount(0.2f), 1e-5f);
    EXPECT_EQ(manager->GetRowSources()[0], std::optional<uint32_t>(2u));
}

TEST_F(ModMatrixTest, RowSwitchingToNoneResetsThePairsOfItsSourceOnEverySetColumn)
{
    auto manager = Make();
    SelectRow(0, 2); // source 1
    SelectCol(0, 1); // destination 0
    SelectCol(1, 2); // destination 1
    SetCell(0, 0, 0.6f);
    SetCell(0, 1, -0.6f);
    EXPECT_NEAR(Engine(1, 0), Amount(0.6f), 1e-5f);
    EXPECT_NEAR(Engine(1, 1), Amount(-0.6f), 1e-5f);

    SelectRow(0, 0);
    EXPECT_FLOAT_EQ(Engine(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(Engine(1, 1), 0.5f);
    EXPECT_FALSE(manager->GetRowSources()[0].has_value());

    // The same through a column: the destination's pairs go back to neutral.
    SelectRow(0, 2);
    EXPECT_NEAR(Engine(1, 1), Amount(-0.6f), 1e-5f);
    SelectCol(1, 0);
    EXPECT_FLOAT_EQ(Engine(1, 1), 0.5f);
    EXPECT_NEAR(Engine(1, 0), Amount(0.6f), 1e-5f);
}

TEST_F(ModMatrixTest, RecallsAndLoadsAreIgnoredAndThePresetChangeRebuildsTheMatrix)
{
    auto manager = Make();
    ASSERT_EQ(fake.mPresetListeners.size(), 1u);
    SelectRow(2, 1);
    SelectCol(1, 2);
    SetCell(2, 1, 0.5f);
    EXPECT_NEAR(Engine(0, 1), 0.75f, 1e-5f);

    // Recalls of stored values (sources 1 and 4) change nothing.
    for (int32_t source : {ActionSource::kHostState, ActionSource::kPresetLoading})
    {
        fake.Change(CellId(2, 1), Amount(-0.5f), source);
        fake.Change(RowId(2), Choice(3, kEngineSrc), source);
        EXPECT_NEAR(Engine(0, 1), 0.75f, 1e-5f) << source;
    }

    // A load: values arrive while the flag is set, then the listeners hear
    // of the new preset. The old pair (0, 1) is gone: rows 0 and 1 now both
    // pick source 2 on destination 0.
    fake.mPresetLoading = true;
    fake.Change(RowId(0), Choice(3, kEngineSrc), ActionSource::kHostAutomation);
    fake.Change(RowId(1), Choice(3, kEngineSrc), ActionSource::kHostAutomation);
    fake.Change(RowId(2), Choice(0, kEngineSrc), ActionSource::kHostAutomation);
    fake.Change(ColId(0), Choice(1, kEngineDest), ActionSource::kHostAutomation);
    fake.Change(ColId(1), Choice(0, kEngineDest), ActionSource::kHostAutomation);
    fake.Store(CellId(0, 0), Amount(0.1f));
    fake.Store(CellId(1, 0), Amount(0.2f));
    EXPECT_NEAR(Engine(0, 1), 0.75f, 1e-5f);
    const std::size_t writesBefore = fake.mWrites.size();
    for (auto* listener : fake.mPresetListeners)
        listener->OnCurrentPresetChanged();
    fake.mPresetLoading = false;

    EXPECT_NEAR(Engine(2, 0), Amount(0.3f), 1e-5f);
    const std::vector<float> all = AllEngine();
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (i != 2) // (src 2, dest 0)
        {
            EXPECT_FLOAT_EQ(all[i], 0.5f) << i;
        }
    }
    EXPECT_GE(fake.mWrites.size() - writesBefore, kEngineSrc * kEngineDest);
    EXPECT_EQ(manager->GetColDests()[1], std::nullopt);

    manager.reset();
    EXPECT_TRUE(fake.mPresetListeners.empty());
}

TEST_F(ModMatrixTest, ElementIsReadFromTheActionsFileWithTheCursorRules)
{
    TempFolder folder;
    // Two elements without indexes, each of a whole row: rows 0 and 2.
    const std::string path = folder.Write("m_actions.xml", R"(<root syntax_version="1">
        <constants><double name="COLS" value="2"/></constants>
        <modmatrixmanager nb-rows="COLS + 1" nb-cols="COLS" engine-src="3" engine-dest="2">
          <first_amount param="Engine_0_0"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>
          <gui_amounts nb_amounts="COLS" param="Cell_0_0"/>
          <gui_amounts nb_amounts="2" param="Cell_2_0"/>
        </modmatrixmanager></root>)");
    TestActionReader reader(fake);
    ParamActionLists lists;
    ASSERT_TRUE(reader.ParseActionFile(path, *context, lists));
    ASSERT_EQ(lists.actions.size(), 1u);
    auto* manager = dynamic_cast<ModMatrixManager*>(lists.actions.front().get());
    ASSERT_NE(manager, nullptr);
    const auto& cells = manager->GetCellById();
    EXPECT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells.at(CellId(0, 0)), (ModMatrixManager::Cell{0, 0}));
    EXPECT_EQ(cells.at(CellId(0, 1)), (ModMatrixManager::Cell{0, 1}));
    EXPECT_EQ(cells.at(CellId(2, 0)), (ModMatrixManager::Cell{2, 0}));
    EXPECT_EQ(cells.at(CellId(2, 1)), (ModMatrixManager::Cell{2, 1}));
    EXPECT_EQ(cells.count(CellId(1, 0)), 0u);
    EXPECT_EQ(manager->GetEngineAmountParamId(2, 1), EngineId(2, 1));

    // The action is alive: a cell of row 2 reaches the engine.
    SelectRow(2, 1);
    SelectCol(0, 1);
    SetCell(2, 0, 0.4f);
    EXPECT_NEAR(Engine(0, 0), Amount(0.4f), 1e-5f);
}

// Cells that fall outside the grid are accepted and never read: neither
// a third column, whose key would be the first cell of the next row, nor a
// row past the last.
TEST_F(ModMatrixTest, CellsOutsideTheGridAreAcceptedAndNeverRead)
{
    auto manager = Make(R"(<modmatrixmanager nb-rows="2" nb-cols="2" engine-src="3" engine-dest="2">
        <first_amount param="Engine_0_0"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>
        <gui_amounts nb_amounts="1" param="Cell_2_1" source_index="0" dest_index="2"/>
        <gui_amounts nb_amounts="2" param="Cell_0_0" source_index="0" dest_index="0"/>
        <gui_amounts nb_amounts="2" param="Cell_1_0" source_index="1" dest_index="0"/>
        <gui_amounts nb_amounts="1" param="Cell_2_0"/>
        </modmatrixmanager>)");
    const auto& cells = manager->GetCellById();
    EXPECT_EQ(cells.at(CellId(2, 1)), (ModMatrixManager::Cell{0, 2}));
    EXPECT_EQ(cells.at(CellId(1, 0)), (ModMatrixManager::Cell{1, 0}));
    EXPECT_EQ(cells.at(CellId(2, 0)), (ModMatrixManager::Cell{3, 0}));

    SelectRow(1, 1);
    SelectCol(0, 1);
    SetCell(1, 0, 0.4f);
    EXPECT_NEAR(Engine(0, 0), Amount(0.4f), 1e-5f);
    EXPECT_NO_THROW(SetCell(2, 1, 0.8f));
    EXPECT_NO_THROW(SetCell(2, 0, -0.6f));
    EXPECT_NEAR(Engine(0, 0), Amount(0.4f), 1e-5f);
    EXPECT_NO_THROW(manager->OnCurrentPresetChanged());
    EXPECT_NEAR(Engine(0, 0), Amount(0.4f), 1e-5f);
}

TEST_F(ModMatrixTest, DescriptionsThatDoNotFitAreRefused)
{
    const std::string head = R"(<modmatrixmanager nb-rows="3" nb-cols="2" engine-src="3" engine-dest="2">)";
    const std::string firsts =
        R"(<first_amount param="Engine_0_0"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>)";
    const std::string amounts = R"(<gui_amounts nb_amounts="2" param="Cell_0_0"/>)";
    const std::string tail = "</modmatrixmanager>";
    struct Case
    {
        std::string xml;
        std::string message;
    };
    const std::vector<Case> cases = {
        {R"(<modmatrixmanager nb-cols="2" engine-src="3" engine-dest="2"/>)", "Attribute (nb-rows) required"},
        {head + R"(<first_gui_src param="Row_0"/>)" + tail, "[ModMatrixManager] node first_amount missing"},
        {head + R"(<first_amount param="Engine_0_0"/>)" + tail, "[ModMatrixManager] node first_gui_src missing"},
        {head + R"(<first_amount param="Engine_0_0"/><first_gui_src param="Row_0"/>)" + tail,
         "[ModMatrixManager] node first_gui_dest missing"},
        {head + firsts + tail, "[ModMatrixManager] must declare at least one gui_amounts node"},
        {head + R"(<first_amount param="Nope"/><first_gui_src param="Row_0"/><first_gui_dest param="Col_0"/>)" +
             amounts + tail,
         " Parameter name \"Nope\" not found for component "},
        {head + firsts + R"(<gui_amounts param="Cell_0_0"/>)" + tail, "Attribute (nb_amounts) required"},
        {head + firsts + R"(<gui_amounts nb_amounts="2"/>)" + tail, "[ModMatrixManager] Attribute (param) required"},
        // More engine sources than the engine's table holds.
        {R"(<modmatrixmanager nb-rows="3" nb-cols="2" engine-src="4" engine-dest="2">)" + firsts + amounts + tail,
         "[ModMatrixManager] engine amount parameter"},
        // Cells on the engine amounts: the action's own writes would come
        // back as edits of the matrix.
        {head + firsts + R"(<gui_amounts nb_amounts="2" param="Engine_1_0"/>)" + tail,
         "[ModMatrixManager] engine amounts and cells share parameters"},
        // A fourth row selector that does not exist.
        {R"(<modmatrixmanager nb-rows="4" nb-cols="2" engine-src="3" engine-dest="2">)" + firsts + amounts + tail,
         "[ModMatrixManager] source selector parameter"},
    };
    for (const Case& c : cases)
        ExpectRefused([&] { Make(c.xml); }, c.message, c.xml);

    // Selectors decode against the engine's counts whatever their own item
    // counts: a fourth row with fewer items, a table of fewer sources or
    // destinations than the selectors list, and cells on a row selector are
    // all accepted.
    fake.AddDiscrete(RowId(3), "Row_3", {"none", "S1", "S2"});
    for (const std::string& xml :
         {R"(<modmatrixmanager nb-rows="4" nb-cols="2" engine-src="3" engine-dest="2">)" + firsts + amounts + tail,
          R"(<modmatrixmanager nb-rows="3" nb-cols="2" engine-src="2" engine-dest="2">)" + firsts + amounts + tail,
          R"(<modmatrixmanager nb-rows="3" nb-cols="2" engine-src="3" engine-dest="1">)" + firsts + amounts + tail,
          head + firsts + R"(<gui_amounts nb_amounts="2" param="Row_1"/>)" + tail})
        EXPECT_NO_THROW(Make(xml)) << xml;

    fake.Get(EngineId(2, 1)).descriptor.mFlags |= SavedInPreset;
    ExpectRefused([&] { Make(); },
                  "[ModMatrixManager] engine amounts parameter must not be saved in preset. Use notsedmodified=1",
                  "stored engine amount");
    // Nothing refused keeps listening.
    EXPECT_TRUE(fake.mPresetListeners.empty());
    EXPECT_TRUE(fake.mNotifier.GetListeners(RowId(0)).empty());
}

TEST_F(ModMatrixTest, IndexesOutsideTheEngineTableAreRefusedAndChangeNothing)
{
    auto manager = Make();
    // The source is checked first.
    const struct
    {
        uint32_t src, dest;
        const char* message;
    } outside[] = {
        {kEngineSrc, 0, "[ModMatrixManager] out of range src index."},
        {0, kEngineDest, "[ModMatrixManager] out of range dest index."},
        {0xFFFFFFFFu, 0xFFFFFFFFu, "[ModMatrixManager] out of range src index."},
    };
    for (const auto& c : outside)
        ExpectRefused([&] { manager->GetEngineAmountParamId(c.src, c.dest); }, c.message,
                      std::to_string(c.src) + ", " + std::to_string(c.dest));
    EXPECT_THROW(manager->GetEngineAmountParamId(kEngineSrc, 0), CException);
    EXPECT_EQ(manager->GetEngineAmountParamId(kEngineSrc - 1, kEngineDest - 1),
              EngineId(kEngineSrc - 1, kEngineDest - 1));

    // A manager built by hand with a cell outside its grid and a table that
    // claims more sources than the selectors decode: notifications of that
    // cell change nothing and let nothing out.
    ModMatrixManager::CellById cells{{CellId(0, 0), {0, 0}}, {CellId(2, 1), {7, 9}}};
    ModMatrixManager::IdByCell ids{{0, CellId(0, 0)}};
    ModMatrixManager bare(1, 1, 3, 2, EngineId(0, 0), RowId(0), ColId(0), &fake, cells, ids);
    fake.Change(RowId(0), Choice(1, kEngineSrc));
    fake.Change(ColId(0), Choice(1, kEngineDest));
    const std::size_t writes = fake.mWrites.size();
    EXPECT_NO_THROW(fake.Change(CellId(2, 1), 0.9f));
    EXPECT_EQ(fake.mWrites.size(), writes + 1); // the cell's own change only
    EXPECT_NO_THROW(bare.OnCurrentPresetChanged());

    // Without a controller the action is inert.
    ModMatrixManager inert(1, 1, 1, 1, 0, 0, 0, nullptr, {}, {});
    EXPECT_NO_THROW(inert.OnCurrentPresetChanged());
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
