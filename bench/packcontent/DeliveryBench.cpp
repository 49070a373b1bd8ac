// Figures of the store's content service: ParseCatalogue over a catalogue of
// 300 packs, and one whole delivery of a pack of 200 presets with 50 MB of
// samples from the loopback HTTPS server of the tests (TLS on both ends, the
// server in this process).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>
#include <Poco/Zip/Compress.h>

#include "platform/PackContentService.h"
#include "testsupport/HttpsTestServer.h"
#include "updatemanager/Constants.h"

namespace {

using namespace Korvane::Platform;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
namespace fs = std::filesystem;

// Gives the digest as 64 lower-case hex digits, the form CatalogueText places under "sha256". The
// cast to unsigned limits the input to less than 4 GiB; the archive hashed here is about 51 MB.
std::string Sha256(const std::string& bytes)
{
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(bytes.data(), static_cast<unsigned>(bytes.size()));
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// The same seed gives the same bytes on every run. The arithmetic is unsigned and wraps at 2^32,
// and the top byte is kept because the low bits of such a generator repeat after short periods.
// Seed 0 steps to 1013904223, which is 0x3C6EF35F, so the first byte is 0x3C.
std::string Noise(std::size_t size, uint32_t seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        s[i] = static_cast<char>(seed >> 24);
    }
    return s;
}

// Pack ids count from 1, and pack n gets the URL base/pn.zip, so the delivery benchmark has to
// serve its archive as /p1.zip. All packs share one size and hash, so the text fits real archives
// only when packs is 1. The arguments go in unescaped and must hold no quotes or backslashes.
std::string CatalogueText(int packs, const std::string& base, const std::string& sha, std::size_t size)
{
    std::string text = "{\"catalogue_version\":1,\"packs\":[";
    for (int i = 0; i < packs; ++i)
    {
        const std::string id = std::to_string(i + 1);
        text += (i ? "," : "");
        text += "{\"pack_id\":" + id + ",\"name\":\"Pack " + id +
                "\",\"product_key\":\"quirvelv\",\"price\":\"\\u20ac 22.99\",\"description\":\"Forty warm pads\","
                "\"genres\":{\"Ambient\":[\"Drone\",\"Space\"],\"Techno\":[\"Acid\"]},\"date\":\"2026-03-01\","
                "\"metadata\":{\"preset_count\":\"40\",\"sound_designer\":\"Someone\","
                "\"all_presets\":[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\"]},\"content_hash\":\"h" +
                id + "\",\"archives\":{\"pack\":{\"url\":\"" + base + "/p" + id + ".zip\",\"size\":" +
                std::to_string(size) + ",\"sha256\":\"" + sha + "\"}}}";
    }
    return text + "]}";
}

void BM_ParseCatalogueOf300Packs(benchmark::State& state)
{
    const std::string text = CatalogueText(300, "https://store.invalid", std::string(64, 'a'), 1000);
    for (auto _ : state)
    {
        PackCatalogue catalogue = ParseCatalogue(text);
        // Keeps the compiler from dropping a parse whose result is otherwise hardly used.
        benchmark::DoNotOptimize(catalogue.entries.data());
        if (catalogue.entries.size() != 300)
            state.SkipWithError("catalogue not read");
    }
}
BENCHMARK(BM_ParseCatalogueOf300Packs)->Unit(benchmark::kMillisecond);

// 200 presets of 6 KB and ten samples of 5 MB, deflated (the samples hardly
// shrink: they are noise).
std::string PackArchive(const fs::path& folder)
{
    const fs::path zip = folder / "pack.zip";
    {
        std::ofstream out(zip, std::ios::binary);
        Poco::Zip::Compress compress(out, true);
        for (int i = 0; i < 200; ++i)
        {
            // The presets take seeds 0 to 199 and the samples 1000 to 1009, so no two files are
            // built from the same seed.
            std::istringstream preset(Noise(6 * 1024, static_cast<uint32_t>(i)));
            compress.addFile(preset, Poco::DateTime(), Poco::Path("Presets/Quirvel V/Preset " + std::to_string(i) + ".qvp"));
        }
        for (int i = 0; i < 10; ++i)
        {
            std::istringstream sample(Noise(5 * 1000 * 1000, static_cast<uint32_t>(1000 + i)));
            compress.addFile(sample, Poco::DateTime(), Poco::Path("Samples/Sample " + std::to_string(i) + ".wav"));
        }
        // Writes the zip's central directory, without which the archive cannot be read. The end of
        // the block then closes the stream, so the bytes are on file before they are read back
        // below.
        compress.close();
    }
    std::ifstream in(zip, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BM_DeliverPackOf200PresetsAnd50MBOfSamples(benchmark::State& state)
{
    ::setenv(Korvane::UpdateManager::kTrustedCaFileSetting, Korvane::TestSupport::TestCertificates().caCert.c_str(), 1);
    // mkdtemp overwrites the six X's in place, so it needs a writable string and not a literal.
    std::string tmpl = (fs::temp_directory_path() / "qv_packcontent_bench_XXXXXX").string();
    const fs::path folder = ::mkdtemp(tmpl.data());
    const std::string zip = PackArchive(folder);
    HttpsTestServer server;
    server.Set("/p1.zip", HttpsReply::File(zip));
    // Size and hash come from the very bytes the server hands out, so the entry describes the
    // archive exactly.
    const PackCatalogue catalogue = ParseCatalogue(CatalogueText(1, server.BaseUrl(), Sha256(zip), zip.size()));

    // These three are captured by reference in the finished event. They are declared before the
    // service and so outlive it.
    std::mutex lock;
    std::condition_variable done;
    std::optional<DeliveryResult> result;
    // Tasks run at once on the thread that hands them over, as no message loop runs here.
    PackContentService service("", folder / "staging", [](std::function<void()> task) { task(); });
    PackContentService::Events events;
    events.finished = [&](int32_t, const std::string&, DeliveryResult r) {
        std::lock_guard guard(lock);
        result = r;
        done.notify_all();
    };
    service.SetEvents(events);
    service.SetCatalogue(catalogue);
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove_all(folder / "target");
        // Without this the wait below would be satisfied by the result of the previous round.
        result.reset();
        state.ResumeTiming();
        service.RequestPackContent(1, folder / "target", "");
        std::unique_lock guard(lock);
        // The predicate covers a delivery that finishes before the wait begins: the result is
        // already set, and the wait returns at once.
        done.wait(guard, [&] { return result.has_value(); });
        if (*result != DeliveryResult::Delivered)
            state.SkipWithError(ToString(*result));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(zip.size()));
    fs::remove_all(folder);
}
// The work runs on the service's worker and the server's threads: wall time.
BENCHMARK(BM_DeliverPackOf200PresetsAnd50MBOfSamples)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
