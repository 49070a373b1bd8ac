// The product's controller, built in this program as the plug-in module
// builds it, against the simulated unit playing the product on the virtual
// USB link: synchronisation by model and firmware version, the unit's
// global settings, the edit buffer both ways, presets in the unit's slots,
// a unit that restarts in the middle of a store, an instance destroyed
// while its unit is unreachable, a synchronisation that sends the instance's
// sound leaving every host value and the preset's mark alone, and the notes
// played in the host forwarded to a controller keyboard while the instance
// is linked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HwVstRemoteController.h"
#include "MultiInstanceManagerImpl.h"
#include "NoPluginConsoleHost.h"
#include "PackageTestSupport.h"
#include "basictools/Resources.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "fwupdate/UpdateSettings.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "jucekorvanelib/Utils/StandaloneHostLink.h"
#include "wrapperlib/Slots/MainSlot.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "hwpresets/AudioSampleRecord.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/Midi/MidiOutputPort.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "hwpresets/PresetResourceIndex.h"
#include "hwstorage/CommandQueue.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/Gate.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

using namespace Korvane;
using Korvane::HwVstTools::MultiInstanceManagerImpl;
using Korvane::Quirvel::QuirvelController;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;
using namespace std::chrono_literals;

namespace {

// "KEY value" of a control reply; -1 when absent.
int64_t Stat(const UnitSimProcess& unit, const std::string& command, const std::string& key)
{
    for (const auto& line : unit.Command(command))
        if (line.rfind(key + " ", 0) == 0)
            return std::stoll(line.substr(key.size() + 1));
    return -1;
}

// The view of an instance's update controller in the tests: it counts the
// panel clears asked for on the message thread and can hold the update at
// the first progress report of one step until the test opens its gate.
class TestUpdateView : public Brindle::IUpdateController::IView
{
public:
    explicit TestUpdateView(Brindle::IUpdateController& update, std::optional<Brindle::UpdateStep> holdAt = std::nullopt)
        : mUpdate(update), mHoldAt(holdAt)
    {
        update.SetView(this);
    }
    ~TestUpdateView()
    {
        mUpdate.SetView(nullptr);
        gate.Open();
    }
    TestUpdateView(const TestUpdateView&) = delete;
    TestUpdateView& operator=(const TestUpdateView&) = delete;

    void OnDeviceConnected() override { ++connected; }
    void OnDeviceUnavailable() override { ++unavailable; }
    void OnUpdateFailed(const FwUpdate::Result&) override {}
    void Refresh() override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++messageThreadRefreshes;
    }
    void SetControlsEnabled(bool) override {}
    void SetProgressValue(float, int) override {}
    void OnProgress(float, const std::string&) override
    {
        if (mHoldAt && mUpdate.GetStep() == static_cast<int32_t>(*mHoldAt) && !mHeld.exchange(true))
            gate.Wait();
    }
    void OnLatestVersion(const std::string& version) override
    {
        std::lock_guard<std::mutex> lock(mLatestLock);
        mLatest = version;
    }
    std::string Latest() const
    {
        std::lock_guard<std::mutex> lock(mLatestLock);
        return mLatest;
    }

    TestSupport::Gate gate;
    std::atomic<int> messageThreadRefreshes{0};
    std::atomic<int> connected{0};
    std::atomic<int> unavailable{0};

private:
    Brindle::IUpdateController& mUpdate;
    std::optional<Brindle::UpdateStep> mHoldAt;
    std::atomic<bool> mHeld{false};
    mutable std::mutex mLatestLock;
    std::string mLatest;
};

class ProductControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        folder = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("qv_product_vusb_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder);
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, folder->c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
        delete folder;
        folder = nullptr;
    }

    void TearDown() override
    {
        rig.reset();
        if (unit)
            unit->Stop();
        unit.reset();
    }

    void StartUnit(uint16_t productId, const std::string& firmware)
    {
        UnitSimProcess::Options options;
        options.productId = productId;
        options.serialNumber =
            std::string("QV") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + firmware;
        for (auto& c : options.serialNumber)
            if (c == '.' || c == '/')
                c = '_';
        options.extraArguments = {"--firmware", firmware};
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        unitId = {productId, options.serialNumber, Pansync::ConnectionType::USB};
    }

    void StartController()
    {
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
    }

    // One more instance of the host, started as StartController starts one.
    struct Instance
    {
        QuirvelController* controller = nullptr;
        std::unique_ptr<stubengine::ControllerRig> rig;
    };
    static Instance StartInstance()
    {
        Instance instance;
        instance.controller = new QuirvelController();
        instance.rig = std::make_unique<stubengine::ControllerRig>(instance.controller);
        EXPECT_TRUE(instance.rig->Start(48000.0, 512));
        return instance;
    }

    static MultiInstanceManagerImpl& Manager() { return MultiInstanceManagerImpl::GetInstance(); }

    // The instance's update controller, trusting the packages of this test
    // and writing its reports into the test's folder.
    Brindle::FirmwareUpdateController& PrepareUpdates(QuirvelController& instance)
    {
        Brindle::FirmwareUpdateController* update = instance.GetFirmwareUpdateController();
        EXPECT_NE(update, nullptr);
        update->GetUpdater().SetTrust(packageKey.Trust());
        update->SetReportFolder(scratch / "reports");
        update->SetRestartTimeout(20);
        return *update;
    }

    // A DFU package of the unit's firmware `version`, signed by the test key
    // (or by a key nobody trusts).
    std::string Package(const std::string& version, size_t size, bool trusted = true)
    {
        const std::filesystem::path file = scratch / ((trusted ? "signed-" : "unsigned-") + version + ".zip");
        const FwUpdate::Testing::TestKeyPair untrusted;
        FwUpdate::Testing::TestPackage::WithImages({{"quirvel.dfu", FwUpdate::Testing::MakeUnitImage(version, size)}},
                                                   R"("productid":"0x602")", R"("method":"dfu")")
            .WriteZip(file, trusted ? packageKey : untrusted);
        return file.string();
    }

    bool UnitListed()
    {
        return WaitFor([&] { return Manager().GetConnections().count(unitId) != 0; }, 10000ms);
    }

    // Chooses the unit as the device selector does and synchronises.
    bool Sync()
    {
        if (!UnitListed())
            return false;
        controller->SetCurrentConnection(unitId);
        return !Manager().RequestConnection(controller, unitId).expired();
    }

    uint32_t ParamId(const std::string& name)
    {
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(0);
    }

    // The text of a data parameter, read on the message thread.
    std::string ParamText(uint32_t id)
    {
        std::string text;
        stubengine::OnMessageThread([&] {
            uint32_t size = 0;
            const void* data = nullptr;
            bool changed = false;
            controller->GetSlotParamData(id, size, data, changed);
            if (data != nullptr)
                text.assign(static_cast<const char*>(data), size);
        });
        return text;
    }

    void SetOnMessageThread(int32_t source, uint32_t id, WrapperLib::ParamValue value)
    {
        stubengine::OnMessageThread([&] { controller->SetParamValue(source, id, value); });
    }

    static WrapperLib::ParamValue Text(const std::string& text)
    {
        WrapperLib::ParamValue value;
        value.SetData(text.data(), static_cast<uint32_t>(text.size()));
        return value;
    }

    JuceKorvaneLib::PresetData Preset(const std::string& name, float volume)
    {
        JuceKorvaneLib::PresetData preset = controller->GetCurrentPresetData();
        preset.mId.mName = name;
        preset.mParameters["Osc1_Volume"] = volume;
        return preset;
    }

    // Writes a named preset file (bank "Tests") and loads it as a user
    // loads one; the file's path.
    std::filesystem::path LoadPresetFile(const std::string& folder, const std::string& name, float volume)
    {
        auto* manager = controller->GetPresetManager();
        const std::filesystem::path file = std::filesystem::path(testhost::MakeTempFolder(folder)) / name;
        auto preset = Preset(name, volume);
        preset.mId.mPack = "Tests";
        EXPECT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(file, preset));
        JuceKorvaneLib::PresetLoadRequest load;
        load.path = file.wstring();
        load.readOption = 1;
        load.setIndex = 1;
        manager->RequestPresetLoad(load);
        EXPECT_TRUE(WaitFor([&] { return stubengine::IsLoaded(*manager, file.wstring()); }, 10000ms));
        return file;
    }

    static std::filesystem::path* folder;
    FwUpdate::Testing::TestKeyPair packageKey;
    FwUpdate::Testing::ScratchFolder scratch;
    std::unique_ptr<UnitSimProcess> unit;
    Pansync::ConnectionId unitId;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
};

