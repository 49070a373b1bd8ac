// Resource transfers end to end: the plug-in side's ResourceControl over TCP
// (and, for a unit restarting in the middle of a transfer, also over the
// virtual USB link) against the simulated unit, including a unit that sends
// hostile requests.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <thread>

#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/control/resource/ResourceControl.h"
#include "korvaneusblib/connection/ConnectionManager.h"
#include "networktools/comm/CommTcp.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace {
using namespace Korvane::Cobwire;
using Korvane::Pansync::Connection;
using Korvane::Pansync::ConnectionInfo;
using Korvane::Pansync::ConnectionManager;
using Korvane::Pansync::ConnectionType;
using Korvane::Pansync::FindDeviceDescriptionById;
using Korvane::UnitSim::Testing::UnitSimProcess;
namespace fs = boost::filesystem;

constexpr uint32_t kResourcePacketSize = 4096;
constexpr uint32_t kChunk = 1024;
// The product the simulated unit shows on the virtual USB link.
constexpr uint16_t kUsbProduct = 0x0602;

enum class LinkKind
{
    Tcp,
    Usb,
};

// Units take a while to start, enumerate and be listed.
template <typename F>
bool WaitFor(F&& condition)
{
    return Korvane::TestSupport::WaitFor(std::forward<F>(condition), std::chrono::milliseconds(10000),
                                         std::chrono::milliseconds(20));
}

struct TempFolder
{
    fs::path path = fs::temp_directory_path() / fs::unique_path("qv-reslink-%%%%-%%%%-%%%%");
    TempFolder() { fs::create_directories(path); }
    ~TempFolder()
    {
        boost::system::error_code ec;
        fs::remove_all(path, ec);
    }
};

void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (auto& b : bytes)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

class Outcomes : public ResourceControlHandler
{
public:
    void OnDownloadDone(uint32_t, const Result& result, std::string, std::string, int, uint32_t bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        downloads.emplace_back(result.GetCode(), bytes);
        changed.notify_all();
    }
    std::optional<std::pair<int32_t, uint32_t>> WaitDownload(size_t index, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return downloads.size() > index; }))
            return std::nullopt;
        return downloads[index];
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int32_t, uint32_t>> downloads;
};

// The plug-in side of one link to the unit, over the given transport.
struct HostLink
{
    HostLink(std::shared_ptr<IComm> transport, ResourceControl& control)
        : comm(std::move(transport)), handler(&control)
    {
        opened = comm->Open(2, true, 5000).IsOk();
        channel = std::make_shared<Channel>(comm, &codec);
        dispatcher.AddResourceHandler(&handler);
        reception = std::thread([this] {
            while (running.load())
                dispatcher.Receive(*channel, 20);
        });
    }
    ~HostLink()
    {
        running = false;
        reception.join();
        comm->Close();
    }

    std::shared_ptr<IComm> comm;
    bool opened = false;
    CodecNull codec;
    std::shared_ptr<Channel> channel;
    ResourceHandler handler;
    MessageHandler dispatcher;
    std::atomic<bool> running{true};
    std::thread reception;
};

class ResourceLink : public ::testing::Test
{
protected:
    // The link the test runs over; TCP unless a parameterised test says otherwise.
    virtual LinkKind Kind() const { return LinkKind::Tcp; }

