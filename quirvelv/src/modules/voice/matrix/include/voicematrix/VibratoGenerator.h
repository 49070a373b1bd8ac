#pragma once
// One free-running triangle LFO for the vibrato of all voices: an LFO of the
// voices' family that only reads its rate (input 10, 0.3..10 Hz through the
// input's range). The voice engine turns its output v (-1..1) into the raw
// value trunc((v + 1) x 32766) for every pitch computer.

#include <cstdint>

#include "modsources/PhaseGenerator.h"

namespace Korvane::quirvel_main {

struct VibratoParams
{
    enum : int {
        kRate = 10,
        kCount = 11,
    };
    // The generator's own table when the engine hands it none: the rate
    // input maps linearly onto 0.3..10 Hz.
    static const fw_dsp::MappedParam* DefaultDescriptors() noexcept;
};

template <int Rate>
class VibratoGenerator;

template <>
class VibratoGenerator<3000> : public fw_dsp::Lfo<3000, VibratoParams::kCount, 0>, public VibratoParams
{
    using Base = fw_dsp::Lfo<3000, VibratoParams::kCount, 0>;

public:
    explicit VibratoGenerator(const fw_dsp::MappedParam* descriptors = VibratoParams::DefaultDescriptors()) noexcept;

    // Triangle, bipolar; phase = offset, previous phase = offset - increment.
    void InitParams() noexcept override;
    // With the rate's change flag set: rate = x x scale + offset of the rate
    // input's range, increment = rate x (1/3000). Nothing else is read.
    void ApplyParams() noexcept override;

    // Raw value of the output for the pitch computers' vibrato input.
    std::uint16_t OutputRaw() const noexcept;
};

} // namespace Korvane::quirvel_main
