#pragma once
// Network adapter enumeration.
//
// Linux decisions: the list comes from getifaddrs. One entry is made per
// unicast address of an interface (IPv4 and IPv6; link-layer entries are
// left out). An interface counts as up when IFF_UP is set; IPv6 addresses
// carry the kernel's scope id (non-zero for link-local addresses). There is
// no "preferred" state and no tunnel type on this layer: every IPv6 address
// that getifaddrs reports counts as preferred, and no adapter is a tunnel of
// the Windows kind.
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::Platform {

struct AdapterAddress
{
    std::string interfaceName;  // e.g. "lo", "eth0"
    uint32_t interfaceIndex = 0;
    int family = 0;              // AF_INET or AF_INET6
    sockaddr_storage address{};  // the unicast address, port 0
    std::string addressText;     // numeric form without port or scope
    uint32_t scopeId = 0;        // IPv6 only
    bool up = false;
    bool loopback = false;
    bool multicast = false;      // the interface has IFF_MULTICAST
};

// False when the system refused the query (out stays empty).
bool ListAdapterAddresses(std::vector<AdapterAddress>& out);

// Numeric text of an IPv4 or IPv6 socket address (no port, no scope); empty
// for another family.
std::string NumericAddressText(const sockaddr* address);

} // namespace Korvane::Platform
