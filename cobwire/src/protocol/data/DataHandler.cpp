#include <algorithm>
#include <cstring>

#include "cobwire/Conversion.h"
#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/ServiceSend.h"
#include "cobwire/protocol/data/DataService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kDataHandlerCategory = "cobwire.protocol.data";
constexpr uint8_t kStatusValid = 1;
constexpr uint8_t kStatusError = 6;

Result Failure(uint32_t line, int32_t code, const char* message)
{
    return Result(COBWIRE_FILE, line, kDataHandlerCategory, code, message);
}
#define DATA_FAILURE(code, message) Failure(__LINE__, (code), (message))

// Library entries -> wire entries for the answers of get, set and reset.
template <typename Entry>
bool AppendAnswers(const std::vector<Entry>& answers, google::protobuf::RepeatedPtrField<Protobuf::DataParameter>& out)
{
    for (const Entry& answer : answers)
        if (!Conversion::ToProtobufParameter(answer, *out.Add()))
            return false;
    return true;
}

bool ConvertIds(const google::protobuf::RepeatedPtrField<Protobuf::DataParameterId>& ids,
                std::vector<DataParameterId>& out)
{
    for (const auto& id : ids)
    {
        DataParameterId converted;
        if (!Conversion::ToDataParameterId(id, converted))
            return false;
        out.push_back(converted);
    }
    return true;
}

// Wire entries of a parameter response -> library entries with status; false
// at the first that does not convert. Subscription answers carry no values,
// and refused entries no id: there only an id that is present must convert.
template <typename Entry>
bool ConvertEntries(const google::protobuf::RepeatedPtrField<Protobuf::DataParameter>& in, std::vector<Entry>& out,
                    bool subscription = false)
{
    for (const auto& parameter : in)
    {
        Entry entry;
        if (subscription)
        {
            if (parameter.has_id() && !Conversion::ToDataParameterId(parameter.id(), entry.id))
                return false;
            if (parameter.has_value() && !Conversion::ToDataParameter(parameter, entry))
                return false;
        }
        else if (!Conversion::ToDataParameter(parameter, entry))
            return false;
        entry.status = static_cast<uint8_t>(parameter.has_status() ? parameter.status() : 0);
        out.push_back(std::move(entry));
    }
    return true;
}

// A raw entry -> library parameter; false for an unknown id or value kind
// (what was understood stays filled in).
// The identifier and the value are read independently: an entry with an
// unknown identifier kind still carries its value (and the other way round).
bool FromRaw(const RawEntry& raw, DataParameter& out, bool& idOk, bool& valueOk)
{
    idOk = true;
    valueOk = true;
    out.id.type = DataParameterId::SINGLE;
    if (raw.idKind == RawEntry::kIdKind16)
        out.id.id = static_cast<uint16_t>(raw.id);
    else if (raw.idKind == RawEntry::kIdKind32)
        out.id.id = raw.id;
    else
        idOk = false;
    switch (raw.valueKind)
    {
    case RawEntry::kValueInt16:
        out.value = raw.int16Value;
        break;
    case RawEntry::kValueBytes4: {
        float value = 0;
        std::memcpy(&value, raw.bytes4.data(), sizeof value);
        out.value = value;
        break;
    }
    case RawEntry::kValueText:
        // The text ends at its first zero byte.
        out.value = std::string(raw.text.data(),
                                strnlen(raw.text.data(), std::min<size_t>(raw.textLength, RawRecord::kMaxReceivedText)));
        break;
    default:
        valueOk = false;
        break;
    }
    return idOk && valueOk;
}
} // namespace

Result DataHandler::SendResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::DataResponse& response)
{
    Protobuf::Top top;
    *top.mutable_data()->mutable_response() = response;
    return SendAnswer(channel, options, messageId, top, kDataHandlerCategory);
}

Result DataHandler::HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                  const Protobuf::DataRequest& request, bool& handled)
{
    using R = Protobuf::DataRequest;
    switch (request.content_case())
    {
    case R::kParameterSubscribe:
        return HandleSubscription(channel, options, messageId, request, true, handled);
    case R::kParameterUnsubscribe:
        return HandleSubscription(channel, options, messageId, request, false, handled);
    case R::kParameterGet:
    case R::kParameterSet:
    case R::kParameterReset:
    case R::kSettingGet:
        return HandleApplicationRequest(channel, options, messageId, request, handled);
    case R::kApplicationSubscribe:
        return HandleApplicationSubscription(channel, options, messageId, true, handled);
    case R::kApplicationUnsubscribe:
        return HandleApplicationSubscription(channel, options, messageId, false, handled);
    default:
        return DATA_FAILURE(Result::kNotFound, "unknown data request");
    }
}

