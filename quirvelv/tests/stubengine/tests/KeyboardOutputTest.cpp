// A controller keyboard of the maker connected to an instance built in this
// program with the product's description and controllers file: the instance
// finds the keyboard among the system's MIDI outputs, opens it, and a preset
// load reaches the keyboard as the display writer's system-exclusive frames
// with the preset's name. The keyboard's port keeps the bytes it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <variant>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"
#include "testsupport/WaitFor.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"
#include "wrapperlib/Midi/Controllers/SysexBrowserTree.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ListViews.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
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
    explicit KeyboardController(std::string device = "Tastrel Essential mk3 MIDI 1") : mDevice(std::move(device)) {}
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
            Output(OutputMidiManager::Host* host, std::unique_ptr<IMidiOutputPortFactory> factory, std::string device)
                : OutputMidiManager(host, std::move(factory)), mDevice(std::move(device))
            {
            }
            std::vector<std::string> GetAvailableOutputDevices() const override { return {"Through", mDevice}; }
            std::string mDevice;
        };
        auto factory = std::make_unique<Factory>();
        factory->wire = wire;
        return std::make_unique<Output>(host, std::move(factory), mDevice);
    }

private:
    std::string mDevice;
};

// The instance started as a host starts it, with its first block processed.
bool Started(stubengine::ControllerRig& rig)
{
    return rig.Start(48000.0, 512) && rig.Process(512) == Steinberg::kResultOk;
}

// Waits until the instance has chosen the keyboard of that name and opened
// its port; a failure names the controller chosen last.
::testing::AssertionResult ChoosesKeyboard(BaseController& controller, const std::string& name)
{
    std::string current;
    const bool chosen = WaitFor(
        [&] {
            stubengine::OnMessageThread([&] {
                OutputMidiManager* out = controller.GetOutputMidiManager();
                current = out != nullptr && out->HasOpenPort() ? out->GetCurrentControllerName() : "";
            });
            return current == name;
        },
        kLongEnough);
    return chosen ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "chosen: " << current;
}

// The preset screen of the loaded file: on a "Tastrel Essential mk3" the
// typed screen with the subtype and the display font's icon of the type; on
// a "Pocklet 3" the lines of the instrument, the marked name and the subtype.
struct LoadCase
{
    std::string device;
    std::string controller;
    std::string screen;
};

class KeyboardOutputLoad : public ::testing::TestWithParam<LoadCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Keyboards, KeyboardOutputLoad,
    ::testing::Values(LoadCase{"Tastrel Essential mk3 MIDI 1", "Tastrel Essential mk3",
                               std::string("\x1f\x01Keyboard Test\0\x02Warm\0\x03\x22\0", 25)},
                      LoadCase{"Pocklet 3 MIDI 1", "Pocklet 3",
                               std::string("\x01Quirvel\0\x02*Keyboard Test\0\x03Warm\0\x04\0", 33)}));

TEST_P(KeyboardOutputLoad, APresetLoadShowsItsNameInTheDisplayFramesThatReachTheKeyboard)
{
    const LoadCase& c = GetParam();
    testhost::UseTempProgramData();
    testhost::SetStubEngine("mode=constant;value=0.25;block=512");
    auto* controller = new KeyboardController(c.device);
    std::shared_ptr<Wire> wire = controller->wire;
    {
        stubengine::ControllerRig rig(controller);
        ASSERT_TRUE(Started(rig));
        // Chosen on the message thread, the keyboard's init actions first.
        ASSERT_TRUE(ChoosesKeyboard(*controller, c.controller));
        // The controller choice shows that keyboard (not the generic
        // controller, which the device's name matches too), and its port
        // stays open.
        std::string shown;
        EXPECT_TRUE(WaitFor(
            [&] {
                stubengine::OnMessageThread([&] {
                    const auto id = controller->FindReservedInternalParam("MidiControllerName");
                    const ParamValue value = id ? controller->GetParamInterface(*id).GetValue() : ParamValue();
                    shown = value.IsData() ? value.GetString() : std::string();
                });
                return shown == c.controller;
            },
            kLongEnough))
            << shown;
        EXPECT_TRUE(ChoosesKeyboard(*controller, c.controller));
        if (c.controller != "Pocklet 3") {
            ASSERT_FALSE(wire->Get().empty()) << "the keyboard's init actions";
        }

        const std::filesystem::path path = std::filesystem::path(testhost::MakeTempFolder("keyboardoutput")) / "Keyboard Test";
        PresetData preset = controller->GetCurrentPresetData();
        preset.mId.mName = "Keyboard Test";
        preset.mId.mPack = "Tests";
        preset.mId.mType = "Pad";
        preset.mId.mSubtype = "Warm";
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
        const std::string text(frame.begin(), frame.end());
        EXPECT_NE(text.find(c.screen), std::string::npos);
    }
    testhost::SetStubEngine("");
}

