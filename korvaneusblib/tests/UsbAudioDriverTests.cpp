// The vendor USB-audio driver layer against a scripted driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "basictools/Log.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/DriverInterfaces.h"
#include "korvaneusblib/TUSBDeviceManager.h"
#include "korvaneusblib/UsbAudioDriverSupport.h"
#include "FakeLibusb.h"
#include "ScriptedUsbAudioDriver.h"
#include "platform/Registry.h"
#include "testsupport/WaitFor.h"

namespace {
using namespace Korvane;
using namespace Korvane::USB;
using Driver = Platform::IUsbAudioDriver;

using ScriptedDriver = Testing::ScriptedUsbAudioDriver;

TEST(UsbAudioDriver, StatusTranslation)
{
    const std::vector<std::pair<uint32_t, UsbStatus>> cases = {
        {0, kUsbSuccess},
        {0xEE000003, kUsbTimeout},
        {0xEE000006, kUsbResourceInUse},
        {0xEE000007, kUsbDeviceBusy},
        {0xEE000020, kUsbNoMemory},
        {0xEE000030, kUsbNotSupported},
        {0xEE000032, kUsbNotAllowed},
        {0xEE000041, kUsbInvalidParameter},
        {0xEE000047, kUsbInvalidParameter},
        {0xEE000084, kUsbInvalidParameter},
        {0xEE000048, kUsbInvalidDevice},
        {0xEE000070, kUsbInvalidDevice},
        {0xEE000071, kUsbInvalidDevice},
        {0xEE000064, kUsbBadResponse},
        {0xEE000081, kUsbNotFound},
        {0xEE001001, kUsbDeviceInUse},
        {0xEE000001, kUsbGenericFailure},
        {0xEE000040, kUsbGenericFailure},
        {0xEE000048 + 0x1000, kUsbGenericFailure},
    };
    for (const auto& [status, expected] : cases)
        EXPECT_EQ(TranslateDriverStatus(status), expected) << std::hex << status;
}

TEST(UsbAudioDriver, DfuStates)
{
    struct Case
    {
        uint32_t driverState;
        DfuUpdateState state;
        uint32_t status;
    };
    const std::vector<Case> cases = {
        {0, kDfuIdle, 0},           {1, kDfuInitializing, 0},    {2, kDfuEnteringDfuMode, 0},
        {3, kDfuInProgress, 0},     {4, kDfuEnteringAppMode, 0}, {5, kDfuFinished, 0},
        {6, kDfuFailed, 0xEE000003}, {7, kDfuFailed, 0xEE000001}, {99, kDfuFailed, 0xEE000001},
    };
    for (const auto& c : cases)
    {
        uint32_t status = 12345;
        EXPECT_EQ(TranslateDfuState(c.driverState, 0xEE000003, status), c.state) << c.driverState;
        EXPECT_EQ(status, c.status) << c.driverState;
        EXPECT_NE(TranslateDfuState(c.driverState, 0, status), kDfuBusy);
    }
}

TEST(UsbAudioDriver, IdentityOfAnEnumeratedUnit)
{
    ScriptedDriver driver;
    driver.units = {{0x12345678, 0xABCD0602, u"USB\\VID_2E8B&PID_0602\\SER-\u00e9"}, {0x2E8B, 0x0605, u"NOSLASH"}};
    const auto first = ReadDriverIdentity(driver, 0);
    EXPECT_EQ(first.mVendorId, 0x5678);
    EXPECT_EQ(first.mProductId, 0x0602);
    EXPECT_EQ(first.mUid, "USB\\VID_2E8B&PID_0602\\SER-\xc3\xa9");
    EXPECT_EQ(first.mSerialNumber, "SER-\xc3\xa9");
    const auto second = ReadDriverIdentity(driver, 1);
    EXPECT_EQ(second.mUid, "NOSLASH");
    EXPECT_TRUE(second.mSerialNumber.empty());
    const auto missing = ReadDriverIdentity(driver, 5);
    EXPECT_EQ(missing.mVendorId, -1);
    EXPECT_EQ(missing.mProductId, -1);
    EXPECT_TRUE(missing.mUid.empty());
    EXPECT_EQ(driver.closed, (std::vector<uint32_t>{100, 101, 105}));
}

// The registry entry and the simulated driver library of a test; both are
// taken away again when it ends.
struct InstalledVendorDriver
{
    static constexpr const wchar_t* kClassId = L"{5E1F0C3A-QV00-4D21-9C3B-7A1D2E3F4A5B}";
    static constexpr const char* kKey = "CLSID\\{5E1F0C3A-QV00-4D21-9C3B-7A1D2E3F4A5B}\\InprocServer32";
    static constexpr const char* kPath = "C:\\Program Files\\Korvane\\Driver\\korvaneusbaudioapi_x64.dll";

