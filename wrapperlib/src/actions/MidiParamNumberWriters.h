#pragma once
// The RPN and NRPN entries of the MIDI output manager's item-writer table:
// a parameter change sent as one registered or non-registered parameter
// number message (four controller messages on channel 1).
#include <cstdint>
#include <optional>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParamValue.h"

namespace juce {
class MidiBuffer;
}

namespace Korvane::WrapperLib {

// One output item of a controller definition: the plug-in parameter and the
// MIDI parameter number it is sent as.
struct MidiOutputItem
{
    uint32_t paramId = 0;
    int32_t parameterNumber = 0;
};

// The output port: sends a buffer of MIDI messages.
class IMidiItemOutputPort
{
public:
    virtual ~IMidiItemOutputPort() = default;
    virtual void Send(const juce::MidiBuffer& messages) = 0;
};

// The output context (the MIDI output manager): mute flag, conversion mode
// (0: through the parameter's mapping, 1: normalized value scaled) and the
// descriptor of a parameter (null when unknown).
class IMidiItemOutputContext
{
public:
    virtual ~IMidiItemOutputContext() = default;
    virtual bool IsMuted() const = 0;
    virtual int32_t GetConversionMode() const = 0;
    virtual const ParamDescriptor* FindParamDescriptor(uint32_t id) const = 0;
};

using MidiItemWriter = void (*)(IMidiItemOutputPort&, const MidiOutputItem&, const ParamValue&,
                                IMidiItemOutputContext&);

void WriteRpnItem(IMidiItemOutputPort& port, const MidiOutputItem& item, const ParamValue& value,
                  IMidiItemOutputContext& context);
void WriteNrpnItem(IMidiItemOutputPort& port, const MidiOutputItem& item, const ParamValue& value,
                   IMidiItemOutputContext& context);
// kind 0: RPN, 1: NRPN.
void WriteParamNumberItem(int32_t kind, IMidiItemOutputPort& port, const MidiOutputItem& item,
                          const ParamValue& value, IMidiItemOutputContext& context);

// The 14-bit data of a normalized value through the parameter's mapping and
// RPN scale factor (the inverse of MidiRPN::DataToNormalized in mode 0);
// none, with a log line, when the plain value lies outside what 14 bits carry.
std::optional<uint32_t> ParamToRpnData(float normalized, const ParamDescriptor& descriptor);

} // namespace Korvane::WrapperLib
