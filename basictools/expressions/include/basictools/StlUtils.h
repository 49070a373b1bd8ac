#pragma once
// Constant substitution in description-file texts: ${NAME} references (with
// nesting), plain name replacement, and join.
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Korvane::stlutils {

using StringConstants = std::map<std::string, std::string>;

// Replaces every ${NAME}; an unknown name or a missing "}" throws CException.
std::string ReplaceConstantReferences(std::string_view text, const StringConstants& constants);
// Same, leaving references to unknown names in place; a missing "}" throws.
std::string ReplaceNestedConstantReferences(std::string_view text, const StringConstants& constants);
// Whole-text match, else every name replaced in ascending name order.
std::string ReplaceConstants(std::string_view text, const StringConstants& constants);

// Elements joined with the separator; a range whose end lies before its start
// throws std::invalid_argument.
template <class It>
std::string join(const std::string& separator, It first, It last)
{
    if (first == last)
        return {};
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>) {
        if (last < first)
            throw std::invalid_argument("stlutils::join : end must be reachable from begin");
    }
    std::size_t total = 0;
    std::size_t count = 0;
    for (It it = first; it != last; ++it) {
        total += it->size();
        ++count;
    }
    std::string out;
    out.reserve(total + separator.size() * (count - 1));
    for (It it = first; it != last; ++it) {
        if (it != first)
            out += separator;
        out += *it;
    }
    return out;
}

}  // namespace Korvane::stlutils
