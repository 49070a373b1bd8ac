#include "cobwire/Channel.h"

#include <algorithm>

namespace Korvane::Cobwire {

namespace {
constexpr const char* kChannelCategory = "cobwire.channel";
constexpr uint8_t kUnspecified = 7;

uint8_t Clamp(uint8_t id) { return std::min<uint8_t>(id, kUnspecified); }
} // namespace

Result CodecNull::Encode(const Buffer& in, Buffer& out)
{
    if (&in != &out)
        out = in;
    return Result();
}

Result CodecNull::Decode(const Buffer& in, Buffer& out)
{
    if (&in != &out)
        out = in;
    return Result();
}

Channel::Channel(std::weak_ptr<IComm> comm, ICodec* codec) : mComm(std::move(comm)), mCodec(codec)
{
    if (auto locked = mComm.lock())
    {
        mTxBuffer = std::make_unique<Buffer>(locked->GetHeaderSize(), locked->GetMaxPayloadSize());
        mRxBuffer = std::make_unique<Buffer>(locked->GetHeaderSize(), locked->GetMaxPayloadSize());
    }
}

Result Channel::Send(const Buffer& message, const Options& options)
{
    std::lock_guard<std::mutex> lock(mSendMutex);
    std::shared_ptr<IComm> comm = mComm.lock();
    if (!comm)
        return COBWIRE_RESULT(kChannelCategory, Result::kError, "failed to lock comm");
    if (message.GetHeaderSize() > comm->GetHeaderSize() || message.GetMaxPayloadSize() > comm->GetMaxPayloadSize())
        return Result(Result::kInvalidParameter);
    if (!mTxBuffer || mCodec == nullptr)
        return Result(Result::kResourceError);
    if (!mCodec->Encode(message, *mTxBuffer).IsOk())
        return COBWIRE_RESULT(kChannelCategory, Result::kCodecError, "failed to encode");

    Buffer& tx = *mTxBuffer;
    if (options.destinationId.has_value())
    {
        tx.SetDestinationId(Clamp(*options.destinationId));
        tx.SetSourceId(kUnspecified);
    }
    else if (options.sourceId.has_value())
    {
        tx.SetDestinationId(kUnspecified);
        tx.SetSourceId(kUnspecified);
    }
    if (options.sourceId.has_value())
        tx.SetSourceId(Clamp(*options.sourceId));
    if (options.sourceId.has_value() || options.destinationId.has_value())
    {
        tx.SetSignalFlag(false);
        tx.SetSpareFlag(false);
        tx.SetHasTrailer(true);
    }
    if (message.GetPriority() == 0)
    {
        tx.SetPriority(0);
        COBWIRE_LOG(kChannelCategory, 0, "Sending message with priority ", 0);
    }
    const int32_t timeout = static_cast<int32_t>(options.timeoutMs);
    Result sent = comm->Send(tx, timeout);
    if (!sent.IsOk())
        return COBWIRE_RESULT(kChannelCategory, Result::kCommunicationError, "failed to send (" + sent.ToString() + ")");
    return Result();
}

Result Channel::Receive(Buffer& message, Options& options)
{
    std::lock_guard<std::mutex> lock(mReceiveMutex);
    Result result;
    {
        std::shared_ptr<IComm> comm = mComm.lock();
        if (!comm)
            return COBWIRE_RESULT(kChannelCategory, Result::kError, "failed to lock comm");
        if (message.GetHeaderSize() > comm->GetHeaderSize() ||
            message.GetMaxPayloadSize() > comm->GetMaxPayloadSize())
            return Result(Result::kInvalidParameter);
        if (!mRxBuffer || mCodec == nullptr)
            return Result(Result::kResourceError);
        result = comm->Receive(*mRxBuffer, options.timeoutMs);
    }
    if (result.Is(Result::kCommunicationTimeout))
        return result;
    if (result.Is(Result::kIncompatibleVersion))
        return COBWIRE_RESULT(kChannelCategory, Result::kIncompatibleVersion, "incompatible version");
    if (!result.IsOk())
        return result;

    // The codec copies into the caller's buffer, whose capacity may be smaller
    // than the transport's: refuse a payload that would not fit.
    if (mRxBuffer->GetSize() > message.GetMaxPayloadSize())
        return COBWIRE_RESULT(kChannelCategory, Result::kCodecError, "failed to decode");
    if (!mCodec->Decode(*mRxBuffer, message).IsOk())
        return COBWIRE_RESULT(kChannelCategory, Result::kCodecError, "failed to decode");
    if (message.HasTrailer())
    {
        options.sourceId = message.GetSourceId();
        options.destinationId = message.GetDestinationId();
    }
    return result;
}

Result Channel::LockComm(std::shared_ptr<IComm>& comm)
{
    if (mComm.expired())
        return Result(Result::kCommunicationError, "communication expired");
    comm = mComm.lock();
    if (!comm)
        return Result(Result::kCommunicationError, "communication lock failure");
    return Result();
}

Result Channel::GetTemplateBuffer(Buffer& buffer)
{
    std::shared_ptr<IComm> comm;
    Result result = LockComm(comm);
    if (result.IsOk())
        buffer = comm->GetTemplateBuffer();
    return result;
}

Result Channel::GetHeaderSize(uint32_t& size)
{
    std::shared_ptr<IComm> comm;
    Result result = LockComm(comm);
    if (result.IsOk())
        size = comm->GetHeaderSize();
    return result;
}

bool Channel::IsCommConnected()
{
    const std::shared_ptr<IComm> comm = mComm.lock();
    return comm != nullptr && comm->IsConnected();
}

Result Channel::GetMaxPayloadSize(uint32_t& size, const Options& options)
{
    std::shared_ptr<IComm> comm;
    Result result = LockComm(comm);
    if (!result.IsOk())
        return result;
    size = comm->GetMaxPayloadSize();
    // Send appends a trailer byte whenever either header value is present,
    // whatever its value (a value above 7 travels as 7), so the room for it is
    // kept for every present value.
    const bool trailer = options.destinationId.has_value() || options.sourceId.has_value();
    if (size != 0 && trailer)
        --size;
    return result;
}

} // namespace Korvane::Cobwire
