/*
 * Receives packets from channels and passes their contents to registered handlers. Receive runs on
 * the caller's thread: it hands raw records straight to the data handlers and queues protobuf
 * messages by priority. The dispatch thread takes queued messages one at a time and offers each to
 * the handler list that matches its content; a second thread prunes the priority registry about
 * once a second. Dispatching takes mQueueLock before mHandlerLock and holds both during the
 * handler call, so a handler must not call back into methods that take either lock.
 */
#include "cobwire/protocol/MessageHandler.h"

#include <chrono>

#include "basictools/SystemTools.h"
#include "cobwire/Frame.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kMessageHandlerCategory = "cobwire.protocol";
constexpr int32_t kWarning = 3;
constexpr int32_t kError = 4;

using Top = Protobuf::Top;

// Offers a message to the handlers of one list in registration order; stops
// at the first that takes it with a successful result. True when one took it.
template <typename Handler, typename Call>
bool Offer(const std::vector<Handler*>& handlers, Call&& call)
{
    for (Handler* handler : handlers)
    {
        if (handler == nullptr)
            continue;
        bool handled = false;
        Result result = call(*handler, handled);
        // A claim with an error result does not count: if the first handler sets handled but
        // returns kCodecError, the second still gets the same message, so two handlers may act on
        // it.
        if (handled && result.IsOk())
            return true;
    }
    return false;
}

// Offers the message and logs the warning when no handler took it.
template <typename Handler, typename Call>
void OfferOrWarn(const std::vector<Handler*>& handlers, const char* warning, Call&& call)
{
    if (!Offer(handlers, std::forward<Call>(call)))
        COBWIRE_LOG(kMessageHandlerCategory, kWarning, warning);
}

// The authentication gate: control and data messages pass only on a channel
// that does not require authentication or has been authenticated.
bool Refused(const Channel& channel, const char* line)
{
    if (!channel.IsAuthenticationRequired() || channel.IsAuthenticated())
        return false;
    COBWIRE_LOG(kMessageHandlerCategory, kError, line);
    return true;
}

// The name is only an aid for diagnosis. An exception leaving here would escape the thread
// function and end the process, so a failure to set it is dropped.
void NameThread(const char* name)
{
    try
    {
        Korvane::SetCurrentThreadName(name);
    }
    catch (...)
    {
    }
}
} // namespace

MessageHandler::MessageHandler()
{
    RouteProtobufLogs();
    mPruneThread = std::thread([this] { PruneLoop(); });
    try
    {
        mDispatchThread = std::thread([this] { DispatchLoop(); });
    }
    catch (...)
    {
        // The thread-creation error leaves the constructor; the pruning
        // thread must be joined first, a joinable thread destroyed with the
        // failed constructor would end the process.
        StopPruning();
        throw;
    }
}

// Waits for a handler call in progress, and at most one more queued message is dispatched after
// the flag drops; the rest are destroyed with the queue. Handlers and channels must therefore
// outlive this destructor, and it must not run on the dispatch thread.
MessageHandler::~MessageHandler()
{
    StopPruning();

    // The flag is cleared before the signal: in the other order the loop could wake, still read
    // true, and go back to waiting with no signal left to end it.
    mDispatchRunning.store(false);
    mWakeUp.Signal();
    if (mDispatchThread.joinable())
        mDispatchThread.join();
}

void MessageHandler::StopPruning()
{
    {
        // The flag changes under the mutex the loop waits with, so the change cannot slip in
        // between its check and its sleep; the notification could then be missed and the join take
        // up to a second longer.
        std::lock_guard<std::mutex> lock(mPruneMutex);
        mPruneRunning.store(false);
    }
    mPruneWake.notify_all();
    if (mPruneThread.joinable())
        mPruneThread.join();
}

namespace {
// The list keeps a bare pointer and takes no ownership, so a handler must live as long as it stays
// registered. Position in the list sets the order of offers; a handler added twice is offered an
// untaken message twice.
template <typename Handler>
Result AddTo(std::mutex& lock, std::vector<Handler*>& list, Handler* handler)
{
    if (handler == nullptr)
        return COBWIRE_RESULT(kMessageHandlerCategory, Result::kInvalidParameter, "invalid parameter");
    std::lock_guard<std::mutex> guard(lock);
    list.push_back(handler);
    return Result();
}
} // namespace

Result MessageHandler::AddSystemHandler(SystemHandler* handler) { return AddTo(mHandlerLock, mSystemHandlers, handler); }

Result MessageHandler::AddResourceHandler(ResourceHandler* handler)
{
    return AddTo(mHandlerLock, mResourceHandlers, handler);
}

