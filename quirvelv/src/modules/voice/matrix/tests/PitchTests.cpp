/*
 * Checks how raw 16-bit inputs become voice pitch, using a pitch engine wired to six fake voices.
 * A test writes inputs, runs one or more control blocks, then reads the base notes, start phases
 * and detune left in the voices, or the glide state of the engine. The later tests drive the pitch
 * computer and the vibrato generator on their own. There too a written input shows in the results
 * only after a parameter pass.
 */
#include <gtest/gtest.h>

#include <array>
#include <type_traits>

#include <cmath>

#include "FakeVoice.h"
#include "voicematrix/PitchComputer.h"
#include "voicematrix/PitchEngine.h"
#include "voicematrix/VibratoGenerator.h"

namespace Korvane::quirvel_main::test {
namespace {

using Engine = PitchEngine<6, 32, 96000, 2>;

// Midpoint of the 0 to 65532 input range; it leaves a bipolar input such as tune or bend at zero.
constexpr std::uint16_t kCentre = 32766;
// Mode 2 gives 21846 and mode 4 gives 43692. The argument must not exceed 5, because 6 x 10923 =
// 65538 wraps to 2 in 16 bits.
constexpr std::uint16_t GlideModeRaw(int m) { return static_cast<std::uint16_t>(m * 10923); }
// Raw glide time input for t seconds (x^3 x 10).
std::uint16_t GlideTimeRaw(double seconds) { return static_cast<std::uint16_t>(std::cbrt(seconds / 10.0) * 65532.0 + 0.5); }

// The voices are declared before the engine, so they are destroyed after it and the links handed
// to the engine stay valid for its whole life.
struct PitchFixture
{
    FakeVoice voices[6];
    Engine engine;

