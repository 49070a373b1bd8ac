#pragma once
// A save popup for the loader tests: it keeps what it was opened with,
// shows itself when asked, and confirms with a typed identity as the real
// popup does once its checks pass.
#include <cstdint>

#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"

namespace Korvane::JuceKorvaneLib {

class RecordingSavePopup : public DeclarativeUI::SmartComponent, public IPresetSavePopup
{
public:
    using SmartComponent::SmartComponent;
    void Open(const PresetDataId& id, SavePopupListener* listener, int32_t part) override
    {
        mId = id;
        mListener = listener;
        mNumber = part;
    }
    void ShowSavePopup() override { setVisible(true); }
    // The user confirmed with the identity typed in.
    void Confirm(const PresetDataId& id)
    {
        setVisible(false);
        if (mListener != nullptr)
            mListener->PopupSaveOk(id, true);
    }
    const PresetDataId& GetOpenedId() const { return mId; }
    int32_t GetNumber() const { return mNumber; }

private:
    PresetDataId mId;
    SavePopupListener* mListener = nullptr;
    int32_t mNumber = 0;
};

}  // namespace Korvane::JuceKorvaneLib
