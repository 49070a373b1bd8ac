// The file waveform viewer: the deferred load and its signals, the
// reduction to columns or points, the grow animation, long files kept within
// a bounded size (and headers announcing more frames than the file holds), a
// viewer without width, and the element built by the real builder.
#include <cmath>
#include <stdexcept>

#include "SampleTestSupport.h"
#include "jucekorvanelib/widgets/samples/SampleWaveformViewer.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace SampleTest {
namespace {

constexpr int kPath = 40;

// Counts the files opened; can announce another frame count than the file's.
class CountingViewer : public SampleWaveformViewer
{
public:
    using SampleWaveformViewer::SampleWaveformViewer;
    bool OpenFile(const std::wstring& path, Korvane::SndfileWrapper& reader) override
    {
        ++opened;
        if (unavailable)
            throw std::runtime_error("ERROR : unable to load libsndfile");
        if (!SampleWaveformViewer::OpenFile(path, reader))
            return false;
        if (announced != 0)
            reader.info.frames = announced;
        return true;
    }
    int opened = 0;
    int64_t announced = 0;
    bool unavailable = false;
};

class WaveformViewerTest : public SampleBuilderFixture
{
protected:
    std::unique_ptr<CountingViewer> Make(int width = 480, int height = 100)
    {
        AddPathParam(kPath, "wave path");
        auto v = std::make_unique<CountingViewer>("wave", builder.get(), kPath);
        v->setBounds(0, 0, width, height);
        return v;
    }
    // Sets the path and runs the deferred load.
    void Load(CountingViewer& v, const std::string& path)
    {
        builder->params[kPath].bytes = path;
        v.NotifyViewFromModel(kPath);
        v.timerCallback(SampleWaveformViewer::kLoadTimer);
    }
    static juce::MouseEvent Press(juce::Component& c)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> p(5.0f, 5.0f);
        return juce::MouseEvent(source, p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }
};

float Rising(uint64_t i, int)
{
    return static_cast<float>(i) / 48000.0f;
}

// A second at 48 kHz in 480 pixels: 479 columns of 100 samples, each also
// reading the sample before it; the load reports the zoom and the lengths.
TEST_F(WaveformViewerTest, OneSecondIn480PixelsGives479ColumnsOf100Samples)
{
    auto v = Make();
    SignalLog log;
    for (const char* name : {"ZoomChanged", "LengthChanged", "SampleLength", "SampleLengthAndSR", "EmptySample"})
        log.Listen(*v, name);
    Load(*v, WriteWav(File("second.wav"), 48000, 48000, 1, Rising));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"EmptySample(0)", "ZoomChanged(1,0)", "LengthChanged(1)",
                                                   "SampleLength(48000)", "SampleLengthAndSR(48000,48000)"}));
    EXPECT_TRUE(v->IsDirty());
    v->ComputeWaveform();
    EXPECT_FALSE(v->IsPointMode());
    ASSERT_EQ(v->GetTops().size(), 479u);
    ASSERT_EQ(v->GetBottoms().size(), 479u);
    for (std::size_t i : {std::size_t{1}, std::size_t{2}, std::size_t{200}, std::size_t{478}}) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v->GetBottoms()[i], -Rising(i * 100 - 1, 0));
        EXPECT_FLOAT_EQ(v->GetTops()[i], -Rising(i * 100 + 99, 0));
    }
    EXPECT_FLOAT_EQ(v->GetBottoms()[0], 0.0f);
    // The last 100 samples lie past the columns.
    EXPECT_FLOAT_EQ(v->GetTops().back(), -Rising(47899, 0));
}

