// The toolbar's MIDI configuration menu in a GUI built by the real builder,
// with its save dialog, the message popup and the editor's file dialogs:
// saving under a typed name (asking before a user configuration is
// replaced), deleting after the popup's answer, importing and exporting
// through the file dialog, and the signals that follow the controller
// configuration.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/midiconfig/KorvaneToolbarMidiConfig.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "testsupport/Artefacts.h"

namespace {

namespace fs = std::filesystem;
using namespace BuilderTest;
using Korvane::JuceKorvaneLib::BasicMidiAssignmentManager;
using Korvane::JuceKorvaneLib::FileChooserRequest;
using Korvane::JuceKorvaneLib::IFileChooser;
using Korvane::JuceKorvaneLib::KorvaneToolbarMidiConfig;
using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::MidiConfigPaths;
using Korvane::JuceKorvaneLib::TextBox;

// The titles must equal the name constants of KorvaneToolbarMidiConfig, because the widget finds
// its button, label and dialog parts by name. The save dialog starts hidden, so its visibility
// tells whether the menu opened it. Keep the line break and two spaces before the message-popup
// element: the last test searches for exactly that text to cut the save dialog out.
const char* const kGui = R"(<rootnode><components x="0" y="0" w="1000" h="600">
  <toolbar_midiconfig title="MidiConfig" x="10" y="10" w="260" h="24" extension="MIDI_EXTENSION">
    <button title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="60" h="24" text="MIDI" bg-color="0xFF3A4450" text-color="0xFFFFFFFF"/>
    <smartcomponent title="Toolbar_MidiConfig_ConfigName" x="64" y="0" w="190" h="24" text-color="0xFFE0E0E0"/>
  </toolbar_midiconfig>
  <smartcomponent title="MidiSavePopup" x="300" y="100" w="320" h="160" bg-color="0xFF202428" visible="0">
    <smartcomponent title="MidiConfig_Save Title" x="10" y="5" w="300" h="24" text="Save MIDI config" text-color="0xFFFFFFFF"/>
    <smartcomponent title="Save MidiConfig Name Label" x="10" y="32" w="300" h="20" text="Name:" text-color="0xFFB0B0B0"/>
    <textbox title="Save MidiConfig Name Editor" x="10" y="56" w="300" h="28" editable="1"/>
    <button title="MidiConfig Save Buttons Ok" x="10" y="120" w="90" h="28" text="Ok" bg-color="0xFF3A4450" text-color="0xFFFFFFFF"/>
    <button title="MidiConfig Save Buttons Cancel" x="110" y="120" w="90" h="28" text="Cancel" bg-color="0xFF3A4450" text-color="0xFFFFFFFF"/>
    <button title="MidiConfig Save Buttons Discard" x="210" y="120" w="90" h="28" text="Discard" bg-color="0xFF3A4450" text-color="0xFFFFFFFF"/>
  </smartcomponent>
  <message-popup title="MessagePopup" x="300" y="300" w="300" h="200">
    <smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>
    <smartcomponent title="MessagePopup Message" x="10" y="50" w="280" h="50"/>
    <ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30"/>
    <ibutton title="MessagePopup Buttons 2" x="110" y="150" w="80" h="30"/>
    <ibutton title="MessagePopup Buttons 3" x="200" y="150" w="80" h="30"/>
  </message-popup>
</components><constants><string name="MIDI_EXTENSION" value="kmidi"/></constants></rootnode>)";

// Answers every file dialog with `answer` and records what it was asked.
struct FileDialogs
{
    struct Asked
    {
        FileChooserRequest request;
        int flags;
    };
    // Refers to its FileDialogs instead of copying it, so a change of the answer between two menu
    // choices counts for the next dialog, and the FileDialogs must outlive every chooser made from
    // it.
    class Chooser : public IFileChooser
    {
    public:
        Chooser(FileDialogs& owner, FileChooserRequest request) : mOwner(owner), mRequest(std::move(request)) {}
        void Launch(int flags, std::function<void(const std::vector<std::string>&)> done) override
        {
            // Records first and answers inside the call, so an import or export is finished when
            // Launch returns and a test can check its result at once. An empty answer becomes an
            // empty list, which stands for a cancelled dialog.
            mOwner.asked.push_back({mRequest, flags});
            done(mOwner.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{mOwner.answer});
        }

