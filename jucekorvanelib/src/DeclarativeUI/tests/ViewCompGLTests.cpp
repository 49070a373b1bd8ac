// The view component in a real window on the X display (Xvfb with Mesa in
// CI): the OpenGL context of an opening, the frames at 50 fps at most and
// only when something changed, an OpenGL
// widget's pixels, the rendering switch, repaints within the frame rate and
// repeated openings. With the
// environment variable QV_EXPECT_SOFTWARE set (the suite is run a second time
// with MESA_GL_VERSION_OVERRIDE=1.4), the editor must fall back to software
// painting instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "GLReadBack.h"
#include "ToolkitXEvents.h"
#include "WidgetTestSupport.h"
#include "XlibSetup.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/Performance/PerformanceManagerImpl.h"

namespace WidgetTest {
using namespace juce::gl;

namespace {

// The samples per pixel of the frame buffer bound for drawing (1 for one
// without multisampling).
GLint BoundSamples()
{
    GLint buffers = 0;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    return buffers > 0 ? std::max<GLint>(samples, 1) : 1;
}

// Fills its viewport with red through OpenGL and reads the centre back; notes
// the samples per pixel of what it draws into and of the window's buffer.
class RedWidget : public SmartComponent
{
public:
    RedWidget() : SmartComponent("red") { SetOpenGLRendered(true); }
    void RenderOpenGLContent() override
    {
        RootRenderContext* ctx = GetRenderContext();
        ctx->SetShader("common/Segments");
        programLoaded = ctx->GetCurrentProgram() != nullptr;
        ctx->SetShader(RootRenderContext::kDefaultShader);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const auto v = ctx->GetViewportTop();
        const std::vector<juce::uint8> rgba = GLTest::ReadBoundPixels({v.getCentreX(), v.getCentreY(), 1, 1});
        centre = juce::Colour(rgba[0], rgba[1], rgba[2], rgba[3]).getARGB();
        targetSamples = BoundSamples();
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        windowSamples = BoundSamples();
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        ++renders;
        // An animated widget changes with every frame and asks for the next.
        if (animated.load())
            TriggerOpenGLRepaint();
    }
    void OpenGLContextClosing() override { programLoaded = false; }
    std::atomic<uint32_t> centre{0};
    std::atomic<int> targetSamples{0};
    std::atomic<int> windowSamples{0};
    std::atomic<int> renders{0};
    std::atomic<bool> programLoaded{false};
    std::atomic<bool> animated{false};
};

// Makes a toolkit frame buffer whenever it is drawn: the toolkit binds its
// context's own target (the window) after making one.
class FrameBufferMaker : public SmartComponent
{
public:
    FrameBufferMaker() : SmartComponent("maker") { SetOpenGLRendered(true); }
    void RenderOpenGLContent() override
    {
        if (juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext())
        {
            buffer = std::make_unique<juce::OpenGLFrameBuffer>();
            buffer->initialise(*context, 8, 8);
        }
        ++renders;
        if (animated.load())
            TriggerOpenGLRepaint();
    }
    void OpenGLContextClosing() override { buffer.reset(); }
    std::unique_ptr<juce::OpenGLFrameBuffer> buffer;
    std::atomic<int> renders{0};
    std::atomic<bool> animated{false};
};

// A painted component of one colour; while changing, a timer much faster
// than the frame rate gives it a new colour and repaints it on every tick.
class ColourPatch : public SmartComponent, private juce::Timer
{
public:
    ColourPatch() : SmartComponent("patch") {}
    void paint(juce::Graphics& g) override { g.fillAll(colour); }
    void StartChanging(int intervalMs) { startTimer(intervalMs); }
    void Show(juce::Colour c)
    {
        stopTimer();
        colour = c;
        repaint();
    }
    int ticks = 0;

private:
    void timerCallback() override
    {
        ++ticks;
        colour = juce::Colour(0xff000000u | (static_cast<juce::uint32>(ticks) * 0x050301u & 0x7f7f7fu));
        repaint();
    }
    juce::Colour colour{juce::Colours::black};
};

// A colour patch placed in `parent` at `bounds`, owned by it.
ColourPatch* AddPatch(ViewComp& parent, juce::Rectangle<int> bounds)
{
    auto* patch = new ColourPatch();
    patch->setBounds(bounds);
    parent.addAndMakeVisible(patch);
    parent.AddSmartChild(patch);
    return patch;
}

class ViewCompGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        EnsureToolkit();
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        comp.setSize(200, 120);
        widget = new RedWidget();
        widget->setBounds(50, 30, 40, 20);
        comp.addAndMakeVisible(widget);
        comp.AddSmartChild(widget);
        widget->AttachToParentRenderContext();
    }
    // One editor opening: a base view on the desktop holding the component
    // (the fixture's own unless another is given).
    std::unique_ptr<BaseView> Open() { return Open(comp); }
    std::unique_ptr<BaseView> Open(ViewComp& c)
    {
        auto view = std::make_unique<BaseView>(&builder, &c, true);
        view->setBounds(0, 0, 200, 120);
        view->addToDesktop(0);
        view->setVisible(true);
        c.AttachToBaseView(view.get());
        return view;
    }
    static bool ExpectSoftware() { return std::getenv("QV_EXPECT_SOFTWARE") != nullptr; }

