/*
 * Declares the meters and their two companions, which all receive parameter changes through
 * IViewControlled and time through ClockedTimer. In IVuMeter the change and the animation are kept
 * apart: UpdateViewFromModel sets mTarget, and Tick moves mLevel and mPeak after it. Subclasses
 * join in through OnLevelChanged, OnPeakChanged and NeedsRepaint, which Tick calls in that sense
 * for each value, first the hook and then the question. VuMeterClip and VuMeterPeakDisplay instead
 * start the timer for one delay and stop it when it fires.
 */
#pragma once
// The second generation of level meters on a 40 ms timer: IVuMeter (one
// level parameter, the meter curve or the raw value, linear release, peak
// hold and peak release), SoftVuMeter (zones of colour drawn with rectangles
// and gradients), VuMeterClip (a button lit at full scale) and
// VuMeterPeakDisplay (the largest level as a text in dB).
#include <array>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/meters/VuMeter.h"

namespace Korvane::JuceKorvaneLib {

class IVuMeter : public DeclarativeUI::SmartComponent,
                 public DeclarativeUI::IViewControlled,
                 public DeclarativeUI::ClockedTimer
{
public:
    // The numbers are positions in kMappingWords, where the attribute's word is looked up, so both
    // lists must keep the same order.
    enum Mapping { kPpm = 0, kParam = 1 };
    // The words of "vu-mapping", by mapping number.
    static constexpr std::array<const char*, 2> kMappingWords{"ppm", "param"};

    IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~IVuMeter() override;

    virtual void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    // Tick asks this after the matching hook has run; isPeak tells whether the two values are
    // peaks or levels.
    virtual bool NeedsRepaint(float oldValue, float newValue, bool isPeak) const;
    // Called on each tick once mLevel has its new value, even if it is unchanged.
    virtual void OnLevelChanged() {}
    // Called after the peak step, and only while mShowPeak is set.
    virtual void OnPeakChanged() {}

    void UpdateViewFromModel(int paramId) override;
    void UpdateAfterChildrenLoading() override;
    // Public because it can also run outside the timer: UpdateViewFromModel uses it directly when
    // there is no release.
    void Tick();

    float GetTarget() const { return mTarget; }
    float GetLevel() const { return mLevel; }
    float GetPeak() const { return mPeak; }
    bool ShowsPeak() const { return mShowPeak; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    // Both base classes have this function, so the override settles that signals are registered
    // with the SmartComponent side.
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override { Tick(); }

    int mMapping = kPpm;
    bool mVertical = true;
    bool mInvert = false;
    // Ticks for a fall over the full range; below 1 the level jumps straight to the target.
    int mReleaseTicks = 10;
    // Ticks that a peak stays put before it falls.
    int mPeakHoldTicks = 10;
    int mPeakReleaseTicks = 10;
    float mPeakCursorSize = 0.0f;
    // The cursor's thickness as a share of the meter's length, worked out from mPeakCursorSize
    // once the length is known.
    float mPeakFraction = 0.1f;
    bool mShowPeak = false;
    bool mInfinitePeak = false;
    juce::Colour mPeakColour;
    bool mHasPeakColour = false;
    // The latest parameter value, already sent through the meter curve if the mapping is kPpm.
    float mTarget = 0.0f;
    // The level on display, which trails mTarget while falling.
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    // Ticks left of the current hold; refilled each time the peak meets the target.
    int mHoldCountdown = 0;
};

class SoftVuMeter : public IVuMeter
{
public:
    // The colours of the bar from this threshold up to the next zone's threshold or the level.
    struct Zone
    {
        float threshold = 0.0f;  // a meter position
        juce::Colour colour;
        // Counts only if hasGradient is set.
        juce::Colour gradientColour;
        bool hasGradient = false;
    };

    static SoftVuMeter* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    // Registers the slots "SetOptionalColorThreshold" (zone, meter position)
    // and "SetOptionalColorThresholdDB" (zone, dB): zones counted from 0 in
    // the order of their "optionalcolor" nodes; the clipping zone follows
    // them.
    SoftVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);

    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared) override;
    bool NeedsRepaint(float oldValue, float newValue, bool isPeak) const override;
    void PaintContent(juce::Graphics& g) override;
    // With a glow, the bounds widened across the meter.
    juce::Rectangle<int> GetExtraPaintBounds() const override;

