// The connection manager finds the simulated unit over the virtual USB link
// and over mDNS, and resources travel over the USB connection it builds.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <thread>

#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/control/resource/ResourceControl.h"
#include "korvaneusblib/connection/ConnectionManager.h"
#include "unitsim/testsupport/MDNSLoopbackNetwork.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace {
using namespace Korvane;
using namespace Korvane::Cobwire;
using namespace Korvane::Pansync;
using Korvane::UnitSim::Testing::MDNSLoopbackNetwork;
using Korvane::UnitSim::Testing::UnitSimProcess;
namespace fs = boost::filesystem;

// Units take a while to start, enumerate and be listed.
template <typename F>
bool UsbWaitFor(F&& condition)
{
    return Korvane::TestSupport::WaitFor(std::forward<F>(condition), std::chrono::milliseconds(10000),
                                         std::chrono::milliseconds(20));
}

std::string UsbReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void UsbWriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary | std::ios::trunc) << content;
}

struct Events : IConnectionManager::ConnectionListener
{
    void ConnectionChanged(const ConnectionInfo& info, bool connected) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(info.name + "/" + info.serialNumber, connected);
        last = info;
    }
    size_t Count(const std::string& key, bool connected)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count(seen.begin(), seen.end(), std::make_pair(key, connected)));
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> seen;
    ConnectionInfo last;
};

class Downloads : public ResourceControlHandler
{
public:
    void OnDownloadDone(uint32_t, const Result& result, std::string, std::string, int, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(result.GetCode());
        changed.notify_all();
    }
    std::optional<int32_t> Wait(size_t index)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return codes.size() > index; }))
            return std::nullopt;
        return codes[index];
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> codes;
};

class UnitOverUsb : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, usbFolder.path.c_str(), 1);
    }

    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.serialNumber = "USBRES01";
        options.productId = 0x0602;
        options.storageFolder = (folder.path / "unit").string();
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
    }
    void TearDown() override
    {
        if (manager)
            manager->RemoveConnectionListener(&events);
        manager.reset();
        unit.reset();
    }

    std::optional<ConnectionInfo> Listed()
    {
        for (const auto& info : manager->ListConnections())
            if (info.serialNumber == "USBRES01" && info.type == ConnectionType::USB)
                return info;
        return std::nullopt;
    }

    struct TempFolder
    {
        fs::path path = fs::temp_directory_path() / fs::unique_path("qv-usbres-%%%%-%%%%-%%%%");
        TempFolder() { fs::create_directories(path); }
        ~TempFolder()
        {
            boost::system::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static TempFolder usbFolder;
    TempFolder folder;
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<ConnectionManager> manager;
    Events events;
};
UnitOverUsb::TempFolder UnitOverUsb::usbFolder;

TEST_F(UnitOverUsb, ListedUnderItsModelNameAndTransfersResources)
{
    manager = std::make_unique<ConnectionManager>(std::vector<ProductEntry>{{0x0602, false}});
    manager->AddConnectionListener(&events);
    ASSERT_TRUE(UsbWaitFor([&] {
        manager->GetDeviceManager()->Refresh();
        return Listed().has_value();
    }));
    const ConnectionInfo info = *Listed();
    EXPECT_EQ(info.name, "Quirvel");
    EXPECT_EQ(info.productId, 0x0602);
    EXPECT_EQ(info.maxFrameSize, 240);
    EXPECT_FALSE(info.device.expired());
    EXPECT_EQ(&manager->GetDeviceDescription(info.GetId()), &FindDeviceDescriptionById(0x0602));

    // The connection over the listed interface carries resources both ways.
    Connection connection(info, info.AddressKey(), info.serialNumber, info.device, 4096);
    ASSERT_TRUE(connection.transport->Open(2, true, 5000).IsOk());
    CodecNull codec;
    auto channel = std::make_shared<Channel>(connection.transport, &codec);
    Downloads downloads;
    ResourceControl control(&downloads, 3000, 3000);
    ResourceHandler handler(&control);
    MessageHandler dispatcher;
    dispatcher.AddResourceHandler(&handler);
    std::atomic<bool> running{true};
    std::thread reception([&] {
        while (running.load())
            dispatcher.Receive(*channel, 20);
    });

    std::string content(30000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 251);
    UsbWriteFile(folder.path / "host" / "s.bin", content);
    Result result;
    EXPECT_TRUE(control.Upload(result, channel, {}, (folder.path / "host" / "s.bin").string(), "s.bin", 0,
                               FindDeviceDescriptionById(0x0602).transferChunkSize, 2, 3000, 0, {}).IsOk());
    EXPECT_EQ(UsbReadFile(folder.path / "unit" / "resources" / "s.bin"), content);
    uint32_t context = 0;
    control.Download(result, channel, {}, "s.bin", (folder.path / "host" / "back.bin").string(), 0, context, 4000, 0,
                     0, {});
    EXPECT_EQ(downloads.Wait(0), std::optional<int32_t>(Result::kOk));
    EXPECT_EQ(UsbReadFile(folder.path / "host" / "back.bin"), content);

    running = false;
    reception.join();
    connection.transport->Close();

    // Unplugged: the listeners hear of it.
    unit->Stop();
    EXPECT_TRUE(UsbWaitFor([&] {
        manager->GetDeviceManager()->Refresh();
        return !Listed().has_value();
    }));
}

TEST_F(UnitOverUsb, ListedOverMdnsWithAddressPortAndTxt)
{
    auto network = std::make_shared<MDNSLoopbackNetwork>();
    network->SetResponders({unit->MdnsPort()});
    manager = std::make_unique<ConnectionManager>(std::vector<ProductEntry>{{0x0702, true}}, network);
    manager->AddConnectionListener(&events);
    ASSERT_TRUE(manager->IsScanning());
    std::optional<ConnectionInfo> found;
    ASSERT_TRUE(UsbWaitFor([&] {
        for (const auto& info : manager->ListConnections())
            if (info.type == ConnectionType::Wifi && info.serialNumber == "USBRES01")
                found = info;
        return found.has_value();
    }));
    EXPECT_EQ(found->name, "_zorvik61-companion._tcp.local");
    EXPECT_EQ(found->productId, 0x0702);
    EXPECT_EQ(found->port, unit->LinkPort());
    EXPECT_FALSE(found->address.empty());
    EXPECT_EQ(found->properties.at("SerialNumber"), "USBRES01");
    EXPECT_EQ(found->AddressKey(), found->address);
    EXPECT_EQ(&manager->GetDeviceDescription(found->GetId()), &FindDeviceDescriptionById(0x0702));
    EXPECT_TRUE(UsbWaitFor([&] { return events.Count("_zorvik61-companion._tcp.local/USBRES01", true) > 0; }));
}

} // namespace
