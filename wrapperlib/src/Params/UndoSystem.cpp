/*
 * Records changes into a linear history and walks it in both directions. AddChange checks whether
 * changes are accepted at this moment, then either merges into the newest transaction or cuts off
 * the redo part and appends a new one. Undo, Redo and GoTo lead to Step, which does the walking
 * and, when a change reports that it is unfinished, posts itself to go on later while mBusy keeps
 * new changes and jumps out. mCurrentIndex counts the applied transactions, so the entry before it
 * is undone next and the entry at it is redone next.
 */
#include "wrapperlib/Params/UndoSystem.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Korvane::WrapperLib {

namespace {
// A time that lies outside every window.
constexpr int64_t kNever = std::numeric_limits<int64_t>::min() / 2;

// The steady clock never runs backwards, so adjusting the system time cannot stretch or shorten
// the windows.
int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

bool UndoableChange::TryMerge(const UndoableChange&) { return false; }
bool UndoableChange::IsNoOp() const { return false; }

LambdaUndoableChange::LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string name)
    : mRedo(std::move(redo)), mUndo(std::move(undo))
{
    SetName(std::move(name));
}

// The times start at kNever instead of the 0 of their declarations. With 0, a clock that starts
// near zero would find itself inside the 3 s window after a clear, and the first changes would be
// discarded.
UndoSystem::UndoSystem(TaskPoster poster, Clock clock) : mPoster(std::move(poster))
{
    SetClock(std::move(clock));
    mLastChangeTime = kNever;
    mLastStepTime = kNever;
    mStoredNameTime = kNever;
    mResetTime = kNever;
}

// A continuation still waiting in the message loop holds only a weak reference to this flag, so it
// does nothing once the object is gone.
UndoSystem::~UndoSystem() { *mAlive = false; }

// An empty clock selects the steady clock, so Now() has a function to call.
void UndoSystem::SetClock(Clock clock) { mClock = clock ? std::move(clock) : Clock(&SteadyNow); }

// The bound is exclusive: exactly 120 ms is already outside. Near 120,000,000 a float moves in
// steps of 8, so a difference of 119,999,997 ns rounds up to the window and also counts as
// outside.
bool UndoSystem::Within(int64_t now, int64_t then, int64_t window)
{
    if (then == kNever)
        return false;
    // The short window is compared in single precision, as the history
    // display's timing always was.
    if (window == kStepWindowNs)
        return static_cast<float>(now - then) < static_cast<float>(window);
    return now - then < window;
}

// Rejects changes while a jump is running, while disabled, for 120 ms after the last undo or redo
// step and for 3 s after Clear. AddChange then drops the change without a trace.
bool UndoSystem::AcceptsChangeNow(int64_t now) const
{
    return !mBusy && mEnabled && !Within(now, mLastStepTime, kStepWindowNs) && !Within(now, mResetTime, kClearWindowNs);
}

// Merging needs an applied newest entry with nothing left to redo, so the target is the last one
// in the history. The first change of a gesture opens its own entry unless another change was
// recent; later ones join it however slowly they come, because AddChange has cleared
// mGestureStarted.
bool UndoSystem::WouldMerge(int64_t now) const
{
    if (!CanUndo() || CanRedo() || mForceNewTransaction)
        return false;
    const bool recent = Within(now, mLastChangeTime, kStepWindowNs);
    return mInTransaction || recent || (!mOpenEdits.empty() && !mGestureStarted);
}

// Lambda changes inherit the refusing TryMerge, so inside a transaction each one is kept
// separately.
void UndoSystem::AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name)
{
    AddChange(std::make_unique<LambdaUndoableChange>(std::move(redo), std::move(undo), name));
}

