// The engine's flat parameter id space. A parameter's id is its index at the
// processor interface; it follows from the order of the prototype tables and
// of the modules that copy them, so every constant here is an interface of
// the engine: moving one moves every later id.
#pragma once

#include <cstdint>

namespace Korvane::Processor::ParamIds {

// Whole list: ids 0..2683. Ids below kTreeParameterCount are held by the
// module tree; the last two belong to the processor adapter.
inline constexpr std::uint32_t kParameterCount = 2684;
inline constexpr std::uint32_t kTreeParameterCount = 2682;

// Sequencer (local id == engine id).
inline constexpr std::uint32_t kSeqStepFirst = 0;          // 1536 rows
inline constexpr std::uint32_t kSeqStepCount = 1536;
inline constexpr std::uint32_t kSeqAutomFirst = 1536;      // 384 rows
inline constexpr std::uint32_t kSeqAutomCount = 384;
inline constexpr std::uint32_t kSeqSettingsFirst = 1920;   // 35 rows
inline constexpr std::uint32_t kSeqSettingsCount = 35;
inline constexpr std::uint32_t kSeqOwnFirst = 1955;        // 13 own parameters
inline constexpr std::uint32_t kSeqOwnCount = 13;
inline constexpr std::uint32_t kSequencerCount = 1968;

// Voice engine behind its up-sampler (engine id = 1968 + local id).
inline constexpr std::uint32_t kVoiceEngineBase = 1968;
inline constexpr std::uint32_t kFilterFirst = 1968;        // 17 filter parameters
inline constexpr std::uint32_t kFilterCount = 17;
inline constexpr std::uint32_t kSynthFirst = 1985;         // 224 rows, local 17
inline constexpr std::uint32_t kSynthCount = 224;
inline constexpr std::uint32_t kSynthFirstLocal = 17;
inline constexpr std::uint32_t kShaperFirst = 2209;        // 132 rows, local 241
inline constexpr std::uint32_t kShaperCount = 132;
inline constexpr std::uint32_t kShaperFirstLocal = 241;
inline constexpr std::uint32_t kVoiceOwnFirst = 2341;      // 55 own parameters
inline constexpr std::uint32_t kVoiceOwnCount = 55;
inline constexpr std::uint32_t kGuiMxColIdFirst = 2341;    // 9
inline constexpr std::uint32_t kGuiMacroDestFirst = 2350;  // 8
inline constexpr std::uint32_t kMasterTune = 2358;
inline constexpr std::uint32_t kDisplayFirst = 2359;       // 10 envelope/LFO displays
inline constexpr std::uint32_t kVoiceUsedFirst = 2369;     // 12
inline constexpr std::uint32_t kFeedbackData = 2381;
inline constexpr std::uint32_t kEnvelopeFirst = 2382;      // 7
inline constexpr std::uint32_t kPanningFirst = 2389;       // 7
inline constexpr std::uint32_t kVoiceEngineLocalCount = 428;
inline constexpr std::uint32_t kFilterType = 2396;
inline constexpr std::uint32_t kUpsamplingFactor = 2397;
inline constexpr std::uint32_t kUpsamplerLocalCount = 430;

// Effects (engine id = 2398 + local id).
inline constexpr std::uint32_t kEffectsBase = 2398;
inline constexpr std::uint32_t kFxFirst = 2398;            // 31 rows
inline constexpr std::uint32_t kFxCount = 31;
inline constexpr std::uint32_t kFxOwnFirst = 2429;         // 14 own parameters
inline constexpr std::uint32_t kFxOwnCount = 14;
inline constexpr std::uint32_t kFxEnvelopeFirst = 2429;    // 7
inline constexpr std::uint32_t kFxPanningFirst = 2436;     // 7
inline constexpr std::uint32_t kEffectsCount = 45;

// Additional parameters of the internal-rate container.
inline constexpr std::uint32_t kCtrlFirst = 2443;          // 54 rows
inline constexpr std::uint32_t kCtrlCount = 54;
inline constexpr std::uint32_t kSettingsFirst = 2497;      // 112 rows
inline constexpr std::uint32_t kSettingsCount = 112;
inline constexpr std::uint32_t kInternalRateCount = 2609;  // 0..2608

// Root.
inline constexpr std::uint32_t kMeterLeftLevel = 2609;
inline constexpr std::uint32_t kMeterRightLevel = 2610;
inline constexpr std::uint32_t kHostFirst = 2611;          // 65 host parameters
inline constexpr std::uint32_t kHostCount = 65;
inline constexpr std::uint32_t kProductFirst = 2676;       // 6 rows
inline constexpr std::uint32_t kProductCount = 6;
inline constexpr std::uint32_t kOscopeFreqOsc1 = 2676;
inline constexpr std::uint32_t kOscopeFreqOsc2 = 2677;
inline constexpr std::uint32_t kOsc1WavetablePath = 2678;
inline constexpr std::uint32_t kOsc1SamplePath = 2679;
inline constexpr std::uint32_t kMasterVolume = 2680;
inline constexpr std::uint32_t kInstanceState = 2681;

// Processor adapter.
inline constexpr std::uint32_t kToolTipUpdate = 2682;
inline constexpr std::uint32_t kToolTipText = 2683;

// Feedback name table (never registered as parameters).
inline constexpr std::uint32_t kFeedbackNameCount = 145;

}  // namespace Korvane::Processor::ParamIds
