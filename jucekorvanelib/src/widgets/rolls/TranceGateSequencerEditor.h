#pragma once
// The trance-gate editor ("trance-gate-sequencer-editor"): up to 32 gate
// steps on a ring of pie segments, clockwise from 12 o'clock. A step is on or
// off and an on step may be tied to the next one (tied steps are drawn as one
// segment). Gates and ties are two 32-byte data parameters, the step count a
// discrete parameter; a current-step parameter shows the playing step and two
// triggers rotate the pattern. Clicks toggle steps; drags around the ring
// turn steps on, tie them or clear them, and dragging back undoes them.
#include <array>
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class TranceGateSequencerEditor : public DeclarativeUI::SmartComponent,
                                  public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr uint32_t kMaxSteps = 32;
    static constexpr float kGap = 0.018849557f;
    static constexpr float kInner = 0.8f;
    enum Param : std::size_t
    {
        kSteps = 0,
        kTies,
        kNbSteps,
        kCurrentStep,
        kRotateLeft,
        kRotateRight,
        kParamCount
    };
    enum DragMode : int32_t
    {
        kNoDrag = 0,
        kPaintOn,
        kTie,
        kErase
    };

    struct Pattern
    {
        int32_t count = 32;
        std::array<uint8_t, kMaxSteps> gate{};
        std::array<uint8_t, kMaxSteps> tie{};
    };
    struct Step
    {
        float endAngle = 0.0f;
        juce::Path hit;
        juce::Path display;
    };
    struct Colours
    {
        juce::Colour stepOff{0xff000000};
        juce::Colour stepOn{0xff0000ff};
        juce::Colour hover{0xff00ffff};
        juce::Colour hoverOn{0xff00ffff};
        juce::Colour currentOn{0xffffc0cb};
        juce::Colour currentOff{0xffffc0cb};
    };

    // Throws CException when "steps", "ties" or "nb-steps" is missing.
    TranceGateSequencerEditor(const std::string& name, const DeclarativeUI::ParamList& params);

    static TranceGateSequencerEditor* Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared);

    const Pattern& GetPattern() const { return mPattern; }
    uint32_t GetSegmentCount() const { return mSegments; }
    uint32_t GetCurrentStep() const { return mCurrentStep; }
    const Step& GetStep(std::size_t i) const { return mSteps[i]; }
    const Colours& GetColours() const { return mColours; }
    bool IsStepHovered() const { return mHovered; }
    uint32_t GetHoverIndex() const { return mHoverIndex; }

    // The step of a pointer angle (radians, 0 at 12 o'clock, clockwise): the
    // first whose end angle is not below it; an angle past the last end
    // (rounding near 12 o'clock) gives the last step.
    uint32_t StepOfAngle(float angle) const;
    // The step under a point, -1 outside the ring.
    int StepAt(juce::Point<float> p) const;

    void Duplicate();
    void RotateLeft();
    void RotateRight();
    void WritePattern();

    void resized() override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override;

    Colours& GetColours() { return mColours; }

private:
    void RebuildGeometry();
    void RebuildDisplay();
    juce::Path Segment(float from, float to) const;
    float AngleAt(juce::Point<float> p) const;
    void ClearTiesAround(uint32_t i);

    Pattern mPattern;
    uint32_t mSegments = 32;
    uint32_t mCurrentStep = 0;
    std::array<Step, kMaxSteps> mSteps;
    int32_t mDragMode = kNoDrag;
    bool mDragBackwards = false;
    bool mReverting = false;
    uint32_t mHoverIndex = 0;
    bool mHovered = false;
    uint32_t mPressIndex = 0;
    bool mPressOnStep = false;
    bool mPressedWasOn = false;
    Pattern mSnapshot;
    Colours mColours;
    juce::Rectangle<float> mSquare;
};

}  // namespace Korvane::JuceKorvaneLib
