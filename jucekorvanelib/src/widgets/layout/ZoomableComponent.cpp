#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kZoomableSource = "jucekorvanelib/src/widgets/ZoomableComponent";

}  // namespace

ZoomableComponent::ZoomableComponent(const std::string& name, const std::string& attachedName, bool zooming,
                                     bool stretchWidth, bool buttonCombos, bool useKeyboard)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mViewport(std::make_unique<KorvaneViewport>(juce::String(name + "Viewport"))),
      mAttachedName(attachedName),
      mZooming(zooming),
      mStretchWidth(stretchWidth),
      mButtonCombos(buttonCombos),
      mUseKeyboard(useKeyboard)
{
    RegisterSignal<void(int)>("IsScrolling", &mIsScrollingSignal);
    RegisterSlot<void(int)>("ChildDraggedY", std::function<void(int)>([this](int y) { OnChildDraggedY(y); }));
    RegisterSlot<void()>("ScrollToTopLeft", std::function<void()>([this] { mViewport->setViewPosition(0, 0); }));
    RegisterSlot<void()>("ScrollToBottomRight", std::function<void()>([this] { ScrollToProportion(1.0, 1.0); }));
    RegisterSlot<void(double, double)>("ScrollToProportion", std::function<void(double, double)>(
                                                                 [this](double x, double y) { ScrollToProportion(x, y); }));
    RegisterSlot<void(int)>("SetScrollEnabled", std::function<void(int)>([this](int v) { SetScrollEnabled(v > 0); }));
    RegisterSlot<void(int)>("SetScrollDisabled", std::function<void(int)>([this](int v) { SetScrollEnabled(v < 1); }));
    RegisterSlot<void()>("SetScrollEnabledVoid", std::function<void()>([this] { SetScrollEnabled(true); }));
    RegisterSlot<void()>("SetScrollDisabledVoid", std::function<void()>([this] { SetScrollEnabled(false); }));
    mViewport->AddListener(this);
    mViewport->setWantsKeyboardFocus(useKeyboard);
    mViewport->SetScrollBars(true, true, true, true);
}

ZoomableComponent::~ZoomableComponent()
{
    stopTimer(kScrollingTimer);
    stopTimer(kAutoScrollTimer);
    if (mZoomIn != nullptr)
        mZoomIn->RemoveListener(this);
    if (mZoomOut != nullptr)
        mZoomOut->RemoveListener(this);
    // Taking the content out moves the visible area: nobody hears it now.
    mViewport->RemoveListener(this);
    for (ZoomableHeader* header : mHeaders)
        header->DetachFromOwner();
    // The attached component stays in the child table; the viewport only
    // shows it.
    mViewport->setViewedComponent(nullptr, false);
    mViewport.reset();
}

ZoomableComponent* ZoomableComponent::Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    const std::string attached = shared.GetRequiredAttribute("attached_comp", node, style, name);
    if (const XmlAttribute* controller = FindAttribute("controller_comp", node, style);
        controller != nullptr && controller->value_size() > 0)
        throw CException("Zoomable " + name + " uses deprecated attribute controller_comp", kZoomableSource, __LINE__);
    const bool zooming = GetBoolAttribute("zooming", node, style, true, constants);
    const bool stretch = GetBoolAttribute("stretch-width", node, style, false, constants);
    const bool adaptHeight = GetBoolAttribute("adapt-to-children-height", node, style, false, constants);
    const bool adaptWidth = GetBoolAttribute("adapt-to-children-width", node, style, false, constants);
    if (adaptHeight && adaptWidth)
        throw CException(name + " : A zoomable comp can't adapt to children both width and height.", kZoomableSource,
                         __LINE__);
    const bool combos = GetBoolAttribute("button-combos", node, style, true, constants);
    const bool keyboard = GetBoolAttribute("use-keyboard", node, style, true, constants);
    auto zoomable = std::make_unique<ZoomableComponent>(name, attached, zooming, stretch, combos, keyboard);
    zoomable->ReadAttributes(node, style, shared);
    return zoomable.release();
}

