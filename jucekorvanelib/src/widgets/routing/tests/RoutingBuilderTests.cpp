// The routing elements built by the real builder: the slot container with
// its slots and order record, and a switch matrix of rows with their
// highlight, hovered and painted (kept as an artefact).
#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/routing/DraggableSlotContainer.h"
#include "jucekorvanelib/widgets/routing/MatrixLine.h"
#include "jucekorvanelib/widgets/routing/RoutingRegistration.h"
#include "jucekorvanelib/widgets/routing/Stomps.h"
#include "testsupport/Artefacts.h"

namespace RoutingTest::Builder {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::DraggableSlot;
using Korvane::JuceKorvaneLib::DraggableSlotContainer;
using Korvane::JuceKorvaneLib::MatrixHighlight;
using Korvane::JuceKorvaneLib::MatrixLine;

class RoutingBuilderTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        RegisterRoutingElements(builder->GetElementRegistry());
    }
    // A round cell picture in the resources folder; its name there.
    std::string Png(const std::string& name, juce::Colour colour)
    {
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        {
            juce::Graphics g(image);
            g.setColour(colour);
            g.fillEllipse(1, 1, 14, 14);
        }
        const juce::File file(folder->Path(name));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return name;
    }
};

TEST_F(RoutingBuilderTest, TheSlotContainerFollowsItsRecord)
{
    builder->AddParam(7, "Order", {}, 0.0f);
    builder->params[7].dataSize = 3;
    builder->params[7].bytes = std::string("\x00\x01\x02", 3);
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <draggable_slot_container title="chain" param="Order" nb-slots="3" x="0" y="0" w="300" h="40">
          <draggable_slot title="A" slot-index="0" x="0" y="0" w="100" h="40"/>
          <draggable_slot title="B" slot-index="1" x="0" y="0" w="100" h="40"/>
          <draggable_slot title="C" slot-index="2" x="0" y="0" w="100" h="40"/>
        </draggable_slot_container></components></rootnode>)"))
        << Error();
    auto* container = dynamic_cast<DraggableSlotContainer*>(Comp("chain"));
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetSlots().size(), 3u);
    builder->params[7].bytes = std::string("\x02\x00\x01", 3);
    container->UpdateViewFromModel(7);
    EXPECT_EQ(Comp("C")->getX(), 0);
    EXPECT_EQ(Comp("A")->getX(), 100);
    EXPECT_EQ(Comp("B")->getX(), 200);
    // A two-byte record from a preset of two slots: the identity goes back.
    builder->params[7].bytes = std::string("\x01\x00", 2);
    container->UpdateViewFromModel(7);
    EXPECT_EQ(builder->params[7].bytes, std::string("\x00\x01\x02", 3));
    EXPECT_EQ(Comp("C")->getX(), 0);

    NewBuilder();
    RegisterRoutingElements(builder->GetElementRegistry());
    builder->AddParam(7, "Order", {}, 0.0f);
    builder->params[7].dataSize = 3;
    EXPECT_FALSE(Build(R"(<rootnode><components>
        <draggable_slot_container title="chain" param="Order" nb-slots="3" x="0" y="0" w="300" h="40">
          <draggable_slot title="A" slot-index="0" drag-handles="Nowhere" x="0" y="0" w="100" h="40"/>
        </draggable_slot_container></components></rootnode>)"));
    EXPECT_NE(Error().find("[DraggableSlot] component Nowhere not found"), std::string::npos) << Error();
}

// A row's "mouse-to-parent" takes only the boolean texts; another fails the
// build naming the row.
TEST_F(RoutingBuilderTest, AMatrixRowsMouseFlagThatIsNoBooleanFailsNamingTheRow)
{
    const std::string on = Png("matrix-on.png", juce::Colours::orange);
    builder->AddParam(1, "Row1", {}, 5.0f);
    EXPECT_FALSE(Build("<rootnode><components><matrixline title=\"row1\" param=\"Row1\" img-on=\"" + on +
                       "\" img-off=\"" + on + "\" nb-column=\"8\" mouse-to-parent=\"maybe\" x=\"0\" y=\"0\" "
                       "w=\"200\" h=\"16\"/></components></rootnode>"));
    EXPECT_NE(Error().find("Invalid argument for attribute mouse-to-parent in node row1"), std::string::npos) << Error();
}

