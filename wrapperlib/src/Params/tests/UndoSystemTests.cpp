// The undo history: merging, quiet windows, transactions, jumps across
// preset loads, unfinished changes and the bound on the history's length.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "wrapperlib/Params/UndoSystem.h"

namespace Korvane::WrapperLib {
namespace {

// Length of a millisecond in the nanoseconds that the test clock counts.
constexpr int64_t kMs = 1'000'000;

// A knob change: merges with a later change of the same knob, a no-op when
// it ends where it began. Writes the value into a shared model.
class KnobChange : public UndoableChange
{
public:
    // Only describes a change. The model is not written here, so whoever records it must already
    // have set the new value.
    KnobChange(std::vector<int>& model, int knob, int from, int to) : mModel(model), mKnob(knob), mFrom(from), mTo(to)
    {
        Rename();
    }
    bool Redo() override
    {
        mModel[static_cast<std::size_t>(mKnob)] = mTo;
        return true;
    }
    bool Undo() override
    {
        mModel[static_cast<std::size_t>(mKnob)] = mFrom;
        return true;
    }
    // Keeps the first start and takes over the later end, so 0 > 10 followed by 10 > 20 becomes 0
    // > 20. Another knob or another kind of change is refused and leaves this one as it was. The
    // name holds both values and must be rebuilt.
    bool TryMerge(const UndoableChange& later) override
    {
        const auto* k = dynamic_cast<const KnobChange*>(&later);
        if (k == nullptr || k->mKnob != mKnob)
            return false;
        mTo = k->mTo;
        Rename();
        return true;
    }
    // Becomes true through merging too: 0 > 30 merged with 30 > 0 ends where it began, and the
    // history may drop it.
    bool IsNoOp() const override { return mFrom == mTo; }

private:
    void Rename() { SetName("K" + std::to_string(mKnob) + " : " + std::to_string(mFrom) + " > " + std::to_string(mTo)); }
    std::vector<int>& mModel;
    int mKnob;
    int mFrom;
    int mTo;
};

// A preset load: swaps the whole model.
class LoadChange : public UndoableChange
{
public:
    // Holds full copies of the model from both sides of the load. Either one restores every knob
    // at once, which is what makes replaying the edits around it unnecessary.
    LoadChange(std::vector<int>& model, std::vector<int> before, std::vector<int> after)
        : mModel(model), mBefore(std::move(before)), mAfter(std::move(after))
    {
        SetName("Preset Load");
    }
    bool Redo() override
    {
        mModel = mAfter;
        ++redos;
        return true;
    }
    bool Undo() override
    {
        mModel = mBefore;
        ++undos;
        return true;
    }
    // Marks the change as one that restores the whole state, so a jump in the history can pass
    // over the edits it covers.
    bool IsPresetChange() const override { return true; }
    // Counts the runs, so a test can tell one replay from several that end in the same model.
    int redos = 0;
    int undos = 0;

private:
    std::vector<int>& mModel;
    std::vector<int> mBefore;
    std::vector<int> mAfter;
};

class UndoSystemTest : public ::testing::Test
{
protected:
    // Posted tasks are only queued and time stands still until a test moves it, so retries and
    // time windows run without real waiting and give the same result on each run.
    UndoSystemTest() : mUndo([this](std::function<void()> task) { mTasks.push_back(std::move(task)); },
                             [this] { return mNow; })
    {
    }

    // Sets a knob as an edit would and records it.
    void Edit(int knob, int to)
    {
        // The old value has to be read before it is overwritten, or an undo would have nothing to
        // return to.
        const int from = mModel[static_cast<std::size_t>(knob)];
        mModel[static_cast<std::size_t>(knob)] = to;
        mUndo.AddChange(std::make_unique<KnobChange>(mModel, knob, from, to));
    }
    void Later(int64_t ms) { mNow += ms * kMs; }
    void RunTasks()
    {
        while (!mTasks.empty())
        {
            // The task is taken out of the queue before it runs, because it may post another one.
            // The loop goes on until no task is left, follow-ups included.
            auto task = std::move(mTasks.front());
            mTasks.pop_front();
            task();
        }
    }

