/*
 * Checks the morph arrays and the multi-size levels against partial sums computed here, and then
 * against recorded values, closing entries and the level directories. MorphAt and LevelAt return
 * unscaled waves for one entry, and the construction tests apply the amplitudes and compare
 * through MatchesTruncation. No 0.5 is added before truncation here, so positive and negative
 * halves mirror exactly.
 */
#include "dsptables/MorphWaveTables.h"
#include "TruncationMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Korvane::fw_dsp;
using dsptables_test::MatchesTruncation;

namespace {

// Arrays lie 1025 entries apart, closing entry included, so array 2 starts at 2050.
const int16_t* MorphArray(int a) { return TriMorphTables + a * kTriMorphStride; }

// Reference waves of the morph set at entry n (n = 1024 closes onto n = 0).
struct MorphWaves {
  // Sine, triangle and square in that order, each before its amplitude is applied.
  double s, t, q;
};
MorphWaves MorphAt(int n) {
  // Folding first gives the closing entry exactly the values of entry 0, without the small residue
  // of sin(2*pi*k).
  n %= kTriMorphLength;
  const double x = n * 0.006135923151542565;
  MorphWaves w{std::sin(x), 0.0, 0.0};
  int term = 0;
  for (int k = 1; k <= 1023; k += 2, ++term) {
    const double v = std::sin(k * x) * 0.8105694691387022 / (k * k);
    // Odd partials alternate in sign, so at entry 256 they all add up. Stopping at 1023 leaves the
    // sum near 0.9996, and 8192 times that is about 8188.76, stored as 8188 rather than 8192.
    w.t = (term % 2 == 0) ? w.t + v : w.t - v;
  }
  for (int k = 1; k <= 511; k += 2)
    w.q += std::sin(k * x) * 1.2732395447351628 / k;
  return w;
}

// Reference waves of one entry of a level of n entries.
struct LevelWaves {
  // Values before scaling; the square and saw depend on the level size, the sine does not.
  double sine, square, saw;
};
LevelWaves LevelAt(int n, int i) {
  i %= n;
  const double inv = 1.0 / n;
  LevelWaves w{std::sin(i * inv * 6.283185307179586), 0.0, 0.0};
  // The strict limit drops the partial at exactly half the level size. Four entries keep partial 1
  // alone, and two entries keep none.
  for (int k = 1; k < n / 2; k += 2)
    w.square += std::sin(k * (i * inv) * 6.283185307179586) * 1.2732395447351628 / k;
  for (int k = 1; k < n / 2; ++k) {
    const double v = std::sin(k * (i * inv) * 6.283185307179586) * 0.6366197723675814 / k;
    w.saw = (k % 2 == 1) ? w.saw + v : w.saw - v;
  }
  return w;
}

int LevelSize(int level) { return 1024 >> level; }

} // namespace

