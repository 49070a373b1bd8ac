// Adapter expressions: tokenizing, reading arguments, and every pair of the
// thirteen signal and slot signatures.
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/SignalAdapterImpl.h"
#include "SignalTestSupport.h"

using namespace sigtest;

namespace {

// Feeds slot texts such as "Slot2($1, 7)" to a SignalConnector and checks both what the slots
// receive and which log lines a refusal leaves. The first test sweeps the 13 x 13 signature pairs
// and builds each argument list side by side with the call record it should produce. Others call
// the tokenizer, the argument conversion and the signature dispatch directly. Log lines gather in
// the inherited mLines, so a case that counts them has to call Clear() first.
const char* kLocated = "SignalAdapterImpl.h:";

// The size test comes first because s.size() - tail.size() is unsigned and would wrap for a tail
// longer than s. An empty tail matches every text.
bool HasSuffix(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What a test writes for a literal of each type, and what the slot then sees.
std::string LiteralToken(char type)
{
    // 2.5 and 0.75 are exact in binary, so they print back with the same digits and can be
    // compared as text.
    switch (type) {
    case 'i': return "7";
    case 'f': return "2.5";
    case 'd': return "0.75";
    default: return "'lit'";
    }
}

// Must change together with LiteralToken: the same value with its type letter in front, and a
// string without its quotes ('lit' becomes s:lit).
std::string LiteralSeen(char type)
{
    switch (type) {
    case 'i': return "i:7";
    case 'f': return "f:2.5";
    case 'd': return "d:0.75";
    default: return "s:lit";
    }
}

// The record of a slot argument that was fed from signal argument k, where k counts from 1 as in
// "$1". It is compared as text with the receiver's calls, so the type letter and number format
// have to agree with what FakeOwner writes.
std::string SignalSeen(char type, int k)
{
    std::ostringstream os;
    switch (type) {
    case 'i': os << "i:" << SampleArg<int>(k); break;
    case 'f': os << "f:" << SampleArg<float>(k); break;
    case 'd': os << "d:" << SampleArg<double>(k); break;
    default: os << "s:" << SampleArg<std::string>(k); break;
    }
    return os.str();
}

class AdapterTest : public SignalLogCapture
{
};

}  // namespace

// One signal and one slot of each signature on two owners: for every pair,
// a direct connection works exactly when the signatures are equal, and an
// adapter that feeds each slot argument from the signal where the types
// match (in reverse order, so equal types get swapped) and from a literal
// otherwise makes the expected call; wrong counts, references and literals
// are refused with their texts and leave nothing connected.
TEST_F(AdapterTest, EverySignaturePair)
{
    // s and t are signature numbers that also form the names "Sig0" to "Sig12" and "Slot0" to
    // "Slot12"; s == t therefore means equal signatures.
    for (int s = 0; s <= 12; ++s) {
        for (int t = 0; t <= 12; ++t) {
            // All 169 pairs run through the same checks, so a failure would not tell which pair it
            // belongs to without this trace.
            SCOPED_TRACE("signal " + std::to_string(s) + " slot " + std::to_string(t));
            const std::string signalLetters = Letters(s);
            const std::string slotLetters = Letters(t);
            const std::string signalName = "Sig" + std::to_string(s);
            const std::string slotName = "Slot" + std::to_string(t);

            // direct connection
            {
                // Each block makes its own owners and connector, so that no connection or recorded
                // call of one check reaches the next.
                FakeOwner sender, receiver;
                Clear();
                SignalConnector connector(&sender, &receiver);
                EXPECT_EQ(connector.Connect(signalName, slotName), s == t);
                if (s != t) {
                    ASSERT_EQ(mLines.size(), 1u);
                    EXPECT_TRUE(HasSuffix(mLines[0].message,
                                         std::string("The signal type ") + SignatureTypeName(s) +
                                             " is not compatible with the slot type " + SignatureTypeName(t)));
                }
                // Emitting after a refused connection shows that nothing was left attached, which
                // the return value alone would not prove.
                sender.Emit(s);
                EXPECT_EQ(receiver.calls.size(), s == t ? 1u : 0u);
            }

            // adapter with references and literals
            std::string args;
            std::string expected = slotName + "(";
            for (std::size_t i = 0; i < slotLetters.size(); ++i) {
                // The signal arguments of this slot argument's type, numbered from 1 like the
                // references.
                std::vector<int> positions;
                for (std::size_t k = 0; k < signalLetters.size(); ++k) {
                    if (signalLetters[k] == slotLetters[i])
                        positions.push_back(static_cast<int>(k) + 1);
                }
                if (i > 0) {
                    args += ", ";
                    expected += ",";
                }
                if (positions.empty()) {
                    args += LiteralToken(slotLetters[i]);
                    expected += LiteralSeen(slotLetters[i]);
                } else {
                    // Walks the matches backwards: with positions {1, 2, 3}, slot arguments i = 0,
                    // 1, 2 take $3, $2, $1. The modulo keeps the index in range when the slot has
                    // more arguments than there are matches; with {1}, every i gives $1.
                    const int k = positions[positions.size() - 1 - i % positions.size()];
                    args += "$" + std::to_string(k);
                    expected += SignalSeen(slotLetters[i], k);
                }
            }
            expected += ")";
            {
                FakeOwner sender, receiver;
                Clear();
                SignalConnector connector(&sender, &receiver);
                ASSERT_TRUE(connector.Connect(signalName, slotName + "(" + args + ")")) << args;
                EXPECT_TRUE(mLines.empty());
                // The second emission has to give the same record, so references must be read anew
                // and literals must survive the first call.
                sender.Emit(s);
                sender.Emit(s);
                ASSERT_EQ(receiver.calls.size(), 2u);
                EXPECT_EQ(receiver.calls[0], expected) << args;
                EXPECT_EQ(receiver.calls[1], expected);
                // The lookup uses the bare slot name; the argument list is not part of the
                // connection's key.
                EXPECT_TRUE(connector.IsConnected(signalName, slotName));
            }

            // refusals: each is one message and no connection
            struct Refusal
            {
                std::string args;
                std::string message;
                // True when the message starts with its source location; only its end is then
                // compared, otherwise the whole text.
                bool located;
            };
            std::vector<Refusal> refusals;
            std::string tooMany;
            // The <= makes one argument more than the slot takes: "1,1,1" for two, "1" for none.
            // String slots expect the count message too, although 1 is no quoted string, so the
            // count has to be checked before any value.
            for (std::size_t i = 0; i <= slotLetters.size(); ++i)
                tooMany += (i ? "," : "") + std::string("1");
            refusals.push_back({tooMany,
                                "Bad number of arguments for slot " + slotName + ". Expected " +
                                    std::to_string(slotLetters.size()) + ", got " +
                                    std::to_string(slotLetters.size() + 1) + ".",
                                true});
            if (!slotLetters.empty()) {
                // Valid literals for the second argument onwards, so that the first one is the
                // only possible cause of the refusal.
                const std::string rest = [&] {
                    std::string r;
                    for (std::size_t i = 1; i < slotLetters.size(); ++i)
                        r += ", " + LiteralToken(slotLetters[i]);
                    return r;
                }();
                // Uses the first signal argument of another type than slot argument 1. There is no
                // such case when the signal has no arguments or all of them match.
                for (std::size_t k = 0; k < signalLetters.size(); ++k) {
                    if (signalLetters[k] != slotLetters[0]) {
                        const std::string ref = "$" + std::to_string(k + 1);
                        refusals.push_back({ref + rest,
                                            "Can't connect argument " + ref + " of signal " + signalName +
                                                " to argument 1 of slot " + slotName + ": not the same type",
                                            false});
                        break;
                    }
                }
                // A reference just past the signal's last argument, such as $2 for a signal with
                // one. Signals with three are left out, because $4 is not read as a reference but
                // as a bad literal (see NumericAndStringLiterals).
                if (signalLetters.size() < 3) {
                    const std::string ref = "$" + std::to_string(signalLetters.size() + 1);
                    refusals.push_back({ref + rest,
                                        "Can't connect argument " + ref + " of signal " + signalName +
                                            " to argument 1 of slot " + slotName + ": signal has " +
                                            std::to_string(signalLetters.size()) + " arguments.",
                                        false});
                }
                const char first = slotLetters[0];
                if (first == 's') {
                    refusals.push_back({"abc" + rest,
                                        "Bad value abc for argument 1 of slot " + slotName +
                                            ": Strings need to be between single quotes ' or back quotes `.",
                                        false});
                } else {
                    // The expected text names both the type and the standard conversion function
                    // that failed. "x1" fails because no number can be read from its start; "1x"
                    // would pass as 1.
                    const std::string word = first == 'i' ? "int" : first == 'f' ? "float" : "double";
                    const std::string fn = first == 'i' ? "stoi" : first == 'f' ? "stof" : "stod";
                    refusals.push_back({"x1" + rest,
                                        "Bad value 'x1' for argument 1 of slot " + slotName + ". Expected a " +
                                            word + ".\n(exception: invalid " + fn + " argument)",
                                        false});
                }
            }
            for (const Refusal& r : refusals) {
                FakeOwner sender, receiver;
                Clear();
                SignalConnector connector(&sender, &receiver);
                EXPECT_FALSE(connector.Connect(signalName, slotName + "(" + r.args + ")")) << r.args;
                ASSERT_EQ(mLines.size(), 1u) << r.args;
                EXPECT_EQ(mLines[0].category, "description");
                EXPECT_EQ(mLines[0].level, "error");
                if (r.located) {
                    EXPECT_NE(mLines[0].message.find(kLocated), std::string::npos);
                    EXPECT_NE(mLines[0].message.find("[ParseAdapterArgs] "), std::string::npos);
                    EXPECT_TRUE(HasSuffix(mLines[0].message, r.message)) << mLines[0].message;
                } else {
                    EXPECT_EQ(mLines[0].message, r.message);
                }
                EXPECT_FALSE(connector.IsConnected(signalName, slotName));
                sender.Emit(s);
                EXPECT_TRUE(receiver.calls.empty());
            }
        }
    }
}

TEST_F(AdapterTest, TokenizerCutsListsAndReportsBadOnes)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> tokens;  // expected tokens (also those found before an error)
        std::string error;                // "" when accepted
    };
    // Errors quote the list after the slot name, with its trailing spaces cut but its leading ones
    // kept, as the last case shows.
    const std::string p = "Bad argument list: S(";
    // A quote counts only at the start of a token, so ab'c passes, and commas or brackets inside
    // quotes do not cut. Spaces around a token are dropped but a tab stays, hence "\t5". A comma
    // at the very end is reported before any token is cut: "1," yields none, and "'on," gets the
    // comma message and not the quote one. With "1,,2" the error comes later, so "1" is already in
    // the list.
    const std::vector<Case> cases = {
        {"", {}, ""},
        {"   ", {}, ""},
        {"$1", {"$1"}, ""},
        {" 12 ", {"12"}, ""},
        {"'on'", {"'on'"}, ""},
        {"`it's`", {"`it's`"}, ""},
        {"'(x)'", {"'(x)'"}, ""},
        {"'a, b'", {"'a, b'"}, ""},
        {"''", {"''"}, ""},
        {"ab'c", {"ab'c"}, ""},
        {"1 ,\t5", {"1", "\t5"}, ""},
        {"'it''s'", {"'it'"}, p + "'it''s'): missing comma after 'it'"},
        {"1 2", {"1"}, p + "1 2): missing comma after 1"},
        {"1,", {}, p + "1,): missing argument after last comma"},
        {"'on,", {}, p + "'on,): missing argument after last comma"},
        {",1", {}, p + ",1): missing argument before comma."},
        {"1,,2", {"1"}, p + "1,,2): missing argument before comma."},
        {"'on", {}, p + "'on): mismatched ' quote."},
        {"1, '", {"1"}, p + "1, '): mismatched ' quote."},
        {" 'a' 'b' ", {"'a'"}, p + " 'a' 'b'): missing comma after 'a'"},
    };
    for (const Case& c : cases) {
        Clear();
        std::string_view text = c.text;
        std::vector<std::string_view> tokens;
        const bool ok = SignalConnector::TokenizeAdapterArgs(text, tokens, "S");
        EXPECT_EQ(ok, c.error.empty()) << c.text;
        // The tokens are views, so they are copied into strings to compare with the expected list.
        // The comparison also runs for refused texts and pins what was cut before the error.
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.tokens) << c.text;
        if (c.error.empty()) {
            EXPECT_TRUE(mLines.empty()) << c.text;
        } else {
            ASSERT_EQ(mLines.size(), 1u) << c.text;
            EXPECT_NE(mLines[0].message.find("[TokenizeAdapterArgs] "), std::string::npos);
            EXPECT_TRUE(HasSuffix(mLines[0].message, c.error)) << mLines[0].message;
        }
    }
}

