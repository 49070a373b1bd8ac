/*
 * Turns trouble met on the audio threads into log lines written later from another place. The
 * audio side only counts an event under its kind and may leave a place, a packed number or short
 * texts with it; Flush takes the counts kind by kind and builds one line for those that are not
 * zero, however often the event happened. Flush allocates strings, writes to the log and may wait
 * for particulars, so it belongs on a thread that can afford this. Its lines follow the order of
 * the code, not the order in which the events occurred.
 */
#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "wrapperlib/KorvaneProcessor/ProcessDataWithBuffers.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

// One report shared by the whole process, built on the first call; the language guarantees that
// threads arriving together get the same object.
AudioThreadReport& AudioThreadReport::Instance()
{
    static AudioThreadReport report;
    return report;
}

namespace {
// A parameter's name for a report line, its id where the instrument has none.
std::string ParamName(uint32_t id, int32_t instrumentId)
{
    const InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrumentId);
    // Drops the internal bit and the slot, leaving the position inside the slot: kSlotIdStride * 2
    // + 5 gives 5, with or without the bit. The bit is gone from the result, so the kind has to be
    // read from the id itself.
    const uint32_t position = (id & ~kInternalParamBit) % kSlotIdStride;
    const bool internal = IsInternalParamId(id);
    // The position is checked against the table it will index, internal or VST, since the two
    // differ in length. An unknown instrument or a position past the end falls back to the number.
    if (set != nullptr && position < (internal ? set->GetInternalParamCount() : set->GetVstParamCount()))
        return (internal ? set->GetInternalDescriptors() : set->GetVstDescriptors())[position].mName;
    return std::to_string(id);
}

// An instrument's name in the product table, its id where the table has none.
std::string InstrumentName(int64_t id)
{
    // The id is narrowed to 32 bits only after IsProductId has accepted it; otherwise it is
    // printed in full.
    return JuceKorvaneLib::IsProductId(id) ? JuceKorvaneLib::GetProductName(static_cast<uint32_t>(id))
                                           : std::to_string(id);
}

// A single event adds nothing to its line, while three add " (3 times)".
std::string Times(uint64_t n)
{
    return n > 1 ? " (" + std::to_string(n) + " times)" : std::string();
}
} // namespace

// Meant for the audio thread: it allocates nothing and never waits. If the particulars of the kind
// are held, by a reader or another writer, the new ones are dropped and the event is still
// counted.
void AudioThreadReport::CountWithParticulars(Kind kind, const Place* place, std::string_view first,
                                             std::string_view second, const std::array<int64_t, 4>& numbers) noexcept
{
    if (!mParticularsHeld[kind].test_and_set(std::memory_order_acquire))
    {
        Particulars& p = mParticulars[kind];
        const auto copy = [](std::string_view text, std::array<char, Particulars::kTextRoom>& into) {
            // One character is kept for the closing zero, so longer texts are cut. Flush relies on
            // that zero when it prints the arrays as C strings.
            const std::size_t n = std::min(text.size(), into.size() - 1);
            std::copy_n(text.data(), n, into.data());
            into[n] = 0;
        };
        copy(first, p.first);
        copy(second, p.second);
        p.numbers = numbers;
        mParticularsHeld[kind].clear(std::memory_order_release);
    }
    // Without a place the one kept earlier stays. Only the pointer is stored, so the Place must
    // outlive the report's use of it.
    if (place != nullptr)
        mPlaces[kind].store(place, std::memory_order_relaxed);
    // Outside the guarded part, so an event whose particulars were dropped is in the total too.
    Count(kind);
}

