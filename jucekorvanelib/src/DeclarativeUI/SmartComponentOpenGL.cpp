// The OpenGL pass of SmartComponent over its children, and snapshots: a
// component may freeze its look into an image that it then paints instead of
// itself (and instead of its children).
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

bool SmartComponent::IsDrawnFromSnapshot() const
{
    return mUseSnapshot || mAncestorUsesSnapshot;
}

namespace {

using namespace juce::gl;

// This thread is rendering a snapshot: the paintings it makes start no
// refresh of their own.
thread_local bool tTakingSnapshot = false;
// The refresh runs from a paint: what it renders is painted in that same
// pass, without another repaint.
thread_local bool tRefreshFromPaint = false;

// The state of the current OpenGL context that the read-back passes change,
// put back as it was: the paint of a frame goes on drawing into its target.
class SavedGLState
{
public:
    SavedGLState()
    {
        mActive = juce::OpenGLContext::getCurrentContext() != nullptr;
        if (!mActive)
            return;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &mFrameBuffer);
        glGetIntegerv(GL_VIEWPORT, mViewport);
        glGetIntegerv(GL_SCISSOR_BOX, mScissor);
        mScissorOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        mBlendOn = glIsEnabled(GL_BLEND) == GL_TRUE;
        glGetIntegerv(GL_BLEND_SRC_RGB, &mBlend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &mBlend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &mBlend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &mBlend[3]);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, mClear);
    }
    ~SavedGLState()
    {
        if (!mActive || juce::OpenGLContext::getCurrentContext() == nullptr)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(mFrameBuffer));
        glViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
        glScissor(mScissor[0], mScissor[1], mScissor[2], mScissor[3]);
        mScissorOn ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        mBlendOn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glBlendFuncSeparate(static_cast<GLenum>(mBlend[0]), static_cast<GLenum>(mBlend[1]),
                            static_cast<GLenum>(mBlend[2]), static_cast<GLenum>(mBlend[3]));
        glClearColor(mClear[0], mClear[1], mClear[2], mClear[3]);
    }
    SavedGLState(const SavedGLState&) = delete;
    SavedGLState& operator=(const SavedGLState&) = delete;

private:
    bool mActive = false;
    GLint mFrameBuffer = 0;
    GLint mViewport[4] = {};
    GLint mScissor[4] = {};
    bool mScissorOn = false;
    bool mBlendOn = false;
    GLint mBlend[4] = {};
    GLfloat mClear[4] = {};
};

}  // namespace

void SmartComponent::RefreshSnapshots()
{
    if (mUseSnapshot && mSnapshotRequested)
    {
        mUseSnapshot = false;
        juce::Image image;
        {
            const bool taking = std::exchange(tTakingSnapshot, true);
            const juce::ScopeGuard restore{[taking] { tTakingSnapshot = taking; }};
            image = TakeSnapshot();
        }
        mSnapshot = image;
        mUseSnapshot = true;
        if (!tRefreshFromPaint)
            repaint();
        return;
    }
    for (auto* c : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(c); smart != nullptr && smart->isVisible())
            smart->RefreshSnapshots();
}

void SmartComponent::RefreshSnapshotBeforePaint()
{
    // The toolkit leaves out the painting of a component that an opaque child
    // covers (the root views are covered by their pages): the refresh that
    // starts at the top of the tree is made here, as each component whose
    // snapshot was asked for is painted, so that it paints its look of now.
    if (!mUseSnapshot || !mSnapshotRequested || tTakingSnapshot || tRefreshFromPaint)
        return;
    const SavedGLState state;
    tRefreshFromPaint = true;
    const juce::ScopeGuard restore{[] { tRefreshFromPaint = false; }};
    RefreshSnapshots();
}

