// The save popup built from a fixture GUI description by the real builder,
// over a preset manager whose browser controller reads a real preset
// database in a temporary folder; the overwrite questions are answered in
// the shared message popup.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <boost/signals2.hpp>
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/dialogs/BrowserCombobox.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/presetsave/NewBankPopup.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/presetsave/PresetSavePopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest::PresetSave {
namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::BasicPresetManager;
using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::PresetBrowserController;
using Korvane::JuceKorvaneLib::PresetData;
using Korvane::JuceKorvaneLib::PresetDataId;
using Korvane::JuceKorvaneLib::PresetDatabaseIndex;
using Korvane::JuceKorvaneLib::PresetSavePopup;
using Korvane::JuceKorvaneLib::SavePopupListener;
using Korvane::JuceKorvaneLib::SmartFilledComponent;
using Korvane::JuceKorvaneLib::TextBox;

// The sound-design mode is a plain flag here, so one test can go through both modes without a
// second manager. The tables set it before calling Open, because the bank that Open proposes
// depends on it.
struct DesignerManager : BasicPresetManager
{
    bool IsSoundDesignMode() override { return soundDesign; }
    bool soundDesign = false;
};

// Keeps what the popup reports instead of saving anything. The two vectors grow together, so entry
// i of both comes from the same call. Since nothing is written, a name that was free before a save
// is still free after it.
struct RecordingListener : SavePopupListener
{
    void PopupSaveOk(const PresetDataId& id, bool fromPopup) override
    {
        saved.push_back(id);
        fromPopups.push_back(fromPopup);
    }
    void PopupClosed() override { ++closed; }
    std::vector<PresetDataId> saved;
    std::vector<bool> fromPopups;
    int closed = 0;
};

// The title gets the popup's prefix: "Save Artist Name Editor" becomes "PresetSavePopup Save
// Artist Name Editor". The text is pasted into the XML without escaping, so a title must not hold
// quotes, ampersands or angle brackets.
std::string Box(const std::string& title, int y)
{
    return "<textbox title=\"PresetSavePopup " + title + "\" x=\"120\" y=\"" + std::to_string(y) +
           "\" w=\"260\" h=\"26\" editable=\"1\" bg-color=\"ff30303a\" text-color=\"ffffffff\"/>";
}

std::string Label(const std::string& text, int y)
{
    return "<smartcomponent title=\"label " + text + "\" x=\"10\" y=\"" + std::to_string(y) +
           "\" w=\"100\" h=\"26\" text=\"" + text + "\" text-color=\"ffb0b0b8\"/>";
}

// The item type follows from the title: "Save Pack Selector" contains "Pack" and lists Packs,
// while any other title, such as "Save Type Selector", lists Types. The inner field is a child of
// the selector and its title has no popup prefix.
std::string Selector(const std::string& title, int y)
{
    return "<browsercombobox title=\"PresetSavePopup " + title + "\" x=\"120\" y=\"" + std::to_string(y) +
           "\" w=\"260\" h=\"26\" item-type=\"" + (title.find("Pack") != std::string::npos ? "Packs" : "Types") +
           "\"><textbox title=\"" + title + " text\" x=\"0\" y=\"0\" w=\"260\" h=\"26\" "
           "editable=\"1\" bg-color=\"ff30303a\" text-color=\"ffffffff\"/></browsercombobox>";
}

// With `lists`, the Styles and Genres lists of characteristics (no third).
std::string Gui(bool lists = false, const std::string& popupAttributes = "")
{
    // With lists the popup is 980 wide at x 10 inside an editor of 1000; without them it is 400
    // wide at x 50 inside one of 500. The extra attributes are spliced into the opening tag as
    // they are, so they must be complete name and value pairs.
    std::string popup =
        "<preset-save-popup title=\"PresetSavePopup\" x=\"" + std::string(lists ? "10" : "50") + "\" y=\"20\" w=\"" + std::string(lists ? "980" : "400") +
        "\" h=\"330\" bg-color=\"ff202028\" " + popupAttributes + ">"
        "<smartcomponent title=\"PresetSavePopup Toolbar_Save Title\" x=\"10\" y=\"5\" w=\"380\" h=\"30\" "
        "text-color=\"ffffffff\" text-fontsize=\"18\"/>";
    popup += Label("Name", 45) + Box("Save Preset Name Editor", 45);
    popup += Label("Designer", 80) + Box("Save Author Name Editor", 80);
    popup += Label("Artist", 115) + Box("Save Artist Name Editor", 115);
    popup += Label("Bank", 150) + Selector("Save Pack Selector", 150);
    popup += Label("Subtype", 185) + Selector("Save Type Selector", 185);
    popup += Label("Comment", 220) + Box("Save Comment Name Editor", 220);
    // The category ends the title of its list. Both lists are 280 wide, so they cover 400 to 680
    // and 690 to 970 and stay inside the popup's 980. No list is made for Characteristics, which
    // lets a test see what happens to a category without one.
    if (lists)
        for (const auto& [category, x] : {std::pair<std::string, int>{"Styles", 400}, {"Genres", 690}})
            popup += "<smartfilledcomponent title=\"PresetSavePopup Save Viewer Characteristics " + category +
                     "\" x=\"" + std::to_string(x) + "\" y=\"5\" w=\"280\" h=\"320\" item-h=\"20\" padding=\"2\" "
                     "elem-by-row=\"3\" item-bg-color=\"ff30303a\" item-active-color=\"ff3070c0\" "
                     "text-color=\"ffc8c8d0\" text-color-active=\"ffffffff\" text-fontsize=\"11\"/>";
    popup += "<ibutton title=\"PresetSavePopup Save Buttons Cancel\" x=\"120\" y=\"280\" w=\"120\" h=\"30\" "
             "text=\"Cancel\" bg-color=\"ff404048\" text-color=\"ffffffff\"/>"
             "<ibutton title=\"PresetSavePopup Save Buttons Ok\" x=\"260\" y=\"280\" w=\"120\" h=\"30\" text=\"Ok\" "
             "bg-color=\"ff4060a0\" text-color=\"ffffffff\"/></preset-save-popup>";
    // The message popup is a sibling of the save popup under the editor, not its child. It has to
    // be in the same GUI because the overwrite questions and refusals are read and answered there.
    const std::string message =
        "<message-popup title=\"MessagePopup\" x=\"100\" y=\"100\" w=\"300\" h=\"200\">"
        "<smartcomponent title=\"MessagePopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
        "<smartcomponent title=\"MessagePopup Message\" x=\"10\" y=\"50\" w=\"280\" h=\"50\"/>"
        "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"150\" w=\"80\" h=\"30\"/>"
        "<ibutton title=\"MessagePopup Buttons 2\" x=\"110\" y=\"150\" w=\"80\" h=\"30\"/>"
        "<ibutton title=\"MessagePopup Buttons 3\" x=\"200\" y=\"150\" w=\"80\" h=\"30\"/></message-popup>";
    return "<rootnode><components><smartcomponent title=\"editor\" w=\"" + std::string(lists ? "1000" : "500") +
           "\" h=\"380\" bg-color=\"ff101010\">" +
           popup + message + "</smartcomponent></components></rootnode>";
}

// Builds the default form for each test. The popup and message members are plain pointers found by
// title in the built GUI, so a test that builds another GUI must look up the components it uses
// again.
class PresetSavePopupTest : public BuilderFixture
{
protected:
    // The order matters: the index goes into the controller before the manager takes ownership of
    // it, and the manager is in the shared state before Build, because the popup is created during
    // Build from that shared state.
    void SetUp() override
    {
        BuilderFixture::SetUp();
        presetsRoot = folder->Path("presets");
        fs::create_directories(presetsRoot);
        // The controller keeps its location database and the index database as two files in the
        // temporary folder. It is given the address of the manager that will own it, so the
        // manager must not move afterwards.
        auto controller = std::make_unique<PresetBrowserController>((presetsRoot / "location.db3").string(), &manager);
        controller->SetPresetIndex(
            std::make_unique<PresetDatabaseIndex>(presetsRoot / "db.db3", std::vector<std::string>{"Quirvel V"}));
        manager.SetPresetBrowserController(std::move(controller));
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
        ASSERT_TRUE(Build(Gui())) << Error();
        popup = dynamic_cast<PresetSavePopup*>(Comp("PresetSavePopup"));
        ASSERT_NE(popup, nullptr);
        message = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
        ASSERT_NE(message, nullptr);
    }
    // The GUI is destroyed before the base class tears down. The manager and the listener, which
    // the popup was given by pointer, are members of the fixture and still exist at that point, as
    // googletest destroys the fixture after TearDown.
    void TearDown() override
    {
        builder.reset();
        BuilderFixture::TearDown();
    }

    // A preset of our instrument in the database and, when `file`, on disk.
    PresetDataId Stored(const std::string& name, const std::string& pack, bool factory, bool file = true)
    {
        // The row and the file share one identity, and the path is derived from that identity, so
        // the two agree on name and bank. Without `file` the row points to a path at which nothing
        // was written. The subtype stays empty, unlike in Source.
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = pack;
        data.mId.mIsFactory = factory;
        data.mId.mInstrumentId = 66;
        data.mId.mSoundDesigner = "Designer";
        data.mId.mType = "Bass";
        const fs::path path = Korvane::JuceKorvaneLib::GetPresetFilePath(data.mId, presetsRoot / "Quirvel V", factory);
        if (file)
            PresetData::WritePresetFile(path, data);
        manager.FindPresetBrowserController()->AddOrUpdatePreset(data.mId, path.string(), 1700000000);
        return data.mId;
    }

    // Gives an identity alone: no row and no file are made. A bank named here is therefore not in
    // the popup's list unless Stored put a preset into it.
    static PresetDataId Source(const std::string& name, const std::string& pack, bool factory = false)
    {
        PresetDataId id;
        id.mName = name;
        id.mPack = pack;
        id.mIsFactory = factory;
        id.mInstrumentId = 66;
        id.mSoundDesigner = "Designer";
        id.mType = "Bass";
        id.mSubtype = "Synth Bass";
        return id;
    }

    // Runs the message loop until `done` holds; false after 20 s.
    static bool DispatchUntil(const std::function<bool()>& done)
    {
        // The condition is tested before the clock, so one that already holds returns true without
        // running the loop. The loop then runs in slices of 10 ms, which lets focus changes arrive
        // as messages. The steady clock keeps a change of system time from moving the deadline.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        return true;
    }
    std::string PackText() const { return popup->GetPackSelector()->GetTextBox()->GetText(); }
    // Types as a user would: the old text is selected and replaced, and the new text passes
    // through the editor's input filter, if it has one. An empty text therefore clears the field.
    // The commit at the end makes the typed text the value that GetText returns.
    void Type(TextBox* box, const std::string& text)
    {
        box->SetEditMode(true);
        box->GetEditor().selectAll();
        box->GetEditor().insertTextAtCaret(juce::String::fromUTF8(text.c_str()));
        box->CommitEditorText();
    }

    DesignerManager manager;
    fs::path presetsRoot;
    PresetSavePopup* popup = nullptr;
    MessagePopup* message = nullptr;
    RecordingListener listener;
};

TEST_F(PresetSavePopupTest, OpeningProposesTheBankTitleAndSubtype)
{
    // Puts the bank Mine in the list of banks. Without this preset the cases that expect Mine
    // would fall back to User, as the one with Elsewhere does.
    Stored("Other", "Mine", false);
    struct Case
    {
        const char* label;
        PresetDataId source;
        bool soundDesign;
        int32_t part;
        std::string bank;
        std::string title;
        std::string subtype;
    };
    PresetDataId noSubtype = Source("Plain", "Mine");
    noSubtype.mSubtype.clear();
    // Part 2 of a multi of the preset-library host takes the name of its slot 1.
    PresetDataId multi = Source("P", "Mine");
    multi.mInstrumentId = 60;
    multi.mMode = PresetDataId::eMode_Multi;
    // The number in the title is one less than the part handed to Open: part 2 reads "Part 1".
    // Part 0 means the whole multi, which gets a title of its own in the cases below.
    const std::string partTitle = "Save As (Part 1)";
    // The bank of the source is proposed when it is in the list for the current mode, otherwise
    // User. Factory shows both sides: it gives User outside sound design and Factory within it. An
    // empty subtype is shown as Default.
    const Case cases[] = {
        {"a user bank of the list", Source("P", "Mine"), false, 0, "Mine", "Save As", "Synth Bass"},
        {"Factory outside sound design", Source("P", "Factory", true), false, 0, "User", "Save As", "Synth Bass"},
        {"Factory in sound design", Source("P", "Factory", true), true, 0, "Factory", "Save As", "Synth Bass"},
        {"a bank not in the list", Source("P", "Elsewhere"), false, 0, "User", "Save As", "Synth Bass"},
        {"part 2 of a multi", multi, false, 2, "Mine", partTitle, "Synth Bass"},
        {"a whole multi of the host", multi, false, 0, "Mine", "Save As Vintrix Preset", "Synth Bass"},
        {"no subtype", noSubtype, false, 0, "Mine", "Save As", "Default"},
    };
    // One popup is opened for case after case without being hidden, so Open must replace what the
    // case before left. After the third case the bank field holds Factory, and the fourth must
    // turn it into User. The mode is set first because the proposal is made in Open.
    for (const Case& c : cases) {
        manager.soundDesign = c.soundDesign;
        popup->Open(c.source, &listener, c.part);
        EXPECT_EQ(PackText(), c.bank) << c.label;
        EXPECT_EQ(popup->GetTitle()->GetText(), c.title) << c.label;
        EXPECT_EQ(popup->GetTypeSelector()->GetTextBox()->GetText(), c.subtype) << c.label;
        EXPECT_EQ(popup->GetNameEditor()->GetText(), c.source.mName) << c.label;
    }
}

// Half a second after opening, the name field is ready for typing with its
// text selected; a field the user went into before that keeps the edit, and
// what was typed there is neither selected nor left by the focus.
TEST_F(PresetSavePopupTest, TheDelayedNameEditLeavesAFieldTheUserWentIntoFirst)
{
    // The six fields that can hold an edit: four plain ones and the text fields inside the two
    // selectors. The delayed edit has to respect an edit in a selector's field as well as one in a
    // plain field.
    const std::vector<TextBox*> fields = {popup->GetNameEditor(), popup->GetDesignerEditor(),
                                          popup->GetArtistEditor(), popup->GetCommentEditor(),
                                          popup->GetPackSelector()->GetTextBox(),
                                          popup->GetTypeSelector()->GetTextBox()};
    struct Case
    {
        const char* label;
        TextBox* typedInto;  // null: the user waited
    };
    const Case cases[] = {
        {"waited", nullptr},
        {"the name", popup->GetNameEditor()},
        {"the designer", popup->GetDesignerEditor()},
        {"the bank", popup->GetPackSelector()->GetTextBox()},
    };
    for (const Case& c : cases) {
        popup->Open(Source("Tone", "Mine"), &listener, 0);
        // Starts from a form without an edit, so that an edit found after the callback comes from
        // the case or from the callback itself, not from Open or the case before.
        for (TextBox* box : fields)
            box->SetEditMode(false);
        if (c.typedInto != nullptr) {
            // Not done through Type, which would commit the text. The edit has to be still open,
            // with "Typ" in the editor alone, when the delay ends.
            c.typedInto->SetEditMode(true);
            c.typedInto->GetEditor().selectAll();
            c.typedInto->GetEditor().insertTextAtCaret("Typ");
        }
        // Calls the callback directly instead of waiting out kFocusDelayMs, so the result does not
        // depend on the clock.
        popup->timerCallback();
        TextBox* name = popup->GetNameEditor();
        if (c.typedInto == nullptr) {
            // A user who only waited gets the name field in edit mode. There is no typed text to
            // check, so the case ends here; the next round closes this edit before it types.
            EXPECT_TRUE(name->IsInEditMode()) << c.label;
            continue;
        }
        EXPECT_TRUE(c.typedInto->IsInEditMode()) << c.label;
        EXPECT_EQ(c.typedInto->GetEditor().getText(), "Typ") << c.label;
        // A selection here would matter to the user: the next key typed would replace "Typ"
        // instead of following it.
        EXPECT_TRUE(c.typedInto->GetEditor().getHighlightedRegion().isEmpty()) << c.label << ": the typed text was selected";
        if (c.typedInto != name) {
            EXPECT_FALSE(name->IsInEditMode()) << c.label << ": the name took the edit";
        }
        c.typedInto->SetEditMode(false);
    }
}

// Opened and shown on screen, nothing touched: when the delay ends the name
// field has the keyboard focus with its whole text selected.
TEST_F(PresetSavePopupTest, WhenTheDelayEndsTheNameFieldHasTheFocus)
{
    // JUCE gives the keyboard focus only to a component that is showing in a window, so the root
    // needs a real one for this test. The size is that of the fixture's editor without lists.
    const BuilderTest::ScopedOnScreen onScreen(*root, 500, 380);
    ASSERT_NE(root->getPeer(), nullptr);
    root->getPeer()->grabFocus();
    // The window system grants the focus in its own time. Waiting for it here keeps a slow window
    // from looking like a popup that failed to focus its field.
    ASSERT_TRUE(DispatchUntil([&] { return root->getPeer()->isFocused(); })) << "the window never took the focus";

    popup->Open(Source("Tone", "Mine"), &listener, 0);
    popup->Show();
    // The popup must be open and visible by now, since a hidden field cannot take the focus. The
    // call ends the delay at once.
    popup->timerCallback();
    juce::TextEditor& name = popup->GetNameEditor()->GetEditor();
    // The argument true also accepts the focus on a child of the editor. The check polls because
    // the focus may arrive with a later message.
    EXPECT_TRUE(DispatchUntil([&] { return name.hasKeyboardFocus(true); }));
    EXPECT_TRUE(popup->GetNameEditor()->IsInEditMode());
    // Guards the next check: with an empty field, a selection of 0 characters would equal a text
    // of 0 characters and prove nothing.
    EXPECT_GT(name.getTotalNumChars(), 0);
    EXPECT_EQ(name.getHighlightedRegion().getLength(), name.getTotalNumChars());
    popup->Hide();
}

// Open sets the length limit from the instrument of the source: 40 typed letters leave 13 for
// instrument 66 and 32 for instrument 10. Going from the first case to the second shows that the
// limit is renewed when the popup opens again.
TEST_F(PresetSavePopupTest, NamesAreLimitedByInstrumentAndCharacterSet)
{
    struct Case
    {
        const char* label;
        int32_t instrument;
        std::string typed;
        std::string kept;
    };
    const std::string forty(40, 'a');
    // Characters outside the set are dropped one by one, and the rest closes up: "a/b*c" becomes
    // "abc", not "a".
    const Case cases[] = {
        {"our instrument: 13", 66, forty, std::string(13, 'a')},
        {"another instrument: 32", 10, forty, std::string(32, 'a')},
        {"slash and star dropped", 66, "a/b*c", "abc"},
    };
    for (const Case& c : cases) {
        PresetDataId source = Source("", "Mine");
        source.mInstrumentId = c.instrument;
        popup->Open(source, &listener, 0);
        Type(popup->GetNameEditor(), c.typed);
        EXPECT_EQ(popup->GetNameEditor()->GetText(), c.kept) << c.label;
    }
    // The comment takes the wider character set, so the slash and colon stay and the star goes. A
    // name would lose all three.
    Type(popup->GetCommentEditor(), "a/b: c*");
    EXPECT_EQ(popup->GetCommentEditor()->GetText(), "a/b: c") << "the comment takes / and : but no *";
}

TEST_F(PresetSavePopupTest, TheFormGivesATrimmedIdentityThatRemembersItsFactoryOrigin)
{
    // The source is a factory preset, but the bank is changed to Mine below. The identity must
    // then be a user preset that still carries the name, bank and factory state it came from.
    popup->Open(Source("Bell", "Factory", true), &listener, 0);
    // Only the outer spaces go: the space inside "New Bell" stays. The text is 11 characters as
    // typed, so it fits the limit of 13 before trimming.
    Type(popup->GetNameEditor(), "  New Bell ");
    Type(popup->GetDesignerEditor(), " Me ");
    Type(popup->GetArtistEditor(), " Band ");
    Type(popup->GetPackSelector()->GetTextBox(), " Mine ");
    Type(popup->GetCommentEditor(), " kept as typed ");
    Type(popup->GetTypeSelector()->GetTextBox(), "Default");
    const PresetDataId id = popup->GetPresetDataIdFromForm();
    EXPECT_EQ(id.mName, "New Bell");
    EXPECT_EQ(id.mSoundDesigner, "Me");
    EXPECT_EQ(id.mArtist, "Band");
    EXPECT_EQ(id.mPack, "Mine");
    // The comment is the one text here that keeps its outer spaces, unlike the name, designer,
    // artist and bank.
    EXPECT_EQ(id.mComment, " kept as typed ");
    EXPECT_FALSE(id.mIsFactory);
    EXPECT_TRUE(id.mOriginalFactory);
    EXPECT_EQ(id.mOriginalPresetName, "Bell");
    EXPECT_EQ(id.mOriginalPackName, "Factory");
    EXPECT_FALSE(id.mType.empty());

    // A subtype that the taxonomy does not list, with no type chosen in the menu, falls back to
    // the type Custom instead of leaving it empty.
    Type(popup->GetTypeSelector()->GetTextBox(), "Nothing Lists This");
    EXPECT_EQ(popup->GetPresetDataIdFromForm().mType, "Custom");
}

// The type comes from the selector when the user picked the subtype under a
// type in its menu (or typed a new subtype after " + New"); otherwise the
// taxonomy's owner of the subtype, which the selector then keeps. Opening
// again forgets the choice.
TEST_F(PresetSavePopupTest, TheTypeIsTheChosenCategoryElseTheSubtypesOwner)
{
    Korvane::JuceKorvaneLib::BrowserCombobox* types = nullptr;
    struct Case
    {
        const char* label;
        std::string chosen;  // the category picked in the menu; empty: none
        std::string subtype;
        std::string type;    // empty: the taxonomy's owner, not "Custom"
    };
    // The second and third cases use the same subtype and differ in the choice alone: picked under
    // Keys, Synth Bass gives Keys, while typed it gives its owner in the taxonomy. The first and
    // last do the same for the unlisted Growl, which gives Bass or Custom.
    const Case cases[] = {
        {"a new subtype under Bass", "Bass", "Growl", "Bass"},
        {"a listed subtype picked under Keys", "Keys", "Synth Bass", "Keys"},
        {"a listed subtype typed", "", "Synth Bass", ""},
        {"an unknown subtype typed", "", "Growl", "Custom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PresetDataId source = Source("Plain", "Mine");
        // An empty subtype gives each case the same start, which the three checks after Open rely
        // on: no chosen category, Template as the previous one, and no new subtype being typed.
        source.mSubtype.clear();
        popup->Open(source, &listener, 0);
        types = popup->GetTypeSelector();
        // The choice of the case before must be gone. If it stayed, the last case would find the
        // owner that the third one stored and give it to Growl, instead of Custom.
        EXPECT_EQ(types->GetChosenCategory(), "");
        EXPECT_EQ(types->GetPreviousCategory(), "Template");
        EXPECT_FALSE(types->IsNewSubtypeMode());
        types->SetChosenCategory(c.chosen);
        Type(types->GetTextBox(), c.subtype);
        const PresetDataId id = popup->GetPresetDataIdFromForm();
        EXPECT_EQ(id.mSubtype, c.subtype);
        // The owner's name comes from the taxonomy, so the test does not fix it; it asks for a
        // real type. Reading the form also changes the selector: the owner found becomes both its
        // chosen and its previous category.
        if (c.type.empty()) {
            EXPECT_NE(id.mType, "Custom");
            EXPECT_NE(id.mType, "");
            EXPECT_EQ(types->GetChosenCategory(), id.mType);
            EXPECT_EQ(types->GetPreviousCategory(), id.mType);
        } else {
            EXPECT_EQ(id.mType, c.type);
        }
    }
}

// The characteristic lists found under the popup (here Styles and Genres)
// offer their category's values and the add entry, tick the preset's own, and
// give the identity to save what is ticked; without lists the preset keeps
// its characteristics.
TEST_F(PresetSavePopupTest, CharacteristicListsOfferTickAndGiveTheCharacteristics)
{
    const auto& table = Korvane::JuceKorvaneLib::GetInstrumentCharacteristicsTable();
    // The three categories must be in the table, because at() throws for an absent key. The values
    // are taken from the table, so the test holds when the vocabulary changes.
    ASSERT_TRUE(table.count("Styles") != 0 && table.count("Genres") != 0 && table.count("Characteristics") != 0);
    const std::string style = table.at("Styles").front();
    const std::string genre = table.at("Genres").front();
    PresetDataId source = Source("Plain", "Mine");
    // Holds one category that the later GUI has a list for and one that it has not, so the test
    // can see the second kept without lists and dropped with them.
    source.mCharacteristics = {{"Styles", {style}}, {"Characteristics", {table.at("Characteristics").front()}}};
    popup->Open(source, &listener, 0);
    EXPECT_TRUE(popup->GetCharacteristicLists().empty());
    // The default GUI has no lists, so the form has no ticks to read and the source's
    // characteristics pass through unchanged, both categories included.
    EXPECT_EQ(popup->GetPresetDataIdFromForm().mCharacteristics, source.mCharacteristics);

    struct Case
    {
        const char* label;
        std::string attributes;
        bool addEntry;
    };
    for (const Case& c : {Case{"editable", "", true}, Case{"not editable", "editable-characteristics=\"0\"", false}}) {
        SCOPED_TRACE(c.label);
        NewBuilder();
        // A new builder has its own shared state, so the manager must be set again before Build.
        builder->GetShared().mPresetManager = &manager;
        ASSERT_TRUE(Build(Gui(true, c.attributes))) << Error();
        popup = dynamic_cast<PresetSavePopup*>(Comp("PresetSavePopup"));
        ASSERT_NE(popup, nullptr);
        std::vector<std::string> categories;
        for (const auto& [category, list] : popup->GetCharacteristicLists())
            categories.push_back(category);
        // Tells that a missing list is no error: the popup was built, and it reports the two lists
        // found, in its fixed order, without an entry for the third category.
        EXPECT_EQ(categories, (std::vector<std::string>{"Styles", "Genres"}));
        popup->Open(source, &listener, 0);
        auto* styles = dynamic_cast<SmartFilledComponent*>(Comp("PresetSavePopup Save Viewer Characteristics Styles"));
        auto* genres = dynamic_cast<SmartFilledComponent*>(Comp("PresetSavePopup Save Viewer Characteristics Genres"));
        ASSERT_NE(styles, nullptr);
        ASSERT_NE(genres, nullptr);
        // The expected names are the vocabulary in table order, then the add entry at the very
        // end, which is there only while the characteristics are editable.
        std::vector<std::string> offered = table.at("Styles");
        if (c.addEntry)
            offered.push_back(SmartFilledComponent::kAddElementName);
        EXPECT_EQ(styles->GetAllNames(), offered);
        EXPECT_EQ(styles->GetSelectedNames(), std::vector<std::string>{style});
        EXPECT_TRUE(genres->GetSelectedNames().empty());
        if (c.addEntry) {
            // The popup must be visible to appear in the painted image. One picture is enough, so
            // the case with the add entry makes it.
            popup->Show();
            Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/preset-save-popup-characteristics.png");
            popup->Hide();
        }

        // A tick made after Open. It joins the style that Open ticked from the source, so the form
        // must give both categories.
        genres->SelectNames({genre}, false);
        // The category without a list is not kept: the lists are the record.
        const std::map<std::string, std::vector<std::string>> expected{{"Styles", {style}}, {"Genres", {genre}}};
        EXPECT_EQ(popup->GetPresetDataIdFromForm().mCharacteristics, expected);
        // Opening again ticks the preset's own only.
        popup->Open(source, &listener, 0);
        // The genre ticked above was not part of the source, so it must not survive into the next
        // opening.
        EXPECT_TRUE(genres->GetSelectedNames().empty());
    }

    // A style that a stored preset carries is offered beside the vocabulary.
    PresetData data;
    // Written out here because Stored sets no characteristics. The preset needs its own name, and
    // it has to reach the database before the next Open for its style to be offered.
    data.mId = Source("Gritty One", "Mine");
    data.mId.mCharacteristics = {{"Styles", {"Gritty"}}};
    const fs::path path = Korvane::JuceKorvaneLib::GetPresetFilePath(data.mId, presetsRoot / "Quirvel V", false);
    PresetData::WritePresetFile(path, data);
    manager.FindPresetBrowserController()->AddOrUpdatePreset(data.mId, path.string(), 1700000000);
    // The popup and its lists are the ones built in the last round of the loop. Gritty showing up
    // without a new build means that Open collects the values again.
    popup->Open(source, &listener, 0);
    auto* styles = dynamic_cast<SmartFilledComponent*>(Comp("PresetSavePopup Save Viewer Characteristics Styles"));
    ASSERT_NE(styles, nullptr);
    const std::vector<std::string> names = styles->GetAllNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Gritty"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), style), names.end());
}

TEST_F(PresetSavePopupTest, SaveChecksStopOrAskBeforeTheListenerHears)
{
    // Two targets for the questions: a user preset and a factory preset, both with a row and a
    // file.
    Stored("Taken", "Mine", false);
    Stored("Shipped", "Factory", true);
    // A file whose name differs only in letter case from a stored preset.
    PresetData onDisk;
    // This one gets a file but no row, so the database knows Taken and not taken. Typing "taken"
    // must lead to the refusal, not to the overwrite question.
    onDisk.mId = Source("taken", "Mine");
    PresetData::WritePresetFile(Korvane::JuceKorvaneLib::GetPresetFilePath(onDisk.mId, presetsRoot / "Quirvel V",
                                                                            false),
                                onDisk);
    const std::string question = "The preset you chose already exists. Are you sure you want to overwrite it ? This "
                                 "operation cannot be reverted.";
    const std::string factoryQuestion =
        "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and BANK name. This "
        "will erase the FACTORY preset. Are you sure you want to overwrite it ? This operation cannot be reverted.";
    struct Case
    {
        const char* label;
        bool soundDesign;
        std::string name;
        std::string bank;
        int answer;  // 0 none, 1 Ok, 2 Cancel
        size_t saves;
        std::string title;  // of the message popup, empty: not shown
        std::string text;
        bool popupShownAfter;
    };
    // The checks lead to three outcomes: a save at once, a refusal that offers no way on, or a
    // question. The last case needs sound design to save into Factory, and as its source is a user
    // preset it gets the longer question.
    const Case cases[] = {
        {"a free name saves", false, "Fresh", "Mine", 0, 1, "", "", false},
        {"no name", false, "", "Mine", 0, 0, "Missing information", "Preset's name is mandatory", true},
        {"case conflict", false, "taken", "Mine", 0, 0, "Overwriting (Case-Sensitive)",
         "You are trying to update to an existing preset.\nOperation not permitted.", true},
        {"overwrite, Ok", false, "Taken", "Mine", 1, 1, "Save", question, false},
        {"overwrite, Cancel", false, "Taken", "Mine", 2, 0, "Save", question, true},
        {"user over factory", true, "Shipped", "Factory", 1, 1, "Save", factoryQuestion, false},
    };
    for (const Case& c : cases) {
        manager.soundDesign = c.soundDesign;
        // The popup, the message popup and the listener serve all the cases. A refusal gets no
        // answer, so the message popup would otherwise still be open in the next case.
        listener.saved.clear();
        listener.fromPopups.clear();
        message->CloseComponent();
        popup->Open(Source("Start", "Mine"), &listener, 0);
        popup->Show();
        // Typed after Open, because Open fills the form from the source and would overwrite it.
        Type(popup->GetNameEditor(), c.name);
        Type(popup->GetPackSelector()->GetTextBox(), c.bank);
        // Emptied so that a message left by an earlier case cannot pass for one of this case. For
        // the free name, an empty title afterwards proves that nothing was asked.
        message->SetPopupTitle("");
        message->SetPopupMessage("");
        popup->Save();
        EXPECT_EQ(message->GetPopupTitle(), c.title) << c.label;
        if (!c.title.empty()) {
            EXPECT_EQ(message->GetPopupMessage(), c.text) << c.label;
        }
        // Save does not wait for the answer: it returns with the question shown, and the listener
        // hears from the click on the button. Button 1 confirms and button 2 cancels.
        if (c.answer != 0)
            message->ClickPopupButton(c.answer);
        // An assertion that stops the test, since saved[0] is read below when one save is
        // expected.
        ASSERT_EQ(listener.saved.size(), c.saves) << c.label;
        if (c.saves == 1) {
            EXPECT_EQ(listener.saved[0].mName, c.name) << c.label;
            // Confirmed directly or after the question, the popup says it asked.
            EXPECT_EQ(listener.fromPopups, std::vector<bool>{true}) << c.label;
        }
        // After a refusal or Cancel the popup stays, with the typed name still in it, so the user
        // can change the name and try again. After a save it hides.
        EXPECT_EQ(popup->isVisible(), c.popupShownAfter) << c.label;
        if (c.popupShownAfter) {
            EXPECT_EQ(popup->GetNameEditor()->GetText(), c.name) << c.label << ": the form is kept";
        }
    }
}

// Return on the bank selector of the form (the selector or its field
// focused, or typed in the field) reaches the form once, as a return key:
// the preset is saved once; it is no click that would open the menu.
TEST_F(PresetSavePopupTest, ReturnOnTheBankSelectorSavesTheForm)
{
    using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
    // The key can arrive at three places: the selector, its text field as a component, and the
    // editor inside that field. All three must end in the same single save.
    for (const char* route : {"the selector", "the selector's field", "typed in the field"}) {
        SCOPED_TRACE(route);
        listener.saved.clear();
        popup->Open(Source("Start", "Mine"), &listener, 0);
        popup->Show();
        // Fresh is not in the database, so no overwrite question comes between the key and the
        // save. It stays free for the next routes because the listener writes nothing.
        Type(popup->GetNameEditor(), "Fresh");
        TextBox* field = popup->GetPackSelector()->GetTextBox();
        Type(field, "Mine");
        const std::string how = route;
        // The first two routes name the base class in the call, so they run SmartComponent's own
        // key handling directly, without going through an override in the selector or the field.
        if (how == "the selector")
            popup->GetPackSelector()->SmartComponent::keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        else if (how == "the selector's field")
            field->SmartComponent::keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        else
            field->textEditorReturnKeyPressed(field->GetEditor());
        // Two entries here would mean that the field and the selector both passed the same key on
        // to the form.
        ASSERT_EQ(listener.saved.size(), 1u) << "saved once";
        EXPECT_EQ(listener.saved[0].mName, "Fresh");
        EXPECT_EQ(listener.saved[0].mPack, "Mine");
    }
}

TEST_F(PresetSavePopupTest, ButtonsAndThePaintedForm)
{
    popup->Open(Source("Warm Pad", "Mine"), &listener, 0);
    popup->Show();
    ASSERT_TRUE(popup->isVisible());
    Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/presetsave_popup.png");
    // Counted from here, so a closing reported before the click does not disturb the check.
    const int closedBefore = listener.closed;
    // The click is handed over as the button would report it. Cancel hides the popup and reports
    // one closing, and no save.
    popup->onSmartComponentClicked(popup->GetCancelButton());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(listener.closed, closedBefore + 1);
    EXPECT_TRUE(listener.saved.empty());

    popup->Open(Source("Warm Pad", "Mine"), &listener, 0);
    popup->Show();
    // No preset named Warm Pad is stored, so Ok goes straight through the checks and the popup
    // hides without a question.
    popup->onSmartComponentClicked(popup->GetOkButton());
    ASSERT_EQ(listener.saved.size(), 1u);
    EXPECT_FALSE(popup->isVisible());
}

// The subtype field rests closed for typing once the GUI is loaded and every
// time the popup hides, and tells so through the selector's signal.
TEST_F(PresetSavePopupTest, TheTypeSelectorRestsAfterLoadingAndOnHide)
{
    Korvane::JuceKorvaneLib::BrowserCombobox* types = popup->GetTypeSelector();
    ASSERT_NE(types->GetTextBox(), nullptr);
    // Nothing has been opened yet, so the closed field is the work of loading alone.
    EXPECT_FALSE(types->GetTextBox()->GetEditor().isEnabled());

    std::vector<int> editable;
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(types->GetSignal("TextIsEditable", entry));
    // The entry holds a pointer to the signal, and the cast throws unless the signature matches
    // exactly. The connection is declared after the vector it fills, so it is cut before that
    // vector is destroyed.
    const boost::signals2::scoped_connection listening(
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int e) {
            editable.push_back(e);
        }));
    types->SetTextEditable(true);
    EXPECT_TRUE(types->GetTextBox()->GetEditor().isEnabled());
    popup->Open(Source("Warm Pad", "Mine"), &listener, 0);
    popup->Show();
    popup->Hide();
    EXPECT_FALSE(types->GetTextBox()->GetEditor().isEnabled());
    // The 1 comes from the explicit call above and the 0 from Hide. Open and Show add nothing in
    // between.
    EXPECT_EQ(editable, (std::vector<int>{1, 0}));
}

