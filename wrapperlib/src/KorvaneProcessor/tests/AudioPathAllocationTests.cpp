// The audio path allocates nothing: a global operator new that counts the
// allocations made while the current thread is marked as the audio thread,
// around a run of blocks with automation, MIDI controllers through their
// assignments (with hook takeover and NRPN messages, while another thread
// keeps replacing the assignments as the message thread does), MIDI, engine
// feedback, engine data messages, engine-listener reads and the starts of
// offline renders, and the notes forwarded to a MIDI controller while the
// hardware is linked; some of them after the logger was retired, as the last
// instance's release leaves it, when no log statement may make a new one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "FakeEngine.h"
#include "HostFakes.h"
#include "wrapperlib/KorvaneProcessor/MultiProcessorHandler.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsMixer.h"
#include "wrapperlib/Midi/MidiAssignmentTable.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "../../Midi/tests/CapturingMidiPort.h"
#include "basictools/Log.h"

namespace {
thread_local bool tCounting = false;
std::atomic<uint64_t> gAllocations{0};
} // namespace

// The counting replacements below pair malloc with free on purpose; GCC
// cannot see that the replaced new and delete belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace Korvane::WrapperLib {
namespace {

using namespace Testing;

// An engine that also returns a data message and a note every block.
class TalkativeEngine : public FakeEngine
{
public:
    using FakeEngine::FakeEngine;
    bool GetOutputDataPackets(DataPacket** packets, std::int32_t* count) override
    {
        mPacket = DataPacket{3, sizeof mBytes, mBytes};
        *packets = &mPacket;
        *count = 1;
        return true;
    }
    bool PushMidiEvent(const KorvaneMIDIPacket*) override { return true; }
    bool SetParameter(std::uint32_t, float) override { return true; }
    bool Process(KorvaneProcessData* data) override
    {
        for (uint32_t c = 0; c < data->audio.numOutputs; ++c)
            for (uint32_t i = 0; i < data->audio.numFrames; ++i)
                data->audio.outputs[c][i] = 0.0f;
        return true;
    }

private:
    DataPacket mPacket{};
    uint8_t mBytes[64]{};
};

class TalkativeFactory : public IProcessorFactory
{
public:
    explicit TalkativeFactory(FakeEngine::Config c) : mConfig(std::move(c)) { std::strcpy(mNameText, "Talk"); }
    std::int32_t GetInterfaceVersion() override { return 9; }
    IProcessor* CreateProcessor() override { return new TalkativeEngine(mConfig); }

private:
    FakeEngine::Config mConfig;
};

TEST(AudioPath, BlocksWithAutomationMidiAndFeedbackAllocateNothing)
{
    FakeEngine::Config config;
    config.names = EngineNames();
    config.inputs = 0;
    config.blockSize = 32;
    config.outputPackets = 6;  // feedback every engine block
    config.dataSizes = {0, 0, 0, 16, 0, 0};
    TalkativeFactory factory(config);
    ProcessorsManager manager;
    ProcessorHandler* handler = InstallSlotZero(manager, factory);
    ASSERT_NE(handler, nullptr);
    manager.GetEngineListeners().Rebuild(0, 0, 66, *handler);  // engine values read every 30 ms
    ProcessDataManager pdm(false);
    size_t delivered = 0;
    pdm.Bind(&manager, {}, [&](uint32_t, float) { ++delivered; }, [&](uint32_t, const void*, uint32_t) { ++delivered; });
    // The notes also go to the output manager of a controller that forwards
    // them. Its thread is not running: the rings fill up, the later pushes
    // are refused, and the test empties them at the end (the thread would
    // make the retired logger again).
    OutputMidiManager output(nullptr, std::make_unique<Testing::NoMidiOutputPorts>(), false);
    auto owned = std::make_unique<CapturingMidiPort>();
    CapturingMidiPort* port = owned.get();
    output.ExchangeOpenPort(std::move(owned));
    output.SetHardwareLinked(true);
    output.SetMidiForwardMode(1);
    pdm.SetMidiOutput(&output);
    ProcessorsMixer mixer(manager, pdm);
    mixer.SetSampleRate(48000.0f, std::nullopt);
    mixer.SetActive(true);
    mixer.SetLoadParamId(-1);
    pdm.ResizeFeedbackStreams(0, 0, 48000.0f);
    SlotTransitionState state;

    HostBlock block(64);
    Changes changes;
    // Controllers: one absolute and one relative assignment, one unassigned.
    MidiAssignmentTable assignments;
    assignments.Store(74, 0, {static_cast<int32_t>(kCutoff), 0, 127, 0, false});
    assignments.Store(71, 2, {static_cast<int32_t>(kReso), 10, 100, 0, true});
    assignments.Store(75, 0, {static_cast<int32_t>(kCutoff), 0, 127, 1, false});  // hook
    // The NRPN that the controllers 99, 98, 6 and 38 below complete.
    auto nrpn = [](int32_t paramId) {
        std::vector<MidiRpnSnapshot::Entry> entries{{51u * 128u + 51u, true, paramId, 0.0f, 1.0f}};
        return std::make_unique<const MidiRpnSnapshot>(std::move(entries));
    };
    assignments.PublishRpn(nrpn(static_cast<int32_t>(kReso)));
    pdm.SetMidiAssignments(&assignments);
    for (uint32_t id : std::initializer_list<uint32_t>{kCutoff, kReso, kLinked, HelperId(74, 0), HelperId(71, 2),
                                                      HelperId(1, 0), HelperId(75, 0), HelperId(99, 0),
                                                      HelperId(98, 0), HelperId(6, 0), HelperId(38, 0)})
        for (int32 k = 0; k < 4; ++k)
            changes.Add(id, k * 16, 0.1 * (k + 1));
    Events events;
    events.NoteOn(5, 60, 0.8f);
    events.NoteOff(40, 60);
    Events hostOut;
    block.data.inputParameterChanges = &changes;
    block.data.inputEvents = &events;
    block.data.outputEvents = &hostOut;

    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66);
    uint64_t allocations = 0;
    // The message thread's edits, all the while.
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int n = 0; !stop.load(); ++n)
        {
            assignments.PublishRpn(nrpn(static_cast<int32_t>(n % 2 == 0 ? kReso : kCutoff)));
            assignments.Store(75, 0, {static_cast<int32_t>(n % 2 == 0 ? kCutoff : kReso), 0, 127, 1 + n % 2, false});
            if (n % 50 == 0)
                assignments.RequestTakeoverReset();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        hostOut.events.clear();
        if (i % 10 == 0)
            pdm.PushValue(kReso, ParamValue(0.3f), set.GetDescriptor(kReso));  // controller values
        // Now and then the host turns offline: a render starts.
        block.data.processMode = (i / 100) % 2 == 1 ? Steinberg::Vst::kOffline : Steinberg::Vst::kRealtime;
        const bool retired = (i / 50) % 2 == 1;
        if (retired)
            CLog::Destroy();
        else
            (void)CLog::GetInstance();
        tCounting = true;
        const uint64_t before = gAllocations.load();
        ASSERT_TRUE(mixer.Process(block.data, state));
        allocations += gAllocations.load() - before;
        tCounting = false;
        if (retired)
        {
            ASSERT_FALSE(CLog::Exists()) << "block " << i;
        }
        if (i % 15 == 0)
        {
            pdm.OnTimer();  // the message thread drains and publishes now and then
            manager.GetEngineListeners().Publish([&](uint32_t, const ParamValue&) { ++delivered; });
        }
    }
    stop = true;
    editor.join();
    EXPECT_EQ(allocations, 0u);
    assignments.FreeRetired();
    EXPECT_EQ(assignments.RetiredCount(), 0u);
    // The hook itself counts.
    tCounting = true;
    const uint64_t before = gAllocations.load();
    auto probe = std::make_unique<int>(1);
    const uint64_t counted = gAllocations.load() - before;
    tCounting = false;
    EXPECT_EQ(counted, 1u);
    EXPECT_GT(delivered, 0u);
    output.MIDIForward();
    EXPECT_EQ(port->Messages().size(), OutputMidiManager::kQueueCapacity);
}

