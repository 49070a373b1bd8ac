/*
 * Varies sequencer steps in place from pseudo-random tables, then passes them on. A seed is
 * expanded once into the tables, so Handle draws no random numbers and a looping position meets
 * the same entries again. Tables C and D together drive pitch, D shifts velocity, and C drives the
 * gate, which can turn a step into a rest or a ratchet. The spice amounts set how strongly the
 * entries act and can change without a rebuild.
 */
#include "seqarp/SpiceDice.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "seqcore/SeqTypes.h"

using namespace Korvane::Quirvel;

namespace {

// Low 8 bits of a value, read as a signed number.
inline std::int8_t SignedByte(std::uint32_t v) noexcept
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v & 0xFFu));
}

// |floor(raw x amount / 256)|, folded back below 256.
inline std::uint8_t Scaled(std::int8_t raw, int amount) noexcept
{
    // The shift rounds down: with amount 255, raw 1 gives 0, raw -1 gives 1 and raw -128 gives
    // 128.
    int r = std::abs((raw * amount) >> 8);
    if (r > 255)
        r = 510 - r;
    return static_cast<std::uint8_t>(r);
}

}  // namespace

SpiceDice::SpiceDice() noexcept
{
    DeriveTables(kConstructionSeed);
}

std::uint32_t SpiceDice::Draw() noexcept
{
    random_ = SeqRandomNext(random_);
    return random_;
}

void SpiceDice::DeriveTables(std::uint32_t seed) noexcept
{
    amount_ = 255;
    diceSeed_ = seed;
    random_ = seed;
    // One draw fills four entries in both tables, so kTableSize must be a multiple of 4.
    for (int k = 0; k < kTableSize; k += 4) {
        const std::uint32_t v = Draw();
        rawA_[k] = SignedByte(v >> 8);
        rawA_[k + 1] = SignedByte(v >> 16);
        rawA_[k + 2] = SignedByte(v >> 4);
        rawA_[k + 3] = SignedByte(v >> 20);
        rawB_[k] = SignedByte(v >> 22);
        rawB_[k + 1] = SignedByte(v >> 18);
        rawB_[k + 2] = SignedByte(v >> 10);
        rawB_[k + 3] = SignedByte(v >> 6);
    }
    for (int k = 0; k < kTableSize; ++k) {
        tableC_[k] = Scaled(rawA_[k], amount_);
        tableD_[k] = Scaled(rawB_[k], amount_);
    }
    amount_ = 0;
}

void SpiceDice::SetSpiceValue(int v) noexcept
{
    // 0..32767 gives 0..255; a negative value would not fit the 8-bit amounts.
    const int spice = std::min<int>(static_cast<std::uint16_t>(v) >> 7, 255);
    // Negative input saturates: -1 reads as 65535, shifts to 511 and is capped at 255.
    pitchSpice_ = static_cast<std::uint8_t>(spice);
    gateSpice_ = static_cast<std::uint8_t>(spice);
}

void SpiceDice::SetDiceSeedValue(int v) noexcept
{
    // Sign extension matters to the seed: 1 becomes 0x00010001, but -1 becomes 0xFFFEFFFF.
    const auto extended = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
    DeriveTables(extended * 65537u);
}

std::int16_t SpiceDice::SpiceValue(int newGate, int oldGate, int scale) noexcept
{
    const long change = static_cast<long>(newGate - oldGate) * 32767L / 50L;
    const long value = change * (255L - scale) / 256L;
    return static_cast<std::int16_t>(std::clamp<long>(value, std::numeric_limits<std::int16_t>::min(),
                                                      std::numeric_limits<std::int16_t>::max()));
}

void SpiceDice::Handle(step_data_t* s)
{
    if (enabled_ != 0 && s->state == 1) {
        // Only C and D enter here: the raw-table terms are scaled by the
        // amount, which is 0 outside the table derivation.
        if (s->type == 4) {
            position_ = s->step;
            // diceLength_ must not be 0; with length 5, step 5 reuses entry 0.
            const int i = (position_ % kTableSize) % diceLength_;
            const int p = pitchSpice_;
            int jump = 0;
            if (p != 0) {
                const int f = tableC_[i];
                const int g = tableD_[i];
                if (((p * f) >> 8) > 6 * g)
                    jump = 12;
                else if (((p * g) >> 8) > 7 * f)
                    jump = -12;
            }
            for (int k = 0; k < 6; ++k) {
                if (s->notes[k] == kNoNote)
                    break;
                s->notes[k] = static_cast<std::uint8_t>(std::clamp(s->notes[k] + jump, 0, 127));
                // With D 128 and full spice h is 63, so velocity 100 gives 263, folds to 247 and
                // ends at 123.
                const int h = ((tableD_[i] - 64) * p) >> 8;
                const int t = h >= -127 ? h : -254 - h;
                const int u = t <= 127 ? t : 254 - t;
                int w = std::abs(u + 2 * s->velocities[k]);
                if (w > 255)
                    w = 510 - w;
                // Velocity 0 on a note-on means note-off in MIDI, hence the minimum of 1.
                const int vel = w / 2;
                s->velocities[k] = static_cast<std::uint8_t>(vel == 0 ? 1 : vel);
            }
        }
        if (s->type == 1 || s->type == 2 || s->type == 4) {
            const int j = (position_ % kTableSize) % diceLength_;
            const int p = tableC_[j];
            const int g = gateSpice_;
            // At gate 50 and full spice, C up to 23 gives a rest and C from 105 a ratchet.
            const int x = (s->gate + 46) * (256 - g) / 256 + (2 * p * g) / 256;
            int y = std::abs(x);
            if (y > 255)
                y = 510 - y;
            if (y < 47) {
                s->state = 0;
            } else if (y >= 208) {
                s->ratchets = 1;
                s->gate = 50;
            } else {
                // Undoes the offset of 46: without spice, gates 1 to 99 come back unchanged.
                const int n = (y - 46) * 98 / 99 + 1;
                // Needs the old gate, so it runs before the overwrite below.
                s->spiceValue = g != 0 ? SpiceValue(n, s->gate, valueScale_) : std::int16_t{0};
                s->gate = static_cast<std::uint8_t>(n);
            }
        }
    }
    // Rests and disabled steps are forwarded too, so they keep their time.
    Forward(s);
}
