// The hardware preset browser in the editor of an instance hosted as a DAW
// hosts it, linked with a simulated unit on the virtual USB link: the unit's
// button reads the unit's slots into the slot list, a click on a slot row
// with the X test pointer makes the unit load that slot and shows the row
// selected; the slots the unit reports move the rows, and a clicked slot's
// preset comes into the instance; the backup button backs the unit up into a
// new bank under the "Synchronization" popup.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleDriveSupport.h"
#include "EditorDriveSupport.h"
#include "HardwarePresetsTestGui.h"
#include "RuntimeFolder.h"
#include "testsupport/Artefacts.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace {

namespace fs = std::filesystem;
using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

constexpr const char* kSerial = "QVHWEDIT";
// The slot rows, 20 high under the two buttons.
constexpr int kListY = 40;
constexpr int kRowHeight = 20;

// The view in its zoomable, with the editor's popups it requires.
const std::string kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="600" h="300"/>
  </resolutions>
  <components x="0" y="0" w="600" h="300" bg-color="FF000000">
    <quirvel-button title="Unit Button" x="0" y="0" w="200" h="30" text="QUIRVEL" bg-color="FF303030"/>
    )" + HwPresetsTest::InZoomable(R"(x="0" y="40" w="400" h="240")", R"(
      <hardwarepresetscomponent title="HW Presets" x="0" y="0" w="390" h="240" item-h="20"
        quirvel-text-color="FFFF8A3C" backups-text-color="FF3CB4FF" text-color="FFFFFFFF">
        <multiple_params param="NotifyPresetLoadIndex" title="load-preset-index"/>
        <multiple_params param="NotifyPresetBrowseIndex" title="highlight-preset-index"/>
        <multiple_params param="NotifyPresetSaveIndex" title="notify-preset-save-index"/>
      </hardwarepresetscomponent>
    )") + R"(
    <button title="Backup Button" x="420" y="0" w="170" h="30" text="Back up" bg-color="FF303030"/>
    <progressbar-popup title="Quirvel ProgressBarPopup" x="420" y="40" w="170" h="120" bg-color="FF202020" hide="1">
      <smartcomponent title="Quirvel ProgressBarPopup Title" x="4" y="4" w="160" h="20" text-color="FFFFFFFF"/>
      <progressbar title="Quirvel ProgressBarPopup ProgressBar" x="4" y="28" w="160" h="14"/>
      <smartcomponent title="Quirvel ProgressBarPopup Message" x="4" y="46" w="160" h="40" text-color="FFD0D0D0"
        text-fontsize="11" text-multiline="1"/>
      <ibutton title="Quirvel ProgressBarPopup Buttons 1" x="40" y="90" w="80" h="24"/>
    </progressbar-popup>
    )" + HwPresetsTest::kPopups + R"(
  </components>
  <actions>
    <connect src="Backup Button" signal="MouseUpVoid" dest="HW Presets" slot="BackupHardware"/>
  </actions>
</rootnode>
)";

// The banks below a folder: its "Quirvel Banks" folder, wherever the
// instance keeps its hardware presets there.
std::vector<fs::path> BankFiles(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->path().parent_path().filename() == "Quirvel Banks")
            found.push_back(it->path());
    return found;
}

class HardwarePresetsEditor : public testhost::EditorDrive {
protected:
    HardwarePresetsEditor() : EditorDrive({"hwpresets", kGui.c_str(), "Osc1 Type", {300, 280}, QV_TEST_BUNDLE_DIR}) {}

    static void SetUpTestSuite()
    {
        usbFolder = new fs::path(fs::temp_directory_path() / ("qv_hwpresets_vusb_" + std::to_string(::getpid())));
        fs::create_directories(*usbFolder);
        ::setenv(Korvane::UnitSim::VirtualUsb::kFolderVariable, usbFolder->c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(*usbFolder, ec);
        delete usbFolder;
        usbFolder = nullptr;
    }
    void SetUp() override
    {
        Korvane::UnitSim::Testing::UnitSimProcess::Options options;
        options.productId = 0x0602;
        options.serialNumber = kSerial;
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<Korvane::UnitSim::Testing::UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        EditorDrive::SetUp();
    }
    void TearDown() override
    {
        EditorDrive::TearDown();
        if (unit)
            unit->Stop();
    }

    std::string Ask(const std::string& line) { return testhost::AskConsole(client, line); }
    std::string UnitParam(const char* id) const
    {
        const auto lines = unit->Command(std::string("param-get ") + id);
        return lines.empty() ? std::string() : lines.front();
    }
    static std::string SlotValue(int slot) { return "int " + std::to_string(std::lround(slot / 511.0 * 32767.0)); }

    void Click(juce::Point<int> at)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), at.x, at.y));
        testhost::PumpMessages(50);
        x.Button(true);
        testhost::PumpMessages(50);
        x.Button(false);
        testhost::PumpMessages(50);
    }

    static fs::path* usbFolder;
    std::unique_ptr<Korvane::UnitSim::Testing::UnitSimProcess> unit;
    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"hwpresets-test", nullptr};
};

