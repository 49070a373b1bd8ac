#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/QuirvelResampled.h"
#include "params/ParamNames.h"
#include "TestSupport.h"

using namespace Korvane;
using Korvane::Processor::eCtrlParams;
using Korvane::Processor::eSettingsParams;
using Korvane::Processor::QuirvelResampled;

namespace {

// One engine at 48 kHz, 16-sample blocks, with host buffers.
struct Rig {
    Rig()
    {
        engine = std::make_unique<QuirvelResampled>();
        engine->Init(48000.0f, 16);
        for (int j = 0; j < 4; ++j)
            outs[j] = out[j].data();
        ins[0] = in[0].data();
        ins[1] = in[1].data();
        ctx.inputs = ins;
        ctx.numInputs = 2;
        ctx.outputs = outs;
        ctx.numOutputs = 4;
        ctx.numFrames = 16;
        ctx.midiIn = &midiIn;
        ctx.midiOut = &midiOut;
    }
    ~Rig() { engine->Shutdown(); }

    bool Block()
    {
        midiOut.count = 0;
        const bool ok = dsp::RunModule(*engine, ctx);
        midiIn.count = 0;
        return ok;
    }

    std::unique_ptr<QuirvelResampled> engine;
    std::vector<float> in[2] = {std::vector<float>(16, 0.25f), std::vector<float>(16, 0.25f)};
    std::vector<float> out[4] = {std::vector<float>(16, 0.5f), std::vector<float>(16, 0.5f),
                                 std::vector<float>(16, 0.5f), std::vector<float>(16, 0.5f)};
    float* ins[2];
    float* outs[4];
    dsp::EngineMidiQueue midiIn;
    dsp::EngineMidiQueue midiOut;
    dsp::ProcessContext ctx;
};

}  // namespace

TEST(QuirvelResampled, EveryIdAndNameMatchesTheEngineList)
{
    auto engine = std::make_unique<QuirvelResampled>();
    EXPECT_EQ(QuirvelResampled::kNumParams, 2609u);
    EXPECT_EQ(engine->additionalParams.size(), 166u);
    for (std::uint32_t id = 0; id < 2609; ++id) {
        const std::string name = engine_test::NameOf(*engine, id);
        if (Processor::IsFilterParameterId(id))
            EXPECT_EQ(name.rfind("QuirvelDualVCF_", 0), 0u) << id;
        else
            ASSERT_EQ(name, Processor::EngineParameterName(id)) << "id " << id;
    }
    EXPECT_EQ(engine_test::NameOf(*engine, 2396), "Filter Type");
    EXPECT_EQ(engine_test::NameOf(*engine, 2397), "Upsampling Factor");
    EXPECT_EQ(QuirvelResampled::CtrlIndexOf(2443), 0u);
    EXPECT_EQ(QuirvelResampled::CtrlIndexOf(2497), 54u);
    EXPECT_EQ(QuirvelResampled::SettingsIndexOf(2608), 111u);
    EXPECT_EQ(QuirvelResampled::SettingsIndexOf(2609), 112u);
    EXPECT_EQ(engine->GetPlainValue(2609), 0.0f);
}

TEST(QuirvelResampled, NotesReachTheNotePathAndTheMidiOutput)
{
    Rig rig;
    rig.midiIn.PushShort(0x90, 60, 100);
    rig.midiIn.PushShort(0xB0, 1, 64);  // not a note: ignored by the router
    ASSERT_TRUE(rig.Block());
    for (int ch = 0; ch < 2; ++ch)
        for (float s : rig.out[ch])
            EXPECT_TRUE(std::isfinite(s) && std::fabs(s) <= 1.0f) << "channel " << ch << ": " << s;
    // The note path assigned the note and the engine sent it as MIDI.
    ASSERT_EQ(rig.midiOut.count, 1u);
    EXPECT_EQ(rig.midiOut.events[0].message[0], 0x90);
    EXPECT_EQ(rig.midiOut.events[0].message[1], 60);
    EXPECT_EQ(rig.midiOut.events[0].message[2], 100);
    EXPECT_EQ(rig.engine->Voices().voiceSlots[rig.engine->Voices().displayedVoice].note, 60);
    // The voice engine ran once, behind its up-sampler at twice the rate.
    EXPECT_EQ(rig.engine->Voices().FeedbackWritePosition(), 1);
    EXPECT_TRUE(rig.engine->Engine().IsEnabled());

    // A note on with velocity 0 is a note off.
    rig.midiIn.PushShort(0x90, 60, 0);
    ASSERT_TRUE(rig.Block());
    ASSERT_EQ(rig.midiOut.count, 1u);
    EXPECT_EQ(rig.midiOut.events[0].message[0], 0x80);
}

