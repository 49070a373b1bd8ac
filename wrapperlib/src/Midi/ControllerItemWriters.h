#pragma once
// The item writers: an action of the controller output configuration and one
// parameter value become system-exclusive messages for the controller's
// knobs, LEDs, pads and display, sent through the output port. Also the
// payload builders of the keyboard screens.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "wrapperlib/Midi/MidiControllerDesc.h"
#include "wrapperlib/Midi/MidiOutputPort.h"
#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

// The controllers' maker identifier in every frame. A neutral placeholder
// (the non-commercial identifier 7D), until the real one is configured.
inline constexpr std::array<uint8_t, 3> kSysexManufacturerId = {0x7D, 0x00, 0x01};

class OutputMidiManager;

// A writer reads the output manager only for its two patch ids (those of
// the current controller).
using ControllerItemWriter = void (*)(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&,
                                      const OutputMidiManager&);

void SetValueV1(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetValueV2(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetLedV1(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetLedV2(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetLedColor(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void DisplayString(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void DisplayStringV3(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetValueWide(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetLedColorString(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetLedColorStringV3(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&,
                         const OutputMidiManager&);
void Connect(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SetProperty(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);
void SoftConnect(IMidiOutputPort&, const MidiControllerAction&, const ParamValue&, const OutputMidiManager&);

// The writer of an action type (0..11) and protocol version (1..3); null
// where none exists. The rpn and nrpn rows are filled by the output manager,
// which sends those through its own queue.
ControllerItemWriter FindControllerItemWriter(size_t type, int32_t version);

// Runs a writer so that nothing it meets escapes: an exception is logged on
// "midi" and whatever the writer had not sent yet stays unsent.
bool RunControllerItemWriter(ControllerItemWriter writer, IMidiOutputPort& port, const MidiControllerAction& action,
                             const ParamValue& value, const OutputMidiManager& manager) noexcept;

// Screen payloads.
struct ScreenButton
{
    std::string label;
    int32_t firstCode = 0;
    int32_t secondCode = 0;
};
std::string BuildDisplayLinesPayload(const std::map<int, std::string>& lines);
std::string BuildScreenButtonsPayload(const std::array<ScreenButton, 4>& buttons);
std::string BuildTitledTextPayload(uint8_t code, const std::string& text);
// Exactly width characters: the text cut to width, padded with blanks on
// both sides (the odd blank at the end).
std::string CenterText(const std::string& text, int width);

} // namespace Korvane::WrapperLib