void ZoomableComponent::ReadAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    const auto& constants = shared.mNumericConstants;
    mScrollXOnDrag = GetBoolAttribute("scroll-x-on-drag", node, style, true, constants);
    bool showV = true, showH = true;
    if (const XmlAttribute* show = FindAttribute("show-scrollbar", node, style)) {
        const std::string text = shared.ResolveText(std::string_view(show->value(), show->value_size()),
                                                    shared.mStringConstants);
        if (text == "vertical") {
            showH = false;
        } else if (text == "horizontal") {
            showV = false;
        } else {
            showV = showH = GetBoolAttribute("show-scrollbar", node, style, true, constants);
        }
    }
    const bool withoutBar = GetBoolAttribute("scroll-without-bar", node, style, true, constants);
    mShowVertical = showV;
    mShowHorizontal = showH;
    mViewport->SetScrollBars(showV, showH, withoutBar, withoutBar && mScrollXOnDrag);
    mViewport->getVerticalScrollBar().setAutoHide(GetBoolAttribute("v-scrollbar-autohide", node, style, true, constants));
    mViewport->getHorizontalScrollBar().setAutoHide(
        GetBoolAttribute("h-scrollbar-autohide", node, style, true, constants));
    SetScrollBarWidth(GetAttributeValue<int>("scrollbar-width", node, style, 0, constants, INT_MAX));
    mAdaptHeight = GetBoolAttribute("adapt-to-children-height", node, style, false, constants);
    mAdaptWidth = GetBoolAttribute("adapt-to-children-width", node, style, false, constants);
    mMaxHeight = GetAttributeValue<int>("max-height", node, style, 0, constants, INT_MAX);
    mMaxWidth = GetAttributeValue<int>("max-width", node, style, 0, constants, INT_MAX);
    juce::Colour thumb(0xff6b6b6fu), background(0x00ffffffu);
    if (const XmlAttribute* a = FindAttribute("scrollbar-color", node, style))
        thumb = AColour::GetColourFromAttribute(a, shared);
    if (const XmlAttribute* a = FindAttribute("scrollbar-bg-color", node, style))
        background = AColour::GetColourFromAttribute(a, shared);
    for (juce::ScrollBar* bar : {&mViewport->getVerticalScrollBar(), &mViewport->getHorizontalScrollBar()}) {
        bar->setColour(juce::ScrollBar::thumbColourId, thumb);
        bar->setColour(juce::ScrollBar::backgroundColourId, background);
    }
    mDefaultScroll = {GetAttributeValue<int>("default-scroll-x", node, style, 0, constants, INT_MAX),
                      GetAttributeValue<int>("default-scroll-y", node, style, 0, constants, INT_MAX)};
    mForceScrollToEnd = GetBoolAttribute("force-scroll-to-end", node, style, false, constants);
    mResizeOnlyOnScaleChange =
        GetBoolAttribute("resize-comp-only-on-scale-factor-changed", node, style, false, constants);
}

// ------------------------------------------------------------------ operations

void ZoomableComponent::SetScrollEnabled(bool on)
{
    mViewport->setScrollOnDragMode(on && mScrollXOnDrag ? juce::Viewport::ScrollOnDragMode::all
                                                        : juce::Viewport::ScrollOnDragMode::never);
    mViewport->SetWheelScrollEnabled(on);
    mViewport->getVerticalScrollBar().setInterceptsMouseClicks(on, on);
    mViewport->getHorizontalScrollBar().setInterceptsMouseClicks(on, on);
}

void ZoomableComponent::ApplyScrollBarThickness(int pixels)
{
    const int thickness = pixels > 0 ? pixels : getLookAndFeel().getDefaultScrollbarWidth();
    if (thickness != mViewport->getScrollBarThickness())
        mViewport->setScrollBarThickness(thickness);
}

juce::Colour ZoomableComponent::GetScrollBarColour() const
{
    return mViewport->getVerticalScrollBar().findColour(juce::ScrollBar::thumbColourId);
}

void ZoomableComponent::SetScrollBarColour(juce::Colour c)
{
    mViewport->getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, c);
    mViewport->getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, c);
}

juce::Colour ZoomableComponent::GetScrollBarBackgroundColour() const
{
    return mViewport->getVerticalScrollBar().findColour(juce::ScrollBar::backgroundColourId);
}

void ZoomableComponent::SetScrollBarBackgroundColour(juce::Colour c)
{
    mViewport->getVerticalScrollBar().setColour(juce::ScrollBar::backgroundColourId, c);
    mViewport->getHorizontalScrollBar().setColour(juce::ScrollBar::backgroundColourId, c);
}

