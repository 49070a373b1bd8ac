/*
 * Shows a signal the engine streams back as one period across the component's width, with two ways
 * of holding the picture still. The first scope collects samples in a history, looks for a level
 * crossing in it and resamples one period from there; the second has no trigger and takes whole
 * periods from the stream, carrying the fraction of a sample over to later reads. In both, a
 * parameter update binds the stream and sizes the buffers, later refreshes read samples and build
 * the trace, and a render or paint method draws it. Traces for the OpenGL pass are handed over
 * under a mutex, so that building and drawing work on separate copies. Reading starts by dropping
 * a stream that is gone, and a null stream pointer means there is nothing to read.
 */
#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;
namespace GLU = OpenGLGraphicalUtility;

namespace {
constexpr const char* kOscSource = "Korvane::JuceKorvaneLib::Oscilloscope";
constexpr const char* kFreePhaseSource = "Korvane::JuceKorvaneLib::FreePhaseOscilloscopeBase";

// Distance from a to the nearest whole multiple of x, so at most x / 2. For a = 11 and x = 4 the
// remainder is 3, which is past the middle, and the result is 4 - 3 = 1; for a = 9 it is 1 as
// well. x must be positive, which holds for the periods PeriodOf passes in.
float Misfit(float a, float x)
{
    const float r = std::fmod(a, x);
    return r < x / 2.0f ? r : x - r;
}

// Removes a later entry when an earlier one is an exact multiple of it; a duplicate goes too, its
// remainder being zero.
void RemoveDividing(std::vector<float>& periods)
{
    for (std::size_t i = 0; i < periods.size(); ++i)
        for (std::size_t j = i + 1; j < periods.size();)
        {
            // After an erase j stays where it is, because the next entry has moved into its place.
            if (std::fmod(periods[i], periods[j]) == 0.0f)
                periods.erase(periods.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
}

// The five-point mean of y where 1 < i < length - 2.
float Smoothed(const std::vector<juce::Point<float>>& p, std::size_t i)
{
    // Written as i + 2 < size because size() - 2 is unsigned and would wrap round for a list of
    // fewer than two points. The two points at either end are returned unsmoothed.
    if (i > 1 && i + 2 < p.size())
        return (p[i - 2].y + p[i - 1].y + p[i].y + p[i + 1].y + p[i + 2].y) / 5.0f;
    return p[i].y;
}
}  // namespace

// ------------------------------------------------------------------ Oscilloscope

Oscilloscope* Oscilloscope::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                   DeclarativeUI::IFeedbackStreamLookup* lookup, bool openGL)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> list = params.List();
    const std::vector<int> ids(list.begin(), list.end());
    // Held in a unique_ptr until the end so that an exception on the way frees the scope;
    // release() then hands ownership to the caller.
    std::unique_ptr<Oscilloscope> scope = openGL ? std::make_unique<OpenGLOscilloscope>(title, shared.mControllerGenerator, ids, lookup)
                                                 : std::make_unique<Oscilloscope>(title, shared.mControllerGenerator, ids, lookup);
    if (openGL)
        scope->SetOpenGLRendered(true);
    // The attribute gives a pointer and a length, while strtof needs a terminated string, hence
    // the copy. Text that is not a number yields a zoom of 0.
    if (const XmlAttribute* a = node->first_attribute("zoom"))
        scope->SetZoom(std::strtof(std::string(a->value(), a->value_size()).c_str(), nullptr));
    return scope.release();
}

// Expects the stream's id first and the id of the frequencies second. The init timer is built
// before the size check in the body runs, so it has to cope with an empty list itself and then
// gets -1.
Oscilloscope::Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& ids, DeclarativeUI::IFeedbackStreamLookup* lookup)
    : SmartComponent(name), IViewControlled(generator, ids, this), mLookup(lookup), mParamIds(ids),
      mInitTimer(*this, ids.empty() ? -1 : ids.front())
{
    // The stream and the frequencies: without both nothing can be shown.
    if (ids.size() < 2 || ids[0] == -1 || ids[1] == -1)
        throw CException("[Oscilloscope] needs a stream parameter and a frequencies parameter", kOscSource, __LINE__);
    DeclarativeUI::IParameterController* frequencies = GetParameterController(ids[1]);
    if (frequencies == nullptr || !frequencies->IsData())
        throw CException("[Oscilloscope] Paremeter used for frequencies data is not a data.", kOscSource, __LINE__);
    // The number of frequencies is fixed here from the byte size of the parameter: 64 bytes give
    // 16 floats. Later updates copy into this array without resizing it, and entries still at zero
    // are ignored by PeriodOf.
    mFrequencies.assign(static_cast<std::size_t>(std::max(frequencies->GetDataSize(), 0) / 4), 0.0f);
    // The information lines' colour until the GUI description gives one.
    GetTextDrawable().SetTextColour(juce::Colour(0xFFAAAAAA));
}

// Both timers stop first, so that no later tick works on members that are being destroyed; the
// init timer also refers back to this object.
Oscilloscope::~Oscilloscope()
{
    mInitTimer.StopTicking();
    StopTicking();
}

// Retries the binding until a stream is there, since the engine may offer it later than the view
// is built. The tick that succeeds does not stop the timer; the following one sees the stream and
// does.
void Oscilloscope::InitTimer::OnTick()
{
    if (mOwner.mStreamSource != nullptr)
    {
        StopTicking();
        return;
    }
    mOwner.UpdateViewFromModel(mParamId);
}

// Starting values that serve until a stream and frequencies are known: a period of 20 ms, which at
// 48000 Hz is 960 samples and a threshold of 1924. Two periods leave room for a crossing somewhere
// in the first one and a full period after it, and the 4 extra samples give the interpolation some
// slack.
void Oscilloscope::UpdateAfterChildrenLoading()
{
    mInitTimer.StartTicking(kPollMs);
    mPeriod = 0.02f;
    mSamplesPerPeriod = static_cast<int>(std::floor(mSampleRate * 0.02f));
    mHistoryThreshold = 2 * mSamplesPerPeriod + 4;
}

