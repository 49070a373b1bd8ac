/*
 * Draws live sample streams as scrolling traces, and a level line over them in the envelope
 * follower view. On each tick with all streams bound and the component showing, ReadStreams moves
 * the same number of samples from every stream into its history, and ComputePoints reduces the new
 * ones to pixel columns and builds the geometry. That geometry is swapped into mFrame under
 * mFrameMutex, from which RenderOpenGLContent draws without recomputing it. Attributes have to be
 * read before the first sample rate arrives, because the histories are filled with the default
 * values found there.
 */
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/AttributeWords.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;
namespace GLU = OpenGLGraphicalUtility;

namespace {
constexpr const char* kTracerSource = "Korvane::JuceKorvaneLib::StreamFeedbackTracer";

// The order, audio names before value names, is also the order of mStreams, and the constructor
// relies on it when it maps parameter slots to streams. A count of zero or less adds no names.
std::vector<std::string> TracerNames(int audio, int value)
{
    std::vector<std::string> names;
    for (int i = 0; i < audio; ++i)
        names.push_back("AudioStream" + std::to_string(i));
    for (int i = 0; i < value; ++i)
        names.push_back("ValStream" + std::to_string(i));
    return names;
}

// Splits at commas and skips blank items, so "0.5, 1," gives 0.5 and 1. Text that is no number
// becomes 0, as strtof reports no error here.
std::vector<float> NumberList(const std::string& text)
{
    std::vector<float> out;
    std::size_t start = 0;
    // The start may equal the size after a trailing comma; substr then returns an empty item,
    // which is skipped, and the loop ends.
    while (start <= text.size())
    {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.find_first_not_of(" \t") != std::string::npos)
            out.push_back(std::strtof(item.c_str(), nullptr));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// The factor scales the colour's own alpha, which is rounded to a whole step and capped at 255:
// alpha 255 with factor 0.4 gives 102, passed on as 0.4.
void SetColour(juce::Colour c, float factor = 1.0f)
{
    const int alpha = std::min(255, juce::roundToInt(static_cast<float>(c.getAlpha()) * factor));
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), static_cast<float>(alpha) / 255.0f);
}

void DrawStrip(const std::vector<float>& strip, juce::Colour c)
{
    if (strip.empty())
        return;
    SetColour(c);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The strip holds x and y in turn, hence half as many vertices as floats. OpenGL reads the
    // vector during the draw call, so it must stay unchanged until then.
    glVertexPointer(2, GL_FLOAT, 0, strip.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// A quad strip over the component, its alpha scaled per row of vertices.
void DrawAlphaRows(juce::Colour c, float W, const std::vector<std::pair<float, std::pair<float, float>>>& rows)
{
    glBegin(GL_QUAD_STRIP);
    for (const auto& [y, factors] : rows)
    {
        // The first factor belongs to the left edge, the second to the right one; OpenGL blends
        // between them and from row to row. With 0.4 and 0.8 the fill gets stronger towards the
        // newest samples.
        SetColour(c, factors.first);
        glVertex2f(0.0f, y);
        SetColour(c, factors.second);
        glVertex2f(W, y);
    }
    glEnd();
}
}  // namespace

StreamFeedbackTracer* StreamFeedbackTracer::Create(const XmlNode* node, const std::string& title,
                                                   DeclarativeUI::SShared& shared,
                                                   DeclarativeUI::IFeedbackStreamLookup* lookup)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    const int audio = static_cast<int>(GetAttributeValue<double>("nb-audio-streams", node, style, 0, constants, 1024));
    const int value = static_cast<int>(GetAttributeValue<double>("nb-val-streams", node, style, 0, constants, 1024));
    // One kind may be missing or negative as long as the other is above 0; negative counts are
    // raised to 0 when they are passed to the constructor.
    if (audio <= 0 && value <= 0)
        throw CException(title + ": You must specify at least one stream", kTracerSource, __LINE__);
    const float seconds =
        GetAttributeValue<float>("nb-seconds-shown", node, style, 3.0f, constants, 3600.0f);
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    // Held by a unique_ptr because ReadAttributes can throw; ownership passes to the caller only
    // after it has succeeded.
    auto tracer = std::make_unique<StreamFeedbackTracer>(title, shared.mControllerGenerator,
                                                         list.WithParamNames(TracerNames(audio, value)),
                                                         std::max(audio, 0), std::max(value, 0), lookup, seconds);
    tracer->ReadAttributes(node, shared);
    return tracer.release();
}

