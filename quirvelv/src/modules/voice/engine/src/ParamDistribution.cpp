/*
 * Spreads one block of parameter words over the inputs of the pitch engine, audio input, trigger
 * matrix, shaper models, vibrato and six voices. DistributeParams first derives the note modes and
 * runs the modulation matrix, then routes engine-wide inputs, rarely changing voice inputs and,
 * last, the voice's own words, two layers to a voice. Values are scaled on the way, and a change
 * flag goes up where the word or its code differs from the previous block. Because storing
 * unchanged words again has no effect, a snapshot of what was last written lets an unchanged voice
 * skip most of its routes. That snapshot holds only while the modules keep their inputs, so
 * ForgetRoutedVoices has to run after they are reset.
 */
#include "voiceengine/ParamDistribution.h"

#include <cstring>

#include "mapping/Saturate.h"
#include "params/ParamEnums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Korvane::quirvel_main {

namespace {

using P = Processor::eSynthParams;
using namespace dist;

constexpr int I(P p) noexcept { return static_cast<int>(p); }

// Writes a module input; its flag is raised when `changed` (a flag raised
// earlier in the block stays raised).
template <class M>
void Route(M& module, int index, std::uint16_t value, bool changed) noexcept
{
    module.WriteParam(index, value, changed);
}

// Writes a module input without touching its flag.
template <class M>
void Put(M& module, int index, std::uint16_t value) noexcept
{
    module.WriteParam(index, value, false);
}

// Whether a coded input changed: equal engine values give equal codes.
template <class F>
bool CodeChanged(int v, int prev, F code) noexcept
{
    // The word comparison comes first, so code() runs only for words that moved. It must depend on
    // its argument alone. Two different glide words that land on the same division give false
    // here, although the glide time routed from the same words is still flagged.
    return v != prev && code(v) != code(prev);
}

// A view of the same run of words in this block and in the previous one. It owns nothing, so both
// arrays must outlive it. An index counts from the run's start: the same P reads another voice or
// layer when the pointers are offset.
struct Block {
    const std::int16_t* cur;
    const std::int16_t* prev;
    int V(int k) const noexcept { return cur[k]; }
    bool D(int k) const noexcept { return cur[k] != prev[k]; }
    int V(P p) const noexcept { return cur[I(p)]; }
    bool D(P p) const noexcept { return D(I(p)); }
};

// The 16 step values of a shaper run, each x 2 saturated to int16 (X2).
inline void DoubleSteps(const std::int16_t* src, std::int16_t* dst) noexcept
{
#if defined(__SSE2__)
    // The saturating add matches the scalar branch: 20000 + 20000 stops at 32767 and -20000 -
    // 20000 at -32768 instead of wrapping. Loads and stores are the unaligned kind because the
    // runs start at arbitrary offsets inside larger arrays.
    for (int k = 0; k < 16; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_adds_epi16(v, v));
    }
#else
    for (int k = 0; k < 16; ++k)
        dst[k] = X2(src[k]);
#endif
}

// Whether any of n values differs from the previous block.
inline bool AnyChanged(const std::int16_t* cur, const std::int16_t* prev, int n) noexcept
{
    // Shared by both loops: the vector loop advances it by whole groups of eight and the scalar
    // loop finishes the rest. With n = 20 the vector loop covers 0 to 15 and the scalar loop 16 to
    // 19; without SSE2 the scalar loop covers them all.
    int k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= n; k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + k));
        // Each equal 16-bit lane sets two mask bits, so eight equal lanes give 0xFFFF and any
        // other mask means at least one difference.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, b)) != 0xFFFF)
            return true;
    }
#endif
    for (; k < n; ++k)
        if (cur[k] != prev[k])
            return true;
    return false;
}

