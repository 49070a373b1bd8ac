/*
 * Places smart children with a JUCE flex box and can take the container's own length from them.
 * Attributes and setters fill mLayout; changes of visibility, selection or children then ask for a
 * new layout through Relayout, which a subclass may override. PerformLayout turns the children
 * into flex items, runs the box and, when adapting, measures the result and applies it at once or
 * through a timer. It does nothing before InitAfterAllGUILoaded, and mInLayout and mAnimating keep
 * the size changes it causes from starting it again.
 */
#include "jucekorvanelib/widgets/layout/Flex.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/actions/Easing.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kFlexSource = "jucekorvanelib/src/widgets/layout/Flex";

int32_t NowMs()
{
    // Nanoseconds to milliseconds. The animation uses just the difference between two readings,
    // never the value itself.
    return static_cast<int32_t>(ActionClock::NowNs() / 1000000);
}

bool IsRowDirection(juce::FlexBox::Direction d)
{
    return d == juce::FlexBox::Direction::row || d == juce::FlexBox::Direction::rowReverse;
}

// The index of the attribute's value in the names; the first when absent.
template <std::size_t N>
int ReadEnumeration(const char* attribute, const char* const (&names)[N], const XmlNode* node, const XmlNode* style,
                    SShared& shared)
{
    const XmlAttribute* a = FindAttribute(attribute, node, style);
    if (a == nullptr)
        return 0;
    const std::string text =
        shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return static_cast<int>(i);
    // An absent attribute falls back to the first name, but a word outside the table is an error,
    // so a typing mistake does not pass as the default.
    throw CException(std::string(attribute) + ": '" + text + "' doesn't exist.", kFlexSource, __LINE__);
}

}  // namespace

Flex::Flex(const std::string& name) : Flex(name, false) {}

Flex::Flex(const std::string& name, bool column) : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    // Starting values for containers built in code, such as the copies DynaList makes. They differ
    // from what ReadAttributes gives for absent attributes: there both alignments become stretch,
    // the first word of their tables, here they are flexStart.
    mLayout.box.flexDirection = column ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;
    mLayout.box.flexWrap = juce::FlexBox::Wrap::noWrap;
    mLayout.box.alignContent = juce::FlexBox::AlignContent::flexStart;
    mLayout.box.alignItems = juce::FlexBox::AlignItems::flexStart;
    mLayout.justify = FlexLayoutBox::Justify::flexStart;
}

Flex::~Flex()
{
    // The children can still exist while the base class is being destroyed; a notification sent
    // then would reach a listener that is already gone.
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (SmartComponent* child = GetChildAt(i))
            child->RemoveListener(this);
    mLayout.box.items.clearQuick();
    stopTimer();
}

Flex* Flex::Create(const XmlNode* node, const std::string& name, SShared& shared, bool horizontal)
{
    const XmlNode* style = shared.GetStyle(node);
    auto flex = std::make_unique<Flex>(name);
    flex->ReadAttributes(node, shared, style, horizontal);
    // Kept as a fallback for InitAfterAllGUILoaded, in case no ViewComp is found among the
    // parents.
    flex->mBuildRoot = shared.mRootComponent;
    return flex.release();
}