Result MessageHandler::AddDataHandler(DataHandler* handler) { return AddTo(mHandlerLock, mDataHandlers, handler); }

Result MessageHandler::AddSecurityHandler(SecurityHandler* handler)
{
    return AddTo(mHandlerLock, mSecurityHandlers, handler);
}

// Waits for mHandlerLock, which is held throughout handler calls, so once this returns, a handler
// that was registered once is no longer being called from the resource list and will not be again.
// One call erases one entry: a handler added twice needs two calls.
Result MessageHandler::RemoveResourceHandler(ResourceHandler* handler)
{
    if (handler == nullptr)
        return COBWIRE_RESULT(kMessageHandlerCategory, Result::kInvalidParameter, "invalid parameter");
    std::lock_guard<std::mutex> guard(mHandlerLock);
    for (auto it = mResourceHandlers.begin(); it != mResourceHandlers.end(); ++it)
    {
        if (*it == handler)
        {
            mResourceHandlers.erase(it);
            return Result();
        }
    }
    return Result(Result::kNotFound);
}

size_t MessageHandler::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    return mPendingCount;
}

Result MessageHandler::Receive(Channel& channel, uint32_t timeoutMs)
{
    uint32_t headerSize = 0;
    Result result = channel.GetHeaderSize(headerSize);
    if (!result.IsOk())
        return COBWIRE_RESULT(kMessageHandlerCategory, result.GetCode(), "cannot get header size");

    Channel::Options sizeOptions;
    uint32_t maxPayload = 0;
    result = channel.GetMaxPayloadSize(maxPayload, sizeOptions);
    if (!result.IsOk())
        return COBWIRE_RESULT(kMessageHandlerCategory, result.GetCode(), "cannot get payload max size");

    // The receive buffer is shared by calls on different channels, so the lock covers both the
    // wait for data and the decoding that reads from it. A second Receive waits for the first,
    // even on another channel.
    std::lock_guard<std::mutex> receiveLock(mReceiveLock);
    // Kept between calls and rebuilt when a size differs from the last call, for example when
    // calls alternate between channels with payload limits of 64 and 1024 bytes.
    if (!mRxBuffer || mRxBuffer->GetHeaderSize() != headerSize || mRxBuffer->GetMaxPayloadSize() != maxPayload)
        mRxBuffer = std::make_unique<Buffer>(headerSize, maxPayload);
    Buffer& buffer = *mRxBuffer;
    result = channel.GetTemplateBuffer(buffer);
    if (!result.IsOk())
        return COBWIRE_RESULT(kMessageHandlerCategory, result.GetCode(), "reception failed");

    Channel::Options options;
    options.timeoutMs = timeoutMs;
    result = channel.Receive(buffer, options);
    if (result.Is(Result::kIgnore) || result.Is(Result::kCommunicationTimeout))
        return result;
    if (!result.IsOk())
        return COBWIRE_RESULT(kMessageHandlerCategory, result.GetCode(), "reception failed");
    if (buffer.GetSize() == 0)
        return Result(Result::kIgnore);
    return DecodeAndQueue(channel, options, buffer);
}

Result MessageHandler::DecodeAndQueue(Channel& channel, Channel::Options& options, const Buffer& buffer)
{
    // An answer goes back to where the request came from.
    std::swap(options.sourceId, options.destinationId);

    // Raw packets carry no protobuf envelope, hence no priority or message ID; they skip the queue
    // and are handled on the receiving thread.
    if (buffer.GetPacketType() == kPacketTypeRaw)
        return HandleRaw(buffer);

    auto top = std::make_shared<Top>();
    if (!top->ParseFromArray(buffer.Payload(), static_cast<int>(buffer.GetSize())))
        return COBWIRE_RESULT(kMessageHandlerCategory, Result::kCodecError, "parsing failed");

    uint8_t priority = kDefaultPriority;
    if (top->has_priority())
    {
        // The wire priority is cut to its low eight bits, so 300 is handled as 44 and 256 as 0.
        // The registry and the queue get the same cut value.
        priority = static_cast<uint8_t>(top->priority() & 0xFFu);
        MessagePriorityRegistry::GetInstance().Register(top->message_id(), priority);
    }
    options.priority = priority;

    {
        std::lock_guard<std::mutex> lock(mQueueLock);
        // The limit counts messages of all priorities together, and it is the arriving message
        // that is refused, whatever its priority.
        if (mPendingCount >= kMaxPendingMessages)
        {
            COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Pending queue full (", mPendingCount, " messages), message ID #",
                        top->message_id(), " dropped");
            return Result(Result::kResourceError);
        }
        // The channel is stored as a bare pointer, so it must stay alive until the message has
        // been dispatched. Messages of equal priority keep their order of arrival.
        mPending[priority].push_back(PendingMessage{&channel, options, std::move(top)});
        ++mPendingCount;
        // The semaphore keeps a signal sent while the dispatch thread is busy, so the next wait
        // returns at once. Several signals may merge into one.
        mWakeUp.Signal();
    }
    return Result();
}

