/*
 * Mixes two oscillator blocks with smoothed gains. ApplyParams turns changed parameters into ramp
 * targets, FillGains writes a block of each ramp into the gain rows, and Mix reads those rows.
 * SkipGains moves the ramps on without writing the rows, so a block that is to be mixed needs
 * FillGains first.
 */
#include "oscslot/OscMixer.h"

#include <new>

namespace Korvane::quirvel_main {

template <int Block, int Rate>
OscMixer<Block, Rate>::OscMixer(IAllocator& allocator, const fw_dsp::MappedParam* table) : Base(table)
{
    void* buffer = allocator.Allocate(kOscMixerGainBytes);
    if (buffer == nullptr)
        throw std::bad_alloc();
    gains = static_cast<float*>(buffer);
    for (int i = 0; i < 2 * Block; ++i)
        gains[i] = 0.0f;
    // A range maximum of zero is passed over because the reciprocal is taken next.
    if (table != nullptr && table[kShare].range != nullptr && table[kShare].range->max != 0.0f)
        shareMax = table[kShare].range->max;
    shareMaxReciprocal = 1.0f / shareMax;
}

template <int Block, int Rate>
void OscMixer<Block, Rate>::ApplyParams() noexcept
{
    bool u1 = false;
    bool u2 = false;
    const fw_dsp::MappedParam* table = this->Descriptors();
    if (this->IsParamChanged(kShare)) {
        share = table != nullptr ? table[kShare].ToPlain(Unit(kShare)) : Unit(kShare);
        u2 = true;
        // With the mode off, share drives only the second gain, so the first ramp needs no new
        // target. A mode change in the same pass raises both flags further down.
        u1 = mode;
    }
    if (this->IsParamChanged(kLevel1)) {
        levelA = table != nullptr ? table[kLevel1].mapping->Map(Unit(kLevel1)) : Unit(kLevel1);
        u1 = true;
    }
    if (this->IsParamChanged(kLevel2)) {
        levelB = table != nullptr ? table[kLevel2].mapping->Map(Unit(kLevel2)) : Unit(kLevel2);
        u2 = true;
    }
    if (this->IsParamChanged(kMode)) {
        mode = this->GetParam(kMode) >= 32766;
        u1 = true;
        u2 = true;
    }
    if (u1) {
        // With shareMax = 2 and share = 0.5, mode on gives gains of 0.75 and 0.25, which add up to
        // 1; mode off gives 1 and 0.5.
        gain1 = mode ? (shareMax - share) * shareMaxReciprocal : 1.0f;
        ramp1.SetTarget(gain1 * 0.5f * levelA);
    }
    if (u2) {
        gain2 = mode ? share * shareMaxReciprocal : share;
        ramp2.SetTarget(gain2 * 0.5f * levelB);
    }
}

template <int Block, int Rate>
void OscMixer<Block, Rate>::RampBlock(fw_dsp::SmootherInterp<float, Rate, 32>& ramp, float* out) noexcept
{
    ramp.ProcessBlock(out);
}

template <int Block, int Rate>
void OscMixer<Block, Rate>::FillGains() noexcept
{
    RampBlock(ramp1, GainRow(0));
    RampBlock(ramp2, GainRow(1));
}

template <int Block, int Rate>
void OscMixer<Block, Rate>::SkipRamp(fw_dsp::SmootherInterp<float, Rate, 32>& ramp) noexcept
{
    // RampBlock's last value, worked out alone.
    if (static_cast<std::uint32_t>(ramp.counter) < 31u) {
        ramp.current = ramp.current + ramp.increment * static_cast<float>(32);
        ramp.counter += 32;
    } else {
        // The unsigned test also brings a negative counter here.
        ramp.current = ramp.target;
    }
}

template <int Block, int Rate>
void OscMixer<Block, Rate>::SkipGains() noexcept
{
    SkipRamp(ramp1);
    SkipRamp(ramp2);
}

template <int Block, int Rate>
void OscMixer<Block, Rate>::Mix(const float* osc1, const float* osc2, float* out) const noexcept
{
    const float* g1 = GainRow(0);
    const float* g2 = GainRow(1);
    for (int i = 0; i < Block; ++i)
        out[i] = osc1[i] * g1[i] + osc2[i] * g2[i];
}

template class OscMixer<32, 96000>;

}  // namespace Korvane::quirvel_main