// The display holds one value per pixel column. Resizing sets it to zero, so the painted line is
// flat until the next BuildDisplay.
void Oscilloscope::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    mDisplay.assign(static_cast<std::size_t>(std::max(getWidth(), 0)), 0.0f);
}

// Refresh skips rebuilding while silence follows silence. The flag makes it build once more on
// selection, even if the signal is still silent.
void Oscilloscope::SetSelected(bool selected)
{
    if (selected)
        mForceRedraw = true;
    SmartComponent::SetSelected(selected);
}

// Handles the two parameters differently: the stream is bound again at once, whereas new
// frequencies are only copied and flagged, and ReadStream works out the period when the scope is
// showing.
void Oscilloscope::UpdateViewFromModel(int id)
{
    if (id == mParamIds[0])
    {
        // Ticking stays off if no stream is found, and starts again at the end of this branch.
        StopTicking();
        DeclarativeUI::IParameterController* p = GetParameterController(id);
        mStreamSource = Scopes::BindStream(mLookup, p);
        if (mStreamSource == nullptr)
            return;
        const float rate = mStreamSource->GetSampleRate();
        if (rate > 0.0f)
        {
            // Samples taken at the old rate would not fit the new period length, so the history is
            // dropped before the period is counted again in samples of the new rate.
            mHistory.clear();
            mSampleRate = rate;
            ComputePeriod();
            mSearchStart = 0;
            mHistoryThreshold = 2 * mSamplesPerPeriod + 4;
            // Room for what the rings can hold and a few periods more.
            mScratch.assign(static_cast<std::size_t>(rate * 0.25f) + 1, 0.0f);
            // Reserving here spares reallocations while samples are appended. At 48000 Hz with 960
            // samples per period this is 24000 + 3840 values, and the scratch block above holds
            // 12001, the most a single ReadStream can take.
            mHistory.reserve(static_cast<std::size_t>(rate * 0.5f) + 4 * static_cast<std::size_t>(mSamplesPerPeriod));
        }
        // The read amount is derived from the time since the last read, so the clock starts at the
        // binding and not at some earlier moment.
        mLastReadTime = DeclarativeUI::ActionClock::NowNs();
        StartTicking(kRefreshMs);
    }
    else if (id == mParamIds[1])
    {
        const DeclarativeUI::DataView data = GetParameterController(id)->GetData();
        // The smaller of the two sizes counts: a shorter block leaves the remaining frequencies as
        // they were, and a longer one is cut.
        const std::size_t n = std::min(mFrequencies.size(), static_cast<std::size_t>(std::max(data.size, 0) / 4));
        if (data.data != nullptr && n > 0)
            std::memcpy(mFrequencies.data(), data.data, n * sizeof(float));
        mFrequenciesChanged = true;
    }
}

// Merges the periods of the positive frequencies into one display period, or returns nullopt if
// there are none. Each round of the loop folds one further period into periods[0] and removes it,
// so the loop ends with a single value, which is then capped at kMaxPeriod.
std::optional<float> Oscilloscope::PeriodOf(const std::vector<float>& frequencies)
{
    std::vector<float> periods;
    for (const float f : frequencies)
        if (f > 0.0f)
            periods.push_back(1.0f / f);
    if (periods.empty())
        return std::nullopt;
    std::sort(periods.begin(), periods.end());
    RemoveDividing(periods);
    RemoveDividing(periods);
    while (periods.size() > 1)
    {
        const float a = periods[0];
        // Sorted again in each round because periods[0] has changed and the misfits with it. The
        // period that fits best comes next; equal misfits are settled by the shorter period, which
        // keeps the order definite.
        std::sort(periods.begin() + 1, periods.end(), [a](float x, float y) {
            const float mx = Misfit(a, x), my = Misfit(a, y);
            return mx != my ? mx < my : x < y;
        });
        const float b = periods[1];
        const float d = Misfit(a, b);
        // A misfit within 5 percent of a counts as a match and adds nothing. For 100 and 99 Hz, a
        // is 0.01 and b about 0.0101, the misfit is about 0.0001, below the allowed 0.0005, and
        // the period stays 0.01. Beyond that, one more b is added for every started twentieth of
        // b; as the misfit is at most b / 2, n does not exceed 10.
        const float k = std::ceil((d - 0.05f * a) * (20.0f / b));
        const float n = k > 0.0f ? k : 0.0f;
        periods[0] = a + n * b;
        periods.erase(periods.begin() + 1);
    }
    return periods[0] < kMaxPeriod ? periods[0] : kMaxPeriod;
}

// Without a positive frequency the previous period and its sample count stay in force. The count
// is rounded down, so 440 Hz at 48000 Hz gives 109 samples, and it can be 0 for a frequency above
// the sample rate, which is why Refresh tests it before using it as a divisor.
void Oscilloscope::ComputePeriod()
{
    if (const auto period = PeriodOf(mFrequencies))
    {
        mPeriod = *period;
        mSamplesPerPeriod = static_cast<int>(std::floor(mPeriod * mSampleRate));
    }
}

// Appends the samples that should have arrived since the last read, judged by the clock, to the
// history. A pending frequency change is applied first, so that the trigger search that follows
// already uses the new period.
void Oscilloscope::ReadStream()
{
    // While the scope is hidden the flag stays set, and the change is applied once it shows again.
    if (mFrequenciesChanged && isShowing())
    {
        ComputePeriod();
        mHistoryThreshold = 2 * mSamplesPerPeriod + 4;
        mSearchStart = 0;
        mFrequenciesChanged = false;
    }
    // The null test has to follow this call, as the stream may have gone since the last tick.
    Scopes::DropIfGone(mLookup, mStreamSource);
    if (mStreamSource == nullptr)
        return;
    const int64_t now = DeclarativeUI::ActionClock::NowNs();
    const auto elapsed = static_cast<int32_t>(now - mLastReadTime);
    if (elapsed <= 0)
        return;
    mLastReadTime = now;
    // Nanoseconds to samples: 20 ms at 48000 Hz are about 960. Refresh uses this figure too; it is
    // replaced below by the number really read, but keeps the estimate when the stream delivers
    // nothing.
    mNewSampleCount = static_cast<int>(static_cast<float>(elapsed) * 1e-9f * mSampleRate);
    if (mNewSampleCount < 0)
        return;
    const std::size_t wanted = std::min(static_cast<std::size_t>(mNewSampleCount), mScratch.size());
    const std::size_t read = mStreamSource->Read(mScratch.data(), wanted);
    if (read > 0)
    {
        mHistory.insert(mHistory.end(), mScratch.begin(), mScratch.begin() + static_cast<std::ptrdiff_t>(read));
        mNewSampleCount = static_cast<int>(read);
    }
}

