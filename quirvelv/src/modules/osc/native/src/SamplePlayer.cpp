/*
 * Plays a region of 16-bit samples with two voices that fade into each other at a restart or at
 * the loop point. The setters change the shared window and silence both voices when nothing is
 * left to play; a sounding voice otherwise keeps the ends it copied when it started. RenderBlock
 * drives the rest: it takes up a pending start, works out a gain for each voice from its position,
 * mixes both voices, and only then moves their states on. Setters and rendering touch the same
 * state without a lock, so their calls must not overlap.
 */
#include "oscnative/SamplePlayer.h"

namespace Korvane::fw_dsp {

namespace {

// Full scale becomes one half (32767 / 65534 = 0.5), so two voices at full gain add up to about 1.
constexpr float kSampleScale = 1.5259255e-5f;  // 1/65534

}  // namespace

// Cuts off at once, without a fade. The zeroed curve makes a voice's next ramp begin from silence.
// A pending startRequest is left standing.
void SampleEngine::StopVoices() noexcept
{
    for (auto& v : voices) {
        v.state = SamplePlaybackVoice::kIdle;
        v.curve = 0.0f;
        v.gain = 0.0f;
    }
}

// Keeps the pointer and copies nothing, so the memory must outlive its use here. The voices stop
// first because their indices belong to the old data. A null pointer counts as zero bytes,
// whatever size is given.
void SampleEngine::SetSampleData(const void* p, std::uint32_t bytes) noexcept
{
    StopVoices();
    data = static_cast<const std::int16_t*>(p);
    dataBytes = p != nullptr ? bytes : 0u;
    window.byteCount = dataBytes;
    // The start fraction outlives a change of data; it is applied again once byteCount holds the
    // new size.
    window.SetStart(window.startFraction);
    AfterRegionChange();
}

void SampleEngine::SetStart(float start) noexcept
{
    window.SetStart(start);
    AfterRegionChange();
}

void SampleEngine::SetLength(float length) noexcept
{
    window.SetLength(length);
    AfterRegionChange();
}

void SampleEngine::SetLoop(float loopPosition) noexcept
{
    window.SetLoop(loopPosition);
    AfterRegionChange();
}

// A region of no length, or a loop point on the region end, stops playback.
void SampleEngine::AfterRegionChange() noexcept
{
    if (window.start == window.end || (window.loopOn && window.loopStart == window.end))
        StopVoices();
}

// Works from the voice's own from, to and loopPoint, so it must run after those are set.
void SampleEngine::UpdateCrossfade(SamplePlaybackVoice& v) const noexcept
{
    v.crossfade = SampleWindow::CrossfadeLength(static_cast<std::int32_t>(v.from), static_cast<std::int32_t>(v.to),
                                                static_cast<std::int32_t>(v.loopPoint));
}

void SampleEngine::Start() noexcept
{
    const bool busy0 = voices[0].state != SamplePlaybackVoice::kIdle;
    const bool idle1 = voices[1].state == SamplePlaybackVoice::kIdle;
    // Voice 1 is taken only when voice 0 is busy and voice 1 is idle. With both busy, voice 0 is
    // restarted and voice 1 fades out. The curve of the chosen voice is not reset, so its gain
    // ramps on from where it was.
    const int n = (busy0 && idle1) ? 1 : 0;
    SamplePlaybackVoice& nv = voices[n];
    SamplePlaybackVoice& ov = voices[1 - n];

    const std::int32_t S = window.start;
    nv.position = static_cast<float>(S);
    nv.readIndex = S;
    nv.fraction = 0.0f;
    nv.from = static_cast<std::uint32_t>(S);
    nv.to = static_cast<std::uint32_t>(window.end);
    nv.loopPoint = static_cast<std::uint32_t>(window.loopStart);
    nv.backwards = window.end < S;
    nv.state = SamplePlaybackVoice::kStarting;

    // The previous voice ends within one block.
    const float step = 32.0f * increment;
    float to = ov.backwards ? ov.position - step : ov.position + step;
    // A forward voice at 1000 with increment 1.5 gets its end at 1048. The limits keep that end
    // inside the sample, and a negative float must not reach the unsigned conversion below, which
    // would be undefined.
    const float limit = static_cast<float>(SampleCount());
    to = to < 0.0f ? 0.0f : (to > limit ? limit : to);
    ov.to = static_cast<std::uint32_t>(to);
    ov.state = SamplePlaybackVoice::kEnding;
    UpdateCrossfade(nv);
    UpdateCrossfade(ov);
}

// Takes over voice u whatever it was doing, and starts it one crossfade ahead of the loop point,
// so that it fades in while the other voice fades out.
void SampleEngine::EnterLoop(int u) noexcept
{
    SamplePlaybackVoice& v = voices[u];
    v.state = SamplePlaybackVoice::kEnteringLoop;
    v.from = static_cast<std::uint32_t>(window.start);
    v.to = static_cast<std::uint32_t>(window.end);
    v.loopPoint = static_cast<std::uint32_t>(window.loopStart);
    v.backwards = window.end < window.start;
    UpdateCrossfade(v);
    const float P = static_cast<float>(window.loopStart);
    const float xf = static_cast<float>(v.crossfade);
    float pos = v.backwards ? P + xf : P - xf;
    // Stay inside the region (and so inside the sample).
    const float lo = static_cast<float>(v.backwards ? window.end : window.start);
    // Backwards, the end is the lower bound: a region from 5000 to 2000 gives lo 2000 and hi 5000.
    const float hi = static_cast<float>(v.backwards ? window.start : window.end);
    pos = pos < lo ? lo : (pos > hi ? hi : pos);
    v.position = pos;
    v.fraction = 0.0f;
    v.readIndex = static_cast<std::int32_t>(pos);
}

// Gives the gain to be reached by the end of the coming block, from the position at its start; the
// 32 taken off each distance allows for that block. The result may be negative or not a number,
// and RenderBlock limits it.
float SampleEngine::Gain(const SamplePlaybackVoice& v) const noexcept
{
    const float xf = static_cast<float>(v.crossfade);
    switch (v.state) {
    case SamplePlaybackVoice::kStarting: {
        const float d = std::fabs(v.position - static_cast<float>(v.from)) - 32.0f;
        // At increment 1 a voice begun at the very start has gains 0, 0, 1 in its first three
        // blocks; from any other start they are 0, 0, 1/3, 2/3, 1.
        const float T = window.startFraction == 0.0f ? 32.0f : 96.0f;
        return d >= T ? 1.0f : d / T;
    }
    case SamplePlaybackVoice::kPlaying:
    case SamplePlaybackVoice::kEnding: {
        const float d = std::fabs(static_cast<float>(v.to) - v.position) - 32.0f;
        // With the end at 10000 and a crossfade of 400, position 9768 gives d = 200 and a gain of
        // 0.5, and 9968 gives 0. Farther out the last gain is held.
        return d < xf ? d / xf : v.gain;
    }
    case SamplePlaybackVoice::kEnteringLoop: {
        const float P = static_cast<float>(v.loopPoint);
        // For a loop point at 1000 and a crossfade of 200 the voice starts at 800, has a gain of
        // 0.5 at 932 and reaches 1 at 1032.
        const float d = v.backwards ? (P + xf) - v.position - 32.0f : v.position - (P - xf) - 32.0f;
        const float g = d / xf;
        return g < 1.0f ? g : 1.0f;
    }
    default:
        return 0.0f;
    }
}

// Needs at least one sample, which RenderBlock checks before playing. Indices outside are held at
// the nearest end, and the last sample serves as its own neighbour.
float SampleEngine::ReadAt(std::int32_t index, float w) const noexcept
{
    const std::int32_t last = SampleCount() - 1;
    const std::int32_t i = index < 0 ? 0 : (index > last ? last : index);
    const std::int32_t j = i < last ? i + 1 : last;
    const float a = static_cast<float>(data[i]);
    const float b = static_cast<float>(data[j]);
    return a + (b - a) * w;
}

void SampleEngine::Play(SamplePlaybackVoice& v, float* out, int n) noexcept
{
    if (v.state == SamplePlaybackVoice::kIdle) {
        v.curve = 0.0f;
        return;
    }
    const float g = v.gain;
    // Bends the linear gain upwards: 0 and 1 stay, 0.5 becomes 0.75.
    const float c = 2.0f * g - g * g;
    const float c0 = v.curve;
    // The ramp would meet c at i = n, which is the first sample of the next block, where c0 is
    // this c; the gain thus has no step between blocks.
    const float rampStep = (c - c0) / static_cast<float>(n);
    const std::int32_t to = static_cast<std::int32_t>(v.to);
    std::int32_t idx = v.readIndex;
    float fraction = v.fraction;
    if (!v.backwards) {
        for (int i = 0; i < n && idx < to; ++i) {
            out[i] += ReadAt(idx, fraction) * (c0 + rampStep * static_cast<float>(i)) * kSampleScale;
            fraction += increment;
            // Increments above 1 skip samples: 0.75 + 2.5 = 3.25 moves the index by 3 and leaves
            // 0.25.
            const float whole = std::trunc(fraction);
            fraction -= whole;
            idx += static_cast<std::int32_t>(whole);
        }
    } else {
        for (int i = 0; i < n && idx > to; ++i) {
            // Backwards the fraction lies above -1 and up to 0, so adding 1 gives a valid weight
            // between idx and idx + 1: index 500 with -0.25 reads at 500.75.
            out[i] += ReadAt(idx, fraction + 1.0f) * (c0 + rampStep * static_cast<float>(i)) * kSampleScale;
            fraction -= increment;
            const float whole = std::trunc(fraction);
            fraction -= whole;
            idx += static_cast<std::int32_t>(whole);
        }
    }
    v.readIndex = idx;
    v.fraction = fraction;
    // Only for gains and distances. Past 131072 a float resolves just 1/64 of a sample, so the
    // exact place is carried in readIndex and fraction.
    v.position = static_cast<float>(idx) + fraction;
    v.curve = c;
}

void SampleEngine::RenderBlock(float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;
    // Returning here leaves startRequest set, so a start asked for without data takes effect once
    // there is some.
    if (data == nullptr || SampleCount() <= 0)
        return;
    if (startRequest)
        Start();
    for (auto& v : voices) {
        float g = Gain(v);
        g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
        // NaN passes both limits above, since its comparisons are false; only NaN differs from
        // itself.
        if (!(g == g))
            g = 0.0f;
        v.gain = g;
    }
    for (auto& v : voices)
        Play(v, out, n);
    // State changes wait until both voices have played, because EnterLoop rewrites the position of
    // the other voice.
    for (int u = 0; u < 2; ++u) {
        SamplePlaybackVoice& v = voices[u];
        const float g = v.gain;
        if (g >= 1.0f) {
            v.state = SamplePlaybackVoice::kPlaying;
        } else if (g <= 0.0f) {
            if (v.state == SamplePlaybackVoice::kEnding) {
                v.state = SamplePlaybackVoice::kIdle;
                v.curve = 0.0f;
            } else if (v.state == SamplePlaybackVoice::kPlaying && window.loopOn) {
                // Reached when one block carries the voice across its whole crossfade, so that no
                // gain between 0 and 1 was seen; the loop is then entered without an overlap.
                v.state = SamplePlaybackVoice::kIdle;
                EnterLoop(1 - u);
            }
        } else if (v.state == SamplePlaybackVoice::kPlaying) {
            // The first gain below 1 marks the start of the crossfade. Leaving kPlaying here keeps
            // the next block from entering the loop again.
            v.state = SamplePlaybackVoice::kEnding;
            if (window.loopOn)
                EnterLoop(1 - u);
        }
    }
    startRequest = 0;
}

}  // namespace Korvane::fw_dsp
