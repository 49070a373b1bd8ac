// OpenGL drawing in a real context: a window on the X display (Xvfb with
// Mesa's llvmpipe in CI). These tests fail, never skip, without a display.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>

#include "GraphicsTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

using namespace Korvane::JuceKorvaneLib;
namespace GL = Korvane::JuceKorvaneLib::OpenGLGraphicalUtility;
using namespace juce::gl;

// The toolkit's dispatch of one pending message (its modal loops are off in this build).
namespace juce {
// Declared by hand so that PumpUntil can call it. Name, namespace and parameter must match the
// toolkit's definition, or the program does not link.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace {

// Side of the square window and of the off-screen buffers, in pixels. Drawing coordinates run from
// 0 to 64 with y upward, so the last pixel in each direction is 63.
constexpr int kSize = 64;

// What a plug-in host does before it loads an editor: Xlib made thread-safe
// (the OpenGL thread talks to the display too) and X errors reported instead
// of ending the process (without a window manager some atoms do not exist).
int ReportXError(Display*, XErrorEvent* e)
{
    std::fprintf(stderr, "X error %d on request %d\n", e->error_code, e->request_code);
    return 0;
}
// The initialiser of this namespace constant runs before the tests start. That matters because
// XInitThreads has to come before any other Xlib call of the process.
const bool kXReady = [] {
    XInitThreads();
    XSetErrorHandler(ReportXError);
    return true;
}();

// Carries one job at a time from the test to the OpenGL thread. RunOnGL stores it in pending, and
// the next frame takes it out, runs it and raises done. A job stored before the previous one was
// taken would replace it, so the sender has to wait for done.
struct Renderer : juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override { ready = true; }
    void renderOpenGL() override
    {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Swapping leaves pending empty, so the following frames do not run the job again, and
            // the lock is already released while the job runs.
            job.swap(pending);
        }
        if (job) {
            job();
            // Raised after the job has returned, so a thread that reads true also sees everything
            // the job wrote.
            done = true;
        }
    }
    void openGLContextClosing() override {}
    std::mutex mutex;
    std::function<void()> pending;
    std::atomic<bool> ready{false}, done{false};
};

