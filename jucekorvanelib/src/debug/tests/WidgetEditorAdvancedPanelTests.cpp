// The component and style editor in the widget editor window: its empty
// state, texts from a template or from a file, style paging, Return, and
// saving the shown text into the GUI file it came from.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BuilderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/basics/BasicModel.h"
#include "jucekorvanelib/debug/GuiFileSave.h"
#include "jucekorvanelib/debug/WidgetEditor.h"
#include "jucekorvanelib/debug/WidgetEditorAdvancedPanel.h"
#include "jucekorvanelib/debug/WidgetEditorCatalogPanel.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace WidgetEditorAdvancedPanelTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::JuceKorvaneLib::Debug::WidgetEditorAdvancedPanel;
using Korvane::JuceKorvaneLib::Debug::WidgetEditorWindow;

// A file that can't be opened gives an empty text and no error, so a wrong path shows up as a
// failed search or comparison in the test.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A style title can carry its parent after a colon: "big:base" is "big" built on "base", and the
// component refers to it as "big" alone. LoadFromFile() repeats these titles, which a save needs
// to find its element.
const char* const kProductFile = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <predefined-styles>
    <predefined-style title="big:base" w="80" h="80"/>
    <predefined-style title="base" bg-color="FF336699"/>
  </predefined-styles>
  <components>
    <smartcomponent title="knob" x="10" y="10" predefined-style="big"/>
  </components>
</rootnode>
)";

// Builds a whole editor window over a temporary resources folder, so that clicks, the panel's
// state and the saved file can be checked together.
class AdvancedPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        folder = std::make_unique<TempFolder>();
        // Resources is shared by the whole process, and the window reads its layout and templates
        // from this folder. It must be set, and the files below written, before the window is
        // built.
        Korvane::Resources::GetInstance().SetResourcesFolder(folder->Path());
        folder->Write("gui_xml/gui-widget-editor-generated.xml",
                      ReadFile(std::string(QV_TEST_RESOURCES_DIR) + "/gui_xml/gui-widget-editor-generated.xml"));
        // A template file holds the component and then its style, split by a comma. The panel is
        // expected to take the two parts apart, leaving the comma in neither box.
        folder->Write("gui_xml/widgetEditorTemplatesGenerated/plain/box.xml",
                      R"(<smartcomponent title="box" x="0" y="0" w="40" h="40" predefined-style="base"/>,)"
                      R"(<predefined-style title="base" bg-color="FF336699"/>)");
        folder->Write("Product_gui.xml", kProductFile);
        window = std::make_unique<WidgetEditorWindow>(true, nullptr);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // window and panel without checking them.
        ASSERT_TRUE(window->IsBuilt()) << window->GetBuilder()->GetLastError();
        panel = window->GetEditor().GetAdvancedPanel();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the folder setting it was built with still stands. The
        // panel pointer does not own its target and is dead from here on.
        window.reset();
        Korvane::Resources::GetInstance().SetResourcesFolder("");
    }
    // An unknown title makes at() throw, which fails the test at once.
    SmartComponent* Comp(const std::string& title) const
    {
        return window->GetBuilder()->GetShared().mComponents.at(title);
    }
    // Sends press and release straight to the component, with no message loop. The handlers run
    // before Click returns, which the checks after it rely on.
    void Click(const std::string& title)
    {
        SmartComponent& c = *Comp(title);
        const auto e = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, &c, 5, 5, 0});
        c.mouseDown(e);
        c.mouseUp(e);
    }
    // The panel's buttons and badge that are shown, in a fixed order.
    std::string ShownButtons() const
    {
        // Joins the titles with single spaces, so one comparison covers both what is shown and
        // what is hidden. isVisible() reads the component's own flag and not its parents', so a
        // hidden panel does not blank the list.
        std::string shown;
        for (const char* t : {"component-editor-save", "style-editor-button-notifications", "style-editor-previous",
                              "style-editor-next", "style-editor-save", "erase-all-button"})
            if (Comp(t)->isVisible())
                shown += (shown.empty() ? "" : " ") + std::string(t);
        return shown;
    }
    std::string StyleBox() const { return panel->GetStyleEditor()->GetEditor().getText().toStdString(); }
    std::string ComponentBox() const { return panel->GetComponentEditor()->GetEditor().getText().toStdString(); }
    // Puts the panel in the state of a component that came from the product file, without going
    // through LoadComponent(). Style texts and style sources are two lists matched by position, so
    // they need the same length and order. RefreshFields() comes last, as the boxes and buttons
    // are to show the texts just set.
    void LoadFromFile()
    {
        panel->EraseAll();
        panel->SetTexts(R"(<smartcomponent title="knob" x="10" y="10" predefined-style="big"/>)",
                        {"Product_gui.xml", {}},
                        {R"(<predefined-style title="big:base" w="80" h="80"/>)",
                         R"(<predefined-style title="base" bg-color="FF336699"/>)"},
                        {{"Product_gui.xml", {}}, {"Product_gui.xml", {}}});
        panel->RefreshFields();
    }

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<WidgetEditorWindow> window;
    WidgetEditorAdvancedPanel* panel = nullptr;
};

