/*
 * Two stateless checks: one tests a name against a length limit and a list of allowed characters,
 * the other lets strtol decide whether a whole text is an integer.
 */
#include "jucekorvanelib/Utils/TextChecks.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace Korvane::JuceKorvaneLib {

bool ValidateName(const std::string& name, int32_t maximumLength, std::string& message)
{
    if (static_cast<int32_t>(name.size()) > maximumLength) {
        message = "The name's length cannot exceed " + std::to_string(maximumLength) + " characters";
        return false;
    }
    if (name.empty()) {
        message = "Please enter a name for this config";
        return false;
    }
    constexpr std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    for (char c : name) {
        if (allowed.find(c) == std::string_view::npos) {
            message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
            return false;
        }
    }
    return true;
}

bool IsInteger(const std::string& text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    // strtol skips leading white space, so " 5" has to be refused here.
    if (!(first >= '0' && first <= '9') && first != '+' && first != '-')
        return false;
    char* end = nullptr;
    errno = 0;
    (void)std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it can't use: "12a" leaves end at the 'a' and a lone "-"
    // leaves it at the start, so both give false.
    return end == text.c_str() + text.size();
}

}  // namespace Korvane::JuceKorvaneLib
