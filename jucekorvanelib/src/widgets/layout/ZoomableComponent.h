#pragma once
// "zoomablecomponent": shows one of its children, the attached component, in
// a viewport it owns. Dragging zooms the attached component (with Ctrl when
// the modifier combinations are on; Shift zooms vertically) and scrolls it;
// the wheel, slots and the zoom buttons "h_zoom_in" and "h_zoom_out" act on
// it too. "IsScrolling" tells when the view moves and when it rested for
// half a second. "zoomableheader": a header glued to one edge of the view.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/layout/KorvaneViewport.h"

namespace Korvane::JuceKorvaneLib {

class ZoomableHeader;

class ZoomableComponent : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public juce::MultiTimer,
                          public KorvaneViewport::IListener
{
public:
    static constexpr int kScrollingTimer = 0;
    static constexpr int kAutoScrollTimer = 1;
    static constexpr int kScrollingRestMs = 500;
    static constexpr int kAutoScrollTickMs = 20;

    ZoomableComponent(const std::string& name, const std::string& attachedName, bool zooming, bool stretchWidth,
                      bool buttonCombos, bool useKeyboard);
    ~ZoomableComponent() override;

    static ZoomableComponent* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    void ReadAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);

    void SetScrollEnabled(bool on);
    void SetScrollBarWidth(int pixels);
    virtual void ScrollContentBy(int axis, int delta);
    virtual void AutoScrollAt(int x, int y, int border, int maximumSpeed);
    void AdaptToChildren();
    void OnChildDraggedY(int y);
    // Axis 1 horizontal, 0 vertical.
    void ZoomAttachedComponent(int axis, float factor, juce::Point<int> anchor);
    // Each value limited to 0..1, then that proportion of the scroll range.
    void ScrollToProportion(double x, double y);
    void AddHeader(ZoomableHeader* header) { mHeaders.push_back(header); }

    KorvaneViewport& GetViewport() { return *mViewport; }
    DeclarativeUI::SmartComponent* GetAttached() const { return mAttached; }
    // "attached_comp": the name of the component it shows.
    const std::string& GetAttachedName() const { return mAttachedName; }
    juce::Point<float> GetScrollProportions() const { return mScrollProportion; }
    bool IsScrolling() const { return mIsScrolling; }
    double GetScrollBarWidth() const { return mScrollBarWidth; }
    bool IsZoomDragActive() const { return mZoomDragActive; }
    int GetAutoScrollMode() const { return mAutoScrollMode; }
    void SetAutoScrollMode(int mode) { mAutoScrollMode = mode; }

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void setVisible(bool visible) override;
    // The attached component is selected with the viewport, which then
    // fits it again.
    void SetSelected(bool selected) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    void RefreshLayout() override;
    // Draws the attached component and the own children clipped to the
    // widget's area.
    void RenderOpenGL(juce::Point<int> offset) override;
    // The attached component counts as a child: the viewport hides it from
    // the base's walk over the children.
    bool NeedsOpenGLRender() const override;
    // The notifications the base passes down its child components reach the
    // attached component too, which the viewport holds.
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void RefreshSnapshots() override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // ---- scrollbar colours (both bars take them; read from the vertical) ----
    juce::Colour GetScrollBarColour() const;
    void SetScrollBarColour(juce::Colour c);
    juce::Colour GetScrollBarBackgroundColour() const;
    void SetScrollBarBackgroundColour(juce::Colour c);
    bool IsAdaptingToChildrenHeight() const { return mAdaptHeight; }
    void SetAdaptToChildrenHeight(bool on) { mAdaptHeight = on; }
    bool IsAdaptingToChildrenWidth() const { return mAdaptWidth; }
    void SetAdaptToChildrenWidth(bool on) { mAdaptWidth = on; }

    // ---- listeners ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void VisibleAreaChanged(const juce::Rectangle<int>& area) override;
    void timerCallback(int timerId) override;

private:
    void RecordScrollProportions();
    void SetViewProportions(double x, double y);
    void ApplyScrollBarThickness(int pixels);
    // Timer 1, due after ms on the action clock.
    void StartAutoScrollTimer(int ms);

    std::unique_ptr<KorvaneViewport> mViewport;
    std::string mAttachedName;
    bool mZooming = true;
    bool mZoomDragActive = false;
    bool mStretchWidth = false;
    juce::Point<int> mMouseDownScreen;
    juce::Point<int> mLastDrag{-1, -1};
    juce::Point<int> mDefaultScroll;
    juce::Point<float> mScrollProportion;
    bool mResizeOnlyOnScaleChange = false;
    float mLastScale = 0.0f;
    int32_t mAutoScrollValue = 0;
    int32_t mAutoScrollMode = 1;
    DeclarativeUI::SmartComponent* mZoomIn = nullptr;
    DeclarativeUI::SmartComponent* mZoomOut = nullptr;
    bool mButtonCombos = true;
    bool mScrollXOnDrag = true;
    bool mUseKeyboard = true;
    bool mForceScrollToEnd = false;
    double mTargetAspectRatio = -1.0;
    double mLastAspectRatio = -1.0;
    double mScrollBarWidth = 5.0;
    bool mIsScrolling = false;
    bool mAdaptHeight = false;
    int32_t mMaxHeight = 0;
    bool mAdaptWidth = false;
    int32_t mMaxWidth = 0;
    boost::signals2::signal<void(int)> mIsScrollingSignal;
    std::vector<ZoomableHeader*> mHeaders;
    DeclarativeUI::SmartComponent* mAttached = nullptr;
    int64_t mScrollingDueNs = 0;
    int64_t mAutoScrollDueNs = 0;
    bool mShowVertical = true;
    bool mShowHorizontal = true;
};

class ZoomableHeader : public DeclarativeUI::SmartComponent, public KorvaneViewport::IListener
{
public:
    enum Edge : int32_t { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8 };

    ZoomableHeader(const std::string& name, int32_t edge);
    ~ZoomableHeader() override;
    static ZoomableHeader* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void InitAfterAllGUILoaded() override;
    void VisibleAreaChanged(const juce::Rectangle<int>& area) override;
    int32_t GetEdge() const { return mEdge; }
    // The owner goes away before its children: the header stops listening.
    void DetachFromOwner();

private:
    int32_t mDeclaredX = 0;
    int32_t mDeclaredY = 0;
    int32_t mEdge = kTop;
    ZoomableComponent* mOwner = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
