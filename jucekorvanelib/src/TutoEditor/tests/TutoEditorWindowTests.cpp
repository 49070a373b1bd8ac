// The tutorial editor's window over a built tour editor: the step list and
// its buttons, the toolbar's rows and menu, the step editor's rows, title
// check, modes and layout, and a tutorial authored through the window,
// saved, read back by the player and played.
#include <filesystem>
#include <fstream>

#include "TutorialTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"
#include "jucekorvanelib/TutoEditor/TutoEditorLauncher.h"
#include "jucekorvanelib/TutoEditor/TutoEditorWindow.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"
#include "jucekorvanelib/dialogs/KorvaneDialog.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "testsupport/Artefacts.h"
#include "testsupport/NativeWindows.h"

namespace TutorialTest {
namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::JuceKorvaneLib::TutorialAction;
using Korvane::JuceKorvaneLib::TutoZoneSelection;
using namespace Korvane::JuceKorvaneLib::TutoEditor;

// EventOn puts this flag into every event it builds, releases included, so a handler that checks
// for the left button sees it on mouse up as well.
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;

// Both points are in the component's own coordinates. A press passes the same point twice; a drag
// or release passes the current point first and the point where the press began second, so
// handlers that measure from the press get the real distance.
juce::MouseEvent EventOn(juce::Component& c, juce::Point<int> at, juce::Point<int> down)
{
    SimulatedMouseParams p;
    p.x = static_cast<float>(at.x);
    p.y = static_cast<float>(at.y);
    p.mouseDownX = static_cast<float>(down.x);
    p.mouseDownY = static_cast<float>(down.y);
    p.eventComponent = &c;
    p.modifiers = kLeft;
    return MakeSimulatedMouseEvent(p);
}

// A press and release inside the button, as the toolkit delivers them.
void Click(juce::Button& button)
{
    const juce::Point<int> centre = button.getLocalBounds().getCentre();
    // Button declares its mouse handlers protected while Component has them public, and C++ checks
    // access by the static type. The call therefore goes through a Component reference and still
    // reaches the button's overrides.
    juce::Component& component = button;
    component.mouseDown(EventOn(button, centre, centre));
    // The button's click callback runs inside this call, so a test can check the effects on its
    // next line. The callback may also rebuild the rows of the window, so a caller must not go on
    // using a row list it was walking through.
    component.mouseUp(EventOn(button, centre, centre));
}

// True when the component paints the editor's selection outline, red, along
// its edge.
bool Outlined(SmartComponent* c)
{
    // The snapshot paints the component into an image of its own, so neither a window on the
    // screen nor the component's visibility among its neighbours matters.
    const juce::Image image = c->createComponentSnapshot(c->getLocalBounds());
    // One pixel stands for the whole outline: the leftmost column at half height, away from the
    // corners. The comparison that follows is exact, so an edge blended with what lies under it
    // counts as not outlined.
    const juce::Colour edge = image.getPixelAt(0, image.getHeight() / 2);
    return edge == juce::Colour(0xFFFF0000);
}

// Reads the XML document itself and not the controller's steps, so a test can tell whether an edit
// reached the data that gets saved. A screen without a title attribute adds nothing and makes the
// list shorter. The document must have a root.
std::vector<std::string> ScreenTitles(const Korvane::XmlDocument* document)
{
    std::vector<std::string> titles;
    for (const XmlNode* s = document->mRoot->first_node("screen"); s != nullptr; s = s->next_sibling("screen"))
        if (const XmlAttribute* title = s->first_attribute("title"))
            titles.emplace_back(title->value(), title->value_size());
    return titles;
}

// Every test here starts from two tutorial files on disk, intro with the screens A, B and C and
// second with the screen Only, and from a controller that has nothing loaded yet. The tests drive
// the content component directly, without a desktop window; OpenedEditorWindow covers that part.
class EditorWindow : public TutorialFixture
{
protected:
    void SetUp() override
    {
        TutorialFixture::SetUp();
        // The files have to exist before ReloadTutorials below, which makes the tutorial list that
        // the Load menu shows and that names are looked up in.
        WriteTutorial("intro.xml", File(Screen("A", "<body style=\"body\" text=\"one\"/>") + Screen("B") + Screen("C")));
        WriteTutorial("second.xml", File(Screen("Only")));
        // The two extra buttons serve as signal targets in the mode test. When an assertion fails
        // here, GoogleTest skips the test body but still runs TearDown, which copes with the
        // pointers that are still null.
        ASSERT_TRUE(BuildTourEditor("", "<button title=\"Arp Button\" x=\"480\" y=\"40\" w=\"80\" h=\"24\" "
                                        "text=\"Arp\"/><button title=\"Hold Button\" x=\"580\" y=\"40\" w=\"80\" "
                                        "h=\"24\" text=\"Hold\"/>"))
            << Error();
        action = dynamic_cast<TutorialAction*>(builder->GetTutorialAction());
        ASSERT_NE(action, nullptr);
        action->ReloadTutorials();
        // This zone layer is a member of the fixture and not part of the built editor, so it gets
        // its size by hand. The drags in the tests use coordinates inside these 1000 by 600
        // pixels.
        zones.setBounds(0, 0, 1000, 600);
        controller = std::make_unique<TutoEditorController>(action, &zones);
        // The controller gets the components of the built editor here, before the window content
        // is made on top of it.
        controller->InitAfterAllGUILoaded(builder->GetShared());
        content = std::make_unique<ContentWindow>(controller.get());
        // The layout checks derive from this size: a third of 900 gives the 300 wide toolbar and
        // list, the other 600 go to the step editor.
        content->setSize(900, 600);
    }
    void TearDown() override
    {
        // The content holds a plain pointer to the controller, and the controller one to the
        // tutorial action of the editor, so they go in this order, and both before the base class
        // cleans up.
        content.reset();
        controller.reset();
        TutorialFixture::TearDown();
    }
    // Also used to open the file again after a save, which drops the steps in memory and shows
    // what was really written.
    void LoadIntro() { controller->LoadTutoFromPath(TutoFolder() + "/intro.xml"); }
    // A name that the built editor lacks makes at() throw, so a misspelt name ends the test at
    // once and does not pass a null pointer on.
    SmartComponent* Component(const std::string& name) { return builder->GetShared().mComponents.at(name); }
    // Gives the text the rows show, which can differ from the step's title: the rows cut long
    // titles and drop line breaks.
    std::vector<std::string> RowTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& item : content->GetStepItems())
            titles.push_back(item->mTitleLabel.getText().toStdString());
        return titles;
    }
    // Returns the first selected row's text. The fallback is a readable word, so a failed
    // comparison says that no row was selected.
    std::string SelectedRowTitle() const
    {
        for (const auto& item : content->GetStepItems())
            if (item->IsSelected())
                return item->mTitleLabel.getText().toStdString();
        return "(none)";
    }
    // Looks a step up by title because ids stay with a step while its position changes. With equal
    // titles, such as two new steps both called No Title, the first one wins; an unknown title
    // gives -1.
    int IdOf(const std::string& title) const
    {
        for (const auto& step : controller->Steps())
            if (step.mTitle == title)
                return step.mId;
        return -1;
    }

    // Borrowed from the builder, which the test does not delete through this pointer.
    TutorialAction* action = nullptr;
    // Declared before the controller that points to it, so it is destroyed after it even where
    // TearDown has not already reset the controller.
    TutoZoneSelection zones{"Zones"};
    std::unique_ptr<TutoEditorController> controller;
    std::unique_ptr<ContentWindow> content;
};

