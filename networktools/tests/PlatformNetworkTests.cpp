#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/MulticastMembership.h"
#include "platform/NetworkAdapters.h"
#include "platform/ThreadCpuTime.h"
#include "platform/WorkingSet.h"

using namespace Korvane::Platform;

TEST(PlatformNetwork, AdapterListHoldsTheLoopbackAddress)
{
    std::vector<AdapterAddress> addresses;
    ASSERT_TRUE(ListAdapterAddresses(addresses));
    bool loopback = false;
    for (const auto& a : addresses)
    {
        EXPECT_TRUE(a.family == AF_INET || a.family == AF_INET6);
        EXPECT_FALSE(a.addressText.empty());
        if (a.addressText == "127.0.0.1")
        {
            loopback = true;
            EXPECT_TRUE(a.loopback);
            EXPECT_TRUE(a.up);
            EXPECT_GT(a.interfaceIndex, 0u);
        }
    }
    EXPECT_TRUE(loopback);
}

TEST(PlatformNetwork, Inet6AddressStatesFromTheKernelTable)
{
    // The kernel's table: a global address, one tentative, one deprecated,
    // one that failed duplicate address detection, one optimistic, then a
    // line that does not parse.
    const std::string table = "fd000000000000000000000000000002 04 40 00 80     eth0\n"
                              "fd000000000000000000000000000003 04 40 00 c0     eth0\n"
                              "fd000000000000000000000000000004 04 40 00 a0     eth0\n"
                              "fd000000000000000000000000000005 04 40 00 88     eth0\n"
                              "fd000000000000000000000000000006 04 40 00 84     eth0\n"
                              "20010000abcd00000000000000000001 0a 20 00 80   teredo\n"
                              "zz 04 40 00 80 eth0\n";
    const auto states = ParseInet6AddressTable(table);
    ASSERT_EQ(states.size(), 6u);
    const bool preferred[] = {true, false, false, false, false, true};
    for (size_t i = 0; i < states.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(IsPreferredInet6State(states[i].flags), preferred[i]);
    }
    EXPECT_EQ(states[0].interfaceIndex, 4u);
    EXPECT_EQ(states[5].interfaceIndex, 10u);
    in6_addr global{};
    ASSERT_EQ(::inet_pton(AF_INET6, "fd00::2", &global), 1);
    EXPECT_EQ(std::memcmp(&states[0].address, &global, sizeof global), 0);
    EXPECT_TRUE(IsTeredoAddress(states[5].address));
    EXPECT_FALSE(IsTeredoAddress(states[0].address));
    in6_addr documentation{};
    ASSERT_EQ(::inet_pton(AF_INET6, "2001:db8::1", &documentation), 1);
    EXPECT_FALSE(IsTeredoAddress(documentation));

    EXPECT_TRUE(IsTunnelLinkType(0xFFFE)); // tun
    EXPECT_TRUE(IsTunnelLinkType(776));    // sit
    EXPECT_FALSE(IsTunnelLinkType(1));     // ethernet
    EXPECT_FALSE(IsTunnelLinkType(772));   // loopback
}

TEST(PlatformNetwork, AdapterListMarksAddressStates)
{
    std::vector<AdapterAddress> addresses;
    ASSERT_TRUE(ListAdapterAddresses(addresses));
    for (const auto& a : addresses)
    {
        SCOPED_TRACE(a.interfaceName + " " + a.addressText);
        if (a.family == AF_INET)
        {
            EXPECT_TRUE(a.preferred);
        }
        if (a.loopback)
        {
            EXPECT_FALSE(a.teredoTunnel);
        }
        if (a.addressText == "::1")
        {
            EXPECT_TRUE(a.preferred);
        }
    }
}

TEST(PlatformNetwork, MulticastCallsRefuseBadArguments)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    errno = 0;
    EXPECT_FALSE(JoinMulticastGroupV4(s, "not-a-group", "127.0.0.1"));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(JoinMulticastGroupV6(s, "zz::", 0));
    EXPECT_FALSE(SetMulticastHops(s, AF_UNIX, 1));
    EXPECT_TRUE(SetMulticastHops(s, AF_INET, 1));
    EXPECT_TRUE(SetMulticastLoopback(s, AF_INET, true));
    ::close(s);
    EXPECT_FALSE(JoinMulticastGroupV4(-1, "224.0.0.251", "127.0.0.1"));
}

