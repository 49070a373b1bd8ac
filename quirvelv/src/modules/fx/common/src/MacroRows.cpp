/*
 * Hands each macro wrapper a static array of default rows, picked by its macro count.
 */
#include "fx/common/MacroModule.h"

namespace Korvane::fw_dsp {

namespace {
// Default rows: linear mapping, unit range, default 0.
const MappedParam kMacroRows3[3] = {};
const MappedParam kMacroRows4[4] = {};
const MappedParam kMacroRows5[5] = {};
const MappedParam kMacroRowsOther[8] = {};
}  // namespace

const MappedParam* MacroRows(int count) noexcept
{
    switch (count) {
    case 3:
        return kMacroRows3;
    case 4:
        return kMacroRows4;
    case 5:
        return kMacroRows5;
    // Eight rows cover the largest count that MacroModule's static_assert admits.
    default:
        return kMacroRowsOther;
    }
}

}  // namespace Korvane::fw_dsp
