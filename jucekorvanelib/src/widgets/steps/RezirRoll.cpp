/*
 * Shows and edits a grid of notes, rows by steps, with two optional value grids beside it.
 * UpdateViewFromModel copies parameter data into the grids, and the edit methods change those
 * copies until they are sent back. A note is stored as its length in steps in its first cell, and
 * FindNoteStart leads from a covered cell to that cell. mouseMove picks the edit mode, mouseDown
 * records the cell, mouseDrag gathers deltas that PaintContent previews for moves and resizes, and
 * mouseUp applies them and writes all grids.
 */
#include "jucekorvanelib/widgets/steps/RezirRoll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/Midi/MidiNoteNames.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/steps/RezirRollWithFloatParams.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kRollSource = "jucekorvanelib/src/widgets/RezirRoll";

DeclarativeUI::ParamList MakeList(DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int>& ids, const std::vector<std::string>& names)
{
    DeclarativeUI::ParamList list;
    list.expectedNames = RezirRoll::ExpectedParamNames();
    list.names = names;
    list.ids = ids;
    list.generator = generator;
    return list;
}

// The fallback serves only a missing attribute. Text that is no number gives 0 through atoi, and a
// negative number is raised to 0, so "-3" and "abc" both give 0.
unsigned PlainUnsigned(const XmlNode* node, const XmlNode* style, const char* name, unsigned fallback)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return fallback;
    return static_cast<unsigned>(std::max(0, std::atoi(DeclarativeUI::AttributeText(a).c_str())));
}

// Compares bits, not numbers: 0.0 and -0.0 count as different. A block of another size is never
// the same.
bool SameBytes(const std::vector<float>& v, DeclarativeUI::DataView data)
{
    return static_cast<std::size_t>(data.size) == v.size() * sizeof(float) &&
           (v.empty() || std::memcmp(v.data(), data.data, v.size() * sizeof(float)) == 0);
}

// Never resizes v: a block of the wrong size or a null pointer leaves it as it was and returns
// false. The grids therefore keep the size that ResizeModel gave them, on which cell indexing
// depends.
bool CopyBytes(std::vector<float>& v, DeclarativeUI::DataView data)
{
    if (static_cast<std::size_t>(data.size) != v.size() * sizeof(float) || data.data == nullptr)
        return false;
    if (!v.empty())
        std::memcpy(v.data(), data.data, v.size() * sizeof(float));
    return true;
}

int Ceil(float v)
{
    return static_cast<int>(std::ceil(v));
}

}  // namespace

const std::vector<std::string>& RezirRoll::ExpectedParamNames()
{
    // The order is the role numbering: kIsRunning to kOnOff are used as positions in this list, as
    // in ExpectedParamNames()[i]. A name moved here needs the same move in the roles.
    static const std::vector<std::string> names = {
        "IsRunning",          "PositionPointerCurrentStep", "PositionPointerInStep",
        "SequencerState",     "SequencerParam1State",       "SequencerParam2State",
        "TrackLength",        "SequencerPolyrhythm",        "OnOff"};
    return names;
}

RezirRoll::RezirRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int>& parameterIds, const std::vector<std::string>& parameterNames,
                     unsigned rows, unsigned steps, bool edit)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, MakeList(generator, parameterIds, parameterNames)),
      mEdit(edit)
{
    // The model is sized first because CheckMandatoryParameters works out the expected byte counts
    // from mRows and mSteps. A limit per column equal to the row count means no limit, since
    // AddNote tests the limit only when it is below mRows.
    ResizeModel(rows, steps);
    mAttr.maxStepsPerColumn = static_cast<int>(rows);
    CheckMandatoryParameters();
    RegisterSignalsAndSlots();
}

// Takes a ready parameter list and, unlike the other constructor, does not run
// CheckMandatoryParameters. A caller that needs roles or data sizes checked has to do it itself.
RezirRoll::RezirRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamList& list, unsigned rows, unsigned steps, bool edit)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, list), mEdit(edit)
{
    ResizeModel(rows, steps);
    mAttr.maxStepsPerColumn = static_cast<int>(rows);
    RegisterSignalsAndSlots();
}

RezirRoll::~RezirRoll() = default;

DeclarativeUI::SmartComponent* RezirRoll::Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    std::string type = "data";
    if (const XmlAttribute* a = FindAttribute("param-type", node, style))
        type = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    // The float variant builds its own object from the node, so the choice is made before any data
    // parameter is looked up here.
    if (type == "float")
        return RezirRollWithFloatParams::Create(node, name, shared);
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const unsigned rows = PlainUnsigned(node, style, "rows-count", 4);
    const unsigned steps = PlainUnsigned(node, style, "steps-count", 32);
    const bool edit = GetBoolAttribute("edit", node, style, false, shared.mNumericConstants);
    // ReadAttributes can throw on clashing attributes; until release() the unique_ptr frees the
    // half-configured roll. After that the caller owns the raw pointer.
    std::unique_ptr<RezirRoll> roll(
        new RezirRoll(name, shared.mControllerGenerator, params.ids, params.titles, rows, steps, edit));
    roll->ReadAttributes(node, style, shared);
    return roll.release();
}

void RezirRoll::ReadAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    const auto& n = shared.mNumericConstants;
    // The helpers pass each field's present value as the fallback, so the defaults are whatever
    // mAttr held before the call.
    auto colour = [&](const char* a, juce::Colour& c) { c = AColour::GetColourAttribute(a, node, style, c, shared); };
    auto boolean = [&](const char* a, bool& b) { b = GetBoolAttribute(a, node, style, b, n); };
    auto real = [&](const char* a, float& f) {
        f = GetAttributeValue<float>(a, node, style, f, n, std::numeric_limits<float>::max());
    };
    colour("bg-dark", mAttr.bgDark);
    colour("bg-light", mAttr.bgLight);
    colour("col-inactive-color", mAttr.inactive);
    colour("lines-color", mAttr.lines);
    colour("steps-color", mAttr.steps);
    colour("edited-note-color", mAttr.editedNote);
    colour("track-length-color", mAttr.trackLength);
    colour("playback-line-color", mAttr.playbackLine);
    boolean("enable-step-edit", mAttr.enableStepEdit);
    boolean("show-param-in-step", mAttr.showParamInStep);
    boolean("show-selected-step", mAttr.showSelectedStep);
    boolean("show-param1-as-note", mAttr.showParam1AsNote);
    boolean("show-param2-as-velocity", mAttr.showParam2AsVelocity);
    boolean("reset-param2", mAttr.resetParam2);
    real("param1-default-val", mAttr.param1Default);
    real("param2-default-val", mAttr.param2Default);
    real("param1-sensitivity", mAttr.param1Sensitivity);
    real("param2-sensitivity", mAttr.param2Sensitivity);
    boolean("color-key-rows", mAttr.colorKeyRows);
    mAttr.colorKeyRowsOffset =
        GetAttributeValue<int>("color-key-rows-offset", node, style, mAttr.colorKeyRowsOffset, n, INT32_MAX);
    boolean("multi-select", mAttr.multiSelect);
    boolean("free-draw", mAttr.freeDraw);
    boolean("enable-drag-top-step", mAttr.enableDragTopStep);
    boolean("length-in-half-steps", mAttr.halfSteps);
    // The fallback is the row count set by the constructor, so without the attribute a column may
    // hold a note in each row.
    mAttr.maxStepsPerColumn =
        GetAttributeValue<int>("max-steps-per-column", node, style, mAttr.maxStepsPerColumn, n, INT32_MAX);
    boolean("enable-del-key", mAttr.enableDelKey);
    // Selecting all fills mSelection, which is meant for multi-select, so the option stays off
    // without it.
    mAttr.enableSelectAll = mAttr.multiSelect && GetBoolAttribute("enable-select-all", node, style, false, n);
    boolean("enable-notes-resizing", mAttr.enableNotesResizing);
    real("new-step-length", mAttr.newStepLength);
    if (mAttr.freeDraw && mAttr.multiSelect)
        throw CException(GetName() + " : can't have both free-draw mode and multiselect", kRollSource, __LINE__);
    // As the limit falls back to the row count, a free-draw roll with more than one row must set
    // max-steps-per-column to 1 explicitly. With 4 rows and no such attribute, 4 > 1 throws here.
    if (mAttr.freeDraw && mAttr.maxStepsPerColumn > 1)
        throw CException(GetName() + " : can't be both polyphonic and free-draw mode", kRollSource, __LINE__);
    // JUCE sends key presses to the component with keyboard focus, so focus is asked for only when
    // keyPressed has something to handle.
    setWantsKeyboardFocus(mAttr.enableDelKey || mAttr.enableSelectAll);
}

