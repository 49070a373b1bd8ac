#include "unitsim/usb/UnitUsbSide.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <openssl/evp.h>

#include "cobwire/Frame.h"
#include "korvaneusblib/CommUsb.h"
#include "korvaneusblib/UsbTypes.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace Korvane::UnitSim {

namespace Wire = VirtualUsb;
using Cobwire::Buffer;
using Cobwire::Result;

namespace {
constexpr int32_t kNoDevice = -4;
constexpr int32_t kTimeout = -7;
constexpr int32_t kPipe = -9;

uint32_t Number(const std::vector<std::string>& args, size_t i, uint32_t fallback)
{
    if (i >= args.size())
        return fallback;
    return static_cast<uint32_t>(std::stoul(args[i], nullptr, 0));
}

constexpr const char* kStagedName = "firmware.staged";
constexpr const char* kActiveName = "firmware.bin";

bool WriteAll(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SafeSerial(const std::string& serial)
{
    if (serial.empty() || serial.size() > 64)
        return false;
    for (char c : serial)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}
} // namespace

std::optional<uint16_t> UnitUsbSide::ImageVersion(const std::vector<uint8_t>& image)
{
    constexpr size_t kHeader = 6;
    constexpr size_t kDigest = 32;
    if (image.size() < kHeader + kDigest || std::memcmp(image.data(), "QVFW", 4) != 0)
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(image.data(), image.size() - kDigest, digest, &length, EVP_sha256(), nullptr) != 1 ||
        length != kDigest || std::memcmp(digest, image.data() + image.size() - kDigest, kDigest) != 0)
        return std::nullopt;
    return static_cast<uint16_t>(image[4] | (image[5] << 8));
}

uint16_t UnitUsbSide::StartFirmware(const std::string& storageFolder, uint16_t fallback)
{
    if (storageFolder.empty())
        return fallback;
    const std::string staged = storageFolder + "/" + kStagedName;
    const std::string active = storageFolder + "/" + kActiveName;
    const std::vector<uint8_t> image = ReadAll(staged);
    if (ImageVersion(image))
        WriteAll(active, image);
    std::remove(staged.c_str());
    return ImageVersion(ReadAll(active)).value_or(fallback);
}

UnitUsbSide::UnitUsbSide(UnitSimulator& unit, const UnitConfig& config)
    : mUnit(unit),
      mConfig(config),
      mToken((uint64_t{static_cast<uint32_t>(::getpid())} << 32) ^
             static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
    const std::string folder = Wire::Folder();
    if (!folder.empty() && SafeSerial(config.serialNumber))
        mPath = folder + "/" + config.serialNumber + Wire::kSocketSuffix;
    RegisterCommands(unit);
}

UnitUsbSide::~UnitUsbSide() { Stop(); }

bool UnitUsbSide::Start()
{
    if (mPath.empty() || mRunning.load())
        return false;
    mComm = std::make_shared<Cobwire::CommUsb>(static_cast<int32_t>(mConfig.productId),
                                               std::weak_ptr<USB::BulkInterface>(), mConfig.maxPayload + 5, 8, 1000);
    mComm->SetKeepalive(30, mConfig.keepalivePeriodMs);
    mComm->SetServerCallbacks(
        [this](const uint8_t*, uint32_t, Cobwire::CommUsb::FrameFunction emptyFrame,
               Cobwire::CommUsb::FrameFunction keepaliveInsert) {
            mEmptyFrame = [emptyFrame, keepaliveInsert](Buffer& b) {
                emptyFrame(b);
                keepaliveInsert(b);
                return 0;
            };
            return Result();
        },
        [this](Buffer& buffer, int32_t timeoutMs) {
            std::unique_lock<std::mutex> lock(mMutex);
            if (!mFromHostChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [this] { return !mFromHost.empty() || !mRunning.load(); }) ||
                mFromHost.empty())
                return Result(Result::kCommunicationTimeout);
            const auto frame = std::move(mFromHost.front());
            mFromHost.pop_front();
            if (frame.size() > buffer.Capacity())
                return Result(Result::kCommunicationError);
            std::memcpy(buffer.Data(), frame.data(), frame.size());
            return Result();
        },
        [this](Buffer& buffer, int32_t) {
            QueueChunks(buffer.Data(), Cobwire::kFrameHeaderSize + buffer.GetSize());
            return Result();
        });
    if (!mComm->Open(Cobwire::IComm::kRoleServer, false, 0).IsOk())
        return false;

    sockaddr_un address{};
    ::unlink(mPath.c_str());
    if (!Wire::FillAddress(mPath, address))
        return false;
    mListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(mListen, 16) != 0)
        throw std::runtime_error("cannot listen on " + mPath);
    mRunning = true;
    mAcceptThread = std::thread([this] { AcceptLoop(); });
    mLinkThread = std::thread([this] { LinkLoop(); });
    return true;
}

