/*
 * Shows a shader-blurred picture of a component in place of its live children. SetMotionBlur
 * starts the blur: it blocks clicks, has CaptureSnapshot take the picture and hide the children,
 * then asks for a repaint. RenderOpenGLContent loads that picture into a texture when it has
 * changed and draws it in one pass, or in two through an intermediate texture. ClearMotionBlur
 * restores the clicks and the hidden children. The picture, amount and mode pass between the two
 * sides under mMutex, and mCapturePending holds back the drawing until the picture is ready.
 */
#include "jucekorvanelib/actions/BlurableComponent.h"

#include <cstdio>

#include "basictools/Log.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;

namespace {

// The texture over the current viewport of (w, h), the matrices kept.
void DrawTextureQuad(GLuint texture, int w, int h, bool clear)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    OpenGLGraphicalUtility::DrawTexture(texture, w, h, false, clear);
    glPopMatrix();
}

std::string PassText(const char* shader, const char* uniform, float value)
{
    // A value of 6 for the horizontal shader gives "common/BlurX:blurSize=6"; snprintf cuts longer
    // texts to fit the buffer.
    char text[96];
    std::snprintf(text, sizeof(text), "%s:%s=%g", shader, uniform, static_cast<double>(value));
    return text;
}

// Sets the uniforms of one blur pass on the program in use; none without a program.
void SetBlurUniforms(juce::OpenGLShaderProgram* program, const char* sizeName, float size, float blur)
{
    if (program == nullptr)
        return;
    // glUniform calls act on the program in use, so the caller must have selected this one through
    // SetShader first. A name the shader does not have yields location -1, which OpenGL ignores.
    // The sampler value 0 stands for texture unit 0.
    const GLuint id = program->getProgramID();
    glUniform1f(glGetUniformLocation(id, sizeName), size);
    glUniform1i(glGetUniformLocation(id, "texture0"), 0);
    glUniform1f(glGetUniformLocation(id, "blurSize"), blur);
    glUniform1f(glGetUniformLocation(id, "bloom"), 1.0f);
}

}  // namespace

BlurableComponent::BlurableComponent(const std::string& name) : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

BlurableComponent::~BlurableComponent()
{
    // GL objects can only be deleted with their context current; without it
    // the context's own teardown frees them.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        FreeGLObjects();
}

void BlurableComponent::SetMotionBlur(float amount, BlurMode mode)
{
    bool capture = false;
    // The click flags are saved only when a blur starts. A later call during the same blur would
    // read back the blocked state, and ClearMotionBlur would then leave the component deaf to
    // clicks.
    if (!mBlurring)
    {
        getInterceptsMouseClicks(mSavedInterceptsClicks, mSavedChildrenClicks);
        setInterceptsMouseClicks(false, false);
        mBlurring = true;
        mRedrawNeeded = true;
        capture = true;
        const std::lock_guard<std::mutex> lock(mMutex);
        mCapturePending = true;
    }
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (amount != mBlurSize || mode != mBlurMode)
        {
            mBlurSize = amount;
            mBlurMode = mode;
            mRedrawNeeded = true;
        }
    }
    // The snapshot is taken at once, on this thread, with the page where it
    // starts: the pass that shows it only reads it.
    if (capture)
        CaptureSnapshot();
    if (mRedrawNeeded)
    {
        repaint();
        TriggerOpenGLRepaint();
    }
}

void BlurableComponent::ClearMotionBlur()
{
    // Calling this without a running blur leaves clicks and children alone, so a second call does
    // not restore outdated flags.
    if (mBlurring)
    {
        setInterceptsMouseClicks(mSavedInterceptsClicks, mSavedChildrenClicks);
        mBlurring = false;
        // Only the children the snapshot hid come back: one hidden before
        // the blur stays hidden.
        for (auto& child : mHiddenByBlur)
            if (child != nullptr)
                child->setVisible(true);
        // The list holds safe pointers, which turn null when a child is deleted during the blur;
        // the loop skips those.
        mHiddenByBlur.clear();
    }
    bool shown = false;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // A capture not yet taken is dropped, so a later RefreshSnapshots does not hide the
        // children after the blur has ended.
        mCapturePending = false;
        shown = mBlurMode != kBlurOff;
        mBlurMode = kBlurOff;
        mBlurSize = 0.0f;
    }
    if (shown)
    {
        // One more frame takes the blurred picture off the screen.
        mRedrawNeeded = true;
        repaint();
        TriggerOpenGLRepaint();
    }
}

