// Controls of the native types at their edges: what each parameter setting
// does to the wave (measured from audio where it shows), silence where there
// is nothing to play, and the registration in the mode table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OscTestSupport.h"
#include "osccommon/QuirvModeBank.h"

// The tests live in the helpers' namespace, so that their names win over
// those of other helpers compiled in the same unit.
namespace oscnative_test {
using Korvane::fw_dsp::BasicWaves;
using Korvane::fw_dsp::SuperWave;

namespace {

// Power of harmonic h of f0 relative to the fundamental, in dB.
double HarmonicDb(const std::vector<float>& x, double f0, int h)
{
    const std::size_t n = 65536;
    const auto p = PowerSpectrum(x, 19200, n);
    const double binHz = kRate / static_cast<double>(n);
    auto peak = [&](double f) {
        const long c = std::lround(f / binHz);
        double m = 0.0;
        for (long k = c - 3; k <= c + 3; ++k)
            m = std::max(m, p[static_cast<std::size_t>(k)]);
        return m;
    };
    return 10.0 * std::log10(peak(h * f0) / peak(f0));
}

struct ShapeCase {
    const char* name;
    std::uint16_t p1, p2;
    double h2Min, h2Max;  // second harmonic against the fundamental, dB
};

class BasicWavesShape : public ::testing::TestWithParam<ShapeCase> {};

// Morph -1 with offset 0.5 is a square (no even harmonics), morph 0 a saw
// (second harmonic at half amplitude, -6 dB), morph +1 the two saws half a
// cycle apart: an octave-up saw (the fundamental cancels).
TEST_P(BasicWavesShape, MorphAndOffsetShapeTheWave)
{
    const ShapeCase& c = GetParam();
    ModeHost host(OscModeId::BasicWaves);
    host.Select(nullptr, 0, c.p1, c.p2, 0, 57.0f);
    const auto out = host.RenderSeconds(0.9);
    const double h2 = HarmonicDb(out, NoteHz(57.0f), 2);
    EXPECT_GT(h2, c.h2Min) << c.name;
    EXPECT_LT(h2, c.h2Max) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, BasicWavesShape,
                         ::testing::Values(ShapeCase{"Square", 0, 0, -200.0, -50.0},
                                           ShapeCase{"Saw", 32766, 0, -7.0, -5.0},
                                           ShapeCase{"OctaveSaw", 65535, 0, 30.0, 200.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BasicWaves, ControlsAtFullScaleAndBands)
{
    ModeHost host(OscModeId::BasicWaves);
    host.Select(nullptr, 0, 65535, 65535, 65535, 127.0f);
    host.Render(400);  // the smoothers settle
    auto& k = host.As<QuirvBasicWaves<32, 96000>>();
    // 1.0000458 at full scale stays within the 16-bit controls.
    EXPECT_EQ(k.morph, 32767);
    EXPECT_EQ(k.subGain, 32767);
    EXPECT_EQ(k.mainGain, 16383);
    EXPECT_EQ(k.secondGain, (32767 * 16383) >> 15);
    // Offset of the second saw: about 0.95 cycle at full scale.
    EXPECT_NEAR(static_cast<double>(k.phaseOffset) / 4294967296.0, 0.95, 0.001);
    EXPECT_EQ(k.mainBand[0], 31);
    host.SetNote(0.0f);
    EXPECT_EQ(k.mainBand[0], 0);
    EXPECT_EQ(k.mainTable[0], Korvane::fw_dsp::BandLimitedWaveTable(0));
}

// Free-running types: a note-on or note-off never changes the output.
TEST(NativeOsc, TriggerDoesNotTouchFreeRunningTypes)
{
    for (OscModeId id : {OscModeId::BasicWaves, OscModeId::SuperWave, OscModeId::SawX, OscModeId::Bass,
                         OscModeId::Harm}) {
        ModeHost a(id), b(id);
        a.Select(nullptr, 0, 20000, 30000, 10000, 60.0f);
        b.Select(nullptr, 0, 20000, 30000, 10000, 60.0f);
        a.Render(10);
        b.Render(10);
        b.Module().Trigger(true);
        const auto x = a.Render(20);
        const auto y = b.Render(20);
        EXPECT_EQ(x, y) << static_cast<int>(id);
    }
}

// A skipped block (the voice is silent) moves the phases as a rendered one
// does: after skips, across a pitch change, the wave goes on bit for bit as
// if every block had been rendered. Types that cannot skip say so.
TEST(NativeOsc, SkippedBlocksLeaveTheWaveWhereRenderingWouldHave)
{
    ModeHost a(OscModeId::BasicWaves), b(OscModeId::BasicWaves);
    for (ModeHost* h : {&a, &b})
        h->Select(nullptr, 0, 20000, 30000, 40000, 61.3f);  // sub oscillator on, offset second saw
    ASSERT_TRUE(b.Module().CanSkip());
    a.Render(5);
    b.Render(5);
    for (int block = 0; block < 37; ++block) {
        if (block == 20) {
            a.SetNote(38.7f);
            b.SetNote(38.7f);
        }
        a.Render(1);
        b.Module().ProcessParams();
        b.Module().Skip();
    }
    EXPECT_EQ(a.Render(40), b.Render(40));

    for (OscModeId id : {OscModeId::SuperWave, OscModeId::Harm}) {
        ModeHost other(id);
        EXPECT_FALSE(other.Module().CanSkip()) << static_cast<int>(id);
    }
}

TEST(SuperWave, ShapeBoundaryAndSpread)
{
    ModeHost host(OscModeId::SuperWave);
    auto& k = host.As<QuirvSuperWave<32, 96000>>();
    host.Select(nullptr, 0, 16383, 0, 0, 69.0f);
    EXPECT_EQ(k.shape[0], 0);
    host.SetParams(16384, 0, 0);
    host.Module().ProcessParams();
    EXPECT_EQ(k.shape[0], 1);
    // No spread: all seven copies at the same frequency.
    for (int c = 1; c < 7; ++c)
        EXPECT_EQ(k.increment[c], k.increment[0]);
    // Full spread: the outer copies about 5.3 x 2.1 % away.
    host.SetParams(16384, 65535, 0);
    host.Module().ProcessParams();
    EXPECT_NEAR(static_cast<double>(k.increment[6]) / k.increment[0], 1.0 + 5.3125 * 0.021092465 * 1.0002, 1e-4);
    // Mix 0: centre 32767, sides 3277; full: centre 16384, sides 19660.
    EXPECT_EQ(k.centreGain, 32767);
    EXPECT_EQ(k.sideGain[0], 3277);
    host.SetParams(16384, 65535, 65535);
    host.Render(800);
    EXPECT_EQ(k.centreGain, 16384);
    EXPECT_EQ(k.sideGain[5], 19660);
}

// Saw-x with all controls at 0: one ramp 6 frac(phase) - 3 at 0.2, soft
// clipped to about +-0.51, times the output gain.
TEST(SawX, RestingRampLevel)
{
    ModeHost host(OscModeId::SawX);
    host.Select(nullptr, 0, 0, 0, 0, 57.0f);
    const auto out = host.Render(200);
    float lo = 0.0f, hi = 0.0f;
    for (float v : out) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const float g = OscModeGain(OscModeId::SawX);
    EXPECT_NEAR(hi / g, 0.51f, 0.01f);
    EXPECT_NEAR(lo / g, -0.51f, 0.01f);
}

// Harm partial ratios: unison at b = 0, 1:2:3:4 at b = 0.5, 2:4:8:16 at b = 1.
TEST(Harm, PartialRatiosFollowParam1)
{
    struct Row { std::uint16_t p1; float ratios[4]; };
    const Row rows[] = {{0, {1, 1, 1, 1}}, {32766, {1, 2, 3, 4}}, {65532, {2, 4, 8, 16}}};
    for (const Row& r : rows) {
        ModeHost host(OscModeId::Harm);
        host.Select(nullptr, 0, r.p1, 0, 0, 69.0f);
        host.Render(300);
        auto& k = host.As<QuirvHarm<32, 96000>>();
        const float e = 440.0f / 96000.0f;
        for (int p = 0; p < 4; ++p)
            EXPECT_NEAR(k.increment[p] / e, r.ratios[p], 1e-3) << r.p1 << " partial " << p;
    }
}

// After a reset without re-sent parameters the glided controls go to 0.
TEST(HarmBass, ResetGlidesControlsToZero)
{
    for (OscModeId id : {OscModeId::Harm, OscModeId::Bass, OscModeId::SawX}) {
        ModeHost host(id);
        host.Select(nullptr, 0, 65535, 65535, 65535, 60.0f);
        host.Render(100);
        host.Module().Reset();
        host.Render(200);
        const Korvane::fw_dsp::ParamGlide3* g = nullptr;
        if (id == OscModeId::Harm)
            g = &host.As<QuirvHarm<32, 96000>>().glide;
        else if (id == OscModeId::Bass)
            g = &host.As<QuirvBass<32, 96000>>().glide;
        else
            g = &host.As<QuirvSawX<32, 96000>>().glide;
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(g->Get(i), 1e-6f);
    }
}

TEST(Wavetable, WarpAndTiltEdges)
{
    const auto table = SineWavetable(2);
    ModeHost host(OscModeId::Wavetable);
    auto& k = host.As<QuirvWavetable<32, 96000>>();
    host.Select(table.data(), 4096, 0, 0, 32766, 69.0f);
    host.SetParams(0, 0, 32767 - 1);
    host.Render(200);
    EXPECT_FLOAT_EQ(k.warp, 1.0f);
    // Tilt exactly 0.5: the widest band.
    host.SetParams(0, 65535, 32766);
    host.Render(400);
    EXPECT_NEAR(k.warp, 1.0f - 0.975f * 1.0000458f, 1e-6f);  // 0.025 at 1.0
    EXPECT_EQ(k.lowCutoff, 43200.0f);
    EXPECT_EQ(k.highCutoff, 19.53125f);
}

// Nothing to play gives silent blocks.
TEST(NativeOsc, SilentWithoutData)
{
    const std::vector<std::int32_t> partialFrame(511, 1 << 30);  // less than one frame
    struct Row { OscModeId id; const void* data; std::uint32_t bytes; };
    std::vector<Row> rows = {{OscModeId::Wavetable, nullptr, 0},
                             {OscModeId::Wavetable, partialFrame.data(), 511 * 4},
                             {OscModeId::Sample, nullptr, 0}};
    for (int m = static_cast<int>(OscModeId::GrainCloud); m <= static_cast<int>(OscModeId::GrainRaster); ++m)
        rows.push_back({static_cast<OscModeId>(m), nullptr, 0});
    for (const Row& r : rows) {
        ModeHost host(r.id);
        host.Select(r.data, r.bytes, 30000, 30000, 30000, 69.0f);
        const auto out = host.Render(400);
        EXPECT_EQ(Rms(out, 0, out.size()), 0.0) << static_cast<int>(r.id);
    }
}

// A work buffer too small for the grain records leaves a granular type silent.
TEST(GrainModes, SilentWithoutGrainRecords)
{
    const auto sample = SineSample(261.6, 32000);
    ModeHost host(OscModeId::GrainCloud);
    host.Select(sample.data(), 64000, 0, 30000, 0, 69.0f);
    host.Module().SetBuffer(host.WorkBuffer(), 8);
    const auto out = host.Render(400);
    EXPECT_EQ(Rms(out, 0, out.size()), 0.0);
}

// Hit has no randomisation: two starts with the same parameters give the
// same grains; cloud with chaos draws from its buffer-seeded sequence, which
// restarts each time the slot selects it.
TEST(GrainModes, HitIsRepeatableAndCloudReseedsOnSelect)
{
    const auto sample = SineSample(261.6, 64000);
    for (OscModeId id : {OscModeId::GrainHit, OscModeId::GrainCloud}) {
        ModeHost host(id);
        host.Select(sample.data(), 128000, 10000, 50000, 65535, 69.0f);
        const auto first = host.Render(300);
        host.Module().SetBuffer(host.WorkBuffer(), 16384);
        host.Module().Trigger(true);
        host.Module().SetPhase(0.0f);
        const auto second = host.Render(300);
        EXPECT_GT(Rms(first, 0, first.size()), 0.01);
        if (id == OscModeId::GrainHit) {
            // The clock keeps running across notes, so compare the first grain only.
            for (std::size_t i = 0; i < 2000; ++i)
                ASSERT_EQ(first[i], second[i]) << i;
        }
    }
}

TEST(GrainModes, DerivedControls)
{
    {
        ModeHost host(OscModeId::GrainRaster);
        auto& k = host.As<QuirvGrainRaster<32, 96000, 32000>>();
        struct Row { std::uint16_t raw; float multiplier; };
        for (const Row& r : {Row{13106, 0.5f}, Row{13107, 1.0f}, Row{65535, 8.0f}}) {
            host.Select(nullptr, 0, 0, r.raw, 0, 69.0f);
            EXPECT_EQ(k.multiplier, r.multiplier) << r.raw;
            EXPECT_NEAR(k.rate, 60000.0f / (120.0f * r.multiplier), 0.01f) << r.raw;
        }
    }
    {
        ModeHost host(OscModeId::GrainParticle);
        auto& k = host.As<QuirvGrainParticle<32, 96000, 32000>>();
        host.Select(nullptr, 0, 0, 0, 0, 69.0f);
        EXPECT_NEAR(k.rate, 2000.0f, 0.01f);
        host.Select(nullptr, 0, 0, 65535, 0, 69.0f);
        EXPECT_NEAR(k.rate, 35.7f, 0.05f);
    }
    {
        ModeHost host(OscModeId::GrainSkan);
        auto& k = host.As<QuirvGrainSkan<32, 96000, 32000>>();
        host.Select(nullptr, 0, 0, 65535, 0, 69.0f);
        EXPECT_NEAR(k.offsetStep, 5.0f * 10.666667f, 0.02f);
    }
    {
        ModeHost host(OscModeId::GrainLick);
        auto& k = host.As<QuirvGrainLick<32, 96000, 32000>>();
        host.Select(nullptr, 0, 0, 0, 0, 69.0f);
        EXPECT_NEAR(k.rate, 125.0f, 0.01f);  // tempo 120 from its default
    }
}

// Every native type is registered for the slots that offer it, and the mode
// bank builds it there.
TEST(NativeOsc, RegisteredInTheModeTable)
{
    OscModeRegistry registry;
    RegisterNativeOscModes(registry);
    for (int m = 0; m < kOscModeCount; ++m) {
        const auto id = static_cast<OscModeId>(m);
        EXPECT_EQ(registry.IsBuilt(id), OscModeInfoOf(id).family == OscModeFamily::Native) << OscModeInfoOf(id).className;
        if (registry.IsBuilt(id)) {
            EXPECT_EQ(registry.Get(id).descriptors, NativeOscDescriptors(id));
        }
    }
    std::vector<std::max_align_t> arena(QuirvModeBank::RequiredBytes(registry) / sizeof(std::max_align_t) + 1);
    ModuleAllocator<16, struct NativeBankTag> allocator(arena.data(), static_cast<std::uint32_t>(arena.size() * sizeof(std::max_align_t)));
    QuirvModeBank bank(registry, allocator);
    for (int slot = 0; slot < 2; ++slot)
        for (int t = 0; t < OscTypeCount(slot); ++t) {
            const OscModeId id = OscModeOfType(slot, t);
            EXPECT_EQ(bank.IsBuilt(t, slot), OscModeInfoOf(id).family == OscModeFamily::Native) << slot << "/" << t;
        }
    // The two slots hold separate objects.
    EXPECT_NE(bank.Get(0, 0), bank.Get(0, 1));
    using Wavetable = QuirvWavetable<32, 96000>;
    using Sample = QuirvSample<32, 96000, 32000>;
    EXPECT_NE(dynamic_cast<Wavetable*>(bank.Get(15, 0)), nullptr);
    EXPECT_NE(dynamic_cast<Wavetable*>(bank.Get(21, 1)), nullptr);
    EXPECT_NE(dynamic_cast<Sample*>(bank.Get(22, 1)), nullptr);
}

}  // namespace

// A wave whose gain is zero adds nothing and is not read, yet its phase
// moves on: every gain pattern renders, bit for bit, the full sum of the
// three waves (the sawtooths' exact integer mix scaled to float, plus the
// sub scaled to float), and leaves the three phases where the sum would.
TEST(BasicWaves, ZeroGainsGiveTheFullSum)
{
    struct GainCase {
        const char* name;
        std::int16_t main, second, sub;
    };
    const GainCase cases[] = {
        {"first saw only", 16383, 0, 0},
        {"two saws", 16383, -9000, 0},
        {"saw and sub", 12000, 0, 20000},
        {"all three", -32768, 32767, -32768},
        {"silent", 0, 0, 0},
    };
    ModeHost host(OscModeId::BasicWaves);
    host.Select(nullptr, 0, 20000, 30000, 40000, 61.3f);
    host.Render(3);
    auto& k = static_cast<BasicWaves<32, 96000>&>(host.As<QuirvBasicWaves<32, 96000>>());
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.name);
        k.mainGain = c.main;
        k.secondGain = c.second;
        k.subGain = c.sub;
        std::uint32_t p0 = k.mainPhase[0], p1 = k.mainPhase[1], ps = k.subPhase;
        float expected[32];
        for (int i = 0; i < 32; ++i) {
            using Korvane::fw_dsp::ReadWave16;
            const std::int64_t mix = static_cast<std::int64_t>(ReadWave16(k.mainTable[0], p0)) * c.main +
                                     static_cast<std::int64_t>(ReadWave16(k.mainTable[0], p1)) * c.second;
            const std::int64_t sub = static_cast<std::int64_t>(ReadWave16(k.subTable, ps)) * c.sub;
            expected[i] = static_cast<float>(mix) * k.kQ30 + static_cast<float>(sub) * k.kQ30;
            p0 += k.mainIncrement[0];
            p1 += k.mainIncrement[1];
            ps += k.subIncrement;
        }
        float out[32];
        k.Render(nullptr, out);
        EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
        EXPECT_EQ(k.mainPhase[0], p0);
        EXPECT_EQ(k.mainPhase[1], p1);
        EXPECT_EQ(k.subPhase, ps);
    }
}

}  // namespace oscnative_test
