// One note and one parameter packet pushed by the audio thread, and 10,000
// value messages built by the item writers and handed to a port.
#include <benchmark/benchmark.h>

#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/OutputMidiSender.h"

namespace {

using namespace Korvane::WrapperLib;

class DiscardingPort final : public IMidiOutputPort
{
public:
    bool LockPort() override { return true; }
    bool UnlockPort() override { return true; }
    bool SendMessageNow(const juce::MidiMessage& m) override
    {
        bytes += m.getRawDataSize();
        return true;
    }
    bool SendBlockNow(const juce::MidiBuffer&) override { return true; }
    bool SendSoftDisconnect() override { return true; }
    bool CanSpeak() override { return true; }
    int GetLockState() override { return 1; }
    long bytes = 0;
};

// The rings are emptied outside the timed part every 500 pushes.
void AudioThreadNotePush(benchmark::State& state)
{
    OutputMidiSender sender({}, false);
    sender.ReplacePort(std::make_unique<DiscardingPort>());
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sender.AddMidiNoteOnAudioMidiOutputQueue(60, 100, true, 1, 0));
        if (++n == 500)
        {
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
    OutputMidiSender sender({}, false);
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sender.AddParameterPacketOnAudioMidiOutputQueue({12, 0, 0.5f, 1}));
        if (++n == 500)
        {
            state.PauseTiming();
            sender.DrainParameterOutputQueue();
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(AudioThreadParameterPacketPush);

void TenThousandValueMessages(benchmark::State& state)
{
    DiscardingPort port;
    MidiControllerDesc controller;
    MidiControllerAction action;
    action.mType = kActionSetValue;
    action.mVersion = 2;
    action.mItemId = 9;
    const ControllerItemWriter writer = FindControllerItemWriter(action.mType, action.mVersion);
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            RunControllerItemWriter(writer, port, action, ParamValue(static_cast<float>(i % 128) / 127.0f), controller);
    benchmark::DoNotOptimize(port.bytes);
}
BENCHMARK(TenThousandValueMessages)->Unit(benchmark::kMillisecond);

} // namespace
