/*
 * Pins down the expression evaluator, the constant substitution, the join helper and the boolean
 * attribute reader through their results and error texts. Many evaluator tests run tables of
 * cases, either as value-parameterised suites or as local arrays looped over inside one test.
 * Error tests run the call in a lambda, take its text from ExpressionErrorText and compare the
 * beginning, so the source location at the end may change. The feature test changes process-wide
 * state and clears the enabled set when done.
 */
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/StlUtils.h"
#include "basictools/XmlBoolAttribute.h"

#include "basictools/CException.h"
#include "basictools/Features.h"
#include "testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

// Turns a throwing call into a string that can be compared. When nothing is thrown, a fixed text
// comes back, so the comparison fails with a readable message; exceptions other than CException
// pass through to the test framework.
std::string ExpressionErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.what();
    }
    return "(no exception)";
}

bool ExpressionStartsWith(const std::string& s, const std::string& prefix)
{
    // compare cuts the length at the end of s, so a text shorter than the prefix counts as
    // different.
    return s.compare(0, prefix.size(), prefix) == 0;
}

const ArithmeticExpression::HashValues kValues{{"w", 10.0}, {"x", 0.5}, {"n", 3.0}, {"a.b", 4.0}};

}  // namespace

// ---------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------
struct EvalCase {
    const char* expression;
    double expected;
};

class Evaluate : public ::testing::TestWithParam<EvalCase> {};

TEST_P(Evaluate, Value)
{
    const EvalCase& c = GetParam();
    EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.expression, kValues), c.expected) << c.expression;
    const ArithmeticExpression::OrderedValues ordered(kValues.begin(), kValues.end());
    EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.expression, ordered), c.expected) << c.expression;
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, Evaluate,
    ::testing::Values(EvalCase{"1 + 2 * 3", 7}, EvalCase{"(1 + 2) * 3", 9}, EvalCase{"2 * 3 ^ 2", 36},
                      EvalCase{"-2 ^ 2", 4}, EvalCase{"7 \\ 2", 3}, EvalCase{"-7 \\ 2", -4}, EvalCase{"7 % 4", 3},
                      EvalCase{"3 M 5", 5}, EvalCase{"3 m 5", 3}, EvalCase{"10 - 2 - 3", 5},
                      EvalCase{"1 < 2 and 2 ge 2", 1}, EvalCase{"!0", 1}, EvalCase{"!(2)", 0},
                      EvalCase{"1 == 1.0", 1}, EvalCase{"1 eq 2", 0}, EvalCase{"1 ne 2", 1},
                      EvalCase{"1 != 1", 0}, EvalCase{"1 < 2 < 3", 1}, EvalCase{"3 > 2 > 1", 0},
                      EvalCase{"2 <= 2", 1}, EvalCase{"2 lt 2", 0}, EvalCase{"2 le 2", 1}, EvalCase{"3 gt 2", 1},
                      EvalCase{"0 || 0", 0}, EvalCase{"0 or 2", 1}, EvalCase{"1 && 0", 0}, EvalCase{"1 a n d 1", 1},
                      EvalCase{"count(a,b,c)", 3}, EvalCase{"count()", 0}, EvalCase{"count(x)", 1},
                      EvalCase{"${w} * 2", 20}, EvalCase{"w*2", 20}, EvalCase{"1 2", 12}, EvalCase{"1 2.5", 12.5},
                      EvalCase{".5", 0.5}, EvalCase{"+-3", -3}, EvalCase{"n ge 3 && x", 1},
                      EvalCase{"a.b + 1", 5}, EvalCase{"  w  ", 10}));

