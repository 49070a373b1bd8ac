// Reading bounds: the sample player and the granular types read only inside
// the sample, and the wavetable only inside its frames, for tiny data and for
// data that fills the whole 389,120-byte memory. The data sits flush against
// an unmapped page, so a read past the last sample (or before the first)
// faults.
#include <gtest/gtest.h>

#include "OscTestSupport.h"

// The tests live in the helpers' namespace, so that their names win over
// those of other helpers compiled in the same unit.
namespace oscnative_test {

namespace {

struct Setting {
    std::uint16_t p1, p2, p3;
};

// Start, length and loop settings that reach the ends of the sample:
// forwards and backwards from either end, full-scale start (1.0000458),
// loops at either end, fast scanning.
const Setting kSettings[] = {
    {0, 65535, 0},     {65535, 65535, 0}, {65535, 0, 0},         {0, 0, 0},     {65535, 32767, 0},
    {0, 65535, 65535}, {65535, 0, 65535}, {65535, 65535, 652},   {30000, 40000, 30000},
    {65535, 65535, 65535},
};

const std::size_t kSampleCounts[] = {1, 2, 3, 100, 958, 960, 389120 / 2};

TEST(NativeOscBounds, SampleAndGrainReadersStayInsideTheSample)
{
    int sounding = 0, cases = 0;
    for (std::size_t count : kSampleCounts) {
        for (auto placement : {GuardedData::kAgainstEnd, GuardedData::kAgainstStart}) {
            GuardedData mem(count * 2, placement);
            auto* d = static_cast<std::int16_t*>(mem.Data());
            for (std::size_t i = 0; i < count; ++i)
                d[i] = static_cast<std::int16_t>((i & 1) ? 20000 : -20000);
            for (int m = static_cast<int>(OscModeId::Sample); m <= static_cast<int>(OscModeId::GrainRaster); ++m) {
                for (const Setting& s : kSettings) {
                    for (float note : {0.0f, 69.0f, 127.0f}) {
                        ModeHost host(static_cast<OscModeId>(m));
                        host.Select(mem.Data(), mem.Bytes(), s.p1, s.p2, s.p3, note);
                        auto out = host.Render(count > 10000 ? 60 : 200);
                        host.Module().Trigger(true);
                        const auto more = host.Render(count > 10000 ? 60 : 200);
                        out.insert(out.end(), more.begin(), more.end());
                        ASSERT_TRUE(AllFinite(out)) << m << " count " << count;
                        ++cases;
                        sounding += Rms(out, 0, out.size()) > 0.0;
                    }
                }
            }
        }
    }
    // The settings reach the ends while playing: most cases sound.
    EXPECT_GT(sounding, cases / 2) << sounding << " of " << cases;
}

// A sample that fills the memory exactly (389,120 bytes) is played, up to its
// last sample.
TEST(NativeOscBounds, FullMemorySampleIsPlayedToItsEnd)
{
    const std::size_t count = 389120 / 2;
    GuardedData mem(count * 2, GuardedData::kAgainstEnd);
    const auto sine = SineSample(261.6, count);
    std::memcpy(mem.Data(), sine.data(), count * 2);
    ModeHost host(OscModeId::Sample);
    // The last 959 samples, forwards, at a high note (about 0.3 s of data).
    host.Select(mem.Data(), mem.Bytes(), 65532, 65535, 0, 100.0f);
    auto& k = host.As<QuirvSample<32, 96000, 32000>>();
    EXPECT_EQ(k.RegionEnd(), static_cast<std::int32_t>(count));
    const auto out = host.Render(200);
    EXPECT_GT(Rms(out, 0, out.size()), 0.01);
}

// Wavetables from one frame up to the full memory (190 frames): every
// position, including full scale, reads inside the last frame.
TEST(NativeOscBounds, WavetableReadsInsideItsFrames)
{
    for (std::size_t frames : {1u, 2u, 190u}) {
        GuardedData mem(frames * 2048, GuardedData::kAgainstEnd);
        const auto t = SineWavetable(frames);
        std::memcpy(mem.Data(), t.data(), frames * 2048);
        for (std::uint16_t pos : {0, 40000, 65535}) {
            for (std::uint16_t warp : {0, 65535}) {
                ModeHost host(OscModeId::Wavetable);
                host.Select(mem.Data(), mem.Bytes(), pos, warp, 32766, 127.0f);
                const auto out = host.Render(300);
                ASSERT_TRUE(AllFinite(out));
                EXPECT_GT(Rms(out, 3200, out.size()), 1e-3) << frames << " frames, position " << pos;
            }
        }
    }
}

}  // namespace

}  // namespace oscnative_test
