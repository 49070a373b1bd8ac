// Building GUI descriptions: the sections, component nodes, errors, included
// files and the error panel.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "testsupport/ScopedEnv.h"

namespace BuilderTest {
namespace {

// Opens in binary mode, so the bytes come back without line-end conversion and the whole content
// can be compared exactly. A file that can't be opened gives an empty string and no error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// WIDTH is declared as a string and as a double under one name. PXB and PYE take the left and
// bottom edges of the component before: with the caption at (0, 0) and 20 high, below gets x = 0
// and y = 20 + 5 = 25. The truncation test needs the closing rootnode tag to be the last tag of
// this text.
const char* const kValidFixture = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode syntax_version="2">
  <components>
    <smartcomponent title="panel" x="10" y="20" w="${WIDTH}" h="100">
      <label title="caption" x="0" y="0" w="PW / 2" h="20" text="${NAME}"/>
      <smartcomponent title="below" x="PXB" y="PYE + 5" w="50" h="10"/>
    </smartcomponent>
  </components>
  <constants>
    <string name="WIDTH" value="300"/>
    <string name="NAME" value="Quirvel"/>
    <double name="WIDTH" value="300"/>
  </constants>
</rootnode>
)";

using BuilderBuildTest = BuilderFixture;

// The caption's PW / 2 = 150 reads the panel's width after ${WIDTH} has become 300, so a parent's
// size has to be settled before its children are read.
TEST_F(BuilderBuildTest, BuildsComponentsWithConstantsAndPositionConstants)
{
    ASSERT_TRUE(Build(kValidFixture)) << Error();
    EXPECT_EQ(Error(), "");
    SmartComponent* panel = Comp("panel");
    SmartComponent* caption = Comp("caption");
    SmartComponent* below = Comp("below");
    // The pointers are dereferenced from here on, so a component that wasn't found has to stop the
    // test.
    ASSERT_TRUE(panel && caption && below);
    // constants are read before components although they come after them
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(10, 20, 300, 100));
    EXPECT_EQ(caption->getParentComponent(), panel);
    EXPECT_EQ(caption->getWidth(), 150);  // PW / 2 with the panel's width
    EXPECT_EQ(caption->GetText(), "Quirvel");
    EXPECT_EQ(below->getBounds(), juce::Rectangle<int>(0, 25, 50, 10));  // after the caption
    EXPECT_EQ(Comp("View Component"), root.get());
}