// Discards all notes and values. Both value grids get full size even when their parameters are
// absent, so the edit methods can write to them without leaving the vectors.
void RezirRoll::ResizeModel(unsigned rows, unsigned steps)
{
    mRows = rows;
    mSteps = steps;
    const std::size_t cells = static_cast<std::size_t>(rows) * steps;
    mState.assign(cells, 0.0f);
    mParam1.assign(cells, 0.0f);
    mParam2.assign(cells, 0.0f);
    mTrackLength.assign(rows, static_cast<float>(steps));
    // Step -1 puts the playback line left of the visible grid until a position arrives.
    mCurrentStep.assign(rows, -1.0f);
    mInStep.assign(rows, 0.0f);
}

void RezirRoll::CheckMandatoryParameters()
{
    for (std::size_t i = kIsRunning; i <= kState; ++i)
        if (GetOrderedId(i) == -1)
            throw CException("Rezir Roll : unable to find mandatory parameter(s) : IsRunning, "
                             "PositionPointerCurrentStep, PositionPointerInStep, SequencerState",
                             kRollSource, __LINE__);
    // One float per cell: 4 rows by 32 steps need 512 bytes. SequencerState has to exist, as
    // tested above, while the two value grids are checked only if they are bound.
    const int32_t gridBytes = static_cast<int32_t>(mRows * mSteps * sizeof(float));
    for (std::size_t i = kState; i <= kParam2State; ++i) {
        const int id = GetOrderedId(i);
        if (id != -1 && GetParameterController(id)->GetDataSize() != gridBytes)
            throw CException("Rezir Roll : Parameter " + ExpectedParamNames()[i] + " expected size is " +
                                 std::to_string(gridBytes),
                             kRollSource, __LINE__);
    }
    // Without the polyrhythm role, track length and positions may be plain values shared by all
    // rows, and UpdateViewFromModel accepts both forms. With it, each must be a block with one
    // float per row, so 4 rows need 16 bytes.
    if (RoleId(kPolyrhythm) == -1)
        return;
    if (RoleId(kTrackLengthParam) == -1)
        throw CException("Rezir Roll Polyrhythm : Parameter TrackLength mandatory", kRollSource, __LINE__);
    const int32_t rowBytes = static_cast<int32_t>(mRows * sizeof(float));
    for (std::size_t i : {static_cast<std::size_t>(kTrackLengthParam), static_cast<std::size_t>(kCurrentStep),
                          static_cast<std::size_t>(kInStep)})
        if (GetParameterController(GetOrderedId(i))->GetDataSize() != rowBytes)
            throw CException("Rezir Roll : Parameter " + ExpectedParamNames()[i] + " expected size is " +
                                 std::to_string(rowBytes),
                             kRollSource, __LINE__);
}

void RezirRoll::RegisterSignalsAndSlots()
{
    RegisterSignal<void(int)>("CurrentEditedNoteOn", &mEditedNoteOn);
    RegisterSignal<void(double)>("CurrentEditedLength", &mEditedLength);
    RegisterSignal<void(double)>("CurrentEditedParam1", &mEditedParam1);
    RegisterSignal<void(double)>("CurrentEditedParam2", &mEditedParam2);
    RegisterSignal<void(const std::string&)>("CurrentEditedStepInfo", &mEditedStepInfo);
    RegisterSignal<void(int)>("CurrentStepChanged", &mCurrentStepChanged);
    // The slots ignore their first argument. The number passed to SetEditedValue picks the target:
    // 0 for the length, 1 for param1, 2 for param2.
    RegisterSlot<void(int, float)>("CurrentEditedLengthChanged",
                                   std::function<void(int, float)>([this](int, float x) { SetEditedValue(0, x); }));
    RegisterSlot<void(int, float)>("CurrentEditedParam1Changed",
                                   std::function<void(int, float)>([this](int, float x) { SetEditedValue(1, x); }));
    RegisterSlot<void(int, float)>("CurrentEditedParam2Changed",
                                   std::function<void(int, float)>([this](int, float x) { SetEditedValue(2, x); }));
    RegisterSlot<void(double, int)>("Param1TrackChanged", std::function<void(double, int)>([this](double x, int row) {
        if (!HasParam1() || row < 0 || row >= static_cast<int>(mRows))
            return;
        // The value goes into every column of the row, with or without a note, and the grid is
        // then sent once.
        for (unsigned c = 0; c < mSteps; ++c)
            mParam1[Index(row, static_cast<int>(c))] = static_cast<float>(x);
        CommitGrid(kParam1State);
    }));
}

// ------------------------------------------------------------------ model

void RezirRoll::ResetEdit()
{
    // -1 marks "no cell", which InGrid and FindNoteStart reject, so an edit call with these values
    // does nothing. A current length of 0 also stops PaintContent from drawing the edited-note
    // outline.
    mEditedRow = -1;
    mEditedColumn = -1;
    mColumnDelta = 0;
    mRowDelta = 0;
    mResizeDelta = 0;
    mCurrentLength = 0.0f;
}

void RezirRoll::UpdateViewFromModel(int paramId)
{
    bool any = false;
    bool changed = false;
    // The loop does not stop at the first match, so a parameter bound to two roles updates both.
    // Unbound roles have id -1 and are skipped.
    for (std::size_t pos = 0; pos <= kOnOff; ++pos) {
        if (paramId == -1 || RoleId(pos) != paramId)
            continue;
        any = true;
        DeclarativeUI::IParameterController* c = GetParameterController(paramId);
        const float value = c->GetValue();
        switch (pos) {
        case kIsRunning: mIsRunning = value >= 0.5f; changed = true; break;
        case kCurrentStep:
        case kInStep: {
            std::vector<float>& v = pos == kCurrentStep ? mCurrentStep : mInStep;
            bool moved = false;
            if (c->IsData()) {
                const DeclarativeUI::DataView data = c->GetData();
                // Position data is compared first, so a repeated block causes neither a signal nor
                // a repaint from this case.
                if (!SameBytes(v, data))
                    moved = CopyBytes(v, data);
            } else {
                // A plain position is normalized over the step indices: with 32 steps, value 1
                // becomes step 31. The position within a step is already a fraction and is used as
                // it comes.
                const float each = pos == kCurrentStep
                                       ? value * static_cast<float>(mSteps > 0 ? mSteps - 1 : 0)
                                       : value;
                for (float& f : v)
                    if (f != each) {
                        moved = true;
                        f = each;
                    }
            }
            if (!moved)
                break;
            changed = true;
            // The signal reports the step of row 0, even when the rows run at different positions.
            if (pos == kCurrentStep && !mCurrentStep.empty())
                mCurrentStepChanged(static_cast<int>(mCurrentStep[0]));
            break;
        }
        case kState:
            // New notes from outside end the current edit, because the edited cell may no longer
            // hold the note that the deltas and length describe.
            if (c->IsData() && CopyBytes(mState, c->GetData())) {
                ResetEdit();
            }
            changed = true;
            break;
        case kParam1State: CopyBytes(mParam1, c->GetData()); changed = true; break;
        case kParam2State: CopyBytes(mParam2, c->GetData()); changed = true; break;
        case kTrackLengthParam:
            if (c->IsData()) {
                CopyBytes(mTrackLength, c->GetData());
            } else {
                // Value 0 stands for length 1, hence the added 1. With 32 steps and no discrete
                // values, 0.5 gives round(15.5) + 1 = 17 and 1 gives 32. A parameter with discrete
                // values uses its own count for the scale.
                const int n = c->GetNbValues();
                const float scale = static_cast<float>(n > 1 ? n - 1 : (mSteps > 0 ? mSteps - 1 : 0));
                const float length = std::round(value * scale) + 1.0f;
                std::fill(mTrackLength.begin(), mTrackLength.end(), length);
            }
            changed = true;
            break;
        case kPolyrhythm:
            mPolyrhythm = value >= 0.5f;
            // When polyrhythm is off the rows must share one length, and the longest wins: 16 and
            // 12 both become 16. The result is then written back so that the parameter agrees with
            // the view.
            if (!mPolyrhythm && !mTrackLength.empty()) {
                const float longest = *std::max_element(mTrackLength.begin(), mTrackLength.end());
                std::fill(mTrackLength.begin(), mTrackLength.end(), longest);
            }
            WriteModelToParameters();
            changed = true;
            break;
        case kOnOff: mOnOff = value >= 0.5f; changed = true; break;
        default: break;
        }
    }
    if (any && changed)
        repaint();
}