std::filesystem::path* ProductControllerTest::folder = nullptr;

} // namespace

TEST_F(ProductControllerTest, SynchronisesByModelAndFirmwareVersion)
{
    const struct
    {
        uint16_t productId;
        const char* firmware;
        bool synchronised;
    } cases[] = {
        {0x0602, "5.0.7", true},
        {0x0605, "1.1.0", true},
        {0x0602, "5.1.0", false},
        {0x0605, "1.2.0", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.productId) + " " + c.firmware);
        StartUnit(c.productId, c.firmware);
        StartController();
        stubengine::LogLines log({{"hwvst.comm.sync", kLogInfo}});
        ASSERT_TRUE(UnitListed());
        std::optional<TestUpdateView> view;
        view.emplace(*controller->GetUpdateController());
        // Choosing the unit hands it to the update controller, which reads
        // its version at once.
        controller->SetCurrentConnection(unitId);
        EXPECT_EQ(Brindle::VersionToString(controller->GetFirmwareUpdateController()->GetCurrentVersion()),
                  c.firmware);
        EXPECT_EQ(Sync(), c.synchronised);
        const auto version = controller->GetLinkedFirmwareVersion();
        const std::string versionText = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                                        std::to_string(version.patch);
        if (c.synchronised)
        {
            EXPECT_EQ(versionText, c.firmware);
            EXPECT_TRUE(controller->IsRemoteAppRunning());
            // The unit reported "Ping" after the controller set it, and was
            // asked for each of its 112 global settings.
            EXPECT_GE(Stat(*unit, "product-stats", "ping-reports"), 1);
            EXPECT_TRUE(WaitFor([&] { return Stat(*unit, "product-stats", "global-gets") == 112; }, 20000ms))
                << Stat(*unit, "product-stats", "global-gets");
            EXPECT_EQ(controller->GetVersionStatus(), 1);
            EXPECT_EQ(view->messageThreadRefreshes.load(), 0);
        }
        else
        {
            EXPECT_EQ(controller->GetVersionStatus(), 2);
            EXPECT_EQ(log.Count("Remote version is not compatible (10)"), 1);
            EXPECT_EQ(Stat(*unit, "product-stats", "global-gets"), 0);
            // The refused unit clears the firmware panel.
            EXPECT_TRUE(WaitFor([&] { return view->messageThreadRefreshes.load() == 1; }, 5000ms));
        }
        view.reset();
        rig.reset();
        unit->Stop();
        unit.reset();
    }
}

TEST_F(ProductControllerTest, UnitThatNeverReportsPingIsUnreachable)
{
    StartUnit(0x0602, "5.0.7");
    ASSERT_TRUE(unit->CommandOk("product-ping-report off"));
    StartController();
    stubengine::LogLines log({{"hwvst.comm.sync", kLogInfo}});
    EXPECT_FALSE(Sync());
    EXPECT_FALSE(controller->IsRemoteAppRunning());
    // Every attempt of the ping loop set 0x7001; none was reported back.
    EXPECT_GT(Stat(*unit, "product-stats", "pings"), 1);
    EXPECT_EQ(Stat(*unit, "product-stats", "ping-reports"), 0);
}

// The instance plays a named preset loaded from a file, as a user loads one;
// it goes to the unit's edit buffer, the instance moves on, and the edit
// buffer pulled back brings the sound and its name back.
namespace {
// The parameter changes it follows: id and source of each.
struct ChangeSources : WrapperLib::IParamListener
{
    // The link's thread may still report a change while the test ends.
    ~ChangeSources() override { StopListening(); }
    void ParamChangedNotification(uint32_t id, const WrapperLib::ParamValue&, int32_t source) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        heard.emplace_back(id, source);
    }
    std::vector<std::pair<uint32_t, int32_t>> Heard()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return heard;
    }
    std::mutex mutex;
    std::vector<std::pair<uint32_t, int32_t>> heard;
};
} // namespace

// The link shows its state and its attempt as internal changes; such a
// change of its state neither marks the current preset nor makes an undo
// step.
TEST_F(ProductControllerTest, TheLinkStateIsAnInternalChangeThatMarksNothing)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    auto* manager = controller->GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const uint32_t state = ParamId("Instance State");
    const uint32_t attempt = ParamId("SyncAttemptInProgress");
    ChangeSources changes;
    stubengine::OnMessageThread([&] {
        controller->GetParamInterfaceForAction(state, changes);
        controller->GetParamInterfaceForAction(attempt, changes);
        ASSERT_FALSE(manager->IsModified());
        const int transactions = controller->GetUndoSystem().GetTransactionCount();
        for (float value : {0.0f, 0.5f, 1.0f})
        {
            WrapperLib::ParamValue v(value);
            controller->SetParamValue(WrapperLib::kInternal, state, v);
        }
        EXPECT_FALSE(manager->IsModified());
        EXPECT_EQ(controller->GetUndoSystem().GetTransactionCount(), transactions);
    });
    changes.heard.clear();
    ASSERT_TRUE(Sync());
    const auto heardBoth = [&] {
        const auto heard = changes.Heard();
        const auto of = [&](uint32_t id) {
            return std::any_of(heard.begin(), heard.end(), [&](const auto& change) { return change.first == id; });
        };
        return of(state) && of(attempt);
    };
    ASSERT_TRUE(WaitFor(heardBoth, 10000ms));
    for (const auto& [id, source] : changes.Heard())
        EXPECT_EQ(source, WrapperLib::kInternal) << id;
}

TEST_F(ProductControllerTest, EditBufferPushedThenPulled)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    const uint32_t volume = ParamId("Osc1_Volume");
    auto* manager = controller->GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const std::filesystem::path file = LoadPresetFile("editbuffer", "Warm Pad", 0.25f);
    ASSERT_FALSE(HasFailure());
    ASSERT_NEAR(controller->GetFloatParamValue(volume), 0.25f, 1e-3f);

    auto& browser = controller->GetPresetBrowserController();
    stubengine::OnMessageThread([&] { controller->PushStateToHardware(); });
    ASSERT_TRUE(WaitFor([&] { return browser.GetTransfersDone() == 1; }, 10000ms));
    EXPECT_TRUE(browser.GetLastTransferResult());
    EXPECT_FALSE(browser.IsHardwareTransfer());

    // The instance moves on; the unit's edit buffer brings the sound back.
    stubengine::OnMessageThread([&] {
        WrapperLib::ParamValue v(0.75f);
        controller->SetParamValue(HwVstTools::kSourceInternal, volume, v);
    });
    ASSERT_TRUE(WaitFor([&] { return std::abs(controller->GetFloatParamValue(volume) - 0.75f) < 1e-3f; }, 5000ms));
    stubengine::OnMessageThread([&] { controller->RequestStateFromHardware(); });
    ASSERT_TRUE(controller->WaitForStateRequest(10000));
    const auto& pulled = controller->GetHardwarePreset();
    ASSERT_EQ(pulled.mParameters.count("Osc1_Volume"), 1u);
    EXPECT_NEAR(pulled.mParameters.at("Osc1_Volume"), 0.25f, 1e-3f);
    EXPECT_EQ(pulled.mId.mName, "Warm Pad");
    EXPECT_FALSE(pulled.mId.mPack.empty());
    EXPECT_TRUE(WaitFor([&] { return browser.IsLoadedFromHardware(); }));
    EXPECT_TRUE(WaitFor([&] { return std::abs(controller->GetFloatParamValue(volume) - 0.25f) < 1e-3f; }, 10000ms))
        << controller->GetFloatParamValue(volume);
    // The pulled preset is the current one, no longer the file's.
    stubengine::OnMessageThread([&] {
        EXPECT_NE(manager->GetCurrentPath(), file.wstring());
        EXPECT_EQ(manager->GetCurrentPreset().mId.mName, "Warm Pad");
    });
}

