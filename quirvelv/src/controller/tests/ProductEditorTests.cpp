// The product controller's editor hooks on a controller with its preset
// manager: the product's browser controller whatever the sound-store flag,
// the UI builder with its skin choice and "SHOW_FW_BUTTONS", the actions
// file's product elements, and the product's panels built through that
// builder from a GUI description written by the test.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "ContentTestSupport.h"
#include "ToolbarTestSupport.h"
#include "hwstorage/CommandQueue.h"
#include "ui/CommandQueueSpinner.h"
#include "ui/DragDropContainer.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"
#include "platform/AccessibilityClients.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "ui/DeviceSelectorComponent.h"
#include "ui/QuirvelLFOShapeScreen.h"
#include "ui/QuirvelFXTypeContrainer.h"
#include "ui/QuirvelParamConverters.h"
#include "ui/QuirvelSignalActions.h"
#include "ui/QuirvelToolbar.h"
#include "ui/QuirvelUIBuilder.h"
#include "plugincommon/core/gui/effects/DelayScreens.h"
#include "plugincommon/core/gui/effects/SpatialScreens.h"
#include "ui/UpdateComponent.h"

namespace {

using namespace Korvane;
using Quirvel::QuirvelController;
using Quirvel::QuirvelUIBuilder;
using Quirvel::Testing::LogCapture;

constexpr const char* kSkin = "__SKIN__";

class ProductEditorTest : public ::testing::Test
{
protected:
    ProductEditorTest()
    {
        (void)juce::MessageManager::getInstance();
        mFolder = std::filesystem::temp_directory_path() / ("qv-producteditor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        // The preset manager's library lives under the resources folder.
        mPreviousResources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder(mFolder.string());
        mController = new QuirvelController();
        mController->CreatePresetManager();
    }
    ~ProductEditorTest() override
    {
        mController->ReleasePresetManager();
        mController->release();
        // The builders made the shared look-and-feel and image cache; both go
        // before the toolkit shuts down, as with the editor's last builder.
        JuceKorvaneLib::KorvaneImageManager::Destroy();
        JuceKorvaneLib::ALookAndFeel::Destroy();
        Resources::GetInstance().SetResourcesFolder(mPreviousResources);
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }

    std::optional<std::string> StoredSkin()
    {
        std::string skin;
        if (!mController->GetPresetManager()->GetStringMacro(kSkin, skin, 0))
            return std::nullopt;
        return skin;
    }

    std::unique_ptr<WrapperLib::GuiBuilder> MakeBuilder()
    {
        return mController->CreateUIBuilder(0, &mRoot);
    }

    std::string WriteGui(const std::string& components, const std::string& actions = {})
    {
        const auto path = mFolder / "Quirvel_gui.xml";
        std::ofstream(path, std::ios::trunc)
            << R"(<rootnode syntax_version="2"><resolutions><resolution name="100%" w="600" h="400"/></resolutions>)"
            << R"(<components x="0" y="0" w="600" h="400">)" << components << "</components>"
            << (actions.empty() ? std::string() : "<actions>" + actions + "</actions>") << "</rootnode>";
        return path.string();
    }

    // The product's toolbar element with the buttons it needs, and the save
    // and message popups it looks for.
    static std::string ToolbarElement(const std::string& attributes, int y = 0)
    {
        const auto box = [](const std::string& title, int top) {
            return R"(<textbox title="PresetSavePopup )" + title + R"(" x="10" y=")" + std::to_string(top) +
                   R"(" w="200" h="24" editable="1"/>)";
        };
        const auto selector = [](const std::string& title, int top) {
            const std::string kind = title.find("Type") != std::string::npos ? "Types" : "Packs";
            return R"(<browsercombobox title="PresetSavePopup )" + title + R"(" x="10" y=")" + std::to_string(top) +
                   R"(" w="200" h="24" item-type=")" + kind + R"("><textbox title=")" + title +
                   R"( text" x="0" y="0" w="200" h="24" editable="1"/>)" + "</browsercombobox>";
        };
        std::string element = R"(<qrv_toolbar title="Toolbar" x="0" y=")" + std::to_string(y) +
                              R"(" w="600" h="30" )" + attributes + ">";
        int x = 0;
        for (const char* button : {"Toolbar_Preset_Previous", "Toolbar_Preset_Preset", "Toolbar_Preset_Next",
                                   "Toolbar_Preset_Favorite", "Toolbar_Settings_Button"})
        {
            element += R"(<button title=")" + std::string(button) + R"(" x=")" + std::to_string(x) +
                       R"(" y="2" w="40" h="22" monostable="1"/>)";
            x += 50;
        }
        return element + "</qrv_toolbar>" +
               R"(<preset-save-popup title="PresetSavePopup" x="50" y="40" w="400" h="300" hide="1">)"
               R"(<smartcomponent title="PresetSavePopup Toolbar_Save Title" x="10" y="5" w="380" h="30"/>)" +
               box("Save Preset Name Editor", 40) + box("Save Author Name Editor", 70) +
               box("Save Artist Name Editor", 100) + selector("Save Pack Selector", 130) +
               selector("Save Type Selector", 160) + box("Save Comment Name Editor", 190) +
               R"(<ibutton title="PresetSavePopup Save Buttons Cancel" x="10" y="250" w="80" h="30"/>)"
               R"(<ibutton title="PresetSavePopup Save Buttons Ok" x="100" y="250" w="80" h="30"/></preset-save-popup>)"
               R"(<message-popup title="MessagePopup" x="100" y="100" w="300" h="200" hide="1">)"
               R"(<smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>)"
               R"(<smartcomponent title="MessagePopup Message" x="10" y="50" w="280" h="50"/>)"
               R"(<ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30"/></message-popup>)";
    }

    // Runs the message loop until the condition holds (bounded).
    static bool DispatchUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        return true;
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    std::filesystem::path mFolder;
    std::string mPreviousResources;
    QuirvelController* mController = nullptr;
    WrapperLib::GuiViewComp mRoot{"Root"};
};

