/*
 * Connects a multi-point envelope editor to a flat list of parameter ids. A parameter is addressed
 * by its position in that list: points come first, then segment curves, while the remaining roles
 * are found by parameter name in InitFromXML. User edits go from the base editor through the Write
 * methods to the controllers, and parameter changes come back through UpdateViewFromModel, which
 * updates the cached mX, mY, mCurve and random arrays and lays out the affected points. Both
 * directions apply the same couplings, such as linked ends or a zero last level, and compare
 * values before some writes so that an echo dies out. InitFromXML has to run before the model is
 * read, because it builds the position tables.
 */
#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "basictools/math/mapping/CurveMath.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

using MappingTools::InterpolateOnCurve;

namespace {

// Names the source in the CException thrown for a missing attribute.
constexpr const char* kSource = "jucekorvanelib/src/widgets/envelopes/BasicMultiPointEnvelopEditor";
constexpr float kNoLimit = std::numeric_limits<float>::max();

bool NameContains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The number after a prefix ("RandX12" gives 12), 0 when there is none.
int NumberAfter(const std::string& text, const char* prefix)
{
    // The prefix must open the text and digits must fill the rest: "RandX", "RandX1a" and
    // "MyRandX1" all give 0. A real 0 looks the same as no number, which is fine for callers that
    // accept numbers from 1 up.
    const std::size_t n = std::char_traits<char>::length(prefix);
    if (text.compare(0, n, prefix) != 0 || text.size() == n)
        return 0;
    int value = 0;
    for (std::size_t i = n; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value stays far below the range of int however long the
        // digit run is.
        if (value > 1'000'000)
            return 0;
    }
    return value;
}

}  // namespace

BasicMultiPointEnvelopEditor::NotBendableSegment::NotBendableSegment(const std::string& name,
                                                                     IMultiPointEnvelopeEditor* editor, int index)
    : BendableSegment(name, editor, index)
{
    // Lets clicks fall through to what lies behind, so a segment that cannot bend does not swallow
    // them.
    setInterceptsMouseClicks(false, false);
}

DeclarativeUI::SmartComponent* BasicMultiPointEnvelopEditor::Create(const XmlNode* node, const std::string& title,
                                                                    DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    // The unique_ptr frees the editor if InitFromXML throws, for instance on a missing grid-size;
    // release then hands ownership to the caller.
    auto editor = std::make_unique<BasicMultiPointEnvelopEditor>(title, shared.mControllerGenerator, params.List());
    editor->SetUndoSystem(shared.mUndoSystem);
    editor->InitFromXML(params, node, shared);
    return editor.release();
}

BasicMultiPointEnvelopEditor::BasicMultiPointEnvelopEditor(const std::string& title,
                                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                                           const std::vector<int>& ids)
    : IMultiPointEnvelopeEditor(title), IViewControlled(generator, ids, this), mIds(ids)
{
    // The position in mIds is the key used throughout the class; this map gives the way back from
    // a parameter id, as UpdateViewFromModel needs it.
    for (std::size_t i = 0; i < mIds.size(); ++i)
        mPositionOfId.emplace(mIds[i], static_cast<int>(i));
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    RegisterSlot<void(int)>("ShowRandom", [this](int on) {
        const bool show = on != 0;
        // Rebuilding the points is done on a real change alone, so a repeated signal costs
        // nothing.
        if (show != mShowRandomMarkers) {
            mShowRandomMarkers = show;
            RebuildPoints(false);
        }
    });
    RegisterSignal("SendLastPtPosition", &mSendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { SendLastPointPosition(); });
    RegisterSignal("IsFirstPointSelected", &mIsFirstPointSelected);
    RegisterSignal("IsLastPointSelected", &mIsLastPointSelected);
    RegisterSlot<void(int, int)>("Status", [this](int index, int status) {
        // mEditorIndex counts from 1 and the signal's index from 0, so signal index 0 addresses
        // the editor with index 1. Other editors ignore the message.
        if (mEditorIndex == index + 1)
            SetStatus(status);
    });
    // The second value is dropped; the slot changes the columns and leaves mGridRows as it is.
    RegisterSlot<void(double, double)>("SetGridSize", [this](double x, double) { SetGridSize(x); });
    RegisterSlot<void()>("ResetEditedPoint", [this] { SelectPoint(0, true); });
    RegisterSlot<void(int)>("SetEditedPoint", [this](int index) { SelectPoint(index, true); });
    // While this flag is set, UpdateViewFromModel does not copy a changed point into the edited X
    // and Y parameters.
    RegisterSlot<void(int)>("UpdatingParamBlock", [this](int v) { mUpdatingParamBlock = v > 0; });
    SetStatus(kEdit);
}

BasicMultiPointEnvelopEditor::~BasicMultiPointEnvelopEditor() = default;

void BasicMultiPointEnvelopEditor::SetGridSize(double x)
{
    static constexpr int kColumns[] = {128, 64, 32};
    // Splits 0..1 into three steps: 0.2 gives 128 columns, 0.5 gives 64, and 1.0 would give index
    // 3 but is clamped to 2, so 32.
    const int k = std::clamp(static_cast<int>(3.0 * x), 0, 2);
    mGridColumns = kColumns[k];
    repaint();
}

// ------------------------------------------------------------------ parameters

int BasicMultiPointEnvelopEditor::IdAt(int position) const
{
    // Gives -1 both for a position outside the list and for an entry that is itself unbound, so
    // callers need one test for either case.
    if (position < 0 || position >= static_cast<int>(mIds.size()))
        return -1;
    return mIds[static_cast<std::size_t>(position)];
}

int BasicMultiPointEnvelopEditor::PositionOf(int id) const
{
    // The result is -1 for an id this editor does not know.
    const auto it = mPositionOfId.find(id);
    return it == mPositionOfId.end() ? -1 : it->second;
}

float BasicMultiPointEnvelopEditor::GetParamValueById(int id)
{
    return GetParameterController(id)->GetValue();
}