const AttributeDescriptionMap& ZoomableComponent::GetAttributeDescriptions() const
{
    using Z = ZoomableComponent;
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "zoomablecomponent";
        AttributeDescription width;
        width.type = AttributeType::Int;
        width.defaultValue = AttributeValue(5);
        width.getter = [](const AttributesHolder& h) {
            return AttributeValue(static_cast<const Z&>(h).mViewport->getScrollBarThickness());
        };
        width.setter = [](AttributesHolder& h, const AttributeValue& v) {
            static_cast<Z&>(h).SetScrollBarWidth(v.ToInt());
        };
        m.AddAttribute("scrollbar-width", std::move(width));
        m.AddColourAccessors("scrollbar-color", &Z::GetScrollBarColour, &Z::SetScrollBarColour);
        m.descriptions.at("scrollbar-color").defaultValue = AttributeValue(juce::Colour(0xff6b6b6fu));
        m.AddColourAccessors("scrollbar-bg-color", &Z::GetScrollBarBackgroundColour, &Z::SetScrollBarBackgroundColour);
        m.AddMemberBool("zooming", &Z::mZooming, true);
        m.AddMemberBool("stretch-width", &Z::mStretchWidth, false);
        m.AddBoolAccessors("adapt-to-children-height", &Z::IsAdaptingToChildrenHeight, &Z::SetAdaptToChildrenHeight,
                           false);
        m.AddBoolAccessors("adapt-to-children-width", &Z::IsAdaptingToChildrenWidth, &Z::SetAdaptToChildrenWidth,
                           false);
        m.AddMemberBool("scroll-x-on-drag", &Z::mScrollXOnDrag, true);
        return m;
    }();
    return map;
}

void ZoomableComponent::SetScrollBarWidth(int pixels)
{
    ApplyScrollBarThickness(pixels);
    // The asked width is kept, not the resulting thickness: 0 or less stays
    // "the look and feel's width" at every later scale.
    mScrollBarWidth = pixels / static_cast<double>(GetScaleFactor());
}

void ZoomableComponent::RecordScrollProportions()
{
    if (mAttached == nullptr)
        return;
    const int rangeX = mAttached->getWidth() - mViewport->getMaximumVisibleWidth();
    const int rangeY = mAttached->getHeight() - mViewport->getMaximumVisibleHeight();
    mScrollProportion.x = rangeX != 0 ? static_cast<float>(mAttached->getX()) / static_cast<float>(rangeX) : 0.0f;
    mScrollProportion.y = rangeY != 0 ? static_cast<float>(mAttached->getY()) / static_cast<float>(rangeY) : 0.0f;
}

void ZoomableComponent::ScrollContentBy(int axis, int delta)
{
    if (mAttached == nullptr)
        return;
    if (axis == 0) {
        const int y = std::clamp(mAttached->getY() + delta, std::min(getHeight() - mAttached->getHeight(), 0), 0);
        mAttached->setTopLeftPosition(mAttached->getX(), y);
    } else {
        const int x = std::clamp(mAttached->getX() + delta, std::min(getWidth() - mAttached->getWidth(), 0), 0);
        mAttached->setTopLeftPosition(x, mAttached->getY());
    }
    RecordScrollProportions();
}

void ZoomableComponent::AutoScrollAt(int x, int y, int border, int maximumSpeed)
{
    const juce::Point<int> view = mViewport->getViewPosition();
    mViewport->autoScroll(x - view.x, y - view.y, border, maximumSpeed);
}

void ZoomableComponent::SetViewProportions(double x, double y)
{
    if (mAttached == nullptr)
        return;
    // Proportions of the scroll range: the content beyond the visible area.
    const int rangeX = std::max(0, mAttached->getWidth() - mViewport->getMaximumVisibleWidth());
    const int rangeY = std::max(0, mAttached->getHeight() - mViewport->getMaximumVisibleHeight());
    mViewport->setViewPosition(std::clamp(static_cast<int>(std::lround(x * rangeX)), 0, rangeX),
                               std::clamp(static_cast<int>(std::lround(y * rangeY)), 0, rangeY));
}

void ZoomableComponent::ScrollToProportion(double x, double y)
{
    SetViewProportions(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0));
}

