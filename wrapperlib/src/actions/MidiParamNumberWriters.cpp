/*
 * Converts a parameter change into 14-bit data and sends it as an RPN or NRPN message through the
 * output port. WriteRpnItem and WriteNrpnItem differ only in the kind they hand to
 * WriteParamNumberItem, which gets the data from ParamToRpnData or by scaling the normalized
 * value, depending on the context's mode.
 */
#include "wrapperlib/actions/MidiParamNumberWriters.h"

#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

std::optional<uint32_t> ParamToRpnData(float normalized, const ParamDescriptor& descriptor)
{
    const double plain = descriptor.mMapping.ToPlain(normalized);
    const double scaled = plain * static_cast<double>(descriptor.mRpnScaleFactor);
    // Signed data: 0 .. 8191 carry 0 .. just under 1, 8192 .. 16383 carry -1 .. just under 0.
    if (!(scaled >= -1.0 && scaled < 1.0))
    {
        KLOG("midi", kLogError, "Converting param to RPN or NRPN failed due to out of mapping range. Value : ",
             normalized);
        return std::nullopt;
    }
    // 0.5 gives 4096, -1 gives 8192 and -0.5 gives 1.5 * 8192 = 12288.
    const double data = scaled >= 0.0 ? scaled * 8192.0 : (scaled + 2.0) * 8192.0;
    // A value just under 0 can round up to 16384, which needs a fifteenth bit; the limit holds it
    // at 16383.
    return static_cast<uint32_t>(std::min(16383.0, std::round(data)));
}

void WriteParamNumberItem(int32_t kind, IMidiItemOutputPort& port, const MidiOutputItem& item,
                          const ParamValue& value, IMidiItemOutputContext& context)
{
    if (context.IsMuted())
        return;
    // Parameter numbers have 14 bits; others cannot be sent.
    if (item.parameterNumber < 0 || item.parameterNumber > 16383)
    {
        KLOG("midi", kLogError, "RPN/NRPN parameter number out of range: ", item.parameterNumber);
        return;
    }
    // A value that is not a float is sent as normalized 0.
    const float normalized = value.IsFloat() ? value.GetFloat() : 0.0f;
    uint32_t data = 0;
    const int32_t mode = context.GetConversionMode();
    if (mode == 0)
    {
        const ParamDescriptor* descriptor = context.FindParamDescriptor(item.paramId);
        if (descriptor == nullptr)
            return;
        const std::optional<uint32_t> converted = ParamToRpnData(normalized, *descriptor);
        if (!converted)
            return;
        data = *converted;
    }
    else if (mode == 1)
    {
        // NaN would pass through std::clamp unchanged and make the cast below undefined, so it is
        // replaced first.
        const float limited = std::isnan(normalized) ? 0.0f : std::clamp(normalized, 0.0f, 1.0f);
        // The cast truncates: 0.5 gives 8191.5 and is sent as 8191.
        data = static_cast<uint32_t>(limited * 16383.0f);
    }
    KLOG("midi", kLogNotice, "==> MSB : ", (data >> 7) & 0x7F, " LSB : ", data & 0x7F,
         " / Param : ", item.parameterNumber, " / ValueNorm : ", normalized, " / Data Sent : ", data);
    const juce::MidiBuffer messages =
        juce::MidiRPNGenerator::generate(1, item.parameterNumber, static_cast<int>(data), kind == 1, true);
    port.Send(messages);
}

void WriteRpnItem(IMidiItemOutputPort& port, const MidiOutputItem& item, const ParamValue& value,
                  IMidiItemOutputContext& context)
{
    WriteParamNumberItem(0, port, item, value, context);
}

void WriteNrpnItem(IMidiItemOutputPort& port, const MidiOutputItem& item, const ParamValue& value,
                   IMidiItemOutputContext& context)
{
    WriteParamNumberItem(1, port, item, value, context);
}

} // namespace Korvane::WrapperLib
