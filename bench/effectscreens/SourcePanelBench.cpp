// The modulation source panel of one source over a matrix of 4 sources and
// 40 destinations, built from its GUI description with its row template (on
// and off button, name, amount bar, two range sliders, Clear button) beside
// the quick edit's source editor. Timed: 40 rows made by 40 parameter
// changes (one amount of the panel's source leaving the centre after the
// other, each row laid out as it comes), then the rows cleared; and the
// rebuild of the 40 rows at once when a preset has been applied. Message
// thread only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"
#include "jucekorvanelib/widgets/combobox/ComboboxRegistration.h"
#include "jucekorvanelib/widgets/modulation/ModulationRegistration.h"
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"
#include "jucekorvanelib/widgets/text/TextRegistration.h"
#include "plugincommon/core/gui/SourcePanel.h"
#include "plugincommon/core/gui/effects/EffectScreenFactory.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Korvane::PluginCommon::SourcePanel;
namespace fs = std::filesystem;

// Drives a source panel from plain maps of parameter values and times its answer. The fixture
// fills a Store, writes the GUI description to a temporary folder and has a Builder build it; each
// Controller made on the way enters itself in the Store. A parameter change is then a call of
// Store::Set, which writes the value and notifies the views whose controllers hold that id. The
// controllers refer back to the Store, so it must exist before the first of them and outlive the
// last.
constexpr int kSrcs = 4;
constexpr int kDests = 40;
constexpr int kSource = 1;
// Each matrix bank takes kSrcs * kDests = 160 consecutive ids from its base, so the amounts run
// from 1000 to 1159. The bases lie 1000 apart, which keeps the banks from overlapping up to 1000
// cells.
constexpr int kAmount = 1000;
constexpr int kActivated = 2000;
constexpr int kMin = 3000;
constexpr int kMax = 4000;
constexpr int kNames = 5000;
constexpr int kLoading = 5001;

class Controller;

// Values, names and item lists are keyed by id, and ids by name. The controllers are plain
// pointers that the Store does not own: they enter and remove themselves.
struct Store
{
    std::map<int, float> values;
    std::map<std::string, int> ids;
    std::map<int, std::string> names;
    std::map<int, std::vector<std::string>> items;
    std::set<Controller*> controllers;
    void Add(int id, const std::string& name, float v)
    {
        values[id] = v;
        ids[name] = id;
        names[id] = name;
    }
    void Set(int id, float v);
};

// A parameter of the store that tells its view of changes from elsewhere
// and follows rebinding, as the editor's do.
class Controller : public IParameterController
{
public:
    // The view may be null; Store::Set then passes over this controller.
    Controller(Store& s, int id, IViewControlled* view) : mId(id), mView(view), mStore(s) { s.controllers.insert(this); }
    ~Controller() override { mStore.controllers.erase(this); }
    // The lookup adds a missing id with the value 0, so an id that was never added reads as 0
    // instead of failing.
    float GetValue() const override { return mStore.values[mId]; }
    // Discrete means that the id has an item list. Here that is kNames with its 40 items; for
    // another id the lookup creates an empty list and the answer is false.
    bool IsDiscrete() const override { return !GetItemList().empty(); }
    int GetNbValues() const override { return static_cast<int>(GetItemList().size()); }
    float GetDefaultValue() const override { return 0.5f; }
    // The reference points into a std::map, so it stays valid when further ids are added. After a
    // rebind the next call refers to the new id's entry.
    const std::string& GetName() const override { return mStore.names[mId]; }
    std::string GetValueText() const override { return std::to_string(GetValue()); }
    const std::vector<std::string>& GetItemList() const override { return mStore.items[mId]; }
    // With notify the write reaches the views of all controllers on this id, this one's own
    // included. Without it the value changes and no view hears of it.
    void SetValueFromGui(float value, bool notify) override
    {
        if (notify)
            mStore.Set(mId, value);
        else
            mStore.values[mId] = value;
    }
    int32_t GetParamId() const override { return mId; }
    // Not constant, because the builder moves a controller to another parameter by rewriting it.
    // Store::Set compares it at each call, so a moved controller hears only of its new id.
    int mId;
    IViewControlled* mView;

private:
    Store& mStore;
};

void Store::Set(int id, float v)
{
    // Written before the notifications, which carry just the id: a view that calls GetValue in
    // response must get the new value.
    values[id] = v;
    // The views are gathered first and notified afterwards, because a view may create or delete
    // controllers in response, and both change the set that the first loop walks.
    std::vector<IViewControlled*> views;
    for (Controller* c : controllers)
        if (c->mId == id && c->mView != nullptr)
            views.push_back(c->mView);
    for (IViewControlled* view : views)
        view->NotifyViewFromModel(id);
}