TEST_F(ProductEditorTest, TheBrowserControllerIsTheProductsWhateverTheStoreFlag)
{
    EXPECT_TRUE(mController->HasSoundStore());
    // The preset manager asked for it when it was created.
    Quirvel::QuirvelPresetBrowserController* first = mController->FindPresetBrowserController();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&mController->GetPresetBrowserController(), first);
    for (bool soundStore : {true, false})
    {
        mController->CreatePresetBrowserController((mFolder / "db.db3").string(), {}, soundStore);
        Quirvel::QuirvelPresetBrowserController* made = mController->FindPresetBrowserController();
        ASSERT_NE(made, nullptr) << soundStore;
        EXPECT_EQ(dynamic_cast<Quirvel::QuirvelPresetBrowserController*>(
                      mController->GetPresetManager()->FindPresetBrowserController()),
                  made);
    }

    // A controller without a preset manager has no browser to give.
    mController->ReleasePresetManager();
    EXPECT_EQ(mController->FindPresetBrowserController(), nullptr);
    try
    {
        (void)mController->GetPresetBrowserController();
        ADD_FAILURE() << "no browser controller: an error is expected";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    mController->CreatePresetManager();
}

// The product's browser is made over the database file the controller
// names, for this product when no instrument is named; the preset manager's
// start gives it its playlists and timer 0, which stays the database's on
// the product's browser.
TEST_F(ProductEditorTest, TheBrowserIsMadeOverTheDatabaseFileAndStartedByThePresetManager)
{
    using JuceKorvaneLib::PresetBrowserController;
    const std::string path = (mFolder / "db.db3").string();
    mController->CreatePresetBrowserController(path, {}, true);
    Quirvel::QuirvelPresetBrowserController* made = mController->FindPresetBrowserController();
    ASSERT_NE(made, nullptr);
    PresetBrowserController& browser = *made;
    EXPECT_EQ(browser.GetDatabasePath(), path);
    auto* index = dynamic_cast<JuceKorvaneLib::PresetDatabaseIndex*>(browser.GetPresetIndex());
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->GetModel().IsOpen());
    EXPECT_EQ(index->GetModel().GetDatabasePath(), path);
    EXPECT_EQ(index->GetModel().GetProductKeys(), std::vector<std::string>{"66"});
    EXPECT_TRUE(browser.IsInitialised());
    EXPECT_NE(browser.GetPlaylistController(), nullptr);
    EXPECT_TRUE(browser.isTimerRunning(PresetBrowserController::kDatabaseTimer));
    index->GetScanner().WaitForScan();
    // A poll starts the timer again at its period.
    browser.stopTimer(PresetBrowserController::kDatabaseTimer);
    browser.timerCallback(PresetBrowserController::kDatabaseTimer);
    EXPECT_EQ(browser.getTimerInterval(PresetBrowserController::kDatabaseTimer),
              PresetBrowserController::kTimerPeriodMs);
    EXPECT_FALSE(browser.isTimerRunning(Quirvel::QuirvelPresetBrowserController::kLoadRefreshTimer));
}