    // The meter position of a zone threshold given in dB.
    float ThresholdPosition(float db);
    // Moves the threshold of a zone (an unknown zone is ignored).
    void SetZoneThreshold(int zone, float position);
    const std::vector<Zone>& GetZones() const { return mZones; }
    const Zone* GetClippingZone() const { return mHasClipping ? &mClipping : nullptr; }

private:
    // Takes a and b as meter positions; first marks the segment that begins at zero.
    void DrawSegment(juce::Graphics& g, float a, float b, const Zone& record, bool first);

    float mBacklight = 0.0f;
    // The glow's reach on each side, as a multiple of the meter's size across; 0 turns it off.
    float mGlow = 0.0f;
    float mGlowAlpha = 0.2f;
    float mSeparation = 1.0f;
    std::vector<Zone> mZones;
    // Meaningful only while mHasClipping is true, which is why GetClippingZone returns null
    // otherwise.
    Zone mClipping;
    bool mHasClipping = false;
};

// The family's meter drawn from images as the image-strip meter draws them.
class ImageVuMeter : public IVuMeter
{
public:
    static ImageVuMeter* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    using IVuMeter::IVuMeter;

    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared) override;
    bool NeedsRepaint(float oldValue, float newValue, bool isPeak) const override;
    void OnLevelChanged() override;
    void OnPeakChanged() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;

    int GetImageIndex() const { return mImageIndex; }
    int GetPeakImageIndex() const { return mPeakImageIndex; }
    const std::vector<PeakSlice>& GetPeakSlices() const { return mSlices; }

private:
    bool mPeakIsStrip = false;
    int mPeakOverlap = 0;
    // Filled only if the peak image is a strip.
    std::vector<PeakSlice> mSlices;
    // Below 2 the indices are not used, and repainting depends on the values instead.
    int mImageCount = 0;
    // Counted from 1, unlike mPeakImageIndex, which is counted from 0 with -1 for none.
    int mImageIndex = 1;
    int mPeakImageIndex = -1;
    // The index before the latest tick, kept so that NeedsRepaint can spot a change.
    int mShownImageIndex = 1;
    int mShownPeakIndex = -1;
    bool mHasBarImage = false;
    bool mHasPeakImage = false;
};

// Stays lit after a clip until a press, the "ResetClip" slot or the automatic countdown clears it.
class VuMeterClip : public Button, public DeclarativeUI::IViewControlled, public DeclarativeUI::ClockedTimer
{
public:
    static VuMeterClip* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<int>& ids, int peakId, int resetModeId);
    ~VuMeterClip() override;

    void UpdateViewFromModel(int paramId) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void ResetClip();
    void SetGlowMargins(float vertical, float horizontal)
    {
        mGlowVertical = vertical;
        mGlowHorizontal = horizontal;
    }
    void SetResetTime(int ms);

    bool IsClipped() const { return mClipped; }
    bool IsAutoReset() const { return mAutoReset; }
    int GetResetTime() const { return mResetTime; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return Button::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return Button::RegisterSlotImpl(name); }

protected:
    void OnTick() override;

private:
    int mPeakId = -1;
    int mResetModeId = -1;
    bool mClipped = false;
    bool mAutoReset = false;
    // In milliseconds; a countdown starts only if this is above 0 and mAutoReset is set.
    int mResetTime = 0;
    float mGlowVertical = 0.0f;
    float mGlowHorizontal = 0.0f;
};

class VuMeterPeakDisplay : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::ClockedTimer
{
public:
    static VuMeterPeakDisplay* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int>& levelIds, int resetModeId);
    ~VuMeterPeakDisplay() override;

    void UpdateViewFromModel(int paramId) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    // The text of a peak value.
    static std::string PeakText(float peak, bool displayDb);
    // Writes the stored peak value as text; reading the levels anew is done by OnTick.
    void ShowPeak();

    // Sets the time alone: unlike VuMeterClip's version it leaves mAutoReset and a running
    // countdown as they are.
    void SetResetTime(int ms) { mResetTime = ms; }
    void SetDisplayDb(bool on) { mDisplayDb = on; }
    float GetPeakValue() const { return mPeakValue; }
    bool IsAutoReset() const { return mAutoReset; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override;

private:
    std::vector<int> mLevelIds;
    // Stays -1 if no parameter selects the reset mode, and the time from the attributes then
    // remains in force.
    int mResetModeId = -1;
    float mPeakValue = 0.0f;
    bool mAutoReset = true;
    int mResetTime = 1500;
    bool mDisplayDb = true;
};

}  // namespace Korvane::JuceKorvaneLib
