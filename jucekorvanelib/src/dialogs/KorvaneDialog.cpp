/*
 * Shows a description, text fields and a row of buttons in a separate top-level window that is
 * built anew for each showing and never owns the dialog. A modal showing ends through
 * exitModalState, with a button's index or -1, after which the field texts are collected and the
 * window is torn down. A non-modal showing ends when its window is hidden: the texts are collected
 * at once and a posted message does the teardown. mShowing tells the two paths apart, and mValues
 * keeps the texts readable afterwards. OkCancelDialog builds on this with three fixed buttons and
 * a name check that runs before Ok is accepted.
 */
#include "jucekorvanelib/dialogs/KorvaneDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/TextChecks.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "Korvane::JuceKorvaneLib::KorvaneDialog";

// The leading decimal integer of the attribute's text; 0 when it starts with
// no number.
int ReadDecimalPrefix(const char* attribute, const XmlNode* node, int fallback)
{
    // The fallback serves only a missing attribute. "12px" gives 12, while an attribute that is
    // present but empty gives 0, not the fallback.
    const XmlAttribute* a = FindAttribute(attribute, node, nullptr);
    if (a == nullptr)
        return fallback;
    const std::string text = GetStringAttribute(attribute, node, nullptr, "");
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// ---------------------------------------------------------------- TempDialog

KorvaneDialog::TempDialog::TempDialog(KorvaneDialog& dialog, juce::Colour background, bool alwaysOnTop)
    : juce::DialogWindow({}, background, true, true, 1.0f), mDialog(dialog)
{
    setUsingNativeTitleBar(false);
    setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, false);
    setTitleBarTextCentred(false);
    if (alwaysOnTop)
        setAlwaysOnTop(true);
}

// This call runs inside the window, so Close only ends the modal state or hides the window;
// destroying it is left to TearDown, later.
void KorvaneDialog::TempDialog::closeButtonPressed() { mDialog.Close(); }

int KorvaneDialog::TempDialog::getDesktopWindowStyleFlags() const
{
    // The look-and-feel draws the title bar; no icon.
    return juce::DialogWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowHasTitleBar;
}

void KorvaneDialog::TempDialog::paint(juce::Graphics& g)
{
    // The base paint of DocumentWindow is skipped, because it would draw the title bar as well;
    // the bar is drawn once, by the call below.
    juce::ResizableWindow::paint(g);
    const juce::Rectangle<int> bar = getTitleBarArea();
    g.reduceClipRegion(bar);
    // The look-and-feel draws from 0,0, so the origin moves to the bar's corner. The title gets 6
    // pixels of space on both sides: a bar 300 wide leaves 288 for it.
    g.setOrigin(bar.getPosition());
    getLookAndFeel().drawDocumentWindowTitleBar(*this, g, bar.getWidth(), bar.getHeight(), 6,
                                                std::max(1, bar.getWidth() - 12), nullptr, true);
}

// ---------------------------------------------------------------- KorvaneDialog

KorvaneDialog::KorvaneDialog(const std::string& name, int width, int height, juce::Component* centreAround,
                             bool alwaysOnTop)
    : DeclarativeUI::SmartComponent(name),
      mAlwaysOnTop(alwaysOnTop),
      mTitle(name),
      mCentreAround(centreAround),
      mTransparentPanel(name + "_TransparentPanel")
{
    mDescription.setName(kDescriptionName);
    addAndMakeVisible(mDescription);
    // Alpha 0: the panel stays invisible over the parent unless SetDarkeningParent gives it a
    // colour.
    mTransparentPanel.SetBackgroundColour(juce::Colour(0x00FFFFFFu));
    setSize(width, height);
    // Inside the constructor this virtual call reaches this class's own version, so the close
    // signal exists before anyone can connect to it.
    RegisterSignalImpl(kButtonClosePressedSignal);
}