namespace {

using namespace juce::gl;

// True when the context offers the fixed-function matrix stacks (a
// compatibility or legacy context); widgets drawing with shaders of their own
// read the matrices from there too.
bool HasMatrixStacks()
{
    return glPushMatrix != nullptr && glPopMatrix != nullptr && glMatrixMode != nullptr;
}

// Whether the OpenGL layers of a snapshot have anything to draw.
bool HasOpenGLLayers(const SmartComponent& component, const RootRenderContext* ctx)
{
    return ctx != nullptr && ctx->mOpenGLContext != nullptr && ctx->mHasOpenGLContent && component.NeedsOpenGLRender();
}

// Renders one layer into an offscreen frame buffer with a transparent
// background and blending that keeps the alpha of what is drawn, and reads
// its (width, height) device pixels at the bottom left back as a
// premultiplied ARGB image (the rows turned top-down). The frame buffer is
// read into the render context's snapshot buffer (`CaptureSnapshot`) when
// that buffer holds the layer: the frame buffer then has the buffer's size.
// Needs the context current on the calling thread.
juce::Image ReadBackLayer(juce::OpenGLContext& gl, RootRenderContext& ctx, int width, int height,
                          const std::function<void()>& render)
{
    if (width <= 0 || height <= 0)
        return {};
    bool intoSnapshot = false;
    int bufferWidth = width, bufferHeight = height;
    if (const juce::Image* snapshot = ctx.GetSnapshot();
        snapshot != nullptr && snapshot->getWidth() >= width && snapshot->getHeight() >= height)
    {
        const juce::Image::BitmapData data(*snapshot, juce::Image::BitmapData::readOnly);
        // One read fills the buffer only when its rows are packed.
        intoSnapshot = data.lineStride == data.width * data.pixelStride;
        if (intoSnapshot)
        {
            bufferWidth = snapshot->getWidth();
            bufferHeight = snapshot->getHeight();
        }
    }
    juce::OpenGLFrameBuffer buffer;
    if (!buffer.initialise(gl, bufferWidth, bufferHeight))
        return {};
    buffer.makeCurrentRenderingTarget();
    // The toolkit's frame buffer has colour only: without a depth and stencil
    // buffer, drawing clipped through the stencil would fill its whole shape
    // in a snapshot where the screen clips it.
    GLuint depthStencil = 0;
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, bufferWidth, bufferHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    glDisable(GL_SCISSOR_TEST);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool stacks = HasMatrixStacks();
    if (stacks)
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    render();
    if (stacks)
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    // The rows of the read, bottom row first, and the bytes from one to the next.
    std::vector<juce::uint8> pixels;
    const juce::uint8* rows = nullptr;
    std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::optional<juce::Image::BitmapData> captured;
    if (intoSnapshot)
    {
        ctx.CaptureSnapshot();
        captured.emplace(*ctx.GetSnapshot(), juce::Image::BitmapData::readOnly);
        rows = captured->data;
        rowBytes = static_cast<std::size_t>(captured->lineStride);
    }
    else
    {
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        rows = pixels.data();
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &depthStencil);
    buffer.releaseAsRenderingTarget();
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int row = 0; row < height; ++row)
    {
        const juce::uint8* source = rows + static_cast<std::size_t>(height - 1 - row) * rowBytes;
        juce::uint8* line = data.getLinePointer(row);
        for (int x = 0; x < width; ++x)
        {
            // BGRA bytes in memory are the toolkit's premultiplied ARGB pixel.
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(line + x * data.pixelStride);
            pixel->setARGB(source[x * 4 + 3], source[x * 4 + 2], source[x * 4 + 1], source[x * 4 + 0]);
        }
    }
    return image;
}

// The two OpenGL layers of a snapshot: what the root view's OpenGL background
// draws under the painted look, and what the OpenGL widgets draw over it.
struct OpenGLLayers
{
    juce::Image background;
    juce::Image content;
};

OpenGLLayers RenderOpenGLLayers(SmartComponent& component, RootRenderContext& ctx, int width, int height)
{
    OpenGLLayers layers;
    if (!HasOpenGLLayers(component, &ctx))
        return layers;
    juce::OpenGLContext& gl = *ctx.mOpenGLContext;
    auto viewport = component.getLocalBounds();
    ctx.PushViewport(viewport);
    ctx.ApplyViewport();
    if (auto* view = dynamic_cast<ViewComp*>(&component); view != nullptr && ctx.mOwner == view)
        if (IOpenGLBackground* background = view->GetOpenGLBackground())
            layers.background = ReadBackLayer(gl, ctx, width, height, [&] {
                ctx.ApplyViewport();
                background->RenderBackground(ctx);
            });
    if (component.isVisible())
    {
        const int rootHeight = ctx.mOwner != nullptr ? ctx.mOwner->getHeight() : component.getHeight();
        layers.content = ReadBackLayer(gl, ctx, width, height, [&] {
            ctx.ApplyViewport();
            component.RenderOpenGL({0, std::max(rootHeight - component.getHeight(), 0)});
        });
    }
    ctx.PopViewport();
    return layers;
}

// A read-back handed to the context's own thread: the message thread waits a
// bounded time for it, and a job still queued when the wait ends is cancelled
// (it runs nothing later, when the component may be gone).
struct ReadBackJob
{
    std::mutex mutex;
    bool cancelled = false;
    bool done = false;
    OpenGLLayers layers;
    juce::WaitableEvent finished;
};

constexpr int kReadBackWaitMs = 1000;

// The overlay covers what this component and its children drew: a
// translucent colour tints it rather than replacing it.
void DrawOpenGLOverlay(juce::Colour colour, int width, int height, bool matrixStacks)
{
    if (!matrixStacks)
    {
        glEnable(GL_SCISSOR_TEST);
        glClearColor(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint sourceRgb = 0, destRgb = 0, sourceAlpha = 0, destAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &sourceRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &destRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destAlpha);
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
    glRectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFuncSeparate(static_cast<GLenum>(sourceRgb), static_cast<GLenum>(destRgb), static_cast<GLenum>(sourceAlpha),
                        static_cast<GLenum>(destAlpha));
    if (!blending)
        glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glUseProgram(static_cast<GLuint>(program));
}

}  // namespace

