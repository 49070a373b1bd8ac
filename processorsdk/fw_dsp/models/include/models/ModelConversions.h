// Conversions between normalized parameter values (0..1) and the signed
// 16-bit values of the parameter models.
//
//   U-trunc     trunc(v * 32767)
//   U-nearest   nearest(v * 32767)
//   B-ctrl      v >= 0.5: nearest((v - 0.5) * 65534); else nearest(65536 * v - 32768)
//   B-set       v >= 0.5: nearest((v - 0.5) * 65534); else nearest(65534 * v - 32767)
//   S-signed    step position of a stepped plain value, scaled to 0..32767
//   S-unsigned  the same through unsigned 16-bit arithmetic
//   Half        the previous result halved toward zero
//
// nearest() rounds half away from zero in double precision. Values outside
// the normal range are converted like any other; a result that does not fit
// in 16 bits saturates, and NaN gives 0, so the conversion never has
// undefined behaviour.
#pragma once

#include <cstdint>

namespace Korvane::staff::app::model {

std::int16_t UTrunc(float v) noexcept;
std::int16_t UNearest(float v) noexcept;
std::int16_t BCtrl(float v) noexcept;
std::int16_t BSet(float v) noexcept;
// plain: the stepped parameter's plain value; low, high: its plain bounds.
// A range below one step (high - low truncating to 0) gives 0.
std::int16_t SSigned(float plain, float low, float high) noexcept;
std::int16_t SUnsigned(float plain, float low, float high) noexcept;
std::int16_t Half(std::int16_t value) noexcept;

}  // namespace Korvane::staff::app::model