    private:
        FileDialogs& mOwner;
        FileChooserRequest mRequest;
    };
    // The factory keeps the address of this object, so the object must stay where it was made. As
    // the last member it is also destroyed first, before the answer and the records that its
    // choosers use.
    FileDialogs()
        : factory([this](const FileChooserRequest& r) { return std::make_unique<Chooser>(*this, r); })
    {
    }
    std::string answer;
    std::vector<Asked> asked;
    Korvane::JuceKorvaneLib::ScopedFileChooserFactory factory;
};

class ToolbarDialogTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since the lines below use its folder and replace its builder and
        // root.
        BuilderFixture::SetUp();
        files = fs::path(folder->Path("midi"));
        fs::create_directories(files / "resources");
        fs::create_directories(files / "tmp");
        paths.factoryPreferences = (files / "resources" / "plugin.prefmidi.xml").string();
        paths.userPreferences = (files / "tmp" / "plugin.prefmidi.xml").string();
        paths.userControllers = (files / "tmp" / "controllers.prefmidi.xml").string();
        // "Generic" has a single assignment, controller 1 to parameter 3 on channel 0, and
        // "Tastrel" has none, which the republishing test counts on. The stream is a temporary: it
        // is closed at the end of this statement, so the file is complete before Start reads it.
        std::ofstream(paths.factoryPreferences)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>"
               "<midiconfig name=\"Generic\"><assignment controller=\"1\" paramid=\"3\" channel=\"0\"/></midiconfig>"
               "<midiconfig name=\"Tastrel\"/></rootnode>\n";
        // The manager is loaded before the builder receives it, so a toolbar built later finds
        // "Generic" already selected.
        Start(manager);
        // The old builder is dropped before the root is replaced, so it never outlasts the
        // component it was working on. The new one also gets the manager, which the toolbar
        // element asks its builder for.
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 600);
        builder = std::make_unique<TestBuilder>(&macros, root.get(), 0, &manager);
    }
    // Brings a manager to the common starting state: preferences read from the fixture's paths and
    // the factory configuration "Generic" selected. The true in the name pair marks a factory
    // configuration, false a user one. A test also starts a second manager with it, to read what
    // the first one stored.
    void Start(BasicMidiAssignmentManager& m)
    {
        m.SetPaths(paths);
        ASSERT_TRUE(m.LoadPreferences(true));
        m.SetCurrentMidiConfigName({"Generic", true});
    }
    // This accessor and the ones below look the component up by title on each call and use the
    // result unchecked, so they are valid only after a successful Build.
    KorvaneToolbarMidiConfig& Toolbar() const { return *dynamic_cast<KorvaneToolbarMidiConfig*>(Comp("MidiConfig")); }
    TextBox& Editor() const { return *dynamic_cast<TextBox*>(Comp("Save MidiConfig Name Editor")); }
    MessagePopup& Popup() const { return *dynamic_cast<MessagePopup*>(Comp("MessagePopup")); }
    std::string Text(const std::string& name) const { return Comp(name)->GetText(); }
    // The message popup's button with that text.
    void Press(const std::string& text)
    {
        // The button is found by its text, not its position, so a test need not know which of the
        // three places an answer takes. Hidden buttons are skipped even if their text fits.
        for (int i = 1; i <= 3; ++i)
        {
            SmartComponent* button = Comp("MessagePopup Buttons " + std::to_string(i));
            if (button != nullptr && button->isVisible() && button->GetText() == text)
            {
                Popup().onSmartComponentClicked(button);
                return;
            }
        }
        // This failure does not stop the test; the checks after Press still run and show what
        // state was left.
        ADD_FAILURE() << "no button " << text;
    }
    // Opens the real menu but answers it with the id of the item that has exactly this text, so
    // trailing spaces count, as in "Save Current Config As... ". When no item fits, the answer is
    // 0, the result JUCE gives for a menu closed without a choice. The runner is in place only
    // during this call.
    void Choose(const std::string& item)
    {
        Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
            [item](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
                for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                    if (it.getItem().text.toStdString() == item)
                        return it.getItem().itemID;
                return 0;
            });
        Toolbar().OpenMenu();
    }
    void TypeAndReturn(const std::string& name)
    {
        // The false keeps the editor from announcing the change to its listeners. Return is then
        // handed straight to the toolbar, so no keyboard focus or key event is needed.
        Editor().GetEditor().setText(name, false);
        Toolbar().textEditorReturnKeyPressed(Editor().GetEditor());
    }

    fs::path files;
    MidiConfigPaths paths;
    // A manager whose controller has an assignment parameter (none unless a
    // test gives one).
    struct Manager : BasicMidiAssignmentManager
    {
        int32_t assignmentParam = -1;
        int32_t GetAssignmentParamId() const override { return assignmentParam; }
    } manager;
};