TEST_F(PresetSavePopupTest, AMissingRequiredChildFailsTheBuild)
{
    // A popup with no children at all. The exception from binding them must come out as a failed
    // Build with a message, not escape into the test.
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    EXPECT_FALSE(Build("<rootnode><components><preset-save-popup title=\"PresetSavePopup\" x=\"0\" y=\"0\" "
                       "w=\"100\" h=\"100\"/></components></rootnode>"));
    EXPECT_NE(Error().find("Missing mandatory components in PresetSavePopup"), std::string::npos) << Error();
}

TEST_F(PresetSavePopupTest, ANewBankNameIsAskedUntilItIsAccepted)
{
    // This GUI holds the text input popup alone, so the fixture's save popup is not used here and
    // no preset manager is set.
    NewBuilder();
    ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="editor" w="500" h="400">
        <text-input-popup title="TextInputPopup" x="100" y="50" w="300" h="160">
        <smartcomponent title="TextInputPopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="TextInputPopup Message" x="10" y="40" w="280" h="30"/>
        <textbox title="TextInputPopup Text Entry" x="10" y="80" w="280" h="30" editable="1"/>
        <ibutton title="TextInputPopup Buttons 1" x="20" y="120" w="80" h="30"/>
        <ibutton title="TextInputPopup Buttons 2" x="110" y="120" w="80" h="30"/>
      </text-input-popup></smartcomponent></components></rootnode>)"))
        << Error();
    auto* input = dynamic_cast<Korvane::JuceKorvaneLib::TextInputPopup*>(Comp("TextInputPopup"));
    ASSERT_NE(input, nullptr);
    std::vector<std::string> asked;
    // The callback decides whether a name is accepted and gives the reason for a refusal. It fills
    // the reason even for Fresh, where it is not shown because the popup closes.
    Korvane::JuceKorvaneLib::AskNewBankName(*input, [&asked](const std::string& name, std::string& why) {
        asked.push_back(name);
        why = "refused " + name;
        return name == "Fresh";
    });
    ASSERT_TRUE(input->isVisible());
    EXPECT_EQ(Comp("TextInputPopup Title")->GetText(), "New bank");
    EXPECT_EQ(input->GetTextEntry()->GetText(), "New bank");
    // 300 letters are cut to 256. The star and slash come after the cut, so they are gone too.
    Type(input->GetTextEntry(), std::string(300, 'b') + "*/");
    EXPECT_EQ(input->GetTextEntry()->GetText(), std::string(256, 'b'));

    // Two dots can be typed, since the field accepts dots, so the refusal has to come from the
    // callback once Return is pressed. The popup then stays open and shows the reason as its
    // message.
    Type(input->GetTextEntry(), "..");
    input->GetTextEntry()->textEditorReturnKeyPressed(input->GetTextEntry()->GetEditor());
    EXPECT_TRUE(input->isVisible()) << "an invalid name keeps the question open";
    EXPECT_EQ(Comp("TextInputPopup Title")->GetText(), "Cannot create bank");
    EXPECT_EQ(input->GetType(), Korvane::JuceKorvaneLib::IMessagePopup::Error);
    EXPECT_EQ(Comp("TextInputPopup Message")->GetText(), "refused ..");

    Type(input->GetTextEntry(), "Fresh");
    input->GetTextEntry()->textEditorReturnKeyPressed(input->GetTextEntry()->GetEditor());
    EXPECT_FALSE(input->isVisible());
    // The callback is asked once per Return. The long name is absent because it was typed but not
    // confirmed.
    EXPECT_EQ(asked, (std::vector<std::string>{"..", "Fresh"}));
}

