/*
 * Sends vendor calls to the plug-in's host, over the VST3 interface when one is set and otherwise
 * through the VST2 callback. The key colour and numbered senders pack their bytes into a local
 * array and share SendVendorCall.
 */
#include "platform/NksHost.h"

namespace nks {
DEF_CLASS_IID(INKSHost)
} // namespace nks

namespace Korvane {

bool NKSHostNotifier::IsNKSHost() const
{
    if (mHost != nullptr)
        return true;
    if (!mVst2)
        return false;
    // A VST2 host that reports version 0 is not asked any further.
    if (mVst2(kVst2Version, 0, 0, nullptr, 0.0f) == 0)
        return false;
    char canDo[] = "NIMKPIVendorSpecificCallbacks";
    return mVst2(kVst2CanDo, 0, 0, canDo, 0.0f) > 0;
}

bool NKSHostNotifier::SetKeyColour(uint8_t key, uint8_t colour)
{
    uint8_t bytes[2] = {key, colour};
    return SendVendorCall(kOpcodeKeyColour, bytes, 2);
}

bool NKSHostNotifier::SendOpcode19(uint8_t a, uint8_t b)
{
    uint8_t bytes[2] = {a, b};
    return SendVendorCall(19, bytes, 2);
}

bool NKSHostNotifier::SendOpcode22(uint8_t a)
{
    uint8_t bytes[1] = {a};
    return SendVendorCall(22, bytes, 1);
}

bool NKSHostNotifier::SendVendorCall(int32_t opcode, void* data, int32_t size)
{
    // The tag fills the upper half and the opcode the lower: opcode 20 becomes 0x4B490014.
    const int32_t wire = static_cast<int32_t>((static_cast<uint32_t>(kVendorTag) << 16) |
                                              (static_cast<uint32_t>(opcode) & 0xFFFFu));
    if (mHost != nullptr)
        return mHost->vendorCall(wire, size, data, 0.0f) != 0;
    if (!mVst2 || !IsNKSHost())
        return false;
    // Here only an answer of exactly 1 counts as handled.
    return mVst2(kVst2VendorSpecific, wire, size, data, 0.0f) == 1;
}

} // namespace Korvane
