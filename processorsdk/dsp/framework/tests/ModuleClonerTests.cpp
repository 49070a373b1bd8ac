/*
 * Tests ModuleCloner, which runs several copies of a prototype module and keeps one mirror of
 * their parameters. The prototype is a container of two small filters that count their Process
 * calls and record the channel pointers they receive, so the tests can see which clone ran and on
 * which channels. Parameter tests write through the cloner and read back from the clones and the
 * mirror; processing tests call Init first and then vary the channel counts.
 */
#include <array>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestModules.h"
#include "framework/ModuleCloner.h"

using namespace fwtest;
using Korvane::engine::ModuleCloner;

namespace {

// A filter stage with five parameters, two inputs and one output.
class FakeFilter : public UnitModule {
public:
    static constexpr std::uint32_t kNumParams = 5;
    explicit FakeFilter(std::string_view moduleName = {}) : UnitModule(moduleName, {}, 2, 1)
    {
        // The order of these calls fixes the ids 0 to 4, which the targets and tests below use as
        // numbers.
        AppendParameter(ModuleParam("Cutoff"));
        AppendParameter(ModuleParam("Resonance"));
        AppendParameter(ModuleParam("Drive", 1, 0.0f, 10.0f, 1.0f));
        AppendParameter(ModuleParam("Env"));
        AppendParameter(ModuleParam("Type", 3, 0.0f, 1.0f));
    }
    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(ProcessContext&) override { return true; }
    bool Process(ProcessContext& context) override
    {
        // Counted here and not in ProcessParams, so a block refused before this call leaves the
        // count unchanged.
        ++processCount;
        lastInputs = context.inputs;
        lastOutputs = context.outputs;
        lastNumInputs = context.numInputs;
        lastNumOutputs = context.numOutputs;
        return true;
    }
    int processCount = 0;
    float** lastInputs = nullptr;
    float** lastOutputs = nullptr;
    std::uint32_t lastNumInputs = 0;
    std::uint32_t lastNumOutputs = 0;
};

// The second filter variant with two upsampler parameters of its own.
class FakeUpFilter : public ModuleContainer<FakeFilter> {
public:
    // Five ids from the child filter and two of its own make 7.
    static constexpr std::uint32_t kNumParams = kNumChildParams + 2;
    FakeUpFilter() : ModuleContainer("", 2, 1)
    {
        AddParameter(ModuleParam("Factor", 3, 1.0f, 1.0f));
        AddParameter(ModuleParam("Family", 2, 0.0f, 1.0f));
    }
    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(ProcessContext&) override { return true; }
    // Passes the context on unchanged, so the inner filter records the same pointers this module
    // was given.
    bool Process(ProcessContext& context) override { return RunModule(GetChild<0>(), context); }
};

// The prototype: 17 ids, 2 inputs, 1 output; additional parameters 12 to
// 15 drive the same control of both variants.
class FakeDualVCF : public ModuleContainer<FakeFilter, FakeUpFilter> {
public:
    static constexpr std::string_view kModuleName = "QuirvelDualVCF";
    // The children take 5 and 7 ids, so the container's own parameters start at 12 and the total
    // is 17.
    static constexpr std::uint32_t kNumParams = kNumChildParams + 5;

    explicit FakeDualVCF(std::string_view moduleName = {}) : ModuleContainer(moduleName, 2, 1)
    {
        AddParameter(ModuleParam("Cutoff"));
        AddParameter(ModuleParam("Resonance"));
        AddParameter(ModuleParam("FilterMode", 3, 0.0f, 1.0f));
        AddParameter(ModuleParam("Drive", 1, 0.0f, 10.0f, 1.0f));
        AddParameter(ModuleParam("Variant", 2, 0.0f, 1.0f));
        // The first argument counts the container's own parameters and the list holds child ids:
        // here id 12 drives ids 0 and 5, the first parameter of each filter, because the second
        // filter's ids start at 5.
        SetTargets(0, {0, 5});
        SetTargets(1, {1, 6});
        SetTargets(2, {2, 7});
        SetTargets(3, {3, 8});
    }
    void Prepare(float, std::uint32_t) override { ++prepareCount; }
    void DoReset(bool hard) override
    {
        ++resetCount;
        lastHard = hard;
    }
    // Lets a test make a single clone decline its block.
    bool ProcessParams(ProcessContext&) override { return acceptParams; }
    // Only the first child is run, so the tests look for their evidence in GetChild<0>().
    bool Process(ProcessContext& context) override { return RunModule(GetChild<0>(), context); }
    void OnShutdown() override { ++shutdownCount; }

