// The plug-in's editor as a DAW built on JUCE opens it, under a private Xvfb
// server when there is no display: open, close and reopen, several instances'
// editors at once, the host window hidden and shown again, the editor built
// from the product's GUI file as the screen shows it, and the error panel of
// a broken GUI file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testhost/WindowPixels.h"
#include "testsupport/VirtualDisplay.h"

namespace {

using testhost::EditorWindow;
using testhost::OpenGLWindow;
using testhost::JuceHost;
using testhost::WaitForColour;
using testhost::WindowPixels;

std::string StubBundle() { return testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR); }

// The sizes of the product's GUI file, smallest first.
struct Size {
    int w;
    int h;
};
constexpr Size kSizes[] = {{900, 600}, {1200, 800}, {1500, 1000}, {1800, 1200}};
constexpr uint32_t kBackground = 0x1B1B20;

// The program's own X server, even when a display is set: the tests read
// the editor's pixels, and on the run's shared display the windows of tests
// running at the same time lie on top of this one (there is no window
// manager, every window opens at the same place). Its screen is that of the
// run's display (1280 x 1024), where the editor opens at its 100 % size.
class EditorEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::unsetenv("DISPLAY");
        ::setenv("QV_TEST_SCREEN", "1280x1024x24", 0);
        displayReady = display.Ensure();
    }
    void TearDown() override
    {
        testhost::ShutdownJuce();
        display.Stop();
    }
    static inline bool displayReady = false;
    Korvane::TestSupport::VirtualDisplay display;
};
const auto* const editorEnvironment = ::testing::AddGlobalTestEnvironment(new EditorEnvironment);

class PluginEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EditorEnvironment::displayReady) << "no X display and no Xvfb";
        testhost::UseTempProgramData();
    }
    std::unique_ptr<juce::AudioPluginInstance> Make()
    {
        std::string error;
        auto instance = host.Create(StubBundle(), 48000.0, 256, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }
    JuceHost host;
};

TEST_F(PluginEditor, OpensClosesAndReopens)
{
    auto instance = Make();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EditorWindow window(*instance);
        ASSERT_TRUE(window.IsOpen());
        testhost::PumpMessages(300);
        EXPECT_GT(window.GetEditor()->getWidth(), 0);
        EXPECT_GT(window.GetEditor()->getHeight(), 0);
        // Sound still flows while the editor is open.
        const auto audio = testhost::RenderJuce(*instance, 4800, 256, {{0, true, 60, 0.8f}});
        EXPECT_TRUE(testhost::AllFinite(audio));
    }
    testhost::PumpMessages(100);
}

TEST_F(PluginEditor, SeveralInstancesAtOnce)
{
    auto a = Make();
    auto b = Make();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    {
        EditorWindow first(*a);
        EditorWindow second(*b);
        EXPECT_TRUE(first.IsOpen());
        EXPECT_TRUE(second.IsOpen());
        testhost::PumpMessages(300);
        first.SetHidden(true);
        testhost::PumpMessages(300);
        first.SetHidden(false);
        testhost::PumpMessages(300);
    }
    testhost::PumpMessages(100);
    // Reopened after both were closed.
    EditorWindow again(*a);
    EXPECT_TRUE(again.IsOpen());
    testhost::PumpMessages(200);
}

