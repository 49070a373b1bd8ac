// The console's preset commands that go through the preset browser, its
// database and the preset manager (loading by name, stepping, listing,
// saving, import, export, bank deletion), driven with doubles of the browser,
// the playlists and the instance; and the played-note flags set by a real
// controller whose instrument has an on-screen keyboard.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "RuntimeFolder.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "ControllerTestSupport.h"
#include "PresetTestSupport.h"
#include "wrapperlib/Interfaces/IParamManager.h"

using namespace Korvane::WrapperLib;
using Korvane::JuceKorvaneLib::IPlaylistAccess;
using Korvane::JuceKorvaneLib::IPresetBrowserController;
using Korvane::JuceKorvaneLib::PresetCandidate;
using Korvane::JuceKorvaneLib::PresetData;
using Korvane::JuceKorvaneLib::PresetDataId;

namespace {

// Feeds command lines to a real RemoteController and compares both the reply and the calls that
// reached its recording doubles. The fixture hands the fake host to the console but keeps a raw
// pointer to it, so a test can change the answers between two commands. Calls() joins what the
// browser and the host recorded and empties both logs, so each check sees only the commands since
// the last one. The final test uses a real controller with its own instrument instead of the
// doubles.
std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : " | ") + item;
    return out;
}

struct FakePlaylists : IPlaylistAccess
{
    // The match is on case: the import test sends a .kplst file here, while .KPLST goes to the
    // archive import.
    std::string GetPlaylistFileExtension() const override { return ".kplst"; }
    bool ImportPlaylist(const std::filesystem::path& path) override
    {
        // Recorded before the answer, so a refused import leaves its path too.
        imported.push_back(path.string());
        return answer;
    }
    std::vector<std::string> imported;
    bool answer = true;
};

// A preset database of a few rows; every call that changes or loads
// something is recorded.
struct FakeBrowser : IPresetBrowserController
{
    // One preset; its pack is what the console calls a bank, and the path is what a load by name
    // must pass on.
    struct Row
    {
        std::string name, pack;
        int32_t instrument;
        bool factory;
        std::string path;
    };
    // "Saw" exists under instruments 66 and 7, which makes the bare name ambiguous. "Hidden"
    // belongs to instrument 9, which is missing from the keys below.
    std::vector<Row> rows{
        {"Mystic Pluck", "Factory", 66, true, "/presets/66/Factory/Mystic Pluck"},
        {"Saw", "Factory", 66, true, "/presets/66/Factory/Saw"},
        {"Saw", "Basics", 7, true, "/presets/7/Basics/Saw"},
        {"Host Multi", "Library", 60, true, "/presets/60/Library/Host Multi"},
        {"Warm", "Mine", 66, false, "/presets/66/Mine/Warm"},
        {"Hidden", "Other", 9, false, "/presets/9/Other/Hidden"},
    };
    // Instrument ids as text. Their order decides the order of a listing: "Warm" (66) comes before
    // "Basics" (7) although its row stands later.
    std::vector<std::string> keys{"66", "7", "60"};
    std::vector<PresetDataId> results;
    int32_t current = 0;
    PresetDataId currentId;
    IPlaylistAccess* playlists = nullptr;
    // Shared by both load calls; false makes either fail after it has been recorded.
    bool loadAnswer = true;
    // Returned whatever the prefix, so the completion tests check the arguments passed and the
    // joined reply, not a search.
    std::vector<std::string> completions{"Saw", "Saw Lead"};
    // Mutable because the const listing call records itself as well.
    mutable std::vector<std::string> calls;

