// Value mappings: conversion between a parameter's normalized value (0..1,
// the knob position the host automates) and the value the instrument shows
// or uses.
//
// Three layers:
//   IPotardMapping and its kinds       - the curves themselves
//   PotardMappingVariant               - one closed-form curve held in place,
//                                        or a pointer to a mapping owned elsewhere
//   MappingHolder                      - curve + range + display precisions +
//                                        inversion, with ToNormalized / ToPlain
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace Korvane::MappingTools {

// ---------------------------------------------------------------------------
// Interface
// ---------------------------------------------------------------------------
class IPotardMapping {
public:
    virtual ~IPotardMapping() = default;
    // normalized (0..1) -> mapped value
    virtual float Map(float x) const = 0;
    // mapped value -> normalized
    virtual float Unmap(float v) const = 0;
    // first curve parameter (0 when the kind has none)
    virtual float GetOrder() const { return 0.0f; }
    // second curve parameter (0 when the kind has none)
    virtual float GetCenter() const { return 0.0f; }
    // Maps `count` values in place. Vectorised kinds process count/4 groups of
    // four values; callers pass multiples of four, arrays aligned to 16 bytes.
    virtual void MapBlock(float* values, unsigned count) const { (void)values; (void)count; }
    // true when Map already yields the final value (no range scaling follows)
    virtual bool IsAbsolute() const { return false; }
};

class IPotardMappingCustom : public IPotardMapping {
public:
    virtual float GetMinValue() const = 0;
    virtual float GetMaxValue() const = 0;
};

// ---------------------------------------------------------------------------
// Kinds
// ---------------------------------------------------------------------------
class LinearPotardMapping final : public IPotardMapping {
public:
    float Map(float x) const override { return x; }
    float Unmap(float v) const override { return v; }
    void MapBlock(float*, unsigned) const override {}
};

class ReversePotardMapping final : public IPotardMapping {
public:
    float Map(float x) const override { return 1.0f - x; }
    float Unmap(float v) const override { return 1.0f - v; }
    void MapBlock(float* values, unsigned count) const override;
};

class PolynomialPotardMapping final : public IPotardMapping {
public:
    explicit PolynomialPotardMapping(float p) : p_(p) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return p_; }
    void MapBlock(float* values, unsigned count) const override;
private:
    float p_;
};

class InvPolynomialPotardMapping : public IPotardMapping {
public:
    explicit InvPolynomialPotardMapping(float p) : p_(p) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return p_; }
    void MapBlock(float* values, unsigned count) const override;
protected:
    float p_;
};

class ExponentialPotardMapping : public IPotardMapping {
public:
    // a: curvature, s: scale (1/(e^a - 1) makes Map(0)=0 and Map(1)=1)
    ExponentialPotardMapping(float a, float s) : a_(a), s_(s) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return a_; }
    void MapBlock(float* values, unsigned count) const override;
protected:
    float a_;
    float s_;
};

class BipolarExpPotardMapping final : public ExponentialPotardMapping {
public:
    BipolarExpPotardMapping(float a, float s) : ExponentialPotardMapping(a, s) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    void MapBlock(float* values, unsigned count) const override;
};

class BipolarPolynomialPotardMapping final : public IPotardMapping {
public:
    explicit BipolarPolynomialPotardMapping(float p) : p_(p) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return p_; }
    void MapBlock(float* values, unsigned count) const override;
private:
    float p_;
};

class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping {
public:
    BipolarVariableCenterInvPowPotardMapping(float p, float c) : InvPolynomialPotardMapping(p), c_(c) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetCenter() const override { return c_; }
    void MapBlock(float* values, unsigned count) const override;
private:
    float c_;
};

class EnveloppeTimeMapping final : public IPotardMapping {
public:
    float Map(float x) const override;
    float Unmap(float v) const override;
    void MapBlock(float* values, unsigned count) const override;
};

class MixerTimeMapping final : public IPotardMapping {
public:
    float Map(float x) const override;
    float Unmap(float v) const override;
    void MapBlock(float* values, unsigned count) const override;
};

class VuMeterMapping final : public IPotardMapping {
public:
    float Map(float x) const override;
    float Unmap(float v) const override;
    void MapBlock(float* values, unsigned count) const override;
};

class HarmonicMapping final : public IPotardMapping {
public:
    explicit HarmonicMapping(float n) : n_(n) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return n_; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }
private:
    float n_;
};

class PiecewiseLinearPotardMapping final : public IPotardMapping {
public:
    explicit PiecewiseLinearPotardMapping(float k) : k_(k) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return k_; }
    void MapBlock(float*, unsigned) const override {}
