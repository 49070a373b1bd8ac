#pragma once
// The sound-design tips: a preset's designer marks controls (a knob's range,
// a button) as worth attention. A HighlightContainer wraps one control and,
// while the tips show and the control has a region, colours the control or
// its label, puts a dark background behind it and, in edit mode, offers an
// edit button that sets or clears the region. The one HighlightOverlay of
// the editor darkens everything but the highlighted containers and a list of
// indicators.
//
// The shared parameters: "highlight-on" (tips shown), "highlight-edit" (tips
// edited), "highlight-hover" (the tips button is hovered); per container
// "highlighted-region", an 8-byte block of two floats, (-1, -1) for none.
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"
#include "jucekorvanelib/widgets/sliders/features/WithHighlightedRegion.h"

namespace Korvane::JuceKorvaneLib {

class HighlightOverlay;

class HighlightContainer : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlledWithParamList,
                           public DeclarativeUI::ISmartComponentListener
{
public:
    // The roles of the parameter slots, in slot order.
    static const std::vector<std::string>& RoleNames();
    enum Role : std::size_t
    {
        kOn = 0,
        kEdit = 1,
        kHover = 2,
        kRegion = 3,
    };
    enum class Method
    {
        Knob,
        Border,
        None,
    };
    enum class LabelMethod
    {
        TextColour,
        Toggle,
        OpenClose,
    };
    static constexpr uint32_t kDefaultHighlightColour = 0xFFFFFF00u;
    static constexpr uint32_t kDefaultBackground = 0x90000000u;
    static constexpr const char* kOverlayName = "Highlight Overlay";
    static constexpr const char* kFormerOverlayName = "SD Tips Overlay";
    // The edit button's pencil, in the look-and-feel's icon font.
    static constexpr const char* kEditGlyph = "\xee\xa5\xbd";  // U+E97D

    // The factory function of "highlightcontainer"; throws CException.
    static HighlightContainer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    HighlightContainer(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const DeclarativeUI::ParamList& params, std::string componentName, std::string labelName);
    ~HighlightContainer() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    // The dark background behind a highlighted control while the tips button
    // is hovered.
    virtual void UpdateHighlightBackground();
    virtual void SetHovered(bool hovered);
    // Shown in edit mode while the tips show and the control has a region
    // or the mouse is over the container.
    virtual void UpdateEditButton();
    virtual void ReadAttributes(const XmlNode* node, const XmlNode* style, const std::string& name,
                                DeclarativeUI::SShared& shared);
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The tips are shown (hovered, or on unless hover-only outside edit mode).
    bool IsShown();
    // The region of the block (none for a NaN or infinite end).
    bool HasRegion();
    void RemoveHighlight();

    Button& GetEditButton() { return mEditButton; }
    SmartComponent* GetHighlightedComponent() const { return mComponent; }
    SmartComponent* GetLabel() const { return mLabel; }
    const std::string& GetComponentName() const { return mComponentName; }
    const std::string& GetLabelName() const { return mLabelName; }
    Method GetMethod() const { return mHighlightMethod; }
    bool IsHoveredByMouse() const { return mHovered; }

private:
    float Value(Role role);
    bool IsBound(Role role) const { return GetOrderedId(role) != -1; }
    void UpdateComponentHighlight();
    void UpdateHasHighlight();
    void WriteRegion(const HighlightRegion& region);
    bool Inside(const juce::MouseEvent& e, bool shrink) const;

    juce::Colour mHighlightColour{kDefaultHighlightColour};
    std::string mComponentName;
    std::string mLabelName;
    Button mEditButton;
    int mEditButtonBounds[4] = {-1, -1, -1, -1};
    SmartComponent* mComponent = nullptr;
    SmartComponent* mLabel = nullptr;
    Highlightable* mHighlightable = nullptr;
    juce::Colour mSavedComponentBorderColour{kNoColour};
    juce::Colour mSavedLabelColour{kNoColour};
    juce::Colour mHighlightedBgColour{kDefaultBackground};
    bool mHovered = false;
    bool mGlobalListener = false;
    bool mHasHighlight = false;
    Method mHighlightMethod = Method::Knob;
    LabelMethod mLabelHighlightMethod = LabelMethod::TextColour;
    bool mHoverOnly = false;
    std::unique_ptr<boost::signals2::signal<void(int)>> mHasHighlightSignal;
    DeclarativeUI::SShared* mShared = nullptr;
};

class HighlightOverlay : public OpenGLRenderedSmartComponent
{
public:
    // The factory function of "highlight_overlay"; throws CException.
    static HighlightOverlay* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    HighlightOverlay(const std::string& title, std::vector<std::string> indicatorNames, DeclarativeUI::SShared& shared);

    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void Show() override;
    void Hide() override;

    void AddContainer(HighlightContainer* container) { mContainers.push_back(container); }
    // Takes the areas of the highlighted containers and of the visible
    // indicators out of the list.
    virtual void CollectUncoveredAreas(juce::RectangleList<int>& list);
    const std::vector<HighlightContainer*>& GetContainers() const { return mContainers; }

private:
    std::vector<HighlightContainer*> mContainers;
    std::vector<SmartComponent*> mIndicators;
    std::vector<std::string> mIndicatorNames;
    DeclarativeUI::SShared& mShared;
};

}  // namespace Korvane::JuceKorvaneLib
