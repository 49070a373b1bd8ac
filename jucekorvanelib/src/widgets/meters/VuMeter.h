#pragma once
// The image-strip level meter: one parameter shown as a bar (a crop of a
// foreground image, one frame of an image strip, or a plain rectangle) with
// meter ballistics on a 40 ms timer: an instant rise, a linear fall to zero
// and an optional peak cursor that holds, then falls. Once its parameter
// reads exact silence and the bar and the peak lie at the floor, the timer
// only checks the parameter four times a second until a level arrives. A meter that has been
// on screen reads its parameter from the timer only while it is on screen:
// its editor may stay alive, closed, after the parameters it shows are gone.
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

// The meter curve: a linear amplitude to a position (0 at -70 dB, 0.5 at
// -20 dB, 1 at 0 dB, above 1 beyond).
float MeterCurve(float amplitude);

// One frame of a peak strip placed along the meter: offset and size are
// fractions of the meter's length.
struct PeakSlice
{
    int frame = 0;
    float offset = 0.0f;
    float size = 0.0f;
};
// The slices of a peak strip of frames 1 .. N - 1 (sizes along the meter by
// frame number; frame 0 is not used), taken from frame N - 1 down to frame
// 1, each overlapping the next by `overlap` pixels.
std::vector<PeakSlice> MakePeakSlices(const std::vector<int>& frameSizes, int imageCount, int overlap);

// What the image-strip meters draw: the bar (a frame of a strip, a crop of
// an image, or a plain rectangle with its edge) and the peak cursor.
struct MeterLook
{
    bool vertical = true;
    bool invert = false;
    int imageCount = 0;
    int imageIndex = 1;
    int peakImageIndex = -1;
    bool showPeak = false;
    bool hasBarImage = false;
    bool hasPeakImage = false;
    float level = 0.0f;
    float peak = 0.0f;
    float peakFraction = 0.1f;
    juce::Colour fill;
    juce::Colour edge{0x00FFFFFF};
    int edgeThickness = 1;
    const std::vector<PeakSlice>* slices = nullptr;
};
juce::Rectangle<int> MeterBarRectangle(const MeterLook& look, int w, int h);
void PaintMeterBar(juce::Graphics& g, DeclarativeUI::SmartComponent& component, const MeterLook& look);
// Binds the bar image (a strip of `count` frames when count > 1) and, when
// a peak is shown, the peak image (`peak`, else named after the bar image;
// none for a meter with neither, whose cursor is filled); a missing image
// fails with the meters' texts.
bool LoadMeterImages(DeclarativeUI::SmartComponent& component, const std::string& image, int count, bool peakWanted,
                     std::string peak, bool& hasBar, bool& hasPeak, bool* peakIsStrip = nullptr);
// The slices of the component's peak strip at its current size.
std::vector<PeakSlice> PeakSlicesOf(const DeclarativeUI::SmartComponent& component, int imageCount, int overlap,
                                    bool vertical);

class VuMeter : public DeclarativeUI::SmartComponent,
                public DeclarativeUI::IViewControlled,
                public DeclarativeUI::ClockedTimer
{
public:
    static VuMeter* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~VuMeter() override;

    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int paramId) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;

    // One step of the ballistics; `fromTimer` also counts the countdowns down.
    void Tick(bool fromTimer);
    // Whether the meter has been on screen since it was made.
    bool HasBeenShown() const { return mHasBeenShown; }
    // Whether the meter rests: its parameter read exact silence and bar and
    // peak lie at the floor, so the ballistics only check the parameter at
    // kRestCheckMs until a level arrives (or the parameter notifies one).
    bool IsResting() const { return mResting; }
    static constexpr int kTickMs = 40;
    static constexpr int kRestCheckMs = 250;

    float GetLevel() const { return mLevel; }
    float GetPeak() const { return mPeak; }
    int GetImageIndex() const { return mImageIndex; }
    int GetPeakImageIndex() const { return mPeakImageIndex; }
    // The bar rectangle for the current level.
    juce::Rectangle<int> BarRectangle() const;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override;

private:
    class ShowingWatcher;
    // Starts the ballistics when the meter comes on screen and stops them
    // when a meter that was shown leaves it.
    void ShowingChanged();
    bool WantsTicks() const { return mGoBackToZero || mShowPeak; }
    // Bar and peak at the floor with nothing left to fall.
    bool AtFloor() const;
    // Between the full tick rate and the resting check, after a tick or a
    // notification.
    void UpdateResting(bool silent);
    float Mapped();
    MeterLook Look() const;

    bool mVertical = true;
    bool mInvert = false;
    bool mGoBackToZero = true;
    int mTicksToZero = 10;
    bool mShowPeak = false;
    int mPeakCursorSize = 3;
    float mPeakFraction = 0.1f;
    int mTicksShowPeak = 10;
    float mTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    float mStep = 0.0f;
    int mLevelCountdown = -1;
    int mPeakCountdown = -1;
    int mImageCount = 0;
    int mImageIndex = 1;
    int mPeakImageIndex = -1;
    bool mUseParamMapping = false;
    int mEdgeSize = 4;
    int mEdgeThickness = 4;
    juce::Colour mEdgeColour{0x00FFFFFF};
    bool mHasBarImage = false;
    bool mHasPeakImage = false;
    bool mPeakIsStrip = false;
    int mPeakOverlap = 0;
    std::vector<PeakSlice> mSlices;
    bool mHasBeenShown = false;
    bool mResting = false;
    std::unique_ptr<ShowingWatcher> mShowingWatcher;
};

}  // namespace Korvane::JuceKorvaneLib
