// Turns the host transport of each block into transport events: start and
// stop on changes of the playing flag, a locate on a position jump inside
// the block, and a bar event at every bar boundary (4 quarter notes) that
// the block crosses.
#pragma once

#include <cstdint>

#include "adapter/ProcessContext.h"
#include "seqcore/SeqRings.h"

namespace Korvane::Quirvel {

struct TransportEvent {
    enum Type : std::uint32_t { kStart = 0, kStop = 1, kLocate = 2, kBar = 3 };
    std::uint32_t type = 0;
    float position = 0.0f;  // quarter notes
};

class TransportTracker {
public:
    static constexpr float kUnit = 0.25f;  // bars per quarter note

    void SetSampleRate(float rate) noexcept { sampleRate = rate; }
    // Feeds one block's transport; events go onto the ring.
    void Track(const dsp::ProcessContext& context) noexcept;

    SeqRing<TransportEvent, 65> events;
    float sampleRate = 0.0f;
    bool wasPlaying = false;

private:
    void PushBars(float from, float to, float tempo) noexcept;
};

}  // namespace Korvane::Quirvel
