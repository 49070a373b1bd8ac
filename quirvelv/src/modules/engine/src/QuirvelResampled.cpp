/*
 * Renders one block of the instrument from incoming notes to finished audio and keeps the model
 * words its stages share. ProcessParams turns changed control and settings records into 16-bit
 * words for the note path and the global block. Process offers keys to the sequencer first and the
 * note path second, renders the voice engine into scratch buffers and lets the effects read those
 * same buffers. The note path reports back through callbacks that fill the voice slots and the
 * outgoing MIDI list, so the order of stages within a block matters. Prepare has to run before
 * Process does any work.
 */
#include "engine/QuirvelResampled.h"

#include <algorithm>
#include <cmath>

#include "models/ModelConversions.h"

namespace Korvane::Processor {

using dsp::ModuleParam;
namespace conv = staff::app::model;
namespace dist = quirvel_main::dist;

namespace {

// Control indexes converted around the centre (B-ctrl) for the note path.
constexpr bool CtrlIsBipolar(std::uint32_t c) noexcept
{
    return c == 1 || c == 20 || (c >= 22 && c <= 29) || (c >= 35 && c <= 39) || (c >= 45 && c <= 49);
}
// Control indexes never sent to the note path.
constexpr bool CtrlIsSkipped(std::uint32_t c) noexcept { return c == 2 || c == 3 || c >= 50; }
// Control indexes whose model Set takes a signed value around the centre.
constexpr bool CtrlSetIsBipolar(std::uint32_t c) noexcept
{
    // The same set as CtrlIsBipolar without 22 to 29. Reading and setting a control choose their
    // scale from separate lists, so a change to one does not carry over to the other.
    return c == 1 || c == 20 || (c >= 35 && c <= 39) || (c >= 45 && c <= 49);
}
// Settings sent to the note path when they change.
constexpr bool SettingGoesToNotePath(std::uint32_t s) noexcept
{
    return s == 4 || s == 8 || s == 9 || s == 10 || (s >= 17 && s <= 30) || s == 34 || s == 37 || s == 38;
}

constexpr std::uint32_t kModWheel = static_cast<std::uint32_t>(eCtrlParams::Mod_Wheel);
constexpr std::uint32_t kPitchWheel = static_cast<std::uint32_t>(eCtrlParams::Pitch_Wheel);
constexpr std::uint32_t kAudioInputType = static_cast<std::uint32_t>(eSettingsParams::AudioInput_Type);
constexpr std::uint32_t kAudioInputGain = static_cast<std::uint32_t>(eSettingsParams::AudioInput_Gain);
constexpr std::uint32_t kMasterTune = static_cast<std::uint32_t>(eSettingsParams::Master_Tune);
constexpr float kOneOver24 = 0.041666668f;

// The halves use different divisors so that both ends and the centre are exact: -32768 gives 0, 0
// gives 0.5 and 32767 gives 32767 / 65534 + 0.5 = 1. The negative side stops just short of the
// centre, with -1 giving 32767 / 65536.
float SignedToNormalized(short v) noexcept
{
    return v < 0 ? (v + 32768.0f) / 65536.0f : v / 65534.0f + 0.5f;
}

// Word of a global-model parameter: stepped by S-signed, others by U-nearest
// or, for a range reaching below zero, B-set; halved.
std::int16_t GlobalWord(ModuleParam& p) noexcept
{
    if (p.IsStepped())
        return conv::Half(conv::SSigned(p.GetPlainValue(), p.low, p.high));
    return conv::Half(p.low >= 0.0f ? conv::UNearest(p.GetNormalizedValue()) : conv::BSet(p.GetNormalizedValue()));
}

}  // namespace

// The container base is built first, so the child modules already exist when the note path takes
// pointers to them. Those pointers, the callbacks and the shared blocks below refer to this very
// object, which must therefore stay at its address for as long as its parts are in use.
QuirvelResampled::QuirvelResampled()
    : Container({}, 2, 4),
      notePath(static_cast<Quirvel::SynthModel*>(&GetChild<1>().Voices()),
               static_cast<Quirvel::CtrlModel*>(this), this, &QuirvelResampled::VoiceNoteThunk)
{
    notePath.SetHostNoteOutput(this, &QuirvelResampled::HostNoteThunk);
    typeMemory.SetModels(&GetChild<1>().Voices(),
                         static_cast<staff::app::model::IModel<eFXParams, short>*>(&GetChild<2>()));
    typeMemory.Init();
    midiOutList.count = 0;
    for (auto& e : midiOutList.events)
        e = dsp::EngineMidiEvent{};

    // Notes the sequencer makes reach the note path through this cable, while keys the sequencer
    // leaves alone are passed on directly in Process.
    seqNoteCable.Attach(0, static_cast<staff::facets::IModuleBase<note_trig_t>*>(&notePath));
    Sequencer().ConnectNoteOutput(&seqNoteCable);
    Sequencer().SetPlayModeHook(this, &QuirvelResampled::ModeThunk);
    aftertouchCable.Connect(&notePath, &Quirvel::QRV_NotePath::AftertouchThunk, 255);
    midiOutputSelector = 1;

    // The order is fixed: control c becomes additionalParams[c] and setting s becomes
    // additionalParams[kCtrlCount + s]. The word conversions and ProcessParams index the records
    // on that assumption.
    std::vector<ModuleParam> own;
    own.reserve(kCtrlCount + kSettingsCount);
    for (const ModuleParam& row : CtrlParams_dsp_module<kCtrlFirst>::Table())
        own.push_back(row);
    for (const ModuleParam& row : SettingsParams_dsp_module<kSettingsFirst>::Table())
        own.push_back(row);
    AddParameters(std::move(own));

    // All three children get the same two global blocks, so a word written in ProcessParams is
    // seen by each of them without being sent.
    Voices().SetSharedModels(globalModel.data(), globalModelPrevious.data(), &notePath, &typeMemory);
    Effects().SetSharedModels(globalModel.data(), globalModelPrevious.data(), &typeMemory);
    Sequencer().SetSharedModels(globalModel.data(), globalModelPrevious.data(), &notePath);
}

QuirvelResampled::~QuirvelResampled() = default;

std::uint32_t QuirvelResampled::CtrlIndexOf(std::uint32_t id) noexcept
{
    // An id outside the range gives kCtrlCount, one past the last valid index, so a caller has to
    // compare the result before indexing with it.
    return (id >= kCtrlFirst && id < kCtrlFirst + kCtrlCount) ? id - kCtrlFirst : kCtrlCount;
}

std::uint32_t QuirvelResampled::SettingsIndexOf(std::uint32_t id) noexcept
{
    return (id >= kSettingsFirst && id < kSettingsFirst + kSettingsCount) ? id - kSettingsFirst : kSettingsCount;
}

void QuirvelResampled::Prepare(float, std::uint32_t blockSize)
{
    // A block size of 0 counts as 1 and still gets a stride of 4 samples. The sample rate plays no
    // part in the layout.
    const std::uint32_t stride = dsp::RoundUpToMultipleOf4(std::max<std::uint32_t>(blockSize, 1));
    // Allocated once; only a larger block than any before makes it grow, so
    // no block can run past the scratch buffers.
    if (prepared_ && stride <= scratchStride_)
        return;
    scratch_.assign(static_cast<std::size_t>(kScratchBuffers) * stride, 0.0f);
    // The pointers are taken again after the assignment, because growing the storage may have
    // moved it. Buffer j starts at j * stride.
    for (std::uint32_t j = 0; j < kScratchBuffers; ++j)
        scratchPointers_[j] = scratch_.data() + j * stride;
    scratchStride_ = stride;
    prepared_ = true;
}

// ---------------------------------------------------------------------------
// Models

std::int16_t QuirvelResampled::CtrlWord(std::uint32_t c)
{
    ModuleParam& p = additionalParams[c];
    // The centred test comes first, so a control on that list is converted around the centre even
    // if its record is stepped.
    if (CtrlIsBipolar(c))
        return conv::BCtrl(p.GetNormalizedValue());
    if (p.IsStepped())
        return conv::SSigned(p.GetPlainValue(), p.low, p.high);
    return conv::UTrunc(p.GetNormalizedValue());
}

std::int16_t QuirvelResampled::SettingsWord(std::uint32_t s)
{
    ModuleParam& p = additionalParams[kCtrlCount + s];
    // The master tune is the one setting converted around its centre; it is tested before the
    // stepped case, and Set mirrors this with SignedToNormalized.
    if (s == kMasterTune)
        return conv::BSet(p.GetNormalizedValue());
    if (p.IsStepped())
        return conv::SSigned(p.GetPlainValue(), p.low, p.high);
    return conv::UTrunc(p.GetNormalizedValue());
}

short QuirvelResampled::Get(eCtrlParams index)
{
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    return i < kCtrlCount ? CtrlWord(i) : 0;
}

void QuirvelResampled::Set(eCtrlParams index, short value)
{
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    if (i >= kCtrlCount)
        return;
    float n;
    // Each scale reaches 1 at 32767. Stepped controls use the whole signed range, with -32768
    // giving 0, while the remaining ones start from 0 at word 0.
    if (CtrlSetIsBipolar(i))
        n = SignedToNormalized(value);
    else if (additionalParams[i].IsStepped())
        n = (value + 32768.0f) / 65535.0f;
    else
        n = value / 32767.0f;
    SetParameterNormalized(kCtrlFirst + i, n);
}

short QuirvelResampled::Get(eSettingsParams index)
{
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    return i < kSettingsCount ? SettingsWord(i) : 0;
}

void QuirvelResampled::Set(eSettingsParams index, short value)
{
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    if (i >= kSettingsCount)
        return;
    float n;
    if (i == kMasterTune)
        n = SignedToNormalized(value);
    else if (additionalParams[kCtrlCount + i].IsStepped())
        n = (value + 32768.0f) / 65535.0f;
    else
        n = value / 32767.0f;
    SetParameterNormalized(kSettingsFirst + i, n);
}

float QuirvelResampled::GetPlainValue(std::uint32_t id)
{
    // The id ranges ascend from sequencer to voice engine, effects and own records. After this
    // first test each comparison relies on the earlier ones having failed, so the order must stay.
    // An id at or beyond kNumParams falls through to 0.
    if (id >= kCtrlFirst && id < kNumParams)
        return additionalParams[id - kCtrlFirst].GetPlainValue();
    if (id < kEngineFirst)
        return Sequencer().params[id].GetPlainValue();
    if (id < kEffectsFirst)
        return Engine().GetParameterValue(id - kEngineFirst);
    if (id < kCtrlFirst)
        return Effects().params[id - kEffectsFirst].GetPlainValue();
    return 0.0f;
}

// ---------------------------------------------------------------------------
// Parameter pass

bool QuirvelResampled::ProcessParams(dsp::ProcessContext&)
{
    // The copy has to precede any write of this pass; taken later, the previous block would
    // already hold new words and a comparison of the two would miss the change.
    globalModelPrevious = globalModel;
    Effects().ConvertParameters();

    // Every flag raised on a control or settings record also raises the
    // any-changed flag: with neither it nor a hard reset, no record below
    // counts as changed and only the wheel words are written.
    if (!additionalChanged && !wasHardReset) {
        globalModel[dist::kShaperController] = GlobalWord(additionalParams[kModWheel]);
        globalModel[dist::kShaperPitchBend] = GlobalWord(additionalParams[kPitchWheel]);
        return true;
    }

    for (std::uint32_t c = 0; c < kCtrlCount; ++c) {
        // The wheel words are refreshed before the changed test, so they are written in every
        // pass, just as on the short path above.
        if (c == kModWheel || c == kPitchWheel)
            globalModel[c == kModWheel ? dist::kShaperController : dist::kShaperPitchBend] = GlobalWord(additionalParams[c]);
        if (!IsAdditionalChanged(c) || CtrlIsSkipped(c))
            continue;
        notePath.SetControl({static_cast<std::uint16_t>(c), CtrlWord(c)});
    }

    for (std::uint32_t s = 0; s < kSettingsCount; ++s) {
        const std::uint32_t k = kCtrlCount + s;
        if (!IsAdditionalChanged(k))
            continue;
        ModuleParam& p = additionalParams[k];
        // These three settings live in the global block. Stepped ones use the unsigned conversion,
        // and only the input gain is then halved by the shift; a continuous one goes through
        // GlobalWord, which halves it as well.
        if (s == kMasterTune || s == kAudioInputType || s == kAudioInputGain) {
            std::int16_t word;
            if (p.IsStepped()) {
                word = conv::SUnsigned(p.GetPlainValue(), p.low, p.high);
                if (s == kAudioInputGain)
                    word = static_cast<std::int16_t>(word >> 1);
            } else {
                word = GlobalWord(p);
            }
            globalModel[s == kMasterTune ? dist::kShaperMasterTune
                                         : (s == kAudioInputType ? dist::kShaperAudioMode : dist::kShaperAudioLevel)] = word;
        }
        // This test is independent of the one above, so a setting may feed the global block, the
        // note path, both or neither.
        if (SettingGoesToNotePath(s))
            notePath.SetSetting({static_cast<std::uint16_t>(s), SettingsWord(s)});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Block

bool QuirvelResampled::Process(dsp::ProcessContext& context)
{
    // Working on a copy keeps the shortened frame count below from reaching the caller's context.
    dsp::ProcessContext ctx = context;
    if (!prepared_)
        return true;
    // A block longer than the prepared stride is cut to it, since every scratch buffer holds just
    // scratchStride_ samples before the next one begins.
    ctx.numFrames = std::min(ctx.numFrames, scratchStride_);
    // A channel the host does not supply becomes a null entry in the tables, while the channel
    // counts passed to the stages stay fixed.
    auto hostIn = [&](std::uint32_t i) -> float* {
        return (ctx.inputs != nullptr && i < ctx.numInputs) ? ctx.inputs[i] : nullptr;
    };
    auto hostOut = [&](std::uint32_t i) -> float* {
        return (ctx.outputs != nullptr && i < ctx.numOutputs) ? ctx.outputs[i] : nullptr;
    };

    // 1. Channel tables.
    engineInputs_[0] = hostIn(0);
    engineInputs_[1] = hostIn(1);
    // The same seven buffers are outputs of the voice engine and inputs of the effects, which
    // joins the two stages without copying. Voice engine outputs 7 and 8 go straight to host
    // outputs 2 and 3 and bypass the effects.
    for (std::uint32_t j = 0; j < 7; ++j) {
        engineOutputs_[j] = scratchPointers_[j];
        fxInputs_[j] = scratchPointers_[j];
    }
    engineOutputs_[7] = hostOut(2);
    engineOutputs_[8] = hostOut(3);
    fxInputs_[7] = hostIn(0);
    fxOutputs_[0] = hostOut(0);
    fxOutputs_[1] = hostOut(1);

    Quirvel::QRVSequencer& seq = Sequencer();

    // 2. Notes: the sequencer task first, the note path for what it leaves;
    // poly pressure straight into the allocator's aftertouch input.
    if (ctx.midiIn != nullptr) {
        const std::uint32_t count = std::min(ctx.midiIn->count, dsp::EngineMidiQueue::kCapacity);
        for (std::uint32_t i = 0; i < count; ++i) {
            const dsp::EngineMidiEvent& e = ctx.midiIn->events[i];
            if (e.kind != dsp::EngineMidiEvent::kShortMessage)
                continue;
            // Masking off the low four bits drops the MIDI channel, so messages on all channels
            // are treated alike.
            const std::uint8_t type = e.message[0] & 0xF0;
            if (type == 0xA0) {
                if (aftertouchCable.HasReceiver()) {
                    Quirvel::aft_data_t pressure;
                    pressure.value = Quirvel::aft_data_t::FromPressure7(e.message[2]);
                    pressure.key = e.message[1] & 0x7F;
                    pressure.kind = Quirvel::aft_data_t::kKindPressure;
                    aftertouchCable.Send(pressure);
                }
                continue;
            }
            if (type != 0x80 && type != 0x90)
                continue;
            ::keytrig_data_t key;
            // A note-on with velocity 0 is a release by MIDI convention: 0x90 with velocity 0
            // gives gate 0, the same as 0x80.
            key.gate = (type == 0x90 && e.message[2] > 0) ? 1 : 0;
            key.note = e.message[1] & 0x7F;
            key.velocity = e.message[2] & 0x7F;
            // Pending sequencer parameters are taken over before the key is offered, so the
            // decision whether to consume it rests on current settings.
            if (seq.paramDirty != 0) {
                seq.paramDirty = 0;
                seq.RefreshParameters();
            }
            seq.KeyInput(key);
            if (key.consumed != 0)
                continue;
            notePath.KeyInput(key);
        }
    }

    // 3. Sequencer: no audio.
    {
        // The sequencer runs after the block's keys and before the voices, so the notes it sends
        // now can still sound in this block. A copied context without channels keeps it from
        // touching the audio buffers.
        dsp::ProcessContext seqCtx = ctx;
        seqCtx.inputs = nullptr;
        seqCtx.outputs = nullptr;
        seqCtx.numInputs = 0;
        seqCtx.numOutputs = 0;
        dsp::RunModule(seq, seqCtx);
    }

    // 4. Notes started and released in this block.
    if (notePath.notesStarted != 0 || notePath.notesReleased != 0)
        RetriggerOnFirstNote(notePath.notesStarted, notePath.notesReleased);
    // The counters are cleared only after the retrigger step has read them; notes counted from
    // here on belong to the next block.
    notePath.newBlock = 1;
    notePath.notesStarted = 0;
    notePath.notesReleased = 0;

    // 5. Clock events.
    DrainClockEvents();

    // 6. MIDI output. The engine's own list also holds the note-offs of
    // changes made between blocks (pedal up, resets); it is emptied once it
    // has been handed on, so none of them is lost.
    const dsp::EngineMidiQueue* source = midiOutputSelector == 1 ? &midiOutList : ctx.midiIn;
    if (ctx.midiOut != nullptr && source != nullptr) {
        const std::uint32_t count = std::min(source->count, dsp::EngineMidiQueue::kCapacity);
        // Copying stops when either the source is exhausted or the output queue is full; events
        // already in the output queue are kept in front.
        for (std::uint32_t i = 0; i < count && ctx.midiOut->count < dsp::EngineMidiQueue::kCapacity; ++i) {
            dsp::EngineMidiEvent e = source->events[i];
            e.kind = dsp::EngineMidiEvent::kShortMessage;
            ctx.midiOut->events[ctx.midiOut->count++] = e;
        }
    }
    midiOutList.count = 0;

    // 7. Tempo, in hundredths of a beat per minute.
    const float hundredths = ctx.tempo * 100.0f;
    // A tempo of 120.5 is sent as 12050. The bound keeps the rounded value inside 32 bits, and a
    // tempo that is not finite or too large leaves the voice engine at its last one.
    if (std::isfinite(hundredths) && std::fabs(hundredths) < 2.0e9f)
        Voices().Voices().SetTempo(static_cast<std::int32_t>(std::lround(hundredths)));

    // 8. Voice engine: 2 inputs, 9 outputs.
    {
        dsp::ProcessContext engineCtx = ctx;
        engineCtx.inputs = engineInputs_;
        engineCtx.numInputs = 2;
        engineCtx.outputs = engineOutputs_;
        engineCtx.numOutputs = 9;
        dsp::RunModule(Engine(), engineCtx);
    }

    // 9. Voice levels and pannings into the effects.
    QuirvelFX& fx = Effects();
    UpSampledQRVEngine& voices = Voices();
    // This has to sit between the two renders: the voice engine has just published this block's
    // levels and the effects are about to use them.
    for (std::uint32_t n = 0; n < 7; ++n) {
        const std::uint32_t pairs[2][2] = {{UpSampledQRVEngine::kEnvelopeFirst + n, QuirvelFX::kEnvelopeFirst + n},
                                           {UpSampledQRVEngine::kPanningFirst + n, QuirvelFX::kPanningFirst + n}};
        for (const auto& pair : pairs) {
            const float value = voices.GetParameterNormalized(pair[0]);
            ModuleParam& p = fx.params[pair[1]];
            // The comparison must come before the store, which would erase the difference. A flag
            // already raised stays up, so a change the effects have not yet handled is not lost.
            const bool changed = fx.paramChanged[pair[1]] != 0 || dsp::ValueDiffers(value, p.GetNormalizedValue());
            p.SetNormalizedValue(value);
            fx.paramChanged[pair[1]] = changed ? 1 : 0;
            if (changed)
                fx.anyParamChanged = true;
        }
    }

    // 10., 11. Effects: 8 inputs, 2 outputs.
    fx.ApplyModel(globalModel.data());
    {
        dsp::ProcessContext fxCtx = ctx;
        fxCtx.inputs = fxInputs_;
        fxCtx.numInputs = 8;
        fxCtx.outputs = fxOutputs_;
        fxCtx.numOutputs = 2;
        dsp::RunModule(fx, fxCtx);
    }
    return true;
}

// The note path calls this for each voice note. The index counts layer slots, two to a voice, and
// one outside the slot range is ignored. Every accepted record replaces its slot, but only an
// attack moves the displayed voice, so a release does not switch the display.
void QuirvelResampled::OnVoiceNote(const quirvel_main::VoiceNoteRecord& record, std::int8_t voice)
{
    if (voice < 0 || voice >= UpSampledQRVEngine::kSlots)
        return;
    UpSampledQRVEngine& voices = Voices();
    voices.voiceSlots[voice] = record;
    if (voicetrig::Kind(record) == kTrigAttack)
        voices.displayedVoice = static_cast<std::uint32_t>(voice);
}

// Only modes 0, 1 and 3 are accepted; any other value leaves the current mode in place. Mode 3
// also normalizes the sequencer's steps each time it is set, even when it was already active.
void QuirvelResampled::SetMode(std::uint8_t mode)
{
    if (mode != 0 && mode != 1 && mode != 3)
        return;
    mode_ = mode;
    if (mode == 3)
        Sequencer().NormalizeSteps();
}

void QuirvelResampled::OnHostNote(std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
{
    // Note and velocity are cut to seven bits to form valid MIDI data bytes. The event waits in
    // the list until the MIDI output step of the running or next block.
    midiOutList.PushShort(status, note & 0x7F, velocity & 0x7F, 0);
}

void QuirvelResampled::RetriggerOnFirstNote(std::uint32_t started, std::uint32_t released)
{
    QuirvelFX& fx = Effects();
    // Releases are taken off before the test for held notes, and never below zero. With 2 held, 2
    // released and 1 started, the count falls to 0, the new note counts as a first note and the
    // count ends at 1. With 1 held and 1 started, nothing is retriggered and it ends at 2.
    fx.heldNotes = fx.heldNotes > released ? fx.heldNotes - released : 0;
    if (started == 0)
        return;
    if (fx.heldNotes != 0) {
        fx.heldNotes += started;
        return;
    }
    constexpr float kValueScale = 1.0f / 65532.0f;
    for (auto& slot : fx.retrigger) {
        const float on = slot.retrigSwitch.ToPlain(slot.retrigSwitch.value * kValueScale);
        // Written as a negated comparison so that a value that is not a number also skips the
        // slot.
        if (!(on > 0.5f))
            continue;
        const float countPlain = slot.retrigCount.ToPlain(slot.retrigCount.value * kValueScale);
        // The fraction is dropped and the range limited before the narrow cast: 4.7 gives 4, 300
        // gives 255, and zero, negative or non-numeric counts give 0.
        int n = countPlain > 0.0f ? static_cast<std::uint8_t>(std::min(countPlain, 255.0f)) : 0;
        // The value arrays hold six entries; a larger count is limited to them.
        n = std::min(n, QuirvelFX::kRetrigValues);
        for (int k = 0; k < n; ++k) {
            slot.valuesA[k] = 0.0f;
            slot.valuesB[k] = 0.0f;
            // The interpolators form two banks of kRetrigValues entries, and entry k of each bank
            // restarts from its own start value.
            slot.interpolators[k] = {slot.startValues[k], 16};
            slot.interpolators[k + QuirvelFX::kRetrigValues] = {slot.startValues[k + QuirvelFX::kRetrigValues], 16};
        }
    }
    fx.heldNotes += started;
}

void QuirvelResampled::DrainClockEvents()
{
    Quirvel::ClockRing& ring = Sequencer().clockRing;
    auto& voiceEngine = Voices().Voices();
    QuirvelFX& fx = Effects();
    Quirvel::ClockEvent e;
    // The ring is emptied completely, so with several events in one block the last one that
    // applies decides the tempo and rates the effects keep.
    while (ring.Pop(e)) {
        // The flag and the kind are tested separately: one event may reach the voice engine, the
        // effects, both or neither.
        if ((e.flags & 1) != 0)
            voiceEngine.HandleSynthSync(e.kind, static_cast<std::int32_t>(e.tempo), static_cast<std::int32_t>(e.ratio));
        if (e.kind == 1 || e.kind == 3 || e.kind == 7) {
            // Maps 30 to 240 beats per minute onto 0 to 65535. An event tempo of 12000 is 120, so
            // (120 - 30) / 210 * 65535 gives about 28086.4, stored as 28086.
            const float position = (e.tempo / 100.0f - 30.0f) * (1.0f / 210.0f) * 65535.0f;
            // Non-numbers are replaced first because std::clamp lets them through, and converting
            // one to an integer is undefined. Tempos outside the range settle on its ends.
            const float clamped = std::clamp(std::isnan(position) ? 0.0f : position, 0.0f, 65535.0f);
            const std::uint16_t u = static_cast<std::uint16_t>(clamped);
            for (auto& unit : fx.tempoUnits) {
                unit.param4 = u;
                unit.changed = 1;
            }
            fx.tempo = e.tempo;
            // The phaser and flanger LFOs follow the song position.
            fx.OnTransportPosition(static_cast<std::int32_t>(e.period));
            for (auto& rate : fx.slotRates) {
                // A period of 48 gives a scale of 2. The increment is derived from the new scale,
                // so the scale has to be stored first.
                rate.rateScale = static_cast<float>(e.period) * kOneOver24;
                rate.increment = rate.rateScale * rate.factor0 * rate.factor1;
                rate.dirty = 1;
            }
        }
    }
}

}  // namespace Korvane::Processor
