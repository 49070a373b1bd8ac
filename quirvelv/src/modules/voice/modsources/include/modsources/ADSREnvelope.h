#pragma once
// Attack-decay-sustain-release envelope in fixed point: the level is Q31,
// the output Q15. Every stage is the same one-pole recursion toward a target
// beyond the stage's end point; pole and target come from curve tables
// indexed by a 15-bit time index, so a stage's duration depends only on its
// index (about 3 x 10^(0.04 x entry) ticks for entry = index >> 8) and the
// curve table only sets its shape.

#include <cstdint>

#include "mapping/Mappings.h"
#include "voicematrix/BaseModule.h"

namespace Korvane::fw_dsp {

// Operations of a curve table, in the order the envelope uses them. Tables
// are read with linear interpolation from a 15-bit index n: entry
// (n >> 8) & 0x7F, fraction (n & 0xFF) / 256.
class IADSRTable
{
public:
    virtual ~IADSRTable() = default;
    // pole = A(n); offset = (T + 2^31) x (2^31 - pole), unsigned 32-bit factors.
    virtual void AttackCoefficient(std::int32_t n, std::int64_t& pole, std::int64_t& offset) const noexcept = 0;
    // pole = D(g); offset = ((sustain << 16) - E(g)) x (2^31 - pole), g shaped.
    virtual void DecayCoefficient(std::int32_t n, std::int32_t shape, std::int32_t counter, std::int32_t k1,
                           std::int32_t k2, std::int32_t sustain, std::int64_t& pole,
                           std::int64_t& offset) const noexcept = 0;
    // As DecayCoefficient with target 0: offset = -E(g) x (2^31 - pole).
    virtual void ReleaseCoefficient(std::int32_t n, std::int32_t shape, std::int32_t counter, std::int32_t k1,
                             std::int32_t k2, std::int64_t& pole, std::int64_t& offset) const noexcept = 0;
    // 32-segment piecewise-linear map of a 15-bit value.
    virtual std::int32_t TimeCurve(std::int32_t u) const noexcept = 0;
    // Level curve F(n), Q15, read like the pole tables; `fraction` gets the
    // interpolation fraction n & 0xFF.
    virtual std::int32_t LevelCurve(std::int32_t n, std::int32_t& fraction) const noexcept = 0;
    virtual std::int32_t FixedValue1() const noexcept = 0;
    virtual std::int32_t FixedValue2() const noexcept = 0;
    virtual std::int32_t FixedValue3() const noexcept = 0;
};

// The contents of one curve table: 128 entries (plus a copy of the last, so
// that interpolation never leaves the table).
struct ADSRCurveData
{
    static constexpr int kEntries = 129;
    std::int64_t attackPole[kEntries] = {};   // A, Q31
    std::int64_t decayPole[kEntries] = {};    // D, Q31
    std::int64_t targetOffset[kEntries] = {}; // E, Q31
    std::int32_t shapeAmount[kEntries] = {};  // F
    std::int64_t attackTarget = 0;            // T, Q31
    std::int32_t warp[33] = {};
    std::int32_t k1 = 0;
    std::int32_t k2 = 0;
    std::int32_t k3 = 0;
};

// Fills `data` with curve table `type` (0 or 1).
void BuildADSRCurveData(int type, ADSRCurveData& data) noexcept;

// Shaped time index of the decay and release stages, 16-bit saturating:
// early in a stage (counter high) the index is shortened by up to the shape
// amount, which steepens the start of the curve.
std::int32_t ADSRShapedIndex(std::int32_t n, std::int32_t shape, std::int32_t counter, std::int32_t k1,
                             std::int32_t k2) noexcept;

// Saturation to the signed 16-bit range.
constexpr std::int32_t Sat16(std::int64_t v) noexcept
{
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : static_cast<std::int32_t>(v));
}

template <int Type, int IndexBits, int EntryBits, int Rate>
class ADSRTableCurves final : public IADSRTable
{
    static_assert(IndexBits == 15 && EntryBits == 7 && Rate == 3000, "the tables are built for 3000 Hz");
    static_assert(Type == 0 || Type == 1, "two curve tables");

public:
    ADSRTableCurves() noexcept { BuildADSRCurveData(Type, data_); }

