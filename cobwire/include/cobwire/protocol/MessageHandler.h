#pragma once
// The message dispatcher. The owner's reception thread calls Receive in a
// loop: each call reads one frame from a channel and either hands a raw
// parameter record at once to the data handlers, or decodes an envelope and
// queues it by priority. The dispatch thread offers queued envelopes one at a
// time, lowest priority value first and equal values in arrival order, to
// the handlers of their kind, in registration order. A pruning thread keeps
// the message priority registry small.
//
// A handler runs with the queue lock held: Receive of an envelope (and
// PendingCount) waits until it returns, so a handler must never wait for
// another message to be dispatched.
//
// The pending queues are bounded (kMaxPendingMessages in all); beyond that a
// received envelope is dropped with a warning so that a flooding peer cannot
// exhaust memory.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cobwire/Buffer.h"
#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/Semaphore.h"
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/Handlers.h"

namespace Korvane::Cobwire {

class MessageHandler
{
public:
    static constexpr uint8_t kDefaultPriority = 100;
    static constexpr size_t kMaxPendingMessages = 4096;

    // Starts the pruning and the dispatch thread. A thread that cannot be
    // started throws the thread-creation error (std::system_error), with no
    // thread left running.
    MessageHandler();
    // Stops both threads; messages still queued are dropped (at most one more
    // is dispatched). The owner stops calling Receive first.
    virtual ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Handlers are not owned. A null pointer gives kInvalidParameter
    // "invalid parameter"; the same handler may be added twice.
    Result AddSystemHandler(SystemHandler* handler);
    Result AddResourceHandler(ResourceHandler* handler);
    Result RemoveResourceHandler(ResourceHandler* handler);
    Result AddDataHandler(DataHandler* handler);
    Result AddSecurityHandler(SecurityHandler* handler);

    // Reads at most one frame from the channel, waiting at most timeoutMs.
    // kCommunicationTimeout and kIgnore (nothing received) pass through;
    // kCodecError "parsing failed" for a payload that is not an envelope,
    // kCodecError "failed to deserialize" for a refused raw record; any other
    // channel failure gives its code with "reception failed". The channel
    // must stay alive while a message received through it can be queued.
    Result Receive(Channel& channel, uint32_t timeoutMs);

    // Number of envelopes waiting for dispatch.
    size_t PendingCount() const;

private:
    struct PendingMessage
    {
        Channel* channel;
        Channel::Options options;
        std::shared_ptr<Protobuf::Top> message;
    };

    Result DecodeAndQueue(Channel& channel, Channel::Options& options, const Buffer& buffer);
    Result HandleRaw(const Buffer& buffer);
    void DispatchLoop();
    void PruneLoop();
    void StopPruning();
    void Dispatch(PendingMessage& pending);
    void DispatchControl(PendingMessage& pending);
    void DispatchData(PendingMessage& pending);
    void DispatchSecurity(PendingMessage& pending);
    void DispatchSetting(PendingMessage& pending);

    mutable std::mutex mHandlerLock;
    std::vector<SystemHandler*> mSystemHandlers;
    std::vector<ResourceHandler*> mResourceHandlers;
    std::vector<DataHandler*> mDataHandlers;
    std::vector<SecurityHandler*> mSecurityHandlers;
    std::vector<SettingHandler*> mSettingHandlers;

    std::atomic<bool> mPruneRunning{true};
    std::mutex mPruneMutex;
    std::condition_variable mPruneWake;
    std::thread mPruneThread;

    std::map<uint8_t, std::deque<PendingMessage>> mPending;
    size_t mPendingCount = 0;
    mutable std::mutex mQueueLock;
    Semaphore mWakeUp;
    std::atomic<bool> mDispatchRunning{true};
    std::thread mDispatchThread;

    // Reception buffer, reused while the transport's sizes stay the same.
    std::mutex mReceiveLock;
    std::unique_ptr<Buffer> mRxBuffer;
};

} // namespace Korvane::Cobwire