// One message of the unit that cannot be read is lost alone: the link still
// hears the unit's knobs after it.
TEST_F(ProductControllerTest, AnUnreadableMessageFromTheUnitLeavesTheLinkListening)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    const uint32_t cutoff = ParamId("Vcf_Cutoff");
    const auto value = [&] { return controller->GetFloatParamValue(cutoff); };
    // A frame whose payload is no message (bytes 0, 1, 2, ...), twice.
    ASSERT_TRUE(unit->CommandOk("usb-send 16"));
    ASSERT_TRUE(unit->CommandOk("usb-send 24"));
    ASSERT_TRUE(unit->CommandOk("param-set 0x1019 0"));
    EXPECT_TRUE(WaitFor([&] { return value() < 0.05f; }, 10000ms)) << value();
    ASSERT_TRUE(unit->CommandOk("param-set 0x1019 32767"));
    EXPECT_TRUE(WaitFor([&] { return value() > 0.95f; }, 10000ms)) << value();
}

// At its first synchronisation an instance with a sound of its own (a preset
// loaded, a project's state restored) sends that sound to the unit; only an
// instance still on its start-up sound takes the unit's edit buffer.
TEST_F(ProductControllerTest, TheFirstSynchronisationKeepsASoundOfTheInstancesOwn)
{
    enum class Own
    {
        None,
        LoadedPreset,
        RestoredState
    };
    const struct
    {
        const char* name;
        Own own;
        int32_t settle; // 1 the unit's sound taken, 2 the instance's sent
    } cases[] = {
        {"start-up sound", Own::None, 1},
        {"a preset loaded", Own::LoadedPreset, 2},
        {"a project's state restored", Own::RestoredState, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartUnit(0x0602, "5.0.7");
        StartController();
        const uint32_t volume = ParamId("Osc1_Volume");
        auto* manager = controller->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        if (c.own == Own::LoadedPreset)
        {
            LoadPresetFile("ownsound", "Own Pad", 0.25f);
            ASSERT_FALSE(HasFailure());
        }
        else if (c.own == Own::RestoredState)
        {
            // The project was saved by another instance playing its own sound.
            SetOnMessageThread(HwVstTools::kSourceInternal, volume, WrapperLib::ParamValue(0.25f));
            ASSERT_TRUE(WaitFor([&] { return std::abs(controller->GetFloatParamValue(volume) - 0.25f) < 1e-3f; }));
            testhost::MemoryStream saved;
            ASSERT_EQ(controller->getState(&saved), Steinberg::kResultOk);
            rig.reset();
            StartController();
            manager = controller->GetPresetManager();
            saved.position = 0;
            ASSERT_EQ(controller->setState(&saved), Steinberg::kResultOk);
            ASSERT_TRUE(WaitFor([&] { return std::abs(controller->GetFloatParamValue(volume) - 0.25f) < 1e-3f; }));
        }
        ASSERT_TRUE(Sync());
        ASSERT_TRUE(WaitFor([&] { return controller->GetSettleResult() != 0; }, 10000ms));
        EXPECT_EQ(controller->GetSettleResult(), c.settle);
        if (c.settle == 2)
        {
            auto& browser = controller->GetPresetBrowserController();
            EXPECT_TRUE(WaitFor([&] { return browser.GetTransfersDone() >= 1; }, 10000ms));
            EXPECT_NEAR(controller->GetFloatParamValue(volume), 0.25f, 1e-3f);
        }
        rig.reset();
        unit->Stop();
        unit.reset();
    }
}

// The unit names oscillator 1's wavetable and sample otherwise than the
// instrument description does: what the edit buffer holds still reaches the
// samples manager when the instance takes it.
TEST_F(ProductControllerTest, EditBufferPulledSetsTheSamplesManagersWavetableAndSample)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    auto* samples = controller->GetMainSlot().GetSamplesManager();
    ASSERT_NE(samples, nullptr);
    const uint32_t wavetable = ParamId("Osc1_Wavetable");
    const uint32_t sample = ParamId("Osc1_Sample");
    const struct
    {
        const char* name;
        float oscType; // of 24
        const char* key;
        const char* path;
        uint32_t param;
    } cases[] = {
        {"Glass Table", 15.5f, Quirvel::kOsc1WavetableObject, "Factory/WT/Factory/Basic Saw.raw", wavetable},
        {"Loop Sample", 16.5f, Quirvel::kOsc1SampleObject, "User/Samples/Imported/USR Loop.raw12b", sample},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto preset = Preset(c.name, 0.5f);
        preset.mId.mPack = "Tests";
        preset.mParameters["Osc1_Type"] = c.oscType / 24.f;
        preset.mDataParameters[c.key] = Quirvel::SerializeAudioSample({c.path});
        ASSERT_TRUE(controller->StorePreset(static_cast<uint16_t>(QuirvelController::kEditBufferIndex), preset));
        stubengine::OnMessageThread([&] { controller->RequestStateFromHardware(); });
        ASSERT_TRUE(controller->WaitForStateRequest(10000));
        EXPECT_TRUE(WaitFor([&] {
            std::string path;
            stubengine::OnMessageThread([&] { path = samples->GetAudioSample(c.param).GetPath(); });
            return path == c.path;
        }, 10000ms)) << ParamText(c.param);
    }
}

// At start the controller reads the bundle's controllers file and the
// product's own one in the shared folder: the controllers of both can be
// driven, and the list to choose from names the default controller first,
// then every controller of the files, those of the product file last.
TEST_F(ProductControllerTest, ControllersOfTheBundleAndOfTheProductFileAreListedAtStart)
{
    const std::filesystem::path shared =
        std::filesystem::path(testhost::UseTempProgramData()) / "Korvane" / "Shared" / "controllers";
    std::filesystem::create_directories(shared);
    const std::filesystem::path productFile =
        shared / (JuceKorvaneLib::GetProductDisplayName(JuceKorvaneLib::kOwnProductId, true) + ".xml");
    std::ofstream(productFile) << "<rootnode><controller name=\"Studio Pads\"><device midiname=\"Studio Pads MIDI\"/>"
                                  "</controller><controller name=\"Tastrel mk3\"><device midiname=\"Other\"/>"
                                  "</controller></rootnode>";
    StartController();
    std::filesystem::remove_all(shared.parent_path());

    const std::vector<std::string>& names = controller->GetSelectableControllerNames();
    ASSERT_GE(names.size(), 4u);
    // The default controller, then the same name again as the file declares it.
    EXPECT_EQ(names[0], "Generic MIDI Controller");
    EXPECT_EQ(names[1], "Generic MIDI Controller");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Tastrel mk3"), 1) << "a product file's name is listed once";
    EXPECT_EQ(names.back(), "Studio Pads");

    WrapperLib::OutputMidiManager* output = controller->GetOutputMidiManager();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->FindController("Tastrel mk3").mName, "Tastrel mk3");
    const WrapperLib::MidiControllerDesc& pads = output->FindController("Studio Pads");
    EXPECT_EQ(pads.mName, "Studio Pads");
    EXPECT_EQ(pads.mOutputNames, std::vector<std::string>{"Studio Pads MIDI"});
}

TEST_F(ProductControllerTest, PresetStoredInSlotReadsBackEqual)
{
    StartUnit(0x0605, "1.1.0");
    StartController();
    ASSERT_TRUE(Sync());
    EXPECT_EQ(HwVstTools::ResourceTransferer::MakePresetResourceName(0x0102), std::string("\x02\x01", 2));

    const auto stored = Preset("Slot 0102", 0.4f);
    ASSERT_TRUE(controller->StorePreset(0x0102, stored));
    JuceKorvaneLib::PresetData first;
    ASSERT_TRUE(controller->RetrievePreset(0x0102, first));
    EXPECT_EQ(first.mId.mName, "Slot 0102");
    EXPECT_NEAR(first.mParameters.at("Osc1_Volume"), 0.4f, 1e-3f);

    // What came back stores to the very same record: a second round gives
    // every parameter exactly.
    ASSERT_TRUE(controller->StorePreset(0x0103, first));
    JuceKorvaneLib::PresetData second;
    ASSERT_TRUE(controller->RetrievePreset(0x0103, second));
    EXPECT_EQ(second.mParameters, first.mParameters);
    EXPECT_EQ(second.mId.mName, first.mId.mName);

    // A slot nobody stored is no preset.
    JuceKorvaneLib::PresetData empty;
    EXPECT_FALSE(controller->RetrievePreset(0x01FF, empty));
}