    explicit InstalledVendorDriver(Platform::IUsbAudioDriver* driver)
    {
        registry.classesRootDefaults[kKey] = kPath;
        simulated.libraryPath = kPath;
        simulated.driver = driver;
        Platform::SetSimulatedRegistry(&registry);
        Platform::SetSimulatedUsbAudioDriver(&simulated);
    }
    ~InstalledVendorDriver()
    {
        Platform::SetSimulatedUsbAudioDriver(nullptr);
        Platform::SetSimulatedRegistry(nullptr);
    }
    InstalledVendorDriver(const InstalledVendorDriver&) = delete;
    InstalledVendorDriver& operator=(const InstalledVendorDriver&) = delete;

    Platform::SimulatedRegistry registry;
    Platform::SimulatedUsbAudioDriver simulated;
};

// The lines the logger writes while it lives.
struct VendorDriverLog : CLog::Output
{
    VendorDriverLog()
    {
        mWasOn = CLog::GetInstance().GetLogInRelease();
        CLog::GetInstance().SetLogInRelease(true);
        CLog::GetInstance().SetOutput(this);
    }
    ~VendorDriverLog() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(mWasOn);
    }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    bool mWasOn = false;
};

DeviceManagerSettings VendorDriverSettings(std::vector<SupportedProduct> products = {})
{
    DeviceManagerSettings settings;
    settings.kind = 3;
    settings.products = std::move(products);
    settings.driverClassId = InstalledVendorDriver::kClassId;
    return settings;
}