TEST_F(ProductEditorTest, TheBuilderKeepsAKnownSkinElseStoresTheDefault)
{
    const struct
    {
        std::optional<std::string> stored;
        std::string kept;
        std::string logged;
    } cases[] = {
        {std::nullopt, "qv-37", "setting default skin"},
        {"Light", "Light", ""},
        {"Classic", "Classic", ""},
        {"qv-37", "qv-37", ""},
        {"qv-49", "qv-49", ""},
        {"Dark", "qv-37", "skin Dark not available, switching to default"},
        {"classic", "qv-37", "skin classic not available, switching to default"},
        {"", "qv-37", "skin  not available, switching to default"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        // A new preset manager holds no skin.
        mController->ReleasePresetManager();
        mController->CreatePresetManager();
        if (c.stored)
            mController->GetPresetManager()->SetStringMacro(kSkin, *c.stored, true, 0);
        LogCapture log({"gui"});
        const auto builder = MakeBuilder();
        ASSERT_NE(dynamic_cast<QuirvelUIBuilder*>(builder.get()), nullptr);
        EXPECT_EQ(StoredSkin(), c.kept);
        EXPECT_EQ(log.Count("setting default skin"), c.stored ? 0 : 1);
        EXPECT_EQ(log.Count("not available, switching to default"), c.stored && *c.stored != c.kept ? 1 : 0);
        if (!c.logged.empty())
        {
            EXPECT_EQ(log.Count(c.logged), 1);
        }
        const auto& numeric = builder->GetShared().mNumericConstants;
        ASSERT_EQ(numeric.count("SHOW_FW_BUTTONS"), 1u);
        EXPECT_EQ(numeric.at("SHOW_FW_BUTTONS"), 1.0);
    }
}

// The product's builder has its keyboard navigation from its construction on,
// and its builds declare their layers in that one.
TEST_F(ProductEditorTest, TheBuilderHasItsLayersManagerBeforeAnyBuild)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    auto* layers = builder->GetLayersManager();
    ASSERT_NE(layers, nullptr);
    builder->SetGuiFile(WriteGui(R"(<label title="a" x="0" y="0" w="60" h="20"/>)",
                                 R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a"/></accessibilitylayer>)"));
    ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
    EXPECT_EQ(builder->GetLayersManager(), layers);
    EXPECT_EQ(builder->GetShared().mComponentListeners.count("Main Layer"), 1u);
}

TEST_F(ProductEditorTest, ActionsFileElementsOfTheProduct)
{
    JuceKorvaneLib::DeclarativeUI::SShared shared([](const std::string& name) -> std::pair<int32_t, bool> {
        if (name == "Tempo")
            return {0x7FFF0, true};
        return {0, false};
    });
    const struct
    {
        const char* element;
        const char* error; // empty: no listener and no error
    } cases[] = {
        {"<other_action tempo_param=\"Tempo\"/>", ""},
        {"<tempo_notifierx tempo_param=\"Tempo\"/>", ""},
        {"<tempo_notifier/>", "tempo_param"},
        {"<tempo_notifier tempo_param=\"NoSuchParam\"/>", "Parameter name \"NoSuchParam\" not found"},
        // The named parameter's id is the one it listens to: this one has
        // no parameter in the bare instance.
        {"<tempo_notifier tempo_param=\"Tempo\"/>", "ParamInterface"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        auto doc = ParseXmlString(c.element, false);
        ASSERT_TRUE(doc && doc->mRoot);
        std::string error;
        std::unique_ptr<WrapperLib::IParamListener> listener;
        try
        {
            listener = mController->CreateParamListener(doc->mRoot, shared);
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        EXPECT_EQ(listener, nullptr);
        if (*c.error == '\0')
        {
            EXPECT_EQ(error, "");
        }
        else
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    EXPECT_EQ(mController->CreateParamListener(nullptr, shared), nullptr);
}

// Names the product's own table does not know go to the shared effect
// screens; a name nobody knows is a build error.
TEST_F(ProductEditorTest, TheEffectScreensComeFromTheirCreator)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    builder->SetGuiFile(WriteGui(R"(<stereopanscreen title="Width" x="0" y="0" w="120" h="60"/>)"
                                 R"(<delayscreen title="Echoes" x="0" y="70" w="200" h="60"/>)"));
    ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
    EXPECT_NE(dynamic_cast<PluginCommon::StereoPanScreen*>(mRoot.GetChild("Width", true)), nullptr);
    EXPECT_NE(dynamic_cast<PluginCommon::DelayScreen*>(mRoot.GetChild("Echoes", true)), nullptr);
}

// The LFO page's screen and the chord editor are the product's own widgets:
// the screen's roles are optional, the chord's are required.
TEST_F(ProductEditorTest, TheLfoScreenAndTheChordEditorAreTheProductsWidgets)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    builder->SetGuiFile(WriteGui(R"(<quirvel_lfoscreen title="LfoShape" x="0" y="0" w="300" h="80" line-thickness="4"/>)"));
    ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
    auto* lfo = dynamic_cast<JuceKorvaneLib::QuirvelLFOShapeScreen*>(mRoot.GetChild("LfoShape", true));
    ASSERT_NE(lfo, nullptr);
    EXPECT_EQ(lfo->GetTables()[0].size(), 300u);
    EXPECT_EQ(lfo->GetOrderedId(JuceKorvaneLib::QuirvelLFOShapeScreen::kShape), -1);
    lfo->RebuildIfNeeded();
    EXPECT_EQ(lfo->GetCurve().size(), 300u);

    const auto again = MakeBuilder();
    auto* second = dynamic_cast<QuirvelUIBuilder*>(again.get());
    ASSERT_NE(second, nullptr);
    second->SetGuiFile(WriteGui(R"(<quirvelchord title="Chord" x="0" y="100" w="500" h="200"/>)"));
    LogCapture log({"gui"});
    EXPECT_FALSE(second->BuildUI());
    EXPECT_GE(log.Count("Chord : ChordOffset_0 required but not found."), 1);

    // The step shaper is the product's too, and needs its parameters.
    const auto third = MakeBuilder();
    auto* shaperBuilder = dynamic_cast<QuirvelUIBuilder*>(third.get());
    ASSERT_NE(shaperBuilder, nullptr);
    shaperBuilder->SetGuiFile(WriteGui(R"(<lfo-shaper title="Shaper" x="0" y="0" w="320" h="100"/>)"));
    EXPECT_FALSE(shaperBuilder->BuildUI());
    EXPECT_GE(log.Count("Shaper : Step0Enable required but not found."), 1);
}

// The oscilloscope is the product's own widget, no longer a stand-in: an
// element without its stream parameters fails the build with its message.
TEST_F(ProductEditorTest, TheOscilloscopeIsTheProductsWidget)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    builder->SetGuiFile(WriteGui(R"(<QuirvelOscilloscope title="Scope" x="0" y="0" w="300" h="100"/>)"));
    EXPECT_FALSE(builder->BuildUI());
    EXPECT_NE(builder->GetErrorText().find("Scope: FreePhaseOscilloscopeBase needs a Frequencies and a Stream parameter"),
              std::string::npos)
        << builder->GetErrorText();
}

