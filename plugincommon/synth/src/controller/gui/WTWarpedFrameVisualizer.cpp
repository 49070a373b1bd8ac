/*
 * Bends the wavetable frame by the parameter values and a computed modulating oscillator, then
 * leaves the drawing to the base view. Notifications enter through UpdateViewFromModel, which
 * turns them into ratios, depths and modes held in atomics and marks what became stale. On the
 * drawing side ComputeCurvePoints works in a fixed order: modulator, sampling positions, sampled
 * curve, flat middle of the squeeze, then folding. The modulator holds one value per curve point
 * and is read by point index, so its length must agree with the curve's.
 */
#include "plugincommon/synth/controller/gui/WTWarpedFrameVisualizer.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

#include "basictools/math/ArithmeticExpression.h"
#include "plugincommon/synth/controller/gui/OscViewNames.h"

namespace Korvane::PluginCommon {

using JuceKorvaneLib::DeclarativeUI::ParamList;

namespace {

constexpr float kWarpTwoPi = 6.28318530717958647692f;
// One over the reference pitch of the ratios, 261.6256 Hz.
constexpr float kInverseReference = 0.003822256f;

float WarpFrac(float v)
{
    return v - std::floor(v);
}

// Cuts a normalized value into equal steps. The clamp catches the upper end: with scale 10 and top
// 9, 0.35 gives 3, while 1.0 would give 10 and is held at 9.
int WarpLimited(float v, int scale, int top)
{
    return std::clamp(static_cast<int>(v * static_cast<float>(scale)), 0, top);
}

}  // namespace

const std::vector<std::string>& WTWarpedFrameVisualizer::WarpNames()
{
    static const std::vector<std::string> names(OscViewNames::kWTWarpedFrameParams.begin(), OscViewNames::kWTWarpedFrameParams.end());
    return names;
}

// The index must stay below kTableSize. Table 1 mirrors its second half through 2047 - i, which
// for 2048 would wrap round as an unsigned value and recurse without end, so the constructor
// passes 0 in its place.
float WTWarpedFrameVisualizer::PhaseTable(std::size_t t, std::size_t i)
{
    const float x = static_cast<float>(i) / static_cast<float>(kTableSize);
    switch (t) {
    case 0:
        return x < 0.5f ? 0.5f * (1.0f - std::exp(-36.0f * x)) : 1.0f - 0.5f * (1.0f - std::exp(-36.0f * (1.0f - x)));
    case 1:
        if (i < 960)
            return 0.25f * (1.0f - std::exp(-70.0f * x));
        if (i < 1024)
            return 0.25f + static_cast<float>(i - 960) / 256.0f;
        return 1.0f - PhaseTable(1, 2047 - i);
    case 2:
        return x < 1.0f / 16.0f ? 8.0f * x : 0.5f + (x - 1.0f / 16.0f) * 8.0f / 15.0f;
    case 3:
        if (x < 1.0f / 32.0f)
            return 16.0f * x;
        if (x < 0.5f)
            return 0.5f - (x - 1.0f / 32.0f) * 16.0f / 15.0f;
        return 2.0f * (x - 0.5f);
    case 4:
        return 1.0f - std::exp(-30.0f * x);
    default:
        // Four sweeps in the first quarter, two in the second and two in the last half, eight in
        // all. Each drops from almost 1 to 0, a jump the constructor unwraps.
        if (x < 0.25f)
            return WarpFrac(16.0f * x);
        if (x < 0.5f)
            return WarpFrac(8.0f * x);
        return WarpFrac(4.0f * x);
    }
}

float WTWarpedFrameVisualizer::FoldTable(std::size_t s, std::size_t i)
{
    const float x = static_cast<float>(i) / static_cast<float>(kTableSize);
    switch (s) {
    case 0:
        return std::sin(kWarpTwoPi * x);
    case 1:
        return x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
    default:
        return 0.81f * (std::sin(kWarpTwoPi * x) + 0.5f * std::sin(3.0f * kWarpTwoPi * x) + 0.25f * std::sin(4.0f * kWarpTwoPi * x));
    }
}

WTWarpedFrameVisualizer::WTWarpedFrameVisualizer(
    const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
    const ParamList& params, JuceKorvaneLib::MultiSampleMemory* memory, uint64_t listenSlot)
    : WTFrameVisualizer(name, generator, params.WithParamNames(WarpNames()), memory, listenSlot)
{
    // Unwraps each table so that neighbouring entries never lie more than half a cycle apart.
    // Interpolating over a raw drop from 0.99 to 0 would sweep back through the whole frame; here
    // that 0 becomes 1. Table 5 with its eight sweeps therefore ends at 8.
    for (std::size_t t = 0; t < kPhaseTables; ++t) {
        std::vector<float>& row = mPhaseRows[t];
        row.assign(kTableSize + 1, 0.0f);
        row[0] = PhaseTable(t, 0);
        for (std::size_t j = 1; j <= kTableSize; ++j) {
            // The extra last entry is entry 0 of the next cycle, so entry 2047 also has a
            // neighbour to interpolate towards.
            float v = PhaseTable(t, j == kTableSize ? 0 : j);
            while (v - row[j - 1] > 0.5f)
                v -= 1.0f;
            while (row[j - 1] - v > 0.5f)
                v += 1.0f;
            row[j] = v;
        }
    }
    const int foldId = GetOrderedId(kFold);
    if (foldId != -1)
        if (const MappingTools::MappingHolder* m = GetParameterController(foldId)->GetMapping()) {
            mFoldMapping = *m;
            mFoldMapping.normalized = false;
        }
    // The modulator's tuning needs its four companions, so a missing one stops construction here,
    // before the item list of kModRatio is read through its controller.
    if (GetOrderedId(kTuning) != -1) {
        for (const std::size_t required : {kModRatio, kModCoarse, kModFreq, kModFine})
            ThrowIfMissingParam(GetComponentName(), required);
        for (const std::string& text : GetParameterController(GetOrderedId(kModRatio))->GetItemList())
            mRatios.push_back(static_cast<float>(Korvane::ArithmeticExpression::Evaluate(text, Korvane::ArithmeticExpression::HashValues{})));
    }
}

WTWarpedFrameVisualizer::~WTWarpedFrameVisualizer() = default;

std::optional<std::size_t> WTWarpedFrameVisualizer::GetPhaseDistTarget() const
{
    const int t = mPhaseDistTarget.load();
    return t < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(t));
}

