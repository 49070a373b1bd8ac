// Expansion of control elements: replacement, loops, conditions, "with"
// blocks, messages, template parameter constants; the titled node search.
#include <memory>

#include "BuilderTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ComponentTemplate.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"

namespace BuilderTest {
namespace {

class ControlNodeTest : public ::testing::Test
{
protected:
    // Parses the element text; the document lives as long as the test.
    const XmlNode* Parse(const std::string& text)
    {
        docs.push_back(std::make_unique<XmlDocument>(text, false, "test"));
        return docs.back()->mRoot;
    }
    // The titles (resolved) of the elements the expansion hands over.
    std::vector<std::string> Expand(const std::string& text, int flags = 0, const std::string& filter = {})
    {
        std::vector<std::string> out;
        ParseMacroNode(
            Parse(text), shared, filter,
            [&](const XmlNode* n) {
                const XmlAttribute* t = n->first_attribute("title");
                // The title is resolved inside the callback because loop and <with> constants
                // exist just while the expansion runs; afterwards ${k} would have no value.
                out.push_back(NodeNameOf(n) + ":" +
                              (t ? shared.ResolveText(t->value(), shared.mStringConstants) : std::string()));
            },
            flags);
        return out;
    }
    // Switches shared to constants stored under their bare name, as the loop tests need: they look
    // for "k", not "${k}". Call it before the first constant is declared, since the key differs
    // between the two modes.
    void UseReferences()
    {
        shared.mSyntaxVersion = 2;
        shared.mUseConstantReferences = true;
    }
    // Owns the documents behind the nodes that Parse returns. The unique_ptr keeps a document at
    // its address while the vector grows.
    std::vector<std::unique_ptr<XmlDocument>> docs;
    SShared shared;
};

// Writes the maps as text, one pair of braces per entry, such as {i=1,j=10,}. Pairs come in the
// map's own order, so a stands before i in the expected text although i belongs to the outer
// element.
std::string Aliases(const std::vector<AliasMapEntry>& entries)
{
    std::string out;
    for (const AliasMapEntry& e : entries) {
        out += "{";
        for (const auto& [k, v] : e.aliases)
            out += k + "=" + v + ",";
        out += "}";
    }
    return out;
}

// Publishing a template parameter over an existing constant: an error at the
// top level, a shadow restored afterwards inside a template body.
TEST_F(ControlNodeTest, TemplateConstantsShadowOnlyInsideABody)
{
    struct Case
    {
        bool references;
        // Where the string constant p is stored: under "${p}" without references, under "p" with
        // them. The setters below take the bare name in both modes.
        std::string stringKey;
    };
    for (const Case& k : std::vector<Case>{{false, "${p}"}, {true, "p"}})
    {
        SCOPED_TRACE(k.stringKey);
        // A fresh state for each mode, so that neither the constants nor mInTemplate carry over
        // from the first pass to the second.
        SShared local;
        local.mUseConstantReferences = k.references;
        local.mNumericConstants["p"] = 1.0;
        local.mStringConstants[k.stringKey] = "old";
        local.mColourConstants["p"] = 0xff000001u;

        // mInTemplate has not been set yet, so this is the top level. The calls must throw without
        // leaving a shadow record behind.
        TemplateInstance top(local);
        EXPECT_THROW(SetTemplateNumericConstant(top, "p", 2.0), Korvane::CException);
        EXPECT_THROW(SetTemplateStringConstant(top, "p", "new"), Korvane::CException);
        EXPECT_THROW(SetTemplateColourConstant(top, "p", 0xff000002u), Korvane::CException);
        EXPECT_TRUE(top.shadows.empty());

        // From here the same three calls that threw above replace the values and record the old
        // ones.
        local.mInTemplate = true;
        TemplateInstance nested(local);
        SetTemplateNumericConstant(nested, "p", 2.0);
        SetTemplateStringConstant(nested, "p", "new");
        SetTemplateColourConstant(nested, "p", 0xff000002u);
        SetTemplateNumericConstant(nested, "q", 3.0);  // nothing to shadow
        // Four calls but three records: q had no earlier value to put back.
        ASSERT_EQ(nested.shadows.size(), 3u);
        EXPECT_EQ(local.mStringConstants[k.stringKey], "new");
        EXPECT_EQ(local.mColourConstants["p"], 0xff000002u);

        // Removing the string first means the restore has to create the entry again, not just
        // overwrite it.
        RemoveTemplateStringConstant(local, "p");
        EXPECT_EQ(local.mStringConstants.count(k.stringKey), 0u);
        for (const ShadowedConstant& record : nested.shadows)
            RestoreShadowedConstant(local, record);
        EXPECT_DOUBLE_EQ(local.mNumericConstants["p"], 1.0);
        EXPECT_EQ(local.mStringConstants[k.stringKey], "old");
        EXPECT_EQ(local.mColourConstants["p"], 0xff000001u);
    }
}

TEST_F(ControlNodeTest, ReplaceRanges)
{
    struct Case
    {
        const char* replace;
        std::string expected;
    };
    // Both ends belong to the range, and a start above the end counts down. Letters ignore case
    // for the direction and keep the case of the start, so C to a gives C, B, A. src2 has no end
    // of its own and moves along with src: 10, 11, 12. Items add up, so for i=1 the first entry
    // holds a and the second holds a and b.
    const Case cases[] = {
        {R"(<replace src="i" from="1" to="3"/>)", "{i=1,}{i=2,}{i=3,}"},
        {R"(<replace src="i" from="3" to="1"/>)", "{i=3,}{i=2,}{i=1,}"},
        {R"(<replace src="i" from="a" to="c"/>)", "{i=a,}{i=b,}{i=c,}"},
        {R"(<replace src="i" from="C" to="a"/>)", "{i=C,}{i=B,}{i=A,}"},
        {R"(<replace src="i" from="1" to="3" src2="j" from2="10"/>)", "{i=1,j=10,}{i=2,j=11,}{i=3,j=12,}"},
        {R"(<replace src="i" from="1" to="3" src2="j" from2="x"/>)", "{i=1,j=x,}{i=2,j=y,}{i=3,j=z,}"},
        {R"(<replace src="i" from="1" to="2"><item src="a" dest="${i}x"/><item src="b" dest="y"/></replace>)",
         "{a=1x,i=1,}{a=1x,b=y,i=1,}{a=2x,i=2,}{a=2x,b=y,i=2,}"},
    };
    UseReferences();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace);
        EXPECT_EQ(Aliases(ReplaceNodeGetListOfAliasMap(Parse(std::string("<e>") + c.replace + "</e>"), shared)),
                  c.expected);
    }
}

