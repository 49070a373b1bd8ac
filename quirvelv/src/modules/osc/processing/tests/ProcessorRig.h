// Test rig for the processing modes: one mode with its own descriptor rows
// and a work buffer, driven the way a slot drives it (parameters with their
// changed flags, pitch, one parameter pass per 32-sample block), and
// measurements taken from the audio it renders.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "oscprocessing/ProcessingModes.h"

namespace proc_test {

using namespace Korvane;
using namespace Korvane::quirvel_main;

constexpr double kRate = 96000.0;
constexpr int kBlock = 32;
constexpr double kPi = 3.14159265358979323846;

inline float NoteFrequency(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Raw value whose control through `row` lies nearest `plain` (the mapping's
// inverse, then the nearest of the neighbouring raw values).
inline std::uint16_t RawFor(const fw_dsp::MappedParam& row, float plain)
{
    const double n = row.ToNormalized(plain);
    long guess = std::lround(n / static_cast<double>(fw_dsp::kRawToFraction));
    std::uint16_t best = 0;
    double bestErr = 1e300;
    for (long r = guess - 3; r <= guess + 3; ++r) {
        if (r < 0 || r > 65535)
            continue;
        const double err = std::fabs(fw_dsp::RawToControl(row, static_cast<std::uint16_t>(r)) - plain);
        if (err < bestErr) {
            bestErr = err;
            best = static_cast<std::uint16_t>(r);
        }
    }
    return best;
}

template <class Mode>
class Rig {
public:
    explicit Rig(OscModeId id) : rows(ProcessingModeDescriptors(id)), mode(std::make_unique<Mode>(rows))
    {
        work = std::make_unique<float[]>(4096);
        mode->SetBuffer(work.get(), 16384);
        mode->ResetParams();
    }

    void Set(int index, std::uint16_t raw)
    {
        mode->SetParam(index, raw);
        mode->SetParamChanged(index, true);
    }
    // Sets slot parameter `index` to the raw value nearest `plain`; returns
    // the control that raw value gives.
    float SetControl(int index, float plain)
    {
        const std::uint16_t raw = RawFor(rows[index], plain);
        Set(index, raw);
        return fw_dsp::RawToControl(rows[index], raw);
    }
    float Control(int index, std::uint16_t raw) const { return fw_dsp::RawToControl(rows[index], raw); }
    void Note(float note) { mode->SetPitch(NoteFrequency(note), note); }

    // Runs `in` (any length; the tail is padded to a block) with one
    // parameter pass per block.
    std::vector<float> Run(const std::vector<float>& in)
    {
        std::vector<float> out(in.size());
        float x[kBlock];
        float y[kBlock];
        for (std::size_t at = 0; at < in.size(); at += kBlock) {
            for (int i = 0; i < kBlock; ++i)
                x[i] = at + i < in.size() ? in[at + i] : 0.0f;
            mode->ProcessParams();
            mode->Process(x, y);
            for (int i = 0; i < kBlock && at + i < in.size(); ++i)
                out[at + i] = y[i];
        }
        return out;
    }

    const fw_dsp::MappedParam* rows;
    std::unique_ptr<float[]> work;
    std::unique_ptr<Mode> mode;
};

inline std::vector<float> Sine(double hz, double amplitude, std::size_t n)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / kRate));
    return v;
}

// Amplitude of the `hz` component of y[from..], by projection onto sine and
// cosine over whole periods where possible.
inline double ToneAmplitude(const std::vector<float>& y, double hz, std::size_t from)
{
    const double period = kRate / hz;
    std::size_t n = y.size() - from;
    const double periods = std::floor(static_cast<double>(n) / period);
    if (periods >= 1.0)
        n = static_cast<std::size_t>(std::lround(periods * period));
    double s = 0.0, c = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double ph = 2.0 * kPi * hz * static_cast<double>(from + i) / kRate;
        s += y[from + i] * std::sin(ph);
        c += y[from + i] * std::cos(ph);
    }
    return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(n);
}

// Gain of the mode for a sine of `hz`: settles for `settle` samples, then
// measures over `measure` samples.
template <class Mode>
double SineGain(Rig<Mode>& rig, double hz, double amplitude = 0.05, std::size_t settle = 19200,
                std::size_t measure = 19200)
{
    const std::vector<float> y = rig.Run(Sine(hz, amplitude, settle + measure));
    return ToneAmplitude(y, hz, settle) / amplitude;
}

inline double Db(double gain) { return 20.0 * std::log10(gain); }

inline bool AllFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

}  // namespace proc_test
