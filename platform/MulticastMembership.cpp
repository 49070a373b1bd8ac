/*
 * Turns textual group and interface addresses into the kernel's binary request structures and
 * applies them to the caller's socket. Texts are parsed before the socket is touched, so a
 * malformed address changes nothing and is reported as EINVAL through errno, the channel a failing
 * setsockopt uses as well. Nothing is remembered between calls, and the socket is neither opened
 * nor closed here.
 */
#include "MulticastMembership.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Korvane::Platform {

namespace {
// Joining and leaving need the same request and differ only in the option passed. Both texts must
// parse; inet_pton returns 0 for a malformed text without setting errno, hence the explicit
// EINVAL.
bool MembershipV4(int socket, int option, const std::string& group, const std::string& interfaceAddress)
{
    ip_mreq request{};
    if (::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr) != 1 ||
        ::inet_pton(AF_INET, interfaceAddress.c_str(), &request.imr_interface) != 1)
    {
        errno = EINVAL;
        return false;
    }
    return ::setsockopt(socket, IPPROTO_IP, option, &request, sizeof request) == 0;
}
} // namespace

bool JoinMulticastGroupV4(int socket, const std::string& group, const std::string& interfaceAddress)
{
    return MembershipV4(socket, IP_ADD_MEMBERSHIP, group, interfaceAddress);
}

bool LeaveMulticastGroupV4(int socket, const std::string& group, const std::string& interfaceAddress)
{
    return MembershipV4(socket, IP_DROP_MEMBERSHIP, group, interfaceAddress);
}

bool SetMulticastInterfaceV4(int socket, const std::string& interfaceAddress)
{
    in_addr address{};
    if (::inet_pton(AF_INET, interfaceAddress.c_str(), &address) != 1)
    {
        errno = EINVAL;
        return false;
    }
    return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0;
}

bool JoinMulticastGroupV6(int socket, const std::string& group, uint32_t interfaceIndex)
{
    ipv6_mreq request{};
    if (::inet_pton(AF_INET6, group.c_str(), &request.ipv6mr_multiaddr) != 1)
    {
        errno = EINVAL;
        return false;
    }
    request.ipv6mr_interface = interfaceIndex;
    return ::setsockopt(socket, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) == 0;
}

bool SetMulticastInterfaceV6(int socket, uint32_t interfaceIndex)
{
    unsigned int index = interfaceIndex;
    return ::setsockopt(socket, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index) == 0;
}

bool SetMulticastHops(int socket, int family, int hops)
{
    if (family == AF_INET)
    {
        // The IPv4 option is handed over as one byte, whereas the IPv6 option below takes the
        // whole int.
        unsigned char ttl = static_cast<unsigned char>(hops);
        return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0;
    }
    if (family == AF_INET6)
        return ::setsockopt(socket, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops) == 0;
    // No system call is made for another family, so errno is set here to keep the rule that false
    // comes with a code.
    errno = EAFNOSUPPORT;
    return false;
}

bool SetMulticastLoopback(int socket, int family, bool on)
{
    if (family == AF_INET)
    {
        unsigned char loop = on ? 1 : 0;
        return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0;
    }
    if (family == AF_INET6)
    {
        unsigned int loop = on ? 1 : 0;
        return ::setsockopt(socket, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &loop, sizeof loop) == 0;
    }
    errno = EAFNOSUPPORT;
    return false;
}

} // namespace Korvane::Platform
