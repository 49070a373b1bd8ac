#pragma once
// A plain TCP peer on 127.0.0.1 for socket and transport tests: listens on
// an ephemeral port, accepts one connection and lets the test read, write
// or close it. Every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace Korvane::net::Testing {

class LoopbackPeer
{
public:
    LoopbackPeer()
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(mListen, 2);
        socklen_t length = sizeof at;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&at), &length);
        mPort = ntohs(at.sin_port);
    }
    ~LoopbackPeer()
    {
        CloseConnection();
        if (mListen >= 0)
            ::close(mListen);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t Port() const { return mPort; }

    bool Accept(int timeoutMs = 5000)
    {
        pollfd p{mListen, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        mConnection = ::accept(mListen, nullptr, nullptr);
        return mConnection >= 0;
    }

    // A small receive buffer makes a peer that never reads fill up soon.
    void ShrinkReceiveBuffer()
    {
        const int size = 4096;
        ::setsockopt(mListen, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }

    bool Send(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::send(mConnection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads exactly count bytes within the time-out (fewer on time-out).
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 5000)
    {
        std::vector<uint8_t> out;
        while (out.size() < count)
        {
            pollfd p{mConnection, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            uint8_t chunk[65536];
            const size_t want = std::min(sizeof chunk, count - out.size());
            const ssize_t n = ::recv(mConnection, chunk, want, 0);
            if (n <= 0)
                break;
            out.insert(out.end(), chunk, chunk + n);
        }
        return out;
    }

    // True when the other side has closed or shut down its sending side.
    bool SeesEndOfStream(int timeoutMs = 5000)
    {
        pollfd p{mConnection, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        uint8_t byte;
        return ::recv(mConnection, &byte, 1, MSG_PEEK) <= 0;
    }

    void CloseConnection()
    {
        if (mConnection >= 0)
            ::close(mConnection);
        mConnection = -1;
    }

private:
    int mListen = -1;
    int mConnection = -1;
    uint16_t mPort = 0;
};

} // namespace Korvane::net::Testing
