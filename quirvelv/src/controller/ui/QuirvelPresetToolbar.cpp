#include "ui/QuirvelPresetToolbar.h"

#include <filesystem>

#include "QuirvelPresetBrowserController.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "ui/QuirvelToolbar.h"

namespace Korvane::Quirvel {

void QuirvelPresetToolbar::ImportBackupFile(const std::string& path)
{
    JuceKorvaneLib::PresetBrowserController* browser =
        mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    ImportPresetsBackup(dynamic_cast<QuirvelPresetBrowserController*>(browser), std::filesystem::path(path),
                        [this](const std::string& title, const std::string& text) { ShowMessage(title, text); });
}

void RegisterQuirvelPresetToolbar(JuceKorvaneLib::DeclarativeUI::ElementRegistry& registry)
{
    using JuceKorvaneLib::DeclarativeUI::ElementRequest;
    using JuceKorvaneLib::DeclarativeUI::SmartComponent;
    registry.Register("browser_toolbar_preset", [](const ElementRequest& r) -> SmartComponent* {
        JuceKorvaneLib::DeclarativeUI::SShared& shared = r.builder.GetShared();
        if (shared.mPresetManager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        return JuceKorvaneLib::BrowserToolbarPreset::CreateFromNode<QuirvelPresetToolbar>(
            r.node, r.title, shared.mPresetManager, shared, &r.builder);
    });
}

}  // namespace Korvane::Quirvel