private:
    float k_;
};

class InversePotardMapping final : public IPotardMapping {
public:
    // Throws CException when the range crosses 0 or lo is not below hi.
    InversePotardMapping(float lo, float hi);
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return lo_; }
    float GetCenter() const override { return hi_; }
    void MapBlock(float*, unsigned) const override {}
private:
    float lo_;
    float invHi_;
    float hi_;
    float invLo_;
};

class SemiToneToFreqMapping final : public IPotardMapping {
public:
    // f0 at x = 0, q semitones above f0 at x = 1
    SemiToneToFreqMapping(float f0, float q)
        : f0_(f0), q_(q), inv12_(0.083333336f), invF0_(1.0f / f0), invQ_(1.0f / q) {}
    float Map(float x) const override;
    float Unmap(float v) const override;
    float GetOrder() const override { return f0_; }
    float GetCenter() const override { return q_ + 1.0f; }
    void MapBlock(float*, unsigned) const override {}
    bool IsAbsolute() const override { return true; }
private:
    float f0_;
    float q_;
    float inv12_;
    float invF0_;
    float invQ_;
};

// A user table of strictly increasing plain values (the "mapping-table" of a
// parameter description). Throws std::invalid_argument on an empty or not
// strictly increasing table.
class TablePotardMapping final : public IPotardMappingCustom {
public:
    explicit TablePotardMapping(std::vector<float> table);
    float Map(float x) const override;
    float Unmap(float v) const override;
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }
    float GetMinValue() const override;
    float GetMaxValue() const override;
    // stored table: the given values with the last one repeated once
    const std::vector<float>& GetTable() const { return table_; }
private:
    std::vector<float> table_;
};

// ---------------------------------------------------------------------------
// PotardMappingVariant
// ---------------------------------------------------------------------------
// Holds one closed-form kind in place, or a non-owning pointer to a mapping
// owned elsewhere (alternative 16). Alternatives 1..15 follow the order of
// the kinds above; 1 (linear) is the default.
class PotardMappingVariant {
public:
    enum Alternative : std::int32_t {
        kLinear = 1,
        kReverse = 2,
        kPolynomial = 3,
        kInvPolynomial = 4,
        kExponential = 5,
        kBipolarExp = 6,
        kBipolarPolynomial = 7,
        kBipolarVariableCenterInvPow = 8,
        kEnveloppeTime = 9,
        kMixerTime = 10,
        kVuMeter = 11,
        kHarmonic = 12,
        kPiecewiseLinear = 13,
        kInverse = 14,
        kSemiToneToFreq = 15,
        kExternal = 16,
    };

    PotardMappingVariant() noexcept;
    // Holds `mapping` by pointer, without taking ownership.
    explicit PotardMappingVariant(IPotardMapping* external) noexcept;
    PotardMappingVariant(const LinearPotardMapping& m) noexcept { Emplace(kLinear, m); }
    PotardMappingVariant(const ReversePotardMapping& m) noexcept { Emplace(kReverse, m); }
    PotardMappingVariant(const PolynomialPotardMapping& m) noexcept { Emplace(kPolynomial, m); }
    PotardMappingVariant(const InvPolynomialPotardMapping& m) noexcept { Emplace(kInvPolynomial, m); }
    PotardMappingVariant(const ExponentialPotardMapping& m) noexcept { Emplace(kExponential, m); }
    PotardMappingVariant(const BipolarExpPotardMapping& m) noexcept { Emplace(kBipolarExp, m); }
    PotardMappingVariant(const BipolarPolynomialPotardMapping& m) noexcept { Emplace(kBipolarPolynomial, m); }
    PotardMappingVariant(const BipolarVariableCenterInvPowPotardMapping& m) noexcept { Emplace(kBipolarVariableCenterInvPow, m); }
    PotardMappingVariant(const EnveloppeTimeMapping& m) noexcept { Emplace(kEnveloppeTime, m); }
    PotardMappingVariant(const MixerTimeMapping& m) noexcept { Emplace(kMixerTime, m); }
    PotardMappingVariant(const VuMeterMapping& m) noexcept { Emplace(kVuMeter, m); }
    PotardMappingVariant(const HarmonicMapping& m) noexcept { Emplace(kHarmonic, m); }
    PotardMappingVariant(const PiecewiseLinearPotardMapping& m) noexcept { Emplace(kPiecewiseLinear, m); }
    PotardMappingVariant(const InversePotardMapping& m) noexcept { Emplace(kInverse, m); }
    PotardMappingVariant(const SemiToneToFreqMapping& m) noexcept { Emplace(kSemiToneToFreq, m); }

