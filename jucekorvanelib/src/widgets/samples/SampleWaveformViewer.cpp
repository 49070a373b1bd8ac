/*
 * Shows a sound file as a waveform whose path comes from a data parameter. A parameter change only
 * stores the path and starts a timer; the timer's callback loads the file into a bounded list of
 * values and starts a short grow animation. Before drawing, these values are reduced to the
 * current width and zoom, either to one top and bottom per pixel column or to single points. A
 * dirty flag, set by loads, zooms and resizes, tells the render step when that reduction is stale.
 * Zoom and length are told to other components through named signals.
 */
#include "jucekorvanelib/widgets/samples/SampleWaveformViewer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include <juce_opengl/juce_opengl.h>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;

namespace {

constexpr const char* kWaveformSource = "jucekorvanelib/src/widgets/samples/SampleWaveformViewer";
constexpr int64_t kViewerChunkFrames = 4096;

// Takes only red, green and blue from argb; the opacity is the separate alpha from 0 to 255,
// scaled by 1/255. An alpha of 51 gives 0.2.
void Colour(uint32_t argb, int alpha)
{
    const juce::Colour c(argb);
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), static_cast<float>(alpha) * 0.003921569f);
}

}  // namespace

SampleWaveformViewer::SampleWaveformViewer(const std::string& name,
                                           DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    SetOpenGLRendered(true);
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void(double)>("LengthChanged", &mLengthChanged);
    RegisterSignal<void(int)>("SampleLength", &mSampleLength);
    RegisterSignal<void(double, double)>("SampleLengthAndSR", &mSampleLengthAndSR);
    RegisterSignal<void(int)>("EmptySample", &mEmptySample);
    RegisterSignal<void()>("ClickOnEmptyWaveform", &mClickOnEmptyWaveform);
    // The slot takes width before start, the same order in which ZoomChanged sends them. SetZoom
    // does not emit ZoomChanged, so two views connected both ways do not echo each other.
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) { SetZoom(width, start); });
}

SampleWaveformViewer::~SampleWaveformViewer()
{
    stopTimer(kLoadTimer);
    stopTimer(kGrowTimer);
}

SampleWaveformViewer* SampleWaveformViewer::Create(const XmlNode* node, const std::string& title,
                                                   DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    // The unique_ptr owns the viewer while the style and colours are read, so an exception there
    // frees it. The release at the end passes ownership to the caller.
    auto viewer = std::make_unique<SampleWaveformViewer>(title, shared.mControllerGenerator, params.mainId);
    const XmlNode* style = shared.GetStyle(node);
    viewer->mCurveColour =
        AColour::GetColourAttribute("curve-color", node, style, juce::Colour(0u), shared).getARGB();
    viewer->mGlowColour = AColour::GetColourAttribute("glow-color", node, style, juce::Colour(0u), shared).getARGB();
    return viewer.release();
}

// ------------------------------------------------------------------ the file

bool SampleWaveformViewer::OpenFile(const std::wstring& path, SndfileWrapper& reader)
{
    return reader.open(path.c_str(), SFM_READ, nullptr) && reader.handle != nullptr;
}