// Finds where the drawn period starts, as a fractional index into the history, so that a periodic
// signal starts at the same phase in each picture. Returns 0 when there is no crossing or there
// are fewer than two samples.
float Oscilloscope::FindTrigger() const
{
    if (mHistory.size() < 2)
        return 0.0f;
    const auto [loIt, hiIt] = std::minmax_element(mHistory.begin(), mHistory.end());
    const float lo = *loIt, hi = *hiIt;
    // A signal lying on one side of zero would not cross it, so the middle of its range becomes
    // the level: 0.2 to 0.8 gives 0.5. A signal from -1 to 1 keeps the level 0, as does one that
    // stays within 0.001 of zero.
    const float c = (lo >= -0.001f && hi >= 0.001f) || (lo < -0.001f && hi < 0.001f) ? lo + (hi - lo) * 0.5f : 0.0f;
    const auto crosses = [&](std::size_t i) {
        // Rising crossings count for a level of zero or above, falling ones for a negative level.
        // One side of the comparison is strict, so the two samples of a crossing differ and the
        // division at the end is not by zero.
        return c >= 0.0f ? mHistory[i] < c && c <= mHistory[i + 1] : mHistory[i] > c && c >= mHistory[i + 1];
    };
    const std::size_t last = mHistory.size() - 1;
    std::size_t i = static_cast<std::size_t>(mSearchStart);
    for (; i < last; ++i)
        if (crosses(i))
            break;
    // Nothing found from mSearchStart on, or the start lies beyond the history: only the very
    // first pair is tried before giving up.
    if (i >= last)
    {
        if (!crosses(0))
            return 0.0f;
        i = 0;
    }
    // Linear interpolation between the two samples: with -0.2 before and 0.6 after a level of 0,
    // the crossing lies 0.2 / 0.8 = 0.25 past i.
    return static_cast<float>(i) + std::abs(c - mHistory[i]) / (mHistory[i + 1] - mHistory[i]);
}

// Resamples one period, starting at position m, to one value per column. mTriggerPosition must
// already be set to m, because the end of the readable range is derived from it.
void Oscilloscope::BuildDisplay(float m)
{
    const int W = static_cast<int>(mDisplay.size());
    if (W < 1)
        return;
    const float P = static_cast<float>(mSamplesPerPeriod);
    const float limit = P + mTriggerPosition;
    // Neighbours outside the shown period or the history read as 0. The first and last columns ask
    // for such neighbours, so the bounds tests cannot be dropped.
    const auto sample = [&](long i) {
        return i < 0 || static_cast<float>(i) >= limit || static_cast<std::size_t>(i) >= mHistory.size()
                   ? 0.0f
                   : mHistory[static_cast<std::size_t>(i)];
    };
    float x = m;
    // With 960 samples per period and 480 columns each column moves on by 2 samples; with fewer
    // samples than columns the step is below 1 and the interpolation fills in.
    const float step = P / static_cast<float>(W);
    for (int j = 0; j < W; ++j)
    {
        const long i = static_cast<long>(std::floor(x));
        const float t = x - static_cast<float>(i);
        mDisplay[static_cast<std::size_t>(j)] = Scopes::Interpolate4(sample(i - 1), sample(i), sample(i + 1), sample(i + 2), t);
        x += step;
    }
    ++mDisplayBuilds;
    // PaintContent uses mDisplay, whereas the OpenGL pass gets this copy. The lock covers the
    // copying alone, not the resampling.
    const std::lock_guard<std::mutex> lock(mShownMutex);
    mShown.assign(mDisplay.begin(), mDisplay.end());
}

// One round: discard what the last round showed, read new samples, wait until enough are there,
// find the trigger and build the display. An early return leaves mConsumePending false, so the
// samples are kept and the next round adds to them.
void Oscilloscope::Refresh()
{
    // Comes before ReadStream, which overwrites the mNewSampleCount used here. With a trigger at
    // 37.4, a period of 960 and 800 new samples, max(997, 800) = 997 samples go; taking the larger
    // figure keeps the history from growing when more arrives than is shown.
    if (mConsumePending)
    {
        const std::size_t n = std::min(
            mHistory.size(),
            static_cast<std::size_t>(std::max(static_cast<int>(mTriggerPosition) + mSamplesPerPeriod, mNewSampleCount)));
        mHistory.erase(mHistory.begin(), mHistory.begin() + static_cast<std::ptrdiff_t>(n));
        mConsumePending = false;
    }
    ReadStream();
    if (static_cast<int>(mHistory.size()) <= mHistoryThreshold)
        return;
    // NaN counts as silence here, so a block of nothing else does not cause rebuilding.
    const bool allZero = std::all_of(mHistory.begin(), mHistory.end(), [](float v) { return v == 0.0f || std::isnan(v); });
    if (isShowing())
    {
        const float m = FindTrigger();
        mTriggerPosition = m;
        // The crossing is too close to the end for a full period, so the history is kept until
        // more samples have come.
        if (static_cast<float>(mHistory.size()) < m + static_cast<float>(mSamplesPerPeriod))
            return;
        const float P = static_cast<float>(mSamplesPerPeriod), A = static_cast<float>(mNewSampleCount);
        // Sets the next search start according to how far the new block falls short of whole
        // periods. With A = 1000, P = 960 and m = 100, two periods are 1920, 920 more than the
        // block, and (920 + 100) % 960 = 60. The result stays below one period. A block no longer
        // than a period restarts the search at 0.
        if (A > P && mSamplesPerPeriod > 0)
            mSearchStart = static_cast<uint64_t>(std::floor(std::ceil(A / P) * P - A + m)) %
                           static_cast<uint64_t>(mSamplesPerPeriod);
        else
            mSearchStart = 0;
        // The first silent round is still drawn, so that the old trace gives way to a flat line;
        // only repeated silence is skipped.
        if (!(allZero && mLastAllZero && !mForceRedraw))
        {
            BuildDisplay(m);
            repaint();
            TriggerOpenGLRepaint();
            mForceRedraw = false;
        }
    }
    // Also done while hidden, so that the history is still emptied round by round.
    mLastAllZero = allZero;
    mConsumePending = true;
}

