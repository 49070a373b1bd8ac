#include "wrapperlib/Midi/JuceMidiOutputPort.h"

#include <mutex>
#include <stdexcept>

#include <alsa/asoundlib.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// While it lives, the ALSA library's error lines (a sequencer that cannot be
// opened, on a machine without one) are dropped instead of being printed on
// the host's standard error; the handler in place before comes back after.
// The handler is the library's one global: two threads quieting it at once
// would put the printing one back under the other's feet, so one quiet
// section runs at a time.
class QuietAlsaErrors
{
public:
    QuietAlsaErrors() : mLock(Mutex()), mPrevious(snd_lib_error) { snd_lib_error_set_handler(&IgnoreAlsaError); }
    ~QuietAlsaErrors() { snd_lib_error_set_handler(mPrevious); }
    QuietAlsaErrors(const QuietAlsaErrors&) = delete;
    QuietAlsaErrors& operator=(const QuietAlsaErrors&) = delete;

private:
    static std::recursive_mutex& Mutex()
    {
        static std::recursive_mutex mutex;
        return mutex;
    }
    std::lock_guard<std::recursive_mutex> mLock;
    snd_lib_error_handler_t mPrevious;
};

juce::Array<juce::MidiDeviceInfo> SystemMidiOutputs()
{
    const QuietAlsaErrors quiet;
    return juce::MidiOutput::getAvailableDevices();
}

// The device of that index in the system's list; null when there is none or
// it does not open.
std::unique_ptr<juce::MidiOutput> OpenSystemDevice(int portIndex)
{
    const juce::Array<juce::MidiDeviceInfo> devices = SystemMidiOutputs();
    if (portIndex < 0 || portIndex >= devices.size())
        return nullptr;
    const QuietAlsaErrors quiet;
    return juce::MidiOutput::openDevice(devices[portIndex].identifier);
}

} // namespace

std::vector<std::string> ListSystemMidiOutputs()
{
    std::vector<std::string> names;
    for (const juce::MidiDeviceInfo& d : SystemMidiOutputs())
        names.push_back(d.name.toStdString());
    return names;
}

std::function<bool(const unsigned char*, int)> OpenSystemMidiOutput(int portIndex)
{
    std::shared_ptr<juce::MidiOutput> device = OpenSystemDevice(portIndex);
    if (device == nullptr)
        return {};
    return [device](const unsigned char* data, int size) {
        device->sendMessageNow(juce::MidiMessage(data, size));
        return true;
    };
}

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
        std::unique_ptr<juce::MidiOutput> device;
        {
            const QuietAlsaErrors quiet;
            device = juce::MidiOutput::openDevice(juce::String(identifier));
        }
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
    const juce::Array<juce::MidiDeviceInfo> devices = SystemMidiOutputs();
    const std::string identifier =
        portIndex >= 0 && portIndex < devices.size() ? devices[portIndex].identifier.toStdString() : std::string();
    return OpenPortByIdentifier(identifier);
}

std::string JuceMidiOutputPortFactory::GetPortBusyMessage(const std::string& portName)
{
    return "Couldn't open port " + portName + ".";
}

} // namespace Korvane::WrapperLib
