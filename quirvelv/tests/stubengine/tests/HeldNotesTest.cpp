// The notes a musician plays while the message thread applies a preset's
// data, in a controller built in this program on the stub engine: the
// blocks meanwhile are silent, and their notes (presses and releases) reach
// the engine in the first block that runs it again. Both of the roads by which
// a host's blocks come in are driven: the VST 3 process call, and the VST 2
// face of the same effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/PresetData.h"
#include "stubengine/ControllerRig.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "vst3support/PluginFactory.h"
#include "vst3support/Vst2Abi.h"
#include "vst3support/Vst2Wrapper.h"
#include "wrapperlib/VST3/BaseController.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace {

using namespace Steinberg;
namespace vst2 = Korvane::vst3support::vst2;

constexpr int32 kBlock = 512;
// A held key plays 0.25; no key, silence.
constexpr const char* kNotesEngine = "mode=notes;value=0.25;block=512";
constexpr float kKeyLevel = 0.25f;

// A controller whose message thread is, or is not, applying a preset's
// data, as the test says.
class ApplyingController : public Korvane::WrapperLib::BaseController
{
public:
    void SetApplying(bool on) { mApplyingPresetData.store(on, std::memory_order_release); }
};

// One block's MIDI as a host plays it: note-ons, note-offs and program
// changes, each at a frame of the block.
struct Midi
{
    enum Kind { kOn, kOff, kProgram } kind;
    int pitchOrProgram;
    int32 frame;
};

// A block's output, first channel.
struct Block
{
    std::vector<float> out;
    bool Silent() const
    {
        return std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; });
    }
};

// A way into the effect: it plays one block of MIDI.
class Road
{
public:
    virtual ~Road() = default;
    // Starts the effect at 48 kHz for host blocks of `frames`.
    virtual bool Start(int32 frames) = 0;
    virtual Block Play(const std::vector<Midi>& midi) = 0;
    virtual ApplyingController& Controller() = 0;
    // One turn of the host's user-interface thread: a host that serves the
    // plug-in's message thread from it serves it here.
    virtual void Idle() {}
};

// The program-change parameter of the first MIDI channel, as a VST 3 host
// finds it.
Vst::ParamID ProgramParameter(Korvane::WrapperLib::BaseController& controller)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        controller.getParameterInfo(i, info);
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            return info.id;
    }
    return Vst::kNoParamId;
}

// The host calls process; a program change is the program parameter's
// change in the block.
class Vst3Road final : public Road
{
public:
    Vst3Road() : mController(new ApplyingController()), mRig(mController) {}
    bool Start(int32 frames) override
    {
        mFrames = frames;
        if (!mRig.Start(48000.0, frames))
            return false;
        mProgram = ProgramParameter(*mController);
        return mProgram != Vst::kNoParamId;
    }
    Block Play(const std::vector<Midi>& midi) override
    {
        testhost::EventList events;
        testhost::ParameterChanges changes;
        for (const Midi& m : midi)
        {
            if (m.kind == Midi::kOn)
                events.NoteOn(m.frame, m.pitchOrProgram, 0.8f);
            else if (m.kind == Midi::kOff)
                events.NoteOff(m.frame, m.pitchOrProgram);
            else
                changes.Add(mProgram, m.frame, m.pitchOrProgram / 127.0);
        }
        EXPECT_EQ(mRig.Process(mFrames, &events, &changes), kResultOk);
        return {mRig.Output(0)};
    }
    ApplyingController& Controller() override { return *mController; }

private:
    ApplyingController* mController;
    stubengine::ControllerRig mRig;
    Vst::ParamID mProgram = Vst::kNoParamId;
    int32 mFrames = kBlock;
};

