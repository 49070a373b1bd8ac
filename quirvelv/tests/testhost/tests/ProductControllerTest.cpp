// The product's controller, built in this program as the plug-in module
// builds it, against the simulated unit playing the product on the virtual
// USB link: synchronisation by model and firmware version, the unit's
// global settings, the edit buffer both ways, presets in the unit's slots,
// a unit that restarts in the middle of a store, and an instance destroyed
// while its unit is unreachable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "MultiInstanceManagerImpl.h"
#include "Params/ParameterDescriptors.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "hwstorage/CommandQueue.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"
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

    static MultiInstanceManagerImpl& Manager() { return MultiInstanceManagerImpl::GetInstance(); }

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

    JuceKorvaneLib::PresetData Preset(const std::string& name, float volume)
    {
        JuceKorvaneLib::PresetData preset = controller->GetCurrentPresetData();
        preset.mId.mName = name;
        preset.mParameters["Osc1_Volume"] = volume;
        return preset;
    }

    static std::filesystem::path* folder;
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
        }
        else
        {
            EXPECT_EQ(controller->GetVersionStatus(), 2);
            EXPECT_EQ(log.Count("Remote version is not compatible (10)"), 1);
            EXPECT_EQ(Stat(*unit, "product-stats", "global-gets"), 0);
        }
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

// Disabled: the record goes to the unit and comes back whole, but the
// instance's preset in this rig has no name, so the pulled edit buffer
// (nameless) is refused, and naming it through the preset manager's
// LoadPreset fails here. Enable once the rig's instance can load a named
// preset.
TEST_F(ProductControllerTest, DISABLED_EditBufferPushedThenPulled)
{
    StartUnit(0x0602, "5.0.7");
    StartController();
    ASSERT_TRUE(Sync());
    const uint32_t volume = ParamId("Osc1_Volume");
    stubengine::OnMessageThread([&] {
        WrapperLib::ParamValue v(0.25f);
        controller->SetParamValue(HwVstTools::kSourceInternal, volume, v);
    });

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
    stubengine::OnMessageThread([&] { controller->RequestStateFromHardware(); });
    ASSERT_TRUE(controller->WaitForStateRequest(10000));
    const auto& pulled = controller->GetHardwarePreset();
    ASSERT_EQ(pulled.mParameters.count("Osc1_Volume"), 1u);
    EXPECT_NEAR(pulled.mParameters.at("Osc1_Volume"), 0.25f, 1e-3f);
    EXPECT_FALSE(pulled.mId.mName.empty());
    EXPECT_TRUE(WaitFor([&] { return browser.IsLoadedFromHardware(); }));
    EXPECT_TRUE(WaitFor([&] { return std::abs(controller->GetFloatParamValue(volume) - 0.25f) < 1e-3f; }, 10000ms))
        << controller->GetFloatParamValue(volume);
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