TEST(VendorDriverLoading, TheDriverIsFoundLoadedAndCheckedOrTheManagerIsRefused)
{
    Testing::HeldFake usb;
    const std::filesystem::path notALibrary =
        std::filesystem::temp_directory_path() / ("qv-not-a-library-" + std::to_string(::getpid()) + ".so");
    std::ofstream(notALibrary) << "plain text";
    struct Case
    {
        std::string name;
        std::function<void(InstalledVendorDriver&, ScriptedDriver&)> arrange;
        Driver::Status status;
        std::string logLine;
    };
    using Installed = InstalledVendorDriver;
    const std::vector<Case> cases = {
        {"class not registered", [](Installed& i, ScriptedDriver&) { i.registry.classesRootDefaults.clear(); }, 2,
         "Could not find the driver .dll"},
        {"default value not a text",
         [](Installed& i, ScriptedDriver&) { i.registry.classesRootDefaultTypes[Installed::kKey] = 4; }, 11,
         "Error loading the thesycon dll"},
        {"path fills the buffer",
         [](Installed& i, ScriptedDriver&) { i.registry.classesRootDefaults[Installed::kKey] = std::string(260, 'p'); },
         111, "Error loading the thesycon dll"},
        {"registered file absent",
         [](Installed& i, ScriptedDriver&) {
             i.registry.classesRootDefaults[Installed::kKey] = "/nonexistent-qv-folder/korvaneusbaudioapi.dll";
         },
         2, "Could not find the driver .dll"},
        {"a folder of the path is a file",
         [&](Installed& i, ScriptedDriver&) {
             i.registry.classesRootDefaults[Installed::kKey] = (notALibrary / "korvaneusbaudioapi.dll").string();
         },
         2, "Could not find the driver .dll"},
        {"registered file not a library",
         [&](Installed& i, ScriptedDriver&) { i.registry.classesRootDefaults[Installed::kKey] = notALibrary.string(); },
         126, "Error loading the thesycon dll"},
        {"version check missing",
         [](Installed& i, ScriptedDriver&) { i.simulated.missing = {"TUSBAUDIO_CheckApiVersion"}; }, 127,
         "Error loading the thesycon dll"},
        {"API older than 5.8", [](Installed&, ScriptedDriver& d) { d.apiVersion = (5u << 16) | 7u; }, 0xEE000060,
         "Driver Api version doesn't match"},
        {"required function missing",
         [](Installed& i, ScriptedDriver&) { i.simulated.missing = {"TUSBAUDIO_GetDfuStatus"}; }, 127,
         "Error loading the thesycon dll"},
        {"function of API 5.8 missing",
         [](Installed& i, ScriptedDriver&) { i.simulated.missing = {"TUSBAUDIO_GetCustomString"}; }, 127,
         "Error loading the thesycon dll"},
        {"complete driver", [](Installed&, ScriptedDriver&) {}, 0, "Using TUSB API 5.8"},
        {"newer driver", [](Installed&, ScriptedDriver& d) { d.apiVersion = (6u << 16) | 1u; }, 0,
         "Using TUSB API 6.1"},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver driver;
        driver.units = {{kMakerVendorId, 0x0602, u"USB\\VID_X&PID_0602\\SN1"}};
        InstalledVendorDriver installed(&driver);
        c.arrange(installed, driver);

        Driver::Status status = 12345;
        auto loaded = Platform::LoadUsbAudioDriver(InstalledVendorDriver::kClassId, status);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(loaded != nullptr, c.status == 0) << c.name;
        if (loaded)
        {
            EXPECT_EQ(loaded->GetApiVersion(), driver.apiVersion) << c.name;
            EXPECT_EQ(loaded->GetDeviceCount(), 1u) << c.name;
        }
        loaded.reset();

        VendorDriverLog log;
        if (c.status == 0)
        {
            auto manager = CreateDeviceManager(VendorDriverSettings());
            ASSERT_NE(manager, nullptr) << c.name;
            EXPECT_EQ(manager->GetKind(), 3) << c.name;
            EXPECT_EQ(manager->GetDevices().size(), 1u) << c.name;
        }
        else
        {
            try
            {
                (void)CreateDeviceManager(VendorDriverSettings());
                ADD_FAILURE() << c.name << ": no manager without a usable driver";
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), TUSBDeviceManager::kDriverMissing) << c.name;
            }
        }
        EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
    }
    std::filesystem::remove(notALibrary);

    // Without the simulation, this system has no driver.
    Driver::Status status = 0;
    EXPECT_EQ(Platform::LoadUsbAudioDriver(InstalledVendorDriver::kClassId, status), nullptr);
    EXPECT_EQ(status, Driver::kNotRegistered);
    EXPECT_THROW((void)CreateDeviceManager(VendorDriverSettings()), std::runtime_error);
}

struct Notes : IDeviceManager::ManagerListener
{
    void OnUsbDeviceEvent(IDeviceManager*, const UniqueDeviceIdentifier& id, bool arrived) override
    {
        events.emplace_back(id.mSerialNumber + "/" + std::to_string(id.mProductId), arrived);
    }
    std::vector<std::pair<std::string, bool>> events;
};

UniqueDeviceIdentifier DriverEventOf(uint16_t productId, const std::string& serial)
{
    return UniqueDeviceIdentifier(kMakerVendorId, productId, "libusb-" + serial, serial);
}

