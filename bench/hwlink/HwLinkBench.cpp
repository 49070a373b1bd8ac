// The hardware link's parameter road against the simulated unit over TCP:
// the unit pushing all 2,539 hardware parameters until the last one is
// applied, the plug-in sending 1,000 changes until the unit has set them
// all, and the CPU share of one idle synchronised link. The unit runs as a
// child process, so only this process's threads are counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "TestLink.h"
#include "networktools/comm/CommTcp.h"
#include "testsupport/ProcessCpu.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace {

using namespace Korvane;
using namespace Korvane::HwVstTools;
using Korvane::TestSupport::ProcessCpuSeconds;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;

// One simulated unit and one synchronised link to it, every named hardware
// id bound to a local id.
struct Rig
{
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<Testing::TestLink> link;
    std::shared_ptr<Pansync::Connection> connection;
    // Empty once the link is synchronised, otherwise the reason construction stopped. An early
    // stop leaves link and connection null, so each benchmark tests this before it touches the
    // link.
    std::string error;

    Rig()
    {
        UnitSimProcess::Options options;
        options.productId = 0x0702;
        options.serialNumber = "BENCH-HW";
        unit = std::make_unique<UnitSimProcess>(options);
        if (!unit->Start() || !unit->CommandOk("version-set 1.5.0"))
        {
            error = "cannot start quirvel_unitsim";
            return;
        }
        link = std::make_unique<Testing::TestLink>(std::vector<ModelRecord>{{0x0702, 0, 1, 1}});
        link->SetDataFolder((std::filesystem::temp_directory_path() / "hwlink-bench").string());
        // Local ids count up from 0 in the order of FwParamIds(), so local id i stands for
        // FwParamIds()[i]. The sending benchmark relies on this: it prepares parameters by that
        // index and then sends to the same local numbers.
        uint32_t local = 0;
        for (const uint32_t id : FwParamIds())
        {
            link->fwToSwParamIds[id] = local;
            link->swToFwParamIds[local] = id;
            ++local;
        }
        connection = Testing::NetworkUnitConnection(*link, unit->LinkPort(), options.serialNumber);
        if (!link->OnSync(connection))
            error = "the link did not synchronise";
    }
    ~Rig()
    {
        // The link goes first, while the unit is still running; only then is the child process
        // stopped.
        link.reset();
        if (unit)
            unit->Stop();
    }

    // Reads the unit's running total: rfind at position 0 is a prefix test and substr(5) drops
    // "sets ", so "sets 1200" gives 1200. Callers compare two readings. Without such a line the
    // result is 0, and a wait for growth runs into its time limit.
    uint64_t UnitSetCount() const
    {
        for (const auto& line : unit->Command("protocol-stats"))
            if (line.rfind("sets ", 0) == 0)
                return std::stoull(line.substr(5));
        return 0;
    }
};

// "param-push VALUE FIRST LAST ..." over the contiguous runs of the named ids.
std::string PushAllCommand(int value)
{
    std::ostringstream os;
    os << "param-push " << value;
    const auto& ids = FwParamIds();
    for (size_t i = 0; i < ids.size();)
    {
        // Grows j to the end of the run that starts at i: ids 5, 6, 7, 10 give the pairs "5 7" and
        // "10 10". Unsorted ids would still all be sent, only in more pairs.
        size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        os << ' ' << ids[i] << ' ' << ids[j];
        i = j + 1;
    }
    return os.str();
}

void BM_UnitPushesAllParameters_Tcp(benchmark::State& state)
{
    Rig rig;
    if (!rig.error.empty())
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    int value = 0;
    for (auto _ : state)
    {
        const size_t before = rig.link->AppliedCount();
        // A new value per iteration, 1 then 2 and so on, keeps a push from repeating the previous
        // one. The text is built before the clock starts.
        const std::string command = PushAllCommand(++value);
        const auto start = std::chrono::steady_clock::now();
        if (!rig.unit->CommandOk(command) ||
            !WaitFor([&] { return rig.link->AppliedCount() >= before + kFwParamCount; }, std::chrono::seconds(30),
                     std::chrono::milliseconds(1)))
        {
            state.SkipWithError("not every value arrived");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["values"] = static_cast<double>(kFwParamCount);
}

void BM_PluginSendsThousandChanges_Tcp(benchmark::State& state)
{
    Rig rig;
    if (!rig.error.empty())
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    constexpr int kChanges = 1000;
    constexpr uint32_t kTargets = 64;
    // The unit learns the 64 parameters first; then the values it sent with
    // them no longer hold the plug-in's changes back.
    for (uint32_t i = 0; i < kTargets; ++i)
        if (!rig.unit->CommandOk("param-set " + std::to_string(FwParamIds()[i]) + " 0"))
        {
            state.SkipWithError("cannot prepare the unit's parameters");
            return;
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto _ : state)
    {
        const uint64_t before = rig.UnitSetCount();
        const auto start = std::chrono::steady_clock::now();
        // Change i goes to local id i % 64 with the value (i % 100) / 100: local id 0 gets 0.00,
        // then 0.64 at change 64 and 0.28 at change 128, so consecutive values of one parameter
        // differ. The wait needs 1000 sets counted by the unit; changes merged on the way would
        // make it time out.
        for (int i = 0; i < kChanges; ++i)
            rig.link->SendParam(static_cast<uint32_t>(i) % kTargets, {false, static_cast<float>(i % 100) / 100.f, {}});
        if (!WaitFor([&] { return rig.UnitSetCount() >= before + kChanges; }, std::chrono::seconds(30),
                     std::chrono::milliseconds(1)))
        {
            state.SkipWithError("the unit did not set every value");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["changes"] = kChanges;
}

void BM_IdleSynchronisedLink_Tcp(benchmark::State& state)
{
    Rig rig;
    if (!rig.error.empty())
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // settle
    double share = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        // The sleep may last longer than asked, so the share uses the measured time: 0.05 s of CPU
        // over 10 s is 0.5 percent. Several busy threads could push it above 100.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        share = (ProcessCpuSeconds() - cpuBefore) / wall * 100.0;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_of_one_core"] = share;
    // Read after the measurement, so that a low share can be told from one taken with the link
    // down.
    state.counters["link_up"] = rig.link->IsRemoteAppRunning() ? 1 : 0;
}

} // namespace

// Much of the timed work happens outside the benchmark's own thread, so each function measures
// wall time itself and hands it over with SetIterationTime, which UseManualTime makes the library
// report.
BENCHMARK(BM_UnitPushesAllParameters_Tcp)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginSendsThousandChanges_Tcp)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSynchronisedLink_Tcp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
