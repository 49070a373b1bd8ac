#include "NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace Korvane::Platform {

std::string NumericAddressText(const sockaddr* address)
{
    if (address == nullptr)
        return {};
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
        if (it->ifa_addr == nullptr)
            continue;
        const int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        AdapterAddress entry;
        entry.interfaceName = it->ifa_name != nullptr ? it->ifa_name : "";
        entry.interfaceIndex = it->ifa_name != nullptr ? ::if_nametoindex(it->ifa_name) : 0;
        entry.family = family;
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
    return true;
}

} // namespace Korvane::Platform
