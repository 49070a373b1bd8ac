#pragma once
// The breakpoint function editor: a function of time (an LFO shape, an
// envelope, a loopable envelope) drawn as points joined by bendable segments
// on a grid with snapping, with a sustain point and a loop between two pins,
// a draw mode that writes steps and ramps column by column, lasso selection,
// context menus and a playback marker fed back by the engine. The grid is
// painted; the points and segment handles are components in an OpenGL-drawn
// container; the curve, its glow and fill and the playback marker are drawn
// in the editor's OpenGL pass with the program "common/FunctionTracer".
//
// Threads: everything but RenderOpenGLContent runs on the message thread.
// The OpenGL pass reads only the published display state: the sampled curve
// and the lasso under a short lock, scalars (sizes, colours, marker
// positions) as atomics. The curve is sampled again on the message thread
// only after the model changed.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/envelopes/LooperPin.h"
#include "jucekorvanelib/widgets/functions/FunctionPoints.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

namespace juce {
class OpenGLShaderProgram;
}

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}
class CopyBlockComponent;
class MiniFileBrowser;

// The editor's own attributes, read from its element or its predefined style.
struct FunctionEditorAttributes
{
    enum FeedbackType
    {
        kSmoothScanner = 0,
        kHardScanner = 1,
        kVerticalBar = 2,
        kPoint = 3
    };

    bool edgeContinuity = true;
    float resetValue = 0.0f;
    uint32_t pointColour = 0xFFFFFFFFu;
    uint32_t unselectedFillColour = 0xFFFFFFFFu;
    uint32_t selectedFillColour = 0xFFFFFFFFu;
    uint32_t specificColour = 0xFF7FFF00u;
    uint32_t curveColour = 0xFFFF0000u;
    uint32_t gridColour = 0xFFD3D3D3u;
    int pointSize = 40;
    float pointBorderSize = 2.0f;
    bool selectedCircleAround = true;
    int segmentHandleSize = 30;
    unsigned pointsLimit = 32;
    float maxTension = 1000.0f;
    bool stereoFeedback = false;
    uint32_t feedbackColour = 0xFFFFFFFFu;
    float feedbackWidth = -1.0f;
    bool midiCurve = false;
    int feedbackType = kSmoothScanner;
    int feedbackPointSize = 35;
    bool isSamplePath = false;
    std::string presetFolder;

    // Throws CException for an unknown "feedback-type".
    void Read(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);
};

