/*
 * Reduces the visible part of a sample to one minimum and maximum per pixel column and draws the
 * result with OpenGL. A changed slot, zoom or size sets mDirty; the next paint or render pass then
 * runs ComputeColumns, which fills mColumns and calls the view's BuildGeometry.
 * RenderOpenGLContent sets up the projection and calls the view's background, waveform and
 * overlay. SampleViewer makes a closed outline of each channel's columns and fills it through the
 * stencil.
 */
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;

namespace {

constexpr const char* kViewerSource = "jucekorvanelib/src/widgets/samples/ISampleViewer";

#if defined(__GNUC__)
// Four floats for the compiler's vector instructions.
typedef float Lanes __attribute__((vector_size(16)));
#else
// Plain version with the same brace initialisation and indexing as the vector type, so ScanMinMax
// can share its first and last steps.
struct Lanes
{
    float v[4];
    float operator[](int i) const { return v[i]; }
};
// Keeps b when the comparison fails, as the vector expressions do. With the running value as b, a
// NaN sample is passed over.
Lanes Pick(const Lanes& a, const Lanes& b, bool smaller)
{
    Lanes r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = smaller ? (a.v[i] < b.v[i] ? a.v[i] : b.v[i]) : (a.v[i] > b.v[i] ? a.v[i] : b.v[i]);
    return r;
}
#endif

// Copies the bytes because a column can begin at any sample, so p need not have the alignment of
// Lanes.
Lanes Load(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Smallest and largest value of s[begin, end): eight samples at a time in
// four-wide lanes, then the tail one by one. The result is exact whatever
// the order.
void ScanMinMax(const float* s, uint64_t begin, uint64_t end, float& lo, float& hi)
{
    // The incoming lo and hi seed all lanes: they take part in the result, and an empty range
    // returns them unchanged.
    Lanes l0 = {lo, lo, lo, lo}, l1 = l0, h0 = {hi, hi, hi, hi}, h1 = h0;
    uint64_t i = begin;
#if defined(__GNUC__)
    // For begin = 3 and end = 21 this takes samples 3 to 18 in two rounds and leaves 19 and 20 to
    // the loop at the end.
    for (; i + 8 <= end; i += 8) {
        const Lanes a = Load(s + i), b = Load(s + i + 4);
        l0 = a < l0 ? a : l0;
        l1 = b < l1 ? b : l1;
        h0 = a > h0 ? a : h0;
        h1 = b > h1 ? b : h1;
    }
    l0 = l1 < l0 ? l1 : l0;
    h0 = h1 > h0 ? h1 : h0;
#else
    for (; i + 8 <= end; i += 8) {
        const Lanes a = Load(s + i), b = Load(s + i + 4);
        l0 = Pick(a, l0, true);
        l1 = Pick(b, l1, true);
        h0 = Pick(a, h0, false);
        h1 = Pick(b, h1, false);
    }
    l0 = Pick(l1, l0, true);
    h0 = Pick(h1, h0, false);
#endif
    float l = std::min(std::min(l0[0], l0[1]), std::min(l0[2], l0[3]));
    float h = std::max(std::max(h0[0], h0[1]), std::max(h0[2], h0[3]));
    for (; i < end; ++i) {
        // The running value comes first, so that std::min and std::max keep it when the sample is
        // NaN.
        l = std::min(l, s[i]);
        h = std::max(h, s[i]);
    }
    lo = l;
    hi = h;
}

}  // namespace

ISampleViewer::ISampleViewer(const std::string& name, MultiSampleMemory* memory, uint64_t slot)
    : SmartComponent(name), Listener(memory, slot)
{
    mListenedSlot = slot;
    mCurveColour.SetOwner(this);
    SetOpenGLRendered(true);
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void(double)>("LengthChanged", &mLengthChanged);
    RegisterSignal<void(int)>("SampleLength", &mSampleLength);
    RegisterSignal<void(double, double)>("SampleLengthAndSR", &mSampleLengthAndSR);
    // The width comes before the start, the same order in which ZoomChanged is emitted.
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) { SetZoom(width, start); });
    RegisterSlot<void(int)>("ListenSlot", [this](int s) { SetListenSlot(s); });
}

