// Common pieces of the modelled oscillator engines: the engine interface, the
// inputs record the adapter hands every engine, the allocator of scratch
// memory inside the slot's work buffer, the pitch helpers at 48 kHz, the
// output limiter and the two block converters (2x linear upsampling,
// signed 16-bit to float).
#pragma once

#include <cstddef>
#include <cstdint>

#include "oscslot/EnginePitch.h"
#include "voicesupport/VoiceSupport.h"

namespace Korvane::modeled {

// Inputs of one engine render. The order of the fields is fixed.
struct ModeledEngineInputs {
    // Bit 0: rising edge of a note (1 for exactly one block per request).
    // Bit 1 (the value 2): free-running request, read by the speech and modal
    // engines; the adapter never sets it.
    std::int32_t trigger = 0;
    float note = 0.0f;    // MIDI note number
    float param2 = 0.0f;  // raw x 16385 / 2^30 (full scale 1.0000458)
    float param3 = 0.0f;
    float param1 = 0.0f;
    float accent = 0.0f;
};

// Hands out pieces of a caller-owned buffer (the slot's work buffer). Pieces
// start on 16-byte boundaries; a request that does not fit gets null. Never
// frees: Reset starts over at the beginning of the buffer.
class WorkBufferAllocator {
public:
    void Reset(void* buffer, std::size_t bytes) noexcept
    {
        start_ = static_cast<std::uint8_t*>(buffer);
        current_ = start_;
        total_ = buffer != nullptr ? bytes : 0;
        free_ = total_;
    }

    // `bytes` bytes, 16-byte aligned, or null when they do not fit.
    void* Allocate(std::size_t bytes) noexcept
    {
        if (current_ == nullptr)
            return nullptr;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(current_);
        const std::size_t pad = static_cast<std::size_t>((16u - (at & 15u)) & 15u);
        if (pad > free_ || bytes > free_ - pad)
            return nullptr;
        std::uint8_t* p = current_ + pad;
        current_ = p + bytes;
        free_ -= pad + bytes;
        return p;
    }

    template <class T>
    T* AllocateArray(std::size_t count) noexcept
    {
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }

    std::size_t BytesFree() const noexcept { return free_; }
    std::size_t BytesTotal() const noexcept { return total_; }
    const void* Start() const noexcept { return start_; }

private:
    std::uint8_t* current_ = nullptr;
    std::uint8_t* start_ = nullptr;
    std::size_t free_ = 0;
    std::size_t total_ = 0;
};

// Abstract engine: renders at 48 kHz, 16 samples per voice block.
class Engine {
public:
    // Fixed state, and the scratch memory the engine needs taken from
    // `allocator` (an engine whose request does not fit gets none and must
    // then render silence rather than touch memory it does not have).
    virtual void Init(WorkBufferAllocator* allocator) noexcept = 0;
    // Re-derives constant-only tables (nothing for most engines).
    virtual void Reset() noexcept = 0;
    // `size` samples into `out`. `aux` is a second output the adapter discards.
    // `enveloped` points at the adapter's enveloped flag (only the speech
    // engine writes it).
    virtual void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                        std::uint8_t* enveloped) noexcept = 0;
    // Restarts the phases where that matters (nothing in the system calls it).
    virtual void ResetPhase() noexcept {}

protected:
    // An engine lives and ends as a member of its oscillator: never deleted
    // through this base.
    ~Engine() = default;
};

// 2^(s/12) from the same two tables: whole semitones from the coarse table,
// the fraction in 1/256 steps. `s` is limited to [-128, 127].
float SemitoneRatio(float semitones) noexcept;

// x limited to [lo, hi]; a value that is not a number lands on the lower
// limit.
inline float ClampNanLow(float x, float lo, float hi) noexcept
{
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}

// Residual of a slope change (integrated band-limited ramp) at the fraction
// x of the sample after the change.
inline float SlopeResidual(float x) noexcept
{
    const float x2 = x * x;
    return 0.1875f - 0.5f * x + 0.375f * x2 - 0.0625f * x2 * x2;
}

// The 1,024-step sine period (sin(2 pi i / 1024), with at least the wrap
// sample after it) shared by the FM, grain and speech engines.
inline const float* SineTable1024() noexcept { return GetEnginePitchTables().sine.data(); }

// Output limiter of the speech and modal models: the voice's soft limiter
// (SoftLimit16) with its peak follower resting at 0.5.
struct OutputLimiter {
    float peak = 0.5f;

    void Reset() noexcept { peak = 0.5f; }
    void Process(float* block, std::size_t size, float preGain) noexcept
    {
        quirvel_main::SoftLimit(peak, preGain, block, size, 0.5f);
    }
};

// 2x linear interpolation of `half` samples into 2 x `half`: with p the last
// sample of the previous block, y[0] = (p + o[0])/2, y[1] = o[0],
// y[2k] = (o[k-1] + o[k])/2, y[2k+1] = o[k]; p becomes the last input sample.
inline void UpsampleLinear2x(const float* o, std::size_t half, float* y, float& previous) noexcept
{
    float p = previous;
    for (std::size_t k = 0; k < half; ++k) {
        y[2 * k] = (p + o[k]) * 0.5f;
        y[2 * k + 1] = o[k];
        p = o[k];
    }
    previous = p;
}

// Signed 16-bit samples to float, x 32769 / 2^30 (the single-precision value
// of 1/32767). All inputs are read before any output is written, so `in` and
// `out` may overlap.
inline constexpr float kQ15ToFloat = 32769.0f / 1073741824.0f;

template <std::size_t N>
inline void ConvertQ15ToFloat(const std::int16_t* in, float* out) noexcept
{
    std::int16_t copy[N];
    for (std::size_t i = 0; i < N; ++i)
        copy[i] = in[i];
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<float>(copy[i]) * kQ15ToFloat;
}

}  // namespace Korvane::modeled