float BasicMultiPointEnvelopEditor::ValueAt(int position)
{
    const int id = IdAt(position);
    // An unbound position reads as 0 instead of reaching for a controller.
    return id == -1 ? 0.0f : GetParamValueById(id);
}

int BasicMultiPointEnvelopEditor::DiscreteIndexAt(int position)
{
    const int id = IdAt(position);
    if (id == -1)
        return 0;
    DeclarativeUI::IParameterController* c = GetParameterController(id);
    const int s = c->GetNbValues();
    if (s < 1)
        return 0;
    // Cuts 0..1 into s equal bands. With 8 values, 3/7 gives 3.43 and so index 3; 1.0 would give 8
    // and is clamped to 7. This undoes IndexValue when the parameter has mMaxPoints values.
    return std::clamp(static_cast<int>(static_cast<float>(s) * c->GetValue()), 0, s - 1);
}

void BasicMultiPointEnvelopEditor::WriteAt(int position, float value)
{
    const int id = IdAt(position);
    // Unbound roles are dropped here, which is why the Write methods pass positions on without
    // testing them.
    if (id != -1)
        SetParamValue(id, value, true);
}

float BasicMultiPointEnvelopEditor::IndexValue(int index) const
{
    // Spreads the indices evenly over 0..1: with 8 points at most, index 3 becomes 3/7. A maximum
    // of one point would divide by zero and gives 0.
    return mMaxPoints <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(mMaxPoints - 1);
}

bool BasicMultiPointEnvelopEditor::SuppressWriteBack() const
{
    const auto& entries = GetEntries();
    // Asks the controller of the first entry alone and takes its answer for the whole editor.
    // UpdateViewFromModel uses it to leave out corrections while a state is being changed.
    return !entries.empty() && entries.front().controller != nullptr && entries.front().controller->IsStateChanging();
}

void BasicMultiPointEnvelopEditor::InitFromXML(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                                               DeclarativeUI::SShared& shared)
{
    IMultiPointEnvelopeEditor::InitFromXML(params, node, shared);
    // SetStatus overwrites mCurveColour for each status, so the colour in force after the base
    // initialisation is kept here for the return to kEdit.
    mEditColour = mCurveColour;
    // Roles are found by the names of the bound parameters.
    mNames.clear();
    for (int id : mIds)
        mNames.push_back(id == -1 ? std::string() : GetParameterController(id)->GetName());
    const int n = mMaxPoints;
    // Holds the position of each random parameter, -1 where there is none. With levels, X and Y
    // alternate: point i has X at 2i and Y at 2i + 1; without levels the index is i itself.
    mRandomParamPositions.assign(static_cast<std::size_t>(mWithLevels ? 2 * n : n), -1);
    // The first matching test decides, so the order of the tests matters for a name that fits two
    // of them. If two parameters fit the same role, the later one wins. With levels, "RandY3"
    // lands at index 2 * 2 + 1 = 5; numbers above the maximum point count are ignored.
    for (std::size_t i = 0; i < mNames.size(); ++i) {
        const std::string& name = mNames[i];
        const int pos = static_cast<int>(i);
        if (name == "EnvelopLastActivePointIndex")
            mPointCountPos = pos;
        else if (NameContains(name, "Edited Point"))
            mEditedPointPos = pos;
        else if (NameContains(name, "Edited X"))
            mEditedXPos = pos;
        else if (NameContains(name, "Edited Y"))
            mEditedYPos = pos;
        else if (NameContains(name, "Feedback Current Phase"))
            mPlaybackSegmentPos = pos;
        else if (NameContains(name, "Current Phase Position"))
            mPlaybackPositionPos = pos;
        else if (NameContains(name, "Bipolar"))
            mBipolarPos = pos;
        else if (NameContains(name, "Added Point"))
            mAddedPointPos = pos;
        else if (NameContains(name, "Removed Point"))
            mRemovedPointPos = pos;
        else if (NameContains(name, "LinkFirstAndLast"))
            mLinkPos = pos;
        else if (NameContains(name, "Scale"))
            mScalePos = pos;
        else if (NameContains(name, "Snap To Grid"))
            mSnapPos = pos;
        else if (const int rx = NumberAfter(name, "RandX"); rx >= 1 && rx <= n)
            mRandomParamPositions[static_cast<std::size_t>(mWithLevels ? 2 * (rx - 1) : rx - 1)] = pos;
        else if (const int ry = NumberAfter(name, "RandY"); mWithLevels && ry >= 1 && ry <= n)
            mRandomParamPositions[static_cast<std::size_t>(2 * (ry - 1) + 1)] = pos;
    }

    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& k = shared.mNumericConstants;
    const std::string title = GetComponentName();
    auto expression = [&](const char* name, double fallback) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr)
            return fallback;
        return ArithmeticExpression::Evaluate(std::string(a->value(), a->value_size()), k);
    };
    // The grid size is demanded just when a snap parameter was found, so the name search above has
    // to come first.
    if (mSnapPos != -1) {
        if (FindAttribute("grid-size", node, style) == nullptr)
            throw CException("Attribute (grid-size) required not defined", kSource, __LINE__);
        mGridColumns = GetAttributeValue<int>("grid-size", node, style, -1, k, std::numeric_limits<int>::max());
    }
    mEditorIndex = static_cast<int>(expression("index", 1.0));
    mSustainPointImage =
        shared.ResolveText(GetStringAttribute("sustain-point-img", node, style, ""), shared.mStringConstants);
    mBendableSegments = GetLiteralBoolAttribute("has-tension", node, style, true, title);
    mDisplayColour = AColour::GetColourAttribute("display-color", node, style, juce::Colour(0u), shared);
    mHighlightColour = AColour::GetColourAttribute("hl-color", node, style, juce::Colour(0u), shared);
    mLinkFirstAndLast = GetLiteralBoolAttribute("link-first-last", node, style, false, title);
    mZeroFirstAndLast = GetLiteralBoolAttribute("zero-first-last", node, style, false, title);
    mZeroLastLevel = GetLiteralBoolAttribute("zero-last-y", node, style, false, title);
    mShowRandomMarkers = GetLiteralBoolAttribute("show-random", node, style, false, title);
    mShowGrid = GetLiteralBoolAttribute("display-grid", node, style, true, title);
    // A magnetism outside 0..0.5 is ignored and the member keeps its earlier value. Half a cell is
    // the most that makes sense, as no position is further from its nearest line.
    if (const double m = expression("magnetism", 0.2); m >= 0.0 && m <= 0.5)
        mMagnetism = static_cast<float>(m);
    mFeedbackAsLine = GetLiteralBoolAttribute("display-feedback-line", node, style, false, title);
    // Without the attribute the row count becomes -1, which both the snapping and the painting
    // treat as no rows.
    if (mSnapPos != -1)
        mGridRows = GetAttributeValue<int>("grid-size-y", node, style, -1, k, std::numeric_limits<int>::max());
    mGridAlpha = GetAttributeValue<float>("grid-color-alpha", node, style, 0.08f, k, kNoLimit);
    mSnapFactor = GetAttributeValue<float>("grid-color-alpha-snap-to-grid-factor", node, style, 2.5f, k, kNoLimit);
    mQuarterLineFactor =
        GetAttributeValue<float>("grid-color-alpha-quarter-line-factor", node, style, 2.8f, k, kNoLimit);
    mInvertLink = GetBoolAttribute("invert-link-param", node, style, false, k);
    // Comes last because the lists depend on has-tension, read above.
    BuildParamIndexLists();
}

