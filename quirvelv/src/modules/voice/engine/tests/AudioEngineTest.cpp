// The voice engine driven like the engine frame drives it.
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "oscnative/GrainModes.h"

namespace Korvane::quirvel_main::test {
namespace {

// Checks the first n parameters only. The callers pass literals, so a parameter added beyond that
// number goes unchecked until the literal grows.
template <class M>
bool AnyFlag(const M& m, int n)
{
    for (int i = 0; i < n; ++i)
        if (m.IsParamChanged(i))
            return true;
    return false;
}

TEST(AudioEngine, InitializeLeavesEveryFlagClear)
{
    EngineRig rig;
    rig.engine->Initialize();
    auto& e = *rig.engine;
    EXPECT_FALSE(AnyFlag(e.AudioInput(), 2));
    EXPECT_FALSE(AnyFlag(e.Pitch(), 49));
    EXPECT_FALSE(AnyFlag(e.TriggerMatrixModule(), 4));
    for (int v = 0; v < 6; ++v) {
        EXPECT_FALSE(AnyFlag(e.VoiceAt(v), 9)) << v;
        // Every voice bound both slots to a type module.
        EXPECT_EQ(e.VoiceAt(v).Slot1Type(), 0);
        EXPECT_EQ(e.VoiceAt(v).Slot2Type(), 0);
        EXPECT_TRUE(e.VoiceAt(v).SlotOf(0).Bound()->IsInUse());
        EXPECT_TRUE(e.VoiceAt(v).SlotOf(1).Bound()->IsInUse());
    }
}

// The vibrato generator reads its rate through the engine table's rate row
// (0.3..10 Hz).
TEST(AudioEngine, VibratoRateComesFromItsTableRow)
{
    struct Case { std::int16_t word; float hz; };
    // The two words are the ends of the parameter's range, so both ends of the rate row are
    // checked.
    for (const Case c : {Case{0, 0.3f}, Case{16383, 10.0f}}) {
        EngineRig rig;
        rig.base[W(SP::Vibrato_Rate)] = c.word;
        rig.Prepare();
        rig.Blocks(2);
        EXPECT_NEAR(rig.engine->Vibrato().FreeRate(), c.hz, 1e-4f) << c.word;
        // The increment is derived from the rate: 10 Hz gives 10 / 3000, about 0.00333.
        EXPECT_FLOAT_EQ(rig.engine->Vibrato().Increment(), rig.engine->Vibrato().FreeRate() * (1.0f / 3000.0f));
    }
}

TEST(AudioEngine, ConstructionFailsWhenAnArenaIsTooSmall)
{
    struct Tag {};
    ModuleArena<16, 1024> small;
    ModuleAllocator<16, Tag> tooSmall(small);
    EngineRig rig;
    // A constructor has no return value to report with, so running out of arena memory has to
    // surface as this exception.
    EXPECT_THROW(QuirvelAudioEngine(tooSmall, rig.slotsA, rig.slotsB, rig.samples, rig.table.data(), rig.slots,
                                    rig.output),
                 std::bad_alloc);
}

TEST(AudioEngine, TempoReachesGranularLfoAndPitchInputs)
{
    struct Case {
        std::int32_t tempo;
        std::uint16_t granular;
    };
    // Tempo is in hundredths of a BPM, and 30 to 240 BPM spans the full raw range: 12000 gives
    // (120 - 30) / 210 x 65532 = 28085.
    const Case cases[] = {{3000, 0}, {24000, 65532}, {12000, 28085}};
    for (const Case& c : cases) {
        EngineRig rig;
        auto& e = *rig.engine;
        // Lick (4 kernel parameters) takes the tempo in its kernel parameter
        // 3, raster (5) in its kernel parameter 4; their slot parameter 1
        // (kernel parameter 1) is left as it was.
        struct Inputs {
            // Points at the module's live values, so reading it after SetTempo shows the new
            // state, while slotParam keeps a copy of the old one.
            const std::uint16_t* raw = nullptr;
            int tempoParam = -1;
            std::uint16_t slotParam = 0;
        };
        // The kernel's parameter count tells the two kinds apart. A module of neither kind leaves
        // raw null, which the assertion after SetTempo catches.
        auto inputsOf = [](IQuirvModule* m) {
            Inputs in;
            if (auto* k4 = dynamic_cast<fw_dsp::KernelModule<32, 4>*>(m)) {
                in.raw = k4->RawValues();
                in.tempoParam = 3;
            } else if (auto* k5 = dynamic_cast<fw_dsp::KernelModule<32, 5>*>(m)) {
                in.raw = k5->RawValues();
                in.tempoParam = 4;
            }
            if (in.raw != nullptr)
                in.slotParam = in.raw[1];
            return in;
        };
        // Looks in the voice's type set instead of its slots, because the tempo must also reach
        // modules that no slot is playing.
        auto moduleOf = [&](int v, int i) {
            return e.VoiceAt(v).Types().Get(TypeModuleSet::kTempoSlot[i], TypeModuleSet::kTempoType[i]);
        };
        // Has to be captured before SetTempo, or slotParam would be compared with itself.
        Inputs before[6][TypeModuleSet::kTempoModules];
        for (int v = 0; v < 6; ++v)
            for (int i = 0; i < TypeModuleSet::kTempoModules; ++i)
                before[v][i] = inputsOf(moduleOf(v, i));
        e.SetTempo(c.tempo);
        EXPECT_EQ(e.Tempo(), c.tempo);
        for (int v = 0; v < 6; ++v) {
            for (int i = 0; i < TypeModuleSet::kTempoModules; ++i) {
                const Inputs& in = before[v][i];
                ASSERT_NE(in.raw, nullptr) << i;
                IQuirvModule* m = moduleOf(v, i);
                auto* k4 = dynamic_cast<fw_dsp::KernelModule<32, 4>*>(m);
                auto* k5 = dynamic_cast<fw_dsp::KernelModule<32, 5>*>(m);
                EXPECT_TRUE(k4 != nullptr ? k4->IsParamChanged(3) : k5->IsParamChanged(4));
                EXPECT_EQ(in.raw[in.tempoParam], c.granular) << c.tempo;
                EXPECT_EQ(in.raw[1], in.slotParam) << "slot parameter 1 moved, tempo " << c.tempo;
            }
        }
        const std::uint16_t expectedLfo = static_cast<std::uint16_t>((c.tempo * 0.01f - 30.0f) / 210.0f * 65532.0f);
        // The tolerance of 1 allows for float rounding just before the cast drops the fraction.
        EXPECT_NEAR(e.VoiceAt(3).LfoOf(1, 1).GetParam(fw_dsp::PhaseGeneratorParams::kTempo), expectedLfo, 1) << c.tempo;
        EXPECT_NEAR(e.VoiceAt(3).CycEnvOf(0).GetParam(QuirvCycEnvParams::kTempo), expectedLfo, 1) << c.tempo;
        EXPECT_EQ(e.Pitch().GetParam(PitchEngineParams::kTempo), PitchEngineParams::TempoRaw(c.tempo));
    }
}

// Lick's size and raster's multiplier are their second knob: a tempo change
// moves their grain period and leaves the knobs as the patch set them.
TEST(AudioEngine, TempoChangeLeavesLickSizeAndRasterMultiplier)
{
    using Lick = fw_dsp::GrainLick<32, 96000, 32000>;
    using Raster = fw_dsp::GrainRaster<32, 96000, 32000>;
    for (const int type : {22, 23}) {
        EngineRig rig;
        rig.base[W(SP::Osc1_Type)] = TypeWord(type, 24);
        rig.base[W(SP::Osc1_Param2)] = type == 22 ? 4000 : 16383;  // lick size; raster multiplier 8
        rig.Prepare();
        rig.Blocks(2);
        // The type does not change later in the loop, so this module stays bound and the pointers
        // cast from it remain good after the tempo change.
        IQuirvModule* m = rig.engine->VoiceAt(0).SlotOf(0).Bound();
        auto* lick = dynamic_cast<Lick*>(m);
        auto* raster = dynamic_cast<Raster*>(m);
        ASSERT_TRUE(type == 22 ? lick != nullptr : raster != nullptr) << type;
        // Kept from before the tempo change and later compared exactly, since the knob must not
        // even be recomputed with a rounding difference.
        const float knob = lick != nullptr ? lick->duration : raster->multiplier;
        // At 120 BPM lick expects 15000 / 120 = 125 and raster 60000 / (120 x 8) = 62.5; at 90 BPM
        // these become 166.67 and 83.33.
        auto period = [&](float bpm) { return lick != nullptr ? 15000.0f / bpm : 60000.0f / (bpm * 8.0f); };
        const float rate = lick != nullptr ? lick->rate : raster->rate;
        EXPECT_NEAR(rate, period(120.0f), 0.01f) << type;
        if (raster != nullptr) {
            EXPECT_EQ(raster->multiplier, 8.0f);
        }

        rig.engine->SetTempo(9000);
        // The new tempo shows in the grain period only after the modules have run, so blocks are
        // rendered before it is read.
        rig.Blocks(2);
        EXPECT_EQ(lick != nullptr ? lick->duration : raster->multiplier, knob) << type;
        EXPECT_NEAR(lick != nullptr ? lick->rate : raster->rate, period(90.0f), 0.05f) << type;
    }
}

TEST(AudioEngine, UnchangedTempoIsIgnored)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.SetTempo(12000);
    EXPECT_EQ(e.tempoChanges, 1u);
    auto& lfo = e.VoiceAt(0).LfoOf(0, 0);
    // Without this, the flag raised by the first call would still be up and the last check could
    // not tell whether the second call wrote anything.
    lfo.ClearParamsChanged();
    e.SetTempo(12000);
    EXPECT_EQ(e.tempoChanges, 1u);
    EXPECT_FALSE(lfo.IsParamChanged(fw_dsp::PhaseGeneratorParams::kTempo));
}

TEST(AudioEngine, PanEndsNeverReachMinus32768)
{
    // Words are doubled, so 1000 gives 2000. Doubling -16384 would give -32768, hence it must land
    // on -32766, the same as -16383, which keeps the two ends symmetrical.
    const std::pair<std::int16_t, std::int16_t> cases[] = {{16383, 32766}, {-16384, -32766}, {0, 0}, {-16383, -32766},
                                                           {1000, 2000}};
    for (auto [word, pan] : cases) {
        EngineRig rig;
        rig.base[W(SP::Voice_Pan)] = word;
        rig.Prepare();
        rig.Blocks(1);
        for (int v = 0; v < 6; ++v) {
            EXPECT_EQ(rig.engine->Pan(v), pan) << word;
            EXPECT_EQ(rig.output.voices[v].panning, pan) << word;
        }
    }
}

TEST(AudioEngine, PlayedNoteMovesLevelDisplaysAndModulatedWords)
{
    EngineRig rig;
    rig.Prepare();
    rig.Blocks(4);
    auto& e = *rig.engine;
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(rig.output.voices[v].level, 0.0f) << v;
        EXPECT_EQ(e.Feedback(v).amplifierLevel, 0.0f) << v;
    }
    EXPECT_EQ(rig.Word(2, 0, SP::Vca_Mod), 0);
    // Taken from voice 0, which never receives a note here, so the later comparison shows that its
    // LFO runs without one.
    const float lfoBefore = e.Voice(0).lfoValue[0][0];

