// The value field and the curve view built from XML against a recording
// parameter controller.
#include "Sliders2TestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/widgets/sliders/features/WithFader.h"
#include "jucekorvanelib/widgets/sliders/views/CurveSlopeSlider.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"

namespace SliderTest {
namespace {

TextSlider* AsText(const std::unique_ptr<ISlider>& s)
{
    return dynamic_cast<TextSlider*>(s.get());
}

TEST_F(Sliders2Fixture, TextSliderValueTexts)
{
    struct Case
    {
        const char* attributes;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {"display-mapping=\"0\"", 0.25f, "0.250"},
        {"display-mapping=\"0\" reverse=\"1\"", 0.25f, "0.750"},
        {"display-mapping=\"0\" precision-displayed=\"1\"", 0.25f, "0.2"},
        {"", 0.25f, "0.250"},
        {"text-for-value=\"0.5;Centre\"", 0.5f, "Centre"},
        {"text-for-value=\"0.5;Centre\"", 0.25f, "0.250"},
        {"text-for-value=\"0.5;\"", 0.5f, ""},
        {"text-for-value=\"0.5;a;b\"", 0.5f, "a;b"},
        {"text-for-value=\"0.5;first\" text-for-value=\"1/2;second\"", 0.5f, "second"},
        {"text-prefix=\"Gain \" display-unit=\"1\" unit=\"dB\"", 0.5f, "Gain 0.500 dB"},
        {"display-unit=\"1\" unit=\"semitones\" use-shortened-unit=\"1\"", 0.5f, "0.500 st"},
        {"display-unit=\"1\" unit=\"semitones\"", 0.5f, "0.500 semitones"},
        // Just below the middle of a symmetric range: zero, without a sign.
        {"mapping-min=\"-1\" mapping-max=\"1\" precision-displayed=\"1\" display-unit=\"1\" unit=\"dB\"", 0.49999f,
         "0.0 dB"},
    };
    for (const Case& c : cases) {
        P(0).value = c.value;
        auto slider = Build(std::string("<textslider param=\"p0\" ") + c.attributes + "/>");
        EXPECT_EQ(slider->GetText(), c.expected) << c.attributes;
        EXPECT_EQ(slider->GetViewName(), "textslider");
    }
}

// A slider's value text with two precisions: the fine digits go only when
// they are all zeros.
TEST_F(Sliders2Fixture, ValueTextsWithTwoPrecisions)
{
    struct Case
    {
        const char* precisions;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {"mapping-precision=\"1\" mapping-precision-finetune=\"3\"", 0.125f, "1.250"},
        {"mapping-precision=\"1\" mapping-precision-finetune=\"3\"", 0.15f, "1.5"},
        {"mapping-precision=\"0\" mapping-precision-finetune=\"2\"", 0.2f, "2"},
        {"mapping-precision=\"2\"", 0.125f, "1.25"},
    };
    for (const Case& c : cases) {
        P(0).value = c.value;
        auto slider = Build(std::string("<slider param=\"p0\" mapping-min=\"0\" mapping-max=\"10\" ") +
                            c.precisions + "/>");
        EXPECT_EQ(slider->GetParamValueText(0), c.expected) << c.precisions << " " << c.value;
    }
}

TEST_F(Sliders2Fixture, TextSliderValueNamesAndErrors)
{
    P(0).nbValues = 3;
    P(0).items = {"Low", "Mid", "High"};
    P(0).value = 0.5f;
    EXPECT_EQ(Build("<textslider param=\"p0\"/>")->GetText(), "Mid");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<textslider param=\"p0\" text-for-value=\"0.5\"/>"); }),
              "text-for-value attribute malformed in knob. Should be 'value_in_float;text'.");
    EXPECT_NE(WidgetTest::ErrorOf([&] { Build("<textslider param=\"p0\" display-mapping=\"yes\"/>"); }), "no error");
    EXPECT_NE(WidgetTest::ErrorOf([&] { Build("<textslider param=\"p0\" display-arrows=\"1\"/>"); }), "no error");
}

