/*
 * Declares two self-deleting, reference-counted objects: a list of typed attributes and a message
 * that names itself and carries one such list. Whoever creates either one holds its first
 * reference and ends it with release, not with delete. The message makes its list when it is first
 * asked for, so a message without attributes costs no list.
 */
#pragma once
// The message and attribute list the bridge's host application makes when a
// plug-in asks it for one (IHostApplication::createInstance).
#include <atomic>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace Korvane::AAXBridge {

class HostAttributeList final : public Steinberg::Vst::IAttributeList
{
public:
    HostAttributeList() = default;
    virtual ~HostAttributeList() = default;

    Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
    Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
    Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
    Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override;

private:
    using Value = std::variant<Steinberg::int64, double, std::u16string, std::vector<char>>;
    // One map serves all four types, so a key has one value at a time: setting "n" as an int and
    // then as a float leaves just the float.
    std::map<std::string, Value> mValues;
    // Starts at 1, the creator's reference. Atomic, so addRef and release may come from different
    // threads; the map itself has no lock.
    std::atomic<Steinberg::uint32> mRefs{1};
};

class HostMessage final : public Steinberg::Vst::IMessage
{
public:
    HostMessage() = default;
    virtual ~HostMessage();

    Steinberg::FIDString PLUGIN_API getMessageID() override { return mId.c_str(); }
    // A null id is stored as empty text, since a std::string cannot be assigned from null.
    void PLUGIN_API setMessageID(Steinberg::FIDString id) override { mId = id != nullptr ? id : ""; }
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override;

private:
    std::string mId;
    // Null until the first getAttributes; from then on the message owns one reference.
    HostAttributeList* mAttributes = nullptr;
    std::atomic<Steinberg::uint32> mRefs{1};
};

} // namespace Korvane::AAXBridge
