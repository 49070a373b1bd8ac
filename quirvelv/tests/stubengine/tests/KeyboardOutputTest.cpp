// A controller keyboard of the maker connected to an instance built in this
// program with the product's description and controllers file: the instance
// finds the keyboard among the system's MIDI outputs, opens it, and a preset
// load reaches the keyboard as the display writer's system-exclusive frames
// with the preset's name. The keyboard's port keeps the bytes it is given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"
#include "testsupport/WaitFor.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/PresetManager.h"

namespace {

using namespace Korvane::WrapperLib;
using Korvane::JuceKorvaneLib::PresetData;
using Korvane::JuceKorvaneLib::PresetLoadRequest;
using Korvane::TestSupport::WaitFor;

constexpr std::chrono::milliseconds kLongEnough{10000};  // generous: never a speed check

// What reached the keyboard, from the message thread and the sender thread.
struct Wire
{
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> frames;
    void Add(const juce::MidiMessage& m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    }
    std::vector<std::vector<uint8_t>> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
};

class KeyboardPort : public IMidiOutputPort
{
public:
    explicit KeyboardPort(std::shared_ptr<Wire> wire) : mWire(std::move(wire)) {}
    bool LockPort() override { return true; }
    bool UnlockPort() override { return true; }
    bool SendMessageNow(const juce::MidiMessage& m) override
    {
        mWire->Add(m);
        return true;
    }
    bool SendBlockNow(const juce::MidiBuffer& block) override
    {
        for (const juce::MidiMessageMetadata e : block)
            mWire->Add(e.getMessage());
        return true;
    }
    bool SendSoftDisconnect() override { return true; }
    bool CanSpeak() override { return true; }
    int GetLockState() override { return 1; }

private:
    std::shared_ptr<Wire> mWire;
};

// The system's MIDI outputs: one Tastrel keyboard among other devices.
class KeyboardController : public BaseController
{
public:
    std::shared_ptr<Wire> wire = std::make_shared<Wire>();

    std::unique_ptr<OutputMidiManager> MakeOutputMidiManager(OutputMidiManager::Host* host) override
    {
        struct Factory : IMidiOutputPortFactory
        {
            std::shared_ptr<Wire> wire;
            std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string&) override { return nullptr; }
            std::unique_ptr<IMidiOutputPort> OpenPort(int index) override
            {
                return index == 1 ? std::make_unique<KeyboardPort>(wire) : nullptr;
            }
            std::string GetPortBusyMessage(const std::string& name) override { return name; }
        };
        struct Output : OutputMidiManager
        {
            using OutputMidiManager::OutputMidiManager;
            std::vector<std::string> GetAvailableOutputDevices() const override
            {
                return {"Through", "Tastrel Essential mk3 MIDI 1"};
            }
        };
        auto factory = std::make_unique<Factory>();
        factory->wire = wire;
        return std::make_unique<Output>(host, std::move(factory));
    }
};

TEST(KeyboardOutput, APresetLoadShowsItsNameInTheDisplayFramesThatReachTheKeyboard)
{
    testhost::UseTempProgramData();
    testhost::SetStubEngine("mode=constant;value=0.25;block=512");
    auto* controller = new KeyboardController();
    std::shared_ptr<Wire> wire = controller->wire;
    {
        stubengine::ControllerRig rig(controller);
        ASSERT_TRUE(rig.Start(48000.0, 512));
        ASSERT_EQ(rig.Process(512), Steinberg::kResultOk);
        // Chosen on the message thread, the keyboard's init actions first.
        std::string current;
        ASSERT_TRUE(WaitFor(
            [&] {
                stubengine::OnMessageThread([&] {
                    OutputMidiManager* out = controller->GetOutputMidiManager();
                    current = out != nullptr && out->HasOpenPort() ? out->GetCurrentControllerName() : "";
                });
                return current == "Tastrel Essential mk3";
            },
            kLongEnough))
            << current;
        ASSERT_FALSE(wire->Get().empty());

        const std::filesystem::path path = std::filesystem::path(testhost::MakeTempFolder("keyboardoutput")) / "Keyboard Test";
        PresetData preset = controller->GetCurrentPresetData();
        preset.mId.mName = "Keyboard Test";
        preset.mId.mPack = "Tests";
        ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
        PresetManager* manager = controller->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        const size_t before = wire->Get().size();
        PresetLoadRequest request;
        request.path = path.wstring();
        request.slot = 0;
        request.readOption = 1;
        request.setIndex = 1;
        manager->RequestPresetLoad(request);
        ASSERT_TRUE(WaitFor([&] { return stubengine::IsLoaded(*manager, path.wstring()); }, kLongEnough));

        // The display frames: F0, the maker's identifier, the body with the
        // name, F7.
        auto named = [&] {
            const auto frames = wire->Get();
            for (size_t i = before; i < frames.size(); ++i)
            {
                const std::string text(frames[i].begin(), frames[i].end());
                if (text.find("Keyboard Test") != std::string::npos)
                    return frames[i];
            }
            return std::vector<uint8_t>{};
        };
        ASSERT_TRUE(WaitFor([&] { return !named().empty(); }, kLongEnough));
        const std::vector<uint8_t> frame = named();
        ASSERT_GE(frame.size(), 5u);
        EXPECT_EQ(frame.front(), 0xF0);
        EXPECT_EQ(frame[1], kSysexManufacturerId[0]);
        EXPECT_EQ(frame[2], kSysexManufacturerId[1]);
        EXPECT_EQ(frame[3], kSysexManufacturerId[2]);
        EXPECT_EQ(frame.back(), 0xF7);
    }
    testhost::SetStubEngine("");
}

} // namespace
