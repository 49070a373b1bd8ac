#pragma once
// Process-wide table of the priorities of received envelopes, by message id,
// so that an answer goes out with the priority of the request it answers.
// The dispatcher registers and prunes entries older than 60 s; answering
// handlers look them up. Bounded: beyond kMaxEntries a new id is not
// recorded (a warning is logged), so a peer cannot grow it without limit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace Korvane::Cobwire {

class MessagePriorityRegistry
{
public:
    // Monotonic time in nanoseconds.
    using Clock = std::function<int64_t()>;

    static constexpr size_t kMaxEntries = 16384;
    static constexpr int64_t kMaxAgeNs = 60'000'000'000;

    static MessagePriorityRegistry& GetInstance();

    // Records (or renews) the entry of this id; false when the table is full
    // and the id is new.
    bool Register(uint32_t messageId, uint8_t priority);
    std::optional<uint8_t> Find(uint32_t messageId) const;
    // Removes every entry older than kMaxAgeNs.
    void Prune();
    size_t Size() const;
    void Clear();

    // Replaces the clock (tests); an empty function restores steady_clock.
    void SetClock(Clock clock);

private:
    MessagePriorityRegistry() = default;
    int64_t Now() const;

    struct Entry
    {
        uint8_t priority;
        int64_t registeredNs;
    };

    mutable std::mutex mMutex;
    std::map<uint32_t, Entry> mEntries;
    Clock mClock;
};

// Process-wide counter of request message ids: 0 first, +1 per request,
// wrapping at 2^32.
uint32_t NextMessageId();

} // namespace Korvane::Cobwire
