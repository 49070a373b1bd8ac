// The per-voice dual filter: parameter layout and routing, selection of the
// variant, the upsampled variant at every factor and its rebuild on a worker.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FilterTestUtil.h"
#include "filter/QuirvelDualVCF.h"
#include "filter/VCFCurves.h"
#include "framework/ModuleCloner.h"
#include "resampling/UpsamplerTables.h"

namespace Korvane::Processor {
namespace {

using namespace test;

std::string NameOf(dsp::Module& m, std::uint32_t id)
{
    char buffer[128] = {};
    dsp::ParamNameWriter writer{sizeof(buffer), buffer};
    m.GetParameterName(id, writer);
    return std::string(buffer, writer.length);
}

std::unique_ptr<QuirvelDualVCF> MakeDual(float rate = kVoiceRate)
{
    auto d = std::make_unique<QuirvelDualVCF>();
    d->Init(rate, kVoiceBlock);
    d->SetParameterValue(QuirvelDualVCF::kNoiseOn, 0.0f);
    return d;
}

TEST(QuirvelDualVCF, SeventeenParametersNamedThroughAnUnnamedCloner)
{
    auto cloner = std::make_unique<engine::ModuleCloner<QuirvelDualVCF, 6, 0, 0>>();
    ASSERT_EQ((engine::ModuleCloner<QuirvelDualVCF, 6, 0, 0>::kNumParams), 17u);
    const char* expected[17] = {"QuirvelDualVCF_VCFv37_Cutoff",
                                "QuirvelDualVCF_VCFv37_Resonance",
                                "QuirvelDualVCF_VCFv37_FilterMode",
                                "QuirvelDualVCF_VCFv37_NoiseOn",
                                "QuirvelDualVCF_VCFv37_QV49ModeOn",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_Cutoff",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_Resonance",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_FilterMode",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_NoiseOn",
                                "QuirvelDualVCF_VCFv49_QuirvelVCF_QV49ModeOn",
                                "QuirvelDualVCF_VCFv49_Filter Type",
                                "QuirvelDualVCF_VCFv49_Upsampling Factor",
                                "QuirvelDualVCF_Cutoff",
                                "QuirvelDualVCF_Resonance",
                                "QuirvelDualVCF_FilterMode",
                                "QuirvelDualVCF_NoiseOn",
                                "QuirvelDualVCF_Mode"};
    for (std::uint32_t i = 0; i < 17; ++i)
        EXPECT_EQ(NameOf(*cloner, i), expected[i]) << i;
    EXPECT_EQ(cloner->CloneInputs(), 2u);
    EXPECT_EQ(cloner->CloneOutputs(), 1u);
    // The variant of each child is fixed at construction.
    EXPECT_EQ(cloner->GetClone(3).GetParameterValue(4), 0.0f);
    EXPECT_EQ(cloner->GetClone(3).GetParameterValue(9), 1.0f);
}

TEST(QuirvelDualVCF, OwnParametersReachBothVariantsModeAndUpsamplerIdsStayPut)
{
    QuirvelDualVCF d;
    struct Case {
        std::uint32_t id;
        float value;
        std::vector<std::uint32_t> reached;
        std::vector<std::uint32_t> untouched;
    };
    const Case cases[] = {
        {12, 0.3f, {0, 5, 12}, {1, 6}},
        {13, 0.7f, {1, 6, 13}, {0, 5}},
        {14, 1.0f, {2, 7, 14}, {3, 8}},
        {15, 1.0f, {3, 8, 15}, {2, 7}},
        {16, 1.0f, {16}, {4, 10, 11}},
        {10, 1.0f, {10}, {16}},
        {2, 0.5f, {2}, {7, 14}},
    };
    for (const auto& c : cases) {
        QuirvelDualVCF fresh;
        fresh.Init(kVoiceRate, kVoiceBlock);
        fresh.SetParameterNormalized(c.id, c.value);
        for (std::uint32_t id : c.reached)
            EXPECT_FLOAT_EQ(fresh.GetParameterNormalized(id), c.value) << c.id << " -> " << id;
        for (std::uint32_t id : c.untouched)
            EXPECT_EQ(fresh.GetParameterNormalized(id), 0.0f) << c.id << " -> " << id;
    }
    // A plain value forwards its normalized equivalent.
    d.Init(kVoiceRate, kVoiceBlock);
    d.SetParameterValue(QuirvelDualVCF::kFilterMode, 2.0f);
    EXPECT_FLOAT_EQ(d.GetParameterValue(2), 2.0f);
    EXPECT_FLOAT_EQ(d.GetParameterValue(7), 2.0f);
    // Beyond the last id: reads 0, writes ignored, no name.
    d.SetParameterNormalized(17, 0.9f);
    EXPECT_EQ(d.GetParameterNormalized(17), 0.0f);
    EXPECT_EQ(NameOf(d, 17), "");
}

// Mode 0 is the 37 variant at the voice rate; mode 1 the 49 variant, which
// at the default setting runs at the voice rate with plain copies around it.
TEST(QuirvelDualVCF, ModeSelectsTheVariantSampleForSample)
{
    const auto x = Sine(6400, 440.0f, 0.4f);
    for (float mode : {0.0f, 1.0f}) {
        auto d = MakeDual();
        d->SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.55f);
        d->SetParameterNormalized(QuirvelDualVCF::kResonance, 0.6f);
        d->SetParameterValue(QuirvelDualVCF::kMode, mode);

        QuirvelVCF reference;
        reference.SetParameterValue(QuirvelVCF::kQV49ModeOn, mode);
        reference.SetParameterValue(QuirvelVCF::kNoiseOn, 0.0f);
        reference.SetParameterNormalized(QuirvelVCF::kCutoff, 0.55f);
        reference.SetParameterNormalized(QuirvelVCF::kResonance, 0.6f);
        reference.Init(kVoiceRate, kVoiceBlock);

        EXPECT_EQ(Render(*d, x), Render(reference, x)) << mode;
        EXPECT_EQ(d->GetMode(), static_cast<int>(mode));
        EXPECT_EQ(d->GetLatency(), 0u);
    }
}

// Every factor setting at 96 kHz and at 48 kHz: the rate the 49 variant runs
// at, and its resonance peak measured at the voice rate stays at the cutoff.
struct FactorCase {
    float rate;
    float index;
    std::uint32_t factor;
};

TEST(QuirvelDualVCF, EveryUpsamplingFactorRunsAtItsRateAndKeepsTheCutoff)
{
    const FactorCase cases[] = {
        {96000.0f, 0, 1}, {96000.0f, 1, 2}, {96000.0f, 2, 3}, {96000.0f, 3, 4},
        {48000.0f, 0, 2}, {48000.0f, 1, 4}, {48000.0f, 2, 6}, {48000.0f, 3, 8},
    };
    for (const auto& c : cases) {
        auto d = MakeDual(c.rate);
        d->SetParameterValue(QuirvelDualVCF::kMode, 1.0f);
        d->SetParameterValue(QuirvelDualVCF::kUpsamplingFactor, c.index);
        d->SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.6f);
        d->SetParameterNormalized(QuirvelDualVCF::kResonance, 0.8f);
        // Offline: the rebuild happens at once in the parameter pass.
        Render(*d, std::vector<float>(kVoiceBlock, 0.0f), nullptr, kVoiceBlock, true);
        ASSERT_TRUE(d->GetUpsampler().IsEnabled());
        ASSERT_NE(d->GetUpsampler().GetCurrent(), nullptr);
        EXPECT_EQ(d->GetUpsampler().GetCurrent()->factor, c.factor) << c.rate << " " << c.index;
        EXPECT_FLOAT_EQ(d->GetFilter49().GetSampleRate(), c.rate * static_cast<float>(c.factor));
        if (c.factor == 1) {
            EXPECT_EQ(d->GetUpsampler().GetLatency(), 0u);
        }

        d->Reset(true);
        const auto h = Render(*d, Impulse(65536, 0.01f), nullptr, kVoiceBlock, true);
        EXPECT_TRUE(AllFinite(h));
        if (c.factor > 1) {
            ASSERT_TRUE(dsp::UpsamplerIIRDesigns::Has(c.factor)) << c.factor;
        }
        const double fc = vcf::CutoffHz49(0.6f);
        double peak = 0.0;
        const double at = PeakFrequency(h, fc / 4.0, fc * 4.0, 0.01, &peak, c.rate);
        EXPECT_NEAR(at / fc, 1.0, 0.06) << c.rate << " " << c.index;
        EXPECT_GT(ToDb(peak / MagnitudeAt(h, fc / 4.0, 0.01, c.rate)), 10.0) << c.rate << " " << c.index;
    }
}

