/*
 * Builds, copies, caches and paints the shadow effects stacked on a widget. CreateFromXML or
 * CopyTo fills a stack; at paint time SmartComponent::PaintEffects passes a layer to Paint, Render
 * picks the cached image or a direct Draw, and Draw ends in one of the ShadowDrawing forms. An
 * effect is bound to one component for life: it listens to its moves and reads its scale and
 * outline when drawing. Changing a shadow's fields does not touch the cached image, so call
 * ReleaseCache afterwards if the effect has already been painted.
 */
#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace Names = ShadowEffectNames;

namespace {

// The stack's own errors carry the stack's source name.
constexpr const char* kStackSource = "jucekorvanelib/src/graphics/ComponentFXStack";

// A shadow at the widget's scale: colour, radius and offset in pixels.
struct ScaledShadow
{
    juce::Colour colour;
    int radius = 0;
    juce::Point<int> offset;
    bool inner = false;
};

// Converts to whole pixels by truncating toward zero: at scale 1.5 an offset of -3 becomes -4, not
// -5. A radius of 3 at scale 0.3 gives 0.9, which truncates to 0, so the result is empty and the
// drawing forms paint nothing.
std::optional<ScaledShadow> Scale(const ShadowEffect& shadow, float scale)
{
    if (!shadow.enabled || shadow.colour.getAlpha() == 0)
        return std::nullopt;
    const int r = static_cast<int>(scale * shadow.radius);
    if (r < 1)
        return std::nullopt;
    return ScaledShadow{shadow.colour, r,
                        {static_cast<int>(scale * static_cast<float>(shadow.offsetX)),
                         static_cast<int>(scale * static_cast<float>(shadow.offsetY))},
                        shadow.inner};
}

// Full colour at 0, transparent at 1, the alpha falling as the square of
// the distance to the far end.
void AddFalloffStops(juce::ColourGradient& gradient, juce::Colour colour)
{
    for (int i = 0; i < 10; ++i)
    {
        // t runs from 0.05 to 0.95 and measures the distance back from the transparent end. The
        // first stop lies at 0.95 with alpha 0.0025, the last at 0.05 with alpha 0.9025.
        const double t = 0.05 + 0.1 * i;
        gradient.addColour(1.0 - t, colour.withMultipliedAlpha(static_cast<float>(t * t)));
    }
}

juce::ColourGradient Falloff(juce::Colour colour, juce::Point<float> from, juce::Point<float> to, bool radial)
{
    juce::ColourGradient gradient(colour, from, colour.withAlpha(0.0f), to, radial);
    AddFalloffStops(gradient, colour);
    return gradient;
}

// Everything in `outer` but `hole`.
juce::Path Ring(juce::Rectangle<float> outer, const juce::Path& hole)
{
    juce::Path ring;
    // With the even-odd rule the area covered by both the rectangle and the hole is left out.
    // Non-zero winding could fill the hole, depending on the direction of its outline. A part of
    // the hole outside `outer` would count as filled.
    ring.setUsingNonZeroWinding(false);
    ring.addRectangle(outer);
    ring.addPath(hole);
    return ring;
}

}  // namespace

// ------------------------------------------------------------ drawing forms

