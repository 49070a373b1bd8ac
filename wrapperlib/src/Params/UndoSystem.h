#pragma once
// The undo history of an instance: parameter edits, preset loads and other
// actions recorded as changes, grouped into transactions, walked with undo,
// redo or a jump to any entry. Message thread only.
//
// The history keeps at most kMaxTransactions transactions; when a new one
// would exceed that count the oldest are dropped, so that a long session
// (browsing presets keeps two whole presets per load) cannot exhaust memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jucekorvanelib/Utils/IUndoSystem.h"

namespace Korvane::WrapperLib {

// One recorded change. Redo and Undo return false while the change is not
// finished; it is then called again later.
class UndoableChange
{
public:
    virtual ~UndoableChange() = default;
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    // Absorbs a later change (true) or refuses it.
    virtual bool TryMerge(const UndoableChange& later);
    // True when applying the change would change nothing.
    virtual bool IsNoOp() const;
    // Whether this is a preset load (jumps restore everything after one).
    virtual bool IsPresetChange() const { return false; }

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

private:
    std::string mName;
};

// A change made of two actions. An empty action raises std::bad_function_call.
class LambdaUndoableChange : public UndoableChange
{
public:
    LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string name);
    bool Redo() override { return mRedo(); }
    bool Undo() override { return mUndo(); }

private:
    std::function<bool()> mRedo;
    std::function<bool()> mUndo;
};

// A group of changes undone and redone together.
struct UndoTransaction
{
    std::vector<std::unique_ptr<UndoableChange>> changes;
    int32_t applied = 0;       // how many changes are applied
    std::string name;
    bool reverseOrder = true;  // undo last-to-first
};

class UndoSystem : public JuceKorvaneLib::IUndoSystem
{
public:
    using Clock = std::function<int64_t()>;  // steady-clock nanoseconds
    using TaskPoster = std::function<void(std::function<void()>)>;

    static constexpr int64_t kStepWindowNs = 120'000'000;
    static constexpr int64_t kClearWindowNs = 3'000'000'000;
    // Oldest transactions beyond this count are dropped.
    static constexpr int32_t kMaxTransactions = 100;

    // poster runs the continuation of an unfinished jump later on the
    // message thread; clock gives the time (steady clock by default).
    explicit UndoSystem(TaskPoster poster = {}, Clock clock = {});
    ~UndoSystem() override;
    UndoSystem(const UndoSystem&) = delete;
    UndoSystem& operator=(const UndoSystem&) = delete;

    void SetTaskPoster(TaskPoster poster) { mPoster = std::move(poster); }
    void SetClock(Clock clock);

    // IUndoSystem
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) override;
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    int GetCurrentIndex() const override { return mCurrentIndex; }
    int GetTransactionCount() const override { return static_cast<int>(mHistory.size()); }
    std::string GetTransactionName(int index) const override;
    void Undo() override;
    bool CanUndo() const override { return mCurrentIndex > 0; }
    void Redo() override;
    bool CanRedo() const override { return mCurrentIndex < static_cast<int32_t>(mHistory.size()); }
    bool IsBusy() const override { return mBusy; }
    void Clear() override;
    void GoTo(int index) override;
    void BeginTransaction(const std::string& name, bool reverseOrder) override;
    void EndTransaction(bool continueTransaction) override;
    void SetNextTransactionName(const std::string& name) override;
    void OpenTransaction() override { mInTransaction = true; }
    void TouchLastChange() override;
    bool IsInTransaction() const override { return mInTransaction; }
    bool HasPendingName() const override;
    bool WouldOpenNewTransaction() const override;
    void SetTransactionOrder(bool reverseOrder) override;

    // Records a change (may merge it, or discard it inside the quiet windows).
    void AddChange(std::unique_ptr<UndoableChange> change);
    // Hooks of the parameter manager for edits that count for undo.
    void OnBeginEdit(uint32_t id);
    void OnEndEdit(uint32_t id);
    void PruneEmptyTransactions();
    void NotifyListeners();

    // For the history display and tests.
    const UndoTransaction& GetTransaction(int index) const { return *mHistory.at(static_cast<std::size_t>(index)); }

private:
    int64_t Now() const { return mClock(); }
    static bool Within(int64_t now, int64_t then, int64_t window);
    bool AcceptsChangeNow(int64_t now) const;
    bool WouldMerge(int64_t now) const;
    void AddToTransaction(UndoTransaction& transaction, std::unique_ptr<UndoableChange> change);
    void DropOldestBeyondLimit();
    void Step();

    TaskPoster mPoster;
    Clock mClock;
    std::vector<std::unique_ptr<UndoTransaction>> mHistory;
    int32_t mCurrentIndex = 0;
    int32_t mTargetIndex = 0;
    bool mBusy = false;
    bool mInTransaction = false;
    bool mTransactionOrder = true;
    bool mForceNewTransaction = false;
    bool mEnabled = true;
    std::string mPendingName;
    std::set<uint32_t> mOpenEdits;
    bool mGestureStarted = false;
    int64_t mLastChangeTime = 0;
    int64_t mLastStepTime = 0;
    std::string mStoredName;
    bool mStoredNameSet = false;
    int64_t mStoredNameTime = 0;
    int64_t mResetTime = 0;
    // Set while the object lives; a posted continuation checks it.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Korvane::WrapperLib
