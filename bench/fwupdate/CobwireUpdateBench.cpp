// An 8 MiB image installed over the device protocol on the simulated unit
// over the virtual USB link: package read, digest checks, the unit's hash
// check, the upload, the install and the version, with the updater's own
// pauses around the install (about 6.5 s of the time).
#include "UpdateBench.h"

namespace Korvane::FwUpdate {
namespace {

void BM_CobwireUpdate8MiB(benchmark::State& state)
{
    UnitSim::Testing::UnitSimProcess::Options options;
    options.serialNumber = "FWBENCHCBW";
    options.productId = 0x61;
    options.maxPayload = kDefaultMaxPacketSize - 5;
    options.extraArguments = {"--firmware", "5.0.7"};
    const std::string image = Testing::MakeUnitImage("5.0.8", 8u << 20);
    Bench::RunUnitUpdate(state, options, {"update-install-ms 0"},
                         Testing::TestPackage::WithImages({{"quirvel.swu", image}}, R"("productid":"0x61")",
                                                          R"("method":"cobwire","kind":"FW","hash":")" +
                                                              Testing::Sha256Hex(image) + "\""),
                         image.size());
}
BENCHMARK(BM_CobwireUpdate8MiB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace Korvane::FwUpdate
