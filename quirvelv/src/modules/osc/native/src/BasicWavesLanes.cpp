#include "oscnative/BasicWavesLanes.h"

namespace Korvane::fw_dsp::basicwaves {
namespace {

bool DetectLanes() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

// Read before any audio thread runs, so the audio thread never meets a
// guarded first-time initialisation.
const bool kHaveLanes = DetectLanes();

}  // namespace

bool HaveLanes() noexcept { return kHaveLanes; }

}  // namespace Korvane::fw_dsp::basicwaves
