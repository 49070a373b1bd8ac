#pragma once
// The free rezir roll ("freepianoroll"): notes with free start times and
// lengths on a step grid, one row per MIDI pitch, kept whole in one data
// parameter ("Data", the count and 12-byte records of up to N notes). Notes
// are selected, drawn, moved, resized, copied and transposed with the mouse
// and the keyboard; every edit works on a copy of the notes, ends in the same
// clean-up (sort, removal of the notes marked for deletion, scale snapping)
// and writes the whole block. A velocity roll and a range display follow
// and edit the notes through FreeRezirRollListener. The notes live in four
// fixed blocks inside the widget: no edit allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/rolls/FreeRezirRollNotes.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

namespace DeclarativeUI {
class SShared;
}

template <std::size_t N>
class FreeRezirRoll;

// A widget that follows a roll's notes and range and may edit them.
template <std::size_t N>
class FreeRezirRollListener
{
public:
    FreeRezirRollListener() = default;
    FreeRezirRollListener(const FreeRezirRollListener&) = delete;
    FreeRezirRollListener& operator=(const FreeRezirRollListener&) = delete;
    // A listener destroyed before its roll leaves the roll's list.
    virtual ~FreeRezirRollListener();

    // The roll's shown notes changed (the committed ones, or the edit copy
    // while a gesture runs).
    virtual void OnNotesChanged(const FreeRezirRollNotes<N>& notes) = 0;
    // The roll's range (or the range a gesture previews) changed.
    virtual void OnRangeChanged(float start, float end) = 0;

    // The roll's range, told to the roll's other listeners; nothing unattached.
    void SetRollRange(float start, float end);
    // The roll shows these notes as its edit copy; nothing unattached.
    void SetRollEditedNotes(const FreeRezirRollNotes<N>& notes);

    FreeRezirRoll<N>* GetRoll() const { return mRoll; }
    // Attaches to the component of that name when it is a roll of the same
    // capacity; else stays unattached.
    void AttachToRollNamed(const std::string& name, const DeclarativeUI::SShared& shared);
    void AttachToRoll(FreeRezirRoll<N>* roll);

private:
    friend class FreeRezirRoll<N>;
    FreeRezirRoll<N>* mRoll = nullptr;
};

template <std::size_t N>
class FreeRezirRoll : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public juce::Timer
{
public:
    using Notes = FreeRezirRollNotes<N>;
    using Listener = FreeRezirRollListener<N>;
    static constexpr std::size_t kDataSize = FreeRezirRollData::kBlockSize<N>;
    // Indexes of the expected parameter names.
    enum Param : std::size_t
    {
        kIsRunning = 0,
        kPosition,
        kData,
        kTrackLength,
        kScale,
        kScaleMode,
        kParamCount
    };
    enum EditMode : int32_t
    {
        kNone = 0,
        kLeftEdge,
        kRightEdge,
        kMove,
        kLasso,
        kShiftClick,
        kVelocity
    };
    static constexpr uint32_t kCursorPeriodMs = 40;

    struct Colours
    {
        juce::Colour bgDark{0xff4c4c4c};
        juce::Colour bgLight{0xff545454};
        juce::Colour inactive{0xff404040};
        juce::Colour lines{0xff404040};
        juce::Colour notes{0xff202020};
        juce::Colour editedNote{0xffffffff};
        juce::Colour trackLength{0xffffffff};
        juce::Colour playbackLine{0xffff4040};
        juce::Colour cursor{0xffffffff};
    };

    // Throws CException when the "Data" parameter is not kDataSize bytes.
    FreeRezirRoll(const std::string& name, const DeclarativeUI::ParamList& params, uint32_t rows,
                  uint32_t trackMaxLength, int32_t minMidiNote);
    ~FreeRezirRoll() override;

    // "freepianoroll": "rows-count", "min-midi-note", "track-max-length",
    // "param" and the colours.
    static FreeRezirRoll* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // ---- the model ----
    const Notes& GetCommittedNotes() const { return mNotes; }
    // What the roll shows: the edit copy while the edit flag is set.
    const Notes& GetShownNotes() const { return mEditFlag ? mEdit : mNotes; }
    Notes& ShownNotes() { return mEditFlag ? mEdit : mNotes; }
    uint32_t GetRows() const { return mRows; }
    uint32_t GetTrackMaxLength() const { return mTrackMaxLength; }
    int32_t GetMinMidiNote() const { return mMinNote; }
    int32_t GetTrackLength() const { return mTrackLength; }
    int32_t GetScale() const { return mScale; }
    int32_t GetScaleMode() const { return mScaleMode; }
    bool IsRunning() const { return mRunning; }
    float GetPlayPosition() const { return mPlayPosition; }
    std::pair<float, float> GetRange() const { return {mRangeStart, mRangeEnd}; }
    std::pair<float, float> GetShownRange() const
    {
        return mPreviewFlag ? std::pair<float, float>{mPreviewStart, mPreviewEnd}
                            : std::pair<float, float>{mRangeStart, mRangeEnd};
    }
    bool IsEditing() const { return mEditFlag; }
    int32_t GetEditMode() const { return mEditMode; }
    int32_t GetHotNote() const { return mHotNote; }
    const Colours& GetColours() const { return mColours; }
    Colours& GetColours() { return mColours; }
    const std::vector<Listener*>& GetListeners() const { return mListeners; }
    const std::array<uint8_t, kDataSize>& GetDataBuffer() const { return mBlock; }

