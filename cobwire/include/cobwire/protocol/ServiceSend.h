#pragma once
// The common last step of every service client and answering handler: fit
// the envelope into a frame buffer of the channel's sizes, give it its
// priority and send it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/cobwire.pb.h"

namespace Korvane::Cobwire {

struct EnvelopeSendOptions
{
    // An answer takes the priority recorded for the request's message id,
    // else the options' priority; a request takes the options' priority.
    bool answer = false;
    // Category of the "serialization failed" line.
    std::string_view category = "cobwire.protocol";
    // Replaces the options' send time-out when set.
    std::optional<uint32_t> timeoutMs;
    // Writes "Failed to send in channel!" (error, under the category above)
    // when the channel refuses the framed envelope.
    bool logRefusedSend = false;
};

// The channel's header size and its largest payload for these options;
// kCommunicationError "failed to get channel properties" when either is not
// available.
Result QueryChannelSizes(Channel& channel, const Channel::Options& options, uint32_t& headerSize,
                         uint32_t& maxPayload);

// Sends the envelope (whose message_id is already set): kCommunicationError
// "failed to get channel properties", kCodecError "serialization failed", or
// the channel's result.
Result SendEnvelope(Channel& channel, const Channel::Options& options, Protobuf::Top& top,
                    const EnvelopeSendOptions& how);

// An answer to messageId: the envelope takes the request's recorded priority.
Result SendAnswer(Channel& channel, const Channel::Options& options, uint32_t messageId, Protobuf::Top& top,
                  std::string_view category);

} // namespace Korvane::Cobwire
