// The discrete signal, parameter and constant converters built from
// descriptions by the real builder, their outputs recorded by a fixture
// component.
#include <gmock/gmock.h>

#include "LinkingTestSupport.h"
#include "jucekorvanelib/actions/DiscreteConverters.h"

namespace LinkTest {
namespace {

// Each test puts its own actions next to the same two widgets: "src" sends the signals and "rec"
// writes down every slot call as text. A test passes when the recorded list equals the expected
// one, so a missing call, an extra call and a wrong order all fail.
class ConverterTest : public LinkFixture
{
protected:
    // The action descriptions name these titles in src= and dest=, so a title changed here must be
    // changed in them too.
    static std::string Page() { return R"(<testsource title="src"/><testrecorder title="rec"/>)"; }
    // Finds the widget by its title on each call and keeps no pointer, as a test may build several
    // pages in a row.
    FixtureSource* Source() const { return Widget<FixtureSource>("src"); }
};

// One converter type with two children of that type and the slot of the recorder that takes its
// output.
struct TypeCase
{
    const char* type;
    const char* children;
    // Must fit the signature that the type emits. Colors and gradients leave the converter as
    // text, so their cases use the String slot.
    const char* slot;
    std::vector<std::string> expected;  // after Convert(1), Convert(0)
};

TEST_F(ConverterTest, EveryTypeEmitsTheValuesOfTheSelectedChild)
{
    // The rows also pin how values are read and printed. An int child may be an expression ("2*3"
    // gives 6) and loses its fraction toward zero ("-7.9" gives -7). A color loses its # and is
    // printed in capitals. A gradient with several stops prints its positions with six decimals,
    // while a single color stays a bare color.
    const TypeCase cases[] = {
        {"string", R"(<child string="a"/><child string="b"/>)", "String", {"String(b)", "String(a)"}},
        {"color", R"(<child color="#ff102030"/><child color="#80a0b0c0"/>)", "String",
         {"String(80A0B0C0)", "String(FF102030)"}},
        {"int", R"(<child int="2*3"/><child int="-7.9"/>)", "Int", {"Int(-7)", "Int(6)"}},
        {"double", R"(<child double="0.25"/><child double="1.5"/>)", "Double", {"Double(1.5)", "Double(0.25)"}},
        {"string_int", R"(<child string="x" int="1"/><child string="y" int="2"/>)", "StringInt",
         {"StringInt(y,2)", "StringInt(x,1)"}},
        {"int_int", R"(<child int1="1" int2="2"/><child int1="3" int2="4"/>)", "IntInt",
         {"IntInt(3,4)", "IntInt(1,2)"}},
        {"int_int_int", R"(<child int1="1" int2="2" int3="3"/><child int1="4" int2="5" int3="6"/>)", "IntIntInt",
         {"IntIntInt(4,5,6)", "IntIntInt(1,2,3)"}},
        {"double_double", R"(<child double1="0.5" double2="2"/><child double1="3" double2="4"/>)", "DoubleDouble",
         {"DoubleDouble(3,4)", "DoubleDouble(0.5,2)"}},
        {"gradient", R"(<child gradient="#ff000000"/><child gradient="0,#ff000000;1,#ffffffff"/>)", "String",
         {"String(0.000000,FF000000;1.000000,FFFFFFFF)", "String(FF000000)"}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        // The title "conv" comes back in each case and the recorded calls are compared as a whole,
        // so a case must not see the page or the calls of the one before.
        NewBuilderForCase();
        // ASSERT leaves the test at the first description that does not build, since the signals
        // below need the widgets of that page.
        ASSERT_TRUE(BuildLinked(Page(), std::string(R"(<discrete_signal_converter title="conv" type=")") + c.type +
                                            R"(" src="src" signal="Int" dest="rec" slot=")" + c.slot + R"(">)" +
                                            c.children + "</discrete_signal_converter>"))
            << Message();
        // Child 1 is asked for before child 0, so a converter that walked its children in order
        // and ignored the index would give the reverse list.
        Source()->intSignal(1);
        Source()->intSignal(0);
        Source()->intSignal(2);  // no such child
        // Below the first child. The comparison covers the whole list, so a call caused by index 2
        // or -1 would show up as a third entry.
        Source()->intSignal(-1);
        EXPECT_EQ(Recorder()->calls, c.expected);
    }
}

TEST_F(ConverterTest, ConvertVoidIgnoredChildrenAndDisabling)
{
    // The ignored child keeps its place: 10 has index 0, the ignored child index 1 and 30 index 2.
    // The later Convert calls rely on this numbering.
    ASSERT_TRUE(BuildLinked(Page(), R"(<discrete_signal_converter title="conv" type="int" src="src" signal="Void"
        dest="rec" slot="Int"><child int="10"/><child ignore="1"/><child int="30"/></discrete_signal_converter>)"))
        << Message();
    // A signal without arguments converts every child in order.
    Source()->voidSignal();
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"Int(10)", "Int(30)"}));

