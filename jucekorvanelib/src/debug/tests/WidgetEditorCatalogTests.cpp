// The template catalog in the widget editor window: folder tiles, then the
// templates of the folder picked, eight a page; the paging buttons; a picked
// template opening the component and style editor; the hover colours.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BuilderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/basics/BasicModel.h"
#include "jucekorvanelib/debug/WidgetEditor.h"
#include "jucekorvanelib/debug/WidgetEditorCatalogPanel.h"
#include "testsupport/Artefacts.h"

namespace WidgetEditorCatalogTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::JuceKorvaneLib::Debug::WidgetEditorCatalogPanel;
using Korvane::JuceKorvaneLib::Debug::WidgetEditorWindow;
using Korvane::JuceKorvaneLib::Debug::WidgetTemplateComponent;

// The real layout is used, so the titles the tests click are those of the window itself.
std::string ShippedGuiFile()
{
    std::ifstream in(std::string(QV_TEST_RESOURCES_DIR) + "/gui_xml/gui-widget-editor-generated.xml",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Joins a component and its style with a comma, the format of a template file. Template("b3")
// gives a component titled "b3" that uses the style "s", and then that style.
std::string Template(const std::string& title)
{
    return R"(<smartcomponent title=")" + title + R"(" x="0" y="0" w="40" h="40" predefined-style="s"/>,)"
           R"(<predefined-style title="s" bg-color="FF336699"/>)";
}

// Folder "a" with ten templates (and a file in upper-case ".XML", which is
// no template), folder "b" with three, folder "c" empty.
class Catalog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        folder = std::make_unique<TempFolder>();
        Korvane::Resources::GetInstance().SetResourcesFolder(folder->Path());
        folder->Write("gui_xml/gui-widget-editor-generated.xml", ShippedGuiFile());
        // The files are t0 to t9 and the titles in them a0 to a9, so a tile named "t3" shows that
        // tile names come from the file name.
        for (int i = 0; i < 10; ++i)
            folder->Write("gui_xml/widgetEditorTemplatesGenerated/a/t" + std::to_string(i) + ".xml",
                          Template("a" + std::to_string(i)));
        folder->Write("gui_xml/widgetEditorTemplatesGenerated/a/UPPER.XML", Template("upper"));
        for (int i = 0; i < 3; ++i)
            folder->Write("gui_xml/widgetEditorTemplatesGenerated/b/u" + std::to_string(i) + ".xml",
                          Template("b" + std::to_string(i)));
        // Folder c has no file to bring it into being, so it is created directly.
        std::filesystem::create_directories(folder->Path("gui_xml/widgetEditorTemplatesGenerated/c"));
        Open();
    }
    void TearDown() override
    {
        window.reset();
        Korvane::Resources::GetInstance().SetResourcesFolder("");
    }
    void Open()
    {
        // The old window is destroyed before the new one is built, so the two never exist
        // together. The catalog pointer belongs to the window and must be fetched again each time,
        // as must any tile reference a test holds.
        window.reset();
        window = std::make_unique<WidgetEditorWindow>(true, nullptr);
        ASSERT_TRUE(window->IsBuilt()) << window->GetBuilder()->GetLastError();
        catalog = window->GetEditor().GetCatalogPanel();
        ASSERT_NE(catalog, nullptr);
    }
    SmartComponent* Comp(const std::string& title) const
    {
        return window->GetBuilder()->GetShared().mComponents.at(title);
    }
    void Click(const std::string& title) { Click(*Comp(title)); }
    static void Click(SmartComponent& c)
    {
        const auto e = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, &c, 5, 5, 0});
        c.mouseDown(e);
        c.mouseUp(e);
    }
    // The names of the tiles shown, in store order.
    std::string ShownTiles() const
    {
        // A tile counts as shown if it is visible and sits in the container, so one taken out of
        // the container is left out even if its own flag is still set.
        std::string names;
        for (const auto& tile : catalog->GetTiles())
            if (tile->isVisible() && tile->getParentComponent() == catalog->GetContainer())
                names += (names.empty() ? "" : " ") + tile->GetEntry().name;
        return names;
    }
    std::string Buttons()
    {
        std::string shown;
        for (const char* b : {"previous", "next", "back"})
            if (Comp(std::string("catalog-templates-") + b + "-button")->isVisible())
                shown += (shown.empty() ? "" : " ") + std::string(b);
        return shown;
    }
    // Takes the width of the first visible tile as the size for the page, and gives 0 if none is
    // visible.
    int ShownTileSize() const
    {
        for (const auto& tile : catalog->GetTiles())
            if (tile->isVisible())
                return tile->getWidth();
        return 0;
    }
    // The tile names in this fixture are all different, so the first match is the right one. An
    // unknown name throws and fails the test.
    WidgetTemplateComponent& Tile(const std::string& name) const
    {
        for (const auto& tile : catalog->GetTiles())
            if (tile->GetEntry().name == name)
                return *tile;
        throw std::runtime_error("no tile " + name);
    }

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<WidgetEditorWindow> window;
    WidgetEditorCatalogPanel* catalog = nullptr;
};

