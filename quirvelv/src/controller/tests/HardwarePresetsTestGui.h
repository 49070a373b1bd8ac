// What every GUI that shows the hardware presets view declares with it, as
// the editor does: the zoomable that scrolls the slot rows, the bank chooser
// of "Add To Bank" and the form of "Save To Library".
#pragma once

#include <string>

namespace HwPresetsTest {

inline const std::string kBankChooserPopup =
    "<combobox-popup title=\"BrowserComboboxMessagePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"160\" hide=\"1\">"
    "<smartcomponent title=\"BrowserComboboxMessagePopup Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
    "<browsercombobox title=\"BrowserComboboxMessagePopup Save Pack Selector\" x=\"0\" y=\"30\" w=\"300\" h=\"20\""
    " item-type=\"Packs\"/>"
    "<smartcomponent title=\"BrowserComboboxMessagePopup Message\" x=\"0\" y=\"60\" w=\"300\" h=\"40\"/>"
    "<ibutton title=\"BrowserComboboxMessagePopup Buttons 1\" x=\"0\" y=\"120\" w=\"100\" h=\"20\"/>"
    "<ibutton title=\"BrowserComboboxMessagePopup Buttons 2\" x=\"100\" y=\"120\" w=\"100\" h=\"20\"/>"
    "</combobox-popup>";

inline const std::string kSavePopup =
    "<preset-save-popup title=\"PresetSavePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"260\" hide=\"1\">"
    "<smartcomponent title=\"PresetSavePopup Toolbar_Save Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
    "<textbox title=\"PresetSavePopup Save Preset Name Editor\" x=\"0\" y=\"30\" w=\"300\" h=\"20\" editable=\"1\"/>"
    "<textbox title=\"PresetSavePopup Save Author Name Editor\" x=\"0\" y=\"60\" w=\"300\" h=\"20\" editable=\"1\"/>"
    "<textbox title=\"PresetSavePopup Save Comment Name Editor\" x=\"0\" y=\"90\" w=\"300\" h=\"20\" editable=\"1\"/>"
    "<browsercombobox title=\"PresetSavePopup Save Pack Selector\" x=\"0\" y=\"120\" w=\"300\" h=\"20\""
    " item-type=\"Packs\"/>"
    "<browsercombobox title=\"PresetSavePopup Save Type Selector\" x=\"0\" y=\"150\" w=\"300\" h=\"20\""
    " item-type=\"Types\"/>"
    "<ibutton title=\"PresetSavePopup Save Buttons Cancel\" x=\"0\" y=\"220\" w=\"100\" h=\"20\"/>"
    "<ibutton title=\"PresetSavePopup Save Buttons Ok\" x=\"100\" y=\"220\" w=\"100\" h=\"20\"/>"
    "</preset-save-popup>";

// Both popups.
inline const std::string kPopups = kBankChooserPopup + kSavePopup;

// The view's element inside the zoomable named as the view looks it up, at
// the given place ("x=... y=... w=... h=...").
inline std::string InZoomable(const std::string& place, const std::string& view)
{
    return "<zoomablecomponent title=\"Hardware Presets Zoomable\" " + place +
           " attached_comp=\"HW Presets\" zooming=\"0\" show-scrollbar=\"vertical\">" + view + "</zoomablecomponent>";
}

}  // namespace HwPresetsTest
