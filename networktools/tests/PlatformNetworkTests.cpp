#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
    uint64_t before = 0, after = 0, kernel = 0;
    std::thread worker([&] {
        handle = OpenCurrentThreadCpuHandle();
        ASSERT_TRUE(handle.valid);
        ASSERT_TRUE(GetThreadCpuTimes(handle, before, kernel));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        volatile uint64_t sink = 0;
        while (std::chrono::steady_clock::now() < until)
            sink = sink + 1;
        ASSERT_TRUE(GetThreadCpuTimes(handle, after, kernel));
    });
    worker.join();
    EXPECT_GT(after, before);
    EXPECT_EQ(kernel, 0u);

    ThreadCpuHandle closed = OpenCurrentThreadCpuHandle();
    CloseThreadCpuHandle(closed);
    uint64_t user = 1;
    EXPECT_FALSE(GetThreadCpuTimes(closed, user, kernel));
    EXPECT_EQ(user, 0u);
}

TEST(PlatformWorkingSet, IsNonZeroAndGrowsWithTouchedMemory)
{
    const uint64_t before = GetProcessWorkingSetBytes();
    EXPECT_GT(before, 0u);
    std::vector<uint8_t> block(64 * 1024 * 1024, 1);
    EXPECT_GT(GetProcessWorkingSetBytes(), before + 32u * 1024 * 1024);
    EXPECT_EQ(block[12345], 1);
}