// Typed entry: the value-name rules (nearest name in the list's order, exact
// match for unordered numbers, index for words).
TEST_F(Sliders2Fixture, TextSliderTypedEntrySelectsValueNames)
{
    struct Case
    {
        std::vector<std::string> names;
        const char* typed;
        bool accepted;
        float expected;
    };
    const Case cases[] = {
        {{"1", "2", "4", "8", "16"}, "3", true, 0.5f},
        {{"1", "2", "4", "8", "16"}, "20", true, 1.0f},
        {{"1", "2", "4", "8", "16"}, "-5", true, 0.0f},
        {{"16", "8", "4", "2", "1"}, "3", true, 0.75f},
        {{"4", "1", "2"}, "2", true, 1.0f},
        {{"4", "1", "2"}, "3", false, 0.0f},
        {{"Off", "On"}, "1", true, 1.0f},
        {{"Off", "On"}, "-3", true, 0.0f},
    };
    for (const Case& c : cases) {
        P(0).nbValues = static_cast<int>(c.names.size());
        P(0).items = c.names;
        P(0).value = 0.0f;
        P(0).writes.clear();
        auto slider = Build("<textslider param=\"p0\"/>");
        TextSlider* text = AsText(slider);
        ASSERT_NE(text, nullptr);
        text->ClassifyValueNames();
        text->mEditing = true;
        EXPECT_EQ(text->CommitTypedText(c.typed), c.accepted) << c.typed;
        if (c.accepted) {
            ASSERT_FALSE(P(0).writes.empty()) << c.typed;
            EXPECT_FLOAT_EQ(P(0).writes.back(), c.expected) << c.typed;
            EXPECT_FALSE(text->mEditing);
        } else {
            EXPECT_TRUE(P(0).writes.empty());
            EXPECT_TRUE(text->mEditing);  // the editor stays open
        }
    }
}

TEST_F(Sliders2Fixture, TextSliderTypedValueGoesThroughTheMapping)
{
    auto slider = Build("<textslider param=\"p0\" mapping-min=\"-10\" mapping-max=\"10\"/>");
    TextSlider* text = AsText(slider);
    ASSERT_TRUE(text->CommitTypedText("5"));
    EXPECT_FLOAT_EQ(P(0).value, 0.75f);
}

TEST_F(Sliders2Fixture, TextSliderEditorFilterRefusesLettersAndSeventhCharacter)
{
    auto slider = Build("<textslider param=\"p0\"/>");
    TextSlider* text = AsText(slider);
    slider->UpdateAfterChildrenLoading();
    juce::TextEditor& editor = text->GetEditor();
    editor.insertTextAtCaret("-1.5a23456");
    EXPECT_EQ(editor.getText().toStdString(), "-1.523");
}

TEST_F(Sliders2Fixture, TextSliderArrowGlyphComesFromTheIconFont)
{
    Korvane::Resources::GetInstance().AddNewResourcesPath(QV_TEST_RESOURCES_DIR);
    EXPECT_EQ(TextSlider::DefaultArrowIcon(), "\xEE\xA9\x8A");  // U+EA4A
    auto slider = Build("<textslider param=\"p0\" display-arrows=\"1\" arrows-color=\"ff00ff00\"/>");
    TextSlider* text = AsText(slider);
    EXPECT_TRUE(text->mDisplayArrows);
    EXPECT_EQ(text->mArrowsColour.getARGB(), 0xff00ff00u);
    EXPECT_FLOAT_EQ(text->mArrowsSize, -1.0f);
    juce::Font font = text->mArrowsFont;
    font.setHeight(20.0f);
    EXPECT_GT(font.getStringWidthFloat(juce::String::fromUTF8(text->mArrowIcon.c_str())), 0.0f);
    // The glyph is drawn at the right edge in the arrow colour.
    slider->setBounds(0, 0, 100, 20);
    juce::Image out(juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g(out);
        slider->PaintContent(g);
    }
    int green = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 80; x < 100; ++x)
            green += out.getPixelAt(x, y).getGreen() > 128 ? 1 : 0;
    EXPECT_GT(green, 10);
}

TEST_F(Sliders2Fixture, TextSliderSpanBarGrowsFromTheCentre)
{
    auto slider = Build("<textslider param=\"p0\" span-height=\"0.5\"/>");
    slider->setBounds(0, 0, 100, 20);
    juce::Image out(juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g(out);
        slider->PaintValueRange(g, 0.0f, 0.5f, juce::Colours::red, juce::Colour(0x00FFFFFFu), false);
    }
    // Bar of height 10 from y = 9, from x = 50 over (50 - 1) * 0.5 pixels.
    EXPECT_GT(out.getPixelAt(60, 12).getRed(), 200);
    EXPECT_EQ(out.getPixelAt(40, 12).getAlpha(), 0);
    EXPECT_EQ(out.getPixelAt(60, 5).getAlpha(), 0);
}