    rig.NoteOn(2, 64);
    rig.Blocks(1);
    // Read after a single block, while the envelope is still on its way; after 40 more it must
    // have settled in sustain.
    const std::int16_t stageAtStart = e.Voice(2).envStage;
    rig.Blocks(40);
    // The voice that plays sounds; the others stay silent.
    EXPECT_GT(rig.output.voices[2].level, 0.0f);
    EXPECT_GT(e.Feedback(2).amplifierLevel, 0.0f);
    EXPECT_GT(e.Feedback(2).envelope[0], 0.9f);
    EXPECT_EQ(rig.output.voices[1].level, 0.0f);
    EXPECT_GT(rig.Word(2, 0, SP::Vca_Mod), 0);
    EXPECT_GT(e.Voice(2).envLevel, 30000);
    EXPECT_NE(stageAtStart, static_cast<std::int16_t>(fw_dsp::ADSRStage::Idle));
    EXPECT_EQ(e.Voice(2).envStage, static_cast<std::int16_t>(fw_dsp::ADSRStage::Sustain));
    // LFOs run and the display follows them.
    EXPECT_NE(e.Voice(0).lfoValue[0][0], lfoBefore);
    EXPECT_FLOAT_EQ(e.Voice(2).lfoValue[0][0], e.Feedback(2).lfo1[0]);
    // Resonance compensation is the level target the frame smooths to.
    EXPECT_FLOAT_EQ(rig.output.voices[2].gainTarget, 0.61886376f - 0.27087665f * e.Feedback(2).resonance);
    // The factor is 1 / 65532, so a raw cutoff of 32000 reads as about 0.488.
    EXPECT_FLOAT_EQ(rig.output.voices[2].cutoff, 32000.0f * 0.0000152597204f);

