#include "KorvaneProcessor/AudioThreadReport.h"

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

AudioThreadReport& AudioThreadReport::Instance()
{
    static AudioThreadReport report;
    return report;
}

void AudioThreadReport::Flush()
{
    if (uint64_t n = Take(kParamIdMinusOne))
        CLog::Log("process", kLogError, "Trying to send param id -1 to engine (", n, " times)");
    if (uint64_t n = Take(kOutputParametersLost))
        CLog::Log("", kLogError, "Failed to push parameters from engine, queue is full. ", n, " packets lost.");
    if (uint64_t n = Take(kMidiOutputLost))
        CLog::Log("", kLogError, "Failed to push Midi Output from engine, queue is full. ", n, " packets lost.");
    if (uint64_t n = Take(kUnknownMidiBus))
        CLog::Log("midi", kLogError, "Trying to access a midi output buffer for an unknown slot (", n, " times)");
    if (uint64_t n = Take(kTooManyMidiBuses))
        CLog::Log("midi", kLogError,
                  "The engine requires more slot midi outputs than ProcessDataWithBuffers supports (", n, " times)");
    if (uint64_t n = Take(kMidiInputOverflow))
        CLog::Log("midi", kLogError, "Too many MIDI events in one block: ", n, " events lost.");
    if (uint64_t n = Take(kInputQueueFull))
        CLog::Log("process", kLogError, "The engine input queue is full: ", n, " values lost.");
    if (uint64_t n = Take(kEngineException))
        CLog::Log("internal", kLogError, "Error in BaseController process: ", n, " blocks silenced.");
    if (uint64_t n = Take(kChannelMismatch))
        CLog::Log("process", kLogError, "Data channels bigger than rebufferizer init: ", n, " blocks refused.");
    if (uint64_t n = Take(kValueNotMapped))
        CLog::Log("parameters", kLogError, "wrong value to map (", n, " times)");
    if (uint64_t n = Take(kUnknownEngineParameter))
        CLog::Log("internal", kLogError, "processor param id not found on audio engine (", n, " times)");
    if (uint64_t n = Take(kHostBlockMismatch))
        CLog::Log("process", kLogError,
                  "Standalone error: process called with another buffer size than setUpProcessing: ", n,
                  " blocks refused.");
}

} // namespace Korvane::WrapperLib
