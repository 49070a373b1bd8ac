// The source editor: its description errors, the layout of its knobs and
// of the popup beside its destination, the hover preview on the
// destination's slider.
#include "QuickEditTestSupport.h"

#include "WidgetTestSupport.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"
#include "testsupport/Artefacts.h"

namespace QuickEditTest {
namespace {

constexpr int kSlotAmount = 1000;
constexpr int kSlotSource = 1100;

class SourceEditorTest : public QuickEditFixture
{
protected:
    // One destination of five slots over five sources, the editor's
    // destination 60 high at `destY`.
    bool BuildSlotsPage(int destY, int slotsUsed)
    {
        store.Add(kSlotAmount, "SAmt0", 0.5f);
        store.Add(kSlotSource, "SSrc0", 0.0f, {"none", "S0", "S1", "S2", "S3", "S4"});
        for (int j = 1; j < 5; ++j) {
            store.Add(kSlotAmount + j, "SAmt0_" + std::to_string(j), 0.5f);
            store.Add(kSlotSource + j, "SSrc0_" + std::to_string(j), 0.0f, {"none", "S0", "S1", "S2", "S3", "S4"});
        }
        store.Add(kKnob, "Knob_0", 0.3f);
        for (int j = 0; j < slotsUsed; ++j) {
            store.Set(kSlotSource + j, static_cast<float>(j + 1) / 5.0f);
            store.Set(kSlotAmount + j, 0.7f);
        }
        std::string knobs = "<smartcomponent title=\"SlotEd Background\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" "
                            "bg-color=\"ff202020\">";
        for (int n = 1; n <= 5; ++n)
            knobs += "<softknob title=\"SlotEd Amount " + std::to_string(n) +
                     "\" param=\"SAmt0\" x=\"0\" y=\"0\" w=\"60\" h=\"60\" bg-color=\"ff404040\"/>";
        knobs += "</smartcomponent>";
        return Build("<modulation_drag_dest title=\"Dest0\" source-editor-name=\"SlotEd\" x=\"300\" y=\"" +
                     std::to_string(destY) +
                     "\" w=\"60\" h=\"60\"><softknob type=\"modulation\" title=\"Knob0\" x=\"0\" y=\"0\" w=\"60\" "
                     "h=\"60\"><multiple_params param=\"Knob_0\" title=\"main\"/><multiple_params param=\"SAmt0\" "
                     "title=\"mod-amount\"/></softknob></modulation_drag_dest>"
                     "<source-editor-with-slots title=\"SlotEd\" nb-src=\"5\" nb-dest=\"1\" src-limit=\"5\" "
                     "src-colors=\"ffff0000,ff00ff00,ff0000ff,ffffff00,ffff00ff\" knob-size=\"60\" "
                     "space-between-knobs=\"4\" margin=\"10\" bg-margin=\"5\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">"
                     "<multiple_params param=\"SAmt0\" title=\"dest0-amount-first\"/>"
                     "<multiple_params param=\"SSrc0\" title=\"dest0-src-first\"/>" +
                     knobs + "</source-editor-with-slots>");
    }