TEST_F(BuilderBuildTest, FileAndRootErrors)
{
    struct Case
    {
        const char* name;
        const char* text;  // null: no file
        // Compared as a prefix, so an entry may stop before the part that varies, such as the
        // parser's own message or the path.
        std::string expected;
    };
    // The number in brackets is the nesting depth: 0 for a direct child of components, 2 for zzz
    // inside two labels, with a deeper indent. Element names are case-sensitive, so Knob is
    // unknown while knob builds in another test. Titles must be unique in the whole tree, not just
    // among siblings: the second a sits inside b.
    const Case cases[] = {
        {"missing file", nullptr, "[XML] File not existing "},
        {"empty file", "", "[XML] Error on parse file main_gui.xml : Node (rootnode) required not defined "},
        {"no components", "<rootnode><constants/></rootnode>",
         "[XML] Error on parse file main_gui.xml : Node (components) required not defined "},
        {"malformed", "<rootnode><components><a title='x'></components></rootnode>",
         "[XML] Error on parse file main_gui.xml : Failed to parse file: "},
        {"unknown element", "<rootnode><components><nosuchwidget title='w'/></components></rootnode>",
         "[XML] Error on parse file main_gui.xml : [XML] (0) Failed to create component using an unknown xml node "
         "named 'nosuchwidget' with title = 'w'"},
        {"case differs", "<rootnode><components><Knob title='k'/></components></rootnode>",
         "[XML] Error on parse file main_gui.xml : [XML] (0) Failed to create component using an unknown xml node "
         "named 'Knob' with title = 'k'"},
        {"no title", "<rootnode><components><label x='1'/></components></rootnode>",
         "[XML] Error on parse file main_gui.xml : label: Attribute (title) required not defined. Parent: root"},
        {"same title twice",
         "<rootnode><components><label title='a'/><smartcomponent title='b'><label title='a'/></smartcomponent>"
         "</components></rootnode>",
         "[XML] Error on parse file main_gui.xml : Component a already found."},
        {"unknown at depth 2",
         "<rootnode><components><label title='a'><label title='b'><zzz title='c'/></label></label></components>"
         "</rootnode>",
         "[XML] Error on parse file main_gui.xml : [XML]         (2) Failed to create component using an unknown "
         "xml node named 'zzz' with title = 'c'"},
        {"empty generic tag", "<rootnode><components><component component='' title='g'/></components></rootnode>",
         "[XML] Error on parse file main_gui.xml : Use of generic component tag <component/> but \" component\" "
         "attribute is left empty."},
        {"unknown style", "<rootnode><components><label title='a' predefined-style='nope'/></components></rootnode>",
         "[XML] Error on parse file main_gui.xml : Style nope not existing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilder();
        // Clears what an earlier row may have left at mainPath, so the row without a file really
        // finds none. Removing a path that doesn't exist returns false and isn't an error.
        std::filesystem::remove(mainPath);
        bool ok = false;
        if (c.text == nullptr)
            ok = builder->BuildUI(mainPath, "", "", false, nullptr);
        else
            ok = Build(c.text);
        EXPECT_FALSE(ok);
        // With start 0, rfind can match at position 0 only, so it gives 0 for a matching prefix
        // and npos otherwise. A plain find would also accept the text in the middle of another
        // message.
        EXPECT_EQ(Error().rfind(c.expected, 0), 0u) << Error();
        if (c.text == nullptr) {
            EXPECT_EQ(Error(), "[XML] File not existing " + mainPath);
        }
        // A failed build must not leave the file it was reading behind as the current one.
        EXPECT_EQ(builder->GetCurrentFile(), "");
    }
}

// Cuts the fixture at every seventh character, so pieces end inside tags, inside attribute values
// and between elements. The first piece is empty and must fail with the same prefix.
TEST_F(BuilderBuildTest, TruncatedCopiesOfAValidFileFailWithTheParseError)
{
    const std::string text = kValidFixture;
    // The closing tag that starts here is 11 characters long. The longest piece has at most end +
    // 9 characters, so it lacks at least the last two and is never a complete document.
    const std::size_t end = text.rfind("</rootnode>");
    ASSERT_NE(end, std::string::npos);
    int failures = 0;
    for (std::size_t cut = 0; cut < end + 10; cut += 7) {
        SCOPED_TRACE(cut);
        NewBuilder();
        EXPECT_FALSE(Build(text.substr(0, cut)));
        EXPECT_EQ(Error().rfind("[XML] Error on parse file main_gui.xml : ", 0), 0u) << Error();
        ++failures;
    }
    // Counts the pieces tried, so a fixture that became much shorter can't pass with hardly a cut:
    // 51 pieces need end + 10 to be above 350.
    EXPECT_GT(failures, 50);
}

// A components node inside components is a group: it adds no component of its own, its labels
// become children of the root, and the position constants carry on past its end.
TEST_F(BuilderBuildTest, GroupsSkippedElementsAndGenericComponents)
{
    // g1 spans x 5 to 15, so PXE puts g2 at 15; g2 is 20 wide, so PXE puts after at 35, and PYB
    // repeats g2's y of 5. The graphics and params nodes in between don't disturb these values.
    ASSERT_TRUE(Build(R"(<rootnode>
      <components>
        <components>
          <label title="g1" x="5" y="5" w="10" h="10"/>
          <label title="g2" x="PXE" y="5" w="20" h="10"/>
        </components>
        <graphics/>
        <params/>
        <label title="after" x="PXE" y="PYB" w="1" h="1"/>
        <component title="generic" component="label"/>
        <component title="plain"/>
      </components>
    </rootnode>)")) << Error();
    EXPECT_EQ(Comp("g1")->getParentComponent(), root.get());
    EXPECT_EQ(Comp("g2")->getX(), 15);
    EXPECT_EQ(Comp("after")->getPosition(), juce::Point<int>(35, 5));  // after the group's last component
    EXPECT_NE(Comp("generic"), nullptr);
    EXPECT_NE(Comp("plain"), nullptr);
    // These are g1, g2, after, generic and plain; the group, graphics and params add nothing.
    EXPECT_EQ(root->GetChildCount(), 5u);
}

// The build without the option has to come first, because a record written by the other build
// would still be there when the test checks that none exists.
TEST_F(BuilderBuildTest, UsedComponentsRecordOnlyWithItsOption)
{
    const std::string gui = R"(<rootnode><components>
        <label title="a"/><smartcomponent title="b"><knob title="k" image-nb="0"/></smartcomponent><graphics/>
      </components></rootnode>)";
    const std::string record = folder->Path("usedcomponents_main_gui.csv");
    ASSERT_TRUE(Build(gui));
    EXPECT_FALSE(std::filesystem::exists(record));
    NewBuilder();
    builder->SetBuildOptions(UIBuilder::kRecordUsedComponents);
    ASSERT_TRUE(Build(gui)) << Error();
    // Names are sorted, and a comma follows the last one too. graphics is recorded although it
    // creates no component; the enclosing rootnode and components are not.
    EXPECT_EQ(ReadAll(record), "graphics,knob,label,smartcomponent,");
    EXPECT_EQ(root->GetDebugFlags(), UIBuilder::kRecordUsedComponents);
}

// The components node of part.xml has x, y, w and h, so the include gets a component of its own
// under its title. The one in flat.xml has none, so its children go straight into the including
// parent and the title is dropped.
TEST_F(BuilderBuildTest, IncludedComponentFiles)
{
    // The label has no w, so its 33 can only come from the file's style. Its text is the bare
    // constant name, which resolves without ${} in this file, where no syntax_version is given.
    folder->Write("gui_xml/part.xml", R"(<rootnode>
      <constants><string name="PART_TEXT" value="from part"/></constants>
      <predefined-styles><predefined-style title="partstyle" w="33"/></predefined-styles>
      <components x="0" y="0" w="200" h="100"><label title="inner" x="0" y="0" h="5" predefined-style="partstyle" text="PART_TEXT"/></components>
    </rootnode>)");
    folder->Write("gui_xml/flat.xml", R"(<rootnode><components><label title="flat" x="0" y="0" w="1" h="1"/></components></rootnode>)");
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <xmlfile_component title="wrapped" filename="gui_xml/part.xml"/>
        <xmlfile_component title="unwrapped" filename="gui_xml/flat.xml"/>
      </components></rootnode>)")) << Error();
    ASSERT_NE(Comp("wrapped"), nullptr);
    EXPECT_EQ(Comp("inner")->getParentComponent(), Comp("wrapped"));
    EXPECT_EQ(Comp("inner")->getWidth(), 33);
    EXPECT_EQ(Comp("inner")->GetText(), "from part");
    EXPECT_EQ(Comp("unwrapped"), nullptr);
    EXPECT_EQ(Comp("flat")->getParentComponent(), root.get());
    // the included file's styles end with it
    EXPECT_EQ(builder->GetShared().mStyles.count("partstyle"), 0u);
}

