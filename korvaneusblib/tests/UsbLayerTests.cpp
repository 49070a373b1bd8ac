#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "FakeLibusb.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/DriverInterfaces.h"
#include "korvaneusblib/ProcessLocks.h"
#include "korvaneusblib/testsupport/LinkTestHelpers.h"

using namespace Korvane::USB;
using namespace Korvane::USB::Testing;

namespace {

struct RecordingListener : IDeviceManager::ManagerListener
{
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> events;
    void OnUsbDeviceEvent(IDeviceManager*, const UniqueDeviceIdentifier& id, bool arrived) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(id.mSerialNumber, arrived);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
};

DeviceManagerSettings Settings(std::vector<SupportedProduct> products = {}, bool hotplug = false, bool makerOnly = true)
{
    DeviceManagerSettings s;
    s.kind = 2;
    s.products = std::move(products);
    s.hotplug = hotplug ? 1 : 0;
    s.makerDevicesOnly = makerOnly ? 1 : 0;
    return s;
}

const auto kRunTime = MakeConfig({{0xFF, 0, 0}, {0xFF, 1, 0}, {0xFE, 1, 2}});

} // namespace

TEST(LibusbWrapper, NullAnswersAndUseCounting)
{
    auto& wrapper = LibusbWrapper::GetInstance();
    ASSERT_EQ(wrapper.GetUseCount(), 0);
    wrapper.Init(kLibusbNull);
    ILibusb& usb = wrapper.GetLibusb();
    EXPECT_EQ(usb.kind, kLibusbNull);
    libusb_device** list = nullptr;
    EXPECT_EQ(usb.GetDeviceList(nullptr, &list), 0);
    EXPECT_EQ(list, nullptr);
    unsigned char in[4] = {};
    int transferred = 0;
    EXPECT_EQ(usb.BulkTransfer(nullptr, 0x81, in, 4, &transferred, 0), 0);
    EXPECT_EQ(transferred, 4);
    EXPECT_EQ(in[3], 0x23);
    unsigned char out[2] = {1, 2};
    usb.BulkTransfer(nullptr, 0x01, out, 2, &transferred, 0);
    EXPECT_EQ(out[0], 1) << "OUT data is never overwritten";
    EXPECT_EQ(usb.GetDeviceSpeed(nullptr), LIBUSB_SPEED_HIGH);

    // A second user with another kind only counts.
    wrapper.Init(kLibusbLibrary);
    EXPECT_EQ(&wrapper.GetLibusb(), &usb);
    EXPECT_EQ(wrapper.GetUseCount(), 2);
    wrapper.Release();
    wrapper.Release();
    EXPECT_EQ(wrapper.GetUseCount(), 0);
    EXPECT_EQ(wrapper.GetLibusb().kind, kLibusbNull);
}

TEST(LibusbWrapper, LoadsTheSystemLibraryWithoutInitContext)
{
    // Debian's library has no libusb_init_context: the first Init must not throw.
    auto& wrapper = LibusbWrapper::GetInstance();
    ASSERT_NO_THROW(wrapper.Init(kLibusbLibrary));
    auto* library = dynamic_cast<Libusb*>(&wrapper.GetLibusb());
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->IsLoaded());
    EXPECT_NO_THROW(wrapper.Release());
    EXPECT_EQ(wrapper.GetLibusb().kind, kLibusbNull);
}

TEST(UsbStatus, MapsLibraryResults)
{
    const std::pair<int, UsbStatus> cases[] = {{0, 0}, {-1, 14}, {-2, 10}, {-3, 11}, {-4, 3}, {-5, 5}, {-6, 7},
                                               {-7, 4}, {-11, 6}, {-12, 13}, {-99, 1}, {5, 1}};
    for (auto [in, out] : cases)
        EXPECT_EQ(ToUsbStatus(in), out) << in;
    EXPECT_STREQ(UsbStatusText(14), "IO Error");
    EXPECT_EQ(DfuStatusText(99), "Unknown Status.");
}