ISampleViewer::~ISampleViewer() = default;

std::pair<float, float> ISampleViewer::GetMargins(float, float) const
{
    return {0.0f, 0.0f};
}

void ISampleViewer::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, styleNode, shared);
    mCurveColour.InitFromXML("curve-color", node, styleNode, shared, this);
}

const AttributeDescriptionMap& ISampleViewer::GetAttributeDescriptions() const
{
    // Built once, on the first call, from a copy of the base's map and then shared by all
    // instances.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "sampleviewer";
        StateColour::AddAttributeDescriptions(m, "curve-color", &ISampleViewer::mCurveColour,
                                              juce::Colour(kDefaultCurveColour));
        return m;
    }();
    return map;
}

// Takes the margins off both sides: with SampleViewer's 5 %, a height of 200 leaves 180 to draw
// in. The number of columns follows the width, so the view becomes dirty.
void ISampleViewer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const auto [mx, my] = GetMargins(w, h);
    mMarginX = mx;
    mMarginY = my;
    mDrawableHeight = h - 2.0f * mMarginY;
    mDrawableWidth = w - 2.0f * mMarginX;
    mDirty = true;
}

void ISampleViewer::SetZoom(double width, double start)
{
    // A window outside the sample is limited to it; a window that ends
    // before it starts is empty.
    auto limit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    const double first = limit(start);
    mZoomStart = first;
    // The end is computed from the unlimited start: a start of -0.2 with a width of 0.5 gives the
    // window 0 to 0.3. A negative width gives an empty window at first.
    mZoomEnd = std::max(first, limit(start + width));
    MarkDirty();
}

void ISampleViewer::SetListenSlot(int slot)
{
    if (mMemory == nullptr)
        return;
    // Widening through int64_t keeps the sign, so -1 becomes the largest uint64_t value. A
    // negative slot is thus refused by the count test below unless it equals kAllSlots.
    const auto next = static_cast<uint64_t>(static_cast<int64_t>(slot));
    // A slot the memory does not have is refused: the view stays where it
    // listens (it would otherwise hold a memory that knows nothing of it).
    if (next != MultiSampleMemory::kAllSlots && next >= mMemory->GetSlotCount())
        return;
    // A local copy, so that AddListener does not depend on what RemoveListener leaves in mMemory.
    MultiSampleMemory* memory = mMemory;
    memory->RemoveListener(this, mListenedSlot);
    memory->AddListener(this, next);
    OnSampleChanged(next);
}

// A record with no channels counts as no audio, so callers have just the null case to handle.
const SampleSlotData* ISampleViewer::GetListenedSample() const
{
    if (mMemory == nullptr)
        return nullptr;
    const SampleSlotData* record = mMemory->GetSample(mListenedSlot);
    return record != nullptr && record->channels != 0 ? record : nullptr;
}

// Shows the whole sample again and announces it. The zoom is reset before the signals go out, so
// receivers that ask for it get the new window. The slot argument is unused; the record comes from
// mListenedSlot.
void ISampleViewer::OnSampleChanged(uint64_t)
{
    mZoomStart = 0.0;
    mZoomEnd = 1.0;
    MarkDirty();
    mZoomChanged(mZoomEnd - mZoomStart, mZoomStart);
    if (const SampleSlotData* record = GetListenedSample()) {
        // The length in seconds: 22050 frames at a rate of 44100 give 0.5. It is not emitted when
        // there is no audio.
        mLengthChanged(static_cast<double>(static_cast<float>(record->frames) / record->sampleRate));
        mSampleLength(static_cast<int>(record->frames));
        mSampleLengthAndSR(static_cast<double>(record->frames), static_cast<double>(record->sampleRate));
    } else {
        mSampleLength(0);
        // A rate of 1 lets a receiver divide the length by it and get 0.
        mSampleLengthAndSR(0.0, 1.0);
    }
    repaint();
    TriggerOpenGLRepaint();
}

