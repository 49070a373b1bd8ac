// The instrument plays: notes at their pitch, pitch bend through its
// parameter, and automation inside a block acting at its sample.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "PluginTestSupport.h"
#include "testhost/Signal.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using testhost::Energy;
using testhost::Frequency;

class Playing : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        module = std::make_unique<testhost::RawModule>(plugintests::RealBundle());
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }

    std::unique_ptr<testhost::RawInstance> Start(double rate, int block)
    {
        auto inst = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        EXPECT_TRUE(inst->Start());
        for (int32 i = 0; i < inst->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            inst->controller->getParameterInfo(i, info);
            ids[testhost::ToAscii(info.title)] = info.id;
        }
        EXPECT_EQ(inst->SetupProcessing(rate, block), kResultOk);
        EXPECT_EQ(inst->SetActive(true), kResultOk);
        EXPECT_EQ(inst->SetProcessing(true), kResultOk);
        return inst;
    }

    // Runs `blocks` blocks; `setup` may add events and changes to block b.
    template <typename Fn>
    std::vector<std::vector<float>> Run(testhost::RawInstance& inst, int block, int blocks, Fn&& setup)
    {
        std::vector<std::vector<float>> out(2);
        for (int b = 0; b < blocks; ++b) {
            testhost::EventList events;
            testhost::ParameterChanges changes;
            setup(b, events, changes);
            EXPECT_EQ(inst.Process(block, &events, &changes), kResultOk);
            for (int c = 0; c < 2; ++c)
                out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(),
                                                   inst.outputs[0].channels[static_cast<size_t>(c)].begin(),
                                                   inst.outputs[0].channels[static_cast<size_t>(c)].begin() + block);
        }
        return out;
    }

    std::unique_ptr<testhost::RawModule> module;
    std::map<std::string, ParamID> ids;
};

TEST_F(Playing, HeldNoteSoundsAtItsPitchOnBothChannelsThenStops)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        auto inst = Start(rate, 512);
        const int blocks = static_cast<int>(rate * 1.5 / 512);
        const int release = static_cast<int>(rate * 0.8 / 512);
        const auto out = Run(*inst, 512, blocks, [&](int b, testhost::EventList& e, testhost::ParameterChanges&) {
            if (b == 2)
                e.NoteOn(0, 69, 0.9f);  // A4, 440 Hz
            if (b == release)
                e.NoteOff(0, 69);
        });
        const size_t from = static_cast<size_t>(rate * 0.3), to = static_cast<size_t>(rate * 0.7);
        EXPECT_NEAR(Frequency(out[0], from, to, rate), 440.0, 440.0 * 0.02) << rate;
        EXPECT_NEAR(Frequency(out[1], from, to, rate), 440.0, 440.0 * 0.02) << rate;
        EXPECT_GT(Energy(out[0], from, to), 1e-3) << rate;
        EXPECT_GT(Energy(out[1], from, to), 1e-3) << rate;
        // The envelope's release is the shortest: silence soon after.
        const size_t after = static_cast<size_t>(rate * 1.2);
        EXPECT_LT(Energy(out[0], after, out[0].size()), 1e-8) << rate;
    }
}

TEST_F(Playing, PitchBendParameterMovesThePitch)
{
    auto inst = Start(48000.0, 512);
    const ParamID bend = ids.at("VST3 PitchBend");
    const auto out = Run(*inst, 512, 120, [&](int b, testhost::EventList& e, testhost::ParameterChanges& c) {
        if (b == 2)
            e.NoteOn(0, 69, 0.9f);
        if (b == 60)
            c.Add(bend, 0, 1.0);  // fully up
    });
    const double before = Frequency(out[0], 48000 / 4, 48000 / 2, 48000.0);
    const double after = Frequency(out[0], 48000 * 3 / 4, 48000 + 4800, 48000.0);
    EXPECT_NEAR(before, 440.0, 9.0);
    EXPECT_GT(after, before * 1.05);
}

TEST_F(Playing, AutomationInsideALongBlockActsAtItsSample)
{
    // One long block: the cutoff closes at sample 2,048 of it.
    auto inst = Start(48000.0, 4096);
    const ParamID cutoff = ids.at("Vcf Cutoff");
    const auto out = Run(*inst, 4096, 6, [&](int b, testhost::EventList& e, testhost::ParameterChanges& c) {
        if (b == 0)
            e.NoteOn(0, 45, 0.9f);
        if (b == 4) {
            c.Add(cutoff, 0, 1.0);
            c.Add(cutoff, 2048, 0.0);
        }
    });
    // High-frequency content (first difference) before and after the point.
    auto brightness = [&](size_t from, size_t to) {
        double e = 0.0;
        for (size_t i = from + 1; i < to; ++i) {
            const double d = static_cast<double>(out[0][i]) - out[0][i - 1];
            e += d * d;
        }
        return e / static_cast<double>(to - from);
    };
    const size_t start = 4 * 4096;
    const double open = brightness(start + 200, start + 1900);
    const double closed = brightness(start + 2800, start + 4096);
    EXPECT_GT(open, 0.0);
    EXPECT_LT(closed, open * 0.3);
    // Nothing changes before the point: the block before it is as bright.
    EXPECT_GT(brightness(start - 1700, start), open * 0.5);
}

