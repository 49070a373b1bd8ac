// Helpers shared by the filter tests: run a module block by block over a
// signal and measure responses from the rendered audio.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "adapter/ProcessContext.h"
#include "filter/QuirvelVCF.h"
#include "framework/Module.h"

namespace Korvane::Processor::test {

constexpr float kVoiceRate = 96000.0f;
constexpr std::uint32_t kVoiceBlock = 32;

// One block of `n` frames: audio from `in`, cutoff modulation from `mod`,
// output into `out`, the way a parent runs a child.
template <class M>
void RunBlock(M& module, float* in, float* mod, float* out, std::uint32_t n, bool offline = false)
{
    float* ins[2] = {in, mod};
    float* outs[1] = {out};
    dsp::ProcessContext context;
    context.inputs = ins;
    context.numInputs = 2;
    context.outputs = outs;
    context.numOutputs = 1;
    context.numFrames = n;
    context.offline = offline ? 1u : 0u;
    dsp::RunModule(module, context);
}

// Runs `module` over `input` (and the optional cutoff modulation) in blocks,
// the way a parent runs a child. `offline` asks for immediate rebuilds.
template <class M>
std::vector<float> Render(M& module, const std::vector<float>& input, const std::vector<float>* modulation = nullptr,
                          std::uint32_t block = kVoiceBlock, bool offline = false)
{
    std::vector<float> output(input.size(), 0.0f);
    std::vector<float> zeros(block, 0.0f);
    for (std::size_t start = 0; start < input.size(); start += block) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, input.size() - start));
        RunBlock(module, const_cast<float*>(input.data() + start),
                 modulation != nullptr ? const_cast<float*>(modulation->data() + start) : zeros.data(),
                 output.data() + start, n, offline);
    }
    return output;
}

// Settings of one analog filter, applied before its Init.
struct Settings {
    bool v49 = false;
    float cutoff = 0.5f;
    float resonance = 0.0f;
    float mode = 0.0f;  // plain 0, 1, 2
    bool noise = false;
};

inline std::unique_ptr<QuirvelVCF> MakeFilter(const Settings& s, float rate = kVoiceRate,
                                              std::uint32_t block = kVoiceBlock)
{
    auto f = std::make_unique<QuirvelVCF>();
    f->SetParameterValue(QuirvelVCF::kQV49ModeOn, s.v49 ? 1.0f : 0.0f);
    f->SetParameterValue(QuirvelVCF::kNoiseOn, s.noise ? 1.0f : 0.0f);
    f->SetParameterNormalized(QuirvelVCF::kCutoff, s.cutoff);
    f->SetParameterNormalized(QuirvelVCF::kResonance, s.resonance);
    f->SetParameterValue(QuirvelVCF::kFilterMode, s.mode);
    f->Init(rate, block);
    return f;
}

inline std::vector<float> Impulse(std::size_t length, float amplitude)
{
    std::vector<float> x(length, 0.0f);
    x[0] = amplitude;
    return x;
}

inline std::vector<float> Sine(std::size_t length, float hz, float amplitude, float rate = kVoiceRate)
{
    std::vector<float> x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return x;
}

// Magnitude of the DFT of h at one frequency, divided by `scale`.
inline double MagnitudeAt(const std::vector<float>& h, double hz, double scale, double rate = kVoiceRate)
{
    const double w = 2.0 * std::numbers::pi * hz / rate;
    // Recurrence for cos/sin of n*w, double precision.
    double re = 0.0;
    double im = 0.0;
    const double cw = std::cos(w);
    const double sw = std::sin(w);
    double c = 1.0;
    double s = 0.0;
    for (float v : h) {
        re += v * c;
        im -= v * s;
        const double nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
    }
    return std::sqrt(re * re + im * im) / scale;
}

inline double ToDb(double ratio) { return 20.0 * std::log10(ratio); }

// Frequency (Hz) at which the magnitude first falls 3 dB below its value at
// `reference` Hz, scanning upwards in 1/48-octave steps (0 when it never does).
inline double Minus3dBFrequency(const std::vector<float>& h, double reference, double scale, double top = 40000.0)
{
    const double ref = MagnitudeAt(h, reference, scale);
    double previousHz = reference;
    double previousDb = 0.0;
    for (double hz = reference; hz < top; hz *= std::pow(2.0, 1.0 / 48.0)) {
        const double db = ToDb(MagnitudeAt(h, hz, scale) / ref);
        if (db < -3.0) {
            const double t = (-3.0 - previousDb) / (db - previousDb);
            return previousHz * std::pow(hz / previousHz, t);
        }
        previousHz = hz;
        previousDb = db;
    }
    return 0.0;
}

// Frequency of the largest magnitude between lo and hi (1/96-octave grid).
inline double PeakFrequency(const std::vector<float>& h, double lo, double hi, double scale, double* peak = nullptr,
                            double rate = kVoiceRate)
{
    double best = 0.0;
    double bestHz = lo;
    for (double hz = lo; hz <= hi; hz *= std::pow(2.0, 1.0 / 96.0)) {
        const double m = MagnitudeAt(h, hz, scale, rate);
        if (m > best) {
            best = m;
            bestHz = hz;
        }
    }
    if (peak != nullptr)
        *peak = best;
    return bestHz;
}

// Frequency from rising zero crossings (linear interpolation) of x[from..).
inline double ZeroCrossingFrequency(const std::vector<float>& x, std::size_t from, double rate = kVoiceRate)
{
    double first = -1.0;
    double last = -1.0;
    int count = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    if (count == 0)
        return 0.0;
    return rate * count / (last - first);
}

inline double Rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

inline bool AllFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace Korvane::Processor::test
