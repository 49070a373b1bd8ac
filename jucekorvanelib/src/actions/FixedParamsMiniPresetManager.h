#pragma once
// The "fixed_params_mini_preset_manager" action: a mini preset manager whose
// entries are every parameter bound to the named components or to any
// component inside them, keyed by the parameter's name. It never waits for
// a preset smoother.
#include <string>
#include <vector>

#include "jucekorvanelib/actions/MiniPresetManager.h"

namespace Korvane::JuceKorvaneLib {

class FixedParamsMiniPresetManager : public MiniPresetManager
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    using MiniPresetManager::MiniPresetManager;
    ~FixedParamsMiniPresetManager() override = default;

    // Appends an entry per parameter bound to the component, then walks its
    // named children depth-first; a key already present is skipped.
    static void CollectParams(std::vector<MiniPresetParam>& params, SmartComponent* component);
};

}  // namespace Korvane::JuceKorvaneLib
