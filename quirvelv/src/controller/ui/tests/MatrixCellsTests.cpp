// The matrix cells over a small matrix (2 sources, 4 destinations, 2
// assignable columns, destination 0 on fixed column 0): the cells follow the
// matrix, an edited cell writes the amount it stands for, takes a free
// column and gives it back, and never takes a column a user chose.
#include "BuilderTestSupport.h"
#include "ui/QuirvelMatrixCells.h"

namespace MatrixCellsTest {
namespace {

using Korvane::JuceKorvaneLib::QuirvelMatrixCells;
using Korvane::JuceKorvaneLib::DeclarativeUI::ElementRequest;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

constexpr int kCell = 100, kFixed = 200, kAssign = 300, kColumn = 400;
// Destination d of a column is its item d.
const std::vector<std::string> kColumnItems = {"None", "D1", "D2", "D3"};

class CellsFixture : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        for (int k = 0; k < 8; ++k)
            builder->AddParam(kCell + k, "Cell" + std::to_string(k), {}, 0.5f);
        for (int k = 0; k < 8; ++k)
            builder->AddParam(kFixed + k, "Fixed" + std::to_string(k), {}, 0.5f);
        for (int k = 0; k < 4; ++k)
            builder->AddParam(kAssign + k, "Assign" + std::to_string(k), {}, 0.5f);
        for (int c = 0; c < 2; ++c)
            builder->AddParam(kColumn + c, "Column" + std::to_string(c), kColumnItems, 0.0f);
        builder->GetElementRegistry().Register("qrv_matrix_cells", [](const ElementRequest& r) -> SmartComponent* {
            return QuirvelMatrixCells::Create(r.node, r.title, r.builder.GetShared());
        });
    }
    bool BuildCells(const std::string& params = kParams)
    {
        return Build("<rootnode><components><qrv_matrix_cells title=\"Cells\" x=\"0\" y=\"0\" w=\"1\" h=\"1\" "
                     "nb-src=\"2\" nb-dest=\"4\" nb-columns=\"2\" fixed-dests=\"0\">" +
                     params + "</qrv_matrix_cells></components></rootnode>");
    }
    static constexpr const char* kParams = R"(<multiple_params param="Cell0" title="first-cell"/>)"
                                           R"(<multiple_params param="Fixed0" title="first-fixed-amount"/>)"
                                           R"(<multiple_params param="Assign0" title="first-assign-amount"/>)"
                                           R"(<multiple_params param="Column0" title="first-column"/>)";
    QuirvelMatrixCells* Cells() { return dynamic_cast<QuirvelMatrixCells*>(Comp("Cells")); }
    float& V(int id) { return builder->params[id].value; }
    float Cell(int s, int d) { return V(kCell + s + 2 * d); }
    // The host or a widget moves a parameter; the cells hear of it.
    void Set(int id, float value)
    {
        V(id) = value;
        Cells()->UpdateViewFromModel(id);
    }
    // The quick edit or the panel writes a cell.
    void EditCell(int s, int d, float value) { Set(kCell + s + 2 * d, value); }
    int ColumnIndex(int c) { return static_cast<int>(std::lround(V(kColumn + c) * 3.0f)); }
};

TEST_F(CellsFixture, CellsFollowTheMatrix)
{
    V(kFixed + 4) = 0.8f;    // source 1, fixed column 0
    V(kColumn + 1) = 2.0f / 3.0f;  // column 1 holds destination 2
    V(kAssign + 1) = 0.3f;   // source 0 on column 1
    V(kAssign + 0) = 0.9f;   // source 0 on column 0, which has no destination
    ASSERT_TRUE(BuildCells()) << Error();
    ASSERT_NE(Cells(), nullptr);
    struct Case { int s, d; float cell; };
    for (const Case c : {Case{1, 0, 0.8f}, Case{0, 0, 0.5f}, Case{0, 2, 0.3f}, Case{1, 2, 0.5f}, Case{0, 1, 0.5f},
                         Case{0, 3, 0.5f}})
        EXPECT_FLOAT_EQ(Cell(c.s, c.d), c.cell) << "source " << c.s << " destination " << c.d;

    // The host moves the column to destination 3: the cells move with it.
    Set(kColumn + 1, 1.0f);
    EXPECT_FLOAT_EQ(Cell(0, 2), 0.5f);
    EXPECT_FLOAT_EQ(Cell(0, 3), 0.3f);
    Set(kFixed + 4, 0.25f);
    EXPECT_FLOAT_EQ(Cell(1, 0), 0.25f);
}

