#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"

namespace Korvane::JuceKorvaneLib {

void MessagePopup::Prepare(int32_t type)
{
    switch (type)
    {
    case 0: mTitle = "Save"; break;
    case 1: mTitle = "Delete"; break;
    case 4: mTitle = "Error"; break;
    case 5: mTitle = "Warning"; break;
    default: mTitle = "Info"; break;
    }
    mMessage.clear();
    mMessageShown = false;
    mButtons = {};
}

void MessagePopup::ClickButton(int32_t n)
{
    // Copied: the action may prepare the popup again.
    const PopupButton button = GetButton(n);
    const bool result = button.action ? button.action() : true;
    if (button.closes && result)
        setVisible(false);
}

void PresetSavePopup::Open(const PresetDataId& id, SavePopupListener* listener, int32_t number)
{
    mId = id;
    mListener = listener;
    mNumber = number;
    setVisible(true);
}

void PresetSavePopup::Confirm(const PresetDataId& id)
{
    setVisible(false);
    if (mListener != nullptr)
        mListener->PopupSaveOk(id);
}

} // namespace Korvane::JuceKorvaneLib