// Each case loads the file afresh, so the order, the ids and the selection of one case do not
// carry over to the next.
TEST_F(EditorWindow, TheStepListFollowsSelectionMovesRemovalsAndNewSteps)
{
    enum class Op { Up, Down, RemoveCurrent, NewTwice };
    struct Case
    {
        const char* current;
        Op op;
        std::vector<std::string> rows;
        const char* selected;
    };
    // The first step cannot go up and the last cannot go down; both stay where they are and
    // selected. After a removal the selection goes to the step that took the place, so removing A
    // selects B, and to the new last step when the last one went, so removing C selects B as well.
    const std::vector<Case> cases = {
        {"B", Op::Up, {"B", "A", "C"}, "B"},
        {"B", Op::Down, {"A", "C", "B"}, "B"},
        {"A", Op::Up, {"A", "B", "C"}, "A"},
        {"C", Op::Down, {"A", "B", "C"}, "C"},
        {"A", Op::RemoveCurrent, {"B", "C"}, "B"},
        {"C", Op::RemoveCurrent, {"A", "B"}, "B"},
        {"A", Op::NewTwice, {"A", "No Title", "No Title", "B", "C"}, "No Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " op " + std::to_string(static_cast<int>(c.op)));
        LoadIntro();
        controller->SelectStep(IdOf(c.current));
        switch (c.op) {
        case Op::Up: Click(content->mUpButton); break;
        case Op::Down: Click(content->mDownButton); break;
        case Op::RemoveCurrent:
            // The click removes a step and with it an entry of the list this loop walks through,
            // so the loop has to end right after it.
            for (const auto& item : content->GetStepItems())
                if (item->IsSelected()) {
                    Click(item->mRemoveButton);
                    break;
                }
            break;
        case Op::NewTwice:
            Click(content->mNewStepButton);
            Click(content->mNewStepButton);
            // A new step goes in behind the current one and becomes current itself. With A
            // current, the first click puts id 3 at position 1 and the second puts id 4 behind
            // that, at position 2. The ids go on from the three steps loaded from the file.
            EXPECT_EQ(controller->Steps()[1].mId, 3);
            EXPECT_EQ(controller->Steps()[2].mId, 4);
            EXPECT_EQ(controller->GetCurrentStep()->mId, 4);
            break;
        }
        // The same order is checked in the visible rows and in the XML document, since a move or
        // removal has to change both together.
        EXPECT_EQ(RowTitles(), c.rows);
        EXPECT_EQ(SelectedRowTitle(), c.selected);
        EXPECT_EQ(ScreenTitles(controller->Document()), c.rows);
        // Saved and opened again: every screen once, in the list's order.
        ASSERT_TRUE(controller->Save());
        LoadIntro();
        EXPECT_EQ(RowTitles(), c.rows);
        // The save above replaced the file with the edited order, so the three original screens
        // are written back for the next case.
        WriteTutorial("intro.xml", File(Screen("A", "<body style=\"body\" text=\"one\"/>") + Screen("B") + Screen("C")));
    }
}

TEST_F(EditorWindow, RowsShowPositionsAndShortTitlesAndTheLayoutSplitsTheWindow)
{
    // Ten characters longer than the 50 a row shows, to prove the cut checked below.
    const std::string sixty(60, 'x');
    WriteTutorial("intro.xml", File(Screen(sixty) + Screen("Line1\nLine2") + Screen("C")));
    LoadIntro();
    const auto& items = content->GetStepItems();
    ASSERT_EQ(items.size(), 3u);
    const std::vector<std::string> labels = {"Step 1: ", "Step 2: ", "Step 3: "};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->mStepLabel.getText().toStdString(), labels[i]);
        // Rows follow each other without a gap, 35 pixels apart: 0, 35 and 70.
        EXPECT_EQ(items[i]->getY(), 35 * static_cast<int>(i));
    }
    EXPECT_EQ(items[0]->mTitleLabel.getText().toStdString(), std::string(50, 'x'));
    // Only the row drops the line break. The step keeps its title as written, which the last check
    // of this test relies on.
    EXPECT_EQ(items[1]->mTitleLabel.getText().toStdString(), "Line1Line2");
    EXPECT_TRUE(items[0]->IsSelected());
    EXPECT_FALSE(items[1]->IsSelected());

    EXPECT_EQ(content->GetToolbar().getWidth(), 300);
    // The button strip takes the lowest 30 of the 600 pixels, so it starts at 570. New Step spans
    // 20 to 100, which is where Up begins; Down follows 80 further on, at 180.
    EXPECT_EQ(content->mNewStepButton.getBounds(), juce::Rectangle<int>(20, 570, 80, 30));
    EXPECT_EQ(content->mUpButton.getX(), 100);
    EXPECT_EQ(content->mDownButton.getX(), 180);
    EXPECT_EQ(content->GetStepEditor().getBounds(), juce::Rectangle<int>(300, 0, 600, 600));
    EXPECT_TRUE(content->GetStepEditor().isVisible());
    Korvane::TestSupport::PaintAndSave(*content, "widgets/tutoeditor_window.png");

    // Clicking the third row makes it current; its Remove leaves rows 1 and 2.
    Click(*content->GetStepItems()[2]);
    EXPECT_EQ(controller->GetCurrentStep()->mTitle, "C");
    // The list is fetched again and not kept from before, because selecting a row notifies the
    // window. The removed row was the last and the current one, so the selection falls back to the
    // row before it.
    Click(content->GetStepItems()[2]->mRemoveButton);
    ASSERT_EQ(content->GetStepItems().size(), 2u);
    EXPECT_EQ(content->GetStepItems()[1]->mStepLabel.getText().toStdString(), "Step 2: ");
    EXPECT_EQ(controller->GetCurrentStep()->mTitle, "Line1\nLine2");
}

// The cases run in order on one toolbar, and the accepted name has to stay last: the delete check
// after the loop acts on the tutorial that is open then.
TEST_F(EditorWindow, TheNamingRowRefusesForeignCharactersAndTakenNames)
{
    TutoEditorToolbar& bar = content->GetToolbar();
    struct Case
    {
        const char* name;
        bool created;
        const char* editorAfter;
        bool takenShown;
    };
    // An empty name is refused without a word. A forbidden character puts the notice into the name
    // editor in place of the typed text, while a taken name stays in the editor and is reported by
    // a label of its own. Spaces, brackets, braces, an ampersand and an apostrophe are all
    // allowed.
    const std::vector<Case> cases = {
        {"", false, "", false},
        {"a/b", false, "Wrong character in tutorial name !", false},
        {"intro: two", false, "Wrong character in tutorial name !", false},
        {"intro", false, "intro", true},
        {"My tour (v2) [x] {y} & it's", true, "My tour (v2) [x] {y} & it's", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.HandleMenuChoice(TutoEditorToolbar::kNew);
        EXPECT_EQ(bar.GetMode(), TutoEditorToolbar::kNaming);
        EXPECT_TRUE(bar.mNameEditor.isVisible());
        EXPECT_FALSE(content->GetStepViewport().isVisible());
        // Replaces whatever the case before left in the editor, since cancelling does not empty
        // it.
        bar.mNameEditor.setText(c.name, juce::dontSendNotification);
        Click(bar.mNamingSaveButton);
        // The file's existence counts only where a creation is expected. For the taken name intro
        // the file was there from the start and says nothing about this click.
        EXPECT_EQ(fs::exists(TutoFolder() + "/" + c.name + ".xml") && c.created, c.created);
        EXPECT_EQ(bar.mNameEditor.getText().toStdString(), c.editorAfter);
        EXPECT_EQ(bar.mNameTakenLabel.isVisible(), c.takenShown);
        // The prompt and the taken notice share one place in the row, so one of them has to be
        // hidden whenever the other shows.
        EXPECT_EQ(bar.mNamingLabel.isVisible(), !c.created && !c.takenShown) << "the notice replaces the prompt";
        if (c.created) {
            EXPECT_EQ(bar.GetMode(), TutoEditorToolbar::kNormal);
            EXPECT_EQ(bar.mTitleLabel.getText().toStdString(), c.name);
            EXPECT_TRUE(controller->IsLoaded());
            EXPECT_TRUE(content->GetStepEditor().isVisible());
        } else {
            EXPECT_EQ(bar.GetMode(), TutoEditorToolbar::kNaming);
            Click(bar.mCancelButton);
            EXPECT_EQ(bar.GetMode(), TutoEditorToolbar::kNormal);
            EXPECT_FALSE(bar.mNameTakenLabel.isVisible());
            // Cancel hides the taken notice but leaves the text alone, so naming opens with it
            // when it is entered again without a new text.
            EXPECT_EQ(bar.mNameEditor.getText().toStdString(), c.editorAfter);
        }
    }
    // Delete asks first; Yes removes the file and empties the window.
    bar.HandleMenuChoice(TutoEditorToolbar::kDelete);
    EXPECT_TRUE(bar.mDeleteLabel.isVisible());
    EXPECT_FALSE(bar.mMenuButton.isVisible());
    Click(bar.mYesButton);
    // The name with its special characters has to lead to the same file for deleting as it did for
    // creating.
    EXPECT_FALSE(fs::exists(TutoFolder() + "/My tour (v2) [x] {y} & it's.xml"));
    EXPECT_EQ(bar.mTitleLabel.getText().toStdString(), "");
    EXPECT_FALSE(content->GetStepEditor().isVisible());
    EXPECT_TRUE(content->GetStepItems().empty());
}

// The naming and delete rows' buttons lie inside the toolbar at every
// window width; where they fit they keep their places of a wide toolbar.
TEST_F(EditorWindow, TheNamingAndDeleteButtonsStayInsideTheToolbar)
{
    TutoEditorToolbar& bar = content->GetToolbar();
    struct Case
    {
        int toolbarWidth;
        int namingSaveX;
        int yesX;
    };
    // The positions fit three fifths of the width with an upper limit, 400 for Save and 200 for
    // Yes. At 300 both are at 180; at 450 Save is at 270 and Yes stops at 200; at 700 three fifths
    // would be 420, so Save stops at 400.
    const std::vector<Case> cases = {{300, 180, 180}, {450, 270, 200}, {700, 400, 200}, {900, 400, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolbarWidth);
        bar.setSize(c.toolbarWidth, 30);
        const juce::Rectangle<int> inside = bar.getLocalBounds();
        const std::vector<juce::Component*> children = {&bar.mNameEditor, &bar.mNamingSaveButton, &bar.mCancelButton,
                                                        &bar.mYesButton, &bar.mNoButton};
        for (juce::Component* child : children)
            EXPECT_TRUE(inside.contains(child->getBounds())) << child->getBounds().toString();
        EXPECT_EQ(bar.mNamingSaveButton.getX(), c.namingSaveX);
        // Cancel follows a fifth of the width after Save: at 300 that is 180 + 60 = 240, which
        // leaves 60 pixels up to the toolbar's edge.
        EXPECT_EQ(bar.mCancelButton.getX(), c.namingSaveX + c.toolbarWidth / 5);
        EXPECT_EQ(bar.mYesButton.getX(), c.yesX);
        // The name editor gives up width when the toolbar narrows, but has to stay wide enough to
        // type in.
        EXPECT_GT(bar.mNameEditor.getWidth(), 60);
    }
    // A wide toolbar: the row texts are 200 wide from x 10, over the first
    // pixels of the editor and of Yes, which still take the clicks there.
    bar.setSize(900, 30);
    for (juce::Label* label : {&bar.mNamingLabel, &bar.mNameTakenLabel, &bar.mDeleteLabel})
        EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(10, 0, 200, 30));
    bar.SetMode(TutoEditorToolbar::kNaming);
    // Shown by hand, because entering the naming mode alone shows the prompt. With this label
    // visible as well, the click check covers the moment after a name was refused as taken.
    bar.mNameTakenLabel.setVisible(true);
    // The labels reach from 10 to 210 and Yes starts at 200, so x 205 lies in the overlap.
    juce::Component* underPointer = bar.getComponentAt(205, 15);
    // A text editor holds child components for its text, so the component found under the pointer
    // may be one of those and not the editor itself.
    EXPECT_TRUE(underPointer == &bar.mNameEditor || bar.mNameEditor.isParentOf(underPointer));
    bar.SetMode(TutoEditorToolbar::kDeleteConfirmation);
    EXPECT_EQ(bar.getComponentAt(205, 15), &bar.mYesButton);
    bar.mNameTakenLabel.setVisible(false);
    bar.SetMode(TutoEditorToolbar::kNormal);
}

