#pragma once
// The security service: the application interface behind the security
// handler and the client that asks a peer for authentication. Neither keeps
// an authentication state; the application decides.
#include <cstdint>
#include <string>

#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/data/DataService.h"

namespace Korvane::Cobwire {

// Every default answers SECURITY_RESULT_NOT_IMPLEMENTED: the request is not
// taken and nothing is answered. An absent user id arrives as the empty text.
class ISecurityHandlerImplementation
{
public:
    using SecurityResult = Protobuf::SecurityResult;
    virtual ~ISecurityHandlerImplementation() = default;
    virtual SecurityResult EventRequestAuthentication(const std::string& userId);
    virtual SecurityResult EventRequestAuthentication(uint32_t userId);
    virtual SecurityResult EventRequestAuthentication(const std::string& userId, const std::string& code);
    virtual SecurityResult EventRequestAuthentication(uint32_t userId, const std::string& code);
    virtual SecurityResult EventRequestAuthentication(const std::string& userId, uint64_t code);
    virtual SecurityResult EventRequestAuthentication(uint32_t userId, uint64_t code);
    virtual SecurityResult EventRequestAuthentication(const std::string& userId, uint32_t code);
    virtual SecurityResult EventRequestAuthentication(uint32_t userId, uint32_t code);
    virtual SecurityResult EventResponseAuthentication(uint32_t messageId, SecurityResult result);
};

class Security : public ClientBase
{
public:
    explicit Security(uint32_t timeoutMs) : ClientBase(timeoutMs) {}

    Result RequestAuthentication(Channel& channel, const Channel::Options& options, const std::string& userId,
                                 uint32_t& messageId);
    Result RequestAuthenticationWithPin(Channel& channel, const Channel::Options& options,
                                        const std::string& userId, const std::string& code, uint32_t& messageId);
    Result SendRequest(Channel& channel, const Channel::Options& options, const Protobuf::SecurityRequest& request,
                       uint32_t& messageId);
};

} // namespace Korvane::Cobwire