    int64_t mNow = 100'000 * kMs;
    std::deque<std::function<void()>> mTasks;
    std::vector<int> mModel = std::vector<int>(4, 0);
    // Declared last and so destroyed first: the recorded changes refer to mModel, and the two
    // functions given to the constructor use mTasks and mNow.
    UndoSystem mUndo;
};

TEST_F(UndoSystemTest, EditsWithin120msMergeAndAReturnToTheStartIsPruned)
{
    Edit(0, 10);
    Later(50);
    Edit(0, 20);
    Later(50);
    Edit(0, 30);
    ASSERT_EQ(mUndo.GetTransactionCount(), 1);
    EXPECT_EQ(mUndo.GetTransactionName(1), "K0 : 0 > 30");
    // This edit comes 150 ms after the first but only 50 ms after the last, and it still merges,
    // so the window is measured from the latest change.
    Later(50);
    Edit(0, 0);  // back to where the merged change began
    EXPECT_EQ(mUndo.GetTransactionCount(), 0);
    EXPECT_EQ(mUndo.GetCurrentIndex(), 0);

    // 120 ms or more apart: separate entries.
    Later(500);
    Edit(1, 5);
    // Exactly 120 ms is already outside the merge window.
    Later(120);
    Edit(1, 6);
    EXPECT_EQ(mUndo.GetTransactionCount(), 2);
}

TEST_F(UndoSystemTest, EmptiedTransactionWaitsForTheOpenEditToEnd)
{
    mUndo.OnBeginEdit(7);
    Edit(0, 10);
    Later(50);
    Edit(0, 0);
    // The change is gone, yet its transaction stays under a placeholder name while gesture 7 is
    // open, since the gesture may still add changes.
    EXPECT_EQ(mUndo.GetTransactionCount(), 1);
    EXPECT_EQ(mUndo.GetTransactionName(1), "<Empty Transaction>");
    mUndo.OnEndEdit(7);
    EXPECT_EQ(mUndo.GetTransactionCount(), 0);
}

TEST_F(UndoSystemTest, EditDuringAnotherGestureJoinsUnlessANewGestureBegan)
{
    mUndo.OnBeginEdit(1);
    Edit(1, 1);
    Later(500);
    Edit(2, 2);  // the gesture of knob 1 is still open, nothing began since
    // 500 ms would normally start a new entry; the open gesture is what joins the two knobs.
    EXPECT_EQ(mUndo.GetTransactionCount(), 1);
    EXPECT_EQ(mUndo.GetTransactionName(1), "K1 : 0 > 1 | K2 : 0 > 2");
    mUndo.OnEndEdit(1);
    Later(500);
    mUndo.OnBeginEdit(3);  // a new gesture
    Edit(3, 3);
    EXPECT_EQ(mUndo.GetTransactionCount(), 2);
    mUndo.OnEndEdit(3);
}

struct WindowCase
{
    const char* what;
    std::function<void(UndoSystem&)> before;
    int64_t waitMs;
    bool recorded;
};

// Recording stays off for 3 s after a clear and for 120 ms after an undo. Both limits are tested
// from each side, and in both cases the limit itself already records.
TEST_F(UndoSystemTest, QuietWindowsAfterClearAndAfterSteps)
{
    const std::vector<WindowCase> cases = {
        {"just after a clear", [](UndoSystem& u) { u.Clear(); }, 100, false},
        {"2.9 s after a clear", [](UndoSystem& u) { u.Clear(); }, 2900, false},
        {"3 s after a clear", [](UndoSystem& u) { u.Clear(); }, 3000, true},
        {"100 ms after an undo", [](UndoSystem& u) { u.Undo(); }, 100, false},
        {"119 ms after an undo", [](UndoSystem& u) { u.Undo(); }, 119, false},
        {"120 ms after an undo", [](UndoSystem& u) { u.Undo(); }, 120, true},
        {"while disabled", [](UndoSystem& u) { u.SetEnabled(false); }, 500, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mUndo.SetEnabled(true);
        // Every case starts from an empty history. The 5 s that follow leave the clear window, so
        // the first edit is recorded and an undo has something to step back over.
        mUndo.Clear();
        Later(5000);
        Edit(0, static_cast<int>(mNow / kMs % 1000) + 1);
        Later(500);
        c.before(mUndo);
        // Clear and Undo lower the index themselves, so it is read after the action; a higher
        // index later can only come from the second edit.
        const int after = mUndo.GetCurrentIndex();
        Later(c.waitMs);
        Edit(1, static_cast<int>(mNow / kMs % 1000) + 1);
        EXPECT_EQ(mUndo.GetCurrentIndex() > after, c.recorded);
    }
}

TEST_F(UndoSystemTest, RecordingAfterAnUndoDropsTheRedoBranch)
{
    Edit(0, 1);
    Later(500);
    Edit(0, 2);
    Later(500);
    Edit(0, 3);
    Later(500);
    mUndo.Undo();
    mUndo.Undo();
    EXPECT_EQ(mModel[0], 1);
    EXPECT_TRUE(mUndo.CanRedo());
    Later(500);
    // Recorded at index 1 of 3, so entries 2 and 3 are dropped and this one becomes the new entry
    // 2.
    Edit(1, 9);
    EXPECT_FALSE(mUndo.CanRedo());
    EXPECT_EQ(mUndo.GetTransactionCount(), 2);
    EXPECT_EQ(mUndo.GetTransactionName(2), "K1 : 0 > 9");
    mUndo.Undo();
    mUndo.Undo();
    EXPECT_EQ(mModel, (std::vector<int>{0, 0, 0, 0}));
    mUndo.GoTo(2);
    EXPECT_EQ(mModel, (std::vector<int>{1, 9, 0, 0}));
}

TEST_F(UndoSystemTest, UndoAcrossAPresetLoadDoesNotReplayTheLaterEdits)
{
    Edit(0, 1);
    Later(500);
    // Must be built before the model is overwritten below, because its second argument copies the
    // state that an undo will bring back.
    auto load = std::make_unique<LoadChange>(mModel, mModel, std::vector<int>{5, 5, 5, 5});
    LoadChange* loadPtr = load.get();
    mModel = {5, 5, 5, 5};
    mUndo.AddChange(std::move(load));
    Later(500);
    // Later edits that would throw if replayed on the way back.
    int laterUndos = 0;
    // The undo function both counts and reports success, so a replay would go through unnoticed
    // except for the count.
    mUndo.AddLambdaChange([] { return true; }, [&laterUndos] { return ++laterUndos > 0; }, "after 1");
    Later(500);
    mUndo.AddLambdaChange([] { return true; }, [&laterUndos] { return ++laterUndos > 0; }, "after 2");
    ASSERT_EQ(mUndo.GetCurrentIndex(), 4);

    // Goes from entry 4 back to 1, across the load at entry 2. Undoing the load alone gives the
    // right model, so the undo functions of entries 3 and 4 must not run.
    mUndo.GoTo(1);
    EXPECT_EQ(laterUndos, 0);
    EXPECT_EQ(loadPtr->undos, 1);
    EXPECT_EQ(mModel, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(mUndo.GetCurrentIndex(), 1);

    // Redo to the end: the load runs again, the later lambdas run once each.
    mUndo.GoTo(4);
    EXPECT_EQ(loadPtr->redos, 1);
    EXPECT_EQ(mModel, (std::vector<int>{5, 5, 5, 5}));
    EXPECT_EQ(mUndo.GetCurrentIndex(), 4);
    EXPECT_FALSE(mUndo.IsBusy());
}

TEST_F(UndoSystemTest, RedoPastAPresetLoadSkipsTheEditsBeforeIt)
{
    int skippedRedos = 0;
    mUndo.AddLambdaChange([&skippedRedos] { return ++skippedRedos > 0; }, [] { return true; }, "before");
    Later(500);
    mUndo.AddChange(std::make_unique<LoadChange>(mModel, mModel, std::vector<int>{7, 7, 7, 7}));
    Later(500);
    mUndo.GoTo(0);
    EXPECT_EQ(mModel, (std::vector<int>{0, 0, 0, 0}));
    // The load at entry 2 sets every knob, so the redo of entry 1 is left out.
    mUndo.GoTo(2);
    EXPECT_EQ(skippedRedos, 0);  // the load restores everything before it
    EXPECT_EQ(mModel, (std::vector<int>{7, 7, 7, 7}));
}

TEST_F(UndoSystemTest, NamesOfEntries)
{
    EXPECT_EQ(mUndo.GetTransactionName(0), "Initial State");
    // The change follows 100 ms later, inside the 120 ms for which a waiting name stays valid.
    mUndo.SetNextTransactionName("Sequencer Regen");
    Later(100);
    Edit(0, 1);
    Edit(1, 1);  // same moment: joins the named transaction
    EXPECT_EQ(mUndo.GetTransactionName(1), "Sequencer Regen");
    // Changes of two knobs do not merge into one, so the transaction holds both. Names count from
    // 1, with 0 for the initial state, while GetTransaction counts from 0.
    EXPECT_EQ(mUndo.GetTransaction(0).changes.size(), 2u);

    // Announced more than 120 ms before the change: dropped.
    Later(500);
    mUndo.SetNextTransactionName("Stale");
    EXPECT_TRUE(mUndo.HasPendingName());
    Later(130);
    EXPECT_FALSE(mUndo.HasPendingName());
    Edit(2, 1);
    EXPECT_EQ(mUndo.GetTransactionName(2), "K2 : 0 > 1");
    // An index past the last entry gives an empty name.
    EXPECT_EQ(mUndo.GetTransactionName(3), "");
}

TEST_F(UndoSystemTest, ExplicitTransactionOrder)
{
    std::vector<std::string> calls;
    auto add = [&](const std::string& n) {
        // The functions run long after add has returned, so they keep their own copy of the name;
        // the list they write to lives as long as the test.
        mUndo.AddLambdaChange([&calls, n] { calls.push_back("r" + n); return true; },
                              [&calls, n] { calls.push_back("u" + n); return true; }, n);
    };
    // The false turns off reversal, so an undo runs the changes in the order they were recorded.
    mUndo.BeginTransaction("Convert", false);
    add("1");
    // Well past the merge window; only the explicit transaction keeps the three changes together.
    Later(500);
    add("2");
    Later(500);
    add("3");
    mUndo.EndTransaction(false);
    Later(500);
    ASSERT_EQ(mUndo.GetTransactionCount(), 1);
    EXPECT_EQ(mUndo.GetTransactionName(1), "Convert");
    mUndo.Undo();
    mUndo.Redo();
    EXPECT_EQ(calls, (std::vector<std::string>{"u1", "u2", "u3", "r1", "r2", "r3"}));

    // Changes merged outside a transaction undo last-to-first.
    calls.clear();
    Later(500);
    add("a");
    add("b");
    Later(500);
    ASSERT_EQ(mUndo.GetTransactionName(2), "a | b");
    mUndo.Undo();
    EXPECT_EQ(calls, (std::vector<std::string>{"ub", "ua"}));

    // An opened transaction keeps the order flag of the last explicit one.
    calls.clear();
    Later(500);
    // No order is given here. The false passed to "Convert" still applies, although the merged
    // entry in between was undone in reverse.
    mUndo.OpenTransaction();
    add("c");
    Later(500);
    add("d");
    mUndo.EndTransaction(false);
    Later(500);
    mUndo.Undo();
    EXPECT_EQ(calls, (std::vector<std::string>{"uc", "ud"}));
}

TEST_F(UndoSystemTest, UnfinishedChangeHoldsTheJumpUntilThePostedRetry)
{
    int tries = 0;
    // An undo that returns false is unfinished and is tried again; this one succeeds on its third
    // call.
    mUndo.AddLambdaChange([] { return true; }, [&tries] { return ++tries >= 3; }, "slow");
    Later(500);
    Edit(0, 4);
    Later(500);
    mUndo.GoTo(0);
    EXPECT_TRUE(mUndo.IsBusy());
    // The knob edit at entry 2 is already undone, and the jump stands at entry 1 until its undo
    // succeeds.
    EXPECT_EQ(mUndo.GetCurrentIndex(), 1);
    mUndo.GoTo(2);  // ignored while busy
    Later(500);
    Edit(3, 3);     // not recorded while busy
    // The first try ran inside GoTo; the two that remain come from posted tasks, each retry queued
    // by the one before it.
    RunTasks();
    EXPECT_EQ(tries, 3);
    EXPECT_FALSE(mUndo.IsBusy());
    EXPECT_EQ(mUndo.GetCurrentIndex(), 0);
    // Still the two original entries, so the edit made while busy was not added.
    EXPECT_EQ(mUndo.GetTransactionCount(), 2);
}

TEST_F(UndoSystemTest, GoToOutOfRangeDoesNothingAndEmptyActionThrows)
{
    Edit(0, 1);
    mUndo.GoTo(2);
    mUndo.GoTo(-1);
    EXPECT_EQ(mUndo.GetCurrentIndex(), 1);
    Later(500);
    // A missing function is accepted when the change is recorded and shows only when it is called:
    // the undo works, and the redo throws from the empty std::function.
    mUndo.AddLambdaChange({}, [] { return true; }, "no redo");
    Later(500);
    mUndo.Undo();
    EXPECT_THROW(mUndo.Redo(), std::bad_function_call);
}

TEST_F(UndoSystemTest, HistoryIsBoundedAndDropsTheOldest)
{
    const int total = UndoSystem::kMaxTransactions + 37;
    for (int i = 1; i <= total; ++i)
    {
        Edit(0, i);
        // 200 ms lies outside the merge window, so each edit becomes an entry of its own.
        Later(200);
    }
    EXPECT_EQ(mUndo.GetTransactionCount(), UndoSystem::kMaxTransactions);
    EXPECT_EQ(mUndo.GetCurrentIndex(), UndoSystem::kMaxTransactions);
    // 37 entries too many were recorded, so the edits up to 36 > 37 are gone and the oldest one
    // left starts at 37.
    EXPECT_EQ(mUndo.GetTransactionName(1), "K0 : 37 > 38");
    EXPECT_EQ(mUndo.GetTransactionName(UndoSystem::kMaxTransactions),
              "K0 : " + std::to_string(total - 1) + " > " + std::to_string(total));
    mUndo.GoTo(0);
    EXPECT_EQ(mModel[0], 37);  // the oldest reachable state

    // Bounded also when recording after an undo.
    mUndo.GoTo(UndoSystem::kMaxTransactions);
    Later(500);
    Edit(1, 1);
    EXPECT_EQ(mUndo.GetTransactionCount(), UndoSystem::kMaxTransactions);
    // One more entry pushes out another old one, so count and index both stay at the limit.
    EXPECT_EQ(mUndo.GetCurrentIndex(), UndoSystem::kMaxTransactions);
}

TEST_F(UndoSystemTest, ListenersHearEveryHistoryChange)
{
    struct Counter : JuceKorvaneLib::IUndoSystem::Listener
    {
        int calls = 0;
        void OnUndoSystemChanged() override { ++calls; }
    } counter;
    mUndo.AddListener(&counter);
    Edit(0, 1);
    EXPECT_EQ(counter.calls, 1);
    Later(500);
    mUndo.Undo();
    EXPECT_EQ(counter.calls, 2);
    mUndo.Clear();
    EXPECT_EQ(counter.calls, 3);
    // The counter is a local that dies before the fixture's history, so it has to be taken off the
    // list first.
    mUndo.RemoveListener(&counter);
    // Leaves the clear window, so the edit below is recorded and only the removal keeps the count
    // at 3.
    Later(5000);
    Edit(0, 2);
    EXPECT_EQ(counter.calls, 3);
}

TEST_F(UndoSystemTest, WouldOpenNewTransactionAndSetTransactionOrder)
{
    EXPECT_TRUE(mUndo.WouldOpenNewTransaction());
    Edit(0, 1);
    // No time has passed since the edit, so a further change would join its transaction.
    EXPECT_FALSE(mUndo.WouldOpenNewTransaction());  // would merge
    Later(200);
    EXPECT_TRUE(mUndo.WouldOpenNewTransaction());
    mUndo.SetTransactionOrder(false);  // applies to the last transaction
    EXPECT_FALSE(mUndo.GetTransaction(0).reverseOrder);
    mUndo.Clear();
    // A change made now would not be recorded at all, so it would not open a transaction either.
    EXPECT_FALSE(mUndo.WouldOpenNewTransaction());  // inside the clear window
}

} // namespace
} // namespace Korvane::WrapperLib
