/*
 * Remembers for a limited time the priority that came with a message ID. The receive path
 * registers entries, Find reads them back, and the message handler's pruning thread drops old ones
 * through Prune. One mutex guards both the map and the replaceable clock.
 */
#include "cobwire/protocol/MessagePriorityRegistry.h"

#include <atomic>
#include <chrono>

#include "cobwire/Log.h"

namespace Korvane::Cobwire {

MessagePriorityRegistry& MessagePriorityRegistry::GetInstance()
{
    static MessagePriorityRegistry registry;
    return registry;
}

// Runs with mMutex held by Register and Prune, so a replacement clock must not call back into the
// registry.
int64_t MessagePriorityRegistry::Now() const
{
    if (mClock)
        return mClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool MessagePriorityRegistry::Register(uint32_t messageId, uint8_t priority)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(messageId);
    if (it == mEntries.end())
    {
        // Only new IDs are refused when full; a known ID still gets its new priority and a fresh
        // time.
        if (mEntries.size() >= kMaxEntries)
        {
            COBWIRE_LOG("cobwire.protocol", 3, "Message priority registry full, priority of message ID #",
                        messageId, " not recorded");
            return false;
        }
        mEntries.emplace(messageId, Entry{priority, Now()});
        return true;
    }
    it->second = Entry{priority, Now()};
    return true;
}

std::optional<uint8_t> MessagePriorityRegistry::Find(uint32_t messageId) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(messageId);
    if (it == mEntries.end())
        return std::nullopt;
    return it->second.priority;
}

void MessagePriorityRegistry::Prune()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mEntries.begin(); it != mEntries.end();)
    {
        // An entry exactly kMaxAgeNs old is kept. Find does not check the age, so an expired entry
        // is still returned until the next prune.
        if (Now() - it->second.registeredNs > kMaxAgeNs)
            it = mEntries.erase(it);
        else
            ++it;
    }
}

size_t MessagePriorityRegistry::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.size();
}

void MessagePriorityRegistry::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.clear();
}

void MessagePriorityRegistry::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClock = std::move(clock);
}

uint32_t NextMessageId()
{
    static std::atomic<uint32_t> counter{0};
    return counter.fetch_add(1);
}

} // namespace Korvane::Cobwire