TEST_F(EditorWindow, AFailedSaveIsToldInTheToolbarAndKeepsTheFile)
{
    content->GetToolbar().HandleMenuChoice(TutoEditorToolbar::kFirstLoad);
    const std::string path = TutoFolder() + "/intro.xml";
    const std::string before = Korvane::ReadFileToString(path);
    // The step now differs from the file, so there is an edit that the failed save must not bring
    // into the file.
    controller->GetCurrentStep()->mTitle = "Changed";
    // A directory in the place of the save's side file keeps that file from being written, and the
    // save has to fail before it touches the tutorial. This blocks the save without changing any
    // permissions.
    fs::create_directory(path + ".saving");
    Click(content->GetToolbar().mSaveButton);
    EXPECT_EQ(Korvane::ReadFileToString(path), before);
    EXPECT_TRUE(content->GetToolbar().mTitleLabel.getText().startsWith("Save failed"));
    fs::remove_all(path + ".saving");
}

TEST_F(EditorWindow, TheExportItemsAskForAFolderAndExportIntoIt)
{
    TutoEditorToolbar& bar = content->GetToolbar();
    bar.HandleMenuChoice(TutoEditorToolbar::kFirstLoad);
    const fs::path out = folder->Path("out");
    fs::create_directories(out);
    std::vector<std::string> titles;
    std::string answer;
    // The chooser stands in for the system's folder dialog. It captures the answer by reference,
    // so the test changes the reply between two calls without setting a new chooser; an empty
    // answer means the dialog was dismissed.
    bar.SetFolderChooser([&](const std::string& title) {
        titles.push_back(title);
        return answer;
    });
    bar.HandleMenuChoice(TutoEditorToolbar::kExport);  // dismissed
    EXPECT_TRUE(fs::is_empty(out));
    answer = out.string();
    bar.HandleMenuChoice(TutoEditorToolbar::kExport);
    EXPECT_TRUE(fs::exists(out / "intro.xml"));
    bar.HandleMenuChoice(TutoEditorToolbar::kExportAll);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
    // The dismissed call is recorded too, so the title for the single export appears twice.
    EXPECT_EQ(titles, (std::vector<std::string>{"Export current tutorial into: ", "Export current tutorial into: ",
                                                "Export all tutorials into: "}));
}

TEST_F(EditorWindow, TheMenuListsTheTutorialsAndLoadsTheChosenOne)
{
    TutoEditorToolbar& bar = content->GetToolbar();
    std::vector<std::string> items;
    std::vector<std::string> loadItems;
    int choice = 0;
    // While this object lives, it answers for each popup menu instead of showing one: the lambda
    // looks at the entries and returns the id of the chosen one. The variables it captures by
    // reference are declared before it and so outlive it.
    Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
        [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
                const auto& item = it.getItem();
                items.push_back(item.isSeparator ? "-" : item.text.toStdString());
                // Only the Load entry is expected to bring a submenu; its entries go into a list
                // of their own, together with their ids.
                if (item.subMenu != nullptr)
                    for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
                        loadItems.push_back(sub.getItem().text.toStdString() + "=" +
                                            std::to_string(sub.getItem().itemID));
            }
            return choice;
        });
    // Load ids count up from kFirstLoad in the order of the tutorial list, so with intro at 8 this
    // is 9, the tutorial second.
    choice = TutoEditorToolbar::kFirstLoad + 1;
    Click(bar.mMenuButton);
    // Both lists are compared before the menu opens again. The lambda appends on each opening and
    // nothing clears them.
    EXPECT_EQ(items, (std::vector<std::string>{"New", "Duplicate", "Load", "-", "Parse Google Docs", "-", "Delete",
                                               "Export", "Export All", "-", "Run Tuto"}));
    EXPECT_EQ(loadItems, (std::vector<std::string>{"intro=8", "second=9"}));
    EXPECT_EQ(bar.mTitleLabel.getText().toStdString(), "second");
    EXPECT_TRUE(bar.mSaveButton.isVisible());
    EXPECT_EQ(RowTitles(), std::vector<std::string>{"Only"});

    // The naming and delete rows hide the step editor and the list; the
    // step buttons stay while a tutorial is open, and a rebuild keeps that.
    for (const int mode : {TutoEditorToolbar::kNaming, TutoEditorToolbar::kDeleteConfirmation}) {
        SCOPED_TRACE(mode);
        bar.SetMode(mode);
        // Update builds the window's state anew. It must not bring back the parts the current mode
        // hides, so the checks come after it.
        content->Update();
        EXPECT_FALSE(content->GetStepEditor().isVisible());
        EXPECT_FALSE(content->GetStepViewport().isVisible());
        for (juce::Button* button : {&content->mNewStepButton, &content->mUpButton, &content->mDownButton})
            EXPECT_TRUE(button->isVisible());
        bar.SetMode(TutoEditorToolbar::kNormal);
        EXPECT_TRUE(content->GetStepEditor().isVisible());
        EXPECT_TRUE(content->GetStepViewport().isVisible());
    }

    // An id past the list loads nothing.
    choice = TutoEditorToolbar::kFirstLoad + 2;
    // Only the ids 8 and 9 stand for a tutorial, so 10 has nothing behind it, and the open
    // tutorial has to stay as it is.
    Click(bar.mMenuButton);
    EXPECT_EQ(bar.mTitleLabel.getText().toStdString(), "second");
    EXPECT_EQ(RowTitles(), std::vector<std::string>{"Only"});
}

