/*
 * Keeps parameters with the same group number in step: a change reported to UpdateViewFromModel is
 * written to the others in its group. Create builds the action from its node, and slots then move
 * parameters between groups or suspend the linking. Copy mode passes on the value itself, offset
 * mode its distance from a stored baseline, so SetOffsetMode has to record the baselines first.
 * mUpdating stops the group's own writes from starting another round.
 */
#include "jucekorvanelib/actions/ViewLinkedGroup.h"

#include <algorithm>

#include "jucekorvanelib/actions/ActionParamList.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// One function shared by all instances; while it is empty, ModifierHeld asks the toolkit.
std::function<juce::ModifierKeys()>& ModifierSource()
{
    static std::function<juce::ModifierKeys()> source;
    return source;
}

}  // namespace

ISmartComponentListener* ViewLinkedGroup::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> ids = Actions::ReadParamAttributes(node, shared, title).List();
    auto action = std::make_unique<ViewLinkedGroup>(title, shared.mControllerGenerator, ids);
    if (Actions::OwnText(node, "mode", shared).value_or("") == "offset")
        action->SetOffsetMode();
    const std::string key = Actions::OwnText(node, "suspend-link", shared).value_or("");
    // Text other than the three names, or none, gives kNoKey, so no key can suspend the links.
    action->SetSuspendModifier(key == "alt" ? kAlt : key == "ctrlcmd" ? kCtrlCmd : key == "shift" ? kShift : kNoKey);
    return action.release();
}

ViewLinkedGroup::ViewLinkedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& paramIds)
    : ISmartComponentListener(title), IViewControlled(generator, std::vector<int>(paramIds.begin(), paramIds.end()),
                                                      nullptr)
{
    // Group 0 links to nothing until ChangeGroupValue, which takes a position in this list and not
    // a parameter id.
    for (int32_t id : paramIds)
        mLinks.emplace_back(id, 0);
    RegisterSlot<void(int, int)>("ChangeGroupValue", [this](int index, int group) {
        if (index >= 0 && static_cast<std::size_t>(index) < mLinks.size())
            mLinks[static_cast<std::size_t>(index)].second = group;
    });
    RegisterSlot<void(int)>("SuspendLinks", [this](int value) { mSuspended = value > 0; });
}

void ViewLinkedGroup::SetModifierSource(std::function<juce::ModifierKeys()> source)
{
    ModifierSource() = std::move(source);
}

void ViewLinkedGroup::SetOffsetMode()
{
    mMode = kOffset;
    mBaselines.clear();
    for (const auto& [id, group] : mLinks)
        mBaselines.emplace_back(id, GetParameterController(id)->GetValue());
}

bool ViewLinkedGroup::ModifierHeld() const
{
    if (mSuspendModifier == kNoKey)
        return false;
    const juce::ModifierKeys keys =
        ModifierSource() ? ModifierSource()() : juce::ModifierKeys::getCurrentModifiersRealtime();
    switch (mSuspendModifier) {
    case kAlt: return keys.isAltDown();
    case kCtrlCmd: return keys.isCommandDown() || keys.isCtrlDown();
    case kShift: return keys.isShiftDown();
    default: return false;
    }
}

float* ViewLinkedGroup::Baseline(int32_t paramId)
{
    for (auto& [id, value] : mBaselines)
        if (id == paramId)
            return &value;
    return nullptr;
}

void ViewLinkedGroup::UpdateViewFromModel(int paramId)
{
    if (mUpdating)
        return;
    const auto link = std::find_if(mLinks.begin(), mLinks.end(), [&](const auto& l) { return l.first == paramId; });
    if (link == mLinks.end())
        return;
    mUpdating = true;
    const int32_t group = link->second;
    const float current = GetParameterController(paramId)->GetValue();
    // In offset mode the baseline follows the parameter even while linking is off, so a move made
    // meanwhile is not passed on after resuming. With a baseline of 0.5 and a value of 0.7,
    // carried is -0.2.
    float carried = 0.0f;
    if (mMode == kCopy) {
        carried = current;
    } else if (float* baseline = Baseline(paramId); baseline != nullptr && *baseline != current) {
        carried = *baseline - current;
        *baseline = current;
    }
    if (!mSuspended && !ModifierHeld() && group != 0) {
        for (const auto& [id, g] : mLinks) {
            if (g != group)
                continue;
            if (mMode == kCopy) {
                // The changed parameter is in this loop too; the comparison skips it and others
                // already at the value.
                if (carried != GetParameterController(id)->GetValue())
                    SetParamValue(id, carried, true);
            } else if (carried != 0.0f && id != paramId) {
                if (float* baseline = Baseline(id)) {
                    *baseline -= carried;
                    // The baseline itself stays unclamped: 0.9 raised by 0.2 is stored as 1.1 but
                    // written as 1.0, and a later move down by 0.2 gives 0.9 again, so the spacing
                    // survives the ends of the range.
                    SetParamValue(id, std::clamp(*baseline, 0.0f, 1.0f), true);
                }
            }
        }
    }
    mUpdating = false;
}

}  // namespace Korvane::JuceKorvaneLib
