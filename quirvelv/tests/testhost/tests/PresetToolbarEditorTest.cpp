// The preset toolbar of the product's editor end to end, as a DAW built on
// JUCE opens the real bundle: the toolbar's Save of a preset that cannot be
// saved in place opens the save popup, the pointer and the keyboard of the X
// server's test extension give it a name, a designer and a new bank and
// confirm it, the preset
// file appears in that bank and the database lists it, the heart likes it,
// and once another value is set, loading the saved preset gives the host
// the saved value back and shows the heart liked. On the Presets page the
// information panel renames the preset shown: the file and the list follow.
// A save as with every field of the popup filled in keeps them all, in the
// file, the database and the information panel, through a reopen.
// The editor's toolbar, save popup, bank lists, combobox and information
// panel are the real widgets (the GUI log names none as stood in for).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleDriveSupport.h"
#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "XTestClient.h"
#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// Where the product's GUI file puts things at 100 %: the toolbar's Save
// button, heart and menu button (at the top strip's right end), and the save
// popup's name, designer and bank fields (with the artist, subtype and
// comment fields) and Ok.
const juce::Point<int> kSaveButton{733, 18};
const juce::Point<int> kHeart{679, 18};
const juce::Point<int> kSettingsButton{300 + 816 + 38, 18};
const juce::Point<int> kNameField{650, 288};
const juce::Point<int> kDesignerField{650, 322};
const juce::Point<int> kArtistField{650, 356};
const juce::Point<int> kBankField{650, 390};
const juce::Point<int> kSubtypeField{650, 424};
const juce::Point<int> kCommentField{650, 458};
const juce::Point<int> kOkButton{720, 538};
const juce::Rectangle<int> kPopupArea{400, 225, 400, 350};
// In the settings menu, which opens below its button and reaches right of
// the window: "Import...", "Export" and its "Export Preset...".
const juce::Point<int> kImportItem{1172, 90};
const juce::Point<int> kExportItem{1172, 107};
const juce::Point<int> kExportPresetItem{1352, 107};
// The first file listed by the toolkit's file dialog over the editor.
const juce::Point<int> kFirstFileOfDialog{860, 384};
const juce::Rectangle<int> kFirstFileRowOfDialog{710, 376, 290, 16};
// The dialog's file name field.
const juce::Rectangle<int> kDialogFileName{705, 718, 290, 18};
// The Presets tab, and the information panel's name field on its page.
const juce::Point<int> kPresetsTab{864, 85};
const juce::Point<int> kInfoNameField{864, 142};
const juce::Rectangle<int> kInfoNameArea{748, 130, 232, 24};
const juce::Rectangle<int> kInfoArtistArea{748, 186, 232, 24};
const juce::Rectangle<int> kInfoPanel{668, 106, 324, 470};
constexpr const char* kParameter = "Osc1 Type";
// The user preset the presets folder holds from the start.
constexpr const char* kInfoBank = "Info Bank";
constexpr const char* kInfoPreset = "Info Tone";
constexpr const char* kRenamed = "Renamed Tone";