TEST(TriMorphTables, MatchesItsConstruction) {
  int mismatches = 0;
  for (int n = 0; n <= kTriMorphLength; ++n) {
    const MorphWaves w = MorphAt(n);
    const int tri = MorphArray(0)[n];
    // The stored differences were taken between already truncated waves, so the triangle is added
    // back before comparing. At entry 256 the square is about 4090.91 and the triangle 8188.76:
    // the integers give 4090 - 8188 = -4098, whereas truncating the real difference would give
    // -4097.
    const bool ok = MatchesTruncation(tri, 8192.0 * w.t) &&
                    MatchesTruncation(MorphArray(1)[n] + tri, 6144.0 * w.s) &&
                    MatchesTruncation(MorphArray(2)[n] + tri, 4096.0 * w.q);
    if (!ok && ++mismatches <= 3)
      ADD_FAILURE() << "entry " << n << ": " << tri << ", " << MorphArray(1)[n] << ", " << MorphArray(2)[n];
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TriMorphTables, TellingEntries) {
  for (int a = 0; a < kTriMorphArrays; ++a)
    for (int n : {0, 512, 1024})
      EXPECT_EQ(MorphArray(a)[n], 0) << "array " << a << " entry " << n;

  const struct {
    int array, entry, value;
  } cases[] = {
      {0, 256, 8188}, {0, 768, -8188}, {0, 1, 31},     {0, 128, 4095},
      {1, 256, -2044}, {1, 768, 2044}, {2, 1, 4798}, {2, 513, -4798}, {2, 256, -4098},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MorphArray(c.array)[c.entry], c.value) << "array " << c.array << " entry " << c.entry;

  // Extremes: the triangle peaks at 256 and 768, the square difference at 1 and 513.
  const struct {
    // Array 1 is left out; the other two have one clear peak and trough each.
    int array, maxAt, minAt;
  } extremes[] = {{0, 256, 768}, {2, 1, 513}};
  for (const auto& e : extremes) {
    const int16_t* d = MorphArray(e.array);
    int maxI = 0, minI = 0;
    for (int n = 1; n < kTriMorphLength; ++n) {
      if (d[n] > d[maxI]) maxI = n;
      if (d[n] < d[minI]) minI = n;
    }
    EXPECT_EQ(maxI, e.maxAt) << "array " << e.array;
    EXPECT_EQ(minI, e.minAt) << "array " << e.array;
  }
}

TEST(TriMorphTables, ClosingEntriesAndMorphEnds) {
  for (int a = 0; a < kTriMorphArrays; ++a)
    EXPECT_EQ(MorphArray(a)[kTriMorphLength], MorphArray(a)[0]) << "array " << a;
  // Adding a whole difference to the triangle gives the sine at 6144 and the
  // square at 4096: at a quarter period those are 6144 and about 4096.
  EXPECT_EQ(MorphArray(0)[256] + MorphArray(1)[256], 6144);
  EXPECT_EQ(MorphArray(0)[768] + MorphArray(1)[768], -6144);
  // The 256 odd partials of the square alternate at the quarter period and end on a negative term,
  // leaving about 0.99876, or 4090.9 after scaling.
  EXPECT_EQ(MorphArray(0)[256] + MorphArray(2)[256], 4090);
}

TEST(MipWaveTables, DirectoriesDescribeTheLevels) {
  int start = 0;
  for (int level = 0; level < kMipLevels; ++level) {
    const int n = LevelSize(level);
    EXPECT_EQ(MipLevelStart[level], start) << "level " << level;
    // Shift 6 stands for 1 << 10 = 1024 entries, and shift 15 for 2.
    EXPECT_EQ(1 << (16 - MipLevelShift[level]), n) << "level " << level;
    // The extra one skips the closing copy, so level 1 starts at 1025 and level 2 at 1025 + 513 =
    // 1538.
    start += n + 1;
  }
  // The levels hold 2046 entries and 10 closing copies; the two pairs left up to 2058 are the zero
  // padding.
  EXPECT_EQ(start, 2056);
  EXPECT_EQ(kMipPairs, 2058);
  // A full 32-bit phase at the last position of a level reads its last entry.
  for (int level = 0; level < kMipLevels; ++level)
    EXPECT_EQ(0xFFFFFFFFu >> (16 + MipLevelShift[level]), unsigned(LevelSize(level) - 1));
}

TEST(MipWaveTables, MatchesItsConstruction) {
  int mismatches = 0;
  for (int level = 0; level < kMipLevels; ++level) {
    const int n = LevelSize(level);
    // The upper bound is inclusive so that the closing copy is checked as well.
    for (int i = 0; i <= n; ++i) {
      const LevelWaves w = LevelAt(n, i);
      const int m = MipLevelStart[level] + i;
      const bool ok = MatchesTruncation(MipWaveTables[0][m][0], 4096.0 * w.square) &&
                      MatchesTruncation(MipWaveTables[0][m][1], 8192.0 * w.sine) &&
                      MatchesTruncation(MipWaveTables[1][m][0], 4096.0 * w.square) &&
                      MatchesTruncation(MipWaveTables[1][m][1], 6144.0 * w.saw);
      if (!ok && ++mismatches <= 3)
        ADD_FAILURE() << "level " << level << " entry " << i;
    }
  }
  EXPECT_EQ(mismatches, 0);
  for (int m = 2056; m < kMipPairs; ++m)
    for (int t = 0; t < 2; ++t)
      EXPECT_TRUE(MipWaveTables[t][m][0] == 0 && MipWaveTables[t][m][1] == 0) << "pair " << m;
}

TEST(MipWaveTables, TellingEntries) {
  // Sine of every level of 4 or more entries: exactly +-8192 at the quarters.
  for (int level = 0; level <= 8; ++level) {
    const int n = LevelSize(level), s = MipLevelStart[level];
    EXPECT_EQ(MipWaveTables[0][s + n / 4][1], 8192) << "level " << level;
    EXPECT_EQ(MipWaveTables[0][s + 3 * n / 4][1], -8192) << "level " << level;
  }
  // The saw jumps at half a period, passing through 0 at entry 512. Its neighbours exceed the
  // nominal 6144 because the cut-off partial sum overshoots at the jump.
  EXPECT_EQ(MipWaveTables[1][511][1], 7231);
  EXPECT_EQ(MipWaveTables[1][512][1], 0);
  EXPECT_EQ(MipWaveTables[1][513][1], -7231);
  // Equals the morph square at entry 1, 4798 + 31, as both use odd partials up to 511.
  EXPECT_EQ(MipWaveTables[0][1][0], 4829);

  // With partial 1 alone, the peaks are the bare first amplitudes: 4096 * 4/pi is 5215.2 and 6144
  // * 2/pi is 3911.4.
  const int s4 = MipLevelStart[8];
  const int square4[5] = {0, 5215, 0, -5215, 0};
  const int saw4[5] = {0, 3911, 0, -3911, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(MipWaveTables[0][s4 + i][0], square4[i]) << i;
    EXPECT_EQ(MipWaveTables[1][s4 + i][0], square4[i]) << i;
    EXPECT_EQ(MipWaveTables[1][s4 + i][1], saw4[i]) << i;
  }
  // The two-entry level has no partials for square or saw, and its sine is sampled at 0 and pi, so
  // the whole level is zero.
  const int s2 = MipLevelStart[9];
  for (int i = 0; i < 3; ++i)
    for (int t = 0; t < 2; ++t)
      EXPECT_TRUE(MipWaveTables[t][s2 + i][0] == 0 && MipWaveTables[t][s2 + i][1] == 0) << i;
}

TEST(MipWaveTables, EveryLevelClosesOnItsFirstEntry) {
  for (int level = 0; level < kMipLevels; ++level) {
    // The closing copy sits at s + n, one past the level's own entries.
    const int s = MipLevelStart[level], n = LevelSize(level);
    for (int t = 0; t < 2; ++t)
      for (int c = 0; c < 2; ++c)
        EXPECT_EQ(MipWaveTables[t][s + n][c], MipWaveTables[t][s][c]) << "level " << level;
    // Both sets carry the same square.
    for (int i = 0; i <= n; ++i)
      EXPECT_EQ(MipWaveTables[0][s + i][0], MipWaveTables[1][s + i][0]) << "level " << level << " entry " << i;
  }
}