void ZoomableComponent::AdaptToChildren()
{
    if (mAttached == nullptr)
        return;
    const float scale = GetScaleFactor();
    if (mAdaptHeight) {
        const int h = std::min(mAttached->getHeight(), static_cast<int>(scale * static_cast<float>(mMaxHeight)));
        if (h != getHeight()) {
            if (auto* parent = findParentComponentOfClass<SmartComponent>())
                parent->PlaceChild(this, getX(), getY(), getWidth(), h);
            setSize(getWidth(), h);
        }
    } else if (mAdaptWidth) {
        const int w = std::min(mAttached->getWidth(), static_cast<int>(scale * static_cast<float>(mMaxWidth)));
        if (w != getWidth()) {
            if (auto* parent = findParentComponentOfClass<SmartComponent>())
                parent->PlaceChild(this, getX(), getY(), w, getHeight());
            setSize(w, getHeight());
        }
    }
}

void ZoomableComponent::ZoomAttachedComponent(int axis, float factor, juce::Point<int> anchor)
{
    if (mAttached == nullptr)
        return;
    juce::Rectangle<int> b = mAttached->getBounds();
    if (axis == 1) {
        const int w = std::max(static_cast<int>(static_cast<float>(b.getWidth()) * factor), getWidth());
        const int x = b.getX() - static_cast<int>(static_cast<float>(anchor.x - b.getX()) * (factor - 1.0f));
        b = juce::Rectangle<int>(x, b.getY(), w, b.getHeight());
    } else {
        const int h = std::max(static_cast<int>(static_cast<float>(b.getHeight()) * factor), getHeight());
        const int y = b.getY() - static_cast<int>(static_cast<float>(anchor.y - b.getY()) * (factor - 1.0f));
        b = juce::Rectangle<int>(b.getX(), y, b.getWidth(), h);
    }
    mAttached->setBounds(b);
}

void ZoomableComponent::OnChildDraggedY(int y)
{
    if (mAutoScrollMode == 0) {
        stopTimer(kAutoScrollTimer);
        mAutoScrollValue = y;
        StartAutoScrollTimer(kAutoScrollTickMs);
        return;
    }
    const bool running = isTimerRunning(kAutoScrollTimer);
    if (y < 10 && !running) {
        mAutoScrollValue = -10;
        StartAutoScrollTimer(kScrollingRestMs);
    } else if (y > getHeight() - 10 && !running) {
        mAutoScrollValue = 10;
        StartAutoScrollTimer(kScrollingRestMs);
    } else if (running) {
        mAutoScrollValue = 0;
        stopTimer(kAutoScrollTimer);
    }
}

void ZoomableComponent::StartAutoScrollTimer(int ms)
{
    mAutoScrollDueNs = DeclarativeUI::ActionClock::NowNs() + int64_t{ms} * 1000000;
    startTimer(kAutoScrollTimer, ms);
}

// ------------------------------------------------------------------ loading and layout

void ZoomableComponent::UpdateAfterChildrenLoading()
{
    SmartComponent* attached = GetChild(mAttachedName, false);
    if (attached == nullptr)
        throw CException("ZoomableComponent " + GetComponentName() + " : undefined attached_comp " + mAttachedName,
                         "Korvane::JuceKorvaneLib::ZoomableComponent::UpdateAfterChildrenLoading", __LINE__);
    mAttached = attached;
    const int index = getIndexOfChildComponent(attached);
    removeChildComponent(attached);
    mViewport->setViewedComponent(attached, false);
    mViewport->setVisible(true);
    addChildComponent(mViewport.get(), index);
    for (const char* name : {"h_zoom_in", "h_zoom_out"}) {
        auto* button = dynamic_cast<Button*>(GetChild(name, false));
        if (button == nullptr)
            continue;
        button->toFront(false);
        button->AddListener(this);
        (std::string(name) == "h_zoom_in" ? mZoomIn : mZoomOut) = button;
    }
}

void ZoomableComponent::InitAfterAllGUILoaded()
{
    mViewport->setViewPosition(mDefaultScroll);
}

