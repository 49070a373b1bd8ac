// Parameter distribution and modulation matrix, end to end through the
// engine: golden cases worked out by hand from the fixed-point rules.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "EngineRig.h"
#include "voiceengine/ParamDistribution.h"

namespace Korvane::quirvel_main::test {
namespace {

using namespace dist;

TEST(DistributionConversions, SaturateInsteadOfWrapping)
{
    struct Case {
        int v;
        std::uint16_t x4, rawX4, bip, rawBip;
        std::int16_t x2;
    };
    const Case cases[] = {
        {0, 0, 0, 32766, 32766, 0},
        {16383, 65532, 65532, 65532, 65532, 32766},
        {-16383, 0, 0, 0, 0, -32766},
        {-1, 0, 0, 32764, 32764, -2},           // wrapping would give 65532 for raw x4
        {32767, 65532, 65532, 65532, 65532, 32767},  // the loop switch value stays 65532
        {-30000, 0, 0, 0, 0, -32768},           // wrapping raw bip would read as +
        {20000, 65532, 65532, 65532, 65532, 32767},
        {-32768, 0, 0, 0, 0, -32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X4(c.v), c.x4) << c.v;
        EXPECT_EQ(RawX4(c.v), c.rawX4) << c.v;
        EXPECT_EQ(Bip(c.v), c.bip) << c.v;
        EXPECT_EQ(RawBip(c.v), c.rawBip) << c.v;
        EXPECT_EQ(X2(c.v), c.x2) << c.v;
    }
}

TEST(DistributionConversions, ChoiceIndicesAndCodes)
{
    struct Case {
        int v;
        int note, unison, retrig, wave, sync, glide, osc1;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {16383, 3, 2, 7, 8, 26, 11, 23},
        {4096, 1, 0, 2, 2, 6, 3, 6},
        {8192, 2, 1, 4, 4, 13, 6, 12},
        {-5, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoteModeIndex(c.v), c.note) << c.v;
        EXPECT_EQ(UnisonModeIndex(c.v), c.unison) << c.v;
        EXPECT_EQ(RetrigIndex(c.v), c.retrig) << c.v;
        EXPECT_EQ(WaveIndex(c.v), c.wave) << c.v;
        EXPECT_EQ(SyncIndex(c.v), c.sync) << c.v;
        EXPECT_EQ(GlideIndex(c.v), c.glide) << c.v;
        EXPECT_EQ(Osc1TypeChoice(c.v), c.osc1) << c.v;
    }
    // The smallest engine value that selects choice i.
    const auto firstValueOf = [](int (*index)(int), int i) {
        int v = 0;
        while (v < 16383 && index(v) < i)
            ++v;
        return v;
    };
    const std::pair<int, std::uint16_t> sync[] = {{0, 0}, {1, 2521}, {2, 5041}, {13, 32768}, {25, 63014}, {26, 65535}};
    for (auto [i, code] : sync)
        EXPECT_EQ(SyncCodeOf(firstValueOf(SyncIndex, i)), code) << i;
    const std::pair<int, std::uint16_t> waves[] = {{0, 0}, {3, 29127}, {6, 36408}, {8, 65535}};
    for (auto [i, code] : waves)
        EXPECT_EQ(WaveCode(firstValueOf(WaveIndex, i)), code) << i;
    const std::pair<int, std::uint16_t> glides[] = {{0, 65535}, {4, 53399}, {11, 24272}};
    for (auto [i, code] : glides)
        EXPECT_EQ(GlideCode(firstValueOf(GlideIndex, i)), code) << i;
    // Oscillator-2 codes read back by the voice select the documented types.
    const std::pair<int, int> osc2[] = {{0, 0}, {7, 7}, {8, 9}, {13, 14}, {14, 0}, {15, 21}, {23, 29}};
    for (auto [t, expected] : osc2)
        EXPECT_EQ(VoiceParams::Osc2TypeIndex(Osc2Code(firstValueOf(Osc1TypeChoice, t))), expected) << t;
}

// One golden case: parameter words (synth, shaper), what to read, expected input.
struct Golden {
    const char* name;
    std::vector<std::pair<SP, std::int16_t>> synth;
    std::vector<std::pair<int, std::int16_t>> shaper;
    enum Target { VoiceCutoff, VoiceResonance, PitchInput, PitchComputer0, LfoOneShot } target;
    int index;
    std::uint16_t expected;
};

std::uint16_t Read(QuirvelAudioEngine& e, const Golden& g)
{
    switch (g.target) {
    case Golden::VoiceCutoff: return e.VoiceAt(0).GetParam(VoiceParams::kCutoff);
    case Golden::VoiceResonance: return e.VoiceAt(0).GetParam(VoiceParams::kResonance);
    case Golden::PitchInput: return e.Pitch().GetParam(g.index);
    case Golden::PitchComputer0: return e.VoiceAt(0).SlotOf(g.index).pitch.GetParam(PitchComputerParams::kPitchMod);
    case Golden::LfoOneShot: return e.VoiceAt(0).LfoOf(0, 0).GetParam(fw_dsp::PhaseGeneratorParams::kOneShot);
    }
    return 0;
}

TEST(DistributionGolden, MatrixRoutesIntoModuleInputs)
{
    const std::int16_t cutoffCode = 0x1000 + W(SP::Vcf_Cutoff);
    const Golden cases[] = {
        // Controller row 5 = 2 x 8000; fixed column 3 (cutoff), amount 16383:
        // (16000 x 4095) >> 12 = 15996, half added: 4000 + 7998 = 11998, x4.
        {"controller to cutoff", {{SP::Vcf_Cutoff, 4000}, {static_cast<SP>(W(SP::Mx_Dot_0) + 23), 16383}},
         {{33, 8000}}, Golden::VoiceCutoff, 0, 47992},
        // Negative amount: (16000 x -4096) >> 12 = -16000, half: 4000 - 8000 < 0 -> 0.
        {"controller lowers cutoff below 0", {{SP::Vcf_Cutoff, 4000}, {static_cast<SP>(W(SP::Mx_Dot_0) + 23), -16383}},
         {{33, 8000}}, Golden::VoiceCutoff, 0, 0},
        // 16000 + 7998 = 23998 is past the unipolar range: full scale.
        {"cutoff past full scale", {{SP::Vcf_Cutoff, 16000}, {static_cast<SP>(W(SP::Mx_Dot_0) + 23), 16383}},
         {{33, 8000}}, Golden::VoiceCutoff, 0, 65532},
        // Offset route: 10000 + 30000 saturates at 32767 (a wrap would read -25536 -> 0).
        {"offset saturates the cutoff", {{SP::Vcf_Cutoff, 10000}}, {{166, cutoffCode}, {170, 30000}},
         Golden::VoiceCutoff, 0, 65532},
        // Offset route on the coarse tune: -30000 gives the lowest bipolar input, not a wrapped high one.
        {"offset on coarse tune", {}, {{166, static_cast<std::int16_t>(0x1000 + W(SP::Osc1_CoarseTune))}, {170, -30000}},
         Golden::PitchInput, PitchEngineParams::kCoarse0, 0},
        // Offset route on the unison count: -100 x 4 stays 0 instead of 65136.
        {"offset on unison count", {}, {{166, static_cast<std::int16_t>(0x1000 + W(SP::Gen_UnisonCount))}, {170, -100}},
         Golden::PitchInput, PitchEngineParams::kUnisonPhaseSet, 0},
        // Fixed column 0 (pitch) from the controller row: q = 7998 + 16383, input = 2q.
        {"controller to pitch, slot 1", {{static_cast<SP>(W(SP::Mx_Dot_0) + 20), 16383}}, {{33, 8000}},
         Golden::PitchComputer0, 0, 48762},
        {"controller to pitch, slot 2", {{static_cast<SP>(W(SP::Mx_Dot_0) + 20), 16383}}, {{33, 8000}},
         Golden::PitchComputer0, 1, 48762},
        // Macro 1 route 0: 16383 x 8192 >> 14 = 8191; 1000 + 8191 = 9191, x4.
        {"macro to cutoff",
         {{SP::Vcf_Cutoff, 1000}, {SP::Macro1_Dest_0, cutoffCode}, {SP::Macro1_Amount_0, 16383}, {SP::Macro1_Value, 8192}},
         {}, Golden::VoiceCutoff, 0, 36764},
        // Controller route 0 on the resonance: 8192 x 16383 >> 14 = 8191; 2000 + 8191, x4.
        {"controller route to resonance",
         {{SP::Vcf_Resonance, 2000},
          {SP::MxCtrl_Dest_0, static_cast<std::int16_t>(0x1000 + W(SP::Vcf_Resonance))},
          {SP::MxCtrl_Amount_0, 8192},
          {SP::MxCtrl_Value_0, 16383}},
         {}, Golden::VoiceResonance, 0, 40764},
        // LFO 1 retrigger index 4 turns the loop on every block: 32767 x 4 -> 65532.
        {"retrigger 4 loops LFO 1", {{SP::LFO1_Retrig, 8192}}, {}, Golden::LfoOneShot, 0, 65532},
        {"loop off by default", {}, {}, Golden::LfoOneShot, 0, 0},
    };
    for (const Golden& g : cases) {
        EngineRig rig;
        for (auto [p, v] : g.synth)
            rig.base[W(p)] = v;
        for (auto [i, v] : g.shaper)
            rig.shaperBase[i] = v;
        rig.Prepare();
        rig.Blocks(3);
        EXPECT_EQ(Read(*rig.engine, g), g.expected) << g.name;
    }
}

TEST(DistributionGolden, AmplitudeRouteRestsLowerAndReachesFullWithTheEnvelope)
{
    // Assignable column 0 on Vca_Mod, envelope row amount +8000.
    EngineRig rig;
    rig.base[W(SP::Mx_ColId_0)] = 0x1000 + W(SP::Vca_Mod);
    rig.base[W(SP::Mx_AssignDot_0) + 9] = 8000;
    rig.Prepare();
    rig.Blocks(2);
    EXPECT_EQ(rig.engine->VoiceAt(0).GetParam(VoiceParams::kAmpLevel), 0);  // no note: envelope 0
    rig.NoteOn(0, 60);
    rig.Blocks(60);
    // Envelope at full sustain: row 1 = 16383 x 32767 >> 14 = 32765; column
    // (32765 x 2000) >> 12 = 15998, half 7999; level 7999 + 16383 - 8000 =
    // 16382; amplifier: (32765 x 16383) >> 15 = 16381, (16381 x 16382) >> 14
    // = 16379, x4.
    ASSERT_EQ(rig.engine->VoiceAt(0).AdsrOf(0).Output(), 32767);
    EXPECT_EQ(rig.engine->Matrix().Row(0, 0, 1), 32765);
    EXPECT_EQ(rig.engine->VoiceAt(0).GetParam(VoiceParams::kAmpLevel), 4 * 16379);
}

TEST(DistributionModes, ParaphonicFromNoteAndUnisonMode)
{
    struct Case {
        std::int16_t noteMode, unisonMode;
        bool paraphonic, mono;
    };
    const Case cases[] = {
        {16383, 0, true, false}, {4096, 16383, true, false}, {4096, 0, false, false}, {0, 16383, false, true},
        {8192, 16383, false, false},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.base[W(SP::Gen_NoteMode)] = c.noteMode;
        rig.base[W(SP::Gen_UnisonMode)] = c.unisonMode;
        rig.Prepare();
        rig.Blocks(2);
        auto& e = *rig.engine;
        EXPECT_EQ(e.Distribution().Paraphonic(), c.paraphonic) << c.noteMode << " " << c.unisonMode;
        EXPECT_EQ(e.Distribution().Mono(), c.mono) << c.noteMode;
        EXPECT_EQ(e.Pitch().GetParam(PitchEngineParams::kParaphonic), c.paraphonic ? 65532 : 0);
        EXPECT_EQ(e.Pitch().GetParam(PitchEngineParams::kMono), c.mono ? 65532 : 0);
        for (int v = 0; v < 6; ++v)
            EXPECT_EQ(e.VoiceAt(v).Paraphonic(), c.paraphonic) << v;
    }
}

TEST(DistributionModes, ParaphonicOscillatorTwoPlaysLayerOneCopies)
{
    EngineRig rig;
    rig.base[W(SP::Gen_NoteMode)] = 16383;
    rig.base[W(SP::Osc1_Type)] = 9558;  // type index 14: oscillator 2 falls back to type 0
    rig.base[W(SP::Osc1_Param2)] = 1234;
    rig.base[W(SP::Osc2_Param2)] = 999;  // not read in paraphonic mode
    rig.base[W(SP::Osc2_Type)] = 4000;
    rig.Prepare();
    rig.Blocks(2);
    auto& voice = rig.engine->VoiceAt(3);
    EXPECT_EQ(voice.Slot1Type(), 14);
    EXPECT_EQ(voice.Slot2Type(), 0);
    EXPECT_EQ(voice.GetParam(VoiceParams::kOsc2Type), 0);
    EXPECT_EQ(voice.SlotOf(1).GetParam(1), 4 * 1234);
    EXPECT_EQ(voice.GetParam(VoiceParams::kParaphonic), 65532);
}

TEST(DistributionFlags, LegatoChangeOutsideMonoRewritesZeroAndFlags)
{
    EngineRig rig;
    rig.base[W(SP::Gen_NoteMode)] = 8192;  // poly (index 2)
    rig.Prepare();
    rig.Blocks(2);
    rig.base[W(SP::Gen_LegatoMode)] = 16383;
    rig.prevSynth = rig.synth;
    for (int v = 0; v < 6; ++v)
        for (int l = 0; l < 2; ++l)
            std::copy(rig.base.begin(), rig.base.end(), rig.synth.begin() + v * 448 + l * 224);
    rig.prevShaper = rig.shaper;
    rig.engine->UpdateControls(rig.synth.data(), rig.prevSynth.data(), rig.shaper.data(), rig.prevShaper.data());
    for (int v = 0; v < 6; ++v) {
        for (int l = 0; l < 2; ++l) {
            auto& adsr = rig.engine->VoiceAt(v).AdsrOf(l);
            EXPECT_TRUE(adsr.IsParamChanged(fw_dsp::ADSREnvelopeParams::kLegato));
            EXPECT_EQ(adsr.GetParam(fw_dsp::ADSREnvelopeParams::kLegato), 0);
            EXPECT_FALSE(adsr.IsParamChanged(fw_dsp::ADSREnvelopeParams::kAttack));
        }
    }
}

TEST(DistributionShaper, ModelTakesDoubledStepsAndReportsChange)
{
    EngineRig rig;
    rig.shaperBase[34 + kShpAmp + 3] = 5000;       // Shp1_Step_Amp_3
    rig.shaperBase[34 + kShpStride + kShpLength] = 7;  // Shp2_Length
    rig.Prepare();
    rig.Blocks(2);
    EXPECT_EQ(rig.engine->shapers[0].values[1 + 3], 10000);
    EXPECT_EQ(rig.engine->shapers[1].values[0], 14);
    EXPECT_EQ(rig.engine->shapers[0].dirty, 0);  // the shape holder was rebuilt
}


// Every input the distribution writes into the voices, in one list.
std::vector<std::uint32_t> VoiceInputs(QuirvelAudioEngine& e)
{
    std::vector<std::uint32_t> out;
    auto add = [&](const auto& module) {
        using M = std::decay_t<decltype(module)>;
        for (int i = 0; i < M::kParamCount; ++i)
            out.push_back(module.GetParam(i) | (module.IsParamChanged(i) ? 0x10000u : 0u));
    };
    add(e.Pitch());
    for (int v = 0; v < 6; ++v) {
        auto& voice = e.VoiceAt(v);
        add(voice);
        for (int o = 0; o < 2; ++o) {
            add(voice.SlotOf(o));
            add(voice.SlotOf(o).pitch);
        }
        add(voice.OscillatorMixer());
        for (int l = 0; l < 2; ++l) {
            add(voice.AdsrOf(l));
            add(voice.CycEnvOf(l));
            add(voice.LfoOf(0, l));
            add(voice.LfoOf(1, l));
        }
        add(voice.AhrEnvelope());
        out.push_back(voice.LastLayer());
    }
    return out;
}

// A voice whose words and last layer stand still is left alone by the
// distribution. Against an engine whose distribution writes every voice in
// every block, the module inputs after each parameter pass and the voices'
// audio stay the same through a long stretch with nothing played, a note on
// and off, a changed word, a move into paraphonic mode and out of it, and
// the modules brought back to their defaults. The matrix of the engine that
// writes every voice works every block out.
TEST(DistributionSkip, StillVoicesLeftAloneMatchEveryVoiceWritten)
{
    EngineRig skipping, full;
    for (EngineRig* rig : {&skipping, &full}) {
        rig->base[W(SP::Gen_NoteMode)] = 8192;  // poly
        // A wave whose input the LFO rewrites into another form when it applies it.
        rig->base[W(SP::LFO1_Wave)] = 3000;
        rig->Prepare();
    }
    full.engine->Matrix().repeatShortcut = false;
    struct Step {
        int blocks;
        void (*change)(EngineRig&);
    } steps[] = {
        {300, [](EngineRig&) {}},
        {200, [](EngineRig& r) { r.NoteOn(2, 64); }},
        {50, [](EngineRig& r) { r.base[W(SP::Env_Attack)] = 3000; }},
        {300, [](EngineRig& r) { r.NoteOff(2); }},
        {100, [](EngineRig& r) { r.base[W(SP::Gen_NoteMode)] = 16383; }},
        {100, [](EngineRig& r) { r.base[W(SP::Gen_NoteMode)] = 8192; }},
        {100, [](EngineRig& r) { r.engine->Prepare(); }},
        {100, [](EngineRig& r) { r.NoteOn(4, 52); }},
    };
    int block = 0;
    int leftOut = 0;
    for (const Step& step : steps) {
        step.change(skipping);
        step.change(full);
        for (int b = 0; b < step.blocks; ++b, ++block) {
            full.engine->Distribution().ForgetRoutedVoices();
            for (EngineRig* rig : {&skipping, &full}) {
                rig->prevSynth = rig->synth;
                rig->prevShaper = rig->shaper;
                for (int v = 0; v < 6; ++v)
                    for (int l = 0; l < 2; ++l)
                        std::copy(rig->base.begin(), rig->base.end(), rig->synth.begin() + v * 448 + l * 224);
                rig->shaper = rig->shaperBase;
                rig->engine->UpdateControls(rig->synth.data(), rig->prevSynth.data(), rig->shaper.data(),
                                            rig->prevShaper.data());
            }
            ASSERT_EQ(VoiceInputs(*skipping.engine), VoiceInputs(*full.engine)) << "block " << block;
            for (int v = 0; v < 6; ++v)
                leftOut += skipping.engine->Distribution().VoiceRoutesLeftOut(v) ? 1 : 0;
            for (EngineRig* rig : {&skipping, &full}) {
                rig->engine->TickModulation();
                for (int v = 0; v < 6; ++v)
                    rig->engine->RenderVoice(v, rig->input, rig->engine->buffers.signal[v], rig->engine->buffers.aux[v]);
                for (auto& s : rig->slots)
                    s.fresh = 0;
            }
            for (int v = 0; v < 6; ++v) {
                ASSERT_EQ(std::memcmp(skipping.engine->buffers.signal[v], full.engine->buffers.signal[v], 32 * sizeof(float)), 0)
                    << "block " << block << ", voice " << v;
                ASSERT_EQ(std::memcmp(skipping.engine->buffers.aux[v], full.engine->buffers.aux[v], 32 * sizeof(float)), 0)
                    << "block " << block << ", voice " << v;
            }
        }
    }
    // Most voices stand still most of the time, and so does the matrix.
    EXPECT_GT(leftOut, 6 * block / 2);
    EXPECT_GT(skipping.engine->Matrix().repeatedCalls, static_cast<std::uint64_t>(block / 4));
    EXPECT_EQ(full.engine->Matrix().repeatedCalls, 0u);
}
}  // namespace
}  // namespace Korvane::quirvel_main::test
