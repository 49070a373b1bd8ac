#pragma once
// Text forms of data-plane values for log lines. Each writes plain text
// without a line end and throws std::invalid_argument for a value it has no
// text for ("invalid ID type" or "invalid value type").
#include <ostream>

#include "cobwire/DataTypes.h"

namespace Korvane::Cobwire {

// "Id: [single] [u32] 4097"
std::ostream& operator<<(std::ostream& os, const DataParameterId& id);
// "success", "error", ... "not subscribed" for 0-6.
std::ostream& operator<<(std::ostream& os, const DataResult& result);
// "unknown", "valid", ... "error" for 0-6.
std::ostream& operator<<(std::ostream& os, const DataParameterStatus& status);

} // namespace Korvane::Cobwire
