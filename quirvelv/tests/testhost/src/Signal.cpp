/*
 * Measures rendered audio and makes a test ramp. The functions keep no state, and ranges that
 * reach past the end of a channel are cut or give 0 rather than being read.
 */
#include "testhost/Signal.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace testhost {

float Peak(const Channels& audio, std::size_t from)
{
    float peak = 0.0f;
    for (const auto& channel : audio)
        for (std::size_t i = from; i < channel.size(); ++i) {
            const float x = channel[i];
            // Checked explicitly because fmax ignores a NaN, which would otherwise vanish from the
            // peak.
            if (!std::isfinite(x))
                return std::numeric_limits<float>::infinity();
            peak = std::fmax(peak, std::fabs(x));
        }
    return peak;
}

bool AllFinite(const Channels& audio)
{
    for (const auto& channel : audio)
        for (float x : channel)
            if (!std::isfinite(x))
                return false;
    return true;
}

// Pools the samples of all channels into one mean, so a silent channel lowers the result.
double Rms(const Channels& audio, std::size_t from)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& channel : audio)
        for (std::size_t i = from; i < channel.size(); ++i) {
            sum += static_cast<double>(channel[i]) * channel[i];
            ++count;
        }
    return count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
}

Channels Ramp(std::size_t channels, std::size_t frames, float scale)
{
    Channels audio(channels, std::vector<float>(frames));
    // Starts at 1 * scale, not 0, so every sample of a nonzero ramp differs from silence.
    for (auto& channel : audio)
        for (std::size_t i = 0; i < frames; ++i)
            channel[i] = static_cast<float>(i + 1) * scale;
    return audio;
}

double Frequency(const std::vector<float>& x, std::size_t from, std::size_t to, double rate)
{
    to = std::min(to, x.size());
    if (from >= to)
        return 0.0;
    double mean = 0.0;
    for (std::size_t i = from; i < to; ++i)
        mean += x[i];
    mean /= static_cast<double>(to - from);
    std::size_t first = 0, last = 0;
    // Starts at -1 so that the first rising crossing makes it 0 and it then counts whole periods.
    // Crossings at 100, 580 and 1060 at 48000 Hz give 2 * 48000 / 960 = 100 Hz; fewer than two
    // give 0.
    int crossings = -1;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] - mean < 0.0 && x[i] - mean >= 0.0) {
            if (crossings < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 0 ? crossings * rate / static_cast<double>(last - first) : 0.0;
}

// A plain sum of squares, so it grows with the length of the range.
double Energy(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

double RmsDb(const Channels& audio, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& channel : audio)
        for (std::size_t i = from; i < std::min(to, channel.size()); ++i) {
            sum += static_cast<double>(channel[i]) * channel[i];
            ++count;
        }
    const double rms = count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
    // The floor keeps log10 away from 0: silence or an empty range reads -240 dB.
    return 20.0 * std::log10(std::max(rms, 1e-12));
}

}  // namespace testhost
