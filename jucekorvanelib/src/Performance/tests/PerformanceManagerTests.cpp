// The performance recorder: its wait-free queues, the histories the thread
// fills, named values, recordings and the JSON dump read back as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "basictools/Log.h"
#include "jucekorvanelib/Performance/PerformanceManagerImpl.h"
#include "jucekorvanelib/Performance/PerformanceManagersThread.h"
#include "testsupport/AllocationCounter.h"

using namespace Korvane::JuceKorvaneLib::Performance;

namespace {

// Collects the log's lines so that tests can count messages.
struct Sink : CLog::Output
{
    std::vector<std::string> lines;
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
    // Counts lines containing the text, not occurrences: two hits in one line count once.
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// The main slot gets twice the total and the fourth slot four times, so a mixed-up column shows in
// the results; slots A and B stay 0.
AudioMeasure Block(float totalMs, uint16_t samples, float rate)
{
    AudioMeasure m;
    m.totalMs = totalMs;
    m.mainSlotUsPerSample = totalMs * 2.0f;
    m.slotAUsPerSample = 0.0f;
    m.slotBUsPerSample = 0.0f;
    m.fourthSlotUsPerSample = totalMs * 4.0f;
    m.sampleCount = samples;
    m.secondCount = 1;
    m.sampleRate = rate;
    return m;
}

// Six consecutive values from `base`, so renderFrame is base + 1. The GPU time is separate and 0
// by default, which keeps a frame from counting as the first paint.
RenderStatistics Frame(float base, float gpu = 0.0f)
{
    return RenderStatistics{base, base + 1, base + 2, base + 3, base + 4, base + 5, gpu};
}

// The thread starts with the first recorder; a loaded machine may take a while.
bool WaitUntilRunning(IPerformanceManager& recorder)
{
    // Polls up to 20,000 times with a millisecond's sleep, so about 20 seconds or more pass before
    // it gives up.
    for (int i = 0; i < 20000 && !recorder.IsThreadRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return recorder.IsThreadRunning();
}

// Throws on malformed text, so every dump read through it is also checked for valid JSON.
nlohmann::json Parse(const std::string& text)
{
    return nlohmann::json::parse(text);
}

// Returns a reference into `doc`. A temporary document is fine only within the same full
// expression, as in TestOf(Parse(...)).at("name").
const nlohmann::json& TestOf(const nlohmann::json& doc)
{
    return doc.at("testSuites").at(0).at("tests").at(0);
}

// In document order, which lets tests check the sequence of points as well as their presence.
std::vector<std::string> PointNames(const nlohmann::json& doc)
{
    std::vector<std::string> names;
    for (const auto& point : TestOf(doc).at("dataPoints"))
        names.push_back(point.at("name").get<std::string>());
    return names;
}

// Points into `doc`, which must outlive the result; null if no point has that name.
const nlohmann::json* Point(const nlohmann::json& doc, const std::string& name)
{
    for (const auto& point : TestOf(doc).at("dataPoints"))
        if (point.at("name") == name)
            return &point;
    return nullptr;
}

// Gives each test a new recorder and a log that writes to the sink. The shared thread runs during
// a test unless PauseThread is called.
class Recorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        log.SetCategoryLevel("performance", kLogDebug);
        // Installed before the recorder is created, so whatever it logs ends up in the sink.
        log.SetOutput(&sink);
        recorder = std::make_unique<PerformanceManagerImpl>();
    }
    void TearDown() override
    {
        // Has to come first: destroying the recorder calls Unregister, which would wait forever
        // for the mutex this same test still holds.
        paused = {};
        recorder.reset();
        // The sink is a member of the fixture, so the log must let go of it before the fixture is
        // destroyed.
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(false);
    }
    // From here on only the test drains the queues.
    void PauseThread() { paused = PerformanceManagersThread::Instance().HoldDrains(); }