TEST(EvaluateFeature, LooksUpEnabledSetAndRecordsName)
{
    SetEnabledFeatures({"X"});
    EXPECT_EQ(ArithmeticExpression::Evaluate("feature(X)", kValues), 1.0);
    // Blanks inside the parentheses belong to the name, so this asks for a feature spelled with a
    // blank on each side, which is not enabled.
    EXPECT_EQ(ArithmeticExpression::Evaluate("feature( X )", kValues), 0.0);
    EXPECT_EQ(ArithmeticExpression::Evaluate("feature(X) && n ge 3", kValues), 1.0);
    EXPECT_TRUE(IsInStringPool("X"));
    // A queried name enters the pool even when the feature is off, and with its blanks kept.
    EXPECT_TRUE(IsInStringPool(" X "));
    // The enabled set outlives this test; without the reset X would stay on for later ones.
    SetEnabledFeatures({});
}

struct ErrorCase {
    const char* expression;
    const char* message;
    // Zero-based column of the ^ mark, which equals the number of blanks printed before it.
    int caret;
};

class EvaluateError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(EvaluateError, MessageExpressionAndCaret)
{
    const ErrorCase& c = GetParam();
    const std::string text = ExpressionErrorText([&] { ArithmeticExpression::Evaluate(c.expression, kValues); });
    // The expected text stops right after the colon, which leaves the line number behind it open.
    // For 2 * zz the caret is 4, so four blanks stand before ^ and the mark falls under the first
    // z.
    const std::string expected = std::string(c.message) + " in expression:\n" + c.expression + "\n" +
                                 std::string(static_cast<std::size_t>(c.caret), ' ') +
                                 "^\n(basictools/math/ArithmeticExpression:";
    EXPECT_TRUE(ExpressionStartsWith(text, expected)) << text << "\nexpected:\n" << expected;
}

// The caret marks where reading stopped, not necessarily where the fault begins. 1 = 2 gives
// column 4, behind the = and its blank. An unclosed group points at the end of the text, 6 for (1
// + 2, while an unclosed count( points at its own start, 0. A blank before the parenthesis turns
// count into a plain name, and the e of 1e3 is read as the start of an operator.
INSTANTIATE_TEST_SUITE_P(
    Errors, EvaluateError,
    ::testing::Values(ErrorCase{"1 +", "Unexpected end", 3}, ErrorCase{"(1 + 2", "Mismatched parentheses", 6},
                      ErrorCase{"1 = 2", "Unknown operator '= ', did you mean '==' ?", 4},
                      ErrorCase{"1 lx 2", "Unknown operator 'lx', did you mean 'lt' or 'le' ?", 3},
                      ErrorCase{"1 gz 2", "Unknown operator 'gz', did you mean 'gt' or 'ge' ?", 3},
                      ErrorCase{"1 ) 2", "Unknown character or missing operator", 2},
                      ErrorCase{"1 + )", "Missing operand", 4},
                      ErrorCase{"1e3", "Unknown operator 'e', did you mean 'eq' ?", 2},
                      ErrorCase{"1 | 2", "Unknown operator '| ', did you mean '||' ?", 4},
                      ErrorCase{"1 an 2", "Unknown operator 'an ', did you mean 'and' ?", 5},
                      ErrorCase{"count (a)", "Unknown constant: count", 0},
                      ErrorCase{"2 * zz", "Unknown constant: zz", 4},
                      ErrorCase{"count(a", "Mismatched parentheses for count().", 0}));

// Both long inputs are far beyond kMaxNestingDepth, 256, and must end in an error; a run of minus
// signs is limited like parentheses. 100 levels stay below the limit and still evaluate.
TEST(EvaluateError, DeepNestingFailsWithError)
{
    const std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([&] { ArithmeticExpression::Evaluate(parens, kValues); }),
                           "Expression nested too deeply in expression:"));
    const std::string minus = std::string(100000, '-') + "1";
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([&] { ArithmeticExpression::Evaluate(minus, kValues); }),
                           "Expression nested too deeply in expression:"));
    const std::string fine = std::string(100, '(') + "1" + std::string(100, ')');
    EXPECT_EQ(ArithmeticExpression::Evaluate(fine, kValues), 1.0);
}

