/*
 * Encodes a parameter set as one compact raw record, as an alternative to the protobuf form.
 * EncodeParameterSet translates each parameter into an entry of a RawRecord and hands the finished
 * record to WriteRawRecord, which lays out the bytes. Message ID and priority are ignored, as the
 * record has no place for them. The other request kinds write nothing to the buffer.
 */
#include "cobwire/protocol/ProtocolRaw.h"

#include <cstring>

#include "cobwire/protocol/RawRecord.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kProtocolRawCategory = "cobwire.protocol";
} // namespace

Result ProtocolRaw::EncodeParameterSet(Buffer& buffer, std::span<const DataParameter> parameters, uint32_t,
                                       uint8_t)
{
    // The record's count is one byte and its list has room for 12 entries:
    // a longer list is refused rather than cut.
    if (parameters.size() > RawParameterList::kMaxEntries)
        return COBWIRE_RESULT(kProtocolRawCategory, Result::kInvalidParameter, "Too many parameters for one raw record");

    RawRecord record;
    record.kind = RawRecord::kKindValues;
    record.list.count = static_cast<uint8_t>(parameters.size());
    // Keeps the latest error while the loop goes on, so that later unsuitable parameters are
    // reported too; the record is written only if no error was stored.
    Result result;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const DataParameter& parameter = parameters[i];
        RawEntry& entry = record.list.entries[i];
        bool supported = true;
        // The ID keeps the width of its type: a uint16_t takes two bytes in the record and a
        // uint32_t four, even when the number is small.
        if (const auto* n16 = boost::get<uint16_t>(&parameter.id.id))
        {
            entry.idKind = RawEntry::kIdKind16;
            entry.id = *n16;
        }
        else if (const auto* n32 = boost::get<uint32_t>(&parameter.id.id))
        {
            entry.idKind = RawEntry::kIdKind32;
            entry.id = *n32;
        }
        else
        {
            supported = false;
        }

        if (const auto* i16 = boost::get<int16_t>(&parameter.value))
        {
            entry.valueKind = RawEntry::kValueInt16;
            entry.int16Value = *i16;
        }
        else if (const auto* f = boost::get<float>(&parameter.value))
        {
            entry.valueKind = RawEntry::kValueBytes4;
            // Copies the float's four bytes as they lie in memory, with no conversion of number
            // type or byte order.
            std::memcpy(entry.bytes4.data(), f, 4);
        }
        else if (const auto* text = boost::get<std::string>(&parameter.value))
        {
            if (text->size() > RawEntry::kMaxText)
            {
                result = COBWIRE_RESULT(kProtocolRawCategory, Result::kInvalidParameter, "String value size exceeds the limit");
                // Leaves before the copy below, so that oversized text is not written into the
                // entry.
                continue;
            }
            // The text ends at its first zero byte: five bytes made of "ab", a zero and "cd" pass
            // the size check as 5 but are stored with length 2.
            const size_t length = std::strlen(text->c_str());
            entry.valueKind = RawEntry::kValueText;
            entry.textLength = static_cast<uint8_t>(length);
            std::memcpy(entry.text.data(), text->data(), length);
            entry.text[length] = '\0';
        }
        else
        {
            supported = false;
        }
        if (!supported)
            result = COBWIRE_RESULT(kProtocolRawCategory, Result::kInvalidParameter, "Unsupported id/value type(s)");
    }
    if (!result.IsOk())
        return result;
    return WriteRawRecord(record, buffer);
}

Result ProtocolRaw::Noop() { return Result(); }

Result ProtocolRaw::EncodeSettingGet(Buffer&, std::span<const DataParameterId>, uint32_t, uint8_t) { return Result(); }

Result ProtocolRaw::EncodeParameterGet(Buffer&, std::span<const DataParameterId>, uint32_t, uint8_t)
{
    return Result(Result::kNotImplemented);
}

Result ProtocolRaw::EncodeParameterReset(Buffer&, std::span<const DataParameterId>, uint32_t, uint8_t)
{
    return Result(Result::kNotImplemented);
}

Result ProtocolRaw::EncodeParameterSubscribe(Buffer&, std::span<const DataParameterId>, uint32_t, uint8_t)
{
    return Result(Result::kNotImplemented);
}

Result ProtocolRaw::EncodeParameterUnsubscribe(Buffer&, std::span<const DataParameterId>, uint32_t, uint8_t)
{
    return Result(Result::kNotImplemented);
}

} // namespace Korvane::Cobwire