StreamFeedbackTracer::StreamFeedbackTracer(const std::string& name,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const DeclarativeUI::ParamList& list, int audioStreams, int valueStreams,
                                           DeclarativeUI::IFeedbackStreamLookup* lookup, float secondsShown,
                                           std::size_t firstStreamSlot)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, list), mLookup(lookup),
      mFirstStreamSlot(firstStreamSlot), mAudioCount(audioStreams), mValueCount(valueStreams),
      mSecondsShown(secondsShown)
{
    SetOpenGLRendered(true);
    mStreams.resize(static_cast<std::size_t>(audioStreams + valueStreams));
    for (std::size_t i = 0; i < mStreams.size(); ++i)
        mStreams[i].colour = juce::Colour(static_cast<int>(i) < audioStreams ? 0xFFFFE4C4 : 0xFFFFFFFF);
    // Every stream parameter must carry a stream.
    for (std::size_t k = 0; k < mStreams.size(); ++k)
        if (const int id = GetOrderedId(mFirstStreamSlot + k); id != -1)
        {
            // A slot without a parameter (-1) is accepted and its stream stays unbound. A slot
            // with a parameter must hold data, otherwise construction fails here rather than at
            // the first binding.
            DeclarativeUI::IParameterController* p = GetParameterController(id);
            if (p == nullptr || !p->IsData())
                throw CException("StreamFeedbackTracer : " + (p != nullptr ? p->GetName() : std::to_string(id)) +
                                     " param must be a stream data.",
                                 kTracerSource, __LINE__);
        }
    RegisterSlot<void()>("ClearDisplayBuffers", [this] { ClearDisplayBuffers(); });
    RegisterSlot<void(int, int)>("ShowStream", [this](int index, int shown) { ShowStream(index, shown != 0); });
    RegisterSlot<void(const std::string&, int)>("SetStreamColorForIndex", [this](const std::string& text, int index) {
        if (index >= 0 && index < GetStreamCount())
        {
            mStreams[static_cast<std::size_t>(index)].colour = juce::Colour(ParseHexColour(text));
            TriggerOpenGLRepaint();
        }
    });
}

StreamFeedbackTracer::~StreamFeedbackTracer()
{
    // Ticks read the streams and histories, so they are stopped before the members are destroyed.
    StopTicking();
}

