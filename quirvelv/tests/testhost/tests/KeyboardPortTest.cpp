// A Tastrel Essential mk3 keyboard on the system's MIDI: where the ALSA
// sequencer exists, a virtual port of that name stands for the keyboard, the
// instance finds it among the outputs, opens it through JUCE's devices and
// sends it the keyboard's connect message of its init actions. Where the
// sequencer does not exist (containers, build machines) the test is skipped:
// the in-process keyboard tests carry the bytes with a capturing port.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

#include "PluginTestSupport.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace Steinberg;

struct KeyboardInput : juce::MidiInputCallback
{
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& m) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    }
    bool Received(const std::vector<uint8_t>& frame)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& f : frames)
            if (f == frame)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> frames;
};

TEST(KeyboardPort, ATastrelOnTheSystemsMidiGetsTheInstancesConnectMessage)
{
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer device (/dev/snd/seq) on this machine";
    KeyboardInput keyboard;
    std::unique_ptr<juce::MidiInput> port = juce::MidiInput::createNewDevice("Tastrel Essential mk3 MIDI", &keyboard);
    if (port == nullptr)
        GTEST_SKIP() << "the ALSA sequencer refused a virtual port";
    port->start();

    testhost::UseTempProgramData();
    const std::string bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("keyboardport"));
    {
        testhost::RawModule module(bundle);
        ASSERT_TRUE(module.Loaded()) << module.Error();
        testhost::RawInstance instance(module, plugintests::InstrumentCid());
        ASSERT_TRUE(instance.Start());
        // The connect action of the controllers file: F0, the build's maker
        // identifier, 7F 42 00, the global patch id 00, command 01, item 01, F7.
        const std::vector<uint8_t> connect = {0xF0, 0x7D, 0x00, 0x01, 0x7F, 0x42, 0x00, 0x00, 0x01, 0x01, 0xF7};
        EXPECT_TRUE(Korvane::TestSupport::WaitFor([&] { return keyboard.Received(connect); },
                                                  std::chrono::milliseconds(10000)));
    }
    port->stop();
}

} // namespace
