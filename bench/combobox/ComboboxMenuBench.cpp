// The time for a combobox of 128 entries to open its popup list: the value
// refresh, the menu built from the parameter's values (with a renamed and a
// disabled entry) and the toolkit's menu window created on the desktop over
// the combobox's window, then dismissed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "XlibSetup.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

constexpr int kEntries = 128;

class Controller : public IParameterController
{
public:
    Controller()
    {
        for (int i = 0; i < kEntries; ++i)
            mItems.push_back("Destination " + std::to_string(i + 1));
    }
    float GetValue() const override { return mValue; }
    bool IsDiscrete() const override { return true; }
    int GetNbValues() const override { return kEntries; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float value, bool) override { mValue = value; }
    int32_t GetParamId() const override { return 1; }

private:
    std::string mName = "Mod Destination";
    std::vector<std::string> mItems;
    float mValue = 0.5f;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int, SmartComponent*, IViewControlled*) override
    {
        return new Controller();
    }
    void RebindParameterController(IParameterController*, int) override {}
};

void BM_OpenMenuOf128Entries(benchmark::State& state)
{
    Generator generator;
    juce::Component window;
    window.setBounds(100, 100, 400, 300);
    Combobox combo("Destination", &generator, 1);
    combo.setBounds(20, 20, 160, 20);
    window.addAndMakeVisible(combo);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    combo.AddReplacementText({{"Destination 5", "Five"}});
    combo.SetItemFlagDisabled(7, true);

    int items = 0;
    // Shows the menu for real (its window is made at once) and closes it.
    ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
        items = menu.getNumItems();
        juce::PopupMenu shown(menu);
        shown.showMenuAsync(options);
        juce::PopupMenu::dismissAllActiveMenus();
        return 0;
    });
    for (auto _ : state) {
        combo.OpenDropDown();
        // The dismissed window goes with the messages it posted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }
    state.counters["entries"] = items;
    window.removeFromDesktop();
}
BENCHMARK(BM_OpenMenuOf128Entries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    auto gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Toolkit objects held by process-wide singletons go before the toolkit.
    ALookAndFeel::Destroy();
    gui.reset();
    return 0;
}