TEST_F(Sliders2Fixture, CurveSlopeSliderGeometry)
{
    P(0).value = 0.5f;
    auto slider = Build("<curveslopeslider param=\"p0\"/>");
    auto* curve = dynamic_cast<CurveSlopeSlider*>(slider.get());
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->mRising);
    EXPECT_TRUE(curve->mReverse);  // follows "rising"
    slider->setBounds(0, 0, 100, 60);
    // The straight diagonal of the square of side 48 at (26, 6).
    juce::Rectangle<float> b = curve->BuildCurve().getBounds();
    EXPECT_FLOAT_EQ(b.getX(), 26.0f);
    EXPECT_FLOAT_EQ(b.getY(), 6.0f);
    EXPECT_FLOAT_EQ(b.getWidth(), 48.0f);
    EXPECT_FLOAT_EQ(b.getHeight(), 48.0f);
    EXPECT_TRUE(curve->BuildCurve().contains(50.0f, 30.0f, 0.5f) || b.contains(50.0f, 30.0f));

    auto falling = Build("<curveslopeslider param=\"p0\" rising=\"0\" margin=\"10\" curve-size=\"2\"/>");
    auto* f = dynamic_cast<CurveSlopeSlider*>(falling.get());
    EXPECT_FALSE(f->mRising);
    EXPECT_FALSE(f->mReverse);
    EXPECT_FLOAT_EQ(f->mMargin, 10.0f);
    EXPECT_FLOAT_EQ(f->mCurveSize, 2.0f);
    // Raising the value moves the control point towards the upper right.
    falling->setBounds(0, 0, 60, 60);
    P(0).value = 1.0f;
    const juce::Path path = f->BuildCurve();
    juce::Path::Iterator it(path);
    it.next();  // start
    it.next();  // quadratic segment
    EXPECT_FLOAT_EQ(it.x1, 50.0f);
    EXPECT_FLOAT_EQ(it.y1, 10.0f);
}

// A curve slider with a fader: the loading step shows the value and takes the
// height the fader's handle scales from, so a taller component gets a larger
// handle.
TEST_F(Sliders2Fixture, CurveSlopeFaderScalesItsHandleWithTheComponent)
{
    P(0).value = 0.5f;
    auto slider = Build("<curveslopeslider param=\"p0\" type=\"fader\" fader-size=\"8\" "
                        "fader-color=\"ffff0000\" enable-hit-test=\"1\"/>");
    ASSERT_NE(dynamic_cast<WithFader*>(slider.get()), nullptr);
    slider->setBounds(0, 0, 100, 60);
    slider->UpdateAfterChildrenLoading();
    EXPECT_EQ(slider->mInitialHeight, 60);
    EXPECT_FLOAT_EQ(slider->mLastDisplayedValue, 0.5f);
    // The curve keeps its up-down cursor while it reacts to the mouse.
    EXPECT_TRUE(slider->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));
    slider->setEnabled(false);
    EXPECT_TRUE(slider->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    slider->setEnabled(true);
    // Handle of 8 around the middle: 26 to 34.
    EXPECT_TRUE(slider->hitTest(50, 27));
    EXPECT_FALSE(slider->hitTest(50, 25));
    // Twice as tall: a handle of 16, from 52 to 68.
    slider->setBounds(0, 0, 100, 120);
    EXPECT_TRUE(slider->hitTest(50, 53));
    EXPECT_TRUE(slider->hitTest(50, 67));
    EXPECT_FALSE(slider->hitTest(50, 50));
}

}  // namespace
}  // namespace SliderTest

