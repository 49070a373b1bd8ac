/*
 * Turns a request's raw path bytes into text and checks its encoding before a loader opens the
 * file.
 */
#include "LoaderSupport.h"

#include <algorithm>
#include <codecvt>
#include <locale>

namespace Korvane::Quirvel::detail {

std::string PathText(const std::vector<uint8_t>& pathBytes)
{
    // Without a zero byte, find returns end() and all the bytes are taken.
    auto end = std::find(pathBytes.begin(), pathBytes.end(), uint8_t{0});
    return std::string(pathBytes.begin(), end);
}

bool IsValidUtf8(const std::string& text) noexcept
{
    try
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // Built without an error string, the converter throws on malformed input; the catch turns
        // that into false.
        std::wstring_convert<std::codecvt_utf8<wchar_t>> converter;
        (void)converter.from_bytes(text);
#pragma GCC diagnostic pop
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace Korvane::Quirvel::detail
