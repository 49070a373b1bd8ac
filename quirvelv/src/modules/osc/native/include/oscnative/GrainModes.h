// Granular oscillator types over the shared grain engine (GranularBase):
// cloud, hit, frozen, skan, particle, lick and raster. Each type decides what
// its parameters control and, through its new-grain hook, how every new grain
// is randomised. Grain records live at the start of the slot's work buffer.
//
// Engine fields as the types use them: `pitch` pitch ratio (frequency /
// 261.6), `density` grain-rate tracking factor, `spawnAccumulator` grain
// clock, `rate` period in milliseconds, `duration` grain size as a multiple
// of the period, `windowSkew` envelope parameter, `position` start sample,
// `offsetStep` scan speed, `spread` position jitter, `pitchFactor` pitch
// jitter, `lengthFactor` density jitter, `lengthOffset` size jitter.
#pragma once

#include <cmath>
#include <cstdint>
#include <new>

#include "oscnative/NativeOscCommon.h"
#include "oscslot/GranularBase.h"

namespace Korvane::fw_dsp {

struct GrainCloudParams {};
struct GrainHitParams {};
struct GrainFrozenParams {};
struct GrainSkanParams {};
struct GrainParticleParams {};
struct GrainLickParams {};
struct GrainRasterParams {};

// Common frame of the granular kernels: K grains, N kernel parameters.
template <int B, int R, int SR, int K, int N>
class GrainKernel : public GranularBase<B, R, SR, K>, public OscModule<B, R, N> {
    using Engine = GranularBase<B, R, SR, K>;
    using Frame = OscModule<B, R, N>;

public:
    static constexpr float kRootPitchFactor = 0.0038226298f;  // 1/261.6
    enum Tracking : std::uint8_t { kTrackNone = 0, kTrackSqrt = 1, kTrackLinear = 2 };

    GrainKernel(const MappedParam* d, quirvel_main::OscModeId id, std::uint8_t envelope, std::uint8_t tracking,
                bool hold) noexcept
        : Frame(d, quirvel_main::OscModeGain(id)), trackingMode(tracking)
    {
        this->windowShape = envelope;
        this->holdOnRetrigger = hold;
        this->fixedDuration = false;
        SetPitch(440.0f, 69.0f);
    }

    void Init() noexcept override {}
    void Reset() noexcept override {}
    void SelectTables() noexcept {}

    void SetPitch(float hz, float note) noexcept override
    {
        Frame::SetPitch(hz, note);
        const float ratio = hz * kRootPitchFactor;
        this->pitch = ratio;
        this->density = trackingMode == kTrackSqrt ? std::sqrt(ratio) : (trackingMode == kTrackLinear ? ratio : 1.0f);
    }
    void SetPhase(float p) noexcept override { this->spawnAccumulator = p; }
    void Trigger(bool on) noexcept override { this->retrigger = on; }

    // Grain records at the start of the buffer (zeroed, all free); a buffer
    // too small leaves the engine without records (silent). The random
    // sequence restarts from the buffer's address.
    void SetBuffer(void* p, std::uint32_t bytes) noexcept override
    {
        const bool fits = p != nullptr && bytes >= K * sizeof(Grain) &&
                          reinterpret_cast<std::uintptr_t>(p) % alignof(Grain) == 0;
        Grain* g = static_cast<Grain*>(p);
        for (int i = 0; i < K; ++i)
            this->grains[i] = fits ? ::new (static_cast<void*>(g + i)) Grain{} : nullptr;
        randomState = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    }

    void SetData(const void* p, std::uint32_t bytes) noexcept
    {
        this->SetSampleData(static_cast<const std::int16_t*>(p), p != nullptr ? bytes / 2u : 0u);
        UpdateStart();
        Trigger(true);
    }

    void Render(const float*, float* out) noexcept override
    {
        for (int i = 0; i < B; ++i)
            out[i] = 0.0f;
        this->RenderGrains(out);
    }

    // Start sample from the start control: trunc(control x sample count).
    void UpdateStart() noexcept
    {
        const float s = startControl * static_cast<float>(this->sampleCount);
        this->position = s > 0.0f ? static_cast<std::uint32_t>(s) : 0u;
    }
    void SetStartControl(float v) noexcept
    {
        startControl = v;
        UpdateStart();
    }

    // u[k] = k-th successor / 2^32 and r[k] the successor itself, k = 1..n;
    // the n-th successor becomes the state.
    void Draw(int n, float* u, std::uint32_t* r) noexcept
    {
        std::uint32_t x = randomState;
        for (int k = 1; k <= n; ++k) {
            x = GrainLcg(x);
            r[k] = x;
            u[k] = static_cast<float>(x) * 2.3283064e-10f;
        }
        randomState = x;
    }

