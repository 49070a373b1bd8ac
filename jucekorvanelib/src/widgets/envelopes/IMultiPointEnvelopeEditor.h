#pragma once
// The base of the multipoint envelope editors: a row of draggable points
// joined by bendable segments, drawn as a stroked and optionally filled
// curve. The editor owns the geometry, the drawing and the gestures; where
// the values come from and go to is left to the derived editors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/actions/MouseBoundsScroll.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"
#include "jucekorvanelib/widgets/points/RandomnessMarker.h"

namespace Korvane::JuceKorvaneLib {

class IMultiPointEnvelopeEditor : public DeclarativeUI::SmartComponent,
                                  public DraggablePoint::Owner,
                                  public IMouseBoundsScrollComp
{
public:
    // The handle in the middle of a segment; dragging it bends the curve.
    class BendableSegment : public DeclarativeUI::SmartComponent
    {
    public:
        BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void PaintContent(juce::Graphics& g) override;
        void UpdateChildrenBounds() override {}

        IMultiPointEnvelopeEditor* mEditor{};
        int mIndex{};
        float mBend = 0.0f;
        float mDragAnchor = 0.0f;
    };

    // Follows the points of an editor.
    class EnvelopeListener
    {
    public:
        virtual ~EnvelopeListener() = default;
        virtual void OnPointAdded(int index) = 0;
        virtual bool CanRemovePoint(int index) = 0;
        virtual void OnPointMoved(DraggablePoint* point, int index) = 0;
    };

    static constexpr float kStraight = 0.0001f;  // bends below this draw a straight line
    static constexpr float kGlowStep = 4.0f;     // pixels between the glow outline's samples

    explicit IMultiPointEnvelopeEditor(const std::string& title);
    ~IMultiPointEnvelopeEditor() override;

    // ---- the model, provided by the derived editors ----
    virtual int GetPointCountFromModel() = 0;
    virtual float GetPointX(int index) = 0;
    virtual float GetPointY(int index) = 0;
    virtual float GetSegmentCurve(int index) = 0;
    virtual float GetPointRandomX(int) { return 0.0f; }
    virtual float GetPointRandomY(int) { return 0.0f; }
    virtual float PixelToPointX(int px, int previous) = 0;
    virtual float PixelToPointY(int py) = 0;
    virtual int PointXToPixel(int index) = 0;
    virtual int PointYToPixel(int index) = 0;
    virtual void WritePointToModel(int index) = 0;
    virtual void WritePointCountToModel() = 0;
    virtual void WriteSegmentCurveToModel(int index) = 0;
    virtual void WritePointRandomToModel(int) {}
    virtual void WriteAddedPointToModel(int) {}
    virtual void WriteRemovedPointToModel(int) {}
    virtual void OnPointAdded(int index);
    virtual void OnPointRemoved(int index);
    virtual bool CanRemoveLastPoint() { return false; }

    // ---- editing ----
    virtual int InsertPoint(int px, int py, float leftCurve, float rightCurve, bool notify);
    virtual void RemovePoint(int index, bool notify);
    virtual void MovePoint(int px, int py, int index, bool notify, bool relative);
    virtual void RebuildPoints(bool writeBack);
    virtual void SetBipolar(bool bipolar);
    virtual void InitFromXML(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                             DeclarativeUI::SShared& shared);
    virtual void SetPointCount(int count);
    virtual void SelectPoint(int index, bool notify);
    virtual std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int index);
    virtual int ClampPointPixelX(int index, int px, bool relative);
    virtual int ClampPointPixelY(int, int py) { return py; }
    virtual void UpdateCurveFromSegment(int index);
    virtual void UpdatePointPosition(int index);
    virtual void UpdateEnvelopePath();
    virtual void NotifyPointMoved(int index);
    virtual void WritePointsFrom(int index);

    // ---- DraggablePoint::Owner ----
    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointEntered(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointExited(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    // ---- IMouseBoundsScrollComp ----
    DraggablePoint* GetPoint(int index) override;

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // ---- shared with the derived editors and the features on top ----
    int GetPointSize() const;
    int GetSegmentWidth() const;
    int GetSegmentHeight() const;
    void LayoutSegment(int index);
    void UpdateSegmentsFrom(int index);
    void UpdatePointsFrom(int index);
    int FindSegmentAt(int px) const;
    void SetInteractive(bool on);
    juce::Path BuildClippedFillPath(float x, float width, bool bipolar, float height, bool fillBottom) const;
    void PaintEnvelope(juce::Graphics& g);
    // A pixel level of a point centre in the drawing transform (vertical scale, bipolar).
    float ToDrawnY(float v) const;
    void AddEnvelopeListener(EnvelopeListener* listener);

    int GetPointCount() const { return mPointCount; }
    int GetMaxPoints() const { return mMaxPoints; }
    int GetMinPoints() const { return mMinPoints; }
    int GetSelectedPoint() const { return mSelectedPoint; }
    float GetMaxTension() const { return mMaxTension; }
    const juce::Path& GetEnvelopePath() const { return mPath; }
    DraggablePoint* GetPointComponent(int index) const;
    BendableSegment* GetSegmentComponent(int index) const;
    RandomnessMarker* GetMarkerComponent(int index) const;
    // Number of times the stored path was replaced (it is rebuilt on every
    // change but replaced only when it differs).
    int GetPathReplacements() const { return mPathReplacements; }

    // The envelope, as parallel arrays of normalized values.
    std::vector<float> mX, mY, mRandomX, mRandomY, mCurve;
    int mPointCount = 0;
    int mMinPoints = 2;
    int mMaxPoints = 2;
    float mMaxTension = 10.0f;
    float mSegmentThickness = 3.0f;
    float mWidgetsScale = 1.0f;
    int mReferenceHeight = 0;
    float mVerticalScale = 1.0f;
    juce::Colour mCurveColour;
    juce::Colour mBipolarLineColour;
    float mFillAlpha = 0.3f;
    float mAlphaMultiplier = 1.0f;
    bool mFillBottom = true;
    bool mShowRandomMarkers = false;
    bool mRemoveOnRelease = false;
    bool mConstrainedLastPoint = true;
    bool mUsingRates = false;
    bool mInvertedRates = false;
    bool mDrawGlow = true;
    bool mDrawFill = true;
    bool mGradientFill = false;
    bool mEditable = true;
    bool mBipolar = false;
    bool mXRelative = false;
    bool mForceRelativeMove = false;
    bool mSetValueOnMouseUp = false;
    bool mBendableSegments = true;
    bool mWithLevels = true;
    int mSelectedPoint = 0;
    int mSavedSelection = 0;
    int mBackgroundAddedPoint = -1;

protected:
    int SegmentCount() const { return mPointCount > 0 ? mPointCount - 1 : 0; }
    int IndexOf(const DraggablePoint* point) const;
    std::unique_ptr<DraggablePoint> MakePoint(int index, int x, int y);
    std::unique_ptr<RandomnessMarker> MakeMarker(int index);
    void AddSegmentComponent(int index);
    bool IsMouseBlocked() const;

    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<std::unique_ptr<RandomnessMarker>> mMarkers;
    std::vector<std::unique_ptr<BendableSegment>> mSegments;
    std::vector<EnvelopeListener*> mListeners;
    juce::Path mPath;
    // The same outline with bent segments sampled every few pixels: the wide,
    // faint glow strokes it, the exact path takes the line and the fill.
    juce::Path mGlowPath;
    int mPathReplacements = 0;
    boost::signals2::signal<void(int)> mPointMoved;
};

}  // namespace Korvane::JuceKorvaneLib
