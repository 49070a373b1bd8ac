/*
 * Checks the raw parameter scaling, the adapter that presents an oscillator kernel as a slot
 * module, the placeholder module and the three-value parameter glide. The adapter tests call
 * through the IQuirvModule interface and read the result back from the mode object or from its
 * call counters. A small extra kernel shows how one slot parameter can feed several kernel
 * parameters and how the active flag can be left out. The glide is tested first as a single step,
 * then over time, then against the voice's own follower.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FakeModes.h"
#include "osccommon/OscMode.h"
#include "voicesupport/VoiceSupport.h"

using namespace osc_test;
using Korvane::fw_dsp::ParamGlide3;
using Korvane::fw_dsp::RawFraction;

TEST(RawValues, FractionAndControl)
{
    struct Case {
        std::uint16_t raw;
        float fraction;
    };
    // Full scale is 65532, not 65535: the top raw values pass 1.0 slightly, 65535 / 65532 =
    // 1.0000458, and are not clamped.
    const Case cases[] = {{0, 0.0f}, {32766, 0.49999997f}, {65532, 1.0f}, {65535, 1.0000458f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RawFraction(c.raw), c.fraction) << c.raw;
    EXPECT_EQ(Korvane::fw_dsp::kRawToFraction, 1.525972e-5f);

    static const Korvane::fw_dsp::ParamRange range = Korvane::fw_dsp::MakeParamRange(-12.0f, 12.0f);
    const MappedParam row{&Korvane::fw_dsp::kLinearMapping, &range, 0};
    EXPECT_FLOAT_EQ(Korvane::fw_dsp::RawToControl(row, 0), -12.0f);
    EXPECT_FLOAT_EQ(Korvane::fw_dsp::RawToControl(row, 65532), 12.0f);
    EXPECT_NEAR(Korvane::fw_dsp::RawToControl(row, 32766), 0.0f, 1e-5f);
}

// The adapter's operations, as a slot sees them through the interface.
TEST(QuirvModeAdapter, ParameterOperations)
{
    ConstMode<OscModeId::GrainSkan> mode(ConstRows<OscModeId::GrainSkan>());
    IQuirvModule& m = mode;
    Counts& c = mode.counts;

    m.ResetParams();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mode.GetParam(i), 100 + i);
        // Loading defaults also marks each parameter changed, so the next pass sees them all as
        // new.
        EXPECT_TRUE(mode.IsParamChanged(i));
    }
    EXPECT_EQ(c.inits, 1);

    m.ProcessParams();
    EXPECT_EQ(c.paramPasses, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(mode.IsParamChanged(i));

    // SetParam stores the raw value only; SetParamChanged raises the flag.
    m.SetParam(2, 65535);
    EXPECT_EQ(mode.GetParam(2), 65535);
    EXPECT_FALSE(mode.IsParamChanged(2));
    m.SetParamChanged(2, true);
    EXPECT_TRUE(mode.IsParamChanged(2));
    EXPECT_FLOAT_EQ(mode.Fraction(2), 1.0000458f);

    // ReloadDefaults restores the values and leaves the flags alone.
    m.ReloadDefaults();
    EXPECT_EQ(mode.GetParam(2), 102);
    EXPECT_TRUE(mode.IsParamChanged(2));
    EXPECT_FALSE(mode.IsParamChanged(1));
    EXPECT_EQ(c.inits, 1);

    // Out-of-range slot indices are ignored.
    m.SetParam(-1, 5);
    m.SetParam(7, 5);
    m.SetParamChanged(9, true);
    EXPECT_EQ(mode.GetParam(4), 104);
}

// The frame's names reach the same operations.
TEST(QuirvModeAdapter, FrameNamesForwardToTheInterface)
{
    ConstMode<OscModeId::Wavetable> mode(ConstRows<OscModeId::Wavetable>());
    IQuirvModule* m = &mode;
    Counts& c = mode.counts;
    m->Prepare();
    EXPECT_EQ(c.resets, 1);
    mode.SetParamChanged(0, true);
    m->ApplyParams();
    EXPECT_EQ(c.paramPasses, 1);
    EXPECT_FALSE(mode.IsParamChanged(0));
    m->Gate(true);
    EXPECT_EQ(c.triggers, 1);
    const int data = 3;
    m->SetResources(&data, 4);
    EXPECT_EQ(c.data, &data);
    EXPECT_EQ(c.dataBytes, 4u);
    m->SetInUse(true);
    EXPECT_TRUE(m->IsInUse());
    EXPECT_TRUE(m->IsActive());
    float out[32] = {};
    m->Process(out, out, nullptr);
    // The kernel's 1.0 times this mode's gain of 1.8.
    EXPECT_FLOAT_EQ(out[31], 1.8f);
    // The kernel frame's own module-base slots do the same work.
    Korvane::fw_dsp::OscModule<32, 96000, 3>& kernel = mode;
    // Clear ends in Reset and InitParams in Init, which the raised counters show.
    kernel.Clear();
    EXPECT_EQ(c.resets, 2);
    kernel.InitParams();
    EXPECT_EQ(c.inits, 1);
}

namespace {

// A five-parameter kernel that spreads slot parameter 2 over kernel
// parameters 2..4 and keeps no active flag.
class SpreadKernel : public Korvane::fw_dsp::OscModule<32, 96000, 5> {
public:
    // Read by the adapter: with false, SetActive(true) leaves IsActive() false.
    static constexpr bool kStoresActiveFlag = false;
    explicit SpreadKernel(const MappedParam* d) noexcept : OscModule(d, 2.0f) {}
    void Render(const float*, float* out) noexcept override { std::fill(out, out + 32, 0.5f); }
    void SetSlotParam(int index, std::uint16_t v) noexcept
    {
        if (index < 2) {
            params_[index] = v;
            return;
        }
        for (int k = 2; k < 5; ++k)
            params_[k] = v;
    }
    void SetSlotParamChanged(int index, bool changed) noexcept
    {
        // The flag has to spread exactly as the value does; otherwise parameters 3 and 4 would
        // hold new values without being marked changed.
        if (index < 2) {
            OscModule::SetParamChanged(index, changed);
            return;
        }
        for (int k = 2; k < 5; ++k)
            OscModule::SetParamChanged(k, changed);
    }
};

}  // namespace

TEST(QuirvModeAdapter, SpreadAndActiveFlagHooks)
{
    // Null descriptors will do because this test never loads defaults.
    QuirvMode<SpreadKernel> mode(nullptr);
    IQuirvModule& m = mode;
    m.SetParam(2, 777);
    m.SetParamChanged(2, true);
    for (int k = 2; k < 5; ++k) {
        EXPECT_EQ(mode.GetParam(k), 777) << k;
        EXPECT_TRUE(mode.IsParamChanged(k)) << k;
    }
    EXPECT_FALSE(mode.IsParamChanged(0));
    m.SetActive(true);
    EXPECT_FALSE(m.IsActive());
    float out[32];
    m.Process(out, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);  // 0.5 x gain 2.0
}

TEST(Placeholder, PitchAndGain)
{
    DefaultQuirvModule<32, 96000> p;
    EXPECT_EQ(p.frequency, 440.0f);
    // 440 / 96000, in cycles per sample.
    EXPECT_FLOAT_EQ(p.normFrequency, 0.0045833332f);
    EXPECT_EQ(p.outputGain, 1.0f);
    EXPECT_FALSE(p.IsActive());
    struct Case {
        float hz;
        float note;
    };
    const Case cases[] = {{880.0f, 81.0f}, {8.175799f, 0.0f}, {12543.854f, 127.0f}};
    for (const Case& c : cases) {
        static_cast<IQuirvModule&>(p).SetPitch(c.hz, c.note);
        EXPECT_EQ(p.frequency, c.hz);
        // Exact equality holds for multiplying by the rounded 1 / 96000; a division could differ
        // in the last bit.
        EXPECT_EQ(p.normFrequency, c.hz * 1.0416667e-5f);
    }
    p.ResetParams();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.GetParam(i), 0);
        EXPECT_TRUE(p.IsParamChanged(i));
    }
}

TEST(ParamGlide, StepsFollowTheGlideLaw)
{
    struct Case {
        float c;
        float g;
        float next;
    };
    // The fraction covered is the squared distance held between 0.1 and 0.25, because (2d)^2 / 4 =
    // d^2. The lower bound takes over below d = 0.316, the upper from 0.5.
    const Case cases[] = {
        {0.0f, 1.0f, 0.25f},    // jumps of 0.5 or more: a quarter per block
        {0.0f, 0.5f, 0.125f},
        {1.0f, 0.0f, 0.75f},    // the same downwards
        {0.0f, 0.4f, 0.064f},   // (2 x 0.4)^2 / 4 = 0.16 of the distance
        {0.0f, 0.3f, 0.03f},    // 0.09 would be below a tenth: a tenth
        {0.0f, 0.05f, 0.005f},
        {0.4f, 0.4f, 0.4f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ParamGlide3::Step(c.c, c.g), c.next) << c.c << " -> " << c.g;
}

// A full-range jump takes between 24 blocks (a quarter every block) and 66
// blocks (a tenth every block) to come within 0.001, never overshooting.
TEST(ParamGlide, JumpTimingAndNoOvershoot)
{
    for (float target : {1.0f, -1.0f}) {
        ParamGlide3 g;
        // The three values head for 1/3, 2/3 and all of the target; the loop times the full-range
        // one.
        for (int i = 0; i < 3; ++i)
            g.SetTarget(i, target * static_cast<float>(i + 1) / 3.0f);
        int blocks = 0;
        float last = 0.0f;
        // By the law above the distance goes 1, 0.75, 0.5625, 0.42, 0.35, 0.31 and then shrinks by
        // a tenth a block, reaching 0.001 after about 60 blocks.
        while (std::fabs(g.Get(2) - target) > 1e-3f && blocks < 1000) {
            g.Next();
            ++blocks;
            // Magnitudes make one pair of checks serve both the rising and the falling target.
            EXPECT_LE(std::fabs(g.Get(2)), std::fabs(target));
            EXPECT_GE(std::fabs(g.Get(2)), std::fabs(last));
            last = g.Get(2);
        }
        EXPECT_GE(blocks, 24);
        EXPECT_LE(blocks, 66);
        // At 3000 blocks per second that is 8 to 22 ms.
        EXPECT_NEAR(g.Get(0), target / 3.0f, 1e-3f);
    }
    ParamGlide3 j;
    j.SetTarget(1, 0.5f);
    // Jump replaces the target as well as the value, or Next would move off towards 0.5.
    j.Jump(1, 0.25f);
    j.Next();
    EXPECT_EQ(j.Get(1), 0.25f);
}

// Same law as the voice's three-value follower.
TEST(ParamGlide, AgreesWithTheVoiceFollower)
{
    ParamGlide3 g;
    float state[4] = {};
    float target[4] = {};
    const float targets[][3] = {{1.0f, 0.2f, -0.7f}, {0.1f, 0.9f, 0.0f}, {-1.0f, -1.0f, 0.45f}};
    for (const auto& t : targets) {
        for (int i = 0; i < 3; ++i) {
            g.SetTarget(i, t[i]);
            // The follower keeps its three values at indices 1 to 3, so i lines up with i + 1.
            target[i + 1] = t[i];
        }
        // Twenty blocks end before a large glide has settled, so the next targets take over in
        // mid-flight.
        for (int b = 0; b < 20; ++b) {
            g.Next();
            Korvane::quirvel_main::FollowThree(state, target);
            // Exact equality demands the same arithmetic in both, not just a similar curve.
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(g.Get(i), state[i + 1]);
        }
    }
}