// (parameter id, controller, channel) of each assignment record written.
std::vector<std::array<int32_t, 3>> Records(const std::vector<std::string>& writes)
{
    std::vector<std::array<int32_t, 3>> records;
    for (const std::string& bytes : writes)
    {
        // Only the first 12 of the 24 bytes are compared; the rest of a record is ignored. A write
        // of any other size stays in the list as {0, 0, 0}, so it shows up as a mismatch instead
        // of vanishing.
        std::array<int32_t, 3> r{};
        if (bytes.size() == 24)
            std::memcpy(r.data(), bytes.data(), sizeof r);
        records.push_back(r);
    }
    return records;
}

TEST_F(ToolbarDialogTest, SaveAsAsksForANameAndBeforeReplacingAUserConfiguration)
{
    ASSERT_TRUE(Build(kGui)) << Error();
    SmartComponent& dialog = *Comp("MidiSavePopup");
    Choose("Save Current Config As... ");
    EXPECT_TRUE(dialog.isVisible());
    // The dialog proposes the current configuration's name, and when it is opened from this menu
    // item it offers no Discard button.
    EXPECT_EQ(Editor().GetEditor().getText().toStdString(), "Generic");
    EXPECT_FALSE(Comp("MidiConfig Save Buttons Discard")->isVisible());
    EXPECT_EQ(Text("Save MidiConfig Name Label"), "Name:");
    Korvane::TestSupport::PaintAndSave(dialog, "widgets/toolbar_midiconfig_savedialog.png");

    // No name: the dialog stays and asks for one.
    TypeAndReturn("");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Text("Save MidiConfig Name Label"), "Please enter a name for this config");

    // A new name, or a factory configuration's name: saved at once.
    for (const char* name : {"Lead", "Generic"})
    {
        SCOPED_TRACE(name);
        Choose("Save Current Config As... ");
        // In the first round the dialog is still open and its label still asks for a name; opening
        // it again must bring the original label text back.
        EXPECT_EQ(Text("Save MidiConfig Name Label"), "Name:");
        TypeAndReturn(name);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(Popup().isVisible());
        EXPECT_EQ(manager.GetCurrentMidiConfigName(), name);
        // The false asks for the user configuration. For "Generic" this matters: the factory one
        // of that name existed before, and the saved one now stands beside it without any question
        // asked.
        EXPECT_TRUE(manager.ConfigExists({name, false}));
    }
    EXPECT_EQ(Text("Toolbar_MidiConfig_ConfigName"), "Generic");
    Korvane::TestSupport::PaintAndSave(Toolbar(), "widgets/toolbar_midiconfig.png");

    // A user configuration's name: the popup asks; Cancel keeps the dialog.
    manager.SetMIDICCAssigned(2, 74, 0, false);
    Choose("Save Current Config As... ");
    TypeAndReturn("Lead");
    // An assertion, because the following presses make sense only while the popup is open.
    ASSERT_TRUE(Popup().isVisible());
    EXPECT_EQ(Popup().mTitle->GetText(), "Save Current Config As... ");
    EXPECT_EQ(Popup().mMessage->GetText(), "This config name is already in use. Overwrite ?");
    Press("Cancel");
    EXPECT_TRUE(dialog.isVisible());
    // Controller 74 was assigned only in the working copy, so its presence in the stored "Lead"
    // tells whether that configuration was replaced: absent after Cancel, present after Overwrite.
    EXPECT_FALSE(manager.GetConfig({"Lead", false}).HasCCEntry(74, 0));
    // Cancelling the question left the typed name in the editor, so Return alone asks the same
    // question again.
    Toolbar().textEditorReturnKeyPressed(Editor().GetEditor());
    Press("Overwrite");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Lead");

    // The files hold it: another instance on the same folder reads it.
    BasicMidiAssignmentManager other;
    Start(other);
    ASSERT_TRUE(other.ConfigExists({"Lead", false}));
    EXPECT_TRUE(other.GetConfig({"Lead", false}).HasCCEntry(74, 0));

    // Cancel and Escape close the dialog and save nothing.
    Choose("Save Current Config As... ");
    Editor().GetEditor().setText("Never", false);
    // The click is delivered directly to the toolbar's listener method, without a mouse event.
    Toolbar().onSmartComponentClicked(Comp("MidiConfig Save Buttons Cancel"));
    EXPECT_FALSE(dialog.isVisible());
    Choose("Save Current Config As... ");
    Toolbar().textEditorEscapeKeyPressed(Editor().GetEditor());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(manager.ConfigExists({"Never", false}));
}

