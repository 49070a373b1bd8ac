#pragma once
// The web pages of the product (its manual and resources page, its
// questions and answers) named in the product's information record.
#include <cstdint>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

namespace Korvane::JuceKorvaneLib {

class IPresetManager;

// The address under `key` in the information record of the product; none
// for no record, a record that is no object, no such key or an empty value.
std::optional<juce::URL> GetUrlFromResources(IPresetManager& manager, int32_t productId, const std::string& key);

}  // namespace Korvane::JuceKorvaneLib
