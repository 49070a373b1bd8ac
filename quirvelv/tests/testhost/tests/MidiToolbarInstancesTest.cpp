// The toolbar's MIDI configuration menu over the MIDI assignment managers of
// two instances of the product's controller, built in this program on the
// stub engine as the plug-in module builds them in one bundle: a
// configuration saved from the first instance's menu lands in the user
// preference file that the second instance reads when it starts, so the
// second instance's menu offers it, and choosing it there brings its
// assignments along.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/widgets/midiconfig/KorvaneToolbarMidiConfig.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"
#include "wrapperlib/Midi/ControllerMidiAssignments.h"

namespace {

using Korvane::JuceKorvaneLib::KorvaneToolbarMidiConfig;
using Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner;
using stubengine::OnMessageThread;

constexpr const char* kSaved = "Shared knobs";

class MidiToolbarInstances : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::UseTempProgramData(); }
    void TearDown() override
    {
        OnMessageThread([&] {
            second.reset();
            first.reset();
        });
        std::error_code ec;
        if (!userFile.empty())
            std::filesystem::remove(userFile, ec);
        secondRig.reset();
        firstRig.reset();
    }

    static std::unique_ptr<stubengine::ControllerRig> Started()
    {
        auto rig = std::make_unique<stubengine::ControllerRig>();
        EXPECT_TRUE(rig->Start(48000.0, 256));
        return rig;
    }
    static Korvane::WrapperLib::ControllerMidiAssignments& Manager(stubengine::ControllerRig& rig)
    {
        return rig.Controller().GetMidiConfigManager();
    }
    // Opens the toolbar's menu and picks the item of that text; answers
    // whether the menu had it.
    static bool Choose(KorvaneToolbarMidiConfig& toolbar, const std::string& text)
    {
        bool offered = false;
        ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                if (it.getItem().text.toStdString() == text && it.getItem().isEnabled)
                {
                    offered = true;
                    return it.getItem().itemID;
                }
            return 0;
        });
        toolbar.OpenMenu();
        return offered;
    }

    std::unique_ptr<stubengine::ControllerRig> firstRig;
    std::unique_ptr<stubengine::ControllerRig> secondRig;
    std::unique_ptr<KorvaneToolbarMidiConfig> first;
    std::unique_ptr<KorvaneToolbarMidiConfig> second;
    std::filesystem::path userFile;
};

TEST_F(MidiToolbarInstances, AConfigurationSavedFromOneInstanceIsOfferedByTheNext)
{
    firstRig = Started();
    auto& firstManager = Manager(*firstRig);
    userFile = firstManager.GetPaths().userPreferences;
    ASSERT_FALSE(userFile.empty());

    // CC 21 of channel 1 learned on a parameter of the instrument, then the
    // working copy saved under a new name from the menu.
    int32_t param = -1;
    OnMessageThread([&] {
        ASSERT_FALSE(firstManager.GetCurrentMidiConfigName().empty());
        param = firstManager.FindParamIdByName("Master Volume");
        if (param < 0)
            param = firstManager.GetMidiConfig(false).GetParamId(1, 0);
        ASSERT_GE(param, 0);
        ASSERT_TRUE(firstManager.SetMIDICCAssigned(param, 21, 0, false));
        first = std::make_unique<KorvaneToolbarMidiConfig>("toolbar", &firstManager, "xml");
        first->SetNameRequest([](const std::string&, std::function<void(std::string)> answer) { answer(kSaved); });
        EXPECT_TRUE(Choose(*first, "Save Current Config As... "));
        EXPECT_EQ(firstManager.GetCurrentMidiConfigName(), kSaved);
    });
    ASSERT_TRUE(std::filesystem::exists(userFile)) << userFile;

    // A second instance reads the files when it starts: its menu offers the
    // configuration, and choosing it brings the learned controller.
    secondRig = Started();
    auto& secondManager = Manager(*secondRig);
    EXPECT_EQ(secondManager.GetPaths().userPreferences, userFile.string());
    OnMessageThread([&] {
        EXPECT_TRUE(secondManager.ConfigExists({kSaved, false}));
        second = std::make_unique<KorvaneToolbarMidiConfig>("toolbar", &secondManager, "xml");
        ASSERT_TRUE(Choose(*second, kSaved));
        EXPECT_EQ(secondManager.GetCurrentMidiConfigName(), kSaved);
        EXPECT_FALSE(secondManager.GetMidiConfig(false).factory);
        const auto info = secondManager.GetMidiAssignment(21, 0, false);
        EXPECT_TRUE(info.assigned);
        EXPECT_EQ(info.paramId, param);
        EXPECT_EQ(second->GetNameLabelText(), kSaved);
    });
}

}  // namespace
