/*
 * Keeps a step grid in sync with many single float parameters: for each step a fixed number of
 * slots, each with a pitch, a length and a velocity, plus an on/off state per step. Edits change
 * the grids, and WriteModelToParameters then packs the notes of each column into slots from the
 * bottom row up. In the other direction, UpdateViewFromModel turns a changed parameter id into its
 * positions and rebuilds the whole step it belongs to. mWriting keeps the first path from
 * triggering the second, and the slot numbers sent to listeners follow the same bottom-up order.
 */
#include "jucekorvanelib/widgets/steps/RezirRollWithFloatParams.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kFloatRollSource = "jucekorvanelib/src/widgets/RezirRollWithFloatParams";
}

RezirRollWithFloatParams::RezirRollWithFloatParams(const std::string& name,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   const DeclarativeUI::ParamList& list, unsigned rows,
                                                   unsigned steps, int slots, bool edit)
    : RezirRoll(name, generator, list, rows, steps, edit), mLayout(static_cast<int>(steps), slots)
{
    for (std::size_t i = 0; i < 9 && i < GetOrderedIds().size(); ++i)
        if (GetOrderedId(i) == -1)
            throw CException("Rezir Roll : unable to find mandatory parameter : IsRunning, PositionPointerCurrentStep, "
                             "PositionPointerInStep, Pitch_S_x_Ix, Length_S_x_Ix, and Velocity_S_x_Ix",
                             kFloatRollSource, __LINE__);
    // The -1 entries make RoleId report the state, param1, param2 and polyrhythm roles as unbound,
    // since no single data parameter holds those grids here. Track length and on/off sit where the
    // layout puts them.
    mRolePositions = {0, 1, 2, -1, -1, -1, static_cast<int>(mLayout.trackLength), -1,
                      static_cast<int>(mLayout.onOff)};
    mAttr.maxStepsPerColumn = slots;
    std::fill(mParam1.begin(), mParam1.end(), 1.0f);
    std::fill(mParam2.begin(), mParam2.end(), 0.8f);
    const auto& ids = GetOrderedIds();
    // One id may be bound at several positions, so each id keeps a list and an update visits every
    // one of them.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != -1)
            mPositionsOfId[ids[i]].push_back(i);
    RegisterSignal<void(int, int)>("CurentNoteChanged", &mNoteChanged);
    RegisterSlot<void(int, int)>("SetEditedNote",
                                 std::function<void(int, int)>([this](int step, int slot) { SetEditedNote(step, slot); }));
}

RezirRollWithFloatParams::~RezirRollWithFloatParams() = default;

RezirRollWithFloatParams* RezirRollWithFloatParams::Create(const XmlNode* node, const std::string& name,
                                                           DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& n = shared.mNumericConstants;
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, name, shared, "param"));
    const int rows = std::max(0, GetAttributeValue<int>("rows-count", node, style, 128, n, INT32_MAX));
    const int steps = std::max(0, GetAttributeValue<int>("steps-count", node, style, 64, n, INT32_MAX));
    const int slots = std::max(0, GetAttributeValue<int>("max-steps-per-column", node, style, 6, n, INT32_MAX));
    const bool edit = GetBoolAttribute("edit", node, style, false, n);
    // The expected names depend on the step and slot counts, so both are read first and the list
    // is completed before the constructor looks up ids by position.
    list.expectedNames = FloatStepLayout(steps, slots).Names();
    std::unique_ptr<RezirRollWithFloatParams> roll(new RezirRollWithFloatParams(
        name, shared.mControllerGenerator, list, static_cast<unsigned>(rows), static_cast<unsigned>(steps), slots,
        edit));
    roll->ReadAttributes(node, style, shared);
    // Set again after ReadAttributes so that the limit stays equal to the slot count the layout
    // was built with.
    roll->mAttr.maxStepsPerColumn = slots;
    roll->mPitchReset = GetBoolAttribute("PitchReset", node, style, true, n);
    return roll.release();
}

DeclarativeUI::IParameterController* RezirRollWithFloatParams::At(std::size_t position)
{
    const int id = GetOrderedId(position);
    return id == -1 ? nullptr : GetParameterController(id);
}

