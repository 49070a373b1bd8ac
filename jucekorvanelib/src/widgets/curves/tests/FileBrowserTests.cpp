// The mini file browser built by the real builder over real folders in a
// temporary folder, with the editor's text-input and message popups: the
// listed files and their order, stepping, choosing by name, the delete
// entry, "save as" with its replace question, the file chooser and the
// parameters of the controlled browser.
#include <filesystem>
#include <fstream>

#include "CurveTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/curves/MiniFileBrowser.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "testsupport/Artefacts.h"

namespace CurveTest {
namespace {

namespace stdfs = std::filesystem;
using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::MiniFileBrowser;
using Korvane::JuceKorvaneLib::MiniFileBrowserControlled;
using Korvane::JuceKorvaneLib::TextInputPopup;
using Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner;

// The popups stand in the same build as the browser. Their children are named after the popup's
// own title, and the tests reach the popups by title through Input and Message.
const char* const kPopups = R"(<message-popup title="MessagePopup" x="100" y="50" w="300" h="200">
        <smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="MessagePopup Message" x="10" y="50" w="280" h="50"/>
        <ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 2" x="110" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 3" x="200" y="150" w="80" h="30"/>
      </message-popup>
      <text-input-popup title="TextInputPopup" x="100" y="50" w="300" h="160">
        <smartcomponent title="TextInputPopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="TextInputPopup Message" x="10" y="40" w="280" h="30"/>
        <textbox title="TextInputPopup Text Entry" x="10" y="80" w="280" h="30" editable="1"/>
        <ibutton title="TextInputPopup Buttons 1" x="20" y="120" w="80" h="30"/>
        <ibutton title="TextInputPopup Buttons 2" x="110" y="120" w="80" h="30"/>
      </text-input-popup>)";

// Sends a press and a release at the same spot near the top-left corner, so a button sees a whole
// click.
void Click(SmartComponent& c)
{
    const juce::MouseEvent e = WidgetTest::MouseAt(c, 2, 2);
    c.mouseDown(e);
    c.mouseUp(e);
}

class FileBrowserTest : public CurveFixture
{
protected:
    void SetUp() override
    {
        // The base class runs first because the paths below are taken from its folder.
        CurveFixture::SetUp();
        factory = stdfs::path(folder->Path()) / "factory";
        user = stdfs::path(folder->Path()) / "user";
        // Both folders must exist before a build, since the browser refuses a folder that is
        // missing.
        stdfs::create_directories(factory);
        stdfs::create_directories(user);
    }
    // Missing parent folders are made on the way, so a file in "sub" needs no preparation. The
    // stream is a temporary that closes at the end of its statement, so the file is complete when
    // the browser looks for it.
    void Touch(const stdfs::path& p)
    {
        stdfs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    // The browser over the read-only factory folder and the user folder.
    MiniFileBrowser* Make(const std::string& attributes = " extension=\".WAV\"", const std::string& options = {},
                          const std::string& params = {})
    {
        // The factory folder is listed first, which decides the order of the menu, of stepping and
        // of the search by name. Given options replace the four standard entries, while params are
        // added after them.
        const std::string xml = std::string(kPopups) +
                                "<mini_file_browser title=\"files\" x=\"10\" y=\"10\" w=\"200\" h=\"30\"" + attributes +
                                "><folder path=\"" + factory.string() + "\" is-read-only=\"1\"/><separator/><folder path=\"" +
                                user.string() + "\"/>" +
                                (options.empty() ? std::string("<save/><save_as/><delete/><open/>") : options) + params +
                                "</mini_file_browser>";
        // A refused build gives null without failing the test, as some tests expect the refusal
        // and then read Error().
        if (!BuildCurves(xml))
            return nullptr;
        auto* b = As<MiniFileBrowser>("files");
        if (b != nullptr)
            for (const char* s : {"FileNameChanged", "FileNameWithExtensionChanged", "FilePathChanged", "SaveFile"})
                WidgetTest::Watch(*b, s, journal);
        return b;
    }
    // Opens the menu: its item texts (separators as "-"), answering the item
    // of text `choose`.
    std::vector<std::string> Menu(MiniFileBrowser& b, const std::string& choose = {})
    {
        std::vector<std::string> texts;
        // The runner stands in for the real menu while it is in scope and must answer during the
        // mouseDown below, because the texts are returned right after it. Its answer is the id of
        // the chosen item, or 0, as for a menu that was dismissed.
        ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            int chosen = 0;
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
                const auto& item = it.getItem();
                texts.push_back(item.isSeparator ? "-" : item.text.toStdString());
                // An empty choice matches no item, so the menu is only read.
                if (!choose.empty() && item.text.toStdString() == choose)
                    chosen = item.itemID;
            }
            return chosen;
        });
        b.mouseDown(Mouse(b, 5, 5));
        return texts;
    }
    // The path with forward slashes, as the browser reports it. This hides the P(int) of the base
    // class, which is why the tests here reach parameters through values.
    std::string P(const stdfs::path& p) const { return p.generic_string(); }
    TextInputPopup* Input() { return As<TextInputPopup>("TextInputPopup"); }
    MessagePopup* Message() { return As<MessagePopup>("MessagePopup"); }
    int Saves() const
    {
        // The search from position 0 only accepts lines that begin with "SaveFile", so the name
        // and path signals are not counted.
        return static_cast<int>(
            std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l.rfind("SaveFile", 0) == 0; }));
    }

    stdfs::path factory, user;
    std::vector<std::string> journal;
};