void UnitUsbSide::Stop()
{
    if (!mRunning.exchange(false))
        return;
    // The socket goes first: scans of the virtual library no longer find the unit.
    ::unlink(mPath.c_str());
    ::shutdown(mListen, SHUT_RDWR);
    mInChanged.notify_all();
    mFromHostChanged.notify_all();
    if (mAcceptThread.joinable())
        mAcceptThread.join();
    ::close(mListen);
    std::map<int, std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(mConnectionsMutex);
        for (auto& [fd, thread] : mConnections)
            ::shutdown(fd, SHUT_RDWR);
        connections.swap(mConnections);
    }
    for (auto& [fd, thread] : connections)
    {
        thread.join();
        ::close(fd);
    }
    if (mLinkThread.joinable())
        mLinkThread.join();
    mComm.reset();
}

void UnitUsbSide::Restart()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mConfig.bcdDevice = StartFirmware(mConfig.storageFolder, mConfig.bcdDevice);
    mStaged = false;
    mImage.clear();
    Reenumerate(Wire::kRunTime);
}

void UnitUsbSide::EnterLoader()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLoaderPiece.clear();
    Reenumerate(Wire::kLoader);
}

std::vector<uint8_t> UnitUsbSide::LoaderRequest(const std::string& command, const std::string& argument, bool last,
                                                const uint8_t* data, size_t size)
{
    // Called with the lock held.
    auto reply = [](int32_t status, const std::string& message) {
        return Wire::Writer().I32(status).Text(message).bytes;
    };
    if (command == "rfi")
        return reply(0, "Flash Info: 8192 MB");
    if (command == "rd")
    {
        // The loader's reset: a complete staged image becomes active.
        mConfig.bcdDevice = StartFirmware(mConfig.storageFolder, mConfig.bcdDevice);
        Reenumerate(Wire::kRunTime);
        return reply(0, "Reset Device OK.");
    }
    if (command != "wl" && command != "wlx" && command != "gpt")
        return reply(1, "unknown loader command " + command);
    mLoaderPiece.insert(mLoaderPiece.end(), data, data + size);
    if (!last)
        return reply(0, "");
    std::vector<uint8_t> written = std::move(mLoaderPiece);
    mLoaderPiece.clear();
    ++mLoaderWrites;
    if (command != "gpt" && ImageVersion(written) && !mConfig.storageFolder.empty())
        WriteAll(mConfig.storageFolder + "/" + kStagedName, written);
    if (!mConfig.storageFolder.empty())
        WriteAll(mConfig.storageFolder + "/loader_" + command + "_" + argument, written);
    return reply(0, "written " + std::to_string(written.size()));
}

