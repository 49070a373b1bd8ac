// The mouse, keyboard and menu handling of the function editor and its draw
// mode.
#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/widgets/functions/FunctionEditor.h"
#include "jucekorvanelib/widgets/curves/MiniFileBrowser.h"
#include "jucekorvanelib/widgets/lists/CopyBlockComponent.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;

namespace {

// Both overloads compare addresses, so a stored pointer is matched without being dereferenced.
bool Contains(const std::vector<DraggablePoint*>& list, const DraggablePoint* p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

bool Contains(const std::vector<BendableSegment*>& list, const BendableSegment* s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Ctrl is the command key of the toolkit on this platform.
bool Ctrl(const juce::MouseEvent& e)
{
    return e.mods.isCtrlDown() || e.mods.isCommandDown();
}

}  // namespace

// ---- background -----------------------------------------------------------------------------

void FunctionEditor::mouseDown(const juce::MouseEvent& event)
{
    // The position is brought into the editor's own coordinates, because the lasso, the points and
    // the draw columns are worked out in editor pixels.
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    if (!isEnabled() || mMenuOpen)
        return;
    SmartComponent::mouseDown(event);
    // Stored before the checks below, so that a Ctrl press, which returns early, still leaves the
    // corner from which mouseDrag spans the lasso.
    mLassoOrigin = e.position;
    // The menu comes before the branch that clears the selection, since ShowBackgroundMenu offers
    // "Delete selected points" while mPointSelection still has entries.
    if (e.mods.isPopupMenu()) {
        ShowBackgroundMenu();
        return;
    }
    if (Ctrl(e))
        return;
    // A plain press with something selected just drops the selection. mSwallowPress then makes
    // mouseDrag and DrawAt return until mouseUp resets it, so the same press neither adds a point
    // nor draws.
    if (!mPointSelection.empty() || !mSegmentSelection.empty()) {
        ClearSelection();
        mSwallowPress = true;
        return;
    }
    if (mDrawMode != 0) {
        DrawAt(e);
        return;
    }
    AddPointAt(e.position.x, e.position.y);
    // The extra MovePoint puts the new point through the same snapping and neighbour limits as the
    // drags that follow, so it does not jump on the first movement.
    if (mDraggedPoint != nullptr) {
        mDraggedPoint->mFill = true;
        mDraggedPoint->mFillColour = RoleColour(mDraggedPoint->GetIndex());
        mDraggedPoint->mRing = selectedCircleAround;
        mPoints.MovePoint(mDraggedPoint, e.position.x, e.position.y, false);
        MarkPolylineDirty();
    }
}

void FunctionEditor::mouseDrag(const juce::MouseEvent& event)
{
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    if (!isEnabled() || mMenuOpen || mSwallowPress)
        return;
    SmartComponent::mouseDrag(event);
    // Ctrl is read from the current event and tested before draw mode, so pressing it in mid-drag
    // turns the gesture into a lasso. The rectangle is built from two opposite corners in either
    // order, so dragging up or left works too.
    if (Ctrl(e)) {
        const juce::Rectangle<float> area(mLassoOrigin, e.position);
        UpdateLassoSelection(area);
        return;
    }
    if (mDrawMode != 0) {
        DrawAt(e);
        return;
    }
    if (mDraggedPoint != nullptr) {
        mPoints.MovePoint(mDraggedPoint, e.position.x, e.position.y, false);
        PlacePins();
        OnFunctionChanged();
        MarkPolylineDirty();
    }
}

void FunctionEditor::mouseUp(const juce::MouseEvent& event)
{
    // There is no enabled or menu check here: a gesture begun before the editor was disabled must
    // still drop its dragged point, swallow flag, lasso and draw column.
    SmartComponent::mouseUp(event);
    if (mDraggedPoint != nullptr) {
        // While the pointer still rests on the point its ring stays; PointExited takes it away
        // later unless the point is selected.
        if (!mDraggedPoint->isMouseOver()) {
            mDraggedPoint->mRing = selectedCircleAround && Contains(mPointSelection, mDraggedPoint);
        }
        mDraggedPoint->mFillColour = unselectedFillColour;
        mDraggedPoint->repaint();
    }
    mDraggedPoint = nullptr;
    mSwallowPress = false;
    if (!mLasso.isEmpty()) {
        mLasso = {};
        PublishDisplayState();
    }
    // Without this the next stroke would fill the columns between the end of this one and its own
    // start.
    mPreviousDrawColumn.reset();
}

void FunctionEditor::UpdateLassoSelection(juce::Rectangle<float> area)
{
    // The selection is rebuilt from nothing on each call, so items that fall out of a shrinking
    // rectangle are deselected again. An item counts as inside when its centre is, however much of
    // its outline overlaps.
    mLasso = area;
    mPointSelection.clear();
    mSegmentSelection.clear();
    for (FunctionPoint& r : mPoints) {
        const bool inPoint = area.contains(r.point->getBounds().getCentre().toFloat());
        r.point->mRing = inPoint && selectedCircleAround;
        r.point->mFillColour = inPoint ? selectedFillColour : unselectedFillColour;
        r.point->repaint();
        if (inPoint)
            mPointSelection.push_back(r.point.get());
        // RefreshLoopSegments hides the last segment of a function that does not wrap; without the
        // visibility test the lasso could select it unseen.
        const bool inSegment = r.segment->isVisible() && area.contains(r.segment->getBounds().getCentre().toFloat());
        r.segment->mColour = juce::Colour(inSegment ? pointColour : curveColour);
        r.segment->repaint();
        if (inSegment)
            mSegmentSelection.push_back(r.segment.get());
    }
    PublishDisplayState();
}

bool FunctionEditor::keyPressed(const juce::KeyPress& key)
{
    // Just points are deleted this way. With only segments selected, the key goes on to
    // SmartComponent.
    if ((key.getKeyCode() == juce::KeyPress::backspaceKey || key.getKeyCode() == juce::KeyPress::deleteKey) &&
        !mPointSelection.empty()) {
        DeleteSelection();
        ClearSelection();
        return true;
    }
    return SmartComponent::keyPressed(key);
}

// ---- points ---------------------------------------------------------------------------------

void FunctionEditor::PointPressed(DraggablePoint* p, int, juce::Point<int>, const juce::MouseEvent& e)
{
    if (!isEnabled() || mMenuOpen)
        return;
    if (e.mods.isPopupMenu()) {
        ShowPointMenu(p);
        return;
    }
    p->mColour = RoleColour(p->GetIndex());
    p->mFill = true;
    p->mFillColour = selectedFillColour;
    // Ctrl toggles this one point and keeps the rest. A plain press on an unselected point clears
    // the selection, while one on a selected point keeps it, so that the group can be dragged
    // together.
    if (Ctrl(e)) {
        if (Contains(mPointSelection, p)) {
            mPointSelection.erase(std::remove(mPointSelection.begin(), mPointSelection.end(), p),
                                  mPointSelection.end());
            p->mFillColour = unselectedFillColour;
            p->mRing = false;
        } else {
            mPointSelection.push_back(p);
            p->mRing = selectedCircleAround;
        }
    } else if (!Contains(mPointSelection, p)) {
        ClearSelection();
    }
    // PointDragged moves the group relative to these centres, so they are taken after the
    // selection has been settled.
    for (DraggablePoint* q : mPointSelection) {
        const juce::Point<int> c = q->GetCentre();
        q->mDragOriginX = c.x;
        q->mDragOriginY = c.y;
    }
    p->repaint();
}

void FunctionEditor::PointDragged(DraggablePoint* p, int, juce::Point<int> centre, const juce::MouseEvent& e)
{
    if (!isEnabled() || mMenuOpen)
        return;
    // Shift inverts the snap parameter for as long as it is held: with the parameter at 1 it frees
    // the drag, at 0 it turns the grid on. Ctrl overrides both through noSnap.
    IParameterController* snap = ControllerOf(kSnapToGrid);
    const bool snapParam = snap != nullptr && snap->GetValue() >= 0.5f;
    mPoints.mSnap = e.mods.isShiftDown() ? !snapParam : snapParam;
    const bool noSnap = Ctrl(e);
    // The offset is measured from the start of the drag, not from the last event, so rounding and
    // clamping do not add up. If p started at 100 and is now at 130, a selected point that started
    // at 200 is sent to 230. MovePoint still limits it by its neighbours.
    const int dx = centre.x - p->mDragOriginX, dy = centre.y - p->mDragOriginY;
    mPoints.MovePoint(p, static_cast<float>(centre.x), static_cast<float>(centre.y), noSnap);
    for (DraggablePoint* q : mPointSelection)
        if (q != p)
            mPoints.MovePoint(q, static_cast<float>(q->mDragOriginX + dx), static_cast<float>(q->mDragOriginY + dy),
                              noSnap);
    PlacePins();
    OnFunctionChanged();
    MarkPolylineDirty();
}

void FunctionEditor::PointReleased(DraggablePoint* p, int, juce::Point<int>, const juce::MouseEvent&)
{
    p->mFill = true;
    p->repaint();
    for (DraggablePoint* q : mPointSelection) {
        q->mFill = true;
        q->repaint();
    }
    // A drag with Shift may have left mSnap inverted, so it is set back to the parameter, even if
    // the editor has since been disabled.
    IParameterController* snap = ControllerOf(kSnapToGrid);
    mPoints.mSnap = snap != nullptr && snap->GetValue() >= 0.5f;
}

void FunctionEditor::PointDoubleClicked(DraggablePoint* p, int, const juce::MouseEvent&)
{
    if (!isEnabled() || mMenuOpen)
        return;
    // Selection state and index are read before ClearSelection and RemovePoint change anything.
    // Just the clicked point is removed here, even when it belongs to a larger selection.
    const bool selected = Contains(mPointSelection, p);
    const int i = mPoints.IndexOf(p);
    if (!selected)
        ClearSelection();
    if (i >= 0)
        RemovePoint(i);
}

void FunctionEditor::PointEntered(DraggablePoint* p, int, const juce::MouseEvent&)
{
    p->mRing = selectedCircleAround;
    p->repaint();
}

void FunctionEditor::PointExited(DraggablePoint* p, int, const juce::MouseEvent&)
{
    p->mRing = selectedCircleAround && Contains(mPointSelection, p);
    p->repaint();
}

// ---- segments -------------------------------------------------------------------------------

void FunctionEditor::OnSegmentMouseDown(BendableSegment* s, int, const juce::MouseEvent& e)
{
    if (!isEnabled() || mMenuOpen)
        return;
    if (Ctrl(e)) {
        if (Contains(mSegmentSelection, s)) {
            mSegmentSelection.erase(std::remove(mSegmentSelection.begin(), mSegmentSelection.end(), s),
                                    mSegmentSelection.end());
            s->mColour = juce::Colour(curveColour);
        } else {
            mSegmentSelection.push_back(s);
            s->mColour = juce::Colour(pointColour);
        }
        s->repaint();
    } else if (!Contains(mSegmentSelection, s)) {
        ClearSelection();
    }
    // The selected segments take over the pressed segment's drag reference, because OnSegmentDrag
    // passes the same dragY to all of them.
    for (BendableSegment* other : mSegmentSelection)
        other->mLastDragY = s->mLastDragY;
}

void FunctionEditor::OnSegmentDrag(BendableSegment* s, int index, const juce::MouseEvent& e)
{
    if (!isEnabled() || mMenuOpen)
        return;
    const float dragY = static_cast<float>(juce::roundToInt(e.getDistanceFromDragStartY()));
    const bool fine = Ctrl(e) || e.mods.isRightButtonDown();
    s->BendFromDrag(dragY, fine);
    const auto commit = [this](BendableSegment* seg) {
        // The segment's own index leads back to its record, so it must be current; Renumber keeps
        // it so. The range check skips a segment without a valid record.
        const int i = seg->mIndex;
        if (i < 0 || i >= static_cast<int>(mPoints.size()))
            return;
        // Maps the tension range -1000 to 1000 onto 0 to 1: -1000 gives 0, 0 gives 0.5 and 500
        // gives 0.75. The record is updated before PlaceSegmentHandle, which takes its tension
        // from there.
        mPoints[static_cast<std::size_t>(i)].curve = (1000.0f + seg->mCurve) * 0.5f / 1000.0f;
        mPoints.PlaceSegmentHandle(i);
    };
    commit(s);
    for (BendableSegment* other : mSegmentSelection)
        if (other != s) {
            other->BendFromDrag(dragY, fine);
            commit(other);
        }
    (void)index;
    OnFunctionChanged();
    MarkPolylineDirty();
}

// ---- loop pins -------------------------------------------------------------------------------

void FunctionEditor::PinPressed(int pin)
{
    if (!isEnabled() || mMenuOpen)
        return;
    // The first pin pressed keeps the gesture; a second press is ignored until PinReleased clears
    // the first, and PinDragged rejects other pins.
    if (mActivePin == -1)
        mActivePin = pin;
}

// A release always ends the pin's gesture, as the other releases do: a pin
// held while the editor became disabled does not stay active.
void FunctionEditor::PinReleased(int pin)
{
    if (mActivePin == pin)
        mActivePin = -1;
}

// On equal distance the later point wins because of the <=. With points at 10, 20 and 20, an x of
// 20 gives index 2. An empty function gives -1.
int FunctionEditor::NearestPointIndex(float x) const
{
    int best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < static_cast<int>(mPoints.size()); ++i) {
        const float d = std::fabs(mPoints[static_cast<std::size_t>(i)].x - x);
        if (best == -1 || d <= bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void FunctionEditor::PinDragged(int pin, juce::Point<int> position)
{
    if (!isEnabled() || mMenuOpen || pin != mActivePin || mPoints.empty())
        return;
    const int count = static_cast<int>(mPoints.size());
    mBatch = true;
    if (pin == 0) {
        const int i = NearestPointIndex(static_cast<float>(position.x));
        // Unless empty loops are supported, the start has to stay at least one point before the
        // end: with the end at 3 and the nearest point at 5, the start becomes 2.
        const int limit = mSupportEmptyLoop ? mSustainIndex : mSustainIndex - 1;
        SetLoopStartPoint(std::max(std::min(i, limit), 0));
    } else {
        // The pin's width is added, so the end is looked up from the pin's right edge.
        const int i = NearestPointIndex(static_cast<float>(position.x + mEndPin->getWidth()));
        const int upper = mLoopOnLastPoint ? count - 1 : count - 2;
        const int lower = mSupportEmptyLoop ? mLoopStartIndex : mLoopStartIndex + 1;
        // The upper limit is applied last and so beats the lower one. With 6 points, no loop on
        // the last point and the start at 2, the range is 3 to 4, and a nearest point of 1 gives
        // 3.
        SetSustainPoint(std::max(std::min(upper, std::max(lower, i)), 0));
    }
    mBatch = false;
    PlacePins();
    repaint();
}

// ---- menus -----------------------------------------------------------------------------------

void FunctionEditor::ShowPointMenu(DraggablePoint* point)
{
    const int index = mPoints.IndexOf(point);
    if (index < 0)
        return;
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    if (Contains(mPointSelection, point)) {
        menu.addItem(2, "Delete selected points");
    } else {
        if (!IsFixedEnd(index))
            menu.addItem(1, "Delete point");
        if (mMode == kEnvelope)
            menu.addItem(4, "Set sustain");
        // With a loop from 2 to 5, point 1 may become the start, point 6 the end, and point 3
        // either. Id 4 serves both modes, since the loop end is the sustain index.
        if (mMode == kLoopable) {
            if (index <= mSustainIndex)
                menu.addItem(3, "Set loop start");
            if (index >= mLoopStartIndex)
                menu.addItem(4, "Set loop end");
        }
    }
    // While the menu runs, the press and drag handlers return on this flag, so gestures do not
    // edit the points to which index refers.
    mMenuOpen = true;
    const int result = DeclarativeUI::RunPopupMenu(menu);
    mMenuOpen = false;
    switch (result) {
        case 1: RemovePoint(index); break;
        case 2:
            DeleteSelection();
            ClearSelection();
            break;
        case 3: SetLoopStartPoint(index); break;
        case 4: SetSustainPoint(index); break;
        default: break;
    }
}

void FunctionEditor::ShowBackgroundMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    // Ids 1 to 5 are the fixed entries, so copy items start right above them.
    constexpr int kFirstCopyId = 6;
    // Beyond every copy item: the copy block numbers its items by block.
    constexpr int kSaveAsId = 10000;
    int copyItems = 0;
    if (!mPointSelection.empty()) {
        menu.addItem(5, "Delete selected points");
    } else {
        menu.addItem(1, "Reset");
        menu.addItem(2, "Duplicate");
        menu.addItem(3, "Horizontal Flip");
        menu.addItem(4, "Vertical Flip");
        if (mPresetBrowser != nullptr)
            menu.addItem(kSaveAsId, "Save as...");
        if (mCopyBlock != nullptr) {
            juce::PopupMenu copy;
            mCopyBlock->FillCopyMenu(copy, kFirstCopyId, "");
            // the copy block numbers its items by block
            copyItems = mCopyBlock->GetSettings().nbBlocks;
            menu.addSubMenu("Copy to", copy);
        }
    }
    mMenuOpen = true;
    const int result = DeclarativeUI::RunPopupMenu(menu);
    mMenuOpen = false;
    switch (result) {
        case 1:
            ResetFunction(true);
            if (mResetSignal)
                (*mResetSignal)();
            break;
        case 2: DoubleFunction(); break;
        case 3: MirrorHorizontalAndNotify(); break;
        case 4: MirrorVertical(); break;
        case 5:
            DeleteSelection();
            ClearSelection();
            break;
        case kSaveAsId:
            if (mPresetBrowser != nullptr)
                mPresetBrowser->SaveAs(".xml");
            break;
        default:
            // With 4 blocks the copy ids are 6 to 9. Where no copy submenu was added, copyItems is
            // 0 and the range is empty.
            if (mCopyBlock != nullptr && result >= kFirstCopyId && result < kFirstCopyId + copyItems)
                mCopyBlock->CopyTo(result, kFirstCopyId);
            break;
    }
}

// ---- draw mode -------------------------------------------------------------------------------

void FunctionEditor::DrawAt(const juce::MouseEvent& e)
{
    if (mSwallowPress)
        return;
    DrawAtPosition(e.position.x, e.position.y);
}

void FunctionEditor::DrawAtPosition(float x, float y)
{
    const int n = static_cast<int>(std::max(mColumns, 1u));
    const float wi = InnerWidth(), hi = InnerHeight();
    if (wi <= 0.0f || hi <= 0.0f)
        return;
    // With 16 columns, a margin of 10 and an inner width of 320, x = 75 gives 3.25 and so column
    // 3. The clamp keeps positions beyond the edges in the first or last column.
    const int c = std::clamp(static_cast<int>(std::floor(static_cast<float>(n) * (x - mMargin) / wi)), 0, n - 1);
    const float level = std::clamp(1.0f - (y - mMargin) / hi, 0.0f, 1.0f);
    const int shape = std::clamp(mDrawMode - 1, 0, 2);
    const auto columnStart = [n](int k) { return static_cast<float>(k) / static_cast<float>(n); };
    // DrawStep can add four points, so the limit is tested with that reserve. Within the same
    // column, or without room, the existing corners just get a new level.
    if ((mPreviousDrawColumn && *mPreviousDrawColumn == c) || mPoints.size() + 4 > pointsLimit) {
        mPoints.SetLevelInColumn(columnStart(c), columnStart(c + 1), level, shape);
        OnFunctionChanged();
        MarkPolylineDirty();
        return;
    }
    mStroke = true;
    std::vector<int> columns;
    if (mPreviousDrawColumn) {
        // A fast drag skips columns, which are filled here with the current level: from 2 to 5 it
        // draws 3, 4 and 5, from 5 to 3 it draws 4 and 3.
        const int step = c > *mPreviousDrawColumn ? 1 : -1;
        for (int k = *mPreviousDrawColumn + step; k != c + step; k += step)
            columns.push_back(k);
    } else {
        columns.push_back(c);
    }
    for (int k : columns) {
        if (mPoints.size() + 4 > pointsLimit)
            break;
        const float nx0 = columnStart(k), nx1 = columnStart(k + 1);
        const std::vector<PointAndSegment> made = mPoints.DrawStep(nx0, nx1, level, shape, this, this);
        // Points inserted at or before a marker push the marked point back. With the sustain at 3
        // and four new points at 2 to 5, it moves to 7. The indices are read after DrawStep has
        // renumbered the whole column.
        bool beforeSustain = false, beforeLoop = false;
        for (const PointAndSegment& pair : made) {
            AdoptPair(pair);
            beforeSustain = beforeSustain || pair.first->GetIndex() <= mSustainIndex;
            beforeLoop = beforeLoop || pair.first->GetIndex() <= mLoopStartIndex;
        }
        if (beforeSustain)
            mSustainIndex += static_cast<int>(made.size());
        if (beforeLoop)
            mLoopStartIndex += static_cast<int>(made.size());
        // Old points strictly inside the column go, while the tolerance spares the corners on its
        // edges. Counting down keeps the remaining indices valid as points are removed.
        for (int i = static_cast<int>(mPoints.size()) - 1; i >= 0; --i) {
            const float nx = mPoints[static_cast<std::size_t>(i)].nx;
            if (nx > nx0 + 0.000001f && nx < nx1 - 0.000001f)
                RemovePoint(i);
        }
        mPoints.PlaceAllHandles();
    }
    mStroke = false;
    // Markers are clamped once all columns are drawn and before they are written to their
    // parameters, so values from the middle of a stroke are not written here.
    ClampMarkers();
    WriteMarkerParameters();
    RecolourPoints();
    OnFunctionChanged();
    MarkPolylineDirty();
    mPreviousDrawColumn = c;
}

void FunctionEditor::EndStroke()
{
    mStroke = false;
    mPreviousDrawColumn.reset();
}

}  // namespace Korvane::JuceKorvaneLib