    auto* conv = Action<DiscreteSignalConverter>("conv");
    ASSERT_NE(conv, nullptr);
    // Drops the two calls made by the signal, so that the next comparison holds just the direct
    // Convert calls.
    Recorder()->calls.clear();
    // While disabled, Convert(0) emits nothing, although child 0 has a value and gave Int(10)
    // above.
    ASSERT_TRUE(Invoke<void(int)>(*conv, "SetDisabled", 1));
    Invoke<void(int)>(*conv, "Convert", 0);
    Invoke<void(int)>(*conv, "Convert", 1);  // ignored child
    // A negative argument enables the converter again: Convert(1) still hits the ignored child and
    // stays silent, then Convert(2) gives the one expected Int(30).
    ASSERT_TRUE(Invoke<void(int)>(*conv, "SetDisabled", -4));
    Invoke<void(int)>(*conv, "Convert", 1);
    Invoke<void(int)>(*conv, "Convert", 2);
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"Int(30)"}));
}

TEST_F(ConverterTest, StringConverterWithoutChildrenEmitsTheIndexEvenDisabled)
{
    // Both converters listen to the same signal and neither has children. Only the string one has
    // something to emit then, namely the index as text.
    ASSERT_TRUE(BuildLinked(Page(), R"(<discrete_signal_converter title="s" type="string" src="src" signal="Int"
            dest="rec" slot="String"/>
        <discrete_signal_converter title="i" type="int" src="src" signal="Int" dest="rec" slot="Int"/>)"))
        << Message();
    // Disabling does not stop the form without children, unlike the converter with children in the
    // test above.
    Invoke<void(int)>(*Action<DiscreteSignalConverter>("s"), "SetDisabled", 1);
    Source()->intSignal(5);
    Source()->intSignal(-2);
    // The negative index passes as well, since there is no child list to check it against. No Int
    // entry appears, so the childless int converter stayed silent for both signals.
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"String(5)", "String(-2)"}));
}

TEST_F(ConverterTest, ChangeChildValueChangesWhatTheNextConvertCarries)
{
    // No converter has a source here, so nothing is emitted until the test invokes Convert itself.
    ASSERT_TRUE(BuildLinked(Page(), R"(<discrete_signal_converter title="c" type="color" dest="rec" slot="String">
            <child color="#ff000000"/><child color="#ff111111"/></discrete_signal_converter>
        <discrete_signal_converter title="i" type="int" dest="rec" slot="Int"><child int="1"/></discrete_signal_converter>
        <discrete_signal_converter title="d" type="double"><child double="1"/></discrete_signal_converter>)"))
        << Message();
    auto* c = Action<DiscreteSignalConverter>("c");
    auto* i = Action<DiscreteSignalConverter>("i");
    // The slot's signature follows the type: text and index for a color, two ints for an int
    // converter. Invoke reports whether a slot of that name and signature exists, which the check
    // on "d" at the end uses.
    ASSERT_TRUE(Invoke<void(const std::string&, int)>(*c, "ChangeChildValue", std::string("FFABCDEF"), 1));
    ASSERT_TRUE(Invoke<void(int, int)>(*i, "ChangeChildValue", 9, 0));
    // Indexes outside the children change nothing.
    Invoke<void(const std::string&, int)>(*c, "ChangeChildValue", std::string("x"), 2);
    Invoke<void(int, int)>(*i, "ChangeChildValue", 9, -1);
    // Child 1 carries the new text, child 0 still its declared color. Had index 2 or -1 been
    // wrapped or clamped onto a child, one of these three calls would carry "x", or the int child
    // would have been hit twice.
    Invoke<void(int)>(*c, "Convert", 1);
    Invoke<void(int)>(*c, "Convert", 0);
    Invoke<void(int)>(*i, "Convert", 0);
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"String(FFABCDEF)", "String(FF000000)", "Int(9)"}));
    // Other types have no such slot.
    EXPECT_FALSE(Invoke<void(int, int)>(*Action<DiscreteSignalConverter>("d"), "ChangeChildValue", 1, 0));
}