// A factor change in real time: the output fades out, is silent while the
// worker rebuilds (never the previous block again), and fades back in at the
// new factor; values sent meanwhile are applied afterwards.
TEST(QuirvelDualVCF, RealTimeRebuildFadesIsSilentAndKeepsParametersSentMeanwhile)
{
    auto d = MakeDual();
    d->SetParameterValue(QuirvelDualVCF::kMode, 1.0f);
    d->SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.8f);
    const auto tone = Sine(kVoiceBlock * 4000, 1000.0f, 0.4f);

    std::vector<float> out(kVoiceBlock);
    std::size_t position = 0;
    auto runBlock = [&]() {
        float* ins[2] = {const_cast<float*>(tone.data() + position), nullptr};
        std::vector<float> mod(kVoiceBlock, 0.0f);
        ins[1] = mod.data();
        float* outs[1] = {out.data()};
        // The caller's buffer still holds the previous block.
        dsp::ProcessContext context;
        context.inputs = ins;
        context.numInputs = 2;
        context.outputs = outs;
        context.numOutputs = 1;
        context.numFrames = kVoiceBlock;
        dsp::RunModule(*d, context);
        position = (position + kVoiceBlock) % (tone.size() - kVoiceBlock);
    };
    for (int i = 0; i < 200; ++i)
        runBlock();
    const double steady = Rms(out, 0, out.size());
    ASSERT_GT(steady, 0.05);

    d->SetParameterValue(QuirvelDualVCF::kUpsamplingFactor, 3.0f);
    // Fade out: 0.02 s is 60 blocks of 32 at 96 kHz; the gain only falls.
    int blocks = 0;
    double previous = steady * 2.0;
    while (d->GetUpsampler().IsEnabled() && blocks < 200) {
        runBlock();
        const double level = Rms(out, 0, out.size());
        EXPECT_LE(level, previous * 1.5 + 1e-6) << blocks;
        previous = level;
        ++blocks;
    }
    ASSERT_FALSE(d->GetUpsampler().IsEnabled());
    EXPECT_GE(blocks, 55);
    EXPECT_LE(blocks, 65);

    // While rebuilding: silence, and a cutoff sent now is held for the filter.
    d->SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.3f);
    int silentBlocks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!d->GetUpsampler().IsEnabled() && std::chrono::steady_clock::now() < deadline) {
        std::fill(out.begin(), out.end(), 0.75f);
        runBlock();
        // A block in which the rebuilt filter was installed already starts
        // its fade-in; every block before that is silent.
        if (!d->GetUpsampler().IsEnabled()) {
            for (float v : out)
                ASSERT_EQ(v, 0.0f);
        }
        ++silentBlocks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(d->GetUpsampler().IsEnabled());
    EXPECT_EQ(d->GetUpsampler().GetCurrent()->factor, 4u);
    EXPECT_FLOAT_EQ(d->GetParameterNormalized(5), 0.3f);
    EXPECT_FLOAT_EQ(d->GetParameterNormalized(0), 0.3f);

    // Fades back in and plays again, through the lowered cutoff.
    for (int i = 0; i < 200; ++i)
        runBlock();
    const double after = Rms(out, 0, out.size());
    EXPECT_GT(after, 1e-3);
    EXPECT_LT(after, steady * 0.5);
    EXPECT_TRUE(AllFinite(out));
    d->Shutdown();
}