TEST_F(ProductControllerTest, UnitRestartedDuringStoreKeepsOldSlotAndInstancePreset)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(controller->StorePreset(0x0102, Preset("Old", 0.3f)));
    const uint32_t volume = ParamId("Osc1_Volume");
    const float instanceVolume = controller->GetFloatParamValue(volume);
    const std::string instanceName = controller->GetCurrentPresetData().mId.mName;

    // The unit loses power at the second chunk of the new record.
    ASSERT_TRUE(unit->CommandOk("resource-restart-after store 2"));
    EXPECT_FALSE(controller->StorePreset(0x0102, Preset("New", 0.9f)));
    EXPECT_EQ(controller->GetFloatParamValue(volume), instanceVolume);
    EXPECT_EQ(controller->GetCurrentPresetData().mId.mName, instanceName);

    ASSERT_TRUE(unit->Restart());
    ASSERT_TRUE(WaitFor([&] { return Sync(); }, 20000ms));
    JuceKorvaneLib::PresetData back;
    ASSERT_TRUE(controller->RetrievePreset(0x0102, back));
    EXPECT_EQ(back.mId.mName, "Old");
    EXPECT_NEAR(back.mParameters.at("Osc1_Volume"), 0.3f, 1e-3f);
}

TEST_F(ProductControllerTest, DestroyedWhileUnitUnreachableDropsWaitingCommands)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    stubengine::LogLines log({{"controller", kLogDebug}});
    // The unit dies at the first chunk of the running store.
    ASSERT_TRUE(unit->CommandOk("resource-restart-after store 1"));

    std::atomic<int> stores{0};
    std::atomic<bool> storeResult{true};
    std::atomic<int> waitingRan{0};
    auto& queue = controller->GetCommandQueue();
    std::promise<void> started;
    queue.Add(
        "Store while unreachable",
        [&](Quirvel::Hardware::CommandQueue&) {
            started.set_value();
            // Runs on while the controller is being destroyed.
            WaitFor([&] { return log.Count("Closing the command queue") > 0; }, 20000ms);
            storeResult = controller->StorePreset(0x0102, Preset("Lost", 0.5f));
            ++stores;
        },
        100);
    for (int i = 0; i < 3; ++i)
        queue.Add("Waiting", [&](Quirvel::Hardware::CommandQueue&) { ++waitingRan; }, 0);
    ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);

    rig.reset(); // the destructor waits for the running store only
    EXPECT_EQ(stores.load(), 1);
    EXPECT_FALSE(storeResult.load());
    EXPECT_EQ(waitingRan.load(), 0);
}

// A wavetable chosen for oscillator 1 goes to the unit's user folder and the
// unit is told its name; a path that a preset load sets is not sent. The
// path is set on the plug-in's own path parameter, a data parameter.
TEST_F(ProductControllerTest, Oscillator1WavetableIsSentAndNamedToTheUnit)
{
    // The mirror of the unit's content lives in the product's samples folder.
    std::filesystem::create_directories(std::filesystem::path(testhost::UseTempProgramData()) / "Korvane" /
                                        "Samples" / "Quirvel V");
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    const uint32_t type = ParamId("Osc1_Type");
    const auto folder = std::filesystem::path(testhost::MakeTempFolder("osc1files"));
    const auto file = folder / "Growl Table.raw";
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(3 * 512, 'w');
    }
    stubengine::LogLines log({{"comm", kLogDebug}});
    const auto listed = [&] {
        for (const auto& line : unit->Command("fs-list rwt"))
            if (line.rfind("USR Growl", 0) == 0)
                return line;
        return std::string();
    };
    const uint32_t wavetablePath = ParamId("Osc1WavetablePath");
    const auto pathChanged = [&](const std::filesystem::path& path, int32_t source) {
        SetOnMessageThread(source, wavetablePath, Text(path.string()));
        std::string held;
        stubengine::OnMessageThread([&] {
            uint32_t size = 0;
            const void* data = nullptr;
            bool changed = false;
            controller->GetSlotParamData(wavetablePath, size, data, changed);
            if (data != nullptr)
                held.assign(static_cast<const char*>(data), size);
        });
        EXPECT_EQ(held.substr(0, held.find('\0')), path.string());
    };

    SetOnMessageThread(HwVstTools::kSourceInternal, type, WrapperLib::ParamValue(0.625f)); // wavetable
    pathChanged(file, HwVstTools::kSourceInternal);
    ASSERT_TRUE(WaitFor([&] { return !listed().empty(); }, 20000ms)) << log.Count("Sending ");
    EXPECT_EQ(listed(), "USR Growl Tab " + std::to_string(3 * 512));
    ASSERT_TRUE(WaitFor([&] {
        const auto name = unit->Command("param-get 0x10CE");
        return !name.empty() && name.front().find("rwt/USR Growl Tab") != std::string::npos;
    }, 10000ms));

    // A path that a preset load sets stays in the plug-in. The queue runs one
    // command at a time: one queued after the load's ends after anything the
    // load could have queued.
    pathChanged(folder / "Other.raw", HwVstTools::kSourcePresetLoading);
    std::promise<void> drained;
    controller->GetCommandQueue().Add("Drain", [&](Quirvel::Hardware::CommandQueue&) { drained.set_value(); }, -100);
    ASSERT_EQ(drained.get_future().wait_for(20s), std::future_status::ready);
    // One upload ended, and the unit holds that file alone.
    EXPECT_EQ(log.Count("  Done: "), 1);
    int items = 0;
    for (const auto& line : unit->Command("fs-list rwt"))
        items += line.rfind("USR ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(items, 1);
}

// The scan rereads the unit's 512 slots on the command queue and then tells
// its listeners on the message thread.
TEST_F(ProductControllerTest, HardwareContentScanRescansTheIndexThenSignalsOnTheMessageThread)
{
    StartController();
    auto& browser = controller->GetPresetBrowserController();
    JuceKorvaneLib::PresetData organ;
    organ.mId.mName = "Organ";
    organ.mDataParameters[Quirvel::kOsc1WavetableObject] = Quirvel::SerializeAudioSample({"USR Organ 12.wav"});
    browser.SetPreset(7, organ);

    std::atomic<int> signals{0};
    std::atomic<bool> onMessageThread{false};
    std::atomic<std::size_t> recordsSeen{0};
    controller->ConnectHardwareContentChanged([&] {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        recordsSeen = controller->GetPresetResourceIndex().GetRecordCount();
        ++signals;
    });
    controller->ScanHardwareContent();
    ASSERT_TRUE(WaitFor([&] { return signals.load() == 1; }, 10000ms));
    EXPECT_TRUE(onMessageThread.load());
    EXPECT_EQ(recordsSeen.load(), 512u);
    std::vector<uint16_t> users;
    controller->GetPresetResourceIndex().ForEachPresetUsing(
        Quirvel::Hardware::RemotePath(std::filesystem::path("fwt/USR Organ 12")),
        [&](const Quirvel::Hardware::PresetResourceIndex::Record& r) { users.push_back(r.id); });
    EXPECT_EQ(users, std::vector<uint16_t>{7});

    // A second scan sees a changed slot and signals again.
    organ.mDataParameters.clear();
    browser.SetPreset(7, organ);
    controller->ScanHardwareContent();
    ASSERT_TRUE(WaitFor([&] { return signals.load() == 2; }, 10000ms));
    users.clear();
    controller->GetPresetResourceIndex().ForEachPresetUsing(
        Quirvel::Hardware::RemotePath(std::filesystem::path("fwt/USR Organ 12")),
        [&](const Quirvel::Hardware::PresetResourceIndex::Record& r) { users.push_back(r.id); });
    EXPECT_TRUE(users.empty());
}

