// The spectrum's shape of rendered audio, for comparing two sounds beside
// their levels (Signal.h).
#pragma once

#include <cstddef>
#include <vector>

#include "testhost/Signal.h"

namespace testhost {

// The spectrum's shape over [from, to) of the first two channels' sum:
// levels (dB) of the sixth-octave bands from 60 Hz to 15 kHz, averaged over
// half-overlapping Hann frames of 8192 samples, their mean removed (the
// shape, not the level), each band no lower than -60 dB.
std::vector<double> BandShape(const Channels& audio, std::size_t from, std::size_t to, double rate);
// Root mean square of the band-by-band difference of two shapes (dB).
double ShapeDistance(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace testhost
