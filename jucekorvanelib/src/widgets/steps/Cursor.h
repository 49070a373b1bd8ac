#pragma once
// A step selector: a thin bar dragged along a horizontal or vertical track
// picks one of the discrete values of its parameter. A child named
// "<name>_CursorSelector" follows the bar and can be dragged like it; it may
// show only while the mouse hovers the widget. The part of the track on one
// side of the bar is covered by an overlay colour.
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class Cursor : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public DeclarativeUI::ISmartComponentListener
{
public:
    Cursor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids,
           const XmlNode* node, DeclarativeUI::SShared& shared);
    ~Cursor() override;

    // "cursor".
    static Cursor* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    float GetShownValue() const { return mValue; }
    juce::Rectangle<float> GetCursorRect() const { return mCursorRect; }
    juce::Rectangle<float> GetOverlayRect() const { return mOverlayRect; }
    DeclarativeUI::SmartComponent* GetSelector() const { return mSelector; }
    bool IsHovered() const override { return mHovered; }

    // Moves the bar (and the value) to the pointer, in the cursor's
    // coordinates.
    void DragTo(const juce::MouseEvent& e);

private:
    void SetAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    void UpdateLayout();
    void PlaceCursor();
    void RestoreMousePosition(const juce::MouseEvent& e);
    void StartDrag(const juce::MouseEvent& e);
    bool InArea(juce::Point<float> p) const;

    float mValue = 0.0f;
    bool mHovered = false;
    bool mHorizontal = false;
    juce::Rectangle<float> mCursorRect;
    float mThickness = 5.0f;
    juce::Colour mCursorColour{0xFF000000u};
    float mCornerSize = 0.0f;
    DeclarativeUI::SmartComponent* mSelector = nullptr;
    float mMarginTop = 0.0f;
    float mMarginBottom = 0.0f;
    float mMarginLeft = 0.0f;
    float mMarginRight = 0.0f;
    juce::Point<float> mAnchor;
    juce::Point<float> mPrevious;
    bool mHoverOnly = false;
    bool mClampToEdges = false;
    juce::Colour mOverlayColour{0x00FFFFFFu};
    juce::Rectangle<float> mOverlayRect;
    float mTrackStart = 0.0f;
    float mTrackEnd = 0.0f;
};

}  // namespace Korvane::JuceKorvaneLib