void RezirRoll::WriteGrid(std::size_t position, const std::vector<float>& grid)
{
    // An unbound role is skipped, so callers can pass optional grids without testing for them.
    const int id = RoleId(position);
    if (id == -1)
        return;
    // The view points at the vector's own memory and counts bytes, not floats.
    GetParameterController(id)->SetDataFromGui(
        {reinterpret_cast<const uint8_t*>(grid.data()), static_cast<int32_t>(grid.size() * sizeof(float))}, false);
}

// Any role other than the state and param1 sends mParam2, so pass only the three grid roles.
void RezirRoll::CommitGrid(std::size_t role)
{
    WriteGrid(role, role == kState ? mState : role == kParam1State ? mParam1 : mParam2);
}

void RezirRoll::WriteTrackLengths()
{
    const int id = RoleId(kTrackLengthParam);
    if (id == -1 || mTrackLength.empty())
        return;
    if (IsParamData(id)) {
        WriteGrid(kTrackLengthParam, mTrackLength);
        return;
    }
    // The reverse of the reading in UpdateViewFromModel, taken from row 0: length 17 of 32 becomes
    // 16 / 31. A roll of one step has no range to divide by and writes 0.
    const float value =
        mSteps <= 1 ? 0.0f : (mTrackLength[0] - 1.0f) / static_cast<float>(mSteps - 1);
    // Written only when it changes, so that a release re-sends nothing.
    if (const DeclarativeUI::IParameterController* c = GetParameterController(id); c != nullptr && c->GetValue() == value)
        return;
    SetParamValue(id, value, false);
}

void RezirRoll::WriteModelToParameters()
{
    if (mRows * mSteps == 0)
        return;
    WriteGrid(kState, mState);
    WriteGrid(kParam1State, mParam1);
    WriteGrid(kParam2State, mParam2);
    WriteTrackLengths();
}

void RezirRoll::NotifyEditedStep()
{
    if (mRows == 0 || mSteps == 0)
        return;
    // The clamp is needed because the edited cell may be -1 and a drag delta may point outside.
    // With no edited cell the report is for [0,0].
    const int row = std::clamp(mEditedRow + mRowDelta, 0, static_cast<int>(mRows) - 1);
    const int column = std::clamp(mEditedColumn + mColumnDelta, 0, static_cast<int>(mSteps) - 1);
    mEditedStepInfo("[" + std::to_string(row) + "," + std::to_string(column) + "]");
    // During a move or resize drag the grids are still unchanged, so this reads what now lies at
    // the target cell, not the note on its way there.
    const float value = State(row, column);
    if (value > 0.0f) {
        mEditedNoteOn(1);
        // The length is sent as a share of the whole grid: 4 of 32 steps is 0.125. SetEditedValue
        // multiplies by mSteps, so a listener can send the same number back.
        mEditedLength(static_cast<double>(value) / static_cast<double>(mSteps));
        if (HasParam1())
            mEditedParam1(static_cast<double>(Param1(row, column)));
        if (HasParam2())
            mEditedParam2(static_cast<double>(Param2(row, column)));
    } else {
        mEditedNoteOn(0);
    }
}

void RezirRoll::Show()
{
    // The signals are sent again on showing, so that connected views start from the current cell.
    SmartComponent::Show();
    NotifyEditedStep();
}

void RezirRoll::SetEditedValue(int which, float x)
{
    // A selected note takes precedence over the hovered one. With neither, the indices are -1 and
    // the grid test drops the call.
    const bool selected = mSelectedRow >= 0 && mSelectedColumn >= 0;
    const int row = selected ? mSelectedRow : mHoverRow;
    const int column = selected ? mSelectedColumn : mHoverColumn;
    if (!InGrid(row, column))
        return;
    if (which == 0) {
        // x is a share of the grid: 0.125 on 32 steps stores a length of 4. The two length fields
        // follow, so that the outline matches the new length at once.
        mState[Index(row, column)] = x * static_cast<float>(mSteps);
        mCurrentLength = mLengthAtDragStart = mState[Index(row, column)];
        CommitGrid(kState);
    } else {
        const std::size_t position = which == 1 ? kParam1State : kParam2State;
        if (which == 1 ? HasParam1() : HasParam2()) {
            std::vector<float>& grid = which == 1 ? mParam1 : mParam2;
            grid[Index(row, column)] = x;
            CommitGrid(position);
        }
    }
    repaint();
}

juce::Colour RezirRoll::GetNoteColour(float param2) const
{
    // param2 acts as opacity: 0 makes the note invisible and 1 draws it in the full step colour.
    return mAttr.steps.withAlpha(std::clamp(param2, 0.0f, 1.0f));
}

// ------------------------------------------------------------------ edits

int RezirRoll::FindNoteStart(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(mRows) || column >= static_cast<int>(mSteps) || column < 0)
        return -1;
    // Walks left until a note reaches the column. Length 3 at column 4 covers column 6, as 3 > 2,
    // but not column 7, as 3 > 3 fails. A note too short to reach is passed over, so a longer one
    // that begins further left can still be found.
    for (int c = column; c >= 0; --c) {
        const float s = State(row, c);
        if (s != 0.0f && s > static_cast<float>(column - c))
            return c;
    }
    return -1;
}

int RezirRoll::FindNoteStartHalfStep(int row, float column) const
{
    if (row < 0 || column < 0.0f || row >= static_cast<int>(mRows) || column >= static_cast<float>(mSteps))
        return -1;
    // The same walk with a fractional position: length 1.5 at column 4 covers 5.0, as 1.5 > 1, but
    // not 5.5. The search starts at the whole column that contains the position.
    for (int c = static_cast<int>(column); c >= 0; --c) {
        const float s = State(row, c);
        if (s != 0.0f && s > column - static_cast<float>(c))
            return c;
    }
    return -1;
}

int RezirRoll::NoteStartsInColumn(int column) const
{
    // Counts notes that begin in the column; those that only sound through it from the left are
    // not counted. The column must lie in the grid.
    int count = 0;
    for (unsigned r = 0; r < mRows; ++r)
        count += State(static_cast<int>(r), column) > 0.0f ? 1 : 0;
    return count;
}

bool RezirRoll::AddNote(int row, int column)
{
    if (!InGrid(row, column))
        return false;
    // A cell already covered by a note counts as success and stays untouched, so repeated calls
    // during a free-draw drag are harmless to the note there.
    if (FindNoteStart(row, column) >= 0)
        return true;
    float param2 = mAttr.param2Default;
    // Free draw keeps one note per column: the whole column is cleared first, and the param2 value
    // of the old note is taken along to the new row. It is stored below only if reset-param2 is
    // set.
    if (mAttr.freeDraw) {
        for (unsigned r = 0; r < mRows; ++r) {
            const std::size_t i = Index(static_cast<int>(r), column);
            if (mState[i] > 0.0f && HasParam2())
                param2 = mParam2[i];
            mState[i] = 0.0f;
        }
    } else if (mAttr.maxStepsPerColumn < static_cast<int>(mRows) &&
               NoteStartsInColumn(column) >= mAttr.maxStepsPerColumn) {
        return false;
    }
    mState[Index(row, column)] = mAttr.newStepLength;
    // Clears the cells under the new note, so that no other note begins inside it. A new length of
    // 1.5 rounds up to 2 and clears one cell.
    for (int c = column + 1; c < column + Ceil(mAttr.newStepLength) && c < static_cast<int>(mSteps); ++c)
        mState[Index(row, c)] = 0.0f;
    if (HasParam1()) {
        const int scale = GetParam1Scale();
        // In free draw the height of the note is its value: row 3 with scale 12 gives 0.25. Scale
        // 0 gives 0 instead of a division by zero.
        mParam1[Index(row, column)] = mAttr.freeDraw ? (scale == 0 ? 0.0f : static_cast<float>(row) /
                                                                               static_cast<float>(scale))
                                                     : mAttr.param1Default;
    }
    if (HasParam2() && mAttr.resetParam2)
        mParam2[Index(row, column)] = param2;
    mCurrentLength = mLengthAtDragStart = mAttr.newStepLength;
    return true;
}

bool RezirRoll::DeleteNote(int row, int column, bool updateSelection)
{
    if (!InGrid(row, column))
        return false;
    // Any covered cell will do; the note is removed at its start. Without a note the call still
    // returns true, so the result tells only whether the cell was in the grid.
    const int s = FindNoteStart(row, column);
    if (s < 0)
        return true;
    // With step editing off the note itself stays, and only its values go back to their defaults.
    if (mAttr.enableStepEdit)
        mState[Index(row, s)] = 0.0f;
    if (HasParam1())
        mParam1[Index(row, s)] = mAttr.param1Default;
    if (HasParam2() && mAttr.resetParam2) {
        // In free draw AddNote carries param2 from one row to another, so the whole column is
        // reset and no old value can be picked up again.
        if (mAttr.freeDraw)
            for (unsigned r = 0; r < mRows; ++r)
                mParam2[Index(static_cast<int>(r), s)] = mAttr.param2Default;
        else
            mParam2[Index(row, s)] = mAttr.param2Default;
    }
    // keyPressed passes false because it is looping over mSelection, and erasing an entry would
    // break that loop. Entries are pairs of row and start column, so the start s is compared, not
    // the column passed in.
    if (updateSelection) {
        if (mAttr.multiSelect && !mSelection.empty())
            mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), std::make_pair(row, s)),
                             mSelection.end());
        else
            ResetEdit();
    }
    return true;
}