void UnitUsbSide::AcceptLoop()
{
    while (mRunning.load())
    {
        pollfd pfd{mListen, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(mConnectionsMutex);
        if (!mRunning.load())
        {
            ::close(fd);
            break;
        }
        ReapFinished();
        mConnections.emplace(fd, std::thread([this, fd] { ConnectionLoop(fd); }));
    }
}

void UnitUsbSide::ReapFinished()
{
    for (int fd : mFinished)
    {
        auto it = mConnections.find(fd);
        if (it == mConnections.end())
            continue;
        it->second.join();
        ::close(fd);
        mConnections.erase(it);
    }
    mFinished.clear();
}

void UnitUsbSide::ConnectionLoop(int fd)
{
    Wire::MessageReader reader(fd);
    std::vector<uint8_t> request;
    while (mRunning.load() && reader.Next(request, -1))
    {
        std::optional<std::vector<uint8_t>> reply = Handle(request);
        if (reply && !Wire::SendMessage(fd, *reply))
            break;
    }
    std::lock_guard<std::mutex> lock(mConnectionsMutex);
    mFinished.push_back(fd);
}

void UnitUsbSide::LinkLoop()
{
    Buffer buffer(Cobwire::kFrameHeaderSize, mConfig.maxPayload);
    while (mRunning.load())
        if (mComm->Receive(buffer, 100).IsOk() && buffer.GetSize() > 0)
            mUnit.DeliverToServices(buffer, *this);
}

bool UnitUsbSide::SendFrame(Buffer& frame, uint8_t)
{
    std::shared_ptr<Cobwire::CommUsb> comm = mComm;
    return comm && mRunning.load() && frame.GetSize() <= PeerMaxPayload() && comm->Send(frame, 1000).IsOk();
}

uint32_t UnitUsbSide::PeerMaxPayload() const
{
    const uint32_t frameSize = mHostFrameSize.load();
    return frameSize > Cobwire::kFrameHeaderSize ? frameSize - Cobwire::kFrameHeaderSize : UINT32_MAX;
}

std::optional<std::vector<uint8_t>> UnitUsbSide::Handle(const std::vector<uint8_t>& message)
{
    Wire::Reader r(message);
    const uint8_t op = r.U8();
    const uint32_t generation = r.U32();
    if (op == Wire::kDescribe)
        return Describe();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (generation != mGeneration)
            return Wire::Writer().I32(kNoDevice).bytes;
        if (op == Wire::kBulk || op == Wire::kControl)
            ++mTransfers;
    }
    if (op == Wire::kLoaderRequest)
    {
        const std::string command = r.Text();
        const std::string argument = r.Text();
        const bool last = r.U8() != 0;
        size_t n = 0;
        const uint8_t* data = r.Rest(n);
        std::lock_guard<std::mutex> lock(mMutex);
        if (!r.ok || mMode != Wire::kLoader)
            return Wire::Writer().I32(kNoDevice).Text("not in loader mode").bytes;
        return LoaderRequest(command, argument, last, data, n);
    }
    if (op == Wire::kBulk)
    {
        const uint8_t endpoint = r.U8();
        const uint32_t length = r.U32();
        const uint32_t timeoutMs = r.U32();
        size_t n = 0;
        const uint8_t* data = r.Rest(n);
        if (endpoint == 0x01)
        {
            // OUT transfers get no reply; frames for another mode are dropped.
            if (r.ok && mMode == Wire::kRunTime)
                BulkOut(data, n);
            return std::nullopt;
        }
        if (!r.ok || mMode != Wire::kRunTime || endpoint != 0x81)
            return Wire::Writer().I32(kPipe).bytes;
        return BulkIn(length, timeoutMs);
    }
    if (op == Wire::kControl)
    {
        const uint8_t requestType = r.U8();
        const uint8_t request = r.U8();
        const uint16_t value = r.U16();
        r.U16(); // wIndex: the unit has one DFU function
        const uint16_t length = r.U16();
        r.U32();
        size_t n = 0;
        const uint8_t* data = r.Rest(n);
        if (!r.ok)
            return Wire::Writer().I32(kPipe).bytes;
        return Control(requestType, request, value, length, data, n);
    }
    return Wire::Writer().I32(kPipe).bytes;
}

