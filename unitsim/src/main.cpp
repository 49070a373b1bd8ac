// quirvel_unitsim: the simulated unit as a program of its own, started by
// tests as a child process. Prints its ports, then serves until the control
// command "exit".
//
//   quirvel_unitsim --serial SN --product-id N --storage DIR [--port P]
//                   [--control-port P] [--mdns-port P] [--service NAME]
//                   [--instance NAME] [--ttl S] [--keepalive-ms MS]
//                   [--max-payload N] [--multicast-if ADDRESS]
//                   [--firmware MAJOR.MINOR.PATCH]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "unitsim/UnitSimulator.h"
#include "unitsim/services/UnitProduct.h"
#include "unitsim/services/UnitProtocolService.h"
#include "unitsim/services/UnitFilesystem.h"
#include "unitsim/services/UnitResourceStorage.h"
#include "unitsim/usb/UnitUpdateCommands.h"
#include "unitsim/usb/UnitUsbSide.h"

namespace {
unsigned long Number(const char* text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0')
        throw std::invalid_argument(std::string("not a number: ") + text);
    return value;
}
} // namespace

int main(int argc, char** argv)
{
    using Korvane::UnitSim::UnitConfig;
    UnitConfig config;
    try
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string option = argv[i];
            if (i + 1 >= argc)
                throw std::invalid_argument("missing value after " + option);
            const char* value = argv[++i];
            if (option == "--serial")
                config.serialNumber = value;
            else if (option == "--product-id")
                config.productId = static_cast<uint32_t>(Number(value));
            else if (option == "--storage")
                config.storageFolder = value;
            else if (option == "--port")
                config.linkPort = static_cast<uint16_t>(Number(value));
            else if (option == "--control-port")
                config.controlPort = static_cast<uint16_t>(Number(value));
            else if (option == "--mdns-port")
                config.mdnsPort = static_cast<uint16_t>(Number(value));
            else if (option == "--service")
                config.serviceName = value;
            else if (option == "--instance")
                config.instanceName = value;
            else if (option == "--ttl")
                config.ttlSeconds = static_cast<uint32_t>(Number(value));
            else if (option == "--keepalive-ms")
                config.keepalivePeriodMs = static_cast<uint32_t>(Number(value));
            else if (option == "--max-payload")
                config.maxPayload = static_cast<uint32_t>(Number(value));
            else if (option == "--multicast-if")
                config.multicastInterface = value;
            else if (option == "--firmware")
                config.bcdDevice = Korvane::UnitSim::UnitProduct::EncodeBcdFirmware(value);
            else
                throw std::invalid_argument("unknown option " + option);
        }
        if (config.maxPayload == 0)
            throw std::invalid_argument("--max-payload must be above 0");
        config.bcdDevice = Korvane::UnitSim::UnitUsbSide::StartFirmware(config.storageFolder, config.bcdDevice);
        // Outlives the unit, whose services hold its handler until they stop.
        std::shared_ptr<Korvane::UnitSim::UnitResourceStorage> storage;
        std::shared_ptr<Korvane::UnitSim::UnitFilesystem> filesystem;
        std::shared_ptr<Korvane::UnitSim::UnitProduct> product;
        std::shared_ptr<Korvane::UnitSim::UnitUpdateCommands> update;
        Korvane::UnitSim::UnitSimulator unit(config);
        unit.Start();
        Korvane::UnitSim::UnitUsbSide usb(unit, config);
        usb.Start();
        auto services = Korvane::UnitSim::RegisterProtocolServices(unit, config.maxPayload);
        storage = Korvane::UnitSim::RegisterResourceStorage(unit, *services, config.storageFolder);
        filesystem = Korvane::UnitSim::RegisterUnitFilesystem(unit, *services, config.storageFolder);
        product = Korvane::UnitSim::RegisterProduct(unit, *services, config);
        if (product && storage)
            product->SetPresetCopier(
                [weak = std::weak_ptr<Korvane::UnitSim::UnitResourceStorage>(storage)](uint16_t from, uint16_t to) {
                    const auto held = weak.lock();
                    return held != nullptr && held->CopyPreset(from, to);
                });
        update = Korvane::UnitSim::RegisterUpdateCommands(unit, *services, usb, config);
        std::cout << "PORT " << unit.GetLinkPort() << "\n"
                  << "CONTROL " << unit.GetControlPort() << "\n"
                  << "MDNS " << unit.GetMdnsPort() << "\n"
                  << "BOOT " << unit.GetBootCount() << "\n"
                  << "READY" << std::endl;
        unit.WaitForExit();
        update.reset(); // its restart thread uses the USB side
    }
    catch (const std::exception& e)
    {
        std::cerr << "quirvel_unitsim: " << e.what() << std::endl;
        std::cout << "FAILED " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
