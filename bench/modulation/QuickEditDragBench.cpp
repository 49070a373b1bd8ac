// The quick edit of a page of 8 modulation sources and 60 destinations
// (a modulation knob each, every third destination already modulated by
// two sources), built from its GUI description with the source and
// destination editors of the matrix model. One source is dragged across all
// destinations in turn, a hover change per frame at 50 fps: each change is
// the drag leaving one destination (its temporary modulation removed) and
// entering the next (a temporary modulation made, the editor laid out
// beside it). Reported per hover change: the time of the change alone, and
// with the editor painted afterwards; the longest change; and the share of a
// 20 ms frame. One core, message thread only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/modulation/ModulationDragAndDrop.h"
#include "jucekorvanelib/widgets/modulation/ModulationMatrix.h"
#include "jucekorvanelib/widgets/modulation/ModulationRegistration.h"
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

constexpr int kSrcs = 8;
constexpr int kDests = 60;
// First ids of three separate ranges. With 8 * 60 = 480 pairs, amounts take 1000 to 1479 and
// activations 2000 to 2479; knobs take 3000 to 3059. A range that grew past 1000 ids would run
// into the next.
constexpr int kAmount = 1000;
constexpr int kActivated = 2000;
constexpr int kKnob = 3000;

// Holds all parameter values, with lookups both ways between id and name. Controllers keep a
// reference to it, so it has to outlive them.
struct Store
{
    std::map<int, float> values;
    std::map<std::string, int> ids;
    std::map<int, std::string> names;
    void Add(int id, const std::string& name, float v)
    {
        values[id] = v;
        ids[name] = id;
        names[id] = name;
    }
};

// A parameter of the store; follows rebinding as the editor's do.
class Controller : public IParameterController
{
public:
    Controller(Store& s, int id) : mId(id), mStore(s) {}
    // Reads the store on each call and caches nothing, so controllers on the same id agree. An id
    // that was never added reads as 0, because operator[] creates it.
    float GetValue() const override { return mStore.values[mId]; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.5f; }
    const std::string& GetName() const override { return mStore.names[mId]; }
    std::string GetValueText() const override { return std::to_string(GetValue()); }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    // Writes straight to the store; no listener is told.
    void SetValueFromGui(float value, bool) override { mStore.values[mId] = value; }
    int32_t GetParamId() const override { return mId; }
    // Public because Builder::RebindParameterController changes it in place; value and name then
    // follow the new id.
    int mId;

private:
    Store& mStore;
    std::vector<std::string> mItems;
};

class Builder : public UIBuilder
{
public:
    Builder(SmartComponent* root, Store& store) : UIBuilder(nullptr, root, 0), mStore(store)
    {
        // Both element families are registered in the constructor, so the tags used by Page() are
        // known before BuildUI can run.
        RegisterSliderElements(GetElementRegistry());
        RegisterModulationElements(GetElementRegistry());
    }
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        return new Controller(mStore, id);
    }
    void RebindParameterController(IParameterController* controller, int id) override
    {
        // A null controller or one of another type is left as it is.
        if (auto* c = dynamic_cast<Controller*>(controller))
            c->mId = id;
    }
    std::pair<int32_t, bool> FindParamId(const std::string& name) override
    {
        const auto it = mStore.ids.find(name);
        // An unknown name gives -1 with false; callers have to look at the flag.
        return it == mStore.ids.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
    }

private:
    Store& mStore;
};

// Writes the GUI description. The titles given here are the keys by which Fixture finds the
// components again, and the parameter names have to match those it adds to the store.
std::string Page()
{
    std::string xml = "<rootnode><components x=\"0\" y=\"0\" w=\"1600\" h=\"900\">"
                      "<draggable_modulation_container title=\"Container\" x=\"0\" y=\"0\" w=\"1600\" h=\"900\">";
    // Sources stand in one row, 60 pixels apart: source 7 is at x = 440.
    for (int s = 0; s < kSrcs; ++s)
        xml += "<modulation_drag_source title=\"Src" + std::to_string(s) + "\" source-index=\"" + std::to_string(s) +
               "\" x=\"" + std::to_string(20 + 60 * s) + "\" y=\"20\" w=\"50\" h=\"20\"/>";
    // Twelve destinations to a row, five rows: destination 13 is at x = 140, y = 250, and the last
    // row ends at y = 760, inside the page's 900.
    for (int d = 0; d < kDests; ++d) {
        const std::string i = std::to_string(d);
        // The knob's modulation amount is that of source 0 for this destination: Dest2 gets
        // Amount_16.
        xml += "<modulation_drag_dest title=\"Dest" + i + "\" dest-index=\"" + i +
               "\" source-editor-name=\"SrcEd\" x=\"" + std::to_string(20 + 120 * (d % 12)) + "\" y=\"" +
               std::to_string(100 + 150 * (d / 12)) +
               "\" w=\"60\" h=\"60\"><softknob type=\"modulation\" title=\"Knob" + i +
               "\" x=\"0\" y=\"0\" w=\"60\" h=\"60\"><multiple_params param=\"Knob_" + i +
               "\" title=\"main\"/><multiple_params param=\"Amount_" + std::to_string(kSrcs * d) +
               "\" title=\"mod-amount\"/></softknob></modulation_drag_dest>";
    }
    // The container is closed first, so the editor is its sibling and not one of its children.
    // nb-src, nb-dest and the list of eight colours are literals that have to follow kSrcs and
    // kDests.
    xml += "</draggable_modulation_container>"
           "<source-editor-with-matrix title=\"SrcEd\" nb-src=\"8\" nb-dest=\"60\" "
           "src-colors=\"ffff0000,ff00ff00,ff0000ff,ffffff00,ffff00ff,ff00ffff,ff808080,ffffffff\" "
           "x=\"0\" y=\"0\" w=\"300\" h=\"200\">"
           "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
           "<multiple_params param=\"Active_0\" title=\"first-activated\"/>"
           "<smartcomponent title=\"SrcEd Background\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" bg-color=\"ff202020\">";
    // Editor knobs are numbered from 1, unlike sources and destinations, and all of them start out
    // bound to Amount_0.
    for (int n = 1; n <= kSrcs; ++n)
        xml += "<softknob title=\"SrcEd Amount " + std::to_string(n) +
               "\" param=\"Amount_0\" x=\"0\" y=\"0\" w=\"60\" h=\"60\" bg-color=\"ff404040\"/>";
    return xml + "</smartcomponent></source-editor-with-matrix></components></rootnode>";
}