void Flex::ReadAttributes(const XmlNode* node, SShared& shared, const XmlNode* style, bool horizontal)
{
    // The position of a word here is cast straight to FlexLayoutBox::Justify below, so the order
    // must match that enumeration.
    static const char* const kJustify[] = {"flex-start",    "flex-end",     "center",
                                           "space-between", "space-around", "space-evenly"};
    static const char* const kAlignContent[] = {"stretch",       "flex-start",   "flex-end",
                                                "center",        "space-between", "space-around"};
    static const char* const kAlignItems[] = {"stretch", "flex-start", "flex-end", "center"};
    static const char* const kWrap[] = {"no-wrap", "wrap", "wrapReverse"};
    using AlignContent = juce::FlexBox::AlignContent;
    using AlignItems = juce::FlexBox::AlignItems;
    // Parallel to kAlignContent, as kItems and kWraps are to their word tables: the index found in
    // one is used in the other, so a new word needs an entry in both at the same place.
    static const AlignContent kContent[] = {AlignContent::stretch,      AlignContent::flexStart,
                                            AlignContent::flexEnd,      AlignContent::center,
                                            AlignContent::spaceBetween, AlignContent::spaceAround};
    static const AlignItems kItems[] = {AlignItems::stretch, AlignItems::flexStart, AlignItems::flexEnd,
                                        AlignItems::center};
    static const juce::FlexBox::Wrap kWraps[] = {juce::FlexBox::Wrap::noWrap, juce::FlexBox::Wrap::wrap,
                                                 juce::FlexBox::Wrap::wrapReverse};

    const auto& constants = shared.mNumericConstants;
    // Names the alignment along the main axis, hence a different attribute for a row and for a
    // column.
    const int justify = ReadEnumeration(horizontal ? "horizontal-align" : "vertical-align", kJustify, node, style,
                                        shared);
    const int content = ReadEnumeration("align-content", kAlignContent, node, style, shared);
    const int items = ReadEnumeration("align-items", kAlignItems, node, style, shared);
    const int wrap = ReadEnumeration("wrap", kWrap, node, style, shared);
    mLayout.justify = static_cast<FlexLayoutBox::Justify>(justify);
    mLayout.box.alignContent = kContent[content];
    mLayout.box.alignItems = kItems[items];
    mLayout.box.flexWrap = kWraps[wrap];
    mIgnoreVisibleState = GetBoolAttribute("ignore-visible-state", node, style, false, constants);
    mIgnoreOwnVisibleState = GetBoolAttribute("ignore-own-visible-state", node, style, false, constants);
    mForceScaleResize = GetBoolAttribute("force-scale-resize", node, style, true, constants);
    const bool reverse = GetBoolAttribute("reverse", node, style, false, constants);
    using Direction = juce::FlexBox::Direction;
    mLayout.box.flexDirection = horizontal ? (reverse ? Direction::rowReverse : Direction::row)
                                           : (reverse ? Direction::columnReverse : Direction::column);
    // Unlike the flags around it, this one has no default here: without the attribute the member
    // keeps the value it had.
    if (const XmlAttribute* a = FindAttribute("adapt-to-children-length", node, style))
        mAdaptToChildren = XMLUtilsDetail::Evaluate(a, constants) != 0.0;
    mAnimateResize = GetBoolAttribute("animate-resize", node, style, false, constants);
    mDuration = GetAttributeValue<int>("animation-duration", node, style, 200, constants, INT_MAX);
    mEasingType = 5;  // "OutCubic"
    if (const XmlAttribute* a = FindAttribute("easing-type", node, style))
        mEasingType = GetEasingTypeFromString(
            shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants));
    mFramesPerSecond = GetAttributeValue<int>("animation-frames-per-second", node, style, 1000, constants, INT_MAX);
}

// Works out which length follows the content and where to measure it. A single row grows in width,
// but a wrapping row grows by whole lines, so in height; columns are the other way round. In the
// reversed directions the first item lies at the far end, so it is measured instead of the last.
// Must run again after the direction or the wrap mode changes, or ComputeContentLength measures
// the wrong side.
void Flex::DeriveMeasuringFlags()
{
    using Direction = juce::FlexBox::Direction;
    const Direction d = mLayout.box.flexDirection;
    const bool wraps = mLayout.box.flexWrap != juce::FlexBox::Wrap::noWrap;
    mAdaptVertically = IsRowDirection(d) ? wraps : !wraps;
    mMeasureAtLastItem = d == Direction::row || d == Direction::column;
}

// ------------------------------------------------------------------ layout

float Flex::ItemLength(const SmartComponent& child, const ChildEntry* entry, bool width) const
{
    // The tests go from the strongest rule to the weakest: full length, a share of 1, a fixed
    // scaled length, then the share of this container. The order decides for a child that meets
    // several.
    if (width ? mFullWidthItems : mFullHeightItems)
        return static_cast<float>(width ? getWidth() : getHeight());
    // A child without an entry counts as 0 for both values and so comes out with length 0, unless
    // a full-length flag applied above.
    const double relative = entry == nullptr ? 0.0 : (width ? entry->rw : entry->rh);
    const double reference = entry == nullptr ? 0.0 : (width ? entry->uw : entry->uh);
    const int own = width ? getWidth() : getHeight();
    // A child that fills the container keeps doing so in any scale mode; the tolerance absorbs
    // rounding in the recorded share.
    if (std::abs(relative - 1.0) <= 0.0001)
        return static_cast<float>(own);
    // Forcing needs the consent of both container and child, while scale mode 2 is enough alone.
    // The length then depends on the reference size and not on this container: 33 at scale 1.5 is
    // 49.5, rounded to 50.
    if ((mForceScaleResize && child.GetFlexItem().forceScaleResize) || child.GetScaleMode() == 2)
        return static_cast<float>(static_cast<int>(GetScaleFactor() * reference + 0.5));
    if (child.GetScaleMode() == 3) {
        const RootRenderContext* ctx = GetRenderContext();
        const double d = ctx != nullptr ? ctx->mDisplayScale : 1.0;
        // Half the reference at display scale, rounded: 25 at scale 1 gives (25 + 1) * 0.5 = 13,
        // at scale 2 it gives 25.5, cut to 25. Without a render context the scale is 1.
        return static_cast<float>(static_cast<int>((d * reference + 1.0) * 0.5));
    }
    // Rounded to the nearest pixel: a share of 0.333 of 200 is 66.6 and gives 67.
    return static_cast<float>(static_cast<int>(own * relative + 0.5));
}

