#include "cobwire/protocol/ServiceSend.h"

#include "cobwire/Buffer.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/ProtocolProtobuf.h"

namespace Korvane::Cobwire {

Result QueryChannelSizes(Channel& channel, const Channel::Options& options, uint32_t& headerSize,
                         uint32_t& maxPayload)
{
    if (!channel.GetHeaderSize(headerSize).IsOk() || !channel.GetMaxPayloadSize(maxPayload, options).IsOk() ||
        maxPayload == 0)
        return COBWIRE_RESULT("cobwire", Result::kCommunicationError, "failed to get channel properties");
    return Result();
}

Result SendAnswer(Channel& channel, const Channel::Options& options, uint32_t messageId, Protobuf::Top& top,
                  std::string_view category)
{
    top.set_message_id(messageId);
    EnvelopeSendOptions how;
    how.answer = true;
    how.category = category;
    return SendEnvelope(channel, options, top, how);
}

Result SendEnvelope(Channel& channel, const Channel::Options& options, Protobuf::Top& top,
                    const EnvelopeSendOptions& how)
{
    uint32_t headerSize = 0;
    uint32_t maxPayload = 0;
    if (Result sizes = QueryChannelSizes(channel, options, headerSize, maxPayload); !sizes.IsOk())
        return sizes;

    Buffer buffer(headerSize, maxPayload);
    uint8_t priority = options.priority;
    if (how.answer)
    {
        if (auto recorded = MessagePriorityRegistry::GetInstance().Find(top.message_id()))
            priority = *recorded;
    }
    if (priority != 0)
    {
        top.set_priority(priority);
        buffer.SetPriority(priority);
    }
    else
    {
        top.clear_priority();
    }
    if (how.answer || priority != 0)
        COBWIRE_LOG("cobwire.protocol", 0, "Message ID #", top.message_id(), " will be sent with priority ",
                    static_cast<unsigned>(buffer.GetPriority()));

    Result result = ProtocolProtobuf::Serialize(top, buffer);
    if (!result.IsOk())
        return COBWIRE_RESULT(how.category, Result::kCodecError, "serialization failed");
    buffer.SetPacketType(0);
    Channel::Options sendOptions = options;
    if (how.timeoutMs)
        sendOptions.timeoutMs = *how.timeoutMs;
    result = channel.Send(buffer, sendOptions);
    if (!result.IsOk() && how.logRefusedSend)
        COBWIRE_LOG(how.category, 4, "Failed to send in channel!");
    return result;
}

} // namespace Korvane::Cobwire