fs::path PresetsFolder()
{
    return fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
constexpr float kSavedValue = 5.0f / 23.0f;
constexpr float kOtherValue = 12.0f / 23.0f;

class PresetToolbarEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        programData = testhost::UseTempProgramData();
        Korvane::JuceKorvaneLib::PresetData data;
        data.mId.mName = kInfoPreset;
        data.mId.mPack = kInfoBank;
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = "Me";
        data.mId.mType = "Pad";
        ASSERT_TRUE(Korvane::JuceKorvaneLib::PresetData::WritePresetFile(
            PresetsFolder() / "Quirvel V" / "User" / kInfoBank / kInfoPreset, data));
        bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("presettoolbar"));
        // No presets of the copy's own: the instance takes the program-data
        // folder's in its first scan. The GUI's notices (a stood-in element
        // logs one) go to a file.
        std::error_code removed;
        fs::remove_all(fs::path(bundle) / "Contents" / "Resources" / "preset", removed);
        log = fs::path(testhost::MakeTempFolder("presettoolbar-log")) / "gui.log";
        std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf", std::ios::trunc)
            << "OutputFile " << log.string() << "\nExtendedFilename 0\ngui notice\npreset info\n";
        std::string error;
        instance = host.Create(bundle, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        for (auto* p : instance->getParameters())
            if (p->getName(100) == kParameter)
                parameter = p;
        ASSERT_NE(parameter, nullptr) << kParameter;
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    // Opens the instance's editor at 100 % with its console.
    void OpenEditor()
    {
        testhost::KeepGoingOnXErrors();
        window = std::make_unique<EditorWindow>(*instance);
        ASSERT_TRUE(window->IsOpen());
        x.KeepGoingOnErrors();
        ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
        ASSERT_EQ(testhost::AskConsole(client, "set \"GUI Size\" 1").rfind("\"GUI Size\" -> ", 0), 0u);
        ASSERT_TRUE(PumpUntil([&] { return window->GetWindow().getWidth() == 1200; })) << "waited 30 s for 100 %";
    }
    // Runs the host's message loop until `done` holds or `limitMs` of wall
    // time have passed (generous: a loaded machine builds a page or a popup
    // in seconds, and a passing run ends as soon as it holds). Every half
    // second the editor's windows are woken (see XClient::WakeWindowsAt).
    bool PumpUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        auto nextWake = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return false;
            if (now >= nextWake && window != nullptr) {
                x.WakeWindowsAt(window->GetWindow(), {600, 400});
                nextWake = now + std::chrono::milliseconds(500);
            }
            testhost::KeepGoingOnXErrors();
            testhost::PumpMessages(10);
        }
        return true;
    }
    // A click at a point of the editor: the press and the release go in one
    // batch, so the toolkit reads a click however late this process runs.
    void Click(juce::Point<int> at)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), at.x, at.y));
        testhost::PumpMessages(80);
        x.Click();
        x.WakeWindowsAt(window->GetWindow(), at);
        testhost::PumpMessages(150);
    }
    // Clicks a text field, selects its text and types over it.
    void TypeInto(juce::Point<int> at, const std::string& text)
    {
        Click(at);
        ASSERT_TRUE(x.PressKey("a", "Control_L")) << "no key events";
        testhost::PumpMessages(80);
        ASSERT_TRUE(x.TypeText(text));
        testhost::PumpMessages(200);
    }
    // The screen over the editor, with the menus and dialogs on top of it.
    juce::Image Screen() const
    {
        const auto origin = x.ToScreen(window->GetWindow(), 0, 0);
        return x.ScreenSnapshot({origin.x, origin.y, window->GetWindow().getWidth(), window->GetWindow().getHeight()});
    }
    // The top windows on screen (the editor, menus, dialogs).
    std::size_t MappedWindows()
    {
        std::size_t count = 0;
        for (const auto& w : x.TopWindows())
            if (w.mapped && w.area.getWidth() > 20)
                ++count;
        return count;
    }
    // Clicks and waits until one more top window (a menu, a dialog) shows.
    bool ClickToOpen(juce::Point<int> at, int limitMs = 30000)
    {
        const std::size_t before = MappedWindows();
        Click(at);
        return PumpUntil([&] { return MappedWindows() > before; }, limitMs);
    }
    // Clicks and waits until a new top window as wide as a dialog shows (the
    // menus that the click closes go away meanwhile).
    bool ClickToOpenDialog(juce::Point<int> at, int limitMs = 30000)
    {
        std::set<Window> before;
        for (const auto& w : x.TopWindows())
            if (w.mapped)
                before.insert(w.id);
        Click(at);
        return PumpUntil([&] {
            for (const auto& w : x.TopWindows())
                if (w.mapped && w.area.getWidth() > 400 && before.count(w.id) == 0)
                    return true;
            return false;
        }, limitMs);
    }
    // Whether the screen over the editor shows light text in an area where
    // `before` had none there (the editor's own white keys do not count).
    bool ShowsNewText(juce::Rectangle<int> area, const juce::Image& before) const
    {
        const juce::Image image = Screen();
        const auto clipped = area.getIntersection(image.getBounds()).getIntersection(before.getBounds());
        for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
            for (int px = clipped.getX(); px < clipped.getRight(); ++px)
                if (image.getPixelAt(px, y).getBrightness() > 0.8f && image.getPixelAt(px, y) != before.getPixelAt(px, y))
                    return true;
        return false;
    }
    // Save as through the save popup into a new bank, until the file is there.
    void SaveAs(const std::string& name, const std::string& bank)
    {
        const juce::Image before = Shot();
        Click(kSaveButton);
        ASSERT_TRUE(PumpUntil([&] { return !Same(Shot(), before, kPopupArea); })) << "waited 30 s for the save popup";
        ASSERT_NO_FATAL_FAILURE(TypeInto(kNameField, name));
        ASSERT_NO_FATAL_FAILURE(TypeInto(kDesignerField, "Tester"));
        ASSERT_NO_FATAL_FAILURE(TypeInto(kBankField, bank));
        Click(kOkButton);
        ASSERT_TRUE(PumpUntil([&] { return !FindSaved(name, bank).empty(); }))
            << "waited 30 s for the preset file in " << bank;
    }
    juce::Image Shot() const
    {
        return x.Snapshot(window->GetWindow(), window->GetWindow().getWidth(), window->GetWindow().getHeight());
    }
    static bool Same(const juce::Image& a, const juce::Image& b, const juce::Rectangle<int>& area)
    {
        for (int py = area.getY(); py < area.getBottom(); py += 4)
            for (int px = area.getX(); px < area.getRight(); px += 4)
                if (a.getPixelAt(px, py) != b.getPixelAt(px, py))
                    return false;
        return true;
    }
    // The saved preset's file, looked for below the bundle's and the
    // program data's folders; empty while there is none.
    fs::path FindSaved(const std::string& name = "Saved Tone", const std::string& bank = "Fresh Bank") const
    {
        for (const fs::path& root : {fs::path(bundle), fs::path(programData)}) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
                 it.increment(error))
                if (it->path().filename() == name && it->path().parent_path().filename() == bank &&
                    fs::is_regular_file(it->path()))
                    return it->path();
        }
        return {};
    }
    // Asks the console until its reply is good or 30 s of wall time have
    // passed; answers the last reply.
    std::string AskUntil(const std::string& line, const std::function<bool(const std::string&)>& good)
    {
        std::string reply;
        PumpUntil([&] {
            reply = testhost::AskConsole(client, line);
            return good(reply);
        });
        return reply;
    }
    // Whether the preset file at `path` says the preset is liked.
    static bool FileSaysLiked(const fs::path& path)
    {
        Korvane::JuceKorvaneLib::PresetDataId id;
        return !path.empty() && Korvane::JuceKorvaneLib::PresetData::ReadPresetId(path, id, 0) && id.mIsFavorite;
    }

    testhost::XClient x;
    testhost::JuceHost host;
    std::string programData;
    std::string bundle;
    fs::path log;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* parameter = nullptr;
    std::unique_ptr<EditorWindow> window;
    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"presettoolbar-test", nullptr};
};

