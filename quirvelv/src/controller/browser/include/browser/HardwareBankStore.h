#pragma once
// The banks of the unit's presets kept on disk, and the files they travel
// in. A bank named N is the folder <banks>/N holding one preset file per
// slot ("<slot + 1>_<preset name>.qrvx") and the JSON <banks>/N.json beside
// it, which lists the slots and their file names; only a folder with its
// JSON is a bank. A backup is a zip archive of "backup.json" followed by the
// bank's preset files.
//
// Nothing on disk is left half written: preset files and JSON files are
// written through a temporary file renamed over the target; a bank is saved
// into a new folder swapped in once complete; an imported backup is
// unpacked into a staging folder moved in (its JSON last) only when every
// member was written; an exported backup is written to a temporary file
// renamed over the destination.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/HardwarePresetSet.h"

namespace Korvane::Quirvel::JsonData {

struct HardwareBankPreset
{
    std::string name; // file name of the slot's preset inside the bank folder
    uint16_t slot = 0;
    bool operator==(const HardwareBankPreset&) const = default;
};

struct HardwareBank
{
    std::string name;
    std::vector<HardwareBankPreset> presets;
    bool operator==(const HardwareBank&) const = default;
};

nlohmann::json ToJson(const HardwareBank& bank);
// Throws for a missing key or a value of the wrong kind.
void FromJson(const nlohmann::json& value, HardwareBank& bank);

} // namespace Korvane::Quirvel::JsonData

namespace Korvane::Quirvel {

// File names and extensions of the hardware presets.
namespace HardwarePresetFiles {
inline constexpr const char* kPresetExtension = ".qrvx";
inline constexpr const char* kDumpExtension = ".qrvdump";
inline constexpr const char* kBackupJsonMember = "backup.json";
inline constexpr const char* kBanksFolderName = "Quirvel Banks";

// ".qrvx" / ".qrvdump" in any case, over the whole extension.
bool IsPresetFile(const std::filesystem::path& path);
bool IsDumpFile(const std::filesystem::path& path);
// A name that is one path component: not empty, not "." or "..", no
// separator, no drive prefix.
bool IsPlainName(const std::string& name);
// "<slot + 1>_<name>.qrvx"; characters a file name cannot hold become '_'.
std::string SlotFileName(uint16_t slot, const std::string& presetName);
// "Backup %Y%m%d-%H%M%S" of a local time.
std::string BackupBankName(const std::tm& localTime);
// The path in double quotes, '"' and '&' escaped with '&'.
std::string QuotedPath(const std::filesystem::path& path);
} // namespace HardwarePresetFiles

// The hardware browser's fixed names, compared exactly.
namespace HardwareBrowserNames {
// The unit's factory bank, kept apart from the user's banks.
inline constexpr const char* kFactoryBankName = "Factory";
// The description of a drag of presets out of the hardware presets view.
inline constexpr const char* kDragPresetsFromHwView = "DRAG_PRESETS_FROM_HW_VIEW";
// The waiting popup's texts of a read from and a write to the unit.
inline constexpr const char* kReadingPresetsText = "Reading presets from the Quirvel, please wait...";
inline constexpr const char* kWritingPresetsText = "Writing presets to the Quirvel, please wait...";
// Transfer kinds of the waiting popup's texts.
inline constexpr int kReadingPresets = 0;
inline constexpr int kWritingPresets = 1;
inline constexpr int kWritingFactoryWavetables = 2;
inline constexpr int kWritingFactorySamples = 3;
// The waiting popup's text of each transfer kind; at() of another kind
// throws std::out_of_range.
const std::map<int, std::string>& SyncProgressTexts();
} // namespace HardwareBrowserNames

class HardwareBankStore
{
public:
    using Clock = std::function<std::tm()>;
    // Turns a preset read from a bank into the current version.
    using Converter = std::function<void(JuceKorvaneLib::PresetData&)>;

    explicit HardwareBankStore(std::filesystem::path banksFolder, Clock localTime = {});

    const std::filesystem::path& GetBanksFolder() const { return mBanksFolder; }
    std::filesystem::path BankFolder(const std::string& name) const { return mBanksFolder / name; }
    std::filesystem::path BankJson(const std::string& name) const { return mBanksFolder / (name + ".json"); }

    // Folders with their JSON, case-insensitively sorted.
    std::vector<std::string> ListBanks() const;
    static bool CompareBankNames(const std::string& a, const std::string& b);
    // name, else "name (1)", "name (2)"... whichever is not taken (exact case).
    static std::string MakeUniqueBankName(const std::string& name, const std::vector<std::string>& taken);

    // The bank folder (created); an empty name gives one named after the
    // local time.
    std::filesystem::path MakeBankFolder(const std::string& name) const;

    // Saves the 512 slots as a bank; with an empty name, a new bank named
    // after the local time. An existing bank of that name is replaced only
    // once the new one is complete: a failed save leaves it as it was.
    // The bank's name on success.
    std::optional<std::string> SaveBank(const std::string& name, const HardwarePresetSet& set) const;
    // A bank of 512 placeholders.
    bool CreateBank(const std::string& name) const;

    bool WriteBankJson(const JsonData::HardwareBank& bank) const;
    // The bank's JSON; none when it is missing (quietly) or not a bank
    // (logged with its path).
    std::optional<JsonData::HardwareBank> ReadBankJson(const std::string& name) const;
    // Points the slot's entry at a new file, removing the old one; a bank
    // whose JSON is missing or not a bank is left as it is (logged).
    void UpdateBankJson(const std::string& bank, uint16_t slot, const std::string& fileName) const;
    // Writes one slot's preset into a bank and updates its JSON.
    bool WriteSlot(const std::string& bank, uint16_t slot, const JuceKorvaneLib::PresetData& preset) const;

    // Reads the bank's presets into the set's slots; slots it does not list
    // keep their content, entries of slots 512 and more are skipped (logged),
    // and a bank whose JSON is missing or not a bank reads nothing (logged).
    void LoadBank(const std::string& name, HardwarePresetSet& set, const Converter& convert = {}) const;

    // Throws std::filesystem::filesystem_error when the folder cannot move.
    void RenameBank(const std::string& oldName, const std::string& newName) const;
    bool DuplicateBankDirectory(const std::string& source, const std::string& destination) const;
    bool DeleteBank(const std::string& name) const;

    // The bank as a backup archive at the destination, which must not be a
    // folder; an existing file there is replaced only by a complete archive.
    bool ExportBackup(const std::filesystem::path& destination, const std::string& bank) const;
    // A new bank from a backup archive, named uniquely among taken (the
    // bank's name on success); every failure leaves no trace on disk.
    std::optional<std::string> ImportBackup(const std::filesystem::path& archive,
                                            const std::vector<std::string>& taken) const;

private:
    // The bank's JSON, for the operations that need it: a missing file is
    // as wrong as a broken one (both logged).
    std::optional<JsonData::HardwareBank> OpenBankJson(const std::string& name) const;
    std::filesystem::path StagingFolder(const std::string& purpose) const;
    // Writes the slots' preset files into the folder; the bank's entries, or
    // none when a file could not be written.
    std::optional<std::vector<JsonData::HardwareBankPreset>>
    WriteSlotFiles(const std::filesystem::path& folder,
                   const std::function<HardwarePresetSlot(uint16_t)>& slotAt) const;
    std::optional<std::string> SaveSlots(const std::string& name,
                                         const std::function<HardwarePresetSlot(uint16_t)>& slotAt) const;

    std::filesystem::path mBanksFolder;
    Clock mLocalTime;
};

} // namespace Korvane::Quirvel
