#pragma once
// The send and receive path over one transport: serialises senders against
// each other and receivers against each other, checks that a caller's buffer
// fits the transport, passes the payload through a codec and attaches the two
// optional header values of the frame trailer (source and destination id).
// The transport is held by weak reference: once it is gone, every operation
// fails and the channel stays harmless.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "cobwire/Buffer.h"
#include "cobwire/IComm.h"
#include "cobwire/Result.h"

namespace Korvane::Cobwire {

// Payload codec.
class ICodec
{
public:
    virtual ~ICodec() = default;
    virtual Result Encode(const Buffer& in, Buffer& out) = 0;
    virtual Result Decode(const Buffer& in, Buffer& out) = 0;
};

// Pass-through codec: copies every field and the bytes.
class CodecNull : public ICodec
{
public:
    Result Encode(const Buffer& in, Buffer& out) override;
    Result Decode(const Buffer& in, Buffer& out) override;
};

class Channel
{
public:
    struct Options
    {
        static constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;

        std::optional<uint8_t> sourceId;      // trailer source id (clamped to 7)
        std::optional<uint8_t> destinationId; // trailer destination id (clamped to 7)
        uint32_t timeoutMs = kNoTimeout;
        // Priority of the envelopes built and answered with these options; the
        // channel itself sends with the buffer's priority.
        uint8_t priority = 0;
    };

    // The codec is not owned and must outlive the channel.
    Channel(std::weak_ptr<IComm> comm, ICodec* codec);
    virtual ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Sends one frame whose payload a protocol has already encoded.
    Result Send(const Buffer& message, const Options& options);
    // Receives one frame; writes the trailer's ids into the options when the
    // frame had a trailer.
    Result Receive(Buffer& message, Options& options);

    // Copies the transport's template buffer (sizes and defaults).
    Result GetTemplateBuffer(Buffer& buffer);
    Result GetHeaderSize(uint32_t& size);
    // Whether the transport exists and its link to the peer is up.
    bool IsCommConnected();
    // The transport behind the channel; empty once it is gone.
    std::weak_ptr<IComm> GetComm() const { return mComm; }
    // Largest payload for a frame sent with these options: one less than the
    // transport's maximum when a trailer will be appended.
    Result GetMaxPayloadSize(uint32_t& size, const Options& options);

    // Authentication gate read by the message dispatcher: while
    // authentication is required and the channel is not authenticated,
    // control and data messages received on it are dropped.
    bool IsAuthenticationRequired() const { return mAuthenticationRequired.load(); }
    void SetAuthenticationRequired(bool on) { mAuthenticationRequired.store(on); }
    bool IsAuthenticated() const { return mAuthenticated.load(); }
    void SetAuthenticated(bool on) { mAuthenticated.store(on); }

private:
    Result LockComm(std::shared_ptr<IComm>& comm);

    std::weak_ptr<IComm> mComm;
    ICodec* mCodec;
    std::atomic<bool> mAuthenticated{false};
    std::atomic<bool> mAuthenticationRequired{false};
    std::unique_ptr<Buffer> mTxBuffer;
    std::unique_ptr<Buffer> mRxBuffer;
    std::mutex mSendMutex;
    std::mutex mReceiveMutex;
};

} // namespace Korvane::Cobwire