Result MessageHandler::HandleRaw(const Buffer& buffer)
{
    RawRecord record;
    if (!ReadRawRecord(buffer.Payload(), buffer.GetSize(), record))
        return COBWIRE_RESULT(kMessageHandlerCategory, Result::kCodecError, "failed to deserialize");

    // Taken on the receiving thread, so that raw records and queued messages do not reach the
    // handlers at the same time and the list cannot change during the offer.
    std::lock_guard<std::mutex> lock(mHandlerLock);
    // The outcome is not used: a record that no handler takes is dropped without a warning and
    // still yields OK.
    Offer(mDataHandlers, [&](DataHandler& handler, bool& handled) {
        if (record.kind == RawRecord::kKindValues)
            return handler.HandleRawSetRequest(record.list, handled);
        return handler.HandleRawNotification(record.argument, record.list, handled);
    });
    return Result();
}

void MessageHandler::DispatchLoop()
{
    NameThread("cbw.dispatch");
    bool dispatched = false;
    while (true)
    {
        // After a dispatch the loop looks at the queue again without waiting, because one signal
        // may stand for several messages. It waits only after a pass that found nothing to
        // dispatch.
        if (!dispatched)
            mWakeUp.Wait(Semaphore::kInfinite);
        dispatched = false;

        {
            // The message is dispatched under the queue lock: a protobuf
            // message that arrives meanwhile waits in Receive until the
            // handler returns, and is then queued by its priority.
            std::lock_guard<std::mutex> lock(mQueueLock);
            if (LogWanted(kMessageHandlerCategory, 0))
            {
                for (const auto& [priority, list] : mPending)
                    if (!list.empty())
                        COBWIRE_LOG(kMessageHandlerCategory, 0, "Priority ", static_cast<unsigned>(priority), " queue has ",
                                    list.size(), " item(s)");
            }
            // Each pass starts from the front of mPending, so a newly queued message whose
            // priority comes earlier in the map overtakes those already waiting. Emptied lists
            // stay in the map and are skipped.
            for (auto& [priority, list] : mPending)
            {
                if (list.empty())
                    continue;
                Dispatch(list.front());
                list.pop_front();
                --mPendingCount;
                dispatched = true;
                break;
            }
        }
        if (!mDispatchRunning.load())
            break;
    }
}

void MessageHandler::PruneLoop()
{
    NameThread("cbw.prune");
    std::unique_lock<std::mutex> lock(mPruneMutex);
    while (mPruneRunning.load())
    {
        mPruneWake.wait_for(lock, std::chrono::seconds(1), [this] { return !mPruneRunning.load(); });
        if (!mPruneRunning.load())
            break;
        // Released so that StopPruning can set the flag while the registry, which has its own
        // lock, is being pruned. The next wait_for needs it held again.
        lock.unlock();
        MessagePriorityRegistry::GetInstance().Prune();
        lock.lock();
    }
}

// Holding the handler lock here keeps the lists unchanged while Offer walks them, since an
// insertion or removal would invalidate its iterators. The type-specific methods rely on this and
// do not lock themselves.
void MessageHandler::Dispatch(PendingMessage& pending)
{
    std::lock_guard<std::mutex> lock(mHandlerLock);
    switch (pending.message->content_case())
    {
    case Top::kControl:
        DispatchControl(pending);
        break;
    case Top::kData:
        DispatchData(pending);
        break;
    case Top::kSecurity:
        DispatchSecurity(pending);
        break;
    case Top::kSetting:
        DispatchSetting(pending);
        break;
    default:
        COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Unknown message");
        break;
    }
}

