// Mapping rows (mapping, range, default raw value) of the reverb, delay,
// multi-distortion with its two tone filters, multiband compressor with its
// band compressors, and the two equalisers. Shared by every instance of a
// type; constant for the life of the process.
#pragma once

#include <cstdint>

#include "mapping/Mappings.h"

namespace Korvane::quirvel_fx::rows {

extern const fw_dsp::MappedParam kReverb[9];
extern const fw_dsp::MappedParam kDelay[14];
extern const fw_dsp::MappedParam kMultiDist[9];
extern const fw_dsp::MappedParam kToneLowPass[4];   // filter A of the distortion
extern const fw_dsp::MappedParam kToneHighPass[4];  // filter B of the distortion
extern const fw_dsp::MappedParam kMultiBandComp[16];
extern const fw_dsp::MappedParam kCompressorUpDown[15];
extern const fw_dsp::MappedParam kBus3BandEQ[10];
extern const fw_dsp::MappedParam kDravelEQ[9];

// Raw 16-bit value whose mapped value is `plain`: trunc(inverse map((plain -
// min)/(max - min)) x 65532), kept within 0..65535 (a NaN gives 0).
std::uint16_t RawFromPlain(const fw_dsp::MappedParam& row, float plain) noexcept;

}  // namespace Korvane::quirvel_fx::rows