    // The mouse comes to rest on the destination: the editor shows.
    void HoverDestination(ModulationDragDest& dest, SourceEditorBase& editor)
    {
        dest.OnGroupEnter(MouseAt(*dest.GetComponent(), 5, 5));
        Advance(editor.mFadeInMs, {&editor});
    }
};

// Five modulations with four knobs a row: two rows, the fifth knob centred
// under the four of the first (start column 2, half a step back since 4 + 1
// is odd): x_2 - (60 + 4) / 2 = 142 - 32.
TEST_F(SourceEditorTest, FiveModulationsInRowsOfFourCentreTheFifth)
{
    ASSERT_TRUE(BuildSlotsPage(100, 5)) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotEd");
    auto* dest = As<ModulationDragDestComponent>("Dest0");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(dest, nullptr);
    HoverDestination(*dest, *editor);
    ASSERT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->GetDisplayEntries().size(), 5u);
    const std::vector<juce::Rectangle<int>> expected{
        {14, 14, 60, 60}, {78, 14, 60, 60}, {142, 14, 60, 60}, {206, 14, 60, 60}, {110, 78, 60, 60}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SoftKnob* knob = editor->GetAmountKnobs()[i];
        EXPECT_EQ(knob->getBounds(), expected[i]) << i;
        EXPECT_TRUE(knob->isVisible()) << i;
        EXPECT_EQ(knob->GetParamIdFromIdx(std::size_t{0}), kSlotAmount + static_cast<int>(i)) << i;
        EXPECT_EQ(knob->GetCurrentDrawable().GetForeground().GetColour(), editor->mSrcColours[i]) << i;
    }
    // Content 2 x 10 + 5 x 4 + 4 x 60 wide, 2 x 10 + 3 x 4 + 2 x 60 high,
    // with the background margin around it; centred under the destination.
    EXPECT_EQ(editor->getWidth(), 280 + 10);
    EXPECT_EQ(editor->getHeight(), 152 + 10);
    EXPECT_EQ(editor->getX(), 300 - (280 - 60) / 2 - 5);
    EXPECT_EQ(editor->getY(), 100 + 60 - 5 - 1);
    Korvane::TestSupport::PaintAndSave(*editor, "widgets/source-editor-five-modulations.png");
}

// Three modulations: one row whose width counts three knobs.
// The editor listens to its components under the name it is entered with in
// the builder's listener table.
TEST_F(SourceEditorTest, TheEditorListensUnderItsListenerName)
{
    ASSERT_TRUE(BuildSlotsPage(100, 5)) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotEd");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetListenerName(), "SlotEd_Listener");
}

TEST_F(SourceEditorTest, ThreeModulationsMakeOneRowOfThree)
{
    ASSERT_TRUE(BuildSlotsPage(100, 3)) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotEd");
    HoverDestination(*As<ModulationDragDestComponent>("Dest0"), *editor);
    ASSERT_EQ(editor->GetDisplayEntries().size(), 3u);
    EXPECT_EQ(editor->getWidth(), 2 * 10 + 4 * 4 + 3 * 60 + 10);
    EXPECT_EQ(editor->getHeight(), 2 * 10 + 2 * 4 + 60 + 10);
    EXPECT_FALSE(editor->GetAmountKnobs()[3]->isVisible());
    EXPECT_FALSE(editor->GetAmountKnobs()[4]->isVisible());
}

// Near the bottom of the parent the popup goes above its destination, its
// bottom one pixel below the destination's top.
TEST_F(SourceEditorTest, AnOwnerNearTheBottomPutsThePopupAbove)
{
    ASSERT_TRUE(BuildSlotsPage(540, 5)) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotEd");
    HoverDestination(*As<ModulationDragDestComponent>("Dest0"), *editor);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->getBottom(), 540 + 1);
    EXPECT_EQ(editor->getY(), 540 - 162 + 1);
}

// A destination that nothing modulates hides the editor.
TEST_F(SourceEditorTest, NoModulationHidesTheEditor)
{
    ASSERT_TRUE(BuildSlotsPage(100, 0)) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotEd");
    editor->setVisible(true);
    HoverDestination(*As<ModulationDragDestComponent>("Dest0"), *editor);
    EXPECT_FALSE(editor->isVisible());
}