    Sink sink;
    std::unique_ptr<PerformanceManagerImpl> recorder;
    std::unique_lock<std::mutex> paused;
};

TEST_F(Recorder, QueuesHoldFourThousandNinetySixMeasuresUntilDrained)
{
    // Otherwise the thread could free slots during the loop and the queue would never fill.
    PauseThread();
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_TRUE(recorder->PushAudioMeasure(Block(1.0f, 64, 48000.0f))) << i;
        ASSERT_TRUE(recorder->PushRenderStatistics(Frame(1.0f))) << i;
    }
    // One of the 4,097 slots always stays empty, so the 4,097th push is refused.
    EXPECT_FALSE(recorder->PushAudioMeasure(Block(1.0f, 64, 48000.0f)));
    EXPECT_FALSE(recorder->PushRenderStatistics(Frame(1.0f)));
    recorder->ProcessQueues();
    // The write index stands at the last slot here, so this push also wraps it round to 0.
    EXPECT_TRUE(recorder->PushAudioMeasure(Block(1.0f, 64, 48000.0f)));
    EXPECT_TRUE(recorder->PushRenderStatistics(Frame(1.0f)));
    // The render history keeps its 100 newest frames.
    std::vector<RenderStatistics> frames(100);
    // The return value is the history's size: 100 although 4,096 frames were drained.
    EXPECT_EQ(recorder->CopyRenderHistory(frames.data()), 100u);
}

// About one second of blocks, the newest kept; a block without samples leaves
// the capacity as it was.
TEST_F(Recorder, AudioHistoryHoldsAboutOneSecondOfTheNewestBlocks)
{
    struct Case
    {
        float rate;
        uint16_t samples;
        std::size_t capacity;
    };
    PauseThread();
    // The starting capacity, before any block has told its rate and size.
    EXPECT_EQ(recorder->GetAudioHistoryCapacity(), 100u);
    // Whole blocks per second: 44100/64 = 689, 48000/480 = 100, 96000/64 = 1500. The cases with 0
    // samples expect the capacity of the case before them, so their order matters.
    for (const Case& c : {Case{44100.0f, 64, 689}, Case{48000.0f, 480, 100}, Case{48000.0f, 0, 100},
                         Case{96000.0f, 64, 1500}, Case{44100.0f, 0, 1500}})
    {
        // The capacity follows the newest block of a drain: one drain sets
        // it, the next fills it.
        ASSERT_TRUE(recorder->PushAudioMeasure(Block(-1.0f, c.samples, c.rate)));
        recorder->ProcessQueues();
        // 50 more than fit, so the oldest are overwritten; the largest case pushes 1,550, well
        // below the queue's 4,096.
        const int pushed = static_cast<int>(c.capacity) + 50;
        for (int i = 0; i < pushed; ++i)
            ASSERT_TRUE(recorder->PushAudioMeasure(Block(static_cast<float>(i), c.samples, c.rate)));
        recorder->ProcessQueues();
        EXPECT_EQ(recorder->GetAudioHistoryCapacity(), c.capacity) << c.rate << "/" << c.samples;
        std::vector<AudioMeasure> history(c.capacity);
        EXPECT_EQ(recorder->CopyAudioHistory(history.data(), history.size()), c.capacity);
        // The front is block 50: blocks 0 to 49 and the opening block with -1 have been pushed
        // out.
        EXPECT_EQ(history.front().totalMs, static_cast<float>(pushed - static_cast<int>(c.capacity)));
        EXPECT_EQ(history.back().totalMs, static_cast<float>(pushed - 1));
        // A shorter copy takes the newest entries.
        AudioMeasure newest[2];
        // Only two entries are copied, yet the result is still the full size.
        EXPECT_EQ(recorder->CopyAudioHistory(newest, 2), c.capacity);
        EXPECT_EQ(newest[0].totalMs, static_cast<float>(pushed - 2));
        EXPECT_EQ(newest[1].totalMs, static_cast<float>(pushed - 1));
    }
}