// Moves the start while the end stays put. A note at 4 with length 4 becomes length 2 when moved
// to 6, and length 6 when moved to 2. column must be the note's start, since its cell is read as
// the length.
bool RezirRoll::MoveNoteStart(int row, int column, int newColumn)
{
    if (!InGrid(row, column) || !InGrid(row, newColumn) || column == newColumn || FindNoteStart(row, column) < 0)
        return false;
    // If the target column already has its limit of starts, the preview is put back and nothing
    // moves. The result is still true, so true does not mean that the note moved.
    if (mAttr.maxStepsPerColumn < static_cast<int>(mRows) && NoteStartsInColumn(newColumn) >= mAttr.maxStepsPerColumn) {
        mCurrentLength = mLengthAtDragStart;
        mColumnDelta = 0;
        return true;
    }
    // Length and values are saved before the cells are cleared, because the old start is among the
    // cleared cells.
    const float length = State(row, column);
    const float p1 = Param1(row, column);
    const float p2 = Param2(row, column);
    auto clear = [&](int c) {
        mState[Index(row, c)] = 0.0f;
        if (HasParam1())
            mParam1[Index(row, c)] = mAttr.param1Default;
        if (HasParam2())
            mParam2[Index(row, c)] = mAttr.param2Default;
    };
    if (newColumn > column) {
        const int k = newColumn - column;
        // A start at or past the note's end would leave no length, so the note is kept as it is.
        if (length - static_cast<float>(k) <= 0.0f)
            return true;
        for (int c = column; c < newColumn; ++c)
            clear(c);
        mState[Index(row, newColumn)] = length - static_cast<float>(k);
    } else {
        const int k = column - newColumn;
        const int before = FindNoteStart(row, newColumn);
        // An earlier note that reaches the new start is cut to end just before it: start 0, length
        // 4 and new start 2 leave length 2. A note that begins exactly at the new start is
        // overwritten below instead.
        if (before >= 0 && before < newColumn)
            mState[Index(row, before)] = static_cast<float>(newColumn - before);
        if (length + static_cast<float>(k) <= 0.0f)
            return true;
        for (int c = newColumn + 1; c <= column; ++c)
            clear(c);
        mState[Index(row, newColumn)] = length + static_cast<float>(k);
    }
    mParam1[Index(row, newColumn)] = p1;
    mParam2[Index(row, newColumn)] = p2;
    // Hover and selection are kept by start column, so they have to follow the moved start. The
    // selection follows only if it was on the hovered note.
    const bool selectedIsHover = mSelectedRow == mHoverRow && mSelectedColumn == mHoverColumn;
    mHoverRow = row;
    mHoverColumn = newColumn;
    if (selectedIsHover) {
        mSelectedRow = row;
        mSelectedColumn = newColumn;
    }
    return true;
}

// lastColumn is included: start 4 and last column 6 give length 3. Notes that begin in the newly
// covered cells are erased, along with their values.
bool RezirRoll::SetNoteEnd(int row, int start, int lastColumn)
{
    if (!InGrid(row, start) || !InGrid(row, lastColumn) || lastColumn < start || FindNoteStart(row, start) < 0)
        return false;
    for (int c = start + 1; c <= lastColumn; ++c) {
        mState[Index(row, c)] = 0.0f;
        if (HasParam1())
            mParam1[Index(row, c)] = mAttr.param1Default;
        if (HasParam2())
            mParam2[Index(row, c)] = mAttr.param2Default;
    }
    mState[Index(row, start)] = static_cast<float>(lastColumn - start + 1);
    return true;
}

// Here end is start + length - 1, so the lower bound of start - 0.5 allows a length of 0.5. For
// start 4 and length 1.5, end is 4.5: the loop clears column 5 and the stored length comes out as
// 1.5.
bool RezirRoll::SetNoteEndHalfStep(int row, int start, float end)
{
    if (!InGrid(row, start) || end >= static_cast<float>(mSteps) || end < static_cast<float>(start) - 0.5f ||
        FindNoteStart(row, start) < 0)
        return false;
    for (int c = start + 1; c <= Ceil(end) && c < static_cast<int>(mSteps); ++c) {
        mState[Index(row, c)] = 0.0f;
        if (HasParam1())
            mParam1[Index(row, c)] = mAttr.param1Default;
        if (HasParam2())
            mParam2[Index(row, c)] = mAttr.param2Default;
    }
    mState[Index(row, start)] = end - static_cast<float>(start) + 1.0f;
    return true;
}

bool RezirRoll::MoveNote(int row, int column, int newRow, int newColumn, bool copy, float length)
{
    if (!InGrid(row, column) || !InGrid(newRow, newColumn) || (row == newRow && column == newColumn))
        return false;
    if (mAttr.maxStepsPerColumn < static_cast<int>(mRows)) {
        // Counts the notes that would share the target column. The moving note is left out if it
        // stays in its column, so a change of row is possible even when that column is full.
        int starts = NoteStartsInColumn(newColumn);
        if (newColumn == column && State(row, column) > 0.0f)
            --starts;
        if (starts >= mAttr.maxStepsPerColumn) {
            mColumnDelta = 0;
            return true;
        }
    }
    // Only a note's first cell holds a length, so a call with any other cell moves nothing.
    if (State(row, column) <= 0.0f)
        return true;
    // Length 0 means "use the stored length". mouseUp passes the lengths it saved before the first
    // move of a group, because an earlier move may have changed the cell since.
    const float l = length != 0.0f ? length : State(row, column);
    // A note that would run past the last step stays where it is: length 4 at column 30 would end
    // at 33, beyond index 31 of 32 steps.
    if (newColumn + Ceil(l) - 1 > static_cast<int>(mSteps) - 1)
        return true;
    // Looked up before the old cell is cleared, so the note can find itself when it is shifted by
    // less than its length. The test below excludes that case; otherwise a cut-off copy would
    // reappear at the old start.
    const int other = FindNoteStart(newRow, newColumn);
    const float p1 = Param1(row, column);
    const float p2 = Param2(row, column);
    if (!copy)
        mState[Index(row, column)] = 0.0f;
    // A foreign note that covers the target is cut short: start 2 and target 4 leave length 2. If
    // it starts at the target it gets 0 and is overwritten by the next line.
    if (other >= 0 && !(newRow == row && other == column))
        mState[Index(newRow, other)] = static_cast<float>(newColumn - other);
    mState[Index(newRow, newColumn)] = l;
    // The values are spread over all the cells the note covers, not only the first. Later cells
    // also lose any note start of their own.
    for (int c = newColumn; c < newColumn + Ceil(l) && c < static_cast<int>(mSteps); ++c) {
        mParam1[Index(newRow, c)] = p1;
        mParam2[Index(newRow, c)] = p2;
        if (c > newColumn)
            mState[Index(newRow, c)] = 0.0f;
    }
    const bool selectedIsHover = mSelectedRow == mHoverRow && mSelectedColumn == mHoverColumn;
    mHoverRow = newRow;
    mHoverColumn = newColumn;
    if (selectedIsHover) {
        mSelectedRow = newRow;
        mSelectedColumn = newColumn;
    }
    return true;
}

bool RezirRoll::SetTrackLength(int row, int length)
{
    if (row < 0 || row >= static_cast<int>(mRows) || length > static_cast<int>(mSteps))
        return false;
    // Without polyrhythm all rows share one length, so a drag in any row sets them all.
    if (mPolyrhythm)
        mTrackLength[static_cast<std::size_t>(row)] = static_cast<float>(length);
    else
        std::fill(mTrackLength.begin(), mTrackLength.end(), static_cast<float>(length));
    CLog::Log("gui", kLogDebug, "[RezirRoll Row ", row, "]: Moving Track Length to ", length);
    return true;
}

