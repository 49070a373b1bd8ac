#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/Json/PlaylistFile.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr int32_t kOwnProduct = 66;

// The browser controller as the playlist controller asks it: the preset of
// an item is loaded as the whole preset of the instance; the name lookups,
// the bank deletion and the save are the preset database's.
class BrowserLoads : public IPresetBrowserController
{
public:
    BrowserLoads(PresetBrowserController& browser, IPresetBrowserController& database)
        : mBrowser(browser), mDatabase(database)
    {
    }

    std::vector<PresetDataId> GetResultList() const override { return mBrowser.GetResultList(); }
    int32_t GetCurrentIndex() const override { return mBrowser.GetShownResultIndex(); }
    PresetDataId GetCurrentPresetId() const override { return mBrowser.GetBrowsedPreset(); }
    std::vector<std::string> GetInstrumentKeys() const override { return {std::to_string(kOwnProduct)}; }
    IPlaylistAccess* GetPlaylistController() override { return mBrowser.GetPlaylistController(); }
    bool IsPopulating() const override { return mBrowser.IsPopulating(); }
    bool LoadPreset(int32_t index) override
    {
        const std::vector<PresetDataId>& list = mBrowser.GetResultList();
        return index >= 0 && static_cast<size_t>(index) < list.size() && mBrowser.LoadBrowsedPreset(list[static_cast<size_t>(index)], index);
    }
    bool LoadPresetFromPath(int32_t, int32_t, const std::string& path, int32_t) override
    {
        std::error_code error;
        if (path.empty() || !std::filesystem::is_regular_file(path, error))
            return false;
        mBrowser.LoadPreset(path, kOwnProduct);
        return true;
    }
    bool PresetExists(const std::string& name) override { return mBrowser.HasPresetName(name); }
    bool BankExists(const std::string& name) override { return mBrowser.HasPack(name); }
    std::vector<PresetCandidate> FindPresetsByName(const std::string& name, const std::string& bank,
                                                   int32_t instrumentId) override
    {
        return mDatabase.FindPresetsByName(name, bank, instrumentId);
    }
    std::vector<std::string> CompletePresetNames(const std::string& prefix, const std::string& bank,
                                                 int32_t instrumentId) override
    {
        return mDatabase.CompletePresetNames(prefix, bank, instrumentId);
    }
    std::vector<std::string> CompleteBankNames(const std::string& prefix, const std::string& presetName,
                                               int32_t instrumentId) override
    {
        return mDatabase.CompleteBankNames(prefix, presetName, instrumentId);
    }
    std::vector<std::string> CompleteInstrumentNames(const std::string& prefix, const std::string& presetName,
                                                     const std::string& bank) override
    {
        return mDatabase.CompleteInstrumentNames(prefix, presetName, bank);
    }
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                        int32_t factoryKind, const std::string& type,
                                                        int32_t productId, const std::string& subtype,
                                                        const std::vector<std::string>& characteristics,
                                                        bool list) const override
    {
        return mBrowser.GetPresetsByTypesAndPacks(presetMode, pack, factoryKind, type, productId, subtype,
                                                  characteristics, list);
    }
    bool DeleteUserBank(const std::string& name) override { return mDatabase.DeleteUserBank(name); }
    void TriggerToolbarSave(int32_t saveAs) override { mDatabase.TriggerToolbarSave(saveAs); }
    void RebuildPlaylistEntries() override { mDatabase.RebuildPlaylistEntries(); }
    void NotifyPlaylistClicked() override { mDatabase.NotifyPlaylistClicked(); }
    void GetKnownPresetFiles(PathsAndStamps& files, int32_t instrumentKey) override
    {
        mDatabase.GetKnownPresetFiles(files, instrumentKey);
    }
    bool ProcessPresetsFiles(const std::filesystem::path& folder, PathsAndStamps& files, const std::string& packFilter,
                             bool hidden) override
    {
        return mDatabase.ProcessPresetsFiles(folder, files, packFilter, hidden);
    }

private:
    PresetBrowserController& mBrowser;
    IPresetBrowserController& mDatabase;
};

// Everything the controller works with, owned together.
struct Bundle
{
    Bundle(PresetBrowserModel& model, DatabaseBrowserController& database, PresetBrowserController& browser,
           IPresetManager* manager)
        : loads(browser, database), controller(model, manager, &loads)
    {
    }
    BrowserLoads loads;
    PlaylistController controller;
};

}  // namespace