TEST_F(FileBrowserTest, TheExtensionListChoosesTheFilesAndDefaultComesFirstInItsFolder)
{
    Touch(factory / "Kick.wav");
    Touch(factory / "notes.txt");
    Touch(factory / "sub" / "Deep.wav");
    Touch(user / "A.wav");
    Touch(user / "Default.WAV");
    Touch(user / "B.aif");
    MiniFileBrowser* b = Make();
    ASSERT_NE(b, nullptr) << Error();
    // The list is kept in lower case and compared without regard to case: "Default.WAV" is still
    // found below.
    EXPECT_EQ(b->GetExtensions(), (std::vector<std::string>{".wav"}));
    // The file in "sub" is not listed, as only files directly in a folder are. With no current
    // file, neither "Save" nor "Delete" is offered.
    EXPECT_EQ(Menu(*b), (std::vector<std::string>{"Kick", "-", "Default", "A", "Save as...", "Open..."}));

    // An empty extension lets every file through, so "notes" and "B" appear as well. The rebuild
    // replaces the root, so b must not be used from here on.
    MiniFileBrowser* all = Make(" extension=\"\"", "<open/>");
    ASSERT_NE(all, nullptr) << Error();
    EXPECT_EQ(Menu(*all), (std::vector<std::string>{"Kick", "notes", "-", "Default", "A", "B", "Open..."}));
}

TEST_F(FileBrowserTest, NextAndPreviousWrapAroundTheFilesOfAllFolders)
{
    Touch(factory / "Kick.wav");
    Touch(user / "A.wav");
    Touch(user / "Z.wav");
    MiniFileBrowser* b = Make();
    ASSERT_NE(b, nullptr) << Error();
    // Without a current file: "prev" takes the last, "next" the first.
    b->Invoke<void(const std::string&)>("SetFile", std::string("prev"));
    // The files form one ring in the order Kick, A, Z, with the factory folder first.
    EXPECT_EQ(b->GetCurrentFile(), P(user / "Z.wav"));
    // Z is the last file, so "next" wraps to Kick, and the "prev" after it wraps back to Z.
    b->Invoke<void(const std::string&)>("SetFile", std::string("next"));
    EXPECT_EQ(b->GetCurrentFile(), P(factory / "Kick.wav"));
    b->Invoke<void(const std::string&)>("SetFile", std::string("prev"));
    EXPECT_EQ(b->GetCurrentFile(), P(user / "Z.wav"));
    b->Invoke<void(const std::string&)>("SetFile", std::string("prev"));
    EXPECT_EQ(b->GetCurrentFile(), P(user / "A.wav"));
    // The name signal comes last and leaves out the extension.
    EXPECT_EQ(journal.back(), "FileNameChanged(A)");
    EXPECT_EQ(b->GetText(), "A");
}

TEST_F(FileBrowserTest, SetFileTakesTheFirstFolderHoldingTheName)
{
    Touch(user / "Kick.wav");
    MiniFileBrowser* b = Make();
    ASSERT_NE(b, nullptr) << Error();
    b->Invoke<void(const std::string&)>("SetFile", std::string("Kick.wav"));
    EXPECT_EQ(b->GetCurrentFile(), P(user / "Kick.wav"));
    // The file appears after the build and is still found, so the folders are searched at the
    // call. It now wins over the user's file because its folder is listed first.
    Touch(factory / "Kick.wav");
    journal.clear();
    b->Invoke<void(const std::string&)>("SetFile", std::string("Kick.wav"));
    EXPECT_EQ(b->GetCurrentFile(), P(factory / "Kick.wav"));
    // Listeners get the full path first, then the name with its extension, then the bare name.
    EXPECT_EQ(journal, (std::vector<std::string>{"FilePathChanged(" + P(factory / "Kick.wav") + ")",
                                                 "FileNameWithExtensionChanged(Kick.wav)", "FileNameChanged(Kick)"}));
    b->Invoke<void(const std::string&)>("SetFile", std::string("Snare.wav"));
    // A name that no folder holds leaves the current file as it was.
    EXPECT_EQ(b->GetCurrentFile(), P(factory / "Kick.wav"));
}