    void SetUp() override
    {
        // Every unit of this program listens for virtual USB requests in
        // one folder of its own.
        static const TempFolder usbFolder;
        ::setenv(Korvane::UnitSim::VirtualUsb::kFolderVariable, usbFolder.path.c_str(), 1);

        UnitSimProcess::Options options;
        options.serialNumber = "RESOURCE01";
        options.productId = kUsbProduct;
        options.storageFolder = (unitFolder.path / "unit").string();
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start()) << UnitSimProcess::ExecutablePath();
        ASSERT_TRUE(control.SetRootFolder(hostRoot.path));
        if (Kind() == LinkKind::Usb)
        {
            uploadChunk = FindDeviceDescriptionById(kUsbProduct).transferChunkSize;
            manager = std::make_unique<ConnectionManager>(
                std::vector<Korvane::Pansync::ProductEntry>{{kUsbProduct, false}});
        }
        Connect();
    }
    void TearDown() override
    {
        Result ignored;
        control.Abort(ignored, 5000);
        link.reset();
        usbDevice.reset();
        manager.reset();
        unit.reset();
    }
    // Opens a new link to the unit. Over USB, the unit is looked up again:
    // after a restart it shows as a new device, and the old one is gone.
    void Connect()
    {
        link.reset();
        std::shared_ptr<IComm> transport;
        if (Kind() == LinkKind::Tcp)
            transport = std::make_shared<CommTcp>("127.0.0.1", unit->LinkPort(), kResourcePacketSize);
        else
        {
            std::optional<ConnectionInfo> info;
            ASSERT_TRUE(WaitFor([&] {
                manager->GetDeviceManager()->Refresh();
                info.reset();
                for (const auto& listed : manager->ListConnections())
                    if (listed.serialNumber == "RESOURCE01" && listed.type == ConnectionType::USB &&
                        listed.device.lock() != usbDevice)
                        info = listed;
                return info.has_value();
            }));
            usbDevice = info->device.lock();
            ASSERT_TRUE(usbDevice);
            transport = Connection(*info, info->AddressKey(), info->serialNumber, info->device,
                                   static_cast<int32_t>(kResourcePacketSize))
                            .transport;
        }
        link = std::make_unique<HostLink>(transport, control);
        ASSERT_TRUE(link->opened);
    }
    fs::path UnitFile(const std::string& name) const { return unitFolder.path / "unit" / "resources" / name; }

    Result Upload(const fs::path& local, const std::string& remote, uint8_t ackMode = 1,
                  std::vector<uint8_t>* steps = nullptr)
    {
        Result result;
        ResourceControl::Progress progress;
        if (steps)
            progress = [steps](uint8_t s) { steps->push_back(s); };
        return control.Upload(result, link->channel, {}, local.string(), remote, 0, uploadChunk, ackMode, 1500,
                              steps ? 10 : 0, progress);
    }
    std::optional<std::pair<int32_t, uint32_t>> Download(const std::string& remote, const fs::path& local)
    {
        Result result;
        uint32_t context = 0;
        control.Download(result, link->channel, {}, remote, local.string(), 0, context, kChunk, 0, 0, {});
        if (!result.IsOk())
            return std::make_pair(result.GetCode(), 0u);
        return outcomes.WaitDownload(downloads++);
    }
    // "key value" of a control reply.
    static std::string Line(const std::vector<std::string>& reply, const std::string& key)
    {
        for (const auto& line : reply)
            if (line.rfind(key + " ", 0) == 0)
                return line.substr(key.size() + 1);
        return "<missing " + key + ">";
    }

    TempFolder unitFolder;
    TempFolder hostRoot;
    TempFolder hostFiles;
    TempFolder outside;
    Outcomes outcomes;
    // A download silent for the response time-out is reported failed: the
    // restart tests wait for that once, and on a loaded machine half a
    // second of silence also happened in transfers that were going well.
    ResourceControl control{&outcomes, 3000, 2000};
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<ConnectionManager> manager;
    // The USB device of the current link, held so that a restarted unit's
    // new device can be told from it.
    std::shared_ptr<Korvane::USB::ICommunicationInterface> usbDevice;
    std::unique_ptr<HostLink> link;
    size_t downloads = 0;
    uint32_t uploadChunk = kChunk;
};

// A unit restarting in the middle of a transfer, over each kind of link.
class ResourceRestart : public ResourceLink, public ::testing::WithParamInterface<LinkKind>
{
protected:
    LinkKind Kind() const override { return GetParam(); }
};

TEST_F(ResourceLink, UploadWithProgressAndDownloadBackByteIdentical)
{
    const std::string content = Pattern(50 * 1000 + 17);
    WriteFile(hostFiles.path / "sample.bin", content);
    std::vector<uint8_t> steps;
    ASSERT_TRUE(Upload(hostFiles.path / "sample.bin", "sample.bin", 1, &steps).IsOk());
    EXPECT_EQ(steps, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(ReadFile(UnitFile("sample.bin")), content);

    const auto done = Download("sample.bin", hostFiles.path / "back" / "sample.bin");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->first, Result::kOk);
    EXPECT_EQ(done->second, content.size());
    EXPECT_EQ(ReadFile(hostFiles.path / "back" / "sample.bin"), content);
}

