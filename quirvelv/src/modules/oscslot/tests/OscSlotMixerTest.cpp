/*
 * Checks the oscillator slot, which binds a module and feeds it pitch, buffers and parameters, and
 * the mixer that blends two signals with ramped gains. The slot is watched through a recording
 * module that logs the calls it gets and keeps their arguments. Parameters follow one cycle
 * throughout: set a raw 16-bit value, apply it, then clear the change marks. The order of these
 * steps matters, because applying again sends just what is still marked as changed. Mixer tests
 * read targets, counters and gain rows directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "oscslot/OscMixer.h"
#include "oscslot/QuirvOscSlot.h"

using namespace Korvane::quirvel_main;
using Korvane::fw_dsp::MappedParam;

namespace {

// Has no members; it serves as a template argument of the allocator type.
struct ArenaTag {};
using Allocator = ModuleAllocator<16, ArenaTag>;

// Records the calls a slot makes on its module.
struct RecordingModule : IQuirvModule {
    std::vector<std::string> calls;
    std::uint16_t params[3] = {};
    bool changed[3] = {};
    // Note and phase start at -1, outside the values the tests expect, so a 0 found later proves
    // that the slot really sent it.
    float frequency = 0.0f, note = -1.0f, phase = -1.0f;
    const void* data = nullptr;
    std::uint32_t dataBytes = 0;
    void* buffer = nullptr;
    bool inUse = false;

    void ResetParams() noexcept override { calls.push_back("ResetParams"); }
    void Reset() noexcept override { calls.push_back("Reset"); }
    void Process(const float*, float*) noexcept override {}
    void ProcessParams() noexcept override { calls.push_back("ProcessParams"); }
    void SelectTables() noexcept override { calls.push_back("SelectTables"); }
    void Trigger(bool) noexcept override {}
    void SetPitch(float f, float n) noexcept override
    {
        frequency = f;
        note = n;
        calls.push_back("SetPitch");
    }
    void SetPhase(float p) noexcept override { phase = p; }
    void SetBuffer(void* b, std::uint32_t) noexcept override { buffer = b; }
    void SetData(const void* d, std::uint32_t bytes) noexcept override
    {
        data = d;
        dataBytes = bytes;
    }
    void ReloadDefaults() noexcept override {}
    bool IsActive() const noexcept override { return inUse; }
    void SetActive(bool u) noexcept override { inUse = u; }
    void SetParam(int i, std::uint16_t v) noexcept override
    {
        params[i] = v;
        calls.push_back("SetParam" + std::to_string(i));
    }
    void SetParamChanged(int i, bool c) noexcept override { changed[i] = c; }
};

struct SlotFixture {
    // Declaration order matters: the allocator needs the arena, and the slot needs the allocator
    // and the address of the record. Members are built from top to bottom.
    ModuleArena<16, 98304> arena;
    Allocator allocator{arena};
    SampleMemory record;
    std::int16_t samples[8] = {};
    MappedParam table[12] = {};
    QuirvOscSlot<32, 96000> slot;
    RecordingModule module;

    SlotFixture() : slot(allocator, &record, nullptr)
    {
        // Filled in after the slot has been built. That works because the slot was given a pointer
        // to the record and the tests bind their module later. The length is in bytes, 16 for the
        // eight samples.
        record.read = samples;
        record.length = sizeof(samples);
        record.valid = 1;
    }
};

}  // namespace

TEST(OscSlot, NoteClampAndFrequency)
{
    struct Case {
        float base, note, frequency, tolerance;
    };
    // The clamped note also decides the frequency: 130 becomes 127, which is 440 x 2^(58 / 12) =
    // 12543.85 Hz, and -3 becomes 0.
    const Case cases[] = {
        {130.0f, 127.0f, 12543.854f, 0.01f},
        {-3.0f, 0.0f, 8.1757989f, 1e-4f},
        {69.0f, 69.0f, 440.0f, 0.0f},
        {57.0f, 57.0f, 220.0f, 1e-4f},
    };
    for (const Case& c : cases) {
        SlotFixture f;
        f.slot.BindModule(&f.module);
        f.slot.SetBaseNote(c.base);
        f.slot.ApplyParams();
        EXPECT_EQ(f.module.note, c.note) << c.base;
        EXPECT_NEAR(f.module.frequency, c.frequency, c.tolerance) << c.base;
        EXPECT_EQ(f.slot.noteOut, c.note);
    }
    // Starts at -1 so that the 0 expected for NaN has to be written by the call.
    float clamped = -1.0f;
    SlotNoteToFrequency(std::nanf(""), clamped);
    EXPECT_EQ(clamped, 0.0f);
}

TEST(OscSlot, QuantiseTable)
{
    struct Case {
        float t;
        unsigned scale;
        float expected;
    };
    // Scale 1 rounds to whole semitones and scale 2 to octaves, where 6 is the tie that goes up to
    // 12 and 17.99 still falls back to 12. Scale 3 sends 3.4 to 7 and keeps -5, the same note an
    // octave lower. Very large tunings stop at 4096, and infinity gives 0.
    const Case cases[] = {
        {-1.0f, 1, -1.0f}, {-12.0f, 1, -12.0f}, {11.9f, 5, 12.0f}, {6.0f, 2, 12.0f},  {17.99f, 2, 12.0f},
        {5.9f, 2, 0.0f},   {0.0f, 4, 0.0f},     {0.3f, 1, 0.0f},   {1.6f, 1, 2.0f},   {3.4f, 3, 7.0f},
        {-5.0f, 3, -5.0f}, {25.0f, 1, 25.0f},   {-0.4f, 10, 0.0f}, {1e30f, 1, 4096.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuantiseTuning(c.t, c.scale), c.expected) << c.t << " scale " << c.scale;
    EXPECT_EQ(QuantiseTuning(INFINITY, 1), 0.0f);
}

TEST(OscSlot, TuningOffsetUnquantisedOrQuantised)
{
    SlotFixture f;
    f.slot.BindModule(&f.module);
    f.slot.InitParams();  // pitch computer defaults: zero offsets
    f.slot.SetBaseNote(60.0f);
    // Pitch modulation input: linear -60..60 over 0..65532.
    const std::uint16_t raw = static_cast<std::uint16_t>(std::lround((0.3 + 60.0) / 120.0 * 65532.0));
    // Has to come after InitParams, which would put the pitch parameters back to their defaults.
    f.slot.pitch.SetParam(PitchComputerParams::kPitchMod, raw);
    f.slot.ApplyParams();
    EXPECT_NEAR(f.module.note, 60.3f, 5e-3f);
    // Scale 2 (octaves only): 0.3 rounds to 0.
    f.slot.pitch.SetParam(PitchComputerParams::kScale, 11917);  // (11917 x 11 + 5) >> 16 = 2
    f.slot.ApplyParams();
    EXPECT_EQ(f.slot.pitch.ScaleIndex(), 2);
    EXPECT_NEAR(f.module.note, 60.0f, 1e-4f);
}

TEST(OscSlot, RebindingResendsAllParameters)
{
    SlotFixture f;
    f.slot.SetParam(0, 100);
    f.slot.SetParam(1, 200);
    f.slot.SetParam(2, 300);
    // Runs while the placeholder is still bound. Together with the cleared marks it leaves the
    // slot with nothing to send, so whatever reaches the new module later is due to the binding
    // alone.
    f.slot.ApplyParams();
    f.slot.ClearParamsChanged();

    f.slot.BindModule(&f.module);
    // Binding moves the in-use mark from the placeholder to the module and hands over the work
    // buffer, the sample data from the record and a phase of 0.
    EXPECT_TRUE(f.module.inUse);
    EXPECT_FALSE(f.slot.placeholder.IsInUse());
    EXPECT_EQ(f.module.buffer, f.slot.workBuffer);
    EXPECT_EQ(f.module.data, f.samples);
    EXPECT_EQ(f.module.dataBytes, sizeof(f.samples));
    EXPECT_EQ(f.module.phase, 0.0f);
    ASSERT_FALSE(f.module.calls.empty());
    EXPECT_EQ(f.module.calls.back(), "SelectTables");

    f.module.calls.clear();
    f.slot.ApplyParams();
    EXPECT_EQ(f.module.params[0], 100);
    EXPECT_EQ(f.module.params[1], 200);
    EXPECT_EQ(f.module.params[2], 300);
    EXPECT_TRUE(f.module.changed[0] && f.module.changed[1] && f.module.changed[2]);
    // ProcessParams comes last, once the module holds all the values it has to work with.
    EXPECT_EQ(f.module.calls.back(), "ProcessParams");

    // Unchanged parameters are not sent again.
    f.slot.ClearParamsChanged();
    f.module.calls.clear();
    f.slot.ApplyParams();
    for (const std::string& c : f.module.calls)
        EXPECT_NE(c.rfind("SetParam", 0), 0u) << c;
}

TEST(OscSlot, InitParamsKeepsSlotValuesAndLoadsPitchDefaults)
{
    SlotFixture f;
    f.slot.BindModule(&f.module);
    f.slot.SetParam(1, 4242);
    // Moved to 0 first, so that the comparison below looks at a value InitParams has loaded.
    f.slot.pitch.SetParam(PitchComputerParams::kPitchMod, 0);
    // Drops what binding has logged, so the last entry checked below stems from InitParams.
    f.module.calls.clear();
    f.slot.InitParams();
    EXPECT_EQ(f.slot.GetParam(1), 4242);
    EXPECT_EQ(f.slot.pitch.GetParam(PitchComputerParams::kPitchMod),
              PitchComputerParams::Descriptors()[PitchComputerParams::kPitchMod].value);
    ASSERT_FALSE(f.module.calls.empty());
    EXPECT_EQ(f.module.calls.back(), "ResetParams");
}

TEST(OscSlot, ClearZeroesWorkBufferAndPreparesModule)
{
    SlotFixture f;
    f.slot.BindModule(&f.module);
    // Any nonzero pattern would do: it makes sure that the zeros found afterwards were written by
    // Clear.
    for (std::uint32_t i = 0; i < kOscSlotBufferBytes; ++i)
        f.slot.workBuffer[i] = 0xAB;
    f.module.calls.clear();
    f.slot.Clear();
    for (std::uint32_t i = 0; i < kOscSlotBufferBytes; ++i)
        ASSERT_EQ(f.slot.workBuffer[i], 0);
    // Clear may make further calls on the module, but Reset has to be the first one logged.
    EXPECT_EQ(f.module.calls.front(), "Reset");
}

TEST(OscSlot, PlaceholderIsSilentAndBufferComesFromAllocator)
{
    SlotFixture f;
    EXPECT_EQ(f.slot.Bound(), static_cast<IQuirvModule*>(&f.slot.placeholder));
    // The buffer begins at the arena's first byte and accounts for all the memory used, so the
    // slot takes nothing else from the allocator.
    EXPECT_EQ(reinterpret_cast<std::byte*>(f.slot.workBuffer), f.allocator.Arena());
    EXPECT_EQ(f.allocator.Used(), kOscSlotBufferBytes);
    float block[32] = {};
    f.slot.Bound()->Process(block, block, nullptr);
    for (float v : block)
        EXPECT_EQ(v, 0.0f);
    // No pitch was set in this test, so this is the frequency the placeholder has from the start.
    EXPECT_EQ(f.slot.placeholder.frequency, 440.0f);
}

// --- mixer ---------------------------------------------------------------

namespace {

// Kept at namespace scope because the parameter table stores its address, which has to stay valid
// for as long as a mixer uses it.
const Korvane::fw_dsp::ParamRange kShareRange = Korvane::fw_dsp::MakeParamRange(0.0f, 2.0f);

// Entry 0, the share, is mapped linearly to 0..2; the other three entries keep their default
// mapping. The mixer is declared last because it is built from the allocator and the table above
// it.
struct MixerFixture {
    ModuleArena<16, 1024> arena;
    Allocator allocator{arena};
    MappedParam table[4] = {MappedParam{&Korvane::fw_dsp::kLinearMapping, &kShareRange, 0}, MappedParam{},
                            MappedParam{}, MappedParam{}};
    OscMixer<32, 96000> mixer{allocator, table};

    // Runs one full parameter cycle. Clearing the marks at the end means that the next Apply acts
    // on its own parameter and not on earlier ones again.
    void Apply(int i, std::uint16_t v)
    {
        mixer.SetParam(i, v);
        mixer.ApplyParams();
        mixer.ClearParamsChanged();
    }
};

}  // namespace

TEST(OscMixer, ModeThreshold)
{
    MixerFixture f;
    // The raw range ends at 65532, so the mode switches on at exactly half of it, 32766.
    f.Apply(OscMixerParams::kMode, 32765);
    EXPECT_FALSE(f.mixer.mode);
    f.Apply(OscMixerParams::kMode, 32766);
    EXPECT_TRUE(f.mixer.mode);
}

TEST(OscMixer, CrossfadeAtFullShare)
{
    MixerFixture f;
    f.Apply(OscMixerParams::kLevel2, 65532);  // B = 1.0000...
    f.Apply(OscMixerParams::kMode, 65532);
    f.Apply(OscMixerParams::kShare, 65532);  // L = Lmax = 2
    EXPECT_EQ(f.mixer.shareMax, 2.0f);
    // In this mode the share sets the balance: at its maximum the first signal gets nothing and
    // the second gets everything, scaled by half of its level.
    EXPECT_NEAR(f.mixer.ramp1.target, 0.0f, 1e-6f);
    EXPECT_NEAR(f.mixer.ramp2.target, 0.5f * f.mixer.levelB, 1e-6f);
}

TEST(OscMixer, RampRestartsOnlyOnRealChanges)
{
    MixerFixture f;
    f.Apply(OscMixerParams::kLevel1, 40000);
    f.mixer.FillGains();  // ramp 1 done
    // A restart would set the counter back to 0, so an unchanged counter shows that the repeated
    // value was recognised.
    const auto counter = f.mixer.ramp1.counter;
    f.Apply(OscMixerParams::kLevel1, 40000);  // same value: same target
    EXPECT_EQ(f.mixer.ramp1.counter, counter);

    // Plain mode: p0 restarts ramp 2 only.
    f.mixer.FillGains();
    const auto c1 = f.mixer.ramp1.counter;
    f.Apply(OscMixerParams::kShare, 30000);
    EXPECT_EQ(f.mixer.ramp1.counter, c1);
    EXPECT_EQ(f.mixer.ramp2.counter, 0);
    // In plain mode the second gain is the share itself, so the tolerance is zero.
    EXPECT_NEAR(f.mixer.gain2, f.mixer.share, 0.0f);
}

TEST(OscMixer, ModeChangeRecomputesBothTargets)
{
    MixerFixture f;
    f.Apply(OscMixerParams::kShare, 32766);  // L = 1 of Lmax 2
    f.Apply(OscMixerParams::kLevel1, 65532);
    f.Apply(OscMixerParams::kLevel2, 65532);
    // Plain mode has a second gain of 1 here, the share itself. The crossfade turns it into 1 / 2
    // = 0.5, and the first gain becomes the remainder to 1.
    const float plain1 = f.mixer.ramp1.target;
    const float plain2 = f.mixer.ramp2.target;
    // Mode is the only parameter that changes in this step, so it has to trigger the new targets
    // for both ramps without any new level or share.
    f.Apply(OscMixerParams::kMode, 65532);
    EXPECT_NE(f.mixer.ramp1.target, plain1);
    EXPECT_NE(f.mixer.ramp2.target, plain2);
    EXPECT_NEAR(f.mixer.gain1 + f.mixer.gain2, 1.0f, 1e-6f);
}

TEST(OscMixer, BlockRampAndMix)
{
    MixerFixture f;
    f.mixer.ramp1.ResetTo(0.0f);
    f.mixer.ramp2.ResetTo(0.0f);
    // Ramp 2 gets no target and stays at 0.
    f.mixer.ramp1.SetTarget(0.5f);
    f.mixer.FillGains();
    // The first gain is already one step up, 0.5 / 32 = 0.015625, and the last one hits the target
    // 0.5, so a glide takes exactly one block.
    const float* row0 = f.mixer.GainRow(0);
    for (int k = 0; k < 32; ++k)
        EXPECT_FLOAT_EQ(row0[k], 0.5f * static_cast<float>(k + 1) / 32.0f);
    float a[32], b[32], out[32];
    for (int k = 0; k < 32; ++k) {
        a[k] = 1.0f;
        b[k] = 3.0f;
    }
    f.mixer.FillGains();  // held
    // With the gains held at 0.5 and 0 the sum is 1 x 0.5 + 3 x 0. Any leak from the second input
    // would show, as its samples are three times as large.
    f.mixer.Mix(a, b, out);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(out[k], 0.5f);
}

// A skipped block leaves both ramps bit for bit where a filled block leaves
// them, and the next filled block is the same: ramps at rest, gliding from
// their start, a step before their end, restarted mid-glide, and values that
// do not round evenly.
TEST(OscMixer, SkippedGainsEndWhereFilledGainsEnd)
{
    struct Case {
        const char* what;
        float start1, target1, start2, target2;
        int blocksBefore;  // filled blocks before the compared ones
    };
    const Case cases[] = {
        {"at rest", 0.25f, 0.25f, 0.0f, 0.0f, 0},
        {"gliding from the start", 0.0f, 0.7f, 1.0f, 0.1f, 0},
        {"after one block of the glide", 0.1f, 0.9f, 0.3f, -0.2f, 1},
        {"long after the glide", 0.1f, 0.9f, 0.3f, -0.2f, 5},
        {"uneven steps", 0.333333f, 0.1f, 1.0e-7f, 0.7777777f, 0},
    };
    // Compares the raw bits because float equality would treat 0 and -0 as the same, and the ramps
    // have to agree exactly.
    auto bits = [](float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixerFixture filled, skipped;
        // Both mixers go through the same steps, filled blocks included, so they differ in nothing
        // until the compared blocks begin.
        for (MixerFixture* f : {&filled, &skipped}) {
            f->mixer.ramp1.ResetTo(c.start1);
            f->mixer.ramp2.ResetTo(c.start2);
            f->mixer.ramp1.SetTarget(c.target1);
            f->mixer.ramp2.SetTarget(c.target2);
            for (int b = 0; b < c.blocksBefore; ++b)
                f->mixer.FillGains();
        }
        // Compared after each block and not just at the end, so a difference that evens out once
        // the glide is over is still caught. The counters must match too, as they decide how a
        // ramp goes on.
        for (int block = 0; block < 3; ++block) {
            filled.mixer.FillGains();
            skipped.mixer.SkipGains();
            EXPECT_EQ(bits(filled.mixer.ramp1.current), bits(skipped.mixer.ramp1.current));
            EXPECT_EQ(bits(filled.mixer.ramp2.current), bits(skipped.mixer.ramp2.current));
            EXPECT_EQ(filled.mixer.ramp1.counter, skipped.mixer.ramp1.counter);
            EXPECT_EQ(filled.mixer.ramp2.counter, skipped.mixer.ramp2.counter);
        }
        // A new glide from there, and the block after it, filled alike.
        for (MixerFixture* f : {&filled, &skipped}) {
            // Moves the target by 0.5, which starts a new glide on ramp 1 in each case. Ramp 2
            // gets no new target, so its row shows how it carries on from the state it was left
            // in.
            f->mixer.ramp1.SetTarget(c.target1 + 0.5f);
            f->mixer.FillGains();
        }
        for (int k = 0; k < 32; ++k) {
            EXPECT_EQ(bits(filled.mixer.GainRow(0)[k]), bits(skipped.mixer.GainRow(0)[k]));
            EXPECT_EQ(bits(filled.mixer.GainRow(1)[k]), bits(skipped.mixer.GainRow(1)[k]));
        }
    }
}
