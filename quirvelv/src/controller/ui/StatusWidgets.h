#pragma once
// The smallest form of the status bar that the hardware panels need until
// the widget library brings it: a bar that shows a progress value with a
// text. The top-level panel of pop-ups, whose close-on-click behaviour an
// update switches off, is the panel library's.
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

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

} // namespace Korvane::JuceKorvaneLib
