// The voice: type binding, paraphonic switching, reset, filter-modulation
// source and limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "EngineRig.h"

namespace Korvane::quirvel_main::test {
namespace {

// A type module that renders a constant.
class ConstantModule : public DefaultQuirvModule<32, 96000> {
public:
    explicit ConstantModule(float v) : value(v) {}
    void Process(const float*, float* out) noexcept override
    {
        for (int k = 0; k < 32; ++k)
            out[k] = value;
    }
    float value;
};

TEST(Voice, TypeInputSelectsSlotOneType)
{
    const std::pair<std::uint16_t, int> cases[] = {{0, 0}, {65532, 23}, {32768, 12}, {2731, 1}};
    for (auto [raw, type] : cases) {
        EngineRig rig;
        rig.Prepare();
        auto& voice = rig.engine->VoiceAt(2);
        voice.SetParam(VoiceParams::kOsc1Type, raw);
        voice.ApplyParams();
        voice.ClearParamsChanged();
        EXPECT_EQ(voice.Slot1Type(), type) << raw;
        EXPECT_EQ(voice.SlotOf(0).Bound(), voice.Types().Get(0, type)) << raw;
        EXPECT_TRUE(voice.SlotOf(0).Bound()->IsInUse());
    }
}

TEST(Voice, SecondInstancesWaitForParaphonicMode)
{
    EngineRig rig;
    rig.Prepare();
    auto& voice = rig.engine->VoiceAt(0);
    ASSERT_EQ(voice.Slot2Type(), 0);
    voice.SetParam(VoiceParams::kOsc2Type, 65532);  // type 29, a second instance
    voice.ApplyParams();
    voice.ClearParamsChanged();
    EXPECT_EQ(voice.Slot2Type(), 0);
    EXPECT_EQ(voice.SlotOf(1).Bound(), voice.Types().Get(1, 0));

    voice.SetParam(VoiceParams::kParaphonic, 65532);
    voice.ApplyParams();
    voice.ClearParamsChanged();
    EXPECT_TRUE(voice.Paraphonic());
    EXPECT_EQ(voice.Slot2Type(), 29);
    EXPECT_EQ(voice.SlotOf(1).Bound(), voice.Types().Get(1, 29));
    EXPECT_FALSE(voice.FeedsOsc2());
    // Paraphonic mode silences the mixer's two level inputs until new levels arrive.
    EXPECT_EQ(voice.OscillatorMixer().GetParam(OscMixerParams::kLevel1), 0);
    EXPECT_EQ(voice.OscillatorMixer().GetParam(OscMixerParams::kLevel2), 0);
}

TEST(Voice, ProcessorTypesAreFedByOscillatorOne)
{
    struct Case {
        std::uint16_t raw;
        int type;
        bool feeds, scaleBefore;
    };
    // Type index (raw x 30 + 14) >> 16.
    const Case cases[] = {{0, 0, false, true}, {32768, 15, false, false}, {36044, 16, true, true}, {45875, 21, false, true}};
    for (const Case& c : cases) {
        EngineRig rig;
        rig.Prepare();
        auto& voice = rig.engine->VoiceAt(1);
        voice.SetParam(VoiceParams::kParaphonic, 65532);
        voice.SetParam(VoiceParams::kOsc2Type, c.raw);
        voice.ApplyParams();
        EXPECT_EQ(voice.Slot2Type(), c.type) << c.raw;
        EXPECT_EQ(voice.FeedsOsc2(), c.feeds) << c.raw;
        EXPECT_EQ(voice.ScaleBefore(), c.scaleBefore) << c.raw;
        EXPECT_EQ(voice.OscillatorMixer().GetParam(OscMixerParams::kMode), c.feeds ? 65532 : 0) << c.raw;
    }
}

TEST(Voice, BindingAModuleInUseDoesNothing)
{
    EngineRig rig;
    rig.Prepare();
    auto& voice = rig.engine->VoiceAt(0);
    voice.BindModule(1, 5);
    auto& slot = voice.SlotOf(0);
    slot.ClearParamsChanged();
    voice.BindModule(1, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(slot.IsParamChanged(i)) << i;
    EXPECT_EQ(slot.Bound(), voice.Types().Get(0, 5));
}

// A voice reset leaves each slot's work buffer all zero, also when a mode
// selected earlier keeps tables in that buffer (the chord mode derives its
// ratio table there on every reset of its own).
TEST(Voice, AResetLeavesEverySlotsWorkBufferClear)
{
    struct Case {
        std::uint16_t earlier, current;  // raw oscillator-2 type values
        int currentType;
    };
    // Oscillator 2: 17476 -> type 8 (chords), 39322 -> type 18 (comb filter).
    const Case cases[] = {{17476, 39322, 18}, {39322, 17476, 8}, {17476, 17476, 8}};
    for (const Case& c : cases) {
        EngineRig rig;
        rig.Prepare();
        auto& voice = rig.engine->VoiceAt(0);
        for (std::uint16_t raw : {c.earlier, c.current}) {
            voice.SetParam(VoiceParams::kOsc2Type, raw);
            voice.ApplyParams();
            voice.ClearParamsChanged();
            voice.SlotOf(1).ApplyParams();
        }
        ASSERT_EQ(voice.Slot2Type(), c.currentType) << c.earlier << " " << c.current;

        voice.Clear();

        const std::uint8_t* buffer = voice.SlotOf(1).workBuffer;
        const std::size_t dirty = static_cast<std::size_t>(
            std::count_if(buffer, buffer + kOscSlotBufferBytes, [](std::uint8_t b) { return b != 0; }));
        EXPECT_EQ(dirty, 0u) << c.earlier << " " << c.current;
    }
}

// The chord mode plays on after a voice reset cleared the tables it keeps in
// the work buffer: the same chord as a voice that was not reset (the reset
// restarts none of the chord's oscillators).
TEST(Voice, TheChordModePlaysTheSameChordAfterAVoiceReset)
{
    auto play = [](bool reset) {
        EngineRig rig;
        rig.Prepare();
        auto& voice = rig.engine->VoiceAt(0);
        voice.SetParam(VoiceParams::kOsc2Type, 17476);  // type 8, chords
        voice.ApplyParams();
        voice.ClearParamsChanged();
        auto& slot = voice.SlotOf(1);
        slot.SetBaseNote(60.0f);
        slot.ApplyParams();
        if (reset)
            voice.Clear();
        std::vector<float> blocks(8 * 32);
        const float in[32] = {};
        for (int block = 0; block < 8; ++block) {
            slot.ApplyParams();
            slot.Bound()->Process(in, blocks.data() + 32 * block);
        }
        return blocks;
    };
    const std::vector<float> kept = play(false);
    const std::vector<float> reset = play(true);
    ASSERT_GT(*std::max_element(kept.begin(), kept.end()), 0.0f);
    EXPECT_EQ(reset, kept);
}

TEST(Voice, FilterModulationLimit)
{
    struct Case {
        float cutoff, amount, in, out;
    };
    const Case cases[] = {
        {0.5f, 0.25f, 1.0f, 0.45f * 0.44247788f},
        {0.5f, 0.25f, -1.0f, 0.5f * -0.39215687f},
        {0.5f, 0.25f, 0.1f, 0.1f},
        // Cutoff above 0.95: the upper limit drops below 0 and scales with the amount.
        {1.0f, 0.05f, 0.0f, -0.05f * 0.44247788f * 0.5f},
        {1.0f, -0.2f, 1.0f, -0.05f * 0.44247788f * -2.0f},
        {0.0f, 0.1f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float fm[32];
        for (float& x : fm)
            x = c.in;
        EngineVoice::LimitFilterModulation(fm, c.cutoff, c.amount);
        for (float x : fm)
            EXPECT_FLOAT_EQ(x, c.out) << c.cutoff << " " << c.amount << " " << c.in;
    }
}

TEST(Voice, FilterModulationSourceFollowsTheAmountSign)
{
    struct Case {
        std::int16_t fmAmount;  // Vcf_FmAmount
        float expected;
    };
    // Oscillator 1 renders 1.0, oscillator 2 renders 0.5; cutoff 8000 x 4 / 65532.
    const float cutoff = 32000.0f / 65532.0f;
    const Case cases[] = {
        {0, 0.0f},                               // amount 0: oscillator 2, silent
        {-16383, cutoff * -0.39215687f},         // -0.25 x 1.0 limited at the lower bound
        {16383, -0.125f},                        // +0.25: ramp -0.25 x oscillator 2
    };
    for (const Case& c : cases) {
        EngineRig rig;
        ConstantModule one(1.0f), half(0.5f);
        rig.engine->VoiceAt(0).Types().Install(0, 0, &one);
        rig.engine->VoiceAt(0).Types().Install(1, 0, &half);
        rig.base[W(SP::Vcf_FmAmount)] = c.fmAmount;
        rig.Prepare();
        rig.Blocks(3);
        const float* fm = rig.engine->buffers.aux[0];
        EXPECT_NEAR(fm[31], c.expected, 1e-6f) << c.fmAmount;
    }
}

}  // namespace
}  // namespace Korvane::quirvel_main::test
