/*
 * Tests the peak meter's fall factors, parameter names, ballistics, publishing and handling of
 * absent inputs. Most tests drive Prepare, DoReset and ProcessChannels directly to control the
 * exact number of samples; the last two go through Init and a ProcessContext. Readings are
 * compared exactly where they follow from the same float operations, and with a tolerance where a
 * logarithm or a power gives the expected figure.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/DigitalPPM.h"

using namespace Korvane::dsp;

namespace {

TEST(DigitalPPM, CoefficientTable)
{
    struct Row {
        float rate, c, k;
    } rows[] = {{44100.0f, 3.0713418e-5f, 0.99996929f}, {48000.0f, 2.8217954e-5f, 0.99997178f},
                {96000.0f, 1.4108977e-5f, 0.99998589f}};
    for (const Row& r : rows) {
        DigitalPPMN<1> m;
        m.Prepare(r.rate, 64);
        EXPECT_FLOAT_EQ(m.coefC, r.c) << r.rate;
        EXPECT_FLOAT_EQ(m.coefK, r.k) << r.rate;
        // Exact equality pins the order of operations as well: one single-precision division, then
        // the exponential of its rounded result.
        EXPECT_EQ(m.coefC, 1.3544618f / r.rate);
        EXPECT_EQ(m.coefK, std::exp(-m.coefC));
    }
}

TEST(DigitalPPM, Parameters)
{
    DigitalPPMN<1> one("MasterVuL");
    ASSERT_EQ(one.params.size(), 1u);
    EXPECT_EQ(one.params[0].name, "Level");
    EXPECT_EQ(one.maxInputs, 1u);
    EXPECT_EQ(one.maxOutputs, 0u);
    std::string buffer(32, '\0');
    ParamNameWriter w{32, buffer.data(), 0, 1};
    one.GetParameterName(0, w);
    EXPECT_STREQ(buffer.c_str(), "MasterVuL_Level");

    DigitalPPMN<2> two("DigitalPPM");
    ASSERT_EQ(two.params.size(), 2u);
    EXPECT_EQ(two.params[0].name, "Level1");
    EXPECT_EQ(two.params[1].name, "Level2");
    EXPECT_EQ(two.maxInputs, 2u);
}

TEST(DigitalPPM, BallisticsBitExact)
{
    DigitalPPMN<1> m;
    m.Prepare(48000.0f, 64);
    m.DoReset(true);
    std::vector<float> x(64);
    // Every seventh sample is scaled up, so the signal makes the reading both jump and fall.
    for (int i = 0; i < 64; ++i)
        x[i] = std::sin(0.3f * static_cast<float>(i)) * (i % 7 == 0 ? 0.9f : 0.2f);
    const float* ch[1] = {x.data()};
    m.ProcessChannels(ch, 64);

    // Reference recursion with the meter's own factors in the same order of operations, which is
    // what allows an exact comparison. The result lies within 0..1, so the publishing clamp leaves
    // it unchanged.
    float y = 0.0f;
    for (float s : x) {
        const float v = std::fabs(s);
        y = v > y ? v : m.coefC * v + m.coefK * y;
    }
    EXPECT_EQ(m.GetReading(0), y);
    EXPECT_EQ(m.params[0].normalizedValue, y);
    EXPECT_EQ(m.params[0].state, ModuleParam::kNormalizedNewer);
    EXPECT_EQ(m.paramChanged[0], 0) << "publishing raises no changed flag";
}

TEST(DigitalPPM, MagnitudeAttacksAtOnce)
{
    DigitalPPMN<1> m;
    m.Prepare(44100.0f, 16);
    m.DoReset(true);
    std::vector<float> x(16, 0.0f);
    x[5] = -0.5f;
    const float* ch[1] = {x.data()};
    // Six frames end exactly on the -0.5 sample; one more would already let the reading fall.
    m.ProcessChannels(ch, 6);
    EXPECT_EQ(m.GetReading(0), 0.5f);
}

TEST(DigitalPPM, FallsTwentyDecibelsInOnePointSevenSeconds)
{
    const float rate = 48000.0f;
    DigitalPPMN<1> m;
    m.Prepare(rate, 480);
    m.DoReset(true);
    std::vector<float> x(480, 0.0f);
    x[0] = 1.0f;
    const float* ch[1] = {x.data()};
    m.ProcessChannels(ch, 1);
    EXPECT_EQ(m.GetReading(0), 1.0f);
    x[0] = 0.0f;
    // 81600 samples, which is 170 whole blocks of 480, so the loop runs exactly the number of
    // samples used as the exponent below.
    const int samples = static_cast<int>(1.7f * rate);
    for (int done = 0; done < samples; done += 480)
        m.ProcessChannels(ch, 480);
    // The per-sample factor is the single-precision k, so the fall is k^n.
    EXPECT_NEAR(m.GetReading(0), std::pow(static_cast<double>(m.coefK), samples), 1e-5);
    // 1.3544618 times 1.7 is about 2.3026, the natural logarithm of 10, so the reading falls to a
    // tenth, or -20 dB.
    EXPECT_NEAR(20.0 * std::log10(m.GetReading(0)), -20.0, 0.05);
}

TEST(DigitalPPM, OverloadPublishesOneUntilTheReadingFalls)
{
    const float rate = 48000.0f;
    DigitalPPMN<1> m;
    m.Prepare(rate, 1);
    m.DoReset(true);
    float s = 1.5f;
    const float* ch[1] = {&s};
    m.ProcessChannels(ch, 1);
    EXPECT_EQ(m.GetReading(0), 1.5f) << "the state is not clipped";
    EXPECT_EQ(m.GetParameterNormalized(0), 1.0f);
    s = 0.0f;
    int n = 0;
    // The published value stays at 1 until the reading has decayed from 1.5 to below 1. The bound
    // on n ends the loop if that never happens.
    while (m.GetParameterNormalized(0) == 1.0f && n < 100000) {
        m.ProcessChannels(ch, 1);
        ++n;
    }
    // ln(1.5) / 1.3544618 is about 0.299 s, or some 14370 samples; the tolerance of 1 ms is 48
    // samples.
    EXPECT_NEAR(n / rate, std::log(1.5) / 1.3544618, 1e-3);
}

TEST(DigitalPPM, ProcessThroughContextAndReset)
{
    DigitalPPMN<2> m("DigitalPPM");
    m.Init(48000.0f, 4);
    float left[4] = {0.1f, -0.7f, 0.2f, 0.0f};
    float right[4] = {0.0f, 0.0f, 0.0f, 0.3f};
    float* in[2] = {left, right};
    ProcessContext ctx;
    ctx.inputs = in;
    ctx.numInputs = 2;
    ctx.numFrames = 4;
    EXPECT_TRUE(RunModule(m, ctx));
    // The peak of 0.7 is the second of four samples, so two samples of fall leave the reading just
    // under it. The right channel peaks on its last sample and is therefore exact.
    EXPECT_LT(m.GetParameterNormalized(0), 0.7f);
    EXPECT_GT(m.GetParameterNormalized(0), 0.69f);
    EXPECT_EQ(m.GetParameterNormalized(1), 0.3f);

    m.Reset(true);
    EXPECT_EQ(m.GetReading(0), 0.0f);
    EXPECT_EQ(m.GetReading(1), 0.0f);
    // Without the reset the old peak near 0.7 would hide this much quieter block.
    float quiet[4] = {0.05f, 0.0f, 0.0f, 0.0f};
    in[0] = quiet;
    in[1] = quiet;
    EXPECT_TRUE(m.Process(ctx));
    EXPECT_LT(m.GetParameterNormalized(0), 0.05f) << "the first block after a reset starts from 0";
}

TEST(DigitalPPM, MissingChannelsAreNotRead)
{
    DigitalPPMN<2> m;
    m.Init(48000.0f, 4);
    float left[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The first channel is valid and loud, so a final reading of 0 shows that one missing channel
    // keeps the others from being read too. The cases below repeat this with no channel array and
    // with too few channels.
    float* in[2] = {left, nullptr};
    ProcessContext ctx;
    ctx.inputs = in;
    ctx.numInputs = 2;
    ctx.numFrames = 4;
    EXPECT_TRUE(m.Process(ctx));
    ctx.inputs = nullptr;
    EXPECT_TRUE(m.Process(ctx));
    ctx.inputs = in;
    ctx.numInputs = 1;
    EXPECT_TRUE(m.Process(ctx));
    EXPECT_EQ(m.GetReading(0), 0.0f);
}

}  // namespace
