// One engine parameter: its value mapping, its name and its value, cached
// both as the normalized value the host exchanges and as the plain value the
// DSP code works with. Conversions between the two forms are lazy: a set
// stores one form and marks it newer, and the other form is computed the
// first time it is read.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::dsp {

class ModuleParam {
public:
    // Parameter kinds. 1..16 are mapped kinds: the value is the mapping type
    // handed to MakePotardMapping.
    static constexpr std::uint32_t kRaw = 0;
    static constexpr std::uint32_t kStepped = 18;

    // Which of the two cached values is newer.
    enum State : std::int32_t {
        kBothValid = 0,
        kNormalizedNewer = 1,
        kPlainNewer = 2,
    };

    // Raw parameter: plain value == normalized value, range [0, 1].
    explicit ModuleParam(std::string_view name);
    // Stepped parameter: `count` values start, start + step, ...
    ModuleParam(std::string_view name, std::uint32_t count, float start, float step);
    // Mapped parameter over [min, max] with a mapping type (0..16) and its curve.
    // Throws Korvane::CException for a type above 16.
    ModuleParam(std::string_view name, std::uint32_t kind, float min, float max, float curve);

    ModuleParam(const ModuleParam& other);
    ModuleParam(ModuleParam&& other) noexcept;
    ModuleParam& operator=(const ModuleParam& other);
    ModuleParam& operator=(ModuleParam&& other) noexcept;
    ~ModuleParam() = default;

    // Normalized value; converts from the plain value (and caches) when that is newer.
    float GetNormalizedValue() noexcept;
    // Plain value; converts from the normalized value (and caches) when that is newer.
    float GetPlainValue() noexcept;
    // Converts a normalized value to a plain value without touching the record.
    float NormalizedToValue(float normalized) const noexcept;
    // Converts a plain value to a normalized value without touching the
    // record (what GetNormalizedValue caches for a newer plain value).
    float ValueToNormalized(float plain) const noexcept;
    void SetNormalizedValue(float value) noexcept
    {
        normalizedValue = value;
        state = kNormalizedNewer;
        CountWrite();
    }
    void SetPlainValue(float value) noexcept
    {
        plainValue = value;
        state = kPlainNewer;
        CountWrite();
    }

    // Every later store of a value into this record (either setter, or an
    // assignment of another record) adds one to *counter; nullptr stops the
    // counting. An owner that gives many records one counter sees with one
    // comparison per block whether any of them was written. A record made
    // by copying or moving counts nowhere until its owner says where (the
    // owner of the counter may not outlive the copy); an assigned record
    // keeps its own counter. Converting between the two cached forms on a
    // read keeps the value and counts nothing.
    void CountWritesIn(std::uint32_t* counter) noexcept { writeCounter = counter; }
    const std::uint32_t* WriteCounter() const noexcept { return writeCounter; }

    // Brings plainValue up to date when the normalized value is newer, without
    // changing `state` (used by the change-detecting plain setters, whose
    // store follows at once).
    void RefreshPlainForCompare() noexcept
    {
        if (state == kNormalizedNewer)
            plainValue = NormalizedToValue(normalizedValue);
    }

    bool IsStepped() const noexcept { return kind == kStepped; }

    // --- fields, in this order ---
    MappingTools::MappingHolder mapping;
    std::string name;
    std::uint32_t kind = kRaw;
    float stepCount = 2.0f;
    float step = 1.0f;
    float low = 0.0f;
    float high = 1.0f;
    float normalizedValue = 0.0f;
    float plainValue = 0.0f;
    std::int32_t state = kBothValid;

private:
    void CopyValueFields(const ModuleParam& other) noexcept;
    void CountWrite() noexcept
    {
        if (writeCounter != nullptr)
            ++*writeCounter;
    }

    std::uint32_t* writeCounter = nullptr;
};

// True when the new value a differs from the stored value b. A NaN new value
// never counts as a change (it is stored but raises no flag). A NaN stored
// value differs from any real new value, so the first real value after a NaN
// is seen as a change instead of being ignored until a hard reset.
inline bool ValueDiffers(float a, float b) noexcept
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b || a > b;
}

}  // namespace Korvane::dsp