    UIBuilder builder;
    ViewComp comp{"VIEW"};
    RedWidget* widget = nullptr;
};

// The frames draw at the largest scale of all displays, never below 1,
// whichever display the editor is on.
TEST(ViewCompDisplayScale, TheLargestScaleAmongTheDisplaysAtLeastOne)
{
    const auto displays = [](const std::vector<double>& scales) {
        juce::Array<juce::Displays::Display> list;
        for (double s : scales) {
            juce::Displays::Display d{};
            d.scale = s;
            list.add(d);
        }
        return list;
    };
    struct Case
    {
        std::vector<double> scales;
        float expected;
    };
    for (const Case& c : {Case{{1.0, 2.0}, 2.0f}, Case{{1.5, 1.25}, 1.5f}, Case{{0.5}, 1.0f}, Case{{}, 1.0f}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_FLOAT_EQ(ViewComp::LargestDisplayScale(displays(c.scales)), c.expected);
    }
}

TEST_F(ViewCompGLTest, FramesRenderTheOpenGLWidgetsUntilRenderingIsSwitchedOff)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    widget->animated = true;
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() >= 5; })) << "no frames";
    ASSERT_TRUE(PumpUntil([&] { return widget->renders.load() > 0; }));
    EXPECT_EQ(widget->centre.load(), 0xffff0000u);
    EXPECT_FLOAT_EQ(widget->GetRenderContext()->mDisplayScale,
                    ViewComp::LargestDisplayScale(juce::Desktop::getInstance().getDisplays().displays));
    EXPECT_FALSE(view->GetOpenGLVersion().empty());
    EXPECT_FALSE(view->NeedsSoftwarePaint());

    comp.Invoke<void(int)>("SetOpenGLRendering", 1);
    PumpUntil([] { return false; }, 100);  // a frame under way may still finish
    const uint64_t stopped = comp.GetRenderedFrameCount();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(comp.GetRenderedFrameCount(), stopped);
    comp.Invoke<void(int)>("SetOpenGLRendering", 0);
    EXPECT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() > stopped; }));
}

// A frame is drawn only when something changed: a painted component was
// repainted, an OpenGL widget was shown or asked for one. A view at rest,
// OpenGL widget shown or not, draws none; a widget that asks from every
// frame is drawn at the frame rate, no faster.
TEST_F(ViewCompGLTest, FramesOnlyWhenSomethingOnScreenChanged)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    widget->setVisible(false);
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return comp.HasRenderedFrame(); })) << "no first frame";
    // The start-up paints (and a late expose from a busy X server) end; with
    // nothing changing, a quiet window of 300 ms follows. Frames at 50 fps
    // would bring about 15 frames into every window.
    const auto quietWindow = [&](uint64_t& settled) {
        bool quiet = false;
        for (int window = 0; window < 10 && !quiet; ++window)
        {
            PumpUntil([] { return false; }, 300);
            const uint64_t now = comp.GetRenderedFrameCount();
            quiet = now == settled;
            settled = now;
        }
        return quiet;
    };
    uint64_t settled = comp.GetRenderedFrameCount();
    EXPECT_TRUE(quietWindow(settled)) << "frames while nothing changed";
    EXPECT_EQ(widget->renders.load(), 0);

    comp.repaint(0, 0, 20, 20);
    EXPECT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() > settled; })) << "no frame for a repaint";

    widget->setVisible(true);
    EXPECT_TRUE(PumpUntil([&] { return widget->renders.load() > 0; })) << "the widget shown was not drawn";
    settled = comp.GetRenderedFrameCount();
    EXPECT_TRUE(quietWindow(settled)) << "frames while the widget shown stayed the same";

    const int renders = widget->renders.load();
    widget->TriggerOpenGLRepaint();
    EXPECT_TRUE(PumpUntil([&] { return widget->renders.load() > renders; })) << "no frame for the widget's request";

    widget->animated = true;
    widget->TriggerOpenGLRepaint();
    const uint64_t before = comp.GetRenderedFrameCount();
    const double start = juce::Time::getMillisecondCounterHiRes();
    PumpUntil([] { return false; }, 1000);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const auto frames = static_cast<double>(comp.GetRenderedFrameCount() - before);
    EXPECT_GE(frames, 5.0) << "an animated widget was not drawn again";
    EXPECT_LE(frames, ViewComp::kFrameRate * seconds * 1.5 + 3) << "faster than the frame rate";
    widget->animated = false;
}

