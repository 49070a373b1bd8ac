// Feedback from the engine (value, range, data windows with history), the
// secondary parameter and the modulation display.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Sliders2TestSupport.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"

namespace SliderTest {
namespace {

// The cast reaches the feature inside the built slider, so the XML must give a type that brings it
// in, such as "feedback". The reference points into the object the unique_ptr owns and holds only
// while that slider lives.
WithFeedback& Feedback(const std::unique_ptr<ISlider>& s)
{
    auto* f = dynamic_cast<WithFeedback*>(s.get());
    EXPECT_NE(f, nullptr);
    return *f;
}

// p0 main, p1 the feedback, p2 the assigned entry.
std::string FeedbackXml(const std::string& attributes, bool assigned = false)
{
    // The attributes land inside the opening tag, whose closing bracket is added here, so callers
    // pass plain name="value" pairs and no child elements. The titles tell the slider which role
    // each entry has, so they must stay as they are.
    return "<slider type=\"feedback\" " + attributes +
           "><multiple_params param=\"p0\" title=\"main\"/><multiple_params param=\"p1\" title=\"feedback\"/>" +
           (assigned ? "<multiple_params param=\"p2\" title=\"assigned\"/>" : "") + "</slider>";
}

TEST_F(Sliders2Fixture, FeedbackValueWithoutHistory)
{
    P(1).value = 0.3f;
    auto slider = Build(FeedbackXml("feedback-reverse=\"1\""));
    WithFeedback& f = Feedback(slider);
    EXPECT_EQ(f.mFeedbackParamIdx, 1);
    EXPECT_FLOAT_EQ(f.mBand.value, -1.0f);  // the first update is for the main parameter
    // This update is for p1, so the band now takes the feedback's value: 1 - 0.3 = 0.7, because of
    // feedback-reverse.
    slider->UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(f.mBand.value, 0.7f);
}

// The history of an ordinary feedback parameter holds its values in the
// slider's direction, as the plain feedback value is; the feedback's own
// reverse then turns the band.
TEST_F(Sliders2Fixture, FeedbackHistoryOfAnOrdinaryParameterFollowsTheSlidersDirection)
{
    struct Case
    {
        const char* attributes;
        float sample;
        float bandValue;
    };
    // The parameter is 0.2 in each row. "reverse" acts before the sample is stored,
    // "feedback-reverse" only on the band. In the last row the sample is 1 - 0.2 = 0.8 and the
    // band 1 - 0.8 = 0.2, so the two cancel out in the band but not in the history.
    const Case cases[] = {
        {"feedback-history-size=\"4\"", 0.2f, 0.2f},
        {"feedback-history-size=\"4\" reverse=\"1\"", 0.8f, 0.8f},
        {"feedback-history-size=\"4\" feedback-reverse=\"1\"", 0.2f, 0.8f},
        {"feedback-history-size=\"4\" reverse=\"1\" feedback-reverse=\"1\"", 0.8f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        P(1).value = 0.2f;
        // A new slider for each row starts with an empty history, which is why one update must
        // leave exactly one sample.
        auto slider = Build(FeedbackXml(c.attributes));
        WithFeedback& f = Feedback(slider);
        slider->UpdateViewFromModel(1);
        ASSERT_EQ(f.mHistory.size(), 1u);
        EXPECT_NEAR(f.mHistory[0], c.sample, 1e-6f);
        EXPECT_NEAR(f.mBand.value, c.bandValue, 1e-6f);
    }
}

TEST_F(Sliders2Fixture, FeedbackDataWindowsAndHistory)
{
    // Float block of 16 bytes, no sizes given: window and history 16.
    SetFloats(1, {0.1f, 0.2f, 0.3f, 0.4f});
    auto slider = Build(FeedbackXml(""));
    WithFeedback& f = Feedback(slider);
    // The history size counts samples while the data size counts bytes: four floats of 4 bytes
    // give 16, and the same number then serves as the history's length.
    EXPECT_EQ(f.mHistorySize, 16u);
    EXPECT_EQ(f.mDataSize, 16u);
    // Each update appends the whole window of 4 samples. Five updates bring 20, so the oldest 4
    // have to go to keep the limit of 16.
    for (int update = 0; update < 5; ++update)
        slider->UpdateViewFromModel(1);
    EXPECT_EQ(f.mHistory.size(), 16u);  // the newest 16 samples
    EXPECT_FLOAT_EQ(f.mBand.min, 0.1f);
    EXPECT_FLOAT_EQ(f.mBand.max, 0.4f);
    // (0.1 + 0.2 + 0.3 + 0.4) / 4 = 0.25. Whole repeats of the window in the history leave this
    // mean unchanged.
    EXPECT_NEAR(f.mBand.value, 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(f.mBand.maxRecency, 1.0f);  // newest slot holds the maximum

    // Byte windows with an offset, a smoothing window and the reverse.
    Block(3) = {0, 51, 102, 255, 204, 7};
    // Offset 1 and size 4 select the bytes 51, 102, 255 and 204, which become 0.2, 0.4, 1.0 and
    // 0.8 after division by 255. The 0 in front and the 7 behind lie outside the window and would
    // change the minimum or the mean if they were read.
    auto bytes = Build("<slider type=\"feedback\" feedback-data-type=\"byte\" feedback-data-offset=\"1\" "
                       "feedback-data-size=\"4\" feedback-history-size=\"6\" feedback-smooth-window=\"2\" "
                       "feedback-reverse=\"1\"><multiple_params param=\"p0\" title=\"main\"/>"
                       "<multiple_params param=\"p3\" title=\"feedback\"/></slider>");
    WithFeedback& b = Feedback(bytes);
    // The argument is the parameter's id and not its place among the entries: p3 is the second
    // entry here but is updated as 3.
    bytes->UpdateViewFromModel(3);
    ASSERT_EQ(b.mHistory.size(), 4u);
    EXPECT_NEAR(b.mHistory[0], 0.2f, 1e-6f);
    // The reverse turns each bound in place without swapping them: min holds 1 - 0.2 = 0.8 and max
    // holds 1 - 1.0 = 0, so min is the larger number here. The history itself keeps the samples
    // unreversed.
    EXPECT_NEAR(b.mBand.min, 1.0f - 0.2f, 1e-6f);
    EXPECT_NEAR(b.mBand.max, 0.0f, 1e-6f);
    EXPECT_NEAR(b.mBand.value, 1.0f - 0.9f, 1e-5f);  // mean of 1.0 and 0.8
    bytes->UpdateViewFromModel(3);
    // Two windows of 4 make 8 samples, cut to the 6 that feedback-history-size allows.
    EXPECT_EQ(b.mHistory.size(), 6u);
}

TEST_F(Sliders2Fixture, FeedbackWindowLargerThanHistoryKeepsTheNewest)
{
    SetFloats(1, {0.1f, 0.2f, 0.3f, 0.4f});
    auto slider = Build(FeedbackXml("feedback-history-size=\"2\""));
    slider->UpdateViewFromModel(1);
    const WithFeedback& f = Feedback(slider);
    ASSERT_EQ(f.mHistory.size(), 2u);
    // The history runs from oldest to newest, so the end of the window, 0.3 and 0.4, is what stays
    // when 4 samples meet a limit of 2.
    EXPECT_FLOAT_EQ(f.mHistory[0], 0.3f);
    EXPECT_FLOAT_EQ(f.mHistory[1], 0.4f);
}

TEST_F(Sliders2Fixture, FeedbackLoadErrors)
{
    SetFloats(1, {0.1f, 0.2f});
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    // The block is 8 bytes long. A size of 6 would fit in it, so only the rule about whole floats
    // can reject the second row; 8 is a whole number of floats, so the third row fails only
    // because 4 + 8 = 12 goes past the end.
    const Case cases[] = {
        {"feedback-data-type=\"short\"", "knob: feedback-data-type unknown: short"},
        {"feedback-data-size=\"6\"", "knob: feedback-data-size must be a multiple of 4 for float data-type. Got 6 bytes."},
        {"feedback-data-offset=\"4\" feedback-data-size=\"8\"",
         "knob: bad data size. Param has size 8, feedback-data-offset is 4, feedback-data-size is 8(total: 12)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Build(FeedbackXml(c.attributes)); }), c.message) << c.attributes;
    // Byte samples need no multiple of 4.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build(FeedbackXml("feedback-data-type=\"byte\" feedback-data-size=\"6\"")); }),
              "no error");
}

TEST_F(Sliders2Fixture, AssignedEntryHostileIndexAndHiding)
{
    SetFloats(1, {0.5f});
    // One byte for each destination: index 0 is assigned, index 1 is not.
    Block(2) = {1, 0};
    auto slider = Build(FeedbackXml("use-assign-param-as-data=\"1\" hide-slider-if-not-assigned=\"1\"", true));
    WithFeedback& f = Feedback(slider);
    // Shown first, so that the later check for a hidden slider sees a change made by the update
    // and not the state a component starts in.
    slider->setVisible(true);
    slider->UpdateViewFromModel(2);
    EXPECT_TRUE(f.mAssigned);
    // Writing the field alone changes nothing yet; the assignment and the visibility are worked
    // out again in the next update for p2.
    f.mDestIndex = 1;
    slider->UpdateViewFromModel(2);
    EXPECT_FALSE(f.mAssigned);
    EXPECT_FALSE(slider->isVisible());
    f.mDestIndex = 1000;  // beyond the block: not assigned, no read outside it
    slider->UpdateViewFromModel(2);
    EXPECT_FALSE(f.mAssigned);
    // Back on an assigned index, the slider has to show itself again: hiding must not stop later
    // updates from being handled.
    f.mDestIndex = 0;
    slider->UpdateViewFromModel(2);
    EXPECT_TRUE(f.mAssigned);
    EXPECT_TRUE(slider->isVisible());
}

TEST_F(Sliders2Fixture, FeedbackPaintsNothingForAnEmptyWindow)
{
    // With no bytes there are no samples, so there is no band to place. The image starts out
    // cleared, which means that any pixel with alpha comes from PaintContent.
    Block(1) = {};
    auto slider = Build("<softbar type=\"feedback\" feedback-history-size=\"4\">"
                        "<multiple_params param=\"p0\" title=\"main\"/><multiple_params param=\"p1\" title=\"feedback\"/>"
                        "</softbar>");
    slider->setBounds(0, 0, 100, 20);
    juce::Image out(juce::Image::ARGB, 100, 20, true);
    {
        // The inner scope ends the graphics context before the pixels are read, so that no drawing
        // is still pending.
        juce::Graphics g(out);
        dynamic_cast<WithFeedback*>(slider.get())->PaintContent(g);
    }
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(out.getPixelAt(x, 10).getAlpha(), 0);
}

TEST_F(Sliders2Fixture, FeedbackColourSlotIgnoresBadText)
{
    auto slider = Build(FeedbackXml(""));
    WidgetTest::LogCapture log({"gui"});
    // The result says that the slot was found and called, not that the text was accepted: bad text
    // still gives true, is logged and leaves the colour as it was. The capture has to exist before
    // the call to see the message.
    EXPECT_TRUE(slider->Invoke<void(const std::string&)>("SetFeedbackColor", std::string("zz00")));
    EXPECT_EQ(Feedback(slider).mFeedbackColor.getARGB(), 0xffff0000u);
    EXPECT_TRUE(log.Contains("is not a hexadecimal colour"));
    slider->Invoke<void(const std::string&)>("SetFeedbackColor", std::string("ff0000ff"));
    EXPECT_EQ(Feedback(slider).mFeedbackColor.getARGB(), 0xff0000ffu);
}

TEST_F(Sliders2Fixture, SecondaryParameterWithShift)
{
    P(0).value = 0.5f;
    P(1).value = 0.5f;
    auto slider = Build("<slider type=\"double\" unbounded-drag=\"0\"><multiple_params param=\"p0\" title=\"main\"/>"
                        "<multiple_params param=\"p1\" title=\"secondary\"/></slider>");
    slider->setBounds(0, 0, 100, 100);
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    slider->mouseDown(Mouse(*slider, 50, 50, shift));
    EXPECT_EQ(slider->mParamIdxToPaint, 1);
    // Ten pixels upwards add 0.04, that is 1/250 per pixel. Only p1 may move while Shift is held.
    slider->mouseDrag(Mouse(*slider, 50, 40, shift));
    EXPECT_NEAR(P(1).value, 0.54f, 1e-5f);
    EXPECT_FLOAT_EQ(P(0).value, 0.5f);
    // Releasing the button ends the Shift gesture and gives the view back to the main parameter.
    // Without it the plain press below would not start from a clean state.
    slider->mouseUp(Mouse(*slider, 50, 40, shift));
    EXPECT_EQ(slider->mParamIdxToPaint, 0);
    slider->mouseDown(Mouse(*slider, 50, 50));
    slider->mouseDrag(Mouse(*slider, 50, 40));
    EXPECT_NEAR(P(0).value, 0.54f, 1e-5f);
    // A single param attribute gives no entry titled "secondary", so the build has to fail instead
    // of making a slider with no second parameter.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<slider type=\"double\" param=\"p0\"/>"); }),
              "(knob) WithSecondaryParam requires a multiple-param with title \"secondary\" ");
}

// p0 base, p1 amount.
std::string ModXml(const std::string& attributes)
{
    // Unbounded drag is switched off for all sliders made here, as the drag tests compute values
    // from pointer positions. The title "mod-amount" is what makes p1 the amount.
    return "<slider type=\"modulation\" unbounded-drag=\"0\" " + attributes +
           "><multiple_params param=\"p0\" title=\"main\"/><multiple_params param=\"p1\" title=\"mod-amount\"/>"
           "</slider>";
}

TEST_F(Sliders2Fixture, ModulationAmountDrags)
{
    P(0).value = 0.5f;
    P(1).value = 0.6f;
    auto slider = Build(ModXml(""));
    auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->GetModAmountParamIndex(), 1);
    EXPECT_FLOAT_EQ(mod->GetNeutralModAmount(), 0.5f);
    // Making modulation available also enters assignment mode, which the next line requires: the
    // drags below depend on it to send a plain drag to the amount and a Shift drag to the base.
    mod->SetModulationAvailable(true);
    ASSERT_TRUE(mod->mAssignMode);
    slider->setBounds(0, 0, 100, 100);
    // A plain drag moves the amount by 1/375 per pixel.
    slider->mouseDown(Mouse(*slider, 50, 50));
    // 15 pixels up give 15 / 375 = 0.04, so the amount goes from 0.6 to 0.64 while the base stays
    // put.
    slider->mouseDrag(Mouse(*slider, 50, 35));
    EXPECT_NEAR(P(1).value, 0.6f + 15.0f / 375.0f, 1e-5f);
    EXPECT_FLOAT_EQ(P(0).value, 0.5f);
    slider->mouseUp(Mouse(*slider, 50, 35));
    // Shift moves the base.
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    slider->mouseDown(Mouse(*slider, 50, 50, shift));
    // The base moves faster than the amount: 10 pixels give 0.04, or 1/250 per pixel.
    slider->mouseDrag(Mouse(*slider, 50, 40, shift));
    EXPECT_NEAR(P(0).value, 0.54f, 1e-5f);
    slider->mouseUp(Mouse(*slider, 50, 40, shift));
}

TEST_F(Sliders2Fixture, ModulationDeadZones)
{
    P(0).value = 0.5f;
    auto slider = Build(ModXml(""));
    auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
    mod->SetAssignMode(true);
    struct Case
    {
        float base, from, delta;
        float expected;
        bool reanchor;
    };
    // Below a sticking point the first 0.075 of travel is swallowed and then given back as an
    // offset. In the second row 0.6 - 0.18 = 0.42 lies under 0.5 - 0.075 = 0.425, so the result is
    // 0.42 + 0.075 = 0.495. For a base of 0.3 the second sticking point solves 0.3 + 2 * (amount -
    // 0.5) = 0, which gives 0.35; the last row is then 0.4 - 0.2 + 0.075 = 0.275.
    const Case cases[] = {
        {0.5f, 0.6f, -0.12f, 0.5f, false},     // held at 0.5 until 0.075 past it
        {0.5f, 0.6f, -0.18f, 0.495f, false},   // continues below 0.5
        {0.5f, 0.6f, -0.2f, 0.475f, true},     // re-anchors below 0.49
        {0.3f, 0.4f, -0.1f, 0.35f, true},      // modulated value reaches 0 at amount 0.35
        {0.3f, 0.4f, -0.12f, 0.35f, true},
        {0.3f, 0.4f, -0.2f, 0.275f, true},   // unstuck below 0.275
    };
    for (const Case& c : cases) {
        // The base is not an argument of ComputeNewValue, yet it decides where the modulated value
        // reaches 0, so p0 must be set before the call.
        P(0).value = c.base;
        const auto [v, re] = mod->ComputeNewValue(c.from, c.delta, 1);
        EXPECT_NEAR(v, c.expected, 1e-5f) << c.base << " " << c.delta;
        (void)re;
    }
    // Below 0.275 unstuck, the amount follows again.
    P(0).value = 0.3f;
    // 0.35 - 0.1 = 0.25 is past the edge at 0.275, so the result is 0.25 + 0.075 = 0.325.
    EXPECT_NEAR(mod->ComputeNewValue(0.35f, -0.1f, 1).value, 0.325f, 1e-5f);
    auto plain = Build(ModXml("mod-dead-zone=\"0\""));
    // With the dead zone off the answer is -1, outside the range of a value, and not the plain sum
    // 0.4. Callers have to tell this result apart from a real amount.
    EXPECT_FLOAT_EQ(dynamic_cast<WithModulationDisplay*>(plain.get())->ComputeNewValue(0.6f, -0.2f, 1).value, -1.0f);
}

// What the features write into the parameter id while the pointer moves over
// the slider becomes its current mouse parameter: with the modulation shown
// the pointer is over the amount, whose tooltip record is marked.
TEST_F(Sliders2Fixture, HoverMakesTheParameterAFeatureNamesTheCurrentOne)
{
    struct Case
    {
        bool assign;
        int expectedId;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.assign ? "modulation shown" : "modulation hidden");
        auto slider = Build(ModXml(""));
        slider->setBounds(0, 0, 40, 40);
        auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
        ASSERT_NE(mod, nullptr);
        mod->SetAssignMode(c.assign);
        slider->mouseEnter(Mouse(*slider, 20, 20));
        slider->mouseMove(Mouse(*slider, 20, 20));
        slider->mouseMove(Mouse(*slider, 21, 20));
        EXPECT_EQ(slider->mLastEventParamId, c.expectedId);
        std::vector<TooltipContent> list;
        slider->GetParamDisplayInfos(list);
        // Both directions are checked: the record of the current parameter is marked and no other
        // one is. The list may be empty with the modulation hidden, so only the shown case below
        // insists on a record.
        for (const TooltipContent& record : list)
            EXPECT_EQ(record.highlighted, record.paramId == c.expectedId) << record.paramId;
        if (c.assign) {
            ASSERT_FALSE(list.empty());
            EXPECT_TRUE(list.back().highlighted);  // the amount's record
        }
    }
}

TEST_F(Sliders2Fixture, ModulationReverseTextsAndAlwaysOn)
{
    P(1).value = 0.5f;
    auto slider = Build(ModXml("mod-reverse=\"1\" mod-assign-always-on=\"1\" mapping-min=\"-10\" mapping-max=\"10\""));
    auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
    EXPECT_TRUE(mod->mAssignMode);
    mod->SetAssignMode(false);
    EXPECT_TRUE(mod->mAssignMode);  // never left
    // mod-reverse changes only the sign: the step stays 1/375 per pixel, but a drag moves the
    // amount the other way.
    EXPECT_FLOAT_EQ(mod->GetDragSensitivity(Mouse(*slider, 1, 1), 1), -1.0f / 375.0f);
    // The amount's text with the opposite sign: a leading "-" removed, a
    // positive number given one, zero unchanged.
    for (const float value : {0.56f, 0.35f, 0.5f}) {
        P(1).value = value;
        // The expected text is derived from the slider's own text for the amount, so the test
        // checks the change of sign and does not depend on how numbers are formatted. The three
        // values lie above, below and on the neutral 0.5.
        const std::string text = slider->GetParamValueText(1);
        std::string expected = text;
        if (!text.empty() && text[0] == '-')
            expected = text.substr(1);
        else if (std::atof(text.c_str()) > 0.0)
            expected = "-" + text;
        std::vector<TooltipContent> list;
        mod->GetParamDisplayInfos(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].valueText, expected) << text;
    }
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<slider type=\"modulation\" param=\"p0\"/>"); }),
              "(knob) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" ");
}