juce::Image SmartComponent::TakeSnapshot()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition(), false);
    if (display == nullptr)
        return {};
    // The software look of the component and its children at the display's
    // scale, with its alpha kept even for an opaque component: in the frames
    // the painting lies over the OpenGL background too.
    const float scale = static_cast<float>(display->scale);
    const int width = juce::roundToInt(scale * static_cast<float>(getWidth()));
    const int height = juce::roundToInt(scale * static_cast<float>(getHeight()));
    if (width <= 0 || height <= 0)
        return {};
    juce::Image software(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(software);
        if (width != getWidth() || height != getHeight())
            g.addTransform(juce::AffineTransform::scale(static_cast<float>(width) / static_cast<float>(getWidth()),
                                                        static_cast<float>(height) / static_cast<float>(getHeight())));
        paintEntireComponent(g, true);
    }

    OpenGLLayers layers;
    RootRenderContext* ctx = GetRenderContext();
    if (HasOpenGLLayers(*this, ctx))
    {
        juce::OpenGLContext* gl = ctx->mOpenGLContext;
        if (juce::OpenGLContext::getCurrentContext() == gl)
        {
            layers = RenderOpenGLLayers(*this, *ctx, width, height);
        }
        else if (gl->isAttached())
        {
            // The context belongs to its render thread: the passes run there,
            // while this thread (which owns the component tree) waits.
            auto job = std::make_shared<ReadBackJob>();
            gl->executeOnGLThread(
                [job, this, ctx, width, height](juce::OpenGLContext&) {
                    const std::lock_guard<std::mutex> lock(job->mutex);
                    if (job->cancelled)
                        return;
                    try
                    {
                        job->layers = RenderOpenGLLayers(*this, *ctx, width, height);
                    }
                    catch (const std::exception& e)
                    {
                        CLog::Log("gui", kLogError, "OpenGL snapshot read-back failed : ", e.what());
                    }
                    job->done = true;
                    job->finished.signal();
                },
                false);
            if (RootRenderContext::IFrameClock* clock = ctx->mFrameClock.load())
                clock->OnMessageThreadWaiting();
            job->finished.wait(kReadBackWaitMs);
            const std::lock_guard<std::mutex> lock(job->mutex);
            if (job->done)
                layers = job->layers;
            else
            {
                job->cancelled = true;
                CLog::Log("gui", kLogWarning, "OpenGL snapshot of ", GetComponentName(),
                          " not rendered in time, painted part only");
            }
        }
    }

    juce::Image image(juce::Image::ARGB, width, height, true, juce::NativeImageType());
    juce::Graphics g(image);
    if (!g.getClipBounds().isEmpty())
    {
        if (layers.background.isValid())
            g.drawImageAt(layers.background, 0, 0);
        g.drawImageAt(software, 0, 0);
        if (layers.content.isValid())
            g.drawImageAt(layers.content, 0, 0);
    }
    return image;
}

void SmartComponent::OpenGLContextCreated()
{
    for (auto* c : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            smart->OpenGLContextCreated();
}

void SmartComponent::OpenGLContextClosing()
{
    for (auto* c : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            smart->OpenGLContextClosing();
}

void SmartComponent::AttachToParentRenderContext()
{
    auto* ancestor = findParentComponentOfClass<SmartComponent>();
    if (ancestor != nullptr)
        SetRenderContext(ancestor->GetRootContext());
    MarkOpenGLContent();
}

void SmartComponent::SetRenderContext(RootRenderContext* context)
{
    ADrawable::SetRootContext(context);
    mHover.SetRootContext(context);
    mDisabled.SetRootContext(context);
    for (auto& d : mExtraDrawables)
        d->SetRootContext(context);
}

void SmartComponent::MarkOpenGLContent()
{
    if (RootRenderContext* ctx = GetRenderContext())
        ctx->mHasOpenGLContent = ctx->mHasOpenGLContent || IsOpenGLRendered();
}

bool SmartComponent::NeedsOpenGLRender() const
{
    if (IsOpenGLRendered())
        return true;
    for (auto* c : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(c); smart != nullptr && smart->isVisible())
            if (smart->NeedsOpenGLRender())
                return true;
    return false;
}

void SmartComponent::TriggerOpenGLRepaint()
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr || ctx->mOpenGLContext == nullptr || !ctx->mOpenGLContext->isAttached() || !isShowing())
        return;
    if (ctx->mFramesTimed.load())
    {
        // On the message thread, which owns the tree, the request names the
        // widget's area of the view (a frame then redraws that part alone);
        // from another thread it asks for the whole view.
        std::optional<juce::Rectangle<int>> area;
        const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager != nullptr && manager->isThisTheMessageThread() && ctx->mOwner != nullptr &&
            (ctx->mOwner == this || ctx->mOwner->isParentOf(this)))
            area = ctx->mOwner->getLocalArea(this, getLocalBounds()).expanded(1);
        ctx->RequestFrame(area);
        return;
    }
    ctx->mOpenGLContext->triggerRepaint();
}

