#pragma once
// The editor and display of one envelope of up to five stages (delay,
// attack, decay, sustain, release): a curve over an optional grid with up to
// five draggable points on its corners, optional handles that bend the
// attack, decay and release, and the running envelope's place shown as a
// marker (painted) or by the OpenGL tracer. Several editors stack on one
// page; the status slot brings one to the front as the editable one.
//
// The message thread computes the geometry and hands a copy of it to the
// OpenGL pass under a short lock, with an atomic dirty flag; the pass
// rebuilds its tracer points only when it finds the flag set.
#include <array>
#include <atomic>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/actions/MouseBoundsScroll.h"
#include "jucekorvanelib/widgets/envelopes/ADSREnvelopeGeometry.h"
#include "jucekorvanelib/widgets/points/BendableSegment.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"

namespace Korvane::JuceKorvaneLib {

class ADSREnvelope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlledWithParamList,
                     public DraggablePoint::Owner,
                     public BendableSegment::Owner,
                     public IMouseBoundsScrollComp
{
public:
    // The parameter roles, by position of the expected names.
    enum Role
    {
        kAttack,
        kDecay,
        kSustain,
        kRelease,
        kDelay,
        kAttackCurve,
        kDecayCurve,
        kReleaseCurve,
        kPeak,
        kInitialPeak,
        kReleaseLevel,
        kFeedbackPhase,
        kFeedbackPhasePosition,
        kEditedPoint,
        kAmplitudeStart,
        kFeedbackValue,
        kRoleCount
    };
    static const std::vector<std::string>& RoleNames();

    enum SustainStyle { kSustainNone, kSustainImage, kSustainLine };
    enum FeedbackType { kSmoothScanner, kHardScanner, kVerticalBar, kNoFeedback };

    static constexpr float kUnset = FLT_MAX;
    static constexpr uint32_t kDefaultColour = 0x4C6551D0u;  // RGB 0x6551D0, alpha 76
    static constexpr uint32_t kHighlightColour = 0x0000A8FFu;
    static constexpr int kTracerPadding = 64;  // zero points after the curve

    // "adsrenvelope".
    static ADSREnvelope* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    ADSREnvelope(const std::string& title, const DeclarativeUI::ParamList& params,
                 DeclarativeUI::IParameterControllerGenerator* generator, bool shiftDrag);
    ~ADSREnvelope() override;

    // ---- state the tests and the bench read ----
    int GetStatus() const { return mStatus; }
    void SetStatus(int status);
    int GetSegmentCount() const;
    float GetRolePixels(int role) const { return mRolePixels[static_cast<std::size_t>(role)]; }
    DraggablePoint* GetPointAt(int i) const { return mPoints[static_cast<std::size_t>(i)].get(); }
    BendableSegment* GetCurveHandle(int k) const { return mCurveHandles[static_cast<std::size_t>(k)]; }
    float GetSustainLine() const { return mSustainLine; }
    int GetFeedbackType() const { return mFeedbackType; }
    // The curve through the points, in component coordinates.
    std::vector<ADSRGeometry::Point> BuildCurvePoints() const;
    // The tracer points as (x, y upward) pairs, and how often they were rebuilt.
    std::vector<ADSRGeometry::Point> GetTracerPoints() const;
    int GetTracerPointCount() const { return mTracerCount.load(); }
    uint64_t GetTracerRebuildCount() const { return mTracerRebuilds.load(); }
    bool IsTracerDirty() const { return mTracerDirty.load(); }
    // What one OpenGL frame does before it draws: rebuild the tracer when it
    // is dirty. Called by the OpenGL pass; the bench calls it alone.
    void PrepareFrame();
    void SendLastPointPosition();

    // ---- SmartComponent ----
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    using IViewControlledWithParamList::RegisterSignalImpl;
    using IViewControlledWithParamList::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

    // ---- DraggablePoint::Owner ----
    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointEntered(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointExited(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    float GetUsedWidthRatio() override;

    // ---- BendableSegment::Owner ----
    int GetPointPosition(int index) override;
    void CommitSegmentCurve(int index) override;
    void UpdateSegment(int index) override;
    void SegmentCurveReset(int index, bool reset) override;
    float GetMaxCurve() override { return mCurveMax; }
    float GetMinCurve() override { return mCurveMin; }
    void OnSegmentDrag(BendableSegment* segment, int index, const juce::MouseEvent& e) override;
    void OnSegmentMouseDown(BendableSegment* segment, int index, const juce::MouseEvent& e) override;

    // ---- IMouseBoundsScrollComp ----
    DraggablePoint* GetPoint(int index) override;

    // The curve colours of status 0 and status 2 ("default-color", "hl-color").
    juce::Colour GetDefaultColour() const { return juce::Colour(mDefaultColour); }
    void SetDefaultColour(juce::Colour c)
    {
        mDefaultColour = c.getARGB();
        repaint();
    }
    juce::Colour GetHighlightColour() const { return juce::Colour(mHighlightColour); }
    void SetHighlightColour(juce::Colour c)
    {
        mHighlightColour = c.getARGB();
        repaint();
    }

    // ---- attributes (set by Create) ----
    uint32_t mDefaultColour = kDefaultColour;
    uint32_t mHighlightColour = kHighlightColour;
    bool mDrawGlow = true;
    bool mFillBelow = true;
    bool mPrettyAlpha = true;
    float mPrettyAlphaAmount = 0.3f;
    float mFakeDecayReleaseCurve = 0.0f;
    float mFakeReleaseCurve = 0.0f;
    float mLineThickness = 4.0f;
    int mIndex = 0;
    float mWidgetsScale = 1.0f;
    uint32_t mSegmentColour = DeclarativeUI::SmartComponent::kNoColour;
    bool mUsingRates = false;
    bool mLinearTime = true;
    int mSustainStyle = kSustainNone;
    float mSustainSize = 0.0f;
    bool mAllowCurveEdition = false;
    uint32_t mGridColour = DeclarativeUI::SmartComponent::kNoColour;
    uint64_t mHorizontalGrid = 1;
    uint64_t mVerticalGrid = 1;
    float mFeedbackWidth = -1.0f;
    float mFeedbackPointSize = 10.0f;
    float mPointSize = 20.0f;
    uint32_t mFeedbackColour = 0xFFFFFFFFu;
    int mFeedbackType = kNoFeedback;
    bool mShiftDrag = false;
    bool mBipolar = false;

private:
    // What the OpenGL pass draws, copied from the message thread.
    struct DisplayState
    {
        std::array<ADSRGeometry::Point, 5> centres{};
        std::array<float, 3> bends{};
        float sustainLine = 0.0f;
        float width = 0.0f, height = 0.0f, scale = 1.0f;
        int stage = 0;              // role 11's stage, 0: none
        float phase = 0.0f;         // role 12
        float valueY = -1.0f;       // role 15 as a component y; < 0: unbound
        uint32_t background = 0, curve = 0, grid = 0;
        uint64_t columns = 1, rows = 1;
    };

    void ReadFeedbackAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);
    int IdOf(int role) const { return GetOrderedId(static_cast<std::size_t>(role)); }
    bool Bound(int role) const { return IdOf(role) != -1; }
    float ValueOf(int role);
    float PlainOf(int role, float v);
    float MaxOf(int role);
    bool ComputeRolePixel(int role);
    void ApplyRoleToPoints(int role, bool onlyThis);
    void LayoutCurveHandle(int k);
    float BendOf(int stageSegment) const;  // 0 attack, 1 decay, 2 release
    bool PointExists(int i) const;
    void WriteParam(int role, float value, bool notify);
    float NormalizedTime(int role, float share);
    void ConstrainDraggedX(int index, bool shiftDrag, float& x) const;
    // Publishes the geometry to the OpenGL pass and marks the tracer dirty.
    void MarkDirty();
    DisplayState MakeDisplayState() const;
    juce::Colour CurveColour() const;
    void PaintGrid(juce::Graphics& g, float w, float h) const;
    void RebuildTracerPoints(const DisplayState& state);
    void BuildCurveHandles();

    int mStatus = 3;
    int mReferenceHeight = 1;
    std::array<float, kRoleCount> mRolePixels{};
    std::array<std::unique_ptr<DraggablePoint>, 5> mPoints;
    std::array<BendableSegment*, 3> mCurveHandles{};
    float mCurveMax = 0.95f, mCurveMin = -0.95f;
    bool mHasAttack = false, mHasDelay = false, mHasRelease = false, mHasSustain = false, mHasStartPoint = false;
    float mSustainLine = 0.0f;
    float mDragAnchor = 0.0f;
    int mSegmentPressY = 0;

    // Shared with the OpenGL pass.
    std::mutex mDisplayMutex;
    DisplayState mDisplay;
    std::atomic<bool> mTracerDirty{true};
    std::atomic<uint64_t> mTracerRebuilds{0};
    std::atomic<int> mTracerCount{0};
    // The OpenGL pass's own.
    std::vector<ADSRGeometry::Point> mTracerPoints;
    mutable std::mutex mTracerMutex;  // guards mTracerPoints for readers off the pass
    ADSRGeometry::Point mFeedbackPosition;
    int64_t mPreviousFrameNs = 0;
    float mRunningTime = 0.0f;

    boost::signals2::signal<void(double)> mSendLastPtPosition;
    std::unique_ptr<boost::signals2::signal<void(int)>> mPointHovered;
};

}  // namespace Korvane::JuceKorvaneLib