    void AttackCoefficient(std::int32_t n, std::int64_t& pole, std::int64_t& offset) const noexcept override
    {
        pole = Interp(data_.attackPole, n);
        const std::uint64_t target = static_cast<std::uint32_t>(data_.attackTarget + 2147483648LL);
        const std::uint64_t rest = static_cast<std::uint32_t>(2147483648LL - pole);
        offset = static_cast<std::int64_t>(target * rest);
    }
    void DecayCoefficient(std::int32_t n, std::int32_t shape, std::int32_t counter, std::int32_t k1, std::int32_t k2,
                   std::int32_t sustain, std::int64_t& pole, std::int64_t& offset) const noexcept override
    {
        const std::int32_t g = ADSRShapedIndex(n, shape, counter, k1, k2);
        pole = Interp(data_.decayPole, g);
        offset = ((static_cast<std::int64_t>(sustain) << 16) - Interp(data_.targetOffset, g)) * (2147483648LL - pole);
    }
    void ReleaseCoefficient(std::int32_t n, std::int32_t shape, std::int32_t counter, std::int32_t k1, std::int32_t k2,
                     std::int64_t& pole, std::int64_t& offset) const noexcept override
    {
        const std::int32_t g = ADSRShapedIndex(n, shape, counter, k1, k2);
        pole = Interp(data_.decayPole, g);
        offset = -Interp(data_.targetOffset, g) * (2147483648LL - pole);
    }
    std::int32_t TimeCurve(std::int32_t u) const noexcept override
    {
        const std::int32_t e = (u >> 10) & 31;
        const std::int32_t f = u & 0x3FF;
        return data_.warp[e] + (((data_.warp[e + 1] - data_.warp[e]) * f) >> 10);
    }
    std::int32_t LevelCurve(std::int32_t n, std::int32_t& fraction) const noexcept override
    {
        fraction = n & 0xFF;
        return static_cast<std::int32_t>(Interp(data_.shapeAmount, n));
    }
    std::int32_t FixedValue1() const noexcept override { return data_.k1; }
    std::int32_t FixedValue2() const noexcept override { return data_.k2; }
    std::int32_t FixedValue3() const noexcept override { return data_.k3; }

    const ADSRCurveData& Data() const noexcept { return data_; }

private:
    template <class V>
    static std::int64_t Interp(const V* v, std::int32_t n) noexcept
    {
        const std::int32_t i = (n >> 8) & 0x7F;
        const std::int64_t frac = n & 0xFF;
        const std::int64_t a = v[i];
        const std::int64_t b = v[i + 1];
        return a + (((b - a) * frac) >> 8);
    }

    ADSRCurveData data_;
};

struct ADSREnvelopeParams
{
    enum : int {
        kAttack = 0,        // index trunc(x^0.68 x 27546)
        kDecay = 1,         // warp(trunc(x x 28900))
        kSustain = 2,       // trunc(x x 32767), Q15
        kRelease = 3,       // warp(trunc(x x 26587.8 + 2312.2))
        kAttackCurve = 4,   // (2 raw) >> 16: curve table 0 or 1
        kDecayCurve = 5,
        kReleaseCurve = 6,
        kLegato = 7,        // (2 raw) >> 16 = 1
        kKeepLevel = 8,     // (2 raw) >> 16 = 1
        kADSRParamCount = 9,
    };
    // Descriptors: attack linear 0 .. 27546, decay 0 .. 28900, sustain
    // 0 .. 32767, release 2312.2 .. 28900, the rest linear 0 .. 1.
    static const MappedParam* DefaultDescriptors() noexcept;
};

enum class ADSRStage : std::uint8_t { Idle = 0, Full = 1, Attack = 2, Decay = 3, Sustain = 4, Release = 5, Restart = 6 };

// The envelope's logic, independent of the tick rate of its tables.
class ADSREnvelopeCore : public BaseModule<1, 1, 1, 9, float>, public ADSREnvelopeParams
{
public:
    static constexpr std::int32_t kFullLevel = 2147483647;
    static constexpr std::int16_t kFullOutput = 0x7FFF;
    // Indices at or below these show full output at once (attack) or end
    // the stage on its first tick (decay, release).
    static constexpr std::int32_t kAttackShortIndex = 2755;
    static constexpr std::int32_t kDecayShortIndex = 2519;
    static constexpr int kRestartTicks = 5;

    explicit ADSREnvelopeCore(const MappedParam* descriptors) noexcept;

    void InitParams() noexcept override {}
    void Clear() noexcept override;
    void ApplyParams() noexcept override;