bool RezirRoll::ChangeParam1By(int row, int column, float delta)
{
    if (!InGrid(row, column))
        return false;
    if (!HasParam1())
        return true;
    // delta is the total since the press, not the last movement. A negative start value means "not
    // captured yet", and mouseUp sets it back to -1. From 0.5, a delta of 0.2 gives 0.7 and a
    // following 0.1 gives 0.6.
    if (mParam1AtDragStart < 0.0f)
        mParam1AtDragStart = Param1(row, column);
    const float v = std::clamp(mParam1AtDragStart + delta, 0.0f, 1.0f);
    // Fills the whole cells under the note, so length 2.5 writes 2 cells. column must be the
    // note's start; a cell without a note has length 0 and changes nothing.
    const int n = static_cast<int>(std::floor(State(row, column)));
    for (int c = column; c < column + n && c < static_cast<int>(mSteps); ++c)
        mParam1[Index(row, c)] = v;
    repaint();
    return true;
}

bool RezirRoll::ChangeParam2By(int row, int column, float delta)
{
    if (!InGrid(row, column))
        return false;
    if (!HasParam2())
        return true;
    // Works like ChangeParam1By but keeps a start value of its own, also cleared by mouseUp.
    if (mParam2AtDragStart < 0.0f)
        mParam2AtDragStart = Param2(row, column);
    const float v = std::clamp(mParam2AtDragStart + delta, 0.0f, 1.0f);
    const int n = static_cast<int>(std::floor(State(row, column)));
    for (int c = column; c < column + n && c < static_cast<int>(mSteps); ++c)
        mParam2[Index(row, c)] = v;
    repaint();
    return true;
}

bool RezirRoll::SelectNotesInRect(int column, int row, int width, int height)
{
    // PaintContent adds the difference between these two lengths to each selected outline, so
    // making them equal draws the fresh selection at its real size.
    mLengthAtDragStart = mCurrentLength;
    mSelection.clear();
    for (int c = column; c < column + width; ++c)
        for (int r = row; r < row + height; ++r) {
            const int s = FindNoteStart(r, c);
            // A long note covers several cells of the rectangle but is added once. It is selected
            // even if it begins left of the rectangle, as long as it reaches into it.
            if (s >= 0 && !IsSelected(r, s))
                mSelection.emplace_back(r, s);
        }
    repaint();
    return true;
}

bool RezirRoll::IsSelected(int row, int column) const
{
    return std::find(mSelection.begin(), mSelection.end(), std::make_pair(row, column)) != mSelection.end();
}

// ------------------------------------------------------------------ geometry

float RezirRoll::StepWidth() const
{
    // A grid without steps gives width 0 instead of a division by zero.
    return mSteps == 0 ? 0.0f : static_cast<float>(getWidth()) / static_cast<float>(mSteps);
}

float RezirRoll::RowHeight() const
{
    return mRows == 0 ? 0.0f : static_cast<float>(getHeight()) / static_cast<float>(mRows);
}

std::pair<int, int> RezirRoll::CellAt(float x, float y) const
{
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The clamp includes the far edge, where the result is one past the last index: 320 wide with
    // 32 steps, x = 320 gives column 32. Callers must clamp it or test it before indexing. The
    // minimum size of 1 avoids a division by zero before layout.
    x = std::clamp(x, 0.0f, w);
    y = std::clamp(y, 0.0f, h);
    return {static_cast<int>(y / h * static_cast<float>(mRows)), static_cast<int>(x / w * static_cast<float>(mSteps))};
}

std::pair<int, float> RezirRoll::CellAtHalfStep(float x, float y) const
{
    const auto [row, column] = CellAt(x, y);
    if (!mAttr.halfSteps)
        return {row, static_cast<float>(column)};
    const float w = static_cast<float>(std::max(getWidth(), 1));
    x = std::clamp(x, 0.0f, w);
    // Counts half cells and halves the count: 320 wide with 32 steps, x = 47 gives 4.7 * 2 = 9.4,
    // cut to 9, so 4.5.
    return {row, static_cast<float>(static_cast<int>(static_cast<float>(mSteps) * x / w * 2.0f)) * 0.5f};
}

void RezirRoll::UpdateEditMode(float x, float y)
{
    if (mRows == 0)
        return;
    const auto [row, column] = CellAt(x, y);
    float halfColumn = static_cast<float>(column);
    int s = -1;
    if (mAttr.halfSteps) {
        halfColumn = CellAtHalfStep(x, y).second;
        s = FindNoteStartHalfStep(row, halfColumn);
    } else {
        s = FindNoteStart(row, column);
    }
    mHoverRow = row;
    // On a note the hover column is the note's start, not the column under the pointer, so moving
    // along one note does not change the hover cell.
    mHoverColumn = s >= 0 ? s : column;
    const float stepW = StepWidth();
    const float rowH = RowHeight();
    const float h = stepW / 3.0f;
    // The track end is tested before the notes, so its handle can be reached even when it lies
    // over one. It reaches a third of a step to both sides: 30 wide and length 16 react between
    // 470 and 490. CellAt can return mRows at the bottom edge, hence the row test.
    if (RoleId(kTrackLengthParam) != -1 && row < static_cast<int>(mRows)) {
        const float tl = mTrackLength[static_cast<std::size_t>(row)];
        if (tl * stepW - h < x && x < (tl + 1.0f / 3.0f) * stepW) {
            mEditMode = kTrackLength;
            return;
        }
    }
    if (s < 0) {
        // An empty cell ends every mode except a running lasso.
        if (mEditMode != kLasso)
            mEditMode = kNone;
        return;
    }
    const float length = State(row, s);
    const bool topQuarter = static_cast<float>(row) * rowH <= y && y < static_cast<float>(row) * rowH + rowH / 4.0f;
    // Without step editing a note can be neither moved nor resized. Value drags then start
    // anywhere on the note, not only in its top quarter.
    if (!mAttr.enableStepEdit) {
        if (mAttr.enableDragTopStep && HasParam2() && mShiftHeld)
            mEditMode = kParam2Drag;
        else if (mAttr.enableDragTopStep && HasParam1())
            mEditMode = kParam1Drag;
        else
            mEditMode = kNone;
        return;
    }
    // Notes shorter than a step get narrower edge zones so that a middle remains to grab. Half a
    // step at 30 per step is 15 wide: two zones of 5 leave 5.
    const float zone = mAttr.halfSteps && length < 1.0f ? stepW / 6.0f : h;
    const float sx = static_cast<float>(s) * stepW;
    const bool left = column == s && sx < x && x < sx + zone;
    // Index of the last step covered: start 4 with length 3 gives 6. In half steps, length 1.5
    // gives 4.5, and the right edge is one step further, at 5.5 steps.
    const float last = static_cast<float>(s) + length - 1.0f;
    bool right = false;
    if (mAttr.halfSteps) {
        const float r = last * stepW + stepW;
        right = std::abs(halfColumn - last) <= 0.5f && r - zone < x && x < r;
    } else {
        const float r = static_cast<float>(static_cast<int>(last) + 1) * stepW;
        right = column == static_cast<int>(last) && r - zone < x && x < r;
    }
    // Order decides where zones overlap: the left edge comes before the right, both before the top
    // quarter, and moving takes what is left.
    if (mAttr.enableNotesResizing && left)
        mEditMode = kResizeStart;
    else if (mAttr.enableNotesResizing && right)
        mEditMode = kResizeEnd;
    else if (mAttr.enableDragTopStep && topQuarter && (HasParam1() || HasParam2())) {
        if (HasParam2() && mShiftHeld)
            mEditMode = kParam2Drag;
        else if (HasParam1())
            mEditMode = kParam1Drag;
    } else
        mEditMode = kMove;
}

// ------------------------------------------------------------------ gestures

void RezirRoll::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const auto before = GetHoverCell();
    // UpdateEditMode reads the flag to choose between the two value drags. JUCE sends mouseDrag
    // instead of mouseMove while a button is down, so the mode chosen here is the one a drag
    // starts with.
    mShiftHeld = e.mods.isShiftDown();
    UpdateEditMode(e.position.x, e.position.y);
    juce::MouseCursor::StandardCursorType cursor = juce::MouseCursor::NormalCursor;
    switch (mEditMode) {
    case kResizeStart:
        cursor = mAttr.enableNotesResizing ? juce::MouseCursor::LeftEdgeResizeCursor : juce::MouseCursor::NormalCursor;
        break;
    case kResizeEnd:
        cursor = mAttr.enableNotesResizing ? juce::MouseCursor::RightEdgeResizeCursor : juce::MouseCursor::NormalCursor;
        break;
    case kMove: cursor = juce::MouseCursor::UpDownLeftRightResizeCursor; break;
    case kTrackLength: cursor = juce::MouseCursor::LeftRightResizeCursor; break;
    case kParam1Drag:
    case kParam2Drag: cursor = juce::MouseCursor::UpDownResizeCursor; break;
    default: break;
    }
    setMouseCursor(cursor);
    // Listeners are told only when the pointer reaches another cell, not on every movement.
    if (mEditMode != kNone && before != GetHoverCell())
        NotifyEditedStep();
}

