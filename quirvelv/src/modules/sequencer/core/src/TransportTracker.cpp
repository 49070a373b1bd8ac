#include "seqcore/TransportTracker.h"

#include <algorithm>
#include <cmath>

namespace Korvane::Quirvel {

void TransportTracker::PushBars(float from, float to, float tempo) noexcept
{
    if (!(sampleRate > 0.0f))
        return;
    const float step = tempo * kUnit / 60.0f / sampleRate;  // bars per sample
    if (!(std::fabs(to - from) >= step))
        return;  // also NaN
    // Each block answers for the bars from just after the last sample of the
    // block before it (from - step) up to its own last sample (to - step),
    // so consecutive blocks tile the timeline: a bar that falls between two
    // samples at a block end is reported by the next block, never lost.
    const float first = std::max(std::floor(from - step) + 1.0f, 0.0f);
    const float last = std::floor(to - step);
    // A block spans far less than a bar at any tempo the host can give;
    // the limit only keeps absurd positions from looping long.
    int guard = 0;
    for (float k = first; k <= last && guard < 64; k += 1.0f, ++guard)
        events.Push(TransportEvent{TransportEvent::kBar, k / kUnit});
}

void TransportTracker::Track(const dsp::ProcessContext& context) noexcept
{
    if (context.playing == 0) {
        if (wasPlaying) {
            events.Push(TransportEvent{TransportEvent::kStop, context.songPosition});
            wasPlaying = false;
        }
        return;
    }
    if (!wasPlaying) {
        events.Push(TransportEvent{TransportEvent::kStart, context.songPosition});
        wasPlaying = true;
    }
    if (!(sampleRate > 0.0f))
        return;
    const float tempo = context.tempo;
    const float b = tempo / 60.0f;
    const float s = kUnit * context.songPosition;
    const auto frames = static_cast<float>(context.numFrames);
    if (context.syncOffset == 0) {
        PushBars(s, s + frames / sampleRate * b * kUnit, tempo);
        return;
    }
    const auto j = static_cast<float>(context.syncOffset);
    const float e = s + j / sampleRate * b * kUnit;
    PushBars(s, e, tempo);
    if (std::roundf(e * 8.0f) != std::roundf(context.syncPosition * kUnit * 8.0f))
        events.Push(TransportEvent{TransportEvent::kLocate, context.syncPosition});
    const float rest = context.numFrames > context.syncOffset ? frames - j : 0.0f;
    PushBars(e, e + rest / sampleRate * b * kUnit, tempo);
}

}  // namespace Korvane::Quirvel
