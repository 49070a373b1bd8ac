/*
 * Decides from a marker file whether the tutorial editor may be used, and opens its window over a
 * main editor that is already built. The controller is set up completely while a local pointer
 * owns it, then moved into the window. Only after that is it registered with the builder, since
 * registration initialises it and reads the shared context handed over before.
 */
#include "jucekorvanelib/TutoEditor/TutoEditorLauncher.h"

#include <system_error>

#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "platform/KnownFolders.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

bool IsTutoEditorModeOnIn(const std::filesystem::path& makerFolder)
{
    // With the error code, a missing folder or a failed query answers false instead of throwing. A
    // directory of that name does not count as the marker.
    std::error_code error;
    return std::filesystem::is_regular_file(makerFolder / kTutoEditorModeFile, error);
}

bool IsTutoEditorModeOn()
{
    std::string programData;
    if (!Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, programData))
        programData = Resources::GetInstance().GetProgramDataPath();
    return IsTutoEditorModeOnIn(std::filesystem::path(Platform::ToNativePath(programData)) / "Korvane");
}

std::unique_ptr<TutoEditorWindow> OpenTutoEditorWindow(DeclarativeUI::UIBuilder& builder, std::function<void()> onClose,
                                                       bool migration, IPresetManager* presetManager)
{
    // Either cast gives null when the builder has no such object or one of another type, so users
    // of the controller have to test for null.
    auto* action = dynamic_cast<TutorialAction*>(builder.GetTutorialAction());
    auto* zones = dynamic_cast<TutoZoneSelection*>(builder.GetTutoZoneSelection());
    auto controller = std::make_unique<TutoEditorController>(action, zones);
    controller->InitSpellChecker();
    controller->SetMigration(migration);
    controller->SetSharedContext(builder.GetShared());
    if (presetManager != nullptr) {
        // The leading backslash lets the text be appended directly to the presets root. A product
        // called "Abc" gives "\Abc\Tutorials", which is also passed on as the relative name.
        const std::string subfolder = "\\" + GetProductDisplayName(kOwnProductId, false) + "\\Tutorials";
        controller->SetStepPresetFolder(Platform::ToNativePath(GetPresetsRootFolder() + subfolder), subfolder);
        controller->SetPresetWriter([presetManager] {
            std::string written;
            // An empty path stands for a state that could not be written.
            return presetManager->WriteEditedToTempPresetFile(written) ? written : std::string();
        });
    }
    // The closing callback keeps this bare pointer, so the builder must outlive the window's
    // closing. The listener is cleared before onClose because onClose destroys the window and the
    // controller in it.
    DeclarativeUI::UIBuilder* owner = &builder;
    auto window = std::make_unique<TutoEditorWindow>(std::move(controller), [owner, onClose = std::move(onClose)] {
        owner->SetTutoEditorListener(nullptr);
        if (onClose)
            onClose();
    });
    // The registration ends by initialising the controller.
    builder.SetTutoEditorListener(&window->GetController());
    window->setVisible(true);
    return window;
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