TEST(VendorDriverManager, EnumeratesReindexesAndReportsUnits)
{
    Testing::HeldFake usb;
    auto owned = std::make_unique<ScriptedDriver>();
    ScriptedDriver& driver = *owned;
    driver.units = {{kMakerVendorId, 0x0602, u"USB\\A\\SN1"}, {0x1234, 0x0602, u"USB\\B\\OTHERVENDOR"},
                    {kMakerVendorId, 0x0999, u"USB\\C\\UNSUPPORTED"}};
    TUSBDeviceManager manager(3, {{0x0602, "Quirvel MIDI", kInterfaceNone}}, std::move(owned), false);
    ASSERT_EQ(manager.GetDevices().size(), 1u);
    EXPECT_EQ(manager.GetDevices().begin()->mSerialNumber, "SN1");
    EXPECT_EQ(manager.IndexOf("USB\\A\\SN1"), std::optional<uint32_t>(0));
    Notes notes;
    manager.AddListener(&notes);

    // A second unit comes first in the driver's enumeration: the first one is renumbered.
    driver.units = {{kMakerVendorId, 0x0602, u"USB\\D\\SN2"}, {kMakerVendorId, 0x0602, u"USB\\A\\SN1"}};
    const int key = 0;
    manager.HandleArrival(&key, DriverEventOf(0x0602, "SN2"), 0x0602);
    EXPECT_EQ(manager.IndexOf("USB\\A\\SN1"), std::optional<uint32_t>(1));
    EXPECT_EQ(manager.IndexOf("USB\\D\\SN2"), std::optional<uint32_t>(0));
    manager.HandleArrival(&key, DriverEventOf(0x0999, "SN9"), 0x0999); // not supported: ignored
    const int untracked = 0;
    manager.HandleDeparture(&untracked, 0x0602); // never matched: ignored
    manager.HandleDeparture(&key, 0x0602);
    EXPECT_FALSE(manager.IndexOf("USB\\D\\SN2"));
    EXPECT_EQ(notes.events, (std::vector<std::pair<std::string, bool>>{{"SN2/1538", true}, {"SN2/1538", false}}));
    manager.RemoveListener(&notes);

    // The renumbered unit's descriptor comes from its own driver interface:
    // no handle is opened for it.
    libusb_device_descriptor descriptor{};
    const size_t opens = driver.opened.size();
    ASSERT_EQ(manager.GetDevices().size(), 1u);
    ASSERT_EQ(manager.GetDeviceDescriptor(*manager.GetDevices().begin(), descriptor), kUsbSuccess);
    EXPECT_EQ(descriptor.idVendor, kMakerVendorId);
    EXPECT_EQ(descriptor.idProduct, 0x0602);
    EXPECT_EQ(descriptor.bcdDevice, 0x0123);
    EXPECT_EQ(driver.opened.size(), opens);
    EXPECT_EQ(manager.GetDeviceDescriptor(DriverEventOf(0x0602, "nobody"), descriptor), kUsbGenericFailure);
}

TEST(VendorDriverManager, AListedUnitCarriesTheSerialItReports)
{
    // The instance id ends in a text the system made up, the unit itself has
    // no serial number: the listed unit has none either.
    Testing::HeldFake usb;
    auto owned = std::make_unique<ScriptedDriver>();
    owned->units = {{kMakerVendorId, 0x0602, u"USB\\A\\5&1F2E&0&1", 0, false}};
    TUSBDeviceManager manager(3, {}, std::move(owned), false);
    ASSERT_EQ(manager.GetDevices().size(), 1u);
    EXPECT_EQ(manager.GetDevices().begin()->mUid, "USB\\A\\5&1F2E&0&1");
    EXPECT_EQ(manager.GetDevices().begin()->mSerialNumber, "");
}

TEST(VendorDriverManager, AUnitPresentAtTheStartIsSeenLeaving)
{
    Testing::HeldFake usb;
    Testing::FakeDevice* present = usb.fake->Add(kMakerVendorId, 0x0602, "SN1", {});
    Testing::FakeDevice* foreign = usb.fake->Add(0x1234, 0x0602, "SN1", {});
    auto owned = std::make_unique<ScriptedDriver>();
    owned->units = {{kMakerVendorId, 0x0602, u"USB\\A\\SN1"}};
    {
        TUSBDeviceManager manager(3, {}, std::move(owned), false);
        EXPECT_EQ(LibusbWrapper::GetInstance().GetUseCount(), 2) << "the manager holds the USB library";
        Notes notes;
        manager.AddListener(&notes);
        manager.OnHotplugEvent(Testing::FakeLibusb::AsDevice(foreign), foreign->descriptor, false);
        EXPECT_TRUE(notes.events.empty()) << "another vendor's device with the same serial is not the unit";
        manager.OnHotplugEvent(Testing::FakeLibusb::AsDevice(present), present->descriptor, false);
        EXPECT_EQ(notes.events, (std::vector<std::pair<std::string, bool>>{{"SN1/1538", false}}));
        EXPECT_TRUE(manager.GetDevices().empty());
        manager.RemoveListener(&notes);
    }
    EXPECT_EQ(LibusbWrapper::GetInstance().GetUseCount(), 1) << "and releases it";
}