struct Fixture
{
    Fixture()
    {
        // The index of a pair is source + kSrcs * destination, the numbering used throughout.
        // Every amount starts at 0.5, the value the controllers also report as default.
        for (int c = 0; c < kSrcs * kDests; ++c) {
            store.Add(kAmount + c, "Amount_" + std::to_string(c), 0.5f);
            store.Add(kActivated + c, "Active_" + std::to_string(c), 1.0f);
        }
        for (int d = 0; d < kDests; ++d) {
            store.Add(kKnob + d, "Knob_" + std::to_string(d), 0.3f);
            // Destinations 0, 3, ... 57, twenty in all, get amounts from sources 0 and 1: for
            // destination 3 those are ids 1024 and 1025. The dragged source 5 has no amount set
            // anywhere beforehand.
            if (d % 3 == 0) {
                store.values[kAmount + 0 + kSrcs * d] = 0.7f;
                store.values[kAmount + 1 + kSrcs * d] = 0.4f;
            }
        }
        folder = fs::temp_directory_path() / "qv_modulation_bench";
        // Clears what an earlier run may have left, so the folder holds only this page.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // BuildUI reads it.
        std::ofstream(folder / "main_gui.xml") << Page();
        Korvane::Resources::GetInstance().AddNewResourcesPath(folder.string());
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1600, 900);
        builder = std::make_unique<Builder>(root.get(), store);
        if (!builder->BuildUI((folder / "main_gui.xml").string(), "", "", false, nullptr))
            throw std::runtime_error(builder->GetLastError());
        // Found by the titles from Page(); at() throws when one is missing.
        const auto& components = builder->GetShared().mComponents;
        editor = dynamic_cast<SourceEditorWithMatrix*>(components.at("SrcEd"));
        source = dynamic_cast<ModulationDragSource*>(components.at("Src5"));
        for (int d = 0; d < kDests; ++d)
            dests.push_back(dynamic_cast<ModulationDragDestComponent*>(components.at("Dest" + std::to_string(d))));
    }
    ~Fixture()
    {
        // The builder was given a raw pointer to root, so it goes first. The store is the first
        // member and is destroyed last, after everything that refers to it.
        builder.reset();
        root.reset();
        fs::remove_all(folder);
    }

    Store store;
    fs::path folder;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<Builder> builder;
    // These pointers refer to components made by BuildUI; the fixture never deletes them.
    SourceEditorWithMatrix* editor = nullptr;
    ModulationDragSource* source = nullptr;
    std::vector<ModulationDragDestComponent*> dests;
};

void Sweep(benchmark::State& state, bool paint)
{
    // Built before the loop, so parsing and laying out the page are not part of the iteration
    // time.
    Fixture f;
    const juce::DragAndDropTarget::SourceDetails details(juce::var(juce::String()), f.source, {});
    double longest = 0.0;
    double total = 0.0;
    int64_t changes = 0;
    int64_t knobs = 0;
    for (auto _ : state) {
        for (int d = 0; d < kDests; ++d) {
            const auto t0 = std::chrono::steady_clock::now();
            // Leaving the old destination and entering the new one count as one change. The first
            // change of a sweep has nothing to leave.
            if (d > 0)
                f.dests[static_cast<std::size_t>(d - 1)]->itemDragExit(details);
            f.dests[static_cast<std::size_t>(d)]->itemDragEnter(details);
            // The snapshot draws the editor into an image on this thread, inside the measured
            // span. A hidden editor costs nothing here.
            if (paint && f.editor->isVisible())
                benchmark::DoNotOptimize(f.editor->createComponentSnapshot(f.editor->getLocalBounds()));
            knobs += static_cast<int64_t>(f.editor->GetDisplayEntries().size());
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            longest = std::max(longest, ms);
            total += ms;
            ++changes;
        }
        // Leaves the last destination, so the next sweep starts with nothing hovered. It falls
        // outside the counters but inside the iteration time that the library reports.
        f.dests.back()->itemDragExit(details);
    }
    state.counters["ms_per_hover_change"] = total / static_cast<double>(changes);
    state.counters["longest_ms"] = longest;
    // The mean as a percentage of 20 ms: 0.5 ms per change gives 2.5.
    state.counters["share_of_20ms_frame_pct"] = 100.0 * (total / static_cast<double>(changes)) / 20.0;
    state.counters["knobs_shown_per_hover"] = static_cast<double>(knobs) / static_cast<double>(changes);
}

void BM_DragAcross60Destinations(benchmark::State& state)
{
    Sweep(state, false);
}
// The library's own time is for a whole sweep of 60 changes; the counters give the cost of one.
BENCHMARK(BM_DragAcross60Destinations)->Unit(benchmark::kMillisecond);

void BM_DragAcross60DestinationsPainted(benchmark::State& state)
{
    Sweep(state, true);
}
BENCHMARK(BM_DragAcross60DestinationsPainted)->Unit(benchmark::kMillisecond);

}  // namespace