// The AHR envelope's attack and release: the shorter attack and the longer
// release of the voice's two layers, as the matrix found them.
void RouteAhr(EngineModuleTable& m, int v, EngineVoice& voice) noexcept
{
    // Without a matrix there is no combined attack and release to read, so the envelope keeps the
    // values it has.
    if (m.matrix == nullptr)
        return;
    // The flags compare against the matrix's own previous results, not against a layer's previous
    // word, because the value chosen may come from either layer.
    const std::int16_t attack = m.matrix->ShorterAttack(v);
    const std::int16_t release = m.matrix->LongerRelease(v);
    auto& ahr = voice.AhrEnvelope();
    Route(ahr, QuirvAHREnvParams::kAttack, X4(attack), attack != m.matrix->PrevShorterAttack(v));
    Route(ahr, QuirvAHREnvParams::kRelease, X4(release), release != m.matrix->PrevLongerRelease(v));
}

}  // namespace

bool ParamDistribution::IsParaphonic(const std::int16_t* layer0) noexcept
{
    // Paraphonic is note mode 3, or note mode 1 combined with unison mode 2. In the second case
    // the unison switch of the pitch engine is on as well, since that one looks at the note mode
    // alone.
    const int n = NoteModeIndex(layer0[I(P::Gen_NoteMode)]);
    return n == 3 || (n == 1 && UnisonModeIndex(layer0[I(P::Gen_UnisonMode)]) == 2);
}

bool ParamDistribution::IsMono(const std::int16_t* layer0) noexcept
{
    return NoteModeIndex(layer0[I(P::Gen_NoteMode)]) == 0;
}

void ParamDistribution::ForgetRoutedVoices() noexcept
{
    // Clearing valid is enough: the leave-out test needs it, whatever leftOut_ or the matrix call
    // count say. The next pass outside paraphonic mode then writes all routes of a voice and takes
    // a new snapshot.
    for (RoutedVoice& r : routed_)
        r.valid = false;
}

