#pragma once
// The factory's sound designers as the unit stores them (13 characters at
// most) and as the plug-in's presets name them.
#include <string>
#include <vector>

namespace Korvane::Quirvel {

// A short author name as the unit stores it (at most 13 characters) and the
// sound designer's full name.
struct AuthorAbbreviation
{
    std::string shortName;
    std::string fullName;
};
// The table shipped with the product.
const std::vector<AuthorAbbreviation>& AuthorAbbreviations();

} // namespace Korvane::Quirvel