KorvaneDialog::~KorvaneDialog()
{
    if (mWindow != nullptr)
    {
        // The listener goes first, so that taking the window apart can't call back into a
        // half-destroyed dialog. The content is then detached because the window only borrows it.
        mWindow->removeComponentListener(this);
        mWindow->setContentNonOwned(nullptr, false);
        mWindow.reset();
    }
    if (mParent != nullptr)
        mParent->removeChildComponent(&mTransparentPanel);
    // The listeners are removed while the editors and buttons still exist; the containers that own
    // them are cleared afterwards.
    for (auto& [editor, callback] : mTextFields)
        editor->removeListener(this);
    for (auto& [button, callback] : mButtons)
        button->removeListener(this);
    // Holds the labels, which go before the editors they are attached to.
    mOwnedComponents.clear();
    mTextFields.clear();
    mButtons.clear();
}

std::string KorvaneDialog::ReadWindowTitle(const XmlNode* node, const std::string& name,
                                           DeclarativeUI::SShared& shared)
{
    // Only a missing attribute is an error; an empty title is accepted.
    if (FindAttribute("window-title", node, nullptr) == nullptr)
        throw CException(name + ": Attribute (window-title) required not defined", kSource, __LINE__);
    return shared.ResolveText(GetStringAttribute("window-title", node, nullptr, ""), shared.mStringConstants);
}

KorvaneDialog* KorvaneDialog::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    // Read first, so that a missing title throws before a dialog is built.
    const std::string title = ReadWindowTitle(node, name, shared);
    // Centred around the editor; the standalone program's editor is a window
    // of its own, which the dialog need not stay on top of.
    auto dialog = std::make_unique<KorvaneDialog>(name, 0, 0, shared.mRootComponent, !shared.mStandalone);
    dialog->mTitle = title;
    // The members' current values are the fallbacks, so an absent attribute leaves the class
    // default in place.
    dialog->mFieldMargin = ReadDecimalPrefix("padding-w", node, dialog->mFieldMargin);
    dialog->mMaxTextLength = ReadDecimalPrefix("edit-length", node, dialog->mMaxTextLength);
    if (FindAttribute("darkening-parent", node, nullptr) != nullptr)
        dialog->SetDarkeningParent(GetBoolAttribute("darkening-parent", node, nullptr, false, shared.mNumericConstants));
    dialog->mModal = GetBoolAttribute("modal", node, nullptr, dialog->mModal, shared.mNumericConstants);
    dialog->juce::Component::setVisible(false);
    // The caller takes ownership; until here the unique_ptr frees the dialog if reading an
    // attribute throws.
    return dialog.release();
}

void KorvaneDialog::SetDarkeningParent(bool darken)
{
    mTransparentPanel.SetBackgroundColour(juce::Colour(darken ? kDarkeningColour : 0x00FFFFFFu));
    mTransparentPanel.repaint();
}