juce::FlexItem Flex::MakeItem(SmartComponent& child) const
{
    const FlexItemProperties& p = child.GetFlexItem();
    const ChildEntry* entry = GetChildEntry(&child);
    juce::FlexItem item(child);
    item.order = p.order;
    const float w = ItemLength(child, entry, true);
    // A height set through SetItemHeight wins over the one derived from the child's share.
    const auto given = mItemHeights.find(&child);
    const float h = given != mItemHeights.end() ? static_cast<float>(given->second) : ItemLength(child, entry, false);
    // A flex of 0 or more leaves the length along the main axis to the box and fixes just the one
    // across it. A negative value marks a child that does not flex, so both lengths are given.
    if (p.flex >= 0) {
        item.flexGrow = static_cast<float>(p.flex);
        if (IsRowDirection(mLayout.box.flexDirection))
            item.height = h;
        else
            item.width = w;
    } else {
        item.width = w;
        item.height = h;
    }
    // Limits and margins follow the same choice of scale as ItemLength, so that they stay in
    // proportion to the child.
    float s = 1.0f;
    if ((mForceScaleResize && p.forceScaleResize) || child.GetScaleMode() == 2)
        s = GetScaleFactor();
    else if (child.GetScaleMode() == 3)
        s = child.getDesktopScaleFactor();
    // -1 is JUCE's notAssigned and must pass unscaled: at scale 2 it would become -2, which JUCE
    // reads as autoValue.
    auto scaled = [s](int32_t v) { return v == -1 ? -1.0f : static_cast<float>(v) * s; };
    item.minWidth = scaled(p.minWidth);
    item.maxWidth = scaled(p.maxWidth);
    item.minHeight = scaled(p.minHeight);
    item.maxHeight = scaled(p.maxHeight);
    item.margin = juce::FlexItem::Margin(scaled(p.marginTop), scaled(p.marginRight), scaled(p.marginBottom),
                                         scaled(p.marginLeft));
    // Cast by number, so the stored values must follow the order of JUCE's AlignSelf.
    item.alignSelf = static_cast<juce::FlexItem::AlignSelf>(p.alignSelf);
    return item;
}

