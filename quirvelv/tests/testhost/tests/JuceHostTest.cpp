// The plug-in as a DAW built on JUCE sees it: scanned from its bundle,
// created, played with MIDI at common rates and block sizes, and its state
// kept. No message loop runs in this process: whatever the plug-in needs a
// message thread for, it must run itself.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testhost/JuceHost.h"
#include "testhost/Spectrum.h"
#include "testhost/TestEnv.h"

namespace {

using testhost::Channels;
using testhost::JuceHost;

std::string RealBundle() { return testhost::FindBundle(QV_TEST_BUNDLE_DIR); }
std::string StubBundle() { return testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR); }

// JUCE is shut down after the last test, before the process's exit handlers
// run.
class JuceEnvironment : public ::testing::Environment {
public:
    void TearDown() override { testhost::ShutdownJuce(); }
};
const auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

class JucePlugin : public ::testing::Test {
protected:
    void SetUp() override { testhost::UseTempProgramData(); }
    void TearDown() override { testhost::SetStubEngine(""); }
    JuceHost host;
};

TEST_F(JucePlugin, ScanFindsTheInstrument)
{
    const auto bundle = RealBundle();
    ASSERT_FALSE(bundle.empty());
    const auto found = host.Scan(bundle);
    ASSERT_EQ(found.size(), 1u);  // JUCE lists audio classes only
    const auto& d = found.front();
    EXPECT_EQ(d.name.toStdString(), "Quirvel V");
    EXPECT_EQ(d.manufacturerName.toStdString(), "Korvane");
    EXPECT_EQ(d.pluginFormatName.toStdString(), "VST3");
    EXPECT_EQ(d.version.toStdString(), "5.0.0.6875");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.numOutputChannels, 2);
}

// The real engine sounds when played, at each rate and block size, and
// never gives non-finite samples.
TEST_F(JucePlugin, RealEngineSoundsAtCommonRatesAndBlockSizes)
{
    struct Case {
        double rate;
        int block;
    };
    for (const Case& c : {Case{44100.0, 64}, Case{48000.0, 512}, Case{48000.0, 7}, Case{96000.0, 256}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.block << " frames");
        std::string error;
        auto instance = host.Create(RealBundle(), c.rate, c.block, error);
        ASSERT_NE(instance, nullptr) << error;
        const int frames = static_cast<int>(c.rate);
        const int noteOn = frames / 10;
        const Channels out = testhost::RenderJuce(*instance, frames, c.block,
                                                  {{noteOn, true, 60, 0.8f}, {frames / 2, false, 60, 0.0f}});
        EXPECT_TRUE(testhost::AllFinite(out));
        EXPECT_GT(testhost::Peak(out, static_cast<std::size_t>(noteOn)), 0.001f) << "no sound from the note";
        EXPECT_LT(testhost::Peak(out), 4.0f);
        instance->releaseResources();
    }
}

TEST_F(JucePlugin, TwoInstancesAtOnceThenAgain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        auto a = host.Create(RealBundle(), 48000.0, 256, error);
        ASSERT_NE(a, nullptr) << error;
        auto b = host.Create(RealBundle(), 48000.0, 256, error);
        ASSERT_NE(b, nullptr) << error;
        const Channels outA = testhost::RenderJuce(*a, 24000, 256, {{0, true, 60, 0.8f}});
        const Channels outB = testhost::RenderJuce(*b, 24000, 256);
        EXPECT_TRUE(testhost::AllFinite(outA));
        EXPECT_TRUE(testhost::AllFinite(outB));
        a.reset();
        b.reset();
    }
}