// Fills the buffer and returns the frame count of the file, or 0 when reading stopped early.
// LoadFile stores the result as mN, and with 0 ComputeWaveform shows nothing even though some
// values were kept.
double SampleWaveformViewer::ReadSamples(const std::wstring&, SndfileWrapper& reader, std::vector<float>& buffer)
{
    const int channels = std::max(reader.info.channels, 1);
    const auto frames = static_cast<uint64_t>(reader.info.frames);
    // Up to the kept size every frame is kept; beyond it each run of `run`
    // frames gives its two extremes. The header is not trusted: the buffer
    // never grows past the kept size, whatever it announces.
    const uint64_t pairs = kMaxKeptSamples / 2;
    // The division rounds up so that the runs never outnumber the pairs. With a kept size of 8 and
    // 10 frames there are 4 pairs, the run is 10 / 4 + 1 = 3, and runs of 3, 3, 3 and 1 frames
    // give 8 values.
    const uint64_t run = frames <= kMaxKeptSamples ? 1 : frames / pairs + (frames % pairs != 0 ? 1 : 0);
    buffer.clear();
    buffer.reserve(static_cast<std::size_t>(run == 1 ? frames : (frames / run + (frames % run != 0 ? 1 : 0)) * 2));
    std::vector<float> chunk(static_cast<std::size_t>(kViewerChunkFrames * channels));
    uint64_t done = 0;
    uint64_t inRun = 0;
    float lo = 0.0f, hi = 0.0f;
    uint64_t loAt = 0, hiAt = 0;
    // Stores the two extremes of a run in the order they occurred, so the reduced curve still
    // rises and falls like the signal: a high at frame 2 and a low at frame 5 are stored high
    // first. A run of one frame stores its value twice, which keeps two values per run.
    auto flush = [&] {
        if (inRun == 0)
            return;
        buffer.push_back(loAt <= hiAt ? lo : hi);
        buffer.push_back(loAt <= hiAt ? hi : lo);
        inRun = 0;
    };
    while (done < frames) {
        const auto want = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(kViewerChunkFrames), frames - done));
        const int64_t got = reader.readf_float(chunk.data(), want);
        // Without this exit a file shorter than its header says would loop forever, as done would
        // stop growing.
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i) {
            // One buffer for both channels: a stereo file leaves its second.
            const float v = chunk[static_cast<std::size_t>(i * channels + channels - 1)];
            if (run == 1) {
                buffer.push_back(v);
                continue;
            }
            // The position counts from the start of the file, not of the chunk, because a run may
            // begin in one chunk and end in the next. Its extremes and inRun therefore live
            // outside the reading loop.
            const uint64_t at = done + static_cast<uint64_t>(i);
            if (inRun == 0 || v < lo) {
                lo = v;
                loAt = at;
            }
            if (inRun == 0 || v > hi) {
                hi = v;
                hiAt = at;
            }
            if (++inRun == run)
                flush();
        }
        done += static_cast<uint64_t>(got);
    }
    // The last run is usually shorter than the others and is still pending here. When every frame
    // is kept, inRun stays 0 and this adds nothing.
    flush();
    return done == frames ? static_cast<double>(frames) : 0.0;
}

bool SampleWaveformViewer::LoadFile(const std::wstring& path)
{
    if (path.empty()) {
        mSamples.clear();
        mPendingPath.clear();
        return false;
    }
    SndfileWrapper reader;
    if (OpenFile(path, reader) && reader.info.channels <= 2) {
        const SF_INFO info = reader.info;
        // ReadSamples casts the count to an unsigned type, where a negative one would turn into a
        // huge number of frames, so it is refused first.
        if (info.frames < 0) {
            reader.close();
            mSamples.clear();
            mPendingPath.clear();
            return false;
        }
        mN = ReadSamples(path, reader, mSamples);
        mSampleRate = info.samplerate;
        reader.close();
        mZoomStart = 0.0;
        mZoomEnd = 1.0;
        // The full view is announced right away below, and the pending flag makes PaintWaveform
        // report the zoom once more after the next frame.
        mZoomReportPending = true;
        mDirty = true;
        mZoomChanged(1.0, 0.0);
        EmitLengths();
        return true;
    }
    reader.close();
    if (const char* text = reader.strerror())
        KLOG("internal", kLogError, "Failed to read file ", WideToUtf8(path), " with error: ", text);
    mSamples.clear();
    mN = 0.0;
    return false;
}

// Lengths refer to the frames of the file, not to the kept values: 96000 frames at 48000 Hz are
// sent as 2.0 seconds. A zero rate gives 0 instead of a division by zero, and the integer signal
// stops at the largest int because casting a bigger double is undefined.
void SampleWaveformViewer::EmitLengths()
{
    mLengthChanged(mSampleRate != 0.0 ? mN / mSampleRate : 0.0);
    mSampleLength(static_cast<int>(std::min(mN, static_cast<double>(std::numeric_limits<int>::max()))));
    mSampleLengthAndSR(mN, mSampleRate);
}

