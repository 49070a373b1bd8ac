#include "unitsim/testsupport/MDNSLoopbackNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace Korvane::UnitSim::Testing {

MDNSLoopbackNetwork::MDNSLoopbackNetwork(std::vector<std::string> interfaces) : mInterfaces(std::move(interfaces)) {}

void MDNSLoopbackNetwork::SetInterfaces(std::vector<std::string> interfaces)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInterfaces = std::move(interfaces);
}

void MDNSLoopbackNetwork::SetResponders(std::vector<uint16_t> ports)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mResponders = std::move(ports);
}

size_t MDNSLoopbackNetwork::QueriesSent() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueriesSent;
}

bool MDNSLoopbackNetwork::ListInterfaces(std::vector<Platform::AdapterAddress>& out)
{
    std::lock_guard<std::mutex> lock(mMutex);
    out.clear();
    for (const auto& text : mInterfaces)
    {
        Platform::AdapterAddress a;
        a.interfaceName = "lo";
        a.family = AF_INET;
        auto* in = reinterpret_cast<sockaddr_in*>(&a.address);
        in->sin_family = AF_INET;
        if (::inet_pton(AF_INET, text.c_str(), &in->sin_addr) != 1)
            continue;
        // only loopback addresses are ever used by this double
        if ((ntohl(in->sin_addr.s_addr) >> 24) != 127)
            continue;
        a.addressText = text;
        a.up = true;
        a.loopback = true;
        out.push_back(a);
    }
    return true;
}

int MDNSLoopbackNetwork::OpenSocket(const Platform::AdapterAddress& address)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return -1;
    sockaddr_in at = *reinterpret_cast<const sockaddr_in*>(&address.address);
    at.sin_port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    {
        ::close(s);
        return -1;
    }
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK);
    return s;
}

void MDNSLoopbackNetwork::CloseSocket(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

uint16_t MDNSLoopbackNetwork::LocalPort(int socket) { return net::SocketLocalPort(socket); }

bool MDNSLoopbackNetwork::Send(int socket, const uint8_t* data, size_t size)
{
    std::vector<uint16_t> responders;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        responders = mResponders;
        ++mQueriesSent;
    }
    bool sent = true;
    for (uint16_t port : responders)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::sendto(socket, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != static_cast<ssize_t>(size))
            sent = false;
    }
    return sent;
}

void MDNSLoopbackNetwork::WaitReadable(const std::vector<int>& sockets, std::chrono::microseconds timeout,
                                       std::vector<int>& ready)
{
    net::WaitSocketsReadable(sockets, timeout, ready);
}

size_t MDNSLoopbackNetwork::Receive(int socket, uint8_t* buffer, size_t capacity, sockaddr_storage& sender)
{
    return net::ReceiveDatagram(socket, buffer, capacity, sender);
}

} // namespace Korvane::UnitSim::Testing
