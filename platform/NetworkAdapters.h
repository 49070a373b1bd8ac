#pragma once
// Network adapter enumeration.
//
// Linux decisions: the list comes from getifaddrs. One entry is made per
// unicast address of an interface (IPv4 and IPv6; link-layer entries are
// left out). An interface counts as up when IFF_UP is set; IPv6 addresses
// carry the kernel's scope id (non-zero for link-local addresses).
//
// The state of an IPv6 address comes from the kernel's address table
// (/proc/net/if_inet6): an address is preferred unless it is tentative or
// optimistic (duplicate address detection not over), failed that detection,
// or is deprecated. IPv4 addresses, and IPv6 addresses that the table does
// not list, count as preferred.
//
// A Teredo tunnel (RFC 4380; on Linux the tun device of a client such as
// miredo) is an interface whose link carries no hardware address (a tun or
// IP tunnel link type in /sys/class/net/<name>/type) and which holds an
// address of the Teredo prefix 2001::/32. Every entry of such an interface
// is marked.
#include <netinet/in.h>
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
    bool preferred = true;       // IPv6: the address is in the preferred state
    bool teredoTunnel = false;   // the interface is a Teredo tunnel
};

// One line of the kernel's IPv6 address table.
struct Inet6AddressState
{
    in6_addr address{};
    uint32_t interfaceIndex = 0;
    uint32_t flags = 0; // IFA_F_* bits
};

// Parses the text of /proc/net/if_inet6; lines that do not parse are left out.
std::vector<Inet6AddressState> ParseInet6AddressTable(const std::string& text);

// Whether an address with these IFA_F_* flags is in the preferred state.
bool IsPreferredInet6State(uint32_t flags);

// Whether the address lies in the Teredo prefix 2001::/32.
bool IsTeredoAddress(const in6_addr& address);

// Whether a link type (ARPHRD_*) is one of a tunnel without hardware address.
bool IsTunnelLinkType(uint32_t linkType);

// False when the system refused the query (out stays empty).
bool ListAdapterAddresses(std::vector<AdapterAddress>& out);

// Numeric text of an IPv4 or IPv6 socket address (no port, no scope); empty
// for another family.
std::string NumericAddressText(const sockaddr* address);

} // namespace Korvane::Platform
