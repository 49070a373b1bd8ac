// The stub engine on its own, driven as an engine host drives it: what the
// plug-in tests rely on it to output and to report.
#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/IProcessor.h"

namespace {

using namespace Korvane::Processor;

struct NullHandler : IProcessorHandler {
    void Log(const char*, std::int32_t) override {}
    void Dump(const void*, std::uint64_t) override {}
};

class StubEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(QV_STUB_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        getFactory = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(library, "GetProcessorFactory"));
        ASSERT_NE(getFactory, nullptr);
    }
    void TearDown() override
    {
        processor.reset();
        factory.reset();
        unsetenv("QV_STUB_ENGINE");
        if (library != nullptr)
            dlclose(library);
    }

    // A processor made under the given settings, initialised and set up.
    IProcessor_V9& Make(const std::string& settings, float rate = 48000.0f)
    {
        setenv("QV_STUB_ENGINE", settings.c_str(), 1);
        factory.reset(getFactory());
        EXPECT_EQ(factory->GetInterfaceVersion(), 9);
        processor.reset(static_cast<IProcessor_V9*>(factory->CreateProcessor()));
        initialized = processor->Initialize(&handler);
        ProcessSetup setup{rate};
        processor->SetupProcessing(&setup);
        return *processor;
    }

    // One block; the inputs (when the engine has any) carry 0.001 * (i + 1).
    std::vector<float> Run(std::uint32_t frames, const std::vector<KorvaneMIDIPacket>& midi = {})
    {
        std::vector<float> left(frames, -7.0f), right(frames, -7.0f), inL(frames), inR(frames);
        for (std::uint32_t i = 0; i < frames; ++i)
            inL[i] = inR[i] = 0.001f * static_cast<float>(i + 1);
        float* outs[2] = {left.data(), right.data()};
        float* ins[2] = {inL.data(), inR.data()};
        KorvaneProcessData data{};
        data.audio.outputs = outs;
        data.audio.numOutputs = 2;
        data.audio.inputs = ins;
        data.audio.numInputs = static_cast<std::uint32_t>(processor->GetInfoObjectV6()->mInputNumber);
        data.audio.numFrames = frames;
        processor->BeginBlock();
        processor->ParametersDone();
        for (const auto& event : midi)
            processor->PushMidiEvent(&event);
        processor->Process(&data);
        for (std::uint32_t i = 0; i < frames; ++i)
            EXPECT_TRUE(left[i] == right[i] || (std::isnan(left[i]) && std::isnan(right[i])));
        return left;
    }

    void* library = nullptr;
    GetProcessorFactoryFunction getFactory = nullptr;
    NullHandler handler;
    std::unique_ptr<IProcessorFactory> factory;
    std::unique_ptr<IProcessor_V9> processor;
    bool initialized = false;
};

TEST_F(StubEngine, ConstantModesOutputTheirValueExactly)
{
    struct Case {
        const char* value;
        float expected;
    };
    for (const Case& c : {Case{"0.5", 0.5f}, Case{"3.0", 3.0f}, Case{"-6", -6.0f}, Case{"1e-40", 1e-40f},
                          Case{"inf", INFINITY}, Case{"-inf", -INFINITY}}) {
        Make(std::string("mode=constant;value=") + c.value);
        for (float x : Run(44))
            ASSERT_EQ(x, c.expected) << c.value;
    }
    Make("mode=constant;value=nan");
    for (float x : Run(44))
        ASSERT_TRUE(std::isnan(x));
}

TEST_F(StubEngine, SilencePassthroughAndSine)
{
    Make("mode=silence");
    for (float x : Run(44))
        ASSERT_EQ(x, 0.0f);

    auto& pass = Make("mode=passthrough");
    EXPECT_EQ(pass.GetInfoObjectV6()->mInputNumber, 2);
    const auto out = Run(44);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], 0.001f * static_cast<float>(i + 1));

    Make("mode=sine;value=0.5;frequency=1000");
    const auto sine = Run(480);
    float peak = 0.0f;
    for (float x : sine)
        peak = std::fmax(peak, std::fabs(x));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(sine[0], 0.0f);
    EXPECT_NEAR(sine[12], 0.5f, 0.01f);  // a quarter period at 48 kHz
}

TEST_F(StubEngine, NotesGateTheOutputAtTheirOffsets)
{
    Make("mode=notes;value=0.25");
    const auto out = Run(44, {KorvaneMIDIPacket{0x90, 60, 100, 10, 3, 0}, KorvaneMIDIPacket{0x80, 60, 0, 30, 3, 0}});
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i >= 10 && i < 30 ? 0.25f : 0.0f) << i;
}

TEST_F(StubEngine, ThrowModeThrowsAfterTheGivenBlocks)
{
    Make("mode=throw;throw_after=2");
    EXPECT_NO_THROW(Run(44));
    EXPECT_NO_THROW(Run(44));
    EXPECT_THROW(Run(44), std::runtime_error);
}

TEST_F(StubEngine, ReportsItsRangeBlockAndLifeCycle)
{
    char path[] = "/tmp/qv-stub-report-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    auto& p = Make(std::string("block=64;min_rate=32000;max_rate=96000;report=") + path, 44100.0f);
    EXPECT_TRUE(initialized);
    EXPECT_EQ(p.GetPreferredBlockSize(44100.0f), 64u);
    EXPECT_EQ(p.GetInfoObjectV6()->mMinSampleRate, 32000.0f);
    EXPECT_EQ(p.GetInfoObjectV6()->mMaxSampleRate, 96000.0f);
    EXPECT_EQ(p.GetInfoObjectV6()->mVersion, 9);
    EXPECT_EQ(p.GetInfoObjectV6()->mInputNumber, 0);
    EXPECT_GT(p.GetInfoObjectV6()->mParameterNumber, 0);
    p.Terminate();
    processor.reset();
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    std::remove(path);
    EXPECT_EQ(lines, (std::vector<std::string>{"create", "initialize", "setup 44100 64", "terminate", "destroy"}));

    Make("fail_init=1");
    EXPECT_FALSE(initialized);
}

}  // namespace