void SmartComponent::RenderOpenGL(juce::Point<int> offset)
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    CopyAncestorSnapshotFlag();
    if (IsDrawnFromSnapshot())
        return;
    // What this component and its children draw goes to the target bound
    // now. Making a toolkit frame buffer binds the context's own target (the
    // window) afterwards: a widget that makes one as it draws would send what
    // is drawn after it there, past the frame's own buffer.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    const auto keepTarget = [target] {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (bound != target)
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    };
    if (IsOpenGLRendered())
    {
        RenderOpenGLContent();
        keepTarget();
    }
    if (ctx->mOwner == nullptr)
    {
        for (auto* c : getChildren())
            if (auto* smart = dynamic_cast<SmartComponent*>(c); smart != nullptr && smart->isVisible())
            {
                smart->RenderOpenGL(offset + smart->getPosition());
                keepTarget();
            }
        return;
    }
    const int rootHeight = ctx->mOwner->getHeight();
    const bool stacks = HasMatrixStacks();
    for (auto* c : getChildren())
    {
        auto* child = dynamic_cast<SmartComponent*>(c);
        if (child == nullptr || !child->isVisible())
            continue;
        const juce::AffineTransform childTransform = child->getTransform();
        const bool transformed = !childTransform.isIdentity();
        const juce::Rectangle<float> own = child->getBounds().toFloat().transformedBy(ctx->mTransform);
        juce::Rectangle<float> b = child->getBounds().toFloat();
        if (transformed)
            b = b.transformedBy(childTransform);
        b = b.transformedBy(ctx->mTransform);
        const int x = juce::roundToInt(b.getX()), y = juce::roundToInt(b.getY());
        const int w = juce::roundToInt(b.getWidth()), h = juce::roundToInt(b.getHeight());
        juce::Rectangle<int> viewport(offset.x + x, rootHeight - (offset.y + y) - h, w, h);
        ctx->PushViewport(viewport);

        // A transformed child: its linear part applies to the bounds of its
        // own children; a rotated one also turns what it draws, about the
        // centre of its viewport, by the opposite angle (the OpenGL y axis
        // points up). The child draws in its own unrotated frame, whose
        // origin lies at (tx, ty) inside the viewport.
        const juce::AffineTransform savedTransform = ctx->mTransform;
        const float angle = child->GetRotation();
        const bool rotated = transformed && angle != 0.0f && stacks;
        if (transformed)
        {
            ctx->mTransform = childTransform.withAbsoluteTranslation(0.0f, 0.0f).followedBy(savedTransform);
            if (rotated)
            {
                const float tx = (static_cast<float>(w) - own.getWidth()) * 0.5f;
                const float ty = (static_cast<float>(h) - own.getHeight()) * 0.5f;
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glTranslatef(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f, 0.0f);
                glRotatef(-angle, 0.0f, 0.0f, 1.0f);
                glTranslatef(tx - static_cast<float>(w) * 0.5f, ty - static_cast<float>(h) * 0.5f, 0.0f);
            }
        }
        const bool drawsOpenGL = child->IsOpenGLRendered();
        // A frame that redraws a part of the view skips the children wholly
        // outside it: whatever they drew would be cut away.
        const bool clippedAway = ctx->HasFrameClip() && ctx->GetClipTop().isEmpty();
        if (viewport.getWidth() > 0 && viewport.getHeight() > 0 && !clippedAway)
        {
            ctx->ApplyViewport();
            const bool projection = drawsOpenGL && stacks;
            if (drawsOpenGL)
                glDisable(GL_LINE_SMOOTH);
            if (projection)
            {
                glMatrixMode(GL_PROJECTION);
                glPushMatrix();
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
            }
            child->RenderOpenGL({offset.x + x, offset.y + y});
            keepTarget();
            if (projection)
            {
                glMatrixMode(GL_PROJECTION);
                glPopMatrix();
                glMatrixMode(GL_MODELVIEW);
            }
        }
        if (rotated)
        {
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
        ctx->mTransform = savedTransform;
        ctx->PopViewport();
        ctx->ApplyViewport();
    }
    if (const juce::Colour c(mOpenGLOverlay.load()); c.getAlpha() != 0)
        DrawOpenGLOverlay(c, getWidth(), getHeight(), stacks);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