class Builder : public UIBuilder
{
public:
    // The element types are registered in the constructor so that BuildUI knows them when it meets
    // them in the page.
    Builder(SmartComponent* root, Store& store) : UIBuilder(nullptr, root, 0), mStore(store)
    {
        RegisterSliderElements(GetElementRegistry());
        RegisterButtonElements(GetElementRegistry());
        RegisterComboboxElements(GetElementRegistry());
        RegisterTextElements(GetElementRegistry());
        RegisterModulationElements(GetElementRegistry());
        GetElementRegistry().Register("source-panel", [](const ElementRequest& r) -> SmartComponent* {
            return Korvane::PluginCommon::CreateEffectScreen(r.elementName, r.node, r.title, r.builder.GetShared());
        });
    }
    // The builder keeps no pointer of its own to the new controller. The Store lists it but does
    // not delete it either, so ownership goes with the returned pointer.
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(mStore, id, view);
    }
    // Only the id changes; the view and the entry in the Store stay as they are. A controller of
    // another class is left alone.
    void RebindParameterController(IParameterController* controller, int id) override
    {
        if (auto* c = dynamic_cast<Controller*>(controller))
            c->mId = id;
    }
    // The bool tells whether the name exists: "Amount_0" gives {1000, true}, an unknown name {-1,
    // false}.
    std::pair<int32_t, bool> FindParamId(const std::string& name) override
    {
        const auto it = mStore.ids.find(name);
        return it == mStore.ids.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
    }

private:
    Store& mStore;
};

// The matrix size and the source index are literals here and must agree with kSrcs, kDests and
// kSource. Parameters are given by the names the fixture adds, and for each bank only cell 0 is
// named. The title "Panel" is the key under which the fixture looks the panel up. The two range
// sliders name each other's parameter as their limit, the minimum bounded above by Max_0 and the
// maximum below by Min_0.
std::string Page()
{
    std::string xml = "<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"1600\">"
                      "<source-editor-with-matrix title=\"SrcEd\" nb-src=\"4\" nb-dest=\"40\" "
                      "src-colors=\"ffff0000,ff00ff00,ff0000ff,ffffff00\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">"
                      "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
                      "<smartcomponent title=\"SrcEd Background\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">"
                      "<softknob title=\"SrcEd Amount 1\" param=\"Amount_0\" x=\"0\" y=\"0\" w=\"60\" h=\"60\"/>"
                      "</smartcomponent></source-editor-with-matrix>"
                      "<source-panel title=\"Panel\" source-index=\"1\" nb-dest=\"40\" nb-src=\"4\" "
                      "source-editor-name=\"SrcEd\" x=\"400\" y=\"0\" w=\"300\" h=\"30\">"
                      "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
                      "<multiple_params param=\"Active_0\" title=\"first-activated\"/>"
                      "<multiple_params param=\"Min_0\" title=\"first-min-range\"/>"
                      "<multiple_params param=\"Max_0\" title=\"first-max-range\"/>"
                      "<multiple_params param=\"Names\" title=\"dest-names\"/>"
                      "<multiple_params param=\"Loading\" title=\"preset-loading\"/>"
                      "<multiple_params param=\"Amount_0\" title=\"__internal-param-getter__\"/>"
                      "<smartcomponent title=\"Panel Dest Container\" x=\"0\" y=\"0\" w=\"300\" h=\"30\" "
                      "bg-color=\"ff303030\">"
                      "<ibutton title=\"Panel Dest OnOff\" param=\"Active_0\" x=\"2\" y=\"5\" w=\"20\" h=\"20\"/>"
                      "<label title=\"Panel Dest Name\" x=\"24\" y=\"0\" w=\"70\" h=\"30\" fontsize=\"14\"/>"
                      "<softbar title=\"Panel Dest Amount\" param=\"Amount_0\" x=\"96\" y=\"8\" w=\"80\" h=\"14\" "
                      "horizontal=\"1\"/>"
                      "<slider type=\"constrained\" title=\"Panel Dest MinRange\" param=\"Min_0\" x=\"178\" y=\"8\" "
                      "w=\"30\" h=\"14\"><multiple_params param=\"Max_0\" title=\"constrain-upper\"/></slider>"
                      "<slider type=\"constrained\" title=\"Panel Dest MaxRange\" param=\"Max_0\" x=\"210\" y=\"8\" "
                      "w=\"30\" h=\"14\"><multiple_params param=\"Min_0\" title=\"constrain-lower\"/></slider>"
                      "<ibutton title=\"Panel Dest Clear\" x=\"250\" y=\"5\" w=\"20\" h=\"20\"/>"
                      "</smartcomponent></source-panel></components></rootnode>";
    return xml;
}

