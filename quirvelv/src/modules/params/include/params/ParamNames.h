// The engine's complete id map and the name every id is reported under.
// The engine itself offers no name-to-id lookup; this list is what the
// module tree reports, gathered in one place so that the modules and their
// tests can check that no id moves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "params/ParamIds.h"

namespace Korvane::Processor {

enum class ParamOwner : std::uint8_t {
    Sequencer,       // QRVSequencer
    FilterCloner,    // the dual filter's clones inside the voice engine
    VoiceEngine,     // UpSampledQRVEngine
    VoiceUpsampler,  // QRVEngine
    Effects,         // QuirvelFX
    InternalRate,    // QuirvelResampled
    Meter,           // the root's two level meters
    Root,            // the product engine's additional parameters
    Adapter,         // the processor adapter's tool-tip pair
};

struct IdRange {
    std::uint32_t first;
    std::uint32_t count;
    ParamOwner owner;
    std::string_view what;
};

// The id map: consecutive ranges covering 0..2683 without gaps.
inline constexpr std::array<IdRange, 29> kEngineIdRanges{{
    {0, 1536, ParamOwner::Sequencer, "step table"},
    {1536, 384, ParamOwner::Sequencer, "automation-lane table"},
    {1920, 35, ParamOwner::Sequencer, "sequencer-settings table"},
    {1955, 9, ParamOwner::Sequencer, "sequencer state and transport"},
    {1964, 4, ParamOwner::Sequencer, "GUI_Seq_Autom_Dest_{n}"},
    {1968, 17, ParamOwner::FilterCloner, "dual filter parameters"},
    {1985, 224, ParamOwner::VoiceEngine, "synth table"},
    {2209, 132, ParamOwner::VoiceEngine, "shaper table"},
    {2341, 9, ParamOwner::VoiceEngine, "GUI_Mx_ColId_{n}"},
    {2350, 8, ParamOwner::VoiceEngine, "GUI_Macro{m}_Dest_{n}"},
    {2358, 1, ParamOwner::VoiceEngine, "MasterTune"},
    {2359, 10, ParamOwner::VoiceEngine, "envelope and LFO displays"},
    {2369, 12, ParamOwner::VoiceEngine, "Voice{n}_Used"},
    {2381, 1, ParamOwner::VoiceEngine, "FeedbackData"},
    {2382, 7, ParamOwner::VoiceEngine, "Envelope{n}"},
    {2389, 7, ParamOwner::VoiceEngine, "Panning{n}"},
    {2396, 1, ParamOwner::VoiceUpsampler, "Filter Type"},
    {2397, 1, ParamOwner::VoiceUpsampler, "Upsampling Factor"},
    {2398, 31, ParamOwner::Effects, "effect table"},
    {2429, 7, ParamOwner::Effects, "FX_Envelope_{n}"},
    {2436, 7, ParamOwner::Effects, "FX_Panning_{n}"},
    {2443, 54, ParamOwner::InternalRate, "control table"},
    {2497, 112, ParamOwner::InternalRate, "settings table"},
    {2609, 1, ParamOwner::Meter, "MasterVuL level"},
    {2610, 1, ParamOwner::Meter, "MasterVuR level"},
    {2611, 65, ParamOwner::Root, "host parameters"},
    {2676, 6, ParamOwner::Root, "product table"},
    {2682, 1, ParamOwner::Adapter, "ToolTipUpdate"},
    {2683, 1, ParamOwner::Adapter, "ToolTipText"},
}};

// True for the 17 ids of the dual filter (1968..1984). Their names are not
// fixed by the tables: the filter module reports them, each starting with
// "QuirvelDualVCF_".
constexpr bool IsFilterParameterId(std::uint32_t id) noexcept
{
    return id >= ParamIds::kFilterFirst && id < ParamIds::kFilterFirst + ParamIds::kFilterCount;
}

// The name of every id, index = id (2684 entries). The filter ids hold an
// empty text (see IsFilterParameterId).
const std::vector<std::string>& EngineParameterNames();

// The name reported for one id; empty for a filter id and for any id
// outside 0..2683.
std::string_view EngineParameterName(std::uint32_t id);

// Names of the parameters the modules append after their tables, in order.
std::vector<std::string> SequencerOwnNames();   // 13, ids 1955..1967
std::vector<std::string> VoiceEngineOwnNames(); // 55, ids 2341..2395
std::vector<std::string> EffectsOwnNames();     // 14, ids 2429..2442
std::vector<std::string> HostParameterNames();  // 65, ids 2611..2675

}  // namespace Korvane::Processor
