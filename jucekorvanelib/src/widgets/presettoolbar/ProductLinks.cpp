/*
 * Looks up one address in a product's JSON information record and turns it into a URL, giving
 * nullopt at the first step that does not hold.
 */
#include "jucekorvanelib/widgets/presettoolbar/ProductLinks.h"

#include <nlohmann/json.hpp>

#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::JuceKorvaneLib {

std::optional<juce::URL> GetUrlFromResources(IPresetManager& manager, int32_t productId, const std::string& key)
{
    const nlohmann::json info = manager.GetProductInformation(productId);
    if (!info.is_object())
        return std::nullopt;
    const auto it = info.find(key);
    // The kind is checked before the value is read: get<std::string>() throws on a number or a
    // null.
    if (it == info.end() || !it->is_string())
        return std::nullopt;
    const std::string text = it->get<std::string>();
    if (text.empty())
        return std::nullopt;
    const juce::URL url(juce::String::fromUTF8(text.c_str()));
    if (url.toString(true).isEmpty())
        return std::nullopt;
    return url;
}

}  // namespace Korvane::JuceKorvaneLib