TEST_F(EditorWindow, TheStepEditorEditsTextsAndTitleOfTheCurrentStep)
{
    LoadIntro();
    TutoStepEditor& editor = content->GetStepEditor();
    // Puts a substep straight into the step, because the style title cannot be chosen in the
    // window. The rows only learn of it through the NotifyObservers call that follows.
    controller->Steps()[0].mSubsteps.push_back({"two", Korvane::JuceKorvaneLib::SubstepStyle::title});
    controller->NotifyObservers();
    ASSERT_EQ(editor.GetSubsteps().size(), 2u);

    Click(editor.mAddButton);
    // A copy of the list of row pointers, not a reference, so it does not grow or shrink with the
    // editor and has to be fetched again after a row was removed.
    auto rows = editor.GetSubsteps();
    ASSERT_EQ(rows.size(), 3u);
    // An added substep starts empty and with the style header, whatever the row above it has.
    EXPECT_EQ(controller->Steps()[0].mSubsteps[2].style, Korvane::JuceKorvaneLib::SubstepStyle::header);
    EXPECT_EQ(rows[2]->mText.getText(), "");
    // Id 0 is how a combo box says that nothing is selected, so a style the box does not offer is
    // shown as no choice and not as a wrong one.
    EXPECT_EQ(rows[1]->mStyle.getSelectedId(), 0);  // "title" is not offered
    // Row names count from 0, unlike the step labels, which start at 1.
    EXPECT_EQ(rows[1]->getName(), "Substep 1");

    // A row's text and style reach its substep.
    rows[2]->mText.setText("third", juce::dontSendNotification);
    // The text was set without a notification, so the listener method is called by hand. That
    // makes the change take effect at once and in a known order; the combo box below gets the same
    // treatment.
    rows[2]->textEditorTextChanged(rows[2]->mText);
    // The combo box id 7 has to arrive in the step as the style tips, which ties the box's
    // numbering to the style list.
    rows[2]->mStyle.setSelectedId(7, juce::dontSendNotification);
    rows[2]->comboBoxChanged(&rows[2]->mStyle);
    EXPECT_EQ(controller->Steps()[0].mSubsteps[2].text, "third");
    EXPECT_EQ(controller->Steps()[0].mSubsteps[2].style, Korvane::JuceKorvaneLib::SubstepStyle::tips);

    // Removing row 0 moves the others up and the rows follow.
    Click(rows[0]->mRemoveButton);
    rows = editor.GetSubsteps();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->mText.getText(), "two");
    EXPECT_EQ(rows[1]->mText.getText(), "third");
    // Each row knows its index and uses it to reach its substep, so the rows behind a removed one
    // have to be renumbered: the former row 2 is now row 1.
    EXPECT_EQ(rows[1]->GetRow(), 1);

    struct TitleCase
    {
        const char* typed;
        const char* shown;
        const char* kept;
    };
    // The cases build on each other. The refused title keeps A only because A is still the title
    // at that point, so the first case cannot move. Unlike a tutorial's name, a step's title may
    // be empty.
    const std::vector<TitleCase> titles = {
        {"Intro: part 1", "Wrong character in step name !", "A"},
        {"Intro - part (1)", "Intro - part (1)", "Intro - part (1)"},
        {"", "", ""},
    };
    for (const TitleCase& c : titles) {
        SCOPED_TRACE(c.typed);
        editor.mTitleEditor.setText(c.typed, juce::dontSendNotification);
        editor.textEditorTextChanged(editor.mTitleEditor);
        EXPECT_EQ(editor.mTitleEditor.getText().toStdString(), c.shown);
        EXPECT_EQ(controller->Steps()[0].mTitle, c.kept);
        // The edit also has to be in the step's XML node right away, before any save.
        const XmlAttribute* attribute = controller->Steps()[0].mScreen->first_attribute("title");
        EXPECT_EQ(std::string(attribute->value(), attribute->value_size()), c.kept);
    }
}

TEST_F(EditorWindow, TheModeButtonsOutlineTheStepsComponentsAndSignalTargets)
{
    LoadIntro();
    TutoStepEditor& editor = content->GetStepEditor();
    SmartComponent* panel = Component("Panel");
    SmartComponent* arp = Component("Arp Button");
    SmartComponent* hold = Component("Hold Button");

    Click(editor.mSelectionButton);
    EXPECT_EQ(controller->mMode, TutoEditMode::ComponentSelection);
    // Called directly, as if the component in the main editor had been clicked. The first click
    // adds the panel to the step, the second takes it out again, and the third puts it back for
    // the checks on the signal rows.
    controller->onSmartComponentClicked(panel);
    EXPECT_TRUE(Outlined(panel));
    EXPECT_EQ(controller->GetCurrentStep()->mComponents, std::vector<std::string>{"Panel"});
    controller->onSmartComponentClicked(panel);
    EXPECT_FALSE(Outlined(panel));
    EXPECT_TRUE(controller->GetCurrentStep()->mComponents.empty());
    controller->onSmartComponentClicked(panel);

    // Row 0 takes the Arp button; the panel's outline goes while targets are chosen.
    Click(editor.GetSignalButton(0));
    EXPECT_EQ(controller->mMode, TutoEditMode::SignalTargetSelection);
    EXPECT_FALSE(Outlined(panel));
    // The panel is still part of the step but cannot send a signal, so the click must leave the
    // row without a target.
    controller->onSmartComponentClicked(panel);  // not a button: nothing
    EXPECT_EQ(controller->GetSignalComponent(0), nullptr);
    controller->onSmartComponentClicked(arp);
    EXPECT_EQ(controller->GetSignalComponent(0), arp);
    EXPECT_TRUE(Outlined(arp));
    // The map is keyed by the component's name, and a newly chosen target starts with the value 1.
    EXPECT_EQ(controller->GetCurrentStep()->mSignals, (std::map<std::string, int>{{"Arp Button", 1}}));
    EXPECT_EQ(editor.GetSignalButton(0).getButtonText(), "Arp Button");
    EXPECT_TRUE(editor.GetSlotBox(0).isVisible());
    // A row shows its slot box only once it has a target, so choosing one for row 0 leaves the
    // other rows alone.
    EXPECT_FALSE(editor.GetSlotBox(1).isVisible());

    // Row 2: the Arp button is taken by row 0, Hold is not.
    Click(editor.GetSignalButton(2));
    // Clicking another row while targets are being chosen only moves the choice to that row. The
    // mode stays on, and the button of the row left behind has to pop up.
    EXPECT_EQ(controller->mMode, TutoEditMode::SignalTargetSelection);
    EXPECT_EQ(controller->mSignalRow, 2);
    EXPECT_FALSE(editor.GetSignalButton(0).getToggleState());
    controller->onSmartComponentClicked(arp);
    // One component can be the target of only one row, so the click on the Arp button is ignored
    // and not moved over from row 0.
    EXPECT_EQ(controller->GetSignalComponent(2), nullptr);
    controller->onSmartComponentClicked(hold);
    EXPECT_EQ(controller->GetSignalComponent(2), hold);
    // Only the target of the row being edited is outlined. The Arp button keeps its role in row 0
    // but is no longer marked.
    EXPECT_FALSE(Outlined(arp));
    // Its own target again clears the row and the step's signal.
    controller->onSmartComponentClicked(hold);
    EXPECT_EQ(controller->GetSignalComponent(2), nullptr);
    // The entry has to leave the map altogether; a remaining name with some neutral value would
    // fail here.
    EXPECT_EQ(controller->GetCurrentStep()->mSignals.count("Hold Button"), 0u);
    // A second click on the same row leaves the mode.
    Click(editor.GetSignalButton(2));
    EXPECT_EQ(controller->mMode, TutoEditMode::None);

    // Zones: "Save Zones" while drawing, the drawn zones kept when it ends.
    Click(editor.mZonesButton);
    EXPECT_EQ(controller->mMode, TutoEditMode::ZoneEditing);
    EXPECT_TRUE(zones.isVisible());
    EXPECT_EQ(editor.mZonesButton.getButtonText(), "Save Zones");
    // The press and the drag share the press point 100, 100, so the gesture spans 120 by 60 pixels
    // and gives one zone.
    zones.mouseDown(EventOn(zones, {100, 100}, {100, 100}));
    zones.mouseDrag(EventOn(zones, {220, 160}, {100, 100}));
    zones.mouseUp(EventOn(zones, {220, 160}, {100, 100}));
    ASSERT_EQ(zones.GetZones().size(), 1u);
    // The same button ends the drawing. The zones then have to be in the step as well as in the
    // layer, which is compared below.
    Click(editor.mZonesButton);
    EXPECT_EQ(controller->mMode, TutoEditMode::None);
    EXPECT_FALSE(zones.isVisible());
    EXPECT_EQ(editor.mZonesButton.getButtonText(), "Zones Selection");
    ASSERT_EQ(controller->GetCurrentStep()->mZones.size(), 1u);
    EXPECT_EQ(controller->GetCurrentStep()->mZones[0].scaledRect, zones.GetZones()[0].scaledRect);
}

