// Expressions built from descriptions: result types, linked expressions,
// parameter variables, signal-fed arguments, text expressions and the
// refused descriptions.
#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/ExpressionAction.h"

namespace ActionTest {
namespace {

// Fixture for these tests. The "Mode" parameter is registered before a build, so descriptions can
// refer to it by name, and one recorder takes the signals of whichever expressions a test connects
// to it.
class ExpressionTest : public ActionFixture
{
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        // With four items, 0.6 falls on index 2, "Noise". The parameter tests rely on this
        // position, both as a number and as a text.
        builder->AddParam(1, "Mode", {"Saw", "Square", "Noise", "Sine"}, 0.6f);
    }
    // Takes the actions first and makes the components optional, the reverse of BuildWith, because
    // these tests describe actions and need no components.
    bool BuildExpressions(const std::string& actions, const std::string& components = "")
    {
        return BuildWith(components, actions);
    }
    Expression* Expr(const std::string& title) { return Action<Expression>(title); }
    // Shared by several connections within a test, so the order of its calls also shows which
    // expression emitted first. Tests clear it between steps to compare just the signals of the
    // latest step.
    RecordingSlots rec;
};

TEST_F(ExpressionTest, ResultTypesAndWhatLinkedExpressionsReceive)
{
    // The raw string needs the delimiter X: the text exprVal(b)" contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    ASSERT_TRUE(BuildExpressions(R"X(<expression title="b" type="bool" evaluate="x" x="0.5"/>
                                    <expression title="i" type="int" evaluate="x" x="-2.7"/>
                                    <expression title="d" type="double" evaluate="y * 10" y="exprVal(b)"/>)X"))
        << Error();
    ASSERT_TRUE(SignalConnector(Expr("b"), &rec).Connect("Result", "Int"));
    ASSERT_TRUE(SignalConnector(Expr("i"), &rec).Connect("Result", "Int"));
    ASSERT_TRUE(SignalConnector(Expr("d"), &rec).Connect("Result", "Double"));
    Expr("i")->Evaluate();
    // The int conversion cuts towards zero: -2.7 gives -2, where rounding or flooring would give
    // -3.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(-2)"}));
    rec.calls.clear();
    // The boolean emits 1 but hands the truncated value, 0, to "d".
    Expr("b")->Evaluate();
    // x is 0.5, which is not zero, so the bool result is true and goes out as 1. Nothing from "d"
    // is recorded in this step.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(1)"}));
    EXPECT_EQ(Expr("d")->GetVariables().numbers.at("y"), 0.0);
    rec.calls.clear();
    // Setting a variable through its slot evaluates the expression at once. 1.5 is cut to 1 for
    // "d", whose y * 10 then gives 10. "b" emits its own result before "d" does, hence the order
    // of the two calls.
    ASSERT_TRUE(Invoke<void(double)>(*Expr("b"), "SetDouble_x", 1.5));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(1)", "Double(10.000000)"}));
    rec.calls.clear();
    // A value that does not change evaluates nothing.
    ASSERT_TRUE(Invoke<void(double)>(*Expr("b"), "SetDouble_x", 1.5));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(ExpressionTest, ParameterVariablesReadNormalizedMappedAndTextValues)
{
    ASSERT_TRUE(BuildExpressions(R"X(<expression title="n" type="double" evaluate="v" v="normVal(Mode)"/>
                                    <expression title="m" type="int" evaluate="v" v="mappedVal(Mode)"/>
                                    <expression title="s" type="string" evaluate="wave ${v}" v="mappedVal(Mode)"/>)X"))
        << Error();
    // The parameter holds a float and the variable a double, so 0.6 is compared with a tolerance.
    EXPECT_NEAR(Expr("n")->GetVariables().numbers.at("v"), 0.6, 1e-6);
    EXPECT_EQ(Expr("m")->GetVariables().numbers.at("v"), 2.0);
    // The same mappedVal(Mode) is stored as the item's text in a string expression, but as the
    // index 2 in the int expression above. The result type decides which of the two maps holds the
    // variable.
    EXPECT_EQ(Expr("s")->GetVariables().texts.at("v"), "Noise");
    ASSERT_TRUE(SignalConnector(Expr("s"), &rec).Connect("Result", "String"));
    // Writing the field tells nobody. The call with parameter id 1 is what makes the expression
    // read the new value and evaluate: 0.3 falls on index 1, "Square".
    builder->params[1].value = 0.3f;
    Expr("s")->UpdateViewFromModel(1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"String(wave Square)"}));
}