void StreamFeedbackTracer::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto number = [&](const std::string& name, float fallback) {
        return GetAttributeValue<float>(name, node, style, fallback, constants, 1e9f);
    };
    auto flag = [&](const std::string& name, bool fallback) {
        return GetBoolAttribute(name, node, style, fallback, constants);
    };
    auto colour = [&](const std::string& name, uint32_t fallback) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(fallback), shared);
    };
    mBipolar = flag("bipolar", false);
    mPadding = number("y-relative-padding", 0.05f);
    // Written as a negated range so that NaN is refused too. At 0.5 the two margins would use up
    // the whole height and leave nothing to draw in.
    if (!(mPadding >= 0.0f && mPadding < 0.5f))
    {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(mPadding));
        throw CException(std::string("StreamFeedbackTracer: y-relative-padding attribute's value must be 0 <= x < 0.5, "
                                     "but is ") + text,
                         kTracerSource, __LINE__);
    }
    for (int i = 0; i < GetStreamCount(); ++i)
    {
        Stream& s = mStreams[static_cast<std::size_t>(i)];
        const bool audio = i < mAudioCount;
        // Value streams count from 0 again in the attribute names: with two audio streams, stream
        // 2 reads the attributes of "ValStream0".
        const std::string p = audio ? "AudioStream" + std::to_string(i) : "ValStream" + std::to_string(i - mAudioCount);
        s.colour = colour(p + "-color", audio ? 0xFFFFE4C4 : 0xFFFFFFFF);
        s.thickness = number(p + "-line-thickness", 2.0f);
        s.defaultValue = number(p + "-default", 0.0f);
        s.invert = flag(p + "-invert", false);
        s.mirror = flag(p + "-mirror", false);
        if (audio)
        {
            s.plain = flag(p + "-plain", false);
            // The default has alpha 0, and ComputePoints builds no edge line for such a colour, so
            // an audio stream shows only its fill unless a line colour is given.
            s.lineColour = colour(p + "-line-color", 0x00FFFFFF);
        }
        else
        {
            s.gradient = flag(p + "-gradient", false);
            s.gradientAlpha = number(p + "-gradient-alpha", 0.7f);
            const std::string type =
                GetStringAttribute(p + "-value-computing-type", node, style, kComputingWords[kMiddle]);
            s.computing = WordPosition(type, kComputingWords);
            if (s.computing < 0)
                throw CException("StreamFeedbackTracer: Attribute " + p + "-value-computing-type - value '" + type +
                                     "' not expected.",
                                 kTracerSource, __LINE__);
        }
    }
    mGridColour = colour("grid-lines-color", 0xFFFFE4C4);
    mGridThickness = number("grid-lines-thickness", 1.0f);
    mXGrid = NumberList(GetStringAttribute("x-grid-lines", node, style, ""));
    mYGrid = NumberList(GetStringAttribute("y-grid-lines", node, style, ""));
}

bool StreamFeedbackTracer::IsStreamId(int paramId) const
{
    return paramId != -1;
}

// Starts all histories afresh, filled with each stream's default value, and has all columns
// computed again. At 44100 Hz and 3 s a history holds 132300 samples. A rate that is zero,
// negative or NaN changes nothing.
void StreamFeedbackTracer::SetSampleRate(float rate)
{
    if (!(rate > 0.0f))
        return;
    mSampleRate = rate;
    const auto capacity = static_cast<std::size_t>(static_cast<unsigned>(rate * mSecondsShown));
    for (Stream& s : mStreams)
        s.display.Reset(capacity, s.defaultValue);
    // The rings hold at most 0.2 s; a read takes what they hold in common.
    mScratch.assign(static_cast<std::size_t>(rate * 0.25f) + 1, 0.0f);
    mColumnsToUpdate = getWidth();
}

void StreamFeedbackTracer::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    // One parameter may feed several streams.
    const auto& ids = GetOrderedIds();
    for (std::size_t k = 0; k < mStreams.size() && mFirstStreamSlot + k < ids.size(); ++k)
    {
        if (ids[mFirstStreamSlot + k] != paramId)
            continue;
        Stream& s = mStreams[k];
        // Binding also replaces an earlier source, or clears it when the lookup finds no live
        // stream. A source with another rate resizes and clears the histories of all streams, not
        // just this one, since they share one time axis.
        s.source = Scopes::BindStream(mLookup, GetParameterController(paramId));
        if (s.source != nullptr && s.source->GetSampleRate() != mSampleRate)
            SetSampleRate(s.source->GetSampleRate());
    }
}

// Binds what is already available and starts at the waiting interval; OnTick changes to the faster
// schedule once all sources are present. The call is virtual, so a subclass also receives its
// other parameters here.
void StreamFeedbackTracer::UpdateAfterChildrenLoading()
{
    for (const int id : GetOrderedIds())
        if (id != -1)
            UpdateViewFromModel(id);
    StartTicking(kWaitingMs);
}

void StreamFeedbackTracer::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    // Only restarts ticks that were stopped, for instance by a closing context, and leaves a
    // running interval alone.
    if (!IsTicking())
        StartTicking(kWaitingMs);
}

void StreamFeedbackTracer::OpenGLContextClosing()
{
    StopTicking();
    SmartComponent::OpenGLContextClosing();
}