fs::path* HardwarePresetsEditor::usbFolder = nullptr;

TEST_F(HardwarePresetsEditor, TheUnitsSlotsAreReadAndAClickedRowIsLoadedOnTheUnit)
{
    ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
    ASSERT_TRUE(PumpUntil([&] { return Ask("ld").find("1538-" + std::string(kSerial) + "-USB") != std::string::npos; },
                          20000))
        << Ask("ld");
    EXPECT_EQ(Ask("link 1538-QVHWEDIT-USB"), "Link with connection: 1538-QVHWEDIT-USB Status: OK\n");
    // The link synchronises with the unit meanwhile; the clicks below are
    // made again until the unit answers.

    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The unit's button reads the slots; then a click on the fourth row makes
    // the unit load slot 3.
    const juce::Point<int> row{150, kListY + 3 * kRowHeight + kRowHeight / 2};
    bool loaded = false;
    for (int attempt = 0; attempt < 10 && !loaded; ++attempt) {
        Click({100, 15});
        Click(row);
        loaded = PumpUntil([&] { return UnitParam("0x7014") == SlotValue(3); }, 6000);
    }
    EXPECT_TRUE(loaded) << UnitParam("0x7014");

    // The clicked row shows selected in the unit's colour (at alpha 204 over
    // the black page), once the list has repainted after the unit's answer.
    const auto selected = [&] { return juce::Colour(x.PixelAt(window->GetWindow(), 280, row.y)); };
    const bool shown = PumpUntil([&] {
        const juce::Colour c = selected();
        return c.getRed() > 0xA0 && c.getBlue() < 0x60;
    }, 10000);
    EXPECT_TRUE(shown) << "waited 10 s for the clicked row to show the unit's colour (red above A0, blue below 60); "
                       << "it shows " << selected().toDisplayString(true);
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), 600, 300),
                                          "screens/testhost_hwpresets_slots.png");
}

