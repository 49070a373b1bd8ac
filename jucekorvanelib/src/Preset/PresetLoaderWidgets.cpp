#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"

namespace Korvane::JuceKorvaneLib {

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