void RezirRoll::mouseDown(const juce::MouseEvent& e)
{
    ResetEdit();
    // Kept so that mouseDrag can allow for the component itself shifting on screen during the
    // drag.
    mScreenPositionAtDown = getScreenPosition();
    mDownPosition = e.position;
    SmartComponent::mouseDown(e);
    const auto [row, column] = CellAt(e.position.x, e.position.y);
    // A press outside the selected notes only drops the selection. The edited cell stays at -1
    // after ResetEdit, so the AddNote in mouseUp is rejected and the click leaves no new note.
    if (!mSelection.empty()) {
        bool inside = false;
        for (const auto& [r, c] : mSelection)
            inside = inside || (r == row && c <= column && static_cast<float>(column) < static_cast<float>(c) + State(r, c));
        if (!inside) {
            mSelection.clear();
            repaint();
            return;
        }
    }
    mEditedRow = row;
    if (mAttr.halfSteps) {
        const float half = CellAtHalfStep(e.position.x, e.position.y).second;
        const int s = FindNoteStartHalfStep(row, half);
        mEditedColumn = s >= 0 ? s : static_cast<int>(half);
    } else {
        const int s = FindNoteStart(row, column);
        mEditedColumn = s >= 0 ? s : column;
    }
    // The length at the press is the base for every resize and move limit of the drag. An empty
    // cell, or one off the grid, gives 0.
    mCurrentLength = mLengthAtDragStart = InGrid(mEditedRow, mEditedColumn) ? State(mEditedRow, mEditedColumn) : 0.0f;
    repaint();
}

void RezirRoll::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // Positions are taken relative to where the component stood at the press, so a view that
    // shifts under the pointer does not distort the drag.
    const juce::Point<int> moved = getScreenPosition() - mScreenPositionAtDown;
    const juce::Point<float> p = e.position + moved.toFloat();
    const auto [row, column] = CellAt(p.x, p.y);
    // Dragging with the right button erases each note it passes. The parameters are written only
    // when mouseUp comes.
    if (e.mods.isRightButtonDown()) {
        if (DeleteNote(row, column, true))
            repaint();
        return;
    }
    if (mSelectedRow != mHoverRow || mSelectedColumn != mHoverColumn) {
        mSelectedRow = -1;
        mSelectedColumn = -1;
    }
    const int steps = static_cast<int>(mSteps);
    const int rows = static_cast<int>(mRows);
    switch (mEditMode) {
    case kResizeStart: {
        if (!mAttr.enableNotesResizing)
            break;
        // d is the shift of the start, positive to the right, so the length shrinks by d.
        int d = column - mEditedColumn;
        // One shift serves the whole group, so each note may reduce it. Length 3 with d = 5 brings
        // d down to 2, leaving one step; a start at column 1 with d = -3 brings it to -1.
        if (!mSelection.empty()) {
            for (const auto& [r, c] : mSelection) {
                const float l = State(r, c);
                if (l - static_cast<float>(d) < 1.0f)
                    d = static_cast<int>(l - 1.0f);
                else if (c + d < 0)
                    d = -c;
            }
            mColumnDelta = d;
            mCurrentLength = mLengthAtDragStart - static_cast<float>(d);
        } else if (!mAttr.halfSteps) {
            // At least one step must remain: length 4 with d = 6 is limited to 3, which leaves
            // length 1.
            if (mLengthAtDragStart - static_cast<float>(d) < 1.0f)
                d = static_cast<int>(mLengthAtDragStart) - 1;
            mColumnDelta = d;
            mCurrentLength = std::max(mLengthAtDragStart - static_cast<float>(d), 1.0f);
        } else {
            if (mLengthAtDragStart - static_cast<float>(d) < 0.5f)
                d = Ceil(mLengthAtDragStart) - 1;
            mColumnDelta = d;
            // A start moves by whole steps, so a length with a fraction can shrink to 0.5, but a
            // whole length stops at 1. Length 1.5 with d = 2 is limited to 1 and leaves 0.5.
            const bool half = mLengthAtDragStart != std::floor(mLengthAtDragStart);
            mCurrentLength = std::max(mLengthAtDragStart - static_cast<float>(d), half ? 0.5f : 1.0f);
        }
        repaint();
        break;
    }
    case kResizeEnd: {
        if (!mAttr.enableNotesResizing)
            break;
        float m = static_cast<float>(steps - mEditedColumn - 1);
        // The change that leaves exactly one step: -2 for length 3. For a selection the tightest
        // limits apply, so lengths 3 and 2 allow only -1, because all the notes change by the same
        // amount.
        float o = 1.0f - mLengthAtDragStart;
        if (!mSelection.empty()) {
            m = static_cast<float>(steps);
            o = -static_cast<float>(steps);
            for (const auto& [r, c] : mSelection) {
                m = std::min(m, static_cast<float>(steps - c - 1));
                o = std::max(o, 1.0f - State(r, c));
            }
        }
        if (mAttr.halfSteps) {
            // Compares the pointer's half cell with the note's last one. A note at 4 with length 1
            // ends in half cell 4.5; the pointer at 5.0 gives 0.5 and a length of 1.5. The lower
            // limit is loosened by 0.5, so half a step can remain.
            const float v = CellAtHalfStep(p.x, p.y).second -
                            (static_cast<float>(mEditedColumn) + mLengthAtDragStart - 0.5f);
            const float delta = v < o - 0.5f ? o - 0.5f : std::min(v, m);
            mResizeDelta = static_cast<int>(delta);
            mCurrentLength = mLengthAtDragStart + delta;
        } else {
            // Makes the pointer's column the last one covered: a note at 4 with length 2 and the
            // pointer in column 7 give a change of 2, so length 4 over columns 4 to 7.
            const int v = column - static_cast<int>(mLengthAtDragStart) - mEditedColumn + 1;
            const int delta = v < static_cast<int>(o) ? static_cast<int>(o) : std::min(v, static_cast<int>(m));
            mResizeDelta = delta;
            mCurrentLength = mLengthAtDragStart + static_cast<float>(delta);
        }
        repaint();
        break;
    }
    case kMove: {
        const auto [r0, c0] = CellAt(std::round(mDownPosition.x), std::round(mDownPosition.y));
        // Deltas count from the pressed cell, not from the note's start, so a long note grabbed in
        // its middle does not jump.
        mColumnDelta = column - c0;
        mRowDelta = row - r0;
        if (mSelection.empty()) {
            // Keeps the note within the steps: start 28 and length 2 of 32 allow -28 to 2. The
            // inner max keeps the bounds in order for std::clamp. The row needs no limit here,
            // because painting and mouseUp cap it at the last row.
            mColumnDelta = std::clamp(mColumnDelta, -mEditedColumn,
                                      std::max(-mEditedColumn, static_cast<int>(static_cast<float>(steps) -
                                                                                (static_cast<float>(mEditedColumn) +
                                                                                 mLengthAtDragStart))));
        } else {
            int lowC = -mEditedColumn;
            int highC = static_cast<int>(static_cast<float>(steps) - (static_cast<float>(mEditedColumn) + mLengthAtDragStart));
            int lowR = -mEditedRow;
            int highR = rows - mEditedRow - 1;
            // The group moves as a block, so the range is narrowed by every note. Selected rows 1
            // and 3 of 8 allow row shifts from -1 to 4.
            for (const auto& [r, c] : mSelection) {
                lowC = std::max(lowC, -c);
                highC = std::min(highC, static_cast<int>(static_cast<float>(steps) - (static_cast<float>(c) + State(r, c))));
                lowR = std::max(lowR, -r);
                highR = std::min(highR, rows - r - 1);
            }
            mColumnDelta = std::clamp(mColumnDelta, lowC, std::max(lowC, highC));
            mRowDelta = std::clamp(mRowDelta, lowR, std::max(lowR, highR));
        }
        repaint();
        break;
    }
    case kTrackLength: {
        const float w = static_cast<float>(std::max(getWidth(), 1));
        // Half a step is added so that the end snaps to the nearest step line. With 320 for 32
        // steps, x = 158 becomes 163, which gives length 16 instead of 15.
        const float half = steps > 0 ? static_cast<float>(getWidth() / steps) * 0.5f : 0.0f;
        const float x = std::clamp(p.x + half, 0.0f, w);
        if (SetTrackLength(mEditedRow, static_cast<int>(x / w * static_cast<float>(steps))))
            repaint();
        break;
    }
    case kParam1Drag:
        // Screen y grows downwards, so the sign is turned for an upward drag to raise the value.
        // The distance is the total since the press, as ChangeParam1By expects.
        ChangeParam1By(mEditedRow, mEditedColumn,
                       -std::round(p.y - mDownPosition.y) * mAttr.param1Sensitivity);
        break;
    case kParam2Drag:
        ChangeParam2By(mEditedRow, mEditedColumn,
                       -std::round(p.y - mDownPosition.y) * mAttr.param2Sensitivity);
        break;
    default: {
        // The lasso begins when the pointer leaves the hovered cell. That cell stays fixed during
        // the drag and serves as the opposite corner.
        if (mAttr.multiSelect && (row != mHoverRow || column != mHoverColumn)) {
            mEditMode = kLasso;
            // CellAt can return one past the last row or column, so the corners are brought back
            // into the grid.
            const int r1 = std::clamp(row, 0, rows - 1);
            const int c1 = std::clamp(column, 0, steps - 1);
            const int r0 = std::clamp(mHoverRow, 0, rows - 1);
            const int c0 = std::clamp(mHoverColumn, 0, steps - 1);
            mLassoColumn = std::min(c0, c1);
            mLassoRow = std::min(r0, r1);
            // Both corner cells belong to the lasso: columns 2 and 5 give a width of 4.
            mLassoWidth = std::abs(c1 - c0) + 1;
            mLassoHeight = std::abs(r1 - r0) + 1;
            SelectNotesInRect(mLassoColumn, mLassoRow, mLassoWidth, mLassoHeight);
        } else if (mAttr.freeDraw) {
            mEditMode = kFreeDraw;
            const int r = std::clamp(row, 0, rows - 1);
            const int c = std::clamp(column, 0, steps - 1);
            AddNote(r, c);
            mEditedRow = r;
            mEditedColumn = c;
            // Free draw sends its notes on each drag event, while moves and resizes wait for
            // mouseUp.
            WriteModelToParameters();
            repaint();
        } else {
            mEditMode = kNone;
            NotifyEditedStep();
            return;
        }
        repaint();
        break;
    }
    }
    NotifyEditedStep();
}

