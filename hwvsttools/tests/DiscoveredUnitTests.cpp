// Units that the real connection manager finds, synchronised through the
// multi-instance manager: a USB unit over the virtual USB link and a network
// unit found over mDNS (a loopback stand-in for the network) that asks for a
// PIN. Values then travel both ways over the transport the manager built (the
// unit's answer to a request, the plug-in's change, the unit pushing every
// value).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "FwParamTable.h"
#include "ManagedLink.h"
#include "PinPrompt.h"
#include "korvaneusblib/CommUsb.h"
#include "korvaneusblib/connection/ConnectionManager.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/MDNSLoopbackNetwork.h"
#include "unitsim/usb/VirtualUsbWire.h"

using namespace Korvane;
using namespace Korvane::HwVstTools;
using namespace Korvane::HwVstTools::Testing;
using Korvane::UnitSim::Testing::MDNSLoopbackNetwork;
using Korvane::UnitSim::Testing::UnitSimProcess;
namespace fs = std::filesystem;

namespace {

// Units take a while to start, enumerate and be listed.
template <typename F>
bool WaitLong(F&& condition)
{
    return TestSupport::WaitFor(std::forward<F>(condition), std::chrono::milliseconds(10000),
                                std::chrono::milliseconds(20));
}

struct Transport
{
    const char* name;
    uint16_t productId;
    Pansync::ConnectionType type;
    const char* pin; // the unit asks for this PIN; null: no authentication (USB)
};

// A PIN prompt that the user answers at once with the PIN; counts its opens.
class AnsweringPinPrompt : public IPinPrompt
{
public:
    AnsweringPinPrompt(std::string pin, std::atomic<int>& opens) : mPin(std::move(pin)), mOpens(opens) {}
    void Open(const std::string&, PinHandler onPin, CancelHandler) override
    {
        ++mOpens;
        onPin(mPin);
    }
    void Close() override {}

private:
    std::string mPin;
    std::atomic<int>& mOpens;
};

// The folder of the virtual USB link, for the test's life.
struct VirtualUsbFolder
{
    VirtualUsbFolder()
    {
        fs::create_directories(path);
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, path.c_str(), 1);
    }
    ~VirtualUsbFolder()
    {
        ::unsetenv(UnitSim::VirtualUsb::kFolderVariable);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    const fs::path path = fs::temp_directory_path() / ("hwlink-vusb-" + std::to_string(::getpid()));
};

// The real connection manager of the instances' manager, for the unit of
// `transport` (found over a loopback mDNS network for a network unit).
void InitManagerFor(const UnitSimProcess& unit, const Transport& transport,
                    std::shared_ptr<MDNSLoopbackNetwork>& network)
{
    if (transport.type == Pansync::ConnectionType::Wifi)
    {
        network = std::make_shared<MDNSLoopbackNetwork>();
        network->SetResponders({unit.MdnsPort()});
    }
    MultiInstanceManagerImpl::GetInstance().InitWith(std::make_unique<Pansync::ConnectionManager>(
        std::vector<Pansync::ProductEntry>{{transport.productId, network != nullptr}}, network));
}

// A link whose local ids map every named hardware id (0x1003 to local id 7).
std::unique_ptr<ManagedLink> NewMappedLink(uint16_t productId)
{
    auto link = std::make_unique<ManagedLink>(false, std::vector<ModelRecord>{{productId, 0, 1, 0}});
    link->fwToSwParamIds = {{0x1003, 7}};
    link->swToFwParamIds = {{7, 0x1003}};
    uint32_t local = 1000;
    for (const uint32_t id : FwParamIds())
        if (id != 0x1003)
        {
            link->fwToSwParamIds[id] = local;
            link->swToFwParamIds[local] = id;
            ++local;
        }
    return link;
}

// Registers the link, waits until the manager lists the unit of this serial
// number and connection type, and has the link synchronised with it.
void LinkThroughTheManager(ManagedLink& link, const std::string& serialNumber, Pansync::ConnectionType type,
                           Pansync::ConnectionId& found)
{
    auto& manager = MultiInstanceManagerImpl::GetInstance();
    manager.Register(link.GetRegistration());
    ASSERT_TRUE(WaitLong([&] {
        if (auto* devices = manager.GetConnectionManager()->GetDeviceManager())
            devices->Refresh();
        for (const auto& [id, connection] : manager.GetConnections())
            if (id.serialNumber == serialNumber && id.type == type)
            {
                found = id;
                return true;
            }
        return false;
    }));
    // The unit's connection of this transport (a network unit is seen on the
    // virtual USB link too).
    const bool linked = !manager.RequestConnection(&link, found).expired();
    ASSERT_TRUE(WaitLong([&] { return !link.Statuses().empty(); }));
    ASSERT_TRUE(linked) << "status " << link.Statuses().back();
    EXPECT_EQ(link.GetInstanceState(), 1);
    EXPECT_TRUE(link.IsRemoteAppRunning());
}

} // namespace

