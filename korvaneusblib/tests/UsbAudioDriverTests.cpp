// The vendor USB-audio driver layer against a scripted driver.
#include <gtest/gtest.h>

#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/TUSBDeviceManager.h"
#include "korvaneusblib/UsbAudioDriverSupport.h"
#include "FakeLibusb.h"
#include "ScriptedUsbAudioDriver.h"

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

TEST(UsbAudioDriver, NotRegisteredOnThisSystem)
{
    Driver::Status status = 0;
    EXPECT_EQ(Platform::LoadUsbAudioDriver(L"{00000000-0000-0000-0000-000000000000}", status), nullptr);
    EXPECT_EQ(status, Driver::kNotRegistered);
    EXPECT_EQ(LoadVendorDriver(L"{x}"), nullptr);
    // The device-manager factory hands the manager's refusal to its caller.
    DeviceManagerSettings settings;
    settings.kind = 3;
    try
    {
        (void)CreateDeviceManager(settings);
        ADD_FAILURE() << "no manager without the driver";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), TUSBDeviceManager::kDriverMissing);
    }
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

    libusb_device_descriptor descriptor{};
    EXPECT_EQ(manager.GetDeviceDescriptor(DriverEventOf(0x0602, "nobody"), descriptor), kUsbGenericFailure);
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
    EXPECT_EQ(manager.StartDfuDownload(7), kUsbInvalidDevice);
    EXPECT_EQ(manager.SelectDfuDevice(DriverEventOf(0x0602, "nobody")), kUsbInvalidDevice);
    ASSERT_EQ(manager.SelectDfuDevice(unit), kUsbSuccess);
    EXPECT_TRUE(manager.HasDfuDevice());
    EXPECT_EQ(manager.StartDfuDownload(7), kUsbSuccess);
    EXPECT_EQ(driver.dfuCalls, (std::vector<std::vector<uint32_t>>{{0, 7, 0x10}}));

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
    EXPECT_THROW(TUSBDeviceManager::Create(3, {}, L"{class}"), std::runtime_error);
}

} // namespace
