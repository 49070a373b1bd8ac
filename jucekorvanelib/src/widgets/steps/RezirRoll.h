#pragma once
// The step grid of the sequencer pages ("pianoroll"): rows by steps, where a
// note starts at a step and lasts a number of steps. The grids live in data
// parameters (a whole rows x steps array of floats each): the note lengths,
// and per note a first and second value (param1, param2). The roll also shows
// the sequencer's running state: one playback line per row, the length of
// each row (polyrhythm) and a shade over the roll while it is off.
// Mouse gestures change the grids through the edit operations below and write
// every grid back when the gesture ends.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

namespace Korvane::JuceKorvaneLib {

class RezirRoll : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum EditMode : int
    {
        kNone = 0,
        kResizeStart = 1,
        kResizeEnd = 2,
        kMove = 3,
        kTrackLength = 4,
        kParam1Drag = 5,
        kParam2Drag = 6,
        kLasso = 7,
        kFreeDraw = 8,
    };
    // Positions of the bound parameters in the expected names.
    enum ParamPosition : std::size_t
    {
        kIsRunning = 0,
        kCurrentStep = 1,
        kInStep = 2,
        kState = 3,
        kParam1State = 4,
        kParam2State = 5,
        kTrackLengthParam = 6,
        kPolyrhythm = 7,
        kOnOff = 8,
    };
    static const std::vector<std::string>& ExpectedParamNames();

    // Places the named parameters at their expected positions and checks the
    // mandatory ones and the sizes of the data parameters.
    RezirRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<int>& parameterIds, const std::vector<std::string>& parameterNames, unsigned rows,
              unsigned steps, bool edit);
    // From a ready list (its expected names given), without those checks.
    RezirRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const DeclarativeUI::ParamList& list, unsigned rows, unsigned steps, bool edit);
    ~RezirRoll() override;

    // "pianoroll"; "param-type" "float" makes the float-parameter roll.
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    void ReadAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared);

    // ---- own virtual operations ----
    virtual void WriteModelToParameters();
    virtual void NotifyEditedStep();
    virtual int GetParam1Scale() const { return 127; }
    virtual bool ChangeParam1By(int row, int column, float delta);
    virtual juce::Colour GetNoteColour(float param2) const;

    // ---- edit operations: true when handled (a refusal included) ----
    bool AddNote(int row, int column);
    bool DeleteNote(int row, int column, bool updateSelection);
    bool MoveNoteStart(int row, int column, int newColumn);
    bool SetNoteEnd(int row, int start, int lastColumn);
    bool SetNoteEndHalfStep(int row, int start, float end);
    bool MoveNote(int row, int column, int newRow, int newColumn, bool copy, float length);
    bool SetTrackLength(int row, int length);
    bool ChangeParam2By(int row, int column, float delta);
    bool SelectNotesInRect(int column, int row, int width, int height);
    int FindNoteStart(int row, int column) const;
    int FindNoteStartHalfStep(int row, float column) const;

    // ---- geometry ----
    std::pair<int, int> CellAt(float x, float y) const;
    std::pair<int, float> CellAtHalfStep(float x, float y) const;
    void UpdateEditMode(float x, float y);

    // ---- component ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void PaintContent(juce::Graphics& g) override;
    void Show() override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // ---- model ----
    unsigned GetRows() const { return mRows; }
    unsigned GetSteps() const { return mSteps; }
    float State(int row, int column) const { return mState[Index(row, column)]; }
    float Param1(int row, int column) const { return mParam1[Index(row, column)]; }
    float Param2(int row, int column) const { return mParam2[Index(row, column)]; }
    const std::vector<float>& GetStateGrid() const { return mState; }
    float GetTrackLength(int row) const { return mTrackLength[static_cast<std::size_t>(row)]; }
    float GetCurrentStep(int row) const { return mCurrentStep[static_cast<std::size_t>(row)]; }
    bool IsPolyrhythm() const { return mPolyrhythm; }
    bool IsOn() const { return mOnOff; }
    bool IsRunningFlag() const { return mIsRunning; }
    EditMode GetEditMode() const { return mEditMode; }
    std::pair<int, int> GetEditedCell() const { return {mEditedRow, mEditedColumn}; }
    std::pair<int, int> GetSelectedCell() const { return {mSelectedRow, mSelectedColumn}; }
    std::pair<int, int> GetHoverCell() const { return {mHoverRow, mHoverColumn}; }
    const std::vector<std::pair<int, int>>& GetSelection() const { return mSelection; }
    float GetCurrentLength() const { return mCurrentLength; }
    virtual bool HasParam1() const { return RoleId(kParam1State) != -1; }
    virtual bool HasParam2() const { return RoleId(kParam2State) != -1; }
    // The bound id of a parameter role, -1 when unbound.
    int RoleId(std::size_t role) const
    {
        return role < mRolePositions.size() && mRolePositions[role] >= 0
                   ? GetOrderedId(static_cast<std::size_t>(mRolePositions[role]))
                   : -1;
    }

    // The name of a note number: "C-2" for 0, "C3" for 60; empty outside 0..127.
    static std::string NoteName(int note);

    // Attributes (defaults as documented for the element).
    struct Attributes
    {
        juce::Colour bgDark{0xFF4C4C4Cu};
        juce::Colour bgLight{0xFF545454u};
        juce::Colour inactive{0xFF404040u};
        juce::Colour lines{0xFF404040u};
        juce::Colour steps{0xFF202020u};
        juce::Colour editedNote{0xFFFFFFFFu};
        juce::Colour trackLength{0xFFFFFFFFu};
        juce::Colour playbackLine{0xFFFF4040u};
        bool enableStepEdit = true;
        bool showParamInStep = false;
        bool showSelectedStep = true;
        bool showParam1AsNote = false;
        bool showParam2AsVelocity = false;
        bool resetParam2 = true;
        float param1Default = 0.0f;
        float param2Default = 0.0f;
        float param1Sensitivity = 0.004f;
        float param2Sensitivity = 0.004f;
        bool colorKeyRows = false;
        int colorKeyRowsOffset = 0;
        bool multiSelect = false;
        bool freeDraw = false;
        bool enableDragTopStep = true;
        bool halfSteps = false;
        int maxStepsPerColumn = 0;
        bool enableDelKey = false;
        bool enableSelectAll = false;
        bool enableNotesResizing = true;
        float newStepLength = 1.0f;
    };
    const Attributes& GetAttributes() const { return mAttr; }

