/*
 * Turns the variable parts of a text into numbered placeholders, so that one dictionary entry
 * serves any values, and puts the values back into the translated pattern. Extract builds the
 * lookup key and collects the values; Replace fills a pattern from that list by number. The values
 * are views into the text given to Extract, so that text must stay alive until Replace has run.
 */
#include "localization/RuntimeTextTranslation.h"

#include "basictools/Log.h"

#include <cstdint>
#include <limits>

namespace Korvane::DynamicFields {

// Values are appended without clearing the vector while numbering starts at 1, so the numbers
// match only if the caller passes an empty vector. Malformed text comes back whole as the key, but
// values found before the bad brace stay in the vector: "{a} {b" leaves "a" there.
std::string Extract(std::string_view text, std::vector<std::string_view>& fields, bool& ok)
{
    ok = true;
    std::size_t open = text.find('{');
    if (open == std::string_view::npos)
        return std::string(text);

    std::string key(text.substr(0, open + 1));
    unsigned number = 0;
    for (;;) {
        const std::size_t close = text.find('}', open + 1);
        const std::size_t nested = text.find('{', open + 1);
        if (close == std::string_view::npos) {
            KLOG_LOC("internal", kLogError, "DynamicField postfix not found.");
            ok = false;
            return std::string(text);
        }
        if (nested != std::string_view::npos && nested < close) {
            KLOG_LOC("internal", kLogError, "DynamicField prefix found between a prefix and a postfix.");
            ok = false;
            return std::string(text);
        }
        fields.push_back(text.substr(open + 1, close - open - 1));
        key += std::to_string(++number);
        const std::size_t next = text.find('{', close + 1);
        if (next == std::string_view::npos) {
            key.append(text.substr(close));
            return key;
        }
        // Copies from the closing brace through the next opening one, so the next number lands
        // inside the braces. For "Loading {name} of {n}" this adds "} of {".
        key.append(text.substr(close, next - close + 1));
        open = next;
    }
}

std::string Extract(std::string_view text, std::vector<std::string_view>& fields)
{
    bool ok;
    return Extract(text, fields, ok);
}

// Placeholders may repeat or change order, as a translation may need. A brace error discards the
// partial result and returns the pattern untouched.
std::string Replace(std::string_view translation, const std::vector<std::string_view>& fields)
{
    if (translation.find('{') == std::string_view::npos)
        return std::string(translation);

    std::string result;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = translation.find('{', pos);
        if (open == std::string_view::npos) {
            result.append(translation.substr(pos));
            return result;
        }
        result.append(translation.substr(pos, open - pos));
        const std::size_t close = translation.find('}', open + 1);
        const std::size_t nested = translation.find('{', open + 1);
        if (close == std::string_view::npos) {
            KLOG_LOC("internal", kLogError, "Placeholder postfix not found.");
            return std::string(translation);
        }
        if (nested != std::string_view::npos && nested < close) {
            KLOG_LOC("internal", kLogError, "Placeholder prefix between a placeholder prefix and a placeholder postfix.");
            return std::string(translation);
        }
        // leading decimal number of the placeholder
        uint64_t n = 0;
        bool valid = false;
        for (std::size_t i = open + 1; i < close; ++i) {
            const char c = translation[i];
            // Digits count only up to the first other character, so "{2nd}" means field 2 and
            // "{x}" has no number.
            if (c < '0' || c > '9')
                break;
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            // Tests before multiplying, since unsigned overflow would wrap to a small number and
            // could pick a real field. With n at 1844674407370955161, a digit 5 still fits and a
            // digit 6 does not.
            if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
                valid = false;
                n = std::numeric_limits<uint64_t>::max();
                break;
            }
            n = n * 10 + digit;
            valid = true;
        }
        if (!valid)
            n = std::numeric_limits<uint64_t>::max();
        // Placeholders count from 1 and the vector from 0. Zero or a number past the end is
        // written back in braces.
        if (valid && n >= 1 && n <= fields.size()) {
            result.append(fields[static_cast<std::size_t>(n - 1)]);
        } else {
            KLOG_LOC("internal", kLogWarning, "Missing dynamic field.");
            result += '{';
            result += std::to_string(n);
            result += '}';
        }
        pos = close + 1;
    }
}

}  // namespace Korvane::DynamicFields
