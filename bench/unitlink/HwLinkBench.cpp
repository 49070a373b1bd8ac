// The hardware link's parameter road against the simulated unit, over TCP
// and over the virtual USB link: the unit pushing all 2,539 hardware
// parameters until the last one is applied, the plug-in sending 1,000
// changes until the unit has set them all, the time one value changed on
// the unit takes to be applied by the plug-in, right after other traffic and
// after the link has been quiet for a second (an idle USB link polls the
// unit less often), and the CPU share of one idle synchronised link. The
// unit runs as a child process, so only this process's threads are counted
// (over USB that includes the virtual USB library, which stands in for
// libusb in this process).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "ManagedLink.h"
#include "TestLink.h"
#include "korvaneusblib/connection/ConnectionManager.h"
#include "networktools/comm/CommTcp.h"
#include "testsupport/ProcessCpu.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace {

using namespace Korvane;
using namespace Korvane::HwVstTools;
using Korvane::TestSupport::IdleCpuPercent;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;

enum class Transport
{
    kTcp,
    kUsb,
};

// One simulated unit and one synchronised link to it, every named hardware
// id bound to a local id. Over TCP the link is given the unit's connection;
// over USB the unit is found on the virtual USB link by the real connection
// manager and synchronised through the multi-instance manager.
struct Rig
{
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<HwVstTools::Testing::TestLink> link;
    std::shared_ptr<Pansync::Connection> connection;
    std::filesystem::path usbFolder;
    std::string error;

    explicit Rig(Transport transport)
    {
        const bool usb = transport == Transport::kUsb;
        const uint16_t productId = usb ? 0x0602 : 0x0702;
        if (usb)
        {
            usbFolder = std::filesystem::temp_directory_path() / ("hwlink-bench-vusb-" + std::to_string(::getpid()));
            std::filesystem::create_directories(usbFolder);
            ::setenv(UnitSim::VirtualUsb::kFolderVariable, usbFolder.c_str(), 1);
        }
        UnitSimProcess::Options options;
        options.productId = productId;
        options.serialNumber = usb ? "BENCH-USB" : "BENCH-HW";
        unit = HwVstTools::Testing::StartUnit(options);
        if (!unit)
        {
            error = "cannot start quirvel_unitsim";
            return;
        }
        const std::vector<ModelRecord> models{{productId, 0, 1, static_cast<uint16_t>(usb ? 0 : 1)}};
        if (usb)
            link = std::make_unique<HwVstTools::Testing::ManagedLink>(false, models);
        else
            link = std::make_unique<HwVstTools::Testing::TestLink>(models);
        link->SetDataFolder((std::filesystem::temp_directory_path() / "hwlink-bench").string());
        uint32_t local = 0;
        for (const uint32_t id : FwParamIds())
        {
            link->fwToSwParamIds[id] = local;
            link->swToFwParamIds[local] = id;
            ++local;
        }
        if (!usb)
        {
            connection = HwVstTools::Testing::NetworkUnitConnection(*link, unit->LinkPort(), options.serialNumber);
            if (!link->OnSync(connection))
                error = "the link did not synchronise";
            return;
        }
        auto& manager = MultiInstanceManagerImpl::GetInstance();
        manager.InitWith(std::make_unique<Pansync::ConnectionManager>(
            std::vector<Pansync::ProductEntry>{{productId, false}}, nullptr));
        manager.Register(link->GetRegistration());
        const bool listed = WaitFor(
            [&] {
                if (auto* devices = manager.GetConnectionManager()->GetDeviceManager())
                    devices->Refresh();
                for (const auto& [id, ignored] : manager.GetConnections())
                    if (id.serialNumber == options.serialNumber)
                        return true;
                return false;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(20));
        if (!listed)
            error = "the unit was not found on the virtual USB link";
        else if (manager.RequestFirstConnection(link.get()).expired())
            error = "the link did not synchronise";
    }
    ~Rig()
    {
        link.reset();
        if (unit)
            unit->Stop();
        if (!usbFolder.empty())
        {
            ::unsetenv(UnitSim::VirtualUsb::kFolderVariable);
            std::error_code ec;
            std::filesystem::remove_all(usbFolder, ec);
        }
    }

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
        size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        os << ' ' << ids[i] << ' ' << ids[j];
        i = j + 1;
    }
    return os.str();
}

void BM_UnitPushesAllParameters(benchmark::State& state, Transport transport)
{
    Rig rig(transport);
    if (!rig.error.empty())
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    int value = 0;
    for (auto _ : state)
    {
        const size_t before = rig.link->AppliedCount();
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

void BM_PluginSendsThousandChanges(benchmark::State& state, Transport transport)
{
    Rig rig(transport);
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

// One value changed on the unit, from the control command that makes the
// unit send it until the link has applied it. Argument: how long the link
// stays quiet before each change, in ms (0: right after the previous one,
// while the link is still busy; 1000: a link gone idle). Reported besides: the
// slowest change, and the round trip of a control command that sends nothing
// to the plug-in, which is part of every measured time; the wait looks every
// millisecond.
void BM_UnitChangeReachesPlugin(benchmark::State& state, Transport transport)
{
    Rig rig(transport);
    if (!rig.error.empty())
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    const uint32_t id = FwParamIds().front();
    const std::string idText = std::to_string(id);
    const auto quiet = std::chrono::milliseconds(state.range(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // settle after the sync
    int value = 0;
    double commandSeconds = 0.0;
    double slowest = 0.0;
    for (auto _ : state)
    {
        std::this_thread::sleep_for(quiet);
        const size_t before = rig.link->AppliedCount();
        const std::string command = "param-push " + std::to_string(++value % 1000) + " " + idText + " " + idText;
        const auto start = std::chrono::steady_clock::now();
        if (!rig.unit->CommandOk(command) ||
            !WaitFor([&] { return rig.link->AppliedCount() > before; }, std::chrono::seconds(10),
                     std::chrono::milliseconds(1)))
        {
            state.SkipWithError("the value did not arrive");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
        const auto commandStart = std::chrono::steady_clock::now();
        rig.unit->Command("protocol-stats");
        commandSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - commandStart).count();
    }
    state.counters["slowest_ms"] = slowest * 1000.0;
    state.counters["command_roundtrip_ms"] = commandSeconds * 1000.0 / static_cast<double>(state.iterations());
}

void BM_IdleSynchronisedLink(benchmark::State& state, Transport transport)
{
    Rig rig(transport);
    if (!rig.error.empty())
    {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // settle
    state.counters["cpu_percent_of_one_core"] = IdleCpuPercent(state);
    state.counters["link_up"] = rig.link->IsRemoteAppRunning() ? 1 : 0;
}

} // namespace

BENCHMARK_CAPTURE(BM_UnitPushesAllParameters, Tcp, Transport::kTcp)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnitPushesAllParameters, Usb, Transport::kUsb)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PluginSendsThousandChanges, Tcp, Transport::kTcp)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PluginSendsThousandChanges, Usb, Transport::kUsb)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnitChangeReachesPlugin, Tcp, Transport::kTcp)
    ->Arg(0)->Arg(1000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnitChangeReachesPlugin, Usb, Transport::kUsb)
    ->Arg(0)->Arg(1000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleSynchronisedLink, Tcp, Transport::kTcp)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleSynchronisedLink, Usb, Transport::kUsb)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
