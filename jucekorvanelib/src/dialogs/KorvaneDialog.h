#pragma once
// Small dialog boxes for questions and short inputs: a description, a column
// of labelled one-line fields and a row of buttons at the bottom right, shown
// in a desktop window of their own while a transparent panel over the parent
// blocks (and may darken) the editor. The texts typed are read back by field
// name once the dialog is closed. OkCancelDialog adds the Ok / Cancel /
// "Don't show this again" buttons and the name check of its fields.
//
// A modal showing returns the index of the button that closed it; where the
// caller must not block (and in tests) ShowModalAsync gives the same outcome
// to a callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class KorvaneDialog : public DeclarativeUI::SmartComponent,
                      public juce::ComboBox::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public juce::ComponentListener,
                      public juce::MessageListener
{
public:
    using Callback = std::function<bool(KorvaneDialog*)>;

    static constexpr int kSideMargin = 10;
    static constexpr int kButtonSpacing = 20;
    static constexpr int kVerticalMargin = 5;
    static constexpr int kButtonBarHeight = 32;
    static constexpr int kButtonWidth = 80;
    static constexpr int kButtonHeight = 22;
    static constexpr uint32_t kWindowBackground = 0xFF27272D;
    static constexpr uint32_t kDarkeningColour = 0x80000000;
    static constexpr const char* kButtonClosePressedSignal = "ButtonClosePressed";
    static constexpr const char* kDescriptionName = "DialogDescription";

    // The dialog's desktop window: its close button closes the dialog; the
    // title sits on the left of the bar, without an icon.
    class TempDialog : public juce::DialogWindow
    {
    public:
        TempDialog(KorvaneDialog& dialog, juce::Colour background, bool alwaysOnTop);
        void closeButtonPressed() override;
        int getDesktopWindowStyleFlags() const override;
        // The window's background, then the look-and-feel's title bar with the
        // title on the left in the bar's width less 6 pixels on each side.
        void paint(juce::Graphics& g) override;

    private:
        KorvaneDialog& mDialog;
    };

    // Posted when a non-modal window has been hidden: the window goes from the
    // message queue, never inside its own notification.
    class CloseNonModalMessage : public juce::Message
    {
    };

    KorvaneDialog(const std::string& name, int width, int height, juce::Component* centreAround, bool alwaysOnTop);
    ~KorvaneDialog() override;

    // "dialog": "window-title" (required), "padding-w", "edit-length",
    // "darkening-parent", "modal"; the size comes from the generic attributes.
    static KorvaneDialog* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    // "window-title" of the element itself, or the CException naming it.
    static std::string ReadWindowTitle(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // The description at the top; -1: all the height above the button bar.
    virtual void SetDescription(const std::string& text, int height = -1);
    // The description in bold red over 30 px; Ok-enable is used by OkCancelDialog.
    virtual void SetErrorMessage(const std::string& text, bool okEnabled);
    // Return, Escape and text changes in a field call the field's callback.
    virtual void OnTextEditorEvent(juce::TextEditor& editor);

    void AddButton(const std::string& text, Callback callback);
    void AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                       int height, int maximumLength, Callback callback);

    // Runs the window's modal loop; the index of the closing button, -1 for
    // the close button, 0 for a window that stopped showing.
    int ShowModal();
    // The same showing without a loop of its own: `done` receives the result
    // ShowModal would have returned, after the dialog is torn down.
    void ShowModalAsync(std::function<void(int)> done);
    void ShowNonModal();
    // The showing "modal" selects; ShowModalAsync stands for the modal one
    // where the build has no modal loops.
    void Open();
    void Close();
    void Show() override { Open(); }
    void Hide() override { Close(); }

    void CollectResults();
    // The text of the field of that name at the last collection, or empty
    // (with an error line on "gui").
    std::string GetAttributeValue(const std::string& name) const;

    void SetTitle(const std::string& title) { mTitle = title; }
    const std::string& GetTitle() const { return mTitle; }
    void SetModal(bool modal) { mModal = modal; }
    bool IsModal() const { return mModal; }
    void SetFieldMargin(int margin) { mFieldMargin = margin; }
    int GetFieldMargin() const { return mFieldMargin; }
    void SetMaxTextLength(int length) { mMaxTextLength = length; }
    int GetMaxTextLength() const { return mMaxTextLength; }
    void SetDarkeningParent(bool darken);

    juce::Label& GetDescription() { return mDescription; }
    std::size_t GetNumButtons() const { return mButtons.size(); }
    juce::TextButton* GetButton(std::size_t index) const;
    std::size_t GetNumTextFields() const { return mTextFields.size(); }
    juce::TextEditor* GetTextField(std::size_t index) const;
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mTransparentPanel; }
    TempDialog* GetWindow() const { return mWindow.get(); }

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    bool RegisterSignalImpl(const std::string& name) override;

    // ---- toolkit listeners ----
    void comboBoxChanged(juce::ComboBox*) override {}
    void textEditorTextChanged(juce::TextEditor& editor) override { OnTextEditorEvent(editor); }
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override { OnTextEditorEvent(editor); }
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override { OnTextEditorEvent(editor); }
    void buttonClicked(juce::Button* button) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;