// Opens a window with its own OpenGL context for each test. The test body stays on the message
// thread, and what touches OpenGL goes through RunOnGL, directly or by way of DrawOffscreen and
// DrawOnScreen. Jobs can capture locals of the test by reference because RunOnGL waits for them,
// up to the ten seconds of PumpUntil.
class OpenGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the OpenGL tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        CLog::GetInstance().SetCategoryLevel("description", kLogDebug);
        window.setBounds(0, 0, kSize, kSize);
        window.setOpaque(true);
        window.addToDesktop(0);
        window.setVisible(true);
        juce::OpenGLPixelFormat format;
        // The window's buffer needs these bits for DrawThroughStencil, which is why the stencil
        // test draws on the screen.
        format.stencilBufferBits = 8;
        // JUCE expects the pixel format and the renderer to be set before the context is attached.
        context.setPixelFormat(format);
        context.setRenderer(&renderer);
        // Without component painting a frame holds only what the jobs draw.
        context.setComponentPaintingEnabled(false);
        context.setContinuousRepainting(true);
        context.attachTo(window);
        // The context is created on another thread after attachTo has returned, so messages are
        // pumped until the renderer reports it. Jobs sent earlier would have no frame to run in.
        ASSERT_TRUE(PumpUntil([this] { return renderer.ready.load(); })) << "no OpenGL context was created";
        render.mOpenGLContext = &context;
    }
    // GoogleTest calls this even after a failed assertion in SetUp. The ready flag then tells
    // whether a render thread exists that could run the release.
    void TearDown() override
    {
        // The programs belong to the context: release them on its thread.
        if (renderer.ready)
            RunOnGL([this] { render.ReleaseShaders(); });
        // Rendering stops here, while the renderer and the window that the context uses still
        // exist.
        context.detach();
    }
    // Waits by dispatching messages, not by blocking, since the window and the context may need
    // this thread's messages to make progress. It gives up after ten seconds and reports whether
    // the condition holds.
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (!condition() && juce::Time::getMillisecondCounter() < end) {
            // With no message waiting, a pause of a millisecond keeps the loop from using a whole
            // processor core.
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::sleep(1);
        }
        // Asked once more, so that a condition met right at the deadline still counts.
        return condition();
    }
    void RunOnGL(std::function<void()> job)
    {
        // Cleared before the job is handed over. In the opposite order a job that had already run
        // could have its flag wiped out, and the wait would last until the time limit.
        renderer.done = false;
        {
            const std::lock_guard<std::mutex> lock(renderer.mutex);
            renderer.pending = std::move(job);
        }
        context.triggerRepaint();
        // A failed assertion leaves only this helper, not the calling test, which goes on with
        // whatever values its variables had before the job.
        ASSERT_TRUE(PumpUntil([this] { return renderer.done.load(); })) << "the render thread did not run the job";
    }
    // RGBA bytes of the bound frame buffer, bottom row first.
    static std::vector<juce::uint8> ReadBack()
    {
        // Four bytes per pixel: 64 x 64 x 4 = 16384 bytes.
        std::vector<juce::uint8> pixels(kSize * kSize * 4);
        // An alignment of 1 rules out padding between rows, which the index formula in At relies
        // on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Turns a position into a byte offset: pixel (2, 1) starts at (1 x 64 + 2) x 4 = 264. Since
    // row 0 is the bottom one, y here is the same y the drawing used.
    static juce::Colour At(const std::vector<juce::uint8>& p, int x, int y)
    {
        const auto* q = &p[static_cast<std::size_t>((y * kSize + x) * 4)];
        return juce::Colour(q[0], q[1], q[2], q[3]);
    }
    // The pixel projection that the drawing functions expect: modelview only.
    static void PixelProjection()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glOrtho(0, kSize, 0, kSize, -1, 1);
    }
    // Draws into a fresh frame buffer and reads it back.
    std::vector<juce::uint8> DrawOffscreen(const std::function<void()>& draw)
    {
        std::vector<juce::uint8> pixels;
        RunOnGL([&] {
            // The buffer is created, used and released inside the one job, because its OpenGL
            // objects need the context that is active on the render thread.
            auto fb = std::make_unique<juce::OpenGLFrameBuffer>();
            fb->initialise(context, kSize, kSize);
            GL::RenderToFrameBuffer(
                &fb,
                [&] {
                    PixelProjection();
                    draw();
                    // The drawing may leave another frame buffer bound, so the target is bound
                    // again before its pixels are read.
                    glBindFramebuffer(GL_FRAMEBUFFER, fb->getFrameBufferID());
                    pixels = ReadBack();
                },
                juce::Colour(0x00000000));
            fb->release();
        });
        return pixels;
    }
    // Draws into the window's own buffer, which has a stencil, and reads it back.
    std::vector<juce::uint8> DrawOnScreen(const std::function<void()>& draw)
    {
        std::vector<juce::uint8> pixels;
        RunOnGL([&] {
            // Name 0 is the window's own buffer.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, kSize, kSize);
            // A scissor rectangle still in force would limit the clear below to a part of the
            // window.
            glDisable(GL_SCISSOR_TEST);
            // Clearing to alpha 0 lets the tests take a zero alpha as "nothing drawn here".
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            PixelProjection();
            draw();
            glFinish();
            pixels = ReadBack();
        });
        return pixels;
    }

    // The order of the members matters. The toolkit is built first and destroyed last, and the
    // context is destroyed before the window it was attached to.
    juce::ScopedJuceInitialiser_GUI gui;
    GraphicsTest::LogCapture log;
    juce::Component window;
    juce::OpenGLContext context;
    Renderer renderer;
    RootRenderContext render;
};

