#include "voiceengine/EngineOscModes.h"

#include "oscmodelled/RegisterModelledOscModes.h"
#include "oscnative/RegisterNativeOscModes.h"
#include "oscprocessing/ProcessingModes.h"

namespace Korvane::quirvel_main {

const OscModeRegistry& EngineOscModes()
{
    // A function-local static is initialised exactly once, even when two
    // engines are built at the same time on different threads.
    static const OscModeRegistry registry = [] {
        OscModeRegistry r;
        RegisterNativeOscModes(r);
        RegisterModelledOscModes(r);
        RegisterProcessingOscModes(r);
        return r;
    }();
    return registry;
}

}  // namespace Korvane::quirvel_main