TEST_F(ConverterTest, ParamConverterFollowsItsParameterAndSetsIt)
{
    // Four items: the value 1/3 times 4 is 1.33, which is index 1, so "Int(1)" is the first value
    // expected below.
    hub.Add("Mode", 1.0f / 3.0f, {"a", "b", "c", "d"});
    hub.Add("Single", 0.0f, {"only"});
    ASSERT_TRUE(BuildLinked(Page(), R"(<discrete_param_converter title="p" type="int" param="Mode" dest="rec" slot="Int"/>
        <discrete_param_converter title="t" type="string" param="Mode" dest="rec" slot="String"
            signal_on_param_changed="0"/>
        <discrete_param_converter title="one" type="int" param="Single"/>)"))
        << Message();
    // The initial value comes once the GUI is loaded ("t" does not signal
    // changes of its parameter, the initial value included).
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"Int(1)"}));
    Recorder()->calls.clear();
    // 0.99 times 4 is 3.96 and gives index 3; 0.5 times 4 is exactly 2. The list has no String
    // entries, so "t" ignored both changes.
    hub.SetFromOutside("Mode", 0.99f);
    hub.SetFromOutside("Mode", 0.5f);
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"Int(3)", "Int(2)"}));

    auto* p = Action<DiscreteParamConverter>("p");
    // Writing goes by index over count minus one, not by the product used for reading: 3 / 3 is
    // 1.0, and index 1 below becomes 1/3.
    ASSERT_TRUE(Invoke<void(int)>(*p, "SetParamValue", 3));
    EXPECT_FLOAT_EQ(hub.Value("Mode"), 1.0f);
    Invoke<void(int)>(*p, "SetParamValue", 4);
    Invoke<void(int)>(*p, "SetParamValue", -1);
    // Indexes 4 and -1 were refused instead of clamped, so the write of index 3 is still the only
    // one. Changes made with SetFromOutside are not counted in writes.
    EXPECT_EQ(hub.Get("Mode").writes.size(), 1u);
    // Each item index also has a slot without arguments, with the index in its name. Four items
    // end at SetParamValue_3, so SetParamValue_4 does not exist.
    ASSERT_TRUE(Invoke<void()>(*p, "SetParamValue_1"));
    EXPECT_FLOAT_EQ(hub.Value("Mode"), 1.0f / 3.0f);
    EXPECT_FALSE(Invoke<void()>(*p, "SetParamValue_4"));

    Recorder()->calls.clear();
    // An explicit request still emits with signal_on_param_changed off. The parameter stands at
    // 1/3, index 1, and a string converter without children gives the item's text "b".
    ASSERT_TRUE(Invoke<void()>(*Action<DiscreteParamConverter>("t"), "ConvertAndSignalParam"));
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"String(b)"}));

    // With one item, count minus one is zero and cannot be a divisor; index 0 must still write
    // 0.0. The value is moved to 0.7 first so that the write can be seen.
    hub.SetFromOutside("Single", 0.7f);
    ASSERT_TRUE(Invoke<void(int)>(*Action<DiscreteParamConverter>("one"), "SetParamValue", 0));
    EXPECT_FLOAT_EQ(hub.Value("Single"), 0.0f);
}

TEST_F(ConverterTest, ParamConverterEmitsTheIndexTheWidgetsShow)
{
    // Values whose product with the count lands a hair below a whole step in
    // double precision but on it in float, as the parameter controllers
    // compute the index.
    struct IndexCase
    {
        float value;
        // Index after the product is cut down to a whole number.
        int expected;
    };
    const std::vector<std::string> items{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    hub.Add("Step", 0.0f, items);
    ASSERT_TRUE(BuildLinked(Page(), R"(<discrete_param_converter title="p" type="int" param="Step" dest="rec" slot="Int"/>)"))
        << Message();
    // 0.7f is slightly less than 0.7: times 10 it is about 6.9999999 in double and would be cut to
    // 6, while the float product rounds to 7. 0.69 gives 6.9 and must stay 6, so rounding to the
    // nearest index would fail. 1.0 gives 10, one past the end, and is held at 9.
    for (const IndexCase& c : {IndexCase{0.7f, 7}, IndexCase{0.9f, 9}, IndexCase{0.3f, 3}, IndexCase{0.69f, 6},
                               IndexCase{1.0f, 9}}) {
        // Also removes the value emitted when the page was loaded, so one change must give exactly
        // one call.
        Recorder()->calls.clear();
        hub.SetFromOutside("Step", c.value);
        EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"Int(" + std::to_string(c.expected) + ")"})) << c.value;
    }
}