    PotardMappingVariant(const PotardMappingVariant& other) noexcept;
    PotardMappingVariant& operator=(const PotardMappingVariant& other) noexcept;
    ~PotardMappingVariant();

    std::int32_t GetAlternative() const noexcept { return alternative_; }
    bool IsExternal() const noexcept { return alternative_ == kExternal; }
    // The held mapping: the in-place object, or the external one.
    IPotardMapping* Get() noexcept;
    const IPotardMapping* Get() const noexcept;

private:
    template <class T>
    void Emplace(std::int32_t alternative, const T& m) noexcept
    {
        static_assert(sizeof(T) <= kStorageSize && alignof(T) <= kStorageAlign);
        ::new (static_cast<void*>(storage_)) T(m);
        alternative_ = alternative;
    }
    void CopyFrom(const PotardMappingVariant& other) noexcept;
    void Destroy() noexcept;

    // dispatch pointer + five floats, rounded up to the pointer alignment
    static constexpr std::size_t kStorageSize = (sizeof(void*) + 5 * sizeof(float) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    static constexpr std::size_t kStorageAlign = alignof(void*);

    std::int32_t alternative_;
    alignas(kStorageAlign) unsigned char storage_[kStorageSize];
};

// Builds the mapping of a type code:
//  0,1 linear   2 X(p)        3 InvX(p)     4 Exp(a)       5 BipolarExp(a)
//  6 BipolarX(p) 7 BipolarVariableCenterInvPow(p, center)   8 PotA
//  9 EnveloppeTime 10 MixerTime 11 VuMeter  12 Harmonic(N) 13 reverse
// 14 PiecewiseLinear(k) 15 Inverse(order, center) 16 StToFreq(order, center - 1)
// Throws CException "Potard Mapping not found." for a code above 16.
PotardMappingVariant MakePotardMapping(std::uint32_t type, float order, float center = 0.5f);

// Builds a mapping from its XML name, "Type(Order,Center)" with both
// parenthesised parts optional. Throws CException on an unknown type or a
// malformed number.
PotardMappingVariant MakePotardMappingFromName(const std::string& text);

// ---------------------------------------------------------------------------
// MappingHolder
// ---------------------------------------------------------------------------
// A parameter's complete mapping. The field order is relied upon by the
// records that begin with a holder.
class MappingHolder {
public:
    MappingHolder(float min, float max, std::uint32_t type, float order);
    MappingHolder(const MappingHolder& other);
    MappingHolder(MappingHolder&& other) noexcept;
    MappingHolder& operator=(const MappingHolder& other);
    MappingHolder& operator=(MappingHolder&& other) noexcept;
    ~MappingHolder() = default;

    // Re-binds the active mapping to the variant's object and refreshes the
    // cached IsAbsolute flag. Called after every change of the variant.
    void RefreshActiveMapping() noexcept;

    // Replaces the curve (and refreshes).
    void SetMapping(const PotardMappingVariant& m) noexcept;

    float ToNormalized(float plain) const noexcept;
    float ToPlain(float normalized) const noexcept;

    // Display texts of a plain value (FormatValueText with the holder's
    // precisions). kMainPrecision: minDecimals; kFinePrecision: maxDecimals;
    // kTwoPrecisions: when maxDecimals is the larger, the value with
    // maxDecimals, its extra digits (and a point left last) dropped when they
    // are all zeros (1.500 with 1 and 3 gives 1.5, 1.250 stays 1.250);
    // otherwise the value with minDecimals.
    static constexpr int kMainPrecision = 0;
    static constexpr int kFinePrecision = 1;
    static constexpr int kTwoPrecisions = 2;
    void FormatValue(std::string& out, float value, int mode) const;

    const IPotardMapping* GetActiveMapping() const noexcept { return activeMapping; }
    bool IsAbsolute() const noexcept { return normalized; }

    // --- fields, in this order ---
    IPotardMapping* activeMapping = nullptr;   // not owning
    PotardMappingVariant mapping;
    float min = 0.0f;
    float max = 1.0f;
    std::int32_t minDecimals = -1;             // -1: automatic
    std::int32_t maxDecimals = -1;             // -1: automatic
    bool normalized = false;                   // Map yields plain values itself (no range scaling)
    bool inverted = false;                     // the knob runs backwards
};

}  // namespace Korvane::MappingTools