TEST(PlatformThreadCpu, TimeGrowsWithWorkAndEndsWithTheThread)
{
    ThreadCpuHandle handle;
    uint64_t before = 0, after = 0, kernelBefore = 0, kernelAfter = 0;
    std::thread worker([&] {
        handle = OpenCurrentThreadCpuHandle();
        ASSERT_TRUE(handle.valid);
        ASSERT_TRUE(GetThreadCpuTimes(handle, before, kernelBefore));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        volatile uint64_t sink = 0;
        while (std::chrono::steady_clock::now() < until)
            sink = sink + 1;
        ASSERT_TRUE(GetThreadCpuTimes(handle, after, kernelAfter));
    });
    worker.join();
    EXPECT_GT(after, before);

    ThreadCpuHandle closed = OpenCurrentThreadCpuHandle();
    CloseThreadCpuHandle(closed);
    uint64_t user = 1, kernel = 1;
    EXPECT_FALSE(GetThreadCpuTimes(closed, user, kernel));
    EXPECT_EQ(user, 0u);
    EXPECT_EQ(kernel, 0u);
}

TEST(PlatformThreadCpu, SystemCallsCountAsKernelTime)
{
    ThreadCpuHandle handle;
    uint64_t user = 0, kernel = 0;
    std::thread worker([&] {
        handle = OpenCurrentThreadCpuHandle();
        ASSERT_TRUE(handle.valid);
        const int file = ::open("/dev/null", O_WRONLY);
        ASSERT_GE(file, 0);
        char byte = 0;
        // Time spent inside write() is system time; the stat file counts it
        // in clock ticks, so the thread works for several of them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ(::write(file, &byte, 1), 1);
        ::close(file);
        ASSERT_TRUE(GetThreadCpuTimes(handle, user, kernel));
    });
    worker.join();
    EXPECT_GT(kernel, 0u);
    EXPECT_GT(user + kernel, 100000u) << "about 300 ms of work";
}

// A join returns a little before the system lets the thread go, while its
// clock may still answer (with the time its exit took): wait for its task to go.
static bool TaskGone(const ThreadCpuHandle& handle)
{
    const std::string task = "/proc/self/task/" + std::to_string(handle.threadId);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(task) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return !std::filesystem::exists(task);
}

TEST(PlatformThreadCpu, EndedThreadRepeatsItsFinalTimes)
{
    ThreadCpuHandle handle;
    uint64_t finalUser = 0, finalKernel = 0;
    std::thread worker([&] {
        handle = OpenCurrentThreadCpuHandle();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        volatile uint64_t sink = 0;
        while (std::chrono::steady_clock::now() < until)
            sink = sink + 1;
        ASSERT_TRUE(GetThreadCpuTimes(handle, finalUser, finalKernel));
    });
    worker.join();
    ASSERT_TRUE(TaskGone(handle)) << "the ended thread's task stays";
    ASSERT_GT(finalUser + finalKernel, 0u);
    for (int i = 0; i < 2; ++i)
    {
        uint64_t user = 0, kernel = 0;
        ASSERT_TRUE(GetThreadCpuTimes(handle, user, kernel));
        EXPECT_EQ(user, finalUser);
        EXPECT_EQ(kernel, finalKernel);
    }

    // An ended thread whose times were never read has none to give.
    ThreadCpuHandle unread;
    std::thread silent([&] { unread = OpenCurrentThreadCpuHandle(); });
    silent.join();
    ASSERT_TRUE(TaskGone(unread)) << "the ended thread's task stays";
    uint64_t user = 1, kernel = 1;
    EXPECT_FALSE(GetThreadCpuTimes(unread, user, kernel));
    EXPECT_EQ(user + kernel, 0u);
}

TEST(PlatformWorkingSet, IsNonZeroAndGrowsWithTouchedMemory)
{
    const uint64_t before = GetProcessWorkingSetBytes();
    EXPECT_GT(before, 0u);
    std::vector<uint8_t> block(64 * 1024 * 1024, 1);
    EXPECT_GT(GetProcessWorkingSetBytes(), before + 32u * 1024 * 1024);
    EXPECT_EQ(block[12345], 1);
}
