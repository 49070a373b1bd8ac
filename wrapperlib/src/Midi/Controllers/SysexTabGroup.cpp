/*
 * Makes a set of buttons act as tabs with one current at a time. SetAttributes turns each
 * controller element into a tab and connects to its button's ToggleOn and ToggleOff; those
 * handlers and the group's slots lead to SetState. SetState moves mCurrent first and then switches
 * buttons and components, so the signals it causes come back to the handlers and end there. On a
 * switch between two tabs, only components they do not share change visibility. Buttons and
 * components must be registered before the group is parsed, and InitAfterBuild selects the default
 * tab.
 */
#include "wrapperlib/Midi/Controllers/SysexTabGroup.h"

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StlUtils.h"
#include "wrapperlib/Midi/Controllers/SysexButton.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kTabChannel = "controllers";
constexpr const char* kTabSource = "wrapperlib/src/Midi/Controllers/SysexTabGroup";

std::string TagOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}
}  // namespace

SysexTabGroup::SysexTabGroup(std::string name) : ISysexAction(std::move(name))
{
    RegisterSignal<void(int)>("StateChanged", &mStateChanged);
    RegisterSlot<void()>("Prev", [this] {
        // Stops at the first tab; the index is unsigned, so 0 - 1 would wrap round to a huge
        // value.
        if (mCurrent != 0)
            SetState(mCurrent - 1, false, true);
    });
    RegisterSlot<void()>("Next", [this] {
        if (mCurrent + 1 < mTabButtons.size())
            SetState(mCurrent + 1, false, true);
    });
    // A negative n also becomes a huge index, -1 turning into 18446744073709551615, which lies
    // past the last tab.
    RegisterSlot<void(int)>("SetActive", [this](int n) {
        SetState(static_cast<uint64_t>(static_cast<int64_t>(n)), false, true);
    });
    RegisterSlot<void()>("Reset", [this] { SetState(mDefault, false, true); });
}

SysexTabGroup::~SysexTabGroup() = default;

void SysexTabGroup::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    mAllOff = JuceKorvaneLib::GetAttributeValue<unsigned long long>("all-off-idx", element, nullptr, kNone,
                                                                    shared.mNumericConstants, kNone);
    for (const XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag = TagOf(child);
        if (tag == "default") {
            // read wide so that a value above the 32-bit range is "too big"
            const long long index = JuceKorvaneLib::GetRequiredAttributeValue<long long>(
                "index", child, nullptr, shared.mNumericConstants, mName, std::numeric_limits<int32_t>::max());
            // Stored without a check against the tabs, since their elements may follow this one;
            // SetState catches an index that has no tab.
            mDefault = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(index)));
        } else if (tag == "controller") {
            ParseControllerChild(child, shared);
        } else {
            KLOG_LOC(kTabChannel, kLogError, ": Unknown tag ", tag, " in tab_group ", mName);
        }
    }
}

void SysexTabGroup::ParseControllerChild(const XmlNode* element, SysexShared& shared)
{
    const std::string control = shared.GetRequiredAttribute("control", element, nullptr, {});
    // Taken before the button is appended, so it is the tab's position in document order. Slots
    // and handlers capture it, so mTabButtons must not be reordered afterwards.
    const uint64_t tabIndex = mTabButtons.size();
    RegisterSlot<void()>("SetActive_" + stlutils::ReplaceConstants(control, {{" ", "_"}}),
                         [this, tabIndex] { SetState(tabIndex, false, true); });
    if (const XmlAttribute* title = JuceKorvaneLib::FindAttribute("title", element, nullptr)) {
        // A second slot name for the same tab. The title is used as resolved, without the
        // replacement applied to the control name.
        RegisterSlot<void()>(
            "SetActive_" + shared.ResolveText(std::string_view(title->value(), title->value_size()),
                                              shared.mStringConstants),
            [this, tabIndex] { SetState(tabIndex, false, true); });
    }
    const auto found = shared.components.find(control);
    if (found == shared.components.end())
        throw CException("[SYXML] Cannot find reference to component named " + control + " in XML", kTabSource,
                         __LINE__);
    auto* button = dynamic_cast<SysexButton*>(found->second);
    if (button == nullptr)
        throw CException("[SYXML] Cannot point non-button component '" + control + "' to tab group '" + mName +
                             "'",
                         kTabSource, __LINE__);
    // Done before the handlers are connected, so switching the button off here does not run the
    // ToggleOff handler below.
    button->SetOn(false, true);

    JuceKorvaneLib::DeclarativeUI::SignalSlotEntry on, off;
    button->GetSignal("ToggleOn", on);
    button->GetSignal("ToggleOff", off);
    // The cast must name the exact signal type the button registered, or any_cast throws. When
    // SetState itself lit the button, tabIndex already equals mCurrent and the nested call returns
    // at once.
    boost::any_cast<boost::signals2::signal<void()>*>(on.mValue)->connect([this, tabIndex] {
        KLOG_LOC(kTabChannel, kLogNotice, ": controller button pressed => index=", tabIndex);
        SetState(tabIndex, false, true);
    });
    boost::any_cast<boost::signals2::signal<void()>*>(off.mValue)->connect([this, tabIndex, button] {
        // SetState has already moved mCurrent when it switches the old button off: going from tab
        // 0 to tab 2, the handler of tab 0 sees 2 and leaves.
        if (tabIndex != mCurrent)
            return;
        // Here the current button was itself switched off. The group moves to the all-off tab if
        // that is a different one; otherwise the button is lit again without signals, so the tab
        // stays selected.
        if (mAllOff != kNone && mAllOff != tabIndex)
            SetState(mAllOff, false, true);
        else
            button->SetOn(true, false);
    });
    mTabButtons.push_back(button);

    Tab tab;
    for (const XmlNode* child = element->first_node("component"); child; child = child->next_sibling("component")) {
        const std::string name = shared.GetRequiredAttribute("name", child, nullptr, {});
        const auto component = shared.components.find(name);
        if (component == shared.components.end())
            throw CException("[SYXML] Cannot find component named " + name + " in tab_group " + mName, kTabSource,
                             __LINE__);
        tab.components.insert(component->second);
    }
    // Held by pointer so that its address survives the move of the tab into the map;
    // RegisterSignal is given that address.
    tab.activated = std::make_unique<boost::signals2::signal<void(int)>>();
    auto* activated = tab.activated.get();
    // A button listed twice keeps its first tab. The new signal may already be gone with the
    // rejected tab, so the second Activated name is bound to the first tab's signal.
    const auto inserted = mTabs.emplace(button, std::move(tab));
    RegisterSignal<void(int)>("Activated_" + std::to_string(tabIndex),
                              inserted.second ? activated : inserted.first->second.activated.get());
}

