// The widget editor window built from its own GUI file with the basic model:
// the two panels and their switch, a GUI file that lacks a component, and
// opening and closing the window from the debug window.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BuilderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/basics/BasicModel.h"
#include "jucekorvanelib/debug/DebugWindow.h"
#include "jucekorvanelib/debug/WidgetEditor.h"
#include "jucekorvanelib/debug/WidgetEditorAdvancedPanel.h"
#include "jucekorvanelib/debug/WidgetEditorCatalogPanel.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "testsupport/Artefacts.h"

namespace WidgetEditorTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::JuceKorvaneLib::Debug::DebugWindow;
using Korvane::JuceKorvaneLib::Debug::WidgetEditor;
using Korvane::JuceKorvaneLib::Debug::WidgetEditorWindow;

// Written under the folder "plain", this single element gives the catalog one category with one
// template in it.
const char* const kBoxTemplate = R"(<smartcomponent title="box" x="0" y="0" w="40" h="40"/>)";

// Binary mode keeps the bytes as they are on disk, with no newline translation. A file that cannot
// be opened gives an empty string and no error here; it shows later as a window that is not built
// or a title that is not found.
std::string ShippedGuiFile()
{
    std::ifstream in(std::string(QV_TEST_RESOURCES_DIR) + "/gui_xml/gui-widget-editor-generated.xml",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window's GUI file comes from a resources folder of the test's own.
class WidgetEditorFixture : public ::testing::Test
{
protected:
    // The toolkit has to be up before a window is made. Each test gets its own new folder, so a
    // GUI file written by one test is not there for the next.
    void SetUp() override
    {
        EnsureToolkit();
        folder = std::make_unique<TempFolder>();
        // The resources folder belongs to a process-wide instance, and the window looks there for
        // its GUI file while it is being constructed. It therefore has to be set before a test
        // creates the window, and cleared again in TearDown.
        Korvane::Resources::GetInstance().SetResourcesFolder(folder->Path());
    }
    void TearDown() override
    {
        // The window goes first, while the resources folder is still set. The temporary folder
        // itself is a member and lives until the fixture is destroyed.
        window.reset();
        Korvane::Resources::GetInstance().SetResourcesFolder("");
    }
    // The window's GUI file and one template (the catalog reads them when the
    // window is built).
    void WriteGuiFile(const std::string& text)
    {
        folder->Write("gui_xml/gui-widget-editor-generated.xml", text);
        folder->Write("gui_xml/widgetEditorTemplatesGenerated/plain/box.xml", kBoxTemplate);
    }
    // Looks a component up by its title in the builder's shared map and gives null for an unknown
    // title. It needs a window, and the pointer is borrowed: it must not be used after
    // window.reset().
    SmartComponent* Comp(const std::string& title) const
    {
        const auto& components = window->GetBuilder()->GetShared().mComponents;
        auto it = components.find(title);
        return it == components.end() ? nullptr : it->second;
    }
    // Calls the component's handlers directly with one event for press and release, so the pointer
    // has not moved between the two and the whole click is over when this returns.
    static void Click(SmartComponent& c)
    {
        const auto e = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, &c, 5, 5, 0});
        c.mouseDown(e);
        c.mouseUp(e);
    }

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<WidgetEditorWindow> window;
};