    bool acceptParams = true;
    int prepareCount = 0;
    int resetCount = 0;
    bool lastHard = false;
    int shutdownCount = 0;
};

using Cloner = ModuleCloner<FakeDualVCF, 6, 0, 0>;

TEST(ModuleCloner, Construction)
{
    static_assert(FakeDualVCF::kNumParams == 17);
    static_assert(Cloner::kNumParams == 17);
    Cloner cloner;
    // Six clones with 2 inputs and 1 output each.
    EXPECT_EQ(cloner.maxInputs, 12u);
    EXPECT_EQ(cloner.maxOutputs, 6u);
    EXPECT_EQ(cloner.params.size(), 17u);
    EXPECT_EQ(cloner.paramChanged.size(), 17u);
    for (const auto& clone : cloner.clones)
        EXPECT_EQ(clone.name, "QuirvelDualVCF");
    // The mirror holds the prototype's definitions, found through its id layout.
    EXPECT_EQ(cloner.params[0].name, "Cutoff");
    // Id 7 is the third parameter of the second filter, whose ids run from 5 to 11; 10 and 11 are
    // the two it adds itself. From 12 on the ids belong to the container.
    EXPECT_EQ(cloner.params[7].name, "Drive");
    EXPECT_EQ(cloner.params[7].kind, 1u);
    EXPECT_EQ(cloner.params[7].high, 10.0f);
    EXPECT_EQ(cloner.params[10].name, "Factor");
    EXPECT_EQ(cloner.params[10].kind, ModuleParam::kStepped);
    // A stepped parameter starts at its start value, here 1 and not 0.
    EXPECT_EQ(cloner.params[10].plainValue, 1.0f);
    EXPECT_EQ(cloner.params[14].name, "FilterMode");
    EXPECT_EQ(cloner.params[16].name, "Variant");
}

TEST(ModuleCloner, OneValueReachesEveryClone)
{
    Cloner cloner;
    EXPECT_TRUE(cloner.SetParameterNormalized(3, 0.25f));
    for (auto& clone : cloner.clones)
        EXPECT_EQ(clone.GetParameterNormalized(3), 0.25f);
    EXPECT_EQ(cloner.GetParameterNormalized(3), 0.25f);
    EXPECT_EQ(cloner.paramChanged[3], 1);

    // An additional parameter of the prototype forwards inside every clone.
    EXPECT_TRUE(cloner.SetParameterNormalized(12, 0.5f));
    for (auto& clone : cloner.clones) {
        // Ids 0 and 5 are the targets of id 12, so the value must arrive at both filters of the
        // clone.
        EXPECT_EQ(clone.GetParameterNormalized(0), 0.5f);
        EXPECT_EQ(clone.GetParameterNormalized(5), 0.5f);
    }

    // Plain values too, with the mirror comparing against its fresh plain value.
    EXPECT_TRUE(cloner.SetParameterValue(14, 2.0f));
    for (auto& clone : cloner.clones)
        EXPECT_EQ(clone.GetParameterValue(14), 2.0f);
    EXPECT_EQ(cloner.GetParameterValue(14), 2.0f);
    EXPECT_EQ(cloner.paramChanged[14], 1);
}

TEST(ModuleCloner, IdsBeyondTheMirrorAreRefused)
{
    Cloner cloner;
    // 17 is the first id past the end, since the valid ones are 0 to 16.
    EXPECT_FALSE(cloner.SetParameterNormalized(17, 0.9f));
    EXPECT_FALSE(cloner.SetParameterValue(17, 0.9f));
    EXPECT_FALSE(cloner.SetParameterNormalized(1000, 0.9f));
    // Refusing the id must also keep it from the clones: no parameter may hold the value and no
    // container may report a change.
    for (auto& clone : cloner.clones) {
        for (std::uint32_t id = 0; id < 17; ++id)
            EXPECT_NE(clone.GetParameterNormalized(id), 0.9f);
        EXPECT_FALSE(clone.additionalChanged);
    }
    for (auto flag : cloner.paramChanged)
        EXPECT_EQ(flag, 0);
}

TEST(ModuleCloner, MirrorChangedFlags)
{
    Cloner cloner;
    // Writes the value the parameter already has, so the flag must stay down.
    cloner.SetParameterNormalized(1, 0.0f);
    EXPECT_EQ(cloner.paramChanged[1], 0) << "same value as the prototype's";
    cloner.SetParameterNormalized(1, 0.3f);
    EXPECT_EQ(cloner.paramChanged[1], 1);
    cloner.SetParametersChanged(false);
    EXPECT_EQ(cloner.paramChanged[1], 0);
    cloner.SetParametersChanged(true);
    for (auto flag : cloner.paramChanged)
        EXPECT_EQ(flag, 1);
}

TEST(ModuleCloner, RealValueAfterStoredNaNRaisesTheMirrorFlag)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Cloner cloner;
    cloner.SetParameterNormalized(1, nan);
    // Storing NaN over a number raises no flag, while a number over a stored NaN must. A plain !=
    // would fail the first check, and a test such as x < y || x > y would fail the second.
    EXPECT_EQ(cloner.paramChanged[1], 0);
    cloner.SetParameterNormalized(1, 0.3f);
    EXPECT_EQ(cloner.paramChanged[1], 1);
    for (auto& clone : cloner.clones)
        EXPECT_EQ(clone.GetParameterNormalized(1), 0.3f);

