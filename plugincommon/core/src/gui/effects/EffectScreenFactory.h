#pragma once
// The creator of the effect screens by element name, for the product
// builder's component hook: null for a name it does not know, so that the
// caller can try other creators.
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::PluginCommon {

// The element names of the effect screens, compared exactly.
namespace EffectScreenNames {
inline constexpr char kDelayScreen[] = "delayscreen";
inline constexpr char kPitchShiftDelayScreen[] = "pitchshiftdelayscreen";
inline constexpr char kReverbScreen[] = "reverbscreen";
inline constexpr char kStereoPanScreen[] = "stereopanscreen";
inline constexpr char kFlangerScreen[] = "flangerscreen";
inline constexpr char kMarel6ChorusScreen[] = "marel6chorusscreen";
inline constexpr char kMultiDistScreen[] = "multidistscreen";
inline constexpr char kCompressorScreen[] = "compressorscreen";
inline constexpr char kBitCrusherScreen[] = "bitcrusherscreen";
inline constexpr char kMultiBandCompScreen[] = "multibandcompscreen";
inline constexpr char kWaveFolderScreen[] = "wavefolderscreen";
inline constexpr char kUnisonScreen[] = "unison-screen";
inline constexpr char kDriveScreen[] = "drivescreen";
inline constexpr char kCorroderScreen[] = "corroderscreen";
} // namespace EffectScreenNames

// Throws CException for a description the screen refuses.
JuceKorvaneLib::DeclarativeUI::SmartComponent* CreateEffectScreen(const std::string& elementName,
                                                                  const JuceKorvaneLib::XmlNode* node,
                                                                  const std::string& name,
                                                                  JuceKorvaneLib::DeclarativeUI::SShared& shared);

}  // namespace Korvane::PluginCommon
