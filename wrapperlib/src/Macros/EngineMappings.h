#pragma once
// The mappings as the audio thread reads them. The message thread builds an
// EngineMappings from the live mappings (which sources drive which targets,
// through which amount, range and envelope parameters, and the targets' base
// values) and publishes it whole; the audio thread takes the newest one at
// the start of a block and computes the targets of a moving source from it
// and from its own table of present parameter values. A published object is
// never changed: the audio thread neither locks nor allocates to read it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "wrapperlib/Macros/ParamMappingTypes.h"

namespace Korvane::WrapperLib {

// A list of (parameter id, value) pairs.
using EngineValueList = std::vector<std::pair<int32_t, float>>;

// The present value of a parameter by its slot-qualified id, as the audio
// thread keeps it: a plain function and its context, so that reading costs no
// allocation.
struct EngineValueReader
{
    float (*mRead)(const void* context, int32_t id) = nullptr;
    const void* mContext = nullptr;
    float operator()(int32_t id) const { return mRead != nullptr && id != -1 ? mRead(mContext, id) : 0.0f; }
};

// The contribution of one driving mapping whose source holds `x`: the
// source's value shaped by the mapping's envelope, times its signed amount.
// `read` gives the value of an envelope parameter.
template <class Read>
float ShapedContribution(const DrivingMapping& m, float x, float signedAmount, bool isSwitch, Read&& read)
{
    float y = x;
    const MappingEnvelopeParams& e = m.mEnvelope;
    const uint32_t count = e.mPointXCount;
    uint32_t active = 0;
    if (count > 0 && e.mPointCountParamId != -1)
    {
        const float raw = std::trunc(static_cast<float>(count) * read(e.mPointCountParamId));
        active = raw <= 0.0f ? 0 : std::min<uint32_t>(static_cast<uint32_t>(raw), count - 1);
    }
    // The points the active segments use, each read once.
    std::array<float, kMaxEnvelopePoints> xs;
    std::array<float, kMaxEnvelopePoints> ys;
    const uint32_t used = active == 0 ? 0 : active + 1;
    for (uint32_t k = 0; k < used; ++k)
    {
        xs[k] = read(e.mPointXParamIds[k]);
        ys[k] = k < e.mPointYCount ? read(e.mPointYParamIds[k]) : 0.0f;
    }
    for (uint32_t k = 0; k < active; ++k)
    {
        const float x0 = xs[k];
        const float x1 = xs[k + 1];
        const float y0 = ys[k];
        const float y1 = ys[k + 1];
        if (x0 == x1)
            continue;
        if (x0 <= x && x < x1)
        {
            if (isSwitch)
                y = y0;
            else
                y = std::clamp(y0 + (y1 - y0) * (x - x0) / (x1 - x0), std::min(y0, y1), std::max(y0, y1));
        }
        else if (x == 1.0f && x1 == 1.0f)
            y = y1;
    }
    return y * signedAmount;
}

class EngineMappings
{
public:
    // A mappable parameter and the targets it drives (first mapping first).
    struct Source
    {
        int32_t mId = -1;
        uint32_t mFirstTarget = 0;
        uint32_t mTargetCount = 0;
    };
    // A driven parameter and the mappings that drive it.
    struct Target
    {
        int32_t mId = -1;
        uint32_t mFirstDriver = 0;
        uint32_t mDriverCount = 0;
        bool mIsSwitch = false;
        bool mMappable = false;
    };

    // ---- message thread: building ----
    void Clear();
    void AddSource(int32_t id, const std::vector<int32_t>& targets);
    void AddTarget(int32_t id, const DrivingMappingList& drivers, bool isSwitch, bool mappable);
    void SetBaseValues(const std::vector<std::pair<int32_t, float>>& baseValues) { mBaseValues = baseValues; }
    // Sorts the lookups; call once everything is added.
    void Finish();

    // ---- any thread: reading a published object ----
    const Source* FindSource(int32_t id) const;
    const Target* FindTarget(int32_t id) const;
    int32_t TargetOf(const Source& s, uint32_t n) const { return mTargetIds[s.mFirstTarget + n]; }
    const DrivingMapping* DriversOf(const Target& t) const { return mDrivers.data() + t.mFirstDriver; }
    const std::vector<std::pair<int32_t, float>>& BaseValues() const { return mBaseValues; }
    bool Empty() const { return mSources.empty(); }

    // The total value of `target` for base `base`: the base plus what every
    // mapping that drives it contributes, clamped to 0..1. A driving mapping
    // whose source is `movingSource` reads `movingValue`; the others read
    // their source in `values`.
    float TotalValue(const Target& target, float base, const EngineValueReader& values, int32_t movingSource,
                     float movingValue) const;
    // What the mappings that drive `target` add to its base value.
    float Offset(const Target& target, const EngineValueReader& values, int32_t movingSource,
                 float movingValue) const;

private:
    std::vector<Source> mSources;
    std::vector<int32_t> mTargetIds;
    std::vector<Target> mTargets;
    std::vector<DrivingMapping> mDrivers;
    std::vector<std::pair<int32_t, float>> mBaseValues;
};

} // namespace Korvane::WrapperLib
