#pragma once
// A small preset library for the sound-design tests: packs of preset files
// in a temporary presets root (the resources folder points at it), the real
// preset database over them reached through a preset manager, and a double
// of the browser's result list whose selection the test sets.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {
class SoundDesignerModeController;
}

namespace SoundDesignTest {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

// A preset of the library; the defaults pass every release check.
struct PresetSpec
{
    std::string name = "Warm Lead";
    std::string pack = "My Pack";
    bool factory = true;
    std::string type = "Lead";
    std::string subtype = "Solo Lead";
    std::string designer = "Ada Marlowe";
    std::string comment = "A warm lead with a slow filter sweep.";
    std::vector<std::string> styles{"Warm"};
    int32_t instrument = 66;
    bool favorite = false;
};

// The browser's result list: the rows the test selected.
struct ResultListDouble : IPresetBrowserView
{
    std::vector<int32_t> GetSelectedRows() const override { return selected; }
    int32_t GetSelectedRowCount() const override { return static_cast<int32_t>(selected.size()); }
    void ShowResults(const std::vector<PresetListEntry>&) override { ++shown; }
    std::vector<int32_t> selected;
    // How often the browser showed its results.
    int shown = 0;
};

// The plug-in's preset manager with switchable modes and a save that can
// be made to fail.
struct TestPresetManager : BasicPresetManager
{
    bool IsSoundDesignMode() override { return soundDesign; }
    bool IsValidatorMode() override { return validator; }
    // The sample files a preset uses, as the test gives them.
    void CollectPresetFilesForExport(PresetData& preset, std::vector<FileToExport>& files, bool) override
    {
        if (collectFiles)
            collectFiles(preset, files);
    }
    // The macro operations asked of the instrument, as "generate <part> <macro>"
    // or "reload <part> <macro>" ("-" for all macros).
    bool GenerateMacro(int32_t part, std::optional<int32_t> macro) override
    {
        macroCalls.push_back("generate " + std::to_string(part) + " " + (macro ? std::to_string(*macro) : "-"));
        return true;
    }
    bool LoadMacroMapping(int32_t part, std::optional<int32_t> macro) override
    {
        macroCalls.push_back("reload " + std::to_string(part) + " " + (macro ? std::to_string(*macro) : "-"));
        return true;
    }
    // The products whose descriptions were asked for, in order.
    bool PrepareProductDescription(int32_t productId) override
    {
        preparedProducts.push_back(productId);
        return true;
    }
    // Every load request, recorded; served by the manager unless the test
    // only looks at the requests.
    void RequestPresetLoad(const PresetLoadRequest& request) override
    {
        loadRequests.push_back(request);
        if (serveLoads)
            BasicPresetManager::RequestPresetLoad(request);
    }
    bool serveLoads = true;
    bool soundDesign = true;
    bool validator = false;
    std::vector<PresetLoadRequest> loadRequests;
    std::vector<int32_t> preparedProducts;
    std::function<void(PresetData&, std::vector<FileToExport>&)> collectFiles;
    std::vector<std::string> macroCalls;
};

class PresetLibrary
{
public:
    // withBrowser false: the preset manager has no browser controller.
    explicit PresetLibrary(bool withBrowser = true);
    ~PresetLibrary();
    PresetLibrary(const PresetLibrary&) = delete;
    PresetLibrary& operator=(const PresetLibrary&) = delete;

    // The presets root (<temp>/preset).
    fs::path Root() const { return mDir.Path() / "preset"; }
    // Where the file of the described preset lies.
    fs::path FileOf(const PresetSpec& spec) const;
    // Writes the preset file and its database row; answers the file path.
    std::string Add(const PresetSpec& spec);
    // Writes a file that is no preset, with a database row naming it.
    std::string AddUnreadable(const std::string& name, const std::string& pack);
    // The result list shows every preset of the database.
    void ShowAll();
    // The result list's names in order.
    std::vector<std::string> ResultNames();

    DatabaseBrowserController& Browser() const;
    TestPresetManager& Manager() { return *mManager; }
    ResultListDouble& ResultList() { return mResultList; }

    // Runs the message loop until `done` or about a minute has passed.
    static bool PumpUntil(const std::function<bool()>& done);
    // Runs the message loop until the messages posted so far (a button's
    // triggerClick, a text field's change) have run: a message posted now
    // runs after them. False when it did not run within PumpUntil's minute.
    static bool DeliverPosted();

private:
    juce::ScopedJuceInitialiser_GUI mJuce;
    PresetTest::TempDir mDir;
    std::string mOldResources;
    std::unique_ptr<TestPresetManager> mManager;
    ResultListDouble mResultList;
};

// Adds the preset, then rewrites its file after `edit`; answers its path.
std::string AddEdited(PresetLibrary& library, const PresetSpec& spec, const std::function<void(PresetData&)>& edit);
// Runs one operation as a task of the controller, waits for it and reports
// it as the bottom bar does; false when it did not end in time.
bool RunReported(SoundDesignManager::SoundDesignerModeController& controller, const std::function<void()>& task);

// The whole content of a file.
std::string ReadText(const fs::path& path);
// Rewrites the preset file of `path` after `edit`.
void EditPresetFile(const std::string& path, const std::function<void(PresetData&)>& edit);

}  // namespace SoundDesignTest