namespace ShadowDrawing {

// The scaled copy only decides whether to draw and how far the clip reaches; the shadow's own Draw
// gets the unscaled values together with the scale.
void DrawForPath(juce::Graphics& g, const ShadowEffect& shadow, const juce::Path& path, float scale)
{
    const auto s = Scale(shadow, scale);
    if (path.isEmpty() || !s)
        return;
    // Restores the caller's clip on return, since the clip set below must not affect later
    // painting.
    juce::Graphics::ScopedSaveState state(g);
    // An outer shadow shows outside the path only (the inner form clips to
    // the inside itself).
    if (!s->inner)
    {
        // The reach covers both the path and its offset shadow, plus the blur radius and one spare
        // pixel, so the clip does not cut the soft edge.
        const auto reach = path.getBounds()
                               .translated(static_cast<float>(s->offset.x), static_cast<float>(s->offset.y))
                               .getUnion(path.getBounds())
                               .expanded(static_cast<float>(s->radius + 1));
        g.reduceClipRegion(Ring(reach, path));
    }
    shadow.Draw(g, path, scale);
}

// Approximates the blur with a solid core surrounded by gradients. For a 100 by 50 rectangle at
// the origin, radius 8 and no offset, the band is 12. An outer shadow has its core at (4, 4) sized
// 92 by 42 and fades out 8 pixels beyond the edge; an inner one has its core at (-4, -4) sized 108
// by 58 and fades out 8 pixels inside the edge.
void DrawForRectangle(juce::Graphics& g, const ShadowEffect& shadow, juce::Rectangle<float> rect, float scale)
{
    const auto s = Scale(shadow, scale);
    if (!s || rect.getWidth() <= 0 || rect.getHeight() <= 0)
        return;
    const float r = static_cast<float>(s->radius);
    const float band = r + r / 2.0f;
    // The shade starts half a radius inside the edge it falls from (outside
    // it for an inner shadow) and fades over one and a half radii.
    const auto core = rect.translated(static_cast<float>(s->offset.x), static_cast<float>(s->offset.y))
                          .reduced(s->inner ? -r / 2.0f : r / 2.0f);
    // Contains the rectangle and the whole fade around the core, which Ring needs in order to cut
    // the rectangle out properly.
    const auto reach = rect.getUnion(core).expanded(band + 1.0f);
    juce::Path shape;
    shape.addRectangle(rect);
    juce::Graphics::ScopedSaveState state(g);
    if (s->inner)
        g.reduceClipRegion(shape);
    else
        g.reduceClipRegion(Ring(reach, shape));

    const juce::Colour c = s->colour;
    if (!s->inner)
    {
        // The core, four edge strips and four corner squares meet without overlapping, so no
        // translucent pixel is painted twice.
        g.setColour(c);
        g.fillRect(core);
        // Edges outward, corners as quarter discs.
        auto edge = [&](juce::Rectangle<float> area, juce::Point<float> from, juce::Point<float> to) {
            g.setGradientFill(Falloff(c, from, to, false));
            g.fillRect(area);
        };
        const float x0 = core.getX(), y0 = core.getY(), x1 = core.getRight(), y1 = core.getBottom();
        edge({x0, y0 - band, core.getWidth(), band}, {x0, y0}, {x0, y0 - band});
        edge({x0, y1, core.getWidth(), band}, {x0, y1}, {x0, y1 + band});
        edge({x0 - band, y0, band, core.getHeight()}, {x0, y0}, {x0 - band, y0});
        edge({x1, y0, band, core.getHeight()}, {x1, y0}, {x1 + band, y0});
        // A radial gradient centred on the core's corner, with the band as its radius, has the
        // same falloff as the strips and so joins them without a seam. The part of the square
        // farther away than the band stays transparent.
        auto corner = [&](juce::Point<float> centre, juce::Rectangle<float> area) {
            g.setGradientFill(Falloff(c, centre, centre.translated(band, 0.0f), true));
            g.fillRect(area);
        };
        corner({x0, y0}, {x0 - band, y0 - band, band, band});
        corner({x1, y0}, {x1, y0 - band, band, band});
        corner({x0, y1}, {x0 - band, y1, band, band});
        corner({x1, y1}, {x1, y1, band, band});
        return;
    }
    // Inside: full colour beyond the core, fading inward from its edges.
    juce::Path corePath;
    corePath.addRectangle(core);
    g.setColour(c);
    // Matters when the offset pushes the core away from a side: with the 100 by 50 example and an
    // x offset of 10, the core starts at x = 6, so columns 0 to 6 get the full colour and the fade
    // runs from 6 to 18.
    g.fillPath(Ring(reach, corePath));
    auto edge = [&](juce::Rectangle<float> area, juce::Point<float> from, juce::Point<float> to) {
        g.setGradientFill(Falloff(c, from, to, false));
        // The intersection keeps a strip inside the core when the core is narrower than the band,
        // so it does not paint over the solid ring.
        g.fillRect(area.getIntersection(core));
    };
    const float x0 = core.getX(), y0 = core.getY(), x1 = core.getRight(), y1 = core.getBottom();
    // Unlike the outer form, these strips run the full length of their sides and overlap at the
    // corners, where the two shades blend.
    edge({x0, y0, core.getWidth(), band}, {x0, y0}, {x0, y0 + band});
    edge({x0, y1 - band, core.getWidth(), band}, {x0, y1}, {x0, y1 - band});
    edge({x0, y0, band, core.getHeight()}, {x0, y0}, {x0 + band, y0});
    edge({x1 - band, y0, band, core.getHeight()}, {x1, y0}, {x1 - band, y0});
}

// Uses a single radial gradient whose fade is squeezed into its outer part. For a circle 100 wide
// with radius 8 and no offset, an outer shadow is solid up to a circle 92 wide and gone at 116; an
// inner shadow is solid at 108 and gone at 84. In both cases the fade is 12 pixels wide.
void DrawForEllipse(juce::Graphics& g, const ShadowEffect& shadow, juce::Rectangle<float> ellipse, float scale)
{
    const auto s = Scale(shadow, scale);
    if (!s || ellipse.getWidth() <= 0 || ellipse.getHeight() <= 0)
        return;
    const float r = static_cast<float>(s->radius);
    // The sign lets one set of formulas serve both kinds: positive values shrink `inner` and grow
    // `outer`, negative ones do the reverse.
    const float a = s->inner ? -1.0f : 1.0f;
    const float shift = a * r / 2.0f;
    const auto moved = ellipse.translated(static_cast<float>(s->offset.x) + shift,
                                          static_cast<float>(s->offset.y) + shift);
    const juce::Rectangle<float> inner(moved.getX(), moved.getY(), std::max(moved.getWidth() - 2.0f * shift, 0.0f),
                                       std::max(moved.getHeight() - 2.0f * shift, 0.0f));
    const float spread = 1.5f * a * r;
    const juce::Rectangle<float> outer(inner.getX() - spread, inner.getY() - spread,
                                       std::max(inner.getWidth() + 2.0f * spread, 0.0f),
                                       std::max(inner.getHeight() + 2.0f * spread, 0.0f));
    // The gradient ends at the larger of the two ellipses, which is `inner` for an inner shadow
    // because its spread is negative.
    const auto work = s->inner ? inner : outer;
    if (work.getWidth() <= 0 || work.getHeight() <= 0)
        return;
    const juce::Colour c = s->colour;
    juce::ColourGradient gradient(c.withMultipliedAlpha(s->inner ? 0.0f : 1.0f), work.getCentre(),
                                  c.withMultipliedAlpha(s->inner ? 1.0f : 0.0f),
                                  {work.getCentreX(), work.getBottom()}, true);
    // The fade's share of the gradient's length: 1.5 radii over half the width. For the outer
    // circle above, 24 / 116 is about 0.207, the same as 12 pixels out of 58.
    const double m = 3.0 * r / work.getWidth();
    for (int i = 0; i < 10; ++i)
    {
        const double t = 0.05 + 0.1 * i;
        const double alpha = s->inner ? 1.0 - t * t : t * t;
        // When the radius exceeds a third of the width, m passes 1 and some positions would fall
        // below 0; the clamp keeps them in the 0 to 1 range that addColour expects.
        gradient.addColour(std::clamp(1.0 - t * m, 0.0, 1.0), c.withMultipliedAlpha(static_cast<float>(alpha)));
    }
    // Closes the fade at its inward end, so everything from there to the centre keeps one value:
    // solid for an outer shadow, clear for an inner one. It comes last so that, if stops were
    // clamped to 0, the centre ends up with this colour.
    gradient.addColour(std::clamp(1.0 - m, 0.0, 1.0), c.withMultipliedAlpha(s->inner ? 0.0f : 1.0f));

    juce::Path shape;
    shape.addEllipse(ellipse);
    juce::Graphics::ScopedSaveState state(g);
    g.setGradientFill(gradient);
    if (s->inner)
    {
        g.reduceClipRegion(shape);
        // JUCE carries the last gradient colour on past the end point, so any part of the ellipse
        // that the offset leaves outside the gradient gets the full shadow.
        g.fillRect(ellipse);
    }
    else
    {
        g.reduceClipRegion(Ring(outer, shape));
        g.fillRect(outer);
    }
}

}  // namespace ShadowDrawing

