// One "Save As" of the preset toolbar over a database of 20,000 presets: the
// controller's save of a new preset into a user bank (the preset file, its
// row, the filter lists and the result list refreshed once the row is
// written), up to the refreshed rows handed to the result list. "listed" is
// the list before the first save, "rows" the list after the last.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "benchsupport/PresetLibrary.h"

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

namespace {

// Builds a throwaway preset library on disk, opens it through the same manager, browser controller
// and database index that a save passes through, then times saves against it. Each timed round
// saves one new preset, copies the model's refreshed entries into rows and gives them to the
// result list. Creating the library and filling the lists for the first time happen before the
// loop, so they are not timed. Saves accumulate, so later rounds work on a slightly larger
// library.
constexpr int kSavedLibrarySize = 20000;

// The edited preset's two parameters.
class TwoValues : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    void ApplyParamValue(PresetData&, int32_t, int32_t) override {}
    // Ignores the part and stores a constant, so a preset filled for ids 0 and 1 holds P0 and P1,
    // both 0.5.
    void StoreParamValue(PresetData& p, int32_t id, int32_t) override { p.mParameters[GetParamName(id)] = 0.5f; }
    std::string GetParamDisplayName(int32_t id) override { return GetParamName(id); }
    std::string GetParamName(int32_t id) override { return "P" + std::to_string(id); }
    int32_t GetParamPart(int32_t) override { return 0; }
    std::vector<int32_t> GetPresetParamIds(int32_t, int32_t) override { return {0, 1}; }
};

// A presets root whose database holds the library's rows.
fs::path MakeLibrary()
{
    const fs::path root = fs::temp_directory_path() / ("qv-bench-saveas-" + std::to_string(::getpid()));
    // The folder name depends only on the process id, so a second run in one process would
    // otherwise find the previous rows.
    fs::remove_all(root);
    fs::create_directories(root);
    // This model is local: it is destroyed on return, before the benchmark opens the database
    // itself.
    PresetBrowserModel model(PresetDatabaseIndex::DatabaseFileOf(root).string(), {"Quirvel V"});
    PresetBrowserBench::WritePresetRows(model, root / "Quirvel V", kSavedLibrarySize);
    return root;
}

void SaveAsToTheRefreshedResultList(benchmark::State& state)
{
    // Declared first so that JUCE's message manager outlives every widget and controller below.
    juce::ScopedJuceInitialiser_GUI toolkit;
    const fs::path root = MakeLibrary();
    {
        BasicPresetManager manager;
        manager.SetPresetParamWrapper(std::make_unique<TwoValues>(&manager));
        manager.SetSaveRoot(root);
        // Must name the file MakeLibrary filled, or the browser would not see its rows.
        auto browser = std::make_unique<PresetBrowserController>((root / "db.db3").string(), &manager);
        browser->SetPresetIndex(MakePresetDatabaseIndex((root / "db.db3").string()));
        // Taken before the move below; moving the unique_ptr leaves the browser object in place,
        // so the pointer stays valid while the manager keeps the browser.
        auto* index = dynamic_cast<PresetDatabaseIndex*>(browser->GetPresetIndex());
        manager.SetPresetBrowserController(std::move(browser));
        if (index == nullptr) {
            state.SkipWithError("no database index");
            return;
        }
        DatabaseBrowserController& controller = index->GetBrowser();
        index->AttachPresetManager(&manager);
        controller.InitFilters();
        controller.UpdateSmartFilledControllers(true);
        controller.UpdatePresetList(true, false);
        state.counters["listed"] = static_cast<double>(index->GetModel().GetEntries().size());
        PresetsResultList results("results", ResultList::Attributes(), &manager, 2);
        results.setBounds(0, 0, 800, 20);
        int saved = 0;
        for (auto _ : state) {
            PresetDataId id;
            // The counter gives each round its own name, Saved 0 to Saved 19, so no save meets an
            // existing preset of that name.
            id.mName = "Saved " + std::to_string(saved++);
            id.mPack = "Bench Bank";
            id.mType = "Keys";
            id.mSoundDesigner = "Bench";
            id.mInstrumentId = 66;
            if (!controller.SaveAsPreset(id, 0)) {
                state.SkipWithError("the save failed");
                break;
            }
            std::vector<SBrowserRow> rows;
            rows.reserve(index->GetModel().GetEntries().size());
            for (const PresetListEntry& e : index->GetModel().GetEntries()) {
                SBrowserRow row;
                row.texts = {e.identity.mName, e.identity.mType, e.identity.mSoundDesigner};
                rows.push_back(std::move(row));
            }
            // The rows are moved away, so each round builds a new vector.
            results.SetRows(std::move(rows));
        }
        state.counters["rows"] = static_cast<double>(results.GetNumRows());
        controller.SetBrowserShown(false);
    }
    // The scope above has ended, so the manager and the index it owns are gone before their folder
    // is deleted.
    std::error_code error;
    fs::remove_all(root, error);
}
// The fixed count bounds the growth: 20 saves on top of 20,000 presets.
BENCHMARK(SaveAsToTheRefreshedResultList)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
