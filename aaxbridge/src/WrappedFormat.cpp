// The wrapped format this module is built with (QV_AAX_WRAPPED_FORMAT).
#include "BridgeConfig.h"

#ifndef QV_AAX_WRAPPED_FORMAT
#define QV_AAX_WRAPPED_FORMAT "vst3"
#endif

namespace Korvane::AAXBridge {

const char* WrappedFormat()
{
    return QV_AAX_WRAPPED_FORMAT;
}

} // namespace Korvane::AAXBridge