// ---------------------------------------------------------------------------
// Constant substitution
// ---------------------------------------------------------------------------
TEST(ConstantReferences, Resolves)
{
    using namespace stlutils;
    EXPECT_EQ(ReplaceConstantReferences("a${X}b", {{"X", "1"}}), "a1b");
    EXPECT_EQ(ReplaceConstantReferences("${A${B}}", {{"B", "x"}, {"Ax", "5"}}), "5");
    EXPECT_EQ(ReplaceConstantReferences("plain", {}), "plain");
    // inserted values are not scanned again
    EXPECT_EQ(ReplaceConstantReferences("${X}${X}", {{"X", "${X}"}}), "${X}${X}");
    // Ending the expected text with ( shows that the name is quoted as Y alone, since the source
    // location follows in parentheses.
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([] { ReplaceConstantReferences("${Y}", {}); }),
                           "In string \"${Y}\", constant not found: Y("));
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([] { ReplaceConstantReferences("${X", {{"X", "1"}}); }),
                           "Brackets mismatch in string: ${X("));
}

TEST(ConstantReferences, NestedKeepsUnknown)
{
    using namespace stlutils;
    // The unknown ${Y} is stepped over and scanning goes on behind it, so the known ${X} is still
    // replaced.
    EXPECT_EQ(ReplaceNestedConstantReferences("${Y}-${X}", {{"X", "1"}}), "${Y}-1");
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([] { ReplaceNestedConstantReferences("a${", {}); }),
                           "Brackets mismatch in string: a${("));
}

TEST(ConstantReferences, DeepNestingDoesNotRecurse)
{
    std::string deep;
    // With no closing brace, each ${ adds an entry to the stack of open references in Resolve,
    // 100000 in all, before the mismatch is reported.
    for (int i = 0; i < 100000; ++i)
        deep += "${";
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([&] { stlutils::ReplaceConstantReferences(deep, {}); }),
                           "Brackets mismatch in string: "));
}

TEST(ReplaceConstants, WholeAndPartial)
{
    using namespace stlutils;
    const StringConstants c{{"A", "1"}, {"AB", "2"}};
    EXPECT_EQ(ReplaceConstants("AB", c), "2");
    // There is no whole match here: A is replaced first and gives 1B+1, in which AB no longer
    // occurs.
    EXPECT_EQ(ReplaceConstants("AB+1", c), "1B+1");
    // later names act on the result of earlier replacements
    EXPECT_EQ(ReplaceConstants("xA", {{"A", "B"}, {"xB", "done"}}), "done");
    EXPECT_EQ(ReplaceConstants("Q", {{"P", "Q"}, {"Q", "R"}}), "R");
    // a result that is itself a name gives that constant's value
    EXPECT_EQ(ReplaceConstants("zA", {{"A", "B"}, {"zB", "C"}}), "C");
    // The loop turns yA into yB and, at the name yB, into C. The turn of C is already past by
    // then, so the lookup after the loop supplies x.
    EXPECT_EQ(ReplaceConstants("yA", {{"A", "B"}, {"C", "x"}, {"yB", "C"}}), "x");
    EXPECT_EQ(ReplaceConstants("PP", {{"P", "Q"}, {"QQ", "ok"}}), "ok");
    EXPECT_EQ(ReplaceConstants("text", {{"", "boom"}}), "text");
}

TEST(Join, Ranges)
{
    const std::vector<std::string> v{"a", "b", "c"};
    EXPECT_EQ(stlutils::join(", ", v.begin(), v.end()), "a, b, c");
    EXPECT_EQ(stlutils::join(", ", v.begin(), v.begin()), "");
    const std::set<std::string> s{"y", "x"};
    // The set iterates in sorted order, hence x before y.
    EXPECT_EQ(stlutils::join("-", s.begin(), s.end()), "x-y");
    try {
        stlutils::join(",", v.end(), v.begin());
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "stlutils::join : end must be reachable from begin");
    }
}

