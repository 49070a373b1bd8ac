// Stands in for the processor vendor's flashing tool in the tests. It writes
// its arguments, one a line, to the file named by QV_RKTOOL_SIM_ARGS (when
// set) and answers as the tool does:
//   ld   prints the device lines of QV_RKTOOL_SIM_DEVICES;
//   rd   prints "Reset Device OK.";
//   wl, wlx, gpt, rfi print progress "(N%)" lines up to 100 %.
// QV_RKTOOL_SIM_HANG=1 prints one progress line and then never ends;
// QV_RKTOOL_SIM_EXIT=<n> ends with that exit code.
//
// Where the virtual USB folder is set (QV_VIRTUALUSB_DIR), the tool works on
// the simulated units there instead: "ld" lists the units in their loader
// mode, and wl, wlx, gpt, rfi and rd go to the unit of --serial-number,
// which must be in its loader mode (exit 1 otherwise).
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

#include "unitsim/usb/VirtualUsbWire.h"

namespace {
namespace Wire = Korvane::UnitSim::VirtualUsb;

struct Unit
{
    std::string path;
    uint8_t mode = 0;
    uint32_t generation = 0;
    std::string serial;
};

bool Describe(const std::string& path, Unit& unit)
{
    const int fd = Wire::Connect(path);
    if (fd < 0)
        return false;
    std::vector<uint8_t> reply;
    Wire::MessageReader reader(fd);
    const bool ok = Wire::SendMessage(fd, Wire::Writer().U8(Wire::kDescribe).U32(0).bytes) && reader.Next(reply, 2000);
    ::close(fd);
    if (!ok)
        return false;
    Wire::Reader r(reply);
    if (r.I32() != 0)
        return false;
    r.U16();
    r.U16();
    unit.mode = r.U8();
    unit.generation = r.U32();
    r.U64();
    unit.serial = r.Text();
    unit.path = path;
    return r.ok;
}

// One request to a unit in its loader mode; its status and message.
int32_t Request(const Unit& unit, const std::string& command, const std::string& argument, bool last,
                const std::vector<uint8_t>& data, std::string& message)
{
    const int fd = Wire::Connect(unit.path);
    if (fd < 0)
        return -1;
    Wire::Writer w;
    w.U8(Wire::kLoaderRequest).U32(unit.generation).Text(command).Text(argument).U8(last ? 1 : 0);
    w.Bytes(data.data(), data.size());
    std::vector<uint8_t> reply;
    Wire::MessageReader reader(fd);
    const bool ok = Wire::SendMessage(fd, w.bytes) && reader.Next(reply, 10000);
    ::close(fd);
    if (!ok)
        return -1;
    Wire::Reader r(reply);
    const int32_t status = r.I32();
    message = r.Text();
    return r.ok ? status : -1;
}

std::string Option(int argc, char** argv, const std::string& name)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a.rfind(name + "=", 0) == 0)
            return a.substr(name.size() + 1);
    }
    return {};
}

int OnVirtualUnits(const std::string& folder, const std::string& command, const std::vector<std::string>& rest,
                   int argc, char** argv)
{
    if (command == "ld")
    {
        std::printf("List of rockusb connected\n");
        DIR* dir = ::opendir(folder.c_str());
        int number = 1;
        while (dir != nullptr)
        {
            dirent* entry = ::readdir(dir);
            if (entry == nullptr)
                break;
            const std::string name = entry->d_name;
            Unit unit;
            if (name.size() > 4 && name.substr(name.size() - 4) == Wire::kSocketSuffix &&
                Describe(folder + "/" + name, unit) && unit.mode == Wire::kLoader)
                std::printf("DevNo=%d\tVid=0x2207,Pid=0x330c,LocationID=%d,Serial=%s\tLoader\n", number,
                            100 + number, unit.serial.c_str()),
                    ++number;
        }
        if (dir != nullptr)
            ::closedir(dir);
        return 0;
    }
    Unit unit;
    const std::string serial = Option(argc, argv, "--serial-number");
    if (serial.empty() || !Describe(folder + "/" + serial + Wire::kSocketSuffix, unit) || unit.mode != Wire::kLoader)
    {
        std::printf("The device does not support this operation!\n");
        return 1;
    }
    std::string message;
    if (command == "rd" || command == "rfi")
    {
        const int32_t status = Request(unit, command, "", true, {}, message);
        std::printf("%s\n", message.c_str());
        return status == 0 ? 0 : 1;
    }
    // wl OFFSET FILE, wlx PARTITION FILE, gpt FILE
    const bool gpt = command == "gpt";
    if (rest.size() < (gpt ? 1u : 2u))
        return 1;
    const std::string argument = gpt ? "table" : rest[0];
    std::ifstream in(gpt ? rest[0] : rest[1], std::ios::binary);
    if (!in)
    {
        std::printf("Failed to open file\n");
        return 1;
    }
    const std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t piece = 256u << 10;
    size_t sent = 0;
    do
    {
        const size_t n = std::min(piece, content.size() - sent);
        const std::vector<uint8_t> part(content.begin() + static_cast<std::ptrdiff_t>(sent),
                                        content.begin() + static_cast<std::ptrdiff_t>(sent + n));
        sent += n;
        if (Request(unit, command, argument, sent == content.size(), part, message) != 0)
        {
            std::printf("Write failed: %s\n", message.c_str());
            return 1;
        }
        std::printf("Write LBA from file (%d%%)\n",
                    content.empty() ? 100 : static_cast<int>(sent * 100 / content.size()));
        std::fflush(stdout);
    } while (sent < content.size());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (const char* file = std::getenv("QV_RKTOOL_SIM_ARGS"))
    {
        std::ofstream out(file, std::ios::app);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << "\n";
        out << "--\n";
    }
    std::string command;
    for (int i = 1; i < argc && command.empty(); ++i)
        if (std::string(argv[i]).rfind("--", 0) != 0)
            command = argv[i];
    std::vector<std::string> rest;
    bool afterCommand = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a.rfind("--", 0) == 0)
            continue;
        if (afterCommand)
            rest.push_back(a);
        else if (a == command)
            afterCommand = true;
    }
    const char* folder = std::getenv(Wire::kFolderVariable);
    if (folder != nullptr && *folder != '\0' && std::getenv("QV_RKTOOL_SIM_HANG") == nullptr &&
        !(command == "ld" && std::getenv("QV_RKTOOL_SIM_DEVICES") != nullptr))
        return OnVirtualUnits(folder, command, rest, argc, argv);
    if (std::getenv("QV_RKTOOL_SIM_HANG") != nullptr)
    {
        std::printf("Start to run (5%%)\n");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (command == "ld")
    {
        if (const char* devices = std::getenv("QV_RKTOOL_SIM_DEVICES"))
            std::printf("List of rockusb connected\n%s\n", devices);
    }
    else if (command == "rd")
        std::printf("Reset Device OK.\n");
    else
        for (int n = 10; n <= 100; n += 10)
        {
            std::printf("Write LBA from file (%d%%)\n", n);
            std::fflush(stdout);
        }
    const char* exitCode = std::getenv("QV_RKTOOL_SIM_EXIT");
    return exitCode != nullptr ? std::atoi(exitCode) : 0;
}