TEST_P(ResourceRestart, UnitRestartingDuringAnUploadFailsItAndKeepsThePreviousResource)
{
    WriteFile(UnitFile("keep.bin"), "previous");
    const std::string content = Pattern(40 * uploadChunk);
    WriteFile(hostFiles.path / "new.bin", content);
    ASSERT_TRUE(unit->CommandOk("resource-restart-after store 10"));
    EXPECT_FALSE(Upload(hostFiles.path / "new.bin", "keep.bin", 2).IsOk());
    ASSERT_TRUE(unit->Restart());
    EXPECT_EQ(ReadFile(UnitFile("keep.bin")), "previous");
    EXPECT_FALSE(fs::exists(UnitFile("keep.bin.part")));
    EXPECT_EQ(ReadFile(hostFiles.path / "new.bin"), content);

    Connect();
    ASSERT_TRUE(Upload(hostFiles.path / "new.bin", "keep.bin", 2).IsOk());
    EXPECT_EQ(ReadFile(UnitFile("keep.bin")), content);
}

TEST_P(ResourceRestart, UnitRestartingDuringADownloadFailsItAndKeepsTheLocalFile)
{
    const std::string content = Pattern(30 * kResourcePacketSize);
    WriteFile(UnitFile("big.bin"), content);
    const fs::path local = hostFiles.path / "big.bin";
    WriteFile(local, "previous");
    ASSERT_TRUE(unit->CommandOk("resource-restart-after retrieve 3"));
    const auto failed = Download("big.bin", local);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->first, Result::kOk);
    EXPECT_EQ(ReadFile(local), "previous");
    EXPECT_FALSE(fs::exists(fs::path(local.string() + ".part")));

    ASSERT_TRUE(unit->Restart());
    EXPECT_EQ(ReadFile(UnitFile("big.bin")), content);
    Connect();
    const auto done = Download("big.bin", local);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->first, Result::kOk);
    EXPECT_EQ(ReadFile(local), content);
}

INSTANTIATE_TEST_SUITE_P(Links, ResourceRestart, ::testing::Values(LinkKind::Tcp, LinkKind::Usb),
                         [](const ::testing::TestParamInfo<LinkKind>& info) {
                             return info.param == LinkKind::Tcp ? "Tcp" : "Usb";
                         });

TEST_F(ResourceLink, HostileRequestsOfTheUnitAreRefused)
{
    control.SetStoreSizeLimit(2000);
    const fs::path canary = outside.path / "canary";
    WriteFile(canary, "canary");
    fs::create_symlink(outside.path, hostRoot.path / "link");
    WriteFile(hostRoot.path / "big", Pattern(200000));
    const std::string escape = "../" + outside.path.filename().string() + "/canary";
    const std::string invalid = std::to_string(Korvane::Cobwire::Protobuf::RESOURCE_RESULT_INVALID);
    const std::string ioError = std::to_string(Korvane::Cobwire::Protobuf::RESOURCE_RESULT_IO_ERROR);

    struct Case
    {
        std::string line;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"resource-ask list " + outside.path.string(), invalid},
        {"resource-ask read " + canary.string() + " 0 0 100", invalid},
        {"resource-ask store " + canary.string() + " 0 1 78", invalid},
        {"resource-ask remove " + canary.string() + " 0", invalid},
        {"resource-ask read " + escape + " 0 0 100", invalid},
        {"resource-ask store " + escape + " 0 1 78", invalid},
        {"resource-ask read link/canary 0 0 100 fast", invalid},
        {"resource-ask read " + escape + " 0 0 100 fast", invalid},
        {"resource-ask store link/canary 0 1 78", invalid},
        {"resource-ask remove link/canary 0", invalid},
        {"resource-ask read big 99 0 100", invalid},
        {"resource-ask store passing 0 2 616263", ioError},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Line(unit->Command(c.line), "result"), c.result);
    }

    // A store without total that keeps growing stops at the size cap.
    const std::string kilobyte(2000, 'a'); // 1000 bytes as hex
    EXPECT_EQ(Line(unit->Command("resource-ask store grow 0 0 " + kilobyte), "result"), "0");
    std::string result = "0";
    for (int i = 0; i < 4 && result == "0"; ++i)
        result = Line(unit->Command("resource-ask store grow 0 0 " + kilobyte + " cont"), "result");
    EXPECT_EQ(result, ioError);
    EXPECT_FALSE(fs::exists(hostRoot.path / "grow"));

    // A flood of fast reads: some are refused, none crashes anything.
    const auto flood = unit->Command("resource-flood 40 big");
    EXPECT_EQ(Line(flood, "answers"), "40");
    EXPECT_NE(Line(flood, "refused"), "0");

    EXPECT_EQ(ReadFile(canary), "canary");
    EXPECT_TRUE(unit->CommandOk("resource-ask list big"));
    const auto read = unit->Command("resource-ask read big 0 0 10");
    EXPECT_EQ(Line(read, "bytes"), "10") << ::testing::PrintToString(read);
}

} // namespace