void ZoomableComponent::UpdateChildrenBounds()
{
    const float scale = GetScaleFactor();
    // The base layout puts the content back at its own place, unscrolled,
    // and the viewport's new bounds clamp it: the viewport reports both as
    // scrolls, but the position to restore is the one from before.
    const juce::Point<float> scrolled = mScrollProportion;
    if (!mResizeOnlyOnScaleChange || scale != mLastScale)
        SmartComponent::UpdateChildrenBounds();
    mLastScale = scale;
    UpdateDrawableBounds();
    mViewport->setBounds(0, 0, getWidth(), getHeight());
    ApplyScrollBarThickness(static_cast<int>(scale * mScrollBarWidth));
    mScrollProportion = scrolled;
    if (mForceScrollToEnd)
        SetViewProportions(getWidth(), getHeight());
    else
        SetViewProportions(-mScrollProportion.x, -mScrollProportion.y);
    for (ZoomableHeader* header : mHeaders) {
        const int vh = mViewport->getHeight(), vw = mViewport->getWidth();
        switch (header->GetEdge()) {
        case ZoomableHeader::kTop: mViewport->SetVerticalScrollBarPlacement(header->getHeight(), vh - header->getHeight()); break;
        case ZoomableHeader::kBottom: mViewport->SetVerticalScrollBarPlacement(0, vh - header->getHeight()); break;
        case ZoomableHeader::kLeft: mViewport->SetHorizontalScrollBarPlacement(header->getWidth(), vw - header->getWidth()); break;
        case ZoomableHeader::kRight: mViewport->SetHorizontalScrollBarPlacement(0, vw - header->getWidth()); break;
        default: break;
        }
    }
    if ((mStretchWidth || mAdaptHeight) && mAttached != nullptr) {
        if (mStretchWidth) {
            const double ratio = static_cast<double>(mAttached->getWidth()) / mAttached->getHeight();
            if (mLastAspectRatio == -1.0 || mLastAspectRatio != ratio)
                mTargetAspectRatio = ratio;
            const int w = mShowVertical && mShowHorizontal ? getWidth() - mViewport->getScrollBarThickness()
                                                           : getWidth();
            int h = static_cast<int>(w / mTargetAspectRatio);
            if (std::abs(h - getHeight()) <= 2)
                h = getHeight();
            mAttached->setSize(w, h);
            if (mForceScrollToEnd)
                SetViewProportions(w, h);
            mLastAspectRatio = static_cast<double>(mAttached->getWidth()) / mAttached->getHeight();
        }
        AdaptToChildren();
    }
}

void ZoomableComponent::RefreshLayout()
{
    SmartComponent::RefreshLayout();
    if (mAttached != nullptr)
        mAttached->RefreshLayout();
    AdaptToChildren();
}

void ZoomableComponent::setVisible(bool visible)
{
    SmartComponent::setVisible(visible);
    AdaptToChildren();
}

void ZoomableComponent::SetSelected(bool selected)
{
    SmartComponent::SetSelected(selected);
    if (mAttached != nullptr)
        mAttached->SetSelected(selected);
    if (selected)
        AdaptToChildren();
}

// ------------------------------------------------------------------ mouse

void ZoomableComponent::mouseDown(const juce::MouseEvent& e)
{
    mMouseDownScreen = e.source.getScreenPosition().roundToInt();
    mLastDrag = e.getScreenPosition();
    if (mZooming && (!mButtonCombos || e.mods.isCtrlDown())) {
        juce::MouseInputSource source = e.source;
        source.enableUnboundedMouseMovement(true);
        mZoomDragActive = true;
    }
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Point<int> p = e.getScreenPosition();
    const int dy = p.y - mLastDrag.y;
    if (mZoomDragActive && mAttached != nullptr) {
        const juce::Point<int> anchor = e.getMouseDownPosition().roundToInt();
        if (mButtonCombos && e.mods.isShiftDown()) {
            ZoomAttachedComponent(0, 1.0f + static_cast<float>(dy) / static_cast<float>(mAttached->getHeight()),
                                  anchor);
        } else {
            const float f = static_cast<float>(dy) / static_cast<float>(getHeight());
            const juce::Rectangle<int> b = mAttached->getBounds();
            const int w = std::max(static_cast<int>(static_cast<float>(b.getWidth()) * (1.0f + f)), getWidth());
            const int x = b.getX() - static_cast<int>(static_cast<float>(anchor.x - b.getX()) * f);
            mAttached->setBounds(x, b.getY(), w, b.getHeight());
        }
    }
    if (mScrollXOnDrag && !e.mods.isShiftDown() && (!mButtonCombos || !mZoomDragActive)) {
        const juce::Point<int> view = mViewport->getViewPosition();
        mViewport->setViewPosition(view.x + mLastDrag.x - p.x, view.y);
    }
    mLastDrag = p;
}