void BasicMultiPointEnvelopEditor::BuildParamIndexLists()
{
    const int n = mMaxPoints;
    const int entries = mWithLevels ? 2 * n : n;
    // Checks just the minimum: two points, each with one parameter, or two with levels. Ids
    // missing further on are not an error; their positions read as 0 and swallow writes.
    if (n < 2 || static_cast<int>(mIds.size()) < (mWithLevels ? 4 : 2))
        throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 2 points");
    mPointParamPositions.clear();
    for (int i = 0; i < entries; ++i)
        mPointParamPositions.push_back(i);
    mCurveParamPositions.clear();
    if (mBendableSegments) {
        // The curves follow the points: with levels and 8 points, positions 0 to 15 are points and
        // 16 to 22 are the seven curves.
        for (int j = 0; j < n - 1; ++j)
            mCurveParamPositions.push_back(2 * n + j);
        if (IdAt(2 * n) == -1)
            throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 1 segment");
    }
}

// ------------------------------------------------------------------ model

int BasicMultiPointEnvelopEditor::GetPointCountFromModel()
{
    // The parameter stores the index of the last active point, hence the 1: with 8 values, 3/7
    // means index 3 and four points. An unbound parameter gives one point.
    return DiscreteIndexAt(mPointCountPos) + 1;
}

float BasicMultiPointEnvelopEditor::GetPointX(int i)
{
    return ValueAt(mWithLevels ? 2 * i : i);
}

float BasicMultiPointEnvelopEditor::GetPointY(int i)
{
    // Without levels the points sit on the middle line.
    return mWithLevels ? ValueAt(2 * i + 1) : 0.5f;
}

float BasicMultiPointEnvelopEditor::GetSegmentCurve(int j)
{
    if (!mBendableSegments || j < 0 || j >= static_cast<int>(mCurveParamPositions.size()))
        return 0.5f;
    return ValueAt(mCurveParamPositions[static_cast<std::size_t>(j)]);
}

float BasicMultiPointEnvelopEditor::GetPointRandomX(int i)
{
    const int k = mWithLevels ? 2 * i : i;
    if (k < 0 || k >= static_cast<int>(mRandomParamPositions.size()))
        return 0.0f;
    const int pos = mRandomParamPositions[static_cast<std::size_t>(k)];
    return pos == -1 ? 0.0f : ValueAt(pos);
}

float BasicMultiPointEnvelopEditor::GetPointRandomY(int i)
{
    if (!mWithLevels || i < 0 || 2 * i + 1 >= static_cast<int>(mRandomParamPositions.size()))
        return 0.0f;
    const int pos = mRandomParamPositions[static_cast<std::size_t>(2 * i + 1)];
    return pos == -1 ? 0.0f : ValueAt(pos);
}

void BasicMultiPointEnvelopEditor::WritePointToModel(int i)
{
    if (i < 0 || i >= mPointCount)
        return;
    const auto u = static_cast<std::size_t>(i);
    WriteAt(mWithLevels ? 2 * i : i, mX[u]);
    if (mWithLevels)
        WriteAt(2 * i + 1, mY[u]);
    // The edited X and Y parameters mirror the selected point, so they have to follow whenever
    // that point is written.
    if (i == mSelectedPoint) {
        WriteAt(mEditedXPos, mX[u]);
        WriteAt(mEditedYPos, mY[u]);
    }
}

void BasicMultiPointEnvelopEditor::WritePointCountToModel()
{
    WriteAt(mPointCountPos, IndexValue(mPointCount - 1));
}

void BasicMultiPointEnvelopEditor::WriteSegmentCurveToModel(int j)
{
    if (j < 0 || j >= static_cast<int>(mSegments.size()))
        return;
    const float r = mMaxTension;
    // Maps a bend of -r..r to 0..1, the reverse of the step in UpdateViewFromModel: with r 5, a
    // bend of 2.5 is stored as 0.75. A range of 0 would divide by zero and stores 0.
    mCurve[static_cast<std::size_t>(j)] =
        r == 0.0f ? 0.0f : (mSegments[static_cast<std::size_t>(j)]->mBend + r) / (2.0f * r);
    if (mBendableSegments && j < static_cast<int>(mCurveParamPositions.size()))
        WriteAt(mCurveParamPositions[static_cast<std::size_t>(j)], mCurve[static_cast<std::size_t>(j)]);
}

