/*
 * Allocates the arrays behind a process record once, in the constructor, and points the record's
 * fields at them, so later blocks only change counts and contents. ResetMidiOutputBuses empties
 * the buses in use before a block is filled, and GetMidiOutputBus hands out a bus together with
 * its capacity.
 */
#include "wrapperlib/KorvaneProcessor/ProcessDataWithBuffers.h"

#include <algorithm>
#include <cstring>

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"

namespace Korvane::WrapperLib {

ProcessDataWithBuffers::ProcessDataWithBuffers()
{
    // Clears just the base record, not the members declared in this class. It has to come first,
    // because it would wipe the pointers set further down.
    std::memset(static_cast<KorvaneProcessData*>(this), 0, sizeof(KorvaneProcessData));
    transport.sampleRate = 44100.0f;
    transport.tempo = 120.0f;
    transportV3.transport.sampleRate = 44100.0f;
    transportV3.transport.tempo = 120.0f;

    mDataPackets.reset(new DataPacket[kMaxDataPackets]);
    for (uint32_t i = 0; i < kMaxDataPackets; ++i)
        mDataPackets[i] = DataPacket{-1, 0, nullptr};
    mMidiInput.reset(new KorvaneMIDIPacket[kMaxMidiEvents]());
    mMidiOutput.reset(new KorvaneMIDIPacket[kMaxMidiEvents]());
    // One allocation serves all the buses in runs of kMaxMidiEvents: bus 2 starts at event 2 *
    // 1024 = 2048.
    mBusEvents.reset(new KorvaneMIDIPacket[kMaxMidiBuses * kMaxMidiEvents]());
    for (uint32_t b = 0; b < kMaxMidiBuses; ++b)
    {
        mBusHeaders[b].count = 0;
        mBusHeaders[b].events = mBusEvents.get() + b * kMaxMidiEvents;
        mBusPointers[b] = &mBusHeaders[b];
    }
    mInputParameters.reset(new ParameterPacket[kMaxInputParameters]);
    for (uint32_t i = 0; i < kMaxInputParameters; ++i)
        mInputParameters[i] = ParameterPacket{-1, 0, 0.0f};
    mOutputParameters.reset(new ParameterPacket[kMaxOutputParameters]);
    for (uint32_t i = 0; i < kMaxOutputParameters; ++i)
        mOutputParameters[i] = ParameterPacket{-1, 0, 0.0f};

    dataInput.packets = mDataPackets.get();
    midiInput.events = mMidiInput.get();
    midiOutput.events = mMidiOutput.get();
    midiOutputBuses.buses = mBusPointers.data();
    // While this count is 0, GetMidiOutputBus refuses any index.
    midiOutputBuses.count = 0;
    parameterInput.packets = mInputParameters.get();
    parameterOutput.packets = mOutputParameters.get();
}

void ProcessDataWithBuffers::ResetMidiOutputBuses()
{
    midiOutput.count = 0;
    // Runs on the audio thread: counted here, written by the message thread.
    if (midiOutputBuses.count > kMaxMidiBuses)
        AudioThreadReport::Instance().CountWith(AudioThreadReport::kTooManyMidiBuses, midiOutputBuses.count);
    // The record's count can exceed the headers held here: a count of 6 resets 4 of them.
    const uint32_t n = std::min<uint32_t>(midiOutputBuses.count, kMaxMidiBuses);
    for (uint32_t b = 0; b < n; ++b)
        mBusHeaders[b].count = 0;
}

ProcessDataWithBuffers::MidiBus ProcessDataWithBuffers::GetMidiOutputBus(uint32_t index)
{
    // Both tests are needed, since the count itself is not clamped.
    if (index < midiOutputBuses.count && index < kMaxMidiBuses)
        return MidiBus{&mBusHeaders[index], kMaxMidiEvents, true};
    AudioThreadReport::Instance().Count(AudioThreadReport::kUnknownMidiBus);
    return MidiBus{};
}

uint32_t ProcessDataWithBuffers::GetFreeParameterSlots() const
{
    // Testing first keeps the unsigned subtraction from wrapping: 16380 packets leave 4 slots,
    // 16384 or more leave 0.
    return parameterInput.count >= kMaxInputParameters ? 0 : kMaxInputParameters - parameterInput.count;
}

} // namespace Korvane::WrapperLib
