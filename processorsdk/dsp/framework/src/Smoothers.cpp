/*
 * Smooths control values towards a target, one tick at a time through Next or a block at a time
 * through ProcessBlock. SmootherLPF glides exponentially, SmootherInterpLPF feeds that glide with
 * a linear ramp instead of a jump, and SmootherSRL moves at a limited rate. The block versions use
 * closed forms in place of the recursion and leave current at the last output, so the two ways of
 * running can follow each other.
 */
#include "framework/Smoothers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Korvane::dsp {

using smoothing::FrameRules;
using smoothing::SnapThreshold;

// ---------------------------------------------------------------------------
// SmootherLPF
// ---------------------------------------------------------------------------

void SmootherLPF::UpdateCoefficients()
{
    // A time (or rate) of zero, below zero or NaN means an immediate jump,
    // as in every smoother family: e = 0.
    const double span = sampleRate * time;
    // After the full smoothing time the remaining distance is e^-5, about 0.7 % of the jump. For
    // 0.01 s at 48000 Hz and one tick per update, span is 480 and e is about 0.9896.
    const double e = span > 0.0 ? std::exp(-5.0 * static_cast<double>(ticksPerUpdate) / span) : 0.0;
    coef = 1.0 - e;
    invCoef = 1.0 / (1.0 - e);
    // e to the fourth power moves a deviation on by four ticks, the stride of each lane in the
    // block loops.
    decay4 = (e * e) * (e * e);
}

void SmootherLPF::SetTarget(float value)
{
    const double x = value;
    if (FrameRules::Differs(x, target)) {
        target = x;
        snapThreshold = SnapThreshold(x);
    }
}

float SmootherLPF::Next()
{
    return static_cast<float>(smoothing::OnePoleTick<FrameRules>(current, target, coef, snapThreshold));
}

void SmootherLPF::GlideBlock(float* out, std::uint32_t count, double goal)
{
    // The deviation from the goal after k ticks is d0 * e^k; the per-tick snap
    // test |d_(k-1)| * (1 - e) < threshold is |d_k| < e * threshold / (1 - e).
    const double e = 1.0 - coef;
    const double limit = e * snapThreshold * invCoef;
    const double e2 = e * e;
    // The lanes start at the deviations after ticks 1 to 4, so the first output is already one
    // tick on, as with Next. With e = 0 the deviations and the limit are all 0: the test below
    // fails, yet goal + 0 still gives the goal.
    double d[4] = {(current - goal) * e, (current - goal) * e2, (current - goal) * e2 * e,
                   (current - goal) * decay4};
    const float goalF = static_cast<float>(goal);
    double last = current;
    // Groups of four are written whole, so count must be a multiple of 4 and out must hold that
    // many samples.
    for (std::uint32_t k = 0; k < count; k += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            if (std::fabs(d[lane]) < limit) {
                out[k + lane] = goalF;
                last = goal;
            } else {
                last = goal + d[lane];
                out[k + lane] = static_cast<float>(last);
            }
            d[lane] *= decay4;
        }
    }
    current = last;
}

void SmootherLPF::ProcessBlock(float* out, std::uint32_t count)
{
    if (count == 0)
        return;
    if (current == target) {
        std::fill(out, out + count, static_cast<float>(target));
        return;
    }
    GlideBlock(out, count, target);
}

// ---------------------------------------------------------------------------
// SmootherInterpLPF
// ---------------------------------------------------------------------------

void SmootherInterpLPF::SetRampSteps(std::int32_t steps)
{
    rampSteps = std::max<std::int32_t>(steps, 1);
    invRampSteps = 1.0 / static_cast<double>(rampSteps);
    // Puts the counter at the end position that ResetTo also uses; with a zero increment no ramp
    // is pending.
    rampCounter = rampSteps - 1;
    rampIncrement = 0.0;
}

void SmootherInterpLPF::SetTarget(float value)
{
    const double x = value;
    target = x;
    // The comparison is with the ramp's present position, not the old target, so a new ramp starts
    // from where the last one got to. From 0.5 to 1 in 4 steps the increment is 0.125.
    if (FrameRules::Differs(x, rampValue)) {
        rampCounter = 0;
        rampIncrement = (x - rampValue) * invRampSteps;
        snapThreshold = SnapThreshold(x);
    }
}

