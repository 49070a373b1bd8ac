/*
 * Draws a drop shadow or a glow around a single wrapped child, at sizes that follow the wrapper's
 * height. Create reads the sizes from the node and its style, UpdateAfterChildrenLoading turns
 * them into fractions of the height, and PaintContent multiplies them by the current height, so
 * loading has to come before painting. Shadower listens to its child to decide whether the shadow
 * shows. Glower paints itself and its child into a cached software image and redraws only what was
 * invalidated since.
 */
#include "jucekorvanelib/widgets/decor/Shadower.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kDecorSource = "jucekorvanelib/src/widgets/decor/Shadower";
}

// ------------------------------------------------------------------ Shadower

Shadower::Shadower(const std::string& name, float offsetX, float offsetY, float radius, float alpha, bool clipShadow)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mOffsetX(offsetX), mOffsetY(offsetY),
      mRadius(radius), mAlpha(alpha), mClipShadow(clipShadow)
{
}

Shadower::~Shadower()
{
    // mChild is null if loading never got as far as setting it or if the child was deleted first;
    // otherwise the child must drop its pointer to this listener.
    if (mChild != nullptr)
        mChild->RemoveListener(this);
}

Shadower* Shadower::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& n = shared.mNumericConstants;
    const float big = std::numeric_limits<float>::max();
    auto* shadower = new Shadower(name, GetAttributeValue<float>("off-x", node, style, 2.0f, n, big),
                                  GetAttributeValue<float>("off-y", node, style, 2.0f, n, big),
                                  GetAttributeValue<float>("radius", node, style, 4.0f, n, big),
                                  GetAttributeValue<float>("alpha", node, style, 0.4f, n, big),
                                  GetBoolAttribute("clip-shadow", node, style, false, n));
    // 0 ignores the toggle state of a button child, 1 shows the shadow while the button is off,
    // and other values show it while the button is on.
    shadower->mToggleMode = GetAttributeValue<int>("toggle-mode", node, style, 1, n, INT32_MAX);
    return shadower;
}

void Shadower::UpdateAfterChildrenLoading()
{
    // A radius of 4 at height 64 becomes 0.0625, which paints as 8 at height 128. The division
    // happens in place, so a second call would shrink the values again. The minimum of 1 avoids
    // dividing by zero.
    const float h = static_cast<float>(std::max(getHeight(), 1));
    mRadius /= h;
    mOffsetX /= h;
    mOffsetY /= h;
    if (GetChildCount() != 1)
        throw CException("Shadower component " + getName().toStdString() + " must have only one child.", kDecorSource,
                         __LINE__);
    mChild = GetChildAt(0);
    mChild->AddListener(this);
    UpdateShown();
}

// Recomputes mShadowShown from the child's visibility and, for a button, its toggle state. The
// result tells whether it changed, which lets most listener callbacks skip a needless repaint.
bool Shadower::UpdateShown()
{
    bool shown = mChild != nullptr && mChild->isVisible();
    // A child that is not a Button, or is null, gives a null cast, so visibility alone decides.
    if (auto* button = dynamic_cast<Button*>(mChild); button != nullptr && mToggleMode != 0)
        shown = shown && (mToggleMode == 1 ? !button->GetToggleState() : button->GetToggleState());
    const bool changed = shown != mShadowShown;
    mShadowShown = shown;
    return changed;
}

void Shadower::onToggleStateChanged(DeclarativeUI::SmartComponent*)
{
    UpdateShown();
    repaint();
}

void Shadower::onSmartComponentStateChanged(DeclarativeUI::SmartComponent*)
{
    if (UpdateShown())
        repaint();
}

void Shadower::onSmartComponentShowingChanged(DeclarativeUI::SmartComponent*, bool)
{
    if (UpdateShown())
        repaint();
}

void Shadower::onSmartComponentSelected(DeclarativeUI::SmartComponent*, bool)
{
    if (UpdateShown())
        repaint();
}

void Shadower::onSmartComponentDeleted(DeclarativeUI::SmartComponent* c)
{
    // Clearing the pointer keeps PaintContent, UpdateShown and the destructor from using a deleted
    // child.
    if (c == mChild)
        mChild = nullptr;
}