// An engine swap hands the shared pre-processor to the new engine on the
// audio thread: the values that the inactive engine kept back while it was
// prepared, and those that automation brought meanwhile, go over without an
// allocation.
TEST(AudioPath, PreProcessorHandoverAtAnEngineSwapAllocatesNothing)
{
    FakeEngine::Config preConfig;
    preConfig.names = {"PresetLoading", "P1", "P2"};
    ProcessorFactories factories;
    factories.processor = std::make_unique<FakeFactory>(FakeEngine::Config{});  // A, B, C
    factories.preProcessor = std::make_unique<FakeFactory>(preConfig);
    std::unique_ptr<PreProcessorHandler> shared;
    auto running = CreateProcessorHandler("x", 66, factories, shared);
    ASSERT_TRUE(running->Initialize(false));
    auto prepared = CreateProcessorHandler("x", 66, factories, shared);
    ASSERT_TRUE(prepared->Initialize(false));
    ASSERT_FALSE(prepared->IsPreProcessorActive());
    FakeEngine* pre = static_cast<FakeFactory*>(factories.preProcessor.get())->last;
    ASSERT_NE(pre, nullptr);
    // The fake records what it is sent: room for the handover's few values.
    for (int i = 0; i < 300; ++i)
        running->SendParameterPacket(ParameterPacket{4, 0, 0.0f});

    tCounting = true;
    const uint64_t before = gAllocations.load();
    // Pre-processor ids follow the main engine's three parameters.
    for (int i = 0; i < 50; ++i)
    {
        prepared->SendParameterPacket(ParameterPacket{4, 0, 0.01f * static_cast<float>(i)});
        prepared->SendParameterPacket(ParameterPacket{5, 0, 0.7f});
    }
    running->SetPreProcessorActive(false);
    prepared->SetPreProcessorActive(true);
    const uint64_t counted = gAllocations.load() - before;
    tCounting = false;
    EXPECT_EQ(counted, 0u);
    float v = 0.0f;
    ASSERT_TRUE(pre->GetParameter(1, &v));
    EXPECT_FLOAT_EQ(v, 0.49f);  // the newest value of each id
    ASSERT_TRUE(pre->GetParameter(2, &v));
    EXPECT_FLOAT_EQ(v, 0.7f);
    EXPECT_EQ(static_cast<MultiProcessorHandler*>(prepared.get())->GetPendingValueCount(), 0u);
    EXPECT_FALSE(running->IsPreProcessorActive());
}

} // namespace
} // namespace Korvane::WrapperLib