TEST_F(EditorWindow, CheckSpellListsOneLineForEveryRejectedWord)
{
    const fs::path aff = "/usr/share/hunspell/en_US.aff";
    const fs::path dic = "/usr/share/hunspell/en_US.dic";
    // The spelling tests need the system's English dictionary, so they are skipped on a machine
    // without it and do not fail there.
    if (!fs::exists(aff) || !fs::exists(dic))
        GTEST_SKIP() << "no English dictionary installed";
    const fs::path dictionaries = folder->Path("dictionary");
    fs::create_directories(dictionaries);
    fs::copy_file(aff, dictionaries / "en_US.aff");
    fs::copy_file(dic, dictionaries / "en_US.dic");
    // The product's word list has to lie beside the English one; with it, a word like Quirvel in
    // the first case passes the check.
    fs::copy_file(QV_PRODUCT_DICTIONARY, dictionaries / "en_US_korvane.dic");
    // The dictionary files are copied before this call, because the checker is set up from what
    // lies in the folder at this moment.
    controller->InitSpellChecker();
    ASSERT_TRUE(controller->HasSpellChecker());
    LoadIntro();
    TutoStepEditor& editor = content->GetStepEditor();

    struct Case
    {
        std::vector<std::string> texts;
        std::vector<std::string> words;
    };
    // The first case spreads two errors over two substeps, so the lines have to come in reading
    // order. The other two expect none and run after it, which also shows that the old lines are
    // cleared.
    const std::vector<Case> cases = {
        {{"Teh Quirvel knob.", "It is rihgt."}, {"Teh", "rihgt"}},
        {{"All words known."}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.size());
        controller->GetCurrentStep()->mSubsteps.clear();
        for (const std::string& text : c.texts)
            controller->GetCurrentStep()->mSubsteps.push_back({text, Korvane::JuceKorvaneLib::SubstepStyle::body});
        // The substeps were changed behind the editor's back, so it is told to rebuild its rows
        // before the check runs.
        controller->NotifyObservers();
        Click(editor.mSpellButton);
        const auto& labels = editor.GetWarningLabels();
        ASSERT_EQ(labels.size(), c.words.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // Only the rejected word and the arrow are compared. What follows the arrow depends on
            // the installed dictionary.
            EXPECT_TRUE(labels[i]->getText().startsWith(c.words[i] + " -> ")) << labels[i]->getText();
            EXPECT_EQ(labels[i]->getY(), 16 * static_cast<int>(i));
            EXPECT_TRUE(labels[i]->isVisible());
        }
    }
}

// As the product ships: the English dictionary and its own word list in the
// resources. The check marks the misspelt word and no right one.
TEST_F(EditorWindow, CheckSpellMarksAMisspeltWordWithTheResourcesDictionary)
{
    if (!fs::exists("/usr/share/hunspell/en_US.aff") || !fs::exists("/usr/share/hunspell/en_US.dic"))
        GTEST_SKIP() << "no English dictionary installed";
    const fs::path dictionaries = folder->Path("dictionary");
    fs::create_directories(dictionaries);
    fs::copy_file("/usr/share/hunspell/en_US.aff", dictionaries / "en_US.aff");
    fs::copy_file("/usr/share/hunspell/en_US.dic", dictionaries / "en_US.dic");
    fs::copy_file(QV_PRODUCT_DICTIONARY, dictionaries / "en_US_korvane.dic");
    controller->InitSpellChecker();
    LoadIntro();
    TutoStepEditor& editor = content->GetStepEditor();
    controller->GetCurrentStep()->mSubsteps.clear();
    // Holds no error but the product's own word, so a line for it would show that the word list
    // beside the dictionary was not used.
    controller->GetCurrentStep()->mSubsteps.push_back(
        {"Turn the Quirvel knob slowly.", Korvane::JuceKorvaneLib::SubstepStyle::body});
    controller->GetCurrentStep()->mSubsteps.push_back(
        {"The filter opens wdie.", Korvane::JuceKorvaneLib::SubstepStyle::body});
    controller->NotifyObservers();
    Click(editor.mSpellButton);
    const auto& labels = editor.GetWarningLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(labels[0]->getText().startsWith("wdie -> ")) << labels[0]->getText();
    EXPECT_TRUE(labels[0]->isVisible());
}

TEST_F(EditorWindow, TheParseDialogReportsAMissingParser)
{
    TutoEditorToolbar& bar = content->GetToolbar();
    TutoParserPaths paths;
    // The folder does not exist, which is the whole point of the test. The trailing slash is
    // needed because the file path below is made by plain joining.
    paths.parserFolder = folder->Path("nowhere") + "/";
    paths.outputFolder = TutoFolder() + "/";
    paths.tokenFile = paths.parserFolder + "token.json";
    bar.SetParserPaths(paths);
    bar.HandleMenuChoice(TutoEditorToolbar::kParse);
    // The menu choice opens the dialog and returns, so the test can look at it and then start the
    // parsing itself without answering anything.
    Korvane::JuceKorvaneLib::KorvaneDialog* dialog = bar.GetParseDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Parse Tutorials from Google Docs");
    EXPECT_TRUE(dialog->GetDescription().getText().startsWith("WARNING ! Parsing tutorials"));
    // The missing parser has to be noticed before anything else happens; the tutorials must still
    // be in their place afterwards, as the last check shows.
    EXPECT_FALSE(bar.ParseTutorials(*dialog));
    EXPECT_EQ(dialog->GetDescription().getText().toStdString(), "The parser hasn't been found in : " + paths.parserFolder);
    EXPECT_TRUE(fs::exists(TutoFolder() + "/intro.xml")) << "nothing was moved to a backup";
}

TEST_F(EditorWindow, TheStepEditorLayoutFollowsItsHeight)
{
    LoadIntro();
    TutoStepEditor& editor = content->GetStepEditor();
    struct Case
    {
        int h;
        int viewportHeight;
    };
    // Both heights fit five sixths of the height less 165: 600 gives 500 - 165 = 335, and 1000
    // gives 833 - 165 = 668 with the fraction dropped.
    for (const Case c : {Case{600, 335}, Case{1000, 668}}) {
        SCOPED_TRACE(c.h);
        editor.setSize(800, c.h);
        EXPECT_EQ(editor.GetSubstepViewport().getBounds(), juce::Rectangle<int>(20, 115, 770, c.viewportHeight));
        // A gap of 30 separates the two viewports, so the warnings start at 480 for a height of
        // 600 and at 813 for 1000.
        EXPECT_EQ(editor.GetWarningViewport().getY(), 115 + c.viewportHeight + 30);
        EXPECT_EQ(editor.GetSignalButton(3).getBounds(), juce::Rectangle<int>(20 + 3 * 110, 50, 100, 30));
        // The zones button sits in the lower right corner and is a sixth of the width: 800 / 6
        // gives 133.
        EXPECT_EQ(editor.mZonesButton.getBounds(), juce::Rectangle<int>(800 - 133, c.h - 30, 133, 30));
    }
}

// Authored through the window: a new tutorial, a titled step with a text, a
// component and a zone; saved from the toolbar, read back by the player and
// played through "Run Tuto".
TEST_F(EditorWindow, ATutorialAuthoredInTheWindowIsSavedReadBackAndPlayed)
{
    TutoEditorToolbar& bar = content->GetToolbar();
    bar.HandleMenuChoice(TutoEditorToolbar::kNew);
    bar.mNameEditor.setText("tour", juce::dontSendNotification);
    Click(bar.mNamingSaveButton);
    ASSERT_TRUE(controller->IsLoaded());
    TutoStepEditor& editor = content->GetStepEditor();

    editor.mTitleEditor.setText("Filter", juce::dontSendNotification);
    editor.textEditorTextChanged(editor.mTitleEditor);
    Click(editor.mAddButton);
    // A new tutorial starts with one step that has no substep, so the row just added is row 0.
    SubstepComponent* row = editor.GetSubsteps().at(0);
    row->mText.setText("Turn the cutoff knob.", juce::dontSendNotification);
    row->textEditorTextChanged(row->mText);
    Click(editor.mSelectionButton);
    controller->onSmartComponentClicked(Component("Cutoff Knob"));
    // Goes from choosing components straight to drawing zones; the component chosen before has to
    // stay in the step.
    Click(editor.mZonesButton);
    zones.mouseDown(EventOn(zones, {40, 330}, {40, 330}));
    zones.mouseDrag(EventOn(zones, {440, 560}, {40, 330}));
    zones.mouseUp(EventOn(zones, {440, 560}, {40, 330}));
    ASSERT_EQ(zones.GetZones().size(), 1u);
    // Kept now, while the zone is in the layer, to be compared with what comes back from the saved
    // file.
    const juce::Rectangle<int> drawn = zones.GetZones()[0].unscaledRect;
    EXPECT_FALSE(drawn.isEmpty());
    // The drawing ends before the new step is made, so the zone is handed to the step it was drawn
    // for.
    Click(editor.mZonesButton);
    Click(content->mNewStepButton);
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"Filter", "No Title"}));
    Korvane::TestSupport::PaintAndSave(*content, "widgets/tutoeditor_authored.png");

    Click(bar.mSaveButton);
    // The player reads the files from disk again, so all checks from here on see only what the
    // save wrote.
    action->ReloadTutorials();
    const int id = action->GetTutoIdFromName("tour");
    ASSERT_GE(id, 0);
    const auto& screens = action->GetTutorials()[static_cast<std::size_t>(id)].screens;
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].title, "Filter");
    // The player shows the title as the first entry of the body.
    ASSERT_EQ(screens[0].body.size(), 2u);
    EXPECT_EQ(screens[0].body[1].text, "Turn the cutoff knob.");
    EXPECT_EQ(screens[0].body[1].style, Korvane::JuceKorvaneLib::SubstepStyle::header);
    EXPECT_EQ(screens[0].components, "Cutoff Knob");
    ASSERT_EQ(screens[0].zones.size(), 1u);
    EXPECT_EQ(screens[0].zones[0].unscaledRect, drawn);

    // Installed only now, as the test chose New through HandleMenuChoice and did not open a menu
    // earlier. The runner answers Run Tuto to whatever menu opens.
    Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
        [](const juce::PopupMenu&, const juce::PopupMenu::Options&) { return TutoEditorToolbar::kRun; });
    Click(bar.mMenuButton);
    ASSERT_NE(action->GetCurrentScreen(), nullptr);
    EXPECT_EQ(action->GetCurrentTutoIndex(), action->GetTutoIdFromName("tour"));
    // The editor's current step is the new No Title, but the playing starts at the first screen.
    EXPECT_EQ(action->GetCurrentScreen()->title, "Filter");
}