TEST(VendorDriverManager, FirmwareUpdateOfTheSelectedUnit)
{
    Testing::HeldFake usb;
    auto owned = std::make_unique<ScriptedDriver>();
    ScriptedDriver& driver = *owned;
    driver.units = {{kMakerVendorId, 0x0602, u"X\\SN1"}};
    TUSBDeviceManager manager(3, {}, std::move(owned), false);
    const UniqueDeviceIdentifier unit = *manager.GetDevices().begin();
    DfuTransferStatus status;
    EXPECT_EQ(manager.GetDfuStatus(status), kUsbInvalidDevice);
    EXPECT_EQ(manager.StartDfuDownload(7, 0), kUsbInvalidDevice);
    EXPECT_EQ(manager.SelectDfuDevice(DriverEventOf(0x0602, "nobody")), kUsbInvalidDevice);
    ASSERT_EQ(manager.SelectDfuDevice(unit), kUsbSuccess);
    EXPECT_TRUE(manager.HasDfuDevice());
    EXPECT_EQ(manager.StartDfuDownload(7, 0), kUsbSuccess);
    EXPECT_EQ(manager.StartDfuDownload(0x12345, 2), kUsbSuccess);
    EXPECT_EQ(driver.dfuCalls, (std::vector<std::vector<uint32_t>>{{0, 7, 0x10}, {0, 0x12345, 0x30}}));

    driver.dfu = {3, 100, 400, 0};
    ASSERT_EQ(manager.GetDfuStatus(status), kUsbSuccess);
    EXPECT_EQ(status.state, kDfuInProgress);
    EXPECT_EQ(status.transferred, 100);
    EXPECT_EQ(status.total, 400);
    EXPECT_EQ(manager.SelectDfuDevice(unit), kUsbGenericFailure); // a run is going on
    driver.dfu = {6, 100, 400, 0xEE000003};
    EXPECT_EQ(manager.GetDfuStatus(status), kUsbTimeout);
    EXPECT_EQ(status.state, kDfuFailed);
    EXPECT_EQ(manager.EndDfu(true), kUsbSuccess);
    EXPECT_FALSE(manager.HasDfuDevice());
    EXPECT_THROW(TUSBDeviceManager(3, {}, L"{class}"), std::runtime_error);
}

// Told of the manager's arrivals and departures; waits for them with a deadline.
struct VendorDriverEvents : IDeviceManager::ManagerListener
{
    void OnUsbDeviceEvent(IDeviceManager*, const UniqueDeviceIdentifier& id, bool arrived) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(id.mSerialNumber, arrived);
        changed.notify_all();
    }
    bool WaitForCount(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= count; });
    }
    std::vector<std::pair<std::string, bool>> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, bool>> events;
};

constexpr uint32_t kVendorUnitFlags = 0x312; // high speed, DFU, audio