void ParamDistribution::DistributeParams(EngineModuleTable& m, std::int16_t* synth, const std::int16_t* prevSynth,
                                         std::int16_t* shaper, const std::int16_t* prevShaper,
                                         const TriggerLayerBytes& bytes) noexcept
{
    // 1. Derived modes from voice 0's layer 0.
    noteMode_ = NoteModeIndex(synth[I(P::Gen_NoteMode)]);
    // Settled before the matrix runs, because ApplyMatrix takes paraphonic_ as an argument.
    paraphonic_ = IsParaphonic(synth);
    mono_ = noteMode_ == 0;
    // Compared with the modes kept from the last pass, which are replaced only at the very end, so
    // each voice in the loop below sees the same answer.
    const bool paraChanged = paraphonic_ != prevParaphonic_;
    const bool monoChanged = mono_ != prevMono_;

    // 2. Modulation. When the matrix's call is the one after the last
    // pass's and gave that call's result again, this block's synth words and
    // previous words are the last pass's.
    bool sameWordsAsLastPass = false;
    // Both pointers may be null, and then the words are routed as they came in. The pitch engine,
    // audio input and trigger matrix have no such check and must be set.
    if (m.matrix != nullptr && m.sources != nullptr) {
        m.matrix->ApplyMatrix(synth, prevSynth, shaper, prevShaper, bytes, *m.sources, paraphonic_);
        sameWordsAsLastPass =
            matrixCallsValid_ && m.matrix->LatestRepeated() && m.matrix->Calls() == matrixCalls_ + 1;
        // Stored only after the comparison above has used the old count. If the last pass saw call
        // 7, this one must be call 8; a count of 9 means another call came between, and the words
        // then have to be compared in full.
        matrixCalls_ = m.matrix->Calls();
        matrixCallsValid_ = true;
    } else {
        // A pass without the matrix breaks the chain of calls, so the next pass with one cannot
        // rely on its repeat result.
        matrixCallsValid_ = false;
    }

    const Block v0{synth, prevSynth};
    const Block sh{shaper, prevShaper};
    auto& pe = *m.pitchEngine;
    using PE = PitchEngineParams;

    // 3. Engine-wide routes.
    Route(pe, PE::kMasterTune, Bip(sh.V(kShaperMasterTune)), sh.D(kShaperMasterTune));
    Route(*m.audioIn, 0, RawX4(sh.V(kShaperAudioLevel)), sh.D(kShaperAudioLevel));
    Route(*m.audioIn, 1, static_cast<std::uint16_t>(sh.V(kShaperAudioMode)), sh.D(kShaperAudioMode));
    Route(pe, PE::kBendAmount, Bip(sh.V(kShaperPitchBend)), sh.D(kShaperPitchBend));
    Route(pe, PE::kBendRange, RawX4(v0.V(P::Osc_BendRange)), v0.D(P::Osc_BendRange));
    Route(pe, PE::kGlideMode, RawX4(v0.V(P::Osc_GlideMode)), v0.D(P::Osc_GlideMode));
    Route(pe, PE::kParaphonic, Switch(paraphonic_), paraChanged);
    Route(pe, PE::kMono, Switch(mono_), monoChanged);
    {
        // The previous state is worked out again from the previous block's word, as no member
        // keeps it.
        const bool unison = noteMode_ == 1;
        const bool prevUnison = NoteModeIndex(prevSynth[I(P::Gen_NoteMode)]) == 1;
        Route(pe, PE::kUnison, Switch(unison), unison != prevUnison);
    }
    Route(pe, PE::kUnisonPhaseSet, RawX4(v0.V(P::Gen_UnisonCount)), v0.D(P::Gen_UnisonCount));
    {
        auto& tm = *m.triggerMatrix;
        // The position in this array is the trigger matrix input number, so the order matters.
        const P src[4] = {P::LFO1_Retrig, P::LFO2_Retrig, P::CycEnv_RetrigSrc, P::CycEnv_Mode};
        for (int i = 0; i < 4; ++i)
            Route(tm, i, RawX4(v0.V(src[i])), v0.D(src[i]));
    }

    // 4. Shaper models: length, then the step amplitudes, curves, enables
    // and slopes, each a run of 16 values.
    for (int s = 0; s < 2; ++s) {
        // A missing model is skipped without disturbing the other one; each has its own run of
        // kShpStride words.
        ShaperModel* model = m.shaperModels[s];
        if (model == nullptr)
            continue;
        const int base = kShaperFirstParam + s * kShpStride;
        std::int16_t* values = model->values.data();
        // Layout of values: 0 is the length, 1 to 16 the amplitudes, 17 to 32 the curves, 33 to 48
        // the enables and 49 to 64 the slopes.
        values[0] = X2(sh.V(base + kShpLength));
        DoubleSteps(shaper + base + kShpAmp, values + 1);
        DoubleSteps(shaper + base + kShpCurve, values + 17);
        DoubleSteps(shaper + base + kShpEnable, values + 33);
        DoubleSteps(shaper + base + kShpSlope, values + 49);
        // The values are stored in every pass, but dirty goes up only when a word of this shaper's
        // run moved. It is never cleared here.
        if (AnyChanged(shaper + base, prevShaper + base, kShpStride))
            model->dirty = 1;
    }

    // 5. Routes written only on change, from voice 0's layer 0, into every voice.
    if (v0.D(P::Vibrato_Rate))
        Route(*m.vibrato, VibratoParams::kRate, X4(v0.V(P::Vibrato_Rate)), true);
    // Legato depends on the mono state too, so a switch of note mode has to route it again even
    // when the legato word stays the same.
    const bool legatoChanged = monoChanged || v0.D(P::Gen_LegatoMode);
    // The switch turns on at a word of 8192: 8191 * 4 = 32764 is still below the limit, 8192 * 4 =
    // 32768 is above it. Outside mono mode it is off whatever the word says.
    const std::uint16_t legato = Switch(mono_ && v0.V(P::Gen_LegatoMode) * 4 > 32766);
    // Every write below depends on one of these changes; without any the
    // voices are left as they are.
    bool anyRouted = legatoChanged || sh.D(kShaperFirstParam + kShpLength) ||
                     sh.D(kShaperFirstParam + kShpStride + kShpLength) || sh.D(kShp1Rate) || sh.D(kShp2Rate);
    {
        // Must name each voice 0 word tested inside the voice loop. A route added there but not
        // here would be missed in blocks where nothing else on the list changed.
        const P watched[] = {P::Vibrato_Depth,   P::CycEnv_Mode,       P::CycEnv_RiseCurve, P::CycEnv_FallCurve,
                             P::CycEnv_StageOrder, P::CycEnv_TempoSync, P::LFO1_SyncEn,      P::LFO1_SyncFilter,
                             P::LFO1_Loop,       P::LFO1_Retrig,       P::LFO2_SyncEn,      P::LFO2_SyncFilter,
                             P::LFO2_Loop,       P::LFO2_Retrig,       P::Env_AttackCurve,  P::Env_DecayCurve,
                             P::Env_ReleaseCurve, P::Gen_RetrigMode,   P::Osc_Freerun};
        for (P p : watched)
            anyRouted = anyRouted || v0.D(p);
    }
    for (EngineVoice* voice : m.voices) {
        // The answer is the same for all voices, so this leaves the loop at the first one.
        if (!anyRouted)
            break;
        if (voice == nullptr)
            continue;
        if (v0.D(P::Vibrato_Depth)) {
            for (int o = 0; o < 2; ++o)
                Route(voice->SlotOf(o).pitch, PitchComputerParams::kVibratoDepth, X4(v0.V(P::Vibrato_Depth)), true);
        }
        // Both layers' modules receive voice 0's layer 0 values here; the layer only selects the
        // destination.
        for (int layer = 0; layer < 2; ++layer) {
            auto& cyc = voice->CycEnvOf(layer);
            using C = QuirvCycEnvParams;
            const std::pair<P, int> cycRoutes[5] = {{P::CycEnv_Mode, C::kMode},
                                                   {P::CycEnv_RiseCurve, C::kRiseCurve},
                                                   {P::CycEnv_FallCurve, C::kFallCurve},
                                                   {P::CycEnv_StageOrder, C::kStageOrder},
                                                   {P::CycEnv_TempoSync, C::kTempoSync}};
            for (const auto& [src, dst] : cycRoutes)
                if (v0.D(src))
                    Route(cyc, dst, RawX4(v0.V(src)), true);

            using G = fw_dsp::PhaseGeneratorParams;
            struct LfoSources {
                P syncEn, syncFilter, loop, retrig;
                int length, rate;
            };
            // Pairs LFO 1 with the first shaper and LFO 2 with the second. Length and rate are
            // indices into the shaper words, the other four into the synth words, hence the
            // different views used below.
            const LfoSources lfoSrc[2] = {
                {P::LFO1_SyncEn, P::LFO1_SyncFilter, P::LFO1_Loop, P::LFO1_Retrig, kShaperFirstParam + kShpLength,
                 kShp1Rate},
                {P::LFO2_SyncEn, P::LFO2_SyncFilter, P::LFO2_Loop, P::LFO2_Retrig,
                 kShaperFirstParam + kShpStride + kShpLength, kShp2Rate}};
            for (int n = 0; n < 2; ++n) {
                auto& lfo = voice->LfoOf(n, layer);
                const LfoSources& s = lfoSrc[n];
                if (v0.D(s.syncEn))
                    Route(lfo, G::kSyncOn, RawX4(v0.V(s.syncEn)), true);
                if (v0.D(s.syncFilter))
                    Route(lfo, G::kDivisionSet, RawX4(v0.V(s.syncFilter)), true);
                if (v0.D(s.loop))
                    Route(lfo, G::kOneShot, RawX4(v0.V(s.loop)), true);
                // The input is the inverse of a retrigger choice: index 0 switches free run on,
                // any other index switches it off.
                if (v0.D(s.retrig))
                    Route(lfo, G::kFreeRun, Switch(RetrigIndex(v0.V(s.retrig)) == 0), true);
                if (sh.D(s.length))
                    Route(lfo, QuirvLFOParams::kShaperLength, RawX4(sh.V(s.length)), true);
                if (sh.D(s.rate))
                    Route(lfo, QuirvLFOParams::kShaperRateMode, RawX4(sh.V(s.rate)), true);
            }

            auto& adsr = voice->AdsrOf(layer);
            using A = fw_dsp::ADSREnvelopeParams;
            const std::pair<P, int> curveRoutes[3] = {{P::Env_AttackCurve, A::kAttackCurve},
                                                     {P::Env_DecayCurve, A::kDecayCurve},
                                                     {P::Env_ReleaseCurve, A::kReleaseCurve}};
            for (const auto& [src, dst] : curveRoutes)
                if (v0.D(src))
                    Route(adsr, dst, RawX4(v0.V(src)), true);
            if (legatoChanged)
                Route(adsr, A::kLegato, legato, true);
            if (v0.D(P::Gen_RetrigMode))
                Route(adsr, A::kKeepLevel, RawX4(v0.V(P::Gen_RetrigMode)), true);
        }
        if (v0.D(P::Osc_Freerun))
            voice->SetFreeRun(v0.V(P::Osc_Freerun) != 0);
    }

    // 6. Oscillator tuning, engine-wide.
    if (paraphonic_) {
        // Voice 0's layer 1. Its oscillator 1 tuning goes to the pitch engine's second oscillator,
        // where the other branch uses layer 0's oscillator 2 words.
        const Block l1{synth + kLayerValues, prevSynth + kLayerValues};
        Route(pe, PE::kCoarse0, RawBip(v0.V(P::Osc1_CoarseTune)), v0.D(P::Osc1_CoarseTune));
        Route(pe, PE::kFine0, RawBip(v0.V(P::Osc1_FineTune)), v0.D(P::Osc1_FineTune));
        Route(pe, PE::kCoarse0 + 1, RawBip(l1.V(P::Osc1_CoarseTune)), l1.D(P::Osc1_CoarseTune));
        Route(pe, PE::kFine0 + 1, RawBip(l1.V(P::Osc1_FineTune)), l1.D(P::Osc1_FineTune));
    } else {
        Route(pe, PE::kCoarse0, RawBip(v0.V(P::Osc1_CoarseTune)), v0.D(P::Osc1_CoarseTune));
        Route(pe, PE::kFine0, RawBip(v0.V(P::Osc1_FineTune)), v0.D(P::Osc1_FineTune));
        Route(pe, PE::kCoarse0 + 1, RawBip(v0.V(P::Osc2_CoarseTune)), v0.D(P::Osc2_CoarseTune));
        Route(pe, PE::kFine0 + 1, RawBip(v0.V(P::Osc2_FineTune)), v0.D(P::Osc2_FineTune));
    }

    using PC = PitchComputerParams;
    using MX = OscMixerParams;
    for (int v = 0; v < 6; ++v) {
        EngineVoice* voice = m.voices[v];
        if (voice == nullptr)
            continue;
        // Voices lie one after another, kVoiceValues apart, with layer 1 starting kLayerValues
        // into each.
        const Block l0{synth + v * kVoiceValues, prevSynth + v * kVoiceValues};
        const Block l1{synth + v * kVoiceValues + kLayerValues, prevSynth + v * kVoiceValues + kLayerValues};
        const Block layers[2] = {l0, l1};
        auto& slot1 = voice->SlotOf(0);
        auto& slot2 = voice->SlotOf(1);
        auto& mixer = voice->OscillatorMixer();
        // Reduced to 0 or 1, since it indexes the two layers below and is compared with the
        // snapshot.
        const std::uint8_t last = bytes.lastLayer[v] != 0 ? 1 : 0;
        // Done ahead of the leave-out test, so a skipped voice is told its last layer too.
        voice->SetLastLayer(last);

        // Outside paraphonic mode, the voice's own routes below take their
        // values from its 448 words, its last layer and voice 0's two scale
        // words, and raise flags only where a word differs from the previous
        // block. When none of those differs from the previous block nor from
        // the last pass that wrote them all, every route would store the
        // value its input already holds and raise no flag: those inputs are
        // written by these routes alone (the voice, the mixer and the pitch
        // engine write others, or flags only), but for the LFO wave, which
        // the LFO rewrites when it applies it, and the inputs the pitch
        // engine and the AHR envelope hold, which are routed again here.
        // After the modules are brought back to their defaults the engine
        // makes the next pass write all (ForgetRoutedVoices).
        RoutedVoice& routed = routed_[v];
        // Kept apart from the voice's words because these two come from voice 0: a change there
        // affects the other voices even when their own words stand still.
        const std::int16_t scale[2] = {static_cast<std::int16_t>(v0.V(P::Osc1_TuneModQuantize)),
                                       static_cast<std::int16_t>(v0.V(P::Osc2_TuneModQuantize))};
        // A voice left out in the last pass had both its words and its
        // previous words equal to routed.words; with the same words and
        // previous words again, they still are.
        const bool sameWords = sameWordsAsLastPass && leftOut_[v];
        // Both the current and the previous words must match the snapshot. When a word goes from
        // 10 to 20, that block is written in full and 20 is stored; in the next block both sides
        // are 20 and the voice is left out. Matching current words alone would not do, as a
        // differing previous word still has a flag to raise. A paraphonic switch also forces a
        // full pass, because it flags inputs of its own.
        const bool leaveOut = !paraphonic_ && !paraChanged && routed.valid && routed.lastLayer == last &&
                              !v0.D(P::Osc1_TuneModQuantize) && !v0.D(P::Osc2_TuneModQuantize) &&
                              scale[0] == routed.scale[0] && scale[1] == routed.scale[1] &&
                              (sameWords || (std::memcmp(l0.cur, routed.words, sizeof(routed.words)) == 0 &&
                                             std::memcmp(l0.prev, routed.words, sizeof(routed.words)) == 0));
        // Overwritten only after sameWords has read the last pass's value; moving this up would
        // make the test refer to itself.
        leftOut_[v] = leaveOut;
        if (leaveOut) {
            // The words equal the previous ones here, so these routes pass false and only restore
            // the values.
            const int glide = l0.V(P::Osc_Glide);
            Route(pe, PE::kGlideTime0 + v, X4(glide), false);
            Route(pe, PE::kGlideDivision0 + v, GlideCode(glide), false);
            for (int k = 0; k < 2; ++k) {
                const P waves[2] = {P::LFO1_Wave, P::LFO2_Wave};
                for (int n = 0; n < 2; ++n)
                    Route(voice->LfoOf(n, k), fw_dsp::LfoParams::kWave, WaveCode(layers[k].V(waves[n])), false);
            }
            // May still raise flags, as it compares the matrix's results and not the words of this
            // voice.
            RouteAhr(m, v, *voice);
            continue;
        }
        // Paraphonic passes fill the second oscillator's inputs from layer 1, so a snapshot from
        // before no longer describes them. It becomes valid again with the first full pass in
        // another mode.
        routed.valid = !paraphonic_;
        if (routed.valid) {
            routed.lastLayer = last;
            routed.scale[0] = scale[0];
            routed.scale[1] = scale[1];
            std::memcpy(routed.words, l0.cur, sizeof(routed.words));
        }

        if (paraphonic_) {
            // 7. Paraphonic: oscillator 2 plays layer 1's copy of oscillator 1.
            Route(*voice, VoiceParams::kParaphonic, 65532, paraChanged);
            for (int i = 0; i < 3; ++i) {
                // Relies on the three oscillator parameters being consecutive enumerators, in the
                // order of the slot's inputs 0 to 2.
                const int src = I(P::Osc1_Param1) + i;
                Route(slot1, i, X4(l0.V(src)), l0.D(src));
                Route(slot2, i, X4(l1.V(src)), l1.D(src));
            }
            Route(*voice, VoiceParams::kOsc1Type, X4(l0.V(P::Osc1_Type)), l0.D(P::Osc1_Type));
            Route(mixer, MX::kShare, X4(l0.V(P::Osc1_Volume)), l0.D(P::Osc1_Volume));
            // An oscillator 1 type is going into the oscillator 2 input, so it passes through
            // Osc2Code, where the other branch scales a real oscillator 2 type with X4.
            Route(*voice, VoiceParams::kOsc2Type, Osc2Code(l1.V(P::Osc1_Type)), l1.D(P::Osc1_Type));
            // Here each layer's Vca_Mod sets the level of its own oscillator in the mixer, which
            // leaves the voice's amplifier level to the AHR envelope.
            Route(mixer, MX::kLevel1, X4(l0.V(P::Vca_Mod)), l0.D(P::Vca_Mod));
            Route(mixer, MX::kLevel2, X4(l1.V(P::Vca_Mod)), l1.D(P::Vca_Mod));
            Route(slot2.pitch, PC::kPitchOffset, Bip(l1.V(P::Pitch1_Mod_On)), l1.D(P::Pitch1_Mod_On));
            // Read before RouteAhr hands over this block's attack and release further down. An
            // output of 0.5 gives 32766; results outside the 16-bit range saturate.
            const float ahr = voice->AhrEnvelope().Output();
            Put(*voice, VoiceParams::kAmpLevel, fw_dsp::SaturateToUInt16(ahr * 65532.0f));
            for (int o = 0; o < 2; ++o)
                Route(voice->SlotOf(o).pitch, PC::kScale, RawX4(v0.V(P::Osc1_TuneModQuantize)),
                      v0.D(P::Osc1_TuneModQuantize));
            for (int j = 0; j < 2; ++j) {
                const Block& b = layers[j];
                const int glide = b.V(P::Osc_Glide);
                const int prevGlide = b.prev[I(P::Osc_Glide)];
                // Layer 0 uses entries 0 to 5 and layer 1 entries 6 to 11, so voice 2's layer 1
                // lands in entry 8. The other modes write only the first six.
                Route(pe, PE::kGlideTime0 + v + 6 * j, X4(glide), b.D(P::Osc_Glide));
                Route(pe, PE::kGlideDivision0 + v + 6 * j, GlideCode(glide), CodeChanged(glide, prevGlide, GlideCode));
            }
        } else {
            // 8. Other modes: both oscillators from layer 0.
            Route(slot1.pitch, PC::kScale, RawX4(v0.V(P::Osc1_TuneModQuantize)), v0.D(P::Osc1_TuneModQuantize));
            Route(slot2.pitch, PC::kScale, RawX4(v0.V(P::Osc2_TuneModQuantize)), v0.D(P::Osc2_TuneModQuantize));
            Route(*voice, VoiceParams::kParaphonic, 0, paraChanged);
            Route(*voice, VoiceParams::kOsc1Type, X4(l0.V(P::Osc1_Type)), l0.D(P::Osc1_Type));
            Route(*voice, VoiceParams::kOsc2Type, X4(l0.V(P::Osc2_Type)), l0.D(P::Osc2_Type));
            for (int i = 0; i < 3; ++i) {
                const int src1 = I(P::Osc1_Param1) + i;
                const int src2 = I(P::Osc2_Param1) + i;
                Route(slot1, i, X4(l0.V(src1)), l0.D(src1));
                Route(slot2, i, X4(l0.V(src2)), l0.D(src2));
            }
            // The mixer share follows oscillator 2's volume here, but layer 0's oscillator 1
            // volume in paraphonic mode.
            Route(mixer, MX::kShare, X4(l0.V(P::Osc2_Volume)), l0.D(P::Osc2_Volume));
            const int glide = l0.V(P::Osc_Glide);
            const int prevGlide = l0.prev[I(P::Osc_Glide)];
            Route(pe, PE::kGlideTime0 + v, X4(glide), l0.D(P::Osc_Glide));
            Route(pe, PE::kGlideDivision0 + v, GlideCode(glide), CodeChanged(glide, prevGlide, GlideCode));
            Route(slot2.pitch, PC::kPitchOffset, Bip(l0.V(P::Pitch2_Mod_On)), l0.D(P::Pitch2_Mod_On));
            // With a single layer driving both oscillators, Vca_Mod sets the amplifier level
            // directly. It is stored without a flag, like the paraphonic level.
            Put(*voice, VoiceParams::kAmpLevel, X4(l0.V(P::Vca_Mod)));
        }

        // 9. Every mode.
        for (int o = 0; o < 2; ++o)
            Route(voice->SlotOf(o).pitch, PC::kUnisonSpread, X4(l0.V(P::Gen_UnisonSpread)), l0.D(P::Gen_UnisonSpread));
        // The voice has one set of filter inputs for its two layers, so they follow the last
        // layer.
        const Block& ll = layers[last];
        Put(*voice, VoiceParams::kCutoff, X4(ll.V(P::Vcf_Cutoff)));
        Put(*voice, VoiceParams::kResonance, X4(ll.V(P::Vcf_Resonance)));
        Route(*voice, VoiceParams::kFilterModAmount, Bip(ll.V(P::Vcf_FmAmount)), ll.D(P::Vcf_FmAmount));
        Route(*voice, VoiceParams::kOsc1Level, X4(l0.V(P::Osc1_Volume)), l0.D(P::Osc1_Volume));
        Route(slot1.pitch, PC::kPitchOffset, Bip(l0.V(P::Pitch1_Mod_On)), l0.D(P::Pitch1_Mod_On));

        // From here layer k feeds the envelopes, LFOs and pitch slot of the same number in both
        // modes, unlike step 8, where layer 0 feeds both oscillators.
        for (int k = 0; k < 2; ++k) {
            const Block& b = layers[k];
            auto& adsr = voice->AdsrOf(k);
            using A = fw_dsp::ADSREnvelopeParams;
            const std::pair<P, int> envRoutes[4] = {{P::Env_Attack, A::kAttack},
                                                   {P::Env_Decay, A::kDecay},
                                                   {P::Env_Sustain, A::kSustain},
                                                   {P::Env_Release, A::kRelease}};
            for (const auto& [src, dst] : envRoutes)
                Route(adsr, dst, X4(b.V(src)), b.D(src));
            auto& cyc = voice->CycEnvOf(k);
            using C = QuirvCycEnvParams;
            const std::pair<P, int> cycRoutes[3] = {{P::CycEnv_Rise, C::kRise},
                                                   {P::CycEnv_Hold, C::kHold},
                                                   {P::CycEnv_Fall, C::kFall}};
            for (const auto& [src, dst] : cycRoutes)
                Route(cyc, dst, X4(b.V(src)), b.D(src));
            const P waves[2] = {P::LFO1_Wave, P::LFO2_Wave};
            const P rates[2] = {P::LFO1_Rate, P::LFO2_Rate};
            const P syncs[2] = {P::LFO1_RateSync, P::LFO2_RateSync};
            for (int n = 0; n < 2; ++n) {
                auto& lfo = voice->LfoOf(n, k);
                // Wave and sync division are flagged by code, so a modulated word that moves
                // within one step raises nothing. The free rate is continuous and flagged on any
                // change of its word.
                const int w = b.V(waves[n]);
                const int pw = b.prev[I(waves[n])];
                Route(lfo, fw_dsp::LfoParams::kWave, WaveCode(w), CodeChanged(w, pw, WaveCode));
                Route(lfo, fw_dsp::PhaseGeneratorParams::kFreeRate, X4(b.V(rates[n])), b.D(rates[n]));
                const int s = b.V(syncs[n]);
                const int ps = b.prev[I(syncs[n])];
                Route(lfo, fw_dsp::PhaseGeneratorParams::kSyncDivision, SyncCodeOf(s), CodeChanged(s, ps, SyncCodeOf));
            }
            Route(voice->SlotOf(k).pitch, PC::kVibratoAmount, X4(b.V(P::Vibrato_Amount_Global)),
                  b.D(P::Vibrato_Amount_Global));
        }

        RouteAhr(m, v, *voice);
    }

    // 10. Modes of this block become the previous ones.
    prevParaphonic_ = paraphonic_;
    // Stays behind the voice loop: paraChanged and monoChanged describe the step from the last
    // pass to this one, and the next pass needs this one's modes to compare with.
    prevMono_ = mono_;
}

}  // namespace Korvane::quirvel_main
