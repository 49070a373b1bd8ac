// One note and one parameter packet pushed by the audio thread, 10,000
// value messages built by the item writers and handed to a port, and 10,000
// parameter changes through the output manager's send queue.
#include <benchmark/benchmark.h>

#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

namespace {

using namespace Korvane::WrapperLib;

// Stands in for a MIDI device: every operation succeeds at once, so the timings hold no driver or
// hardware cost.
class DiscardingPort final : public IMidiOutputPort
{
public:
    bool LockPort() override { return true; }
    bool UnlockPort() override { return true; }
    bool SendMessageNow(const juce::MidiMessage& m) override
    {
        // Counts only messages sent one at a time; blocks are accepted without being counted.
        bytes += m.getRawDataSize();
        return true;
    }
    bool SendBlockNow(const juce::MidiBuffer&) override { return true; }
    bool SendSoftDisconnect() override { return true; }
    bool CanSpeak() override { return true; }
    // Constant, whatever LockPort and UnlockPort were called before.
    int GetLockState() override { return 1; }
    long bytes = 0;
};

// Every port it opens discards what it is given.
struct DiscardingPorts : IMidiOutputPortFactory
{
    // Opening by identifier yields no port; only opening by number does.
    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string&) override { return nullptr; }
    // Each call makes a new port, which the caller owns.
    std::unique_ptr<IMidiOutputPort> OpenPort(int) override { return std::make_unique<DiscardingPort>(); }
    std::string GetPortBusyMessage(const std::string& name) override { return name; }
};

// The rings are emptied outside the timed part every 500 pushes.
void AudioThreadNotePush(benchmark::State& state)
{
    OutputMidiManager sender(nullptr, std::make_unique<DiscardingPorts>(), false);
    // Gives the sender an open port before the first push, so the forwarding below has somewhere
    // to send.
    sender.ExchangeOpenPort(std::make_unique<DiscardingPort>());
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sender.AddMidiNoteOnAudioMidiOutputQueue(60, 100, true, 1, 0));
        // Bounds the backlog: at most 500 notes wait between two forwards.
        if (++n == 500)
        {
            // Pausing and resuming the timer costs time itself, so it is done once per 500 pushes
            // and not around each one.
            state.PauseTiming();
            sender.MIDIForward();
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(AudioThreadNotePush);

void AudioThreadParameterPacketPush(benchmark::State& state)
{
    OutputMidiManager sender(nullptr, std::make_unique<DiscardingPorts>(), false);
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sender.AddParameterPacketOnAudioMidiOutputQueue({12, 0, 0.5f, 1}));
        if (++n == 500)
        {
            state.PauseTiming();
            // Parameter packets are emptied by their own call, where the notes above go through
            // MIDIForward. The count restarts only after the drain.
            sender.DrainParameterOutputQueue();
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(AudioThreadParameterPacketPush);

void TenThousandValueMessages(benchmark::State& state)
{
    // The writer is handed this port directly, so its byte count covers just the messages built
    // here.
    DiscardingPort port;
    OutputMidiManager manager(nullptr, std::make_unique<DiscardingPorts>(), false);
    MidiControllerAction action;
    action.mType = kActionSetValue;
    action.mVersion = 2;
    action.mItemId = 9;
    // The writer depends on the action's type and version alone, so it is looked up once and the
    // search stays out of the timing.
    const ControllerItemWriter writer = FindControllerItemWriter(action.mType, action.mVersion);
    // One iteration is 10,000 messages: a reported 1 ms means 100 ns per message. The value runs
    // from 0 to 1 in 128 steps, then starts over (i = 127 gives 1, i = 128 gives 0).
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            RunControllerItemWriter(writer, port, action, ParamValue(static_cast<float>(i % 128) / 127.0f), manager);
    // Using the total after the loop keeps the port's counting from being optimised away.
    benchmark::DoNotOptimize(port.bytes);
}
BENCHMARK(TenThousandValueMessages)->Unit(benchmark::kMillisecond);

// A controller that does not pause between messages: every change of the
// watched parameter is queued and sent at the next timer tick.
void TenThousandChangesThroughTheManager(benchmark::State& state)
{
    // Replaces only the device list, so that the midiname in the XML below matches an available
    // output without any hardware.
    struct Manager : OutputMidiManager
    {
        Manager() : OutputMidiManager(nullptr, std::make_unique<DiscardingPorts>(), false) {}
        std::vector<std::string> GetAvailableOutputDevices() const override { return {"Bench Keys"}; }
    } manager;
    Korvane::XmlDocument doc(R"(<rootnode><defaultcontroller name="Keys"/>
        <controller name="Keys" midiname="Bench Keys" sleep_between_messages="0">
          <action type="set_value" version="2" param="Cutoff" itemid="9"/></controller></rootnode>)",
                    false, "bench");
    // The resolver answers 12 for every parameter name, so "Cutoff" becomes 12, the id notified in
    // the loop.
    manager.LoadMIDIControllers(doc.mRoot, "bench.xml", [](const std::string&) { return 12; });
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
        {
            // Neighbouring notifications never carry the same value, not even from one iteration
            // to the next: the last i, 9999, gives 15/127 and the next one gives 0.
            manager.ParamChangedNotification(12, static_cast<float>(i % 128) / 127.0f, 2);
            // A tick directly after each notification, so changes do not pile up in the queue.
            manager.OnSendTimer();
        }
    }
}
BENCHMARK(TenThousandChangesThroughTheManager)->Unit(benchmark::kMillisecond);

} // namespace
