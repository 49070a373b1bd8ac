#pragma once
// The data service: answer entries of the data messages, the store of the
// parameter subscriptions that peers hold on this side, the application
// interface behind the data handler, the client base of every service client
// and the data client.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "cobwire/Channel.h"
#include "cobwire/DataTypes.h"
#include "cobwire/EventSource.h"
#include "cobwire/Result.h"
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/ProtocolProtobuf.h"
#include "cobwire/protocol/ProtocolRaw.h"

namespace Korvane::Cobwire {

// Data results as handed to and from the application (wire numbering).
namespace DataResults {
constexpr uint8_t kSuccess = 0;
constexpr uint8_t kError = 1;
constexpr uint8_t kNotFound = 2;
constexpr uint8_t kNotImplemented = 3;
constexpr uint8_t kErrorMemory = 4;
constexpr uint8_t kAlreadySubscribed = 5;
constexpr uint8_t kNotSubscribed = 6;
} // namespace DataResults

// Names a channel whose subscriptions are to be forgotten (it went away).
struct EventChannel
{
    Channel* channel = nullptr;
};

// Ordered map from a key to the values listed under it, in insertion order;
// no key maps to an empty list and a value is listed once per key. Bounded
// per value: a value can be listed under at most kMaxKeysPerChannel keys, so
// a peer (its channel is the value here) cannot grow the table without end.
template <typename K, typename V>
class Dictionnary
{
public:
    static constexpr size_t kMaxKeysPerChannel = 4096;
    // The store's results carry their place here and no message, so they
    // write nothing to the log.
    static constexpr const char* kStoreCategory = "cobwire.protocol.data";

    virtual ~Dictionnary() = default;

    // kOk; -7 when already listed; kResourceError when the channel is
    // listed under kMaxKeysPerChannel keys already.
    Result Add(const K& key, V channel)
    {
        auto it = mMap.find(key);
        if (it != mMap.end())
        {
            for (V c : it->second)
                if (c == channel)
                    return COBWIRE_RESULT(kStoreCategory, -7, std::string());
        }
        size_t& count = mPerChannel[channel];
        if (count >= kMaxKeysPerChannel)
            return COBWIRE_RESULT(kStoreCategory, Result::kResourceError, std::string());
        ++count;
        mMap[key].push_back(channel);
        return COBWIRE_RESULT(kStoreCategory, Result::kOk, std::string());
    }
    // kNotFound for an absent key; kOk otherwise (also when not listed).
    Result Remove(const K& key, V channel)
    {
        auto it = mMap.find(key);
        if (it == mMap.end())
            return COBWIRE_RESULT(kStoreCategory, Result::kNotFound, std::string());
        Drop(it->second, channel);
        if (it->second.empty())
            mMap.erase(it);
        return COBWIRE_RESULT(kStoreCategory, Result::kOk, std::string());
    }
    Result RemoveValue(V channel)
    {
        for (auto it = mMap.begin(); it != mMap.end();)
        {
            Drop(it->second, channel);
            it = it->second.empty() ? mMap.erase(it) : std::next(it);
        }
        mPerChannel.erase(channel);
        return COBWIRE_RESULT(kStoreCategory, Result::kOk, std::string());
    }

    // The channels under a key (empty when absent).
    std::vector<V> Get(const K& key) const
    {
        auto it = mMap.find(key);
        return it == mMap.end() ? std::vector<V>{} : std::vector<V>(it->second.begin(), it->second.end());
    }
    const std::map<K, std::list<V>>& Entries() const { return mMap; }

private:
    void Drop(std::list<V>& list, V channel)
    {
        const size_t before = list.size();
        list.remove(channel);
        const size_t removed = before - list.size();
        auto count = mPerChannel.find(channel);
        if (count != mPerChannel.end())
        {
            count->second -= std::min(count->second, removed);
            if (count->second == 0)
                mPerChannel.erase(count);
        }
    }

    std::map<K, std::list<V>> mMap;
    std::map<V, size_t> mPerChannel;
};

class DataParameterSubscription : public IEventListener<EventChannel>
{
public:
    struct MaskId
    {
        uint32_t mask = 0;
        bool operator<(const MaskId& other) const { return mask < other.mask; }
    };

    void OnEvent(const EventChannel& event) override;

    Dictionnary<uint32_t, Channel*>& Single() { return mSingle; }
    Dictionnary<MaskId, Channel*>& Masks() { return mMasks; }
    const Dictionnary<uint32_t, Channel*>& Single() const { return mSingle; }
    const Dictionnary<MaskId, Channel*>& Masks() const { return mMasks; }

