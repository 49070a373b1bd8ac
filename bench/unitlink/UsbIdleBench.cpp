// CPU cost of the plug-in side of one connected, idle USB link: the libusb
// device manager with its hot-plug thread and one USB transport polling the
// simulated unit (poll frames every 2-16 ms), measured over 10 s as a share
// of one core. The unit runs as a child process and is reached through the
// virtual USB library in this program's folder, so only this process's
// threads are counted; the share of the transport's transmit and receive
// threads and of the hot-plug thread are reported besides.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "korvaneusblib/CommUsb.h"
#include "korvaneusblib/DeviceManager.h"
#include "testsupport/ProcessCpu.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace {
using Korvane::TestSupport::IdleCpuPercent;
using Korvane::TestSupport::ProcessCpuSeconds;

// CPU time of this process's threads by name, in seconds (the kernel's
// per-thread run time; empty where the system does not show it).
std::map<std::string, double> ThreadCpuSeconds()
{
    std::map<std::string, double> seconds;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr)
        return seconds;
    while (dirent* entry = ::readdir(dir))
    {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream commFile(task + "/comm");
        std::ifstream statFile(task + "/schedstat");
        std::string name;
        uint64_t ns = 0;
        if (std::getline(commFile, name) && statFile >> ns)
            seconds[name] += static_cast<double>(ns) / 1e9;
    }
    ::closedir(dir);
    return seconds;
}

uint64_t Polls(const Korvane::UnitSim::Testing::UnitSimProcess& unit)
{
    uint64_t n = 0;
    for (const auto& line : unit.Command("usb-stats"))
        if (line.rfind("POLL", 0) == 0)
            n += std::stoull(line.substr(7));
    return n;
}

// The virtual USB link's folder while the benchmark runs; later benchmarks of
// the program start without it.
struct VirtualUsbFolder
{
    VirtualUsbFolder()
        : path(std::filesystem::temp_directory_path() / ("qv_vusb_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
        ::setenv(Korvane::UnitSim::VirtualUsb::kFolderVariable, path.c_str(), 1);
    }
    ~VirtualUsbFolder()
    {
        ::unsetenv(Korvane::UnitSim::VirtualUsb::kFolderVariable);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    const std::filesystem::path path;
};

void BM_IdleUsbLink(benchmark::State& state)
{
    using namespace Korvane;
    const VirtualUsbFolder folder;
    UnitSim::Testing::UnitSimProcess::Options options;
    options.serialNumber = "BENCH-USB";
    UnitSim::Testing::UnitSimProcess unit(options);
    if (!unit.Start())
    {
        state.SkipWithError("cannot start quirvel_unitsim");
        return;
    }
    USB::DeviceManagerSettings settings;
    settings.kind = 0;
    settings.hotplug = 1;
    auto manager = USB::CreateDeviceManager(settings);
    const auto devices = manager->GetDevices();
    if (devices.empty())
    {
        state.SkipWithError("the unit is not listed");
        return;
    }
    auto bulk = manager->GetBulkInterface(*devices.begin());
    auto comm = std::make_shared<Cobwire::CommUsb>(0x61, bulk, 4096, 8, 1000);
    if (!comm->Open(2, true, 5000).IsOk())
    {
        state.SkipWithError("cannot open the link");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // settle

    uint64_t pollsBefore = 0;
    std::map<std::string, double> threadsBefore;
    double pollsPerSecond = 0.0;
    std::map<std::string, double> threadShares;
    const double share = IdleCpuPercent(
        state, std::chrono::seconds(10),
        [&] {
            pollsBefore = Polls(unit);
            threadsBefore = ThreadCpuSeconds();
        },
        [&](double wall) {
            const auto threadsAfter = ThreadCpuSeconds();
            pollsPerSecond = static_cast<double>(Polls(unit) - pollsBefore) / wall;
            threadShares.clear();
            for (const auto& [name, seconds] : threadsAfter)
            {
                const auto before = threadsBefore.find(name);
                threadShares[name] =
                    (seconds - (before != threadsBefore.end() ? before->second : 0.0)) / wall * 100.0;
            }
        });
    state.counters["cpu_percent_of_one_core"] = share;
    state.counters["polls_per_second"] = pollsPerSecond;
    // Thread names as the transport and the device manager set them (the
    // kernel keeps 15 characters).
    for (const auto& [counter, thread] : {std::pair<const char*, const char*>{"tx_thread_percent", "cbw.usb.tx"},
                                          {"rx_thread_percent", "cbw.usb.rx"},
                                          {"hotplug_thread_percent", "KorvaneUsbLib.H"}})
        if (const auto it = threadShares.find(thread); it != threadShares.end())
            state.counters[counter] = it->second;
    state.counters["link_up"] = comm->IsConnected() ? 1 : 0;
    comm.reset();
    manager.reset();
    unit.Stop();
}
// Reference on the same machine: a thread that does nothing but wait 2 ms on a
// condition variable, the transmit thread's idle cadence. On virtual machines
// each timer wake-up is costly, and this floor is part of the figure above.
void BM_BareTwoMillisecondWaits(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable condition;
    double share = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - wallBefore < std::chrono::seconds(5))
        {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait_for(lock, std::chrono::milliseconds(2));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        share = (ProcessCpuSeconds() - cpuBefore) / wall * 100.0;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_of_one_core"] = share;
}
} // namespace

BENCHMARK(BM_BareTwoMillisecondWaits)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleUsbLink)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
