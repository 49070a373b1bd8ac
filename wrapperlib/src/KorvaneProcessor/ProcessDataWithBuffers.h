#pragma once
// A process record that owns the storage for its packets and MIDI events, so
// that it can be filled on the audio thread without allocating. Audio channel
// buffers are not part of it: their owner sets the channel pointer arrays.
#include <array>
#include <cstdint>
#include <memory>

#include "interface/IProcessor.h"

namespace Korvane::WrapperLib {

using Processor::DataPacket;
using Processor::KorvaneMIDIPacket;
using Processor::KorvaneProcessData;
using Processor::ParameterPacket;

class ProcessDataWithBuffers : public KorvaneProcessData
{
public:
    static constexpr uint32_t kMaxDataPackets = 4096;
    static constexpr uint32_t kMaxMidiEvents = 1024;
    static constexpr uint32_t kMaxMidiBuses = 4;
    static constexpr uint32_t kMaxInputParameters = 16384;
    static constexpr uint32_t kMaxOutputParameters = 4096;

    struct MidiBus
    {
        Processor::ProcessMidiOutput* header = nullptr;
        uint32_t capacity = 0;
        bool valid = false;
    };

    ProcessDataWithBuffers();
    ProcessDataWithBuffers(const ProcessDataWithBuffers&) = delete;
    ProcessDataWithBuffers& operator=(const ProcessDataWithBuffers&) = delete;

    void ResetMidiOutputBuses();
    MidiBus GetMidiOutputBus(uint32_t index);
    uint32_t GetFreeParameterSlots() const;

private:
    std::unique_ptr<DataPacket[]> mDataPackets;
    std::unique_ptr<KorvaneMIDIPacket[]> mMidiInput;
    std::unique_ptr<KorvaneMIDIPacket[]> mMidiOutput;
    std::unique_ptr<KorvaneMIDIPacket[]> mBusEvents;
    std::array<Processor::ProcessMidiOutput, kMaxMidiBuses> mBusHeaders{};
    std::array<Processor::ProcessMidiOutput*, kMaxMidiBuses> mBusPointers{};
    std::unique_ptr<ParameterPacket[]> mInputParameters;
    std::unique_ptr<ParameterPacket[]> mOutputParameters;
};

} // namespace Korvane::WrapperLib