// ---------------------------------------------------------------------------
// Boolean attributes with named values
// ---------------------------------------------------------------------------
TEST(XmlBoolAttribute, NamedValuesAreRounded)
{
    auto doc = ParseXmlString("<n a=\"${X}\" b=\"X\" c=\"true\" d=\"maybe\"/>", false);
    const XmlNode* n = doc->mRoot;
    XmlTools::HashValues values{{"X", 0.6}};
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("a"), "n", values));
    // A bare name reads like its ${} reference.
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("b"), "n", values));
    values["X"] = 0.4;
    EXPECT_FALSE(XmlTools::GetBoolAttribute(n->first_attribute("a"), "n", values));
    EXPECT_FALSE(XmlTools::GetBoolAttribute(n->first_attribute("b"), "n", values));
    // Rounds to negative zero, which has to read as 0 and not as -0.
    values["X"] = -0.4;
    EXPECT_FALSE(XmlTools::GetBoolAttribute(n->first_attribute("a"), "n", values));
    // Halves round away from zero, so 1.5 becomes 2, and the error quotes this rounded text rather
    // than ${X}.
    values["X"] = 1.5;
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([&] { XmlTools::GetBoolAttribute(n->first_attribute("a"), "n", values); }),
                           "Invalid argument for attribute a in node n: required one of 0, false, 1, true instead "
                           "of : 2("));
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("c"), "n", values));
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([&] { XmlTools::GetBoolAttribute(n->first_attribute("d"), "n", values); }),
                           "Invalid argument for attribute d in node n:"));
    EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([&] { XmlTools::GetBoolAttribute(nullptr, "n", values); }),
                           "Attribute empty for node n("));
    const XmlTools::OrderedValues ordered{{"X", 1.0}};
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("a"), "n", ordered));
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("b"), "n", ordered));
    // Without an entry for X the text itself goes to the strict rule and fails there.
    const XmlTools::OrderedValues other{{"Y", 1.0}};
    EXPECT_THROW(XmlTools::GetBoolAttribute(n->first_attribute("b"), "n", other), CException);
}

TEST(XmlBoolAttribute, ConstantsThenNamedValues)
{
    auto doc = ParseXmlString("<n a=\"${C}\" b=\"C\" c=\"1\" d=\"${Z}\" e=\"${B}\"/>", false);
    const XmlNode* n = doc->mRoot;
    const XmlTools::HashValues values{{"V", 1.0}};
    // The entry from 1 to 0 is there for attribute c: were constants applied first, c would read
    // as false.
    const stlutils::StringConstants constants{{"C", "${V}"}, {"1", "0"}, {"B", "V"}};
    // nested references: ${C} -> ${V}, then V is a named value
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("a"), "n", values, constants, true));
    // plain replacement: C -> ${V}
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("b"), "n", values, constants, false));
    // a constant whose text is the bare name V reads the named value V
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("e"), "n", values, constants, true));
    // "1" is read before any substitution
    EXPECT_TRUE(XmlTools::GetBoolAttribute(n->first_attribute("c"), "n", values, constants, false));
    // an unknown nested reference stays as written and fails the strict rule
    EXPECT_TRUE(ExpressionStartsWith(
        ExpressionErrorText([&] { XmlTools::GetBoolAttribute(n->first_attribute("d"), "n", values, constants, true); }),
        "Invalid argument for attribute d in node n: required one of 0, false, 1, true instead of : ${Z}("));
}

