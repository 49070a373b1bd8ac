// The spectrum analyser built from XML over recording controllers: refused
// elements, attributes, stream binding (live streams only, whatever bytes
// the parameter holds), a sine fed from a producer thread at 48 kHz, silent
// frames, the frame length at 96 kHz, the grid labels, the slots and the
// automatic range; labels painted and kept as artefacts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

#include "SpectrumTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/spectrum/Spectrum.h"
#include "testsupport/Artefacts.h"

namespace SpectrumTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// The slot is stored as a std::function, and any_cast demands exactly that type. A slot taking
// const std::string& therefore needs its argument types spelled out by the caller, since deduction
// would give std::string and the cast would throw.
template <class... Args>
void CallSlot(SmartComponent& c, const std::string& name, Args... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<void(Args...)>>(entry.mValue)(args...);
}

class SpectrumFixture : public SliderTest::SliderFixture
{
protected:
    // Elements refer to these parameters as "p0" to "p3"; the names set here are what the error
    // messages show. Their data is left alone, so a test binds a stream itself.
    SpectrumFixture()
    {
        for (int id = 0; id < 4; ++id) {
            P(id).dataSize = 8;
            P(id).stream = true;
            P(id).name = "stream" + std::to_string(id);
        }
    }
    // Takes the widget through layout, lookup and the step after loading, in that order, so tests
    // get it ready to bind. It writes an element without children, so tests with several channels
    // create theirs by hand. An error from Create passes through to the caller.
    std::unique_ptr<Spectrum> Make(const std::string& attributes, int w = 400, int h = 200)
    {
        const XmlNode* node = nodes.Node("<spectrum title=\"spec\" " + attributes + "/>");
        std::unique_ptr<Spectrum> s(Spectrum::Create(node, "spec", shared));
        s->setBounds(0, 0, w, h);
        s->UpdateChildrenBounds();
        s->SetFeedbackStreamLookup(&lookup);
        s->UpdateAfterChildrenLoading();
        return s;
    }
    // Binds parameter `id` to `stream` as the controller would.
    void Bind(Spectrum& s, int id, const IFeedbackStreamReader* stream)
    {
        P(id).data = AddressBytes(stream);
        // Changing the parameter's data alone does not reach the widget; this call makes it look
        // at the bytes again.
        s.UpdateViewFromModel(id);
    }
    // Point i covers the frequencies from edge i up to but not including edge i + 1. A frequency
    // outside the edges gives the number of edges, which is no valid point, so ask only for
    // frequencies inside the displayed range.
    static std::size_t PointOf(const Spectrum& s, float f)
    {
        const auto& e = s.GetAnalysis().GetEdges();
        for (std::size_t i = 0; i + 1 < e.size(); ++i)
            if (e[i] <= f && f < e[i + 1])
                return i;
        return e.size();
    }
    TestLookup lookup;
};

TEST_F(SpectrumFixture, RefusedElementsNameTheirFault)
{
    P(5).name = "level";  // not a data parameter
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    // Apart from the first case, which has no stream, each element has one fault. A window of 0
    // has its own case because the usual bit test for powers of two, n & (n - 1), lets zero
    // through. Some cases look only for the attribute's name, so the rest of that wording is free
    // to change.
    const Case cases[] = {
        {"", "spec: Stream parameter ID is mandatory."},
        {"param=\"p0\" alpha-mapping-order=\"0\"", "spec: Exponential mapping can't have 0 order (not defined)"},
        {"param=\"p5\"", "Spectrum : level param must be a stream data."},
        {"param=\"p0\" window-size-samples=\"1000\"", "spec: Parameter window-size-samples must be a power of two."},
        {"param=\"p0\" window-size-samples=\"0\"", "window-size-samples"},
        {"param=\"p0\" overlap-factor=\"0.5\"", "overlap-factor"},
        {"param=\"p0\" overlap-factor=\"0\"", "overlap-factor"},
        {"param=\"p0\" overlap-factor=\"2\" hop-size-ms=\"5\"", "spec: hop-size and overlap-factor are exclusive."},
        {"param=\"p0\" frequency-axis=\"mel\"",
         "spec: Parameter frequency-axis has unknown value: mel. Can only be log or lin"},
        {"param=\"p0\" display-mode=\"bars\"", "display-mode"},
        {"param=\"p0\" db-lines-interval=\"0\"", "db-lines-interval"},
        {"param=\"p0\" spectrum-color=\"10,ff0000ff;ff00ff00\"",
         "Bad syntax for spectrum color attribute. Expected \"width1,color1;width2,color2;...\""},
    };
    for (const Case& c : cases) {
        const std::string error = WidgetTest::ErrorOf([&] { Make(c.attributes); });
        EXPECT_NE(error.find(c.message), std::string::npos) << c.attributes << " -> " << error;
    }
    // The lower limit itself is allowed: 1 builds, while 0.5 and 0 above are refused.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make("param=\"p0\" overlap-factor=\"1\""); }), "no error");
}