// A control of the keyboard assigned to a parameter: the keyboard's display
// shows the value the control sets with the parameter's unit, a switching
// unit by the first unit it names; a list parameter shows its item alone.
struct ValueCase
{
    std::string param;
    float value;
    std::string text;
};

class KeyboardOutputValue : public ::testing::TestWithParam<ValueCase>
{
};

INSTANTIATE_TEST_SUITE_P(Units, KeyboardOutputValue,
                         ::testing::Values(ValueCase{"Osc1_CoarseTune", 0.75f, "24.0 st"},
                                           ValueCase{"Osc_Glide", 1.0f, "10000 ms"},
                                           ValueCase{"Osc_BendRange", 1.0f, "12"}));

TEST_P(KeyboardOutputValue, AControlMovedOnTheKeyboardShowsTheValueWithTheParametersUnit)
{
    const ValueCase& c = GetParam();
    constexpr int32_t kControl = 74;
    testhost::UseTempProgramData();
    testhost::SetStubEngine("mode=constant;value=0.25;block=512");
    auto* controller = new KeyboardController();
    std::shared_ptr<Wire> wire = controller->wire;
    {
        stubengine::ControllerRig rig(controller);
        ASSERT_TRUE(Started(rig));
        ASSERT_TRUE(ChoosesKeyboard(*controller, "Tastrel Essential mk3"));
        const int32_t param = controller->FindControllerParamId(c.param);
        ASSERT_NE(param, -1) << c.param;
        stubengine::OnMessageThread([&] {
            Korvane::JuceKorvaneLib::MidiAssignmentConfig mine;
            mine.SetName("Mine", false);
            mine.AssignCC(kControl, 0, param, false, false);
            controller->GetMidiConfigManager().AddOrReplaceConfig({"Mine", false}, mine, false);
            controller->GetMidiConfigManager().SetCurrentMidiConfigName({"Mine", false});
        });
        const int32_t first =
            InstrumentParamDescArray::Get().GetFirstMIDICCHelperVstIndex(controller->GetSlotInstrumentId(0));
        ASSERT_GE(first, 0) << "the instrument has no MIDI CC helper parameters";

        // The value line of the parameter screen (a value not picked up yet
        // carries a mark behind it).
        const std::string line = "\x02" + c.text;
        const size_t before = wire->Get().size();
        const auto shown = [&] {
            const auto frames = wire->Get();
            for (size_t i = before; i < frames.size(); ++i)
            {
                const std::string frame(frames[i].begin(), frames[i].end());
                for (const std::string& end : {std::string(1, '\0'), std::string("*", 2)})
                    if (frame.find(line + end) != std::string::npos)
                        return true;
            }
            return false;
        };
        // The control as the host hands it over, until the display takes it.
        EXPECT_TRUE(WaitFor(
            [&] {
                stubengine::OnMessageThread([&] {
                    controller->setParamNormalized(static_cast<Steinberg::Vst::ParamID>(first + kControl), c.value);
                });
                return shown();
            },
            kLongEnough))
            << "the keyboard did not show " << c.text << "; its last frame: " << [&] {
                   const auto frames = wire->Get();
                   std::string text;
                   if (frames.size() > before)
                       for (const uint8_t b : frames.back())
                           text += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "|";
                   return text;
               }();
    }
    testhost::SetStubEngine("");
}

