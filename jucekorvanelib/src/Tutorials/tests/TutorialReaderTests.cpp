// The reader of the tutorial files over small tutorial folders: the listing
// order, categories, every check with its message, the values of "set"
// elements, tooltips and zones, and the display names.
#include "TutorialTestSupport.h"
#include "jucekorvanelib/Tutorials/TutorialReader.h"

namespace TutorialTest {
namespace {

using namespace Korvane::JuceKorvaneLib::TutorialReader;

// Each test writes its files into the tutorial folder, calls Read() and checks the structures it
// returns. The reader gets the builder's shared state, so a test that names parameters has to add
// them to the builder before it reads.
class ReaderTest : public TutorialFixture
{
protected:
    struct Result
    {
        std::vector<Tutorial> tutorials;
        bool hasCategories = false;
        std::vector<int32_t> ids;
        std::string news;
    };
    // Lists the folder afresh and fills a new Result on every call, so a file written between two
    // calls shows up in the second one and nothing carries over from the first.
    Result Read()
    {
        Result r;
        GetTutosAndParams(ListTutorialFiles(TutoFolder()), r.tutorials, r.hasCategories, r.ids, r.news,
                          builder->GetShared());
        return r;
    }
    // Keeps the order of the list, so one comparison checks both which tutorials were accepted and
    // how they are sorted.
    static std::vector<std::string> Names(const Result& r)
    {
        std::vector<std::string> names;
        for (const auto& t : r.tutorials)
            names.push_back(t.name);
        return names;
    }
};

TEST_F(ReaderTest, ListingIsOrderedByNameAcrossFoldersAndCategoriesCarryOver)
{
    // The file name decides the order, not the folder: "a" in folder z comes before "b" in folder
    // a. "b" has no category of its own and takes "Filters" from "a", although they lie in
    // different folders. The upper-case extension keeps "ignored.XML" out of the list.
    WriteTutorial("z/a.xml", File(R"(<category title="Filters"/>)" + Screen("one")));
    WriteTutorial("a/b.xml", File(Screen("two")));
    WriteTutorial("c/ignored.XML", File(Screen("x")));
    WriteTutorial("0first.xml", File(Screen("zero")));
    const Result r = Read();
    // "0first" comes before any category: the default category.
    ASSERT_EQ(Names(r), (std::vector<std::string>{"0first", "a", "b"}));
    EXPECT_EQ(r.tutorials[0].category, "Main Panel");
    EXPECT_EQ(r.tutorials[1].category, "Filters");
    EXPECT_EQ(r.tutorials[2].category, "Filters");
    EXPECT_TRUE(r.hasCategories);
    // Groups come in the order in which their category first appears; sorted by title, "Filters"
    // would precede "Main Panel".
    const CategoryGroups groups = GroupTutosByCategory(r.tutorials);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "Main Panel");
    EXPECT_EQ(groups[1].second, (std::vector<std::string>{"a", "b"}));
}

// Each file is one bad tutorial next to a good one: the bad one is not
// listed and logs its message; the good one always is.
TEST_F(ReaderTest, ChecksLeaveOutTheFileWithTheirMessage)
{
    struct Case
    {
        const char* label;
        std::string content;
        // The text after the "Tutorials - " prefix, ending in the tutorial's name, "bad". It is
        // matched as written, spacing included.
        std::string message;
    };
    // "Next" and "Image" fail on their capital letter alone: "next" and "image" are accepted
    // elsewhere in these tests.
    const Case cases[] = {
        {"empty cond", R"(<screen cond="" title="s"/>)", "No condition has been specified to go to the next step : s bad"},
        {"no cond", R"(<screen title="s"/>)", "No condition has been specified to go to the next step : s bad"},
        {"capital cond", R"(<screen cond="Next" title="s"/>)", "The specified condition is unknownNext bad"},
        {"set then category", R"(<set/><category title="C"/>)" + Screen("s"),
         "The node 'Set' isn't followed by a node 'Screen'bad"},
        {"style Image", Screen("s", R"(<body style="Image" path="p.png"/>)"), "Style doesn't exists  : Image bad"},
        {"missing preset", Screen("s", "", R"(preset="/nowhere/none.qvp")"), "Preset not found  : /nowhere/none.qvp bad"},
        {"zone without h", Screen("s", R"(<zone x="1" y="2" w="3"/>)"),
         "A zone is missing a mandatory argument for step s bad"},
        {"tooltip without text", Screen("s", R"(<tooltip id="1"/>)"),
         "A tooltip is missing a mandatory argument for step s bad"},
        {"two tooltips without coordinates", Screen("s", R"(<tooltip id="1" text="a"/><tooltip id="1" text="b"/>)"),
         "This tooltip already has empty coords s bad"},
        {"parse error", "<rootnode><screen cond=\"next\"", "Error parsing the XML document bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The new folder replaces the fixture's, so the resources folder has to be pointed at it
        // again before anything is read.
        folder = std::make_unique<TempFolder>();
        Korvane::Resources::GetInstance().SetResourcesFolder(folder->Path());
        const std::string preset = folder->Write("presets/Init.qvp", "x");
        // The rfind from position 0 is a "starts with" test. Content that brings its own root is
        // written untouched, so the unclosed document reaches the parser; the rest is wrapped by
        // File().
        WriteTutorial("bad.xml", c.content.rfind("<rootnode", 0) == 0 ? c.content : File(c.content));
        // The good tutorial names a preset that exists, so the preset check is also seen to pass.
        WriteTutorial("good.xml", File(Screen("g", "", "preset=\"" + preset + "\"")));
        LogCapture log;
        const Result r = Read();
        EXPECT_EQ(Names(r), (std::vector<std::string>{"good"}));
        // The emptiness test guards back(), which must not be called on an empty vector.
        EXPECT_EQ(log.Count("Tutorials - " + c.message), 1) << (log.lines.empty() ? "" : log.lines.back());
    }
}

TEST_F(ReaderTest, SetValuesTooltipsZonesAndBody)
{
    builder->AddParam(11, "Cutoff", {}, 0.0f);
    builder->AddParam(12, "Reso", {}, 0.0f);
    builder->AddParam(13, "Drive", {}, 0.0f);
    // In the raw string "\n" is a backslash and an n, which the reader has to turn into a line
    // break.
    WriteTutorial("t.xml", File(R"(
      <set>
        <multiple_params title="SetToMapped:64" param="Cutoff"/>
        <multiple_params title="x:0.5" param="Reso"/>
        <multiple_params title="Filter" param="Drive"/>
        <multiple_params title="x:1" param="NO_PARAM"/>
        <signal dest="a" slot="Show"/>
      </set>
      <screen cond="next" title="Intro" text="Plain text" components="k1;k2" is-news-tuto="true">
        <body style="header" text="Head"/>
        <body style="image" path="pic.png"/>
        <body style="body" text="hidden" hide="1"/>
        <signal dest="b" slot="Hide" value="1|2"/>
        <zone x="10" y="20" w="30" h="40" id="1" parent="Panel" offset-y="-5"/>
        <zone x="1" y="1" w="1" h="1" id="2" hide="1"/>
        <tooltip id="1" text="one\ntwo"/>
        <tooltip id="2" text="kept" x="5" y="6" w="70"/>
      </screen>
      <screen cond="next" skip="1"/>)"));
    const Result r = Read();
    ASSERT_EQ(r.tutorials.size(), 1u);
    EXPECT_EQ(r.news, "t");
    // "Drive" is listed although its title "Filter" has no colon and yields no value, so there are
    // three ids but two screen values. NO_PARAM adds neither.
    EXPECT_EQ(r.ids, (std::vector<int32_t>{11, 12, 13}));
    ASSERT_EQ(r.tutorials[0].screens.size(), 1u);
    const TutoScreen& s = r.tutorials[0].screens[0];
    ASSERT_EQ(s.params.size(), 2u);
    EXPECT_EQ(s.params[0].paramId, 11);
    EXPECT_FLOAT_EQ(s.params[0].value, 64.0f);
    EXPECT_TRUE(s.params[0].mapped);
    EXPECT_EQ(s.params[1].paramId, 12);
    EXPECT_FLOAT_EQ(s.params[1].value, 0.5f);
    EXPECT_FALSE(s.params[1].mapped);
    // The set's signal first, then the screen's own.
    ASSERT_EQ(s.signals.size(), 2u);
    EXPECT_EQ(s.signals[0].dest + "." + s.signals[0].slot, "a.Show");
    EXPECT_EQ(s.signals[1].value, "1|2");
    EXPECT_EQ(s.title, "Intro");
    EXPECT_EQ(s.components, "k1;k2");
    // The title and the text attribute come first as body entries, then the body elements in file
    // order without the hidden one: title, text, header, image.
    ASSERT_EQ(s.body.size(), 4u);
    EXPECT_EQ(s.body[0].style, SubstepStyle::title);
    EXPECT_EQ(s.body[1].text, "Plain text");
    EXPECT_EQ(s.body[2].style, SubstepStyle::header);
    EXPECT_EQ(s.body[3].style, SubstepStyle::image);
    EXPECT_EQ(s.body[3].text, "pic.png");
    // The hidden zone is left out, its tooltips are kept.
    ASSERT_EQ(s.zones.size(), 1u);
    EXPECT_EQ(s.zones[0].unscaledRect, juce::Rectangle<int>(10, 20, 30, 40));
    EXPECT_EQ(s.zones[0].parentName, "Panel");
    // The offset is stored apart from the rectangle, whose y stays 20 rather than 15.
    EXPECT_EQ(s.zones[0].offsetY, -5);
    ASSERT_EQ(s.tooltips.count("2"), 1u);
    EXPECT_FALSE(s.tooltips.at("2")[0].noCoordinates);
    // Without an h the height becomes 1, and the tooltip still counts as having coordinates.
    EXPECT_EQ(s.tooltips.at("2")[0].unscaledRect, juce::Rectangle<int>(5, 6, 70, 1));
    EXPECT_EQ(s.tooltips.at("1")[0].text, "one\ntwo");
    EXPECT_TRUE(s.tooltips.at("1")[0].noCoordinates);
}

TEST_F(ReaderTest, DisplayNamesAndLookups)
{
    // The name shown is the first piece between underscores that is not empty and does not begin
    // with a digit: "2b_Mix" drops "2b" and gives "Mix". With no such piece, as in "12", the whole
    // name stays.
    const std::pair<const char*, const char*> cases[] = {
        {"03_Filter_Basics", "Filter"}, {"Filter_Basics", "Filter"}, {"Tutorial_Intro", "Tutorial"},
        {"7_Arp", "Arp"},  {"2b_Mix", "Mix"},  {"12", "12"}, {"__Lead__", "Lead"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(GetTutoDisplayName(name), shown) << name;

    WriteTutorial("a.xml", File(Screen("s")));
    const Result r = Read();
    EXPECT_EQ(GetTutoIdFromName(r.tutorials, "a"), 0);
    LogCapture log;
    // The lookup is case-sensitive; a miss returns -1 and is logged.
    EXPECT_EQ(GetTutoIdFromName(r.tutorials, "A"), -1);
    EXPECT_TRUE(log.Contains("Tutorials - [GetTutoIdFromName] Couldn't load Tutorial A"));
    // A file without root node is a tutorial without screens.
    WriteTutorial("b.xml", "<other/>");
    EXPECT_EQ(Read().tutorials.size(), 2u);
}

}  // namespace
}  // namespace TutorialTest