protected:
    std::size_t Index(int row, int column) const
    {
        return static_cast<std::size_t>(row) * mSteps + static_cast<std::size_t>(column);
    }
    bool InGrid(int row, int column) const
    {
        return row >= 0 && column >= 0 && row < static_cast<int>(mRows) && column < static_cast<int>(mSteps);
    }
    // Sizes the grids (state 0) and the per-row vectors.
    void ResizeModel(unsigned rows, unsigned steps);
    void ResetEdit();
    int NoteStartsInColumn(int column) const;
    void SetEditedValue(int which, float x);
    void WriteGrid(std::size_t role, const std::vector<float>& grid);
    // Writes the grid of a role after a slot changed it.
    virtual void CommitGrid(std::size_t role);
    void WriteTrackLengths();
    bool IsSelected(int row, int column) const;
    float StepWidth() const;
    float RowHeight() const;

    // Where each role sits in the expected names (-1: the roll has none).
    std::array<int, 9> mRolePositions{0, 1, 2, 3, 4, 5, 6, 7, 8};
    bool mShiftHeld = false;
    unsigned mRows = 0;
    unsigned mSteps = 0;
    bool mEdit = false;
    std::vector<float> mState;
    std::vector<float> mParam1;
    std::vector<float> mParam2;
    std::vector<float> mTrackLength;
    std::vector<float> mCurrentStep;
    std::vector<float> mInStep;
    bool mPolyrhythm = false;
    bool mOnOff = true;
    bool mIsRunning = false;

    int mEditedRow = -1;
    int mEditedColumn = -1;
    int mColumnDelta = 0;
    int mRowDelta = 0;
    int mResizeDelta = 0;
    float mLengthAtDragStart = 0.0f;
    float mCurrentLength = 0.0f;
    int mSelectedRow = -1;
    int mSelectedColumn = -1;
    int mHoverRow = -1;
    int mHoverColumn = -1;
    std::vector<std::pair<int, int>> mSelection;
    int mLassoColumn = 0;
    int mLassoRow = 0;
    int mLassoWidth = 0;
    int mLassoHeight = 0;
    EditMode mEditMode = kNone;
    float mParam1AtDragStart = -1.0f;
    float mParam2AtDragStart = -1.0f;
    juce::Point<int> mScreenPositionAtDown;
    juce::Point<float> mDownPosition;

    Attributes mAttr;

    boost::signals2::signal<void(int)> mEditedNoteOn;
    boost::signals2::signal<void(double)> mEditedLength;
    boost::signals2::signal<void(double)> mEditedParam1;
    boost::signals2::signal<void(double)> mEditedParam2;
    boost::signals2::signal<void(const std::string&)> mEditedStepInfo;
    boost::signals2::signal<void(int)> mCurrentStepChanged;

private:
    void CheckMandatoryParameters();
    void RegisterSignalsAndSlots();
    void PaintNote(juce::Graphics& g, int row, int column, float length, float param2, const std::string& label,
                   bool labelLeft);
};

}  // namespace Korvane::JuceKorvaneLib