namespace {

// Draws a shadow on a shape of the widget's drawable: the gradient forms for
// a rectangle or an ellipse when approximation is allowed, else the path.
void DrawOnShape(juce::Graphics& g, const ShadowEffect& shadow, const ShapeDescription& shape, bool approximate,
                 float scale)
{
    // Other kinds of shape, and all shapes when approximation is off, take the path form.
    if (approximate && shape.kind == ShapeDescription::Ellipse)
        ShadowDrawing::DrawForEllipse(g, shadow, shape.rect, scale);
    else if (approximate && shape.kind == ShapeDescription::Rectangle)
        ShadowDrawing::DrawForRectangle(g, shadow, shape.rect, scale);
    else
        ShadowDrawing::DrawForPath(g, shadow, shape.ToPath(), scale);
}

}  // namespace

// ------------------------------------------------------------ effects

IComponentFX::IComponentFX(DeclarativeUI::SmartComponent& component, int layer) : mComponent(component), mLayer(layer)
{
    mComponent.addComponentListener(this);
}

// The component must still be alive here, because the effect unregisters itself from it.
IComponentFX::~IComponentFX()
{
    mComponent.removeComponentListener(this);
    ReleaseCache();
}

void IComponentFX::componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized)
{
    if ((wasMoved || wasResized) && mUseCache)
        ReleaseCache();
}

