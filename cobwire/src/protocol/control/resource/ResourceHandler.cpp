#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/ServiceSend.h"
#include "cobwire/protocol/control/resource/ResourceService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kResourceHandlerCategory = "cobwire.protocol.resource";
constexpr auto kResourceHandlerNotImplemented = Protobuf::RESOURCE_RESULT_NOT_IMPLEMENTED;

Protobuf::Top Reply(Protobuf::ResourceResponse* response)
{
    Protobuf::Top top;
    top.mutable_control()->mutable_resource()->set_allocated_response(response);
    return top;
}

// Sends a prepared reply; every failure becomes kError with the given text.
Result SendReply(Channel& channel, const Channel::Options& options, uint32_t messageId, Protobuf::Top& top,
                 const char* failure)
{
    if (!SendAnswer(channel, options, messageId, top, kResourceHandlerCategory).IsOk())
        return COBWIRE_RESULT(kResourceHandlerCategory, Result::kError, failure);
    return Result();
}

// The location of a request; an absent one is the file system.
template <typename Request>
Protobuf::ResourceLocation LocationOf(const Request& request)
{
    return request.has_location() ? request.location() : Protobuf::RESOURCE_LOCATION_FILESYSTEM;
}
} // namespace

Result ResourceHandler::HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                      Protobuf::AckType ackType, const Protobuf::ResourceRequest& request,
                                      bool& handled)
{
    switch (request.content_case())
    {
    case Protobuf::ResourceRequest::kList: {
        const auto& list = request.list();
        if (mImplementation == nullptr)
        {
            handled = false;
            return Result();
        }
        auto* response = new Protobuf::ResourceResponse();
        response->mutable_list();
        IResourceHandlerImplementation::Items items;
        const auto result = mImplementation->OnListRequest(list.name(), LocationOf(list), items);
        for (auto& item : items)
            *response->mutable_list()->add_item_infos() = std::move(item);
        if (result == kResourceHandlerNotImplemented)
        {
            delete response;
            handled = false;
            return Result();
        }
        response->set_result(result);
        Protobuf::Top top = Reply(response);
        handled = true;
        if (!SendAnswer(channel, options, messageId, top, kResourceHandlerCategory).IsOk())
            return COBWIRE_RESULT(kResourceHandlerCategory, Result::kError, "failed to send response");
        return Result();
    }
    case Protobuf::ResourceRequest::kStore: {
        const auto& store = request.store();
        COBWIRE_LOG(kResourceHandlerCategory, 0, "Received upload request #", messageId, " for file '", store.name(), "'",
                    " (type ", LocationName(LocationOf(store)), ")", " for ", store.content().size(), " bytes");
        const auto result =
            mImplementation == nullptr
                ? kResourceHandlerNotImplemented
                : mImplementation->OnStoreRequest(store.name(), LocationOf(store), store.is_start_of_resource(),
                                                  store.content(), static_cast<uint32_t>(store.total_size()));
        handled = result != kResourceHandlerNotImplemented;
        if (ackType != Protobuf::ACK_REQUIRED || result == kResourceHandlerNotImplemented)
            return Result();
        auto* response = new Protobuf::ResourceResponse();
        response->mutable_store();
        response->set_result(result);
        Protobuf::Top top = Reply(response);
        return SendReply(channel, options, messageId, top, "failed to send response");
    }
    case Protobuf::ResourceRequest::kRetrieve: {
        if (mImplementation == nullptr)
        {
            handled = false;
            return Result();
        }
        const auto& retrieve = request.retrieve();
        const bool fast = retrieve.options() == Protobuf::RESOURCE_OPTION_FAST;
        COBWIRE_LOG(kResourceHandlerCategory, 0, fast ? "Received fast download request for file '"
                                       : "Received ack'ed download request for file '",
                    retrieve.name(), "'", " (type ", LocationName(LocationOf(retrieve)), ")", ", at ",
                    retrieve.offset(), " for ", retrieve.size(), " bytes");
        RetrieveResponseSender sender;
        if (fast)
            sender = [this](Channel& c, const Channel::Options& o, uint32_t id, Protobuf::ResourceResult r,
                            std::string& content, uint32_t offset, uint32_t total, uint32_t) {
                return SendRetrieveResponse(c, o, id, r, content, offset, total);
            };
        std::string content;
        uint32_t offset = 0;
        uint32_t total = 0;
        const auto result = mImplementation->OnRetrieveRequest(
            channel, options, retrieve.name(), LocationOf(retrieve), static_cast<uint32_t>(retrieve.offset()),
            static_cast<uint32_t>(retrieve.size()), messageId, content, offset, total, std::move(sender));
        handled = result != kResourceHandlerNotImplemented;
        if (ackType != Protobuf::ACK_REQUIRED || result == kResourceHandlerNotImplemented || fast)
            return Result();
        Result sent = SendRetrieveResponse(channel, options, messageId, result, content, offset, total);
        COBWIRE_LOG(kResourceHandlerCategory, 0, "Sent ack'ed download chunk (", offset, " -(+", content.size(), ")-> ",
                    static_cast<uint64_t>(offset) + content.size(), " / ", total, ")");
        return sent;
    }
    case Protobuf::ResourceRequest::kRemove: {
        const auto& remove = request.remove();
        const auto result = mImplementation == nullptr
                                ? kResourceHandlerNotImplemented
                                : mImplementation->OnRemoveRequest(remove.name(), LocationOf(remove));
        handled = result != kResourceHandlerNotImplemented;
        if (ackType != Protobuf::ACK_REQUIRED || result == kResourceHandlerNotImplemented)
            return Result();
        auto* response = new Protobuf::ResourceResponse();
        response->mutable_remove();
        response->set_result(result);
        Protobuf::Top top = Reply(response);
        return SendReply(channel, options, messageId, top, "failed to send response");
    }
    default:
        return COBWIRE_RESULT(kResourceHandlerCategory, Result::kNotFound, "unknown resource request");
    }
}

