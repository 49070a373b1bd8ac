/*
 * Sets up the template buffer and payload limit, and accepts keepalive settings when count and
 * period are both zero or both non-zero.
 */
#include "cobwire/IComm.h"

namespace Korvane::Cobwire {

IComm::IComm(uint32_t maxPayloadSize) : mTemplateBuffer(kHeaderSize, maxPayloadSize), mMaxPayloadSize(maxPayloadSize) {}

Result IComm::SetKeepalive(uint32_t count, uint32_t periodMs)
{
    if ((count == 0) != (periodMs == 0))
        return Result(Result::kInvalidParameter);
    mKeepaliveCount.store(count);
    mKeepalivePeriodMs.store(periodMs);
    return Result();
}

} // namespace Korvane::Cobwire