// Requests get the channel and the swapped options so that the handler can answer; responses and
// notifications get just the ID and the body.
void MessageHandler::DispatchControl(PendingMessage& pending)
{
    Channel& channel = *pending.channel;
    if (Refused(channel, "Control message cannot be executed, because channel has not been authenticated"))
        return;
    const Top& top = *pending.message;
    const uint32_t id = top.message_id();
    const Protobuf::Control& control = top.control();
    if (control.has_system())
    {
        const Protobuf::System& system = control.system();
        if (system.has_request())
        {
            OfferOrWarn(mSystemHandlers, "Control system request message has no handler!",
                    [&](SystemHandler& h, bool& handled) {
                    return h.HandleRequest(channel, pending.options, id, system.request(), handled);
                });
        }
        else if (system.has_response())
        {
            OfferOrWarn(mSystemHandlers, "Control system response message has no handler!",
                    [&](SystemHandler& h, bool& handled) {
                    return h.HandleResponse(id, system.response(), handled);
                });
        }
        else if (system.has_notification())
        {
            OfferOrWarn(mSystemHandlers, "Control system notification message has no handler!",
                    [&](SystemHandler& h, bool& handled) {
                    return h.HandleNotification(id, system.notification(), handled);
                });
        }
        else
        {
            COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Unknown system message");
        }
    }
    else if (control.has_resource())
    {
        const Protobuf::Resource& resource = control.resource();
        if (resource.has_request())
        {
            OfferOrWarn(mResourceHandlers, "Control resource request message has no handler!",
                    [&](ResourceHandler& h, bool& handled) {
                    return h.HandleRequest(channel, pending.options, id, top.ack_type(), resource.request(), handled);
                });
        }
        else if (resource.has_response())
        {
            OfferOrWarn(mResourceHandlers, "Control resource response message has no handler!",
                    [&](ResourceHandler& h, bool& handled) {
                    return h.HandleResponse(id, resource.response(), handled);
                });
        }
        else
        {
            COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Unknown resource message");
        }
    }
    else
    {
        COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Unknown control message");
    }
}

void MessageHandler::DispatchData(PendingMessage& pending)
{
    Channel& channel = *pending.channel;
    if (Refused(channel, "Data message cannot be executed, because channel has not been authenticated"))
        return;
    const uint32_t id = pending.message->message_id();
    const Protobuf::Data& data = pending.message->data();
    if (data.has_request())
    {
        OfferOrWarn(mDataHandlers, "Data request message has no handler!",
                    [&](DataHandler& h, bool& handled) {
                return h.HandleRequest(channel, pending.options, id, data.request(), handled);
            });
    }
    else if (data.has_response())
    {
        OfferOrWarn(mDataHandlers, "Data response message has no handler!",
                    [&](DataHandler& h, bool& handled) { return h.HandleResponse(id, data.response(), handled); });
    }
    else if (data.has_notification())
    {
        OfferOrWarn(mDataHandlers, "Data notification message has no handler!",
                    [&](DataHandler& h, bool& handled) {
                return h.HandleNotification(id, data.notification(), handled);
            });
    }
    else
    {
        COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Unknown data message");
    }
}

// There is no authentication check here, unlike for control and data, so security messages also
// pass on a channel that has not been authenticated yet.
void MessageHandler::DispatchSecurity(PendingMessage& pending)
{
    Channel& channel = *pending.channel;
    const uint32_t id = pending.message->message_id();
    const Protobuf::Security& security = pending.message->security();
    if (security.has_request())
    {
        OfferOrWarn(mSecurityHandlers, "Security request message has no handler!",
                    [&](SecurityHandler& h, bool& handled) {
                return h.HandleRequest(channel, pending.options, id, security.request(), handled);
            });
    }
    else if (security.has_response())
    {
        OfferOrWarn(mSecurityHandlers, "Security response message has no handler!",
                    [&](SecurityHandler& h, bool& handled) {
                return h.HandleResponse(id, security.response(), handled);
            });
    }
    else
    {
        COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Unknown security message");
    }
}

void MessageHandler::DispatchSetting(PendingMessage& pending)
{
    Channel& channel = *pending.channel;
    const uint32_t id = pending.message->message_id();
    const Protobuf::CobwireSetting& setting = pending.message->setting();
    if (setting.has_request())
    {
        OfferOrWarn(mSettingHandlers, "Setting request message has no handler!",
                    [&](SettingHandler& h, bool& handled) {
                return h.HandleRequest(channel, pending.options, id, setting.request(), handled);
            });
    }
    else if (setting.has_response())
    {
        OfferOrWarn(mSettingHandlers, "Setting response message has no handler!",
                    [&](SettingHandler& h, bool& handled) {
                return h.HandleResponse(id, setting.response(), handled);
            });
    }
    else
    {
        COBWIRE_LOG(kMessageHandlerCategory, kWarning, "Unknown setting message");
    }
}

} // namespace Korvane::Cobwire