    // Raw defaults, a full parameter pass: the starting state of a type's
    // controls before the slot sends its parameters.
    template <class Self>
    static void InitialParamPass(Self& self) noexcept
    {
        self.LoadDefaultParams();
        self.SetAllParamsChanged();
        self.Self::ProcessParams();
        self.ClearParamsChanged();
    }

    std::uint8_t trackingMode = kTrackNone;
    float startControl = 0.0f;
    std::uint32_t randomState = 0;
};

// A granular kernel whose slot parameters 0 and 1 are its kernel parameters
// 0 and 1 and whose slot parameter 2 sets kernel parameters 2 .. N-1 at once.
template <int B, int R, int SR, int K, int N>
class GrainTailKernel : public GrainKernel<B, R, SR, K, N> {
public:
    using GrainKernel<B, R, SR, K, N>::GrainKernel;

    void SetSlotParam(int index, std::uint16_t v) noexcept
    {
        if (index == 0 || index == 1) {
            this->params_[index] = v;
        } else if (index == 2) {
            for (int k = 2; k < N; ++k)
                this->params_[k] = v;
        }
    }
    void SetSlotParamChanged(int index, bool on) noexcept
    {
        if (index == 0 || index == 1) {
            this->SetParamChanged(index, on);
        } else if (index == 2) {
            for (int k = 2; k < N; ++k)
                this->SetParamChanged(k, on);
        }
    }
};

// Cloud: chaos jitters position, pitch and density; grain rate follows the
// square root of the pitch; grains hold at the note start.
template <int B, int R, int SR>
class GrainCloud : public GrainTailKernel<B, R, SR, 3, 4>, public GrainCloudParams {
    using Base = GrainTailKernel<B, R, SR, 3, 4>;

public:
    explicit GrainCloud(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeId::GrainCloud, 0, Base::kTrackSqrt, true)
    {
        Base::InitialParamPass(*this);
    }
    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            this->SetStartControl(this->Control(0));
        if (this->IsParamChanged(1))
            this->rate = this->Control(1);
        if (this->IsParamChanged(2))
            this->duration = this->Control(2);
        if (this->IsParamChanged(3)) {
            const float c = this->Control(3);
            positionDepth = 0.6f * c;
            pitchDepth = 0.5f * c;
            densityDepth = 2.0f * c - c * c;
        }
    }
    void NewGrain() noexcept override
    {
        float u[6];
        std::uint32_t r[6];
        this->Draw(5, u, r);
        this->spread = (2.0f * u[1] - 1.0f) * positionDepth;
        this->pitchFactor = 1.0f + (u[2] - u[3]) * pitchDepth * 0.057939947f;
        this->lengthFactor = 1.0f / ((u[4] - u[5]) * densityDepth * 0.8f + 1.0f);
    }

    float positionDepth = 0.0f, pitchDepth = 0.0f, densityDepth = 0.0f;
};

// Hit: no randomisation; attack and linear decay envelope.
template <int B, int R, int SR>
class GrainHit : public GrainTailKernel<B, R, SR, 3, 4>, public GrainHitParams {
    using Base = GrainTailKernel<B, R, SR, 3, 4>;

public:
    explicit GrainHit(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeId::GrainHit, 1, Base::kTrackNone, false)
    {
        Base::InitialParamPass(*this);
    }
    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            this->SetStartControl(this->Control(0));
        if (this->IsParamChanged(1))
            this->rate = this->Control(1);
        if (this->IsParamChanged(2))
            this->duration = this->Control(2);
        if (this->IsParamChanged(3))
            this->windowSkew = this->Control(3);
    }
};

// Frozen: a fixed 31.25 ms period, spread jitters the position.
template <int B, int R, int SR>
class GrainFrozen : public GrainKernel<B, R, SR, 4, 3>, public GrainFrozenParams {
    using Base = GrainKernel<B, R, SR, 4, 3>;

public:
    explicit GrainFrozen(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeId::GrainFrozen, 4, Base::kTrackNone, true)
    {
        this->rate = 31.25f;
        this->windowSkew = 0.5f;
        Base::InitialParamPass(*this);
    }
    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            this->SetStartControl(this->Control(0));
        if (this->IsParamChanged(1))
            this->duration = this->Control(1);
        if (this->IsParamChanged(2))
            spreadAmount = this->Control(2);
    }
    void NewGrain() noexcept override
    {
        float u[5];
        std::uint32_t r[5];
        this->Draw(4, u, r);
        this->spread = (1.9f * u[1] - 0.95f) * spreadAmount;
        this->lengthFactor = 1.0f / ((u[2] - u[3]) * 0.28525f + 1.0f);
        this->pitchFactor = static_cast<float>(r[4]) * 7.2596096e-13f + 0.998442f;
    }

    float spreadAmount = 0.0f;
};