void UndoSystem::AddChange(std::unique_ptr<UndoableChange> change)
{
    if (!change)
        return;
    const int64_t now = Now();
    if (!AcceptsChangeNow(now))
        return;
    // Must be decided before mLastChangeTime is overwritten, or each change would look recent to
    // itself and merge.
    const bool merge = WouldMerge(now);
    mLastChangeTime = now;
    // A name set in advance splits off a new entry even where merging was possible. The name is
    // used up by the next accepted change, and an expired one is dropped without effect.
    if (mStoredNameSet && Within(now, mStoredNameTime, kStepWindowNs))
    {
        mForceNewTransaction = true;
        mPendingName = mStoredName;
    }
    mStoredNameSet = false;
    // The stored-name rule may have forced a new transaction after the test.
    if (merge && !mForceNewTransaction)
    {
        AddToTransaction(*mHistory[static_cast<std::size_t>(mCurrentIndex - 1)], std::move(change));
    }
    else
    {
        // Drops the entries that could still be redone. With 5 entries and index 3, entries 3 and
        // 4 go, the new one becomes the fourth and the index becomes 4.
        mHistory.resize(static_cast<std::size_t>(mCurrentIndex));
        auto transaction = std::make_unique<UndoTransaction>();
        transaction->name = mPendingName;
        transaction->reverseOrder = mInTransaction ? mTransactionOrder : true;
        AddToTransaction(*transaction, std::move(change));
        mHistory.push_back(std::move(transaction));
        mCurrentIndex = static_cast<int32_t>(mHistory.size());
        mForceNewTransaction = false;
        mPendingName.clear();
        // Runs after the index was set, since it lowers the index by the number of dropped
        // entries: 101 entries become 100 and index 101 becomes 100.
        DropOldestBeyondLimit();
    }
    mGestureStarted = false;
    PruneEmptyTransactions();
    NotifyListeners();
}

