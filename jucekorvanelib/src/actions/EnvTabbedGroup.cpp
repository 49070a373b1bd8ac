/*
 * Shows one tab of a group by the value index of a discrete parameter, where the third choice may
 * split into two variants picked by a second, on/off parameter. Create reads the element, adds the
 * tabs in document order and checks their number; later parameter updates reach
 * UpdateViewFromModel, which switches visibility through Show. The position in mTabs is the
 * meaning of a tab, so entries are nulled rather than erased when a component goes away. mSynced
 * and mCurrentTab carry the state between the updates of the two parameters.
 */
#include "jucekorvanelib/actions/EnvTabbedGroup.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kEnvTabbedGroupSource = "jucekorvanelib/src/actions/EnvTabbedGroup";

}  // namespace

ISmartComponentListener* EnvelopeTabbedGroup::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> ids = Actions::ReadParamAttributes(node, shared, title).List();
    const XmlNode* style = shared.GetStyle(node);
    // Without the attribute the group counts as synced, so two parameters and four tabs are
    // required; turned off, one parameter and three tabs.
    bool synced = true;
    if (const XmlAttribute* a = FindAttribute("synced-param", node, style))
        synced = GetXmlBoolAttribute(a, DeclarativeUI::NodeNameOf(node));
    auto group = std::make_unique<EnvelopeTabbedGroup>(title, shared.mControllerGenerator, ids, synced);
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "envelope")
            continue;
        const auto name = Actions::OwnText(child, "component", shared);
        if (!name)
            throw CException("[EnvTabbedGroup] An envelope has no component.", kEnvTabbedGroupSource, __LINE__);
        SmartComponent* tab = shared.mRootComponent != nullptr ? shared.mRootComponent->GetChild(*name, true) : nullptr;
        if (tab == nullptr)
            throw CException("[EnvTabbedGroup] Component " + *name + " does not exist.", kEnvTabbedGroupSource, __LINE__);
        group->AddTab(tab);
    }
    if (group->GetTabs().size() < group->GetNeededTabs())
        throw CException("[EnvTabbedGroup] Needs " + std::to_string(group->GetNeededTabs()) +
                             " tabs, actual : " + std::to_string(group->GetTabs().size()),
                         kEnvTabbedGroupSource, __LINE__);
    return group.release();
}

EnvelopeTabbedGroup::EnvelopeTabbedGroup(const std::string& title,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<int32_t>& paramIds, bool hasSyncedParam)
    : IViewControlled(generator, std::vector<int>(paramIds.begin(), paramIds.end()), nullptr),
      ISmartComponentListener(title),
      mParamIds(paramIds),
      mHasSyncedParam(hasSyncedParam)
{
    // UpdateViewFromModel indexes mParamIds[0], and [1] when synced, without a check of its own,
    // so the exact count is enforced here.
    const std::size_t expected = hasSyncedParam ? 2 : 1;
    if (mParamIds.size() != expected)
        throw CException("[Envelope tabbed group] Wrong number of parameters, expected : " + std::to_string(expected) +
                             ", actual : " + std::to_string(mParamIds.size()),
                         kEnvTabbedGroupSource, __LINE__);
}

EnvelopeTabbedGroup::~EnvelopeTabbedGroup()
{
    for (SmartComponent* tab : mTabs)
        if (tab != nullptr && IsWatching(tab))
            SmartComponent::RemoveListener(tab, this);
}

void EnvelopeTabbedGroup::AddTab(SmartComponent* tab)
{
    if (mTabs.size() >= kMaxTabs)
        return;
    mTabs.push_back(tab);
    SmartComponent::AddListener(tab, this);
}

void EnvelopeTabbedGroup::Show(std::size_t tab, bool on)
{
    if (tab < mTabs.size() && mTabs[tab] != nullptr)
        mTabs[tab]->ShowIfPositive(on ? 1 : 0);
}

void EnvelopeTabbedGroup::ShowSyncedVariant()
{
    Show(2, !mSynced);
    Show(3, mSynced);
}

void EnvelopeTabbedGroup::UpdateViewFromModel(int paramId)
{
    if (paramId == mParamIds[0]) {
        DeclarativeUI::IParameterController* c = GetParameterController(paramId);
        const int choice = c->GetValueIndex();
        // Choice 2 stands for two tabs: 0 and 1 are hidden, then mSynced decides between 2 and 3.
        // A higher index leaves the view as it was.
        if (mHasSyncedParam && choice >= 2) {
            if (choice == 2) {
                Show(0, false);
                Show(1, false);
                ShowSyncedVariant();
                mCurrentTab = mSynced ? 3 : 2;
            }
            return;
        }
        // Synced groups also run over tabs 2 and 3, so going back to choice 0 hides whichever
        // variant was shown.
        for (std::size_t j = 0; j < GetNeededTabs(); ++j)
            Show(j, static_cast<int>(j) == choice);
        mCurrentTab = choice;
    } else if (mHasSyncedParam && paramId == mParamIds[1]) {
        mSynced = GetParameterController(paramId)->GetValue() >= 0.5f;
        // Either variant has an index of 2 or more; with tab 0 or 1 in front the flag is only
        // stored for the next time choice 2 comes up.
        if (mCurrentTab >= 2)
            ShowSyncedVariant();
    }
}

void EnvelopeTabbedGroup::onAllGUILoaded()
{
    // The on/off parameter goes first, so that the choice read next picks its variant from the
    // loaded mSynced and not from the initial false.
    if (mHasSyncedParam)
        UpdateViewFromModel(mParamIds[1]);
    UpdateViewFromModel(mParamIds[0]);
}

void EnvelopeTabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    std::replace(mTabs.begin(), mTabs.end(), component, static_cast<SmartComponent*>(nullptr));
}

}  // namespace Korvane::JuceKorvaneLib