float WTWarpedFrameVisualizer::Normalized(std::size_t position)
{
    const int id = GetOrderedId(position);
    return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
}

int WTWarpedFrameVisualizer::Step(std::size_t position)
{
    const int id = GetOrderedId(position);
    if (id == -1)
        return 0;
    const auto* c = GetParameterController(id);
    const int n = c->GetNbValues();
    if (n < 1)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
}

// Discrete parameters yield their step index rather than a mapped value; others go through their
// mapping, or stay normalized without one.
float WTWarpedFrameVisualizer::Plain(std::size_t position)
{
    const int id = GetOrderedId(position);
    if (id == -1)
        return 0.0f;
    const auto* c = GetParameterController(id);
    if (c->IsDiscrete() && c->GetNbValues() > 0)
        return static_cast<float>(Step(position));
    if (const MappingTools::MappingHolder* m = c->GetMapping()) {
        MappingTools::MappingHolder scaled(*m);
        scaled.normalized = false;
        return scaled.ToPlain(c->GetValue());
    }
    return c->GetValue();
}

juce::Rectangle<float> WTWarpedFrameVisualizer::GetCurveBounds() const
{
    const float h = static_cast<float>(getHeight());
    return {0.0f, 0.08f * h, static_cast<float>(getWidth()), std::max(0.0f, 0.72f * h)};
}

// A new layout can change the number of curve points, and the modulator needs one value for each.
void WTWarpedFrameVisualizer::UpdateChildrenBounds()
{
    WTFrameVisualizer::UpdateChildrenBounds();
    mModulatorDirty = true;
}