Result ResourceHandler::HandleResponse(uint32_t messageId, const Protobuf::ResourceResponse& response,
                                       bool& handled)
{
    const auto content = response.content_case();
    if (content == Protobuf::ResourceResponse::CONTENT_NOT_SET)
        return COBWIRE_RESULT(kResourceHandlerCategory, Result::kNotFound, "unknown resource response");
    if (mImplementation == nullptr)
    {
        COBWIRE_LOG(kResourceHandlerCategory, 0, "No implementation");
        handled = false;
        return Result();
    }
    Protobuf::ResourceResult answer = kResourceHandlerNotImplemented;
    switch (content)
    {
    case Protobuf::ResourceResponse::kList: {
        IResourceHandlerImplementation::Items items(response.list().item_infos().begin(),
                                                    response.list().item_infos().end());
        answer = mImplementation->OnListResponse(messageId, response.result(), items);
        break;
    }
    case Protobuf::ResourceResponse::kStore:
        COBWIRE_LOG(kResourceHandlerCategory, 0, "Received upload response #", messageId, " with result ",
                    static_cast<int>(response.result()));
        answer = mImplementation->OnStoreResponse(messageId, response.result());
        break;
    case Protobuf::ResourceResponse::kRetrieve: {
        COBWIRE_LOG(kResourceHandlerCategory, 0, "Received download response #", messageId, " with result ",
                    static_cast<int>(response.result()));
        const auto& retrieve = response.retrieve();
        answer = mImplementation->OnRetrieveResponse(messageId, response.result(), retrieve.content(),
                                                     static_cast<uint32_t>(retrieve.offset()),
                                                     static_cast<uint32_t>(retrieve.total_size()));
        break;
    }
    case Protobuf::ResourceResponse::kRemove:
        answer = mImplementation->OnRemoveResponse(messageId, response.result());
        break;
    default:
        return COBWIRE_RESULT(kResourceHandlerCategory, Result::kNotFound, "unknown resource response");
    }
    handled = answer != kResourceHandlerNotImplemented;
    return Result();
}

Result ResourceHandler::SendRetrieveResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                             Protobuf::ResourceResult result, std::string& content, uint32_t offset,
                                             uint32_t totalSize)
{
    auto* response = new Protobuf::ResourceResponse();
    response->set_result(result);
    auto* retrieve = response->mutable_retrieve();
    retrieve->set_offset(offset);
    retrieve->set_total_size(totalSize);
    retrieve->set_content(content);
    Protobuf::Top top = Reply(response);
    top.set_message_id(messageId);

    uint32_t maxPayload = 0;
    if (!channel.GetMaxPayloadSize(maxPayload, options).IsOk())
        return COBWIRE_RESULT(kResourceHandlerCategory, Result::kCommunicationError, "failed to get channel properties");
    // The answer's priority (the request's recorded one, else the options')
    // is part of the measure.
    Protobuf::Top measured = top;
    uint8_t priority = options.priority;
    if (auto recorded = MessagePriorityRegistry::GetInstance().Find(messageId))
        priority = *recorded;
    if (priority != 0)
        measured.set_priority(priority);
    const int64_t overshoot = static_cast<int64_t>(measured.ByteSizeLong()) - maxPayload;
    if (overshoot > 0 && static_cast<uint64_t>(overshoot) <= content.size())
    {
        content.resize(content.size() - static_cast<size_t>(overshoot));
        top.mutable_control()->mutable_resource()->mutable_response()->mutable_retrieve()->set_content(content);
    }
    return SendReply(channel, options, messageId, top, "failed to send response");
}

} // namespace Korvane::Cobwire