TEST_F(ExpressionTest, TextExpressionsReplaceReferencesAndLogUnknownNames)
{
    // Variables come from two forms here: the attribute who, and the child element n with a
    // default. Each gets a setter slot named after its type and its own name.
    ASSERT_TRUE(BuildExpressions(R"(<expression title="s" type="string" evaluate="${who} at ${n}" who="osc">
                                      <n default="1"/></expression>
                                    <expression title="bad" type="string" evaluate="${nobody}"/>)"))
        << Error();
    ASSERT_TRUE(SignalConnector(Expr("s"), &rec).Connect("Result", "String"));
    ASSERT_TRUE(SignalConnector(Expr("bad"), &rec).Connect("Result", "String"));
    ASSERT_TRUE(Invoke<void(int)>(*Expr("s"), "SetInt_n", 3));
    ASSERT_TRUE(Invoke<void(const std::string&)>(*Expr("s"), "SetString_who", std::string("lfo")));
    // Each setter evaluates with the current values of both variables: "osc" is still in place
    // when n becomes 3, and the 3 is kept when who becomes "lfo".
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"String(osc at 3)", "String(lfo at 3)"}));
    rec.calls.clear();
    LogCapture log;
    // An unknown reference stops the evaluation: no signal leaves, not even one with the
    // unreplaced text, and the failure goes to the log. The title and the message follow each
    // other there without a space.
    Expr("bad")->Evaluate();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(log.Contains("[Expression]badFailed to evaluate expression ${nobody}. Error returned: "));
}

TEST_F(ExpressionTest, SignalArgumentsConnectToSourcesDeclaredLaterAndEvaluateOnDemand)
{
    // "e" names its source before that source is declared, so the connection has to wait until
    // "later" exists. Making it while reading "e" would find nothing.
    ASSERT_TRUE(BuildExpressions(R"(<expression title="e" type="int" evaluate="a + 1" evaluate-on-change="0">
                                      <a type="double" src="later" signal="Result"/></expression>
                                    <expression title="later" type="double" evaluate="k" k="4"/>)"))
        << Error();
    ASSERT_TRUE(SignalConnector(Expr("e"), &rec).Connect("Result", "Int"));
    // "later" evaluates k to 6 and its Result signal carries that into a. With evaluate-on-change
    // at 0 the variable is stored but no result is emitted.
    ASSERT_TRUE(Invoke<void(double)>(*Expr("later"), "SetDouble_k", 6.0));
    EXPECT_EQ(Expr("e")->GetVariables().numbers.at("a"), 6.0);
    EXPECT_TRUE(rec.calls.empty());  // only the "Evaluate" slot evaluates
    ASSERT_TRUE(Invoke<void()>(*Expr("e"), "Evaluate"));
    // Evaluate uses the value stored earlier: 6 + 1 = 7.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(7)"}));
}

TEST_F(ExpressionTest, EvaluateOnChangeMayComeFromTheStyleNode)
{
    // The whole document is written out because the style has to sit in predefined-styles, beside
    // the components and actions that BuildWith fills in.
    ASSERT_TRUE(Build(R"(<rootnode><predefined-styles><predefined-style title="ondemand" evaluate-on-change="0"/>
                         </predefined-styles><components x="0" y="0" w="1000" h="600"/><actions>
                         <expression title="e" type="int" evaluate="a + 1" a="2" predefined-style="ondemand"/>
                         </actions></rootnode>)"))
        << Error();
    // The style link is no variable of the expression.
    EXPECT_EQ(Expr("e")->GetVariables().numbers.count("predefined-style"), 0u);
    ASSERT_TRUE(SignalConnector(Expr("e"), &rec).Connect("Result", "Int"));
    ASSERT_TRUE(Invoke<void(int)>(*Expr("e"), "SetInt_a", 5));
    EXPECT_TRUE(rec.calls.empty());  // only the "Evaluate" slot evaluates
    ASSERT_TRUE(Invoke<void()>(*Expr("e"), "Evaluate"));
    // The silent setter call did store its value: 5 + 1 = 6, not the 3 that the initial a="2"
    // would give.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Int(6)"}));
}

TEST_F(ExpressionTest, RefusedDescriptions)
{
    // Pairs of a description and its exact message. A name declared by two child elements and one
    // declared by an attribute plus a child element are refused with the same message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<expression title="e" type="float" evaluate="1"/>)", "[Expression] Invalid type float"},
        {R"(<expression title="e" type="int"/>)", "Attribute (evaluate) required not defined"},
        {R"(<expression title="e" type="int" evaluate="x"><x/><x/></expression>)",
         "Argument x is already defined. Remove it from the standard value attributes"},
        {R"(<expression title="e" type="int" evaluate="x" x="1"><x/></expression>)",
         "Argument x is already defined. Remove it from the standard value attributes"},
        {R"(<expression title="e" type="int" evaluate="x"><x src="nowhere" signal="Result"/></expression>)",
         "[Expression] no component nor action found under the name nowhere"},
        {R"(<expression title="e" type="int" evaluate="x"><x type="string" src="f" signal="Result"/></expression>
            <expression title="f" type="string" evaluate="t"/>)",
         "[Expression] Cannot connect signal Result from source f"},
        {R"X(<expression title="e" type="int" evaluate="x" x="exprVal(zz)"/>)X",
         "Mandatory component listener zz not found."},
    };
    for (const auto& [actions, message] : cases) {
        // Each case starts from a fresh builder, so no action or message of the previous failure
        // remains. The parameter that SetUp added belonged to the replaced builder and has to be
        // added again.
        NewBuilder();
        builder->AddParam(1, "Mode", {"Saw", "Square"}, 0.0f);
        EXPECT_FALSE(BuildExpressions(actions)) << actions;
        EXPECT_EQ(Message(), message) << actions;
    }
}

}  // namespace
}  // namespace ActionTest