float ISampleViewer::Interpolate(const std::vector<float>& s, float p)
{
    const float fi = std::floor(p);
    return InterpolateAt(s.data(), static_cast<int64_t>(s.size()), static_cast<int64_t>(fi), p - fi);
}

float ISampleViewer::InterpolateAt(const float* s, int64_t count, int64_t i, float t)
{
    // Reads 0 beyond either end, so the four points can be taken near the edges without further
    // tests.
    auto at = [s, count](int64_t k) { return k >= 0 && k < count ? s[k] : 0.0f; };
    const float ym1 = at(i - 1), y0 = at(i), y1 = at(i + 1), y2 = at(i + 2);
    const float c0 = y0;
    const float c1 = (y1 - ym1) * 0.5f;
    const float c2 = (ym1 + y1) * 0.5f - y0;
    const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
    const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
    const float c5 = 3.0f * (y1 - y0) + ym1 - y2;
    // At t = 0 this is y0, and at t = 1 the coefficients add up to y1, so the curve passes through
    // the samples and neighbouring pieces meet. The points 0, 0, 1, 1 give 0.5 at t = 0.5.
    return ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0;
}

void ISampleViewer::ComputeColumns()
{
    // Cleared before the work, so that a change arriving meanwhile sets it again and is not lost.
    mDirty = false;
    mColumns[0].clear();
    mColumns[1].clear();
    const SampleSlotData* record = GetListenedSample();
    if (record == nullptr)
        return;
    int n = static_cast<int>(mDrawableWidth);
    const uint64_t frames = record->frames;
    // The number of frames in the zoom window. With 44100 frames, half of them visible and 441
    // columns, f below becomes 50 frames per column.
    const double visible = (mZoomEnd - mZoomStart) * static_cast<double>(frames);
    float f;
    if (!(visible > 0.0)) {
        n = 0;
        f = 1.0f;
    } else if (n < 1) {
        n = 0;
        f = 1.0f;
    } else {
        f = static_cast<float>(visible) / static_cast<float>(n);
    }
    // Any channel count other than 2 is read as mono, from the left buffer; the second column list
    // then stays empty.
    const int channels = record->channels == 2 ? 2 : 1;
    for (int c = 0; c < channels; ++c) {
        const std::vector<float>& s = c == 0 ? record->left : record->right;
        // The buffer may be shorter than the frame count, so reading stops at the smaller of the
        // two.
        const uint64_t size = std::min<uint64_t>(frames, s.size());
        std::vector<SampleColumn>& columns = mColumns[static_cast<std::size_t>(c)];
        columns.resize(static_cast<std::size_t>(n));
        float p = static_cast<float>(static_cast<double>(frames) * mZoomStart);
        uint64_t o = static_cast<uint64_t>(std::max(0.0f, p));
        for (int j = 0; j < n; ++j) {
            const float q = p + f;
            const uint64_t e = std::min<uint64_t>(size, static_cast<uint64_t>(std::max(0.0f, q)));
            float lo, hi;
            // With at least one frame per column the extremes are scanned, so short peaks survive
            // zooming out. Below that, columns lie between samples and take a single interpolated
            // value.
            if (f >= 1.0f) {
                // Reversed limits mark a column without samples; DiscreteSampleViewer recognises
                // it by the minimum being above the maximum.
                lo = std::numeric_limits<float>::max();
                hi = -std::numeric_limits<float>::max();
                if (o < e)
                    ScanMinMax(s.data(), o, e, lo, hi);
            } else {
                lo = hi = Interpolate(s, p);
            }
            columns[static_cast<std::size_t>(j)] = {static_cast<float>(j), lo, hi};
            // Each column starts where the last one ended, so none is skipped or read twice: f =
            // 2.5 from 0 gives the ranges 0 to 2, 2 to 5, 5 to 7 and 7 to 10, ends excluded.
            o = std::max(o, e);
            p = q;
        }
    }
    BuildGeometry(*record, frames);
}

