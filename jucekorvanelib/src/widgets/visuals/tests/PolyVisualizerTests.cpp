// The poly visualizer drawn by the view's OpenGL pass on Mesa: the passes of
// a rendered frame for the effect amounts, the panel blur and its slot, the
// frame buffers following a size change, the picture over its background
// read back, the frame buffer each pass draws into (the fill into the
// frame's own target, on screen and in a snapshot), and the animation clock
// as a table.
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "BuilderTestSupport.h"
#include "GLReadBack.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "testsupport/Artefacts.h"
#include "jucekorvanelib/widgets/visuals/PolyVisualizer.h"
#include "testsupport/DisplayEnvironment.h"

namespace VisualsTest::Poly {
namespace {

// The program's own X server, even when a display is set: OpenGL reads back
// nothing defined where another test program's window lies over this one's
// on a shared display.
const auto* const displayEnvironment =
    Korvane::TestSupport::AddDisplayEnvironment(
        Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(WidgetTest::ShutdownToolkit));

using Korvane::JuceKorvaneLib::PolyVisualizer;
using Korvane::JuceKorvaneLib::DeclarativeUI::ParamList;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

constexpr const char* kScene = "quirvel/PolyScene";

TEST(PolyClock, TimeFollowsTheSpeedWithoutJumps)
{
    PolyVisualizer::Clock clock;
    // The last speed starts at 1: the first frame reads the elapsed time.
    EXPECT_FLOAT_EQ(clock.Advance(2.0f, 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(clock.Advance(4.0f, 0.5f), 3.0f);
    // A change keeps the time at the frame of the change and grows four
    // times as fast afterwards.
    EXPECT_FLOAT_EQ(clock.Advance(6.0f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(clock.Advance(7.0f, 2.0f), 6.0f);
}

class PolyTest : public ::testing::Test
{
protected:
    using Visualizer = GLTest::ReadBack<PolyVisualizer>;
    void SetUp() override
    {
        WidgetTest::EnsureToolkit();
        if (const std::string why = GLTest::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        window = std::make_unique<GLTest::Window>(200, 120, QV_GRAPHICS_RESOURCES);
    }
    // The visualizer at (0, 0, 120, 80) with the scene shader, and a panel
    // of that name when given.
    Visualizer* Make(const std::string& scene, bool panel)
    {
        auto& shared = window->Builder().GetShared();
        auto* v = new Visualizer("poly", &window->Builder(), ParamList{}, shared);
        window->Add(v, {0, 0, 120, 80});
        if (panel) {
            auto* p = new SmartComponent("panel");
            window->Add(p, {20, 10, 40, 30});
            shared.mComponents["panel"] = p;
        }
        Korvane::XmlDocument doc("<poly_visualizer title=\"poly\" shader=\"" + scene +
                                     "\" blurred-control-panel=\"panel\"/>",
                                 false, "poly_visualizer");
        v->ReadShaderAttributes(doc.mRoot, shared);
        v->InitAfterAllGUILoaded();
        return v;
    }
    // The record of the next frame that renders the scene.
    PolyVisualizer::FrameRecord NextRendered(Visualizer& v)
    {
        PolyVisualizer::FrameRecord r;
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(GLTest::Window::WaitFrames(v.renders, 1));
            r = v.GetLastFrame();
            if (r.rendered && !r.shaders.empty())
                return r;
        }
        ADD_FAILURE() << "no rendered frame";
        return r;
    }
    // The record of the first rendered frame whose frame buffers have
    // `size`: frames already under way on the render thread when the
    // component changes size still have the old one. At most 20 s.
    PolyVisualizer::FrameRecord RenderedAtSize(Visualizer& v, juce::Point<int> size)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        PolyVisualizer::FrameRecord r = NextRendered(v);
        while (r.frameBufferSize != size && std::chrono::steady_clock::now() < deadline)
            r = NextRendered(v);
        return r;
    }
    std::unique_ptr<GLTest::Window> window;
};

std::vector<std::string> Blurs(int pairs)
{
    std::vector<std::string> s;
    for (int i = 0; i < pairs; ++i) {
        s.push_back(PolyVisualizer::kBlurXShader);
        s.push_back(PolyVisualizer::kBlurYShader);
    }
    return s;
}

TEST_F(PolyTest, TheAmountsDecideThePassesOfARenderedFrame)
{
    Visualizer* v = Make(kScene, false);
    EXPECT_EQ(v->GetPasses().size(), 16u);
    EXPECT_EQ(v->GetCommonUniforms().size(), 12u);
    EXPECT_EQ(v->GetAmountUniforms().back().name, "uAmount25");
    window->Open();
    const std::string fill = PolyVisualizer::kFillShader;

    PolyVisualizer::FrameRecord r = NextRendered(*v);
    EXPECT_EQ(r.shaders, (std::vector<std::string>{kScene, fill}));
    EXPECT_EQ(r.latest, 0);

    v->SetValue(PolyVisualizer::kPosterize, 0.5f);
    r = NextRendered(*v);
    EXPECT_EQ(r.shaders, (std::vector<std::string>{kScene, "common/PolyVisualizer/Posterize", fill}));
    EXPECT_EQ(r.latest, 1);

    v->SetValue(PolyVisualizer::kPosterize, 0.0f);
    v->SetValue(PolyVisualizer::kBlurAmount, 0.5f);
    r = NextRendered(*v);
    std::vector<std::string> expected{kScene};
    for (const std::string& s : Blurs(3))
        expected.push_back(s);
    expected.push_back(fill);
    EXPECT_EQ(r.shaders, expected);
    EXPECT_EQ(r.latest, 0) << "six swaps come back to the first buffer";
    // The frames in between show the last picture with the fill alone.
    ASSERT_TRUE(GLTest::Window::WaitFrames(v->renders, 1));
    const PolyVisualizer::FrameRecord between = v->GetLastFrame();
    if (!between.rendered) {
        EXPECT_EQ(between.shaders, (std::vector<std::string>{fill}));
    }
}

TEST_F(PolyTest, ThePanelBlurRunsInsideThePanelUntilTheSlotDisablesIt)
{
    Visualizer* v = Make(kScene, true);
    EXPECT_EQ(v->GetPasses().size(), 22u);
    window->Open();
    PolyVisualizer::FrameRecord r = NextRendered(*v);
    ASSERT_EQ(r.shaders.size(), 8u);  // scene, six panel passes, fill
    for (std::size_t i = 1; i <= 6; ++i)
        EXPECT_EQ(r.masks[i], juce::Rectangle<float>(20, 10, 40, 30)) << i;
    EXPECT_EQ(r.latest, 0);

    v->SetPanelBlurDisabled(true);
    r = NextRendered(*v);
    EXPECT_EQ(r.shaders.size(), 2u);
    v->SetPanelBlurDisabled(false);
    r = NextRendered(*v);
    EXPECT_EQ(r.shaders.size(), 8u);
}

TEST_F(PolyTest, AWithoutSceneShowsTheBackgroundAndFollowsASizeChange)
{
    Visualizer* v = Make("", false);
    v->SetValue(PolyVisualizer::kBackgroundA, 1.0f);      // red at the bottom
    v->SetValue(PolyVisualizer::kBackgroundB + 2, 1.0f);  // blue at the top
    window->Open();
    PolyVisualizer::FrameRecord r = NextRendered(*v);
    EXPECT_EQ(r.shaders, (std::vector<std::string>{std::string(PolyVisualizer::kFillShader)}));
    EXPECT_EQ(r.frameBufferSize, juce::Point<int>(120, 80));
    ASSERT_TRUE(GLTest::Window::WaitFrames(v->renders, 1));
    Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/poly-visualizer-background.png");
    const juce::Colour bottom = v->At(60, 2), top = v->At(60, 77);
    EXPECT_GT(bottom.getRed(), 200);
    EXPECT_LT(bottom.getBlue(), 40);
    EXPECT_GT(top.getBlue(), 200);
    EXPECT_LT(top.getRed(), 40);

    v->setSize(160, 100);
    v->UpdateChildrenBounds();
    r = RenderedAtSize(*v, {160, 100});
    EXPECT_EQ(r.frameBufferSize, juce::Point<int>(160, 100)) << "waited 20 s for frame buffers that follow the size";
}

TEST_F(PolyTest, TheProductSceneDrawsGrainsOverTheBackground)
{
    Visualizer* v = Make(kScene, false);
    v->SetValue(PolyVisualizer::kColorA, 1.0f);
    v->SetValue(PolyVisualizer::kColorA + 1, 0.8f);
    v->SetValue(PolyVisualizer::kColorA + 3, 1.0f);
    v->SetValue(PolyVisualizer::kColorB + 2, 1.0f);
    v->SetValue(PolyVisualizer::kColorB + 3, 1.0f);
    v->SetValue(PolyVisualizer::kBaseSize, 0.02f);
    window->Open();
    (void)NextRendered(*v);
    ASSERT_TRUE(GLTest::Window::WaitFrames(v->renders, 1));
    const juce::Image picture = v->Picture();
    Korvane::TestSupport::SaveArtefactPng(picture, "widgets/poly-visualizer-scene.png");
    int lit = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            lit += picture.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;
    // Some grains, not a filled screen.
    EXPECT_GT(lit, 20);
    EXPECT_LT(lit, picture.getWidth() * picture.getHeight() / 2);
}

// The picture's way back to the frame's target: the scene and the effect go
// to the two frame buffers in turn, and the fill to the buffer the frame
// began with, on screen and in a layer read back for a snapshot.
class PolyTargetTest : public PolyTest
{
protected:
    // Keeps the record of every frame, read back ones included.
    class Recording : public Visualizer
    {
    public:
        using Visualizer::Visualizer;
        void RenderOpenGLContent() override
        {
            Visualizer::RenderOpenGLContent();
            const std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(GetLastFrame());
        }
        std::vector<PolyVisualizer::FrameRecord> Take()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            return std::exchange(frames, {});
        }
        std::mutex mutex;
        std::vector<PolyVisualizer::FrameRecord> frames;
    };
    // A visualizer without scene over a red-to-blue background (red at the
    // bottom), posterizing: both frame buffers are drawn in each picture.
    Recording* MakeRecording(const std::string& scene)
    {
        auto& shared = window->Builder().GetShared();
        auto* v = new Recording("poly", &window->Builder(), ParamList{}, shared);
        window->Add(v, {0, 0, 120, 80});
        Korvane::XmlDocument doc("<poly_visualizer title=\"poly\" shader=\"" + scene + "\"/>", false,
                                 "poly_visualizer");
        v->ReadShaderAttributes(doc.mRoot, shared);
        v->InitAfterAllGUILoaded();
        v->SetValue(PolyVisualizer::kBackgroundA, 1.0f);
        v->SetValue(PolyVisualizer::kBackgroundB + 2, 1.0f);
        v->SetValue(PolyVisualizer::kPosterize, 0.5f);
        return v;
    }
};

TEST_F(PolyTargetTest, OnScreenTheFillGoesToTheFramesTargetAfterBothFrameBuffers)
{
    Recording* v = MakeRecording(kScene);
    window->Open();
    const PolyVisualizer::FrameRecord r = NextRendered(*v);
    ASSERT_EQ(r.shaders, (std::vector<std::string>{kScene, "common/PolyVisualizer/Posterize",
                                                   PolyVisualizer::kFillShader}));
    ASSERT_EQ(r.targets.size(), 3u);
    EXPECT_NE(r.targets[0], r.frameTarget) << "the scene draws off screen";
    EXPECT_NE(r.targets[1], r.frameTarget) << "the effect draws off screen";
    EXPECT_NE(r.targets[1], r.targets[0]) << "the effect reads one frame buffer and writes the other";
    EXPECT_EQ(r.afterPasses, r.frameTarget) << "the frame buffers give the frame's target back";
    EXPECT_EQ(r.targets[2], r.frameTarget) << "the fill draws on screen";
    // The frames in between draw the fill alone, on screen too.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(GLTest::Window::WaitFrames(v->renders, 1));
        const PolyVisualizer::FrameRecord f = v->GetLastFrame();
        ASSERT_FALSE(f.targets.empty());
        EXPECT_EQ(f.targets.back(), f.frameTarget) << "frame " << f.frame;
        EXPECT_EQ(f.frameTarget, r.frameTarget) << "frame " << f.frame;
    }
}

TEST_F(PolyTargetTest, ASnapshotReadsThePictureOfAFrameWhosePassesRan)
{
    Recording* v = MakeRecording("");
    window->Open();
    const int screen = NextRendered(*v).frameTarget;
    // The read-back frames count on with the screen's: snapshots are taken
    // until one of them renders the effect (at most 20 s).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::optional<PolyVisualizer::FrameRecord> readBack;
    juce::Image image;
    while (!readBack && std::chrono::steady_clock::now() < deadline) {
        (void)v->Take();
        image = v->TakeSnapshot();
        for (const PolyVisualizer::FrameRecord& f : v->Take()) {
            if (f.frameTarget == screen || f.targets.empty())
                continue;
            // Every read-back frame fills the layer's buffer, not the screen.
            EXPECT_EQ(f.targets.back(), f.frameTarget) << "frame " << f.frame;
            EXPECT_EQ(f.afterPasses, f.frameTarget) << "frame " << f.frame;
            if (f.rendered)
                readBack = f;
        }
    }
    ASSERT_TRUE(readBack.has_value()) << "no snapshot of a rendered frame in 20 s";
    EXPECT_NE(readBack->frameTarget, 0) << "a layer's own buffer";
    EXPECT_EQ(readBack->shaders,
              (std::vector<std::string>{"common/PolyVisualizer/Posterize", PolyVisualizer::kFillShader}));
    EXPECT_EQ(readBack->latest, 1);
    ASSERT_TRUE(image.isValid());
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/poly-visualizer-snapshot.png");
    const int w = image.getWidth(), h = image.getHeight();
    const juce::Colour bottom = image.getPixelAt(w / 2, h - 3), top = image.getPixelAt(w / 2, 2);
    EXPECT_EQ(bottom.getAlpha(), 0xFF) << bottom.toDisplayString(true);
    EXPECT_GT(bottom.getRed(), 200) << bottom.toDisplayString(true);
    EXPECT_LT(bottom.getBlue(), 40) << bottom.toDisplayString(true);
    EXPECT_GT(top.getBlue(), 200) << top.toDisplayString(true);
    EXPECT_LT(top.getRed(), 40) << top.toDisplayString(true);
}

// The values the parameters give, through a built "poly_visualizer": the
// blending mode is the index of the current value (the value times the
// number of values, truncated), a stepped parameter gives its step and a
// continuous one its value.
class PolyParamsTest : public BuilderTest::BuilderFixture
{
};

TEST_F(PolyParamsTest, TheBlendingModeIsTheValueIndexAndASteppedParameterItsStep)
{
    NewBuilder();
    builder->AddParam(20, "Blend", {"add", "screen", "multiply"}, 0.0f);
    builder->AddParam(21, "Spr", {"0", "1", "2", "3", "4"}, 0.0f);
    builder->AddParam(22, "A25", {}, 0.0f);
    ASSERT_TRUE(Build(BuilderTest::Placed(
        "<rootnode><components><poly_visualizer title=\"poly\" w=\"40\" h=\"30\">"
        "<multiple_params param=\"Blend\" title=\"BlendingMode\"/>"
        "<multiple_params param=\"Spr\" title=\"Spread\"/>"
        "<multiple_params param=\"A25\" title=\"Amount25\"/>"
        "</poly_visualizer></components></rootnode>")))
        << Error();
    auto* v = dynamic_cast<PolyVisualizer*>(Comp("poly"));
    ASSERT_NE(v, nullptr);
    struct Case
    {
        int param;
        float value;
        std::size_t stored;
        float expected;
    };
    const Case cases[] = {
        {20, 0.3f, PolyVisualizer::kBlendingMode, 0.0f},  // 3 x 0.3 = 0.9: the first value, not the nearest
        {20, 0.4f, PolyVisualizer::kBlendingMode, 1.0f},
        {20, 1.0f, PolyVisualizer::kBlendingMode, 2.0f},
        {21, 0.5f, PolyVisualizer::kSpread, 2.0f},        // the step, not the normalized value
        {21, 0.19f, PolyVisualizer::kSpread, 0.0f},
        {22, 0.3f, PolyVisualizer::kAmount1 + 24, 0.3f},  // no values, no mapping: the value itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.param) + " at " + std::to_string(c.value));
        builder->params[c.param].value = c.value;
        v->NotifyViewFromModel(c.param);
        EXPECT_FLOAT_EQ(v->GetValue(c.stored), c.expected);
    }
}

}  // namespace
}  // namespace VisualsTest::Poly