// Rebuilds one column of the grids from its slots. The column is emptied first, so a note whose
// pitch moved leaves nothing behind in its old row, and a step that is off stays empty.
void RezirRollWithFloatParams::ReadStepFromParameters(int step)
{
    if (step < 0 || step >= static_cast<int>(mSteps))
        return;
    DeclarativeUI::IParameterController* firstVelocity = At(mLayout.Velocity(step, 0));
    const float v = firstVelocity != nullptr ? firstVelocity->GetValue() : 0.0f;
    for (unsigned r = 0; r < mRows; ++r) {
        const std::size_t i = Index(static_cast<int>(r), step);
        mState[i] = 0.0f;
        if (mPitchReset)
            mParam1[i] = 1.0f;
        // Without resetParam2, the empty cells take the velocity of the step's first slot rather
        // than 0.
        mParam2[i] = mAttr.resetParam2 ? 0.0f : v;
    }
    DeclarativeUI::IParameterController* on = At(mLayout.StepState(step));
    if (on == nullptr || on->GetValue() <= 0.5f)
        return;
    const int rows = static_cast<int>(mRows);
    for (int j = 0; j < mLayout.slots; ++j) {
        DeclarativeUI::IParameterController* pitch = At(mLayout.Pitch(step, j));
        if (pitch == nullptr)
            continue;
        const int p = IntegerValueOf(*pitch, rows);
        // A pitch outside 0..rows-1 marks a slot without a note. If two slots hold the same pitch,
        // the later one overwrites the cell.
        if (p < 0 || p > rows - 1)
            continue;
        // Row 0 is the top and holds the highest pitch: with 128 rows, pitch 60 lands in row 67.
        const std::size_t i = Index(rows - 1 - p, step);
        DeclarativeUI::IParameterController* length = At(mLayout.Length(step, j));
        DeclarativeUI::IParameterController* velocity = At(mLayout.Velocity(step, j));
        mState[i] = length != nullptr ? FloatStepLayout::ValueIndexToLength(IntegerValueOf(*length, 127), mAttr.halfSteps)
                                      : 1.0f;
        mParam1[i] = rows == 0 ? 0.0f : static_cast<float>(p) / static_cast<float>(rows);
        mParam2[i] = velocity != nullptr ? velocity->GetValue() : 0.0f;
    }
}

void RezirRollWithFloatParams::SetIfDifferent(std::size_t position, float value)
{
    // Unbound positions are skipped, and equal values are not written again, so a full rewrite of
    // the model only touches parameters that really changed.
    DeclarativeUI::IParameterController* c = At(position);
    if (c == nullptr || c->GetValue() == value)
        return;
    repaint();
    SetParamValue(c->GetParamId(), value, false);
}

void RezirRollWithFloatParams::WriteModelToParameters()
{
    if (mRows * mSteps == 0)
        return;
    // The echoes of these writes describe what the grids already hold.
    mWriting = true;
    const int rows = static_cast<int>(mRows);
    for (int i = 0; i < static_cast<int>(mSteps); ++i) {
        int k = 0;
        // j counts pitches upwards from the bottom row, so slot 0 gets the lowest note of the
        // step. Once the slots are used up, higher notes in the column are not written.
        for (int j = 0; j < rows; ++j) {
            const int r = rows - 1 - j;
            const std::size_t cell = Index(r, i);
            if (mState[cell] <= 0.0f)
                continue;
            if (k >= mLayout.slots)
                break;
            // Param1 is derived from the row on each write, so a note moved to another row gets
            // its new pitch here. Row 67 of 128 gives 60 / 128 = 0.46875.
            mParam1[cell] = static_cast<float>(j) / static_cast<float>(rows);
            DeclarativeUI::IParameterController* length = At(mLayout.Length(i, k));
            const int n = length != nullptr ? length->GetNbValues() : 0;
            // Scales the length index to 0..1 by the parameter's highest index, or by 127 if it
            // has no usable value count. Index 3 of 128 values becomes 3 / 127.
            const float top = static_cast<float>(n > 1 ? n - 1 : 127);
            SetIfDifferent(mLayout.Length(i, k),
                           static_cast<float>(FloatStepLayout::LengthToValueIndex(mState[cell], mAttr.halfSteps)) / top);
            SetIfDifferent(mLayout.Pitch(i, k), mParam1[cell]);
            SetIfDifferent(mLayout.Velocity(i, k), mParam2[cell]);
            ++k;
        }
        const bool hasNote = k > 0;
        // Unused slots get 1.0, which is above the highest pitch a note can write, (rows - 1) /
        // rows.
        if (mPitchReset)
            for (; k < mLayout.slots; ++k)
                SetIfDifferent(mLayout.Pitch(i, k), 1.0f);
        SetIfDifferent(mLayout.StepState(i), hasNote ? 1.0f : 0.0f);
    }
    if (DeclarativeUI::IParameterController* track = At(mLayout.trackLength)) {
        if (track->IsData())
            WriteGrid(kTrackLengthParam, mTrackLength);
        else
            SetIfDifferent(mLayout.trackLength,
                           mSteps <= 1 ? 0.0f : (mTrackLength[0] - 1.0f) / static_cast<float>(mSteps - 1));
    }
    mWriting = false;
}

// The role is ignored: a note is spread over pitch, length and velocity parameters, so a change to
// any grid rewrites the model.
void RezirRollWithFloatParams::CommitGrid(std::size_t)
{
    WriteModelToParameters();
}

