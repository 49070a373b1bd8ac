#pragma once
// A message popup for the preset and action tests: it records what the
// loaders set up and runs the button actions as the real popup does, without
// the popup's GUI description.
#include <array>
#include <functional>
#include <string>

#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"

namespace Korvane::JuceKorvaneLib {

class RecordingMessagePopup : public DeclarativeUI::SmartComponent, public IPresetMessagePopup
{
public:
    struct PopupButton
    {
        std::string text;
        std::function<bool()> action;
    };

    using SmartComponent::SmartComponent;

    void PreparePopup(int32_t type) override
    {
        mTitle = type == 0 ? "Save" : type == 1 ? "Delete" : type == 4 ? "Error" : type == 5 ? "Warning" : "Info";
        mMessage.clear();
        mButtons = {};
        mButtons[0] = {"Ok", [] { return true; }};
    }
    void SetPopupTitle(const std::string& title) override { mTitle = title; }
    std::string GetPopupTitle() const override { return mTitle; }
    void SetPopupMessage(const std::string& message) override { mMessage = message; }
    std::string GetPopupMessage() const override { return mMessage; }
    void SetPopupButton(int32_t n, const std::string& text, std::function<bool()> action) override
    {
        if (n >= 1 && n <= 3)
            mButtons[static_cast<std::size_t>(n - 1)] = {text, std::move(action)};
    }
    std::string GetPopupButtonText(int32_t n) const override
    {
        return n >= 1 && n <= 3 ? mButtons[static_cast<std::size_t>(n - 1)].text : std::string();
    }
    void ClickPopupButton(int32_t n) override
    {
        if (n < 1 || n > 3)
            return;
        // Copied: the action may set the popup up again.
        const PopupButton button = mButtons[static_cast<std::size_t>(n - 1)];
        if (button.text.empty())
            return;
        if (!button.action || button.action())
            setVisible(false);
    }
    void ShowPopup() override { setVisible(true); }
    DeclarativeUI::SmartComponent* GetPopupComponent() override { return this; }

private:
    std::string mTitle;
    std::string mMessage;
    std::array<PopupButton, 3> mButtons;
};

}  // namespace Korvane::JuceKorvaneLib
