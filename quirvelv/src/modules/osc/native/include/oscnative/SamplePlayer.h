// Sample player: plays a region of the shared 16-bit sample (32,000 Hz, root
// pitch 261.6 Hz) forwards or backwards, optionally looping part of it. Two
// playback voices crossfade on restarts and loop turn-arounds.
//
// Region and loop points follow the window rules of SampleWindow (a region
// is never shorter than 959 samples, a loop point keeps 959 samples before
// the region end and 96 after its start). Every sample read is clamped to
// the data: a region that extends past a sample shorter than those minimums,
// or the interpolation partner of the last sample, reads the last sample
// itself instead of memory beyond it.
#pragma once

#include <cmath>
#include <cstdint>

#include "oscnative/NativeOscCommon.h"
#include "oscslot/OscKernels.h"

namespace Korvane::fw_dsp {

struct SampleParams {};

struct SamplePlaybackVoice {
    enum : std::uint8_t { kIdle = 0, kStarting = 1, kPlaying = 2, kEnding = 3, kEnteringLoop = 4 };

    float position = 0.0f;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t loopPoint = 0;
    std::uint16_t crossfade = 96;
    float gain = 0.0f;
    float curve = 0.0f;
    std::uint8_t state = kIdle;
    std::int32_t readIndex = 0;
    float fraction = 0.0f;
    bool backwards = false;
};

// The non-template part of the sample player's kernel (see SamplePlayer.cpp).
class SampleEngine {
public:
    static constexpr float kRootPitchFactor = 0.0012742099f;  // 1/784.8
    static constexpr std::uint16_t kLoopOffRaw = 652;

    // Region start S, end E and loop point P of the next start.
    std::int32_t RegionStart() const noexcept { return window.start; }
    std::int32_t RegionEnd() const noexcept { return window.end; }
    std::int32_t LoopPoint() const noexcept { return window.loopStart; }
    std::int32_t SampleCount() const noexcept { return window.SampleCount(); }

    void StopVoices() noexcept;
    // Data in; the region is recomputed from the stored controls.
    void SetSampleData(const void* data, std::uint32_t bytes) noexcept;
    void SetStart(float start) noexcept;
    void SetLength(float length) noexcept;
    void SetLoop(float loopPosition) noexcept;
    void SetLoopOn(bool on) noexcept { window.loopOn = on; }
    // One block of `n` samples into out (cleared first).
    void RenderBlock(float* out, int n) noexcept;

    const std::int16_t* data = nullptr;
    std::uint32_t dataBytes = 0;
    float increment = 0.0f;
    std::uint8_t startRequest = 0;
    SamplePlaybackVoice voices[2];
    // Region, loop point and the start, length and loop controls.
    SampleWindow window;

private:
    void AfterRegionChange() noexcept;
    void Start() noexcept;
    void EnterLoop(int voice) noexcept;
    void UpdateCrossfade(SamplePlaybackVoice& v) const noexcept;
    float Gain(const SamplePlaybackVoice& v) const noexcept;
    void Play(SamplePlaybackVoice& v, float* out, int n) noexcept;
    float ReadAt(std::int32_t index, float w) const noexcept;
};

template <int B, int R, int SR>
class Sample : public OscModule<B, R, 4>, public SampleParams, public SampleEngine {
    using Frame = OscModule<B, R, 4>;

public:
    explicit Sample(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::Sample))
    {
        SetPitch(440.0f, 69.0f);
    }

    void Init() noexcept override {}
    void SelectTables() noexcept {}
    void Reset() noexcept override { StopVoices(); }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(3))
            SetLoopOn(this->params_[3] >= 32766);
        if (this->IsParamChanged(2))
            SetLoop(this->Control(2));
        if (this->IsParamChanged(1))
            SetLength(this->Control(1));
        if (this->IsParamChanged(0))
            SetStart(this->Control(0));
    }

    void SetPitch(float hz, float note) noexcept override
    {
        Frame::SetPitch(hz, note);
        increment = hz * kRootPitchFactor;
    }
    void SetPhase(float) noexcept override {}
    // A note-off withdraws a start not yet served.
    void Trigger(bool on) noexcept override { startRequest = on ? 1 : 0; }

    void SetData(const void* p, std::uint32_t bytes) noexcept
    {
        SetSampleData(p, bytes);
        Trigger(true);
    }

    // Slot Param3 feeds the loop position (kernel 2) and the loop switch
    // (kernel 3); switching the loop on restarts playback.
    void SetSlotParam(int index, std::uint16_t v) noexcept
    {
        if (index == 0 || index == 1) {
            this->params_[index] = v;
            return;
        }
        if (index != 2)
            return;
        if (v < kLoopOffRaw) {
            this->params_[2] = 0;
            this->params_[3] = 0;
        } else {
            this->params_[2] = static_cast<std::uint16_t>(v - kLoopOffRaw);
            this->params_[3] = 32767;
            if (lastParam3 < kLoopOffRaw)
                startRequest = 1;
        }
        lastParam3 = v;
    }
    void SetSlotParamChanged(int index, bool changed) noexcept
    {
        if (index == 0 || index == 1) {
            this->SetParamChanged(index, changed);
        } else if (index == 2) {
            this->SetParamChanged(2, changed);
            this->SetParamChanged(3, changed);
        }
    }

    void Render(const float*, float* out) noexcept override { RenderBlock(out, B); }

    std::uint16_t lastParam3 = 0;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

template <int B, int R, int SR>
class QuirvSample : public QuirvMode<fw_dsp::Sample<B, R, SR>> {
public:
    using QuirvMode<fw_dsp::Sample<B, R, SR>>::QuirvMode;
};

}  // namespace Korvane::quirvel_main
