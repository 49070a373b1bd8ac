// The plug-in as a DAW built on JUCE sees it: scanned from its bundle,
// created, played with MIDI at common rates and block sizes, and its state
// kept. No message loop runs in this process: whatever the plug-in needs a
// message thread for, it must run itself.
#include <cmath>

#include <gtest/gtest.h>

#include "testhost/JuceHost.h"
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

}  // namespace
