/*
 * Paints a component subtree into an OpenGL frame buffer and shows the buffer's texture in later
 * paints. OpenGLContextCreated installs a CachedTexture as the component's cached image; repaints
 * then collect in its invalid region, RenderOpenGL has Render paint that region, and paint draws
 * the texture once the region is empty. The component owns the cached image, while mCachedTexture
 * only points to it, so the pointer is cleared whenever the image is removed. Closing the context
 * frees the buffer first and removes the image afterwards.
 */
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;

namespace {

// These entry points are loaded at run time and stay null where the context lacks the
// fixed-function matrix stacks, as in a core profile; WithIdentityProjection then runs its
// callback without touching any matrix.
bool HasMatrixStacks()
{
    return glPushMatrix != nullptr && glPopMatrix != nullptr && glMatrixMode != nullptr;
}

// Runs f with a fresh projection matrix, restored afterwards.
template <class F>
void WithIdentityProjection(F&& f)
{
    if (!HasMatrixStacks())
    {
        f();
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    f();
    // f may have selected another matrix stack, so the projection stack is selected again;
    // otherwise the pop would hit the wrong one.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

}  // namespace

// ---------------------------------------------------------------- CachedTexture

OpenGLRenderedSmartComponent::CachedTexture::CachedTexture(juce::Component& owner) : mOwner(owner) {}

OpenGLRenderedSmartComponent::CachedTexture::~CachedTexture()
{
    // GL objects can only go with a current context; without one the driver
    // frees them with the context.
    if (mImage.isValid() && juce::OpenGLContext::getCurrentContext() == nullptr)
        if (juce::OpenGLFrameBuffer* buffer = GetFrameBuffer())
            buffer->release();
}

juce::OpenGLFrameBuffer* OpenGLRenderedSmartComponent::CachedTexture::GetFrameBuffer() const
{
    return mImage.isValid() ? juce::OpenGLImageType::getFrameBufferFrom(mImage) : nullptr;
}

void OpenGLRenderedSmartComponent::CachedTexture::paint(juce::Graphics& g)
{
    // An entry in mInvalid means the texture is stale, so the component paints itself instead. The
    // image is in device pixels and is drawn at the component's own size: a buffer 300 pixels wide
    // at scale 1.5 fills 200 units.
    if (juce::OpenGLContext::getCurrentContext() != nullptr && HasFrameBuffer() && mInvalid.isEmpty())
    {
        g.drawImage(mImage, 0, 0, mOwner.getWidth(), mOwner.getHeight(), 0, 0, mImage.getWidth(),
                    mImage.getHeight());
        return;
    }
    mOwner.paintEntireComponent(g, false);
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidateAll()
{
    // The full bounds replace all smaller areas. A component without a size leaves the region
    // empty. Returning true tells the toolkit to repaint the window as well.
    mInvalid.clear();
    if (mOwner.getWidth() > 0 && mOwner.getHeight() > 0)
        mInvalid.add(mOwner.getLocalBounds());
    return true;
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidate(const juce::Rectangle<int>& area)
{
    mInvalid.add(area);
    return true;
}

void OpenGLRenderedSmartComponent::CachedTexture::releaseResources()
{
    if (mImage.isValid() && juce::OpenGLContext::getCurrentContext() != nullptr)
        mImage = {};
}

juce::RectangleList<int> OpenGLRenderedSmartComponent::CachedTexture::ToDevicePixels(
    const juce::RectangleList<int>& areas, float scale)
{
    // Rounding goes outwards so that no partly covered pixel stays stale: at scale 1.5 the area
    // (1, 1, 3, 3) becomes (1.5, 1.5, 4.5, 4.5) and then (1, 1, 5, 5).
    juce::RectangleList<int> pixels;
    for (const auto& r : areas)
        pixels.add(juce::Rectangle<float>(static_cast<float>(r.getX()) * scale, static_cast<float>(r.getY()) * scale,
                                          static_cast<float>(r.getWidth()) * scale,
                                          static_cast<float>(r.getHeight()) * scale)
                       .getSmallestIntegerContainer());
    return pixels;
}

bool OpenGLRenderedSmartComponent::CachedTexture::EnsureFrameBuffer(float scale, juce::OpenGLContext& context)
{
    // The size is cut to whole pixels, so 101 units at scale 1.5 give 151. A buffer of the same
    // pixel size is kept with its contents; any other is dropped and made anew.
    const int width = static_cast<int>(static_cast<float>(mOwner.getWidth()) * scale);
    const int height = static_cast<int>(static_cast<float>(mOwner.getHeight()) * scale);
    if (mImage.isValid() && mImage.getWidth() == width && mImage.getHeight() == height)
        return true;
    mImage = {};
    if (width <= 0 || height <= 0 || juce::OpenGLContext::getCurrentContext() != &context)
        return false;
    juce::Image image(juce::OpenGLImageType().create(juce::Image::ARGB, width, height, true));
    const juce::OpenGLFrameBuffer* buffer = image.isValid() ? juce::OpenGLImageType::getFrameBufferFrom(image) : nullptr;
    if (buffer == nullptr || buffer->getTextureID() == 0 || buffer->getFrameBufferID() == 0)
        return false;
    mImage = std::move(image);
    // The new buffer holds nothing of the component yet, so Render must paint all of it.
    invalidateAll();
    return true;
}

int OpenGLRenderedSmartComponent::CachedTexture::Render(float scale)
{
    juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr || !EnsureFrameBuffer(scale, *context))
        return -1;
    juce::OpenGLFrameBuffer* frameBuffer = GetFrameBuffer();
    if (!mInvalid.isEmpty())
    {
        const juce::RectangleList<int> pixels = ToDevicePixels(mInvalid, scale);
        const int bufferHeight = frameBuffer->getHeight();

        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glEnable(GL_SCISSOR_TEST);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer->getFrameBufferID());
        for (const auto& r : pixels)
        {
            // OpenGL counts rows from the bottom, the component from the top: in a buffer 100
            // high, an area at y 10 with height 20 is cleared from row 70. Without the clear,
            // translucent painting would blend with the old pixels.
            glScissor(r.getX(), bufferHeight - r.getY() - r.getHeight(), r.getWidth(), r.getHeight());
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

        {
            std::unique_ptr<juce::LowLevelGraphicsContext> gc = juce::createOpenGLGraphicsContext(
                *context, frameBuffer->getFrameBufferID(), frameBuffer->getWidth(), bufferHeight);
            gc->clipToRectangleList(pixels);
            gc->addTransform(juce::AffineTransform::scale(scale));
            juce::Graphics g(*gc);
            mOwner.paintEntireComponent(g, false);
        }
        // The toolkit's painting leaves its own program bound.
        glUseProgram(0);
        mLastPainted = pixels;
        mInvalid.clear();
    }
    return static_cast<int>(frameBuffer->getTextureID());
}

// ---------------------------------------------------------------- component

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name) : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

OpenGLRenderedSmartComponent::~OpenGLRenderedSmartComponent()
{
    mCachedTexture = nullptr;
    setCachedComponentImage(nullptr);
}

OpenGLRenderedSmartComponent* OpenGLRenderedSmartComponent::Create(const XmlNode*, const std::string& name,
                                                                   DeclarativeUI::SShared&)
{
    return new OpenGLRenderedSmartComponent(name);
}

void OpenGLRenderedSmartComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    // setCachedComponentImage takes ownership and deletes an earlier image, so mCachedTexture is
    // read back from the component after it.
    setCachedComponentImage(new CachedTexture(*this));
    mCachedTexture = dynamic_cast<CachedTexture*>(getCachedComponentImage());
    // repaint belongs on the message thread, and this callback may run on another. Render still
    // paints everything then, because a new buffer starts out invalid.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
        repaint();
}

void OpenGLRenderedSmartComponent::OpenGLContextClosing()
{
    if (mCachedTexture != nullptr)
        mCachedTexture->releaseResources();
    mCachedTexture = nullptr;
    setCachedComponentImage(nullptr);
    SmartComponent::OpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (mCachedTexture != nullptr)
        mCachedTexture->invalidateAll();
}

void OpenGLRenderedSmartComponent::RenderOpenGL(juce::Point<int>)
{
    if (mCachedTexture == nullptr)
        return;
    WithIdentityProjection([this] { BeforeRender(); });
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    RootRenderContext* ctx = GetRenderContext();
    const float scale = ctx != nullptr ? ctx->mRenderScale : 1.0f;
    // The repainted areas go into the frame buffer now; the component pass of
    // this frame draws its texture.
    if (mCachedTexture->Render(scale) >= 0 && ctx != nullptr)
        ctx->ApplyViewport();  // painting into the frame buffer moved the viewport and the scissor
    glPopAttrib();
    WithIdentityProjection([this] { AfterRender(); });
}

}  // namespace Korvane::JuceKorvaneLib