// The source indexes of the description stay inside the sources.
TEST_F(SourceEditorTest, SourceIndexesBeyondTheSourcesAreRefused)
{
    const struct {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(src-bipolar="0,4")", "[SourceEditorBase] source index 4 out of range"},
        {R"(src-displayed="1,4")", "[SourceEditorBase] src-displayed: source index 4 out of range"},
        {R"(src-colors="ffff0000,ff00ff00,ff0000ff")",
         "[SourceEditorBase] must define a color for each source through the attribute src-colors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        store.mParams.clear();
        AddMatrixParams();
        NewBuilder();
        std::string page = MatrixPage(c.attributes);
        if (std::string(c.attributes).rfind("src-colors", 0) == 0) {
            const std::string four = "src-colors=\"ffff0000,ff00ff00,ff0000ff,ffffff00\"";
            page.replace(page.find(four), four.size(), "");
        }
        EXPECT_FALSE(Build(page));
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
}

// A knob hovered for less than 100 ms shows nothing on the destination's
// slider; at 100 ms the slider shows that modulation in its source's colour.
TEST_F(SourceEditorTest, HoveringAKnobPreviewsItOnTheDestinationAfter100Ms)
{
    AddMatrixParams();
    store.Set(Cell(kAmount, 1, 2), 0.8f);
    ASSERT_TRUE(Build(MatrixPage())) << Error();
    auto* editor = As<SourceEditorWithMatrix>("SrcEd");
    auto* dest = As<ModulationDragDestComponent>("Dest2");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(dest, nullptr);
    HoverDestination(*dest, *editor);
    ASSERT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->GetDisplayEntries().size(), 1u);
    SoftKnob* knob = editor->GetAmountKnobs()[0];
    EXPECT_EQ(knob->GetParamIdFromIdx(std::size_t{0}), Cell(kAmount, 1, 2));
    ASSERT_EQ(dest->GetModulationSliders().size(), 1u);
    WithModulationDisplay* display = dest->GetModulationSliders()[0];

    std::vector<std::pair<int, int>> edited;
    SignalOf<void(int, int)>(*editor, "EditedModAmountId")->connect([&](int id, int d) { edited.emplace_back(id, d); });
    editor->onSmartComponentMouseEnter(knob, MouseAt(*knob, 5, 5));
    EXPECT_EQ(edited, (std::vector<std::pair<int, int>>{{Cell(kAmount, 1, 2), 2}}));
    Advance(99, {editor});
    EXPECT_FALSE(display->mAssignMode);
    Advance(1, {editor});
    EXPECT_TRUE(display->mAssignMode);
    EXPECT_EQ(display->GetSlider()->GetParamIdFromIdx(display->mAmountParamIdx), Cell(kAmount, 1, 2));
    EXPECT_EQ(display->mModColor, juce::Colour(0xff00ff00u));
    // The tooltip names the source and the range it moves the knob over.
    const std::string tooltip = knob->mRichTooltip.getText().toStdString();
    EXPECT_EQ(tooltip.rfind("LFO 2 @\n", 0), 0u) << tooltip;

    editor->onSmartComponentMouseExit(knob, MouseAt(*knob, 5, 5));
    EXPECT_FALSE(display->mAssignMode);
    // Leaving before the delay: nothing shown.
    editor->onSmartComponentMouseEnter(knob, MouseAt(*knob, 5, 5));
    Advance(50, {editor});
    editor->onSmartComponentMouseExit(knob, MouseAt(*knob, 5, 5));
    Advance(100, {editor});
    EXPECT_FALSE(display->mAssignMode);
}

// Slots with an index out of range change nothing.
TEST_F(SourceEditorTest, SlotsIgnoreOutOfRangeSources)
{
    AddMatrixParams();
    ASSERT_TRUE(Build(MatrixPage())) << Error();
    auto* editor = As<SourceEditorWithMatrix>("SrcEd");
    const std::vector<juce::Colour> colours = editor->mSrcColours;
    EXPECT_TRUE(editor->Invoke<void(const std::string&, int)>("SetSrcColor", std::string("ff123456"), 4));
    EXPECT_TRUE(editor->Invoke<void(int, int)>("SetSrcIsBipolar", 4, 1));
    EXPECT_EQ(editor->mSrcColours, colours);
    EXPECT_TRUE(editor->Invoke<void(const std::string&, int)>("SetSrcColor", std::string("ff123456"), 3));
    EXPECT_EQ(editor->mSrcColours[3], juce::Colour(0xff123456u));
    EXPECT_TRUE(editor->Invoke<void(int, int)>("SetSrcIsBipolar", 3, 1));
    EXPECT_TRUE(editor->IsBipolarSource(3));
}

}  // namespace
}  // namespace QuickEditTest

