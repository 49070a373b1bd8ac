// Bank select and program change from a host, on the real instrument whose
// presets folder holds a user bank of three presets: a program change loads
// the preset of its number in the browser's result list, which the host then
// reads and hears; one that arrives while a preset loads is refused; bank
// select is kept per channel in the controller helpers.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "testhost/HostEdits.h"
#include "testhost/Signal.h"
#include "testsupport/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace std::chrono_literals;

constexpr int kBlock = 256;

// The bank in the order of the browser's list (by name), with the two
// values that tell its presets apart: one the host reads, one it hears.
struct BankPreset
{
    const char* name;
    float cutoff;
    float volume;
};
constexpr BankPreset kBank[] = {{"Alpha", 0.91f, 0.9f}, {"Beta", 0.47f, 0.1f}, {"Gamma", 0.73f, 0.5f}};

// A host that re-reads the parameters inside the plug-in's restart request
// may write one back there; the test's write runs at the first request.
class ReenteringHost : public testhost::HostEdits {
public:
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        std::function<void()> write;
        if ((flags & kParamValuesChanged) != 0) {
            std::lock_guard<std::mutex> lock(mutex);
            write.swap(onValuesChanged);
        }
        if (write)
            write();
        return HostEdits::restartComponent(flags);
    }
    void WriteAtNextRestart(std::function<void()> write)
    {
        std::lock_guard<std::mutex> lock(mutex);
        onValuesChanged = std::move(write);
    }

private:
    std::mutex mutex;
    std::function<void()> onValuesChanged;
};

class ProgramChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
        fs::remove_all(presets);
        for (const BankPreset& p : kBank) {
            Korvane::JuceKorvaneLib::PresetData data;
            data.mId.mName = p.name;
            data.mId.mPack = "Mine";
            data.mId.mInstrumentId = 66;
            data.mId.mInstrumentVersion = "1.0.0";
            data.mId.mVariationIndex = 0;
            data.mId.mSoundDesigner = "Me";
            data.mId.mType = "Keys";
            data.mParameters["Vcf_Cutoff"] = p.cutoff;
            data.mParameters["Osc1_Volume"] = p.volume;
            ASSERT_TRUE(Korvane::JuceKorvaneLib::PresetData::WritePresetFile(
                presets / "Quirvel V" / "User" / "Mine" / p.name, data));
        }
        // A copy of the bundle without the presets of its resources: the
        // instance takes the program-data folder above. Its log tells the
        // refusals.
        bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("programchange"));
        fs::remove_all(fs::path(bundle) / "Contents" / "Resources" / "preset");
        if (const std::string channel = PreferredChannel(); !channel.empty()) {
            // The channel a user chose once, kept in the preferences.
            fs::create_directories(fs::path(bundle) / "Contents" / "Resources" / "tmp");
            std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "tmp" / "plugin.pref.xml")
                << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <param name=\"MIDI Channel\" value=\""
                << channel << "\"/>\n</rootnode>\n";
        }
        logFile = fs::path(testhost::MakeTempFolder("programchangelog")) / "pc.log";
        std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf")
            << "LogInRelease 1\nOutputFile " << logFile.string() << "\nExtendedFilename 0\nparameters info\n";
        module = std::make_unique<testhost::RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
        instance = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        ASSERT_TRUE(instance->Start());
        ASSERT_EQ(instance->SetupProcessing(48000.0, kBlock), kResultOk);
        ASSERT_EQ(instance->SetActive(true), kResultOk);
        ASSERT_EQ(instance->SetProcessing(true), kResultOk);
        ASSERT_EQ(instance->controller->setComponentHandler(&host), kResultOk);
        cutoff = Id("Vcf Cutoff");
        if (const std::string channel = ChannelSetting(); !channel.empty()) {
            // The instrument's input channel, as a project keeps it.
            const auto bytes = instance->GetState();
            std::string chunk(bytes.begin(), bytes.end());
            const std::string key = " 12 MIDI Channel ";
            const size_t entry = chunk.find(key);
            ASSERT_NE(entry, std::string::npos);
            const size_t from = entry + key.size();
            chunk.replace(from, chunk.find_first_of(" \n", from) - from, channel);
            ASSERT_EQ(instance->SetState({chunk.begin(), chunk.end()}), kResultOk);
        }
    }
    void TearDown() override
    {
        if (instance)
            instance->controller->setComponentHandler(nullptr);
        instance.reset();
        module.reset();
        std::error_code error;
        fs::remove_all(presets, error);
    }

    // An instance listening to channel 3 only: program changes of other
    // channels are ordinary parameter changes, the host reads them back; the
    // same number on channel 3 loads its preset.
    void OnlyChannel3ChoosesPresets()
    {
        ASSERT_TRUE(WaitForTheList(2));
        for (const int channel : {0, 4, 15}) {
            SCOPED_TRACE(channel);
            EXPECT_EQ(SendProgram(0, channel), kResultOk);
            EXPECT_NEAR(CutoffStill(), kBank[2].cutoff, 1e-4);
            EXPECT_NEAR(instance->controller->getParamNormalized(ProgramParam(channel)), 0.0, 1e-6);
            EXPECT_EQ(SendProgram(1, channel), kResultOk);
            EXPECT_NEAR(CutoffStill(), kBank[2].cutoff, 1e-4);
            EXPECT_NEAR(instance->controller->getParamNormalized(ProgramParam(channel)), 1 / 127.0, 1e-6);
        }
        // The host is not offered the controllers of other channels.
        IMidiMapping* mapping = nullptr;
        ASSERT_EQ(instance->controller->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)), kResultOk);
        ParamID helper = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, 4, 0, helper), kResultFalse);
        mapping->release();
        EXPECT_EQ(SendProgram(0, 2), kResultOk);
        EXPECT_NEAR(CutoffAfter(kBank[0].cutoff), kBank[0].cutoff, 1e-4);
    }

    // The normalized "MIDI Channel" of the project the instance opens;
    // empty: none (all channels).
    virtual std::string ChannelSetting() const { return {}; }
    // The normalized "MIDI Channel" of the preferences; empty: no file.
    virtual std::string PreferredChannel() const { return {}; }

    ParamID Id(const std::string& title)
    {
        for (int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance->controller->getParameterInfo(i, info);
            if (testhost::ToAscii(info.title) == title)
                return info.id;
        }
        ADD_FAILURE() << "no parameter " << title;
        return 0;
    }
    // The program-change parameter of a channel: the one of the channel's
    // unit that the host takes for program changes.
    ParamID ProgramParam(int channel)
    {
        for (int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance->controller->getParameterInfo(i, info);
            if ((info.flags & ParameterInfo::kIsProgramChange) != 0 && info.unitId == channel + 1)
                return info.id;
        }
        ADD_FAILURE() << "no program change on channel " << channel;
        return 0;
    }
    ParamID Helper(int16 controller, int16 channel)
    {
        IMidiMapping* mapping = nullptr;
        EXPECT_EQ(instance->controller->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
                  kResultOk);
        ParamID helper = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, channel, controller, helper), kResultTrue);
        mapping->release();
        return helper;
    }
    // A message as a host delivers it: to the processing with the next
    // block, and to the controller.
    tresult Deliver(ParamID id, double value)
    {
        testhost::ParameterChanges changes;
        changes.Add(id, 0, value);
        EXPECT_EQ(instance->Process(kBlock, nullptr, &changes), kResultOk);
        return instance->controller->setParamNormalized(id, value);
    }
    tresult SendCC(int16 controller, int byte, int16 channel) { return Deliver(Helper(controller, channel), byte / 127.0); }
    tresult SendProgram(int program, int channel) { return Deliver(ProgramParam(channel), program / 127.0); }

    // The cutoff as the host reads it once the plug-in holds `expected`
    // (bounded), with the plug-in's edits handed to its processing meanwhile.
    double CutoffAfter(double expected, std::chrono::milliseconds limit = 10s)
    {
        Korvane::TestSupport::WaitFor(
            [&] {
                Pump();
                return std::abs(instance->controller->getParamNormalized(cutoff) - expected) <= 1e-4;
            },
            limit, 5ms);
        return instance->controller->getParamNormalized(cutoff);
    }
    // Blocks run until the plug-in takes host events again, its load over:
    // the one write it answers without changing anything (-1) is refused
    // while a preset loads.
    bool Settled()
    {
        return Korvane::TestSupport::WaitFor(
            [&] {
                Pump();
                return instance->controller->setParamNormalized(cutoff, -1.0) == kResultOk;
            },
            10000ms, 2ms);
    }
    // The cutoff a moment after a message that must load nothing.
    double CutoffStill()
    {
        for (int i = 0; i < 30; ++i) {
            Pump();
            std::this_thread::sleep_for(10ms);
        }
        return instance->controller->getParamNormalized(cutoff);
    }
    void Pump()
    {
        testhost::ParameterChanges changes;
        host.TakePending(changes);
        instance->Process(kBlock, nullptr, &changes);
    }
    // The level of a held note.
    double Listen()
    {
        Pump();
        instance->Render(kBlock * 8, {kBlock});
        const testhost::Channels out = instance->Render(kBlock * 48, {kBlock}, {}, {{0, true, 60, 0.8f}});
        EXPECT_TRUE(testhost::AllFinite(out));
        instance->Render(kBlock * 40, {kBlock}, {}, {{0, false, 60, 0.0f}});
        return testhost::Rms(out, kBlock * 8);
    }
    // The instance fills its preset database on a worker when it starts:
    // its list takes program changes once the scan has ended.
    bool WaitForTheList(int channel = 0)
    {
        for (int i = 0; i < 150; ++i) {
            SendProgram(2, channel);
            if (std::abs(CutoffAfter(kBank[2].cutoff, 200ms) - kBank[2].cutoff) <= 1e-4)
                return Settled();
        }
        return false;
    }
    std::string Log() const
    {
        std::ifstream in(logFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path presets;
    fs::path logFile;
    std::string bundle;
    ReenteringHost host;
    std::unique_ptr<testhost::RawModule> module;
    std::unique_ptr<testhost::RawInstance> instance;
    ParamID cutoff = 0;
};

// Bank select then a program change on a channel the instrument listens to
// (all of them here) loads the preset of the program's number; without
// playlists the bank opens nothing. The host reads the preset's cutoff and
// hears its level.
TEST_F(ProgramChange, BankSelectAndProgramChangeLoadThePresetOfTheNumber)
{
    ASSERT_TRUE(WaitForTheList());
    struct Case
    {
        int msb, lsb, program;
        int16 channel;
        int expected;  // entry of kBank
    };
    const Case cases[] = {{0, 0, 0, 0, 0}, {3, 1, 1, 0, 1}, {0, 5, 2, 9, 2}, {1, 0, 0, 15, 0}};
    std::vector<double> levels(std::size(kBank), -1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.program) + " on channel " + std::to_string(c.channel));
        EXPECT_EQ(SendCC(0, c.msb, c.channel), kResultOk);
        EXPECT_EQ(SendCC(32, c.lsb, c.channel), kResultOk);
        EXPECT_EQ(SendProgram(c.program, c.channel), kResultOk);
        const float expected = kBank[c.expected].cutoff;
        EXPECT_NEAR(CutoffAfter(expected), expected, 1e-4);
        ASSERT_TRUE(Settled());
        levels[static_cast<size_t>(c.expected)] = Listen();
    }
    std::printf("levels: %g %g %g\n", levels[0], levels[1], levels[2]);
    // Heard: the louder and brighter the preset, the higher its level.
    ASSERT_GT(levels[1], 0.0);
    EXPECT_GT(levels[0], 1.2 * levels[2]);
    EXPECT_GT(levels[2], 1.2 * levels[1]);

    // A number past the list loads nothing.
    EXPECT_EQ(SendProgram(7, 0), kResultOk);
    EXPECT_NEAR(CutoffStill(), kBank[0].cutoff, 1e-4);
}

