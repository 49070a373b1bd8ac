#pragma once
// A row of module slots ("modulemanager"): each parameter chooses which
// child (module) stands in its slot; a module stands in one slot at most,
// so choosing a module another slot holds empties that slot. Modules no
// slot uses are hidden; every change is announced as "ModuleChanged"
// (module, shown).
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ModuleManager : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static ModuleManager* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<int>& ids, int emptyIndex);
    ~ModuleManager() override;

    const std::vector<SmartComponent*>& GetModules() const { return mModules; }
    const std::vector<int>& GetSlotIndexes() const { return mSlotIndex; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;

private:
    int Index(int paramId);
    bool Selected(int module);

    int mEmptyIndex = 0;
    float mSlotFraction = 0.0f;
    std::vector<int> mSlotParamIds;
    std::vector<SmartComponent*> mModules;
    std::vector<int> mSlotIndex;
    boost::signals2::signal<void(int, int)> mModuleChanged;
};

}  // namespace Korvane::JuceKorvaneLib