// On a view at rest the frame clock stops, and a request is drawn at once,
// not with the clock's next tick: at one frame a second, a request made just
// after a tick would otherwise wait most of a second. A request within an
// interval of that frame waits for the interval to pass. How soon the frame
// reaches the screen is the machine's business: the clock tells which of
// its events triggered each frame. An exposure of the window (the X server
// sends them late on a busy machine) brings a frame of the toolkit's own,
// drawn at once: a round with one is not the requests' alone and is made
// again.
TEST_F(ViewCompGLTest, ARequestOnAViewAtRestIsDrawnWithoutWaitingForATick)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    comp.SetFrameLimit(1);
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return comp.HasRenderedFrame(); })) << "no first frame";
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    constexpr int kRounds = 3;
    constexpr int kMaxExposedRounds = 5;
    int exposedRounds = 0;
    for (int round = 0; round < kRounds;)
    {
        SCOPED_TRACE(round);
        ASSERT_LE(exposedRounds, kMaxExposedRounds) << "exposures of the window came in every round";
        // The view rests: a second and a bit with no new frame, the clock stopped.
        uint64_t frames = comp.GetRenderedFrameCount();
        double lastFrame = now();
        ASSERT_TRUE(PumpUntil([&] {
            if (comp.GetRenderedFrameCount() != frames)
            {
                frames = comp.GetRenderedFrameCount();
                lastFrame = now();
            }
            return now() - lastFrame > 1050.0 && !comp.IsFrameClockRunning();
        })) << "the view never came to rest";

        const uint64_t exposures = comp.GetExposures();
        const double asked = now();
        const uint64_t onRequest = comp.GetFramesTriggeredOnRequest();
        widget->TriggerOpenGLRepaint();
        ASSERT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() > frames; })) << "no frame for the request";
        const uint64_t firstOnRequest = comp.GetFramesTriggeredOnRequest();

        // A second request at once: drawn a whole interval after the first.
        const uint64_t first = comp.GetRenderedFrameCount();
        widget->TriggerOpenGLRepaint();
        ASSERT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() > first; })) << "no frame for the second request";
        const double secondDrawn = now();
        // The toolkit's frame for an exposure is counted only once the
        // message thread has handled the exposure (the frames hold its lock).
        if (comp.GetExposures() != exposures)
        {
            ++exposedRounds;
            continue;
        }
        EXPECT_EQ(firstOnRequest, onRequest + 1) << "the request waited for the frame clock's tick";
        EXPECT_GE(secondDrawn - asked, 900.0) << "two frames within one interval";
        ++round;
    }
}

// Every drawn frame reaches the recorder from the OpenGL thread: the whole
// frame, its wait for the render lock, the painting of the components, the
// rest of the drawing, the toolkit's buffer swap after it, and the GPU time
// of the drawing once the GPU has measured one, which is also the first
// onscreen paint.
TEST_F(ViewCompGLTest, DrawnFramesReachTheRecorderWithTheirTimes)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    using namespace Korvane::JuceKorvaneLib::Performance;
    PerformanceManagerImpl recorder;
    const char* unit = nullptr;
    float seconds = 0.0f;
    EXPECT_FALSE(recorder.GetNamedValue("First onscreen paint", &unit, &seconds));
    comp.SetPerformanceManager(&recorder);
    widget->animated = true;
    const double opened = juce::Time::getMillisecondCounterHiRes();
    auto view = Open();
    RenderStatistics frames[100];
    std::size_t count = 0;
    ASSERT_TRUE(PumpUntil([&] {
        count = recorder.CopyRenderHistory(frames);
        return count >= 5 && frames[count - 1].gpu > 0.0f;
    })) << count << " frames, the last with a GPU time of " << (count > 0 ? frames[count - 1].gpu : 0.0f);
    // Times are in milliseconds: no frame lasts longer than the wait for them all.
    const double waited = juce::Time::getMillisecondCounterHiRes() - opened;
    for (std::size_t i = 0; i < count; ++i)
    {
        const RenderStatistics& f = frames[i];
        EXPECT_GT(f.renderOpenGL, 0.0f) << i;
        EXPECT_GE(f.messageManagerLock, 0.0f) << i;
        // The painting of the components is timed in every frame.
        EXPECT_GT(f.repaint, 0.0f) << i;
        // Every frame is swapped onto the window, and that takes time.
        EXPECT_GT(f.swapBuffers, 0.0f) << i;
        // The parts lie within the whole frame (a rounding of each aside).
        EXPECT_GE(f.renderFrame + 1e-3f, f.messageManagerLock + f.repaint + f.renderOpenGL + f.swapBuffers) << i;
        EXPECT_LE(f.renderFrame, waited) << i;
        EXPECT_GE(f.gpu, 0.0f) << i;
        EXPECT_EQ(f.first, 0.0f) << i;
    }
    ASSERT_TRUE(recorder.GetNamedValue("First onscreen paint", &unit, &seconds));
    EXPECT_EQ(std::string(unit, 2), std::string("s\0", 2));
    EXPECT_GT(seconds, 0.0f);
    view.reset();
    comp.SetPerformanceManager(nullptr);
}