struct Fixture
{
    Fixture()
    {
        // The amounts start at the centre, 0.5, so that a later change to 0.75 is what brings a
        // row. The names must be in the Store before BuildUI, since FindParamId searches it.
        for (int c = 0; c < kSrcs * kDests; ++c) {
            store.Add(kAmount + c, "Amount_" + std::to_string(c), 0.5f);
            store.Add(kActivated + c, "Active_" + std::to_string(c), 1.0f);
            store.Add(kMin + c, "Min_" + std::to_string(c), 0.0f);
            store.Add(kMax + c, "Max_" + std::to_string(c), 1.0f);
        }
        store.Add(kNames, "Names", 0.0f);
        for (int d = 0; d < kDests; ++d)
            store.items[kNames].push_back("Destination " + std::to_string(d));
        store.Add(kLoading, "Loading", 1.0f);
        folder = fs::temp_directory_path() / "qv_sourcepanel_bench";
        // Clears what an earlier run left, for instance one whose constructor threw and so never
        // reached the destructor. A folder that does not exist is no error here.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before BuildUI reads it.
        std::ofstream(folder / "main_gui.xml") << Page();
        Korvane::Resources::GetInstance().AddNewResourcesPath(folder.string());
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 1600);
        builder = std::make_unique<Builder>(root.get(), store);
        if (!builder->BuildUI((folder / "main_gui.xml").string(), "", "", false, nullptr))
            throw std::runtime_error(builder->GetLastError());
        // A missing title makes at() throw, while a component of another class gives null and is
        // caught by the next check.
        panel = dynamic_cast<SourcePanel*>(builder->GetShared().mComponents.at("Panel"));
        if (panel == nullptr)
            throw std::runtime_error("no source panel");
    }
    ~Fixture()
    {
        // The builder goes before the root component it was given. The Store is a member and is
        // destroyed after this body, so controllers deleted here can still remove themselves from
        // it.
        builder.reset();
        root.reset();
        fs::remove_all(folder);
    }
    // The source varies fastest within a bank. Destination 0 gives 1000 + 1 + 0 = 1001,
    // destination 1 gives 1005 and destination 39 gives 1157.
    static int AmountOf(int d) { return kAmount + kSource + kSrcs * d; }

    Store store;
    fs::path folder;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<Builder> builder;
    SourcePanel* panel = nullptr;
};

// 40 amount changes, 40 rows; then "ClearModulations" (untimed).
void BM_SourcePanel40RowsFromParameterChanges(benchmark::State& state)
{
    Fixture f;
    // The library reports a mean over the iterations, which would hide a single slow pass, so the
    // worst one is measured separately.
    double longest = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int d = 0; d < kDests; ++d)
            f.store.Set(Fixture::AmountOf(d), 0.75f);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        longest = std::max(longest, ms);
        state.PauseTiming();
        // Checked while the timer is paused. SkipWithError does not leave the loop by itself,
        // hence the break.
        if (f.panel->GetRows().size() != static_cast<std::size_t>(kDests)) {
            state.SkipWithError("the rows did not all come");
            break;
        }
        // Each pass has to start without rows, or the next 40 changes would not be creating them.
        f.panel->ClearModulations();
        state.ResumeTiming();
    }
    state.counters["rows"] = kDests;
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_SourcePanel40RowsFromParameterChanges)->Unit(benchmark::kMillisecond);

// The 40 rows rebuilt at once, as after a preset was applied.
void BM_SourcePanel40RowsRebuilt(benchmark::State& state)
{
    Fixture f;
    // The rows are made before the timed loop, so that it measures RefreshDests alone.
    for (int d = 0; d < kDests; ++d)
        f.store.Set(Fixture::AmountOf(d), 0.75f);
    for (auto _ : state) {
        f.panel->RefreshDests();
        benchmark::DoNotOptimize(f.panel->GetRows().data());
    }
    // Read from the panel after the last rebuild, so a lost row would show as a count below 40.
    state.counters["rows"] = static_cast<double>(f.panel->GetRows().size());
}
BENCHMARK(BM_SourcePanel40RowsRebuilt)->Unit(benchmark::kMillisecond);

}  // namespace
