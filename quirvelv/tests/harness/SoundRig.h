// A played engine as a host hears it: the engine library loaded and set up
// at one host rate, parameters set by the names the library reports, keys
// pressed and released, and the stereo output collected; with the signal
// measures the sound tests use (level, peak, fundamental, high-band energy).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "params/ParamRows.h"

namespace harness {

class SoundRig {
public:
    // Host blocks of 256 frames: not a multiple of any engine block, so the
    // re-buffering runs as it does in a host.
    static constexpr std::uint32_t kHostBlock = 256;
    // "MasterVolume" starts at -70 dB; this normalized value is 0 dB.
    static constexpr float kMasterVolumeUnity = 0.80132f;

    explicit SoundRig(float hostRate) : rate(hostRate)
    {
        library = std::make_unique<EngineLibrary>(QUIRVEL_PROCESSOR_LIBRARY);
        if (library->handle == nullptr)
            return;
        slot = std::make_unique<EngineSlot>(library->Find("GetProcessorFactory"));
        ok = slot->ok && slot->Setup(rate);
        left.assign(kHostBlock, 0.0f);
        right.assign(kHostBlock, 0.0f);
    }
    ~SoundRig()
    {
        slot.reset();
        library.reset();
    }
    SoundRig(const SoundRig&) = delete;
    SoundRig& operator=(const SoundRig&) = delete;

    // Engine id of a reported parameter name, -1 when the library has none.
    std::int32_t Id(const std::string& name) const
    {
        const auto it = slot->idByName.find(name);
        return it == slot->idByName.end() ? -1 : static_cast<std::int32_t>(it->second);
    }
    // Normalized value of step `value` of a stepped parameter with `count`
    // steps: the middle of the step's share of 0..1, safe from rounding.
    static float Stepped(int value, int count)
    {
        return (static_cast<float>(value) + 0.5f) / static_cast<float>(count);
    }
    // A plain patch to hear the voice: every parameter starts at its lowest
    // value, which for the bipolar ones (tunings, matrix and macro amounts,
    // filter envelope amount, pan) is full negative modulation, and the host
    // pitch bend starts fully down. Those go to their centre; the master
    // volume to 0 dB; oscillator 1 full, full sustain, shortest release,
    // filter open.
    bool SetPlainPatch()
    {
        using Korvane::Processor::RowShape;
        bool known = true;
        for (const auto& rows : {Korvane::Processor::SynthRows(), Korvane::Processor::CtrlRows(),
                                 Korvane::Processor::SettingsRows(), Korvane::Processor::FxRows(),
                                 Korvane::Processor::ShaperRows()})
            for (const auto& row : rows)
                if (row.shape == RowShape::Bipolar)
                    known &= Set(row.name, 0.5f);
        known &= Set("VST3_PitchBend", 0.5f);
        known &= Set("MasterVolume", kMasterVolumeUnity);
        known &= Set("Osc1_Volume", 1.0f);
        known &= Set("Env_Sustain", 1.0f);
        known &= Set("Env_Release", 0.0f);
        known &= Set("Vcf_Cutoff", 1.0f);
        return known;
    }

    // Queued for the next host block; false when the name is unknown.
    bool Set(const std::string& name, float normalized)
    {
        const std::int32_t id = Id(name);
        if (id < 0)
            return false;
        pending.parameters.push_back({id, 0, normalized});
        return true;
    }
    void NoteOn(std::uint8_t note, std::uint8_t velocity = 100) { pending.midi.push_back({0x90, note, velocity, 0, 3, 0}); }
    void NoteOff(std::uint8_t note) { pending.midi.push_back({0x80, note, 0, 0, 3, 0}); }

    // Renders whole host blocks covering `seconds`; the output is appended to
    // outL / outR when given.
    void Render(double seconds, std::vector<float>* outL = nullptr, std::vector<float>* outR = nullptr)
    {
        const auto frames = static_cast<std::uint64_t>(seconds * rate);
        for (std::uint64_t done = 0; done < frames; done += kHostBlock) {
            slot->ProcessHostBlock(left.data(), right.data(), kHostBlock, pending);
            pending = EngineSlot::HostEvents{};
            if (outL != nullptr)
                outL->insert(outL->end(), left.begin(), left.end());
            if (outR != nullptr)
                outR->insert(outR->end(), right.begin(), right.end());
        }
    }

    float rate;
    bool ok = false;
    std::unique_ptr<EngineLibrary> library;
    std::unique_ptr<EngineSlot> slot;
    EngineSlot::HostEvents pending;
    std::vector<float> left, right;
};

// --- signal measures --------------------------------------------------------

inline double Rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    if (from >= to)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

inline float Peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

inline bool AllFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// Fundamental in Hz of a steady periodic stretch, 60 Hz to 1 kHz: the first
// lag whose normalized autocorrelation peaks above 0.8, refined by a
// parabola through its neighbours. 0 when no lag qualifies.
inline double Fundamental(const std::vector<float>& x, std::size_t from, std::size_t length, double rate)
{
    const auto minLag = static_cast<std::size_t>(rate / 1000.0);
    const auto maxLag = static_cast<std::size_t>(rate / 60.0) + 2;
    if (from + length + maxLag + 1 > x.size())
        return 0.0;
    auto correlation = [&](std::size_t lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = from; i < from + length; ++i) {
            xy += static_cast<double>(x[i]) * x[i + lag];
            xx += static_cast<double>(x[i]) * x[i];
            yy += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
    };
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
        r[lag] = correlation(lag);
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
        if (r[lag] > 0.8 && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denominator = a - 2.0 * b + c;
            const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return rate / (static_cast<double>(lag) + shift);
        }
    }
    return 0.0;
}

// Energy of the second difference (a +12 dB per octave slope): grows with
// the share of high partials; compared only between renders at one rate.
inline double HighBandEnergy(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    to = std::min(to, x.size());
    double sum = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 2); i < to; ++i) {
        const double d = static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2];
        sum += d * d;
    }
    return sum;
}

}  // namespace harness
