#pragma once
// The network side of the mDNS scanner: which interfaces exist, one UDP
// socket per interface, sending a query to the mDNS group, waiting for and
// reading replies. The scanner's query building, parsing, aging and events
// sit above this interface, so a test double can carry the real datagrams
// where the machine offers no multicast.
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/NetworkAdapters.h"

namespace Korvane::net {

class IMDNSNetwork
{
public:
    virtual ~IMDNSNetwork() = default;

    // The adapter addresses (unfiltered); false when the system refused.
    virtual bool ListInterfaces(std::vector<Platform::AdapterAddress>& out) = 0;
    // A UDP socket on the interface, set up for mDNS; -1 on failure.
    virtual int OpenSocket(const Platform::AdapterAddress& address) = 0;
    virtual void CloseSocket(int socket) = 0;
    // Local port of the socket, 0 when unknown.
    virtual uint16_t LocalPort(int socket) = 0;
    // Sends the datagram to the mDNS group of the socket's family.
    virtual bool Send(int socket, const uint8_t* data, size_t size) = 0;
    // Waits until one of the sockets is readable or the time-out passes; the
    // readable ones are put into ready.
    virtual void WaitReadable(const std::vector<int>& sockets, std::chrono::microseconds timeout,
                              std::vector<int>& ready) = 0;
    // Reads one datagram; its length (0 when there was none) and its sender.
    virtual size_t Receive(int socket, uint8_t* buffer, size_t capacity, sockaddr_storage& sender) = 0;
};

// The machine's own interfaces and multicast UDP sockets (224.0.0.251 and
// ff02::fb, port 5353). An optional filter limits the interfaces used.
class MDNSSystemNetwork : public IMDNSNetwork
{
public:
    using Filter = std::function<bool(const Platform::AdapterAddress&)>;
    explicit MDNSSystemNetwork(Filter filter = {});

    bool ListInterfaces(std::vector<Platform::AdapterAddress>& out) override;
    int OpenSocket(const Platform::AdapterAddress& address) override;
    void CloseSocket(int socket) override;
    uint16_t LocalPort(int socket) override;
    bool Send(int socket, const uint8_t* data, size_t size) override;
    void WaitReadable(const std::vector<int>& sockets, std::chrono::microseconds timeout,
                      std::vector<int>& ready) override;
    size_t Receive(int socket, uint8_t* buffer, size_t capacity, sockaddr_storage& sender) override;

private:
    Filter mFilter;
};

// Shared helpers of UDP socket implementations.
uint16_t SocketLocalPort(int socket);
void WaitSocketsReadable(const std::vector<int>& sockets, std::chrono::microseconds timeout, std::vector<int>& ready);
size_t ReceiveDatagram(int socket, uint8_t* buffer, size_t capacity, sockaddr_storage& sender);

} // namespace Korvane::net
