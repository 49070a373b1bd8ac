#pragma once
// The local-socket link between the virtual USB library of the tests and the
// simulated unit. Each running unit listens on "<folder>/<serial>.usb", the
// folder named by the environment variable QV_VIRTUALUSB_DIR. Every message
// is a 32-bit little-endian length followed by that many bytes; a request
// starts with its operation byte and the device generation it addresses (a
// unit that re-enumerates, for example into DFU mode, counts up its
// generation, and requests for an older one fail as "no device"). A unit
// that re-enumerates touches its socket file: the library asks a unit for its
// description again when the file changes, and otherwise once a second.
//
//   Describe  -> status, vid, pid, mode, generation, boot token, serial,
//                manufacturer, product (texts as 8-bit length + bytes),
//                bcdDevice (absent from older units: 0)
//   Bulk      endpoint, length, time-out ms, [OUT data]
//             -> IN: result (bytes or negative libusb error) and the data;
//                OUT: no reply (the unit takes every frame; a unit that is
//                gone shows as a failed write or a failed IN request)
//   Control   bmRequestType, bRequest, wValue, wIndex, wLength, time-out ms,
//             [OUT data] -> result, [IN data]
//   LoaderRequest (loader mode only, from the stand-in flashing tool)
//             command, argument, last-piece flag, [data] -> status, message
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Korvane::UnitSim::VirtualUsb {

constexpr const char* kFolderVariable = "QV_VIRTUALUSB_DIR";
constexpr const char* kSocketSuffix = ".usb";
constexpr uint32_t kMaxMessage = 1u << 20;

enum Op : uint8_t
{
    kDescribe = 1,
    kBulk = 2,
    kControl = 3,
    // A unit in its loader mode takes the flashing tool's requests:
    // command text, argument text, 8-bit last-piece flag, data
    // -> status (0: done), message text.
    kLoaderRequest = 4,
};

enum Mode : uint8_t
{
    kRunTime = 0,
    kDfu = 1,
    // The processor's loader: its own ids and one interface (0xFF/6/5).
    kLoader = 2,
};

constexpr uint16_t kLoaderVendorId = 0x2207;
constexpr uint16_t kLoaderProductId = 0x330C;

inline std::string Folder()
{
    const char* folder = std::getenv(kFolderVariable);
    return folder != nullptr ? folder : "";
}

// Appends and reads little-endian fields.
class Writer
{
public:
    std::vector<uint8_t> bytes;
    Writer& U8(uint8_t v) { bytes.push_back(v); return *this; }
    Writer& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Writer& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    Writer& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    Writer& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Writer& Bytes(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); return *this; }
    Writer& Text(const std::string& t)
    {
        const size_t n = t.size() < 255 ? t.size() : 255;
        U8(static_cast<uint8_t>(n));
        return Bytes(reinterpret_cast<const uint8_t*>(t.data()), n);
    }
};

class Reader
{
public:
    Reader(const std::vector<uint8_t>& b) : mBytes(b) {}
    bool ok = true;
    uint8_t U8() { return Need(1) ? mBytes[mPos++] : 0; }
    uint16_t U16() { const uint16_t lo = U8(); return static_cast<uint16_t>(lo | (U8() << 8)); }
    uint32_t U32() { const uint32_t lo = U16(); return lo | (uint32_t{U16()} << 16); }
    uint64_t U64() { const uint64_t lo = U32(); return lo | (uint64_t{U32()} << 32); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::string Text()
    {
        const uint8_t n = U8();
        if (!Need(n))
            return {};
        std::string t(reinterpret_cast<const char*>(mBytes.data() + mPos), n);
        mPos += n;
        return t;
    }
    const uint8_t* Rest(size_t& n) const { n = mBytes.size() - mPos; return mBytes.data() + mPos; }

private:
    bool Need(size_t n)
    {
        if (mBytes.size() - mPos < n)
            ok = false;
        return ok;
    }
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

inline bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

inline bool SendMessage(int fd, const std::vector<uint8_t>& message)
{
    Writer w;
    w.U32(static_cast<uint32_t>(message.size())).Bytes(message.data(), message.size());
    return WriteAll(fd, w.bytes.data(), w.bytes.size());
}

// Reads whole messages from one socket, keeping bytes that arrived beyond
// the current message for the next one (a peer may send several at once).
class MessageReader
{
public:
    explicit MessageReader(int fd) : mFd(fd) {}

    // Waits at most timeoutMs for each piece (negative: no limit).
    bool Next(std::vector<uint8_t>& message, int timeoutMs)
    {
        for (;;)
        {
            if (mPending.size() >= 4)
            {
                const uint32_t n = mPending[0] | (mPending[1] << 8) | (mPending[2] << 16) |
                                   (uint32_t{mPending[3]} << 24);
                if (n > kMaxMessage)
                    return false;
                if (mPending.size() >= 4 + size_t{n})
                {
                    message.assign(mPending.begin() + 4, mPending.begin() + 4 + n);
                    mPending.erase(mPending.begin(), mPending.begin() + 4 + n);
                    return true;
                }
            }
            pollfd pfd{mFd, POLLIN, 0};
            const int r = ::poll(&pfd, 1, timeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            uint8_t chunk[16384];
            const ssize_t got = ::recv(mFd, chunk, sizeof(chunk), 0);
            if (got <= 0)
                return false;
            mPending.insert(mPending.end(), chunk, chunk + got);
        }
    }

private:
    int mFd;
    std::vector<uint8_t> mPending;
};

inline bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

inline int Connect(const std::string& path)
{
    sockaddr_un address{};
    if (!FillAddress(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace Korvane::UnitSim::VirtualUsb
