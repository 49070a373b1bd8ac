// The row of a hardware preset slot: the slot number shown from 1, the four
// columns at the root's scale, and a free slot's texts dimmed while its
// number keeps its colour.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "testsupport/Artefacts.h"
#include "ui/QuirvelPresetComponent.h"

namespace PresetSlotRowTest {
namespace {

using Korvane::Quirvel::QuirvelPresetComponent;

constexpr uint32_t kNumberColour = 0xFFFFFFFFu;
constexpr uint32_t kHighlight = 0xFFFF8A3Cu;

class PresetSlotRow : public WidgetTest::ToolkitTest
{
protected:
    std::unique_ptr<QuirvelPresetComponent> Row(bool isInit, uint16_t slot, const char* name)
    {
        auto row = std::make_unique<QuirvelPresetComponent>("Row", kNumberColour);
        row->SetSlot(isInit, slot, name, isInit ? "Bass" : "Lead", isInit ? "User" : "Ada");
        row->SetHighlightColour(kHighlight);
        row->setBounds(0, 0, 480, 24);
        return row;
    }
    // The pixels of the column that differ from the background.
    static int Inked(const juce::Image& image, juce::Rectangle<int> column, juce::Colour background)
    {
        int n = 0;
        for (int y = column.getY(); y < column.getBottom(); ++y)
            for (int x = column.getX(); x < column.getRight(); ++x)
                n += image.getPixelAt(x, y) != background ? 1 : 0;
        return n;
    }
    // The strongest alpha drawn in the column over a transparent image.
    static int MaxAlpha(const juce::Image& image, juce::Rectangle<int> column)
    {
        int alpha = 0;
        for (int y = column.getY(); y < column.getBottom(); ++y)
            for (int x = column.getX(); x < column.getRight(); ++x)
                alpha = std::max(alpha, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
        return alpha;
    }
};

TEST_F(PresetSlotRow, ColumnsFollowTheRootScale)
{
    const struct
    {
        float scale;
        int numberWidth;
        int textWidth;
    } cases[] = {{1.0f, 75, (480 - 75) / 3}, {2.0f, 150, (480 - 150) / 3}};
    for (const auto& c : cases)
    {
        Korvane::JuceKorvaneLib::RootRenderContext context;
        context.mUIScale = c.scale;
        auto row = Row(false, 0, "Pad");
        row->SetRootContext(&context);
        EXPECT_EQ(row->GetNumberColumn().getWidth(), c.numberWidth) << c.scale;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(row->GetTextColumn(i).getWidth(), c.textWidth) << c.scale;
            EXPECT_EQ(row->GetTextColumn(i).getX(), row->GetNumberColumn().getRight() + i * c.textWidth);
        }
        row->SetRootContext(nullptr);
    }
}

TEST_F(PresetSlotRow, AFreeSlotDimsItsTextsAndKeepsItsNumber)
{
    auto taken = Row(false, 0, "Warm Strings");
    auto free = Row(true, 511, "Init");
    const juce::Image takenImage = Korvane::TestSupport::PaintAndSave(*taken, "widgets/preset-slot-row-taken.png");
    const juce::Image freeImage = Korvane::TestSupport::PaintAndSave(*free, "widgets/preset-slot-row-free.png");
    // Both numbers are drawn at full strength; a free slot's name at half.
    EXPECT_EQ(MaxAlpha(takenImage, taken->GetNumberColumn()), 255);
    EXPECT_EQ(MaxAlpha(freeImage, free->GetNumberColumn()), 255);
    EXPECT_GT(MaxAlpha(takenImage, taken->GetTextColumn(0)), 200);
    EXPECT_LE(MaxAlpha(freeImage, free->GetTextColumn(0)), 128);
    EXPECT_GT(MaxAlpha(freeImage, free->GetTextColumn(0)), 0);
    // Slot 511 is shown as 512: three digits, wider than the single "1".
    const juce::Colour none = juce::Colours::transparentBlack;
    EXPECT_GT(Inked(freeImage, free->GetNumberColumn(), none), Inked(takenImage, taken->GetNumberColumn(), none));

    // Selected, the texts stand out of the highlight.
    taken->SetToggleState(true);
    const juce::Image selected = Korvane::TestSupport::PaintAndSave(*taken, "widgets/preset-slot-row-selected.png");
    const juce::Colour background = selected.getPixelAt(2, 2);
    EXPECT_EQ(background.getAlpha(), 204);
    EXPECT_GT(Inked(selected, taken->GetTextColumn(0), background), 0);
}

// A row selected and then left shows the list behind it again, however
// often its highlight colour was given in between.
TEST_F(PresetSlotRow, ARowThatLosesTheSelectionLosesTheHighlight)
{
    auto row = Row(false, 3, "Warm Strings");
    for (const bool on : {true, false, true, false})
    {
        row->SetHighlightColour(kHighlight);
        row->SetToggleState(on);
        const juce::Image image = Korvane::TestSupport::PaintAndSave(
            *row, std::string("widgets/preset-slot-row-") + (on ? "on" : "off") + ".png");
        EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), on ? 204 : 0) << on;
        // Clear or not, the row takes the click.
        EXPECT_TRUE(row->hitTest(2, 2)) << on;
    }
}

} // namespace
} // namespace PresetSlotRowTest
