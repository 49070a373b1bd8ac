#pragma once
// The display of one LFO: one cycle of its waveform as the engine produces
// it (a shape of the configured list, morphed towards its neighbour, warped
// by symmetry, offset by phase and smoothed) over a bipolar or unipolar zero
// line, with a playhead marker driven by the engine's feedback and an
// optional fade-in overlay. Vertical drags edit the shape-edit parameter,
// horizontal ones the symmetry-edit parameter. Drawn through OpenGL only,
// with the program "common/FunctionTracer".
//
// Threads: the message thread stores scalars (atomics) and sets the dirty
// flag; the shape tables (rebuilt on resize), the curve and the point list
// live under one short lock that the OpenGL pass holds while it rebuilds and
// draws.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class LfoShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Role {
        kShape, kSymmetry, kShapeEdit, kSymmetryEdit, kUnipolar, kPhase, kSetting, kSmooth, kKeyTrack, kFade,
        kPhaseFeedback, kValueFeedback, kRoleCount
    };
    enum Shape { kSine, kTriangle, kSquare, kSampleAndHold, kSaw, kRamp, kShapeCount };
    enum FeedbackType { kSmoothScanner, kHardScanner, kVerticalBar, kPoint };
    // The points the shader reads past the last real one.
    static constexpr int kChunkPoints = 64;
    static constexpr float kDragDeadZone = 15.0f;
    static constexpr float kDragFullScale = 600.0f;

    static const std::vector<std::string>& RoleNames();
    static const std::vector<std::string>& ShapeNames();

    static LfoShapeScreen* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    // More than 12 ids fail; a name outside the role table binds no role.
    LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int>& ids, const std::vector<std::string>& names);
    ~LfoShapeScreen() override;

    // The screen's own attributes, read after the generic ones have given
    // it its size and colours (their defaults depend on them).
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;

    // One shape's sample at phase p (0..1).
    static float ShapeSample(int shape, float p);
    // The samples of a table `width` long (the phase steps by 1 / width).
    static std::vector<float> ShapeTable(int shape, int width);
    // The quarter offset, in samples, between shapes `a` and `b` at morph `e`.
    static float QuarterOffset(int a, int b, float e, float width);

    // What the OpenGL pass does first: rebuild the curve when it is dirty.
    // True when it rebuilt. The tests call it alone.
    bool PrepareFrame();
    // Where the point marker sits (origin bottom-left), none when it is not drawn.
    std::optional<juce::Point<float>> MarkerPosition();

    // ---- state the tests read ----
    int GetRoleId(Role role) const { return mRoleIds[static_cast<std::size_t>(role)]; }
    const std::vector<int>& GetShapeList() const { return mShapeList; }
    float GetShapePosition() const { return mShapePosition.load(); }
    float GetSampleAndHoldShare() const { return mSampleAndHoldShare.load(); }
    bool IsCurveDirty() const { return mCurveDirty.load(); }
    bool IsUnipolar() const { return mUnipolar.load(); }
    bool IsFadeShown() const { return mFadeShown.load(); }
    int GetSettingIndex() const { return mSettingIndex; }
    float GetSettingValue(int k) const { return mSettingValues[static_cast<std::size_t>(k)].load(); }
    int GetFeedbackType() const { return mFeedbackType; }
    float GetFeedbackPointSizeRatio() const { return mFeedbackPointSize; }
    float GetFeedbackWidth() const { return mFeedbackWidth; }
    uint32_t GetFeedbackColour() const { return mFeedbackColour; }
    float GetLineThickness() const { return mLineThickness; }
    uint64_t GetRebuildCount() const { return mRebuilds.load(); }
    std::vector<float> GetCurve();
    std::vector<juce::Point<float>> GetPointList();
    int GetPointCount();
    // The curve's colour: the disabled colour when disabled, else the foreground.
    juce::Colour CurveColour();

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

private:
    int RoleOf(int paramId) const;
    float ValueOf(Role role);
    bool IgnoresMouse() const;
    void RequestFrame();
    // With mMutex held.
    void RebuildCurve();
    std::optional<juce::Point<float>> MarkerPositionLocked();
    float PlayheadFraction() const;
    float PlotHeight() const { return mPlotHeight.load(); }

    std::array<int, kRoleCount> mRoleIds;

    // ---- scalars shared with the OpenGL pass ----
    std::atomic<float> mShapePosition{0.0f};
    std::atomic<float> mSymmetry{0.5f};
    std::atomic<bool> mUnipolar{false};
    std::atomic<float> mSampleAndHoldShare{0.0f};
    std::atomic<float> mPhaseFeedback{0.0f};
    std::atomic<float> mValueFeedback{0.0f};
    std::atomic<float> mPhase{0.0f};
    std::array<std::atomic<float>, 3> mSettingValues{};
    std::atomic<bool> mFadeShown{false};
    std::atomic<bool> mCurveDirty{false};
    std::atomic<float> mTopMargin{0.0f};
    std::atomic<float> mPlotHeight{0.0f};
    std::atomic<uint64_t> mRebuilds{0};
    int mSettingIndex = 0;

    // ---- set while building ----
    std::vector<int> mShapeList;
    bool mDrawAlpha = true;
    bool mDrawGlow = true;
    bool mDrawSampleAndHold = true;
    uint32_t mFadeColour = 0xffffffff;
    float mLineThickness = 1.0f;
    float mFeedbackWidth = 0.0f;
    uint32_t mFeedbackColour = 0xffffffff;
    float mFeedbackPointSize = 0.05f;
    std::optional<float> mPendingPointSize;
    int mFeedbackType = kPoint;
    // The Smooth parameter's mapping, read when the build ends.
    bool mHasSmoothMapping = false;
    MappingTools::MappingHolder mSmoothMapping{0.0f, 1.0f, 0, 0.0f};

    // ---- under the lock: tables from resize, curve from the OpenGL pass ----
    std::mutex mMutex;
    std::array<std::vector<float>, kShapeCount> mTables;
    std::vector<float> mCurve;
    std::vector<float> mMorphA, mMorphB;
    std::vector<juce::Point<float>> mPoints;
    int mPointCount = 0;

    // ---- OpenGL pass ----
    int64_t mPreviousFrameNs = 0;
    float mRunningTime = 0.0f;

    // ---- message thread ----
    juce::Point<int> mDragAnchor;
    bool mHorizontalDrag = false;
    bool mVerticalDrag = false;
};

}  // namespace Korvane::JuceKorvaneLib