// Only a change from off to on drops the image; repeating SetOn(true) keeps it.
void IComponentFX::SetOn(bool on)
{
    if (on && !mOn)
        ReleaseCache();
    mOn = on;
}

void IComponentFX::SetUseCache(bool use)
{
    mUseCache = use;
    ReleaseCache();
}

// `area` fixes the size and position of the cached image, which is drawn on the first cached paint
// and reused until something releases it. Without the cache, `area` is not used.
void IComponentFX::Render(juce::Graphics& g, juce::Rectangle<int> area)
{
    if (!mOn)
        return;
    if (!mUseCache)
    {
        Draw(g);
        return;
    }
    if (area.isEmpty())
        return;
    if (!mCache.isValid())
    {
        // Cleared to transparent, so pixels the effect leaves alone let the content below show
        // through.
        mCache = juce::Image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics cache(mCache);
        // Maps the area's top left corner to pixel (0, 0) of the image. The area can start at
        // negative coordinates, such as (-8, -8) for a shadow spreading past the widget, and would
        // otherwise lose that part.
        cache.setOrigin(-area.getPosition());
        Draw(cache);
    }
    g.drawImageAt(mCache, area.getX(), area.getY());
}

ComponentDropShadow::ComponentDropShadow(DeclarativeUI::SmartComponent& component)
    : IComponentFX(component, kBelowContent)
{
}

