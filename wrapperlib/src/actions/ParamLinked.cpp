/*
 * Copies a change of one parameter to the other members of its group, mirrored where the reverse
 * flags differ. Create checks the XML description and registers one object for the link parameter
 * and for the members, so their changes all arrive in OnParamChanged. There mBusyId stops the
 * group from answering its own writes, and mLinkActive decides whether a member's change is passed
 * on. Refresh feeds the current values through the same path, the link parameter first.
 */
#include "wrapperlib/actions/ParamLinked.h"

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/CException.h"
#include "basictools/XmlBoolAttribute.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kParamLinkedSource = "wrapperlib/src/actions/ParamLinked";

// A missing attribute gives the default; a present one goes to the strict parser, with the element
// and attribute names.
bool StrictBool(const XmlNode* node, const char* attribute, bool defaultValue)
{
    const XmlAttribute* a = node->first_attribute(attribute);
    if (a == nullptr)
        return defaultValue;
    return ParseXmlBool(std::string_view(a->value(), a->value_size()), ActionReading::NodeName(node), attribute);
}

} // namespace

// A negative link id means there is no link parameter, and the group is active from the start.
// Otherwise it stays inactive until the link parameter is heard with a value above 0.
ParamLinked::ParamLinked(IActionController* controller, int64_t linkParamId, std::vector<LinkedParam> members,
                         bool unidirectional)
    : IParamAction(controller), mLinkParamId(linkParamId), mLinkedParams(std::move(members)),
      mLinkActive(linkParamId < 0), mUnidirectional(unidirectional)
{
}

std::unique_ptr<ParamLinked> ParamLinked::Create(const XmlNode* node, IActionController* controller,
                                                 ActionReading::SShared& context)
{
    if (StrictBool(node, "vintrix", false))
        return nullptr;
    int64_t linkId = -1;
    if (node->first_attribute("link") != nullptr)
    {
        const uint32_t id = ActionReading::RequiredParamId(context, node, "link");
        if (controller != nullptr && !controller->GetParamDescriptor(id).mDefaultValue.IsFloat())
            throw CException("[ParamLinked] Link param must be a float param", kParamLinkedSource, __LINE__);
        linkId = id;
    }
    const bool unidirectional = ActionReading::OptionalBool(context, node, "unidirectional", false);
    std::vector<LinkedParam> members;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = ActionReading::NodeName(child);
        if (element != "param")
            throw CException("[ParamLinked] Unknown node " + element, kParamLinkedSource, __LINE__);
        const uint32_t id = ActionReading::RequiredParamId(context, child, "name");
        const bool reverse = StrictBool(child, "reverse", false);
        const bool master = StrictBool(child, "master", false);
        const uint32_t slot = SlotOfParamId(id);
        const LinkedParam* firstMaster = nullptr;
        // Slot 0 takes internal parameters only. Other slots take both kinds, but a reversed
        // member there must pass the stricter checks below.
        if (slot == 0 && !IsInternalParamId(id))
            throw CException("ParamLinked must be used with internal parameters only", kParamLinkedSource, __LINE__);
        if (slot != 0 && reverse && controller != nullptr)
        {
            const ParamDescriptor& d = controller->GetParamDescriptor(id);
            if (IsInternalParamId(id) || d.mProcessorBinding != ProcessorBinding::NotTransmitted)
                throw CException("Reversed ParamLinked must be used with vst non transmitted to processor only",
                                 kParamLinkedSource, __LINE__);
            if (d.IsAutomatable())
                throw CException("Reversed ParamLinked must be used with vst non automatable only", kParamLinkedSource,
                                 __LINE__);
            // Only members already read are searched, so a master has to be listed before the
            // reversed member that depends on it. With several masters the first one is used.
            for (const LinkedParam& m : members)
                if (m.master && firstMaster == nullptr)
                    firstMaster = &m;
            if (firstMaster == nullptr)
                throw CException("Reversed ParamLinked must be associated with a master parameter", kParamLinkedSource,
                                 __LINE__);
        }
        // Switching the link on copies one value to the whole group without mirroring, which would
        // not suit a reversed member.
        if (reverse && linkId >= 0)
            throw CException("[ParamLinked] reverse and link_param does not work well together", kParamLinkedSource, __LINE__);
        // The engine side sends the master the mirrored value of this member,
        // which the processor never receives itself.
        if (firstMaster != nullptr)
            controller->SetParamMasterId(id, firstMaster->id);
        members.push_back({id, reverse, master});
    }
    if (members.empty())
        throw CException("[ParamLinked] Found no parameters to link ", kParamLinkedSource, __LINE__);
    auto linked = std::make_unique<ParamLinked>(controller, linkId, std::move(members), unidirectional);
    if (controller != nullptr)
    {
        if (linkId >= 0)
            controller->RegisterForAction(static_cast<uint32_t>(linkId), linked.get());
        // The local vector has been moved from, so the ids are taken from the new object.
        for (const LinkedParam& m : linked->mLinkedParams)
            controller->RegisterForAction(m.id, linked.get());
    }
    return linked;
}