TEST_F(Catalog, FoldersThenTemplatesEightAPageWithTheirButtons)
{
    // Two folders, ten templates and three more make 15. A tile for the empty folder or for
    // UPPER.XML would raise the count.
    ASSERT_EQ(catalog->GetTiles().size(), 2u + 10u + 3u);
    // Folders come in the file system's order: "a" and "b" may be either way.
    const auto& entries = catalog->GetStore()->GetEntries();
    const std::string folders = entries[0].name + " " + entries[1].name;
    const unsigned a = Tile("a").GetEntry().categoryOpened;
    const unsigned b = Tile("b").GetEntry().categoryOpened;
    // Category 0 is the list of folders, so the two folders have 1 and 2 in either order, which
    // add up to 3.
    ASSERT_EQ(a + b, 3u);
    const int width = catalog->GetContainer()->getWidth();
    struct Step
    {
        std::string click; // a button title, or "tile:<name>"
        unsigned category, page;
        std::string shown;
        std::string buttons;
        int tileSize;
    };
    const std::string firstPage = "t0 t1 t2 t3 t4 t5 t6 t7";
    // The tile size is the container's width divided by 2 for the folders, 4 for folder a and 3
    // for folder b, less 20. In a container 800 wide that is 380, 180 and 246, with whole-number
    // division. Ten templates at eight a page leave t8 and t9 for page 1, which keeps the tile
    // size of page 0. A second click on previous stays at page 0.
    const Step steps[] = {
        {"", 0, 0, folders, "", width / 2 - 20},
        {"tile:a", a, 0, firstPage, "next back", width / 4 - 20},
        {"catalog-templates-next-button", a, 1, "t8 t9", "previous back", width / 4 - 20},
        {"catalog-templates-previous-button", a, 0, firstPage, "next back", width / 4 - 20},
        {"catalog-templates-previous-button", a, 0, firstPage, "next back", width / 4 - 20},
        {"catalog-templates-back-button", 0, 0, folders, "", width / 2 - 20},
        {"tile:b", b, 0, "u0 u1 u2", "back", width / 3 - 20},
    };
    for (const Step& s : steps)
    {
        // rfind() from position 0 can match the prefix only at the start, and substr(5) drops its
        // five characters. The first step has no click and checks the window as it opens.
        if (s.click.rfind("tile:", 0) == 0)
            Click(Tile(s.click.substr(5)));
        else if (!s.click.empty())
            Click(s.click);
        EXPECT_EQ(catalog->GetCategory(), s.category) << s.click;
        EXPECT_EQ(catalog->GetPage(), s.page) << s.click;
        EXPECT_EQ(ShownTiles(), s.shown) << s.click;
        EXPECT_EQ(Buttons(), s.buttons) << s.click;
        EXPECT_EQ(ShownTileSize(), s.tileSize) << s.click;
    }
    Korvane::TestSupport::PaintAndSave(window->GetEditor(), "widgets/widget-editor-catalog-templates.png");
}

