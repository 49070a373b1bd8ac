// Test support for the native oscillator types: a host that drives one mode
// the way an oscillator slot does, spectrum measurements, and memory whose
// neighbours are unmapped so a read past either end of the data faults.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "oscnative/NativeOscModes.h"

namespace oscnative_test {

using namespace Korvane::quirvel_main;

constexpr double kRate = 96000.0;
constexpr int kBlock = 32;

inline float NoteHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// One mode built from the native registry, driven like a slot drives it.
class ModeHost {
public:
    explicit ModeHost(OscModeId id) : id_(id)
    {
        RegisterNativeOscModes(registry_);
        const OscModeFactory& f = registry_.Get(id);
        storage_.reset(new std::max_align_t[f.bytes / sizeof(std::max_align_t) + 2]);
        module_ = f.construct(storage_.get(), f.descriptors);
        workBuffer_.reset(new std::max_align_t[16384 / sizeof(std::max_align_t)]);
    }
    ~ModeHost() { module_->~IQuirvModule(); }
    ModeHost(const ModeHost&) = delete;
    ModeHost& operator=(const ModeHost&) = delete;

    IQuirvModule& Module() { return *module_; }
    template <class T>
    T& As() { return dynamic_cast<T&>(*module_); }
    void* WorkBuffer() { return workBuffer_.get(); }

    // The slot's switch steps, then three slot parameters and a note.
    void Select(const void* data, std::uint32_t bytes, std::uint16_t p1, std::uint16_t p2, std::uint16_t p3,
                float note)
    {
        module_->SetActive(true);
        module_->SetBuffer(workBuffer_.get(), 16384);
        module_->SetData(data, bytes);
        module_->SetPhase(0.0f);
        module_->SelectTables();
        SetParams(p1, p2, p3);
        SetNote(note);
        module_->ProcessParams();
    }
    void SetParams(std::uint16_t p1, std::uint16_t p2, std::uint16_t p3)
    {
        const std::uint16_t p[3] = {p1, p2, p3};
        for (int i = 0; i < 3; ++i) {
            module_->SetParam(i, p[i]);
            module_->SetParamChanged(i, true);
        }
    }
    void SetNote(float note) { module_->SetPitch(NoteHz(note), note); }

    // `blocks` blocks, each after the slot's parameter pass.
    std::vector<float> Render(int blocks)
    {
        std::vector<float> out(static_cast<std::size_t>(blocks) * kBlock);
        for (int b = 0; b < blocks; ++b) {
            float* o = out.data() + static_cast<std::size_t>(b) * kBlock;
            module_->ProcessParams();
            module_->Process(o, o);
        }
        return out;
    }
    std::vector<float> RenderSeconds(double seconds) { return Render(static_cast<int>(seconds * kRate / kBlock) + 1); }

private:
    OscModeId id_;
    OscModeRegistry registry_;
    std::unique_ptr<std::max_align_t[]> storage_;
    std::unique_ptr<std::max_align_t[]> workBuffer_;
    IQuirvModule* module_ = nullptr;
};

// In-place radix-2 FFT.
inline void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Power spectrum (bins 0..n/2) of the first n samples from `offset`, with a
// four-term Blackman-Harris window; the mean is removed first.
inline std::vector<double> PowerSpectrum(const std::vector<float>& x, std::size_t offset, std::size_t n)
{
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        mean += x[offset + i];
    mean /= static_cast<double>(n);
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = (x[offset + i] - mean) * w;
    }
    Fft(a);
    std::vector<double> p(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        p[k] = std::norm(a[k]);
    return p;
}

// Frequency of the strongest spectral peak (parabolic interpolation of the
// log power around the largest bin), ignoring the lowest `minHz`.
inline double PeakFrequency(const std::vector<float>& x, std::size_t offset, std::size_t n, double minHz = 20.0)
{
    const auto p = PowerSpectrum(x, offset, n);
    const double binHz = kRate / static_cast<double>(n);
    std::size_t best = static_cast<std::size_t>(minHz / binHz) + 1;
    for (std::size_t k = best; k + 1 < p.size(); ++k)
        if (p[k] > p[best])
            best = k;
    const double a = std::log(p[best - 1] + 1e-300), b = std::log(p[best] + 1e-300), c = std::log(p[best + 1] + 1e-300);
    const double den = a - 2 * b + c;
    const double d = den != 0.0 ? 0.5 * (a - c) / den : 0.0;
    return (static_cast<double>(best) + d) * binHz;
}

// Share of the power (in dB) that lies away from the harmonics of f0: the
// aliases of a wave that is not band-limited.
inline double InharmonicPowerDb(const std::vector<float>& x, std::size_t offset, std::size_t n, double f0)
{
    const auto p = PowerSpectrum(x, offset, n);
    const double binHz = kRate / static_cast<double>(n);
    std::vector<bool> harmonic(p.size(), false);
    for (double f = f0; f < kRate / 2; f += f0) {
        const long c = std::lround(f / binHz);
        for (long k = c - 8; k <= c + 8; ++k)
            if (k >= 0 && k < static_cast<long>(p.size()))
                harmonic[static_cast<std::size_t>(k)] = true;
    }
    double total = 0.0, off = 0.0;
    for (std::size_t k = 6; k < p.size(); ++k) {
        total += p[k];
        if (!harmonic[k])
            off += p[k];
    }
    return 10.0 * std::log10(off / total + 1e-30);
}

inline double Rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double s = 0.0;
    for (std::size_t i = from; i < to; ++i)
        s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

inline bool AllFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// `bytes` of data placed between two unmapped pages: flush against the end
// (an over-read faults) or against the start (an under-read faults).
class GuardedData {
public:
    enum Placement { kAgainstEnd, kAgainstStart };

    GuardedData(std::size_t bytes, Placement placement) : bytes_(bytes)
    {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (bytes + page_ - 1) / page_ + 1;
        total_ = (dataPages + 2) * page_;
        base_ = static_cast<std::uint8_t*>(mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + total_ - page_, page_, PROT_NONE);
        // Keep 4-byte alignment for 32-bit wavetable samples.
        data_ = placement == kAgainstStart ? base_ + page_ : base_ + total_ - page_ - bytes;
    }
    ~GuardedData() { munmap(base_, total_); }
    GuardedData(const GuardedData&) = delete;
    GuardedData& operator=(const GuardedData&) = delete;

    void* Data() { return data_; }
    std::uint32_t Bytes() const { return static_cast<std::uint32_t>(bytes_); }

private:
    std::size_t bytes_, page_ = 0, total_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

// 16-bit sine of `hz` at 32,000 Hz, `count` samples, amplitude 0.9.
inline std::vector<std::int16_t> SineSample(double hz, std::size_t count)
{
    std::vector<std::int16_t> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<std::int16_t>(std::lround(29490.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 32000.0)));
    return s;
}

// Wavetable of `frames` frames whose difference reads as a sine: each frame
// holds -cos over its 512 samples at 24-bit resolution in the upper bytes.
inline std::vector<std::int32_t> SineWavetable(std::size_t frames)
{
    std::vector<std::int32_t> t(frames * 512);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t k = 0; k < 512; ++k)
            t[f * 512 + k] = static_cast<std::int32_t>(std::lround(-std::cos(2.0 * M_PI * static_cast<double>(k) / 512.0) * 8000000.0)) * 256;
    return t;
}

}  // namespace oscnative_test
