// Name validation of naming dialogs and the integer test of attribute texts.
#include <gtest/gtest.h>

#include "jucekorvanelib/Utils/TextChecks.h"

using namespace Korvane::JuceKorvaneLib;

TEST(TextChecks, ValidateName)
{
    const std::string lengthMsg = "The name's length cannot exceed 10 characters";
    const std::string emptyMsg = "Please enter a name for this config";
    const std::string charMsg = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
    struct Case
    {
        std::string name;
        int32_t max;
        std::string message;  // "" when accepted
    };
    // The limit is inclusive: ten characters pass a maximum of 10 and eleven fail. An empty name
    // is refused as empty even when the maximum is 0, and bytes outside ASCII count as forbidden
    // characters.
    const std::vector<Case> cases = {
        {"My Config (2)", 32, ""},
        {"it's", 32, ""},
        {"a_b-c.d&{x}[y]", 32, ""},
        {"0123456789", 10, ""},
        {"0123456789/", 10, lengthMsg},  // length first, even with a forbidden character
        {"", 0, emptyMsg},
        {"", 10, emptyMsg},
        {"a/b", 32, charMsg},
        {"a.b!", 32, charMsg},
        {"caf\xc3\xa9", 32, charMsg},
        {"tab\there", 32, charMsg},
    };
    for (const Case& c : cases) {
        // The preset text shows that an accepted name leaves the caller's message untouched, while
        // a refused one replaces it.
        std::string message = "unchanged";
        EXPECT_EQ(ValidateName(c.name, c.max, message), c.message.empty()) << c.name;
        EXPECT_EQ(message, c.message.empty() ? "unchanged" : c.message) << c.name;
    }
}

TEST(TextChecks, IsInteger)
{
    // The whole text must be one optional sign and at least one digit. The long row of nines
    // passes because the form is tested, not whether the value fits an integer type.
    const std::pair<std::string, bool> cases[] = {
        {"42", true},  {"-7", true},   {"+0", true},  {"99999999999999999999999", true},
        {"", false},   {"+", false},   {" 42", false}, {"4.2", false}, {"12px", false}, {"-", false},
        {"x1", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsInteger(text), expected) << text;
}
