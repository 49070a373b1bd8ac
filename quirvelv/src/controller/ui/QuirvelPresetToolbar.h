#pragma once
// The product's preset toolbar: the preset toolbar of the editor, with the
// backups of the unit's presets among the files its "Import..." takes.
#include <cstdint>
#include <string>

#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::Quirvel {

class QuirvelPresetToolbar : public JuceKorvaneLib::BrowserToolbarPreset
{
public:
    using BrowserToolbarPreset::BrowserToolbarPreset;
    // Hands the backup to the unit's presets and shows the outcome.
    void ImportBackupFile(const std::string& path) override;
};

// "browser_toolbar_preset" builds the product's toolbar (a stand-in without
// a preset manager, as the library's).
void RegisterQuirvelPresetToolbar(JuceKorvaneLib::DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::Quirvel