TEST(DiscoveredUnit, SynchronisesThroughTheManagerAndCarriesValuesBothWays)
{
    const VirtualUsbFolder usbFolder;
    for (const Transport& transport : {Transport{"USB", 0x0602, Pansync::ConnectionType::USB, nullptr},
                                       Transport{"mDNS", 0x0702, Pansync::ConnectionType::Wifi, "4711"}})
    {
        SCOPED_TRACE(transport.name);
        UnitSimProcess::Options options;
        options.serialNumber = std::string("FOUND-") + transport.name;
        options.productId = transport.productId;
        UnitSimProcess unit(options);
        ASSERT_TRUE(unit.Start());
        ASSERT_TRUE(unit.CommandOk("version-set 1.5.0"));
        ASSERT_TRUE(unit.CommandOk("param-set 0x1003 32767"));
        if (transport.pin != nullptr)
        {
            ASSERT_TRUE(unit.CommandOk(std::string("auth-mode code ") + transport.pin));
        }

        std::shared_ptr<MDNSLoopbackNetwork> network;
        InitManagerFor(unit, transport, network);
        auto link = NewMappedLink(transport.productId);
        std::atomic<int> pinPrompts{0};
        if (transport.pin != nullptr)
            link->SetPinPromptFactory(
                [&pinPrompts, pin = std::string(transport.pin)] { return std::make_unique<AnsweringPinPrompt>(pin, pinPrompts); });
        Pansync::ConnectionId found;
        ASSERT_NO_FATAL_FAILURE(LinkThroughTheManager(*link, options.serialNumber, transport.type, found));
        auto& manager = MultiInstanceManagerImpl::GetInstance();
        EXPECT_EQ(pinPrompts.load(), transport.pin != nullptr ? 1 : 0);
        if (transport.type == Pansync::ConnectionType::USB)
        {
            // The model's poll ceiling (5 ms) replaced the transport's own 16 ms.
            const auto connection = manager.GetConnections().at(found);
            const auto* usb = dynamic_cast<Cobwire::CommUsb*>(connection->transport.get());
            ASSERT_NE(usb, nullptr);
            EXPECT_EQ(usb->mTxWaitMaxMs.load(), Pansync::FindDeviceDescriptionById(0x0602).usbPollCeilingMs);
            EXPECT_EQ(usb->mTxWaitMaxMs.load(), 5u);
        }

        // The unit answers a request for its value; the plug-in's own value
        // goes out once the unit's no longer holds it back.
        const size_t before = link->AppliedCount();
        ASSERT_TRUE(link->RequestParam(7).IsOk());
        ASSERT_TRUE(WaitLong([&] {
            const auto applied = link->AppliedValues();
            return applied.size() > before && applied.back().localId == 7u;
        }));
        EXPECT_TRUE(WaitLong([&] { return link->SendParam(7, {false, 0.f, {}}).GetCode() == 0; }));
        EXPECT_TRUE(WaitLong([&] {
            const auto reply = unit.Command("param-get 0x1003");
            return !reply.empty() && reply[0] == "int -32768";
        }));

        // The unit reads a file of the plug-in's folder for it in one fast
        // stream: every piece must fit the transport's frames.
        const fs::path served = fs::path(link->GetDataFolder()) / "Units" / options.serialNumber / "probe.bin";
        fs::create_directories(served.parent_path());
        std::string bytes(5000, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        std::ofstream(served, std::ios::binary) << bytes;
        const auto read = unit.Command("resource-ask read probe.bin 0 0 200 fast");
        ASSERT_GE(read.size(), 3u) << (read.empty() ? std::string() : read[0]);
        EXPECT_EQ(read[0], "result 0");
        EXPECT_EQ(read[1], "bytes 5000");
        std::string hex;
        for (size_t i = 0; i < 256; ++i)
        {
            static const char* const kDigits = "0123456789abcdef";
            hex += kDigits[(static_cast<unsigned char>(bytes[i]) >> 4) & 15];
            hex += kDigits[static_cast<unsigned char>(bytes[i]) & 15];
        }
        EXPECT_EQ(read[2], "content " + hex);

        // The unit pushes every named value at once: its messages must fit
        // the frames the host reads, or values are lost on the way.
        const size_t beforePush = link->AppliedCount();
        std::ostringstream push;
        push << "param-push 32767";
        const auto& ids = FwParamIds();
        for (size_t first = 0, last = 0; first < ids.size(); first = ++last)
        {
            while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1)
                ++last;
            push << ' ' << ids[first] << ' ' << ids[last];
        }
        const auto pushed = unit.Command(push.str());
        ASSERT_FALSE(pushed.empty());
        EXPECT_EQ(pushed[0].rfind("pushed " + std::to_string(kFwParamCount) + " in ", 0), 0u) << pushed[0];
        // The input thread applies one value a millisecond pass: the limit
        // leaves room for a busy machine.
        EXPECT_TRUE(TestSupport::WaitFor([&] { return link->AppliedCount() >= beforePush + kFwParamCount; },
                                         std::chrono::milliseconds(60000), std::chrono::milliseconds(20)))
            << link->AppliedCount() - beforePush << " of " << kFwParamCount;
        const auto applied = link->AppliedValues();
        std::set<uint32_t> reached;
        for (size_t i = beforePush; i < applied.size(); ++i)
        {
            EXPECT_FLOAT_EQ(applied[i].value.number, 1.f) << applied[i].localId;
            reached.insert(applied[i].localId);
        }
        EXPECT_EQ(reached.size(), kFwParamCount);

        link.reset(); // the last instance takes the manager with it
        EXPECT_FALSE(MultiInstanceManagerImpl::Exists());
        unit.Stop();
    }
}

