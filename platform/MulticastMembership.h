#pragma once
// Multicast group membership and multicast send options of UDP sockets.
//
// Linux decisions: IPv4 uses IP_ADD_MEMBERSHIP / IP_MULTICAST_IF with the
// interface's address; IPv6 uses IPV6_JOIN_GROUP / IPV6_MULTICAST_IF with an
// interface index (0 lets the kernel choose by its routes). Every call
// returns false with errno set by the failing system call.
#include <cstdint>
#include <string>

namespace Korvane::Platform {

// group and interfaceAddress are dotted IPv4 texts.
bool JoinMulticastGroupV4(int socket, const std::string& group, const std::string& interfaceAddress);
bool LeaveMulticastGroupV4(int socket, const std::string& group, const std::string& interfaceAddress);
bool SetMulticastInterfaceV4(int socket, const std::string& interfaceAddress);
// group is an IPv6 numeric text.
bool JoinMulticastGroupV6(int socket, const std::string& group, uint32_t interfaceIndex);
bool SetMulticastInterfaceV6(int socket, uint32_t interfaceIndex);
// Hop limit (IPv4 TTL / IPv6 hops) and loopback of sent multicast datagrams.
bool SetMulticastHops(int socket, int family, int hops);
bool SetMulticastLoopback(int socket, int family, bool on);

} // namespace Korvane::Platform