// Goes through one window in order: its frame and size, the panels it looked up, the switch
// between them, and at last two painted pictures. The later parts rely on the state the earlier
// ones leave.
TEST_F(WidgetEditorFixture, TheShippedGuiFileBuildsBothPanelsWithTheCatalogShown)
{
    WriteGuiFile(ShippedGuiFile());
    window = std::make_unique<WidgetEditorWindow>(true, nullptr);
    // An ASSERT, since everything below reads the content. The builder can be asked for its error
    // after a failed build as well.
    ASSERT_TRUE(window->IsBuilt()) << window->GetBuilder()->GetLastError();
    EXPECT_EQ(window->getName(), "Widget Editor");
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(0xFF1B1B20u));
    EXPECT_FALSE(window->isAlwaysOnTop());
    EXPECT_EQ(window->getContentComponent(), &window->GetEditor());
    EXPECT_TRUE(window->GetEditor().isVisible());
    // The content took the size of the window that first fitted the GUI
    // file's 1000 x 640: that size plus the window's frame once; the window
    // holds it with the frame once more.
    const juce::Rectangle<int> content = window->GetEditor().getBounds();
    // The frame is measured and not written as a number, because it depends on the platform. With
    // a frame of 2 x 28, for example, the content would be 1002 x 668 and the window 1004 x 696.
    const int frameWidth = window->getWidth() - content.getWidth();
    const int frameHeight = window->getHeight() - content.getHeight();
    // With a frame of zero height, a content that took the frame in and one that did not would
    // both be 640 high, and the check below would tell nothing.
    EXPECT_GT(frameHeight, 0);
    EXPECT_EQ(content.getWidth(), 1000 + frameWidth);
    EXPECT_EQ(content.getHeight(), 640 + frameHeight);

    WidgetEditor& editor = window->GetEditor();
    ASSERT_NE(editor.GetCatalogPanel(), nullptr);
    ASSERT_NE(editor.GetAdvancedPanel(), nullptr);
    EXPECT_EQ(editor.GetCatalogPanel()->GetPanelComponent(), Comp("catalog-panel"));
    EXPECT_EQ(editor.GetAdvancedPanel()->GetPanelComponent(), Comp("advanced-editor-panel"));
    EXPECT_EQ(editor.GetCatalogPanel()->GetSidePanel(), Comp("side-panel"));
    EXPECT_EQ(editor.GetCatalogPanel()->GetListenerName(), "Widget Editor Catalog Listener");

    // Each button shows its panel and hides the other; the side panel stays
    // hidden whichever was pressed, and other clicks change nothing.
    struct Case
    {
        const char* clicked;
        bool catalogShown;
    };
    // Both pointers are kept over all the clicks, which change visibility and do not rebuild the
    // components.
    SmartComponent* catalog = Comp("catalog-panel");
    SmartComponent* advanced = Comp("advanced-editor-panel");
    // Shown by hand so that the first click has something to hide; without this the check for a
    // hidden side panel could pass with no code behind it.
    Comp("side-panel")->setVisible(true);
    // The rows run on one window, so their order counts. The second row leaves the advanced panel
    // from the first one in place, the repeated press of the templates button shows that it
    // selects a panel and does not toggle, and the last row leaves the advanced panel open for the
    // picture below.
    for (const Case& c : {Case{"open-advanced-editor-panel-button", false}, Case{"catalog-templates", false},
                          Case{"open-templates-panel-button", true}, Case{"open-templates-panel-button", true},
                          Case{"open-advanced-editor-panel-button", false}})
    {
        SmartComponent* button = Comp(c.clicked);
        ASSERT_NE(button, nullptr) << c.clicked;
        // This component is not one of the two switches. Its click is handed straight to the
        // editor's listener method, so the row tests how that method treats another sender,
        // whether or not the component reports to it.
        if (std::string(c.clicked) == "catalog-templates")
            editor.onSmartComponentClicked(button, WidgetTest::MouseAt(*button, 1, 1));
        else
            Click(*button);
        EXPECT_EQ(catalog->isVisible(), c.catalogShown) << c.clicked;
        EXPECT_EQ(advanced->isVisible(), !c.catalogShown) << c.clicked;
        EXPECT_FALSE(Comp("side-panel")->isVisible()) << c.clicked;
    }

    // The editor panel as a musician sees it: its preview area beside the
    // code boxes, on the window's dark panel colour.
    const juce::Image picture =
        Korvane::TestSupport::PaintAndSave(window->GetEditor(), "widgets/widget-editor-advanced.png");
    const SmartComponent* preview = Comp("widget-previewer");
    // The preview's bounds are relative to the panel, the picture's pixels to the editor, so the
    // panel's position is added. A centre of (200, 150) in a panel at (0, 40) would be pixel (200,
    // 190).
    const auto inPreview = preview->getBounds().getCentre() + advanced->getPosition();
    EXPECT_EQ(picture.getPixelAt(inPreview.x, inPreview.y), juce::Colour(0xFF1B1B20u));
    // Five pixels in from the panel's lower left corner, a spot that shows the panel's own
    // background.
    EXPECT_EQ(picture.getPixelAt(advanced->getX() + 5, advanced->getBottom() - 5), juce::Colour(0xFF25252Cu));
    // The table ended on the advanced panel, so the catalog has to be brought back before its
    // picture is painted.
    Click(*Comp("open-templates-panel-button"));
    Korvane::TestSupport::PaintAndSave(window->GetEditor(), "widgets/widget-editor-catalog.png");
}