std::vector<uint8_t> UnitUsbSide::Describe()
{
    std::lock_guard<std::mutex> lock(mMutex);
    Wire::Writer w;
    w.I32(0)
        .U16(mMode == Wire::kLoader ? Wire::kLoaderVendorId : USB::kMakerVendorId)
        .U16(mMode == Wire::kLoader ? Wire::kLoaderProductId : static_cast<uint16_t>(mConfig.productId))
        .U8(mMode)
        .U32(mGeneration)
        .U64(mToken)
        .Text(mConfig.serialNumber)
        .Text("Korvane")
        .Text(mMode == Wire::kRunTime ? "Quirvel" : mMode == Wire::kDfu ? "Quirvel DFU" : "Quirvel Loader")
        .U16(mConfig.bcdDevice);
    return w.bytes;
}

void UnitUsbSide::BulkOut(const uint8_t* data, size_t size)
{
    if (size < Cobwire::kFrameHeaderSize)
        return;
    const Cobwire::FrameHeader header = Cobwire::ReadFrameHeader(data);
    bool queuedIn = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const bool poll = header.length == 0 && (header.flags & Cobwire::CommUsb::kFlagPoll) != 0;
        if (poll)
        {
            ((header.flags & Cobwire::CommUsb::kFlagKeepalive) != 0 ? mPollsC0 : mPolls80)++;
            // A poll is answered when the unit has something to say: an
            // empty frame that carries a keepalive request when one is due.
            if (mIn.empty() && mEmptyFrame)
            {
                Buffer empty(Cobwire::kFrameHeaderSize, 1);
                mEmptyFrame(empty);
                if (empty.Data()[4] != 0)
                {
                    mIn.emplace_back(empty.Data(), empty.Data() + Cobwire::kFrameHeaderSize);
                    queuedIn = true;
                }
            }
        }
        else
        {
            ++mDataFrames;
            mData.emplace_back(data, data + size);
            if (mData.size() > 64)
                mData.pop_front();
        }
        // The transport sees every frame (keepalive answers come in polls);
        // an unread backlog is dropped from its old end.
        mFromHost.emplace_back(data, data + size);
        if (mFromHost.size() > 64)
            mFromHost.pop_front();
    }
    mFromHostChanged.notify_all();
    if (queuedIn)
        mInChanged.notify_all();
}

std::vector<uint8_t> UnitUsbSide::BulkIn(uint32_t length, uint32_t timeoutMs)
{
    // The host's reader asks for a whole frame each time: its last request
    // is its frame size (the flush of stale data when it opens the interface
    // reads with a buffer of its own, and comes before the reader starts).
    mHostFrameSize = length;
    std::unique_lock<std::mutex> lock(mMutex);
    const uint32_t generation = mGeneration;
    const auto wait = std::chrono::milliseconds(timeoutMs == 0 || timeoutMs > 10000 ? 10000 : timeoutMs);
    mInChanged.wait_for(lock, wait,
                        [&] { return !mIn.empty() || !mRunning.load() || generation != mGeneration; });
    if (!mRunning.load() || generation != mGeneration)
        return Wire::Writer().I32(kNoDevice).bytes;
    if (mIn.empty())
        return Wire::Writer().I32(kTimeout).bytes;
    std::vector<uint8_t> chunk = std::move(mIn.front());
    mIn.pop_front();
    if (chunk.size() > length)
    {
        // The rest stays for the next read.
        mIn.emplace_front(chunk.begin() + length, chunk.end());
        chunk.resize(length);
    }
    Wire::Writer w;
    w.I32(static_cast<int32_t>(chunk.size())).Bytes(chunk.data(), chunk.size());
    return w.bytes;
}

void UnitUsbSide::QueueChunks(const uint8_t* frame, size_t size, uint8_t firstByteOverride)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const size_t first = mIn.size();
        for (size_t pos = 0; pos < size; pos += kInChunkSize)
        {
            const size_t n = std::min<size_t>(kInChunkSize, size - pos);
            mIn.emplace_back(frame + pos, frame + pos + n);
        }
        if (firstByteOverride != 0 && size > 0)
            mIn[first][0] = firstByteOverride;
    }
    mInChanged.notify_all();
}

void UnitUsbSide::Reenumerate(uint8_t mode)
{
    mMode = mode;
    ++mGeneration;
    // The virtual library asks a unit again when its socket file changes.
    ::utimensat(AT_FDCWD, mPath.c_str(), nullptr, 0);
    mHostFrameSize = 0;
    mIn.clear();
    mFromHost.clear();
    mInChanged.notify_all();
}

