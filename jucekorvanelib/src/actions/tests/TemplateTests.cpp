// Component templates run through the builder: parameters, defaults,
// inheritance, nested instances and their errors.
#include "ActionTestSupport.h"

namespace ActionTest {
namespace {

using TemplateTest = ActionFixture;

// A description (syntax version 2) with constants, templates and components.
std::string Gui(const std::string& templates, const std::string& components, const std::string& constants = {})
{
    // The fragments are pasted in unescaped, so each must be well-formed XML by itself; an empty
    // one leaves an empty element. There is no slot for predefined styles, so a test that needs
    // them writes its own description.
    return "<rootnode syntax_version=\"2\"><constants>" + constants + "</constants><templates>" + templates +
           "</templates><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">" + components +
           "</components></rootnode>";
}

// Covers three kinds of parameter: kx has no default and must be given, label has none but may be
// left out because it is a string, and kw falls back to 20. The title pastes the label in as text,
// while x and w name the numeric parameters directly.
const std::string kKnob = R"(<template id="knob">
    <attribute type="double" name="kx"/>
    <attribute type="string" name="label"/>
    <attribute type="double" name="kw" default="20"/>
    <label title="knob_${label}" x="kx" y="0" w="kw" h="10"/>
  </template>)";

TEST_F(TemplateTest, Errors)
{
    struct Case
    {
        // Goes inside the templates element; a case with no components shows that the definition
        // alone is enough to make the build fail.
        std::string templates;
        std::string components;
        // Filled by one case only, where a constant and a template parameter are both called kx.
        std::string constants;
        // Compared as a whole with the builder's message, so a change of wording or quoting in the
        // library breaks the case.
        std::string expected;
    };
    const Case cases[] = {
        {kKnob, R"(<template:knob label="a"/>)", "", "template:: attribute kx must be defined or have a default value"},
        {kKnob, R"(<template:knob kx="1" label="a" unused=""/>)", "", "template:: attribute has no value"},
        {kKnob, R"(<template:knob kx="1" label="a"/>)", R"(<double name="kx" value="3"/>)",
         "template:: attribute kx is already defined in the map, probably declared twice in the definition node"},
        {R"(<template id="twice"><attribute type="double" name="v" default="1"/><attribute type="double" name="v" default="2"/></template>)",
         R"(<template:twice/>)", "",
         "template:: attribute v is already defined in the map, probably declared twice in the definition node"},
        {R"(<template id="bad"><attribute type="int" name="v"/></template>)", "", "",
         "<attribute>: type int is not supported. Supported types: 'double', 'string', 'color'"},
        {R"(<template id="bad"><attribute type="string" name="predefined-style"/></template>)", "", "",
         "Template: attribute name 'predefined-style' is not allowed."},
        {R"(<template><attribute type="string" name="v"/></template>)", "", "", "Attribute (id) required not defined"},
        {R"(<template id="t"><attribute name="v"/></template>)", "", "", "Attribute (type) required not defined"},
        {R"(<template id="big:knob"/>)", "", "", "template: trying to inherit from undefined template \"knob\""},
        {kKnob + R"(<template id="big:knob"><label title="x"/></template>)", "", "",
         "Template: defining extra XML nodes is not supported when inheriting from a base template."},
        {R"(<style/>)", "", "", "templates can only have template children"},
        {"", R"(<template:none/>)", "", "template: invalid id: 'none' not found in the component template map"},
        // A template that instantiates itself, directly or through another.
        {R"(<template id="loop"><template:loop/></template>)", R"(<template:loop/>)", "",
         "template: 'loop' instantiates itself: loop -> loop"},
        {R"(<template id="a"><template:b/></template><template id="b"><template:a/></template>)", R"(<template:a/>)",
         "", "template: 'a' instantiates itself: a -> b -> a"},
    };
    for (const Case& c : cases) {
        // All cases share one loop, so the trace is what tells which one failed.
        SCOPED_TRACE(c.templates + " | " + c.components);
        // A new builder for each case keeps constants, templates or a message left by a failed
        // build out of the next one.
        NewBuilder();
        // EXPECT rather than ASSERT, so one failing case does not hide the results of those after
        // it.
        EXPECT_FALSE(Build(Gui(c.templates, c.components, c.constants)));
        EXPECT_EQ(Message(), c.expected);
    }
}

TEST_F(TemplateTest, InstancesDefaultsStylesAndInheritance)
{
    // Must exist before the build: the unknown inherited attribute does not fail it and shows up
    // only in the log.
    LogCapture log;
    // Adds to knob a template that inherits from it, a second definition with the same id, and one
    // with an index parameter.
    const std::string templates = kKnob +
                                  R"(<template id="big:knob" kw="50" label="big" colour="red"/>
                                     <template id="knob"><label title="second_definition" x="0" y="0" w="1" h="1"/></template>
                                     <template id="idx"><attribute type="index" name="n"/>
                                       <label title="item_${n}" x="n" y="0" w="10" h="10"/></template>)";
    ASSERT_TRUE(Build("<rootnode syntax_version=\"2\"><predefined-styles><predefined-style title=\"st\" kx=\"1\" "
                      "label=\"styled\"/></predefined-styles><templates>" +
                      templates + R"(</templates><components x="0" y="0" w="1000" h="600">
                        <template:knob kx="5" label="plain"/>
                        <template:knob predefined-style="st" kx="2"/>
                        <template:big kx="7"/>
                        <template:idx n="3.7"/>
                        <template:knob kx="9"/>
                      </components></rootnode>)"))
        << Error();
    // ASSERT stops the test here when the component is missing, as the next line dereferences the
    // pointer.
    ASSERT_NE(Comp("knob_plain"), nullptr);
    // x is the given kx of 5, the width is the default kw of 20, and y and height are fixed in the
    // template.
    EXPECT_EQ(Comp("knob_plain")->getBounds(), juce::Rectangle<int>(5, 0, 20, 10));
    // The instance's own value wins over its style's.
    ASSERT_NE(Comp("knob_styled"), nullptr);
    // The style offers kx 1 and the instance kx 2. The label comes from the style alone, which is
    // how the component got the title knob_styled.
    EXPECT_EQ(Comp("knob_styled")->getX(), 2);
    // The inheriting template changes defaults only; an unknown one is logged.
    ASSERT_NE(Comp("knob_big"), nullptr);
    // x is the instance's kx of 7; the width of 50 replaces the base default of 20, and the title
    // uses the inherited template's own label default.
    EXPECT_EQ(Comp("knob_big")->getBounds(), juce::Rectangle<int>(7, 0, 50, 10));
    EXPECT_TRUE(log.Contains("Inherited template defines an attribute \"colour\" but this attribute is not defined "
                             "in the base template."));
    // The first definition of an id is kept.
    EXPECT_EQ(Comp("second_definition"), nullptr);
    // An index is truncated and published as a number and a text.
    ASSERT_NE(Comp("item_3"), nullptr);
    // 3.7 becomes 3 both in the title, through the text, and in x, through the number.
    EXPECT_EQ(Comp("item_3")->getX(), 3);
    // A string parameter without a value is the empty text.
    EXPECT_NE(Comp("knob_"), nullptr);
    // The parameters are gone after the instances.
    const auto& shared = builder->GetShared();
    // Numbers and strings live in separate maps, so each kind is checked in its own: kx is a
    // double and label a string.
    EXPECT_EQ(shared.mNumericConstants.count("kx"), 0u);
    EXPECT_EQ(shared.mStringConstants.count("label"), 0u);
    EXPECT_TRUE(shared.mTemplates.empty());
}

TEST_F(TemplateTest, NestedInstancesShadowAndRestore)
{
    // The inner template uses s without declaring it and so relies on the value of the enclosing
    // instance. Both declare v, and the outer label stands after the nested instance so that it
    // reads v once the inner one is finished.
    const std::string templates = R"(
      <template id="inner"><attribute type="double" name="v"/>
        <label title="inner_${s}" x="v" y="0" w="10" h="10"/></template>
      <template id="outer"><attribute type="double" name="v"/><attribute type="string" name="s"/>
        <template:inner v="v + 100"/>
        <label title="outer_${s}" x="v" y="0" w="10" h="10"/></template>)";
    ASSERT_TRUE(Build(Gui(templates, R"(<template:outer v="4" s="one"/>)"))) << Error();
    ASSERT_NE(Comp("inner_one"), nullptr);
    // The expression is worked out with the outer v: 4 + 100 = 104.
    EXPECT_EQ(Comp("inner_one")->getX(), 104);
    // After the nested instance the outer value is back.
    ASSERT_NE(Comp("outer_one"), nullptr);
    EXPECT_EQ(Comp("outer_one")->getX(), 4);
    // Restoring the outer value must not leave it behind once the outermost instance has ended.
    EXPECT_EQ(builder->GetShared().mNumericConstants.count("v"), 0u);
}