// Each tick chooses the interval of the next one. Sources that are gone are dropped first, so that
// ReadStreams cannot call into them. A single missing source holds back all streams, and a null
// source is filled again by UpdateViewFromModel, not here.
void StreamFeedbackTracer::OnTick()
{
    bool unbound = false;
    for (Stream& s : mStreams)
    {
        Scopes::DropIfGone(mLookup, s.source);
        unbound = unbound || s.source == nullptr;
    }
    if (unbound)
    {
        StartTicking(kWaitingMs);
        return;
    }
    if (isShowing())
    {
        ReadStreams();
        TriggerOpenGLRepaint();
        StartTicking(kBoundMs);
        return;
    }
    StartTicking(kWaitingMs);
}

// Takes the same number of samples from every stream, limited by the one that has the fewest, so
// that the traces stay aligned in time. The number is a whole multiple of the samples per column;
// the rest waits in the streams for a later tick.
void StreamFeedbackTracer::ReadStreams()
{
    const int W = getWidth();
    if (W <= 0 || mStreams.empty() || !(mSampleRate > 0.0f))
        return;
    std::size_t m = std::numeric_limits<std::size_t>::max();
    for (Stream& s : mStreams)
    {
        if (s.source == nullptr)
            return;
        // After a discard only samples that arrive later count. The flag is cleared once all
        // streams have been visited, so an early return for a missing source keeps the request.
        if (mDiscard)
            s.source->Discard();
        m = std::min(m, s.source->GetAvailable());
    }
    mDiscard = false;
    const auto perColumn = static_cast<std::size_t>(
        static_cast<float>(static_cast<unsigned>(mSecondsShown * mSampleRate)) / static_cast<float>(W));
    if (perColumn == 0)
        return;
    // At 44100 Hz, 3 s and 600 columns a column takes 220 samples; with 1000 available, 880 are
    // read, which is 4 columns. The next line applies the same rounding to the scratch buffer, so
    // that a long backlog cannot overrun it.
    std::size_t n = m - m % perColumn;
    n = std::min(n, mScratch.size() - mScratch.size() % perColumn);
    if (n == 0)
        return;
    for (Stream& s : mStreams)
    {
        const std::size_t popped = s.source->Read(mScratch.data(), n);
        if (popped == 0)
            continue;
        if (s.invert)
            for (std::size_t i = 0; i < popped; ++i)
                mScratch[i] = 1.0f - mScratch[i];
        s.display.Push(mScratch.data(), popped);
    }
    // Adds to columns still pending, for example after a resize, and stops at the width, where
    // everything is computed again anyway.
    mColumnsToUpdate = std::min(W, mColumnsToUpdate + static_cast<int>(n / perColumn));
    ComputePoints();
}

// Overwrites the histories but not the samples waiting in the streams, which still appear with the
// next read.
void StreamFeedbackTracer::ClearDisplayBuffers()
{
    for (Stream& s : mStreams)
        s.display.Fill(s.defaultValue);
    mColumnsToUpdate = getWidth();
    ComputePoints();
    TriggerOpenGLRepaint();
}

void StreamFeedbackTracer::ShowStream(int index, bool shown)
{
    if (index < 0 || index >= GetStreamCount())
        return;
    // Only the drawing is affected. A hidden stream is still read, so its trace is up to date when
    // it is shown again.
    mStreams[static_cast<std::size_t>(index)].shown = shown;
    TriggerOpenGLRepaint();
}

// Maps a value to pixels counted upwards from the bottom, and limits it so that the trace cannot
// leave its range. In bipolar mode with height 200 and padding 0.05 the drawable height is 180, so
// 1 lies at 190, 0 at 100 and -1 at 10.
float StreamFeedbackTracer::Y(float v) const
{
    const float H = static_cast<float>(getHeight());
    if (mBipolar)
        return H / 2.0f + (mDrawable / 2.0f) * std::clamp(v, -1.0f, 1.0f);
    return mDrawable * std::clamp(v, 0.0f, 1.0f);
}

