// The output MIDI manager's rings for the audio thread and its
// "OutputMidiMgr" sender thread: order and capacity, channels of forwarded
// notes, a missing port, packets that never reach the controller, port
// changes while the thread sends, and wake-ups given at any moment.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../Params/tests/LogCapture.h"
#include "CapturingMidiPort.h"
#include "testsupport/AllocationCounter.h"
#include "testsupport/WaitFor.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;
using Korvane::TestSupport::WaitFor;

namespace {

// A capturing port that the test can watch from outside after handing it to
// the sender.
// The port to hand over, and in `watch` the port itself to read what it sent
// (not a pair taken apart by a structured binding: the tests' lambdas read
// `watch`, and clang 14 does not let a lambda capture a structured binding).
std::unique_ptr<IMidiOutputPort> MakePort(CapturingMidiPort*& watch)
{
    auto port = std::make_unique<CapturingMidiPort>();
    watch = port.get();
    return port;
}

// A manager that opens no port itself; its thread runs only when asked.
class Manager : public OutputMidiManager
{
public:
    explicit Manager(bool startThread = false)
        : OutputMidiManager(nullptr, std::make_unique<NoMidiOutputPorts>(), startThread)
    {
    }
};

// A manager that records the parameter changes it is told of, or fails
// them; the sender thread runs its override, so it stops the thread first.
class PacketManager : public Manager
{
public:
    using Manager::Manager;
    ~PacketManager() override { StopSenderThread(); }
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override
    {
        ++calls;
        if (fails)
            throw std::runtime_error("handler fault");
        seen.emplace_back(static_cast<int32_t>(id), value.GetFloat(), source);
    }
    std::vector<std::tuple<int32_t, float, int32_t>> seen;
    std::atomic<int> calls{0};
    bool fails = false;
};

} // namespace

TEST(OutputMidiQueues, FiveHundredTwelveNotesQueuedBeforeTheThreadRunsGoOutInOrder)
{
    LogCapture capture;
    Manager sender;
    CapturingMidiPort* watch = nullptr;
    auto port = MakePort(watch);
    sender.ExchangeOpenPort(std::move(port));
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(sender.AddMidiNoteOnAudioMidiOutputQueue(i % 128, i / 128 + 1, true, 1, 0)) << i;
    EXPECT_FALSE(sender.AddMidiNoteOnAudioMidiOutputQueue(1, 1, true, 1, 0));
    // The audio thread only counts the refusal; the sender thread logs it.
    EXPECT_EQ(capture.Count("No more space available in the midi notes outputqueue"), 0);

    sender.StartSenderThread();
    sender.WakeSender();
    ASSERT_TRUE(WaitFor([&] { return watch->Messages().size() >= 512; }));
    EXPECT_EQ(capture.Count("No more space available in the midi notes outputqueue"), 1);
    const std::vector<MidiBytes> sent = watch->Messages();
    ASSERT_EQ(sent.size(), 512u);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(Hex(sent[static_cast<size_t>(i)]),
                  Hex({0x90, static_cast<uint8_t>(i % 128), static_cast<uint8_t>(i / 128 + 1)}))
            << i;
    // The ring has room again.
    EXPECT_TRUE(sender.AddMidiNoteOnAudioMidiOutputQueue(1, 1, true, 1, 0));
}

TEST(OutputMidiQueues, ForwardedMessagesAndTheirChannels)
{
    struct Case
    {
        const char* name;
        bool linked;
        int32_t mode;
        std::function<bool(OutputMidiManager&)> push;
        MidiBytes expected;
    };
    const std::vector<Case> cases = {
        {"parts mode uses the part", true, 2,
         [](OutputMidiManager& s) { return s.AddMidiNoteOnAudioMidiOutputQueue(60, 100, true, 2, 5); }, {0x91, 60, 100}},
        {"notes mode keeps the channel", true, 1,
         [](OutputMidiManager& s) { return s.AddMidiNoteOnAudioMidiOutputQueue(60, 100, true, 2, 5); }, {0x95, 60, 100}},
        {"parts mode while unlinked", false, 2,
         [](OutputMidiManager& s) { return s.AddMidiNoteOnAudioMidiOutputQueue(60, 0, false, 2, 5); }, {0x85, 60, 0}},
        {"bytes masked", false, 0,
         [](OutputMidiManager& s) { return s.AddMidiNoteOnAudioMidiOutputQueue(0x1C5, 0xFF, true, 1, 0x13); },
         {0x93, 0x45, 0x7F}},
        {"all notes off", false, 0, [](OutputMidiManager& s) { return s.SendAllNotesOffOnAudioMidiOutputQueue(17); },
         {0xB1, 0x7B, 0x00}},
    };
    for (const Case& c : cases)
    {
        Manager sender;
        CapturingMidiPort* watch = nullptr;
        auto port = MakePort(watch);
        sender.ExchangeOpenPort(std::move(port));
        sender.SetHardwareLinked(c.linked);
        sender.SetMidiForwardMode(c.mode);
        ASSERT_TRUE(c.push(sender)) << c.name;
        sender.MIDIForward();
        ASSERT_EQ(watch->Messages().size(), 1u) << c.name;
        EXPECT_EQ(Hex(watch->Messages()[0]), Hex(c.expected)) << c.name;
    }
}

TEST(OutputMidiQueues, WithoutAPortEveryWordIsConsumedAndLogged)
{
    LogCapture capture;
    Manager sender;
    for (int i = 0; i < 3; ++i)
        sender.AddMidiNoteOnAudioMidiOutputQueue(60 + i, 1, true, 1, 0);
    sender.MIDIForward();
    EXPECT_EQ(capture.Count("Cannot send midi message. Output port seems closed."), 3);
    CapturingMidiPort* watch = nullptr;
    auto port = MakePort(watch);
    sender.ExchangeOpenPort(std::move(port));
    sender.MIDIForward();
    EXPECT_TRUE(watch->Messages().empty());
}