void WTWarpedFrameVisualizer::UpdateViewFromModel(int paramId)
{
    const int index = GetParamIdxFromId(paramId);
    if (index < 0)
        return;
    const auto position = static_cast<std::size_t>(index);
    bool positionsChanged = false, curveChanged = false;
    auto store = [](auto& field, auto value) {
        if (field.load() == value)
            return false;
        field = value;
        return true;
    };
    // While the modulator type is above 0, the four depths stay at 0 and their notifications are
    // dropped. The kModulatorType case reads them again when the type returns to 0.
    const bool held = mModulatorType.load() > 0;
    switch (position) {
    case kWtPos:
    case kWtPosCont:
    case kMorph:
        WTFrameVisualizer::UpdateViewFromModel(paramId);
        return;
    case kShape:
        if (store(mShape, WarpLimited(Normalized(kShape), 10, 9))) {
            mModulatorDirty = true;
            curveChanged = true;
        }
        break;
    case kTuning:
    case kModCoarse:
    case kModFreq:
    case kModRatio:
    case kModFine: {
        const int mode = WarpLimited(Normalized(kTuning), 4, 3);
        mTuning = mode;
        float r = 1.0f;
        // Modes 0 and 1 count semitones from step 36, so step 48 without a fine offset gives 2.
        // Mode 0 also multiplies by the carrier ratio and thus follows the carrier. The factor
        // without the carrier is kept for the kCoarse and kFine cases.
        if (mode <= 1) {
            const float tuning = std::exp2((static_cast<float>(Step(kModCoarse) - 36) + Plain(kModFine)) / 12.0f);
            mTuningRatio = tuning;
            r = mode == 0 ? tuning * mCarrierRatio.load() : tuning;
        } else if (mode == 2) {
            r = Plain(kModFreq) * kInverseReference;
        } else {
            // A ratio parameter without value texts has no ratio to pick:
            // the modulator then runs at the ratio 1.
            const auto step = static_cast<std::size_t>(Step(kModRatio));
            const float ratio = step < mRatios.size() ? mRatios[step] : 1.0f;
            r = ratio * std::exp2(Plain(kModFine) / 12.0f);
        }
        if (store(mModRatio, r))
            mModulatorDirty = true;
        break;
    }
    case kCoarse:
    case kFine: {
        // Step 60 is the reference with ratio 1, so step 72 gives 2.
        const float carrier = std::exp2((static_cast<float>(Step(kCoarse) - 60) + Plain(kFine)) / 12.0f);
        if (store(mCarrierRatio, carrier)) {
            mModulatorDirty = true;
            // Only mode 0 ties the modulator to the carrier, so the other modes keep their ratio
            // here.
            if (mTuning.load() == 0)
                mModRatio = carrier * mTuningRatio.load();
        }
        break;
    }
    case kFreqMod:
        if (held)
            return;
        store(mFreqMod, Plain(kFreqMod));
        positionsChanged = true;
        break;
    case kFmType:
        if (store(mFmType, WarpLimited(Normalized(kFmType), 3, 2)))
            positionsChanged = true;
        break;
    case kPhase:
        store(mPhase, Normalized(kPhase));
        positionsChanged = true;
        break;
    case kPhaseDist:
        store(mPhaseDist, Normalized(kPhaseDist));
        positionsChanged = true;
        break;
    case kPhaseMod:
        if (held)
            return;
        store(mPhaseMod, Normalized(kPhaseMod));
        positionsChanged = true;
        break;
    case kPhaseDistMod:
        if (held)
            return;
        store(mPhaseDistMod, Normalized(kPhaseDistMod));
        positionsChanged = true;
        break;
    case kPhaseDistTarget: {
        // Seven equal parts: the lowest means no table, the next six pick tables 0 to 5. A value
        // of 0.5 gives 3 and so table 2; 1.0 gives 7, which is cut to 6 and picks table 5.
        const int k = static_cast<int>(7.0f * Normalized(kPhaseDistTarget));
        const int target = k > 0 ? std::min(k, 6) - 1 : -1;
        if (store(mPhaseDistTarget, target))
            positionsChanged = true;
        break;
    }
    case kFold:
        store(mFold, Normalized(kFold));
        curveChanged = true;
        break;
    case kFoldMod:
        if (held)
            return;
        store(mFoldMod, Normalized(kFoldMod));
        curveChanged = true;
        break;
    case kFoldShape:
        if (store(mFoldShape, WarpLimited(Normalized(kFoldShape), 3, 2)))
            curveChanged = true;
        break;
    case kModulatorType: {
        const int type = WarpLimited(Normalized(kModulatorType), 3, 2);
        // Stored before the recursive calls below, which would otherwise see the old type, take
        // the depths as held and return.
        mModulatorType = type;
        if (type > 0) {
            mFreqMod = 0.0f;
            mPhaseMod = 0.0f;
            mPhaseDistMod = 0.0f;
            mFoldMod = 0.0f;
            curveChanged = true;
        } else {
            for (const std::size_t p : {kFreqMod, kPhaseMod, kPhaseDistMod, kFoldMod})
                if (GetOrderedId(p) != -1)
                    UpdateViewFromModel(GetOrderedId(p));
        }
        break;
    }
    default:
        return;
    }
    // A stale modulator shows only through a depth above 0. Without one the mark just stays set
    // until the curve is next computed.
    if (mModulatorDirty.load() && (mFreqMod.load() > 0.0f || mPhaseMod.load() > 0.0f || mPhaseDistMod.load() > 0.0f ||
                                   mFoldMod.load() > 0.0f))
        positionsChanged = true;
    if (positionsChanged || curveChanged) {
        if (positionsChanged)
            mXPositionsDirty = true;
        MarkGeometryDirty();
    }
}