// Latency includes the engine block; a stub engine with a known block shows it.
TEST_F(JucePlugin, LatencyIsTheEngineBlock)
{
    ASSERT_FALSE(StubBundle().empty());
    testhost::SetStubEngine("mode=silence;block=64");
    std::string error;
    auto instance = host.Create(StubBundle(), 48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_EQ(instance->getLatencySamples(), 64);
}

TEST_F(JucePlugin, StateRoundTripThroughJuce)
{
    ASSERT_FALSE(StubBundle().empty());
    testhost::SetStubEngine("mode=silence");
    std::string error;
    auto first = host.Create(StubBundle(), 48000.0, 256, error);
    ASSERT_NE(first, nullptr) << error;
    const auto state = testhost::GetJuceState(*first);
    ASSERT_FALSE(state.empty());

    auto second = host.Create(StubBundle(), 48000.0, 256, error);
    ASSERT_NE(second, nullptr) << error;
    second->setStateInformation(state.data(), static_cast<int>(state.size()));
    // Applied when the call returns, without a message loop.
    EXPECT_EQ(testhost::GetJuceState(*second), state);
    testhost::RenderJuce(*second, 4096, 256);
    EXPECT_EQ(testhost::GetJuceState(*second), state);
}

// Created and destroyed quickly many times without a message loop: nothing
// waits for the host's run loop and nothing piles up.
TEST_F(JucePlugin, QuickCreateAndDestroyCycles)
{
    ASSERT_FALSE(StubBundle().empty());
    testhost::SetStubEngine("mode=constant;value=0.5");
    for (int i = 0; i < 10; ++i) {
        std::string error;
        auto instance = host.Create(StubBundle(), 48000.0, 128, error);
        ASSERT_NE(instance, nullptr) << error;
        const Channels out = testhost::RenderJuce(*instance, 1024, 128);
        EXPECT_FLOAT_EQ(out[0].back(), 0.5f);
    }
}

// While one instance lives, the module runs its own message thread; the
// host creates, scans and ends other instances on its own thread meanwhile.
// Ending an instance must not run beside the changes its start carried to
// that thread (a change applied to a parameter being deleted ended the
// host with "pure virtual method called").
TEST_F(JucePlugin, InstancesComingAndGoingBesideALiveOneEndCleanly)
{
    ASSERT_FALSE(StubBundle().empty());
    testhost::SetStubEngine("mode=constant;value=0.5");
    std::string error;
    auto live = host.Create(StubBundle(), 48000.0, 128, error);
    ASSERT_NE(live, nullptr) << error;
    for (int i = 0; i < 25; ++i) {
        auto other = host.Create(StubBundle(), 48000.0, 128, error);
        ASSERT_NE(other, nullptr) << error;
    }
    const Channels out = testhost::RenderJuce(*live, 1024, 128);
    EXPECT_FLOAT_EQ(out[0].back(), 0.5f);
}

// --- a state set right before a render --------------------------------------
//
// An offline renderer (or a host bouncing right after a project or preset
// load) sets the state, prepares the instance and renders at once, with no
// message loop in between and notes from the first sample. The render must
// be the state's sound from its first block: the level and the spectrum's
// shape of a render of the same state that waited until the instance had
// applied it (the chunk it writes comes once the state is in place) and
// that let the engine run a silent block before the notes.

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChordFrames = 96000;  // two seconds
// The first quarter of a second: the state is in force from the first block.
constexpr std::size_t kOnsetFrames = 12000;

// The chord of the comparisons, from the first sample of a render, held.
const std::vector<testhost::NoteEvent>& Chord()
{
    static const std::vector<testhost::NoteEvent> chord = {
        {0, true, 60, 0.8f}, {0, true, 64, 0.8f}, {0, true, 67, 0.8f}};
    return chord;
}

std::vector<std::uint8_t> FactoryPreset(const std::string& name)
{
    std::ifstream in(std::string(QV_TEST_FACTORY_DIR) + "/Quirvel V/Factory/Factory/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetJuceState(juce::AudioPluginInstance& instance, const std::vector<std::uint8_t>& state)
{
    instance.setStateInformation(state.data(), static_cast<int>(state.size()));
}

juce::AudioProcessorParameter* JuceParameter(juce::AudioPluginInstance& instance, const std::string& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName(100).toStdString() == name)
            return p;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// What the comparisons measure of a render of the chord.
struct Sound {
    double rmsDb = 0.0;    // the whole chord
    double onsetDb = 0.0;  // its first quarter of a second
    std::vector<double> shape;
};

Sound Measure(const Channels& out)
{
    const std::size_t frames = out.empty() ? 0 : out[0].size();
    return {testhost::RmsDb(out, 0, frames), testhost::RmsDb(out, 0, kOnsetFrames),
            testhost::BandShape(out, 0, frames, kRate)};
}

// Same sound. The settled render starts its chord one block later in the
// instance's life than the other, and what the instrument leaves
// free-running (oscillator phases, modulation) moves with that: for the
// states below the level then moves by 0.1 dB, the first quarter second by
// 0.4 dB and the spectrum's shape by 1.0 dB per band at most (the renders
// are the same to the sample when their chords start at the same point).
// The tolerances leave room above that; a missing state (silence), the
// previous sound (the default sound against the first preset here: 25 dB)
// or lost notes are far outside them.
void ExpectSameSound(const Sound& got, const Sound& want)
{
    EXPECT_GT(want.rmsDb, -40.0) << "the reference render is silent";
    EXPECT_NEAR(got.rmsDb, want.rmsDb, 1.0) << "chord level (dBFS RMS)";
    EXPECT_NEAR(got.onsetDb, want.onsetDb, 1.5) << "level of the chord's first quarter second (dBFS RMS)";
    EXPECT_LT(testhost::ShapeDistance(got.shape, want.shape), 1.5) << "spectrum's shape (dB per band)";
}

class JuceStateRender : public JucePlugin {
protected:
    // A new instance in the renderer's mode, stopped again (as after the
    // host's own start-up), ready for a state.
    std::unique_ptr<juce::AudioPluginInstance> MakeStopped(bool offline)
    {
        std::string error;
        auto instance = host.Create(RealBundle(), kRate, kBlock, error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr) {
            instance->releaseResources();
            instance->setNonRealtime(offline);
        }
        return instance;
    }

    // The state, then the render at once.
    Sound RenderAtOnce(const std::vector<std::uint8_t>& state, bool offline)
    {
        auto instance = MakeStopped(offline);
        if (instance == nullptr)
            return {};
        SetJuceState(*instance, state);
        instance->prepareToPlay(kRate, kBlock);
        return Measure(testhost::RenderJuce(*instance, kChordFrames, kBlock, Chord()));
    }

    // The state, in place, and a silent block for the engine, then the render.
    Sound RenderSettled(const std::vector<std::uint8_t>& state, bool offline)
    {
        auto instance = MakeStopped(offline);
        if (instance == nullptr)
            return {};
        SetJuceState(*instance, state);
        testhost::GetJuceState(*instance);  // written once the state is in place
        instance->prepareToPlay(kRate, kBlock);
        testhost::RenderJuce(*instance, kBlock, kBlock);
        return Measure(testhost::RenderJuce(*instance, kChordFrames, kBlock, Chord()));
    }

    struct NamedState {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<NamedState> States()
    {
        return {
            {"factory preset Moss Hall", testhost::ComponentState(FactoryPreset("Moss Hall"))},
            {"factory preset Bell Lantern", testhost::ComponentState(FactoryPreset("Bell Lantern"))},
            {"host state of an edited instance", EditedHostState()},
        };
    }

    static void Print(const std::string& name, bool offline, const Sound& got, const Sound& want)
    {
        std::printf("%-48s %-8s %6.1f dBFS (onset %6.1f), settled %6.1f dBFS (onset %6.1f), shape %.2f dB\n",
                    name.c_str(), offline ? "offline" : "realtime", got.rmsDb, got.onsetDb, want.rmsDb,
                    want.onsetDb, testhost::ShapeDistance(got.shape, want.shape));
    }

    // A host state saved from an instance the user edited: a factory preset
    // with its filter moved.
    std::vector<std::uint8_t> EditedHostState()
    {
        std::string error;
        auto instance = host.Create(RealBundle(), kRate, kBlock, error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance == nullptr)
            return {};
        SetJuceState(*instance, testhost::ComponentState(FactoryPreset("Saw Meadow")));
        testhost::GetJuceState(*instance);
        for (const auto& [name, value] : {std::pair<const char*, float>{"Vcf Cutoff", 0.3f}, {"Vcf Resonance", 0.65f}})
            if (auto* p = JuceParameter(*instance, name))
                p->setValueNotifyingHost(value);
        testhost::RenderJuce(*instance, 4 * kBlock, kBlock);
        return testhost::GetJuceState(*instance);
    }
};

// The states of the comparisons: factory presets as component states, and a
// host state saved from an edited instance.
TEST_F(JuceStateRender, AStateSetRightBeforeARenderIsWhatItsFirstBlockPlays)
{
    ASSERT_FALSE(RealBundle().empty());
    const std::vector<NamedState> states = States();
    for (const bool offline : {true, false}) {
        for (const NamedState& state : states) {
            SCOPED_TRACE(std::string(state.name) + (offline ? ", offline" : ", realtime"));
            ASSERT_GT(state.bytes.size(), 100u);
            const Sound want = RenderSettled(state.bytes, offline);
            const Sound got = RenderAtOnce(state.bytes, offline);
            Print(state.name, offline, got, want);
            ExpectSameSound(got, want);
        }
    }
}

// A state set while the instance plays (a chord held over the change and
// released after it) takes over at the next block: the notes that come
// after it, from that block's first sample, play what they play in an
// instance that was given the same state the same way and had it in place,
// with a silent block, before its notes.
TEST_F(JuceStateRender, AStateSetWhilePlayingTakesOverAtTheNextBlockWithItsNotes)
{
    ASSERT_FALSE(RealBundle().empty());
    const std::vector<NamedState> states = States();
    const std::vector<testhost::NoteEvent> held = {{0, true, 48, 0.8f}, {0, true, 55, 0.8f}};
    const std::vector<testhost::NoteEvent> released = {{0, false, 48, 0.0f}, {0, false, 55, 0.0f}};
    for (const bool offline : {true, false}) {
        for (const NamedState& state : states) {
            SCOPED_TRACE(std::string(state.name) + (offline ? ", offline" : ", realtime"));
            Sound want, got;
            for (const bool settled : {true, false}) {
                auto instance = MakeStopped(offline);
                ASSERT_NE(instance, nullptr);
                instance->prepareToPlay(kRate, kBlock);
                testhost::RenderJuce(*instance, 24000, kBlock, held);
                SetJuceState(*instance, state.bytes);
                std::vector<testhost::NoteEvent> notes = Chord();
                if (settled) {
                    testhost::GetJuceState(*instance);
                    testhost::RenderJuce(*instance, kBlock, kBlock, released);
                } else {
                    notes.insert(notes.end(), released.begin(), released.end());
                }
                (settled ? want : got) = Measure(testhost::RenderJuce(*instance, kChordFrames, kBlock, notes));
            }
            Print(state.name + " while playing", offline, got, want);
            ExpectSameSound(got, want);
        }
    }
}

}  // namespace