// The trace as painted without OpenGL, below it two lines with the sample rate and the period.
void Oscilloscope::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    g.setColour(GetTextDrawable().GetTextColour());
    char text[96];
    std::snprintf(text, sizeof text, "Sample rate : %f Hz", static_cast<double>(mSampleRate));
    g.drawText(text, 10, 10, 300, 30, juce::Justification::topLeft, true);
    std::snprintf(text, sizeof text, "Period : %f s", static_cast<double>(mPeriod));
    g.drawText(text, 10, 40, 300, 30, juce::Justification::topLeft, true);
    if (getWidth() < 1)
        return;
    const int h = getHeight() / 2;
    juce::Path path;
    path.startNewSubPath(0.0f, static_cast<float>(h));
    // The second test covers a display shorter than the component is wide. Values are scaled by
    // half the height and drawn upwards: at a height of 100 and zoom 1, a sample of 0.5 lands at
    // 50 - 25 = 25. Nothing is clamped, so loud or zoomed signals run past the edges.
    for (int j = 0; j + 1 < getWidth() && j < static_cast<int>(mDisplay.size()); ++j)
        path.lineTo(static_cast<float>(j),
                    static_cast<float>(h - static_cast<int>(static_cast<float>(h) * mDisplay[static_cast<std::size_t>(j)] * mZoom)));
    g.setColour(juce::Colour(0xFF21DD98));
    g.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ------------------------------------------------------------ OpenGLOscilloscope

void OpenGLOscilloscope::PaintContent(juce::Graphics& g)
{
    // Leaves out the base scope's text and path, as the trace is drawn in RenderOpenGLContent.
    SmartComponent::PaintContent(g);
}

// Draws the trace as a bright ribbon with two glows of differing width. All outlines are built
// first, each from the same columns as its partner, and then filled pairwise. The lock is held
// throughout, so BuildDisplay waits to hand over a new trace until drawing is done.
void OpenGLOscilloscope::RenderOpenGLContent()
{
    if (GetRenderContext() == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(mShownMutex);
    const int width = static_cast<int>(mShown.size());
    const float H = static_cast<float>(getHeight());
    // The loop below needs a column with a neighbour on its right besides column 0, which starts
    // at the centre line.
    if (width < 3)
        return;
    // J is half the ribbon's width, 3.4 pixels at a scale of 1, and does not fall below 1.5, so
    // that the line stays visible at small scales.
    const float c = H / 2.0f, z = mZoom, J = std::max(3.4f * GetScaleFactor(), 1.5f);
    const juce::Colour colour(0xFF46FFC6);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, H, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<juce::Point<float>> trace{{0.0f, c}}, up{{0.0f, c + 0.1f * c}}, down{{0.0f, c - 0.1f * c}},
        ribbonA{{0.0f, c + J}}, ribbonB{{0.0f, c - J}};
    for (int i = 1; i <= width - 2; ++i)
    {
        const float s = mShown[static_cast<std::size_t>(i)];
        const float y = c * (1.0f + s * z);
        trace.push_back({static_cast<float>(i), y});
        up.push_back({static_cast<float>(i), y + 0.1f * c});
        down.push_back({static_cast<float>(i), y - 0.1f * c});
        // k is the slope in pixels per column, and (-k, 1) / n the unit normal. Moving the edges
        // along it keeps the ribbon equally wide on steep stretches: a flat stretch moves straight
        // up by J, a slope of 1 by 0.71 J left and up.
        const float k = c * z * (mShown[static_cast<std::size_t>(i + 1)] - s);
        const float n = std::sqrt(k * k + 1.0f);
        ribbonA.push_back({static_cast<float>(i) - k / n * J, y + J / n});
        ribbonB.push_back({static_cast<float>(i) + k / n * J, y - J / n});
    }
    // The wide glow follows a coarse envelope of about 15 sections; at least 1 keeps the modulo
    // below from dividing by zero. For a width of 600, N is 40, and the section closed at column
    // 40 puts its point at x = 20.
    const int N = std::max(1, width / 15);
    std::vector<juce::Point<float>> upper{{0.0f, c + 0.3f * c}}, lower{{0.0f, c - 0.3f * c}}, middle{{0.0f, c}};
    float hi = std::numeric_limits<float>::lowest(), lo = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < trace.size(); ++i)
    {
        hi = std::max(hi, trace[i].y);
        lo = std::min(lo, trace[i].y);
        const int column = static_cast<int>(i);
        if (column > 0 && column % N == 0)
        {
            const float x = static_cast<float>(column - N / 2);
            upper.push_back({x, hi + 0.3f * c});
            lower.push_back({x, lo - 0.3f * c});
            middle.push_back({x, c * (1.0f + mShown[static_cast<std::size_t>(column - N / 2)] * z)});
            // Reset to opposite extremes, so the next point replaces both. As long as hi is below
            // lo, no point has been collected, which is what the test after the loop relies on.
            hi = std::numeric_limits<float>::lowest();
            lo = std::numeric_limits<float>::max();
        }
    }
    // The columns after the last full section would otherwise have no envelope; they get one
    // closing point at the right end.
    if (hi >= lo)
    {
        const float x = static_cast<float>(trace.size() - 1);
        upper.push_back({x, hi + 0.3f * c});
        lower.push_back({x, lo - 0.3f * c});
        middle.push_back({x, (hi + lo) / 2.0f});
    }
    // Fills the strip between two outlines, fading from alphaA on a to alphaB on b, both 0 to 255.
    // Points are paired by index, so outlines of unequal length are not drawn.
    const auto band = [&](const std::vector<juce::Point<float>>& a, int alphaA, const std::vector<juce::Point<float>>& b,
                          int alphaB) {
        if (a.size() != b.size() || a.size() < 2)
            return;
        glBegin(GL_QUADS);
        for (std::size_t i = 0; i + 1 < a.size(); ++i)
        {
            const auto set = [&](int alpha) {
                glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                          static_cast<float>(alpha) / 255.0f);
            };
            set(alphaA);
            glVertex2f(a[i].x, a[i].y);
            glVertex2f(a[i + 1].x, a[i + 1].y);
            set(alphaB);
            // b is walked backwards so that the four corners go round the quad; in the other order
            // its sides would cross.
            glVertex2f(b[i + 1].x, b[i + 1].y);
            glVertex2f(b[i].x, b[i].y);
        }
        glEnd();
    };
    // Back to front under alpha blending: the wide glow, the narrow one, then the ribbon, opaque
    // on the trace and nearly clear at its edges.
    band(middle, 20, upper, 0);
    band(middle, 20, lower, 0);
    band(trace, 51, up, 0);
    band(trace, 51, down, 0);
    band(ribbonA, 13, trace, 255);
    band(ribbonB, 13, trace, 255);
}

