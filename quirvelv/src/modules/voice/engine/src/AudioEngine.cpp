/*
 * Runs the control side of the six-voice engine: it builds and wires the modules, then turns
 * parameter blocks, triggers and tempo into module inputs and modulation values. A pass goes
 * through ApplyModel, which handles pending flags, lets UpdateControls run triggers, matrix and
 * distribution, and then has TickModulation apply the flagged inputs and advance the sources.
 * Because the matrix gathers its sources before that tick, it works with what the previous pass
 * left. Results leave through the output, feedback and display records and the public inputGain.
 * Initialize has to load the module defaults, since the constructor only builds and connects.
 */
#include "voiceengine/AudioEngine.h"

#include <algorithm>
#include <new>

#include "mapping/Saturate.h"
#include "modsources/ModSourceCommon.h"
#include "oscprocessing/ProcessingModes.h"
#include "params/ParamEnums.h"

namespace Korvane::quirvel_main {

namespace {

// The flags are lowered only after ApplyParams has run, because modules use them to tell which
// inputs changed; clearing first would lose the change.
template <class M>
void ApplyAndClear(M& module) noexcept
{
    module.ApplyParams();
    module.ClearParamsChanged();
}

// For the LFOs and the cycling envelopes, most blocks flag no input: their
// ApplyParams then changes nothing (NeedsApply says why), and no flag is up
// to clear.
template <class M>
void ApplyAndClearFlagged(M& module) noexcept
{
    if (module.NeedsApply())
        ApplyAndClear(module);
}

// The voice, its oscillator mixer and its ADSR and AHR envelopes act on
// flagged inputs alone: without a raised flag their ApplyParams changes
// nothing.
template <class M>
void ApplyAndClearIfChanged(M& module) noexcept
{
    if (module.AnyParamChanged())
        ApplyAndClear(module);
}

// Defaults are loaded before InitParams because a voice expects its own nine inputs to be in place
// by then. The change flags are not lowered here; a later ApplyAndClear does that.
template <class M>
void InitModule(M& module) noexcept
{
    module.SetAllParamsChanged();
    module.LoadDefaultParams();
    module.InitParams();
}

// Value of the granular tempo input for a tempo in BPM x 100 (30 to 240 BPM
// map onto 0 to 65532; tempi outside that range are held at its ends).
std::uint16_t GranularTempo(std::int32_t tempo) noexcept
{
    // Limiting comes before the cast, so a negative tempo becomes 3000 instead of a huge unsigned
    // number, and the subtraction below cannot go under zero.
    const std::uint32_t t = static_cast<std::uint32_t>(std::clamp<std::int32_t>(tempo, 3000, 24000));
    // The constant is 3000 x 65532, so 3000 gives 0, 12000 gives 28085 (truncated) and 24000 gives
    // 65532. The largest product, 1,572,768,000, still fits in 32 bits.
    return static_cast<std::uint16_t>((t * 65532u - 196596000u) / 21000u);
}

}  // namespace

// Without a descriptor table the audio input gets its own gain descriptors here, while the other
// modules receive null from Run and keep theirs.
QuirvelAudioEngine::AudioEngine(IAllocator& objects, IAllocator& slots1, IAllocator& slots2, SampleMemory& resources,
                                const fw_dsp::MappedParam* table, VoiceNoteRecord* noteSlots,
                                VoiceEngineOutput& output, const fw_dsp::MappedParam* oscTable)
    : audioIn_(table != nullptr ? table + VoiceTableLayout::kAudioIn : AudioInGainDescriptors()),
      pitch_(VoiceTableLayout::Run(table, VoiceTableLayout::kPitchEngine)),
      triggers_(VoiceTableLayout::Run(table, VoiceTableLayout::kTriggerMatrix)),
      vibrato_(VoiceTableLayout::Run(table, VoiceTableLayout::kVibrato)),
      output_(&output),
      shapeHolders_{fw_dsp::StepShaper{shapers[0]}, fw_dsp::StepShaper{shapers[1]}},
      resources_(&resources),
      table_(table),
      noteSlots_(noteSlots)
{
    // The destructor does not run when a constructor throws, so voices already built must be
    // destroyed here. If voice 3 throws, builtVoices_ is still 3 and voices 2, 1 and 0 are
    // destroyed before the exception goes on.
    try {
        for (int v = 0; v < kVoices; ++v) {
            // The voices live in storage inside the engine, which is why they are ended by
            // explicit destructor calls and must not be deleted.
            voices_[v] = ::new (static_cast<void*>(voiceStorage_[v]))
                EngineVoice(objects, slots1, slots2, &resources, table, shapeHolders_, oscTable);
            builtVoices_ = v + 1;
        }
    } catch (...) {
        for (int v = builtVoices_ - 1; v >= 0; --v)
            voices_[v]->~EngineVoice();
        throw;
    }

    IVoiceLink* links[6];
    for (int v = 0; v < kVoices; ++v) {
        links[v] = voices_[v];
        modules_.voices[v] = voices_[v];
        // The same LFO of every voice and layer mostly runs at the same
        // phase: they share the sine of it.
        for (int n = 0; n < 2; ++n)
            for (int layer = 0; layer < 2; ++layer)
                voices_[v]->LfoOf(n, layer).SetSineMemo(&sineMemos_[n]);
    }
    pitch_.SetVoices(links);
    modules_.audioIn = &audioIn_;
    modules_.pitchEngine = &pitch_;
    modules_.triggerMatrix = &triggers_;
    modules_.vibrato = &vibrato_;
    modules_.noteSlots = noteSlots;
    // The distribution writes to the same models the shape holders were constructed from;
    // UpdateControls updates the holders once those writes are done.
    modules_.shaperModels[0] = &shapers[0];
    modules_.shaperModels[1] = &shapers[1];
    modules_.matrix = &matrix_;
    modules_.sources = &sources_;

    triggers_.SetNoteSlots(noteSlots);
    triggers_.SetPitchEngine(&pitch_);
    triggers_.SetVoices(links);
    matrix_.SetVoices(links);
    matrix_.SetNoteSlots(noteSlots);
}

QuirvelAudioEngine::~AudioEngine()
{
    for (int v = builtVoices_ - 1; v >= 0; --v)
        voices_[v]->~EngineVoice();
}

// Brings every module back to its defaults and applies them. The vibrato is initialised but not
// applied here; the next TickModulation does that.
void QuirvelAudioEngine::Initialize() noexcept
{
    // The modules go back to their defaults: the next parameter pass writes
    // every voice's inputs again.
    distribution_.ForgetRoutedVoices();
    InitModule(audioIn_);
    for (EngineVoice* v : voices_)
        InitModule(*v);
    InitModule(pitch_);
    triggers_.InitParams();
    InitModule(vibrato_);
    InitModule(triggers_);
    for (EngineVoice* v : voices_)
        ApplyAndClear(*v);
    ApplyAndClear(audioIn_);
    ApplyAndClear(pitch_);
    ApplyAndClear(triggers_);
    // A copy of the gain for readers outside the module, renewed here and at the end of each tick
    // so that it follows the inputs just applied.
    inputGain = audioIn_.TotalGain();
}

// Cuts one pool into consecutive buffers of `stride` floats, in the order of the calls to next().
// The pool stays the caller's and must cover every buffer; changing the order moves all later
// buffers.
void QuirvelAudioEngine::AssignBuffers(float* pool, std::uint32_t stride) noexcept
{
    std::uint32_t cursor = 0;
    // The index is widened before the multiplication, so a large pool cannot overflow 32 bits.
    // With a stride of 32 the third buffer starts at pool + 64.
    auto next = [&]() { return pool + static_cast<std::size_t>(cursor++) * stride; };
    buffers.audioInput = next();
    buffers.single[0] = next();
    for (float*& b : buffers.signal)
        b = next();
    for (float*& b : buffers.gain)
        b = next();
    buffers.single[1] = next();
    for (float*& b : buffers.aux)
        b = next();
}

void QuirvelAudioEngine::GatherSources() noexcept
{
    for (int v = 0; v < kVoices; ++v) {
        EngineVoice& voice = *voices_[v];
        for (int j = 0; j < 2; ++j) {
            MatrixLayerSources& s = sources_.layer[v][j];
            s.lfo[0] = voice.LfoOf(0, j).Output();
            s.lfo[1] = voice.LfoOf(1, j).Output();
            s.adsr = voice.AdsrOf(j).Output();
            const auto& cyc = voice.CycEnvOf(j);
            s.cycEnv = cyc.Cycle().Output();
            s.cycEnvAdsr = cyc.Adsr().Output();
            s.cycEnvAdsrMode = cyc.EnvelopeMode();
            // Note targets are laid out as six voices of layer 0 followed by six of layer 1, so
            // voice 2 in layer 1 reads entry 8.
            s.notePitch = pitch_.TargetNote(v + 6 * j);
        }
    }
    sources_.vibrato = vibrato_.Output();
}

void QuirvelAudioEngine::UpdateControls(std::int16_t* synth, const std::int16_t* prevSynth, std::int16_t* shaper,
                                        const std::int16_t* prevShaper) noexcept
{
    // Triggers go first: the gathered note targets and the layer bytes handed to the distribution
    // must already reflect the notes of this pass.
    triggers_.Process();
    GatherSources();
    distribution_.DistributeParams(modules_, synth, prevSynth, shaper, prevShaper, triggers_.LayerBytes());
    for (fw_dsp::StepShaper& holder : shapeHolders_)
        holder.Update();

    constexpr int kPan = static_cast<int>(Processor::eSynthParams::Voice_Pan);
    // Pan is read after the distribution, so it includes the matrix's modulation. Doubling happens
    // in int and is limited before narrowing: 16383 gives 32766, and 20000 also gives 32766 where
    // a plain cast would wrap to -25536.
    for (int v = 0; v < kVoices; ++v)
        pan_[v] = static_cast<std::int16_t>(std::clamp(2 * synth[v * kVoiceWords + kPan], -32766, 32766));

    // The special feedback columns show global destinations 2-4, 11-13, 20-22.
    static constexpr int kSpecial[VoiceEngineOutput::kSpecialValues] = {2, 3, 4, 11, 12, 13, 20, 21, 22};
    for (int i = 0; i < VoiceEngineOutput::kSpecialValues; ++i)
        output_->specialValues[i] = shaper[kSpecial[i]];
}

// One 3,000 Hz control tick. All inputs are applied across all voices before any source advances,
// so every voice ticks on the parameters of the same pass.
void QuirvelAudioEngine::TickModulation() noexcept
{
    ApplyAndClear(audioIn_);
    pitch_.ApplyParams();
    pitch_.ClearParamsChanged();
    ApplyAndClear(vibrato_);
    ApplyAndClear(triggers_);
    // The glide advances only after the pitch engine and the trigger matrix have taken their new
    // inputs, and before the oscillator slots apply theirs.
    pitch_.GlideStep();

    for (EngineVoice* v : voices_)
        ApplyAndClearIfChanged(*v);
    // Slots follow the voices because the oscillator types are inputs of the voice, and they are
    // applied on every tick, flagged or not.
    for (EngineVoice* v : voices_)
        ApplyAndClear(v->SlotOf(0));
    for (EngineVoice* v : voices_)
        ApplyAndClear(v->SlotOf(1));
    for (EngineVoice* v : voices_)
        ApplyAndClearIfChanged(v->OscillatorMixer());
    for (int layer = 0; layer < 2; ++layer)
        for (EngineVoice* v : voices_)
            ApplyAndClearIfChanged(v->AdsrOf(layer));
    for (int layer = 0; layer < 2; ++layer)
        for (EngineVoice* v : voices_)
            ApplyAndClearFlagged(v->CycEnvOf(layer));
    for (int n = 0; n < 2; ++n)
        for (int layer = 0; layer < 2; ++layer)
            for (EngineVoice* v : voices_)
                ApplyAndClearFlagged(v->LfoOf(n, layer));
    for (EngineVoice* v : voices_)
        ApplyAndClearIfChanged(v->AhrEnvelope());

    for (EngineVoice* v : voices_)
        v->TickModulation();
    // Written after the sources have ticked, so feedback shows the new values. The vibrato ticks
    // afterwards; its output reaches the matrix at the next GatherSources.
    WriteFeedback();
    vibrato_.Tick();
    inputGain = audioIn_.TotalGain();
}

// Copies each voice's state into three places: the feedback record, the output's voice record and
// the display. It changes no module.
void QuirvelAudioEngine::WriteFeedback() noexcept
{
    // The two envelope scales differ slightly: a level of 32767 reads as 1.0 from the ADSR but as
    // about 0.99997 from the cycling envelope in envelope mode.
    constexpr float kInv32767 = 0.000030518509f;
    constexpr float kInv32768 = 0.000030517578f;
    constexpr float kInv65532 = 0.0000152597204f;
    for (int v = 0; v < kVoices; ++v) {
        EngineVoice& voice = *voices_[v];
        VoiceFeedbackRecord& f = feedback_[v];
        for (int j = 0; j < 2; ++j) {
            f.lfo1[j] = voice.LfoOf(0, j).Output();
            f.lfo2[j] = voice.LfoOf(1, j).Output();
            f.envelope[j] = static_cast<float>(voice.AdsrOf(j).Output()) * kInv32767;
            const auto& cyc = voice.CycEnvOf(j);
            f.cycEnvelope[j] = cyc.EnvelopeMode() ? static_cast<float>(cyc.Adsr().Output()) * kInv32768
                                                  : cyc.Cycle().Output();
        }
        f.cutoff = static_cast<float>(voice.GetParam(VoiceParams::kCutoff)) * kInv65532;
        f.resonance = static_cast<float>(voice.GetParam(VoiceParams::kResonance)) * kInv65532;
        // Falls linearly as resonance rises, from about 0.619 at 0 to about 0.348 at 1, and is
        // passed on below as the gain target.
        f.resonanceCompensation = 0.61886376f - 0.27087665f * f.resonance;
        f.amplifierLevel = static_cast<float>(voice.GetParam(VoiceParams::kAmpLevel)) * kInv65532;
        f.pan = pan_[v];

        VoiceStateRecord& state = output_->voices[v];
        state.cutoff = f.cutoff;
        state.resonance = f.resonance;
        state.gainTarget = f.resonanceCompensation;
        state.level = f.amplifierLevel;
        state.panning = f.pan;

        // Displays follow the layer that received the voice's latest note.
        const int layer = voice.LastLayer();
        Display& d = display_[v];
        const auto& adsr = voice.AdsrOf(layer);
        d.envStage = static_cast<std::int16_t>(adsr.Stage());
        d.envLevel = adsr.Output();
        const auto& cyc = voice.CycEnvOf(layer);
        d.cycMode = cyc.EnvelopeMode() ? 0 : 1;
        // The position is written in cycle mode only; in envelope mode cycPosition keeps its last
        // value.
        if (cyc.EnvelopeMode()) {
            d.cycStage = static_cast<std::int16_t>(cyc.Adsr().Stage());
            d.cycLevel = cyc.Adsr().Output();
        } else {
            const int stage = cyc.Cycle().CurrentStage();
            // Stages 0 to 2 are shown as they are and any higher one as 0.
            d.cycStage = static_cast<std::int16_t>(stage > 2 ? 0 : stage);
            // The cycle's output can end slightly above 1.0.
            d.cycLevel = fw_dsp::SaturateToInt16(cyc.Cycle().Output() * 32767.0f);
            d.cycPosition = cyc.Cycle().Phase();
        }
        for (int j = 0; j < 2; ++j) {
            for (int n = 0; n < 2; ++n) {
                // The display is indexed by layer and then LFO, the reverse of LfoOf's argument
                // order.
                d.lfoPhase[j][n] = voice.LfoOf(n, j).Phase();
                d.lfoValue[j][n] = voice.LfoOf(n, j).Output();
            }
        }
        // These are pointers to the voice's own buffers, not copies: they follow each rendered
        // block, and after a skipped block still show the previous one.
        d.scopeSignal[0] = voice.Osc1Buffer();
        d.scopeSignal[1] = voice.Osc2Buffer();
        d.scopeFrequency[0] = voice.SlotOf(0).frequencyOut;
        d.scopeFrequency[1] = voice.SlotOf(1).frequencyOut;
    }
}

// Hands a tempo in BPM x 100 to everything synchronised to it. A repeated value returns at once,
// so inputs are not flagged again and tempoChanges counts real changes only.
void QuirvelAudioEngine::SetTempo(std::int32_t tempo) noexcept
{
    if (tempo == tempo_)
        return;
    tempo_ = tempo;
    ++tempoChanges;
    using G = fw_dsp::PhaseGeneratorParams;
    const std::uint16_t granular = GranularTempo(tempo);
    for (EngineVoice* v : voices_) {
        for (int j = 0; j < 2; ++j) {
            for (int n = 0; n < 2; ++n) {
                auto& lfo = v->LfoOf(n, j);
                // The raw value is computed with each module's own descriptor, since the same
                // tempo need not give the same raw input in different modules.
                lfo.SetParam(G::kTempo, fw_dsp::TempoToRaw(tempo, lfo.Descriptors()[G::kTempo]));
            }
            auto& cyc = v->CycEnvOf(j);
            cyc.SetParam(QuirvCycEnvParams::kTempo,
                         fw_dsp::TempoToRaw(tempo, cyc.Descriptors()[QuirvCycEnvParams::kTempo]));
        }
        for (int i = 0; i < TypeModuleSet::kTempoModules; ++i) {
            // Taken from the type table, not from the slot's bound module, so a granular type that
            // is not selected now already has the current tempo when it is chosen.
            IQuirvModule* module = v->Types().Get(TypeModuleSet::kTempoSlot[i], TypeModuleSet::kTempoType[i]);
            module->SetTempo(granular);
        }
    }
    pitch_.SetParam(PitchEngineParams::kTempo, PitchEngineParams::TempoRaw(tempo));
}

// `which` must be 0 to 5: 0 and 1 are LFO 1 in layers 0 and 1, 2 and 3 are LFO 2, 4 and 5 the
// cycling envelopes. For example, 3 gives LfoOf(1, 1).
void QuirvelAudioEngine::StartModulatorsAtBeat(int v, int which, float beats) noexcept
{
    EngineVoice& voice = *voices_[v];
    if (which < 4)
        voice.LfoOf(which / 2, which % 2).StartAtBeat(beats);
    else
        voice.CycEnvOf(which - 4).Cycle().StartAtBeat(beats);
}

// Codes not listed are ignored. Event 3 both sets the tempo and lines up the modulators, with the
// tempo set first.
void QuirvelAudioEngine::HandleSynthSync(int event, std::int32_t tempo, std::int32_t songPosition) noexcept
{
    switch (event) {
    case 1: triggers_.SetTransportStart(); break;
    case 13: triggers_.SetSynthEvent(); break;
    case 3:
    case 7:
    case 16: SetTempo(tempo); break;
    default: break;
    }
    if (event != 3)
        return;
    // Every start at a song position lines the synced modulators up with it,
    // also a start at the position of the previous one (a restart from the
    // top is position 0 each time).
    const std::int32_t p = (songPosition * 120 - 1) / 20;
    // The integer division above truncates toward zero, so position 0 gives p = 0 and beat 0,
    // while position 4 gives p = 479 / 20 = 23, about 0.958 beats.
    const float beats = static_cast<float>(p) / 24.0f;
    for (int v = 0; v < kVoices; ++v)
        for (int k = 0; k < 6; ++k) {
            TempoSyncedModulator& m = Voice(v).modulators[k];
            // Despite its name this field holds the beat position: ApplyModel passes it to
            // StartModulatorsAtBeat as the beat.
            m.rateScale = beats;
            m.increment = beats * m.factor0 * m.factor1;
            StartModulatorsAtBeat(v, k, beats);
        }
}

// Keeps the pointers only, so the four blocks must stay alive while ApplyModel is called. `synth`
// and `shaper` are also modified in place by the matrix.
void QuirvelAudioEngine::SetModelBlocks(std::int16_t* synth, const std::int16_t* prevSynth, std::int16_t* shaper,
                                        const std::int16_t* prevShaper) noexcept
{
    synth_ = synth;
    prevSynth_ = prevSynth;
    shaper_ = shaper;
    prevShaper_ = prevShaper;
}

void QuirvelAudioEngine::ApplyModel() noexcept
{
    // The flags are one-shot requests, passed on before UpdateControls so that the trigger matrix
    // processes them in this same pass.
    if (clockFlags[0] != 0) {
        triggers_.SetTransportStart();
        clockFlags[0] = 0;
    }
    if (clockFlags[1] != 0) {
        triggers_.SetSynthEvent();
        clockFlags[1] = 0;
    }
    for (int v = 0; v < kVoices; ++v) {
        for (int k = 0; k < 6; ++k) {
            TempoSyncedModulator& m = display_[v].modulators[k];
            // A raised dirty mark restarts that modulator once at its stored beat and is then
            // lowered, so later passes let it run on.
            if (m.dirty != 0) {
                StartModulatorsAtBeat(v, k, m.rateScale);
                m.dirty = 0;
            }
        }
    }
    // Until all four blocks are set, neither the parameter pass nor the modulation tick runs; the
    // flags and restarts above have been handled all the same.
    if (synth_ == nullptr || prevSynth_ == nullptr || shaper_ == nullptr || prevShaper_ == nullptr)
        return;
    UpdateControls(synth_, prevSynth_, shaper_, prevShaper_);
    TickModulation();
}

void QuirvelAudioEngine::RefreshSampleMemoryViews() noexcept
{
    ++sampleMemoryRefreshes;
    const void* data = resources_->read;
    // Memory not marked valid counts as empty. Below, zero bytes always go with a null pointer, so
    // a module is not handed a data address without a length.
    const std::uint32_t bytes = resources_->valid != 0 ? static_cast<std::uint32_t>(resources_->length) : 0u;
    for (EngineVoice* v : voices_)
        for (int o = 0; o < 2; ++o)
            v->SlotOf(o).bound->SetResources(bytes != 0 ? data : nullptr, bytes);
}

}  // namespace Korvane::quirvel_main
