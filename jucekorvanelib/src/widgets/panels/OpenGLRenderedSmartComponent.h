#pragma once
// A component whose whole subtree is painted with the ordinary software
// painting code, but into an OpenGL frame buffer instead of its parent's
// software frame: the frame buffer is the component's cached image. The root
// view's OpenGL pass paints the areas that were repainted since the last frame
// into it, and the component pass that follows draws its texture as one quad
// in the component's place among its siblings (the toolkit draws the painted
// components over the OpenGL pass, so a quad drawn in that pass would lie
// under every painted parent). Without an OpenGL context, or where the pass
// has not painted the frame buffer yet, the component paints in the frame it
// is drawn into like any other.
#include <memory>
#include <string>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class OpenGLRenderedSmartComponent : public DeclarativeUI::SmartComponent
{
public:
    // The cached image installed while an OpenGL context exists: repaints of
    // the component and its children add to its invalid region, and each
    // OpenGL frame paints that region into the frame buffer.
    class CachedTexture : public juce::CachedComponentImage
    {
    public:
        explicit CachedTexture(juce::Component& owner);
        ~CachedTexture() override;

        // On the OpenGL thread, with the frame buffer up to date: its texture
        // at the component's size; otherwise the component's own painting.
        void paint(juce::Graphics& g) override;
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int>& area) override;
        // Deletes the frame buffer when a context is current on this thread.
        void releaseResources() override;

        // Paints the invalid region into the frame buffer at that pixel
        // scale; the frame buffer's texture id, or -1 without a current
        // context or a frame buffer.
        int Render(float scale);
        // Makes a frame buffer of the component's size times scale (a new one
        // is invalid all over); false when none can be made.
        bool EnsureFrameBuffer(float scale, juce::OpenGLContext& context);

        // Areas of the component in device pixels at that scale: each the
        // smallest integer rectangle that holds the scaled one.
        static juce::RectangleList<int> ToDevicePixels(const juce::RectangleList<int>& areas, float scale);

        const juce::RectangleList<int>& GetInvalidRegion() const { return mInvalid; }
        // The device-pixel areas the last Render cleared and painted.
        const juce::RectangleList<int>& GetLastPaintedRegion() const { return mLastPainted; }
        juce::OpenGLFrameBuffer* GetFrameBuffer() const;
        bool HasFrameBuffer() const { return GetFrameBuffer() != nullptr; }

    private:
        juce::RectangleList<int> mInvalid;
        juce::RectangleList<int> mLastPainted;
        juce::Component& mOwner;
        // An image of the toolkit's OpenGL type: its frame buffer is painted by
        // Render and drawn as a texture by paint.
        juce::Image mImage;
    };

    static constexpr const char* kTextureShader = "common/Texture";

    explicit OpenGLRenderedSmartComponent(const std::string& name = {});
    ~OpenGLRenderedSmartComponent() override;

    // "opengl-smartcomponent": a plain container drawn this way.
    static OpenGLRenderedSmartComponent* Create(const XmlNode* node, const std::string& name,
                                                DeclarativeUI::SShared& shared);

    // Extra OpenGL drawing before and after the texture, in the component's
    // viewport with an identity projection.
    virtual void AfterRender() {}
    virtual void BeforeRender() {}

    void RenderOpenGL(juce::Point<int> offset) override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    // The component draws through its texture: it asks the root for no
    // OpenGL frames of its own and tells nobody it needs the OpenGL pass.
    void MarkOpenGLContent() override {}
    bool NeedsOpenGLRender() const override { return false; }
    void UpdateChildrenBounds() override;

    // The installed texture; null while no OpenGL context exists.
    CachedTexture* GetCachedTexture() const { return mCachedTexture; }

private:
    CachedTexture* mCachedTexture = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