// A click on the toolbar's menu button shows the editor's main menu below
// that button, "Mode" with the two models where a theme menu would be, once
// the button is released.
TEST_F(ProductEditorTest, TheMenuButtonShowsTheMainMenuWithModeBelowItself)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    // The menu's button is a toggle: it shows its menu while it is on.
    std::string element = ToolbarElement("");
    const std::string monostable = R"(title="Toolbar_Settings_Button" x="200" y="2" w="40" h="22" monostable="1")";
    const std::size_t at = element.find(monostable);
    ASSERT_NE(at, std::string::npos);
    element.replace(at, monostable.size(), R"(title="Toolbar_Settings_Button" x="200" y="2" w="40" h="22")");
    builder->SetGuiFile(WriteGui(element));
    ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
    auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(mRoot.GetChild("Toolbar", true));
    ASSERT_NE(toolbar, nullptr);
    JuceKorvaneLib::Button* button = toolbar->GetSettingsButton();
    ASSERT_NE(button, nullptr);

    const Quirvel::Testing::ClickedMenu seen = Quirvel::Testing::ClickAndCaptureMenu(*button);
    EXPECT_EQ(seen.shownBeforeRelease, 0) << "the menu came before the button was released";
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.target, button);
    EXPECT_FALSE(button->GetToggleState()) << "the button stays on after its menu closed";
    EXPECT_EQ(seen.modes, (std::vector<std::string>{"Quirvel", "Quirvel 49"}));
    const auto item = [&](const std::string& text) {
        return std::find(seen.items.begin(), seen.items.end(), text) - seen.items.begin();
    };
    EXPECT_EQ(item("Theme"), static_cast<std::ptrdiff_t>(seen.items.size()));
    for (const char* text : {"Save Preset", "Save Preset As...", "Import...", "Export", "Resize Window", "Mode",
                             "Tutorials", "Help", "About"})
        EXPECT_LT(item(text), static_cast<std::ptrdiff_t>(seen.items.size())) << text;
    EXPECT_EQ(item("Mode"), item("Resize Window") + 1);
}