TEST_F(Sliders2Fixture, ModulationDestIndexMovesTheFeedbackWindow)
{
    // The block has to hold the window after the move: it ends at byte 36 of 64.
    Block(2) = std::vector<uint8_t>(64, 0);
    auto slider = Build("<slider type=\"modulation\" feedback-data-type=\"byte\" feedback-data-size=\"8\" "
                        "feedback-data-offset=\"4\" use-dest-index-as-feedback-offset=\"1\">"
                        "<multiple_params param=\"p0\" title=\"main\"/><multiple_params param=\"p1\" title=\"mod-amount\"/>"
                        "<multiple_params param=\"p2\" title=\"feedback\"/></slider>");
    auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
    // The destination index counts whole windows from the configured offset: 4 + 3 * 8 = 28.
    mod->SetDestIndex(3);
    EXPECT_EQ(mod->mCurrentDataOffset, 28u);  // bytes 28 to 35
    EXPECT_EQ(mod->mDestIndex, 3u);
}

}  // namespace
}  // namespace SliderTest

namespace SliderTest {
namespace {

TEST_F(Sliders2Fixture, ModulationRangeIsDrawnOnlyForANonZeroAmount)
{
    const auto painted = [&](const std::string& attributes, float amount) {
        P(0).value = 0.5f;
        P(1).value = amount;
        auto slider = Build("<softbar type=\"modulation\" mod-color=\"ff00ff00\" mod-no-amount-color=\"ff0000ff\" " +
                            attributes +
                            "><multiple_params param=\"p0\" title=\"main\"/>"
                            "<multiple_params param=\"p1\" title=\"mod-amount\"/></softbar>");
        auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
        mod->SetAssignMode(true);
        slider->setBounds(0, 0, 100, 20);
        juce::Image out(juce::Image::ARGB, 100, 20, true);
        {
            juce::Graphics g(out);
            mod->PaintContent(g);
        }
        int green = 0;
        int blue = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x) {
                const juce::Colour c = out.getPixelAt(x, y);
                // A pixel counts only if one channel is strong and the other weak, so none is
                // counted twice and blends of the two colours are left out.
                green += c.getGreen() > 128 && c.getBlue() < 64 ? 1 : 0;
                blue += c.getBlue() > 128 && c.getGreen() < 64 ? 1 : 0;
            }
        return std::pair<int, int>{green, blue};
    };
    // An amount of 0.75 on a base of 0.5 reaches 0.5 + 2 * 0.25 = 1, so there is a wide range to
    // draw.
    EXPECT_GT(painted("", 0.75f).first, 0);
    EXPECT_EQ(painted("", 0.5f), (std::pair<int, int>{0, 0}));
    // An empty amount shown on request draws nothing wide but may draw its
    // marker in the no-amount colour; never in the amount colour.
    EXPECT_EQ(painted("show-empty-amount=\"1\"", 0.5f).first, 0);
}

// A colour given to "SetModColor" or "SetModHoverColor" is stored; the
// slider repaints only for a colour it did not have, and only while it shows
// an amount (assignment mode, amount other than the neutral 0.5).
TEST_F(Sliders2Fixture, ModulationColourSlotsRepaintOnlyForANewColourOfAShownAmount)
{
    struct Case
    {
        const char* what;
        const char* slot;
        bool assign;
        float amount;
        const char* text;
        uint32_t stored;
        int repaints;
    };
    // The rows with 0 repaints differ from a repainting one in a single condition: same colour,
    // neutral amount or no assignment mode. The "it has" rows use the default colours, so a
    // changed default must be changed here too.
    const Case cases[] = {
        {"new amount colour", "SetModColor", true, 0.75f, "ff00ff00", 0xff00ff00u, 1},
        {"the amount colour it has", "SetModColor", true, 0.75f, "ffe88723", 0xffe88723u, 0},
        {"new amount colour, neutral amount", "SetModColor", true, 0.5f, "ff00ff00", 0xff00ff00u, 0},
        {"new amount colour, not assigning", "SetModColor", false, 0.75f, "ff00ff00", 0xff00ff00u, 0},
        {"new hover colour", "SetModHoverColor", true, 0.25f, "ff0000ff", 0xff0000ffu, 1},
        {"the hover colour it has", "SetModHoverColor", true, 0.25f, "00ffffff", 0x00ffffffu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P(0).value = 0.5f;
        P(1).value = c.amount;
        auto slider = Build(ModXml(""));
        auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
        ASSERT_NE(mod, nullptr);
        mod->SetAssignMode(c.assign);
        slider->setBounds(0, 0, 100, 20);
        // JUCE drops repaints of a component that is invisible or has no area, so both the bounds
        // and the visibility are needed for the counter to see anything.
        slider->setVisible(true);
        int repaints = 0;
        slider->setCachedComponentImage(new WidgetTest::RepaintCounter(repaints));
        // Set to zero again after the counter is installed, so that only repaints caused by the
        // slot call are counted.
        repaints = 0;
        EXPECT_TRUE(slider->Invoke<void(const std::string&)>(c.slot, std::string(c.text)));
        const juce::Colour stored = std::string(c.slot) == "SetModColor" ? mod->mModColor : mod->mModHoverColor;
        EXPECT_EQ(stored.getARGB(), c.stored);
        EXPECT_EQ(repaints, c.repaints);
        // The component owns the counter, which writes to the local variable. That variable is
        // destroyed before the slider, so the counter has to be removed while both still exist.
        slider->setCachedComponentImage(nullptr);
    }
}

TEST_F(Sliders2Fixture, SecondaryRecordAndSecondMarker)
{
    P(1).value = 0.3f;
    auto slider = Build("<slider type=\"double\" show-both-params=\"1\"><multiple_params param=\"p0\" title=\"main\"/>"
                        "<multiple_params param=\"p1\" title=\"secondary\"/></slider>");
    auto* second = dynamic_cast<WithSecondaryParam*>(slider.get());
    ASSERT_NE(second, nullptr);
    std::vector<TooltipContent> list;
    second->GetParamDisplayInfos(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].paramId, 1);
    EXPECT_EQ(list[0].colour, 0x00ffffffu);
    EXPECT_FALSE(list[0].highlighted);
    slider->UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(second->mLastSecondaryValue, 0.3f);
    // A Shift press with both shown keeps the view on the main parameter.
    slider->setBounds(0, 0, 100, 100);
    // Without show-both-params the same press switches the view to parameter 1. Here the secondary
    // parameter becomes active for the gesture while the painted one stays 0.
    slider->mouseDown(Mouse(*slider, 50, 50, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(slider->mParamIdxToPaint, 0);
    EXPECT_TRUE(second->mSecondaryActive);
    auto hidden = Build("<slider type=\"double\" hide-secondary-tooltip=\"1\"><multiple_params param=\"p0\" title=\"m\"/>"
                        "<multiple_params param=\"p1\" title=\"secondary\"/></slider>");
    // The call adds to the list it is given, so the record from above must go first for an empty
    // list to prove that nothing was added.
    list.clear();
    dynamic_cast<WithSecondaryParam*>(hidden.get())->GetParamDisplayInfos(list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace SliderTest