std::shared_ptr<PlaylistController> MakeBrowserPlaylistController(PresetBrowserController& browser,
                                                                  IPresetManager* manager,
                                                                  std::filesystem::path resources)
{
    PresetBrowserModel* model = browser.GetModel();
    DatabaseBrowserController* database = browser.GetDatabaseBrowser();
    PresetDatabaseScanner* scanner = browser.GetScanner();
    if (model == nullptr || database == nullptr || scanner == nullptr || !model->IsOpen())
        return nullptr;
    // Every population brings the built-in tags in step with their files,
    // on the scan's own thread and connection.
    scanner->SetBuiltInTagsSync([model] {
        ModelRecordFileHost host(*model);
        SyncBuiltInTagFiles(host);
    });
    // The folder playlists a scan finds become playlist files, written with
    // the same conversion of their presets as the controller's own.
    scanner->SetFolderPlaylistsSaver(
        [model](const std::string& group, const std::vector<FolderPlaylist>& playlists) {
            ModelRecordFileHost host(*model);
            for (const FolderPlaylist& playlist : playlists) {
                PlaylistFile file(playlist.name, group, host, true, false);
                for (const FolderPlaylist::Song& song : playlist.songs) {
                    auto& songs = file.GetRecord().songs;
                    auto target = std::find_if(songs.begin(), songs.end(),
                                               [&song](const JsonData::Song& s) { return s.name == song.name; });
                    JsonData::Song& entry = target != songs.end() ? *target : file.AddSong(song.name, -1);
                    file.AddExistingPresets(entry, song.items);
                }
                file.Save(true);
            }
        });
    // A preset file that an information edit moves keeps its tags: every tag
    // file that names it names its new path (the rows keep their keys).
    database->SetTagPathMover(
        [model](const std::string& tag, const std::string& from, const std::string& to) {
            try {
                ModelRecordFileHost host(*model);
                TagFile file(tag, host);
                file.ReplacePresetPath(from, to);
                if (!file.Save(false))
                    KLOG("preset", kLogError, "the tag file of ", tag, " keeps the path ", from);
            } catch (const std::exception& e) {
                KLOG("preset", kLogError, "the tag file of ", tag, " cannot follow ", from, ": ", e.what());
            }
        });
    // The browser's tags state is ready before its first list asks.
    TagsModel::Of(*database);
    // A tag chosen from the keyboard is the tag list's selection too.
    database->SetTagListShower([&tagged = *database](const std::string& tag) {
        TagsModel& tags = TagsModel::Of(tagged);
        tags.mSelectedTag = tag;
        tags.PostRefresh(false);
    });
    // A tag browsed over from the keyboard is only highlighted in the list.
    database->SetTagListHighlighter([&tagged = *database](const std::string& tag) {
        TagsModel::Of(tagged).PostHighlight(tag);
    });
    auto bundle = std::make_shared<Bundle>(*model, *database, browser, manager);
    bundle->controller.ReadPlaylists();
    // The older program's projects become playlists once (the importer's
    // marker and backup keep it to once), first thing of this instance's
    // population, so that the presets they copy are scanned with it; then
    // the rows of playlists whose folder is gone go.
    scanner->SetPopulationStartingCallback(
        [weak = std::weak_ptr<Bundle>(bundle), resources = std::move(resources)] {
            if (auto owner = weak.lock()) {
                owner->controller.ImportLegacyProjects(
                    resources.empty() ? std::filesystem::path(Resources::GetInstance().GetResourcesFolder())
                                      : resources);
                owner->controller.RemoveMissingPlaylists();
            }
        });
    database->SetPopulationFinishedCallback(
        [weak = std::weak_ptr<Bundle>(bundle), &tagged = *database] {
            // The tags list shows the tags the scan brought in step with
            // their files.
            TagsModel& tags = TagsModel::Of(tagged);
            tags.Reload();
            tags.PostRefresh(true);
            // The list is read again with what the scan wrote.
            if (auto owner = weak.lock())
                owner->controller.RefreshPlaylists();
        });
    return std::shared_ptr<PlaylistController>(bundle, &bundle->controller);
}

PresetDatabaseMakers BrowserDatabaseMakers(std::filesystem::path resources)
{
    PresetDatabaseMakers makers;
    makers.index = [](const std::string& databasePath, const std::vector<std::string>& instruments) {
        return MakePresetDatabaseIndex(databasePath, instruments);
    };
    makers.playlists = [resources = std::move(resources)](PresetBrowserController& browser) {
        return std::shared_ptr<IPlaylistAccess>(
            MakeBrowserPlaylistController(browser, browser.FindPresetManager(), resources));
    };
    return makers;
}

}  // namespace Korvane::JuceKorvaneLib
