/*
 * Ties oscillator mode ids to constant parameter rows and to the factories that build the modes. A
 * row joins a mapping object, a value range and a default raw 16-bit value; mappings and ranges
 * are declared first because the rows are built from their addresses. The lookup and the
 * registration use the same arrays, so the rows found by id agree with the rows the mode's factory
 * was given. Nothing here changes at run time except the registry that the caller passes in.
 */
#include "oscnative/RegisterNativeOscModes.h"

#include "oscnative/NativeOscModes.h"

namespace Korvane::quirvel_main {

namespace {

using fw_dsp::MappedParam;
using fw_dsp::MakeParamRange;
using fw_dsp::ParamRange;

// Shared mapping objects.
constexpr fw_dsp::LinearMapping kLinear{};
constexpr fw_dsp::PolynomialNMapping kSquare{2};
constexpr fw_dsp::PolynomialNMapping kCube{3};
constexpr fw_dsp::TwoPartMapping<fw_dsp::LinearMapping, fw_dsp::LinearMapping> kTwoPart{0.5f, 0.902778f};
constexpr fw_dsp::AbsLinearMapping kAbsolute{};
constexpr GrainHit_EnvFactorMapping kHitEnvelope{};
constexpr GrainScan_ScanMapping kScan{};
constexpr TrapezeCurvedMapping kTrapeze{0.3f};
constexpr SlopeMapping kSlope{0.2f};

// Range records.
constexpr ParamRange kUnit = MakeParamRange(0.0f, 1.0f);
// A linear row on this range turns raw 0 into -1, not 0, so it needs its default stated:
// kSampleRows gives 65535 to begin at 1.
constexpr ParamRange kBipolar = MakeParamRange(-1.0f, 1.0f);
constexpr ParamRange kStart95 = MakeParamRange(0.0f, 0.95f);
constexpr ParamRange kStart50 = MakeParamRange(0.0f, 0.5f);
constexpr ParamRange kRasterStart = MakeParamRange(0.02f, 0.8f);
// The bounds run downwards here, as in kCloudSize, kHitSize, kSkanSize and kSkanEnvelope. Their
// order sets the direction of the control, so sorting them would turn it round.
constexpr ParamRange kPeriod = MakeParamRange(500.0f, 20.0f);
constexpr ParamRange kCloudSize = MakeParamRange(1.94f, 0.35f);
constexpr ParamRange kHitSize = MakeParamRange(1.94f, 0.0877f);
constexpr ParamRange kFrozenSize = MakeParamRange(1.1f, 2.87f);
constexpr ParamRange kScanSpeed = MakeParamRange(0.0f, 10.666667f);
constexpr ParamRange kSkanSize = MakeParamRange(1.94f, 1.0f);
constexpr ParamRange kSkanEnvelope = MakeParamRange(0.5f, 0.09f);
constexpr ParamRange kParticleRate = MakeParamRange(0.5f, 28.0f);
constexpr ParamRange kParticleSize = MakeParamRange(0.125f, 2.0f);
constexpr ParamRange kParticleEnvelope = MakeParamRange(0.018f, 0.87f);
constexpr ParamRange kLickSize = MakeParamRange(0.05f, 2.0f);
constexpr ParamRange kTempo = MakeParamRange(30.0f, 240.0f);
constexpr ParamRange kRasterEnvelope = MakeParamRange(0.015f, 0.075f);

// 28085 of 65535 is about 0.4286, and 30 + 0.4286 * 210 is about 120. The value depends on the
// bounds of kTempo, so the two must be changed together.
constexpr std::uint16_t kTempo120 = 28085;
constexpr std::uint16_t kTiltDefault = 32766;

// Passes on the address of r, so r must be a named range at namespace scope; a range made inside
// the call would be gone once the row is built. Without arguments the row covers 0 to 1 and starts
// at raw 0.
constexpr MappedParam Lin(const ParamRange& r = kUnit, std::uint16_t v = 0) { return MappedParam(&kLinear, &r, v); }

// The oscillators that read their raw values directly: linear unit rows.
constexpr MappedParam kBasicWavesRows[3] = {Lin(), Lin(), Lin()};
constexpr MappedParam kSuperWaveRows[3] = {Lin(), Lin(), Lin()};
constexpr MappedParam kSawXRows[3] = {Lin(), Lin(), Lin()};
constexpr MappedParam kBassRows[3] = {Lin(), Lin(), Lin()};
constexpr MappedParam kHarmRows[3] = {Lin(), Lin(), Lin()};
constexpr MappedParam kWavetableRows[3] = {Lin(), Lin(), Lin(kUnit, kTiltDefault)};
// Start, length (-1..1, full forward by default), loop position, loop switch.
constexpr MappedParam kSampleRows[4] = {Lin(), Lin(kBipolar, 65535), Lin(), Lin()};
constexpr MappedParam kCloudRows[4] = {Lin(kStart95), MappedParam(&kTwoPart, &kPeriod, 0),
                                       MappedParam(&kSquare, &kCloudSize, 0), Lin()};
constexpr MappedParam kHitRows[4] = {Lin(kStart95), MappedParam(&kTwoPart, &kPeriod, 0), Lin(kHitSize),
                                     MappedParam(&kHitEnvelope, &kUnit, 0)};
constexpr MappedParam kFrozenRows[3] = {Lin(kStart95), Lin(kFrozenSize), MappedParam(&kSquare, &kUnit, 0)};
constexpr MappedParam kSkanRows[5] = {Lin(kStart50), MappedParam(&kScan, &kScanSpeed, 0), Lin(),
                                      MappedParam(&kCube, &kSkanSize, 0), Lin(kSkanEnvelope)};
constexpr MappedParam kParticleRows[5] = {Lin(kStart95), Lin(kParticleRate), MappedParam(&kAbsolute, &kParticleSize, 0),
                                          MappedParam(&kTrapeze, &kUnit, 0), MappedParam(&kSlope, &kParticleEnvelope, 0)};
constexpr MappedParam kLickRows[4] = {Lin(kStart95), MappedParam(&kSquare, &kLickSize, 0), Lin(),
                                      Lin(kTempo, kTempo120)};
// The default raw 0 gives 0.02 in the first row, since kRasterStart begins above zero. The tempo
// row shares its range and default with kLickRows, so a change to either constant affects both
// modes.
constexpr MappedParam kRasterRows[5] = {Lin(kRasterStart), Lin(), Lin(), MappedParam(&kSquare, &kRasterEnvelope, 0),
                                        Lin(kTempo, kTempo120)};

// These values are part of the registered types: QuirvSample<kB, kR, kSR> is QuirvSample<32,
// 96000, 32000>, which a test names in full to reach the mode. Changing one here creates different
// types, and such code must follow.
constexpr int kB = 32;
constexpr int kR = 96000;
constexpr int kSR = 32000;

}  // namespace

// Returns the first row only, without a count: the arrays hold three, four or five rows, so the
// caller must know how many the mode has. The rows have static storage, so the pointer stays valid
// and must not be freed. An id without a case gives nullptr.
const fw_dsp::MappedParam* NativeOscDescriptors(OscModeId id) noexcept
{
    switch (id) {
    case OscModeId::BasicWaves: return kBasicWavesRows;
    case OscModeId::SuperWave: return kSuperWaveRows;
    case OscModeId::SawX: return kSawXRows;
    case OscModeId::Bass: return kBassRows;
    case OscModeId::Harm: return kHarmRows;
    case OscModeId::Wavetable: return kWavetableRows;
    case OscModeId::Sample: return kSampleRows;
    case OscModeId::GrainCloud: return kCloudRows;
    case OscModeId::GrainHit: return kHitRows;
    case OscModeId::GrainFrozen: return kFrozenRows;
    case OscModeId::GrainSkan: return kSkanRows;
    case OscModeId::GrainParticle: return kParticleRows;
    case OscModeId::GrainLick: return kLickRows;
    case OscModeId::GrainRaster: return kRasterRows;
    default: return nullptr;
    }
}

// A new mode needs its row array, a case in NativeOscDescriptors and a line here, and both places
// must name the same array. The compiler does not notice if they differ, and the descriptors would
// then describe other ranges than the mode uses.
void RegisterNativeOscModes(OscModeRegistry& r)
{
    r.Register(OscModeId::BasicWaves, MakeOscModeFactory<QuirvBasicWaves<kB, kR>>(kBasicWavesRows));
    r.Register(OscModeId::SuperWave, MakeOscModeFactory<QuirvSuperWave<kB, kR>>(kSuperWaveRows));
    r.Register(OscModeId::SawX, MakeOscModeFactory<QuirvSawX<kB, kR>>(kSawXRows));
    r.Register(OscModeId::Bass, MakeOscModeFactory<QuirvBass<kB, kR>>(kBassRows));
    r.Register(OscModeId::Harm, MakeOscModeFactory<QuirvHarm<kB, kR>>(kHarmRows));
    r.Register(OscModeId::Wavetable, MakeOscModeFactory<QuirvWavetable<kB, kR>>(kWavetableRows));
    r.Register(OscModeId::Sample, MakeOscModeFactory<QuirvSample<kB, kR, kSR>>(kSampleRows));
    r.Register(OscModeId::GrainCloud, MakeOscModeFactory<QuirvGrainCloud<kB, kR, kSR>>(kCloudRows));
    r.Register(OscModeId::GrainHit, MakeOscModeFactory<QuirvGrainHit<kB, kR, kSR>>(kHitRows));
    r.Register(OscModeId::GrainFrozen, MakeOscModeFactory<QuirvGrainFrozen<kB, kR, kSR>>(kFrozenRows));
    r.Register(OscModeId::GrainSkan, MakeOscModeFactory<QuirvGrainSkan<kB, kR, kSR>>(kSkanRows));
    r.Register(OscModeId::GrainParticle, MakeOscModeFactory<QuirvGrainParticle<kB, kR, kSR>>(kParticleRows));
    r.Register(OscModeId::GrainLick, MakeOscModeFactory<QuirvGrainLick<kB, kR, kSR>>(kLickRows));
    r.Register(OscModeId::GrainRaster, MakeOscModeFactory<QuirvGrainRaster<kB, kR, kSR>>(kRasterRows));
}

}  // namespace Korvane::quirvel_main
