/*
 * Declares an envelope editor whose points live in parameters, joining the point-editing interface
 * with the parameter-binding one. Parameters are addressed by their position in one ordered id
 * list, and separate fields hold the position of each role. The interface works in two directions:
 * the Write methods carry the editor's points, curves and randomness to the model, and
 * UpdateViewFromModel takes changes back in. Display status, grid and playback state sit beside
 * this as plain fields.
 */
#pragma once
// The parameter-bound multipoint envelope editor ("multisegment"): points,
// curves and randomness are instrument parameters, found by their place in
// the element's parameter list or by role names; with a snap grid, linked or
// pinned end points, a playback marker and a display status that lets
// several editors be stacked with one of them editable.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/envelopes/IMultiPointEnvelopeEditor.h"

namespace Korvane::JuceKorvaneLib {

// A forward declaration is enough because the class holds only a pointer to this type.
class IUndoSystem;

class BasicMultiPointEnvelopEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled
{
public:
    // The inert segment of editors whose segments do not bend.
    class NotBendableSegment : public IMultiPointEnvelopeEditor::BendableSegment
    {
    public:
        // The segment is still a BendableSegment, so CreateSegment can return it wherever a
        // bendable one is expected.
        NotBendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);
        // The empty bodies replace the inherited handlers, which are not called from here, so
        // hovering, dragging or double clicking has no effect through this object.
        void mouseEnter(const juce::MouseEvent&) override {}
        void mouseExit(const juce::MouseEvent&) override {}
        void mouseDown(const juce::MouseEvent&) override {}
        void mouseDrag(const juce::MouseEvent&) override {}
        void mouseUp(const juce::MouseEvent&) override {}
        void mouseDoubleClick(const juce::MouseEvent&) override {}
        void PaintContent(juce::Graphics&) override {}
    };

    // Display status: background, display, highlight, edit.
    enum Status { kBackground = 0, kDisplay = 1, kHighlight = 2, kEdit = 3 };

    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    BasicMultiPointEnvelopEditor(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int>& ids);
    ~BasicMultiPointEnvelopEditor() override;

    // ---- model ----
    int GetPointCountFromModel() override;
    float GetPointX(int index) override;
    float GetPointY(int index) override;
    float GetSegmentCurve(int index) override;
    float GetPointRandomX(int index) override;
    float GetPointRandomY(int index) override;
    float PixelToPointX(int px, int previous) override;
    float PixelToPointY(int py) override;
    // Both pixel conversions take the index of an existing point, not a coordinate, while the
    // opposite direction takes raw pixels.
    int PointXToPixel(int index) override;
    int PointYToPixel(int index) override;
    // The Write methods receive an index but no value. What is written has to be in the editor
    // already, so change the point first and write it afterwards.
    void WritePointToModel(int index) override;
    void WritePointCountToModel() override;
    void WriteSegmentCurveToModel(int index) override;
    void WritePointRandomToModel(int index) override;
    void WriteAddedPointToModel(int index) override;
    void WriteRemovedPointToModel(int index) override;
    void OnPointAdded(int index) override;
    void OnPointRemoved(int index) override;
    bool CanRemoveLastPoint() override;

