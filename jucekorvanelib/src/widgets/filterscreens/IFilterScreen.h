#pragma once
// The base of the filter response screens: the response of one filter model
// drawn through OpenGL as a curve over a logarithmic frequency axis and a dB
// (or phase) axis, with a gradient fill under it, an optional glow and
// optional edge shadows. The screen follows the cutoff and resonance (and
// the concrete screen's own parameters); a horizontal drag edits the cutoff
// control, a vertical one the resonance control.
//
// Threads: the message thread stores values under a short state lock and
// sets the atomic dirty flag; the OpenGL pass evaluates the response once per
// change, under the same lock, and builds its cached geometry outside it.
// Concrete screens keep their own members under that lock too: their
// parameter handler and their response run with it held, their slots take it
// through `WithState`.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "basictools/math/mapping/CurveMath.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreenMath.h"

namespace Korvane::JuceKorvaneLib {

class IFilterScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // The positions of the four common parameters; a screen's own follow.
    enum CommonParam { kCutoff, kCutoffCont, kResonance, kResonanceCont, kFirstOwnParam };
    static const std::vector<std::string>& CommonParamNames();

    // `ownNames` are the concrete screen's parameter names, after the common four.
    IFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                  const DeclarativeUI::ParamList& params, const std::vector<std::string>& ownNames);
    ~IFilterScreen() override;

    // Reads the element's attributes (on the element, then its style). A
    // "freq-min" that is not positive fails with the screen's title first.
    void InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared);

    // The creation routine of a concrete screen: its parameter list, the
    // screen built with `args`, then the attributes.
    template <class Screen, class... Args>
    static Screen* CreateScreen(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                Args&&... args)
    {
        DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
        auto screen = std::make_unique<Screen>(title, shared.mControllerGenerator, list, std::forward<Args>(args)...);
        screen->InitFromXML(node, shared);
        return screen.release();
    }

    // ---- what a concrete screen provides ----
    // One value per frequency into `out` (zeros, same size): dB, or radians
    // when the screen shows the phase. Runs with the state lock held.
    virtual void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) = 0;
    // A change of one of the screen's own parameters; sets `dirty` when the
    // curve must change. Runs on the message thread with the state lock held.
    virtual void OnScreenParamChanged(int paramId, bool& dirty) = 0;
    virtual int GetHorizontalParamId() { return GetOrderedId(kCutoffCont); }
    virtual int GetVerticalParamId() { return GetOrderedId(kResonanceCont); }

    // ---- one frame ----
    // What the OpenGL pass does before drawing: rebuild the curve when it is
    // dirty (or was never built). True when it rebuilt. The bench and the
    // tests call it alone.
    bool PrepareFrame();
    // The curve rebuild: the response at the evaluation frequencies, the
    // adaptive axis, the points on the axis and the line, glow and fill
    // geometry. False when there is no frequency to evaluate yet.
    bool UpdateCurve();

    // ---- state the tests and the bench read ----
    bool IsCurveDirty() const { return mCurveDirty.load(); }
    uint64_t GetEvaluationCount() const { return mEvaluations.load(); }
    // How often the glow's line was drawn into its blur (not reused).
    uint64_t GetGlowDrawCount() const { return mGlowDraws.load(); }
    float GetCutoffValue() const { return mCutoffValue.load(); }
    float GetResonanceValue() const { return mResonanceValue.load(); }
    MappingTools::MappingHolder GetDbScale();
    bool IsShowingPhase();
    bool IsAdaptiveYAxis() const { return mAdaptiveYAxis; }
    void SetAdaptiveYAxis(bool on) { mAdaptiveYAxis = on; }
    uint32_t GetAlphaColour() const { return mAlphaColour.load(); }
    float GetGradientFillScale() const { return mGradientFillScale; }
    float GetLineThickness() const { return mLineThickness; }
    bool IsDrawingGlow() const { return mDrawGlow; }
    bool IsDrawingShadows() const { return mDrawShadows; }
    const MappingTools::FrequencyScale& GetFrequencyScale() const { return mFrequencyScale; }
    const MappingTools::MappingHolder& GetCutoffMapping() const { return mCutoffMapping; }
    const MappingTools::MappingHolder& GetResonanceMapping() const { return mResonanceMapping; }
    FilterScreenMath::Values GetFrequencies();
    // The curve points of the last rebuild as (x, y upwards) pairs.
    std::vector<juce::Point<float>> GetCurvePoints() const;
    // The points of those that the line is drawn through.
    std::vector<juce::Point<float>> GetDrawnPoints() const;
    std::vector<float> GetFillPolygon() const;
    // The fill colour: the alpha colour, else the curve colour.
    juce::Colour FillColour() const;
    juce::Colour CurveColour() const;

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void OpenGLContextClosing() override;
    void UpdateChildrenBounds() override;
    using IViewControlledWithParamList::RegisterSignalImpl;
    using IViewControlledWithParamList::RegisterSlotImpl;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