TEST_F(TemplateTest, IncludedFilesBringTheirTemplatesAndActions)
{
    // Written before the first build, since the description refers to it by file name. The file
    // has its own templates, components and actions, so one include exercises all three.
    folder->Write("inc.xml", R"(<rootnode syntax_version="2"><templates>
        <template id="cell"><attribute type="string" name="n"/><label title="cell_${n}" x="0" y="0" w="10" h="10"/></template>
      </templates><components><template:cell n="a"/></components>
      <actions><layout title="inc_layout" component="cell_a"/></actions></rootnode>)");
    const std::string include = R"(<xmlfile_component title="inc" filename="inc.xml"/>)";
    // The including description defines no template itself, so cell can only come from the file.
    ASSERT_TRUE(Build(Gui("", include))) << Error();
    EXPECT_NE(Comp("cell_a"), nullptr);
    // The action of the included file ends up among the listeners of the including builder.
    EXPECT_NE(builder->GetShared().mComponentListeners.count("inc_layout"), 0u);

    // The include's templates are gone once its components exist.
    NewBuilder();
    // The same include comes first and then a direct use of its template, so the failure comes
    // from the second component.
    EXPECT_FALSE(Build(Gui("", include + R"(<template:cell n="b"/>)")));
    EXPECT_EQ(Message(), "template: invalid id: 'cell' not found in the component template map");
}

}  // namespace
}  // namespace ActionTest
