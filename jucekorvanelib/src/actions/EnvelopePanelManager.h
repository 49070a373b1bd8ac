#pragma once
// The "envelopepanelmanager" action of the envelope pages: a selector
// parameter picks one of several envelopes, and the selected envelope's own
// discrete parameter picks which of three panels is shown.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class EnvelopePanelManager : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static constexpr std::size_t kPanelCount = 3;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // paramIds: the selector, then one parameter per envelope (nbEnv + 1 in all).
    EnvelopePanelManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds, int32_t nbEnv);
    ~EnvelopePanelManager() override;

    void AddPanel(SmartComponent* panel);
    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    int32_t GetSelectedEnv() const { return mSelectedEnv; }
    int32_t GetCurrentPanel() const { return mCurrentPanel; }
    const std::vector<SmartComponent*>& GetPanels() const { return mPanels; }

private:
    void ShowPanel(int index);
    int DiscreteIndex(int32_t paramId);

    int32_t mNbEnv;
    int32_t mSelectedEnv = 0;
    int32_t mCurrentPanel = 0;
    std::vector<SmartComponent*> mPanels;
    std::vector<int32_t> mParamIds;
};

}  // namespace Korvane::JuceKorvaneLib
