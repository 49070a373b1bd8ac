// Host transport turned into start, stop, locate and bar events.
#include <gtest/gtest.h>

#include <vector>

#include "seqcore/TransportTracker.h"

using namespace Korvane::Quirvel;

namespace {

// Empties the tracker's queue, so each call returns just the events queued since the previous one.
std::vector<TransportEvent> Drain(TransportTracker& t)
{
    std::vector<TransportEvent> r;
    TransportEvent e;
    while (t.events.Pop(e))
        r.push_back(e);
    return r;
}

Korvane::dsp::ProcessContext Ctx(float position, bool playing, std::uint32_t frames = 16)
{
    Korvane::dsp::ProcessContext c;
    c.numFrames = frames;
    c.tempo = 120.0f;
    c.songPosition = position;
    c.playing = playing ? 1 : 0;
    return c;
}

}  // namespace

TEST(TransportTracker, StartAtZeroGivesStartAndTheBarAtZero)
{
    TransportTracker t;
    t.SetSampleRate(48000.0f);
    t.Track(Ctx(0.0f, true));
    const auto e = Drain(t);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].type, TransportEvent::kStart);
    EXPECT_EQ(e[1].type, TransportEvent::kBar);
    EXPECT_FLOAT_EQ(e[1].position, 0.0f);
    // The position jumps to 0.5 in the same block that stops, and the stop event must carry that
    // new position.
    t.Track(Ctx(0.5f, false));
    const auto s = Drain(t);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].type, TransportEvent::kStop);
    EXPECT_FLOAT_EQ(s[0].position, 0.5f);
}

TEST(TransportTracker, BarsAreReportedOnceWhateverTheBlockBoundaries)
{
    // 120 BPM at 48 kHz: one bar (4 quarter notes) is 96,000 samples, so
    // blocks of 16 samples put a bar boundary on a block end, where the
    // host's float positions land a hair before or after it. Each bar is
    // reported once, never lost between two blocks.
    const struct {
        // The bar count follows from the distance run at two quarter notes per second: 800 blocks
        // of 480 samples cover 16 quarter notes, from 0.5 to 16.5, and so cross 4, 8, 12 and 16.
        // The run from -1 to 3 crosses just 0.
        std::uint32_t frames;
        float start;
        int blocks;
        int bars;
    } cases[] = {{16, 3.99f, 100, 1}, {16, -1.0f, 6000, 1}, {480, 0.5f, 800, 4}, {16, 0.0001f, 3000, 0}, {7, 3.9999f, 1000, 1}, {16, 7.999f, 200, 1}};
    for (const auto& c : cases) {
        TransportTracker t;
        t.SetSampleRate(48000.0f);
        // Set by hand so that the first block counts as playback going on, not as a start.
        t.wasPlaying = true;
        // Summed in double and rounded to float only for each call, so rounding errors do not pile
        // up over thousands of blocks.
        double pos = c.start;
        int bars = 0;
        for (int b = 0; b < c.blocks; ++b) {
            t.Track(Ctx(static_cast<float>(pos), true, c.frames));
            for (const auto& e : Drain(t))
                if (e.type == TransportEvent::kBar) {
                    ++bars;
                    EXPECT_GE(e.position, 0.0f);
                }
            // The factor 2.0 is quarter notes per second at the 120 BPM fixed in Ctx; the two must
            // change together.
            pos += c.frames / 48000.0 * 2.0;
        }
        EXPECT_EQ(bars, c.bars) << c.start << " frames " << c.frames;
    }
}

TEST(TransportTracker, AJumpLocatesOnlyWhenItLandsElsewhere)
{
    const struct {
        float target;
        bool locate;
    } cases[] = {{1.0f, true}, {0.05f, false}, {12.0f, true}};
    for (const auto& c : cases) {
        TransportTracker t;
        t.SetSampleRate(48000.0f);
        t.wasPlaying = true;
        auto ctx = Ctx(0.01f, true, 480);
        ctx.syncOffset = 100;
        // From 0.01, playback reaches about 0.014 after 100 samples. A target of 0.05 is only some
        // 860 samples (18 ms) further on and must pass as no jump, while 1.0 and 12.0 are far
        // enough to locate.
        ctx.syncPosition = c.target;
        t.Track(ctx);
        bool located = false;
        for (const auto& e : Drain(t))
            located |= e.type == TransportEvent::kLocate;
        EXPECT_EQ(located, c.locate) << c.target;
    }
}

TEST(TransportTracker, NoSampleRateGivesOnlyStartAndStop)
{
    TransportTracker t;
    // The same input gives a start and a bar at zero once a sample rate is set; here the bar must
    // be absent.
    t.Track(Ctx(0.0f, true));
    const auto e = Drain(t);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].type, TransportEvent::kStart);
}