// Separate from EditorWindow because these tests need three components with known places in the
// editor, and build it themselves after writing their own files.
class ZoneAttachment : public TutorialFixture
{
};

// Zones without a component are attached by place when the tutorial is
// saved; the file then names the parent and the distance below its top.
TEST_F(ZoneAttachment, ZonesAreAttachedByPlaceOrByNameWhenSaved)
{
    WriteTutorial("intro.xml", File(Screen("A")));
    // The three components split the editor's height into bands: the toolbar from 0 to 30, the
    // viewport from 60 to 540 and the bottom bar from 540 to 600. The expected offsets are
    // measured from these tops.
    ASSERT_TRUE(BuildTourEditor("", "<smartcomponent title=\"Toolbar_Container\" x=\"0\" y=\"0\" w=\"1000\" h=\"30\"/>"
                                    "<smartcomponent title=\"Main Viewport\" x=\"0\" y=\"60\" w=\"1000\" h=\"480\"/>"
                                    "<smartcomponent title=\"Toolbar_bottom_BG\" x=\"0\" y=\"540\" w=\"1000\" "
                                    "h=\"60\"/>"))
        << Error();
    auto* action = dynamic_cast<TutorialAction*>(builder->GetTutorialAction());
    ASSERT_NE(action, nullptr);
    action->ReloadTutorials();
    // Declared before the controller, which keeps a pointer to it, so that it is destroyed after
    // it.
    TutoZoneSelection zones{"Zones"};
    TutoEditorController controller(action, &zones);
    EXPECT_EQ(controller.getName(), "Tuto Editor");
    // As the launcher does: the registration on the main editor initialises it.
    controller.SetSharedContext(builder->GetShared());
    builder->SetTutoEditorListener(&controller);
    // Takes the controller off the builder again when the test ends, also when an assertion leaves
    // it early. It is declared after the controller and so runs before the controller's
    // destructor, and the builder never keeps a pointer to a controller that is gone.
    struct Unregister
    {
        UIBuilder* owner;
        ~Unregister() { owner->SetTutoEditorListener(nullptr); }
    } unregister{builder.get()};
    ASSERT_TRUE(controller.LoadTutoFromPath(TutoFolder() + "/intro.xml"));

    struct Case
    {
        juce::Rectangle<int> scaled;
        const char* parentName;
        const char* attachedTo;
        int offsetY;
    };
    // The offset is the zone's top less the parent's top: 550 - 540 = 10 for the bottom bar and
    // 200 - 60 = 140 for the viewport. A zone 80 high starting at 520 does not fit the 60 high bar
    // and goes to the viewport, with 520 - 60 = 460. A parent given by name is kept, and the
    // offset is counted from it: 130 - 100 = 30.
    const std::vector<Case> cases = {
        {{10, 5, 50, 10}, "", "Toolbar_Container", 5},
        {{10, 550, 50, 40}, "", "Toolbar_bottom_BG", 10},
        {{10, 200, 50, 50}, "", "Main Viewport", 140},
        {{10, 520, 50, 80}, "", "Main Viewport", 460},  // too tall for the bottom bar
        {{90, 130, 20, 20}, "Cutoff Knob", "Cutoff Knob", 30},  // inside "Panel"
    };
    for (const Case& c : cases) {
        TutoZone zone;
        // Both rectangles are the same, so the zones count as drawn at the editor's unscaled size
        // and the numbers in the table apply directly.
        zone.scaledRect = zone.unscaledRect = c.scaled;
        zone.parentName = c.parentName;
        // The zones go straight into the layer, without the zones mode. The save has to fetch them
        // from there into the current step, where the checks below look for them.
        zones.Zones().push_back(zone);
    }
    ASSERT_TRUE(controller.Save());
    action->ReloadTutorials();
    const auto& screens = action->GetTutorials().at(static_cast<std::size_t>(action->GetTutoIdFromName("intro"))).screens;
    // An assertion, because the loop below uses the cases' indices on the zones read back.
    ASSERT_EQ(screens.at(0).zones.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Each result is checked twice, in the step in memory, where the parent is a component
        // pointer, and in the tutorial read back, where it is a name.
        const TutoZone& attached = controller.Steps()[0].mZones.at(i);
        ASSERT_NE(attached.reference, nullptr);
        EXPECT_EQ(attached.reference->getName().toStdString(), cases[i].attachedTo);
        EXPECT_EQ(attached.offsetY, cases[i].offsetY);
        EXPECT_EQ(screens[0].zones[i].parentName, cases[i].attachedTo);
        EXPECT_EQ(screens[0].zones[i].offsetY, cases[i].offsetY);
    }
}

// The migration rewrites the zone tags without a parent of every listed
// tutorial, screen by screen, and is offered once per opening.
TEST_F(ZoneAttachment, TheMigrationGivesEveryTutorialsZonesTheirParents)
{
    // Screen B mixes a zone without a parent with one that already has its parent and offset. The
    // second has to come out unchanged, and the first must not be confused with it.
    WriteTutorial("intro.xml", File(Screen("A", "<zone x=\"10\" y=\"5\" w=\"50\" h=\"10\"/>") +
                                    Screen("B", "<zone x=\"10\" y=\"200\" w=\"50\" h=\"50\"/>"
                                                "<zone x=\"90\" y=\"130\" w=\"20\" h=\"20\" parent=\"Cutoff Knob\" "
                                                "offset-y=\"30\"/>")));
    WriteTutorial("second.xml", File(Screen("C", "<zone x=\"10\" y=\"550\" w=\"50\" h=\"40\"/>")));
    ASSERT_TRUE(BuildTourEditor("", "<smartcomponent title=\"Toolbar_Container\" x=\"0\" y=\"0\" w=\"1000\" h=\"30\"/>"
                                    "<smartcomponent title=\"Main Viewport\" x=\"0\" y=\"60\" w=\"1000\" h=\"480\"/>"
                                    "<smartcomponent title=\"Toolbar_bottom_BG\" x=\"0\" y=\"540\" w=\"1000\" "
                                    "h=\"60\"/>"))
        << Error();
    auto* action = dynamic_cast<TutorialAction*>(builder->GetTutorialAction());
    ASSERT_NE(action, nullptr);
    action->ReloadTutorials();
    TutoZoneSelection zones{"Zones"};
    // Two openings over the same action and zones: one without the migration, which must not offer
    // the button, and one with it. Each has its own controller and content, and the content goes
    // first because it is declared last.
    for (const bool migration : {false, true}) {
        SCOPED_TRACE(migration);
        TutoEditorController controller(action, &zones);
        // Set before the content is built, so that the toolbar can decide whether to show the
        // button.
        controller.SetMigration(migration);
        controller.InitAfterAllGUILoaded(builder->GetShared());
        ContentWindow content(&controller);
        content.setSize(900, 600);
        TutoEditorToolbar& bar = content.GetToolbar();
        EXPECT_EQ(bar.mMigrationButton.isVisible(), migration);
        if (!migration)
            continue;
        // No tutorial was opened before this click. The migration works through the list of
        // tutorials and not on the one being edited.
        Click(bar.mMigrationButton);
        EXPECT_FALSE(bar.mMigrationButton.isVisible());
    }
    action->ReloadTutorials();
    struct Expected
    {
        const char* tuto;
        std::size_t screen;
        std::size_t zone;
        const char* parent;
        int offsetY;
    };
    // Screens and zones count from 0, so intro 1/1 is the second zone of screen B, the one that
    // had its parent from the start.
    const Expected expected[] = {
        {"intro", 0, 0, "Toolbar_Container", 5},
        {"intro", 1, 0, "Main Viewport", 140},
        {"intro", 1, 1, "Cutoff Knob", 30},
        {"second", 0, 0, "Toolbar_bottom_BG", 10},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.tuto) + " " + std::to_string(e.screen) + "/" + std::to_string(e.zone));
        const int id = action->GetTutoIdFromName(e.tuto);
        ASSERT_GE(id, 0);
        const auto& screens = action->GetTutorials()[static_cast<std::size_t>(id)].screens;
        const TutoZone& zone = screens.at(e.screen).zones.at(e.zone);
        EXPECT_EQ(zone.parentName, e.parent);
        EXPECT_EQ(zone.offsetY, e.offsetY);
    }
}