// Works in three steps: reduce the history to a low and a high value per column, turn these into
// points, then build the fills and strips. Points and geometry are rebuilt in full even when no
// column is new, because height, scale or thickness may have changed.
void StreamFeedbackTracer::ComputePoints()
{
    const int W = getWidth();
    const float s = GetScaleFactor();
    if (W <= 0)
        return;
    // Only the newest columns are reduced again; the others move left.
    int fresh = std::clamp(mColumnsToUpdate, 0, W);
    mColumnsToUpdate = 0;
    for (int i = 0; i < GetStreamCount(); ++i)
    {
        Stream& st = mStreams[static_cast<std::size_t>(i)];
        const bool audio = i < mAudioCount;
        const std::size_t F = st.display.Size();
        int k = fresh;
        // On the first run and after a change of width the kept columns do not fit, so this stream
        // computes all of them, whatever number is pending.
        if (st.columnLow.size() != static_cast<std::size_t>(W))
        {
            st.columnLow.assign(static_cast<std::size_t>(W), 0.0f);
            st.columnHigh.assign(static_cast<std::size_t>(W), 0.0f);
            k = W;
        }
        if (k < W && k > 0)
        {
            // The ranges overlap; copying forwards is right because the destination lies before
            // the source.
            std::copy(st.columnLow.begin() + k, st.columnLow.end(), st.columnLow.begin());
            std::copy(st.columnHigh.begin() + k, st.columnHigh.end(), st.columnHigh.begin());
        }
        const float step = static_cast<float>(F) / static_cast<float>(W);
        for (int c = W - k; c < W; ++c)
        {
            float lo = 0.0f, hi = 0.0f, v = 0.0f;
            if (F == 0)
            {
            }
            else if (step >= 1.0f)
            {
                // Neighbouring columns share their boundary, so no sample is lost or used twice.
                // With 220.5 samples per column, column 1 covers samples 220 to 440 and column 2
                // starts at 441.
                const auto a = static_cast<std::size_t>(std::floor(static_cast<float>(c) * step));
                const auto b = std::min(F, static_cast<std::size_t>(std::floor(static_cast<float>(c + 1) * step)));
                lo = std::numeric_limits<float>::max();
                hi = std::numeric_limits<float>::lowest();
                const float* values = st.display.Values().data();
                for (std::size_t q = a; q < std::max(b, a + 1) && q < F; ++q)
                {
                    lo = std::min(lo, values[q]);
                    hi = std::max(hi, values[q]);
                }
                // The default is the midpoint of the extremes, not the mean of the samples: a
                // lowest value of 0.2 and a highest of 0.6 give 0.4.
                v = st.computing == kMin ? lo : st.computing == kMax ? hi : (lo + hi) / 2.0f;
            }
            else
            {
                // Less than one sample per column, so values between samples are interpolated.
                // With 0.5 samples per column, column 3 lies at 1.5, halfway between samples 1 and
                // 2.
                const float x = static_cast<float>(c) * step;
                const long i0 = static_cast<long>(std::floor(x));
                v = Scopes::Interpolate4(st.display.At(i0 - 1), st.display.At(i0), st.display.At(i0 + 1),
                                         st.display.At(i0 + 2), x - static_cast<float>(i0));
                lo = hi = v;
            }
            st.columnLow[static_cast<std::size_t>(c)] = audio ? lo : v;
            st.columnHigh[static_cast<std::size_t>(c)] = audio ? hi : v;
        }
        st.points.resize(static_cast<std::size_t>(audio ? 2 * W : W));
        for (int c = 0; c < W; ++c)
        {
            const float x = static_cast<float>(c);
            if (audio)
            {
                // The band always includes the zero level, and its lower edge stays at least one
                // line thickness below the upper one, so silence still shows as a line.
                const float top = Y(std::max(st.columnHigh[static_cast<std::size_t>(c)], 0.0f));
                const float bottom =
                    std::min(Y(std::min(st.columnLow[static_cast<std::size_t>(c)], 0.0f)), top - st.thickness * s);
                // The points run round the outline: upper edge from left to right, then lower edge
                // from right to left. For 600 columns, column 0 uses points 0 and 1199, and column
                // 599 uses 599 and 600. ColumnValue and the edge line below depend on this order.
                st.points[static_cast<std::size_t>(c)] = {x, top};
                st.points[static_cast<std::size_t>(2 * W - c - 1)] = {x, bottom};
            }
            else
                st.points[static_cast<std::size_t>(c)] = {x, Y(st.columnLow[static_cast<std::size_t>(c)])};
        }
    }
    const float H = static_cast<float>(getHeight());
    // The geometry for the OpenGL pass, built here and handed over.
    Frame& f = mBuilding;
    f.width = static_cast<float>(W);
    f.height = H;
    f.scale = s;
    f.fills.resize(mStreams.size());
    f.strips.resize(mStreams.size());
    f.gradients.resize(mStreams.size());
    for (int i = 0; i < GetStreamCount(); ++i)
    {
        const Stream& st = mStreams[static_cast<std::size_t>(i)];
        auto& fill = f.fills[static_cast<std::size_t>(i)];
        auto& strip = f.strips[static_cast<std::size_t>(i)];
        auto& gradient = f.gradients[static_cast<std::size_t>(i)];
        fill.clear();
        strip.clear();
        gradient.clear();
        if (i < mAudioCount)
        {
            GLU::FlattenPoints(st.points, fill);
            if (!st.points.empty())
            {
                // Repeats the first point to close the outline.
                fill.push_back(st.points.front().x);
                fill.push_back(st.points.front().y);
            }
            if (st.lineColour.getAlpha() != 0)
            {
                // A bipolar trace gets a line round its whole outline, otherwise only the first W
                // points, the upper edge, are followed.
                std::vector<juce::Point<float>> edge(st.points.begin(),
                                                     mBipolar ? st.points.end() : st.points.begin() + W);
                GLU::ComputeCatmullRomSpline(edge, strip, s * st.thickness);
            }
        }
        else
        {
            GLU::ComputeCatmullRomSpline(st.points, strip, s * st.thickness);
            if (st.gradient && !st.points.empty())
            {
                GLU::FlattenPoints(st.points, gradient);
                // The area under the line is closed along the level of value 0: the middle in
                // bipolar mode, the bottom otherwise.
                const float b = mBipolar ? H / 2.0f : 0.0f;
                gradient.insert(gradient.end(), {static_cast<float>(W), b, st.points.front().x, b});
            }
        }
    }
    mBorderColour = GetBorder().GetColour();
    const std::lock_guard<std::mutex> lock(mFrameMutex);
    // The lock covers only the swap, not the building. The previous frame's vectors come back to
    // mBuilding, where the next run clears and refills them without giving up their memory.
    std::swap(mFrame, mBuilding);
}

