/*
 * Answers registry queries from the table installed with SetSimulatedRegistry, or with "not found"
 * while none is installed. The two Query functions return an error code with data and type; the
 * Read functions build on them, accept text types and write the caller's string only on success.
 * The table pointer is the one piece of shared state, and it is atomic.
 */
#include "Registry.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>

namespace Korvane::Platform {

namespace {
std::atomic<const SimulatedRegistry*> gSimulatedRegistry{nullptr};

bool SameNameNoCase(std::string_view a, std::string_view b)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values, which UTF-8 bytes can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

void SetSimulatedRegistry(const SimulatedRegistry* registry)
{
    gSimulatedRegistry.store(registry);
}

uint32_t QueryClassesRootDefaultValue(std::string_view keyPath, std::string& out, uint32_t& type)
{
    constexpr uint32_t kFileNotFound = 2;
    // Loaded once, so the whole look-up works on one table even if another is installed meanwhile.
    const SimulatedRegistry* registry = gSimulatedRegistry.load();
    if (registry == nullptr)
        return kFileNotFound;
    const auto it = registry->classesRootDefaults.find(keyPath);
    if (it == registry->classesRootDefaults.end())
        return kFileNotFound;
    const auto typed = registry->classesRootDefaultTypes.find(keyPath);
    // A default value without an entry in the type map counts as a plain string.
    type = typed == registry->classesRootDefaultTypes.end() ? kRegistryString : typed->second;
    out = it->second;
    return 0;
}

uint32_t QueryRegistryValue(RegistryRootKey root, std::string_view subKey, std::string_view valueName, bool view64,
                            std::string& out, uint32_t& type)
{
    constexpr uint32_t kFileNotFound = 2;
    const SimulatedRegistry* registry = gSimulatedRegistry.load();
    if (registry == nullptr)
        return kFileNotFound;
    for (const SimulatedRegistryValue& v : registry->values)
    {
        // The flags must differ to match: view64 true finds entries with in32BitView false, and
        // the reverse. With duplicates the first entry in the list wins.
        if (v.root == root && v.in32BitView != view64 && SameNameNoCase(v.subKey, subKey) &&
            SameNameNoCase(v.valueName, valueName))
        {
            out = v.data;
            type = v.type;
            return 0;
        }
    }
    return kFileNotFound;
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
    std::string text;
    uint32_t type = 0;
    // Expandable strings are refused here, while ReadClassesRootDefaultValue accepts them.
    if (QueryRegistryValue(RegistryRootKey::LocalMachine, keyPath, valueName, true, text, type) != 0 ||
        type != kRegistryString)
        return false;
    out = std::move(text);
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
