// Filters run side by side in a batch: each gives, bit for bit, the output,
// the state and the recovery count it gives when it runs alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "FilterTestUtil.h"
#include "filter/QuirvelVCF.h"
#include "filter/VCFBatch.h"

namespace Korvane::Processor {
namespace {

using namespace test;

struct Lane {
    const char* what;
    bool v49;
    float cutoff;
    float resonance;
    float mode;
    bool noise;
    float inputScale;
    bool nanInput;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const Lane kLanes[] = {
    {"lowpass", false, 0.5f, 0.3f, 0.0f, false, 0.5f, false},
    {"bandpass with noise", false, 0.8f, 0.7f, 1.0f, true, 0.3f, false},
    {"self-oscillating highpass fed by noise", false, 0.3f, 0.99f, 2.0f, true, 0.0f, false},
    {"negative damping", false, 1.0f, 60.0f, 0.0f, false, 0.5f, false},
    {"a mode that selects nothing", false, 0.6f, 0.5f, 7.0f, true, 0.5f, false},
    {"huge input: blows up and recovers", false, 0.5f, 0.5f, 0.0f, true, 1e30f, false},
    {"NaN input: recovers", false, 0.5f, 0.5f, 1.0f, false, 0.5f, true},
    {"the 49 variant (never batched)", true, 0.4f, 0.6f, 0.0f, true, 0.5f, false},
    {"open highpass", false, 0.95f, 0.1f, 2.0f, false, 0.9f, false},
};

std::unique_ptr<QuirvelVCF> MakeLaneFilter(const Lane& lane, std::uint32_t seed)
{
    auto f = MakeFilter({lane.v49, lane.cutoff, lane.resonance, lane.mode, lane.noise});
    f->SeedNoise(seed);
    return f;
}

std::vector<float> Input(const Lane& lane, std::size_t index, std::size_t length)
{
    auto x = Sine(length, 110.0f * static_cast<float>(index + 1), lane.inputScale);
    for (std::size_t i = 0; i < length; i += 97)
        x[i] += 0.25f * lane.inputScale;  // edges on top of the sine
    if (lane.nanInput)
        x[100] = kNaN;
    return x;
}

void RunBlock(QuirvelVCF& f, std::vector<float>& in, std::vector<float>& out, std::size_t start)
{
    test::RunBlock(f, in.data() + start, in.data() + start, out.data() + start, kVoiceBlock);
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Both lane widths: the four SSE2 lanes and, where the processor has them,
// the eight AVX2 lanes.
class VCFBatchWidth : public testing::TestWithParam<int> {};

// Every number of filters from one past the batch's capacity down to one,
// the lanes differing in mode, resonance, noise and input; cutoff and
// resonance move half-way (the smoothers glide per block, so every block has
// other coefficients) and one filter is reset.
TEST_P(VCFBatchWidth, EachFilterGivesTheOutputItGivesAlone)
{
    const int width = GetParam();
    if (width > VCFBatch::BestWidth())
        GTEST_SKIP() << "this processor has no AVX2";
    constexpr std::size_t kLength = 9600;
    const std::size_t laneCount = sizeof(kLanes) / sizeof(kLanes[0]);
    static_assert(sizeof(kLanes) / sizeof(kLanes[0]) > VCFBatch::kMaxEntries, "one filter more than the batch holds");
    for (std::size_t count = laneCount; count >= 1; --count) {
        SCOPED_TRACE(testing::Message() << count << " filters");
        std::vector<std::unique_ptr<QuirvelVCF>> alone, batched;
        std::vector<std::vector<float>> inputs, outAlone, outBatched;
        for (std::size_t l = 0; l < count; ++l) {
            alone.push_back(MakeLaneFilter(kLanes[l], 1000u + static_cast<std::uint32_t>(l)));
            batched.push_back(MakeLaneFilter(kLanes[l], 1000u + static_cast<std::uint32_t>(l)));
            inputs.push_back(Input(kLanes[l], l, kLength));
            outAlone.emplace_back(kLength, 0.0f);
            outBatched.emplace_back(kLength, 0.0f);
        }
        VCFBatch batch;
        batch.SetWidth(width);
        ASSERT_EQ(batch.Width(), width);
        for (std::size_t start = 0; start < kLength; start += kVoiceBlock) {
            if (start == kLength / 2) {
                for (std::size_t l = 0; l < count; ++l) {
                    for (QuirvelVCF* f : {alone[l].get(), batched[l].get()}) {
                        f->SetParameterNormalized(QuirvelVCF::kCutoff, 0.2f + 0.07f * static_cast<float>(l));
                        f->SetParameterNormalized(QuirvelVCF::kResonance, 0.9f - 0.1f * static_cast<float>(l));
                    }
                }
                alone[0]->Reset(false);
                batched[0]->Reset(false);
            }
            for (std::size_t l = 0; l < count; ++l)
                RunBlock(*alone[l], inputs[l], outAlone[l], start);
            for (std::size_t l = 0; l < count; ++l) {
                batched[l]->SetBatch(&batch);
                RunBlock(*batched[l], inputs[l], outBatched[l], start);
                batched[l]->SetBatch(nullptr);
            }
            EXPECT_LE(batch.Pending(), VCFBatch::kMaxEntries);
            batch.Run();
            EXPECT_EQ(batch.Pending(), 0);
        }
        for (std::size_t l = 0; l < count; ++l) {
            SCOPED_TRACE(kLanes[l].what);
            EXPECT_TRUE(SameBits(outAlone[l], outBatched[l]));
            EXPECT_EQ(alone[l]->GetRecoveryCount(), batched[l]->GetRecoveryCount());
            // The state carries on alike: one more block from silence.
            std::vector<float> silence(kVoiceBlock, 0.0f), a(kVoiceBlock), b(kVoiceBlock);
            RunBlock(*alone[l], silence, a, 0);
            RunBlock(*batched[l], silence, b, 0);
            EXPECT_TRUE(SameBits(a, b));
        }
        // The huge and the NaN input blow the solve up: the recovery runs in
        // the batch's lanes too.
        if (count > 6) {
            EXPECT_GT(batched[5]->GetRecoveryCount(), 0u);
            EXPECT_GT(batched[6]->GetRecoveryCount(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, VCFBatchWidth, testing::Values(4, 8));

// The width asked for is kept where the processor allows it; without AVX2
// eight falls back to four.
TEST(VCFBatch, WidthFallsBackToWhatTheProcessorRuns)
{
    VCFBatch batch;
    EXPECT_EQ(batch.Width(), VCFBatch::BestWidth());
    batch.SetWidth(4);
    EXPECT_EQ(batch.Width(), 4);
    batch.SetWidth(8);
    EXPECT_EQ(batch.Width(), VCFBatch::BestWidth());
    EXPECT_TRUE(VCFBatch::BestWidth() == 4 || VCFBatch::BestWidth() == 8);
}

}  // namespace
}  // namespace Korvane::Processor
