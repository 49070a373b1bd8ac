/*
 * Holds the number tables read by the speech synths and unpacks the coded word bank into frames.
 * DecodeWordBank takes fields from BitReader, looks them up in the coefficient tables and appends
 * finished frames, noting where each word begins. The built-in bank is decoded once into a
 * constant store during static initialisation, and SpeechBank hands out a pointer to it, so
 * callers share one copy. Table lengths match the field widths, which is why the lookups need no
 * bounds test.
 */
#include "oscmodes2/SpeechTables.h"

namespace Korvane::modeled {

// Indexed by vowel, register position and formant; the last pair is pitch in semitones and level.
// FormantFilterSynth::Formant mixes neighbours along the first two indices, so changing one entry
// is heard in the cells around it.
const std::uint8_t kFormantVowels[5][5][5][2] = {
    {{{74, 255}, {83, 114}, {97, 90}, {98, 90}, {100, 25}},
     {{75, 255}, {84, 128}, {100, 114}, {101, 101}, {103, 20}},
     {{76, 255}, {85, 128}, {100, 18}, {102, 16}, {104, 3}},
     {{79, 255}, {85, 161}, {101, 25}, {104, 4}, {110, 0}},
     {{79, 255}, {85, 128}, {101, 6}, {106, 25}, {110, 0}}},
    {{{67, 255}, {91, 64}, {98, 90}, {101, 64}, {102, 32}},
     {{67, 255}, {92, 51}, {99, 64}, {103, 51}, {105, 25}},
     {{69, 255}, {93, 51}, {100, 32}, {102, 25}, {103, 25}},
     {{67, 255}, {91, 16}, {100, 8}, {103, 4}, {110, 0}},
     {{65, 255}, {95, 25}, {101, 45}, {105, 2}, {110, 0}}},
    {{{59, 255}, {92, 8}, {99, 40}, {102, 20}, {104, 10}},
     {{61, 255}, {94, 45}, {101, 32}, {103, 25}, {105, 8}},
     {{60, 255}, {93, 16}, {101, 16}, {104, 4}, {105, 4}},
     {{65, 255}, {92, 25}, {100, 8}, {105, 4}, {110, 0}},
     {{60, 255}, {96, 64}, {101, 12}, {106, 12}, {110, 1}}},
    {{{67, 255}, {78, 72}, {98, 22}, {99, 25}, {101, 2}},
     {{67, 255}, {79, 80}, {99, 64}, {101, 64}, {102, 12}},
     {{68, 255}, {79, 80}, {100, 12}, {102, 20}, {103, 5}},
     {{69, 255}, {79, 90}, {101, 40}, {104, 10}, {110, 0}},
     {{69, 255}, {79, 72}, {101, 20}, {106, 20}, {110, 0}}},
    {{{65, 255}, {74, 25}, {98, 6}, {100, 10}, {101, 4}},
     {{65, 255}, {74, 25}, {100, 36}, {101, 51}, {103, 12}},
     {{66, 255}, {75, 25}, {100, 18}, {102, 8}, {104, 5}},
     {{63, 255}, {77, 64}, {99, 8}, {104, 2}, {110, 0}},
     {{63, 255}, {77, 40}, {100, 4}, {106, 2}, {110, 0}}},
};

// Each row is three pairs of frequency and level index. ThreeSineSynth::Render blends neighbouring
// rows from 0 to 8 and takes rows 9 to 16 singly after a click, so the row order matters.
const std::uint8_t kThreeSinePhonemes[17][6] = {
    {60, 15, 90, 13, 200, 1},  {40, 13, 114, 12, 139, 6}, {33, 14, 155, 12, 209, 7}, {22, 13, 189, 10, 247, 8},
    {51, 15, 99, 12, 195, 1},  {29, 13, 65, 8, 180, 0},   {13, 12, 103, 3, 182, 0},  {20, 15, 114, 3, 213, 0},
    {13, 7, 164, 3, 222, 14},  {13, 9, 121, 9, 254, 0},   {40, 12, 112, 10, 114, 5}, {24, 13, 54, 8, 157, 0},
    {33, 14, 155, 12, 166, 7}, {36, 14, 83, 8, 249, 1},   {40, 14, 114, 12, 139, 6}, {13, 5, 58, 5, 182, 5},
    {13, 7, 164, 10, 222, 14},
};

// Each level is about 1.2 times the one before, or 1.6 dB. Index 0 still gives 0.03125 and not
// silence.
const float kThreeSineAmplitudes[16] = {0.03125f,    0.03756299f, 0.04515131f, 0.05427259f,
                                        0.06523652f, 0.07841532f, 0.09425646f, 0.11329776f,
                                        0.13618571f, 0.16369736f, 0.19676682f, 0.23651683f,
                                        0.28429696f, 0.34172946f, 0.41076422f, 0.49374509f};

// LpcController::Render computes triggered rows as 5 + r, with r from 0 to 9, so rows 5 to 14 must
// stay in those places.
const SpeechFrame kLpcPhonemes[kLpcPhonemeCount] = {
    {192, 80, -18368, 11584, {52, 29, 23, 14, -17, 79, 37, 4}},
    {192, 80, -14528, 1536, {38, 29, 11, 14, -41, 79, 57, 4}},
    {192, 80, 14528, 9216, {25, -54, -70, 36, 19, 79, 57, 22}},
    {192, 80, -14528, -13440, {38, 57, 57, 14, -53, 7, 37, 77}},
    {192, 80, -26368, 4160, {11, 15, -1, 36, -41, 31, 77, 22}},
    {15, 0, 5184, 9216, {-29, -12, 0, 0, 0, 0, 0, 0}},
    {10, 0, 27968, 17856, {25, 43, -24, -20, -53, 55, -4, -51}},
    {128, 160, 14528, -3712, {-43, -26, -24, -20, -53, 55, -4, -51}},
    {128, 160, 10048, 11584, {-16, 15, 0, 0, 0, 0, 0, 0}},
    {224, 100, 18368, -13440, {-97, -26, -12, -53, -41, 7, 57, 32}},
    {192, 80, -10048, 9216, {-70, 15, 34, -20, -17, 31, -24, 22}},
    {96, 160, -18368, 17856, {-29, -12, -35, 3, -5, 7, 37, 22}},
    {64, 80, -21632, -6272, {-83, 29, 57, 3, -5, 7, 16, 32}},
    {192, 80, 0, -1088, {11, -26, -24, -9, -5, 55, 37, 22}},
    {64, 80, 21632, -17536, {-97, 85, 57, -20, -17, 31, -4, 59}},
};

// DecodeWordBank handles code 0 as silence and code 15 as end of word before any lookup, so it
// reads only entries 1 to 14.
const std::uint8_t kSpeechEnergy[16] = {0, 2, 3, 4, 5, 7, 10, 15, 20, 32, 41, 57, 81, 114, 161, 255};
// Entry 0 marks an unvoiced frame. The others are periods in model samples, so 160 means 1/160
// cycle per sample, the lowest pitch.
const std::uint8_t kSpeechPeriod[64] = {
    0,  16, 17, 18, 19, 20, 21, 22, 23, 24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,
    37, 38, 39, 40, 41, 42, 43, 45, 47, 49,  51,  53,  54,  57,  59,  61,  63,  66,  69,  71,  73,  77,
    79, 81, 85, 87, 92, 95, 99, 102, 106, 110, 115, 119, 123, 128, 133, 138, 143, 149, 154, 160};
// K1 and K2 carry 15 fractional bits: -32064 is about -0.979.
const std::int16_t kSpeechK1[32] = {-32064, -31872, -31808, -31680, -31552, -31424, -31232, -30848,
                                    -30592, -30336, -30016, -29696, -29376, -28928, -28480, -27968,
                                    -26368, -24256, -21632, -18368, -14528, -10048, -5184,  0,
                                    5184,   10048,  14528,  18368,  21632,  24256,  26368,  27968};
const std::int16_t kSpeechK2[32] = {-20992, -19328, -17536, -15552, -13440, -11200, -8768, -6272,
                                    -3712,  -1088,  1536,   4160,   6720,   9216,   11584, 13824,
                                    15936,  17856,  19648,  21248,  22656,  24000,  25152, 26176,
                                    27072,  27840,  28544,  29120,  29632,  30080,  30464, 32384};
// K3 to K10 carry 7 fractional bits: -110 is about -0.86. LpcSynth::SetFrames applies both scales.
const std::int8_t kSpeechK3[16] = {-110, -97, -83, -70, -56, -43, -29, -16, -2, 11, 25, 38, 52, 65, 79, 92};
const std::int8_t kSpeechK4[16] = {-82, -68, -54, -40, -26, -12, 1, 15, 29, 43, 57, 71, 85, 99, 113, 126};
const std::int8_t kSpeechK5[16] = {-82, -70, -59, -47, -35, -24, -12, -1, 11, 23, 34, 46, 57, 69, 81, 92};
const std::int8_t kSpeechK6[16] = {-64, -53, -42, -31, -20, -9, 3, 14, 25, 36, 47, 58, 69, 80, 91, 102};
const std::int8_t kSpeechK7[16] = {-77, -65, -53, -41, -29, -17, -5, 7, 19, 31, 43, 55, 67, 79, 90, 102};
const std::int8_t kSpeechK8[8] = {-64, -40, -16, 7, 31, 55, 79, 102};
const std::int8_t kSpeechK9[8] = {-64, -44, -24, -4, 16, 37, 57, 77};
const std::int8_t kSpeechK10[8] = {-51, -33, -15, 4, 22, 32, 59, 77};

namespace {

// Bits of a coded bank: each byte from its least significant bit upwards.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) noexcept : data_(data), bits_(size * 8) {}
    bool CanRead(std::size_t n) const noexcept { return pos_ + n <= bits_; }
    // The first bit read becomes the highest bit of the result, so a field comes out reversed from
    // its place in the byte: Read(4) on 0x0A takes 0, 1, 0, 1 and returns 5. The caller must check
    // CanRead first, as nothing here tests the end.
    std::uint32_t Read(int n) noexcept
    {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v = (v << 1) | ((data_[pos_ >> 3] >> (pos_ & 7)) & 1u);
        return v;
    }
    // Rounds up to the next multiple of 8, so 13 becomes 16, while 16 stays.
    void SkipToByte() noexcept { pos_ = (pos_ + 7) & ~static_cast<std::size_t>(7); }
    bool AtEnd() const noexcept { return pos_ >= bits_; }

private:
    const std::uint8_t* data_;
    std::size_t bits_;
    std::size_t pos_ = 0;
};

// Entry j serves SpeechFrame::k[j] and goes with kSmallKBits[j]; the two lists must change
// together.
const std::int8_t* const kSmallK[8] = {kSpeechK3, kSpeechK4, kSpeechK5, kSpeechK6,
                                       kSpeechK7, kSpeechK8, kSpeechK9, kSpeechK10};
constexpr int kSmallKBits[8] = {4, 4, 4, 4, 4, 3, 3, 3};

// The result can be ignored because a failed decode leaves both counts at 0, which LpcController
// treats as a bank with no frames and no words.
SpeechWordStore BuildBuiltInStore() noexcept
{
    SpeechWordStore s;
    DecodeWordBank(kWordBank, kWordBankBytes, s);
    return s;
}

// Decoded while the module loads.
const SpeechWordStore gBuiltIn = BuildBuiltInStore();

}  // namespace