// The second include is the one that matters, as it meets the same style definitions again.
// derived takes w = 20 from base, named after the colon, and adds h = 7.
TEST_F(BuilderBuildTest, IncludedFileDefiningAnInheritingStyleIsIncludedTwice)
{
    // The style "derived" is kept under its own name, not under "derived:base":
    // it must go with the file so that the next include can define it again.
    folder->Write("gui_xml/row.xml", R"(<rootnode syntax_version="2">
      <predefined-styles>
        <predefined-style title="base" w="20"/>
        <predefined-style title="derived:base" h="7"/>
      </predefined-styles>
      <components><label title="${ROW}" x="0" y="0" predefined-style="derived"/></components>
    </rootnode>)");
    // The with nodes set ROW for what they enclose, so the label is titled first in one include
    // and second in the other. Equal titles would fail the build as already found.
    ASSERT_TRUE(Build(R"(<rootnode syntax_version="2"><components>
        <with src="ROW" string="first"><xmlfile_component title="row1" filename="gui_xml/row.xml"/></with>
        <with src="ROW" string="second"><xmlfile_component title="row2" filename="gui_xml/row.xml"/></with>
      </components></rootnode>)")) << Error();
    ASSERT_NE(Comp("second"), nullptr);
    EXPECT_EQ(Comp("second")->getWidth(), 20);
    EXPECT_EQ(Comp("second")->getHeight(), 7);
    EXPECT_EQ(builder->GetShared().mStyles.count("derived"), 0u);
    EXPECT_EQ(builder->GetShared().mStyles.count("base"), 0u);
}

TEST_F(BuilderBuildTest, IncludeErrors)
{
    folder->Write("gui_xml/a.xml", R"(<rootnode><components>
        <xmlfile_component title="tb" filename="gui_xml/b.xml"/></components></rootnode>)");
    folder->Write("gui_xml/b.xml", R"(<rootnode><components>
        <xmlfile_component title="ta" filename="gui_xml/a.xml"/></components></rootnode>)");
    folder->Write("gui_xml/v2.xml", R"(<rootnode syntax_version="2"><components/></rootnode>)");
    folder->Write("gui_xml/c1.xml", R"(<rootnode><constants><xmlfile filename="gui_xml/c2.xml"/></constants></rootnode>)");
    folder->Write("gui_xml/c2.xml", R"(<rootnode><constants><xmlfile filename="gui_xml/c1.xml"/></constants></rootnode>)");
    folder->Write("gui_xml/s1.xml", R"(<rootnode><predefined-styles><predef-xml-file filename="gui_xml/s1.xml"/>
        </predefined-styles></rootnode>)");
    struct Case
    {
        const char* name;
        std::string gui;
        std::string expected;
    };
    // A cycle is reported for the file that would be opened a second time, and the chain starts
    // where that file was first opened. For a missing file the kind of include decides: a
    // component include names the including file, while style and template includes name the
    // missing one.
    const Case cases[] = {
        {"component files", R"(<rootnode><components><xmlfile_component title="ta" filename="gui_xml/a.xml"/>
            </components></rootnode>)",
         "[XML] Error on parse file gui_xml/a.xml : Include cycle: gui_xml/a.xml -> gui_xml/b.xml -> gui_xml/a.xml"},
        {"main file itself", R"(<rootnode><components><xmlfile_component title="me" filename="main_gui.xml"/>
            </components></rootnode>)",
         "[XML] Error on parse file main_gui.xml : Include cycle: main_gui.xml -> main_gui.xml"},
        {"constants files", R"(<rootnode><constants><xmlfile filename="gui_xml/c1.xml"/></constants>
            <components/></rootnode>)",
         "[XML] Error on parse file gui_xml/c1.xml : Include cycle: gui_xml/c1.xml -> gui_xml/c2.xml -> gui_xml/c1.xml"},
        {"style files", R"(<rootnode><predefined-styles><predef-xml-file filename="gui_xml/s1.xml"/>
            </predefined-styles><components/></rootnode>)",
         "[XML] Error on parse file gui_xml/s1.xml : Include cycle: gui_xml/s1.xml -> gui_xml/s1.xml"},
        {"missing file", R"(<rootnode><components><xmlfile_component title="x" filename="gui_xml/none.xml"/>
            </components></rootnode>)",
         "[XML] Error on parse file main_gui.xml : template-xml-file: File gui_xml/none.xml not found"},
        {"missing style file", R"(<rootnode><predefined-styles><predef-xml-file filename="gui_xml/none.xml"/>
            </predefined-styles><components/></rootnode>)",
         "[XML] Error on parse file gui_xml/none.xml : template-xml-file: File gui_xml/none.xml not found"},
        {"missing template file", R"(<rootnode><templates><template-xml-file filename="gui_xml/none.xml"/></templates>
            <components/></rootnode>)",
         "[XML] Error on parse file gui_xml/none.xml : template-xml-file: File gui_xml/none.xml not found"},
        {"other version", R"(<rootnode><components><xmlfile_component title="x" filename="gui_xml/v2.xml"/>
            </components></rootnode>)",
         "[XML] Error on parse file gui_xml/v2.xml : The file has an incompatible syntax version.\n  main_gui.xml uses "
         "version 1.\n  gui_xml/v2.xml uses version 2.\n"},
        {"children", R"(<rootnode><components><xmlfile_component title="x" filename="gui_xml/a.xml"><label title="l"/>
            </xmlfile_component></components></rootnode>)",
         "[XML] Error on parse file main_gui.xml : XML File component x Should not have children"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilder();
        // The row named children includes a.xml, which is part of a cycle, yet expects the message
        // about children: that check comes before the file is followed.
        EXPECT_FALSE(Build(c.gui));
        EXPECT_EQ(Error().substr(0, c.expected.size()), c.expected);
    }
}