TEST_F(PresetToolbarEditor, SaveAsIntoANewBankThroughTheToolbarThenLikeAndReloadIt)
{
    parameter->setValueNotifyingHost(kSavedValue);
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    testhost::PumpMessages(500);

    // The preset the instance starts with has no bank: Save asks for one.
    const juce::Image before = Shot();
    const uint32_t heartOff = x.PixelAt(window->GetWindow(), kHeart.x - 9, kHeart.y);
    Click(kSaveButton);
    const bool opened = PumpUntil([&] { return !Same(Shot(), before, kPopupArea); });
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_presettoolbar_popup.png");
    ASSERT_TRUE(opened) << "waited 30 s for the save popup";
    ASSERT_NO_FATAL_FAILURE(TypeInto(kNameField, "Saved Tone"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(kDesignerField, "Tester"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(kBankField, "Fresh Bank"));
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_presettoolbar_saveas.png");
    Click(kOkButton);
    const bool saved = PumpUntil([&] { return !FindSaved().empty(); });
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_presettoolbar_saved.png");
    ASSERT_TRUE(saved) << "waited 30 s for the preset file in the new bank";

    // The database lists it in its bank.
    const std::string listed = AskUntil("list_presets user \"Fresh Bank\"", [](const std::string& reply) {
        return reply.find("Saved Tone") != std::string::npos;
    });
    EXPECT_NE(listed.find("Saved Tone"), std::string::npos) << listed;
    EXPECT_EQ(testhost::AskConsole(client, "get_preset"), "Saved Tone\nFresh Bank");

    // Liked with the heart (its file says so), then another value, then the
    // saved preset again.
    Click(kHeart);
    ASSERT_TRUE(PumpUntil([&] { return FileSaysLiked(FindSaved()); })) << "waited 30 s for the heart's like in "
                                                                         << FindSaved();
    parameter->setValueNotifyingHost(kOtherValue);
    ASSERT_TRUE(PumpUntil([&] { return std::abs(parameter->getValue() - kOtherValue) < 1e-4f; }))
        << "waited 30 s for the host to read the other value";
    // A repaint of the heart shows it liked only once the loaded file says so.
    EXPECT_EQ(AskUntil("load \"Saved Tone\" \"Fresh Bank\"", [](const std::string& r) { return r.empty(); }), "");
    EXPECT_TRUE(PumpUntil([&] { return std::abs(parameter->getValue() - kSavedValue) < 1e-4f; }))
        << "waited 30 s for the saved value; the host reads " << parameter->getValue();
    EXPECT_TRUE(PumpUntil([&] { return x.PixelAt(window->GetWindow(), kHeart.x - 9, kHeart.y) != heartOff; }))
        << "waited 30 s for the heart to show the reloaded preset liked";
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_presettoolbar_reloaded.png");
}

// A host that closes the editor while its settings menu is open, then the
// instance: the menu goes with the editor, and the instance's message thread
// ends although the menu ran a loop of its own on it.
TEST_F(PresetToolbarEditor, ClosingTheEditorWhileItsSettingsMenuIsOpenEndsTheMenuAndTheInstance)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    testhost::PumpMessages(500);

    const auto mapped = [&] {
        std::set<Window> ids;
        for (const auto& w : x.TopWindows())
            if (w.mapped && w.area.getWidth() > 20)
                ids.insert(w.id);
        return ids;
    };
    const std::set<Window> before = mapped();
    Click(kSettingsButton);
    ASSERT_TRUE(PumpUntil([&] { return mapped().size() > before.size(); })) << "waited 30 s for the settings menu";
    window.reset();
    EXPECT_TRUE(PumpUntil([&] { return mapped().size() < before.size(); }))
        << "waited 30 s for the menu to leave the screen";
    instance.reset();
    EXPECT_TRUE(PumpUntil([&] { return mapped().empty(); })) << "waited 30 s for every window to go";
}

// Through the toolbar's menu: the current preset exported into an archive in
// the save dialog, then the archive imported back in the open dialog; the
// preset, already in its bank, comes back in a bank of its own and the
// database lists it there.
TEST_F(PresetToolbarEditor, ExportThroughTheMenuThenImportIntoAnotherBank)
{
    // The dialogs start in the documents folder of a home of the test's own.
    const fs::path home = testhost::MakeTempFolder("presettoolbar-home");
    const fs::path documents = home / "Documents";
    fs::create_directories(documents);
    const char* previousHome = std::getenv("HOME");
    const std::string restoreHome = previousHome != nullptr ? previousHome : "";
    setenv("HOME", home.c_str(), 1);
    struct RestoreHome
    {
        std::string value;
        ~RestoreHome() { setenv("HOME", value.c_str(), 1); }
    } restore{restoreHome};

    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    testhost::PumpMessages(500);
    ASSERT_NO_FATAL_FAILURE(SaveAs("Export Me", "Out Bank"));

    // Settings > Export > Export Preset..., and the save dialog's proposed
    // name as it stands.
    // Each step waits for what it opens: on a busy machine menus and dialogs
    // take their time to show.
    ASSERT_TRUE(ClickToOpen(kSettingsButton)) << "no settings menu";
    const std::size_t withMenu = MappedWindows();
    x.MoveTo(x.ToScreen(window->GetWindow(), kExportItem.x, kExportItem.y));
    ASSERT_TRUE(PumpUntil([&] { return MappedWindows() > withMenu; })) << "waited 30 s for the Export submenu";
    testhost::PumpMessages(300);
    const juce::Image beforeSaveDialog = Screen();
    ASSERT_TRUE(ClickToOpenDialog(kExportPresetItem)) << "no save dialog";
    // The dialog is ready once its proposed name shows.
    ASSERT_TRUE(PumpUntil([&] { return ShowsNewText(kDialogFileName, beforeSaveDialog); }))
        << "waited 30 s for the dialog's proposed name";
    testhost::PumpMessages(300);
    Korvane::TestSupport::SaveArtefactPng(Screen(), "screens/testhost_presettoolbar_export_dialog.png");
    ASSERT_TRUE(x.PressKey("Return", nullptr));
    fs::path archive;
    const bool exported = PumpUntil([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(documents, error))
            if (entry.path().filename().string().rfind("Quirvel_Preset_Export Me_", 0) == 0 && entry.file_size() > 0)
                archive = entry.path();
        return !archive.empty();
    });
    Korvane::TestSupport::SaveArtefactPng(Screen(), "screens/testhost_presettoolbar_exported.png");
    ASSERT_TRUE(exported) << "waited 30 s for the archive in " << documents;

    // Settings > Import..., the archive chosen in the open dialog (the
    // only file of the folder it starts in).
    ASSERT_TRUE(ClickToOpen(kSettingsButton)) << "no settings menu";
    testhost::PumpMessages(300);
    const juce::Image beforeOpenDialog = Screen();
    ASSERT_TRUE(ClickToOpenDialog(kImportItem)) << "no open dialog";
    // The dialog lists the folder's files from a thread of its own.
    ASSERT_TRUE(PumpUntil([&] { return ShowsNewText(kFirstFileRowOfDialog, beforeOpenDialog); }))
        << "waited 30 s for the dialog to list the archive";
    testhost::PumpMessages(300);
    Click(kFirstFileOfDialog);
    Korvane::TestSupport::SaveArtefactPng(Screen(), "screens/testhost_presettoolbar_import_dialog.png");
    ASSERT_TRUE(x.PressKey("Return", nullptr));
    const std::string listed = AskUntil("list_presets user \"Out Bank_1\"", [](const std::string& reply) {
        return reply.find("Export Me") != std::string::npos;
    });
    testhost::PumpMessages(500);
    Korvane::TestSupport::SaveArtefactPng(Screen(), "screens/testhost_presettoolbar_imported.png");
    EXPECT_NE(listed.find("Export Me"), std::string::npos) << listed;
    // The bank it came from keeps its one preset.
    const std::string original = testhost::AskConsole(client, "list_presets user \"Out Bank\"");
    EXPECT_NE(original.find("Export Me"), std::string::npos) << original;
}

