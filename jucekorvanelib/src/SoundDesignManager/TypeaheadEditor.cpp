/*
 * Offers a text field with a list of matching parameter names below it. A click reads the names
 * from the preset manager, and typing narrows them through UpdateSuggestions, which opens, fills
 * or closes the popup. While the popup is open, a global mouse listener and a timer watch for
 * clicks, focus changes and application switches that should close it; CloseSuggestions ends all
 * three together. When a controller task ends, the editor may also load the first preset of the
 * selection.
 */
#include "jucekorvanelib/SoundDesignManager/TypeaheadEditor.h"

#include <algorithm>
#include <cctype>
#include <locale>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

// Uses the classic locale, so the result does not depend on the user's settings: A to Z are
// lowered and the bytes of other UTF-8 characters stay as they are.
std::string Lower(const std::string& text)
{
    const std::locale& locale = std::locale::classic();
    std::string out = text;
    for (char& c : out)
        c = std::tolower(c, locale);
    return out;
}

}  // namespace

// ------------------------------------------------------------ the list

TypeaheadPopupMenu::TypeaheadPopupMenu(std::string blockedText) : mBlockedText(std::move(blockedText))
{
    setAlwaysOnTop(true);
    setOpaque(true);
    mListBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    mListBox.setModel(this);
    addAndMakeVisible(mListBox);
}

// The popup is its own list's model, so the list is detached before the model goes away.
TypeaheadPopupMenu::~TypeaheadPopupMenu()
{
    mListBox.setModel(nullptr);
}

void TypeaheadPopupMenu::SetItems(std::vector<std::string> items)
{
    mItems = std::move(items);
    // A ListBox does not notice changes in its model; without this call it would keep the old row
    // count.
    mListBox.updateContent();
    repaint();
}

void TypeaheadPopupMenu::resized()
{
    mListBox.setBounds(getLocalBounds());
}

int TypeaheadPopupMenu::getNumRows()
{
    return static_cast<int>(mItems.size());
}

void TypeaheadPopupMenu::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask for rows beyond the last item, so the index is checked before mItems is read.
    if (row < 0 || row >= getNumRows())
        return;
    g.fillAll(selected ? juce::Colours::white : juce::Colours::black);
    g.setColour(selected ? juce::Colours::black : juce::Colours::white);
    g.drawText(mItems[static_cast<size_t>(row)], 0, 0, width, height, juce::Justification::centredLeft, true);
}

void TypeaheadPopupMenu::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= getNumRows())
        return;
    const std::string text = mItems[static_cast<size_t>(row)];
    // A row holding the blocked text can be shown, but clicking it chooses nothing.
    if (text != mBlockedText && mOnItemChosen)
        mOnItemChosen(text);
}

void TypeaheadPopupMenu::returnKeyPressed(int row)
{
    if (row >= 0 && row < getNumRows() && mOnItemChosen)
        mOnItemChosen(mItems[static_cast<size_t>(row)]);
}

// ------------------------------------------------------------ the field

TypeaheadEditor::TypeaheadEditor(SoundDesignerModeController& controller) : mController(controller)
{
    mController.AddObserver(this);
    addAndMakeVisible(mTextField);
    // Three listeners on one field: text changes and lost focus, mouse clicks including those on
    // its children, and keys before the field itself handles them.
    mTextField.addListener(this);
    mTextField.addMouseListener(this, true);
    mTextField.addKeyListener(this);
    mTextField.setTextToShowWhenEmpty("Parameters", juce::Colours::white);
}

TypeaheadEditor::~TypeaheadEditor()
{
    // Also removes the global mouse listener and stops the timer, both of which would otherwise
    // still call this object.
    CloseSuggestions();
    mTextField.removeKeyListener(this);
    mTextField.removeMouseListener(this);
    mTextField.removeListener(this);
}

// The popup is a desktop window and not a child, so it does not count as held; OnTick tests it
// separately.
bool TypeaheadEditor::Holds(const juce::Component* component) const
{
    return component != nullptr && (component == this || isParentOf(component));
}

void TypeaheadEditor::mouseDown(const juce::MouseEvent& event)
{
    if (mController.mSameInstrument)
    {
        mController.SetMessage(kStatusWarning, "Retrieving parameters");
        // The names are read again on each such click, so they follow the preset now loaded.
        // Without a manager the list stays empty and UpdateSuggestions closes the popup.
        mAllNames.clear();
        if (IPresetManager* manager = mController.GetPresetManager())
            for (const int32_t id : manager->GetPresetParamIds(mParameterSlot))
                mAllNames.push_back(manager->GetParamName(id));
        UpdateSuggestions();
    }
    else
    {
        mAllNames.push_back(mWarningText);
        mController.SetMessage(kStatusError, mWarningText);
        mController.RefreshBottomInfoBar();
    }
    // The global listener added with the popup also brings clicks made elsewhere, and those close
    // the list.
    if (!Holds(event.eventComponent))
        CloseSuggestions();
}

