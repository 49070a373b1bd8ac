#include <algorithm>

#include "cobwire/Buffer.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/ServiceSend.h"
#include "cobwire/protocol/data/DataService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kDataClientCategory = "cobwire.protocol.data";
}

void DataParameterSubscription::OnEvent(const EventChannel& event)
{
    mSingle.RemoveValue(event.channel);
    mMasks.RemoveValue(event.channel);
}

std::vector<Channel*> DataParameterSubscription::SubscribersOf(uint32_t parameterId) const
{
    std::vector<Channel*> out = mSingle.Get(parameterId);
    for (const auto& [mask, channels] : mMasks.Entries())
    {
        if ((mask.mask & parameterId) == 0 && !(mask.mask == 0xFFFFFFFFu))
            continue;
        for (Channel* channel : channels)
            if (std::find(out.begin(), out.end(), channel) == out.end())
                out.push_back(channel);
    }
    return out;
}

uint8_t IDataHandlerImplementation::EventResponseParameterSubscribe(uint32_t, uint8_t,
                                                                    const std::vector<DataParameterSubscribeResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventResponseParameterUnsubscribe(
    uint32_t, uint8_t, const std::vector<DataParameterUnsubscribeResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventNotificationParameter(uint32_t, const std::vector<DataParameterNotification>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventRequestSettingGet(const std::vector<DataParameterId>&,
                                                           std::vector<Protobuf::DataSettingGetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventResponseSettingGet(uint32_t, uint8_t,
                                                            const std::vector<Protobuf::DataSettingGetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventRequestParameterGet(const std::vector<DataParameterId>&,
                                                             std::vector<DataParameterGetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventResponseParameterGet(uint32_t, uint8_t,
                                                              const std::vector<DataParameterGetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventRequestParameterSet(const std::vector<DataParameter>&,
                                                             std::vector<DataParameterSetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventResponseParameterSet(uint32_t, uint8_t,
                                                              const std::vector<DataParameterSetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventRequestParameterReset(const std::vector<DataParameterId>&,
                                                               std::vector<DataParameterResetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventResponseParameterReset(uint32_t, uint8_t,
                                                                const std::vector<DataParameterResetResponse>&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventRequestApplicationSubscribe(Channel&) { return DataResults::kNotImplemented; }
uint8_t IDataHandlerImplementation::EventResponseApplicationSubscribe(uint32_t, uint8_t)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventRequestApplicationUnsubscribe(Channel&)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventResponseApplicationUnsubscribe(uint32_t, uint8_t)
{
    return DataResults::kNotImplemented;
}
uint8_t IDataHandlerImplementation::EventNotificationApplication(uint32_t, const std::vector<uint8_t>&)
{
    return DataResults::kNotImplemented;
}

Data::Data(uint32_t timeoutMs, uint8_t protocol) : ClientBase(timeoutMs, protocol) {}

template <typename Encode>
Result Data::Send(Channel& channel, const Channel::Options& options, uint32_t& messageId, Encode&& encode)
{
    messageId = NextMessageId();
    uint32_t headerSize = 0;
    uint32_t maxPayload = 0;
    if (Result sizes = QueryChannelSizes(channel, options, headerSize, maxPayload); !sizes.IsOk())
        return sizes;
    Buffer buffer(headerSize, maxPayload);
    IProtocol* protocol = nullptr;
    if (mProtocol == kProtocolProtobuf)
        protocol = &mProtobuf;
    else if (mProtocol == kProtocolRaw)
        protocol = &mRaw;
    else
        return COBWIRE_RESULT("cobwire", Result::kInvalidParameter, "unsupported protocol");
    Result result = encode(*protocol, buffer, messageId, options.priority);
    if (!result.IsOk())
        return result;
    buffer.SetPacketType(mProtocol);
    result = channel.Send(buffer, options);
    if (!result.IsOk())
        COBWIRE_LOG(kDataClientCategory, 4, "Failed to send in channel!");
    return result;
}

Result Data::ParameterSubscribe(Channel& channel, const Channel::Options& options,
                                const std::vector<DataParameterId>& ids, uint32_t& messageId)
{
    return Send(channel, options, messageId, [&](IProtocol& p, Buffer& b, uint32_t id, uint8_t priority) {
        return p.EncodeParameterSubscribe(b, ids, id, priority);
    });
}

Result Data::ParameterGet(Channel& channel, const Channel::Options& options, const std::vector<DataParameterId>& ids,
                          uint32_t& messageId)
{
    return Send(channel, options, messageId, [&](IProtocol& p, Buffer& b, uint32_t id, uint8_t priority) {
        return p.EncodeParameterGet(b, ids, id, priority);
    });
}

Result Data::ParameterSet(Channel& channel, const Channel::Options& options,
                          const std::vector<DataParameter>& parameters, uint32_t& messageId)
{
    return Send(channel, options, messageId, [&](IProtocol& p, Buffer& b, uint32_t id, uint8_t priority) {
        return p.EncodeParameterSet(b, parameters, id, priority);
    });
}

Result Data::Subscribe(Channel& channel, const DataParameterId& id)
{
    uint32_t number = 0;
    if (!id.GetNumber(number))
        return Result(Result::kInvalidParameter);
    if (id.type == DataParameterId::SINGLE)
        return mSubscription.Single().Add(number, &channel);
    return mSubscription.Masks().Add(DataParameterSubscription::MaskId{number}, &channel);
}

Result Data::Unsubscribe(Channel& channel, const DataParameterId& id)
{
    uint32_t number = 0;
    if (!id.GetNumber(number))
        return Result(Result::kInvalidParameter);
    if (id.type == DataParameterId::SINGLE)
        return mSubscription.Single().Remove(number, &channel);
    return mSubscription.Masks().Remove(DataParameterSubscription::MaskId{number}, &channel);
}

} // namespace Korvane::Cobwire