protected:
    // What a button click does once the dialog's own checks passed: the
    // button's callback and, when it answers true, the end of a modal showing.
    void HandleButton(juce::Button* button);
    int IndexOfButton(const juce::Button* button) const;

private:
    enum class Showing { None, Modal, NonModal };
    // Steps shared by the showings: the panel over the parent, a new window
    // with the dialog as content.
    void PrepareWindow(juce::Colour background);
    void FocusFirstField();
    // Window gone, panel and dialog hidden, "IsNotVisible".
    void TearDown();

    int mFieldMargin = 100;
    int mMaxTextLength = 128;
    bool mModal = true;
    bool mAlwaysOnTop = false;
    std::string mTitle;
    juce::Label mDescription;
    std::vector<std::pair<std::unique_ptr<juce::TextButton>, Callback>> mButtons;
    std::vector<std::pair<std::unique_ptr<juce::TextEditor>, Callback>> mTextFields;
    std::vector<juce::TextEditor*> mFieldOrder;
    std::vector<std::unique_ptr<juce::Component>> mOwnedComponents;
    juce::Component* mCentreAround = nullptr;
    std::unordered_map<std::string, std::string> mValues;
    std::unique_ptr<TempDialog> mWindow;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    DeclarativeUI::SmartComponent mTransparentPanel;
    std::unique_ptr<boost::signals2::signal<void()>> mButtonClosePressed;
    Showing mShowing = Showing::None;
};

class OkCancelDialog : public KorvaneDialog
{
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 130;
    static constexpr int kOptionalButton = 0;
    static constexpr int kCancelButton = 1;
    static constexpr int kOkButton = 2;

    // Empty texts select "Ok", "Cancel" and "Don't show this again".
    OkCancelDialog(const std::string& name, const std::string& description, Callback okCallback,
                   const std::string& okText = {}, const std::string& cancelText = {}, Callback optionalCallback = {},
                   const std::string& optionalText = {});

    // "okcanceldialog": "window-title" (required) and "label".
    static OkCancelDialog* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // A name field: 25 high, at most 32 characters.
    void AddTextField(const std::string& name, const std::string& labelText, const std::string& initialText);
    // The name check; a failure shows its message and disables Ok.
    bool ValidateText(const std::string& text);

    void SetDescription(const std::string& text, int height = -1) override;
    void SetErrorMessage(const std::string& text, bool okEnabled) override;
    // A filled field enables Ok; Return in it clicks Ok, Escape clicks Cancel
    // (both as a later click of the button).
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void buttonClicked(juce::Button* button) override;
};

}  // namespace Korvane::JuceKorvaneLib
