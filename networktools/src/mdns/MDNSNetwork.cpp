/*
 * Puts the scanner's network interface onto POSIX sockets: it lists adapter addresses, opens a
 * multicast UDP socket for an address, sends to the mDNS group, and waits for and reads replies.
 * Sockets are plain descriptors that the caller keeps and must return through CloseSocket. The
 * free functions for port, waiting and receiving make the system calls, and the matching class
 * methods forward to them. Failures come back as false, -1, 0 or an empty list.
 */
#include "networktools/mdns/MDNSNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "basictools/Log.h"
#include "platform/MulticastMembership.h"

namespace Korvane::net {

namespace {
constexpr const char* kGroupV4 = "224.0.0.251";
constexpr const char* kGroupV6 = "ff02::fb";
constexpr size_t kMaxWatched = 64;

void CloseQuietly(int socket)
{
    if (socket >= 0)
        ::close(socket);
}
} // namespace

// Gives the port in host byte order, or 0 if the socket cannot be asked or is neither IPv4 nor
// IPv6.
uint16_t SocketLocalPort(int socket)
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    return 0;
}

void WaitSocketsReadable(const std::vector<int>& sockets, std::chrono::microseconds timeout, std::vector<int>& ready)
{
    ready.clear();
    fd_set set;
    FD_ZERO(&set);
    int highest = -1;
    size_t watched = 0;
    for (int s : sockets)
    {
        // FD_SET on a descriptor of FD_SETSIZE or above would write outside the set, so such
        // sockets are passed over and never show up in ready.
        if (s < 0 || s >= FD_SETSIZE || watched == kMaxWatched)
            continue;
        FD_SET(s, &set);
        highest = std::max(highest, s);
        ++watched;
    }
    timeval tv{};
    const auto us = std::max<int64_t>(0, timeout.count());
    // 1500000 us become 1 s and 500000 us; a negative timeout has been raised to 0, which makes
    // select poll.
    tv.tv_sec = static_cast<time_t>(us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
    // With no socket to watch, highest + 1 is 0 and the call only sleeps for the timeout.
    const int n = ::select(highest + 1, highest >= 0 ? &set : nullptr, nullptr, nullptr, &tv);
    if (n <= 0)
        return;
    // select has cleared the sockets without data, so those still set are readable. After an error
    // the set is not reliable, hence the early return above.
    for (int s : sockets)
        if (s >= 0 && s < FD_SETSIZE && FD_ISSET(s, &set))
            ready.push_back(s);
}

size_t ReceiveDatagram(int socket, uint8_t* buffer, size_t capacity, sockaddr_storage& sender)
{
    socklen_t length = sizeof sender;
    std::memset(&sender, 0, sizeof sender);
    const ssize_t n = ::recvfrom(socket, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    // An error, an empty datagram and nothing to read all give 0. A datagram longer than capacity
    // is cut and its rest is lost.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

MDNSSystemNetwork::MDNSSystemNetwork(Filter filter) : mFilter(std::move(filter)) {}

bool MDNSSystemNetwork::ListInterfaces(std::vector<Platform::AdapterAddress>& out)
{
    if (!Platform::ListAdapterAddresses(out))
        return false;
    if (mFilter)
        out.erase(std::remove_if(out.begin(), out.end(), [this](const auto& a) { return !mFilter(a); }), out.end());
    return true;
}

int MDNSSystemNetwork::OpenSocket(const Platform::AdapterAddress& address)
{
    const int family = address.family;
    const int s = ::socket(family, SOCK_DGRAM, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // One hop keeps the queries on the local link; loopback lets responders on this same machine
    // hear them.
    Platform::SetMulticastHops(s, family, 1);
    Platform::SetMulticastLoopback(s, family, true);
    if (family == AF_INET)
    {
        if (!Platform::JoinMulticastGroupV4(s, kGroupV4, address.addressText))
        {
            CloseQuietly(s);
            return -1;
        }
        Platform::SetMulticastInterfaceV4(s, address.addressText);
        sockaddr_in bindTo = *reinterpret_cast<const sockaddr_in*>(&address.address);
        // Port 0 lets the system pick a free port, so the real one must be read back through
        // LocalPort; BuildMDNSQuery chooses the question class by it.
        bindTo.sin_port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&bindTo), sizeof bindTo) != 0)
        {
            CloseQuietly(s);
            return -1;
        }
    }
    else
    {
        if (!Platform::JoinMulticastGroupV6(s, kGroupV6, 0))
        {
            CloseQuietly(s);
            return -1;
        }
        Platform::SetMulticastInterfaceV6(s, 0);
        sockaddr_in6 bindTo = *reinterpret_cast<const sockaddr_in6*>(&address.address);
        bindTo.sin6_port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&bindTo), sizeof bindTo) != 0)
        {
            CloseQuietly(s);
            return -1;
        }
    }
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK);
    // The caller owns the descriptor. It is non-blocking because select can report a datagram that
    // is gone by the time it is read, and a blocking recvfrom would then hold up the scan thread.
    return s;
}

void MDNSSystemNetwork::CloseSocket(int socket) { CloseQuietly(socket); }

uint16_t MDNSSystemNetwork::LocalPort(int socket) { return SocketLocalPort(socket); }

bool MDNSSystemNetwork::Send(int socket, const uint8_t* data, size_t size)
{
    // The caller passes only a descriptor, so the socket's own address tells which group to send
    // to.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    if (local.ss_family == AF_INET)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(5353);
        ::inet_pton(AF_INET, kGroupV4, &to.sin_addr);
        return ::sendto(socket, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(size);
    }
    if (local.ss_family == AF_INET6)
    {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(5353);
        ::inet_pton(AF_INET6, kGroupV6, &to.sin6_addr);
        return ::sendto(socket, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(size);
    }
    return false;
}

void MDNSSystemNetwork::WaitReadable(const std::vector<int>& sockets, std::chrono::microseconds timeout,
                                     std::vector<int>& ready)
{
    WaitSocketsReadable(sockets, timeout, ready);
}

size_t MDNSSystemNetwork::Receive(int socket, uint8_t* buffer, size_t capacity, sockaddr_storage& sender)
{
    return ReceiveDatagram(socket, buffer, capacity, sender);
}

} // namespace Korvane::net