TEST_F(Recorder, NamedValuesKeepTwoUnitCharactersAndASaturatingCount)
{
    struct Case
    {
        const char* unit;
        std::string kept;
    };
    // The explicit length keeps the zero byte in the expected text; a plain "s" would be one
    // character long.
    for (const Case& c : {Case{"micros", "mi"}, Case{"ms", "ms"}, Case{"s", std::string("s\0", 2)},
                         Case{"", std::string(2, '\0')}})
    {
        // The unit is part of the name, so each case gets an entry of its own.
        recorder->SetNamedValue(std::string("load ") + c.unit, c.unit, 2.5f);
        const char* unit = nullptr;
        float value = 0.0f;
        ASSERT_TRUE(recorder->GetNamedValue(std::string("load ") + c.unit, &unit, &value)) << c.unit;
        // Reads exactly two characters, since a unit such as "mi" is not promised a terminator.
        EXPECT_EQ(std::string(unit, 2), c.kept) << c.unit;
        EXPECT_EQ(value, 2.5f);
    }
    // 131,072 updates wrap a 16-bit count to 0; a saturated one stays set.
    for (int i = 0; i < 131072; ++i)
        recorder->SetNamedValue("often", "ms", static_cast<float>(i));
    float value = 0.0f;
    const char* unit = nullptr;
    // Checks the count through the return value, which is false for a count of 0.
    EXPECT_TRUE(recorder->GetNamedValue("often", &unit, &value));
    // The last update wins; 131071 is below 2^24 and therefore exact in a float.
    EXPECT_EQ(value, 131071.0f);
    EXPECT_FALSE(recorder->GetNamedValue("never", &unit, &value));
    recorder->ClearNamedValues();
    EXPECT_FALSE(recorder->GetNamedValue("often", &unit, &value));
}

TEST_F(Recorder, FirstOnscreenPaintIsTheFirstFrameWithGpuTime)
{
    // The paint time is taken in the push itself, so it can be read although nothing drains the
    // queue.
    PauseThread();
    const char* unit = nullptr;
    float first = 0.0f;
    ASSERT_TRUE(recorder->PushRenderStatistics(Frame(1.0f, 0.0f)));
    // A frame with a GPU time of 0 must not create the value.
    EXPECT_FALSE(recorder->GetNamedValue("First onscreen paint", &unit, &first));
    ASSERT_TRUE(recorder->PushRenderStatistics(Frame(1.0f, 0.5f)));
    ASSERT_TRUE(recorder->GetNamedValue("First onscreen paint", &unit, &first));
    EXPECT_EQ(std::string(unit, 1), "s");
    EXPECT_GT(first, 0.0f);
    // The clock is read again after the push, so the stored time cannot be later than this.
    EXPECT_LE(first, static_cast<float>(SecondsSinceModuleLoad()));
    // Volatile work so that the module's clock moves on between the frames.
    volatile double spin = 0.0;
    for (int i = 0; i < 1000000; ++i)
        spin = spin + i;
    ASSERT_TRUE(recorder->PushRenderStatistics(Frame(1.0f, 0.5f)));
    float again = 0.0f;
    ASSERT_TRUE(recorder->GetNamedValue("First onscreen paint", &unit, &again));
    // Exact comparison, because the second GPU frame must not have written the value at all.
    EXPECT_EQ(again, first);
}

