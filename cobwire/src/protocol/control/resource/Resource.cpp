#include "cobwire/protocol/control/resource/ResourceService.h"

#include "cobwire/Buffer.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/ProtocolProtobuf.h"
#include "cobwire/protocol/ServiceSend.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kResourceCategory = "cobwire.protocol.resource";
constexpr auto kResourceNotImplemented = Protobuf::RESOURCE_RESULT_NOT_IMPLEMENTED;
} // namespace

std::string LocationName(int location)
{
    switch (location)
    {
    case Protobuf::RESOURCE_LOCATION_FILESYSTEM: return "filesystem";
    case Protobuf::RESOURCE_LOCATION_TEMPORARY: return "temporary";
    case Protobuf::RESOURCE_LOCATION_UPDATE: return "update";
    case Protobuf::RESOURCE_LOCATION_PRESET: return "preset";
    case Protobuf::RESOURCE_LOCATION_WAVETABLE: return "wavetable";
    case Protobuf::RESOURCE_LOCATION_IMAGE: return "image";
    case Protobuf::RESOURCE_LOCATION_METADATA: return "metadata";
    case Protobuf::RESOURCE_LOCATION_DATABASE: return "database";
    case Protobuf::RESOURCE_LOCATION_BANK: return "bank";
    case Protobuf::RESOURCE_LOCATION_PLAYLIST: return "playlist";
    case Protobuf::RESOURCE_LOCATION_LOG: return "log";
    default: return "!unknown!";
    }
}

namespace Protobuf {
std::ostream& operator<<(std::ostream& os, ResourceLocation location)
{
    return os << LocationName(static_cast<int>(location));
}
} // namespace Protobuf

// ---------------- implementation defaults: nothing is served ----------------

