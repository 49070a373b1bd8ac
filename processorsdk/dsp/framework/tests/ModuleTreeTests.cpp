/*
 * Drives small module trees from TestModules.h through parameter lookup, naming, change detection,
 * reset and processing. A container numbers its children's parameters first and its own additional
 * ones after them, so a flat id is passed down, less each child's start, until it reaches its
 * owner. Setting an additional parameter also forwards the normalized value to its target ids.
 * Changes raise flags that stay pending until the module really processes a block, while Init and
 * a hard reset mark a whole module at once; many tests therefore run one block after Init before
 * they look at single flags. The name writer and the channel buffer allocation are tested on their
 * own.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "TestModules.h"

using namespace fwtest;

namespace {

// Returns the name a module writes for an id, and checks the reported length on the way. The id
// must be in range: for others nothing is written, and the filler would fail the length check.
std::string NameOf(Module& m, std::uint32_t id, std::uint64_t capacity = 256)
{
    // With this filler a missing terminator shows up, since strlen would run on to the end of the
    // string instead of stopping at w.length.
    std::string buffer(capacity, '#');
    // The fields are capacity, buffer, length and required. Required starts at 1 because it counts
    // the terminator, while length does not.
    ParamNameWriter w{capacity, buffer.data(), 0, 1};
    m.GetParameterName(id, w);
    EXPECT_EQ(std::strlen(buffer.c_str()), w.length);
    return std::string(buffer.c_str());
}

TEST(ParamNameWriter, AppendsAndCounts)
{
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    ParamNameWriter w{sizeof buffer, buffer, 0, 1};
    w.Append("Filter");
    w.Append("_");
    w.Append("Cutoff");
    EXPECT_STREQ(buffer, "Filter_Cutoff");
    // 6 + 1 + 6 characters; required is one more for the terminator.
    EXPECT_EQ(w.length, 13u);
    EXPECT_EQ(w.required, 14u);
}

TEST(ParamNameWriter, CutsWithoutOverflow)
{
    char buffer[10];
    std::memset(buffer, '#', sizeof buffer);
    char guard = '!';
    // The writer is told 8 although the array has 10 bytes, so buffer[8] is the first byte it must
    // leave alone.
    ParamNameWriter w{8, buffer, 0, 1};
    w.Append("ABCDE");
    w.Append("FGHIJ");
    // Seven characters and the terminator fill the capacity, so the second piece is cut after two
    // letters.
    EXPECT_STREQ(buffer, "ABCDEFG");
    EXPECT_EQ(w.length, 7u);
    // Required counts what was asked for, not what fitted: 1 + 5 + 5 = 11.
    EXPECT_EQ(w.required, 11u);
    EXPECT_GT(w.required, w.capacity) << "the caller learns that the name was cut";
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(guard, '!');
    w.Append("more");
    EXPECT_EQ(w.length, 7u);
    // Required keeps growing after the buffer is full, here by 4, so a caller can size a second
    // attempt from it.
    EXPECT_EQ(w.required, 15u);
}

TEST(ParamNameWriter, ZeroCapacityAndNullBufferWriteNothing)
{
    ParamNameWriter none{0, nullptr, 0, 1};
    none.Append("abc");
    EXPECT_EQ(none.length, 0u);
    EXPECT_EQ(none.required, 4u);
    char c = '#';
    ParamNameWriter zero{0, &c, 0, 1};
    zero.Append("abc");
    // With no capacity not even a terminator may be written, although the pointer is valid.
    EXPECT_EQ(c, '#');
}

TEST(ModuleTree, IdLayoutIsConstantPerType)
{
    // Two leaves of three parameters take ids 0 to 5, and the two additional parameters of Inner
    // follow as 6 and 7.
    static_assert(Inner::kChildStarts[0] == 0 && Inner::kChildStarts[1] == 3 && Inner::kChildStarts[2] == 6);
    static_assert(Inner::kNumParams == 8);
    // The children of Root hold 3, 8 and 1 parameters, so they start at 0, 3 and 11, and Root's
    // own three begin at 12.
    static_assert(Root::kChildStarts[1] == 3 && Root::kChildStarts[2] == 11 && Root::kNumChildParams == 12);
    static_assert(Root::kNumParams == 15);
    Root root;
    // The three lists run in parallel, indexed by id minus the number of child ids. They must keep
    // the same length.
    EXPECT_EQ(root.additionalParams.size(), 3u);
    EXPECT_EQ(root.targets.size(), 3u);
    EXPECT_EQ(root.additionalChangedFlags.size(), 3u);
    EXPECT_EQ(root.maxInputs, 0u);
    EXPECT_EQ(root.maxOutputs, 2u);
}

// Every id of the flat space reaches the right record and gets the full
// module-name path.
TEST(ModuleTree, FlatIdsAndNamesAcrossNestedContainers)
{
    Root root;
    struct Row {
        std::uint32_t id;
        const char* name;
    };
    // Id 8 shows the descent: Root passes 8 - 3 = 5 to Inner, which passes 5 - 3 = 2 to its second
    // leaf, parameter C. That leaf adds no name of its own, hence "Inner_C".
    const Row rows[] = {
        {0, "A"},
        {2, "C"},
        {3, "Inner_Leaf_A"},
        {4, "Inner_Leaf_B"},
        {6, "Inner_A"},
        {8, "Inner_C"},
        {9, "Inner_Both"},
        {10, "Inner_Gain"},
        {11, "MasterVuL_Level"},
        {12, "X"},
        {14, "Z"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NameOf(root, row.id), row.name) << row.id;
        // A different value for each id exposes a write that lands in the wrong record. Row order
        // matters too: id 9 comes after 3 and 6 and overwrites what they stored.
        const float v = 0.01f * static_cast<float>(row.id + 1);
        EXPECT_TRUE(root.SetParameterNormalized(row.id, v));
        EXPECT_EQ(root.GetParameterNormalized(row.id), v) << row.id;
        // Has to be an assertion, because the next line dereferences the result.
        ASSERT_NE(root.FindParam(row.id), nullptr);
        EXPECT_EQ(root.FindParam(row.id)->normalizedValue, v);
    }
    // The value landed in the child that owns the id.
    EXPECT_EQ(root.GetChild<1>().GetChild<1>().params[2].normalizedValue, 0.01f * 9.0f);
    // "Inner_Both" (id 9) forwarded its value to both leaves of Inner.
    EXPECT_EQ(root.GetChild<1>().GetChild<1>().params[0].normalizedValue, 0.01f * 10.0f);
    EXPECT_EQ(root.GetChild<2>().params[0].normalizedValue, 0.01f * 12.0f);
}

TEST(ModuleTree, UnnamedPathGivesBareName)
{
    // Empty names must not leave a leading or doubled underscore.
    Inner inner("", "");
    EXPECT_EQ(NameOf(inner, 1), "B");
    EXPECT_EQ(NameOf(inner, 7), "Gain");
    // The first name belongs to the container and the second to its first leaf, so the path reads
    // from the outside in.
    Inner named("A", "B");
    EXPECT_EQ(NameOf(named, 2), "A_B_C");
}

TEST(ModuleTree, OutOfRangeIds)
{
    Root root;
    const float before = root.additionalParams[2].normalizedValue;
    // 15 is the first id past the end. The setters return true for unknown ids and store nothing,
    // so the result does not tell whether a parameter was found.
    EXPECT_TRUE(root.SetParameterNormalized(15, 0.5f));
    EXPECT_TRUE(root.SetParameterNormalized(2700, 0.5f));
    EXPECT_TRUE(root.SetParameterValue(2700, 0.5f));
    EXPECT_EQ(root.GetParameterNormalized(15), 0.0f);
    // The largest id would wrap round to a small one if anything were added to it.
    EXPECT_EQ(root.GetParameterNormalized(std::numeric_limits<std::uint32_t>::max()), 0.0f);
    EXPECT_EQ(root.GetParameterValue(2700), 0.0f);
    EXPECT_EQ(root.FindParam(15), nullptr);
    // The last own record is the neighbour an off-by-one lookup of id 15 would hit.
    EXPECT_EQ(root.additionalParams[2].normalizedValue, before);
    EXPECT_FALSE(root.additionalChanged);

    char buffer[8] = "keep";
    ParamNameWriter w{sizeof buffer, buffer, 0, 1};
    root.GetParameterName(2700, w);
    EXPECT_EQ(w.length, 0u);
    // Required is still at its starting value, and the text stays as it was, so a caller sees an
    // untouched buffer rather than an empty name.
    EXPECT_EQ(w.required, 1u);
    EXPECT_STREQ(buffer, "keep");
}

TEST(ModuleTree, LeafChangedFlags)
{
    TestLeaf leaf;
    ProcessContext ctx;
    leaf.Init(48000.0f, 16);
    // The first block uses up the hard reset that Init raised. Without it every parameter would
    // count as changed below.
    RunModule(leaf, ctx);

    leaf.SetParameterNormalized(0, 0.5f);
    EXPECT_TRUE(leaf.anyParamChanged);
    EXPECT_EQ(leaf.paramChanged[0], 1);
    leaf.SetParameterNormalized(0, 0.5f);
    EXPECT_EQ(leaf.paramChanged[0], 1) << "a changed flag stays set";
    leaf.SetParameterNormalized(0, 0.25f);
    EXPECT_EQ(leaf.paramChanged[0], 1);

    RunModule(leaf, ctx);
    // The leaf saw the change during its block, and the flags were cleared only afterwards.
    EXPECT_EQ(leaf.seenChanged, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(leaf.paramChanged[0], 0);
    EXPECT_FALSE(leaf.anyParamChanged);

    leaf.SetParameterNormalized(0, 0.25f);
    EXPECT_EQ(leaf.paramChanged[0], 0) << "the same value again raises nothing";
    EXPECT_FALSE(leaf.anyParamChanged);
}

TEST(ModuleTree, NaNIsStoredButNeverRaisesAFlag)
{
    TestLeaf leaf;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    leaf.SetParameterNormalized(0, nan);
    EXPECT_EQ(leaf.paramChanged[0], 0);
    EXPECT_FALSE(leaf.anyParamChanged);
    // The value is stored all the same; only the flag is held back.
    EXPECT_TRUE(std::isnan(leaf.params[0].normalizedValue));
    leaf.SetParameterNormalized(0, nan);
    EXPECT_EQ(leaf.paramChanged[0], 0) << "NaN over NaN is no change either";
    leaf.SetParameterNormalized(0, 0.5f);
    EXPECT_EQ(leaf.paramChanged[0], 1) << "the first real value after a NaN is a change";
    EXPECT_TRUE(leaf.anyParamChanged);
    EXPECT_EQ(leaf.params[0].normalizedValue, 0.5f);
    leaf.SetParameterValue(2, nan);
    EXPECT_EQ(leaf.paramChanged[2], 0);
}

TEST(ValueDiffers, NaNOnlyOnTheStoredSideDiffers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float incoming, stored;
        bool differs;
    };
    // The rule is not symmetric. An incoming NaN never differs, but a real value over a stored NaN
    // does, which a plain == or != cannot express. Equal infinities and zeros of either sign count
    // as the same value.
    const Case cases[] = {
        {0.5f, 0.5f, false}, {0.5f, 0.25f, true}, {0.0f, -0.0f, false}, {inf, inf, false}, {inf, 1.0f, true},
        {nan, 0.5f, false},  {nan, nan, false},   {0.5f, nan, true},    {0.0f, nan, true}, {-inf, nan, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueDiffers(c.incoming, c.stored), c.differs) << c.incoming << " over " << c.stored;
}

// Every change-detecting setter (leaf and container, normalized and plain)
// sees the first real value after a stored NaN as a change, so it reaches
// the DSP at the next block instead of waiting for a hard reset.
TEST(ModuleTree, RealValueAfterStoredNaNIsChangedInEverySetter)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ProcessContext ctx;

    TestLeaf leaf;
    leaf.Init(48000.0f, 16);
    RunModule(leaf, ctx);
    leaf.SetParameterValue(2, nan);
    EXPECT_EQ(leaf.paramChanged[2], 0);
    // This block runs with NaN stored and no flag raised, so the flag checked next can only come
    // from the real value.
    RunModule(leaf, ctx);
    leaf.SetParameterValue(2, 0.5f);
    EXPECT_EQ(leaf.paramChanged[2], 1);
    RunModule(leaf, ctx);
    EXPECT_EQ(leaf.seenChanged, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(leaf.GetParameterValue(2), 0.5f);

    Inner inner;
    inner.Init(48000.0f, 16);
    RunModule(inner, ctx);
    // Inner has six child ids, so 6 is its additional parameter 0 and 7 is number 1.
    inner.SetParameterNormalized(6, nan);
    EXPECT_EQ(inner.additionalChangedFlags[0], 0);
    inner.SetParameterNormalized(6, 0.25f);
    EXPECT_EQ(inner.additionalChangedFlags[0], 1);
    EXPECT_TRUE(inner.additionalChanged);
    EXPECT_EQ(inner.GetChild<0>().params[0].normalizedValue, 0.25f) << "forwarded as before";

    // Clears what the store to id 6 left on the container, so the next checks concern id 7 alone.
    inner.SetParametersChanged(false);
    inner.SetParameterValue(7, nan);
    EXPECT_EQ(inner.additionalChangedFlags[1], 0);
    inner.SetParameterValue(7, -30.0f);
    EXPECT_EQ(inner.additionalChangedFlags[1], 1);
    EXPECT_FLOAT_EQ(inner.GetParameterValue(7), -30.0f);
}

TEST(ModuleTree, PlainSetterComparesWithFreshPlainValue)
{
    TestLeaf leaf;
    // Normalized 1.0 of the stepped parameter B is plain 3; a plain set of 3
    // must compare with the refreshed plain value and see no change.
    leaf.params[1].SetNormalizedValue(1.0f);
    leaf.SetParameterValue(1, 3.0f);
    EXPECT_EQ(leaf.paramChanged[1], 0);
    // The value is stored even when it equals the old one, so the plain form becomes the newer one
    // although no flag was raised.
    EXPECT_EQ(leaf.params[1].state, ModuleParam::kPlainNewer);
    leaf.SetParameterValue(1, 2.0f);
    EXPECT_EQ(leaf.paramChanged[1], 1);
    // B has the steps 0 to 3, so step 2 reads back as 2 / 3.
    EXPECT_FLOAT_EQ(leaf.GetParameterNormalized(1), 2.0f / 3.0f);
}

TEST(ModuleTree, HardResetMakesEveryParameterCountAsChanged)
{
    Root root;
    ProcessContext ctx;
    ctx.numOutputs = 2;
    root.Init(48000.0f, 32);
    TestLeaf& leaf = root.GetChild<0>();
    EXPECT_TRUE(leaf.wasHardReset);
    EXPECT_TRUE(leaf.anyParamChanged);
    // Init marks the module as a whole. Code that looked only at the single flags would miss these
    // changes.
    EXPECT_EQ(leaf.paramChanged[0], 0) << "Init does not touch the individual flags";

    root.Process(ctx);
    // Every parameter is reported as changed although its own flag was 0, since a hard reset
    // counts for all of them. It lasts for one processed block.
    EXPECT_EQ(leaf.seenChanged, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(leaf.wasHardReset);
    EXPECT_FALSE(leaf.wasReset);

    root.Process(ctx);
    EXPECT_EQ(leaf.seenChanged, (std::vector<bool>{false, false, false}));

    // A soft reset asks for cleared state only, and the parameters are not reported again.
    root.Reset(false);
    EXPECT_TRUE(leaf.wasReset);
    EXPECT_FALSE(leaf.wasHardReset);
    root.Process(ctx);
    EXPECT_EQ(leaf.seenChanged, (std::vector<bool>{false, false, false}));

    root.Reset(true);
    EXPECT_TRUE(leaf.wasHardReset);
    EXPECT_TRUE(root.wasHardReset);
    EXPECT_TRUE(root.additionalChanged);
    // True through the hard reset alone, as no store has touched this parameter.
    EXPECT_TRUE(root.IsAdditionalChanged(1));
    root.Process(ctx);
    EXPECT_EQ(leaf.seenChanged, (std::vector<bool>{true, true, true}));
    // Processing the root also runs the nested leaves, and each clears its own reset flags.
    EXPECT_FALSE(root.GetChild<1>().GetChild<0>().wasHardReset);
}

TEST(ModuleTree, RunModuleSkipsOnDeclineOrChannelMismatch)
{
    TestLeaf leaf("", 2, 2);
    ProcessContext ctx;
    leaf.Init(44100.0f, 64);
    leaf.SetParameterNormalized(1, 0.5f);

    // When the module declines, RunModule returns before Process and leaves reset and change flags
    // pending, so the next block that does run still sees them.
    leaf.acceptParams = false;
    EXPECT_FALSE(RunModule(leaf, ctx));
    EXPECT_EQ(leaf.processCount, 0);
    EXPECT_TRUE(leaf.wasReset);
    EXPECT_TRUE(leaf.wasHardReset);
    EXPECT_EQ(leaf.paramChanged[1], 1);

    leaf.acceptParams = true;
    // Three inputs do not fit a leaf built for two, and skipping for this reason keeps the pending
    // flags as well.
    ctx.numInputs = 3;
    EXPECT_FALSE(RunModule(leaf, ctx));
    EXPECT_EQ(leaf.processCount, 0);
    EXPECT_TRUE(leaf.wasHardReset);
    EXPECT_EQ(leaf.paramChanged[1], 1);

    ctx.numInputs = 2;
    ctx.numOutputs = 2;
    // Here Process does run and itself returns false. The flags are used up, unlike in the two
    // skipped cases, though the caller gets the same result.
    leaf.processResult = false;
    EXPECT_FALSE(RunModule(leaf, ctx)) << "the child's own result is passed on";
    EXPECT_EQ(leaf.processCount, 1);
    EXPECT_FALSE(leaf.wasReset);
    EXPECT_EQ(leaf.paramChanged[1], 0);

    leaf.processResult = true;
    EXPECT_TRUE(RunModule(leaf, ctx)) << "unchanged parameters do not skip Process";
    EXPECT_EQ(leaf.processCount, 2);
}

TEST(ModuleTree, AdditionalParametersForwardToTargets)
{
    Inner inner;
    ProcessContext ctx;
    inner.Init(48000.0f, 16);
    RunModule(inner, ctx);

    EXPECT_TRUE(inner.SetParameterNormalized(6, 0.75f));
    EXPECT_EQ(inner.GetChild<0>().params[0].normalizedValue, 0.75f);
    EXPECT_EQ(inner.GetChild<1>().params[0].normalizedValue, 0.75f);
    // A forwarded store raises the flag in the target leaf as well as the container's own.
    EXPECT_EQ(inner.GetChild<0>().paramChanged[0], 1);
    EXPECT_EQ(inner.additionalChangedFlags[0], 1);
    EXPECT_TRUE(inner.additionalChanged);

    // A plain set converts and forwards the normalized value.
    inner.SetTargets(1, {2});
    EXPECT_TRUE(inner.SetParameterValue(7, -15.0f));
    EXPECT_EQ(inner.additionalParams[1].plainValue, -15.0f);
    // The target receives normalized 0.75, not -15, and its own range turns that into plain 0.5.
    // Parameters with different ranges can thus be linked.
    EXPECT_FLOAT_EQ(inner.GetChild<0>().params[2].normalizedValue, 0.75f);
    EXPECT_FLOAT_EQ(inner.GetChild<0>().GetParameterValue(2), 0.5f);
    EXPECT_FLOAT_EQ(inner.GetParameterValue(7), -15.0f);
    EXPECT_FLOAT_EQ(inner.GetParameterNormalized(7), 0.75f);

    inner.SetParametersChanged(false);
    EXPECT_EQ(inner.additionalChangedFlags[0], 0);
    EXPECT_FALSE(inner.additionalChanged);
    EXPECT_EQ(inner.GetChild<0>().paramChanged[0], 1) << "children's flags are cleared only when they run";
    inner.SetParameterNormalized(6, 0.75f);
    EXPECT_EQ(inner.additionalChangedFlags[0], 0);
}

// A forwarded id goes through the container's own (virtual) setter.
class SpyInner : public Inner {
public:
    // Records each id before handing it on. The call must name Inner, because an unqualified one
    // would come back here without end.
    bool SetParameterNormalized(std::uint32_t id, float value) override
    {
        seen.push_back(id);
        return Inner::SetParameterNormalized(id, value);
    }
    std::vector<std::uint32_t> seen;
};

TEST(ModuleTree, ForwardingUsesTheVirtualSetter)
{
    SpyInner inner;
    inner.SetParameterNormalized(6, 0.5f);
    // 6 comes first because it is noted before the base class forwards; 0 and 3 are parameter A of
    // the two leaves.
    EXPECT_EQ(inner.seen, (std::vector<std::uint32_t>{6, 0, 3}));
}

TEST(ModuleTree, AddParametersKeepsIdsAndGrowsLists)
{
    Inner inner;
    // A new parameter goes to the end of the list and gets id 6 + 2 = 8, so existing ids and their
    // targets stay valid.
    inner.AddParameter(ModuleParam("Extra"));
    EXPECT_EQ(inner.additionalParams.size(), 3u);
    EXPECT_EQ(inner.targets.size(), 3u);
    EXPECT_TRUE(inner.targets[2].empty());
    EXPECT_EQ(inner.targets[0].size(), 2u);
    EXPECT_EQ(inner.additionalChangedFlags.size(), 3u);
    EXPECT_EQ(NameOf(inner, 8), "Inner_Extra");
    EXPECT_EQ(NameOf(inner, 7), "Inner_Gain");
}

TEST(ModuleTree, InitAndResetReachEveryNode)
{
    Root root;
    root.Init(44100.0f, 128);
    EXPECT_EQ(root.GetChild<0>().preparedRate, 44100.0f);
    EXPECT_EQ(root.GetChild<0>().preparedBlock, 128u);
    EXPECT_EQ(root.GetChild<1>().GetChild<1>().prepareCount, 1);
    EXPECT_EQ(root.GetChild<1>().prepareCount, 1);
    EXPECT_EQ(root.prepareCount, 1);
    EXPECT_TRUE(root.wasHardReset);
    EXPECT_TRUE(root.additionalChanged);

    root.Reset(false);
    // Two resets: Init performs one itself, and the soft one above is the second.
    EXPECT_EQ(root.GetChild<1>().GetChild<0>().resetCount, 2);
    EXPECT_FALSE(root.GetChild<1>().GetChild<0>().lastResetHard);
}

// A container that runs its children at another rate does it through
// GetProcessingSetup alone.
class Resampling : public TestContainer<TestLeaf> {
public:
    Resampling() : TestContainer("", 2, 2) {}
    // The result holds the block size first and the rate second, the reverse of the argument
    // order.
    ProcessingSetup GetProcessingSetup(float, std::uint32_t) override { return {16, 48000.0f}; }
};

TEST(ModuleTree, ProcessingSetupChangesChildRate)
{
    Resampling r;
    r.Init(96000.0f, 512);
    EXPECT_EQ(r.GetChild<0>().preparedRate, 48000.0f);
    EXPECT_EQ(r.GetChild<0>().preparedBlock, 16u);
    // Only the children get the changed setup; the container is still prepared at the outer rate.
    EXPECT_EQ(r.preparedRate, 96000.0f);
}

TEST(ModuleTree, ShutdownIsPostOrder)
{
    Root root;
    std::vector<std::string> log;
    // Both containers write to one log, so the order of its entries shows that a child shuts down
    // before its parent. The leaves are checked by their counts.
    root.shutdownLog = &log;
    root.GetChild<1>().shutdownLog = &log;
    root.name = "Root";
    root.Shutdown();
    EXPECT_EQ(log, (std::vector<std::string>{"Inner", "Root"}));
    EXPECT_EQ(root.GetChild<0>().shutdownCount, 1);
    EXPECT_EQ(root.GetChild<1>().GetChild<1>().shutdownCount, 1);
}

TEST(ModuleTree, AllocateChannelBuffers)
{
    // The storage starts larger than needed and filled with 5, so leftover contents or capacity
    // would be noticed.
    AlignedFloatBuffer storage(1000, 5.0f);
    float* two[2];
    // 13 samples are rounded up to 16 for each channel, 32 in all. The return value is the number
    // of channels.
    EXPECT_EQ(AllocateChannelBuffers(13, storage, two), 2u);
    EXPECT_EQ(storage.size(), 32u);
    EXPECT_EQ(storage.capacity(), 32u) << "storage that held more is reallocated to the exact size";
    EXPECT_EQ(two[0], storage.data());
    // The second channel starts at the rounded length. 16 floats are 64 bytes, so it keeps the
    // 16-byte alignment of the first; an offset of 13 would not.
    EXPECT_EQ(two[1], storage.data() + 16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(storage.data()) % 16u, 0u);
    for (float v : storage)
        EXPECT_EQ(v, 0.0f);

    float* one[1];
    // Zero samples still report the channel, but the storage is empty, so there is nothing behind
    // the pointer to read.
    EXPECT_EQ(AllocateChannelBuffers(0, storage, one), 1u);
    EXPECT_EQ(storage.size(), 0u);
    EXPECT_EQ(RoundUpToMultipleOf4(16), 16u);
    EXPECT_EQ(RoundUpToMultipleOf4(17), 20u);
}

}  // namespace

namespace {

// Id 2700 is index 2700 - 2611 = 89 among the additional parameters, so 90 of them would have to
// exist. The message names that count, not the index.
TEST(ModuleTree, OutOfBoundsNameMessage)
{
    // The root of the engine: 2611 child ids and 71 additional parameters.
    EXPECT_EQ(Korvane::dsp::detail::ParamIdOutOfBoundsMessage(2700, 2611, 71),
              "ModuleContainer::GetParameterName: paramId 2700 out of bounds. Accessing 90 additional parameters "
              "but only 71 ModuleParam are initialized");
}

}  // namespace
