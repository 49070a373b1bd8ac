#include "jucekorvanelib/SoundStore/StoreCatalogueText.h"

#include <charconv>

namespace Korvane::JuceKorvaneLib::StoreCatalogueText {

void AppendNumber(std::string& text, int64_t number)
{
    text += std::to_string(number);
}

std::string JoinNumbers(const std::vector<int32_t>& numbers)
{
    std::string text;
    for (int32_t n : numbers)
    {
        if (!text.empty())
            text += ",";
        AppendNumber(text, n);
    }
    return text;
}

std::string JoinProductIdConditions(const std::string& separator, const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
    {
        int64_t number = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
        if (id.empty() || error != std::errc() || end != id.data() + id.size())
            continue;
        if (!text.empty())
            text += separator;
        text += "prod_ids.product_id=";
        AppendNumber(text, number);
    }
    return text;
}

std::string FormatParent(const std::pair<int32_t, std::string>& parent)
{
    return std::to_string(parent.first) + "," + parent.second;
}

std::string FormatParents(const std::vector<std::pair<int32_t, std::string>>& parents)
{
    std::string text;
    for (const auto& parent : parents)
        text += (text.empty() ? "" : ";") + FormatParent(parent);
    return text;
}

} // namespace Korvane::JuceKorvaneLib::StoreCatalogueText
