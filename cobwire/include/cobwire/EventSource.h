#pragma once
// Observer pattern: an event source calls OnEvent of each registered listener
// on the firing thread. A listener added twice is held once. The listener set
// is copied before notifying, so no lock is held while listeners run.
#include <mutex>
#include <set>
#include <vector>

namespace Korvane {

template <typename E>
class IEventListener
{
public:
    virtual ~IEventListener() = default;
    virtual void OnEvent(const E& event) = 0;
};

template <typename E>
class EventSource
{
public:
    virtual ~EventSource() = default;

    void AddListener(IEventListener<E>* listener)
    {
        if (listener == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mListenerLock);
        mListeners.insert(listener);
    }

    void RemoveListener(IEventListener<E>* listener)
    {
        std::lock_guard<std::mutex> lock(mListenerLock);
        mListeners.erase(listener);
    }

    void Notify(const E& event)
    {
        std::vector<IEventListener<E>*> listeners;
        {
            std::lock_guard<std::mutex> lock(mListenerLock);
            listeners.assign(mListeners.begin(), mListeners.end());
        }
        for (auto* listener : listeners)
            listener->OnEvent(event);
    }

private:
    std::mutex mListenerLock;
    std::set<IEventListener<E>*> mListeners;
};

} // namespace Korvane