TEST(VendorDriverManager, TheFactoryRunsTheManagerOverTheRegisteredDriver)
{
    Testing::HeldFake usb;
    Testing::FakeDevice* first = usb.fake->Add(kMakerVendorId, 0x0602, "SN1", {});
    ScriptedDriver driver;
    driver.units = {{kMakerVendorId, 0x0602, u"USB\\VID_X&PID_0602\\SN1", kVendorUnitFlags}};
    driver.sampleRates = {44100, 48000, 96000};
    InstalledVendorDriver installed(&driver);
    VendorDriverLog log;
    {
        // The unit's product forces the device-protocol data interface.
        auto manager = CreateDeviceManager(VendorDriverSettings({{0x0602, "", kInterfaceCobwire}}));
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->GetDevices().size(), 1u);
        const UniqueDeviceIdentifier unit = *manager->GetDevices().begin();
        EXPECT_EQ(unit.mUid, "USB\\VID_X&PID_0602\\SN1");
        EXPECT_EQ(unit.mSerialNumber, "SN1");
        EXPECT_EQ(manager->GetDeviceCount(), 1);
        libusb_device_descriptor descriptor{};
        ASSERT_EQ(manager->GetDeviceDescriptor(unit, descriptor), kUsbSuccess);
        EXPECT_EQ(descriptor.idVendor, kMakerVendorId);
        EXPECT_EQ(descriptor.idProduct, 0x0602);
        EXPECT_EQ(descriptor.bcdDevice, 0x0123);

        auto audio = std::dynamic_pointer_cast<TUSBAudioInterface>(manager->GetAudioInterface(unit).lock());
        ASSERT_NE(audio, nullptr);
        std::vector<uint32_t> rates;
        ASSERT_EQ(audio->GetSampleRates(rates), kUsbSuccess);
        EXPECT_EQ(rates, driver.sampleRates);
        EXPECT_NE(std::dynamic_pointer_cast<TUSBDfuInterface>(manager->GetDfuInterface(unit).lock()), nullptr);
        // The bulk interface is a kind of its own, which driver units do not
        // offer; the data interface is listed, so it is tried (and cannot be
        // opened without the USB library's device).
        EXPECT_EQ(manager->GetBulkInterface(unit).lock(), nullptr);
        EXPECT_FALSE(log.Contains("BulkInterface::Open"));
        EXPECT_EQ(manager->GetDataInterface(unit).lock(), nullptr);
        EXPECT_TRUE(log.Contains("BulkInterface::Open"));

        // A second unit arrives ahead of the first in the driver's
        // enumeration: the first is reindexed and its audio interface follows.
        VendorDriverEvents events;
        manager->AddListener(&events);
        Testing::FakeDevice* second = usb.fake->Add(kMakerVendorId, 0x0602, "SN2", {});
        driver.units.insert(driver.units.begin(), {kMakerVendorId, 0x0602, u"USB\\VID_X&PID_0602\\SN2", 0});
        usb.fake->FireHotplug({{second, true}});
        ASSERT_TRUE(events.WaitForCount(1));
        EXPECT_TRUE(log.Contains("Reindexing device "));
        EXPECT_EQ(manager->GetDevices().size(), 2u);
        driver.rateHandles.clear();
        ASSERT_EQ(audio->GetSampleRates(rates), kUsbSuccess);
        EXPECT_EQ(driver.rateHandles, (std::vector<uint32_t>{101}));

        audio.reset();

        // A firmware update of the first unit through the driver.
        ASSERT_EQ(manager->SelectDfuDevice(unit), kUsbSuccess);
        ASSERT_EQ(manager->StartDfuDownload(4, 1), kUsbSuccess);
        EXPECT_EQ(driver.dfuCalls, (std::vector<std::vector<uint32_t>>{{1, 4, 0x20}}));
        driver.dfu = {3, 256, 1024, 0};
        DfuTransferStatus status;
        ASSERT_EQ(manager->GetDfuStatus(status), kUsbSuccess);
        EXPECT_EQ(status.state, kDfuInProgress);
        EXPECT_EQ(status.transferred, 256);
        EXPECT_EQ(status.total, 1024);
        driver.dfu = {0, 0, 0, 0};
        EXPECT_EQ(manager->EndDfu(true), kUsbSuccess);
        EXPECT_FALSE(manager->HasDfuDevice());

        // The first unit, present from the start, leaves.
        usb.fake->FireHotplug({{first, false}});
        ASSERT_TRUE(events.WaitForCount(2));
        EXPECT_EQ(events.Events(), (std::vector<std::pair<std::string, bool>>{{"SN2", true}, {"SN1", false}}));
        // The listeners are told before the unit leaves the table.
        ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return manager->GetDevices().size() == 1u; }));
        EXPECT_EQ(manager->GetDevices().begin()->mSerialNumber, "SN2");
        manager->RemoveListener(&events);
    }
    EXPECT_FALSE(HotplugHandler::HasHotplugHandler()) << "the manager left the hot-plug handler";
}

} // namespace
