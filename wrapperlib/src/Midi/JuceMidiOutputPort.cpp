#include "wrapperlib/Midi/JuceMidiOutputPort.h"

#include <stdexcept>

#include <juce_audio_devices/juce_audio_devices.h>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

JuceMidiOutputPort::JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> device) : mDevice(std::move(device)) {}

JuceMidiOutputPort::~JuceMidiOutputPort() = default;

bool JuceMidiOutputPort::SendMessageNow(const juce::MidiMessage& message)
{
    if (mDevice == nullptr)
        return false;
    mDevice->sendMessageNow(message);
    return true;
}

bool JuceMidiOutputPort::SendBlockNow(const juce::MidiBuffer& block)
{
    if (mDevice == nullptr)
        return false;
    for (const juce::MidiMessageMetadata event : block)
        mDevice->sendMessageNow(event.getMessage());
    return true;
}

std::unique_ptr<IMidiOutputPort> JuceMidiOutputPortFactory::OpenPortByIdentifier(const std::string& identifier)
{
    try
    {
        std::unique_ptr<juce::MidiOutput> device = juce::MidiOutput::openDevice(juce::String(identifier));
        if (device == nullptr)
            throw std::runtime_error("Couldn't open port");
        return std::make_unique<JuceMidiOutputPort>(std::move(device));
    }
    catch (const std::exception& e)
    {
        LogError("midi", e.what());
        return nullptr;
    }
}

std::unique_ptr<IMidiOutputPort> JuceMidiOutputPortFactory::OpenPort(int portIndex)
{
    const juce::Array<juce::MidiDeviceInfo> devices = juce::MidiOutput::getAvailableDevices();
    const std::string identifier =
        portIndex >= 0 && portIndex < devices.size() ? devices[portIndex].identifier.toStdString() : std::string();
    return OpenPortByIdentifier(identifier);
}

std::string JuceMidiOutputPortFactory::GetPortBusyMessage(const std::string& portName)
{
    return "Couldn't open port " + portName + ".";
}

} // namespace Korvane::WrapperLib
