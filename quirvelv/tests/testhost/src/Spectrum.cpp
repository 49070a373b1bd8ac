/*
 * Reduces a stretch of audio to the shape of its spectrum and measures how far two such shapes lie
 * apart. BandShape gives sixth-octave levels in dB relative to their own mean, so a change of gain
 * alone hardly shows, and ShapeDistance compares two of these lists band by band.
 */
#include "testhost/Spectrum.h"

#include <algorithm>
#include <cmath>

#include "platform/VectorKit.h"

namespace testhost {

std::vector<double> BandShape(const Channels& audio, std::size_t from, std::size_t to, double rate)
{
    constexpr int kOrder = 13;
    const Korvane::Platform::RealFft fft(kOrder);
    const std::size_t n = fft.Size();
    std::vector<float> frame(n), spectrum(fft.OutputSize());
    std::vector<double> power(n / 2 + 1, 0.0);
    const std::size_t end = audio.empty() ? 0 : std::min(to, audio[0].size());
    // Only whole frames count. A range shorter than n adds none, so every band stays at the 1e-12
    // floor (-120 dB) and the result is all zeros.
    for (std::size_t start = from; start + n <= end; start += n / 2) {
        for (std::size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
            const float left = audio[0][start + i];
            const float right = audio.size() > 1 ? audio[1][start + i] : left;
            frame[i] = static_cast<float>(w * 0.5 * (left + right));
        }
        fft.Forward(frame.data(), spectrum.data());
        for (std::size_t k = 0; k <= n / 2; ++k)
            power[k] += static_cast<double>(spectrum[2 * k]) * spectrum[2 * k] +
                        static_cast<double>(spectrum[2 * k + 1]) * spectrum[2 * k + 1];
    }
    std::vector<double> bands;
    const double step = std::pow(2.0, 1.0 / 6.0);
    for (double low = 60.0; low < 15000.0; low *= step) {
        double sum = 1e-12;
        // Both ends are inclusive, so neighbouring bands can share a bin: with n = 8192 at 48 kHz
        // the first covers bins 10 to 11 and the next starts at 11.
        const auto first = static_cast<std::size_t>(low / rate * static_cast<double>(n));
        const auto last = std::min(static_cast<std::size_t>(low * step / rate * static_cast<double>(n)), n / 2);
        for (std::size_t k = first; k <= last; ++k)
            sum += power[k];
        bands.push_back(10.0 * std::log10(sum));
    }
    double mean = 0.0;
    for (const double b : bands)
        mean += b;
    mean /= static_cast<double>(bands.size());
    for (double& b : bands)
        b = std::max(b - mean, -60.0);
    return bands;
}

// Root mean square over the bands both lists have: differences of 0 and 4 dB give sqrt(16 / 2),
// about 2.8.
double ShapeDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return n == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(n));
}

}  // namespace testhost