// Copies the particulars while holding their flag, so the texts and numbers in the copy belong to
// the same event. Unlike the writer it waits for the flag, which makes it unfit for the audio
// thread.
AudioThreadReport::Particulars AudioThreadReport::ParticularsOf(Kind kind)
{
    // An audio thread holds them only while it copies them in.
    while (mParticularsHeld[kind].test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    Particulars copy = mParticulars[kind];
    mParticularsHeld[kind].clear(std::memory_order_release);
    return copy;
}

// Gives the short file name and the line as "name:line", or an empty string when no place was kept
// for the kind.
std::string AudioThreadReport::FileAndLine(Kind kind) const
{
    const Place* place = PlaceOf(kind);
    if (place == nullptr)
        return std::string();
    return std::string(CLog::ShortName(place->file, "/\\")) + ":" + std::to_string(place->line);
}

// Logs with the place where the event was counted, so the line does not point at Flush; without a
// place it becomes a plain log call. As a template defined in this source file, it can be used
// only by code that sees this definition.
template <typename... Args>
void AudioThreadReport::LogAt(Kind kind, std::string_view category, int32_t level, Args&&... args) const
{
    if (const Place* place = PlaceOf(kind))
        CLog::LogWithLocation(place->file, place->line, place->function, category, level, std::forward<Args>(args)...);
    else
        CLog::Log(category, level, std::forward<Args>(args)...);
}

// Takes the count of a kind first and reads its detail, place or particulars only when the count
// is not zero. These describe a single event, while the count covers all those taken, so a line
// tells how often something happened but shows just one example.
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
        CLog::Log("midi", kLogError, "The engine requires ", Detail(kTooManyMidiBuses),
                  " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ",
                  ProcessDataWithBuffers::kMaxMidiBuses, Times(n));
    if (uint64_t n = Take(kMidiInputOverflow))
        CLog::Log("process", kLogError, "too many midi messages in input, overflow, some message are ignored (", n,
                  " events ignored)");
    if (uint64_t n = Take(kInputQueueFull))
        CLog::Log("process", kLogError, "The engine input queue is full: ", n, " values lost.");
    if (uint64_t n = Take(kEngineException))
        CLog::Log("internal", kLogError, "Error in BaseController process: ", n, " blocks silenced.");
    if (uint64_t n = Take(kChannelMismatch))
    {
        // These go to the standard output, not to the log.
        const int64_t d = Detail(kChannelMismatch);
        // The low half of the detail packs two 16-bit counts and the high half selects the text.
        // With 0 above and 0x00040002 below, the line reads "Data input (4) bigger than
        // rebufferizer init (2)". Being unsigned, the upper count does not turn negative in the
        // shift.
        const uint32_t counts = static_cast<uint32_t>(Low(d));
        static const char* const kWhat[] = {"Data input (", "Data output (", "Data feedback ("};
        // Held to 0..2, the indexes kWhat has, whatever the detail contains.
        const int32_t which = std::clamp(High(d), 0, 2);
        std::cout << kWhat[which] << (counts >> 16) << (which == 2 ? ") not equal to" : ") bigger than")
                  << " rebufferizer init (" << (counts & 0xffffu) << ")" << Times(n) << std::endl;
    }
    // The engine's scaling and packet failures, with the particulars of the
    // latest one.
    if (uint64_t n = Take(kItemWithoutEngineValue))
    {
        // Copied once and then printed, so both numbers come from the same event. Their meaning
        // depends on their position, which has to match the order used where the event is counted.
        const Particulars p = ParticularsOf(kItemWithoutEngineValue);
        CLog::Log("parameters", kLogError, "wrong value to map", Times(n), "\n[LOG] ## desc_value_mapped = ",
                  p.numbers[0], "\n[LOG] ## processor_values_size = ", p.numbers[1]);
    }
    if (uint64_t n = Take(kEngineValueOutOfRange))
    {
        // Here the first text is the parameter's name; the second one is not printed for this
        // kind.
        const Particulars p = ParticularsOf(kEngineValueOutOfRange);
        LogAt(kEngineValueOutOfRange, "parameters", kLogError, "wrong value to map", Times(n),
              "\n[LOG] ## desc.mName = ", p.first.data(), "\n[LOG] ## desc_value_mapped = ", p.numbers[0],
              "\n[LOG] ## inProcessorValueNb = ", p.numbers[1]);
    }
    if (uint64_t n = Take(kEngineValueNotMapped))
    {
        const Particulars p = ParticularsOf(kEngineValueNotMapped);
        LogAt(kEngineValueNotMapped, "parameters", kLogError, "wrong value to map", Times(n),
              "\n[LOG] ## inDesc.mName = ", p.first.data(), "\n[LOG] ## processor_values_size = ", p.numbers[0],
              "\n[LOG] ## processor_int = ", p.numbers[1], "\n[LOG] ## inProcessorValueNb = ", p.numbers[2]);
    }
    if (uint64_t n = Take(kPacketValueNotMapped))
        LogAt(kPacketValueNotMapped, "parameters", kLogError, "couldnot map", Times(n));
    if (uint64_t n = Take(kUnknownEngineParameter))
    {
        // Uses both texts: the first goes in the brackets after the id, the second in the quotes
        // at the end.
        const Particulars p = ParticularsOf(kUnknownEngineParameter);
        LogAt(kUnknownEngineParameter, "internal", kLogError, "processor param id ", p.numbers[0], " (",
              p.first.data(), ") not found on audio engine (map size is ", p.numbers[1], ") '", p.second.data(), "'",
              Times(n));
    }
    if (uint64_t n = Take(kUnnamedEngineParameter))
        LogAt(kUnnamedEngineParameter, "process", kLogError, "error paramid unknown", Times(n));
    if (uint64_t n = Take(kHostBlockMismatch))
    {
        // Two block sizes share one number: the one given at set-up in the high half, the one of
        // the process call in the low half. With 512 above and 256 below, the line reports 512 as
        // set up and 256 as called.
        const int64_t d = Detail(kHostBlockMismatch);
        CLog::Log("process", kLogError, "Standalone error: called setUpProcessing with a buffer size of ", High(d),
                  ", but called process with a buffer size of ", Low(d), ".", Times(n));
    }
    if (uint64_t n = Take(kUnknownHostParameter))
        CLog::Log("process", kLogError, "error paramid unknown (", n, " times)");
    if (uint64_t n = Take(kUnboundHostParameter))
    {
        // The low half is the parameter id and the high half the instrument, whose table supplies
        // the name. The overflow and refused-packet lines below unpack their details the same way.
        const int64_t d = Detail(kUnboundHostParameter);
        LogAt(kUnboundHostParameter, "process", kLogError, "can't forward parameter ",
              ParamName(static_cast<uint32_t>(Low(d)), High(d)), " as it was not connected to a processor param",
              Times(n));
    }
    if (uint64_t n = Take(kParamPacketsOverflow))
    {
        const int64_t d = Detail(kParamPacketsOverflow);
        LogAt(kParamPacketsOverflow, "process", kLogError, "too many param messages in input, overflow, param ",
              ParamName(static_cast<uint32_t>(Low(d)), High(d)), " ignored", Times(n));
    }
    if (uint64_t n = Take(kWrongInstrumentValue))
        CLog::Log("message", kLogError, " GUI pushed an internal parameter for the wrong instrument (", n, " times)");
    if (uint64_t n = Take(kEngineMessagesOverflow))
        LogAt(kEngineMessagesOverflow, "process", kLogError, "overflow too many output messages (", n, " blocks)");
    if (uint64_t n = Take(kEngineMessageLost))
        CLog::Log("process", kLogError, "Engine data messages lost, no room to keep them: ", n);
    if (uint64_t n = Take(kEngineParamNotFound))
        LogAt(kEngineParamNotFound, "parameters", kLogError,
              "Audio Engine parameter not found on processor (ProcessorParamId =", Detail(kEngineParamNotFound), ")",
              Times(n));
    if (uint64_t n = Take(kOutputQueueFull))
        CLog::Log("parameters", kLogError, "No more space available in the parameter output queue (", n, " times)");
    if (uint64_t n = Take(kTooManyFeedbackStreams))
        LogAt(kTooManyFeedbackStreams, "param", kLogError, "Too many feedback streams in the engine (", n, " blocks)");
    if (uint64_t n = Take(kEventReadFailed))
        CLog::Log("process", kLogError, "error when reading event (", n, " times)");
    if (uint64_t n = Take(kInvalidProcessorSlot))
        CLog::Log("process", kLogError, "invalid processor slot id (", n, " times)");
    if (uint64_t n = Take(kBlockTooLong))
        CLog::Log("process", kLogError, "ProcessorsMixer : the requested buffer period is too high : ",
                  Detail(kBlockTooLong), Times(n));
    // The count only decides whether to log and is not printed. Position, instrument and kind of
    // index have fields of their own here instead of a packed detail.
    if (Take(kBindingOutOfRange) != 0)
    {
        const bool isVst = mOutOfRangeIsVst.load(std::memory_order_relaxed);
        CLog::Log("parameters", kLogError,
                  isVst ? "InstrumentParamDescProxy: out of range vst param index "
                        : "InstrumentParamDescProxy: out of range internal param index ",
                  "\n[LOG] ## inSlotParamIdx = ", mOutOfRangePosition.load(std::memory_order_relaxed),
                  "\n[LOG] ## inInstrumentId = ", InstrumentName(mOutOfRangeInstrument.load(std::memory_order_relaxed)));
    }
    if (uint64_t n = Take(kMappedPacketsOverflow))
    {
        // The name is resolved here and not where the overflow is counted, because building it
        // allocates a string. The parameter and its instrument come from two separate fields.
        const std::string name = ParamName(mMappedOverflowParam.load(std::memory_order_relaxed),
                                           mMappedOverflowInstrument.load(std::memory_order_relaxed));
        CLog::Log("process", kLogError, "too many param messages in input, overflow, mappable param ", name,
                  " ignored", n > 1 ? " (" + std::to_string(n) + " times)" : std::string());
    }
    const auto times = [](uint64_t n) { return n > 1 ? " (" + std::to_string(n) + " times)" : std::string(); };
    // The place goes into the message text itself, after the words, where LogAt would pass it as
    // the location of the log line.
    if (uint64_t n = Take(kHandlerNotInitialised))
        CLog::Log("internal", kLogError, " The ProcessorHandler is not initialized ", FileAndLine(kHandlerNotInitialised),
                  times(n));
    if (uint64_t n = Take(kBlockBeforeSetUp))
        CLog::Log("message", kLogError, "you need to call setup first", times(n));
    if (uint64_t n = Take(kWrongBlockSlot))
        CLog::Log("process", kLogError,
                  "This function be called from the audio thread, OR the audio thread ID is wrong which means another "
                  "functions has been called from the wrong thread",
                  times(n));
    if (uint64_t n = Take(kNoOutputBus))
        LogAt(kNoOutputBus, "process", kLogInfo, "no output bus ...", times(n));
    if (uint64_t n = Take(kChannelsNotSupported))
        LogAt(kChannelsNotSupported, "process", kLogInfo, "nb of channels not supported: ",
              Detail(kChannelsNotSupported), times(n));
    if (uint64_t n = Take(kAuxChannelsNotSupported))
        LogAt(kAuxChannelsNotSupported, "process", kLogInfo, "nb of aux channels not supported: ",
              Detail(kAuxChannelsNotSupported), times(n));
    if (uint64_t n = Take(kPacketRefused))
    {
        const int64_t d = Detail(kPacketRefused);
        CLog::Log("parameters", kLogError, "Failed to CreateParameterPacket for param : ",
                  ParamName(static_cast<uint32_t>(Low(d)), High(d)), times(n));
    }
    const char* const kConversion = "[SteinbergToKorvaneMIDIPacket] ";
    if (uint64_t n = Take(kMidiNoteOn))
    {
        // Three bytes in one number: note in bits 16 to 23, channel in 8 to 15, velocity in 0 to
        // 7. For example 0x3C0164 prints note 60, channel 1, velocity 100.
        const int64_t d = Detail(kMidiNoteOn);
        CLog::Log("midi", kLogNotice, kConversion, "Send note ON -> note=", (d >> 16) & 0xFF,
                  ", channel=", (d >> 8) & 0xFF, ", vel=", d & 0xFF, times(n));
    }
    if (uint64_t n = Take(kMidiNoteOff))
    {
        // Same layout as for a note on; the lowest byte is left out of the text.
        const int64_t d = Detail(kMidiNoteOff);
        CLog::Log("midi", kLogNotice, kConversion, "Send note OFF -> note=", (d >> 16) & 0xFF, ", channel=",
                  (d >> 8) & 0xFF, times(n));
    }
    if (uint64_t n = Take(kMidiPolyPressure))
    {
        // The note is again in the third byte and the pressure in the lowest, printed as "vel";
        // the byte between them is not shown.
        const int64_t d = Detail(kMidiPolyPressure);
        CLog::Log("midi", kLogNotice, kConversion, "Send PolyPressure -> note=", (d >> 16) & 0xFF, ", vel=", d & 0xFF,
                  times(n));
    }
    // Pairs a kind with its fixed text for the events that need nothing but a count, so another
    // one of this sort takes just one more entry in the list below.
    struct Ignored
    {
        Kind kind;
        const char* text;
    };
    for (const Ignored& i : {Ignored{kMidiPolyPressureData, "Receive Polyphonic aftertouch event : ignored"},
                             Ignored{kMidiControllerData, "Receive CC event : ignored"},
                             Ignored{kMidiProgramChangeData, "Receive Program change event : already processed in processor"},
                             Ignored{kMidiChannelPressureData, "Receive Channel Aftertouch event : ignored"},
                             Ignored{kMidiPitchBendData, "Receive Pitchbend event : ignored"},
                             Ignored{kMidiSysExData, "Receive Sysex Data : ignored"}})
        if (uint64_t n = Take(i.kind))
            CLog::Log("midi", kLogNotice, kConversion, i.text, times(n));
    if (uint64_t n = Take(kMidiOtherData))
    {
        // Only the line number of the place is used, and it is 0 when none was kept; the function
        // name is part of the text.
        const Place* place = PlaceOf(kMidiOtherData);
        CLog::Log("midi", kLogNotice, "Korvane::WrapperLib::ProcessDataManager::SteinbergToKorvaneMIDIPacket ",
                  place != nullptr ? place->line : 0, " send data event not implemented", times(n));
    }
    if (uint64_t n = Take(kMidiOtherEvent))
        CLog::Log("midi", kLogInfo, FileAndLine(kMidiOtherEvent),
                  " This case is not handled here, steinberg event type is ", Detail(kMidiOtherEvent), times(n));
    if (uint64_t n = Take(kNoteChannel))
    {
        // The channel of the note is in the high half, the selected channel in the low half.
        const int64_t d = Detail(kNoteChannel);
        CLog::Log("midi", kLogInfo, "Note on channel ", High(d), " - selected channel = ", Low(d), times(n));
    }
    if (uint64_t n = Take(kTearDownWrongSlot))
        LogAt(kTearDownWrongSlot, "process", kLogError, "Wrong slot id in TearDownKorvaneProcessData: ",
              Detail(kTearDownWrongSlot), times(n));
    // The whole detail is the instrument id, without packing, so it goes to InstrumentName at its
    // full width.
    if (uint64_t n = Take(kTearDownWrongInstrument))
        LogAt(kTearDownWrongInstrument, "process", kLogError, "Wrong InstrumentId in TearDownKorvaneProcessData: ",
              InstrumentName(Detail(kTearDownWrongInstrument)), times(n));
    // The count is taken before the flag is tested, so it is still consumed once the warning has
    // been given.
    if (uint64_t n = Take(kStatisticsQueueFull); n != 0 && !mStatisticsWarned)
    {
        // Nothing in this source file clears the flag, so a queue that stays full gives one
        // warning and not one per flush.
        mStatisticsWarned = true;
        CLog::Log("process", kLogWarning, "ProcessorsMixer: Statistics queue is full.");
    }
}

} // namespace Korvane::WrapperLib