    void InitFromXML(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                     DeclarativeUI::SShared& shared) override;
    void MovePoint(int px, int py, int index, bool notify, bool relative) override;
    void SelectPoint(int index, bool notify) override;
    // Writes the selected index to the "Edited Point" parameter when it differs.
    void WriteEditedPoint();
    void UpdatePointPosition(int index) override;
    void UpdateCurveFromSegment(int index) override;
    void NotifyPointMoved(int index) override;
    void SetBipolar(bool bipolar) override;
    int ClampPointPixelX(int index, int px, bool relative) override;
    int ClampPointPixelY(int index, int py) override;
    // The unique_ptr hands ownership of the new segment to the caller.
    std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int index) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    virtual float GetParamValueById(int id);
    virtual void BuildParamIndexLists();
    virtual void SetStatus(int status);
    virtual void SendLastPointPosition();

    void UpdateViewFromModel(int paramId) override;
    void PaintContent(juce::Graphics& g) override;

    // ---- reading for tests and features ----
    int GetStatus() const { return mStatus; }
    int GetGridColumns() const { return mGridColumns; }
    int GetGridRows() const { return mGridRows; }
    bool IsSnapActive() const { return mSnapActive; }
    int GetPlaybackSegment() const { return mPlaybackSegment; }
    float GetPlaybackPosition() const { return mPlaybackPosition; }
    // The marker's centre, when one is drawn.
    std::optional<juce::Point<float>> GetPlaybackMarker() const;
    // Parameter id at a place of the list, -1 when absent.
    int IdAt(int position) const;
    // Keeps the bare pointer and nothing more: a second call replaces the first pointer without
    // deleting its object, and null is the state before any call.
    void SetUndoSystem(IUndoSystem* undo) { mUndoSystem = undo; }
    void SetGridSize(double x);

    float mMagnetism = 0.2f;
    // These lists and the fields ending in Pos hold positions in the id list, not parameter ids.
    // Pass them through IdAt to get an id.
    std::vector<int> mPointParamPositions;
    std::vector<int> mCurveParamPositions;
    std::vector<int> mRandomParamPositions;
    // Position 0 is a real place in the list, so an absent role is marked by -1. Test with >= 0,
    // not for non-zero.
    int mPointCountPos = -1;
    int mEditedPointPos = -1;
    int mEditedXPos = -1;
    int mEditedYPos = -1;
    int mPlaybackSegmentPos = -1;
    int mPlaybackPositionPos = -1;
    int mBipolarPos = -1;
    int mAddedPointPos = -1;
    int mRemovedPointPos = -1;
    int mLinkPos = -1;
    int mScalePos = -1;
    int mSnapPos = -1;
    bool mInvertLink = false;
    float mGridAlpha = 0.08f;
    float mSnapFactor = 2.5f;
    float mQuarterLineFactor = 2.8f;
    int mPlaybackSegment = 0;
    float mPlaybackPosition = 0.0f;
    bool mLinkFirstAndLast = false;
    bool mZeroFirstAndLast = false;
    bool mSnapActive = false;
    // The grid counts start at -1, which keeps "not set" distinct from a count of 0.
    int mGridColumns = -1;
    int mGridRows = -1;
    bool mShowGrid = true;
    bool mZeroLastLevel = false;
    bool mUpdatingParamBlock = false;
    bool mFeedbackAsLine = false;
    std::string mSustainPointImage;
    int mEditorIndex = 1;
    // The field is public and an int, so assigning it directly bypasses the virtual SetStatus and
    // whatever a derived class does there.
    int mStatus = kEdit;
    // A default juce::Colour is transparent black, so these draw nothing visible until they are
    // given a value.
    juce::Colour mEditColour, mDisplayColour, mHighlightColour;

protected:
    float ValueAt(int position);
    int DiscreteIndexAt(int position);
    void WriteAt(int position, float value);
    // Index i as the normalized value i / (N - 1).
    float IndexValue(int index) const;
    int PositionOf(int id) const;
    float SnapX(float px) const;
    void PlacePoint(int index);
    juce::Rectangle<int> MarkerArea() const;
    bool SuppressWriteBack() const;

    std::vector<int> mIds;
    std::vector<std::string> mNames;
    // The reverse of mIds, from id to position. It has room for one position per id, so an id
    // listed twice cannot have both of its places recorded here.
    std::unordered_map<int, int> mPositionOfId;
    IUndoSystem* mUndoSystem = nullptr;
    // Boost signals cannot be copied, which makes the editor itself non-copyable. Connected slots
    // run synchronously, inside the call that emits.
    boost::signals2::signal<void(double)> mSendLastPtPosition;
    boost::signals2::signal<void(int)> mIsFirstPointSelected;
    boost::signals2::signal<void(int)> mIsLastPointSelected;
};

}  // namespace Korvane::JuceKorvaneLib
