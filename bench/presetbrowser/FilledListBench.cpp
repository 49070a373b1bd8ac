// The filled lists and the search of the preset browser: the layout of a
// flowing list and of a grid of 300 names, their refill, and one key typed
// into the search over a database of 20,000 presets up to the refreshed
// result rows and the refilled type and bank lists (the search bar's 400 ms
// delay is not counted).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "benchsupport/PresetLibrary.h"

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("Name " + std::to_string(i * 7919 % 1000));
    return names;
}

// The editor's message popup, which a list asks for once its GUI is loaded.
struct EditorPopup
{
    EditorPopup() { DeclarativeUI::SShared::Register("MessagePopup", &popup); }
    ~EditorPopup() { DeclarativeUI::SShared::Unregister("MessagePopup"); }
    EditorPopup(const EditorPopup&) = delete;
    EditorPopup& operator=(const EditorPopup&) = delete;
    MessagePopup popup{"MessagePopup"};
};

// A list set up as the builder leaves it: sized, its GUI loaded.
std::unique_ptr<SmartFilledComponent> MakeList(int perRow)
{
    SimpleFilledComponent::Options options;
    options.itemHeight = 24;
    options.padding = 4;
    options.elemByRow = perRow;
    auto list = std::make_unique<SmartFilledComponent>("list", options);
    list->setBounds(0, 0, 800, 24);
    list->InitAfterAllGUILoaded();
    return list;
}

void LayOutFilledList(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    EditorPopup popup;
    auto list = MakeList(static_cast<int>(state.range(0)));
    list->FillWithNames(Names(300), false, true);
    for (auto _ : state)
        list->UpdateLayout();
    state.counters["rows"] = static_cast<double>(list->GetRowCount());
}
BENCHMARK(LayOutFilledList)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void RefillFilledList(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    EditorPopup popup;
    auto list = MakeList(0);
    const std::vector<std::string> a = Names(300);
    const std::vector<std::string> b = Names(290);
    bool flip = false;
    for (auto _ : state) {
        list->FillWithNames(flip ? a : b, false, true);
        flip = !flip;
    }
}
BENCHMARK(RefillFilledList)->Unit(benchmark::kMillisecond);

constexpr int kPresetCount = 20000;

struct Library
{
    Library()
        : folder(fs::temp_directory_path() / ("qv-bench-browser-" + std::to_string(::getpid()))),
          model((Prepare(folder) / "db.db3").string(), {"Quirvel V"})
    {
        PresetBrowserBench::WritePresetRows(model, folder / "Quirvel V", kPresetCount);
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

// One key: the search text grows by a character, or shrinks back.
void KeyTypedToRefreshedLists(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    EditorPopup popup;
    static Library library;
    DatabaseBrowserController controller(library.model, nullptr, nullptr);
    controller.InitFilters();
    controller.UpdateSmartFilledControllers(true);
    // The browser shows the type and bank lists; the other panels are shut.
    for (SmartFilledController* category : std::initializer_list<SmartFilledController*>{
             &controller.GetCharacteristicsController(), &controller.GetVariationsController(),
             &controller.GetArtistsController(), &controller.GetDesignersController()})
        category->isShown = false;
    auto types = MakeList(4);
    auto packs = MakeList(0);
    types->BindController(&controller.GetTypesController());
    controller.GetTypesController().AddComponent(types.get());
    packs->BindController(&controller.GetPacksController());
    controller.GetPacksController().AddComponent(packs.get());
    BasicPresetManager manager;
    manager.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &manager));
    PresetsResultList results("results", ResultList::Attributes(), &manager, 2);
    results.setBounds(0, 0, 800, 20);
    const std::string texts[] = {"Preset 1", "Preset 12"};
    size_t turn = 0;
    for (auto _ : state) {
        controller.SetSearchText(texts[turn++ % 2]);
        controller.UpdatePresetList(true, false);
        std::vector<SBrowserRow> rows;
        rows.reserve(library.model.GetEntries().size());
        for (const PresetListEntry& e : library.model.GetEntries()) {
            SBrowserRow row;
            row.texts = {e.identity.mName, e.identity.mType, e.identity.mSoundDesigner};
            rows.push_back(std::move(row));
        }
        results.SetRows(std::move(rows));
    }
    state.counters["rows"] = static_cast<double>(results.GetNumRows());
    controller.SetBrowserShown(false);
}
BENCHMARK(KeyTypedToRefreshedLists)->Unit(benchmark::kMillisecond)->Iterations(20);

// The widgets' share of a key: the rows of a search's 1,111 results handed
// to the result list and the type and bank lists refilled from their
// categories (the database's queries left out).
void WidgetsRefreshAfterAQuery(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    EditorPopup popup;
    static Library library;
    DatabaseBrowserController controller(library.model, nullptr, nullptr);
    controller.InitFilters();
    controller.UpdateSmartFilledControllers(true);
    auto types = MakeList(4);
    auto packs = MakeList(0);
    types->BindController(&controller.GetTypesController());
    controller.GetTypesController().AddComponent(types.get());
    packs->BindController(&controller.GetPacksController());
    controller.GetPacksController().AddComponent(packs.get());
    controller.SetSearchText("Preset 1");
    controller.UpdatePresetList(true, false);
    BasicPresetManager manager;
    manager.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &manager));
    PresetsResultList results("results", ResultList::Attributes(), &manager, 2);
    results.setBounds(0, 0, 800, 20);
    for (auto _ : state) {
        std::vector<SBrowserRow> rows;
        rows.reserve(library.model.GetEntries().size());
        for (const PresetListEntry& e : library.model.GetEntries()) {
            SBrowserRow row;
            row.texts = {e.identity.mName, e.identity.mType, e.identity.mSoundDesigner};
            rows.push_back(std::move(row));
        }
        results.SetRows(std::move(rows));
        controller.GetTypesController().RefreshComponents();
        controller.GetPacksController().RefreshComponents();
    }
    state.counters["rows"] = static_cast<double>(results.GetNumRows());
    controller.SetBrowserShown(false);
}
BENCHMARK(WidgetsRefreshAfterAQuery)->Unit(benchmark::kMillisecond);

}  // namespace