bool KorvaneDialog::RegisterSignalImpl(const std::string& name)
{
    if (name == kButtonClosePressedSignal)
    {
        // Created once: registering the name again hands out the same signal, so slots already
        // connected stay connected.
        if (!mButtonClosePressed)
            mButtonClosePressed = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(kButtonClosePressedSignal, mButtonClosePressed.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

void KorvaneDialog::SetDescription(const std::string& text, int height)
{
    mDescription.setText(text, juce::dontSendNotification);
    // An empty text shrinks the label to nothing, which lets the fields move up. A height of -1
    // stretches it down to the button bar.
    if (text.empty())
        mDescription.setSize(0, 0);
    else
        mDescription.setBounds(kSideMargin, kVerticalMargin, getWidth() - 2 * kSideMargin,
                               height == -1 ? getHeight() - kButtonBarHeight - kVerticalMargin : height);
    // The fields are stacked below the description, so a change of its height has to lay them out
    // again.
    UpdateChildrenBounds();
}

// The error takes over the description's label. The flag has no effect here; OkCancelDialog uses
// it to switch its Ok button.
void KorvaneDialog::SetErrorMessage(const std::string& text, bool)
{
    SetDescription(text, 30);
    mDescription.setFont(mDescription.getFont().boldened());
    mDescription.setColour(juce::Label::textColourId, juce::Colour(0xFFFF0000u));
    mDescription.setVisible(true);
}

void KorvaneDialog::OnTextEditorEvent(juce::TextEditor& editor)
{
    // Runs the callback of the field that sent the event. What the callback returns is ignored, so
    // a field's callback can't close the dialog by returning true.
    for (auto& [field, callback] : mTextFields)
        if (field.get() == &editor && callback)
            callback(this);
}

void KorvaneDialog::AddButton(const std::string& text, Callback callback)
{
    auto button = std::make_unique<juce::TextButton>(text);
    button->addListener(this);
    addAndMakeVisible(*button);
    // The position in this list is the button's identity: it gives the place in the row, left to
    // right, and the result of a modal showing. The third button added returns 2.
    mButtons.emplace_back(std::move(button), std::move(callback));
    UpdateChildrenBounds();
}

void KorvaneDialog::AddTextEditor(const std::string& name, const std::string& labelText,
                                  const std::string& initialText, int height, int maximumLength, Callback callback)
{
    auto editor = std::make_unique<juce::TextEditor>(name);
    editor->setWantsKeyboardFocus(true);
    editor->setInputRestrictions(maximumLength);
    mMaxTextLength = maximumLength;
    editor->addListener(this);
    editor->setText(initialText, true);
    // The height set here is the one every later layout keeps; UpdateChildrenBounds sets the
    // position and width anew.
    editor->setSize(getWidth() - 2 * mFieldMargin, height);
    editor->setSelectAllWhenFocused(true);
    addAndMakeVisible(*editor);
    auto label = std::make_unique<juce::Label>(labelText, labelText);
    // Attached on the left, the label follows the editor by itself, which is why the layout code
    // places only editors.
    label->attachToComponent(editor.get(), true);
    // The raw pointer is taken before the move below empties the unique_ptr.
    mFieldOrder.push_back(editor.get());
    mTextFields.emplace_back(std::move(editor), std::move(callback));
    mOwnedComponents.push_back(std::move(label));
    UpdateChildrenBounds();
}

juce::TextButton* KorvaneDialog::GetButton(std::size_t index) const
{
    // An index past the end gives null, which callers test for.
    return index < mButtons.size() ? mButtons[index].first.get() : nullptr;
}

juce::TextEditor* KorvaneDialog::GetTextField(std::size_t index) const
{
    return index < mTextFields.size() ? mTextFields[index].first.get() : nullptr;
}

void KorvaneDialog::UpdateAfterChildrenLoading()
{
    // Remembered now, while the dialog still sits in the layout: showing it moves it into its own
    // window, and getParentComponent then returns that window. The cast also gives null when there
    // is no parent at all.
    mParent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    if (mParent == nullptr)
        throw CException("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent",
                         kSource, __LINE__);
    // The panel is added hidden and is shown only while the dialog is open.
    mParent->addChildComponent(mTransparentPanel);
}

void KorvaneDialog::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const int w = getWidth(), h = getHeight();
    const int n = static_cast<int>(mButtons.size());
    if (n > 0)
    {
        // Below 100 pixels per button the row is shared out evenly: 3 buttons in a width of 240
        // get 80 each, less the spacing. From 300 up they have the fixed width.
        const int bw = w < 100 * n ? w / n - kButtonSpacing : kButtonWidth;
        // Counted from the right edge, so the last button added sits rightmost. Hidden buttons
        // still take up their place.
        for (int i = 0; i < n; ++i)
            mButtons[static_cast<std::size_t>(i)].first->setBounds(w - (bw + kButtonSpacing) * (n - i),
                                                                   h - 27, bw, kButtonHeight);
    }
    // An empty description has height 0, so the first field then starts just below the label's
    // top.
    int y = kVerticalMargin + mDescription.getY() + mDescription.getHeight();
    for (juce::TextEditor* editor : mFieldOrder)
    {
        editor->setBounds(mFieldMargin, y, w - 2 * mFieldMargin, editor->getHeight());
        y += editor->getHeight() + kVerticalMargin;
    }
    // In the editor the dialog sits in the middle of its parent; in its own
    // window the window places it.
    if (juce::Component* parent = getParentComponent(); parent != nullptr && parent != mWindow.get())
        setCentrePosition(static_cast<int>(std::lround(parent->getWidth() / 2.0)),
                          static_cast<int>(std::lround(parent->getHeight() / 2.0)));
}

void KorvaneDialog::PrepareWindow(juce::Colour background)
{
    if (mParent != nullptr)
    {
        // Sized at each showing, since the parent may have been resized since the last one.
        // Dialogs that were never loaded into a parent have no panel to show.
        mTransparentPanel.setBounds(mParent->getLocalBounds());
        mTransparentPanel.setVisible(true);
        mTransparentPanel.toFront(false);
    }
    if (mWindow != nullptr)
    {
        // A window left from an earlier showing must let go of the dialog before the assignment
        // below destroys it.
        mWindow->removeComponentListener(this);
        mWindow->setContentNonOwned(nullptr, false);
    }
    mWindow = std::make_unique<TempDialog>(*this, background, mAlwaysOnTop);
    mWindow->addComponentListener(this);
    // Moves the dialog out of its old parent and makes it visible again after Create, Close or
    // TearDown hid it. The true fits the window to the dialog's size, which the centring below
    // relies on.
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(mTitle);
    // With a null mCentreAround, as OkCancelDialog passes, JUCE centres on the active window or
    // else on the screen.
    mWindow->centreAroundComponent(mCentreAround, mWindow->getWidth(), mWindow->getHeight());
}

void KorvaneDialog::FocusFirstField()
{
    // Called after the window is made visible, because JUCE gives no keyboard focus to a component
    // that isn't showing.
    if (!mTextFields.empty())
        grabKeyboardFocus();
}

int KorvaneDialog::ShowModal()
{
#if JUCE_MODAL_LOOPS_PERMITTED
    PrepareWindow(juce::Colour(kWindowBackground));
    mShowing = Showing::Modal;
    mWindow->setVisible(true);
    mWindow->enterModalState(true);
    FocusFirstField();
    // Blocks until exitModalState: HandleButton passes the button's index, Close passes -1.
    const int result = mWindow->runModalLoop();
    // Collected before TearDown, whose "IsNotVisible" listeners may already ask for the values.
    CollectResults();
    TearDown();
    return result;
#else
    jassertfalse;  // no loop to wait in: ShowModalAsync
    return 0;
#endif
}

void KorvaneDialog::ShowModalAsync(std::function<void(int)> done)
{
    PrepareWindow(juce::Colour(kWindowBackground));
    mShowing = Showing::Modal;
    mWindow->setVisible(true);
    // The dialog may be deleted before the modal state ends; the callback then does nothing, and
    // done isn't called either.
    juce::Component::SafePointer<KorvaneDialog> self(this);
    mWindow->enterModalState(true, juce::ModalCallbackFunction::create([self, done = std::move(done)](int result) {
                                 if (self == nullptr)
                                     return;
                                 self->CollectResults();
                                 self->TearDown();
                                 // Runs last, when the values are stored and the window is gone,
                                 // so done can read the results or show the dialog again. The
                                 // false below keeps JUCE from deleting a window that mWindow
                                 // owns.
                                 if (done)
                                     done(result);
                             }),
                             false);
    FocusFirstField();
}

void KorvaneDialog::ShowNonModal()
{
    PrepareWindow(AColour::GetInstance().GetColour("window-bg"));
    mShowing = Showing::NonModal;
    mWindow->setVisible(true);
    mWindow->toFront(true);
    // A non-modal window stays on top whatever mAlwaysOnTop says, since nothing stops the user
    // from clicking the windows around it.
    mWindow->setAlwaysOnTop(true);
    FocusFirstField();
}

void KorvaneDialog::Open()
{
    // Where modal loops are permitted, a modal Open returns only after the answer; elsewhere it
    // returns at once. The result is dropped in both cases, so callers depend on the button
    // callbacks and GetAttributeValue.
    if (!mModal)
    {
        ShowNonModal();
        return;
    }
#if JUCE_MODAL_LOOPS_PERMITTED
    ShowModal();
#else
    ShowModalAsync({});
#endif
}

void KorvaneDialog::Close()
{
    // The slots run first, while the dialog is still shown and its window exists.
    if (mButtonClosePressed)
        (*mButtonClosePressed)();
    juce::Component::setVisible(false);
    if (mWindow == nullptr)
        return;
    // -1 can't be mistaken for a button's index. In the other case, hiding the window is what sets
    // off componentVisibilityChanged and, through it, the teardown.
    if (mShowing == Showing::Modal)
        mWindow->exitModalState(-1);
    else
        mWindow->setVisible(false);
}

void KorvaneDialog::TearDown()
{
    if (mWindow != nullptr)
    {
        // Removed before the window is taken down, so that its disappearance isn't handled as the
        // user closing it.
        mWindow->removeComponentListener(this);
        mWindow->removeFromDesktop();
        mWindow->setContentNonOwned(nullptr, false);
    }
    mTransparentPanel.setVisible(false);
    juce::Component::setVisible(false);
    mWindow.reset();
    mShowing = Showing::None;
    // Fired last, with mShowing back to None, so that listeners find the dialog fully closed.
    Fire<void()>("IsNotVisible");
}

void KorvaneDialog::CollectResults()
{
    // The key is the editor's name, so of two fields with the same name the later one wins. The
    // values stay after closing until the next collection overwrites them.
    for (auto& [editor, callback] : mTextFields)
        mValues[editor->getName().toStdString()] = editor->getText().toStdString();
}

std::string KorvaneDialog::GetAttributeValue(const std::string& name) const
{
    // A name is found only after a collection has run; until then even an existing field is logged
    // as an error and reads as empty.
    if (const auto it = mValues.find(name); it != mValues.end())
        return it->second;
    KLOG("gui", kLogError, "Attribute " + name + " not found for dialog " + getName().toStdString());
    return {};
}

int KorvaneDialog::IndexOfButton(const juce::Button* button) const
{
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].first.get() == button)
            return static_cast<int>(i);
    return -1;
}

