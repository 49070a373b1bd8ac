/*
 * Checks how note events, cycle ends and transport events are routed to envelopes, LFOs and the
 * pitch engine. A test sets the retrigger modes, puts events into the twelve note slots or raises
 * end flags in the fake voices, and runs one block. It then counts the calls each voice logged, as
 * a name with the layer after the colon, and reads the note inputs the matrix wrote into the
 * engine.
 */
#include <gtest/gtest.h>

#include "FakeVoice.h"
#include "voicematrix/TriggerMatrix.h"

namespace Korvane::quirvel_main::test {
namespace {

using Matrix = TriggerMatrix<6, 32, 96000, 2>;
using Engine = PitchEngine<6, 32, 96000, 2>;

// Slots are numbered layer x 6 + voice, so slot 8 is voice 2 on layer 1. The matrix is declared
// last and therefore destroyed first, before the slots, voices and engine it was pointed at.
struct TriggerFixture
{
    voice_trig_t slots[12];
    FakeVoice voices[6];
    Engine engine;
    Matrix tm;

    TriggerFixture()
    {
        IVoiceLink* links[6];
        for (int v = 0; v < 6; ++v)
            links[v] = &voices[v];
        tm.SetVoices(links);
        tm.SetNoteSlots(slots);
        tm.SetPitchEngine(&engine);
        Modes(1, 1, 0, 0);
    }
    // Scales each choice to its raw input: LFO modes 0 to 7 sit 8192 apart, sources 0 to 4 sit
    // 16383 apart and envelope modes 0 to 2 sit 32766 apart. Mode 7 becomes 57344 and source 4
    // becomes 65532.
    void Modes(int lfo1, int lfo2, int cycSource, int cycMode)
    {
        tm.SetParam(Matrix::kLfo1Retrig, static_cast<std::uint16_t>(lfo1 << 13));
        tm.SetParam(Matrix::kLfo2Retrig, static_cast<std::uint16_t>(lfo2 << 13));
        tm.SetParam(Matrix::kCycEnvSource, static_cast<std::uint16_t>(cycSource * 16383));
        tm.SetParam(Matrix::kCycEnvMode, static_cast<std::uint16_t>(cycMode * 32766));
        tm.ApplyParams();
        tm.ClearParamsChanged();
    }
    // Only fills the slot; nothing happens until Block(). The state stays at 1 after an attack,
    // legato or retrigger, and goes to 0 on release or kill.
    void Event(int slot, std::uint8_t kind, std::uint8_t note = 60)
    {
        voicetrig::Kind(slots[slot]) = kind;
        voicetrig::State(slots[slot]) = (kind == kTrigRelease || kind == kTrigKill) ? 0 : 1;
        slots[slot].note = note;
    }
    // Logs are emptied first, so a count covers this block alone. Event kinds are reset
    // afterwards, otherwise the same attack would fire again in the next block; state and note
    // remain.
    void Block()
    {
        for (auto& v : voices)
            v.events.clear();
        tm.Process();
        for (auto& s : slots)
            voicetrig::Kind(s) = kTrigNone;
    }
};

TEST(TriggerMatrix, ModeDecoding)
{
    TriggerFixture f;
    // An envelope mode of 1 makes the envelope global whatever its source, and it also switches
    // off the legato meaning of source 2, as the third and fourth rows show.
    struct Case { int lfo; int source; int mode; bool lfoGlobal; bool cycGlobal; bool cycLegato; } cases[] = {
        {0, 0, 0, true, false, false}, {2, 1, 0, true, true, false}, {3, 2, 0, false, false, true},
        {4, 2, 1, false, true, false}, {7, 4, 2, false, false, false},
    };
    for (const auto& c : cases) {
        f.Modes(c.lfo, c.lfo, c.source, c.mode);
        EXPECT_EQ(f.tm.LfoMode(0), c.lfo);
        EXPECT_EQ(f.tm.CycEnvSource(), c.source);
        EXPECT_EQ(f.tm.CycEnvMode(), c.mode);
        EXPECT_EQ(f.tm.LfoGlobal(0), c.lfoGlobal);
        EXPECT_EQ(f.tm.CycEnvGlobal(), c.cycGlobal);
        EXPECT_EQ(f.tm.CycEnvLegatoSource(), c.cycLegato);
    }
}

TEST(TriggerMatrix, AttackGatesAndPitch)
{
    TriggerFixture f;
    voicetrig::SetAux(f.slots[2], 4000);
    voicetrig::SetSpread(f.slots[2], -2);
    f.Event(2, kTrigAttack, 67);
    f.Block();
    const FakeVoice& v = f.voices[2];
    EXPECT_EQ(v.Count("adsr+:0"), 1);
    EXPECT_EQ(v.Count("gate+:0"), 1);
    // A voice that is not paraphonic opens the gates of both layers for a single slot.
    EXPECT_EQ(v.Count("gate+:1"), 1);
    EXPECT_EQ(v.Count("lfo1:0"), 1);
    EXPECT_EQ(v.Count("lfo2:0"), 1);
    EXPECT_EQ(v.Count("cyc:0"), 1);
    EXPECT_EQ(f.engine.GetParam(Engine::kTargetNote0 + 2), Engine::NoteRaw(67));
    EXPECT_TRUE(f.engine.IsParamChanged(Engine::kTargetNote0 + 2));
    // Spread is stored around 128, so -2 becomes 126.
    EXPECT_EQ(f.voices[2].computer[1].GetParam(PitchComputer::kUnisonPosition), 126);
    // The signed aux value is divided by 4 and moved up by 16384: 4000 becomes 17384.
    EXPECT_EQ(f.tm.LayerBytes().aux[2][0], 4000 / 4 + 16384);
    EXPECT_EQ(f.tm.LayerBytes().latestSlot, 2);
    EXPECT_EQ(f.tm.HeldNotes(), 1);
    EXPECT_EQ(f.tm.HeldMask(), 1u << 2);
}

TEST(TriggerMatrix, LegatoMovesPitchWithoutEnvelopeGate)
{
    TriggerFixture f;
    f.Modes(4, 1, 0, 0);
    f.Event(0, kTrigAttack, 60);
    f.Block();
    // Legato changes the target note and restarts both LFOs but leaves the envelope running; the
    // retrigger further down does gate it.
    f.Event(0, kTrigLegato, 64);
    f.Block();
    EXPECT_EQ(f.voices[0].Count("adsr+:0"), 0);
    EXPECT_EQ(f.voices[0].Count("lfo1:0"), 1) << "one-shot mode reacts to legato";
    EXPECT_EQ(f.voices[0].Count("lfo2:0"), 1);
    EXPECT_EQ(f.engine.GetParam(Engine::kTargetNote0), Engine::NoteRaw(64));
    f.Event(0, kTrigRetrigger, 65);
    f.Block();
    EXPECT_EQ(f.voices[0].Count("adsr+:0"), 1);
}

TEST(TriggerMatrix, LegatoStartModeRetriggersOnlyTheFirstNote)
{
    TriggerFixture f;
    f.Modes(3, 0, 2, 0);
    f.Event(0, kTrigAttack);
    f.Block();
    EXPECT_EQ(f.voices[0].Count("lfo1:0"), 1);
    EXPECT_EQ(f.voices[0].Count("cyc:0"), 1);
    f.Event(1, kTrigAttack);  // while note 0 is held
    f.Block();
    EXPECT_EQ(f.voices[1].Count("lfo1:0"), 0);
    EXPECT_EQ(f.voices[1].Count("cyc:0"), 0);
    // The legato start stays with the first note while the latest slot moves on, so the two must
    // be tracked apart.
    EXPECT_EQ(f.tm.LayerBytes().legatoStartSlot, 0);
    EXPECT_EQ(f.tm.LayerBytes().latestSlot, 1);
    EXPECT_EQ(f.tm.HeldNotes(), 2);
}

TEST(TriggerMatrix, ReleaseAndKill)
{
    TriggerFixture f;
    f.Event(0, kTrigAttack);
    f.Event(1, kTrigAttack);
    f.Block();
    f.Event(0, kTrigRelease);
    f.Block();
    EXPECT_EQ(f.voices[0].Count("adsr-:0"), 1);
    EXPECT_EQ(f.voices[0].Count("gate-:0"), 1);
    EXPECT_EQ(f.voices[0].Count("cyc-:0"), 1);
    EXPECT_EQ(f.tm.HeldNotes(), 1);
    EXPECT_FALSE(f.engine.NoOtherNote());

    // A kill replaces the release: the envelope is stopped and the voice cleared, with no gate-off
    // call, yet the note still leaves the held count.
    f.Event(1, kTrigKill);
    f.Block();
    EXPECT_EQ(f.voices[1].Count("adsrkill:0"), 1);
    EXPECT_EQ(f.voices[1].Count("clear:0"), 1);
    EXPECT_EQ(f.voices[1].Count("adsr-:0"), 0);
    EXPECT_EQ(f.tm.HeldNotes(), 0);
    EXPECT_TRUE(f.engine.NoOtherNote());

    f.Event(1, kTrigRelease);  // more releases than attacks
    f.Block();
    EXPECT_EQ(f.tm.HeldNotes(), 0) << "the counter never goes below 0";
    EXPECT_EQ(f.tm.HeldMask(), 0u);
}

TEST(TriggerMatrix, CycleEndsRetriggerOtherSources)
{
    TriggerFixture f;
    f.Modes(5, 1, 3, 0);  // LFO 1 follows LFO 2; the cycling envelope follows LFO 1
    // The flags are indexed by layer, then LFO.
    f.voices[3].lfoEnd[1][1] = true;  // LFO 2 of layer 1 ends a cycle
    f.Block();
    EXPECT_EQ(f.voices[3].Count("lfo1:1"), 1);
    // LFO 1 was restarted here but did not end a cycle, so the envelope that follows it stays
    // quiet.
    EXPECT_EQ(f.voices[3].Count("cyc:1"), 0);
    // Block() does not reset end flags; left set, this one would restart LFO 1 of layer 1 again.
    f.voices[3].lfoEnd[1][1] = false;
    f.voices[3].lfoEnd[0][0] = true;
    f.Block();
    EXPECT_EQ(f.voices[3].Count("cyc:0"), 1);

    TriggerFixture g;
    g.Modes(6, 6, 0, 0);
    g.voices[1].cycEnd[0] = true;
    g.Block();
    EXPECT_EQ(g.voices[1].Count("lfo1:0"), 1);
    EXPECT_EQ(g.voices[1].Count("lfo2:0"), 1);

    TriggerFixture h;
    h.Modes(1, 1, 4, 0);  // the cycling envelope follows LFO 2 alone
    h.voices[2].lfoEnd[0][1] = true;  // layer 0, LFO 2
    h.Block();
    EXPECT_EQ(h.voices[2].Count("cyc:0"), 1);
    EXPECT_EQ(h.voices[2].Count("lfo1:0"), 0);
}

TEST(TriggerMatrix, GlobalLfoCycleEndReachesEveryVoice)
{
    TriggerFixture f;
    f.Modes(0, 5, 0, 0);  // LFO 1 free (global), LFO 2 follows it
    // A global LFO reports its cycle end through voice 0, layer 0, and the followers in all six
    // voices and both layers must hear it.
    f.voices[0].lfoEnd[0][0] = true;
    f.Block();
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(f.voices[v].Count("lfo2:0"), 1) << v;
        EXPECT_EQ(f.voices[v].Count("lfo2:1"), 1) << v;
    }
}

TEST(TriggerMatrix, TransportEventsAreOneBlock)
{
    TriggerFixture f;
    f.Modes(0, 7, 0, 1);
    f.tm.SetTransportStart();
    f.Block();
    EXPECT_EQ(f.voices[4].Count("lfo1:1"), 1);
    EXPECT_EQ(f.voices[4].Count("cyc:1"), 1) << "free-running cycling envelope";
    EXPECT_EQ(f.voices[4].Count("lfo2:1"), 0);
    // The start request is used up by one block; without that the LFO would restart in every
    // block.
    f.Block();
    EXPECT_EQ(f.voices[4].Count("lfo1:1"), 0);
    f.tm.SetSynthEvent();
    f.Block();
    EXPECT_EQ(f.voices[4].Count("lfo2:0"), 1);
}

TEST(TriggerMatrix, ParaphonicLayersPlayTheirOwnChannels)
{
    TriggerFixture f;
    for (auto& v : f.voices)
        v.paraphonic = true;
    f.Event(6 + 2, kTrigAttack, 72);  // voice 2, layer 1
    f.Block();
    EXPECT_EQ(f.engine.GetParam(Engine::kTargetNote0 + 8), Engine::NoteRaw(72));
    EXPECT_EQ(f.voices[2].Count("gate+:1"), 1);
    EXPECT_EQ(f.voices[2].Count("gate+:0"), 0);
    EXPECT_EQ(f.voices[2].Count("adsr+:1"), 1);
    // The AHR start is logged for layer 0 although the note is on layer 1.
    EXPECT_EQ(f.voices[2].Count("ahr+:0"), 1);
    EXPECT_EQ(f.tm.LayerBytes().lastLayer[2], 1);

    f.Event(2, kTrigAttack, 60);  // layer 0 while layer 1 is held: no new AHR start
    f.Block();
    EXPECT_EQ(f.voices[2].Count("ahr+:0"), 0);
    EXPECT_EQ(f.tm.LayerBytes().lastLayer[2], 0);
}

} // namespace
} // namespace Korvane::quirvel_main::test
