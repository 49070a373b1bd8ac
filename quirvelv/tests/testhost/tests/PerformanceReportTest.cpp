// The performance report of a playing instance: with PERF_LOGGER at 1 the
// logger's report thread writes the mixer's statistics lines (the whole
// block, the slot's processor, the span between blocks) on the standard
// output; the audio thread only records them.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "PluginTestSupport.h"

using namespace Steinberg;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the report holds a statistics line of the column.
bool HasLine(const std::string& report, const std::string& column)
{
    for (size_t at = report.find(column); at != std::string::npos; at = report.find(column, at + 1)) {
        const bool lineStart = at == 0 || report[at - 1] == '\n';
        const size_t bar = report.find_first_not_of(' ', at + column.size());
        if (lineStart && bar != std::string::npos && report.compare(bar, 7, "| Avg: ") == 0)
            return true;
    }
    return false;
}

TEST(PerformanceReport, APlayingInstanceReportsTheMixersColumnsWithTheLoggerOn)
{
    testhost::UseTempProgramData();
    const std::string bundle = plugintests::StubBundle();
    ASSERT_FALSE(bundle.empty()) << "no stub-engine bundle in " << QV_TEST_STUB_BUNDLE_DIR;
    const std::string output = testhost::MakeTempFolder("perfreport") + "/stdout.txt";
    const int status = plugintests::InHostProcess([&] {
        ::setenv("PERF_LOGGER", "1", 1);
        ::setenv("PERF_LOGGER_COLOR", "0", 1);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            return 10;
        testhost::RawModule module(bundle);
        if (!module.Loaded())
            return 11;
        testhost::RawInstance instance(module, plugintests::InstrumentCid());
        if (!instance.Created() || !instance.Start() || instance.SetupProcessing(48000.0, 512) != kResultOk ||
            instance.SetActive(true) != kResultOk || instance.SetProcessing(true) != kResultOk)
            return 12;
        // The report comes every two seconds: play until it is there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        int result = 1;
        while (std::chrono::steady_clock::now() < deadline && result != 0) {
            for (int block = 0; block < 20; ++block)
                if (instance.Process(512) != kResultOk)
                    return 13;
            std::fflush(stdout);
            const std::string report = ReadAll(output);
            if (HasLine(report, "process") && HasLine(report, "slot0") && HasLine(report, "callback"))
                result = 0;
        }
        instance.SetProcessing(false);
        instance.SetActive(false);
        instance.Terminate();
        return result;
    });
    EXPECT_EQ(status, 0) << "the report:\n" << ReadAll(output);
    const std::string report = ReadAll(output);
    // Columns that this instrument never runs write nothing.
    EXPECT_FALSE(HasLine(report, "slot1")) << report;
    EXPECT_FALSE(HasLine(report, "audio wait")) << report;
}

}  // namespace