// Covers the shadow alone, in parent coordinates; UniteBounds adds the widget's own area. For
// bounds (10, 10, 100, 40), scale 2, both offsets 3 and radius 4, the shadow moves by 6 and grows
// by 8, giving (8, 8, 116, 56). Whether the effect is on plays no part.
juce::Rectangle<int> ComponentDropShadow::GetEffectBounds() const
{
    const float s = mComponent.GetScaleFactor();
    const juce::Point<int> offset(static_cast<int>(s * static_cast<float>(mShadow.offsetX)),
                                  static_cast<int>(s * static_cast<float>(mShadow.offsetY)));
    const int grow = juce::roundToInt(s * mShadow.radius);
    const auto moved = mComponent.getBounds().translated(offset.x, offset.y);
    return {moved.getX() - grow, moved.getY() - grow, std::max(moved.getWidth() + 2 * grow, 0),
            std::max(moved.getHeight() + 2 * grow, 0)};
}

void ComponentDropShadow::Draw(juce::Graphics& g)
{
    DrawOnShape(g, mShadow, mComponent.GetCurrentDrawable().GetOutline(), mAllowApproximation,
                mComponent.GetScaleFactor());
}

// Copies only what is particular to this class; CopyTo sets the layer, cache and on flags itself.
// A target of another class is logged and left unchanged.
void ComponentDropShadow::CopyToImpl(IComponentFX& target) const
{
    auto* same = dynamic_cast<ComponentDropShadow*>(&target);
    if (same == nullptr)
    {
        CLog::Log("gui", kLogError,
                  "Trying to copy an ComponentDropShadow into a component FX that is not a ComponentDropShadow.");
        return;
    }
    same->mShadow = mShadow;
    same->mAllowApproximation = mAllowApproximation;
}

ComponentInnerShadow::ComponentInnerShadow(DeclarativeUI::SmartComponent& component)
    : IComponentFX(component, kAboveContent)
{
    mShadow.inner = true;
}

juce::Rectangle<int> ComponentInnerShadow::GetEffectBounds() const
{
    // The shadow falls inside the outline, so it needs no room beyond the widget.
    return mComponent.getBounds();
}

void ComponentInnerShadow::Draw(juce::Graphics& g)
{
    DrawOnShape(g, mShadow, mComponent.GetCurrentDrawable().GetInnerOutline(), mAllowApproximation,
                mComponent.GetScaleFactor());
}

void ComponentInnerShadow::CopyToImpl(IComponentFX& target) const
{
    auto* same = dynamic_cast<ComponentInnerShadow*>(&target);
    if (same == nullptr)
    {
        CLog::Log("gui", kLogError,
                  "Trying to copy an ComponentInnerShadow into a component FX that is not a ComponentInnerShadow.");
        return;
    }
    same->mShadow = mShadow;
    same->mAllowApproximation = mAllowApproximation;
}

ComponentDualInnerShadow::ComponentDualInnerShadow(DeclarativeUI::SmartComponent& component)
    : IComponentFX(component, kAboveContent)
{
    mFirstShadow.inner = true;
    UpdateSecondShadow();
}

// Must run again after any change to the first shadow, as the two are separate copies. The second
// is always enabled and always an outer shadow, whatever the first says.
void ComponentDualInnerShadow::UpdateSecondShadow()
{
    mSecondShadow.enabled = true;
    mSecondShadow.colour = mFirstShadow.colour;
    mSecondShadow.radius = mFirstShadow.radius;
    mSecondShadow.offsetX = mFirstShadow.offsetX;
    mSecondShadow.offsetY = mFirstShadow.offsetY;
    mSecondShadow.inner = false;
}

juce::Rectangle<int> ComponentDualInnerShadow::GetEffectBounds() const
{
    return mComponent.getBounds();
}

void ComponentDualInnerShadow::Draw(juce::Graphics& g)
{
    const float s = mComponent.GetScaleFactor();
    const ADrawable& d = mComponent.GetCurrentDrawable();
    // The first shadow falls inward from the outline and the second outward from the inner
    // outline, so together they shade the border band from both sides.
    DrawOnShape(g, mFirstShadow, d.GetOutline(), mAllowApproximation, s);
    DrawOnShape(g, mSecondShadow, d.GetInnerOutline(), mAllowApproximation, s);
}