// These tests open the real window through OpenTutoEditorWindow, which makes the controller and
// content itself, so the fixture prepares none of them.
class OpenedEditorWindow : public TutorialFixture
{
};

// The marker opens the window on the desktop; clicks on the main editor
// reach its controller; a step made there is played by the player; closing
// the window stops the listening.
TEST_F(OpenedEditorWindow, TheMarkerOpensAWindowThatListensToTheMainEditor)
{
    WriteTutorial("intro.xml", File(Screen("A", "<body style=\"body\" text=\"one\"/>")));
    // The zone layer is part of the editor's description here, and the launcher has to find it
    // among the components; no test object is passed in.
    ASSERT_TRUE(BuildTourEditor("", "<tuto_zones_selection title=\"Zones\" x=\"0\" y=\"0\" w=\"1000\" h=\"600\"/>"))
        << Error();
    auto* action = dynamic_cast<TutorialAction*>(builder->GetTutorialAction());
    ASSERT_NE(action, nullptr);
    action->ReloadTutorials();
    const fs::path maker = folder->Path("Korvane");
    fs::create_directories(maker);
    // These two checks cover the marker alone: the file's presence counts, as it is written empty.
    // The window below is opened by a direct call that does not pass the marker.
    EXPECT_FALSE(IsTutoEditorModeOnIn(maker));
    folder->Write(std::string("Korvane/") + kTutoEditorModeFile, "");
    EXPECT_TRUE(IsTutoEditorModeOnIn(maker));

    bool closed = false;
    // The callback only sets a flag and leaves the window alive, so the state after closing and
    // the state after destruction can be checked separately.
    std::unique_ptr<TutoEditorWindow> window = OpenTutoEditorWindow(*builder, [&] { closed = true; });
    EXPECT_EQ(window->getName(), "Tutorial Editor");
    EXPECT_TRUE(window->isOnDesktop());
    TutoEditorController& controller = window->GetController();
    ContentWindow& content = window->GetContent();
    SmartComponent* knob = builder->GetShared().mComponents.at("Cutoff Knob");
    auto* zones = dynamic_cast<TutoZoneSelection*>(builder->GetShared().mComponents.at("Zones"));
    ASSERT_NE(zones, nullptr);
    EXPECT_TRUE(knob->HasListener(&controller));

    {
        // Kept in a block of its own, so it answers this one click; the later Run Tuto click
        // installs a runner with another answer.
        Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
            [](const juce::PopupMenu&, const juce::PopupMenu::Options&) { return TutoEditorToolbar::kFirstLoad; });
        Click(content.GetToolbar().mMenuButton);
    }
    ASSERT_TRUE(controller.IsLoaded());
    TutoStepEditor& editor = content.GetStepEditor();
    Click(editor.mSelectionButton);
    juce::Component& knobComponent = *knob;
    // A real mouse event on the knob, unlike the direct calls in the other tests. It reaches the
    // controller only if the window registered it as a listener of the component.
    knobComponent.mouseDown(EventOn(*knob, {20, 20}, {20, 20}));
    knobComponent.mouseUp(EventOn(*knob, {20, 20}, {20, 20}));
    EXPECT_EQ(controller.GetCurrentStep()->mComponents, std::vector<std::string>{"Cutoff Knob"});
    EXPECT_TRUE(Outlined(knob));

    Click(editor.mZonesButton);
    EXPECT_TRUE(zones->isVisible());
    juce::Component& layer = *zones;
    layer.mouseDown(EventOn(*zones, {600, 60}, {600, 60}));
    layer.mouseDrag(EventOn(*zones, {700, 120}, {600, 60}));
    layer.mouseUp(EventOn(*zones, {700, 120}, {600, 60}));
    ASSERT_EQ(zones->GetZones().size(), 1u);
    SmartComponent* main = builder->GetShared().mComponents.at("editor");
    // The pictures are saved for people to look at; no check depends on them.
    Korvane::TestSupport::SaveArtefactPng(main->createComponentSnapshot(main->getLocalBounds()),
                                          "screenshots/TheMarkerOpensAWindowThatListensToTheMainEditor_main.png");
    Click(editor.mZonesButton);
    Click(content.mNewStepButton);
    editor.mTitleEditor.setText("Second", juce::dontSendNotification);
    editor.textEditorTextChanged(editor.mTitleEditor);

    const juce::Image shot = content.createComponentSnapshot(content.getLocalBounds());
    Korvane::TestSupport::SaveArtefactPng(shot, "screenshots/TheMarkerOpensAWindowThatListensToTheMainEditor.png");
    // The second row, current, carries the blue outline on its left edge.
    EXPECT_EQ(shot.getPixelAt(20, 30 + 35 + 17), juce::Colour(TutoStepItem::kSelection));
    // The list lies below the 30 high toolbar and its rows are 35 high, so 30 + 17 = 47 is the
    // middle of the first row and 30 + 35 + 17 = 82 that of the second. The first row shows the
    // plain background, so the outline marks just the current one.
    EXPECT_EQ(shot.getPixelAt(20, 30 + 17), juce::Colour(TutoStepItem::kBackground));

    {
        Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
            [](const juce::PopupMenu&, const juce::PopupMenu::Options&) { return TutoEditorToolbar::kRun; });
        Click(content.GetToolbar().mMenuButton);
    }
    ASSERT_NE(action->GetCurrentScreen(), nullptr);
    const auto& screens = action->GetTutorials().at(static_cast<std::size_t>(action->GetCurrentTutoIndex())).screens;
    // Save was not clicked, so Run Tuto has to take along what was edited since the tutorial was
    // loaded, the second step included.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].components, "Cutoff Knob");
    EXPECT_EQ(screens[0].zones.size(), 1u);
    EXPECT_EQ(screens[1].title, "Second");
    EXPECT_EQ(action->GetCurrentScreen()->title, "A");

    // The first step's component stays outlined until the window goes.
    controller.SelectStep(0);
    // Choosing components again outlines those of the step selected above by its id 0, so there is
    // an outline left for the closing to remove.
    Click(editor.mSelectionButton);
    EXPECT_TRUE(Outlined(knob));
    window->closeButtonPressed();
    EXPECT_TRUE(closed);
    // The controller still exists here, as only the callback has run. Closing has to end the
    // listening by itself and not leave it to the destructor.
    EXPECT_FALSE(knob->HasListener(&controller));
    window.reset();
    // The knob and the zone layer belong to the main editor and outlive the window, so the window
    // has to leave them as it found them.
    EXPECT_FALSE(Outlined(knob));
    EXPECT_FALSE(zones->isVisible());
}

using Korvane::TestSupport::NextNativeWindowNumber;

// The window gets its one native window when it is set up: none is made,
// shown and thrown away while it opens (windows that flash, and vanish under
// whoever looks for the window).
TEST_F(OpenedEditorWindow, TheWindowIsMadeOnceWhenItOpens)
{
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    // Taken right before the opening, as native windows made by other code in between would be
    // counted as well.
    const juce::uint32 before = NextNativeWindowNumber();
    // The lambda refers to a variable that is only being initialised here. That works because it
    // runs when the window is closed, not while it opens.
    std::unique_ptr<TutoEditorWindow> window = OpenTutoEditorWindow(*builder, [&] { window.reset(); });
    ASSERT_NE(window->getPeer(), nullptr);
    const juce::uint32 made = window->getPeer()->getUniqueID();
    const juce::uint32 after = NextNativeWindowNumber();
    ASSERT_NE(before, 0u);
    // The step from the window's number to the next one measures what a single window adds, so the
    // test needs no fixed step. With steps of 1, the numbers 10, 11, 12 pass; a window made and
    // dropped during the opening would give 10, 12, 13 and fail, as 2 is not 1.
    EXPECT_EQ(made - before, after - made) << "native windows made while the window opened: "
                                           << (made - before) / (after - made);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    EXPECT_TRUE(window->isResizable());
    EXPECT_EQ(window->getContentComponent(), &window->GetContent());
}