void RezirRollWithFloatParams::UpdateViewFromModel(int paramId)
{
    const auto found = mPositionsOfId.find(paramId);
    if (found == mPositionsOfId.end())
        return;
    bool baseDone = false;
    for (std::size_t pos : found->second) {
        if (pos <= 2) {
            // The base class works by id, so it is called once even if the id fills more than one
            // of the first three positions.
            if (!baseDone)
                RezirRoll::UpdateViewFromModel(paramId);
            baseDone = true;
            continue;
        }
        DeclarativeUI::IParameterController* c = At(pos);
        if (pos == mLayout.onOff) {
            mOnOff = c->GetValue() >= 0.5f;
        } else if (pos == mLayout.trackLength) {
            if (c->IsData()) {
                const DeclarativeUI::DataView data = c->GetData();
                if (static_cast<std::size_t>(data.size) == mTrackLength.size() * sizeof(float) && data.data != nullptr)
                    std::memcpy(mTrackLength.data(), data.data, mTrackLength.size() * sizeof(float));
            } else {
                const float length = static_cast<float>(IntegerValueOf(*c, static_cast<int>(mSteps > 0 ? mSteps - 1 : 0)) + 1);
                std::fill(mTrackLength.begin(), mTrackLength.end(), length);
            }
        } else if (!mWriting) {
            const std::size_t block = static_cast<std::size_t>(mLayout.steps) * static_cast<std::size_t>(mLayout.slots);
            int step = -1;
            if (pos >= mLayout.stepState)
                step = static_cast<int>(pos - mLayout.stepState);
            else if (mLayout.slots > 0)
                step = static_cast<int>(((pos - mLayout.pitch) % block) / static_cast<std::size_t>(mLayout.slots));
            ReadStepFromParameters(step);
        }
    }
    // The reread may have removed the note being edited, so the edit must not go on pointing at an
    // empty cell.
    if (InGrid(mEditedRow, mEditedColumn) && State(mEditedRow, mEditedColumn) <= 0.0f)
        ClearEdit();
    for (const auto& [r, c] : mSelection)
        if (State(r, c) <= 0.0f) {
            mSelection.clear();
            // Clearing the vector invalidates the loop's iterators, so the loop has to end here.
            break;
        }
    repaint();
}

void RezirRollWithFloatParams::ClearEdit()
{
    mSelection.clear();
    mLastNote = {-1, -1};
    mSelectedRow = mSelectedColumn = -1;
    ResetEdit();
}

void RezirRollWithFloatParams::NotifyEditedStep()
{
    RezirRoll::NotifyEditedStep();
    // The -1, -1 pair tells listeners to drop the previous notes before the current ones are sent
    // one by one.
    mNoteChanged(-1, -1);
    if (!mSelection.empty()) {
        for (const auto& [r, c] : mSelection)
            NotifyNoteSlot(r, c);
    } else if (mEditedRow != -1 || mEditedColumn != -1) {
        NotifyNoteSlot(mEditedRow, mEditedColumn);
    }
}

void RezirRollWithFloatParams::NotifyNoteSlot(int row, int column)
{
    if (row < 0 || column < 0) {
        if (mLastNote != std::make_pair(-1, -1)) {
            mLastNote = {-1, -1};
            mNoteChanged(-1, -1);
        }
        return;
    }
    if (column >= static_cast<int>(mSteps))
        return;
    // The slot is the number of notes below this one in its column, matching the order used for
    // writing. With notes in rows 100, 90 and 80, row 80 is slot 2.
    int below = 0;
    for (int r = static_cast<int>(mRows) - 1; r >= 0; --r) {
        if (r == row) {
            mLastNote = {column, below};
            mNoteChanged(column, below);
            return;
        }
        below += State(r, column) > 0.0f ? 1 : 0;
    }
}

// Selects a note on request from outside, with -1, -1 clearing the selection. It does not emit
// mNoteChanged, so two connected views do not keep answering each other.
void RezirRollWithFloatParams::SetEditedNote(int step, int slot)
{
    if (step == -1 && slot == -1) {
        ClearEdit();
        repaint();
        return;
    }
    if (step < 0 || slot < 0 || step >= mLayout.steps || slot >= mLayout.slots)
        return;
    DeclarativeUI::IParameterController* pitch = At(mLayout.Pitch(step, slot));
    if (pitch == nullptr)
        return;
    const int p = IntegerValueOf(*pitch, static_cast<int>(mRows));
    if (p < 0 || p > static_cast<int>(mRows) - 1)
        return;
    mEditedRow = mSelectedRow = static_cast<int>(mRows) - 1 - p;
    mEditedColumn = mSelectedColumn = step;
    mLastNote = {step, slot};
    mCurrentLength = mLengthAtDragStart = State(mEditedRow, mEditedColumn);
    repaint();
}

bool RezirRollWithFloatParams::ChangeParam1By(int row, int column, float delta)
{
    // Param1 follows from the row, so a param1 drag changes param2 instead.
    return ChangeParam2By(row, column, delta);
}

juce::Colour RezirRollWithFloatParams::GetNoteColour(float param2) const
{
    // Saturation runs from 40% at value 0 to full at 1; 0.5 gives 70%.
    return mAttr.steps.withMultipliedSaturation(0.4f + 0.6f * std::clamp(param2, 0.0f, 1.0f));
}

}  // namespace Korvane::JuceKorvaneLib
