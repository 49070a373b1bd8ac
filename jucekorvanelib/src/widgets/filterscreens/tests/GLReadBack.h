#pragma once
// A screen of the OpenGL tests that reads back what it drew in each pass of
// the view's OpenGL context (bottom row first), with the frame as an image.
#include <atomic>
#include <mutex>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib::GLReadBackTest {

// A screen reading back what it drew in each pass (bottom row first).
template <class Screen>
class ReadBack : public Screen
{
public:
    using Screen::Screen;
    void RenderOpenGLContent() override
    {
        using namespace juce::gl;
        RootRenderContext* ctx = this->GetRenderContext();
        const auto v = ctx->GetViewportTop();
        glEnable(GL_SCISSOR_TEST);
        glScissor(v.getX(), v.getY(), v.getWidth(), v.getHeight());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        Screen::RenderOpenGLContent();
        std::vector<juce::uint8> pixels(static_cast<std::size_t>(v.getWidth() * v.getHeight() * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(v.getX(), v.getY(), v.getWidth(), v.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const std::lock_guard<std::mutex> lock(mutex);
        mPixels = std::move(pixels);
        mWidth = v.getWidth();
        mHeight = v.getHeight();
        ++renders;
    }
    // The colour at (x, y), y upwards from the bottom.
    juce::Colour At(int x, int y)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const std::size_t i = static_cast<std::size_t>((y * mWidth + x) * 4);
        if (i + 3 >= mPixels.size())
            return {};
        return juce::Colour(mPixels[i], mPixels[i + 1], mPixels[i + 2], mPixels[i + 3]);
    }
    juce::Image AsImage()
    {
        const std::lock_guard<std::mutex> lock(mutex);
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

private:
    std::mutex mutex;
    std::vector<juce::uint8> mPixels;
    int mWidth = 0, mHeight = 0;
};

}  // namespace Korvane::JuceKorvaneLib::GLReadBackTest
