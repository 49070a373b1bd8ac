// Rotated and scaled OpenGL widgets and snapshots that read the OpenGL layers
// back, in a real window on the X display (Xvfb with Mesa in CI).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "WidgetTestSupport.h"

namespace WidgetTest {
using namespace juce::gl;

namespace {

// Draws its left half red and its right half blue with the fixed pipeline,
// in its own unrotated frame (y up), and records the model-view matrix and
// the viewport it was given; it asks for frames without pause.
class HalfWidget : public SmartComponent
{
public:
    HalfWidget() : SmartComponent("half") { SetOpenGLRendered(true); }
    void RenderOpenGLContent() override
    {
        RootRenderContext* ctx = GetRenderContext();
        ctx->SetShader(RootRenderContext::kDefaultShader);
        glUseProgram(0);
        const auto v = ctx->GetViewportTop();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
            viewport = v;
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, v.getWidth(), 0, v.getHeight(), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        glBegin(GL_QUADS);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(w / 2, 0.0f);
        glVertex2f(w / 2, h);
        glVertex2f(0.0f, h);
        glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
        glVertex2f(w / 2, 0.0f);
        glVertex2f(w, 0.0f);
        glVertex2f(w, h);
        glVertex2f(w / 2, h);
        glEnd();
        if (!juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
            ++rendersWithoutLock;
        ++renders;
        // It stands for a screen that moves: each frame asks for the next.
        TriggerOpenGLRepaint();
    }
    std::array<float, 16> ModelView()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return modelView;
    }
    juce::Rectangle<int> Viewport()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return viewport;
    }
    std::atomic<int> renders{0};
    std::atomic<int> rendersWithoutLock{0};

private:
    std::mutex mutex;
    std::array<float, 16> modelView{};
    juce::Rectangle<int> viewport;
};

// Clears the whole frame to green before the widgets.
struct GreenBackground : IOpenGLBackground
{
    void RenderBackground(RootRenderContext&) override
    {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

class SnapshotGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        EnsureToolkit();
        comp.setSize(200, 120);
    }
    HalfWidget* AddWidget(SmartComponent& parent, juce::Rectangle<int> bounds)
    {
        auto* widget = new HalfWidget();
        widget->setBounds(bounds);
        parent.addAndMakeVisible(widget);
        parent.AddSmartChild(widget);
        widget->AttachToParentRenderContext();
        return widget;
    }
    // One editor opening: a base view on the desktop holding the component,
    // with its OpenGL context running.
    std::unique_ptr<BaseView> Open()
    {
        auto view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, 200, 120);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        return view;
    }
    bool Running() { return PumpUntil([&] { return comp.GetRenderedFrameCount() >= 3; }); }
    static juce::Colour At(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y); }
    static bool IsRed(juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }
    static bool IsBlue(juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60; }

    UIBuilder builder;
    ViewComp comp{"VIEW"};
};

// A 40 x 20 widget at (50, 30), red on its left and blue on its right,
// turned about its centre (70, 40).
TEST_F(SnapshotGLTest, RotatedWidgetsAreDrawnTurnedInTheSnapshot)
{
    HalfWidget* widget = AddWidget(comp, {50, 30, 40, 20});
    auto view = Open();
    ASSERT_TRUE(Running()) << "no frames";
    struct Case
    {
        float degrees;
        juce::Point<int> red, blue;
    };
    const std::vector<Case> cases{
        {0.0f, {58, 40}, {82, 40}},
        {90.0f, {70, 28}, {70, 52}},  // a quarter turn clockwise: the left half on top
        {-90.0f, {70, 52}, {70, 28}},
        {180.0f, {82, 40}, {58, 40}},
    };
    for (const auto& k : cases)
    {
        widget->SetRotation(k.degrees);
        const juce::Image image = comp.TakeSnapshot();
        ASSERT_TRUE(image.isValid());
        EXPECT_TRUE(IsRed(At(image, k.red.x, k.red.y)))
            << k.degrees << ": " << At(image, k.red.x, k.red.y).toDisplayString(true);
        EXPECT_TRUE(IsBlue(At(image, k.blue.x, k.blue.y)))
            << k.degrees << ": " << At(image, k.blue.x, k.blue.y).toDisplayString(true);
        // Outside the turned widget: the view's own background.
        EXPECT_FALSE(IsRed(At(image, 55, 25)) || IsBlue(At(image, 55, 25))) << k.degrees;
    }
}

