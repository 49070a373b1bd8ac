/*
 * Resizes a parent component while a handle in its bottom right corner is dragged, through two
 * handle classes that share the small geometry helpers at the top. Both register as listeners on
 * their parent once the children are loaded, and move themselves whenever that parent reports a
 * resize. A press records the parent's bounds and turns them, the scale factor and the height left
 * on the screens into limits; each drag event then builds a size from those recorded bounds,
 * constrains it and applies it. The press therefore has to come before the drags that use its
 * limits. On release the scaling handle also picks a resolution and hands its name to the builder,
 * while the other leaves the dragged size as it is.
 */
#include "jucekorvanelib/widgets/layout/Corners.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/WindowResizerButton.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

// Displays stacked or offset vertically are merged: one spanning y 0 to 1080 and one spanning -200
// to 900 give -200 and 1080. The top is negative when a display lies above the origin.
std::pair<int, int> ScreensTopAndBottom()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    // Returning here keeps the INT_MAX and INT_MIN seeds below from reaching callers as
    // coordinates.
    if (displays.isEmpty())
        return {0, 0};
    int top = INT_MAX, bottom = INT_MIN;
    for (const auto& d : displays) {
        // totalArea is the whole display, so space covered by a task bar counts as available too.
        top = std::min(top, d.totalArea.getY());
        bottom = std::max(bottom, d.totalArea.getBottom());
    }
    return {top, bottom};
}

namespace {

// The height left below the parent's top on the screens.
int AvailableHeight(const juce::Component& parent)
{
    // With the lowest screen edge at 1080 and the parent's top at 300, 780 pixels are left.
    return ScreensTopAndBottom().second - parent.getScreenY();
}

void FollowParentCorner(juce::Component& corner)
{
    // The position is relative to the parent: a 16 x 16 corner in a 400 x 300 parent goes to (384,
    // 284). Without a parent the corner stays where it is.
    if (const juce::Component* parent = corner.getParentComponent())
        corner.setTopLeftPosition(parent->getWidth() - corner.getWidth(), parent->getHeight() - corner.getHeight());
}

// Null both when there is no parent and when the parent is not a SmartComponent; the callers treat
// the two alike and do nothing.
SmartComponent* SmartParentOf(juce::Component& c)
{
    return dynamic_cast<SmartComponent*>(c.getParentComponent());
}

}  // namespace

// ------------------------------------------------------------------ scale corner

ScaleCornerComponent::ScaleCornerComponent(const std::string& name, DeclarativeUI::UIBuilder* builder)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mBuilder(builder)
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

ScaleCornerComponent::~ScaleCornerComponent()
{
    // Takes this object off the parent's listener list before it dies, so the parent must still
    // exist here. The pointer is null if UpdateAfterChildrenLoading never found a parent.
    if (mListenedParent != nullptr)
        mListenedParent->RemoveListener(this);
}

// Only the names of the resizers are stored here; they are looked up in
// UpdateAfterChildrenLoading, when the components they name can be found. The caller takes
// ownership of the returned corner.
ScaleCornerComponent* ScaleCornerComponent::Create(const XmlNode* node, const std::string& name,
                                                   DeclarativeUI::SShared& shared, DeclarativeUI::UIBuilder* builder)
{
    const XmlNode* style = shared.GetStyle(node);
    auto corner = std::make_unique<ScaleCornerComponent>(name, builder);
    if (FindAttribute("resizers", node, style) != nullptr)
        DeclarativeUI::GetStringListAttribute(shared, corner->mResizerNames, "resizers", node, style, ",");
    corner->mMinScale = GetAttributeValue<float>("min-scale", node, style, 0.25f, shared.mNumericConstants,
                                                 std::numeric_limits<float>::max());
    return corner.release();
}

void ScaleCornerComponent::UpdateAfterChildrenLoading()
{
    SmartComponent* parent = SmartParentOf(*this);
    if (parent == nullptr)
        return;
    // Without a builder or a root in its shared data, the climb goes up through the parents and
    // stops at the last one that is still a SmartComponent.
    SmartComponent* root = mBuilder != nullptr ? mBuilder->GetShared().mRootComponent : nullptr;
    if (root == nullptr) {
        root = parent;
        while (auto* up = SmartParentOf(*root))
            root = up;
    }
    for (const std::string& name : mResizerNames)
        if (auto* resizer = dynamic_cast<IWindowResizer*>(root->GetChild(name, true)))
            mResizers.push_back(resizer);
    // The width at load time is the reference for scale 1 in mouseUp, so it has to be taken before
    // any drag changes the parent.
    mBaseWidth = static_cast<float>(parent->getWidth());
    parent->AddListener(this);
    mListenedParent = parent;
}

