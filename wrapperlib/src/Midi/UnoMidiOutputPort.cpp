#include "wrapperlib/Midi/UnoMidiOutputPort.h"

#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib {

namespace {
template <typename Fn>
void Bind(SharedLibrary& library, const char* name, Fn& out)
{
    void* symbol = library.GetSymbol(name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string("Could not locate the function ") + name + "\n");
    out = reinterpret_cast<Fn>(symbol);
}
} // namespace

UnoMidiOutputPort::UnoMidiOutputPort(int portIndex, UnoMidiOutputPortFactory* factory)
    : mPortIndex(portIndex), mFactory(factory)
{
}

UnoMidiOutputPort::~UnoMidiOutputPort()
{
    if (mPortIndex >= 0)
        mFactory->mClosePort(mClientHandle, mPortIndex);
}

bool UnoMidiOutputPort::LockPort() { return mFactory->mLockPort(mClientHandle, mPortIndex); }
bool UnoMidiOutputPort::UnlockPort() { return mFactory->mUnlockPort(mClientHandle, mPortIndex); }
bool UnoMidiOutputPort::SendSoftDisconnect() { return mFactory->mSendSoftDisconnect(mClientHandle, mPortIndex); }
bool UnoMidiOutputPort::CanSpeak() { return mFactory->mCanSpeak(mClientHandle, mPortIndex); }
int UnoMidiOutputPort::GetLockState() { return mFactory->mGetLockState(mClientHandle, mPortIndex); }

bool UnoMidiOutputPort::SendMessageNow(const juce::MidiMessage& message)
{
    if (mPortIndex < 0)
        return false;
    return mFactory->mSendDataNowToPort(mClientHandle, mPortIndex, message.getRawData(), message.getRawDataSize());
}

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

void UnoMidiOutputPort::OnPortNotification(void* context, bool state)
{
    if (context == nullptr)
        return;
    auto* port = static_cast<UnoMidiOutputPort*>(context);
    if (port->mFactory != nullptr && port->mFactory->mNotification)
        port->mFactory->mNotification(state ? 1 : 0);
}

UnoMidiOutputPortFactory::UnoMidiOutputPortFactory(std::function<void(int)> notification)
    : mNotification(std::move(notification))
{
    const std::string path = Resources::GetInstance().FindLibraryPath(kLibraryName);
    if (!mLibrary.LoadLib(path))
        throw std::runtime_error("Cannot locate the UnoMidiOut shared lib");
    LogDebug("midi", "UnoMidiOut file loaded succesfully !\n");
    try
    {
        Bind(mLibrary, "UnoMidiOutput_OpenPort", mOpenPort);
        Bind(mLibrary, "UnoMidiOutput_IsPortOpened", mIsPortOpened);
        Bind(mLibrary, "UnoMidiOutput_ClosePort", mClosePort);
        Bind(mLibrary, "UnoMidiOutput_SendDataNowToPort", mSendDataNowToPort);
        Bind(mLibrary, "UnoMidiOutput_SendSoftDisconnect", mSendSoftDisconnect);
        Bind(mLibrary, "UnoMidiOutput_CanSpeak", mCanSpeak);
        Bind(mLibrary, "UnoMidiOutput_GetLockState", mGetLockState);
        Bind(mLibrary, "UnoMidiOutput_LockPort", mLockPort);
        Bind(mLibrary, "UnoMidiOutput_UnlockPort", mUnlockPort);
    }
    catch (...)
    {
        mLibrary.FreeLib();
        throw;
    }
}

UnoMidiOutputPortFactory::~UnoMidiOutputPortFactory()
{
    mOpenPort = nullptr;
    mIsPortOpened = nullptr;
    mClosePort = nullptr;
    mSendDataNowToPort = nullptr;
    mSendSoftDisconnect = nullptr;
    mCanSpeak = nullptr;
    mGetLockState = nullptr;
    mLockPort = nullptr;
    mUnlockPort = nullptr;
    mLibrary.FreeLib();
}

std::unique_ptr<IMidiOutputPort> UnoMidiOutputPortFactory::OpenPortByIdentifier(const std::string&)
{
    return nullptr;
}

std::unique_ptr<IMidiOutputPort> UnoMidiOutputPortFactory::OpenPort(int portIndex)
{
    auto port = std::make_unique<UnoMidiOutputPort>(portIndex, this);
    try
    {
        port->mClientHandle = mOpenPort(portIndex, &UnoMidiOutputPort::OnPortNotification, port.get());
        if (port->mClientHandle < 0)
            throw std::runtime_error("Can't open output midi port " + std::to_string(portIndex));
        return port;
    }
    catch (const std::exception& e)
    {
        LogError("midi", e.what());
        port->Forget();
        return nullptr;
    }
}

std::string UnoMidiOutputPortFactory::GetPortBusyMessage(const std::string& portName)
{
    return "To enjoy full controller integration with feedback, please disable the MIDI Port called " + portName +
           " in the DAW's MIDI Out preferences, then click Retry.";
}

} // namespace Korvane::WrapperLib
