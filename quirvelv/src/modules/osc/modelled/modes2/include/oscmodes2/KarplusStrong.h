// Plucked string in 16-bit fixed point: an exciter at 48 kHz (a band-limited
// pluck burst plus a noise-fed comb that sustains while the gate is held)
// feeding a Karplus-Strong string at 96 kHz with a gliding delay, an in-loop
// one-pole low-pass and a decay control. Both delay lines live in the slot's
// work buffer (4,096 samples each).
#pragma once

#include <cstdint>

#include "oscmodelled/ModeledEngine.h"
#include "oscmodes2/Q15CoreKernel.h"
#include "oscslot/OscModule.h"

namespace Korvane::fw_dsp {

// Parameter group of the string mode (carries nothing).
struct KarplusStrongParams {};

// The kernel's state and its block routines, independent of the module frame.
struct KarplusStrongCore {
    static constexpr int kRing = 4096;                  // samples per delay line
    static constexpr std::uint32_t kBufferBytes = 2u * kRing * sizeof(std::int16_t);
    static constexpr int kTriggerBlocks = 17;           // silent blocks after a trigger
    // Notes below this one play at its frequency.
    static constexpr float kLowestNote = 18.25f;
    static constexpr float kLowestNoteHz = 23.124651f;
    // The lowest frequency whose string delay (96 kHz) still fits the ring
    // with the interpolation neighbour and the glide: 96000 / 4094 Hz. Notes
    // below it would read samples already overwritten and sound at a wrong
    // pitch, so they are raised to it.
    static constexpr float kLowestFrequency = 96000.0f / 4094.0f;

    // Derived controls (Q15), in the order brightness X, comb complement V,
    // burst amplitude A, burst width W, decay K, string brightness Y.
    enum Control { kX = 0, kV, kA, kW, kK, kY, kControls };

    float frequency = 440.0f;
    float previousFrequency = 440.0f;
    float note = 69.0f;
    std::int32_t countdown = 0;

    // Exciter (48 kHz).
    std::int32_t exWritePos = 0;   // samples since the last set-up (kept bounded)
    std::int32_t exPeriodLen = 0;
    float exInvPeriod = 0.0f;
    float exPeriod = 0.0f;
    float exBurstWidth = 1.0f;
    float exBurstAmp = 0.0f;
    std::int16_t* exLine = nullptr;
    std::int32_t exLastRead = 0;
    std::int32_t exLastFilter = 0;
    std::int32_t a1 = 0, b1 = 0;
    bool mute = false;
    std::int32_t exLastOut = 0;

    // String (96 kHz).
    std::int32_t stWritePos = 0;
    std::int16_t* stLine = nullptr;
    std::int32_t stSmoothed = 0;
    std::int32_t stFilter = 0;
    std::int32_t stLastOut = 0;
    std::int32_t a2 = 0, b2 = 0;

    std::int16_t controls[kControls] = {};
    std::int16_t previousControls[kControls] = {};

    // Work-buffer halves as the two delay lines (none when too small).
    void SetBuffer(void* buffer, std::uint32_t bytes) noexcept;
    void ClearControls() noexcept;
    // Raw parameter -> derived controls.
    void SetParam1(std::uint16_t raw) noexcept;
    void SetParam2(std::uint16_t raw) noexcept;
    void SetParam3(std::uint16_t raw) noexcept;
    void SetPitch(float hz, float midiNote) noexcept;
    void Trigger(bool on) noexcept;
    // 32 samples at 96 kHz.
    void Render(std::int16_t* out) noexcept;

private:
    void RenderExciter(std::int16_t* out32) noexcept;
    void RenderString(const std::int16_t* in32, std::int16_t* out32) noexcept;
    void StartNote() noexcept;
};

template <int Block, int Rate>
class KarplusStrong : public BufferedQ15CoreKernel<Block, Rate, KarplusStrongCore>, public KarplusStrongParams {
    using Frame = BufferedQ15CoreKernel<Block, Rate, KarplusStrongCore>;

    static_assert(Block == 32 && Rate == 96000, "the string kernel runs 32-sample blocks at 96 kHz");

public:
    using Frame::core;

    explicit KarplusStrong(const MappedParam* descriptors, float outputGain) noexcept : Frame(descriptors, outputGain)
    {
    }

    // Delay lines from the remembered buffer, controls cleared (the next
    // ProcessParams recomputes them).
    void Init() noexcept override { SelectTables(); }
    void SelectTables() noexcept
    {
        core.SetBuffer(this->buffer_, this->bytes_);
        core.ClearControls();
    }
    void ProcessParams() noexcept override { this->ForwardChangedParams(); }
    void SetPitch(float hz, float note) noexcept override
    {
        OscModule<Block, Rate, 3>::SetPitch(hz, note);
        core.SetPitch(hz, note);
    }
};

}  // namespace Korvane::fw_dsp