void Flex::PerformLayout()
{
    // Skipped before initialisation, when called from within itself, while the timer drives the
    // length, and while hidden unless that is to be ignored. A request made in these states is
    // dropped, not queued, so whoever ends the state has to ask again, as setVisible does.
    if (!mInitialised || mInLayout || mAnimating || (!isVisible() && !mIgnoreOwnVisibleState))
        return;
    // Placing the children makes them report a resize; onSmartComponentResized returns while this
    // is set.
    mInLayout = true;
    mLayout.box.items.clear();  // storage released too
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        SmartComponent* child = GetChildAt(i);
        if (child == nullptr || (!child->isVisible() && !mIgnoreVisibleState))
            continue;
        mLayout.box.items.add(MakeItem(*child));
    }
    float w = static_cast<float>(getWidth());
    float h = static_cast<float>(getHeight());
    // Along the adapting axis the present length is replaced: it is the result being sought and
    // must not limit the children.
    if (mAdaptToChildren)
        (mAdaptVertically ? h : w) = static_cast<float>(kAdaptingBoxLength);
    mLayout.PerformLayout(juce::Rectangle<float>(0.0f, 0.0f, w, h));

    if (mAdaptToChildren) {
        // Reads the bounds the children were just given, so it has to follow the box's layout.
        const int content = ComputeContentLength();
        const int current = mAdaptVertically ? getHeight() : getWidth();
        if (content != current) {
            const bool resolutionChanging = mRootView != nullptr && mRootView->IsResolutionChanging();
            // Without a positive duration and frame rate the animation would
            // never advance: the length is then applied at once.
            if (mAnimateResize && mRootView != nullptr && !resolutionChanging && mDuration > 0 &&
                mFramesPerSecond > 0) {
                mAnimating = true;
                mProgress = 0.0;
                // Negative when the container shrinks; timerCallback adds it to the start length
                // in both cases.
                mDelta = content - current;
                mTargetLength = content;
                mStartLength = current;
                mLastTickMs = NowMs();
                mGrowing = content > current;
                // Progress per millisecond: a duration of 200 gives 0.005.
                mStep = 1.0 / mDuration;
                // Whole milliseconds: 60 frames per second give 16. Above 1000 the division gives
                // 0, which JUCE raises to 1.
                startTimer(1000 / mFramesPerSecond);
            } else {
                SetAdaptedLength(content);
            }
        }
    }
    UpdateDrawableBounds();
    SetRotation(GetRotation());
    // Sent while mInLayout is still set, so a slot that asks this container for a layout does not
    // re-enter it. If an animation has just started, the adapting length reported is still the old
    // one.
    Fire<void(int)>("HeightChanged", getHeight());
    Fire<void(int)>("WidthChanged", getWidth());
    mInLayout = false;
}

int Flex::ComputeContentLength() const
{
    const auto& items = mLayout.box.items;
    // Without items the length is 1, never 0.
    if (items.isEmpty())
        return 1;
    // With several lines the farthest child can be any of them, so all that take part are
    // compared. The visibility test must stay the same as in PerformLayout, or a child that was
    // not placed would count with its old bounds.
    if (mLayout.box.flexWrap != juce::FlexBox::Wrap::noWrap) {
        int far = 0;
        for (std::size_t i = 0; i < GetChildCount(); ++i) {
            const SmartComponent* c = GetChildAt(i);
            if (c == nullptr || (!c->isVisible() && !mIgnoreVisibleState))
                continue;
            const FlexItemProperties& p = c->GetFlexItem();
            far = std::max(far, mAdaptVertically ? c->getBottom() + p.marginBottom : c->getRight() + p.marginRight);
        }
        return far + 1;
    }
    // In a single line one end item is enough; DeriveMeasuringFlags decided which. Its margin was
    // already scaled by MakeItem.
    const juce::FlexItem& item = mMeasureAtLastItem ? items.getReference(items.size() - 1) : items.getReference(0);
    const juce::Component* c = item.associatedComponent;
    if (c == nullptr)
        return 1;
    // A bottom at 80 with a margin of 10 gives 91.
    if (mAdaptVertically)
        return c->getBottom() + static_cast<int>(item.margin.bottom) + 1;
    return c->getRight() + static_cast<int>(item.margin.right) + 1;
}

void Flex::SetAdaptedLength(int length)
{
    // The parent's record is changed before the bounds: the resize may make the parent lay out
    // again, and with the old record it would put the former length back. Without a SmartComponent
    // above, just the bounds change.
    if (auto* parent = findParentComponentOfClass<SmartComponent>()) {
        if (mAdaptVertically)
            parent->PlaceChildHeight(this, length);
        else
            parent->PlaceChild(this, getX(), getY(), length, getHeight());
    }
    if (mAdaptVertically)
        setBounds(getX(), getY(), getWidth(), length);
    else
        setBounds(getX(), getY(), length, getHeight());
}

void Flex::timerCallback()
{
    // A tick that arrives after the animation ended must not touch the length.
    if (!mAnimating) {
        stopTimer();
        return;
    }
    const int32_t now = NowMs();
    // Advances by the time elapsed and not by the number of ticks, so late ticks do not stretch
    // the animation: 50 ms at 0.005 add 0.25.
    mProgress = std::min(1.0, mProgress + (now - mLastTickMs) * mStep);
    mLastTickMs = now;
    // Starting at 100 with a delta of 60, an eased value of 0.5 gives 130.
    const int length =
        static_cast<int>(ComputeEasing(static_cast<float>(mProgress), mEasingType) * static_cast<float>(mDelta)) +
        mStartLength;
    SetAdaptedLength(length);
    // The comparison depends on the direction, since a shrinking length approaches its target from
    // above. An easing that reaches the target early ends the run on that tick; otherwise full
    // progress does.
    const bool finished = mGrowing ? length >= mTargetLength : length <= mTargetLength;
    if (finished || mProgress >= 1.0)
        StopAnimation();
}

