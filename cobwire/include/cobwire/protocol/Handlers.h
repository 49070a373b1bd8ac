#pragma once
// The service handlers that the message dispatcher offers received messages
// to, one class per kind of content. Each operation sets handled when it took
// the message; the dispatcher stops at the first handler that returns a
// successful result with handled set.
//
// Each handler hands the work to an implementation interface that its owner
// supplies (see cobwire/protocol/data, security, setting, control/system);
// with no implementation a handler takes nothing. Subclasses may override
// the entry points (tests do) or the system handler's per-kind slots.
//
// Handlers run on the dispatcher's dispatch thread (raw records on the
// reception thread) while the dispatcher holds its handler-list lock: a
// handler must not register handlers nor wait for another message of the
// same dispatcher.
#include <cstdint>
#include <list>

#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/RawRecord.h"

namespace Korvane::Cobwire {

class ISystemHandlerImplementation;
class IDataHandlerImplementation;
class ISecurityHandlerImplementation;
class ISettingHandlerImplementation;
class IResourceHandlerImplementation;
class Data;

class SystemHandler
{
public:
    SystemHandler() = default;
    virtual ~SystemHandler() = default;
    SystemHandler(const SystemHandler&) = delete;
    SystemHandler& operator=(const SystemHandler&) = delete;

    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SystemRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::SystemResponse& response, bool& handled);
    virtual Result HandleNotification(uint32_t messageId, const Protobuf::SystemNotification& notification,
                                      bool& handled);

    // Not owned; null: requests stay unhandled, responses log "No implementation".
    ISystemHandlerImplementation* implementation = nullptr;

protected:
    virtual Result RequestVersion(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                  const Protobuf::SystemVersionRequest& request, bool& handled);
    virtual Result ResponseVersion(uint32_t messageId, Protobuf::SystemResult result,
                                   const Protobuf::SystemVersionResponse& response, bool& handled);
    virtual Result RequestRestart(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                  const Protobuf::SystemRestartRequest& request, bool& handled);
    virtual Result ResponseRestart(uint32_t messageId, Protobuf::SystemResult result,
                                   const Protobuf::SystemRestartResponse& response, bool& handled);
    virtual Result RequestShutdown(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                   const Protobuf::SystemShutdownRequest& request, bool& handled);
    virtual Result ResponseShutdown(uint32_t messageId, Protobuf::SystemResult result,
                                    const Protobuf::SystemShutdownResponse& response, bool& handled);
    virtual Result RequestCommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                         const Protobuf::SystemCommandExecuteRequest& request, bool& handled);
    virtual Result ResponseCommandExecute(uint32_t messageId, Protobuf::SystemResult result,
                                          const Protobuf::SystemCommandExecuteResponse& response, bool& handled);
    virtual Result NotificationCommandOutput(uint32_t messageId, const Protobuf::SystemCommandExecuteOutput& output,
                                             bool& handled);
    virtual Result RequestCommandTerminate(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                           const Protobuf::SystemCommandTerminateRequest& request, bool& handled);
    virtual Result ResponseCommandTerminate(uint32_t messageId, Protobuf::SystemResult result,
                                            const Protobuf::SystemCommandTerminateResponse& response,
                                            bool& handled);
    virtual Result RequestCommandStatus(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                        const Protobuf::SystemCommandStatusRequest& request, bool& handled);
    virtual Result RequestStatusStorage(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                        const Protobuf::SystemStatusStorageRequest& request, bool& handled);
    virtual Result ResponseStatusStorage(uint32_t messageId, Protobuf::SystemResult result,
                                         const Protobuf::SystemStatusStorageResponse& response, bool& handled);
    virtual Result RequestStatusProcessor(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                          const Protobuf::SystemStatusProcessorRequest& request, bool& handled);
    virtual Result ResponseStatusProcessor(uint32_t messageId, Protobuf::SystemResult result,
                                           const Protobuf::SystemStatusProcessorResponse& response, bool& handled);
    virtual Result RequestStatusMemory(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                       const Protobuf::SystemStatusMemoryRequest& request, bool& handled);
    virtual Result ResponseStatusMemory(uint32_t messageId, Protobuf::SystemResult result,
                                        const Protobuf::SystemStatusMemoryResponse& response, bool& handled);
};