TEST_F(SpectrumFixture, ColourAttributesTakeASuffixOnlyWithSeveralChannels)
{
    auto one = Make("param=\"p0\" spectrum-color=\"ff112233\" spectrum-outline-color=\"ff445566\"");
    ASSERT_EQ(one->GetColours(0).size(), 1u);
    EXPECT_EQ(one->GetColours(0)[0].colour, 0xff112233u);
    // A colour given without a width is stored with width -1.
    EXPECT_EQ(one->GetColours(0)[0].width, -1.0f);
    EXPECT_EQ(one->GetOutlineColour(0), 0xff445566u);

}

TEST_F(SpectrumFixture, TwoChannelsReadSuffixedColourLists)
{
    // Channel 1 has a list whose second width is a product, 2*5, read as 10. Channel 2 has an
    // empty text. The plain spectrum-color is there to show that with two channels it reaches
    // neither of them.
    const XmlNode* node = nodes.Node(
        "<spectrum title=\"spec\" spectrum-color=\"ff000000\" spectrum-color-1=\"20,ffff0000;2*5,ff00ff00\" "
        "spectrum-color-2=\"\" spectrum-outline-color-2=\"ff0000ff\"><multiple_params param=\"p0\"/>"
        "<multiple_params param=\"p1\"/></spectrum>");
    std::unique_ptr<Spectrum> s(Spectrum::Create(node, "spec", shared));
    ASSERT_EQ(s->GetChannelCount(), 2u);
    const auto& first = s->GetColours(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].width, 20.0f);
    EXPECT_EQ(first[0].colour, 0xffff0000u);
    EXPECT_EQ(first[1].width, 10.0f);
    EXPECT_EQ(first[1].colour, 0xff00ff00u);
    ASSERT_EQ(s->GetColours(1).size(), 1u);  // an empty text: one default entry
    EXPECT_EQ(s->GetColours(1)[0].colour, 0xFFFFE4C4u);
    // The first channel has no suffixed outline colour and gets the default, while the second
    // keeps its own.
    EXPECT_EQ(s->GetOutlineColour(0), 0xFFFFE4C4u);
    EXPECT_EQ(s->GetOutlineColour(1), 0xff0000ffu);
}

