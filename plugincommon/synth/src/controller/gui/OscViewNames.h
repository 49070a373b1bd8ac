#pragma once
// The parameter slots of the oscillator and sequencer views, each list in
// slot order, and the fill-mode words of the frame view (a mode is its
// word's index).
#include <array>

namespace Korvane::PluginCommon::OscViewNames {

inline constexpr std::array<const char*, 3> kWT3DParams{"frame-index", "frame-index-mod", "morph"};
inline constexpr std::array<const char*, 3> kWTFrameParams{"wt-pos", "wt-pos-cont", "morph"};
inline constexpr std::array<const char*, 19> kWTWarpedFrameParams{
    "modosc-shape", "modosc-tuning", "modosc-coarse", "modosc-freq", "modosc-ratio", "modosc-fine", "coarse",
    "fine", "freq-mod", "fm-type", "phase", "phase-mod", "phase-dist", "phase-dist-mod", "phase-dist-target",
    "fold", "fold-mod", "fold-shape", "modulator-type"};
inline constexpr std::array<const char*, 14> kSampleGranularParams{
    "trim-start", "trim-end",  "loop-start",      "loop-end", "loop-on",     "loop-crossfade", "loop-mode",
    "start-pos",  "start-pos-cont", "edit-mode", "grains-feedback", "reverse", "granular-on", "displayed-slot"};
inline constexpr std::array<const char*, 4> kSequencerLineParams{"master-seq-length", "second-seq-length",
                                                                 "use-second-seq", "scale"};

inline constexpr std::array<const char*, 3> kFillModeWords{"none", "plain", "gradient"};

} // namespace Korvane::PluginCommon::OscViewNames