// Repaints between two frames go into the next frame: a component repainted
// every 4 ms keeps the frames at the frame limit (the toolkit's context on
// its own adds a frame for each repaint), and its last look is on screen.
TEST_F(ViewCompGLTest, RepaintsJoinTheNextFrameAtTheFrameLimit)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    ColourPatch* patch = AddPatch(comp, {120, 30, 40, 40});
    const juce::uint32 shown[] = {0x00c060, 0xc03000};
    int round = 0;
    for (const int limit : {ViewComp::kFrameRate, 10})
    {
        SCOPED_TRACE(limit);
        comp.SetFrameLimit(limit);
        auto view = Open();
        ASSERT_TRUE(PumpUntil([&] { return comp.HasRenderedFrame(); })) << "no frames";
        patch->StartChanging(4);
        const uint64_t framesBefore = comp.GetRenderedFrameCount();
        const int ticksBefore = patch->ticks;
        const double start = juce::Time::getMillisecondCounterHiRes();
        PumpUntil([] { return false; }, 1500);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const auto frames = static_cast<double>(comp.GetRenderedFrameCount() - framesBefore);
        const int repaints = patch->ticks - ticksBefore;
        // A slow machine renders fewer frames, never more: the bound leaves
        // room for timer jitter and a late expose, and lies far below the
        // frames that one per repaint would add.
        EXPECT_LE(frames, limit * seconds * 1.5 + 3) << repaints << " repaints in " << seconds << " s";
        EXPECT_GT(frames, 0.0);
        EXPECT_GT(repaints, frames) << "the repaints did not outnumber the frames";

        const juce::uint32 colour = shown[round++];
        patch->Show(juce::Colour(0xff000000u | colour));
        juce::uint32 seen = 0;
        PumpUntil([&] {
            seen = ReadWindowPixel(view->getWindowHandle(), 140, 50);
            return seen == colour;
        });
        EXPECT_EQ(seen, colour) << "the last repaint never reached the screen";
    }
}

// The OpenGL widgets draw with four samples per pixel, into a buffer of the
// view's own whose changed part each frame resolves into the window; the
// window's buffer holds one sample per pixel, so that a buffer swap copies it
// as it is (a multisampled window has every swap resolve all of it).
TEST_F(ViewCompGLTest, TheWidgetsDrawMultisampledAndTheWindowHoldsOneSamplePerPixel)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    // As the product's view: no background painted over the widget.
    comp.SetBackgroundColour(juce::Colour(0x00000000u));
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return widget->renders.load() > 0; })) << "the widget was not drawn";
    EXPECT_EQ(widget->targetSamples.load(), 4);
    EXPECT_EQ(widget->windowSamples.load(), 1);
    EXPECT_EQ(widget->centre.load(), 0xffff0000u);
    juce::uint32 seen = 0;
    EXPECT_TRUE(PumpUntil([&] {
        seen = ReadWindowPixel(view->getWindowHandle(), 70, 40);
        return seen == 0xff0000u;
    })) << "the widget never reached the window: " << std::hex << seen;
}

// A widget that makes a toolkit frame buffer as it draws leaves the widgets
// drawn after it drawing into the frame, and they reach the window.
TEST_F(ViewCompGLTest, TheWidgetsDrawnAfterOneThatMakesAFrameBufferReachTheWindow)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    comp.SetBackgroundColour(juce::Colour(0x00000000u));
    auto* maker = new FrameBufferMaker();
    maker->setBounds(110, 30, 20, 20);
    comp.addAndMakeVisible(maker);
    comp.AddSmartChild(maker);
    maker->AttachToParentRenderContext();
    auto* after = new RedWidget();
    after->setBounds(140, 60, 40, 20);
    comp.addAndMakeVisible(after);
    comp.AddSmartChild(after);
    after->AttachToParentRenderContext();
    maker->animated = true;
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return maker->renders.load() > 3 && after->renders.load() > 3; }))
        << "the widgets were not drawn";
    juce::uint32 seen = 0;
    EXPECT_TRUE(PumpUntil([&] {
        seen = ReadWindowPixel(view->getWindowHandle(), 160, 70);
        return seen == 0xff0000u;
    })) << "the widget after the maker never reached the window: " << std::hex << seen;
    maker->animated = false;
}

