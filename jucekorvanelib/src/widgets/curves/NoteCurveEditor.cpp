/*
 * Edits a curve over the notes and keeps it in step with its parameters. The curve parameter's
 * bytes are read into a Record, which ConsumeGuiData repairs and stores before the base editor
 * rebuilds its points. A drag goes the other way: the base moves the point, then WriteGuiData
 * stores the record and, when enabled, a table with one level per note. Nonzero values on the note
 * parameters light markers, which a timer fades and PaintContent draws under the curve.
 * InitFromXMLAndParams has to run before any of this, since it assigns the parameter ids.
 */
#include "jucekorvanelib/widgets/curves/NoteCurveEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr int64_t kNanosInMs = 1'000'000;
}

NoteCurveEditor::NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int>& ids)
    : IMultiPointEnvelopeEditor(name),
      IViewControlled(generator, ids, this),
      mNoteMarkerLife(kNotes, 0),
      mNoteMarkerHeight(kNotes, 0)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    mConstrainedLastPoint = true;
    mBipolar = true;
}

NoteCurveEditor::~NoteCurveEditor()
{
    // timerCallback walks the marker vectors, so the timer is stopped before they are destroyed.
    stopTimer();
}

// The caller owns the returned raw pointer. Until release, the unique_ptr frees the editor if
// initialisation throws over a wrong parameter count.
NoteCurveEditor* NoteCurveEditor::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    auto editor = std::make_unique<NoteCurveEditor>(name, shared.mControllerGenerator, params.List());
    editor->InitFromXMLAndParams(params, node, shared);
    return editor.release();
}

void NoteCurveEditor::InitFromXMLAndParams(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                                           DeclarativeUI::SShared& shared)
{
    IMultiPointEnvelopeEditor::InitFromXML(params, node, shared);
    const XmlNode* style = shared.GetStyle(node);
    // On by default here; the description may still turn them off.
    mConstrainedLastPoint = GetBoolAttribute("constrained-last-point", node, style, true, shared.mNumericConstants);
    mBipolar = GetBoolAttribute("bipolar", node, style, true, shared.mNumericConstants);
    // The value is cut to an integer before the test, so 0.5 counts as off and 1 as on.
    if (const XmlAttribute* a = FindAttribute("send-to-processor", node, style))
        mSendToProcessor = static_cast<int>(XMLUtilsDetail::Evaluate(a, shared.mNumericConstants)) > 0;
    const std::vector<int> ids = params.List();
    // The order of the ids is fixed: the kNotes note parameters, then the curve, then the table if
    // it is sent. Ids beyond those are ignored.
    const std::size_t needed = mSendToProcessor ? kNotes + 2 : kNotes + 1;
    if (ids.size() < needed)
        throw CException("Note curve editor - Wrong number of parameters", "Korvane::JuceKorvaneLib::NoteCurveEditor",
                         __LINE__);
    mNoteParamIds.assign(ids.begin(), ids.begin() + kNotes);
    mCurveParamId = ids[kNotes];
    // -1 means no table parameter; WriteGuiData checks for it before sending.
    mTableParamId = mSendToProcessor ? ids[kNotes + 1] : -1;
    // The record holds 32 points.
    mMaxPoints = std::min(mMaxPoints, kMaxRecordPoints);
    mGuiData = ReadRecord();
}

// Copies at most sizeof(Record) bytes. Shorter data leaves the rest of the record at its initial
// values, and empty data leaves all of it so. The byte copy requires Record to stay trivially
// copyable.
NoteCurveEditor::Record NoteCurveEditor::ReadRecord()
{
    Record record;
    const DeclarativeUI::DataView data = GetParameterController(mCurveParamId)->GetData();
    if (data.data != nullptr && data.size > 0)
        std::memcpy(&record, data.data, std::min<std::size_t>(sizeof(Record), static_cast<std::size_t>(data.size)));
    return record;
}