    std::vector<PresetDataId> GetResultList() const override { return results; }
    int32_t GetCurrentIndex() const override { return current; }
    PresetDataId GetCurrentPresetId() const override { return currentId; }
    std::vector<std::string> GetInstrumentKeys() const override { return keys; }
    IPlaylistAccess* GetPlaylistController() override { return playlists; }
    bool LoadPreset(int32_t index) override
    {
        // Recorded before the index is checked, so an empty log after "next" proves that the
        // console did not call at all.
        calls.push_back("LoadPreset " + std::to_string(index));
        if (!loadAnswer || index < 0 || index >= static_cast<int32_t>(results.size()))
            return false;
        // A successful load moves the selection, which is why the stepping test sets the current
        // index again for each step.
        current = index;
        currentId = results[static_cast<std::size_t>(index)];
        return true;
    }
    bool LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags) override
    {
        calls.push_back("LoadPresetFromPath " + std::to_string(kind) + " " + std::to_string(slot) + " [" + path +
                        "] " + std::to_string(flags));
        // An empty path is refused for slot 0 only; parts 1 and 2 accept it.
        return loadAnswer && !(slot == 0 && path.empty());
    }
    bool PresetExists(const std::string& name) override
    {
        return std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; });
    }
    bool BankExists(const std::string& name) override
    {
        return std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.pack == name; });
    }
    // Compares ids as text, since the keys are strings: 66 is shown, 9 is not.
    bool Shown(int32_t instrument) const
    {
        return std::find(keys.begin(), keys.end(), std::to_string(instrument)) != keys.end();
    }
    // The name must match exactly, and an empty bank matches all of them. Instrument 0 searches
    // the shown instruments only, while any other id is compared directly, shown or not.
    std::vector<PresetCandidate> FindPresetsByName(const std::string& name, const std::string& bank,
                                                   int32_t instrumentId) override
    {
        // Calls() drops entries by the "Find " prefix, so the two must change together.
        calls.push_back("Find [" + name + "] [" + bank + "] " + std::to_string(instrumentId));
        std::vector<PresetCandidate> out;
        for (const Row& r : rows)
            if (r.name == name && (bank.empty() || r.pack == bank) &&
                (instrumentId == 0 ? Shown(r.instrument) : r.instrument == instrumentId))
                out.push_back({r.path, r.instrument});
        return out;
    }
    std::vector<std::string> CompletePresetNames(const std::string& prefix, const std::string& bank,
                                                 int32_t instrumentId) override
    {
        // Brackets make empty arguments visible: no bank is recorded as [].
        calls.push_back("CompletePresetNames [" + prefix + "] [" + bank + "] " + std::to_string(instrumentId));
        return completions;
    }
    std::vector<std::string> CompleteBankNames(const std::string& prefix, const std::string& presetName,
                                               int32_t instrumentId) override
    {
        calls.push_back("CompleteBankNames [" + prefix + "] [" + presetName + "] " + std::to_string(instrumentId));
        return completions;
    }
    std::vector<std::string> CompleteInstrumentNames(const std::string& prefix, const std::string& presetName,
                                                     const std::string& bank) override
    {
        calls.push_back("CompleteInstrumentNames [" + prefix + "] [" + presetName + "] [" + bank + "]");
        return completions;
    }
    // Only the pack, the factory kind and the product id select rows; the other arguments are just
    // recorded.
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                        int32_t factoryKind, const std::string& type, int32_t productId,
                                                        const std::string& subtype,
                                                        const std::vector<std::string>& characteristics,
                                                        bool list) const override
    {
        calls.push_back("Presets " + std::to_string(presetMode) + " [" + pack + "] " + std::to_string(factoryKind) +
                        " [" + type + "] " + std::to_string(productId) + " [" + subtype + "] " +
                        std::to_string(characteristics.size()) + " " + std::to_string(list));
        std::vector<PresetDataId> out;
        for (const Row& r : rows) {
            // Kind 2 takes all rows and kind 0 the factory ones. With kind 1 the left side is
            // false, so only rows with factory false match.
            const bool kindMatches = factoryKind == 2 || (factoryKind == 0) == r.factory;
            if ((pack.empty() || r.pack == pack) && kindMatches && r.instrument == productId) {
                PresetDataId id;
                id.mName = r.name;
                id.mPack = r.pack;
                id.mInstrumentId = r.instrument;
                out.push_back(id);
            }
        }
        return out;
    }
    bool DeleteUserBank(const std::string& name) override
    {
        calls.push_back("DeleteUserBank " + name);
        // False for "Factory" and for a bank without rows. The rows stay as they are, so later
        // commands still see the bank.
        return name != "Factory" && BankExists(name);
    }
    void TriggerToolbarSave(int32_t saveAs) override { calls.push_back("TriggerToolbarSave " + std::to_string(saveAs)); }
};

// The instance: the preset manager's services recorded, their answers set
// by the test.
struct BrowserFakeHost : IConsoleHost
{
    // Each slot holds instrument 66, which the export command uses to select presets.
    int32_t GetSlotInstrumentId(uint32_t) const override { return 66; }
    float GetFloatParamValue(uint32_t) override { return 0.0f; }
    void SetParamValue(int32_t, uint32_t, ParamValue&) override {}
    // These tests use no parameters; a command that read one would show up as an error reply.
    ParamValue GetParamValue(uint32_t) override { throw std::out_of_range("no parameter"); }
    const ParamDescriptor& GetParamDescriptor(uint32_t) const override
    {
        // Static, so the returned reference stays valid after the call.
        static const ParamDescriptor none;
        return none;
    }
    bool GetMappedTarget(int32_t, int32_t&, std::size_t) override { return false; }
    std::vector<int32_t> GetMappingSourceIds() override { return {}; }
    bool HasStandaloneHost() const override { return false; }
    void SetHostData(int32_t, const std::vector<uint8_t>&, bool) override {}
    IConsolePerformance* GetPerformance() override { return nullptr; }
    bool HasPresetManager() const override { return presetManager; }
    std::optional<std::pair<std::string, std::string>> GetPresetIdentity(uint32_t) override { return std::nullopt; }
    bool IsLoadingPreset() override { return false; }
    // Kept apart from calls, so transitions do not appear in what Calls() returns.
    void SetPresetTransition(uint32_t kind, bool wait) override { transitions.emplace_back(kind, wait); }
    std::optional<EngineCacheTransition> GetEngineCacheTransition() override { return engineCache; }