void ScaleCornerComponent::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    SmartComponent* parent = SmartParentOf(*this);
    if (parent == nullptr)
        return;
    mStartBounds = parent->getBounds().toFloat();
    // A parent of zero height gives ratio 0 instead of a division by zero.
    const double ratio = mStartBounds.getHeight() > 0.0f
                             ? static_cast<double>(mStartBounds.getWidth()) / mStartBounds.getHeight()
                             : 0.0;
    mConstraint.mAspectRatio = ratio > 0.0 ? ratio : 0.0;
    // Snapshot mode lasts for the whole drag; mouseUp switches it off again.
    parent->SetUseSnapshot(true, true);
    parent->repaint();
    // Dividing by the current scale recovers the unscaled size, from which the limits follow. An
    // 800 x 600 parent at scale 0.5 is 1600 x 1200 unscaled, so with a minimum scale of 0.25 the
    // width stays at 400 or more and the height between 300 and 1200, or less if the screens leave
    // less room.
    const float s = GetScaleFactor();
    const int available = AvailableHeight(*parent);
    mConstraint.mMinWidth = static_cast<int>(mStartBounds.getWidth() / s * mMinScale);
    mConstraint.mMinHeight = std::min(available, static_cast<int>(mStartBounds.getHeight() / s * mMinScale));
    mConstraint.mMaxHeight = std::min(available, static_cast<int>(mStartBounds.getHeight() / s));
}

void ScaleCornerComponent::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    SmartComponent* parent = SmartParentOf(*this);
    if (parent == nullptr)
        return;
    // The offset counts from the press, so it is added to the bounds saved then; adding it to the
    // current bounds would count earlier movement again.
    const juce::Point<int> d = e.getOffsetFromDragStart();
    juce::Rectangle<int> proposed(0, 0, static_cast<int>(mStartBounds.getWidth()) + d.x,
                                  static_cast<int>(mStartBounds.getHeight()) + d.y);
    mConstraint.Constrain(proposed, parent->getBounds());
    // The parent is always placed at the origin, whatever position the constraint produced.
    parent->setBounds(proposed.withPosition(0, 0));
}

// The strict comparison keeps the earlier entry on a tie: widths 500 and 1000 with base 1000 and
// scale 0.75 are both 0.25 away, and index 0 wins.
int ScaleCornerComponent::NearestResolution(const std::vector<int>& widths, float baseWidth, float scale)
{
    int best = -1;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const float distance = std::abs(static_cast<float>(widths[i]) / baseWidth - scale);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void ScaleCornerComponent::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    SmartComponent* parent = SmartParentOf(*this);
    if (parent == nullptr)
        return;
    // Panels opened by toggled resizers widen the parent without changing its scale, so their
    // widths join the divisor. With base 1000, an open panel of 200 and a parent 660 wide, the
    // scale is 0.55 and 500 is nearer than 750; without the panel it would be 0.66 and 750 would
    // win.
    float extendedBase = mBaseWidth;
    for (IWindowResizer* resizer : mResizers)
        if (auto* button = dynamic_cast<Button*>(resizer); button != nullptr && button->GetToggleState())
            extendedBase += static_cast<float>(resizer->mWidthChange);
    const float scale = static_cast<float>(parent->getWidth()) / extendedBase;
    // Both lists are filled in step, so an index found in the widths also selects the matching
    // name.
    std::vector<int> widths;
    std::vector<std::string> names;
    if (mBuilder != nullptr)
        for (const auto& r : mBuilder->GetShared().mResolutions) {
            widths.push_back(r.width);
            names.push_back(r.name);
        }
    const int chosen = NearestResolution(widths, mBaseWidth, scale);
    // The parent grows by 10 pixels if the first resolution was chosen and shrinks by 10
    // otherwise, also when there is none. The result still passes through the drag limits.
    const int step = chosen == 0 ? 10 : -10;
    juce::Rectangle<int> proposed(0, 0, parent->getWidth() + step, parent->getHeight() + step);
    mConstraint.Constrain(proposed, parent->getBounds());
    parent->setBounds(proposed.withPosition(0, 0));
    parent->SetUseSnapshot(false, false);
    parent->repaint();
    // An index of -1 means there are no resolutions, and the dragged size then stays. The switch
    // comes last, after snapshot mode has ended.
    if (chosen >= 0 && mBuilder != nullptr) {
        CTiming timing("Reload Cache after ScaleCornerComponent change", kLogInfo, "timing");
        mBuilder->SetResolution(names[static_cast<std::size_t>(chosen)]);
    }
}

void ScaleCornerComponent::PaintContent(juce::Graphics& g)
{
    // Three diagonals cut the corner at one, two and three quarters of the declared width: 4, 8
    // and 12 pixels for a width of 16 at scale 1. Each dark line gets a light one a pixel further
    // in.
    const float q = static_cast<float>(GetDeclaredBounds().getWidth()) * 0.25f * GetScaleFactor();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    for (int k = 1; k <= 3; ++k) {
        const float kq = static_cast<float>(k) * q;
        g.setColour(juce::Colour(0xFF555555));
        g.drawLine(w - kq, h, w, h - kq);
        g.setColour(juce::Colour(0xFFD3D3D3));
        g.drawLine(w - kq - 1.0f, h, w, h - kq - 1.0f);
    }
}

void ScaleCornerComponent::onSmartComponentResized(SmartComponent* component)
{
    // Resizes of other components are ignored; only the parent's moves the corner.
    if (component == mListenedParent)
        FollowParentCorner(*this);
}

