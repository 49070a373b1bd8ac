#include "jucekorvanelib/Preset/PresetRegistration.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/IBrowserInstrumentList.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"

namespace Korvane::JuceKorvaneLib {

namespace {

using DeclarativeUI::UIBuilder;

void EnterPresetConstants(UIBuilder& builder)
{
    DeclarativeUI::SShared& shared = builder.GetShared();
    auto& numeric = shared.mNumericConstants;
    IPresetManager* presets = shared.mPresetManager;
    // The instruments of the preset browser: how many, plus one, and how
    // many distinct variations (0 always counted). The browser controller
    // tells them through the builder's small interface, or as the remote
    // console's browser controller does.
    PresetBrowserController* controller =
        presets != nullptr && shared.mSlotIndex == 0 ? presets->FindPresetBrowserController() : nullptr;
    std::optional<std::vector<std::string>> instruments;
    if (auto* list = dynamic_cast<DeclarativeUI::IBrowserInstrumentList*>(controller))
        instruments = list->GetInstrumentKeys();
    else if (auto* browser = dynamic_cast<IPresetBrowserController*>(controller))
        instruments = browser->GetInstrumentKeys();
    if (instruments) {
        const std::vector<std::string>& keys = *instruments;
        std::set<long long> variations{0};
        for (const std::string& key : keys)
            variations.insert(std::strtoll(key.c_str(), nullptr, 10));
        numeric.emplace("INSTRUMENTS_NB", static_cast<double>(keys.size() + 1));
        numeric.emplace("VARIATIONS_NB", static_cast<double>(variations.size()));
    }
    numeric.emplace("SOUND_DESIGN_MODE", presets != nullptr && presets->IsSoundDesignMode() ? 1.0 : 0.0);
}

}  // namespace

void RegisterPresetElements(DeclarativeUI::ElementRegistry& registry)
{
    // Made for the main editor only (the builder gives the other slots a
    // childless plain component).
    registry.Register("presetbrowser", [](const DeclarativeUI::ElementRequest& r) -> DeclarativeUI::SmartComponent* {
        IPresetManager* presets = r.builder.GetShared().mPresetManager;
        // A builder without a preset manager (no instance behind it) has no
        // library to show.
        if (presets == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        return new PresetBrowser(r.title, *presets);
    });
    registry.AddBuiltinConstants(&EnterPresetConstants);
}

}  // namespace Korvane::JuceKorvaneLib
