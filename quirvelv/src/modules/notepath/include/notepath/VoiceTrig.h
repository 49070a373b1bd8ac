// The trigger record of one voice layer, shared with the engine frame (which
// keeps a copy of every layer for the voice engine). The record type is the
// frame's voice slot record; these accessors give its fields the names the
// note path works with.
#pragma once

#include <cstdint>

#include "voicesupport/VoiceNoteRecord.h"

using voice_trig_t = Korvane::quirvel_main::VoiceNoteRecord;

// Layer states.
inline constexpr std::uint8_t kLayerFree = 0;
inline constexpr std::uint8_t kLayerHeld = 1;
inline constexpr std::uint8_t kLayerSustained = 2;

// Trigger kinds: what the last change of a layer within the block was.
enum TrigKind : std::uint8_t {
    kTrigNone = 0,
    kTrigAttack = 1,
    kTrigRelease = 2,
    kTrigLegato = 3,     // new pitch, envelopes continue
    kTrigRetrigger = 4,  // new pitch, envelopes restart
    kTrigKill = 5,       // immediate reset
    kTrigAftertouch = 6,
};

namespace voicetrig {

inline std::uint8_t& State(voice_trig_t& r) noexcept { return r.gate; }
inline std::uint8_t State(const voice_trig_t& r) noexcept { return r.gate; }
inline std::uint8_t& Kind(voice_trig_t& r) noexcept { return r.fresh; }
inline std::uint8_t Kind(const voice_trig_t& r) noexcept { return r.fresh; }
inline std::int16_t Aftertouch(const voice_trig_t& r) noexcept { return static_cast<std::int16_t>(r.word16); }
inline void SetAftertouch(voice_trig_t& r, std::int16_t v) noexcept { r.word16 = static_cast<std::uint16_t>(v); }
inline std::int8_t Spread(const voice_trig_t& r) noexcept { return static_cast<std::int8_t>(r.byteA); }
inline void SetSpread(voice_trig_t& r, std::int8_t v) noexcept { r.byteA = static_cast<std::uint8_t>(v); }
inline std::uint32_t& Age(voice_trig_t& r) noexcept { return r.word32; }
inline std::uint32_t Age(const voice_trig_t& r) noexcept { return r.word32; }
inline std::int16_t Aux(const voice_trig_t& r) noexcept { return static_cast<std::int16_t>(r.word16b); }
inline void SetAux(voice_trig_t& r, std::int16_t v) noexcept { r.word16b = static_cast<std::uint16_t>(v); }
inline std::uint8_t& AftertouchKey(voice_trig_t& r) noexcept { return r.note2; }
inline std::uint8_t AftertouchKey(const voice_trig_t& r) noexcept { return r.note2; }

}  // namespace voicetrig