// ----------------------------------------------------- FreePhaseOscilloscopeBase

const std::vector<std::string>& FreePhaseOscilloscopeBase::RoleNames()
{
    // The order is binding: index 0 is the frequency and index 1 the stream wherever GetOrderedId
    // is called, the reverse of the id order in the triggered scope above.
    static const std::vector<std::string> names{"Frequencies", "Stream"};
    return names;
}

FreePhaseOscilloscopeBase::FreePhaseOscilloscopeBase(const std::string& name,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     const DeclarativeUI::ParamList& list,
                                                     DeclarativeUI::IFeedbackStreamLookup* lookup)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, list.WithParamNames(RoleNames())),
      mLookup(lookup)
{
    SetOpenGLRendered(true);
    // The frequency and the stream: without both nothing can be shown.
    if (GetOrderedId(0) == -1 || GetOrderedId(1) == -1)
        throw CException(name + ": FreePhaseOscilloscopeBase needs a Frequencies and a Stream parameter",
                         kFreePhaseSource, __LINE__);
    // Both values arrive as data blocks, so a missing controller or a plain parameter is refused
    // here; later code uses the controllers without checking them again.
    for (std::size_t k = 0; k < 2; ++k)
    {
        DeclarativeUI::IParameterController* p = GetParameterController(GetOrderedId(k));
        if (p == nullptr || !p->IsData())
            throw CException("FreePhaseOscilloscopeBase : " + (p != nullptr ? p->GetName() : std::string()) +
                                 " param must be a stream data.",
                             kFreePhaseSource, __LINE__);
    }
}

FreePhaseOscilloscopeBase::~FreePhaseOscilloscopeBase()
{
    StopTicking();
}

// Derives everything that depends on rate and frequency, and sizes the buffer to one period.
// UpdateViewFromModel calls it for a new frequency too, with the rate unchanged.
void FreePhaseOscilloscopeBase::SetSampleRate(float rate)
{
    // The negated test turns away NaN as well as zero and negative rates.
    if (!(rate > 0.0f))
        return;
    mSampleRate = rate;
    mSilentTraceBuilt = false;
    mSamplesPerPeriod = rate / mFrequency;
    mIntSamplesPerPeriod = static_cast<int>(std::floor(mSamplesPerPeriod));
    mPeriod = 1.0f / mFrequency;
    // Rounded down to whole samples: 48000 Hz at 440 Hz is 109.09, so the buffer holds 109. The
    // fraction is not lost, as ReadStream accounts for it in mPhaseRemainder.
    const auto capacity = static_cast<std::size_t>(mSamplesPerPeriod);
    if (mScratch.size() < capacity + 1)
        mScratch.assign(std::max(capacity + 1, static_cast<std::size_t>(rate * 0.25f) + 1), 0.0f);
    // A buffer in use is resized, and left alone if its size already fits; an empty one is filled
    // with zeros for a flat first trace.
    if (mBuffer.Size() > 0 || capacity == 0)
    {
        if (mBuffer.Size() == capacity)
            return;
        mBuffer.Resize(capacity);
        mColumnsToCompute = getWidth();
        return;
    }
    mBuffer.Reset(capacity, 0.0f);
}

// Clears the resting state before ticking at the full rate; otherwise OnTick would take the timer
// to be still on the slow interval.
void FreePhaseOscilloscopeBase::StartRefreshing()
{
    mResting = false;
    mStillTicks = 0;
    StartTicking(kRefreshMs);
}

void FreePhaseOscilloscopeBase::UpdateViewFromModel(int id)
{
    if (id == -1)
        return;
    if (id == GetOrderedId(0))
    {
        const DeclarativeUI::DataView data = GetParameterController(id)->GetData();
        float f = 0.0f;
        if (data.data != nullptr && data.size >= 4)
            std::memcpy(&f, data.data, sizeof f);
        // A block that is too short leaves f at 0, and zero, negative, infinite and NaN values are
        // ignored too, so the divisions by mFrequency keep their last valid divisor.
        if (f != mFrequency && f != 0.0f && std::isfinite(f) && f > 0.0f)
        {
            mFrequency = f;
            mSamplesPerPeriod = mSampleRate / f;
            mPeriod = 1.0f / f;
            mIntSamplesPerPeriod = static_cast<int>(std::floor(mSamplesPerPeriod));
            SetSampleRate(mSampleRate);
        }
    }
    else
    {
        // Any id other than the frequency's is taken as the stream. Ticking stops while the stream
        // is exchanged and is resumed below only while an OpenGL context exists; failing that,
        // OpenGLContextCreated resumes it.
        StopTicking();
        mStream = Scopes::BindStream(mLookup, GetParameterController(id));
        if (mStream != nullptr && mStream->GetSampleRate() != mSampleRate)
            SetSampleRate(mStream->GetSampleRate());
    }
    if (!IsTicking() && mOpenGLActive)
        StartRefreshing();
}

