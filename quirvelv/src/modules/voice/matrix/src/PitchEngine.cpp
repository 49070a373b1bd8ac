/*
 * Works out the base note of two oscillators on six voices from target note, glide, tuning and
 * bend. ApplyParams decodes changed parameters in a fixed order, because early steps raise flags
 * that later steps of the same pass consume. StartGlide turns a target into an increment, and
 * GlideStep advances the channels and sends the notes marked dirty. Channels are numbered 6 *
 * oscillator + voice, so channel 8 is oscillator 1 of voice 2. Outside paraphonic mode both
 * oscillators follow channels 0 to 5.
 */
#include "voicematrix/PitchEngine.h"

#include <cmath>

#include "voicematrix/PitchComputer.h"

namespace Korvane::quirvel_main {

namespace {

using fw_dsp::MappedParam;

constexpr fw_dsp::ParamRange kTempoRange = fw_dsp::MakeParamRange(30.0f, 240.0f);
constexpr fw_dsp::ParamRange kGlideRange = fw_dsp::MakeParamRange(0.0f, 10.0f);
constexpr fw_dsp::PolynomialNMapping kCubic{3};

struct DescriptorTable
{
    MappedParam entries[49];
    DescriptorTable() noexcept
    {
        for (int c = 0; c < 12; ++c)
            entries[PitchEngineParams::kGlideTime0 + c] = MappedParam{&kCubic, &kGlideRange, 0};
        // The default is 120 BPM: (120 - 30) / 210 * 65532 = 28085.
        entries[PitchEngineParams::kTempo] = MappedParam{&fw_dsp::kLinearMapping, &kTempoRange, 28085};
    }
};

const DescriptorTable kPitchEngineDescriptors;

// On from the midpoint of the 0 to 65532 scale upwards.
inline bool Switch(std::uint16_t raw) noexcept { return raw >= 32766; }

} // namespace

// Glide lengths in whole notes. At 120 BPM the entry 0.25 lasts 0.25 / 120 * 240 = 0.5 seconds.
const float PitchEngineParams::kDivisions[28] = {
    12.0f,        8.0f,   6.0f,         16.0f / 3.0f, 4.0f,         3.0f,    8.0f / 3.0f,
    2.0f,         1.5f,   4.0f / 3.0f,  1.0f,         0.75f,        2.0f / 3.0f, 0.5f,
    0.375f,       1.0f / 3.0f, 0.25f,   0.1875f,      1.0f / 6.0f,  0.125f,  0.09375f,
    1.0f / 12.0f, 0.0625f, 0.046875f,   1.0f / 24.0f, 0.03125f,     1.0f / 48.0f, 0.0f,
};

const float PitchEngineParams::kUnisonPhases[8] = {0.0f,       0.25f,      0.375f, 0.472222f,
                                                   0.055555f,  0.483333f,  0.05f,  0.988888f};

// Each row reorders the indices of kUnisonPhases, and the column is the voice. Row 0 gives voice 2
// index 3, a start phase of 0.472222.
const std::uint8_t PitchEngineParams::kUnisonPhaseOrder[5][8] = {
    {1, 0, 3, 2, 5, 4, 7, 6}, {1, 2, 0, 4, 5, 3, 7, 6}, {2, 1, 3, 0, 6, 5, 7, 4},
    {2, 3, 1, 4, 0, 7, 5, 6}, {3, 2, 4, 1, 5, 0, 7, 6},
};

// One offset per voice, all inside the +/-0.03 that DetuneRaw can encode without clamping.
const float PitchEngineParams::kUnisonDetune[6] = {0.0f, -0.027f, -0.011f, 0.0225f, -0.0275f, 0.0192f};

const MappedParam* PitchEngineParams::Descriptors() noexcept { return kPitchEngineDescriptors.entries; }

// Takes hundredths of a BPM and clamps to 30 to 240 BPM, so 3000 gives 0 and 24000 gives 65532.
// NaN cannot arise from the integer input.
std::uint16_t PitchEngineParams::TempoRaw(std::int32_t bpmX100) noexcept
{
    float u = (static_cast<float>(bpmX100) * 0.01f - 30.0f) / 210.0f;
    if (!(u > 0.0f))
        u = 0.0f;
    if (u > 1.0f)
        u = 1.0f;
    return static_cast<std::uint16_t>(65532.0f * u);
}

PitchEngine<6, 32, 96000, 2>::PitchEngine() noexcept : BaseModule(kPitchEngineDescriptors.entries)
{
    LoadDefaultParams();
}

PitchEngine<6, 32, 96000, 2>::PitchEngine(const fw_dsp::MappedParam* descriptors) noexcept
    : BaseModule(descriptors != nullptr ? descriptors : kPitchEngineDescriptors.entries)
{
    LoadDefaultParams();
}

// Keeps the pointers without taking ownership. Entries may be null; ApplyParams and GlideStep skip
// those voices.
void PitchEngine<6, 32, 96000, 2>::SetVoices(IVoiceLink* const voices[6]) noexcept
{
    for (int v = 0; v < 6; ++v)
        voices_[v] = voices[v];
}

// Forces step 6 of ApplyParams to work out every channel's glide again, through the free or the
// tempo-synced length depending on synced_. It therefore has to run before that step.
void PitchEngine<6, 32, 96000, 2>::RaiseGlideFlags() noexcept
{
    for (int c = 0; c < 12; ++c) {
        if (!synced_)
            changed_[kGlideTime0 + c] = 1;
        else
            changed_[kGlideDivision0 + c] = 1;
    }
}

void PitchEngine<6, 32, 96000, 2>::ApplyParams() noexcept
{
    // 1. paraphonic
    if (changed_[kParaphonic]) {
        paraphonic_ = Switch(params_[kParaphonic]);
        // The oscillators may now follow other channels, so tuning, glide and output are all
        // refreshed. synced_ still holds the previous mode here; if the mode changes in the same
        // pass, step 3 raises the flags again for the new one.
        changed_[kCoarse0] = changed_[kCoarse0 + 1] = 1;
        changed_[kFine0] = changed_[kFine0 + 1] = 1;
        RaiseGlideFlags();
        for (bool& d : dirty_)
            d = true;
    }
    // 2. mono (kept, not read here)
    if (changed_[kMono])
        mono_ = Switch(params_[kMono]);
    // 3. glide mode
    if (changed_[kGlideMode]) {
        // Gives 0 to 5. Modes 2 and 3 glide at a constant rate, 4 and 5 take their time from the
        // tempo, and the odd modes glide only while another note is held.
        int m = static_cast<int>((static_cast<std::uint32_t>(params_[kGlideMode]) * 6u + 2u) >> 16);
        glideMode_ = m;
        constantTime_ = (m != 2 && m != 3);
        legatoOnly_ = (m == 1 || m == 3 || m == 5);
        synced_ = (m == 4 || m == 5);
        RaiseGlideFlags();
    }
    // 4. tempo
    const bool tempoChanged = changed_[kTempo] != 0;
    if (tempoChanged) {
        tempo_ = MappedParamValue(kTempo);
        // Keeps the reciprocal below finite; the test also catches NaN.
        if (!(tempo_ > 0.0f))
            tempo_ = 30.0f;
        invTempo_ = 1.0f / tempo_;
        if (synced_)
            for (int c = 0; c < 12; ++c)
                changed_[kGlideDivision0 + c] = 1;
    }
    // 5. unison phases and detune
    if (changed_[kUnisonPhaseSet] || changed_[kUnison]) {
        // Both inputs are decoded together, since phase and detune depend on the pair. With unison
        // off every voice gets phase 0 and detune 0, which clears what an earlier unison setting
        // left behind.
        unisonPhaseSet_ = static_cast<int>((static_cast<std::uint32_t>(params_[kUnisonPhaseSet]) * 5u + 2u) >> 16);
        if (unisonPhaseSet_ > 4)
            unisonPhaseSet_ = 4;
        unison_ = Switch(params_[kUnison]);
        for (int v = 0; v < 6; ++v) {
            if (voices_[v] == nullptr)
                continue;
            const float phase = unison_ ? kUnisonPhases[kUnisonPhaseOrder[unisonPhaseSet_][v]] : 0.0f;
            const std::uint16_t detune = PitchComputerParams::DetuneRaw(unison_ ? kUnisonDetune[v] : 0.0f);
            for (int o = 0; o < 2; ++o) {
                voices_[v]->SetOscStartPhase(o, phase);
                voices_[v]->OscPitchComputer(o).SetParam(PitchComputerParams::kDetune, detune);
            }
        }
    }
    // 6. channels
    for (int v = 0; v < 6; ++v) {
        for (int o = 0; o < 2; ++o) {
            const int c = 6 * o + v;
            if (changed_[kTargetNote0 + c]) {
                // Decodes to a whole note number from 0 to 128. The target has to be stored before
                // StartGlide, which measures the distance to it.
                const std::uint32_t n = (static_cast<std::uint32_t>(params_[kTargetNote0 + c]) * 129u + 64u) >> 16;
                target_[c] = static_cast<float>(n);
                StartGlide(c, true);
                // A requested jump is used up by the first new note. lastChannel_ is updated after
                // StartGlide so that this note can still start from the previous note's pitch.
                jumpNext_ = false;
                lastChannel_ = c;
            }
            if (changed_[kGlideTime0 + c] && !synced_) {
                glideTime_[c] = MappedParamValue(kGlideTime0 + c);
                glideOn_[c] = glideTime_[c] > 0.0f;
                StartGlide(c, false);
            }
            if (changed_[kGlideDivision0 + c]) {
                // The division is stored even when glide is not synced, ready for a later mode
                // change.
                int d = static_cast<int>((static_cast<std::uint32_t>(params_[kGlideDivision0 + c]) * 28u + 13u) >> 16);
                division_[c] = d > kNoGlideDivision ? kNoGlideDivision : d;
                if (synced_) {
                    glideOn_[c] = division_[c] != kNoGlideDivision;
                    syncedTime_[c] = glideOn_[c] ? kDivisions[division_[c]] * invTempo_ * 240.0f : 0.0f;
                    // A tempo change refreshes the synced time but leaves the increment of a
                    // running glide alone.
                    if (!tempoChanged)
                        StartGlide(c, false);
                }
            }
        }
    }
    // 7. tuning and bend
    if (changed_[kMasterTune]) {
        masterTune_ = FullScaleFraction(params_[kMasterTune]) - 0.5f;
        for (bool& d : dirty_)
            d = true;
    }
    for (int o = 0; o < 2; ++o) {
        bool any = false;
        if (changed_[kCoarse0 + o]) {
            // Halving keeps the product within a signed 32-bit value. The result runs from -48 to
            // 48; raw 32766 gives 16383, then 48 after the shift, then 0.
            const std::int32_t half = params_[kCoarse0 + o] / 2;
            coarse_[o] = ((half * 97 + 48) >> 15) - 48;
            any = true;
        }
        if (changed_[kFine0 + o]) {
            const std::int32_t half = params_[kFine0 + o] / 2;
            // Same scheme with 101 steps, giving -0.50 to 0.50 semitones in hundredths.
            fine_[o] = static_cast<float>(((half * 101 + 50) >> 15) - 50) * 0.01f;
            any = true;
        }
        if (any)
            for (int v = 0; v < 6; ++v)
                dirty_[6 * o + v] = true;
    }
    if (changed_[kBendAmount] || changed_[kBendRange]) {
        bendAmount_ = FullScaleFraction(params_[kBendAmount]) * 2.0f - 1.0f;
        bendRange_ = FullScaleFraction(params_[kBendRange]) * 11.0f + 1.0f;
        // The amount runs from -1 to 1 and the range from 1 to 12, so a full bend moves up to 12
        // semitones either way.
        bend_ = bendAmount_ * bendRange_;
        for (bool& d : dirty_)
            d = true;
    }
}

// Either jumps channel c to its target or prepares the increment for StepChannel. It reads
// changed_, so it has to run before those flags are cleared.
void PitchEngine<6, 32, 96000, 2>::StartGlide(int c, bool newNote) noexcept
{
    if (!glideOn_[c] || (legatoOnly_ && noOtherNote_) || jumpNext_) {
        glided_[c] = target_[c];
        done_[c] = true;
        dirty_[c] = true;
        if (!paraphonic_ && c < 6)
            dirty_[c + 6] = true;
        if (held_[c])
            noOtherNote_ = false;
        return;
    }
    // A new note starts from wherever the latest note's channel is now, even in mid-glide. A
    // changed glide time instead continues from the channel's own pitch.
    if (newNote)
        glided_[c] = glided_[lastChannel_];
    const double time = synced_ ? syncedTime_[c] : glideTime_[c];
    const double distance = static_cast<double>(target_[c]) - glided_[c];
    // 3000 steps make one second (96000 / 32), so 12 semitones in 0.5 s is 12 / 1500 = 0.008 per
    // step. With no time the whole distance is covered in one step.
    double step = (time > 0.0) ? distance / (3000.0 * time) : distance;
    if (!constantTime_)
        step = (distance != 0.0) ? 48.0 / std::fabs(distance) * step : 0.0;
    step_[c] = step;
    done_[c] = !(changed_[kTargetNote0 + c] || changed_[kGlideTime0 + c] || synced_ || legatoOnly_);
}

void PitchEngine<6, 32, 96000, 2>::StepChannel(int c) noexcept
{
    if (done_[c])
        return;
    const double t = target_[c];
    glided_[c] += step_[c];
    // The sign of the step picks the comparison, and an overshoot is pulled back to the exact
    // target.
    if ((step_[c] >= 0.0) ? (glided_[c] >= t) : (glided_[c] <= t)) {
        glided_[c] = t;
        done_[c] = true;
    }
    dirty_[c] = true;
    // Oscillator 1 may be following this channel, so its note is marked for sending too.
    if (c < 6)
        dirty_[c + 6] = true;
}

void PitchEngine<6, 32, 96000, 2>::GlideStep() noexcept
{
    for (int v = 0; v < 6; ++v) {
        StepChannel(v);
        // Channels 6 to 11 have a glide of their own only in paraphonic mode.
        if (paraphonic_)
            StepChannel(v + 6);
        for (int o = 0; o < 2; ++o) {
            const int c = 6 * o + v;
            if (!dirty_[c])
                continue;
            // In the other mode oscillator 1 reads channel v but keeps its own coarse and fine
            // tuning.
            const int src = paraphonic_ ? c : v;
            const float pitch = bend_ + masterTune_ + static_cast<float>(glided_[src]);
            if (voices_[v] != nullptr)
                voices_[v]->SetOscBaseNote(o, pitch + static_cast<float>(coarse_[o]) + fine_[o]);
            dirty_[c] = false;
        }
    }
}

} // namespace Korvane::quirvel_main
