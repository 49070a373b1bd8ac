#pragma once
// Small pieces shared by the equaliser and effect screens.
#include <cstddef>
#include <string>

namespace Korvane::JuceKorvaneLib::EqScreens {

// The screens read their parameter lists at fixed positions: a shorter list
// is a description error, refused with the widget's kind and title.
void RequireParamCount(const std::string& widget, const std::string& title, std::size_t count, std::size_t needed);

}  // namespace Korvane::JuceKorvaneLib::EqScreens
