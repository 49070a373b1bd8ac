/*
 * A multipoint editor gains three additions here: random variation of the point levels, drawing of
 * step and ramp shapes into grid cells, and removal of points by a right-button selection.
 * Parameter changes enter through UpdateViewFromModel, which handles the regen and tool parameters
 * and hands the rest to the base editor. Mouse events are split in the same way between selecting,
 * drawing and the base. The class also listens to its own envelope, so that mCentres keeps one
 * entry per point as points come, go and move.
 */
#include "jucekorvanelib/widgets/envelopes/MsegRegenDrawingFeature.h"

#include <algorithm>
#include <cmath>

#include "basictools/math/mapping/CurveMath.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// A cursor picture: one glyph of the look-and-feel's default font, the face
// that carries the editor's icon glyphs.
juce::Image GlyphImage(juce::juce_wchar glyph, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    g.setColour(colour);
    // The glyph's point size is the picture's height.
    g.setFont(ALookAndFeel::GetInstance().GlyphFontOr(juce::Font()).withPointHeight(30.0f));
    // The text starts 5 pixels left of the picture with its baseline on the bottom edge; parts of
    // the glyph outside the 30 by 30 area are cut off.
    g.drawSingleLineText(juce::String::charToString(glyph), -5, 30, juce::Justification::left);
    return image;
}
}  // namespace

template <class Editor>
DeclarativeUI::SmartComponent* MsegRegenDrawingFeature<Editor>::Create(const XmlNode* node, const std::string& title,
                                                                       DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    auto editor = std::make_unique<MsegRegenDrawingFeature<Editor>>(title, shared.mControllerGenerator, params.List());
    editor->SetUndoSystem(shared.mUndoSystem);
    editor->InitFromXML(params, node, shared);
    return editor.release();
}

template <class Editor>
MsegRegenDrawingFeature<Editor>::MsegRegenDrawingFeature(const std::string& title,
                                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                                         const std::vector<int>& ids)
    : Editor(title, generator, ids)
{
}

