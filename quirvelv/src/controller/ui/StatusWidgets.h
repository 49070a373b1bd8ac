#pragma once
// The smallest forms of the general widgets that the hardware panels need
// until the widget library brings them: a status bar that shows a progress
// value with a text, and the top-level panel of pop-ups whose close-on-click
// behaviour an update switches off.
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class IStatusBar
{
public:
    virtual ~IStatusBar() = default;
    // Stores the value and shows it without text.
    void SetProgress(double value, bool flag)
    {
        mProgress = value;
        Refresh(value, flag, {});
    }
    // Shows the value and the text.
    virtual void Refresh(double value, bool flag, const std::string& text) = 0;
    double GetProgress() const { return mProgress; }

protected:
    double mProgress = 0.0;
};

// A bar filled to the progress (0 to 1) with the text over it.
class StatusBar : public DeclarativeUI::SmartComponent, public IStatusBar
{
public:
    using SmartComponent::SmartComponent;
    void Refresh(double value, bool flag, const std::string& text) override;
    void PaintContent(juce::Graphics& g) override;
    const std::string& GetShownText() const { return mText; }
    double GetShownValue() const { return mShown; }
    bool GetShownFlag() const { return mFlag; }

private:
    double mShown = 0.0;
    bool mFlag = false;
    std::string mText;
};

class ATopLevelComponent : public DeclarativeUI::SmartComponent
{
public:
    static constexpr uint8_t kCloseOnClick = 1;
    using SmartComponent::SmartComponent;
    void SetCloseOnClick(bool on) { mFlags = static_cast<uint8_t>(on ? (mFlags | kCloseOnClick) : (mFlags & ~kCloseOnClick)); }
    bool IsCloseOnClick() const { return (mFlags & kCloseOnClick) != 0; }

private:
    uint8_t mFlags = kCloseOnClick;
};

} // namespace Korvane::JuceKorvaneLib