// Several instances' editors opened and closed at once, quickly and many
// times: every opening attaches an OpenGL context (all share the toolkit's
// render thread) and every closing destroys one. Afterwards an editor still
// draws with OpenGL: its OpenGL window, painted over by the test, gets the
// editor's background back from a frame. With QV_EXPECT_SOFTWARE set (the
// test is run again with MESA_GL_VERSION_OVERRIDE=1.4) the version check
// sends the editor back to software painting: no OpenGL window is left.
TEST_F(PluginEditor, SeveralEditorsOpenAndCloseQuicklyAndDrawWithOpenGL)
{
    auto a = Make();
    auto b = Make();
    auto c = Make();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        EditorWindow first(*a);
        EditorWindow second(*b);
        EditorWindow third(*c);
        ASSERT_TRUE(first.IsOpen() && second.IsOpen() && third.IsOpen());
        // Closed at once, or while the contexts start.
        testhost::PumpMessages(cycle % 4 * 20);
    }

    EditorWindow window(*a);
    ASSERT_TRUE(window.IsOpen());
    EXPECT_EQ(WaitForColour(window.GetWindow(), 10, 10, kBackground), kBackground);
    const auto openGLWindowShown = [&window](bool shown) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (OpenGLWindow(window.GetWindow()).Found() == shown)
                return true;
            testhost::PumpMessages(100);
        }
        return false;
    };
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr) {
        EXPECT_TRUE(openGLWindowShown(false)) << "the OpenGL context was kept";
        return;
    }
    ASSERT_TRUE(openGLWindowShown(true)) << "the editor has no OpenGL window";
    OpenGLWindow gl(window.GetWindow());
    ASSERT_TRUE(gl.Found());
    // Nothing in this GUI moves, so what the test draws stays until a frame.
    constexpr uint32_t kPaintedOver = 0xFF00FF;
    bool paintedOver = false;
    for (int attempt = 0; attempt < 20 && !paintedOver; ++attempt) {
        testhost::PumpMessages(100);
        gl.PaintOver(kPaintedOver);
        paintedOver = gl.At(10, 10) == kPaintedOver;
    }
    ASSERT_TRUE(paintedOver) << "frames keep coming while nothing moves";
    gl.AskToRedraw();
    uint32_t seen = kPaintedOver;
    for (int attempt = 0; attempt < 50 && seen != kBackground; ++attempt) {
        testhost::PumpMessages(100);
        seen = gl.At(10, 10);
    }
    EXPECT_EQ(seen, kBackground) << "no OpenGL frame drew the editor again";
}

// The OpenGL window of an editor resized for a moment and back (as its
// window is when the editor is rebuilt at a scaled size) shows nothing of
// what it showed, and its driver may hand the frames new, empty buffers:
// the frames that follow draw the whole editor again at the size the window
// has, at either size. The window is painted over at each size, so that a
// frame's arrival shows; the frames must then reach every corner (a frame
// drawn at the size of before covers a part of the window, an undrawn new
// buffer shows black) and lay the product's name across the window's middle.
TEST_F(PluginEditor, AnOpenGLWindowResizedForAMomentIsDrawnWholeAgain)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL window with software painting";
    auto instance = Make();
    ASSERT_NE(instance, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window.IsOpen());
    EXPECT_EQ(WaitForColour(window.GetWindow(), 10, 10, kBackground), kBackground);
    std::unique_ptr<OpenGLWindow> gl;
    for (int attempt = 0; attempt < 50 && (gl == nullptr || !gl->Found()); ++attempt) {
        testhost::PumpMessages(100);
        gl = std::make_unique<OpenGLWindow>(window.GetWindow());
    }
    ASSERT_TRUE(gl->Found()) << "the editor has no OpenGL window";
    const auto [width, height] = gl->Size();
    ASSERT_GT(width, 40);
    ASSERT_GT(height, 40);
    // Reads the window until its four corners show the editor's background,
    // or 20 s of wall time passed (a loaded machine may take seconds to
    // draw); answers the first corner's colour that is not the background,
    // else the background.
    const auto cornersWhenDrawn = [&gl](int w, int h) {
        const int xs[] = {10, w - 10};
        const int ys[] = {10, h - 10};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        uint32_t other = kBackground;
        do {
            testhost::PumpMessages(50);
            other = kBackground;
            for (int y : ys)
                for (int x : xs)
                    if (const uint32_t seen = gl->At(x, y); seen != kBackground && other == kBackground)
                        other = seen;
        } while (other != kBackground && std::chrono::steady_clock::now() < end);
        return other;
    };
    constexpr uint32_t kPaintedOver = 0xFF00FF;
    gl->PaintOver(kPaintedOver);
    gl->Resize(width / 2, height / 2);
    EXPECT_EQ(cornersWhenDrawn(width / 2, height / 2), kBackground) << "the frame at half the size";
    {
        // The name's label covers the band 40 units either side of the
        // middle, at the window's scale (some 200 light pixels at this
        // size); a frame may show the background before the one that draws
        // the label.
        const int middle = height / 2 / 2;
        const int band = 40 * (height / 2) / 800;
        const auto nameShown = [&] {
            const WindowPixels shown = gl->Pixels();
            return shown.Valid() && shown.LightPixels(middle - band, middle + band) > 25;
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!nameShown() && std::chrono::steady_clock::now() < end)
            testhost::PumpMessages(50);
        const WindowPixels pixels = gl->Pixels();
        ASSERT_TRUE(pixels.Valid());
        ASSERT_EQ(pixels.Height(), height / 2);
        EXPECT_GT(pixels.LightPixels(middle - band, middle + band), 25) << "the name at half the size";
        EXPECT_EQ(pixels.LightPixels(0, middle - band), 0);
        EXPECT_EQ(pixels.LightPixels(middle + band, pixels.Height()), 0);
    }
    gl->Resize(width, height);
    gl->PaintOver(kPaintedOver);
    EXPECT_EQ(cornersWhenDrawn(width, height), kBackground) << "the frame at the full size";
    EXPECT_EQ(gl->At(10, 10), kBackground);
}

