#pragma once
// The widgets the preset loaders work with: the shared message popup and the
// shared save popup as they see them, and the save popup's listener
// (buttons are widgets/buttons' ButtonBase).
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"

namespace Korvane::JuceKorvaneLib {

// The shared message popup ("MessagePopup") as the preset loaders and the
// mini presets ask their questions in it. The popup itself is the dialogs
// library's MessagePopup, which sits above this library and carries this
// interface; the loaders find it by name and talk to it only through here.
class IPresetMessagePopup
{
public:
    virtual ~IPresetMessagePopup() = default;
    // Title by type (0 "Save", 1 "Delete", 4 "Error", 5 "Warning", else
    // "Info"); no message; button 1 "Ok" closing the popup, the others hidden.
    virtual void PreparePopup(int32_t type) = 0;
    virtual void SetPopupTitle(const std::string& title) = 0;
    virtual std::string GetPopupTitle() const = 0;
    // Shown exactly when not empty; the popup fits its height to it.
    virtual void SetPopupMessage(const std::string& message) = 0;
    virtual std::string GetPopupMessage() const = 0;
    // Button n (1 to 3): its text and what a click does; the popup closes
    // when the action answers true. An empty text hides the button.
    virtual void SetPopupButton(int32_t n, const std::string& text, std::function<bool()> action) = 0;
    virtual std::string GetPopupButtonText(int32_t n) const = 0;
    // A click on button n.
    virtual void ClickPopupButton(int32_t n) = 0;
    virtual void ShowPopup() = 0;
    // The popup's component (for listening to its deletion).
    virtual DeclarativeUI::SmartComponent* GetPopupComponent() = 0;
};

// Told when the user confirms the save popup.
class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    // `fromPopup`: true when the popup asked (the toolbar's own save without
    // popup passes false).
    virtual void PopupSaveOk(const PresetDataId& id, bool fromPopup) { (void)id, (void)fromPopup; }
    virtual void PopupSaveCancelled() {}
    // The popup was hidden (after a save, a cancel or a question).
    virtual void PopupClosed() {}
};

// The editor's shared save popup ("PresetSavePopup") as the views that save
// through it see it. The popup itself (PresetSavePopup of the preset save
// library) sits above this library and carries this interface.
class IPresetSavePopup
{
public:
    virtual ~IPresetSavePopup() = default;
    // Fills the form from the identity to save; `part` is 0 for the whole
    // preset, n for part n of a multi. The caller then shows it.
    virtual void Open(const PresetDataId& id, SavePopupListener* listener, int32_t part) = 0;
    virtual void ShowSavePopup() = 0;
};

} // namespace Korvane::JuceKorvaneLib