// Serves the peer's list, store, retrieve and remove requests through its
// implementation (cobwire/protocol/control/resource) and hands the answers to
// this side's requests to it.
class ResourceHandler
{
public:
    explicit ResourceHandler(IResourceHandlerImplementation* implementation = nullptr)
        : mImplementation(implementation)
    {
    }
    virtual ~ResourceHandler() = default;
    ResourceHandler(const ResourceHandler&) = delete;
    ResourceHandler& operator=(const ResourceHandler&) = delete;

    Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                         Protobuf::AckType ackType, const Protobuf::ResourceRequest& request, bool& handled);
    Result HandleResponse(uint32_t messageId, const Protobuf::ResourceResponse& response, bool& handled);

    // One retrieve response; content is shortened to what fitted and was sent.
    Result SendRetrieveResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                Protobuf::ResourceResult result, std::string& content, uint32_t offset,
                                uint32_t totalSize);

private:
    IResourceHandlerImplementation* mImplementation;
};

class DataHandler
{
public:
    // Neither pointer is owned; the data client's subscription store serves
    // the peer's subscribe and unsubscribe requests.
    explicit DataHandler(IDataHandlerImplementation* implementation = nullptr, Data* data = nullptr)
        : mImplementation(implementation), mData(data)
    {
    }
    virtual ~DataHandler() = default;
    DataHandler(const DataHandler&) = delete;
    DataHandler& operator=(const DataHandler&) = delete;

    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::DataRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::DataResponse& response, bool& handled);
    virtual Result HandleNotification(uint32_t messageId, const Protobuf::DataNotification& notification,
                                      bool& handled);
    // A raw record of kind 3: a set request that gets no answer.
    virtual Result HandleRawSetRequest(const RawParameterList& parameters, bool& handled);
    // A raw record of kind 5: a parameter notification; byte 0 of the record
    // is its message id.
    virtual Result HandleRawNotification(uint8_t messageId, const RawParameterList& parameters, bool& handled);

    static Result SendResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                               const Protobuf::DataResponse& response);

    size_t ApplicationSubscriberCount() const { return mApplicationSubscribers.size(); }

private:
    Result HandleSubscription(Channel& channel, const Channel::Options& options, uint32_t messageId,
                              const Protobuf::DataRequest& request, bool subscribe, bool& handled);
    Result HandleApplicationRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                    const Protobuf::DataRequest& request, bool& handled);
    Result HandleApplicationSubscription(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                         bool subscribe, bool& handled);

    IDataHandlerImplementation* mImplementation;
    Data* mData;
    std::list<Channel*> mApplicationSubscribers;
};

class SecurityHandler
{
public:
    explicit SecurityHandler(ISecurityHandlerImplementation* implementation = nullptr)
        : mImplementation(implementation)
    {
    }
    virtual ~SecurityHandler() = default;
    SecurityHandler(const SecurityHandler&) = delete;
    SecurityHandler& operator=(const SecurityHandler&) = delete;

    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SecurityRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::SecurityResponse& response, bool& handled);

    Result HandleAuthenticationRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                       const Protobuf::SecurityAuthenticationRequest& request, bool& handled);
    static Result SendResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                               const Protobuf::SecurityResponse& response);

private:
    ISecurityHandlerImplementation* mImplementation;
};

class SettingHandler
{
public:
    explicit SettingHandler(ISettingHandlerImplementation* implementation = nullptr)
        : mImplementation(implementation)
    {
    }
    virtual ~SettingHandler() = default;
    SettingHandler(const SettingHandler&) = delete;
    SettingHandler& operator=(const SettingHandler&) = delete;

    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SettingRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::SettingResponse& response, bool& handled);

    static Result SendResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                               const Protobuf::SettingResponse& response);

private:
    // The three kinds of request are served alike: the implementation fills
    // the response of the request's kind, which is sent unless it answers
    // "not implemented".
    Result HandleDiscoverRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SettingDiscoverRequest& request, bool& handled);
    Result HandleProposalRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SettingProposalRequest& request, bool& handled);
    Result HandleConfirmationRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     const Protobuf::SettingConfirmationRequest& request, bool& handled);
    Result AnswerRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                         Protobuf::SettingResponse& response, Protobuf::SettingResult answer, bool& handled);

    ISettingHandlerImplementation* mImplementation;
};

} // namespace Korvane::Cobwire
