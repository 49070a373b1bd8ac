#pragma once
// A one-line text widget that, while the mouse is over it and its text is
// wider than itself, moves the text sideways one pixel per period so that
// the whole of it can be read: a rest at the start, the pass, a rest at the
// end, and (reverse scroll) the way back. Leaving puts the text back at its
// start. The ticks fall due on the ActionClock.
#include <string>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
struct SShared;
}

class AutoScrollLabel : public DeclarativeUI::SmartComponent, public DeclarativeUI::ClockedTimer
{
public:
    static constexpr float kDefaultScrollPeriodMs = 60.0f;
    static constexpr float kDefaultScrollDelayMs = 500.0f;

    explicit AutoScrollLabel(const std::string& name = {});
    ~AutoScrollLabel() override;

    // A label of the GUI description: "scroll-period" (10 to 1000 ms),
    // "scroll-delay" (0 to 2000 ms) and "reverse-scroll"; a value out of its
    // range is logged and the default kept.
    static AutoScrollLabel* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    void ReadScrollAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);

    // The padded text's width against the widget's; true when it overflows.
    bool MeasureText();
    void StartScrolling();
    void ScrollStep();
    void SetOffset(float x);

    // What the help line asks of its description label.
    void RestartScrolling();
    void StopScrolling();
    void ResetScrollPosition();
    int GetRestartCount() const { return mRestarts; }

    bool Overflows() const { return mOverflows; }
    float GetTextWidth() const { return mTextWidth; }
    float GetOffset() const { return mOffset; }
    float GetScrollPeriod() const { return mScrollPeriod; }
    float GetScrollDelay() const { return mScrollDelay; }
    bool GetReverseScroll() const { return mReverseScroll; }
    float GetScrollDistance() const { return mScrollDistance; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void SetText(const std::string& text) override;

protected:
    void OnTick() override { ScrollStep(); }

private:
    bool mOverflows = false;
    float mTextWidth = 0.0f;
    float mScrollDelay = kDefaultScrollDelayMs;
    float mScrollPeriod = kDefaultScrollPeriodMs;
    bool mReverseScroll = true;
    float mScrollDuration = 0.0f;
    float mScrollDistance = 0.0f;
    float mElapsed = 0.0f;
    float mOffset = 0.0f;
    float mDirection = 0.0f;
    int mRestarts = 0;
};

}  // namespace Korvane::JuceKorvaneLib
