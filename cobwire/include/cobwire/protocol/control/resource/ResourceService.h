#pragma once
// The resource service: listing and transfer of files and memory blocks.
//  - Resource: the client at the level of single messages. It builds one
//    store request (an upload chunk) or one retrieve request (a download
//    request), fits it into the channel's largest payload and sends it; it
//    never waits for answers.
//  - IResourceHandlerImplementation: what ResourceHandler (Handlers.h) calls
//    for each request and response of the peer; RESOURCE_RESULT_NOT_IMPLEMENTED
//    means "not served here" (no answer, message left to the next handler).
//  - RetrieveResponseSender: the callable through which an implementation
//    sends the chunks of a fast download itself.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/data/DataService.h"

namespace Korvane::Cobwire {

namespace Protobuf {
// "filesystem", "temporary", ... "log"; "!unknown!" for any other value.
std::ostream& operator<<(std::ostream& os, ResourceLocation location);
} // namespace Protobuf

// Text of a location number as the stream operator writes it.
std::string LocationName(int location);

// (channel, options, message id, result, content (may be shortened to what
// was sent), offset, total size, unused) -> Result.
using RetrieveResponseSender = std::function<Result(Channel&, const Channel::Options&, uint32_t,
                                                    Protobuf::ResourceResult, std::string&, uint32_t, uint32_t,
                                                    uint32_t)>;

class IResourceHandlerImplementation
{
public:
    using Items = std::vector<Protobuf::ResourceItemInfo>;

    virtual ~IResourceHandlerImplementation() = default;
    virtual Protobuf::ResourceResult OnListRequest(const std::string& name, Protobuf::ResourceLocation location,
                                                   Items& items);
    virtual Protobuf::ResourceResult OnListResponse(uint32_t messageId, Protobuf::ResourceResult result,
                                                    const Items& items);
    virtual Protobuf::ResourceResult OnStoreRequest(const std::string& name, Protobuf::ResourceLocation location,
                                                    bool isStartOfResource, const std::string& content,
                                                    uint32_t totalSize);
    // Calls the form above with total size 0.
    virtual Protobuf::ResourceResult OnStoreRequest(const std::string& name, Protobuf::ResourceLocation location,
                                                    bool isStartOfResource, const std::string& content);
    virtual Protobuf::ResourceResult OnStoreResponse(uint32_t messageId, Protobuf::ResourceResult result);
    virtual Protobuf::ResourceResult OnRetrieveRequest(Channel& channel, const Channel::Options& options,
                                                       const std::string& name, Protobuf::ResourceLocation location,
                                                       uint32_t offset, uint32_t size, uint32_t messageId,
                                                       std::string& content, uint32_t& offsetOut,
                                                       uint32_t& totalSizeOut, RetrieveResponseSender sender);
    virtual Protobuf::ResourceResult OnRetrieveResponse(uint32_t messageId, Protobuf::ResourceResult result,
                                                        const std::string& content, uint32_t offset,
                                                        uint32_t totalSize);
    virtual Protobuf::ResourceResult OnRemoveRequest(const std::string& name, Protobuf::ResourceLocation location);
    virtual Protobuf::ResourceResult OnRemoveResponse(uint32_t messageId, Protobuf::ResourceResult result);
};

class Resource : public ClientBase
{
public:
    explicit Resource(uint32_t timeoutMs);
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // One upload chunk. totalSize 0 leaves the field out. overshoot: encoded
    // size minus the largest payload (positive: that many bytes at the end of
    // content did not go out). ackType in: wanted, out: sent (a cut chunk
    // with canDeferAck goes out with ACK_NONE). beforeSend, when set, is
    // called with the new message id before the request leaves, so that an
    // answer can be expected before it arrives.
    Result Store(Channel& channel, const Channel::Options& options, const std::string& name, int location,
                 bool isStartOfResource, uint32_t totalSize, const std::string& content, uint32_t& messageId,
                 int32_t& overshoot, Protobuf::AckType& ackType, bool canDeferAck,
                 const std::function<void(uint32_t)>& beforeSend = {});

    // One retrieve request; size in: wanted, out: asked for (lowered so that
    // the answer fits). A fast request keeps messageId, any other gets a new one.
    Result Retrieve(Channel& channel, const Channel::Options& options, const std::string& name, int location,
                    uint32_t offset, uint32_t& size, Protobuf::ResourceOptions option, uint32_t& messageId);

    // The last request built.
    const Protobuf::Top& GetMessage() const { return mMessage; }

private:
    size_t Prepare(Protobuf::ResourceRequest* request, uint32_t& messageId, Protobuf::AckType ackType,
                   bool newId);
    Result ValidateResponse(uint32_t& size, uint32_t maxPayload, const Channel::Options& options);
    Result Send(Channel& channel, const Channel::Options& options);

    Protobuf::Top mMessage;
};

} // namespace Korvane::Cobwire