    // The channels that subscribed to this parameter: under its single id,
    // or under a mask that shares a bit with it.
    std::vector<Channel*> SubscribersOf(uint32_t parameterId) const;

private:
    Dictionnary<uint32_t, Channel*> mSingle;
    Dictionnary<MaskId, Channel*> mMasks;
};

// What the owner of a data handler supplies. Every default answers
// DataResults::kNotImplemented; out lists arrive empty.
class IDataHandlerImplementation
{
public:
    virtual ~IDataHandlerImplementation() = default;
    virtual uint8_t EventResponseParameterSubscribe(uint32_t messageId, uint8_t result,
                                                    const std::vector<DataParameterSubscribeResponse>& entries);
    virtual uint8_t EventResponseParameterUnsubscribe(uint32_t messageId, uint8_t result,
                                                      const std::vector<DataParameterUnsubscribeResponse>& entries);
    virtual uint8_t EventNotificationParameter(uint32_t messageId,
                                               const std::vector<DataParameterNotification>& parameters);
    virtual uint8_t EventRequestSettingGet(const std::vector<DataParameterId>& ids,
                                           std::vector<Protobuf::DataSettingGetResponse>& answers);
    virtual uint8_t EventResponseSettingGet(uint32_t messageId, uint8_t result,
                                            const std::vector<Protobuf::DataSettingGetResponse>& settings);
    virtual uint8_t EventRequestParameterGet(const std::vector<DataParameterId>& ids,
                                             std::vector<DataParameterGetResponse>& answers);
    virtual uint8_t EventResponseParameterGet(uint32_t messageId, uint8_t result,
                                              const std::vector<DataParameterGetResponse>& entries);
    virtual uint8_t EventRequestParameterSet(const std::vector<DataParameter>& parameters,
                                             std::vector<DataParameterSetResponse>& answers);
    virtual uint8_t EventResponseParameterSet(uint32_t messageId, uint8_t result,
                                              const std::vector<DataParameterSetResponse>& entries);
    virtual uint8_t EventRequestParameterReset(const std::vector<DataParameterId>& ids,
                                               std::vector<DataParameterResetResponse>& answers);
    virtual uint8_t EventResponseParameterReset(uint32_t messageId, uint8_t result,
                                                const std::vector<DataParameterResetResponse>& entries);
    virtual uint8_t EventRequestApplicationSubscribe(Channel& channel);
    virtual uint8_t EventResponseApplicationSubscribe(uint32_t messageId, uint8_t result);
    virtual uint8_t EventRequestApplicationUnsubscribe(Channel& channel);
    virtual uint8_t EventResponseApplicationUnsubscribe(uint32_t messageId, uint8_t result);
    virtual uint8_t EventNotificationApplication(uint32_t messageId, const std::vector<uint8_t>& data);
};

// Base of every service client: a time-out in milliseconds and the protocol
// selector (0 protobuf, 1 raw). Holds no channel and no pending requests:
// answers are matched by message id through the handlers.
class ClientBase
{
public:
    static constexpr uint8_t kProtocolProtobuf = 0;
    static constexpr uint8_t kProtocolRaw = 1;

    explicit ClientBase(uint32_t timeoutMs, uint8_t protocol = kProtocolProtobuf)
        : mTimeout(timeoutMs), mProtocol(protocol)
    {
    }
    virtual ~ClientBase() = default;

    uint32_t GetTimeout() const { return mTimeout; }
    uint8_t GetProtocol() const { return mProtocol; }

protected:
    uint32_t mTimeout;
    uint8_t mProtocol;
};

// The data client: sends parameter subscribe, get and set requests and
// returns at once (the answers come through the data handler with the same
// message id); owns the store of peer subscriptions. One client must not run
// two requests at the same time.
class Data : public ClientBase
{
public:
    explicit Data(uint32_t timeoutMs, uint8_t protocol = kProtocolProtobuf);

    Result ParameterSubscribe(Channel& channel, const Channel::Options& options,
                              const std::vector<DataParameterId>& ids, uint32_t& messageId);
    Result ParameterGet(Channel& channel, const Channel::Options& options, const std::vector<DataParameterId>& ids,
                        uint32_t& messageId);
    Result ParameterSet(Channel& channel, const Channel::Options& options,
                        const std::vector<DataParameter>& parameters, uint32_t& messageId);

    // A peer channel's subscription: SINGLE ids by value, any other kind as
    // a mask.
    Result Subscribe(Channel& channel, const DataParameterId& id);
    Result Unsubscribe(Channel& channel, const DataParameterId& id);

    DataParameterSubscription& GetSubscription() { return mSubscription; }

private:
    template <typename Encode>
    Result Send(Channel& channel, const Channel::Options& options, uint32_t& messageId, Encode&& encode);

    DataParameterSubscription mSubscription;
    ProtocolProtobuf mProtobuf;
    ProtocolRaw mRaw;
};

} // namespace Korvane::Cobwire