void Shadower::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (!mShadowShown || mChild == nullptr)
        return;
    const float h = static_cast<float>(getHeight());
    // Clamping keeps the result within 0 to 255, so the cast to uint8 cannot wrap; 0.4 gives 102.
    const int alpha = mAlpha <= 0.0f ? 0 : mAlpha >= 1.0f ? 255 : static_cast<int>(std::lround(mAlpha * 255.0f));
    // The cast truncates, so a small component can reach 0, while DropShadow expects a radius
    // above zero.
    int radius = static_cast<int>(h * mRadius);
    if (radius == 0)
        radius = 1;
    const juce::DropShadow shadow(juce::Colour(static_cast<juce::uint8>(0), 0, 0, static_cast<juce::uint8>(alpha)),
                                  radius, {static_cast<int>(h * mOffsetX), static_cast<int>(h * mOffsetY)});
    const juce::Rectangle<int> child = mChild->getBounds();
    if (mClipShadow)
    {
        // With the child's rectangle excluded, the shadow stays outside it and does not show
        // through a translucent child. The saved state restores the clip afterwards.
        juce::Graphics::ScopedSaveState state(g);
        g.excludeClipRegion(child);
        shadow.drawForRectangle(g, child);
        return;
    }
    shadow.drawForRectangle(g, child);
}

// ------------------------------------------------------------------ Glower

// The glower and its child painted into an image at the device pixel scale
// (the areas repainted since, and all of it when the glow changed or the
// size did), drawn as one image.
class Glower::SoftwareImage : public juce::CachedComponentImage
{
public:
    explicit SoftwareImage(Glower& owner) : mOwner(owner) {}

    void paint(juce::Graphics& g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const juce::Rectangle<int> bounds = mOwner.getLocalBounds();
        // Rounds outwards to whole pixels: 101 x 50 at scale 1.5 is 151.5 x 75 and needs an image
        // of 152 x 75. The image itself is at least 1 x 1, even for empty bounds.
        const juce::Rectangle<int> pixels = (bounds.toFloat() * scale).getSmallestIntegerContainer();
        if (mImage.isNull() || mImage.getWidth() != std::max(1, pixels.getWidth()) ||
            mImage.getHeight() != std::max(1, pixels.getHeight()) || scale != mScale)
        {
            mImage = juce::Image(juce::Image::ARGB, std::max(1, pixels.getWidth()), std::max(1, pixels.getHeight()),
                                 true, juce::SoftwareImageType());
            mScale = scale;
            // A new image holds nothing yet, so no area counts as painted.
            mValid.clear();
        }
        // The glow is compared at paint time, so whoever changes it has to cause a repaint but
        // need not clear the image.
        if (mOwner.mGlowColour != mColour || mOwner.mGlowThickness != mThickness)
        {
            mColour = mOwner.mGlowColour;
            mThickness = mOwner.mGlowThickness;
            mValid.clear();
        }
        if (!mValid.containsRectangle(bounds))
        {
            juce::Graphics ig(mImage);
            juce::LowLevelGraphicsContext& context = ig.getInternalContext();
            context.addTransform(juce::AffineTransform::scale(scale));
            // Areas that are still valid are clipped out, so neither the clearing nor the painting
            // below touches them.
            for (const auto& r : mValid)
                context.excludeClipRectangle(r);
            context.setFill(juce::Colours::transparentBlack);
            // The true replaces the pixels instead of blending; a transparent fill would otherwise
            // leave the old content in place.
            context.fillRect(bounds, true);
            context.setFill(juce::Colours::black);
            // Alpha is ignored here because it is applied once when the image is drawn below. This
            // call paints the component directly and not through its cached image, so it does not
            // come back into paint().
            mOwner.paintEntireComponent(ig, true);
        }
        mValid = bounds;
        g.setColour(juce::Colours::black.withAlpha(mOwner.getAlpha()));
        // Scales by the real size ratio, not 1 / scale, so the rounded-up image fits the bounds
        // exactly: 101 / 152 across in the example above.
        g.drawImageTransformed(
            mImage,
            juce::AffineTransform::scale(static_cast<float>(bounds.getWidth()) / static_cast<float>(mImage.getWidth()),
                                         static_cast<float>(bounds.getHeight()) / static_cast<float>(mImage.getHeight())),
            false);
    }
    bool invalidateAll() override
    {
        mValid.clear();
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        // The area is in component coordinates, like mValid. Returning true lets JUCE carry the
        // repaint on to the parent.
        mValid.subtract(area);
        return true;
    }
    void releaseResources() override
    {
        mImage = juce::Image();
        mValid.clear();
    }

private:
    Glower& mOwner;
    juce::Image mImage;
    juce::RectangleList<int> mValid;
    float mScale = 1.0f;
    juce::Colour mColour;
    float mThickness = -1.0f;
};

