#pragma once
// The records of a tutorial as the player, the focus overlay, the list panel
// and the text display share them: one tutorial per file, its screens in
// file order, each with the actions run when it is shown (a preset, values,
// signals), its body items, the components and zones it highlights and the
// tooltips of those zones.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

// One listed file: its name without ".xml" and its full path.
struct TutoFileEntry
{
    std::string name;
    std::string path;
};

// A value a screen sets: normalized (mapped false) or in the parameter's own
// units (mapped true).
struct TutoParamValue
{
    int32_t paramId = -1;
    float value = 0.0f;
    bool mapped = false;
};

// A signal a screen sends: the slot `slot` of the component or action
// `dest`, its arguments as "|"-separated tokens.
struct TutoSignal
{
    std::string dest;
    std::string slot;
    std::string value;
};

// How a screen is left: with the Next button, or not at all.
enum class TutoCondition : int32_t
{
    next = 0,
    none = 1,
};

// The 11 body styles, in the order the list panel and the text display keep
// their text styles.
enum class SubstepStyle : int32_t
{
    title = 0,
    header = 1,
    body = 2,
    header2 = 3,
    body2 = 4,
    header3 = 5,
    body3 = 6,
    tips = 7,
    image = 8,
    maintitle = 9,
    aboveHeader = 10,
};
inline constexpr std::size_t kSubstepStyleCount = 11;
// "title", "header", ..., "above-header".
std::string_view SubstepStyleName(SubstepStyle style);
// Exact (case-sensitive) match; none for any other text.
std::optional<SubstepStyle> SubstepStyleFromName(std::string_view name);

// One item of a screen's body: a text, or for the style image a picture's
// file name.
struct Substep
{
    std::string text;
    SubstepStyle style = SubstepStyle::body;
};

// A highlighted rectangle of a screen.
struct TutoZone
{
    std::string id;
    juce::Rectangle<int> unscaledRect;
    juce::Rectangle<int> scaledRect;
    juce::Rectangle<int> screenRect;
    int32_t offsetY = 0;
    std::string parentName;
    juce::Component* reference = nullptr;
};

// A tooltip of a zone id.
struct TutoTooltip
{
    std::string id;
    juce::Rectangle<int> unscaledRect;
    juce::Rectangle<int> placedRect;
    std::string parentName;
    std::string text;
    bool noCoordinates = true;
};

using TutoTooltipMap = std::unordered_map<std::string, std::vector<TutoTooltip>>;

struct TutoScreen
{
    std::string preset;
    std::vector<TutoParamValue> params;
    std::vector<TutoSignal> signals;
    std::string title;
    std::vector<Substep> body;
    TutoCondition condition = TutoCondition::none;
    std::string components;
    std::vector<TutoZone> zones;
    TutoTooltipMap tooltips;
};

struct Tutorial
{
    std::string name;
    std::string category;
    std::string path;
    std::vector<TutoScreen> screens;
};

// One text style of the list panel and of the text display.
struct TutoTextStyle
{
    juce::Font font;
    float fontSize = 26.0f;
    juce::Colour colour{0xffffffff};
    float textY = 8.0f;
    float textX = 0.0f;
    bool uppercase = false;
};
using TutoTextStyles = std::array<TutoTextStyle, kSubstepStyleCount>;

}  // namespace Korvane::JuceKorvaneLib