// Each channel keeps its own bank select: the host reads it back from the
// channel's controller helpers.
TEST_F(ProgramChange, BankSelectIsKeptPerChannel)
{
    const auto read = [&](int16 controller, int16 channel) {
        return instance->controller->getParamNormalized(Helper(controller, channel));
    };
    const double untouched = read(32, 7);
    const double firstChannel = read(0, 0);
    EXPECT_EQ(SendCC(0, 5, 2), kResultOk);
    EXPECT_EQ(SendCC(32, 9, 2), kResultOk);
    EXPECT_EQ(SendCC(0, 12, 7), kResultOk);
    EXPECT_NEAR(read(0, 2), 5 / 127.0, 1e-6);
    EXPECT_NEAR(read(32, 2), 9 / 127.0, 1e-6);
    EXPECT_NEAR(read(0, 7), 12 / 127.0, 1e-6);
    EXPECT_EQ(read(32, 7), untouched);
    EXPECT_EQ(read(0, 0), firstChannel);
}

// A program change written while a preset loads (inside the load's restart
// request) is refused and logged, and loads nothing: the first preset stays.
TEST_F(ProgramChange, AProgramChangeDuringALoadIsRefused)
{
    ASSERT_TRUE(WaitForTheList());
    const ParamID program = ProgramParam(0);
    std::atomic<int> refused{-1};
    host.WriteAtNextRestart([&] { refused = instance->controller->setParamNormalized(program, 1 / 127.0); });
    EXPECT_EQ(SendProgram(0, 0), kResultOk);
    EXPECT_NEAR(CutoffAfter(kBank[0].cutoff), kBank[0].cutoff, 1e-4);
    ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return refused.load() != -1; }, 10000ms, 5ms));
    EXPECT_EQ(refused.load(), kResultFalse);
    EXPECT_NEAR(CutoffStill(), kBank[0].cutoff, 1e-4);
    EXPECT_NE(Log().find("Preset is loading : do not process host event."), std::string::npos);
}

// An instance that listens to MIDI channel 3 only.
class ProgramChangeOnChannel3 : public ProgramChange {
protected:
    std::string ChannelSetting() const override { return "0.1875"; }  // item 3 of All, 1 .. 16
};

// The same channel chosen once and kept in the preferences, not in the
// project.
class ProgramChangeOnPreferredChannel3 : public ProgramChange {
protected:
    std::string PreferredChannel() const override { return "0.187500"; }
};

// The instrument's channel from the project, and from the preferences.
TEST_F(ProgramChangeOnChannel3, OnlyTheInstrumentsChannelChoosesPresets)
{
    OnlyChannel3ChoosesPresets();
}

TEST_F(ProgramChangeOnPreferredChannel3, OnlyTheInstrumentsChannelChoosesPresets)
{
    OnlyChannel3ChoosesPresets();
}

} // namespace
