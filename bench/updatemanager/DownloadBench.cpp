// Throughput of a verified download: the background downloader fetches a
// 256 MiB file over HTTPS on the loopback interface (TLS on both ends, the
// server in this process) and checks its size and MD5. Reported: MiB/s of the
// whole download with its check, the MD5 pass alone, and the process's CPU
// seconds per download (client, server and check together).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include "testsupport/HttpsTestServer.h"
#include "testsupport/ProcessCpu.h"
#include "updatemanager/BackgroundDownloader.h"
#include "updatemanager/Constants.h"
#include "updatemanager/Installer.h"

namespace {

using namespace Korvane::UpdateManager;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;

// Two benchmarks share one pseudo-random payload, built once per process. The first serves it from
// a local server, computes the expected size and MD5 before the loop, then downloads it with a
// fresh downloader per iteration, accepting only a run that ends in kDownloadDone. The second
// writes the same bytes to disk and times FileMd5 over them. Each works in its own temporary
// folder and removes it at the end.
constexpr std::size_t kFileBytes = 256u * 1024u * 1024u;

// The function-local static is filled on the first call, so callers should make that call outside
// the timed loop. Each generator step yields four bytes, lowest first: the first x is 0x05391C44,
// stored as 44 1C 39 05. The fixed seed gives the same bytes in every run.
const std::string& Payload()
{
    static const std::string bytes = [] {
        std::string s(kFileBytes, '\0');
        uint32_t x = 12345;
        for (std::size_t i = 0; i < s.size(); i += 4)
        {
            x = x * 1664525u + 1013904223u;
            for (std::size_t k = 0; k < 4 && i + k < s.size(); ++k)
                s[i + k] = static_cast<char>(x >> (8 * k));
        }
        return s;
    }();
    return bytes;
}

std::string Md5(const std::string& bytes)
{
    Poco::MD5Engine md5;
    md5.update(bytes.data(), bytes.size());
    return Poco::DigestEngine::digestToHex(md5.digest());
}

std::filesystem::path BenchFolder()
{
    // mkdtemp replaces the six X characters in place, so the template must be a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv_update_bench_XXXXXX").string();
    return ::mkdtemp(tmpl.data());
}

void BM_VerifiedHttpsDownload256MiB(benchmark::State& state)
{
    ::setenv(kTrustedCaFileSetting, Korvane::TestSupport::TestCertificates().caCert.c_str(), 1);
    const std::string& payload = Payload();
    const std::string checksum = Md5(payload);
    HttpsTestServer server;
    server.Set("/installer.exe", HttpsReply::File(payload));
    const auto folder = BenchFolder();
    DownloadRequest request;
    request.mUrl = server.BaseUrl() + "/installer.exe";
    request.mDestination = (folder / "installer.exe").string();
    request.mExpectedChecksum = checksum;
    request.mExpectedSize = static_cast<int64_t>(payload.size());
    double cpu = 0.0;
    for (auto _ : state)
    {
        // Deleting the previous iteration's file stays off the clock; on the first pass there is
        // nothing to remove, which is not an error.
        state.PauseTiming();
        std::filesystem::remove(request.mDestination);
        state.ResumeTiming();
        const double before = Korvane::TestSupport::ProcessCpuSeconds();
        BackgroundDownloader downloader;
        downloader.StartDownload(request, true);
        // The status is read only after the task has finished, and the CPU sample then covers the
        // entire download.
        downloader.mTask.wait();
        cpu += Korvane::TestSupport::ProcessCpuSeconds() - before;
        if (downloader.mStatus.load() != kDownloadDone)
        {
            // SkipWithError does not leave the loop by itself, hence the break; the folder is
            // still removed below.
            state.SkipWithError("the download did not end verified");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
    // The lower bound of 1 avoids a division by zero.
    state.counters["cpu_s_per_download"] = cpu / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// Wall-clock time is the basis for MiB/s, because the benchmark thread mostly waits while other
// threads work.
BENCHMARK(BM_VerifiedHttpsDownload256MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FileMd5Of256MiB(benchmark::State& state)
{
    const auto folder = BenchFolder();
    const auto path = folder / "f.bin";
    {
        // The inner scope closes the stream, flushing the data before FileMd5 opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(Payload().data(), static_cast<std::streamsize>(Payload().size()));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FileMd5(path.string()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// Without UseRealTime, the rate is based on the benchmark thread's CPU time, unlike the
// download's.
BENCHMARK(BM_FileMd5Of256MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
