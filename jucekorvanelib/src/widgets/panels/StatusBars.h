#pragma once
// Progress displays: a toolkit progress bar ("statusbar"), a filled bar with
// a percentage or status text ("progressbar") and a ring that grows
// clockwise ("circularstatusbar"). They are driven by SetProgress (also the
// slot "SetProgress") or, with "param", by a progress parameter and an
// optional status-text data parameter; they stop by themselves some time
// after the operation ends.
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class IStatusBar : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    static constexpr int kStopTimer = 0;
    static constexpr int kPollTimer = 1;

    using SmartComponent::SmartComponent;
    ~IStatusBar() override;

    // Ends the display.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    // Starts (or restarts) a display of the value at progress.
    virtual void Start(const double* progress, bool showPercentage, const std::string& text) = 0;

    // Stores the value as the bar's own progress and shows it without text.
    void SetProgress(double value, bool showPercentage);
    // Stores the value and shows it with the text.
    void Refresh(double value, bool showPercentage, const std::string& text);
    double GetProgress() const { return mProgress; }
    // What the last start showed.
    const std::string& GetShownText() const { return mStatusText; }
    bool GetShownFlag() const { return mShowPercentage; }
    double GetShownValue() const { return mShownValue; }
    void SetCloseOnHide(bool close) { mCloseOnHide = close; }
    bool IsCloseOnHide() const { return mCloseOnHide; }

    void timerCallback(int timerId) override;
    bool RegisterSlotImpl(const std::string& name) override;

protected:
    virtual void Poll() {}
    void Remember(const double* progress, bool showPercentage, const std::string& text);
    void CloseIfAsked();
    uint32_t TextColour() const { return GetTextDrawable().GetTextColour().getARGB(); }

    double mProgress = 0.0;
    std::string mStatusText;
    bool mCloseOnHide = false;
    bool mShowPercentage = false;
    double mShownValue = 0.0;
};

class StatusBar : public IStatusBar
{
public:
    explicit StatusBar(const std::string& name);
    ~StatusBar() override;
    void Stop() override;
    bool IsRunning() const override { return mBar != nullptr; }
    void Start(const double* progress, bool showPercentage, const std::string& text) override;
    juce::ProgressBar* GetProgressBar() const { return mBar.get(); }
    // Whether the toolkit bar is visible: only while a display runs and the
    // widget and every component it lies in are visible. The toolkit bar
    // repaints on its own timer while it is visible, even inside a hidden
    // popup, so it is hidden whenever it could not be seen.
    bool IsBarShown() const { return mBar != nullptr && mBar->isVisible(); }

private:
    class VisibilityWatcher;
    bool CouldBeSeen() const;
    void UpdateBarVisibility();

    std::unique_ptr<juce::ProgressBar> mBar;
    std::unique_ptr<VisibilityWatcher> mWatcher;
};

class IPollingStatusBar : public IStatusBar
{
public:
    using IStatusBar::IStatusBar;
    void Stop() override;
    bool IsRunning() const override { return mRunning; }
    void Start(const double* progress, bool showPercentage, const std::string& text) override;
    // Starts a display of a progress that its owner shares: the bar reads it
    // only while the owner keeps it, and stops once the owner let it go.
    void Watch(const std::shared_ptr<const double>& progress, bool showPercentage, const std::string& text);
    void visibilityChanged() override;
    void SetConcatenatePercentAndStatus(bool on) { mConcatenate = on; }
    // The text a value shows (percentage with the status prefix, or the text).
    std::string TextFor(double value, bool showPercentage, const std::string& text) const;
    static bool InRange(double v) { return v >= 0.0 && v <= 1.0; }

protected:
    void Poll() override;
    // The watched value, held for the caller; null without one or once its
    // owner let it go.
    struct HeldValue
    {
        std::shared_ptr<const double> owner;
        const double* value = nullptr;
    };
    HeldValue HoldWatched() const;

    int mPollInterval = 100;
    const double* mWatched = nullptr;
    // The owner of a watched progress given by Watch.
    std::weak_ptr<const double> mWatchedOwner;
    bool mWatchesShared = false;
    double mLastShown = 0.0;
    bool mRunning = false;
    bool mConcatenate = false;
};

class ProgressBar : public IPollingStatusBar
{
public:
    using IPollingStatusBar::IPollingStatusBar;
    void SetFullHide(bool on) { mFullHide = on; }
    void PaintContent(juce::Graphics& g) override;
    // The filled span [x0, x1] for a value over a width at a time (ns).
    static std::pair<float, float> Span(double value, float width, int64_t nowNs);

private:
    bool mFullHide = false;
};

class CircularStatusBar : public IPollingStatusBar
{
public:
    CircularStatusBar(const std::string& name, float radius, float thickness);
    void PaintContent(juce::Graphics& g) override;
    float GetRadius() const { return mRadius; }
    float GetThickness() const { return mThickness; }

private:
    float mRadius;
    float mThickness;
};

// A bar bound to a progress parameter and, optionally, a status-text data
// parameter.
template <class T>
class StatusBarControlled : public T, public DeclarativeUI::IViewControlled
{
public:
    template <class... Args>
    StatusBarControlled(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids,
                        Args&&... args);
    void UpdateViewFromModel(int paramId) override;
    void SetTimeToHide(int ms) { mTimeToHide = ms; }
    int32_t GetTimeToHide() const { return mTimeToHide; }

private:
    int32_t mProgressId = -1;
    int32_t mStatusId = -1;
    int32_t mTimeToHide = 1000;
};

// The creators of the three elements.
DeclarativeUI::SmartComponent* CreateStatusBarElement(const std::string& element, const XmlNode* node,
                                                      const std::string& name, DeclarativeUI::SShared& shared);

}  // namespace Korvane::JuceKorvaneLib