// The window takes its place and size from the main display's user area
// (W, H): at (W/8, H/16), 3W/4 wide and 4H/5 high, its content filling it;
// a light window behind it, resizable by its border and its corner.
TEST_F(OpenedEditorWindow, TheWindowTakesItsPlaceAndSizeFromTheMainDisplay)
{
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const int w = display->userArea.getWidth();
    const int h = display->userArea.getHeight();
    std::unique_ptr<TutoEditorWindow> window = OpenTutoEditorWindow(*builder, [&] { window.reset(); });
    // The products are formed before the division and fractions are dropped, so the code that
    // places the window has to round the same way. A user area of 1920 by 1080 gives the place
    // 240, 67 and the size 1440 by 864.
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(w / 8, h / 16, 3 * w / 4, 4 * h / 5));
    // With a native title bar the system draws the frame outside the component, so the content is
    // as large as the window itself.
    EXPECT_EQ(window->getContentComponent()->getBounds(), juce::Rectangle<int>(0, 0, 3 * w / 4, 4 * h / 5));
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(0xFFF0F0F0u));
    EXPECT_TRUE(window->isResizable());
    bool corner = false;
    // The window keeps its corner resizer as a child and offers no direct question for it here, so
    // the children are searched by type.
    for (juce::Component* child : window->getChildren())
        corner = corner || dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr;
    EXPECT_TRUE(corner) << "no corner resizer";
    // The step editor lies in the right two thirds of the content.
    EXPECT_EQ(window->GetContent().GetStepEditor().getBounds(),
              juce::Rectangle<int>(3 * w / 4 / 3, 0, 2 * (3 * w / 4) / 3, 4 * h / 5));
}

// Writes the edited state as the file the test names.
class StatePresets : public Korvane::JuceKorvaneLib::IPresetManager
{
public:
    // The base class gets no object to work with. That is enough as long as the code under test
    // calls only the method overridden here.
    StatePresets() : IPresetManager(nullptr) {}
    bool WriteEditedToTempPresetFile(std::string& out) override
    {
        // The path is handed back and the file written together, so the caller can read or copy
        // the file as soon as the method returns.
        out = path;
        // The stream is a temporary that is closed at the end of this statement, so the text is
        // complete on disk before the return.
        std::ofstream(path, std::ios::binary) << "state";
        return true;
    }
    // Has to be set by the test before the first call, since the method writes to it without a
    // check.
    std::string path;
};

TEST_F(OpenedEditorWindow, TheStepPresetIsTheEditedStateUnderTheProductsTutorialPresets)
{
    WriteTutorial("intro.xml", File(Screen("A")));
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    dynamic_cast<TutorialAction*>(builder->GetTutorialAction())->ReloadTutorials();
    // Declared before the window, which gets a pointer to it, so that it outlives the window.
    StatePresets presets;
    presets.path = folder->Write("tmp/state.kpreset", "");
    // The presets root: a presets folder installed in the resources.
    std::filesystem::create_directories(folder->Path("preset"));
    // Declared first and assigned afterwards, so that the callback can refer to a variable that
    // already exists.
    std::unique_ptr<TutoEditorWindow> window;
    // As the editor does: closing the window destroys it.
    window = OpenTutoEditorWindow(*builder, [&] { window.reset(); }, false, &presets);
    ContentWindow& content = window->GetContent();
    content.GetToolbar().HandleMenuChoice(TutoEditorToolbar::kFirstLoad);
    Click(content.GetStepEditor().mSavePresetButton);
    // The file's name joins the tutorial's name and the step's position counted from 1, and it
    // carries no extension. Its content shows that the edited state was copied and not an
    // installed preset.
    EXPECT_EQ(Korvane::ReadFileToString(folder->Path("preset/Quirvel V/Tutorials/intro_Step1")), "state");
    // The label and the file name the same place, but the label writes it with backslashes,
    // relative to the presets root.
    EXPECT_EQ(content.GetStepEditor().mPresetLabel.getText().toStdString(),
              "Preload preset: \\Quirvel V\\Tutorials\\intro_Step1");
    // The callback destroys the window during this call, so the window has to bear being deleted
    // from its own close handler. The content reference is dead from here on.
    window->closeButtonPressed();
    EXPECT_EQ(window, nullptr);
}

TEST(TutoEditorLook, PressedAndHoveredButtonsContrastWithTheirColour)
{
    // There is no fixture in this test, so it has to start the toolkit itself before it makes a
    // button or an image.
    WidgetTest::EnsureToolkit();
    struct Case
    {
        juce::uint32 colour;
        bool down;
        bool over;
        juce::Colour expected;
    };
    // The fill is the colour at 0.9 saturation, black over a bright one and
    // white over a dark one when pressed (0.2) or hovered (0.05).
    const juce::Colour green = juce::Colour(0xFF008000u).withMultipliedSaturation(0.9f);
    const juce::Colour yellow = juce::Colour(0xFFFFFF00u).withMultipliedSaturation(0.9f);
    // In each row the pressed flag comes before the hovered one. The dark green gets white laid
    // over it and the bright yellow gets black, so both stand out from their resting colour.
    const std::vector<Case> cases = {
        {0xFF008000u, false, false, green},
        {0xFF008000u, true, false, green.overlaidWith(juce::Colours::white.withAlpha(0.2f))},
        {0xFF008000u, false, true, green.overlaidWith(juce::Colours::white.withAlpha(0.05f))},
        {0xFFFFFF00u, true, false, yellow.overlaidWith(juce::Colours::black.withAlpha(0.2f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(juce::String::toHexString(static_cast<juce::int64>(c.colour)) + (c.down ? " down" : "") +
                     (c.over ? " over" : ""));
        TELookAndFeel look;
        // Blue is used because the fills hold little of it: at 0.9 saturation about 13 of 255 in
        // the green and about 26 in the yellow. The outline can then be told from the fill by the
        // blue channel alone.
        look.setColour(juce::ComboBox::outlineColourId, juce::Colour(0xFF0000FFu));
        juce::TextButton button("x");
        button.setSize(40, 20);
        button.setColour(juce::TextButton::buttonColourId, juce::Colour(c.colour));
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(image);
        // The look takes the hovered flag before the pressed one, the reverse of the order in the
        // table.
        look.drawButtonBackground(g, button, juce::Colour(c.colour), c.over, c.down);
        const juce::Colour inside = image.getPixelAt(20, 10);
        // A difference of 1 is allowed per channel, since blending the overlay in the image may
        // round differently from the calculated colour.
        EXPECT_NEAR(inside.getRed(), c.expected.getRed(), 1);
        EXPECT_NEAR(inside.getGreen(), c.expected.getGreen(), 1);
        EXPECT_NEAR(inside.getBlue(), c.expected.getBlue(), 1);
        // The square outline, half a pixel in, in the combo-box outline colour.
        EXPECT_GT(image.getPixelAt(1, 10).getBlue(), inside.getBlue() + 60) << "outline";
        EXPECT_GT(image.getPixelAt(20, 1).getBlue(), inside.getBlue() + 60) << "outline";
    }
    // The two ends that decide the overlay: white counts as fully bright, while a dark blue has to
    // stay below one half and so gets the white one.
    EXPECT_NEAR(TELookAndFeel::PerceivedBrightness(juce::Colours::white), 1.0f, 1e-6f);
    EXPECT_LT(TELookAndFeel::PerceivedBrightness(juce::Colour(0xFF00008Bu)), 0.5f);
}

// The editor's look is the description's look-and-feel; closing the tutorial
// editor's toolbar ends its own look but keeps the colour table the rest of
// the editor draws with.
TEST(TutoEditorLook, TheToolbarLookEndsWithoutTheColourTable)
{
    using Korvane::JuceKorvaneLib::AColour;
    using Korvane::JuceKorvaneLib::ALookAndFeel;
    // The colour table is shared by everything in the process, so the value is saved here and put
    // back at the end for the tests that follow.
    const juce::Colour kept = AColour::GetInstance().GetColour("combobox-bg");
    AColour::GetInstance().SetColour("combobox-bg", juce::Colour(0xFF123456u));
    {
        // The block ends the look's life before the checks below, as closing the toolbar would.
        TELookAndFeel look;
        EXPECT_NE(dynamic_cast<ALookAndFeel*>(&look), nullptr);
    }
    // Asked before the table is used again. The colour check that follows then shows that it is
    // the table written to above and not a new one with its default colours.
    EXPECT_TRUE(CSingleton<AColour>::Exists());
    EXPECT_EQ(AColour::GetInstance().GetColour("combobox-bg"), juce::Colour(0xFF123456u));
    AColour::GetInstance().SetColour("combobox-bg", kept);
}

}  // namespace
}  // namespace TutorialTest