namespace QuickEditTest {
namespace {

// The amount knob's tooltip: the source's name, then the range the
// modulation moves the destination's knob over, from its value 0.3 by the
// amount as the knob maps it (-1 .. 1, normalized 0.5 + a / 2): upwards for a unipolar source, both ways
// for a bipolar one, downwards for a negative amount; held inside 0..1.
TEST_F(SourceEditorTest, TheAmountTooltipShowsTheRangeOfTheModulation)
{
    const struct {
        float amount;
        bool bipolar;
        float low, high;
    } cases[] = {{0.8f, false, 0.3f, 0.9f}, {0.8f, true, 0.0f, 0.9f}, {0.2f, false, 0.0f, 0.3f}, {0.6f, true, 0.1f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + (c.bipolar ? " bipolar" : " unipolar"));
        store.mParams.clear();
        AddMatrixParams();
        NewBuilder();
        store.Set(Cell(kAmount, 1, 2), c.amount);
        ASSERT_TRUE(Build(MatrixPage(c.bipolar ? R"(src-bipolar="1")" : ""))) << Error();
        auto* editor = As<SourceEditorWithMatrix>("SrcEd");
        auto* dest = As<ModulationDragDestComponent>("Dest2");
        HoverDestination(*dest, *editor);
        ASSERT_EQ(editor->GetDisplayEntries().size(), 1u);
        SoftKnob* knob = editor->GetAmountKnobs()[0];
        ISlider* slider = dest->GetModulationSliders()[0]->GetSlider();
        const std::string expected = "LFO 2 @\n" + slider->GetValueText(c.low) +
                                     juce::String::charToString(static_cast<juce::juce_wchar>(0xEB4F)).toStdString() +
                                     slider->GetValueText(c.high);
        EXPECT_EQ(knob->mRichTooltip.getText().toStdString(), expected);
    }
}

// The knobs take their tooltips as attributed text only, so that the shown
// tooltip keeps its runs: the source's name (and " SC") in the default font
// and colour, which the tooltip replaces by its own, the value in the
// source's colour, the range in the extra-info colour around the icon glyph.
TEST_F(SourceEditorTest, TheKnobTooltipsKeepTheirColouredRuns)
{
    AddMatrixParams();
    store.Set(Cell(kAmount, 1, 2), 0.8f);
    store.Set(Cell(kSidechain, 1, 2), 1.0f);  // "S3": the sidechain comes from source 3
    store.Set(Cell(kSidechainAmount, 1, 2), 0.75f);
    ASSERT_TRUE(Build(MatrixPage())) << Error();
    auto* editor = As<SourceEditorWithMatrix>("SrcEd");
    HoverDestination(*As<ModulationDragDestComponent>("Dest2"), *editor);
    ASSERT_EQ(editor->GetDisplayEntries().size(), 1u);
    ASSERT_TRUE(editor->GetDisplayEntries()[0].entry.hasSidechain);
    const juce::Colour black(0xff000000u);

    SoftKnob* amount = editor->GetAmountKnobs()[0];
    EXPECT_TRUE(amount->mTooltipText.empty());
    std::vector<TooltipContent> records;
    amount->GetParamDisplayInfos(records);
    ASSERT_EQ(records.size(), 1u);
    const juce::AttributedString& text = records[0].richText;
    const juce::String value = juce::String(records[0].valueText);
    ASSERT_TRUE(text.getText().startsWith("LFO 2 " + value + "\n")) << text.getText();
    ASSERT_EQ(text.getNumAttributes(), 5);
    EXPECT_EQ(text.getAttribute(0).range, juce::Range<int>(0, 5));
    EXPECT_EQ(text.getAttribute(0).colour, black);
    EXPECT_EQ(text.getAttribute(0).font, juce::Font());
    EXPECT_EQ(text.getAttribute(1).range, juce::Range<int>(5, 6 + value.length()));
    EXPECT_EQ(text.getAttribute(1).colour, juce::Colour(0xff00ff00u));
    const juce::Colour info(0xff00c1fau);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(text.getAttribute(i).colour, info) << i;
    // The two ends of the range in the default font.
    EXPECT_EQ(text.getAttribute(2).font, juce::Font());
    EXPECT_EQ(text.getAttribute(4).font, juce::Font());
    EXPECT_EQ(text.getAttribute(4).range.getEnd(), text.getText().length());
    // The glyph alone in the icon font at 38 pixels (scale 1).
    const juce::String glyph = juce::String::charToString(static_cast<juce::juce_wchar>(0xEB4F));
    const int at = text.getText().indexOf(glyph);
    ASSERT_GE(at, 0);
    const juce::AttributedString::Attribute* glyphRun = nullptr;
    for (int i = 0; i < text.getNumAttributes(); ++i)
        if (text.getAttribute(i).range.contains(at))
            glyphRun = &text.getAttribute(i);
    ASSERT_NE(glyphRun, nullptr);
    EXPECT_EQ(glyphRun->range, juce::Range<int>(at, at + 1));
    EXPECT_FLOAT_EQ(glyphRun->font.getHeight(), 38.0f);

    SoftKnob* sidechain = editor->GetSidechainKnobs()[0];
    ASSERT_TRUE(sidechain->isVisible());
    EXPECT_TRUE(sidechain->mTooltipText.empty());
    sidechain->GetParamDisplayInfos(records);
    ASSERT_EQ(records.size(), 1u);
    const juce::AttributedString& sc = records[0].richText;
    EXPECT_EQ(sc.getText(), "Velocity SC " + juce::String(records[0].valueText));
    ASSERT_EQ(sc.getNumAttributes(), 2);
    EXPECT_EQ(sc.getAttribute(0).range, juce::Range<int>(0, 11));
    EXPECT_EQ(sc.getAttribute(0).colour, black);
    EXPECT_EQ(sc.getAttribute(0).font, juce::Font());
    EXPECT_EQ(sc.getAttribute(1).colour, juce::Colour(0xffffff00u));
}

}  // namespace
}  // namespace QuickEditTest
