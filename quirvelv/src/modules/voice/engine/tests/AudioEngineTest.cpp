// The voice engine driven like the engine frame drives it.
#include <gtest/gtest.h>

#include "EngineRig.h"

namespace Korvane::quirvel_main::test {
namespace {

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

TEST(AudioEngine, ConstructionFailsWhenAnArenaIsTooSmall)
{
    struct Tag {};
    ModuleArena<16, 1024> small;
    ModuleAllocator<16, Tag> tooSmall(small);
    EngineRig rig;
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
    const Case cases[] = {{3000, 0}, {24000, 65532}, {12000, 28085}};
    for (const Case& c : cases) {
        EngineRig rig;
        auto& e = *rig.engine;
        e.SetTempo(c.tempo);
        EXPECT_EQ(e.Tempo(), c.tempo);
        for (int v = 0; v < 6; ++v) {
            for (int i = 0; i < TypeModuleSet::kTempoModules; ++i) {
                // Lick (4 kernel parameters) and raster (5) keep slot
                // parameter 1 in their kernel parameter 1.
                IQuirvModule* m = e.VoiceAt(v).Types().Get(TypeModuleSet::kTempoSlot[i], TypeModuleSet::kTempoType[i]);
                const std::uint16_t* raw = nullptr;
                bool flagged = false;
                if (auto* k4 = dynamic_cast<fw_dsp::KernelModule<32, 4>*>(m)) {
                    raw = k4->RawValues();
                    flagged = k4->IsParamChanged(1);
                } else if (auto* k5 = dynamic_cast<fw_dsp::KernelModule<32, 5>*>(m)) {
                    raw = k5->RawValues();
                    flagged = k5->IsParamChanged(1);
                }
                ASSERT_NE(raw, nullptr) << i;
                EXPECT_EQ(raw[1], c.granular) << c.tempo;
                EXPECT_TRUE(flagged);
            }
        }
        const std::uint16_t expectedLfo = static_cast<std::uint16_t>((c.tempo * 0.01f - 30.0f) / 210.0f * 65532.0f);
        EXPECT_NEAR(e.VoiceAt(3).LfoOf(1, 1).GetParam(fw_dsp::PhaseGeneratorParams::kTempo), expectedLfo, 1) << c.tempo;
        EXPECT_NEAR(e.VoiceAt(3).CycEnvOf(0).GetParam(QuirvCycEnvParams::kTempo), expectedLfo, 1) << c.tempo;
        EXPECT_EQ(e.Pitch().GetParam(PitchEngineParams::kTempo), PitchEngineParams::TempoRaw(c.tempo));
    }
}

TEST(AudioEngine, UnchangedTempoIsIgnored)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.SetTempo(12000);
    EXPECT_EQ(e.tempoChanges, 1u);
    auto& lfo = e.VoiceAt(0).LfoOf(0, 0);
    lfo.ClearParamsChanged();
    e.SetTempo(12000);
    EXPECT_EQ(e.tempoChanges, 1u);
    EXPECT_FALSE(lfo.IsParamChanged(fw_dsp::PhaseGeneratorParams::kTempo));
}

TEST(AudioEngine, PanEndsNeverReachMinus32768)
{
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
    const float lfoBefore = e.Voice(0).lfoValue[0][0];

    rig.NoteOn(2, 64);
    rig.Blocks(1);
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
    EXPECT_FLOAT_EQ(rig.output.voices[2].cutoff, 32000.0f * 0.0000152597204f);

    rig.NoteOff(2);
    rig.Blocks(3000);
    EXPECT_EQ(rig.output.voices[2].level, 0.0f);
    EXPECT_EQ(e.Voice(2).envLevel, 0);
}

TEST(AudioEngine, ParaphonicModeSoundsLayerOneThroughTheAhrEnvelope)
{
    EngineRig rig;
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
    EXPECT_EQ(e.Feedback(0).envelope[0], 0.0f);
}

TEST(AudioEngine, SpecialFeedbackValuesShowGlobalDestinations)
{
    EngineRig rig;
    rig.shaperBase[166] = 0x2002;
    rig.shaperBase[170] = 500;
    rig.shaperBase[167] = 0x2016;
    rig.shaperBase[171] = -700;
    rig.Prepare();
    rig.Blocks(2);
    EXPECT_EQ(rig.output.specialValues[0], 500);
    EXPECT_EQ(rig.output.specialValues[8], -700);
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
        EXPECT_FLOAT_EQ(e.VoiceAt(v).LfoOf(0, 1).BeatPosition(), 95.0f / 24.0f);
        EXPECT_FLOAT_EQ(e.VoiceAt(v).CycEnvOf(1).Cycle().BeatPosition(), 95.0f / 24.0f);
    }
    e.HandleSynthSync(7, 15000, 0);
    EXPECT_EQ(e.Tempo(), 15000);

    // The frame's modulator fields start a modulator at its beat on the next block.
    e.Voice(4).modulators[5].rateScale = 2.5f;
    e.Voice(4).modulators[5].dirty = 1;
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
    EXPECT_EQ(b.gain[5], p + 32 * 13);
    EXPECT_EQ(b.single[1], p + 32 * 14);
    EXPECT_EQ(b.aux[5], p + 32 * 20);
}

}  // namespace
}  // namespace Korvane::quirvel_main::test