void RezirRoll::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    std::vector<float> lengths;
    // The lengths are saved before any note changes, since moving or resizing one selected note
    // can overwrite the cell of another. Indices match those of mSelection.
    if (mAttr.multiSelect)
        for (const auto& [r, c] : mSelection)
            lengths.push_back(State(r, c));
    const int rows = static_cast<int>(mRows);
    switch (mEditMode) {
    case kResizeStart:
        if (!mAttr.enableNotesResizing)
            break;
        if (!mSelection.empty()) {
            for (auto& [r, c] : mSelection) {
                MoveNoteStart(r, c, c + mColumnDelta);
                // The entry is a reference, so this keeps the selection on the note's new start.
                c += mColumnDelta;
            }
        } else {
            MoveNoteStart(mEditedRow, mEditedColumn, mEditedColumn + mColumnDelta);
        }
        break;
    case kResizeEnd:
        if (!mAttr.enableNotesResizing)
            break;
        if (mSelection.empty()) {
            // Both calls take the last covered position, start + length - 1, which is where the 1
            // comes from.
            if (mAttr.halfSteps)
                SetNoteEndHalfStep(mEditedRow, mEditedColumn, static_cast<float>(mEditedColumn) + mCurrentLength - 1.0f);
            else
                SetNoteEnd(mEditedRow, mEditedColumn, mEditedColumn + static_cast<int>(mCurrentLength) - 1);
        } else {
            // The drag measured one change on the edited note. It is added to the saved length of
            // each selected note, so their differences remain.
            const float delta = mCurrentLength - mLengthAtDragStart;
            for (std::size_t i = 0; i < mSelection.size(); ++i) {
                const auto [r, c] = mSelection[i];
                if (mAttr.halfSteps)
                    SetNoteEndHalfStep(r, c, static_cast<float>(c) + delta + lengths[i] - 1.0f);
                else
                    SetNoteEnd(r, c, c + static_cast<int>(delta + lengths[i]) - 1);
            }
        }
        break;
    case kMove: {
        const bool copy = e.mods.isAltDown();
        if (mSelection.empty()) {
            // CellAt can give a row one past the end at the bottom edge, so the target row is
            // capped.
            MoveNote(mEditedRow, mEditedColumn, std::min(rows - 1, mEditedRow + mRowDelta),
                     mEditedColumn + mColumnDelta, copy, 0.0f);
            break;
        }
        // Notes move one by one: the note furthest in the direction of the
        // move goes first, so that no moved note lands on one still to move.
        std::vector<std::size_t> order(mSelection.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // For a shift to the right, the note at column 5 goes before its neighbour at 4. Notes in
        // the same column are ordered by row in the same way.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto& [ra, ca] = mSelection[a];
            const auto& [rb, cb] = mSelection[b];
            if (ca != cb)
                return mColumnDelta > 0 ? ca > cb : ca < cb;
            return mRowDelta > 0 ? ra > rb : ra < rb;
        });
        for (std::size_t i : order) {
            auto& [r, c] = mSelection[i];
            if (MoveNote(r, c, r + mRowDelta, c + mColumnDelta, copy, lengths[i]) && InGrid(r + mRowDelta, c + mColumnDelta)) {
                r += mRowDelta;
                c += mColumnDelta;
            }
        }
        break;
    }
    case kLasso: repaint(); break;
    default: break;
    }
    // In JUCE a mouse-up event still reports the button being released, so this tells a right
    // click from a left one.
    if (e.mods.isRightButtonDown()) {
        if (mAttr.enableStepEdit)
            DeleteNote(mEditedRow, mEditedColumn, true);
    } else {
        // Mode kNone means the press hit no handle or note, so a click on an empty cell adds one.
        // After a lasso the mode is still kLasso here, which keeps its release from adding a note.
        if (mAttr.enableStepEdit && mEditMode == kNone)
            AddNote(mEditedRow, mEditedColumn);
        if (mEdit) {
            // In edit mode the note under the press becomes the selected one, which SetEditedValue
            // then changes. A cell without a note clears the selection.
            const int s = FindNoteStart(mEditedRow, mEditedColumn);
            mSelectedRow = s >= 0 ? mEditedRow : -1;
            mSelectedColumn = s >= 0 ? s : -1;
        }
    }
    if (!mAttr.showSelectedStep)
        ResetEdit();
    if (mAttr.multiSelect) {
        mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), std::make_pair(-1, -1)), mSelection.end());
        // With a selection kept, its first note becomes the edited one and the deltas go back to
        // 0. Otherwise the outlines would be drawn shifted by the finished drag.
        if (!mSelection.empty()) {
            mColumnDelta = 0;
            mRowDelta = 0;
            mResizeDelta = 0;
            mEditedRow = mSelection.front().first;
            mEditedColumn = mSelection.front().second;
            mCurrentLength = mLengthAtDragStart = State(mEditedRow, mEditedColumn);
        }
    }
    // Ready for the next value drag: a negative number makes ChangeParam1By and ChangeParam2By
    // capture a new start value.
    mParam1AtDragStart = -1.0f;
    mParam2AtDragStart = -1.0f;
    mHoverRow = -1;
    mHoverColumn = -1;
    // Must come after the AddNote test above, which relies on the mode still being kLasso.
    if (mEditMode == kLasso)
        mEditMode = kNone;
    // All grids go out once, after every change of the gesture is in place.
    WriteModelToParameters();
    NotifyEditedStep();
    repaint();
}

