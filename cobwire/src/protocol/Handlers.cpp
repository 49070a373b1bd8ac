#include "cobwire/protocol/Handlers.h"

namespace Korvane::Cobwire {

Result SystemHandler::HandleRequest(Channel&, const Channel::Options&, uint32_t, const Protobuf::SystemRequest&, bool&)
{
    return Result();
}
Result SystemHandler::HandleResponse(uint32_t, const Protobuf::SystemResponse&, bool&) { return Result(); }
Result SystemHandler::HandleNotification(uint32_t, const Protobuf::SystemNotification&, bool&) { return Result(); }

Result ResourceHandler::HandleRequest(Channel&, const Channel::Options&, uint32_t, Protobuf::AckType,
                                      const Protobuf::ResourceRequest&, bool&)
{
    return Result();
}
Result ResourceHandler::HandleResponse(uint32_t, const Protobuf::ResourceResponse&, bool&) { return Result(); }

Result DataHandler::HandleRequest(Channel&, const Channel::Options&, uint32_t, const Protobuf::DataRequest&, bool&)
{
    return Result();
}
Result DataHandler::HandleResponse(uint32_t, const Protobuf::DataResponse&, bool&) { return Result(); }
Result DataHandler::HandleNotification(uint32_t, const Protobuf::DataNotification&, bool&) { return Result(); }
Result DataHandler::HandleRawParameters(const RawParameterList&, bool&) { return Result(); }
Result DataHandler::HandleRawParameterIds(uint8_t, const RawParameterList&, bool&) { return Result(); }

Result SecurityHandler::HandleRequest(Channel&, const Channel::Options&, uint32_t, const Protobuf::SecurityRequest&,
                                      bool&)
{
    return Result();
}
Result SecurityHandler::HandleResponse(uint32_t, const Protobuf::SecurityResponse&, bool&) { return Result(); }

Result SettingHandler::HandleRequest(Channel&, const Channel::Options&, uint32_t, const Protobuf::SettingRequest&,
                                     bool&)
{
    return Result();
}
Result SettingHandler::HandleResponse(uint32_t, const Protobuf::SettingResponse&, bool&) { return Result(); }

} // namespace Korvane::Cobwire