TEST_F(ControlNodeTest, ReplaceErrorsAndGroups)
{
    // Four values starting at x would be x, y, z and one more letter, which does not exist.
    EXPECT_EQ(ErrorOf([&] {
                  ReplaceNodeGetListOfAliasMap(Parse(R"(<e><replace src="i" from="1" to="4" src2="j" from2="x"/></e>)"),
                                               shared);
              }),
              "Can't use letters in array node because it would go after Z.");
    const auto entries = ReplaceNodeGetListOfAliasMap(
        Parse(R"(<e><keep/><group><replace src="i" from="1" to="3"/></group><group><replace src="j" from="1" to="3"/>
                 </group></e>)"),
        shared);
    // <keep/> gives one entry without aliases and each group gives three, one after the other and
    // not combined: 1 + 3 + 3 = 7.
    EXPECT_EQ(entries.size(), 7u);
    EXPECT_TRUE(entries[0].aliases.empty());
    // A plain child before the groups was accepted above; the same after a group is refused.
    EXPECT_EQ(ErrorOf([&] {
                  ReplaceNodeGetListOfAliasMap(Parse(R"(<e><group><replace src="i" from="1" to="3"/></group><late/></e>)"),
                                               shared);
              }),
              "Group failed in e: as soon as there is a group, we cant have different children - move it to a group "
              "wihtout replace");
}