TEST_F(Playing, RandomParameterValuesWithNotesGiveOnlyNormalSamples)
{
    auto inst = Start(48000.0, 256);
    std::vector<ParamID> automatable;
    for (int32 i = 0; i < inst->controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        inst->controller->getParameterInfo(i, info);
        if ((info.flags & ParameterInfo::kCanAutomate) != 0)
            automatable.push_back(info.id);
    }
    ASSERT_GT(automatable.size(), 100u);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int bad = 0;
    for (int b = 0; b < 400; ++b) {
        testhost::EventList events;
        testhost::ParameterChanges changes;
        for (int k = 0; k < 20; ++k)
            changes.Add(automatable[next() % automatable.size()], static_cast<int>(next() % 256),
                        (next() % 10001) / 10000.0);
        if (b % 25 == 0)
            events.NoteOn(static_cast<int>(next() % 256), 36 + static_cast<int>(next() % 48), 0.8f);
        if (b % 25 == 20)
            events.NoteOff(0, 60);
        ASSERT_EQ(inst->Process(256, &events, &changes), kResultOk);
        for (const auto& channel : inst->outputs[0].channels)
            for (int i = 0; i < 256; ++i) {
                const float x = channel[static_cast<size_t>(i)];
                if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL || std::fabs(x) > 3.9810718f)
                    ++bad;
            }
    }
    EXPECT_EQ(bad, 0);
}

// The real bundle, copied with a log configuration that writes every line of
// warning level and above into a file, with the factory bank installed.
class PlayingWithLog : public Playing {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // An installed product: the factory bank lies beside the user's
        // presets, as the install command lays it out, so the instance opens
        // on its init preset.
        const fs::path presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
        const std::string install = "bash \"" QV_TEST_SOURCE_DIR "/scripts/install-factory-presets.sh\" \"" +
                                    std::string(QV_TEST_FACTORY_DIR) + "\" \"" + presets.string() +
                                    "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(install.c_str()), 0) << install;
        const std::string folder = testhost::MakeTempFolder("renderlog");
        const std::string bundle = testhost::CopyBundle(plugintests::RealBundle(), folder);
        logFile = (fs::path(folder) / "render.log").string();
        std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf")
            << "OutputFile " << logFile << "\nExtendedFilename 0\n";
        module = std::make_unique<testhost::RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }

    // How the blocks of a render come: at the pace of a host playing live,
    // or one after another with no pause.
    enum class Pace { Live, NoPause };

    // Renders 4 s at 48 kHz in 512-frame blocks with a note every 40 blocks,
    // checks that it sounds, and terminates the instance once the audio
    // thread's reports had time to reach the log.
    void RenderNotesThenTerminate(testhost::RawInstance& inst, Pace pace)
    {
        const int blocks = static_cast<int>(48000.0 * 4.0 / 512);
        const auto start = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds(512 * 1000000LL / 48000);
        const auto out = Run(inst, 512, blocks, [&](int b, testhost::EventList& e, testhost::ParameterChanges&) {
            if (pace == Pace::Live)
                std::this_thread::sleep_until(start + b * period);
            if (b % 40 == 2)
                e.NoteOn(17, 48 + (b / 40) % 24, 0.8f);
            if (b % 40 == 30)
                e.NoteOff(0, 48 + (b / 40) % 24);
        });
        EXPECT_GT(Energy(out[0], 0, out[0].size()), 1e-4);
        // The audio thread's reports are written out by the message thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(inst.Terminate(), kResultOk);
    }

    // Reads the log file into `log`; false when the log wrote none.
    bool ReadLog(std::string& log) const
    {
        std::ifstream in(logFile);
        if (!in.is_open())
            return false;
        std::ostringstream text;
        text << in.rdbuf();
        log = text.str();
        return true;
    }

    // The error lines of the log, each one a failure of its own.
    static int ErrorLines(const std::string& log)
    {
        std::istringstream lines(log);
        int errors = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find("| error   |") != std::string::npos) {
                ++errors;
                ADD_FAILURE() << line;
            }
        return errors;
    }

    std::string logFile;
};

// A normal session: a 4 s render with notes leaves no error line in the log,
// and every feedback stream the engine declares has a place to go.
TEST_F(PlayingWithLog, NormalRenderLogsNoError)
{
    {
        auto inst = Start(48000.0, 512);
        RenderNotesThenTerminate(*inst, Pace::Live);
    }
    std::string log;
    ASSERT_TRUE(ReadLog(log)) << "the log wrote no file " << logFile;
    EXPECT_NE(log.find("#### Stdout redirected to file "), std::string::npos) << log;
    EXPECT_EQ(ErrorLines(log), 0);
    EXPECT_EQ(log.find("Too many feedback streams"), std::string::npos) << log;
}

// A render faster than real time: offline blocks one after another with no
// pause, as a host exports. What the engine gives the editor must not pile
// up faster than the message thread takes it: the log has no error line.
TEST_F(PlayingWithLog, OfflineRenderFasterThanRealTimeLogsNoError)
{
    {
        auto inst = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        ASSERT_TRUE(inst->Start());
        ASSERT_EQ(inst->SetupProcessing(48000.0, 512, kSample32, kOffline), kResultOk);
        ASSERT_EQ(inst->SetActive(true), kResultOk);
        ASSERT_EQ(inst->SetProcessing(true), kResultOk);
        RenderNotesThenTerminate(*inst, Pace::NoPause);
    }
    std::string log;
    ASSERT_TRUE(ReadLog(log)) << "the log wrote no file " << logFile;
    EXPECT_EQ(ErrorLines(log), 0);
}

} // namespace
