/*
 * Checks the modal mode at two levels. The engine's amplitude table and stiffness curve are read
 * directly, while the complete mode is played through a rig that takes raw 16-bit parameters and a
 * note, passes on triggers and collects blocks of samples. The audio tests build a fresh rig for
 * each setting, so no ringing carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ModelledTestUtil.h"
#include "oscmodes2/ModelledModes2.h"

namespace {

using namespace modelled_test;
using Korvane::modeled::ModalEngine;
using Korvane::quirvel_main::QuirvModal;
using ModalRig = ModeRig<QuirvModal<32, 96000>>;

TEST(ModalMode, ModeAmplitudesMatchTheirTellingValues)
{
    const float expected[12] = {0.25f,     0.24955f,  0.248203f, 0.245969f, 0.242865f, 0.238911f,
                                0.234137f, 0.228578f, 0.222273f, 0.215267f, 0.207612f, 0.199361f};
    ModalEngine e;
    e.Reset();
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(e.amplitude[i], expected[i], 2e-6) << i;
}

TEST(ModalMode, StiffnessCurve)
{
    // Zero is expected at both 0.25 and 0.296875, the ends of the flat part. The input 1.0000458
    // is 65535 / 65532, the full-scale raw parameter, and must give 2 just as 1.0 does.
    struct { float s; float k; } cases[] = {{0.0f, -0.0625f}, {0.25f, 0.0f}, {0.27f, 0.0f}, {0.296875f, 0.0f},
                                            {1.0f, 2.0f}, {1.0000458f, 2.0f}, {0.5f, 0.0365944f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ModalEngine::Stiffness(c.s), c.k, 1e-6) << c.s;
}

TEST(ModalMode, SilentWithoutTriggerAndRingsAfterOne)
{
    ModalRig rig;
    rig.SetParams(17500, 32768, 32768);
    rig.SetNote(60.0f);
    EXPECT_EQ(Peak(rig.Run(100)), 0.0);
    rig.Module().Trigger(true);
    const auto y = rig.Run(200);
    EXPECT_GT(Peak(y), 0.01);
    EXPECT_TRUE(AllFinite(y));
}

// With the structure smoothed into the flat part of the stiffness curve the
// partials are harmonic and the fundamental is the note.
TEST(ModalMode, HarmonicStructurePlaysThePitch)
{
    const float notes[] = {48.0f, 60.0f, 72.0f};
    for (float note : notes) {
        ModalRig rig;
        rig.SetParams(17800, 16000, 45000);  // structure 0.2716: stiffness 0
        rig.SetNote(note);
        // The smoothed structure has to settle before the strike. The exact comparison with 0.0f
        // below works because the flat part yields zero itself, not a small remainder.
        rig.Run(2000);
        EXPECT_EQ(ModalEngine::Stiffness(rig.mode.engine.structure), 0.0f);
        rig.Module().Trigger(true);
        const auto y = rig.Run(300);
        const double expected = kRate / NoteHz(note);
        const auto est = EstimatePeriod(y, expected, 30 * kBlock);
        EXPECT_NEAR(est.period / expected, 1.0, 0.01) << note;
    }
}

TEST(ModalMode, ANewStrikeAddsToTheRingingModes)
{
    ModalRig a, b;
    for (ModalRig* r : {&a, &b}) {
        r->SetParams(17800, 30000, 60000);
        r->SetNote(60.0f);
        r->Module().Trigger(true);
        r->Run(20);
        // The trigger goes low so that the later true is a new rising edge. Both rigs share one
        // history up to there, so a difference between ya and yb comes from the second strike.
        r->Module().Trigger(false);
        r->Run(2);
    }
    b.Module().Trigger(true);
    const auto ya = a.Run(10);
    const auto yb = b.Run(10);
    EXPECT_NE(ya, yb);
    EXPECT_GT(Rms(yb), Rms(ya) * 0.5);
}

TEST(ModalMode, ExtremeSettingsStayFinite)
{
    const std::uint16_t corners[] = {0, 65535};
    const float notes[] = {0.0f, 127.0f};
    for (std::uint16_t p1 : corners)
        for (std::uint16_t p2 : corners)
            for (std::uint16_t p3 : corners)
                for (float n : notes) {
                    ModalRig rig;
                    rig.SetParams(p1, p2, p3);
                    rig.SetNote(n);
                    rig.Module().Trigger(true);
                    const auto y = rig.Run(100);
                    EXPECT_TRUE(AllFinite(y));
                }
}

}  // namespace
