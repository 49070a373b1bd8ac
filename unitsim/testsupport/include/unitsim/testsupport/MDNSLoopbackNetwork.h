#pragma once
// Network double of the mDNS scanner for machines without multicast: it
// reports a settable list of loopback interface addresses (127.0.0.x other
// than 127.0.0.1), opens real UDP sockets on them and carries each query
// datagram by unicast to the simulated units' responders on 127.0.0.1. The
// replies come back to the socket as they would from the mDNS group.
#include <mutex>
#include <string>
#include <vector>

#include "networktools/mdns/MDNSNetwork.h"

namespace Korvane::UnitSim::Testing {

class MDNSLoopbackNetwork : public net::IMDNSNetwork
{
public:
    explicit MDNSLoopbackNetwork(std::vector<std::string> interfaces = {"127.0.0.2"});

    void SetInterfaces(std::vector<std::string> interfaces);
    void SetResponders(std::vector<uint16_t> ports);
    // Number of query datagrams sent so far.
    size_t QueriesSent() const;

    bool ListInterfaces(std::vector<Platform::AdapterAddress>& out) override;
    int OpenSocket(const Platform::AdapterAddress& address) override;
    void CloseSocket(int socket) override;
    uint16_t LocalPort(int socket) override;
    bool Send(int socket, const uint8_t* data, size_t size) override;
    void WaitReadable(const std::vector<int>& sockets, std::chrono::microseconds timeout,
                      std::vector<int>& ready) override;
    size_t Receive(int socket, uint8_t* buffer, size_t capacity, sockaddr_storage& sender) override;

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mInterfaces;
    std::vector<uint16_t> mResponders;
    size_t mQueriesSent = 0;
};

} // namespace Korvane::UnitSim::Testing