TEST_F(OpenGLTest, ShapesLandWhereTheyAreDrawn)
{
    const auto p = DrawOffscreen([] {
        // The quad covers 4 to 19 in both directions, so (12, 12) is well inside it. The outline
        // of radius 8 around (44, 12) crosses the row y = 12 at x = 52, where the ring is probed.
        GL::DrawQuad({4, 4, 16, 16}, juce::Colours::red);
        GL::DrawRoundShape({44, 44}, 10, 10, juce::Colours::blue);
        GL::DrawEllipseOutline({44, 12}, 8, 8, juce::Colours::lime, 2);
    });
    ASSERT_EQ(p.size(), static_cast<std::size_t>(kSize * kSize * 4));
    EXPECT_EQ(At(p, 12, 12), juce::Colours::red);
    EXPECT_EQ(At(p, 44, 44), juce::Colours::blue);
    EXPECT_EQ(At(p, 52, 12), juce::Colours::lime);  // on the ring
    EXPECT_EQ(At(p, 44, 12).getAlpha(), 0);          // inside the ring
    EXPECT_EQ(At(p, 30, 30).getAlpha(), 0);
}

// The halo lies on the outer side of a closed outline drawn counter-clockwise
// (y up), the arc band between its two radii and angles, the edge shadow
// darkest at the edges.
TEST_F(OpenGLTest, HalosBandsAndShadowsLandWhereTheyAreDrawn)
{
    const auto halo = DrawOffscreen([] {
        // The first point is repeated at the end to close the square from 20 to 40.
        GL::DrawPolylineHalo({{20, 20}, {40, 20}, {40, 40}, {20, 40}, {20, 20}}, juce::Colours::red,
                             juce::Colours::red);
    });
    // Points one or two pixels outside the square are lit on all four sides. The centre is not,
    // nor are (30, 14) and (46, 30), which lie six pixels out and past the halo's reach.
    const struct
    {
        int x, y;
        bool lit;
    } haloCases[] = {{30, 18, true},  {30, 41, true},  {18, 30, true}, {41, 30, true},
                     {30, 30, false}, {30, 14, false}, {46, 30, false}};
    for (const auto& c : haloCases)
        EXPECT_EQ(At(halo, c.x, c.y) == juce::Colours::red, c.lit) << c.x << ", " << c.y;

    const auto band = DrawOffscreen([] {
        // Both radii get the same colour, so the band is flat and a probe can compare the exact
        // colour.
        GL::DrawArcBand(16, {32, 32}, 10, juce::Colours::blue, 20, juce::Colours::blue, 0.0f,
                        juce::MathConstants<float>::halfPi);
    });
    EXPECT_EQ(At(band, 42, 42), juce::Colours::blue);  // radius 15 at 45 degrees
    EXPECT_EQ(At(band, 34, 34).getAlpha(), 0);         // inside the inner radius
    EXPECT_EQ(At(band, 17, 32).getAlpha(), 0);         // outside the angles

    const auto shadow = DrawOffscreen([] { GL::DrawEdgeShadow(kSize, kSize, 8, 8); });
    const int edge = At(shadow, 0, 32).getAlpha(), inside = At(shadow, 5, 32).getAlpha();
    // The probe is a pixel centre, half a pixel inside the edge. A linear fall from 153 over 8
    // pixels would read about 143 there, which the tolerance of 12 admits.
    EXPECT_NEAR(edge, 153, 12);
    EXPECT_GT(edge, inside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(At(shadow, 32, 32).getAlpha(), 0);
    // The bottom edge must be as dark as the left one.
    EXPECT_NEAR(At(shadow, 32, 0).getAlpha(), edge, 2);
}

TEST_F(OpenGLTest, StencilClipsTheFillToTheStrip)
{
    const auto p = DrawOnScreen([] {
        std::vector<float> strip;
        // The strip follows the row y = 32 while the red quad covers the whole window, so it is
        // the stencil alone that keeps the rows 20 and 40 clear.
        GL::ComputePolylineStrip({{0, 32}, {64, 32}}, 6, strip);
        GL::DrawThroughStencil(strip, [] { GL::DrawQuad({0, 0, kSize, kSize}, juce::Colours::red); },
                               GL_TRIANGLE_STRIP);
    });
    EXPECT_EQ(At(p, 20, 32), juce::Colours::red);
    EXPECT_EQ(At(p, 20, 20).getAlpha(), 0);
    EXPECT_EQ(At(p, 20, 40).getAlpha(), 0);
}

TEST_F(OpenGLTest, ShadersLoadByNameAndAFailingOneIsNotRetried)
{
    bool blurLoaded = false, defaultHasNoProgram = false, missingHasNoProgram = false;
    RunOnGL([&] {
        render.SetShader("common/ConvoBlurX");
        blurLoaded = render.GetCurrentProgram() != nullptr;
        render.SetShader(RootRenderContext::kDefaultShader);
        // The default shader stands for drawing without a program, so null is the right answer
        // here and no failure.
        defaultHasNoProgram = render.GetCurrentProgram() == nullptr;
        render.SetShader("qv/missing");
        // The failed name stays recorded without a program: HasProgram is true while the current
        // program is null. That record is what lets a later request skip the files.
        missingHasNoProgram = render.GetCurrentProgram() == nullptr && render.HasProgram("qv/missing");
    });
    EXPECT_TRUE(blurLoaded);
    EXPECT_TRUE(defaultHasNoProgram);
    EXPECT_TRUE(missingHasNoProgram);
    // Lines are counted, where Contains would only tell that one exists, because the test compares
    // the number before and after the second request.
    auto misses = [this] {
        return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
            return l.find("File not found") != std::string::npos && l.find("missing") != std::string::npos;
        });
    };
    const auto before = misses();
    // Without at least one miss the comparison at the end would hold for a filter that matches
    // nothing.
    EXPECT_GT(before, 0);
    RunOnGL([&] {
        // Switching to the default shader in between makes the second request a real change of
        // shader, so it cannot pass merely because that name was already current.
        render.SetShader(RootRenderContext::kDefaultShader);
        render.SetShader("qv/missing");
    });
    EXPECT_EQ(misses(), before);
}

