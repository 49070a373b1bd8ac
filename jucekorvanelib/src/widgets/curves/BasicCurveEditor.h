#pragma once
// A free-hand breakpoint curve: a click on empty space adds a point (and the
// same gesture drags it), points move between their neighbours, a right
// click removes an inner point; the polyline is drawn with a glow over a
// vertical gradient fill. The velocity editor binds the points to (x, y)
// parameter pairs and a point-count parameter, and shows the velocities the
// engine reports on 128 marker parameters as fading lines under the curve.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"

namespace Korvane::JuceKorvaneLib {

class BasicCurveEditor : public DeclarativeUI::SmartComponent, public DraggablePoint::Owner
{
public:
    static constexpr int kDefaultPointImageSize = 50;
    static constexpr std::size_t kDefaultMaxPoints = 32;

    BasicCurveEditor(const std::string& name, bool firstXFixed, bool lastXFixed, int gapSize);
    ~BasicCurveEditor() override;

    // "basiccurveeditor": "firstxaxisfixed", "lastxaxisfixed" (on for "1"),
    // "gap-size".
    static BasicCurveEditor* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    struct Attributes
    {
        bool firstXFixed = false;
        bool lastXFixed = false;
        int gapSize = 0;
    };
    static Attributes ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;

    virtual int AddPoint(float x, float y);
    virtual void RemovePoint(int index);
    virtual void RebuildPaths();
    virtual void ResetPoints();

    void MovePointConstrained(int index, int x, int y);
    void ConstrainAllPoints();

    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;

    std::size_t GetPointCount() const { return mPoints.size(); }
    DraggablePoint* GetPoint(std::size_t index) const { return mPoints[index].get(); }
    std::size_t GetMaxPoints() const { return mMaxPoints; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    // The side of a new point at the current height.
    int ScaledPointSize() const;

protected:
    void DestroyAllPoints();

    bool mFirstXAxisFixed = false;
    bool mLastXAxisFixed = false;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    int mReferenceHeight = 0;
    int mPointImageSize = kDefaultPointImageSize;
    juce::Rectangle<int> mLastBounds;
    int mGapSize = 0;
    int mDraggedPointIndex = -1;
    std::deque<std::unique_ptr<DraggablePoint>> mPoints;
    std::size_t mMaxPoints = kDefaultMaxPoints;
};

class VelocityCurveEditor : public BasicCurveEditor, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kMarkers = 128;
    static constexpr int kTickMs = 60;
    static constexpr int kMarkerLife = 20;

    VelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<int>& ids, bool firstXFixed, bool lastXFixed, int gapSize);
    ~VelocityCurveEditor() override;

    // "velocitycurveeditor": the attributes of "basiccurveeditor" and the
    // parameter list (128 markers, the point count, then x, y pairs).
    static VelocityCurveEditor* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    void WriteParameters();
    const std::vector<int>& GetMarkerLife() const { return mMarkerLife; }

private:
    std::vector<int> mMarkerParamIds;
    int mPointCountParamId = -1;
    std::vector<int> mPointParamIds;
    std::vector<int> mMarkerLife;
    std::vector<float> mMarkerValue;
    int64_t mLastTickNs = 0;
};

}  // namespace Korvane::JuceKorvaneLib
