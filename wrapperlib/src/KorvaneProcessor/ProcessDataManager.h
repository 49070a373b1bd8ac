#pragma once
// The queues and per-block records between the controller and the audio
// thread. This first form carries what a block needs to reach the main
// engine: the host's MIDI events as engine packets, the transport and the
// engine's feedback channels; and it runs the message-thread timer that
// writes what the audio thread counted.
#include <cstdint>

#include "KorvaneProcessor/ProcessDataWithBuffers.h"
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

    // Must be called once; starts the 20 ms message-thread timer.
    void SetUp(ProcessorsManager* manager);

    // Audio thread: fills `record` for one host block of slot 0's engine
    // (no allocation). Returns false when the block cannot be built.
    bool BuildBlock(Steinberg::Vst::ProcessData& data, ProcessorHandler& handler, ProcessDataWithBuffers& record);

    // Converts one host event into an engine MIDI packet; false when the
    // event carries no MIDI for the engine.
    static bool ConvertEvent(const Steinberg::Vst::Event& e, KorvaneMIDIPacket& out);

    // Message thread: writes what the audio thread counted.
    void OnTimer();

private:
    struct Timer;
    Timer* mTimer = nullptr;
    ProcessorsManager* mManager = nullptr;
    bool mSetUp = false;
};

} // namespace Korvane::WrapperLib
