#pragma once
// Registry look-up.
//
// Linux decision: there is no registry; every look-up answers "not found"
// (false, out unchanged), so callers fall back to their default.
//
// A simulated registry stands in for the Windows one where tests select it:
// while a table is installed, a key path it holds answers the key's default
// value, and a named value it lists answers in the view it lies in; other
// keys and values are still not found. ReadClassesRootDefaultValue answers
// text values only. Below HKEY_LOCAL_MACHINE the table also lists the
// sub-keys of a key.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Platform {

bool ReadClassesRootDefaultValue(std::string_view keyPath, std::string& out);

// Registry value types of the answers below.
constexpr uint32_t kRegistryString = 1;
constexpr uint32_t kRegistryExpandableString = 2;
constexpr uint32_t kRegistryNumber = 4;

// The default value of a key below HKEY_CLASSES_ROOT with its value type:
// 0, or the Windows error of the look-up (2 when the key or its default value
// does not exist; out and type unchanged then).
uint32_t QueryClassesRootDefaultValue(std::string_view keyPath, std::string& out, uint32_t& type);

// The roots a named value is read under.
enum class RegistryRootKey
{
    ClassesRoot,
    CurrentUser,
    LocalMachine,
};

// A named value of the key subKey under root, read in the 64-bit view of
// the registry (view64) or in the 32-bit view the updater runs in: 0 with
// the value's data as UTF-8 text (a string value's terminating null left
// out) and its type, or the Windows error of the look-up (2 when the key or
// the value does not exist; out and type unchanged then). Key and value
// names are compared without regard to case.
uint32_t QueryRegistryValue(RegistryRootKey root, std::string_view subKey, std::string_view valueName, bool view64,
                            std::string& out, uint32_t& type);

struct SimulatedRegistryValue
{
    RegistryRootKey root = RegistryRootKey::LocalMachine;
    std::string subKey;
    std::string valueName;
    std::string data;
    uint32_t type = kRegistryString;
    // Only a read in the 32-bit view sees it; otherwise only a 64-bit one.
    bool in32BitView = false;
};

// Whether look-ups reach a registry at all: on Linux only while a simulated
// one is installed.
bool HasRegistry();

// The names of the sub-keys of a key below HKEY_LOCAL_MACHINE, in the
// registry's order; false when the key cannot be opened (names unchanged).
bool ListLocalMachineSubKeys(std::string_view keyPath, std::vector<std::string>& names);

// A text value of a key below HKEY_LOCAL_MACHINE, in the 64-bit view; false
// when the key or the value does not exist or is no text (out unchanged).
bool ReadLocalMachineText(std::string_view keyPath, std::string_view valueName, std::string& out);

struct SimulatedRegistry
{
    // named values of any root, in either view
    std::vector<SimulatedRegistryValue> values;
    // key path below HKEY_CLASSES_ROOT -> its default value
    std::map<std::string, std::string, std::less<>> classesRootDefaults;
    // value type of a default value listed above; a plain string when absent
    std::map<std::string, uint32_t, std::less<>> classesRootDefaultTypes;
    // key path below HKEY_LOCAL_MACHINE -> the names of its sub-keys (a key
    // listed here exists, also with no sub-keys)
    std::map<std::string, std::vector<std::string>, std::less<>> localMachineSubKeys;
};

// Installs `registry` (not owned, not changed while installed; null gives
// the Linux behaviour back).
void SetSimulatedRegistry(const SimulatedRegistry* registry);

} // namespace Korvane::Platform
