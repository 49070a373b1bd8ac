/*
 * Carries parameter packets and packed note words from the audio thread to a handler and to the
 * MIDI output port. The producers push into two rings and count refusals; WakeSender then sets a
 * wake word that the sender thread sleeps on. Each wake-up drains the parameter ring first, then
 * the note ring, both until empty, so several wake-ups may merge into one pass. The port is
 * touched only under the spin flag. Each ring takes one producer and one consumer at a time.
 */
#include "wrapperlib/Midi/OutputMidiSender.h"

#include <exception>
#include <string>
#include <utility>

#include "basictools/Log.h"
#include "basictools/SystemTools.h"

namespace Korvane::WrapperLib {

OutputMidiSender::PortGuard::PortGuard(std::atomic<uint32_t>& flag) noexcept : mFlag(flag)
{
    // The flag is not recursive: a function run by WithPort that calls HasPort, ReplacePort or
    // WithPort on the same object would spin forever.
    while (mFlag.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

OutputMidiSender::PortGuard::~PortGuard() { mFlag.store(0, std::memory_order_release); }

OutputMidiSender::OutputMidiSender(PacketHandler handler, bool startThread) : mHandler(std::move(handler))
{
    if (startThread)
        StartThread();
}

OutputMidiSender::~OutputMidiSender() { StopThread(); }

void OutputMidiSender::StartThread(std::function<void()> body)
{
    if (mThread.joinable())
        return;
    // Cleared so that a thread started after an earlier StopThread does not leave after its first
    // pass.
    mQuit.store(false);
    if (!body)
        body = [this] { WaitAndSendQueueDataToOutput(); };
    mThread = std::thread(std::move(body));
}

void OutputMidiSender::StopThread()
{
    if (!mThread.joinable())
        return;
    // The quit flag is set before the wake word. In the other order the thread could consume the
    // wake-up, still read false and sleep again, and the join would never return.
    mQuit.store(true);
    mWake.store(1, std::memory_order_release);
    mWake.notify_one();
    mThread.join();
}

bool OutputMidiSender::AddParameterPacketOnAudioMidiOutputQueue(const OutputParameterPacket& packet) noexcept
{
    if (mParameterOutputQueue.Push(packet))
        return true;
    mDroppedPackets.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool OutputMidiSender::AddMidiNoteOnAudioMidiOutputQueue(int32_t note, int32_t velocity, bool isOn, int32_t part,
                                                         int32_t channel) noexcept
{
    const bool perPart = IsHardwareLinked() && GetMidiForwardMode() == 2;
    // Parts count from 1 and channels from 0, so part 3 goes out on channel 2. The mask keeps the
    // result within 0 to 15.
    const uint32_t ch = static_cast<uint32_t>(perPart ? part - 1 : channel) & 0x0F;
    // Status sits in the low byte, then note, then velocity: note 60 on at velocity 100 on channel
    // 2 gives 0x643C92.
    const uint32_t word = ((isOn ? 0x90u : 0x80u) + ch) | ((static_cast<uint32_t>(note) & 0x7F) << 8) |
                          ((static_cast<uint32_t>(velocity) & 0x7F) << 16);
    if (mMidiNotesOutputQueue.Push(word))
        return true;
    mDroppedNotes.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool OutputMidiSender::SendAllNotesOffOnAudioMidiOutputQueue(int32_t channel) noexcept
{
    // Control change 123 with value 0; channel 2 gives 0x7BB2.
    const uint32_t word = (0xB0u + (static_cast<uint32_t>(channel) & 0x0F)) | (0x7Bu << 8);
    if (mMidiNotesOutputQueue.Push(word))
        return true;
    mDroppedNotes.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void OutputMidiSender::WakeSender() noexcept
{
    mWake.store(1, std::memory_order_release);
    mWake.notify_one();
}

std::unique_ptr<IMidiOutputPort> OutputMidiSender::ReplacePort(std::unique_ptr<IMidiOutputPort> port)
{
    PortGuard guard(mPortLock);
    // After the swap the parameter holds the old port, so the caller destroys it once the flag is
    // free.
    mPort.swap(port);
    return port;
}

bool OutputMidiSender::HasPort()
{
    PortGuard guard(mPortLock);
    return mPort != nullptr;
}

void OutputMidiSender::WithPort(const std::function<void(IMidiOutputPort*)>& fn)
{
    PortGuard guard(mPortLock);
    fn(mPort.get());
}

void OutputMidiSender::ReportDrops()
{
    // One line per batch of refusals, with their number when there were more.
    const auto report = [](std::atomic<uint32_t>& dropped, const char* text) {
        // Reading and zeroing in one step keeps a refusal counted meanwhile for the next report.
        const uint32_t n = dropped.exchange(0, std::memory_order_relaxed);
        if (n == 1)
            LogError("parameters", text);
        else if (n > 1)
            LogError("parameters", std::string(text) + " (" + std::to_string(n) + " times)");
    };
    report(mDroppedPackets, "No more space available in the parameter outputqueue");
    report(mDroppedNotes, "No more space available in the midi notes outputqueue");
}

bool OutputMidiSender::DrainParameterOutputQueue()
{
    ReportDrops();
    bool any = false;
    OutputParameterPacket packet;
    while (mParameterOutputQueue.Pop(packet))
    {
        any = true;
        // Without a handler the packets are still consumed and the result is still true.
        if (mHandler)
            mHandler(packet.paramId, packet.value, kAudioPacketSource);
    }
    return any;
}

void OutputMidiSender::MIDIForward()
{
    ReportDrops();
    uint32_t word = 0;
    while (mMidiNotesOutputQueue.Pop(word))
    {
        // Taken anew for each word, so a port change can come between two notes. Words popped
        // while there is no port are discarded, not kept for the next one.
        PortGuard guard(mPortLock);
        if (mPort == nullptr)
        {
            LogError("midi", "Cannot send midi message. Output port seems closed.");
            continue;
        }
        const juce::MidiMessage message(static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0x7F),
                                        static_cast<int>((word >> 16) & 0x7F), 0.0);
        CLog& log = CLog::GetInstance();
        if (log.IsEnabled("midi", kLogDebug))
            log.Write("midi", kLogDebug, "[MIDIForward] Send " + message.getDescription().toStdString());
        mPort->SendMessageLogged(message);
    }
}

void OutputMidiSender::WaitAndSendQueueDataToOutput()
{
    WaitAndRun([this] {
        DrainParameterOutputQueue();
        MIDIForward();
    });
}

void OutputMidiSender::WaitAndRun(const std::function<void()>& work)
{
    try
    {
        SetCurrentThreadName("OutputMidiMgr");
    }
    catch (...)
    {
    }
    for (;;)
    {
        mWake.wait(0, std::memory_order_acquire);
        // Cleared before the work: a push and wake-up arriving during the drains sets it again and
        // causes another pass.
        mWake.exchange(0, std::memory_order_acq_rel);
        // The stop's own wake-up still empties the rings: what was queued
        // before the stop (an all-notes-off) goes out on the port, which is
        // released only once this thread has ended.
        const bool quitting = mQuit.load();
        try
        {
            work();
        }
        catch (...)
        {
            // An exception from the packet handler skips the rest of this pass, so the remaining
            // packets and notes wait in their rings for the next wake-up.
            LogError("message", "OutputMidiManager::WaitAndSendQueueDataToOutput working quit unexpectedly");
        }
        if (quitting)
            break;
    }
}

} // namespace Korvane::WrapperLib
