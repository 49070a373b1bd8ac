// An 8 MiB image installed by DFU on the simulated unit over the virtual USB
// link, through the package reader, the updater frame and the USB layer.
#include "UpdateBench.h"

namespace Korvane::FwUpdate {
namespace {

void BM_DfuUpdate8MiB(benchmark::State& state)
{
    UnitSim::Testing::UnitSimProcess::Options options;
    options.serialNumber = "FWBENCH";
    options.productId = 0x61;
    options.extraArguments = {"--firmware", "5.0.7"};
    const std::string image = Testing::MakeUnitImage("5.0.8", 8u << 20);
    Bench::RunUnitUpdate(state, options, {},
                         Testing::TestPackage::WithImages({{"quirvel.dfu", image}}, R"("productid":"0x61")",
                                                          R"("method":"dfu")"),
                         image.size());
}
BENCHMARK(BM_DfuUpdate8MiB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace Korvane::FwUpdate
