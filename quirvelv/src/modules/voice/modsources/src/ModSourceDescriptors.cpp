// Default descriptor tables of the modulation sources: the mappings and
// ranges their inputs are read through when the voice engine does not hand
// them its own table rows.

#include <array>

#include "mapping/ShippedMappings.h"
#include "modsources/ADSREnvelope.h"
#include "modsources/CycEnv.h"
#include "modsources/QuirvAHRParaEnv.h"
#include "modsources/QuirvLFO.h"

namespace Korvane {

namespace {

namespace fw = fw_dsp;
namespace shipped = fw_dsp::shipped;

// Builds at compile time the rows that pair each input of the modulation sources with a mapping, a
// range and a default raw value. Small fill functions write the rows that sources have in common,
// so the cycling envelope, the LFO and the combined table reuse the same phase generator and ADSR
// rows. Constant lambdas run them into arrays sized by each source's own count, and the
// DefaultDescriptors functions hand out the first row. Rows are found by enum value alone, so the
// enums and the tables must stay in step.
constexpr fw::ParamRange kRateRange = fw::MakeParamRange(0.06f, 100.0f);
constexpr fw::ParamRange kTempoRange = fw::MakeParamRange(30.0f, 240.0f);
constexpr fw::ParamRange kShaperLengthRange = fw::MakeParamRange(1.0f, 16.0f);
constexpr fw::ParamRange kAttackRange = fw::MakeParamRange(0.0f, 27546.0f);
constexpr fw::ParamRange kDecayRange = fw::MakeParamRange(0.0f, 28900.0f);
constexpr fw::ParamRange kSustainRange = fw::MakeParamRange(0.0f, 32767.0f);
// The lower end is above zero, so the shortest release setting still reads 2312 after the
// envelope's integer cast.
constexpr fw::ParamRange kReleaseRange = fw::MakeParamRange(2312.2f, 28900.0f);
constexpr fw::ParamRange kRiseTimeRange = fw::MakeParamRange(0.0003f, 10.0f);
constexpr fw::ParamRange kStageTimeRange = fw::MakeParamRange(0.001f, 10.0f);
constexpr fw::ParamRange kRiseCountRange = fw::MakeParamRange(0.0f, 64.0f);
constexpr fw::ParamRange kFallCountRange = fw::MakeParamRange(1.0f, 64.0f);
// The ends run downward, so a rising input lowers the rise curvature from 22 to -22, the mirror of
// the fall range; the middle of both is 0.
constexpr fw::ParamRange kRiseCurvatureRange = fw::MakeParamRange(22.0f, -22.0f);
constexpr fw::ParamRange kFallCurvatureRange = fw::MakeParamRange(-22.0f, 22.0f);
// The paraphonic envelope divides the mapped value by 3, so the longest attack is about 6.67 s; it
// doubles the release value, so the longest release is 59 s.
constexpr fw::ParamRange kAHRAttackRange = fw::MakeParamRange(0.001f, 20.0f);
constexpr fw::ParamRange kAHRReleaseRange = fw::MakeParamRange(0.001f, 29.5f);

// On the linear 30 to 240 range this is 30 + 210 x 28085 / 65535, or about 120.
constexpr std::uint16_t kTempo120 = 28085;

// The row stores the addresses of the mapping and the range, not copies, so both must outlive
// every table. That is why the ranges are named constants at namespace scope; a temporary would
// leave a dangling pointer.
constexpr fw::MappedParam Row(const fw::IMapping& m, const fw::ParamRange& r, std::uint16_t v = 0)
{
    return fw::MappedParam{&m, &r, v};
}

// Phase generator rows 0..7.
constexpr void FillPhaseGenerator(fw::MappedParam* rows)
{
    // Only two rows are written; the others keep the values the caller's array was initialised
    // with.
    rows[fw::PhaseGeneratorParams::kFreeRate] = Row(shipped::kExpMapping_6, kRateRange);
    rows[fw::PhaseGeneratorParams::kTempo] = Row(shipped::kLinear, kTempoRange, kTempo120);
}

constexpr void FillADSR(fw::MappedParam* rows)
{
    rows[fw::ADSREnvelopeParams::kAttack] = Row(shipped::kLinear, kAttackRange);
    rows[fw::ADSREnvelopeParams::kDecay] = Row(shipped::kLinear, kDecayRange);
    rows[fw::ADSREnvelopeParams::kSustain] = Row(shipped::kLinear, kSustainRange);
    rows[fw::ADSREnvelopeParams::kRelease] = Row(shipped::kLinear, kReleaseRange);
}

constexpr void FillCycEnv(fw::MappedParam* rows)
{
    // The phase generator rows sit at the start of the same block, so the pointer passed in must
    // be the block's first row.
    FillPhaseGenerator(rows);
    rows[fw::CycEnvParams::kRiseTime] = Row(shipped::kPolynomialMapping_4, kRiseTimeRange);
    rows[fw::CycEnvParams::kRiseCount] = Row(shipped::kLinear, kRiseCountRange);
    rows[fw::CycEnvParams::kFallTime] = Row(shipped::kPolynomialMapping_4, kStageTimeRange);
    rows[fw::CycEnvParams::kFallCount] = Row(shipped::kLinear, kFallCountRange);
    rows[fw::CycEnvParams::kHoldTime] = Row(shipped::kPolynomialMapping_4, kStageTimeRange);
    rows[fw::CycEnvParams::kHoldCount] = Row(shipped::kLinear, kRiseCountRange);
    rows[fw::CycEnvParams::kRiseCurvature] = Row(shipped::kLinear, kRiseCurvatureRange);
    rows[fw::CycEnvParams::kFallCurvature] = Row(shipped::kLinear, kFallCurvatureRange);
}

constexpr auto kLfoRows = [] {
    std::array<fw::MappedParam, quirvel_main::QuirvLFOParams::kLfoParamCount> rows{};
    FillPhaseGenerator(rows.data());
    rows[quirvel_main::QuirvLFOParams::kShaperLength] = Row(shipped::kLinear, kShaperLengthRange);
    return rows;
}();

constexpr auto kADSRRows = [] {
    std::array<fw::MappedParam, fw::ADSREnvelopeParams::kADSRParamCount> rows{};
    FillADSR(rows.data());
    return rows;
}();

constexpr auto kCycEnvRows = [] {
    std::array<fw::MappedParam, fw::CycEnvParams::kCycEnvParamCount> rows{};
    FillCycEnv(rows.data());
    return rows;
}();

// One array holds three blocks at fixed offsets: the cycling envelope, the ADSR and the module's
// own rows. The own block has a tempo row of its own, separate from the one FillCycEnv writes.
constexpr auto kQuirvCycEnvRows = [] {
    using Q = quirvel_main::QuirvCycEnvParams;
    std::array<fw::MappedParam, Q::kRowCount> rows{};
    FillCycEnv(rows.data() + Q::kCycEnvRows);
    FillADSR(rows.data() + Q::kADSRRows);
    rows[Q::kOwnRows + Q::kTempo] = Row(shipped::kLinear, kTempoRange, kTempo120);
    return rows;
}();

constexpr auto kAHRRows = [] {
    std::array<fw::MappedParam, quirvel_main::QuirvAHREnvParams::kAHRParamCount> rows{};
    rows[quirvel_main::QuirvAHREnvParams::kAttack] = Row(shipped::kExpMapping_6, kAHRAttackRange);
    rows[quirvel_main::QuirvAHREnvParams::kRelease] = Row(shipped::kExpMapping_6, kAHRReleaseRange);
    return rows;
}();

}  // namespace

// The tables are constant-initialised and last for the whole program, so these pointers can be
// used even from constructors of static objects and must not be freed. No row count comes with
// them.
const fw_dsp::MappedParam* quirvel_main::QuirvLFOParams::DefaultDescriptors() noexcept { return kLfoRows.data(); }
const fw_dsp::MappedParam* fw_dsp::ADSREnvelopeParams::DefaultDescriptors() noexcept { return kADSRRows.data(); }
const fw_dsp::MappedParam* fw_dsp::CycEnvParams::DefaultDescriptors() noexcept { return kCycEnvRows.data(); }
const fw_dsp::MappedParam* quirvel_main::QuirvCycEnvParams::DefaultDescriptors() noexcept { return kQuirvCycEnvRows.data(); }
const fw_dsp::MappedParam* quirvel_main::QuirvAHREnvParams::DefaultDescriptors() noexcept { return kAHRRows.data(); }

}  // namespace Korvane