TEST_F(ProductEditorTest, BuildsTheProductsPanelsWiredToTheController)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    builder->SetGuiFile(WriteGui(R"(<device-selector title="Device" x="0" y="0" w="200" h="30" header-name="Unit" )"
                                 R"(nb-char-max="12"/>)" +
                                 ToolbarElement("", 40)));
    ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
    EXPECT_EQ(&builder->GetProductController(), mController);

    // The device selector is the controller's: refreshed after each change
    // of the visible units.
    auto* selector = dynamic_cast<HwVstTools::DeviceSelectorComponent*>(mRoot.GetChild("Device", true));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(mController->GetDeviceSelector(), selector);
    EXPECT_EQ(selector->GetHeaderText(), "Unit");
    // A combobox view: the element's view attributes are its own.
    EXPECT_EQ(selector->GetMaxCharacters(), 12);

    // The toolbar steps the product browser's unit slots on its own timer.
    auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(mRoot.GetChild("Toolbar", true));
    ASSERT_NE(toolbar, nullptr);
    Quirvel::QuirvelPresetBrowserController* browser = mController->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(toolbar->GetBrowser(), browser);
    EXPECT_FALSE(toolbar->NextOverride()); // not browsing the unit
    browser->SetHardwareBrowsing(true);
    browser->SetCurrentHardwareIndex(10);
    ASSERT_TRUE(toolbar->NextOverride());
    EXPECT_EQ(browser->GetCurrentHardwareIndex(), 11);
    EXPECT_TRUE(toolbar->GetTimers().IsRunning(Quirvel::QuirvelToolbar::kHardwareStepTimer));
    {
        // Without a unit the load that follows is only logged.
        LogCapture log({"comm"});
        EXPECT_TRUE(DispatchUntil(
            [&] { return !toolbar->GetTimers().IsRunning(Quirvel::QuirvelToolbar::kHardwareStepTimer); }));
        EXPECT_TRUE(DispatchUntil([&] { return log.Count("preset 11 is not loaded on the unit") == 1; }));
    }

    // The "Mode" menu reaches the controller's model skin, which leaves the
    // skin alone while the instance has no editor of its own.
    juce::PopupMenu menu;
    toolbar->FillOptionsMenu(menu);
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    ASSERT_NE(it.getItem().subMenu, nullptr);
    for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
        sub.getItem().action();
    EXPECT_EQ(StoredSkin(), "qv-37");

    // Built again (the old panels go), the selector of the new editor is the
    // one refreshed.
    const auto again = MakeBuilder();
    again->SetGuiFile(WriteGui(R"(<device-selector title="Device2" x="0" y="0" w="200" h="30"/>)"));
    ASSERT_TRUE(again->BuildUI()) << again->GetErrorText();
    auto* second = dynamic_cast<HwVstTools::DeviceSelectorComponent*>(mRoot.GetChild("Device2", true));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mController->GetDeviceSelector(), second);
}

// An editor opened with no unit in sight reads "No Device" in its device
// selector at once, not a blank field, and its menu holds no unit.
TEST_F(ProductEditorTest, TheDeviceSelectorOfAnEditorOpenedWithoutAUnitReadsNoDevice)
{
    const auto built = MakeBuilder();
    built->SetGuiFile(WriteGui(R"(<device-selector title="Device" x="0" y="0" w="200" h="30"/>)"));
    ASSERT_TRUE(built->BuildUI()) << built->GetErrorText();
    auto* selector = dynamic_cast<HwVstTools::DeviceSelectorComponent*>(mRoot.GetChild("Device", true));
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->GetEntrySuffix(0), "No Device") << "a unit is in sight";
    EXPECT_EQ(selector->GetDisplayedText(), "No Device");
}

// The product's actions come from the action hook by title: the converters
// build without parameters, the signal actions look for their item texts in
// the first parameter at once.
TEST_F(ProductEditorTest, TheProductsActionsAreBuiltByTitle)
{
    const struct
    {
        const char* title;
        const char* error; // empty: built
        std::function<bool(JuceKorvaneLib::DeclarativeUI::ISmartComponentListener*)> isIt;
    } cases[] = {
        {"lfo_sync_converter", "", [](auto* l) { return dynamic_cast<LFOSyncConverter*>(l) != nullptr; }},
        {"filter_type_param_converter", "",
         [](auto* l) { return dynamic_cast<FilterTypeParamConverter*>(l) != nullptr; }},
        {"qrv_fx_type_forcer", "Can't find item 'Reverb' inside FX0 Type enum ", nullptr},
        {"qrv_fx_rates", "Can't find item 'Phaser' inside FX Type enum ", nullptr},
        {"qrv_osc_filter_reso_enable", "Can't find item 'Multi Filter' inside OscType enum ", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        const auto built = MakeBuilder();
        auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
        ASSERT_NE(builder, nullptr);
        const std::string title = c.title;
        builder->SetGuiFile(WriteGui("", "<" + title + " title=\"" + title + "\"/>"));
        if (*c.error == '\0')
        {
            ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
            auto& listeners = builder->GetShared().mComponentListeners;
            const auto found = listeners.find(title);
            ASSERT_NE(found, listeners.end());
            EXPECT_TRUE(c.isIt(found->second));
        }
        else
        {
            EXPECT_FALSE(builder->BuildUI());
            EXPECT_NE(builder->GetErrorText().find(c.error), std::string::npos) << builder->GetErrorText();
        }
    }
}

// An action's element name chooses the action: two LFO sync converters of
// titles of their own are both built, each its own action.
TEST_F(ProductEditorTest, TwoLfoSyncConvertersOfTheirOwnTitlesAreBothBuilt)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    builder->SetGuiFile(WriteGui("", R"(<lfo_sync_converter title="LFO 1 Sync"/><lfo_sync_converter title="LFO 2 Sync"/>)"));
    ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
    auto& listeners = builder->GetShared().mComponentListeners;
    const auto first = listeners.find("LFO 1 Sync");
    const auto second = listeners.find("LFO 2 Sync");
    ASSERT_NE(first, listeners.end());
    ASSERT_NE(second, listeners.end());
    EXPECT_NE(dynamic_cast<LFOSyncConverter*>(first->second), nullptr);
    EXPECT_NE(dynamic_cast<LFOSyncConverter*>(second->second), nullptr);
    EXPECT_NE(first->second, second->second);
}