// Offers the change to the existing ones from newest to oldest, and the first that accepts absorbs
// it. If the merged result does nothing it is removed, which can leave the transaction empty until
// PruneEmptyTransactions runs.
void UndoSystem::AddToTransaction(UndoTransaction& transaction, std::unique_ptr<UndoableChange> change)
{
    auto& changes = transaction.changes;
    bool absorbed = false;
    for (std::size_t i = changes.size(); i-- > 0;)
    {
        if (changes[i]->TryMerge(*change))
        {
            absorbed = true;
            if (changes[i]->IsNoOp())
                changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (!absorbed)
        changes.push_back(std::move(change));
    // Recorded changes count as already carried out, so the whole transaction is marked applied.
    transaction.applied = static_cast<int32_t>(changes.size());
}

void UndoSystem::DropOldestBeyondLimit()
{
    const auto limit = static_cast<std::size_t>(kMaxTransactions);
    if (mHistory.size() <= limit)
        return;
    const std::size_t drop = mHistory.size() - limit;
    mHistory.erase(mHistory.begin(), mHistory.begin() + static_cast<std::ptrdiff_t>(drop));
    mCurrentIndex = std::max(0, mCurrentIndex - static_cast<int32_t>(drop));
}

void UndoSystem::OnBeginEdit(uint32_t id)
{
    if (mOpenEdits.empty())
        mGestureStarted = true;
    mOpenEdits.insert(id);
}

// If the gesture recorded a change, the merge window is restarted at the release, so a change
// arriving within 120 ms afterwards can still join it.
void UndoSystem::OnEndEdit(uint32_t id)
{
    mOpenEdits.erase(id);
    if (!mGestureStarted)
        mLastChangeTime = Now();
    PruneEmptyTransactions();
}

// Waits until no edit is open, so that a transaction emptied in the middle of a gesture can still
// take the next change. Only empty entries below the index lower it: with index 3 and entries 1
// and 3 empty, it becomes 2.
void UndoSystem::PruneEmptyTransactions()
{
    if (!mOpenEdits.empty())
        return;
    int32_t emptyBelowCurrent = 0;
    for (int32_t i = 0; i < mCurrentIndex && i < static_cast<int32_t>(mHistory.size()); ++i)
        if (mHistory[static_cast<std::size_t>(i)]->changes.empty())
            ++emptyBelowCurrent;
    const std::size_t before = mHistory.size();
    std::erase_if(mHistory, [](const std::unique_ptr<UndoTransaction>& t) { return t->changes.empty(); });
    mCurrentIndex -= emptyBelowCurrent;
    if (mHistory.size() != before)
        NotifyListeners();
}

void UndoSystem::NotifyListeners()
{
    // A listener may remove itself while it is told.
    const std::set<Listener*> listeners = mListeners;
    // Walks a copy but checks the live set before each call, so a listener removed by an earlier
    // one is not called through a stale pointer.
    for (Listener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnUndoSystemChanged();
}

// The index is that of a state, not of an entry: 0 is the state before any transaction and n the
// state after entry n - 1. Unnamed entries show the names of their changes joined by " | ".
std::string UndoSystem::GetTransactionName(int index) const
{
    if (index == 0)
        return "Initial State";
    if (index < 0 || index > static_cast<int>(mHistory.size()))
        return {};
    const UndoTransaction& t = *mHistory[static_cast<std::size_t>(index - 1)];
    if (!t.name.empty())
        return t.name;
    if (t.changes.empty())
        return "<Empty Transaction>";
    std::string joined;
    for (const auto& change : t.changes)
    {
        if (!joined.empty())
            joined += " | ";
        joined += change->GetName();
    }
    return joined;
}

void UndoSystem::Undo()
{
    if (CanUndo())
        GoTo(mCurrentIndex - 1);
}

void UndoSystem::Redo()
{
    if (CanRedo())
        GoTo(mCurrentIndex + 1);
}

void UndoSystem::Clear()
{
    mBusy = true;
    mHistory.clear();
    mCurrentIndex = 0;
    // Starts the 3 s window in which AcceptsChangeNow refuses new changes.
    mResetTime = Now();
    mBusy = false;
    NotifyListeners();
}

// The index is the number of transactions that shall be applied, from 0 to the history size. A
// request during an unfinished jump is ignored.
void UndoSystem::GoTo(int index)
{
    if (index < 0 || index > static_cast<int>(mHistory.size()) || mBusy)
        return;
    mTargetIndex = index;
    mBusy = true;
    Step();
}

void UndoSystem::Step()
{
    auto postAgain = [this] {
        if (!mPoster)
            return;  // without a message loop the jump stays held at the unfinished change
        std::weak_ptr<bool> alive = mAlive;
        mPoster([this, alive] {
            if (auto a = alive.lock(); a && *a)
                Step();
        });
    };
    auto hasPreset = [](const UndoTransaction& t) {
        return std::any_of(t.changes.begin(), t.changes.end(),
                           [](const auto& c) { return c->IsPresetChange(); });
    };

    if (mTargetIndex < mCurrentIndex)
    {
        // A preset load restores everything after it: start undoing there.
        for (int32_t i = mTargetIndex; i < mCurrentIndex; ++i)
        {
            UndoTransaction& t = *mHistory[static_cast<std::size_t>(i)];
            if (!hasPreset(t))
                continue;
            const auto size = static_cast<int32_t>(t.changes.size());
            int32_t first = 0;
            while (!t.changes[static_cast<std::size_t>(first)]->IsPresetChange())
                ++first;
            int32_t last = size - 1;
            while (!t.changes[static_cast<std::size_t>(last)]->IsPresetChange())
                --last;
            // Positions the undo on the preset change itself. For three changes with the preset in
            // the middle both orders give 2: last-to-first then undoes 1 and 0, first-to-last
            // undoes 1 and 2.
            t.applied = t.reverseOrder ? first + 1 : size - last;
            // Later entries are marked undone without running them, so that a later redo starts
            // them from their first change.
            for (int32_t j = i + 1; j < mCurrentIndex; ++j)
                mHistory[static_cast<std::size_t>(j)]->applied = 0;
            mCurrentIndex = i + 1;
            break;
        }
        while (mCurrentIndex > mTargetIndex)
        {
            UndoTransaction& t = *mHistory[static_cast<std::size_t>(mCurrentIndex - 1)];
            const auto size = static_cast<int32_t>(t.changes.size());
            while (t.applied > 0)
            {
                const int32_t at = t.reverseOrder ? t.applied - 1 : size - t.applied;
                const bool done = t.changes[static_cast<std::size_t>(at)]->Undo();
                // Stamped after each call, finished or not, so the 120 ms quiet window follows the
                // latest step.
                mLastStepTime = Now();
                if (!done)
                {
                    postAgain();
                    return;
                }
                --t.applied;
            }
            --mCurrentIndex;
        }
    }
    else if (mTargetIndex > mCurrentIndex)
    {
        // Redo looks for the last preset load before the target and starts there. With index 1,
        // target 5 and a preset in entry 3, entries 1 and 2 are skipped and 3 and 4 are run.
        for (int32_t i = mTargetIndex - 1; i >= mCurrentIndex; --i)
        {
            UndoTransaction& t = *mHistory[static_cast<std::size_t>(i)];
            int32_t at = static_cast<int32_t>(t.changes.size()) - 1;
            while (at >= 0 && !t.changes[static_cast<std::size_t>(at)]->IsPresetChange())
                --at;
            if (at < 0)
                continue;
            t.applied = at;
            for (int32_t j = mCurrentIndex; j < i; ++j)
            {
                UndoTransaction& skipped = *mHistory[static_cast<std::size_t>(j)];
                // Skipped entries must count as fully applied; otherwise a later undo would find
                // nothing to undo in them.
                skipped.applied = static_cast<int32_t>(skipped.changes.size());
            }
            mCurrentIndex = i;
            break;
        }
        while (mCurrentIndex < mTargetIndex)
        {
            UndoTransaction& t = *mHistory[static_cast<std::size_t>(mCurrentIndex)];
            const auto size = static_cast<int32_t>(t.changes.size());
            while (t.applied < size)
            {
                // Redo runs first-to-last whatever the transaction's undo order is.
                const bool done = t.changes[static_cast<std::size_t>(t.applied)]->Redo();
                mLastStepTime = Now();
                if (!done)
                {
                    postAgain();
                    return;
                }
                ++t.applied;
            }
            ++mCurrentIndex;
        }
    }
    // Cleared before the listeners are told, so that one of them may start another jump.
    mBusy = false;
    NotifyListeners();
}

// The next accepted change opens an entry with this name and order, and further ones merge into it
// regardless of time. A name stored earlier is discarded, as it would replace this one.
void UndoSystem::BeginTransaction(const std::string& name, bool reverseOrder)
{
    mInTransaction = true;
    mForceNewTransaction = true;
    mTransactionOrder = reverseOrder;
    mPendingName = name;
    mStoredNameSet = false;
}

void UndoSystem::EndTransaction(bool continueTransaction)
{
    mInTransaction = false;
    // With continueTransaction, changes that follow closely may still merge; otherwise the next
    // one opens a new entry.
    mForceNewTransaction = !continueTransaction;
    mPendingName.clear();
}

void UndoSystem::SetNextTransactionName(const std::string& name)
{
    // Within a transaction a stored name would make AddChange split it, so it is ignored.
    if (mInTransaction)
        return;
    mStoredName = name;
    mStoredNameTime = Now();
    mStoredNameSet = true;
}

void UndoSystem::TouchLastChange() { mLastChangeTime = Now(); }

bool UndoSystem::HasPendingName() const { return mStoredNameSet && Within(Now(), mStoredNameTime, kStepWindowNs); }

// False can also mean that the change would be discarded altogether.
bool UndoSystem::WouldOpenNewTransaction() const
{
    const int64_t now = Now();
    return AcceptsChangeNow(now) && !WouldMerge(now);
}

// Before a forced new entry the order is kept for that entry, and AddChange uses it only inside a
// transaction. Otherwise the newest entry is changed directly.
void UndoSystem::SetTransactionOrder(bool reverseOrder)
{
    if (!AcceptsChangeNow(Now()))
        return;
    if (mForceNewTransaction)
        mTransactionOrder = reverseOrder;
    else if (!mHistory.empty())
        mHistory.back()->reverseOrder = reverseOrder;
}

} // namespace Korvane::WrapperLib