Result DataHandler::HandleSubscription(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                       const Protobuf::DataRequest& request, bool subscribe, bool& handled)
{
    Protobuf::DataResponse response;
    response.set_result(Protobuf::DATA_RESULT_SUCCESS);
    const auto& ids = subscribe ? request.parameter_subscribe().ids() : request.parameter_unsubscribe().ids();
    auto* entries = subscribe ? response.mutable_parameter_subscribe()->mutable_parameters()
                              : response.mutable_parameter_unsubscribe()->mutable_parameters();
    for (const auto& id : ids)
    {
        Protobuf::DataParameter* entry = entries->Add();
        DataParameterId converted;
        if (!Conversion::ToDataParameterId(id, converted) || mData == nullptr)
        {
            entry->set_status(Protobuf::DATA_PARAMETER_STATUS_ERROR);
            continue;
        }
        const Result filed = subscribe ? mData->Subscribe(channel, converted) : mData->Unsubscribe(channel, converted);
        if (!filed.IsOk())
        {
            entry->set_status(static_cast<Protobuf::DataParameterStatus>(kStatusError));
            continue;
        }
        entry->set_status(static_cast<Protobuf::DataParameterStatus>(kStatusValid));
        *entry->mutable_id() = id;
    }
    Result result;
    if (!SendResponse(channel, options, messageId, response).IsOk())
        result = DATA_FAILURE(Result::kError, "failed to send response");
    handled = true;
    return result;
}

Result DataHandler::HandleApplicationRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                             const Protobuf::DataRequest& request, bool& handled)
{
    if (mImplementation == nullptr)
        return Result();
    using R = Protobuf::DataRequest;
    Protobuf::DataResponse response;
    Result result;
    uint8_t outcome = DataResults::kSuccess;
    auto conversionFailure = [&](uint32_t line) {
        result = Failure(line, Result::kError, "conversion failure");
        outcome = DataResults::kError;
    };

    switch (request.content_case())
    {
    case R::kParameterGet:
    case R::kParameterReset: {
        const bool get = request.content_case() == R::kParameterGet;
        auto* out = get ? response.mutable_parameter_get()->mutable_parameters()
                        : response.mutable_parameter_reset()->mutable_parameters();
        std::vector<DataParameterId> ids;
        if (!ConvertIds(get ? request.parameter_get().ids() : request.parameter_reset().ids(), ids))
        {
            conversionFailure(__LINE__);
            break;
        }
        if (get)
        {
            std::vector<DataParameterGetResponse> answers;
            if (mImplementation->EventRequestParameterGet(ids, answers) != 0 || !AppendAnswers(answers, *out))
                conversionFailure(__LINE__);
        }
        else
        {
            std::vector<DataParameterResetResponse> answers;
            if (mImplementation->EventRequestParameterReset(ids, answers) != 0 || !AppendAnswers(answers, *out))
                conversionFailure(__LINE__);
        }
        break;
    }
    case R::kParameterSet: {
        auto* out = response.mutable_parameter_set()->mutable_parameters();
        std::vector<DataParameter> parameters;
        for (const auto& parameter : request.parameter_set().parameters())
        {
            // A set needs both halves: the conversion lets an entry without a
            // value through (answers carry such entries), a request does not.
            DataParameter converted;
            if (!parameter.has_id() || !parameter.has_value() || !Conversion::ToDataParameter(parameter, converted))
            {
                conversionFailure(__LINE__);
                break;
            }
            parameters.push_back(std::move(converted));
        }
        if (outcome != DataResults::kSuccess)
            break;
        std::vector<DataParameterSetResponse> answers;
        if (mImplementation->EventRequestParameterSet(parameters, answers) != 0 || !AppendAnswers(answers, *out))
            conversionFailure(__LINE__);
        break;
    }
    case R::kSettingGet: {
        auto* out = response.mutable_setting_get()->mutable_settings();
        std::vector<DataParameterId> ids;
        if (!ConvertIds(request.setting_get().ids(), ids))
        {
            conversionFailure(__LINE__);
            break;
        }
        std::vector<Protobuf::DataSettingGetResponse> answers;
        if (mImplementation->EventRequestSettingGet(ids, answers) != 0)
        {
            conversionFailure(__LINE__);
            break;
        }
        for (const auto& answer : answers)
            for (const auto& setting : answer.settings())
                *out->Add() = setting;
        break;
    }
    default:
        break;
    }
    response.set_result(static_cast<Protobuf::DataResult>(outcome));
    if (!SendResponse(channel, options, messageId, response).IsOk())
        result = DATA_FAILURE(Result::kError, "failed to send response");
    handled = true;
    return result;
}

