#pragma once
// OpenGL widgets in a real editor window on the X display (Xvfb with Mesa):
// a wrapper that reads back, after each of the widget's own passes, what the
// widget drew into its viewport, and a window that shows widgets through the
// view's OpenGL pass. The tests run under xvfb-run.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "WidgetTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace GLTest {

// RGBA bytes of `area` (pixels from the bottom left) of the frame buffer
// bound now, bottom row first. The view's frames draw into a multisampled
// frame buffer of its own, which cannot be read directly: the area is
// resolved into one of a single sample first, at the same place.
inline std::vector<juce::uint8> ReadBoundPixels(const juce::Rectangle<int>& area)
{
    using namespace juce::gl;
    std::vector<juce::uint8> pixels(static_cast<std::size_t>(area.getWidth() * area.getHeight() * 4));
    if (area.isEmpty())
        return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint bound = 0;
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (bound == 0 || sampleBuffers == 0)
    {
        glReadPixels(area.getX(), area.getY(), area.getWidth(), area.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        return pixels;
    }
    GLuint colour = 0;
    GLuint resolved = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, area.getRight(), area.getBottom());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &resolved);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(area.getX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getY(),
                      area.getRight(), area.getBottom(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
    glReadPixels(area.getX(), area.getY(), area.getWidth(), area.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    glDeleteFramebuffers(1, &resolved);
    glDeleteRenderbuffers(1, &colour);
    return pixels;
}

// The widget, clearing its viewport to an opaque colour (black) before each pass and
// reading it back after (bottom row first).
template <class Widget>
class ReadBack : public Widget
{
public:
    using Widget::Widget;
    void RenderOpenGLContent() override
    {
        using namespace juce::gl;
        Korvane::JuceKorvaneLib::RootRenderContext* ctx = this->GetRenderContext();
        const auto v = ctx->GetViewportTop();
        glEnable(GL_SCISSOR_TEST);
        glScissor(v.getX(), v.getY(), v.getWidth(), v.getHeight());
        glClearColor(clearColour.getFloatRed(), clearColour.getFloatGreen(), clearColour.getFloatBlue(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        Widget::RenderOpenGLContent();
        std::vector<juce::uint8> pixels = ReadBoundPixels(v);
        const std::lock_guard<std::mutex> lock(mMutex);
        mPixels = std::move(pixels);
        mWidth = v.getWidth();
        mHeight = v.getHeight();
        ++renders;
    }
    // The colour at (x, y), y upwards from the bottom of the widget.
    juce::Colour At(int x, int y)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return {};
        const std::size_t i = static_cast<std::size_t>((y * mWidth + x) * 4);
        return juce::Colour(mPixels[i], mPixels[i + 1], mPixels[i + 2], mPixels[i + 3]);
    }
    // What the last pass drew, top row first.
    juce::Image Picture()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        juce::Image image(juce::Image::ARGB, std::max(1, mWidth), std::max(1, mHeight), true);
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>((y * mWidth + x) * 4);
                image.setPixelAt(x, mHeight - 1 - y,
                                 juce::Colour(mPixels[i], mPixels[i + 1], mPixels[i + 2], mPixels[i + 3]));
            }
        return image;
    }
    std::atomic<int> renders{0};
    // The opaque colour the viewport is cleared to (set before the frames).
    juce::Colour clearColour{0xff000000};

private:
    std::mutex mMutex;
    std::vector<juce::uint8> mPixels;
    int mWidth = 0, mHeight = 0;
};

// True when the run has an X display and the OpenGL pass; the reason to skip otherwise.
inline std::string SkipReason()
{
    if (std::getenv("DISPLAY") == nullptr)
        return "the window tests need an X display: run them under xvfb-run";
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        return "no OpenGL pass in the software fall-back";
    return {};
}

// An editor window of (w, h) on the desktop whose root view draws the widgets
// added to it with the OpenGL pass. The shaders are read from `resources`.
class Window
{
public:
    Window(int w, int h, const std::string& resources = {})
    {
        if (!resources.empty())
            Korvane::Resources::GetInstance().AddNewResourcesPath(resources);
        mComp.setSize(w, h);
        mW = w;
        mH = h;
    }
    ~Window() { Close(); }

    // Places the widget (owned by the root view from then on) at `bounds`.
    void Add(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* widget, juce::Rectangle<int> bounds)
    {
        widget->setBounds(bounds);
        mComp.addAndMakeVisible(widget);
        mComp.AddSmartChild(widget);
        widget->AttachToParentRenderContext();
    }
    // Puts the window on screen (the OpenGL context starts with it).
    void Open()
    {
        mView = std::make_unique<Korvane::JuceKorvaneLib::DeclarativeUI::BaseView>(&mBuilder, &mComp, true);
        mView->setBounds(0, 0, mW, mH);
        mView->addToDesktop(0);
        mView->setVisible(true);
        mComp.AttachToBaseView(mView.get());
    }
    void Close() { mView.reset(); }
    bool IsOpen() const { return mView != nullptr; }
    // Pumps the message loop until `counter` has grown by `frames`.
    static bool WaitFrames(const std::atomic<int>& counter, int frames)
    {
        const int seen = counter.load();
        return WidgetTest::PumpUntil([&] { return counter.load() >= seen + frames; });
    }
    // `frames` more frames of `widget`, asking it for a frame while it waits:
    // the editor draws only when something asks for a frame.
    template <class W>
    static bool WaitFramesOf(W& widget, int frames)
    {
        const int seen = widget.renders.load();
        return WidgetTest::PumpUntil([&] {
            if (widget.renders.load() >= seen + frames)
                return true;
            widget.TriggerOpenGLRepaint();
            return false;
        });
    }
    Korvane::JuceKorvaneLib::DeclarativeUI::ViewComp& Root() { return mComp; }
    Korvane::JuceKorvaneLib::DeclarativeUI::UIBuilder& Builder() { return mBuilder; }

private:
    Korvane::JuceKorvaneLib::DeclarativeUI::UIBuilder mBuilder;
    Korvane::JuceKorvaneLib::DeclarativeUI::ViewComp mComp{"VIEW"};
    std::unique_ptr<Korvane::JuceKorvaneLib::DeclarativeUI::BaseView> mView;
    int mW = 0, mH = 0;
};

}  // namespace GLTest
