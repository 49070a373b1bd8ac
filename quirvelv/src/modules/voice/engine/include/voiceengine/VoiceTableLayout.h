// Where each module kind of the voice engine finds its run of descriptors in
// the engine's table of 259 mapped parameter slots (built by the engine
// frame). One run is shared by every instance of its module kind.
#pragma once

#include "mapping/Mappings.h"

namespace Korvane::quirvel_main {

struct VoiceTableLayout {
    static constexpr int kTypeModules = 0;    // 110 slots of the oscillator-type modules
    static constexpr int kOscSlot = 110;      // 3 slot parameters + 9 pitch computer inputs
    static constexpr int kMixer = 122;        // 4
    static constexpr int kAdsr = 126;         // 9
    static constexpr int kCycEnv = 135;       // 35: cycle generator 17, its envelope 9, own 9
    static constexpr int kAhr = 170;          // 2
    static constexpr int kVoice = 172;        // 9
    static constexpr int kLfo = 181;          // 12
    static constexpr int kAudioIn = 193;      // 2
    static constexpr int kPitchEngine = 195;  // 49
    static constexpr int kVibrato = 244;      // 11: its rate reads slot 254
    static constexpr int kTriggerMatrix = 255;// 4
    static constexpr int kSlotCount = 259;

    // The run at `offset` of `table`; null without a table (the module then
    // keeps its own descriptors).
    static const fw_dsp::MappedParam* Run(const fw_dsp::MappedParam* table, int offset) noexcept
    {
        return table != nullptr ? table + offset : nullptr;
    }
};

}  // namespace Korvane::quirvel_main