protected:
    // Runs `f` with the state lock held (for slots of concrete screens).
    template <class F>
    void WithState(F&& f)
    {
        const std::lock_guard<std::mutex> lock(mStateMutex);
        f();
    }
    // Marks the curve dirty and asks for a frame.
    void MarkDirty();
    // The axis request of the screen (state lock held).
    void SetDbRange(float min, float max) { FilterScreenMath::RequestDbRange(mDbScale, min, max); }
    const MappingTools::MappingHolder& GetDbScaleLocked() const { return mDbScale; }
    void SetShowPhase(bool on) { mShowPhase = on; }
    void SetPeakRescanPending() { mPeakRescanPending = true; }

    bool IsBound(std::size_t index) const { return GetOrderedId(index) != -1; }
    float NormalizedValue(int paramId);
    // The value index a discrete parameter reports, clamped to its values.
    int DiscreteIndex(int paramId);
    // The parameter's own mapping, null when it has none.
    const MappingTools::MappingHolder* MappingOf(int paramId);
    // The mapping of the first bound of two positions (their controller's
    // mapping), else `fallback`.
    MappingTools::MappingHolder MappingOfFirstBound(std::size_t first, std::size_t second,
                                                    const MappingTools::MappingHolder& fallback);
    // The resonance remapped onto `to` (its normalised position re-read there).
    float RemappedResonance(const MappingTools::MappingHolder& to) const;
    float Cutoff() const { return mCutoffValue.load(); }
    float Resonance() const { return mResonanceValue.load(); }

private:
    void RebuildGeometry(const std::vector<juce::Point<float>>& points, float width, float height, float scale);
    void RefreshColours();

    // ---- shared with the OpenGL pass (state lock) ----
    std::mutex mStateMutex;
    FilterScreenMath::Values mFrequencies;
    MappingTools::MappingHolder mDbScale =
        FilterScreenMath::LinearScale(FilterScreenMath::kDefaultDbMin, FilterScreenMath::kDefaultDbMax);
    const MappingTools::MappingHolder mPhaseScale =
        FilterScreenMath::LinearScale(-FilterScreenMath::kPhaseLimit, FilterScreenMath::kPhaseLimit);
    bool mShowPhase = false;
    bool mPeakRescanPending = true;
    float mWidth = 0.0f, mHeight = 0.0f, mScale = 1.0f;
    std::atomic<bool> mCurveDirty{false};
    std::atomic<float> mCutoffValue{1.0f};
    std::atomic<float> mResonanceValue{1.0f};
    std::atomic<uint32_t> mAlphaColour{DeclarativeUI::SmartComponent::kNoColour};
    std::atomic<uint32_t> mCurveColour{0};
    std::atomic<uint32_t> mLineColour{0};
    std::atomic<uint64_t> mEvaluations{0};

    // ---- set while building, read by both ----
    MappingTools::MappingHolder mCutoffMapping{0.0f, 1.0f, 0, 0.0f};
    MappingTools::MappingHolder mResonanceMapping{0.0f, 1.0f, 0, 0.0f};
    MappingTools::FrequencyScale mFrequencyScale;
    bool mAdaptiveYAxis = false;
    float mConfiguredDbMax = FilterScreenMath::kDefaultDbMax;
    bool mReverseGradientFill = false;
    float mGradientFillScale = 0.15f;
    bool mDrawShadows = false;
    bool mDrawGlow = false;
    float mLineThickness = 4.0f;
    float mPrettyAlphaAmount = 0.4f;

    // ---- the OpenGL pass's own (geometry lock for readers off the pass) ----
    mutable std::mutex mGeometryMutex;
    std::vector<juce::Point<float>> mPoints;
    std::vector<float> mCurveStrip;
    std::vector<float> mGlowStrip;
    std::vector<float> mFillPolygon;
    // The gradient's spans (x, y pairs) and their colours, the colours kept
    // while the fill colour and the band stay.
    std::vector<float> mFillStrip;
    std::vector<float> mFillColours;
    uint32_t mFillColourKey = 0;
    float mFillBand[2] = {0.0f, 0.0f};
    FilterScreenMath::Values mResponse;
    std::vector<juce::Point<float>> mScratchPoints;
    // The points the line is drawn through, and what picks them.
    std::vector<juce::Point<float>> mDrawPoints;
    std::vector<float> mDrawYs;
    std::vector<float> mBandLevels;
    std::vector<uint32_t> mKept;
    std::vector<std::pair<uint32_t, uint32_t>> mSimplifyStack;
    OpenGLGraphicalUtility::GlowEffect mGlow;
    bool mGlowSourceChanged = true;
    std::atomic<uint64_t> mGlowDraws{0};
    uint32_t mGlowColour = 0;

    // ---- message thread ----
    int mDragAnchorX = 0;
    int mDragAnchorY = 0;
    bool mHorizontalDragActive = false;
    bool mVerticalDragActive = false;
};

}  // namespace Korvane::JuceKorvaneLib