Protobuf::ResourceResult IResourceHandlerImplementation::OnListRequest(const std::string&,
                                                                       Protobuf::ResourceLocation, Items&)
{
    return kResourceNotImplemented;
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnListResponse(uint32_t, Protobuf::ResourceResult,
                                                                        const Items&)
{
    return kResourceNotImplemented;
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnStoreRequest(const std::string&,
                                                                        Protobuf::ResourceLocation, bool,
                                                                        const std::string&, uint32_t)
{
    return kResourceNotImplemented;
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnStoreRequest(const std::string& name,
                                                                        Protobuf::ResourceLocation location,
                                                                        bool isStartOfResource,
                                                                        const std::string& content)
{
    return OnStoreRequest(name, location, isStartOfResource, content, 0);
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnStoreResponse(uint32_t, Protobuf::ResourceResult)
{
    return kResourceNotImplemented;
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnRetrieveRequest(Channel&, const Channel::Options&,
                                                                           const std::string&,
                                                                           Protobuf::ResourceLocation, uint32_t,
                                                                           uint32_t, uint32_t, std::string&,
                                                                           uint32_t&, uint32_t&,
                                                                           RetrieveResponseSender sender)
{
    sender = nullptr;
    return kResourceNotImplemented;
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnRetrieveResponse(uint32_t, Protobuf::ResourceResult,
                                                                            const std::string&, uint32_t, uint32_t)
{
    return kResourceNotImplemented;
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnRemoveRequest(const std::string&,
                                                                         Protobuf::ResourceLocation)
{
    return kResourceNotImplemented;
}
Protobuf::ResourceResult IResourceHandlerImplementation::OnRemoveResponse(uint32_t, Protobuf::ResourceResult)
{
    return kResourceNotImplemented;
}

// ---------------- client ----------------

Resource::Resource(uint32_t timeoutMs) : ClientBase(timeoutMs) {}

size_t Resource::Prepare(Protobuf::ResourceRequest* request, uint32_t& messageId, Protobuf::AckType ackType,
                         bool newId)
{
    mMessage.mutable_control()->mutable_resource()->set_allocated_request(request);
    if (newId)
        messageId = NextMessageId();
    mMessage.set_message_id(messageId);
    mMessage.set_ack_type(ackType);
    return mMessage.ByteSizeLong();
}

Result Resource::Send(Channel& channel, const Channel::Options& options)
{
    uint32_t headerSize = 0;
    uint32_t maxPayload = 0;
    if (Result sizes = QueryChannelSizes(channel, options, headerSize, maxPayload); !sizes.IsOk())
        return sizes;
    Buffer buffer(headerSize, maxPayload);
    if (options.priority != 0)
    {
        mMessage.set_priority(options.priority);
        buffer.SetPriority(options.priority);
        COBWIRE_LOG("cobwire.protocol", 0, "Message ID #", mMessage.message_id(), " will be sent with priority ",
                    static_cast<unsigned>(options.priority));
    }
    // Measured with the priority, so that the recorded length covers every byte.
    if (mMessage.ByteSizeLong() > maxPayload)
        return COBWIRE_RESULT(kResourceCategory, Result::kResourceError, "payload too big");
    if (!ProtocolProtobuf::Serialize(mMessage, buffer).IsOk())
        return COBWIRE_RESULT(kResourceCategory, Result::kCodecError, "serialization failed");
    buffer.SetPacketType(0);
    Channel::Options copy = options;
    copy.timeoutMs = mTimeout;
    Result sent = channel.Send(buffer, copy);
    if (!sent.IsOk())
        COBWIRE_LOG(kResourceCategory, 4, "failed to send in channel!");
    return sent;
}

Result Resource::Store(Channel& channel, const Channel::Options& options, const std::string& name, int location,
                       bool isStartOfResource, uint32_t totalSize, const std::string& content, uint32_t& messageId,
                       int32_t& overshoot, Protobuf::AckType& ackType, bool canDeferAck,
                       const std::function<void(uint32_t)>& beforeSend)
{
    auto* request = new Protobuf::ResourceRequest();
    auto* store = request->mutable_store();
    store->set_name(name);
    store->set_location(static_cast<Protobuf::ResourceLocation>(location));
    store->set_is_start_of_resource(isStartOfResource);
    store->set_content(content);
    if (totalSize != 0)
        store->set_total_size(totalSize);
    // The priority that Send adds is part of the measure.
    if (options.priority != 0)
        mMessage.set_priority(options.priority);
    const size_t prepared = Prepare(request, messageId, ackType, true);

    uint32_t maxPayload = 0;
    if (Result max = channel.GetMaxPayloadSize(maxPayload, options); !max.IsOk())
    {
        COBWIRE_LOG(kResourceCategory, 4, "failed to get payload's max size!");
        return max;
    }
    overshoot = static_cast<int32_t>(static_cast<int64_t>(prepared) - static_cast<int64_t>(maxPayload));
    if (overshoot > 0)
    {
        if (ackType == Protobuf::ACK_REQUIRED && canDeferAck)
        {
            overshoot += 2; // the ack_type field that now goes out
            ackType = Protobuf::ACK_NONE;
            mMessage.set_ack_type(Protobuf::ACK_NONE);
        }
        if (static_cast<size_t>(overshoot) <= content.size())
            store->set_content(content.substr(0, content.size() - static_cast<size_t>(overshoot)));
    }
    if (beforeSend)
        beforeSend(messageId);
    Result sent = Send(channel, options);
    if (!sent.IsOk())
        COBWIRE_LOG(kResourceCategory, 4, "transmission of request/response failed!");
    return sent;
}

Result Resource::ValidateResponse(uint32_t& size, uint32_t maxPayload, const Channel::Options& options)
{
    Protobuf::Top scratch;
    scratch.set_message_id(mMessage.message_id());
    scratch.set_ack_type(mMessage.ack_type());
    if (mMessage.has_priority())
        scratch.set_priority(mMessage.priority());
    if (options.priority != 0)
        scratch.set_priority(options.priority);
    auto* retrieve = scratch.mutable_control()->mutable_resource()->mutable_response()->mutable_retrieve();
    retrieve->set_content(std::string(size, '\0'));
    retrieve->set_offset(mMessage.control().resource().request().retrieve().offset());
    retrieve->set_total_size(0xFFFFFFFFu);
    const size_t measured = scratch.ByteSizeLong();
    if (measured > maxPayload)
    {
        const size_t excess = measured - maxPayload;
        size = excess >= size ? 0 : static_cast<uint32_t>(size - excess);
    }
    return Result();
}

Result Resource::Retrieve(Channel& channel, const Channel::Options& options, const std::string& name, int location,
                          uint32_t offset, uint32_t& size, Protobuf::ResourceOptions option, uint32_t& messageId)
{
    auto* request = new Protobuf::ResourceRequest();
    auto* retrieve = request->mutable_retrieve();
    retrieve->set_name(name);
    retrieve->set_location(static_cast<Protobuf::ResourceLocation>(location));
    retrieve->set_offset(offset);
    retrieve->set_options(option);

    uint32_t maxPayload = 0;
    if (!channel.GetMaxPayloadSize(maxPayload, options).IsOk())
    {
        delete request;
        return COBWIRE_RESULT(kResourceCategory, Result::kCommunicationError, "failed to get channel properties");
    }
    Prepare(request, messageId, Protobuf::ACK_REQUIRED, option != Protobuf::RESOURCE_OPTION_FAST);
    size = std::min(size, maxPayload);
    ValidateResponse(size, maxPayload, options);
    mMessage.mutable_control()->mutable_resource()->mutable_request()->mutable_retrieve()->set_size(size);
    Result sent = Send(channel, options);
    if (!sent.IsOk())
        COBWIRE_LOG(kResourceCategory, 4, "transmission of request/response failed!");
    return sent;
}

} // namespace Korvane::Cobwire