TEST(DeviceIdentifier, SameDeviceRulesAndOrdering)
{
    struct Case
    {
        UniqueDeviceIdentifier a, b;
        bool same;
    };
    const Case cases[] = {
        {{0x10, 0x20, "u1", "AbC"}, {0x10, 0x20, "u2", "aBc"}, true},     // serials decide, case ignored
        {{0x10, 0x20, "u1", ""}, {0x10, 0x20, "u2", ""}, false},          // no serial: uids decide
        {{0x10, 0x20, "u1", "S1"}, {0x10, 0x20, "U1", ""}, true},         // one serial only: uids, case ignored
        {{0x10, 0x20, "u1", "S1"}, {0x10, 0x21, "u1", "S1"}, false},      // product differs
        {{0x10, 0x20, "u1", "", "L"}, {0x10, 0x20, "u2", "", "l"}, true}, // location rule
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.IsSameDevice(c.b), c.same) << c.a << " / " << c.b;

    std::set<UniqueDeviceIdentifier> set{{0x10, 0x20, "u1", "S"}, {0x10, 0x20, "u2", "S"}};
    EXPECT_EQ(set.size(), 1u) << "the uid takes no part in the ordering";

    EXPECT_EQ(UniqueDeviceIdentifier().ToString(), "{ vid: 0xffffffff, pid: 0xffffffff, uid: , locationId:  }");
    EXPECT_EQ(DeviceIdentifier(0x2E8B, 0x61).ToString(), "{ vid: 0x2e8b, pid: 0x61 }");
}

TEST(ConfigParser, RefusesMalformedDescriptors)
{
    const auto good = MakeConfig({{0xFF, 0, 0}, {0xFE, 1, 2}});
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"zero bLength", [](auto& b) { b[9] = 0; }},
        {"descriptor past the end", [](auto& b) { b[b.size() - 9] = 60; }},
        {"more endpoints than follow", [](auto& b) { b[13] = 3; }},
        {"more interfaces than follow", [](auto& b) { b[4] = 3; }},
        {"truncated", [](auto& b) { b.resize(b.size() - 4); }},
        {"one byte left", [](auto& b) { b.push_back(5); b[2] = static_cast<uint8_t>(b.size()); }},
        {"short header", [](auto& b) { b.resize(5); }},
    };
    for (const auto& c : cases)
    {
        auto bytes = good;
        c.damage(bytes);
        libusb_config_descriptor record{};
        EXPECT_EQ(ParseConfigurationBytes(&record, bytes.data(), static_cast<int>(bytes.size())), LIBUSB_ERROR_IO)
            << c.name;
    }
    libusb_config_descriptor record{};
    ASSERT_EQ(ParseConfigurationBytes(&record, good.data(), static_cast<int>(good.size())), 0);
    ConfigDescriptor copy(record);
    ASSERT_EQ(copy.interfaces.size(), 2u);
    EXPECT_EQ(copy.interfaces[0][0].endpoints.size(), 2u);
    EXPECT_EQ(copy.interfaces[0][0].endpoints[0].bEndpointAddress, 0x81);
    ASSERT_EQ(copy.interfaces[1][0].extra.size(), 9u);
    EXPECT_EQ(copy.interfaces[1][0].extra[1], 0x21);
    FreeParsedConfiguration(&record);
}

TEST(Device, InterfaceKindsFromClassSubclassProtocol)
{
    struct Case
    {
        uint8_t cls, sub, proto;
        int32_t forced;
        InterfaceKind kind;
        bool unknown;
    };
    const Case cases[] = {
        {0xFF, 0, 0, 6, kInterfaceCobwire, false}, {0xFF, 1, 0, 6, kInterfaceVelmora, false},
        {0xFF, 6, 5, 6, kInterfaceSysOsLoader, false}, {0xFF, 6, 4, 6, kInterfaceNone, false},
        {0xFE, 1, 2, 6, kInterfaceDfu, false}, {0xFE, 2, 0, 6, kInterfaceNone, false},
        {1, 1, 0, 6, kInterfaceNone, false}, {1, 1, 0, 0, kInterfaceAudio, false},
        {1, 2, 0, 6, kInterfaceAudio, false}, {3, 0, 0, 6, kInterfaceNone, true},
    };
    for (const auto& c : cases)
    {
        InterfaceDescriptor d;
        d.bInterfaceClass = c.cls;
        d.bInterfaceSubClass = c.sub;
        d.bInterfaceProtocol = c.proto;
        bool unknown = false;
        EXPECT_EQ(Device::KindOf(d, c.forced, unknown), c.kind) << int(c.cls) << "/" << int(c.sub);
        EXPECT_EQ(unknown, c.unknown);
    }
}