// The selectors' text fields enter edit mode with the caret after the text,
// not the text selected, where a plain field selects it; a click on a
// selector's child reaches the selector's own listeners as its mouse up, a
// double click as its own double click (its signal and its listeners, once).
TEST_F(PresetSavePopupTest, SelectorsEditWithoutSelectingAndPassChildClicksOn)
{
    popup->Open(Source("Plain", "Mine"), &listener, 0);
    auto* name = dynamic_cast<TextBox*>(Comp("PresetSavePopup Save Preset Name Editor"));
    ASSERT_NE(name, nullptr);
    // The flag tells whether the field selects its text on entering edit mode: true for the plain
    // name field, false for the field inside a selector.
    const std::pair<TextBox*, bool> boxes[] = {{name, true}, {popup->GetPackSelector()->GetTextBox(), false}};
    for (const auto& [box, selects] : boxes) {
        SCOPED_TRACE(box->GetComponentName());
        box->SetText("Some text");
        box->SetEditMode(true);
        EXPECT_EQ(box->GetEditor().getHighlightedRegion().isEmpty(), !selects);
        // "Some text" has nine characters, so the caret is at the end in both cases; the selection
        // is the sole difference.
        EXPECT_EQ(box->GetEditor().getCaretPosition(), 9);
        box->SetEditMode(false);
    }

    struct Heard : Korvane::JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
    {
        void onSmartComponentMouseUp(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* c,
                                     const juce::MouseEvent&) override
        {
            ups.push_back(c);
        }
        void onSmartComponentDoubleClicked(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* c,
                                           const juce::MouseEvent&) override
        {
            doubles.push_back(c);
        }
        std::vector<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*> ups;
        std::vector<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*> doubles;
    } heard;
    Korvane::JuceKorvaneLib::BrowserCombobox* packs = popup->GetPackSelector();
    packs->AddListener(&heard);
    TextBox* field = packs->GetTextBox();
    // Names the field as the component clicked. The same event serves for the double click below:
    // its click count stays 1, so the handler called makes it a double click, not the event.
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, field, field, juce::Time::getCurrentTime(), {5.0f, 5.0f},
                                 juce::Time::getCurrentTime(), 1, false);
    // Called as the field would report its click. The listener must be given the selector as the
    // source, not the field.
    packs->onSmartComponentClicked(field, click);
    ASSERT_EQ(heard.ups.size(), 1u);
    EXPECT_EQ(heard.ups.front(), packs);

    int doubleClicks = 0;
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(packs->GetSignal("MouseDoubleClickVoid", entry));
    // The signal and the listeners are two separate ways out of the selector, so they are counted
    // apart; both must fire once for one double click.
    const boost::signals2::scoped_connection counting(
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] { ++doubleClicks; }));
    packs->onSmartComponentDoubleClicked(field, click);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(heard.doubles,
              (std::vector<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*>{packs}));
    // The listener is a local and the selector lives on after this scope, so it is taken off
    // before it is destroyed.
    packs->RemoveListener(&heard);
}