void WTWarpedFrameVisualizer::RegenerateModulator()
{
    const std::size_t n = static_cast<std::size_t>(mPointCount.load());
    mModulator.assign(n, 0.0f);
    const int shape = mShape.load();
    const float carrier = mCarrierRatio.load();
    // r is the length of one modulator cycle in curve widths. A carrier ratio of 1 and a modulator
    // ratio of 2 give 0.5, so with 100 points the phase moves 0.02 per point and two cycles fit
    // the curve.
    float d = 1.0f, r = carrier / mModRatio.load();
    if (shape >= 7) {
        // These shapes are smoothed noise: each value moves only the fraction d towards a new
        // random one. At carrier ratio 1, d is about 0.98, 0.53 and 0.23; a higher carrier lowers
        // it.
        const float k = shape == 7 ? 1000.0f : (shape == 8 ? 200.0f : 70.0f);
        r = carrier;
        d = 1.0f - std::exp(-kInverseReference * k / r);
    }
    mSmoothing = d;
    float e = 0.0f;
    const float step = n > 0 ? 1.0f / (static_cast<float>(n) * r) : 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        float w = 0.0f;
        switch (shape) {
        case 0: w = std::sin(kWarpTwoPi * e); break;
        case 1: w = e < 0.5f ? 4.0f * e - 1.0f : 3.0f - 4.0f * e; break;
        case 2: w = 1.0f - 2.0f * e; break;
        case 3: w = 2.0f * e - 1.0f; break;
        case 4: w = e < 0.5f ? 1.0f : -1.0f; break;
        default: {
            // Shapes 5 and 6 land here with d at 1, which cancels the previous value and leaves
            // unsmoothed noise between -1 and 1.
            const float l = juce::Random::getSystemRandom().nextFloat();
            const float p = i == 0 ? 0.0f : mModulator[i - 1];
            w = p + (2.0f * l - 1.0f - p) * d;
        }
        }
        mModulator[i] = w;
        e = std::fmod(e + step, 1.0f);
    }
    mModulatorDirty = false;
}

