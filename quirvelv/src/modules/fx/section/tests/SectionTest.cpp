#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "FxTestSupport.h"
#include "fx_types1/FxTypes1.h"

// Counts heap allocations while `g_countAllocations` is set.
namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    if (g_countAllocations.load())
        ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// A replaced operator delete hands back what the replaced operator new took
// from malloc; GCC cannot see that pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
// The array and nothrow forms: quirvelv/tests/support/AllocationForms.cpp.

namespace {

using namespace Korvane;
using Korvane::Processor::eFXParams;
using fxtest::Driver;
using quirvel_fx::FXPool;

constexpr int kSettle = 400;  // blocks: fade-in and smoothers settled

float Peak(const std::array<float, 16>& a)
{
    float m = 0.0f;
    for (float v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

// ---------------------------------------------------------------------------
// Parameters and model face

TEST(QuirvelFXParams, FortyFiveParametersWithTheirNames)
{
    Driver d;
    ASSERT_EQ(d.fx->GetParameterCount(), 45u);
    const struct {
        std::uint32_t id;
        const char* name;
    } cases[] = {{0, "FX1_Enable"},     {1, "FX1_Type"},        {8, "Delay_Routing"},  {17, "Reverb_Routing"},
                 {27, "Preset_Volume"}, {30, "Stereo_Distrib"}, {31, "FX_Envelope_1"}, {37, "FX_Envelope_7"},
                 {38, "FX_Panning_1"},  {44, "FX_Panning_7"}};
    for (const auto& c : cases)
        EXPECT_EQ(d.fx->params[c.id].name, c.name) << c.id;
    EXPECT_EQ(d.fx->maxInputs, 8u);
    EXPECT_EQ(d.fx->maxOutputs, 2u);
}

TEST(QuirvelFXParams, ModelFaceStoresValueOver32767AndRefusesIndexAbove44)
{
    Driver d;
    d.fx->Set(eFXParams::FX2_Param1, 16384);
    EXPECT_FLOAT_EQ(d.fx->GetParameterNormalized(11), 16384.0f / 32767.0f);
    EXPECT_TRUE(d.fx->modelChanged.Test(11));
    EXPECT_TRUE(d.fx->selfChanged.Test(11));  // reported to the host
    EXPECT_EQ(d.fx->Get(eFXParams::FX2_Param1), 0);
    EXPECT_THROW(d.fx->Set(static_cast<eFXParams>(45), 1), std::out_of_range);
}

TEST(QuirvelFXParams, ModelValuesFollowTheStepAndContinuousRules)
{
    Driver d;
    const struct {
        eFXParams id;
        float normalized;
        std::int16_t model;
    } cases[] = {
        {eFXParams::FX1_Type, 0.0f, 0},
        {eFXParams::FX1_Type, 1.0f, 16383},             // (12*32767 + 6)/12, halved
        {eFXParams::FX1_Type, 3.0f / 12.0f, 4096},      // (3*32767 + 6)/12 = 8192, halved
        {eFXParams::Preset_Volume, 18.0f / 28.0f, 10532},  // (18*32767 + 14)/28 = 21065, halved
        {eFXParams::FX1_Param1, 0.5f, 8192},            // round(16383.5) = 16384, halved
        {eFXParams::FX1_Param1, 1.0f, 16383},
    };
    for (const auto& c : cases) {
        d.Set(c.id, c.normalized);
        d.fx->ConvertParameters();
        const std::int16_t got = d.fx->ModelValues()[static_cast<int>(c.id)];
        EXPECT_EQ(got, c.model) << static_cast<int>(c.id) << " " << c.normalized;
        // The module value selects the same type again: (v*13 + 6) >> 16.
        if (c.id == eFXParams::FX1_Type) {
            const int v = std::clamp<int>(got, 0, 16383) * 4;
            EXPECT_EQ((v * 13 + 6) >> 16, static_cast<int>(std::lround(c.normalized * 12.0f)));
        }
    }
}

// ---------------------------------------------------------------------------
// Master stage

TEST(QuirvelFXMaster, PresetVolumeStep18IsUnityGainOfFour)
{
    Driver d;
    d.Block();
    d.Block();
    EXPECT_NEAR(d.Pool().master.levelGain * 4.0f, 4.0f, 1e-4f);  // 16-bit steps: 0.0001 dB off
    d.SetStep(eFXParams::Preset_Volume, 28, 29);  // +10 dB
    d.Blocks(2);
    EXPECT_NEAR(d.Pool().master.levelGain * 4.0f, 4.0f * std::pow(10.0f, 0.5f), 1e-4f);
    d.SetStep(eFXParams::Preset_Volume, 0, 29);  // -18 dB
    d.Blocks(2);
    EXPECT_NEAR(d.Pool().master.levelGain * 4.0f, 4.0f * std::pow(10.0f, -0.9f), 1e-5f);
}

TEST(QuirvelFXMaster, AnImpulseArrivesAfterTheLimiterLookAhead)
{
    Driver d;
    EXPECT_EQ(d.fx->GetLatency(), 0u);
    EXPECT_EQ(QuirvelFX::kLookAheadSamples, 144u);
    d.Blocks(kSettle);
    d.inputs[0][0] = 1.0f;
    std::vector<float> out;
    for (int b = 0; b < 12; ++b) {
        d.Block();
        d.inputs[0][0] = 0.0f;
        out.insert(out.end(), d.outL.begin(), d.outL.end());
    }
    const auto peak = std::max_element(out.begin(), out.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - out.begin(), 144);
    EXPECT_NEAR(*peak, fxtest::kCentreGain, 1e-4f);
}

// A loud, constant input at every master level never leaves the section above
// full scale, in stereo and mono.
TEST(QuirvelFXMaster, NoOutputSampleEverAboveFullScale)
{
    const struct {
        int volumeStep;
        bool mono;
        float amplitude;
        float reaches;  // the output peak is at least this
    } cases[] = {{28, false, 1.0f, 0.8f}, {28, true, 1.0f, 0.8f}, {18, false, 8.0f, 0.8f}, {28, false, 50.0f, 0.8f},
                 {0, false, 1.0f, 0.3f}};
    for (const auto& c : cases) {
        Driver d;
        d.SetStep(eFXParams::Preset_Volume, c.volumeStep, 29);
        d.fx->monoFlag = c.mono ? 1 : 0;
        float maxOut = 0.0f;
        for (int b = 0; b < 600; ++b) {
            for (int i = 0; i < 7; ++i)
                for (int k = 0; k < 16; ++k)
                    d.inputs[i][k] = ((b * 16 + k) / 24) % 2 == 0 ? c.amplitude : -c.amplitude;
            d.Block();
            maxOut = std::max({maxOut, Peak(d.outL), Peak(d.outR)});
        }
        EXPECT_LE(maxOut, 1.0f) << c.volumeStep << " " << c.mono << " " << c.amplitude;
        EXPECT_GT(maxOut, c.reaches) << "the signal reaches the output";
    }
}

TEST(QuirvelFXMaster, OutputFadesInAfterPrepare)
{
    Driver d;
    for (auto& ch : d.inputs)
        ch.fill(0.0f);
    d.inputs[0].fill(0.5f);
    std::vector<float> out;
    for (int b = 0; b < 200; ++b) {
        d.Block();
        out.insert(out.end(), d.outL.begin(), d.outL.end());
    }
    const float steady = 0.5f * fxtest::kCentreGain;
    // Nothing until the look-ahead delay has passed, then a rise from near
    // silence that never overshoots and reaches ~99% within 15 ms more.
    EXPECT_EQ(out[143], 0.0f);
    EXPECT_LT(out[144], steady * 0.4f);
    for (std::size_t i = 145; i < out.size(); ++i)
        ASSERT_GE(out[i] + 1e-7f, out[i - 1]) << i;
    EXPECT_GT(out[144 + 720 + 32], steady * 0.98f);
    EXPECT_NEAR(out.back(), steady, 1e-4f);
}

TEST(QuirvelFXMaster, MonoSumsBothChannels)
{
    Driver d;
    d.Set(38, 0.0f);  // source 1 hard left
    d.inputs[0].fill(0.25f);
    d.Blocks(kSettle);
    const float stereoL = d.outL[0];
    EXPECT_NEAR(d.outR[0], 0.0f, 1e-6f);
    d.fx->monoFlag = 1;
    d.Blocks(kSettle);
    EXPECT_NEAR(d.outL[0], d.outR[0], 1e-7f);
    EXPECT_NEAR(d.outL[0], stereoL * 0.5f, 1e-5f);
}

// The master's last clamp gives every value what std::clamp gives it, bit
// for bit: inside, on and beyond full scale, signed zeros, infinities and
// NaNs, in every place of the block.
TEST(QuirvelFXMaster, FullScaleClampIsStdClamp)
{
    const float values[] = {0.0f, -0.0f, 0.5f, -0.75f, 1.0f, -1.0f, std::nextafter(1.0f, 2.0f),
                            std::nextafter(-1.0f, -2.0f), 3.0e38f, -2.5f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(), 1.0e-41f, -1.0e-41f};
    constexpr int kCount = static_cast<int>(std::size(values));
    for (int shift = 0; shift < quirvel_fx::kFxBlock; ++shift) {
        float block[quirvel_fx::kFxBlock];
        for (int k = 0; k < quirvel_fx::kFxBlock; ++k)
            block[k] = values[(k + shift) % kCount];
        float expected[quirvel_fx::kFxBlock];
        for (int k = 0; k < quirvel_fx::kFxBlock; ++k)
            expected[k] = std::clamp(block[k], -1.0f, 1.0f);
        quirvel_fx::ClampToFullScale(block);
        EXPECT_EQ(0, std::memcmp(block, expected, sizeof block)) << "shift " << shift;
    }
}

// A limiter channel at rest passes silent blocks by, and a sounding block
// works the level out only above -6 dB and the gain only for a reduction
// that moved; whatever comes in, the output is the one of the limiter that
// runs every sample in full: sound below and above the limit, silence long
// enough for the envelope and the reduction to come to rest, blocks of -0,
// one channel sounding while the other rests.
TEST(QuirvelFXMaster, LimiterAtRestGivesTheOutputOfTheFullLimiter)
{
    using M = quirvel_fx::Master<16, 48000>;
    M fast;
    M full;
    full.limiterShortcut = false;
    for (M* m : {&fast, &full}) {
        m->values[M::kFade] = 0xFFFF;
        m->changed[M::kFade] = 1;
        m->ProcessParams();
        m->ClearChanged();
    }
    struct Stretch {
        int blocks;
        float left, right;  // amplitudes (0: silence of that sign)
        bool counted;        // the shortcut is taken on the way
    };
    const Stretch stretches[] = {
        {50, 0.3f, 0.2f, false},      // below the limit
        {100000, 0.0f, 0.0f, true},   // the envelope comes to rest
        {50, 2.0f, 3.0f, false},      // limited
        {100000, 0.0f, 0.0f, true},   // and the reduction too
        {20, -0.0f, -0.0f, false},    // -0 is not silence to the shortcut
        {300, 0.5f, 0.0f, true},      // right rests while left sounds
        {5000, 0.0f, 0.0f, true},
    };
    std::uint64_t n = 0;
    for (const Stretch& st : stretches) {
        const std::uint64_t restsBefore = fast.limiterRests;
        for (int b = 0; b < st.blocks; ++b) {
            float a[2][16];
            float c[2][16];
            for (int k = 0; k < 16; ++k, ++n) {
                const float wave = std::sin(0.05f * static_cast<float>(n));
                a[0][k] = st.left == 0.0f ? st.left : st.left * wave;
                a[1][k] = st.right == 0.0f ? st.right : st.right * wave;
                c[0][k] = a[0][k];
                c[1][k] = a[1][k];
            }
            float* const pa[2] = {a[0], a[1]};
            float* const pc[2] = {c[0], c[1]};
            fast.Process(pa, pa);
            full.Process(pc, pc);
            ASSERT_EQ(0, std::memcmp(a, c, sizeof a)) << "block " << b << " of the stretch at sample " << n;
        }
        if (st.counted)
            EXPECT_GT(fast.limiterRests, restsBefore) << "stretch ending at sample " << n;
        else
            EXPECT_EQ(fast.limiterRests, restsBefore) << "stretch ending at sample " << n;
    }
    EXPECT_EQ(full.limiterRests, 0u);
}

// ---------------------------------------------------------------------------
// Sources, pan and spread

TEST(QuirvelFXSources, SpreadPlacesSourcesAndFoldsBeyondTheEdge)
{
    // Voice_Spread 1, Stereo_Distrib 0, all centred.
    const struct {
        int source;
        float expectedPan;  // -1 left .. 1 right
    } cases[] = {{0, 0.0f}, {1, 1.0f}, {2, -1.0f}, {3, 0.0f}, {4, 0.5f}, {5, -0.5f}, {6, 0.0f}};
    for (const auto& c : cases) {
        Driver d;
        d.Set(eFXParams::Voice_Spread, 1.0f);
        d.SetStep(eFXParams::Stereo_Distrib, 0, 2);
        for (auto& ch : d.inputs)
            ch.fill(0.0f);
        d.inputs[c.source].fill(0.1f);
        d.Blocks(kSettle);
        // Spread 65535/65532 folds to just inside the edge.
        const float spread = 65535.0f * 1.525972e-5f;
        float p = c.expectedPan * spread;
        if (p > 1.0f)
            p = 2.0f - p;
        if (p < -1.0f)
            p = -2.0f - p;
        const float cpan = p * 0.7853982f;
        const float gR = std::sin(cpan + 0.7853982f) * 0.14154974f * 0.1f * 4.0f;
        const float gL = std::sin(cpan + 2.3561945f) * 0.14154974f * 0.1f * 4.0f;
        EXPECT_NEAR(d.outL[5], gL, 2e-5f) << c.source;
        EXPECT_NEAR(d.outR[5], gR, 2e-5f) << c.source;
    }
}

// Sources of silent blocks (+0 or -0) are left out of the bus sum: the
// output must be the whole sum's, bit for bit, while sources fall silent and
// sound again, also when a silent source's level and pan move meanwhile (its
// gain ramp must start from where the silence left it).
TEST(QuirvelFXSources, SilentSourcesLeftOutGiveTheWholeSum)
{
    Driver skip;
    Driver full;
    full.Pool().skipSilentSources = false;
    for (Driver* d : {&skip, &full})
        d->Set(eFXParams::Voice_Spread, 0.4f);
    std::uint64_t n = 0;
    for (int b = 0; b < 1200; ++b) {
        if (b == 150)
            for (Driver* d : {&skip, &full})
                d->Set(31 + 2, 0.3f);  // the third source's level, while it is silent
        if (b == 200)
            for (Driver* d : {&skip, &full})
                d->Set(38 + 2, 0.9f);  // and its pan
        for (int k = 0; k < 16; ++k, ++n) {
            const float wave = std::sin(0.03f * static_cast<float>(n));
            for (Driver* d : {&skip, &full}) {
                // On and off halfway through a block.
                d->inputs[0][k] = ((n + 8) / 1600) % 2 == 0 ? 0.4f * wave : 0.0f;
                d->inputs[1][k] = b < 600 ? -0.0f : 0.2f * wave;
                d->inputs[2][k] = b < 300 ? 0.0f : 0.3f * wave;
            }
        }
        skip.Block();
        full.Block();
        ASSERT_EQ(0, std::memcmp(skip.outL.data(), full.outL.data(), sizeof(float) * 16)) << "block " << b;
        ASSERT_EQ(0, std::memcmp(skip.outR.data(), full.outR.data(), sizeof(float) * 16)) << "block " << b;
    }
    EXPECT_GT(Peak(full.outL), 0.001f);
}

TEST(QuirvelFXSources, PanBeyondOneFoldsBack)
{
    Driver d;
    d.Set(eFXParams::Voice_Spread, 0.2f);  // spread ~0.2 on source 2 (offset +1)
    d.SetStep(eFXParams::Stereo_Distrib, 0, 2);
    d.Set(39, 1.0f);                       // source 2 hard right: 1 + 0.2 folds to 0.8
    for (auto& ch : d.inputs)
        ch.fill(0.0f);
    d.inputs[1].fill(0.1f);
    d.Blocks(kSettle);
    const float spread = static_cast<float>(std::lround(0.2f * 65535.0f)) * 1.525972e-5f;
    const float p = 2.0f - (1.0f + spread);
    EXPECT_NEAR(d.outR[3], std::sin(p * 0.7853982f + 0.7853982f) * 0.014154974f * 4.0f, 2e-5f);
    EXPECT_NEAR(d.outL[3], std::sin(p * 0.7853982f + 2.3561945f) * 0.014154974f * 4.0f, 2e-5f);
}

// ---------------------------------------------------------------------------
// Slots: insert, bypass, send

// Source 1 at 0.2 through slot 1; the other slots off. Expected output per
// unit of (source x centre gain).
TEST(QuirvelFXSlots, DryWetExtremesOfInsertBypassAndSend)
{
    const struct {
        const char* name;
        bool enable;
        int type;
        float param3;
        bool delayRouting;
        float expected;
    } cases[] = {
        {"insert, fully dry", true, 0, 0.0f, false, 1.0f},
        {"insert, fully wet", true, 0, 1.0f, false, -1.0f},
        {"bypassed, fully wet effect", false, 0, 1.0f, false, 1.0f},
        {"delay as send, send level 0", true, 4, 0.0f, true, 1.0f},
        // Send: the dry signal plus the effect at full level, run fully wet
        // (its Param3 becomes 0xFFFF, slightly past full inversion).
        {"delay as send, send level 1", true, 4, 1.0f, true, 1.0f + (1.0f - 2.0f * 65535.0f / 65532.0f)},
        {"delay as insert", true, 4, 1.0f, false, -1.0f},
        {"send bypassed", false, 4, 1.0f, true, 1.0f},
    };
    for (const auto& c : cases) {
        Driver d;
        d.SetStep(eFXParams::Delay_Routing, c.delayRouting ? 1 : 0, 2);
        d.SetSlot(0, c.enable, c.type, c.param3);
        d.inputs[0].fill(0.2f);
        d.Blocks(kSettle);
        const float expected = 0.2f * fxtest::kCentreGain * c.expected;
        EXPECT_NEAR(d.outL[7], expected, 1e-4f) << c.name;
        EXPECT_NEAR(d.outR[7], expected, 1e-4f) << c.name;
    }
}

TEST(QuirvelFXSlots, ThreeInsertsInSeriesMultiply)
{
    Driver d;
    d.SetSlot(0, true, 0, 1.0f);  // invert
    d.SetSlot(1, true, 1, 1.0f);  // invert
    d.SetSlot(2, true, 2, 1.0f);  // invert
    d.inputs[0].fill(0.2f);
    d.Blocks(kSettle);
    EXPECT_NEAR(d.outL[0], -0.2f * fxtest::kCentreGain, 1e-4f);
}

// ---------------------------------------------------------------------------
// Shared instances and placeholders

TEST(QuirvelFXShared, FirstSlotKeepsTheSharedReverbUntilItLetsGo)
{
    Driver d;
    d.SetSlot(0, true, 3);
    d.SetSlot(1, true, 3);
    d.Blocks(3);
    auto& bus = d.Pool().bus;
    quirvel_fx::IQuirvFXModule* reverb = d.Pool().Instance(3, 0);
    EXPECT_EQ(bus.slots[0].current, reverb);
    EXPECT_TRUE(bus.slots[1].OnPlaceholder());
    EXPECT_TRUE(bus.pending[1]);

    // Slot 1 selects the chorus: the waiting slot 2 (served after it) takes
    // the reverb in the same parameter pass.
    d.SetSlot(0, true, 0);
    d.Block();  // the new type value arrives
    d.Block();  // ... and is applied
    EXPECT_EQ(bus.slots[0].current, d.Pool().Instance(0, 0));
    EXPECT_EQ(bus.slots[1].current, reverb);
    EXPECT_FALSE(bus.pending[1]);
}

TEST(QuirvelFXShared, WaitingSlotBeforeTheReleasingOneTakesItOneBlockLater)
{
    Driver d;
    d.SetSlot(2, true, 3);
    d.Blocks(3);
    d.SetSlot(0, true, 3);
    d.Blocks(3);
    auto& bus = d.Pool().bus;
    quirvel_fx::IQuirvFXModule* reverb = d.Pool().Instance(3, 0);
    ASSERT_EQ(bus.slots[2].current, reverb);
    ASSERT_TRUE(bus.slots[0].OnPlaceholder());
    d.SetSlot(2, true, 5);
    d.Block();
    d.Block();  // slot 3 lets go after slot 1 was served
    EXPECT_TRUE(bus.slots[0].OnPlaceholder());
    d.Block();
    EXPECT_EQ(bus.slots[0].current, reverb);
}

TEST(QuirvelFXShared, VocoderModeFollowsTheSlotThatHoldsIt)
{
    Driver d;
    d.SetSlot(1, true, 12);
    d.SetSlot(2, true, 11);
    d.Blocks(3);
    auto* vocoder = d.Pool().Instance(11, 0);
    ASSERT_EQ(vocoder, d.Pool().Instance(12, 2));
    EXPECT_EQ(d.Pool().bus.slots[1].current, vocoder);
    EXPECT_TRUE(d.Pool().bus.slots[2].OnPlaceholder());
    EXPECT_FALSE(static_cast<fxtest::MixWrapper*>(vocoder)->inner.selfMode);
}

// A slot waiting for a shared effect passes its input on: never a stale block
// of the effect it held before, never silence in the chain.
TEST(QuirvelFXShared, PlaceholderPassesTheCurrentBlockThrough)
{
    Driver d;
    d.SetSlot(0, true, 3, 1.0f);  // reverb (inverting) in slot 1
    d.SetSlot(1, true, 0, 1.0f);  // chorus (inverting) in slot 2
    d.Blocks(4);
    d.SetSlot(1, true, 3, 1.0f);  // slot 2 asks for the reverb held by slot 1
    auto& bus = d.Pool().bus;
    for (int b = 0; b < 6; ++b) {
        d.inputs[0].fill(0.01f * static_cast<float>(b + 1));  // a new value every block
        d.Block();
        if (!bus.slots[1].OnPlaceholder())
            continue;
        for (int k = 0; k < 16; ++k) {
            EXPECT_FLOAT_EQ(bus.outputs[1][0][k], bus.outputs[0][0][k]) << b;
            EXPECT_FLOAT_EQ(bus.sends[1][0][k], 0.0f);
        }
    }
    EXPECT_TRUE(bus.slots[1].OnPlaceholder());
}

TEST(QuirvelFXShared, AfterAHardResetEachSlotSpendsOneBlockOnItsPlaceholder)
{
    Driver d;
    d.SetSlot(0, true, 0, 1.0f);
    d.SetSlot(1, true, 3, 1.0f);
    d.inputs[0].fill(0.3f);
    d.Blocks(4);
    auto& bus = d.Pool().bus;
    auto* chorus = d.Pool().Instance(0, 0);
    const int activations = fxtest::DspOf(chorus).inits;

    d.fx->Reset(true);
    d.Block();
    EXPECT_EQ(bus.slots[0].current, chorus);
    d.inputs[0].fill(0.7f);
    d.Block();
    for (int s = 0; s < 2; ++s) {
        EXPECT_TRUE(bus.slots[s].OnPlaceholder()) << s;
        // The chain carries this block's signal, not the block before the reset.
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(bus.outputs[s][0][k], bus.chainIn[0][k]) << s;
    }
    EXPECT_GT(std::fabs(bus.chainIn[0][0]), 0.0f);
    d.Block();
    EXPECT_EQ(bus.slots[0].current, chorus);
    EXPECT_EQ(fxtest::DspOf(chorus).inits, activations + 1);
    // Knob values arrive again: the chorus inverts.
    d.Block();
    EXPECT_NEAR(bus.outputs[0][0][3], -bus.chainIn[0][3], 1e-6f);
}

TEST(QuirvelFXShared, TypeSwitchingAllocatesNothing)
{
    Driver d;
    d.inputs[0].fill(0.1f);
    d.Blocks(2);
    g_allocations = 0;
    g_countAllocations = true;
    for (int round = 0; round < 3; ++round) {
        for (int type = 0; type < 13; ++type) {
            d.SetSlot(0, true, type);
            d.SetSlot(1, round % 2 == 0, (type + 3) % 13);
            d.SetSlot(2, true, (type + 9) % 13, 0.5f);
            d.SetStep(eFXParams::Reverb_Routing, type % 2, 2);
            d.Blocks(3);
        }
        d.fx->Reset(true);
        d.Blocks(3);
    }
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

// ---------------------------------------------------------------------------
// Tempo and arenas

TEST(QuirvelFXTempo, TempoUnitsReachTheTempoMacroOfHeldEffects)
{
    Driver d;
    d.SetSlot(0, true, 4);  // delay
    d.SetSlot(1, true, 1);  // phaser
    d.Blocks(3);
    for (auto& unit : d.fx->tempoUnits) {
        unit.param4 = 28086;  // 120 BPM
        unit.changed = 1;
    }
    d.Blocks(2);
    EXPECT_EQ(fxtest::DspOf(d.Pool().Instance(4, 0)).tempoValue, 28086);
    EXPECT_EQ(fxtest::DspOf(d.Pool().Instance(1, 1)).tempoValue, 28086);
    for (const auto& unit : d.fx->tempoUnits)
        EXPECT_EQ(unit.changed, 0);
}

TEST(QuirvelFXArenas, InstancesShareTheFixedArenasAndOverflowIsAConstructionError)
{
    // Eight types with one instance per slot, four shared: 28 instances.
    fxtest::g_bytesPerInstance = 1000;  // 1008 bytes each after rounding
    {
        Driver d;
        EXPECT_EQ(d.Pool().engineAllocator.Used(), 28u * 1008u);
        EXPECT_EQ(d.Pool().engineAllocator.Capacity(), 58896u);
        EXPECT_EQ(d.Pool().owned.size(), 28u);
    }
    fxtest::g_bytesPerInstance = 2200;  // 28 * 2208 > 58896
    EXPECT_THROW(Driver d, std::bad_alloc);
    fxtest::g_bytesPerInstance = 0;
}

TEST(QuirvelFXArenas, WithoutEffectLibrariesEverySlotPassesItsInputThrough)
{
    Driver d(nullptr);
    d.SetSlot(0, true, 3);
    d.SetSlot(1, true, 7);
    d.inputs[0].fill(0.2f);
    d.Blocks(kSettle);
    EXPECT_NEAR(d.outL[0], 0.2f * fxtest::kCentreGain, 1e-5f);
}

}  // namespace

namespace {

// With the effect libraries that are linked: every type in every slot, loud
// input, routing toggled; the output stays finite and within full scale and
// nothing is allocated while switching.
TEST(QuirvelFXLinkedTypes, EveryTypeInEverySlotStaysWithinFullScaleWithoutAllocating)
{
    Driver d(&quirvel_fx::BuildLinkedFxType);
    d.SetStep(eFXParams::Preset_Volume, 28, 29);
    g_allocations = 0;
    g_countAllocations = true;
    float maxOut = 0.0f;
    bool finite = true;
    int block = 0;
    for (int type = 0; type < 13; ++type) {
        for (int slot = 0; slot < 3; ++slot) {
            d.SetSlot(slot, true, (type + 4 * slot) % 13, 0.8f);
            d.Set(static_cast<std::uint32_t>(9 * slot + 2), 0.7f);
            d.Set(static_cast<std::uint32_t>(9 * slot + 3), 0.9f);
        }
        d.SetStep(eFXParams::Reverb_Routing, type % 2, 2);
        d.SetStep(eFXParams::Delay_Routing, (type / 2) % 2, 2);
        for (int b = 0; b < 40; ++b, ++block) {
            for (int i = 0; i < 8; ++i)
                for (int k = 0; k < 16; ++k)
                    d.inputs[i][k] = 2.0f * std::sin(0.05f * static_cast<float>(block * 16 + k) * (i + 1));
            d.Block();
            for (int k = 0; k < 16; ++k) {
                finite = finite && std::isfinite(d.outL[k]) && std::isfinite(d.outR[k]);
                maxOut = std::max({maxOut, std::fabs(d.outL[k]), std::fabs(d.outR[k])});
            }
        }
    }
    g_countAllocations = false;
    EXPECT_TRUE(finite);
    EXPECT_LE(maxOut, 1.0f);
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace

namespace {

// The vocoder through the section with the linked effect libraries. The
// slot's type knob divides its range into 13 equal bins: step i is reached at
// i / 12 and every value inside bin i selects type i, so a value just below
// full scale is type 12, the external-mode vocoder, not type 11.
struct VocoderRun {
    double rms = 0.0;       // left output over the last 200 blocks
    double dryRms = 0.0;    // the same run with slot 1 disabled
    double difference = 0.0;  // rms of (output - disabled output)
    bool selfMode = false;
    bool holdsVocoder = false;
};

VocoderRun RunVocoderSlot(float typeValue, float wet, bool auxSounds)
{
    VocoderRun r;
    std::vector<float> on[2];
    for (bool enable : {true, false}) {
        Driver d(&quirvel_fx::BuildLinkedFxType);
        d.Set(0u, enable ? 1.0f : 0.0f);
        d.Set(1u, typeValue);
        d.Set(2u, 0.5f);
        d.Set(3u, 0.5f);
        d.Set(4u, wet);
        double sum = 0.0, diff = 0.0;
        int n = 0;
        for (int b = 0; b < 600; ++b) {
            for (int k = 0; k < 16; ++k) {
                const float t = static_cast<float>(b * 16 + k);
                // A rich source: 220 Hz square-ish tone plus a 1.3 kHz partial.
                d.inputs[0][k] = 0.4f * std::tanh(4.0f * std::sin(0.0287979f * t)) + 0.1f * std::sin(0.170170f * t);
                d.inputs[7][k] = auxSounds ? 0.5f * std::sin(0.0575958f * t) : 0.0f;
            }
            d.Block();
            if (b < 400)
                continue;
            for (int k = 0; k < 16; ++k) {
                sum += static_cast<double>(d.outL[k]) * d.outL[k];
                if (enable)
                    on[0].push_back(d.outL[k]);
                else
                    diff += std::pow(static_cast<double>(on[0][static_cast<std::size_t>(n)] - d.outL[k]), 2);
                ++n;
            }
        }
        if (enable) {
            r.rms = std::sqrt(sum / n);
            quirvel_fx::IQuirvFXModule* vocoder = d.Pool().Instance(quirvel_fx::kFxVocoderSelf, 0);
            r.holdsVocoder = d.Pool().bus.slots[0].current == vocoder;
            r.selfMode = static_cast<quirvel_fx::VocoderEffect*>(vocoder)->inner.selfMode;
        } else {
            r.dryRms = std::sqrt(sum / n);
            r.difference = std::sqrt(diff / n);
        }
    }
    return r;
}

TEST(QuirvelFXVocoderSlot, SelfModeVocoderShapesASoundingInput)
{
    const VocoderRun r = RunVocoderSlot(11.0f / 12.0f, 0.5f, false);
    ASSERT_TRUE(r.holdsVocoder);
    EXPECT_TRUE(r.selfMode);
    EXPECT_GT(r.dryRms, 0.01);
    EXPECT_GT(r.rms, 0.1 * r.dryRms) << "the vocoder silences its own signal";
    EXPECT_GT(r.difference, 0.01 * r.dryRms) << "the vocoder leaves the signal unchanged";
}

TEST(QuirvelFXVocoderSlot, SelfModeAtZeroWetPassesTheDrySignal)
{
    const VocoderRun r = RunVocoderSlot(11.0f / 12.0f, 0.0f, false);
    ASSERT_TRUE(r.holdsVocoder);
    EXPECT_TRUE(r.selfMode);
    EXPECT_GT(r.dryRms, 0.01);
    EXPECT_LT(r.difference, 1e-4 * r.dryRms);
}

// Values near the top of the type range select the external-mode vocoder,
// whose modulator and dry path are the auxiliary input: silent aux, silent
// slot; a sounding aux makes it sound again.
TEST(QuirvelFXVocoderSlot, TypeKnobBinsSelectTheVocoderMode)
{
    const struct {
        float value;
        bool aux;
        bool selfMode;
        bool sounds;
    } cases[] = {
        {11.0f / 12.0f, false, true, true},   // step 11 exactly
        {11.5f / 13.0f, false, true, true},   // centre of bin 11
        {11.25f / 12.0f, false, false, false},  // inside bin 12
        {1.0f, false, false, false},
        {1.0f, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type value " << c.value << (c.aux ? ", aux sounding" : ""));
        const VocoderRun r = RunVocoderSlot(c.value, 0.5f, c.aux);
        ASSERT_TRUE(r.holdsVocoder);
        EXPECT_EQ(r.selfMode, c.selfMode);
        if (c.sounds)
            EXPECT_GT(r.rms, 0.1 * r.dryRms);
        else
            EXPECT_EQ(r.rms, 0.0);
    }
}

}  // namespace