// A combobox enabled while its page is hidden rests as a disabled one (the
// field out of edit mode, its button hidden) and takes its enabled state
// once the page shows: a subtype field then edits with its button shown.
// Losing the focus commits what was typed in its field.
TEST_F(PresetSavePopupTest, AComboboxEnabledOnAHiddenPageRestsUntilThePageShows)
{
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="editor" w="400" h="200">
        <textbox title="other" x="300" y="150" w="90" h="26" editable="1"/>
        <smartcomponent title="page" x="0" y="0" w="300" h="140" hide="1">
        <browsercombobox title="Selector" x="10" y="10" w="260" h="26" item-type="Types">
        <textbox title="Selector text" x="0" y="0" w="234" h="26" editable="1"/>
        <ibutton title="Selector button" x="234" y="0" w="26" h="26" text="v"/>
        </browsercombobox></smartcomponent></smartcomponent></components></rootnode>)"))
        << Error();
    auto* combo = dynamic_cast<Korvane::JuceKorvaneLib::BrowserCombobox*>(Comp("Selector"));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->GetTextBox(), nullptr);
    ASSERT_NE(combo->GetButton(), nullptr);
    // The name is the title with "_Listener" added: Selector gives Selector_Listener.
    EXPECT_EQ(combo->GetListenerName(), "Selector_Listener");
    TextBox& field = *combo->GetTextBox();
    juce::Component& button = *combo->GetButton();
    const BuilderTest::ScopedOnScreen onScreen(*root, 400, 200);

    // Four flags in a fixed order: field enabled, field in edit mode, button enabled, button
    // visible. Comparing them as one vector checks the whole state at each step.
    const auto state = [&] {
        return std::vector<bool>{field.GetEditor().isEnabled(), field.IsInEditMode(), button.isEnabled(),
                                 button.isVisible()};
    };
    const std::vector<bool> resting{false, false, false, false};
    // Disabled first, because JUCE ignores setEnabled when the state does not change. Without this
    // step the call with true would do nothing.
    combo->setEnabled(false);
    EXPECT_EQ(state(), resting) << "disabled";
    combo->setEnabled(true);
    EXPECT_EQ(state(), resting) << "enabled on a hidden page";
    // The keyboard focus stays where it was when the page shows.
    auto* other = dynamic_cast<TextBox*>(Comp("other"));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(root->getPeer(), nullptr);
    root->getPeer()->grabFocus();
    ASSERT_TRUE(DispatchUntil([&] { return root->getPeer()->isFocused(); })) << "the window never took the focus";
    // The focus is put on a field outside the page, so the test can tell whether showing the page
    // takes it away.
    other->GrabFocusAndSelectAll();
    ASSERT_TRUE(DispatchUntil([&] { return other->GetEditor().hasKeyboardFocus(true); }));
    // The page's visible flag changes, not the combobox's own. The selector must still notice that
    // it is now showing and take up the enabled state it was given earlier.
    Comp("page")->setVisible(true);
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true})) << "the page shows";
    // The selector's field is in edit mode now, but edit mode alone must not pull the keyboard
    // focus from where the user is.
    EXPECT_TRUE(other->GetEditor().hasKeyboardFocus(true));
    combo->setEnabled(false);
    EXPECT_EQ(state(), resting) << "disabled on a shown page";
    combo->setEnabled(true);
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true})) << "enabled on a shown page";

    struct Heard : Korvane::JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
    {
        void onSmartComponentFocusLost(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* c) override
        {
            lost.push_back(c);
        }
        std::vector<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*> lost;
    } heard;
    combo->AddListener(&heard);
    // Changes the editor without a notification, so the field's own value stays the old one until
    // a commit. The check that follows makes sure that the later result comes from losing the
    // focus.
    field.GetEditor().setText("Acid Bass", false);
    EXPECT_NE(field.GetText(), "Acid Bass");
    // Called directly, so no real focus has to move. The text must reach both the field and the
    // selector, and listeners hear of the loss once, from the selector.
    combo->focusLost(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(field.GetText(), "Acid Bass");
    EXPECT_EQ(combo->GetText(), "Acid Bass");
    EXPECT_EQ(heard.lost, (std::vector<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*>{combo}));
    combo->RemoveListener(&heard);
}

}  // namespace
}  // namespace BuilderTest::PresetSave
