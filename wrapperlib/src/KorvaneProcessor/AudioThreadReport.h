#pragma once
// Counts of the conditions that the audio thread meets and must not log there
// (it never allocates, locks or writes a log line). The message thread writes
// the lines later, with the number of occurrences since the last report.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::WrapperLib {

class AudioThreadReport
{
public:
    enum Kind : uint32_t
    {
        kParamIdMinusOne = 0,       // a parameter packet with id -1 reached an engine block
        kOutputParametersLost,      // engine output parameter packets beyond the host record's room
        kMidiOutputLost,            // engine MIDI output packets beyond the host record's room
        kUnknownMidiBus,            // a MIDI output bus index the record does not have
        kTooManyMidiBuses,          // the engine asks for more MIDI output buses than a record holds
        kMidiInputOverflow,         // host MIDI events beyond the block's room
        kInputQueueFull,            // values pushed to the engine queue while it was full
        kEngineException,           // an exception left the engine side of a block
        kChannelMismatch,           // a host record whose channel counts the engine was not set up for
        kHostBlockMismatch,         // a block size other than the fixed host block size
        kItemWithoutEngineValue,    // an item beyond its list's engine values (particulars: item, values)
        kEngineValueOutOfRange,     // an item's engine value beyond the engine's count (particulars: name, item, count)
        kEngineValueNotMapped,      // an engine value no item has (particulars: name, values, value, count)
        kPacketValueNotMapped,      // a packet whose value could not be scaled for the engine
        kUnknownEngineParameter,    // a packet for an engine parameter the engine does not have (particulars:
                                    // descriptor name, handler name, id, map size)
        kUnnamedEngineParameter,    // a packet for an engine parameter without a name
        kUnknownHostParameter,      // a host parameter the description does not know
        kUnboundHostParameter,      // a host parameter not connected to an engine parameter
        kParamPacketsOverflow,      // parameter packets beyond the block record's room
        kWrongInstrumentValue,      // a queued value for an instrument the slot no longer runs
        kEngineMessagesOverflow,    // more than 256 engine data messages in one block
        kEngineMessageLost,         // an engine data message with no room in the queue, arena or store
        kEngineParamNotFound,       // engine output for an engine parameter no parameter is bound to
        kOutputQueueFull,           // the parameter output queue refused a packet
        kTooManyFeedbackStreams,    // more engine feedback outputs than feedback streams
        kEventReadFailed,           // a host event or automation point that could not be read
        kBlockTooLong,              // a host block longer than the mixer's buffers
        kStatisticsQueueFull,       // the statistics sink refused a record
        kBindingOutOfRange,         // engine output bound to a position outside its parameter table
        kMappedPacketsOverflow,     // the packets of a mappable parameter's targets had no room in the block record
        kInvalidProcessorSlot,      // the mixer was asked for a processor slot the instrument does not have
        kHandlerNotInitialised,     // a parameter packet asked of a handler that is not initialised
        kBlockBeforeSetUp,          // a block set up before the process-data manager was
        kWrongBlockSlot,            // a block set up for a slot the manager does not have
        kNoOutputBus,               // a host block without an output bus
        kChannelsNotSupported,      // an input or output bus of more than two channels (detail: the count)
        kAuxChannelsNotSupported,   // a side-chain bus of more than two channels (detail: the count)
        kPacketRefused,             // a queued value the handler made no packet of (detail: parameter, instrument)
        kMidiNoteOn,                // a host note-on converted (detail: note, channel, velocity)
        kMidiNoteOff,               // a host note-off converted (detail: note, channel)
        kMidiPolyPressure,          // a host polyphonic pressure converted (detail: note, pressure)
        kMidiPolyPressureData,      // MIDI data events of these kinds are left to the controller
        kMidiControllerData,
        kMidiProgramChangeData,
        kMidiChannelPressureData,
        kMidiPitchBendData,
        kMidiSysExData,
        kMidiOtherData,             // a data event of no known kind
        kMidiOtherEvent,            // an event type the conversion does not handle (detail: the type)
        kNoteChannel,               // a host event's channel against the selected one (detail: both)
        kTearDownWrongSlot,         // a block taken apart for a slot the manager does not have (detail: slot)
        kTearDownWrongInstrument,   // a block taken apart for an instrument without descriptors (detail: id)
        kKindCount
    };

    // A place in the source of the audio thread's code, kept in a static
    // record at the place itself (`file` and `function` are __FILE__ and
    // __func__): the line written later names it as a line logged there
    // would.
    struct Place
    {
        const char* file;
        int32_t line;
        const char* function;
    };

    static AudioThreadReport& Instance();

