#pragma once
// Shows the component's current image through OpenGL, keeping one texture
// per distinct image: an animation cycling through a set of frames uploads
// each frame once and then only binds textures. The frames arrive through
// the component's image setting, once per frame of the animation action.
//
// The message thread sets the image and marks the cache dirty; the OpenGL
// pass draws and fills the cache. The two exchange the image and the dirty
// mark under a short lock; the cache belongs to the OpenGL pass alone.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class GLAnimatedImage : public DeclarativeUI::SmartComponent
{
public:
    explicit GLAnimatedImage(const std::string& name);
    ~GLAnimatedImage() override;

    // invalidate: the textures drawn so far are dropped before the next drawing.
    void SetComponentImage(const juce::Image& image, bool invalidate);
    // The animation action's image setting: a frame that keeps the cache.
    void SetPrerenderedImage(const juce::Image& image) override { SetComponentImage(image, false); }
    void UpdateChildrenBounds() override;
    void RenderOpenGLContent() override;
    void OpenGLContextClosing() override;
    void PaintContent(juce::Graphics&) override {}

    juce::Image GetCurrentImage() const;
    // Textures held by the OpenGL pass (read on that pass or after it).
    std::size_t GetTextureCount() const { return mTextures.size(); }
    std::size_t GetUploadCount() const { return mUploads; }

private:
    void ClearTextures();

    mutable std::mutex mMutex;  // guards mImage and mDirty
    juce::Image mImage;
    bool mDirty = false;
    // OpenGL pass only.
    std::unordered_map<const juce::ImagePixelData*, std::unique_ptr<juce::OpenGLTexture>> mTextures;
    std::size_t mUploads = 0;
};

}  // namespace Korvane::JuceKorvaneLib