void KorvaneDialog::buttonClicked(juce::Button* button) { HandleButton(button); }

void KorvaneDialog::HandleButton(juce::Button* button)
{
    const int index = IndexOfButton(button);
    if (index < 0)
        return;
    const Callback& callback = mButtons[static_cast<std::size_t>(index)].second;
    jassert(callback);  // every button needs one
    // The callback decides: true closes a modal dialog with this button's index, false keeps it
    // open. The window and state are tested after it has run, because the callback may itself have
    // closed the dialog. A non-modal dialog isn't closed here, whatever is returned.
    if (callback && callback(this) && mWindow != nullptr && mShowing == Showing::Modal)
        mWindow->exitModalState(index);
}

void KorvaneDialog::componentVisibilityChanged(juce::Component& component)
{
    // Lets through only the hiding of the current non-modal window; becoming visible and modal
    // showings are ignored.
    if (&component != mWindow.get() || mShowing != Showing::NonModal || mWindow->isVisible())
        return;
    CollectResults();
    // Posted rather than torn down here, because TearDown destroys the window that is still
    // notifying its listeners.
    postMessage(new CloseNonModalMessage());
}

void KorvaneDialog::handleMessage(const juce::Message& message)
{
    // Checked again on arrival, as the window may have been torn down or replaced by a modal
    // showing since the message was posted.
    if (dynamic_cast<const CloseNonModalMessage*>(&message) != nullptr && mWindow != nullptr &&
        mShowing == Showing::NonModal)
        TearDown();
}