    rig.NoteOff(2);
    // Long enough for the release to finish: the level must be exactly 0, not merely small.
    rig.Blocks(3000);
    EXPECT_EQ(rig.output.voices[2].level, 0.0f);
    EXPECT_EQ(e.Voice(2).envLevel, 0);
}

TEST(AudioEngine, ParaphonicModeSoundsLayerOneThroughTheAhrEnvelope)
{
    EngineRig rig;
    // The top of the note mode range selects paraphonic mode, without which the note below would
    // not be layer 1 of voice 0.
    rig.base[W(SP::Gen_NoteMode)] = 16383;
    rig.Prepare();
    rig.Blocks(2);
    rig.NoteOn(6, 67);  // layer 1 of voice 0
    rig.Blocks(30);
    auto& e = *rig.engine;
    EXPECT_EQ(e.VoiceAt(0).LastLayer(), 1);
    EXPECT_GT(e.VoiceAt(0).AhrEnvelope().Output(), 0.0f);
    EXPECT_GT(rig.output.voices[0].level, 0.0f);
    EXPECT_GT(e.Feedback(0).envelope[1], 0.0f);
    // Layer 0 received no note, so its envelope must stay at 0 even though it shares the voice
    // with the sounding layer.
    EXPECT_EQ(e.Feedback(0).envelope[0], 0.0f);
}

