#pragma once
// The five-band equaliser view: a low shelf, three peaks and a high shelf
// drawn as draggable points over the summed response on a log-frequency
// axis. Dragging a point writes its band's frequency and gain, a right drag
// on a peak its Q, a double click resets the gain; an optional parameter
// holds the selected band.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"

namespace Korvane::JuceKorvaneLib {

struct ParamEQAttributes
{
    uint32_t colour = 0;    // "color": curve, fill and points
    int pointSize = 10;     // "point-size"
    int dbLines = 2;        // "dB-lines": gain lines on each side of 0 dB
    int freqLines = 1;      // "freq-lines": frequency intervals, at least 1
    bool drawGrid = true;   // "draw-grid"
    bool drawGlow = false;  // "draw-glow"
    std::string pinImage;   // "pin-image"
    bool invertedQ = false; // "inverted-q"
};

class ParamEQ : public DeclarativeUI::SmartComponent,
                public DeclarativeUI::IViewControlled,
                public DraggablePoint::Owner
{
public:
    static constexpr int kBandCount = 5;
    static constexpr std::size_t kParamCount = 18;
    static constexpr int kLowestFrequency = 12;
    static constexpr int kHighestFrequency = 20000;
    static constexpr int kRatio = kHighestFrequency / kLowestFrequency;  // 1666, integer on purpose
    static constexpr double kSpanDb = 30.0;
    static constexpr double kSampleRate = 44100.0;

    // One band's biquad (a0 = 1).
    struct Coefficients
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct Band
    {
        float frequency = 0, gain = 0.5f, q = 0;
        int on = 0;
        float lowest = 20.0f, highest = 20000.0f;  // the band's range in Hz
        Coefficients coefficients;
    };

    static void GetParamEQAttribute(ParamEQAttributes& attributes, const XmlNode* node,
                                    DeclarativeUI::SShared& shared);
    // "param-eq": a list shorter than 18 entries is refused.
    static ParamEQ* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    ParamEQ(const std::string& name, const ParamEQAttributes& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);
    ~ParamEQ() override;

    // The mappings of the frequency axis (W: the plot width).
    static double NormToFrequency(double v);
    static int FrequencyToPixel(double f, double width);
    static std::string FormatFrequencyLabel(double v);
    static double GainToDb(double normalizedGain);
    static double QFromNormalized(double q);
    // The band's stored filter (band 0 low shelf, 1-3 peaks, 4 high shelf).
    static Coefficients ComputeBandCoefficients(int band, double frequency, double normalizedGain,
                                                double normalizedQ, bool invertedQ);
    static double Magnitude(const Coefficients& c, double frequency);

    double BandFrequency(int band) const;
    int BandValueToPixel(int band, double v) const;
    double PixelToNorm(double x, int band) const;
    // The displayed level at f (dB) and its height.
    double ResponseDb(double frequency) const;
    float LevelToY(double db) const;

    const Band& GetBand(int b) const { return mBands[static_cast<std::size_t>(b)]; }
    DraggablePoint* GetPoint(int b) const { return mPoints[static_cast<std::size_t>(b)].get(); }
    int GetSelectedBand() const { return mSelectedBand; }
    const juce::Path& GetCurvePath() const { return mCurve; }
    const juce::Path& GetFillPath() const { return mFill; }
    const ParamEQAttributes& GetAttributes() const { return mAttributes; }

    virtual void SelectBand(int band, bool flag);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    // The list positions of a band's parameters (-1: none).
    struct Roles
    {
        int frequency, gain, q, on;
    };
    static Roles RolesOf(int band);
    int IdAt(int position) const { return position < 0 ? -1 : mIds[static_cast<std::size_t>(position)]; }
    void UpdateBandFromParams(int band);
    void UpdateAllBands();
    void BuildResponsePath();
    void DrawFrequencyGrid(juce::Graphics& g, float s);
    void DrawGainGrid(juce::Graphics& g, float s);
    float Scale() const;
    float PlotWidth() const { return static_cast<float>(getWidth() - 1); }

    ParamEQAttributes mAttributes;
    std::vector<int> mIds;
    std::array<Band, kBandCount> mBands{};
    std::array<std::unique_ptr<DraggablePoint>, kBandCount> mPoints;
    int mSelectedBand = 0;
    int mSelectedBandId = -1;
    float mPressQ = 0.0f;
    juce::Colour mGridColour;
    int mReferenceHeight = 0;
    juce::Path mCurve, mFill;
};

}  // namespace Korvane::JuceKorvaneLib