Result DataHandler::HandleApplicationSubscription(Channel& channel, const Channel::Options& options,
                                                  uint32_t messageId, bool subscribe, bool& handled)
{
    Protobuf::DataResponse response;
    const bool listed =
        std::find(mApplicationSubscribers.begin(), mApplicationSubscribers.end(), &channel) !=
        mApplicationSubscribers.end();
    if (subscribe)
    {
        response.mutable_application_subscribe();
        if (listed)
            response.set_result(Protobuf::DATA_RESULT_ALREADY_SUSBCRIBED);
        else
        {
            mApplicationSubscribers.push_back(&channel);
            if (mImplementation != nullptr)
                mImplementation->EventRequestApplicationSubscribe(channel);
            response.set_result(Protobuf::DATA_RESULT_SUCCESS);
        }
    }
    else
    {
        response.mutable_application_unsubscribe();
        if (!listed)
            response.set_result(Protobuf::DATA_RESULT_NOT_SUSBCRIBED);
        else
        {
            mApplicationSubscribers.remove(&channel);
            if (mImplementation != nullptr)
                mImplementation->EventRequestApplicationUnsubscribe(channel);
            response.set_result(Protobuf::DATA_RESULT_SUCCESS);
        }
    }
    Result result;
    if (!SendResponse(channel, options, messageId, response).IsOk())
        result = DATA_FAILURE(Result::kError, "failed to send response");
    handled = true;
    return result;
}

Result DataHandler::HandleResponse(uint32_t messageId, const Protobuf::DataResponse& response, bool& handled)
{
    using R = Protobuf::DataResponse;
    const auto kind = response.content_case();
    if (kind == R::CONTENT_NOT_SET)
        return DATA_FAILURE(Result::kNotFound, "unknown data response");
    if (mImplementation == nullptr)
    {
        COBWIRE_LOG(kDataHandlerCategory, 0, "No implementation");
        return Result();
    }
    const auto wireResult = static_cast<uint32_t>(response.result());
    const bool resultValid = wireResult <= 6;
    const auto result8 = static_cast<uint8_t>(wireResult);

    // Parameter responses: convert every entry, then hand them over.
    auto parameters = [&](const auto& entriesIn, auto entries, bool subscription, auto&& call) -> Result {
        const bool handledOnFailure = subscription;
        if (!ConvertEntries(entriesIn, entries, subscription) || !resultValid)
        {
            handled = handledOnFailure;
            return DATA_FAILURE(Result::kError, "conversion failure");
        }
        handled = call(entries);
        return Result();
    };

    switch (kind)
    {
    case R::kParameterSubscribe:
        return parameters(response.parameter_subscribe().parameters(), std::vector<DataParameterSubscribeResponse>{},
                          true, [&](const auto& e) {
                              mImplementation->EventResponseParameterSubscribe(messageId, result8, e);
                              return true;
                          });
    case R::kParameterUnsubscribe:
        return parameters(response.parameter_unsubscribe().parameters(),
                          std::vector<DataParameterUnsubscribeResponse>{}, true, [&](const auto& e) {
                              mImplementation->EventResponseParameterUnsubscribe(messageId, result8, e);
                              return true;
                          });
    case R::kParameterGet:
        return parameters(response.parameter_get().parameters(), std::vector<DataParameterGetResponse>{}, false,
                          [&](const auto& e) {
                              return mImplementation->EventResponseParameterGet(messageId, result8, e) !=
                                     DataResults::kNotImplemented;
                          });
    case R::kParameterSet:
        return parameters(response.parameter_set().parameters(), std::vector<DataParameterSetResponse>{}, false,
                          [&](const auto& e) {
                              mImplementation->EventResponseParameterSet(messageId, result8, e);
                              return result8 != DataResults::kNotImplemented;
                          });
    case R::kParameterReset:
        return parameters(response.parameter_reset().parameters(), std::vector<DataParameterResetResponse>{}, false,
                          [&](const auto& e) {
                              return mImplementation->EventResponseParameterReset(messageId, result8, e) !=
                                     DataResults::kNotImplemented;
                          });
    case R::kSettingGet: {
        if (!resultValid)
            return DATA_FAILURE(Result::kError, "conversion failure");
        const std::vector<Protobuf::DataSettingGetResponse> settings{response.setting_get()};
        handled = mImplementation->EventResponseSettingGet(messageId, result8, settings) != DataResults::kNotImplemented;
        return Result();
    }
    case R::kApplicationSubscribe:
    case R::kApplicationUnsubscribe:
        handled = true;
        if (!resultValid)
            return DATA_FAILURE(Result::kError, "conversion failure");
        if (kind == R::kApplicationSubscribe)
            mImplementation->EventResponseApplicationSubscribe(messageId, result8);
        else
            mImplementation->EventResponseApplicationUnsubscribe(messageId, result8);
        return Result();
    default:
        return DATA_FAILURE(Result::kNotFound, "unknown data response");
    }
}

