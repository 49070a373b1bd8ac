#include "platform/PowerRequest.h"

namespace Korvane::Platform {

bool RequestSystemAwake() { return true; }

void ReleaseSystemAwake() {}

} // namespace Korvane::Platform