TEST_F(ToolbarDialogTest, DeletingAsksThroughTheMessagePopup)
{
    ASSERT_TRUE(Build(kGui)) << Error();
    // Saving also selects the new configuration, so the delete below concerns "Mine" and not the
    // factory "Generic".
    ASSERT_TRUE(Toolbar().SaveCurrentConfigAs("Mine"));
    Choose("Delete Current Config");
    ASSERT_TRUE(Popup().isVisible());
    EXPECT_EQ(Popup().mTitle->GetText(), "Delete Current Config");
    EXPECT_EQ(Popup().mMessage->GetText(), "Are you sure you want to delete this config?");
    // The same question is answered twice, first with Cancel and then with Ok, to show that the
    // answer alone decides and that asking deletes nothing.
    Press("Cancel");
    EXPECT_TRUE(manager.ConfigExists({"Mine", false}));
    Choose("Delete Current Config");
    Press("Ok");
    EXPECT_FALSE(manager.ConfigExists({"Mine", false}));
    EXPECT_FALSE(Popup().isVisible());
}

TEST_F(ToolbarDialogTest, ImportAndExportGoThroughTheFileDialogs)
{
    ASSERT_TRUE(Build(kGui)) << Error();
    ASSERT_TRUE(Toolbar().SaveCurrentConfigAs("My Setup"));
    FileDialogs dialogs;
    // The file name differs from the configuration's name "My Setup" on purpose, so that the
    // import can show which of the two names the file carries.
    const std::string target = (files / "Bass.kmidi").string();
    dialogs.answer = target;
    Choose("Export Current Config");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].request.title, "Export MIDI Configuration");
    // The extension of the GUI's string constant ends up in both places: "*.kmidi" as the filter
    // and "My Setup.kmidi" as the suggested file, built from the current configuration's name.
    EXPECT_EQ(dialogs.asked[0].request.filters, "*.kmidi");
    EXPECT_EQ(fs::path(dialogs.asked[0].request.start).filename().string(), "My Setup.kmidi");
    // The flags are a bit mask, so each one is tested on its own and further flags do not disturb
    // the test.
    EXPECT_NE(dialogs.asked[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_NE(dialogs.asked[0].flags & juce::FileBrowserComponent::saveMode, 0);
    ASSERT_TRUE(fs::exists(target));

    // The exported file names its configuration after itself; imported, it
    // is stored and selected.
    Choose("Import Config");
    // The answer is unchanged, so the import reads the very file that the export has just written.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].request.title, "Import MIDI Configuration File ");
    EXPECT_NE(dialogs.asked[1].flags & juce::FileBrowserComponent::openMode, 0);
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Bass");
    EXPECT_TRUE(manager.ConfigExists({"Bass", false}));

    // A cancelled dialog imports nothing.
    dialogs.answer.clear();
    Choose("Import Config");
    // The dialog was opened a third time, so it is the empty answer, and not a missing request,
    // that keeps the import from happening.
    EXPECT_EQ(dialogs.asked.size(), 3u);
    // "Bass" is already stored from the first import, so the test looks for a second copy under a
    // numbered name instead.
    EXPECT_FALSE(manager.ConfigExists({"Bass_1", false}));
}

TEST_F(ToolbarDialogTest, TheSignalsFollowTheControllerConfiguration)
{
    ASSERT_TRUE(Build(kGui)) << Error();
    std::vector<std::string> journal;
    // The journal gets one line per emission, such as "ShowHideFader(1)". Both signals write to
    // the same journal, so the order between them is checked too.
    WidgetTest::Watch(Toolbar(), "ShowHideFader", journal);
    WidgetTest::Watch(Toolbar(), "ShowHideMidiAssign", journal);
    struct Case
    {
        const char* controller;
        std::vector<std::string> lines;
    };
    // The fader is hidden for "Pocklet" and "Pocklet mkII" but shown for "Pocklet 3", so a test of
    // the name's beginning would not be enough. The assignment view is hidden for "Quirvel" alone.
    const Case cases[] = {
        {"Tastrel mk3", {"ShowHideFader(1)", "ShowHideMidiAssign(1)"}},
        {"Pocklet", {"ShowHideFader(0)", "ShowHideMidiAssign(1)"}},
        {"Pocklet mkII", {"ShowHideFader(0)", "ShowHideMidiAssign(1)"}},
        {"Pocklet 3", {"ShowHideFader(1)", "ShowHideMidiAssign(1)"}},
        {"Quirvel", {"ShowHideFader(1)", "ShowHideMidiAssign(0)"}},
    };
    // All the configurations are stored as factory ones before the first is chosen, so the second
    // loop changes nothing but the fallback name.
    for (const Case& c : cases)
    {
        Korvane::JuceKorvaneLib::MidiAssignmentConfig record;
        record.SetName(c.controller, true);
        manager.AddOrReplaceConfig({c.controller, true}, record, true);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.controller);
        // The watchers stay connected over all cases, so the lines of the previous one have to go
        // first.
        journal.clear();
        // The notification arrives within this call, which is why the journal can be compared
        // right after it.
        manager.SetCurrentFallbackMidiConfigName(c.controller);
        EXPECT_EQ(journal, c.lines);
    }
}