// A translucent overlay colour tints what the widget drew: half black over
// red shows dark red, not the overlay colour alone.
TEST_F(ViewCompGLTest, ATranslucentOpenGLOverlayTintsWhatTheWidgetDrew)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    comp.SetBackgroundColour(juce::Colour(0x00000000u));
    widget->SetOpenGLOverlayColour(0x80000000u);
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return widget->renders.load() > 0; })) << "the widget was not drawn";
    juce::uint32 seen = 0;
    const auto tinted = [](juce::uint32 rgb) {
        const juce::uint32 red = (rgb >> 16) & 0xffu, green = (rgb >> 8) & 0xffu, blue = rgb & 0xffu;
        return red >= 0x60u && red <= 0xa0u && green < 0x10u && blue < 0x10u;
    };
    EXPECT_TRUE(PumpUntil([&] {
        seen = ReadWindowPixel(view->getWindowHandle(), 70, 40);
        return tinted(seen);
    })) << "the overlay did not tint the widget: " << std::hex << seen;
}

// Where the renderer keeps the window's buffer between frames, a frame
// redraws what changed alone and the rest of the window keeps its look: a
// repaint far from the OpenGL widget does not draw the widget again, a
// painted patch moved off a part of the widget shows that part drawn again,
// and the widget's own request redraws its area alone.
TEST_F(ViewCompGLTest, AFrameRedrawsOnlyWhatChangedAndTheRestStaysOnScreen)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    // As the product's view: no background painted over the widgets.
    comp.SetBackgroundColour(juce::Colour(0x00000000u));
    auto* far = new ColourPatch();
    far->setBounds(130, 30, 40, 40);
    comp.addAndMakeVisible(far);
    comp.AddSmartChild(far);
    auto* over = new ColourPatch();
    over->setBounds(80, 40, 30, 40);
    over->Show(juce::Colour(0xffc03000u));
    comp.addAndMakeVisible(over);
    comp.AddSmartChild(over);
    auto view = Open();
    const auto pixel = [&](int x, int y) { return ReadWindowPixel(view->getWindowHandle(), x, y); };
    ASSERT_TRUE(PumpUntil([&] {
        return comp.HasRenderedFrame() && pixel(70, 40) == 0xff0000u && pixel(85, 45) == 0xc03000u;
    })) << "the widget and the patch over it never showed: " << std::hex << pixel(70, 40) << " " << pixel(85, 45);
    if (!comp.DrawsChangedPartsOnly())
        GTEST_SKIP() << "the renderer may give a swapped buffer back with any content";
    // The start-up frames end: a quiet window of 300 ms with the frame clock
    // stopped at its end (nothing gathered or asked for).
    uint64_t frames = comp.GetRenderedFrameCount();
    for (int window = 0; window < 10; ++window)
    {
        PumpUntil([] { return false; }, 300);
        if (std::exchange(frames, comp.GetRenderedFrameCount()) == frames && !comp.IsFrameClockRunning())
            break;
    }
    const juce::Rectangle<int> widgetArea = widget->getBounds();

    // Far from the widget: the patch's area is drawn, the widget is not.
    int renders = widget->renders.load();
    far->Show(juce::Colour(0xff00c060u));
    ASSERT_TRUE(PumpUntil([&] { return pixel(150, 50) == 0x00c060u; })) << "the repaint never reached the screen";
    juce::Rectangle<int> drawn = comp.GetLastFrameArea();
    EXPECT_TRUE(far->getBounds().expanded(2).contains(drawn)) << drawn.toString();
    EXPECT_FALSE(drawn.intersects(widgetArea)) << drawn.toString();
    EXPECT_EQ(widget->renders.load(), renders) << "the widget was drawn again for a repaint far from it";
    EXPECT_EQ(pixel(70, 40), 0xff0000u) << "the widget left the screen";

    // The patch over the widget's lower right corner moved down off it: the
    // corner is drawn again and shows the widget; the rest of the widget,
    // outside the frame's area, keeps its red, the far patch its colour.
    renders = widget->renders.load();
    over->setTopLeftPosition(80, 60);
    ASSERT_TRUE(PumpUntil([&] { return pixel(95, 95) == 0xc03000u; })) << "the moved patch never showed";
    drawn = comp.GetLastFrameArea();
    EXPECT_TRUE(drawn.intersects(widgetArea)) << drawn.toString();
    EXPECT_FALSE(drawn.contains(widgetArea)) << drawn.toString();
    EXPECT_GT(widget->renders.load(), renders) << "the widget uncovered was not drawn again";
    EXPECT_EQ(pixel(85, 45), 0xff0000u) << "the corner uncovered does not show the widget";
    EXPECT_EQ(pixel(60, 35), 0xff0000u);
    EXPECT_EQ(pixel(85, 35), 0xff0000u);
    EXPECT_EQ(pixel(150, 50), 0x00c060u);

    // The widget's request: its own area.
    renders = widget->renders.load();
    widget->TriggerOpenGLRepaint();
    ASSERT_TRUE(PumpUntil([&] { return widget->renders.load() > renders; })) << "no frame for the widget's request";
    drawn = comp.GetLastFrameArea();
    EXPECT_TRUE(widgetArea.expanded(3).contains(drawn)) << drawn.toString();
    EXPECT_EQ(pixel(150, 50), 0x00c060u);
    EXPECT_EQ(pixel(95, 95), 0xc03000u);
}