Glower::Glower(const std::string& name, float glowThickness, juce::Colour colour)
    : OpenGLRenderedSmartComponent(name), mGlowThickness(glowThickness), mGlowColour(colour)
{
    InstallSoftwareImage();
}

Glower::~Glower()
{
    // The image refers to this object, so it goes before the Glower members it reads.
    setCachedComponentImage(nullptr);
}

void Glower::InstallSoftwareImage()
{
    // The component owns the image and deletes the one it replaces.
    setCachedComponentImage(new SoftwareImage(*this));
}

bool Glower::HasSoftwareImage() const
{
    return dynamic_cast<SoftwareImage*>(getCachedComponentImage()) != nullptr;
}

void Glower::childBoundsChanged(juce::Component* child)
{
    OpenGLRenderedSmartComponent::childBoundsChanged(child);
    // The glow reaches beyond the child's own bounds, so the areas a moving child invalidates
    // would leave parts of the old glow behind.
    repaint();
}

void Glower::OpenGLContextClosing()
{
    OpenGLRenderedSmartComponent::OpenGLContextClosing();
    // An attached OpenGL context uses the same cached image slot, so the software image is put
    // back once the base class has finished closing.
    InstallSoftwareImage();
}

Glower* Glower::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // Thickness and colour are both read as required attributes, unlike the shadower's, which have
    // defaults.
    const float thickness = GetRequiredFloatAttributeWithMax("glow-thickness", node, style, shared.mNumericConstants,
                                                             name, std::numeric_limits<float>::max());
    const juce::Colour colour = AColour::GetRequiredColourAttribute("glow-color", node, style, shared, name);
    return new Glower(name, thickness, colour);
}

void Glower::UpdateAfterChildrenLoading()
{
    // Thickness becomes a fraction of the height, in place: 8 at height 64 is 0.125, which paints
    // as 16 at height 128.
    mGlowThickness /= static_cast<float>(std::max(getHeight(), 1));
    if (GetChildCount() != 1)
        throw CException("Glower component " + getName().toStdString() + " must have only one child.", kDecorSource,
                         __LINE__);
}

void Glower::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    SmartComponent* child = GetChildCount() > 0 ? GetChildAt(0) : nullptr;
    if (child == nullptr)
        return;
    const juce::Rectangle<float> r = child->getBounds().toFloat();
    const ADrawable& d = child->GetCurrentDrawable();
    const int c = d.GetRoundedCorners();
    juce::Path outline;
    if (c != 0)
    {
        const float corner = d.GetScaledCornerSize();
        // The flags run top left, top right, bottom left, bottom right. Bit 1 rounds the top
        // corners, 2 the bottom, 4 the left and 8 the right, so 5 rounds all but the bottom right.
        outline.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner,
                                    (c & 1) || (c & 4), (c & 1) || (c & 8), (c & 2) || (c & 4), (c & 2) || (c & 8));
    }
    else
    {
        outline.addRectangle(r);
    }
    ++mGlowDraws;
    CSingleton<ALookAndFeel>::GetInstance().DrawGlowingPath(g, outline, 1.0f,
                                                            static_cast<float>(getHeight()) * mGlowThickness,
                                                            mGlowColour);
}

}  // namespace Korvane::JuceKorvaneLib