// Returns false when the count had to be raised to 2, the fewest points that make a segment. The
// view is rebuilt in that case too, from whatever coordinates the record holds.
bool NoteCurveEditor::ConsumeGuiData(Record record)
{
    bool valid = true;
    if (record.count <= 1) {
        KLOG_LOC("preset", kLogError, "Note curve editor : corrupted preset data");
        record.count = 2;
        valid = false;
    }
    // A count beyond the record's 32 points reads no more than it holds.
    record.count = std::min(record.count, kMaxRecordPoints);
    // Stored before the rebuild because GetPointX, GetPointY and GetSegmentCurve answer from
    // mGuiData.
    mGuiData = record;
    RebuildPoints(false);
    return valid;
}

float NoteCurveEditor::GetPointX(int index)
{
    return index >= 0 && index < kMaxRecordPoints ? mGuiData.x[static_cast<std::size_t>(index)] : 0.0f;
}

float NoteCurveEditor::GetPointY(int index)
{
    return index >= 0 && index < kMaxRecordPoints ? mGuiData.y[static_cast<std::size_t>(index)] : 0.0f;
}

// Maps the stored tension, from -mMaxTension to mMaxTension, onto 0 to 1; WriteGuiData applies the
// inverse. With a maximum of 10, a stored 5 gives (5 + 10) / 20 = 0.75, and 0.75 is written back
// as 20 * 0.75 - 10 = 5. A zero maximum would divide by zero, hence the early return.
float NoteCurveEditor::GetSegmentCurve(int index)
{
    if (mMaxTension == 0.0f || index < 0 || index >= kMaxRecordPoints - 1)
        return 0.0f;
    return (mGuiData.curve[static_cast<std::size_t>(index)] + mMaxTension) / (2.0f * mMaxTension);
}

// Total vertical margin, half of it above the curve and half below. A scale factor of zero or less
// counts as 1.
int NoteCurveEditor::Margin() const
{
    const float root = GetScaleFactor();
    return static_cast<int>(64.0f * mWidgetsScale * (root > 0.0f ? root : 1.0f));
}

float NoteCurveEditor::PixelToPointX(int px, int)
{
    return getWidth() > 0 ? static_cast<float>(px) / static_cast<float>(getWidth()) : 0.0f;
}

// Inverse of PointYToPixel, up to rounding. With a height of 264 and a margin of 64, pixel 132
// gives (132 - 32) / 200 = 0.5. Pixels inside the margin give values below 0 or above 1, as
// nothing is clamped here.
float NoteCurveEditor::PixelToPointY(int py)
{
    const int m = Margin();
    const int span = getHeight() - m;
    return span != 0 ? static_cast<float>(py - m / 2) / static_cast<float>(span) : 0.0f;
}

int NoteCurveEditor::PointXToPixel(int index)
{
    if (index < 0 || index >= mPointCount)
        return 0;
    return static_cast<int>(static_cast<float>(getWidth()) * mX[static_cast<std::size_t>(index)]);
}

int NoteCurveEditor::PointYToPixel(int index)
{
    if (index < 0 || index >= mPointCount)
        return 0;
    const int m = Margin();
    return static_cast<int>(static_cast<float>(m / 2) +
                            static_cast<float>(getHeight() - m) * mY[static_cast<std::size_t>(index)]);
}

void NoteCurveEditor::NotifyPointMoved(int index)
{
    if (index < 0 || index >= mPointCount)
        return;
    // Moving a point also reshapes the segment that ends at it, so the update starts one segment
    // earlier, or at 0 for the first point.
    UpdateSegmentsFrom(std::max(index - 1, 0));
    mPointMoved(index);
}

void NoteCurveEditor::PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::PointDragged(point, index, centre, e);
    // Must follow the base call: the record and the table are taken from the point's new position.
    WriteGuiData();
}