TEST_F(BuilderBuildTest, GeometryOutsideWhatAnIntHoldsFailsTheBuild)
{
    struct Case
    {
        const char* name;
        const char* attributes; // of a label without the bounds check
        bool builds;
    };
    // Here ^ is the power operator. 2*10^7 = 20,000,000 would still fit in a 32-bit int and is
    // refused all the same, so the accepted range is narrower than int's. 1/0 isn't an error of
    // its own but reaches the range check as infinity.
    const Case cases[] = {
        {"y of 1e32", "x='0' y='10^32' w='10' h='10'", false},
        {"x of -1e32", "x='-(10^32)' y='0' w='10' h='10'", false},
        {"width of 1e32", "x='0' y='0' w='10^32' h='10'", false},
        {"height of 2e7", "x='0' y='0' w='10' h='2*10^7'", false},
        {"infinite x", "x='1/0' y='0' w='10' h='10'", false},
        {"far but in range", "x='100000' y='-5000' w='10' h='10'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilder();
        const bool ok = Build(std::string("<rootnode><components><label title='far' check-bounds='false' ") +
                              c.attributes + "/></components></rootnode>");
        EXPECT_EQ(ok, c.builds) << Error();
        if (c.builds) {
            ASSERT_NE(Comp("far"), nullptr);
            // These are the numbers of the one row that builds; another accepted row would need
            // its own expected bounds in the table.
            EXPECT_EQ(Comp("far")->getBounds(), juce::Rectangle<int>(100000, -5000, 10, 10));
        } else {
            EXPECT_EQ(Error().rfind("[XML] Error on parse file main_gui.xml : Position or size out of range for "
                                    "component far (",
                                    0),
                      0u)
                << Error();
        }
    }
}

// Separates two kinds of parse error: the extra hint must be logged for a closing tag without an
// opening one, and must stay away for an element left open.
TEST_F(BuilderBuildTest, AClosingTagTooManyIsPointedOut)
{
    const std::string hint = " Error parsing the XML document, you might have too many closing brackets ";
    const struct
    {
        const char* name;
        const char* text;
        bool hinted;
    } cases[] = {
        {"closing tag too many", "<rootnode><components></components></components></rootnode>", true},
        {"stray closing tag", "<rootnode><components/></rootnode></x>", true},
        {"unclosed element", "<rootnode><components><a title='x'></components></rootnode>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilder();
        LogCapture log;
        EXPECT_FALSE(Build(c.text));
        EXPECT_EQ(log.Contains(hint + mainPath), c.hinted);
        EXPECT_EQ(Error().rfind("[XML] Error on parse file main_gui.xml : Failed to parse file: ", 0), 0u) << Error();
        EXPECT_EQ(Error().find("with message: \"expected element name\"") != std::string::npos, c.hinted) << Error();
    }
}

TEST_F(BuilderBuildTest, ABrokenFileShowsTheErrorPanelWithFileAndMessage)
{
    // Declared before the builder and the BaseView, which take a plain pointer to it. Locals are
    // destroyed in reverse order, so the view goes last.
    auto view = std::make_unique<ViewComp>("view");
    view->setSize(400, 300);
    UIBuilder viewBuilder(&macros, view.get(), 0);
    // The closing rootnode tag is absent and the title a is used twice. The parse error is
    // expected, so the whole file has to parse before titles are compared.
    folder->Write("broken.xml", Placed("<rootnode><components><label title='a'><label title='a'/></label></components>"));
    EXPECT_FALSE(viewBuilder.BuildUI(folder->Path("broken.xml"), "", "", false, nullptr));
    BaseView base(&viewBuilder, view.get(), false);
    base.setSize(400, 300);
    EXPECT_FALSE(base.IsGuiLoaded());
    const std::string shown = base.GetUIBuilder()->GetErrorText();
    EXPECT_EQ(shown.rfind("[XML] Error on parse file broken.xml : Failed to parse file: ", 0), 0u) << shown;
    // the panel is painted over the view: black in its middle
    juce::Image image(juce::Image::ARGB, 400, 300, true);
    juce::Graphics g(image);
    base.paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(290, 220).getBrightness(), 0.0f);
}

// A components node passed as the last argument takes the place of the file's own. The shared
// components are still read, which gives a message manager, but it isn't attached and the actions
// are left out. The same file is then built normally for comparison.
TEST_F(BuilderBuildTest, ComponentsNodeGivenByTheCallerSkipsActionsAndMessageManager)
{
    LogCapture log;
    folder->Write("main_gui.xml", Placed(R"(<rootnode>
      <sharedcomponents><messagemanager parent=""/></sharedcomponents>
      <components><label title="unused"/></components>
      <actions><layout title="l"/></actions>
    </rootnode>)"));
    XmlDocument own(Placed("<components><label title='own'/></components>"), false, "own");
    ASSERT_TRUE(builder->BuildUI(mainPath, "", "", false, own.mRoot)) << Error();
    EXPECT_NE(Comp("own"), nullptr);
    EXPECT_EQ(Comp("unused"), nullptr);
    // The same capture goes on through the second build, which must log this message, so the check
    // has to come before it.
    EXPECT_FALSE(log.Contains("[XML] Add actions layout (l)"));
    EXPECT_NE(builder->GetMessageManager(), nullptr);  // not attached

    NewBuilder();
    ASSERT_TRUE(builder->BuildUI(mainPath, "", "", false, nullptr)) << Error();
    EXPECT_TRUE(log.Contains("[XML] Add actions layout (l)"));
    EXPECT_EQ(builder->GetMessageManager(), nullptr);  // attached to the root, which owns it
    EXPECT_EQ(root->GetChild("Message Manager", false), Comp("Message Manager"));
}

TEST_F(BuilderBuildTest, StageTimesReachThePerformanceManager)
{
    // Joins name and unit, so one search below covers both. The duration is ignored because it
    // varies from run to run.
    struct Recorder : IPerformanceManager
    {
        void Report(const std::string& name, const std::string& unit, double) override { names.push_back(name + unit); }
        std::vector<std::string> names;
    } recorder;
    builder->SetPerformanceManager(&recorder);
    ASSERT_TRUE(Build(kValidFixture));
    for (const char* stage : {"UIBuilder::BuildUIms", "BuildComponentsNodems", "InitAfterAllGUILoadedms",
                              "InitAsynchronouslyAtTheEnd (not asynchronous for now)ms"})
        EXPECT_NE(std::find(recorder.names.begin(), recorder.names.end(), stage), recorder.names.end()) << stage;
    // Load times are kept by element name, not by title: the fixture's one label is titled
    // caption.
    EXPECT_EQ(builder->GetComponentLoadTimes().count("label"), 1u);
}

// A mode is on when Korvane/ in the program data folder holds a file called by the mode's name
// plus mode.txt. The arbitrary content shows that existence is enough; nks2 has no file and is
// off.
TEST_F(BuilderBuildTest, ModeFilesInTheProgramDataFolder)
{
    TempFolder data;
    const Korvane::TestSupport::ScopedEnv programData("KORVANE_PROGRAMDATA", data.Path().c_str());
    data.Write("Korvane/debugmode.txt", "whatever");
    EXPECT_TRUE(builder->IsModeEnabled("debug"));
    EXPECT_FALSE(builder->IsModeEnabled("nks2"));
}

// Images named by a description, as the components bind them: a plain
// component's background is decoded when it is drawn, a component scaled to
// its image under the size folder reads that image's size, and a strip may be a
// set of separate frame files. The shared images' folder is known as soon as
// a builder exists.
TEST_F(BuilderBuildTest, BoundImagesAreDrawnSizedAndFoundAsFrameFiles)
{
    // Encodes an image of one colour as PNG in memory and stores it in the test folder. The string
    // is built with an explicit length because PNG data contains zero bytes, at which a C string
    // would end.
    const auto writePng = [&](const std::string& relative, juce::Colour colour, int w, int h) {
        juce::Image image(juce::Image::ARGB, w, h, true);
        image.clear(image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        folder->Write(relative, std::string(static_cast<const char*>(out.getData()), out.getDataSize()));
    };
    writePng("qv-bound-bg.png", juce::Colours::lime, 4, 4);
    writePng("big/qv-bound-sized.png", juce::Colours::red, 30, 20);
    // Two numbered files are written and none called qv-bound-knob.png, so that name, used further
    // below, has to be resolved to the frames.
    writePng("qv-bound-knob1.png", juce::Colours::blue, 6, 6);
    writePng("qv-bound-knob2.png", juce::Colours::blue, 6, 6);
    auto& images = KorvaneImageManager::GetInstance();
    EXPECT_FALSE(images.GetSharedFolder().empty());
    EXPECT_EQ(images.ResolveImagePath("__SHARED__/a.png"), images.GetSharedFolder() + "/a.png");
    // Must come before the build, which reads the sized image to work out a width. The manager is
    // a singleton, so the size is emptied again at the end.
    images.SetSize("big");
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <smartcomponent title="bg" x="0" y="0" w="20" h="10" bg-image="qv-bound-bg.png"/>
        <smartcomponent title="sized" x="0" y="0" w="scale" h="40" bg-image="__SIZE__/qv-bound-sized.png"/>
      </components></rootnode>)")) << Error();
    ASSERT_NE(Comp("bg"), nullptr);
    // (10, 5) lies beyond the image's own 4 x 4 pixels, so the colour there shows that the
    // background reaches across the component.
    EXPECT_EQ(WidgetTest::Pixel(WidgetTest::Render(*Comp("bg")), 10, 5), 0xFF00FF00u);
    ASSERT_NE(Comp("sized"), nullptr);
    // The height of 40 is twice the image's 20, so scale gives a width of 2 x 30 = 60.
    EXPECT_EQ(Comp("sized")->getBounds(), juce::Rectangle<int>(0, 0, 60, 40));  // the image's 30 x 20, scaled

    SmartComponent knob("knob");
    ASSERT_TRUE(knob.ReloadImage("image", "qv-bound-knob.png"));
    int w = 0, h = 0;
    EXPECT_TRUE(knob.GetFrameSize("image", 2, w, h));
    EXPECT_EQ(juce::Point<int>(w, h), juce::Point<int>(6, 6));
    images.SetSize("");
}

}  // namespace
}  // namespace BuilderTest