TEST_F(CellsFixture, AnEditedCellWritesItsAmount)
{
    V(kColumn + 0) = 1.0f / 3.0f;  // column 0 holds destination 1
    ASSERT_TRUE(BuildCells()) << Error();
    EditCell(1, 0, 0.7f);
    EXPECT_FLOAT_EQ(V(kFixed + 4), 0.7f) << "the fixed column";
    EditCell(1, 1, 0.6f);
    EXPECT_FLOAT_EQ(V(kAssign + 2), 0.6f) << "the column holding the destination";
    EXPECT_FLOAT_EQ(V(kColumn + 1), 0.0f) << "another column taken";
}

TEST_F(CellsFixture, ACellWithoutColumnTakesAFreeOneAndGivesItBack)
{
    V(kColumn + 0) = 1.0f / 3.0f;
    V(kAssign + 3) = 0.9f;  // left in column 1 (no destination) by source 1
    ASSERT_TRUE(BuildCells()) << Error();
    EditCell(0, 3, 0.625f);
    EXPECT_EQ(ColumnIndex(1), 3) << "the free column takes the destination";
    EXPECT_FLOAT_EQ(V(kAssign + 1), 0.625f);
    EXPECT_FLOAT_EQ(V(kAssign + 3), 0.5f) << "an amount left in the free column would modulate the destination";
    EXPECT_FLOAT_EQ(Cell(1, 3), 0.5f);

    EditCell(0, 3, 0.5f);
    EXPECT_FLOAT_EQ(V(kAssign + 1), 0.5f);
    EXPECT_EQ(ColumnIndex(1), 0) << "the column taken for the cell is not given back";
    EXPECT_EQ(ColumnIndex(0), 1) << "the column the user chose went";
}

TEST_F(CellsFixture, AColumnChosenMeanwhileStaysAndAFullMatrixRefusesTheCell)
{
    ASSERT_TRUE(BuildCells()) << Error();
    EditCell(0, 2, 0.7f);
    ASSERT_EQ(ColumnIndex(0), 2);
    // The user picks that column's destination again in its chooser.
    Set(kColumn + 0, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Cell(0, 1), 0.7f);
    EditCell(0, 1, 0.5f);
    EXPECT_EQ(ColumnIndex(0), 1) << "a column chosen meanwhile is the user's";

    Set(kColumn + 1, 1.0f);  // both columns hold destinations now
    EditCell(1, 2, 0.8f);
    EXPECT_FLOAT_EQ(Cell(1, 2), 0.5f) << "a cell with no column to take goes back to the centre";
    EXPECT_EQ(ColumnIndex(0), 1);
    EXPECT_EQ(ColumnIndex(1), 3);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(V(kAssign + k), 0.5f) << "amount " << k;
}

// A state announces its values one by one: the cells follow its matrix once
// the message loop turns; a cell written before then is an edit with its own
// value.
TEST_F(CellsFixture, DuringAStateTheCellsFollowTheMatrixOnce)
{
    ASSERT_TRUE(BuildCells()) << Error();
    for (auto& [id, param] : builder->params)
        param.stateChanging = true;
    V(kColumn + 1) = 2.0f / 3.0f;  // column 1 holds destination 2
    V(kAssign + 1) = 0.3f;         // source 0 on column 1
    V(kAssign + 3) = 0.4f;         // source 1 on column 1
    V(kFixed + 4) = 0.8f;          // source 1, fixed column 0
    for (int id : {kColumn + 1, kAssign + 1, kAssign + 3, kFixed + 4})
        Cells()->UpdateViewFromModel(id);
    EXPECT_TRUE(WidgetTest::PumpUntil([&] { return Cell(0, 2) == 0.3f && Cell(1, 2) == 0.4f && Cell(1, 0) == 0.8f; }))
        << "waited for the cells to show the state's matrix: " << Cell(0, 2) << " " << Cell(1, 2) << " " << Cell(1, 0);

    // The column moves to destination 3, and a cell of destination 1 is
    // written before the loop turns.
    V(kColumn + 1) = 1.0f;
    Cells()->UpdateViewFromModel(kColumn + 1);
    for (auto& [id, param] : builder->params)
        param.stateChanging = false;
    EditCell(0, 1, 0.7f);
    EXPECT_FLOAT_EQ(V(kAssign + 0), 0.7f) << "the edit takes the free column 0";
    EXPECT_EQ(ColumnIndex(0), 1);
    EXPECT_FLOAT_EQ(Cell(0, 1), 0.7f);
    EXPECT_FLOAT_EQ(Cell(0, 2), 0.5f) << "destination 2 lost its column";
    EXPECT_FLOAT_EQ(Cell(0, 3), 0.3f) << "the column's amounts moved with it";
}

