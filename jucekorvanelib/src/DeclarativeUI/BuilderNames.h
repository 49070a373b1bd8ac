#pragma once
// Names the UI builder defines for the GUI descriptions and shares with the
// units that set it up.
#include <array>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// The name under which the builder and the instrument slot register the
// editor's root view in the table of named components.
inline constexpr char kViewComponentName[] = "View Component";

// The numbers the builder sets before it evaluates a widget's position and
// size expressions.
namespace PositionVariables {
inline constexpr char kParentWidth[] = "PW";
inline constexpr char kParentHeight[] = "PH";
inline constexpr char kPreviousLeft[] = "PXB";     // x of the previous component
inline constexpr char kPreviousRight[] = "PXE";    // x + width
inline constexpr char kPreviousCentreX[] = "PXC";  // x + width / 2 (integer division)
inline constexpr char kPreviousTop[] = "PYB";      // y
inline constexpr char kPreviousBottom[] = "PYE";   // y + height
inline constexpr char kPreviousCentreY[] = "PYC";  // y + height / 2 (integer division)
// What remains in the parent along the axis being computed; set before the
// width expression and again before the height expression.
inline constexpr char kFill[] = "FILL";
inline constexpr std::array<const char*, 9> kAll{kParentWidth,  kParentHeight,   kPreviousLeft,
                                                 kPreviousRight, kPreviousCentreX, kPreviousTop,
                                                 kPreviousBottom, kPreviousCentreY, kFill};
// The ones a new build and every new parent start again from 0.
inline constexpr std::array<const char*, 7> kReset{kParentWidth, kParentHeight,   kPreviousLeft, kPreviousRight,
                                                   kPreviousTop, kPreviousBottom, kFill};
} // namespace PositionVariables

// The constants of a multi-parameter declaration: the index text and the
// bounds of the index range.
namespace MultiParamConstants {
inline constexpr char kIndex[] = "PARAM_IDX";
inline constexpr char kMin[] = "PARAM_MIN";
inline constexpr char kMax[] = "PARAM_MAX";
} // namespace MultiParamConstants

} // namespace Korvane::JuceKorvaneLib::DeclarativeUI