// ------------------------------------------------------------------ events

void SampleWaveformViewer::mouseDown(const juce::MouseEvent&)
{
    // The test looks at the requested path, not at the loaded samples, so a file that could not be
    // opened does not count as an empty waveform.
    if (mPendingPath.empty())
        mClickOnEmptyWaveform();
}

void SampleWaveformViewer::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // A signal reaches only the slots connected when it is sent, so the lengths are repeated once
    // the whole GUI is there.
    EmitLengths();
}

void SampleWaveformViewer::UpdateViewFromModel(int paramId)
{
    DeclarativeUI::IParameterController* controller = GetParameterController(paramId);
    if (controller == nullptr)
        return;
    // The bytes of a data parameter may be padded with zeros.
    const std::string text = controller->GetDataAsString();
    // Text that cannot be decoded is handled like an empty path, so the exception does not leave
    // the parameter update.
    try {
        mPendingPath = Korvane::Utf8ToWide(text);
    } catch (const std::range_error&) {
        KLOG("internal", kLogError, "The sample path of parameter ", paramId, " is no UTF-8 text");
        mPendingPath.clear();
    }
    mEmptySample(mPendingPath.empty() ? 1 : 0);
    // Loading is left to the timer, so several changes that arrive before it fires cause one load,
    // of the last path.
    if (!isTimerRunning(kLoadTimer))
        startTimer(kLoadTimer, 0);
}

void SampleWaveformViewer::timerCallback(int timerId)
{
    if (timerId == kLoadTimer) {
        stopTimer(kLoadTimer);
        // Comparing as paths rather than as text ignores repeated separators, so "a//b" and "a/b"
        // are the same file and are not read again.
        if (std::filesystem::path(mPendingPath) == std::filesystem::path(mCurrentPath))
            return;
        mDirty = true;
        // The path is recorded before the load, so a file that fails is not tried again until a
        // different path has been set.
        mCurrentPath = mPendingPath;
        bool loaded = false;
        try {
            loaded = LoadFile(mPendingPath);
        } catch (const std::exception& e) {
            // No sound-file library, or no memory for the file: an empty view.
            KLOG("internal", kLogError, "Failed to read file ", WideToUtf8(mPendingPath), " with error: ", e.what());
            mSamples.clear();
            mN = 0.0;
        }
        if (loaded) {
            mZoomReportPending = true;
            // The first tick adds 0.1 before using the value, so the animation begins at exactly
            // 0.
            mProgress = -0.1f;
            if (!isTimerRunning(kGrowTimer))
                startTimer(kGrowTimer, kGrowIntervalMs);
            TriggerOpenGLRepaint();
        }
    } else if (timerId == kGrowTimer) {
        mProgress += 0.1f;
        const float c = 1.0f - mProgress;
        // Eases the height from 0 to 1. At progress 0.5, c is 0.5 and the value is 1 - (0.125 -
        // 0.083) = 0.958; near 0.7 it overshoots to about 1.013 before settling. The last tick
        // pins it to 1.
        mAnimationValue = 1.0f - (c * c * c - std::sin(c * 3.1415927f) * c * 0.16666667f);
        if (mProgress >= 1.0f) {
            mAnimationValue = 1.0f;
            stopTimer(kGrowTimer);
        }
        TriggerOpenGLRepaint();
    }
}

// Turns a width and a start, both shares of the sample, into a start and an end within 0 to 1. A
// width of 0.5 at 0.75 ends at 1.0, not 1.25. Values that are not finite become 0, and the end
// never lies before the start, so the visible part cannot be negative.
void SampleWaveformViewer::SetZoom(double width, double start)
{
    auto limit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    mZoomStart = limit(start);
    mZoomEnd = std::max(mZoomStart, limit(start + width));
    mDirty = true;
}

// ------------------------------------------------------------------ reduction

void SampleWaveformViewer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    mDirty = true;
    ComputeWaveform();
}

