#include "cobwire/protocol/Handlers.h"

namespace Korvane::Cobwire {

} // namespace Korvane::Cobwire