void ComponentDualInnerShadow::CopyToImpl(IComponentFX& target) const
{
    auto* same = dynamic_cast<ComponentDualInnerShadow*>(&target);
    if (same == nullptr)
    {
        CLog::Log("gui", kLogError,
                  "Trying to copy an ComponentDualInnerShadow into a component FX that is not a "
                  "ComponentDualInnerShadow.");
        return;
    }
    same->mFirstShadow = mFirstShadow;
    same->mSecondShadow = mSecondShadow;
    same->mAllowApproximation = mAllowApproximation;
}

// ------------------------------------------------------------ stack

std::unique_ptr<ComponentFXStack> ComponentFXStack::CreateFromXML(DeclarativeUI::SmartComponent& component,
                                                                  const XmlNode* node, const XmlNode* style,
                                                                  BasicShared& shared)
{
    std::unique_ptr<ComponentFXStack> stack;
    const auto& numbers = shared.mNumericConstants;
    // Numbering must have no gaps: with "fx1" and "fx3" declared, the search stops at the missing
    // "fx2" and the third is never read.
    for (int n = 1;; ++n)
    {
        const std::string name = "fx" + std::to_string(n);
        const XmlAttribute* attribute = FindAttribute(name, node, style);
        if (attribute == nullptr)
            break;
        // The type may be given through a string constant, and one that resolves to an empty text
        // ends the list just like a missing attribute.
        const std::string type =
            shared.ResolveText(std::string_view(attribute->value(), attribute->value_size()), shared.mStringConstants);
        if (type.empty())
            break;
        // Parameter names start with the effect's own number, such as "fx2-", so several effects
        // of one type can have different settings.
        const std::string p = name + "-";
        std::unique_ptr<IComponentFX> effect;
        if (type == ComponentDropShadow::kTypeName)
        {
            auto drop = std::make_unique<ComponentDropShadow>(component);
            drop->mShadow.InitFromXML(node, style, shared, p + Names::kDropPrefix);
            // Set after the attributes are read, so that declaring the effect is enough to enable
            // its shadow. Use the "on" attribute handled below to switch it off.
            drop->mShadow.enabled = true;
            drop->mAllowApproximation =
                GetBoolAttribute(p + Names::kDropShadowAllowApproximation, node, style, true, numbers);
            effect = std::move(drop);
        }
        else if (type == ComponentInnerShadow::kTypeName)
        {
            auto inner = std::make_unique<ComponentInnerShadow>(component);
            inner->mShadow.InitFromXML(node, style, shared, p + Names::kInnerPrefix);
            inner->mShadow.enabled = true;
            inner->SetLayer(GetBoolAttribute(p + Names::kInnerShadowOverChildren, node, style, false, numbers)
                                ? IComponentFX::kOverChildren
                                : IComponentFX::kAboveContent);
            inner->mAllowApproximation =
                GetBoolAttribute(p + Names::kInnerShadowAllowApproximation, node, style, true, numbers);
            effect = std::move(inner);
        }
        else if (type == ComponentDualInnerShadow::kTypeName)
        {
            auto dual = std::make_unique<ComponentDualInnerShadow>(component);
            dual->mFirstShadow.InitFromXML(node, style, shared, p + Names::kDualPrefix + Names::kInnerPrefix);
            dual->mFirstShadow.enabled = true;
            dual->SetLayer(GetBoolAttribute(p + Names::kDualInnerShadowOverChildren, node, style, false, numbers)
                               ? IComponentFX::kOverChildren
                               : IComponentFX::kAboveContent);
            // Has to follow the reading of the first shadow; the copy made in the constructor
            // holds only default values.
            dual->UpdateSecondShadow();
            dual->mAllowApproximation =
                GetBoolAttribute(p + Names::kDualInnerShadowAllowApproximation, node, style, true, numbers);
            effect = std::move(dual);
        }
        else
        {
            // The exception also destroys the stack built so far, and its effects unregister from
            // the component as they go.
            throw CException("[ComponentFXStack] Unknown fx type : " + type, kStackSource, __LINE__);
        }
        if (!effect)
            throw CException("[ComponentFXStack] Error when creating fx : " + type, kStackSource, __LINE__);
        effect->SetUseCache(GetBoolAttribute(p + Names::kUseCache, node, style, true, numbers));
        effect->SetOn(GetBoolAttribute(p + Names::kOn, node, style, true, numbers));
        // Created with the first effect, so a widget that declares none gets null and not an empty
        // stack.
        if (!stack)
            stack = std::make_unique<ComponentFXStack>();
        stack->Add(std::move(effect));
    }
    return stack;
}

