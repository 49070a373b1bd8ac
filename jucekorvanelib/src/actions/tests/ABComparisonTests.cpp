// The A/B comparison: both states, the switch and the copy, and their undo
// steps in the real undo history.
#include <gtest/gtest.h>

#include "ABTestSupport.h"
#include "wrapperlib/Params/UndoSystem.h"
#include "jucekorvanelib/actions/ABComparison.h"

namespace ABTest {
namespace {

// As ints these are negative: 0x80000000 becomes -2147483648 and 0x80000001 one more, so ordered
// by id they come before parameter 0.
constexpr int kInternalA = static_cast<int>(0x80000000u);
constexpr int kInternalB = static_cast<int>(0x80000001u);
constexpr int kABView = 100;

class ABComparisonTest : public ABFixture
{
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        model.Add(0, "Cutoff").defaultValue = 0.5f;
        // Differs from the default of 0.5, so a value restored from a state can't be mistaken for
        // a reset.
        model.Get(0).value = 0.25f;
        FakeParam& mode = model.Add(1, "Mode");
        mode.items = {"A", "B", "C"};
        FakeParam& wave = model.Add(2, "Wave");
        wave.data = true;
        wave.dataSize = 16;
        // Three letters and 13 zero bytes fill the 16-byte block that SetBytes would also pad to.
        wave.bytes = std::string("saw").append(13, '\0');
        model.Add(3, "Meter").excluded = true;
        model.Add(kInternalA, "IntA").value = 0.75f;
        model.Add(kInternalB, "IntB");
        model.Add(kABView, "ABView");
        // These two names have no parameter of their own; they resolve to the ids of Meter and
        // IntB and mark where each range ends.
        model.ids["LastVSTParam"] = 3;
        model.ids["LastInternalParam"] = kInternalB;
        clock = 1'000'000'000'000;
        // The clock is read through the fixture on each call, so tests move time by changing the
        // member.
        undo = std::make_unique<Korvane::WrapperLib::UndoSystem>(
            Korvane::WrapperLib::UndoSystem::TaskPoster{}, [this] { return clock; });
    }
    void TearDown() override
    {
        ABFixture::TearDown();
        // The builder's shared data may have been given a pointer to this history, so it is
        // released after the base teardown.
        undo.reset();
    }
    ABComparison* BuildAB(bool withUndo)
    {
        // Has to come before the build, which itself records the first "Duplicate A / B" step.
        if (withUndo)
            builder->GetShared().mUndoSystem = undo.get();
        EXPECT_TRUE(BuildWith("", "<abcomparison title=\"ab\">" + Params({"LastVSTParam", "LastInternalParam", "ABView"}) +
                                      "</abcomparison>"))
            << Message();
        return Action<ABComparison>("ab");
    }
    // Leaves the undo history's merge and quiet windows behind.
    void Later() { clock += 1'000'000'000; }
    std::vector<float> Values() const
    {
        return {model.params.at(0).value, model.params.at(1).value, model.params.at(kInternalA).value,
                model.params.at(kInternalB).value};
    }

    int64_t clock = 0;
    std::unique_ptr<Korvane::WrapperLib::UndoSystem> undo;
};

TEST_F(ABComparisonTest, MissingRoleParameterFailsTheBuild)
{
    // Each list leaves out one role: the first LastVSTParam, the second LastInternalParam, the
    // third ABView.
    const std::vector<std::vector<std::string>> lists = {
        {"LastInternalParam", "ABView"}, {"LastVSTParam", "ABView"}, {"LastVSTParam", "LastInternalParam"}};
    for (const auto& list : lists) {
        NewABBuilder();
        EXPECT_FALSE(BuildWith("", "<abcomparison title=\"ab\">" + Params(list) + "</abcomparison>")) << list[0];
        EXPECT_EQ("[AB Comparison] last VST, last Internal, AB View, and preset loading params must be defined.",
                  Message());
    }
}

TEST_F(ABComparisonTest, ComparesVstAndInternalRangesWithoutExcludedOrDataValues)
{
    ABComparison* ab = BuildAB(false);
    ASSERT_NE(nullptr, ab);
    // The ids come out in ascending order with the negative internal ones first; the view
    // parameter 100 lies outside both ranges.
    std::vector<int> ids;
    for (const auto& [id, value] : ab->GetStateA())
        ids.push_back(id);
    // The data parameter 2 is compared through its bytes, 3 is excluded.
    EXPECT_EQ((std::vector<int>{kInternalA, kInternalB, 0, 1}), ids);
    EXPECT_EQ(kABView, ab->GetABViewParamId());
    // The build copies A into B, so both start equal.
    EXPECT_EQ(ab->GetStateA(), ab->GetStateB());
}

TEST_F(ABComparisonTest, SwitchingTwiceRestoresEveryValueAndKeepsB)
{
    ABComparison* ab = BuildAB(false);
    ASSERT_NE(nullptr, ab);
    // Taken before the edits, this is what B has held since the build.
    const std::vector<float> stateB = Values();
    std::vector<int> emitted;
    ab->mStartSwitchingStates.connect([&](int v) { emitted.push_back(v); });

    model.Set(0, 0.9f);
    model.Set(1, 1.0f);
    model.Set(kInternalB, 0.3f);
    model.SetBytes(2, "square");
    const std::vector<float> stateA = Values();
    // IntA stays at 0.75 in both states, so a raised count would reveal a needless write.
    const int internalAWrites = model.Get(kInternalA).writes;

    ASSERT_TRUE(Invoke<void()>(*ab, "SwitchStates"));
    EXPECT_EQ(stateB, Values());
    // The block is padded with zero bytes, so only the leading letters are compared.
    EXPECT_EQ(std::string("saw"), model.Get(2).bytes.substr(0, 3));
    EXPECT_EQ((std::vector<int>{1, 0}), emitted);
    // Equal in A and B: not written.
    EXPECT_EQ(internalAWrites, model.Get(kInternalA).writes);

    ASSERT_TRUE(Invoke<void()>(*ab, "SwitchStates"));
    EXPECT_EQ(stateA, Values());
    EXPECT_EQ(std::string("square"), model.Get(2).bytes.substr(0, 6));
    // After two switches Cutoff is 0.9 again and B still has 0.25.
    EXPECT_EQ(0.25f, ab->GetStateB().at(0));
}

TEST_F(ABComparisonTest, DuplicateCopiesAIntoBWithoutWritingParameters)
{
    ABComparison* ab = BuildAB(false);
    ASSERT_NE(nullptr, ab);
    model.Set(0, 0.6f);
    model.SetBytes(2, "noise");
    // Duplicating changes only what B stores, so the write count has to stay where the edit left
    // it.
    const int writes = model.Get(0).writes;
    ASSERT_TRUE(Invoke<void()>(*ab, "DuplicateState"));
    EXPECT_EQ(writes, model.Get(0).writes);
    EXPECT_EQ(0.6f, ab->GetStateB().at(0));
    // Moving A away from the copy shows that the following switch loads 0.6 and "noise" from B,
    // not from the current values.
    model.Set(0, 0.1f);
    model.SetBytes(2, "sine");
    ab->SwitchStates();
    EXPECT_EQ(0.6f, model.Get(0).value);
    EXPECT_EQ(std::string("noise"), model.Get(2).bytes.substr(0, 5));
}

TEST_F(ABComparisonTest, UndoOfSwitchSwitchesBackAndFlipsTheView)
{
    ABComparison* ab = BuildAB(true);
    ASSERT_NE(nullptr, ab);
    ASSERT_EQ(1, undo->GetTransactionCount());
    EXPECT_EQ("Duplicate A / B", undo->GetTransactionName(1));
    Later();
    model.Set(0, 0.9f);
    const std::vector<float> stateA = Values();
    // The test sets the view parameter itself; undo then has to turn 1 into 0, and redo 0 into 1.
    model.Set(kABView, 1.0f);
    Later();
    ab->SwitchStates();
    EXPECT_TRUE(undo->IsEnabled());
    ASSERT_EQ(2, undo->GetTransactionCount());
    EXPECT_EQ("Switch A / B", undo->GetTransactionName(2));
    EXPECT_EQ(0.25f, model.Get(0).value);

    Later();
    undo->Undo();
    EXPECT_EQ(stateA, Values());
    EXPECT_EQ(0.0f, model.Get(kABView).value);
    EXPECT_EQ(2, undo->GetTransactionCount()) << "undoing adds no change";

    Later();
    undo->Redo();
    EXPECT_EQ(0.25f, model.Get(0).value);
    EXPECT_EQ(1.0f, model.Get(kABView).value);
}

TEST_F(ABComparisonTest, UndoOfDuplicateRestoresTheStoredStateOnly)
{
    ABComparison* ab = BuildAB(true);
    ASSERT_NE(nullptr, ab);
    Later();
    model.Set(0, 0.8f);
    model.SetBytes(2, "pulse");
    Later();
    ab->DuplicateState();
    ASSERT_EQ(2, undo->GetTransactionCount());
    EXPECT_EQ("Duplicate A / B", undo->GetTransactionName(2));
    // Undoing a copy must not write parameters: Cutoff stays at 0.8 with the same count while B
    // goes from 0.8 back to 0.25.
    const int writes = model.Get(0).writes;

    Later();
    undo->Undo();
    EXPECT_EQ(writes, model.Get(0).writes);
    EXPECT_EQ(0.8f, model.Get(0).value);
    EXPECT_EQ(0.25f, ab->GetStateB().at(0));
    // B holds the bytes from before the copy again.
    Later();
    ab->SwitchStates();
    EXPECT_EQ(0.25f, model.Get(0).value);
    EXPECT_EQ(std::string("saw"), model.Get(2).bytes.substr(0, 3));
}

TEST_F(ABComparisonTest, UndoStepsOutlivingTheEditorDoNothing)
{
    BuildAB(true);
    Later();
    Action<ABComparison>("ab")->SwitchStates();
    NewABBuilder();  // the editor closes; the history stays
    Later();
    undo->Undo();
    // The step is still consumed, from index 2 to 1, although the builder it was made under is
    // gone.
    EXPECT_EQ(1, undo->GetCurrentIndex());
    EXPECT_EQ(0.25f, model.Get(0).value);
}

}  // namespace
}  // namespace ABTest
