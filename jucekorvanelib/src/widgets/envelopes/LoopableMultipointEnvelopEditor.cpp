/*
 * Extends a multi-point envelope editor with a loop between two of its points, or a single sustain
 * point when loop mode is off. mLoopStart and mLoopEnd hold point indices and are mirrored in two
 * parameters; two pins show and drag them. Changes come in through UpdateViewFromModel, from the
 * pins, or from inserting and removing points. Each path corrects the pair, writes back what it
 * had to change and places the pins again. Pins take their position from the point components, so
 * the points have to be in place first.
 */
#include "jucekorvanelib/widgets/envelopes/LoopableMultipointEnvelopEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane::JuceKorvaneLib {

namespace {

bool LoopRoleIn(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

DeclarativeUI::SmartComponent* LoopableMultipointEnvelopEditor::Create(const XmlNode* node, const std::string& title,
                                                                       DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    auto editor = std::make_unique<LoopableMultipointEnvelopEditor>(title, shared.mControllerGenerator, params.List());
    // The undo system is handed over before the initialisation; the unique_ptr frees the editor if
    // that throws, and the caller owns it after the release.
    editor->SetUndoSystem(shared.mUndoSystem);
    editor->InitFromXML(params, node, shared);
    return editor.release();
}

LoopableMultipointEnvelopEditor::LoopableMultipointEnvelopEditor(
    const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : BasicMultiPointEnvelopEditor(title, generator, ids)
{
    // Index 0 means the start pin and 1 the end pin throughout: PlacePin and PinDragged choose by
    // it.
    mPins[0] = std::make_unique<LooperPin>(title + "StartPin", 0, this);
    mPins[1] = std::make_unique<LooperPin>(title + "EndPin", 1, this);
}

LoopableMultipointEnvelopEditor::~LoopableMultipointEnvelopEditor()
{
    // The pins belong to mPins, so they are detached before the array frees them.
    for (auto& pin : mPins)
        removeChildComponent(pin.get());
}

void LoopableMultipointEnvelopEditor::InitFromXML(const DeclarativeUI::ParametersAttributes& params,
                                                  const XmlNode* node, DeclarativeUI::SShared& shared)
{
    BasicMultiPointEnvelopEditor::InitFromXML(params, node, shared);
    // mNames and mIds are read in parallel. The "Sustain Point" parameter doubles as the loop end:
    // it names the sustain point while loop mode is off. A later parameter with the same role text
    // replaces an earlier one.
    for (std::size_t i = 0; i < mNames.size(); ++i) {
        const std::string& name = mNames[i];
        if (LoopRoleIn(name, "Sustain Point"))
            mLoopEndId = mIds[i];
        else if (LoopRoleIn(name, "Loop Start"))
            mLoopStartId = mIds[i];
        else if (LoopRoleIn(name, "Display Sust Point"))
            mLoopModeId = mIds[i];
    }
    LooperPinAttributes::InitFromXML(node, shared);
}

// The pins are squares whose side is a fraction of the editor's height, so they change size with
// it.
int LoopableMultipointEnvelopEditor::PinSide() const
{
    return static_cast<int>(static_cast<float>(getHeight()) * mPinSize);
}

// Splits the value range into equal steps: with 8 values, 0.5 gives index 4, while 1.0 gives 8 and
// is clamped to 7. An unbound or unknown parameter reads as the first point.
int LoopableMultipointEnvelopEditor::ReadLoopIndex(int id)
{
    if (id == -1 || PositionOf(id) < 0)
        return 0;
    DeclarativeUI::IParameterController* c = GetParameterController(id);
    const int s = c->GetNbValues();
    if (s < 1)
        return 0;
    // A value below 0 (or a parameter without steps) names the first point.
    const int index = static_cast<int>(std::trunc(static_cast<float>(s) * c->GetValue()));
    return std::clamp(index, 0, s - 1);
}

void LoopableMultipointEnvelopEditor::WriteLoopIndex(int id, int index)
{
    if (id == -1 || PositionOf(id) < 0)
        return;
    SetParamValue(id, IndexValue(index), true);
}

// Fully transparent white counts as "no colour set" here; points with another colour keep it.
void LoopableMultipointEnvelopEditor::FixPointColours()
{
    for (auto& point : mPoints)
        if (point->mColour == 0x00FFFFFFu)
            point->mColour = mEditColour.getARGB();
}

void LoopableMultipointEnvelopEditor::PlacePin(int pinIndex)
{
    LooperPin* pin = GetPin(pinIndex);
    const int side = PinSide();
    const int index = pinIndex == 0 ? mLoopStart : mLoopEnd;
    const DraggablePoint* point = index >= 0 && index < mPointCount ? GetPointComponent(index) : nullptr;
    const int cx = point != nullptr ? point->GetCentre().x : -1;
    // The start pin has its left edge on its point and the end pin its right edge, so both lie
    // inside the loop. With a side of 20 and points at 100 and 300, they cover 100 to 120 and 280
    // to 300.
    pin->setBounds(pinIndex == 0 ? cx : cx - side, 0, side, side);
}

void LoopableMultipointEnvelopEditor::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    RebuildPoints(false);
    FixPointColours();
    for (auto& pin : mPins) {
        pin->setSize(PinSide(), PinSide());
        pin->setVisible(true);
        addChildComponent(pin.get());
    }
    // The mode comes first because the handling of the end depends on it. Unbound ids are skipped,
    // as -1 is passed on to the base class as an update of its own.
    for (int id : {mLoopModeId, mLoopEndId, mLoopStartId})
        if (id != -1)
            UpdateViewFromModel(id);
}

void LoopableMultipointEnvelopEditor::UpdateChildrenBounds()
{
    // The base class goes first, since the pins are then aligned with the points' centres.
    BasicMultiPointEnvelopEditor::UpdateChildrenBounds();
    for (int i = 0; i < 2; ++i) {
        GetPin(i)->setSize(PinSide(), PinSide());
        PlacePin(i);
    }
    repaint();
}

void LoopableMultipointEnvelopEditor::PaintDebugBounds(juce::Graphics& g)
{
    BasicMultiPointEnvelopEditor::PaintDebugBounds(g);
    // The loop is drawn here, after the base class, and needs both pins visible. SetLoopMode shows
    // them in edit status, so no loop appears outside it.
    if (mLoopMode && GetPin(0)->isVisible() && GetPin(1)->isVisible())
        PaintLoop(*GetPin(0), *GetPin(1), g, static_cast<float>(getHeight()), 0.0f);
}

// The end is marked in one of two ways: by the pins in loop mode, by an image on the point
// otherwise. Outside edit status, switching on stores the mode and places the pins but does not
// show them.
void LoopableMultipointEnvelopEditor::SetLoopMode(bool on)
{
    mLoopMode = on;
    DraggablePoint* endPoint = GetPointComponent(mLoopEnd);
    if (on) {
        if (mStatus == kEdit && endPoint != nullptr)
            endPoint->mShowImage = false;
        PlacePin(0);
        PlacePin(1);
        if (mStatus == kEdit)
            for (auto& pin : mPins) {
                pin->toFront(false);
                pin->setVisible(true);
                pin->setEnabled(true);
                pin->setInterceptsMouseClicks(true, true);
            }
    } else {
        if (mStatus == kEdit && endPoint != nullptr) {
            endPoint->mShowImage = true;
            if (!mPointStyle.imagePath.empty())
                endPoint->SetImage("bg-image", mPointStyle.imagePath);
        }
        for (auto& pin : mPins) {
            pin->toBack();
            pin->setVisible(false);
            pin->setEnabled(false);
            pin->setInterceptsMouseClicks(false, false);
        }
    }
    repaint();
}

// Accepts 1 up to the limit and ignores other indices, so point 0 can't be the sustain point. The
// last point is allowed just with mLoopOnLastPoint. The flag notify governs the writing of the end
// alone; a start that had to move is written in any case.
void LoopableMultipointEnvelopEditor::SetSustainPoint(int i, bool notify)
{
    const int limit = mLoopOnLastPoint ? LastPoint() : LastPoint() - 1;
    if (i < 1 || i > limit)
        return;
    // Keeps the start below the end: with a start of 3, sustain point 2 moves the start to 1.
    if (mLoopStart >= i && mLoopStart > 0) {
        mLoopStart = i - 1;
        WriteLoopIndex(mLoopStartId, mLoopStart);
    }
    mLoopEnd = i;
    if (!mLoopMode) {
        // Exactly one point may carry the image, so it is cleared on all of them first.
        for (auto& point : mPoints)
            point->mShowImage = false;
        if (DraggablePoint* point = GetPointComponent(i))
            point->mShowImage = true;
    }
    if (notify)
        WriteLoopIndex(mLoopEndId, mLoopEnd);
    repaint();
}

void LoopableMultipointEnvelopEditor::LoopEndChanged()
{
    const int start = ReadLoopIndex(mLoopStartId);
    const int e = ReadLoopIndex(mLoopEndId);
    const int last = LastPoint();
    if (!mLoopMode) {
        // A refused last point is replaced by the one before it and written back. Other values
        // came from the parameter and need no writing.
        if (e == last && !mLoopOnLastPoint)
            SetSustainPoint(last - 1, true);
        else
            SetSustainPoint(e, false);
        return;
    }
    // An index already held needs no work, which also ends the round trip of a value this editor
    // wrote itself.
    if (e == mLoopEnd)
        return;
    if (start >= e) {
        // Without empty loops a start of 0 cannot give way, so the end is set to 1 instead.
        // Otherwise the new end wins: a start of 4 and an end of 3 give a start of 2, or 3 if
        // empty loops are supported.
        if (start == 0 && !mSupportEmptyLoop) {
            mLoopEnd = 1;
            WriteLoopIndex(mLoopEndId, mLoopEnd);
        } else {
            mLoopEnd = e;
            mLoopStart = mSupportEmptyLoop ? e : e - 1;
            WriteLoopIndex(mLoopStartId, mLoopStart);
            PlacePin(0);
        }
    } else if (e > AllowedEnd()) {
        mLoopEnd = AllowedEnd();
        WriteLoopIndex(mLoopEndId, mLoopEnd);
        KLOG_LOC("gui", kLogWarning, "[MSEG] Pt ", mLoopEnd);
    } else {
        mLoopEnd = e;
    }
    PlacePin(1);
    repaint();
}

void LoopableMultipointEnvelopEditor::UpdateViewFromModel(int paramId)
{
    // This must be tested first: loop parameters that are not bound also have the id -1 and would
    // match below.
    if (paramId == -1) {
        BasicMultiPointEnvelopEditor::UpdateViewFromModel(paramId);
        return;
    }
    if (paramId == mLoopEndId) {
        LoopEndChanged();
        return;
    }
    if (paramId == mLoopStartId) {
        const int d = ReadLoopIndex(mLoopStartId);
        // The end is read from its parameter, not from mLoopEnd, which may not have caught up yet.
        const int e = ReadLoopIndex(mLoopEndId);
        if (d == mLoopStart)
            return;
        const bool endAllowed = e <= AllowedEnd();
        if (IsValidStart(d, e) && endAllowed) {
            mLoopStart = d;
        } else if (endAllowed && d + (mSupportEmptyLoop ? 0 : 1) <= AllowedEnd()) {
            // The end follows a start that reached it, as long as it stays
            // allowed.
            mLoopStart = d;
            // Without empty loops, a start moved to 3 onto an end of 3 pushes the end to 4.
            mLoopEnd = mSupportEmptyLoop ? d : d + 1;
            WriteLoopIndex(mLoopEndId, mLoopEnd);
            PlacePin(1);
        } else {
            // Otherwise the start is pulled back below the end; an end beyond
            // the allowed one counts as the allowed one, so that the start
            // stays a valid one (the end is corrected when its own change
            // arrives).
            const int end = std::min(e, AllowedEnd());
            // With an allowed end of 4, an end of 4 and a refused start of 5, the start becomes 3,
            // or 4 with empty loops.
            mLoopStart = std::max(0, mSupportEmptyLoop ? end : end - 1);
            WriteLoopIndex(mLoopStartId, mLoopStart);
        }
        PlacePin(0);
        repaint();
        return;
    }
    if (paramId == mLoopModeId) {
        SetLoopMode(GetParamValueById(paramId) > 0.0f);
        return;
    }
    BasicMultiPointEnvelopEditor::UpdateViewFromModel(paramId);
}

// Returns the new point's index, or a negative number if the base class inserted nothing. Without
// notify the loop indices stay as they are; SetPointCount relies on this when it adds points.
int LoopableMultipointEnvelopEditor::InsertPoint(int px, int py, float leftCurve, float rightCurve, bool notify)
{
    const int k = BasicMultiPointEnvelopEditor::InsertPoint(px, py, leftCurve, rightCurve, notify);
    if (k < 0)
        return k;
    if (mWithLevels && mZeroLastLevel && isShowing() && notify) {
        mY[static_cast<std::size_t>(LastPoint())] = 0.0f;
        WritePointToModel(LastPoint());
        PlacePoint(LastPoint());
    }
    FixPointColours();
    SetInteractive(mStatus == kEdit);
    if (!notify)
        return k;
    // Indices at or after the new point move up by one, the end before the start. Inserting at 2
    // turns a loop from 2 to 3 into one from 3 to 4; with the start first, both would be 3 for a
    // moment, and the start's update would take that for a start that has reached the end.
    if (mLoopEnd >= k) {
        WriteLoopIndex(mLoopEndId, mLoopEnd + 1);
        if (mLoopMode) {
            ++mLoopEnd;
            PlacePin(1);
        } else {
            SetSustainPoint(mLoopEnd + 1, false);
        }
    }
    if (mLoopStart >= k) {
        ++mLoopStart;
        WriteLoopIndex(mLoopStartId, mLoopStart);
        PlacePin(0);
    }
    return k;
}

void LoopableMultipointEnvelopEditor::RemovePoint(int k, bool notify)
{
    const int before = mPointCount;
    BasicMultiPointEnvelopEditor::RemovePoint(k, notify);
    // An unchanged count means the base class refused the removal, and the loop indices must then
    // not shift.
    if (k <= 0 || !notify || mPointCount == before)
        return;
    // The start goes down before the end here, so the test against mLoopStart + 1 below sees the
    // shifted start. Removing point 2 from under a loop from 3 to 5 gives 2 to 4.
    if (mLoopStart >= k) {
        --mLoopStart;
        WriteLoopIndex(mLoopStartId, mLoopStart);
        PlacePin(0);
    }
    if (mLoopEnd < k)
        return;
    // If the end directly follows the start, stepping back would put it on the start. It keeps its
    // index, which now names the point that followed.
    if (mLoopEnd != mLoopStart + 1) {
        WriteLoopIndex(mLoopEndId, mLoopEnd - 1);
        if (mLoopMode) {
            --mLoopEnd;
            PlacePin(1);
        } else {
            SetSustainPoint(mLoopEnd - 1, false);
        }
        return;
    }
    // The loop end point itself went: the loop now ends on the last point
    // (or past it, when the last point went).
    if (mLoopEnd >= LastPoint()) {
        if (mLoopMode) {
            mLoopEnd = mLoopStart;
            mLoopStart = std::max(0, mLoopStart - 1);
            PlacePin(0);
            PlacePin(1);
            WriteLoopIndex(mLoopEndId, mLoopEnd);
        }
        WriteLoopIndex(mLoopStartId, mLoopStart);
    }
}

void LoopableMultipointEnvelopEditor::SetPointCount(int n)
{
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow.
    n = std::clamp(n, mMinPoints, std::max(mMaxPoints, mMinPoints));
    n = std::min(n, static_cast<int>(mX.size()));
    if (n == mPointCount)
        return;
    if (n > mPointCount) {
        const juce::Point<int> c = GetPointComponent(LastPoint())->GetCentre();
        // This editor's own insertion, so that the new points take the edit
        // colour and follow the status like the others.
        for (int t = mPointCount; t < n; ++t)
            InsertPoint(c.x, c.y, 0.5f, 0.5f, false);
        const auto u = static_cast<std::size_t>(LastPoint());
        mX[u] = mConstrainedLastPoint ? 1.0f : GetPointX(LastPoint());
        PlacePoint(LastPoint());
        return;
    }
    // Shortens from the end while keeping the last component: it takes over its predecessor's
    // values and the predecessor is removed, so A B C D becomes A B C. The call names the base
    // method to bypass this class's RemovePoint and its loop handling.
    while (mPointCount > n) {
        const auto last = static_cast<std::size_t>(LastPoint());
        mX[last] = mX[last - 1];
        mY[last] = mY[last - 1];
        mRandomX[last] = mRandomX[last - 1];
        mRandomY[last] = mRandomY[last - 1];
        // A relative X measures from the point before, so the copied value is replaced by a fixed
        // one.
        if (mXRelative)
            mX[last] = mUsingRates ? 1.0f : 0.0f;
        const int count = mPointCount;
        IMultiPointEnvelopeEditor::RemovePoint(LastPoint() - 1, false);
        if (mPointCount == count)
            break;  // refused: nothing more can go
    }
    PlacePoint(LastPoint());
}

void LoopableMultipointEnvelopEditor::NotifyPointMoved(int i)
{
    if (i < 0 || i > LastPoint())
        return;
    mPointMoved(i);
    // Both pins are tested separately because an empty loop has its start and end on the same
    // point.
    if (i == mLoopStart || i == mLoopEnd) {
        if (i == mLoopStart)
            PlacePin(0);
        if (i == mLoopEnd)
            PlacePin(1);
        repaint();
    }
}

void LoopableMultipointEnvelopEditor::SetStatus(int status)
{
    BasicMultiPointEnvelopEditor::SetStatus(status);
    if (mPins[0] == nullptr)
        return;  // the base constructor's call, before the pins exist
    if (status == kEdit) {
        // mLoopMode survives a change of status, so applying it again brings the pins back as they
        // were on returning to edit status.
        SetLoopMode(mLoopMode);
        SendLastPointPosition();
        return;
    }
    for (auto& pin : mPins) {
        pin->setEnabled(false);
        pin->setVisible(false);
        pin->setInterceptsMouseClicks(false, false);
    }
}

// Chooses the sustain point while loop mode is off; SetSustainPoint drops an index out of range.
void LoopableMultipointEnvelopEditor::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (mLoopMode)
        return;
    SetSustainPoint(index, true);
    repaint();
}

// The first pin pressed holds the drag until it is released, with -1 meaning none. A second pin
// pressed meanwhile is ignored by all three pin handlers.
void LoopableMultipointEnvelopEditor::PinPressed(int i)
{
    if (mDraggedPin == -1)
        mDraggedPin = i;
}

void LoopableMultipointEnvelopEditor::PinReleased(int i)
{
    if (i == mDraggedPin)
        mDraggedPin = -1;
}

void LoopableMultipointEnvelopEditor::PinDragged(int i, juce::Point<int> position)
{
    if (i != mDraggedPin || mPointCount == 0)
        return;
    int n = 0;
    int best = std::numeric_limits<int>::max();
    // Finds the point nearest in the horizontal direction: with centres at 100, 200 and 300, a
    // position of 240 picks index 1. On a tie the lower index stays, because the comparison is
    // strict.
    for (int p = 0; p < mPointCount; ++p) {
        const int d = std::abs(GetPointComponent(p)->GetCentre().x - position.x);
        if (d < best) {
            best = d;
            n = p;
        }
    }
    if (i == 0) {
        if (n == mLoopStart)
            return;
        // The start stops one point before the end, or on it if empty loops are supported.
        // Dragging it past an end of 4 leaves it at 3.
        mLoopStart = std::max(0, std::min(n, mSupportEmptyLoop ? mLoopEnd : mLoopEnd - 1));
        WriteLoopIndex(mLoopStartId, mLoopStart);
    } else {
        if (n == mLoopEnd)
            return;
        const int lowest = mSupportEmptyLoop ? mLoopStart : mLoopStart + 1;
        // The upper limit is applied last and so wins over the lower one. With a start of 2 and no
        // empty loops, a drag to point 1 gives 3, provided that limit is at least 3.
        mLoopEnd = std::min(std::max(n, lowest), mLoopOnLastPoint ? LastPoint() : LastPoint() - 1);
        WriteLoopIndex(mLoopEndId, mLoopEnd);
    }
    // Placed by the corrected index, the pin jumps from point to point instead of following the
    // mouse.
    PlacePin(i);
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