TEST_F(AdapterTest, NumericAndStringLiterals)
{
    using Sig = void(double);
    // The entry's type has to agree with Sig, the signature that the conversion is instantiated
    // with; the third template choice, the literal's type, varies below.
    SignalSlotEntry signal{"Sig", e_void_double, {}};
    // This entry stays e_void_int for the float, double and string checks as well: the type named
    // in a message follows the template argument, and the entry supplies the slot's name.
    SignalSlotEntry slot{"Slot", e_void_int, {}};
    struct IntCase
    {
        std::string token;
        bool ok;
        int value;
        std::string reason;
    };
    // Conversion has std::stoi's rules: it reads the longest decimal start and ignores the rest,
    // so "7x" gives 7, "3.9" gives 3 and "0x10" stops at the x with 0. The limits are those of a
    // 32-bit int. "$4", "$0" and "$" are no references and fail as numbers.
    const std::vector<IntCase> ints = {
        {"+12", true, 12, ""},       {"-0", true, 0, ""},
        {"7x", true, 7, ""},         {"3.9", true, 3, ""},
        {"0x10", true, 0, ""},       {"\t5", true, 5, ""},
        {"2147483647", true, 2147483647, ""},
        {"2147483648", false, 0, "stoi argument out of range"},
        {"-2147483649", false, 0, "stoi argument out of range"},
        {"abc", false, 0, "invalid stoi argument"},
        {"-", false, 0, "invalid stoi argument"},
        {"$4", false, 0, "invalid stoi argument"},
        {"$0", false, 0, "invalid stoi argument"},
        {"$", false, 0, "invalid stoi argument"},
    };
    for (const IntCase& c : ints) {
        Clear();
        // Start values that no case expects: -99 shows that a refused token leaves the literal
        // alone, and 5 that the index is really set to 0, the mark of a literal.
        int literal = -99;
        int32_t index = 5;
        // The inner parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ((ConvertAdapterArg<Sig, int>(c.token, literal, index, 2, signal, slot)), c.ok) << c.token;
        EXPECT_EQ(index, 0);
        if (c.ok) {
            EXPECT_EQ(literal, c.value) << c.token;
        } else {
            EXPECT_EQ(literal, -99);
            ASSERT_EQ(mLines.size(), 1u);
            EXPECT_EQ(mLines[0].message, "Bad value '" + c.token +
                                             "' for argument 2 of slot Slot. Expected a int.\n(exception: " +
                                             c.reason + ")");
        }
    }

    float f = 0;
    int32_t index = 0;
    EXPECT_TRUE((ConvertAdapterArg<Sig, float>(".5", f, index, 1, signal, slot)));
    EXPECT_EQ(f, 0.5f);
    // Text after the number is ignored for floats too, so a unit may follow it.
    EXPECT_TRUE((ConvertAdapterArg<Sig, float>("2.5kHz", f, index, 1, signal, slot)));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE((ConvertAdapterArg<Sig, float>("nan", f, index, 1, signal, slot)));
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(f));
    Clear();
    // 1e40 is beyond the float range (about 3.4e38) but well within double, which accepts it
    // below; double refuses only from about 1.8e308, hence 1e400.
    EXPECT_FALSE((ConvertAdapterArg<Sig, float>("1e40", f, index, 1, signal, slot)));
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_EQ(mLines[0].message,
              "Bad value '1e40' for argument 1 of slot Slot. Expected a float.\n(exception: stof argument out of range)");
    Clear();
    EXPECT_FALSE((ConvertAdapterArg<Sig, float>("x1", f, index, 1, signal, slot)));
    EXPECT_NE(mLines.at(0).message.find("(exception: invalid stof argument)"), std::string::npos);
    double d = 0;
    EXPECT_TRUE((ConvertAdapterArg<Sig, double>("1e40", d, index, 1, signal, slot)));
    EXPECT_EQ(d, 1e40);
    Clear();
    EXPECT_FALSE((ConvertAdapterArg<Sig, double>("1e400", d, index, 1, signal, slot)));
    EXPECT_NE(mLines.at(0).message.find("(exception: stod argument out of range)"), std::string::npos);

    struct StringCase
    {
        std::string token;
        bool ok;
        std::string value;
    };
    // The closing quote must be a second character of the same kind as the opening one, so a lone
    // ' and 'abc` are refused. Inside quotes $1 is plain text and not a reference.
    const std::vector<StringCase> strings = {
        {"''", true, ""},         {"`it's`", true, "it's"}, {"'$1'", true, "$1"},
        {"'", false, ""},         {"'abc`", false, ""},     {"abc", false, ""},
    };
    for (const StringCase& c : strings) {
        Clear();
        std::string literal = "unchanged";
        EXPECT_EQ((ConvertAdapterArg<Sig, std::string>(c.token, literal, index, 1, signal, slot)), c.ok) << c.token;
        EXPECT_EQ(index, 0);
        if (c.ok) {
            EXPECT_EQ(literal, c.value);
        } else {
            EXPECT_EQ(literal, "unchanged");
            // at(0) throws when nothing was logged, which fails the test instead of reading past
            // the end.
            EXPECT_EQ(mLines.at(0).message, "Bad value " + c.token +
                                                " for argument 1 of slot Slot: Strings need to be between single "
                                                "quotes ' or back quotes `.");
        }
    }
}

