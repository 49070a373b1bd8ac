// The stream displays over the engine's own rings: the binding of stream
// parameters (any bytes but a live stream's address bind nothing), the
// tracer's reads and columns, the oscilloscopes' periods, triggers and
// scaling, the feedback tracer's compressed history; rings filled at 48 kHz
// by a producer thread as the audio thread fills them; built from XML and by
// the real builder.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "BuilderTestSupport.h"
#include "ScopeTestSupport.h"
#include "jucekorvanelib/widgets/scopes/FeedbackTracer.h"
#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"
#include "jucekorvanelib/widgets/scopes/ScopeRegistration.h"
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"

namespace ScopeTest {
namespace {

using WidgetTest::ErrorOf;

class TracerTest : public ScopeFixture
{
protected:
    // Goes through Create and the two update calls as a build would. The width sets the number of
    // columns and so the samples per column, which the tests' arithmetic relies on.
    std::unique_ptr<StreamFeedbackTracer> Tracer(const std::string& attributes, const std::string& params, int w = 100,
                                                 int h = 100)
    {
        std::unique_ptr<StreamFeedbackTracer> t(StreamFeedbackTracer::Create(
            nodes.Node("<streamfeedbacktracer " + attributes + ">" + params + "</streamfeedbacktracer>"), "tr", shared,
            &lookup));
        t->setBounds(0, 0, w, h);
        t->UpdateChildrenBounds();
        t->UpdateAfterChildrenLoading();
        return t;
    }
    // The title carries the role, such as AudioStream0, while param names the parameter that fills
    // it.
    static std::string Param(int id, const std::string& title)
    {
        return "<multiple_params param=\"p" + std::to_string(id) + "\" title=\"" + title + "\"/>";
    }
};

TEST_F(TracerTest, ConfigurationErrorsAreRefused)
{
    // Parameter 0 is a valid stream parameter with eight zero bytes, so the refusals below come
    // from the attributes and not from the binding.
    StreamParam(0, nullptr);
    const std::pair<std::string, std::string> cases[] = {
        {"", "tr: You must specify at least one stream"},
        {"nb-audio-streams=\"1\" y-relative-padding=\"0.5\"",
         "y-relative-padding attribute's value must be 0 <= x < 0.5, but is 0.500000"},
        {"nb-val-streams=\"1\" ValStream0-value-computing-type=\"mean\"",
         "Attribute ValStream0-value-computing-type - value 'mean' not expected."},
    };
    for (const auto& errorCase : cases) {
        // Plain names, not a structured binding: the lambda captures them.
        const std::string& attributes = errorCase.first;
        const std::string& error = errorCase.second;
        const std::string got = ErrorOf([&] {
            // The role must fit the kind of stream the attributes ask for, or another error could
            // hide the expected one. The empty attribute string falls to the audio role.
            Tracer(attributes, attributes.find("val") != std::string::npos ? Param(0, "ValStream0") : Param(0, "AudioStream0"));
        });
        EXPECT_NE(got.find(error), std::string::npos) << attributes << ": " << got;
    }
    // The upper bound is exclusive: 0.5 is refused above, 0.49 still builds.
    EXPECT_EQ(ErrorOf([&] { Tracer("nb-audio-streams=\"1\" y-relative-padding=\"0.49\"", Param(0, "AudioStream0")); }),
              "no error");
    // A parameter that is not data.
    P(1) = SliderTest::Param{};
    // The message quotes this name, so the check below also shows that the user is told which
    // parameter is wrong.
    P(1).name = "level";
    const std::string got = ErrorOf([&] { Tracer("nb-audio-streams=\"1\"", Param(1, "AudioStream0")); });
    EXPECT_NE(got.find("StreamFeedbackTracer : level param must be a stream data."), std::string::npos) << got;
}

// A preset, the host state or automation may give a stream parameter any
// bytes: the tracer binds only a live stream's address and keeps waiting.
TEST_F(TracerTest, ArbitraryBytesInAStreamParameterBindNothing)
{
    FeedbackStream& live = lookup.Add(48000.0f);
    StreamParam(0, &live);
    auto t = Tracer("nb-audio-streams=\"1\"", Param(0, "AudioStream0"));
    // Bound first, so a null source later means that the binding was dropped and not that it never
    // happened.
    ASSERT_EQ(t->GetStream(0).source, &live);
    int unknown = 0;
    // All bits set, eight printable characters, seven bytes of a real address, no bytes at all, an
    // address inside the live stream, and the address of an object that is no stream.
    const std::string cases[] = {std::string(8, '\xFF'), "12345678", AddressBytes(&live).substr(0, 7), std::string(),
                                 AddressBytes(reinterpret_cast<const char*>(&live) + 8), AddressBytes(t.get())};
    for (const std::string& bytes : cases) {
        P(0).data = bytes;
        t->UpdateViewFromModel(0);
        EXPECT_EQ(t->GetStream(0).source, nullptr) << ++unknown;
        // The clock counts nanoseconds and the period is in milliseconds. Widening to 64 bits
        // before multiplying keeps the product out of int range trouble: 2148 ms would already
        // overflow 32 bits.
        now += int64_t{t->GetTickPeriodMs()} * 1000000;
        t->timerCallback();
        // Without a source the timer stays at its waiting period, so the tracer goes on looking at
        // that pace.
        EXPECT_EQ(t->GetTickPeriodMs(), StreamFeedbackTracer::kWaitingMs);
        t->ReadStreams();  // reads nothing and does not crash
    }
    // A stream the controller no longer holds is dropped at the next tick.
    P(0).data = AddressBytes(&live);
    t->UpdateViewFromModel(0);
    ASSERT_EQ(t->GetStream(0).source, &live);
    // The stream is taken out of the lookup but kept alive in a local. Its address cannot be
    // reused meanwhile, so the source is dropped because the lookup no longer knows it.
    auto gone = std::move(lookup.streams.front());
    lookup.streams.clear();
    now += int64_t{t->GetTickPeriodMs()} * 1000000;
    // The parameter's bytes have not changed here; the tick alone must notice that the stream has
    // gone.
    t->timerCallback();
    EXPECT_EQ(t->GetStream(0).source, nullptr);
    EXPECT_EQ(t->GetTickPeriodMs(), StreamFeedbackTracer::kWaitingMs);
}

TEST_F(TracerTest, RingsOfDifferentFillStayAligned)
{
    FeedbackStream& a = lookup.Add(48000.0f);
    FeedbackStream& b = lookup.Add(48000.0f);
    StreamParam(0, &a);
    StreamParam(1, &b);
    // 3 s at 48 kHz over 100 columns: 1440 samples per column.
    auto t = Tracer("nb-audio-streams=\"2\"", Param(0, "AudioStream0") + Param(1, "AudioStream1"));
    ASSERT_FLOAT_EQ(t->GetSampleRate(), 48000.0f);
    // Ring a holds three whole columns (5000 / 1440 = 3.47) and ring b two (3000 / 1440 = 2.08).
    // Taking three from a would put the traces one column apart.
    WriteConstant(a, 5000, 1.0f);
    WriteConstant(b, 3000, 1.0f);
    t->ReadStreams();
    // 2880 taken from both: whole columns of what both hold.
    EXPECT_EQ(a.GetAvailable(), 5000u - 2880u);
    EXPECT_EQ(b.GetAvailable(), 3000u - 2880u);
    for (int s = 0; s < 2; ++s) {
        // Two columns were read, so 99 and 98 hold the signal and 97 still shows the default in
        // both traces.
        EXPECT_NEAR(t->ColumnValue(s, 99), 1.0f, 1e-5f) << s;
        EXPECT_NEAR(t->ColumnValue(s, 98), 1.0f, 1e-5f) << s;
        EXPECT_NEAR(t->ColumnValue(s, 97), 0.0f, 0.05f) << s;
    }
}

// Selected while hidden, the tracer starts its display afresh and drops what
// the rings gathered meanwhile at its next read; deselected, or selected on
// screen, it keeps both.
TEST_F(TracerTest, SelectedWhileHiddenTheDisplayStartsAfreshAndTheRingsAreDropped)
{
    struct Case
    {
        bool selected;
        bool dropped;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.selected);
        // The previous pass's tracer has already been destroyed at the end of its scope, so its
        // stream can go now.
        lookup.streams.clear();
        FeedbackStream& a = lookup.Add(48000.0f);
        StreamParam(0, &a);
        // 1440 samples per column.
        auto t = Tracer("nb-audio-streams=\"1\"", Param(0, "AudioStream0"));
        // Two columns' worth: after the read columns 98 and 99 show 1.0.
        WriteConstant(a, 2880, 1.0f);
        t->ReadStreams();
        ASSERT_NEAR(t->ColumnValue(0, 98), 1.0f, 1e-5f);
        WriteConstant(a, 2880, 1.0f);  // gathered while hidden
        // The tracer was never put on a desktop, so it counts as hidden, which is the condition
        // for starting afresh.
        ASSERT_FALSE(t->isShowing());
        t->SetSelected(c.selected);
        t->ReadStreams();
        // Zero in both cases, for different reasons: after a selection the two waiting columns are
        // thrown away, otherwise they are drawn.
        EXPECT_EQ(a.GetAvailable(), 0u);
        // One more column at a level of its own, 0.5, tells new data from old in the checks below.
        WriteConstant(a, 1440, 0.5f);
        t->ReadStreams();
        EXPECT_NEAR(t->ColumnValue(0, 99), 0.5f, 1e-5f);
        // The column before the newest: from before the selection, or the
        // fresh display's default.
        EXPECT_NEAR(t->ColumnValue(0, 98), c.dropped ? 0.0f : 1.0f, 1e-5f);
        // Kept, the display has four columns of 1.0 before the newest, at 95 to 98. Had the
        // gathered samples been lost, they would end at 97 and column 96 would show 0.
        EXPECT_NEAR(t->ColumnValue(0, 96), c.dropped ? 0.0f : 1.0f, 1e-5f);
    }
}

TEST_F(TracerTest, ValueColumnsTakeTheirComputingTypeAndInversion)
{
    FeedbackStream& a = lookup.Add(1000.0f);
    FeedbackStream& b = lookup.Add(1000.0f);
    FeedbackStream& c = lookup.Add(1000.0f);
    // Parameters 0, 1 and 2 get the streams a, b and c, the order of the ValStream roles below.
    for (int i = 0; i < 3; ++i)
        StreamParam(i, i == 0 ? &a : i == 1 ? &b : &c);
    // 1 s at 1 kHz over 10 columns: 100 samples per column; the rings hold
    // 0.2 s, two columns.
    auto t = Tracer("nb-val-streams=\"3\" nb-seconds-shown=\"1\" ValStream0-value-computing-type=\"min\" "
                    "ValStream1-value-computing-type=\"max\" ValStream2-invert=\"1\"",
                    Param(0, "ValStream0") + Param(1, "ValStream1") + Param(2, "ValStream2"), 10, 100);
    // Two equal ramps of 100 samples, one per column, each from 0.1 to 0.1 + 99 / 200 = 0.595. A
    // mean would give neither end, so the minimum and the maximum are told apart.
    std::vector<float> ramp;
    for (int i = 0; i < 200; ++i)
        ramp.push_back(0.1f + static_cast<float>(i % 100) / 200.0f);
    Write(a, ramp);
    Write(b, ramp);
    WriteConstant(c, 200, 0.25f);
    t->ReadStreams();
    // Columns 8 and 9 are the two that the 200 samples fill.
    for (int col = 8; col < 10; ++col) {
        EXPECT_NEAR(t->ColumnValue(0, col), 0.1f, 1e-5f) << col;    // "min"
        EXPECT_NEAR(t->ColumnValue(1, col), 0.595f, 1e-5f) << col;  // "max"
        EXPECT_NEAR(t->ColumnValue(2, col), 0.75f, 1e-5f) << col;   // inverted 0.25
    }
    // The older columns still show the default value.
    EXPECT_NEAR(t->ColumnValue(1, 5), 0.0f, 1e-5f);
    // Cleared, every trace shows its default value again.
    t->ClearDisplayBuffers();
    // The default is 0 for the inverted trace too: clearing does not turn it into 1.
    EXPECT_NEAR(t->ColumnValue(2, 9), 0.0f, 1e-5f);
}

// The audio thread writes the rings block by block at 48 kHz while the
// tracer's timer reads them: nothing is torn, and both streams stay aligned.
TEST_F(TracerTest, AProducerThreadAtFortyEightKilohertzKeepsTheStreamsAligned)
{
    FeedbackStream& a = lookup.Add(48000.0f);
    FeedbackStream& b = lookup.Add(48000.0f);
    StreamParam(0, &a);
    StreamParam(1, &b);
    auto t = Tracer("nb-val-streams=\"2\" nb-seconds-shown=\"0.25\"", Param(0, "ValStream0") + Param(1, "ValStream1"),
                    100, 100);
    std::atomic<bool> run{true};
    std::atomic<int> blocks{0};
    std::thread producer([&] {
        // 480 samples are 10 ms at 48 kHz, four columns of 120 samples each.
        std::vector<float> block(480);
        int64_t n = 0;
        auto next = std::chrono::steady_clock::now();
        while (run && blocks < 60) {
            // The value changes once per 120 samples and wraps after 100 steps, so a column holds
            // one constant value and misplaced samples show up as a wrong level.
            for (float& v : block)
                v = static_cast<float>((n++ / 120) % 100) / 100.0f;  // a staircase of 1-column steps
            // Ring a is written before ring b, so a read in between finds 480 more samples in a.
            // The tracer must then take no more than both rings hold.
            a.GetBuffer()->Write(block.data(), block.size());
            b.GetBuffer()->Write(block.data(), block.size());
            ++blocks;
            // The next time is counted from the last planned one and not from now, so late
            // wake-ups do not add up and the average rate stays at 48 kHz.
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });
    int reads = 0;
    // The limit on reads ends the loop even if the producer should stall.
    while (blocks < 60 && reads < 100000) {
        t->ReadStreams();
        ++reads;
        // Both rings receive the same samples, so the columns must agree after each read, also
        // when it falls between the two writes.
        for (int col = 0; col < 100; ++col)
            ASSERT_FLOAT_EQ(t->ColumnValue(0, col), t->ColumnValue(1, col)) << col;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run = false;
    // The join comes before the last read, so that read sees all that was written.
    producer.join();
    t->ReadStreams();
    // 0.25 s over 100 columns: 120 samples a column, one step of the
    // staircase each; the newest columns rise by 0.01 per column.
    const float newest = t->ColumnValue(0, 99);
    // The 60 blocks make 28800 samples or 240 steps. The last step is 239, a level of 0.39, so the
    // last ten columns rise from 0.30 to 0.39 and no wrap falls among them.
    EXPECT_NEAR(t->ColumnValue(0, 98), newest - 0.01f, 1e-4f);
    EXPECT_NEAR(t->ColumnValue(0, 90), newest - 0.09f, 1e-4f);
}

// The follower draws "env-follower-out" as its audio stream and "threshold"
// as its value stream; "audio-in" is a known role that feeds no stream, and
// no role sets the threshold level.
TEST_F(TracerTest, TheEnvelopeFollowerBindsItsOutputAsAudioAndItsThresholdAsValue)
{
    FeedbackStream& out = lookup.Add(48000.0f);
    FeedbackStream& threshold = lookup.Add(48000.0f);
    FeedbackStream& input = lookup.Add(48000.0f);
    StreamParam(0, &out);
    StreamParam(1, &threshold);
    StreamParam(2, &input);
    struct Case
    {
        std::string params;
    };
    // The same roles in two orders, the second with a role that feeds no stream: binding must go
    // by title and not by position.
    const Case cases[] = {
        {Param(0, "env-follower-out") + Param(1, "threshold")},
        {Param(1, "threshold") + Param(2, "audio-in") + Param(0, "env-follower-out")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        std::unique_ptr<EnvFollowerVisualizer> v(EnvFollowerVisualizer::Create(
            nodes.Node("<env-follower-visualizer>" + c.params + "</env-follower-visualizer>"), "env", shared, &lookup));
        v->setBounds(0, 0, 100, 100);
        v->UpdateChildrenBounds();
        v->UpdateAfterChildrenLoading();
        // Updates for the bound parameters, for one the widget does not use and for an id of -1;
        // none of them may move the threshold level.
        for (const int id : {0, 1, 2, 3, -1})
            v->UpdateViewFromModel(id);
        EXPECT_EQ(v->GetThresholdLevel(), 0.0f);
        EXPECT_FLOAT_EQ(v->GetSecondsShown(), 4.0f);
        // Fatal, because the checks below take the streams at index 0 and 1.
        ASSERT_EQ(v->GetStreamCount(), 2);
        EXPECT_EQ(v->GetAudioStreamCount(), 1);
        EXPECT_EQ(v->GetStream(0).source, &out);
        EXPECT_EQ(v->GetStream(1).source, &threshold);
        // Both streams are read.
        ScopeFixture::WriteConstant(out, 4800, 0.5f);
        // Four seconds over 100 columns are 1920 samples a column, so 4800 samples fill two whole
        // columns and the newest can be checked.
        ScopeFixture::WriteConstant(threshold, 4800, 0.25f);
        v->ReadStreams();
        EXPECT_NEAR(v->ColumnValue(0, 99), 0.5f, 1e-4f);
        EXPECT_NEAR(v->ColumnValue(1, 99), 0.25f, 1e-4f);
    }

    // A threshold that is no stream is refused like any stream parameter.
    P(3).dataSize = 0;
    const std::string refused = ErrorOf([&] {
        std::unique_ptr<EnvFollowerVisualizer> v(EnvFollowerVisualizer::Create(
            nodes.Node("<env-follower-visualizer>" + Param(0, "env-follower-out") + Param(3, "threshold") +
                       "</env-follower-visualizer>"),
            "env", shared, &lookup));
    });
    EXPECT_NE(refused.find("param must be a stream data."), std::string::npos) << refused;

    // A level parameter in dB, once one of the widget's parameters is made
    // the level: -6 dB is half the height.
    P(4).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(-60.0f, 0.0f, 1, 0.0f);
    // The normalised 0.9 on a range of -60 to 0 dB is -6 dB, a gain of about 0.501.
    P(4).value = 0.9f;
    std::unique_ptr<EnvFollowerVisualizer> bound(EnvFollowerVisualizer::Create(
        nodes.Node("<env-follower-visualizer>" + Param(0, "env-follower-out") + Param(1, "threshold") +
                   Param(4, "audio-in") + "</env-follower-visualizer>"),
        "env", shared, &lookup));
    // The first update changes nothing, because parameter 4 is not yet named as the level. After
    // SetThresholdParam the same call takes effect, so it is the naming that makes the difference.
    bound->UpdateViewFromModel(4);
    EXPECT_EQ(bound->GetThresholdLevel(), 0.0f);
    bound->SetThresholdParam(4);
    bound->UpdateViewFromModel(4);
    EXPECT_NEAR(bound->GetThresholdLevel(), std::pow(10.0f, -6.0f / 20.0f), 1e-4f);
}

// ---------------------------------------------------------------- oscilloscope

class OscilloscopeTest : public ScopeFixture
{
protected:
    // Parameter 0 must be set by the test before this call. Parameter 1 holds one 32-bit float per
    // slot, all zero at first, which means no sounding note.
    std::unique_ptr<Oscilloscope> Scope(int frequencySlots = 4)
    {
        P(1).dataSize = 4 * frequencySlots;
        P(1).data = std::string(static_cast<std::size_t>(4 * frequencySlots), '\0');
        std::unique_ptr<Oscilloscope> s(Oscilloscope::Create(
            nodes.Node("<oscilloscope><multiple_params param=\"p0\"/><multiple_params param=\"p1\"/></oscilloscope>"),
            "osc", shared, &lookup, false));
        s->setBounds(0, 0, 200, 100);
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        return s;
    }
    void Frequencies(Oscilloscope& s, std::vector<float> f)
    {
        // Unused slots are filled with zeros and the block keeps its declared size; more values
        // than slots would be cut off.
        f.resize(static_cast<std::size_t>(P(1).dataSize / 4), 0.0f);
        P(1).data.assign(reinterpret_cast<const char*>(f.data()), f.size() * 4);
        s.UpdateViewFromModel(1);
    }
};

TEST_F(OscilloscopeTest, ThePeriodComesFromTheSoundingNotes)
{
    StreamParam(0, nullptr);
    auto s = Scope();
    // Before any frequency: 20 ms, 882 samples at 44.1 kHz, threshold 1768.
    EXPECT_FLOAT_EQ(s->GetPeriod(), 0.02f);
    // 0.02 s times 44100 is 882 samples, and the threshold is twice that plus 4.
    EXPECT_EQ(s->GetSamplesPerPeriod(), 882);
    EXPECT_EQ(s->GetHistoryThreshold(), 1768);
    struct Case
    {
        std::vector<float> frequencies;
        int samples;  // at 44.1 kHz
    };
    // 440 Hz gives 44100 / 440 = 100.2, so 100 samples. 10 Hz would need 0.1 s and is cut to 0.08
    // s, 3528 samples. Zero and negative entries are passed over, so the last case equals the
    // first.
    const Case cases[] = {{{440.0f}, 100},          {{100.0f, 150.0f}, 2939}, {{150.0f, 100.0f, 150.0f}, 2939},
                          {{10.0f}, 3528},           {{30.0f, 20.0f}, 3528}, {{0.0f, -5.0f, 440.0f}, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencies.front());
        s->ComputePeriod();  // no effect without frequencies
        const auto period = Oscilloscope::PeriodOf(c.frequencies);
        // Fatal, since the next line reads the optional's value.
        ASSERT_TRUE(period.has_value());
        EXPECT_LE(*period, 0.08f);
        EXPECT_EQ(static_cast<int>(std::floor(*period * 44100.0f)), c.samples);
    }
    // With no positive frequency there is no period at all, rather than a zero one that callers
    // would have to catch.
    EXPECT_FALSE(Oscilloscope::PeriodOf({0.0f, -1.0f}).has_value());
    // Frequencies arrive as data; the period follows while shown.
    Frequencies(*s, {440.0f});
    // The widget is not on a desktop here, so the test asks for the new period itself.
    s->ComputePeriod();
    EXPECT_EQ(s->GetSamplesPerPeriod(), 100);
}

TEST_F(OscilloscopeTest, TheTriggerIsAtZeroForNearSilenceAndAtTheMidpointOfAOneSidedSignal)
{
    StreamParam(0, nullptr);
    auto s = Scope();
    struct Case
    {
        std::vector<float> history;
        float trigger;
    };
    // The fraction is interpolated between two samples. In the first case zero lies 0.0002 / 0.001
    // = 0.2 past index 2; the midpoint of the extremes, 0.00015, would give 2.35 instead. In the
    // third, 0.5 lies halfway from 0.4 to 0.6.
    const Case cases[] = {
        {{0.0005f, -0.0005f, -0.0002f, 0.0008f, 0.0f}, 2.2f},  // threshold 0, rising between 2 and 3
        {{-0.5f, -0.25f, 0.25f, 0.5f}, 1.5f},                   // through zero
        {{0.2f, 0.4f, 0.6f, 0.8f, 0.2f}, 1.5f},                 // one-sided: the midpoint 0.5
        {{0.5f, 0.5f, 0.5f}, 0.0f},                             // no crossing: from index 0
    };
    for (const Case& c : cases) {
        // The history is replaced directly, so the trigger search is tested without a stream or a
        // timer.
        s->History() = c.history;
        EXPECT_NEAR(s->FindTrigger(), c.trigger, 1e-4f);
    }
}

TEST_F(OscilloscopeTest, FewerThanTwoParametersOrFrequenciesThatAreNotDataAreRefused)
{
    // Create hands over a raw pointer that the caller owns. The delete matters only if the refusal
    // fails to come, as the widget would leak then.
    const std::string one =
        ErrorOf([&] { delete Oscilloscope::Create(nodes.Node("<oscilloscope param=\"p0\"/>"), "osc", shared, &lookup, false); });
    EXPECT_NE(one.find("needs a stream parameter and a frequencies parameter"), std::string::npos) << one;
    // A fresh parameter carries no data, so the frequencies are refused although two parameters
    // are given.
    P(1) = SliderTest::Param{};
    const std::string notData = ErrorOf([&] {
        delete Oscilloscope::Create(
            nodes.Node("<oscilloscope><multiple_params param=\"p0\"/><multiple_params param=\"p1\"/></oscilloscope>"),
            "osc", shared, &lookup, true);
    });
    // The text is matched letter by letter, spelling included; changing the message means changing
    // it here too.
    EXPECT_NE(notData.find("Paremeter used for frequencies data is not a data."), std::string::npos) << notData;
}

TEST_F(OscilloscopeTest, AStreamIsReadByTheElapsedTimeAndAPeriodIsBuiltFromTheTrigger)
{
    FeedbackStream& stream = lookup.Add(44100.0f);
    StreamParam(0, &stream);
    auto s = Scope();
    // The update looks up the stream behind parameter 0. Once bound, the timer runs at the refresh
    // period instead of the waiting one.
    s->UpdateViewFromModel(0);
    ASSERT_TRUE(s->IsBound());
    EXPECT_EQ(s->GetTickPeriodMs(), Oscilloscope::kRefreshMs);
    Frequencies(*s, {441.0f});
    std::vector<float> sine(8820);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2.0f * juce::MathConstants<float>::pi * 441.0f * static_cast<float>(i) / 44100.0f);
    // 0.2 s of samples wait in the ring, ten times what one 20 ms tick takes, so the history's
    // size below shows the elapsed time and not the ring's fill.
    stream.GetBuffer()->Write(sine.data(), sine.size());
    // 20 ms bring 882 samples, not yet above the threshold of 2 x 882 + 4.
    now += 20'000'000;
    s->timerCallback();
    EXPECT_EQ(s->History().size(), 882u);
    EXPECT_EQ(s->GetDisplayBuilds(), 0);
    now += 20'000'000;
    // Two ticks bring 1764 samples, still four short of the threshold of 1768.
    s->timerCallback();
    EXPECT_EQ(s->History().size(), 1764u);
}

// Over silence a shown oscilloscope draws one period and then rests;
// selected, it draws the next one all the same, once.
TEST_F(OscilloscopeTest, SelectedItDrawsThePeriodOverSilenceAgain)
{
    StreamParam(0, nullptr);
    auto s = Scope();
    s->setVisible(true);
    // isShowing needs a visible component on the desktop; without it Refresh would be tested on a
    // hidden scope.
    s->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    ASSERT_TRUE(s->isShowing());
    auto silence = [&] {
        // 4000 zeros are well above the threshold of 1768, so the history is long enough for a
        // period each time. Whether one is built then depends on the silence alone.
        s->History().assign(4000, 0.0f);
        s->Refresh();
        return s->GetDisplayBuilds();
    };
    // The first silent period is drawn, so that the flat line replaces what was there; the second
    // call finds nothing new and the count stays.
    ASSERT_EQ(silence(), 1);
    EXPECT_EQ(silence(), 1);
    s->SetSelected(false);
    EXPECT_EQ(silence(), 1);
    // Selecting allows one more build, and the call after it rests again. Deselecting just before
    // had no such effect.
    s->SetSelected(true);
    EXPECT_EQ(silence(), 2);
    EXPECT_EQ(silence(), 2);
    // Taken off the desktop before the scope is destroyed at the end of the test.
    s->removeFromDesktop();
}

// ------------------------------------------------------------ free phase

class FreePhaseTest : public ScopeFixture
{
protected:
    // Parameter 0 holds a single frequency of 440 Hz. Parameter 1, the stream, is left to the test
    // and must be set before the call.
    std::unique_ptr<RemanenceOscilloscope> Scope(const std::string& attributes = "")
    {
        P(0).dataSize = 4;
        const float f = 440.0f;
        P(0).data.assign(reinterpret_cast<const char*>(&f), 4);
        std::unique_ptr<RemanenceOscilloscope> s(RemanenceOscilloscope::Create(
            nodes.Node("<remanence-oscilloscope " + attributes +
                       "><multiple_params param=\"p0\" title=\"Frequencies\"/><multiple_params param=\"p1\" "
                       "title=\"Stream\"/></remanence-oscilloscope>"),
            "rem", shared, &lookup));
        s->setBounds(0, 0, 200, 100);
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        return s;
    }
};

TEST_F(FreePhaseTest, APeriodBufferOf109SamplesAt48kHzAnd440HzTakesTheNewestWholePeriod)
{
    FeedbackStream& stream = lookup.Add(48000.0f);
    StreamParam(1, &stream);
    auto s = Scope();
    EXPECT_FLOAT_EQ(s->GetFrequency(), 440.0f);
    EXPECT_NEAR(s->GetSamplesPerPeriod(), 109.0909f, 1e-3f);
    // The buffer holds the whole samples of a period; the fraction of 0.0909 is carried along as
    // the phase remainder.
    ASSERT_EQ(s->GetPeriodBufferSize(), 109u);
    // Each sample's value is its own index, so the values in the period buffer tell where in the
    // stream it was read.
    std::vector<float> ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    Write(stream, ramp);
    ASSERT_TRUE(s->ReadStream());
    // 9 whole periods wait: 8 are skipped (872.7 samples), the 9th is taken.
    EXPECT_FLOAT_EQ(s->GetPeriodBuffer().Values().front(), 872.0f);
    EXPECT_FLOAT_EQ(s->GetPeriodBuffer().Values().back(), 980.0f);
    // Skipping 8 periods ends at 872.727, which leaves 0.7273, and the period taken adds its own
    // 0.0909. Without this carry the trace would drift by a fraction of a sample each period.
    EXPECT_NEAR(s->GetPhaseRemainder(), 0.7273f + 0.0909f, 1e-3f);
    // Samples 0 to 980 are used up, 981 of 1000. The 19 left are less than a period, so the next
    // read reports nothing new.
    EXPECT_EQ(stream.GetAvailable(), 19u);
    EXPECT_FALSE(s->ReadStream());
}

TEST_F(FreePhaseTest, SilenceIsAFlatLineAndAnAmplitudeOfTwoReachesHalfTheHeight)
{
    FeedbackStream& stream = lookup.Add(48000.0f);
    StreamParam(1, &stream);
    auto s = Scope();
    // A padding of 0.4 at top and bottom leaves 100 - 80 = 20 pixels for the trace.
    const float H = 100.0f, drawable = H - 2 * 0.4f * H;  // the remanence padding is 0.4
    s->ComputeDisplayPoints();
    // Silence gives a peak of 0.05 and not 0, so scaling by the peak has a lower limit and the
    // flat line stays in the middle.
    EXPECT_FLOAT_EQ(s->GetPeak(), 0.05f);
    for (const auto& p : s->GetDisplayPoints())
        EXPECT_FLOAT_EQ(p.y, H / 2);
    // Narrower than the period: each column is the mean of its samples.
    s->setBounds(0, 0, 100, 100);
    s->UpdateChildrenBounds();
    std::vector<float> square(110);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i < 55 ? 2.0f : -2.0f;
    Write(stream, square);
    ASSERT_TRUE(s->ReadStream());
    s->ComputeDisplayPoints();
    EXPECT_FLOAT_EQ(s->GetPeak(), 2.0f);
    // Component rows grow downwards, so the highest point is the smallest y. The search starts
    // from the bottom edge.
    float highest = H;
    for (const auto& p : s->GetDisplayPoints())
        highest = std::min(highest, p.y);
    // A quarter of the 20 drawable pixels is 5, so the top of the square wave lies at y = 45.
    EXPECT_NEAR(H / 2 - highest, drawable / 4, 1e-3f);
}

TEST_F(FreePhaseTest, RemanenceGroupsAndPadding)
{
    StreamParam(1, nullptr);
    struct Case
    {
        std::string attributes;
        int groups;
    };
    // The number of groups is held between 1 and 4: 10 gives 4, 0 gives 1, and 4 is also the
    // default.
    const Case cases[] = {{"nb-remanence=\"10\"", 4}, {"", 4}, {"nb-remanence=\"2\"", 2}, {"nb-remanence=\"0\"", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Scope(c.attributes)->GetGroups(), c.groups) << c.attributes;
    // The result is 0.4, the same padding that the flat-line test above relies on without the
    // attribute. A value out of range is refused all the same.
    EXPECT_FLOAT_EQ(Scope("y-relative-padding=\"0.2\"")->GetPadding(), 0.4f);
    const std::string error = ErrorOf([&] { Scope("y-relative-padding=\"0.6\""); });
    EXPECT_NE(error.find("QuirvelOscilloscope: y-relative-padding attribute value must be 0 <= x < 0.5, but is instead "
                         "0.600000"),
              std::string::npos)
        << error;
    // Fewer than two parameters.
    const std::string one = ErrorOf([&] {
        // Calls Create directly, because the helper writes both parameters into the element.
        delete RemanenceOscilloscope::Create(nodes.Node("<remanence-oscilloscope><multiple_params param=\"p1\" "
                                                        "title=\"Stream\"/></remanence-oscilloscope>"),
                                             "rem", shared, &lookup);
    });
    EXPECT_NE(one.find("needs a Frequencies and a Stream parameter"), std::string::npos) << one;
}

TEST_F(FreePhaseTest, OlderPeriodsFadeTowardsTheNewest)
{
    FeedbackStream& stream = lookup.Add(48000.0f);
    StreamParam(1, &stream);
    auto s = Scope("nb-remanence=\"1\"");
    // 110 samples cover one period of 109.09. The one left over joins the next 110, which leaves
    // enough for the second period as well.
    WriteConstant(stream, 110, 1.0f);
    ASSERT_TRUE(s->ReadStream());
    s->AdvanceHistory();
    // Point 100 is the middle of the 200 pixel width. A constant positive signal lies above the
    // centre line at y = 50.
    const float newest = s->GetList(0)[100].y;
    EXPECT_LT(newest, 50.0f);
    // List 1 takes the newest period from list 0 the next time.
    WriteConstant(stream, 110, 1.0f);
    ASSERT_TRUE(s->ReadStream());
    s->AdvanceHistory();
    // The same constant is sent twice, so the older list must show the height the newest had
    // before, and the newest must not have moved.
    EXPECT_NEAR(s->GetList(1)[100].y, newest, 1e-3f);
    EXPECT_FLOAT_EQ(s->GetList(0)[100].y, newest);
}

// ------------------------------------------------------------ feedback tracer

class FeedbackTracerTest : public ScopeFixture
{
protected:
    // Without a history size in the attributes the data size also decides the history's length, so
    // tests of that case pass their own.
    std::unique_ptr<FeedbackTracer> Tracer(const std::string& attributes, int dataSize = 16)
    {
        P(0).dataSize = dataSize;
        std::unique_ptr<FeedbackTracer> t(
            FeedbackTracer::Create(nodes.Node("<feedbacktracer param=\"p0\" " + attributes + "/>"), "fb", shared));
        t->setBounds(0, 0, 100, 50);
        t->UpdateChildrenBounds();
        t->UpdateAfterChildrenLoading();
        return t;
    }
    // The block may be longer or shorter than the declared data size: its length follows the
    // values given.
    void Send(FeedbackTracer& t, const std::vector<float>& values)
    {
        P(0).data.assign(reinterpret_cast<const char*>(values.data()), values.size() * 4);
        t.UpdateViewFromModel(0);
    }
};

TEST_F(FeedbackTracerTest, TheHistoryKeepsTheNewestValuesInSegmentsOfAtMostEight)
{
    auto t = Tracer("feedback-history-size=\"40\"");
    std::vector<float> ramp;
    for (int i = 0; i < 50; ++i)
        ramp.push_back(static_cast<float>(i) / 100.0f);
    // 50 values meet a history of 40, so the first ten are dropped and 0.10 to 0.49 remain.
    Send(*t, ramp);
    EXPECT_EQ(t->GetReceivedCount(), 40u);
    float total = 0;
    // An entry is a pair of a count and the value shown for that many samples; the counts must add
    // up to the history size exactly.
    for (const auto& [count, value] : t->GetHistory()) {
        EXPECT_LE(count, 8.0f);
        total += count;
    }
    EXPECT_FLOAT_EQ(total, 40.0f);
    // The newest value is the last entry, 49 / 100, untouched by averaging with older ones.
    EXPECT_FLOAT_EQ(t->GetHistory().back().second, 0.49f);
    // A block larger than the history: only its newest values, the front cut
    // inside a segment.
    std::vector<float> big;
    for (int i = 0; i < 100; ++i)
        big.push_back(static_cast<float>(i % 50) / 50.0f);
    Send(*t, big);
    EXPECT_EQ(t->GetReceivedCount(), 40u);
    // The last value sent is (99 % 50) / 50 = 0.98.
    EXPECT_NEAR(t->GetHistory().back().second, 0.98f, 1e-6f);
}

TEST_F(FeedbackTracerTest, AConstantInputStopsAskingForFramesOnceTheHistoryIsFull)
{
    auto t = Tracer("feedback-history-size=\"32\"");
    Send(*t, std::vector<float>(16, 0.5f));
    // Two blocks of 16 fill the history of 32, so from here on another equal block leaves the
    // picture as it is.
    Send(*t, std::vector<float>(16, 0.5f));
    const int requests = t->GetFrameRequests();
    EXPECT_FLOAT_EQ(t->GetConstantValue(), 0.5f);
    Send(*t, std::vector<float>(16, 0.5f));
    // A third equal block must not ask for a frame, while a single differing block asks for
    // exactly one.
    EXPECT_EQ(t->GetFrameRequests(), requests);
    Send(*t, std::vector<float>(16, 0.25f));
    EXPECT_EQ(t->GetFrameRequests(), requests + 1);
}

TEST_F(FeedbackTracerTest, ByteDataAt255ReachesTheTopAndTheNewestValueSitsAtTheRight)
{
    auto t = Tracer("feedback-data-type=\"byte\" bipolar=\"1\" line-thickness=\"0\"", 4);
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    P(0).data = std::string("\x00\x80\xFF\xFF", 4);
    t->UpdateViewFromModel(0);
    // No history size is set, so it follows from the data: four bytes, one value each.
    EXPECT_EQ(t->GetHistorySize(), 4u);
    const std::vector<float> v = t->Vertices(100.0f, 50.0f);
    ASSERT_GE(v.size(), 4u);
    // The vertices are pairs of x and y, so index 1 is the height of the first, oldest point.
    EXPECT_FLOAT_EQ(v[1], 0.0f);                 // byte 0 at the bottom
    EXPECT_FLOAT_EQ(t->ValueToHeight(1.0f, 50.0f), 50.0f);  // byte 255 at the top
    // Bytes are scaled by 255 and not by 256, so the largest one reaches exactly 1.0.
    EXPECT_FLOAT_EQ(t->GetHistory().back().second, 1.0f);
    // "SetUnipolar" 0 switches to bipolar.
    ASSERT_TRUE(t->Invoke<void(int)>("SetUnipolar", 1));
    EXPECT_FALSE(t->IsBipolar());
    ASSERT_TRUE(t->Invoke<void(int)>("SetUnipolar", 0));
    EXPECT_TRUE(t->IsBipolar());
}

// Bound to another parameter, the trace starts over: the old parameter's
// values are neither kept nor drawn, and the new one's fill it from the right.
TEST_F(FeedbackTracerTest, RebindingTheParameterEmptiesTheHistory)
{
    auto t = Tracer("feedback-history-size=\"32\"");
    Send(*t, std::vector<float>(16, 0.5f));
    ASSERT_EQ(t->GetReceivedCount(), 16u);
    ASSERT_GT(t->GetShownPointCount(), 0u);

    // Parameter 1 has a size but no bytes, so the history must empty on the rebinding itself and
    // not when new data arrives.
    P(1).dataSize = 16;  // no block yet
    ASSERT_TRUE(t->Invoke<void(int, int)>("SetParamIdForIndex", 0, 1));
    EXPECT_TRUE(t->GetHistory().empty());
    EXPECT_EQ(t->GetReceivedCount(), 0u);
    EXPECT_EQ(t->GetShownPointCount(), 0u);

    const std::vector<float> values(16, 0.25f);
    P(1).data.assign(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    // The update now carries the new parameter's id; the tracer accepts it because index 0 points
    // there.
    t->UpdateViewFromModel(1);
    EXPECT_EQ(t->GetReceivedCount(), 16u);
    for (const auto& [count, value] : t->GetHistory())
        EXPECT_FLOAT_EQ(value, 0.25f);
    // The values in the newest half: the line starts at the middle.
    const std::vector<float> v = t->Vertices(100.0f, 50.0f);
    ASSERT_GE(v.size(), 2u);
    // 16 values in a history of 32 cover the right half of 100 pixels, so the first x is 50.
    // Traces fill from the right even when the history is part empty.
    EXPECT_FLOAT_EQ(v[0], 50.0f);

    // A block selector rebinds the entry itself: the same parameter keeps
    // the trace, another one starts it over.
    t->SetParamIdAt(0, 1);
    // Setting the id it already has is no rebinding, so the 16 values stay; a different id clears
    // them at once.
    EXPECT_EQ(t->GetReceivedCount(), 16u);
    P(2).dataSize = 16;
    t->SetParamIdAt(0, 2);
    EXPECT_EQ(t->GetReceivedCount(), 0u);
    EXPECT_EQ(t->GetShownPointCount(), 0u);
}

TEST_F(FeedbackTracerTest, GridCountsOf255OrMoreAndUnknownDataTypesAreRefused)
{
    // Both ends of the range from 1 to 254 are tried, and the message must name the attribute and
    // repeat the value given.
    const std::pair<std::string, std::string> cases[] = {
        {"horizontal-grid=\"255\"", "horizontal-grid must be 1 to 254, not 255"},
        {"vertical-grid=\"100000\"", "vertical-grid must be 1 to 254, not 100000"},
        {"horizontal-grid=\"0\"", "horizontal-grid must be 1 to 254, not 0"},
        {"feedback-data-type=\"double\"", "fb: feedback-data-type unknown: double"},
    };
    for (const auto& errorCase : cases) {
        // Plain names, not a structured binding: the lambda captures them.
        const std::string& attributes = errorCase.first;
        const std::string& error = errorCase.second;
        const std::string got = ErrorOf([&] { Tracer(attributes); });
        EXPECT_NE(got.find(error), std::string::npos) << attributes << ": " << got;
    }
    auto t = Tracer("horizontal-grid=\"12\"");
    // Twelve divisions have 13 lines, both edges included. The lines at the quarters, 0, 3, 6, 9
    // and 12, are drawn at full strength and those between at 0.35.
    const float expected[] = {1, 0.35f, 0.35f, 1, 0.35f, 0.35f, 1, 0.35f, 0.35f, 1, 0.35f, 0.35f, 1};
    for (uint64_t i = 0; i <= 12; ++i)
        EXPECT_FLOAT_EQ(t->GridAlpha(i), expected[i]) << i;
    // 254 is the largest count accepted, one below the refused 255.
    EXPECT_EQ(ErrorOf([&] { Tracer("horizontal-grid=\"254\""); }), "no error");
}

// ---------------------------------------------------------------- the real builder

class ScopeBuilderTest : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderTest::BuilderFixture::SetUp();
        // The base set-up comes first because it makes the builder. The elements and the stream
        // lookup must be in place before a Build, which creates the widgets from them.
        RegisterScopeElements(builder->GetElementRegistry());
        builder->SetFeedbackStreamLookup(&lookup);
        for (int id : {4, 5}) {
            builder->AddParam(id, id == 4 ? "Out" : "Freqs", {}, 0.0f);
            // Eight bytes fit a stream's address for one parameter and two frequencies for the
            // other.
            builder->params[id].dataSize = 8;
        }
    }
    TestLookup lookup;
};

TEST_F(ScopeBuilderTest, TheScopeElementsBuildTheirWidgets)
{
    // All the widgets share the same two parameters. The lookup holds no stream here, so they are
    // built waiting and unbound.
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<streamfeedbacktracer title=\"tracer\" x=\"0\" y=\"0\" w=\"100\" h=\"50\" nb-audio-streams=\"1\">"
                      "<multiple_params param=\"Out\" title=\"AudioStream0\"/></streamfeedbacktracer>"
                      "<env-follower-visualizer title=\"env\" x=\"0\" y=\"50\" w=\"100\" h=\"50\">"
                      "<multiple_params param=\"Out\" title=\"env-follower-out\"/>"
                      "<multiple_params param=\"Out\" title=\"threshold\"/></env-follower-visualizer>"
                      "<oscilloscope title=\"osc\" x=\"100\" y=\"0\" w=\"100\" h=\"50\">"
                      "<multiple_params param=\"Out\"/><multiple_params param=\"Freqs\"/></oscilloscope>"
                      "<opengl_oscilloscope title=\"glosc\" x=\"100\" y=\"50\" w=\"100\" h=\"50\" zoom=\"2\">"
                      "<multiple_params param=\"Out\"/><multiple_params param=\"Freqs\"/></opengl_oscilloscope>"
                      "<remanence-oscilloscope title=\"rem\" x=\"200\" y=\"0\" w=\"100\" h=\"50\">"
                      "<multiple_params param=\"Freqs\" title=\"Frequencies\"/>"
                      "<multiple_params param=\"Out\" title=\"Stream\"/></remanence-oscilloscope>"
                      "<feedbacktracer title=\"fb\" x=\"200\" y=\"50\" w=\"100\" h=\"50\" param=\"Out\"/>"
                      "</components></rootnode>"))
        << Error();
    // The casts check the exact kind behind each title, so an element registered for the wrong
    // widget is caught.
    EXPECT_NE(dynamic_cast<StreamFeedbackTracer*>(Comp("tracer")), nullptr);
    EXPECT_NE(dynamic_cast<EnvFollowerVisualizer*>(Comp("env")), nullptr);
    EXPECT_NE(dynamic_cast<Oscilloscope*>(Comp("osc")), nullptr);
    EXPECT_NE(dynamic_cast<OpenGLOscilloscope*>(Comp("glosc")), nullptr);
    EXPECT_NE(dynamic_cast<RemanenceOscilloscope*>(Comp("rem")), nullptr);
    EXPECT_NE(dynamic_cast<FeedbackTracer*>(Comp("fb")), nullptr);
    const auto standIns = builder->StandInElementNames();
    for (const char* name : {"streamfeedbacktracer", "env-follower-visualizer", "oscilloscope", "opengl_oscilloscope",
                             "remanence-oscilloscope", "feedbacktracer"})
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;
}

// The information lines take the text colour of the GUI description, grey
// without one.
TEST_F(ScopeBuilderTest, TheOscilloscopeWritesItsInformationInItsTextColour)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<oscilloscope title=\"red\" x=\"0\" y=\"0\" w=\"320\" h=\"80\" text-color=\"ffff2020\">"
                      "<multiple_params param=\"Out\"/><multiple_params param=\"Freqs\"/></oscilloscope>"
                      "<oscilloscope title=\"grey\" x=\"0\" y=\"80\" w=\"320\" h=\"80\">"
                      "<multiple_params param=\"Out\"/><multiple_params param=\"Freqs\"/></oscilloscope>"
                      "</components></rootnode>"))
        << Error();
    // Red is set by the attribute; grey, ffaaaaaa, is what a scope without the attribute must use.
    const std::pair<const char*, juce::Colour> cases[] = {{"red", juce::Colour(0xffff2020)},
                                                           {"grey", juce::Colour(0xffaaaaaa)}};
    for (const auto& [title, colour] : cases) {
        SCOPED_TRACE(title);
        auto* scope = dynamic_cast<Oscilloscope*>(Comp(title));
        ASSERT_NE(scope, nullptr);
        EXPECT_EQ(scope->GetTextDrawable().GetTextColour(), colour);
        // The image starts cleared and transparent, so pixels in the text colour can come from the
        // painting alone.
        juce::Image image(juce::Image::ARGB, 320, 80, true);
        juce::Graphics g(image);
        scope->PaintContent(g);
        // The text's full-strength pixels are the colour itself.
        int inColour = 0;
        // Exact matches are counted because smoothed edge pixels are blends of the colour. More
        // than 20 full ones in the area at the top left show that text was really written, without
        // fixing its font or wording.
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 310; ++x)
                inColour += image.getPixelAt(x, y) == colour ? 1 : 0;
        EXPECT_GT(inColour, 20);
    }
}

TEST_F(ScopeBuilderTest, AScopeFaultFailsTheBuild)
{
    // The refusal raised by the widget must not escape the builder: Build returns false and the
    // message can be read from Error.
    EXPECT_FALSE(Build("<rootnode><components><feedbacktracer title=\"fb\" x=\"0\" y=\"0\" w=\"100\" h=\"50\" "
                       "param=\"Out\" vertical-grid=\"255\"/></components></rootnode>"));
    EXPECT_NE(Error().find("vertical-grid must be 1 to 254"), std::string::npos) << Error();
}

}  // namespace
}  // namespace ScopeTest
