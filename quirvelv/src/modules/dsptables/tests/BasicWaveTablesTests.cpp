/*
 * Rebuilds the saw, square, triangle and sine periods from their partial sums in double precision
 * and compares the stored entries with the result, then checks properties that do not rest on that
 * rebuild: recorded values, symmetry, spectrum, the table chosen per note column and the
 * note-to-column mapping. AllTables gathers the periods with their partial counts and amplitude
 * functions, and the table-wide tests loop over that list. References reach MatchesTruncation
 * before truncation, so a last-bit difference in a double can be told from a wrong entry. The
 * tests share no mutable state and need no order.
 */
#include "dsptables/BasicWaveTables.h"
#include "TruncationMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Korvane::fw_dsp;
using dsptables_test::MatchesTruncation;

namespace {

// The fixed indices in these tests, such as 128 for a quarter period, 256 for half and 511 for the
// last entry, rely on this being 512.
constexpr int L = kBasicWaveLength;

// Reference partial amplitudes and wave sum, written independently of the
// generator from the documented construction.
double SawAmp(int j) { return (j % 2 == 1) ? (1.0 / j) * 0.6366197723675814 : (1.0 / j) * -0.6366197723675814; }
// Odd partials at 4/(pi*j) sum towards a square of height 1; cutting the sum short makes it
// overshoot, which is why stored peaks exceed 26213.
double SquareAmp(int j) { return (j % 2 == 1) ? 1.2732395447351628 / j : 0.0; }
// Odd partials at 8/(pi*j)^2 with alternating signs, which puts the positive peak at the quarter
// period, entry 128.
double TriangleAmp(int j) {
  if (j % 4 == 1) return (1.0 / (j * j)) * 0.8105694691387022;
  if (j % 4 == 3) return (1.0 / (j * j)) * -0.8105694691387022;
  return 0.0;
}

// Unconverted value of entry k: sum * 26213.6 + 0.5.
double BandLimitedEntry(int k, int partials, const std::function<double(int)>& amp) {
  // The factor is 2*pi/1024 and k is doubled, so 512 entries span one period: k = 128 gives pi/2.
  const double x = (2 * k) * 0.006135923151542565;
  double sum = 0.0;
  for (int j = 1; j <= partials; ++j)
    sum += amp(j) * std::sin(j * x);
  // The added 0.5 rounds positive values to nearest once truncated but lifts negative ones. A sine
  // peak of 26213.6 becomes 26214.1 and is stored as 26214, while the trough becomes -26213.1 and
  // is stored as -26213.
  return sum * (32767.0 * 0.8) + 0.5;
}

double SineEntry(int k) { return std::sin((2 * k) * 6.283185307179586 / 1024.0) * 32767.0 * 0.8 + 0.5; }

// One period under test; data points into the constant tables and owns nothing.
struct NamedTable {
  std::string name;
  const int16_t* data;
  int partials; // 0 for the sine
  // Empty for the sine, and calling an empty std::function throws, so users test partials first.
  std::function<double(int)> amp;
};

// The list holds 13 saws, 13 squares, 7 triangles and the sine, 34 in total.
std::vector<NamedTable> AllTables() {
  std::vector<NamedTable> out;
  for (int i = 0; i < kSawSquarePartialCount; ++i)
    out.push_back({"saw " + std::to_string(kSawSquarePartials[i]), BandLimitedSaw[i], kSawSquarePartials[i], SawAmp});
  for (int i = 0; i < kSawSquarePartialCount; ++i)
    out.push_back({"square " + std::to_string(kSawSquarePartials[i]), BandLimitedSquare[i], kSawSquarePartials[i], SquareAmp});
  for (int i = 0; i < kTrianglePartialCount; ++i)
    out.push_back({"triangle " + std::to_string(kTrianglePartials[i]), BandLimitedTriangle[i], kTrianglePartials[i], TriangleAmp});
  out.push_back({"sine", SineTable, 0, nullptr});
  return out;
}

} // namespace

TEST(BasicWaveTables, ThirtyFourTablesMatchTheirConstruction) {
  const auto tables = AllTables();
  // A fatal check, so a shortened list cannot let the loop below pass with tables left out.
  ASSERT_EQ(tables.size(), 34u);
  for (const auto& t : tables) {
    int mismatches = 0;
    for (int k = 0; k < L; ++k) {
      const double exact = t.partials ? BandLimitedEntry(k, t.partials, t.amp) : SineEntry(k);
      if (!MatchesTruncation(t.data[k], exact)) {
        // Details are printed for the first three mismatches of a table; the counter keeps running
        // so the final check still reports the total.
        if (++mismatches <= 3)
          ADD_FAILURE() << t.name << " entry " << k << ": stored " << t.data[k] << ", built " << exact;
      }
    }
    EXPECT_EQ(mismatches, 0) << t.name;
  }
}