// The product's converter of earlier editions, asked through ConvertPreset:
// a wavetable reference of a preset older than 2.80.0 moves into the factory
// folder; a newer one stays.
static void ExpectEarlierEditionsConverted(QuirvelController& controller, bool onMessageThread)
{
    const struct
    {
        const char* version;
        const char* path;
        bool changed;
        const char* result;
    } cases[] = {
        {"2.79.9", "Growl I.raw", true, "Factory/WT/Factory/Growl 1.raw"},
        {"2.80.0", "User/My Table.raw", false, "User/My Table.raw"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        JuceKorvaneLib::PresetData preset;
        preset.mId.mInstrumentVersion = c.version;
        preset.mDataParameters[Quirvel::kOsc1WavetableObject] = Quirvel::SerializeAudioSample({c.path});
        bool changed = false;
        if (onMessageThread)
            stubengine::OnMessageThread([&] { changed = controller.ConvertPreset(preset); });
        else
            changed = controller.ConvertPreset(preset);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(Quirvel::DeserializeAudioSample(preset.mDataParameters.at(Quirvel::kOsc1WavetableObject)).path,
                  c.result);
    }
}

// Without a preset manager (before initialize) the product's own converter
// brings an older preset up to date, after a warning.
TEST_F(ProductControllerTest, ConvertPresetWithoutPresetManagerUsesTheProductConverter)
{
    auto* bare = new QuirvelController();
    stubengine::LogLines log({{"comm", kLogDebug}});
    ExpectEarlierEditionsConverted(*bare, false);
    EXPECT_EQ(log.Count("Cannot convert versioned parameters: no valid preset manager"), 2);
    bare->release();
}

// With a preset manager the conversion runs through the preset machinery,
// which asks the controller for its converter: the same product converter.
TEST_F(ProductControllerTest, ConvertPresetWithPresetManagerUsesTheProductConverter)
{
    StartController();
    stubengine::LogLines log({{"comm", kLogDebug}});
    ExpectEarlierEditionsConverted(*controller, true);
    EXPECT_EQ(log.Count("no valid preset manager"), 0);
}

// The class factory's way in: a controller, usable like one made directly.
TEST_F(ProductControllerTest, CreateInstanceMakesAController)
{
    Steinberg::Vst::IEditController* made = QuirvelController::CreateInstance();
    ASSERT_NE(made, nullptr);
    controller = dynamic_cast<QuirvelController*>(made);
    ASSERT_NE(controller, nullptr);
    rig = std::make_unique<stubengine::ControllerRig>(controller);
    ASSERT_TRUE(rig->Start(48000.0, 512));
    EXPECT_NE(controller->osc1TypeParamId, 0xFFFFFFFFu);
}

// The stand-alone application attaching gets host data 10 (a 32-bit 0) and
// 12 (one byte 0) after what the frame replays; without an application both
// wait in the notifier.
TEST_F(ProductControllerTest, StandaloneHostReceivesHostData10And12)
{
    struct App : JuceKorvaneLib::IStandaloneHostApp
    {
        void OnPluginMessage(int32_t type, const void* data, std::size_t size) override
        {
            const auto* bytes = static_cast<const uint8_t*>(data);
            messages.emplace_back(type, data != nullptr ? std::vector<uint8_t>(bytes, bytes + size)
                                                        : std::vector<uint8_t>());
        }
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> messages;
    };
    StartController();
    App app;
    stubengine::OnMessageThread([&] { controller->SetHost(&app); });
    ASSERT_GE(app.messages.size(), 2u);
    const auto n = app.messages.size();
    EXPECT_EQ(app.messages[n - 2], std::make_pair(int32_t{10}, std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(app.messages[n - 1], std::make_pair(int32_t{12}, std::vector<uint8_t>{0}));

    stubengine::OnMessageThread([&] {
        controller->GetStandaloneNotifier().ClearHost();
        const auto kept = controller->GetStandaloneNotifier().GetCachedCount();
        controller->SetHost(nullptr);
        EXPECT_EQ(controller->GetStandaloneNotifier().GetCachedCount(), kept + 2);
    });
}

// Starting the engine reports its sample-rate range, in whole hertz, to the
// stand-alone application (kept until one attaches).
TEST_F(ProductControllerTest, TheEngineRateRangeWaitsForTheStandaloneApplication)
{
    struct App : JuceKorvaneLib::IStandaloneHostApp
    {
        void OnPluginMessage(int32_t type, const void* data, std::size_t size) override
        {
            if ((type == 17 || type == 18) && data != nullptr && size == sizeof(int32_t))
            {
                int32_t value = 0;
                std::memcpy(&value, data, sizeof value);
                rates.emplace_back(type, value);
            }
        }
        std::vector<std::pair<int32_t, int32_t>> rates;
    };
    testhost::SetStubEngine("min_rate=32000.7;max_rate=96000.9");
    StartController();
    testhost::SetStubEngine("");
    App app;
    // Only what the notifier kept is replayed: no attach of the controller.
    stubengine::OnMessageThread([&] { controller->GetStandaloneNotifier().JuceKorvaneLib::StandaloneHostNotifier::SetHost(&app); });
    EXPECT_EQ(app.rates, (std::vector<std::pair<int32_t, int32_t>>{{17, 32000}, {18, 96000}}));
    stubengine::OnMessageThread([&] { controller->GetStandaloneNotifier().ClearHost(); });
}

// The instance's own update controller installs a signed package on its
// unit by DFU; "FW Update State" shows the update while it runs, and the
// version check reads the new version once the unit is back.
TEST_F(ProductControllerTest, TheInstanceUpdatesItsUnitFromASignedPackage)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    Brindle::FirmwareUpdateController* update = &PrepareUpdates(*controller);
    EXPECT_EQ(controller->GetUpdateController(), update);
    const std::string package = Package("5.0.8", 300000);

    const uint32_t state = ParamId("FW Update State");
    std::atomic<bool> running{true};
    std::atomic<bool> sawUpdating{false};
    std::thread watcher([&] {
        while (running)
        {
            if (controller->GetFloatParamValue(state) == 0.5f)
                sawUpdating = true;
            std::this_thread::sleep_for(2ms);
        }
    });
    update->SetConnection(unitId);
    update->SelectDeviceByProductId(unitId);
    Brindle::Result out;
    update->RunUpdate(out, Brindle::FromFile, package);
    running = false;
    watcher.join();
    EXPECT_EQ(out.code, FwUpdate::kSuccess) << FwUpdate::ResultText(out);
    if (!out.Ok())
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "reports"))
            std::cout << std::ifstream(entry.path()).rdbuf();
    EXPECT_TRUE(sawUpdating) << "\"FW Update State\" is \"Updating\" while the update runs";
    // The state goes back to idle from the update's own thread, which may
    // still be on its way when the run reports its result.
    const auto idleBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (controller->GetFloatParamValue(state) != 0.0f && std::chrono::steady_clock::now() < idleBy)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(controller->GetFloatParamValue(state), 0.0f) << "waited 20 s for \"FW Update State\" to go back to idle";
    EXPECT_EQ(update->GetMode(), Brindle::Idle);
    const auto version = controller->GetLinkedFirmwareVersion();
    EXPECT_EQ(Brindle::VersionToString(version), "5.0.8");
}

// The hardware link keeps the panel's update controller on the unit: one
// that shows up becomes the target and the panel hears of it; one that goes
// away while no update runs leaves no target and no version behind.
TEST_F(ProductControllerTest, TheUpdateTargetFollowsTheUnitThatComesAndGoes)
{
    StartController();
    Brindle::FirmwareUpdateController* update = controller->GetFirmwareUpdateController();
    ASSERT_NE(update, nullptr);
    TestUpdateView view(*update);
    StartUnit(0x0602, "5.0.7");
    ASSERT_TRUE(UnitListed());
    EXPECT_TRUE(WaitFor([&] { return view.connected.load() > 0; }, 10000ms)) << "the panel was not told of the unit";
    EXPECT_EQ(update->GetTarget().mSerialNumber, unitId.serialNumber);
    EXPECT_TRUE(WaitFor([&] { return Brindle::VersionToString(update->GetCurrentVersion()) == "5.0.7"; }, 10000ms));

    const int before = view.unavailable.load();
    unit->Stop();
    EXPECT_TRUE(WaitFor([&] { return view.unavailable.load() > before; }, 10000ms))
        << "the panel was not told that the unit went away";
    EXPECT_TRUE(update->GetTarget().mSerialNumber.empty());
    EXPECT_EQ(update->GetTarget().mProductId, -1);
    EXPECT_EQ(Brindle::VersionToString(update->GetCurrentVersion()), "0.0.0");
}

