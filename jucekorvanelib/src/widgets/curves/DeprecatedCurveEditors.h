#pragma once
// The older point curve editors. The basic one holds its points as child
// components on a unit square, draws the polyline through them with a glow
// and a gradient fill below, adds a point where the user clicks, removes one
// on a right-button press and moves one while it is dragged. The velocity
// one binds the points to a point-count parameter and (x, y) parameter
// pairs, and shows the velocities the engine reports on 128 feedback
// parameters as a fading histogram under the curve.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class DeprecatedBasicCurveEditor : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kDefaultPointSize = 40;
    static constexpr std::size_t kDefaultMaxPoints = 32;

    class DeprecatedBasicPoint : public DeclarativeUI::SmartComponent
    {
    public:
        DeprecatedBasicPoint(const std::string& name, DeprecatedBasicCurveEditor& editor, int index);
        ~DeprecatedBasicPoint() override;
        void mouseEnter(const juce::MouseEvent&) override {}
        void mouseExit(const juce::MouseEvent&) override {}
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void PaintContent(juce::Graphics& g) override;
        int mIndex = 0;
        bool mPressed = false;

    private:
        juce::Point<int> mDragStart;
        juce::Point<float> mDownInEditor;
        DeprecatedBasicCurveEditor& mEditor;
    };

    DeprecatedBasicCurveEditor(const std::string& name, bool sequentialX, bool firstXFixed, bool lastXFixed,
                               int gapSize);
    ~DeprecatedBasicCurveEditor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;

    virtual void MovePoint(int index, int x, int y);
    virtual void PointClicked(int index, const juce::MouseEvent& e);
    // A point at the normalized position (x to the right, y downward).
    virtual void AddPoint(float x, float y);
    virtual void RemovePoint(int index);
    virtual void RebuildPaths();
    virtual void ResetPoints();

    void ConstrainPoint(int index, int x, int y);
    void ConstrainAllPoints();
    // Every point as (x, y) in [0, 1], y upward.
    std::vector<std::pair<float, float>> GetNormalizedPoints() const;
    // Removes every point, without putting the end points back.
    void DeleteAllPoints();
    std::size_t GetMaxPoints() const { return mMaxPoints; }
    std::size_t GetPointCount() const { return mPoints.size(); }
    DeprecatedBasicPoint* GetPoint(std::size_t index) const { return mPoints[index]; }
    bool IsModified() const { return mModified; }
    void SetModified(bool modified) { mModified = modified; }
    // The side of a point at the current height.
    int ScaledPointSize() const;
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }

protected:
    int PointSide() const;
    juce::Point<int> CentreOf(std::size_t index) const;

    bool mSequentialX = false;
    bool mFirstXFixed = false;
    bool mLastXFixed = false;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    int mReferenceHeight = 0;
    juce::Rectangle<int> mStoredBounds;
    int mPointSize = kDefaultPointSize;
    int mGapSize = 0;
    bool mModified = true;
    std::deque<DeprecatedBasicPoint*> mPoints;
    std::size_t mMaxPoints = kDefaultMaxPoints;
};

class DeprecatedVelocityCurveEditor : public DeprecatedBasicCurveEditor,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    static constexpr int kMarkers = 128;
    static constexpr int kTickMs = 60;
    static constexpr int kMarkerLife = 20;

    DeprecatedVelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int>& ids, bool sequentialX, bool firstXFixed, bool lastXFixed,
                                  int gapSize);
    ~DeprecatedVelocityCurveEditor() override;

    // "velocitycurveeditor" of the older products: the parameter list and
    // "seqxaxisconstraint", "firstxaxisfixed", "lastxaxisfixed", "gap-size".
    static DeprecatedVelocityCurveEditor* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void MovePoint(int index, int x, int y) override;
    void PointClicked(int index, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    void WritePointParameters();
    const std::vector<int>& GetCounters() const { return mCounters; }

private:
    std::vector<int> mFeedbackIds;
    int mCountId = -1;
    std::vector<int> mPointIds;
    std::vector<int> mCounters;
    std::vector<float> mFeedbackValues;
    int64_t mLastTickNs = 0;
};

}  // namespace Korvane::JuceKorvaneLib