void BlurableComponent::RefreshSnapshots()
{
    // The capture comes before the base pass, so the children it hides are already hidden when the
    // base class runs.
    if (IsCapturePending())
        CaptureSnapshot();
    SmartComponent::RefreshSnapshots();
}

void BlurableComponent::CaptureSnapshot()
{
    {
        // Both SetMotionBlur and RefreshSnapshots lead here; whichever comes second finds nothing
        // pending and keeps the first picture. The lock is let go before TakeSnapshot, so the
        // OpenGL pass does not wait for the picture.
        const std::lock_guard<std::mutex> lock(mMutex);
        if (!mCapturePending)
            return;
    }
    // The picture of the component with its children, at the display's scale.
    juce::Image image = TakeSnapshot();
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // The pending flag stays up until the picture is stored. Until then RenderOpenGLContent
        // draws nothing and NeedsOpenGLRender answers for the children instead of the blur.
        mSnapshot = image;
        mSnapshotChanged = true;
        mCapturePending = false;
    }
    // Hidden only after the picture is taken, or they would be missing from it. Children that were
    // already invisible are not listed, so ClearMotionBlur leaves them hidden.
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (SmartComponent* child = GetChildAt(i); child != nullptr && child->isVisible())
        {
            mHiddenByBlur.emplace_back(child);
            child->setVisible(false);
        }
}

bool BlurableComponent::NeedsOpenGLRender() const
{
    // While the blur shows, its frames are OpenGL drawing (the snapshot
    // itself is taken of the children alone); otherwise the subtree has
    // OpenGL content when one of the children has, hidden or not.
    if (GetBlurMode() != kBlurOff && !IsCapturePending())
        return true;
    // The constructor switches the component's own OpenGL flag on, so it decides only when there
    // are no children; with children, their answers count.
    if (GetChildCount() == 0)
        return IsOpenGLRendered();
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (SmartComponent* child = GetChildAt(i); child != nullptr && child->NeedsOpenGLRender())
            return true;
    return false;
}

float BlurableComponent::GetBlurSize() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mBlurSize;
}

BlurableComponent::BlurMode BlurableComponent::GetBlurMode() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mBlurMode;
}

bool BlurableComponent::IsCapturePending() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mCapturePending;
}

bool BlurableComponent::HasSnapshot() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mSnapshot.isValid();
}

std::vector<std::string> BlurableComponent::GetLastPasses() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mLastPasses;
}