// Reverses Y on the points last computed: in bipolar mode with height 200 and drawable height 180,
// a point at 145 gives 0.5. Only audio streams have a lower edge; asking a value stream for it
// gives 0, as does a column beyond the points. The stream index is not checked.
float StreamFeedbackTracer::ColumnValue(int stream, int column, bool lower) const
{
    const Stream& s = mStreams[static_cast<std::size_t>(stream)];
    const int W = getWidth();
    const auto index = static_cast<std::size_t>(lower ? 2 * W - column - 1 : column);
    if (index >= s.points.size() || mDrawable <= 0.0f)
        return 0.0f;
    const float y = s.points[index].y;
    return mBipolar ? (y - static_cast<float>(getHeight()) / 2.0f) / (mDrawable / 2.0f) : y / mDrawable;
}

void StreamFeedbackTracer::SetSelected(bool selected)
{
    mColumnsToUpdate = getWidth();
    // When a component that is not showing is selected, its histories restart from the defaults
    // and the next read drops the waiting samples, so that old sound does not join on to new. The
    // test runs before the base class handles the selection.
    if (selected && !isShowing())
    {
        SetSampleRate(mSampleRate);
        mDiscard = true;
    }
    SmartComponent::SetSelected(selected);
}

void StreamFeedbackTracer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    mColumnsToUpdate = getWidth();
    // Y depends on the drawable height, so margin and height must be set before the points are
    // computed. Height 200 with padding 0.05 gives a margin of 10 and a drawable height of 180.
    mMargin = static_cast<float>(getHeight()) * mPadding;
    mDrawable = static_cast<float>(getHeight()) - 2.0f * mMargin;
    ComputePoints();
}