TEST_F(AdvancedPanel, EmptyAtFirstAndAfterEraseAll)
{
    EXPECT_EQ(ShownButtons(), "");
    EXPECT_EQ(Comp("widget-previewer")->GetText(), "No widget to show");
    LoadFromFile();
    // Two styles bring both paging buttons, and a known source file brings both save buttons.
    EXPECT_EQ(ShownButtons(), "component-editor-save style-editor-button-notifications style-editor-previous "
                              "style-editor-next style-editor-save erase-all-button");
    EXPECT_EQ(Comp("style-editor-button-notifications")->GetText(), "2");
    EXPECT_EQ(Comp("component-editor-filename")->GetText(), "Product_gui.xml");
    Click("erase-all-button");
    EXPECT_EQ(ShownButtons(), "");
    EXPECT_EQ(ComponentBox(), "");
    EXPECT_EQ(StyleBox(), "");
    EXPECT_TRUE(panel->GetStyleTexts().empty());
    EXPECT_EQ(Comp("widget-previewer")->GetText(), "No widget to show");
}

TEST_F(AdvancedPanel, APickedTemplateFillsTheEditorWithoutSaveButtons)
{
    // An earlier component from a file must not stay attached.
    LoadFromFile();
    auto* catalog = window->GetEditor().GetCatalogPanel();
    // The fixture has one folder with one template, so the first tile is the folder and the last
    // is the template.
    auto& folderTile = *catalog->GetTiles().front();
    const auto e = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, &folderTile, 5, 5, 0});
    folderTile.mouseDown(e);
    folderTile.mouseUp(e);
    auto& templateTile = *catalog->GetTiles().back();
    templateTile.mouseDown(e);
    templateTile.mouseUp(e);
    EXPECT_TRUE(Comp("advanced-editor-panel")->isVisible());
    EXPECT_FALSE(Comp("catalog-panel")->isVisible());
    EXPECT_EQ(ComponentBox(), R"(<smartcomponent title="box" x="0" y="0" w="40" h="40" predefined-style="base"/>)");
    EXPECT_EQ(StyleBox(), R"(<predefined-style title="base" bg-color="FF336699"/>)");
    // No save buttons, as a template has no source file to write to, and no paging buttons, as one
    // style leaves nothing to page to.
    EXPECT_EQ(ShownButtons(), "style-editor-button-notifications erase-all-button");
    EXPECT_EQ(Comp("component-editor-filename")->GetText(), "");
}

