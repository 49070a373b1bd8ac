#pragma once
// Ports over the keyboard maker's MIDI-output library "unomidiout", loaded at
// run time. The library gives the controller's own output port with port
// locking, a can-speak query and a soft disconnect.
#include <functional>
#include <memory>
#include <string>

#include "basictools/SystemTools.h"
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
    using NotifyFn = void (*)(void*, bool);
    using OpenPortFn = int (*)(int, NotifyFn, void*);
    using IsPortOpenedFn = bool (*)(int);
    using ClosePortFn = bool (*)(int, int);
    using SendDataFn = bool (*)(int, int, const unsigned char*, int);
    using PortCallFn = bool (*)(int, int);
    using LockStateFn = int (*)(int, int);

    static constexpr const char* kLibraryName = "unomidiout";

    // Loads and binds the library; throws std::runtime_error when that fails.
    explicit UnoMidiOutputPortFactory(std::function<void(int)> notification);
    ~UnoMidiOutputPortFactory() override;

    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string& identifier) override;
    std::unique_ptr<IMidiOutputPort> OpenPort(int portIndex) override;
    std::string GetPortBusyMessage(const std::string& portName) override;

private:
    friend class UnoMidiOutputPort;

    std::function<void(int)> mNotification;
    OpenPortFn mOpenPort = nullptr;
    IsPortOpenedFn mIsPortOpened = nullptr;
    ClosePortFn mClosePort = nullptr;
    SendDataFn mSendDataNowToPort = nullptr;
    PortCallFn mSendSoftDisconnect = nullptr;
    PortCallFn mCanSpeak = nullptr;
    LockStateFn mGetLockState = nullptr;
    PortCallFn mLockPort = nullptr;
    PortCallFn mUnlockPort = nullptr;
    SharedLibrary mLibrary;
};

} // namespace Korvane::WrapperLib