// A preset, the host state or automation may leave any bytes in a stream
// parameter: only the address of a live stream binds.
TEST_F(SpectrumFixture, ArbitraryBytesInAStreamParameterBindNothing)
{
    // A live stream has to be present, or a lookup that accepted any bytes would have nothing to
    // bind and the test would prove little.
    TestStream* live = lookup.Add(48000.0f);
    auto s = Make("param=\"p0\" window-size-samples=\"1024\"");
    // The fixed seed gives the same payloads in every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Empty, too short, all zero, and an address just past the live stream's: near it but not
    // equal.
    std::vector<std::string> payloads = {"", std::string(3, '\x7f'), std::string(8, '\0'),
                                         AddressBytes(reinterpret_cast<const IFeedbackStreamReader*>(live) + 1)};
    for (int i = 0; i < 20; ++i) {
        // The lengths go round 8, 9 and 10 bytes, so both exact and overlong values are tried.
        std::string bytes(8 + static_cast<std::size_t>(i % 3), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        payloads.push_back(bytes);
    }
    // A stream the controller resized away: its old address.
    {
        // The inner lookup destroys its stream at the closing brace, which leaves an address that
        // was once valid. No stream is added to the fixture's lookup later, so that address cannot
        // become a live one again.
        TestLookup other;
        TestStream* gone = other.Add(48000.0f);
        payloads.push_back(AddressBytes(gone));
    }
    // Four frames' worth of samples for a window of 1024, so a wrong binding would show both in
    // the samples taken and in the transform count.
    live->Write(Sine(1000.0f, 48000.0f, 4096));
    for (const std::string& bytes : payloads) {
        P(0).data = bytes;
        s->UpdateViewFromModel(0);
        EXPECT_FALSE(s->IsChannelBound(0));
        EXPECT_EQ(s->Pull(), 0u);
        EXPECT_FALSE(s->IsTicking());
    }
    EXPECT_EQ(live->GetAvailable(), 4096u);  // nothing read through a wrong address
    EXPECT_EQ(s->GetAnalysis().GetTransformCount(), 0u);
    // A non-stream data parameter with a live address binds nothing either.
    P(0).stream = false;
    Bind(*s, 0, live);
    EXPECT_FALSE(s->IsChannelBound(0));
    P(0).stream = true;
    Bind(*s, 0, live);
    EXPECT_TRUE(s->IsChannelBound(0));
    EXPECT_TRUE(s->IsTicking());
    EXPECT_EQ(s->GetPullPeriodMs(), 10);
    EXPECT_GT(s->Pull(), 0u);
    // Once the stream is no longer live, the widget stops reading it.
    lookup.streams.clear();
    // The widget still holds the pointer to the destroyed stream, so Pull has to ask the lookup
    // whether it is live before reading. The same pull also drops the binding and stops the
    // ticking.
    EXPECT_EQ(s->Pull(), 0u);
    EXPECT_FALSE(s->IsChannelBound(0));
    EXPECT_FALSE(s->IsTicking());
}

// The engine's producer writes at 48 kHz on its own thread; the timer's
// pulls (here every 10 ms of real time) take what the ring holds.
TEST_F(SpectrumFixture, AFullScaleSineFromAProducerThreadReadsZeroDecibelsAtOneKilohertz)
{
    TestStream* stream = lookup.Add(48000.0f, 9601);  // 0.2 s, as the engine's streams
    auto s = Make("param=\"p0\" time-avg-ms=\"1\"");
    Bind(*s, 0, stream);
    ASSERT_EQ(s->GetAnalysis().GetFrameLength(), 16384u);
    Producer producer(*stream, 1000.0f, 48000.0f);
    producer.Start();
    unsigned frames = 0;
    // Gives up after 3000 ticks, about 30 s, so a stalled producer fails the test instead of
    // hanging it. A tick brings about 480 samples, far below what the ring holds, so a pull that
    // comes late loses nothing.
    for (int tick = 0; tick < 3000 && frames < 4; ++tick) {
        frames += s->Pull();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    producer.Stop();
    ASSERT_GE(frames, 4u) << "written " << producer.written.load();
    // The bins are 48000 / 16384 = 2.93 Hz apart, which puts 1000 Hz at bin 341.33. That third of
    // a bin is the offset behind the expected -0.63 dB.
    const std::size_t p = PointOf(*s, 1000.0f);
    const float level = s->GetAnalysis().GetLevels(0)[p];
    // A third of a bin off a bin centre: the window's scalloping is all.
    EXPECT_NEAR(level, -0.63f, 0.3f);
    EXPECT_LT(s->GetAnalysis().GetLevels(0)[PointOf(*s, 3000.0f)], -60.0f);
    // The drawn curve reaches the top of the -160 .. 0 dB range there.
    const std::vector<float> heights = s->GetDrawnHeights(0);
    // One height per pixel of width. At -0.63 dB the expected height is 200 * 159.37 / 160, about
    // 199.2 pixels.
    ASSERT_EQ(heights.size(), 400u);
    EXPECT_NEAR(heights[p], 200.0f * (160.0f + level) / 160.0f, 1.0f);
}

// The pulls fall due every 10 ms of the action clock, and only while the
// widget shows.
TEST_F(SpectrumFixture, TheTimerPullsOnTheActionClockWhileShowing)
{
    // The clock counts nanoseconds, so the steps below of 9'000'000 and 1'000'000 are 9 ms and 1
    // ms.
    int64_t now = 5'000'000'000;
    // The source refers to a local variable, so the clock has to be reset before this test
    // returns; later tests would otherwise read a variable that is gone.
    ActionClock::SetSource([&] { return now; });
    TestStream* stream = lookup.Add(48000.0f);
    auto s = Make("param=\"p0\" window-size-samples=\"1024\"");
    Bind(*s, 0, stream);  // starts ticking
    ASSERT_EQ(s->GetTickPeriodMs(), 10);
    // Without a window the component does not count as showing, and the timer would pull nothing.
    s->addToDesktop(0);
    s->setVisible(true);
    stream->Write(std::vector<float>(3000, 0.25f));
    now += 9'000'000;
    // The callback is called by hand, so the result depends on the test's clock alone and no
    // message loop has to run.
    s->timerCallback();  // 1 ms early: nothing yet
    EXPECT_EQ(stream->GetAvailable(), 3000u);
    now += 1'000'000;
    s->timerCallback();
    // One due pull empties the ring, including the samples that do not fill a whole frame.
    EXPECT_EQ(stream->GetAvailable(), 0u);
    EXPECT_GT(s->GetAnalysis().GetTransformCount(), 0u);
    s->setVisible(false);
    stream->Write(std::vector<float>(3000, 0.25f));
    now += 10'000'000;
    s->timerCallback();
    EXPECT_EQ(stream->GetAvailable(), 3000u);  // hidden: not pulled
    s->removeFromDesktop();
    ActionClock::Reset();
}

TEST_F(SpectrumFixture, SilentFramesSkipTheTransformAndTheChannelFades)
{
    TestStream* stream = lookup.Add(48000.0f);
    auto s = Make("param=\"p0\" window-size-samples=\"2048\"");
    Bind(*s, 0, stream);
    stream->Write(Sine(500.0f, 48000.0f, 4096));
    s->Pull();
    const uint64_t transforms = s->GetAnalysis().GetTransformCount();
    ASSERT_GT(transforms, 0u);
    EXPECT_FALSE(s->GetDrawnHeights(0).empty());
    for (int i = 0; i < 20; ++i) {
        // Each block fits the 65536-sample ring because the pull after it makes room again.
        stream->Write(std::vector<float>(20000, 0.0f));
        s->Pull();
    }
    // The first frames still hold the tone; after them no transform runs.
    const uint64_t flushed = s->GetAnalysis().GetTransformCount();
    // Frames that straddle the end of the tone are not silent yet, which is why up to two more
    // transforms are accepted.
    EXPECT_LE(flushed, transforms + 2);
    // The fade takes an unstated number of frames, so the loop ends once the channel has no data,
    // or after 400 rounds at the latest.
    for (int i = 0; i < 400 && s->GetAnalysis().HasData(0); ++i) {
        stream->Write(std::vector<float>(20000, 0.0f));
        s->Pull();
    }
    // The count has not moved since the tone was flushed out, so the whole fade ran without a
    // transform.
    EXPECT_EQ(s->GetAnalysis().GetTransformCount(), flushed);
    EXPECT_FALSE(s->GetAnalysis().HasData(0));
    EXPECT_TRUE(s->GetDrawnHeights(0).empty());  // not drawn any more
}

TEST_F(SpectrumFixture, TheFrameDoublesAt96kHzWhenItFollowsTheRate)
{
    TestStream* stream = lookup.Add(96000.0f);
    auto s = Make("param=\"p0\" window-size-follows-sample-rate=\"true\"");
    Bind(*s, 0, stream);
    // The default frame of 16384 belongs to 48 kHz; twice the rate gives twice the length, 32768,
    // and so the same duration.
    EXPECT_EQ(s->GetAnalysis().GetFrameLength(), 32768u);
    EXPECT_EQ(s->GetAnalysis().GetSampleRate(), 96000.0f);
    // A stream that changes its rate reconfigures at the next pull.
    stream->SetRate(48000.0f);
    // No parameter update is sent here: the pull itself has to notice the new rate.
    s->Pull();
    EXPECT_EQ(s->GetAnalysis().GetFrameLength(), 16384u);
    // The counter-check: without the attribute the frame stays at 16384 although the rate doubles.
    auto fixed = Make("param=\"p0\"");
    Bind(*fixed, 0, stream);
    stream->SetRate(96000.0f);
    fixed->UpdateViewFromModel(0);
    EXPECT_EQ(fixed->GetAnalysis().GetFrameLength(), 16384u);
}

TEST_F(SpectrumFixture, TheLogGridIsLabelledAtTheDecades)
{
    TestStream* stream = lookup.Add(48000.0f);
    auto s = Make("param=\"p0\" min-frequency=\"20\" max-frequency=\"20000\"");
    EXPECT_TRUE(s->GetFrequencyLabels().empty());  // no rate yet, no layout
    Bind(*s, 0, stream);
    // Between 20 Hz and 20 kHz the powers of ten are 100, 1000 and 10000; the linear axis below is
    // labelled every 5 kHz instead.
    EXPECT_EQ(s->GetFrequencyLabels(), (std::vector<std::string>{"100Hz", "1kHz", "10kHz"}));
    auto lin = Make("param=\"p0\" frequency-axis=\"lin\" max-frequency=\"20000\"");
    Bind(*lin, 0, stream);
    EXPECT_EQ(lin->GetFrequencyLabels(), (std::vector<std::string>{"5kHz", "10kHz", "15kHz", "20kHz"}));
}

TEST_F(SpectrumFixture, SetDbScaleSetsTheRangeAndItsLabels)
{
    auto s = Make("param=\"p0\"");
    EXPECT_EQ(s->GetMinDb(), -160.0f);
    EXPECT_EQ(s->GetMaxDb(), 0.0f);
    CallSlot(*s, "SetdBScale", -90, 6);
    EXPECT_EQ(s->GetMinDb(), -90.0f);
    EXPECT_EQ(s->GetMaxDb(), 6.0f);
    // The pair holds the top of the range first, then the bottom.
    EXPECT_EQ(s->GetGridRange(), (std::pair<float, float>{6.0f, -90.0f}));
    // Lines every 12 dB below 6 dB; labels where they leave room below the top.
    const float font = s->GetFontSize();
    std::vector<int> expected;
    // The distance from the top in pixels decides. On 200 pixels for 96 dB, 0 dB lies 12.5 pixels
    // down and is labelled only if 1.1 times the font size is less; -12 dB lies 37.5 pixels down.
    // The expected list is worked out from the actual font size, so it holds whatever font is in
    // use.
    for (int v : {0, -12, -24, -36, -48, -60, -72, -84})
        if ((6.0f - static_cast<float>(v)) / 96.0f * 200.0f > 1.1f * font)
            expected.push_back(v);
    EXPECT_EQ(s->GetDbLabelValues(), expected);
    EXPECT_FALSE(expected.empty());
}

TEST_F(SpectrumFixture, SlotsIgnoreChannelsOutsideTheList)
{
    TestStream* a = lookup.Add(48000.0f);
    TestStream* b = lookup.Add(48000.0f);
    const XmlNode* node = nodes.Node("<spectrum title=\"spec\" window-size-samples=\"1024\" spectrum-color-1=\"ff010101\" "
                                     "spectrum-color-2=\"ff020202\"><multiple_params param=\"p0\"/>"
                                     "<multiple_params param=\"p1\"/></spectrum>");
    std::unique_ptr<Spectrum> s(Spectrum::Create(node, "spec", shared));
    s->setBounds(0, 0, 300, 100);
    s->UpdateChildrenBounds();
    s->SetFeedbackStreamLookup(&lookup);
    Bind(*s, 0, a);
    Bind(*s, 1, b);
    // The slots count channels from 1, so with two channels 0 and 3 are the nearest wrong numbers;
    // -1 and 1000 lie far outside.
    for (int n : {0, 3, -1, 1000}) {
        CallSlot<const std::string&, int>(*s, "SetSpectrumColorForIndex", std::string("ffabcdef"), n);
        CallSlot<const std::string&, int>(*s, "SetSpectrumOutlineColorForIndex", std::string("ffabcdef"), n);
        CallSlot(*s, "DisplaySpectrum", n, 0);
    }
    EXPECT_EQ(s->GetColours(0)[0].colour, 0xff010101u);
    EXPECT_EQ(s->GetColours(1)[0].colour, 0xff020202u);
    EXPECT_TRUE(s->IsChannelActive(0));
    EXPECT_TRUE(s->IsChannelActive(1));
    // Channel number 2 is index 1 in the accessors.
    CallSlot<const std::string&, int>(*s, "SetSpectrumColorForIndex", std::string("ffabcdef"), 2);
    EXPECT_EQ(s->GetColours(1)[0].colour, 0xffabcdefu);
    // The slot without a number sets every channel, the one coloured just above included.
    CallSlot<const std::string&>(*s, "SetSpectrumColor", std::string("ff00ff00"));
    EXPECT_EQ(s->GetColours(0)[0].colour, 0xff00ff00u);
    EXPECT_EQ(s->GetColours(1)[0].colour, 0xff00ff00u);

    // Hidden, a channel is not analysed; shown again it starts from silence.
    a->Write(Sine(1000.0f, 48000.0f, 4096));
    b->Write(Sine(1000.0f, 48000.0f, 4096));
    // Both channels need data first, or the checks after hiding and showing would pass on an empty
    // analysis.
    s->Pull();
    ASSERT_TRUE(s->GetAnalysis().HasData(1));
    CallSlot(*s, "DisplaySpectrum", 2, 0);
    EXPECT_FALSE(s->IsChannelActive(1));
    EXPECT_TRUE(s->GetDrawnHeights(1).empty());
    CallSlot(*s, "DisplaySpectrum", 2, 1);
    EXPECT_TRUE(s->IsChannelActive(1));
    // The averages from before the hiding must be gone, or the old tone would flash up when the
    // channel returns.
    for (float v : s->GetAnalysis().GetAverages(1))
        EXPECT_EQ(v, 0.0f);
    // Hiding and showing the second channel leaves the first one's data alone.
    EXPECT_TRUE(s->GetAnalysis().HasData(0));
}

TEST_F(SpectrumFixture, APressEmptiesTheAutomaticRange)
{
    TestStream* stream = lookup.Add(48000.0f);
    auto s = Make("param=\"p0\" db-auto-scale=\"true\" min-db=\"-10\" window-size-samples=\"1024\"");
    EXPECT_TRUE(s->IsAutoScale());
    EXPECT_EQ(s->GetMinDb(), -160.0f);  // not read with the automatic range
    // The range before any sound: -180 dB at the top and -220 dB at the bottom.
    EXPECT_EQ(s->GetGridRange(), (std::pair<float, float>{-180.0f, -220.0f}));
    Bind(*s, 0, stream);
    stream->Write(Sine(1000.0f, 48000.0f, 4096));
    s->Pull();
    // The press comes after a tone has been analysed; the expected pair is the starting one again.
    s->mouseDown(SliderTest::Mouse(*s, 10, 10));
    EXPECT_EQ(s->GetGridRange(), (std::pair<float, float>{-180.0f, -220.0f}));
}

TEST_F(SpectrumFixture, LabelsArePaintedInTheirColours)
{
    TestStream* stream = lookup.Add(48000.0f);
    auto s = Make("param=\"p0\" min-frequency=\"20\" max-frequency=\"20000\" min-db=\"-90\" max-db=\"6\" "
                  "frequency-labels-on-top=\"false\" grid-highlight-color=\"ffff0000\" "
                  "amplitude-labels-color=\"ff00ff00\"",
                  400, 200);
    // The frequency labels need a sample rate, so without a bound stream there would be none to
    // paint.
    Bind(*s, 0, stream);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*s, "widgets/spectrum_labels.png");
    auto count = [&](juce::Rectangle<int> r, auto predicate) {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += predicate(image.getPixelAt(x, y)) ? 1 : 0;
        return n;
    };
    // Thresholds instead of exact colours let the partly covered pixels at the edges of the glyphs
    // count too.
    auto red = [](juce::Colour c) { return c.getRed() > 120 && c.getGreen() < 60 && c.getAlpha() > 100; };
    auto green = [](juce::Colour c) { return c.getGreen() > 120 && c.getRed() < 60 && c.getAlpha() > 100; };
    // The frequency labels at the bottom, centred on their lines.
    const int x1k = juce::roundToInt(s->PointXOfFrequency(1000.0f));
    // A box 40 pixels wide around the 1 kHz line and 30 high at the bottom edge of the 200-pixel
    // image.
    EXPECT_GT(count({x1k - 20, 170, 40, 30}, red), 5);
    // With frequency-labels-on-top off, no red may appear in the upper half.
    EXPECT_EQ(count({0, 0, 400, 100}, red), 0);
    // The dB labels in the left column.
    const int font = juce::roundToInt(s->GetFontSize());
    // The dB labels are expected within three font sizes of the left edge; the check after this
    // one leaves two more pixels of margin and wants no green beyond it.
    EXPECT_GT(count({0, 0, 3 * font, 200}, green), 10);
    EXPECT_EQ(count({3 * font + 2, 0, 400 - 3 * font - 2, 200}, green), 0);
}

}  // namespace
}  // namespace SpectrumTest
