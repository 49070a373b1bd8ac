// The mDNS scanner finding simulated units. Where loopback has no multicast
// (the build machines), a network double carries the scanner's real query
// datagrams to the units' responders by unicast; one test uses real
// multicast sockets when the machine offers them on a loopback address.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UnitTestSupport.h"
#include "networktools/mdns/MDNSScanner.h"
#include "platform/NetworkAdapters.h"
#include "unitsim/testsupport/MDNSLoopbackNetwork.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane::net;
using namespace Korvane::UnitSim::Testing;
using namespace std::chrono_literals;

namespace {
const std::string kService = "_zorvik61-companion._tcp.local";

struct Event
{
    std::string service;
    std::string serial;
    std::string address;
    uint16_t port = 0;
    std::map<std::string, std::string> records;
    bool found = false;
};

class Listener : public MDNSScanner::MDNSListener
{
public:
    void OnDeviceEvent(const std::string& serviceName, const std::string& serialNumber, const std::string& address,
                       uint16_t port, const std::map<std::string, std::string>& records, int64_t,
                       bool found) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(Event{serviceName, serialNumber, address, port, records, found});
    }

    // Waits for an event matching the predicate after the first `from`.
    template <typename P>
    bool WaitEvent(P predicate, size_t from = 0, std::chrono::milliseconds limit = 10000ms)
    {
        return WaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(mMutex);
                for (size_t i = from; i < mEvents.size(); ++i)
                    if (predicate(mEvents[i]))
                        return true;
                return false;
            },
            limit);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents.size();
    }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }

private:
    std::mutex mMutex;
    std::vector<Event> mEvents;
};

std::unique_ptr<UnitSimProcess> StartUnit(const std::string& serial, uint32_t ttl)
{
    UnitSimProcess::Options options;
    options.serialNumber = serial;
    options.ttlSeconds = ttl;
    auto unit = std::make_unique<UnitSimProcess>(options);
    if (!unit->Start())
        return nullptr;
    return unit;
}
} // namespace

TEST(UnitDiscovery, FoundChangedAndLostWithAShortTtl)
{
    auto unit = StartUnit("SN-FOUND", 2);
    ASSERT_NE(unit, nullptr);
    auto network = std::make_shared<MDNSLoopbackNetwork>();
    network->SetResponders({unit->MdnsPort()});
    MDNSScanner scanner(network);
    Listener listener;
    scanner.AddService(kService);
    scanner.AddListener(&listener);
    ASSERT_TRUE(scanner.Start());

    const uint16_t port = unit->LinkPort();
    ASSERT_TRUE(listener.WaitEvent([&](const Event& e) {
        return e.found && e.serial == "SN-FOUND" && e.port == port && e.address == "127.0.0.1" &&
               e.service == kService;
    }));
    // answers without change bring no new event
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(listener.Count(), 1u);
    const auto devices = scanner.GetDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].records.at("SerialNumber"), "SN-FOUND");

    size_t mark = listener.Count();
    ASSERT_TRUE(unit->CommandOk("txt Firmware 2.1"));
    ASSERT_TRUE(listener.WaitEvent(
        [](const Event& e) { return e.found && e.records.count("Firmware") && e.records.at("Firmware") == "2.1"; },
        mark));
    mark = listener.Count();
    ASSERT_TRUE(unit->CommandOk("announce-port 4567"));
    ASSERT_TRUE(listener.WaitEvent([](const Event& e) { return e.found && e.port == 4567; }, mark));

    mark = listener.Count();
    ASSERT_TRUE(unit->CommandOk("announce off"));
    ASSERT_TRUE(listener.WaitEvent([](const Event& e) { return !e.found && e.serial == "SN-FOUND"; }, mark));
    EXPECT_TRUE(scanner.GetDevices().empty());

    // back again: a new found event
    mark = listener.Count();
    ASSERT_TRUE(unit->CommandOk("announce on"));
    ASSERT_TRUE(listener.WaitEvent([](const Event& e) { return e.found && e.serial == "SN-FOUND"; }, mark));

    scanner.RemoveListener(&listener);
    scanner.Stop();
}

TEST(UnitDiscovery, TwoUnitsAndAnInterfaceThatDisappears)
{
    auto first = StartUnit("SN-ONE", 2);
    auto second = StartUnit("SN-TWO", 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto network = std::make_shared<MDNSLoopbackNetwork>(std::vector<std::string>{"127.0.0.2"});
    network->SetResponders({first->MdnsPort(), second->MdnsPort()});
    MDNSScanner scanner(network);
    Listener listener;
    scanner.AddService(kService);
    scanner.AddListener(&listener);
    ASSERT_TRUE(scanner.Start());

    for (const char* serial : {"SN-ONE", "SN-TWO"})
        ASSERT_TRUE(listener.WaitEvent([&](const Event& e) { return e.found && e.serial == serial; })) << serial;

    // the interface goes away: no more queries, both units age out
    size_t mark = listener.Count();
    network->SetInterfaces({});
    for (const char* serial : {"SN-ONE", "SN-TWO"})
        ASSERT_TRUE(listener.WaitEvent([&](const Event& e) { return !e.found && e.serial == serial; }, mark))
            << serial;
    const size_t queries = network->QueriesSent();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(network->QueriesSent(), queries);

    // a new interface gets a socket of its own and finds them again
    mark = listener.Count();
    network->SetInterfaces({"127.0.0.3"});
    for (const char* serial : {"SN-ONE", "SN-TWO"})
        ASSERT_TRUE(listener.WaitEvent([&](const Event& e) { return e.found && e.serial == serial; }, mark))
            << serial;

    scanner.RemoveListener(&listener);
    scanner.Stop();
}

TEST(UnitDiscovery, RealMulticastOnLoopback)
{
    // Needs a loopback address other than 127.0.0.1 on an interface with the
    // multicast flag, as a private network namespace set up by the test
    // runner has. Only loopback addresses are ever used.
    std::vector<Korvane::Platform::AdapterAddress> addresses;
    ASSERT_TRUE(Korvane::Platform::ListAdapterAddresses(addresses));
    std::string interfaceAddress;
    for (const auto& a : addresses)
        if (a.family == AF_INET && a.loopback && a.multicast && a.up && a.addressText != "127.0.0.1" &&
            a.addressText.rfind("127.", 0) == 0)
            interfaceAddress = a.addressText;
    if (interfaceAddress.empty())
        GTEST_SKIP() << "no multicast-capable loopback address besides 127.0.0.1 (loopback without the multicast "
                        "flag); run in a private network namespace to use real multicast sockets";

    UnitSimProcess::Options options;
    options.serialNumber = "SN-MCAST";
    options.extraArguments = {"--multicast-if", interfaceAddress};
    UnitSimProcess unit(options);
    ASSERT_TRUE(unit.Start());

    auto network = std::make_shared<MDNSSystemNetwork>([&](const Korvane::Platform::AdapterAddress& a) {
        return a.loopback && a.family == AF_INET && a.addressText == interfaceAddress;
    });
    MDNSScanner scanner(network);
    Listener listener;
    scanner.AddService(kService);
    scanner.AddListener(&listener);
    ASSERT_TRUE(scanner.Start());
    const uint16_t port = unit.LinkPort();
    EXPECT_TRUE(listener.WaitEvent([&](const Event& e) {
        return e.found && e.serial == "SN-MCAST" && e.port == port;
    }));
    scanner.RemoveListener(&listener);
    scanner.Stop();
}