TEST(DeviceManager, NullManagerAndFactoryKinds)
{
    auto null = CreateDeviceManager(DeviceManagerSettings{4, {}, 1, L"", 1});
    ASSERT_NE(null, nullptr);
    UniqueDeviceIdentifier id(1, 2, "u");
    EXPECT_TRUE(null->GetDevices().empty());
    EXPECT_TRUE(null->GetBulkInterface(id).expired());
    EXPECT_EQ(null->StartDfuDownload(0, 0), 0);
    EXPECT_TRUE(null->HasDfuDevice());
    EXPECT_TRUE(null->Refresh());
    EXPECT_FALSE(null->UpdateDeviceIdentifier(id));
    // Kind 3 (the vendor driver's manager) is covered with the driver's tests.
    for (int32_t kind : {5, -1})
        EXPECT_EQ(CreateDeviceManager(DeviceManagerSettings{kind, {}, 0, L"", 1}), nullptr) << kind;
}

TEST(DeviceManager, ListsAndFiltersUnits)
{
    FakeLibusb* fake = InstallFake();
    fake->Add(kMakerVendorId, 0x61, "SN-A", kRunTime);
    fake->Add(kMakerVendorId, 0x1234, "SN-B", kRunTime);
    fake->Add(0x1111, 0x61, "SN-C", kRunTime);
    {
        auto all = CreateDeviceManager(Settings({}, false, false));
        EXPECT_EQ(all->GetDeviceCount(), 3);
        auto makerOnly = CreateDeviceManager(Settings({{0x61, "", 6}}, false, true));
        auto listed = makerOnly->GetDevices();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed.begin()->mSerialNumber, "SN-A");
        EXPECT_TRUE(makerOnly->IsProductConnected(0x61, 0x1111)) << "sees devices the filters leave out";

        auto bulk = makerOnly->GetBulkInterface(*listed.begin()).lock();
        ASSERT_NE(bulk, nullptr);
        EXPECT_TRUE(bulk->IsOpen());
        EXPECT_EQ(bulk->GetInEndpoint(), 0x81);
        EXPECT_EQ(bulk->GetOutEndpoint(), 0x01);
        EXPECT_EQ(bulk->GetType(), kInterfaceBulk);
        auto aux = makerOnly->GetAuxDataInterface(*listed.begin()).lock();
        ASSERT_NE(aux, nullptr);
        EXPECT_EQ(aux->GetType(), kInterfaceBulk);
        EXPECT_NE(makerOnly->GetDfuInterface(*listed.begin()).lock(), nullptr);
        EXPECT_TRUE(makerOnly->GetLoaderInterface(*listed.begin()).expired());

        // Same serial under a new uid: the caller's identifier is updated.
        UniqueDeviceIdentifier old(kMakerVendorId, 0x61, "stale-uid", "SN-A");
        EXPECT_FALSE(makerOnly->UpdateDeviceIdentifier(old)) << "equal serials: the same instance";
        EXPECT_EQ(old.mUid, listed.begin()->mUid);
    }
    EXPECT_EQ(LibusbWrapper::GetInstance().GetUseCount(), 0);
}