    PitchFixture()
    {
        IVoiceLink* links[6];
        for (int v = 0; v < 6; ++v)
            links[v] = &voices[v];
        engine.SetVoices(links);
        // Bipolar inputs need centring before the first block: a coarse tune left at raw 0 would
        // pull its oscillator down by 48 semitones.
        for (int p : {int{Engine::kMasterTune}, int{Engine::kCoarse0}, Engine::kCoarse0 + 1, int{Engine::kFine0}, Engine::kFine0 + 1,
                      int{Engine::kBendAmount}})
            engine.SetParam(p, kCentre);
        engine.SetAllParamsChanged();
        Block();
    }
    // One control block is 32 samples at 96 kHz, so 3000 blocks make one second. The change flags
    // are cleared only after ApplyParams has had them, and the glide steps last, so it already
    // heads for a note set just before the call.
    void Block()
    {
        engine.ApplyParams();
        engine.ClearParamsChanged();
        engine.GlideStep();
    }
    void Note(int channel, int note) { engine.SetParam(Engine::kTargetNote0 + channel, Engine::NoteRaw(note)); }
    void GlideTime(std::uint16_t raw)
    {
        for (int c = 0; c < 12; ++c)
            engine.SetParam(Engine::kGlideTime0 + c, raw);
    }
    void GlideDivision(std::uint16_t raw)
    {
        for (int c = 0; c < 12; ++c)
            engine.SetParam(Engine::kGlideDivision0 + c, raw);
    }
    // Blocks until channel 0 reaches its target (the block of the new note included).
    int BlocksToTarget(int limit = 20000)
    {
        // The body runs before the condition, so a jump counts as 1 block and not 0. The limit
        // turns a glide that never arrives into a wrong count instead of a hang.
        int n = 0;
        do {
            Block();
            ++n;
        } while (!engine.GlideDone(0) && n < limit);
        return n;
    }
};

TEST(PitchEngine, CoarseAndFineTune)
{
    // Coarse covers 48 semitones either side of the centre and fine covers half a semitone, so
    // note 60 lands on 108 with coarse at 65532 and on 59.5 with fine at 0.
    struct Case { std::uint16_t coarse; std::uint16_t fine; float semitones; } cases[] = {
        {kCentre, kCentre, 0.0f}, {0, kCentre, -48.0f}, {65532, kCentre, 48.0f},
        {kCentre, 0, -0.5f},      {kCentre, 65532, 0.5f},
    };
    for (const auto& c : cases) {
        PitchFixture f;
        f.Note(0, 60);
        f.engine.SetParam(Engine::kCoarse0, c.coarse);
        f.engine.SetParam(Engine::kFine0, c.fine);
        f.Block();
        EXPECT_NEAR(f.voices[0].baseNote[0], 60.0f + c.semitones, 1e-4f) << c.coarse << " " << c.fine;
        EXPECT_NEAR(f.voices[0].baseNote[1], 60.0f, 1e-4f) << "oscillator 2 keeps its own tune";
    }
}

TEST(PitchEngine, TargetNoteRoundTrip)
{
    for (int note : {0, 1, 59, 60, 69, 127, 128}) {
        const std::uint32_t raw = Engine::NoteRaw(note);
        // Splits the 16-bit range into 129 steps, notes 0 to 128, with 64 added for rounding. Note
        // 60 comes back for raw values 30482 to 30989, so NoteRaw has to land inside that window.
        EXPECT_EQ(static_cast<int>((raw * 129u + 64u) >> 16), note);
    }
}

TEST(PitchEngine, BendAndMasterTune)
{
    PitchFixture f;
    f.Note(2, 60);
    f.engine.SetParam(Engine::kBendAmount, 65532);
    // The range input runs from 1 to 12 semitones, not from 0. Full bend at full range gives 72.5
    // with the master tune's 0.5; the lowest bend at raw range 0 still moves down 1 semitone, to
    // 59.5.
    f.engine.SetParam(Engine::kBendRange, 65532);
    f.engine.SetParam(Engine::kMasterTune, 65532);
    f.Block();
    EXPECT_NEAR(f.engine.Bend(), 12.0f, 1e-4f);
    EXPECT_NEAR(f.voices[2].baseNote[0], 60.0f + 12.0f + 0.5f, 1e-4f);
    f.engine.SetParam(Engine::kBendAmount, 0);
    f.engine.SetParam(Engine::kBendRange, 0);
    f.Block();
    EXPECT_NEAR(f.voices[2].baseNote[0], 60.0f - 1.0f + 0.5f, 1e-4f);
}

// Glide durations in blocks of 1/3000 s, for one octave up.
TEST(PitchEngine, GlideTimesByMode)
{
    // Constant time ignores the interval: 1 s is 3000 blocks. Constant rate takes 12 / 48 of that
    // for an octave, 750 blocks. The synced quarter of 1500 blocks is 0.5 s, which is 120 BPM, a
    // tempo the test itself never sets. A jump is done in the new note's own block, hence 1 with
    // no tolerance.
    struct Case { const char* name; int mode; std::uint16_t time; std::uint16_t division; int blocks; int tolerance; } cases[] = {
        {"constant time 1 s", 0, GlideTimeRaw(1.0), 0, 3000, 4},
        {"constant time 0.5 s", 0, GlideTimeRaw(0.5), 0, 1500, 3},
        {"constant rate 1 s per 48 semitones", 2, GlideTimeRaw(1.0), 0, 750, 2},
        {"synced 1/16 at 120 BPM", 4, 0, 53399, 375, 1},
        {"synced 1/4 at 120 BPM", 4, 0, 38836, 1500, 2},
        {"glide time 0 jumps", 0, 0, 0, 1, 0},
        {"synced without division jumps", 4, 0, 65535, 1, 0},
    };
    for (const auto& c : cases) {
        PitchFixture f;
        f.engine.Clear();
        f.Note(0, 48);
        f.Block();
        ASSERT_TRUE(f.engine.GlideDone(0)) << c.name;
        f.engine.SetParam(Engine::kGlideMode, GlideModeRaw(c.mode));
        f.GlideTime(c.time);
        f.GlideDivision(c.division);
        // The glide settings get a block of their own, so the count below starts with the new note
        // and nothing else.
        f.Block();
        f.Note(0, 60);
        const int blocks = f.BlocksToTarget();
        EXPECT_NEAR(blocks, c.blocks, c.tolerance) << c.name;
        EXPECT_NEAR(f.voices[0].baseNote[0], 60.0f, 1e-4f) << c.name;
    }
}

TEST(PitchEngine, ConstantRateScalesWithDistance)
{
    for (int interval : {12, 24}) {
        PitchFixture f;
        f.engine.Clear();
        f.Note(0, 40);
        f.Block();
        f.engine.SetParam(Engine::kGlideMode, GlideModeRaw(2));
        f.GlideTime(GlideTimeRaw(1.0));
        f.Block();
        f.Note(0, 40 + interval);
        // At 48 semitones per second, 12 semitones take 750 blocks and 24 take 1500.
        EXPECT_NEAR(f.BlocksToTarget(), 750 * interval / 12, 3) << interval;
    }
}

TEST(PitchEngine, LegatoOnlyGlidesOnlyWhileAnotherNoteIsHeld)
{
    PitchFixture f;
    f.engine.SetParam(Engine::kGlideMode, GlideModeRaw(1));
    f.GlideTime(GlideTimeRaw(1.0));
    f.Block();

    // First note with no other note held: jumps.
    f.engine.SetNoOtherNote(true);
    // Marking the channel as held is what lets the engine drop its no-other-note state during this
    // block, after the first note has already jumped.
    f.engine.SetChannelHeld(0, true);
    f.Note(0, 48);
    f.Block();
    EXPECT_TRUE(f.engine.GlideDone(0));
    EXPECT_EQ(f.engine.GlidedNote(0), 48.0);
    EXPECT_FALSE(f.engine.NoOtherNote()) << "a held note lets the next one glide";

    // Second note while the first is held: glides from 48.
    f.Note(0, 60);
    f.Block();
    EXPECT_FALSE(f.engine.GlideDone(0));
    EXPECT_GT(f.engine.GlidedNote(0), 48.0);
    EXPECT_LT(f.engine.GlidedNote(0), 49.0);
}

TEST(PitchEngine, NewNoteGlidesFromLastPlayedChannel)
{
    PitchFixture f;
    f.engine.Clear();
    f.Note(3, 72);
    f.Block();
    f.GlideTime(GlideTimeRaw(1.0));
    f.Block();
    // Channel 0 has played nothing yet, so a start near 72 can only come from channel 3. Spread
    // over 3000 blocks, 12 semitones make 0.004 per block, well inside the 0.1 allowed below.
    f.Note(0, 60);
    f.Block();
    EXPECT_LT(f.engine.GlidedNote(0), 72.0);
    EXPECT_GT(f.engine.GlidedNote(0), 71.9) << "starts at the pitch of the previous note (voice 3)";
}

TEST(PitchEngine, UnisonStartPhasesAndDetune)
{
    PitchFixture f;
    f.engine.SetParam(Engine::kUnison, 65532);
    f.engine.SetParam(Engine::kUnisonPhaseSet, 0);
    f.Block();
    const float phases[6] = {0.25f, 0.0f, 0.472222f, 0.375f, 0.483333f, 0.055555f};
    const float detune[6] = {0.0f, -0.027f, -0.011f, 0.0225f, -0.0275f, 0.0192f};
    for (int v = 0; v < 6; ++v) {
        for (int o = 0; o < 2; ++o) {
            EXPECT_FLOAT_EQ(f.voices[v].startPhase[o], phases[v]) << v;
            auto& pc = f.voices[v].computer[o];
            // The engine only writes the raw detune input; the computer needs its own pass before
            // OffsetC follows. One raw step is 0.03 / 32766, about 9e-7 semitones, so the
            // tolerance is roughly two steps.
            pc.ApplyParams();
            EXPECT_NEAR(pc.OffsetC(), detune[v], 2e-6f) << v;
        }
    }
    // Switching unison off has to undo both effects: phases return to 0 and detune to its centre,
    // or voices would stay spread.
    f.engine.SetParam(Engine::kUnison, 0);
    f.Block();
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(f.voices[v].startPhase[0], 0.0f);
        EXPECT_EQ(f.voices[v].computer[0].GetParam(PitchComputer::kDetune), 32766);
    }
}

TEST(PitchComputer, InputConversions)
{
    // Unison spread is not a straight line: its centre gives 1 semitone while the ends give 0.001
    // and 12. The scale pair sits on the edge between the first two of eleven equal steps: 5957 x
    // 11 = 65527 is still below 65536, 5958 x 11 = 65538 is past it.
    struct Case { int input; std::uint16_t raw; float (*read)(const PitchComputer&); float expected; } cases[] = {
        {PitchComputer::kPitchMod, 65532, [](const PitchComputer& p) { return p.TuningOffset(); }, 60.0f},
        {PitchComputer::kPitchMod, 0, [](const PitchComputer& p) { return p.TuningOffset(); }, -60.0f},
        {PitchComputer::kPitchOffset, 49149, [](const PitchComputer& p) { return p.TuningOffset(); }, 30.0f},
        {PitchComputer::kUnisonSpread, 32766, [](const PitchComputer& p) { return p.UnisonSpread(); }, 1.0f},
        {PitchComputer::kUnisonSpread, 65532, [](const PitchComputer& p) { return p.UnisonSpread(); }, 12.0f},
        {PitchComputer::kUnisonSpread, 0, [](const PitchComputer& p) { return p.UnisonSpread(); }, 0.001f},
        {PitchComputer::kDetune, 65532, [](const PitchComputer& p) { return p.OffsetC(); }, 0.03f},
        {PitchComputer::kScale, 5957, [](const PitchComputer& p) { return static_cast<float>(p.Quantise()); }, 0.0f},
        {PitchComputer::kScale, 5958, [](const PitchComputer& p) { return static_cast<float>(p.Quantise()); }, 1.0f},
    };
    for (const auto& c : cases) {
        PitchComputer pc;
        // Clearing the flag first makes the last check meaningful: only the input written below
        // can have raised it again.
        pc.ClearPitchDirty();
        pc.SetParam(c.input, c.raw);
        pc.ApplyParams();
        EXPECT_NEAR(c.read(pc), c.expected, 1e-3f) << "input " << c.input << " raw " << c.raw;
        EXPECT_TRUE(pc.PitchDirty());
    }
}

TEST(PitchComputer, UnisonAndVibratoOffsets)
{
    PitchComputer pc;
    pc.SetParam(PitchComputer::kUnisonSpread, 32766);  // 1 semitone
    // Position 128 is the middle, so 125 means three steps down; at 1 semitone per step the offset
    // is -3.
    pc.SetParam(PitchComputer::kUnisonPosition, 128 - 3);
    pc.SetParam(PitchComputer::kVibratoSignal, 65532);
    pc.SetParam(PitchComputer::kVibratoAmount, 32766);
    pc.SetParam(PitchComputer::kVibratoDepth, 65532);
    pc.ApplyParams();
    EXPECT_NEAR(pc.OffsetA(), -3.0f, 1e-4f);
    EXPECT_NEAR(pc.OffsetB(), 6.0f, 1e-4f);
}

// The vibrato is an LFO of the voices' family: its restart selects the
// triangle, bipolar, and its rate goes through the rate input's range.
TEST(VibratoGenerator, IsAnLfoWhoseRateFollowsItsRange)
{
    static_assert(std::is_base_of_v<fw_dsp::Lfo<3000, 11, 0>, VibratoGenerator<3000>>);
    // Static because the descriptor table keeps a pointer to it. The range differs from the
    // generator's default of 0.3 to 10 Hz, which shows that the passed table is used.
    static constexpr fw_dsp::ParamRange kRange = fw_dsp::MakeParamRange(1.0f, 5.0f);
    std::array<fw_dsp::MappedParam, VibratoParams::kCount> table{};
    table[VibratoParams::kRate] = fw_dsp::MappedParam{&fw_dsp::kLinearMapping, &kRange, 0};
    VibratoGenerator<3000> vib(table.data());
    EXPECT_EQ(vib.CurrentWave(), fw_dsp::LfoParams::kSine);
    vib.InitParams();
    EXPECT_EQ(vib.CurrentWave(), fw_dsp::LfoParams::kTriangle);
    EXPECT_FALSE(vib.Unipolar());
    struct Case { std::uint16_t raw; float hz; };
    for (const Case c : {Case{0, 1.0f}, Case{32766, 3.0f}, Case{65532, 5.0f}}) {
        vib.SetParam(VibratoParams::kRate, c.raw);
        vib.ApplyParams();
        EXPECT_NEAR(vib.FreeRate(), c.hz, 1e-5f) << c.raw;
        EXPECT_FLOAT_EQ(vib.Increment(), vib.FreeRate() * (1.0f / 3000.0f)) << c.raw;
    }
    // Without its rate's change flag the pass changes nothing.
    vib.ClearParamsChanged();
    // Stores raw 0 without raising the change flag. Had the pass read it, the rate would fall to 1
    // Hz instead of staying at 5.
    vib.WriteParam(VibratoParams::kRate, 0, false);
    vib.ApplyParams();
    EXPECT_NEAR(vib.FreeRate(), 5.0f, 1e-5f);
}

TEST(VibratoGenerator, RateAndTriangle)
{
    VibratoGenerator<3000> vib;
    vib.SetAllParamsChanged();
    vib.SetParam(VibratoGenerator<3000>::kRate, 0);
    vib.ApplyParams();
    EXPECT_NEAR(vib.FreeRate(), 0.3f, 1e-6f);
    vib.SetParam(VibratoGenerator<3000>::kRate, 65532);
    vib.ApplyParams();
    EXPECT_NEAR(vib.FreeRate(), 10.0f, 1e-4f);
    vib.InitParams();

    // 10 Hz: 300 ticks per cycle; peak +1 a quarter in, -1 at three quarters.
    float maxV = -2.0f, minV = 2.0f;
    int ticks = 0;
    for (; ticks < 300; ++ticks) {
        const float v = vib.Tick();
        maxV = std::max(maxV, v);
        minV = std::min(minV, v);
        // The first tick returns the value at phase 0, so output is taken before the phase moves
        // on.
        if (ticks == 0) {
            EXPECT_EQ(v, 0.0f);
        }
    }
    EXPECT_NEAR(maxV, 1.0f, 1e-3f);
    EXPECT_NEAR(minV, -1.0f, 1e-3f);
    // Rounding may leave the phase just past 0 or just short of 1; taking the smaller distance
    // accepts both as a finished cycle.
    EXPECT_LT(std::min(vib.Phase(), 1.0f - vib.Phase()), 1e-3f) << "one cycle in 300 ticks";

    struct Case { float v; std::uint16_t raw; } raws[] = {{-1.0f, 0}, {0.0f, 32766}, {1.0f, 65532}};
    for (const auto& c : raws) {
        VibratoGenerator<3000> g;
        g.SetParam(VibratoGenerator<3000>::kRate, 0);
        g.ApplyParams();
        g.InitParams();
        // Drive the phase to the wanted output: 0 at phase 0, +1 at 0.25, -1 at 0.75.
        const float phase = c.v == 0.0f ? 0.0f : (c.v > 0.0f ? 0.25f : 0.75f);
        // At 0.3 Hz the phase moves 0.0001 per tick, so it needs about 2500 ticks to reach 0.25
        // and 7500 to reach 0.75. Stopping within half an increment avoids an exact float
        // comparison, and the extra tick afterwards produces the output for that phase.
        while (std::fabs(g.Phase() - phase) > g.Increment() / 2.0f)
            g.Tick();
        g.Tick();
        EXPECT_NEAR(g.OutputRaw(), c.raw, 2) << c.v;
    }
}

} // namespace
} // namespace Korvane::quirvel_main::test
