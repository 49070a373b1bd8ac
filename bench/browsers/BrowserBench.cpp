// The file browser built by the UI builder over a temporary resources
// folder. BM_FileTreeFirstColumn: the tree of 20,000 files in 500 folders
// read, prepared and sorted, and its first column (the 500 folders) shown,
// per refresh. BM_ColumnOf5000Rows: one folder of 5,000 files, its column
// shown; the counter "rows_made" tells how many row components exist (only
// the window around the visible area).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBFileBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBRegistration.h"
#include "jucekorvanelib/dialogs/PopupRegistration.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

// A macro store that knows no macros: the getters report "not found" and leave the output argument
// untouched, and the setters drop the value. The benchmark thus has no macro state that could
// change between passes.
class Macros : public IGuiMacroStore
{
public:
    bool GetStringMacro(const std::string&, std::string&, uint32_t) override { return false; }
    bool GetDoubleMacro(const std::string&, double&, uint32_t) override { return false; }
    void SetStringMacro(const std::string&, const std::string&, bool, uint32_t) override {}
    void SetDoubleMacro(const std::string&, double, bool, uint32_t) override {}
};

// Owns the whole environment of one benchmark: the files on disk, the layout, the root component
// and the builder. The builder receives pointers to macros and root, so both are declared before
// it and outlive it.
struct Fixture
{
    // `folders` folders of `files` files below <resources>/Samples/Factory.
    Fixture(int folders, int files)
    {
        // The process id keeps benchmark processes running at the same time apart. Clearing the
        // folder first removes leftovers that would otherwise add to the file counts.
        folder = fs::temp_directory_path() / ("qv-browser-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Samples" / "Factory";
        for (int f = 0; f < folders; ++f) {
            const fs::path sub = content / ("Folder " + std::to_string(f));
            fs::create_directories(sub);
            for (int i = 0; i < files; ++i)
                std::ofstream(sub / ("Sample " + std::to_string(i) + ".wav")) << "RIFF";
        }
        // The stream is a temporary, so the layout is flushed and closed at the end of this
        // statement, before BuildUI reads it. The three list and item attributes of fb repeat the
        // titles of its children, and fb is itself looked up by title below, so a title has to be
        // changed in both places.
        std::ofstream(folder / "main_gui.xml")
            << "<rootnode><components x=\"0\" y=\"0\" w=\"600\" h=\"400\">"
               // The shared popups the browser requires.
               "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"120\" hide=\"1\">"
               "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
               "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"40\"/></message-popup>"
               "<text-input-popup title=\"TextInputPopup\" x=\"0\" y=\"0\" w=\"300\" h=\"160\" hide=\"1\">"
               "<smartcomponent title=\"TextInputPopup Title\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
               "<smartcomponent title=\"TextInputPopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"40\"/>"
               "<textbox title=\"TextInputPopup Text Entry\" x=\"0\" y=\"80\" w=\"300\" h=\"30\" editable=\"1\"/>"
               "</text-input-popup>"
               "<MCBFileBrowser title=\"fb\" x=\"0\" y=\"0\" w=\"600\" h=\"400\" root-folder=\"Samples\""
               " extensions=\".wav\" list-container=\"fb_strip\" list-template=\"fb_list\" item-template=\"fb_item\""
               " animation-duration-ms=\"0\">"
               "<smartcomponent title=\"fb_strip\" x=\"0\" y=\"0\" w=\"600\" h=\"400\"/>"
               "<MCBBrowserlistcontainer title=\"fb_list\" x=\"0\" y=\"0\" w=\"200\" h=\"400\"/>"
               "<MCBBrowsertextitem title=\"fb_item\" x=\"0\" y=\"0\" w=\"200\" h=\"20\"/>"
               "</MCBFileBrowser></components></rootnode>";
        // This is set on a shared instance, and the layout's root-folder "Samples" is relative to
        // it, so it must precede BuildUI.
        Korvane::Resources::GetInstance().SetResourcesFolder(folder.string());
        root = std::make_unique<SmartComponent>("root");
        root->setSize(600, 400);
        builder = std::make_unique<UIBuilder>(&macros, root.get(), 0);
        // The layout uses browser and popup tags, so their element types have to be registered
        // before the build.
        RegisterMultiColumnBrowserElements(builder->GetElementRegistry());
        RegisterPopupElements(builder->GetElementRegistry());
        // Throwing stops the run here, so a broken layout cannot be measured as if it were a
        // browser.
        if (!builder->BuildUI((folder / "main_gui.xml").string(), "", "", false, nullptr))
            throw std::runtime_error(builder->GetLastError());
        // Non-owning pointer, usable only while the builder and root exist. at throws if the title
        // is absent.
        browser = dynamic_cast<MCBFileBrowser*>(builder->GetShared().mComponents.at("fb"));
    }
    ~Fixture()
    {
        // The builder goes first because it was given a raw pointer to root; the files go last,
        // once the interface that reads them is gone.
        builder.reset();
        root.reset();
        fs::remove_all(folder);
    }
    // The tree rebuilt from disk and the first column filled.
    MCBBrowserListContainer* ShowFirstColumn()
    {
        // The refresh must come first, because the item count is taken from the tree it rebuilds.
        // Column 0 is then told how many rows it has.
        browser->RefreshData();
        MCBBrowserListContainer* list = browser->GetOrCreateList(0);
        list->SetItemCount(browser->GetRoot()->GetChildCount());
        return list;
    }
    fs::path folder;
    Macros macros;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<UIBuilder> builder;
    MCBFileBrowser* browser = nullptr;
};

void BM_FileTreeFirstColumn(benchmark::State& state)
{
    // 500 folders of 40 files make 20,000. The fixture is built outside the loop, so creating the
    // files is not part of the measured time.
    Fixture fixture(500, 40);
    MCBBrowserListContainer* list = nullptr;
    for (auto _ : state)
        list = fixture.ShowFirstColumn();
    // Counters are read after the loop and describe the state left by the last pass.
    state.counters["folders"] = static_cast<double>(fixture.browser->GetRoot()->GetChildCount());
    state.counters["rows_made"] = static_cast<double>(list->GetCreatedItemCount());
}
BENCHMARK(BM_FileTreeFirstColumn)->Unit(benchmark::kMillisecond);

void BM_ColumnOf5000Rows(benchmark::State& state)
{
    Fixture fixture(1, 5000);
    // Builds the tree once, untimed, so the single folder can be fetched below. The loop does not
    // refresh again, which keeps that node pointer valid.
    fixture.ShowFirstColumn();
    MCBTreeNode* only = fixture.browser->GetRoot()->GetChildAt(0);
    MCBBrowserListContainer* list = nullptr;
    for (auto _ : state) {
        // The selection comes first in the pass; its children then fill column 1, to the right of
        // the folder column. Reading the disk is not measured here, only showing the 5,000 rows.
        fixture.browser->SelectNode(only, false, false);
        list = fixture.browser->GetOrCreateList(1);
        list->SetItemCount(only->GetChildCount());
    }
    state.counters["rows"] = static_cast<double>(list->GetItemCount());
    // Comparing this with "rows" shows whether row components are still limited to the visible
    // window: the two would be equal if all 5,000 were created.
    state.counters["rows_made"] = static_cast<double>(list->GetCreatedItemCount());
}
BENCHMARK(BM_ColumnOf5000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
