#pragma once
// The widgets the preset loaders work with: the shared message popup as they
// see it, and the smallest form of the shared save popup with its listener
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
    virtual void PopupSaveOk(const PresetDataId& id) { (void)id; }
    virtual void PopupSaveCancelled() {}
};

class PresetSavePopup : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // Opens for the identity to save; `number` names the part in its title.
    void Open(const PresetDataId& id, SavePopupListener* listener, int32_t number);
    // The user confirmed with the identity typed in.
    void Confirm(const PresetDataId& id);
    const PresetDataId& GetOpenedId() const { return mId; }
    int32_t GetNumber() const { return mNumber; }

private:
    PresetDataId mId;
    SavePopupListener* mListener = nullptr;
    int32_t mNumber = 0;
};

} // namespace Korvane::JuceKorvaneLib
