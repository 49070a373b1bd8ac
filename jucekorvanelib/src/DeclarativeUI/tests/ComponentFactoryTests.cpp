// The component factory: the vocabulary, its keys, the fall-backs and the
// build-children flag.
#include <set>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"

namespace BuilderTest {
namespace {

using FactoryTest = BuilderFixture;

TEST(ElementKeyTest, KeysOfTheVocabularyAreDistinct)
{
    const std::vector<std::string> names = ElementNames();
    EXPECT_EQ(names.size(), 244u);
    std::set<uint64_t> keys;
    for (const std::string& n : names)
        keys.insert(ElementNameKey(n));
    EXPECT_EQ(keys.size(), names.size());
    // 5381 * 33 + 'a'; a byte above 0x7F counts as negative
    EXPECT_EQ(ElementNameKey("a"), 5381u * 33u + 97u);
    EXPECT_EQ(ElementNameKey("\xff"), 5381u * 33u - 1u);
    EXPECT_EQ(ElementNameKey(""), 5381u);
}

TEST_F(FactoryTest, EveryElementNameCreatesAComponent)
{
    XmlDocument doc("<e title='t'/>", false, "e");
    const std::set<std::string> noChildren = {"knob", "fader", "double_knob", "double_fader", "hoverable_knob",
                                              "opengl_knob", "softvumeter", "multibandeq", "modulation-curve",
                                              "mini_file_browser", "envelopeeditor", "tuto-list",
                                              "tuto_text_display", "tuto_zones_selection"};
    for (const std::string& name : ElementNames()) {
        // The scale editor needs its data parameter, the parameter label,
        // the spinner and the parameter text their required attributes, the
        // copy-block button its blocks, the undo history list its look and
        // the modulable button its value and amount parameters, the window
        // its title, the circular bar its radius, the dynamic list its
        // template and the zoomable component and header their content and
        // edge, the glow wrapper its width and colour, the combobox its
        // discrete parameter, the custom combobox its window, the dialogs
        // their title,, the missing-sample popup its fixed title, the
        // multipoint envelope editors their curve colour, point limit and
        // parameters, and the other envelope widgets and the joystick path
        // their parameter lists, the keyboards their key folders or note
        // counts, the zone marker its parameters and the legacy knobs, pads
        // and strips their parameters and images,, the step editors their
        // sequencer parameters, and the
        // spectrum analysers their stream parameters, the
        // colour swatch its colour, the free shape its points and the tips their roles, overlay and
        // name and the quick-edit editors, sources and
        // destinations their counts, source index or source editor, and the
        // time rulers their time and ruler height, and the file browser its
        // root folder, the filled lists their item height, the browser
        // combobox its item type, the preset result list and header the
        // browser controller and their buttons, the search field, its
        // suggestions and the tags list the browser controller (and the field
        // its suggestions), and the
        // MIDI assignment list and its header their look (tested with their
        // widgets).
        static const std::set<std::string> needRequiredAttributes{
            "scales",
            "simplefilledcomponent",
            "smartfilledcomponent",
            "editablesmartfilledcomponent",
            "activefilterscomponent",
            "smartfilledtypes",
            "smartfilledwithimage",
            "smartfilledicon",
            "smartfilledbanklist",
            "smartfilledbankimage",
            "browsercombobox",
            "presetbrowserresultlist",
            "presetbrowserresultlistheader",
            "smartsearchbarpresetbrowser",
            "search-result-dialog",
            "tagslistcomponent",
            "param-label",
            "spinner",
            "paramtext",
            "copyblockcomp",
            "undosystemdisplaylist",
            "modbutton",
            "window",
            "circularstatusbar",
            "dynalist",
            "zoomablecomponent",
            "zoomableheader",
            "glower",
            "combobox",
            "combobox-custom",
            "dialog",
            "okcanceldialog",
            "sample-missing-popup",
            "pianoroll",
            "velocityroll",
            "cursor",
            "rhythmic-pattern-editor",
            "step-sequencer",
            "multisegment",
            "loopablemultisegment",
            "regen-drawing_multisegment",
            "regen-drawing_loopablemultisegment",
            "adsrenvelope",
            "envelopeeditor",
            "envelopemixer",
            "joystick-path",
            "modulation-curve",
            "keyboard",
            "soft-keyboard",
            "eight-positions-keyboard",
            "rangeselector",
            "keyboardselector",
            "knob",
            "fader",
            "double_knob",
            "double_fader",
            "opengl_knob",
            "hoverable_knob",
            "xypad",
            "xyparameterpin",
            "vocalfilter",
            "joystick",
            "ribbon",
            "param-eq",
            "reverb-screen",
            "timeruler",
            "syncedtimeruler",
            "spectrum",
            "eq_spectrum",
            "filterscreen_lofi",
            "source-editor-with-slots",
            "destination-editor-with-slots",
            "source-editor-with-matrix",
            "destination-editor-with-matrix",
            "modulation_drag_source",
            "modulation_drag_dest",
            "colorpicker",
            "custom-shaped-component",
            "highlightcontainer",
            "highlight_overlay",
            "highlightmenu",
            "MCBFileBrowser",
            "midiassignmentresultlist",
            "midiassignmentresultlistheader",
        };
        if (needRequiredAttributes.count(name) != 0)
            continue;
        SCOPED_TRACE(name);
        bool buildChildren = true;
        std::unique_ptr<SmartComponent> c(builder->CreateComponent(doc.mRoot, name, "title " + name, buildChildren));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetName(), "title " + name);
        EXPECT_EQ(buildChildren, noChildren.count(name) == 0);
    }
}

TEST_F(FactoryTest, PlainClassesFallBacksAndSlotPlaceholders)
{
    XmlDocument doc("<e title='t'/>", false, "e");
    bool children = true;
    std::unique_ptr<SmartComponent> over(builder->CreateComponent(doc.mRoot, "smartcomponentover", "o", children));
    EXPECT_NE(dynamic_cast<SmartComponentOver*>(over.get()), nullptr);
    std::unique_ptr<SmartComponent> group(
        builder->CreateComponent(doc.mRoot, "smartcomponentmousegroup", "g", children));
    EXPECT_NE(dynamic_cast<SmartComponentMouseGroup*>(group.get()), nullptr);
    EXPECT_FALSE(IsStandInElement("label"));
    EXPECT_TRUE(IsStandInElement("button"));

    struct Case
    {
        const char* name;
        bool created;
        bool children;
    };
    const Case cases[] = {
        {"Knob", false, true}, {"", false, true}, {"slider", true, false}, {"softbar", true, false},
        {"curveslopeslider", true, false}, {"unknown", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool buildChildren = true;
        std::unique_ptr<SmartComponent> made(builder->CreateComponent(doc.mRoot, c.name, "x", buildChildren));
        EXPECT_EQ(made != nullptr, c.created);
        EXPECT_EQ(buildChildren, c.children);
    }

    NewBuilder(1);
    bool buildChildren = true;
    std::unique_ptr<SmartComponent> browser(builder->CreateComponent(doc.mRoot, "presetbrowser", "pb", buildChildren));
    EXPECT_NE(browser, nullptr);
    EXPECT_FALSE(buildChildren);
    NewBuilder(0);
    buildChildren = true;
    browser.reset(builder->CreateComponent(doc.mRoot, "presetbrowser", "pb", buildChildren));
    EXPECT_TRUE(buildChildren);
}

TEST_F(FactoryTest, InstrumentQuirksOnlyInSlots)
{
    XmlDocument doc("<e/>", false, "e");
    struct Case
    {
        uint32_t slot;
        const char* instrument;
        const char* element;
        bool children;
    };
    const Case cases[] = {
        {1, "Mirelda V", "preset-save-popup", false}, {0, "Mirelda V", "preset-save-popup", true},
        {1, "Other", "preset-save-popup", true},      {1, "Halvern V", "browser_toolbar_preset", false},
        {0, "Halvern V", "browser_toolbar_preset", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " " + c.element + " " + std::to_string(c.slot));
        NewBuilder(c.slot);
        builder->SetInstrumentName(c.instrument);
        bool buildChildren = true;
        std::unique_ptr<SmartComponent> made(builder->CreateComponent(doc.mRoot, c.element, "t", buildChildren));
        EXPECT_NE(made, nullptr);
        EXPECT_EQ(buildChildren, c.children);
    }
}

TEST_F(FactoryTest, StandInsLoadCompleteDescriptionsAndLogOnce)
{
    LogCapture log;
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <button title="b1" x="1" y="2" w="30" h="40"><label title="in_button"/></button>
        <button title="b2"/>
        <knob title="k" image-nb="0"><label title="in_knob"/></knob>
      </components></rootnode>)")) << Error();
    EXPECT_EQ(Comp("b1")->getBounds(), juce::Rectangle<int>(1, 2, 30, 40));
    EXPECT_EQ(Comp("in_button")->getParentComponent(), Comp("b1"));
    EXPECT_EQ(Comp("in_knob"), nullptr);  // a knob builds its own children
    EXPECT_LE(log.Count("'button' is not available yet"), 1);
}

class CustomBuilder : public TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    SmartComponent* CreateCustomComponent(const XmlNode*, const std::string& elementName,
                                          const std::string& title) override
    {
        asked.push_back(elementName);
        return elementName == "mywidget" || elementName == "label" ? new SmartComponent(title + "!") : nullptr;
    }
    std::vector<std::string> asked;
};

TEST_F(FactoryTest, ProductBuildersAddElementsButCannotReplaceTableOnes)
{
    CustomBuilder custom(&macros, root.get(), 0);
    XmlDocument doc("<e/>", false, "e");
    bool children = true;
    std::unique_ptr<SmartComponent> mine(custom.CreateComponent(doc.mRoot, "mywidget", "m", children));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetName(), "m!");
    std::unique_ptr<SmartComponent> label(custom.CreateComponent(doc.mRoot, "label", "l", children));
    EXPECT_EQ(label->GetName(), "l");
    EXPECT_EQ(custom.asked, (std::vector<std::string>{"mywidget"}));
}

}  // namespace
}  // namespace BuilderTest
