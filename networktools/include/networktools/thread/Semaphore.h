#pragma once
// Binary semaphore of the network code: timed waits, several signals before a
// wait count as one, every wait leaves it unsignalled. It is the same design
// as the device-protocol library's semaphore, so that one is used.
#include "cobwire/Semaphore.h"

namespace Korvane::Pilozen::Utils {

using Semaphore = ::Korvane::Cobwire::Semaphore;

} // namespace Korvane::Pilozen::Utils