void SampleWaveformViewer::ComputeWaveform()
{
    mDirty = false;
    const int W = getWidth();
    // A viewer without width shows nothing.
    if (W < 1 || mSamples.empty() || mN <= 0.0) {
        mPoints.clear();
        mTops.clear();
        mBottoms.clear();
        return;
    }
    // The reduction runs over the kept values, the frames themselves or the
    // extremes of runs of a long file; the zoom is a share of either.
    const auto N = static_cast<double>(mSamples.size());
    const double visible = (mZoomEnd - mZoomStart) * N;
    auto sample = [this](double index) { return mSamples[static_cast<std::size_t>(index)]; };
    // With more values than pixels a column shows the extremes of its share; otherwise the values
    // are drawn as points. The mode also tells the drawing which of the lists to use.
    if (visible > W) {
        mPointMode = false;
        mPoints.clear();
        mTops.assign(static_cast<std::size_t>(W - 1), 0.0f);
        mBottoms.assign(static_cast<std::size_t>(W - 1), 0.0f);
        const double spc = visible / W;
        const double s0 = N * mZoomStart;
        for (int i = 0; i < W - 1; ++i) {
            // Starting one value early makes neighbouring columns overlap, so the drawn band has
            // no gaps. For 1000 values on 400 pixels a column spans 2.5 values: column 0 reads
            // values 0 and 1, column 1 reads 1 to 4.
            const double lo = std::max(i * spc + s0 - 1.0, 0.0);
            const double hi = std::min(N - 1.0, (i + 1) * spc + s0);
            if (hi < lo) {
                // Both lists are cut to the same length because PaintWaveform draws columns only
                // when their sizes match.
                mTops.resize(static_cast<std::size_t>(i));
                mBottoms.resize(static_cast<std::size_t>(i));
                break;
            }
            const auto first = static_cast<std::size_t>(std::min(N - 1.0, lo));
            const auto end = static_cast<std::size_t>(hi);
            float mn = sample(static_cast<double>(first)), mx = mn;
            for (std::size_t k = first + 1; k < end; ++k) {
                mn = std::min(mn, mSamples[k]);
                mx = std::max(mx, mSamples[k]);
            }
            // Values change sign because y grows downwards: a peak of 0.8 is kept as -0.8 and
            // lands above the middle line.
            mBottoms[static_cast<std::size_t>(i)] = std::clamp(-mn, -1.0f, 1.0f);
            mTops[static_cast<std::size_t>(i)] = std::clamp(-mx, -1.0f, 1.0f);
        }
        return;
    }
    mPointMode = true;
    mTops.clear();
    mBottoms.clear();
    mPoints.clear();
    if (visible <= 1.0) {
        mPoints = {{0.0f, 0.0f}, {static_cast<float>(W), 0.0f}};
        return;
    }
    const double pps = W / visible;
    const auto s0 = static_cast<std::size_t>(N * mZoomStart);
    // The offset lies above -1 and at most at 0, and places the first point on or left of the
    // view's edge. With 10.5 visible values on 420 pixels a value takes 40 pixels, the offset is
    // -0.5 and the first point sits at -20.
    const double o = std::floor(visible) - visible;
    for (std::size_t i = 0;; ++i) {
        if (static_cast<double>(s0 + i) > N - 1.0)
            break;
        const float y = -std::clamp(mSamples[s0 + i], -1.0f, 1.0f);
        const auto x = static_cast<float>((static_cast<double>(i) + o) * pps);
        mPoints.emplace_back(x, y);
        // The first point at or past the right edge is still added, so the line runs up to the
        // border.
        if (x >= static_cast<float>(W))
            break;
    }
    // When the values end before the edge, the last one is moved just outside so the curve fills
    // the width. Ten values on 400 pixels would end at 360; the last point goes to 401.
    if (!mPoints.empty() && mPoints.back().x < static_cast<float>(W))
        mPoints.back().x = static_cast<float>(W + 1);
}

// ------------------------------------------------------------------ drawing

