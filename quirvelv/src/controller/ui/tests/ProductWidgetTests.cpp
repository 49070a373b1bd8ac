// The product's LFO shape screen and chord editor over the builder tests'
// parameters: the shape tables and the curve as tables of cases, the
// amplitude drag and the key clicks with synthesised mouse events against
// parameters that echo every write back to the widget as the real controller
// does, the chord painted into an image and the LFO screen drawn on Mesa
// under xvfb-run and read back.
#include <atomic>
#include <cmath>
#include <thread>

#include "BuilderTestSupport.h"
#include "GLReadBack.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "testsupport/Artefacts.h"
#include "ui/QuirvelChord.h"
#include "ui/QuirvelLFOShapeScreen.h"

namespace ProductWidgetTest {
namespace {

using Korvane::JuceKorvaneLib::QuirvelLFOShapeScreen;
using Korvane::JuceKorvaneLib::DeclarativeUI::IParameterController;
using Korvane::JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator;
using Korvane::JuceKorvaneLib::DeclarativeUI::IViewControlled;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
using Korvane::Quirvel::QuirvelChord;

// The builder tests' parameter, telling its view of every write at once (as
// the controller's parameter notifications do).
class EchoController : public BuilderTest::StubController
{
public:
    EchoController(int id, BuilderTest::ParamState& state, IViewControlled* view)
        : StubController(id, state), mView(view)
    {
    }
    void SetValueFromGui(float value, bool notify) override
    {
        StubController::SetValueFromGui(value, notify);
        if (mView != nullptr && notify)
            mView->UpdateViewFromModel(GetParamId());
    }

private:
    IViewControlled* mView;
};

class EchoGenerator : public IParameterControllerGenerator
{
public:
    explicit EchoGenerator(BuilderTest::TestBuilder& builder) : mBuilder(builder) {}
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        if (mBuilder.params.count(id) == 0)
            return nullptr;
        return new EchoController(id, mBuilder.params[id], view);
    }
    void RebindParameterController(IParameterController*, int) override {}

private:
    BuilderTest::TestBuilder& mBuilder;
};

class WidgetFixture : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        echo = std::make_unique<EchoGenerator>(*builder);
        builder->GetShared().mControllerGenerator = echo.get();
    }
    // The element with one titled parameter entry per (parameter, title).
    std::string Element(const std::string& element, const std::vector<std::pair<std::string, std::string>>& params,
                        const std::string& attributes = {})
    {
        std::string xml = "<" + element + " title=\"w\" " + attributes + ">";
        for (const auto& [param, title] : params)
            xml += "<multiple_params param=\"" + param + "\"" + (title.empty() ? "" : " title=\"" + title + "\"") +
                   "/>";
        return xml + "</" + element + ">";
    }
    const Korvane::XmlNode* Parse(const std::string& xml)
    {
        docs.push_back(std::make_unique<Korvane::XmlDocument>(xml, false, "test"));
        return docs.back()->mRoot;
    }
    void Set(IViewControlled& view, int id, float value)
    {
        builder->params[id].value = value;
        view.UpdateViewFromModel(id);
    }
    std::unique_ptr<EchoGenerator> echo;
    std::vector<std::unique_ptr<Korvane::XmlDocument>> docs;
};

// ------------------------------------------------------------------ LFO screen

class LfoFixture : public WidgetFixture
{
protected:
    enum : int { kShape = 20, kPhase, kValue, kAmp, kAmpControl };
    std::unique_ptr<QuirvelLFOShapeScreen> MakeScreen(const std::string& attributes = {}, int shapeValues = 8)
    {
        builder->AddParam(kShape, "lfo_shape", std::vector<std::string>(static_cast<std::size_t>(shapeValues), "s"),
                          0.0f);
        builder->AddParam(kPhase, "lfo_phase", {}, 0.0f);
        builder->AddParam(kValue, "lfo_value", {}, 0.0f);
        builder->AddParam(kAmp, "lfo_amp", {}, 1.0f);
        builder->AddParam(kAmpControl, "lfo_amp_ctl", {}, 1.0f);
        const auto* node = Parse(Element("quirvel_lfoscreen",
                                         {{"lfo_shape", "Shape"},
                                          {"lfo_phase", "PhaseFeedback"},
                                          {"lfo_value", "ValueFeedback"},
                                          {"lfo_amp", "Amplitude"},
                                          {"lfo_amp_ctl", "AmplitudeControl"}},
                                         attributes));
        return std::unique_ptr<QuirvelLFOShapeScreen>(
            QuirvelLFOShapeScreen::Create(node, "w", builder->GetShared()));
    }
    void SelectShape(QuirvelLFOShapeScreen& s, int index, int count = 8)
    {
        Set(s, kShape, static_cast<float>(index) / static_cast<float>(count - 1));
    }
};

