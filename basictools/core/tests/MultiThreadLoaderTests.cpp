#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestHelpers.h"
#include "basictools/MultiThreadLoader.h"

using Korvane::MultiThreadLoader;

namespace {
struct CountingLoader : MultiThreadLoader
{
    std::atomic<int>* parses;
    int32_t result;
    std::string seenPath;
    CountingLoader(std::atomic<int>* p, int32_t r) : parses(p), result(r) {}
    int32_t Parse() override
    {
        ++*parses;
        seenPath = mPath;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return result;
    }
};

struct ThrowingLoader : MultiThreadLoader
{
    bool standard;
    explicit ThrowingLoader(bool s) : standard(s) {}
    int32_t Parse() override
    {
        if (standard)
            throw std::runtime_error("bad tag");
        throw 42;
    }
};
} // namespace

TEST(MultiThreadLoaderTest, TwoThreadsParseOnce)
{
    std::atomic<int> parses{0};
    CountingLoader a(&parses, 1), b(&parses, 1);
    int32_t sa = -1, sb = -1;
    std::thread ta([&] { sa = MultiThreadLoader::Load(a, "/race/desc.xml"); });
    std::thread tb([&] { sb = MultiThreadLoader::Load(b, "/race\\sub\\..\\desc.xml"); });
    ta.join();
    tb.join();
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(sa, 1);
    EXPECT_EQ(sb, 1);
    EXPECT_EQ(MultiThreadLoader::GetStatus("/race/./desc.xml"), 1);
    EXPECT_EQ(a.seenPath + b.seenPath, "/race/desc.xml");
}

TEST(MultiThreadLoaderTest, Keys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b\\..\\c.xml", "C:/a/c.xml"},
        {"/x/./y//z.xml", "/x/y/z.xml"},
        {"rel\\p.xml", "rel/p.xml"},
    };
    for (auto [in, key] : cases)
        EXPECT_EQ(MultiThreadLoader::MakeKey(in), key) << in;
    EXPECT_EQ(MultiThreadLoader::GetStatus("/never/asked.xml"), 0);
}

TEST(MultiThreadLoaderTest, ThrowingParseIsStoredAsFailed)
{
    CLog::Destroy();
    bt_test::SinkCollector sink;
    CLog::GetInstance().SetOutput(&sink);
    CLog::GetInstance().SetLogInRelease(true);
    bt_test::CoutCapture cap;

    ThrowingLoader std1(true), other(false);
    EXPECT_EQ(MultiThreadLoader::Load(std1, "/t/std.xml"), 2);
    EXPECT_EQ(MultiThreadLoader::Load(other, "/t/other.xml"), 2);
    std::atomic<int> parses{0};
    CountingLoader again(&parses, 1);
    EXPECT_EQ(MultiThreadLoader::Load(again, "/t/std.xml"), 2);
    EXPECT_EQ(parses, 0);
    EXPECT_NE(sink.text.find("| description | error   | [XML] Error on parse file /t/std.xml : bad tag\n"),
              std::string::npos)
        << sink.text;
    EXPECT_NE(sink.text.find("| error   | [XML] Error on parse file /t/other.xml\n"), std::string::npos);
    CLog::GetInstance().SetOutput(nullptr);
    CLog::Destroy();
}