TEST(QuirvelResampled, NotesTakenBySequencerNeverReachTheNotePath)
{
    Rig rig;
    rig.engine->Sequencer().SetParameterValue(1920, 1.0f);  // "Seq_Mode" 1: the arpeggiator takes the keys
    ASSERT_TRUE(rig.Block());
    rig.midiIn.PushShort(0x90, 62, 90);
    rig.midiIn.PushShort(0x80, 62, 0);
    ASSERT_TRUE(rig.Block());
    EXPECT_EQ(rig.midiOut.count, 0u);
    for (const auto& slot : rig.engine->NotePath().slots)
        EXPECT_EQ(slot.gate, 0);
}

TEST(QuirvelResampled, MidiOutputSelectorPassesInputThrough)
{
    Rig rig;
    rig.engine->midiOutputSelector = 0;
    rig.midiIn.PushShort(0x90, 61, 80);
    rig.midiIn.PushShort(0xB0, 7, 100);
    ASSERT_TRUE(rig.Block());
    ASSERT_EQ(rig.midiOut.count, 2u);
    EXPECT_EQ(rig.midiOut.events[0].message[1], 61);
    EXPECT_EQ(rig.midiOut.events[1].message[0], 0xB0);
}

TEST(QuirvelResampled, HostNotesFillAtMost256OutputEventsAndAttacksPickTheDisplayedVoice)
{
    auto engine = std::make_unique<QuirvelResampled>();
    for (int i = 0; i < 300; ++i)
        engine->OnHostNote(0x90, 0xC5, 0xFF);  // masked to 7 bits
    EXPECT_EQ(engine->midiOutList.count, 256u);
    EXPECT_EQ(engine->midiOutList.events[0].message[1], 0x45);
    EXPECT_EQ(engine->midiOutList.events[0].message[2], 0x7F);

    quirvel_main::VoiceNoteRecord r;
    r.gate = 1;
    r.note = 64;
    voicetrig::Kind(r) = kTrigAttack;
    engine->OnVoiceNote(r, 7);
    EXPECT_EQ(engine->Voices().displayedVoice, 7u);
    EXPECT_EQ(engine->Voices().voiceSlots[7].note, 64);
    // Other kinds are copied but leave the displayed voice alone.
    for (std::uint8_t kind : {kTrigRelease, kTrigLegato, kTrigRetrigger, kTrigKill, kTrigAftertouch}) {
        voicetrig::Kind(r) = kind;
        engine->OnVoiceNote(r, 3);
        EXPECT_EQ(engine->Voices().displayedVoice, 7u) << int(kind);
        EXPECT_EQ(voicetrig::Kind(engine->Voices().voiceSlots[3]), kind);
    }
    voicetrig::Kind(r) = kTrigAttack;
    engine->OnVoiceNote(r, 12);  // outside the slots: ignored
    engine->OnVoiceNote(r, -1);
    EXPECT_EQ(engine->Voices().displayedVoice, 7u);
}