void BasicMultiPointEnvelopEditor::WritePointRandomToModel(int i)
{
    if (i < 0 || i >= mPointCount)
        return;
    const auto u = static_cast<std::size_t>(i);
    // Same layout as in InitFromXML: Y follows X directly when there are levels. Points without a
    // random parameter hold -1 there, which WriteAt drops.
    const int kx = mWithLevels ? 2 * i : i;
    if (kx < static_cast<int>(mRandomParamPositions.size()))
        WriteAt(mRandomParamPositions[static_cast<std::size_t>(kx)], mRandomX[u]);
    if (mWithLevels && kx + 1 < static_cast<int>(mRandomParamPositions.size()))
        WriteAt(mRandomParamPositions[static_cast<std::size_t>(kx) + 1], mRandomY[u]);
}

void BasicMultiPointEnvelopEditor::WriteAddedPointToModel(int i)
{
    // Shifted by one so that adding at index 0 already writes something other than 0: with 8
    // points at most, it writes 1/7. Removed points are reported the same way.
    WriteAt(mAddedPointPos, IndexValue(i + 1));
}

void BasicMultiPointEnvelopEditor::WriteRemovedPointToModel(int i)
{
    WriteAt(mRemovedPointPos, IndexValue(i + 1));
}

void BasicMultiPointEnvelopEditor::OnPointAdded(int index)
{
    // A transaction is opened only if none is running, and just the call that opened it closes it.
    // The writes made by the base call thus land in one undo step, also when a larger edit
    // surrounds this one.
    const bool open = mUndoSystem != nullptr && !mUndoSystem->IsInTransaction();
    if (open)
        mUndoSystem->BeginTransaction(GetComponentName() + " : Adding Point", false);
    IMultiPointEnvelopeEditor::OnPointAdded(index);
    if (open)
        mUndoSystem->EndTransaction(true);
}

void BasicMultiPointEnvelopEditor::OnPointRemoved(int index)
{
    // Remembered before the base call, so that a transaction begun by someone else stays open.
    const bool open = mUndoSystem != nullptr && !mUndoSystem->IsInTransaction();
    if (open)
        mUndoSystem->BeginTransaction(GetComponentName() + " : Removing Point", false);
    IMultiPointEnvelopeEditor::OnPointRemoved(index);
    if (open)
        mUndoSystem->EndTransaction(true);
}

bool BasicMultiPointEnvelopEditor::CanRemoveLastPoint()
{
    // Each of these rules ties something to the last point; removing it would pass the role on to
    // a point that was not placed for it.
    return !mConstrainedLastPoint && !mLinkFirstAndLast && !mZeroFirstAndLast && !mZeroLastLevel;
}

// ------------------------------------------------------------------ coordinates

int BasicMultiPointEnvelopEditor::PointXToPixel(int i)
{
    const int w = getWidth();
    // With relative rates a point is placed from the centre of the point before it, so that one
    // must already be laid out. A width of 700 and 8 points give steps of 100 pixels: x 0.25 lies
    // 25 pixels after its predecessor, or 75 with inverted rates.
    if (mXRelative && mUsingRates) {
        if (i < 1 || i >= mPointCount)
            return 0;
        const int step = mMaxPoints > 1 ? w / (mMaxPoints - 1) : w;
        const float x = mInvertedRates ? 1.0f - mX[static_cast<std::size_t>(i)] : mX[static_cast<std::size_t>(i)];
        return mPoints[static_cast<std::size_t>(i) - 1]->GetCentre().x + static_cast<int>(static_cast<float>(step) * x);
    }
    return static_cast<int>(static_cast<float>(w) * mX[static_cast<std::size_t>(i)]);
}

int BasicMultiPointEnvelopEditor::PointYToPixel(int i)
{
    const int p = GetPointSize();
    const float h = static_cast<float>(getHeight());
    // Keeps half a point free above and below so that the handle stays whole: with height 110 and
    // size 10, level 1 gives 5 and level 0 gives 105.
    return static_cast<int>(static_cast<float>(p) / 2.0f +
                            (1.0f - mY[static_cast<std::size_t>(i)]) * (h - static_cast<float>(p)));
}

float BasicMultiPointEnvelopEditor::PixelToPointY(int py)
{
    const float p = static_cast<float>(GetPointSize());
    const float h = static_cast<float>(getHeight());
    // Reverse of PointYToPixel. An editor just as high as a point has no range to divide by and
    // gives the middle; the result is not clamped here.
    return h - p == 0.0f ? 0.5f : 1.0f - (static_cast<float>(py) - p / 2.0f) / (h - p);
}

float BasicMultiPointEnvelopEditor::SnapX(float px) const
{
    // Measures in grid cells and jumps to a line just when it is nearer than mMagnetism. With
    // width 640, 32 columns and magnetism 0.2, pixel 103 is cell 5.15 and snaps to 5/32, while
    // pixel 110 is 5.5 and stays at 110/640. The comparison is strict, so a magnetism of 0 turns
    // the pull off.
    const float e = px / static_cast<float>(getWidth()) * static_cast<float>(mGridColumns);
    const float f = std::nearbyint(e);
    return (std::fabs(f - e) < mMagnetism ? f : e) / static_cast<float>(mGridColumns);
}

