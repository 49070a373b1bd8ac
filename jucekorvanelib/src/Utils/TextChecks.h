#pragma once
// Small text predicates of the widget library: names typed into naming
// dialogs, and plain decimal integers in attribute texts.
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib {

// True when the name may be used; otherwise `message` receives the text to
// show (and is left alone on true).
bool ValidateName(const std::string& name, int32_t maximumLength, std::string& message);

// True when the whole text is a base-10 integer with an optional sign.
bool IsInteger(const std::string& text);

}  // namespace Korvane::JuceKorvaneLib