TEST(BasicWaveTables, TellingEntries) {
  struct Case {
    const char* name;
    const int16_t* data;
    // The expected values follow this order and must stay aligned with index[] below.
    int at[8]; // entries 1, 64, 128, 255, 256, 257, 384, 511
    int maxValue, maxIndex, minValue, minIndex;
  };
  const Case cases[] = {
      {"saw 256", BandLimitedSaw[0], {103, 6540, 13074, 30803, 0, -30802, -13073, -102}, 30803, 255, -30802, 257},
      {"square 256", BandLimitedSquare[0], {30905, 26121, 26148, 30905, 0, -30904, -26147, -30904}, 30905, 1, -30904, 257},
      {"triangle 256", BandLimitedTriangle[0], {205, 13107, 26172, 205, 0, -204, -26171, -204}, 26172, 128, -26171, 384},
      {"saw 3", BandLimitedSaw[12], {205, 7390, 11125, 614, 0, -613, -11124, -204}, 24078, 192, -24077, 320},
      {"square 3", BandLimitedSquare[12], {819, 31467, 22251, 819, 0, -818, -22250, -818}, 31467, 64, -31466, 320},
      {"sine", SineTable, {322, 18536, 26214, 322, 0, -321, -26213, -321}, 26214, 128, -26213, 384},
  };
  const int index[8] = {1, 64, 128, 255, 256, 257, 384, 511};
  for (const auto& c : cases) {
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(c.data[index[i]], c.at[i]) << c.name << " entry " << index[i];
    // The first occurrence of the extreme is the one named.
    int maxI = 0, minI = 0;
    for (int k = 1; k < L; ++k) {
      // Strict comparisons keep the earliest of equal extremes: the full square holds 30905 at
      // entries 1 and 255, and entry 1 is reported.
      if (c.data[k] > c.data[maxI]) maxI = k;
      if (c.data[k] < c.data[minI]) minI = k;
    }
    EXPECT_EQ(c.data[maxI], c.maxValue) << c.name;
    EXPECT_EQ(maxI, c.maxIndex) << c.name;
    EXPECT_EQ(c.data[minI], c.minValue) << c.name;
    EXPECT_EQ(minI, c.minIndex) << c.name;
  }
}

// An entry and its mirror are not exact negatives because of the added 0.5. The sine holds 322 at
// entry 1 and -321 at entry 511, a pair sum of 1; where the wave is zero both truncate to 0 and
// the sum is 0.
TEST(BasicWaveTables, ZeroAtHalfPeriodsOddSymmetricAndUnclipped) {
  for (const auto& t : AllTables()) {
    EXPECT_EQ(t.data[0], 0) << t.name;
    EXPECT_EQ(t.data[256], 0) << t.name;
    for (int k = 0; k < L; ++k) {
      // The modulo pairs entry 0 with itself instead of reading past the period.
      const int s = t.data[k] + t.data[(L - k) % L];
      EXPECT_TRUE(s == 0 || s == 1) << t.name << " entry " << k << " pair sum " << s;
      // 31467 is the peak of the three-partial square at entry 64: (sin(pi/4) + sin(3*pi/4)/3) *
      // 4/pi is about 1.2004, times 26213.6. It leaves headroom below 32767.
      EXPECT_LE(std::abs(int(t.data[k])), 31467) << t.name << " entry " << k;
    }
  }
}

TEST(BasicWaveTables, FullTablesEqualTheirFirst255Partials) {
  // Partial 256 is zero at every entry of a 512-entry period.
  const std::pair<const int16_t*, std::function<double(int)>> full[] = {
      {BandLimitedSaw[0], SawAmp}, {BandLimitedSquare[0], SquareAmp}, {BandLimitedTriangle[0], TriangleAmp}};
  for (const auto& [data, amp] : full)
    for (int k = 0; k < L; ++k)
      EXPECT_TRUE(MatchesTruncation(data[k], BandLimitedEntry(k, 255, amp))) << "entry " << k;
}

