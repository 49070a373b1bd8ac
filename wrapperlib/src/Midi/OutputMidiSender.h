#pragma once
// The output side that the audio thread feeds: two lock-free rings (parameter
// packets and MIDI note words), the "OutputMidiMgr" thread that empties them,
// and the current output port, which the thread, the item writers and a port
// change share under one spin flag.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "wrapperlib/Midi/MidiOutputPort.h"
#include "wrapperlib/Midi/OutputMidiRing.h"

namespace Korvane::WrapperLib {

struct OutputParameterPacket
{
    int32_t paramId = 0;
    int32_t reserved = 0;
    float value = 0.0f;
    int32_t extra = 0;  // channel of a note, note number of an aftertouch
};

class OutputMidiSender
{
public:
    static constexpr size_t kQueueCapacity = 512;
    // The change source of the packets the thread hands on: one that leads to
    // no output.
    static constexpr int32_t kAudioPacketSource = 6;

    // Receives every parameter packet on the sender thread (id, value, source).
    using PacketHandler = std::function<void(int32_t, float, int32_t)>;

    // Starts the thread unless startThread is false (the owner starts it
    // once constructed, or a test drives the rings itself).
    explicit OutputMidiSender(PacketHandler handler = {}, bool startThread = true);
    ~OutputMidiSender();
    OutputMidiSender(const OutputMidiSender&) = delete;
    OutputMidiSender& operator=(const OutputMidiSender&) = delete;

    // --- audio thread: no lock, no allocation, a log line only when full ---
    bool AddParameterPacketOnAudioMidiOutputQueue(const OutputParameterPacket& packet) noexcept;
    bool AddMidiNoteOnAudioMidiOutputQueue(int32_t note, int32_t velocity, bool isOn, int32_t part,
                                           int32_t channel) noexcept;
    bool SendAllNotesOffOnAudioMidiOutputQueue(int32_t channel) noexcept;
    // Wakes the sender after pushes; never blocks and never loses a wake-up.
    void WakeSender() noexcept;

    void SetHardwareLinked(bool linked) noexcept { mHardwareLinked.store(linked, std::memory_order_relaxed); }
    bool IsHardwareLinked() const noexcept { return mHardwareLinked.load(std::memory_order_relaxed); }
    void SetMidiForwardMode(int32_t mode) noexcept { mMidiForwardMode.store(mode, std::memory_order_relaxed); }
    int32_t GetMidiForwardMode() const noexcept { return mMidiForwardMode.load(std::memory_order_relaxed); }

    // --- the port ---
    // Puts a new port in place (null: none) and hands the old one back. No
    // send is using the old port once this returns.
    std::unique_ptr<IMidiOutputPort> ReplacePort(std::unique_ptr<IMidiOutputPort> port);
    bool HasPort();
    // Runs fn with the port (null when none) while no other send can use it.
    void WithPort(const std::function<void(IMidiOutputPort*)>& fn);

    // --- sender thread ---
    bool DrainParameterOutputQueue();
    void MIDIForward();
    // Logs the pushes the full rings refused since the last report.
    void ReportDrops();
    // The thread's body: waits for a wake-up, then empties both rings.
    void WaitAndSendQueueDataToOutput();
    // The same loop with the owner's work in place of the two drains: named
    // "OutputMidiMgr", it runs the work at every wake-up (an exception is
    // logged and the loop goes on) and once more for the stop's wake-up.
    void WaitAndRun(const std::function<void()>& work);

    // Starts the thread on its own body, or on the owner's (which runs
    // WaitAndRun with its work).
    void StartThread(std::function<void()> body = {});
    // Stops and joins the thread (also done by the destructor).
    void StopThread();

private:
    class PortGuard
    {
    public:
        explicit PortGuard(std::atomic<uint32_t>& flag) noexcept;
        ~PortGuard();

    private:
        std::atomic<uint32_t>& mFlag;
    };

    PacketHandler mHandler;
    OutputMidiRing<OutputParameterPacket, kQueueCapacity> mParameterOutputQueue;
    OutputMidiRing<uint32_t, kQueueCapacity> mMidiNotesOutputQueue;
    std::atomic<bool> mHardwareLinked{false};
    std::atomic<int32_t> mMidiForwardMode{0};
    std::atomic<bool> mQuit{false};
    // The wake-up word: the thread sleeps on it only while it is 0, so a
    // wake-up given between its check and its sleep is never lost.
    std::atomic<uint32_t> mWake{0};
    std::atomic<uint32_t> mPortLock{0};
    // Pushes refused for a full ring, counted on the audio thread and
    // reported by the sender thread (the audio thread never logs).
    std::atomic<uint32_t> mDroppedPackets{0};
    std::atomic<uint32_t> mDroppedNotes{0};
    std::unique_ptr<IMidiOutputPort> mPort;
    std::thread mThread;
};

} // namespace Korvane::WrapperLib
