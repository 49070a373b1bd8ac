#pragma once
#include "testsupport/WaitFor.h"

namespace Korvane::net::Testing {
using Korvane::TestSupport::WaitFor;
} // namespace Korvane::net::Testing
