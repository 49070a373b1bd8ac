/*
 * Checks the lookups, glide, limiter, note record, bit set and slot initialiser on small
 * hand-computed cases. Expected values are written out or recomputed beside the call, so a changed
 * table entry, rate or default shows up here. The tests share no state; each builds its own
 * envelope, record or slots.
 */
#include <cmath>
#include "voicesupport/VoiceNoteRecord.h"
#include "voicesupport/VoiceSupport.h"
#include "voicesupport/MappedParamInit.h"

#include <gtest/gtest.h>

using namespace Korvane::quirvel_main;

TEST(EnumerationLookups, TableEntries)
{
    struct Case {
        const char* what;
        std::uint16_t (*fn)(std::uint16_t);
        std::uint16_t in;
        std::uint16_t out;
    };
    // Inputs are chosen to land just inside an entry. For LfoWave entry 6 the input is 43700, and
    // (21850 * 9 + 4) >> 15 = 6. Osc1Type entry 14 holds 0 like entry 0, so entry 15 is checked as
    // well to show that the table goes on after it.
    const Case cases[] = {
        {"LfoWave 0", LfoWaveValue, 0, 0},
        {"LfoWave max", LfoWaveValue, 65535, 65535},
        {"LfoWave entry 6", LfoWaveValue, 6 * 32768 / 9 * 2 + 10, 36408},
        {"SyncRate 0", SyncRateValue, 0, 0},
        {"SyncRate entry 1", SyncRateValue, 2 * (32768 / 27 + 1), 2521},
        {"SyncRate entry 3", SyncRateValue, 2 * (3 * 32768 / 27 + 1), 7562},
        {"SyncRate max", SyncRateValue, 65535, 65535},
        {"Glide 0", GlideValue, 0, 65535},
        {"Glide max", GlideValue, 65535, 24272},
        {"Osc1Type 0", Osc1TypeValue, 0, 0},
        {"Osc1Type entry 14", Osc1TypeValue, 38232, 0},
        {"Osc1Type entry 15", Osc1TypeValue, 41000, 47456},
        {"Osc1Type max", Osc1TypeValue, 65535, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.what;
}

TEST(EnumerationLookups, SyncRateTableIsEvenlySpacedAndRounded)
{
    // Walk every entry through the input that selects it.
    for (unsigned k = 0; k < 27; ++k) {
        const std::uint32_t half = (k * 32768u + 26u) / 27u;  // smallest v>>1 selecting k
        // Rounding up makes half * 27 reach k * 32768, so the lookup lands on k: k = 1 gives half
        // = 1214 and v = 2428.
        const std::uint16_t v = static_cast<std::uint16_t>(half * 2u);
        const double exact = k * 65535.0 / 26.0;
        // Truncation would fail here: k = 3 is 7561.73 exactly and must give 7562. At k = 13 the
        // exact value is 32767.5, so the entry 32768 sits right on the tolerance.
        EXPECT_NEAR(SyncRateValue(v), exact, 0.5) << k;
    }
}

TEST(FollowThree, GlideFractions)
{
    struct Case {
        float distance;
        float moved;
    };
    // 1.0 reaches the 0.25 cap, 0.05 falls to the 0.1 floor, 0.4 gives 0.16 in between, and -1.0
    // shows that the sign is kept.
    const Case cases[] = {{1.0f, 0.25f}, {0.05f, 0.005f}, {0.4f, 0.4f * 0.16f}, {-1.0f, -0.25f}};
    for (const Case& c : cases) {
        // Slot 2 starts at 0.5 to show that only the distance counts; slot 3 is already at its
        // target and must not move.
        float state[4] = {0.0f, 0.0f, 0.5f, 0.0f};
        const float target[4] = {0.7f, c.distance, 0.5f + c.distance, 0.0f};
        FollowThree(state, target);
        EXPECT_FLOAT_EQ(state[0], 0.7f);
        EXPECT_NEAR(state[1], c.moved, 1e-6f) << c.distance;
        EXPECT_NEAR(state[2] - 0.5f, c.moved, 1e-6f) << c.distance;
        EXPECT_FLOAT_EQ(state[3], 0.0f);
    }
}

TEST(SoftLimit16, QuietInputIsScaledAndEnvelopeRises)
{
    float envelope = 0.0f;
    float block[16];
    for (float& s : block)
        s = 0.5f;
    SoftLimit16(envelope, 1.0f, block);
    // The envelope climbs to about 0.28, never above 1, so only the 0.8 factor applies: 0.5
    // becomes 0.4.
    for (float s : block)
        EXPECT_FLOAT_EQ(s, 0.4f);
    EXPECT_GT(envelope, 0.0f);
    EXPECT_LT(envelope, 0.5f);
}

TEST(SoftLimit16, LoudInputIsLimitedByTheEnvelope)
{
    float envelope = 2.0f;
    float block[16];
    for (float& s : block)
        s = 4.0f;
    SoftLimit16(envelope, 0.7f, block);
    // y = 2.8; the envelope moves 5% of the way up per sample and divides y.
    float env = 2.0f;
    // The envelope stays below 2.8, so the attack rate holds throughout. The first sample moves it
    // to 2.04 before the division and comes out near 1.098.
    for (int k = 0; k < 16; ++k) {
        env += 0.05f * (2.8f - env);
        EXPECT_NEAR(block[k], 0.8f * 2.8f / env, 1e-5f) << k;
    }
    EXPECT_NEAR(envelope, env, 1e-5f);
}

TEST(SoftLimit16, NotANumberDoesNotStickInTheEnvelope)
{
    float envelope = 0.3f;
    float block[16];
    for (float& s : block)
        s = 0.5f;
    block[3] = NAN;
    SoftLimit16(envelope, 1.0f, block);
    // This is the check that catches a stuck NaN: env > 1 is false for a NaN, so the later samples
    // would come out as 0.4 either way.
    EXPECT_TRUE(std::isfinite(envelope));
    // The samples after the bad one are limited from a fresh envelope again.
    for (int k = 4; k < 16; ++k)
        EXPECT_FLOAT_EQ(block[k], 0.4f) << k;
}

TEST(VoiceNoteRecord, DefaultsAndRelease)
{
    VoiceNoteRecord r;
    EXPECT_EQ(r.gate, 0);
    EXPECT_EQ(r.note, 60);
    EXPECT_EQ(r.velocity, 100);
    EXPECT_EQ(r.word16, 16000);
    EXPECT_EQ(r.note2, 60);
    // These fields are made nonzero first, so that the zeros after the release prove they were
    // cleared.
    r.gate = 2;
    r.fresh = 1;
    r.word32 = 7;
    r.ClearForRelease();
    EXPECT_EQ(r.gate, 0);
    EXPECT_EQ(r.word16, 0);
    EXPECT_EQ(r.byteB, 2);
    EXPECT_EQ(r.fresh, 0);
    EXPECT_EQ(r.word32, 0u);
    // The release leaves the note number alone.
    EXPECT_EQ(r.note, 60);
}

#include "voicesupport/ChangedBitSet.h"

TEST(ChangedBitSet, SetTestResetAndRange)
{
    ChangedBitSet<1968> bits;
    EXPECT_EQ(bits.kWords, 31u);
    EXPECT_FALSE(bits.Any());
    // 63 and 64 lie on either side of a word boundary, and 1967 is the last valid bit.
    for (std::size_t b : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{1967}}) {
        bits.Set(b);
        EXPECT_TRUE(bits.Test(b)) << b;
    }
    bits.Set(1968);  // outside: ignored
    EXPECT_FALSE(bits.Test(1968));
    // The 31 words have room for 1984 bits, so bit 1968 would fit in the last word as bit 48. The
    // exact compare shows that only bit 47 is set there.
    EXPECT_EQ(bits.words[30], std::uint64_t{1} << (1967 - 30 * 64));
    bits.Reset(63);
    EXPECT_FALSE(bits.Test(63));
    bits.ClearAll();
    EXPECT_FALSE(bits.Any());
    EXPECT_EQ(ChangedBitSet<428>::kWords, 7u);
    EXPECT_EQ(ChangedBitSet<45>::kWords, 1u);
}

TEST(MappedParamInit, SlotsGetTheSharedLinearUnitDefault)
{
    MappedParams9 slots;
    Korvane::fw_dsp::LinearMapping other;
    // Filling the slots with another mapping object and 77 first shows that the initialiser
    // overwrites them.
    for (auto& s : slots)
        s = MappedParam(&other, &Korvane::fw_dsp::kUnitRange, 77);
    InitMappedParams(slots);
    for (const auto& s : slots) {
        // Addresses are compared, so each slot must point at the shared mapping object itself, not
        // at an equal one.
        EXPECT_EQ(s.mapping, &Korvane::fw_dsp::kLinearMapping);
        EXPECT_EQ(s.range, &Korvane::fw_dsp::kUnitRange);
        EXPECT_EQ(s.value, 0);
    }
}