// The slots the unit reports, as the list binds them: a slot the unit saved
// into is read again, the slot its browser shows is selected, and a clicked
// slot's preset comes from the unit into the instance.
TEST_F(HardwarePresetsEditor, TheUnitsReportsMoveTheRowsAndAClickedSlotComesIntoTheInstance)
{
    ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
    ASSERT_TRUE(PumpUntil([&] { return Ask("ld").find("1538-" + std::string(kSerial) + "-USB") != std::string::npos; },
                          20000))
        << Ask("ld");
    EXPECT_EQ(Ask("link 1538-QVHWEDIT-USB"), "Link with connection: 1538-QVHWEDIT-USB Status: OK\n");
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // Synchronised once a click on a row makes the unit load that slot.
    const auto rowY = [](int slot) { return kListY + slot * kRowHeight + kRowHeight / 2; };
    bool linked = false;
    for (int attempt = 0; attempt < 10 && !linked; ++attempt) {
        Click({100, 15});
        Click({150, rowY(1)});
        linked = PumpUntil([&] { return UnitParam("0x7014") == SlotValue(1); }, 6000);
    }
    ASSERT_TRUE(linked) << UnitParam("0x7014");

    // A tone of the instance, loaded: the unit's edit buffer gets it.
    const auto makeTone = [&](const std::string& name, const char* cutoff) {
        EXPECT_EQ(Ask(std::string("set Vcf_Cutoff ") + cutoff).rfind("\"Vcf_Cutoff\"", 0), 0u);
        Ask("saveas \"Unit Tones\" \"" + name + "\"");
        const std::string load = "load \"" + name + "\" \"Unit Tones\"";
        bool loaded = false;
        for (int attempt = 0; attempt < 50 && !loaded; ++attempt) {
            loaded = Ask(load).empty();
            testhost::PumpMessages(100);
        }
        EXPECT_TRUE(loaded) << name;
        EXPECT_TRUE(PumpUntil([&] { return Ask("get_preset").rfind(name, 0) == 0; }, 10000)) << Ask("get_preset");
        testhost::PumpMessages(1500);
    };
    makeTone("Low Tone", "0.25n");
    // The unit saves its edit buffer into slot 5: the row reads it again.
    ASSERT_TRUE(unit->CommandOk("product-save-slot 5"));
    makeTone("High Tone", "0.75n");

    // The unit's browser shows slot 8: its row is selected, in the unit's
    // colour.
    ASSERT_TRUE(unit->CommandOk("param-set 0x7013 " + std::to_string(std::lround(8 / 511.0 * 32767.0))));
    const auto selectedAt = [&](int slot) {
        const juce::Colour c(x.PixelAt(window->GetWindow(), 280, rowY(slot)));
        return c.getRed() > 0xA0 && c.getBlue() < 0x60;
    };
    EXPECT_TRUE(PumpUntil([&] { return selectedAt(8); }, 10000));
    EXPECT_FALSE(selectedAt(5));
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), 600, 300),
                                          "screens/testhost_hwpresets_unit_browse.png");

    // A click on slot 5: the unit loads it and the instance gets its tone.
    Click({150, rowY(5)});
    EXPECT_TRUE(PumpUntil([&] { return Ask("get_preset").rfind("Low Tone", 0) == 0; }, 20000)) << Ask("get_preset");
    // The tone's cutoff, through the unit's 16-bit record.
    const auto cutoff = [&] {
        const std::string reply = Ask("get Vcf_Cutoff");
        const std::size_t open = reply.rfind('(');
        return open == std::string::npos ? -1.0 : std::atof(reply.c_str() + open + 1);
    };
    EXPECT_TRUE(PumpUntil([&] { return std::abs(cutoff() - 0.25) < 1e-3; }, 10000)) << Ask("get Vcf_Cutoff");
    EXPECT_TRUE(selectedAt(5));
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), 600, 300),
                                          "screens/testhost_hwpresets_unit_loaded.png");
}

// The backup button: the unit read under the "Synchronization" popup, which
// closes once the new bank is on disk.
TEST_F(HardwarePresetsEditor, TheBackupButtonBacksTheUnitUpUnderTheProgressPopup)
{
    ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
    ASSERT_TRUE(PumpUntil([&] { return Ask("ld").find("1538-" + std::string(kSerial) + "-USB") != std::string::npos; },
                          20000))
        << Ask("ld");
    EXPECT_EQ(Ask("link 1538-QVHWEDIT-USB"), "Link with connection: 1538-QVHWEDIT-USB Status: OK\n");
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();

    // The hardware presets are the user's: in the product's program-data folder.
    const fs::path product = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Quirvel V";
    const std::size_t before = BankFiles(product).size();
    // The popup's panel (0x202020) over the black page while it shows.
    const auto popupShown = [&] { return juce::Colour(x.PixelAt(window->GetWindow(), 580, 150)).getRed() > 0x10; };
    bool sawPopup = false;
    juce::Image during;
    bool backedUp = false;
    // Pressed again until the link has synchronised (a backup of a unit not
    // synchronised fails at once).
    for (int attempt = 0; attempt < 10 && !backedUp; ++attempt) {
        Click({500, 15});
        backedUp = PumpUntil(
            [&] {
                if (popupShown() && !sawPopup) {
                    sawPopup = true;
                    during = x.Snapshot(window->GetWindow(), 600, 300);
                }
                return BankFiles(product).size() > before;
            },
            30000);
    }
    ASSERT_TRUE(backedUp) << "no new bank in " << product;
    EXPECT_TRUE(sawPopup);
    if (during.isValid())
        Korvane::TestSupport::SaveArtefactPng(during, "screens/testhost_hwpresets_backup.png");
    // The new bank is named after the date and the popup goes.
    const auto banks = BankFiles(product);
    bool dated = false;
    for (const fs::path& bank : banks)
        dated = dated || bank.stem().string().rfind("Backup ", 0) == 0;
    EXPECT_TRUE(dated);
    EXPECT_TRUE(PumpUntil([&] { return !popupShown(); }, 10000));
}

}  // namespace