void ZoomableComponent::mouseUp(const juce::MouseEvent& e)
{
    if (mZoomDragActive) {
        juce::MouseInputSource source = e.source;
        source.enableUnboundedMouseMovement(false);
        source.setScreenPosition(mMouseDownScreen.toFloat());
        mZoomDragActive = false;
    }
    stopTimer(kAutoScrollTimer);
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown() && mZooming && mAttached != nullptr)
        mAttached->setBounds(0, 0, getWidth(), getHeight());
}

// ------------------------------------------------------------------ listeners and timers

void ZoomableComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || (component != mZoomIn && component != mZoomOut))
        return;
    const juce::Point<int> anchor(e.getMouseDownX(), 0);
    ZoomAttachedComponent(1, component == mZoomIn ? 1.1f : 0.9f, anchor);
}

void ZoomableComponent::onSmartComponentResized(SmartComponent*)
{
    AdaptToChildren();
}

void ZoomableComponent::VisibleAreaChanged(const juce::Rectangle<int>& area)
{
    if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
        return;
    RecordScrollProportions();
    mScrollingDueNs = DeclarativeUI::ActionClock::NowNs() + int64_t{kScrollingRestMs} * 1000000;
    startTimer(kScrollingTimer, kScrollingRestMs);
    mIsScrollingSignal(1);
    mIsScrolling = true;
}

void ZoomableComponent::timerCallback(int timerId)
{
    if (timerId == kScrollingTimer) {
        const int64_t left = mScrollingDueNs - DeclarativeUI::ActionClock::NowNs();
        if (left > 0) {
            startTimer(kScrollingTimer, std::max(1, static_cast<int>(left / 1000000)));
            return;
        }
        stopTimer(kScrollingTimer);
        if (mIsScrolling) {
            mIsScrolling = false;
            mIsScrollingSignal(0);
        }
        return;
    }
    if (timerId != kAutoScrollTimer)
        return;
    // The toolkit's timer may fire early; the tick is due by the action clock.
    if (const int64_t left = mAutoScrollDueNs - DeclarativeUI::ActionClock::NowNs(); left > 0) {
        startTimer(kAutoScrollTimer, std::max(1, static_cast<int>(left / 1000000)));
        return;
    }
    if (mAutoScrollMode == 0) {
        const int before = mViewport->getViewPositionY();
        mViewport->autoScroll(getWidth() / 2, mAutoScrollValue - before, 10, 100);
        const int moved = mViewport->getViewPositionY() - before;
        if (moved == 0) {
            stopTimer(kAutoScrollTimer);
        } else {
            mAutoScrollValue += moved;
            StartAutoScrollTimer(kAutoScrollTickMs);
        }
        return;
    }
    stopTimer(kAutoScrollTimer);
    const int before = mViewport->getViewPositionY();
    mViewport->setViewPosition(mViewport->getViewPositionX(), before + mAutoScrollValue);
    if (mViewport->getViewPositionY() != before)
        StartAutoScrollTimer(kAutoScrollTickMs);
}

// ------------------------------------------------------------------ OpenGL

bool ZoomableComponent::NeedsOpenGLRender() const
{
    return SmartComponent::NeedsOpenGLRender() ||
           (mAttached != nullptr && mAttached->isVisible() && mAttached->NeedsOpenGLRender());
}

void ZoomableComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    if (mAttached != nullptr)
        mAttached->OpenGLContextCreated();
}

void ZoomableComponent::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (mAttached != nullptr)
        mAttached->OpenGLContextClosing();
}

void ZoomableComponent::RefreshSnapshots()
{
    SmartComponent::RefreshSnapshots();
    if (mAttached != nullptr && mAttached->isVisible())
        mAttached->RefreshSnapshots();
}

