/*
 * Sends MIDI to numbered output ports through a library that is either loaded from a file and
 * bound by name or supplied by the platform code. The factory owns that library and opens the
 * ports. Each port keeps a plain pointer to its factory and calls the library through it, so the
 * factory must outlive its ports. Port notifications travel the other way, from the library
 * through a static callback to the function given to the factory.
 */
#include "wrapperlib/Midi/UnoMidiOutputPort.h"

#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/SystemTools.h"
#include "wrapperlib/Midi/JuceMidiOutputPort.h"

namespace Korvane::WrapperLib {

namespace {

// The entry points of a library file, bound by name.
class BoundMidiOutputLibrary final : public Platform::IMidiOutputLibrary
{
public:
    // Either binds every entry point or throws. The methods below rely on this and call their
    // pointers without a null check.
    explicit BoundMidiOutputLibrary(const std::string& path)
    {
        if (!mLibrary.LoadLib(path))
            throw std::runtime_error("Cannot locate the UnoMidiOut shared lib");
        LogDebug("midi", "UnoMidiOut file loaded succesfully !\n");
        Bind("UnoMidiOutput_OpenPort", mOpenPort);
        Bind("UnoMidiOutput_IsPortOpened", mIsPortOpened);
        Bind("UnoMidiOutput_ClosePort", mClosePort);
        Bind("UnoMidiOutput_SendDataNowToPort", mSendDataNowToPort);
        Bind("UnoMidiOutput_SendSoftDisconnect", mSendSoftDisconnect);
        Bind("UnoMidiOutput_CanSpeak", mCanSpeak);
        Bind("UnoMidiOutput_GetLockState", mGetLockState);
        Bind("UnoMidiOutput_LockPort", mLockPort);
        Bind("UnoMidiOutput_UnlockPort", mUnlockPort);
    }

    int OpenPort(int portIndex, NotifyFn notify, void* context) override
    {
        return mOpenPort(portIndex, notify, context);
    }
    bool IsPortOpened(int portIndex) override { return mIsPortOpened(portIndex); }
    bool ClosePort(int client, int portIndex) override { return mClosePort(client, portIndex); }
    bool SendDataNowToPort(int client, int portIndex, const unsigned char* data, int size) override
    {
        return mSendDataNowToPort(client, portIndex, data, size);
    }
    bool SendSoftDisconnect(int client, int portIndex) override { return mSendSoftDisconnect(client, portIndex); }
    bool CanSpeak(int client, int portIndex) override { return mCanSpeak(client, portIndex); }
    int GetLockState(int client, int portIndex) override { return mGetLockState(client, portIndex); }
    bool LockPort(int client, int portIndex) override { return mLockPort(client, portIndex); }
    bool UnlockPort(int client, int portIndex) override { return mUnlockPort(client, portIndex); }

private:
    using OpenPortFn = int (*)(int, NotifyFn, void*);
    using IsPortOpenedFn = bool (*)(int);
    using SendDataFn = bool (*)(int, int, const unsigned char*, int);
    using PortCallFn = bool (*)(int, int);
    using LockStateFn = int (*)(int, int);

    // A missing name ends the binding; the library is released with this
    // object, since its constructor does not complete.
    template <typename Fn>
    void Bind(const char* name, Fn& out)
    {
        // Fn is deduced from the member passed in, and the cast is not checked against the
        // library: the aliases above must match the exported signatures exactly.
        void* symbol = mLibrary.GetSymbol(name);
        if (symbol == nullptr)
            throw std::runtime_error(std::string("Could not locate the function ") + name + "\n");
        out = reinterpret_cast<Fn>(symbol);
    }

