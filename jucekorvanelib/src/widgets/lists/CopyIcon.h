#pragma once
// The "copyicon" element: a small round icon that belongs to one numbered
// item of a row (a partial, a slot) and shows that item's state (0 normal,
// 1 selected, 2 hovered, 3 active), told through its slot "UpdateStatus"
// (item index, status), typically from the partial selector's
// "PartialSelect_ItemStatus". It is also the button of the copy selector,
// which switches it between copy and paste mode and lets it pulse three
// times from its start colours to the active ones.
#include <cstdint>
#include <string>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/actions/CopySelector.h"

namespace Korvane::JuceKorvaneLib {

class CopyIcon : public DeclarativeUI::SmartComponent, public juce::Timer, public ICopyIcon
{
public:
    static constexpr int kPulsePeriodMs = 20;

    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    CopyIcon(const std::string& title, int index, bool hoverEffect, bool showOnCopy);
    ~CopyIcon() override;

    // Glyph (text) and circle (background) colours of the current status.
    void ApplyColours();
    // 0 copy mode, 1 paste mode.
    void SetCopyMode(int mode);
    // The slot "UpdateStatus".
    void UpdateStatus(int item, int status);

    // ---- the copy selector's icon ----
    int32_t GetCopyIndex() const override { return mIndex; }
    int32_t GetCopyStatus() const override { return mStatus; }
    void SetPasteMode(bool on) override { SetCopyMode(on ? 1 : 0); }
    // Starts a pulse: three cycles of 25 steps, one step per tick.
    void StartHighlight() override;

    // ---- SmartComponent ----
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    // One pulse step.
    void timerCallback() override;

    // The circle colours of states 1 and 3: red, green and blue divided by 1.3.
    static juce::Colour Darkened(juce::Colour colour);
    // Each of alpha, red, green and blue moved from a toward b by x (0..1).
    static juce::Colour Interpolated(juce::Colour a, juce::Colour b, float x);

    void SetColours(juce::Colour defaultColour, juce::Colour selected, juce::Colour active,
                    juce::Colour defaultCircle, juce::Colour activeCircle);
    void SetHoverColour(juce::Colour colour) { mHoverColour = colour; }
    void SetStandardLook(bool on) { mStandardLook = on; }
    // Both texts non-empty: the tooltips of copy and paste mode, the copy
    // one shown now.
    void SetTooltips(const std::string& copy, const std::string& paste);

    int GetStatus() const { return mStatus; }
    int GetCopyMode() const { return mCopyMode; }
    bool IsPulsing() const { return mPulsing; }
    int GetPulseCycles() const { return mPulseCycles; }
    int GetPulseStep() const { return mPulseStep; }
    juce::Colour GetCurrentColour() const { return mCurrentColour; }
    juce::Colour GetCurrentCircleColour() const { return mCurrentCircleColour; }
    juce::Colour GetSelectedCircleColour() const { return mSelectedCircleColour; }
    juce::Colour GetActiveCircleColour() const { return mActiveCircleColour; }
    // The colour of the circle as painted now.
    juce::Colour GetCircleColour() const;

private:
    void Apply(juce::Colour glyph, juce::Colour circle);

    int mIndex = 0;
    bool mPulsing = false;
    int mPulseCycles = 0;
    int mPulseStep = 0;
    int mStatus = 0;
    int mCopyMode = 0;
    bool mHoverEffect = false;
    bool mShowOnCopy = false;
    bool mStandardLook = false;
    juce::Colour mDefaultColour;
    juce::Colour mSelectedColour;
    juce::Colour mActiveColour;
    juce::Colour mDefaultCircleColour;
    juce::Colour mSelectedCircleColour;
    juce::Colour mActiveCircleColour;
    juce::Colour mCurrentCircleColour;
    juce::Colour mCurrentColour;
    juce::Colour mHoverColour{DeclarativeUI::SmartComponent::kNoColour};
    std::string mCopyTooltip;
    std::string mPasteTooltip;
};

}  // namespace Korvane::JuceKorvaneLib
