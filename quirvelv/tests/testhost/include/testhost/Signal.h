// Rendered audio and what tests measure of it.
#pragma once

#include <cstddef>
#include <vector>

namespace testhost {

// Output channels of a render, one vector of samples per channel.
using Channels = std::vector<std::vector<float>>;

// A note event at an absolute frame of a render.
struct NoteEvent {
    int frame;
    bool on;
    int pitch;
    float velocity;
};

// Largest magnitude over all channels from `from` on (non-finite samples
// count as infinite).
float Peak(const Channels& audio, std::size_t from = 0);
bool AllFinite(const Channels& audio);
// Root mean square over all channels from `from` on.
double Rms(const Channels& audio, std::size_t from = 0);
// A ramp 1, 2, 3 ... scaled by `scale`, the same on every channel: each
// sample tells its own position, so delays and lost samples show.
Channels Ramp(std::size_t channels, std::size_t frames, float scale);
// Frequency from the positive-going zero crossings of one channel with its
// mean removed, over [from, to); 0 when it crosses fewer than twice.
double Frequency(const std::vector<float>& x, std::size_t from, std::size_t to, double rate);
// Sum of squares of one channel over [from, to).
double Energy(const std::vector<float>& x, std::size_t from, std::size_t to);
// Root mean square over all channels in [from, to), in dBFS (-240 for
// silence).
double RmsDb(const Channels& audio, std::size_t from, std::size_t to);

}  // namespace testhost