// ---------------------------------------------------------------------------
// Edge cases of the GUI-attribute and actions-file readers
// ---------------------------------------------------------------------------
TEST(EvaluateEdgeCases, ValuesOfBothReaderTables)
{
    const ArithmeticExpression::HashValues values{{"W", 10.0}, {"a$b", 4.0}, {"A${B}C", 2.0}, {"X", 3.0}};
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"2 + 3 * 4", 14},         {"(2 + 3) * 4", 20},   {"2 ^ 3 ^ 2", 64},   {"2 * 3 ^ 2", 36},
        {"2^-1", 0.5},             {"7 % -2", 1},         {"-7 % 2", -1},      {"- - 3", 3},
        {"+ 4", 4},                {"1 . 5", 1.5},        {"3 4", 34},         {"1.25", 1.25},
        {"W/2", 5},                {"${W}*2", 20},        {"W m 3", 3},        {"1 lt 2", 1},
        {"1 < 2 and 3 >= 3", 1},   {"count(a,,b)", 3},    {"count( )", 1},     {"2 M 5", 5},
        {"${X} + X", 6},           {"A${B}C * 2", 4},
        // a "$" or "{" with no "}" after it ends nowhere: the name runs past it
        {"a$b+1", 5},
        // NaN is false, and compares equal to everything
        {"!(0/0)", 1},             {"(0/0) || 0", 0},     {"(0/0) && 1", 0},   {"(0/0) == 1", 1},
        {"(0/0) eq (0/0)", 1},     {"(0/0) != 1", 0},     {"1/0 > 1000", 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.expression, values), c.expected) << c.expression;
    // NaN is unequal to itself, so EXPECT_DOUBLE_EQ in the loop cannot check this case.
    EXPECT_TRUE(std::isnan(ArithmeticExpression::Evaluate("0 % 0", values)));
}

// A number is built digit by digit: each fraction digit adds digit x w with
// w = 0.1, 0.01, ... as doubles, which shows after a rounding division.
TEST(EvaluateEdgeCases, NumbersAreBuiltDigitByDigit)
{
    const ArithmeticExpression::HashValues none;
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"0.3", 0.1 * 3},         {"1.15", 1.0 + 0.1 + 5 * (0.1 * 0.1)}, {"1.15 * 100 \\ 1", 115},
        {"0.1 + 0.2 == 0.3", 1},  {"1 234.5 6", 1234.0 + 0.5 + 6 * (0.1 * 0.1)},
        {".1", 0.1},              {"7.", 7},
    };
    // EXPECT_EQ is needed, as EXPECT_DOUBLE_EQ accepts a gap of 4 units in the last place and
    // would hide the difference.
    for (const auto& c : cases)
        EXPECT_EQ(ArithmeticExpression::Evaluate(c.expression, none), c.expected) << c.expression;
}

TEST(EvaluateEdgeCases, ErrorsOfBothReaderTables)
{
    const ArithmeticExpression::HashValues values{{"W", 10.0}};
    // A ^ or m directly after a name is taken as part of it, so W^2 and Wm3 are unknown names. In
    // 2 max 5 the m is read as the operator, which leaves ax as the operand. The right side of or
    // is looked up even when the left side is true. A tab is not skipped like a blank: after an
    // operator it starts a name, and after a number it is an unknown character.
    const struct {
        const char* expression;
        const char* message;
        int caret;
    } cases[] = {
        {"", "Unexpected end", 0},
        {"   ", "Unexpected end", 3},
        {"(1", "Mismatched parentheses", 2},
        {"1.5.2", "Unknown character or missing operator", 3},
        {"W^2", "Unknown constant: W^2", 0},
        {"Wm3", "Unknown constant: Wm3", 0},
        {"2 max 5", "Unknown constant: ax", 3},
        {"1 or x", "Unknown constant: x", 5},
        {"1 lq 2", "Unknown operator 'lq', did you mean 'lt' or 'le' ?", 3},
        {"1 & 2", "Unknown operator '& ', did you mean '&&' ?", 4},
        {"1 +\t2", "Unknown constant: \t2", 3},
        {"1\t+ 2", "Unknown character or missing operator", 1},
    };
    for (const auto& c : cases) {
        const std::string text = ExpressionErrorText([&] { ArithmeticExpression::Evaluate(c.expression, values); });
        const std::string expected = std::string(c.message) + " in expression:\n" + c.expression + "\n" +
                                     std::string(static_cast<std::size_t>(c.caret), ' ') +
                                     "^\n(basictools/math/ArithmeticExpression:";
        EXPECT_TRUE(ExpressionStartsWith(text, expected)) << text << "\nexpected:\n" << expected;
    }
}