TEST_F(FileBrowserTest, TheDeleteEntryIsOfferedOnlyForAFileOfAWritableFolder)
{
    Touch(factory / "Kick.wav");
    Touch(user / "Mine.wav");
    Touch(user / "sub" / "Deep.wav");
    MiniFileBrowser* b = Make();
    ASSERT_NE(b, nullptr) << Error();
    struct Case
    {
        stdfs::path file;
        bool deletable;
    };
    // Deep.wav lies below the writable folder but not directly in it, so it cannot be deleted
    // either. Mine.wav has to come last: it is still the current file after the loop, and the
    // deletion below works on it.
    for (const Case& c : {Case{factory / "Kick.wav", false}, Case{user / "sub" / "Deep.wav", false},
                          Case{user / "Mine.wav", true}}) {
        SCOPED_TRACE(c.file.string());
        b->Invoke<void(const std::string&)>("SetFilePath", P(c.file));
        const std::vector<std::string> menu = Menu(*b);
        EXPECT_EQ(std::count(menu.begin(), menu.end(), "Delete"), c.deletable ? 1 : 0);
        EXPECT_EQ(std::count(menu.begin(), menu.end(), "Save"), 1);
    }
    // Deleting asks first; Ok removes the file and clears the current one.
    Menu(*b, "Delete");
    ASSERT_TRUE(Message()->isVisible());
    // The first button is the Ok of the question. It is held as another type, so it is cast to the
    // component that takes mouse events.
    Click(*dynamic_cast<SmartComponent*>(Message()->mButtons[0].button));
    EXPECT_FALSE(stdfs::exists(user / "Mine.wav"));
    EXPECT_EQ(b->GetCurrentFile(), "");
}

TEST_F(FileBrowserTest, SavingAsAnExistingNameAsksAndItsCancelWritesNothing)
{
    Touch(user / "My Sound.wav");
    MiniFileBrowser* b = Make(" extension=\".wav\" empty-selection-text=\"(none)\" bg-color=\"ff23262b\""
                              " text-color=\"ffe8e8e8\" fontsize=\"16\"");
    ASSERT_NE(b, nullptr) << Error();
    Menu(*b, "Save as...");
    ASSERT_TRUE(Input()->isVisible());
    // Names the preset rules refuse keep the popup open.
    EXPECT_FALSE(b->ConfirmSaveAs("", ".wav"));
    EXPECT_FALSE(b->ConfirmSaveAs(" lead", ".wav"));
    // An existing name is accepted too, but nothing is saved yet: the decision moves to the
    // message popup.
    EXPECT_TRUE(b->ConfirmSaveAs("My Sound", ".wav"));
    ASSERT_TRUE(Message()->isVisible());
    EXPECT_NE(Message()->mMessage->GetText().find("File 'My Sound' already exists. Do you want to replace it?"),
              std::string::npos);
    // The second button cancels, and both the journal and the current file must show no trace of
    // the attempt.
    Click(*dynamic_cast<SmartComponent*>(Message()->mButtons[1].button));
    EXPECT_EQ(Saves(), 0);
    EXPECT_EQ(b->GetCurrentFile(), "");

    EXPECT_TRUE(b->ConfirmSaveAs("My Sound", ".wav"));
    Click(*dynamic_cast<SmartComponent*>(Message()->mButtons[0].button));
    ASSERT_EQ(Saves(), 1);
    // The path is in the user folder, the only writable one. The save request is also the first
    // line of the journal, so listeners hear of it before any change of name.
    EXPECT_EQ(journal.front(), "SaveFile(" + P(user / "My Sound.wav") + ")");
    EXPECT_EQ(b->GetCurrentFile(), P(user / "My Sound.wav"));

    // A new name is saved at once.
    journal.clear();
    // No file of this name exists, so there is no question and the request is sent during the
    // call.
    EXPECT_TRUE(b->ConfirmSaveAs("Other", ".wav"));
    EXPECT_EQ(journal.front(), "SaveFile(" + P(user / "Other.wav") + ")");

    // "ResetFileName" shows the empty text; a save still asks for the path.
    journal.clear();
    b->Invoke<void()>("ResetFileName");
    EXPECT_EQ(b->GetText(), "(none)");
    Menu(*b, "Save");
    // The reset changed only the shown text; the path behind it is kept and used for the save.
    EXPECT_EQ(journal.back(), "SaveFile(" + P(user / "Other.wav") + ")");
    Korvane::TestSupport::PaintAndSave(*b, "widgets/mini_file_browser.png");
}