// The counterpart of the first test, where the flag is true and the window is not always on top.
TEST_F(WidgetEditorFixture, WithTheFlagFalseTheWindowStaysInFront)
{
    WriteGuiFile(ShippedGuiFile());
    window = std::make_unique<WidgetEditorWindow>(false, nullptr);
    EXPECT_TRUE(window->isAlwaysOnTop());
}

// A GUI file without one of the looked-up components: the build fails with
// that component's message, the log says so, and the window stays empty.
TEST_F(WidgetEditorFixture, AMissingComponentLeavesAnEmptyWindowAndLogsTheFailedBuild)
{
    // Read once and copied in each round, so exactly one title is missing at a time and the error
    // can only be about that one.
    const std::string shipped = ShippedGuiFile();
    for (const char* title : {"open-templates-panel-button", "open-advanced-editor-panel-button",
                              "advanced-editor-panel", "catalog-panel", "side-panel"})
    {
        std::string text = shipped;
        // The search text includes the attribute name and both quotes, so a longer title that
        // merely contains this one does not match.
        const std::string attribute = std::string("title=\"") + title + "\"";
        const auto at = text.find(attribute);
        // Stops the test if the GUI file no longer has this title; std::string::replace would
        // throw when given npos as its position.
        ASSERT_NE(at, std::string::npos) << title;
        // Only the title's value changes. The XML stays well formed, so the build gets past
        // parsing and fails at the lookup of the component.
        text.replace(at, attribute.size(), "title=\"renamed\"");
        WriteGuiFile(text);

        // Created before the window, because the messages come from inside the window's
        // constructor, and anew in each round, so a message from the round before cannot satisfy
        // the checks.
        LogCapture log;
        window = std::make_unique<WidgetEditorWindow>(true, nullptr);
        EXPECT_FALSE(window->IsBuilt()) << title;
        EXPECT_EQ(window->getContentComponent(), nullptr) << title;
        EXPECT_EQ(window->getName(), "Widget Editor");
        EXPECT_NE(window->GetBuilder()->GetLastError().find(std::string("Component \"") + title + "\" not found."),
                  std::string::npos)
            << window->GetBuilder()->GetLastError();
        EXPECT_TRUE(log.Contains("Condition failed  => isGuiXmlOK")) << title;
        EXPECT_TRUE(log.Contains("in file : WidgetEditor.cpp:")) << title;
        EXPECT_TRUE(log.Contains("Build ui failed for file " + window->GetGuiFilePath())) << title;
        // Ends this window before the next one is made. Plain assignment would construct the new
        // window first and destroy the old one after it.
        window.reset();
    }
}

// WriteGuiFile is not called here, so the folder has no GUI file at all; the failure is reported
// with the same log line as a failed lookup.
TEST_F(WidgetEditorFixture, TheGuiFileIsTheResourcesOneAndAMissingFileLeavesTheWindowEmpty)
{
    // The backslashes are part of the expected text. The fixture writes the file with forward
    // slashes, and the tests above still build from it.
    EXPECT_EQ(WidgetEditorWindow::DefaultGuiFilePath(),
              folder->Path() + "\\gui_xml\\gui-widget-editor-generated.xml");
    LogCapture log;
    window = std::make_unique<WidgetEditorWindow>(true, nullptr);
    EXPECT_FALSE(window->IsBuilt());
    EXPECT_EQ(window->getContentComponent(), nullptr);
    EXPECT_TRUE(log.Contains("Build ui failed for file " + WidgetEditorWindow::DefaultGuiFilePath()));
}