TEST(QuirvelResampled, ControlAndSettingsModels)
{
    auto engine = std::make_unique<QuirvelResampled>();
    struct Case {
        float normalized;
        short word;
    };
    for (const Case& c : {Case{0.0f, -32768}, Case{0.5f, 0}, Case{1.0f, 32767}}) {
        engine->SetParameterNormalized(2443 + 22, c.normalized);
        EXPECT_EQ(engine->Get(static_cast<eCtrlParams>(22)), c.word) << c.normalized;
    }
    EXPECT_EQ(engine->Get(static_cast<eCtrlParams>(54)), 0);
    EXPECT_EQ(engine->Get(static_cast<eSettingsParams>(112)), 0);
    engine->SetParameterNormalized(2497 + 17, 0.0f);
    EXPECT_EQ(engine->Get(static_cast<eSettingsParams>(17)), -32767);

    // Model Set of a bipolar control: negative and positive halves.
    engine->Set(static_cast<eCtrlParams>(1), -32768);
    EXPECT_FLOAT_EQ(engine->GetParameterNormalized(2444), 0.0f);
    engine->Set(static_cast<eCtrlParams>(1), 32767);
    EXPECT_FLOAT_EQ(engine->GetParameterNormalized(2444), 32767.0f / 65534.0f + 0.5f);
}

TEST(QuirvelResampled, ModWheelReachesTheGlobalModelEveryBlock)
{
    Rig rig;
    ASSERT_TRUE(rig.Block());
    // Write the value without raising the changed flag: the wheel words are
    // refreshed every block regardless.
    rig.engine->additionalParams[0].SetNormalizedValue(1.0f);
    ASSERT_TRUE(rig.Block());
    EXPECT_EQ(rig.engine->globalModel[33], 16383);
    EXPECT_EQ(rig.engine->globalModelPrevious[33], 0);
}