std::vector<uint8_t> UnitUsbSide::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t length,
                                          const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const bool dfu = mMode == Wire::kDfu;
    if (requestType == 0x21 && request == 0 && !dfu)
    {
        // Detach: the host never resets the bus afterwards, so the detach
        // time runs out and the unit stays as it is.
        return Wire::Writer().I32(0).bytes;
    }
    if (requestType == 0x21 && request == 0xF2 && !dfu)
    {
        Reenumerate(Wire::kDfu);
        mDfuState = 2;
        return Wire::Writer().I32(0).bytes;
    }
    if (requestType == 0x21 && request == 0xF4)
    {
        mStaged = false;
        mImage.clear();
        mNextBlock = 0;
        mDfuState = 2;
        mDfuStatus = 0;
        return Wire::Writer().I32(0).bytes;
    }
    if (requestType == 0x21 && request == 1 && dfu)
    {
        if (size != length || length > kDfuTransferSize)
            return Wire::Writer().I32(kPipe).bytes;
        if (length == 0)
        {
            // Kept apart until the unit restarts: the running firmware stays.
            if (!mConfig.storageFolder.empty())
                WriteAll(mConfig.storageFolder + "/" + kStagedName, mImage);
            mStaged = true;
            ++mDownloads;
            mDfuState = 2;
            return Wire::Writer().I32(0).bytes;
        }
        if (value != mNextBlock)
        {
            mDfuStatus = 0x0F; // stalled an unexpected request
            mDfuState = 10;
            return Wire::Writer().I32(kPipe).bytes;
        }
        mImage.insert(mImage.end(), data, data + size);
        ++mNextBlock;
        mBusyReplies = 1;
        mDfuState = 5;
        return Wire::Writer().I32(static_cast<int32_t>(length)).bytes;
    }
    if (requestType == 0xA1 && request == 3)
    {
        uint8_t state = mDfuState;
        if (mBusyReplies > 0)
        {
            --mBusyReplies;
            state = 4;
        }
        // bwPollTimeout 0: the unit takes a block as fast as it comes.
        const uint8_t reply[6] = {mDfuStatus, 0, 0, 0, state, 0};
        const size_t n = std::min<size_t>(6, length);
        Wire::Writer w;
        w.I32(static_cast<int32_t>(n)).Bytes(reply, n);
        return w.bytes;
    }
    if (requestType == 0x21 && request == 0xF3)
    {
        if (dfu)
        {
            // The restart: a complete image of the unit's form becomes active.
            if (mStaged)
            {
                if (const auto version = ImageVersion(mImage))
                {
                    if (!mConfig.storageFolder.empty())
                        WriteAll(mConfig.storageFolder + "/" + kActiveName, mImage);
                    mConfig.bcdDevice = *version;
                }
                if (!mConfig.storageFolder.empty())
                    std::remove((mConfig.storageFolder + "/" + kStagedName).c_str());
                mStaged = false;
            }
            Reenumerate(Wire::kRunTime);
        }
        return Wire::Writer().I32(0).bytes;
    }
    return Wire::Writer().I32(kPipe).bytes;
}