template <class Editor>
MsegRegenDrawingFeature<Editor>::~MsegRegenDrawingFeature()
{
    this->setMouseCursor(juce::MouseCursor::NormalCursor);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::InitFromXML(const DeclarativeUI::ParametersAttributes& params,
                                                  const XmlNode* node, DeclarativeUI::SShared& shared)
{
    Editor::InitFromXML(params, node, shared);
    // A parameter's place in the name list is its position, later compared with PositionOf. Two
    // names must match exactly, while the amount may have a longer name containing the text; if
    // several match, the last one wins.
    for (std::size_t i = 0; i < this->mNames.size(); ++i) {
        const std::string& name = this->mNames[i];
        const auto pos = static_cast<int32_t>(i);
        if (name == "Regen On")
            mRegenOnPos = pos;
        if (name.find("Regen Amount") != std::string::npos)
            mRegenAmountPos = pos;
        if (name == "Drawing Tool")
            mDrawingToolPos = pos;
    }
    const XmlNode* style = shared.GetStyle(node);
    if (FindAttribute("cursor-color", node, style) != nullptr)
        mCursorColour = AColour::GetColourAttribute("cursor-color", node, style, mCursorColour, shared);
    // Registers the editor with itself, which brings OnPointAdded, CanRemovePoint and OnPointMoved
    // into play.
    this->AddEnvelopeListener(this);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::UpdateAfterChildrenLoading()
{
    // The base goes first, since the centres are read from the point components.
    Editor::UpdateAfterChildrenLoading();
    mCentres.clear();
    for (int i = 0; i < this->mPointCount; ++i)
        mCentres.push_back(this->GetPointComponent(i)->GetCentre());
    mDrawingCursorImage = GlyphImage(0xE9FE, mCursorColour);
    mSelectionCursorImage = GlyphImage(0xE9F1, mCursorColour);
    // The hot spot (0, 29) is the bottom left pixel of the 30-pixel picture. Until this runs both
    // cursors are null, hence the checks where they are used.
    mDrawingCursor = std::make_unique<juce::MouseCursor>(mDrawingCursorImage, 0, 29, 1.0f);
    mSelectionCursor = std::make_unique<juce::MouseCursor>(mSelectionCursorImage, 0, 29, 1.0f);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::UpdateCursor()
{
    if (mDrawingTool != 0 && mDrawingCursor)
        this->setMouseCursor(*mDrawingCursor);
    else
        this->setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::CaptureShapes()
{
    const int n = this->mPointCount;
    mStart.assign(static_cast<std::size_t>(n), 0.0f);
    mTarget.assign(static_cast<std::size_t>(n), 0.0f);
    std::uniform_real_distribution<float> variation(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        mStart[u] = this->mY[u];
        // The target may leave the range 0 to 1; ApplyAmount clamps the blended value, not the
        // target. From 0.8 with a variation of 0.6 the target is 1.4, and an amount of 0.5 gives
        // 1.1, clamped to 1.
        mTarget[u] = mStart[u] + variation(mRandom);
    }
    if (n > 0 && this->mLinkFirstAndLast)
        mTarget[static_cast<std::size_t>(n) - 1] = mStart[0];
}

// Blends from the captured start towards the captured target, never from the current levels, so
// repeated amounts do not build on one another and an amount of 0 brings the captured shape back.
// A start of 0.4 and a target of 0.8 give 0.5 at an amount of 0.25.
template <class Editor>
void MsegRegenDrawingFeature<Editor>::ApplyAmount(float d)
{
    // Points may have been added or removed since the capture, so the loop stays within both
    // lists.
    const int n = std::min(this->mPointCount, static_cast<int>(mStart.size()));
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        float value = std::clamp(mStart[u] + (mTarget[u] - mStart[u]) * d, 0.0f, 1.0f);
        // The first point was already written in this pass, so the linked last point copies its
        // new level.
        if (this->mLinkFirstAndLast && i == n - 1 && n > 1)
            value = this->mY[0];
        this->mY[u] = value;
        this->WritePointToModel(i);
    }
    if (this->mPointCount > 0) {
        for (int i = 0; i < this->mPointCount; ++i)
            this->UpdatePointPosition(i);
        this->UpdateSegmentsFrom(0);
    }
    mLastAmount = d;
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::UpdateViewFromModel(int paramId)
{
    const int pos = this->PositionOf(paramId);
    if (pos >= 0 && pos == mRegenOnPos && this->isVisible()) {
        const bool on = this->ValueAt(pos) > 0.5f;
        // A new variation is drawn on the change from off to on; a repeated "on" keeps the
        // captured shapes. The amount has no effect here until this has happened.
        if (on && !mRegenActive)
            CaptureShapes();
        mRegenActive = on;
        return;
    }
    if (pos >= 0 && pos == mRegenAmountPos && mRegenActive && this->isVisible()) {
        const float d = this->ValueAt(pos);
        // Skips a repeated amount, which would rewrite every captured point to the model for
        // nothing.
        if (d != mLastAmount)
            ApplyAmount(d);
        return;
    }
    if (pos >= 0 && pos == mDrawingToolPos) {
        mDrawingTool = this->DiscreteIndexAt(pos);
        UpdateCursor();
        return;
    }
    Editor::UpdateViewFromModel(paramId);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::mouseDown(const juce::MouseEvent& e)
{
    // A press leaves a selection of zero width. It becomes a real selection through a right-button
    // drag, and mouseUp uses the width to tell the two cases apart.
    mSelection = {static_cast<int>(std::lround(e.mouseDownPosition.x)), 0, 0, this->getHeight()};
    if (e.mods.isRightButtonDown()) {
        if (mSelectionCursor)
            this->setMouseCursor(*mSelectionCursor);
        return;
    }
    Editor::mouseDown(e);
    if (mDrawingTool != 0)
        DrawStep(e.x, e.y);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown()) {
        const float downX = e.mouseDownPosition.x;
        // Minimum and absolute difference let the selection grow either way: pressed at 120 and
        // dragged to 80, it starts at 80 and is 40 wide.
        mSelection = {static_cast<int>(std::lround(std::min(downX, e.position.x))), 0,
                      static_cast<int>(std::lround(std::fabs(e.position.x - downX))), this->getHeight()};
        this->repaint();
        return;
    }
    if (mDrawingTool != 0) {
        DrawStep(e.x, e.y);
        return;
    }
    Editor::mouseDrag(e);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::mouseUp(const juce::MouseEvent& e)
{
    if (mSelection.getWidth() > 0) {
        std::vector<int> inside;
        for (int i = 0; i < this->mPointCount; ++i) {
            const int x = this->GetPointComponent(i)->GetCentre().x;
            if (x >= mSelection.getX() && x <= mSelection.getRight())
                inside.push_back(i);
        }
        // Removing from the highest index down keeps the remaining indices valid: for 0, 2 and 3,
        // point 3 goes before point 2. Point 0 is always kept.
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            if (*it != 0)
                this->RemovePoint(*it, true);
        mSelection = {};
        this->repaint();
    } else {
        Editor::mouseUp(e);
    }
    // Forgetting the cell makes the next stroke prepare its points again, even if it starts in the
    // same cell.
    mLastDrawnCell = -1;
    UpdateCursor();
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::PaintDebugBounds(juce::Graphics& g)
{
    Editor::PaintDebugBounds(g);
    if (mSelection.getWidth() >= 1) {
        g.setColour(mCursorColour.withAlpha(kSelectionAlpha));
        g.fillRect(mSelection);
    }
}

// Lists the points whose centres lie between the edges, widened by the margin and with the limits
// included. Indices come in ascending order, which DrawStep relies on when it takes the front and
// back as the outer points.
template <class Editor>
std::vector<int> MsegRegenDrawingFeature<Editor>::ScanCell(int left, int right, float margin) const
{
    std::vector<int> cell;
    for (int i = 0; i < this->mPointCount; ++i) {
        const float x = static_cast<float>(this->GetPointComponent(i)->GetCentre().x);
        if (static_cast<float>(left) - margin <= x && x <= static_cast<float>(right) + margin)
            cell.push_back(i);
    }
    return cell;
}

// Draws the current tool's shape into the grid cell under the mouse. On entering a cell it first
// evens out the number of points and pins the outer ones to the cell's edges; while the mouse
// stays in the cell, just the second and third points move.
template <class Editor>
void MsegRegenDrawingFeature<Editor>::DrawStep(int mx, int my)
{
    const int n = this->mGridColumns;
    const float w = static_cast<float>(this->getWidth());
    const float h = static_cast<float>(this->getHeight());
    if (n <= 0 || w <= 0.0f || this->mPointCount == 0)
        return;
    // At width 400 with 8 columns, x 130 gives column 2, spanning 100 to 150. The clamp keeps a
    // drag outside the editor in the first or last column.
    const int c = std::clamp(static_cast<int>(std::floor(static_cast<float>(mx) / w * static_cast<float>(n))), 0, n - 1);
    const int left = static_cast<int>(static_cast<float>(c) / static_cast<float>(n) * w);
    const int right = static_cast<int>(static_cast<float>(c + 1) / static_cast<float>(n) * w);
    if (c != mLastDrawnCell) {
        mLastDrawnCell = c;
        mCellPoints.clear();
        const float m = 4.0f * this->GetScaleFactor();
        const float lm = static_cast<float>(left) - m;
        const float rm = static_cast<float>(right) + m;
        // Heights in pixels of the existing curve at the cell's edges. They must be taken before
        // points are inserted or removed, as that changes the curve; with no segment crossing an
        // edge the height stays 0.
        float gL = 0.0f, gR = 0.0f;
        int f = 0;
        for (int i = 0; i < this->mPointCount; ++i) {
            const juce::Point<int> a = this->GetPointComponent(i)->GetCentre();
            if (lm <= static_cast<float>(a.x) && static_cast<float>(a.x) <= rm)
                mCellPoints.push_back(i);
            if (i + 1 >= this->mPointCount)
                continue;
            const juce::Point<int> b = this->GetPointComponent(i + 1)->GetCentre();
            const float x0 = static_cast<float>(a.x), x1 = static_cast<float>(b.x);
            const float bend = i < static_cast<int>(this->mSegments.size()) ? this->mSegments[static_cast<std::size_t>(i)]->mBend : 0.0f;
            if (x0 < lm && lm <= x1) {
                gL = MappingTools::InterpolateOnCurve(x0, static_cast<float>(a.y), x1, static_cast<float>(b.y),
                                                      static_cast<float>(left), bend);
                f = i;
            }
            if (x0 <= rm && rm < x1)
                gR = MappingTools::InterpolateOnCurve(x0, static_cast<float>(a.y), x1, static_cast<float>(b.y),
                                                      static_cast<float>(right), bend);
        }
        int k = static_cast<int>(mCellPoints.size());
        for (; k < kCellPoints && this->mPointCount < this->mMaxPoints; ++k) {
            (void)f;
            // The height 0 is provisional, since the moves below place the points. A negative
            // result means that no point was added, so trying again is pointless.
            if (this->InsertPoint(left, 0, 0.5f, 0.5f, true) < 0)
                break;
        }
        // Insertions shift the indices, so the list gathered above can no longer be used.
        mCellPoints = ScanCell(left, right, m);
        while (static_cast<int>(mCellPoints.size()) > kCellPoints) {
            const int before = this->mPointCount;
            // Takes the last but one, which spares the outer points: of points 4 to 8, number 7
            // goes first.
            this->RemovePoint(mCellPoints[mCellPoints.size() - 2], true);
            // An unchanged count means the removal was refused; without this exit the loop would
            // never end.
            if (this->mPointCount == before)
                break;
            mCellPoints = ScanCell(left, right, m);
        }
        if (mCellPoints.empty())
            return;
        // The outer points keep the neighbouring curve's height at the edges, so drawing does not
        // bend what lies beside the cell. The first cell's left point goes to the bottom instead,
        // and the last cell's right point is left where it is.
        this->MovePoint(left, c == 0 ? static_cast<int>(h) : static_cast<int>(gL), mCellPoints.front(), true, false);
        if (c != n - 1)
            this->MovePoint(right, static_cast<int>(gR), mCellPoints.back(), true, false);
    }
    // The shape needs the points at 1 and 2; a full envelope may not have had room for them.
    if (mCellPoints.size() < 3)
        return;
    // Pixel y grows downwards, so the height is the bottom level. With the mouse at y 30 in a
    // height of 100, tool 1 gives a flat step at 30, tool 2 a ramp rising from 100 to 30, and tool
    // 3 one falling from 30 to 100.
    int yL = static_cast<int>(h), yR = static_cast<int>(h);
    switch (mDrawingTool) {
        case 1:
            yL = yR = my;
            break;
        case 2:
            yL = static_cast<int>(h);
            yR = my;
            break;
        case 3:
            yL = my;
            yR = static_cast<int>(h);
            break;
        default:
            break;
    }
    this->MovePoint(left, yL, mCellPoints[1], true, false);
    this->MovePoint(right, yR, mCellPoints[2], true, false);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::OnPointAdded(int index)
{
    const juce::Point<int> centre = index >= 0 && index < this->mPointCount
                                        ? this->GetPointComponent(index)->GetCentre()
                                        : juce::Point<int>(-1, -1);
    // An index inside the list shifts the later centres up, matching the points' own order; any
    // other index appends.
    if (index >= 0 && index < static_cast<int>(mCentres.size()))
        mCentres.insert(mCentres.begin() + index, centre);
    else
        mCentres.push_back(centre);
}

// More than a query: agreeing to the removal also drops the point's centre, so a call that returns
// true must be followed by the removal itself or the list falls out of step.
template <class Editor>
bool MsegRegenDrawingFeature<Editor>::CanRemovePoint(int index)
{
    if (index < 0 || index >= static_cast<int>(mCentres.size()))
        return false;
    mCentres.erase(mCentres.begin() + index);
    return true;
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::OnPointMoved(DraggablePoint* point, int index)
{
    if (index < 0 || index >= static_cast<int>(mCentres.size()))
        return;
    // A point without a usable component gets (-1, -1), the same placeholder OnPointAdded uses.
    mCentres[static_cast<std::size_t>(index)] =
        index < this->mPointCount && point != nullptr ? point->GetCentre() : juce::Point<int>(-1, -1);
}

// The member bodies live in this source file, so the template links for these two base editors; a
// further base needs its own line here.
template class MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;
template class MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>;

}  // namespace Korvane::JuceKorvaneLib
