#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "fx_types2/FXDelayLine.h"

using Korvane::fw_dsp::FXDelayLine;

TEST(FXDelayLine, ReadsZeroUntilWrittenThenReturnsHistory)
{
    float cells[8];
    for (float& c : cells)
        c = 99.0f;  // stale contents must never be read
    FXDelayLine line;
    line.Bind(cells, 8);
    EXPECT_EQ(line.Read(1), 0.0f);
    for (int i = 1; i <= 3; ++i)
        line.Write(static_cast<float>(i));
    EXPECT_EQ(line.Read(1), 3.0f);
    EXPECT_EQ(line.Read(3), 1.0f);
    EXPECT_EQ(line.Read(4), 0.0f);  // not yet written
    EXPECT_EQ(line.Read(7), 0.0f);

    line.Clear();
    EXPECT_EQ(line.Read(1), 0.0f);  // cleared lines read silence again
}

TEST(FXDelayLine, AnyDistanceStaysInsideTheRing)
{
    float cells[5] = {};
    FXDelayLine line;
    line.Bind(cells, 5);
    for (int i = 1; i <= 12; ++i)
        line.Write(static_cast<float>(i));  // wraps: cells hold 11 12 8 9 10, write position 2
    struct Case {
        int distance;
        float expected;
    };
    const Case cases[] = {
        {1, 12.0f}, {4, 9.0f}, {5, 9.0f} /* clamped to 4 */, {4000000, 9.0f}, {-7, 8.0f} /* clamped to 0 */, {0, 8.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line.Read(c.distance), c.expected) << "distance " << c.distance;
        EXPECT_LT(line.IndexAt(c.distance), 5u);
    }
}

// WriteZeros(n) leaves a line exactly as n calls of Write(0.0f): contents,
// write position and written count, from every fill and position, across
// the wrap; also in runs of calls that go round the ring (once the zeros
// fill it they are no longer stored), and after a Clear that left older
// values in the cells.
TEST(FXDelayLine, WriteZerosIsThatManyWritesOfZero)
{
    const std::vector<std::uint32_t> runs[] = {{0}, {1}, {3}, {7}, {16}, {3, 3, 3, 3, 5}, {6, 1, 16, 2}, {7, 7, 1}};
    for (const bool clearFirst : {false, true}) {
        for (int before = 0; before <= 9; ++before) {
            for (const auto& calls : runs) {
                float a[7], b[7];
                for (int i = 0; i < 7; ++i)
                    a[i] = b[i] = 99.0f;
                FXDelayLine bulk, single;
                bulk.Bind(a, 7);
                single.Bind(b, 7);
                for (int i = 1; i <= before; ++i) {
                    bulk.Write(static_cast<float>(i));
                    single.Write(static_cast<float>(i));
                }
                if (clearFirst) {
                    bulk.Clear();
                    single.Clear();
                }
                std::uint32_t total = 0;
                for (std::uint32_t n : calls) {
                    bulk.WriteZeros(n);
                    for (std::uint32_t k = 0; k < n; ++k)
                        single.Write(0.0f);
                    total += n;
                    EXPECT_EQ(bulk.WritePosition(), single.WritePosition()) << before << " " << total;
                    EXPECT_EQ(bulk.Written(), single.Written()) << before << " " << total;
                    for (int d = 0; d < 7; ++d) {
                        const float x = bulk.Read(d);
                        const float y = single.Read(d);
                        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << before << " " << total << " distance " << d;
                    }
                }
                EXPECT_EQ(bulk.ZeroFilled(), total >= 7) << before << " " << total;
            }
        }
    }
}

// ReadRun(distance, n) gives what Read(distance - i) gives, i = 0..n-1: from
// every fill, at every distance (clamped ones too), across the ring's end.
TEST(FXDelayLine, ReadRunIsThoseReads)
{
    for (int before = 0; before <= 12; ++before) {
        float cells[7];
        for (float& c : cells)
            c = 99.0f;
        FXDelayLine line;
        line.Bind(cells, 7);
        for (int i = 1; i <= before; ++i)
            line.Write(static_cast<float>(i));
        for (int distance = -2; distance <= 9; ++distance) {
            for (std::uint32_t n = 1; n <= 7; ++n) {
                float run[7];
                line.ReadRun(distance, n, run);
                for (std::uint32_t i = 0; i < n; ++i)
                    EXPECT_EQ(run[i], line.Read(distance - static_cast<int>(i)))
                        << before << " written, distance " << distance << ", n " << n << ", i " << i;
            }
        }
    }
}
