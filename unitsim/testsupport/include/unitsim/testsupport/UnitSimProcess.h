#pragma once
// Test fixture of the simulated unit: starts quirvel_unitsim as a child
// process, reads the ports it got, sends it control commands, restarts it on
// the same storage (and link port) and stops or kills it. Every wait is
// bounded.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::UnitSim::Testing {

class UnitSimProcess
{
public:
    struct Options
    {
        std::string serialNumber = "SIM0001";
        uint32_t productId = 0x0061;
        std::string storageFolder; // empty: a fresh folder under the temp dir
        uint16_t linkPort = 0;
        uint32_t keepaliveMs = 1000;
        uint32_t ttlSeconds = 120;
        uint32_t maxPayload = 4091;
        std::vector<std::string> extraArguments;
    };

    UnitSimProcess();
    explicit UnitSimProcess(Options options);
    ~UnitSimProcess();
    UnitSimProcess(const UnitSimProcess&) = delete;
    UnitSimProcess& operator=(const UnitSimProcess&) = delete;

    // Starts the program and waits (at most 30 s) for its ports.
    bool Start();
    // "exit", then at most 5 s for the process to end; killed otherwise.
    bool Stop();
    // Ends the process at once, as a crash would: nothing it made is removed
    // (its USB socket file stays behind, for one).
    void Kill();
    // Stop, then start again on the same storage folder and link port.
    bool Restart();
    bool IsRunning() const { return mPid > 0; }

    // One control line; the reply lines, the last "OK" or "ERR ...". Empty
    // when the unit could not be reached.
    std::vector<std::string> Command(const std::string& line) const;
    // True when the reply ended with "OK".
    bool CommandOk(const std::string& line) const;
    // Lines of the "frames" command: the received frames as bytes, each with
    // the ms between the unit's last keepalive request and its arrival.
    struct Frame
    {
        int64_t msSinceKeepaliveRequest = -1;
        std::vector<uint8_t> bytes;
    };
    std::vector<Frame> ReceivedFrames() const;

    uint16_t LinkPort() const { return mLinkPort; }
    uint16_t ControlPort() const { return mControlPort; }
    uint16_t MdnsPort() const { return mMdnsPort; }
    uint32_t BootCount() const { return mBootCount; }
    const Options& GetOptions() const { return mOptions; }

    static std::string ExecutablePath();

private:
    // The process has ended (and was waited for): drops its id and output.
    void Forget();

    Options mOptions;
    pid_t mPid = -1;
    int mOutput = -1;
    uint16_t mLinkPort = 0;
    uint16_t mControlPort = 0;
    uint16_t mMdnsPort = 0;
    uint32_t mBootCount = 0;
    bool mOwnsStorage = false;
};

} // namespace Korvane::UnitSim::Testing