void ZoomableComponent::RenderOpenGL(juce::Point<int> offset)
{
    using namespace juce::gl;
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr || ctx->mOwner == nullptr)
        return;
    // OpenGL's y axis points up: the rectangles count from the root's bottom.
    const int rootHeight = ctx->mOwner->getHeight();
    juce::Rectangle<int> clip(offset.x, rootHeight - getHeight() - offset.y, getWidth(), getHeight());
    ctx->PushViewport(clip);
    const auto pass = [ctx, rootHeight](SmartComponent& c, juce::Point<int> at) {
        juce::Rectangle<int> area(at.x, rootHeight - at.y - c.getHeight(), c.getWidth(), c.getHeight());
        ctx->PushViewport(area);
        if (area.getWidth() > 0 && area.getHeight() > 0) {
            ctx->ApplyViewport();
            // What an OpenGL widget sets up for its projection stays its own.
            const bool projection = c.IsOpenGLRendered() && glPushMatrix != nullptr && glMatrixMode != nullptr;
            if (projection) {
                glMatrixMode(GL_PROJECTION);
                glPushMatrix();
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
            }
            c.RenderOpenGL(at);
            if (projection) {
                glMatrixMode(GL_PROJECTION);
                glPopMatrix();
                glMatrixMode(GL_MODELVIEW);
            }
        }
        ctx->PopViewport();
        ctx->ApplyViewport();
    };
    if (mAttached != nullptr && mAttached->isVisible()) {
        // Its position inside the viewport's content holder, moved by the view.
        const juce::Point<int> at =
            getLocalPoint(mAttached->getParentComponent(), mAttached->getPosition());
        pass(*mAttached, offset + at);
    }
    for (juce::Component* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart->isVisible())
            pass(*smart, offset + smart->getPosition());
    ctx->PopViewport();
    ctx->ApplyViewport();
}

// ------------------------------------------------------------------ header

ZoomableHeader::ZoomableHeader(const std::string& name, int32_t edge) : SmartComponent(name), mEdge(edge) {}

ZoomableHeader::~ZoomableHeader()
{
    if (mOwner != nullptr)
        mOwner->GetViewport().RemoveListener(this);
}

ZoomableHeader* ZoomableHeader::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    if (DeclarativeUI::OwnAttribute(node, "fixed-edge") == nullptr)
        throw CException(name + " : A zoomable header must have fixed-edge attribute.", kZoomableSource, __LINE__);
    const std::string edge = GetStringAttribute("fixed-edge", node, shared.GetStyle(node), "");
    int32_t value = 0;
    if (edge == "top")
        value = kTop;
    else if (edge == "bottom")
        value = kBottom;
    else if (edge == "left")
        value = kLeft;
    else if (edge == "right")
        value = kRight;
    else
        throw CException(name +
                             " : zoomable header fixed-edge attribute should be one of \"top\", \"bottom\", "
                             "\"left\", \"right\".",
                         kZoomableSource, __LINE__);
    return new ZoomableHeader(name, value);
}

void ZoomableHeader::DetachFromOwner()
{
    if (mOwner != nullptr)
        mOwner->GetViewport().RemoveListener(this);
    mOwner = nullptr;
}

void ZoomableHeader::InitAfterAllGUILoaded()
{
    auto* owner = dynamic_cast<ZoomableComponent*>(getParentComponent());
    if (owner == nullptr)
        throw std::runtime_error("Parent of ZoomableHeader should be a ZoomableComponent");
    mOwner = owner;
    setVisible(true);
    owner->GetViewport().addAndMakeVisible(this);
    owner->GetViewport().AddListener(this);
    owner->AddHeader(this);
    mDeclaredX = GetDeclaredBounds().getX();
    mDeclaredY = GetDeclaredBounds().getY();
}

void ZoomableHeader::VisibleAreaChanged(const juce::Rectangle<int>&)
{
    if (mOwner == nullptr)
        return;
    KorvaneViewport& viewport = mOwner->GetViewport();
    const float s = GetScaleFactor();
    const int thickness = viewport.getScrollBarThickness();
    const int dx = static_cast<int>(static_cast<float>(mDeclaredX) * s);
    const int dy = static_cast<int>(static_cast<float>(mDeclaredY) * s);
    int x = dx, y = dy;
    if (mEdge == kLeft || mEdge == kRight) {
        const int t = static_cast<int>(viewport.getVerticalScrollBar().getCurrentRangeStart());
        y = dy - t;
        if (mEdge == kLeft)
            x = viewport.isVerticalScrollbarOnTheRight() ? dx : thickness;
        else
            x = viewport.isVerticalScrollbarOnTheRight() ? dx - thickness : dx;
    } else {
        const int t = static_cast<int>(viewport.getHorizontalScrollBar().getCurrentRangeStart());
        x = dx - t;
        if (mEdge == kTop)
            y = viewport.isHorizontalScrollbarAtBottom() ? dy : thickness;
        else
            y = viewport.isHorizontalScrollbarAtBottom() ? dy - thickness : dy;
    }
    setBounds(x, y, static_cast<int>(static_cast<float>(GetDeclaredBounds().getWidth()) * s),
              static_cast<int>(static_cast<float>(GetDeclaredBounds().getHeight()) * s));
}

}  // namespace Korvane::JuceKorvaneLib
