// The browser's queries over a database of 20,000 presets (rows written by
// the model's writer: 40 packs, 8 types, 5 subtypes, 25 designers, two of
// six styles each): the result-list query with the refill of the entries
// (no filter panel on screen, and with the type panel's matching names),
// the same with a search text, the refresh of every filter category's item
// list, and a save as into a user bank followed by the refreshed list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/SearchSuggestions.h"
#include "benchsupport/PresetLibrary.h"

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

namespace {

constexpr int kListPresetCount = 20000;

struct Library
{
    Library()
        : folder(fs::temp_directory_path() / ("qv-bench-list-" + std::to_string(::getpid()))),
          model((Prepare(folder) / "db.db3").string(), {"Quirvel V"})
    {
        PresetBrowserBench::WritePresetRows(model, folder / "Quirvel V", kListPresetCount,
                                            PresetBrowserBench::Rows::Detailed);
    }
    ~Library()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    static const fs::path& Prepare(const fs::path& folder)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }

    fs::path folder;
    PresetBrowserModel model;
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

// The browser with no filter panel on screen: the list alone is refreshed.
void HidePanels(DatabaseBrowserController& controller)
{
    for (SmartFilledController* category : std::initializer_list<SmartFilledController*>{
             &controller.GetCharacteristicsController(), &controller.GetVariationsController(),
             &controller.GetArtistsController(), &controller.GetTypesController(), &controller.GetPacksController(),
             &controller.GetDesignersController()})
        category->isShown = false;
}

void ResultListQuery(benchmark::State& state)
{
    DatabaseBrowserController controller(TheLibrary().model, nullptr, nullptr);
    controller.InitFilters();
    HidePanels(controller);
    for (auto _ : state)
        controller.FilterPresetList("", 0, false, false, 1, false, 3, false);
    state.counters["entries"] = static_cast<double>(controller.GetModel().GetEntries().size());
}
BENCHMARK(ResultListQuery)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same statement with rows stepped over and not read: SQLite's share.
void ResultListStatementAlone(benchmark::State& state)
{
    DatabaseBrowserController controller(TheLibrary().model, nullptr, nullptr);
    controller.InitFilters();
    HidePanels(controller);
    controller.FilterPresetList("", 0, false, false, 1, false, 3, false);
    const SqlPiece statement(controller.GetLastQueryText());
    for (auto _ : state)
        controller.RunQuery(statement, [](const Database::Row&) { return true; });
}
BENCHMARK(ResultListStatementAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

void ResultListSearch(benchmark::State& state)
{
    DatabaseBrowserController controller(TheLibrary().model, nullptr, nullptr);
    controller.InitFilters();
    HidePanels(controller);
    for (auto _ : state)
        controller.FilterPresetList("7", 0, false, false, 1, false, 3, false);
    state.counters["entries"] = static_cast<double>(controller.GetModel().GetEntries().size());
}
BENCHMARK(ResultListSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

void CategoryListsRefresh(benchmark::State& state)
{
    DatabaseBrowserController controller(TheLibrary().model, nullptr, nullptr);
    controller.InitFilters();
    for (auto _ : state)
        controller.UpdateSmartFilledControllers(false);
    state.counters["types"] = static_cast<double>(controller.GetTypesController().GetItems().size());
}
BENCHMARK(CategoryListsRefresh)->Unit(benchmark::kMillisecond)->Iterations(20);

// The result list with the type panel on screen: its matching names follow.
void ResultListWithTypePanel(benchmark::State& state)
{
    DatabaseBrowserController controller(TheLibrary().model, nullptr, nullptr);
    controller.InitFilters();
    HidePanels(controller);
    controller.GetTypesController().isShown = true;
    for (auto _ : state)
        controller.FilterPresetList("", 0, false, false, 1, false, 3, false);
}
BENCHMARK(ResultListWithTypePanel)->Unit(benchmark::kMillisecond)->Iterations(20);

// A save as into a user bank: the preset file written, its row added and
// the result list refreshed with the new preset in it.
void SaveAsToRefreshedList(benchmark::State& state)
{
    DatabaseBrowserController controller(TheLibrary().model, nullptr, nullptr);
    controller.InitFilters();
    HidePanels(controller);
    std::filesystem::path bank;
    controller.CreatePack("Bench Saves", bank);
    PresetData data;
    data.mId.mInstrumentId = 66;
    data.mId.mInstrumentVersion = "1.0.0";
    data.mId.mSoundDesigner = "Designer 1";
    data.mId.mType = "Bass";
    data.mId.mSubtype = "Subtype 1";
    data.mId.mProductIds = {66};
    int saved = 0;
    for (auto _ : state) {
        data.mId.mName = "Saved " + std::to_string(saved++);
        controller.SavePresetIntoPack(data, "Bench Saves");
        controller.UpdatePresetList(true, true);
    }
    state.counters["entries"] = static_cast<double>(controller.GetModel().GetEntries().size());
}
BENCHMARK(SaveAsToRefreshedList)->Unit(benchmark::kMillisecond)->Iterations(20);

// Every suggestion statement of one typed text, as the drop-down runs them.
void SearchSuggestionsForOneText(benchmark::State& state)
{
    PresetBrowserModel& model = TheLibrary().model;
    static const bool stocked = [&model] {
        Database& db = *model.GetDatabase();
        ScopedTransaction transaction(db);
        for (int64_t pack = 0; pack < 200; ++pack) {
            db.Execute("INSERT OR IGNORE INTO Purchasable_Packs (product_id, instrument_id, name, baseline, "
                       "description, sound_designer) VALUES (?, 66, ?, 'a baseline', 'a longer description', ?)",
                       {1000 + pack, "Store Pack " + std::to_string(pack), "Designer " + std::to_string(pack % 9)});
            for (int64_t preset = 0; preset < 20; ++preset)
                db.Execute("INSERT OR IGNORE INTO Purchasable_Packs_Presets (product_id, name) VALUES (?, ?)",
                           {1000 + pack, "Store Preset " + std::to_string(pack * 20 + preset)});
        }
        transaction.Commit();
        return true;
    }();
    (void)stocked;
    DatabaseBrowserController controller(model, nullptr, nullptr);
    controller.InitFilters();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (int64_t category : SearchSuggestions::kQueriedCategories)
            found += SearchSuggestions::FindSuggestions(controller, category, "pa").size();
    }
    state.counters["suggestions"] = static_cast<double>(found);
}
BENCHMARK(SearchSuggestionsForOneText)->Unit(benchmark::kMillisecond)->Iterations(20);

// One category's statement alone (run after the whole set has stocked the
// store tables).
void SearchSuggestionsOfOneCategory(benchmark::State& state)
{
    DatabaseBrowserController controller(TheLibrary().model, nullptr, nullptr);
    controller.InitFilters();
    for (auto _ : state)
        SearchSuggestions::FindSuggestions(controller, state.range(0), "pa");
}
BENCHMARK(SearchSuggestionsOfOneCategory)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