// A unit with an audio interface hands it out as the driver's audio
// interface (opened on the unit handle 0 here), and every unit carries the
// kind of the manager that listed it.
TEST(DeviceManager, AUnitsAudioInterfaceIsHandedOutAndItsRecordNamesTheManagersKind)
{
    FakeLibusb* fake = InstallFake();
    fake->Add(kMakerVendorId, 0x61, "SN-A", MakeConfig({{0xFF, 0, 0}, {1, 2, 0}, {0xFE, 1, 2}}));
    {
        auto manager = CreateDeviceManager(Settings({{0x61, "", 6}}, false, true));
        const auto listed = manager->GetDevices();
        ASSERT_EQ(listed.size(), 1u);
        auto audio = manager->GetAudioInterface(*listed.begin()).lock();
        ASSERT_NE(audio, nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<TUSBAudioInterface>(audio), nullptr);
        ASSERT_NE(audio->GetDeviceInfo(), nullptr);
        EXPECT_EQ(audio->GetDeviceInfo()->managerKind, 2);
        auto bulk = manager->GetBulkInterface(*listed.begin()).lock();
        ASSERT_NE(bulk, nullptr);
        EXPECT_EQ(bulk->GetDeviceInfo()->managerKind, 2);
    }
    EXPECT_EQ(LibusbWrapper::GetInstance().GetUseCount(), 0);
}

