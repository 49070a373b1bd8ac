#pragma once
// Tabbed groups: actions that show one page of components at a time. A page
// has an optional button; clicking it, calling a slot or (for the controlled
// variants) changing the bound parameter selects the page. The sliding
// variant glides pages in and out; the resizable variants size a base
// component to the page shown.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ITabbedGroupControllers.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class TabbedGroup : public ISmartComponentListener,
                    public Signals,
                    public Slots,
                    public DeclarativeUI::ITabbedGroupControllers
{
public:
    struct TabbedPage
    {
        ButtonBase* button = nullptr;
        std::vector<SmartComponent*> components;
    };

    explicit TabbedGroup(const std::string& title);
    ~TabbedGroup() override = default;

    void onSmartComponentClicked(SmartComponent* component) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    virtual void CheckParameterItems() {}
    virtual void SetActivePage(int index, bool byClick);
    virtual void OnPageButtonClicked(SmartComponent* component);
    virtual void SetSingleToggle(bool on);
    virtual void InitFromXML(const XmlNode* node, const std::string& title, SShared& shared);
    // The pages of the "controller" children (a control that is not a
    // ButtonBase fails) and the page of the "default" child; with the
    // builder's strict parameter ids, the check of the group's parameter.
    void SetupControllers(DeclarativeUI::UIBuilder& builder, const XmlNode* node, const std::string& title) override;

    void AddPage(ButtonBase* button, const std::vector<SmartComponent*>& components, SmartComponent* offComponent);
    void ShowPage(int index);
    void HidePage(int index);

    bool IsSetActiveOnShow() const { return mSetActiveOnShow; }
    std::size_t GetPageCount() const { return mPages.size(); }
    const TabbedPage& GetPage(std::size_t index) const { return mPages.at(index); }
    SmartComponent* GetOffComponent() const { return mOffComponent; }
    int32_t GetPreviousIndex() const { return mPreviousIndex; }

protected:
    // Show and hide, inverted when the group closes instead of opening.
    void ShowComponent(SmartComponent* component);
    void HideComponent(SmartComponent* component);
    int PageOfButton(const SmartComponent* component) const;
    void EmitChange(int index, bool byClick);

    std::string mTitle;
    std::vector<TabbedPage> mPages;
    SmartComponent* mOffComponent = nullptr;
    bool mSelectOnMouseEntry = false;
    bool mSetActiveOnShow = true;
    int32_t mAllOffIdx = -1;
    bool mBringToFront = false;
    bool mBringControlsToFront = false;
    bool mCloseInsteadOfOpen = false;
    int32_t mPreviousIndex = -1;

    boost::signals2::signal<void(int)> mSwitchVisible;
    boost::signals2::signal<void(int)> mSwitchVisibleByClick;
    boost::signals2::signal<void()> mChangeFinished;
    boost::signals2::signal<void(int)> mChangeFinishedForComponent;
};

class TabbedGroupControlled : public TabbedGroup, public DeclarativeUI::IViewControlled
{
public:
    TabbedGroupControlled(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          int32_t paramId);

    void onAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;
    void CheckParameterItems() override;
    void SetActivePage(int index, bool byClick) override;
    void OnPageButtonClicked(SmartComponent* component) override;
    void InitFromXML(const XmlNode* node, const std::string& title, SShared& shared) override;

    // The page of the parameter's value (its discrete index).
    int ParameterPage();

protected:
    float ValueOfIndex(int index);
    void WriteParameter(float value);

    int32_t mParamId = -1;
    bool mLoaded = false;
    bool mNoChangeAfterInit = false;
};

class SlidingTabbedGroupControlled : public TabbedGroupControlled, public juce::Timer
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;
    ~SlidingTabbedGroupControlled() override { stopTimer(); }

    void onAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;
    void SetActivePage(int index, bool byClick) override;
    void InitFromXML(const XmlNode* node, const std::string& title, SShared& shared) override;
    void timerCallback() override;
    // Ends the motion blur of a page component that shows one.
    static void ClearBlur(SmartComponent* component);

    int32_t GetShownIndex() const { return mShownIndex; }
    int32_t GetTargetIndex() const { return mTargetIndex; }
    int32_t GetSteps() const { return mSteps; }
    int32_t GetIntervalMs() const { return mIntervalMs; }

private:
    SmartComponent* PageComponent(int index) const;

    int32_t mIntervalMs = 50;
    int32_t mTimeMs = 0;
    int32_t mSteps = 1;
    int32_t mEasing = 0;
    int32_t mShownIndex = 0;
    int32_t mTargetIndex = 0;
    int32_t mStep = 0;
    double mLastProgress = 0.0;
    bool mBackward = true;
    bool mCircularOrder = false;
    bool mHorizontalSliding = false;
};

class ResizableTabbedGroupBase
{
public:
    virtual ~ResizableTabbedGroupBase() = default;
    virtual void SetBaseComponent(SmartComponent* component, int width, int height);
    void ResizeBase(SmartComponent* pageComponent);

protected:
    // The listener that follows the base component.
    virtual ISmartComponentListener* AsListener() = 0;
    // Resizes the base when the page component on screen was resized.
    void FollowPageResize(const TabbedGroup& group, SmartComponent* component);
    // Forgets a destroyed base (true) or current page component.
    bool ForgetDeleted(SmartComponent* component);

    SmartComponent* mBaseComponent = nullptr;
    int32_t mBaseWidth = 0;
    int32_t mBaseHeight = 0;
    int32_t mResizeFlags = 2;
    SmartComponent* mCurrentPageComponent = nullptr;
};

class ResizableTabbedGroup : public TabbedGroup, public ResizableTabbedGroupBase
{
public:
    using TabbedGroup::TabbedGroup;

    void onAllGUILoaded() override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void SetActivePage(int index, bool byClick) override;
    void SetSingleToggle(bool on) override;
    void InitFromXML(const XmlNode* node, const std::string& title, SShared& shared) override;

protected:
    ISmartComponentListener* AsListener() override { return this; }
};

class ResizableTabbedGroupControlled : public TabbedGroupControlled, public ResizableTabbedGroupBase
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;

    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void UpdateViewFromModel(int paramId) override;

protected:
    ISmartComponentListener* AsListener() override { return this; }
};

}  // namespace Korvane::JuceKorvaneLib
