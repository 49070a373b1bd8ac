// The product's firmware update panel over an update controller of the
// test's own: what it offers for the installed and latest versions, the
// plug-in host rule, the status and error texts, and an update started
// from its buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "testsupport/Artefacts.h"
#include "ContentTestSupport.h"
#include "FakeUpdateController.h"
#include "ui/UpdateComponent.h"

namespace FirmwarePanelTest {
namespace {

using Korvane::Brindle::FirmwareVersion;
using Korvane::JuceKorvaneLib::Button;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
using Korvane::Quirvel::QuirvelFirmwareUpdateComponent;
namespace Brindle = Korvane::Brindle;

using Updates = Korvane::Quirvel::TestSupport::FakeUpdateController;

// Runs the message loop until the condition holds (at most 10 s).
template <typename F>
bool PumpUntil(F&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

struct Panel : ::testing::Test
{
    void SetUp() override { (void)juce::MessageManager::getInstance(); }

    // versionStatus: the link's comparison (2: the unit is not compatible);
    // newerPlugin: the update service knows a newer plug-in. The panel sits
    // in the popup it belongs to unless `inPopup` is false.
    std::unique_ptr<QuirvelFirmwareUpdateComponent> Make(bool standalone, FirmwareVersion installed,
                                                         FirmwareVersion latest, int32_t versionStatus = 1,
                                                         bool newerPlugin = false, bool inPopup = true,
                                                         const std::string& infoLink = {})
    {
        auto panel = std::make_unique<QuirvelFirmwareUpdateComponent>(
            "Firmware", nullptr, &updates, standalone, [installed, latest] { return std::make_pair(installed, latest); });
        // The panel starts its updates through the update controller.
        updates.onRunUpdate = [this](Korvane::Brindle::UpdateType type, const std::optional<std::string>& file) {
            runs.push_back(file.value_or("<service>"));
            types.push_back(type);
            if (onRun)
                onRun();
        };
        panel->SetCompatibilityChecks([versionStatus] { return versionStatus; }, [newerPlugin] { return newerPlugin; });
        panel->setBounds(0, 0, 600, 80);
        if (inPopup)
            popup.addAndMakeVisible(*panel);
        const auto add = [&panel](SmartComponent* child, int y) {
            child->setBounds(0, y, 300, 20);
            panel->addAndMakeVisible(child);
            panel->AddSmartChild(child);
        };
        add(new Korvane::JuceKorvaneLib::StatusBar(HwVstTools_kStatusBar()), 0);
        auto* info = new SmartComponent("Info Message");
        // The link a finished update left in the status text.
        if (!infoLink.empty())
        {
            info->SetText("Update Successful.");
            info->SetUrl(infoLink);
        }
        add(info, 20);
        add(new Button(QuirvelFirmwareUpdateComponent::kLatestButton, false), 40);
        add(new Button(QuirvelFirmwareUpdateComponent::kFileButton, false), 40);
        for (const char* name : {QuirvelFirmwareUpdateComponent::kTitle, QuirvelFirmwareUpdateComponent::kVersionText,
                                 QuirvelFirmwareUpdateComponent::kLatestText,
                                 QuirvelFirmwareUpdateComponent::kUpdateContainer,
                                 QuirvelFirmwareUpdateComponent::kHostMessage,
                                 QuirvelFirmwareUpdateComponent::kNewerMessage,
                                 QuirvelFirmwareUpdateComponent::kOlderMessage})
            add(new SmartComponent(name), 60);
        // The layout may start the version box with its text hidden.
        panel->GetChild(QuirvelFirmwareUpdateComponent::kVersionText, true)->SetTextDisplay(false);
        panel->UpdateAfterChildrenLoading();
        return panel;
    }
    // The popup placed in the editor, so that it can be opened and closed.
    void InEditor()
    {
        editor.setBounds(0, 0, 800, 400);
        editor.addAndMakeVisible(popup);
        popup.UpdateAfterChildrenLoading();
    }
    static const char* HwVstTools_kStatusBar() { return Korvane::HwVstTools::UpdateComponent::kStatusBarName; }
    static std::string Text(QuirvelFirmwareUpdateComponent& panel, const char* child)
    {
        return panel.GetChild(child, true)->GetText();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // The editor the popup opens in (see InEditor); it outlives the popup.
    SmartComponent editor{"Firmware Editor"};
    Korvane::JuceKorvaneLib::ATopLevelComponent popup{"Firmware Popup"};
    Updates updates;
    std::vector<std::string> runs;
    std::vector<Korvane::Brindle::UpdateType> types;
    // What an update does after it was recorded (on the update's thread).
    std::function<void()> onRun;
};

// Once its children are loaded the panel resets its message as its own reset
// does: the status text is emptied and is no longer a link.
TEST_F(Panel, TheLoadedPanelEmptiesTheStatusTextAndDropsItsLink)
{
    auto panel = Make(false, {1, 2, 3}, {1, 2, 3}, 1, false, false, "https://www.korvane.com/support");
    SmartComponent* info = panel->GetInfoMessage();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return info->GetText().empty() && info->GetUrl().empty(); }))
        << info->GetText() << " " << info->GetUrl();
    EXPECT_TRUE(info->isVisible());
}

TEST_F(Panel, TheVersionsDecideWhatIsOffered)
{
    const struct
    {
        FirmwareVersion installed, latest;
        const char* button;
        bool enabled;
        const char* version;
        const char* latestText;
    } cases[] = {
        {{1, 2, 3}, {1, 10, 0}, "Download & Install latest", true, "1.2.3", "1.10.0"},
        {{2, 0, 0}, {1, 9, 9}, "Your QUIRVEL is up to date", false, "2.0.0", "1.9.9"},
        {{0, 0, 0}, {0, 0, 0}, "Your QUIRVEL is up to date", false, "unknown", ""},
    };
    for (const auto& c : cases)
    {
        const int refreshes = updates.deviceRefreshes;
        auto panel = Make(true, c.installed, c.latest);
        // The unit's version is read again before the panel shows it.
        EXPECT_EQ(updates.deviceRefreshes, refreshes + 1);
        auto* latest = dynamic_cast<Button*>(panel->GetChild(QuirvelFirmwareUpdateComponent::kLatestButton, true));
        EXPECT_EQ(latest->GetText(), c.button) << c.version;
        EXPECT_EQ(latest->isEnabled(), c.enabled) << c.version;
        EXPECT_EQ(Text(*panel, QuirvelFirmwareUpdateComponent::kVersionText), c.version);
        EXPECT_TRUE(panel->GetChild(QuirvelFirmwareUpdateComponent::kVersionText, true)->GetTextDisplay())
            << c.version;
        EXPECT_EQ(Text(*panel, QuirvelFirmwareUpdateComponent::kLatestText), c.latestText) << c.version;
        EXPECT_FALSE(panel->GetChild(QuirvelFirmwareUpdateComponent::kHostMessage, true)->isVisible());
        if (!c.enabled)
        {
            EXPECT_EQ(Text(*panel, QuirvelFirmwareUpdateComponent::kTitle), "FIRMWARE UPDATE");
        }
        Korvane::TestSupport::PaintAndSave(*panel, std::string("widgets/firmware-panel-") + c.version + ".png");
    }
}

// A unit the plug-in cannot work with: the panel asks for the update that
// fits them again, firmware or plug-in.
TEST_F(Panel, AnIncompatibleUnitAsksForTheUpdateThatFitsThem)
{
    using P = QuirvelFirmwareUpdateComponent;
    const struct
    {
        FirmwareVersion installed, latest;
        int32_t versionStatus;
        bool newerPlugin;
        const char* title;
        uint32_t titleColour;
        const char* button;
        bool newerMessage;
        bool container;
    } cases[] = {
        // Older firmware: the firmware update, in red-orange.
        {{1, 2, 3}, {1, 10, 0}, 2, false, "UPDATE REQUIRED", P::kRedOrange, "Download & Install latest", false, true},
        // The newest firmware and a newer plug-in: the plug-in is to update.
        {{2, 0, 0}, {2, 0, 0}, 2, true, "UPDATE REQUIRED", P::kWhite, "", true, false},
        // Compatible: the ordinary up-to-date panel.
        {{2, 0, 0}, {2, 0, 0}, 1, true, "FIRMWARE UPDATE", P::kWhite, "Your QUIRVEL is up to date", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.versionStatus) + (c.newerPlugin ? " newer plug-in" : ""));
        auto panel = Make(true, c.installed, c.latest, c.versionStatus, c.newerPlugin);
        SmartComponent* title = panel->GetChild(P::kTitle, true);
        if (c.newerMessage)
            title->GetTextDrawable().SetTextColour(juce::Colour(P::kWhite));
        // The two messages start hidden, as the GUI declares them.
        panel->GetChild(P::kNewerMessage, true)->setVisible(false);
        panel->GetChild(P::kOlderMessage, true)->setVisible(false);
        panel->RefreshControls();
        EXPECT_EQ(title->GetText(), c.title);
        EXPECT_EQ(title->GetTextDrawable().GetTextColour().getARGB(), c.titleColour);
        EXPECT_EQ(panel->GetChild(P::kNewerMessage, true)->isVisible(), c.newerMessage);
        EXPECT_EQ(panel->GetChild(P::kUpdateContainer, true)->isVisible(), c.container);
        if (*c.button != 0)
        {
            EXPECT_EQ(Text(*panel, P::kLatestButton), c.button);
        }
    }
}

