// One of the two oscillator slots of a voice: the fixed place through which
// the voice drives whichever oscillator-type module is selected. The slot
// forwards the three type-dependent parameters, turns its pitch computer's
// values into note and frequency (optionally quantising the tuning offset to
// a scale), lends its work buffer and start phase to the bound module and
// hands it the engine's shared sample or wavetable record. It has no audio
// step of its own: the voice runs the bound module's Process directly.
#pragma once

#include <cstdint>

#include "voicematrix/BaseModule.h"
#include "oscslot/IQuirvModule.h"
#include "voicematrix/PitchComputer.h"
#include "voicesupport/ModuleAllocator.h"
#include "voicesupport/SampleMemory.h"

namespace Korvane::quirvel_main {

struct QuirvOscSlotParams {
    enum : int { kParam1 = 0, kParam2 = 1, kParam3 = 2, kCount = 3 };
};

// Scale table of the tuning quantiser: rows for scale index 1..10.
struct OscScale {
    std::uint8_t count;
    std::uint8_t degrees[12];
};
extern const OscScale kOscScales[10];

// Quantises tuning offset t (semitones) to the degrees of scale 1..10.
float QuantiseTuning(float t, unsigned scaleIndex) noexcept;

// 440 x 2^((note - 69) / 12) in single precision, note clamped to 0..127
// (not-a-number gives 0). Returns the clamped note in `clampedNote`.
float SlotNoteToFrequency(float note, float& clampedNote) noexcept;

inline constexpr std::uint32_t kOscSlotBufferBytes = 16384;

template <int Block, int Rate>
class QuirvOscSlot : public fw_dsp::BaseModule<1, 1, Block, 3, float>, public QuirvOscSlotParams {
    using Base = fw_dsp::BaseModule<1, 1, Block, 3, float>;

public:
    // `table`: 12 descriptors, 0-2 for the slot, 3-11 for its pitch computer;
    // shared by every slot. The work buffer is taken from `allocator` here
    // and lives as long as the allocator's arena.
    QuirvOscSlot(IAllocator& allocator, const SampleMemory* record, const fw_dsp::MappedParam* table);

    QuirvOscSlot(const QuirvOscSlot&) = delete;
    QuirvOscSlot& operator=(const QuirvOscSlot&) = delete;

    void InitParams() noexcept override;
    void Clear() noexcept override;
    void ApplyParams() noexcept override;

    // Makes `module` current unless it is already active: marks it active,
    // resets the previous one and marks it inactive, lends the new one buffer,
    // data and start phase, lets it select its tables and raises the three
    // change flags so the next ApplyParams sends all parameters.
    void BindModule(IQuirvModule* module) noexcept;

    // Sum of the offsets and the base note, plus the (quantised) tuning,
    // clamped and converted; handed to the bound module.
    void ComputePitch() noexcept;

    // Glided note of the voice (written by the pitch engine); makes the pitch dirty.
    void SetBaseNote(float note) noexcept
    {
        baseNote = note;
        pitchDirty = true;
    }
    // Start phase assigned by the pitch engine, handed to the bound module.
    void SetStartPhase(float phase) noexcept
    {
        startPhase = phase;
        bound->SetPhase(phase);
    }

    IQuirvModule* Bound() const noexcept { return bound; }
    std::uint16_t Param(int i) const noexcept { return this->GetParam(i); }

    PitchComputer pitch;
    float baseNote = 0.0f;
    bool pitchDirty = false;  // base note changed (the pitch computer keeps its own flag)
    float noteOut = 0.0f;
    float frequencyOut = 0.0f;
    DefaultQuirvModule<Block, Rate> placeholder;
    IQuirvModule* bound = nullptr;
    const SampleMemory* resources = nullptr;
    std::uint8_t* workBuffer = nullptr;
    float startPhase = 0.0f;

private:
    // The module the last SetPitch went to and the note sum it came from
    // (its bits): a sum that comes again for the same module gives the same
    // frequency and note, so the call is left out when the module says a
    // repeat changes nothing.
    const IQuirvModule* pitchTarget_ = nullptr;
    std::uint32_t pitchInputBits_ = 0;

    const void* ResourceData() const noexcept { return resources != nullptr ? resources->read : nullptr; }
    std::uint32_t ResourceBytes() const noexcept { return resources != nullptr ? static_cast<std::uint32_t>(resources->length) : 0u; }
};

extern template class QuirvOscSlot<32, 96000>;

}  // namespace Korvane::quirvel_main
