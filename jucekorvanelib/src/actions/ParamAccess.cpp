/*
 * Turns the raw bytes of a parameter controller into a string that ends at the first zero byte or
 * at the stated size.
 */
#include "jucekorvanelib/actions/ParamAccess.h"

#include <algorithm>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib::Actions {

std::string DataTextOf(const DeclarativeUI::IParameterController& controller)
{
    const DeclarativeUI::DataView data = controller.GetData();
    if (data.data == nullptr || data.size <= 0)
        return {};
    const auto* begin = reinterpret_cast<const char*>(data.data);
    const auto* end = begin + data.size;
    // Without a zero byte, std::find returns end and all bytes are kept.
    return std::string(begin, std::find(begin, end, '\0'));
}

}  // namespace Korvane::JuceKorvaneLib::Actions
