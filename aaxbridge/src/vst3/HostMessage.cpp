/*
 * Stores a plug-in's attributes by key and hands them back by type, and carries them inside a
 * message. A setter replaces whatever its key held, even a value of another type; a getter
 * succeeds when the key is present with exactly its own type. Both classes delete themselves when
 * their last reference is released, and the message holds one reference to its list until its
 * destructor gives it back.
 */
#include "HostMessage.h"

#include <cstring>

using namespace Steinberg;

namespace Korvane::AAXBridge {

tresult HostAttributeList::setInt(AttrID id, int64 value)
{
    if (id == nullptr)
        return kInvalidArgument;
    mValues[id] = value;
    return kResultOk;
}

tresult HostAttributeList::getInt(AttrID id, int64& value)
{
    // A null id becomes end(), so no std::string is built from a null pointer. An absent key and a
    // value of another type then leave by the same return, with the caller's value untouched.
    const auto it = id != nullptr ? mValues.find(id) : mValues.end();
    if (it == mValues.end() || !std::holds_alternative<int64>(it->second))
        return kResultFalse;
    value = std::get<int64>(it->second);
    return kResultOk;
}

tresult HostAttributeList::setFloat(AttrID id, double value)
{
    if (id == nullptr)
        return kInvalidArgument;
    mValues[id] = value;
    return kResultOk;
}

tresult HostAttributeList::getFloat(AttrID id, double& value)
{
    const auto it = id != nullptr ? mValues.find(id) : mValues.end();
    if (it == mValues.end() || !std::holds_alternative<double>(it->second))
        return kResultFalse;
    value = std::get<double>(it->second);
    return kResultOk;
}

tresult HostAttributeList::setString(AttrID id, const Vst::TChar* string)
{
    if (id == nullptr || string == nullptr)
        return kInvalidArgument;
    std::u16string text;
    for (size_t i = 0; string[i] != 0; ++i)
        text.push_back(static_cast<char16_t>(string[i]));
    mValues[id] = std::move(text);
    return kResultOk;
}

tresult HostAttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    const auto it = id != nullptr ? mValues.find(id) : mValues.end();
    if (it == mValues.end() || !std::holds_alternative<std::u16string>(it->second) || string == nullptr ||
        sizeInBytes < sizeof(Vst::TChar))
        return kResultFalse;
    const std::u16string& text = std::get<std::u16string>(it->second);
    // The size is in bytes, and one unit is kept for the terminator: 256 bytes hold 128 two-byte
    // units, so 127 of text. Longer text is cut and still reported as success. The size check
    // above keeps this subtraction from wrapping.
    const size_t room = sizeInBytes / sizeof(Vst::TChar) - 1;
    const size_t n = text.size() < room ? text.size() : room;
    for (size_t i = 0; i < n; ++i)
        string[i] = static_cast<Vst::TChar>(text[i]);
    string[n] = 0;
    return kResultOk;
}

tresult HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    // Null data is accepted with size 0 and stores an empty block.
    if (id == nullptr || (data == nullptr && sizeInBytes > 0))
        return kInvalidArgument;
    const auto* bytes = static_cast<const char*>(data);
    mValues[id] = std::vector<char>(bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    const auto it = id != nullptr ? mValues.find(id) : mValues.end();
    if (it == mValues.end() || !std::holds_alternative<std::vector<char>>(it->second))
        return kResultFalse;
    const std::vector<char>& bytes = std::get<std::vector<char>>(it->second);
    // The pointer leads into the stored vector: it holds until this key is set again or the list
    // is deleted.
    data = bytes.data();
    sizeInBytes = static_cast<uint32>(bytes.size());
    return kResultOk;
}

tresult HostAttributeList::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IAttributeList::iid))
    {
        addRef();
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 HostAttributeList::release()
{
    // The count is copied because the object may be gone by the time it is returned.
    const uint32 left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HostMessage::~HostMessage()
{
    // Released rather than deleted, so a list on which someone else holds a reference outlives the
    // message.
    if (mAttributes != nullptr)
        mAttributes->release();
}

Vst::IAttributeList* HostMessage::getAttributes()
{
    if (mAttributes == nullptr)
        mAttributes = new HostAttributeList();
    // No reference is added for the caller, who must call addRef to keep the list longer than the
    // message.
    return mAttributes;
}

tresult HostMessage::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IMessage::iid))
    {
        addRef();
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 HostMessage::release()
{
    const uint32 left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Korvane::AAXBridge
