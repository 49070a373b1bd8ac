/*
 * Drives the bound oscillator module from parameters and pitch. ApplyParams forwards flagged
 * parameters, refreshes the pitch computer, calls ComputePitch when either dirty flag is up and
 * lastly lets the module process what it received. ComputePitch adds the tuning to the other
 * offsets and can skip a repeated result. BindModule swaps modules and flags the parameters again,
 * and one work buffer passes to whichever module is bound.
 */
#include "oscslot/QuirvOscSlot.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace Korvane::quirvel_main {

const OscScale kOscScales[10] = {
    {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {1, {0}},
    {2, {0, 7}},
    {7, {0, 2, 3, 5, 7, 8, 10}},
    {7, {0, 2, 4, 5, 7, 9, 11}},
    {7, {0, 1, 4, 5, 7, 8, 10}},
    {5, {0, 2, 3, 7, 10}},
    {5, {0, 2, 4, 7, 11}},
    {5, {0, 3, 5, 7, 10}},
    {5, {0, 2, 4, 7, 9}},
};

// Folds t into one octave, counting octaves in k, then rounds its position to one of n equal parts
// and looks up that part's degree, which is not always the nearest one. In scale 5, 13.5 becomes
// 1.5 with k = 1; 7 x 1.5 / 12 + 0.5 = 1.375 picks degree 2, giving 14.
float QuantiseTuning(float t, unsigned scaleIndex) noexcept
{
    if (scaleIndex < 1 || scaleIndex > 10)
        return t;
    if (t == 0.0f || !std::isfinite(t))
        return 0.0f;
    // Octave counting below runs one step per octave; keep it finite for
    // absurd offsets (far outside the note range anyway).
    if (t > 4096.0f)
        t = 4096.0f;
    if (t < -4096.0f)
        t = -4096.0f;
    const OscScale& row = kOscScales[scaleIndex - 1];
    const int n = row.count;
    int k = 0;
    int sign;
    if (t > 0.0f) {
        sign = 1;
        while (t >= 12.0f) {
            t -= 12.0f;
            ++k;
        }
    } else {
        sign = -1;
        while (t <= 0.0f) {
            t += 12.0f;
            ++k;
        }
    }
    int j = static_cast<int>(static_cast<float>(n) * t * 0.083333336f + 0.5f);
    // Rounding up past the last degree lands on the root of the next octave: 11.8 in scale 5 gives
    // j = 7, then 0 with k = 1, so 12. For negative offsets the sign lowers k instead, and -0.1
    // ends at 0.
    if (j >= n) {
        j = j % n;
        k = k + sign;
    }
    return static_cast<float>(row.degrees[j] + k * sign * 12);
}

float SlotNoteToFrequency(float note, float& clampedNote) noexcept
{
    if (!(note >= 0.0f))
        note = 0.0f;
    if (note > 127.0f)
        note = 127.0f;
    clampedNote = note;
    return 440.0f * std::pow(2.0f, (note - 69.0f) * 0.083333336f);
}

template <int Block, int Rate>
QuirvOscSlot<Block, Rate>::QuirvOscSlot(IAllocator& allocator, const SampleMemory* record,
                                        const fw_dsp::MappedParam* table)
    : Base(table), pitch(table != nullptr ? table + 3 : nullptr)
{
    // bound points into the slot itself, and BindModule refuses null, so the other methods call it
    // without a check.
    bound = &placeholder;
    resources = record;
    void* buffer = allocator.Allocate(kOscSlotBufferBytes);
    if (buffer == nullptr)
        throw std::bad_alloc();
    workBuffer = static_cast<std::uint8_t*>(buffer);
    startPhase = 0.0f;
}

template <int Block, int Rate>
void QuirvOscSlot<Block, Rate>::InitParams() noexcept
{
    bound->SetBuffer(workBuffer, kOscSlotBufferBytes);
    bound->SetData(ResourceData(), ResourceBytes());
    bound->ResetParams();
    pitch.SetAllParamsChanged();
    pitch.LoadDefaultParams();
    pitch.InitParams();
}

template <int Block, int Rate>
void QuirvOscSlot<Block, Rate>::Clear() noexcept
{
    bound->Reset();
    pitch.Clear();
    std::memset(workBuffer, 0, kOscSlotBufferBytes);
}

template <int Block, int Rate>
void QuirvOscSlot<Block, Rate>::ApplyParams() noexcept
{
    for (int i = 0; i < 3; ++i) {
        if (this->IsParamChanged(i)) {
            bound->SetParam(i, this->GetParam(i));
            bound->SetParamChanged(i, true);
        }
    }
    pitch.ApplyParams();
    // Only the pitch computer's flags are cleared here; this method leaves the slot's own flags
    // standing.
    pitch.ClearParamsChanged();
    if (pitchDirty || pitch.PitchDirty())
        ComputePitch();
    bound->ProcessParams();
}

template <int Block, int Rate>
void QuirvOscSlot<Block, Rate>::ComputePitch() noexcept
{
    const float sum = (pitch.OffsetA() + pitch.OffsetB()) + (pitch.OffsetC() + baseNote);
    float t = pitch.TuningOffset();
    if (pitch.Quantise())
        t = QuantiseTuning(t, static_cast<unsigned>(pitch.ScaleIndex()));
    // Only the slot sets a module's pitch, and noteOut and frequencyOut
    // already hold what this sum gives (SlotNoteToFrequency is a function of
    // it alone). The free-running vibrato makes the pitch dirty every block
    // even when its amount is 0 and the sum stays the same.
    const float input = sum + t;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(input);
    // Both flags drop before the early return; a skipped repeat would otherwise leave the pitch
    // dirty for the next block.
    pitchDirty = false;
    pitch.ClearPitchDirty();
    if (bound == pitchTarget_ && bits == pitchInputBits_ && bound->RepeatedPitchChangesNothing())
        return;
    float note = 0.0f;
    const float frequency = SlotNoteToFrequency(input, note);
    noteOut = note;
    frequencyOut = frequency;
    pitchTarget_ = bound;
    pitchInputBits_ = bits;
    bound->SetPitch(frequency, note);
}

template <int Block, int Rate>
void QuirvOscSlot<Block, Rate>::BindModule(IQuirvModule* module) noexcept
{
    // A module that is already current (here or in the other slot) stays
    // where it is: nothing changes.
    if (module == nullptr || module == bound || module->IsActive())
        return;
    module->SetActive(true);
    // The old module is reset before the buffer is handed on, because both use the same memory.
    // The phase is sent again below because SetStartPhase reaches only the module bound at that
    // moment.
    bound->Reset();
    bound->SetActive(false);
    bound = module;
    bound->SetBuffer(workBuffer, kOscSlotBufferBytes);
    bound->SetData(ResourceData(), ResourceBytes());
    bound->SetPhase(startPhase);
    bound->SelectTables();
    this->SetAllParamsChanged();
}

template class QuirvOscSlot<32, 96000>;

}  // namespace Korvane::quirvel_main