// Leaves the length where the last tick put it. Callers that want a new layout must stop first,
// because PerformLayout returns while mAnimating is set; without a running animation the call has
// no effect.
void Flex::StopAnimation()
{
    mAnimating = false;
    stopTimer();
}

// ------------------------------------------------------------------ triggers

bool Flex::ShowingNow() const
{
    if (const juce::Component* parent = getParentComponent())
        return isVisible() && parent->isShowing();
    // Without a parent it must be a desktop window itself, and a minimised one does not count as
    // showing.
    return isOnDesktop() && isVisible() && getPeer() != nullptr && !getPeer()->isMinimised();
}

void Flex::setVisible(bool visible)
{
    const bool was = isVisible();
    SmartComponent::setVisible(visible);
    // The actual state is compared, not the argument. Layouts asked for while hidden may have been
    // skipped, so becoming visible has to catch up.
    if (isVisible() != was)
        Relayout();
}

void Flex::UpdateAfterChildrenLoading()
{
    Relayout();
}

void Flex::InitAfterAllGUILoaded()
{
    // Flags and mInitialised come before Relayout: PerformLayout would return without the one and
    // could measure the wrong axis without the other.
    DeriveMeasuringFlags();
    mInitialised = true;
    mRootView = findParentComponentOfClass<ViewComp>();
    // If this gives null as well, the container still adapts, but its length is applied at once
    // instead of animated.
    if (mRootView == nullptr)
        mRootView = dynamic_cast<ViewComp*>(mBuildRoot);
    Relayout();
}

void Flex::InitAsynchronouslyAtTheEnd()
{
    Relayout();
}

void Flex::UpdateChildrenBounds()
{
    Relayout();
}

void Flex::RefreshLayout()
{
    Relayout();
    SmartComponent::RefreshLayout();
}

void Flex::NotifyShowing(bool showing)
{
    // Taken before the base class handles the notice and compared with the state announced, so
    // that a repeated notice costs no layout.
    const bool before = ShowingNow();
    SmartComponent::NotifyShowing(showing);
    if (showing != before)
        Relayout();
}

void Flex::SetSelected(bool selected)
{
    SmartComponent::SetSelected(selected);
    Relayout();
}

void Flex::AddSmartChild(SmartComponent* child)
{
    // From here on the child's resizes, deletion and showing changes come back to the callbacks
    // below. DetachFrom is the counterpart.
    if (child != nullptr)
        child->AddListener(this);
    SmartComponent::AddSmartChild(child);
}

// Must run while the child is still valid, so before it is removed or deleted. The height set for
// it goes too: the map is keyed by address, and a later child allocated at the same place would
// inherit it.
void Flex::DetachFrom(SmartComponent* child)
{
    if (child != nullptr)
        child->RemoveListener(this);
    mItemHeights.erase(child);
}

void Flex::SetItemHeight(const SmartComponent* child, int height)
{
    // Takes effect at the next layout, as none is started here.
    if (child != nullptr)
        mItemHeights[child] = height;
}

void Flex::RemoveChild(SmartComponent* child)
{
    DetachFrom(child);
    SmartComponent::RemoveChild(child);
}

SmartComponent* Flex::ReleaseChild(const std::string& name)
{
    // An unknown name gives null, for which DetachFrom does nothing.
    DetachFrom(GetChild(name, false));
    return SmartComponent::ReleaseChild(name);
}

void Flex::DeleteChild(SmartComponent* child)
{
    // As the container stops listening first, this deletion does not come back through
    // onSmartComponentDeleted.
    DetachFrom(child);
    SmartComponent::DeleteChild(child);
}

void Flex::DeleteAllChildren()
{
    // The front child is taken each time, because indices shift as children go; the loop relies on
    // DeleteChild lowering the count.
    while (GetChildCount() > 0)
        DeleteChild(GetChildAt(0));
}

void Flex::onSmartComponentResized(SmartComponent*)
{
    if (mInLayout)
        return;
    // The target was measured with the child's former size, so the run is dropped and the layout
    // measures afresh from the present length.
    StopAnimation();
    Relayout();
}

