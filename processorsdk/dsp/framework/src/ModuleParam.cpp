/*
 * Stores one parameter as a normalized and a plain value and converts between them only when the
 * stale one is read. The state field says which of the two is newer; a getter converts if needed,
 * caches the result and marks both valid, which is why the getters are not const. The conversion
 * depends on the kind: raw values pass through, stepped ones are computed here, and the rest go to
 * the mapping.
 */
#include "framework/ModuleParam.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Korvane::dsp {

ModuleParam::ModuleParam(std::string_view paramName) : mapping(0.0f, 1.0f, 1u, 1.0f), name(paramName)
{
}

ModuleParam::ModuleParam(std::string_view paramName, std::uint32_t count, float start, float stepSize)
    : mapping(0.0f, 1.0f, 1u, 1.0f), name(paramName), kind(kStepped), stepCount(static_cast<float>(count)),
      step(stepSize)
{
    // low and high stay ordered for either sign of the step: 3 values from 10 with step -2 end at
    // 6, giving low 6 and high 10, while the initial plain value is still 10.
    const float end = start + (static_cast<float>(count) - 1.0f) * stepSize;
    if (stepSize >= 0.0f) {
        low = start;
        high = end;
    } else {
        low = end;
        high = start;
    }
    plainValue = start;
}

// A raw parameter gives its mapping the range 0 to 1, since its conversions bypass the mapping;
// low and high still keep the caller's limits.
ModuleParam::ModuleParam(std::string_view paramName, std::uint32_t mappingKind, float min, float max, float curve)
    : mapping(mappingKind == kRaw ? 0.0f : min, mappingKind == kRaw ? 1.0f : max, mappingKind, curve),
      name(paramName), kind(mappingKind), low(min), high(max), plainValue(min)
{
}

void ModuleParam::CopyValueFields(const ModuleParam& other) noexcept
{
    kind = other.kind;
    stepCount = other.stepCount;
    step = other.step;
    low = other.low;
    high = other.high;
    normalizedValue = other.normalizedValue;
    plainValue = other.plainValue;
    state = other.state;
}

ModuleParam::ModuleParam(const ModuleParam& other) : mapping(other.mapping), name(other.name)
{
    CopyValueFields(other);
}

ModuleParam::ModuleParam(ModuleParam&& other) noexcept : mapping(std::move(other.mapping)), name(std::move(other.name))
{
    // A moved-from string has an unspecified content, so it is emptied explicitly.
    other.name.clear();
    CopyValueFields(other);
}

ModuleParam& ModuleParam::operator=(const ModuleParam& other)
{
    if (this != &other) {
        mapping = other.mapping;
        name = other.name;
        CopyValueFields(other);
        CountWrite();  // the record keeps its own counter
    }
    return *this;
}

ModuleParam& ModuleParam::operator=(ModuleParam&& other) noexcept
{
    if (this != &other) {
        mapping = std::move(other.mapping);
        name = std::move(other.name);
        other.name.clear();
        CopyValueFields(other);
        CountWrite();
    }
    return *this;
}

float ModuleParam::GetNormalizedValue() noexcept
{
    if (state != kPlainNewer)
        return normalizedValue;
    const float n = ValueToNormalized(plainValue);
    normalizedValue = n;
    state = kBothValid;
    return n;
}

float ModuleParam::ValueToNormalized(float plain) const noexcept
{
    if (kind == kRaw)
        return plain;
    if (kind == kStepped) {
        // A degenerate range (a single step) would divide by zero; it has
        // only one position, 0.
        const float span = high - low;
        if (span == 0.0f)
            return 0.0f;
        return step >= 0.0f ? (plain - low) / span : (high - plain) / span;
    }
    return mapping.ToNormalized(plain);
}

float ModuleParam::GetPlainValue() noexcept
{
    if (state == kNormalizedNewer) {
        plainValue = NormalizedToValue(normalizedValue);
        state = kBothValid;
    }
    return plainValue;
}

float ModuleParam::NormalizedToValue(float n) const noexcept
{
    if (kind == kRaw)
        return n;
    if (kind == kStepped) {
        // Each step owns an equal share of 0..1: with 3 values from 0 in steps of 1, 0.5 becomes
        // 1.5 and floors to 1. An input of 1 gives 3, which the minimum with high - low brings
        // back to 2, the last value.
        float k = n * stepCount;
        // Floor only what fits a signed 32-bit integer; larger products
        // (and NaN) are used as they are.
        if (k >= -2147483648.0f && k < 2147483648.0f)
            k = static_cast<float>(static_cast<std::int32_t>(std::floor(k)));
        const float d = std::min(k * std::fabs(step), high - low);
        return step >= 0.0f ? low + d : high - d;
    }
    return mapping.ToPlain(n);
}

}  // namespace Korvane::dsp
