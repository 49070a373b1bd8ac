// Recursive-descent evaluator of description-file expressions.
//
// Levels, loosest first: or (|| or), and (&& and), equality (== != eq ne),
// comparison (< <= > >= lt le gt ge), additive (+ -), multiplicative
// (* / % \ ^ M m), primary. Blanks (spaces only) are skipped before every
// character read, also inside operator words and numbers.
#include "basictools/math/ArithmeticExpression.h"

#include "basictools/CException.h"
#include "basictools/Features.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace Korvane {

namespace {

// Characters that end an unbraced name. Letters that also spell operators are not among them, so
// "aMb" is one name while "a M b" is the larger of two values.
constexpr std::string_view kNameDelimiters = " ()*/\\%+-<>=!&|${";

// Each level method takes its operands from the next tighter level, then loops over its own
// operators and folds from the left; all of them advance the one cursor pos_. An object serves a
// single evaluation and only refers to the text and the table, so both must outlive it.
template <class Table>
class Parser {
public:
    Parser(std::string_view text, const Table& values) : text_(text), values_(values) {}

    double Run()
    {
        const double v = ParseOr();
        // An operand with no operator before it ends every loop, so "2 (3)" comes back here with
        // the cursor on the parenthesis and is refused instead of giving 2.
        if (Peek() != kEnd)
            Fail("Unknown character or missing operator");
        return v;
    }

private:
    // Outside 0 to 255, the range Peek gets from its unsigned cast, so a byte of 0xFF in the text
    // cannot pass for the end.
    static constexpr int kEnd = -1;

    // Counts the open ParsePrimary calls. Parentheses and prefix operators recurse through that
    // method, so one guard there bounds the stack use of the whole parser. Leaving the scope gives
    // the level back, so a chain such as 1+1+1 stays at depth 1.
    struct DepthGuard {
        explicit DepthGuard(Parser& p) : parser(p)
        {
            if (++parser.depth_ > ArithmeticExpression::kMaxNestingDepth)
                parser.Fail("Expression nested too deeply");
        }
        ~DepthGuard() { --parser.depth_; }
        Parser& parser;
    };