// The information panel on the Presets page renames the preset shown; the
// preset widgets of the editor are the real ones.
TEST_F(PresetToolbarEditor, TheInformationPanelRenamesThePresetShownAndTheBrowserWidgetsAreReal)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // The database's first scan takes the preset in; then it is loaded.
    std::string listed;
    EXPECT_TRUE(PumpUntil([&] {
        listed = testhost::AskConsole(client, "list_presets user \"Info Bank\"");
        return listed.find(kInfoPreset) != std::string::npos;
    })) << "waited 30 s for the database to list the preset";
    ASSERT_NE(listed.find(kInfoPreset), std::string::npos)
        << "listed: " << listed << "\nall: " << testhost::AskConsole(client, "list_presets") << "\nlog:\n"
        << ReadText(log);
    ASSERT_EQ(AskUntil("load \"Info Tone\" \"Info Bank\"", [](const std::string& r) { return r.empty(); }), "");
    ASSERT_TRUE(PumpUntil([&] { return testhost::AskConsole(client, "get_preset") == "Info Tone\nInfo Bank"; }))
        << "waited 30 s for the instance to load the preset";
    testhost::PumpMessages(500);

    // None of the preset widgets is stood in for.
    const std::string text = ReadText(log);
    ASSERT_FALSE(text.empty()) << "no GUI log";
    for (const char* element : {"qrv_toolbar", "preset-save-popup", "browsercombobox",
                                "smartfilledbanklist", "smartfilledbankimage", "preset-viewer"})
        EXPECT_EQ(text.find(std::string("'") + element + "' is not available yet"), std::string::npos) << element;

    // The Presets page: the panel shows the loaded preset; its name typed
    // over and confirmed renames the file, and the list follows.
    const juce::Image before = Shot();
    Click(kPresetsTab);
    const bool shown = PumpUntil([&] { return !Same(Shot(), before, kInfoPanel); });
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_presets_page.png");
    ASSERT_TRUE(shown) << "waited 30 s for the Presets page";
    ASSERT_NO_FATAL_FAILURE(TypeInto(kInfoNameField, kRenamed));
    ASSERT_TRUE(x.PressKey("Return", nullptr));
    const fs::path renamed = PresetsFolder() / "Quirvel V" / "User" / kInfoBank / kRenamed;
    // The new file is written first, the old one goes once the row follows.
    const fs::path old = PresetsFolder() / "Quirvel V" / "User" / kInfoBank / kInfoPreset;
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(renamed) && !fs::exists(old); }))
        << "waited 30 s for the renamed file (" << fs::exists(renamed) << ") and the old one gone ("
        << !fs::exists(old) << ")";
    const std::string after = AskUntil("list_presets user \"Info Bank\"", [](const std::string& reply) {
        return reply.find(kRenamed) != std::string::npos;
    });
    EXPECT_NE(after.find(kRenamed), std::string::npos) << after;
    EXPECT_EQ(after.find(kInfoPreset), std::string::npos) << after;
    testhost::PumpMessages(600);
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_presets_page_renamed.png");
}