float BasicMultiPointEnvelopEditor::PixelToPointX(int px, int previous)
{
    const float w = static_cast<float>(getWidth());
    if (mSnapActive && mGridColumns > 0)
        return SnapX(static_cast<float>(px));
    if (!mXRelative || !mUsingRates)
        return w == 0.0f ? 0.0f : static_cast<float>(px) / w;
    // Reverse of the rates branch in PointXToPixel: the distance to the previous centre in steps.
    // With steps of 100 and a previous centre at 200, pixel 225 gives 0.25, or 0.75 inverted.
    const int d = previous <= 0 ? 0 : mPoints[static_cast<std::size_t>(previous)]->GetCentre().x;
    const int step = mMaxPoints > 1 ? getWidth() / (mMaxPoints - 1) : getWidth();
    float e = step == 0 ? 0.0f : static_cast<float>(px - d) / static_cast<float>(step);
    if (mInvertedRates)
        e = 1.0f - e;
    // A drag may go further than one step or back past the previous point, so the share has to be
    // limited.
    return std::clamp(e, 0.0f, 1.0f);
}

int BasicMultiPointEnvelopEditor::ClampPointPixelX(int index, int px, bool relative)
{
    // Snapping comes before the base limits, so those keep the last word even when a grid line
    // lies beyond them.
    if (mSnapActive && mGridColumns > 0)
        px = static_cast<int>(static_cast<float>(getWidth()) * SnapX(static_cast<float>(px)));
    return IMultiPointEnvelopeEditor::ClampPointPixelX(index, px, relative);
}

int BasicMultiPointEnvelopEditor::ClampPointPixelY(int, int py)
{
    if (!mWithLevels || !mSnapActive || mGridRows <= 0)
        return py;
    const float h = static_cast<float>(getHeight());
    // Rows divide the full height, as the painted lines do. With height 200, 8 rows and magnetism
    // 0.2, pixel 52 is row 2.08 and snaps to 50.
    float d = static_cast<float>(py) / h * static_cast<float>(mGridRows);
    const float f = std::nearbyint(d);
    if (std::fabs(f - d) < mMagnetism)
        d = f;
    return static_cast<int>(h * d / static_cast<float>(mGridRows));
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment> BasicMultiPointEnvelopEditor::CreateSegment(
    const std::string& name, int index)
{
    if (mBendableSegments)
        return IMultiPointEnvelopeEditor::CreateSegment(name, index);
    return std::make_unique<NotBendableSegment>(name, this, index);
}

// ------------------------------------------------------------------ editing

void BasicMultiPointEnvelopEditor::PlacePoint(int index)
{
    // The point is laid out before the signal goes out, so that listeners find it at its new
    // place.
    UpdatePointPosition(index);
    NotifyPointMoved(index);
}

void BasicMultiPointEnvelopEditor::MovePoint(int px, int py, int index, bool notify, bool relative)
{
    const int last = mPointCount - 1;
    // Pinned ends ignore a move entirely; their level is set in SetBipolar.
    if (mZeroFirstAndLast && (index == 0 || index == last))
        return;
    IMultiPointEnvelopeEditor::MovePoint(px, py, index, notify, relative);
    if (!mWithLevels || mPointCount < 2)
        return;
    // Runs after the base call because it copies the level that call has just stored. The other
    // end is written and placed too, so model and view stay equal.
    if (mLinkFirstAndLast && (index == last || index == 0)) {
        const int other = index == 0 ? last : 0;
        mY[static_cast<std::size_t>(other)] = mY[static_cast<std::size_t>(index)];
        WritePointToModel(other);
        PlacePoint(other);
    }
    if (mZeroLastLevel && index == last) {
        mY[static_cast<std::size_t>(last)] = 0.0f;
        WritePointToModel(last);
        PlacePoint(last);
    }
}

void BasicMultiPointEnvelopEditor::WriteEditedPoint()
{
    if (mEditedPointPos == -1)
        return;
    const int id = IdAt(mEditedPointPos);
    const int steps = GetParameterController(id)->GetNbValues();
    // Uses the parameter's own number of steps, not mMaxPoints: point 3 of a parameter with 8
    // steps gives 3/7.
    const float v = steps <= 1 ? 0.0f : static_cast<float>(mSelectedPoint) / static_cast<float>(steps - 1);
    // Writing just a changed value keeps a selection that came from the parameter from being sent
    // back to it.
    if (GetParameterController(id)->GetValue() != v)
        WriteAt(mEditedPointPos, v);
}

void BasicMultiPointEnvelopEditor::SelectPoint(int index, bool notify)
{
    IMultiPointEnvelopeEditor::SelectPoint(index, notify);
    // Both signals are cleared first, so a listener gets 0 before a possible 1. In an envelope
    // with a single point, that point counts as the first and not also as the last.
    mIsFirstPointSelected(0);
    mIsLastPointSelected(0);
    if (index == 0)
        mIsFirstPointSelected(1);
    else if (index == mPointCount - 1)
        mIsLastPointSelected(1);
    if (notify) {
        WriteEditedPoint();
        // Told also when no parameter follows the edited point.
        if (mDiscreteSignal)
            (*mDiscreteSignal)(mSelectedPoint);
    }
    // Happens with or without notify, so the edited X and Y show the new point. A hidden editor
    // stays quiet, so it does not overwrite values that a visible one may share.
    if (isShowing() && mSelectedPoint >= 0 && mSelectedPoint < mPointCount) {
        WriteAt(mEditedXPos, mX[static_cast<std::size_t>(mSelectedPoint)]);
        WriteAt(mEditedYPos, mY[static_cast<std::size_t>(mSelectedPoint)]);
    }
}

void BasicMultiPointEnvelopEditor::UpdatePointPosition(int index)
{
    IMultiPointEnvelopeEditor::UpdatePointPosition(index);
    if (mPointCount < 2 || index < 0 || index >= mPointCount)
        return;
    const int segments = mPointCount - 1;
    // The points can exist before their segments do, for instance while the count is changing;
    // there is nothing to lay out then.
    if (static_cast<int>(mSegments.size()) < segments)
        return;
    // Lays out the segments on both sides, wrapping at the ends. With five points there are four
    // segments: index 0 gives 3 and 0, index 4 gives 3 and 0 as well. Adding segments before the
    // second modulo is needed because % keeps the minus sign of -1.
    LayoutSegment(((index - 1) % segments + segments) % segments);
    LayoutSegment(index % segments);
}

void BasicMultiPointEnvelopEditor::UpdateCurveFromSegment(int index)
{
    IMultiPointEnvelopeEditor::UpdateCurveFromSegment(index);
    // A segment carries the index of its start point, so bending it selects that point.
    mSavedSelection = index;
    SelectPoint(index, true);
}

void BasicMultiPointEnvelopEditor::NotifyPointMoved(int index)
{
    // Indices past the last active point are not announced.
    if (index <= mPointCount - 1)
        mPointMoved(index);
}

void BasicMultiPointEnvelopEditor::SetBipolar(bool bipolar)
{
    // mBipolar is read below, after the base has handled the change.
    IMultiPointEnvelopeEditor::SetBipolar(bipolar);
    if (!mZeroFirstAndLast || mPointCount < 2)
        return;
    for (int i : {0, mPointCount - 1}) {
        // Pinned ends rest on the zero line, which is the middle of a bipolar editor and the
        // bottom of a unipolar one.
        mY[static_cast<std::size_t>(i)] = mBipolar ? 0.5f : 0.0f;
        WritePointToModel(i);
        PlacePoint(i);
    }
}

void BasicMultiPointEnvelopEditor::PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e)
{
    // The level and the point count are read after the base call, since that call may change
    // either.
    IMultiPointEnvelopeEditor::PointDoubleClicked(point, index, e);
    if (!mLinkFirstAndLast || mPointCount < 2 || (index != 0 && index != mPointCount - 1))
        return;
    const int other = index == 0 ? mPointCount - 1 : 0;
    mY[static_cast<std::size_t>(other)] = mY[static_cast<std::size_t>(index)];
    WritePointToModel(other);
    PlacePoint(other);
}

