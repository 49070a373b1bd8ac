/*
 * Shows child components in side-by-side slots, one slot per parameter, and keeps a module from
 * standing in two slots. Loading collects the named children, then runs the model update for each
 * slot; later parameter changes take that same path. mSlotIndex remembers what each slot last
 * held, so an update can hide the module that left, while the parameters themselves say what to
 * show. Listeners of the signal hear 1 for a shown module and 0 for a hidden one.
 */
#include "jucekorvanelib/widgets/routing/ModuleManager.h"

#include <algorithm>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kModuleManagerSource = "jucekorvanelib/src/widgets/ModuleManager";
}

ModuleManager* ModuleManager::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<int32_t> ids = DeclarativeUI::GetParametersAttributes(node, name, shared).List();
    // The node's own attribute, a plain number (no style, no expression).
    int emptyIndex = 0;
    if (const XmlAttribute* a = node->first_attribute("empty-index"))
        emptyIndex = std::atoi(DeclarativeUI::AttributeText(a).c_str());
    return new ModuleManager(name, shared.mControllerGenerator, std::vector<int>(ids.begin(), ids.end()), emptyIndex);
}

ModuleManager::ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int>& ids, int emptyIndex)
    : SmartComponent(name), IViewControlled(generator, ids, this), mEmptyIndex(emptyIndex), mSlotParamIds(ids)
{
    if (ids.size() < 2)
        throw CException("Module Manager - This component must contain at least two modules", kModuleManagerSource, __LINE__);
    mSlotIndex.assign(ids.size(), emptyIndex);
    RegisterSignal<void(int, int)>("ModuleChanged", &mModuleChanged);
}

ModuleManager::~ModuleManager() = default;

// Scales the normalised value by the value count and truncates: with 5 values, 0.5 gives 2, and
// 1.0 gives 5, which the clamp brings down to 4. A missing controller or an empty range reads as
// 0.
int ModuleManager::Index(int paramId)
{
    const DeclarativeUI::IParameterController* c = GetParameterController(paramId);
    const int n = c != nullptr ? c->GetNbValues() : 0;
    if (n < 1)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
}

// Asks the live parameters, not mSlotIndex, so it also sees values just written to other slots.
bool ModuleManager::Selected(int module)
{
    for (int id : mSlotParamIds)
        if (Index(id) == module)
            return true;
    return false;
}

void ModuleManager::UpdateAfterChildrenLoading()
{
    mModules.clear();
    // A module's index counts named children alone; adding or reordering named children changes
    // which module a parameter value selects.
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (SmartComponent* child = GetChildAt(i); child != nullptr && !child->GetComponentName().empty()) {
            mModules.push_back(child);
            child->setAlwaysOnTop(true);
        }
    mSlotFraction = 1.0f / static_cast<float>(mSlotParamIds.size());
    for (int id : mSlotParamIds)
        UpdateViewFromModel(id);
    for (std::size_t i = 0; i < mModules.size(); ++i)
        if (!Selected(static_cast<int>(i))) {
            mModules[i]->setVisible(false);
            mModuleChanged(static_cast<int>(i), 0);
        }
}

// Repeats the full state, because a signal reaches just the listeners connected when it fires and
// some may have connected after the children loaded.
void ModuleManager::InitAfterAllGUILoaded()
{
    for (std::size_t i = 0; i < mModules.size(); ++i)
        mModuleChanged(static_cast<int>(i), Selected(static_cast<int>(i)) ? 1 : 0);
}

void ModuleManager::UpdateViewFromModel(int paramId)
{
    const auto it = std::find(mSlotParamIds.begin(), mSlotParamIds.end(), paramId);
    const int M = static_cast<int>(mModules.size());
    const int b = it != mSlotParamIds.end() ? Index(paramId) : 0;
    // The empty index may lie past the last module, so it is exempt from the range test. A
    // rejected value leaves mSlotIndex and the view as they were.
    if (it == mSlotParamIds.end() || (b > M - 1 && b != mEmptyIndex)) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "parameters", kLogError,
                              "Module Manager - Incorrect index value");
        return;
    }
    const auto s = static_cast<std::size_t>(it - mSlotParamIds.begin());
    const int old = mSlotIndex[s];
    mSlotIndex[s] = b;
    if (b != mEmptyIndex && b != old) {
        // Normalised form of the empty index: with 5 modules and 5 parameter values, index 2
        // becomes 2/4 = 0.5, which Index reads back as 2.
        const float empty = M - 1 != 0 ? static_cast<float>(mEmptyIndex) / static_cast<float>(M - 1) : 0.0f;
        for (int other : mSlotParamIds)
            if (other != paramId && Index(other) == b)
                SetParamValue(other, empty, false);
    }
    // Must run before the placing loop: if another slot now holds the old module, that loop shows
    // it again.
    if (old != mEmptyIndex && old != b && old >= 0 && old < M) {
        mModules[static_cast<std::size_t>(old)]->setVisible(false);
        mModuleChanged(old, 0);
    }
    // Every occupied slot is placed and announced again, so listeners must accept repeated 1s for
    // a module already shown. In an 800-pixel row of 4 slots, slot 2 starts at x = 400.
    for (std::size_t j = 0; j < mSlotParamIds.size(); ++j) {
        const int idx = Index(mSlotParamIds[j]);
        if (idx == mEmptyIndex || idx < 0 || idx >= M)
            continue;
        SmartComponent* module = mModules[static_cast<std::size_t>(idx)];
        const int x = static_cast<int>(static_cast<float>(getWidth()) * mSlotFraction * static_cast<float>(j));
        PlaceChild(module, x, module->getY(), module->getWidth(), module->getHeight());
        module->setTopLeftPosition(x, module->getY());
        module->setVisible(true);
        mModuleChanged(idx, 1);
    }
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