    IPresetBrowserController* GetPresetBrowserController() override { return browser; }
    PresetData GetCurrentPresetData() override { return current; }
    bool SavePreset(const PresetData& preset, int32_t slot, bool reselect) override
    {
        // The whole preset is kept beside the log line, so a test can check fields that the line
        // leaves out, such as the instrument.
        saved.push_back(preset);
        calls.push_back("SavePreset " + preset.mId.mPack + "/" + preset.mId.mName + " " + std::to_string(slot) + " " +
                        std::to_string(reselect));
        return saveAnswer;
    }
    void AddUsageEvent(const std::string& category, const std::string& event, int32_t count) override
    {
        calls.push_back("Usage " + category + "/" + event + "/" + std::to_string(count));
    }
    void ImportSysexPresets(const std::filesystem::path& path, std::vector<PresetData>& presets,
                            const std::string& bank) override
    {
        // The count is taken before a preset is added, hence the 0 at the end of the expected
        // lines.
        calls.push_back("Sysex " + path.filename().string() + " " + bank + " " + std::to_string(presets.size()));
        // A dump converts when it holds anything.
        if (std::filesystem::file_size(path) > 0)
            presets.emplace_back();
    }
    bool ImportPresetArchive(const std::filesystem::path& path) override
    {
        calls.push_back("Archive " + path.filename().string());
        // Thrown after the call is logged, to stand for an archive that fails halfway through the
        // import.
        if (archiveThrows)
            throw std::runtime_error("broken archive");
        return archiveAnswer;
    }
    std::optional<PresetData> LoadPresetData(const PresetDataId& id) override
    {
        // Matched by name alone, so "Saw" is unreadable in any bank.
        if (unreadable.count(id.mName) != 0)
            return std::nullopt;
        PresetData preset;
        preset.mId = id;
        return preset;
    }
    PresetExportOutcome ExportPresets(const std::filesystem::path& path, std::vector<PresetData>& presets) override
    {
        std::vector<std::string> names;
        for (const PresetData& p : presets)
            names.push_back(p.mId.mName);
        // The path is only recorded and no file is written, so the export test can name fixed
        // paths.
        calls.push_back("Export " + path.string() + " [" + Joined(names) + "]");
        return exportOutcome;
    }

    // False gives a host without a preset manager, a different error from a missing browser.
    bool presetManager = true;
    IPresetBrowserController* browser = nullptr;
    PresetData current;
    std::vector<PresetData> saved;
    bool saveAnswer = true;
    bool archiveAnswer = true;
    bool archiveThrows = false;
    std::set<std::string> unreadable;
    // The success flag and the message that a failed export adds to its reply.
    PresetExportOutcome exportOutcome{true, ""};
    std::optional<EngineCacheTransition> engineCache;
    std::vector<std::pair<uint32_t, bool>> transitions;
    std::vector<std::string> calls;
};

// The console owns the fake host, so the raw host pointer is good only as long as the console
// lives. The host in turn points at the browser member, which is declared before the console and
// therefore destroyed after it.
class ConsoleBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<BrowserFakeHost>();
        // Taken before the move below, which leaves owned empty.
        host = owned.get();
        host->browser = &browser;
        // This identity is the source for saveas, which replaces name and bank on a copy, and the
        // content that saveto writes.
        host->current.mId.mName = "Classic Road";
        host->current.mId.mPack = "Factory";
        host->current.mId.mInstrumentId = 66;
        console = std::make_unique<RemoteController>(std::move(owned), RemoteController::kServerName);
    }
    // A command line to its reply; an exception that a command raises is
    // answered as the console's frame answers it on the message thread.
    std::string Run(const std::string& line)
    {
        try {
            return console->Execute(line);
        } catch (const std::exception& e) {
            return std::string("Error: ") + e.what();
        }
    }
    // The browser's and the host's recorded calls since the last look.
    std::string Calls()
    {
        // The browser's entries come first, whatever the true order between the two objects: an
        // export reads "Presets ... | Export ...".
        std::vector<std::string> all = browser.calls;
        all.insert(all.end(), host->calls.begin(), host->calls.end());
        // Both logs are emptied here, so a second look without a command in between gives an empty
        // string.
        browser.calls.clear();
        host->calls.clear();
        // Lookups are not changes: only loads, saves, deletions and the
        // manager's services are compared.
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const std::string& c) { return c.rfind("Find ", 0) == 0; }),
                  all.end());
        return Joined(all);
    }
    std::filesystem::path Temp(const std::string& name)
    {
        const auto path = std::filesystem::path(folder.path) / name;
        // Makes the folders but not the file, so a path from here may still name nothing.
        std::filesystem::create_directories(path.parent_path());
        return path;
    }
    void WriteFile(const std::filesystem::path& path, const std::string& content)
    {
        // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
        // statement, so the file is complete before a command reads it.
        std::ofstream(path, std::ios::binary) << content;
    }

    remotetests::RuntimeFolder folder;
    FakeBrowser browser;
    BrowserFakeHost* host = nullptr;
    std::unique_ptr<RemoteController> console;
};

// A command line, its exact reply and the joined calls; empty calls mean that nothing but lookups
// was recorded.
struct Case
{
    std::string line;
    std::string reply;
    std::string calls;
};

