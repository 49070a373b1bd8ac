#include "Registry.h"

#include <atomic>

namespace Korvane::Platform {

namespace {
std::atomic<const SimulatedRegistry*> gSimulatedRegistry{nullptr};
} // namespace

void SetSimulatedRegistry(const SimulatedRegistry* registry)
{
    gSimulatedRegistry.store(registry);
}

bool ReadClassesRootDefaultValue(std::string_view keyPath, std::string& out)
{
    const SimulatedRegistry* registry = gSimulatedRegistry.load();
    if (registry == nullptr)
        return false;
    const auto it = registry->classesRootDefaults.find(keyPath);
    if (it == registry->classesRootDefaults.end())
        return false;
    out = it->second;
    return true;
}

} // namespace Korvane::Platform