bool RezirRoll::keyPressed(const juce::KeyPress& key)
{
    if ((key.getKeyCode() == juce::KeyPress::deleteKey) && mAttr.enableDelKey) {
        if (!mSelection.empty()) {
            // The selection must not be altered while it is being looped over, so DeleteNote is
            // told to leave it alone; it is emptied in one go afterwards.
            for (const auto& [r, c] : mSelection)
                DeleteNote(r, c, false);
            mSelection.clear();
            ResetEdit();
        } else if (mEditedRow != -1 || mEditedColumn != -1) {
            DeleteNote(mEditedRow, mEditedColumn, true);
        }
        WriteModelToParameters();
        repaint();
        // The key counts as handled even if there was no note to delete.
        return true;
    }
    // isCommandDown stands for Cmd on macOS and Ctrl on other systems. The selection covers the
    // whole grid.
    if (mAttr.enableSelectAll && key.getModifiers().isCommandDown() &&
        (key.getKeyCode() == 'A' || key.getKeyCode() == 'a')) {
        SelectNotesInRect(0, 0, static_cast<int>(mSteps), static_cast<int>(mRows));
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ drawing

std::string RezirRoll::NoteName(int note)
{
    return MidiNoteName(note);
}

void RezirRoll::PaintNote(juce::Graphics& g, int row, int column, float length, float param2,
                          const std::string& label, bool labelLeft)
{
    const float stepW = StepWidth();
    const float rowH = RowHeight();
    // The note is drawn 0.05 step short, so that neighbours do not run together: length 2 at 40
    // per step is 78 wide. The height is likewise cut to 95% of the row.
    const float w = (length - 0.05f) * stepW;
    juce::Colour fill = mAttr.steps;
    if (mAttr.showParam2AsVelocity)
        fill = GetNoteColour(param2);
    g.setColour(fill);
    g.fillRect(juce::Rectangle<float>(static_cast<float>(column) * stepW,
                                      static_cast<float>(row) * rowH + 0.025f * rowH, w, 0.95f * rowH));
    if (!label.empty()) {
        const auto& text = GetCurrentDrawable().GetTextDrawable();
        g.setColour(text.GetTextColour());
        g.setFont(text.GetFont());
        g.drawText(label,
                   juce::Rectangle<int>(static_cast<int>(static_cast<float>(column) * stepW + 0.1f * stepW),
                                        static_cast<int>(static_cast<float>(row) * rowH + 0.025f * rowH),
                                        static_cast<int>(0.8f * w), static_cast<int>(0.95f * rowH)),
                   labelLeft ? juce::Justification::topLeft : juce::Justification::centred, true);
    }
    g.setColour(mAttr.steps);
}

void RezirRoll::PaintContent(juce::Graphics& g)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float stepW = StepWidth();
    const float rowH = RowHeight();
    const int rows = static_cast<int>(mRows);
    const int steps = static_cast<int>(mSteps);
    // 1. groups of four steps
    if (steps >= 4) {
        // Bands of alternating colour share the full width: 32 steps give 8 bands, each an eighth
        // of it.
        const int groups = steps / 4;
        const float gw = width / static_cast<float>(groups);
        for (int r = 0; r < rows; ++r) {
            bool darker = false;
            if (mAttr.colorKeyRows) {
                // Gives the semitone of the row, counted from C, falling from top to bottom: with
                // offset 0, row 0 is 11 and row 1 is 10. The second modulo keeps negative offsets
                // in range. Rows for 1, 3, 6, 8 and 10, the black keys, are darkened.
                const int k = 11 - (((r + mAttr.colorKeyRowsOffset) % 12) + 12) % 12;
                darker = k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
            }
            for (int gi = 0; gi < groups; ++gi) {
                juce::Colour c = gi % 2 == 0 ? mAttr.bgDark : mAttr.bgLight;
                if (darker)
                    c = juce::Colour(static_cast<uint8_t>(c.getRed() * 0.8333333f),
                                     static_cast<uint8_t>(c.getGreen() * 0.8333333f),
                                     static_cast<uint8_t>(c.getBlue() * 0.8333333f), c.getAlpha());
                g.setColour(c);
                g.fillRect(juce::Rectangle<float>(static_cast<float>(gi) * gw, static_cast<float>(r) * rowH, gw, rowH));
            }
        }
    }
    // 2. grid lines
    g.setColour(mAttr.lines);
    // Positions are rounded to whole pixels so that each line fills one pixel column instead of
    // being blurred over two.
    for (int i = 0; i < steps; ++i)
        g.fillRect(juce::Rectangle<float>(static_cast<float>(static_cast<int>(static_cast<float>(i) * stepW + 0.5f)), 0.0f,
                                          1.0f, height));
    for (int r = 0; r < rows; ++r)
        g.fillRect(juce::Rectangle<float>(0.0f, static_cast<float>(static_cast<int>(static_cast<float>(r) * rowH + 0.5f)),
                                          width, 1.0f));
    // 3. notes
    const bool labels = mAttr.showParamInStep && HasParam1();
    const MappingTools::MappingHolder* mapping =
        labels && RoleId(kParam1State) != -1 ? GetParameterController(RoleId(kParam1State))->GetMapping() : nullptr;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < steps; ++c) {
            const float l = State(r, c);
            if (l <= 0.0f)
                continue;
            std::string label;
            float p2 = 1.0f;
            if (labels) {
                const float p1 = Param1(r, c);
                if (mAttr.showParam1AsNote) {
                    // The normalized value is scaled to a note number: with scale 127, 0.5 gives
                    // 63.5, rounded to 64.
                    label = NoteName(static_cast<int>(std::round(p1 * static_cast<float>(GetParam1Scale()))));
                } else {
                    const float plain = mapping != nullptr ? mapping->ToPlain(p1) : p1;
                    const long rounded = std::lround(plain);
                    // A value that rounds to 0 skips the whole note, not only its label.
                    if (rounded == 0)
                        continue;
                    label = std::to_string(rounded);
                }
                // param2 is read only when labels are drawn; without them p2 stays 1 and the note
                // has full opacity.
                p2 = HasParam2() ? Param2(r, c) : 1.0f;
            }
            PaintNote(g, r, c, l, p2, label, mAttr.showParam1AsNote);
        }
    // 4. edited note
    if (mAttr.enableStepEdit && mCurrentLength > 0.0f && rows > 0 && steps > 0) {
        g.setColour(mAttr.editedNote);
        if (!mSelection.empty()) {
            // Each outline is shifted by the common deltas and keeps its own length plus the
            // common change.
            for (const auto& [r, c] : mSelection)
                g.drawRect(juce::Rectangle<float>(static_cast<float>(c + mColumnDelta) * stepW,
                                                  static_cast<float>(r + mRowDelta) * rowH + 0.025f * rowH,
                                                  (mCurrentLength - mLengthAtDragStart + State(r, c) - 0.05f) * stepW,
                                                  0.95f * rowH),
                           1.0f);
        } else {
            // Brings an edited cell of -1, or a row delta that points past the last row, back into
            // the grid.
            const int r = std::clamp(mEditedRow + mRowDelta, 0, rows - 1);
            const int c = std::clamp(mEditedColumn + mColumnDelta, 0, steps - 1);
            g.drawRect(juce::Rectangle<float>(static_cast<float>(c) * stepW,
                                              static_cast<float>(r) * rowH + 0.025f * rowH,
                                              (mCurrentLength - 0.05f) * stepW, 0.95f * rowH),
                       1.0f);
        }
    }
    // 5. track lengths and playback lines
    for (int r = 0; r < rows; ++r) {
        int x = static_cast<int>(stepW * mTrackLength[static_cast<std::size_t>(r)]);
        // At full length the line would fall just outside: 320 wide gives x = 320, moved to 319.
        // The shaded part after it then has width 0.
        if (x == getWidth())
            x -= 1;
        g.setColour(mAttr.trackLength);
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(r) * rowH, 1.0f, rowH));
        g.setColour(mAttr.inactive);
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x + 1), static_cast<float>(r) * rowH,
                                          width - static_cast<float>(x) - 1.0f, rowH));
        if (mIsRunning) {
            // Adds the offset within the step to the step's left edge: 10 per step, step 4 and
            // fraction 0.5 give 40 + 5 = 45.
            const float px = static_cast<float>(static_cast<int>(stepW * mCurrentStep[static_cast<std::size_t>(r)] + 0.5f) +
                                                static_cast<int>(stepW * mInStep[static_cast<std::size_t>(r)]));
            g.setColour(mAttr.playbackLine);
            g.fillRect(juce::Rectangle<float>(px, static_cast<float>(r) * rowH, 1.0f, rowH));
        }
    }
    // 6. off
    if (!mOnOff) {
        // Shades everything drawn so far; the lasso and the selection outlines come later and stay
        // clear.
        g.setColour(mAttr.inactive);
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, width, height));
    }
    // 7. lasso
    if (mEditMode == kLasso) {
        g.setColour(juce::Colours::white);
        g.drawRect(juce::Rectangle<float>(static_cast<float>(mLassoColumn) * stepW, static_cast<float>(mLassoRow) * rowH,
                                          static_cast<float>(mLassoWidth) * stepW,
                                          static_cast<float>(mLassoHeight) * rowH),
                   2.0f);
    }
    // 8. selection
    if (mAttr.multiSelect) {
        // These outlines sit on the notes' stored places, while those of the edited note above
        // show where a drag would take them.
        g.setColour(mAttr.editedNote);
        for (const auto& [r, c] : mSelection)
            g.drawRect(juce::Rectangle<float>(static_cast<float>(c) * stepW,
                                              static_cast<float>(r) * rowH + 0.025f * rowH,
                                              (State(r, c) - 0.05f) * stepW, 0.95f * rowH),
                       1.0f);
    }
}

namespace {
// The roll's role list is built when the module loads.
[[maybe_unused]] const bool kRezirRollNamesBuilt = (RezirRoll::ExpectedParamNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
