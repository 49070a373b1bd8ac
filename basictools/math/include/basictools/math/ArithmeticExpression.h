#pragma once
// Evaluation of the arithmetic expressions that description files may write in
// place of numbers ("x + 2 * w", "feature(Name) && n ge 3").
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Korvane {

class ArithmeticExpression {
public:
    using HashValues = std::unordered_map<std::string, double>;
    using OrderedValues = std::map<std::string, double>;

    // Deepest nesting of parentheses and prefix operators accepted; deeper
    // input fails with an error instead of exhausting the stack.
    static constexpr int kMaxNestingDepth = 256;

    // Throws CException "<message> in expression:\n<expr>\n<caret line>\n".
    static double Evaluate(std::string_view expression, const HashValues& namedValues);
    static double Evaluate(std::string_view expression, const OrderedValues& namedValues);
};

// Records a queried name in the process-wide pool; returns the given view.
std::string_view AddToStringPool(std::string_view text);
// True when the pool holds the text (used by tests and diagnostics).
bool IsInStringPool(std::string_view text);

}  // namespace Korvane
