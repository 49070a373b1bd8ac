#pragma once
// The simulated hardware unit: listens for the device-protocol link on
// 127.0.0.1, speaks frames as the unit side (role 1: sends keepalive
// requests, records what it receives and hands frames to its services),
// answers mDNS queries for its service (PTR, SRV, TXT "SerialNumber", A) and
// obeys a line-based control socket that tests use to script faults.
//
// Extension points for later work:
//  - RegisterService: a service sees every received frame with payload and
//    may answer through the link (the unit's protocol services).
//  - RegisterCommand: a control command name with its handler (the unit's
//    storage, USB side and service controls).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cobwire/Buffer.h"

namespace Korvane::UnitSim {

struct UnitConfig
{
    uint32_t productId = 0x0061;
    std::string serialNumber = "SIM0001";
    std::string storageFolder;
    uint16_t linkPort = 0;    // 0: any
    uint16_t controlPort = 0; // 0: any
    uint16_t mdnsPort = 0;    // unicast responder on 127.0.0.1; 0: any
    std::string serviceName = "_zorvik61-companion._tcp.local";
    std::string instanceName; // empty: "Quirvel-" + serial number
    uint32_t ttlSeconds = 120;
    uint32_t keepalivePeriodMs = 1000;
    uint32_t maxPayload = 4091;
    // bcdDevice of the USB device descriptor: the firmware version it reports.
    uint16_t bcdDevice = 0;
    // Also answer on the mDNS group (224.0.0.251:5353) joined on this
    // interface address; empty: unicast responder only.
    std::string multicastInterface;
};

// What a service uses to answer.
class IUnitLink
{
public:
    virtual ~IUnitLink() = default;
    // Sends one frame (header written here, flags as given). False when no
    // peer is attached or the write failed.
    virtual bool SendFrame(Cobwire::Buffer& frame, uint8_t flags = 0) = 0;
    // The largest payload the peer takes in one frame, as far as the link
    // has learnt it (no limit when it has not).
    virtual uint32_t PeerMaxPayload() const { return UINT32_MAX; }
};

class IUnitService
{
public:
    virtual ~IUnitService() = default;
    // Called on the link's reader thread for each received frame with
    // payload; true when the service took the frame.
    virtual bool OnFrame(const Cobwire::Buffer& frame, IUnitLink& link) = 0;
};

class UnitSimulator : public IUnitLink
{
public:
    // Handler of a control command: arguments after the name; returns the
    // reply lines without the final "OK"/"ERR" line; throws
    // std::invalid_argument for an error reply.
    using CommandHandler = std::function<std::vector<std::string>(const std::vector<std::string>& args)>;

    explicit UnitSimulator(UnitConfig config);
    ~UnitSimulator() override;
    UnitSimulator(const UnitSimulator&) = delete;
    UnitSimulator& operator=(const UnitSimulator&) = delete;

    // Opens the sockets and starts the threads; throws std::runtime_error.
    void Start();
    // Blocks until "exit" was commanded or RequestExit was called.
    void WaitForExit();
    void RequestExit();

    uint16_t GetLinkPort() const { return mLinkPort; }
    uint16_t GetControlPort() const { return mControlPort; }
    uint16_t GetMdnsPort() const { return mMdnsPort; }
    uint32_t GetBootCount() const { return mBootCount; }

    void RegisterService(std::shared_ptr<IUnitService> service);
    // Hands a frame with payload that arrived over another link (USB) to the
    // services; they answer through that link.
    bool DeliverToServices(const Cobwire::Buffer& frame, IUnitLink& link);
    void RegisterCommand(const std::string& name, CommandHandler handler);
    // Registers several commands served by one control function (name,
    // arguments); any error it throws is answered as a bad request.
    using NamedCommandHandler =
        std::function<std::vector<std::string>(const std::string& name, const std::vector<std::string>& args)>;
    void RegisterCommands(const std::vector<std::string>& names, const NamedCommandHandler& control);
    // Runs one control line and returns the reply lines (last one "OK ..." or
    // "ERR ...").
    std::vector<std::string> Execute(const std::string& line);

    bool SendFrame(Cobwire::Buffer& frame, uint8_t flags = 0) override;

private:
    struct ReceivedFrame
    {
        int64_t msSinceKeepaliveRequest = -1;
        std::vector<uint8_t> bytes;
    };

    void AcceptLoop();
    void ReaderLoop(int socket);
    void KeepaliveLoop();
    void ControlLoop();
    void MdnsLoop();
    void AnswerQuery(int socket, const uint8_t* data, size_t size, const void* sender, unsigned senderLength);
    bool WriteRaw(const std::vector<uint8_t>& bytes);
    bool WriteRawPieces(const std::vector<uint8_t>& bytes, size_t split, uint32_t gapMs);
    void DropLink();
    bool IsStalled() const;
    void RegisterBuiltinCommands();
    void LoadStorage();
    std::string Instance() const;

    UnitConfig mConfig;
    uint16_t mLinkPort = 0;
    uint16_t mControlPort = 0;
    uint16_t mMdnsPort = 0;
    uint32_t mBootCount = 0;

    int mListenSocket = -1;
    int mControlSocket = -1;
    int mMdnsSocket = -1;
    int mMulticastSocket = -1;

    std::mutex mLinkMutex; // guards mPeer and writes to it
    int mPeer = -1;
    std::atomic<bool> mKeepaliveOn{true};
    std::atomic<uint32_t> mKeepalivePeriodMs;
    std::atomic<int64_t> mStallUntilNs{0};
    std::atomic<int64_t> mLastKeepaliveRequestNs{0};

    std::mutex mAnnounceMutex;
    bool mAnnounced = true;
    uint32_t mTtl;
    uint16_t mAnnouncedPort = 0;
    std::map<std::string, std::string> mTxt;

    std::mutex mFramesMutex;
    std::deque<ReceivedFrame> mFrames;
    uint64_t mFrameCount = 0;

    std::mutex mServicesMutex;
    std::vector<std::shared_ptr<IUnitService>> mServices;
    std::mutex mCommandsMutex;
    std::map<std::string, CommandHandler> mCommands;

    std::atomic<bool> mRunning{false};
    std::mutex mExitMutex;
    std::condition_variable mExitCondition;
    bool mExitRequested = false;
    std::vector<std::thread> mThreads;
    std::mutex mReadersMutex;
    std::vector<std::thread> mReaders;
};

} // namespace Korvane::UnitSim