namespace SliderTest {
namespace {

// Press, typed digit, Return: the value entry's states.
TEST_F(Sliders2Fixture, TextSliderKeyboardEntry)
{
    auto slider = Build("<textslider param=\"p0\" mapping-min=\"0\" mapping-max=\"10\"/>");
    TextSlider* text = AsText(slider);
    slider->setBounds(0, 0, 80, 20);
    slider->UpdateAfterChildrenLoading();
    EXPECT_FALSE(text->GetEditor().isVisible());
    int id = 0;
    text->HandleMouseEvent(ISlider::kMouseDown, Mouse(*slider, 5, 5), id);
    EXPECT_TRUE(text->mHasFocus);
    EXPECT_TRUE(slider->keyPressed(juce::KeyPress('7', 0, '7')));
    text->textEditorTextChanged(text->GetEditor());  // the editor's change notice
    EXPECT_TRUE(text->mEditing);
    EXPECT_TRUE(text->GetEditor().isVisible());
    EXPECT_EQ(text->GetEditor().getText().toStdString(), "7");
    text->textEditorReturnKeyPressed(text->GetEditor());
    EXPECT_FLOAT_EQ(P(0).value, 0.7f);
    EXPECT_FALSE(text->mEditing);
    EXPECT_FALSE(text->mHasFocus);
    EXPECT_TRUE(text->GetEditor().getText().isEmpty());
    // A key outside the filter leaves the focused state.
    text->HandleMouseEvent(ISlider::kMouseDown, Mouse(*slider, 5, 5), id);
    slider->keyPressed(juce::KeyPress('x', 0, 'x'));
    EXPECT_FALSE(text->mHasFocus);
}

// A long click opens the editor only from the focused state: a release
// without the value-entry focus (a press the slider never took) or after a
// short press leaves the slider as it was.
TEST_F(Sliders2Fixture, TextSliderLongClickOpensTheEditorOnlyWhenFocused)
{
    struct Case
    {
        const char* name;
        bool pressTaken;
        int pressMs;
        bool editing;
    };
    const Case cases[] = {
        {"focused, long press", true, 200, true},
        {"not focused, long press", false, 200, false},
        {"focused, short press", true, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto slider = Build("<textslider param=\"p0\" show-text-editor-on-click=\"1\"/>");
        TextSlider* text = AsText(slider);
        ASSERT_NE(text, nullptr);
        slider->setBounds(0, 0, 80, 20);
        slider->UpdateAfterChildrenLoading();
        int id = 0;
        if (c.pressTaken)
            text->HandleMouseEvent(ISlider::kMouseDown, Mouse(*slider, 5, 5), id);
        EXPECT_EQ(text->mHasFocus, c.pressTaken);
        const juce::Time up = juce::Time::getCurrentTime();
        const juce::Point<float> p(5.0f, 5.0f);
        const juce::MouseEvent release(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, slider.get(), slider.get(), up, p,
                                       up - juce::RelativeTime::milliseconds(c.pressMs), 1, false);
        slider->mouseUp(release);
        EXPECT_EQ(text->mEditing, c.editing);
        EXPECT_EQ(text->GetEditor().isVisible(), c.editing);
    }
}

// The first feature that takes the press (a fader jumping to the pointer)
// ends the event: the text slider's own press handling does not run, so the
// slider stays out of typed entry. A press the fader leaves goes on to the
// view, which takes the focus.
TEST_F(Sliders2Fixture, AFeatureThatTakesThePressKeepsItFromTheTextSlider)
{
    auto slider = Build("<textslider type=\"fader\" param=\"p0\" fader-size=\"4\" jump-to-mouse=\"1\"/>");
    TextSlider* text = AsText(slider);
    slider->setBounds(0, 0, 80, 20);
    slider->UpdateAfterChildrenLoading();
    int id = slider->GetPaintedParamId();
    EXPECT_TRUE(slider->HandleMouseEvent(ISlider::kMouseDown, Mouse(*slider, 78, 5), id)) << "the fader took the press";
    EXPECT_FALSE(text->mHasFocus);
    // A fader that does not jump leaves the press, which reaches the view.
    auto still = Build("<textslider type=\"fader\" param=\"p0\" fader-size=\"4\" jump-to-mouse=\"0\"/>");
    TextSlider* stillText = AsText(still);
    still->setBounds(0, 0, 80, 20);
    still->UpdateAfterChildrenLoading();
    id = still->GetPaintedParamId();
    EXPECT_FALSE(still->HandleMouseEvent(ISlider::kMouseDown, Mouse(*still, 78, 5), id));
    EXPECT_TRUE(stillText->mHasFocus);
}

}  // namespace
}  // namespace SliderTest