TEST_F(ControlNodeTest, ArraysAssignDeclaredConstants)
{
    UseReferences();
    // An <array> assigns constants that exist already, so N is declared first. Q below is not
    // declared and is refused.
    shared.mStringConstants["N"] = "";
    EXPECT_EQ(Expand(R"(<c><array><replace src="N" from="1" to="2"/><label title="k${N}"/></array></c>)",
                     kMacroNumericValues),
              (std::vector<std::string>{"label:k1", "label:k2"}));
    // N keeps the value of the last pass, 2, whereas the constant of a <for> is gone after its
    // loop.
    EXPECT_EQ(shared.mNumericConstants.at("N"), 2.0);
    EXPECT_EQ(ErrorOf([&] { Expand(R"(<c><array><replace src="Q" from="1" to="2"/><x/></array></c>)"); }),
              "Constant Q has not been defined in string constants");
    EXPECT_EQ(ErrorOf([&] { Expand(R"(<c><replace src="N" from="1" to="2"/><for src="k" from="1" to="2"/></c>)"); }),
              "Can't mix <for> and <replace> inside the same node");
    // N is declared and the range is valid, so the flag alone causes this refusal.
    EXPECT_EQ(ErrorOf([&] { Expand(R"(<c><replace src="N" from="1" to="2"/></c>)", kMacroNoReplacement); }),
              "<array> and <replace> nodes are not supported in this context. Use <for> instead.");
}