vst2::VstIntPtr HostCallback(vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32, vst2::VstIntPtr, void*, float)
{
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

ApplyingController* gMade = nullptr;

FUnknown* MakeController(void*)
{
    gMade = new ApplyingController();
    return static_cast<Vst::IComponent*>(gMade);
}

// The same effect behind the VST 2 face: MIDI bytes handed over before the
// block, program changes among them.
class Vst2Road final : public Road
{
public:
    Vst2Road()
    {
        PFactoryInfo info("Maker", "", "", PFactoryInfo::kUnicode);
        mFactory = new CPluginFactory(info);
        mFactory->registerClass(PClassInfo2(kClass, PClassInfo::kManyInstances, kVstAudioEffectClass, "Quirvel V", 0,
                                            "Instrument|Synth", "", "1.0.0", "VST 3.7.5"),
                                &MakeController);
    }
    ~Vst2Road() override
    {
        if (mEffect != nullptr)
            mEffect->dispatcher(mEffect, vst2::effClose, 0, 0, nullptr, 0.0f);
        mFactory->release();
    }
    bool Start(int32 frames) override
    {
        mFrames = frames;
        gMade = nullptr;
        mEffect = Korvane::vst3support::Vst2Wrapper::Create(mFactory, kClass, 0x51725678, &HostCallback);
        if (mEffect == nullptr || gMade == nullptr)
            return false;
        mController = gMade;
        Call(vst2::effSetSampleRate, 0, nullptr, 48000.0f);
        Call(vst2::effSetBlockSize, frames);
        Call(vst2::effMainsChanged, 1);
        mOut.assign(static_cast<size_t>(std::max(mEffect->numOutputs, 1)),
                    std::vector<float>(static_cast<size_t>(frames), 0.0f));
        return mEffect->numOutputs >= 1;
    }
    Block Play(const std::vector<Midi>& midi) override
    {
        std::vector<vst2::VstMidiEvent> events(midi.size());
        std::vector<char> list(sizeof(vst2::VstEvents) + sizeof(vst2::VstEvent*) * std::max<size_t>(midi.size(), 2));
        auto* vstEvents = reinterpret_cast<vst2::VstEvents*>(list.data());
        vstEvents->numEvents = static_cast<vst2::VstInt32>(midi.size());
        for (size_t i = 0; i < midi.size(); ++i)
        {
            const Midi& m = midi[i];
            vst2::VstMidiEvent& e = events[i];
            e = vst2::VstMidiEvent{};
            e.type = vst2::kVstMidiType;
            e.byteSize = sizeof(vst2::VstMidiEvent);
            e.deltaFrames = m.frame;
            const int status = m.kind == Midi::kOn ? 0x90 : m.kind == Midi::kOff ? 0x80 : 0xC0;
            e.midiData[0] = static_cast<char>(status);
            e.midiData[1] = static_cast<char>(m.pitchOrProgram);
            e.midiData[2] = static_cast<char>(m.kind == Midi::kOn ? 100 : 0);
            vstEvents->events[i] = reinterpret_cast<vst2::VstEvent*>(&e);
        }
        if (!midi.empty())
            Call(vst2::effProcessEvents, 0, vstEvents);
        std::vector<float*> outs;
        for (auto& channel : mOut)
            outs.push_back(channel.data());
        mEffect->processReplacing(mEffect, nullptr, outs.data(), mFrames);
        return {mOut[0]};
    }
    ApplyingController& Controller() override { return *mController; }
    void Idle() override { Call(vst2::effIdle); }

private:
    static constexpr TUID kClass = {'q', 'v', 'h', 'e', 'l', 'd', 'n', 'o', 't', 'e', 's', 'v', 's', 't', '2', '!'};
    vst2::VstIntPtr Call(vst2::VstInt32 opcode, vst2::VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return mEffect->dispatcher(mEffect, opcode, 0, value, ptr, opt);
    }

    CPluginFactory* mFactory = nullptr;
    vst2::AEffect* mEffect = nullptr;
    ApplyingController* mController = nullptr;
    std::vector<std::vector<float>> mOut;
    int32 mFrames = kBlock;
};

class HeldNotesTest : public ::testing::TestWithParam<const char*>
{
protected:
    static void SetUpTestSuite() { testhost::UseTempProgramData(); }
    void SetUp() override { testhost::SetStubEngine(kNotesEngine); }
    void TearDown() override { testhost::SetStubEngine(""); }
    static std::unique_ptr<Road> Make(const std::string& name)
    {
        if (name == "vst2")
            return std::make_unique<Vst2Road>();
        return std::make_unique<Vst3Road>();
    }
};

// The output of `blocks` blocks in a row, the first with `midi`, the others
// without events.
std::vector<float> PlayBlocks(Road& road, const std::vector<Midi>& midi, int blocks)
{
    std::vector<float> out;
    for (int i = 0; i < blocks; ++i)
    {
        const Block b = road.Play(i == 0 ? midi : std::vector<Midi>{});
        out.insert(out.end(), b.out.begin(), b.out.end());
    }
    return out;
}

// The first sample that sounds; -1 when none does.
long FirstSound(const std::vector<float>& out)
{
    const auto it = std::find_if(out.begin(), out.end(), [](float x) { return x != 0.0f; });
    return it == out.end() ? -1 : static_cast<long>(it - out.begin());
}

// A program change and a note-on in one block while a preset's data goes
// in, a key pressed and released in the next: those blocks are silent; the
// held key sounds from the start of the first block after, as a key pressed
// at that block's start does (after the instrument's delay), and its
// release, with the other key's, ends the sound: nothing hangs.
TEST_P(HeldNotesTest, NotesPlayedWhileAPresetIsAppliedSoundInTheFirstBlockAfter)
{
    auto road = Make(GetParam());
    ASSERT_TRUE(road->Start(kBlock));
    EXPECT_TRUE(road->Play({}).Silent());
    // The instrument's delay: where a key pressed at a block's start sounds.
    const long delay = FirstSound(PlayBlocks(*road, {{Midi::kOn, 50, 0}}, 4));
    ASSERT_GE(delay, 0) << "a key played in an ordinary block does not sound";
    ASSERT_LT(delay, 2 * kBlock);
    PlayBlocks(*road, {{Midi::kOff, 50, 0}}, 4);
    ASSERT_TRUE(PlayBlocks(*road, {}, 2) == std::vector<float>(2 * kBlock, 0.0f));

    road->Controller().SetApplying(true);
    EXPECT_TRUE(road->Play({{Midi::kProgram, 1, 0}, {Midi::kOn, 60, 100}}).Silent());
    EXPECT_TRUE(road->Play({{Midi::kOn, 64, 10}, {Midi::kOff, 64, 300}}).Silent());
    road->Controller().SetApplying(false);

    const std::vector<float> after = PlayBlocks(*road, {}, 3);
    EXPECT_EQ(FirstSound(after), delay) << "the held key does not sound from the first block after";
    EXPECT_TRUE(std::all_of(after.begin() + delay, after.end(), [](float x) { return x == kKeyLevel; }));

    const std::vector<float> released = PlayBlocks(*road, {{Midi::kOff, 60, 0}}, 3);
    EXPECT_TRUE(std::all_of(released.begin() + delay, released.end(), [](float x) { return x == 0.0f; }))
        << "a key still sounds";
}

// Outside the suite, for runs under load (every core busy):
//   --gtest_also_run_disabled_tests --gtest_filter='*AChord*' --gtest_repeat=100
// A host's audio thread, at the pace of its clock, plays a program change
// with a note-on and a note-on in each of the next ten blocks while the
// message thread applies a preset's data (the current preset's, as the
// program change chose it again); each of the eleven keys sounds once the
// preset is in, and their releases silence them. Each run prints how many of the eleven blocks found the preset's
// data being applied.
TEST_P(HeldNotesTest, DISABLED_AChordPlayedAsAPresetIsAppliedSoundsWhole)
{
    constexpr float kPerKey = 0.01f;
    constexpr int kKeys = 11;
    // A host of short blocks (1.3 ms): a preset's data takes a few of them.
    constexpr int32 kShort = 64;
    testhost::SetStubEngine("mode=notes;value=0.01;block=64;per_key=1");
    auto road = Make(GetParam());
    ASSERT_TRUE(road->Start(kShort));
    ApplyingController& controller = road->Controller();
    std::atomic<bool> applied{false};
    std::atomic<bool> done{false};
    std::atomic<long> applyMicros{0};
    std::atomic<int> whileApplying{0};
    std::vector<float> last;
    std::thread audio([&] {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(1000000 * kShort / 48000);
        auto next = Clock::now();
        auto block = [&](const std::vector<Midi>& midi, bool chord = false) {
            std::this_thread::sleep_until(next);
            next += period;
            if (chord && controller.IsApplyingPresetData())
                ++whileApplying;
            last = road->Play(midi).out;
        };
        block({});
        juce::MessageManager::callAsync([&] {
            const auto t0 = Clock::now();
            Korvane::JuceKorvaneLib::PresetData preset = controller.GetCurrentPresetData();
            controller.setStateFromPresetData(preset, false);
            applyMicros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
            applied = true;
        });
        block({{Midi::kProgram, 1, 0}, {Midi::kOn, 60, 0}}, true);
        for (int k = 1; k < kKeys; ++k)
            block({{Midi::kOn, 60 + k, 7 * k}}, true);
        // Blocks go on until the preset is in (bounded), then for the
        // instrument's delay.
        for (int i = 0; i < 20000 && !applied.load(); ++i)
            block({});
        for (int i = 0; i < 3 * kBlock / kShort; ++i)
            block({});
        done = true;
    });
    while (!done.load())
    {
        road->Idle();
        std::this_thread::yield();
    }
    audio.join();
    ASSERT_TRUE(applied.load());
    std::printf("blocks of the chord while applying: %d (apply %ld us)\n", whileApplying.load(), applyMicros.load());
    EXPECT_TRUE(std::all_of(last.begin(), last.end(), [&](float x) { return std::abs(x - kPerKey * kKeys) < 1e-6f; }))
        << "keys sounding: " << last.front() / kPerKey << " of " << kKeys;

    std::vector<Midi> releases;
    for (int k = 0; k < kKeys; ++k)
        releases.push_back({Midi::kOff, 60 + k, 0});
    const std::vector<float> released = PlayBlocks(*road, releases, 3 * kBlock / kShort);
    EXPECT_TRUE(std::all_of(released.end() - kShort, released.end(), [](float x) { return x == 0.0f; }))
        << "a key still sounds";
}

INSTANTIATE_TEST_SUITE_P(BothRoads, HeldNotesTest, ::testing::Values("vst3", "vst2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