// ---------------------------------------------------------------- OkCancelDialog

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& description, Callback okCallback,
                               const std::string& okText, const std::string& cancelText, Callback optionalCallback,
                               const std::string& optionalText)
    : KorvaneDialog(name, kWidth, kHeight, nullptr, true)
{
    OkCancelDialog::SetDescription(description);
    // The order of the three calls fixes the indices: optional 0, cancel 1, Ok 2. They are the
    // modal results and must agree with the constants given to GetButton.
    AddButton(optionalText.empty() ? "Don't show this again" : optionalText,
              optionalCallback ? std::move(optionalCallback) : Callback([](KorvaneDialog*) { return true; }));
    AddButton(cancelText.empty() ? "Cancel" : cancelText, [](KorvaneDialog*) { return true; });
    AddButton(okText.empty() ? "Ok" : okText, std::move(okCallback));
    // The optional button keeps its place in the row; an owner shows it.
    GetButton(kOptionalButton)->setVisible(false);
}

OkCancelDialog* OkCancelDialog::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::string title = ReadWindowTitle(node, name, shared);
    const std::string label =
        shared.ResolveText(GetStringAttribute("label", node, nullptr, ""), shared.mStringConstants);
    // Ok simply closes here, once the field check in buttonClicked has passed. Apart from the
    // title, only the label is read from the node.
    auto dialog = std::make_unique<OkCancelDialog>(name, label, [](KorvaneDialog*) { return true; });
    dialog->SetTitle(title);
    dialog->juce::Component::setVisible(false);
    return dialog.release();
}

