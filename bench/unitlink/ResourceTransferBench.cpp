// Resource transfers to and from the simulated unit (a child process): a
// 288,000-byte sample in the product's transfer chunks of 240 bytes over the
// virtual USB link, and 4 MiB over TCP on loopback. Reports bytes per
// second; the sample should reach the unit within 5 s over USB.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <thread>

#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/control/resource/ResourceControl.h"
#include "korvaneusblib/connection/ConnectionManager.h"
#include "networktools/comm/CommTcp.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace {
using namespace Korvane;
using namespace Korvane::Cobwire;
using Korvane::UnitSim::Testing::UnitSimProcess;
namespace fs = boost::filesystem;

class Done : public ResourceControlHandler
{
public:
    void OnDownloadDone(uint32_t, const Result& result, std::string, std::string, int, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(result.GetCode());
        changed.notify_all();
    }
    bool Wait(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return codes.size() >= count; }) &&
               codes.back() == 0;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> codes;
};

// One unit, one link and a ResourceControl on it.
struct Bench
{
    Bench(bool usb, size_t size, uint32_t chunk) : chunkSize(chunk)
    {
        folder = fs::temp_directory_path() / fs::unique_path("qv-resbench-%%%%-%%%%");
        fs::create_directories(folder / "usb");
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, (folder / "usb").c_str(), 1);
        UnitSimProcess::Options options;
        options.serialNumber = "RESBENCH";
        options.productId = 0x0602;
        options.storageFolder = (folder / "unit").string();
        unit = std::make_unique<UnitSimProcess>(options);
        if (!unit->Start())
            return;
        if (usb)
        {
            manager = std::make_unique<Pansync::ConnectionManager>(std::vector<Pansync::ProductEntry>{{0x0602, false}});
            for (int i = 0; i < 200 && !transport; ++i)
            {
                manager->GetDeviceManager()->Refresh();
                for (const auto& info : manager->ListConnections())
                    if (info.serialNumber == "RESBENCH")
                        transport = Pansync::Connection(info, info.AddressKey(), info.serialNumber, info.device, 4096)
                                        .transport;
                if (!transport)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        else
        {
            transport = std::make_shared<CommTcp>("127.0.0.1", unit->LinkPort(), 4096);
        }
        if (!transport || !transport->Open(2, true, 5000).IsOk())
        {
            transport.reset();
            return;
        }
        channel = std::make_shared<Channel>(transport, &codec);
        dispatcher.AddResourceHandler(&handler);
        reception = std::thread([this] {
            while (running.load())
                dispatcher.Receive(*channel, 20);
        });
        content.resize(size);
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 13 + i / 977);
        std::ofstream(local.string(), std::ios::binary) << content;
    }
    ~Bench()
    {
        running = false;
        if (reception.joinable())
            reception.join();
        if (transport)
            transport->Close();
        transport.reset();
        manager.reset();
        unit.reset();
        // Later benchmarks of the program start without this bench's link.
        ::unsetenv(UnitSim::VirtualUsb::kFolderVariable);
        boost::system::error_code ec;
        fs::remove_all(folder, ec);
    }
    bool Ready() const { return channel != nullptr; }
    bool Upload()
    {
        Result result;
        return control.Upload(result, channel, {}, local.string(), "bench.bin", 0, chunkSize, 1, 5000, 0, {}).IsOk();
    }
    bool Download()
    {
        Result result;
        uint32_t context = 0;
        control.Download(result, channel, {}, "bench.bin", (folder / "back.bin").string(), 0, context, 4000, 0, 0, {});
        return result.IsOk() && done.Wait(++downloads);
    }
    // The unit has stored the whole resource (the last chunk may still travel
    // when the upload returns).
    bool Stored() const
    {
        const fs::path stored = folder / "unit" / "resources" / "bench.bin";
        for (int i = 0; i < 500; ++i)
        {
            boost::system::error_code ec;
            if (fs::file_size(stored, ec) == content.size() && !ec)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path folder;
    fs::path local = fs::temp_directory_path() / fs::unique_path("qv-resbench-%%%%-%%%%.bin");
    uint32_t chunkSize;
    std::string content;
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<Pansync::ConnectionManager> manager;
    std::shared_ptr<IComm> transport;
    CodecNull codec;
    std::shared_ptr<Channel> channel;
    Done done;
    ResourceControl control{&done, 10000, 10000};
    ResourceHandler handler{&control};
    MessageHandler dispatcher;
    std::atomic<bool> running{true};
    std::thread reception;
    size_t downloads = 0;
};

void Transfer(benchmark::State& state, bool usb, size_t size, uint32_t chunk, bool upload)
{
    Bench bench(usb, size, chunk);
    if (!bench.Ready())
    {
        state.SkipWithError("unit not reachable");
        return;
    }
    if (!upload && !(bench.Upload() && bench.Stored()))
    {
        state.SkipWithError("upload before download failed");
        return;
    }
    for (auto _ : state)
    {
        const bool ok = upload ? bench.Upload() && bench.Stored() : bench.Download();
        if (!ok)
        {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    boost::system::error_code ec;
    fs::remove(bench.local, ec);
}

void BM_UsbUploadSample(benchmark::State& state) { Transfer(state, true, 288000, 240, true); }
void BM_UsbDownloadSample(benchmark::State& state) { Transfer(state, true, 288000, 240, false); }
void BM_TcpUpload4MiB(benchmark::State& state) { Transfer(state, false, 4u << 20, 131072, true); }
void BM_TcpDownload4MiB(benchmark::State& state) { Transfer(state, false, 4u << 20, 131072, false); }

BENCHMARK(BM_UsbUploadSample)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UsbDownloadSample)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TcpUpload4MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TcpDownload4MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
