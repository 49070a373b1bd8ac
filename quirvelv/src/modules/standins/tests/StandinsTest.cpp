/*
 * Checks that the modules show the parameter names, ids and channel counts the engine expects,
 * keep the fields its frame uses, and give silence where they render. Names are compared with the
 * engine's own list from each module's first id, 0 for the sequencer and 2398 for the effects.
 * Further tests cover the clock ring, the effect value conversion, the filter's parameter
 * forwarding and the engine's use of its memory arenas. Each test builds its own objects, so no
 * state passes between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ModuleCloner.h"
#include "params/ParamNames.h"
#include "standins/AudioEngine.h"
#include "standins/QRVSequencer.h"
#include "standins/QuirvelDualVCF.h"
#include "standins/QuirvelFX.h"
#include "oscslot/TypeParamMemory.h"

using namespace Korvane;

namespace {

template <class M>
std::string NameOf(M& module, std::uint32_t id)
{
    char buffer[256] = {};
    // The writer fills the local buffer and counts in length; the returned string is cut by that
    // count, not by a terminator.
    dsp::ParamNameWriter writer{sizeof(buffer), buffer, 0, 1};
    module.GetParameterName(id, writer);
    return std::string(buffer, writer.length);
}

// Checks that local id i of `module` is reported under the engine name of id base + i.
template <class M>
void ExpectNamesMatchEngineList(M& module, std::uint32_t base, std::uint32_t count)
{
    // ASSERT_EQ leaves this helper at the first mismatch, so one shifted id does not give a long
    // run of failures. The calling test still goes on.
    for (std::uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(NameOf(module, i), Processor::EngineParameterName(base + i)) << "local id " << i;
}

}  // namespace

TEST(QRVSequencerStandin, ParameterListMatchesTheIdMap)
{
    auto seq = std::make_unique<Quirvel::QRVSequencer>();
    // The sizes are asserted first because the checks below index params directly.
    ASSERT_EQ(seq->params.size(), 1968u);
    ASSERT_EQ(seq->paramChanged.size(), 1968u);
    ExpectNamesMatchEngineList(*seq, 0, 1968);
    struct Case {
        std::uint32_t id;
        const char* name;
        float high;
    };
    // A high of -1 means the range is not checked. The ids sit mostly at the borders between
    // tables, such as 1535 / 1536 and 1954 / 1955, where a missing row would show. For a stepped
    // row the top is the step count less one: 64 steps give 63, 48 give 47.
    const Case cases[] = {
        {0, "Pitch_S0_I0", -1.0f}, {1535, "Reserved4_S63", -1.0f}, {1536, "Mod_S0_I0", -1.0f},
        {1920, "Seq_Mode", -1.0f}, {1954, "dummy4", -1.0f},      {1955, "Seq_IsRunning", 1.0f},
        {1956, "Seq_CurentStep", 63.0f}, {1957, "Seq_CurentPositionInStep", 1.0f},
        {1963, "Seq_LaunchDice", 1.0f}, {1964, "GUI_Seq_Autom_Dest_0", 47.0f},
        {1967, "GUI_Seq_Autom_Dest_3", 47.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seq->params[c.id].name, c.name) << c.id;
        if (c.high >= 0.0f)
            EXPECT_EQ(seq->params[c.id].high, c.high) << c.name;
    }
    // A parameter built from a name alone is raw; one given a step count of 64 is stepped.
    EXPECT_EQ(seq->params[1957].kind, dsp::ModuleParam::kRaw);
    EXPECT_TRUE(seq->params[1956].IsStepped());
}

TEST(QRVSequencerStandin, TakesNoKeyByDefaultAndKeepsFrameFields)
{
    auto seq = std::make_unique<Quirvel::QRVSequencer>();
    Quirvel::keytrig_data_t key{1, 60, 100, 0, 0};
    seq->Task().KeyInput(key);
    EXPECT_EQ(key.taken, 0);
    EXPECT_TRUE(seq->clockRing.Empty());
    // Command 32 drives the sustain flag. Any nonzero value counts as held, so 32767 is stored as
    // 1.
    seq->CommandInput({32, 32767});
    EXPECT_EQ(seq->sustainHeld, 1);
    seq->CommandInput({32, 0});
    EXPECT_EQ(seq->sustainHeld, 0);
    seq->SetPresetLoadingState(true);
    EXPECT_EQ(seq->loadingFlags[0], 1);
    EXPECT_EQ(seq->loadingByte, 60);
    // Ending the load clears both flags but leaves loadingField and loadingByte as the start set
    // them.
    seq->SetPresetLoadingState(false);
    EXPECT_EQ(seq->loadingFlags[1], 0);
}

TEST(ClockRing, WrapsAndRefusesWhenFull)
{
    Quirvel::ClockRing ring;
    Quirvel::ClockEvent e;
    std::uint32_t pushed = 0;
    // Tries five pushes more than the capacity. The ring holds at most capacity - 1 events, so the
    // last six must be refused.
    for (std::uint32_t i = 0; i < ring.capacity + 5; ++i) {
        // Numbering the events lets the pops below prove first-in, first-out order.
        e.period = i;
        if (ring.Push(e))
            ++pushed;
    }
    EXPECT_EQ(pushed, ring.capacity - 1);
    for (std::uint32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(ring.Pop(e));
        EXPECT_EQ(e.period, i);
    }
    // Ten pops made room for exactly ten pushes. More events than the capacity have now been
    // accepted in total, so the storage is being reused from its start, and the drain must find
    // capacity - 1 again.
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_TRUE(ring.Push(e));
    std::uint32_t drained = 0;
    while (ring.Pop(e))
        ++drained;
    EXPECT_EQ(drained, ring.capacity - 1);
}

TEST(QuirvelFXStandin, ParameterListMatchesTheIdMapAndOutputsSilence)
{
    Processor::QuirvelFX fx;
    ASSERT_EQ(fx.params.size(), 45u);
    // Local id 0 of the effects is engine id 2398, so the last one, 44, is 2442.
    ExpectNamesMatchEngineList(fx, 2398, 45);
    EXPECT_EQ(fx.params[31].name, "FX_Envelope_1");
    EXPECT_EQ(fx.params[44].name, "FX_Panning_7");
    EXPECT_EQ(fx.maxInputs, 8u);
    EXPECT_EQ(fx.maxOutputs, 2u);

    // The buffers start at nonzero values so that the zeros below prove Process wrote them.
    std::vector<float> l(16, 0.7f), r(16, -0.3f);
    float* outs[2] = {l.data(), r.data()};
    dsp::ProcessContext ctx;
    ctx.outputs = outs;
    ctx.numOutputs = 2;
    ctx.numFrames = 16;
    EXPECT_TRUE(dsp::RunModule(fx, ctx));
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(l[k], 0.0f);
        EXPECT_EQ(r[k], 0.0f);
    }
}

TEST(QuirvelFXStandin, ConvertParametersWritesHalvedWordsAndReportsChanges)
{
    Processor::QuirvelFX fx;
    std::int16_t global[178] = {};
    std::int16_t previous[178] = {};
    Quirvel::TypeParamMemory memory;
    fx.SetSharedModels(global, previous, &memory);
    // Find one raw / non-stepped row and one stepped row of the effect table.
    int raw = -1, stepped = -1;
    // Rows are found by their properties, so the test does not depend on the table's order. The
    // stepped row must span at least 1, which keeps its low and high ends apart.
    for (int i = 0; i < 31; ++i) {
        if (fx.params[i].IsStepped() && stepped < 0 && fx.params[i].high - fx.params[i].low >= 1.0f)
            stepped = i;
        if (!fx.params[i].IsStepped() && raw < 0)
            raw = i;
    }
    // The table must have a stepped row; a non-stepped one is checked only if it exists.
    ASSERT_GE(stepped, 0);
    fx.SetParameterNormalized(stepped, 1.0f);
    if (raw >= 0)
        fx.SetParameterNormalized(raw, 1.0f);
    fx.ConvertParameters();
    // Both conversions reach 32767 at the top of the range, and halving drops the remainder: 32767
    // / 2 gives 16383.
    EXPECT_EQ(global[stepped], 16383);
    if (raw >= 0)
        EXPECT_EQ(global[raw], 16383);
    // Word 31 is the first after the effect rows and must stay untouched, although the module has
    // parameters beyond that id.
    EXPECT_EQ(global[31], 0);
}

TEST(QuirvelFXStandin, ChangedEffectValuesReachTheTypeMemory)
{
    Processor::QuirvelFX fx;
    std::int16_t global[178] = {};
    std::int16_t previous[178] = {};
    Quirvel::TypeParamMemory memory;
    fx.SetSharedModels(global, previous, &memory);
    // "FX2_Param1" (code 11) is remembered under slot 2's current type.
    fx.SetParameterNormalized(11, 1.0f);
    fx.ConvertParameters();
    // The type memory gets the unhalved word, so full scale is 32767 here. Slot 2 has index 1.
    EXPECT_EQ(memory.fxMemory[1][memory.fxType[1]][0], 32767);
    // An unchanged row is not handed over again.
    memory.fxMemory[1][memory.fxType[1]][0] = 5;
    // The parameter is still at 1.0, so a second hand-over would replace the 5 with 32767.
    // Clearing the changed marks must prevent that.
    fx.SetParametersChanged(false);
    fx.ConvertParameters();
    EXPECT_EQ(memory.fxMemory[1][memory.fxType[1]][0], 5);
}

TEST(QuirvelDualVCFStandin, NamesThroughAnUnnamedClonerAndForwarding)
{
    auto cloner = std::make_unique<engine::ModuleCloner<Processor::QuirvelDualVCF, 6, 0, 0>>();
    // Six clones with two inputs and one output each add up to 12 and 6.
    EXPECT_EQ(cloner->maxInputs, 12u);
    EXPECT_EQ(cloner->maxOutputs, 6u);
    const char* expected[17] = {"QuirvelDualVCF_VCFv37_Cutoff",
                                "QuirvelDualVCF_VCFv37_Resonance",
                                "QuirvelDualVCF_VCFv37_FilterMode",
                                "QuirvelDualVCF_VCFv37_NoiseOn",
                                "QuirvelDualVCF_VCFv37_QV49ModeOn",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_Cutoff",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_Resonance",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_FilterMode",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_NoiseOn",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_QV49ModeOn",
                                "QuirvelDualVCF_VCFv49_Filter Type",
                                "QuirvelDualVCF_VCFv49_Upsampling Factor",
                                "QuirvelDualVCF_Cutoff",
                                "QuirvelDualVCF_Resonance",
                                "QuirvelDualVCF_FilterMode",
                                "QuirvelDualVCF_NoiseOn",
                                "QuirvelDualVCF_Mode"};
    for (std::uint32_t i = 0; i < 17; ++i)
        EXPECT_EQ(NameOf(*cloner, i), expected[i]) << i;
    // The cloner refuses an id past the list, whereas the filter itself answers true and ignores
    // it.
    EXPECT_FALSE(cloner->SetParameterNormalized(17, 0.5f));

    // One call on the cloner must reach all six clones, and each clone must forward it to ids 0
    // and 5.
    cloner->SetParameterNormalized(12, 0.25f);
    for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_FLOAT_EQ(cloner->GetClone(j).GetParameterNormalized(0), 0.25f);
        EXPECT_FLOAT_EQ(cloner->GetClone(j).GetParameterNormalized(5), 0.25f);
    }
    // Set on one clone directly, using a plain value. Clone 3 must stay at 0, which shows that
    // clones do not share parameter values.
    cloner->GetClone(2).SetParameterValue(14, 2.0f);
    EXPECT_FLOAT_EQ(cloner->GetClone(2).GetParameterValue(2), 2.0f);
    EXPECT_FLOAT_EQ(cloner->GetClone(2).GetParameterValue(7), 2.0f);
    EXPECT_FLOAT_EQ(cloner->GetClone(3).GetParameterValue(7), 0.0f);
}

TEST(QuirvelDualVCFStandin, ClonesOutputSilence)
{
    auto cloner = std::make_unique<engine::ModuleCloner<Processor::QuirvelDualVCF, 6, 0, 0>>();
    // Input and output start at different nonzero values, so neither copied input nor an untouched
    // output buffer could pass as silence. All twelve inputs point to the same buffer.
    std::vector<float> in(32, 0.5f);
    std::vector<std::vector<float>> out(6, std::vector<float>(32, 1.0f));
    float* ins[12];
    float* outs[6];
    for (auto& p : ins)
        p = in.data();
    for (int j = 0; j < 6; ++j)
        outs[j] = out[j].data();
    dsp::ProcessContext ctx;
    ctx.inputs = ins;
    ctx.outputs = outs;
    ctx.numInputs = 12;
    ctx.numOutputs = 6;
    ctx.numFrames = 32;
    EXPECT_TRUE(cloner->Process(ctx));
    for (auto& o : out)
        for (float s : o)
            EXPECT_EQ(s, 0.0f);
}

TEST(AudioEngineStandin, BuildsInItsArenasAndRendersSilence)
{
    using namespace Korvane::quirvel_main;
    struct Arenas {
        ModuleArena<16, kVoiceObjectArenaBytes> objects;
        ModuleArena<16, kVoiceBufferArenaBytes> a, b;
    };
    // Declared before the engine and so destroyed after it, since the engine's voices and buffers
    // lie in this memory.
    auto arenas = std::make_unique<Arenas>();
    struct ObjTag {};
    struct BufTag {};
    ModuleAllocator<16, ObjTag> objects(arenas->objects);
    ModuleAllocator<16, BufTag> a(arenas->a), b(arenas->b);
    SampleMemory memory;
    // Twelve note records cover six voices of two layers. These records, the table and the output
    // record are handed to the engine by address or reference, so they too are declared before it.
    VoiceNoteRecord slots[12];
    VoiceEngineOutput output;
    fw_dsp::MappedParam table[259];
    QuirvelAudioEngine engine(objects, a, b, memory, table, slots, output);
    // Both buffer arenas must be used to the last byte, so a change in the voices' buffer needs
    // has to be matched in the constant. The object arena only has to be large enough.
    EXPECT_EQ(a.Used(), kVoiceBufferArenaBytes);
    EXPECT_EQ(b.Used(), kVoiceBufferArenaBytes);
    EXPECT_LE(objects.Used(), kVoiceObjectArenaBytes);

    // The signal and auxiliary buffers also start at 1, so rendering has to overwrite both to
    // pass.
    float in[32], sig[32], aux[32];
    for (int k = 0; k < 32; ++k)
        in[k] = sig[k] = aux[k] = 1.0f;
    engine.RenderVoice(0, in, sig, aux);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(sig[k], 0.0f);
        EXPECT_EQ(aux[k], 0.0f);
    }
    EXPECT_EQ(engine.State(0).level, 0.0f);
}

TEST(AudioEngineStandin, TooSmallArenaFailsConstruction)
{
    using namespace Korvane::quirvel_main;
    auto objects = std::make_unique<ModuleArena<16, kVoiceObjectArenaBytes>>();
    auto a = std::make_unique<ModuleArena<16, kVoiceBufferArenaBytes>>();
    // Sixteen bytes less than the second slots' buffers use in full in the test above, so the last
    // of them cannot fit.
    auto small = std::make_unique<ModuleArena<16, kVoiceBufferArenaBytes - 16>>();
    struct Tag {};
    ModuleAllocator<16, Tag> ao(*objects), aa(*a), as(*small);
    SampleMemory memory;
    VoiceNoteRecord slots[12];
    VoiceEngineOutput output;
    fw_dsp::MappedParam table[259];
    // Only the third allocator is short, so the exception has to come from the second slots'
    // buffers.
    EXPECT_THROW(QuirvelAudioEngine(ao, aa, as, memory, table, slots, output), std::bad_alloc);
    // A refused request must not push the used count past the capacity.
    EXPECT_LE(as.Used(), as.Capacity());
}