TEST_F(ControlNodeTest, Loops)
{
    UseReferences();
    struct Case
    {
        const char* loop;
        std::vector<std::string> expected;
    };
    // inc stays positive when counting down: 5 to 1 by 2 gives 5, 3, 1. With inclusive="0" the end
    // value is left out. The index counts from 1, hence x1, y2, z3. A second src advances together
    // with the first and gives two elements, 1p and 2q, while a loop inside a loop gives 2 x 2 =
    // 4.
    const Case cases[] = {
        {R"(<for src="k" from="1" to="3"><x title="${k}"/></for>)", {"x:1", "x:2", "x:3"}},
        {R"(<for src="k" from="1" to="3" inclusive="0"><x title="${k}"/></for>)", {"x:1", "x:2"}},
        {R"(<for src="k" from="5" to="1" inc="2"><x title="${k}"/></for>)", {"x:5", "x:3", "x:1"}},
        {R"(<for src="k" in="a,b,c"><x title="${k}"/></for>)", {"x:a", "x:b", "x:c"}},
        {R"(<for src="k" from="a" to="C"><x title="${k}"/></for>)", {"x:a", "x:b", "x:c"}},
        {R"(<for src="k" in="x,y,z" index="n"><x title="${k}${n}"/></for>)", {"x:x1", "x:y2", "x:z3"}},
        {R"(<for src="k" from="1" to="2" src2="m" in2="p,q"><x title="${k}${m}"/></for>)", {"x:1p", "x:2q"}},
        {R"(<for src="k" from="1" to="2"><for src="m" from="1" to="2"><x title="${k}${m}"/></for></for>)",
         {"x:11", "x:12", "x:21", "x:22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        EXPECT_EQ(Expand(std::string("<c>") + c.loop + "</c>", kMacroNumericValues), c.expected);
        // A loop takes its constants away again, from both maps. One left behind would make the
        // next case fail, because a <for> refuses a name that is already a string constant.
        for (const char* name : {"k", "m", "n"}) {
            EXPECT_EQ(shared.mStringConstants.count(name), 0u) << name;
            EXPECT_EQ(shared.mNumericConstants.count(name), 0u) << name;
        }
    }
}

TEST_F(ControlNodeTest, LoopInputsThatCannotEndAreRefused)
{
    struct Case
    {
        const char* loop;
        std::string expected;
    };
    // The end must be hit exactly. From 1 by 2 the values are 1, 3, 5, which step over 4; a and z
    // are 25 letters apart, no multiple of 3; y and b are 23 apart, no multiple of 4. The counts
    // of several sources must match too: 3 values for k, 2 for m.
    const Case cases[] = {
        {R"(<for src="k" from="1" to="3" inc="0"/>)", "<for>: src needs a positive 'inc' (got 0)."},
        {R"(<for src="k" from="1" to="3" inc="-1"/>)", "<for>: src needs a positive 'inc' (got -1)."},
        {R"(<for src="k" from="1" to="4" inc="2"/>)", "<for>: src: the step 2 does not reach '4' from '1'."},
        {R"(<for src="k" from="a" to="z" inc="3"/>)", "<for>: src: the step 3 does not reach 'z' from 'a'."},
        {R"(<for src="k" from="y" to="b" inc="4"/>)", "<for>: src: the step 4 does not reach 'b' from 'y'."},
        {R"(<for src="k" in=",,"/>)", "<for>: src: 'in' gives no value."},
        {R"(<for src="k" from="1"/>)", "<for>: src needs 'from' and 'to', or 'in'."},
        {R"(<for src="k" in="a" from="1" to="2"/>)", "<for>: src can't have both 'in' and 'from'/'to' for the same src."},
        {R"(<for src="k" from="1" to="3" src2="m" in2="x,y"/>)",
         "<for>: All src must have the same number of values (2 values for m conflicts with 3 for previous srcs."},
        {R"(<for from="1" to="3"/>)", "<for>: requires at least one src."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        EXPECT_EQ(ErrorOf([&] { Expand(std::string("<c>") + c.loop + "</c>"); }), c.expected);
    }
    // Declared after the table has run, since the cases above use k as their loop name and would
    // meet this error instead.
    shared.mStringConstants["k"] = "taken";
    EXPECT_EQ(ErrorOf([&] { Expand(R"(<c><for src="k" from="1" to="2"/></c>)"); }), "String constant k already exists !");
}

TEST_F(ControlNodeTest, Conditions)
{
    shared.mNumericConstants = {{"ONE", 1}, {"TWO", 2}, {"ZERO", 0}};
    struct Case
    {
        const char* children;
        std::vector<std::string> expected;
    };
    // A plain condition holds for 1 and not for 2; positive_or_negative="true" lets 2 hold as
    // well. 0.9 does not count as 1. The first branch that holds ends the chain, so a second true
    // condition hands over nothing. An <attribute> between <if> and <else> does not break the
    // chain, and a <message> is not handed over.
    const Case cases[] = {
        {R"(<if constant="ZERO"><a/></if><elseif constant="ONE"><b/></elseif><else><c/></else>)", {"b:"}},
        {R"(<if constant="ONE"><a/></if><elseif constant="ONE"><b/></elseif><else><c/></else>)", {"a:"}},
        {R"(<if constant="ZERO"><a/></if><attribute/><else><c/></else>)", {"c:"}},
        {R"(<if constant="TWO"><a/></if>)", {}},
        {R"(<if constant="TWO" positive_or_negative="true"><a/></if>)", {"a:"}},
        {R"(<if constant="TWO" positive_or_negative="false"><a/></if>)", {}},
        {R"(<if constant="0.9"><a/></if><x/>)", {"x:"}},
        {R"(<message title="m" text="ONE" eval=""/><x/>)", {"x:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        EXPECT_EQ(Expand(std::string("<c>") + c.children + "</c>"), c.expected);
    }
    // Uses Case again, with the message as the single entry of expected. An <else> closes the
    // chain, so a second one is refused, as is an <elseif> after an ordinary element.
    const Case errors[] = {
        {R"(<else/>)", {"<else> node is only accepted after a <if> or <elseif>."}},
        {R"(<x/><elseif constant="ONE"/>)", {"<elseif> node is only accepted after a <if> or <elseif>."}},
        {R"(<if constant="ONE"/><else/><else/>)", {"<else> node is only accepted after a <if> or <elseif>."}},
        {R"(<if/>)", {"if: Attribute (constant) required not defined"}},
        {R"(<if constant="ONE" positive_or_negative="yes"/>)",
         {"Invalid argument for attribute positive_or_negative in node if: required one of 0, false, 1, true "
          "instead of : yes"}},
        {R"(<template:knob title="t"/>)", {"template: invalid id: 'knob' not found in the component template map"}},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.children);
        EXPECT_EQ(ErrorOf([&] { Expand(std::string("<c>") + c.children + "</c>"); }), c.expected.front());
    }
    // With nothing after the colon there is no id to look up, so the element reaches the callback,
    // while the unknown id knob above is an error. The second colon in the result is the separator
    // Expand adds.
    EXPECT_EQ(Expand("<c><template: title='t'/></c>"), (std::vector<std::string>{"template::t"}));
}

TEST_F(ControlNodeTest, WithBlocksAndFilters)
{
    UseReferences();
    // A double appears in text without its fraction: 2.7 becomes 2.
    EXPECT_EQ(Expand(R"(<c><with src="A" double="2.7" src3="skipped" string3="s"><x title="${A}"/></with></c>)"),
              (std::vector<std::string>{"x:2"}));
    // The constants of a <with> end with its block, like those of a loop.
    EXPECT_EQ(shared.mStringConstants.count("A"), 0u);
    EXPECT_EQ(shared.mNumericConstants.count("A"), 0u);
    EXPECT_EQ(shared.mStringConstants.count("skipped"), 0u);
    // An existing constant is not shadowed by <with>; the block is refused.
    shared.mStringConstants["A"] = "x";
    EXPECT_EQ(ErrorOf([&] { Expand(R"(<c><with src="A" string="y"/></c>)"); }), "String constant A already exists !");
    EXPECT_EQ(ErrorOf([&] { Expand(R"(<c><with src="B"/></c>)"); }), "<with>: src needs string or double or color.");
    EXPECT_EQ(ErrorOf([&] { Expand(R"(<c><with src="B" double="1" color="FF000000"/></c>)"); }),
              "<with>: src can't have both double and color.");
    // The filter drops <other/>, yet the <for> is still expanded although its name does not match.
    // The order is pass by pass, hence a, b, a, b.
    EXPECT_EQ(Expand(R"(<c><for src="k" from="1" to="2"><controller title="a"/><other/><controller title="b"/></for></c>)",
                     0, "controller"),
              (std::vector<std::string>{"controller:a", "controller:b", "controller:a", "controller:b"}));
}

TEST_F(ControlNodeTest, TitledNodeSearch)
{
    UseReferences();
    TempFolder folder;
    // The titles in the loops hold placeholders, so knob_5 stands nowhere in the text; the search
    // has to run the loop to find it.
    folder.Write("main.xml", R"(<rootnode><components>
        <for src="i" from="1" to="8"><knob title="knob_${i}"/></for>
        <for src="k" in="a,b,c"><row title="row_${k}"/></for>
        <xmlfile_component title="inc" filename="inc.xml"/>
      </components>
      <predefined-styles><predefined-style title="big:base"/></predefined-styles></rootnode>)");
    folder.Write("inc.xml", R"(<rootnode><components><label title="included"/>
        <xmlfile_component title="deeper" filename="deep.xml"/></components></rootnode>)");
    folder.Write("deep.xml", R"(<rootnode><components><label title="deepest"/></components></rootnode>)");
    const std::string base = folder.Path() + "/";
    std::unique_ptr<XmlDocument> holder;
    auto r = FindTitledNodeInGuiFiles(base, "main.xml", "knob_5", "components", holder, shared, false, true);
    ASSERT_NE(r.node, nullptr);
    EXPECT_EQ(r.fileName, "main.xml");
    // The node is shared by the eight passes, so the values of the matching pass are returned
    // beside it.
    EXPECT_EQ(r.loopValues, (std::map<std::string, std::string>{{"i", "5"}}));
    // The match comes at the fifth of eight passes, and i must be removed even so.
    EXPECT_EQ(shared.mStringConstants.count("i"), 0u);
    r = FindTitledNodeInGuiFiles(base, "main.xml", "row_b", "components", holder, shared, false, true);
    EXPECT_EQ(r.loopValues, (std::map<std::string, std::string>{{"k", "b"}}));
    // The loop ends at 8, so it runs through without a match and must clean up as well.
    r = FindTitledNodeInGuiFiles(base, "main.xml", "knob_9", "components", holder, shared, false, true);
    EXPECT_EQ(r.node, nullptr);
    EXPECT_EQ(shared.mStringConstants.count("i"), 0u);
    // The title in the file is "big:base"; the part before the colon is enough to find it.
    r = FindTitledNodeInGuiFiles(base, "main.xml", "big", "predefined-styles", holder, shared, false, true);
    EXPECT_NE(r.node, nullptr);
    r = FindTitledNodeInGuiFiles(base, "main.xml", "included", "components", holder, shared, false, true);
    // Names the file that holds the node, not the one where the search began.
    EXPECT_EQ(r.fileName, "inc.xml");
    // Two steps away: main.xml includes inc.xml, which includes deep.xml.
    r = FindTitledNodeInGuiFiles(base, "main.xml", "deepest", "components", holder, shared, false, true);
    EXPECT_EQ(r.fileName, "deep.xml");
    ASSERT_NE(r.node, nullptr);
    EXPECT_STREQ(r.node->name(), "label");
    // A file that does not exist gives an empty result, not an exception.
    r = FindTitledNodeInGuiFiles(base, "missing.xml", "x", "components", holder, shared, false, true);
    EXPECT_EQ(r.node, nullptr);
    EXPECT_EQ(r.fileName, "");
}

}  // namespace
}  // namespace BuilderTest
