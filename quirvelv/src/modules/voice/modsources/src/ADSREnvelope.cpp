// Curve tables and stage logic of the fixed-point ADSR envelope.

#include "modsources/ADSREnvelope.h"

#include <cmath>

#include "modsources/ModSourceCommon.h"

namespace Korvane::fw_dsp {

namespace {

// Builds the pole and shape tables for two curve types and runs the envelope one tick at a time as
// a one-pole recursion on a 32-bit level. ApplyParams turns flagged inputs into table indexes,
// shapes and per-stage constants; GateOn and GateOff only choose the stage; Tick then fetches the
// stage's pole and offset, passes the level through Step and moves to the next stage. The output
// is the level's upper 16 bits, or a fixed value where a stage is too short to be stepped.
// ComputeReleasePole is shared by GateOn, the release and the restart, so all three depend on
// releaseIndex_, releaseShape_ and releaseCounter_.
constexpr double kTwo31 = 2147483648.0;
// log10(120000) / 127: entry 127 lasts 120 s at 3000 ticks per second.
constexpr double kDecadePerEntry = 0.03999355311848523;

// a(i) = -(1/3) x 10^(-kDecadePerEntry x i)
double PoleExponent(int i)
{
    // The inverse of the result is a length in ticks: entry 0 gives -1/3, so 3 ticks or 1 ms at
    // 3000 ticks per second, and entry 127 gives -1/360000, so 360000 ticks or 120 s.
    return -(1.0 / 3.0) * std::pow(10.0, -kDecadePerEntry * static_cast<double>(i));
}

// The result is 64 bits wide because 1.0 maps to 2^31, one more than an int32 holds. The cast
// drops the fraction toward zero.
std::int64_t ToQ31(double v)
{
    return static_cast<std::int64_t>(v * kTwo31);
}

// 33 points span the 128 table indexes, four indexes per segment; the last point is only ever the
// upper end of an interpolation.
constexpr std::int32_t kWarp0[33] = {0,     5476,  8186,  10651, 12655, 14388, 15400, 16283, 16952, 17602, 18225,
                                     18835, 19424, 20002, 20591, 21172, 21874, 22635, 23470, 24218, 24949, 25666,
                                     26367, 27056, 27732, 28397, 29050, 29693, 30326, 30950, 31564, 32170, 32767};
constexpr std::int32_t kWarp1[33] = {13697, 15663, 17629, 18726, 19824, 20332, 20840, 21135, 21430, 21823, 22216,
                                     22413, 22609, 23002, 23396, 23707, 24018, 24497, 24977, 25456, 25935, 26414,
                                     26894, 27373, 27852, 28466, 29081, 29695, 30309, 30924, 31538, 32153, 32767};
// Curve blend of the type-0 decay and release poles by warped index.
constexpr std::int32_t kBlendG[33] = {400,   550,   800,   1500,  2500,  3600,  4800,  6000,  7400,  8900,  10500,
                                      12500, 14440, 16400, 18500, 21000, 23500, 25800, 28600, 28600, 28600, 28600,
                                      28600, 28600, 28600, 28600, 28600, 28600, 28600, 28600, 28600, 28600, 28600};
// Shape amount of the type-0 table by warped index.
constexpr std::int32_t kShapeH[33] = {0,     0,     0,     0,     0,     0,     200,   1000,  1800,  2600,  3600,
                                      4600,  5600,  6800,  8000,  9300,  10800, 12150, 13550, 13550, 13550, 13550,
                                      13550, 13550, 13550, 13550, 13550, 13550, 13550, 13550, 13550, 13550, 13550};
// Five anchors make four blend segments, so a segment number c must stay within 0..3 for c + 1 to
// be a valid entry.
constexpr double kCurveK[5] = {-1.5, -2.5, -5.0, -7.0, -10.0};

// Each decay pole is blended between two neighbouring anchors k. A pole of (1 + e^-k)^a applied
// -1/a times multiplies to 1 / (1 + e^-k) whatever the index, so the index sets the duration and k
// alone sets the bend.
void BuildType0(ADSRCurveData& d)
{
    for (int i = 0; i < 128; ++i) {
        const double a = PoleExponent(i);
        d.attackPole[i] = ToQ31(std::exp(1.7014132779827524 * a));

        // Two interpolations in a row: the index gives a warped value v, then the top five bits of
        // v pick a segment of kBlendG and kShapeH and the low ten bits the place in it. For i = 5,
        // w = 1 and v = 5476 + 677 = 6153, so s = 6 and f = 9, which gives q = 4810 and a shape
        // amount of 207. For i = 127, v is 32617 and s is 31, so s + 1 still lies inside the
        // tables.
        const int w = i >> 2;
        const std::int32_t v = kWarp0[w] + (((kWarp0[w + 1] - kWarp0[w]) * (i & 3)) >> 2);
        const std::int32_t s = v >> 10;
        const std::int32_t f = v & 0x3FF;
        const std::int32_t q = kBlendG[s] + (((kBlendG[s + 1] - kBlendG[s]) * f) >> 10);
        d.shapeAmount[i] = kShapeH[s] + (((kShapeH[s + 1] - kShapeH[s]) * f) >> 10);
        // kBlendG peaks at 28600, which gives c = 3, so c + 1 stays within kCurveK. For q = 4810,
        // c is 0 and l is about 0.587.
        const int c = q >= 32764 ? 3 : q / 8191;
        const double l = q == 32767 ? 1.0 : 4.0 * static_cast<double>(q % 8191) / 32767.0;
        const double m = std::pow(1.0 + std::exp(-kCurveK[c]), a);
        const double o = std::pow(1.0 + std::exp(-kCurveK[c + 1]), a);
        d.decayPole[i] = ToQ31(m + (o - m) * l);
        const double ec = std::exp(kCurveK[c]);
        const double ec1 = std::exp(kCurveK[c + 1]);
        d.targetOffset[i] = ToQ31(ec + (ec1 - ec) * l);
    }
    d.attackTarget = 479168370;
    for (int i = 0; i < 33; ++i)
        d.warp[i] = kWarp0[i];
    d.k1 = 786;
    d.k2 = -4521;
    d.k3 = 155;
}

// Here b runs from 1 at entry 0 down toward 0, so the poles climb toward 1 as the times grow.
// Offset and shape amount are the same for all entries, unlike type 0, and the warp table is only
// stored, not used for the poles.
void BuildType1(ADSRCurveData& d)
{
    for (int i = 0; i < 128; ++i) {
        const double b = -3.0 * PoleExponent(i);
        const double p = std::exp(-1.6689051161630393 * b);
        const double q = std::exp(-2.333637155484591 * b);
        d.attackPole[i] = ToQ31(p + (q - p) * 262152.0002441481 / kTwo31);
        d.decayPole[i] = ToQ31(std::exp(-3.3333484662997384 * b));
        d.targetOffset[i] = 97495;
        d.shapeAmount[i] = 30244;
    }
    d.attackTarget = 14468103;
    for (int i = 0; i < 33; ++i)
        d.warp[i] = kWarp1[i];
    d.k1 = 5046;
    d.k2 = -3276;
    d.k3 = -28;
}

}  // namespace

// Type 0 selects the first curve set and every other value the second. Both builders fill entries
// 0 to 127 only, so the padding has to come after them.
void BuildADSRCurveData(int type, ADSRCurveData& data) noexcept
{
    if (type == 0)
        BuildType0(data);
    else
        BuildType1(data);
    // The 129th entry repeats the last so the top interpolation step stays inside.
    data.attackPole[128] = data.attackPole[127];
    data.decayPole[128] = data.decayPole[127];
    data.targetOffset[128] = data.targetOffset[127];
    data.shapeAmount[128] = data.shapeAmount[127];
}

// Bends position n in a scale where 32767 stands for 1. With r the distance of n above the
// threshold m, the result is (1 - s) x n + s x (o + (1 - o) x r). For n = s = 16384, c = 32767, k1
// = 786 and k2 = -4521: m = 6673, r = 9711, o goes from 394 to 9987, and the result is 8191 + 4993
// = 13184. A shape amount of zero or less returns n untouched.
std::int32_t ADSRShapedIndex(std::int32_t n, std::int32_t s, std::int32_t c, std::int32_t k1, std::int32_t k2) noexcept
{
    if (s <= 0)
        return n;
    std::int32_t m = k1 >= 26881 ? 32767 : Sat16(k1 + 5887);
    // Full scale is handled apart, here and below, so that it acts as exactly 1: (32767 x 32767)
    // >> 15 is 32766, and the plain product would lose one unit.
    if (c != 32767)
        m = m == 32767 ? c : Sat16((static_cast<std::int64_t>(m) * c) >> 15);
    std::int32_t o = k2 >= 27853 ? 32767 : Sat16(k2 + 4915);
    const std::int32_t r = n < m ? 0 : Sat16(std::min<std::int64_t>(static_cast<std::int64_t>(n) - m, 32767));
    if (r == 32767)
        o = 32767;
    else if (o != 0)
        o = Sat16(o + ((static_cast<std::int64_t>(32767 - o) * r) >> 15));
    else
        o = r;
    std::int32_t g = n == 32767 ? Sat16(32767 - s) : Sat16((static_cast<std::int64_t>(32767 - s) * n) >> 15);
    if (o == 32767)
        g = Sat16(static_cast<std::int64_t>(g) + s);
    else if (s != 32767)
        g = Sat16(static_cast<std::int64_t>(g) + ((static_cast<std::int64_t>(s) * o) >> 15));
    else
        g = Sat16(static_cast<std::int64_t>(g) + o);
    return g;
}

ADSREnvelopeCore::ADSREnvelopeCore(const MappedParam* descriptors) noexcept : BaseModule(descriptors) {}

// Resets the running state only; the indexes, shapes, constants and switches derived from the
// inputs survive, so no ApplyParams is needed before the next gate.
void ADSREnvelopeCore::Clear() noexcept
{
    level_ = 0;
    output_ = 0;
    stage_ = ADSRStage::Idle;
    hold_ = false;
    releasePending_ = false;
}

void ADSREnvelopeCore::HardStop() noexcept
{
    Clear();
}

float ADSREnvelopeCore::Normalized(int index) const noexcept
{
    return RawToUnit(params_[index]);
}

float ADSREnvelopeCore::MappedOf(int index, float normalized) const noexcept
{
    return descriptors_ != nullptr ? descriptors_[index].ToPlain(normalized) : normalized;
}

// The index and the shape both come from the decay table, so this must run again when the curve
// type changes, not just when the time does. The interpolation fraction is not kept.
void ADSREnvelopeCore::ReadDecay() noexcept
{
    const auto u = static_cast<std::int32_t>(MappedOf(kDecay, Normalized(kDecay)));
    decayIndex_ = Table(kStageDecay).TimeCurve(u);
    std::int32_t fraction = 0;
    decayShape_ = Table(kStageDecay).LevelCurve(decayIndex_, fraction);
}

void ADSREnvelopeCore::ReadRelease() noexcept
{
    const auto u = static_cast<std::int32_t>(MappedOf(kRelease, Normalized(kRelease)));
    releaseIndex_ = Table(kStageRelease).TimeCurve(u);
    std::int32_t fraction = 0;
    releaseShape_ = Table(kStageRelease).LevelCurve(releaseIndex_, fraction);
}

void ADSREnvelopeCore::ReadConstants(int stage) noexcept
{
    k1_[stage] = Table(stage).FixedValue1();
    k2_[stage] = Table(stage).FixedValue2();
    k3_[stage] = Table(stage).FixedValue3();
}

void ADSREnvelopeCore::ApplyParams() noexcept
{
    // On means a raw value of 32768 or more: 32767 doubles to 65534 and shifts to 0, while 32768
    // doubles to 65536 and shifts to 1.
    const auto on = [this](int i) { return ((2u * params_[i]) >> 16) == 1u; };
    // The power is taken on the 0..1 value before mapping and lifts the middle of the range: 0.5
    // becomes about 0.624, while 0 and 1 stay put.
    if (changed_[kAttack])
        attackIndex_ = static_cast<std::int32_t>(MappedOf(kAttack, std::pow(Normalized(kAttack), 0.68f)));
    if (changed_[kDecay])
        ReadDecay();
    if (changed_[kRelease])
        ReadRelease();
    if (changed_[kSustain])
        sustain_ = static_cast<std::int32_t>(MappedOf(kSustain, Normalized(kSustain)));
    if (changed_[kAttackCurve]) {
        selection_[kStageAttack] = on(kAttackCurve) ? 1 : 0;
        ReadConstants(kStageAttack);
    }
    // The selection is stored before the constants and the time are read again, so that both come
    // from the newly chosen table. This branch follows the plain time update, so its reading is
    // the one that stays.
    if (changed_[kDecayCurve]) {
        selection_[kStageDecay] = on(kDecayCurve) ? 1 : 0;
        ReadConstants(kStageDecay);
        ReadDecay();
    }
    if (changed_[kReleaseCurve]) {
        selection_[kStageRelease] = on(kReleaseCurve) ? 1 : 0;
        ReadConstants(kStageRelease);
        ReadRelease();
    }
    if (changed_[kLegato])
        legato_ = on(kLegato);
    if (changed_[kKeepLevel])
        keepLevel_ = on(kKeepLevel);
}

void ADSREnvelopeCore::ComputeReleasePole() noexcept
{
    Table(kStageRelease)
        .ReleaseCoefficient(releaseIndex_, releaseShape_, releaseCounter_, k1_[kStageRelease], k2_[kStageRelease],
                     pole_[kStageRelease], offset_[kStageRelease]);
}

// The edge flag is raised even when the gate is otherwise ignored, and the next Tick lowers it.
// With legato on, a note that is neither idle nor releasing carries on undisturbed.
void ADSREnvelopeCore::GateOn() noexcept
{
    gateEdge_ = true;
    if (legato_ && stage_ != ADSRStage::Idle && stage_ != ADSRStage::Release)
        return;
    if (stage_ == ADSRStage::Full)
        return;
    releasePending_ = false;
    ComputeReleasePole();
    if (stage_ == ADSRStage::Idle) {
        stage_ = ADSRStage::Attack;
        if (!keepLevel_)
            level_ = 0;
        return;
    }
    // A running envelope that keeps its level attacks from where it stands; otherwise it drops to
    // zero and spends kRestartTicks ticks in Restart first.
    if (!keepLevel_)
        level_ = 0;
    restartCounter_ = 0;
    stage_ = keepLevel_ ? ADSRStage::Attack : ADSRStage::Restart;
}

void ADSREnvelopeCore::GateOff() noexcept
{
    // While hold is on, the gate end is only remembered and the stage does not change.
    if (hold_) {
        releasePending_ = true;
        return;
    }
    // The comparison depends on the numeric order of ADSRStage, so reordering the enum changes
    // which stages a gate end can release.
    if (static_cast<int>(stage_) >= static_cast<int>(ADSRStage::Attack)) {
        if (level_ <= 0) {
            stage_ = ADSRStage::Idle;
        } else {
            stage_ = ADSRStage::Release;
            releaseCounter_ = 0x7FFF;
        }
    }
}

std::int32_t ADSREnvelopeCore::Step(std::int32_t level, std::int64_t pole, std::int64_t offset) noexcept
{
    // level x pole + offset stays inside 63 bits: |level| <= 2^31, pole < 2^31
    // and |offset| < 2^62 for every table entry.
    const std::int64_t v = (static_cast<std::int64_t>(level) * pole + offset) >> 31;
    // Clamping keeps an overshoot at the end of the range instead of letting the narrowing cast
    // wrap it to the opposite sign.
    if (v > 2147483647LL)
        return 2147483647;
    if (v < -2147483648LL)
        return static_cast<std::int32_t>(-2147483647 - 1);
    return static_cast<std::int32_t>(v);
}

// The counter falls from 0x7FFF by k3 + 128 per tick: with k3 = 155 that is 283, so it first drops
// below zero on the 116th tick.
std::int16_t ADSREnvelopeCore::StepCounter(std::int16_t counter, int stage) const noexcept
{
    if (counter < 0)
        return 0;
    return static_cast<std::int16_t>(Sat16(static_cast<std::int32_t>(counter) - k3_[stage] - 128));
}

std::int16_t ADSREnvelopeCore::Tick() noexcept
{
    gateEdge_ = false;
    switch (stage_) {
    case ADSRStage::Idle:
        if (!keepLevel_) {
            level_ = 0;
            output_ = 0;
        }
        break;
    case ADSRStage::Full:
        level_ = kFullLevel;
        output_ = kFullOutput;
        break;
    case ADSRStage::Attack: {
        // The coefficient is fetched on each tick, so a changed attack time acts at once on an
        // attack under way.
        Table(kStageAttack).AttackCoefficient(attackIndex_, pole_[kStageAttack], offset_[kStageAttack]);
        level_ = Step(level_, pole_[kStageAttack], offset_[kStageAttack]);
        // Short attacks output full level from their first tick, even while the level underneath
        // is still climbing; an index of zero or less also ends the stage in that tick.
        output_ = attackIndex_ > kAttackShortIndex ? static_cast<std::int16_t>(level_ >> 16) : kFullOutput;
        if (level_ == kFullLevel || level_ < 0 || attackIndex_ <= 0) {
            level_ = kFullLevel;
            output_ = kFullOutput;
            stage_ = ADSRStage::Decay;
            decayCounter_ = 0x7FFF;
        }
        break;
    }
    case ADSRStage::Decay: {
        // The coefficients use the counter before it is stepped, so the first decay tick sees the
        // full 0x7FFF.
        Table(kStageDecay).DecayCoefficient(decayIndex_, decayShape_, decayCounter_, k1_[kStageDecay], k2_[kStageDecay],
                                     sustain_, pole_[kStageDecay], offset_[kStageDecay]);
        decayCounter_ = StepCounter(decayCounter_, kStageDecay);
        level_ = Step(level_, pole_[kStageDecay], offset_[kStageDecay]);
        // Short decays skip the comparison and land on the sustain level in one tick. Longer ones
        // end once the 16-bit output is no longer above it, so a sustain at full scale ends the
        // decay on its first tick.
        bool done = true;
        if (decayIndex_ > kDecayShortIndex) {
            output_ = static_cast<std::int16_t>(level_ >> 16);
            done = !(output_ > sustain_);
        }
        if (done) {
            level_ = sustain_ << 16;
            output_ = static_cast<std::int16_t>(sustain_);
            stage_ = ADSRStage::Sustain;
        }
        break;
    }
    case ADSRStage::Sustain:
        // The sustain level is copied on every tick, so a change to it appears on the next tick in
        // one jump.
        level_ = sustain_ << 16;
        output_ = static_cast<std::int16_t>(sustain_);
        break;
    case ADSRStage::Release: {
        ComputeReleasePole();
        // Hold pins a release to the sustain level without leaving the stage or stepping the
        // counter; when hold ends, the fall goes on from that level.
        if (hold_) {
            level_ = sustain_ << 16;
            output_ = static_cast<std::int16_t>(sustain_);
            break;
        }
        releaseCounter_ = StepCounter(releaseCounter_, kStageRelease);
        level_ = Step(level_, pole_[kStageRelease], offset_[kStageRelease]);
        bool done = true;
        if (releaseIndex_ > kDecayShortIndex) {
            output_ = static_cast<std::int16_t>(level_ >> 16);
            // The output reaches zero as soon as the level is below 65536, which ends the stage
            // without waiting for the level itself to reach zero.
            done = !(output_ > 0);
        }
        if (done) {
            level_ = 0;
            output_ = 0;
            stage_ = ADSRStage::Idle;
        }
        break;
    }
    case ADSRStage::Restart: {
        ComputeReleasePole();
        ++restartCounter_;
        level_ = Step(level_, pole_[kStageRelease], offset_[kStageRelease]);
        output_ = releaseIndex_ > kDecayShortIndex ? static_cast<std::int16_t>(level_ >> 16) : std::int16_t{0};
        if (level_ <= 0 || releaseIndex_ <= 0) {
            level_ = 0;
            output_ = 0;
        }
        // Reaching zero early does not shorten the restart; only the tick count, which GateOn
        // resets, starts the attack.
        if (restartCounter_ >= kRestartTicks) {
            stage_ = ADSRStage::Attack;
            if (!keepLevel_) {
                level_ = 0;
                output_ = 0;
            }
        }
        break;
    }
    }
    return output_;
}

}  // namespace Korvane::fw_dsp
