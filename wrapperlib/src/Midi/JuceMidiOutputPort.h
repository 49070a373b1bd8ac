#pragma once
// Ports over JUCE's MIDI output devices (ALSA on Linux): the fall-back when
// the keyboard maker's MIDI-output library is not installed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/Midi/MidiOutputPort.h"

namespace juce {
class MidiOutput;
}

namespace Korvane::WrapperLib {

// The names of the system's MIDI output devices, in JUCE's order. The
// sequencer is opened for the listing only, and what it reports on a machine
// without one stays out of the host's error stream.
std::vector<std::string> ListSystemMidiOutputs();

// Opens the system's MIDI output device of that index in that order: the
// function sends one message's bytes to it, and the device closes with its
// last copy; an empty function when the device does not open. The keyboard
// library's built-in form opens its ports with it.
std::function<bool(const unsigned char*, int)> OpenSystemMidiOutput(int portIndex);

class JuceMidiOutputPort final : public IMidiOutputPort
{
public:
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> device);
    ~JuceMidiOutputPort() override;

    bool LockPort() override { return HasDevice(); }
    bool UnlockPort() override { return HasDevice(); }
    bool SendMessageNow(const juce::MidiMessage& message) override;
    bool SendBlockNow(const juce::MidiBuffer& block) override;
    bool SendSoftDisconnect() override { return HasDevice(); }
    bool CanSpeak() override { return HasDevice(); }
    int GetLockState() override { return 0; }

    bool HasDevice() const { return mDevice != nullptr; }

private:
    std::unique_ptr<juce::MidiOutput> mDevice;
};

class JuceMidiOutputPortFactory final : public IMidiOutputPortFactory
{
public:
    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string& identifier) override;
    std::unique_ptr<IMidiOutputPort> OpenPort(int portIndex) override;
    std::string GetPortBusyMessage(const std::string& portName) override;
};

} // namespace Korvane::WrapperLib