// ------------------------------------------------------------------ resizable corner

ResizableCornerComponent::ResizableCornerComponent(const std::string& name, Mode mode, int minWidth, int minHeight,
                                                   int maxHeight)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mUniform(mode == Mode::kUniform),
      mVerticalOnly(mode == Mode::kVertical),
      mHorizontalOnly(mode == Mode::kHorizontal),
      mMinWidth(minWidth),
      mMinHeight(minHeight),
      mMaxHeight(maxHeight)
{
    // These are the unscaled minimums, which hold until the first press replaces them with scaled
    // ones. The free and uniform modes keep the cursor they have.
    mConstraint.mMinWidth = minWidth;
    mConstraint.mMinHeight = minHeight;
    if (mHorizontalOnly)
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
    else if (mVerticalOnly)
        setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);
}

ResizableCornerComponent::~ResizableCornerComponent()
{
    if (mListenedParent != nullptr)
        mListenedParent->RemoveListener(this);
}

ResizableCornerComponent* ResizableCornerComponent::Create(const XmlNode* node, const std::string& name,
                                                           DeclarativeUI::SShared& shared)
{
    const auto& constants = shared.mNumericConstants;
    auto number = [&](const char* attribute, int fallback) {
        return GetAttributeValue<int>(attribute, node, nullptr, fallback, constants, INT_MAX);
    };
    // A missing or unknown mode text leaves the corner free in both directions.
    Mode mode = Mode::kFree;
    const std::string text = GetStringAttribute("mode", node, nullptr, "");
    if (text == "uniform")
        mode = Mode::kUniform;
    else if (text == "vertical")
        mode = Mode::kVertical;
    else if (text == "horizontal")
        mode = Mode::kHorizontal;
    auto corner = std::make_unique<ResizableCornerComponent>(name, mode, number("resize-min-width", 0),
                                                             number("resize-min-height", 0),
                                                             number("resize-max-height", 0x3FFFFFFF));
    corner->mAttachedName = GetStringAttribute("attached_comp", node, nullptr, "");
    return corner.release();
}

void ResizableCornerComponent::UpdateAfterChildrenLoading()
{
    SmartComponent* parent = SmartParentOf(*this);
    if (parent == nullptr)
        return;
    mBaseWidth = parent->getWidth();
    parent->AddListener(this);
    mListenedParent = parent;
}

void ResizableCornerComponent::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    SmartComponent* parent = SmartParentOf(*this);
    if (parent == nullptr)
        return;
    mDragging = true;
    mStartBounds = parent->getBounds();
    // Only the uniform mode sets a ratio; the others leave the constraint's own value.
    if (mUniform) {
        const double ratio = mStartBounds.getHeight() > 0
                                 ? static_cast<double>(mStartBounds.getWidth()) / mStartBounds.getHeight()
                                 : 0.0;
        mConstraint.mAspectRatio = ratio > 0.0 ? ratio : 0.0;
    }
    const float s = GetScaleFactor();
    const int available = AvailableHeight(*parent);
    // The configured limits are unscaled, so here they are multiplied by the scale: a minimum of
    // 200 at scale 1.5 becomes 300. Heights are also capped by the room left on the screens.
    mConstraint.mMinWidth = static_cast<int>(static_cast<float>(mMinWidth) * s);
    mConstraint.mMinHeight = std::min(available, static_cast<int>(static_cast<float>(mMinHeight) * s));
    mConstraint.mMaxHeight = std::min(available, static_cast<int>(static_cast<float>(mMaxHeight) * s));
}

void ResizableCornerComponent::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    SmartComponent* parent = SmartParentOf(*this);
    if (parent == nullptr)
        return;
    const juce::Point<int> d = e.getOffsetFromDragStart();
    // Starting from the saved bounds keeps the parent's position and the size of the locked
    // direction. From 300 x 200, a drag by (40, 25) proposes 340 x 200 when horizontal, 300 x 225
    // when vertical and 340 x 225 otherwise, before the limits apply.
    juce::Rectangle<int> proposed = mStartBounds;
    if (!mVerticalOnly)
        proposed.setWidth(mStartBounds.getWidth() + d.x);
    if (!mHorizontalOnly)
        proposed.setHeight(mStartBounds.getHeight() + d.y);
    mConstraint.Constrain(proposed, parent->getBounds());
    parent->setBounds(proposed);
}

void ResizableCornerComponent::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // Cleared before the parent check, so the corner never stays drawn as dragged after a release.
    mDragging = false;
    if (SmartParentOf(*this) == nullptr)
        return;
    CTiming timing("Reload Cache after ResizableCornerComponent change", kLogInfo, "timing");
}

void ResizableCornerComponent::PaintContent(juce::Graphics& g)
{
    // A running drag also counts as mouse over, which keeps the highlight when the pointer leaves
    // the corner.
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOver() || mDragging, mDragging);
}

void ResizableCornerComponent::onSmartComponentResized(SmartComponent* component)
{
    if (component == mListenedParent)
        FollowParentCorner(*this);
}

}  // namespace Korvane::JuceKorvaneLib