// A named value is found without building a text of its name each time: once
// the thread has looked up a name that long, an evaluation allocates nothing,
// whichever table kind holds the values.
TEST(EvaluateEdgeCases, NamedValuesAreFoundWithoutAllocating)
{
    // At 29 and 31 characters both names exceed the inline buffer of common std::string
    // implementations, so a temporary string built for a lookup would show up as an allocation.
    const std::string spaced = "Oscillator 1 Fine Tune Amount";
    const std::string plain = "OscillatorCoarseTuneInSemitones";
    const ArithmeticExpression::HashValues hashed{{spaced, 2.0}, {plain, 5.0}, {"IDX", 3.0}};
    const ArithmeticExpression::OrderedValues ordered(hashed.begin(), hashed.end());
    const struct {
        std::string expression;
        double expected;
    } cases[] = {
        {"${" + spaced + "} * IDX + 1", 7},
        {plain + " - ${" + spaced + "}", 3},
        {"IDX ge 3 and " + plain + " == 5", 1},
    };
    // This first pass lets the thread make its one-time allocations for names of these lengths;
    // without it the count below would include them.
    for (const auto& c : cases) {
        ArithmeticExpression::Evaluate(c.expression, hashed);
        ArithmeticExpression::Evaluate(c.expression, ordered);
    }
    for (const auto& c : cases) {
        // Counting is on just around the two evaluations, because the expectations and their
        // messages may allocate themselves.
        TestSupport::CountAllocationsOnThisThread(true);
        const long before = TestSupport::CountedAllocations();
        const double fromHashed = ArithmeticExpression::Evaluate(c.expression, hashed);
        const double fromOrdered = ArithmeticExpression::Evaluate(c.expression, ordered);
        const long allocations = TestSupport::CountedAllocations() - before;
        TestSupport::CountAllocationsOnThisThread(false);
        EXPECT_EQ(allocations, 0) << c.expression;
        EXPECT_DOUBLE_EQ(fromHashed, c.expected) << c.expression;
        EXPECT_DOUBLE_EQ(fromOrdered, c.expected) << c.expression;
    }
}

// ---------------------------------------------------------------------------
// Edge cases of the mapping description's formulas and loop indices
// ---------------------------------------------------------------------------
TEST(EvaluateEdgeCases, MappingFormulas)
{
    // Blanks matter around ^ after a name: a ^ 2 is 4, while a^2 is an unknown name.
    const ArithmeticExpression::OrderedValues idx{{"IDX", 3.0}, {"a", 2.0}};
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"IDX * 2 + 1", 7}, {"${IDX}", 3}, {"7 % -3", 1}, {"!! 2", 1}, {"0 or 1 and 0", 0},
        {"1 2 3", 123},     {"5 m 3", 3},  {"5 M 3", 5},  {"a ^ 2", 4},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.expression, idx), c.expected) << c.expression;
    // No caret column is checked here, as the comparison ends with the words before the
    // expression. count takes plain parts, so a parenthesis inside its list, as in count(a,(b)),
    // is rejected.
    const struct {
        const char* expression;
        const char* message;
    } errors[] = {
        {"1)", "Unknown character or missing operator in expression:"},
        {"count(a,(b))", "Unknown character or missing operator in expression:"},
        {"a^2", "Unknown constant: a^2 in expression:"},
        {"1 or x", "Unknown constant: x in expression:"},
    };
    for (const auto& e : errors)
        EXPECT_TRUE(ExpressionStartsWith(ExpressionErrorText([&] { ArithmeticExpression::Evaluate(e.expression, idx); }), e.message))
            << e.expression;
}
