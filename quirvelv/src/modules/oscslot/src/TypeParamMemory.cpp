/*
 * Remembers the parameter values of each oscillator and effect type, so that switching the type
 * brings back what was last set for it. LoadDefaults fills the memories and the current type
 * indexes without sending anything. The two handlers take parameter changes: a type change selects
 * an entry and writes it to the model, and a value change is stored under the current type. The
 * reporting flag keeps the handlers from storing values they are sending themselves; suspended
 * stops the sending but not the bookkeeping.
 */
#include "oscslot/TypeParamMemory.h"

namespace Korvane::quirvel_main {

namespace {

using Processor::eFXParams;
using Processor::eSynthParams;

// Start values of oscillator 1, Param1..Param3 per type.
constexpr std::int16_t kOsc1Defaults[24][3] = {
    {16383, 0, 0},         {0, 15400, 21462},     {0, 0, 8191},          {9830, 0, 19660},
    {16383, 16383, 0},     {16383, 16383, 0},     {7929, 16547, 16383},  {8519, 28015, 26639},
    {32767, 15629, 11665}, {8224, 11632, 25722},  {10911, 32767, 16383}, {0, 0, 0},
    {0, 0, 0},             {0, 0, 0},             {16383, 0, 0},         {0, 0, 16383},
    {0, 32767, 0},         {0, 11468, 8191},      {0, 16383, 16383},     {0, 32767, 6553},
    {0, 6553, 0},          {0, 9830, 4915},       {0, 19660, 6553},      {0, 16383, 0},
};

// Start values of oscillator-2 types 8 and 12..20 (types 0..7 and 9..11 copy
// oscillator 1's types 0..7 and 8..10).
constexpr std::int16_t kOsc2Type8[3] = {32767, 0, 0};
// Row 0 belongs to type 16, so LoadDefaults subtracts 16 from the type to find its row.
constexpr std::int16_t kOsc2Types16To20[5][3] = {
    {32767, 0, 2359}, {32767, 16383, 0}, {12222, 16383, 6881}, {15400, 16383, 13106}, {0, 0, 0},
};

// Start values of effect types 0..10: Param1..Param3, Opt1..Opt3.
constexpr std::int16_t kFxDefaults[11][6] = {
    {3879, 7267, 16383, 0, 1477, 20322},    {1477, 20322, 16383, 0, 3276, 0},
    {435, 20387, 16383, 0, 20630, 21844},   {14168, 19660, 13106, 0, 16383, 16383},
    {19660, 20322, 6553, 0, 14168, 19660},  {32767, 16383, 6553, 0, 435, 20387},
    {3276, 0, 32767, 19660, 20322, 6553},   {23405, 23405, 23405, 0, 1487, 23405},
    {1487, 23405, 16383, 32767, 0, 9830},   {16383, 16383, 16383, 0, 23405, 23405},
    {22936, 16383, 16383, 0, 0, 16383},
};

// Code of the type parameter of each effect slot. The slot's values follow it directly, so those
// of slot 1 start at code 11.
constexpr std::uint16_t kFxTypeCodes[3] = {1, 10, 19};

// Type index of a value of a parameter with `steps` positions:
// (steps x v + floor((steps - 1) / 2) - (steps - 2) x [v < 0]) / 32768,
// truncated toward zero.
inline int DecodeType(int steps, std::int16_t v) noexcept
{
    // With 24 steps, 1364 gives 32747 / 32768 = 0 and 1365 gives 32771 / 32768 = 1; the top value
    // 32767 gives 23. Small negative values still give 0, but -1365 gives -1, which is why the
    // callers check the range.
    const int value = v;
    const int numerator = steps * value + (steps - 1) / 2 - (value < 0 ? steps - 2 : 0);
    return numerator / 32768;
}

}  // namespace

void TypeParamMemory::LoadDefaults() noexcept
{
    for (int t = 0; t < kOsc1Types; ++t)
        for (int i = 0; i < 3; ++i)
            osc1Memory[t][i] = kOsc1Defaults[t][i];

    for (int t = 0; t <= 7; ++t)
        for (int i = 0; i < 3; ++i)
            osc2Memory[t][i] = kOsc1Defaults[t][i];
    for (int i = 0; i < 3; ++i)
        osc2Memory[8][i] = kOsc2Type8[i];
    // Type 8 has its own values, so the copy from oscillator 1 continues one row lower: type 9
    // takes row 8 and type 11 takes row 10.
    for (int t = 9; t <= 11; ++t)
        for (int i = 0; i < 3; ++i)
            osc2Memory[t][i] = kOsc1Defaults[t - 1][i];
    for (int t = 12; t <= 15; ++t)
        for (int i = 0; i < 3; ++i)
            osc2Memory[t][i] = 0;
    for (int t = 16; t <= 20; ++t)
        for (int i = 0; i < 3; ++i)
            osc2Memory[t][i] = kOsc2Types16To20[t - 16][i];

    for (int s = 0; s < kFxSlots; ++s)
        for (int t = 0; t <= 10; ++t)
            for (int i = 0; i < kFxValues; ++i)
                fxMemory[s][t][i] = kFxDefaults[t][i];

    osc2VolumeMemory[0] = 0;
    osc2VolumeMemory[1] = 32767;
    osc1Type = 23;
    osc2Type = 20;
    for (int s = 0; s < kFxSlots; ++s)
        fxType[s] = 10;
    // Must agree with osc2Type: 20 lies in 16..20, the range that HandleSynthParam puts in class
    // 1.
    osc2Class = 1;
}

void TypeParamMemory::HandleSynthParam(Input in) noexcept
{
    // A call that arrives while values are being sent is dropped, so a value coming back from the
    // model is neither stored nor taken as a type change.
    if (reporting)
        return;
    const int code = in.code;
    const std::int16_t v = in.value;
    switch (code) {
    case 3: {
        const int t = DecodeType(kOsc1Types, v);
        // A type out of range leaves the current one in place, and that type's stored values are
        // then sent again.
        if (t >= 0 && t < kOsc1Types)
            osc1Type = static_cast<std::int16_t>(t);
        if (!suspended) {
            reporting = true;
            if (synthModel != nullptr)
                for (int i = 0; i < 3; ++i)
                    synthModel->Set(static_cast<eSynthParams>(4 + i), osc1Memory[osc1Type][i]);
            reporting = false;
        }
        break;
    }
    case 4:
    case 5:
    case 6:
        osc1Memory[osc1Type][code - 4] = v;
        break;
    case 13: {
        const int t = DecodeType(kOsc2Types, v);
        // Set before the sending below, because the class selects which of the two volumes goes
        // out.
        osc2Class = (t >= 16 && t <= 20) ? 1 : 0;
        if (t >= 0 && t < kOsc2Types)
            osc2Type = static_cast<std::int16_t>(t);
        if (!suspended) {
            reporting = true;
            if (synthModel != nullptr) {
                for (int i = 0; i < 3; ++i)
                    synthModel->Set(static_cast<eSynthParams>(14 + i), osc2Memory[osc2Type][i]);
                synthModel->Set(static_cast<eSynthParams>(20), osc2VolumeMemory[osc2Class]);
            }
            reporting = false;
        }
        break;
    }
    case 14:
    case 15:
    case 16:
        osc2Memory[osc2Type][code - 14] = v;
        break;
    case 20:
        // The volume is kept per class, not per type: types 16..20 share one value and the types
        // below 16 share the other.
        osc2VolumeMemory[osc2Class] = v;
        break;
    default:
        break;
    }
}

void TypeParamMemory::HandleFxParam(Input in) noexcept
{
    if (reporting)
        return;
    const int code = in.code;
    const std::int16_t v = in.value;
    for (int s = 0; s < kFxSlots; ++s) {
        const int typeCode = kFxTypeCodes[s];
        if (code == typeCode) {
            const int t = DecodeType(kFxTypes, v);
            if (t >= 0 && t < kFxTypes)
                fxType[s] = static_cast<std::int16_t>(t);
            if (!suspended) {
                reporting = true;
                if (fxModel != nullptr)
                    for (int i = 0; i < kFxValues; ++i)
                        fxModel->Set(static_cast<eFXParams>(typeCode + 1 + i), fxMemory[s][fxType[s]][i]);
                reporting = false;
            }
            return;
        }
        // With type code 10, code 12 is the slot's second value and lands at index 12 - 10 - 1 =
        // 1.
        if (code > typeCode && code <= typeCode + kFxValues) {
            fxMemory[s][fxType[s]][code - typeCode - 1] = v;
            return;
        }
    }
}

}  // namespace Korvane::quirvel_main