// The display frame of a "Tastrel mk3" that carries one screen message.
std::vector<uint8_t> TS3Frame(const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> frame{0xF0, kSysexManufacturerId[0], kSysexManufacturerId[1], kSysexManufacturerId[2],
                               0x7F, 0x42, 0x00, 0x00, 0x04};
    frame.insert(frame.end(), message.begin(), message.end());
    frame.push_back(0xF7);
    return frame;
}

std::vector<uint8_t> PresetScreen(const std::string& name, const std::string& second, int32_t instrument)
{
    const TS3Line line1{name, 0, false};
    const TS3Line line2{second, 0, false};
    TS3Message m(16);
    m.SetLineFields(0, line1).SetLineFields(3, line2);
    m.SetField(6, TS3Message::Byte{static_cast<uint8_t>(*TS3Messages::InstrumentIconFromId(instrument))});
    return m.Serialise();
}

TEST(KeyboardOutput, ATastrelMk3BrowsesWithItsScreensAndThePushLoadsThePresetShown)
{
    namespace fs = std::filesystem;
    const fs::path presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
    fs::remove_all(presets);
    // without the presets folder an instance made beside the program, the
    // instance takes the program-data one
    fs::remove_all(fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources" / "preset");
    // a pad of the user's of that subtype, with its volume when given
    const auto writePad = [&](const std::string& name, const std::string& subtype, std::optional<float> volume) {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = "Mine";
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mVariationIndex = 0;
        data.mId.mSoundDesigner = "Me";
        data.mId.mType = "Pads";
        data.mId.mSubtype = subtype;
        if (volume)
            data.mParameters["Preset_Volume"] = *volume;
        return PresetData::WritePresetFile(presets / "Quirvel V" / "User" / "Mine" / name, data);
    };
    // two presets of the user's, one quiet and one loud
    const std::map<std::string, float> volumes{{"Quiet Pad", 0.2f}, {"Loud Lead", 0.9f}};
    for (const auto& [name, volume] : volumes)
        ASSERT_TRUE(writePad(name, "Warm", volume));
    // a pad of another subtype, last in the list: the pads' subtypes are a
    // level of the filters
    ASSERT_TRUE(writePad("Zephyr Pad", "Airy", std::nullopt));
    testhost::SetStubEngine("mode=constant;value=0.25;block=512");
    auto* controller = new KeyboardController("Tastrel mk3 MIDI 1");
    std::shared_ptr<Wire> wire = controller->wire;
    {
        stubengine::ControllerRig rig(controller);
        ASSERT_TRUE(Started(rig));
        ASSERT_TRUE(ChoosesKeyboard(*controller, "Tastrel mk3"));

        // the installed description serves the keyboard
        OutputHWManager* keyboard = controller->GetOutputHWManager();
        bool tree = false;
        stubengine::OnMessageThread([&] { tree = keyboard != nullptr && keyboard->GetSysexBrowser() != nullptr; });
        ASSERT_TRUE(tree) << "the keyboard's screen tree was not built from the installed description";

        // the presets are in the browser's list
        PresetManager* manager = controller->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(WaitFor(
            [&] {
                size_t found = 0;
                stubengine::OnMessageThread([&] {
                    auto* index = manager->GetPresetBrowserController().GetPresetIndex();
                    auto* database = index != nullptr ? index->GetBrowserController() : nullptr;
                    if (database == nullptr)
                        return;
                    dynamic_cast<Korvane::JuceKorvaneLib::DatabaseBrowserController&>(*database).UpdatePresetList(
                        true, false);
                    for (const auto& entry : database->GetResultList())
                        found += volumes.count(entry.mName);
                });
                return found == volumes.size();
            },
            kLongEnough));

        // the encoder turned as the keyboard's controller sends it: a preset
        // is shown on the keyboard's screen and nothing is loaded
        const auto turnId = static_cast<uint32_t>(controller->FindControllerParamId("Browse Preset"));
        const auto pushId = static_cast<uint32_t>(controller->FindControllerParamId("Validate Preset"));
        const int32_t volumeId = controller->FindControllerParamId("Preset_Volume");
        ASSERT_NE(volumeId, -1);
        const std::wstring loadedBefore = manager->GetCurrentPath();
        const size_t before = wire->Get().size();
        stubengine::OnMessageThread([&] {
            ParamValue step(65.0f / 127.0f);
            controller->SetParamValue(kMidiCC, turnId, step);
        });
        ShownPreset shown;
        stubengine::OnMessageThread([&] { shown = keyboard->GetLastPreset(); });
        ASSERT_EQ(volumes.count(shown.name), 1u) << shown.name;
        const int32_t instrument = shown.instrumentId;
        auto sent = [&](const std::vector<uint8_t>& frame, size_t from) {
            const auto frames = wire->Get();
            return std::find(frames.begin() + static_cast<std::ptrdiff_t>(std::min(from, frames.size())), frames.end(),
                             frame) != frames.end();
        };
        const std::vector<uint8_t> browsed = TS3Frame(PresetScreen(shown.name, "Warm", instrument));
        EXPECT_TRUE(WaitFor([&] { return sent(browsed, before); }, kLongEnough))
            << "the browsed preset's screen did not reach the keyboard";
        EXPECT_EQ(manager->GetCurrentPath(), loadedBefore) << "browsing loads nothing";

        // the push (pressed, let go) loads the preset shown; the host reads its volume
        const size_t beforePush = wire->Get().size();
        for (float v : {1.0f, 0.0f})
            stubengine::OnMessageThread([&] {
                ParamValue push(v);
                controller->SetParamValue(kMidiCC, pushId, push);
            });
        const std::wstring path = (presets / "Quirvel V" / "User" / "Mine" / shown.name).wstring();
        ASSERT_TRUE(WaitFor([&] { return stubengine::IsLoaded(*manager, path); }, kLongEnough));
        double read = -1.0;
        EXPECT_TRUE(WaitFor(
            [&] {
                stubengine::OnMessageThread([&] {
                    read = controller->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(volumeId));
                });
                return std::abs(read - volumes.at(shown.name)) < 1e-4;
            },
            kLongEnough))
            << read;
        // the loaded preset's screen
        EXPECT_TRUE(WaitFor([&] { return sent(TS3Frame(PresetScreen(shown.name, "Warm", instrument)), beforePush); },
                            kLongEnough));

        // MORE (key 4) opens the preset menu: its title and every row reach
        // the keyboard, one frame each
        const auto keyId = static_cast<uint32_t>(controller->FindControllerParamId("HardwareDisplayControl1"));
        auto key = [&](uint32_t index) {
            for (float v : {1.0f, 0.0f})
                stubengine::OnMessageThread([&] {
                    ParamValue press(v);
                    controller->SetParamValue(kMidiCC, keyId + index, press);
                });
        };
        const size_t beforeMenu = wire->Get().size();
        key(3);
        std::string title = shown.name;
        std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        TS3Format::ListScreen<std::monostate> menu;
        menu.title = title;
        for (const char* row : {"EDIT PRESET", "ADD PART 2", "KEYBOARD SETTINGS"})
            menu.rows.push_back({row, std::nullopt, {}});
        std::vector<std::vector<uint8_t>> menuFrames{TS3Frame(menu.TitleMsg())};
        for (uint64_t i = 0; i < menu.rows.size(); ++i)
            menuFrames.push_back(TS3Frame(menu.AppendMsg(i, menu.rows[i], uint16_t{0})));
        for (const auto& frame : menuFrames)
            EXPECT_TRUE(WaitFor([&] { return sent(frame, beforeMenu); }, kLongEnough));

        // the push on EDIT PRESET opens the edit page; VOLUME (key 8) on, the
        // encoder turns the preset's volume up
        stubengine::OnMessageThread([&] {
            for (float v : {1.0f, 0.0f}) {
                ParamValue push(v);
                controller->SetParamValue(kMidiCC, pushId, push);
            }
        });
        uint64_t state = 0;
        stubengine::OnMessageThread([&] { state = keyboard->GetSysexBrowser()->GetState(); });
        EXPECT_EQ(state, 4u) << "the edit page";
        key(7);
        const double volumeBefore = controller->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(volumeId));
        stubengine::OnMessageThread([&] {
            ParamValue step(65.0f / 127.0f);
            controller->SetParamValue(kMidiCC, turnId, step);
        });
        double volumeAfter = 0.0;
        stubengine::OnMessageThread([&] {
            volumeAfter = controller->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(volumeId));
        });
        EXPECT_GT(volumeAfter, volumeBefore) << "the encoder changed the preset's volume";

        // FILTERS (key 2): the filter page lists the types of the presets
        // folder, the type of ours among them
        const size_t beforeFilters = wire->Get().size();
        key(1);
        std::vector<std::string> rows;
        stubengine::OnMessageThread([&] {
            state = keyboard->GetSysexBrowser()->GetState();
            auto& shared = static_cast<SysexBrowserTree*>(keyboard->GetSysexTree())->GetShared();
            for (const auto& row : dynamic_cast<TS3BrowseFiltersScreen&>(*shared.components.at("Filters screen"))
                                       .GetList()
                                       .rows)
                rows.push_back(row.text);
        });
        EXPECT_EQ(state, 1u) << "browsing filters";
        EXPECT_NE(std::find(rows.begin(), rows.end(), "Pads"), rows.end());
        const std::vector<uint8_t> types = TS3Frame(TS3Message(40)
                                                        .SetField(0, std::string_view("TYPES"))
                                                        .SetField(2, TS3Message::Word{static_cast<uint16_t>(rows.size())})
                                                        .Serialise());
        EXPECT_TRUE(WaitFor([&] { return sent(types, beforeFilters); }, kLongEnough)) << "the filter page's title";

        // The push on our type opens its subtypes in the browser's filters;
        // BACK (the keyboard's back button) goes one filter level up, to the
        // types, and the keyboard stays on its filter page
        const auto filterLevel = [&] {
            int32_t kind = -1;
            stubengine::OnMessageThread([&] {
                auto* index = manager->GetPresetBrowserController().GetPresetIndex();
                auto* database = index != nullptr ? dynamic_cast<Korvane::JuceKorvaneLib::DatabaseBrowserController*>(
                                                        index->GetBrowserController())
                                                  : nullptr;
                if (database != nullptr && database->GetBrowseCurrent() != nullptr)
                    kind = database->GetBrowseCurrent()->kind;
            });
            return kind;
        };
        namespace SearchFilters = Korvane::JuceKorvaneLib::SearchFilters;
        ASSERT_EQ(filterLevel(), SearchFilters::kTypes);
        const auto pads = std::find(rows.begin(), rows.end(), "Pads");
        ASSERT_NE(pads, rows.end());
        stubengine::OnMessageThread([&] {
            ParamValue step((64.0f + static_cast<float>(pads - rows.begin())) / 127.0f);
            if (pads != rows.begin())
                controller->SetParamValue(kMidiCC, turnId, step);
            for (float v : {1.0f, 0.0f}) {
                ParamValue push(v);
                controller->SetParamValue(kMidiCC, pushId, push);
            }
        });
        ASSERT_TRUE(WaitFor([&] { return filterLevel() == SearchFilters::kSubtypes; }, kLongEnough))
            << "the type's subtypes";
        const int32_t backId = controller->FindControllerParamId("HardwareBackControl");
        ASSERT_NE(backId, -1);
        for (float v : {1.0f, 0.0f})
            stubengine::OnMessageThread([&] {
                ParamValue press(v);
                controller->SetParamValue(kMidiCC, static_cast<uint32_t>(backId), press);
            });
        EXPECT_TRUE(WaitFor([&] { return filterLevel() == SearchFilters::kTypes; }, kLongEnough))
            << "back to the types";
        stubengine::OnMessageThread([&] { state = keyboard->GetSysexBrowser()->GetState(); });
        EXPECT_EQ(state, 1u) << "still browsing filters";
    }
    testhost::SetStubEngine("");
}