// A program that does not compile leaves its error log on the standard
// output, ended by a line break, and is not used.
TEST_F(OpenGLTest, AProgramThatDoesNotCompileWritesItsErrorLogToTheStandardOutput)
{
    GraphicsTest::TempFolder folder;
    folder.Write("shaders/qv/broken/vertex.glsl", "void main() { gl_Position = no such thing; }\n");
    folder.Write("shaders/qv/broken/fragment.glsl", "void main() { gl_FragColor = vec4(1.0); }\n");
    Korvane::Resources::GetInstance().AddNewResourcesPath(folder.path.string());
    bool noProgram = false;
    // The capture covers the standard output of the whole process, so it also catches what the
    // render thread writes.
    testing::internal::CaptureStdout();
    RunOnGL([&] {
        render.SetShader("qv/broken");
        noProgram = render.GetCurrentProgram() == nullptr;
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(noProgram);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    EXPECT_GT(out.size(), 1u) << "the driver's log itself";
}

TEST_F(OpenGLTest, ReleasedShadersAreLoadedAndUsedAgain)
{
    bool again = false;
    RunOnGL([&] {
        render.SetShader("common/ConvoBlurY");
        render.ReleaseShaders();
        // The same name is asked for again, so the release also has to forget which shader was
        // current, or this call could take it as already in use.
        render.SetShader("common/ConvoBlurY");
        GLint current = 0;
        // OpenGL itself is asked for the program in use, which shows that the reloaded program is
        // really active and not just listed as current.
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        again = render.GetCurrentProgram() != nullptr &&
                static_cast<GLuint>(current) == render.GetCurrentProgram()->getProgramID();
        render.SetShader(RootRenderContext::kDefaultShader);
    });
    EXPECT_TRUE(again);
}

TEST_F(OpenGLTest, GlowSpreadsTheDrawnContent)
{
    GL::GlowEffect glow;
    glow.sigma = 3.0f;
    glow.glowMultiplier = 1.0f;
    const auto p = DrawOffscreen([&] {
        GL::DrawGlow(glow, &render, {0, 0, kSize, kSize}, [] {
            // The source sets up its own pixel projection and does not rely on the one from
            // DrawOffscreen.
            glOrtho(0, kSize, 0, kSize, -1, 1);
            GL::DrawQuad({28, 28, 8, 8}, juce::Colours::white);
        });
    });
    EXPECT_GT(At(p, 32, 32).getAlpha(), 0);
    EXPECT_GT(At(p, 32, 38).getAlpha(), 0);  // beyond the quad: the blur reached it
    EXPECT_EQ(At(p, 2, 2).getAlpha(), 0);
    // Release runs on the OpenGL thread, and before the effect goes out of scope at the end of the
    // test.
    RunOnGL([&] { glow.Release(); });
}

TEST_F(OpenGLTest, AnUnchangedGlowIsDrawnAgainFromItsLastBlur)
{
    GL::GlowEffect glow;
    glow.sigma = 3.0f;
    glow.glowMultiplier = 1.0f;
    int draws = 0;
    // Counts its calls, so the test can tell a picture that was drawn anew from one that was
    // reused.
    auto square = [&] {
        ++draws;
        glOrtho(0, kSize, 0, kSize, -1, 1);
        GL::DrawQuad({28, 28, 8, 8}, juce::Colours::white);
    };
    // Draws nothing but still counts. If the unchanged glow called it, the square would vanish
    // from the picture and the count would rise, so either check would notice.
    auto nothing = [&] { ++draws; };
    const auto first = DrawOffscreen([&] { GL::DrawGlow(glow, &render, {0, 0, kSize, kSize}, square, true); });
    // unchanged: the same picture without drawing the source again
    const auto again = DrawOffscreen([&] { GL::DrawGlow(glow, &render, {0, 0, kSize, kSize}, nothing, false); });
    EXPECT_EQ(draws, 1);
    for (auto [x, y] : {std::pair{32, 32}, std::pair{32, 38}, std::pair{2, 2}})
        EXPECT_EQ(At(again, x, y).getARGB(), At(first, x, y).getARGB()) << x << " " << y;
    // a changed source, or a changed blur, is drawn again
    const auto cleared = DrawOffscreen([&] { GL::DrawGlow(glow, &render, {0, 0, kSize, kSize}, nothing, true); });
    // The flag forces a new pass although the effect's settings are the same, and the empty source
    // leaves an empty picture.
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(At(cleared, 32, 32).getAlpha(), 0);
    DrawOffscreen([&] { GL::DrawGlow(glow, &render, {0, 0, kSize, kSize}, square, true); });
    // The call just before brought the square back as the third drawing. Now the flag says
    // unchanged, but the new sigma makes the last blur useless, so the source is drawn a fourth
    // time.
    glow.sigma = 5.0f;
    DrawOffscreen([&] { GL::DrawGlow(glow, &render, {0, 0, kSize, kSize}, square, false); });
    EXPECT_EQ(draws, 4);
    RunOnGL([&] { glow.Release(); });
}

TEST_F(OpenGLTest, SegmentsShaderDrawsTheCurve)
{
    std::vector<juce::Point<float>> points;
    // 65 points make a level line across the full width, enough that the curve is not drawn in a
    // single batch.
    for (int i = 0; i <= 64; ++i)
        points.emplace_back(static_cast<float>(i), 20.0f);
    bool loaded = false;
    const auto p = DrawOffscreen([&] {
        render.SetShader("common/Segments");
        juce::OpenGLShaderProgram* program = render.GetCurrentProgram();
        // Noted in the job and checked after it, on the test's own thread.
        loaded = program != nullptr;
        GL::DrawSegments(points, static_cast<int>(points.size()), 3, {0, 0, kSize, kSize},
                         [](juce::OpenGLShaderProgram& prog) {
                             const GLuint id = prog.getProgramID();
                             glUniform4f(glGetUniformLocation(id, "line_colour"), 1, 0, 0, 1);
                             glUniform1f(glGetUniformLocation(id, "line_width"), 4);
                             glUniform1f(glGetUniformLocation(id, "blur"), 1);
                         },
                         program);
        // Returns to drawing without a program, so that nothing after the curve passes through
        // this shader.
        render.SetShader(RootRenderContext::kDefaultShader);
    });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(At(p, 10, 20).getRed(), 255);
    EXPECT_EQ(At(p, 62, 20).getRed(), 255);  // drawn by the second batch
    EXPECT_EQ(At(p, 10, 40).getAlpha(), 0);
}

TEST_F(OpenGLTest, FunctionTracerDrawsTheLineTheFillUnderItAndTheFeedbackTrail)
{
    std::vector<juce::Point<float>> points;
    for (int i = 0; i <= 64; ++i)
        points.emplace_back(static_cast<float>(i), 40.0f);
    // Draws the same level curve at y = 40 each time and varies only the feedback type, so any
    // difference between the two pictures comes from the trail.
    auto draw = [&](int feedbackType, bool& loaded) {
        return DrawOffscreen([&] {
            render.SetShader("common/FunctionTracer");
            juce::OpenGLShaderProgram* program = render.GetCurrentProgram();
            loaded = program != nullptr;
            GL::DrawSegments(points, static_cast<int>(points.size()), 3, {0, 0, kSize, kSize},
                             [feedbackType](juce::OpenGLShaderProgram& prog) {
                                 const GLuint id = prog.getProgramID();
                                 glUniform1f(glGetUniformLocation(id, "thickness"), 3);
                                 glUniform1f(glGetUniformLocation(id, "glow_size"), 0);
                                 glUniform1i(glGetUniformLocation(id, "fill_under_curve"), 1);
                                 glUniform1i(glGetUniformLocation(id, "alpha_fill"), 1);
                                 glUniform1i(glGetUniformLocation(id, "bipolar"), 0);
                                 glUniform4f(glGetUniformLocation(id, "color"), 1, 0, 0, 1);
                                 glUniform1i(glGetUniformLocation(id, "curve_feedback"), 1);
                                 glUniform1i(glGetUniformLocation(id, "fill_feedback"), 1);
                                 glUniform1f(glGetUniformLocation(id, "feedback_width"), 16);
                                 // Both markers stand at x = 40 and the trail is 16 wide, so 38
                                 // lies within it, 10 is far behind it and 50 is ahead of the
                                 // marker.
                                 glUniform1f(glGetUniformLocation(id, "feedback_x0"), 40);
                                 glUniform1f(glGetUniformLocation(id, "feedback_x1"), 40);
                                 glUniform4f(glGetUniformLocation(id, "feedback_color"), 0, 1, 0, 1);
                                 glUniform1i(glGetUniformLocation(id, "feedback_type"), feedbackType);
                                 glUniform1i(glGetUniformLocation(id, "stereo"), 0);
                                 glUniform1f(glGetUniformLocation(id, "margin_bottom"), 1);
                                 glUniform1i(glGetUniformLocation(id, "vintage_curve_color"), 0);
                             },
                             program);
            render.SetShader(RootRenderContext::kDefaultShader);
        });
    };
    bool loaded = false;
    const auto plain = draw(0, loaded);
    ASSERT_TRUE(loaded);
    // Heights count upward from the bottom row.
    const auto at = [](const auto& p, int x, int y) { return At(p, x, y); };
    EXPECT_GT(at(plain, 10, 40).getRed(), 200);
    EXPECT_GT(at(plain, 10, 40).getAlpha(), 200);
    // Under the curve the fill, lighter than the line; above it nothing.
    EXPECT_GT(at(plain, 10, 20).getAlpha(), 0);
    // The fill uses the same red as the line, so it is the alpha that tells the two apart.
    EXPECT_LT(at(plain, 10, 20).getAlpha(), at(plain, 10, 40).getAlpha());
    EXPECT_EQ(at(plain, 10, 55).getAlpha(), 0);
    // This point lies where the trail would be, four pixels behind the marker; with feedback type
    // 0 no green may show.
    EXPECT_EQ(at(plain, 36, 40).getGreen(), 0);

    const auto trail = draw(1, loaded);
    // Just behind the marker the line turns to the feedback colour; ahead
    // of it and far behind it the curve keeps its own.
    EXPECT_GT(at(trail, 38, 40).getGreen(), 150);
    EXPECT_EQ(at(trail, 50, 40).getGreen(), 0);
    EXPECT_EQ(at(trail, 10, 40).getGreen(), 0);
    EXPECT_GT(at(trail, 10, 40).getRed(), 200);
}

}  // namespace