TEST_F(LfoFixture, AHundredPixelsGiveHundredSampleTablesStartingWhereEachShapeStarts)
{
    auto s = MakeScreen();
    s->setBounds(0, 0, 100, 50);
    const auto tables = s->GetTables();
    for (const auto& t : tables)
        EXPECT_EQ(t.size(), 100u);
    struct Case
    {
        int table;
        float first;
    } cases[] = {{0, -1.0f}, {1, -1.0f}, {2, -1.0f}, {3, -1.0f}, {4, 0.8f},
                 {5, 0.8f},  {6, 1.0f},  {7, std::exp2(-8.5f) - 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(tables[static_cast<std::size_t>(c.table)][0], c.first, 1e-5f) << "table " << c.table;
    // The square and the triangle at three quarters, the stepped random
    // shape's fourth step.
    EXPECT_EQ(tables[3][75], 1.0f);
    EXPECT_NEAR(tables[1][75], 0.0f, 1e-4f);
    EXPECT_EQ(tables[4][65], -0.8f);
    // Past a fifth of the period the smoothed shape closes 30 % of its
    // distance to -0.2 per sample.
    for (int j = 22; j < 40; ++j)
        EXPECT_NEAR(tables[5][static_cast<std::size_t>(j)] + 0.2f,
                    0.7f * (tables[5][static_cast<std::size_t>(j - 1)] + 0.2f), 1e-5f)
            << j;
    EXPECT_NEAR(tables[5][10], 0.8f, 1e-5f);
    // No width, no tables.
    s->setBounds(0, 0, 0, 50);
    for (const auto& t : s->GetTables())
        EXPECT_TRUE(t.empty());
    s->RebuildIfNeeded();
    EXPECT_TRUE(s->GetCurve().empty());
    Set(*s, kPhase, 0.5f);
    EXPECT_FALSE(s->GetPhaseDot().has_value());
}

TEST_F(LfoFixture, ShapesSetTheirWarpAndOffsetAndIndexesPastTheBuiltInShapesShowTheUserShape)
{
    auto s = MakeScreen({}, 12);
    s->setBounds(0, 0, 100, 50);
    struct Case
    {
        int index, shape;
        float warp, offset;
    } cases[] = {{0, 0, 0.5f, 0.0f}, {2, 2, 0.0f, 0.0f}, {3, 3, 0.5f, 0.5f}, {7, 7, 0.5f, 0.0f},
                 {8, 8, 0.5f, 0.0f}, {9, 8, 0.5f, 0.0f}, {11, 8, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        SelectShape(*s, c.index, 12);
        EXPECT_EQ(s->GetShape(), c.shape) << c.index;
        EXPECT_EQ(s->GetWarp(), c.warp) << c.index;
        EXPECT_EQ(s->GetPhaseOffset(), c.offset) << c.index;
        s->RebuildIfNeeded();
        EXPECT_EQ(s->GetCurve().size(), 100u) << c.index;
    }
    // A value between two steps selects the step whose range holds it: with
    // 12 values, 0.08 lies in the first twelfth and 0.1 in the second.
    for (const auto& [value, shape] :
         {std::pair{0.08f, 0}, std::pair{0.1f, 1}, std::pair{0.62f, 7}, std::pair{0.95f, 8}}) {
        Set(*s, kShape, value);
        EXPECT_EQ(s->GetShape(), shape) << value;
    }
    // The rising exponential, then the user shape: no curve of another wave
    // and no fill, only the dot at the value the LFO reports.
    SelectShape(*s, 7, 12);
    s->RebuildIfNeeded();
    ASSERT_FALSE(s->GetLineStrip().empty());
    ASSERT_FALSE(s->GetFillPolygon().empty());
    EXPECT_FALSE(s->IsRandomShape());
    SelectShape(*s, 8, 12);
    s->RebuildIfNeeded();
    EXPECT_TRUE(s->GetLineStrip().empty());
    EXPECT_TRUE(s->GetFillPolygon().empty());
    EXPECT_TRUE(s->IsRandomShape());
    const int before = s->GetRepaintCount();
    Set(*s, kValue, 0.75f);
    EXPECT_GT(s->GetRepaintCount(), before) << "the reported value moves the dot";
    Set(*s, kPhase, 0.25f);
    const auto dot = s->GetPhaseDot();
    ASSERT_TRUE(dot.has_value());
    EXPECT_FLOAT_EQ(dot->x, 25.0f);
    EXPECT_FLOAT_EQ(dot->y, (0.25f * 40.0f + 25.0f) * 1.0f);
}

TEST_F(LfoFixture, TheCurveFollowsTheShapeAndTheAmplitudeInsideItsBand)
{
    auto s = MakeScreen();
    s->setBounds(0, 0, 100, 50);
    EXPECT_EQ(s->GetBandOffset(), 5.0f);
    EXPECT_EQ(s->GetBandHeight(), 40.0f);
    // The square shifted by half a period: high first, low after.
    SelectShape(*s, 3);
    s->RebuildIfNeeded();
    EXPECT_EQ(s->GetCurve()[10], 1.0f);
    EXPECT_EQ(s->GetCurve()[60], -1.0f);
    // Shape 2: the falling half of the triangle as one descending ramp.
    SelectShape(*s, 2);
    s->RebuildIfNeeded();
    EXPECT_GT(s->GetCurve()[5], s->GetCurve()[50]);
    EXPECT_GT(s->GetCurve()[50], s->GetCurve()[95]);
    // The sine starts a quarter period in, at its top... through the warp.
    SelectShape(*s, 0);
    s->RebuildIfNeeded();
    EXPECT_NEAR(s->GetCurve()[0], 0.0f, 0.07f);
    // Half the amplitude halves the excursion from the band's centre.
    Set(*s, kAmpControl, 0.5f);
    EXPECT_TRUE(s->NeedsRebuild());
    s->RebuildIfNeeded();
    const auto& strip = s->GetLineStrip();
    ASSERT_FALSE(strip.empty());
    float top = -1e9f, bottom = 1e9f;
    for (std::size_t i = 1; i < strip.size(); i += 2) {
        top = std::max(top, strip[i]);
        bottom = std::min(bottom, strip[i]);
    }
    // 25 +- 10, widened by half the 3-pixel line.
    EXPECT_NEAR(top, 36.5f, 0.6f);
    EXPECT_NEAR(bottom, 13.5f, 0.6f);
    // The fill closes on the centre line.
    const auto& fill = s->GetFillPolygon();
    ASSERT_EQ(fill.size(), 2u * 100u + 8u);
    EXPECT_EQ(fill[200], 100.0f);
    EXPECT_EQ(fill[201], 25.0f);
    EXPECT_EQ(fill[207], fill[1]);
    // Without "draw-alpha" there is no fill.
    auto plain = MakeScreen("draw-alpha=\"false\" line-thickness=\"5\" pretty-alpha-amount=\"2\"");
    plain->setBounds(0, 0, 100, 50);
    plain->RebuildIfNeeded();
    EXPECT_TRUE(plain->GetFillPolygon().empty());
    EXPECT_EQ(plain->GetLineThickness(), 5.0f);
    EXPECT_EQ(plain->GetFillAlphaAmount(), 2.0f);
}

TEST_F(LfoFixture, TheAmplitudeDragStartsPastFifteenPixelsAndSixPixelsMakeAHundredth)
{
    auto s = MakeScreen();
    s->setBounds(0, 0, 200, 100);
    builder->params[kAmpControl].value = 0.5f;
    auto& writes = builder->params[kAmpControl].guiWrites;
    auto at = [&](int x, int y) { return WidgetTest::MouseAt(*s, x, y); };
    s->mouseDown(at(50, 80));
    s->mouseDrag(at(90, 65));  // 15 pixels up: nothing
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(s->IsDragging());
    s->mouseDrag(at(90, 64));  // 16: the drag starts where it is
    EXPECT_TRUE(s->IsDragging());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FLOAT_EQ(writes.back(), 0.5f);
    s->mouseDrag(at(90, 58));
    EXPECT_NEAR(writes.back(), 0.51f, 1e-5f);
    s->mouseDrag(at(90, 70));  // 12 down
    EXPECT_NEAR(writes.back(), 0.49f, 1e-5f);
    // The engine's amplitude does not move the curve while dragging; the
    // edited parameter does.
    Set(*s, kAmp, 0.1f);
    EXPECT_NEAR(s->GetDisplayAmplitude(), 0.49f, 1e-5f);
    s->mouseDrag(at(90, -2000));
    EXPECT_EQ(writes.back(), 1.0f);
    s->mouseUp(at(90, -2000));
    EXPECT_FALSE(s->IsDragging());
    Set(*s, kAmp, 0.1f);
    EXPECT_FLOAT_EQ(s->GetDisplayAmplitude(), 0.1f);
}

TEST_F(LfoFixture, ThePhaseDotFollowsThePhaseAndTheRandomShapesFollowTheEngineValue)
{
    auto s = MakeScreen();
    s->setBounds(0, 0, 200, 100);
    SelectShape(*s, 3);
    s->RebuildIfNeeded();
    EXPECT_FALSE(s->GetPhaseDot().has_value()) << "no dot at phase 0";
    Set(*s, kPhase, -0.25f);
    ASSERT_TRUE(s->GetPhaseDot().has_value());
    EXPECT_FLOAT_EQ(s->GetPhaseDot()->x, 150.0f);
    EXPECT_FLOAT_EQ(s->GetPhaseDot()->y, 10.0f);  // on the low half of the shifted square
    Set(*s, kPhase, 0.25f);
    EXPECT_FLOAT_EQ(s->GetPhaseDot()->y, 90.0f);
    // The engine's value repaints the random shapes only.
    int before = s->GetRepaintCount();
    Set(*s, kValue, 0.3f);
    EXPECT_EQ(s->GetRepaintCount(), before);
    for (int shape : {4, 5}) {
        SelectShape(*s, shape);
        s->RebuildIfNeeded();
        before = s->GetRepaintCount();
        Set(*s, kValue, shape == 4 ? 0.75f : 0.25f);
        EXPECT_EQ(s->GetRepaintCount(), before + 1) << shape;
        // ((0.75 - 0.5) * 80 + 50) * 1 for shape 4.
        EXPECT_FLOAT_EQ(s->GetPhaseDot()->y, shape == 4 ? 70.0f : 30.0f) << shape;
    }
    // An unchanged phase asks for no frame.
    before = s->GetRepaintCount();
    Set(*s, kPhase, 0.25f);
    EXPECT_EQ(s->GetRepaintCount(), before);
}

// Painted layers lie over the OpenGL pass: the screen paints nothing of its
// own there, so that its foreground colour, the curve's, does not cover the
// curve.
TEST_F(LfoFixture, ThePaintedLayerOverTheCurveStaysEmpty)
{
    builder->AddParam(kShape, "lfo_shape", std::vector<std::string>(8, "s"), 0.0f);
    const auto* node = Parse(Element("quirvel_lfoscreen", {{"lfo_shape", "Shape"}},
                                     "x=\"0\" y=\"0\" w=\"60\" h=\"20\" fg-color=\"ffff8040\" border-color=\"ff808080\""));
    std::unique_ptr<QuirvelLFOShapeScreen> screen(QuirvelLFOShapeScreen::Create(node, "w", builder->GetShared()));
    Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent::GetSmartComponentAttribute(node, screen.get(),
                                                                                     builder->GetShared());
    screen->setBounds(0, 0, 60, 20);
    ASSERT_EQ(screen->GetForeground().GetColour(), juce::Colour(0xffff8040u));
    juce::Image image(juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g(image);
        screen->paintEntireComponent(g, false);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F(LfoFixture, MoreThanFiveParametersAreRefusedAndOtherNamesIgnored)
{
    for (int i = 0; i < 6; ++i)
        builder->AddParam(40 + i, "x" + std::to_string(i), {}, 0.0f);
    const auto* six = Parse(Element("quirvel_lfoscreen", {{"x0", ""}, {"x1", ""}, {"x2", ""}, {"x3", ""},
                                                          {"x4", ""}, {"x5", ""}}));
    EXPECT_NE(WidgetTest::ErrorOf([&] { delete QuirvelLFOShapeScreen::Create(six, "w", builder->GetShared()); })
                  .find("[KDLfoShapeScreen] Too many parameters."),
              std::string::npos);
    const auto* odd = Parse(Element("quirvel_lfoscreen", {{"x0", "Rate"}, {"x1", "PhaseFeedback"}}));
    std::unique_ptr<QuirvelLFOShapeScreen> s(QuirvelLFOShapeScreen::Create(odd, "w", builder->GetShared()));
    EXPECT_EQ(s->GetOrderedId(QuirvelLFOShapeScreen::kShape), -1);
    EXPECT_EQ(s->GetOrderedId(QuirvelLFOShapeScreen::kPhaseFeedback), 41);
    // A drag on a screen bound to nothing edits nothing and raises nothing.
    const auto* none = Parse(Element("quirvel_lfoscreen", {}));
    std::unique_ptr<QuirvelLFOShapeScreen> bare(QuirvelLFOShapeScreen::Create(none, "w", builder->GetShared()));
    bare->setBounds(0, 0, 200, 100);
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  bare->mouseDown(WidgetTest::MouseAt(*bare, 50, 80));
                  bare->mouseDrag(WidgetTest::MouseAt(*bare, 50, 20));
                  bare->mouseUp(WidgetTest::MouseAt(*bare, 50, 20));
              }),
              "no error");
}

// The OpenGL pass rebuilds while the message thread resizes and changes the
// shape: the tables change hands under the lock, the curve stays the pass's.
TEST_F(LfoFixture, TheRenderPassAndTheMessageThreadShareTheTablesSafely)
{
    auto s = MakeScreen();
    s->setBounds(0, 0, 100, 50);
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread pass([&] {
        while (!stop.load()) {
            s->RebuildIfNeeded();
            (void)s->GetPhaseDot();
            const std::size_t n = s->GetCurve().size();
            EXPECT_TRUE(n == 0 || n == 100 || n == 257) << n;
            ++passes;
        }
    });
    for (int i = 0; i < 300; ++i) {
        s->setBounds(0, 0, i % 2 == 0 ? 257 : 100, 50);
        SelectShape(*s, i % 8);
        Set(*s, kAmpControl, static_cast<float>(i % 10) / 10.0f);
        Set(*s, kPhase, static_cast<float>(i % 7) / 7.0f);
    }
    while (passes.load() < 50)
        std::this_thread::yield();
    stop.store(true);
    pass.join();
    s->RebuildIfNeeded();
    EXPECT_EQ(s->GetCurve().size(), 100u);
}

class LfoGLTest : public LfoFixture
{
protected:
    void SetUp() override
    {
        LfoFixture::SetUp();
        if (const std::string why = GLTest::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(LfoGLTest, TheSquareIsDrawnWithItsCentreLineAndItsGradient)
{
    using Screen = GLTest::ReadBack<QuirvelLFOShapeScreen>;
    for (int id : {kShape, kPhase, kValue, kAmp, kAmpControl})
        builder->AddParam(id, "p" + std::to_string(id), id == kShape ? std::vector<std::string>(8, "s")
                                                                      : std::vector<std::string>{},
                          id >= kAmp ? 1.0f : 0.0f);
    Korvane::JuceKorvaneLib::DeclarativeUI::ParamList list;
    list.ids = {kShape, kPhase, kValue, kAmp, kAmpControl};
    list.names = QuirvelLFOShapeScreen::RoleNames();
    GLTest::Window window(200, 100);
    auto* s = new Screen("lfo", echo.get(), list);
    s->GetForeground().SetColour(juce::Colour(0xffff3030u));
    s->GetBorder().SetColour(juce::Colour(0xff00ff00u));
    window.Add(s, {0, 0, 200, 100});
    Set(*s, kShape, 3.0f / 7.0f);
    Set(*s, kPhase, 0.5f);
    window.Open();
    ASSERT_TRUE(GLTest::Window::WaitFramesOf(*s, 2));
    Korvane::TestSupport::SaveArtefactPng(s->Picture(), "widgets/lfo-square.png");
    // The curve: high on the left half, low on the right (y upwards).
    EXPECT_GT(s->At(50, 90).getRed(), 200) << s->At(50, 90).toString();
    EXPECT_GT(s->At(150, 10).getRed(), 200) << s->At(150, 10).toString();
    EXPECT_LT(s->At(150, 90).getRed(), 10) << s->At(150, 90).toString();
    // The centre line at 80 % of the border's alpha.
    const juce::Colour centre = s->At(25, 50);
    EXPECT_GT(centre.getGreen(), 150) << centre.toString();
    EXPECT_LT(centre.getRed(), 10) << centre.toString();
    // The gradient under the high half fades towards the centre line; none
    // above the low half.
    const juce::Colour near = s->At(50, 80), far = s->At(50, 60);
    EXPECT_GT(near.getRed(), far.getRed()) << near.toString() << " " << far.toString();
    EXPECT_GT(near.getRed(), 30) << near.toString();
    EXPECT_EQ(s->At(150, 70).getRed(), 0) << s->At(150, 70).toString();
    EXPECT_GT(s->At(150, 20).getRed(), 20) << "gradient below the centre under the low half";
}

// --------------------------------------------------------------------- chord

class ChordFixture : public WidgetFixture
{
protected:
    static constexpr int kFirst = 60;  // ChordOffset_0 .. _6, then octave, then length
    std::unique_ptr<QuirvelChord> MakeChord(const std::string& attributes = {})
    {
        std::vector<std::pair<std::string, std::string>> params;
        for (std::size_t i = 0; i < QuirvelChord::RoleNames().size(); ++i) {
            const std::string name = "chord" + std::to_string(i);
            // Offsets at 0, octave 0, length 2.
            builder->AddParam(kFirst + static_cast<int>(i), name, {}, i < 7 ? 127.0f / 254.0f : (i == 7 ? 0.5f : 0.0f));
            params.emplace_back(name, QuirvelChord::RoleNames()[i]);
        }
        std::unique_ptr<QuirvelChord> chord(
            QuirvelChord::Create(Parse(Element("quirvelchord", params, attributes)), "w", builder->GetShared()));
        chord->setBounds(0, 0, 500, 200);
        chord->LayOutKeys();
        return chord;
    }
    void Offset(QuirvelChord& c, int slot, int semitones)
    {
        Set(c, kFirst + slot, static_cast<float>(semitones + 127) / 254.0f);
    }
    void Length(QuirvelChord& c, int length) { Set(c, kFirst + 8, static_cast<float>(length - 2) / 6.0f); }
    void Octave(QuirvelChord& c, int octave) { Set(c, kFirst + 7, static_cast<float>(octave + 5) / 10.0f); }
    std::vector<int> Filled(const QuirvelChord& c)
    {
        std::vector<int> keys;
        for (int k = 0; k < 12; ++k)
            if (c.GetKeys()[static_cast<std::size_t>(k)].inChord)
                keys.push_back(k);
        return keys;
    }
    void Press(QuirvelChord& c, int semitone)
    {
        const auto& key = c.GetKeys()[static_cast<std::size_t>(semitone)];
        const int half = c.GetKeySize() / 2;
        c.mouseDown(WidgetTest::MouseAt(c, key.x + half, key.y + half));
    }
    float Written(int slot) { return builder->params[kFirst + slot].value * 254.0f - 127.0f; }
};

TEST_F(ChordFixture, FiveHundredPixelsGiveKeysOfFiftyTwoAndTheFirstBlackAtSeventySix)
{
    auto c = MakeChord();
    EXPECT_EQ(c->GetKeySize(), 52);
    const auto& keys = c->GetKeys();
    EXPECT_EQ(keys[1].x, 76);
    EXPECT_EQ(keys[0].x, 50);
    EXPECT_EQ(keys[2].x, 108);
    EXPECT_EQ(keys[11].x, 50 + 6 * 58);
    EXPECT_EQ(keys[10].x, 76 + 5 * 58);
    EXPECT_EQ(keys[0].y, 100 - 26);
    EXPECT_EQ(keys[1].y, 74 - 52 - 6);
}

TEST_F(ChordFixture, NotesLieOnTheirKeyInTheirOctave)
{
    auto c = MakeChord();
    struct Case
    {
        int offset, octave;
        std::vector<int> filled;
    } cases[] = {
        {7, 0, {7}},  {7, 1, {}},     {-1, -1, {11}}, {-1, 0, {}}, {-12, -1, {0}},
        {12, 1, {0}}, {12, 0, {}},    {-13, -2, {11}}, {127, 10, {7}},
    };
    for (const Case& k : cases) {
        Offset(*c, 0, k.offset);
        Octave(*c, std::clamp(k.octave, -5, 5));
        if (k.octave > 5)
            continue;
        EXPECT_EQ(Filled(*c), k.filled) << k.offset << " in octave " << k.octave;
    }
    // Length 2 has one note besides the root: the second offset is not shown.
    Octave(*c, 0);
    Offset(*c, 0, 7);
    Offset(*c, 1, 4);
    EXPECT_EQ(Filled(*c), std::vector<int>{7});
    Length(*c, 3);
    EXPECT_EQ(Filled(*c), (std::vector<int>{4, 7}));
    EXPECT_EQ(c->GetLength(), 3);
}

TEST_F(ChordFixture, ClicksAddAndRemoveNotes)
{
    auto c = MakeChord();
    Offset(*c, 0, 7);
    // The root at octave 0 stays.
    Press(*c, 0);
    EXPECT_EQ(c->GetLength(), 2);
    EXPECT_TRUE(builder->params[kFirst + 8].guiWrites.empty());
    // At length 2 the chord's own key is added again as a third note.
    Press(*c, 7);
    EXPECT_EQ(c->GetLength(), 3);
    EXPECT_EQ(c->GetOffset(1), 7);
    // At octave 1 the C key is a new note, 12 semitones up.
    Octave(*c, 1);
    Press(*c, 0);
    EXPECT_EQ(c->GetLength(), 4);
    EXPECT_EQ(c->GetOffset(2), 12);
    EXPECT_NEAR(Written(2), 12.0f, 1e-3f);
    EXPECT_EQ(Filled(*c), std::vector<int>{0});
    // Removing the first of four notes (offsets 7, 7, 12, at octave 0 the
    // second 7 wins the key) shifts the later offsets down.
    Offset(*c, 3, 3);
    Offset(*c, 4, -2);
    Offset(*c, 5, 9);
    Offset(*c, 6, 5);
    Octave(*c, 0);
    Offset(*c, 1, 2);  // offsets 7, 2, 12
    for (int slot = 0; slot < 7; ++slot)
        builder->params[kFirst + slot].guiWrites.clear();
    Press(*c, 7);
    EXPECT_EQ(c->GetLength(), 3);
    const int expected[7] = {2, 12, 3, -2, 9, 5, 5};
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ(c->GetOffset(static_cast<std::size_t>(slot)), expected[slot]) << slot;
    for (int slot = 0; slot < 6; ++slot) {
        ASSERT_EQ(builder->params[kFirst + slot].guiWrites.size(), 1u) << "ChordOffset_" << slot;
        EXPECT_NEAR(Written(slot), static_cast<float>(expected[slot]), 1e-3f) << slot;
    }
    EXPECT_TRUE(builder->params[kFirst + 6].guiWrites.empty());
    EXPECT_EQ(Filled(*c), std::vector<int>{2});
    // At length 8 a key outside the chord adds nothing.
    Length(*c, 8);
    const std::size_t writes = builder->params[kFirst + 8].guiWrites.size();
    const int notes[] = {1, 3, 6, 8, 10, 11};
    for (int k : notes)
        if (!c->GetKeys()[static_cast<std::size_t>(k)].inChord) {
            Press(*c, k);
            break;
        }
    EXPECT_EQ(c->GetLength(), 8);
    EXPECT_EQ(builder->params[kFirst + 8].guiWrites.size(), writes);
    // A press between the keys does nothing.
    c->mouseDown(WidgetTest::MouseAt(*c, 5, 5));
    EXPECT_EQ(builder->params[kFirst + 8].guiWrites.size(), writes);
}

TEST_F(ChordFixture, EveryRoleIsRequired)
{
    for (int i = 0; i < 9; ++i)
        builder->AddParam(kFirst + i, "chord" + std::to_string(i), {}, 0.0f);
    std::vector<std::pair<std::string, std::string>> params;
    for (int i = 0; i < 8; ++i)
        params.emplace_back("chord" + std::to_string(i), QuirvelChord::RoleNames()[static_cast<std::size_t>(i)]);
    const auto* node = Parse(Element("quirvelchord", params));
    EXPECT_NE(WidgetTest::ErrorOf([&] { delete QuirvelChord::Create(node, "Chord", builder->GetShared()); })
                  .find("Chord : Chord_Length required but not found."),
              std::string::npos);
}

// Through a description: the octave buttons show where the chord has notes.
TEST_F(ChordFixture, TheOctaveButtonsShowTheOtherOctavesOfTheChordAndThePaintShowsItsKeys)
{
    for (int i = 0; i < 9; ++i)
        builder->AddParam(kFirst + i, "chord" + std::to_string(i), {}, i < 7 ? 127.0f / 254.0f : (i == 7 ? 0.5f : 0.0f));
    std::vector<std::pair<std::string, std::string>> params;
    for (int i = 0; i < 9; ++i)
        params.emplace_back("chord" + std::to_string(i), QuirvelChord::RoleNames()[static_cast<std::size_t>(i)]);
    std::string buttons;
    for (int k = -2; k <= 2; ++k)
        buttons += "<button title=\"Octave_" + std::to_string(k) + "\" x=\"" + std::to_string(100 * (k + 2)) +
                   "\" y=\"250\" w=\"40\" h=\"20\" text=\"" + std::to_string(k) + "\"/>";
    const std::string chord = Element("quirvelchord", params,
                                      "x=\"0\" y=\"0\" w=\"500\" h=\"200\" keys-color=\"FFE0E0E0\" "
                                      "root-key-color=\"FFFF8000\" octaves-active-color=\"FF00FF00\"");
    auto at = chord.find(" title=\"w\"");
    std::string placed = chord;
    placed.replace(at, 10, " title=\"Chord\"");
    builder->GetElementRegistry().Register(
        "quirvelchord", [](const Korvane::JuceKorvaneLib::DeclarativeUI::ElementRequest& r) -> SmartComponent* {
            return QuirvelChord::Create(r.node, r.title, r.builder.GetShared());
        });
    ASSERT_TRUE(Build("<rootnode><components>" + placed + buttons + "</components></rootnode>")) << Error();
    auto* c = dynamic_cast<QuirvelChord*>(Comp("Chord"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetKeySize(), 52);
    ASSERT_NE(c->GetOctaveButton(-1), nullptr);
    EXPECT_EQ(c->GetOctaveButton(-5), nullptr) << "missing buttons are skipped";
    Set(*c, kFirst + 8, 2.0f / 6.0f);   // four notes
    Set(*c, kFirst + 0, (7.0f + 127.0f) / 254.0f);
    Set(*c, kFirst + 1, (-1.0f + 127.0f) / 254.0f);
    Set(*c, kFirst + 2, (16.0f + 127.0f) / 254.0f);
    const auto colourOf = [&](int octave) {
        Korvane::JuceKorvaneLib::Button* button = c->GetOctaveButton(octave);
        // The icon of an octave button takes the colour of its text.
        EXPECT_EQ(button->GetIconColour(), button->GetTextDrawable().GetTextColour().getARGB()) << octave;
        return button->GetTextDrawable().GetTextColour().getARGB();
    };
    EXPECT_EQ(colourOf(-1), 0xFF00FF00u);
    EXPECT_EQ(colourOf(1), 0xFF00FF00u);
    EXPECT_EQ(colourOf(0), 0xFF808080u) << "the shown octave stays inactive";
    EXPECT_EQ(colourOf(2), 0xFF808080u);
    Set(*c, kFirst + 2, (4.0f + 127.0f) / 254.0f);
    EXPECT_EQ(colourOf(1), 0xFF808080u);
    // The colours are forced over the buttons' own, which stay as described,
    // in either state.
    Korvane::JuceKorvaneLib::Button* minusOne = c->GetOctaveButton(-1);
    EXPECT_EQ(minusOne->GetTextColorInactive(), Korvane::JuceKorvaneLib::Button::kNoColour);
    minusOne->SetToggleState(true);
    minusOne->SetTextColorActive(0xFF0000FFu);
    EXPECT_EQ(colourOf(-1), 0xFF00FF00u);
    minusOne->SetToggleState(false);
    EXPECT_EQ(colourOf(-1), 0xFF00FF00u);

    const juce::Image image = Korvane::TestSupport::PaintAndSave(*c, "widgets/chord.png");
    const auto centre = [&](int k) {
        const auto& key = c->GetKeys()[static_cast<std::size_t>(k)];
        return juce::Colour(WidgetTest::Pixel(image, key.x + 26, key.y + 26));
    };
    EXPECT_EQ(centre(0).getARGB(), 0xFFFF8000u) << "the root";
    EXPECT_EQ(centre(7).getARGB(), 0xFFE0E0E0u);
    EXPECT_EQ(centre(4).getARGB(), 0xFFE0E0E0u);
    EXPECT_NE(centre(2).getARGB(), 0xFFE0E0E0u) << "outlined only";
    const auto& d = c->GetKeys()[2];
    EXPECT_GT(juce::Colour(WidgetTest::Pixel(image, d.x + 26, d.y)).getGreen(), 100) << "its outline";
}

}  // namespace
}  // namespace ProductWidgetTest
