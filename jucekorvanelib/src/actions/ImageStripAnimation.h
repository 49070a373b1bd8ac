#pragma once
// Frame animation of one component: at fixed intervals the next frame of an
// image strip becomes the component's picture and, optionally, its alpha
// follows an easing curve. It plays when the component is asked to show or
// hide ("show", "hide") or when a button turns on or off ("on", "off"), or on
// a signal; it can loop, run reversed, change speed and follow wall-clock
// time instead of the tick count.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace Actions {
// A number attribute (an arithmetic expression over the numeric constants)
// looked up on the element, then on its style node; none when absent.
std::optional<double> StyledNumber(const XmlNode* node, const XmlNode* style, const char* name, SShared& shared);
}  // namespace Actions

struct AnimationDescription
{
    bool enabled = true;
    int32_t timeMs = 0;
    int32_t nbStep = 0;
    int32_t easing = 0;
    bool reversed = false;
    bool drawAsImage = false;
    std::string type;
    std::string imgPath;
    std::string imgExt = ".png";
    float alphaBegin = -1.0f;
    float alphaEnd = -1.0f;
    bool resetStepAtEnd = true;
    bool trigOnSignal = false;
    bool trigEvenOnFirstTime = false;
    bool loop = false;
    bool realTime = false;
    bool preloadImages = true;
};

class Animation : public ISmartComponentListener, public Slots, public Signals, public juce::Timer
{
public:
    static constexpr const char* kImageKey = "img-path";

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SmartComponent* component,
                                           SShared& shared);

    Animation(const std::string& title, SmartComponent* component, const AnimationDescription& description);
    ~Animation() override;

    // Starts toward that visibility; answers whether the requested change may
    // go ahead at once.
    bool Trigger(bool visible);

    bool onSmartComponentVisibilityRequested(SmartComponent* component, bool visible) override;
    void onSmartComponentStateChanged(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void timerCallback() override;

    const AnimationDescription& GetDescription() const { return mDescription; }
    int32_t GetStep() const { return mStep; }
    bool IsCancelled() const { return mCancelled; }
    float GetSpeed() const { return mSpeed; }
    bool GetTargetVisible() const { return mTargetVisible; }
    // The strip frame (from 1) the component shows; 0 for its own content.
    int32_t GetShownFrame() const { return mShownFrame; }
    // The interval of the running animation at the current speed.
    int IntervalMs() const;

private:
    void Start();
    void PreloadImages();
    void ShowFrame(int32_t step);
    void SetImgPath(const std::string& path);
    void SetRelativeSpeed(double speed);
    void SetReversed(int value);

    SmartComponent* mComponent = nullptr;
    AnimationDescription mDescription;
    int64_t mStartNs = 0;
    float mSpeed = 1.0f;
    bool mSpeedChanged = false;
    bool mFirstRequestSeen = false;
    int32_t mStep = 0;
    int32_t mShownFrame = 0;
    bool mTargetVisible = false;
    bool mCancelled = false;
    bool mPendingVisible = false;
    boost::signals2::signal<void()> mStarted;
    boost::signals2::signal<void()> mEnded;
    boost::signals2::signal<void()> mLastStep;
};

}  // namespace Korvane::JuceKorvaneLib