// Fewer samples than pixels give the point list; less than one visible
// sample a flat line at the middle. Zoom windows are limited to the sample.
TEST_F(WaveformViewerTest, ZoomingInSwitchesToPointsAndWindowsStayInTheSample)
{
    auto v = Make();
    Load(*v, WriteWav(File("second.wav"), 48000, 48000, 1, Rising));
    v->SetZoom(100.0 / 48000.0, 0.5);
    EXPECT_TRUE(v->IsDirty());
    v->ComputeWaveform();
    ASSERT_TRUE(v->IsPointMode());
    const auto& points = v->GetPoints();
    ASSERT_GE(points.size(), 100u);
    EXPECT_NEAR(points[1].x - points[0].x, 4.8f, 1e-3f);
    EXPECT_FLOAT_EQ(points[0].y, -Rising(24000, 0));
    EXPECT_GE(points.back().x, 480.0f);

    v->SetZoom(0.5 / 48000.0, 0.5);
    v->ComputeWaveform();
    ASSERT_EQ(v->GetPoints().size(), 2u);
    EXPECT_EQ(v->GetPoints()[0], juce::Point<float>(0.0f, 0.0f));
    EXPECT_EQ(v->GetPoints()[1], juce::Point<float>(480.0f, 0.0f));

    struct Case
    {
        double width, start, zoomStart, zoomEnd;
    };
    for (const Case& c : {Case{0.5, 0.75, 0.75, 1.0}, Case{3.0, -1.0, 0.0, 1.0}, Case{-0.5, 0.5, 0.5, 0.5}}) {
        v->SetZoom(c.width, c.start);
        EXPECT_DOUBLE_EQ(v->GetZoomStart(), c.zoomStart);
        EXPECT_DOUBLE_EQ(v->GetZoomEnd(), c.zoomEnd);
        v->ComputeWaveform();
        for (const auto& p : v->GetPoints())
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

// Changes before the deferred load read the file once; the same path again
// is not read; a stereo file shows its second channel; an empty path
// empties the view.
TEST_F(WaveformViewerTest, LoadsAreDeferredAndTheSamePathIsNotReadAgain)
{
    auto v = Make();
    const std::string stereo =
        WriteWav(File("stereo.wav"), 4800, 48000, 2, [](uint64_t, int c) { return c == 0 ? 0.5f : -0.25f; });
    builder->params[kPath].bytes = File("other.wav");
    v->NotifyViewFromModel(kPath);
    EXPECT_TRUE(v->isTimerRunning(SampleWaveformViewer::kLoadTimer));
    builder->params[kPath].bytes = stereo;
    v->NotifyViewFromModel(kPath);
    v->timerCallback(SampleWaveformViewer::kLoadTimer);
    EXPECT_FALSE(v->isTimerRunning(SampleWaveformViewer::kLoadTimer));
    EXPECT_EQ(v->opened, 1);
    ASSERT_EQ(v->GetSamples().size(), 4800u);
    EXPECT_FLOAT_EQ(v->GetSamples()[0], -0.25f);
    EXPECT_FLOAT_EQ(v->GetSamples()[4799], -0.25f);
    EXPECT_TRUE(v->isTimerRunning(SampleWaveformViewer::kGrowTimer));

    Load(*v, stereo);
    EXPECT_EQ(v->opened, 1);
    // Padded with zeros, as the bytes of a data parameter are.
    Load(*v, stereo + std::string(8, '\0'));
    EXPECT_EQ(v->opened, 1);

    Load(*v, "");
    EXPECT_TRUE(v->GetSamples().empty());
    v->ComputeWaveform();
    EXPECT_TRUE(v->GetTops().empty());
    EXPECT_TRUE(v->GetPoints().empty());
}

// The grow animation: eleven ticks from flat through a small overshoot to
// full height.
TEST_F(WaveformViewerTest, TheWaveformGrowsInElevenTicks)
{
    auto v = Make();
    Load(*v, WriteWav(File("a.wav"), 4800, 48000, 1));
    std::vector<float> values;
    for (int i = 0; i < 11 && v->isTimerRunning(SampleWaveformViewer::kGrowTimer); ++i) {
        v->timerCallback(SampleWaveformViewer::kGrowTimer);
        values.push_back(v->GetAnimationValue());
    }
    ASSERT_EQ(values.size(), 11u);
    EXPECT_FALSE(v->isTimerRunning(SampleWaveformViewer::kGrowTimer));
    EXPECT_NEAR(values[0], 0.0f, 1e-6f);
    const auto peak = std::max_element(values.begin(), values.end());
    EXPECT_EQ(peak - values.begin(), 7);
    EXPECT_NEAR(*peak, 1.0135f, 5e-4f);
    EXPECT_FLOAT_EQ(values.back(), 1.0f);
}

// A press on an empty viewer asks for a file; on a loaded one nothing.
TEST_F(WaveformViewerTest, APressOnTheEmptyViewerAsksForAFile)
{
    auto v = Make();
    SignalLog log;
    log.Listen(*v, "ClickOnEmptyWaveform");
    v->mouseDown(Press(*v));
    EXPECT_EQ(log.lines, std::vector<std::string>{"ClickOnEmptyWaveform()"});
    Load(*v, WriteWav(File("a.wav"), 4800, 48000, 1));
    v->mouseDown(Press(*v));
    EXPECT_EQ(log.lines.size(), 1u);
}

// Long files are shown whole: up to the kept size every frame is kept (a
// minute and more at 8 kHz); beyond it the extremes of runs of frames, so a
// short burst in the middle of 100 s at 48 kHz still shows at its place and
// height, with the true length reported. A header that announces more
// frames than the file holds allocates no more than the kept size and shows
// nothing.
TEST_F(WaveformViewerTest, LongFilesAreShownWithinTheKeptSize)
{
    constexpr uint64_t kLong = 100 * 48000;
    const SampleFunction burst = [](uint64_t i, int) {
        return i >= 50 * 48000 && i < 51 * 48000 ? 0.5f * std::sin(static_cast<float>(i) * 0.1309f) : 0.0f;
    };
    struct Case
    {
        std::string name;
        uint64_t frames;
        int rate;
        int64_t announced;
        std::size_t kept;
        std::string length;
    };
    const Case cases[] = {
        {"61s", 61 * 8000, 8000, 0, 61 * 8000, "SampleLength(488000)"},
        // Runs of three frames: 1 600 000 pairs.
        {"100s", kLong, 48000, 0, 3200000, "SampleLength(4800000)"},
        {"header-2-40", 4800, 48000, int64_t{1} << 40, 2, "SampleLength(0)"},
        {"header-max", 4800, 48000, std::numeric_limits<int64_t>::max(), 2, "SampleLength(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = Make();
        v->announced = c.announced;
        SignalLog log;
        log.Listen(*v, "SampleLength");
        WidgetTest::LogCapture capture({"internal"});
        const std::string path = WriteWav(File(c.name + ".wav"), c.frames, c.rate, 1, c.frames == kLong ? burst : Ramp);
        Load(*v, path);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.length});
        EXPECT_EQ(capture.Count("Failed to read file"), 0);
        EXPECT_LE(v->GetSamples().capacity(), SampleWaveformViewer::kMaxKeptSamples);
        if (c.announced == 0) {
            EXPECT_EQ(v->GetSamples().size(), c.kept);
        }
        v->ComputeWaveform();
        if (c.announced != 0) {
            EXPECT_TRUE(v->GetTops().empty());
            EXPECT_TRUE(v->GetPoints().empty());
            continue;
        }
        ASSERT_EQ(v->GetTops().size(), 479u);
        if (c.frames != kLong)
            continue;
        // 10 000 frames a column: the burst fills columns 240 to 244.
        for (std::size_t i : {std::size_t{100}, std::size_t{239}, std::size_t{246}, std::size_t{400}}) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(v->GetTops()[i], 0.0f);
            EXPECT_FLOAT_EQ(v->GetBottoms()[i], 0.0f);
        }
        for (std::size_t i = 240; i < 245; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(v->GetTops()[i], -0.5f, 0.01f);
            EXPECT_NEAR(v->GetBottoms()[i], 0.5f, 0.01f);
        }
    }
}

