/*
 * Wraps std::stoi and std::stof so that a failed conversion throws the same standard exception
 * type with a fixed message that does not vary with the library.
 */
#include "basictools/StandardNumbers.h"

#include <stdexcept>

namespace Korvane {

int StandardStoi(const std::string& text)
{
    try {
        // Trailing text is accepted: "12ab" gives 12.
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

float StandardStof(const std::string& text)
{
    try {
        return std::stof(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stof argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stof argument out of range");
    }
}

}  // namespace Korvane
