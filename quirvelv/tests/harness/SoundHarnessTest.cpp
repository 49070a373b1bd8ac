// What a host hears from the loaded engine library: a held note sounds at
// its pitch on both channels and dies away after its release, the
// oscillator types sound (or stay silent where they have nothing to play),
// the filter cutoff darkens a bright wave and an effect slot changes the
// output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SoundRig.h"

using namespace harness;

namespace {

// Output below this peak counts as silence (-80 dB).
constexpr float kSilence = 1e-4f;
// Output whose RMS is above this counts as sounding (-60 dB).
constexpr double kSounding = 1e-3;

struct Take {
    std::vector<float> left, right;
    std::size_t At(double seconds, float rate) const { return static_cast<std::size_t>(seconds * rate); }
};

// A plain patch, `extra` settings on top, then `note` held for `hold`
// seconds; the take starts at the note.
Take Play(SoundRig& rig, std::uint8_t note, double hold, const std::vector<std::pair<std::string, float>>& extra = {})
{
    Take t;
    EXPECT_TRUE(rig.SetPlainPatch());
    // A type change recalls that type's remembered knob values: types go
    // first and one short render lets the recall happen before the knobs
    // are set. Every take renders the same length, with or without types.
    auto isType = [](const std::string& name) {
        return name.size() > 5 && name.compare(name.size() - 5, 5, "_Type") == 0;
    };
    for (const auto& [name, value] : extra)
        if (isType(name)) {
            EXPECT_TRUE(rig.Set(name, value)) << name;
        }
    rig.Render(0.01);
    for (const auto& [name, value] : extra)
        if (!isType(name)) {
            EXPECT_TRUE(rig.Set(name, value)) << name;
        }
    rig.Render(0.05);
    rig.NoteOn(note);
    rig.Render(hold, &t.left, &t.right);
    return t;
}

}  // namespace

