// Pitch and band-limiting of every native type, measured from its audio.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "OscTestSupport.h"
#include "oscslot/QuirvOscSlot.h"
#include "voicesupport/ModuleAllocator.h"

// The tests live in the helpers' namespace, so that their names win over
// those of other helpers compiled in the same unit.
namespace oscnative_test {

namespace {

struct PitchCase {
    const char* name;
    OscModeId id;
    std::uint16_t p1, p2, p3;
    // Allowed error: the larger of a share of the frequency and a width in Hz
    // (granular types restarting grains at a fixed spot form a comb at the
    // grain rate).
    double relTolerance;
    double hzTolerance;
};

// Data each type plays: a 2 s sine at the root pitch 261.6 Hz for the sample
// and granular types (so every note plays at its own frequency), four
// identical sine frames for the wavetable.
struct SharedData {
    std::vector<std::int16_t> sample = SineSample(261.6, 64000);
    std::vector<std::int32_t> table = SineWavetable(4);
};

const SharedData& Data()
{
    static SharedData d;
    return d;
}

void DataFor(OscModeId id, const void*& p, std::uint32_t& bytes)
{
    p = nullptr;
    bytes = 0;
    if (id == OscModeId::Wavetable) {
        p = Data().table.data();
        bytes = static_cast<std::uint32_t>(Data().table.size() * 4);
    } else if (id >= OscModeId::Sample && id <= OscModeId::GrainRaster) {
        p = Data().sample.data();
        bytes = static_cast<std::uint32_t>(Data().sample.size() * 2);
    }
}

class NativePitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(NativePitch, FundamentalFollowsTheNote)
{
    const PitchCase& c = GetParam();
    for (float note : {45.0f, 57.0f, 69.0f, 81.0f}) {
        ModeHost host(c.id);
        const void* data;
        std::uint32_t bytes;
        DataFor(c.id, data, bytes);
        host.Select(data, bytes, c.p1, c.p2, c.p3, note);
        const auto out = host.RenderSeconds(0.85);
        ASSERT_TRUE(AllFinite(out));
        ASSERT_GT(Rms(out, 9600, 9600 + 65536), 1e-3) << c.name << " note " << note << " is silent";
        const double f = PeakFrequency(out, 9600, 65536);
        const double want = NoteHz(note);
        const double tol = std::max(c.relTolerance * want, c.hzTolerance);
        EXPECT_NEAR(f, want, tol) << c.name << " note " << note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, NativePitch,
    ::testing::Values(PitchCase{"BasicSaw", OscModeId::BasicWaves, 32767, 0, 0, 0.002, 0.0},
                      PitchCase{"BasicPulse", OscModeId::BasicWaves, 0, 0, 0, 0.002, 0.0},
                      PitchCase{"SuperSawNoSpread", OscModeId::SuperWave, 0, 0, 0, 0.002, 0.0},
                      PitchCase{"SuperSineSpread", OscModeId::SuperWave, 65535, 20000, 65535, 0.01, 0.0},
                      PitchCase{"SawX", OscModeId::SawX, 0, 0, 0, 0.002, 0.0},
                      PitchCase{"Bass", OscModeId::Bass, 0, 0, 0, 0.002, 0.0},
                      PitchCase{"Harm", OscModeId::Harm, 0, 0, 0, 0.002, 0.0},
                      PitchCase{"Wavetable", OscModeId::Wavetable, 0, 0, 32766, 0.002, 0.0},
                      PitchCase{"Sample", OscModeId::Sample, 0, 65535, 0, 0.002, 0.0},
                      PitchCase{"GrainCloud", OscModeId::GrainCloud, 0, 0, 0, 0.01, 2.0},
                      PitchCase{"GrainHit", OscModeId::GrainHit, 0, 0, 0, 0.01, 2.0},
                      PitchCase{"GrainFrozen", OscModeId::GrainFrozen, 0, 65535, 0, 0.01, 17.0},
                      PitchCase{"GrainSkan", OscModeId::GrainSkan, 0, 0, 0, 0.035, 0.0},
                      PitchCase{"GrainParticle", OscModeId::GrainParticle, 0, 0, 0, 0.01, 2.0},
                      PitchCase{"GrainLick", OscModeId::GrainLick, 0, 65535, 0, 0.01, 5.0},
                      PitchCase{"GrainRaster", OscModeId::GrainRaster, 0, 0, 0, 0.01, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct AliasCase {
    const char* name;
    OscModeId id;
    std::uint16_t p1, p2, p3;
    bool bandLimited;
};

class NativeBandLimit : public ::testing::TestWithParam<AliasCase> {};

// Band-limited types keep (almost) all their power on the harmonics of the
// note even high up; the naive saw-x folds a large share back.
TEST_P(NativeBandLimit, AliasesFollowTheDesign)
{
    const AliasCase& c = GetParam();
    for (float note : {84.0f, 96.0f, 105.0f, 117.0f}) {
        ModeHost host(c.id);
        host.Select(nullptr, 0, c.p1, c.p2, c.p3, note);
        const auto out = host.RenderSeconds(0.85);
        const double db = InharmonicPowerDb(out, 14400, 65536, NoteHz(note));
        if (c.bandLimited)
            EXPECT_LT(db, -60.0) << c.name << " note " << note;
        else
            EXPECT_GT(db, -40.0) << c.name << " note " << note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, NativeBandLimit,
    ::testing::Values(AliasCase{"BasicSaw", OscModeId::BasicWaves, 32767, 0, 0, true},
                      AliasCase{"BasicPulse", OscModeId::BasicWaves, 0, 40000, 0, true},
                      AliasCase{"BasicDoubleSaw", OscModeId::BasicWaves, 65535, 0, 0, true},
                      AliasCase{"SuperSaw", OscModeId::SuperWave, 0, 0, 0, true},
                      AliasCase{"SuperSquare", OscModeId::SuperWave, 16384, 0, 65535, true},
                      AliasCase{"SuperTriangle", OscModeId::SuperWave, 32768, 0, 0, true},
                      AliasCase{"SawXNaive", OscModeId::SawX, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Basic waves counting the pitches it is given; the second kind does not
// declare that a repeat changes nothing, so its slot hands it every pitch.
struct CountedBasicWaves : Korvane::fw_dsp::BasicWaves<32, 96000> {
    using BasicWaves::BasicWaves;
    void SetPitch(float hz, float note) noexcept override
    {
        ++pitchCalls;
        BasicWaves::SetPitch(hz, note);
    }
    int pitchCalls = 0;
};
struct EveryPitchBasicWaves : CountedBasicWaves {
    using CountedBasicWaves::CountedBasicWaves;
    static constexpr bool kRepeatedPitchChangesNothing = false;
};

struct SlotWith {
    using Slot = QuirvOscSlot<32, 96000>;
    explicit SlotWith(const Korvane::fw_dsp::MappedParam* descriptors) : mode(descriptors)
    {
        slot.InitParams();
        slot.BindModule(&mode);
        slot.ApplyParams();
        slot.ClearParamsChanged();
    }
    alignas(16) std::byte arena[16384] = {};
    ModuleAllocator<16, Slot> allocator{arena, sizeof(arena)};
    Slot slot{allocator, nullptr, nullptr};
    QuirvMode<CountedBasicWaves> mode;
};

}  // namespace

// The vibrato signal moves every block and dirties the pitch even at a
// vibrato amount of 0; the slot then leaves out the repeated pitch. After a
// long stretch like that, a new note, a vibrato that moves the pitch and a
// return to a still pitch sound sample for sample as with every pitch handed
// over, and the frequency the slot shows is the same.
TEST(SlotPitch, RepeatedPitchLeftOutSoundsTheSame)
{
    OscModeRegistry registry;
    RegisterNativeOscModes(registry);
    const auto* descriptors = registry.Get(OscModeId::BasicWaves).descriptors;
    SlotWith skipping(descriptors);
    SlotWith full(descriptors);
    QuirvMode<EveryPitchBasicWaves> everyPitch(descriptors);
    full.slot.BindModule(&everyPitch);
    full.slot.ApplyParams();
    full.slot.ClearParamsChanged();

    struct Change {
        int block;
        void (*apply)(QuirvOscSlot<32, 96000>&);
    } changes[] = {
        {0, [](QuirvOscSlot<32, 96000>& s) { s.SetBaseNote(48.0f); }},
        {1500, [](QuirvOscSlot<32, 96000>& s) { s.SetBaseNote(60.0f); }},
        {1700, [](QuirvOscSlot<32, 96000>& s) { s.pitch.SetParam(PitchComputerParams::kVibratoAmount, 40000); }},
        {1900, [](QuirvOscSlot<32, 96000>& s) { s.pitch.SetParam(PitchComputerParams::kVibratoAmount, 0); }},
        {2000, [](QuirvOscSlot<32, 96000>& s) { s.SetBaseNote(60.5f); }},
    };
    const int blocks = 2300;
    std::vector<float> a(kBlock), b(kBlock);
    for (int block = 0; block < blocks; ++block) {
        for (const Change& c : changes) {
            if (c.block == block) {
                c.apply(skipping.slot);
                c.apply(full.slot);
            }
        }
        const auto vibrato = static_cast<std::uint16_t>((block * 977) % 65533);
        for (auto* s : {&skipping.slot, &full.slot}) {
            s->pitch.SetParam(PitchComputerParams::kVibratoSignal, vibrato);
            s->ApplyParams();
            s->ClearParamsChanged();
        }
        skipping.slot.Bound()->Process(nullptr, a.data());
        full.slot.Bound()->Process(nullptr, b.data());
        ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * kBlock), 0) << "block " << block;
        ASSERT_EQ(skipping.slot.frequencyOut, full.slot.frequencyOut) << "block " << block;
        ASSERT_EQ(skipping.slot.noteOut, full.slot.noteOut) << "block " << block;
    }
    EXPECT_EQ(everyPitch.pitchCalls, blocks);
    // One pitch per note and per block of moving vibrato.
    EXPECT_LT(skipping.mode.pitchCalls, 250);
    EXPECT_GE(skipping.mode.pitchCalls, 200);
}

}  // namespace oscnative_test