TEST_F(ConsoleBrowser, LoadByName)
{
    // The second number of a load is the slot: 0, 1 or 2 for load, load1 and load2. Plain "Saw"
    // has two shown matches and is refused, and the bank "Factory" leaves one. "Esvan V2" resolves
    // to instrument 58, which has no rows, so the preset is missing rather than the instrument.
    // With both names wrong, the instrument is reported, so it is checked before the bank.
    const std::vector<Case> cases = {
        {"load \"Mystic Pluck\"", "", "LoadPresetFromPath 0 0 [/presets/66/Factory/Mystic Pluck] 3"},
        {"load Saw", "Error: ambiguous preset. Could be:\n/presets/66/Factory/Saw\n/presets/7/Basics/Saw", ""},
        {"load Saw Factory", "", "LoadPresetFromPath 0 0 [/presets/66/Factory/Saw] 3"},
        // An empty bank with an instrument searches every bank of that instrument.
        {"load Saw \"\" Esvan", "", "LoadPresetFromPath 0 0 [/presets/7/Basics/Saw] 3"},
        {"load2 Saw \"\" Quirvel", "", "LoadPresetFromPath 0 2 [/presets/66/Factory/Saw] 3"},
        // A display name with its version resolves when the plain name does not.
        {"load Saw \"\" \"Esvan V2\"", "Error: preset not found.", ""},
        {"load1 Saw Nowhere Nobody", "Error: unknown instrument Nobody", ""},
        {"load Saw Nowhere", "Error: unknown bank Nowhere", ""},
        {"load Nope", "Error: preset not found.", ""},
        {"load \"\"", "Error: preset not found.", ""},
        {"load1 \"\"", "", "LoadPresetFromPath 0 1 [] 3"},
        {"load2 \"\" \"\" \"\"", "", "LoadPresetFromPath 0 2 [] 3"},
        {"load \"Host Multi\"", "", "LoadPresetFromPath 0 0 [/presets/60/Library/Host Multi] 3"},
        {"load1 \"Host Multi\"", "Error: can't load an Vintrix preset in a part.", ""},
        {"load2 \"Host Multi\"", "Error: can't load an Vintrix preset in a part.", ""},
        {"load2 Warm", "", "LoadPresetFromPath 0 2 [/presets/66/Mine/Warm] 3"},
        // Presets of instruments the browser does not show are not found by name alone.
        {"load Hidden", "Error: preset not found.", ""},
        {"load", "Error: incorrect number of arguments in command 'load'.\nusage: load preset [bank] [instrument]", ""},
        {"load a b c d",
         "Error: incorrect number of arguments in command 'load'.\nusage: load preset [bank] [instrument]", ""},
        {"load1", "Error: incorrect number of arguments in command 'load1'.\nusage: load1 preset [bank] [instrument]",
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        // This check also empties the logs, so no call leaks into the next case.
        EXPECT_EQ(Calls(), c.calls) << c.line;
    }
    // The name is found as before; only the load itself fails now.
    browser.loadAnswer = false;
    EXPECT_EQ(Run("load Saw Factory"), "Error: failed to load preset");
    // The result of a part load with no file is not reported.
    EXPECT_EQ(Run("load1 \"\""), "");
}

// Static lookup without the doubles: 0 stands for no match, and case counts, so "Quirvel" gives 66
// but "quirvel" gives 0.
TEST_F(ConsoleBrowser, InstrumentNamesResolveByNameThenByDisplayName)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"Quirvel", 66}, {"Esvan", 7}, {"Esvan V2", 58}, {"Quirvel V", 66}, {"quirvel", 0}, {"", 0}, {"Nobody", 0}};
    for (const auto& [name, id] : cases)
        EXPECT_EQ(RemoteController::ResolveInstrument(name), id) << name;
}

TEST_F(ConsoleBrowser, NextAndPrevWrapAroundTheResultList)
{
    struct Step
    {
        // Length of the result list that is built for this step.
        std::size_t entries;
        int32_t current;
        std::string line;
        std::string reply;
        std::string calls;
    };
    // From index 2 of 3, next goes to 0; from 0, prev goes to 2. A single entry loads itself
    // again, extra tokens are ignored, and an empty list fails without a call to the browser.
    const std::vector<Step> steps = {
        {3, 2, "next", "Loaded preset: P0", "LoadPreset 0"},
        {3, 0, "prev", "Loaded preset: P2", "LoadPreset 2"},
        {3, 1, "next", "Loaded preset: P2", "LoadPreset 2"},
        {3, 1, "prev", "Loaded preset: P0", "LoadPreset 0"},
        {3, 1, "next with extra tokens", "Loaded preset: P2", "LoadPreset 2"},
        {1, 0, "next", "Loaded preset: P0", "LoadPreset 0"},
        {1, 0, "prev", "Loaded preset: P0", "LoadPreset 0"},
        {0, 0, "next", "Error: failed to load preset", ""},
        {0, 0, "prev", "Error: failed to load preset", ""},
    };
    for (const Step& s : steps) {
        // Rebuilt each time because the length changes from step to step.
        browser.results.clear();
        for (std::size_t i = 0; i < s.entries; ++i) {
            PresetDataId id;
            id.mName = "P" + std::to_string(i);
            browser.results.push_back(id);
        }
        // Set by hand, as the load of the previous step has moved it.
        browser.current = s.current;
        EXPECT_EQ(Run(s.line), s.reply) << s.line << " from " << s.current << " of " << s.entries;
        EXPECT_EQ(Calls(), s.calls) << s.line << " from " << s.current << " of " << s.entries;
    }
    // The last step left the list empty. Two default entries give the console something to load,
    // so the error comes from the refused load.
    browser.results.resize(2);
    browser.loadAnswer = false;
    EXPECT_EQ(Run("next"), "Error: failed to load preset");
}