    // Clears the flags, then checks the same rule for writes of plain values.
    cloner.SetParametersChanged(false);
    cloner.SetParameterValue(2, nan);
    EXPECT_EQ(cloner.paramChanged[2], 0);
    cloner.SetParameterValue(2, 4.0f);
    EXPECT_EQ(cloner.paramChanged[2], 1);
}

TEST(ModuleCloner, NamesContinueWithThePrototypeName)
{
    Cloner unnamed;
    std::string buffer(64, '\0');
    ParamNameWriter w{64, buffer.data(), 0, 1};
    unnamed.GetParameterName(0, w);
    // A cloner without a name adds no prefix, so the text starts with the clone's own name.
    EXPECT_STREQ(buffer.c_str(), "QuirvelDualVCF_Cutoff");

    Cloner named("Voices");
    ParamNameWriter w2{64, buffer.data(), 0, 1};
    named.GetParameterName(12, w2);
    // The cloner's name comes first, then the clone's, then the parameter's, joined by
    // underscores.
    EXPECT_STREQ(buffer.c_str(), "Voices_QuirvelDualVCF_Cutoff");

    ParamNameWriter w3{64, buffer.data(), 0, 1};
    named.GetParameterName(17, w3);
    // The buffer still holds the previous name, so the length shows that nothing was written for
    // an id out of range.
    EXPECT_EQ(w3.length, 0u);
}

// Channel arrays for six clones. All pointers share one small sample array, because the tests
// compare the positions in the pointer arrays and not the audio. The pointers refer to the
// object's own samples, so a copy would still point into the original.
struct Channels {
    std::array<float, 4> samples{};
    std::array<float*, 12> in{};
    std::array<float*, 6> out{};
    Channels()
    {
        for (auto& p : in)
            p = samples.data();
        for (auto& p : out)
            p = samples.data();
    }
};

TEST(ModuleCloner, ProcessGivesEachCloneItsChannels)
{
    Cloner cloner;
    cloner.Init(96000.0f, 32);
    Channels ch;
    ProcessContext ctx;
    ctx.inputs = ch.in.data();
    ctx.outputs = ch.out.data();
    ctx.numFrames = 4;

    // Ten inputs would be enough for five clones, but the whole block is refused before any clone
    // runs.
    ctx.numInputs = 10;
    ctx.numOutputs = 6;
    EXPECT_FALSE(cloner.Process(ctx));
    for (auto& clone : cloner.clones)
        EXPECT_EQ(clone.GetChild<0>().processCount, 0);

    ctx.numInputs = 12;
    ctx.numOutputs = 5;
    EXPECT_FALSE(cloner.Process(ctx)) << "an exact channel match is required";

    ctx.numOutputs = 6;
    EXPECT_TRUE(cloner.Process(ctx));
    for (std::size_t j = 0; j < 6; ++j) {
        const FakeFilter& f = cloner.clones[j].GetChild<0>();
        EXPECT_EQ(f.processCount, 1);
        // Clone j gets a window into the caller's pointer arrays, not a copy: inputs from 2 * j
        // and outputs from j.
        EXPECT_EQ(f.lastInputs, ch.in.data() + 2 * j);
        EXPECT_EQ(f.lastOutputs, ch.out.data() + j);
        EXPECT_EQ(f.lastNumInputs, 2u);
        EXPECT_EQ(f.lastNumOutputs, 1u);
        // Init raised this flag in each clone; a processed block takes it down again.
        EXPECT_FALSE(cloner.clones[j].wasHardReset);
    }
    EXPECT_EQ(cloner.clones[2].GetChild<0>().lastInputs, &ch.in[4]);
    EXPECT_EQ(cloner.clones[2].GetChild<0>().lastOutputs, &ch.out[2]);
}

