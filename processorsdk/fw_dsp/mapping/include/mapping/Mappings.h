#pragma once
// Value mappings of the engine's signal-processing modules: shaping curves
// from a normalized value (0..1) to a shaped value, constant range records
// and the mapped-parameter slot that pairs them.
//
// Mapping objects are immutable shared constants: modules hold plain pointers
// to them and never delete them, so the interface has no virtual destructor.

#include <cmath>
#include <cstdint>

#include "mapping/FastExp.h"

namespace Korvane::fw_dsp {

class IMapping
{
public:
    virtual float Map(float x) const = 0;
    virtual float Unmap(float y) const = 0;

protected:
    constexpr IMapping() = default;
    constexpr IMapping(const IMapping&) = default;
    constexpr IMapping& operator=(const IMapping&) = default;
    ~IMapping() = default;
};

class LinearMapping : public IMapping
{
public:
    constexpr LinearMapping() = default;
    float Map(float x) const override { return x; }
    float Unmap(float y) const override { return y; }
};

// (e^(k x) - 1) / (e^k - 1), with the fast exponential. The scale is computed
// with FastExp itself so that Map(1) is 1 up to one rounding.
class ExponentialMapping : public IMapping
{
public:
    constexpr explicit ExponentialMapping(float k_) : k(k_), scale(1.0f / (FastExp(k_) - 1.0f)) {}
    float Map(float x) const override { return (FastExp(x * k) - 1.0f) * scale; }
    float Unmap(float y) const override { return std::log(y / scale + 1.0f) / k; }

    float k;
    float scale;
};

// Exponential curve mirrored about the centre: 0 -> 0, 0.5 -> 0.5, 1 -> 1.
class BipolarExpMapping : public ExponentialMapping
{
public:
    constexpr explicit BipolarExpMapping(float k_) : ExponentialMapping(k_) {}
    float Map(float x) const override
    {
        if (x > 0.5f) {
            const float u = 2.0f * x - 1.0f;
            return ((FastExp(u * k) - 1.0f) * scale + 1.0f) * 0.5f;
        }
        const float u = 1.0f - 2.0f * x;
        return (1.0f - (FastExp(u * k) - 1.0f) * scale) * 0.5f;
    }
    float Unmap(float y) const override
    {
        if (y > 0.5f)
            return (std::log((2.0f * y - 1.0f) * (1.0f / scale) + 1.0f) * (1.0f / k) + 1.0f) * 0.5f;
        return (1.0f - std::log((1.0f - 2.0f * y) * (1.0f / scale) + 1.0f) * (1.0f / k)) * 0.5f;
    }
};

// x^order as a chain of products; order 0 or below maps everything to 1.
class PolynomialNMapping : public IMapping
{
public:
    constexpr explicit PolynomialNMapping(int8_t order_) : order(order_) {}
    float Map(float x) const override
    {
        float r = 1.0f;
        for (int i = 0; i < order; ++i)
            r = r * x;
        return r;
    }
    float Unmap(float y) const override { return std::pow(y, 1.0f / static_cast<float>(order)); }

    int8_t order;
};

// |2x - 1|: 1 at both ends, 0 at the centre. The V shape has no inverse;
// Unmap folds back onto the upper half (y -> 0.5 + y/2), which is the side the
// parameter's positive settings live on.
class AbsLinearMapping : public IMapping
{
public:
    constexpr AbsLinearMapping() = default;
    float Map(float x) const override
    {
        if (x < 0.5f)
            return 1.0f - 2.0f * x;
        return (x - 0.5f) + (x - 0.5f);
    }
    float Unmap(float y) const override { return 0.5f + 0.5f * y; }
};

// Two segments through (0,0), (breakX, breakY) and (1,1), each shaped by its
// own sub-mapping.
template <class A, class B>
class TwoPartMapping : public IMapping
{
public:
    constexpr TwoPartMapping(float breakX_, float breakY_) : breakX(breakX_), breakY(breakY_) {}
    constexpr TwoPartMapping(const A& a, const B& b, float breakX_, float breakY_)
        : first(a), second(b), breakX(breakX_), breakY(breakY_)
    {
    }
    float Map(float x) const override
    {
        if (x >= breakX)
            return second.Map((x - breakX) / (1.0f - breakX)) * (1.0f - breakY) + breakY;
        return first.Map(x / breakX) * breakY;
    }
    float Unmap(float y) const override
    {
        if (y > breakY)
            return second.Unmap((y - breakY) / (1.0f - breakY)) * (1.0f - breakX) + breakX;
        return first.Unmap(y / breakY) * breakX;
    }

