/*
 * Resolves what a drawable inherits by walking its parent chain, and keeps its rectangle
 * proportional to the area around it. The rectangle is held as fractions of that area or, while
 * the area has no size, in absolute units; SetLocalBounds picks the form and SetBounds converts a
 * waiting absolute one. Parents are plain pointers, so a parent must outlive the drawables that
 * point to it.
 */
#include "jucekorvanelib/graphics/IDrawable.h"

#include <limits>

#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

RootRenderContext* IDrawable::GetRootContext() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->mRootContext)
            return d->mRootContext;
    return nullptr;
}

IDrawable::RepaintHandler* IDrawable::GetRepaintHandler() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->mRepaintHandler)
            return d->mRepaintHandler;
    return nullptr;
}

juce::Rectangle<float> IDrawable::GetParentBounds() const
{
    // The walk starts at the parent, so this drawable's own bounds do not count.
    for (const IDrawable* d = GetParent(); d != nullptr; d = d->GetParent())
        if (d->mBounds)
            return *d->mBounds;
    return {};
}

juce::Rectangle<float> IDrawable::GetArea() const
{
    return mBounds ? *mBounds : GetParentBounds();
}

float IDrawable::GetScale() const
{
    const RootRenderContext* c = GetRootContext();
    return c ? c->mUIScale : 1.0f;
}

void IDrawable::RequestRepaint() const
{
    if (RepaintHandler* h = GetRepaintHandler())
        h->Repaint(*this);
}

void IDrawable::SetBounds(juce::Rectangle<float> bounds)
{
    // Stored first, because SetLocalBounds reads it back through GetArea. An absolute (10, 5, 0,
    // 20) given bounds of 200 by 100 becomes (10, 5, 200, 20), then the fractions (0.05, 0.05, 1,
    // 0.2).
    mBounds = bounds;
    if (mAbsolute) {
        auto r = *mAbsolute;
        if (!(r.getWidth() > 0))
            r.setWidth(bounds.getWidth());
        if (!(r.getHeight() > 0))
            r.setHeight(bounds.getHeight());
        SetLocalBounds(r);
    }
}

void IDrawable::SetLocalBounds(juce::Rectangle<float> r)
{
    const auto area = GetArea();
    if (area.getWidth() > 0 && area.getHeight() > 0) {
        const float w = area.getWidth(), h = area.getHeight();
        mRelative = juce::Rectangle<float>(r.getX() / w, r.getY() / h, r.getWidth() / w, r.getHeight() / h);
        mAbsolute.reset();
    } else {
        mAbsolute = r;
        mRelative.reset();
    }
}

juce::Rectangle<float> IDrawable::GetLocalBounds() const
{
    // An absolute rectangle counts just for its owner, while fractions are inherited from the
    // nearest ancestor that has them and applied to this drawable's area. The area's own position
    // is not added.
    if (mAbsolute)
        return *mAbsolute;
    const auto area = GetArea();
    juce::Rectangle<float> rel(0, 0, 1, 1);
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent()) {
        if (d->mRelative) {
            rel = *d->mRelative;
            break;
        }
    }
    const float w = area.getWidth(), h = area.getHeight();
    return {w * rel.getX(), h * rel.getY(), w * rel.getWidth(), h * rel.getHeight()};
}

void IDrawable::InitBoundsFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                  const std::string& prefix)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    const auto& k = shared.mNumericConstants;
    const auto x = GetOptionalAttributeValue<float>(prefix + "x", node, style, k, kMax);
    const auto y = GetOptionalAttributeValue<float>(prefix + "y", node, style, k, kMax);
    const auto w = GetOptionalAttributeValue<float>(prefix + "w", node, style, k, kMax);
    const auto h = GetOptionalAttributeValue<float>(prefix + "h", node, style, k, kMax);
    if (!x && !y && !w && !h)
        return;
    const auto area = GetArea();
    const float rx = x.value_or(0.0f), ry = y.value_or(0.0f);
    // A missing size runs to the far edge: x = 30 in an area 200 wide gives 170. With no area yet
    // it gives -30, which SetBounds later replaces by the full width.
    SetLocalBounds({rx, ry, w.value_or(area.getWidth() - rx), h.value_or(area.getHeight() - ry)});
}

}  // namespace Korvane::JuceKorvaneLib
