// Only full unit names, matched exactly, have a short form.
#include <gtest/gtest.h>

#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"

using Korvane::JuceKorvaneLib::TextSlider;

TEST(UnitAbbreviations, FullNamesOnlyMatchedExactly)
{
    // An empty second text means that the unit has no short form. The near misses cover a short
    // form given as input, other capitals, the singular and a trailing blank.
    const std::pair<const char*, const char*> cases[] = {
        {"Hertz", "Hz"}, {"Hz", ""},       {"hertz", ""}, {"semitones", "st"}, {"semitone", ""},
        {"Semitones", ""}, {"cents", "ct"}, {"Cents", ""}, {"cent", ""},         {"cents ", ""}};
    for (const auto& [unit, shortForm] : cases)
        EXPECT_EQ(TextSlider::ShortenedUnit(unit), shortForm) << unit;
}