    A first{};
    B second{};
    float breakX;
    float breakY;
};

// Constant range record; the derived fields are stored, not recomputed.
struct ParamRange
{
    float normMin;
    float normMax;
    float min;
    float max;
    float span;
    float offset;
    float invSpan;
};

constexpr ParamRange MakeParamRange(float min, float max) noexcept
{
    const float span = max - min;
    return ParamRange{0.0f, 1.0f, min, max, span, min, 1.0f / span};
}

// Shared linear mapping and unit range: the default of every mapped slot.
inline constexpr LinearMapping kLinearMapping{};
inline constexpr ParamRange kUnitRange = MakeParamRange(0.0f, 1.0f);

// plain = Map(n) * span + offset; normalized = Unmap((p - offset) * invSpan).
inline float MapToPlain(const IMapping& m, const ParamRange& r, float normalized)
{
    return m.Map(normalized) * r.span + r.offset;
}
inline float UnmapToNormalized(const IMapping& m, const ParamRange& r, float plain)
{
    return m.Unmap((plain - r.offset) * r.invSpan);
}

// One mapped parameter slot of a module.
struct MappedParam
{
    const IMapping* mapping = &kLinearMapping;
    const ParamRange* range = &kUnitRange;
    uint16_t value = 0;

    constexpr MappedParam() = default;
    constexpr MappedParam(const IMapping* m, const ParamRange* r, uint16_t v) : mapping(m), range(r), value(v) {}

    float ToPlain(float normalized) const { return MapToPlain(*mapping, *range, normalized); }
    float ToNormalized(float plain) const { return UnmapToNormalized(*mapping, *range, plain); }
};

} // namespace Korvane::fw_dsp

namespace Korvane {

// Grain scan position: 0..1 onto 0..5, continuous at 0.5 and 0.75.
class GrainScan_ScanMapping : public fw_dsp::IMapping
{
public:
    constexpr GrainScan_ScanMapping() = default;
    float Map(float x) const override
    {
        if (!(x >= 0.5f))
            return x;
        if (x < 0.75f)
            return (x - 0.5f) + x;
        return (x - 0.75f) * 16.0f + 1.0f;
    }
    float Unmap(float y) const override { return y; }
};

// Grain hit envelope factor: a falling parabola below 0.5, 0 above.
class GrainHit_EnvFactorMapping : public fw_dsp::IMapping
{
public:
    constexpr GrainHit_EnvFactorMapping() = default;
    float Map(float x) const override
    {
        if (x >= 0.5f)
            return 0.0f;
        return (0.1f - x * 0.4f) + x * x * 0.2f;
    }
    float Unmap(float y) const override { return y; }
};

// Cubic rise over [0, a], flat 1 in the middle, cubic fall over [1 - a, 1].
class TrapezeCurvedMapping : public fw_dsp::IMapping
{
public:
    constexpr explicit TrapezeCurvedMapping(float rampWidth_) : rampWidth(rampWidth_) {}
    float Map(float x) const override
    {
        const float a = rampWidth;
        if (!(x >= a)) {
            const float u = x / a;
            return u * u * u;
        }
        if (x > 1.0f - a) {
            const float u = 1.0f - (x - (1.0f - a)) / a;
            return u * u * u;
        }
        return 1.0f;
    }
    float Unmap(float y) const override { return y; }

    float rampWidth;
};

// Dead zones at both ends, linear in between.
class SlopeMapping : public fw_dsp::IMapping
{
public:
    constexpr explicit SlopeMapping(float deadZone_) : deadZone(deadZone_) {}
    float Map(float x) const override
    {
        const float a = deadZone;
        if (x < a)
            return 0.0f;
        if (x > 1.0f - a)
            return 1.0f;
        return (x - a) / (1.0f - 2.0f * a);
    }
    float Unmap(float y) const override { return y; }

    float deadZone;
};

} // namespace Korvane