void FreePhaseOscilloscopeBase::UpdateAfterChildrenLoading()
{
    for (const int id : GetOrderedIds())
        if (id != -1)
            UpdateViewFromModel(id);
    StartRefreshing();
}

// The trace's height is what remains between two margins: at a height of 200 and a padding of 0.4,
// the margins are 80 each and 40 is left. The silent trace has to be built again, since the one at
// hand has the old size.
void FreePhaseOscilloscopeBase::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    mSilentTraceBuilt = false;
    mColumnsToCompute = getWidth();
    mMargin = static_cast<float>(getHeight()) * mPadding;
    mDrawable = static_cast<float>(getHeight()) - 2.0f * mMargin;
    mPoints.resize(static_cast<std::size_t>(std::max(getWidth(), 0)));
}

void FreePhaseOscilloscopeBase::OpenGLContextCreated()
{
    // Ticking that is already running is left alone, so that a slowed, resting timer is not put
    // back to the full rate.
    mOpenGLActive = true;
    if (!IsTicking())
        StartRefreshing();
}

void FreePhaseOscilloscopeBase::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    StopTicking();
    // From here on a parameter update does not start the timer until there is a context again.
    mOpenGLActive = false;
}

namespace {
// Tests for exact zeros, so faint noise or a NaN is not silence, while an empty history is.
bool IsSilent(const Scopes::History& history)
{
    const auto& values = history.Values();
    return std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; });
}
}  // namespace

void FreePhaseOscilloscopeBase::OnTick()
{
    const bool hadStream = mStream != nullptr;
    Scopes::DropIfGone(mLookup, mStream);
    // The trace changes only with new samples (or a stream gone): a silent
    // scope asks for no frames.
    const bool newData = mStream != nullptr && ReadStream();
    const bool streamChanged = hadStream != (mStream != nullptr);
    const bool silent = IsSilent(mBuffer);
    // Nothing new, or silence while the trace built last is already the
    // silent one: the trace stays as it is.
    const bool unchanged = !streamChanged && (!newData || (silent && mSilentTraceBuilt));
    // Clearing mNewData tells RemanenceOscilloscope::OnTick, which checks it after this method
    // returns, not to build another trace.
    if (mRestsWhenStill && newData && unchanged)
        mNewData = false;
    else
    {
        if (newData)
            mSilentTraceBuilt = silent;
        if (newData || streamChanged)
            TriggerOpenGLRepaint();
    }
    if (!mRestsWhenStill)
        return;
    // Two ticks in a row without change switch to the slower interval, and one tick with a change
    // switches back. IsTicking is tested so that a timer stopped elsewhere is not started again by
    // this.
    mStillTicks = unchanged ? mStillTicks + 1 : 0;
    const bool rest = mStillTicks >= 2;
    if (rest != mResting && IsTicking())
    {
        mResting = rest;
        StartTicking(rest ? kRestCheckMs : kRefreshMs);
    }
}

// Puts the newest complete period in the buffer and keeps the phase steady although a period is
// rarely a whole number of samples. With 400 samples waiting and a period of 109.09, n is 3: 218
// samples are skipped, 109 read, and the remainder becomes 0.18 + 0.09 = 0.27. Returns false until
// a full period is waiting.
bool FreePhaseOscilloscopeBase::ReadStream()
{
    if (mStream == nullptr || !(mSamplesPerPeriod > 0.0f) || mScratch.empty())
        return false;
    const float available = static_cast<float>(mStream->GetAvailable());
    const auto n = static_cast<long>(std::floor(std::max(available - mPhaseRemainder, 0.0f) / mSamplesPerPeriod));
    if (n == 0)
        return false;
    if (n > 1)
    {
        const float skip = static_cast<float>(n - 1) * mSamplesPerPeriod + mPhaseRemainder;
        auto left = static_cast<std::size_t>(std::floor(skip));
        // Skipped samples are read into the scratch block in pieces. The break ends the loop if
        // the stream gives less than it announced.
        while (left > 0)
        {
            const std::size_t got = mStream->Read(mScratch.data(), std::min(left, mScratch.size()));
            if (got == 0)
                break;
            left -= got;
        }
        mPhaseRemainder = skip - std::floor(skip);
    }
    const std::size_t got =
        mStream->Read(mScratch.data(), std::min(static_cast<std::size_t>(mIntSamplesPerPeriod), mScratch.size()));
    if (got > 0)
        mBuffer.Push(mScratch.data(), got);
    // The part of a sample cut off by reading whole samples is owed to the next skip. While n is 1
    // nothing is skipped and the debt adds up; the next larger n settles its whole samples.
    mPhaseRemainder += mSamplesPerPeriod - std::floor(mSamplesPerPeriod);
    mColumnsToCompute = getWidth();
    mNewData = true;
    return true;
}

