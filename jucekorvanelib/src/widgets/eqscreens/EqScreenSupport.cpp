/*
 * Turns a parameter list that is too short into an exception.
 */
#include "jucekorvanelib/widgets/eqscreens/EqScreenSupport.h"

#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib::EqScreens {

void RequireParamCount(const std::string& widget, const std::string& title, std::size_t count, std::size_t needed)
{
    // Extra entries are accepted: with 14 needed, 14 or 15 pass and 13 throws.
    if (count >= needed)
        return;
    throw CException("[" + widget + "] " + title + ": " + std::to_string(needed) +
                         " parameters needed, the list holds " + std::to_string(count),
                     "jucekorvanelib/src/widgets/eqscreens", __LINE__);
}

}  // namespace Korvane::JuceKorvaneLib::EqScreens
