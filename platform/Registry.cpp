#include "Registry.h"

#include <atomic>
#include <utility>

namespace Korvane::Platform {

namespace {
std::atomic<const SimulatedRegistry*> gSimulatedRegistry{nullptr};
} // namespace

void SetSimulatedRegistry(const SimulatedRegistry* registry)
{
    gSimulatedRegistry.store(registry);
}

uint32_t QueryClassesRootDefaultValue(std::string_view keyPath, std::string& out, uint32_t& type)
{
    constexpr uint32_t kFileNotFound = 2;
    const SimulatedRegistry* registry = gSimulatedRegistry.load();
    if (registry == nullptr)
        return kFileNotFound;
    const auto it = registry->classesRootDefaults.find(keyPath);
    if (it == registry->classesRootDefaults.end())
        return kFileNotFound;
    const auto typed = registry->classesRootDefaultTypes.find(keyPath);
    type = typed == registry->classesRootDefaultTypes.end() ? kRegistryString : typed->second;
    out = it->second;
    return 0;
}

bool ReadClassesRootDefaultValue(std::string_view keyPath, std::string& out)
{
    std::string value;
    uint32_t type = 0;
    if (QueryClassesRootDefaultValue(keyPath, value, type) != 0 ||
        (type != kRegistryString && type != kRegistryExpandableString))
        return false;
    out = std::move(value);
    return true;
}

} // namespace Korvane::Platform