// Turns the period in the buffer into one point per column, first as raw values, then scaled to
// pixels once the peak is known. An empty buffer gives a line at mid-height.
void FreePhaseOscilloscopeBase::ComputeDisplayPoints()
{
    const int W = static_cast<int>(mPoints.size());
    const std::size_t F = mBuffer.Size();
    if (W <= 0)
        return;
    const float step = static_cast<float>(F) / static_cast<float>(W);
    float p = 0.0f, previous = 0.0f, peak = 0.0f;
    for (int c = 0; c < W; ++c)
    {
        float v = 0.0f;
        if (F == 0)
        {
        }
        else if (step >= 1.0f)
        {
            // Several samples per column: the middle between their lowest and highest is shown.
            // With 960 samples on 480 columns, column c covers samples 2c and 2c + 1; max(b, a +
            // 1) makes sure of at least one despite rounding.
            p += step;
            const auto a = static_cast<std::size_t>(std::floor(previous));
            const auto b = std::min(F, static_cast<std::size_t>(std::floor(p)));
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            for (std::size_t k = a; k < std::max(b, a + 1) && k < F; ++k)
            {
                lo = std::min(lo, mBuffer.Values()[k]);
                hi = std::max(hi, mBuffer.Values()[k]);
            }
            v = hi >= lo ? (lo + hi) / 2.0f : 0.0f;
            previous = p;
        }
        else
        {
            // Fewer samples than columns: 109 samples on 436 columns give a step of 0.25, so
            // column 5 lies a quarter of the way from sample 1 to sample 2. At is asked for
            // indices from -1 up to F + 1 here and has to accept them.
            const float x = static_cast<float>(c) * step;
            const long i = static_cast<long>(std::floor(x));
            v = Scopes::Interpolate4(mBuffer.At(i - 1), mBuffer.At(i), mBuffer.At(i + 1), mBuffer.At(i + 2),
                                     x - static_cast<float>(i));
        }
        mPoints[static_cast<std::size_t>(c)] = {static_cast<float>(c), v};
        peak = std::max(peak, std::abs(v));
    }
    // The trace is scaled so that its peak fills the drawable height. The floor of 0.05 avoids a
    // division by zero and keeps faint signals small: a peak of 0.01 reaches only a fifth of the
    // height.
    mPeak = std::max(0.05f, peak);
    const float H = static_cast<float>(getHeight());
    for (auto& point : mPoints)
        point.y = H / 2.0f - std::clamp(point.y, -1.0f, 1.0f) * (mDrawable / 2.0f) / mPeak;
    mColumnsToCompute = 0;
}

// --------------------------------------------------------- RemanenceOscilloscope

RemanenceOscilloscope* RemanenceOscilloscope::Create(const XmlNode* node, const std::string& title,
                                                     DeclarativeUI::SShared& shared,
                                                     DeclarativeUI::IFeedbackStreamLookup* lookup)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    // ReadAttributes can throw, and the unique_ptr then frees the scope; on success the caller
    // owns it.
    auto scope = std::make_unique<RemanenceOscilloscope>(title, shared.mControllerGenerator, list, lookup);
    scope->ReadAttributes(node, shared);
    return scope.release();
}

RemanenceOscilloscope::RemanenceOscilloscope(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParamList& list,
                                             DeclarativeUI::IFeedbackStreamLookup* lookup)
    : FreePhaseOscilloscopeBase(name, generator, list, lookup)
{
    // AdvanceHistory indexes up to 4 * mGroups lists, so kLists must be at least 16, the figure
    // for the largest mGroups.
    mLists.resize(kLists);
    mDrawLists.resize(kLists);
    RegisterSlot<void(const std::string&)>("SetLineColor", [this](const std::string& text) {
        mLineColour = juce::Colour(ParseHexColour(text));
        repaint();
        TriggerOpenGLRepaint();
    });
}

void RemanenceOscilloscope::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    const float padding = GetAttributeValue<float>("y-relative-padding", node, style, 0.05f, constants, 1e9f);
    // The negated form refuses NaN too. A padding of 0.5 would use up the whole height with its
    // two margins.
    if (!(padding >= 0.0f && padding < 0.5f))
    {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(padding));
        throw CException(std::string("QuirvelOscilloscope: y-relative-padding attribute value must be 0 <= x < 0.5, but "
                                     "is instead ") + text,
                         kFreePhaseSource, __LINE__);
    }
    mPadding = 0.4f;
    mLineColour = AColour::GetColourAttribute("line-color", node, style, juce::Colour(0xFFFFFFFF), shared);
    mThickness = GetAttributeValue<float>("thickness", node, style, 4.0f, constants, 1e9f);
    mHasOverlay = GetBoolAttribute("has-overlay", node, style, true, constants);
    mVintage = GetBoolAttribute("vintage-color", node, style, false, constants);
    // The fraction is cut off and the result limited to 1 to 4, so the default of 16 gives 4
    // groups. A group is four steps of the history, of which one is drawn.
    const int groups = static_cast<int>(GetAttributeValue<double>("nb-remanence", node, style, 16, constants, 1e9));
    mGroups = std::clamp(groups, 1, 4);
    mGlowSize = GetAttributeValue<float>("glow-size", node, style, 1.0f, constants, 1e9f);
}

void RemanenceOscilloscope::UpdateChildrenBounds()
{
    FreePhaseOscilloscopeBase::UpdateChildrenBounds();
    mOverlay.clear();
    if (!mHasOverlay)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const juce::Colour black(0xFF000000), clear(0x00000000);
    // Four quads of four corners each, fading from black at the edges to clear: 5 percent of the
    // width left and right, 10 percent of the height at top and bottom. The corners must go round
    // each quad, as they are passed to GL_QUADS in this order.
    mOverlay = {{0, 0, black},          {0, h, black},          {0.05f * w, h, clear}, {0.05f * w, 0, clear},
                {0.95f * w, 0, clear},  {0.95f * w, h, clear},  {w, h, black},         {w, 0, black},
                {0, 0, black},          {w, 0, black},          {w, 0.1f * h, clear},  {0, 0.1f * h, clear},
                {0, 0.9f * h, clear},   {w, 0.9f * h, clear},   {w, h, black},         {0, h, black}};
}