TEST_F(ConsoleBrowser, ListingFiltersByFactoryKindBankAndInstrument)
{
    // One reply line per preset: name, bank and instrument display name, each in quotes and closed
    // by a line break.
    const std::string pluck = "\"Mystic Pluck\" \"Factory\" \"Quirvel V\"\n";
    const std::string saw = "\"Saw\" \"Factory\" \"Quirvel V\"\n";
    const std::string warm = "\"Warm\" \"Mine\" \"Quirvel V\"\n";
    const std::string basics = "\"Saw\" \"Basics\" \"Esvan V\"\n";
    const std::string multi = "\"Host Multi\" \"Library\" \"Vintrix\"\n";
    // "Hidden" appears in no reply, since its instrument is not among the keys. The filter word is
    // matched by case: "list_presets Factory" is not taken as the factory filter and lists
    // everything, whereas a second argument "Factory" is a bank. No match gives an empty reply,
    // not an error.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"list", pluck + saw + warm + basics + multi},
        {"list factory_only", pluck + saw + basics + multi},
        {"list user", pluck + saw + warm + basics + multi},
        {"list_presets", pluck + saw + warm + basics + multi},
        {"list_presets factory", pluck + saw + basics + multi},
        {"list_presets user", warm},
        {"list_presets all", pluck + saw + warm + basics + multi},
        {"list_presets Factory", pluck + saw + warm + basics + multi},
        {"list_presets all Factory", pluck + saw},
        {"list_presets all \"\" Esvan", basics},
        {"list_presets factory Basics Quirvel", ""},
        {"list_presets all \"\" Nobody", "Could not find instrument Nobody"},
        // Only the plain name is looked up here.
        {"list_presets all \"\" \"Esvan V2\"", "Could not find instrument Esvan V2"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    // The loop above checked replies only, so its recorded calls have to go first.
    browser.calls.clear();
    Run("list_presets user Mine Quirvel");
    // "user" becomes factory kind 1, and "Quirvel" becomes product id 66, the only instrument
    // asked for.
    EXPECT_EQ(Calls(), "Presets 2 [Mine] 1 [] 66 [] 0 0");
}

TEST_F(ConsoleBrowser, LoadCompletionLimitsByTheOtherTokensWhenTheyExist)
{
    // The number after --complete is the argument being completed; the others narrow the search
    // only when they name something. "Sx" is no preset and is passed on as [], and "Nobody" as
    // instrument 0. An argument left out altogether completes from an empty prefix, and index 4,
    // past the last argument, asks nothing.
    const std::vector<Case> cases = {
        {"load Sa --complete 1", "Saw\nSaw Lead", "CompletePresetNames [Sa] [] 0"},
        // A bank that names no pack is ignored.
        {"load1 Sa Nowhere --complete 1", "Saw\nSaw Lead", "CompletePresetNames [Sa] [] 0"},
        {"load Sa Factory Quirvel --complete 1", "Saw\nSaw Lead", "CompletePresetNames [Sa] [Factory] 66"},
        {"load Sa \"\" \"Esvan V2\" --complete 1", "Saw\nSaw Lead", "CompletePresetNames [Sa] [] 58"},
        {"load Sa Factory Nobody --complete 1", "Saw\nSaw Lead", "CompletePresetNames [Sa] [Factory] 0"},
        {"load Saw F --complete 2", "Saw\nSaw Lead", "CompleteBankNames [F] [Saw] 0"},
        {"load Sx F --complete 2", "Saw\nSaw Lead", "CompleteBankNames [F] [] 0"},
        {"load2 Saw Factory Es --complete 3", "Saw\nSaw Lead", "CompleteInstrumentNames [Es] [Saw] [Factory]"},
        {"load Saw --complete 2", "Saw\nSaw Lead", "CompleteBankNames [] [Saw] 0"},
        {"load a b c --complete 4", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        EXPECT_EQ(Calls(), c.calls) << c.line;
    }
    // Without candidates the reply is empty rather than an error.
    browser.completions.clear();
    EXPECT_EQ(Run("load Zz --complete 1"), "");
}

TEST_F(ConsoleBrowser, CommandsNeedingTheBrowserReportWhyItIsMissing)
{
    // Includes a completion request, which gives the same error instead of an empty list.
    const std::vector<std::string> lines = {
        "load x", "load1 x", "load2 x", "next", "prev", "list", "list_presets", "save", "deletebank Mine",
        "export Mine /tmp/out.qvbank", "import /tmp/in.kplst", "load x --complete 1"};
    host->browser = nullptr;
    for (const auto& line : lines)
        EXPECT_EQ(Run(line), "Error: The preset Browser Controller hasn't been created yet") << line;
    // Neither the host nor the browser was reached, so import did not even count a usage event.
    EXPECT_EQ(Calls(), "");
    // Without a preset manager: import and export say so first.
    host->browser = &browser;
    // Only the manager is missing from here on, so the errors below cannot come from the browser.
    host->presetManager = false;
    // Two wordings exist: import and export have a shorter one than the load and save commands.
    const std::vector<std::pair<std::string, std::string>> noManager = {
        {"import /tmp/in.kplst", "Error: no preset manager"},
        {"export Mine /tmp/out.qvbank", "Error: no preset manager"},
        {"load x", "Error: no access to preset manager."},
        {"saveas Bank Name", "Error: no access to preset manager."},
        {"saveto /tmp/x", "Error: no access to preset manager."},
        {"save", "Error: no access to preset manager."},
    };
    for (const auto& [line, reply] : noManager)
        EXPECT_EQ(Run(line), reply) << line;
    // Refused before anything is triggered: even a plain save does not reach the toolbar.
    EXPECT_EQ(Calls(), "");
}

TEST_F(ConsoleBrowser, SaveCommands)
{
    // saveas takes the bank first, then the preset name, and ignores further tokens. An empty path
    // for saveto counts as a missing one.
    const std::vector<Case> cases = {
        {"save", "", "TriggerToolbarSave 0"},
        {"save ignored tokens", "", "TriggerToolbarSave 0"},
        {"saveas \"Vintage Factory\" \"So Warm\"", "saved", "SavePreset Vintage Factory/So Warm 0 0"},
        {"saveas Bank Name ignored", "saved", "SavePreset Bank/Name 0 0"},
        {"saveas Bank", "Error: incorrect number of arguments in command 'saveas'.\nusage: saveas bank instrument", ""},
        {"saveto", "Error: missing argument for command 'saveto'.\nusage: saveto filepath", ""},
        {"saveto \"\"", "Error: missing argument for command 'saveto'.\nusage: saveto filepath", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        EXPECT_EQ(Calls(), c.calls) << c.line;
    }
    // The copy keeps everything of the current preset but its name and bank.
    ASSERT_EQ(host->saved.size(), 2u);
    // The instrument comes from the current preset, as the command line does not give one.
    EXPECT_EQ(host->saved[0].mId.mInstrumentId, 66);
    // The new name went to a copy; the loaded preset keeps its own.
    EXPECT_EQ(host->current.mId.mName, "Classic Road");
    // The reply does not report a refused save.
    host->saveAnswer = false;
    EXPECT_EQ(Run("saveas Bank Name"), "saved");
}

// The file is read back as a preset, so the test covers its content and not only its presence.
TEST_F(ConsoleBrowser, SaveToWritesOnlyTheFile)
{
    const auto file = Temp("out/Extracted Preset");
    EXPECT_EQ(Run("saveto \"" + file.string() + "\""), "");
    ASSERT_TRUE(std::filesystem::exists(file));
    PresetData back;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, back, 0));
    EXPECT_EQ(back.mId.mName, "Classic Road");
    EXPECT_EQ(Calls(), ""); // no save through the manager, nothing in the database
    // A folder that does not exist is made for the file.
    const auto deeper = std::filesystem::path(folder.path) / "new folder" / "x";
    // This path is put together without Temp, which would already have made the folder.
    EXPECT_EQ(Run("saveto \"" + deeper.string() + "\""), "");
    EXPECT_TRUE(std::filesystem::exists(deeper));
    // A folder that cannot exist (under a file): nothing written, still the empty reply.
    const auto impossible = file / "x";
    EXPECT_EQ(Run("saveto \"" + impossible.string() + "\""), "");
    EXPECT_FALSE(std::filesystem::exists(impossible));
}

// The console's playlist import reaches the browser's playlist controller:
// an exported playlist comes back under a new name, and a file that is no
// playlist archive is refused with the console's error.
TEST_F(ConsoleBrowser, PlaylistImportGoesThroughThePlaylistController)
{
    using namespace Korvane::JuceKorvaneLib;
    // The folder that holds the database is also used as the presets root.
    const std::filesystem::path library = Temp("library/db.db3").parent_path();
    // An import's name is made unique in the process's presets root.
    const PresetTest::ScopedPresetsRoot presetsRoot(library);
    // "Quirvel V" is the folder name under which the imported playlist is looked for below.
    PresetBrowserModel model((library / "db.db3").string(), {"Quirvel V"});
    PlaylistController playlists(model, nullptr, &browser);
    // Posted calls run at once on the caller, so nothing is pending when Run returns.
    playlists.SetPoster([](std::function<void()> call) { call(); });
    browser.playlists = &playlists;
    std::string name = "Set";
    std::string error;
    ASSERT_TRUE(playlists.CreatePlaylist(name, error, false, {}));
    // One song gives the exported playlist some content.
    std::string song = "Intro";
    ASSERT_TRUE(playlists.AddSong("Set", song, error, false));
    const auto exported = Temp("out/Set.kplst");
    ASSERT_TRUE(playlists.Export("Set", exported.string(), "Set"));
    const auto broken = Temp("out/Broken.kplst");
    WriteFile(broken, "not a zip");
    const std::string q = "\"";
    EXPECT_EQ(Run("import " + q + exported.string() + q), "");
    // "Set" is still in the library, so the import takes the name "Set (1)" for both its folder
    // and its file.
    EXPECT_TRUE(std::filesystem::exists(library / "Quirvel V" / "Playlists" / "Set (1)" / "Set (1).json"));
    // The original and the imported copy.
    EXPECT_EQ(playlists.GetPlaylists().size(), 2u);
    EXPECT_EQ(Run("import " + q + broken.string() + q), "Error: Couldn't import playlist");
    // A playlist passes by the host's import services, so no usage event or archive call is
    // recorded.
    EXPECT_EQ(Calls(), "");
    // The controller is local to this test while the browser belongs to the fixture and outlives
    // it, so the pointer must not stay behind.
    browser.playlists = nullptr;
}

TEST_F(ConsoleBrowser, ImportChoosesPlaylistSysexOrArchiveByExtension)
{
    FakePlaylists playlists;
    browser.playlists = &playlists;
    // Never written: the fake playlists record the path without opening it.
    const auto playlist = Temp("in/My List.kplst");
    const auto upper = Temp("in/My List.KPLST");
    const auto dump = Temp("in/bank.SyX");
    const auto emptyDump = Temp("in/empty.syx");
    const auto archive = Temp("in/Bank.qvbank");
    const auto dotInFolder = Temp("in/folder.d/archive");
    // Only the size matters to the fake host, so a few bytes are enough for a dump that converts.
    WriteFile(dump, "\xF0\x01\xF7");
    // Writing nothing still creates the file, which sets this case apart from the missing dump.
    WriteFile(emptyDump, "");
    const std::string missingDump = (std::filesystem::path(folder.path) / "in" / "missing.syx").string();
    const std::string q = "\"";
    // The sysex extension is matched without case, as "bank.SyX" shows, but the playlist one is
    // not. A missing dump gets the same error as an empty one, yet it stops earlier: no usage
    // event and no conversion are recorded. The playlist case leaves no call here because its path
    // lands in the fake's own list.
    const std::vector<Case> cases = {
        {"import " + q + playlist.string() + q, "", ""},
        {"import " + q + upper.string() + q, "", "Usage Preset/Import Files/1 | Archive My List.KPLST"},
        {"import " + q + dump.string() + q, "", "Usage Preset/Import Sysex/1 | Sysex bank.SyX User 0"},
        {"import " + q + emptyDump.string() + q, "Error: The Sysex file could not be converted.",
         "Usage Preset/Import Sysex/1 | Sysex empty.syx User 0"},
        {"import " + q + missingDump + q, "Error: The Sysex file could not be converted.", ""},
        {"import " + q + archive.string() + q, "", "Usage Preset/Import Files/1 | Archive Bank.qvbank"},
        // The last dot sits in a folder name: the rest is the extension.
        {"import " + q + dotInFolder.string() + q, "", "Usage Preset/Import Files/1 | Archive archive"},
        {"import", "Error: incorrect number of arguments in command 'import'.\nusage:\nimport path_to_file :", ""},
        {"import a.x b.y", "Error: incorrect number of arguments in command 'import'.\nusage:\nimport path_to_file :",
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        EXPECT_EQ(Calls(), c.calls) << c.line;
    }
    // Exactly one of the cases reached the playlists; the upper-case file did not.
    EXPECT_EQ(playlists.imported, std::vector<std::string>{playlist.string()});

    playlists.answer = false;
    EXPECT_EQ(Run("import " + q + playlist.string() + q), "Error: Couldn't import playlist");
    // Without a playlist controller a playlist file goes to the archive import.
    browser.playlists = nullptr;
    EXPECT_EQ(Run("import " + q + playlist.string() + q), "");
    EXPECT_EQ(Calls(), "Usage Preset/Import Files/1 | Archive My List.kplst");

    // A refused archive and one that throws give this same reply, so the command handles the
    // exception itself before Run could add its text.
    const std::string failed = "Error: An error occured while importing " + archive.string();
    host->archiveAnswer = false;
    EXPECT_EQ(Run("import " + q + archive.string() + q), failed);
    host->archiveThrows = true;
    EXPECT_EQ(Run("import " + q + archive.string() + q), failed);

    // A path without any dot cannot give an extension.
    const std::string noDot = Run("import /tmp/nodot");
    // A search from position 0 only serves as a "starts with" test.
    EXPECT_EQ(noDot.rfind("Error: ", 0), 0u) << noDot;
    // The text comes from the standard library's exception, so only the function's name in it is
    // checked and not the full wording.
    EXPECT_NE(noDot.find("substr"), std::string::npos) << noDot;
    browser.calls.clear();
    host->calls.clear();
    Run("import noext");
    // The exception comes before the usage event and before any import call.
    EXPECT_EQ(Calls(), "");
}

TEST_F(ConsoleBrowser, ExportTakesTheBanksPresetsOfThisInstrument)
{
    // An unreadable preset is left out while the rest of its bank is still exported: "Factory"
    // gives only "Mystic Pluck".
    host->unreadable = {"Saw"};
    // Kind 2 asks for factory and user presets alike, and 66 comes from the host's slot. "Basics"
    // has rows for instrument 7 only, hence its empty list.
    const std::vector<Case> cases = {
        {"export Factory /tmp/f.qvbank", "Export ok !",
         "Presets 2 [Factory] 2 [] 66 [] 0 0 | Export /tmp/f.qvbank [Mystic Pluck]"},
        {"export Mine /tmp/m.qvbank", "Export ok !", "Presets 2 [Mine] 2 [] 66 [] 0 0 | Export /tmp/m.qvbank [Warm]"},
        // A bank without a preset of this instrument still gives an (empty) archive.
        {"export Basics /tmp/b.qvbank", "Export ok !", "Presets 2 [Basics] 2 [] 66 [] 0 0 | Export /tmp/b.qvbank []"},
        {"export Factory",
         "Error: incorrect number of arguments in command 'export'.\nusage:\nexport bank_name path_to_file :", ""},
        {"export a b c",
         "Error: incorrect number of arguments in command 'export'.\nusage:\nexport bank_name path_to_file :", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        EXPECT_EQ(Calls(), c.calls) << c.line;
    }
    // The message of the outcome closes the reply, after the name of the bank.
    host->exportOutcome = {false, "disk full"};
    EXPECT_EQ(Run("export Mine /tmp/m.qvbank"),
              "Error : Something went wrong during the export of bank Mine : disk full");
}

TEST_F(ConsoleBrowser, DeleteBankAnswersTheSameWhateverTheBrowserDid)
{
    // The fake deletes only for "Mine"; it refuses "Factory" and finds no "No Such Bank". The
    // recorded call shows that the name was passed on in each case, and a wrong count stops before
    // it.
    const std::vector<Case> cases = {
        {"deletebank Mine", "Deleted bank Mine", "DeleteUserBank Mine"},
        {"deletebank Factory", "Deleted bank Factory", "DeleteUserBank Factory"},
        {"deletebank \"No Such Bank\"", "Deleted bank No Such Bank", "DeleteUserBank No Such Bank"},
        {"deletebank", "Error: incorrect number of arguments in command 'deletebank'.\n", ""},
        {"deletebank a b", "Error: incorrect number of arguments in command 'deletebank'.\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        EXPECT_EQ(Calls(), c.calls) << c.line;
    }
}

TEST_F(ConsoleBrowser, SmoothTransitionFollowsTheEngineCacheAction)
{
    struct Row
    {
        // No value stands for a host without an engine cache action.
        std::optional<EngineCacheTransition> cache;
        std::string line;
        uint32_t kind;
        bool wait;
    };
    // "on" takes kind and wait from the cache when there is one, and 3 without waiting otherwise.
    // Kind 0 is replaced by 3 but its wait flag is kept. "off" gives 0 without waiting, even
    // though the cache says {1, true}.
    const std::vector<Row> rows = {
        {std::nullopt, "smooth_preset_transition on", 3, false},
        {EngineCacheTransition{1, true}, "smooth_preset_transition on", 1, true},
        {EngineCacheTransition{2, false}, "smooth_preset_transition on", 2, false},
        // A cache without a kind (smooth transitions off in the file) gives automatic ones.
        {EngineCacheTransition{0, true}, "smooth_preset_transition on", 3, true},
        {EngineCacheTransition{1, true}, "smooth_preset_transition off", 0, false},
    };
    for (const Row& r : rows) {
        host->engineCache = r.cache;
        // Cleared so that the size check counts this line's transition alone.
        host->transitions.clear();
        Run(r.line);
        ASSERT_EQ(host->transitions.size(), 1u) << r.line;
        EXPECT_EQ(host->transitions[0], std::make_pair(r.kind, r.wait)) << r.line;
    }
}

// ---- the played-note flags, from a real controller ----

TEST(ConsoleNotePlayed, TheEnginesKeyboardNotesAreFlaggedForTheConsole)
{
    remotetests::RuntimeFolder folder;
    // An instrument with the 128 keys of an on-screen keyboard, under an id
    // of its own on every run (the descriptor store keeps its sets for the
    // whole process).
    static std::atomic<int32_t> next{3950};
    const int32_t instrument = testsupport::NewInstrumentId(next);
    // A reference into the process-wide store: the descriptors added below are the ones that Load
    // finds under this id.
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(instrument);
    uint32_t first = 0;
    // Names count from 1 but notes from 0, so "KeyboardNote1" is note 0 and "KeyboardNote128" is
    // note 127.
    for (int n = 1; n <= 128; ++n) {
        ParamDescriptor d;
        d.mName = "KeyboardNote" + std::to_string(n);
        d.mDisplayName = d.mName;
        d.mDefaultValue = ParamValue(0.0f);
        // The count so far serves as the next local id, which puts the 128 keys in one unbroken
        // run.
        const auto local = static_cast<uint32_t>(set.GetVstParamCount());
        set.AddDescriptor(InstrumentParamDesc::List::Vst, d, local);
        if (n == 1)
            first = local;
    }
    // Held by a plain pointer and given up with release() at the end, not with delete.
    auto* controller = new testsupport::TestController();
    controller->Load(instrument);
    // Must come before the pointer is fetched, and before the first note, as the flags are read
    // through this console.
    controller->CreateStandaloneRemoteController();
    RemoteController* console = controller->GetRemoteController();
    ASSERT_NE(console, nullptr);
    // The id is the first key plus the note number, so note 60 sets "KeyboardNote61".
    auto press = [&](int32_t source, uint32_t note, float value) {
        ParamValue v(value);
        controller->SetParamValue(source, first + note, v);
    };
    EXPECT_EQ(console->Execute("noteplayed"), "[]");
    // Pressed out of order, with both ends of the keyboard among them; the reply lists notes in
    // rising order.
    press(kInternalAudioEngine, 60, 1.0f);
    press(kInternalAudioEngine, 0, 1.0f);
    press(kInternalAudioEngine, 127, 1.0f);
    EXPECT_EQ(console->Execute("noteplayed"), "[0,60,127]");
    // A value of 0 is the key's release and clears this one flag, leaving the others.
    press(kInternalAudioEngine, 60, 0.0f);
    EXPECT_EQ(console->Execute("noteplayed"), "[0,127]");
    // Keys pressed from elsewhere (the editor's keyboard, the host) are not
    // notes the engine played.
    press(kHostAutomation, 64, 1.0f);
    EXPECT_EQ(console->Execute("noteplayed"), "[0,127]");
    // The console goes first, while its controller still exists; the console pointer must not be
    // used after this.
    controller->ReleaseRemoteController();
    controller->release();
}

} // namespace