void ISampleViewer::PaintBeforeContent()
{
    if (mDirty)
        ComputeColumns();
}

void ISampleViewer::BeginPixelProjection()
{
    if (RootRenderContext* ctx = GetRenderContext())
        ctx->SetShader(RootRenderContext::kDefaultShader);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel of the component, with the origin at the bottom left.
    glOrtho(0, getWidth(), 0, getHeight(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    // The triangles of the views wind in both directions, for instance the loop fades played
    // forwards and in reverse, so culling would drop some of them.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ISampleViewer::RenderOpenGLContent()
{
    if (GetRenderContext() == nullptr)
        return;
    if (mDirty)
        ComputeColumns();
    BeginPixelProjection();
    // Later calls paint over earlier ones, so this order puts the loop region behind the waveform
    // and the playhead on top.
    DrawBackground();
    DrawWaveform();
    DrawOverlay();
    OpenGLGraphicalUtility::CheckGLError(kViewerSource, __LINE__);
}

// ------------------------------------------------------------------ filled viewer

SampleViewer* SampleViewer::Create(const XmlNode* node, const std::string& title, DeclarativeUI::UIBuilder& builder)
{
    MultiSampleMemory* memory = builder.FindMemoryByIndex(node);
    const uint64_t slot = ReadListenSlot(node, builder.GetShared());
    return new SampleViewer(title, memory, slot);
}

std::pair<float, float> SampleViewer::GetMargins(float, float height) const
{
    return {0.0f, 0.05f * height};
}

// Maps -1 to 1 onto the drawable height around the middle: a height of 200 with margins of 10 puts
// 1 at 190 and -1 at 10. An empty column list gives an empty outline, which clears the second
// channel after a change to mono.
void SampleViewer::BuildGeometry(const SampleSlotData&, uint64_t)
{
    const float a = mDrawableHeight * 0.5f;
    const float m = static_cast<float>(getHeight()) * 0.5f;
    const float thinnest = 4.0f * GetScaleFactor();
    for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<SampleColumn>& columns = mColumns[c];
        std::vector<float>& outline = mOutlines[c];
        const std::size_t n = columns.size();
        outline.assign(4 * n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = columns[i].index + mMarginX;
            const float top = a * columns[i].maximum + m;
            // Silence would have no height, so the lower edge is moved down until the shape is 4
            // pixels thick, times the scale.
            const float bottom = std::min(a * columns[i].minimum + m, top - thinnest);
            outline[2 * i] = x;
            outline[2 * i + 1] = top;
            // The minima fill the second half backwards, which closes the outline: with 3 columns,
            // column 2 is followed by its own minimum at point 3 and column 0 ends at point 5.
            const std::size_t back = 2 * n - 1 - i;
            outline[2 * back] = x;
            outline[2 * back + 1] = bottom;
        }
    }
}

void SampleViewer::FillColour()
{
    OpenGLGraphicalUtility::DrawQuad({0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())},
                                     mCurveColour.GetColour());
}

void SampleViewer::DrawWaveform()
{
    if (mMemory == nullptr || mMemory->IsSlotEmpty(mListenedSlot))
        return;
    // Each channel has its own stencil pass, and the empty outline of a mono sample is passed
    // over.
    for (const std::vector<float>& outline : mOutlines)
        if (!outline.empty())
            OpenGLGraphicalUtility::DrawThroughStencil(outline, [this] { FillColour(); }, GL_TRIANGLE_FAN);
}

}  // namespace Korvane::JuceKorvaneLib
