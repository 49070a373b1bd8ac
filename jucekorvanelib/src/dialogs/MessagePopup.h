#pragma once
// The message popups of the editor: the message part that every popup of
// this family carries beside its panel (title, icon, message, separator, up
// to three buttons with their callbacks, an optional checkbox, the height fit
// to the message), the plain message popup ("message-popup") and the helper
// through which views and actions find the shared popups and show a message
// or a synchronisation progress in one call.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

namespace Korvane::JuceKorvaneLib {

class IButton;
class TextBox;
class TextInputPopup;
class ProgressBarPopup;

namespace DeclarativeUI {
class SShared;
}

class IMessagePopup
{
public:
    enum PopupType : int32_t
    {
        Save = 0,
        Delete = 1,
        Error = 4,
        Warning = 5,
        Info = 6,
    };

    struct ButtonSlot
    {
        IButton* button = nullptr;
        // Called on a click; its answer says whether the click may close the popup.
        std::function<bool()> callback;
        bool closesPopup = false;
    };

    // The title text and the icon glyph (UTF-8) of a type; any other value
    // gives those of Info.
    static const char* TitleOfType(int32_t type);
    static const char* GlyphOfType(int32_t type);

    virtual ATopLevelComponent& GetComponent() = 0;
    virtual const ATopLevelComponent& GetComponent() const = 0;
    virtual ~IMessagePopup() = default;
    // Back to the preset of a type: its title and glyph, no message, one
    // button "Ok" that closes the popup, no checkbox.
    virtual void Reset(PopupType type);
    // The look of a kind (its title glyph) for the content shown now; the
    // texts and buttons stay.
    void SetType(PopupType type);
    PopupType GetType() const { return mType; }
    // Finds the children named after the popup's title; CException for a
    // title without the kind name or a missing title or message.
    virtual void InitPopupComponents();
    virtual std::string_view GetPopupKind() const = 0;

    // Fits the popup's height to the message text, the buttons keeping their
    // distance to the bottom edge; nothing without auto-resize.
    void ResizeToFitMessage(std::string_view text);
    float MeasureMessageHeight(std::string_view text) const;
    // A click on a listened component; a button's callback decides whether
    // the popup closes.
    void OnButtonClicked(DeclarativeUI::SmartComponent* component);

    // Button i (0 to 2): its text, shown and opened, with its callback.
    void SetupButton(std::size_t index, const std::string& text, std::function<bool()> callback, bool closesPopup);
    // Shows the message (visible exactly when not empty) and fits the popup to it.
    void SetMessageText(const std::string& message);
    void SetTitleText(const std::string& title);

    DeclarativeUI::SmartComponent* mTitle = nullptr;
    DeclarativeUI::SmartComponent* mTitleIcon = nullptr;
    DeclarativeUI::SmartComponent* mMessage = nullptr;
    DeclarativeUI::SmartComponent* mSeparator = nullptr;
    std::array<ButtonSlot, 3> mButtons{};
    bool mCheckboxShown = false;
    DeclarativeUI::SmartComponent* mCheckboxContainer = nullptr;
    IButton* mCheckbox = nullptr;
    DeclarativeUI::SmartComponent* mCheckboxText = nullptr;
    std::function<void()> mCheckboxAction;
    std::vector<int32_t> mCheckboxButtons;
    bool mResizing = false;
    int32_t mBaseHeight = 0;
    bool mAutoResize = true;
    PopupType mType = Info;

protected:
    // The resize handling of the popups: the panel's own, then the base
    // height follows, except while the popup fits itself to its message.
    void UpdateBaseHeight();
    // Button 2 becomes "Cancel": it runs the popup's stored cancel callback,
    // if any, and closes the popup. The callback stays the popup's own member.
    void SetupCancelButton(const std::function<void()>& stored);
};

// The plain message popup. It is also the view's failed-build popup and the
// popup the preset loaders ask their questions in.
class MessagePopup : public ATopLevelComponent,
                     public IMessagePopup,
                     public DeclarativeUI::IGuiErrorPopup,
                     public IPresetMessagePopup
{
public:
    static constexpr uint8_t kConstructionFlags = 0x18;

    explicit MessagePopup(const std::string& name);
    ~MessagePopup() override;
    // "message-popup": the top-level attributes and "auto-resize".
    static MessagePopup* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // ---- IMessagePopup ----
    ATopLevelComponent& GetComponent() override { return *this; }
    const ATopLevelComponent& GetComponent() const override { return *this; }
    void Reset(PopupType type) override;
    void InitPopupComponents() override;
    std::string_view GetPopupKind() const override { return "MessagePopup"; }

    // Visible exactly when the text is not empty.
    void SetDetailsText(const std::string& details);
    TextBox* GetDetailsBox() const { return mDetails; }

    // ---- ATopLevelComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    // ---- DeclarativeUI::IGuiErrorPopup ----
    void ShowGuiError(const std::string& message, std::function<void()> reinstall) override;

    // ---- IPresetMessagePopup ----
    void PreparePopup(int32_t type) override;
    void SetPopupTitle(const std::string& title) override;
    std::string GetPopupTitle() const override;
    void SetPopupMessage(const std::string& message) override;
    std::string GetPopupMessage() const override;
    void SetPopupButton(int32_t n, const std::string& text, std::function<bool()> action) override;
    std::string GetPopupButtonText(int32_t n) const override;
    void ClickPopupButton(int32_t n) override;
    void ShowPopup() override;
    DeclarativeUI::SmartComponent* GetPopupComponent() override { return this; }

private:
    TextBox* mDetails = nullptr;
};

// Finds the editor's shared popups by name and drives them. The popups
// belong to the component tree; the helper only points at them.
class PopupsHelper
{
public:
    PopupsHelper();
    virtual ~PopupsHelper();
    PopupsHelper(const PopupsHelper&) = delete;
    PopupsHelper& operator=(const PopupsHelper&) = delete;

    // "MessagePopup", "TextInputPopup" and the name prefix followed by
    // "ProgressBarPopup" of the build context's components, each kept when
    // it has the matching class.
    virtual void InitPopups(DeclarativeUI::SShared& shared);

    // The text before "ProgressBarPopup" in the progress popup's name
    // (empty: the editor's plain "ProgressBarPopup").
    void SetNamePrefix(std::string prefix) { mNamePrefix = std::move(prefix); }
    const std::string& GetNamePrefix() const { return mNamePrefix; }

    // An information popup with the title and the message, and one button
    // "Ok" that closes it, or no button while the owner works (wait).
    void ShowMessage(const std::string& title, const std::string& message, bool wait);
    // The progress popup "Synchronization" with the message, at 0 %.
    void ShowSynchronizationProgress(const std::string& message, std::function<void()> cancel);
    // From any thread: the progress popup's bar shows the value (0 to 1) on
    // the message thread. A posted value whose helper is gone by then is dropped.
    void SetSynchronizationProgress(float progress);

    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    TextInputPopup* GetTextInputPopup() const { return mTextInputPopup; }
    ProgressBarPopup* GetProgressPopup() const { return mProgressPopup; }

protected:
    MessagePopup* mMessagePopup = nullptr;
    TextInputPopup* mTextInputPopup = nullptr;
    ProgressBarPopup* mProgressPopup = nullptr;

private:
    std::string mNamePrefix;
    // The posted progress calls hold a weak reference to this.
    std::shared_ptr<PopupsHelper*> mSelf;
};

}  // namespace Korvane::JuceKorvaneLib
