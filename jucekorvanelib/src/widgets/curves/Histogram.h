#pragma once
// A row of bars, one per parameter (harmonic levels or phases), drawn with
// the mouse using a draw, line, reset or scale tool; a restriction pattern
// over the harmonic numbers locks some bars; slots fill the bars with the
// spectra of the basic waveforms; an animation lets the bars grow to their
// values.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class Histogram : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    enum Tool : int { kDraw = 0, kLine = 1, kReset = 2, kScale = 3, kByModifiers = 4 };
    static constexpr int kAnimationPeriodMs = 50;

    Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<int>& ids, int barCount, bool isSigned, float shift, bool feedbackMode);
    ~Histogram() override;

    // "histogram": "signed", "feedback-mode", "shift", "bars-count", the
    // parameter list and "tooltip-text", all from the element itself.
    static Histogram* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // Whether the restriction locks harmonic h (1-based).
    static bool IsLockedBy(int restriction, int harmonic);

    void SetTool(int tool) { mTool = tool; }
    void SetRestriction(int restriction);
    void Reset();
    void Animate();
    // Sine, sawtooth, triangle and square spectra, and the triangle's phases.
    void FillHarmonics(const std::string& shape);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    const std::vector<float>& GetValues() const { return mValues; }
    bool IsLocked(int bar) const { return mLocked[static_cast<std::size_t>(bar)]; }
    int GetBarCount() const { return mBarCount; }
    float GetDefaultValue() const { return mDefaultValue; }
    bool IsAnimating() const { return isTimerRunning(); }
    void SetTooltipLabel(const std::string& label) { mTooltipLabel = label; }
    // The bar and level of a position in the widget.
    std::pair<int, float> BarAt(float x, float y) const;

private:
    void WriteBar(int bar, float level);
    void ApplyTool(const juce::MouseEvent& e);
    int ResolveTool(const juce::MouseEvent& e) const;
    void WriteAll(const std::vector<float>& values);

    std::vector<int> mIds;
    std::vector<float> mValues;
    std::vector<float> mTargets;
    std::vector<bool> mLocked;
    int mBarCount = 16;
    bool mSigned = false;
    float mShift = 0.0f;
    bool mPressed = false;
    bool mDragged = false;
    int mPressBar = -1;
    float mPressLevel = -1.0f;
    int mCurrentBar = -1;
    float mCurrentLevel = 0.0f;
    int mTool = kDraw;
    int mRestriction = 0;
    float mScaleAnchor = 0.0f;
    float mDefaultValue = 0.0f;
    int mAnimationStep = 0;
    bool mFeedbackMode = false;
    std::string mTooltipLabel;
    boost::signals2::signal<void()> mAnimationTriggered;
};

}  // namespace Korvane::JuceKorvaneLib
