/*
 * Builds RPN and NRPN messages byte by byte and turns their 14-bit data into parameter values.
 * Feed converts each controller value to a 7-bit byte and stores it; a data entry byte then asks
 * GetCompletedMessage whether all four bytes are there. A completed message empties the store, so
 * the next one needs its parameter number again. DataToNormalized uses none of that state.
 */
#include "wrapperlib/Params/MidiRPN.h"

#include <algorithm>
#include <cmath>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

bool MidiRPN::IsRpnController(int32_t controller) noexcept
{
    return controller == 6 || controller == 38 || (controller >= 98 && controller <= 101);
}

uint8_t MidiRPN::ToByte(double normalized) noexcept
{
    const double scaled = std::round(normalized * 127.0); // halves away from zero
    // The negated test also sends NaN to 0, which the cast below could not convert.
    if (!(scaled > 0.0))
        return 0;
    return static_cast<uint8_t>(std::min(scaled, 127.0));
}

void MidiRPN::Reset() noexcept
{
    // Zero counts as received, but the channel of -1 makes the first Feed on channels 0..15 void
    // both data bytes, so 6 and 38 must still both arrive.
    mParameterMsb = mParameterLsb = mDataMsb = mDataLsb = 0;
    mChannel = -1;
    mNrpn = 0;
}

MidiRPN::Step MidiRPN::Feed(int32_t channel, int32_t controller, double normalized, RpnMessage& out) noexcept
{
    if (!IsRpnController(controller))
        return Step::NotRpnController;
    const uint8_t value = ToByte(normalized);
    if (mChannel != channel)
    {
        // Data bytes of another channel never combine with these.
        mDataMsb = mDataLsb = kNotReceived;
        mChannel = channel;
    }
    switch (controller)
    {
    case 98:
    case 99:
    case 100:
    case 101:
        (controller == 98 || controller == 100 ? mParameterLsb : mParameterMsb) = value;
        mNrpn = controller <= 99 ? 1 : 0;
        // Data received before this byte belonged to another number and must not complete the new
        // one.
        mDataMsb = mDataLsb = kNotReceived;
        return Step::ParameterNumber;
    case 6:
        mDataMsb = value;
        break;
    default: // 38
        mDataLsb = value;
        break;
    }
    out = GetCompletedMessage();
    return out.mValid ? Step::Complete : Step::Incomplete;
}

RpnMessage MidiRPN::GetCompletedMessage() noexcept
{
    RpnMessage out;
    // ToByte gives at most 127, so a byte of 128 or more can only be kNotReceived.
    if (mParameterMsb >= 128 || mParameterLsb >= 128 || mDataMsb >= 128 || mDataLsb >= 128)
        return out;
    out.mValid = true;
    out.mParameterNumber = static_cast<uint16_t>(mParameterMsb * 128u + mParameterLsb);
    out.mData = static_cast<uint16_t>(mDataMsb * 128u + mDataLsb);
    out.mNrpn = mNrpn != 0;
    out.mChannel = mChannel;
    CLog* log = mSilent ? nullptr : CLog::GetExisting();
    if (log != nullptr && log->IsEnabled("midi", kLogDebug))
    {
        // Building the text can throw, and an exception leaving this noexcept function would end
        // the program.
        try
        {
            CLog::Log("midi", kLogDebug, DescribeNumber(out.mNrpn, "Param", mParameterMsb, mParameterLsb));
            CLog::Log("midi", kLogDebug, DescribeNumber(out.mNrpn, "Data ", mDataMsb, mDataLsb));
        }
        catch (...)
        {
            // A log line that cannot be written changes nothing of the message.
        }
    }
    mParameterMsb = mParameterLsb = mDataMsb = mDataLsb = kNotReceived;
    mNrpn = 0;
    return out;
}

std::string MidiRPN::DescribeNumber(bool nrpn, const char* what, uint8_t msb, uint8_t lsb)
{
    auto bits = [](uint8_t byte) {
        std::string s(7, '0');
        for (int i = 0; i < 7; ++i)
            if ((byte >> (6 - i)) & 1)
                s[static_cast<std::size_t>(i)] = '1';
        return s;
    };
    // The kind reads "NPRN" for a non-registered number in the log.
    return std::string("<== ") + (nrpn ? "NPRN" : "RPN") + " " + what + " MSB : " + bits(msb) + " LSB : " + bits(lsb) +
           " => " + std::to_string(static_cast<uint32_t>(msb) * 128u + lsb);
}

double MidiRPN::DataToSigned(uint32_t data) noexcept
{
    // 8191 gives just under 1, 8192 gives 1 - 2 = -1 and 16383 gives just under 0.
    const double d = static_cast<double>(data) / 8192.0;
    return data < 8192 ? d : d - 2.0;
}

std::optional<float> MidiRPN::DataToNormalized(uint32_t data, int32_t valueMode, float rpnScaleFactor,
                                               const MappingTools::MappingHolder& mapping) noexcept
{
    if (valueMode == 1)
        return std::min(static_cast<float>(data) / 16383.0f, 1.0f);
    if (valueMode != 0 || data > 16383 || rpnScaleFactor == 0.0f)
        return std::nullopt;
    // With a scale factor of 0.5, data 12288 reads as -0.5 and gives a plain value of -1.
    const double plain = DataToSigned(data) / static_cast<double>(rpnScaleFactor);
    // A mapping may run downwards, with min above max.
    const double low = std::min(mapping.min, mapping.max);
    const double high = std::max(mapping.min, mapping.max);
    if (!(plain >= low && plain <= high))
        return std::nullopt;
    return mapping.ToNormalized(static_cast<float>(plain));
}

} // namespace Korvane::WrapperLib
