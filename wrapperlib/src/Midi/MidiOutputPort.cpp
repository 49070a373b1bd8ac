/*
 * Turns a MIDI message into a hexadecimal trace and sends it on through the port's own
 * SendMessageNow, whose result is returned unchanged.
 */
#include "wrapperlib/Midi/MidiOutputPort.h"

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

std::string FormatMidiBytes(const juce::MidiMessage& message)
{
    static const char kDigits[] = "0123456789abcdef";
    const juce::uint8* data = message.getRawData();
    const int size = message.getRawDataSize();
    std::string text;
    // Three characters a byte: 90 3c 7f takes nine, the last space included.
    text.reserve(static_cast<size_t>(size) * 3);
    for (int i = 0; i < size; ++i)
    {
        text += kDigits[(data[i] >> 4) & 0x0F];
        text += kDigits[data[i] & 0x0F];
        text += ' ';
    }
    return text;
}

bool IMidiOutputPort::SendMessageLogged(const juce::MidiMessage& message)
{
    CLog& log = CLog::GetInstance();
    if (log.IsEnabled("midi", kLogDebug))
        log.Write("midi", kLogDebug, FormatMidiBytes(message));
    return SendMessageNow(message);
}

} // namespace Korvane::WrapperLib