void StreamFeedbackTracer::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float W = static_cast<float>(getWidth());
    g.setColour(mGridColour);
    const float thickness = std::round(GetScaleFactor() * mGridThickness);
    for (const float t : mXGrid)
    {
        // Grid positions are seconds from the left, oldest edge: with 600 pixels for 3 s, a line
        // at 1 lies at x = 200.
        const float x = W * t / mSecondsShown;
        g.drawLine(x, 0.0f, x, static_cast<float>(getHeight()), thickness);
    }
    const float d = mBipolar ? -1.0f : 0.0f, f = mBipolar ? 0.5f : 1.0f;
    for (const float v : mYGrid)
    {
        const float y = mMargin + mDrawable - (v - d) * mDrawable * f;
        g.drawLine(0.0f, y, W, y, thickness);
    }
}

void StreamFeedbackTracer::RenderOpenGLContent()
{
    // The render pass draws only showing components; it reads nothing of the
    // component tree itself.
    if (GetRenderContext() == nullptr)
        return;
    // Held until the end of the pass, RenderExtra included, so the frame cannot be swapped while
    // it is drawn. Sizes come from the frame rather than the component, so that they match the
    // geometry even during a resize. Before the first frame the width check ends the pass.
    const std::lock_guard<std::mutex> lock(mFrameMutex);
    const Frame& f = mFrame;
    const float W = f.width, H = f.height, s = f.scale;
    if (W <= 0.0f || H <= 0.0f)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The y axis points upwards here, as Y assumes, whereas PaintContent counts downwards.
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetColour(mBorderColour);
    if (!mBipolar)
        glRectf(0.0f, 2.0f * s, W, 0.0f);
    auto draw = [&](std::size_t i) {
        const Stream& st = mStreams[i];
        if (static_cast<int>(i) < mAudioCount)
        {
            // The stencil limits the colouring to the outline, so the quad or the alpha rows can
            // simply span the whole component.
            if (i < f.fills.size() && !f.fills[i].empty())
                GLU::DrawThroughStencil(
                    f.fills[i],
                    [&] {
                        if (st.plain)
                            GLU::DrawQuad({0.0f, 0.0f, W, H}, st.colour);
                        else if (mBipolar)
                            DrawAlphaRows(st.colour, W, {{0.0f, {0.4f, 0.8f}}, {H / 2, {0.5f, 1.0f}}, {H, {0.4f, 0.8f}}});
                        else
                            DrawAlphaRows(st.colour, W, {{0.0f, {0.5f, 1.0f}}, {H, {0.4f, 0.8f}}});
                    },
                    GL_TRIANGLE_FAN);
            if (i < f.strips.size())
                DrawStrip(f.strips[i], st.lineColour);
        }
        else
        {
            const float g = st.gradientAlpha;
            if (st.gradient && i < f.gradients.size() && !f.gradients[i].empty())
                GLU::DrawThroughStencil(
                    f.gradients[i],
                    [&] {
                        if (mBipolar)
                            DrawAlphaRows(st.colour, W, {{0.0f, {g, g}}, {H / 2, {0.0f, 0.0f}}, {H, {g, g}}});
                        else
                            DrawAlphaRows(st.colour, W, {{0.0f, {g, g}}, {H, {0.0f, 0.0f}}});
                    },
                    GL_TRIANGLE_FAN);
            if (i < f.strips.size())
                DrawStrip(f.strips[i], st.colour);
        }
    };
    for (std::size_t i = 0; i < mStreams.size(); ++i)
    {
        if (!mStreams[i].shown)
            continue;
        draw(i);
        if (mStreams[i].mirror)
        {
            // Draws the stream a second time with the y axis turned over, so a point at y appears
            // at H - y. The pop restores the upright projection for the following streams and
            // RenderExtra. It acts on the current matrix stack, so draw must leave the matrix mode
            // at projection.
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0, W, H, 0, -1, 1);
            draw(i);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    RenderExtra(W, H);
}

// ------------------------------------------------------- EnvFollowerVisualizer

const std::vector<std::string>& EnvFollowerVisualizer::RoleNames()
{
    static const std::vector<std::string> names{"audio-in", "env-follower-out", "threshold"};
    return names;
}

EnvFollowerVisualizer* EnvFollowerVisualizer::Create(const XmlNode* node, const std::string& title,
                                                     DeclarativeUI::SShared& shared,
                                                     DeclarativeUI::IFeedbackStreamLookup* lookup)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    auto visualizer = std::make_unique<EnvFollowerVisualizer>(
        title, shared.mControllerGenerator, list.WithParamNames(RoleNames()), lookup);
    visualizer->ReadAttributes(node, shared);
    return visualizer.release();
}

