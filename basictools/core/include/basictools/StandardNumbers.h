#pragma once
// The standard decimal conversions (std::stoi, std::stof) with the error
// texts users and logs know, whatever the C++ library's own wording:
// std::invalid_argument "invalid stoi argument" / "invalid stof argument"
// when no number can be read, std::out_of_range "stoi argument out of range" /
// "stof argument out of range" when it does not fit. Leading blanks are
// skipped and trailing text is ignored, as by the standard conversions.
#include <string>

namespace Korvane {

int StandardStoi(const std::string& text);
float StandardStof(const std::string& text);

}  // namespace Korvane