#ifdef QV_PRODUCT_MAIN_GUI
namespace BuilderTest {
namespace {

// The editor-size parameter as the installed instrument description declares
// it: its item texts (through its item list) and its default item.
struct SizeParameter
{
    std::vector<std::string> items;
    // -1 lies outside the normalized range of 0 to 1 and means that no parameter was found; a
    // parameter without the attribute gives 0.
    float defaultValue = -1.0f;
};

// Takes two steps: the GUI Size parameter inside the internal node has an item_list child that
// names a list, and the list with the items is a child of the root with that name. A description
// that can't be parsed, or has no such parameter, gives empty items and the default of -1.
SizeParameter ProductSizeParameter()
{
    SizeParameter result;
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::File(QV_PRODUCT_DESCRIPTION));
    if (root == nullptr)
        return result;
    const juce::XmlElement* param = nullptr;
    if (const juce::XmlElement* internal = root->getChildByName("internal"))
        param = internal->getChildByAttribute("name", "GUI Size");
    if (param == nullptr)
        return result;
    result.defaultValue = static_cast<float>(param->getDoubleAttribute("defaultvalnorm", 0.0));
    const juce::XmlElement* ref = param->getChildByName("item_list");
    const juce::String listName = ref != nullptr ? ref->getStringAttribute("name") : juce::String();
    for (const juce::XmlElement* list : root->getChildWithTagNameIterator("item_list"))
        if (list->getStringAttribute("name") == listName)
            for (const juce::XmlElement* item : list->getChildWithTagNameIterator("item"))
                result.items.push_back(item->getStringAttribute("text").toStdString());
    return result;
}

TEST_F(BuilderBuildTest, TheProductsMinimalMainFileBuilds)
{
    const SizeParameter size = ProductSizeParameter();
    // Added before the build, because the GUI file binds this parameter and its sizes are compared
    // with these items while building.
    builder->AddParam(7, "GUI Size", size.items, size.defaultValue);
    std::filesystem::copy_file(QV_PRODUCT_MAIN_GUI, folder->Path("Quirvel V_gui.xml"));
    ASSERT_TRUE(builder->BuildUI(folder->Path("Quirvel V_gui.xml"), "", "", false, nullptr)) << Error();
    SmartComponent* name = Comp("Product Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "Quirvel V");
    EXPECT_EQ(root->getBounds(), juce::Rectangle<int>(0, 0, 1200, 800));
    ASSERT_EQ(builder->GetShared().mResolutions.size(), 4u);
    juce::Image image(juce::Image::ARGB, 1200, 800, true);
    juce::Graphics g(image);
    root->paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0xFF1B1B20u);
    // 150% of 1200 gives 1800. mResolutionScale stays at 1, so the larger size isn't expressed
    // through it.
    builder->SetResolution("150%");
    EXPECT_EQ(root->getWidth(), 1800);
    EXPECT_FLOAT_EQ(builder->GetShared().mResolutionScale, 1.0f);
}

// The product's editor size lives in the description's "GUI Size" parameter:
// the GUI file binds it, its items are the file's sizes in the same order (a
// mismatch fails the build), a size change is written to it, and an editor
// opens at the size it holds when that fits the display. Its default is the
// largest size, so a first editor takes the largest size that fits.
TEST_F(BuilderBuildTest, TheProductsEditorSizeIsKeptInItsSizeParameter)
{
    // The item order fixes the normalized values used below: with four items, index / 3 gives 0
    // for 75%, 1/3 for 100%, 2/3 for 125% and 1 for 150%.
    const SizeParameter size = ProductSizeParameter();
    ASSERT_EQ(size.items, (std::vector<std::string>{"75%", "100%", "125%", "150%"}));
    EXPECT_FLOAT_EQ(size.defaultValue, 1.0f);
    std::filesystem::copy_file(QV_PRODUCT_MAIN_GUI, folder->Path("Quirvel V_gui.xml"));
    const std::string gui = folder->Path("Quirvel V_gui.xml");

    // An internal parameter: its id has the top bit set and reads negative.
    const int id = static_cast<int32_t>(0x80000007u);
    builder->AddParam(id, "GUI Size", size.items, size.defaultValue);
    ASSERT_TRUE(builder->BuildUI(gui, "", "", false, nullptr)) << Error();
    EXPECT_EQ(builder->GetShared().mSizeParamId, id);
    EXPECT_EQ(builder->GetShared().mSizeValue, "150%");
    // A first editor on a display of 1600 x 1100: the largest size that fits.
    builder->FitResolutionToArea(1600, 1100, 1.0f);
    // From a base of 1200 x 800, 150% needs 1800 x 1200 and is too large, while 125% needs 1500 x
    // 1000 and fits.
    EXPECT_EQ(builder->GetShared().mCurrentResolution, "125%");
    EXPECT_EQ(root->getWidth(), 1500);
    // Calling back() on an empty vector is undefined, so the test has to stop if nothing was
    // written. 125% has index 2, hence 2 / 3.
    ASSERT_FALSE(builder->params[id].guiWrites.empty());
    EXPECT_FLOAT_EQ(builder->params[id].guiWrites.back(), 2.0f / 3.0f);
    builder->SetResolution("75%");
    EXPECT_FLOAT_EQ(builder->params[id].value, 0.0f);

    // The next editor, with the stored 75 %, opens at 75 % on the same display.
    const float stored = builder->params[id].value;
    // The stored value is copied out before this, because params belongs to the builder being
    // replaced.
    NewBuilder();
    builder->AddParam(id, "GUI Size", size.items, stored);
    ASSERT_TRUE(builder->BuildUI(gui, "", "", false, nullptr)) << Error();
    EXPECT_EQ(builder->GetShared().mSizeValue, "75%");
    // 125% would fit here as before, but the stored size must win because it fits too: 0.75 x 1200
    // = 900.
    builder->FitResolutionToArea(1600, 1100, 1.0f);
    EXPECT_EQ(builder->GetShared().mCurrentResolution, "75%");
    EXPECT_EQ(root->getWidth(), 900);

    // Sizes that differ from the parameter's items stop the build.
    NewBuilder();
    // Four items again, so the count can't give the difference away: only the third and fourth
    // texts differ from the file's sizes.
    builder->AddParam(id, "GUI Size", {"75%", "100%", "150%", "200%"}, 1.0f);
    EXPECT_FALSE(builder->BuildUI(gui, "", "", false, nullptr));
    EXPECT_NE(Error().find("doesn't match the size parameter"), std::string::npos) << Error();
}

}  // namespace
}  // namespace BuilderTest
#endif