// The maker's controllers of the supported table, in table order.
const std::vector<std::string> kMakers = {"Generic MIDI Controller", "Quirvel", "Tastrel mk3", "Tastrel mkII",
                                          "Tastrel", "Tastrel Essential mk3", "Tastrel Essential", "Pocklet 3",
                                          "Pocklet mkII", "Pocklet", "Nibdeck"};

TEST_F(ToolbarDialogTest, TheControllerComboboxListsTheMakersControllersFirstAndChoosesTheirConfiguration)
{
    // Two other keyboards and the makers' controllers shuffled.
    const std::vector<std::string> items = {"Other Keys", "Pocklet", "Tastrel mk3", "Generic MIDI Controller",
                                            "Nibdeck", "Quirvel", "Tastrel mkII", "Tastrel", "Second Keys",
                                            "Tastrel Essential mk3", "Tastrel Essential", "Pocklet 3",
                                            "Pocklet mkII"};
    // The result holds indices into the given list, not names. Here "Generic MIDI Controller" is
    // item 3, "Quirvel" item 5 and "Tastrel mk3" item 2, so it begins 3, 5, 2 and ends with 0 and
    // 8, the two other keyboards.
    const std::vector<int32_t> order = KorvaneToolbarMidiConfig::ControllerOrder(items);
    std::vector<std::string> shown;
    for (int32_t i : order)
        shown.push_back(items[static_cast<std::size_t>(i)]);
    std::vector<std::string> expected = kMakers;
    expected.push_back("Other Keys");
    expected.push_back("Second Keys");
    EXPECT_EQ(shown, expected);
    // A maker's controller that the product does not drive is left out; the
    // others keep their order.
    std::vector<std::string> lacking = items;
    // Removing item 4 moves the later ones down by one, "Quirvel" from 5 to 4, so the new order
    // must be applied to the shortened list and not to the full one.
    lacking.erase(std::find(lacking.begin(), lacking.end(), "Nibdeck"));
    std::vector<std::string> shownLacking;
    for (int32_t i : KorvaneToolbarMidiConfig::ControllerOrder(lacking))
        shownLacking.push_back(lacking[static_cast<std::size_t>(i)]);
    std::vector<std::string> expectedLacking = expected;
    expectedLacking.erase(std::find(expectedLacking.begin(), expectedLacking.end(), "Nibdeck"));
    EXPECT_EQ(shownLacking, expectedLacking);

    // Choosing a controller in the settings selects its configuration.
    builder->AddParam(9, "MidiController", items, 0.0f);
    // A copy is extended, so the other tests keep a GUI without the combobox. The parameter is
    // added before Build, because the combobox refers to it by name.
    std::string gui = kGui;
    gui.insert(gui.find("</components>"), "<combobox title=\"Midi_Settings_Select_MidiController\" "
                                          "param=\"MidiController\" x=\"700\" y=\"10\" w=\"160\" h=\"20\"/>");
    ASSERT_TRUE(Build(gui)) << Error();
    const auto index = std::find(items.begin(), items.end(), "Tastrel mk3") - items.begin();
    // The parameter holds the choice as a fraction of the last index: item 2 of 13 gives 2 / 12,
    // about 0.167.
    builder->params[9].value = static_cast<float>(index) / static_cast<float>(items.size() - 1);
    // The click only opens the combobox's menu (and comes before the
    // choice): the item chosen there selects.
    const std::string before = manager.GetCurrentMidiConfigName();
    Toolbar().onSmartComponentClicked(Comp("Midi_Settings_Select_MidiController"));
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), before);
    // The signal is looked up by name and arrives as a pointer inside an any value. The cast must
    // name exactly the signal's type, otherwise it throws.
    DeclarativeUI::SignalSlotEntry chosen;
    ASSERT_TRUE(Comp("Midi_Settings_Select_MidiController")->GetSignal("ClickOnItem", chosen));
    (*boost::any_cast<boost::signals2::signal<void(int)>*>(chosen.mValue))(static_cast<int>(index));
    // The configuration need not bear the controller's full name: choosing "Tastrel mk3" selects
    // the factory configuration "Tastrel".
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Tastrel");
    EXPECT_TRUE(manager.GetMidiConfig(false).factory);
    EXPECT_EQ(Text("Toolbar_MidiConfig_ConfigName"), "Tastrel");
}

