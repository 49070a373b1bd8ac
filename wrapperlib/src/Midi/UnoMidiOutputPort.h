#pragma once
// Ports over the keyboard maker's MIDI-output library "unomidiout", loaded at
// run time. The library gives the controller's own output port with port
// locking, a can-speak query and a soft disconnect.
#include <functional>
#include <memory>
#include <string>

#include "platform/MidiOutputLibrary.h"
#include "wrapperlib/Midi/MidiOutputPort.h"

namespace Korvane::WrapperLib {

class UnoMidiOutputPortFactory;

class UnoMidiOutputPort final : public IMidiOutputPort
{
public:
    UnoMidiOutputPort(int portIndex, UnoMidiOutputPortFactory* factory);
    ~UnoMidiOutputPort() override;

    bool LockPort() override;
    bool UnlockPort() override;
    bool SendMessageNow(const juce::MidiMessage& message) override;
    bool SendBlockNow(const juce::MidiBuffer& block) override;
    bool SendSoftDisconnect() override;
    bool CanSpeak() override;
    int GetLockState() override;

    int GetPortIndex() const { return mPortIndex; }
    int GetClientHandle() const { return mClientHandle; }

    // The library's port notification: context is the port, state its lock.
    static void OnPortNotification(void* context, bool state);

private:
    friend class UnoMidiOutputPortFactory;
    // A port whose opening failed is dropped without a close call.
    void Forget() { mPortIndex = -1; }

    int mPortIndex;
    int mClientHandle = -1;
    UnoMidiOutputPortFactory* mFactory;
};

class UnoMidiOutputPortFactory final : public IMidiOutputPortFactory
{
public:
    static constexpr const char* kLibraryName = "unomidiout";

    // Loads and binds the library file of the library folders; without one,
    // the platform's own form of the library (see platform/MidiOutputLibrary.h).
    // Throws std::runtime_error when the library is missing or cannot be
    // loaded or bound.
    explicit UnoMidiOutputPortFactory(std::function<void(int)> notification);
    ~UnoMidiOutputPortFactory() override;

    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string& identifier) override;
    std::unique_ptr<IMidiOutputPort> OpenPort(int portIndex) override;
    std::string GetPortBusyMessage(const std::string& portName) override;

private:
    friend class UnoMidiOutputPort;

    std::function<void(int)> mNotification;
    std::unique_ptr<Platform::IMidiOutputLibrary> mLibrary;
};

} // namespace Korvane::WrapperLib