// The layout is fixed at one audio stream, one value stream and 4 seconds, so the attributes for
// stream counts and shown seconds are not read for this element.
EnvFollowerVisualizer::EnvFollowerVisualizer(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParamList& list,
                                             DeclarativeUI::IFeedbackStreamLookup* lookup)
    : StreamFeedbackTracer(name, generator, list, 1, 1, lookup, 4.0f, 1)
{
    RegisterSlot<void(int)>("DisplayEnvFollowerThreshold", [this](int shown) {
        mShowThreshold = shown > 0;
        TriggerOpenGLRepaint();
    });
}

bool EnvFollowerVisualizer::IsStreamId(int paramId) const
{
    return paramId != -1 && paramId != mThresholdParam;
}

void EnvFollowerVisualizer::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    StreamFeedbackTracer::ReadAttributes(node, shared);
    const XmlNode* style = shared.GetStyle(node);
    mThresholdColour = AColour::GetColourAttribute("threshold-color", node, style, juce::Colour(0xFFFFFFFF), shared);
    mShowThreshold = GetBoolAttribute("DisplayEnvFollowerThreshold", node, style, true, shared.mNumericConstants);
}

void EnvFollowerVisualizer::UpdateViewFromModel(int paramId)
{
    // The threshold is handled here and not passed on, so the base class does not try to bind it
    // as a stream.
    if (paramId != -1 && paramId == mThresholdParam)
    {
        DeclarativeUI::IParameterController* p = GetParameterController(paramId);
        if (p == nullptr)
            return;
        const auto* mapping = p->GetMapping();
        const float db = mapping != nullptr ? mapping->ToPlain(p->GetValue()) : p->GetValue();
        // Converts decibels to a linear level: 0 dB gives 1, -20 dB gives 0.1. Without a mapping
        // the raw value is taken as decibels. The level is stored even while the line is hidden,
        // so it is right when the line is switched on.
        const float level = std::pow(10.0f, db * 0.05f);
        if (level != mLevel)
        {
            mLevel = level;
            if (mShowThreshold)
                TriggerOpenGLRepaint();
        }
        return;
    }
    StreamFeedbackTracer::UpdateViewFromModel(paramId);
}

// Called by RenderOpenGLContent with mFrameMutex already held. That makes reading mFrame here
// possible, but locking the mutex again would deadlock.
void EnvFollowerVisualizer::RenderExtra(float width, float height)
{
    if (!mShowThreshold)
        return;
    const float scale = mFrame.scale;
    // Taking the line's own thickness off the height keeps it fully visible at level 1; a level
    // above 1 moves it out at the top.
    const float y = (height - 2.0f * scale) * mLevel;
    SetColour(mThresholdColour);
    glRectf(0.0f, y, width, y + 2.0f * scale);
}

namespace {
// The follower view's role list is built when the module loads.
[[maybe_unused]] const bool kEnvFollowerNamesBuilt = (EnvFollowerVisualizer::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
