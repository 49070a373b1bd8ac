/*
 * Builds step patterns in a ShaperModel, has a StepShaper turn them into a table of points and
 * curves, and checks the table and the values looked up from it. Fill() writes the pattern and
 * marks the model dirty, Update() rebuilds from it and clears the mark, and Lookup() then reads
 * the table at a phase. The shaper is constructed on the model and sees later changes to it, so a
 * test can refill the same model and update again. The last test plays a shaper through the LFO's
 * user shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modsources/QuirvLFO.h"
#include "modsources/StepShaper.h"
#include "ModSourceTestUtil.h"

using namespace Korvane;
using fw_dsp::StepShaper;
using quirvel_main::ShaperModel;

namespace {

// Gap between the end of one segment and the start of the next step, so a jump in level is two
// points at different x. In a two-step pattern the first step ends at 0.5 - g and the second
// starts at 0.5.
constexpr float g = 1.0f / 1024.0f;

// The values of this enum and the next index stateRaw and slopeRaw in Fill(), so their order must
// match those arrays.
enum { R = 0, N = 1, T = 2 };
enum { Rise = 0, Fall = 1, RiseFall = 2, Glide = 3 };

struct Step {
    int state;
    float level = 0.0f;
    int slope = Rise;
    float curve = 0.0f;
};

// Model values as the engine writes them.
void Fill(ShaperModel& m, int length, const std::vector<Step>& steps)
{
    m.values.fill(0);
    // Inverts length = 1 + trunc(raw x 15.99 / 32766). It has to round up: for length 4 the
    // quotient is 6147.47, and 6148 decodes to 4, while 6147 would give 2.9998 and so 3.
    m.values[fw_dsp::kShaperLength] =
        static_cast<std::int16_t>(std::ceil((length - 1) * 32766.0 / 15.99));
    const std::int16_t stateRaw[3] = {0, 16383, 32766};
    const std::int16_t slopeRaw[4] = {0, 9830, 19660, 29489};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        m.values[fw_dsp::kShaperStepState0 + k] = stateRaw[steps[k].state];
        m.values[fw_dsp::kShaperStepSlope0 + k] = slopeRaw[steps[k].slope];
        m.Set(static_cast<fw_dsp::eShaperParams>(fw_dsp::kShaperStepAmp0 + k), steps[k].level);
        m.Set(static_cast<fw_dsp::eShaperParams>(fw_dsp::kShaperStepCurve0 + k), steps[k].curve);
    }
    // Needed because Update() does nothing unless the model is marked dirty.
    m.dirty = 1;
}

struct Pt {
    float x, y;
};

void ExpectPoints(const StepShaper& s, const std::vector<Pt>& expected, const char* what)
{
    // A wrong count leaves this helper at once, so the loop below never asks for a point that is
    // not there.
    ASSERT_EQ(s.Table().Count(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(s.Table().PointAt(i).x, expected[i].x, 1e-6f) << what << " point " << i;
        EXPECT_NEAR(s.Table().PointAt(i).y, expected[i].y, 1e-4f) << what << " point " << i;
    }
}

struct ShapeCase {
    const char* what;
    int length;
    std::vector<Step> steps;
    std::vector<Pt> points;
};

// A note with ties is one segment over all its steps, so three of four steps end at 0.75 - g. A
// tie with no note before it adds no points, which is why that table starts at 0.5. A glide ends
// at the level where the next step begins: 0 for a rising note, the note's own level for a falling
// one. The steep glides get a third point, so the level holds and the change happens within one g.
TEST(StepShaper, RebuildPoints)
{
    const float a = 0.5f;
    const ShapeCase cases[] = {
        {"all rest", 4, {{R}, {R}, {R}, {R}}, {{0, 0}, {1 - g, 0}}},
        {"one rising note", 1, {{N, a, Rise}}, {{0, 0}, {1 - g, a}}},
        {"falling note", 2, {{N, a, Fall}, {R}}, {{0, a}, {0.5f - g, 0}, {0.5f, 0}, {1 - g, 0}}},
        {"note with ties", 4, {{N, a, Rise}, {T}, {T}, {R}}, {{0, 0}, {0.75f - g, a}, {0.75f, 0}, {1 - g, 0}}},
        {"tie before any note", 2, {{T}, {N, a, Rise}}, {{0.5f, 0}, {1 - g, a}}},
        {"rise and fall", 1, {{N, a, RiseFall}}, {{0, 0}, {(1 - g) / 2 + g, a}, {1 - g, 0}}},
        {"glide into a rising note ends at 0", 2, {{N, a, Glide}, {N, 0.8f, Rise}},
         {{0, a}, {0.5f - g, 0}, {0.5f, 0}, {1 - g, 0.8f}}},
        {"glide into a falling note ends at its level", 2, {{N, a, Glide}, {N, 0.8f, Fall}},
         {{0, a}, {0.5f - g, 0.8f}, {0.5f, 0.8f}, {1 - g, 0}}},
        {"steep positive glide holds then drops", 2, {{N, a, Glide, 0.95f}, {R}},
         {{0, a}, {0.5f - 2 * g, a}, {0.5f - g, 0}, {0.5f, 0}, {1 - g, 0}}},
        {"steep negative glide drops then holds", 2, {{N, a, Glide, -0.95f}, {N, 0.25f, Fall}},
         {{0, a}, {g, 0.25f}, {0.5f - g, 0.25f}, {0.5f, 0.25f}, {1 - g, 0}}},
    };
    for (const auto& c : cases) {
        ShaperModel m;
        StepShaper s(m);
        Fill(m, c.length, c.steps);
        EXPECT_TRUE(s.Update()) << c.what;
        EXPECT_EQ(m.dirty, 0);
        EXPECT_EQ(s.Length(), c.length) << c.what;
        ExpectPoints(s, c.points, c.what);
    }
}

TEST(StepShaper, SixteenRiseAndFallNotesFillAllPoints)
{
    ShaperModel m;
    StepShaper s(m);
    // Rise-and-fall takes three points a step, so 16 steps give 48.
    Fill(m, 16, std::vector<Step>(16, Step{N, 0.7f, RiseFall}));
    s.Update();
    EXPECT_EQ(s.Table().Count(), 48u);
}

TEST(StepShaper, CurveObjectsPerHalfStep)
{
    ShaperModel m;
    StepShaper s(m);
    // Curves are stored two to a step: 0 and 1 belong to the first step, 2 and 3 to the second.
    Fill(m, 2, {{N, 1.0f, RiseFall, 0.5f}, {N, 1.0f, Rise, 0.3f}});
    s.Update();
    // 0.5^3 x 30 = 3.75: bent, k = -3.75.
    EXPECT_NEAR(s.Curve(0).curve, -3.75f, 1e-3f);
    // About -1.024. Multiplied by e^(k t) - 1 it scales the bent segment to run from 0 at t = 0 to
    // 1 at t = 1.
    EXPECT_NEAR(s.Curve(0).factor, 1.0f / (std::exp(-3.75f) - 1.0f), 1e-3f);
    EXPECT_NEAR(s.Curve(1).curve, 3.75f, 1e-3f);  // the fall half of rise-and-fall
    // 0.3^3 x 30 = 0.81 truncates to 0: straight.
    EXPECT_EQ(s.Curve(2).curve, 0.0f);
    EXPECT_EQ(s.Curve(3).factor, 1.0f);
}

TEST(StepShaper, LookupFollowsTheHalfStepCurve)
{
    ShaperModel m;
    StepShaper s(m);
    Fill(m, 1, {{N, 1.0f, Rise, 0.0f}});
    s.Update();
    // The segment ends at 1 - g and not at 1, so phase 0.5 is slightly past its middle and gives
    // 0.5005.
    EXPECT_NEAR(s.Lookup(0.5f), 0.5f / (1 - g), 1e-4f);
    Fill(m, 1, {{N, 1.0f, Rise, 0.5f}});
    s.Update();
    const float t = 0.5f / (1 - g);
    // About 0.867, against 0.5005 for the straight line: a positive curve setting lifts the rise
    // early.
    EXPECT_NEAR(s.Lookup(0.5f), (std::exp(-3.75f * t) - 1.0f) / (std::exp(-3.75f) - 1.0f), 2e-3f);
}

TEST(StepShaper, RebuildWithFewerPointsNeverReadsAStaleSegment)
{
    ShaperModel m;
    StepShaper s(m);
    Fill(m, 16, std::vector<Step>(16, Step{N, 0.7f, RiseFall}));
    s.Update();
    // This lookup moves the cached segment near the end of the 48 points. The next table has only
    // two, so an index kept across the rebuild would point far beyond them.
    EXPECT_GT(s.Lookup(0.99f), 0.0f);
    ASSERT_GT(s.Table().CachedSegment(), 40u);
    Fill(m, 1, {{N, 0.6f, Rise}});
    s.Update();
    ASSERT_EQ(s.Table().Count(), 2u);
    EXPECT_LE(s.Table().CachedSegment(), 1u);
    for (float p = 0.0f; p < 1.0f; p += 0.01f) {
        const float v = s.Lookup(p);
        EXPECT_NEAR(v, 0.6f * std::min(p / (1 - g), 1.0f), 1e-3f) << p;
        EXPECT_LE(s.Table().CachedSegment(), 1u);
    }
}

TEST(StepShaper, OutOfRangeLengthIsLimited)
{
    ShaperModel m;
    StepShaper s(m);
    Fill(m, 4, {{N, 0.5f}, {N, 0.5f}, {N, 0.5f}, {N, 0.5f}});
    // Fill() has left the model dirty, so this direct write needs no mark of its own. The later
    // write of 32767 does, because Update() has cleared it by then.
    m.values[fw_dsp::kShaperLength] = -32766;  // 1 + trunc(-15.99) would be -14
    s.Update();
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Table().Count(), 0u);
    // With length 0 the table is empty, and a lookup has to return 0 without reading a point.
    EXPECT_EQ(s.Lookup(0.7f), 0.0f);
    m.values[fw_dsp::kShaperLength] = 32767;
    m.dirty = 1;
    s.Update();
    EXPECT_EQ(s.Length(), 16);
    // Phases at or past the end stay on the last half step.
    EXPECT_TRUE(std::isfinite(s.Lookup(1.0f)));
    EXPECT_TRUE(std::isfinite(s.Lookup(1.5f)));
}

TEST(StepShaper, UpdateOnlyWhenDirty)
{
    ShaperModel m;
    StepShaper s(m);
    Fill(m, 1, {{N, 0.5f}});
    EXPECT_TRUE(s.Update());
    EXPECT_FALSE(s.Update());
}

TEST(StepShaper, LfoUserShapePlaysTheShaperAtTheAdvancedPhase)
{
    ShaperModel m;
    StepShaper s(m);
    Fill(m, 2, {{N, 1.0f, Rise}, {N, -0.5f, Fall}});
    s.Update();
    quirvel_main::QuirvLFO<3000> lfo;
    // The LFO is given the shaper's address, so the shaper and its model are declared first and
    // outlive it.
    lfo.SetShaper(&s);
    modsource_test::Start(lfo);
    modsource_test::Write(lfo, {{quirvel_main::QuirvLFOParams::kShaperRateMode, 65532},
                                {fw_dsp::PhaseGeneratorParams::kFreeRate, 40000},
                                {fw_dsp::LfoParams::kWave, 65535}});
    ASSERT_TRUE(lfo.UserShape());
    for (int i = 0; i < 500; ++i) {
        const float v = lfo.Tick();
        // Compared exactly, since both sides should be the same lookup at the same phase. Phase()
        // is read after Tick(), so the output must belong to the phase the tick moved to, not the
        // one it started from.
        EXPECT_EQ(v, s.Lookup(lfo.Phase())) << i;
    }
}

}  // namespace