// Samples the curve in pixels at each note's x and turns it into a level, 1 at the top edge and 0
// at the bottom. Fewer than two points give a table of zeros.
std::vector<float> NoteCurveEditor::ComputeNoteTable() const
{
    std::vector<float> table(kNotes, 0.0f);
    const int n = std::min(mPointCount, static_cast<int>(mPoints.size()));
    if (n < 2)
        return table;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The table is measured from 16 px inside each point's top-left corner
    // (not from its centre), whatever the point size.
    std::vector<juce::Point<int>> c;
    for (int i = 0; i < n; ++i) {
        const DraggablePoint& point = *mPoints[static_cast<std::size_t>(i)];
        c.push_back({point.getX() + kTableAnchor, point.getY() + kTableAnchor});
    }
    for (int note = 0; note < kNotes; ++note) {
        const int x = static_cast<int>(w * static_cast<float>(note) / 127.0f);
        float y = 0.0f;
        // Before the first point and from the last one on, the end points'
        // levels hold.
        if (x < c.front().x) {
            y = static_cast<float>(c.front().y);
        } else if (x >= c.back().x) {
            y = static_cast<float>(c.back().y);
        } else {
            int a = 0;
            // Finds the last point at or left of x. As x lies before the last point, the loop ends
            // with a point to its right, so the division by pb.x - pa.x below is never by zero,
            // even when points share an x.
            while (a + 1 < n && c[static_cast<std::size_t>(a + 1)].x <= x)
                ++a;
            const juce::Point<int> pa = c[static_cast<std::size_t>(a)];
            const juce::Point<int> pb = c[static_cast<std::size_t>(a + 1)];
            const float t = static_cast<float>(x - pa.x) / static_cast<float>(pb.x - pa.x);
            const float b = 2.0f * mMaxTension * mCurve[static_cast<std::size_t>(a)] - mMaxTension;
            // Exponential ease running from 0 at t = 0 to 1 at t = 1. With b = 2, the midpoint t =
            // 0.5 gives about 1.718 / 6.389 = 0.27. A b of 0 would be 0 / 0, so it takes the
            // straight line.
            const float shape = b != 0.0f ? std::expm1(b * t) / std::expm1(b) : t;
            y = static_cast<float>(pa.y) + static_cast<float>(pb.y - pa.y) * shape;
        }
        // Pixel y grows downwards, so it is flipped: y = 50 in a height of 200 gives 0.75.
        table[static_cast<std::size_t>(note)] = 1.0f - y / h;
    }
    return table;
}

void NoteCurveEditor::WriteGuiData()
{
    if (mCurveParamId == -1)
        return;
    Record record;
    record.count = mPointCount;
    for (int i = 0; i < std::min(mPointCount, kMaxRecordPoints); ++i) {
        record.x[static_cast<std::size_t>(i)] = mX[static_cast<std::size_t>(i)];
        record.y[static_cast<std::size_t>(i)] = mY[static_cast<std::size_t>(i)];
        if (i < SegmentCount() && i < kMaxRecordPoints - 1)
            record.curve[static_cast<std::size_t>(i)] =
                2.0f * mMaxTension * mCurve[static_cast<std::size_t>(i)] - mMaxTension;
    }
    // The cached record is replaced as well, so the getters agree with what is sent to the
    // parameter.
    mGuiData = record;
    SetParamData(mCurveParamId, {reinterpret_cast<const uint8_t*>(&record), static_cast<int32_t>(sizeof(Record))},
                 false);
    if (mPointCount >= 2 && mSendToProcessor && mTableParamId != -1) {
        const std::vector<float> table = ComputeNoteTable();
        SetParamData(mTableParamId,
                     {reinterpret_cast<const uint8_t*>(table.data()), static_cast<int32_t>(table.size() * sizeof(float))},
                     false);
    }
}

void NoteCurveEditor::UpdateViewFromModel(int paramId)
{
    if (paramId == mCurveParamId && paramId != -1) {
        ConsumeGuiData(ReadRecord());
        return;
    }
    // The table is this editor's own output, so a change to it needs no redraw.
    if (paramId == mTableParamId)
        return;
    const auto it = std::find(mNoteParamIds.begin(), mNoteParamIds.end(), paramId);
    if (it == mNoteParamIds.end())
        return;
    const float v = GetParameterController(paramId)->GetValue();
    // Zero lights nothing and clears nothing: a marker already lit goes on fading.
    if (v == 0.0f)
        return;
    const std::size_t k = static_cast<std::size_t>(it - mNoteParamIds.begin());
    mNoteMarkerHeight[k] = static_cast<int>(v) * getHeight();
    mNoteMarkerLife[k] = kMarkerLife;
    // The time base is reset only when the timer was idle. Resetting it while other markers fade
    // would drop the time they have already waited.
    if (!isTimerRunning()) {
        mLastTickNs = DeclarativeUI::ActionClock::NowNs();
        startTimer(kTickMs);
    }
    repaint();
}

