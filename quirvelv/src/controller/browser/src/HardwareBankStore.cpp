/*
 * Converts bank records to and from JSON, builds and checks file names, and carries out the disk
 * operations on banks of 512 preset files. Saving, duplicating and importing share one path: a
 * staging folder inside the banks folder is filled, renamed to the bank's name, and then
 * WriteBankJson makes it visible to ListBanks. Loading and exporting go the other way, from the
 * JSON's entries to the preset files they name. Names out of a JSON or an archive pass IsPlainName
 * before they become part of a preset file's path. The store holds no bank in memory, so the
 * folder and its JSON are the only state and the order of the disk steps matters.
 */
#include "browser/HardwareBankStore.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/Json/JsonFile.h"
#include "ziptool/ZipFile.h"

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::PresetData;

namespace Korvane::Quirvel::JsonData {

nlohmann::json ToJson(const HardwareBank& bank)
{
    // Starting from array() makes a bank without presets come out as [], not null; FromJson
    // refuses anything but an array.
    nlohmann::json presets = nlohmann::json::array();
    for (const auto& entry : bank.presets)
        presets.push_back(nlohmann::json{{"name", entry.name}, {"slot", static_cast<uint64_t>(entry.slot)}});
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // this gives {"name": ..., "presets": [...]}.
    return nlohmann::json{{"name", bank.name}, {"presets", std::move(presets)}};
}

namespace {
// Accepts any JSON number or boolean and keeps the low 16 bits of an integer: 511 stays 511, while
// -1 becomes 65535, which LoadBank then skips as beyond the last slot. Strings, null, lists and
// objects throw.
uint16_t SlotOf(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned())
        return static_cast<uint16_t>(value.get<uint64_t>());
    // is_number_integer() is true for unsigned values as well, so this branch only sees the signed
    // ones the test above let through, such as a parsed -1.
    if (value.is_number_integer())
        return static_cast<uint16_t>(static_cast<uint64_t>(value.get<int64_t>()));
    // The fraction is cut off, not rounded: 3.9 gives slot 3.
    if (value.is_number_float())
        return static_cast<uint16_t>(static_cast<int64_t>(value.get<double>()));
    throw std::runtime_error(std::string("type must be number, but is ") + value.type_name());
}
} // namespace

void FromJson(const nlohmann::json& value, HardwareBank& bank)
{
    // Everything is read into a local record and moved out at the end, so a throw half way leaves
    // the caller's bank untouched. ReadBankJson depends on this to tell whether anything was read.
    HardwareBank read;
    read.name = value.at("name").get<std::string>();
    // An object would iterate over its values: only a list is a bank's list.
    const nlohmann::json& presets = value.at("presets");
    if (!presets.is_array())
        throw std::runtime_error(std::string("type must be array, but is ") + presets.type_name());
    for (const auto& entry : presets)
    {
        if (!entry.is_object())
            throw std::runtime_error("a bank entry is not an object");
        read.presets.push_back(HardwareBankPreset{entry.at("name").get<std::string>(), SlotOf(entry.at("slot"))});
    }
    bank = std::move(read);
}

} // namespace Korvane::Quirvel::JsonData

