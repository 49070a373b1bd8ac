/*
 * Builds the panel switcher from its node and keeps one of two panels visible as parameters
 * change. Create checks the parameter ids and collects the components, then UpdateViewFromModel
 * turns parameter changes into ShowPanel calls. Both rely on the order of mParamIds: slot 0 is the
 * selector and slot k the switch of envelope k - 1. onAllGUILoaded sets the first state through
 * the same path.
 */
#include "jucekorvanelib/actions/MsegPanelManager.h"

#include <algorithm>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kMsegPanelManagerSource = "jucekorvanelib/src/actions/MsegPanelManager";
}

ISmartComponentListener* MsegPanelManager::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> ids = Actions::ReadParamAttributes(node, shared, title).List();
    int32_t nbEnvs = 0;
    if (const XmlAttribute* a = FindAttribute("nb-envs", node, shared.GetStyle(node)))
        nbEnvs = Actions::PlainInt(std::string(a->value(), a->value_size()));
    // The list must hold the selector plus one switch per envelope, so an nb-envs of 3 needs 4
    // ids. Without the attribute exactly one id passes. The sum is made in 64 bits so that the
    // largest count cannot overflow.
    if (static_cast<int64_t>(ids.size()) != static_cast<int64_t>(nbEnvs) + 1)
        throw CException("[Envelope Panel Manager] Wrong number of parameters, expected : " +
                             std::to_string(static_cast<int64_t>(nbEnvs) + 1) +
                             ", actual : " + std::to_string(ids.size()),
                         kMsegPanelManagerSource, __LINE__);
    auto manager = std::make_unique<MsegPanelManager>(title, shared.mControllerGenerator, ids, nbEnvs);

    auto lookUp = [&](const XmlNode* child) -> SmartComponent* {
        const std::string name = DeclarativeUI::AttributeText(DeclarativeUI::OwnAttribute(child, "name"));
        SmartComponent* c = shared.mRootComponent != nullptr ? shared.mRootComponent->GetChild(name, true) : nullptr;
        if (c == nullptr)
            throw CException("[Mseg Panel Manager] Component " + name + " does not exist.", kMsegPanelManagerSource, __LINE__);
        return c;
    };
    // Node order decides the roles: the first panel shows while the switch is at 0, the second
    // once it is above 0. Presets pair with panels by the same index.
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string name = DeclarativeUI::NodeNameOf(child);
        if (name == "panel") {
            SmartComponent* c = lookUp(child);
            if (manager->mPanels.size() >= 2)
                throw CException("[Envelope Panel Manager] Trying to have more than 2 panels.", kMsegPanelManagerSource, __LINE__);
            manager->AddPanel(c);
        } else if (name == "presets") {
            SmartComponent* c = lookUp(child);
            if (manager->mPresets.size() >= 2)
                throw CException("[Envelope Panel Manager] Trying to have more than 2 presets.", kMsegPanelManagerSource, __LINE__);
            manager->AddPreset(c);
        }
    }
    return manager.release();
}

MsegPanelManager::MsegPanelManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int>& ids, int32_t nbEnvs)
    : IViewControlled(generator, ids, nullptr), ISmartComponentListener(title), mParamIds(ids), mNbEnvs(nbEnvs)
{
}

void MsegPanelManager::ShowPanel(int32_t index)
{
    if (mPanels.size() != 2)
        return;
    for (int32_t i = 0; i < 2; ++i) {
        const bool shown = i == index;
        mPanels[static_cast<std::size_t>(i)]->setVisible(shown);
        // Presets may be fewer than panels; a lone preset follows panel 0.
        if (static_cast<std::size_t>(i) < mPresets.size())
            mPresets[static_cast<std::size_t>(i)]->setVisible(shown);
    }
    mCurrentPanel = index;
}

void MsegPanelManager::UpdateViewFromModel(int paramId)
{
    const auto it = std::find(mParamIds.begin(), mParamIds.end(), paramId);
    if (it == mParamIds.end())
        return;
    const auto pos = static_cast<int32_t>(it - mParamIds.begin());
    // The selector's value index is itself the slot of the switch to read: index 2 stores
    // mSelectedEnv 1 and reads mParamIds[2].
    if (pos == 0) {
        DeclarativeUI::IParameterController* selector = GetParameterController(paramId);
        const int32_t k = selector->GetValueIndex();
        mSelectedEnv = k - 1;
        // An index beyond the envelopes names no switch parameter.
        if (k < 0 || static_cast<std::size_t>(k) >= mParamIds.size())
            return;
        ShowPanel(GetParameterController(mParamIds[static_cast<std::size_t>(k)])->GetValue() > 0.0f ? 1 : 0);
        return;
    }
    // A switch acts only while its envelope is selected: with mSelectedEnv 1, a change in slot 2
    // counts and one in slot 3 is ignored. The ignored value is read later, when the selector
    // moves there.
    if (pos - 1 == mSelectedEnv && pos <= mNbEnvs)
        ShowPanel(GetParameterController(paramId)->GetValue() > 0.0f ? 1 : 0);
}

void MsegPanelManager::onAllGUILoaded()
{
    // Passing the selector is enough, as its branch also reads the switch of the selected
    // envelope.
    if (!mParamIds.empty())
        UpdateViewFromModel(mParamIds.front());
}

}  // namespace Korvane::JuceKorvaneLib
