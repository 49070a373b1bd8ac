#pragma once
// The zone marker over a keyboard ("rangeselector"): the start and the stop
// of a note zone, each a parameter holding a position across the keyboard
// child's width (0 its left edge, 1 its right edge). What lies outside the
// zone is shaded, a handle image (or, without one, a marker in the
// selector's colour) stands at each end, and either end is dragged along the
// top edge; the ends never cross. Two optional split parameters tie an end
// to another zone: when one of them changes, the matching end follows.
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class RangeSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct Settings
    {
        int startId = -1;
        int stopId = -1;
        int splitStopId = 0;   // 0: none
        int splitStartId = 0;  // 0: none
        std::vector<juce::Image> handles;  // the start's first, in the order the attributes come
        juce::Colour colour{0x00FFFFFFu};
    };

    // Refuses a stop below the start and values outside 0..1.
    RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const Settings& settings);
    ~RangeSelector() override;

    // The creation of the element "rangeselector".
    static RangeSelector* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void paintOverChildren(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    using DeclarativeUI::SmartComponent::RegisterSignalImpl;
    using DeclarativeUI::SmartComponent::RegisterSlotImpl;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

    // ---- read by tests ----
    float GetGrabTolerance() const { return mGrabTolerance; }
    bool IsDragging() const { return mDragging; }
    int GetActiveParamId() const { return mActiveId; }
    // The x of a value across the keyboard child, in the selector's pixels.
    float XOf(float value) const;

private:
    float ValueOf(int id);
    // The pointer in the selector's coordinates.
    juce::Point<int> Local(const juce::MouseEvent& e) const;
    // Clears or sets the drawable flag of a keyboard child that carries one.
    void SetKeyboardDrawable(bool on);

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mKeyboard;
    bool mDragging = false;
    int mActiveId = 0;
    int mStartId{};
    int mStopId{};
    int mSplitStopId{};
    int mSplitStartId{};
    int mReferenceWidth = 1;
    float mGrabTolerance = 10.0f;
    std::vector<juce::Image> mHandles;
    juce::Colour mColour;
};

}  // namespace Korvane::JuceKorvaneLib
