// What a host sees on its own output streams while it makes plug-in
// instances: a host in a child process, its standard output and standard
// error in files, makes two instances (their MIDI controllers chosen on the
// message thread), plays a note through one, and ends. On a machine without
// an ALSA sequencer device the instances say nothing there: no line of the
// ALSA library and nothing of the plug-in's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"

namespace {

constexpr int kNoInstance = 3;

[[noreturn]] void RunHost(const std::string& out, const std::string& err)
{
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0)
        std::_Exit(2);
    testhost::UseTempProgramData();
    {
        testhost::JuceHost host;
        std::string error;
        auto first = host.Create(testhost::FindBundle(QV_TEST_BUNDLE_DIR), 48000.0, 256, error);
        auto second = host.Create(testhost::FindBundle(QV_TEST_BUNDLE_DIR), 48000.0, 256, error);
        if (first == nullptr || second == nullptr)
        {
            std::fprintf(stderr, "no instance: %s\n", error.c_str());
            std::_Exit(kNoInstance);
        }
        testhost::PumpMessages(300);
        testhost::RenderJuce(*first, 4800, 256, {{0, true, 60, 0.8f}});
        testhost::PumpMessages(100);
        first.reset();
        second.reset();
        testhost::PumpMessages(100);
    }
    testhost::ShutdownJuce();
    std::fflush(nullptr);
    std::_Exit(0);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HostStreams, InstancesWriteNothingOnTheHostsOutputStreams)
{
    struct stat st{};
    if (::stat("/dev/snd/seq", &st) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer device: the quiet open is not exercised";
    const std::string folder = testhost::MakeTempFolder("host_streams");
    const std::string out = folder + "/stdout.txt";
    const std::string err = folder + "/stderr.txt";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunHost(out, err);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string outText = ReadAll(out);
    const std::string errText = ReadAll(err);
    ASSERT_TRUE(WIFEXITED(status)) << "the host died; its stderr:\n" << errText;
    ASSERT_EQ(WEXITSTATUS(status), 0) << kNoInstance << ": no instance; its stderr:\n" << errText;
    for (const char* line : {"ALSA lib", "snd_seq_hw_open", "/dev/snd/seq"})
    {
        EXPECT_EQ(errText.find(line), std::string::npos) << "on stderr: " << line << "\n" << errText;
        EXPECT_EQ(outText.find(line), std::string::npos) << "on stdout: " << line << "\n" << outText;
    }
    EXPECT_EQ(outText, "") << "the plug-in wrote on the host's standard output";
}

}  // namespace