TEST_F(RoutingBuilderTest, TheMatrixHighlightsTheHoveredCellAndIsPainted)
{
    const std::string on = Png("matrix-on.png", juce::Colours::orange);
    const std::string off = Png("matrix-off.png", juce::Colours::darkgrey);
    builder->AddParam(1, "Row1", {}, 5.0f);
    builder->AddParam(2, "Row2", {}, 0.0f);
    builder->AddParam(3, "Row3", {}, 255.0f);
    std::string rows;
    for (int r = 1; r <= 3; ++r)
        rows += "<matrixline title=\"row" + std::to_string(r) + "\" param=\"Row" + std::to_string(r) +
                "\" img-on=\"" + on + "\" img-off=\"" + off + "\" nb-column=\"8\" mask=\"0xFF\" x=\"0\" y=\"" +
                std::to_string(r * 20) + "\" w=\"200\" h=\"16\"/>";
    ASSERT_TRUE(Build("<rootnode><components><matrixhighlight title=\"grid\" columns=\"8\" hl-color=\"ffffffff\" "
                      "color=\"ff505050\" x=\"0\" y=\"0\" w=\"200\" h=\"90\">" +
                      rows + "</matrixhighlight></components></rootnode>"))
        << Error();
    auto* grid = dynamic_cast<MatrixHighlight*>(Comp("grid"));
    auto* row2 = dynamic_cast<MatrixLine*>(Comp("row2"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(row2, nullptr);
    ASSERT_EQ(grid->GetColumnXs().size(), 8u);
    // The row reports its moves to the highlight: the column within half a
    // step of the mouse.
    const float step = (200.0f - 16.0f) / 7.0f;
    const auto move = [&](float x) {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        row2->mouseMove(juce::MouseEvent(source, {x, 8.0f}, {}, 0, 0, 0, 0, 0, row2, row2, now, {x, 8.0f}, now, 0,
                                         false));
    };
    move(8.0f + 3.0f * step + 2.0f);
    EXPECT_EQ(grid->GetHoveredColumn(), 3);
    EXPECT_EQ(grid->GetHoveredRowY(), 40);
    move(8.0f + 5.0f * step - 3.0f);
    EXPECT_EQ(grid->GetHoveredColumn(), 5);
    auto* row1 = dynamic_cast<MatrixLine*>(Comp("row1"));
    ASSERT_NE(row1, nullptr);
    EXPECT_EQ(row1->GetColumnMask(), 0xFFu);
    EXPECT_EQ(row1->GetValueMask(), 5u);
    EXPECT_TRUE(row1->GetImage("img-on").isValid());
    // Each row is MIDI-learnable with the builder's assignment manager.
    EXPECT_EQ(row1->GetMidiAssignable(1).component, row1);
    EXPECT_EQ(row1->GetMidiAssignable(1).manager, builder->GetMidiAssignmentManager());
    // Inside the grid the hovered column and row are drawn in the highlight.
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        grid->mouseEnter(juce::MouseEvent(source, {50.0f, 50.0f}, {}, 0, 0, 0, 0, 0, grid, grid, now, {50.0f, 50.0f},
                                          now, 0, false));
    }
    EXPECT_TRUE(grid->IsInside());
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*grid, "widgets/matrix-highlight.png");
    // The grid lines (0.45 px thick at this height): one at each column
    // centre, nothing between them.
    const int x3 = grid->GetColumnXs()[3];
    EXPECT_GT(image.getPixelAt(x3, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(x3 + 6, 5).getAlpha(), 0);
    // Row 1 holds 5: cells 0 and 2 on (orange), 1 off (grey); row 3 all on.
    const auto cell = [&](int row, int column) {
        return image.getPixelAt(row1->CellX(column) + 8, row * 20 + 8);
    };
    EXPECT_GT(cell(1, 0).getRed(), 200);
    EXPECT_LT(cell(1, 1).getRed(), 120);
    EXPECT_GT(cell(1, 2).getRed(), 200);
    EXPECT_GT(cell(3, 7).getRed(), 200);
    // The hovered column (5) in white, on the grid lines' place.
    EXPECT_GT(image.getPixelAt(grid->GetColumnXs()[5], 2).getAlpha(), 0);
}

}  // namespace
}  // namespace RoutingTest::Builder
