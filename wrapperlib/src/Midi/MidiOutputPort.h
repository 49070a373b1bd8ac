#pragma once
// One MIDI output port towards a controller keyboard, and the factory that
// opens such ports. Sends are synchronous: no queue and no timing here.
#include <functional>
#include <memory>
#include <string>

#include <juce_audio_basics/juce_audio_basics.h>

namespace Korvane::WrapperLib {

class IMidiOutputPort
{
public:
    // Exclusive use of the port; true when the plug-in now holds it.
    virtual bool LockPort() = 0;
    virtual bool UnlockPort() = 0;
    // Sends one complete message at once; true when sent.
    virtual bool SendMessageNow(const juce::MidiMessage& message) = 0;
    // Sends every event of the block at once, in buffer order.
    virtual bool SendBlockNow(const juce::MidiBuffer& block) = 0;
    virtual bool SendSoftDisconnect() = 0;
    // Whether the plug-in may currently talk to the controller.
    virtual bool CanSpeak() = 0;
    // The controller acts only while this is 1.
    virtual int GetLockState() = 0;
    virtual ~IMidiOutputPort() = default;

    // SendMessageNow, with a hexadecimal trace of the bytes on "midi" when
    // that channel is on at debug level.
    bool SendMessageLogged(const juce::MidiMessage& message);
};

class IMidiOutputPortFactory
{
public:
    // Empty when the device does not open or when ports cannot be opened by
    // identifier.
    virtual std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string& identifier) = 0;
    // Empty on failure; never throws.
    virtual std::unique_ptr<IMidiOutputPort> OpenPort(int portIndex) = 0;
    // What the user is told when the named port did not open.
    virtual std::string GetPortBusyMessage(const std::string& portName) = 0;
    virtual ~IMidiOutputPortFactory() = default;
};

// The keyboard library's factory with the notification callback; when that
// library cannot be loaded or bound, JUCE's device factory, with the reason
// in failure (empty when the keyboard library is used).
std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory(std::function<void(int)> notification,
                                                                    std::string& failure);

// The bytes as two-digit lowercase hexadecimal numbers, each followed by a
// space.
std::string FormatMidiBytes(const juce::MidiMessage& message);

} // namespace Korvane::WrapperLib
