// Stands in for the processor vendor's flashing tool in the tests. It writes
// its arguments, one a line, to the file named by QV_RKTOOL_SIM_ARGS (when
// set) and answers as the tool does:
//   ld   prints the device lines of QV_RKTOOL_SIM_DEVICES;
//   rd   prints "Reset Device OK.";
//   wl, wlx, gpt, rfi print progress "(N%)" lines up to 100 %.
// QV_RKTOOL_SIM_HANG=1 prints one progress line and then never ends;
// QV_RKTOOL_SIM_EXIT=<n> ends with that exit code.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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
