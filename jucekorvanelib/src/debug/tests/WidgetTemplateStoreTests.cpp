// The template catalog's store and pages: the template files split into the
// component and its styles, the folder tree read into categories, and the
// pages of eight tiles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "jucekorvanelib/debug/WidgetTemplateStore.h"

namespace TemplateTest {
namespace {

using namespace Korvane::JuceKorvaneLib::Debug;
namespace fs = std::filesystem;

// The first element is the component and those after it are styles. White space between a comma
// and the next element is dropped, while the newline after the last one is kept with its style. A
// comma that no element follows ends the text: "<knob/>, no element follows" gives the knob and no
// styles.
TEST(TemplateFile, SplitsAtEachCommaAfterAnElement)
{
    struct Case
    {
        const char* text;
        std::string component;
        std::vector<std::string> styles;
    };
    for (const Case& c : std::vector<Case>{
             {R"(<knob title="k"/>)", R"(<knob title="k"/>)", {}},
             {"", "", {}},
             {R"(<knob title="k" predefined-style="a"/>,<predefined-style title="a:b" w="1"/>,<predefined-style title="b"/>)",
              R"(<knob title="k" predefined-style="a"/>)",
              {R"(<predefined-style title="a:b" w="1"/>)", R"(<predefined-style title="b"/>)"}},
             {"<panel title=\"p\"><knob/></panel>,\n  <predefined-style title=\"s\"/>\n",
              "<panel title=\"p\"><knob/></panel>", {"<predefined-style title=\"s\"/>\n"}},
             {R"(<knob/>, no element follows)", "<knob/>", {}},
         })
    {
        const TemplateTexts texts = SplitTemplateText(c.text);
        EXPECT_EQ(texts.component, c.component) << c.text;
        EXPECT_EQ(texts.styles, c.styles) << c.text;
    }
}

class TemplateTree : public ::testing::Test
{
protected:
    // The process id keeps test processes that run side by side apart, and the first removal
    // clears what an earlier run with the same id may have left.
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("qv-templates-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // Ten is more than one page of eight, and with single digits the order by name is also the
        // order by number.
        for (int i = 0; i < 10; ++i)
            Write("knobs/knob" + std::to_string(i) + ".xml", "<knob title=\"k" + std::to_string(i) + "\"/>");
        Write("empty/README.XML", "<knob title=\"upper\"/>");
        Write("empty/notes.txt", "<knob title=\"text\"/>");
        Write("empty/blank.xml", "");
        // Written as b, a, c, so that a result of a, b, c has to come from sorting and not from
        // the order of creation.
        Write("buttons/b.xml", R"(<button title="b" predefined-style="s"/>,<predefined-style title="s" w="2"/>)");
        Write("buttons/a.xml", R"(<button title="a"/>)");
        Write("buttons/c.xml", R"(<button title="c"/>)");
        // Lies directly in the root and so in no category; the totals below leave it out.
        Write("stray.xml", "<knob title=\"outside\"/>");
    }
    void TearDown() override { fs::remove_all(root); }
    // Creates the folders on the way. The stream is a temporary that closes at the end of its
    // statement, so the text is on disk before a store loads it.
    void Write(const std::string& relative, const std::string& text)
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    // Category 0 holds the folder entries. The pointer leads into the store's own list, so the
    // store must outlive it and not be loaded again meanwhile.
    const WidgetTemplate* Folder(const WidgetTemplateStore& store, const std::string& name)
    {
        for (const WidgetTemplate& e : store.GetEntries())
            if (e.category == 0 && e.name == name)
                return &e;
        return nullptr;
    }
    fs::path root;
};

TEST_F(TemplateTree, FoldersWithTemplatesBecomeCategories)
{
    WidgetTemplateStore store;
    store.Load(root.string());
    // "empty" holds no template (upper-case extension, other extension, an
    // empty file): no entry, no category.
    ASSERT_EQ(store.GetCounts().size(), 3u);
    // Counts are indexed by category: place 0 has the number of folders, the others the templates
    // of one folder each.
    EXPECT_EQ(store.GetCounts()[0], 2u);
    EXPECT_EQ(Folder(store, "empty"), nullptr);
    const WidgetTemplate* knobs = Folder(store, "knobs");
    const WidgetTemplate* buttons = Folder(store, "buttons");
    ASSERT_NE(knobs, nullptr);
    ASSERT_NE(buttons, nullptr);
    // The category is looked up through the folder's entry, because the test does not settle which
    // folder comes first; directory iteration has no fixed order.
    EXPECT_EQ(store.GetCounts()[knobs->categoryOpened], 10u);
    EXPECT_EQ(store.GetCounts()[buttons->categoryOpened], 3u);
    EXPECT_NE(knobs->categoryOpened, buttons->categoryOpened);
    // A folder entry shows its first template; templates in name order,
    // named without ".xml".
    EXPECT_EQ(buttons->texts.component, R"(<button title="a"/>)");
    // Collected in the order of the store, so the comparison checks the order as well as the
    // names.
    std::vector<std::string> names;
    for (const WidgetTemplate& e : store.GetEntries())
        if (e.category == buttons->categoryOpened)
            names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    for (const WidgetTemplate& e : store.GetEntries())
    {
        if (e.name == "b")
        {
            EXPECT_EQ(e.texts.styles, (std::vector<std::string>{R"(<predefined-style title="s" w="2"/>)"}));
        }
    }
    // Folder entries first, then each category's templates in category order.
    ASSERT_EQ(store.GetEntries().size(), 15u);
    // The fifteen are 2 folders, 10 knobs and 3 buttons. Places 0 and 1 are the folders, 2 starts
    // category 1, and 14 is the last of category 2.
    EXPECT_EQ(store.GetEntries()[0].category, 0u);
    EXPECT_EQ(store.GetEntries()[1].category, 0u);
    EXPECT_EQ(store.GetEntries()[2].category, 1u);
    EXPECT_EQ(store.GetEntries()[14].category, 2u);

    WidgetTemplateStore missing;
    // A root that does not exist is an error for the caller and not an empty store.
    EXPECT_THROW(missing.Load((root / "nowhere").string()), fs::filesystem_error);
}

TEST_F(TemplateTree, PagesOfEightTiles)
{
    WidgetTemplateStore store;
    store.Load(root.string());
    const unsigned knobs = Folder(store, "knobs")->categoryOpened;
    const unsigned buttons = Folder(store, "buttons")->categoryOpened;
    // Two folder entries come first, then the three buttons if they are category 1. The knobs thus
    // start at 2 or at 5.
    const std::size_t knobsStart = 2 + (knobs == 1 ? 0 : 3);
    struct Case
    {
        const char* what;
        unsigned category, page;
        int width;
        CatalogPage expected;
    };
    const auto page = [](unsigned items, unsigned pages, int tile, std::size_t first, std::size_t end, bool last,
                         bool previous, bool next, bool back) {
        return CatalogPage{items, pages, tile, first, end, last, previous, next, back};
    };
    // The tile sizes at width 400 fit (400 - 20 x columns) / columns: 180 for two columns, 80 for
    // four, and 340 / 3 = 113, rounded down, for three. The end of the last page is held to the
    // items there are, knobsStart + 10 and not + 16. For an unknown category the range is 15 to
    // 23, beyond the fifteen entries, so itemCount has to be looked at before the indices are
    // used.
    for (const Case& c : std::vector<Case>{
             {"the folders", 0, 0, 400, page(2, 1, 180, 0, 2, true, false, false, false)},
             {"ten knobs, first page", knobs, 0, 400, page(10, 2, 80, knobsStart, knobsStart + 8, false, false, true, true)},
             {"ten knobs, second page", knobs, 1, 400, page(10, 2, 80, knobsStart + 8, knobsStart + 10, true, true, false, true)},
             {"three buttons at width 400", buttons, 0, 400,
              page(3, 1, 113, knobs == 1 ? 12 : 2, knobs == 1 ? 15 : 5, true, false, false, true)},
             {"a category that does not exist", 9, 0, 400, page(0, 0, 0, 15, 23, false, false, true, true)},
         })
    {
        const CatalogPage p = ComputeCatalogPage(store.GetCounts(), c.category, c.page, c.width);
        EXPECT_EQ(p.itemCount, c.expected.itemCount) << c.what;
        EXPECT_EQ(p.pageCount, c.expected.pageCount) << c.what;
        EXPECT_EQ(p.tileSize, c.expected.tileSize) << c.what;
        EXPECT_EQ(p.firstIndex, c.expected.firstIndex) << c.what;
        EXPECT_EQ(p.endIndex, c.expected.endIndex) << c.what;
        EXPECT_EQ(p.lastPage, c.expected.lastPage) << c.what;
        EXPECT_EQ(p.showPrevious, c.expected.showPrevious) << c.what;
        EXPECT_EQ(p.showNext, c.expected.showNext) << c.what;
        EXPECT_EQ(p.showBack, c.expected.showBack) << c.what;
    }
    // The second page of knobs holds exactly the last two knobs.
    const CatalogPage second = ComputeCatalogPage(store.GetCounts(), knobs, 1, 400);
    // endIndex is one past the last tile, hence the - 1 on the next line.
    EXPECT_EQ(store.GetEntries()[second.firstIndex].name, "knob8");
    EXPECT_EQ(store.GetEntries()[second.endIndex - 1].name, "knob9");
}

} // namespace
} // namespace TemplateTest