void Flex::onSmartComponentDeleted(SmartComponent* child)
{
    // Reached when a child is deleted by other means than DeleteChild. The pointer serves as a key
    // and is not followed.
    mItemHeights.erase(child);
    StopAnimation();
    Relayout();
}

void Flex::onSmartComponentShowingChanged(SmartComponent*, bool)
{
    // Hidden children then keep their places, so the change moves nothing.
    if (mIgnoreVisibleState)
        return;
    StopAnimation();
    Relayout();
}

// ------------------------------------------------------------------ widget editor

const AttributeDescriptionMap& Flex::GetAttributeDescriptions() const
{
    // Built on the first call and shared by all containers. The accessors therefore get the object
    // as an argument, and none of them may capture `this`.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        const auto direction = mLayout.box.flexDirection;
        m.name = direction == juce::FlexBox::Direction::row || direction == juce::FlexBox::Direction::rowReverse
                     ? "flex-horizontal"
                     : "flex-vertical";
        // An enumeration of the layout box as its integer value.
        const auto addInt = [&m](const char* name, int def, std::function<int(const Flex&)> get,
                                 std::function<void(Flex&, int)> set) {
            AttributeDescription d;
            d.type = AttributeType::Int;
            d.defaultValue = AttributeValue(def);
            // The cast is unchecked: the holder handed to these accessors has to be a Flex.
            d.getter = [get](const AttributesHolder& h) { return AttributeValue(get(static_cast<const Flex&>(h))); };
            d.setter = [set](AttributesHolder& h, const AttributeValue& v) { set(static_cast<Flex&>(h), v.ToInt()); };
            m.AddAttribute(name, std::move(d));
        };
        addInt(
            "direction", 0, [](const Flex& f) { return static_cast<int>(f.GetDirection()); },
            [](Flex& f, int v) {
                // The editor can pass any integer, so it is clamped to the enumeration before the
                // cast: 7 becomes 3.
                f.SetDirection(static_cast<juce::FlexBox::Direction>(std::clamp(v, 0, 3)));
                // Direction and wrap decide the measured axis together, so both setters derive the
                // flags again; the alignments do not affect them.
                f.DeriveMeasuringFlags();
            });
        addInt(
            "wrap", 0, [](const Flex& f) { return static_cast<int>(f.GetWrap()); },
            [](Flex& f, int v) {
                f.SetWrap(static_cast<juce::FlexBox::Wrap>(std::clamp(v, 0, 2)));
                f.DeriveMeasuringFlags();
            });
        addInt(
            "vertical-align", 0, [](const Flex& f) { return static_cast<int>(f.GetAlignContent()); },
            [](Flex& f, int v) { f.SetAlignContent(static_cast<juce::FlexBox::AlignContent>(std::clamp(v, 0, 5))); });
        addInt(
            "align-items", 0, [](const Flex& f) { return static_cast<int>(f.GetAlignItems()); },
            [](Flex& f, int v) { f.SetAlignItems(static_cast<juce::FlexBox::AlignItems>(std::clamp(v, 0, 3))); });
        addInt(
            "horizontal-align", 0, [](const Flex& f) { return static_cast<int>(f.GetJustify()); },
            [](Flex& f, int v) { f.SetJustify(static_cast<FlexLayoutBox::Justify>(std::clamp(v, 0, 5))); });
        m.AddBoolAccessors("ignore-visible-state", &Flex::IsIgnoringVisibleState, &Flex::SetIgnoreVisibleState, false);
        m.AddBoolAccessors("ignore-own-visible-state", &Flex::IsIgnoringOwnVisibleState,
                           &Flex::SetIgnoreOwnVisibleState, false);
        m.AddBoolAccessors("force-scale-resize", &Flex::IsForcingScaleResize, &Flex::SetForceScaleResize, true);
        m.AddBoolAccessors("adapt-to-children-length", &Flex::IsAdaptingToChildren, &Flex::SetAdaptToChildren, false);
        m.AddMemberBool("animate-resize", &Flex::mAnimateResize, false);
        m.AddMemberInt("animation-duration", &Flex::mDuration, 500);
        m.AddMemberInt("easing-type", &Flex::mEasingType, 2);
        m.AddMemberInt("animation-frames-per-second", &Flex::mFramesPerSecond, 1000);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