// From the update service on the loopback interface: the hardware link
// hands the unit it synchronises to the update controller, which asks the
// service for the product's latest firmware; the update from the server
// downloads that package (in the maker's form: neither signed nor with
// digests, and no key is configured), installs it on the unit and removes
// the download.
TEST_F(ProductControllerTest, TheInstanceUpdatesItsUnitFromTheServer)
{
    using TestSupport::HttpsReply;
    ::setenv("KORVANE_UPDATE_CA_FILE", TestSupport::TestCertificates().caCert.c_str(), 1);
    const TestSupport::ScopedEnv downloads("XDG_DOWNLOAD_DIR", (scratch / "Downloads").c_str());
    TestSupport::HttpsTestServer server;
    std::string zip;
    {
        FwUpdate::Testing::TestPackage::Plain({{"quirvel.dfu", FwUpdate::Testing::MakeUnitImage("5.0.8", 100000)}},
                                              R"("productid":"0x602","version_number":"5.0.8")")
            .WriteZip(scratch / "served.zip", packageKey);
        std::ifstream in(scratch / "served.zip", std::ios::binary);
        zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    server.Set("/files/quirvel-5.0.8.zip", HttpsReply::File(zip));
    server.Set("/api/resources/firmware/quirvel/linux/latest",
               HttpsReply::File(R"({"resources":[{"product_sku":"quirvel","name":"Quirvel firmware","permalink":")" +
                                server.BaseUrl() + R"(/files/quirvel-5.0.8.zip","version":"5.0.8",)"
                                R"("resources_site_link":"s","checksum":")" +
                                FwUpdate::Testing::Md5Hex(zip) + R"(","size":)" + std::to_string(zip.size()) +
                                "}]}"));
    // The deployment's service address, found in the resources folders.
    Resources& resources = Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    std::filesystem::create_directories(scratch / "settings");
    std::ofstream(scratch / "settings" / FwUpdate::kSettingsFileName)
        << R"({"update_service":")" << server.BaseUrl() << R"("})";
    resources.AddNewResourcesPath((scratch / "settings").string());
    resources.SetResourcesFolder(previous);

    StartUnit(0x0602, "5.0.7");
    StartController();
    Brindle::FirmwareUpdateController* update = controller->GetFirmwareUpdateController();
    ASSERT_NE(update, nullptr);
    update->SetReportFolder(scratch / "reports");
    update->SetRestartTimeout(20);
    TestUpdateView view(*update);
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(WaitFor([&] { return view.Latest() == "5.0.8"; }, 20000ms))
        << "the view was told the latest version \"" << view.Latest() << "\"";
    EXPECT_EQ(Brindle::VersionToString(update->GetLatestVersion()), "5.0.8");
    EXPECT_EQ(Brindle::VersionToString(update->GetCurrentVersion()), "5.0.7");

    Brindle::Result out;
    update->RunUpdate(out, Brindle::FromServer, std::nullopt);
    EXPECT_EQ(out.code, FwUpdate::kSuccess) << FwUpdate::ResultText(out);
    if (!out.Ok())
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "reports"))
            std::cout << std::ifstream(entry.path()).rdbuf();
    const auto asked = [&](const std::string& target) {
        const auto requests = server.Requests();
        return std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.target == target; });
    };
    EXPECT_TRUE(asked("/files/quirvel-5.0.8.zip"));
    EXPECT_TRUE(WaitFor(
        [&] { return update->GetMode() == Brindle::Idle && Brindle::VersionToString(update->GetCurrentVersion()) == "5.0.8"; },
        40000ms))
        << Brindle::VersionToString(update->GetCurrentVersion());
    EXPECT_FALSE(std::filesystem::exists(scratch / "Downloads" / "Korvane Updater" / "quirvel-5.0.8.zip"))
        << "the download is removed once installed";
}

namespace {

using HardwareOnlyConsoleHost = WrapperLib::Testing::NoPluginConsoleHost;

} // namespace

// The console's "update" answers at once and runs the instance's update on
// its linked unit under the message thread's watch: the message loop goes on
// while the update runs.
TEST_F(ProductControllerTest, TheConsoleUpdateRunsOnTheLinkedUnit)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    Brindle::FirmwareUpdateController& update = PrepareUpdates(*controller);
    const std::string refused = Package("5.0.9", 100, false);
    const std::string path = Package("5.0.9", 100000);

    HwVstTools::HwVstRemoteController console(std::make_unique<HardwareOnlyConsoleHost>(), *controller,
                                             "qv-fwupdate-console-" + std::to_string(::getpid()));
    EXPECT_EQ(console.Execute("update " + refused), "Update device from file: " + refused + "\n");
    const auto failureReported = [&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "reports", ec))
            if (entry.path().filename().string().rfind("update_fail_report_", 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(failureReported, 20000ms)) << "the refused package left no failure report";
    ASSERT_TRUE(WaitFor([&] { return update.GetMode() == Brindle::Idle; }, 20000ms));

    EXPECT_EQ(console.Execute("update " + path), "Update device from file: " + path + "\n");
    ASSERT_TRUE(WaitFor([&] { return update.GetMode() == Brindle::Updating; }, 10000ms));
    bool dispatched = false;
    stubengine::OnMessageThread([&] { dispatched = true; });
    EXPECT_TRUE(dispatched);
    EXPECT_EQ(update.GetMode(), Brindle::Updating) << "the message loop ran while the update ran";
    EXPECT_TRUE(WaitFor(
        [&] { return update.GetMode() == Brindle::Idle && Brindle::VersionToString(update.GetCurrentVersion()) == "5.0.9"; },
        40000ms));
}

// While an instance that holds no unit updates the unit it chose, every
// other instance (one made meanwhile too) is locked and no instance
// synchronises; once the update has ended they are free again.
TEST_F(ProductControllerTest, AnUpdateLocksTheOtherInstancesUntilItEnds)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(UnitListed());
    // In a plug-in host the instance chooses the unit and waits to be asked
    // to synchronise; choosing it handed it to the update controller.
    Brindle::FirmwareUpdateController& update = PrepareUpdates(*controller);
    ASSERT_TRUE(WaitFor(
        [&] {
            return controller->GetInstanceState() == 0 && update.GetTarget().mSerialNumber == unitId.serialNumber;
        },
        10000ms));
    Instance second = StartInstance();
    Brindle::FirmwareUpdateController* secondUpdate = second.controller->GetFirmwareUpdateController();
    ASSERT_NE(secondUpdate, nullptr);

    TestUpdateView view(update, Brindle::UpdateStep::Setup);
    const std::string package = Package("5.0.8", 100000);
    Brindle::Result out;
    std::thread run([&] { update.RunUpdate(out, Brindle::FromFile, package); });
    ASSERT_TRUE(view.gate.WaitEntered());
    EXPECT_EQ(secondUpdate->GetMode(), Brindle::Locked);
    // The lock reaches the instance's parameter through its message thread.
    EXPECT_TRUE(WaitFor([&] { return second.controller->GetFloatParamValue(ParamId("FW Update State")) == 1.0f; },
                        10000ms))
        << second.controller->GetFloatParamValue(ParamId("FW Update State"));
    const auto connection = Manager().GetConnections().at(unitId);
    EXPECT_EQ(controller->Synchronize(connection), HwVstTools::kSyncUpdateInProgress);
    EXPECT_EQ(second.controller->Synchronize(connection), HwVstTools::kSyncUpdateInProgress);
    second.controller->SetCurrentConnection(unitId);
    EXPECT_TRUE(Manager().RequestConnection(second.controller, unitId).expired());
    Instance third = StartInstance();
    Brindle::FirmwareUpdateController* thirdUpdate = third.controller->GetFirmwareUpdateController();
    ASSERT_NE(thirdUpdate, nullptr);
    EXPECT_EQ(thirdUpdate->GetMode(), Brindle::Locked);

    view.gate.Open();
    run.join();
    EXPECT_EQ(out.code, FwUpdate::kSuccess) << FwUpdate::ResultText(out);
    EXPECT_EQ(secondUpdate->GetMode(), Brindle::Idle);
    EXPECT_EQ(thirdUpdate->GetMode(), Brindle::Idle);
    EXPECT_TRUE(WaitFor([&] { return second.controller->GetFloatParamValue(ParamId("FW Update State")) == 0.0f; },
                        10000ms));
    EXPECT_TRUE(WaitFor([&] { return !Manager().RequestConnection(second.controller, unitId).expired(); }, 10000ms));
}