    void GateOn() noexcept;
    void GateOff() noexcept;
    // Voice kill: level, output and stage to 0 at once.
    void HardStop() noexcept;
    // One tick; returns the Q15 output.
    std::int16_t Tick() noexcept;

    // Direct stage write (the full stage has no other entry).
    void SetStage(ADSRStage stage) noexcept { stage_ = stage; }

    ADSRStage Stage() const noexcept { return stage_; }
    std::int32_t Level() const noexcept { return level_; }
    std::int16_t Output() const noexcept { return output_; }
    std::int32_t AttackIndex() const noexcept { return attackIndex_; }
    std::int32_t DecayIndex() const noexcept { return decayIndex_; }
    std::int32_t ReleaseIndex() const noexcept { return releaseIndex_; }
    std::int32_t Sustain() const noexcept { return sustain_; }
    std::int32_t DecayCounter() const noexcept { return decayCounter_; }
    std::int32_t ReleaseCounter() const noexcept { return releaseCounter_; }
    bool GateEdge() const noexcept { return gateEdge_; }
    bool Legato() const noexcept { return legato_; }
    bool KeepLevel() const noexcept { return keepLevel_; }
    int TableOf(int stage) const noexcept { return selection_[stage]; }

protected:
    // The two curve tables, owned by the derived envelope.
    const IADSRTable* tables_[2] = {nullptr, nullptr};

private:
    enum : int { kStageAttack = 0, kStageDecay = 1, kStageRelease = 2 };

    const IADSRTable& Table(int stage) const noexcept { return *tables_[selection_[stage]]; }
    float Normalized(int index) const noexcept;
    float MappedOf(int index, float normalized) const noexcept;
    void ReadDecay() noexcept;
    void ReadRelease() noexcept;
    void ReadConstants(int stage) noexcept;
    void ComputeReleasePole() noexcept;
    static std::int32_t Step(std::int32_t level, std::int64_t pole, std::int64_t offset) noexcept;
    std::int16_t StepCounter(std::int16_t counter, int stage) const noexcept;

    ADSRStage stage_ = ADSRStage::Idle;
    std::int32_t level_ = 0;
    std::int16_t output_ = 0;
    std::int32_t attackIndex_ = 0;
    std::int32_t decayIndex_ = 0;
    std::int32_t releaseIndex_ = 0;
    std::int32_t sustain_ = 0;
    std::int64_t pole_[3] = {};
    std::int64_t offset_[3] = {};
    std::int32_t k1_[3] = {};
    std::int32_t k2_[3] = {};
    std::int32_t k3_[3] = {};
    std::int32_t decayShape_ = 0;
    std::int32_t releaseShape_ = 0;
    std::int16_t decayCounter_ = 0x7FFF;
    std::int16_t releaseCounter_ = 0x7FFF;
    std::uint8_t restartCounter_ = 0;
    bool gateEdge_ = false;
    bool legato_ = false;
    bool keepLevel_ = false;
    bool hold_ = false;
    bool releasePending_ = false;
    int selection_[3] = {0, 0, 0};
};

template <int Rate>
class ADSREnvelope : public ADSREnvelopeCore
{
    static_assert(Rate == 3000, "the curve tables are built for 3000 ticks per second");

public:
    explicit ADSREnvelope(const MappedParam* descriptors = ADSREnvelopeParams::DefaultDescriptors()) noexcept
        : ADSREnvelopeCore(descriptors)
    {
        tables_[0] = &type0_;
        tables_[1] = &type1_;
        ResetConstants();
    }
    ADSREnvelope(const ADSREnvelope&) = delete;
    ADSREnvelope& operator=(const ADSREnvelope&) = delete;

    const ADSRTableCurves<0, 15, 7, Rate>& CurveTable0() const noexcept { return type0_; }
    const ADSRTableCurves<1, 15, 7, Rate>& CurveTable1() const noexcept { return type1_; }

private:
    void ResetConstants() noexcept { ApplyParamsForTables(); }
    void ApplyParamsForTables() noexcept
    {
        // Loads the constants of the selected (first) tables.
        SetParamChanged(kAttackCurve, true);
        SetParamChanged(kDecayCurve, true);
        SetParamChanged(kReleaseCurve, true);
        ApplyParams();
        ClearParamsChanged();
    }

    ADSRTableCurves<0, 15, 7, Rate> type0_;
    ADSRTableCurves<1, 15, 7, Rate> type1_;
};

}  // namespace Korvane::fw_dsp
