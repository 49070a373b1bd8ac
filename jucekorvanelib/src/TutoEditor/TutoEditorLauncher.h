#pragma once
// How the main editor opens the tutorial editor: only while the mode marker
// "tutoeditormode.txt" lies in the maker's folder, with the controller
// listening to the clicks on every component of the main editor.
#include <filesystem>
#include <functional>
#include <memory>

#include "jucekorvanelib/TutoEditor/TutoEditorWindow.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
}
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class UIBuilder;
}

namespace Korvane::JuceKorvaneLib::TutoEditor {

inline constexpr const char* kTutoEditorModeFile = "tutoeditormode.txt";

// The marker in `makerFolder`.
bool IsTutoEditorModeOnIn(const std::filesystem::path& makerFolder);
// The marker in "Korvane" under the machine's program-data folder.
bool IsTutoEditorModeOn();

// The window over the editor `builder` built: its tutorial player and zone
// layer, its component table; shown at once. Closing the window stops the
// listening and then calls `onClose`, which destroys the window. With
// `migration` the toolbar offers the migration of the tutorials' zones.
// The preset manager writes the state a step preloads, into
// "<presets root>\<product>\Tutorials"; without one no step preset is saved.
std::unique_ptr<TutoEditorWindow> OpenTutoEditorWindow(DeclarativeUI::UIBuilder& builder, std::function<void()> onClose,
                                                       bool migration = false,
                                                       IPresetManager* presetManager = nullptr);

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