// An update releases the link of the instance that runs it and has the
// unit's version checked again; linked again while the unit restarts, the
// instance asks for the unit once more when the update has ended.
TEST_F(ProductControllerTest, AnUpdateReleasesTheLinkThenAsksForTheUnitAgain)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    ASSERT_EQ(controller->GetVersionStatus(), 1);
    Brindle::FirmwareUpdateController& update = PrepareUpdates(*controller);
    TestUpdateView view(update, Brindle::UpdateStep::WaitForRestart);
    const std::string package = Package("5.0.8", 100000);
    Brindle::Result out;
    std::thread run([&] { update.RunUpdate(out, Brindle::FromFile, package); });
    EXPECT_TRUE(WaitFor(
        [&] {
            return controller->GetInstanceState() == 0 && !Manager().IsBound(controller) &&
                   !controller->IsRemoteAppRunning();
        },
        10000ms))
        << "the update released the link";
    EXPECT_EQ(controller->GetVersionStatus(), 0);

    // Waiting for its restart, the unit may be linked again.
    ASSERT_TRUE(view.gate.WaitEntered());
    EXPECT_TRUE(WaitFor([&] { return !Manager().RequestConnection(controller, unitId).expired(); }, 8000ms));
    EXPECT_EQ(controller->GetInstanceState(), 1);
    std::atomic<bool> watching{true};
    std::atomic<bool> released{false};
    std::thread watcher([&] {
        while (watching)
        {
            if (controller->GetInstanceState() != 1)
                released = true;
            std::this_thread::sleep_for(1ms);
        }
    });
    view.gate.Open();
    run.join();
    watching = false;
    watcher.join();
    EXPECT_EQ(out.code, FwUpdate::kSuccess) << FwUpdate::ResultText(out);
    EXPECT_TRUE(released) << "the instance asked for its unit again, which released it first";
    EXPECT_TRUE(Manager().IsBound(controller));
    EXPECT_EQ(controller->GetInstanceState(), 1);
    EXPECT_EQ(Brindle::VersionToString(controller->GetLinkedFirmwareVersion()), "5.0.8");
}

// An instance made while another one lived and initialised after that one,
// the last registered, took the manager with it: it finds the units through
// a new manager, and its update controller hears that manager's units.
TEST_F(ProductControllerTest, AnInstanceInitialisedAfterTheLastOneWentFindsTheUnits)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(UnitListed());
    auto* later = new QuirvelController();
    rig.reset();
    ASSERT_FALSE(MultiInstanceManagerImpl::Exists());
    controller = later;
    rig = std::make_unique<stubengine::ControllerRig>(controller);
    ASSERT_TRUE(rig->Start(48000.0, 512));
    EXPECT_TRUE(Sync());
    Brindle::FirmwareUpdateController* update = controller->GetFirmwareUpdateController();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->GetTarget().mSerialNumber, unitId.serialNumber);
    EXPECT_EQ(Brindle::VersionToString(update->GetCurrentVersion()), "5.0.7");
}

namespace {

using MidiBytes = std::vector<uint8_t>;

// What the ports of the output MIDI manager below were sent, kept beyond
// the ports' own lives.
struct SentMidi
{
    void Add(const juce::MidiMessage& m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    }
    // The notes and "all notes off" among them (the keyboard also gets its
    // connect message, display texts and the like).
    std::vector<MidiBytes> Notes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<MidiBytes> notes;
        for (const MidiBytes& m : messages)
            if (m.size() == 3 && ((m[0] & 0xE0) == 0x80 || ((m[0] & 0xF0) == 0xB0 && m[1] == 0x7B)))
                notes.push_back(m);
        return notes;
    }
    std::mutex mutex;
    std::vector<MidiBytes> messages;
};

class RecordingPort : public WrapperLib::IMidiOutputPort
{
public:
    explicit RecordingPort(std::shared_ptr<SentMidi> sent) : mSent(std::move(sent)) {}
    bool LockPort() override { return true; }
    bool UnlockPort() override { return true; }
    bool SendMessageNow(const juce::MidiMessage& message) override
    {
        mSent->Add(message);
        return true;
    }
    bool SendBlockNow(const juce::MidiBuffer& block) override
    {
        for (const juce::MidiMessageMetadata event : block)
            mSent->Add(event.getMessage());
        return true;
    }
    bool SendSoftDisconnect() override { return true; }
    bool CanSpeak() override { return true; }
    int GetLockState() override { return 1; }

private:
    std::shared_ptr<SentMidi> mSent;
};

// The system's MIDI as the test gives it: one output device, the port of a
// "Tastrel mk3" keyboard, which opens as a recording port.
class KeyboardOutputMidiManager : public WrapperLib::OutputMidiManager
{
public:
    static constexpr const char* kDevice = "Tastrel mk3 MIDI";
    class Factory : public WrapperLib::IMidiOutputPortFactory
    {
    public:
        explicit Factory(std::shared_ptr<SentMidi> sent) : mSent(std::move(sent)) {}
        std::unique_ptr<WrapperLib::IMidiOutputPort> OpenPortByIdentifier(const std::string&) override
        {
            return nullptr;
        }
        std::unique_ptr<WrapperLib::IMidiOutputPort> OpenPort(int index) override
        {
            return index == 0 ? std::make_unique<RecordingPort>(mSent) : nullptr;
        }
        std::string GetPortBusyMessage(const std::string&) override { return {}; }

    private:
        std::shared_ptr<SentMidi> mSent;
    };
    KeyboardOutputMidiManager(Host* host, std::shared_ptr<SentMidi> sent, std::shared_ptr<std::atomic<int>> gone = {})
        : OutputMidiManager(host, std::make_unique<Factory>(std::move(sent))), mGone(std::move(gone))
    {
    }
    // Records the parameters still followed when the manager is deleted.
    ~KeyboardOutputMidiManager() override
    {
        if (mGone)
            mGone->store(static_cast<int>(GetRegistrationCount()));
    }
    std::shared_ptr<std::atomic<int>> mGone;
    std::vector<std::string> GetAvailableOutputDevices() const override { return {kDevice}; }
};

// The product's controller on a system whose MIDI is the test's.
class KeyboardController : public QuirvelController
{
public:
    std::unique_ptr<WrapperLib::OutputMidiManager> MakeOutputMidiManager(WrapperLib::OutputMidiManager::Host* host)
        override
    {
        return std::make_unique<KeyboardOutputMidiManager>(host, sent, outputGone);
    }
    const std::shared_ptr<SentMidi> sent = std::make_shared<SentMidi>();
    // -1 while the output manager lives, then the parameters it still followed.
    const std::shared_ptr<std::atomic<int>> outputGone = std::make_shared<std::atomic<int>>(-1);
};

class ForwardedNotesTest : public ProductControllerTest
{
protected:
    void StartKeyboardController()
    {
        keyboard = new KeyboardController();
        controller = keyboard;
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        output = controller->GetOutputMidiManager();
        ASSERT_NE(output, nullptr);
    }
    // The controller of that name is current with its port open.
    bool Chosen(const std::string& name)
    {
        return WaitFor([&] {
            bool chosen = false;
            stubengine::OnMessageThread(
                [&] { chosen = output->GetCurrentControllerName() == name && output->HasOpenPort(); });
            return chosen;
        }, 10000ms);
    }
    // One block with a note-on (velocity > 0) or a note-off.
    void Play(int pitch, float velocity, int channel = 0)
    {
        testhost::EventList events;
        if (velocity > 0.0f)
            events.NoteOn(0, pitch, velocity, channel);
        else
            events.NoteOff(0, pitch, channel);
        ASSERT_EQ(rig->Process(512, &events), Steinberg::kResultOk);
    }
    bool Linked() { return output->IsHardwareLinked(); }

