// The OpenGL pass of SmartComponent over its children, and snapshots: a
// component may freeze its look into an image that it then paints instead of
// itself (and instead of its children).
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "DeclarativeUI/SmartComponent.h"
#include "graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

bool SmartComponent::IsDrawnFromSnapshot() const
{
    return mUseSnapshot || mAncestorUsesSnapshot;
}

void SmartComponent::RefreshSnapshots()
{
    if (mUseSnapshot && mSnapshotRequested)
    {
        mUseSnapshot = false;
        juce::Image image = TakeSnapshot();
        mSnapshot = image;
        mUseSnapshot = true;
        repaint();
        return;
    }
    for (auto* c : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(c); smart != nullptr && smart->isVisible())
            smart->RefreshSnapshots();
}

juce::Image SmartComponent::TakeSnapshot()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition(), false);
    if (display == nullptr)
        return {};
    // The software look of the component and its children at the display's scale.
    const juce::Image software = createComponentSnapshot(getLocalBounds(), true, static_cast<float>(display->scale));
    juce::Image image(juce::Image::ARGB, software.getWidth(), software.getHeight(), true);
    {
        juce::Graphics g(image);
        g.drawImageAt(software, 0, 0);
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
    {
        RootRenderContext* ctx = ancestor->GetRootContext();
        ADrawable::SetRootContext(ctx);
        mHover.SetRootContext(ctx);
        mDisabled.SetRootContext(ctx);
        for (auto& d : mExtraDrawables)
            d->SetRootContext(ctx);
    }
    MarkOpenGLContent();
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
    if (IsOpenGLRendered())
        RenderOpenGLContent();
    if (ctx->mOwner == nullptr)
    {
        for (auto* c : getChildren())
            if (auto* smart = dynamic_cast<SmartComponent*>(c); smart != nullptr && smart->isVisible())
                smart->RenderOpenGL(offset + smart->getPosition());
        return;
    }
    const int rootHeight = ctx->mOwner->getHeight();
    for (auto* c : getChildren())
    {
        auto* child = dynamic_cast<SmartComponent*>(c);
        if (child == nullptr || !child->isVisible())
            continue;
        juce::Rectangle<float> b = child->getBounds().toFloat();
        if (child->isTransformed())
            b = b.transformedBy(child->getTransform());
        b = b.transformedBy(ctx->mTransform);
        const int x = juce::roundToInt(b.getX()), y = juce::roundToInt(b.getY());
        const int w = juce::roundToInt(b.getWidth()), h = juce::roundToInt(b.getHeight());
        juce::Rectangle<int> viewport(offset.x + x, rootHeight - (offset.y + y) - h, w, h);
        ctx->PushViewport(viewport);
        if (viewport.getWidth() > 0 && viewport.getHeight() > 0)
        {
            ctx->ApplyViewport();
            child->RenderOpenGL({offset.x + x, offset.y + y});
        }
        ctx->PopViewport();
        ctx->ApplyViewport();
    }
    if (const juce::Colour c(mOpenGLOverlay.load()); c.getAlpha() != 0)
    {
        using namespace juce::gl;
        glEnable(GL_SCISSOR_TEST);
        glClearColor(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