// The toolbar element: its import extensions go to the browser controller
// unless the editor is hosted, its other attributes become the preset
// toolbar's options.
TEST_F(ProductEditorTest, TheToolbarReadsItsExtensionsAndSettings)
{
    const struct
    {
        bool hosted;
        const char* attributes;
        std::vector<std::string> filters;  // empty: the extensions are left alone
        bool inlineDelete, saveEntries, showSubtype;
        std::vector<std::string> subtypeTypes;
        int32_t delay;
    } cases[] = {
        {false, R"(extension="qvpreset" backup-extension="qvbak")", {"*.qvpreset", "*.qvbak"}, false, true, false, {}, 10},
        {false,
         R"(extension="qvpreset" backup-extension="old.bak" inline-delete="true" enable-save="0" )"
         R"(popup-show-subtype="1" popup-show-subtype-for-types="Bass,Lead" preset-load-delay="250")",
         {"*.qvpreset", "*.old.bak"}, true, false, true, {"Bass", "Lead"}, 250},
        {true, R"(extension="qvpreset" backup-extension="qvbak")", {}, false, true, false, {}, 10},
        // The delay is read as an expression, like every number of the description.
        {false, R"(extension="qvpreset" backup-extension="qvbak" preset-load-delay="2 * 60 + 5")",
         {"*.qvpreset", "*.qvbak"}, false, true, false, {}, 125},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Quirvel::QuirvelPresetBrowserController* browser = mController->FindPresetBrowserController();
        ASSERT_NE(browser, nullptr);
        browser->SetImportExtensions("", "");
        const auto built = MakeBuilder();
        auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
        ASSERT_NE(builder, nullptr);
        builder->GetShared().mHosted = c.hosted;
        builder->SetGuiFile(WriteGui(ToolbarElement(c.attributes)));
        ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
        auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(mRoot.GetChild("Toolbar", true));
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->GetBrowser(), browser);
        EXPECT_EQ(browser->GetImportFileFilters(),
                  c.filters.empty() ? (std::vector<std::string>{"*.", "*."}) : c.filters);
        const auto& options = toolbar->GetOptions();
        EXPECT_EQ(options.inlineDelete, c.inlineDelete);
        EXPECT_EQ(options.enableSave, c.saveEntries);
        EXPECT_EQ(options.popupShowSubtype, c.showSubtype);
        EXPECT_EQ(options.popupSubtypeTypes, c.subtypeTypes);
        EXPECT_EQ(options.presetLoadDelay, c.delay);
        EXPECT_EQ(options.uiBuilder, builder);
        EXPECT_TRUE(options.usingPlaylists);
    }
}

// Without the product's browser controller the toolbar is not made.
TEST_F(ProductEditorTest, TheToolbarNeedsTheProductsBrowserController)
{
    JuceKorvaneLib::DeclarativeUI::SShared shared;
    for (bool hosted : {false, true})
    {
        SCOPED_TRACE(hosted);
        shared.mHosted = hosted;
        try
        {
            (void)Quirvel::QuirvelToolbar::Create(nullptr, "Toolbar", nullptr, shared, nullptr, {});
            ADD_FAILURE() << "made without a browser controller";
        }
        catch (const CException&)
        {
            ADD_FAILURE() << "not the standard runtime error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
        }
    }
    // A browser controller of another class, through the builder.
    auto* manager = mController->GetPresetManager();
    manager->SetPresetBrowserController(std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*manager));
    // Hosted or not, the toolbar is not made.
    for (bool hosted : {false, true})
    {
        SCOPED_TRACE(hosted);
        const auto built = MakeBuilder();
        built->GetShared().mHosted = hosted;
        built->SetGuiFile(WriteGui(ToolbarElement(R"(extension="qvpreset" backup-extension="qvbackup")")));
        EXPECT_FALSE(built->BuildUI());
        EXPECT_NE(built->GetErrorText().find("Invalid QuirvelPresetBrowserController"), std::string::npos)
            << built->GetErrorText();
        EXPECT_EQ(mRoot.GetChild("Toolbar", true), nullptr);
    }
}

