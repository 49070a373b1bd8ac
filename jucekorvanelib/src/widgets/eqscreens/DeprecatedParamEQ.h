#pragma once
// The older four-band equaliser view (a low shelf, two peaks and a high
// shelf) of the earlier products: a log-frequency axis with a dB grid, the
// summed response of the enabled bands as a glowing or plain curve with a
// gradient fill towards the centre line, and one pin per enabled band.
// Dragging a pin with the left button writes the band's frequency and gain;
// a right drag on a peak writes its Q.
#include <array>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class DeprecatedParamEQ : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kBandCount = 4;
    static constexpr std::size_t kParamCount = 14;
    static constexpr double kSampleRate = 44100.0;
    static constexpr double kHalfRangeDb = 40.0;

    struct Attributes
    {
        uint32_t colour = 0;        // "color"
        int pointSize = 10;         // "point-size"
        int minFrequency = 12;      // "min-freq"
        int maxFrequency = 20000;   // "max-freq"
        int dbLines = 2;            // "dB-lines"
        int freqLines = 11;         // "freq-lines"
        std::array<int, kBandCount> bandMin{-1, -1, -1, -1};  // "min1".."min4"
        std::array<int, kBandCount> bandMax{-1, -1, -1, -1};  // "max1".."max4"
        bool drawGrid = true;       // "draw-grid"
        bool drawGlow = false;      // "draw-glow"
        std::string pinImage;       // "pin-image"
    };
    struct Coefficients
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct Band
    {
        float frequency = 0, gain = 0.6f, q = 0.5f;
        bool on = false;
        Coefficients boost;  // the boost form of the band's |gain|
        double gainDb = 0;
    };
    // One line or label of the dB grid.
    struct GridMark
    {
        float y;
        std::string text;
        bool line;
    };

    // Reads the attributes; refuses a lone "min-freq" or "max-freq", a
    // minimum of 0 and a maximum not above the minimum (the axis needs a
    // ratio of at least 2).
    static void GetParamEQAttribute(Attributes& attributes, const XmlNode* node, const std::string& title,
                                    DeclarativeUI::SShared& shared);
    // "param-eq" of the older products: a list shorter than 14 is refused.
    static DeprecatedParamEQ* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    DeprecatedParamEQ(const std::string& name, const Attributes& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);
    ~DeprecatedParamEQ() override;

    // ---- the arithmetic ----
    static std::string FormatValueLabel(double x);
    static double GainToDb(double normalized);
    static double QFromNormalized(double normalized);
    static Coefficients BoostCoefficients(int band, double frequency, double V, double q);
    static double BoostMagnitude(const Coefficients& c, double frequency);
    double NormalizedToFrequency(double v) const;
    double BandFrequency(int band, double v) const;
    int FrequencyRatio() const { return mAttributes.maxFrequency / mAttributes.minFrequency; }
    double FrequencyToXExact(double f) const;
    // The x of a band's pin for its normalized frequency, unrounded.
    double BandValueToX(int band, double v) const;
    int FrequencyToX(double f) const { return static_cast<int>(std::floor(FrequencyToXExact(f))); }
    double XToBandValue(int x, int band) const;
    // The product of the enabled bands' magnitudes, a boost stored as the
    // inverse of its filter; the curve is -20 log10 of it.
    double ResponseMagnitude(double frequency) const;
    double ResponseDb(double frequency) const;
    float DbToY(double db) const;
    juce::Point<float> PinCentre(int band) const;
    std::vector<GridMark> GainGrid() const;
    int HitTestBand(float x, float y) const;

    // ---- state the tests read ----
    const Attributes& GetAttributes() const { return mAttributes; }
    const Band& GetBand(int b) const { return mBands[static_cast<std::size_t>(b)]; }
    int GetSelectedBand() const { return mSelectedBand; }
    const juce::Path& GetCurvePath() const { return mCurve; }
    const std::vector<float>& GetColumnLevels() const { return mColumns; }
    float LeftMargin() const { return mLeft; }
    float TopMargin() const { return mTop; }
    float PlotWidth() const { return static_cast<float>(getWidth()) - mLeft - mRight; }
    float PlotHeight() const { return static_cast<float>(getHeight()) - mBottom - mTop; }

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

private:
    struct Roles
    {
        int frequency, gain, q, on;
    };
    static Roles RolesOf(int band);
    float ValueAt(int position, float fallback);
    void ReadBands();
    void ComputeCoefficients();
    void BuildResponsePaths();
    void SmoothColumns();
    void DrawFrequencyGrid(juce::Graphics& g);
    void DrawGainGrid(juce::Graphics& g);
    void WriteBand(int band, const juce::MouseEvent& e, bool press);
    void SetBandValues(int band, float frequency, float gain);
    void WriteAt(int position, float v);
    void Gesture(int band, bool begin);
    bool IgnoresMouse() const;

    Attributes mAttributes;
    std::vector<int> mIds;
    std::array<float, kParamCount> mDefaults{};
    std::array<Band, kBandCount> mBands{};
    int mTaperFirst = -1, mTaperLast = 10;  // i and c of the taper
    int mSelectedBand = -1;
    float mPressQ = 0.0f;
    float mPressY = 0.0f;
    juce::Colour mGridColour;
    float mLeft = 0, mBottom = 0, mRight = 1, mTop = 1;
    int mReferenceHeight = 0;
    float mPinImageHeight = 0;
    std::vector<float> mColumns;
    juce::Path mCurve, mFill;
};

}  // namespace Korvane::JuceKorvaneLib