namespace Korvane::Quirvel {

namespace HardwarePresetFiles {

namespace {
// extension() includes the dot and covers only the last suffix: "a.QRVX" matches ".qrvx",
// "a.qrvx.bak" does not, and neither does a file named just ".qrvx", which has no extension.
bool HasExtension(const fs::path& path, const char* extension)
{
    const std::string ext = path.extension().string();
    const std::string wanted(extension);
    // The sizes must be compared first, because this form of std::equal reads as many characters
    // from wanted as ext has.
    return ext.size() == wanted.size() &&
           std::equal(ext.begin(), ext.end(), wanted.begin(), [](char a, char b) {
               // The cast matters: tolower is undefined for negative values, which a plain char
               // can hold for bytes above 127.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}
} // namespace

bool IsPresetFile(const fs::path& path) { return HasExtension(path, kPresetExtension); }
bool IsDumpFile(const fs::path& path) { return HasExtension(path, kDumpExtension); }

// Guards the places where a name is joined to a folder with operator/. A separator or ".." could
// lead out of that folder, and an absolute right-hand path would replace it altogether.
bool IsPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length 3 is given so that the NUL character counts as one of the forbidden characters;
    // without it the string would end before it.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return false;
    // Only a letter followed by a colon is a drive prefix: "C:x" is refused, "1:x" is accepted.
    return !(name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
}

// Slot 0 with preset "A/B" gives "1_A_B.qrvx". The leading number keeps file names apart when
// several slots hold presets of the same name. Bytes above 127 pass unchanged, so UTF-8 names
// survive.
std::string SlotFileName(uint16_t slot, const std::string& presetName)
{
    std::string name = presetName;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return std::to_string(static_cast<unsigned>(slot) + 1) + "_" + name + kPresetExtension;
}

// 5 March 2024, 14:07:09 gives "Backup 20240305-140709", so names made this way sort by time. It
// contains no character that IsPlainName refuses.
std::string BackupBankName(const std::tm& localTime)
{
    char text[64] = {};
    std::strftime(text, sizeof text, "Backup %Y%m%d-%H%M%S", &localTime);
    return text;
}

// A path a&b"c becomes "a&&b&"c" with the outer quotes included.
std::string QuotedPath(const fs::path& path)
{
    std::string quoted = "\"";
    for (const char c : path.string())
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace HardwarePresetFiles

namespace HardwareBrowserNames {

// The table is a function-local static, built once on first use and handed out by reference, so
// the reference stays valid until the program's static objects are destroyed.
const std::map<int, std::string>& SyncProgressTexts()
{
    static const std::map<int, std::string> texts{
        {kReadingPresets, kReadingPresetsText},
        {kWritingPresets, kWritingPresetsText},
        {kWritingFactoryWavetables, "Writing factory wavetables to the Quirvel, please wait..."},
        {kWritingFactorySamples, "Writing factory samples to the Quirvel, please wait..."}};
    return texts;
}

namespace {
// Built when the module loads, as the other text tables.
[[maybe_unused]] const bool kSyncProgressTextsBuilt = (SyncProgressTexts(), true);
} // namespace

} // namespace HardwareBrowserNames

using namespace HardwarePresetFiles;

namespace {
constexpr const char* kChannel = "preset";
using BankFile = JuceKorvaneLib::JsonFile<JsonData::HardwareBank>;
constexpr const char kUnreadName[] = "\xFF";

// The clock used when the constructor gets none. localtime_r fills the caller's structure instead
// of a shared one, so threads saving at the same time do not disturb each other.
std::tm CurrentLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void LogInvalidJson(const fs::path& json, const std::string& what = {})
{
    KLOG_LOC(kChannel, kLogError, "[INVALID JSON] The json file is not valid ", QuotedPath(json), what);
}

// Binary mode keeps the bytes exactly as stored, which ExportBackup needs because it archives this
// very text. An empty file returns an empty string, which ParseBank then rejects by throwing.
std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw std::runtime_error("cannot open " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Throws for text that is not JSON as well as for JSON that is not a bank; each caller catches
// std::exception around it.
JsonData::HardwareBank ParseBank(const std::string& text)
{
    JsonData::HardwareBank bank;
    JsonData::FromJson(nlohmann::json::parse(text), bank);
    return bank;
}

// The entries' names are plain file names, each one once.
void CheckEntries(const JsonData::HardwareBank& bank)
{
    std::set<std::string> names;
    for (const auto& entry : bank.presets)
    {
        if (!IsPlainName(entry.name))
            throw std::runtime_error("the entry \"" + entry.name + "\" is not a file name of the bank");
        // Two slots sharing one file name cannot be copied entry by entry: copy_file without
        // options fails when the target already exists.
        if (!names.insert(entry.name).second)
            throw std::runtime_error("the entry \"" + entry.name + "\" is listed twice");
    }
}

// Removes a folder left by a failed operation.
void RemoveQuietly(const fs::path& path)
{
    // The error_code form reports file system failures without throwing, so a clean-up cannot
    // replace the failure being handled. A path that does not exist is no error, so it may be
    // called before the folder was made.
    std::error_code error;
    fs::remove_all(path, error);
}
} // namespace

// Nothing is touched on disk here; the banks folder is created along with the first folder made
// inside it.
HardwareBankStore::HardwareBankStore(fs::path banksFolder, Clock localTime)
    : mBanksFolder(std::move(banksFolder)), mLocalTime(localTime ? std::move(localTime) : Clock(CurrentLocalTime))
{
}

// Only builds the path; the caller creates or renames to it. It lies inside the banks folder so
// that the later rename does not cross file systems, and since no JSON is written beside it,
// ListBanks passes over it.
fs::path HardwareBankStore::StagingFolder(const std::string& purpose) const
{
    return mBanksFolder / ("." + purpose + "-" + FillRandomHex("%%%%%%%%%%%%"));
}

// Compares byte by byte in upper case, so "bank" and "BANK" count as equal, and '_' sorts after
// the letters: "ab" comes before "A_".
bool HardwareBankStore::CompareBankNames(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

// With "Live" and "Live (1)" taken, "Live" gives "Live (2)". The loop ends because taken is
// finite. Only the given list is consulted, never the disk.
std::string HardwareBankStore::MakeUniqueBankName(const std::string& name, const std::vector<std::string>& taken)
{
    const auto isTaken = [&](const std::string& n) { return std::find(taken.begin(), taken.end(), n) != taken.end(); };
    if (!isTaken(name))
        return name;
    for (int i = 1;; ++i)
    {
        std::string candidate = name + " (" + std::to_string(i) + ")";
        if (!isTaken(candidate))
            return candidate;
    }
}

// Returns an empty list when the banks folder is missing or cannot be read.
std::vector<std::string> HardwareBankStore::ListBanks() const
{
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::is_directory(mBanksFolder, error))
        return names;
    // increment(error) runs before each loop test and sets error anew, so an error left by the
    // checks on one entry does not stop the walk; only a failure to advance does.
    for (fs::directory_iterator it(mBanksFolder, error), end; !error && it != end; it.increment(error))
    {
        if (!it->is_directory(error))
            continue;
        const std::string name = it->path().filename().string();
        if (fs::is_regular_file(BankJson(name), error))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), CompareBankNames);
    return names;
}

// Throws when the folder cannot be created, and accepts one that already exists. No JSON is
// written, so the folder does not count as a bank until WriteBankJson has run for it.
fs::path HardwareBankStore::MakeBankFolder(const std::string& name) const
{
    const fs::path folder = mBanksFolder / (name.empty() ? BackupBankName(mLocalTime()) : name);
    fs::create_directories(folder);
    return folder;
}

// The entries come back in slot order, with the file names actually written. On a failure the
// files written so far stay in the folder, and the caller has to remove it, as SaveSlots does with
// its staging folder.
std::optional<std::vector<JsonData::HardwareBankPreset>>
HardwareBankStore::WriteSlotFiles(const fs::path& folder, const std::function<HardwarePresetSlot(uint16_t)>& slotAt) const
{
    std::vector<JsonData::HardwareBankPreset> entries;
    entries.reserve(kHardwareSlotCount);
    for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
    {
        const HardwarePresetSlot value = slotAt(slot);
        const std::string fileName = SlotFileName(slot, value.preset.mId.mName);
        if (!PresetData::WritePresetFile(folder / fileName, value.preset))
        {
            KLOG_LOC(kChannel, kLogError, "Could not write preset file : ", fileName, " for bank : ",
                     folder.filename().string());
            return std::nullopt;
        }
        entries.push_back({fileName, slot});
    }
    return entries;
}

// The common path of SaveBank and CreateBank: write all slots into staging, move an existing bank
// aside, move staging in, write the JSON, then drop the old folder. Each early return undoes the
// steps taken before it.
std::optional<std::string> HardwareBankStore::SaveSlots(const std::string& requested,
                                                        const std::function<HardwarePresetSlot(uint16_t)>& slotAt) const
{
    const std::string name = requested.empty() ? BackupBankName(mLocalTime()) : requested;
    // Checked before any path is built from the name, so a refused name leaves nothing on disk.
    if (!IsPlainName(name))
    {
        KLOG_LOC(kChannel, kLogError, "Not a bank name: ", name);
        return std::nullopt;
    }
    std::error_code error;
    const fs::path staging = StagingFolder("saving");
    fs::create_directories(staging, error);
    if (error)
    {
        KLOG_LOC(kChannel, kLogError, "Could not create the bank folder ", QuotedPath(staging), ": ", error.message());
        return std::nullopt;
    }
    auto entries = WriteSlotFiles(staging, slotAt);
    if (!entries)
    {
        RemoveQuietly(staging);
        return std::nullopt;
    }

    // Swap the complete folder in; the previous one goes only once the new
    // JSON is written.
    const fs::path target = BankFolder(name);
    // Stays empty when there was no bank of that name; the rollback and the final clean-up both
    // test for that.
    fs::path previous;
    // symlink_status looks at the entry itself, so even a link that points nowhere counts as
    // occupying the name. The old folder has to be moved away because a rename onto a folder with
    // files in it fails.
    if (fs::exists(fs::symlink_status(target, error)))
    {
        previous = StagingFolder("previous");
        fs::rename(target, previous, error);
        if (error)
        {
            KLOG_LOC(kChannel, kLogError, "Could not replace the bank ", QuotedPath(target), ": ", error.message());
            RemoveQuietly(staging);
            return std::nullopt;
        }
    }
    fs::rename(staging, target, error);
    // Remembered separately because the rollback below reuses error.
    const bool moved = !error;
    // When the move failed, the short circuit skips WriteBankJson, so the old bank's JSON is not
    // overwritten.
    if (!moved || !WriteBankJson(JsonData::HardwareBank{name, std::move(*entries)}))
    {
        KLOG_LOC(kChannel, kLogError, "Could not save the bank ", QuotedPath(target));
        // The new folder has to leave the target name first, or the previous one could not be
        // renamed back to it. It returns to the staging path, which is then removed below.
        if (moved)
            fs::rename(target, staging, error);
        if (!previous.empty())
            fs::rename(previous, target, error);
        RemoveQuietly(staging);
        return std::nullopt;
    }
    if (!previous.empty())
        RemoveQuietly(previous);
    return name;
}

std::optional<std::string> HardwareBankStore::SaveBank(const std::string& name, const HardwarePresetSet& set) const
{
    // Get copies one slot out under the set's lock, so the lock is not held while the preset files
    // are written.
    return SaveSlots(name, [&set](uint16_t slot) { return set.Get(slot); });
}

// Goes through SaveSlots, so an existing bank of that name is replaced by placeholders and an
// empty name becomes one from the clock.
bool HardwareBankStore::CreateBank(const std::string& name) const
{
    const HardwarePresetSlot init = MakeInitSlot();
    return SaveSlots(name, [&init](uint16_t) { return init; }).has_value();
}

// The target file follows from bank.name, which is why renaming, duplicating and importing set
// that field before calling this.
bool HardwareBankStore::WriteBankJson(const JsonData::HardwareBank& bank) const
{
    return BankFile::SerializeJsonFile(BankJson(bank.name).string(), bank);
}

std::optional<JsonData::HardwareBank> HardwareBankStore::ReadBankJson(const std::string& name) const
{
    // A bank without its file is no bank: nothing to read, nothing to tell.
    // A file that is no bank is told by its path alone, and the record is
    // then left as it was: its name, which no JSON text can hold (not
    // UTF-8), tells that nothing was read.
    JsonData::HardwareBank bank{std::string(kUnreadName), {}};
    nlohmann::json document;
    BankFile::ParseJsonFile(BankJson(name).string(), document, bank);
    if (bank.name == kUnreadName)
        return std::nullopt;
    return bank;
}

std::optional<JsonData::HardwareBank> HardwareBankStore::OpenBankJson(const std::string& name) const
{
    const fs::path json = BankJson(name);
    try
    {
        // A missing file makes ReadWholeFile throw, so it ends in the same handler as broken JSON.
        return ParseBank(ReadWholeFile(json));
    }
    catch (const std::exception& e)
    {
        LogInvalidJson(json, e.what());
        return std::nullopt;
    }
}

void HardwareBankStore::UpdateBankJson(const std::string& bankName, uint16_t slot, const std::string& fileName) const
{
    auto bank = OpenBankJson(bankName);
    if (!bank)
        return;
    std::string removed;
    const auto entry = std::find_if(bank->presets.begin(), bank->presets.end(),
                                    [slot](const JsonData::HardwareBankPreset& p) { return p.slot == slot; });
    // When the name is unchanged, removed stays empty and nothing is deleted. That matters because
    // WriteSlot has just written the new preset to that very file.
    if (entry != bank->presets.end() && entry->name != fileName)
    {
        removed = entry->name;
        entry->name = fileName;
    }
    // The JSON first: a failure leaves the old entry and its file.
    if (!WriteBankJson(*bank))
    {
        LogInvalidJson(BankJson(bankName));
        return;
    }
    // The old name comes from the JSON, so it is checked before it is used to delete: "../x" would
    // point outside the bank's folder.
    if (!removed.empty() && IsPlainName(removed))
    {
        std::error_code error;
        fs::remove(BankFolder(bankName) / removed, error);
    }
}

// The preset file is written before the JSON is updated, so the JSON does not come to name a file
// that was not written. If slot 4 changes from "5_Bass.qrvx" to "5_Lead.qrvx", both files exist
// until the JSON has been replaced. The result reports the preset file alone.
bool HardwareBankStore::WriteSlot(const std::string& bank, uint16_t slot, const PresetData& preset) const
{
    const std::string fileName = SlotFileName(slot, preset.mId.mName);
    const bool written = PresetData::WritePresetFile(BankFolder(bank) / fileName, preset);
    if (written)
        UpdateBankJson(bank, slot, fileName);
    return written;
}

// Slots are set one at a time, so when two entries list the same slot the later one wins.
void HardwareBankStore::LoadBank(const std::string& name, HardwarePresetSet& set, const Converter& convert) const
{
    const auto bank = OpenBankJson(name);
    if (!bank)
        return;
    for (const auto& entry : bank->presets)
    {
        // This test has to come before Set, which throws std::out_of_range for such slots and
        // would end the load at the first bad entry.
        if (entry.slot >= kHardwareSlotCount)
        {
            KLOG_LOC(kChannel, kLogWarning, "Skipping slot ", entry.slot, " of bank ", name, ": the unit has ",
                     kHardwareSlotCount, " slots");
            continue;
        }
        if (!IsPlainName(entry.name))
        {
            KLOG_LOC(kChannel, kLogWarning, "Skipping the entry \"", entry.name, "\" of bank ", name);
            continue;
        }
        PresetData preset;
        // A preset that cannot be read leaves its slot as it was and the loop goes on to the next
        // entry.
        if (!PresetData::ReadPresetFile(BankFolder(name) / entry.name, preset, 0))
            continue;
        if (convert)
            convert(preset);
        // Worked out after the conversion, so it describes the preset as stored, and before the
        // move below empties it. A preset without parameters counts as a placeholder.
        const bool isInit = preset.mParameters.empty();
        set.Set(entry.slot, HardwarePresetSlot{std::move(preset), isInit});
    }
}

// Unlike the other bank operations this one reports trouble by throwing, also for a bad name or a
// name already in use.
void HardwareBankStore::RenameBank(const std::string& oldName, const std::string& newName) const
{
    const fs::path from = BankFolder(oldName);
    const fs::path to = BankFolder(newName);
    if (!IsPlainName(oldName) || !IsPlainName(newName))
        throw fs::filesystem_error("not a bank name", from, to, std::make_error_code(std::errc::invalid_argument));
    std::error_code error;
    // Either half of a bank blocks the new name: a folder without a JSON, or a JSON without a
    // folder.
    if (fs::exists(fs::symlink_status(to, error)) || fs::exists(fs::symlink_status(BankJson(newName), error)))
        throw fs::filesystem_error("the bank exists", from, to, std::make_error_code(std::errc::file_exists));
    // This overload throws, so when the folder cannot move neither JSON has been touched yet.
    fs::rename(from, to);
    // A JSON that cannot be read leaves an empty bank, written under the
    // new name.
    JsonData::HardwareBank bank;
    nlohmann::json document;
    BankFile::ParseJsonFile(BankJson(oldName).string(), document, bank);
    bank.name = newName;
    WriteBankJson(bank);
    fs::remove(BankJson(oldName), error);
}

// Copies only the files the JSON lists; others in the source folder stay behind. A listed file
// that is missing makes copy_file throw, which abandons the whole copy and removes staging.
bool HardwareBankStore::DuplicateBankDirectory(const std::string& source, const std::string& destination) const
{
    std::error_code error;
    if (!IsPlainName(source) || !IsPlainName(destination) || !fs::is_directory(BankFolder(source), error) ||
        fs::exists(fs::symlink_status(BankFolder(destination), error)) ||
        fs::exists(fs::symlink_status(BankJson(destination), error)))
        return false;
    const fs::path staging = StagingFolder("copying");
    try
    {
        JsonData::HardwareBank bank = ParseBank(ReadWholeFile(BankJson(source)));
        CheckEntries(bank);
        fs::create_directories(staging);
        for (const auto& entry : bank.presets)
            fs::copy_file(BankFolder(source) / entry.name, staging / entry.name);
        fs::rename(staging, BankFolder(destination));
        // Set before the write so that the copy's JSON gets its own file and does not replace the
        // source's.
        bank.name = destination;
        if (!WriteBankJson(bank))
        {
            // The folder has already been moved to its final name, so that is the one to remove,
            // not staging.
            RemoveQuietly(BankFolder(destination));
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        LogInvalidJson(BankJson(source), e.what());
        RemoveQuietly(staging);
        return false;
    }
}

bool HardwareBankStore::DeleteBank(const std::string& name) const
{
    // Essential before remove_all: an empty name would make BankFolder the banks folder itself and
    // delete every bank, and ".." would reach its parent.
    if (!IsPlainName(name))
        return false;
    std::error_code error;
    // Once the JSON is gone ListBanks no longer shows the bank, even if some of the folder's files
    // cannot be removed.
    fs::remove(BankJson(name), error);
    fs::remove_all(BankFolder(name), error);
    return !error;
}

bool HardwareBankStore::ExportBackup(const fs::path& destination, const std::string& bankName) const
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder passes this test and the final
    // rename replaces the link itself.
    if (fs::is_directory(fs::symlink_status(destination, error)))
    {
        KLOG_LOC(kChannel, kLogError, "Could not write the backup over a folder : ", QuotedPath(destination));
        return false;
    }
    const fs::path json = BankJson(bankName);
    zip::ZipFile archive;
    try
    {
        // One read serves both uses: the text goes into the archive unchanged and is parsed for
        // the list of presets, so the two cannot differ.
        const std::string text = ReadWholeFile(json);
        const JsonData::HardwareBank bank = ParseBank(text);
        std::istringstream jsonStream(text);
        if (!archive.AddFile(kBackupJsonMember, jsonStream))
        {
            KLOG_LOC(kChannel, kLogError, "Could not add json file for Backup : ", bankName);
            return false;
        }
        for (const auto& entry : bank.presets)
        {
            PresetData preset;
            if (IsPlainName(entry.name))
                (void)PresetData::ReadPresetFile(BankFolder(bankName) / entry.name, preset, 0);
            // Pack and factory flag are changed in the exported copy only; the bank's own files
            // keep theirs.
            preset.mId.mPack = bankName;
            preset.mId.mIsFactory = false;
            std::ostringstream presetText;
            JuceKorvaneLib::WritePresetArchive(presetText, preset);
            std::istringstream presetStream(presetText.str());
            // An entry whose name is not plain fails the export; ImportBackup would refuse an
            // archive with such a member.
            if (!IsPlainName(entry.name) || !archive.AddFile(entry.name, presetStream))
            {
                KLOG_LOC(kChannel, kLogError, "Could not add preset file : ", entry.name, "  for Backup : ", bankName);
                return false;
            }
        }
    }
    catch (const std::exception& e)
    {
        LogInvalidJson(json, e.what());
        return false;
    }

    // A complete archive renamed over the destination.
    const fs::path temporary =
        destination.parent_path() / ("." + destination.filename().string() + "." + FillRandomHex("%%%%%%%%") + ".tmp");
    bool written = false;
    {
        // The enclosing block closes the file before it is renamed below. written stays false when
        // the file cannot be opened.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out.is_open())
        {
            out << archive;
            out.flush();
            written = out.good();
        }
    }
    if (written)
    {
        // The temporary file is in the destination's own folder, so the rename stays on one file
        // system. When it fails, an existing backup at the destination is kept.
        fs::rename(temporary, destination, error);
        written = !error;
    }
    if (!written)
    {
        fs::remove(temporary, error);
        KLOG_LOC(kChannel, kLogError, "Could not write backup file : ", QuotedPath(destination));
    }
    return written;
}

// Works in three stages: decode and check the whole archive in memory, find a free name, then
// write through a staging folder. The first two leave the disk alone, so a failure there has
// nothing to undo.
std::optional<std::string> HardwareBankStore::ImportBackup(const fs::path& path,
                                                           const std::vector<std::string>& taken) const
{
    const std::string fileName = path.filename().string();
    std::error_code error;
    if (!fs::is_regular_file(path, error))
    {
        KLOG_LOC(kChannel, kLogError, "Could not read backup file : ", fileName);
        return std::nullopt;
    }
    zip::ZipFile archive;
    try
    {
        std::ifstream in(path, std::ios::binary);
        archive = zip::ZipFile(in);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kChannel, kLogError, "Could not read backup file : ", fileName, " ", e.what());
        return std::nullopt;
    }
    const auto jsonMember = archive.mFiles.find(kBackupJsonMember);
    if (jsonMember == archive.mFiles.end())
    {
        KLOG_LOC(kChannel, kLogError, "Could not find backup.json in the backup file : ", fileName);
        return std::nullopt;
    }

    // Everything is read and checked before anything is written.
    JsonData::HardwareBank bank;
    std::vector<std::pair<std::string, PresetData>> presets;
    try
    {
        bank = ParseBank(jsonMember->second);
        // The name comes from the archive and becomes a folder name and a JSON file name.
        if (!IsPlainName(bank.name))
            throw std::runtime_error("the bank name \"" + bank.name + "\" is not a folder name");
        CheckEntries(bank);
        // mFiles is looked up by member name, so the search for repeated names walks mEntries
        // instead.
        std::set<std::string> members;
        for (const auto& entry : archive.mEntries)
            if (!members.insert(entry.name).second)
                throw std::runtime_error("the member \"" + entry.name + "\" is stored twice");
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kChannel, kLogError, "[INVALID JSON] The json file is not valid ", kBackupJsonMember, e.what());
        return std::nullopt;
    }
    try
    {
        // Each member besides backup.json is decoded as a preset, whether or not the JSON lists
        // it, so one unreadable member refuses the whole archive.
        for (const auto& [member, bytes] : archive.mFiles)
        {
            if (member == kBackupJsonMember)
                continue;
            // Member names become file names in the staging folder; one like "../x" would be
            // written outside it.
            if (!IsPlainName(member))
            {
                KLOG_LOC(kChannel, kLogError, "Could not write preset file : ", member, " for backup : ", bank.name);
                return std::nullopt;
            }
            if (bytes.size() > JuceKorvaneLib::kMaxPresetBytes)
                throw std::runtime_error("the member \"" + member + "\" is too large for a preset");
            PresetData preset;
            std::istringstream in(bytes);
            JuceKorvaneLib::ReadPresetArchive(preset, in);
            presets.emplace_back(member, std::move(preset));
        }
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kChannel, kLogError, "There was a problem while loading the backup ", kBackupJsonMember, e.what());
        return std::nullopt;
    }

    // The caller's names are joined with the banks on disk, as either may hold names the other
    // lacks.
    std::vector<std::string> names = taken;
    for (auto& listed : ListBanks())
        names.push_back(std::move(listed));
    std::string name = MakeUniqueBankName(bank.name, names);
    // ListBanks leaves out a folder without a JSON and a JSON without a folder, yet both would
    // collide. With a stray folder "Live", the name "Live" is added to names and the next try is
    // "Live (1)". Each try starts again from bank.name, so suffixes do not pile up as "Live (1)
    // (1)".
    while (fs::exists(fs::symlink_status(BankFolder(name), error)) ||
           fs::exists(fs::symlink_status(BankJson(name), error)))
    {
        names.push_back(name);
        name = MakeUniqueBankName(bank.name, names);
    }

    const fs::path staging = StagingFolder("importing");
    fs::create_directories(staging, error);
    if (error)
    {
        KLOG_LOC(kChannel, kLogError, "There was a problem while loading the backup ", kBackupJsonMember,
                 error.message());
        return std::nullopt;
    }
    for (const auto& [member, preset] : presets)
    {
        if (!PresetData::WritePresetFile(staging / member, preset))
        {
            KLOG_LOC(kChannel, kLogError, "Could not write preset file : ", member, " for backup : ", name);
            RemoveQuietly(staging);
            return std::nullopt;
        }
    }
    // Until the JSON is written below, ListBanks does not show the moved folder, so a partly
    // imported bank is not listed.
    fs::rename(staging, BankFolder(name), error);
    if (error)
    {
        KLOG_LOC(kChannel, kLogError, "There was a problem while loading the backup ", kBackupJsonMember,
                 error.message());
        RemoveQuietly(staging);
        return std::nullopt;
    }
    // The archive's name may have been taken; folder, JSON file and the name inside the JSON must
    // all agree on the one chosen.
    bank.name = name;
    if (!WriteBankJson(bank))
    {
        RemoveQuietly(BankFolder(name));
        return std::nullopt;
    }
    return name;
}

} // namespace Korvane::Quirvel
