/*
 * Maps a product id and slot number to the text that marks the slot, and gives the number of slots
 * by product. Both are plain switches without state.
 */
#include "jucekorvanelib/Preset/SlotParamNames.h"

namespace Korvane::JuceKorvaneLib {

std::pair<std::string, std::string> ConvertSlotParamName(int n, uint32_t productId)
{
    const std::string number = std::to_string(n);
    // Widened first, so the largest int does not overflow.
    const std::string next = std::to_string(static_cast<int64_t>(n) + 1);
    switch (productId)
    {
    case 1:
    case 50:
    case 60:
        // Host parts count from 1, so slot 0 has neither prefix nor label.
        if (n == 0)
            return {};
        return {"_Slot" + number + "_", "Part " + number};
    case 4:
        // The prefix counts from 0 and the label from 1: slot 0 gives "Patch0_" and "Patch 1".
        return {"Patch" + number + "_", "Patch " + next};
    case 7:
        return {"PROG" + number + "_", n == 0 ? "Upper" : "Lower"};
    case 13:
    case 26:
        return {"Voice" + number + "_", "Voice " + next};
    case 105:
        return {"Mode", "Mode "};
    default:
        return {};
    }
}

uint32_t GetSlotCount(uint32_t productId)
{
    switch (productId)
    {
    case 1:
    case 50:
    case 60:
    case 7:
        return 2;
    case 13:
        return 12;
    case 26:
        return 10;
    case 105:
        return 1;
    default:
        return 0;
    }
}

bool IsHostProduct(int32_t productId)
{
    return productId == 1 || productId == 50 || productId == 60;
}

} // namespace Korvane::JuceKorvaneLib
