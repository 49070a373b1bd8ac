#pragma once
// The engine's shared mapping instances. They are constant-initialised at
// build time and referenced by pointer from the modules' parameter tables.
// Names carry the curve parameter: m = minus, _ = decimal point.

#include "mapping/Mappings.h"

namespace Korvane::fw_dsp::shipped {

inline constexpr LinearMapping kLinear{};

inline constexpr ExponentialMapping kExpMapping_m4_5{-4.5f};
inline constexpr ExponentialMapping kExpMapping_m4{-4.0f};
inline constexpr ExponentialMapping kExpMapping_m3{-3.0f};
inline constexpr ExponentialMapping kExpMapping_m2_5{-2.5f};
inline constexpr ExponentialMapping kExpMapping_m1{-1.0f};
inline constexpr ExponentialMapping kExpMapping_1{1.0f};
inline constexpr ExponentialMapping kExpMapping_2_15{2.15f};
inline constexpr ExponentialMapping kExpMapping_2_2{2.2f};
inline constexpr ExponentialMapping kExpMapping_2_5{2.5f};
inline constexpr ExponentialMapping kExpMapping_2_6{2.6f};
inline constexpr ExponentialMapping kExpMapping_3{3.0f};
inline constexpr ExponentialMapping kExpMapping_3_5{3.5f};
inline constexpr ExponentialMapping kExpMapping_4{4.0f};
inline constexpr ExponentialMapping kExpMapping_4_6{4.6f};
inline constexpr ExponentialMapping kExpMapping_5{5.0f};
inline constexpr ExponentialMapping kExpMapping_6{6.0f};
inline constexpr ExponentialMapping kExpMapping_6_1{6.1f};
inline constexpr ExponentialMapping kExpMapping_7{7.0f};
inline constexpr ExponentialMapping kExpMapping_7_1{7.1f};
inline constexpr ExponentialMapping kExpMapping_8_23{8.23f};
inline constexpr ExponentialMapping kExpMapping_9_75{9.75f};

inline constexpr BipolarExpMapping kBipolarExpMapping_m2{-2.0f};
inline constexpr BipolarExpMapping kBipolarExpMapping_4_5{4.5f};

inline constexpr PolynomialNMapping kPolynomialMapping_2{2};
inline constexpr PolynomialNMapping kPolynomialMapping_3{3};
inline constexpr PolynomialNMapping kPolynomialMapping_4{4};

using LinearTwoPartMapping = TwoPartMapping<LinearMapping, LinearMapping>;
inline constexpr LinearTwoPartMapping kTwoPartMapping_0_0832569{0.5f, 0.0832569376f};
inline constexpr LinearTwoPartMapping kTwoPartMapping_0_902778{0.5f, 0.902777791f};

inline constexpr TrapezeCurvedMapping kTrapezeCurvedMapping_0_3{0.3f};
inline constexpr SlopeMapping kSlopeMapping_0_2{0.2f};
inline constexpr AbsLinearMapping kAbsLinearMapping{};
inline constexpr GrainScan_ScanMapping kGrainScanMapping{};
inline constexpr GrainHit_EnvFactorMapping kGrainHitEnvFactorMapping{};

} // namespace Korvane::fw_dsp::shipped