    [[noreturn]] void Fail(const std::string& message) const
    {
        // The caret stands under pos_, so callers fail before they move past the offending place.
        // For "1 +" the cursor is 3 and the caret falls just behind the text.
        std::string text = message + " in expression:\n";
        text.append(text_);
        text += '\n';
        text.append(pos_, ' ');
        text += "^\n";
        throw CException(text, "basictools/math/ArithmeticExpression", __LINE__);
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    // Next character after blanks, not consumed; kEnd at the end of the text.
    int Peek()
    {
        SkipBlanks();
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd;
    }

    // Consumes the rest of a multi-character operator whose first character
    // (at `start`) was just consumed.
    void ExpectRest(std::size_t start, std::string_view op)
    {
        for (std::size_t i = 1; i < op.size(); ++i) {
            // Peek has already skipped blanks, so the quoted part may end in one: "1 = 2" reports
            // '= '. The same skipping lets "| |" pass as "||".
            if (Peek() != static_cast<unsigned char>(op[i])) {
                Fail("Unknown operator '" + std::string(text_.substr(start, pos_ - start)) + "', did you mean '" +
                     std::string(op) + "' ?");
            }
            ++pos_;
        }
    }

    // The tables are keyed by std::string: a name is looked up through one
    // key buffer per thread, kept from one evaluation to the next, so that a
    // look-up allocates only when a name is longer than any before it.
    static const std::string& LookupKey(std::string_view name)
    {
        // The next call on this thread overwrites the returned string, so it has to be used at
        // once, as the table look-up does.
        thread_local std::string key;
        key.assign(name.data(), name.size());
        return key;
    }

    static double Truth(bool b) { return b ? 1.0 : 0.0; }
    // A value is true when it is neither zero nor NaN.
    static bool IsTrue(double v) { return v != 0.0 && !std::isnan(v); }

    double ParseOr()
    {
        // A single operand passes through unchanged: "5" stays 5, while "5 or 0" becomes 1.
        double v = ParseAnd();
        for (;;) {
            const int c = Peek();
            const std::size_t start = pos_;
            if (c == '|') {
                ++pos_;
                ExpectRest(start, "||");
            } else if (c == 'o') {
                // After a complete operand a letter can only begin an operator, so the first
                // letter settles the choice: "1 on" fails here and is not tried as a name.
                ++pos_;
                ExpectRest(start, "or");
            } else {
                return v;
            }
            // The right side is parsed even when the left already decides the result, because the
            // cursor has to get past it. An unknown name there is an error even after a true left
            // side.
            const double r = ParseAnd();
            v = Truth(IsTrue(v) || IsTrue(r));
        }
    }

    double ParseAnd()
    {
        double v = ParseEquality();
        for (;;) {
            const int c = Peek();
            const std::size_t start = pos_;
            if (c == '&') {
                ++pos_;
                ExpectRest(start, "&&");
            } else if (c == 'a') {
                ++pos_;
                ExpectRest(start, "and");
            } else {
                return v;
            }
            // For "1 or 0 and 0" this level sees only 0 and 0; the or above it then gives 1.
            const double r = ParseEquality();
            v = Truth(IsTrue(v) && IsTrue(r));
        }
    }

    double ParseEquality()
    {
        // Each result becomes the next left operand: "2 == 2 == 2" turns into 1 == 2 and gives 0.
        double v = ParseComparison();
        for (;;) {
            const int c = Peek();
            const std::size_t start = pos_;
            bool equal;
            if (c == '=') {
                ++pos_;
                ExpectRest(start, "==");
                equal = true;
            } else if (c == '!') {
                ++pos_;
                ExpectRest(start, "!=");
                equal = false;
            } else if (c == 'e') {
                ++pos_;
                ExpectRest(start, "eq");
                equal = true;
            } else if (c == 'n') {
                ++pos_;
                ExpectRest(start, "ne");
                equal = false;
            } else {
                return v;
            }
            const double r = ParseComparison();
            // equal unless one is less or greater than the other (NaN compares equal)
            const bool same = !(v < r || v > r);
            v = Truth(equal ? same : !same);
        }
    }

    double ParseComparison()
    {
        // A chain is not a range test: "3 > 2 > 1" turns into 1 > 1, which is 0. With NaN on
        // either side all four comparisons give 0.
        double v = ParseAdditive();
        for (;;) {
            const int c = Peek();
            bool less;
            bool orEqual;
            if (c == '<' || c == '>') {
                ++pos_;
                less = c == '<';
                orEqual = Peek() == '=';
                if (orEqual)
                    ++pos_;
            } else if (c == 'l' || c == 'g') {
                const std::size_t start = pos_;
                ++pos_;
                less = c == 'l';
                const int n = Peek();
                if (n == 't' || n == 'e') {
                    orEqual = n == 'e';
                    ++pos_;
                } else {
                    std::string shown(1, static_cast<char>(c));
                    if (n != kEnd)
                        shown += static_cast<char>(n);
                    (void)start;
                    // Fail does not return, so orEqual is set on every path that reaches the right
                    // operand.
                    Fail("Unknown operator '" + shown + "', did you mean " +
                         (less ? "'lt' or 'le'" : "'gt' or 'ge'") + " ?");
                }
            } else {
                return v;
            }
            const double r = ParseAdditive();
            if (less)
                v = Truth(orEqual ? v <= r : v < r);
            else
                v = Truth(orEqual ? v >= r : v > r);
        }
    }

    double ParseAdditive()
    {
        double v = ParseMultiplicative();
        for (;;) {
            const int c = Peek();
            if (c != '+' && c != '-')
                return v;
            ++pos_;
            const double r = ParseMultiplicative();
            // Folding from the left makes "10 - 4 - 3" equal 3, not 9.
            v = c == '+' ? v + r : v - r;
        }
    }

    static double FloorQuotient(double a, double b)
    {
        // The cast truncates towards zero, so a negative quotient needs one step down: -7 and 2
        // give -3.5, then -3, then -4. The range test is negated so that NaN also leaves early;
        // casting NaN or a value beyond 64 bits would be undefined.
        const double q = a / b;
        // Through a 64-bit integer; quotients outside its range stay as they are.
        if (!(q >= -9.2233720368547758e18 && q < 9.2233720368547758e18))
            return q;
        auto t = static_cast<std::int64_t>(q);
        if (static_cast<double>(t) > q)
            --t;
        return static_cast<double>(t);
    }

    double ParseMultiplicative()
    {
        // All seven operators share one level, the power included, and run left to right: "2 * 3 ^
        // 2" is 36. A sign belongs to the primary, so "-2 ^ 2" is 4.
        double v = ParsePrimary();
        for (;;) {
            const int c = Peek();
            switch (c) {
            case '*': case '/': case '%': case '\\': case '^': case 'M': case 'm': break;
            default: return v;
            }
            ++pos_;
            const double r = ParsePrimary();
            switch (c) {
            case '*': v = v * r; break;
            case '/': v = v / r; break;
            // fmod keeps the sign of the left operand: -7 % 3 is -1, whereas the backslash
            // operator rounds down.
            case '%': v = std::fmod(v, r); break;
            case '\\': v = FloorQuotient(v, r); break;
            case '^': v = std::pow(v, r); break;
            // Comparisons with NaN are false, so if either side of M or m is NaN the right operand
            // is the result.
            case 'M': v = v > r ? v : r; break;
            case 'm': v = v < r ? v : r; break;
            default: break;
            }
        }
    }

    // Built digit by digit in double precision: the integer part as
    // previous x 10 + digit, each fraction digit adding digit x w, w starting
    // at 0.1 and shrinking tenfold per digit (".25" and "." read as 0.25 and 0).
    double ParseNumber()
    {
        // Since Peek skips blanks, "1 000" reads as 1000. There is no exponent form: in "1e3" the
        // number ends at 1 and the e is taken for the start of "eq".
        double value = 0.0;
        for (int c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
            value = value * 10.0 + (c - '0');
            ++pos_;
        }
        if (Peek() == '.') {
            ++pos_;
            double w = 0.1;
            for (int c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
                value += (c - '0') * w;
                w *= 0.1;
                ++pos_;
            }
        }
        return value;
    }

    bool TryFunction(double& result)
    {
        // Takes everything from the cursor to the next parenthesis as the candidate name. In "a +
        // count(b)" at a, that is "a + count", so the answer is false and the cursor stays for
        // ParseNamedValue. A blank before the parenthesis also prevents a match.
        const std::size_t paren = text_.find('(', pos_);
        if (paren == std::string_view::npos)
            return false;
        const std::string_view name = text_.substr(pos_, paren - pos_);
        if (name != "count" && name != "feature")
            return false;
        // The first closing parenthesis ends the arguments, so they cannot contain parentheses
        // themselves.
        const std::size_t close = text_.find(')', paren + 1);
        if (close == std::string_view::npos)
            Fail("Mismatched parentheses for " + std::string(name) + "().");
        const std::string_view args = text_.substr(paren + 1, close - paren - 1);
        if (name == "count") {
            std::size_t commas = 0;
            for (char ch : args)
                commas += ch == ',' ? 1 : 0;
            // Counts separators, not contents: "a,b" gives 2, "a,,b" gives 3, and only a
            // completely empty list gives 0.
            result = args.empty() ? 0.0 : static_cast<double>(1 + commas);
        } else {
            // The argument is used as written, blanks included. It enters the pool before the
            // query, so IsInStringPool finds it afterwards whether or not the feature is enabled.
            AddToStringPool(args);
            result = Truth(IsFeatureEnabled(args));
        }
        pos_ = close + 1;
        return true;
    }

    double ParseNamedValue()
    {
        std::string_view name;
        std::size_t length;
        // name is the key to look up, length the number of characters to consume. They differ for
        // the braced form: "${a b}" has the key "a b" and length 6. Braces let a name contain
        // blanks and operator characters.
        if (text_.substr(pos_, 2) == "${") {
            const std::size_t close = text_.find('}', pos_ + 2);
            if (close == std::string_view::npos) {
                name = text_.substr(pos_ + 2);
                length = text_.size() - pos_;
            } else {
                name = text_.substr(pos_ + 2, close - pos_ - 2);
                length = name.size() + 3;
            }
        } else {
            // A braced group inside a longer name is stepped over whole, and its braces stay in
            // the key: "a${b c}d" is looked up exactly as written.
            std::size_t i = pos_;
            while (i < text_.size()) {
                const char ch = text_[i];
                if (ch == '$' || ch == '{') {
                    const std::size_t close = text_.find('}', i);
                    // no "}" left: the name runs past this one character
                    i = close == std::string_view::npos ? i + 1 : close + 1;
                    continue;
                }
                if (kNameDelimiters.find(ch) != std::string_view::npos)
                    break;
                ++i;
            }
            name = text_.substr(pos_, i - pos_);
            length = name.size();
        }
        if (name.empty())
            Fail("Missing operand");
        const auto it = values_.find(LookupKey(name));
        if (it == values_.end())
            Fail("Unknown constant: " + std::string(name));
        // The cursor moves only after a successful look-up, so the caret of an unknown constant
        // points at the start of its name.
        pos_ += length;
        return it->second;
    }

    double ParsePrimary()
    {
        DepthGuard guard(*this);
        const int c = Peek();
        if (c == kEnd)
            Fail("Unexpected end");
        if (c == '!') {
            ++pos_;
            // Applies to the next primary only: "!1 == 0" negates 1 first, then compares 0 with 0
            // and gives 1.
            return Truth(!IsTrue(ParsePrimary()));
        }
        if (c == '(') {
            ++pos_;
            const double v = ParseOr();
            if (Peek() != ')')
                Fail("Mismatched parentheses");
            ++pos_;
            return v;
        }
        if (c == '+') {
            ++pos_;
            return ParsePrimary();
        }
        if (c == '-') {
            ++pos_;
            return -ParsePrimary();
        }
        if ((c >= '0' && c <= '9') || c == '.')
            return ParseNumber();
        double result;
        // Functions go before names; otherwise "count" would be looked up as a constant.
        if (TryFunction(result))
            return result;
        return ParseNamedValue();
    }

    std::string_view text_;
    const Table& values_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// Shared by all threads: look-ups take the lock shared, insertion takes it exclusively.
struct StringPool {
    std::shared_mutex lock;
    std::unordered_set<std::string> names;
};

StringPool& Pool()
{
    // Built on first use, so calls made during static initialisation find it ready.
    static StringPool pool;
    return pool;
}

}  // namespace

double ArithmeticExpression::Evaluate(std::string_view expression, const HashValues& namedValues)
{
    return Parser<HashValues>(expression, namedValues).Run();
}

double ArithmeticExpression::Evaluate(std::string_view expression, const OrderedValues& namedValues)
{
    return Parser<OrderedValues>(expression, namedValues).Run();
}

std::string_view AddToStringPool(std::string_view text)
{
    StringPool& pool = Pool();
    {
        std::shared_lock lock(pool.lock);
        if (pool.names.count(std::string(text)) != 0)
            return text;
    }
    // The shared lock is gone by now, so another thread may have added the same text meanwhile;
    // the set then ignores the second insertion. The returned view is the caller's own, not the
    // stored copy, and lives only as long as the caller's text.
    std::unique_lock lock(pool.lock);
    pool.names.emplace(text);
    return text;
}

bool IsInStringPool(std::string_view text)
{
    StringPool& pool = Pool();
    std::shared_lock lock(pool.lock);
    return pool.names.count(std::string(text)) != 0;
}

}  // namespace Korvane