// Fills store from the coded bytes. A null pointer, too many words or too many frames returns
// false with both counts at 0, so a half-filled bank is not offered.
bool DecodeWordBank(const std::uint8_t* bytes, std::size_t size, SpeechWordStore& store) noexcept
{
    store.frameCount = 0;
    store.wordCount = 0;
    if (bytes == nullptr)
        return false;
    BitReader in(bytes, size);
    // Kept across frames and words on purpose: fields that a frame does not carry retain their
    // last values.
    SpeechFrame f{};
    while (!in.AtEnd()) {
        // One boundary slot is held back for the closing entry written after the loop.
        if (store.wordCount + 1 >= SpeechWordStore::kMaxBoundaries) {
            store.frameCount = store.wordCount = 0;
            return false;
        }
        store.wordStart[store.wordCount++] = store.frameCount;
        for (;;) {
            if (!in.CanRead(4))
                break;
            const std::uint32_t e = in.Read(4);
            if (e == 15) {
                // Words start on whole bytes, so the padding after the stop code is skipped.
                in.SkipToByte();
                break;
            }
            // A silent frame is only these four bits; pitch and coefficients stay for the next
            // frame.
            if (e == 0) {
                f.energy = 0;
            } else {
                if (!in.CanRead(7))
                    break;
                // A repeat frame takes 11 bits in all, bringing new energy and period but keeping
                // the coefficients.
                const bool repeat = in.Read(1) != 0;
                f.energy = kSpeechEnergy[e];
                f.period = kSpeechPeriod[in.Read(6)];
                if (!repeat) {
                    if (!in.CanRead(18))
                        break;
                    f.k1 = kSpeechK1[in.Read(5)];
                    f.k2 = kSpeechK2[in.Read(5)];
                    f.k[0] = kSpeechK3[in.Read(4)];
                    f.k[1] = kSpeechK4[in.Read(4)];
                    // Unvoiced frames stop after K4 at 29 bits, with K5 to K10 left as they were.
                    // Voiced frames add 21 more, three fields of 4 bits and three of 3, for 50 in
                    // all.
                    if (f.period != 0) {
                        if (!in.CanRead(21))
                            break;
                        for (int j = 2; j < 8; ++j)
                            f.k[j] = kSmallK[j][in.Read(kSmallKBits[j])];
                    }
                }
            }
            if (store.frameCount >= SpeechWordStore::kMaxFrames) {
                store.frameCount = store.wordCount = 0;
                return false;
            }
            store.frames[store.frameCount++] = f;
        }
    }
    // The closing boundary lets the last word be read like the others, as wordStart[j] up to
    // wordStart[j + 1].
    store.wordStart[store.wordCount] = store.frameCount;
    return true;
}

const SpeechWordStore* SpeechBank(int index) noexcept
{
    return index == 0 ? &gBuiltIn : nullptr;
}

}  // namespace Korvane::modeled