Result DataHandler::HandleNotification(uint32_t messageId, const Protobuf::DataNotification& notification,
                                       bool& handled)
{
    using N = Protobuf::DataNotification;
    if (notification.content_case() != N::kParameter && notification.content_case() != N::kApplication)
        return DATA_FAILURE(Result::kNotFound, "unknown data notification");
    if (mImplementation == nullptr)
    {
        COBWIRE_LOG(kDataHandlerCategory, 0, "No implementation");
        return Result();
    }
    handled = true;
    if (notification.content_case() == N::kApplication)
    {
        const std::string& bytes = notification.application().data();
        mImplementation->EventNotificationApplication(messageId, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return Result();
    }
    Result result;
    std::vector<DataParameterNotification> parameters;
    for (const auto& parameter : notification.parameter().parameters())
    {
        DataParameterNotification converted;
        if (!Conversion::ToDataParameter(parameter, converted))
        {
            result = DATA_FAILURE(Result::kError, "conversion failure");
            continue;
        }
        parameters.push_back(std::move(converted));
    }
    if (!parameters.empty())
        mImplementation->EventNotificationParameter(messageId, parameters);
    return result;
}

Result DataHandler::HandleRawSetRequest(const RawParameterList& list, bool& handled)
{
    Result result;
    std::vector<DataParameter> parameters;
    const size_t count = std::min<size_t>(list.count, RawParameterList::kMaxEntries);
    for (size_t i = 0; i < count && result.IsOk(); ++i)
    {
        DataParameter parameter;
        bool idOk = true;
        bool valueOk = true;
        if (FromRaw(list.entries[i], parameter, idOk, valueOk))
            parameters.push_back(std::move(parameter));
        else
            result = DATA_FAILURE(Result::kError, idOk ? "unknown value type" : "unknown ID type");
    }
    if (mImplementation == nullptr)
        return result;
    std::vector<DataParameterSetResponse> answers;
    if (mImplementation->EventRequestParameterSet(parameters, answers) != 0 && result.IsOk())
        result = DATA_FAILURE(Result::kError, "conversion failure");
    handled = true;
    return result;
}

Result DataHandler::HandleRawNotification(uint8_t messageId, const RawParameterList& list, bool& handled)
{
    if (mImplementation == nullptr)
    {
        COBWIRE_LOG(kDataHandlerCategory, 0, "No implementation");
        return Result();
    }
    Result result;
    std::vector<DataParameterNotification> parameters;
    const size_t count = std::min<size_t>(list.count, RawParameterList::kMaxEntries);
    for (size_t i = 0; i < count; ++i)
    {
        DataParameterNotification parameter;
        bool idOk = true;
        bool valueOk = true;
        if (!FromRaw(list.entries[i], parameter, idOk, valueOk))
        {
            if (!idOk)
            {
                parameter.id.id = boost::blank();
                result = DATA_FAILURE(Result::kCodecError, "invalid ID type");
            }
            if (!valueOk)
                result = DATA_FAILURE(Result::kCodecError, "invalid value type");
        }
        parameters.push_back(std::move(parameter));
    }
    handled = mImplementation->EventNotificationParameter(messageId, parameters) != DataResults::kNotImplemented;
    return result;
}

} // namespace Korvane::Cobwire