void BasicMultiPointEnvelopEditor::SetStatus(int status)
{
    mStatus = status;
    // Several editors can lie on top of one another, so the status also decides the order; false
    // leaves the keyboard focus where it is.
    if (status != kBackground)
        toFront(false);
    else
        toBack();
    SetInteractive(status == kEdit);
    mDrawGlow = status == kEdit;
    mDrawFill = status >= kDisplay;
    switch (status) {
        case kBackground:
            // An alpha of 51 out of 255 is a fifth. The fill alpha is left alone in this status.
            mCurveColour = mHighlightColour.withAlpha(static_cast<uint8_t>(51));
            break;
        case kDisplay:
            mCurveColour = mDisplayColour;
            mFillAlpha = mAlphaMultiplier * 0.2f;
            break;
        case kHighlight:
            mCurveColour = mHighlightColour;
            mFillAlpha = mAlphaMultiplier * 0.2f;
            break;
        // kEdit ends up here and brings back the colour saved in InitFromXML.
        default:
            mCurveColour = mEditColour;
            mFillAlpha = mAlphaMultiplier * 0.1f;
            break;
    }
    // Outside kEdit neither the editor nor its children take the mouse, so clicks reach what lies
    // behind.
    setInterceptsMouseClicks(status == kEdit, status == kEdit);
    repaint();
}

void BasicMultiPointEnvelopEditor::SendLastPointPosition()
{
    // The width test guards the division below, and the test for points guards the index of the
    // last one. Editors that are hidden or in another status do not answer.
    if ((mStatus != kHighlight && mStatus != kEdit) || !isVisible() || mPoints.empty() || getWidth() == 0)
        return;
    // Takes the right edge of the handle, not its centre, so the share can exceed 1: an edge at
    // 405 in a width of 400 gives 1.0125.
    mSendLastPtPosition(static_cast<double>(mPoints[static_cast<std::size_t>(mPointCount) - 1]->getRight()) /
                        static_cast<double>(getWidth()));
}

// ------------------------------------------------------------------ model changes

