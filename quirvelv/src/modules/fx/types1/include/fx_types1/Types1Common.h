// Small helpers shared by the chorus, flanger, phaser, super unison, bit
// crusher and vocoder: conversion of a plain value back to a raw 16-bit
// parameter value, the fast base-2 logarithm, the mapping rows of each
// effect type, and the delay line the chorus and the super unison read.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fx/common/BaseModule.h"
#include "mapping/FastExp.h"
#include "mapping/Mappings.h"

namespace Korvane::quirvel_fx {

// Plain value -> raw 16-bit value through a parameter's row: the inverse
// mapping of (plain - minimum) / range, scaled to 0..65532 and rounded. A
// plain value outside the row's range is clamped to the range (never wrapped
// into the low 16 bits), and a value that is not a number gives 0.
inline std::uint16_t PlainToRaw(const fw_dsp::MappedParam& row, float plain) noexcept
{
    const float n = row.ToNormalized(plain);
    if (!(n > 0.0f))
        return 0;
    if (n >= 1.0f)
        return fw_dsp::kFxFullScale;
    const float scaled = n * static_cast<float>(fw_dsp::kFxFullScale) + 0.5f;
    return scaled >= static_cast<float>(fw_dsp::kFxFullScale) ? fw_dsp::kFxFullScale
                                                              : static_cast<std::uint16_t>(scaled);
}

// A raw value computed in a wider type, clamped into 0..65535.
inline std::uint16_t ClampRaw(double v) noexcept
{
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<std::uint16_t>(v);
}

// log2(x) from the float's exponent and a cubic over its mantissa (1..2).
// Inputs at or below 1e-30 (and not-a-number) are taken as 1e-30.
inline float FastLog2(float x) noexcept
{
    if (!(x > 1e-30f))
        x = 1e-30f;
    if (x > 3.0e38f)
        x = 3.0e38f;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return static_cast<float>(exponent - 127) - 2.2134752f +
           m * (3.148298f + m * (-1.0988653f + m * 0.16404256f));
}

// Mapping rows of each type (shared by all instances of the type).
const fw_dsp::MappedParam* ChorusRows() noexcept;          // 15 rows
const fw_dsp::MappedParam* ChorusLfoRows() noexcept;       // 10 rows
const fw_dsp::MappedParam* FlangerRows() noexcept;         // 17 rows
const fw_dsp::MappedParam* FlangerLfoRows() noexcept;      // 10 rows
const fw_dsp::MappedParam* PhaserRows() noexcept;          // 11 rows
const fw_dsp::MappedParam* PhaserLfoRows() noexcept;       // 10 rows
const fw_dsp::MappedParam* SuperUnisonRows() noexcept;     // 11 rows
const fw_dsp::MappedParam* BitCrusherRows() noexcept;      // 3 rows
const fw_dsp::MappedParam* VocoderRows() noexcept;         // 19 rows

}  // namespace Korvane::quirvel_fx

namespace Korvane::fw_dsp {

// A delay line whose buffer lives in an arena, read back by whole samples.
struct ArenaDelayLine {
    std::uint32_t filled = 0;
    std::uint32_t size = 0;
    std::uint32_t write = 0;
    float* buffer = nullptr;

    // Sample written `back` writes ago (1 = the most recent); 0 where the
    // line has not been filled that far.
    float Read(std::uint32_t back) const noexcept
    {
        if (back == 0 || back > filled || back > size)
            return 0.0f;
        std::uint32_t idx = write + size - back;
        if (idx >= size)
            idx -= size;
        return buffer[idx];
    }
    void Write(float x) noexcept
    {
        buffer[write] = x;
        if (++write >= size)
            write = 0;
        if (filled < size)
            ++filled;
    }
    // n writes of 0.0f, as n calls of Write(0.0f).
    void WriteZeros(std::uint32_t n) noexcept
    {
        if (size == 0)
            return;
        filled = n < size - filled ? filled + n : size;
        while (n > 0) {
            const std::uint32_t run = n < size - write ? n : size - write;
            std::memset(buffer + write, 0, run * sizeof(float));
            write += run;
            if (write >= size)
                write = 0;
            n -= run;
        }
    }
};

}  // namespace Korvane::fw_dsp
