/*
 * Starts the simulator program as a child process, learns its ports from the lines it prints, and
 * drives it with text commands over a loopback TCP socket. Start fills in the process id, the
 * output pipe and the ports that the other methods rely on. Stop asks for an orderly exit and
 * falls back to Kill; both end in Forget, after which Start can launch a new process. Restart
 * keeps the link port and the storage folder.
 */
#include "unitsim/testsupport/UnitSimProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace Korvane::UnitSim::Testing {

namespace {
std::atomic<int> gFolderCounter{0};

// Reads one line from fd within the deadline.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline)
{
    line.clear();
    for (;;)
    {
        // The deadline covers the whole line, not each byte, so a slow writer cannot stretch it. A
        // remainder below one millisecond rounds down to 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char c;
        // Taken one byte at a time so that nothing after the newline is consumed; there is no
        // buffer to carry it to the next call. End of file reads 0 bytes and fails the call.
        if (::read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
        if (line.size() > 4096)
            return false;
    }
}

// Polls every 10 ms and also reaps the child, so no zombie stays behind. False means it was still
// running at the limit.
bool WaitExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // An error from waitpid, such as no such child, also counts as ended: there is nothing
        // left to wait for.
        if (r == pid || r < 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

std::string UnitSimProcess::ExecutablePath()
{
    if (const char* env = std::getenv("QV_UNITSIM"))
        return env;
#ifdef QV_UNITSIM_EXECUTABLE
    return QV_UNITSIM_EXECUTABLE;
#else
    return "quirvel_unitsim";
#endif
}

UnitSimProcess::UnitSimProcess() : UnitSimProcess(Options{}) {}

UnitSimProcess::UnitSimProcess(Options options) : mOptions(std::move(options))
{
    if (mOptions.storageFolder.empty())
    {
        // The process id separates test programs running side by side, the counter separates
        // instances within one: process 4321 gets quirvel_unitsim_4321_0, then
        // quirvel_unitsim_4321_1.
        mOptions.storageFolder = (std::filesystem::temp_directory_path() /
                                  ("quirvel_unitsim_" + std::to_string(::getpid()) + "_" +
                                   std::to_string(gFolderCounter.fetch_add(1))))
                                     .string();
        mOwnsStorage = true;
    }
}

UnitSimProcess::~UnitSimProcess()
{
    // The process has to end before its folder is deleted, or it could still be writing there. A
    // folder given by the caller is left in place.
    Stop();
    if (mOwnsStorage)
    {
        std::error_code ignored;
        std::filesystem::remove_all(mOptions.storageFolder, ignored);
    }
}

bool UnitSimProcess::Start()
{
    if (mPid > 0)
        return true;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    std::vector<std::string> args = {ExecutablePath(),
                                     "--serial", mOptions.serialNumber,
                                     "--product-id", std::to_string(mOptions.productId),
                                     "--storage", mOptions.storageFolder,
                                     "--port", std::to_string(mOptions.linkPort),
                                     "--keepalive-ms", std::to_string(mOptions.keepaliveMs),
                                     "--ttl", std::to_string(mOptions.ttlSeconds),
                                     "--max-payload", std::to_string(mOptions.maxPayload)};
    args.insert(args.end(), mOptions.extraArguments.begin(), mOptions.extraArguments.end());
    // These pointers refer to the strings in args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // After this the parent closes its own write end as well. If it kept it, ReadLine would see no
    // end of file when the child dies early and would wait out the full deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0)
    {
        ::close(pipeFds[0]);
        return false;
    }
    mPid = pid;
    mOutput = pipeFds[0];
    // A loaded machine can take seconds to start the program: the wait ends
    // as soon as it reports its ports.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string line;
    // Each line is a key and an optional number: "PORT 5000" sets mLinkPort to 5000. Unknown keys
    // are skipped, and only READY counts as success. FAILED, end of file or the deadline lead to
    // the Stop below.
    while (ReadLine(mOutput, line, deadline))
    {
        std::istringstream in(line);
        std::string key;
        unsigned long value = 0;
        in >> key >> value;
        if (key == "PORT")
            mLinkPort = static_cast<uint16_t>(value);
        else if (key == "CONTROL")
            mControlPort = static_cast<uint16_t>(value);
        else if (key == "MDNS")
            mMdnsPort = static_cast<uint16_t>(value);
        else if (key == "BOOT")
            mBootCount = static_cast<uint32_t>(value);
        else if (key == "READY")
            return true;
        else if (key == "FAILED")
            break;
    }
    Stop();
    return false;
}

// True when nothing was running or the process ended within 5 seconds of the exit command; false
// when it had to be killed.
bool UnitSimProcess::Stop()
{
    if (mPid <= 0)
        return true;
    Command("exit");
    if (!WaitExit(mPid, std::chrono::seconds(5)))
    {
        Kill();
        return false;
    }
    Forget();
    return true;
}

void UnitSimProcess::Kill()
{
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGKILL);
    WaitExit(mPid, std::chrono::seconds(5));
    Forget();
}

void UnitSimProcess::Forget()
{
    mPid = -1;
    if (mOutput >= 0)
        ::close(mOutput);
    mOutput = -1;
}

bool UnitSimProcess::Restart()
{
    // Taken from what the last run reported, not from the options, so clients find the unit on the
    // same port again. The options keep it for later starts too.
    const uint16_t port = mLinkPort;
    Stop();
    mOptions.linkPort = port;
    // the port may still be held for a moment by the ended process
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        if (Start())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Opens a new connection for each command and returns the reply lines, including the closing "OK"
// or "ERR" line. The result is empty when connecting or sending fails; after a time-out it holds
// the lines so far, without a closing one.
std::vector<std::string> UnitSimProcess::Command(const std::string& line) const
{
    if (mControlPort == 0)
        return {};
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(mControlPort);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    std::vector<std::string> lines;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
    {
        const std::string text = line + "\n";
        if (::send(s, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()))
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            std::string reply;
            while (ReadLine(s, reply, deadline))
            {
                lines.push_back(reply);
                if (reply == "OK" || reply.rfind("ERR", 0) == 0)
                    break;
            }
        }
    }
    ::close(s);
    return lines;
}

bool UnitSimProcess::CommandOk(const std::string& line) const
{
    const auto reply = Command(line);
    return !reply.empty() && reply.back() == "OK";
}

std::vector<UnitSimProcess::Frame> UnitSimProcess::ReceivedFrames() const
{
    std::vector<Frame> frames;
    for (const auto& line : Command("frames"))
    {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key != "FRAME")
            continue;
        // "FRAME 12 0a ff" becomes 12 ms and the bytes 0x0A and 0xFF. A token that does not start
        // as a hex number makes stoul throw.
        Frame frame;
        in >> frame.msSinceKeepaliveRequest;
        for (std::string hex; in >> hex;)
            frame.bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace Korvane::UnitSim::Testing
