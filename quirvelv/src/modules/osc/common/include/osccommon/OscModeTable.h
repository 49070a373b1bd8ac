// The oscillator types of the two slots: which mode each type index selects,
// each mode's kernel parameter count, constant output gain and place in the
// engine's descriptor table, and the type index formulas of the slots' raw
// type values.
#pragma once

#include <cstdint>

namespace Korvane::quirvel_main {

// Every mode kind, in the order of the engine's descriptor table (and of the
// mode bank): the 24 oscillators, then the processors.
enum class OscModeId : std::uint8_t {
    BasicWaves = 0,
    SuperWave,
    SawX,
    Bass,
    Harm,
    VirtualAnalog,
    Waveshaper,
    Modal,
    Formants,
    Chords,
    TwoOpFM,
    Speech,
    Karplus,
    Noise,
    Harmo,
    Wavetable,
    Sample,
    GrainCloud,
    GrainHit,
    GrainFrozen,
    GrainSkan,
    GrainParticle,
    GrainLick,
    GrainRaster,
    FMRM,
    Destroy,
    SurgeonFilter,
    MultiModeFilter,
    CombFilter,
    PhaserFilter,
    AudioIn,
    Count
};

inline constexpr int kOscModeCount = static_cast<int>(OscModeId::Count);
inline constexpr int kOsc1TypeCount = 24;
inline constexpr int kOsc2TypeCount = 30;
inline constexpr int kOscSlotCount = 2;
// Oscillator 2's types from here on are reachable only while the voice's
// enabling flag is set.
inline constexpr int kOsc2FirstGatedType = 21;
// Rows of the engine's descriptor table of the oscillator modes.
inline constexpr int kOscDescriptorRows = 106;

// Where a mode's code lives.
enum class OscModeFamily : std::uint8_t { Native, Modelled, Processing };

struct OscModeInfo {
    const char* className;      // the mode class, e.g. "QuirvBasicWaves"
    std::uint8_t paramCount;    // kernel parameters (3, 4 or 5)
    float outputGain;           // every rendered block is multiplied by it
    std::uint8_t descriptorRow; // first row in the engine's descriptor table
    std::uint8_t slots;         // bit 0: oscillator 1 offers it, bit 1: oscillator 2
    OscModeFamily family;
};

inline constexpr OscModeInfo kOscModes[kOscModeCount] = {
    {"QuirvBasicWaves", 3, 0.451f, 0, 3, OscModeFamily::Native},
    {"QuirvSuperWave", 3, 0.451f, 3, 3, OscModeFamily::Native},
    {"QuirvSawX", 3, 1.1133541f, 6, 3, OscModeFamily::Native},
    {"QuirvBass", 3, 1.330852f, 9, 3, OscModeFamily::Native},
    {"QuirvHarm", 3, 1.045878f, 12, 3, OscModeFamily::Native},
    {"QuirvVirtualAnalog", 3, 1.1f, 15, 3, OscModeFamily::Modelled},
    {"QuirvWaveshaper", 3, 0.975f, 18, 3, OscModeFamily::Modelled},
    {"QuirvModal", 3, 1.5848f, 21, 3, OscModeFamily::Modelled},
    {"QuirvFormants", 3, 1.43616f, 24, 3, OscModeFamily::Modelled},
    {"QuirvChords", 3, 1.185f, 27, 2, OscModeFamily::Modelled},
    {"Quirv2OPFM", 3, 0.83f, 30, 3, OscModeFamily::Modelled},
    {"QuirvSpeech", 3, 1.059375f, 33, 3, OscModeFamily::Modelled},
    {"QuirvKarplus", 3, 2.1318f, 36, 3, OscModeFamily::Modelled},
    {"QuirvNoise", 3, 4.32563f, 39, 3, OscModeFamily::Modelled},
    {"QuirvHarmo", 3, 2.56f, 42, 3, OscModeFamily::Modelled},
    {"QuirvWavetable", 3, 1.8f, 45, 3, OscModeFamily::Native},
    {"QuirvSample", 4, 2.0f, 48, 3, OscModeFamily::Native},
    {"QuirvGrainCloud", 4, 2.0f, 52, 3, OscModeFamily::Native},
    {"QuirvGrainHit", 4, 2.1185081f, 56, 3, OscModeFamily::Native},
    {"QuirvGrainFrozen", 3, 2.825075f, 60, 3, OscModeFamily::Native},
    {"QuirvGrainSkan", 5, 2.0f, 63, 3, OscModeFamily::Native},
    {"QuirvGrainParticle", 5, 3.990524f, 68, 3, OscModeFamily::Native},
    {"QuirvGrainLick", 4, 2.377004f, 73, 3, OscModeFamily::Native},
    {"QuirvGrainRaster", 5, 1.415892f, 77, 3, OscModeFamily::Native},
    {"QuirvFMRM", 3, 1.25f, 82, 2, OscModeFamily::Processing},
    {"QuirvDestroy", 3, 0.5f, 85, 2, OscModeFamily::Processing},
    {"QuirvSurgeonFilter", 4, 1.0f, 88, 2, OscModeFamily::Processing},
    {"QuirvMultiModeFilter", 3, 1.0f, 92, 2, OscModeFamily::Processing},
    {"QuirvCombFilter", 5, 1.2589254f, 95, 2, OscModeFamily::Processing},
    {"QuirvPhaserFilter", 3, 1.0f, 100, 2, OscModeFamily::Processing},
    {"QuirvAudioIn", 3, 1.0f, 103, 1, OscModeFamily::Processing},
};

constexpr const OscModeInfo& OscModeInfoOf(OscModeId id) noexcept { return kOscModes[static_cast<int>(id)]; }
constexpr float OscModeGain(OscModeId id) noexcept { return OscModeInfoOf(id).outputGain; }
constexpr int OscModeParamCount(OscModeId id) noexcept { return OscModeInfoOf(id).paramCount; }
constexpr int OscModeDescriptorRow(OscModeId id) noexcept { return OscModeInfoOf(id).descriptorRow; }
// Does slot `slot` (0: oscillator 1, 1: oscillator 2) offer the mode?
constexpr bool OscModeInSlot(OscModeId id, int slot) noexcept
{
    return slot >= 0 && slot < kOscSlotCount && ((OscModeInfoOf(id).slots >> slot) & 1u) != 0;
}

// Type index -> mode, per slot.
inline constexpr OscModeId kOsc1Types[kOsc1TypeCount] = {
    OscModeId::BasicWaves,    OscModeId::SuperWave,   OscModeId::Harmo,      OscModeId::Karplus,
    OscModeId::VirtualAnalog, OscModeId::Waveshaper,  OscModeId::TwoOpFM,    OscModeId::Formants,
    OscModeId::Speech,        OscModeId::Modal,       OscModeId::Noise,      OscModeId::Bass,
    OscModeId::SawX,          OscModeId::Harm,        OscModeId::AudioIn,    OscModeId::Wavetable,
    OscModeId::Sample,        OscModeId::GrainCloud,  OscModeId::GrainHit,   OscModeId::GrainFrozen,
    OscModeId::GrainSkan,     OscModeId::GrainParticle, OscModeId::GrainLick, OscModeId::GrainRaster,
};

inline constexpr OscModeId kOsc2Types[kOsc2TypeCount] = {
    OscModeId::BasicWaves,      OscModeId::SuperWave,     OscModeId::Harmo,       OscModeId::Karplus,
    OscModeId::VirtualAnalog,   OscModeId::Waveshaper,    OscModeId::TwoOpFM,     OscModeId::Formants,
    OscModeId::Chords,          OscModeId::Speech,        OscModeId::Modal,       OscModeId::Noise,
    OscModeId::Bass,            OscModeId::SawX,          OscModeId::Harm,        OscModeId::FMRM,
    OscModeId::MultiModeFilter, OscModeId::SurgeonFilter, OscModeId::CombFilter,  OscModeId::PhaserFilter,
    OscModeId::Destroy,         OscModeId::Wavetable,     OscModeId::Sample,      OscModeId::GrainCloud,
    OscModeId::GrainHit,        OscModeId::GrainFrozen,   OscModeId::GrainSkan,   OscModeId::GrainParticle,
    OscModeId::GrainLick,       OscModeId::GrainRaster,
};

constexpr int OscTypeCount(int slot) noexcept { return slot == 0 ? kOsc1TypeCount : kOsc2TypeCount; }

// Mode selected by type `type` of slot `slot`; Count when the slot has no
// such type.
constexpr OscModeId OscModeOfType(int slot, int type) noexcept
{
    if (slot == 0 && type >= 0 && type < kOsc1TypeCount)
        return kOsc1Types[type];
    if (slot == 1 && type >= 0 && type < kOsc2TypeCount)
        return kOsc2Types[type];
    return OscModeId::Count;
}

// Type index of a raw type value: oscillator 1 (24 v + 11) >> 16 (0..23),
// oscillator 2 (30 v + 14) >> 16 (0..29).
constexpr int Osc1TypeIndex(std::uint16_t v) noexcept
{
    return static_cast<int>((24u * static_cast<std::uint32_t>(v) + 11u) >> 16);
}
constexpr int Osc2TypeIndex(std::uint16_t v) noexcept
{
    return static_cast<int>((30u * static_cast<std::uint32_t>(v) + 14u) >> 16);
}
constexpr int OscTypeIndex(int slot, std::uint16_t v) noexcept
{
    return slot == 0 ? Osc1TypeIndex(v) : Osc2TypeIndex(v);
}

// Raw type value from a value that may lie outside the 16-bit range (a
// host value scaled to 0..65535): not-a-number and negatives give 0, values
// beyond full scale give 65535, the rest are truncated.
constexpr std::uint16_t ClampRawTypeValue(double v) noexcept
{
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<std::uint16_t>(v);
}

// Current type index of a slot before its first switch: a value no type has,
// so the first parameter pass switches the slot.
constexpr int OscInitialTypeIndex(int slot) noexcept { return OscTypeCount(slot); }

// The type a slot goes to for raw value `v`: the computed index when it
// differs from `current` and the slot accepts it, else `current`.
// Oscillator 2 accepts its gated types only while `gatedTypesEnabled`.
constexpr int OscNextType(int slot, std::uint16_t v, int current, bool gatedTypesEnabled) noexcept
{
    const int t = OscTypeIndex(slot, v);
    if (t == current)
        return current;
    if (slot == 1 && t >= kOsc2FirstGatedType && !gatedTypesEnabled)
        return current;
    return t;
}

}  // namespace Korvane::quirvel_main
