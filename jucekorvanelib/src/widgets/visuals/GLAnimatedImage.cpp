/*
 * Draws the image last handed over by the message thread, as one texture stretched to the widget's
 * size. SetComponentImage stores the image and asks for a repaint; RenderOpenGLContent later takes
 * image and dirty mark out under the lock, empties the cache if marked, and uploads only pixel
 * data that has no texture yet.
 */
#include "jucekorvanelib/widgets/visuals/GLAnimatedImage.h"

#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"

namespace Korvane::JuceKorvaneLib {

GLAnimatedImage::GLAnimatedImage(const std::string& name) : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

GLAnimatedImage::~GLAnimatedImage()
{
    // Textures can only be deleted with their context current; without it
    // the context's own teardown frees them.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        ClearTextures();
    else
        for (auto& entry : mTextures)
            (void)entry.second.release();
}

void GLAnimatedImage::SetComponentImage(const juce::Image& image, bool invalidate)
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Set before the comparison below, so the same image handed over again with invalidate
        // still drops the textures at the next drawing.
        if (invalidate)
            mDirty = true;
        if (image.getPixelData() == mImage.getPixelData())
            return;
        mImage = image;
    }
    TriggerOpenGLRepaint();
}

juce::Image GLAnimatedImage::GetCurrentImage() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mImage;
}

void GLAnimatedImage::UpdateChildrenBounds()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mDirty = true;
}

void GLAnimatedImage::ClearTextures()
{
    for (auto& entry : mTextures)
        entry.second->release();
    mTextures.clear();
}

void GLAnimatedImage::RenderOpenGLContent()
{
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    juce::Image image;
    bool dirty = false;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Copying a juce::Image only adds a reference to its pixels: the lock is held briefly, and
        // they stay alive through the upload.
        image = mImage;
        dirty = mDirty;
        mDirty = false;
    }
    if (dirty)
        ClearTextures();
    if (!image.isValid())
        return;
    // New pixel data gets a null entry, which asks for the upload below.
    auto& texture = mTextures[image.getPixelData()];
    if (texture == nullptr)
    {
        texture = std::make_unique<juce::OpenGLTexture>();
        texture->loadImage(image);
        ++mUploads;
    }
    using namespace juce::gl;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    OpenGLGraphicalUtility::DrawTexture(texture->getTextureID(), getWidth(), getHeight(), false, false);
}

void GLAnimatedImage::OpenGLContextClosing()
{
    // The children are not told: the textures are this widget's alone.
    ClearTextures();
}

}  // namespace Korvane::JuceKorvaneLib