// The last step's status text links to the support page; a reset takes the
// link away again.
TEST_F(Panel, TheSuccessTextLinksToTheSupportPage)
{
    auto panel = Make(true, {1, 2, 3}, {1, 10, 0});
    SmartComponent* info = panel->GetChild("Info Message", true);
    for (const auto& [step, link] : {std::pair<int32_t, bool>{4, false}, {5, true}, {1, false}})
    {
        updates.step = step;
        panel->OnProgress(0.5f, "Step");
        EXPECT_EQ(info->GetUrl(), link ? QuirvelFirmwareUpdateComponent::kSupportPage : "") << step;
        EXPECT_EQ(info->GetText(), QuirvelFirmwareUpdateComponent::StatusText(step, false)) << step;
    }
    updates.step = 5;
    panel->OnProgress(1.0f, "Done");
    ASSERT_FALSE(info->GetUrl().empty());
    // The unit went away (no other instance updates): the message empties.
    panel->OnDeviceUnavailable();
    EXPECT_TRUE(PumpUntil([&] { return info->GetUrl().empty() && info->GetText().empty(); }));
}

// The panel's reset (its slot "ResetMessage") empties the bar of an idle
// controller, and always takes the status text and its link away, showing
// the emptied text again.
TEST_F(Panel, TheResetEmptiesTheStatusTextAndItsLink)
{
    auto panel = Make(true, {1, 2, 3}, {1, 10, 0});
    SmartComponent* info = panel->GetChild("Info Message", true);
    auto* bar = dynamic_cast<Korvane::JuceKorvaneLib::IStatusBar*>(panel->GetChild(HwVstTools_kStatusBar(), true));
    ASSERT_NE(bar, nullptr);
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(panel->GetSlot("ResetMessage", slot));
    const auto reset = boost::any_cast<std::function<void()>>(slot.mValue);
    for (const auto& [step, progress] : {std::pair<int32_t, double>{5, 1.0}, {0, 0.0}})
    {
        SCOPED_TRACE(step);
        updates.step = 5;
        panel->OnProgress(1.0f, "Done");
        ASSERT_EQ(info->GetUrl(), QuirvelFirmwareUpdateComponent::kSupportPage);
        info->setVisible(false);
        updates.step = step;
        reset();
        EXPECT_TRUE(PumpUntil([&] { return info->GetUrl().empty(); }));
        EXPECT_EQ(info->GetText(), "");
        EXPECT_TRUE(info->isVisible());
        EXPECT_EQ(info->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
        EXPECT_DOUBLE_EQ(bar->GetProgress(), progress);
    }
}

// The file button's chooser starts in the update controller's folder for
// update files, and the chosen file is the update's.
TEST_F(Panel, TheUpdateFileIsChosenFromTheControllersFolder)
{
    auto panel = Make(true, {1, 2, 3}, {1, 10, 0});
    const std::string folder = (std::filesystem::temp_directory_path() / "quirvel-updates").string();
    updates.SetUpdateFilesFolder(folder);
    std::vector<Korvane::JuceKorvaneLib::FileChooserRequest> asked;
    struct Answer : Korvane::JuceKorvaneLib::IFileChooser
    {
        std::string file;
        void Launch(int, std::function<void(const std::vector<std::string>&)> done) override { done({file}); }
    };
    const Korvane::JuceKorvaneLib::ScopedFileChooserFactory chooser(
        [&asked, folder](const Korvane::JuceKorvaneLib::FileChooserRequest& request) {
            asked.push_back(request);
            auto answer = std::make_unique<Answer>();
            answer->file = folder + "/quirvel-5.2.0.pkg";
            return answer;
        });
    panel->onSmartComponentClicked(panel->GetChild(QuirvelFirmwareUpdateComponent::kFileButton, true));
    ASSERT_TRUE(PumpUntil([&] { return !runs.empty(); }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Select your Update File");
    EXPECT_EQ(asked[0].filters, "*");
    EXPECT_EQ(asked[0].start, folder);
    EXPECT_EQ(runs, std::vector<std::string>{folder + "/quirvel-5.2.0.pkg"});
}

// Up to date with no update running, a refresh lets the popup close on a
// click again and empties the bar of the last update's outcome; a panel
// that offers an update leaves both as they are.
TEST_F(Panel, UpToDateARefreshMakesThePopupClosableAndEmptiesTheBar)
{
    for (const auto& [installed, closable] :
         {std::pair<FirmwareVersion, bool>{{2, 0, 0}, true}, {{1, 2, 3}, false}})
    {
        SCOPED_TRACE(Korvane::Brindle::VersionToString(installed));
        auto panel = Make(true, installed, {1, 9, 9});
        auto* bar = dynamic_cast<Korvane::JuceKorvaneLib::IStatusBar*>(panel->GetChild(HwVstTools_kStatusBar(), true));
        ASSERT_NE(bar, nullptr);
        bar->Refresh(1.0, false, "Update done");
        popup.SetCloseOnClick(false);
        panel->RefreshControls();
        EXPECT_EQ(popup.IsCloseOnClick(), closable);
        EXPECT_EQ(bar->GetShownText(), closable ? "" : "Update done");
        EXPECT_EQ(bar->GetShownValue(), closable ? 0.0 : 1.0);
    }
}

// While another instance updates the unit, an idle panel's popup goes; a
// panel whose own update still runs when the controller is done with a
// refresh keeps its popup in view and changes nothing else.
TEST_F(Panel, AnotherInstancesUpdateClosesAnIdlePopupAndARunningUpdateKeepsItOpen)
{
    InEditor();
    auto panel = Make(true, {1, 2, 3}, {1, 10, 0});
    popup.OpenComponent();
    ASSERT_TRUE(popup.isVisible());
    updates.mode = Brindle::IUpdateController::kModeOtherInstance;
    panel->OnDeviceUnavailable();
    EXPECT_TRUE(PumpUntil([&] { return !popup.isVisible(); }));
    auto* file = panel->GetChild(QuirvelFirmwareUpdateComponent::kFileButton, true);
    EXPECT_FALSE(file->isEnabled());

    updates.mode = Brindle::IUpdateController::kModeUpdating;
    updates.step = 3;
    SmartComponent* container = panel->GetChild(QuirvelFirmwareUpdateComponent::kUpdateContainer, true);
    container->setVisible(false);
    panel->OnDeviceConnected();
    EXPECT_TRUE(PumpUntil([&] { return popup.isVisible(); }));
    EXPECT_FALSE(container->isVisible());
    EXPECT_FALSE(file->isEnabled());

    // Idle again: the panel offers its buttons once more.
    updates.mode = Brindle::IUpdateController::kModeIdle;
    updates.step = 0;
    panel->OnDeviceConnected();
    EXPECT_TRUE(PumpUntil([&] { return container->isVisible() && file->isEnabled(); }));
}

// Outside a popup the panel shows the installed version and changes
// nothing else: no texts, colours or states of its buttons and messages.
TEST_F(Panel, OutsideAPopupThePanelOnlyShowsTheInstalledVersion)
{
    using P = QuirvelFirmwareUpdateComponent;
    const struct
    {
        bool standalone;
        FirmwareVersion installed, latest;
        int32_t versionStatus;
        const char* version;
    } cases[] = {
        {true, {1, 2, 3}, {1, 10, 0}, 1, "1.2.3"},
        {true, {2, 0, 0}, {1, 9, 9}, 1, "2.0.0"},
        {true, {1, 2, 3}, {1, 10, 0}, 2, "1.2.3"},
        {false, {0, 0, 0}, {1, 10, 0}, 1, "unknown"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + (c.standalone ? " standalone" : " in a host"));
        auto panel = Make(c.standalone, c.installed, c.latest, c.versionStatus, false, false);
        EXPECT_EQ(panel->GetTopLevelComponent(), nullptr);
        panel->RefreshControls();
        EXPECT_EQ(Text(*panel, P::kVersionText), c.version);
        EXPECT_EQ(Text(*panel, P::kLatestButton), "");
        EXPECT_EQ(Text(*panel, P::kTitle), "");
        for (const char* shown : {P::kLatestButton, P::kFileButton, P::kUpdateContainer, "Info Message"})
            EXPECT_TRUE(panel->GetChild(shown, true)->isVisible()) << shown;
        // The host message keeps the visibility it was given.
        EXPECT_TRUE(panel->GetChild(P::kHostMessage, true)->isVisible());
    }
}

TEST_F(Panel, InAPluginHostOnlyTheHostMessageShows)
{
    auto panel = Make(false, {1, 2, 3}, {1, 10, 0});
    EXPECT_TRUE(panel->GetChild(QuirvelFirmwareUpdateComponent::kHostMessage, true)->isVisible());
    for (const char* hidden : {QuirvelFirmwareUpdateComponent::kUpdateContainer,
                               QuirvelFirmwareUpdateComponent::kLatestButton,
                               QuirvelFirmwareUpdateComponent::kFileButton, "Info Message"})
        EXPECT_FALSE(panel->GetChild(hidden, true)->isVisible()) << hidden;
}

TEST_F(Panel, StatusAndErrorTexts)
{
    const struct
    {
        int32_t step;
        bool failed;
        const char* text;
    } cases[] = {
        {0, false, ""},
        {1, false, "Do not turn off your Quirvel"},
        {2, false, ""},
        {4, false, "Do not turn off your Quirvel"},
        {5, false, "Update Successful. [Click here if your Quirvel doesn't restart]"},
        {3, true, "Please restart your Quirvel V. Do not power cycle your HW unit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuirvelFirmwareUpdateComponent::StatusText(c.step, c.failed), c.text) << c.step;

    // A failure reaches the bar as its text, the status text asks for a
    // restart; the controller flags the failure before it tells the panel.
    auto panel = Make(true, {1, 2, 3}, {1, 10, 0});
    auto* bar = dynamic_cast<Korvane::JuceKorvaneLib::IStatusBar*>(panel->GetChild(HwVstTools_kStatusBar(), true));
    ASSERT_NE(bar, nullptr);
    updates.step = 3;
    updates.failed = true;
    panel->OnUpdateFailed(99);
    ASSERT_TRUE(PumpUntil([&] { return bar->GetShownText() == "Firmware update failed: Unknown error code"; }));
    EXPECT_TRUE(panel->HasFailed());
    EXPECT_EQ(panel->GetStateText(0), "Please restart your Quirvel V. Do not power cycle your HW unit");
    EXPECT_EQ(Text(*panel, "Info Message"), "Please restart your Quirvel V. Do not power cycle your HW unit");
    EXPECT_EQ(std::string(Korvane::FwUpdate::ResultText(99)), "Unknown error code");
    // Back at idle the controller refreshes the panel: what failed stays shown.
    updates.step = 0;
    panel->Refresh();
    // Everything the refresh posted has run once a message posted after it has.
    bool after = false;
    juce::MessageManager::callAsync([&after] { after = true; });
    ASSERT_TRUE(PumpUntil([&] { return after; }));
    EXPECT_EQ(bar->GetShownText(), "Firmware update failed: Unknown error code");

    // The flag is the controller's: a panel built afterwards (the editor
    // opened again) is not refreshed either and still asks for the restart.
    panel.reset();
    updates.step = 0;
    auto reopened = Make(true, {1, 2, 3}, {1, 10, 0});
    EXPECT_TRUE(reopened->HasFailed());
    EXPECT_NE(dynamic_cast<Button*>(reopened->GetChild(QuirvelFirmwareUpdateComponent::kLatestButton, true))->GetText(),
              "Download & Install latest");
    EXPECT_EQ(reopened->GetStateText(0), "Please restart your Quirvel V. Do not power cycle your HW unit");
    // The next update clears it.
    updates.failed = false;
    EXPECT_EQ(reopened->GetStateText(0), "");
}

// The controller tells the latest version from a thread of its own: the
// panel changes its children under the message-manager lock, and the text
// box shows its text even where the layout started it hidden.
TEST_F(Panel, TheLatestVersionFromAnotherThreadIsShown)
{
    auto panel = Make(true, {1, 2, 3}, {0, 0, 0});
    SmartComponent* latest = panel->GetChild(QuirvelFirmwareUpdateComponent::kLatestText, true);
    ASSERT_FALSE(latest->isVisible());
    latest->SetTextDisplay(false);
    std::vector<int> available;
    panel->UpdateAvailable().connect([&available](int value) { available.push_back(value); });
    std::atomic<bool> done{false};
    std::thread service([&] {
        panel->OnLatestVersion("1.10.0");
        done = true;
    });
    // The worker waits for the message thread to hand it the lock.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    service.join();
    EXPECT_TRUE(latest->isVisible());
    EXPECT_EQ(latest->GetText(), "1.10.0");
    EXPECT_TRUE(latest->GetTextDisplay());
    EXPECT_EQ(available, std::vector<int>{1});
}

TEST_F(Panel, TheButtonsStartTheUpdates)
{
    auto panel = Make(true, {1, 2, 3}, {1, 10, 0});
    panel->RunLatestUpdate();
    panel->RunFileUpdate("/tmp/quirvel-5.1.0.pkg");
    EXPECT_EQ(runs, (std::vector<std::string>{"<service>", "/tmp/quirvel-5.1.0.pkg"}));
    EXPECT_EQ(types, (std::vector<Korvane::Brindle::UpdateType>{Korvane::Brindle::FromServer,
                                                                 Korvane::Brindle::FromFile}));
}

TEST_F(Panel, WhileAnUpdateRunsTheMessagesAreDispatchedAndItsErrorOnlyEndsIt)
{
    auto panel = Make(true, {1, 2, 3}, {1, 10, 0});
    std::atomic<bool> dispatched{false};
    onRun = [&dispatched] {
        juce::MessageManager::callAsync([&dispatched] { dispatched = true; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dispatched.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        throw std::runtime_error("the package cannot be read");
    };
    Korvane::Quirvel::Testing::LogCapture log({"gui"});
    panel->RunFileUpdate("/tmp/quirvel-5.1.0.pkg");
    EXPECT_TRUE(dispatched.load());
    EXPECT_EQ(log.Count("Firmware update stopped: the package cannot be read"), 1);
    EXPECT_EQ(runs, std::vector<std::string>{"/tmp/quirvel-5.1.0.pkg"});
}

TEST_F(Panel, BothButtonsAreRequired)
{
    QuirvelFirmwareUpdateComponent panel("Firmware", nullptr, &updates, true);
    for (const char* name : {Korvane::HwVstTools::UpdateComponent::kStatusBarName, "Info Message"})
    {
        SmartComponent* child = std::string(name) == "Info Message"
                                    ? new SmartComponent(name)
                                    : new Korvane::JuceKorvaneLib::StatusBar(name);
        panel.addAndMakeVisible(child);
        panel.AddSmartChild(child);
    }
    try
    {
        panel.UpdateAfterChildrenLoading();
        ADD_FAILURE() << "no error";
    }
    catch (const CException& e)
    {
        EXPECT_NE(std::string(e.what()).find(
                      "Component \"Firmware Upgrade Latest\" must be child of FirmwareUpdaterComponent"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace FirmwarePanelTest
