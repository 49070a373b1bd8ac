/*
 * Builds the list of adapter addresses by joining three kernel sources: getifaddrs for addresses
 * and interface flags, the IPv6 address table for address states, and sysfs for link types. The
 * listing first collects the entries, then looks up the state of the IPv6 ones while gathering the
 * names of Teredo interfaces, and finally marks the entries by name. The parsing and classifying
 * helpers work on their arguments alone, so they can be used without a live system.
 */
#include "NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <net/if_arp.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace Korvane::Platform {

namespace {

// A file that cannot be opened reads as empty text, which the callers take as an unknown link type
// or a table without lines.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The link type of an interface; 0 when it cannot be read.
uint32_t InterfaceLinkType(const std::string& name)
{
    // The name becomes one component of a path, so a slash or a dot name is refused to keep the
    // read inside that interface's folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return 0;
    std::istringstream in(ReadWholeFile("/sys/class/net/" + name + "/type"));
    uint32_t type = 0;
    return in >> type ? type : 0;
}

// Each byte is built from two digits, high one first: "fe" gives 15, shifted to 240, then 254. On
// false, out may already hold the bytes before the bad digit.
bool HexToAddress(const std::string& hex, in6_addr& out)
{
    if (hex.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i)
    {
        unsigned value = 0;
        for (size_t k = 0; k < 2; ++k)
        {
            const char c = hex[2 * i + k];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        out.s6_addr[i] = static_cast<uint8_t>(value);
    }
    return true;
}

} // namespace

std::vector<Inet6AddressState> ParseInet6AddressTable(const std::string& text)
{
    // "<32 hex digits> <index> <prefix length> <scope> <flags> <name>", the
    // numbers in hexadecimal.
    std::vector<Inet6AddressState> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string address, index, prefix, scope, flags;
        // The trailing name is not needed; a line with fewer than five fields is skipped.
        if (!(fields >> address >> index >> prefix >> scope >> flags))
            continue;
        Inet6AddressState entry;
        if (!HexToAddress(address, entry.address))
            continue;
        try
        {
            // stoul throws on text that is no number or is too large, and the catch then drops
            // just this line. An index of "0a" gives 10.
            entry.interfaceIndex = static_cast<uint32_t>(std::stoul(index, nullptr, 16));
            entry.flags = static_cast<uint32_t>(std::stoul(flags, nullptr, 16));
        }
        catch (const std::exception&)
        {
            continue;
        }
        out.push_back(entry);
    }
    return out;
}

bool IsPreferredInet6State(uint32_t flags)
{
    // One of these bits is enough to lose the preferred state; other bits, such as the permanent
    // flag, have no influence.
    return (flags & (IFA_F_TENTATIVE | IFA_F_OPTIMISTIC | IFA_F_DADFAILED | IFA_F_DEPRECATED)) == 0;
}

bool IsTeredoAddress(const in6_addr& address)
{
    // Only the first 32 bits count: 2001:0:1:: matches, while 2001:db8:: fails at its third byte,
    // 0x0d.
    return address.s6_addr[0] == 0x20 && address.s6_addr[1] == 0x01 && address.s6_addr[2] == 0x00 &&
           address.s6_addr[3] == 0x00;
}

bool IsTunnelLinkType(uint32_t linkType)
{
    switch (linkType)
    {
    case ARPHRD_NONE:   // tun devices
    case ARPHRD_TUNNEL: // IP in IP
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:    // IPv6 in IPv4
    case ARPHRD_IPGRE:
        return true;
    default:
        return false;
    }
}

std::string NumericAddressText(const sockaddr* address)
{
    if (address == nullptr)
        return {};
    // The IPv6 length is the longer of the two, so one buffer serves both families.
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
    {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr)
            return {};
        return text;
    }
    if (address->sa_family == AF_INET6)
    {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr)
            return {};
        return text;
    }
    return {};
}

bool ListAdapterAddresses(std::vector<AdapterAddress>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next)
    {
        // getifaddrs may list an interface without an address; reading its family would
        // dereference null.
        if (it->ifa_addr == nullptr)
            continue;
        const int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        AdapterAddress entry;
        entry.interfaceName = it->ifa_name != nullptr ? it->ifa_name : "";
        entry.interfaceIndex = it->ifa_name != nullptr ? ::if_nametoindex(it->ifa_name) : 0;
        entry.family = family;
        // Only the bytes of the actual family are copied; the rest of the storage stays zero from
        // its initialiser.
        const size_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        std::memcpy(&entry.address, it->ifa_addr, length);
        if (family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&entry.address)->sin_port = 0;
        else
        {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&entry.address);
            in6->sin6_port = 0;
            entry.scopeId = in6->sin6_scope_id;
        }
        entry.addressText = NumericAddressText(it->ifa_addr);
        entry.up = (it->ifa_flags & IFF_UP) != 0;
        entry.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        entry.multicast = (it->ifa_flags & IFF_MULTICAST) != 0;
        out.push_back(std::move(entry));
    }
    ::freeifaddrs(list);

    // If the table cannot be read, no state matches and the entries keep their default of
    // preferred.
    const std::vector<Inet6AddressState> states = ParseInet6AddressTable(ReadWholeFile("/proc/net/if_inet6"));
    std::set<std::string> teredoInterfaces;
    for (auto& entry : out)
    {
        if (entry.family != AF_INET6)
            continue;
        const auto& address = reinterpret_cast<const sockaddr_in6*>(&entry.address)->sin6_addr;
        // Index and address must both match, because the same link-local address may exist on
        // several interfaces.
        for (const auto& state : states)
            if (state.interfaceIndex == entry.interfaceIndex &&
                std::memcmp(&state.address, &address, sizeof address) == 0)
            {
                entry.preferred = IsPreferredInet6State(state.flags);
                break;
            }
        // The link type is read only for an address with the Teredo prefix, which spares the other
        // entries a file access.
        if (IsTeredoAddress(address) && IsTunnelLinkType(InterfaceLinkType(entry.interfaceName)))
            teredoInterfaces.insert(entry.interfaceName);
    }
    // A separate pass is needed because an interface's Teredo address may be listed after its
    // other addresses.
    for (auto& entry : out)
        entry.teredoTunnel = teredoInterfaces.count(entry.interfaceName) != 0;
    return true;
}

} // namespace Korvane::Platform