void ParamLinked::Refresh()
{
    if (mController == nullptr)
        return;
    // The preset-loading source keeps these replayed changes from opening edit brackets.
    auto hear = [this](uint32_t id) {
        ParamChangedNotification(id, ParamValue(mController->GetFloatParamValue(id)), ActionSource::kPresetLoading);
    };
    // The link parameter goes first because mLinkActive decides whether the members' values are
    // passed on.
    if (mLinkParamId >= 0)
        hear(static_cast<uint32_t>(mLinkParamId));
    // Each value is read when its turn comes, not collected beforehand, so writes caused by an
    // earlier member can be seen.
    for (const LinkedParam& m : mLinkedParams)
        hear(m.id);
}

void ParamLinked::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    if (mController == nullptr)
        return;
    // The writes below can notify this object again for the other members. Dropping those ids
    // while one is being handled keeps two members from answering each other without end.
    if (mBusyId >= 0 && mBusyId != static_cast<int64_t>(id))
        return;
    auto isMaster = [&] {
        for (const LinkedParam& m : mLinkedParams)
            if (m.id == id && m.master)
                return true;
        return false;
    };
    const bool isLink = mLinkParamId >= 0 && static_cast<int64_t>(id) == mLinkParamId;
    // Only masters drive the members of a one-way group; the link parameter
    // is no member and keeps switching the linking on and off.
    if (mUnidirectional && !isLink)
    {
        const LinkedParam* first = nullptr;
        // If an id is listed twice, its first entry decides whether it is a master.
        for (const LinkedParam& m : mLinkedParams)
            if (m.id == id && first == nullptr)
                first = &m;
        if (first == nullptr || !first->master)
            return;
    }
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    // Clears the busy mark on each way out below, including an exception; a mark left behind would
    // block the other ids.
    struct BusyReset
    {
        int64_t& busy;
        ~BusyReset() { busy = -1; }
    } reset{mBusyId};
    mBusyId = id;
    // During a load the link state is recorded without copying anything, so the loaded member
    // values are not overwritten by the switch. Changes of members that are not masters stop here.
    if (mController->GetPresetLoading())
    {
        if (isLink)
            mLinkActive = v > 0.0f;
        if (!isMaster())
            return;
    }
    if (isLink)
    {
        const bool on = v > 0.0f;
        // Only a crossing of 0 matters: going from 0.4 to 0.9 leaves the link on and writes
        // nothing.
        if (on == mLinkActive)
            return;
        mLinkActive = on;
        if (on)
        {
            // The first listed member supplies the common value when the link is switched on.
            // Switching it off leaves the members as they are.
            const float a = mController->GetFloatParamValue(mLinkedParams.front().id);
            for (const LinkedParam& m : mLinkedParams)
            {
                mController->BeginEdit(ActionSource::kInternal, m.id);
                ActionUtils::SetFloat(*mController, source, m.id, a);
                mController->EndEdit(ActionSource::kInternal, m.id);
            }
        }
        return;
    }
    if (!mLinkActive)
        return;
    bool r = false;
    for (const LinkedParam& m : mLinkedParams)
        if (m.id == id)
            r = m.reverse;
    // Loads, restored host state and update notifications are not user gestures, so their copies
    // are written without BeginEdit and EndEdit.
    const bool bracket = !(mController->IsLoadingPreset() || source == ActionSource::kHostState ||
                           source == ActionSource::kPresetLoading || source == ActionSource::kUpdateAndNotify);
    for (const LinkedParam& m : mLinkedParams)
    {
        if (m.id == id)
            continue;
        if (bracket)
            mController->BeginEdit(ActionSource::kInternal, m.id);
        // Equal flags copy, different flags mirror: if a plain member moves to 0.3, other plain
        // members get 0.3 and reversed ones 0.7. If a reversed member moves to 0.7, the plain ones
        // get 0.3.
        ParamValue x(m.reverse == r ? v : 1.0f - v);
        // The original source is passed on, so listeners see the copy as coming from the same
        // origin as the change.
        mController->SetParamValueIfChanged(source, m.id, x);
        if (bracket)
            mController->EndEdit(ActionSource::kInternal, m.id);
    }
}

} // namespace Korvane::WrapperLib