TEST(OutputMidiQueues, ParameterPacketsReachTheHandlerWithTheSilentSourceAndNeverThePort)
{
    PacketManager sender;
    const auto& seen = sender.seen;
    CapturingMidiPort* watch = nullptr;
    auto port = MakePort(watch);
    sender.ExchangeOpenPort(std::move(port));
    EXPECT_FALSE(sender.DrainParameterOutputQueue());
    ASSERT_TRUE(sender.AddParameterPacketOnAudioMidiOutputQueue({700, 0, 0.25f, 3}));
    ASSERT_TRUE(sender.AddParameterPacketOnAudioMidiOutputQueue({701, 0, 1.0f, 0}));
    EXPECT_TRUE(sender.DrainParameterOutputQueue());
    sender.MIDIForward();
    EXPECT_EQ(seen, (std::vector<std::tuple<int32_t, float, int32_t>>{{700, 0.25f, 6}, {701, 1.0f, 6}}));
    EXPECT_TRUE(watch->Messages().empty());
    for (int i = 0; i < 512; ++i)
        sender.AddParameterPacketOnAudioMidiOutputQueue({1, 0, 0.0f, 0});
    LogCapture capture;
    EXPECT_FALSE(sender.AddParameterPacketOnAudioMidiOutputQueue({1, 0, 0.0f, 0}));
    EXPECT_FALSE(sender.AddParameterPacketOnAudioMidiOutputQueue({1, 0, 0.0f, 0}));
    EXPECT_FALSE(capture.Contains("No more space available in the parameter outputqueue"));
    EXPECT_TRUE(sender.DrainParameterOutputQueue());
    EXPECT_TRUE(capture.Contains("No more space available in the parameter outputqueue (2 times)"));
}

namespace {
// Records a fault when a send reaches it after it was handed back.
class RetirablePort final : public CapturingMidiPort
{
public:
    explicit RetirablePort(std::atomic<int>& faults) : mFaults(faults) {}
    bool SendMessageNow(const juce::MidiMessage& m) override
    {
        // A send takes a while: a port handed back during it is a fault too.
        if (retired.load())
            ++mFaults;
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        if (retired.load())
            ++mFaults;
        return CapturingMidiPort::SendMessageNow(m);
    }
    std::atomic<bool> retired{false};

private:
    std::atomic<int>& mFaults;
};
} // namespace

TEST(OutputMidiQueues, APortHandedBackIsNeverUsedAgainAndTheProducerNeverWaits)
{
    std::atomic<int> faults{0};
    std::vector<std::unique_ptr<IMidiOutputPort>> retired;
    Manager sender(true);
    sender.ExchangeOpenPort(std::make_unique<RetirablePort>(faults));

    std::atomic<bool> stop{false};
    std::atomic<long> pushed{0};
    std::atomic<long> allocations{-1};
    std::thread audio([&] {
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        while (!stop.load())
        {
            if (sender.AddMidiNoteOnAudioMidiOutputQueue(60, 90, true, 1, 0))
                ++pushed;
            sender.WakeSender();
            std::this_thread::yield();
        }
        allocations = Korvane::TestSupport::CountedAllocations() - before;
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
    });
    for (int i = 0; i < 300; ++i)
    {
        std::unique_ptr<IMidiOutputPort> old = sender.ExchangeOpenPort(std::make_unique<RetirablePort>(faults));
        static_cast<RetirablePort*>(old.get())->retired = true;
        retired.push_back(std::move(old));
        std::this_thread::yield();
    }
    WaitFor([&] { return pushed.load() > 1000; });
    stop = true;
    audio.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(pushed.load(), 0);
}

TEST(OutputMidiQueues, NoWakeUpIsLostWhateverMomentItComes)
{
    Manager sender(true);
    CapturingMidiPort* watch = nullptr;
    auto port = MakePort(watch);
    sender.ExchangeOpenPort(std::move(port));
    // Each round waits until the previous note is out, so every wake-up comes
    // while the thread is about to sleep or asleep.
    for (size_t round = 1; round <= 2000; ++round)
    {
        ASSERT_TRUE(sender.AddMidiNoteOnAudioMidiOutputQueue(static_cast<int32_t>(round % 128), 1, true, 1, 0));
        sender.WakeSender();
        ASSERT_TRUE(WaitFor([&] { return watch->Messages().size() >= round; }, std::chrono::milliseconds(20000),
                            std::chrono::milliseconds(0)))
            << "note " << round << " stayed queued";
    }
}

TEST(OutputMidiQueues, AFailingHandlerIsLoggedAndTheThreadGoesOn)
{
    LogCapture capture;
    PacketManager sender(true);
    sender.fails = true;
    const std::atomic<int>& calls = sender.calls;
    CapturingMidiPort* watch = nullptr;
    auto port = MakePort(watch);
    sender.ExchangeOpenPort(std::move(port));
    sender.AddParameterPacketOnAudioMidiOutputQueue({1, 0, 0.5f, 0});
    sender.WakeSender();
    ASSERT_TRUE(WaitFor([&] { return calls.load() == 1; }));
    sender.AddMidiNoteOnAudioMidiOutputQueue(64, 2, true, 1, 0);
    sender.WakeSender();
    ASSERT_TRUE(WaitFor([&] { return watch->Messages().size() == 1; }));
    sender.StopSenderThread();
    EXPECT_TRUE(capture.Contains("OutputMidiManager::WaitAndSendQueueDataToOutput working quit unexpectedly"));
}