// Bound to the controller's assignment parameter, the menu hands it every
// assignment of the configuration it shows, and before it selects another
// one, the removal of each of them and the record that ends the removals.
TEST_F(ToolbarDialogTest, SelectingAConfigurationRepublishesItsAssignments)
{
    // The parameter is set up before Build, since the toolbar already writes the current
    // assignments while the GUI is being built. Its data size is the 24 bytes that Records expects
    // of each write.
    constexpr int kAssignmentParam = 20;
    manager.assignmentParam = kAssignmentParam;
    builder->AddParam(kAssignmentParam, "ParamIdMidiAssignmentChanged", {}, 0.0f);
    builder->params[kAssignmentParam].dataSize = 24;
    ASSERT_TRUE(Build(kGui)) << Error();
    std::vector<std::string>& writes = builder->params[kAssignmentParam].dataWrites;
    // "Generic" drives parameter 3 from controller 1 of channel 1.
    EXPECT_EQ(Records(writes), (std::vector<std::array<int32_t, 3>>{{3, 1, 0}}));
    // Cleared before each selection, so the comparison covers only the records of that one change.
    writes.clear();
    Toolbar().SelectConfig("Tastrel", true);
    // The removal keeps the parameter and channel and sets the controller to -1; the record of
    // three -1 closes the removals. Nothing follows, as "Tastrel" has no assignments.
    EXPECT_EQ(Records(writes), (std::vector<std::array<int32_t, 3>>{{3, -1, 0}, {-1, -1, -1}}));
    writes.clear();
    Toolbar().SelectConfig("Generic", true);
    // There is nothing to remove this time, yet the closing record is still sent, and it comes
    // before the new assignment.
    EXPECT_EQ(Records(writes), (std::vector<std::array<int32_t, 3>>{{-1, -1, -1}, {3, 1, 0}}));
}

TEST_F(ToolbarDialogTest, WithoutTheSaveDialogTheBuildFails)
{
    std::string gui = kGui;
    const std::size_t from = gui.find("<smartcomponent title=\"MidiSavePopup\"");
    // The components inside the dialog are self-closing, so the closing tag in front of the popup
    // is the dialog's own.
    const std::size_t to = gui.find("</smartcomponent>\n  <message-popup");
    // Both positions must be found before the erase, which would otherwise calculate with npos.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The length of the closing tag is added so that it goes too. The XML stays well formed, and
    // the build fails for the missing component and not for a parse error.
    gui.erase(from, to + std::string("</smartcomponent>").size() - from);
    EXPECT_FALSE(Build(gui));
    EXPECT_NE(Error().find("Mandatory component MidiSavePopup not found."), std::string::npos) << Error();
}

}  // namespace
