#pragma once
// The flex layout container ("flex-horizontal", "flex-vertical"): its
// children are laid out as flex items, read from the flex-item attributes
// every component keeps, and the container may adapt its own length to its
// content, optionally animated along an easing curve.
#include <cstdint>
#include <map>
#include <string>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/FlexItemProperties.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/layout/FlexLayoutBox.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class ViewComp;

class Flex : public SmartComponent, public IFlexContainer, public ISmartComponentListener, public juce::Timer
{
public:
    // Direction row.
    explicit Flex(const std::string& name);
    ~Flex() override;

    static Flex* Create(const XmlNode* node, const std::string& name, SShared& shared, bool horizontal);
    void ReadAttributes(const XmlNode* node, SShared& shared, const XmlNode* style, bool horizontal);

    // Lays the children out; with adapting on, fits the adapting length to
    // the content (at once or animated).
    void PerformLayout();
    // The far edge of the content on the adapting axis, plus 1; 1 without
    // items.
    int ComputeContentLength() const;
    void SetAdaptedLength(int length);
    // Gives one child's flex item a height of its own, in pixels, in place of
    // the one its layout entry gives; the next layout uses it.
    void SetItemHeight(const SmartComponent* child, int height);
    // From direction and wrap.
    void DeriveMeasuringFlags();

    // ---- SmartComponent ----
    void setVisible(bool visible) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void InitAsynchronouslyAtTheEnd() override;
    void UpdateChildrenBounds() override;
    void RefreshLayout() override;
    void NotifyShowing(bool showing) override;
    // Lays the children out again after passing the state on.
    void SetSelected(bool selected) override;
    void AddSmartChild(SmartComponent* child) override;
    void RemoveChild(SmartComponent* child) override;
    SmartComponent* ReleaseChild(const std::string& name) override;
    void DeleteChild(SmartComponent* child) override;
    void DeleteAllChildren() override;
    // One table for every container, named after the direction of the first
    // container that asks for it.
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // ---- ISmartComponentListener (the children) ----
    void onSmartComponentResized(SmartComponent* child) override;
    void onSmartComponentDeleted(SmartComponent* child) override;
    void onSmartComponentShowingChanged(SmartComponent* child, bool showing) override;

    // ---- the animation ----
    void timerCallback() override;
    bool IsAnimating() const { return mAnimating; }
    void StopAnimation();

    // ---- settings ----
    juce::FlexBox::Direction GetDirection() const { return mLayout.box.flexDirection; }
    juce::FlexBox::Wrap GetWrap() const { return mLayout.box.flexWrap; }
    FlexLayoutBox::Justify GetJustify() const { return mLayout.justify; }
    juce::FlexBox::AlignContent GetAlignContent() const { return mLayout.box.alignContent; }
    juce::FlexBox::AlignItems GetAlignItems() const { return mLayout.box.alignItems; }
    void SetDirection(juce::FlexBox::Direction d) { mLayout.box.flexDirection = d; }
    void SetWrap(juce::FlexBox::Wrap w) { mLayout.box.flexWrap = w; }
    void SetJustify(FlexLayoutBox::Justify j) { mLayout.justify = j; }
    void SetAlignContent(juce::FlexBox::AlignContent a) { mLayout.box.alignContent = a; }
    void SetAlignItems(juce::FlexBox::AlignItems a) { mLayout.box.alignItems = a; }
    bool IsAdaptingToChildren() const { return mAdaptToChildren; }
    bool IsAdaptingVertically() const { return mAdaptVertically; }
    bool IsMeasuringAtLastItem() const { return mMeasureAtLastItem; }
    bool IsInitialised() const { return mInitialised; }
    int GetAnimationDuration() const { return mDuration; }
    int GetFramesPerSecond() const { return mFramesPerSecond; }
    int GetEasingType() const { return mEasingType; }
    bool IsAnimatingResize() const { return mAnimateResize; }
    void SetAnimation(bool animate, int durationMs, int framesPerSecond, int easingType)
    {
        mAnimateResize = animate;
        mDuration = durationMs;
        mFramesPerSecond = framesPerSecond;
        mEasingType = easingType;
    }
    void SetAdaptToChildren(bool on) { mAdaptToChildren = on; }
    void SetIgnoreVisibleState(bool on) { mIgnoreVisibleState = on; }
    void SetIgnoreOwnVisibleState(bool on) { mIgnoreOwnVisibleState = on; }
    void SetForceScaleResize(bool on) { mForceScaleResize = on; }
    bool IsIgnoringVisibleState() const { return mIgnoreVisibleState; }
    bool IsIgnoringOwnVisibleState() const { return mIgnoreOwnVisibleState; }
    bool IsForcingScaleResize() const { return mForceScaleResize; }
    const juce::FlexBox& GetLayoutBox() const { return mLayout.box; }

    static constexpr int kAdaptingBoxLength = 100000;

protected:
    // Direction column: the constructor of derived containers.
    Flex(const std::string& name, bool column);
    juce::FlexItem MakeItem(SmartComponent& child) const;
    // What every trigger (resize, child changes, visibility, refresh) runs:
    // PerformLayout; containers that place their children otherwise replace it.
    virtual void Relayout() { PerformLayout(); }
    bool InLayout() const { return mInLayout; }

    bool mFullWidthItems = false;
    bool mFullHeightItems = false;

private:
    void DetachFrom(SmartComponent* child);
    float ItemLength(const SmartComponent& child, const ChildEntry* entry, bool width) const;
    bool ShowingNow() const;

    FlexLayoutBox mLayout;
    bool mIgnoreVisibleState = false;
    bool mIgnoreOwnVisibleState = false;
    bool mForceScaleResize = true;
    bool mInitialised = false;
    bool mInLayout = false;
    bool mAdaptToChildren = false;
    // Heights given to single children's items (SetItemHeight).
    std::map<const SmartComponent*, int> mItemHeights;
    bool mMeasureAtLastItem = true;
    bool mAdaptVertically = false;
    bool mAnimateResize = false;
    int mDuration = 500;
    int mFramesPerSecond = 1000;
    int mEasingType = 2;
    bool mAnimating = false;
    double mProgress = 0.0;
    double mStep = 0.0;
    int mStartLength = 0;
    int mTargetLength = 0;
    int mDelta = 0;
    bool mGrowing = false;
    int32_t mLastTickMs = 0;
    ViewComp* mRootView = nullptr;
    SmartComponent* mBuildRoot = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