// The editor's preset toolbar is the product's: a backup chosen through its
// import goes to the unit's backups, which tell their outcome; previous and
// next step through the unit's slots while the browser shows the unit; its
// main menu switches the unit's model.
TEST_F(ProductEditorTest, ThePresetToolbarImportsBackupsStepsTheUnitsSlotsAndSwitchesModels)
{
    const auto built = MakeBuilder();
    // As the editor's builder: the instance's preset manager behind it.
    built->GetShared().mPresetManager = mController->GetPresetManager();
    built->SetGuiFile(WriteGui(
        ToolbarElement(R"(extension="qvpreset" backup-extension="qvbackup")")));
    ASSERT_TRUE(built->BuildUI()) << built->GetErrorText();
    auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(mRoot.GetChild("Toolbar", true));
    auto* popup = dynamic_cast<JuceKorvaneLib::MessagePopup*>(mRoot.GetChild("MessagePopup", true));
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    // Not a backup of the unit: the backups refuse it and say so.
    const std::filesystem::path backup = mFolder / "Not A Backup.QVBACKUP";
    std::ofstream(backup) << "no backup";
    EXPECT_FALSE(toolbar->Import(backup.string()));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetPopupTitle(), "Import");
    EXPECT_EQ(popup->GetPopupMessage(), "Could not import file Not A Backup.");

    // While the browser shows the unit, previous and next step through the
    // unit's slots, and the slot reached is loaded after the settle delay.
    Quirvel::QuirvelPresetBrowserController* browser = mController->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    browser->SetCurrentHardwareIndex(10);
    toolbar->LoadNextPreset();
    EXPECT_EQ(browser->GetCurrentHardwareIndex(), 10) << "not browsing the unit";
    EXPECT_FALSE(toolbar->GetTimers().IsRunning(Quirvel::HardwareSlotSteps::kTimer));
    browser->SetHardwareBrowsing(true);
    const struct
    {
        uint16_t from;
        bool next;
        uint16_t to;
    } steps[] = {{0, false, 0}, {0xFFFF, true, 0}, {511, true, 511}, {10, true, 11}, {511, false, 510}};
    for (const auto& c : steps)
    {
        browser->SetCurrentHardwareIndex(c.from);
        if (c.next)
            toolbar->LoadNextPreset();
        else
            toolbar->LoadPreviousPreset();
        EXPECT_EQ(browser->GetCurrentHardwareIndex(), c.to) << c.from << (c.next ? " next" : " previous");
    }
    EXPECT_TRUE(toolbar->GetTimers().IsRunning(Quirvel::HardwareSlotSteps::kTimer));
    {
        // Without a unit the load that follows is only logged.
        LogCapture log({"comm"});
        EXPECT_TRUE(DispatchUntil([&] { return !toolbar->GetTimers().IsRunning(Quirvel::HardwareSlotSteps::kTimer); }));
        EXPECT_TRUE(DispatchUntil([&] { return log.Count("preset 510 is not loaded on the unit") == 1; }));
    }
    browser->SetHardwareBrowsing(false);

    // The main menu offers the unit's models where the theme would be.
    std::vector<int32_t> chosen;
    mController->GetModelSkinSelector() =
        QuirvelController::ModelSkinSelector([&chosen](int32_t model) { chosen.push_back(model); });
    juce::PopupMenu menu;
    JuceKorvaneLib::BrowserToolbarPreset::MenuActions actions;
    toolbar->AddThemeMenu(menu, actions);
    std::vector<std::string> modes;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        EXPECT_EQ(it.getItem().text, "Mode");
        ASSERT_NE(it.getItem().subMenu, nullptr);
        for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
        {
            modes.push_back(sub.getItem().text.toStdString());
            sub.getItem().action();
        }
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"Quirvel", "Quirvel 49"}));
    EXPECT_EQ(chosen, (std::vector<int32_t>{0, 1}));
}

// A preset the editor's toolbar shows before it loads it is announced by
// name to a screen reader only while one listens; with the keyboard focus on
// the preset button its title change tells the reader instead.
TEST_F(ProductEditorTest, TheToolbarAnnouncesAShownPresetOnlyToAListeningScreenReader)
{
    const auto built = MakeBuilder();
    built->GetShared().mPresetManager = mController->GetPresetManager();
    built->SetGuiFile(WriteGui(ToolbarElement(R"(extension="qvpreset")")));
    ASSERT_TRUE(built->BuildUI()) << built->GetErrorText();
    auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(mRoot.GetChild("Toolbar", true));
    ASSERT_NE(toolbar, nullptr);
    JuceKorvaneLib::Button* presetButton = toolbar->GetPresetButton();
    ASSERT_NE(presetButton, nullptr);
    Quirvel::QuirvelPresetBrowserController* browser = mController->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->GetPresetToolbar(), toolbar);
    // On screen, as in the editor's window: only a shown component has an
    // accessibility handler.
    mRoot.setBounds(0, 0, 600, 400);
    mRoot.addToDesktop(0);
    mRoot.setVisible(true);
    ASSERT_NE(presetButton->getAccessibilityHandler(), nullptr);

    // The reader is the platform layer's simulated client for this test only.
    struct SelectedReader
    {
        SelectedReader() { Platform::SetSimulatedAccessibilityClient(&client); }
        ~SelectedReader() { Platform::SetSimulatedAccessibilityClient(nullptr); }
        Platform::SimulatedAccessibilityClient client;
    } selected;
    Platform::SimulatedAccessibilityClient& reader = selected.client;
    const struct
    {
        const char* name;
        bool listening;
        bool focused;
    } cases[] = {{"Warm Pad", false, false}, {"Deep Bass", true, false}, {"Glass Keys", true, true},
                 {"Tape Choir", true, false}, {"Dust Lead", false, false}};
    for (const auto& c : cases)
    {
        reader.active = c.listening;
        if (c.focused)
        {
            presetButton->setWantsKeyboardFocus(true);
            presetButton->grabKeyboardFocus();
            EXPECT_TRUE(DispatchUntil([&] { return presetButton->hasKeyboardFocus(true); })) << c.name;
        }
        else if (presetButton->hasKeyboardFocus(true))
        {
            presetButton->giveAwayKeyboardFocus();
        }
        JuceKorvaneLib::PresetDataId id;
        id.mName = c.name;
        id.mPack = "User";
        browser->SetCurrentPreset(id, mFolder / (std::string(c.name) + ".qvpreset"), -1, -1);
        EXPECT_TRUE(browser->ShowCurrentPresetInToolbar()) << c.name;
        EXPECT_EQ(presetButton->GetText(), c.name);
        // The preset itself is not there to load: only its name matters here.
        EXPECT_TRUE(toolbar->isTimerRunning(JuceKorvaneLib::BrowserToolbarPreset::kLoadTimer));
        toolbar->stopTimer(JuceKorvaneLib::BrowserToolbarPreset::kLoadTimer);
    }
    mRoot.removeFromDesktop();
    // Posted only while the reader listened and the button had no focus.
    EXPECT_EQ(reader.posted, (std::vector<std::string>{"Deep Bass", "Tape Choir"}));
}