// The editor opens at the largest size of the GUI file that fits the display
// (no size is stored for a new instance), on the file's background, with the
// product's name across its middle.
TEST_F(PluginEditor, ShowsTheProductsMainGuiAtTheSizeThatFitsTheDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    Size expected = kSizes[0];
    for (const Size& size : kSizes)
        if (size.w < display->userArea.getWidth() && size.h < display->userArea.getHeight())
            expected = size;

    auto instance = Make();
    ASSERT_NE(instance, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window.IsOpen());
    EXPECT_EQ(window.GetEditor()->getWidth(), expected.w);
    EXPECT_EQ(window.GetEditor()->getHeight(), expected.h);

    EXPECT_EQ(WaitForColour(window.GetWindow(), 10, 10, kBackground), kBackground);
    // The name's label covers the band 40 units either side of the middle.
    const int middle = expected.h / 2;
    const int band = 40 * expected.h / 800;
    // A frame may show the background before the one that draws the label.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const WindowPixels shown(window.GetWindow());
        if (shown.Valid() && shown.LightPixels(middle - band, middle + band) > 100)
            break;
        testhost::PumpMessages(100);
    }
    WindowPixels pixels(window.GetWindow());
    ASSERT_TRUE(pixels.Valid());
    EXPECT_EQ(pixels.At(expected.w - 10, expected.h - 10), kBackground);
    EXPECT_GT(pixels.LightPixels(middle - band, middle + band), 100);
    EXPECT_EQ(pixels.LightPixels(0, middle - band), 0);
    EXPECT_EQ(pixels.LightPixels(middle + band, expected.h), 0);
}

// A copy of the bundle whose GUI file is cut short: the editor still opens,
// at the product's size, and shows the error panel (a dark panel with a
// light frame over the middle half) instead of an empty window. The copy
// runs beside the stub bundle's module when this process loaded that too.
TEST_F(PluginEditor, BrokenGuiFileShowsTheErrorPanel)
{
    const std::string folder = testhost::MakeTempFolder("brokengui");
    const std::string copy = testhost::CopyBundle(StubBundle(), folder);
    const auto gui = std::filesystem::path(copy) / "Contents" / "Resources" / "Quirvel V_gui.xml";
    ASSERT_TRUE(std::filesystem::exists(gui));
    std::ofstream(gui, std::ios::trunc) << "<?xml version=\"1.0\"?>\n<rootnode syntax_version=\"2\">\n  <components";

    std::string error;
    auto instance = host.Create(copy, 48000.0, 256, error);
    ASSERT_NE(instance, nullptr) << error;
    {
        EditorWindow window(*instance);
        ASSERT_TRUE(window.IsOpen());
        const int w = window.GetEditor()->getWidth();
        const int h = window.GetEditor()->getHeight();
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        // The panel's frame at its left edge, its inside just right of it.
        EXPECT_EQ(WaitForColour(window.GetWindow(), w / 4, h / 2, 0xFFFFFF), 0xFFFFFFu);
        WindowPixels pixels(window.GetWindow());
        ASSERT_TRUE(pixels.Valid());
        EXPECT_EQ(pixels.At(w / 4 + 4, h * 3 / 4 - 4), 0x000000u);
        EXPECT_NE(pixels.At(10, 10), kBackground);
    }
    instance.reset();
    testhost::PumpMessages(100);
}

}  // namespace