void BlurableComponent::RenderOpenGLContent()
{
    RootRenderContext* ctx = GetRenderContext();
    juce::Image snapshot;
    float size = 0.0f;
    BlurMode mode = kBlurOff;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mCapturePending || ctx == nullptr || mBlurMode == kBlurOff)
            return;
        // The change flag is consumed under the lock and the slower texture upload happens after
        // it. Later frames of the same blur find the texture loaded and skip both steps.
        if (mSnapshotChanged)
        {
            snapshot = mSnapshot;
            mSnapshotChanged = false;
            mSnapshotLoaded = false;
        }
        size = mBlurSize;
        mode = mBlurMode;
    }
    if (!mSnapshotLoaded)
    {
        // A changed but invalid picture leaves nothing to load, so frames are skipped until
        // another capture sets the change flag.
        if (!snapshot.isValid())
            return;
        mSnapshotTexture.loadImage(snapshot);
        mSnapshotLoaded = true;
    }
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    std::vector<std::string> passes;
    GLuint source = mSnapshotTexture.getTextureID();
    const char* shader = mode == kBlurHorizontal ? kBlurXShader : kBlurYShader;
    if (mode == kBlurBoth)
    {
        ctx->SetShader(kBlurXShader);
        // Blurring both axes uses a weaker first pass: an amount of 10 gives 6 horizontally and
        // then 11 vertically. A single axis uses 11, and an amount of 0 still gives 1.
        SetBlurUniforms(ctx->GetCurrentProgram(), "width", static_cast<float>(w), size * 0.5f + 1.0f);
        passes.push_back(PassText(kBlurXShader, "blurSize", size * 0.5f + 1.0f));
        glActiveTexture(GL_TEXTURE0);
        // Created on first use, and again after a context closed (its names
        // died with it) or the size changed.
        if (mFrameBuffer == kNoName || mIntermediateTexture == kNoName || mIntermediateWidth != w ||
            mIntermediateHeight != h)
        {
            // The old pair is deleted first, so a change of size does not leak the previous
            // framebuffer and texture.
            FreeGLObjects();
            GLuint fb = 0, tex = 0;
            glGenFramebuffers(1, &fb);
            glGenTextures(1, &tex);
            mFrameBuffer = fb;
            mIntermediateTexture = tex;
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // The default minifying filter expects mipmaps, and this texture has only level 0;
            // without a plain filter it would be incomplete and could not be sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
            GLint previous = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            glBindFramebuffer(GL_FRAMEBUFFER, fb);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
            mIntermediateWidth = w;
            mIntermediateHeight = h;
        }
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        // Saves the viewport, the scissor test, the blend switch and the clear colour changed
        // below. The framebuffer binding is not among these attributes, so it is read and restored
        // by hand.
        glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(mFrameBuffer));
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // With blending off the first pass writes its colours and alpha unchanged into the cleared
        // texture; mixing is left to the second pass, which runs after glPopAttrib.
        glDisable(GL_BLEND);
        DrawTextureQuad(source, w, h, true);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glPopAttrib();
        // The second pass reads the horizontally blurred result instead of the snapshot.
        source = static_cast<GLuint>(mIntermediateTexture);
        shader = kBlurYShader;
    }
    ctx->SetShader(shader);
    const bool vertical = mode == kBlurVertical || mode == kBlurBoth;
    // The size uniform must match the blurred axis: for a component of 300 by 200, a vertical pass
    // sets "height" to 200 and a horizontal one sets "width" to 300.
    SetBlurUniforms(ctx->GetCurrentProgram(), vertical ? "height" : "width",
                    static_cast<float>(vertical ? h : w), size + 1.0f);
    passes.push_back(PassText(shader, "blurSize", size + 1.0f));
    DrawTextureQuad(source, w, h, false);
    // Back to the default shader, so that whatever is drawn next in this context is not blurred.
    ctx->SetShader(RootRenderContext::kDefaultShader);
    OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
    const std::lock_guard<std::mutex> lock(mMutex);
    mLastPasses = std::move(passes);
}

// Needs the owning context to be current. Names are kept in 64 bits so that -1 cannot match a real
// unsigned GL name, and the reset makes a second call do nothing.
void BlurableComponent::FreeGLObjects()
{
    if (mFrameBuffer != kNoName)
    {
        const GLuint fb = static_cast<GLuint>(mFrameBuffer);
        glDeleteFramebuffers(1, &fb);
    }
    if (mIntermediateTexture != kNoName)
    {
        const GLuint tex = static_cast<GLuint>(mIntermediateTexture);
        glDeleteTextures(1, &tex);
    }
    mFrameBuffer = kNoName;
    mIntermediateTexture = kNoName;
    mIntermediateWidth = mIntermediateHeight = 0;
}

void BlurableComponent::OpenGLContextClosing()
{
    mSnapshotTexture.release();
    mSnapshotLoaded = false;
    {
        // The snapshot is loaded again into the next context.
        const std::lock_guard<std::mutex> lock(mMutex);
        // The image outlives the context while its texture does not, so marking it as changed
        // makes the next drawing upload it again without a new capture.
        mSnapshotChanged = mSnapshot.isValid();
    }
    FreeGLObjects();
    SmartComponent::OpenGLContextClosing();
}

}  // namespace Korvane::JuceKorvaneLib
