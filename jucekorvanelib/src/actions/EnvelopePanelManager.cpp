/*
 * Switches between three panels according to the discrete parameter of the envelope that a
 * selector parameter currently picks. mParamIds holds the selector at position 0 and envelope n at
 * position n, and the handling of updates rests on that layout. An update of the selector stores
 * the choice in mSelectedEnv and then reads the chosen envelope's parameter; an update of an
 * envelope's parameter counts only while that envelope is selected. Both ways end in ShowPanel,
 * which needs the full set of panels added beforehand.
 */
#include "jucekorvanelib/actions/EnvelopePanelManager.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kEnvelopePanelManagerSource = "jucekorvanelib/src/actions/EnvelopePanelManager";

}  // namespace

ISmartComponentListener* EnvelopePanelManager::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> ids = Actions::ReadParamAttributes(node, shared, title).List();
    const int32_t nbEnv = Actions::PlainInt(Actions::OwnValue(node, "nb-env").value_or("0"));
    if (nbEnv < 0)
        throw CException("[Envelope Panel Manager] nb-env cannot be negative, actual : " + std::to_string(nbEnv),
                         kEnvelopePanelManagerSource, __LINE__);
    // If a named panel does not exist or a fourth one is added, the throw destroys the manager,
    // and its destructor unregisters it from the panels added so far.
    auto manager = std::make_unique<EnvelopePanelManager>(title, shared.mControllerGenerator, ids, nbEnv);
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "panel")
            continue;
        const auto name = Actions::OwnValue(child, "name");
        if (!name)
            throw CException("[Env Panel Manager] A panel has no name.", kEnvelopePanelManagerSource, __LINE__);
        SmartComponent* panel = shared.mRootComponent != nullptr ? shared.mRootComponent->GetChild(*name, true) : nullptr;
        if (panel == nullptr)
            throw CException("[Env Panel Manager] Component " + *name + " does not exist.", kEnvelopePanelManagerSource, __LINE__);
        manager->AddPanel(panel);
    }
    // With fewer than three panels the manager builds and shows nothing.
    return manager.release();
}

EnvelopePanelManager::EnvelopePanelManager(const std::string& title,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& paramIds, int32_t nbEnv)
    : IViewControlled(generator, std::vector<int>(paramIds.begin(), paramIds.end()), nullptr),
      ISmartComponentListener(title),
      mNbEnv(nbEnv),
      mParamIds(paramIds)
{
    // The sum is made in 64 bits so that the largest nb-env cannot overflow. Create has ruled out
    // a negative nb-env, so passing this check also means that mParamIds holds at least the
    // selector, which is read next.
    if (static_cast<int64_t>(mParamIds.size()) != static_cast<int64_t>(nbEnv) + 1)
        throw CException("[Envelope Panel Manager] Wrong number of parameters, expected : " +
                             std::to_string(static_cast<int64_t>(nbEnv) + 1) +
                             ", actual : " + std::to_string(mParamIds.size()),
                         kEnvelopePanelManagerSource, __LINE__);
    // The selector picks envelope 1 .. nb-env (0: none): more items would
    // name envelopes that have no parameter.
    const int items = GetParameterController(mParamIds[0])->GetNbValues();
    if (items > nbEnv + 1)
        throw CException("[Envelope Panel Manager] The selector has " + std::to_string(items) +
                             " values, more than nb-env + 1 (" + std::to_string(nbEnv + 1) + ")",
                         kEnvelopePanelManagerSource, __LINE__);
}

EnvelopePanelManager::~EnvelopePanelManager()
{
    for (SmartComponent* panel : mPanels)
        if (panel != nullptr && IsWatching(panel))
            SmartComponent::RemoveListener(panel, this);
}

void EnvelopePanelManager::AddPanel(SmartComponent* panel)
{
    if (mPanels.size() >= kPanelCount)
        throw CException("[Envelope Panel Manager] Trying to have more than 3 panels.", kEnvelopePanelManagerSource, __LINE__);
    mPanels.push_back(panel);
    SmartComponent::AddListener(panel, this);
}

int EnvelopePanelManager::DiscreteIndex(int32_t paramId)
{
    DeclarativeUI::IParameterController* c = GetParameterController(paramId);
    return c->GetValueIndex();
}

void EnvelopePanelManager::UpdateViewFromModel(int paramId)
{
    const auto it = std::find(mParamIds.begin(), mParamIds.end(), paramId);
    if (it == mParamIds.end())
        return;
    const auto k = static_cast<int32_t>(it - mParamIds.begin());
    int32_t shown = paramId;
    if (k == 0) {
        const int s = DiscreteIndex(paramId);
        // s indexes mParamIds below, so an index past the last envelope is logged and dropped,
        // leaving selection and panel as they were.
        if (s > mNbEnv) {
            CLog::Log("gui", kLogWarning, "[Envelope Panel Manager] ", GetListenerName(), " : selector index ", s,
                      " beyond nb-env ", mNbEnv);
            return;
        }
        // With s = 2, mSelectedEnv becomes 1 and mParamIds[2] picks the panel. With s = 0 it
        // becomes -1, shown is the selector itself, and its index 0 brings up the first panel.
        mSelectedEnv = s - 1;
        shown = mParamIds[static_cast<std::size_t>(s)];
    } else if (k > mNbEnv || k != mSelectedEnv + 1) {
        return;
    }
    ShowPanel(DiscreteIndex(shown));
}

void EnvelopePanelManager::ShowPanel(int index)
{
    // Entries nulled by a deletion still count, so the remaining panels keep switching. An index
    // outside 0 to 2 hides the three.
    if (mPanels.size() != kPanelCount)
        return;
    for (std::size_t j = 0; j < kPanelCount; ++j)
        if (mPanels[j] != nullptr)
            mPanels[j]->ShowIfPositive(static_cast<int>(j) == index ? 1 : 0);
    mCurrentPanel = index;
}

void EnvelopePanelManager::onAllGUILoaded()
{
    // The selector alone is enough, since handling it also reads the selected envelope's
    // parameter.
    UpdateViewFromModel(mParamIds[0]);
}

void EnvelopePanelManager::onSmartComponentDeleted(SmartComponent* component)
{
    std::replace(mPanels.begin(), mPanels.end(), component, static_cast<SmartComponent*>(nullptr));
}

}  // namespace Korvane::JuceKorvaneLib
