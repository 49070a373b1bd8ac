#pragma once
// What the stream displays share: the binding of a stream parameter to one of
// the controller's live streams, the 4-point interpolation of a sample
// history, and a history of fixed capacity that takes the newest samples.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"

namespace Korvane::JuceKorvaneLib::Scopes {

// The bound stream of a parameter: the lookup's answer for its bytes, null
// for anything that is not one of the live streams.
inline DeclarativeUI::IFeedbackStreamReader* BindStream(DeclarativeUI::IFeedbackStreamLookup* lookup,
                                                        const DeclarativeUI::IParameterController* param)
{
    return DeclarativeUI::ResolveStreamParam(lookup, param);
}

// A stream found earlier that the controller no longer holds is unbound.
inline void DropIfGone(DeclarativeUI::IFeedbackStreamLookup* lookup, DeclarativeUI::IFeedbackStreamReader*& stream)
{
    if (stream != nullptr && (lookup == nullptr || !lookup->IsLiveFeedbackStream(stream)))
        stream = nullptr;
}

// The value at fractional position t after sample y0, from y-1, y0, y1, y2.
inline float Interpolate4(float ym1, float y0, float y1, float y2, float t)
{
    const float c1 = (y1 - ym1) / 2.0f;
    const float c2 = (y1 + ym1) / 2.0f - y0;
    const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
    const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
    const float c5 = 3.0f * (y1 - y0) + ym1 - y2;
    return ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + y0;
}

// A history of fixed capacity, oldest first: pushing drops as many from the
// front and keeps the newest. No allocation after Reset.
class History
{
public:
    void Reset(std::size_t capacity, float value)
    {
        mValues.assign(capacity, value);
    }
    void Resize(std::size_t capacity)
    {
        mValues.resize(capacity, 0.0f);
    }
    void Push(const float* samples, std::size_t n)
    {
        const std::size_t F = mValues.size();
        if (F == 0 || n == 0)
            return;
        if (n >= F)
        {
            std::copy(samples + (n - F), samples + n, mValues.begin());
            return;
        }
        std::copy(mValues.begin() + static_cast<std::ptrdiff_t>(n), mValues.end(), mValues.begin());
        std::copy(samples, samples + n, mValues.end() - static_cast<std::ptrdiff_t>(n));
    }
    void Fill(float value) { std::fill(mValues.begin(), mValues.end(), value); }
    std::size_t Size() const { return mValues.size(); }
    float At(long i) const
    {
        return i >= 0 && static_cast<std::size_t>(i) < mValues.size() ? mValues[static_cast<std::size_t>(i)] : 0.0f;
    }
    const std::vector<float>& Values() const { return mValues; }

private:
    std::vector<float> mValues;
};

}  // namespace Korvane::JuceKorvaneLib::Scopes
