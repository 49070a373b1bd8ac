#pragma once
// The queues and per-block records between the controller and the audio
// thread. This first form carries what a block needs to reach the main
// engine: the host's MIDI events as engine packets, the transport and the
// engine's feedback channels; and it runs the message-thread timer that
// writes what the audio thread counted.
#include <atomic>
#include <cstdint>
#include <functional>

#include "KorvaneProcessor/ProcessDataWithBuffers.h"
#include "KorvaneProcessor/SpscRing.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParamValue.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"

namespace Korvane::WrapperLib {

class ProcessorsManager;
class ProcessorHandler;

class ProcessDataManager
{
public:
    ProcessDataManager();
    virtual ~ProcessDataManager();
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    // Must be called once; starts the 20 ms message-thread timer, which also
    // calls `tick` (the controller's per-tick work).
    // `deliver` receives, on the message thread, the engine's parameter
    // feedback as (slot-qualified parameter id, normalized value).
    using Deliver = std::function<void(uint32_t id, float value)>;
    void SetUp(ProcessorsManager* manager, std::function<void()> tick = {}, Deliver deliver = {});

    // Audio thread: the engine's output parameter packets of a block; false
    // when the output queue refused one (the rest of the block is dropped).
    bool AddParameterPacketsOnOutputQueue(const Processor::ProcessParameterOutput& packets);

    // Message thread: a value for the main slot's engine. While the host is
    // not processing it goes to the engine at once; otherwise it is queued
    // for the next block. False when the engine refused it or the queue is
    // full.
    bool PushValue(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor);
    // Audio thread: set at every block, read by PushValue.
    void MarkProcessing() { mProcessHeartbeat.store(true, std::memory_order_relaxed); }
    void ClearProcessing() { mProcessHeartbeat.store(false, std::memory_order_relaxed); }

    // Audio thread: fills `record` for one host block of slot 0's engine
    // (no allocation). Returns false when the block cannot be built.
    bool BuildBlock(Steinberg::Vst::ProcessData& data, ProcessorHandler& handler, ProcessDataWithBuffers& record);

    // Converts one host event into an engine MIDI packet; false when the
    // event carries no MIDI for the engine.
    static bool ConvertEvent(const Steinberg::Vst::Event& e, KorvaneMIDIPacket& out);

    // Message thread: writes what the audio thread counted.
    void OnTimer();

private:
    struct QueuedValue
    {
        int32_t engineId = -1;
        float value = 0.0f;
    };
    // Host automation of the block as engine packets, sample-accurate.
    void AddHostAutomation(Steinberg::Vst::ProcessData& data, ProcessorHandler& handler, ProcessDataWithBuffers& r);

    struct Timer;
    Timer* mTimer = nullptr;
    ProcessorsManager* mManager = nullptr;
    std::function<void()> mTick;
    Deliver mDeliver;
    SpscRing<ParameterPacket> mParamOutputQueue{4096};
    std::atomic<bool> mParamOutputOverflow{false};
    bool mSetUp = false;
    std::atomic<bool> mProcessHeartbeat{false};
    SpscRing<QueuedValue> mParamInputQueue{16384};
};

} // namespace Korvane::WrapperLib