// Every field of the save popup filled in as a musician does (the subtype a
// new one under a type picked in the selector's menu), confirmed with Ok;
// then the instance closed and another one opened on the same presets
// folder and database. The preset file, the database's row and the
// information panel hold every field, the artist among them.
TEST_F(PresetToolbarEditor, ASaveAsWithEveryFieldFilledKeepsThemInTheFileTheRowAndThePanelThroughAReopen)
{
    constexpr const char* kName = "Full Tone";
    constexpr const char* kBank = "Full Bank";
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    testhost::PumpMessages(500);
    const juce::Image before = Shot();
    Click(kSaveButton);
    ASSERT_TRUE(PumpUntil([&] { return !Same(Shot(), before, kPopupArea); })) << "waited 30 s for the save popup";
    ASSERT_NO_FATAL_FAILURE(TypeInto(kNameField, kName));
    ASSERT_NO_FATAL_FAILURE(TypeInto(kDesignerField, "Sam Vale"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(kArtistField, "Tester"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(kBankField, kBank));
    // The subtype field opens the types menu: the second type ("Keys"), its
    // submenu, and that submenu's last item (" + New") start a new subtype
    // under it, typed into the field.
    ASSERT_TRUE(ClickToOpen(kSubtypeField)) << "no types menu";
    for (const char* key : {"Down", "Down", "Right", "Up", "Return"}) {
        ASSERT_TRUE(x.PressKey(key, nullptr)) << key;
        testhost::PumpMessages(150);
    }
    ASSERT_NO_FATAL_FAILURE(TypeInto(kSubtypeField, "Glass Keys"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(kCommentField, "Warm and slow"));
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_presettoolbar_saveas_every_field.png");
    Click(kOkButton);
    ASSERT_TRUE(PumpUntil([&] { return !FindSaved(kName, kBank).empty(); }))
        << "waited 30 s for the preset file in " << kBank;

    const auto expectKept = [&](const char* when) {
        SCOPED_TRACE(when);
        Korvane::JuceKorvaneLib::PresetDataId id;
        ASSERT_TRUE(Korvane::JuceKorvaneLib::PresetData::ReadPresetId(FindSaved(kName, kBank), id, 0));
        EXPECT_EQ(id.mName, kName);
        EXPECT_EQ(id.mPack, kBank);
        EXPECT_EQ(id.mSoundDesigner, "Sam Vale");
        EXPECT_EQ(id.mArtist, "Tester");
        EXPECT_EQ(id.mType, "Keys");
        EXPECT_EQ(id.mSubtype, "Glass Keys");
        EXPECT_EQ(id.mComment, "Warm and slow");
        // The row, each key resolved in its table.
        Korvane::JuceKorvaneLib::Database db((PresetsFolder() / "db.db3").string());
        std::vector<std::string> rows;
        db.Execute("SELECT p.name, COALESCE(sd.name, ''), COALESCE(a.name, ''), COALESCE(t.name, ''), "
                   "COALESCE(st.name, ''), pi.comment FROM Preset_Id pi LEFT JOIN Packs p ON p.key_id = pi.pack "
                   "LEFT JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
                   "LEFT JOIN Artists a ON a.key_id = pi.artist LEFT JOIN Types_V2 t ON t.key_id = pi.type_v2 "
                   "LEFT JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 WHERE pi.name = ?",
                   {std::string(kName)}, [&](const Korvane::JuceKorvaneLib::Database::Row& row) {
                       std::string line;
                       for (int c = 0; c < row.ColumnCount(); ++c)
                           line += (c == 0 ? "" : "|") + row.GetText(c);
                       rows.push_back(line);
                       return true;
                   });
        EXPECT_EQ(rows, std::vector<std::string>{"Full Bank|Sam Vale|Tester|Keys|Glass Keys|Warm and slow"});
    };
    expectKept("saved");

    // Another instance on the same presets folder: its database lists the
    // preset, and the file and the row still hold every field.
    window.reset();
    instance.reset();
    testhost::PumpMessages(200);
    std::string error;
    instance = host.Create(bundle, 48000.0, 256, error);
    ASSERT_NE(instance, nullptr) << error;
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    const std::string listed = AskUntil("list_presets user \"Full Bank\"", [&](const std::string& reply) {
        return reply.find(kName) != std::string::npos;
    });
    ASSERT_NE(listed.find(kName), std::string::npos) << listed;
    expectKept("reopened");

    // The information panel: showing a preset without an artist, then the
    // saved one, whose artist the field shows.
    ASSERT_EQ(AskUntil("load \"Info Tone\" \"Info Bank\"", [](const std::string& r) { return r.empty(); }), "");
    ASSERT_TRUE(PumpUntil([&] { return testhost::AskConsole(client, "get_preset") == "Info Tone\nInfo Bank"; }));
    const juce::Image editor = Shot();
    Click(kPresetsTab);
    ASSERT_TRUE(PumpUntil([&] { return !Same(Shot(), editor, kInfoPanel); })) << "waited 30 s for the Presets page";
    testhost::PumpMessages(500);
    const juce::Image withoutArtist = Shot();
    ASSERT_EQ(AskUntil("load \"Full Tone\" \"Full Bank\"", [](const std::string& r) { return r.empty(); }), "");
    const auto differs = [](const juce::Image& a, const juce::Image& b, const juce::Rectangle<int>& area) {
        for (int py = area.getY(); py < area.getBottom(); ++py)
            for (int px = area.getX(); px < area.getRight(); ++px)
                if (a.getPixelAt(px, py) != b.getPixelAt(px, py))
                    return true;
        return false;
    };
    EXPECT_TRUE(PumpUntil([&] { return differs(Shot(), withoutArtist, kInfoNameArea); }))
        << "waited 30 s for the panel to show the saved preset";
    testhost::PumpMessages(300);
    const juce::Image shown = Shot();
    Korvane::TestSupport::SaveArtefactPng(withoutArtist, "screens/testhost_presets_panel_no_artist.png");
    Korvane::TestSupport::SaveArtefactPng(shown, "screens/testhost_presets_panel_artist.png");
    EXPECT_TRUE(differs(shown, withoutArtist, kInfoArtistArea)) << "the panel's Artist field shows nothing";
}

}  // namespace