void WTWarpedFrameVisualizer::ComputeXPositions(std::vector<float>& xs)
{
    const std::size_t n = mModulator.size();
    xs.assign(n, 0.0f);
    const float N = static_cast<float>(n);
    const float phase = mPhase.load(), phaseMod = mPhaseMod.load(), freqMod = mFreqMod.load();
    const float dist = mPhaseDist.load(), distMod = mPhaseDistMod.load();
    const int fmType = mFmType.load();
    const std::optional<std::size_t> target = GetPhaseDistTarget();
    float S = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float m = mModulator[i];
        float c = std::fmod((m * phaseMod + phase) * N + S, N);
        if (fmType == 0)
            S += 1.0f + 15.289025f * freqMod * m;
        else if (fmType == 1)
            S += mHarmonic.ToPlain(std::clamp(0.5f + 0.5f * freqMod * m, 0.0f, 1.0f));
        else
            S += 1.0f;
        // fmod keeps the sign of its input, while the table index and the squeeze below need a
        // phase from 0 upwards.
        if (c < 0.0f)
            c += N;
        if (dist > 0.0f || distMod > 0.0f) {
            const float q = std::clamp(m * distMod + dist, 0.0f, 1.0f);
            const float g = c / N;
            if (target) {
                // Blends the phase with the table's by q: 0 keeps it, 1 replaces it. Unwrapped
                // values can pass 1; the fmod after these branches brings them back into the
                // cycle.
                const std::vector<float>& row = mPhaseRows[*target];
                const float h = 2047.0f * g;
                const auto j = std::min<std::size_t>(static_cast<std::size_t>(h), kTableSize - 1);
                const float value = row[j] + (row[j + 1] - row[j]) * (h - static_cast<float>(j));
                c = c + (value * N - c) * q;
            } else if (q < 1.0f) {
                // The branch condition keeps q below 1, so 1 - q can be divided by. With q 0.5 and
                // N 100, a is 0.25 and u is 2: c 20 is read at 40 and c 80 at 60, which squeezes
                // the frame into the outer quarters. Phases between them pass unchanged.
                const float a = (1.0f - q) / 2.0f, u = 1.0f / (1.0f - q);
                if (g <= a)
                    c = u * c;
                else if (g >= 1.0f - a)
                    c = (1.0f - u) * N + u * c;
            }
        }
        float wrapped = std::fmod(c, N);
        if (wrapped < 0.0f)
            wrapped += N;
        xs[i] = wrapped / N;
    }
}

// Below 1 the amount A crossfades from the sample to its folded value; from 1 upwards only the
// lookup remains, with A as its drive. With the sine table, a sample of 0.5 and A at 0.5, the
// lookup gives 1 and the result is 0.75.
float WTWarpedFrameVisualizer::Fold(float y, float m) const
{
    float x = std::clamp(mFold.load() + mFoldMod.load() * m, 0.0f, 1.0f);
    // ToPlain turns the input round itself for an inverted mapping.
    const float A = mFoldMapping.ToPlain(x);
    const std::size_t shape = static_cast<std::size_t>(mFoldShape.load());
    auto lookup = [shape](float p) {
        const float fp = std::floor(p);
        const auto j = static_cast<std::size_t>(static_cast<int64_t>(fp) % 2048 + (static_cast<int64_t>(fp) % 2048 < 0 ? 2048 : 0));
        const float a = FoldTable(shape, j);
        const float b = j == 2047 ? a : FoldTable(shape, j + 1);
        return a + (b - a) * (p - fp);
    };
    if (A >= 1.0f)
        return lookup((0.5f * y * A + mFoldMapping.max + 1.0f) * 2048.0f);
    x = y;
    // The factor 1024 spreads samples from -1 to 1 over one table cycle; 4096 adds two whole
    // cycles, which keeps the argument positive at the same phase.
    return x + (lookup(1024.0f * y + 4096.0f) - x) * std::max(A, 0.0f);
}

void WTWarpedFrameVisualizer::ComputeCurvePoints(std::vector<juce::Point<float>>& points)
{
    if (mModulatorDirty.load() || mModulator.size() != points.size()) {
        RegenerateModulator();
        mXPositionsDirty = true;
    }
    WTFrameVisualizer::ComputeCurvePoints(points);
    const std::size_t n = points.size();
    // The modulator takes its length from mPointCount, which can differ from the size of this
    // vector, so both are compared again before indexing.
    if (n == 0 || mModulator.size() != n)
        return;
    const float dist = mPhaseDist.load();
    if (!GetPhaseDistTarget() && dist > 0.0f) {
        // The flat stretch is set once per curve, from the modulator's first value. With n 100 and
        // s 0.5, g is 25 and points 25 to 74 become 0.
        const float s = std::clamp(mModulator[0] * mPhaseDistMod.load() + dist, 0.0f, 1.0f);
        const auto g = static_cast<std::size_t>((1.0f - s) * static_cast<float>(n) / 2.0f);
        for (std::size_t i = g; i + g < n; ++i)
            points[i].y = 0.0f;
    }
    // Folding comes last because it reshapes sample values, each with the modulator value of its
    // own point.
    if (mFold.load() > 0.0f || mFoldMod.load() > 0.0f)
        for (std::size_t i = 0; i < n; ++i)
            points[i].y = Fold(points[i].y, mModulator[i]);
}

}  // namespace Korvane::PluginCommon