// Null for an index past the last tab, which lets SetState skip the old tab when there was none.
SysexTabGroup::Tab* SysexTabGroup::TabAt(uint64_t index)
{
    if (index >= mTabButtons.size())
        return nullptr;
    const auto it = mTabs.find(mTabButtons[index]);
    return it == mTabs.end() ? nullptr : &it->second;
}

void SysexTabGroup::SetShown(SysexComponent* component, bool shown)
{
    if (component->GetVisibleFlag() == shown)
        return;
    component->SetVisibleFlag(shown);
}

void SysexTabGroup::SetState(uint64_t index, bool resetAll, bool display)
{
    if (index == mCurrent)
        return;
    if (index >= mTabButtons.size()) {
        KLOG(kTabChannel, kLogError, mName, " - Trying to set a state that doesn't exists : ", index);
        return;
    }
    const uint64_t previous = mCurrent;
    mCurrent = index;
    KLOG_LOC(kTabChannel, kLogDebug, ": Set state [", previous, " => ", index, "]");
    Tab* next = TabAt(index);
    std::set<SysexComponent*> toActivate;
    if (resetAll) {
        for (uint64_t i = 0; i < mTabButtons.size(); ++i) {
            if (i == index)
                continue;
            mTabButtons[i]->SetOn(false, true);
            if (Tab* other = TabAt(i)) {
                for (SysexComponent* c : other->components)
                    SetShown(c, false);
                (*other->activated)(0);
            }
        }
    } else if (Tab* old = TabAt(previous)) {
        // With old components {A, B} and next {B, C}, A is hidden and C shown, while B is left
        // alone and sends no visibility signals.
        std::set<SysexComponent*> toDeactivate;
        for (SysexComponent* c : old->components) {
            if (next->components.count(c) == 0)
                toDeactivate.insert(c);
        }
        for (SysexComponent* c : next->components) {
            if (old->components.count(c) == 0)
                toActivate.insert(c);
        }
        mTabButtons[previous]->SetOn(false, true);
        for (SysexComponent* c : toDeactivate) {
            KLOG_LOC(kTabChannel, kLogNotice, ": Deactivating ", c->GetName());
            SetShown(c, false);
        }
        (*old->activated)(0);
    }
    // The display argument serves as the notify flag here: InitAfterBuild passes false, so the
    // default button lights up without sending ToggleOn.
    mTabButtons[index]->SetOn(true, display);
    for (SysexComponent* c : toActivate) {
        KLOG_LOC(kTabChannel, kLogNotice, ": Activating ", c->GetName());
        SetShown(c, true);
    }
    (*next->activated)(1);
    // Sent last, once the buttons, the components and the Activated signals of the switch are
    // done.
    mStateChanged(static_cast<int>(index));
}

void SysexTabGroup::InitAfterBuild(SysexShared& shared)
{
    (void)shared;
    // Relies on all tabs being parsed by now. The resetAll argument switches off every other
    // button, not just the previous one; a default without a tab leaves the group as it is.
    SetState(mDefault, true, false);
}

} // namespace Korvane::WrapperLib