TEST(DeviceManager, HotplugOrderAndListenerRules)
{
    FakeLibusb* fake = InstallFake();
    {
        auto manager = CreateDeviceManager(Settings({{0x61, "", 6}}, true, true));
        RecordingListener a;
        RecordingListener b;
        manager->AddListener(&a);
        manager->AddListener(&a);
        manager->AddListener(&b);
        FakeDevice* unit = fake->Add(kMakerVendorId, 0x61, "SN-H", kRunTime);
        FakeDevice* other = fake->Add(kMakerVendorId, 0x99, "SN-X", kRunTime);
        FakeDevice* foreign = fake->Add(0x1111, 0x61, "SN-F", kRunTime);
        fake->FireHotplug({{other, true}, {foreign, true}, {unit, true}, {unit, false}});
        ASSERT_TRUE(WaitFor([&] { return b.Count() >= 2; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<std::pair<std::string, bool>> expected = {{"SN-H", true}, {"SN-H", false}};
        EXPECT_EQ(b.events, expected) << "other products and vendors are filtered; arrival before departure";
        EXPECT_EQ(a.Count(), 4u) << "a listener added twice is told twice";
        EXPECT_EQ(manager->GetDeviceCount(), 0);

        manager->RemoveListener(&a);
        fake->FireHotplug({{unit, true}});
        ASSERT_TRUE(WaitFor([&] { return b.Count() == 3; }));
        EXPECT_EQ(a.Count(), 4u) << "one RemoveListener removes both entries";
        manager->RemoveListener(&b);
    }
    EXPECT_FALSE(HotplugHandler::HasHotplugHandler()) << "the last manager takes the handler with it";
}

namespace {
// Told of every hot-plug event; while it is told, it asks from another
// thread which of the process-wide locks are free.
struct LockProbe : HotplugHandler::HotplugListener
{
    void OnHotplugEvent(libusb_device*, const libusb_device_descriptor&, bool) override
    {
        auto tryFrom = [](std::mutex& m) {
            bool free = false;
            std::thread([&] {
                free = m.try_lock();
                if (free)
                    m.unlock();
            }).join();
            return free;
        };
        listFree = tryFrom(ProcessLocks::DeviceManagerList());
        libraryFree = tryFrom(ProcessLocks::UsbLibrary());
        calls++;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> listFree{true};
    std::atomic<bool> libraryFree{false};
};

size_t Listed(HotplugHandler::HotplugListener* listener)
{
    std::lock_guard<std::mutex> lock(ProcessLocks::DeviceManagerList());
    const auto& list = HotplugHandler::Registry();
    return static_cast<size_t>(std::count(list.begin(), list.end(), listener));
}
} // namespace

TEST(DeviceManager, TheHotplugListAndLocksAreSharedByTheProcess)
{
    FakeLibusb* fake = InstallFake();
    {
        auto manager = CreateDeviceManager(Settings({{0x61, "", 6}}, true, true));
        EXPECT_EQ(&HotplugHandler::RegistryMutex(), &ProcessLocks::DeviceManagerList());
        EXPECT_EQ(&LibusbWrapper::GetInstance().GetMutex(), &ProcessLocks::UsbLibrary());

        LockProbe probe;
        HotplugHandler::AddHotplugListener(&probe);
        HotplugHandler::AddHotplugListener(&probe);
        EXPECT_EQ(Listed(&probe), 2u);
        HotplugHandler::RemoveHotplugListener(&probe);
        EXPECT_EQ(Listed(&probe), 0u) << "one removal takes every entry";

        HotplugHandler::AddHotplugListener(&probe);
        FakeDevice* unit = fake->Add(kMakerVendorId, 0x61, "SN-L", kRunTime);
        fake->FireHotplug({{unit, true}});
        ASSERT_TRUE(WaitFor([&] { return probe.calls.load() >= 1; }));
        EXPECT_FALSE(probe.listFree.load()) << "registering waits while an event is delivered";
        EXPECT_TRUE(probe.libraryFree.load()) << "the library lock is not held while events are delivered";
        HotplugHandler::RemoveHotplugListener(&probe);
    }
    EXPECT_FALSE(HotplugHandler::HasHotplugHandler());
}

// The hot-plug thread lets the library go between its rounds: a second
// user of the library waits at most one round however often it asks.
TEST(DeviceManager, ALibraryUserWaitsAtMostOneHotplugRound)
{
    FakeLibusb* fake = InstallFake();
    {
        auto manager = CreateDeviceManager(Settings({{0x61, "", 6}}, true, true));
        ASSERT_TRUE(WaitFor([&] { return fake->eventRounds.load() >= 2; }));
        int worst = 0;
        for (int i = 0; i < 30; ++i)
        {
            const int before = fake->eventRounds.load();
            LibusbWrapper::GetInstance().Init(2);
            worst = std::max(worst, fake->eventRounds.load() - before);
            LibusbWrapper::GetInstance().Release();
        }
        EXPECT_LE(worst, 2) << "rounds the hot-plug thread ran while one user waited for the library";
    }
    EXPECT_FALSE(HotplugHandler::HasHotplugHandler());
}

namespace {
// A DFU device script: GETSTATUS answers busy `busyReplies` times after each
// DNLOAD, then download-idle; `statusLength` bytes per reply.
struct DfuScript
{
    int busyReplies = 1;
    int busyForever = false;
    uint16_t statusLength = 6;
    uint8_t pollMs = 1;
    int pendingBusy = 0;

    int operator()(const FakeLibusb::Control& c, unsigned char* data, uint16_t length)
    {
        if (c.request == 1)
            pendingBusy = busyReplies;
        if (c.request == 3)
        {
            const bool busy = busyForever || pendingBusy > 0;
            if (pendingBusy > 0)
                --pendingBusy;
            const uint8_t reply[6] = {0, pollMs, 0, 0, static_cast<uint8_t>(busy ? 4 : 5), 0};
            const uint16_t n = std::min<uint16_t>(statusLength, length);
            std::memcpy(data, reply, n);
            return n;
        }
        return (c.requestType & 0x80) != 0 ? 0 : c.data.size();
    }
};

std::string WriteFile(size_t size)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qv_dfu_" + std::to_string(::getpid()) + "_" + std::to_string(size) + ".bin"))
                                 .string();
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i)
        out.put(static_cast<char>(i * 7));
    return path;
}
} // namespace

TEST(Dfu, DownloadBlockSequences)
{
    struct Case
    {
        size_t size;
        std::vector<uint16_t> dataBlocks; // lengths of the DNLOAD blocks with data
    };
    const Case cases[] = {{128, {64, 64}}, {0, {}}, {150, {64, 64, 22}}};
    for (const auto& c : cases)
    {
        FakeLibusb* fake = InstallFake();
        fake->Add(kMakerVendorId, 0x61, "SN-D", MakeConfig({{0xFE, 1, 2}}, 64));
        fake->controlScript = DfuScript{};
        auto manager = CreateDeviceManager(Settings());
        const auto id = *manager->GetDevices().begin();
        auto dfu = manager->GetDfuInterface(id).lock();
        ASSERT_NE(dfu, nullptr);
        const std::string path = WriteFile(c.size);
        ASSERT_EQ(dfu->SetFirmwareFile(path), 0);
        EXPECT_EQ(dfu->SetFirmwareFile(std::string()), kUsbInvalidParameter);
        EXPECT_EQ(dfu->GetFirmwareFile(), path);
        fake->controls.clear();
        EXPECT_EQ(dfu->Download(path, 0x1234), 0) << c.size;

        std::vector<FakeLibusb::Control> dnloads;
        for (const auto& ctl : fake->controls)
            if (ctl.request == 1)
                dnloads.push_back(ctl);
        ASSERT_EQ(fake->controls.front().request, 0xF4);
        EXPECT_EQ(fake->controls.front().value, 0x1234);
        ASSERT_EQ(dnloads.size(), c.dataBlocks.size() + 1) << c.size;
        for (size_t i = 0; i < dnloads.size(); ++i)
            EXPECT_EQ(dnloads[i].value, i) << "block numbers count up from 0";
        for (size_t i = 0; i < c.dataBlocks.size(); ++i)
            EXPECT_EQ(dnloads[i].data.size(), c.dataBlocks[i]);
        EXPECT_TRUE(dnloads.back().data.empty()) << "zero-length ending block";
        DfuTransferStatus status;
        dfu->GetUpdateStatus(status);
        EXPECT_EQ(status.state, kDfuFinished);
        EXPECT_EQ(status.transferred, static_cast<int32_t>(c.size));
        std::remove(path.c_str());
    }
}

TEST(Dfu, StatusRepliesThatEndTheTransfer)
{
    struct Case
    {
        const char* name;
        DfuScript script;
        size_t maxStatusRequests;
    };
    DfuScript shortReply;
    shortReply.statusLength = 4;
    DfuScript stuck;
    stuck.busyForever = true;
    stuck.pollMs = 0;
    const Case cases[] = {{"short GETSTATUS reply", shortReply, 1},
                          {"device busy for ever", stuck, LibusbInterface::kMaxBusyPolls}};
    for (const auto& c : cases)
    {
        FakeLibusb* fake = InstallFake();
        fake->Add(kMakerVendorId, 0x61, "SN-D", MakeConfig({{0xFE, 1, 2}}, 64));
        fake->controlScript = c.script;
        auto manager = CreateDeviceManager(Settings());
        auto dfu = manager->GetDfuInterface(*manager->GetDevices().begin()).lock();
        ASSERT_NE(dfu, nullptr);
        const std::string path = WriteFile(200);
        fake->controls.clear();
        EXPECT_EQ(dfu->Download(path, 0), kUsbGenericFailure) << c.name;
        DfuTransferStatus status;
        dfu->GetUpdateStatus(status);
        EXPECT_EQ(status.state, kDfuFailed) << c.name;
        size_t statusRequests = 0;
        size_t dnloads = 0;
        for (const auto& ctl : fake->controls)
        {
            statusRequests += ctl.request == 3;
            dnloads += ctl.request == 1;
        }
        EXPECT_EQ(statusRequests, c.maxStatusRequests) << c.name;
        EXPECT_EQ(dnloads, 1u) << c.name << ": a failed state stops the download";
        std::remove(path.c_str());
    }
}

TEST(Dfu, DeviceWithoutTransferSizeSendsNothing)
{
    FakeLibusb* fake = InstallFake();
    fake->Add(kMakerVendorId, 0x61, "SN-D", MakeConfig({{0xFE, 1, 2}}, 0));
    auto manager = CreateDeviceManager(Settings());
    auto dfu = manager->GetDfuInterface(*manager->GetDevices().begin()).lock();
    ASSERT_NE(dfu, nullptr);
    const std::string path = WriteFile(10);
    fake->controls.clear();
    EXPECT_EQ(dfu->Download(path, 0), kUsbNotAllowed);
    EXPECT_TRUE(fake->controls.empty());
    std::remove(path.c_str());
}

TEST(LibusbInterface, StringDescriptorReplies)
{
    struct Case
    {
        std::vector<uint8_t> reply;
        UsbStatus status;
        std::string text;
    };
    const Case cases[] = {
        {{6, 3, 'O', 0, 'K', 0}, kUsbSuccess, "OK"},
        {{2, 3}, kUsbSuccess, ""},
        {{8, 3, 'O', 0, 'K', 0}, kUsbBadResponse, ""}, // count differs from bLength
        {{1}, kUsbBadResponse, ""},
    };
    for (const auto& c : cases)
    {
        FakeLibusb* fake = InstallFake();
        LibusbWrapper::GetInstance().Init(2);
        FakeDevice* device = fake->Add(kMakerVendorId, 0x61, "SN", kRunTime);
        fake->controlScript = [&](const FakeLibusb::Control& ctl, unsigned char* data, uint16_t length) {
            EXPECT_EQ(ctl.requestType, 0x80);
            EXPECT_EQ(ctl.request, 6);
            EXPECT_EQ(ctl.value, 0x0302);
            EXPECT_EQ(ctl.index, 0x0409);
            const size_t n = std::min<size_t>(c.reply.size(), length);
            std::memcpy(data, c.reply.data(), n);
            return static_cast<int>(n);
        };
        auto info = std::make_shared<DeviceInfo>();
        info->identifier.mUid = "u";
        std::string text = "unchanged";
        {
            LibusbInterface generic(info, FakeLibusb::AsDevice(device));
            // Libusb::GetStringDescriptor builds GET_DESCRIPTOR on a control
            // transfer; the fake answers the same request directly.
            EXPECT_EQ(generic.GetStringDescriptor(text, 2, 0x0409), c.status);
        }
        EXPECT_EQ(text, c.text);
        LibusbWrapper::GetInstance().Release();
    }
}

TEST(LibusbInterface, OpenCloseAndClaimRules)
{
    FakeLibusb* fake = InstallFake();
    LibusbWrapper::GetInstance().Init(2);
    FakeDevice* device = fake->Add(kMakerVendorId, 0x61, "SN", MakeConfig({{0xFE, 1, 2}}));
    auto info = std::make_shared<DeviceInfo>();
    LibusbInterface generic(info, FakeLibusb::AsDevice(device));
    uint8_t a = 0x11;
    uint8_t b = 0x22;
    EXPECT_EQ(generic.ClaimInterface(0, 0, a, b), kUsbInvalidDevice) << "no handle yet";
    int transferred = 0;
    EXPECT_EQ(generic.SendBulkRequest(0x81, nullptr, 0, transferred, 1), kUsbGenericFailure);
    ASSERT_EQ(generic.Open(), kUsbSuccess);
    EXPECT_EQ(generic.Open(), kUsbSuccess);
    EXPECT_EQ(generic.ClaimInterface(0, 0, a, b), kUsbSuccess);
    EXPECT_EQ(a, 0x11) << "an interface without two endpoints leaves the outputs alone";
    uint16_t number = 99;
    bool inDfu = false;
    EXPECT_EQ(generic.FindDfuInterface(number, inDfu), kUsbSuccess);
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(inDfu) << "a single-interface product with only its DFU interface is in DFU mode";
    generic.Close();
    EXPECT_EQ(generic.Open(), kUsbInvalidDevice) << "a closed interface cannot be opened again";
    LibusbWrapper::GetInstance().Release();
}

// The audio interface of a unit reached through the USB library: its
// generic interface is handed over closed.
class LibusbAudio : public AudioInterface
{
public:
    LibusbAudio(DeviceInfoPtr info, libusb_device* device) : AudioInterface(InterfaceDescriptor(), info)
    {
        mGeneric = std::make_unique<LibusbInterface>(mDevice, device);
    }
};

TEST(AudioInterface, RequestsOpenTheGenericInterfaceFirst)
{
    HeldFake usb;
    FakeDevice* device = usb.fake->Add(kMakerVendorId, 0x61, "SN", MakeConfig({{0x01, 1, 0x20}}));
    auto info = std::make_shared<DeviceInfo>();
    LibusbAudio audio(info, FakeLibusb::AsDevice(device));
    usb.fake->controlScript = [](const FakeLibusb::Control&, unsigned char* data, uint16_t length) {
        for (uint16_t i = 0; i < length; ++i)
            data[i] = static_cast<unsigned char>(0x10 + i);
        return static_cast<int>(length);
    };

    uint32_t value = 0;
    ASSERT_EQ(audio.GetCurrent(2, 10, 0x0201, 3, value, 100), kUsbSuccess);
    EXPECT_EQ(value, 0x1110u);
    EXPECT_EQ(usb.fake->opens.load(), 1);
    uint8_t data[4] = {1, 2, 3, 4};
    uint32_t transferred = 0;
    ASSERT_EQ(audio.VendorOut(0x01, 7, 0x0102, 0x0304, 4, data, transferred, 100), kUsbSuccess);
    EXPECT_EQ(transferred, 4u);
    EXPECT_EQ(usb.fake->opens.load(), 1) << "an open unit is not opened again";
    ASSERT_EQ(usb.fake->controls.size(), 2u);
    EXPECT_EQ(usb.fake->controls[0].requestType, 0xA1); // class, device to host, interface
    EXPECT_EQ(usb.fake->controls[0].value, 0x0103);
    EXPECT_EQ(usb.fake->controls[0].index, 0x0A02);
    EXPECT_EQ(usb.fake->controls[1].requestType, 0x41); // vendor, host to device, recipient kept
    EXPECT_EQ(usb.fake->controls[1].data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(LibusbInterface, GenericOperationsOfTheInterface)
{
    HeldFake usb;
    FakeDevice* device = usb.fake->Add(kMakerVendorId, 0x61, "SN", MakeConfig({{0xFE, 1, 2}}));
    auto info = std::make_shared<DeviceInfo>();
    info->manufacturer = "Korvane";
    info->product = "Quirvel";
    info->identifier.mSerialNumber = "SN";
    LibusbInterface libusb(info, FakeLibusb::AsDevice(device));
    IUsbGenericIface& generic = libusb;
    usb.fake->controlScript = [](const FakeLibusb::Control&, unsigned char*, uint16_t) { return 0; };

    std::string manufacturer, product, serial;
    EXPECT_EQ(generic.GetDeviceStrings(manufacturer, product, serial), kUsbSuccess);
    EXPECT_EQ(manufacturer + "/" + product + "/" + serial, "Korvane/Quirvel/SN");
    std::vector<uint8_t> bytes = {1, 2};
    int transferred = -1;
    // The control transfer opens the device first; a request of more bytes
    // than the vector holds reads into a vector grown to that size.
    EXPECT_EQ(generic.ControlTransferBuffer(0x40, 5, 6, 7, 4, bytes, transferred, 100), kUsbSuccess);
    EXPECT_EQ(usb.fake->opens.load(), 1);
    EXPECT_EQ(bytes.size(), 4u);
    ASSERT_EQ(usb.fake->controls.size(), 1u);
    EXPECT_EQ(usb.fake->controls[0].data, (std::vector<uint8_t>{1, 2, 0, 0}));
    uint8_t setting = 9;
    EXPECT_EQ(generic.GetInterfaceAltSetting(0, setting, 100), kUsbBadResponse) << "no byte came back";
    uint32_t count = 0;
    EXPECT_EQ(generic.ReadConfigDescriptorBytes(nullptr, 0, count), kUsbNotSupported);
    char16_t descriptorText[8] = {};
    EXPECT_EQ(generic.ReadStringDescriptorText(1, 0x409, descriptorText, 8), kUsbNotSupported);
    EXPECT_EQ(generic.TranslateStatus(0), kUsbNotSupported);
    libusb_device_descriptor descriptor{};
    EXPECT_EQ(generic.ReadDeviceDescriptor(descriptor), kUsbSuccess);
    EXPECT_EQ(descriptor.idProduct, 0x61);
    EXPECT_TRUE(generic.IsHighSpeed());
}