TEST_F(Recorder, StatisticsAreMinimumMaximumAndMeanOfTheHistories)
{
    PauseThread();
    // Unsorted on purpose of the check: neither the first nor the last value is the maximum, and
    // the mean is (1 + 3 + 2) / 3 = 2.
    for (float total : {1.0f, 3.0f, 2.0f})
    {
        recorder->PushAudioMeasure(Block(total, 64, 48000.0f));
        recorder->PushRenderStatistics(Frame(total, total));
    }
    recorder->ProcessQueues();
    MeasureStatistics audio;
    recorder->ComputeStatistics(); // switched off: nothing computed
    recorder->GetAudioStatistics(audio);
    // Had the statistics been computed, this would be 3.
    EXPECT_EQ(audio.maximum[0], 0.0f);

    recorder->SetStatisticsEnabled(true);
    recorder->ComputeStatistics();
    recorder->GetAudioStatistics(audio);
    MeasureStatistics render;
    recorder->GetRenderStatistics(render);
    // Audio: total, main slot (2x), slot A, slot B, fourth slot (4x); the
    // count, rate positions stay 0.
    const float audioMin[7] = {1, 2, 0, 0, 4, 0, 0};
    const float audioMax[7] = {3, 6, 0, 0, 12, 0, 0};
    const float audioMean[7] = {2, 4, 0, 0, 8, 0, 0};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(audio.minimum[i], audioMin[i]) << i;
        EXPECT_EQ(audio.maximum[i], audioMax[i]) << i;
        EXPECT_FLOAT_EQ(audio.mean[i], audioMean[i]) << i;
        // Frame adds 0 to 5 to the first six positions, while the GPU time at position 6 is the
        // total itself.
        const float offset = i == 6 ? 0.0f : static_cast<float>(i);
        EXPECT_EQ(render.minimum[i], 1.0f + offset) << i;
        EXPECT_EQ(render.maximum[i], 3.0f + offset) << i;
        EXPECT_FLOAT_EQ(render.mean[i], 2.0f + offset) << i;
    }
}

TEST_F(Recorder, MemoryCountersOfTheProcess)
{
    MemoryUsage memory;
    ASSERT_TRUE(recorder->GetMemoryUsage(memory));
    EXPECT_GT(memory.workingSetBytes, 0u);
    EXPECT_GE(memory.peakWorkingSetBytes, memory.workingSetBytes);
}

TEST_F(Recorder, AnEmptyDumpHoldsPeakMemoryAndSixEmptyRenderPoints)
{
    const nlohmann::json doc = Parse(recorder->DumpToString(DumpOptions{}));
    EXPECT_EQ(doc.at("testSuites").at(0).at("name"), "Quirvel V");
    EXPECT_EQ(doc.at("testSuites").at(0).at("date").get<std::string>().size(), 15u); // YYYYMMDD-HHMMSS
    EXPECT_EQ(TestOf(doc).at("name"), "Unnamed");
    // Audio points are left out when there are no blocks; render points appear regardless.
    EXPECT_EQ(PointNames(doc), (std::vector<std::string>{"Peak memory", "RenderFrame", "RenderFrame::MessageManagerLock",
                                                         "RenderFrame::Repaint", "RenderFrame::RenderOpenGL",
                                                         "RenderFrame::SwapBuffers", "GPU"}));
    EXPECT_EQ(Point(doc, "Peak memory")->at("unit"), "MB");
    EXPECT_GT(Point(doc, "Peak memory")->at("values").at(0).get<float>(), 0.0f);
    // The point exists with an empty list, so Point() does not return null here.
    EXPECT_TRUE(Point(doc, "GPU")->at("values").empty());
}