// Ages the trail by one step and adds the newest trace as list 0. Each older list moves towards
// the smoothed next newer one, so a change travels down the lists and grows softer on its way.
void RemanenceOscilloscope::AdvanceHistory()
{
    const int total = 4 * mGroups;
    const float H = static_cast<float>(getHeight());
    // Built in the lists of the frame before last (their room is kept), then
    // swapped with the ones the OpenGL pass reads.
    auto& draws = mBuildingLists;
    draws.resize(static_cast<std::size_t>(kLists));
    for (auto& d : draws)
        d.clear();
    // From old to new, so that each list blends with its neighbour's state from the previous step
    // and not with one just updated.
    for (int n = total - 1; n >= 1; --n)
    {
        const float f = static_cast<float>(n) / static_cast<float>(total);
        auto& list = mLists[static_cast<std::size_t>(n)];
        const auto& newer = mLists[static_cast<std::size_t>(n - 1)];
        // True on the first steps and after a change of width. The newer list's points are taken
        // over whole, so a new width moves down by one list per step.
        if (list.size() != newer.size())
            list.assign(newer.begin(), newer.end());
        // f is the share of the list's own past: with 16 lists, list 12 keeps 0.75 and takes 0.25,
        // while list 4 keeps 0.25, so older lists follow more slowly.
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i].y = f * list[i].y + (1.0f - f) * Smoothed(newer, i);
        if (n % 4 == 0)
        {
            auto& draw = draws[static_cast<std::size_t>(n)];
            // Older traces are stretched around the middle line, list 4 of 16 by 2 and list 12 by
            // 4, so that the trail fans out from the newest trace.
            for (const auto& p : list)
                draw.push_back({p.x, (p.y - H / 2.0f) * (4.0f * f + 1.0f) + H / 2.0f});
        }
    }
    ComputeDisplayPoints();
    // Replaced only after the loop, because list 1 needs the previous newest trace.
    auto& newest = mLists[0];
    newest.resize(mPoints.size());
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        newest[i] = {mPoints[i].x, Smoothed(mPoints, i)};
    draws[0].assign(newest.begin(), newest.end());
    mNewData = false;
    // The lock is needed just for the swap and the sizes, which go along so that the OpenGL pass
    // draws with the measures these lists were built for.
    const std::lock_guard<std::mutex> lock(mDrawMutex);
    mDrawLists.swap(draws);
    mShownWidth = static_cast<float>(getWidth());
    mShownHeight = H;
    mShownScale = GetScaleFactor();
}

void RemanenceOscilloscope::OnTick()
{
    // Has to run first: it reads the stream and decides whether mNewData stays set.
    FreePhaseOscilloscopeBase::OnTick();
    if (mNewData)
        AdvanceHistory();
}

void RemanenceOscilloscope::RenderOpenGLContent()
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(mDrawMutex);
    const float W = mShownWidth, H = mShownHeight, s = mShownScale;
    if (W <= 0.0f || H <= 0.0f)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The points are in component coordinates with y downwards, hence bottom before top. Only the
    // middle 60 percent of the height is in view: for H = 200 this is 40 to 160, where the newest
    // trace, with a padding of 0.4, takes 80 to 120.
    glOrtho(0, W, 0.8 * H, 0.2 * H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The shader must be set before GetCurrentProgram is asked, which would otherwise give another
    // program.
    ctx->SetShader("common/FunctionTracer");
    juce::OpenGLShaderProgram* program = ctx->GetCurrentProgram();
    const auto drawList = [&](const std::vector<juce::Point<float>>& points, juce::Colour colour, float halfWidth,
                              float glow, bool vintage) {
        if (points.size() < 2 || program == nullptr)
            return;
        GLU::DrawSegments(
            points, static_cast<int>(points.size()), static_cast<int>(std::ceil(glow)), {0.0f, 0.0f, W, H},
            [&](juce::OpenGLShaderProgram& p) {
                // A GL program keeps its uniforms from one draw to the next, so the options that
                // are not wanted here are switched off explicitly.
                p.setUniform("time", 0.0f);
                p.setUniform("looped", static_cast<GLint>(0));
                p.setUniform("thickness", halfWidth);
                p.setUniform("glow_size", glow);
                p.setUniform("fill_under_curve", static_cast<GLint>(0));
                p.setUniform("alpha_fill", static_cast<GLint>(0));
                p.setUniform("bipolar", static_cast<GLint>(0));
                p.setUniform("color", colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                             colour.getFloatAlpha());
                p.setUniform("curve_feedback", static_cast<GLint>(0));
                p.setUniform("fill_feedback", static_cast<GLint>(0));
                p.setUniform("feedback_width", 0.0f);
                p.setUniform("feedback_x0", 0.0f);
                p.setUniform("feedback_x1", 0.0f);
                p.setUniform("feedback_color", colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                             colour.getFloatAlpha());
                p.setUniform("feedback_type", static_cast<GLint>(0));
                p.setUniform("stereo", static_cast<GLint>(0));
                p.setUniform("margin_bottom", 0.0f);
                p.setUniform("vintage_curve_color", static_cast<GLint>(vintage ? 1 : 0));
            },
            program);
    };
    const int total = 4 * mGroups;
    // Oldest first, so that newer traces cover older ones. Only each fourth list is filled for
    // drawing; with one group there is none besides list 0, and no trail appears.
    for (int n = total - 1; n >= 1; --n)
    {
        if (n % 4 != 0 || mDrawLists[static_cast<std::size_t>(n)].empty())
            continue;
        const float f = static_cast<float>(n) / static_cast<float>(total);
        // Older means fainter and more blurred: with 16 lists and an opaque line colour, list 4
        // gets alpha 121 and a glow of 5, list 12 alpha 57 and a glow of 15, times the scale.
        const int alpha =
            std::min(255, juce::roundToInt(static_cast<float>(mLineColour.getAlpha()) * ((1.0f - f) * 0.5f + 0.1f)));
        drawList(mDrawLists[static_cast<std::size_t>(n)], mLineColour.withAlpha(static_cast<juce::uint8>(alpha)),
                 mThickness * s * 0.5f, f * 20.0f * s, false);
    }
    drawList(mDrawLists[0], mLineColour, mThickness * s * 0.5f, mThickness * mGlowSize * s, mVintage);
    ctx->SetShader(RootRenderContext::kDefaultShader);
    // The overlay takes its colours from glColor4f, so no shader program may be bound. Its
    // projection has y upwards, which makes no difference, as the frame is the same at top and
    // bottom.
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    if (!mOverlay.empty())
    {
        glBegin(GL_QUADS);
        for (const auto& v : mOverlay)
        {
            glColor4f(v.colour.getFloatRed(), v.colour.getFloatGreen(), v.colour.getFloatBlue(), v.colour.getFloatAlpha());
            glVertex2f(v.x, v.y);
        }
        glEnd();
    }
}

namespace {
// The free-phase scopes' role list is built when the module loads.
[[maybe_unused]] const bool kFreePhaseScopeNamesBuilt = (FreePhaseOscilloscopeBase::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
