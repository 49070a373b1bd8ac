#pragma once
// The parameter, signal and attribute names by which the product's own
// editor widgets bind to the instrument: each list in the order of the
// widget's parameter slots. Names are compared exactly.
#include <array>

namespace Korvane::Quirvel::ProductScreenNames {

// Required names: the first one an element lacks fails its build.
inline constexpr std::array<const char*, 9> kChordParams{
    "ChordOffset_0", "ChordOffset_1", "ChordOffset_2", "ChordOffset_3",         "ChordOffset_4",
    "ChordOffset_5", "ChordOffset_6", "Chord_Octave_Selected", "Chord_Length"};
inline constexpr std::array<const char*, 8> kLFOShaperParams{"Step0Enable", "Step0Slope",  "Step0Amplitude",
                                                             "Step0Curve",  "NbGridSteps", "WaveShape",
                                                             "WaveTension", "HoveredStep"};

// Parameter lists and the signals their widgets declare.
inline constexpr std::array<const char*, 3> kFXTypeParams{"Fx1Type", "Fx2Type", "Fx3Type"};
inline constexpr std::array<const char*, 3> kFXTypeSignals{"Fx1SetDisabled", "Fx2SetDisabled", "Fx3SetDisabled"};
inline constexpr std::array<const char*, 4> kFXSyncedRatesParams{"FxType", "FxPresetPhaser", "FxPresetDelay",
                                                                 "FxPresetFlanger"};
inline constexpr char kFXSyncedRatesSignal[] = "FxIsSynced";
inline constexpr std::array<const char*, 3> kOscDisableResoParams{"OscType", "MultiFilter_Type",
                                                                  "SurgeonFilter_Type"};
inline constexpr char kOscDisableResoSignal[] = "EnableReso";

// The LFO-sync converter's seven names, in the order it lists them.
inline constexpr char kRateType[] = "RateType";
inline constexpr char kRateSyncedAll[] = "RateSyncedAll";
inline constexpr char kRateSyncedSpecific[] = "RateSyncedSpecific";
inline constexpr char kFreeSync[] = "FreeSync";
inline constexpr char kSyncFilter[] = "SyncFilter";
inline constexpr char kRateSyncedAllFeedback[] = "RateSyncedAllFeedback";
inline constexpr char kRateSyncedSpecificFeedback[] = "RateSyncedSpecificFeedback";
inline constexpr std::array<const char*, 2> kFilterTypeParams{"VcfType", "FilterType"};

// The LFO shape screen's slots and attributes.
inline constexpr std::array<const char*, 5> kLFOShapeScreenParams{"Shape", "PhaseFeedback", "ValueFeedback",
                                                                  "Amplitude", "AmplitudeControl"};
inline constexpr char kDrawAlpha[] = "draw-alpha";
inline constexpr char kPrettyAlphaAmount[] = "pretty-alpha-amount";
inline constexpr char kDrawGlow[] = "draw-glow";
inline constexpr char kFadeColor[] = "fade-color";
inline constexpr char kLineThickness[] = "line-thickness";
inline constexpr char kLFOShapeScreenTooManyParams[] = "[KDLfoShapeScreen] Too many parameters.";

} // namespace Korvane::Quirvel::ProductScreenNames
