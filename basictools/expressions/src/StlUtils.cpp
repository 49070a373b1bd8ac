/*
 * Substitutes string constants into text in two styles. The reference style handles ${name}
 * through one worker, which the strict and the lenient entry points call with a different flag for
 * unknown names; the plain style replaces bare occurrences of a name wherever they stand. Both
 * work on a copy, so the caller's text stays untouched.
 */
#include "basictools/StlUtils.h"

#include "basictools/CException.h"

#include <vector>

namespace Korvane::stlutils {

namespace {

// Resolves the ${...} references of `s`, innermost first. Works with an
// explicit stack of open references so that deeply nested input cannot
// exhaust the call stack. With `keepUnknown`, references to names that are not
// constants stay as written; otherwise they fail.
std::string Resolve(std::string_view given, const StringConstants& constants, bool keepUnknown)
{
    std::string s(given);
    if (s.find("${") == std::string::npos)
        return s;

    std::size_t scan = 0;
    for (;;) {
        const std::size_t first = s.find("${", scan);
        if (first == std::string::npos)
            break;
        // The stack holds the start offsets of references still open. For ${A${B}} with B = x and
        // Ax = 5, offsets 0 and 3 are pushed; closing the inner one gives ${Ax}, and closing the
        // outer one looks up Ax and leaves 5.
        std::vector<std::size_t> open{first};
        std::size_t search = first + 2;
        while (!open.empty()) {
            const std::size_t close = s.find('}', search);
            const std::size_t nested = s.find("${", search);
            if (nested != std::string::npos && (close == std::string::npos || nested < close)) {
                open.push_back(nested);
                search = nested + 2;
                continue;
            }
            if (close == std::string::npos)
                throw CException("Brackets mismatch in string: " + std::string(given), __FILE__, __LINE__);
            const std::size_t start = open.back();
            open.pop_back();
            const std::string name = s.substr(start + 2, close - start - 2);
            const auto it = constants.find(name);
            if (it != constants.end()) {
                // Offsets left on the stack lie before start, so a value of another length does
                // not shift them.
                s.replace(start, close - start + 1, it->second);
                // the inserted value is not scanned again
                search = start + it->second.size();
            } else if (keepUnknown) {
                search = close + 1;
            } else {
                throw CException("In string \"" + std::string(given) + "\", constant not found: " + name, __FILE__,
                                 __LINE__);
            }
        }
        scan = search;
    }
    return s;
}

}  // namespace

std::string ReplaceConstantReferences(std::string_view text, const StringConstants& constants)
{
    return Resolve(text, constants, false);
}

std::string ReplaceNestedConstantReferences(std::string_view text, const StringConstants& constants)
{
    return Resolve(text, constants, true);
}

std::string ReplaceConstants(std::string_view text, const StringConstants& constants)
{
    const std::string whole(text);
    if (const auto it = constants.find(whole); it != constants.end())
        return it->second;

    std::string s = whole;
    bool replaced = false;
    for (const auto& [name, value] : constants) {
        // An empty name matches at every position, so the loop below would not end.
        if (name.empty())
            continue;
        std::size_t pos = 0;
        while ((pos = s.find(name, pos)) != std::string::npos) {
            s.replace(pos, name.size(), value);
            // Stepping over the inserted value ends the loop even when a value contains its own
            // name, as with A = AA.
            pos += value.size();
            replaced = true;
        }
    }
    if (replaced) {
        if (const auto it = constants.find(s); it != constants.end())
            return it->second;
    }
    return s;
}

}  // namespace Korvane::stlutils