    // Audio thread: lock-free, no allocation.
    void Count(Kind kind, uint64_t n = 1) { mCounts[kind].fetch_add(n, std::memory_order_relaxed); }
    // Audio thread: one occurrence, with the details of the latest one for
    // the line the message thread writes.
    void CountWith(Kind kind, int64_t detail) noexcept
    {
        mDetails[kind].store(detail, std::memory_order_relaxed);
        Count(kind);
    }
    // Audio thread: as Count and CountWith, remembering the place of the
    // latest occurrence.
    void CountAt(Kind kind, const Place& place, uint64_t n = 1) noexcept
    {
        mPlaces[kind].store(&place, std::memory_order_relaxed);
        Count(kind, n);
    }
    void CountWithAt(Kind kind, int64_t detail, const Place& place) noexcept
    {
        mPlaces[kind].store(&place, std::memory_order_relaxed);
        CountWith(kind, detail);
    }
    // Audio thread: as CountAt, keeping the texts (cut to 127 bytes) and
    // numbers of the latest occurrence for the line the message thread
    // writes. While another thread holds them they stay as they were: the
    // caller never waits.
    void CountWithParticulars(Kind kind, const Place* place, std::string_view first, std::string_view second,
                              const std::array<int64_t, 4>& numbers) noexcept;
    // Two 32-bit details in one.
    static int64_t Pack(int32_t high, int32_t low) noexcept
    {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                    static_cast<uint32_t>(low));
    }
    static int32_t High(int64_t detail) noexcept { return static_cast<int32_t>(static_cast<uint64_t>(detail) >> 32); }
    static int32_t Low(int64_t detail) noexcept { return static_cast<int32_t>(static_cast<uint64_t>(detail)); }

    // Audio thread: an engine binding outside its parameter table, with the
    // details of the latest one for the line the message thread writes.
    void CountBindingOutOfRange(bool isVst, uint32_t position, int32_t instrumentId) noexcept
    {
        mOutOfRangeIsVst.store(isVst, std::memory_order_relaxed);
        mOutOfRangePosition.store(position, std::memory_order_relaxed);
        mOutOfRangeInstrument.store(instrumentId, std::memory_order_relaxed);
        Count(kBindingOutOfRange);
    }

    // Audio thread: the targets of mappable parameter `paramId` (of
    // instrument `instrumentId`) had no room in a block record; the line the
    // message thread writes names the latest one.
    void CountMappedPacketsOverflow(uint32_t paramId, int32_t instrumentId) noexcept
    {
        mMappedOverflowParam.store(paramId, std::memory_order_relaxed);
        mMappedOverflowInstrument.store(instrumentId, std::memory_order_relaxed);
        Count(kMappedPacketsOverflow);
    }

    // Message thread: writes one line per kind that occurred and resets it.
    void Flush();
    // Takes (and resets) one count; for tests.
    uint64_t Take(Kind kind) { return mCounts[kind].exchange(0, std::memory_order_relaxed); }

private:
    int64_t Detail(Kind kind) const { return mDetails[kind].load(std::memory_order_relaxed); }
    // The place of the latest occurrence counted with a place; null when none.
    const Place* PlaceOf(Kind kind) const { return mPlaces[kind].load(std::memory_order_relaxed); }
    // "<file>:<line>" of that place.
    std::string FileAndLine(Kind kind) const;
    // Writes a line that begins with that place, "<file>:<line> [<function>] ",
    // as located log lines do.
    template <typename... Args>
    void LogAt(Kind kind, std::string_view category, int32_t level, Args&&... args) const;

    std::array<std::atomic<uint64_t>, kKindCount> mCounts{};
    std::array<std::atomic<int64_t>, kKindCount> mDetails{};
    std::array<std::atomic<const Place*>, kKindCount> mPlaces{};
    // The texts and numbers of the latest occurrence of a kind counted with
    // them; the flag of a kind is held while one thread writes or reads them.
    struct Particulars
    {
        static constexpr std::size_t kTextRoom = 128;
        std::array<char, kTextRoom> first{};
        std::array<char, kTextRoom> second{};
        std::array<int64_t, 4> numbers{};
    };
    // Message thread: a copy of a kind's particulars.
    Particulars ParticularsOf(Kind kind);
    std::array<Particulars, kKindCount> mParticulars{};
    std::array<std::atomic_flag, kKindCount> mParticularsHeld{};
    std::atomic<bool> mOutOfRangeIsVst{false};
    std::atomic<uint32_t> mOutOfRangePosition{0};
    std::atomic<int32_t> mOutOfRangeInstrument{0};
    std::atomic<uint32_t> mMappedOverflowParam{0};
    std::atomic<int32_t> mMappedOverflowInstrument{0};
    bool mStatisticsWarned = false;
};

} // namespace Korvane::WrapperLib