// The debug window's "Widget Editor" button opens the editor; its close
// button ends it, and the next press builds a new one.
class DebugWindowOpensEditor : public BuilderFixture
{
protected:
    // The resources are written and set, and the debug window installed, before the builder is
    // asked to open its debug window, since the editor opened from there reads those files.
    void SetUp() override
    {
        BuilderFixture::SetUp();
        resources = std::make_unique<TempFolder>();
        resources->Write("gui_xml/gui-widget-editor-generated.xml", ShippedGuiFile());
        resources->Write("gui_xml/widgetEditorTemplatesGenerated/plain/box.xml", kBoxTemplate);
        Korvane::Resources::GetInstance().SetResourcesFolder(resources->Path());
        Korvane::JuceKorvaneLib::Debug::InstallDebugWindow();
        // The running GUI is a single 50 x 50 component "p", the one the Alt+click test picks.
        ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="p" x="0" y="0" w="50" h="50"/>)"
                          R"(</components></rootnode>)"))
            << Error();
        builder->OpenDebugToolWindow(false);
        // A borrowed pointer. The cast gives null for no window and for a window of another type,
        // and the ASSERT catches both.
        debugWindow = dynamic_cast<DebugWindow*>(builder->GetDebugWindow());
        ASSERT_NE(debugWindow, nullptr);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the resources folder is still set; the folder on
        // disk goes later, with the members.
        BuilderFixture::TearDown();
        Korvane::Resources::GetInstance().SetResourcesFolder("");
    }
    std::unique_ptr<TempFolder> resources;
    DebugWindow* debugWindow = nullptr;
};

TEST_F(DebugWindowOpensEditor, TheButtonOpensTheEditorAndItsCloseButtonEndsIt)
{
    auto& controller = debugWindow->GetController();
    auto& button = controller.GetWidgetEditorButton();
    const auto click = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, &button, 5, 5, 0});
    EXPECT_EQ(controller.GetWidgetEditorWindow(), nullptr);
    button.mouseDown(click);
    button.mouseUp(click);
    // Null both when no window was opened and when it is not a widget editor.
    auto* first = dynamic_cast<WidgetEditorWindow*>(controller.GetWidgetEditorWindow());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsBuilt());
    EXPECT_FALSE(first->isAlwaysOnTop());
    EXPECT_TRUE(first->GetEditor().GetCatalogPanel()->GetPanelComponent()->isVisible());

    // After this call the controller has no editor window, so "first" is not touched again.
    first->closeButtonPressed();
    EXPECT_EQ(controller.GetWidgetEditorWindow(), nullptr);

    button.mouseDown(click);
    button.mouseUp(click);
    // A new window may be given the address of the old one, so the pointer is not compared with
    // "first"; that a built window is there again is what counts.
    auto* second = dynamic_cast<WidgetEditorWindow*>(controller.GetWidgetEditorWindow());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsBuilt());
}

// With the widget editor open, Alt+click on a component of the running
// editor loads it from the product's GUI file into the component editor.
TEST_F(DebugWindowOpensEditor, AltClickLoadsThePickedComponentIntoTheEditor)
{
    auto& controller = debugWindow->GetController();
    controller.OpenWidgetEditor();
    auto* editorWindow = dynamic_cast<WidgetEditorWindow*>(controller.GetWidgetEditorWindow());
    ASSERT_NE(editorWindow, nullptr);
    ASSERT_TRUE(editorWindow->IsBuilt());
    auto* panel = editorWindow->GetEditor().GetAdvancedPanel();
    // The file's name is made from the product name the panel reports. It is written after the
    // editor window was built, so its text can only be read at the pick.
    const std::string gui = panel->GetProductName() + "_gui.xml";
    // The title "p" links the running component to its element in this file, and "look" links that
    // element to its style, so one pick has to bring in both texts.
    resources->Write(gui, R"(<rootnode><predefined-styles><predefined-style title="look" bg-color="FF102030"/>)"
                          R"(</predefined-styles><components>)"
                          R"(<smartcomponent title="p" x="0" y="0" w="50" h="50" predefined-style="look"/>)"
                          R"(</components></rootnode>)");
    SmartComponent* picked = Comp("p");
    // The last value carries the modifier keys; with 0 there, as in the other tests, this would be
    // an ordinary click.
    const auto alt = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, picked, 5, 5, juce::ModifierKeys::altModifier});
    picked->mouseDown(alt);
    picked->mouseUp(alt);
    EXPECT_EQ(controller.GetSelected(), picked);
    // The source is the bare file name, without the resources folder in front.
    EXPECT_EQ(panel->GetComponentSource().file, gui);
    EXPECT_NE(panel->GetComponentText().find(R"(title="p")"), std::string::npos) << panel->GetComponentText();
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(panel->GetStyleTexts().size(), 1u);
    EXPECT_NE(panel->GetStyleTexts()[0].find(R"(title="look")"), std::string::npos);
}

} // namespace
} // namespace WidgetEditorTest
