// The product's preset browser controller as the editor's builder sees it:
// the instruments it shows become the main editor's instrument counts.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetRegistration.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerWindow.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace {

using namespace Korvane;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;
using JuceKorvaneLib::DeclarativeUI::UIBuilder;

// Each test gets its own controller, preset manager and temporary folder, torn down in reverse
// order of dependence. Tests put a browser controller into the manager, then call Counts(), which
// builds a minimal GUI against that manager and reads back the constants the build entered. A
// change to the browser therefore shows only in the next Counts() call.
class ProductBrowserTest : public ::testing::Test
{
protected:
    ProductBrowserTest()
    {
        (void)juce::MessageManager::getInstance();
        // The process id keeps test processes that run at the same time apart. Tests in one
        // process share the path, so each must remove the folder when it ends.
        mFolder = std::filesystem::temp_directory_path() / ("qv-productbrowser-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        mGui = (mFolder / "main_gui.xml").string();
        // The unnamed stream is closed at the end of this statement, so the file is complete on
        // disk before a build reads it.
        std::ofstream(mGui) << R"(<rootnode><components x="0" y="0" w="100" h="100"/></rootnode>)";
        mController = new Quirvel::QuirvelController();
        mManager = std::make_unique<WrapperLib::PresetManager>(mController);
    }
    ~ProductBrowserTest() override
    {
        // The manager was constructed with the raw controller pointer, so it goes before the
        // controller's reference is released.
        mManager.reset();
        mController->release();
        // The builder made the shared look-and-feel; it goes before the
        // toolkit shuts down, as the editor's last builder does.
        JuceKorvaneLib::ALookAndFeel::Destroy();
        // With an error code remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the test process.
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }

    // The counts that a main editor's build of a minimal GUI file enters.
    std::pair<double, double> Counts()
    {
        SmartComponent root("root");
        root.setSize(100, 100);
        UIBuilder builder(nullptr, &root, 0);
        JuceKorvaneLib::RegisterPresetElements(builder.GetElementRegistry());
        // This is the builder's only link to the browser under test: the counts come from the
        // browser controller this manager holds.
        builder.GetShared().mPresetManager = mManager.get();
        EXPECT_TRUE(builder.BuildUIFromXML(mGui, nullptr)) << builder.GetLastError();
        const auto& numeric = builder.GetShared().mNumericConstants;
        const auto find = [&numeric](const char* name) {
            const auto it = numeric.find(name);
            // A constant the build never entered reads as -1, so it can't be mistaken for a count
            // of 0.
            return it == numeric.end() ? -1.0 : it->second;
        };
        return {find("INSTRUMENTS_NB"), find("VARIATIONS_NB")};
    }

    // Declared first, so it is constructed before the other members and destroyed after them, and
    // JUCE is still running throughout the destructor's body.
    juce::ScopedJuceInitialiser_GUI mJuce;
    std::filesystem::path mFolder;
    std::string mGui;
    Quirvel::QuirvelController* mController = nullptr;
    std::unique_ptr<WrapperLib::PresetManager> mManager;
};

TEST_F(ProductBrowserTest, TheProductAloneUntilTheDatabaseNamesOthers)
{
    auto browser = std::make_unique<Quirvel::QuirvelPresetBrowserController>("", mManager.get(),
                                                                              std::vector<std::string>(), *mController);
    // Ownership moves to the manager below, so this raw pointer is how the test still reaches the
    // browser; it holds while the manager keeps that browser.
    Quirvel::QuirvelPresetBrowserController* kept = browser.get();
    EXPECT_EQ(kept->GetInstrumentKeys(), std::vector<std::string>{"Quirvel"});
    mManager->SetPresetBrowserController(std::move(browser));
    EXPECT_EQ(Counts(), std::make_pair(2.0, 1.0));

    // Three names give 4 and 3 where the product alone gave 2 and 1: the first count is one above
    // the number of names, the second equals it.
    kept->SetInstrumentNames({"Quirvel", "12", "30"});
    EXPECT_EQ(Counts(), std::make_pair(4.0, 3.0));  // variations 0, 12 and 30
}

// The product's browser over its preset database: the keyboard's browse
// tree follows the options of the chosen keyboard and shows on its display,
// with the keyboard's mark of a liked preset.
TEST_F(ProductBrowserTest, TheKeyboardsBrowseTreeTakesTheKeyboardsOptionsAndDisplay)
{
    // This browser stays with the test instead of going to the manager, so it is destroyed before
    // the fixture removes the folder with its database.
    auto browser = std::make_unique<Quirvel::QuirvelPresetBrowserController>(
        (mFolder / "db.db3").string(), mManager.get(), std::vector<std::string>(), *mController,
        JuceKorvaneLib::BrowserDatabaseMakers());
    mController->GiveBrowserKeyboard(*browser);
    browser->SetControllerOptions({true, false, false, true, false, false, false});
    // A missing index gives a null tree, so the assertion below stops the test before anything is
    // dereferenced.
    auto* tree = dynamic_cast<JuceKorvaneLib::DatabaseBrowserController*>(
        browser->GetPresetIndex() != nullptr ? browser->GetPresetIndex()->GetBrowserController() : nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->GetKeyboardOptions().presetsInTree);
    EXPECT_TRUE(tree->GetKeyboardOptions().loadOnPress);
    EXPECT_FALSE(tree->GetKeyboardOptions().backItem);
    const JuceKorvaneLib::KeyboardBrowseHooks& hooks = tree->GetKeyboardBrowseHooks();
    // The hooks are called directly further down, so an unset one must end the test here.
    ASSERT_TRUE(hooks.show && hooks.browsingEnded && hooks.likedMark);
    ASSERT_TRUE(hooks.showPreset && hooks.showPart && hooks.updatePartLeds && hooks.refresh);
    EXPECT_EQ(hooks.likedMark(), "F ");
    // Without a keyboard's output nothing is shown, and nothing breaks.
    hooks.show({"Bass", "Types", "", false});
    hooks.browsingEnded();
    tree->SendPresetToKeyboard({});
    tree->SendPartToKeyboard(1);
    tree->UpdateKeyboardPartLeds();
    tree->RefreshKeyboard();
    tree->SendLikedStateToKeyboard(true);
}

// The window that the preset toolbar's menu opens through the controller.
TEST_F(ProductBrowserTest, SoundDesignWindowOpensInTheDesignModesOnly)
{
    struct ModeManager : JuceKorvaneLib::BasicPresetManager
    {
        bool IsSoundDesignMode() override { return soundDesign; }
        bool IsValidatorMode() override { return validator; }
        bool soundDesign = false;
        bool validator = false;
    };
    ModeManager modes;
    // With both mode flags false no window is made, and the getter agrees.
    EXPECT_EQ(mController->OpenSoundDesignWindow(&modes), nullptr);
    EXPECT_EQ(mController->GetSoundDesignWindow(), nullptr);
    modes.validator = true;
    auto* first = mController->OpenSoundDesignWindow(&modes);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "Sound Design Manager");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->GetTab().getNumTabs(), 1);
    modes.validator = false;
    modes.soundDesign = true;
    // The first window's pointer is not used from here on, since the controller now answers with
    // the second.
    auto* second = mController->OpenSoundDesignWindow(&modes);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mController->GetSoundDesignWindow(), second);
    second->closeButtonPressed();
    // The window may go only once messages are dispatched, so the loop polls, at most 200 rounds
    // of 5 ms, about a second. If it stays open the check below fails instead of the test hanging.
    for (int i = 0; i < 200 && mController->GetSoundDesignWindow() != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(mController->GetSoundDesignWindow(), nullptr);
}

} // namespace