// Skan: scans through the sample at a set speed; grain rate follows the pitch.
template <int B, int R, int SR>
class GrainSkan : public GrainTailKernel<B, R, SR, 4, 5>, public GrainSkanParams {
    using Base = GrainTailKernel<B, R, SR, 4, 5>;

public:
    explicit GrainSkan(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeId::GrainSkan, 4, Base::kTrackLinear, true)
    {
        this->rate = 66.666664f;
        Base::InitialParamPass(*this);
    }
    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            this->SetStartControl(this->Control(0));
        if (this->IsParamChanged(1))
            this->offsetStep = this->Control(1);
        if (this->IsParamChanged(2)) {
            const float c = this->Control(2);
            pitchDepth = c;
            densityDepth = 0.68f * c;
            amplitudeDepth = 0.44f * c * c * c;
            positionDepth = 0.128f * c * c * c;
        }
        if (this->IsParamChanged(3))
            this->duration = this->Control(3);
        if (this->IsParamChanged(4))
            this->windowSkew = this->Control(4);
    }
    void NewGrain() noexcept override
    {
        float u[6];
        std::uint32_t r[6];
        this->Draw(5, u, r);
        this->spread = (2.0f * u[1] - 1.0f) * positionDepth;
        this->lengthFactor = 1.0f / ((u[2] - u[3]) * densityDepth * 0.815f + 1.0f);
        this->amplitude = 1.0f - u[4] * amplitudeDepth;
        this->pitchFactor = 1.0f + (static_cast<float>(r[5]) * 5.4693305e-11f - 0.11745298f) * pitchDepth;
    }

    float pitchDepth = 0.0f, densityDepth = 0.0f, amplitudeDepth = 0.0f, positionDepth = 0.0f;
};

// Particle: short triangle grains with jittered position, density, pitch,
// amplitude and size.
template <int B, int R, int SR>
class GrainParticle : public GrainTailKernel<B, R, SR, 4, 5>, public GrainParticleParams {
    using Base = GrainTailKernel<B, R, SR, 4, 5>;

public:
    explicit GrainParticle(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeId::GrainParticle, 2, Base::kTrackNone, false)
    {
        this->duration = 1.0f;
        Base::InitialParamPass(*this);
    }
    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            this->SetStartControl(this->Control(0));
        if (this->IsParamChanged(1)) {
            const float perSecond = this->Control(1);
            if (perSecond > 0.0f)
                this->rate = 1000.0f / perSecond;
        }
        if (this->IsParamChanged(2))
            this->duration = this->Control(2);
        if (this->IsParamChanged(3)) {
            const float c = this->Control(3);
            positionDepth = 0.72f * c + 0.08f;
            densityDepth = 0.4f * c;
            pitchDepth = c;
            amplitudeDepth = 0.34f * c;
            sizeDepth = 0.1f * c;
        }
        if (this->IsParamChanged(4))
            this->windowSkew = this->Control(4);
    }
    void NewGrain() noexcept override
    {
        float u[8];
        std::uint32_t r[8];
        this->Draw(7, u, r);
        this->spread = (2.0f * u[1] - 1.0f) * positionDepth;
        this->lengthFactor = 1.0f / ((u[2] - u[3]) * densityDepth * 0.815f + 1.0f);
        this->amplitude = 1.0f - u[4] * amplitudeDepth;
        this->lengthOffset = (u[6] - 0.3f) * sizeDepth * 3.0f * u[5];
        this->pitchFactor = 1.0f + (static_cast<float>(r[7]) * 2.4928526e-10f - 0.535336f) * pitchDepth;
    }

    float positionDepth = 0.08f, densityDepth = 0.0f, pitchDepth = 0.0f, amplitudeDepth = 0.0f, sizeDepth = 0.0f;
};

// Lick: plateau grains at a tempo-derived period (kernel parameter 3, the
// engine's tempo input, not fed by the slot, starts at its default of 120 BPM).
template <int B, int R, int SR>
class GrainLick : public GrainKernel<B, R, SR, 3, 4>, public GrainLickParams {
    using Base = GrainKernel<B, R, SR, 3, 4>;

public:
    static constexpr int kTempoParam = 3;