TEST_F(ConverterTest, ConstantConverterEmitsOnceWhenConnected)
{
    // "k" picks child 1 of two. The constant of "end" equals its number of children, which the
    // build still accepts but which selects no child.
    ASSERT_TRUE(BuildLinked(Page(), R"(<discrete_constant_converter title="k" type="string" constant="1"
            dest="rec" slot="String"><child string="zero"/><child string="one"/></discrete_constant_converter>
        <discrete_constant_converter title="end" type="string" constant="2" dest="rec" slot="String">
            <child string="zero"/><child string="one"/></discrete_constant_converter>)"))
        << Message();
    // No signal was sent and no slot invoked: building the page is what emits. "end" adds nothing
    // to the list.
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"String(one)"}));
}

struct ErrorCase
{
    const char* name;
    const char* actions;
    // Part of the error text, enough to tell which check refused the description.
    const char* message;
};

TEST_F(ConverterTest, DescriptionErrorsFailTheBuild)
{
    // Type names are case-sensitive, so "Int" is unknown although "int" exists. The largest
    // constant allowed is the number of children: 1 for one child, which is why 2 is refused here.
    const ErrorCase cases[] = {
        {"no type", R"(<discrete_signal_converter title="c"/>)", "Attribute (type) required not defined"},
        {"unknown type", R"(<discrete_signal_converter title="c" type="Int"/>)",
         "[discrete_signal_converter] Unknown type Int"},
        {"unknown type of a param converter", R"(<discrete_param_converter title="c" type="bool" param="Mode"/>)",
         "[discrete_param_converter] Unknown type bool"},
        {"ignored child with a value", R"(<discrete_signal_converter title="c" type="int"><child ignore="1" int="2"/>
            </discrete_signal_converter>)",
         "[discrete_signal_converter] ignored child can't have a value."},
        {"ignore that is no boolean", R"(<discrete_signal_converter title="c" type="int"><child ignore="maybe"/>
            </discrete_signal_converter>)",
         "Invalid argument for attribute ignore in node child"},
        {"missing child value", R"(<discrete_signal_converter title="c" type="int_int"><child int1="2"/>
            </discrete_signal_converter>)",
         "Attribute (int2) required not defined"},
        {"child count differs from the items", R"(<discrete_param_converter title="c" type="int" param="Mode">
            <child int="1"/></discrete_param_converter>)",
         "have 4 discrete values but this not match to the component nb values (1)"},
        {"continuous parameter", R"(<discrete_param_converter title="c" type="int" param="Level"/>)",
         "IViewControlled - The parameter Level(attached to None) should be discrete but isn't, maybe you forgot to "
         "assign an item list for this parameter."},
        {"no parameter", R"(<discrete_param_converter title="c" type="int"/>)", "c: Missing required parameter ."},
        {"constant too big", R"(<discrete_constant_converter title="c" type="int" constant="2"><child int="1"/>
            </discrete_constant_converter>)",
         "attribute constant too big: 2 (max 1)"},
        {"negative constant", R"(<discrete_constant_converter title="c" type="int" constant="-1"><child int="1"/>
            </discrete_constant_converter>)",
         "c: attribute constant must be positive."},
        {"unknown source signal", R"(<discrete_signal_converter title="c" type="int" src="src" signal="Nope"/>)",
         "this signal is not registered: Nope"},
        {"source signal that cannot feed Convert", R"(<discrete_signal_converter title="c" type="int" src="src"
            signal="Text"/>)",
         "Cannot connect signal Text from component (src) to discrete converter (c)"},
        {"slot of another signature", R"(<discrete_signal_converter title="c" type="int" dest="rec" slot="String"/>)",
         "Cannot connect discrete converter (c) to slot String for component (rec)"},
        {"half a pair", R"(<discrete_signal_converter title="c" type="int" src="src"/>)",
         "discrete_signal_converter: can't have attribute src without attribute signal."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilderForCase();
        // Both parameters must exist before the build, which looks up param= names. Mode has the
        // four items that the child count is compared with; Level has no item list and is thus the
        // continuous one.
        hub.Add("Mode", 0.0f, {"a", "b", "c", "d"});
        hub.Add("Level", 0.0f);
        EXPECT_FALSE(BuildLinked(Page(), c.actions));
        EXPECT_THAT(Error(), ::testing::HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace LinkTest