TEST(AudioEngine, SpecialFeedbackValuesShowGlobalDestinations)
{
    EngineRig rig;
    // Words 166 and 167 hold destination codes, and the words four places on, 170 and 171, hold
    // their amounts.
    rig.shaperBase[166] = 0x2002;
    rig.shaperBase[170] = 500;
    rig.shaperBase[167] = 0x2016;
    rig.shaperBase[171] = -700;
    rig.Prepare();
    rig.Blocks(2);
    EXPECT_EQ(rig.output.specialValues[0], 500);
    EXPECT_EQ(rig.output.specialValues[8], -700);
    // No route points at this entry, so it shows that the two amounts do not spill into others.
    EXPECT_EQ(rig.output.specialValues[4], 0);
}

TEST(AudioEngine, SyncEventsAndFrameClockFields)
{
    EngineRig rig;
    rig.Prepare();
    rig.Blocks(1);
    auto& e = *rig.engine;
    // Start at a song position: p = (16 x 120 - 1) / 20 = 95, beat 95 / 24.
    e.HandleSynthSync(3, 9000, 16);
    EXPECT_EQ(e.Tempo(), 9000);
    for (int v = 0; v < 6; ++v) {
        // The division in p is an integer one: 1919 / 20 is cut from 95.95 to 95, which puts the
        // beat at 3.958 instead of 4.
        EXPECT_FLOAT_EQ(e.VoiceAt(v).LfoOf(0, 1).BeatPosition(), 95.0f / 24.0f);
        EXPECT_FLOAT_EQ(e.VoiceAt(v).CycEnvOf(1).Cycle().BeatPosition(), 95.0f / 24.0f);
    }
    e.HandleSynthSync(7, 15000, 0);
    EXPECT_EQ(e.Tempo(), 15000);

    // The frame's modulator fields start a modulator at its beat on the next block.
    e.Voice(4).modulators[5].rateScale = 2.5f;
    // The value is taken up only while this mark is set, and ApplyModel must lower it again so
    // that one request starts the modulator once.
    e.Voice(4).modulators[5].dirty = 1;
    // Raised by hand so that finding them at 0 after ApplyModel proves they were consumed.
    e.clockFlags[0] = 1;
    e.clockFlags[1] = 1;
    e.ApplyModel();
    EXPECT_EQ(e.Voice(4).modulators[5].dirty, 0);
    EXPECT_EQ(e.clockFlags[0], 0);
    EXPECT_EQ(e.clockFlags[1], 0);
    // The cycling envelope runs its envelope here, so its cycle stays at the beat.
    EXPECT_FLOAT_EQ(e.VoiceAt(4).CycEnvOf(1).Cycle().BeatPosition(), 2.5f);
}

TEST(AudioEngine, BuffersAreConsecutiveSlices)
{
    EngineRig rig;
    rig.Prepare();
    auto& b = rig.engine->buffers;
    float* p = rig.pool.data();
    EXPECT_EQ(b.audioInput, p);
    EXPECT_EQ(b.single[0], p + 32);
    EXPECT_EQ(b.signal[0], p + 64);
    // Each slice is 32 floats. The six signal slices take places 2 to 7 and the gains 8 to 13, so
    // the last gain starts at 32 x 13.
    EXPECT_EQ(b.gain[5], p + 32 * 13);
    EXPECT_EQ(b.single[1], p + 32 * 14);
    // The aux slices follow single[1] at places 15 to 20, so the pool must hold at least 21 x 32 =
    // 672 floats.
    EXPECT_EQ(b.aux[5], p + 32 * 20);
}

}  // namespace
}  // namespace Korvane::quirvel_main::test