TEST_F(AdapterTest, InvocationPassesStringsByReferenceAndNeverConverts)
{
    Signals sender;
    Slots receiver;
    boost::signals2::signal<void(const std::string&, int)> textSignal;
    boost::signals2::signal<void(int, float)> intFloat;
    sender.RegisterSignal("Text", &textSignal);
    sender.RegisterSignal("IntFloat", &intFloat);
    const std::string* seen = nullptr;
    std::vector<const std::string*> literalAddresses;
    double seenDouble = 0;
    // Keeps the address and not the text, so a copy made anywhere between the signal and the slot
    // would be noticed.
    receiver.RegisterSlot<void(const std::string&)>("Keep", [&](const std::string& s) { seen = &s; });
    receiver.RegisterSlot<void(const std::string&)>("Lit", [&](const std::string& s) {
        literalAddresses.push_back(&s);
        EXPECT_EQ(s, "on");
    });
    receiver.RegisterSlot<void(double)>("Real", [&](double v) { seenDouble = v; });

    SignalConnector connector(&sender, &receiver);
    ASSERT_TRUE(connector.Connect("Text", "Keep($1)"));
    ASSERT_TRUE(connector.Connect("Text", "Lit('on')"));
    // Neither signal argument is used: a slot may be fed by literals alone, whatever the signal
    // carries.
    ASSERT_TRUE(connector.Connect("IntFloat", "Real(2.5)"));
    EXPECT_FALSE(connector.Connect("IntFloat", "Real($2)"));  // already connected, keyed by slot name

    // A named string, so that its address can be compared after the emissions; a plain "hello"
    // would make a temporary for each call.
    const std::string emitted = "hello";
    textSignal(emitted, 3);
    textSignal(emitted, 4);
    EXPECT_EQ(seen, &emitted);
    ASSERT_EQ(literalAddresses.size(), 2u);
    // Equal addresses in two emissions mean that the literal is stored once with the connection
    // and handed out by reference.
    EXPECT_EQ(literalAddresses[0], literalAddresses[1]);
    intFloat(9, 7.5f);
    // Still the literal, neither 9 nor 7.5: the refused second Connect did not replace the first
    // connection.
    EXPECT_EQ(seenDouble, 2.5);
}