// A playlist item loaded through the instance's playlist controller shows
// on the keyboard's display with its number and its song.
TEST(KeyboardOutput, APlaylistItemLoadedShowsOnTheKeyboardWithItsSong)
{
    namespace fs = std::filesystem;
    const fs::path presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
    fs::remove_all(presets);
    fs::remove_all(fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources" / "preset");
    const fs::path file = presets / "Quirvel V" / "User" / "Mine" / "Stage Pad";
    PresetData data;
    data.mId.mName = "Stage Pad";
    data.mId.mPack = "Mine";
    data.mId.mInstrumentId = 66;
    data.mId.mInstrumentVersion = "1.0.0";
    data.mId.mSoundDesigner = "Me";
    data.mId.mType = "Pads";
    ASSERT_TRUE(PresetData::WritePresetFile(file, data));
    testhost::SetStubEngine("mode=constant;value=0.25;block=512");
    auto* controller = new KeyboardController();
    std::shared_ptr<Wire> wire = controller->wire;
    {
        stubengine::ControllerRig rig(controller);
        ASSERT_TRUE(Started(rig));
        PresetManager* manager = controller->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        // the keyboard is chosen and the preset is in the browser's list
        ASSERT_TRUE(WaitFor(
            [&] {
                bool ready = false;
                stubengine::OnMessageThread([&] {
                    OutputMidiManager* out = controller->GetOutputMidiManager();
                    auto* index = manager->GetPresetBrowserController().GetPresetIndex();
                    auto* database = index != nullptr ? index->GetBrowserController() : nullptr;
                    if (out == nullptr || !out->HasOpenPort() || database == nullptr ||
                        out->GetCurrentControllerName() != "Tastrel Essential mk3")
                        return;
                    dynamic_cast<Korvane::JuceKorvaneLib::DatabaseBrowserController&>(*database).UpdatePresetList(
                        true, false);
                    for (const auto& entry : database->GetResultList())
                        ready = ready || entry.mName == "Stage Pad";
                });
                return ready;
            },
            kLongEnough));

        auto* playlists = dynamic_cast<Korvane::JuceKorvaneLib::PlaylistController*>(
            manager->GetPresetBrowserController().GetPlaylistController());
        ASSERT_NE(playlists, nullptr);
        const size_t before = wire->Get().size();
        bool loaded = false;
        stubengine::OnMessageThread([&] {
            std::string name = "Gig";
            std::string song = "Opener";
            std::string error;
            if (!playlists->CreatePlaylist(name, error, false, {}) || !playlists->AddSong(name, song, error, false))
                return;
            playlists->AddPresetFileToSong(file, name, song);
            playlists->SetCurrentPlaylist(name);
            loaded = playlists->LoadItem(1, false);
        });
        ASSERT_TRUE(loaded);
        const auto shows = [&](const std::string& text) {
            const auto frames = wire->Get();
            for (size_t i = before; i < frames.size(); ++i)
                if (std::string(frames[i].begin(), frames[i].end()).find(text) != std::string::npos)
                    return true;
            return false;
        };
        // A "Tastrel Essential mk3" marks the loaded item ahead of its number.
        EXPECT_TRUE(WaitFor([&] { return shows("*1 Stage Pad") && shows("Opener"); }, kLongEnough))
            << "the playlist item did not reach the keyboard's display";

        // A click in the playlists menu: while no view shows the playlist
        // nothing changes; while one does, the keyboard browses it and the
        // playlist without a current item has its first preset selected.
        struct OpenView : Korvane::JuceKorvaneLib::IPlaylistController::IView
        {
            void PlaylistReloaded() override {}
            void CurrentItemChanged(int32_t) override {}
            void ShowItem(int32_t) override {}
            void SelectedItemChanged(int32_t) override {}
        } view;
        int32_t closedSelected = 0;
        int32_t openSelected = -1;
        stubengine::OnMessageThread([&] {
            playlists->ClearCurrentItem();
            playlists->SelectItem(-1, false);
            playlists->OnPlaylistsMenuClicked();
            closedSelected = playlists->GetSelectedItem();
            playlists->AddView(&view);
            playlists->OnPlaylistsMenuClicked();
            openSelected = playlists->GetSelectedItem();
            playlists->RemoveView(&view);
        });
        EXPECT_EQ(closedSelected, -1);
        EXPECT_EQ(openSelected, 1) << "the open playlist's first preset was not selected";
    }
    testhost::SetStubEngine("");
}

} // namespace