    explicit GrainLick(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeId::GrainLick, 5, Base::kTrackNone, false)
    {
        this->rate = 125.00001f;
        this->windowSkew = 0.5f;
        Base::InitialParamPass(*this);
    }
    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            this->SetStartControl(this->Control(0));
        if (this->IsParamChanged(1))
            this->duration = this->Control(1);
        if (this->IsParamChanged(2)) {
            const float c = this->Control(2);
            pitchDepth = c;
            sizeDepth = 0.91f * c * c;
            amplitudeCut = 0.5f * c;
            positionDepth = 0.30719998f * c * c * c;
        }
        if (this->IsParamChanged(3)) {
            const float tempo = this->Control(3);
            if (tempo > 0.0f)
                this->rate = 15000.0f / tempo;
        }
    }
    void NewGrain() noexcept override
    {
        float u[6];
        std::uint32_t r[6];
        this->Draw(5, u, r);
        this->spread = (2.0f * u[1] - 1.0f) * positionDepth;
        this->amplitude = (1.0f - amplitudeCut) * u[2];
        this->lengthOffset = (u[4] - 0.3f) * sizeDepth * 3.0f * u[3];
        this->pitchFactor = 1.0f + (static_cast<float>(r[5]) * 1.4500623e-12f - 0.003113985f) * pitchDepth;
    }

    float pitchDepth = 0.0f, sizeDepth = 0.0f, amplitudeCut = 0.0f, positionDepth = 0.0f;
};

// Raster: grains on a tempo grid (period 60000 / (tempo x multiplier)); the
// tempo (kernel parameter 4, the engine's tempo input) is not fed by the slot
// and starts at 120 BPM.
template <int B, int R, int SR>
class GrainRaster : public GrainKernel<B, R, SR, 3, 5>, public GrainRasterParams {
    using Base = GrainKernel<B, R, SR, 3, 5>;

public:
    static constexpr int kTempoParam = 4;
    static constexpr float kMultipliers[5] = {0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

    explicit GrainRaster(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeId::GrainRaster, 4, Base::kTrackNone, false)
    {
        this->rate = 125.00001f;
        this->duration = 2.18f;
        Base::InitialParamPass(*this);
    }
    static int MultiplierIndex(std::uint16_t raw) noexcept
    {
        return static_cast<int>((5u * static_cast<std::uint32_t>(raw) + 2u) >> 16);
    }
    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            this->SetStartControl(this->Control(0));
        if (this->IsParamChanged(2)) {
            const float c = this->Control(2);
            positionDepth = 0.38784f * c;
            pitchDepth = c;
            amplitudeDepth = 0.1f * c * c * c;
        }
        if (this->IsParamChanged(3))
            this->windowSkew = this->Control(3);
        if (this->IsParamChanged(1) || this->IsParamChanged(4)) {
            multiplier = kMultipliers[MultiplierIndex(this->params_[1])];
            const float tempo = this->Control(4);
            if (tempo > 0.0f)
                this->rate = 60000.0f / (tempo * multiplier);
        }
    }
    void NewGrain() noexcept override
    {
        float u[4];
        std::uint32_t r[4];
        this->Draw(3, u, r);
        this->spread = (2.0f * u[1] - 1.0f) * positionDepth;
        this->amplitude = 1.0f - u[2] * amplitudeDepth;
        this->pitchFactor = 1.0f + (static_cast<float>(r[3]) * 4.838352e-13f - 0.0010390282f) * pitchDepth;
    }
    void SetSlotParam(int index, std::uint16_t v) noexcept
    {
        if (index == 0 || index == 2)
            this->params_[index] = v;
        else if (index == 1)
            this->params_[1] = this->params_[3] = v;
    }
    void SetSlotParamChanged(int index, bool on) noexcept
    {
        if (index == 0 || index == 2) {
            this->SetParamChanged(index, on);
        } else if (index == 1) {
            this->SetParamChanged(1, on);
            this->SetParamChanged(3, on);
        }
    }

    float multiplier = 1.0f;
    float positionDepth = 0.0f, pitchDepth = 0.0f, amplitudeDepth = 0.0f;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

#define QV_GRAIN_MODE(Name)                                                            \
    template <int B, int R, int SR>                                                    \
    class Quirv##Name : public QuirvMode<fw_dsp::Name<B, R, SR>> {                     \
    public:                                                                            \
        using QuirvMode<fw_dsp::Name<B, R, SR>>::QuirvMode;                            \
    };
QV_GRAIN_MODE(GrainCloud)
QV_GRAIN_MODE(GrainHit)
QV_GRAIN_MODE(GrainFrozen)
QV_GRAIN_MODE(GrainSkan)
QV_GRAIN_MODE(GrainParticle)
QV_GRAIN_MODE(GrainLick)
QV_GRAIN_MODE(GrainRaster)
#undef QV_GRAIN_MODE

}  // namespace Korvane::quirvel_main