// Three editors of one process opened, moved into new windows (as a host's
// window takes an editor) and closed together, quickly and many times: their
// contexts share the toolkit's render thread, and a context destroyed while
// still current there brought that thread down at its next switch to another
// context. Afterwards the editors still render.
TEST_F(ViewCompGLTest, EditorsOpenedAndClosedTogetherQuicklyKeepRendering)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    struct Editor
    {
        Editor()
        {
            comp.setSize(200, 120);
            widget->setBounds(50, 30, 40, 20);
            comp.addAndMakeVisible(widget);
            comp.AddSmartChild(widget);
            widget->AttachToParentRenderContext();
        }
        std::unique_ptr<BaseView> Open(UIBuilder& builder, int x)
        {
            auto view = std::make_unique<BaseView>(&builder, &comp, true);
            view->setBounds(x, 0, 200, 120);
            view->addToDesktop(0);
            view->setVisible(true);
            comp.AttachToBaseView(view.get());
            return view;
        }
        ViewComp comp{"VIEW"};
        RedWidget* widget = new RedWidget();
    };
    Editor editors[3];
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        std::unique_ptr<BaseView> views[3];
        for (int i = 0; i < 3; ++i)
            views[i] = editors[i].Open(builder, i * 210);
        PumpUntil([] { return false; }, cycle % 4 * 5);
        // A host's window takes the editor: the base view gets a new window.
        for (auto& view : views)
        {
            view->removeFromDesktop();
            view->addToDesktop(0);
        }
        PumpUntil([] { return false; }, cycle % 3 * 5);  // closed at once, or while the contexts start
    }
    for (Editor& editor : editors)
    {
        editor.widget->animated = true;
        auto view = editor.Open(builder, 0);
        const int before = editor.widget->renders.load();
        EXPECT_TRUE(PumpUntil([&] { return editor.widget->renders.load() >= before + 3; })) << "no frames";
        EXPECT_EQ(editor.widget->centre.load(), 0xffff0000u);
    }
}

// A view component whose context creation on the render thread waits until
// the test lets it go, as on a busy machine.
class HeldBackViewComp : public ViewComp
{
public:
    HeldBackViewComp() : ViewComp("VIEW") {}
    void newOpenGLContextCreated() override
    {
        entered.store(true);
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ViewComp::newOpenGLContextCreated();
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

// The editor shrinks while its context is still being created on the render
// thread: once the context runs, the window shows the view at its new size
// (the first frame of the context alone left the window as it was).
TEST_F(ViewCompGLTest, AViewResizedWhileItsContextStartsIsShownAtItsNewSize)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    HeldBackViewComp held;
    held.setSize(200, 120);
    ColourPatch* patch = AddPatch(held, {120, 60, 60, 40});
    patch->Show(juce::Colour(0xff3060c0u));
    auto view = Open(held);
    const auto release = juce::ScopeGuard{[&] { held.released.store(true); }};
    ASSERT_TRUE(PumpUntil([&] { return held.entered.load(); })) << "the context never started";

    // The smaller size, with the patch moved into it and recoloured.
    view->setBounds(0, 0, 100, 60);
    held.setBounds(0, 0, 100, 60);
    patch->setBounds(20, 10, 60, 40);
    patch->Show(juce::Colour(0xff40c020u));
    PumpUntil([] { return false; }, 200);  // the repaints are gathered meanwhile
    held.released.store(true);

    juce::uint32 seen = 0;
    const bool shown = PumpUntil([&] {
        seen = ReadWindowPixel(view->getWindowHandle(), 50, 30);
        return seen == 0x40c020u;
    });
    EXPECT_TRUE(shown) << "the window shows " << std::hex << seen;
    EXPECT_GE(held.GetRenderedFrameCount(), 2u);
    held.ReleaseOpenGLContext();
}

// The view has its context before it goes on the desktop, as an editor
// built before the host gives it a window. The context's first frame may be
// drawn while that window cannot show it (the host's own window not yet on
// screen), and the exposure of the window appearing is then all that asks
// for it again: the view hears the exposures of its new window from the
// moment it has one, not from the frame clock's next tick, which may come
// after the exposure.
TEST_F(ViewCompGLTest, TheExposuresOfTheViewsNewWindowAreHeardBeforeAnyFrame)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    auto view = std::make_unique<BaseView>(&builder, &comp, true);
    view->setBounds(0, 0, 200, 120);
    comp.AttachToBaseView(view.get());
    ASSERT_NE(comp.GetOpenGLContext(), nullptr);
    const uint64_t before = comp.GetExposures();

