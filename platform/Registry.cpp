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

bool HasRegistry()
{
    return gSimulatedRegistry.load() != nullptr;
}

bool ListLocalMachineSubKeys(std::string_view keyPath, std::vector<std::string>& names)
{
    const SimulatedRegistry* registry = gSimulatedRegistry.load();
    if (registry == nullptr)
        return false;
    const auto it = registry->localMachineSubKeys.find(keyPath);
    if (it == registry->localMachineSubKeys.end())
        return false;
    names = it->second;
    return true;
}

bool ReadLocalMachineText(std::string_view keyPath, std::string_view valueName, std::string& out)
{
    const SimulatedRegistry* registry = gSimulatedRegistry.load();
    if (registry == nullptr)
        return false;
    const auto key = registry->localMachineTexts.find(keyPath);
    if (key == registry->localMachineTexts.end())
        return false;
    const auto value = key->second.find(valueName);
    if (value == key->second.end())
        return false;
    out = value->second;
    return true;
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
