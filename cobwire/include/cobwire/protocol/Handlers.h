#pragma once
// The service handlers that the message dispatcher offers received messages
// to, one class per kind of content. Each operation sets handled when it took
// the message; the dispatcher stops at the first handler that returns a
// successful result with handled set. The base operations take nothing
// (handled stays false, result kOk); the services override what they serve.
//
// Handlers run on the dispatcher's dispatch thread (raw records on the
// reception thread) while the dispatcher holds its handler-list lock: a
// handler must not register handlers nor wait for another message of the
// same dispatcher.
#include <cstdint>

#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/RawRecord.h"

namespace Korvane::Cobwire {

class SystemHandler
{
public:
    virtual ~SystemHandler() = default;
    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SystemRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::SystemResponse& response, bool& handled);
    virtual Result HandleNotification(uint32_t messageId, const Protobuf::SystemNotification& notification,
                                      bool& handled);
};

class ResourceHandler
{
public:
    virtual ~ResourceHandler() = default;
    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 Protobuf::AckType ackType, const Protobuf::ResourceRequest& request,
                                 bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::ResourceResponse& response, bool& handled);
};

class DataHandler
{
public:
    virtual ~DataHandler() = default;
    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::DataRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::DataResponse& response, bool& handled);
    virtual Result HandleNotification(uint32_t messageId, const Protobuf::DataNotification& notification,
                                      bool& handled);
    // A raw record of kind 3 (parameter values).
    virtual Result HandleRawParameters(const RawParameterList& parameters, bool& handled);
    // A raw record of kind 5 (parameter ids) with byte 0 of the record.
    virtual Result HandleRawParameterIds(uint8_t argument, const RawParameterList& parameters, bool& handled);
};

class SecurityHandler
{
public:
    virtual ~SecurityHandler() = default;
    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SecurityRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::SecurityResponse& response, bool& handled);
};

class SettingHandler
{
public:
    virtual ~SettingHandler() = default;
    virtual Result HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SettingRequest& request, bool& handled);
    virtual Result HandleResponse(uint32_t messageId, const Protobuf::SettingResponse& response, bool& handled);
};

} // namespace Korvane::Cobwire