TEST_F(AdvancedPanel, PagingStaysInsideTheStylesAndShowsTheConfirmedText)
{
    LoadFromFile();
    const std::string first = R"(<predefined-style title="big:base" w="80" h="80"/>)";
    const std::string second = R"(<predefined-style title="base" bg-color="FF336699"/>)";
    struct Step
    {
        const char* click;
        std::size_t index;
        std::string shown;
    };
    // With two styles the index stays at 0 or 1: previous at 0 and next at 1 keep the same text on
    // show instead of wrapping round.
    for (const Step& s : {Step{"style-editor-previous", 0, first}, Step{"style-editor-next", 1, second},
                          Step{"style-editor-next", 1, second}, Step{"style-editor-previous", 0, first}})
    {
        Click(s.click);
        EXPECT_EQ(panel->GetStyleIndex(), s.index) << s.click;
        EXPECT_EQ(StyleBox(), s.shown) << s.click;
    }
    // An edit confirmed with Return stays; one left without Return is lost
    // when paging away and back.
    const std::string confirmed = R"(<predefined-style title="big:base" w="90" h="90"/>)";
    panel->GetStyleEditor()->GetEditor().setText(confirmed);
    // Return stores the box text for the style at the current index, 0 here. The setText() after
    // it changes the box alone, so paging to index 1 and back brings the stored w="90" and not
    // w="1".
    panel->textEditorReturnKeyPressed(panel->GetStyleEditor()->GetEditor());
    panel->GetStyleEditor()->GetEditor().setText(R"(<predefined-style title="big:base" w="1"/>)");
    Click("style-editor-next");
    Click("style-editor-previous");
    EXPECT_EQ(StyleBox(), confirmed);
    EXPECT_EQ(panel->GetStyleTexts().front(), confirmed);
}

TEST_F(AdvancedPanel, ReturnWithoutStylesUpdatesTheComponentOnly)
{
    const std::string edited = R"(<smartcomponent title="edited" x="0" y="0" w="10" h="10"/>)";
    panel->GetComponentEditor()->GetEditor().setText(edited);
    panel->textEditorReturnKeyPressed(panel->GetComponentEditor()->GetEditor());
    EXPECT_EQ(panel->GetComponentText(), edited);
    EXPECT_TRUE(panel->GetStyleTexts().empty());
    // Rendered: without a product builder the preview says so.
    EXPECT_EQ(Comp("widget-previewer")->GetText(), "Preview not available");
}

// The save writes what the code box shows into the file it came from; a
// text that is not well-formed leaves the file byte for byte as it was.
TEST_F(AdvancedPanel, SavesTheShownTextIntoItsFileAndARefusedSaveChangesNothing)
{
    const std::string path = folder->Path("Product_gui.xml");
    LoadFromFile();
    panel->GetComponentEditor()->GetEditor().setText(
        R"(<smartcomponent title="knob" x="20" y="30" predefined-style="big"/>)");
    // The edit was not confirmed with Return, so the new x="20" can reach the file only from the
    // box.
    Click("component-editor-save");
    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find(R"(x="20")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<predefined-style title="base" bg-color="FF336699"/>)"), std::string::npos) << saved;
    // The stored text is not what was saved.
    EXPECT_EQ(panel->GetComponentText(), R"(<smartcomponent title="knob" x="10" y="10" predefined-style="big"/>)");

    Click("style-editor-next");
    panel->GetStyleEditor()->GetEditor().setText(R"(<predefined-style title="base" bg-color="FF000000"/>)");
    // Save(false) writes the style on show, and Save(true), used further down, the component.
    // After the click that style is index 1, "base".
    EXPECT_TRUE(panel->Save(false).saved);
    const std::string styled = ReadFile(path);
    EXPECT_NE(styled.find(R"(bg-color="FF000000")"), std::string::npos) << styled;

    panel->GetStyleEditor()->GetEditor().setText(R"(<predefined-style title="base" bg-color=)");
    EXPECT_FALSE(panel->Save(false).saved);
    EXPECT_EQ(ReadFile(path), styled);
}

