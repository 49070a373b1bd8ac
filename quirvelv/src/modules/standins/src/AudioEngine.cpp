/*
 * Checks at compile time that six voice display records fit the object arena.
 */
#include "standins/AudioEngine.h"

namespace Korvane::quirvel_main {

template class AudioEngine<6, 32, 96000, 2>;

static_assert(sizeof(VoiceDisplay<2>) * 6 <= kVoiceObjectArenaBytes, "voice parts must fit their arena");

}  // namespace Korvane::quirvel_main
