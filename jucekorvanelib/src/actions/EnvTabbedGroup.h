#pragma once
// The "env_tabbed_group" action of the envelope pages: one of three tabs is
// shown according to a discrete parameter; with a synced parameter the third
// choice is split into two tabs (free and synchronised) by an on/off
// parameter, four tabs in all.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class EnvelopeTabbedGroup : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static constexpr std::size_t kMaxTabs = 4;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    EnvelopeTabbedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<int32_t>& paramIds, bool hasSyncedParam);
    ~EnvelopeTabbedGroup() override;

    // Tabs beyond the fourth are ignored.
    void AddTab(SmartComponent* tab);
    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    // Tabs needed: three, four with a synced parameter.
    std::size_t GetNeededTabs() const { return mHasSyncedParam ? 4 : 3; }
    const std::vector<SmartComponent*>& GetTabs() const { return mTabs; }
    int32_t GetCurrentTab() const { return mCurrentTab; }
    bool IsSynced() const { return mSynced; }

private:
    void Show(std::size_t tab, bool on);
    void ShowSyncedVariant();

    std::vector<int32_t> mParamIds;
    std::vector<SmartComponent*> mTabs;
    int32_t mCurrentTab = 0;
    bool mSynced = false;
    bool mHasSyncedParam;
};

}  // namespace Korvane::JuceKorvaneLib