void UnitUsbSide::RegisterCommands(UnitSimulator& unit)
{
    auto makeFrame = [this](uint32_t length, bool signal) {
        Buffer b(Cobwire::kFrameHeaderSize, mConfig.maxPayload);
        if (length > mConfig.maxPayload - (signal ? 1 : 0))
            throw std::invalid_argument("frame too long");
        for (uint32_t i = 0; i < length; ++i)
            b.Payload()[i] = static_cast<uint8_t>(i);
        b.SetSize(length);
        b.SetPacketType(0);
        if (signal)
        {
            b.SetHasTrailer(true);
            b.SetSignalFlag(true);
        }
        return b;
    };
    auto needLink = [this] {
        if (!mComm || !mRunning.load())
            throw std::invalid_argument("no USB side");
    };
    unit.RegisterCommand("usb-send", [=, this](const std::vector<std::string>& args) {
        needLink();
        Buffer b = makeFrame(Number(args, 0, 1), args.size() > 1 && args[1] == "signal");
        if (!mComm->Send(b, 1000).IsOk())
            throw std::invalid_argument("send failed");
        return std::vector<std::string>{};
    });
    unit.RegisterCommand("usb-flood", [=, this](const std::vector<std::string>& args) {
        needLink();
        const uint32_t count = Number(args, 0, 1);
        for (uint32_t i = 0; i < count; ++i)
        {
            Buffer b = makeFrame(Number(args, 1, 1), false);
            if (b.GetSize() > 0)
                b.Payload()[0] = static_cast<uint8_t>(i);
            mComm->Send(b, 1000);
        }
        return std::vector<std::string>{};
    });
    unit.RegisterCommand("usb-send-version", [=, this](const std::vector<std::string>& args) {
        needLink();
        const uint32_t version = Number(args, 0, 2);
        Buffer b = makeFrame(Number(args, 1, 1), false);
        const uint32_t size = Cobwire::WriteFrame(b, 0);
        QueueChunks(b.Data(), size, static_cast<uint8_t>((b.Data()[0] & 0x0F) | ((version & 0x0F) << 4)));
        return std::vector<std::string>{};
    });
    unit.RegisterCommand("usb-stale", [this](const std::vector<std::string>& args) {
        uint32_t bytes = Number(args, 0, 1);
        std::lock_guard<std::mutex> lock(mMutex);
        while (bytes > 0)
        {
            const uint32_t n = std::min<uint32_t>(bytes, 1024);
            mIn.emplace_back(n, 0xEE);
            bytes -= n;
        }
        return std::vector<std::string>{};
    });
    unit.RegisterCommand("usb-keepalive", [=, this](const std::vector<std::string>& args) {
        needLink();
        mComm->SetKeepalive(30, Number(args, 0, 1000));
        return std::vector<std::string>{};
    });
    unit.RegisterCommand("usb-stats", [this](const std::vector<std::string>&) {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::vector<std::string>{"POLL80 " + std::to_string(mPolls80), "POLLC0 " + std::to_string(mPollsC0),
                                        "DATA " + std::to_string(mDataFrames), "INQUEUE " + std::to_string(mIn.size()),
                                        "MODE " + std::to_string(mMode), "GENERATION " + std::to_string(mGeneration),
                                        "HOSTFRAME " + std::to_string(mHostFrameSize.load()),
                                        "TRANSFERS " + std::to_string(mTransfers)};
    });
    unit.RegisterCommand("usb-frames", [this](const std::vector<std::string>&) {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> lines;
        for (const auto& frame : mData)
        {
            std::ostringstream os;
            for (uint8_t byte : frame)
            {
                char hex[3];
                std::snprintf(hex, sizeof(hex), "%02x", byte);
                os << hex;
            }
            lines.push_back(os.str());
        }
        return lines;
    });
    unit.RegisterCommand("usb-firmware", [this](const std::vector<std::string>&) {
        std::lock_guard<std::mutex> lock(mMutex);
        std::ostringstream os;
        os << "ACTIVE 0x" << std::hex << mConfig.bcdDevice;
        return std::vector<std::string>{os.str(), std::string("STAGED ") + (mStaged ? "1" : "0"),
                                        "LOADERWRITES " + std::to_string(mLoaderWrites)};
    });
    unit.RegisterCommand("usb-dfu", [this](const std::vector<std::string>&) {
        std::lock_guard<std::mutex> lock(mMutex);
        uint32_t hash = 2166136261u;
        for (uint8_t byte : mImage)
            hash = (hash ^ byte) * 16777619u;
        std::ostringstream os;
        os << "IMAGE " << mImage.size() << " " << std::hex << hash;
        return std::vector<std::string>{os.str(), "DOWNLOADS " + std::to_string(mDownloads)};
    });
}

} // namespace Korvane::UnitSim
