/*
 * Recomputes the one-pole coefficients for both rates and compares them with the stored Q30
 * values, then checks what the filter needs from them: unity gain at 0 Hz, rising gains, the sign
 * of the pole and the -3 dB point. The tests read the tables through Pole and Gain, which hide the
 * layout of poles followed by gains, and mostly loop over kRates.
 */
#include "dsptables/OnePoleNoteTables.h"
#include "TruncationMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace Korvane::fw_dsp;
using dsptables_test::MatchesTruncation;

namespace {

const struct {
  OnePoleRate rate;
  double hz;
  // Pi divided by the rate, so a frequency times this is half its angle per sample.
  double piOverRate;
} kRates[] = {{kOnePoleRate96k, 96000.0, 3.2724923474893676e-05}, {kOnePoleRate48k, 48000.0, 6.544984694978735e-05}};

int32_t Pole(OnePoleRate r, int note) { return OnePoleNoteTables[r][note]; }
// Gains follow the 138 poles, so the gain of note 1 is entry 139.
int32_t Gain(OnePoleRate r, int note) { return OnePoleNoteTables[r][note + kOnePoleGainOffset]; }

} // namespace

TEST(OnePoleNoteTables, MatchesItsConstruction) {
  for (const auto& rate : kRates) {
    // Entries 0 and 137 are outside the formula and have their own test.
    for (int i = 1; i <= kOnePoleMaxNote; ++i) {
      const float p = float(i) - 69.0f;
      // Half the cutoff angle per sample. Note 69 at 96 kHz gives 440 * 3.2725e-05 = 0.014399,
      // whose tangent g is 0.014400; the gain g/(1+g) is then 0.014196 and the pole (1-g)/(1+g) is
      // 0.971609.
      const double r = std::pow(2.0, double(p) * 0.08333333333333333) * 440.0 * rate.piOverRate;
      const double g = std::tan(r);
      const double G = 1.0 / (1.0 / g + 1.0);
      const double A = (1.0 / g - 1.0) * G;
      EXPECT_TRUE(MatchesTruncation(Pole(rate.rate, i), A * 1073741824.0)) << rate.hz << " note " << i;
      EXPECT_TRUE(MatchesTruncation(Gain(rate.rate, i), G * 1073741824.0)) << rate.hz << " note " << i;
    }
  }
}

TEST(OnePoleNoteTables, TellingEntries) {
  const struct {
    int note;
    double pole96, gain96, pole48, gain48;
  } cases[] = {
      {1, 0.999433, 0.000283, 0.998867, 0.000567},
      {69, 0.971609, 0.014196, 0.944001, 0.027999},
      {129, 0.336537, 0.331731, -0.136983, 0.568491},
      {136, 0.095315, 0.452343, -0.677321, 0.838661},
  };
  // Half a unit of the sixth decimal for the rounded expectations, plus one Q30 step for
  // truncation.
  const double q = 1073741824.0, tol = 5.0e-7 + 1.0 / q;
  for (const auto& c : cases) {
    EXPECT_NEAR(Pole(kOnePoleRate96k, c.note) / q, c.pole96, tol) << "note " << c.note;
    EXPECT_NEAR(Gain(kOnePoleRate96k, c.note) / q, c.gain96, tol) << "note " << c.note;
    EXPECT_NEAR(Pole(kOnePoleRate48k, c.note) / q, c.pole48, tol) << "note " << c.note;
    EXPECT_NEAR(Gain(kOnePoleRate48k, c.note) / q, c.gain48, tol) << "note " << c.note;
  }
}

TEST(OnePoleNoteTables, FirstAndLastEntries) {
  for (const auto& rate : kRates) {
    // Note 0 holds its state and passes nothing.
    EXPECT_EQ(Pole(rate.rate, 0), kOnePoleOne) << rate.hz;
    EXPECT_EQ(Gain(rate.rate, 0), 0) << rate.hz;
    // Entry 137 only serves interpolation at note 136.
    EXPECT_EQ(Pole(rate.rate, 137), 0) << rate.hz;
    EXPECT_EQ(Gain(rate.rate, 137), 0) << rate.hz;
  }
  EXPECT_EQ(kOnePoleOne, 1073741824);
  EXPECT_EQ(sizeof(OnePoleNoteTables[0]) / sizeof(int32_t), 276u);
}

TEST(OnePoleNoteTables, UnityAtZeroHertzAndGainRising) {
  for (const auto& rate : kRates) {
    for (int i = 1; i <= kOnePoleMaxNote; ++i) {
      // Unity at 0 Hz means pole + 2 * gain = 1. The sum is 64-bit so that even a wrong entry
      // cannot overflow it.
      const int64_t sum = int64_t(Pole(rate.rate, i)) + 2 * int64_t(Gain(rate.rate, i));
      // Truncation takes less than one step from a positive pole and less than two from the
      // doubled gain, so the integer sum falls at most 2 short.
      EXPECT_GE(sum, kOnePoleOne - 2) << rate.hz << " note " << i;
      EXPECT_LE(sum, kOnePoleOne) << rate.hz << " note " << i;
      if (i > 1) {
        // The tangent rises throughout, as note 136 is about 21.1 kHz and stays below half of
        // either rate.
        EXPECT_GT(Gain(rate.rate, i), Gain(rate.rate, i - 1)) << rate.hz << " note " << i;
      }
    }
  }
}

// The pole (1-g)/(1+g) changes sign where g = 1, at a quarter of the rate. At 48 kHz that is 12000
// Hz, between about 11840 Hz and 12544 Hz; at 96 kHz it is 24000 Hz, above the highest note.
TEST(OnePoleNoteTables, PoleSignByRate) {
  // At 48 kHz the cutoff passes a quarter of the rate between notes 126 and 127.
  for (int i = 1; i <= kOnePoleMaxNote; ++i) {
    EXPECT_GT(Pole(kOnePoleRate96k, i), 0) << "note " << i;
    if (i < 127) {
      EXPECT_GT(Pole(kOnePoleRate48k, i), 0) << "note " << i;
    } else {
      EXPECT_LT(Pole(kOnePoleRate48k, i), 0) << "note " << i;
    }
  }
}

TEST(OnePoleNoteTables, CutoffIsTheNoteFrequency) {
  // The response of y = B (x + x1) + A y1 with the stored coefficients is
  // 1 at 0 Hz and 1/sqrt(2) at the note's frequency, up to the truncation of
  // the coefficients (a few parts per million at the lowest notes).
  const int notes[] = {1, 24, 69, 100, 129, 136};
  for (const auto& rate : kRates) {
    for (int note : notes) {
      const double A = Pole(rate.rate, note) / 1073741824.0, B = Gain(rate.rate, note) / 1073741824.0;
      const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
      auto response = [&](double hz) {
        const std::complex<double> z1 = std::polar(1.0, -6.283185307179586 * hz / rate.hz);
        // Magnitude of the transfer function, with z1 as the one-sample delay. Note 0 cannot be
        // tested this way: at 0 Hz its pole of 1 and gain of 0 give 0/0.
        return std::abs(B * (1.0 + z1) / (1.0 - A * z1));
      };
      EXPECT_NEAR(response(0.0), 1.0, 2e-5) << rate.hz << " note " << note;
      EXPECT_NEAR(response(f), std::sqrt(0.5), 2e-5) << rate.hz << " note " << note;
    }
  }
}
