// Helpers of the modelled-mode tests: a mode with its own work buffer driven
// the way a slot drives it, and pitch / level measurements from audio.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "oscslot/IQuirvModule.h"

namespace modelled_test {

using Korvane::quirvel_main::IQuirvModule;

constexpr int kBlock = 32;
constexpr double kRate = 96000.0;

// A mode on a slot's 16,384-byte work buffer, set up as a slot does after a
// type switch.
template <class Mode>
struct ModeRig {
    alignas(16) std::uint8_t buffer[16384] = {};
    Mode mode;

    explicit ModeRig(const Korvane::fw_dsp::MappedParam* rows = nullptr) : mode(rows)
    {
        IQuirvModule& m = mode;
        m.SetBuffer(buffer, sizeof(buffer));
        m.ResetParams();
        m.SelectTables();
    }

    IQuirvModule& Module() { return mode; }

    void SetParams(std::uint16_t p1, std::uint16_t p2, std::uint16_t p3)
    {
        const std::uint16_t v[3] = {p1, p2, p3};
        for (int i = 0; i < 3; ++i) {
            Module().SetParam(i, v[i]);
            Module().SetParamChanged(i, true);
        }
    }
    void SetNote(float note)
    {
        Module().SetPitch(static_cast<float>(440.0 * std::exp2((note - 69.0) / 12.0)), note);
    }

    // `blocks` voice blocks, parameter pass then audio each block.
    std::vector<float> Run(int blocks)
    {
        std::vector<float> out(static_cast<std::size_t>(blocks) * kBlock);
        for (int b = 0; b < blocks; ++b) {
            Module().ProcessParams();
            float* y = out.data() + static_cast<std::size_t>(b) * kBlock;
            Module().Process(y, y);
        }
        return out;
    }
};

inline double Rms(const std::vector<float>& x, std::size_t from = 0)
{
    double s = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        s += static_cast<double>(x[i]) * x[i];
    return x.size() > from ? std::sqrt(s / static_cast<double>(x.size() - from)) : 0.0;
}

inline double Peak(const std::vector<float>& x, std::size_t from = 0)
{
    double p = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::fabs(static_cast<double>(x[i])));
    return p;
}

inline bool AllFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

struct PeriodEstimate {
    double period = 0.0;       // samples
    double correlation = 0.0;  // normalised, at the best lag
};

// Best period between 0.8 and 1.25 times `expected` by normalised
// autocorrelation of x[from..], refined by a parabola through the peak.
inline PeriodEstimate EstimatePeriod(const std::vector<float>& x, double expected, std::size_t from)
{
    const int lo = static_cast<int>(std::floor(expected * 0.8));
    const int hi = static_cast<int>(std::ceil(expected * 1.25));
    const std::size_t n = x.size() - from - static_cast<std::size_t>(hi) - 1;
    auto corr = [&](int lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = x[from + i];
            const double b = x[from + i + static_cast<std::size_t>(lag)];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        return (xx > 0.0 && yy > 0.0) ? xy / std::sqrt(xx * yy) : 0.0;
    };
    std::vector<double> c(static_cast<std::size_t>(hi - lo + 3));
    for (int lag = lo - 1; lag <= hi + 1; ++lag)
        c[static_cast<std::size_t>(lag - lo + 1)] = corr(lag);
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (c[static_cast<std::size_t>(lag - lo + 1)] > c[static_cast<std::size_t>(best - lo + 1)])
            best = lag;
    const double y0 = c[static_cast<std::size_t>(best - lo)];
    const double y1 = c[static_cast<std::size_t>(best - lo + 1)];
    const double y2 = c[static_cast<std::size_t>(best - lo + 2)];
    const double den = y0 - 2.0 * y1 + y2;
    const double shift = den != 0.0 ? 0.5 * (y0 - y2) / den : 0.0;
    return {static_cast<double>(best) + std::clamp(shift, -0.5, 0.5), y1};
}

// Period in samples at 96 kHz of a frequency given in cycles per sample at 48 kHz.
inline double PeriodAt96k(double cyclesPerSample48k) { return 2.0 / cyclesPerSample48k; }

inline double NoteHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

}  // namespace modelled_test