// A held note at every host rate: both channels sound, at the note's pitch,
// finite and within full scale; released with the shortest release, the
// output is silent within 0.1 s and stays silent.
TEST(SoundThroughTheLibrary, HeldNoteSoundsAtItsPitchAndFallsSilentAfterRelease)
{
    const struct {
        float rate;
        std::uint8_t note;
        double hz;
    } cases[] = {
        {44100.0f, 69, 440.0}, {48000.0f, 69, 440.0}, {96000.0f, 69, 440.0},
        {44100.0f, 57, 220.0}, {48000.0f, 57, 220.0}, {96000.0f, 57, 220.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, note " << int(c.note));
        SoundRig rig(c.rate);
        ASSERT_TRUE(rig.ok);
        Take t = Play(rig, c.note, 0.6);
        const std::size_t from = t.At(0.3, c.rate), to = t.At(0.6, c.rate);
        for (const auto* ch : {&t.left, &t.right}) {
            ASSERT_TRUE(AllFinite(*ch));
            EXPECT_LE(Peak(*ch), 1.0f);
            EXPECT_GT(Rms(*ch, from, to), kSounding);
            EXPECT_NEAR(Fundamental(*ch, from, t.At(0.1, c.rate), c.rate), c.hz, c.hz * 0.01);
        }
        rig.NoteOff(c.note);
        Take after;
        rig.Render(0.4, &after.left, &after.right);
        for (const auto* ch : {&after.left, &after.right}) {
            ASSERT_TRUE(AllFinite(*ch));
            EXPECT_LT(Peak(*ch, after.At(0.1, c.rate)), kSilence);
        }
        EXPECT_EQ(rig.slot->processFailures, 0u);
    }
}

// The release time decides how long the note rings after the key is let go:
// still sounding a while after the release, silent once its time is over.
TEST(SoundThroughTheLibrary, ReleaseTimeSetsHowLongTheNoteRings)
{
    const struct {
        float release;
        double stillSoundingAt;   // seconds after the release, < 0: not checked
        double silentFrom;        // seconds after the release
    } cases[] = {
        {0.0f, -1.0, 0.1},
        {0.3f, 0.1, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "release " << c.release);
        SoundRig rig(48000.0f);
        ASSERT_TRUE(rig.ok);
        Play(rig, 69, 0.3, {{"Env_Release", c.release}});
        rig.NoteOff(69);
        Take after;
        rig.Render(c.silentFrom + 0.5, &after.left, &after.right);
        for (const auto* ch : {&after.left, &after.right}) {
            if (c.stillSoundingAt >= 0.0) {
                EXPECT_GT(Rms(*ch, after.At(c.stillSoundingAt, 48000.0f), after.At(c.stillSoundingAt + 0.02, 48000.0f)),
                          kSounding);
            }
            EXPECT_LT(Peak(*ch, after.At(c.silentFrom, 48000.0f)), kSilence);
        }
    }
}

// Oscillator 1's types with their parameters at rest: the synthesising ones
// sound; those that play loaded data or an input stay silent without it.
TEST(SoundThroughTheLibrary, OscillatorOneTypesSoundOrStaySilent)
{
    const struct {
        int type;
        const char* name;
        bool sounds;
    } cases[] = {
        {0, "basic waves", true},
        {1, "super wave", true},
        {2, "harmo", true},
        {4, "virtual analog", true},
        {5, "waveshaper", true},
        {6, "two-operator FM", true},
        {7, "formants", true},
        {10, "noise", true},
        {11, "bass", true},
        {12, "saw-x", true},
        {13, "harm", true},
        {14, "audio input, no input", false},
        {15, "wavetable, no data", false},
        {16, "sample, no data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRig rig(48000.0f);
        ASSERT_TRUE(rig.ok);
        Take t = Play(rig, 57, 0.4, {{"Osc1_Type", SoundRig::Stepped(c.type, 24)}});
        for (const auto* ch : {&t.left, &t.right}) {
            ASSERT_TRUE(AllFinite(*ch));
            EXPECT_LE(Peak(*ch), 1.0f);
            const double rms = Rms(*ch, t.At(0.05, 48000.0f), t.At(0.4, 48000.0f));
            if (c.sounds)
                EXPECT_GT(rms, kSounding);
            else
                EXPECT_LT(Peak(*ch), kSilence);
        }
    }
}

// Lowering the cutoff takes high partials out of a low saw: the high-band
// energy falls at every step down.
TEST(SoundThroughTheLibrary, LowerCutoffLeavesLessHighBandEnergy)
{
    const float cutoffs[] = {1.0f, 0.8f, 0.6f, 0.4f};
    double previous = 0.0;
    for (float cutoff : cutoffs) {
        SCOPED_TRACE(testing::Message() << "cutoff " << cutoff);
        SoundRig rig(48000.0f);
        ASSERT_TRUE(rig.ok);
        Take t = Play(rig, 45, 0.5, {{"Vcf_Cutoff", cutoff}});
        const double energy = HighBandEnergy(t.left, t.At(0.2, 48000.0f), t.At(0.5, 48000.0f)) +
                              HighBandEnergy(t.right, t.At(0.2, 48000.0f), t.At(0.5, 48000.0f));
        EXPECT_GT(energy, 0.0);
        if (previous > 0.0) {
            EXPECT_LT(energy, 0.8 * previous);
        }
        previous = energy;
    }
}

// An effect in slot 1 changes the output against the same note bypassed
// (the bypassed render is repeatable, so any difference is the effect's)
// and the output still sounds.
TEST(SoundThroughTheLibrary, EffectInSlotOneChangesTheOutput)
{
    auto render = [](int type, bool enabled) {
        SoundRig rig(48000.0f);
        EXPECT_TRUE(rig.ok);
        std::vector<std::pair<std::string, float>> fx;
        if (type >= 0)
            fx = {{"FX1_Enable", enabled ? 1.0f : 0.0f}, {"FX1_Type", SoundRig::Stepped(type, 13)},
                  {"FX1_Param1", 0.5f}, {"FX1_Param2", 0.5f}, {"FX1_Param3", 0.5f}};
        Take t = Play(rig, 57, 0.5, fx);
        rig.NoteOff(57);
        rig.Render(0.5, &t.left, &t.right);
        return t;
    };
    auto difference = [](const Take& a, const Take& b) {
        double d = 0.0, e = 0.0;
        for (std::size_t i = 0; i < a.left.size() && i < b.left.size(); ++i) {
            d += std::pow(a.left[i] - b.left[i], 2) + std::pow(a.right[i] - b.right[i], 2);
            e += std::pow(b.left[i], 2) + std::pow(b.right[i], 2);
        }
        return e > 0.0 ? d / e : 0.0;
    };
    const Take bypass = render(-1, false);
    ASSERT_GT(Rms(bypass.left), kSounding);
    EXPECT_EQ(difference(render(-1, false), bypass), 0.0);

    const struct {
        int type;
        const char* name;
    } cases[] = {{0, "chorus"},     {3, "reverb"}, {4, "delay"}, {5, "distortion"}, {9, "multiband compressor"},
                 {11, "vocoder on its own signal"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Take off = render(c.type, false);
        EXPECT_LT(difference(off, bypass), 1e-9) << "disabled slot";
        const Take on = render(c.type, true);
        ASSERT_TRUE(AllFinite(on.left) && AllFinite(on.right));
        EXPECT_GT(difference(on, bypass), 0.01);
        EXPECT_GT(Rms(on.left), kSounding);
        EXPECT_GT(Rms(on.right), kSounding);
    }
}

