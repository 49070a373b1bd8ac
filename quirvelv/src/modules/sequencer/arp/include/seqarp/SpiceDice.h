// The spice stage of the sequencer graph: the steps of both the sequence
// and the arpeggiator pass here just before their timing is computed.
//
// It may move the notes of a step an octave up or down, vary velocities,
// turn a step into a rest or a ratchet and change its gate. The randomness
// comes from two 64-entry tables derived from a seed and indexed by the
// step number, so one seed and step always give the same result; "Spice"
// sets how much of it is used. Audio thread only; no allocation.
#pragma once

#include <cstdint>
#include <string_view>

#include "staff/Facets.h"
#include "staff/Records.h"

class SpiceDice : public Korvane::staff::facets::ModuleBase<SpiceDice, step_data_t, 1> {
public:
    static constexpr std::string_view kName = "SpiceDice";
    static constexpr int kTableSize = 64;
    static constexpr std::uint32_t kRandomStart = 907633515u;
    // Seed of the tables until the first "Dice_Seed" value arrives.
    static constexpr std::uint32_t kConstructionSeed = 0u;

    SpiceDice() noexcept;

    void Handle(step_data_t* step) override;

    // "Spice" (0..32767): pitch and gate spice become the value / 128.
    void SetSpiceValue(int v) noexcept;
    // "Dice_Seed" (a 16-bit value): derives the tables from value x 65537.
    void SetDiceSeedValue(int v) noexcept;
    // Derives the dice tables from a 32-bit seed.
    void DeriveTables(std::uint32_t seed) noexcept;

    // The graph sets it after wiring.
    void SetEnabled(bool on) noexcept { enabled_ = on ? 1 : 0; }
    bool Enabled() const noexcept { return enabled_ != 0; }

    std::uint8_t PitchSpice() const noexcept { return pitchSpice_; }
    std::uint8_t GateSpice() const noexcept { return gateSpice_; }
    std::uint8_t TableC(int i) const noexcept { return tableC_[i & 63]; }
    std::uint8_t TableD(int i) const noexcept { return tableD_[i & 63]; }
    std::uint32_t DiceSeed() const noexcept { return diceSeed_; }
    std::uint8_t Position() const noexcept { return position_; }

    // The change of gate written into a step, in 16-bit range: the product
    // (new - old) x 32767 / 50 exceeds 16 bits for large changes, so it is
    // computed wide and saturated rather than wrapped (a wrap would flip
    // the sign of the value the voice scales its envelope times with).
    static std::int16_t SpiceValue(int newGate, int oldGate, int scale) noexcept;

private:
    std::uint32_t Draw() noexcept;

    std::uint32_t random_ = kRandomStart;
    std::uint8_t enabled_ = 0;
    std::uint8_t amount_ = 0;
    std::uint8_t pitchSpice_ = 0;
    std::uint8_t gateSpice_ = 0;
    std::uint8_t valueScale_ = 0;  // the spice value is scaled by (255 - scale) / 256
    std::uint8_t tableC_[kTableSize] = {};
    std::uint8_t tableD_[kTableSize] = {};
    std::int8_t rawA_[kTableSize] = {};
    std::int8_t rawB_[kTableSize] = {};
    std::uint8_t diceLength_ = kTableSize;
    std::uint8_t position_ = 0;
    std::uint32_t diceSeed_ = 0;
};