void TypeaheadEditor::textEditorTextChanged(juce::TextEditor&)
{
    UpdateSuggestions();
}

// Matches anywhere in the name and ignores case: "CUT" finds "Filter Cutoff", and an empty field
// matches every name. An open popup is reused and only moved, resized and refilled.
void TypeaheadEditor::UpdateSuggestions()
{
    const std::string typed = Lower(mTextField.getText().toStdString());
    mMatches.clear();
    for (const std::string& name : mAllNames)
        if (Lower(name).find(typed) != std::string::npos)
            mMatches.push_back(name);
    if (mMatches.empty())
    {
        CloseSuggestions();
        return;
    }
    if (!mPopup)
    {
        mPopup = std::make_unique<TypeaheadPopupMenu>(mWarningText);
        mPopup->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mPopup->setVisible(true);
        // The callback and the message it posts can run after the editor is deleted; the
        // SafePointer is null by then and both checks return without touching it.
        juce::Component::SafePointer<TypeaheadEditor> self(this);
        mPopup->mOnItemChosen = [self](std::string name) {
            if (self == nullptr)
                return;
            // Set without notification, so the choice does not start another search through
            // textEditorTextChanged.
            self->mTextField.setText(name, juce::dontSendNotification);
            // The list goes after its own click has been handled.
            juce::MessageManager::callAsync([self] {
                if (self != nullptr)
                    self->CloseSuggestions();
            });
        };
        mPopup->addKeyListener(this);
        mPopup->GetListBox().addKeyListener(this);
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        StartTicking(kTimerMs);
    }
    // The popup is placed in screen coordinates, directly under the field. Its height fits the
    // matches up to kMaxRows, and its width is 2.5 times the field's, so 200 becomes 500.
    const juce::Point<int> origin = getScreenPosition();
    const int rows = std::min(static_cast<int>(mMatches.size()), TypeaheadPopupMenu::kMaxRows);
    mPopup->setBounds(origin.x, origin.y + getHeight(), static_cast<int>(getWidth() * 2.5),
                      mPopup->GetListBox().getRowHeight() * rows);
    mPopup->SetItems(mMatches);
}

// May be called with no list open, as OnTick and UpdateSuggestions do.
void TypeaheadEditor::CloseSuggestions()
{
    mPopup.reset();
    StopTicking();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

bool TypeaheadEditor::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == &mTextField)
    {
        // Only a plain down key is taken here, to move into the list at its first row; it is
        // consumed even when no list is open. Returning false leaves other keys to the field.
        if (key.getKeyCode() != juce::KeyPress::downKey || key.getModifiers().isAnyModifierKeyDown())
            return false;
        if (mPopup)
        {
            mPopup->GetListBox().grabKeyboardFocus();
            mPopup->GetListBox().selectRow(0);
        }
        return true;
    }
    if (mPopup && (origin == mPopup.get() || mPopup->isParentOf(origin)))
    {
        // A key that reaches this listener from the popup goes back to the field together with the
        // focus, so typing continues the search.
        mTextField.grabKeyboardFocus();
        return mTextField.keyPressed(key);
    }
    return false;
}

void TypeaheadEditor::textEditorFocusLost(juce::TextEditor&)
{
    if (!mPopup)
        return;
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus moving into the popup, as after the down key, must not close it. Otherwise only the
    // popup goes here; the next OnTick finds it missing and removes the timer and the global
    // listener.
    if (focused != mPopup.get() && !mPopup->isParentOf(focused))
        mPopup.reset();
}

void TypeaheadEditor::OnTick()
{
    // The popup stays on top of other windows, so it is closed when another application comes to
    // the front.
    if (!juce::Process::isForegroundProcess())
        CloseSuggestions();
    if (mPopup)
    {
        const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        if (Holds(focused) || focused == mPopup.get() || mPopup->isParentOf(focused))
            return;
    }
    CloseSuggestions();
}

void TypeaheadEditor::resized()
{
    mTextField.setBounds(getLocalBounds());
}

// Acts only on tab 1 and when the presets share an instrument. It loads the first preset to
// process, unless the current preset already has that name.
void TypeaheadEditor::OnTaskEnded(const int& currentTab)
{
    if (currentTab != 1 || !mController.mSameInstrument)
        return;
    const std::vector<PresetDataId> presets = mController.GetPresetsToProcess();
    if (presets.empty())
        return;
    IPresetManager* manager = mController.GetPresetManager();
    // Only the name is compared. With no manager there is nothing to compare and the load goes
    // ahead.
    if (manager != nullptr && presets.front().mName == manager->GetCurrentPreset().mId.mName)
        return;
    DatabaseBrowserController& browser = mController.GetBrowser();
    browser.LoadPresetFromPath(0, 0, browser.GetPresetFilePath(presets.front(), true), 3);
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
