#pragma once
// The undo history of an instance as the GUI, the editor keyboard and the
// controller-keyboard integration see it: walk back and forth through the
// recorded transactions, open named transactions, and hear when the history
// changes. Message thread only.
#include <functional>
#include <set>
#include <string>

namespace Korvane::JuceKorvaneLib {

class IUndoSystem
{
public:
    // Told after every change of the history (a change recorded, a step, a
    // jump finished, a clear, empty transactions pruned).
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnUndoSystemChanged() = 0;
    };

    virtual ~IUndoSystem() = default;

    // Records a change made of two actions; each returns false while it is
    // not finished (it is called again later).
    virtual void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo,
                                 const std::string& name) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Number of transactions applied now; 0 is the "Initial State".
    virtual int GetCurrentIndex() const = 0;
    virtual int GetTransactionCount() const = 0;
    // 0 gives "Initial State"; i gives the name of transaction i - 1.
    virtual std::string GetTransactionName(int index) const = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual bool CanRedo() const = 0;
    virtual bool IsBusy() const = 0;
    virtual void Clear() = 0;
    // Jumps to a history index (0 .. transaction count).
    virtual void GoTo(int index) = 0;
    // Opens a transaction; with reverseOrder false its changes are undone
    // first-to-last.
    virtual void BeginTransaction(const std::string& name, bool reverseOrder) = 0;
    // Closes it; with continueTransaction the next change may still join it.
    virtual void EndTransaction(bool continueTransaction) = 0;
    // Names the next new transaction when a change follows within 120 ms.
    virtual void SetNextTransactionName(const std::string& name) = 0;
    virtual void OpenTransaction() = 0;
    virtual void TouchLastChange() = 0;
    virtual bool IsInTransaction() const = 0;
    virtual bool HasPendingName() const = 0;
    virtual bool WouldOpenNewTransaction() const = 0;
    virtual void SetTransactionOrder(bool reverseOrder) = 0;

    void AddListener(Listener* listener)
    {
        if (listener != nullptr)
            mListeners.insert(listener);
    }
    void RemoveListener(Listener* listener) { mListeners.erase(listener); }
    const std::set<Listener*>& GetListeners() const { return mListeners; }

protected:
    std::set<Listener*> mListeners;
};

// What a controller gives to reach its undo history.
class IUndoSystemGetter
{
public:
    virtual ~IUndoSystemGetter() = default;
    virtual void AddListener(IUndoSystem::Listener* listener) = 0;
    virtual void RemoveListener(IUndoSystem::Listener* listener) = 0;
    virtual IUndoSystem& GetUndoSystem() = 0;
};

} // namespace Korvane::JuceKorvaneLib