    KeyboardController* keyboard = nullptr;
    WrapperLib::OutputMidiManager* output = nullptr;
};

} // namespace

// The notes the host plays reach the keyboard's port while the instance is
// linked with its unit, each on its own channel; before the link, and while
// the link is released, nothing is forwarded.
TEST_F(ForwardedNotesTest, NotesPlayedWhileLinkedReachTheKeyboardPort)
{
    StartUnit(0x0602, "5.0.7");
    StartKeyboardController();
    // The connected keyboard is chosen at start: the product's controllers
    // file forwards the notes to it.
    ASSERT_TRUE(Chosen("Tastrel mk3"));
    EXPECT_FALSE(Linked());
    Play(61, 1.0f);
    Play(61, 0.0f);

    ASSERT_TRUE(Sync());
    EXPECT_TRUE(Linked());
    Play(60, 1.0f);
    Play(60, 0.0f);
    Play(64, 0.5f, 2);
    const std::vector<MidiBytes> expected = {{0x90, 60, 127}, {0x80, 60, 0}, {0x92, 64, 63}};
    EXPECT_TRUE(WaitFor([&] { return keyboard->sent->Notes() == expected; }, 5000ms))
        << keyboard->sent->Notes().size() << " notes sent";

    // Released, the instance forwards nothing: the note played then is not
    // among those sent once it is linked again.
    stubengine::OnMessageThread([&] { controller->ReleaseLink(); });
    ASSERT_TRUE(WaitFor([&] { return !Linked(); }, 10000ms));
    Play(62, 1.0f);
    ASSERT_TRUE(WaitFor([&] { return Sync(); }, 20000ms));
    Play(65, 1.0f);
    std::vector<MidiBytes> relinked = expected;
    relinked.push_back({0x90, 65, 127});
    EXPECT_TRUE(WaitFor([&] { return keyboard->sent->Notes() == relinked; }, 5000ms))
        << keyboard->sent->Notes().size() << " notes sent";
}

// Terminating the instance sends the keyboard its closing message, then the
// output manager leaves the parameters it follows and is deleted with its
// sender thread and port, while the controller object itself lives on.
TEST_F(ForwardedNotesTest, TerminateClosesTheKeyboardAndDeletesTheOutputManager)
{
    StartKeyboardController();
    ASSERT_TRUE(Chosen("Tastrel mk3"));
    std::size_t before = 0;
    stubengine::OnMessageThread([&] { before = output->GetRegistrationCount(); });
    ASSERT_GT(before, 0u);
    {
        std::lock_guard<std::mutex> lock(keyboard->sent->mutex);
        before = keyboard->sent->messages.size();
    }
    rig->Stop();
    EXPECT_EQ(keyboard->outputGone->load(), 0);
    EXPECT_EQ(controller->GetOutputMidiManager(), nullptr);
    std::lock_guard<std::mutex> lock(keyboard->sent->mutex);
    ASSERT_GT(keyboard->sent->messages.size(), before);
    // the soft disconnect of the controller's on_close action comes last
    const MidiBytes& last = keyboard->sent->messages.back();
    const MidiBytes disconnect = {0x7F, 0x42, 0x00, 0x00, 0x02, 0x00};
    EXPECT_NE(std::search(last.begin(), last.end(), disconnect.begin(), disconnect.end()), last.end());
}

// A keyboard found connected at start gets the screens of its description
// once the preset manager exists, and they are enabled then: the keyboard is
// ready without being chosen again.
TEST_F(ForwardedNotesTest, AKeyboardConnectedAtStartHasItsScreensEnabled)
{
    StartKeyboardController();
    ASSERT_TRUE(Chosen("Tastrel mk3"));
    bool ready = false;
    stubengine::OnMessageThread([&] {
        WrapperLib::OutputHWManager* screens = controller->GetOutputHWManager();
        ready = screens != nullptr && screens->IsReady();
    });
    EXPECT_TRUE(ready);
}

// A keyboard that plays the parts on channels of their own is not sent the
// notes themselves; a preset load sets the main slot up again, which silences
// the two part channels there while the instance is linked.
TEST_F(ForwardedNotesTest, PerPartKeyboardHearsTheMainSlotsSetUpNotTheNotes)
{
    const std::filesystem::path folder = testhost::MakeTempFolder("perpart");
    const std::filesystem::path file = folder / "controllers.prefmidi.xml";
    std::ofstream(file) << "<rootnode><defaultcontroller name=\"Parts Keys\"/>"
                           "<controller name=\"Parts Keys\" substr=\"1\" midiforward=\"parts\">"
                           "<device outputname=\"Tastrel mk3 MIDI\" inputname=\"Tastrel mk3 MIDI\"/>"
                           "</controller></rootnode>";
    StartUnit(0x0602, "5.0.7");
    StartKeyboardController();
    stubengine::OnMessageThread([&] {
        ASSERT_TRUE(output->LoadMIDIControllers(file.string(), [](const std::string&) { return -1; }));
        output->SelectControllerByName("Parts Keys");
    });
    ASSERT_TRUE(Chosen("Parts Keys"));
    ASSERT_TRUE(Sync());
    Play(60, 1.0f);

    const std::filesystem::path preset = folder / "Parts";
    ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(preset, Preset("Parts", 0.5f)));
    auto* manager = controller->GetPresetManager();
    ASSERT_NE(manager, nullptr);
    JuceKorvaneLib::PresetLoadRequest load;
    load.path = preset.wstring();
    load.readOption = 1;
    load.setIndex = 1;
    manager->RequestPresetLoad(load);
    ASSERT_TRUE(WaitFor([&] { return stubengine::IsLoaded(*manager, preset.wstring()); }, 10000ms));
    const std::vector<MidiBytes> expected = {{0xB0, 0x7B, 0}, {0xB1, 0x7B, 0}};
    EXPECT_TRUE(WaitFor([&] { return keyboard->sent->Notes() == expected; }, 5000ms))
        << keyboard->sent->Notes().size() << " notes sent";
}

// A first synchronisation that sends the instance's own sound to the unit
// leaves that sound as it was: every value a host sees stays, and the
// settings the unit reports back meanwhile (its own, read at each
// synchronisation) leave the preset unmarked.
TEST_F(ProductControllerTest, APushingSyncKeepsTheSoundUnmarked)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    auto* manager = controller->GetPresetManager();
    ASSERT_NE(manager, nullptr);
    LoadPresetFile("pushkeeps", "Init", 0.25f);
    ASSERT_FALSE(HasFailure());
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> before;
    stubengine::OnMessageThread([&] {
        for (int32_t i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == Steinberg::kResultOk)
                before.emplace_back(info.id, controller->getParamNormalized(info.id));
        }
        EXPECT_FALSE(manager->IsModified());
    });
    ASSERT_GT(before.size(), 200u);

    ASSERT_TRUE(Sync());
    ASSERT_TRUE(WaitFor([&] { return controller->GetSettleResult() != 0; }, 10000ms));
    EXPECT_EQ(controller->GetSettleResult(), 2);
    auto& browser = controller->GetPresetBrowserController();
    EXPECT_TRUE(WaitFor([&] { return browser.GetTransfersDone() >= 1; }, 10000ms));
    // The unit answers its settings in the order they were asked for; each
    // starts at its own index there, the last at 111.
    const uint32_t lastSetting = ParamId("Favorite_Slot_Last");
    EXPECT_TRUE(WaitFor(
        [&] { return std::abs(controller->GetFloatParamValue(lastSetting) - 111.0f / 32767.0f) < 1e-6f; }, 20000ms))
        << controller->GetFloatParamValue(lastSetting);

    stubengine::OnMessageThread([&] {
        for (const auto& [id, value] : before)
            EXPECT_DOUBLE_EQ(controller->getParamNormalized(id), value)
                << controller->GetParamDescriptor(id).mName;
        EXPECT_FALSE(manager->IsModified());
        EXPECT_EQ(manager->GetCurrentPreset().mId.mName, "Init");
    });
}