    // The function pointers point into this library, so they are valid only as long as it stays
    // loaded.
    SharedLibrary mLibrary;
    OpenPortFn mOpenPort = nullptr;
    IsPortOpenedFn mIsPortOpened = nullptr;
    PortCallFn mClosePort = nullptr;
    SendDataFn mSendDataNowToPort = nullptr;
    PortCallFn mSendSoftDisconnect = nullptr;
    PortCallFn mCanSpeak = nullptr;
    LockStateFn mGetLockState = nullptr;
    PortCallFn mLockPort = nullptr;
    PortCallFn mUnlockPort = nullptr;
};

} // namespace

UnoMidiOutputPort::UnoMidiOutputPort(int portIndex, UnoMidiOutputPortFactory* factory)
    : mPortIndex(portIndex), mFactory(factory)
{
}

// Closes the port through the factory's library, which must still exist at this point. A negative
// index means there is nothing to close.
UnoMidiOutputPort::~UnoMidiOutputPort()
{
    if (mPortIndex >= 0)
        mFactory->mLibrary->ClosePort(mClientHandle, mPortIndex);
}

// These calls hand over the client handle from OpenPort with the port index, and return the
// library's answer unchanged.
bool UnoMidiOutputPort::LockPort() { return mFactory->mLibrary->LockPort(mClientHandle, mPortIndex); }
bool UnoMidiOutputPort::UnlockPort() { return mFactory->mLibrary->UnlockPort(mClientHandle, mPortIndex); }
bool UnoMidiOutputPort::SendSoftDisconnect() { return mFactory->mLibrary->SendSoftDisconnect(mClientHandle, mPortIndex); }
bool UnoMidiOutputPort::CanSpeak() { return mFactory->mLibrary->CanSpeak(mClientHandle, mPortIndex); }
int UnoMidiOutputPort::GetLockState() { return mFactory->mLibrary->GetLockState(mClientHandle, mPortIndex); }

bool UnoMidiOutputPort::SendMessageNow(const juce::MidiMessage& message)
{
    // Without a valid index the library is not called, and the message counts as not sent.
    if (mPortIndex < 0)
        return false;
    return mFactory->mLibrary->SendDataNowToPort(mClientHandle, mPortIndex, message.getRawData(), message.getRawDataSize());
}

// Sends the events one after another without waiting. The sample position becomes the message's
// time stamp, but SendMessageNow passes on only the raw bytes. If the second of three events
// fails, the first is already out, the third is not tried, and the result is false. An empty block
// gives true.
bool UnoMidiOutputPort::SendBlockNow(const juce::MidiBuffer& block)
{
    for (const juce::MidiMessageMetadata event : block)
    {
        juce::MidiMessage message(event.data, event.numBytes, static_cast<double>(event.samplePosition));
        if (!SendMessageNow(message))
            return false;
    }
    return true;
}

// A static function, because the library takes a plain function pointer; the port comes back as
// the context. It runs on whichever thread the library calls from.
void UnoMidiOutputPort::OnPortNotification(void* context, bool state)
{
    if (context == nullptr)
        return;
    auto* port = static_cast<UnoMidiOutputPort*>(context);
    // The factory may have been given an empty function, and calling that would throw. The state
    // arrives as 1 or 0.
    if (port->mFactory != nullptr && port->mFactory->mNotification)
        port->mFactory->mNotification(state ? 1 : 0);
}

UnoMidiOutputPortFactory::UnoMidiOutputPortFactory(std::function<void(int)> notification)
    : mNotification(std::move(notification))
{
    std::string path;
    try
    {
        // Only a failed search leads to the built-in library.
        path = Resources::GetInstance().FindLibraryPath(kLibraryName);
    }
    catch (const std::runtime_error&)
    {
        // no library file: the platform's own form, unless that is missing too
        mLibrary = Platform::OpenBuiltInMidiOutputLibrary(OpenSystemMidiOutput);
        // Rethrows the search's own exception, so the caller learns about the missing file.
        if (!mLibrary)
            throw;
        return;
    }
    // Outside the try block: a file that is found but cannot be loaded or bound makes the
    // constructor throw instead of falling back.
    mLibrary = std::make_unique<BoundMidiOutputLibrary>(path);
}

// The ports close before the library goes.
UnoMidiOutputPortFactory::~UnoMidiOutputPortFactory() = default;

// Ports are opened by index only; every identifier gives null.
std::unique_ptr<IMidiOutputPort> UnoMidiOutputPortFactory::OpenPortByIdentifier(const std::string&)
{
    return nullptr;
}

std::unique_ptr<IMidiOutputPort> UnoMidiOutputPortFactory::OpenPort(int portIndex)
{
    // The port must exist before the library call, since its address is the callback's context.
    // Returning the unique_ptr moves only the ownership, so that address stays valid.
    auto port = std::make_unique<UnoMidiOutputPort>(portIndex, this);
    try
    {
        port->mClientHandle = mLibrary->OpenPort(portIndex, &UnoMidiOutputPort::OnPortNotification, port.get());
        // Zero is a valid handle. A negative one is turned into an exception, so that it shares
        // the cleanup with errors thrown by the library.
        if (port->mClientHandle < 0)
            throw std::runtime_error("Can't open output midi port " + std::to_string(portIndex));
        return port;
    }
    catch (const std::exception& e)
    {
        LogError("midi", e.what());
        // Must come before the return, which destroys the port: its destructor closes any index of
        // zero or more.
        port->Forget();
        return nullptr;
    }
}

// Only builds the text, with the name inserted as given; showing it and trying again are up to the
// caller.
std::string UnoMidiOutputPortFactory::GetPortBusyMessage(const std::string& portName)
{
    return "To enjoy full controller integration with feedback, please disable the MIDI Port called " + portName +
           " in the DAW's MIDI Out preferences, then click Retry.";
}

} // namespace Korvane::WrapperLib