// Each copy is constructed anew on the target, because an effect's component reference and
// listener registration cannot be moved to another widget. The source must not be the target's own
// stack, since Add would then grow the vector being walked. A new effect type needs a branch here
// as well as in CreateFromXML.
void ComponentFXStack::CopyTo(const ComponentFXStack& source, DeclarativeUI::SmartComponent& target)
{
    ComponentFXStack& stack = target.GetOrCreateEffectsStack();
    for (const auto& effect : source.mEffects)
    {
        const std::string type = effect->GetTypeName();
        std::unique_ptr<IComponentFX> copy;
        if (type == ComponentDropShadow::kTypeName)
            copy = std::make_unique<ComponentDropShadow>(target);
        else if (type == ComponentInnerShadow::kTypeName)
            copy = std::make_unique<ComponentInnerShadow>(target);
        else if (type == ComponentDualInnerShadow::kTypeName)
            copy = std::make_unique<ComponentDualInnerShadow>(target);
        if (!copy)
        {
            CLog::Log("gui", kLogError, "Trying to copy unknown FX type :", type,
                      ". Maybe you forgot to add it to the ComponentFXStack::CopyTo() method.");
            // Only the unknown effect is left out; the remaining ones are still copied.
            continue;
        }
        copy->SetLayer(effect->GetLayer());
        copy->SetUseCache(effect->UsesCache());
        copy->SetOn(effect->IsOn());
        effect->CopyToImpl(*copy);
        stack.Add(std::move(copy));
    }
}

// Effects of one layer are painted in declaration order, so a later one lies over an earlier one.
void ComponentFXStack::Paint(juce::Graphics& g, int layer, juce::Rectangle<int> area) const
{
    for (const auto& effect : mEffects)
        if (effect->GetLayer() == layer)
            effect->Render(g, area);
}

juce::Rectangle<int> ComponentFXStack::UniteBounds(juce::Rectangle<int> bounds) const
{
    for (const auto& effect : mEffects)
    {
        const auto r = effect->GetEffectBounds();
        // JUCE's getUnion does not ignore empty rectangles, so an empty one would still stretch
        // the result to its position.
        if (!r.isEmpty())
            bounds = bounds.getUnion(r);
    }
    return bounds;
}

}  // namespace Korvane::JuceKorvaneLib

// ------------------------------------------------------------ on the component

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

ComponentFXStack& SmartComponent::GetOrCreateEffectsStack()
{
    if (!mEffects)
        mEffects = std::make_unique<ComponentFXStack>();
    return *mEffects;
}

// The previous effects are destroyed and stop listening to this component; passing null removes
// all effects.
void SmartComponent::SetEffectsStack(std::unique_ptr<ComponentFXStack> stack)
{
    mEffects = std::move(stack);
    RepaintPaintBounds();
}

void SmartComponent::PaintEffects(juce::Graphics& g, int layer)
{
    if (!mEffects)
        return;
    // Converts from parent coordinates to the widget's own, as Render expects: a widget at (10,
    // 10) with paint bounds starting at (2, 2) gets an area starting at (-8, -8).
    const auto area = GetPaintBounds().translated(-getX(), -getY());
    mEffects->Paint(g, layer, area);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
