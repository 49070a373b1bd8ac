#include "jucekorvanelib/Preset/PresetRegistration.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/IBrowserInstrumentList.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "basictools/XmlBoolAttribute.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetLoaderComponent.h"
#include "jucekorvanelib/Preset/PresetMultiLoaderComponent.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"

namespace Korvane::JuceKorvaneLib {

namespace {

using DeclarativeUI::UIBuilder;

// With the keys "3", "3" and "7", INSTRUMENTS_NB becomes 4 and VARIATIONS_NB becomes 3, from the
// set 0, 3, 7.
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
    // Empty optional and empty list differ: without a controller neither count is entered, while
    // an empty list enters 1 for both.
    std::optional<std::vector<std::string>> instruments;
    // A dynamic_cast of a null pointer gives null, so a missing controller passes through both
    // branches and leaves the optional empty.
    if (auto* list = dynamic_cast<DeclarativeUI::IBrowserInstrumentList*>(controller))
        instruments = list->GetInstrumentKeys();
    else if (auto* browser = dynamic_cast<IPresetBrowserController*>(controller))
        instruments = browser->GetInstrumentKeys();
    if (instruments) {
        const std::vector<std::string>& keys = *instruments;
        // A key that doesn't start with a number reads as 0 and so merges with the 0 already
        // there.
        std::set<long long> variations{0};
        for (const std::string& key : keys)
            variations.insert(std::strtoll(key.c_str(), nullptr, 10));
        numeric.emplace("INSTRUMENTS_NB", static_cast<double>(keys.size() + 1));
        numeric.emplace("VARIATIONS_NB", static_cast<double>(variations.size()));
    }
    // Entered even when there is no controller or no manager, with 0 in the latter case.
    numeric.emplace("SOUND_DESIGN_MODE", presets != nullptr && presets->IsSoundDesignMode() ? 1.0 : 0.0);
}

// The attribute must not be null. The length is passed along, so the text needs no terminator.
std::string AttributeText(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// A boolean of the element itself.
bool ElementBool(const XmlNode* node, const char* name, bool fallback, const DeclarativeUI::SShared& shared)
{
    const XmlAttribute* a = node->first_attribute(name);
    return a != nullptr ? XmlTools::GetBoolAttribute(a, name, shared.mNumericConstants) : fallback;
}

DeclarativeUI::SmartComponent* CreatePresetLoader(const DeclarativeUI::ElementRequest& r)
{
    DeclarativeUI::SShared& shared = r.builder.GetShared();
    IPresetManager* presets = shared.mPresetManager;
    if (presets == nullptr)
        return r.builder.MakeStandInComponent(r.elementName, r.title);
    // The defaults of Settings double as fallbacks: each value is overwritten only when its
    // attribute is found, so a new default belongs in Settings.
    PresetLoaderComponent::Settings settings;
    if (const XmlAttribute* mode = r.node->first_attribute("mode"))
        settings.mode = PresetLoaderComponent::ParsePresetMode(AttributeText(mode));
    settings.displayMultiChild = ElementBool(r.node, "display-multi-child", settings.displayMultiChild, shared);
    // Unlike the two display flags, which are read from the element alone, this one is also given
    // the element's style.
    settings.circular = GetBoolAttribute("circular", r.node, shared.GetStyle(r.node), settings.circular,
                                         shared.mNumericConstants);
    settings.displayPresetName = ElementBool(r.node, "display-preset-name", settings.displayPresetName, shared);
    return new PresetLoaderComponent(r.title, presets, settings);
}

DeclarativeUI::SmartComponent* CreatePresetMultiLoader(const DeclarativeUI::ElementRequest& r)
{
    DeclarativeUI::SShared& shared = r.builder.GetShared();
    IPresetManager* presets = shared.mPresetManager;
    if (presets == nullptr)
        return r.builder.MakeStandInComponent(r.elementName, r.title);
    const XmlNode* style = shared.GetStyle(r.node);
    PresetMultiLoaderComponent::Settings settings;
    // The child count goes through the reader for required attributes, whereas the two texts below
    // keep their defaults when neither element nor style has them.
    settings.nbChild =
        GetRequiredAttributeValue<int>("nb-child", r.node, style, shared.mNumericConstants, r.title, INT_MAX);
    if (const XmlAttribute* type = FindAttribute("single-type", r.node, style))
        settings.singleType = shared.ResolveText(AttributeText(type), shared.mStringConstants);
    if (const XmlAttribute* reset = FindAttribute("reset-preset-name", r.node, style))
        settings.resetPresetName = shared.ResolveText(AttributeText(reset), shared.mStringConstants);
    return new PresetMultiLoaderComponent(r.title, presets, settings, static_cast<int32_t>(shared.mSlotIndex));
}

}  // namespace

void RegisterPresetElements(DeclarativeUI::ElementRegistry& registry)
{
    // The loaders of the builder's preset manager.
    registry.Register("presetloader", &CreatePresetLoader);
    registry.Register("presetmultiloader", &CreatePresetMultiLoader);
    registry.AddBuiltinConstants(&EnterPresetConstants);
}

}  // namespace Korvane::JuceKorvaneLib