// A control or settings record written by any of its writers reaches the
// note path and the global words in the next block, also after blocks in
// which nothing was written (and nothing was passed on).
TEST(QuirvelResampled, ControlAndSettingsWritesReachTheNotePathAfterQuietBlocks)
{
    constexpr std::uint32_t kChordEnable = 2443 + static_cast<std::uint32_t>(eCtrlParams::Kbd_Chord_En);
    constexpr std::uint32_t kGlobalScale = 2497 + static_cast<std::uint32_t>(eSettingsParams::Kbd_Global_Scale);
    constexpr std::uint32_t kInputGain = 2497 + static_cast<std::uint32_t>(eSettingsParams::AudioInput_Gain);
    const struct {
        const char* what;
        std::function<void(QuirvelResampled&)> write;
        std::function<bool(QuirvelResampled&)> arrived;
    } cases[] = {
        {"control, normalized", [](QuirvelResampled& e) { e.SetParameterNormalized(kChordEnable, 1.0f); },
         [](QuirvelResampled& e) { return e.NotePath().chorder.on == 1; }},
        {"control, plain", [](QuirvelResampled& e) { e.SetParameterValue(kChordEnable, 1.0f); },
         [](QuirvelResampled& e) { return e.NotePath().chorder.on == 1; }},
        {"control, model", [](QuirvelResampled& e) { e.Set(eCtrlParams::Kbd_Chord_En, 32767); },
         [](QuirvelResampled& e) { return e.NotePath().chorder.on == 1; }},
        {"setting, normalized", [](QuirvelResampled& e) { e.SetParameterNormalized(kGlobalScale, 1.0f); },
         [](QuirvelResampled& e) { return e.NotePath().globalScale != 0; }},
        {"setting, model", [](QuirvelResampled& e) { e.Set(eSettingsParams::Kbd_Global_Scale, 32767); },
         [](QuirvelResampled& e) { return e.NotePath().globalScale != 0; }},
        {"audio input gain word", [](QuirvelResampled& e) { e.SetParameterNormalized(kInputGain, 1.0f); },
         [](QuirvelResampled& e) { return e.globalModel[176] == 16383; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE(rig.Block());
        ASSERT_FALSE(c.arrived(*rig.engine));
        c.write(*rig.engine);
        ASSERT_TRUE(rig.Block());
        EXPECT_TRUE(c.arrived(*rig.engine));
    }
}

TEST(QuirvelResampled, ClockEventsRetimeVoicesAndEffects)
{
    Rig rig;
    auto& ring = rig.engine->Sequencer().clockRing;
    auto& voices = rig.engine->Voices().Voices();
    struct Case {
        std::uint16_t ratio;
        std::int32_t c;
    };
    // Starts at song positions, the last two both at the top: each one puts
    // every voice's LFOs and cycling envelopes back at its beat (the block
    // that takes the event then moves them on by one tick's beats).
    for (const Case& c : {Case{4, 23}, Case{0, 0}, Case{0, 0}}) {
        for (int b = 0; b < 200; ++b)
            ASSERT_TRUE(rig.Block());
        if (c.c == 0) {
            ASSERT_GT(voices.VoiceAt(2).LfoOf(1, 0).BeatPosition(), 0.1f);
        }
        Quirvel::ClockEvent e;
        e.kind = 3;
        e.flags = 1;
        e.ratio = c.ratio;
        e.tempo = 24000;
        e.period = 48;
        ASSERT_TRUE(ring.Push(e));
        ASSERT_TRUE(rig.Block());
        EXPECT_FLOAT_EQ(voices.Voice(5).modulators[5].rateScale, c.c * 0.041666668f);
        for (int v = 0; v < 6; ++v) {
            auto& voice = voices.VoiceAt(v);
            const float tick = voice.LfoOf(0, 0).BeatsPerTick();
            EXPECT_NEAR(voice.LfoOf(0, 0).BeatPosition(), c.c / 24.0f, 2.0f * tick + 1e-6f) << c.ratio;
            EXPECT_NEAR(voice.LfoOf(1, 1).BeatPosition(), c.c / 24.0f, 2.0f * tick + 1e-6f) << c.ratio;
            EXPECT_NEAR(voice.CycEnvOf(0).Cycle().BeatPosition(), c.c / 24.0f, 2.0f * tick + 1e-6f) << c.ratio;
        }
    }
    EXPECT_TRUE(ring.Empty());
    auto& fx = rig.engine->Effects();
    EXPECT_EQ(fx.tempo, 24000u);
    EXPECT_EQ(fx.tempoUnits[6].param4, 65535);
    EXPECT_FLOAT_EQ(fx.slotRates[2].rateScale, 2.0f);

    // Kind 5 changes nothing, whatever the flags; kind 13 sets the second clock flag.
    Quirvel::ClockEvent e;
    e.kind = 5;
    e.flags = 1;
    e.tempo = 6000;
    ring.Push(e);
    e.kind = 13;
    ring.Push(e);
    ASSERT_TRUE(rig.Block());
    EXPECT_EQ(fx.tempo, 24000u);
    // The voice engine takes the flag in the same block (see below).
    EXPECT_EQ(voices.clockFlags[1], 0);
}

TEST(QuirvelResampled, FirstNoteAfterSilenceRetriggersTheEffectsOnce)
{
    Rig rig;
    auto& fx = rig.engine->Effects();
    // Slot 0: retrigger on, count 2.
    static const fw_dsp::ParamRange countRange = fw_dsp::MakeParamRange(0.0f, 6.0f);
    fx.retrigger[0].retrigSwitch.value = 65532;
    fx.retrigger[0].retrigCount = fw_dsp::MappedParam(&fw_dsp::kLinearMapping, &countRange, 65532 / 3);
    fx.retrigger[0].startValues[1] = 0.75f;
    fx.retrigger[0].valuesA[1] = 9.0f;
    // Poly ("Gen_NoteMode" position 2 of 4): the second key takes a voice of
    // its own instead of moving the first one.
    rig.engine->SetParameterNormalized(1985 + static_cast<std::uint32_t>(Processor::eSynthParams::Gen_NoteMode),
                                       2.0f / 3.0f);
    ASSERT_TRUE(rig.Block());  // the voice engine's pass applies the mode (and its reset)
    ASSERT_TRUE(rig.Block());
    ASSERT_EQ(fx.heldNotes, 0u);
    rig.midiIn.PushShort(0x90, 60, 100);
    ASSERT_TRUE(rig.Block());
    EXPECT_EQ(fx.heldNotes, 1u);
    EXPECT_EQ(fx.retrigger[0].valuesA[1], 0.0f);
    EXPECT_EQ(fx.retrigger[0].interpolators[1].value, 0.75f);
    EXPECT_EQ(fx.retrigger[0].interpolators[1].countdown, 16);

    fx.retrigger[0].valuesA[1] = 9.0f;
    rig.midiIn.PushShort(0x90, 64, 100);  // overlapping second note
    ASSERT_TRUE(rig.Block());
    EXPECT_EQ(fx.heldNotes, 2u);
    EXPECT_EQ(fx.retrigger[0].valuesA[1], 9.0f);
}

TEST(QuirvelResampled, MissingHostChannelsGiveNoCrash)
{
    Rig rig;
    rig.ctx.numOutputs = 1;
    rig.ctx.numInputs = 0;
    rig.ctx.inputs = nullptr;
    EXPECT_TRUE(rig.Block());
    rig.outs[1] = nullptr;
    rig.outs[2] = nullptr;
    rig.outs[3] = nullptr;
    rig.ctx.numOutputs = 4;
    EXPECT_TRUE(rig.Block());
    for (float s : rig.out[0])
        EXPECT_EQ(s, 0.0f);
}

// The per-type memory is wired to the voice engine's synth model: a type
// change writes that type's remembered values back as parameters.
TEST(QuirvelResampled, OscillatorTypeChangesRecallEachTypesOwnValues)
{
    Rig rig;
    auto& e = *rig.engine;
    const std::uint32_t type = 1985 + static_cast<std::uint32_t>(Processor::eSynthParams::Osc1_Type);
    const std::uint32_t param1 = 1985 + static_cast<std::uint32_t>(Processor::eSynthParams::Osc1_Param1);
    auto selectType = [&](int t) {
        e.SetParameterNormalized(type, static_cast<float>(t) / 23.0f);
        ASSERT_TRUE(rig.Block());
    };
    selectType(4);
    EXPECT_NEAR(e.GetParameterNormalized(param1), 16383.0f / 32767.0f, 1e-6f);  // type 4's start value
    e.SetParameterNormalized(param1, 0.8f);
    ASSERT_TRUE(rig.Block());
    selectType(5);
    EXPECT_NEAR(e.GetParameterNormalized(param1), 16383.0f / 32767.0f, 1e-6f);
    e.SetParameterNormalized(param1, 0.1f);
    ASSERT_TRUE(rig.Block());
    selectType(4);
    EXPECT_NEAR(e.GetParameterNormalized(param1), 26214.0f / 32767.0f, 1e-6f);  // 0.8 as remembered
    selectType(5);
    EXPECT_NEAR(e.GetParameterNormalized(param1), 3277.0f / 32767.0f, 1e-6f);   // 0.1 as remembered

    // While suspended (a preset loads) a type change recalls nothing; the
    // voice engine's pass lifts the suspension.
    e.typeMemory.suspended = true;
    e.SetParameterNormalized(param1, 0.3f);
    selectType(4);
    EXPECT_NEAR(e.GetParameterNormalized(param1), 0.3f, 1e-6f);
    EXPECT_FALSE(e.typeMemory.suspended);
}

// The per-type memory is wired to the effects' model as well: an effect type
// change writes that type's remembered knob values back as parameters.
TEST(QuirvelResampled, EffectTypeChangesRecallEachTypesOwnValues)
{
    Rig rig;
    auto& e = *rig.engine;
    const std::uint32_t type = QuirvelResampled::kEffectsFirst + static_cast<std::uint32_t>(Processor::eFXParams::FX2_Type);
    const std::uint32_t param1 =
        QuirvelResampled::kEffectsFirst + static_cast<std::uint32_t>(Processor::eFXParams::FX2_Param1);
    auto selectType = [&](int t) {
        e.SetParameterNormalized(type, static_cast<float>(t) / 12.0f);
        ASSERT_TRUE(rig.Block());
    };
    selectType(3);
    e.SetParameterNormalized(param1, 0.8f);
    ASSERT_TRUE(rig.Block());
    selectType(7);
    e.SetParameterNormalized(param1, 0.1f);
    ASSERT_TRUE(rig.Block());
    selectType(3);
    EXPECT_NEAR(e.GetParameterNormalized(param1), 26214.0f / 32767.0f, 1e-6f);
    selectType(7);
    EXPECT_NEAR(e.GetParameterNormalized(param1), 3277.0f / 32767.0f, 1e-6f);
}

// The memory remembers what the slots really hold. A preset's values, also
// those it leaves as they were, stand through a hard reset (a set-up, an
// offline render's start, a panic), which reports every value as changed;
// and a value set in the same block as its slot's type stands against the
// type's recall. Before, both went back to the type's start values.
TEST(QuirvelResampled, TheTypeMemoryKeepsThePresetsValuesAndTheValuesSetWithAType)
{
    using Processor::eFXParams;
    using Processor::eSynthParams;
    auto synth = [](eSynthParams p) { return 1985 + static_cast<std::uint32_t>(p); };
    auto fx = [](eFXParams p) { return QuirvelResampled::kEffectsFirst + static_cast<std::uint32_t>(p); };
    struct Case {
        const char* what;
        std::uint32_t type;
        float steps;
        std::uint32_t value;  // type-dependent, with a start value other than 0.9 under `to`
        int to;
    };
    const Case cases[] = {
        {"oscillator 1", synth(eSynthParams::Osc1_Type), 23.0f, synth(eSynthParams::Osc1_Param2), 7},
        {"oscillator 2 volume", synth(eSynthParams::Osc2_Type), 29.0f, synth(eSynthParams::Osc2_Volume), 16},
        {"effect 2", fx(eFXParams::FX2_Type), 12.0f, fx(eFXParams::FX2_Opt3), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Rig rig;
            auto& e = *rig.engine;
            ASSERT_TRUE(rig.Block());
            e.SetParameterNormalized(c.value, 0.9f);
            ASSERT_TRUE(rig.Block());
            // A preset that changes the type and leaves the value as it is.
            e.typeMemory.suspended = true;
            e.typeMemory.Init();
            e.SetParameterNormalized(c.type, static_cast<float>(c.to) / c.steps);
            ASSERT_TRUE(rig.Block());
            EXPECT_FALSE(e.typeMemory.suspended);
            EXPECT_NEAR(e.GetParameterNormalized(c.value), 0.9f, 1e-4f) << "after the load";
            e.Reset(true);
            ASSERT_TRUE(rig.Block());
            EXPECT_NEAR(e.GetParameterNormalized(c.value), 0.9f, 1e-4f) << "after a hard reset";
        }
        {
            Rig rig;
            auto& e = *rig.engine;
            ASSERT_TRUE(rig.Block());
            e.SetParameterNormalized(c.type, static_cast<float>(c.to) / c.steps);
            e.SetParameterNormalized(c.value, 0.9f);
            ASSERT_TRUE(rig.Block());
            EXPECT_NEAR(e.GetParameterNormalized(c.value), 0.9f, 1e-4f) << "set with the type";
            // Remembered under the new type: away and back recalls it.
            e.SetParameterNormalized(c.type, 0.0f);
            ASSERT_TRUE(rig.Block());
            EXPECT_GT(std::fabs(e.GetParameterNormalized(c.value) - 0.9f), 1e-3f) << "another type's value";
            e.SetParameterNormalized(c.type, static_cast<float>(c.to) / c.steps);
            ASSERT_TRUE(rig.Block());
            EXPECT_NEAR(e.GetParameterNormalized(c.value), 0.9f, 1e-4f) << "recalled";
        }
    }
}

// Transport events carry the song position (24ths of a beat) to the phaser
// and flanger LFOs; a plain clock tick of kind 5 does not move them.
TEST(QuirvelResampled, TransportEventsRealignTheEffectLfos)
{
    Rig rig;
    ASSERT_TRUE(rig.Block());
    auto& pool = rig.engine->Effects().Pool();
    struct Case {
        std::uint8_t kind;
        std::uint32_t position24;
        float beats;
    };
    const Case cases[] = {{1, 96, 4.0f}, {3, 36, 1.5f}, {7, 240, 10.0f}, {5, 480, 10.0f}};
    for (const Case& c : cases) {
        Quirvel::ClockEvent ev;
        ev.kind = c.kind;
        ev.flags = 1;
        ev.tempo = 12000;
        ev.period = c.position24;
        ASSERT_TRUE(rig.engine->Sequencer().clockRing.Push(ev));
        ASSERT_TRUE(rig.Block());
        for (int type : {quirvel_fx::kFxPhaser, quirvel_fx::kFxFlanger})
            for (int k = 0; k < Processor::QuirvelFX::kSlots; ++k) {
                const quirvel_fx::EffectLfo* lfo = pool.LfoOf(type, k);
                ASSERT_NE(lfo, nullptr) << type << " " << k;
                // One 16-sample block of the effects has run since.
                EXPECT_NEAR(lfo->beatPosition, c.beats, 0.01f) << "kind " << int(c.kind);
            }
    }
}

// The effects report no latency; the limiter's look-ahead is known apart.
TEST(QuirvelResampled, EffectsReportNoLatencyOfTheirOwn)
{
    auto engine = std::make_unique<QuirvelResampled>();
    EXPECT_EQ(engine->Effects().GetLatency(), 0u);
    EXPECT_EQ(Processor::QuirvelFX::kLookAheadSamples, 144u);
    // Containers report no latency of their children.
    EXPECT_EQ(engine->GetLatency(), 0u);
}

// A synth event (kind 13) with the apply bit reaches the voice engine's
// trigger matrix in the same block: an LFO set to restart on it starts over.
TEST(QuirvelResampled, SynthEventsWithTheApplyBitRestartLfos)
{
    struct Case {
        std::uint8_t flags;
        bool restarts;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        Rig rig;
        auto& e = *rig.engine;
        const std::uint32_t retrig = 1985 + static_cast<std::uint32_t>(Processor::eSynthParams::LFO1_Retrig);
        e.SetParameterNormalized(retrig, 1.0f);  // mode 7: restart on a synth event
        rig.midiIn.PushShort(0x90, 60, 100);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(rig.Block());
        auto& display = e.Voices().Voices().Voice(static_cast<int>(e.Voices().displayedVoice % 6));
        const float before = display.lfoPhase[0][0];
        ASSERT_GT(before, 0.001f);
        Quirvel::ClockEvent ev;
        ev.kind = 13;
        ev.flags = c.flags;
        ASSERT_TRUE(e.Sequencer().clockRing.Push(ev));
        ASSERT_TRUE(rig.Block());
        if (c.restarts)
            EXPECT_LT(display.lfoPhase[0][0], before * 0.1f);
        else
            EXPECT_GT(display.lfoPhase[0][0], before);
    }
}

// The voice engine tells its matrix which blocks are those of the matrix's
// latest call, and the matrix then compares only the others. An instrument
// doing so gives, block after block, the model blocks, the global block and
// the outputs of one whose matrix works every call out: through stretches
// that repeat, after a stored word (with and without its flag), voice engine
// passes with no block after them, a model block overwritten between blocks,
// a matrix call of the voice engine's own in between and a stored selector.
TEST(QuirvelResampled, MatrixToldOfUnchangedBlocksGivesWhatAFullMatrixGives)
{
    using Korvane::Processor::UpSampledQRVEngine;
    using Korvane::Processor::eSynthParams;
    Rig fast, full;
    full.engine->Voices().Voices().Matrix().repeatShortcut = false;
    auto same = [&](const char* after) {
        SCOPED_TRACE(after);
        UpSampledQRVEngine& a = fast.engine->Voices();
        UpSampledQRVEngine& b = full.engine->Voices();
        ASSERT_TRUE(a.voiceModel == b.voiceModel);
        ASSERT_TRUE(a.voiceModelPrevious == b.voiceModelPrevious);
        ASSERT_TRUE(fast.engine->globalModel == full.engine->globalModel);
        for (int j = 0; j < 4; ++j)
            ASSERT_TRUE(fast.out[j] == full.out[j]) << "output " << j;
    };
    auto local = [](eSynthParams p) { return 17u + static_cast<std::uint32_t>(p); };
    struct Step {
        const char* what;
        std::function<void(Rig&)> before;  // ahead of the block
    };
    const Step steps[] = {
        {"nothing", [](Rig&) {}},
        {"a stored word", [&](Rig& r) { r.engine->Voices().SetParameterNormalized(local(eSynthParams::Vcf_Cutoff), 0.3f); }},
        {"a word stored into its record, no flag raised",
         [&](Rig& r) { r.engine->Voices().additionalParams[local(eSynthParams::Vcf_Resonance) - 17].SetNormalizedValue(0.8f); }},
        {"a voice engine pass with no block",
         [&](Rig& r) {
             r.engine->Voices().SetParameterNormalized(local(eSynthParams::Env_Release), 0.2f);
             r.engine->Voices().ProcessParams(r.ctx);
         }},
        {"a voice engine pass with no block, nothing stored", [](Rig& r) { r.engine->Voices().ProcessParams(r.ctx); }},
        {"two voice engine passes with no block, the first storing a word",
         [&](Rig& r) {
             r.engine->Voices().SetParameterNormalized(local(eSynthParams::Osc2_Volume), 0.4f);
             r.engine->Voices().ProcessParams(r.ctx);
             r.engine->Voices().SetParametersChanged(false);
             r.engine->Voices().ProcessParams(r.ctx);
         }},
        {"the model block overwritten",
         [](Rig& r) {
             auto& m = r.engine->Voices().voiceModel;
             for (std::size_t i = 0; i < m.size(); ++i)
                 m[i] = static_cast<std::int16_t>(0x1234 ^ static_cast<int>(i * 7));
         }},
        {"a matrix call of the voice engine's own", [](Rig& r) { r.engine->Voices().Voices().ApplyModel(); }},
        {"a stored selector",
         [](Rig& r) { r.engine->Voices().SetParameterValue(UpSampledQRVEngine::kGuiMxColIdFirst, 3.0f); }},
    };
    // No column reads a source that keeps moving (the plain patch's amounts
    // do): the blocks come to repeat.
    for (Rig* r : {&fast, &full}) {
        for (int k = static_cast<int>(eSynthParams::Mx_Dot_0); k <= static_cast<int>(eSynthParams::Mx_AssignDot_Last); ++k)
            r->engine->Voices().SetParameterNormalized(local(static_cast<eSynthParams>(k)), 0.5f);
        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE(r->Block());
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = fast.engine->Voices().Voices().Matrix().repeatedCalls;
        // The step, then a stretch in which nothing changes.
        for (int b = 0; b < 8; ++b) {
            for (Rig* r : {&fast, &full}) {
                if (b == 0)
                    step.before(*r);
                ASSERT_TRUE(r->Block());
            }
            same(b == 0 ? "the step's block" : "a block after it");
        }
        EXPECT_GT(fast.engine->Voices().Voices().Matrix().repeatedCalls, before) << "the stretch repeats";
    }
    EXPECT_EQ(full.engine->Voices().Voices().Matrix().repeatedCalls, 0u);
}