TEST_F(Recorder, TheDocumentLayoutLineByLine)
{
    // 12.5 has an exact binary form and prints unchanged, so the text can be compared literally.
    recorder->SetNamedValue("Audio Engine Creation", "ms", 12.5f);
    DumpOptions options;
    // Without render points, and with no audio pushed, "Peak memory" is the last point and the
    // tail is fixed.
    options.render = false;
    const std::string text = recorder->DumpToString(options);
    const std::string head = "{\n  \"testSuites\": [\n    {\n      \"name\": \"Quirvel V\",\n      \"date\": \"";
    // rfind from position 0 tests for a prefix. Date and memory size vary, so the text is compared
    // in three pieces around them.
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    const std::string body = "\",\n      \"tests\": [\n        {\n          \"name\": \"Unnamed\",\n"
                             "          \"dataPoints\": [\n"
                             "            {\n"
                             "              \"name\": \"Audio Engine Creation\",\n"
                             "              \"unit\": \"ms\",\n"
                             "              \"values\":[12.5]\n"
                             "            }\n"
                             ",            {\n"
                             "              \"name\": \"Peak memory\",\n";
    EXPECT_NE(text.find(body), std::string::npos) << text;
    const std::string tail = "            }\n          ]\n        }\n      ]\n    }\n  ]\n}\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST_F(Recorder, ARecordingNamesTheDumpAndAClearingDumpGoesBackToTheHistories)
{
    PauseThread();
    recorder->PushAudioMeasure(Block(9.0f, 256, 48000.0f)); // history only
    // Drained before the recording starts; left in the queue, the 9.0 block would be recorded too.
    recorder->ProcessQueues();
    recorder->StartRecording("take one");
    for (float total : {1.0f, 2.0f, 3.0f})
        recorder->PushAudioMeasure(Block(total, 512, 48000.0f));
    // Must precede StopRecording, as entries join a recording only when drained while it is
    // active.
    recorder->ProcessQueues();
    recorder->StopRecording();
    recorder->SetNamedValue("Boot first message", "s", 0.25f);

    // The process id keeps test processes running side by side from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("perf-" + std::to_string(::getpid()) + ".json");
    recorder->DumpStatistics(path.string(), DumpOptions{});
    std::ifstream file(path);
    std::stringstream read;
    read << file.rdbuf();
    std::filesystem::remove(path);
    nlohmann::json doc = Parse(read.str());
    EXPECT_EQ(TestOf(doc).at("name"), "take one");
    // Named values come first, and with a single one its place does not depend on the map's order.
    EXPECT_EQ(PointNames(doc).front(), "Boot first message");
    EXPECT_EQ(Point(doc, "Boot first message")->at("unit"), "s");
    EXPECT_EQ(Point(doc, "AudioProcessing:total time")->at("values"), (nlohmann::json{1.0, 2.0, 3.0}));
    // Three blocks of 512 samples are folded into one value.
    EXPECT_EQ(Point(doc, "AudioProcessing:NumSamples")->at("values"), (nlohmann::json{512}));
    EXPECT_EQ(Point(doc, "AudioProcessing:NumSamples")->at("unit"), "count");
    EXPECT_EQ(Point(doc, "AudioProcessing:MainSlot")->at("values"), (nlohmann::json{2.0, 4.0, 6.0}));
    EXPECT_EQ(Point(doc, "AudioProcessing:SlotB")->at("unit"), "us/sample");

    // Cleared after that dump: unnamed, from the history (four blocks of two sizes).
    doc = Parse(recorder->DumpToString(DumpOptions{}));
    EXPECT_EQ(TestOf(doc).at("name"), "Unnamed");
    // The history took all four blocks, recorded or not. Its capacity is now 48000/512 = 93, so
    // none was dropped.
    EXPECT_EQ(Point(doc, "AudioProcessing:total time")->at("values"), (nlohmann::json{9.0, 1.0, 2.0, 3.0}));
    EXPECT_EQ(Point(doc, "AudioProcessing:NumSamples")->at("values"), (nlohmann::json{256, 512, 512, 512}));

    DumpOptions onlyNamed;
    onlyNamed.audio = false;
    onlyNamed.render = false;
    // "Peak memory" belongs to the named part and stays when audio and render are off.
    EXPECT_EQ(PointNames(Parse(recorder->DumpToString(onlyNamed))),
              (std::vector<std::string>{"Boot first message", "Peak memory"}));
}

TEST_F(Recorder, RecordingWarningsAndAFileThatCannotBeOpened)
{
    recorder->StopRecording();
    EXPECT_EQ(sink.Count("Stopped recording, but no recording was started."), 1);
    recorder->StartRecording("first");
    recorder->StartRecording("second");
    // The log puts the recording's name directly behind the message, without a space.
    EXPECT_EQ(sink.Count("Discarding previous with name:first"), 1);
    recorder->StartRecording(""); // discards "second" and starts nothing
    recorder->StopRecording();
    // The empty name left no recording active, so this stop warns a second time.
    EXPECT_EQ(sink.Count("Stopped recording, but no recording was started."), 2);
    EXPECT_EQ(TestOf(Parse(recorder->DumpToString(DumpOptions{}))).at("name"), "Unnamed");

    recorder->StartRecording("kept");
    recorder->StopRecording();
    // A path below a regular file can never be opened.
    const auto blocker = std::filesystem::temp_directory_path() / ("perf-blocker-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the file exists before the dump
    // tries a path below it.
    std::ofstream(blocker) << "a file, not a folder";
    const std::string unwritable = (blocker / "perflog.json").string();
    recorder->DumpStatistics(unwritable, DumpOptions{});
    std::filesystem::remove(blocker);
    EXPECT_EQ(sink.Count("Failed to open file for write:" + unwritable), 1);
    // Cleared even so.
    EXPECT_EQ(TestOf(Parse(recorder->DumpToString(DumpOptions{}))).at("name"), "Unnamed");

    // No path: the document goes to the log.
    recorder->DumpStatistics("", DumpOptions{});
    EXPECT_EQ(sink.Count("Stats dump:"), 1);
}

// An audio thread and a rendering thread push while the recorders' thread
// drains: every measure arrives once and in order, and no push allocates.
TEST_F(Recorder, ProducersPushWhileTheThreadDrains)
{
    // Makes sure the thread really drains during the test; registration alone does not mean its
    // loop has begun.
    ASSERT_TRUE(WaitUntilRunning(*recorder));
    EXPECT_TRUE(recorder->IsCollecting());
    // Started before the producers, so each measure they push is drained into the recording.
    recorder->StartRecording("threads");
    constexpr int kCount = 20000;
    std::atomic<long> allocations{0};
    // Run by one thread per queue, as each ring accepts a single producer. Allocations are counted
    // on that thread alone, so the growth of the recording while draining does not count.
    const auto produce = [&](auto push) {
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        // 20,000 measures are far more than a queue holds, so a refused push is repeated until the
        // drain has made room; nothing is lost.
        for (int i = 0; i < kCount; ++i)
            while (!push(static_cast<float>(i)))
                std::this_thread::yield();
        allocations += Korvane::TestSupport::CountedAllocations() - before;
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
    };
    std::thread audio(produce, [&](float v) { return recorder->PushAudioMeasure(Block(v, 64, 48000.0f)); });
    // These frames have no GPU time, so the push skips the first-paint branch, which builds
    // strings and locks.
    std::thread render(produce, [&](float v) { return recorder->PushRenderStatistics(Frame(v)); });
    audio.join();
    render.join();
    EXPECT_EQ(allocations.load(), 0);
    // The thread may be draining at this moment too; mLock lets one of them in at a time, which
    // keeps the order intact.
    recorder->ProcessQueues(); // whatever the thread has not taken yet
    recorder->StopRecording();
    const nlohmann::json doc = Parse(recorder->DumpToString(DumpOptions{}));
    const auto& totals = Point(doc, "AudioProcessing:total time")->at("values");
    const auto& frames = Point(doc, "RenderFrame")->at("values");
    ASSERT_EQ(totals.size(), static_cast<std::size_t>(kCount));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
    {
        // Values up to 19999 fit in the dump's six significant digits, so they come back exactly.
        ASSERT_EQ(totals.at(i).get<float>(), static_cast<float>(i)) << i;
        // The dump's "RenderFrame" is the second field of Frame, hence the added 1.
        ASSERT_EQ(frames.at(i).get<float>(), static_cast<float>(i) + 1.0f) << i;
    }
}

// Does without the fixture, whose own recorder would keep the thread alive to the end.
TEST(RecorderThread, RunsWhileOneRecorderLives)
{
    auto first = std::make_unique<PerformanceManagerImpl>();
    auto second = std::make_unique<PerformanceManagerImpl>();
    ASSERT_TRUE(WaitUntilRunning(*first));
    first.reset();
    // One recorder is still registered, so removing the first must not stop the loop.
    EXPECT_TRUE(second->IsThreadRunning());
    second.reset();
    // The last removal stops the thread and waits for it.
    EXPECT_FALSE(PerformanceManagersThread::Instance().IsRunningLoop());
}

} // namespace
