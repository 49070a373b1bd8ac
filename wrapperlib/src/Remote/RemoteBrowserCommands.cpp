// The console's preset commands that go through the preset browser and its
// database: loading by name, stepping through the browser's list, listing,
// saving, import, export and bank deletion.
#include <charconv>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "basictools/Log.h"
#include "basictools/Singleton.h"

namespace Korvane::WrapperLib {

namespace {

using JuceKorvaneLib::IPresetBrowserController;
using JuceKorvaneLib::PresetData;
using JuceKorvaneLib::PresetDataId;

// The preset-library host product: its presets are multis.
constexpr int32_t kLibraryHostInstrument = 60;
// Kind and flags of a load from a file.
constexpr int32_t kLoadKind = 0;
constexpr int32_t kLoadFlags = 3;
// Presets of every mode (single and multi).
constexpr int32_t kAnyMode = 2;
// Factory filters of the listing: factory only, user only, both.
constexpr int32_t kFactoryOnly = 0;
constexpr int32_t kUserOnly = 1;
constexpr int32_t kFactoryAndUser = 2;

int32_t SlotOfCommand(const std::string& name)
{
    if (name == "load1")
        return 1;
    if (name == "load2")
        return 2;
    return 0;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

JuceKorvaneLib::IPresetBrowserController& RemoteController::RequirePresetBrowser()
{
    RequirePresetManager();
    IPresetBrowserController* browser = mHost->GetPresetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *browser;
}

void RemoteController::RequirePresetManager()
{
    if (!mHost->HasPresetManager())
        throw std::runtime_error("no access to preset manager.");
}

int32_t RemoteController::ResolveInstrument(const std::string& name)
{
    uint32_t id = JuceKorvaneLib::GetProductIdFromName(name);
    if (id == 0)
        id = JuceKorvaneLib::GetProductIdFromDisplayName(name);
    return static_cast<int32_t>(id);
}

std::string RemoteController::Load(const Tokens& tokens)
{
    const std::string& name = tokens[0];
    if (tokens.size() < 2 || tokens.size() > 4)
        return "Error: incorrect number of arguments in command '" + name + "'.\nusage: " + name +
               " preset [bank] [instrument]";
    return LoadPresetByName(SlotOfCommand(name), tokens[1], tokens[2], tokens[3]);
}

std::string RemoteController::LoadPresetByName(int32_t slot, const std::string& preset, const std::string& bank,
                                               const std::string& instrument)
{
    IPresetBrowserController& browser = RequirePresetBrowser();
    int32_t instrumentId = 0;
    if (!instrument.empty()) {
        instrumentId = ResolveInstrument(instrument);
        if (instrumentId == 0)
            return "Error: unknown instrument " + instrument;
    }
    if (!bank.empty() && !browser.BankExists(bank))
        return "Error: unknown bank " + bank;
    const bool part = slot == 1 || slot == 2;
    if (part && preset.empty() && bank.empty() && instrument.empty()) {
        // A part load with no file: the part is emptied; its result is not reported.
        browser.LoadPresetFromPath(kLoadKind, slot, std::string(), kLoadFlags);
        return {};
    }
    const auto candidates = browser.FindPresetsByName(preset, bank, instrumentId);
    if (candidates.empty())
        return "Error: preset not found.";
    if (candidates.size() > 1) {
        std::vector<std::string> paths;
        for (const auto& candidate : candidates)
            paths.push_back(candidate.path);
        return "Error: ambiguous preset. Could be:\n" + JoinLines(paths);
    }
    const auto& candidate = candidates.front();
    if (part && candidate.instrumentId == kLibraryHostInstrument)
        return "Error: can't load an Vintrix preset in a part.";
    if (!browser.LoadPresetFromPath(kLoadKind, slot, candidate.path, kLoadFlags))
        return "Error: failed to load preset";
    return {};
}

std::string RemoteController::CompleteLoad(const Tokens& tokens, int index)
{
    IPresetBrowserController& browser = RequirePresetBrowser();
    // The other tokens limit the candidates only when they name something
    // that exists.
    const int32_t instrumentId = tokens[3].empty() ? 0 : ResolveInstrument(tokens[3]);
    const std::string bank = tokens[2].empty() || browser.BankExists(tokens[2]) ? tokens[2] : std::string();
    const std::string preset = tokens[1].empty() || browser.PresetExists(tokens[1]) ? tokens[1] : std::string();
    switch (index) {
    case 1:
        return JoinLines(browser.CompletePresetNames(tokens[1], bank, instrumentId));
    case 2:
        return JoinLines(browser.CompleteBankNames(tokens[2], preset, instrumentId));
    case 3:
        return JoinLines(browser.CompleteInstrumentNames(tokens[3], preset, bank));
    default:
        return {};
    }
}

std::string RemoteController::NextPrev(const Tokens& tokens)
{
    const int32_t step = tokens[0] == "next" ? 1 : -1;
    IPresetBrowserController& browser = RequirePresetBrowser();
    const std::vector<PresetDataId> results = browser.GetResultList();
    const auto count = static_cast<int32_t>(results.size());
    if (count == 0)
        return "Error: failed to load preset";
    // From the last entry next wraps to the first, from the first prev to the last.
    const int32_t index = (browser.GetCurrentIndex() + count + step) % count;
    if (!browser.LoadPreset(index))
        return "Error: failed to load preset";
    // The entry just loaded: the preset manager takes it over once its load
    // has run, which may be after this answer.
    return "Loaded preset: " + results[static_cast<std::size_t>(index)].mName;
}

std::string RemoteController::List(const Tokens& tokens)
{
    return ListPresets(tokens[1] == "factory_only" ? kFactoryOnly : kFactoryAndUser, std::string(), 0);
}

std::string RemoteController::ListPresetsCommand(const Tokens& tokens)
{
    int32_t factoryFilter = kFactoryAndUser;
    if (tokens[1] == "factory")
        factoryFilter = kFactoryOnly;
    else if (tokens[1] == "user")
        factoryFilter = kUserOnly;
    int32_t instrumentId = 0;
    if (!tokens[3].empty()) {
        instrumentId = static_cast<int32_t>(JuceKorvaneLib::GetProductIdFromName(tokens[3]));
        if (instrumentId == 0)
            return "Could not find instrument " + tokens[3];
    }
    return ListPresets(factoryFilter, tokens[2], instrumentId);
}

std::string RemoteController::ListPresets(int32_t factoryFilter, const std::string& bank, int32_t instrumentId)
{
    IPresetBrowserController& browser = RequirePresetBrowser();
    std::string out;
    for (const std::string& key : browser.GetInstrumentKeys()) {
        int32_t keyId = 0;
        if (!key.empty() && std::from_chars(key.data(), key.data() + key.size(), keyId).ec != std::errc())
            continue; // not an instrument's number: nothing of it can be listed
        if (instrumentId != 0 && instrumentId != keyId)
            continue;
        const std::string display = JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(keyId), true);
        for (const PresetDataId& id :
             browser.GetPresetsByTypesAndPacks(kAnyMode, bank, factoryFilter, std::string(), keyId, std::string(), {},
                                               false))
            out += "\"" + id.mName + "\" \"" + id.mPack + "\" \"" + display + "\"\n";
    }
    return out;
}

std::string RemoteController::Save(const Tokens&)
{
    // The browser's own save action; it does nothing while it cannot save.
    RequirePresetBrowser().TriggerToolbarSave(0);
    return {};
}

std::string RemoteController::SaveAs(const Tokens& tokens)
{
    if (tokens.size() < 3)
        return "Error: incorrect number of arguments in command 'saveas'.\nusage: saveas bank instrument";
    RequirePresetManager();
    PresetData copy = mHost->GetCurrentPresetData();
    copy.mId.mPack = tokens[1];
    copy.mId.mName = tokens[2];
    // The manager decides factory or user from the sound design mode; the
    // reply does not report the outcome.
    mHost->SavePreset(copy, 0, false);
    return "saved";
}

std::string RemoteController::SaveTo(const Tokens& tokens)
{
    if (tokens[1].empty())
        return "Error: missing argument for command 'saveto'.\nusage: saveto filepath";
    RequirePresetManager();
    // Only the file is written: the current preset, its modified state and
    // the database stay as they are; the outcome is not reported.
    PresetData::WritePresetFile(std::filesystem::path(tokens[1]), mHost->GetCurrentPresetData());
    return {};
}

std::string RemoteController::Import(const Tokens& tokens)
{
    if (tokens.size() != 2)
        return "Error: incorrect number of arguments in command 'import'.\nusage:\n" + GetCommand("import").mUsage;
    return ImportFile(tokens[1]);
}

std::string RemoteController::ImportFile(const std::string& path)
{
    // Throws std::out_of_range for a path without any dot.
    const std::string extension = path.substr(path.find_last_of('.'));
    if (!mHost->HasPresetManager())
        return "Error: no preset manager";
    IPresetBrowserController& browser = RequirePresetBrowser();
    const std::filesystem::path file(path);

    JuceKorvaneLib::IPlaylistAccess* playlists = browser.GetPlaylistController();
    if (playlists != nullptr && extension == playlists->GetPlaylistFileExtension())
        return playlists->ImportPlaylist(file) ? std::string() : "Error: Couldn't import playlist";

    if (Lower(extension) == ".syx") {
        std::vector<PresetData> presets;
        std::error_code error;
        if (std::filesystem::exists(file, error)) {
            mHost->AddUsageEvent("Preset", "Import Sysex", 1);
            mHost->ImportSysexPresets(file, presets, "User");
        }
        return presets.empty() ? "Error: The Sysex file could not be converted." : std::string();
    }

    mHost->AddUsageEvent("Preset", "Import Files", 1);
    bool imported = false;
    try {
        imported = mHost->ImportPresetArchive(file);
    } catch (const std::exception&) {
        imported = false;
    }
    return imported ? std::string() : "Error: An error occured while importing " + path;
}

std::string RemoteController::Export(const Tokens& tokens)
{
    if (tokens.size() != 3)
        return "Error: incorrect number of arguments in command 'export'.\nusage:\n" + GetCommand("export").mUsage;
    return ExportBank(tokens[1], tokens[2]);
}

std::string RemoteController::ExportBank(const std::string& bank, const std::string& path)
{
    if (!mHost->HasPresetManager())
        return "Error: no preset manager";
    IPresetBrowserController& browser = RequirePresetBrowser();
    std::vector<PresetData> presets;
    for (const PresetDataId& id :
         browser.GetPresetsByTypesAndPacks(kAnyMode, bank, kFactoryAndUser, std::string(),
                                           static_cast<int32_t>(JuceKorvaneLib::kOwnProductId), std::string(), {},
                                           false))
        if (auto preset = mHost->LoadPresetData(id))
            presets.push_back(std::move(*preset));
    auto& log = CSingleton<CLog>::GetInstance();
    if (log.IsEnabled("preset", kLogInfo))
        log.Write("preset", kLogInfo,
                  "Exporting bank " + bank + " with " + std::to_string(presets.size()) + " presets to -> " + path);
    const PresetExportOutcome outcome = mHost->ExportPresets(std::filesystem::path(path), presets);
    if (outcome.success)
        return "Export ok !";
    return "Error : Something went wrong during the export of bank " + bank + " : " + outcome.error;
}

std::string RemoteController::DeleteBank(const Tokens& tokens)
{
    if (tokens.size() != 2)
        return "Error: incorrect number of arguments in command 'deletebank'.\n";
    // "Factory" and names that are no user bank are refused by the browser;
    // the reply is the same.
    RequirePresetBrowser().DeleteUserBank(tokens[1]);
    return "Deleted bank " + tokens[1];
}

} // namespace Korvane::WrapperLib