void BasicMultiPointEnvelopEditor::UpdateViewFromModel(int paramId)
{
    // From here on pos is 0 or more, so a role left at -1 matches none of the tests below.
    const int pos = PositionOf(paramId);
    if (pos < 0)
        return;
    // While set, most corrections and the edited-point roles are skipped.
    const bool a = SuppressWriteBack();
    const int last = mPointCount - 1;
    if (pos == mPointCountPos) {
        SetPointCount(GetPointCountFromModel());
        repaint();
        return;
    }
    if (pos == mEditedPointPos) {
        if (a)
            return;
        int t = DiscreteIndexAt(pos);
        // A point beyond the envelope is pulled back onto it, and only the
        // parameter hears of the correction.
        const bool outside = t < 0 || t > last;
        if (outside)
            t = t >= 2 ? t - 1 : 0;
        SelectPoint(t, false);
        mSavedSelection = t;
        if (outside)
            WriteEditedPoint();
        return;
    }
    if (pos == mEditedXPos) {
        // The edited X parameter speaks for the selected point of the visible editor, matching the
        // condition under which SelectPoint writes it.
        if (a || !isShowing())
            return;
        const int g = mSelectedPoint;
        if (g < 0 || g > last)
            return;
        float v = ValueAt(pos);
        const auto u = static_cast<std::size_t>(g);
        // The first point stays at 0 and a constrained last point at 1, whatever the parameter
        // asks for. This branch also makes the index u - 1 below valid.
        if (g == 0)
            v = 0.0f;
        else if (g == last && mConstrainedLastPoint)
            v = 1.0f;
        else if (!(mUsingRates && mXRelative)) {
            const float hi = g == last ? 1.0f : mX[u + 1];
            // Absolute points may not pass their neighbours: between 0.3 and 0.6, a request for
            // 0.8 becomes 0.6. The inner max keeps the upper bound from dropping below the lower
            // one, for which std::clamp is undefined.
            const float clamped = std::clamp(v, mX[u - 1], std::max(mX[u - 1], hi));
            if (clamped != v) {
                WriteAt(pos, mX[u]);
                v = clamped;
            }
        }
        mX[u] = v;
        PlacePoint(g);
        WriteAt(mWithLevels ? 2 * g : g, v);
        // Later points hang on the centre of the one before, so moving one shifts everything after
        // it.
        if (mUsingRates && mXRelative)
            UpdatePointsFrom(g + 1);
        return;
    }
    if (pos == mEditedYPos) {
        if (a || !isShowing())
            return;
        const int g = mSelectedPoint;
        if (g < 0 || g > last)
            return;
        float v = ValueAt(pos);
        // Pinned ends keep their zero line, as in SetBipolar.
        if (mZeroFirstAndLast && (g == 0 || g == last))
            v = mBipolar ? 0.5f : 0.0f;
        mY[static_cast<std::size_t>(g)] = v;
        PlacePoint(g);
        if (mWithLevels)
            WriteAt(2 * g + 1, v);
        return;
    }
    if (pos == mPlaybackSegmentPos || pos == mPlaybackPositionPos) {
        // The old area is taken before the position changes; repainting just the new one would
        // leave the old marker on screen.
        const juce::Rectangle<int> before = MarkerArea();
        if (pos == mPlaybackSegmentPos)
            mPlaybackSegment = DiscreteIndexAt(pos);
        else
            mPlaybackPosition = ValueAt(pos);
        repaint(before);
        repaint(MarkerArea());
        return;
    }
    if (pos == mBipolarPos) {
        SetBipolar(ValueAt(pos) > 0.0f);
        return;
    }
    if (pos == mLinkPos) {
        // mInvertLink flips the meaning, so with it set a value of 0 means linked.
        const bool linked = (ValueAt(pos) > 0.0f) != mInvertLink;
        const bool became = linked && !mLinkFirstAndLast;
        mLinkFirstAndLast = linked;
        // The first point gives its level and random level to the last at the moment of linking.
        // Later changes in either direction are handled where points change, and unlinking leaves
        // both values as they are.
        if (became && mPointCount >= 2) {
            mRandomY[static_cast<std::size_t>(last)] = mRandomY[0];
            WritePointRandomToModel(last);
            mY[static_cast<std::size_t>(last)] = mY[0];
            WritePointToModel(last);
            PlacePoint(last);
        }
        return;
    }
    if (pos == mSnapPos) {
        // Switching the snap moves no point; it acts on later edits and on the strength of the
        // grid.
        mSnapActive = ValueAt(pos) > 0.0f;
        repaint();
        return;
    }
    if (pos == mScalePos) {
        // Turns 0..1 into -1..1, so 0.5 gives a scale of 0.
        const float scale = 2.0f * ValueAt(pos) - 1.0f;
        if (scale != mVerticalScale) {
            mVerticalScale = scale;
            UpdateSegmentsFrom(0);
            UpdateEnvelopePath();
        }
        return;
    }
    for (std::size_t j = 0; j < mCurveParamPositions.size(); ++j) {
        if (mCurveParamPositions[j] != pos)
            continue;
        // Curves of segments that do not exist at the current point count are left in the model.
        if (static_cast<int>(j) >= static_cast<int>(mSegments.size()))
            return;
        const float value = ValueAt(pos);
        const float r = mMaxTension;
        mCurve[j] = value;
        // With r 5, a value of 0.75 gives a bend of 2.5, and 0.5 gives a straight segment. That is
        // why GetSegmentCurve falls back to 0.5.
        mSegments[j]->mBend = std::clamp(2.0f * r * value - r, -r, r);
        LayoutSegment(static_cast<int>(j));
        UpdateEnvelopePath();
        return;
    }
    for (std::size_t k = 0; k < mRandomParamPositions.size(); ++k) {
        if (mRandomParamPositions[k] != pos)
            continue;
        // With levels two entries belong to one point: entries 4 and 5 are X and Y of point 2.
        const int i = mWithLevels ? static_cast<int>(k) / 2 : static_cast<int>(k);
        if (i > last)
            return;
        const auto u = static_cast<std::size_t>(i);
        mRandomX[u] = GetPointRandomX(i);
        mRandomY[u] = GetPointRandomY(i);
        // Odd entries are levels; without levels each entry is an X and takes the other branch.
        if (mWithLevels && k % 2 == 1) {
            if (mLinkFirstAndLast && (i == 0 || i == last)) {
                const int other = i == 0 ? last : 0;
                // Copying on a difference alone ends the exchange between linked ends: if the
                // write comes back for the other point, both values already agree.
                if (mRandomY[static_cast<std::size_t>(other)] != mRandomY[u]) {
                    mRandomY[static_cast<std::size_t>(other)] = mRandomY[u];
                    WritePointRandomToModel(other);
                    UpdatePointPosition(other);
                }
            }
        } else if (i == 0 || (i == last && mConstrainedLastPoint)) {
            // A point whose X is fixed may not wander in time, so its random X is forced back to 0
            // and the model corrected.
            if (mRandomX[u] != 0.0f) {
                mRandomX[u] = 0.0f;
                WritePointRandomToModel(i);
            }
        }
        UpdatePointPosition(i);
        return;
    }
    const int entries = static_cast<int>(mPointParamPositions.size());
    if (pos < entries) {
        const int e = mWithLevels ? pos / 2 : pos;
        if (e > last)
            return;
        const auto u = static_cast<std::size_t>(e);
        // Kept so that the link below can tell a real change of level from an echo or a change of
        // X.
        const float oldY = mY[u];
        mX[u] = mConstrainedLastPoint && e == last ? 1.0f : GetPointX(e);
        mY[u] = GetPointY(e);
        if (!a) {
            // An inner point that would lie before its predecessor is pulled up to it: with 0.4
            // before it, 0.3 becomes 0.4, in the model as well. This and the next correction are
            // left out while a state is changing, when neighbours may still hold old values.
            if (!mXRelative && !mUsingRates && mConstrainedLastPoint && e > 0 && e < last && mX[u - 1] > mX[u]) {
                mX[u] = mX[u - 1];
                WriteAt(mWithLevels ? 2 * e : e, mX[u]);
            }
            if (mWithLevels && mZeroLastLevel && e == last && mY[u] != 0.0f) {
                mY[u] = 0.0f;
                WriteAt(2 * e + 1, 0.0f);
            }
        }
        // The other end already has the new level when its own parameter change arrives here, so
        // the comparison with oldY stops the exchange after one round.
        if (mLinkFirstAndLast && mPointCount >= 2 && (e == 0 || e == last) && mY[u] != oldY) {
            const int other = e == 0 ? last : 0;
            mY[static_cast<std::size_t>(other)] = mY[u];
            WritePointToModel(other);
            PlacePoint(other);
        }
        PlacePoint(e);
        if (mUsingRates || mXRelative)
            UpdatePointsFrom(e + 1);
        // Mirrors the selected point in the edited X or Y parameter. The comparison below avoids a
        // pointless write, and the flags keep block updates and state changes from touching those
        // parameters.
        if (!mUpdatingParamBlock && e == mSelectedPoint && !a) {
            const bool isLevel = mWithLevels && pos % 2 == 1;
            const int target = isLevel ? mEditedYPos : mEditedXPos;
            const float value = isLevel ? mY[u] : mX[u];
            if (target != -1 && ValueAt(target) != value)
                WriteAt(target, value);
        }
    }
}

