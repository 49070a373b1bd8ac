#pragma once
// An output port that keeps every message it is given, as bytes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wrapperlib/Midi/MidiOutputPort.h"

namespace Korvane::WrapperLib::Testing {

using MidiBytes = std::vector<uint8_t>;

class CapturingMidiPort : public IMidiOutputPort
{
public:
    bool LockPort() override { return true; }
    bool UnlockPort() override { return true; }
    bool SendMessageNow(const juce::MidiMessage& m) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mMessages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
        return true;
    }
    bool SendBlockNow(const juce::MidiBuffer& block) override
    {
        for (const juce::MidiMessageMetadata e : block)
            SendMessageNow(e.getMessage());
        return true;
    }
    bool SendSoftDisconnect() override { return true; }
    bool CanSpeak() override { return true; }
    int GetLockState() override { return 1; }

    std::vector<MidiBytes> Messages() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMessages;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mMessages.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<MidiBytes> mMessages;
};

// A factory that opens no port (an output manager whose port a test puts
// in place itself).
class NoMidiOutputPorts : public IMidiOutputPortFactory
{
public:
    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string&) override { return nullptr; }
    std::unique_ptr<IMidiOutputPort> OpenPort(int) override { return nullptr; }
    std::string GetPortBusyMessage(const std::string&) override { return {}; }
};

// Hexadecimal text of some bytes ("F0 7D 00 01 ..."), for readable failures.
inline std::string Hex(const MidiBytes& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i > 0)
            s += ' ';
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 0x0F];
    }
    return s;
}

} // namespace Korvane::WrapperLib::Testing