void SmootherInterpLPF::SetCurrentAndTarget(float currentValue, float targetValue)
{
    const double a = currentValue;
    const double b = targetValue;
    current = a;
    rampValue = a;
    if (a == b) {
        target = a;
        rampCounter = rampSteps - 1;
        rampIncrement = 0.0;
    } else {
        target = b;
        rampCounter = 0;
        rampIncrement = (b - a) * invRampSteps;
        snapThreshold = SnapThreshold(b);
    }
}

void SmootherInterpLPF::ResetTo(float value)
{
    rampIncrement = 0.0;
    rampCounter = rampSteps - 1;
    rampValue = value;
    target = value;
    current = value;
}

float SmootherInterpLPF::Next()
{
    if (RampRunning()) {
        rampValue += rampIncrement;
        ++rampCounter;
    } else {
        // Assigning the target itself drops any rounding error summed up by the increments.
        rampValue = target;
    }
    return static_cast<float>(smoothing::OnePoleTick<FrameRules>(current, rampValue, coef, snapThreshold));
}

void SmootherInterpLPF::ProcessBlock(float* out, std::uint32_t count)
{
    if (count == 0)
        return;
    if (current == target) {
        std::fill(out, out + count, static_cast<float>(target));
        return;
    }
    if (!RampRunning()) {
        GlideBlock(out, count, target);
        rampValue = target;
        return;
    }
    // The ramp runs through the whole block: x_k = rampValue + k * increment.
    // The one-pole lags a ramp by t = -increment * e / (1 - e) in steady state
    // and approaches that lag geometrically.
    const double e = 1.0 - coef;
    const double limit = e * snapThreshold * invCoef;
    // With an increment of 0.1 and e = 0.5, t is -0.1: the output settles 0.1 behind the ramp. d0
    // below is the starting deviation beyond this lag, and only that part decays.
    const double t = -rampIncrement * e * invCoef;
    const double e2 = e * e;
    const double d0 = current - rampValue - t;
    double g[4] = {d0 * e, d0 * e2, d0 * e2 * e, d0 * decay4};
    double last = current;
    for (std::uint32_t k = 0; k < count; k += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            const double x = rampValue + static_cast<double>(k + lane + 1) * rampIncrement;
            const double d = t + g[lane];
            last = std::fabs(d) < limit ? x : x + d;
            out[k + lane] = static_cast<float>(last);
            g[lane] *= decay4;
        }
    }
    rampCounter += static_cast<std::int32_t>(count);
    // The block is taken to finish the ramp, so it has to cover the steps that remain: from 0 to 1
    // in 4 steps, x is 0.25, 0.5, 0.75 and 1.
    rampValue = target;
    current = last;
}

// ---------------------------------------------------------------------------
// SmootherSRL
// ---------------------------------------------------------------------------

void SmootherSRL::UpdateCoefficients()
{
    // A time (or rate) of zero, below zero or NaN means an immediate jump.
    const double span = static_cast<double>(time) * static_cast<double>(sampleRate);
    // A range of 1 in 0.01 s at 48000 Hz with one tick per update allows 1/480 per tick. An
    // infinite step makes the slew rule land at once, and in ProcessBlock the first sample already
    // passes the target.
    maxStep = span > 0.0
                  ? static_cast<float>(static_cast<double>(range) * static_cast<double>(ticksPerUpdate) / span)
                  : std::numeric_limits<float>::infinity();
}

float SmootherSRL::Next()
{
    return smoothing::SlewTick<FrameRules>(current, target, maxStep);
}

void SmootherSRL::ProcessBlock(float* out, std::uint32_t count)
{
    if (count == 0)
        return;
    if (current == target) {
        std::fill(out, out + count, target);
        return;
    }
    const float start = current;
    if (target > start) {
        for (std::uint32_t k = 0; k < count; ++k) {
            // Each sample is computed from the block's start, so rounding does not add up from
            // sample to sample; the comparison keeps it from passing the target.
            const float v = start + static_cast<float>(k + 1) * maxStep;
            out[k] = v >= target ? target : v;
        }
    } else {
        for (std::uint32_t k = 0; k < count; ++k) {
            const float v = start - static_cast<float>(k + 1) * maxStep;
            out[k] = v <= target ? target : v;
        }
    }
    current = out[count - 1];
}

}  // namespace Korvane::dsp