// ------------------------------------------------------------------ painting

std::optional<juce::Point<float>> BasicMultiPointEnvelopEditor::GetPlaybackMarker() const
{
    const int s = mPlaybackSegment;
    // Segments count from 1 here, so segment 2 runs from point 1 to point 2 and uses mSegments[1].
    // A value of 0 means that no marker is shown, as does a segment beyond the current points.
    if (s <= 0 || s >= mPointCount || s - 1 >= static_cast<int>(mSegments.size()))
        return std::nullopt;
    const juce::Point<int> a = mPoints[static_cast<std::size_t>(s) - 1]->GetCentre();
    const juce::Point<int> c = mPoints[static_cast<std::size_t>(s)]->GetCentre();
    const float x0 = static_cast<float>(a.x), x1 = static_cast<float>(c.x);
    const float y0 = ToDrawnY(static_cast<float>(a.y)), y1 = ToDrawnY(static_cast<float>(c.y));
    const float x = x0 + (x1 - x0) * mPlaybackPosition;
    float y = y0;
    // The curve is evaluated strictly between the ends. At the right end, or in a segment without
    // width, y is that of the end point; at the left end it stays at y0. With ends at 100 and 200,
    // a position of 0.25 gives x 125.
    if (x0 < x && x < x1)
        y = InterpolateOnCurve(x0, y0, x1, y1, x, mSegments[static_cast<std::size_t>(s) - 1]->mBend);
    else if (x == x1 || x0 == x1)
        y = y1;
    return juce::Point<float>(x, y);
}

juce::Rectangle<int> BasicMultiPointEnvelopEditor::MarkerArea() const
{
    const auto marker = GetPlaybackMarker();
    if (!marker || mPoints.empty())
        return {};
    // Must match the marker size in PaintContent, or repainting would leave traces. One extra
    // pixel on each side covers the smoothed edges.
    const float v = 0.4f * static_cast<float>(mPoints.front()->getHeight());
    if (mFeedbackAsLine)
        return juce::Rectangle<float>(marker->x - v / 2.0f - 1.0f, 0.0f, v + 2.0f, static_cast<float>(getHeight()))
            .getSmallestIntegerContainer();
    return juce::Rectangle<float>(v + 2.0f, v + 2.0f).withCentre(*marker).getSmallestIntegerContainer();
}

void BasicMultiPointEnvelopEditor::PaintContent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (mShowGrid) {
        const juce::Colour base(GetDrawableColour());
        const float factor = mSnapActive ? mGridAlpha * mSnapFactor : mGridAlpha;
        // Limited to 255 because a large factor would otherwise overflow the cast to uint8_t in
        // lineColour.
        const float baseAlpha = std::min(255.0f, static_cast<float>(base.getAlpha()) * factor);
        auto lineColour = [&](int i, int count) {
            float a = baseAlpha;
            // Lines at multiples of four stand out, except for the closing one at the edge. An
            // opaque colour with the default factors gives 20.4, so 20 for plain lines and 57 for
            // these.
            if (i % 4 == 0 && i != count)
                a = std::min(255.0f, a * mQuarterLineFactor);
            return base.withAlpha(static_cast<uint8_t>(std::lround(a)));
        };
        if (mGridColumns > 0)
            for (int i = 1; i <= mGridColumns; ++i) {
                g.setColour(lineColour(i, mGridColumns));
                // The product is formed in long long, and multiplying before dividing spreads the
                // rounding evenly over the lines.
                g.fillRect(static_cast<int>(static_cast<long long>(i) * w / mGridColumns), 0, 1, h);
            }
        if (mGridRows > 0)
            for (int i = 1; i <= mGridRows; ++i) {
                g.setColour(lineColour(i, mGridRows));
                g.fillRect(0, static_cast<int>(static_cast<long long>(i) * h / mGridRows), w, 1);
            }
    }
    PaintEnvelope(g);
    // Drawn after the envelope so that it lies on top. A marker exists only when there are points,
    // so front() is valid here.
    if (const auto marker = GetPlaybackMarker()) {
        const float v = 0.4f * static_cast<float>(mPoints.front()->getHeight());
        g.setColour(mEditColour.withAlpha(static_cast<uint8_t>(mDrawGlow ? 255 : 102)));
        if (mFeedbackAsLine)
            g.fillRect(marker->x - v / 2.0f, marker->y, 1.0f, static_cast<float>(h));
        else
            g.fillEllipse(marker->x - v / 2.0f, marker->y - v / 2.0f, v, v);
    }
}

}  // namespace Korvane::JuceKorvaneLib