// Loading a component of the product's GUI file by title: its text, the
// styles it and its children use with their parents, and the file each came
// from, also through an included file; a style loop stops at the repeat.
TEST_F(AdvancedPanel, LoadComponentFindsTheElementAndItsStylesInTheProductFiles)
{
    // LoadComponent() is given no file name, so the file must carry the product name the panel
    // itself reports.
    const std::string product = panel->GetProductName();
    ASSERT_FALSE(product.empty());
    folder->Write(product + "_gui.xml", R"(<rootnode>
  <predefined-styles>
    <predefined-style title="big:base" w="80" h="80"/>
    <predefined-style title="base" bg-color="FF336699"/>
    <predefined-style title="ping:pong" w="1"/>
    <predefined-style title="pong:ping" w="2"/>
  </predefined-styles>
  <components>
    <smartcomponent title="knob" x="10" y="10" predefined-style="big">
      <smartcomponent title="inner" x="1" y="1" predefined-style="base"/>
    </smartcomponent>
    <smartcomponent title="looped" predefined-style="ping"/>
    <xmlfile_component filename="Page.xml"/>
    <for src="N" from="1" to="3"><smartcomponent title="row_N" x="0" y="0"/></for>
  </components>
</rootnode>
)");
    folder->Write("Page.xml", R"(<rootnode><components>
  <smartcomponent title="on-page" x="5" y="5"/>
</components></rootnode>
)");
    struct Case
    {
        const char* title;
        const char* file;
        std::vector<std::string> styleTitles;
    };
    // The table below keeps pointers into this string, so it must stay alive and unchanged while
    // the loop runs.
    const std::string gui = product + "_gui.xml";
    // "knob" lists its own style "big:base", then the parent "base", then "base" again for the
    // child "inner", so repeats between elements are kept. "looped" goes from ping to pong and
    // stops there, as pong leads back to ping. "on-page" is reached through the xmlfile_component
    // element, and its source is the included file.
    for (const Case& c : {Case{"knob", gui.c_str(), {"big:base", "base", "base"}},
                          Case{"looped", gui.c_str(), {"ping:pong", "pong:ping"}},
                          Case{"on-page", "Page.xml", {}}, Case{"absent", "", {}}})
    {
        panel->EraseAll();
        panel->LoadComponent(c.title, nullptr);
        EXPECT_EQ(panel->GetComponentSource().file, c.file) << c.title;
        std::vector<std::string> titles;
        for (const std::string& text : panel->GetStyleTexts()) {
            // The 7 is the length of the searched text, so the position is that of the title's
            // first character, and the next quote ends it.
            const auto at = text.find("title=\"") + 7;
            titles.push_back(text.substr(at, text.find('"', at) - at));
        }
        EXPECT_EQ(titles, c.styleTitles) << c.title;
        if (std::string(c.file).empty())
            EXPECT_EQ(panel->GetComponentText(), "") << c.title;
        else
            EXPECT_NE(panel->GetComponentText().find(std::string("title=\"") + c.title + "\""), std::string::npos)
                << panel->GetComponentText();
    }

    // A component a loop makes, with the loop's value at the match.
    panel->EraseAll();
    // The loop runs N from 1 to 3, and "row_N" becomes "row_2" at N = 2. The loaded text keeps the
    // placeholder as written in the file, and the matching value is kept beside it as the text
    // "2".
    panel->LoadComponent("row_2", nullptr);
    EXPECT_EQ(panel->GetComponentSource().file, gui);
    EXPECT_NE(panel->GetComponentText().find("title=\"row_N\""), std::string::npos) << panel->GetComponentText();
    ASSERT_EQ(panel->GetComponentSource().loopVariables.count("N"), 1u);
    EXPECT_EQ(panel->GetComponentSource().loopVariables.at("N"), "2");

    // Loaded from a file: both save buttons, and the save goes there.
    panel->EraseAll();
    panel->LoadComponent("knob", nullptr);
    panel->RefreshFields();
    EXPECT_EQ(ShownButtons(), "component-editor-save style-editor-button-notifications style-editor-previous "
                              "style-editor-next style-editor-save erase-all-button");
    EXPECT_EQ(Comp("style-editor-filename")->GetText(), gui);
    panel->GetComponentEditor()->GetEditor().setText(
        R"(<smartcomponent title="knob" x="44" y="10" predefined-style="big">)"
        R"(<smartcomponent title="inner" x="1" y="1" predefined-style="base"/></smartcomponent>)");
    const auto result = panel->Save(true);
    EXPECT_TRUE(result.saved) << result.message;
    EXPECT_NE(ReadFile(folder->Path(gui)).find(R"(x="44")"), std::string::npos);
}

} // namespace
} // namespace WidgetEditorAdvancedPanelTest