TEST_F(AdapterTest, SlotTextForms)
{
    struct Case
    {
        std::string slotText;
        bool ok;
        std::string lastMessageTail;
    };
    // Without a closing parenthesis at the end the whole text is taken as the name, so "Slot1(" is
    // looked up as it stands. A space before the parenthesis belongs to the name as well. The list
    // runs to the last parenthesis, which makes B(1) a single argument, and a blank list counts as
    // no arguments.
    const std::vector<Case> cases = {
        {"Slot1)", false, " Bad slot name 'Slot1)' : Missing parenthesis."},
        {")", false, " Bad slot name ')' : Missing parenthesis."},
        {"Slot1(", false, "The slot Slot1( does not exist in this component"},
        {"", false, "The slot  does not exist in this component"},
        {"Slot0(B(1))", false, "Bad number of arguments for slot Slot0. Expected 0, got 1."},
        {"Slot1 ($1)", false, "The slot Slot1  does not exist in this component"},
        {"Slot0(   )", true, ""},
        {"Slot1( $1 )", true, ""},
    };
    for (const Case& c : cases) {
        FakeOwner sender, receiver;
        Clear();
        SignalConnector connector(&sender, &receiver);
        EXPECT_EQ(connector.Connect("Sig1", c.slotText), c.ok) << c.slotText;
        if (!c.ok) {
            ASSERT_FALSE(mLines.empty()) << c.slotText;
            // Only the last line is compared, so other messages may come before it.
            EXPECT_TRUE(HasSuffix(mLines.back().message, c.lastMessageTail)) << mLines.back().message;
        }
    }
}

TEST_F(AdapterTest, UnknownSignatureValueIsRefused)
{
    bool called = false;
    // The callback is generic because the dispatch calls it with a different type for each
    // signature. It sets the flag and returns true, so a wrong call would show both in the result
    // and in `called`.
    EXPECT_FALSE(SignalConnector::CallWithSignature(e_void_bytes, [&](auto) { return called = true; }));
    EXPECT_FALSE(SignalConnector::CallWithSignature(-1, [&](auto) { return called = true; }));
    EXPECT_FALSE(called);
    // One line for each of the two refused values.
    ASSERT_EQ(mLines.size(), 2u);
    EXPECT_TRUE(HasSuffix(mLines[0].message, "[CallWithSignature] This signal type does not exist"));
}
