// Steps read from small screens and written back: component lists, the
// focus and cond rules, bodies, zones at several GUI scales, signals, new
// screens, presets and the children a step leaves alone.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/TutoEditor/StepController.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"

namespace {

using Korvane::XmlDocument;
using Korvane::XmlNode;
using Korvane::JuceKorvaneLib::Substep;
using Korvane::JuceKorvaneLib::SubstepStyle;
using Korvane::JuceKorvaneLib::TutoZoneSelection;
using Korvane::JuceKorvaneLib::TutoEditor::StepController;
using Rect = juce::Rectangle<int>;

// Parses small screen elements, has a StepController read them, and compares both the members it
// filled and the attributes and children it writes back. StepTest holds the document in doc, and a
// step points into that tree, so the document has to stay in place for as long as its step is
// used. WriteToScreen changes the tree itself, after which Attributes and Children show the result
// as plain strings. ScaledSelection supplies a fixed scale factor, so the zone arithmetic does not
// depend on a display.
class ScaledSelection : public TutoZoneSelection
{
public:
    explicit ScaledSelection(float s) : TutoZoneSelection("Zones"), scale(s) {}
    float GetScaleFactor() const override { return scale; }
    float scale;
};

class StepTest : public ::testing::Test
{
protected:
    // Parses `<rootnode><screen .../></rootnode>` and reads its screen.
    StepController Read(const std::string& screen, TutoZoneSelection* zones = nullptr)
    {
        // Assigning doc frees the tree of the previous call, so a step from an earlier Read must
        // not be used after this.
        doc = std::make_unique<XmlDocument>("<rootnode>" + screen + "</rootnode>", false, "test");
        return StepController(0, doc->mRoot->first_node("screen"), zones);
    }
    XmlNode* Screen() const { return doc->mRoot->first_node("screen"); }
    std::string Written(StepController& step)
    {
        step.WriteToScreen(doc->document);
        return Korvane::XmlNodeToString(Screen());
    }
    // Flattens the attributes in document order with a space after each one, so a comparison also
    // pins their order: title T and cond next give "title=T cond=next ". A node without attributes
    // gives an empty string.
    static std::string Attributes(const XmlNode* node)
    {
        std::string out;
        for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
            out += std::string(a->name(), a->name_size()) + "=" + std::string(a->value(), a->value_size()) + " ";
        return out;
    }
    // Lists the direct children of one name in document order and passes over the others, so
    // bodies, zones and signals can be compared apart from their siblings.
    std::vector<std::string> Children(const char* name) const
    {
        std::vector<std::string> out;
        for (auto* n = Screen()->first_node(name); n != nullptr; n = n->next_sibling(name))
            out.push_back(Attributes(n));
        return out;
    }
    // Declared before doc, so JUCE is started before a document exists and shut down after it is
    // gone.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<XmlDocument> doc;
};

// The cond attribute decides where focus goes. Without cond it replaces the components, with a
// non-empty cond of any value it replaces the listeners, and with an empty cond it is dropped.
TEST_F(StepTest, ComponentListsFollowTheFocusAndCondRules)
{
    struct Case
    {
        const char* screen;
        std::vector<std::string> components;
        std::vector<std::string> listeners;
        const char* componentsWritten;  // null: no attribute
        const char* listenersWritten;
    };
    // Splitting keeps empty pieces and writing skips them: "a;;b" is read as a, an empty name and
    // b, and comes back as "a;b". An empty components attribute still counts as present and is
    // written back empty, while the last row has none and gets none.
    const Case cases[] = {
        {R"(<screen components="a;;b"/>)", {"a", "", "b"}, {}, "a;b", nullptr},
        {R"(<screen components=""/>)", {""}, {}, "", nullptr},
        {R"(<screen components="a" focus="b;c"/>)", {"b", "c"}, {}, "b;c", nullptr},
        {R"(<screen components="a" focus="b;c" cond="next"/>)", {"a"}, {"b", "c"}, "a", "b;c"},
        {R"(<screen components="a" focus="b;c" cond="other"/>)", {"a"}, {"b", "c"}, "a", "b;c"},
        {R"(<screen components="a" focus="b;c" cond=""/>)", {"a"}, {}, "a", nullptr},
        {R"(<screen listeners="x" focus="y" cond="next"/>)", {}, {"y"}, nullptr, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        StepController step = Read(c.screen);
        EXPECT_EQ(step.mComponents, c.components);
        EXPECT_EQ(step.mListeners, c.listeners);
        step.WriteToScreen(doc->document);
        const auto* components = Korvane::FindXmlAttribute(Screen(), "components");
        const auto* listeners = Korvane::FindXmlAttribute(Screen(), "listeners");
        // Presence is settled first because a null expectation must not reach the string
        // comparison below.
        ASSERT_EQ(components != nullptr, c.componentsWritten != nullptr);
        if (components != nullptr) {
            EXPECT_EQ(std::string(components->value()), c.componentsWritten);
        }
        ASSERT_EQ(listeners != nullptr, c.listenersWritten != nullptr);
        if (listeners != nullptr) {
            EXPECT_EQ(std::string(listeners->value()), c.listenersWritten);
        }
        // Reading has folded focus into one of the two lists or dropped it, so writing has to
        // remove the attribute in every row.
        EXPECT_EQ(Korvane::FindXmlAttribute(Screen(), "focus"), nullptr);
    }
}

// Of the six body elements two survive: the header with a text and the image with a path. An image
// without a path, a style in the wrong case, a missing style and a tips entry without text are
// skipped without an error.
TEST_F(StepTest, TheScreenTextBecomesTheFirstBodyAndBodiesKeepOnlyKnownStyles)
{
    StepController step = Read(R"(<screen title="T" text="Hello" cond="next">)"
                               R"(<tooltip id="1" text="tip"/>)"
                               R"(<body style="header" text="Head" hide="1"/>)"
                               R"(<body style="image" path="img.png"/>)"
                               R"(<body style="image" text="no path"/>)"
                               R"(<body style="Header" text="wrong case"/>)"
                               R"(<body text="no style"/>)"
                               R"(<body style="tips"/>)"
                               R"(</screen>)");
    // An image keeps its path in the same text member that holds the words of the other styles.
    const std::vector<std::pair<std::string, SubstepStyle>> expected{
        {"Hello", SubstepStyle::body}, {"Head", SubstepStyle::header}, {"img.png", SubstepStyle::image}};
    ASSERT_EQ(step.mSubsteps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(step.mSubsteps[i].text, expected[i].first);
        EXPECT_EQ(step.mSubsteps[i].style, expected[i].second);
    }
    EXPECT_EQ(step.mTitle, "T");
    // Checked before anything is written: reading alone already takes the text off the screen. If
    // it stayed beside the new body, the next read would add Hello a second time.
    EXPECT_EQ(Korvane::FindXmlAttribute(Screen(), "text"), nullptr);

    step.WriteToScreen(doc->document);
    // The hide attribute is gone and style now comes last, so a written body carries just its text
    // or path and its style. The tooltip below keeps all it had.
    EXPECT_EQ(Children("body"), (std::vector<std::string>{"text=Hello style=body ", "text=Head style=header ",
                                                          "path=img.png style=image "}));
    EXPECT_EQ(Children("tooltip"), std::vector<std::string>{"id=1 text=tip "});
    EXPECT_EQ(Attributes(Screen()), "title=T cond=next ");
}

// Reading multiplies by the scale factor and writing divides by it, with whole pixels on both
// sides, so a round trip may shift a value by one.
TEST_F(StepTest, ZonesAreScaledOnReadingAndUnscaledOnWriting)
{
    struct Case
    {
        float scale;
        const char* zone;
        Rect scaled;
        const char* written;
    };
    // At 1.5 the left edge 11 becomes 16.5 and lands on 16, and the right edge 41 becomes 61.5 and
    // lands on 62, hence the width 46 and not 45. Writing cuts the fraction: 16 / 1.5 gives 10 and
    // 46 / 1.5 gives 30. An offset-y is written along with a parent, as 0 if none was read, and is
    // dropped without one.
    const Case cases[] = {
        {1.0f, R"(<zone x="11" y="20" w="30" h="40" id="2"/>)", {11, 20, 30, 40}, "x=11 y=20 w=30 h=40 id=2 "},
        {1.5f, R"(<zone x="11" y="20" w="30" h="40"/>)", {16, 30, 46, 60}, "x=10 y=20 w=30 h=40 id= "},
        {1.0f, R"(<zone x="12.7" y=" 5" w="+3" h="4"/>)", {12, 5, 3, 4}, "x=12 y=5 w=3 h=4 id= "},
        {1.0f, R"(<zone x="1" y="2" w="3" h="4" parent="Main Viewport"/>)", {1, 2, 3, 4},
         "x=1 y=2 w=3 h=4 id= parent=Main Viewport offset-y=0 "},
        {1.0f, R"(<zone x="1" y="2" w="3" h="4" parent="P" offset-y="-7"/>)", {1, 2, 3, 4},
         "x=1 y=2 w=3 h=4 id= parent=P offset-y=-7 "},
        {1.0f, R"(<zone x="1" y="2" w="3" h="4" offset-y="9"/>)", {1, 2, 3, 4}, "x=1 y=2 w=3 h=4 id= "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Made before the step that receives its address, so it outlives that step.
        ScaledSelection zones(c.scale);
        StepController step = Read(std::string("<screen>") + c.zone + R"(<zone x="1" y="2" w="3"/></screen>)", &zones);
        ASSERT_EQ(step.mZones.size(), 1u) << "a zone lacking h is skipped";
        EXPECT_EQ(step.mZones[0].scaledRect, c.scaled);
        step.WriteToScreen(doc->document);
        EXPECT_EQ(Children("zone"), std::vector<std::string>{c.written});
    }
    // A missing attribute skips the zone, but one that is empty, not a number or too large for an
    // int throws, and so does a bad offset-y. The exception leaves the constructor, so no
    // half-read step comes into being.
    for (const char* bad : {R"(<zone x="" y="1" w="1" h="1"/>)", R"(<zone x="abc" y="1" w="1" h="1"/>)",
                            R"(<zone x="99999999999" y="1" w="1" h="1"/>)",
                            R"(<zone x="1" y="1" w="1" h="1" parent="P" offset-y="z"/>)"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(Read(std::string("<screen>") + bad + "</screen>"));
    }
}

// The map is keyed by destination, so the later SwitchOff for A replaces its SwitchOn. An unknown
// slot such as Toggle and a signal without dest are left out, while an empty slot is a valid
// choice.
TEST_F(StepTest, SignalsAreKeptOnePerDestinationAndWrittenWithValueOne)
{
    StepController step = Read(R"(<screen>)"
                               R"(<signal dest="B" slot="SwitchOn" value="0"/>)"
                               R"(<signal dest="A" slot="SwitchOn" value="0"/>)"
                               R"(<signal dest="A" slot="SwitchOff" value="0"/>)"
                               R"(<signal dest="C" slot=""/>)"
                               R"(<signal dest="D" slot="Toggle"/>)"
                               R"(<signal slot="SwitchOn"/>)"
                               R"(</screen>)");
    // The numbers stand for the slots: 0 is SwitchOn, 1 is SwitchOff and 2 is the empty slot.
    EXPECT_EQ(step.mSignals, (std::map<std::string, int>{{"A", 1}, {"B", 0}, {"C", 2}}));
    step.WriteToScreen(doc->document);
    // The order is that of the map's keys, so A comes before B although B was read first. The
    // value read, 0 here, is not kept.
    EXPECT_EQ(Children("signal"), (std::vector<std::string>{"dest=A slot=SwitchOff value=1 ",
                                                            "dest=B slot=SwitchOn value=1 ",
                                                            "dest=C slot= value=1 "}));
}

// Without a screen to read, the step creates its own node in the given document, and the caller
// has to link it below the root.
TEST_F(StepTest, ANewScreenAndPresetsWriteOnlyWhatTheyHold)
{
    doc = std::make_unique<XmlDocument>("<rootnode/>", false, "test");
    StepController step(4, doc->document, nullptr);
    EXPECT_EQ(step.mTitle, "No Title");
    EXPECT_EQ(Attributes(step.mScreen), "cond=next components= title=No Title ");
    step.WriteToScreen(doc->document);
    EXPECT_EQ(Attributes(step.mScreen), "cond=next components= title=No Title ");
    EXPECT_EQ(step.mScreen->first_node(), nullptr);
    EXPECT_EQ(doc->mRoot->first_node(), nullptr) << "the new screen is not linked";

    struct Case
    {
        const char* screen;
        const char* preset;
        const char* attributes;
    };
    // An empty preset adds no attribute, but it blanks an existing one instead of removing it. An
    // existing attribute keeps its place in the order and a new one goes to the end.
    const Case cases[] = {
        {R"(<screen title="t"/>)", "", "title=t "},
        {R"(<screen title="t" preset="old"/>)", "", "title=t preset= "},
        {R"(<screen title="t"/>)", "Tuto\\intro_Step3", "title=t preset=Tuto\\intro_Step3 "},
        {R"(<screen preset="old" title="t"/>)", "new", "preset=new title=t "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // Read replaces doc here, so the step made at the top of the test must not be touched from
        // this point on.
        StepController read = Read(c.screen);
        read.SetPreset(c.preset, doc->document);
        EXPECT_EQ(read.mPreset, c.preset);
        EXPECT_EQ(Attributes(Screen()), c.attributes);
    }
}

// The standard leaves a moved-from string in an unspecified state, so the empty source checked
// below is a promise of the step's own move and not of its members.
TEST_F(StepTest, AMovedStepTakesEveryMemberAndLeavesTheSourceEmpty)
{
    StepController step = Read(R"(<screen title="T" components="a" preset="p"><body style="body" text="x"/>)"
                               R"(<zone x="1" y="2" w="3" h="4"/></screen>)");
    // Read passes 0 as the id, so another value is needed to show that the id travels too.
    step.mId = 3;
    StepController moved(std::move(step));
    EXPECT_EQ(moved.mId, 3);
    EXPECT_EQ(moved.mScreen, Screen());
    EXPECT_EQ(moved.mTitle, "T");
    EXPECT_EQ(moved.mZones.size(), 1u);
    EXPECT_EQ(step.mScreen, nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(step.mComponents.empty());
    EXPECT_TRUE(step.mSubsteps.empty());
    EXPECT_TRUE(step.mZones.empty());
    EXPECT_TRUE(step.mTitle.empty());
    EXPECT_TRUE(step.mPreset.empty());
}

}  // namespace
