#pragma once
// The "msegpanelmanager" action: an editor of several multi-segment
// envelopes sharing two alternative panels. A selector parameter picks the
// edited envelope; that envelope's switch parameter decides which panel
// (and which preset component) is visible.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class MsegPanelManager : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // ids: the selector, then one switch per envelope.
    MsegPanelManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int>& ids, int32_t nbEnvs);
    ~MsegPanelManager() override = default;

    void AddPanel(SmartComponent* panel) { mPanels.push_back(panel); }
    void AddPreset(SmartComponent* preset) { mPresets.push_back(preset); }

    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;

    // With exactly two panels: shows panel `index` (and its preset
    // component) and hides the other.
    void ShowPanel(int32_t index);

    int32_t GetCurrentPanel() const { return mCurrentPanel; }
    int32_t GetSelectedEnv() const { return mSelectedEnv; }

private:
    std::vector<int> mParamIds;
    int32_t mNbEnvs = 0;
    int32_t mCurrentPanel = 0;
    int32_t mSelectedEnv = 0;
    std::vector<SmartComponent*> mPanels;
    std::vector<SmartComponent*> mPresets;
};

}  // namespace Korvane::JuceKorvaneLib
