#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;

namespace {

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
    if (mFrameBuffer != nullptr && juce::OpenGLContext::getCurrentContext() == nullptr)
        (void)mFrameBuffer.release();
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidateAll()
{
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
    if (mFrameBuffer != nullptr && juce::OpenGLContext::getCurrentContext() != nullptr)
        mFrameBuffer.reset();
}

juce::RectangleList<int> OpenGLRenderedSmartComponent::CachedTexture::ToDevicePixels(
    const juce::RectangleList<int>& areas, float scale)
{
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
    const int width = static_cast<int>(static_cast<float>(mOwner.getWidth()) * scale);
    const int height = static_cast<int>(static_cast<float>(mOwner.getHeight()) * scale);
    if (mFrameBuffer != nullptr && mFrameBuffer->getWidth() == width && mFrameBuffer->getHeight() == height)
        return true;
    mFrameBuffer.reset();
    if (width <= 0 || height <= 0)
        return false;
    auto buffer = std::make_unique<juce::OpenGLFrameBuffer>();
    if (!buffer->initialise(context, width, height) || buffer->getTextureID() == 0 || buffer->getFrameBufferID() == 0)
        return false;
    mFrameBuffer = std::move(buffer);
    invalidateAll();
    return true;
}

int OpenGLRenderedSmartComponent::CachedTexture::Render(float scale)
{
    juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr || !EnsureFrameBuffer(scale, *context))
        return -1;
    if (!mInvalid.isEmpty())
    {
        const juce::RectangleList<int> pixels = ToDevicePixels(mInvalid, scale);
        const int bufferHeight = mFrameBuffer->getHeight();

        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glEnable(GL_SCISSOR_TEST);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer->getFrameBufferID());
        for (const auto& r : pixels)
        {
            glScissor(r.getX(), bufferHeight - r.getY() - r.getHeight(), r.getWidth(), r.getHeight());
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

        {
            std::unique_ptr<juce::LowLevelGraphicsContext> gc = juce::createOpenGLGraphicsContext(
                *context, mFrameBuffer->getFrameBufferID(), mFrameBuffer->getWidth(), bufferHeight);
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
    return static_cast<int>(mFrameBuffer->getTextureID());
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
    setCachedComponentImage(new CachedTexture(*this));
    mCachedTexture = dynamic_cast<CachedTexture*>(getCachedComponentImage());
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
    const int id = mCachedTexture->Render(scale);
    if (id >= 0)
    {
        // The frame buffer holds premultiplied colours.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        if (ctx != nullptr)
        {
            // Painting into the frame buffer moved the viewport and the
            // scissor: the component's own come back.
            ctx->ApplyViewport();
            ctx->SetShader(kTextureShader);
            if (juce::OpenGLShaderProgram* program = ctx->GetCurrentProgram())
                glUniform1i(glGetUniformLocation(program->getProgramID(), "texture0"), 0);
            glActiveTexture(GL_TEXTURE0);
            glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
            if (HasMatrixStacks())
            {
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
            }
            OpenGLGraphicalUtility::DrawTexture(static_cast<unsigned int>(id), getWidth(), getHeight(), false, false);
            if (HasMatrixStacks())
                glMatrixMode(GL_MODELVIEW);
            ctx->SetShader(RootRenderContext::kDefaultShader);
        }
    }
    glPopAttrib();
    WithIdentityProjection([this] { AfterRender(); });
}

}  // namespace Korvane::JuceKorvaneLib
