// An 8 MiB image installed over the device protocol on the simulated unit
// over the virtual USB link: package read, digest checks, the unit's hash
// check, the upload, the install and the version, with the updater's own
// pauses around the install (about 6.5 s of the time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "PackageTestSupport.h"
#include "fwupdate/Updater.h"
#include "korvaneusblib/DeviceManager.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace fs = std::filesystem;
using namespace Korvane;
using namespace Korvane::FwUpdate;

namespace {

void BM_CobwireUpdate8MiB(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("qv_fwbench_cbw_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv(UnitSim::VirtualUsb::kFolderVariable, folder.c_str(), 1);
    {
        UnitSim::Testing::UnitSimProcess::Options options;
        options.serialNumber = "FWBENCHCBW";
        options.productId = 0x61;
        options.maxPayload = kDefaultMaxPacketSize - 5;
        options.extraArguments = {"--firmware", "5.0.7"};
        UnitSim::Testing::UnitSimProcess unit(options);
        if (!unit.Start() || !unit.CommandOk("update-install-ms 0"))
        {
            state.SkipWithError("the simulated unit did not start");
            return;
        }
        USB::DeviceManagerSettings settings;
        settings.kind = 0;
        auto manager = USB::CreateDeviceManager(settings);
        USB::UniqueDeviceIdentifier id;
        const auto find = [&] {
            manager->Refresh();
            for (const auto& d : manager->GetDevices())
                if (d.mSerialNumber == "FWBENCHCBW")
                {
                    id = d;
                    return true;
                }
            return false;
        };
        Testing::TestKeyPair key;
        Testing::ScratchFolder scratch;
        const size_t size = 8u << 20;
        const std::string image = Testing::MakeUnitImage("5.0.8", size);
        Testing::TestPackage::WithImages({{"quirvel.swu", image}}, R"("productid":"0x61")",
                                         R"("method":"cobwire","kind":"FW","hash":")" + Testing::Sha256Hex(image) +
                                             "\"")
            .WriteZip(scratch / "update.zip", key);
        Progression progression;
        KorvaneUpdater updater(&progression);
        updater.SetTrust(key.Trust());
        for (auto _ : state)
        {
            if (!TestSupport::WaitFor(find, std::chrono::milliseconds(20000)))
            {
                state.SkipWithError("the unit is not listed");
                break;
            }
            PackageInfo package;
            Result r;
            updater.ReadPackage(r, 0x61, package, (scratch / "update.zip").string());
            if (r.Ok())
                updater.Install(r, id, package, manager.get());
            if (!r.Ok())
            {
                state.SkipWithError(ResultText(r));
                break;
            }
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        manager.reset();
        unit.Stop();
    }
    ::unsetenv(UnitSim::VirtualUsb::kFolderVariable);
    fs::remove_all(folder);
}
BENCHMARK(BM_CobwireUpdate8MiB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
