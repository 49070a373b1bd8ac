/*
 * Drives the modulation matrix block by block through a fixture that owns all its inputs and
 * outputs. A test writes routes and amounts into the previous block's words, base values into the
 * current block's words and source levels into the sources or note slots, then calls Run and reads
 * the changed words, the matrix rows or the fake voices' pitch computers. Single-block cases check
 * exact fixed-point results. The longer tests check what carries over between blocks: random keys,
 * change flags and the shortcut that repeats an earlier result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "FakeVoice.h"
#include "params/ParamEnums.h"
#include "voicematrix/ModulationMatrix.h"
#include "voicematrix/PitchComputer.h"

namespace Korvane::quirvel_main::test {
namespace {

using E = Korvane::Processor::eSynthParams;
constexpr int K(E e) { return static_cast<int>(e); }

// Holds everything one ApplyMatrix call works on. The matrix is wired to this object's own voices
// and slots, and tests change the slots after construction and expect the matrix to see it. A
// copied fixture would therefore leave its matrix working on the original's members, so build a
// new one instead.
struct MatrixFixture
{
    // Six voices of 448 words, each made of two layers of 224. Voice 2, layer 1, word k is at 2 *
    // 448 + 224 + k, which is also layer 5 of 12 when the layers are counted straight through.
    std::vector<std::int16_t> synth = std::vector<std::int16_t>(6 * 448, 0);
    std::vector<std::int16_t> prev = std::vector<std::int16_t>(6 * 448, 0);
    std::int16_t shaper[178] = {};
    std::int16_t prevShaper[178] = {};
    voice_trig_t slots[12];
    TriggerLayerBytes bytes;
    MatrixSources sources;
    FakeVoice voices[6];
    ModulationMatrix matrix;
    bool paraphonic = false;

    // The matrix scales a source by the depth it worked out one block earlier. With the previous
    // words left at 0 the first block would see silent LFOs, so the depths are preset to 16383
    // here.
    MatrixFixture()
    {
        IVoiceLink* links[6];
        for (int v = 0; v < 6; ++v)
            links[v] = &voices[v];
        matrix.SetVoices(links);
        matrix.SetNoteSlots(slots);
        // Amplitude destinations of the previous block at rest.
        SetPrevAll(E::MxDst_LFO1_Amp, 16383);
        SetPrevAll(E::MxDst_LFO2_Amp, 16383);
        SetPrevAll(E::MxDst_CycEnv_Amp, 16383);
    }
    std::int16_t& Cur(int v, int j, E e) { return synth[v * 448 + j * 224 + K(e)]; }
    std::int16_t& Prev(int v, int j, E e) { return prev[v * 448 + j * 224 + K(e)]; }
    std::int16_t& Prev(int v, int j, int k) { return prev[v * 448 + j * 224 + k]; }
    void SetCurAll(E e, std::int16_t x)
    {
        for (int v = 0; v < 6; ++v)
            for (int j = 0; j < 2; ++j)
                Cur(v, j, e) = x;
    }
    void SetPrevAll(E e, std::int16_t x) { SetPrevAll(K(e), x); }
    // Takes a plain index for words that are reached by counting on from a named one, such as the
    // second macro's value at Macro1_Value + 1.
    void SetPrevAll(int k, std::int16_t x)
    {
        for (int v = 0; v < 6; ++v)
            for (int j = 0; j < 2; ++j)
                Prev(v, j, k) = x;
    }
    void Envelope(std::int16_t level)
    {
        for (auto& voice : sources.layer)
            for (auto& layer : voice)
                layer.adsr = level;
    }
    void Run() { matrix.ApplyMatrix(synth.data(), prev.data(), shaper, prevShaper, bytes, sources, paraphonic); }
};

// Amounts lie row by row, nine to a row here and four to a row in the fixed block below.
// AssignDot(1, 2) is thus 11 words after the first one.
constexpr int AssignDot(int row, int col) { return K(E::Mx_AssignDot_0) + 9 * row + col; }
constexpr int FixedDot(int row, int col) { return K(E::Mx_Dot_0) + 4 * row + col; }
// A destination code carries its kind in the top four bits and an index below: 0x1000 for a synth
// word, 0x2000 for a global value. 0x3000 and 0x3001 are codes for the offset routes.
constexpr std::int16_t SynthDest(E e) { return static_cast<std::int16_t>(0x1000 + K(e)); }

// One block with one result. The read function gets the whole fixture because the result may be a
// synth word, a shaper word, a matrix row or a pitch computer input.
struct GoldenCase
{
    const char* name;
    std::function<void(MatrixFixture&)> setup;
    std::function<int(MatrixFixture&)> read;
    int expected;
};

// Source, amount and destination set by hand, expected module input worked
// out from the fixed-point rules.
TEST(ModulationMatrix, GoldenCases)
{
    const GoldenCase cases[] = {
        {"rest: full envelope, no routes: amplifier = envelope x velocity factor",
         [](MatrixFixture& f) { f.Envelope(32767); },
         [](MatrixFixture& f) { return f.Cur(0, 0, E::Vca_Mod); }, 16380},
        {"rest: amplitude destinations stay at full level",
         [](MatrixFixture& f) { f.Envelope(32767); },
         [](MatrixFixture& f) { return f.Cur(3, 1, E::MxDst_LFO2_Amp); }, 16383},
        {"envelope row +8000 on an assignable column to the amplifier",
         [](MatrixFixture& f) {
             f.Envelope(32767);
             // The column's destination is set on voice 0, layer 0 only, yet the result is read on
             // voice 2: one assignment serves all voices. The amounts are written to every layer.
             f.Prev(0, 0, K(E::Mx_ColId_0) + 2) = SynthDest(E::Vca_Mod);
             f.SetPrevAll(AssignDot(1, 2), 8000);
         },
         [](MatrixFixture& f) { return f.Cur(2, 0, E::Vca_Mod); }, 16379},
        {"envelope row +8000 to LFO 1 depth with the envelope closed: resting level",
         [](MatrixFixture& f) {
             // A closed envelope counts as the negative end of its row, so a positive amount
             // lowers the depth: 16383 - 8000 = 8383.
             f.Prev(0, 0, K(E::Mx_ColId_0)) = SynthDest(E::MxDst_LFO1_Amp);
             f.SetPrevAll(AssignDot(1, 0), 8000);
         },
         [](MatrixFixture& f) { return f.Cur(1, 0, E::MxDst_LFO1_Amp); }, 8383},
        {"LFO 1 at +1 on fixed cutoff column",
         [](MatrixFixture& f) {
             // Only the amount of voice 0, layer 0 is set, as the result is read there. Half of
             // 32757 is 16378 in whole numbers, so the cutoff ends at 17378.
             f.sources.layer[0][0].lfo[0] = 1.0f;
             f.Prev(0, 0, FixedDot(2, 3)) = 16383;
             f.Cur(0, 0, E::Vcf_Cutoff) = 1000;
         },
         [](MatrixFixture& f) { return f.Cur(0, 0, E::Vcf_Cutoff); }, 1000 + 32757 / 2},
        {"cutoff sum saturates at +32767",
         [](MatrixFixture& f) {
             // The same route adds 16378 as in the case before, and 30000 + 16378 = 46378 does not
             // fit in 16 bits. A plain cast would turn it negative.
             f.sources.layer[0][0].lfo[0] = 1.0f;
             f.Prev(0, 0, FixedDot(2, 3)) = 16383;
             f.Cur(0, 0, E::Vcf_Cutoff) = 30000;
         },
         [](MatrixFixture& f) { return f.Cur(0, 0, E::Vcf_Cutoff); }, 32767},
        {"cutoff sum saturates at -32768",
         [](MatrixFixture& f) {
             f.sources.layer[0][0].lfo[0] = -1.0f;
             f.Prev(0, 0, FixedDot(2, 3)) = 16383;
             f.Cur(0, 0, E::Vcf_Cutoff) = -30000;
         },
         [](MatrixFixture& f) { return f.Cur(0, 0, E::Vcf_Cutoff); }, -32768},
        {"velocity 127 on the fixed pitch column: pitch computer input 0",
         [](MatrixFixture& f) {
             // Outside paraphonic mode slot 4 belongs to voice 4, so the amount has to be set on
             // that voice as well.
             f.slots[4].velocity = 127;
             f.Prev(4, 0, FixedDot(4, 0)) = 16383;
         },
         [](MatrixFixture& f) { return static_cast<int>(f.voices[4].computer[0].GetParam(0)); }, 65270},
        {"no pitch modulation: pitch computer input 0 at centre",
         [](MatrixFixture&) {},
         [](MatrixFixture& f) { return static_cast<int>(f.voices[5].computer[1].GetParam(0)); }, 32766},
        {"macro 1 half amount to Osc1_Param1",
         [](MatrixFixture& f) {
             // Amounts are scaled so that 16384 is one: (16383 * 8192) >> 14 = 8191. Destination
             // and amount come from voice 0, layer 0 even though the result is read on voice 2,
             // layer 1.
             f.SetPrevAll(E::Macro1_Value, 16383);
             f.Prev(0, 0, E::Macro1_Dest_0) = SynthDest(E::Osc1_Param1);
             f.Prev(0, 0, E::Macro1_Amount_0) = 8192;
             f.Cur(2, 1, E::Osc1_Param1) = 100;
         },
         [](MatrixFixture& f) { return f.Cur(2, 1, E::Osc1_Param1); }, 100 + 8191},
        {"macro product of two extremes saturates, not wraps",
         [](MatrixFixture& f) {
             // The product shifted by 14 is 65536, whose low 16 bits are 0. Without saturation the
             // strongest setting would do nothing at all.
             f.SetPrevAll(K(E::Macro1_Value) + 1, -32768);
             f.Prev(0, 0, K(E::Macro2_Dest_0) + 3) = SynthDest(E::Osc1_Param1);
             f.Prev(0, 0, K(E::Macro2_Amount_0) + 3) = -32768;
         },
         [](MatrixFixture& f) { return f.Cur(1, 0, E::Osc1_Param1); }, 32767},
        {"controller route to global value 5",
         [](MatrixFixture& f) {
             // An amount of 16384 passes the value on unchanged. The target is a shaper word,
             // which all voices share.
             f.SetPrevAll(E::MxCtrl_Value_0, 16383);
             f.Prev(0, 0, E::MxCtrl_Dest_0) = 0x2000 + 5;
             f.Prev(0, 0, E::MxCtrl_Amount_0) = 16384;
         },
         [](MatrixFixture& f) { return f.shaper[5]; }, 16383},
        {"controller route 4 (the last) to Env_Attack",
         [](MatrixFixture& f) {
             f.SetPrevAll(E::MxCtrl_Value_Last, -16384);
             f.Prev(0, 0, E::MxCtrl_Dest_Last) = SynthDest(E::Env_Attack);
             f.Prev(0, 0, E::MxCtrl_Amount_Last) = 16384;
         },
         [](MatrixFixture& f) { return f.Cur(5, 1, E::Env_Attack); }, -16384},
        {"offset route 0x3001 adds to the bend value",
         [](MatrixFixture& f) {
             // Offset routes keep their destinations in shaper words 166 to 169 and their amounts
             // four words further on, so 167 pairs with 171. The amount itself is added, with no
             // source: 100 + 1234 = 1334.
             f.prevShaper[167] = 0x3001;
             f.prevShaper[171] = 1234;
             f.shaper[32] = 100;
         },
         [](MatrixFixture& f) { return f.shaper[32]; }, 1334},
        {"offset route 0x3000 adds to the controller value",
         [](MatrixFixture& f) {
             f.prevShaper[166] = 0x3000;
             f.prevShaper[170] = -50;
         },
         [](MatrixFixture& f) { return f.shaper[33]; }, -50},
        {"offset route to a synth destination",
         [](MatrixFixture& f) {
             f.prevShaper[169] = SynthDest(E::Osc2_Param2);
             f.prevShaper[173] = 777;
         },
         [](MatrixFixture& f) { return f.Cur(3, 1, E::Osc2_Param2); }, 777},
        {"filter envelope: full envelope, full amount",
         [](MatrixFixture& f) {
             f.Envelope(32767);
             f.SetPrevAll(E::Vcf_EnvAmount, 16383);
         },
         [](MatrixFixture& f) { return f.Cur(0, 0, E::Vcf_Cutoff); }, 16380},
        {"filter envelope with an extreme velocity setting keeps its sign",
         [](MatrixFixture& f) {
             f.Envelope(32767);
             f.slots[0].velocity = 127;
             f.SetPrevAll(E::Vcf_EnvAmount, 16383);
             f.SetPrevAll(E::VeloMod_EnvAmount, -32768);
         },
         [](MatrixFixture& f) { return f.Cur(0, 0, E::Vcf_Cutoff); }, 16382},
        {"velocity on envelope times",
         [](MatrixFixture& f) {
             f.SetPrevAll(E::VeloMod_Time, 16383);
             f.Cur(0, 0, E::Env_Decay) = 5000;
         },
         [](MatrixFixture& f) { return f.Cur(0, 0, E::Env_Decay); }, 5000 + 6399},
        {"note aux word halves the release",
         [](MatrixFixture& f) {
             // The aux word is a factor with 16384 as one: (5000 * 8192) >> 14 = 2500.
             f.bytes.aux[1][0] = 8192;
             f.Cur(1, 0, E::Env_Release) = 5000;
         },
         [](MatrixFixture& f) { return f.Cur(1, 0, E::Env_Release); }, 2500},
        {"one-shot retrigger mode sets the LFO loop value",
         [](MatrixFixture& f) { f.SetCurAll(E::LFO1_Retrig, 8192); },
         [](MatrixFixture& f) { return f.Cur(4, 1, E::LFO1_Loop); }, 32767},
        {"other retrigger modes clear the LFO loop value",
         [](MatrixFixture& f) {
             f.SetCurAll(E::LFO2_Retrig, 6144);
             f.SetCurAll(E::LFO2_Loop, 16383);
         },
         [](MatrixFixture& f) { return f.Cur(4, 1, E::LFO2_Loop); }, 0},
        {"vibrato amount follows the controller when vibrato is on",
         [](MatrixFixture& f) {
             // The controller is read from the previous block's shaper word 33, not from the
             // current one.
             f.SetCurAll(E::Vibrato_On, 16383);
             f.prevShaper[33] = 5000;
         },
         [](MatrixFixture& f) { return f.Cur(2, 0, E::Vibrato_Amount_Global); }, 5000},
        {"controller row saturates at twice an out-of-range value",
         [](MatrixFixture& f) { f.prevShaper[33] = 20000; },
         [](MatrixFixture& f) { return f.matrix.Row(0, 0, 5); }, 32767},
        {"keyboard row, note 72 relative to 60",
         [](MatrixFixture& f) { f.sources.layer[0][0].notePitch = 72.0f; },
         [](MatrixFixture& f) { return f.matrix.Row(0, 0, 6); }, 6143},
        {"keyboard row, fixed values: layer 1 is +64 (64 x 511.984375)",
         [](MatrixFixture& f) { f.SetCurAll(E::Kbd_Src, 16383); },
         [](MatrixFixture& f) { return f.matrix.Row(1, 0, 6); }, 32767},
        {"keyboard row, fixed values: layer 2 is -64",
         [](MatrixFixture& f) { f.SetCurAll(E::Kbd_Src, 16383); },
         [](MatrixFixture& f) { return f.matrix.Row(2, 0, 6); }, -32767},
        {"aftertouch row",
         [](MatrixFixture& f) {
             // 8192 selects aftertouch alone for this row, and 16383 in the next case selects
             // velocity and aftertouch together.
             f.SetCurAll(E::Mx_VeloAt, 8192);
             voicetrig::SetAftertouch(f.slots[3], 20000);
         },
         [](MatrixFixture& f) { return f.matrix.Row(3, 0, 4); }, 20000},
        {"velocity and aftertouch row",
         [](MatrixFixture& f) {
             // The two are not simply added: one source covers its share of the room the other
             // leaves below 32767. Here that is 8191 + 16384 = 24575, and the result cannot pass
             // the top.
             f.SetCurAll(E::Mx_VeloAt, 16383);
             f.slots[3].velocity = 64;
             voicetrig::SetAftertouch(f.slots[3], 16384);
         },
         [](MatrixFixture& f) { return f.matrix.Row(3, 0, 4); }, ((32767 - 16384) * 16384 >> 15) + 16384},
        {"AHR pair: shorter attack",
         [](MatrixFixture& f) {
             f.Cur(2, 0, E::Env_Attack) = 300;
             f.Cur(2, 1, E::Env_Attack) = 200;
         },
         [](MatrixFixture& f) { return f.matrix.ShorterAttack(2); }, 200},
        {"AHR pair: longer release",
         [](MatrixFixture& f) {
             f.Cur(2, 0, E::Env_Release) = 100;
             f.Cur(2, 1, E::Env_Release) = 900;
         },
         [](MatrixFixture& f) { return f.matrix.LongerRelease(2); }, 900},
    };
    for (const auto& c : cases) {
        // Each case needs its own fixture, since Run leaves state behind in the matrix and in the
        // voices.
        MatrixFixture f;
        c.setup(f);
        f.Run();
        EXPECT_EQ(c.read(f), c.expected) << c.name;
    }
}

// Destination codes that name nothing leave every value as it was.
TEST(ModulationMatrix, InvalidDestinationsDoNothing)
{
    // 0x1000 + 224 is the first index past a layer's words. 0x3000 and 0x3001 are valid for offset
    // routes, but a matrix column or a macro must ignore them.
    const std::int16_t codes[] = {0, 0x1000 + 224, 0x2000 + 31, 0x3000, 0x3001, 0x4000 + 4, -1};
    for (std::int16_t code : codes) {
        MatrixFixture f;
        f.SetPrevAll(E::Macro1_Value, 16383);
        f.SetPrevAll(AssignDot(5, 0), 16383);
        f.prevShaper[33] = 16383;
        f.Prev(0, 0, E::Mx_ColId_0) = code;
        f.Prev(0, 0, E::Macro1_Dest_0) = code;
        f.Prev(0, 0, E::Macro1_Amount_0) = 16383;
        // The reference has the same sources and amounts but no destinations. A code that reached
        // any word would show as a difference, because the controller row and the macro are both
        // far from 0.
        MatrixFixture reference;
        reference.SetPrevAll(E::Macro1_Value, 16383);
        reference.SetPrevAll(AssignDot(5, 0), 16383);
        reference.prevShaper[33] = 16383;
        f.Run();
        reference.Run();
        EXPECT_EQ(f.synth, reference.synth) << code;
        for (int k = 0; k < 178; ++k)
            ASSERT_EQ(f.shaper[k], reference.shaper[k]) << code << " value " << k;
    }
}

TEST(ModulationMatrix, ParaphonicCutoffOnlyOnLastLayer)
{
    MatrixFixture f;
    f.paraphonic = true;
    // Voice 2 gets layer 1 as its last layer, while the others keep 0. Both outcomes are thereby
    // seen in one block.
    f.bytes.lastLayer[2] = 1;
    f.prevShaper[33] = 8000;  // controller row
    f.Prev(0, 0, K(E::Mx_ColId_0) + 4) = SynthDest(E::Vcf_Cutoff);
    f.SetPrevAll(AssignDot(5, 4), 16383);
    f.Run();
    EXPECT_EQ(f.Cur(2, 0, E::Vcf_Cutoff), 0);
    // The controller row is twice the 8000 set above, and the amount 16383 is cut to 4095. That
    // gives (16000 * 4095) >> 12 = 15996, and half of it is 7998.
    EXPECT_EQ(f.Cur(2, 1, E::Vcf_Cutoff), ((16000 * 4095) >> 12) >> 1);
    EXPECT_EQ(f.Cur(0, 0, E::Vcf_Cutoff), ((16000 * 4095) >> 12) >> 1) << "voice 0's last layer is 0";
    EXPECT_EQ(f.Cur(0, 1, E::Vcf_Cutoff), 0);
}

TEST(ModulationMatrix, RandomKeyChangesOnlyOnAttacks)
{
    MatrixFixture f;
    f.SetCurAll(E::Kbd_Src, 8192);  // random
    f.Run();
    EXPECT_EQ(f.matrix.Row(0, 0, 6), 0) << "0 until the first note";

    // Only a slot marked as an attack draws a new number. The mark has to be taken off again
    // below, or the later runs would draw as well.
    voicetrig::Kind(f.slots[0]) = kTrigAttack;
    f.Run();
    // One step of the 32-bit generator from its seed, of which the low 16 bits are kept as a
    // signed number. A change to the seed, the constants or the number of draws per attack breaks
    // this test.
    std::uint32_t s = ModulationMatrix::kRandomSeed * 196314165u + 907633515u;
    const auto r = static_cast<std::int16_t>(s & 0xFFFFu);
    EXPECT_EQ(f.matrix.RandomKey(0), r);
    // The first factor maps the signed word to about -64 to +64 keys, the second is the keyboard
    // row's scale per key. The product is cut towards zero, and the order of the float operations
    // matters for an exact match.
    EXPECT_EQ(f.matrix.Row(0, 0, 6), static_cast<int>(static_cast<float>(r) * 0.0019531846f * 511.98438f));
    EXPECT_EQ(f.matrix.Row(0, 1, 6), f.matrix.Row(0, 0, 6)) << "both layers read the voice's slot";

    voicetrig::Kind(f.slots[0]) = kTrigNone;
    const std::int16_t held = f.matrix.RandomKey(0);
    f.Run();
    f.Run();
    EXPECT_EQ(f.matrix.RandomKey(0), held);
}

TEST(ModulationMatrix, SharedLfoTakesVoiceZeroAndLatestSettings)
{
    MatrixFixture f;
    f.SetCurAll(E::LFO1_Retrig, 0);  // free: shared
    f.sources.layer[0][0].lfo[0] = 0.5f;
    // Voice 3 has the opposite sign on purpose: while the LFO is shared, its own value must not
    // show up in its row.
    f.sources.layer[3][0].lfo[0] = -1.0f;
    f.bytes.latestSlot = 3;
    // The rate set on the latest slot has to reach voice 0, because voice 0's LFO is the one every
    // voice hears.
    f.Cur(3, 0, E::LFO1_Rate) = 4321;
    f.Run();
    EXPECT_EQ(f.matrix.Row(3, 0, 2), f.matrix.Row(0, 0, 2));
    EXPECT_EQ(f.Cur(0, 0, E::LFO1_Rate), 4321);

    MatrixFixture own;
    own.SetCurAll(E::LFO1_Retrig, 2048);  // per note
    own.sources.layer[3][0].lfo[0] = -1.0f;
    own.Run();
    // The source is multiplied by the preset depth of 16383. The right shift rounds a negative
    // product down, so the result is -32766 and not -32765.
    EXPECT_EQ(own.matrix.Row(3, 0, 2), (-32767 * 16383) >> 14);
}

TEST(ModulationMatrix, PitchInputFlaggedOnlyOnChange)
{
    MatrixFixture f;
    f.Run();
    auto& pc = f.voices[0].computer[0];
    // The first run sends the starting values and may flag them. Only after this clear does a flag
    // mean that the second run changed something.
    pc.ClearParamsChanged();
    f.Run();
    EXPECT_FALSE(pc.IsParamChanged(0));
    EXPECT_FALSE(pc.IsParamChanged(5));
    f.sources.vibrato = 1.0f;
    f.Run();
    EXPECT_TRUE(pc.IsParamChanged(5));
    // Full vibrato is (1 + 1) * 32766, so 65532 is the top of this input and 32766 its centre.
    EXPECT_EQ(pc.GetParam(5), 65532);
}

// Blocks as the engine runs them (each block starts from the same synth and
// shaper words, the previous block is the last block's result), through
// stretches that hold still, move a source every column ignores, move one a
// column reads, start notes with random keys and switch to paraphonic: the
// matrix that repeats its last result when it may gives everything the
// matrix that works every block out gives.
TEST(ModulationMatrix, RepeatedBlocksGiveWhatTheFullPassGives)
{
    MatrixFixture fast;
    MatrixFixture full;
    // Both matrices get the same input, and only this switch differs. The slower one is the
    // yardstick.
    full.matrix.repeatShortcut = false;
    std::vector<std::int16_t> base(6 * 448, 0);
    auto baseAll = [&](E e, std::int16_t x) {
        for (int L = 0; L < 12; ++L)
            base[L * 224 + K(e)] = x;
    };
    baseAll(E::Env_Attack, 3000);
    baseAll(E::Env_Release, 5000);
    baseAll(E::Vca_Mod, 16383);
    baseAll(E::VeloMod_VCA, 8000);
    baseAll(E::Vcf_EnvAmount, 6000);
    std::int16_t baseShaper[178] = {};
    baseShaper[33] = 1200;  // controller
    struct Stretch {
        int blocks;
        float lfoRate;         // 0: the LFOs stand still
        bool lfoRead;          // a fixed column reads LFO 1
        std::int16_t envelope; // ADSR source level
        bool attack;           // a note starts on the first block
        bool randomKeys;
        bool paraphonic;
        bool expectRepeats;
    };
    // The order counts, as each stretch starts from the state the one before it left. A stretch
    // that expects no repeats must not have any, not even on its first block.
    const Stretch stretches[] = {
        {20, 0.0f, false, 0, false, false, false, true},
        {40, 0.01f, false, 0, false, false, false, true},     // LFOs move, nothing reads them
        {20, 0.0f, true, 0, false, false, false, true},       // a column reads LFO 1, which stands still
        {40, 0.01f, true, 0, false, false, false, false},     // and then moves
        {30, 0.01f, false, 12000, true, true, false, true},   // a note with a random key, held
        {30, 0.01f, false, 9000, true, true, false, true},
        {20, 0.01f, false, 4000, false, true, false, true},   // the envelope falls, no note starts
        {30, 0.02f, true, 9000, false, false, true, false},   // paraphonic, LFO read
        {30, 0.02f, false, 0, false, false, true, true},
    };
    int n = 0;
    for (const Stretch& st : stretches) {
        const std::uint64_t repeatsBefore = fast.matrix.repeatedCalls;
        for (int b = 0; b < st.blocks; ++b, ++n) {
            for (MatrixFixture* f : {&fast, &full}) {
                // The last results must be saved before the synth words are reset to the base,
                // otherwise the matrix would find no trace of its previous block.
                f->prev = f->synth;
                std::copy(f->shaper, f->shaper + 178, f->prevShaper);
                f->synth = base;
                for (int L = 0; L < 12; ++L) {
                    f->synth[L * 224 + K(E::Kbd_Src)] = st.randomKeys ? 8192 : 0;
                    // The matrix takes its amounts from the previous block, so a change made here
                    // acts one block later.
                    f->synth[L * 224 + FixedDot(2, 3)] = st.lfoRead ? 3000 : 0;
                }
                std::copy(baseShaper, baseShaper + 178, f->shaper);
                f->paraphonic = st.paraphonic;
                for (int l = 0; l < 12; ++l) {
                    // Slots 0, 3, 6 and 9 start a note, and only on the first block of the
                    // stretch. The random keys must then hold while results are repeated.
                    voicetrig::Kind(f->slots[l]) = st.attack && b == 0 && l % 3 == 0 ? kTrigAttack : kTrigNone;
                    f->slots[l].velocity = static_cast<std::uint8_t>(60 + l);
                }
                for (int v = 0; v < 6; ++v) {
                    for (int j = 0; j < 2; ++j) {
                        auto& src = f->sources.layer[v][j];
                        // The phase runs on the overall block number plus the voice, so voices
                        // differ from each other and movement carries on across stretches. At rate
                        // 0 this is a constant 0.
                        src.lfo[0] = std::sin(st.lfoRate * static_cast<float>(n + v));
                        src.lfo[1] = std::cos(st.lfoRate * static_cast<float>(n + j));
                        src.adsr = st.envelope;
                    }
                }
                // The vibrato moves on every block, also in stretches that must repeat. A repeated
                // result may therefore not skip sending the vibrato to the pitch computers.
                f->sources.vibrato = std::sin(0.05f * static_cast<float>(n));
                f->Run();
            }
            ASSERT_EQ(fast.synth, full.synth) << "block " << n;
            // Built-in arrays would be compared by address in ASSERT_EQ, hence the byte
            // comparison.
            ASSERT_EQ(0, std::memcmp(fast.shaper, full.shaper, sizeof fast.shaper)) << "block " << n;
            for (int v = 0; v < 6; ++v) {
                EXPECT_EQ(fast.matrix.ShorterAttack(v), full.matrix.ShorterAttack(v));
                EXPECT_EQ(fast.matrix.PrevLongerRelease(v), full.matrix.PrevLongerRelease(v));
                for (int j = 0; j < 2; ++j) {
                    for (int r = 0; r < ModulationMatrix::kRows; ++r)
                        ASSERT_EQ(fast.matrix.Row(v, j, r), full.matrix.Row(v, j, r)) << "block " << n;
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(fast.matrix.FixedOut(v, j, c), full.matrix.FixedOut(v, j, c)) << "block " << n;
                    EXPECT_EQ(fast.matrix.SentVibrato(v, j), full.matrix.SentVibrato(v, j));
                    EXPECT_EQ(fast.matrix.SentPitch(v, j), full.matrix.SentPitch(v, j));
                    PitchComputer& a = fast.voices[v].computer[j];
                    PitchComputer& c = full.voices[v].computer[j];
                    for (int p : {PitchComputerParams::kPitchMod, PitchComputerParams::kVibratoSignal}) {
                        ASSERT_EQ(a.GetParam(p), c.GetParam(p)) << "block " << n;
                        ASSERT_EQ(a.IsParamChanged(p), c.IsParamChanged(p)) << "block " << n;
                    }
                    // Cleared after each comparison, so that a flag left over from an earlier
                    // block cannot hide a missing or surplus one in the next.
                    a.ClearParamsChanged();
                    c.ClearParamsChanged();
                }
            }
            for (int l = 0; l < 12; ++l)
                ASSERT_EQ(fast.matrix.RandomKey(l), full.matrix.RandomKey(l));
        }
        // One repeat is enough to pass, because the first blocks after a change have to be worked
        // out in full.
        if (st.expectRepeats)
            EXPECT_GT(fast.matrix.repeatedCalls, repeatsBefore) << "stretch ending at block " << n;
        else
            EXPECT_EQ(fast.matrix.repeatedCalls, repeatsBefore) << "stretch ending at block " << n;
    }
    // Shows that the yardstick never took the shortcut itself, which would make the comparison
    // worthless.
    EXPECT_EQ(full.matrix.repeatedCalls, 0u);
}

} // namespace
} // namespace Korvane::quirvel_main::test
