#pragma once
// The GUI vocabulary of the component factory (UIBuilder::CreateComponent).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// The 64-bit key of an element name: 5381, then key * 33 + byte (the byte
// read as a signed 8-bit value) for each byte, modulo 2^64.
uint64_t ElementNameKey(std::string_view name);
// The element names of the factory's table, in byte order.
std::vector<std::string> ElementNames();
// True for the names whose widget the builder does not make itself: a
// library registers its creator (UIBuilder::GetElementRegistry), or a plain
// component stands in for it (UIBuilder::StandInElementNames).
bool IsStandInElement(const std::string& elementName);
// The seven slider view names that are also element names ("softknob",
// "softimageknob", "slidingknob", "imageslider", "textslider",
// "imagetextslider", "curveslopeslider"), compared byte for byte; "slider"
// and "softbar" are not among them.
bool IsSliderViewName(std::string_view elementName);
// The elements the builder hands to the slider factory: "slider", "softbar"
// and the slider view names.
bool IsSliderElementName(std::string_view elementName);

// The older product whose "param-eq" and "velocitycurveeditor" build the
// older widgets.
inline constexpr const char* kLegacyProductName = "Vintrix 4";
// The older widgets are built only with the legacy option on and for the
// legacy product.
inline bool BuildsLegacyWidgets(bool legacyOption, std::string_view productName)
{
    return legacyOption && productName == kLegacyProductName;
}

// The instrument whose views, hosted in a slot (slot index not 0), keep their
// older widgets and layouts.
inline constexpr const char* kLegacySlotInstrumentName = "Mirelda V";
inline bool IsLegacySlotInstrument(uint32_t slotIndex, std::string_view instrumentName)
{
    return slotIndex != 0 && instrumentName == kLegacySlotInstrumentName;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
