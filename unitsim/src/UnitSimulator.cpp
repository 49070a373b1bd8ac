#include "unitsim/UnitSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "cobwire/Frame.h"
#include "networktools/mdns/MDNSMessages.h"
#include "platform/MulticastMembership.h"
#include "unitsim/MDNSAnswerWriter.h"

namespace Korvane::UnitSim {

namespace {
constexpr size_t kFrameLogLimit = 512;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i > 0)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

int OpenBound(int type, const std::string& address, uint16_t port, bool reuse)
{
    const int s = ::socket(AF_INET, type, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    if (reuse)
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    {
        ::close(s);
        return -1;
    }
    return s;
}

uint16_t LocalPort(int s)
{
    sockaddr_in at{};
    socklen_t length = sizeof at;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return 0;
    return ntohs(at.sin_port);
}

// Waits up to timeoutMs for the socket to become readable.
bool WaitReadable(int s, int timeoutMs)
{
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

bool SendAll(int s, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::send(s, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

uint32_t ParseNumber(const std::vector<std::string>& args, size_t index, uint32_t fallback)
{
    if (index >= args.size())
        return fallback;
    try
    {
        return static_cast<uint32_t>(std::stoul(args[index], nullptr, 0));
    }
    catch (...)
    {
        throw std::invalid_argument("bad number '" + args[index] + "'");
    }
}

std::vector<uint8_t> RawFrame(uint8_t control, uint32_t length, uint8_t flags)
{
    return {control, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>((length >> 8) & 0xFF),
            static_cast<uint8_t>((length >> 16) & 0xFF), flags};
}
} // namespace

UnitSimulator::UnitSimulator(UnitConfig config)
    : mConfig(std::move(config)), mKeepalivePeriodMs(mConfig.keepalivePeriodMs), mTtl(mConfig.ttlSeconds)
{
    mTxt["SerialNumber"] = mConfig.serialNumber;
    mTxt["ProductId"] = std::to_string(mConfig.productId);
    RegisterBuiltinCommands();
}

UnitSimulator::~UnitSimulator()
{
    RequestExit();
    mRunning.store(false);
    DropLink();
    for (auto& t : mThreads)
        if (t.joinable())
            t.join();
    {
        std::lock_guard<std::mutex> lock(mReadersMutex);
        for (auto& t : mReaders)
            if (t.joinable())
                t.join();
    }
    for (int s : {mListenSocket, mControlSocket, mMdnsSocket, mMulticastSocket})
        if (s >= 0)
            ::close(s);
}

std::string UnitSimulator::Instance() const
{
    return mConfig.instanceName.empty() ? "Quirvel-" + mConfig.serialNumber : mConfig.instanceName;
}

void UnitSimulator::LoadStorage()
{
    if (mConfig.storageFolder.empty())
        return;
    namespace fs = std::filesystem;
    fs::create_directories(mConfig.storageFolder);
    const fs::path counter = fs::path(mConfig.storageFolder) / "boot_count";
    uint32_t count = 0;
    {
        std::ifstream in(counter);
        in >> count;
    }
    mBootCount = count + 1;
    std::ofstream out(counter, std::ios::trunc);
    out << mBootCount << "\n";
}

void UnitSimulator::Start()
{
    LoadStorage();
    mListenSocket = OpenBound(SOCK_STREAM, "127.0.0.1", mConfig.linkPort, true);
    if (mListenSocket < 0 || ::listen(mListenSocket, 4) != 0)
        throw std::runtime_error("cannot listen on link port " + std::to_string(mConfig.linkPort));
    mLinkPort = LocalPort(mListenSocket);
    mControlSocket = OpenBound(SOCK_STREAM, "127.0.0.1", mConfig.controlPort, true);
    if (mControlSocket < 0 || ::listen(mControlSocket, 4) != 0)
        throw std::runtime_error("cannot listen on control port");
    mControlPort = LocalPort(mControlSocket);
    mMdnsSocket = OpenBound(SOCK_DGRAM, "127.0.0.1", mConfig.mdnsPort, true);
    if (mMdnsSocket < 0)
        throw std::runtime_error("cannot bind the mDNS responder");
    mMdnsPort = LocalPort(mMdnsSocket);
    if (!mConfig.multicastInterface.empty())
    {
        mMulticastSocket = OpenBound(SOCK_DGRAM, "0.0.0.0", net::kMDNSPort, true);
        if (mMulticastSocket < 0 ||
            !Platform::JoinMulticastGroupV4(mMulticastSocket, "224.0.0.251", mConfig.multicastInterface))
            throw std::runtime_error("cannot join the mDNS group on " + mConfig.multicastInterface);
    }
    {
        std::lock_guard<std::mutex> lock(mAnnounceMutex);
        mAnnouncedPort = mLinkPort;
    }
    mRunning.store(true);
    mThreads.emplace_back([this] { AcceptLoop(); });
    mThreads.emplace_back([this] { KeepaliveLoop(); });
    mThreads.emplace_back([this] { ControlLoop(); });
    mThreads.emplace_back([this] { MdnsLoop(); });
}

void UnitSimulator::WaitForExit()
{
    std::unique_lock<std::mutex> lock(mExitMutex);
    mExitCondition.wait(lock, [this] { return mExitRequested; });
}

void UnitSimulator::RequestExit()
{
    {
        std::lock_guard<std::mutex> lock(mExitMutex);
        mExitRequested = true;
    }
    mExitCondition.notify_all();
}

void UnitSimulator::RegisterService(std::shared_ptr<IUnitService> service)
{
    std::lock_guard<std::mutex> lock(mServicesMutex);
    mServices.push_back(std::move(service));
}

void UnitSimulator::RegisterCommand(const std::string& name, CommandHandler handler)
{
    std::lock_guard<std::mutex> lock(mCommandsMutex);
    mCommands[name] = std::move(handler);
}

void UnitSimulator::RegisterCommands(const std::vector<std::string>& names, const NamedCommandHandler& control)
{
    for (const std::string& name : names)
    {
        RegisterCommand(name, [control, name](const std::vector<std::string>& args) {
            try
            {
                return control(name, args);
            }
            catch (const std::invalid_argument&)
            {
                throw;
            }
            catch (const std::exception& e)
            {
                throw std::invalid_argument(e.what());
            }
        });
    }
}

bool UnitSimulator::IsStalled() const { return NowNs() < mStallUntilNs.load(); }

// ---------------- link ----------------

void UnitSimulator::AcceptLoop()
{
    while (mRunning.load())
    {
        if (!WaitReadable(mListenSocket, 100))
            continue;
        const int peer = ::accept(mListenSocket, nullptr, nullptr);
        if (peer < 0)
            continue;
        const int on = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        {
            std::lock_guard<std::mutex> lock(mLinkMutex);
            if (mPeer >= 0)
                ::shutdown(mPeer, SHUT_RDWR); // a new host replaces the old one
            mPeer = peer;
        }
        // Greeting: a keepalive request, so that the host sees life at once.
        mLastKeepaliveRequestNs.store(NowNs());
        WriteRaw(RawFrame(Cobwire::MakeControlByte(Cobwire::kPacketTypeRaw, false), 0, 0x80));
        std::lock_guard<std::mutex> lock(mReadersMutex);
        mReaders.emplace_back([this, peer] { ReaderLoop(peer); });
    }
}

void UnitSimulator::ReaderLoop(int socket)
{
    std::vector<uint8_t> frame;
    auto readExact = [&](uint8_t* into, size_t size) {
        size_t got = 0;
        while (got < size && mRunning.load())
        {
            if (IsStalled())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (!WaitReadable(socket, 100))
                continue;
            const ssize_t n = ::recv(socket, into + got, size - got, 0);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return got == size;
    };
    Cobwire::Buffer buffer(Cobwire::kFrameHeaderSize, mConfig.maxPayload);
    while (mRunning.load())
    {
        uint8_t header[Cobwire::kFrameHeaderSize];
        if (!readExact(header, sizeof header))
            break;
        const auto parsed = Cobwire::ReadFrameHeader(header);
        if (parsed.length > mConfig.maxPayload)
            break; // a host that announces too much is dropped
        frame.assign(header, header + sizeof header);
        frame.resize(sizeof header + parsed.length);
        if (parsed.length > 0 && !readExact(frame.data() + sizeof header, parsed.length))
            break;
        {
            std::lock_guard<std::mutex> lock(mFramesMutex);
            const int64_t request = mLastKeepaliveRequestNs.load();
            mFrames.push_back(ReceivedFrame{request > 0 ? (NowNs() - request) / 1000000 : -1, frame});
            if (mFrames.size() > kFrameLogLimit)
                mFrames.pop_front();
            ++mFrameCount;
        }
        if (parsed.length > 0 && Cobwire::ReadFrame(frame.data(), frame.size(), buffer).IsOk())
            DeliverToServices(buffer, *this);
    }
    std::lock_guard<std::mutex> lock(mLinkMutex);
    if (mPeer == socket)
        mPeer = -1;
    ::close(socket);
}

void UnitSimulator::KeepaliveLoop()
{
    int64_t next = NowNs();
    while (mRunning.load())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint32_t period = mKeepalivePeriodMs.load();
        if (!mKeepaliveOn.load() || period == 0 || IsStalled())
        {
            next = NowNs() + int64_t{period} * 1000000;
            continue;
        }
        if (NowNs() < next)
            continue;
        next = NowNs() + int64_t{period} * 1000000;
        mLastKeepaliveRequestNs.store(NowNs());
        WriteRaw(RawFrame(Cobwire::MakeControlByte(Cobwire::kPacketTypeRaw, false), 0, 0x80));
    }
}

bool UnitSimulator::WriteRaw(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(mLinkMutex);
    return mPeer >= 0 && SendAll(mPeer, bytes.data(), bytes.size());
}

bool UnitSimulator::WriteRawPieces(const std::vector<uint8_t>& bytes, size_t split, uint32_t gapMs)
{
    // The link stays locked across the gap, so that no keepalive request
    // lands between the two pieces.
    std::lock_guard<std::mutex> lock(mLinkMutex);
    if (mPeer < 0)
        return false;
    split = std::min(split, bytes.size());
    if (!SendAll(mPeer, bytes.data(), split))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    return SendAll(mPeer, bytes.data() + split, bytes.size() - split);
}

bool UnitSimulator::DeliverToServices(const Cobwire::Buffer& frame, IUnitLink& link)
{
    std::vector<std::shared_ptr<IUnitService>> services;
    {
        std::lock_guard<std::mutex> lock(mServicesMutex);
        services = mServices;
    }
    for (auto& service : services)
        if (service->OnFrame(frame, link))
            return true;
    return false;
}

bool UnitSimulator::SendFrame(Cobwire::Buffer& frame, uint8_t flags)
{
    const uint32_t n = Cobwire::WriteFrame(frame, flags);
    if (n == 0)
        return false;
    return WriteRaw(std::vector<uint8_t>(frame.Data(), frame.Data() + n));
}

void UnitSimulator::DropLink()
{
    std::lock_guard<std::mutex> lock(mLinkMutex);
    if (mPeer >= 0)
        ::shutdown(mPeer, SHUT_RDWR);
}

// ---------------- mDNS ----------------

void UnitSimulator::MdnsLoop()
{
    uint8_t datagram[2048];
    while (mRunning.load())
    {
        pollfd fds[2] = {{mMdnsSocket, POLLIN, 0}, {mMulticastSocket, POLLIN, 0}};
        const nfds_t count = mMulticastSocket >= 0 ? 2 : 1;
        if (::poll(fds, count, 100) <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i)
        {
            if ((fds[i].revents & POLLIN) == 0)
                continue;
            sockaddr_storage sender{};
            socklen_t length = sizeof sender;
            const ssize_t n = ::recvfrom(fds[i].fd, datagram, sizeof datagram, 0,
                                         reinterpret_cast<sockaddr*>(&sender), &length);
            if (n > 0)
                AnswerQuery(fds[i].fd, datagram, static_cast<size_t>(n), &sender, length);
        }
    }
}

void UnitSimulator::AnswerQuery(int socket, const uint8_t* data, size_t size, const void* sender, unsigned senderLength)
{
    uint16_t id = 0;
    std::vector<MDNSQueryQuestion> questions;
    if (!ParseMDNSQuery(data, size, id, questions))
        return;
    std::lock_guard<std::mutex> lock(mAnnounceMutex);
    if (!mAnnounced)
        return;
    const std::string service = mConfig.serviceName + ".";
    const std::string instance = Instance() + "." + mConfig.serviceName + ".";
    const std::string host = Instance() + ".local.";
    bool wanted = false;
    for (const auto& q : questions)
        if ((q.type == net::kMDNSTypePTR && q.name == service) || q.name == instance)
            wanted = true;
    if (!wanted)
        return;
    std::vector<std::string> txt;
    for (const auto& [key, value] : mTxt)
        txt.push_back(key + "=" + value);
    MDNSAnswerWriter writer(id);
    writer.AddPtr(1, service, mTtl, instance);
    writer.AddSrv(3, instance, mTtl, mAnnouncedPort, host);
    writer.AddTxt(3, instance, mTtl, txt);
    writer.AddA(3, host, mTtl, "127.0.0.1");
    const auto reply = writer.Finish();
    ::sendto(socket, reply.data(), reply.size(), 0, static_cast<const sockaddr*>(sender), senderLength);
}

// ---------------- control ----------------

void UnitSimulator::ControlLoop()
{
    while (mRunning.load())
    {
        if (!WaitReadable(mControlSocket, 100))
            continue;
        const int client = ::accept(mControlSocket, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string pending;
        char chunk[512];
        bool open = true;
        while (open && mRunning.load())
        {
            if (!WaitReadable(client, 100))
                continue;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            pending.append(chunk, static_cast<size_t>(n));
            if (pending.size() > 65536)
                break; // a control line is short
            size_t eol;
            while ((eol = pending.find('\n')) != std::string::npos)
            {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                std::string reply;
                for (const auto& l : Execute(line))
                    reply += l + "\n";
                if (!SendAll(client, reinterpret_cast<const uint8_t*>(reply.data()), reply.size()))
                    open = false;
            }
        }
        ::close(client);
    }
}

std::vector<std::string> UnitSimulator::Execute(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return {"ERR empty command"};
    CommandHandler handler;
    {
        std::lock_guard<std::mutex> lock(mCommandsMutex);
        auto it = mCommands.find(words[0]);
        if (it == mCommands.end())
            return {"ERR unknown command '" + words[0] + "'"};
        handler = it->second;
    }
    try
    {
        auto reply = handler(std::vector<std::string>(words.begin() + 1, words.end()));
        reply.push_back("OK");
        return reply;
    }
    catch (const std::exception& e)
    {
        return {std::string("ERR ") + e.what()};
    }
}

void UnitSimulator::RegisterBuiltinCommands()
{
    using Args = std::vector<std::string>;
    using Lines = std::vector<std::string>;
    auto requireLink = [this](bool written) {
        if (!written)
            throw std::invalid_argument("no host attached");
        return Lines{};
    };
    const uint8_t proto = Cobwire::MakeControlByte(Cobwire::kPacketTypeProtobuf, false);

    RegisterCommand("status", [this](const Args&) {
        bool attached;
        {
            std::lock_guard<std::mutex> lock(mLinkMutex);
            attached = mPeer >= 0;
        }
        return Lines{"boot " + std::to_string(mBootCount), "attached " + std::to_string(attached ? 1 : 0),
                     "serial " + mConfig.serialNumber, "product " + std::to_string(mConfig.productId),
                     "port " + std::to_string(mLinkPort)};
    });
    RegisterCommand("exit", [this](const Args&) {
        RequestExit();
        return Lines{};
    });
    RegisterCommand("drop", [this](const Args&) {
        DropLink();
        return Lines{};
    });
    RegisterCommand("stall", [this](const Args& a) {
        mStallUntilNs.store(NowNs() + int64_t{ParseNumber(a, 0, 1000)} * 1000000);
        return Lines{};
    });
    RegisterCommand("keepalive", [this](const Args& a) {
        if (a.empty())
            throw std::invalid_argument("keepalive on|off|now|period <ms>");
        if (a[0] == "on")
            mKeepaliveOn.store(true);
        else if (a[0] == "off")
            mKeepaliveOn.store(false);
        else if (a[0] == "period")
            mKeepalivePeriodMs.store(ParseNumber(a, 1, 1000));
        else if (a[0] == "now")
        {
            mLastKeepaliveRequestNs.store(NowNs());
            if (!WriteRaw(RawFrame(Cobwire::MakeControlByte(Cobwire::kPacketTypeRaw, false), 0, 0x80)))
                throw std::invalid_argument("no host attached");
        }
        else
            throw std::invalid_argument("keepalive on|off|now|period <ms>");
        return Lines{};
    });
    // send-frame <payload length> [flags] [split offset] [gap ms]: a type-0
    // frame whose payload bytes are 0, 1, 2, ... (mod 256).
    RegisterCommand("send-frame", [this, requireLink, proto](const Args& a) {
        const uint32_t length = ParseNumber(a, 0, 16);
        if (length > mConfig.maxPayload)
            throw std::invalid_argument("payload above the unit's maximum");
        auto bytes = RawFrame(proto, length, static_cast<uint8_t>(ParseNumber(a, 1, 0)));
        for (uint32_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<uint8_t>(i & 0xFF));
        if (a.size() > 2)
            return requireLink(WriteRawPieces(bytes, ParseNumber(a, 2, 0), ParseNumber(a, 3, 0)));
        return requireLink(WriteRaw(bytes));
    });
    RegisterCommand("bad-version", [this, requireLink](const Args& a) {
        const auto version = static_cast<uint8_t>(ParseNumber(a, 0, 2) & 0x0F);
        return requireLink(WriteRaw(RawFrame(static_cast<uint8_t>(version << 4), 0, 0)));
    });
    RegisterCommand("oversize", [this, requireLink, proto](const Args& a) {
        return requireLink(WriteRaw(RawFrame(proto, ParseNumber(a, 0, mConfig.maxPayload + 1), 0)));
    });
    RegisterCommand("signal-flag", [this, requireLink](const Args&) {
        auto bytes = RawFrame(Cobwire::MakeControlByte(Cobwire::kPacketTypeProtobuf, true), 2, 0);
        bytes.push_back(0x08);
        bytes.push_back(Cobwire::MakeTrailerByte(7, 7, true, false));
        return requireLink(WriteRaw(bytes));
    });
    RegisterCommand("garbage", [this, requireLink](const Args& a) {
        std::vector<uint8_t> bytes(ParseNumber(a, 0, 64));
        std::mt19937 random(ParseNumber(a, 1, 1));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random());
        // garbage, not a frame: the first byte never reads as version 1
        if (!bytes.empty() && (bytes[0] >> 4) == Cobwire::kFrameVersion)
            bytes[0] ^= 0x30;
        return requireLink(WriteRaw(bytes));
    });
    // partial-frame <announced length> <bytes sent>: a header and then only
    // part of its payload, and nothing more.
    RegisterCommand("partial-frame", [this, requireLink, proto](const Args& a) {
        const uint32_t length = ParseNumber(a, 0, 100);
        const uint32_t sent = std::min(ParseNumber(a, 1, 10), length);
        auto bytes = RawFrame(proto, length, 0);
        bytes.resize(bytes.size() + sent, 0x55);
        return requireLink(WriteRaw(bytes));
    });
    RegisterCommand("raw", [this, requireLink](const Args& a) {
        std::vector<uint8_t> bytes;
        for (const auto& h : a)
            bytes.push_back(static_cast<uint8_t>(std::stoul(h, nullptr, 16)));
        return requireLink(WriteRaw(bytes));
    });
    RegisterCommand("frames", [this](const Args&) {
        std::lock_guard<std::mutex> lock(mFramesMutex);
        Lines out;
        for (const auto& f : mFrames)
            out.push_back("FRAME " + std::to_string(f.msSinceKeepaliveRequest) + " " + Hex(f.bytes));
        return out;
    });
    RegisterCommand("clear-frames", [this](const Args&) {
        std::lock_guard<std::mutex> lock(mFramesMutex);
        mFrames.clear();
        return Lines{};
    });
    RegisterCommand("announce", [this](const Args& a) {
        std::lock_guard<std::mutex> lock(mAnnounceMutex);
        if (a.empty() || (a[0] != "on" && a[0] != "off"))
            throw std::invalid_argument("announce on|off");
        mAnnounced = a[0] == "on";
        return Lines{};
    });
    RegisterCommand("ttl", [this](const Args& a) {
        std::lock_guard<std::mutex> lock(mAnnounceMutex);
        mTtl = ParseNumber(a, 0, 120);
        return Lines{};
    });
    RegisterCommand("txt", [this](const Args& a) {
        if (a.size() != 2 || a[0].find('=') != std::string::npos)
            throw std::invalid_argument("txt <key> <value>");
        std::lock_guard<std::mutex> lock(mAnnounceMutex);
        mTxt[a[0]] = a[1];
        return Lines{};
    });
    RegisterCommand("announce-port", [this](const Args& a) {
        std::lock_guard<std::mutex> lock(mAnnounceMutex);
        mAnnouncedPort = static_cast<uint16_t>(ParseNumber(a, 0, mLinkPort));
        return Lines{};
    });
}

} // namespace Korvane::UnitSim