TEST(BasicWaveTables, SpectrumHoldsNoPartialAboveItsCount) {
  // Independent of how the tables were built: a discrete Fourier analysis of
  // each period shows the first partial at the drawn amplitude and nothing
  // above the table's partial count but the 16-bit rounding noise. Adding
  // 0.5 before truncating toward zero raises every negative entry by one on
  // average: a half-scale square of one unit whose partials (at most 0.64 for
  // the first, 0.64/h for the h-th) come on top of the drawn ones.
  for (const auto& t : AllTables()) {
    // Capped at 255 because the analysis stops below half the period length, where partial 256 has
    // no energy.
    const int top = t.partials ? std::min(t.partials, 255) : 1;
    const double first = t.partials ? t.amp(1) * 26213.6 : 26213.6;
    for (int h = 1; h < L / 2; ++h) {
      double re = 0.0, im = 0.0;
      for (int k = 0; k < L; ++k) {
        const double ph = 6.283185307179586 * h * k / L;
        re += t.data[k] * std::cos(ph);
        im += t.data[k] * std::sin(ph);
      }
      // Scaling by 2/L turns the bin's magnitude into the amplitude of a sine at that partial, in
      // table units.
      const double amplitude = 2.0 * std::sqrt(re * re + im * im) / L;
      if (h == 1) {
        // The tolerance leaves room for the 0.64 that the truncation offset can add to the first
        // partial.
        EXPECT_NEAR(amplitude, first, 1.0) << t.name;
      } else if (h > top) {
        EXPECT_LT(amplitude, 0.5) << t.name << " partial " << h;
      }
    }
  }
}

TEST(BasicWaveTables, CellsFollowTheBands) {
  // Partial counts per column (0 marks the sine table).
  const int saw[32] = {256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 192, 153, 121, 96,
                       76,  60,  48,  38,  24,  24,  15,  15,  9,   9,   3,   3,   3,   3,   3,   3};
  const int tri[32] = {256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 192, 121, 121, 76,
                       76,  48,  48,  24,  24,  24,  9,   9,   9,   9,   0,   0,   0,   0,   0,   0};
  // Finds a table by its partial count rather than its list index. A count absent from the list
  // gives nullptr, which does not match a filled cell.
  auto sawTable = [](int n, const int16_t (*set)[L]) -> const int16_t* {
    for (int i = 0; i < kSawSquarePartialCount; ++i)
      if (kSawSquarePartials[i] == n) return set[i];
    return nullptr;
  };
  auto triTable = [](int n) -> const int16_t* {
    if (n == 0) return SineTable;
    for (int i = 0; i < kTrianglePartialCount; ++i)
      if (kTrianglePartials[i] == n) return BandLimitedTriangle[i];
    return nullptr;
  };
  for (int c = 0; c < kBasicWaveColumns; ++c) {
    // These compare addresses, not contents: a cell must point at the very table, so an equal copy
    // elsewhere would fail.
    EXPECT_EQ(BasicWaveTables[kBasicWaveSaw][c], sawTable(saw[c], BandLimitedSaw)) << "column " << c;
    EXPECT_EQ(BasicWaveTables[kBasicWaveSquare][c], sawTable(saw[c], BandLimitedSquare)) << "column " << c;
    EXPECT_EQ(BasicWaveTables[kBasicWaveTriangle][c], triTable(tri[c])) << "column " << c;
    EXPECT_EQ(BasicWaveTables[kBasicWaveSine][c], SineTable) << "column " << c;
  }
  // Pins the sine row to the literal index 3, independent of the enumerator's name.
  EXPECT_EQ(BasicWaveTables[3][0], &SineTable[0]);
}

// Columns are four notes wide and repeat every 128 notes: 103.5 truncates to 103 and gives 25,
// while 132 gives 33, which wraps to 1. Negative notes wrap from the top, so -5 gives -2 and then
// 30.
TEST(BasicWaveTables, ColumnOfANote) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double note;
    int column;
  } cases[] = {
      {0.0, 0},    {3.99, 0},  {47.99, 11}, {48.0, 12}, {69.0, 17}, {103.5, 25}, {104.0, 26},
      {127.0, 31}, {127.9, 31}, {128.0, 0}, {131.0, 0}, {132.0, 1},
      // Truncation toward zero first, then an arithmetic shift.
      {-0.5, 0},   {-1.0, 31}, {-4.5, 31}, {-5.0, 30},
      // Not a note: no undefined conversion, column 0.
      {nan, 0},    {inf, 0},   {-inf, 0},   {1e30, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BasicWaveColumn(c.note), c.column) << "note " << c.note;
  // Float notes as the oscillators hold them.
  EXPECT_EQ(BasicWaveColumn(47.99f), 11);
  // With the float case above, this pins the column edge: 47.99f must not round up into column 12.
  EXPECT_EQ(BasicWaveColumn(48.0f), 12);
}