// A frame of another header version: the USB transport drops the frame and
// stays up, and the link lets the unit go as it does for a lost connection.
TEST(DiscoveredUnit, AFrameOfAnotherHeaderVersionReleasesTheUsbLink)
{
    const VirtualUsbFolder usbFolder;
    const Transport transport{"USB", 0x0602, Pansync::ConnectionType::USB, nullptr};
    UnitSimProcess::Options options;
    options.serialNumber = "FOUND-VERSION";
    options.productId = transport.productId;
    UnitSimProcess unit(options);
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.CommandOk("version-set 1.5.0"));
    std::shared_ptr<MDNSLoopbackNetwork> network;
    InitManagerFor(unit, transport, network);
    auto link = NewMappedLink(transport.productId);
    Pansync::ConnectionId found;
    ASSERT_NO_FATAL_FAILURE(LinkThroughTheManager(*link, options.serialNumber, transport.type, found));
    auto& manager = MultiInstanceManagerImpl::GetInstance();
    ASSERT_TRUE(manager.IsBound(link.get()));
    EXPECT_EQ(link->unsyncRuns.load(), 0);

    ASSERT_TRUE(unit.CommandOk("usb-send-version 2 4"));
    ASSERT_TRUE(WaitLong([&] { return link->unsyncRuns.load() == 1; }));
    link->JoinUnsync();
    EXPECT_EQ(link->GetInstanceState(), 0);
    EXPECT_FALSE(link->IsRemoteAppRunning());
    EXPECT_FALSE(link->HasLinkThreads());
    EXPECT_FALSE(manager.IsBound(link.get()));
    // The unit stays listed: it may be synchronised again.
    EXPECT_EQ(manager.GetConnections().count(found), 1u);

    link.reset();
    unit.Stop();
}