// In the frames: a child turned by 30 degrees draws with a turn of -30
// degrees (y up) that takes its own centre to the centre of its viewport; a
// child that is only scaled keeps an identity model-view and scales the
// bounds of its own children.
TEST_F(SnapshotGLTest, FrameMatricesOfTurnedAndScaledChildren)
{
    HalfWidget* turned = AddWidget(comp, {50, 30, 40, 20});
    turned->SetRotation(30.0f);
    auto* scaled = new SmartComponent("scaled");
    scaled->setBounds(0, 0, 50, 30);
    comp.addAndMakeVisible(scaled);
    comp.AddSmartChild(scaled);
    scaled->setTransform(juce::AffineTransform::scale(2.0f));
    scaled->AttachToParentRenderContext();
    HalfWidget* inner = AddWidget(*scaled, {10, 5, 20, 10});
    auto view = Open();
    ASSERT_TRUE(Running()) << "no frames";
    ASSERT_TRUE(PumpUntil([&] { return turned->renders.load() > 0 && inner->renders.load() > 0; }));

    const auto m = turned->ModelView();
    EXPECT_NEAR(m[0], std::cos(-30.0 * M_PI / 180.0), 1e-4);
    EXPECT_NEAR(m[1], std::sin(-30.0 * M_PI / 180.0), 1e-4);
    const auto v = turned->Viewport();
    const float cx = m[0] * 20.0f + m[4] * 10.0f + m[12], cy = m[1] * 20.0f + m[5] * 10.0f + m[13];
    EXPECT_NEAR(cx, v.getWidth() / 2.0f, 1e-3);
    EXPECT_NEAR(cy, v.getHeight() / 2.0f, 1e-3);
    EXPECT_EQ(v.getWidth(), 45);   // 40 cos 30 + 20 sin 30, rounded
    EXPECT_EQ(v.getHeight(), 37);  // 40 sin 30 + 20 cos 30, rounded

    const auto identity = inner->ModelView();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(identity[static_cast<std::size_t>(i)], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    // (10, 5, 20, 10) scaled by two, the OpenGL origin at the bottom left.
    EXPECT_EQ(inner->Viewport(), juce::Rectangle<int>(20, 120 - 10 - 20, 40, 20));
}

TEST_F(SnapshotGLTest, SnapshotLayersTheOpenGLBackgroundThePaintingAndTheWidgets)
{
    AddWidget(comp, {50, 30, 40, 20});
    GreenBackground green;
    comp.SetOpenGLBackground(&green);
    auto view = Open();
    ASSERT_TRUE(Running()) << "no frames";
    const juce::Image image = comp.TakeSnapshot();
    ASSERT_EQ(image.getWidth(), 200);
    // The view paints dark grey at alpha 0xEE over the green background.
    const juce::Colour corner = At(image, 5, 5);
    EXPECT_EQ(corner.getAlpha(), 0xFF);
    EXPECT_GT(corner.getGreen(), corner.getRed() + 5) << corner.toDisplayString(true);
    EXPECT_LT(corner.getGreen(), 0x60) << corner.toDisplayString(true);
    // The widget's OpenGL drawing comes over the painting.
    EXPECT_TRUE(IsRed(At(image, 58, 40))) << At(image, 58, 40).toDisplayString(true);
    EXPECT_TRUE(IsBlue(At(image, 82, 40))) << At(image, 82, 40).toDisplayString(true);
    // The layers were read through the render context's snapshot buffer, of
    // the view's size; it holds the last one read (the widgets), bottom row
    // first.
    const juce::Image* buffer = comp.GetRenderContext()->GetSnapshot();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->getBounds(), juce::Rectangle<int>(0, 0, 200, 120));
    EXPECT_TRUE(IsRed(At(*buffer, 58, 119 - 40))) << At(*buffer, 58, 119 - 40).toDisplayString(true);
    EXPECT_TRUE(IsBlue(At(*buffer, 82, 119 - 40))) << At(*buffer, 82, 119 - 40).toDisplayString(true);

    // A stored snapshot is made the same way; the view then draws from it
    // and its frames leave the widgets alone.
    comp.SetUseSnapshot(true, true);
    comp.RefreshSnapshots();
    EXPECT_TRUE(IsRed(At(comp.GetSnapshotImage(), 58, 40)));
}

