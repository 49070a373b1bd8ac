#pragma once
// The text-entry popups: a message popup with one text box, an Ok button that
// hands the entered text to a callback and a Cancel button
// ("text-input-popup"), and the popup in which a pack name is picked or typed
// when presets are saved ("combobox-popup").
#include <functional>
#include <string>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/dialogs/MessagePopup.h"

namespace Korvane::JuceKorvaneLib {

class BrowserCombobox;

class TextInputPopup : public ATopLevelComponent, public IMessagePopup, public juce::Timer
{
public:
    static constexpr uint8_t kConstructionFlags = 0x08;
    // The text box enters edit mode this long after an opening.
    static constexpr int kEditDelayMs = 500;

    explicit TextInputPopup(const std::string& name);
    ~TextInputPopup() override;
    static TextInputPopup* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    ATopLevelComponent& GetComponent() override { return *this; }
    const ATopLevelComponent& GetComponent() const override { return *this; }
    std::string_view GetPopupKind() const override { return "TextInputPopup"; }

    // Receives the entered text; its answer true closes the popup.
    void SetTextCallback(std::function<bool(const std::string&)> callback) { mTextCallback = std::move(callback); }
    // Button 2 becomes "Cancel", which calls the callback when set.
    void SetCancelCallback(std::function<void()> cancel);
    TextBox* GetTextEntry() const { return mTextEntry; }

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void OpenComponent() override;
    void CloseComponent() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentReturnKey(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentEscapeKey(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

private:
    bool OnOk();

    TextBox* mTextEntry = nullptr;
    std::function<bool(const std::string&)> mTextCallback;
    std::function<void()> mCancelCallback;
};

class BrowserComboboxMessagePopup : public ATopLevelComponent, public IMessagePopup, public juce::Timer
{
public:
    static constexpr uint8_t kConstructionFlags = 0x1A;
    static constexpr int kEditDelayMs = 500;
    static constexpr int kMaxNameLength = 32;

    explicit BrowserComboboxMessagePopup(const std::string& name);
    ~BrowserComboboxMessagePopup() override;
    static BrowserComboboxMessagePopup* Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared);

    ATopLevelComponent& GetComponent() override { return *this; }
    const ATopLevelComponent& GetComponent() const override { return *this; }
    std::string_view GetPopupKind() const override { return "BrowserComboboxMessagePopup"; }

    // The title, the proposed name (also the name used when the box is left
    // empty) and what receives the chosen name.
    void Configure(std::string_view title, std::string text, std::function<void(const std::string&)> validate);
    void SetCancelCallback(std::function<void()> cancel);
    BrowserCombobox* GetCombobox() const { return mCombobox; }

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void OpenComponent() override;
    void CloseComponent() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentReturnKey(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

private:
    bool OnValidate();
    void RestrictName();

    std::string mFallbackText;
    BrowserCombobox* mCombobox = nullptr;
    std::function<void(const std::string&)> mValidateCallback;
    std::function<void()> mCancelCallback;
};

}  // namespace Korvane::JuceKorvaneLib