void OkCancelDialog::AddTextField(const std::string& name, const std::string& labelText,
                                  const std::string& initialText)
{
    // Fields are 25 pixels high and take at most 32 characters.
    AddTextEditor(name, labelText, initialText, 25, 32, [](KorvaneDialog*) { return true; });
}

bool OkCancelDialog::ValidateText(const std::string& text)
{
    std::string message;
    if (ValidateName(text, GetMaxTextLength(), message))
        return true;
    // Shows the reason and disables Ok, which typing in a field enables again.
    SetErrorMessage(message, false);
    return false;
}

// The height argument is ignored: a text that isn't empty always gets 50 pixels.
void OkCancelDialog::SetDescription(const std::string& text, int)
{
    juce::Label& label = GetDescription();
    label.setText(text, juce::dontSendNotification);
    if (text.empty())
        label.setSize(0, 0);
    else
        label.setBounds(kSideMargin, kVerticalMargin, getWidth() - 2 * kSideMargin, 50);
    UpdateChildrenBounds();
    SetFieldMargin(20);
}

void OkCancelDialog::SetErrorMessage(const std::string& text, bool okEnabled)
{
    if (juce::TextButton* ok = GetButton(kOkButton))
        ok->setEnabled(okEnabled);
    KorvaneDialog::SetErrorMessage(text, okEnabled);
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    OnTextEditorEvent(editor);
    // Emptying a field leaves Ok as it is: the check at Ok tells.
    if (editor.getText().isNotEmpty())
        if (juce::TextButton* ok = GetButton(kOkButton))
            ok->setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    OnTextEditorEvent(editor);
    if (editor.getText().isEmpty())
        return;
    if (juce::TextButton* ok = GetButton(kOkButton))
    {
        // A disabled JUCE button drops a triggered click, so Ok must be enabled first, for
        // instance after a failed check.
        ok->setEnabled(true);
        // The click is delivered as a message, so buttonClicked runs after this handler has
        // returned and checks the text as for a mouse click.
        ok->triggerClick();
    }
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    OnTextEditorEvent(editor);
    // Takes the same path as a click on Cancel, whatever the field contains.
    if (juce::TextButton* cancel = GetButton(kCancelButton))
        cancel->triggerClick();
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    if (button == GetButton(kOkButton))
    {
        // Collected before the callback runs, so that it can read the values while the dialog is
        // still open; the base class collects only at closing.
        CollectResults();
        // The first field that fails ends the click: its message is shown, the Ok callback isn't
        // run and the dialog stays open. The other buttons skip this check.
        for (std::size_t i = 0; i < GetNumTextFields(); ++i)
            if (!ValidateText(GetTextField(i)->getText().toStdString()))
                return;
    }
    HandleButton(button);
}

}  // namespace Korvane::JuceKorvaneLib