// A component that asks for a snapshot (animated as an image, a dragged
// slot) gets it from the view's frames: as they paint it, the snapshot is
// rendered, OpenGL widgets included, and then painted.
TEST_F(SnapshotGLTest, TheFramesRenderARequestedSnapshot)
{
    auto* frozen = new SmartComponent("frozen");
    frozen->setBounds(40, 20, 80, 50);
    frozen->SetBackgroundColour(juce::Colours::white);
    comp.addAndMakeVisible(frozen);
    comp.AddSmartChild(frozen);
    frozen->AttachToParentRenderContext();
    AddWidget(*frozen, {10, 10, 40, 20});
    auto view = Open();
    ASSERT_TRUE(Running()) << "no frames";
    frozen->SetUseSnapshot(true, true);
    frozen->repaint();
    ASSERT_TRUE(PumpUntil([&] { return frozen->GetSnapshotImage().isValid(); })) << "no snapshot";
    const juce::Image snapshot = frozen->GetSnapshotImage();
    ASSERT_EQ(snapshot.getWidth(), 80);
    EXPECT_EQ(At(snapshot, 70, 5).getARGB(), 0xFFFFFFFFu);  // the painting
    EXPECT_TRUE(IsRed(At(snapshot, 18, 20))) << At(snapshot, 18, 20).toDisplayString(true);
    EXPECT_TRUE(IsBlue(At(snapshot, 42, 20))) << At(snapshot, 42, 20).toDisplayString(true);
    // The frames go on after it (the frame's drawing state was kept).
    const uint64_t frames = comp.GetRenderedFrameCount();
    comp.repaint();
    EXPECT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() > frames; }));
}

TEST_F(SnapshotGLTest, WithoutOpenGLContentTheSnapshotIsThePainting)
{
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return comp.HasRenderedFrame(); })) << "no frames";
    const juce::Image image = comp.TakeSnapshot();
    // The painting with its alpha (the view paints dark grey at alpha 0xEE).
    juce::Image painted(juce::Image::ARGB, comp.getWidth(), comp.getHeight(), true);
    {
        juce::Graphics g(painted);
        comp.paintEntireComponent(g, true);
    }
    EXPECT_EQ(At(image, 5, 5).getAlpha(), 0xEE);
    ASSERT_EQ(image.getBounds(), painted.getBounds());
    for (const auto& p : {juce::Point<int>(5, 5), juce::Point<int>(100, 60), juce::Point<int>(190, 110)})
        EXPECT_EQ(At(image, p.x, p.y).getARGB(), At(painted, p.x, p.y).getARGB()) << p.toString();
}

}  // namespace

namespace {

// The frames walk the component tree with the message lock held; when the
// message thread detaches the context while a frame waits for that lock, the
// wait is given up and the detach ends.
TEST_F(SnapshotGLTest, FramesHoldTheMessageLockAndADetachDuringAWaitEnds)
{
    HalfWidget* widget = AddWidget(comp, {50, 30, 40, 20});
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return widget->renders.load() >= 5; })) << "no frames";
    EXPECT_EQ(widget->rendersWithoutLock.load(), 0);

    // A frame asked for while this thread is busy waits for the lock.
    comp.GetOpenGLContext()->triggerRepaint();
    juce::Thread::sleep(100);
    const auto start = juce::Time::getMillisecondCounter();
    view.reset();
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 3000u);
    EXPECT_EQ(comp.GetOpenGLContext(), nullptr);
}

}  // namespace

}  // namespace WidgetTest
