#pragma once
// The spectrum analyser with filter response curves over it: curves the
// engine computes and sends back (one per filter), or one curve the widget
// computes from the parameters of a three-band equaliser, of a low-pass and
// high-pass pair, or of a simple high-pass/low-pass band. The computed modes
// carry one draggable control point per band.
//
// Threads: curves, control points and colours are made on the message
// thread and handed to the OpenGL pass under the analyser's kind of short
// lock (a lock of this class); the pass draws from its own copies.
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "jucekorvanelib/widgets/spectrum/EqSpectrumMath.h"
#include "jucekorvanelib/widgets/spectrum/Spectrum.h"

namespace Korvane::JuceKorvaneLib {

class EQSpectrum : public Spectrum
{
public:
    enum class CurveType { Feedback, ForceEq, ForceFilter, SimpleHpLp };
    enum class PointStyle { DoubleCircle, SimpleCircle };
    // Roles of the band parameters, by mode.
    enum EqRole { kLowShelfFrequency, kLowShelfGain, kLowShelfCurve, kBellFrequency, kBellGain, kBellQ,
                  kHighShelfFrequency, kHighShelfGain, kHighShelfCurve, kEqRoles };
    enum FilterRole { kLowPassFrequency, kLowPassResonance, kHighPassFrequency, kHighPassResonance, kFilterRoles };
    enum HpLpRole { kHpLpLowPass, kHpLpHighPass, kHpLpRoles };
    static constexpr std::size_t kMaxRoles = 9;

    struct Config
    {
        CurveType type = CurveType::Feedback;
        std::vector<int> streams;
        std::vector<int> feedbacks;  // feedback mode
        int widthId = -1;            // feedback mode
        std::array<int, kMaxRoles> roles{};  // computed modes, -1 where none
        int editedBandId = -1;
    };

    // The element "eq_spectrum".
    static EQSpectrum* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    EQSpectrum(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator, const Config& config);

    void ReadSpectrumAttributes(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                std::size_t channels) override;

    // ---- SmartComponent ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void OnTick() override;
    // The tooltip lists: in simple-hp-lp mode the selected band's frequency
    // parameter alone (with its value as "<Hz> <unit>", or with its name);
    // empty in the other modes.
    void GetParamDisplayInfos(std::vector<TooltipContent>& list) override;
    void GetParamDescriptionInfos(std::vector<TooltipContent>& list) override;

    // Recomputes the computed curve when it is dirty (the tick does while
    // the widget shows); true when it did.
    bool UpdateComputedCurve();

    // ---- state the tests read ----
    CurveType GetCurveType() const { return mConfig.type; }
    std::size_t GetFilterCount() const { return mFilters.size(); }
    std::vector<float> GetFilterCurve(std::size_t filter) const;
    bool IsFilterVisible(std::size_t filter) const { return mFilters[filter].visible; }
    bool HasFilterCurve(std::size_t filter) const { return mFilters[filter].hasCurve; }
    uint32_t GetFilterColour(std::size_t filter) const { return mFilters[filter].colour; }
    float GetFilterThickness(std::size_t filter) const { return mFilters[filter].thickness; }
    std::vector<std::pair<int, int>> GetFillPairs() const;
    float GetFilterMinDb() const { return mFilterMinDb; }
    float GetFilterMaxDb() const { return mFilterMaxDb; }
    bool IsCurveDirty() const { return mCurveDirty; }
    int GetSelectedBand() const { return mSelectedBand; }
    int GetDraggedBand() const { return mDraggedBand; }
    std::size_t GetBandCount() const;
    // The control point of a band: x from the left, y from the bottom.
    juce::Point<float> GetBandPoint(int band);
    // The first band under a point (component coordinates), -1 for none.
    int BandAt(juce::Point<int> position);
    PointStyle GetPointStyle() const { return mPointStyle; }
    // Steps a colour fade of filter `filter` (or of the fill for -1) as a
    // drawn frame would; the colour it gives.
    uint32_t FetchFadeColour(int filter);

private:
    struct Filter
    {
        std::vector<float> curve;
        uint32_t colour = 0xFFFFE4C4;
        float thickness = 4.0f;
        bool visible = true;
        bool hasCurve = true;
        EqSpectrumMath::ColourFade fade;
    };
    struct Band
    {
        int frequency = -1, second = -1, third = -1;
    };
    struct RenderFilter
    {
        std::vector<float> curve;
        std::vector<juce::Point<float>> points;
        std::vector<float> strip;
    };

    float Normalized(int id);
    float Plain(int id);
    void Write(int id, float normalized);
    void Reset(int id);
    Band BandOf(int band) const;
    std::vector<int> HitOrder() const;
    std::optional<std::size_t> FilterNumber(int number) const;
    void AddFillPair(int a, int b);
    void ComputeCurve();

    Config mConfig;
    std::vector<Filter> mFilters;
    std::vector<std::pair<int, int>> mFillPairs;
    uint32_t mFillColour = 0xFFFFE4C4;
    EqSpectrumMath::ColourFade mFillFade;
    // set by slots, read by the OpenGL pass
    std::atomic<float> mFilterMinDb{-30.0f}, mFilterMaxDb{20.0f};
    uint32_t mLegendColour = 0xFFFFE4C4;
    std::atomic<uint32_t> mPointColour{0xFFFFFFFF};
    uint32_t mSelectedFillColour = 0xFF555555;
    std::atomic<uint32_t> mSelectedBorderColour{0xFF555555};
    float mFadeSteps = 1.0f;
    bool mRightClickControl = false;
    bool mResetFrequency = true;
    PointStyle mPointStyle = PointStyle::DoubleCircle;
    bool mCurveDirty = true;
    std::pair<float, unsigned> mCurveLayout{0.0f, 0u};  // the analyser's rate and points of the last curve

    // interaction
    juce::Point<int> mMouse;
    int mDraggedBand = -1;
    juce::Point<int> mDragOffset;
    std::atomic<int> mSelectedBand{-1};  // read by the OpenGL pass
    float mRightDragStartY = 0.0f, mRightDragStartValue = 0.0f;
    bool mRightDrag = false;

    // handed to the OpenGL pass (filter lock)
    mutable std::mutex mFilterMutex;
    std::vector<juce::Point<float>> mBandPoints;  // y from the bottom
    int mHoveredBand = -1;
    bool mHpAboveLp = false;
    bool mHpEqualsLp = false;

    std::vector<RenderFilter> mRenderFilters;
    struct PassLists
    {
        std::vector<uint32_t> colours;
        std::vector<char> drawn, shown;
        std::vector<std::pair<int, int>> pairs;
        std::vector<juce::Point<float>> bandPoints, shape;
    } mPass;
};

}  // namespace Korvane::JuceKorvaneLib
