#pragma once
// Transmit queue of buffers by priority: the smallest priority first, equal
// priorities in push order. No lock of its own; its owner locks.
#include <cstddef>
#include <deque>
#include <map>

#include "cobwire/Buffer.h"

namespace Korvane::Cobwire {

template <typename PriorityT = unsigned char>
class BufferPriorityQueue
{
public:
    virtual ~BufferPriorityQueue() = default;

    void Push(const Buffer& buffer) { mQueues[static_cast<PriorityT>(buffer.GetPriority())].push_back(buffer); }

    // Moves the next buffer into out; false when the queue is empty.
    bool Pop(Buffer& out)
    {
        for (auto& [priority, fifo] : mQueues)
        {
            if (fifo.empty())
                continue;
            out = std::move(fifo.front());
            fifo.pop_front();
            return true;
        }
        return false;
    }

    size_t Count() const
    {
        size_t n = 0;
        for (const auto& entry : mQueues)
            n += entry.second.size();
        return n;
    }

    bool Empty() const { return Count() == 0; }
    void Clear() { mQueues.clear(); }

private:
    std::map<PriorityT, std::deque<Buffer>> mQueues;
};

} // namespace Korvane::Cobwire