TEST(ModuleCloner, DecliningCloneFailsTheBlockButOthersRun)
{
    Cloner cloner;
    cloner.Init(96000.0f, 32);
    Channels ch;
    ProcessContext ctx;
    ctx.inputs = ch.in.data();
    ctx.outputs = ch.out.data();
    ctx.numInputs = 12;
    ctx.numOutputs = 6;
    // Only clone 1 declines. The call must report failure, yet the clones after it still have to
    // run.
    cloner.clones[1].acceptParams = false;
    EXPECT_FALSE(cloner.Process(ctx));
    for (std::size_t j = 0; j < 6; ++j)
        EXPECT_EQ(cloner.clones[j].GetChild<0>().processCount, j == 1 ? 0 : 1) << j;
    EXPECT_TRUE(cloner.clones[1].wasHardReset) << "the declined clone keeps its reset flags";
    EXPECT_FALSE(cloner.clones[0].wasHardReset);
}

TEST(ModuleCloner, LifecycleReachesEveryClone)
{
    Cloner cloner;
    cloner.Init(96000.0f, 32);
    EXPECT_TRUE(cloner.wasHardReset);
    for (auto& clone : cloner.clones) {
        EXPECT_EQ(clone.prepareCount, 1);
        EXPECT_TRUE(clone.wasHardReset);
    }
    cloner.Reset(false);
    for (auto& clone : cloner.clones) {
        // One reset comes from Init and one from the soft Reset above, which is also the last one
        // recorded.
        EXPECT_EQ(clone.resetCount, 2);
        EXPECT_FALSE(clone.lastHard);
    }
    cloner.Shutdown();
    for (auto& clone : cloner.clones)
        EXPECT_EQ(clone.shutdownCount, 1);
}

TEST(ModuleCloner, OwnerMayRunASubsetAndWriteOneClone)
{
    Cloner cloner;
    cloner.Init(96000.0f, 32);
    Channels ch;
    ProcessContext ctx;
    ctx.inputs = ch.in.data();
    ctx.outputs = ch.out.data();
    ctx.numInputs = 12;
    ctx.numOutputs = 6;
    // Runs one clone on its usual window of the full context: clone 4 reads from input 8.
    EXPECT_TRUE(cloner.RunClone(4, ctx));
    EXPECT_EQ(cloner.clones[4].GetChild<0>().lastInputs, &ch.in[8]);
    EXPECT_EQ(cloner.clones[3].GetChild<0>().processCount, 0);

    // A per-clone value leaves the mirror and the other clones alone.
    cloner.GetClone(2).SetParameterNormalized(12, 0.9f);
    EXPECT_EQ(cloner.clones[2].GetParameterNormalized(12), 0.9f);
    EXPECT_EQ(cloner.clones[3].GetParameterNormalized(12), 0.0f);
    EXPECT_EQ(cloner.GetParameterNormalized(12), 0.0f);
}

// The cloner as the only child of a container, as in the voice engine.
TEST(ModuleCloner, AsContainerChild)
{
    // The owner has no name and the same channel counts as the cloner, 12 and 6.
    TestContainer<Cloner> owner("", 12, 6);
    static_assert(TestContainer<Cloner>::kNumChildParams == 17);
    owner.SetParameterNormalized(3, 0.25f);
    // The value passes from the owner to the cloner and on to each clone; the last one is checked.
    EXPECT_EQ(owner.GetChild<0>().clones[5].GetParameterNormalized(3), 0.25f);
    std::string buffer(64, '\0');
    ParamNameWriter w{64, buffer.data(), 0, 1};
    owner.GetParameterName(16, w);
    // Owner and cloner are both unnamed, so the prototype's name is the only prefix.
    EXPECT_STREQ(buffer.c_str(), "QuirvelDualVCF_Variant");
}

}  // namespace
