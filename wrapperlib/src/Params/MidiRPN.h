#pragma once
// Assembly of RPN and NRPN messages from the MIDI controllers the host
// delivers one by one (normalized 0..1): the parameter number from
// controllers 99/98 (NRPN) or 101/100 (RPN), the 14-bit data from the data
// entry controllers 6 (MSB) and 38 (LSB). Host edit-controller thread; no
// lock, no allocation.
#include <cstdint>
#include <optional>
#include <string>

#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::WrapperLib {

// The assembler's result; the other fields mean nothing unless mValid.
struct RpnMessage
{
    uint16_t mParameterNumber = 0; // MSB * 128 + LSB
    uint16_t mData = 0;            // data MSB * 128 + data LSB
    bool mNrpn = false;
    int32_t mChannel = -1;
    bool mValid = false;           // the message is complete
};

class MidiRPN
{
public:
    static constexpr uint8_t kNotReceived = 0xFF;

    virtual ~MidiRPN() = default;

    enum class Step
    {
        NotRpnController, // not 6, 38 or 98..101: nothing changed
        ParameterNumber,  // 98..101 stored; the caller goes on as for any controller
        Incomplete,       // 6 or 38 stored, no complete message yet
        Complete,         // 6 or 38 completed a message (`out` filled)
    };

    static bool IsRpnController(int32_t controller) noexcept;
    // round(normalized * 127), halves away from zero, limited to 0..127.
    static uint8_t ToByte(double normalized) noexcept;

    // One controller value on a channel (0..15).
    Step Feed(int32_t channel, int32_t controller, double normalized, RpnMessage& out) noexcept;
    // When all four bytes arrived: the complete message (valid), and the
    // four bytes and the NRPN flag are cleared (the channel stays); else a
    // message that is not valid, and nothing changes. The completed number
    // and data are logged bit by bit under "midi" at debug level, unless the
    // assembler was made silent (the audio thread's own never logs).
    RpnMessage GetCompletedMessage() noexcept;
    // Back to the fresh state.
    void Reset() noexcept;
    void SetSilent(bool silent) noexcept { mSilent = silent; }

    // "<== RPN Param MSB : 0000001 LSB : 0000010 => 130" and the data line.
    static std::string DescribeNumber(bool nrpn, const char* what, uint8_t msb, uint8_t lsb);

    // 14-bit data read as signed: data / 8192 below 8192, else data / 8192 - 2.
    static double DataToSigned(uint32_t data) noexcept;
    // The normalized value of a complete message's data. Value mode 1: data /
    // 16383 (at most 1); mode 0: the signed data divided by the scale factor
    // is a plain value of the mapping, refused outside the mapping's range;
    // other modes are refused.
    static std::optional<float> DataToNormalized(uint32_t data, int32_t valueMode, float rpnScaleFactor,
                                                 const MappingTools::MappingHolder& mapping) noexcept;

    uint8_t GetParameterMsb() const noexcept { return mParameterMsb; }
    uint8_t GetParameterLsb() const noexcept { return mParameterLsb; }
    uint8_t GetDataMsb() const noexcept { return mDataMsb; }
    uint8_t GetDataLsb() const noexcept { return mDataLsb; }
    int32_t GetChannel() const noexcept { return mChannel; }
    bool IsNrpn() const noexcept { return mNrpn != 0; }

private:
    // A fresh assembler holds zeros: data entry before any parameter number
    // addresses RPN 0.
    uint8_t mParameterMsb = 0;
    uint8_t mParameterLsb = 0;
    uint8_t mDataMsb = 0;
    uint8_t mDataLsb = 0;
    int32_t mChannel = -1;
    uint8_t mNrpn = 0;
    bool mSilent = false;
};

} // namespace Korvane::WrapperLib