class FunctionEditor : public DeclarativeUI::SmartComponent,
                       public FunctionEditorAttributes,
                       public LooperPinAttributes,
                       public DeclarativeUI::IViewControlledWithParamList,
                       public DraggablePoint::Owner,
                       public BendableSegment::Owner,
                       public LooperPin::Owner,
                       public ScreenProperty,
                       private juce::AsyncUpdater
{
public:
    enum Param : std::size_t
    {
        kHorizontalGrid = 0,
        kVerticalGrid,
        kSnapToGrid,
        kSustainPoint,
        kLoopStartPoint,
        kTensionMode,
        kFeedbackPhase,
        kFeedbackSegment,
        kFeedbackPhaseAdditional,
        kFeedbackSegmentAdditional,
        kBipolar,
        kDrawMode,
        kCurrentPresetPath,
        kFunctionData,
        kParamCount
    };
    static const std::vector<std::string>& ExpectedParamNames();

    enum Mode
    {
        kFree = 0,
        kEnvelope = 1,
        kLoopable = 2
    };

    static constexpr const char* kSource = "jucekorvanelib/src/widgets/FunctionEditor";
    static constexpr const char* kTracerShader = "common/FunctionTracer";
    static constexpr uint32_t kDrawCursorGlyph = 0xE9FE;

    // `list` carries the names the element gave; the expected names are
    // added here. Throws CException for a stereo editor without its second
    // feedback parameters.
    FunctionEditor(const std::string& name, const DeclarativeUI::ParamList& list,
                   const FunctionEditorAttributes& attributes, const XmlNode* node, DeclarativeUI::SShared* shared);
    ~FunctionEditor() override;

    // Called after every edit of the function.
    virtual void OnFunctionChanged() {}

    // ---- editing ----
    void SetFunctionMode(int mode);
    int GetFunctionMode() const { return mMode; }
    void ResetFunction(bool withDefault);
    void AddPointAt(float x, float y);
    void RemovePoint(int index);
    void SetSustainPoint(int index);
    void SetLoopStartPoint(int index);
    void ReadMarkerParameter(std::size_t which);
    void DoubleFunction();
    void ShiftFunction(int argument);
    void MirrorVertical();
    void MirrorHorizontalAndNotify();
    void RecolourPoints();
    void ClearSelection();
    void DeleteSelection();
    void DrawAt(const juce::MouseEvent& e);
    void DrawAtPosition(float x, float y);
    void EndStroke();

    int GetSustainIndex() const { return mSustainIndex; }
    int GetLoopStartIndex() const { return mLoopStartIndex; }
    unsigned GetColumns() const { return mColumns; }
    unsigned GetRows() const { return mRows; }
    int GetDrawMode() const { return mDrawMode; }
    bool IsBipolar() const { return mBipolar; }
    FunctionPoints& GetPoints() { return mPoints; }
    const FunctionPoints& GetPoints() const { return mPoints; }
    OpenGLRenderedSmartComponent* GetPointsContainer() const { return mContainer.get(); }
    const std::vector<DraggablePoint*>& GetPointSelection() const { return mPointSelection; }
    const std::vector<BendableSegment*>& GetSegmentSelection() const { return mSegmentSelection; }
    juce::Rectangle<float> GetLasso() const { return mLasso; }
    LooperPin* GetPin(int index) const { return index == 0 ? mStartPin.get() : mEndPin.get(); }
    const std::vector<unsigned char>& GetColumnTable() const { return mColumnTable; }
    const std::vector<unsigned char>& GetRowTable() const { return mRowTable; }

    // ---- LooperPin::Owner ----
    void PinPressed(int pin) override;
    void PinReleased(int pin) override;
    void PinDragged(int pin, juce::Point<int> position) override;
    void PlacePins();

    // ---- menus (the choice is taken from the editor's menu runner) ----
    void ShowPointMenu(DraggablePoint* point);
    void ShowBackgroundMenu();

    // ---- drawing ----
    // The colour of vertical grid line i of n columns.
    static juce::Colour GridLineColour(juce::Colour grid, unsigned i, unsigned n);
    void PaintGrid(juce::Graphics& g);
    // The marker of a feedback channel (1 main, 2 additional): a square
    // (x, y, side, side) centred on the played position; none when hidden.
    std::optional<juce::Rectangle<float>> FeedbackPosition(int channel) const;
    void SetShaderUniforms(juce::OpenGLShaderProgram& program);
    void RenderCurve();
    // The sampled curve as the OpenGL pass sees it (x, y pairs); samples it
    // again first when the model changed.
    std::vector<float> GetPublishedPolyline();
    void MarkPolylineDirty();
    bool IsPolylineDirty() const { return mPolylineDirty; }
    // How many times the curve was sampled since construction.
    uint64_t GetPolylineBuildCount() const { return mPolylineBuilds; }
    // The marker x values of the last published feedback (0 without marker).
    float GetPublishedFeedbackX(int channel) const { return channel == 2 ? mFeedbackX1.load() : mFeedbackX0.load(); }
    // CPU time of the message-thread updates of the display state (sampling
    // and publishing), nanoseconds, since construction.
    uint64_t GetUpdateNanoseconds() const { return mUpdateNs.load(); }
    uint64_t GetRenderNanoseconds() const { return mRenderNs.load(); }
    uint64_t GetRenderCount() const { return mRenders.load(); }
    // Uniform values the last chunk was given, for inspection.
    struct TracerUniforms
    {
        float thickness = 0, glowSize = 0, feedbackWidth = 0, feedbackX0 = 0, feedbackX1 = 0, marginBottom = 0;
        int curveFeedback = 0, feedbackType = 0, looped = 0, bipolar = 0, stereo = 0;
    };
    TracerUniforms ComputeUniforms() const;

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    // Selected, the points are painted again.
    void SetSelected(bool selected) override;
    void PaintContent(juce::Graphics& g) override;
    void PaintDebugBounds(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void OpenGLContextCreated() override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // ---- parameters ----
    void UpdateViewFromModel(int paramId) override;
    virtual void UpdateFromParameter(int paramId);

    // ---- DraggablePoint::Owner ----
    void PointDragged(DraggablePoint* p, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint* p, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* p, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* p, int index, const juce::MouseEvent& e) override;
    void PointEntered(DraggablePoint* p, int index, const juce::MouseEvent& e) override;
    void PointExited(DraggablePoint* p, int index, const juce::MouseEvent& e) override;

    // ---- BendableSegment::Owner ----
    int GetPointPosition(int pointIndex) override;
    void CommitSegmentCurve(int index) override;
    void UpdateSegment(int index) override;
    void SegmentCurveReset(int index, bool reset) override;
    float GetMaxCurve() override { return mMaxTensionValue; }
    float GetMinCurve() override { return -mMaxTensionValue; }
    void OnSegmentDrag(BendableSegment* segment, int index, const juce::MouseEvent& e) override;
    void OnSegmentMouseDown(BendableSegment* segment, int index, const juce::MouseEvent& e) override;

protected:
    bool IsUpdatingFromParameter() const { return mUpdatingFromParameter; }
    void SetUpdatingFromParameter(bool on) { mUpdatingFromParameter = on; }
    int IdOf(std::size_t which) const { return GetOrderedId(which); }
    bool IsBound(std::size_t which) const { return GetOrderedId(which) != -1; }
    // The controller of an expected parameter; null when unbound.
    DeclarativeUI::IParameterController* ControllerOf(std::size_t which);
    // A new pair from the model joins the container, styled.
    void AdoptPair(PointAndSegment pair);

private:
    void handleAsyncUpdate() override;
    void ApplyScreen();
    void StyleNewPoint(DraggablePoint* point);
    uint32_t RoleColour(int index) const;
    bool IsFixedEnd(int index) const;
    void ClampMarkers();
    // Writes the sustain and loop-start indices to their parameters (those bound),
    // after an edit that moved the indices without going through their setters.
    void WriteMarkerParameters();
    int NearestPointIndex(float x) const;
    void PublishDisplayState();
    void PublishFeedback();
    void BuildDrawCursor();
    void UpdateLassoSelection(juce::Rectangle<float> area);
    void DeleteOnePoint(DraggablePoint* point);

    std::vector<unsigned char> mColumnTable;
    std::vector<unsigned char> mRowTable;
    unsigned mColumns = 16;
    unsigned mRows = 1;
    juce::MouseCursor mDrawCursor;
    std::unique_ptr<OpenGLRenderedSmartComponent> mContainer;
    // After the container: its points and segments go before it.
    FunctionPoints mPoints;
    DraggablePoint* mDraggedPoint = nullptr;
    bool mSwallowPress = false;
    std::vector<DraggablePoint*> mPointSelection;
    std::vector<BendableSegment*> mSegmentSelection;
    juce::Rectangle<float> mLasso;
    juce::Point<float> mLassoOrigin;
    bool mMenuOpen = false;
    std::optional<int> mPreviousDrawColumn;
    bool mBatch = false;
    bool mStroke = false;
    int mMode = kFree;
    int mSustainIndex = 0;
    int mLoopStartIndex = 0;
    uint32_t mSustainColour = 0xFFFFFFFFu;
    uint32_t mLoopStartColour = 0xFFFFFFFFu;
    bool mBipolar = false;
    int mDrawMode = 0;
    float mMaxTensionValue = 1000.0f;
    bool mUpdatingFromParameter = false;
    std::unique_ptr<LooperPin> mStartPin;
    std::unique_ptr<LooperPin> mEndPin;
    int mActivePin = -1;
    std::unique_ptr<boost::signals2::signal<void()>> mResetSignal;
    CopyBlockComponent* mCopyBlock = nullptr;
    // Offers "Save as..." in the background menu when present.
    MiniFileBrowser* mPresetBrowser = nullptr;
    std::string mBaseFolder;
    std::string mPresetRoot;
    std::vector<juce::Point<int>> mDragOrigins;

    // feedback, message thread
    float mFeedbackPhase[2] = {0.0f, 0.0f};
    int mFeedbackSegment[2] = {0, 0};

    // ---- display state shared with the OpenGL pass ----
    bool mPolylineDirty = true;
    uint64_t mPolylineBuilds = 0;
    std::mutex mDisplayMutex;
    std::vector<float> mPublishedVertices;  // guarded
    int mPublishedVertexCount = 0;           // guarded
    juce::Rectangle<float> mPublishedLasso;  // guarded
    uint64_t mPublishedVersion = 0;          // guarded
    std::vector<float> mRenderVertices;      // OpenGL thread only
    std::vector<OpenGLGraphicalUtility::Point> mRenderPoints;  // OpenGL thread only
    uint64_t mRenderVersion = ~uint64_t{0};  // OpenGL thread only
    std::atomic<float> mShownWidth{0.0f};
    std::atomic<float> mShownHeight{0.0f};
    std::atomic<float> mShownScale{1.0f};
    std::atomic<uint32_t> mShownCurveColour{0};
    std::atomic<bool> mShownBipolar{false};
    std::atomic<float> mFeedbackX0{0.0f};
    std::atomic<float> mFeedbackX1{0.0f};
    std::atomic<float> mFeedbackY0{0.0f};
    std::atomic<float> mFeedbackY1{0.0f};
    std::atomic<int> mShownSegment0{0};
    std::atomic<int> mShownSegment1{0};
    std::atomic<bool> mFeedbackOn{false};  // main segment number above 0
    std::atomic<uint64_t> mUpdateNs{0};
    std::atomic<uint64_t> mRenderNs{0};
    std::atomic<uint64_t> mRenders{0};
    float mTime = 0.0f;            // OpenGL thread only
    int64_t mPreviousFrameNs = 0;  // OpenGL thread only
};

}  // namespace Korvane::JuceKorvaneLib