void SampleWaveformViewer::RenderOpenGLContent()
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    ctx->SetShader(RootRenderContext::kDefaultShader);
    const double w = getWidth(), h = getHeight();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y downwards, in component pixels, which the negated
    // values of ComputeWaveform rely on.
    glOrtho(0, w - 1, h, 0, -(w - 1), 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const bool missing = mPointMode ? mPoints.empty() : (mTops.empty() || mBottoms.empty());
    if (missing)
        mDirty = true;
    if (mDirty)
        ComputeWaveform();
    PaintWaveform();
    OpenGLGraphicalUtility::CheckGLError(kWaveformSource, __LINE__);
}

void SampleWaveformViewer::PaintWaveform()
{
    RootRenderContext* ctx = GetRenderContext();
    const float scale = ctx != nullptr ? ctx->mDisplayScale : 1.0f;
    const auto width = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float mid = h * 0.5f;
    // A full-scale value reaches 40 percent of the height from the middle, and the glow adds 5
    // more. At a height of 200 the peak is at y 20 and its glow ends at 10.
    const float amp = h * mAnimationValue * 0.4f;
    const float glow = h * mAnimationValue * 0.05f;
    const juce::Colour curve(mCurveColour);

    glEnable(GL_LINE_SMOOTH);
    glLineWidth(scale);
    Colour(mCurveColour, std::min(static_cast<int>(std::nearbyint(curve.getAlpha() * 0.5f)), 255));
    glBegin(GL_LINES);
    glVertex2f(0.0f, mid);
    glVertex2f(width, mid);
    glEnd();

    glLineWidth(2.0f * scale);
    Colour(mCurveColour, curve.getAlpha());
    const bool points = mPointMode && mPoints.size() >= 2;
    const bool columns = !mPointMode && !mTops.empty() && mTops.size() == mBottoms.size();
    if (points) {
        glBegin(GL_LINE_STRIP);
        for (const Point& p : mPoints)
            glVertex2f(p.x, amp * p.y + mid);
        glEnd();
    } else if (columns) {
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i < mTops.size(); ++i) {
            // Moving the ends one pixel apart on each side keeps a silent column visible as a
            // two-pixel line.
            glVertex2f(static_cast<float>(i), amp * mTops[i] + mid - 1.0f);
            glVertex2f(static_cast<float>(i), amp * mBottoms[i] + mid + 1.0f);
        }
        glEnd();
    }
    glDisable(GL_LINE_SMOOTH);

    if (points) {
        glBegin(GL_QUADS);
        for (std::size_t i = 0; i + 1 < mPoints.size(); ++i) {
            const Point p(mPoints[i].x, amp * mPoints[i].y + mid), q(mPoints[i + 1].x, amp * mPoints[i + 1].y + mid);
            // Each segment gets one quad above and one below, opaque at 51 of 255 on the curve and
            // fading to nothing at the outer edge. The vertices go round the quad, so its sides do
            // not cross.
            for (const float side : {glow, -glow}) {
                Colour(mGlowColour, 51);
                glVertex2f(p.x, p.y);
                glVertex2f(q.x, q.y);
                Colour(mGlowColour, 0);
                glVertex2f(q.x, q.y + side);
                glVertex2f(p.x, p.y + side);
            }
        }
        glEnd();
    } else if (columns) {
        glBegin(GL_LINES);
        for (std::size_t i = 0; i < mTops.size(); ++i) {
            const auto x = static_cast<float>(i);
            const float top = amp * mTops[i] + mid - 1.0f, bottom = amp * mBottoms[i] + mid + 1.0f;
            Colour(mGlowColour, 26);
            glVertex2f(x, top);
            Colour(mGlowColour, 0);
            glVertex2f(x, top - glow);
            glVertex2f(x, bottom + glow);
            Colour(mGlowColour, 26);
            glVertex2f(x, bottom);
        }
        glEnd();
    }
    if (mZoomReportPending) {
        // The flag is cleared before the signal is sent, so a load is reported from here once,
        // whatever the connected slots do. A view of zero width is not reported.
        mZoomReportPending = false;
        if (mZoomEnd != mZoomStart)
            mZoomChanged(mZoomEnd - mZoomStart, mZoomStart);
    }
}

}  // namespace Korvane::JuceKorvaneLib