    // On the desktop, and exposed before any posted message or timer runs.
    view->addToDesktop(0);
    view->setVisible(true);
    ExposeWindow(view->getWindowHandle());
    HandleToolkitXEvents();
    EXPECT_GT(comp.GetExposures(), before) << "the exposure of the new window went unheard";
    view.reset();
}

// A view component whose render thread is marked while it draws a frame:
// the X errors reported to that thread meanwhile come from the frame's own
// calls, not from the toolkit's steps around it.
class MarkedFramesViewComp : public ViewComp
{
public:
    MarkedFramesViewComp() : ViewComp("VIEW") {}
    void renderOpenGL() override
    {
        XErrorCount::MarkThread(true);
        ViewComp::renderOpenGL();
        XErrorCount::MarkThread(false);
    }
};

// The host destroys its window, and the window the frames draw into with it,
// between two frames. The next frame asks for the size of a window that is
// gone: the answer (an error) comes back to the frame itself, never through
// Xlib's error handler. Through the handler the frame would hold the
// display's lock across the question, and another thread of the connection
// that hands an earlier error to the handler takes that lock first, while
// the frame waits for that thread: the editor hangs, and the host's close
// with it. The editor then closes.
TEST_F(ViewCompGLTest, AFrameAfterTheHostDestroyedItsWindowGetsNoXErrorAndTheEditorCloses)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    MarkedFramesViewComp marked;
    marked.setSize(200, 120);
    auto* red = new RedWidget();
    red->setBounds(50, 30, 40, 20);
    marked.addAndMakeVisible(red);
    marked.AddSmartChild(red);
    red->AttachToParentRenderContext();
    auto view = Open(marked);
    ASSERT_TRUE(PumpUntil([&] { return red->renders.load() >= 1; })) << "no first frame";

    const XErrorCount errors;
    ASSERT_GE(DestroyChildWindows(view->getWindowHandle()), 1) << "no window of the context";
    const int before = red->renders.load();
    const bool drawn = PumpUntil([&] {
        red->TriggerOpenGLRepaint();
        return red->renders.load() >= before + 2;
    });
    ASSERT_TRUE(drawn) << "no frame after the window went";
    EXPECT_EQ(errors.OnMarkedThreads(), 0)
        << "X errors of the frames' own calls reached the error handler, the last of request "
        << errors.LastMarkedRequest() << " (" << errors.All() << " in all)";
    view.reset();
    EXPECT_EQ(marked.GetOpenGLContext(), nullptr);
}

TEST_F(ViewCompGLTest, OpeningsKeepTheComponentAndReloadTheShaders)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    for (int opening = 0; opening < 3; ++opening)
    {
        auto view = Open();
        EXPECT_EQ(comp.getParentComponent(), view.get());
        ASSERT_TRUE(PumpUntil([&] { return widget->programLoaded.load(); })) << "opening " << opening;
        EXPECT_FALSE(comp.GetRootRenderContext().GetCurrentShader().empty());
        view.reset();
        EXPECT_EQ(comp.GetOpenGLContext(), nullptr);
        EXPECT_FALSE(comp.HasRenderedFrame());
        EXPECT_FALSE(comp.GetRootRenderContext().HasProgram("common/Segments"));
        EXPECT_EQ(comp.GetChild("red", false), widget);
    }
}

// The ActionClock, driven by the test while alive.
struct DrivenActionClock
{
    DrivenActionClock() { ActionClock::SetSource([this] { return nowNs.load(); }); }
    ~DrivenActionClock() { ActionClock::Reset(); }
    void AdvanceMs(int64_t ms) { nowNs += ms * 1000000; }
    std::atomic<int64_t> nowNs{1000000000};
};

