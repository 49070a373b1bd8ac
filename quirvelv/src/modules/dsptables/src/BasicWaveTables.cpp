#include "dsptables/BasicWaveTables.h"

namespace Korvane::fw_dsp {

namespace {
// Short names for the cells below: S(i), Q(i), T(i) are the saw, square and
// triangle tables at index i of their partial-count lists.
constexpr const int16_t* S(int i) { return BandLimitedSaw[i]; }
constexpr const int16_t* Q(int i) { return BandLimitedSquare[i]; }
constexpr const int16_t* T(int i) { return BandLimitedTriangle[i]; }
constexpr const int16_t* Sin = SineTable;
} // namespace

// Column c serves the notes 4c .. 4c + 3. Each band takes the table with the
// most partials whose highest partial at the band's upper edge stays below
// the 48 kHz Nyquist limit of the voice rate; the triangle, whose partials
// fall off faster, switches more coarsely and becomes a sine at the top.
constinit const int16_t* const BasicWaveTables[kBasicWaveShapes][kBasicWaveColumns] = {
    // saw: 256 x12, 192, 153, 121, 96, 76, 60, 48, 38, 24 x2, 15 x2, 9 x2, 3 x6
    {S(0), S(0), S(0), S(0), S(0), S(0), S(0), S(0), S(0), S(0), S(0), S(0),
     S(1), S(2), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(9), S(10), S(10),
     S(11), S(11), S(12), S(12), S(12), S(12), S(12), S(12)},
    // square: same bands as the saw
    {Q(0), Q(0), Q(0), Q(0), Q(0), Q(0), Q(0), Q(0), Q(0), Q(0), Q(0), Q(0),
     Q(1), Q(2), Q(3), Q(4), Q(5), Q(6), Q(7), Q(8), Q(9), Q(9), Q(10), Q(10),
     Q(11), Q(11), Q(12), Q(12), Q(12), Q(12), Q(12), Q(12)},
    // triangle: 256 x12, 192, 121 x2, 76 x2, 48 x2, 24 x3, 9 x4, sine x6
    {T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0),
     T(1), T(2), T(2), T(3), T(3), T(4), T(4), T(5), T(5), T(5), T(6), T(6),
     T(6), T(6), Sin, Sin, Sin, Sin, Sin, Sin},
    // sine: every column
    {Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin,
     Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin, Sin},
};

} // namespace Korvane::fw_dsp