// One drain of the host's automation moves a column and its amounts: the
// cells follow the matrix once the loop turns, each cell written once with
// its final value (not once per announced change); the drain's values are
// no state change. Out of a batch, each change is followed at once.
TEST_F(CellsFixture, ADrainOfTheHostsAutomationSyncsTheCellsOnce)
{
    V(kAssign + 1) = 0.9f;  // source 0 on column 1
    V(kAssign + 3) = 0.1f;  // source 1 on column 1
    ASSERT_TRUE(BuildCells()) << Error();
    for (auto& [id, param] : builder->params)
        param.guiWrites.clear();
    struct Change { int id; float value; };
    const std::vector<Change> drain = {
        {kColumn + 1, 2.0f / 3.0f},  // column 1 holds destination 2
        {kAssign + 1, 0.3f},
        {kAssign + 3, 0.4f},
        {kFixed + 4, 0.8f},  // source 1, fixed column 0
    };
    auto apply = [&](bool batch) {
        for (auto& [id, param] : builder->params)
            param.changeBatch = batch;
        for (const Change& c : drain)
            Set(c.id, c.value);
        for (auto& [id, param] : builder->params)
            param.changeBatch = false;
    };
    apply(true);
    EXPECT_TRUE(WidgetTest::PumpUntil([&] { return Cell(0, 2) == 0.3f && Cell(1, 2) == 0.4f && Cell(1, 0) == 0.8f; }))
        << "waited for the cells to show the drained matrix: " << Cell(0, 2) << " " << Cell(1, 2) << " "
        << Cell(1, 0);
    EXPECT_EQ(builder->params[kCell + 4].guiWrites, (std::vector<float>{0.3f})) << "cell of source 0, destination 2";
    EXPECT_EQ(builder->params[kCell + 5].guiWrites, (std::vector<float>{0.4f})) << "cell of source 1, destination 2";
    EXPECT_EQ(builder->params[kCell + 1].guiWrites, (std::vector<float>{0.8f})) << "cell of source 1, destination 0";
    EXPECT_FLOAT_EQ(V(kAssign + 1), 0.3f) << "the drained values stay as the host wrote them";

    // The same changes one by one, out of a batch: each is followed at once,
    // the column's cells with the amounts it held before them.
    V(kColumn + 1) = 0.0f;
    V(kAssign + 1) = 0.9f;
    V(kAssign + 3) = 0.1f;
    Set(kFixed + 4, 0.5f);
    for (auto& [id, param] : builder->params)
        param.guiWrites.clear();
    apply(false);
    EXPECT_EQ(builder->params[kCell + 4].guiWrites, (std::vector<float>{0.9f, 0.3f}));
    EXPECT_EQ(builder->params[kCell + 5].guiWrites, (std::vector<float>{0.1f, 0.4f}));
}

TEST_F(CellsFixture, EveryFamilyIsRequired)
{
    std::string params = kParams;
    params.erase(params.find("<multiple_params param=\"Column0\""));
    EXPECT_FALSE(BuildCells(params));
    EXPECT_NE(Error().find("Cells: Missing required parameter ."), std::string::npos) << Error();
}

}  // namespace
}  // namespace MatrixCellsTest