// Without the sound-file library the load fails on the timer without
// leaving it: logged, an empty view.
TEST_F(WaveformViewerTest, ALoadThatThrowsLeavesAnEmptyView)
{
    auto v = Make();
    Load(*v, WriteWav(File("a.wav"), 4800, 48000, 1));
    ASSERT_EQ(v->GetSamples().size(), 4800u);
    v->unavailable = true;
    WidgetTest::LogCapture capture({"internal"});
    EXPECT_NO_THROW(Load(*v, WriteWav(File("b.wav"), 4800, 48000, 1)));
    EXPECT_TRUE(v->GetSamples().empty());
    EXPECT_EQ(capture.Count("unable to load libsndfile"), 1);
    v->ComputeWaveform();
    EXPECT_TRUE(v->GetTops().empty());
}

// Without width the viewer shows nothing, whatever it holds.
TEST_F(WaveformViewerTest, AViewerWithoutWidthShowsNothing)
{
    for (int width : {0, 1}) {
        SCOPED_TRACE(width);
        auto v = Make(width);
        Load(*v, WriteWav(File("a.wav"), 4800, 48000, 1));
        ASSERT_EQ(v->GetSamples().size(), 4800u);
        v->UpdateChildrenBounds();
        EXPECT_TRUE(v->GetTops().empty());
        EXPECT_TRUE(v->GetBottoms().empty());
        EXPECT_TRUE(v->GetPoints().empty());
    }
}

TEST_F(WaveformViewerTest, TheBuilderMakesTheViewer)
{
    AddPathParam(kPath, "wave path");
    ASSERT_TRUE(Build("<rootnode><components><samplewaveformviewer title=\"wave\" w=\"200\" h=\"50\" "
                      "curve-color=\"ff40e0a0\" glow-color=\"8040e0a0\">"
                      "<multiple_params param=\"wave path\" title=\"path\"/></samplewaveformviewer>"
                      "</components></rootnode>"))
        << Error();
    auto* v = As<SampleWaveformViewer>("wave");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->mCurveColour, 0xff40e0a0u);
    EXPECT_EQ(v->mGlowColour, 0x8040e0a0u);
    EXPECT_TRUE(v->IsOpenGLRendered());
    builder->params[kPath].bytes = WriteWav(File("a.wav"), 4800, 48000, 1);
    v->NotifyViewFromModel(kPath);
    v->timerCallback(SampleWaveformViewer::kLoadTimer);
    EXPECT_EQ(v->GetSampleCount(), 4800.0);
}

}  // namespace
}  // namespace SampleTest