TEST_F(ProductEditorTest, TheFirmwareUpdaterNeedsItsChildren)
{
    const struct
    {
        std::string children;
        std::string error;
    } cases[] = {
        {"", R"(Component "Upgrade Status Bar" must be child of FirmwareUpdaterComponent)"},
        {R"(<label title="Info Message" x="0" y="30" w="300" h="20"/>)",
         R"(Component "Upgrade Status Bar" must be child of FirmwareUpdaterComponent)"},
        // A child of that name that is no status bar.
        {R"(<label title="Upgrade Status Bar" x="0" y="0" w="300" h="20"/>)"
         R"(<label title="Info Message" x="0" y="30" w="300" h="20"/>)",
         R"(Component "Upgrade Status Bar" must be child of FirmwareUpdaterComponent)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.children);
        // A failed build keeps its names: each case has a builder of its own.
        const auto builder = MakeBuilder();
        builder->SetGuiFile(
            WriteGui(R"(<qrv-firmware-updater title="Updater" x="0" y="0" w="300" h="100">)" + c.children +
                     "</qrv-firmware-updater>"));
        EXPECT_FALSE(builder->BuildUI());
        EXPECT_NE(builder->GetErrorText().find(c.error), std::string::npos) << builder->GetErrorText();
    }
}

// The modulation lanes, the sample drag container and the command queue's
// indicator are the product's widgets: the builder makes them by element
// name, the indicator over the controller's own command queue.
TEST_F(ProductEditorTest, TheLanesTheDragContainerAndTheQueueIndicatorAreTheProducts)
{
    const auto built = MakeBuilder();
    auto* builder = dynamic_cast<QuirvelUIBuilder*>(built.get());
    ASSERT_NE(builder, nullptr);
    builder->SetGuiFile(WriteGui(R"(<drag-drop-container title="Dnd" mcb="Files" x="0" y="0" w="1" h="1"/>)"
                                 R"(<cmd-queue-spinner title="Busy" x="0" y="10" w="200" h="20"/>)"));
    ASSERT_TRUE(builder->BuildUI()) << builder->GetErrorText();
    auto* container = dynamic_cast<Quirvel::DragDropContainer*>(mRoot.GetChild("Dnd", true));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetBrowserName(), "Files");
    EXPECT_EQ(container->GetBrowser(), nullptr); // no such browser: inactive
    auto* spinner = dynamic_cast<Quirvel::CommandQueueSpinner*>(mRoot.GetChild("Busy", true));
    ASSERT_NE(spinner, nullptr);
    mController->GetCommandQueue().Add("Sending kick", [](Quirvel::Hardware::CommandQueue&) {}, 0);
    EXPECT_TRUE(DispatchUntil([&] { return spinner->GetText() == "Sending kick" && !spinner->isVisible(); }))
        << spinner->GetText();

    const struct
    {
        const char* gui;
        const char* error;
    } failures[] = {
        {R"(<drag-drop-container title="Dnd2" x="0" y="0" w="1" h="1"/>)", "Attribute (mcb) required not defined"},
        {R"(<quirvel_modulationroll title="Mods" x="0" y="0" w="640" h="120"/>)",
         "Velocity Roll : unable to find mandatory parameter : IsRunning, PositionPointerCurrentStep, "
         "PositionPointerInStep, OnOff"},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.gui);
        const auto again = MakeBuilder();
        again->SetGuiFile(WriteGui(f.gui));
        EXPECT_FALSE(again->BuildUI());
        EXPECT_NE(again->GetErrorText().find(f.error), std::string::npos) << again->GetErrorText();
    }
}

} // namespace
