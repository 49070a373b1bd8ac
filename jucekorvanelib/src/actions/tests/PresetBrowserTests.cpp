// Construction of the preset browser component over a preset manager.
#include <stdexcept>

#include <gtest/gtest.h>

#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "WidgetTestSupport.h"

namespace ActionTest {
namespace {

using namespace Korvane::JuceKorvaneLib;

TEST(PresetBrowserTest, ConstructionHidesTheFilterPanelsAndRegistersTheWiring)
{
    WidgetTest::EnsureToolkit();
    BasicPresetManager manager;
    // A manager without a controller is refused by an exception from the constructor, so the
    // controller has to be set before a browser is made.
    EXPECT_THROW(PresetBrowser("browser", manager), std::runtime_error);

    auto controller = std::make_unique<PresetBrowserController>("", &manager);
    // Ownership moves to the manager below. The raw pointer stays usable for the checks because
    // the manager outlives them.
    PresetBrowserController* c = controller.get();
    // All panels are switched on first, since otherwise the constructor's hiding of them could not
    // be told from their initial state.
    for (int32_t p = 0; p < PresetBrowserController::kFilterPanelCount; ++p)
        c->SetFilterPanelShown(static_cast<PresetBrowserController::FilterPanel>(p), true);
    manager.SetPresetBrowserController(std::move(controller));

    // Declared after the manager it refers to, so it is destroyed before it.
    PresetBrowser browser("browser", manager);
    EXPECT_EQ(browser.GetListenerName(), "browser_Listener");
    for (int32_t p = 0; p < PresetBrowserController::kFilterPanelCount; ++p)
        EXPECT_FALSE(c->IsFilterPanelShown(static_cast<PresetBrowserController::FilterPanel>(p))) << p;
    // The count is 1 after construction and rises to 2 once the packs filter is shown through its
    // slot below.
    EXPECT_EQ(c->GetMatchingNamesCount(), 1);

    DeclarativeUI::SignalSlotEntry entry;
    for (const char* name : {"NewPresetToDisplay", "ResultListSelectionChanged", "FlashMidiLed", "ActivatedProductsChanged"})
        EXPECT_TRUE(browser.GetSignal(name, entry)) << name;
    EXPECT_EQ(browser.GetSignalType("NewPresetToDisplay"), DeclarativeUI::e_void_string_int);
    EXPECT_EQ(browser.GetSlotType("SetSelectedPreset"), DeclarativeUI::e_void_string_int);
    // The slot is found by name and signature, and the controller's panel state shows that the
    // call arrived.
    EXPECT_TRUE(browser.Invoke<void(int)>("SetPacksFilterVisible", 1));
    EXPECT_TRUE(c->IsFilterPanelShown(PresetBrowserController::kPacksPanel));
    EXPECT_EQ(c->GetMatchingNamesCount(), 2);
}

}  // namespace
}  // namespace ActionTest