TEST_F(FileBrowserTest, ASaveAsOverReadOnlyFoldersOnlyOrAnUnknownChildFailsTheBuild)
{
    // Written out by hand because Make always adds the writable user folder, with which "Save as"
    // would be allowed.
    const std::string xml = std::string(kPopups) + "<mini_file_browser title=\"files\" w=\"200\" h=\"30\"><folder path=\"" +
                            factory.string() + "\" is-read-only=\"1\"/><save_as extension=\".wav\"/></mini_file_browser>";
    EXPECT_FALSE(BuildCurves(xml));
    EXPECT_NE(Error().find("[MiniFileBrowser] You're adding a SaveAs option but all folders are read only."),
              std::string::npos)
        << Error();
    // The unknown child goes in through the options, next to two valid folders, so it alone causes
    // the refusal.
    EXPECT_EQ(Make(" extension=\".wav\"", "<button title=\"x\"/>"), nullptr);
    EXPECT_NE(Error().find("MiniFileBrowser : invalid sub-node button"), std::string::npos) << Error();
    // The folder "none" was never created, and the element does not ask for it to be.
    const std::string missing = "<mini_file_browser title=\"files\" w=\"200\" h=\"30\"><folder path=\"" +
                                (factory / "none").string() + "\"/></mini_file_browser>";
    EXPECT_FALSE(BuildCurves(missing));
    EXPECT_NE(Error().find("doesn't exist. Add create-if-doesnt-exist"), std::string::npos) << Error();
}

TEST_F(FileBrowserTest, OpenAsksTheChooserWithThePatternOfTheExtensions)
{
    // The two extensions are spelled differently, one with a star and capitals, and both must end
    // up in the form "*.ext" in lower case.
    MiniFileBrowser* b = Make(" extension=\".wav;*.AIF\"", "<open/>");
    ASSERT_NE(b, nullptr) << Error();
    std::string pattern;
    MiniFileBrowser::SetFileChooserRunner(
        [&](const std::string& title, const std::string& p, std::function<void(std::string)> done) {
            EXPECT_EQ(title, "Find a file");
            pattern = p;
            // Answers at once with a file outside both folders, which is still taken as the
            // current file.
            done("/elsewhere/Loop.wav");
        });
    Menu(*b, "Open...");
    // The runner is static and refers to the local pattern, so it is removed before the test ends.
    MiniFileBrowser::SetFileChooserRunner({});
    EXPECT_EQ(pattern, "*.wav;*.aif");
    EXPECT_EQ(b->GetCurrentFile(), "/elsewhere/Loop.wav");
}

TEST_F(FileBrowserTest, TheControlledBrowserKeepsThePathAndTheNameInItsDataParameters)
{
    Touch(user / "Pad.wav");
    Param& path = AddData(20, "Path", {});
    // AddData without floats gives a size of 0, so the room for the text is set by hand.
    path.dataSize = 256;
    Param& name = AddData(21, "Name", {});
    name.dataSize = 64;
    MiniFileBrowser* b = Make(" extension=\".wav\" empty-selection-text=\"(none)\"", "<save/>",
                              "<multiple_params param=\"Path\" title=\"file-path\"/>"
                              "<multiple_params param=\"Name\" title=\"file-name\"/>");
    ASSERT_NE(b, nullptr) << Error();
    // The later step needs UpdateViewFromModel, which is called through the controlled class.
    auto* controlled = dynamic_cast<MiniFileBrowserControlled*>(b);
    ASSERT_NE(controlled, nullptr);
    b->Invoke<void(const std::string&)>("SetFile", std::string("Pad.wav"));
    // Reading through c_str stops at the first null, so bytes after the text do not matter.
    EXPECT_EQ(std::string(values[20].data.c_str()), P(user / "Pad.wav"));
    EXPECT_EQ(std::string(values[21].data.c_str()), "Pad");
    EXPECT_EQ(b->GetCurrentFile(), P(user / "Pad.wav"));
    EXPECT_EQ(b->GetText(), "Pad");
    // An empty name from the model shows the empty-selection text.
    values[21].data.clear();
    // The test changes the data behind the widget's back, so it has to report the change itself.
    controlled->UpdateViewFromModel(21);
    EXPECT_EQ(b->GetText(), "(none)");
    // A path that is no data parameter is refused at build.
    Add(22, "Level");
    // "Level" was made by Add and holds a plain value, so it cannot store a path and the build is
    // refused.
    EXPECT_EQ(Make(" extension=\".wav\"", "<save/>", "<multiple_params param=\"Level\" title=\"file-path\"/>"), nullptr);
    EXPECT_NE(Error().find("MiniFileBrowser : file path param must be a data."), std::string::npos) << Error();
}

}  // namespace
}  // namespace CurveTest