// Fades by elapsed time, not by number of callbacks, so late callbacks do not slow the fade.
void NoteCurveEditor::timerCallback()
{
    const int64_t ticks = (DeclarativeUI::ActionClock::NowNs() - mLastTickNs) / (kTickMs * kNanosInMs);
    if (ticks <= 0)
        return;
    // Advances by whole ticks only, so the remainder carries over: after 2.5 ticks the lives drop
    // by 2 and the half tick counts next time.
    mLastTickNs += ticks * kTickMs * kNanosInMs;
    int sum = 0;
    for (int& life : mNoteMarkerLife) {
        life = static_cast<int>(std::max<int64_t>(0, life - ticks));
        sum += life;
    }
    // Every marker is out, so the timer rests until UpdateViewFromModel lights another. The
    // repaint below still runs, to erase the last one.
    if (sum == 0)
        stopTimer();
    repaint();
}

void NoteCurveEditor::PaintContent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float fh = static_cast<float>(h);
    // Half the curve's opacity: alpha 200 becomes 100. The uint8_t cast selects JUCE's 0 to 255
    // overload of withAlpha rather than the float one, which expects 0 to 1.
    const juce::Colour grid =
        mCurveColour.withAlpha(static_cast<uint8_t>(std::min(255L, std::lround(mCurveColour.getAlpha() / 2.0))));
    const TextDrawable& text = GetCurrentDrawable().GetTextDrawable();
    // One step per octave. Note 0 is labelled C-2 and note 60 C3; note 0 gets no line, since it
    // would sit on the left edge.
    for (int n = 0; n <= 120; n += 12) {
        const float x = std::floor(static_cast<float>(w) * static_cast<float>(n) / 127.0f);
        if (n != 0) {
            g.setColour(grid);
            const float dashes[] = {2.0f, 2.0f};
            g.drawDashedLine(juce::Line<float>(x, 0.0f, x, fh), dashes, 2, 1.0f);
        }
        g.setColour(text.GetTextColour());
        g.setFont(text.GetFont().withHeight(0.05f * fh));
        const int box = static_cast<int>(0.083f * fh);
        g.drawText("C" + std::to_string(n / 12 - 2),
                   juce::Rectangle<int>(static_cast<int>(0.01f * static_cast<float>(w) + x), static_cast<int>(0.87f * fh),
                                        box, box),
                   juce::Justification::bottomLeft, false);
    }
    for (int k = 0; k < kNotes; ++k) {
        const int life = mNoteMarkerLife[static_cast<std::size_t>(k)];
        if (life <= 0)
            continue;
        const int x = static_cast<int>(static_cast<float>(w) * static_cast<float>(k) / 127.0f);
        const float top = fh - static_cast<float>(mNoteMarkerHeight[static_cast<std::size_t>(k)]) + 0.5f;
        // A marker is nine one-pixel columns, brightest in the middle. Alpha grows with the square
        // of nearness times life: at life 20 the centre gives (5 * 20)² * 0.0001 = 1, fully
        // opaque, and the outermost columns 0.04, about 10 of 255.
        for (int d = -4; d <= 4; ++d) {
            const float base = static_cast<float>((5 - std::abs(d)) * life);
            const float a = base * base * 0.0001f;
            const uint8_t alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(a * 255.0f));
            const juce::Colour colour = mCurveColour.withAlpha(alpha);
            const float column = static_cast<float>(x + d);
            if (top < fh) {
                g.setColour(colour);
                g.fillRect(column, top, 1.0f, fh - top);
            }
            // Above its top the marker fades to transparent at the upper edge; below, it is a
            // solid fill.
            if (top > 0.0f) {
                g.setGradientFill(juce::ColourGradient(colour, column, top, colour.withAlpha(static_cast<uint8_t>(0)),
                                                       column, 0.0f, false));
                g.fillRect(column, 0.0f, 1.0f, top);
            }
        }
    }
    // Drawn last so that the curve lies over the grid and the markers.
    IMultiPointEnvelopeEditor::PaintContent(g);
}

}  // namespace Korvane::JuceKorvaneLib