TEST_F(Catalog, APickedTemplateOpensTheComponentEditorAndAFolderDoesNot)
{
    SmartComponent* catalogPanel = Comp("catalog-panel");
    SmartComponent* advancedPanel = Comp("advanced-editor-panel");
    Click(Tile("a"));
    EXPECT_TRUE(catalogPanel->isVisible());
    EXPECT_FALSE(advancedPanel->isVisible());
    Click(Tile("t3"));
    EXPECT_FALSE(catalogPanel->isVisible());
    EXPECT_TRUE(advancedPanel->isVisible());
    // Back to the catalog: the same page of the same folder.
    Click("open-templates-panel-button");
    EXPECT_EQ(catalog->GetCategory(), Tile("a").GetEntry().categoryOpened);
    EXPECT_EQ(ShownTiles(), "t0 t1 t2 t3 t4 t5 t6 t7");
}

TEST_F(Catalog, AReopenedWindowReadsTheTemplatesAgain)
{
    // Goes through the catalog pointer and looks up b's category on every call, since Open()
    // replaces the window and the folder order may change with it.
    auto countOfB = [this] { return catalog->GetStore()->GetCounts().at(Tile("b").GetEntry().categoryOpened); };
    EXPECT_EQ(catalog->GetStore()->GetCounts().size(), 3u);
    EXPECT_EQ(countOfB(), 3u);
    folder->Write("gui_xml/widgetEditorTemplatesGenerated/b/u3.xml", Template("b3"));
    Open();
    EXPECT_EQ(countOfB(), 4u);
}

TEST_F(Catalog, AMissingTemplateFolderFailsTheBuild)
{
    std::filesystem::remove_all(folder->Path("gui_xml/widgetEditorTemplatesGenerated"));
    window.reset();
    // Built by hand and not with Open(), which asserts that the build worked. The catalog pointer
    // still refers to the window just destroyed, so it must not be used here.
    window = std::make_unique<WidgetEditorWindow>(true, nullptr);
    EXPECT_FALSE(window->IsBuilt());
    EXPECT_EQ(window->getContentComponent(), nullptr);
}

TEST_F(Catalog, HoverLightensTheThreeColoursAndLeavingRestoresThem)
{
    struct Case
    {
        uint32_t colour, lighter;
    };
    // Colours are ARGB. The last case shows the step on black: each colour part goes from 00 to 48
    // hex, which is 72, and the alpha FF stays.
    for (const Case& c : {Case{WidgetTemplateComponent::kBackground, 0x5573727Au},
                          Case{WidgetTemplateComponent::kGradientStop, 0x22FFFFFFu},
                          Case{WidgetTemplateComponent::kBorder, 0x33DADADAu}, Case{0xFF000000u, 0xFF484848u}})
        EXPECT_EQ(WidgetTemplateComponent::Lighter(c.colour), c.lighter) << std::hex << c.colour;

    WidgetTemplateComponent& tile = Tile("a");
    const auto e = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, &tile, 5, 5, 0});
    // The handlers are called directly, so no pointer has to move over the tile.
    tile.onSmartComponentMouseEnter(&tile, e);
    EXPECT_EQ(tile.GetBackground().GetColour().getARGB(), 0x5573727Au);
    EXPECT_EQ(tile.GetBorder().GetColour().getARGB(), 0x33DADADAu);
    tile.onSmartComponentMouseExit(&tile, e);
    EXPECT_EQ(tile.GetBackground().GetColour().getARGB(), WidgetTemplateComponent::kBackground);
    EXPECT_EQ(tile.GetBorder().GetColour().getARGB(), WidgetTemplateComponent::kBorder);
}

TEST_F(Catalog, ATileIsAGradientCardWithARoundedBorder)
{
    const WidgetTemplateComponent& tile = Tile("a");
    EXPECT_TRUE(tile.GetBackground().GetGradientOn());
    ASSERT_EQ(tile.GetBackground().GetGradient().colours.size(), 1u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The pair is a position along the gradient and an ARGB colour, so the one stop sits at the
    // far end, 1.0.
    EXPECT_EQ(tile.GetBackground().GetGradient().colours.front(),
              (std::pair<float, uint32_t>{1.0f, WidgetTemplateComponent::kGradientStop}));
    EXPECT_TRUE(tile.GetBorderEnabled());
    EXPECT_FLOAT_EQ(tile.GetBorder().GetScaledThickness(), 1.5f);
    EXPECT_EQ(tile.GetRoundedCorners(), 15);
    EXPECT_FLOAT_EQ(tile.GetScaledCornerSize(), 2.0f);
}

} // namespace
} // namespace WidgetEditorCatalogTest
