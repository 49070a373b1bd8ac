// The product's builder hands the names of the shared synth screens to their
// creator and what that creator does not know to the effect screens: small
// GUI descriptions written by the test, built through the product's builder,
// each answered by the screen that should refuse it.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "QuirvelController.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "plugincommon/core/gui/effects/SpatialScreens.h"
#include "ui/QuirvelUIBuilder.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"

namespace {

using namespace Korvane;
using Quirvel::QuirvelController;
using Quirvel::QuirvelUIBuilder;

// Each test gets its own resources folder, controller and root component; BuildGui then writes a
// GUI file there and has the product's builder read it. A test may call BuildGui repeatedly: the
// file and the builder are replaced, while the controller and the root stay the same.
class SynthScreenEditorTest : public ::testing::Test
{
protected:
    SynthScreenEditorTest()
    {
        (void)juce::MessageManager::getInstance();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        mFolder = std::filesystem::temp_directory_path() / ("qv-synthscreens-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        // Resources is a shared instance that outlives this test, so the old folder is read before
        // it is overwritten and is put back in the destructor.
        mPreviousResources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder(mFolder.string());
        mController = new QuirvelController();
        mController->CreatePresetManager();
    }
    ~SynthScreenEditorTest() override
    {
        mController->ReleasePresetManager();
        mController->release();
        JuceKorvaneLib::KorvaneImageManager::Destroy();
        JuceKorvaneLib::ALookAndFeel::Destroy();
        Resources::GetInstance().SetResourcesFolder(mPreviousResources);
        // With an error code, remove_all reports file system errors without throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
    // Builds the components through a fresh product builder; the error text
    // when the build fails.
    std::pair<bool, std::string> BuildGui(const std::string& components)
    {
        const auto path = mFolder / "Quirvel_gui.xml";
        // The temporary stream closes at the end of this statement, so the text is written out
        // before BuildUI reads it; trunc drops the text of the previous case.
        std::ofstream(path, std::ios::trunc)
            << R"(<rootnode syntax_version="2"><resolutions><resolution name="100%" w="600" h="400"/></resolutions>)"
            << R"(<components x="0" y="0" w="600" h="400">)" << components << "</components></rootnode>";
        mBuilder = mController->CreateUIBuilder(0, &mRoot);
        auto* builder = dynamic_cast<QuirvelUIBuilder*>(mBuilder.get());
        if (builder == nullptr)
            return {false, "not the product's builder"};
        builder->SetGuiFile(path.string());
        const bool built = builder->BuildUI();
        return {built, builder->GetErrorText()};
    }

    // Declared first, so that JUCE is up before mRoot is constructed and shuts down after mBuilder
    // and mRoot are destroyed.
    juce::ScopedJuceInitialiser_GUI mJuce;
    std::filesystem::path mFolder;
    std::string mPreviousResources;
    QuirvelController* mController = nullptr;
    WrapperLib::GuiViewComp mRoot{"Root"};
    std::unique_ptr<WrapperLib::GuiBuilder> mBuilder;
};

TEST_F(SynthScreenEditorTest, TheSynthScreensAreMadeByTheirCreator)
{
    // Each element lacks something its screen demands, so the error text shows which screen was
    // reached. The ring does give a memory-index, 9, and is refused for a different reason than
    // the map: the written GUI declares no sample memory.
    const struct
    {
        const char* element;
        const char* message;
    } cases[] = {
        {R"(<arp-gate-visualizer title="Gate" x="0" y="0" w="60" h="60"/>)", "Gate: Missing required parameter ."},
        {R"(<arp-keyboard title="Keys" x="0" y="0" w="300" h="40"/>)", "Keys: Missing required parameter ."},
        {R"(<grid-sample-map title="Map" x="0" y="0" w="120" h="20" listen-slot="0"/>)",
         "Attribute (memory-index) required not defined"},
        {R"(<knob-ring-sample-map title="Ring" x="0" y="0" w="60" h="60" memory-index="9" listen-slot="0"/>)",
         "Ring: memory-index 9 names no declared sample memory"},
        {R"(<polyr-seq-line title="Seq1" x="0" y="0" w="60" h="60"/>)", "Attribute (max-steps) required not defined"},
        {R"(<sequence-exporter title="Export" x="0" y="0" w="60" h="20"/>)",
         "[SequenceExporter] exported-sequence-param-data must be a data"},
    };
    for (const auto& c : cases) {
        const auto [built, error] = BuildGui(c.element);
        EXPECT_FALSE(built) << c.element;
        // A wrong builder type also makes BuildGui return false, so the message is what proves
        // that the intended screen refused.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.element << "\n" << error;
    }
}

TEST_F(SynthScreenEditorTest, OtherSpellingsAreNotSynthScreensAndEffectScreensStillCome)
{
    // The keyboard would have asked for its parameters.
    const auto [built, error] = BuildGui(R"(<Arp-Keyboard title="Keys" x="0" y="0" w="300" h="40"/>)");
    EXPECT_EQ(error.find("Missing required parameter"), std::string::npos) << error;
    (void)built;
    const auto [effect, effectError] = BuildGui(R"(<stereopanscreen title="Width" x="0" y="0" w="120" h="60"/>)");
    ASSERT_TRUE(effect) << effectError;
    // The screen is looked up by its title; a missing child and one of another type both give
    // null.
    EXPECT_NE(dynamic_cast<PluginCommon::StereoPanScreen*>(mRoot.GetChild("Width", true)), nullptr);
}

}  // namespace
