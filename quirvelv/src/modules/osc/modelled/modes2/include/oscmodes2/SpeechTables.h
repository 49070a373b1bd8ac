// Constant tables of the speech engine and the coded word bank with its
// decoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Korvane::modeled {

// One frame of the linear-prediction synthesiser (14 bytes): energy, period
// (0 = unvoiced), K1 and K2 (Q15), K3..K10 (Q7).
struct SpeechFrame {
    std::uint8_t energy;
    std::uint8_t period;
    std::int16_t k1;
    std::int16_t k2;
    std::int8_t k[8];
};
static_assert(sizeof(SpeechFrame) == 14, "frame records are 14 bytes");

// Formant-filter vowels: [vowel][register][formant] = {pitch byte, amplitude byte}.
extern const std::uint8_t kFormantVowels[5][5][5][2];

// Three-sine phonemes: rows 0..8 vowels, 9..16 consonants, each
// F1, A1, F2, A2, F3, A3 (A: index into kThreeSineAmplitudes).
extern const std::uint8_t kThreeSinePhonemes[17][6];
extern const float kThreeSineAmplitudes[16];

// Linear-prediction phonemes: frames 0..4 vowels, 5..14 consonants.
inline constexpr int kLpcPhonemeCount = 15;
inline constexpr int kLpcVowelCount = 5;
extern const SpeechFrame kLpcPhonemes[kLpcPhonemeCount];

// Glottal pulse: 640 samples read at a stride of 32.
inline constexpr int kGlottalPulseLength = 640;
extern const std::int8_t kGlottalPulse[kGlottalPulseLength];

// Decoding tables of the coded words.
extern const std::uint8_t kSpeechEnergy[16];
extern const std::uint8_t kSpeechPeriod[64];
extern const std::int16_t kSpeechK1[32];
extern const std::int16_t kSpeechK2[32];
extern const std::int8_t kSpeechK3[16];
extern const std::int8_t kSpeechK4[16];
extern const std::int8_t kSpeechK5[16];
extern const std::int8_t kSpeechK6[16];
extern const std::int8_t kSpeechK7[16];
extern const std::int8_t kSpeechK8[8];
extern const std::int8_t kSpeechK9[8];
extern const std::int8_t kSpeechK10[8];

// The built-in word bank: 92 coded words in five ranges.
inline constexpr std::size_t kWordBankBytes = 11011;
inline constexpr int kWordBankWords = 92;
inline constexpr int kWordBankFrames = 2512;
inline constexpr int kWordRangeCount = 5;
inline constexpr int kWordRangeBounds[kWordRangeCount + 1] = {0, 7, 18, 44, 70, 92};
extern const std::uint8_t kWordBank[kWordBankBytes];

// Decoded words: the frames one word after another and the first frame of
// each word, followed by a final boundary.
struct SpeechWordStore {
    static constexpr int kMaxFrames = 2516;
    static constexpr int kMaxBoundaries = 96;

    std::int32_t frameCount = 0;
    std::int32_t wordCount = 0;
    std::int32_t wordStart[kMaxBoundaries] = {};
    SpeechFrame frames[kMaxFrames] = {};
};

// Decodes a bank of coded words (every byte read from its least significant
// bit upwards, fields most significant bit first). Returns false, with the
// store emptied, when the words need more frames or boundaries than it holds.
bool DecodeWordBank(const std::uint8_t* bytes, std::size_t size, SpeechWordStore& store) noexcept;

// Number of banks and the decoded store of bank `index` (null when there is
// no such bank). The built-in bank is decoded once while the module loads.
inline constexpr int kSpeechBankCount = 1;
const SpeechWordStore* SpeechBank(int index) noexcept;

}  // namespace Korvane::modeled
