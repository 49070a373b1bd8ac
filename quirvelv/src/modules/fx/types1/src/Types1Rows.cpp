/*
 * Holds the constant tables that turn raw 16-bit parameters into plain values for these effects. A
 * row joins a curve, a range and a raw default, and its position in the table is the parameter
 * index the effect uses. Rows keep pointers to the curves and ranges defined above them, all of
 * which live as long as the program. The functions at the end give out the tables, which instances
 * share and cannot modify.
 */
#include "fx_types1/Types1Common.h"

namespace Korvane::quirvel_fx {

namespace {

using fw_dsp::ExponentialMapping;
using fw_dsp::MakeParamRange;
using fw_dsp::MappedParam;
using fw_dsp::ParamRange;

// Kept as pointers because MappedParam is built from the addresses of its curve and range.
constexpr const fw_dsp::IMapping* kLin = &fw_dsp::kLinearMapping;
constexpr const ParamRange* kUnit = &fw_dsp::kUnitRange;

// Curves.
constexpr ExponentialMapping kExpM4{-4.0f};
// In the names, M stands for minus and p for the decimal point, so this is -2.5. The range names
// use the same scheme.
constexpr ExponentialMapping kExpM2p5{-2.5f};
constexpr ExponentialMapping kExpM1{-1.0f};
constexpr ExponentialMapping kExp1{1.0f};
constexpr ExponentialMapping kExp2p15{2.15f};
constexpr ExponentialMapping kExp2p5{2.5f};
constexpr ExponentialMapping kExp2p6{2.6f};
constexpr ExponentialMapping kExp3{3.0f};
constexpr ExponentialMapping kExp3p5{3.5f};
constexpr ExponentialMapping kExp4{4.0f};
constexpr ExponentialMapping kExp6{6.0f};

// Ranges.
constexpr ParamRange kR0p1to5 = MakeParamRange(0.1f, 5.0f);
constexpr ParamRange kR0p005to10 = MakeParamRange(0.005f, 10.0f);
constexpr ParamRange kR0p1to10 = MakeParamRange(0.1f, 10.0f);
constexpr ParamRange kR30to240 = MakeParamRange(30.0f, 240.0f);
constexpr ParamRange kR0to7 = MakeParamRange(0.0f, 7.0f);
constexpr ParamRange kR0p6to13 = MakeParamRange(0.6f, 13.0f);
constexpr ParamRange kR0p001to1 = MakeParamRange(0.001f, 1.0f);
constexpr ParamRange kR0to0p9 = MakeParamRange(0.0f, 0.9f);
constexpr ParamRange kR0to0p99 = MakeParamRange(0.0f, 0.99f);
constexpr ParamRange kR1to3 = MakeParamRange(1.0f, 3.0f);
constexpr ParamRange kR20to20000 = MakeParamRange(20.0f, 20000.0f);
constexpr ParamRange kR20to10000 = MakeParamRange(20.0f, 10000.0f);
constexpr ParamRange kR1000to20000 = MakeParamRange(1000.0f, 20000.0f);
constexpr ParamRange kR30to800 = MakeParamRange(30.0f, 800.0f);
constexpr ParamRange kR30to15000 = MakeParamRange(30.0f, 15000.0f);
constexpr ParamRange kR1to8 = MakeParamRange(1.0f, 8.0f);
constexpr ParamRange kR2to30 = MakeParamRange(2.0f, 30.0f);
constexpr ParamRange kR10to2500 = MakeParamRange(10.0f, 2500.0f);
constexpr ParamRange kR250to20000 = MakeParamRange(250.0f, 20000.0f);
constexpr ParamRange kR1to80 = MakeParamRange(1.0f, 80.0f);
// Runs downwards: the low end of the parameter gives 10 and full scale gives 2, so turning it up
// lowers the bit depth.
constexpr ParamRange kR10to2 = MakeParamRange(10.0f, 2.0f);
// The vocoder drops the fraction, so 16 bands are reached just at the very top of the range.
constexpr ParamRange kR12to16 = MakeParamRange(12.0f, 16.0f);
constexpr ParamRange kR30to1000 = MakeParamRange(30.0f, 1000.0f);
// Starts well above the 1000 Hz where the low edge ends, so the vocoder's edges cannot cross. They
// stay at least a factor of 10 apart, about 3.3 octaves.
constexpr ParamRange kR10000to20000 = MakeParamRange(10000.0f, 20000.0f);
constexpr ParamRange kR0to100 = MakeParamRange(0.0f, 100.0f);
constexpr ParamRange kRm24to24 = MakeParamRange(-24.0f, 24.0f);
constexpr ParamRange kR1to30 = MakeParamRange(1.0f, 30.0f);
// Set in the vocoder clamps to the row's range, so a preset release outside 120 to 3000 ms would
// be cut to the nearest end.
constexpr ParamRange kR120to3000 = MakeParamRange(120.0f, 3000.0f);
constexpr ParamRange kR0to30 = MakeParamRange(0.0f, 30.0f);
// Halved by the vocoder to a number of filter sections: 2 for most of the range and 3 when the
// value reaches 6.
constexpr ParamRange kR4to6 = MakeParamRange(4.0f, 6.0f);
// Added on top of 1 - wet, so the vocoder's dry gain can reach 1.4 when wet is 0.
constexpr ParamRange kR0to0p4 = MakeParamRange(0.0f, 0.4f);

// The default is a raw value, not a plain one: 32766 of 65532 is 0.5 here.
constexpr MappedParam Unit(std::uint16_t def = 0) { return MappedParam(kLin, kUnit, def); }
// Stores the address of r, so the range must be a static object like those above; a temporary
// would not compile in these constant tables.
constexpr MappedParam Lin(const ParamRange& r, std::uint16_t def = 0) { return MappedParam(kLin, &r, def); }
constexpr MappedParam Exp(const ExponentialMapping& m, const ParamRange& r, std::uint16_t def = 0)
{
    return MappedParam(&m, &r, def);
}

// The comments give the parameter indices. Inserting a row shifts those after it, so the effect's
// own indices must change along with the table.
constexpr MappedParam kChorusRows[15] = {
    Exp(kExp1, kR0p1to5),   // 0 rate
    Lin(kR0to7),            // 1 depth, ms
    Unit(),                 // 2 mix
    Lin(kR0p6to13),         // 3 delay, ms
    Lin(kR0to0p9),          // 4 feedback
    Lin(kR1to3),            // 5 voices
    Unit(),                 // 6 waveform
    Unit(),                 // 7 polarity
    Lin(kR20to20000),       // 8 high cut, Hz
    Lin(kR20to10000),       // 9 low cut, Hz
    Unit(),                 // 10 high cut on
    Unit(),                 // 11 low cut on
    Unit(),                 // 12 sync
    Unit(),                 // 13 tempo
    Unit(),                 // 14 type
};

// Rows 1 and 14 share a range, as do rows 3 and 15, so a raw value means the same in either row of
// a pair.
constexpr MappedParam kFlangerRows[17] = {
    Exp(kExp3, kR0p005to10),     // 0 rate
    Lin(kR0to7),                 // 1 depth, ms
    Unit(),                      // 2 mix
    Lin(kR0p001to1),             // 3 delay, ms
    Exp(kExpM1, kR0to0p99),      // 4 feedback
    Unit(),                      // 5 voices
    Unit(),                      // 6 waveform
    Unit(),                      // 7 polarity
    Exp(kExp4, kR1000to20000),   // 8 high cut, Hz
    Exp(kExp4, kR30to800),       // 9 low cut, Hz
    Unit(),                      // 10 high cut on
    Unit(),                      // 11 low cut on
    Unit(),                      // 12 sync
    Unit(),                      // 13 tempo
    Lin(kR0to7),                 // 14 depth source, ms
    Lin(kR0p001to1),             // 15 delay offset, ms
    Unit(),                      // 16 type
};

// The effect LFO's ten rows; only the free rate differs between types.
#define QV_LFO_ROWS(rateRow)                                                                    \
    {                                                                                           \
        rateRow, Unit(), Unit(), Unit(), Lin(kR30to240), Unit(), Unit(), Unit(), Unit(), Unit() \
    }
// Uses the same curve and range as row 0 of kChorusRows, so a raw rate gives the same plain value
// in both tables; change them together. The comma inside Exp(...) is protected by its parentheses,
// so the macro still sees one argument.
constexpr MappedParam kChorusLfoRows[10] = QV_LFO_ROWS(Exp(kExp1, kR0p1to5));
// Matches row 0 of kFlangerRows in the same way.
constexpr MappedParam kFlangerLfoRows[10] = QV_LFO_ROWS(Exp(kExp3, kR0p005to10));
// Row 0 of kPhaserRows is a plain 0..1 value, so the phaser's rate curve and its 0.1 to 10 range
// appear just here.
constexpr MappedParam kPhaserLfoRows[10] = QV_LFO_ROWS(Exp(kExp6, kR0p1to10));
#undef QV_LFO_ROWS

// Dereferencing kUnit passes the shared unit range itself, so the row still points to a static
// object.
constexpr MappedParam kPhaserRows[11] = {
    Unit(),                     // 0 rate / division
    Lin(kR0to0p99),             // 1 feedback
    Unit(),                     // 2 mix
    Unit(),                     // 3 sync
    Exp(kExp6, kR30to15000),    // 4 sweep centre
    Unit(),                     // 5 waveform
    Exp(kExp2p6, *kUnit),       // 6 sweep width
    Unit(),                     // 7 stages
    Unit(),                     // 8 right offset
    Unit(),                     // 9 tempo
    Unit(),                     // 10 type
};

// The defaults of 32766 stand for 0.5 and 45875 for about 0.7 of full scale.
constexpr MappedParam kSuperUnisonRows[11] = {
    Lin(kR1to8),                   // 0 voices
    Unit(),                        // 1 width
    Lin(kR2to30),                  // 2 depth, ms
    Exp(kExp2p15, *kUnit),         // 3 detune
    Unit(32766),                   // 4 mix
    Exp(kExp3, kR10to2500),        // 5 high-pass, Hz
    Exp(kExp3, kR250to20000),      // 6 low-pass, Hz
    Unit(),                        // 7 reserved
    Unit(32766),                   // 8 tone
    Unit(45875),                   // 9 amount
    Unit(),                        // 10 type
};

constexpr MappedParam kBitCrusherRows[3] = {
    Exp(kExp3, kR1to80, 65535),    // 0 downsampling factor
    Exp(kExpM4, kR10to2),          // 1 bit depth
    Unit(),                        // 2 mix
};

// Defaults worked through: 32766 on the shift row is -24 + 48 x 0.5 = 0 semitones, 45872 is about
// 21 dB and 39319 about 18 dB. The filter order needs the full 65532, since 65531 would give just
// under 6, which the vocoder cuts to 5 and so to two sections. The order of the rows must match
// the Param enum in the vocoder.
constexpr MappedParam kVocoderRows[19] = {
    Unit(),                               // 0 modulator source
    Exp(kExpM2p5, *kUnit, 65532),         // 1 wet
    Lin(kR12to16),                        // 2 band count
    Exp(kExp3p5, kR30to1000),             // 3 low edge, Hz
    Exp(kExp3p5, kR10000to20000),         // 4 high edge, Hz
    Lin(kR0to100, 65531),                 // 5 band width
    Lin(kRm24to24, 32766),                // 6 formant shift, semitones
    Exp(kExp6, kR1to30),                  // 7 attack, ms
    Exp(kExp6, kR120to3000, 10921),       // 8 release, ms
    Unit(),                               // 9 gate
    Lin(kR0to30, 45872),                  // 10 carrier gain, dB
    Lin(kR0to30, 39319),                  // 11 modulator gain, dB
    Lin(kR4to6, 65532),                   // 12 filter order
    Unit(),                               // 13 narrowing
    Exp(kExp2p5, kR0to0p4),               // 14 extra dry
    Unit(),                               // 15 macro 0
    Unit(32766),                          // 16 macro 1
    Unit(32766),                          // 17 macro 2
    Unit(),                               // 18 preset
};

}  // namespace

// Gives a pointer to the first row without the length, so callers must keep to the row counts
// given in Types1Common.h.
const fw_dsp::MappedParam* ChorusRows() noexcept { return kChorusRows; }
const fw_dsp::MappedParam* ChorusLfoRows() noexcept { return kChorusLfoRows; }
const fw_dsp::MappedParam* FlangerRows() noexcept { return kFlangerRows; }
const fw_dsp::MappedParam* FlangerLfoRows() noexcept { return kFlangerLfoRows; }
const fw_dsp::MappedParam* PhaserRows() noexcept { return kPhaserRows; }
const fw_dsp::MappedParam* PhaserLfoRows() noexcept { return kPhaserLfoRows; }
const fw_dsp::MappedParam* SuperUnisonRows() noexcept { return kSuperUnisonRows; }
const fw_dsp::MappedParam* BitCrusherRows() noexcept { return kBitCrusherRows; }
// The vocoder is instantiated with 19 parameters, which has to equal the length of this table.
const fw_dsp::MappedParam* VocoderRows() noexcept { return kVocoderRows; }

}  // namespace Korvane::quirvel_fx