// A view component whose context the toolkit starts and never tells of, as
// when the native context cannot be made current on the render thread: the
// toolkit then gives each frame up and the renderer hears nothing. Its
// frames draw nothing; they are counted.
class UnreportedContextViewComp : public ViewComp
{
public:
    UnreportedContextViewComp() : ViewComp("VIEW") {}
    void newOpenGLContextCreated() override
    {
        // Not left current on the shared render thread (see ViewComp).
        juce::OpenGLContext::deactivateCurrentContext();
    }
    void renderOpenGL() override { ++frames; }
    std::atomic<int> frames{0};
};

// A context that never starts keeps the editor waiting until the deadline
// and no longer: then the editor logs the failure, lets the context go and
// paints its components in software onto the window.
TEST_F(ViewCompGLTest, AContextThatNeverStartsFallsBackToSoftwarePaintingAtTheDeadline)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    DrivenActionClock clock;
    LogCapture log;
    UnreportedContextViewComp silent;
    silent.setSize(200, 120);
    AddPatch(silent, {120, 30, 40, 40})->Show(juce::Colour(0xff3060c0u));
    auto view = Open(silent);
    ASSERT_TRUE(PumpUntil([&] { return silent.IsAwaitingOpenGLContext(); })) << "the start was never watched";

    // Just short of the deadline: the watch keeps asking for frames (each
    // of its ticks asks for one) and keeps the context.
    clock.AdvanceMs(ViewComp::kContextStartDeadlineMs - 1);
    const int before = silent.frames.load();
    ASSERT_TRUE(PumpUntil([&] { return silent.frames.load() >= before + 3; })) << "no frames asked for meanwhile";
    EXPECT_NE(silent.GetOpenGLContext(), nullptr) << "given up before the deadline";
    EXPECT_TRUE(silent.IsAwaitingOpenGLContext());
    EXPECT_EQ(log.Count("glGetString returned nullptr"), 0);

    clock.AdvanceMs(1);
    ASSERT_TRUE(PumpUntil([&] { return silent.GetOpenGLContext() == nullptr; })) << "the context was kept";
    EXPECT_FALSE(silent.IsAwaitingOpenGLContext());
    EXPECT_EQ(log.Count("glGetString returned nullptr"), 1);
    EXPECT_TRUE(view->NeedsSoftwarePaint());
    juce::uint32 seen = 0;
    EXPECT_TRUE(PumpUntil([&] {
        seen = ReadWindowPixel(view->getWindowHandle(), 140, 50);
        return seen == 0x3060c0u;
    })) << "the window does not show the components painted in software: " << std::hex << seen;
    EXPECT_EQ(log.Count("glGetString returned nullptr"), 1);
}

// A context that has started is never given up for the time it took, however
// long after its start the clock stands.
TEST_F(ViewCompGLTest, AContextThatStartedIsKeptLongAfterTheDeadline)
{
    if (ExpectSoftware())
        GTEST_SKIP() << "run for the software fall-back";
    DrivenActionClock clock;
    LogCapture log;
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return !view->GetOpenGLVersion().empty(); })) << "the version was never read";
    EXPECT_FALSE(comp.IsAwaitingOpenGLContext());
    clock.AdvanceMs(int64_t{3600} * 1000);
    for (int request = 0; request < 3; ++request)
    {
        const int renders = widget->renders.load();
        widget->TriggerOpenGLRepaint();
        ASSERT_TRUE(PumpUntil([&] { return widget->renders.load() > renders; })) << "no frame " << request;
    }
    EXPECT_NE(comp.GetOpenGLContext(), nullptr);
    EXPECT_EQ(log.Count("glGetString returned nullptr"), 0);
    EXPECT_FALSE(view->NeedsSoftwarePaint());
}

TEST_F(ViewCompGLTest, OldOpenGLFallsBackToSoftwarePainting)
{
    if (!ExpectSoftware())
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=1.4 and QV_EXPECT_SOFTWARE";
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("gui", kLogDebug);
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return !view->GetOpenGLVersion().empty(); })) << "the version was never read";
    EXPECT_EQ(view->GetOpenGLVersion().substr(0, 3), "1.4");
    ASSERT_TRUE(PumpUntil([&] { return comp.GetOpenGLContext() == nullptr; }));
    EXPECT_TRUE(log.Contains("Found OpenGl version : 1"));
    // The editor still paints, in software.
    const juce::Image image = view->createComponentSnapshot(view->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0xEE);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(widget->renders.load(), 0);
}

}  // namespace

}  // namespace WidgetTest