// Changing "Mode" soft-resets both filters: a self-oscillating 37 variant
// does not carry its ringing over when it is selected again.
TEST(QuirvelDualVCF, ModeChangeResetsTheFilters)
{
    auto d = MakeDual();
    d->SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.6f);
    d->SetParameterNormalized(QuirvelDualVCF::kResonance, 0.5f);
    const auto y = Render(*d, Impulse(960, 0.5f));
    ASSERT_GT(std::fabs(y[900]), 0.0f);
    d->SetParameterValue(QuirvelDualVCF::kMode, 1.0f);
    Render(*d, std::vector<float>(kVoiceBlock, 0.0f));
    d->SetParameterValue(QuirvelDualVCF::kMode, 0.0f);
    const auto after = Render(*d, std::vector<float>(kVoiceBlock, 0.0f));
    for (float v : after)
        EXPECT_EQ(v, 0.0f);
}

// A silent voice's filter is reset block after block with its settings
// moving. Resetting only the variant that runs gives the samples of resetting
// both: after the silent blocks in the same mode, and once the other variant
// (left ringing before the silence) is selected.
TEST(QuirvelDualVCF, ResettingTheSelectedVariantGivesTheSamplesOfResettingBoth)
{
    const auto ring = Impulse(640, 0.5f);
    const std::vector<float> after = Sine(640, 330.0f, 0.3f);
    struct Case {
        const char* what;
        float silentMode;  // the mode through the silent blocks
        float nextMode;    // the mode after them
    } cases[] = {
        {"the plain variant, then again", 0.0f, 0.0f},
        {"the upsampled variant, then again", 1.0f, 1.0f},
        {"the plain variant, then the upsampled one", 0.0f, 1.0f},
        {"the upsampled variant, then the plain one", 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto full = MakeDual();
        auto selected = MakeDual();
        std::vector<float> outputs[2];
        int road = 0;
        for (QuirvelDualVCF* d : {full.get(), selected.get()}) {
            // Both variants ring: the one not used through the silence first.
            d->SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.6f);
            d->SetParameterNormalized(QuirvelDualVCF::kResonance, 0.99f);
            d->SetParameterValue(QuirvelDualVCF::kMode, 1.0f - c.silentMode);
            Render(*d, ring);
            d->SetParameterValue(QuirvelDualVCF::kMode, c.silentMode);
            Render(*d, ring);
            // Silent blocks: settings stored, the filter reset, never run.
            for (int b = 0; b < 5; ++b) {
                d->SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.3f + 0.1f * static_cast<float>(b));
                d->SetParameterNormalized(QuirvelDualVCF::kResonance, b % 2 == 0 ? 0.985f : 0.4f);
                d->SetParameterValue(QuirvelDualVCF::kFilterMode, static_cast<float>(b % 3));
                if (road == 0)
                    d->Reset(false);
                else
                    d->ResetSelected();
            }
            d->SetParameterValue(QuirvelDualVCF::kMode, c.nextMode);
            outputs[road++] = Render(*d, after);
            d->Shutdown();
        }
        ASSERT_EQ(outputs[0].size(), outputs[1].size());
        for (std::size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(outputs[0][i]), std::bit_cast<std::uint32_t>(outputs[1][i])) << i;
    }
}

}  // namespace
}  // namespace Korvane::Processor