    // ---- operations of the editing and the listeners ----
    void CommitNotes(const Notes& notes);
    void SnapNoteToScale(std::size_t index, Notes& notes) const;
    void SnapAllToScale();
    void RemoveMarkedNotes(uint32_t count);
    void DeselectAll(float step);
    void FitRangeToSelection(float& start, float& end, bool selectionOnly);
    void CommitEditCopy();
    void ResetKeyboardAnchor();
    bool MoveSelected(float timeShift, int pitchShift);
    void ResizeSelected(float lengthChange, bool resolve);
    void LassoSelect(float x, float y, float w, float h);
    void ResolveOverlaps(std::size_t index);
    void CreateNoteAt(float step, float row);
    void DeleteSelected();
    void CopySelection();
    void Paste(bool deselect);
    void Duplicate();
    void Transpose(int semitones);
    void Legato();
    void ApplyScale();
    void Clear();
    // Replaces the notes with those of a standard MIDI file; errors go to the
    // editor's message popup and leave the notes as they were.
    void LoadMidiFile(const std::string& path);
    // The text of the last import error, empty after a good import.
    const std::string& GetLastImportError() const { return mLastImportError; }

    // The steps and rows of a point (rows counted from the bottom).
    float StepAt(float x) const;
    float RowAt(float y) const;
    float StepWidth() const;
    float RowHeight() const;

    // The listeners of the roll (attached widgets, not owned).
    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    // Listener operations of the roll, for its listeners.
    void SetRangeFromListener(Listener* from, float start, float end);
    void SetEditedNotesFromListener(Listener* from, const Notes& notes);
    // What a velocity roll does at its mouse up: the notes become the
    // committed notes and are written.
    void TakeNotesFromListener(Listener* from, const Notes& notes);

    virtual juce::Colour GetNoteColour(float velocityFraction) const;

    // ---- component ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // The build context whose root holds the message popup (creation).
    void SetSharedContext(DeclarativeUI::SShared* shared) { mShared = shared; }
    void SetRootComponent(DeclarativeUI::SmartComponent* root) { mRoot = root; }

private:
    // Holds the host edit gesture open over the commits of one user action.
    class GestureScope;
    friend class GestureScope;

    void NotifyRange(float start, float end);
    void NotifyNotes(const Notes& notes);
    void HitTest(const juce::MouseEvent& e);
    float SnapDrag(float t, float referenceFraction, bool move);
    void RepaintStrip(float step);
    void ShowImportError(const std::string& text);
    void ApplyKey();
    int ParamIndexOf(int paramId) const;
    void BeginCommitGesture();
    void EndCommitGesture();

    Colours mColours;
    uint32_t mRows = 128;
    uint32_t mTrackMaxLength = 32;
    int32_t mMinNote = 0;

    Notes mNotes;
    Notes mEdit;
    Notes mClipboard;
    Notes mPreviousEdit;
    std::array<uint8_t, kDataSize> mBlock{};

    bool mEditFlag = false;
    bool mRunning = false;
    float mPlayPosition = 0.0f;
    int32_t mTrackLength = 0;
    int32_t mScale = 0;
    int32_t mScaleMode = 0;
    float mRangeStart = 0.0f, mRangeEnd = 0.0f;
    float mPreviewStart = 0.0f, mPreviewEnd = 0.0f;
    bool mPreviewFlag = false;
    int32_t mEditMode = kNone;
    int32_t mHotNote = -1;
    float mDownStep = 0.0f, mDownRow = 0.0f;
    float mDownY = 0.0f;
    bool mDragStarted = false;
    bool mNoSnap = false;
    float mLassoX = 0.0f, mLassoY = 0.0f, mLassoW = 0.0f, mLassoH = 0.0f;

    // Clipboard and keyboard edits.
    float mClipboardSpan = 0.0f;
    int32_t mAnchor = -1;
    float mAnchorFraction = 0.0f;
    bool mOnGrid = false;
    float mKeyTime = 0.0f;
    int32_t mKeyPitch = 0;
    float mKeyLength = 0.0f;

    std::vector<Listener*> mListeners;
    std::unique_ptr<boost::signals2::signal<void(int)>> mHoveredNoteSignal;
    DeclarativeUI::SShared* mShared = nullptr;
    DeclarativeUI::SmartComponent* mRoot = nullptr;
    MessagePopup* mPopup = nullptr;
    std::string mLastImportError;
    int32_t mGestureDepth = 0;
    bool mGestureOpen = false;
};

extern template class FreeRezirRollListener<1024>;
extern template class FreeRezirRoll<1024>;

}  // namespace Korvane::JuceKorvaneLib
