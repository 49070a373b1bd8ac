#include "cobwire/protocol/Handlers.h"

namespace Korvane::Cobwire {

// The resource service is not served yet: its handler takes nothing.
Result ResourceHandler::HandleRequest(Channel&, const Channel::Options&, uint32_t, Protobuf::AckType,
                                      const Protobuf::ResourceRequest&, bool&)
{
    return Result();
}
Result ResourceHandler::HandleResponse(uint32_t, const Protobuf::ResourceResponse&, bool&) { return Result(); }

} // namespace Korvane::Cobwire
