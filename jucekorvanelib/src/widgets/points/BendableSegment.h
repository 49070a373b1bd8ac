#pragma once
// The curve handle on a segment between two points of a curve editor:
// dragging it up or down bends the segment, a double click restores the
// default bend. The owner stores, draws and lays out the curve.
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class BendableSegment : public DeclarativeUI::SmartComponent
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // Vertical position, in pixels, of the owner's point of that index.
        virtual int GetPointPosition(int pointIndex) = 0;
        virtual void CommitSegmentCurve(int index) = 0;
        virtual void UpdateSegment(int index) = 0;
        virtual void SegmentCurveReset(int index, bool reset) = 0;
        virtual float GetMaxCurve() { return 0.95f; }
        virtual float GetMinCurve() { return -GetMaxCurve(); }
        virtual void OnSegmentDrag(BendableSegment* segment, int index, const juce::MouseEvent& e) = 0;
        virtual void OnSegmentMouseUp(BendableSegment*, int, const juce::MouseEvent&) {}
        virtual void OnSegmentMouseDown(BendableSegment*, int, const juce::MouseEvent&) {}
    };

    static constexpr float kDragDivisor = 50.0f;
    static constexpr float kFineDragDivisor = 500.0f;

    BendableSegment(const std::string& name, Owner* owner, int index);

    // A vertical drag distance from the drag start (pixels) turned into a new
    // bend, moved multiplicatively in (1 + c) or (1 - c) through 0.
    void BendFromDrag(float dragY, bool fine);
    // Stores the value within the owner's limits; neither repaints nor notifies.
    void SetCurve(float value);
    float GetCurve() const { return mCurve; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;

    // Tests force the hover look without a real mouse.
    void SetForcedHover(bool on) { mForcedHover = on; }

    juce::Colour mColour{0x00000000u};
    Owner* mOwner{};
    int mIndex{};
    float mCurve = 0.0f;
    float mDefaultCurve = 0.0f;
    float mLastDragY = 0.0f;
    bool mArrowsOnHoverOnly = false;

private:
    bool mForcedHover = false;
};

}  // namespace Korvane::JuceKorvaneLib
