// CPU cost of the network side at rest: one connected, idle TCP link to the
// simulated unit (keepalive running) plus a running mDNS scanner that finds
// the unit, measured over 10 s as a share of one core. The unit runs as a
// child process, so only this process's threads are counted.
#include <benchmark/benchmark.h>


#include <chrono>
#include <memory>
#include <thread>

#include "networktools/comm/CommTcp.h"
#include "networktools/mdns/MDNSScanner.h"
#include "unitsim/testsupport/MDNSLoopbackNetwork.h"
#include "testsupport/ProcessCpu.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace {
using Korvane::TestSupport::IdleCpuPercent;

void BM_IdleLinkAndScanner(benchmark::State& state)
{
    using namespace Korvane;
    UnitSim::Testing::UnitSimProcess::Options options;
    options.serialNumber = "BENCH-01";
    UnitSim::Testing::UnitSimProcess unit(options);
    if (!unit.Start())
    {
        state.SkipWithError("cannot start quirvel_unitsim");
        return;
    }
    auto comm = std::make_shared<Cobwire::CommTcp>("127.0.0.1", unit.LinkPort(), 4096);
    if (!comm->Open(2, true, 5000).IsOk())
    {
        state.SkipWithError("cannot open the link");
        return;
    }
    auto network = std::make_shared<UnitSim::Testing::MDNSLoopbackNetwork>();
    network->SetResponders({unit.MdnsPort()});
    net::MDNSScanner scanner(network);
    scanner.AddService("_zorvik61-companion._tcp.local");
    scanner.Start();
    std::this_thread::sleep_for(std::chrono::seconds(1)); // settle

    state.counters["cpu_percent_of_one_core"] = IdleCpuPercent(state);
    state.counters["link_up"] = comm->IsConnected() ? 1 : 0;
    state.counters["units_found"] = static_cast<double>(scanner.GetDevices().size());
    scanner.Stop();
    comm->Close();
}
} // namespace

BENCHMARK(BM_IdleLinkAndScanner)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
