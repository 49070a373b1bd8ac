/*
 * Joins a text field and a menu button into one control for choosing an instrument subtype or a
 * pack, or for typing a new name. The GUI description supplies both children; once they are loaded
 * they are found by name and listened to, and their clicks, Return key and finished edits go on to
 * the control's listeners as its own. Opening the menu fills the item list anew, and a choice is
 * reported through the text field like a typed name. Being enabled but on a hidden page counts as
 * disabled until the page shows.
 */
#include "jucekorvanelib/dialogs/BrowserCombobox.h"

#include <algorithm>
#include <stdexcept>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetIndex.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace {
// A label for the exceptions below, passed together with a fixed number; neither follows this
// file's real path or lines.
constexpr const char* kComboboxSource = "jucekorvanelib/src/PresetBrowser/BrowserCombobox";
}

// A null manager is accepted and leaves the control without an index. A manager that has no
// browser controller is refused with an exception, so the controller must exist before the GUI is
// built.
BrowserCombobox::BrowserCombobox(const std::string& name, IPresetManager* manager, int32_t kind,
                                 bool fixedButtonWidth)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mPresetManager(manager),
      mKind(kind),
      mFixedButtonWidth(fixedButtonWidth),
      mShowWatcher(*this)
{
    if (mPresetManager != nullptr && mPresetManager->FindPresetBrowserController() == nullptr)
        throw std::runtime_error(kNoController);
    // The two slots let a GUI description narrow and widen the text field by name. The signal
    // carries 1 or 0 and is sent by SetTextEditable.
    RegisterSlot<void()>("SetEllipsis", [this] { SetEllipsis(true); });
    RegisterSlot<void()>("SetNoEllipsis", [this] { SetEllipsis(false); });
    RegisterSignal<void(int)>("TextIsEditable", &mTextIsEditable);
}

// The children are still alive in this body, as the base class part is destroyed after it, so they
// can be told to forget this listener. Either pointer is null if no child with a fitting name was
// loaded.
BrowserCombobox::~BrowserCombobox()
{
    for (DeclarativeUI::SmartComponent* child : {static_cast<DeclarativeUI::SmartComponent*>(mTextBox),
                                                 static_cast<DeclarativeUI::SmartComponent*>(mButton)})
        if (child != nullptr)
            SmartComponent::RemoveListener(child, this);
}

// The caller receives a new object to own. A missing item-type is an error, but an unknown value
// is not: it gives kNothing, whose menu is empty.
BrowserCombobox* BrowserCombobox::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const bool fixed = GetLiteralBoolAttribute("fixed-button-w", node, style, false);
    if (FindAttribute("item-type", node, style) == nullptr)
        throw CException("Attribute (item-type) required not defined", kComboboxSource, 321);
    const std::string itemType = GetStringAttribute("item-type", node, style, "");
    const int32_t kind = itemType == "Types" ? kTypes : itemType == "Packs" ? kPacks : kNothing;
    return new BrowserCombobox(name, shared.mPresetManager, kind, fixed);
}

// Null without a manager or without a controller, so callers check the result each time and do not
// keep it.
PresetBrowserController* BrowserCombobox::Controller() const
{
    return mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
}

// Children are told apart by a part of their name, and "text" is tried before "button": a child
// called "text-button" has to be a text box or the load fails. Children with neither word are left
// alone. If one kind is absent its pointer stays null, which the other methods allow for.
void BrowserCombobox::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        DeclarativeUI::SmartComponent* child = GetChildAt(i);
        if (child == nullptr)
            continue;
        const std::string childName = child->GetComponentName();
        if (childName.find("text") != std::string::npos) {
            auto* box = dynamic_cast<TextBox*>(child);
            if (box == nullptr)
                throw CException("[BrowserCombobox] Missing mandatory component <textbox> in BrowserCombobox",
                                 kComboboxSource, 48);
            mTextBox = box;
            mTextBox->SetInputRestrictions(0, kNameCharacters);
            mTextBox->SetSelectOnEdit(false);
            mTextBox->GetEditor().setEnabled(true);
            SmartComponent::AddListener(mTextBox, this);
        } else if (childName.find("button") != std::string::npos) {
            auto* button = dynamic_cast<ButtonBase*>(child);
            if (button == nullptr)
                throw CException("[BrowserCombobox] Missing mandatory component <button> or <ibutton> in BrowserCombobox",
                                 kComboboxSource, 58);
            mButton = button;
            SmartComponent::AddListener(mButton, this);
        }
    }
    // Return is a key for the form that listens, never a click.
    SetReturnKeyClicks(false);
    if (mTextBox != nullptr)
        mTextBox->SetReturnKeyClicks(false);
}

// Keeps the control's own text and the field's in step. The field is left alone when it already
// shows the text, so its editor is not set again for nothing.
void BrowserCombobox::SetText(const std::string& text)
{
    SmartComponent::SetText(text);
    if (mTextBox != nullptr && mTextBox->GetText() != text)
        mTextBox->SetTextBoxText(text);
    repaint();
}

// The field counts while there is one, since the control's own text is brought up to date only
// when an edit finishes.
std::string BrowserCombobox::GetText() const
{
    return mTextBox != nullptr ? mTextBox->GetText() : SmartComponent::GetText();
}

// Runs at each opening, so packs added meanwhile show up. Without an index the pack list ends up
// empty, while the types need none, as they come from the taxonomy.
void BrowserCombobox::FillItems()
{
    ++mFillCount;
    PresetBrowserController* controller = Controller();
    IPresetIndex* index = controller != nullptr ? controller->GetPresetIndex() : nullptr;
    const auto product = static_cast<int32_t>(kOwnProductId);
    if (mKind == kPacks) {
        mItems.clear();
        if (index == nullptr)
            return;
        // The manager needs no null check here: an index was found, and that is reached through
        // the manager.
        const bool soundDesign = mPresetManager->IsSoundDesignMode();
        // Sound design mode asks the index for a different selection and then sorts it without
        // regard to case, so "alpha" comes before "Beta". Otherwise the index's order stays.
        mItems = index->GetAvailablePacks(soundDesign ? 2 : 1, 2, product);
        if (soundDesign)
            std::sort(mItems.begin(), mItems.end(), [](const std::string& a, const std::string& b) {
                return juce::String(a).compareIgnoreCase(juce::String(b)) < 0;
            });
    } else if (mKind == kTypes) {
        // The taxonomy's own order, not the table's alphabetical one.
        mItems.clear();
        // A type in the order list that the table does not know is skipped, so each item offered
        // has a table entry.
        const TaxonomyMap& table = GetInstrumentTypeTable();
        for (const std::string& type : GetInstrumentTypeOrder())
            if (table.count(type) != 0)
                mItems.push_back(type);
    }
}

// Sets the text first and then ends the edit as accepted, so listeners that ask for the text
// already get the new one. Without a text field the text changes and nothing is reported.
void BrowserCombobox::ChooseText(const std::string& text)
{
    SetText(text);
    if (mTextBox != nullptr)
        mTextBox->NotifyEditEnded(true);
}

void BrowserCombobox::RunPacksMenu()
{
    juce::PopupMenu menu;
    const std::string current = GetText();
    // Ids start at 1 because a popup menu returns 0 when it is dismissed. Item i has the id i + 1,
    // and the item equal to the current text is ticked.
    for (std::size_t i = 0; i < mItems.size(); ++i)
        menu.addItem(static_cast<int>(i) + 1, mItems[i], true, mItems[i] == current);
    const auto options = juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(getWidth());
    const int chosen = DeclarativeUI::RunPopupMenu(menu, options);
    if (chosen < 1 || chosen > static_cast<int>(mItems.size()))
        return;
    mChosenIndex = chosen - 1;
    ChooseText(mItems[static_cast<std::size_t>(mChosenIndex)]);
}

// Gives the subtypes of all types the ids 1 to N and then one "new subtype" id per type, N + 1 +
// t. With types of 2 and 3 subtypes the ids are 1 to 2, 3 to 5, and 6 and 7. A choice of 4 is
// subtype index 3, owned by type 1; a choice of 7 is 7 - 5 - 1 = 1, a new subtype of type 1.
void BrowserCombobox::RunTypesMenu()
{
    mSubtypes.clear();
    PresetBrowserController* controller = Controller();
    IPresetIndex* index = controller != nullptr ? controller->GetPresetIndex() : nullptr;
    std::vector<juce::PopupMenu> subMenus(mItems.size());
    std::vector<std::size_t> owners;  // the type of each subtype id
    int id = 1;
    for (std::size_t t = 0; t < mItems.size(); ++t) {
        std::vector<std::string> subtypes;
        // Without an index the built-in taxonomy table provides the subtypes, so the menu still
        // works.
        if (index != nullptr)
            subtypes = index->GetSubtypesOfType(mItems[t], static_cast<int32_t>(kOwnProductId));
        else if (const auto it = GetInstrumentTypeTable().find(mItems[t]); it != GetInstrumentTypeTable().end())
            subtypes = it->second;
        for (const std::string& subtype : subtypes) {
            subMenus[t].addItem(id++, subtype);
            mSubtypes.push_back(subtype);
            owners.push_back(t);
        }
    }
    // The ids of the "new subtype" items start after the last subtype, so they can be given only
    // once all subtypes are counted; hence the second loop.
    const int subtypeCount = static_cast<int>(mSubtypes.size());
    juce::PopupMenu menu;
    for (std::size_t t = 0; t < mItems.size(); ++t) {
        // Added before the submenu is handed over, since the main menu takes it by value and would
        // miss a later addition.
        subMenus[t].addItem(subtypeCount + 1 + static_cast<int>(t), kNewSubtypeItem);
        menu.addSubMenu(mItems[t], subMenus[t]);
    }
    const auto options = juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(getWidth());
    const int chosen = DeclarativeUI::RunPopupMenu(menu, options);
    if (chosen < 1)
        return;
    if (chosen <= subtypeCount) {
        const auto i = static_cast<std::size_t>(chosen - 1);
        // The mode and the category are set before ChooseText, which reports the edit at once to
        // listeners that may ask for them.
        mNewSubtypeMode = false;
        mChosenCategory = mItems[owners[i]];
        ChooseText(mSubtypes[i]);
        return;
    }
    const auto t = static_cast<std::size_t>(chosen - subtypeCount - 1);
    if (t >= mItems.size())
        return;
    // Remembered so that an edit finished with an empty name can go back to this category.
    mPreviousCategory = mChosenCategory;
    mChosenCategory = mItems[t];
    // Set without a report: the edit is still to come, and listeners hear of it when the name is
    // finished.
    SetText("");
    mNewSubtypeMode = true;
    if (mTextBox != nullptr) {
        // The field of a types combobox is otherwise closed to typing, so it is opened here for
        // the new name and closed again when the edit finishes.
        mTextBox->SetEditable(true);
        mTextBox->GetEditor().setEnabled(true);
        mTextBox->SetEditMode(true);
    }
}

void BrowserCombobox::OpenMenu()
{
    FillItems();
    if (mKind == kPacks)
        RunPacksMenu();
    else if (mKind == kTypes)
        RunTypesMenu();
    else
        DeclarativeUI::RunPopupMenu(juce::PopupMenu(), juce::PopupMenu::Options().withTargetComponent(this));
}

void BrowserCombobox::ClickButton()
{
    if (mButton == nullptr)
        return;
    // As the mouse would: the button's press and release reach the combobox
    // as a click on its child, which its own listeners hear and which opens
    // the menu.
    mButton->Invoke<void()>("SimulateMouseClick");
}

// Leaving the edit mode can report a finished edit, and the handler for that calls this method
// again for types. mSilent makes the handler ignore such reports while the state changes. The
// typed text is committed before the edit mode ends, and the signal is sent even without a text
// field.
void BrowserCombobox::SetTextEditable(bool editable)
{
    if (mTextBox != nullptr) {
        mSilent = true;
        if (!editable) {
            mTextBox->CommitEditorText();
            mTextBox->SetEditMode(false);
        }
        mTextBox->GetEditor().setEnabled(editable);
        mTextBox->SetEditable(editable);
        mTextBox->repaint();
        mSilent = false;
    }
    mTextIsEditable(editable ? 1 : 0);
    // A types field that becomes editable goes straight into editing with its text selected, so
    // typing replaces it.
    if (editable && mKind == kTypes && mTextBox != nullptr) {
        mTextBox->SetEditMode(true);
        mTextBox->GrabFocusAndSelectAll();
    }
}

// Makes room for the button by taking the control's own height off the field's width: at height 24
// a field of 200 becomes 176 and later 200 again. mNarrowed makes a repeated call do nothing, or
// the field would shrink each time. Fields that do not shorten their text are left alone.
void BrowserCombobox::SetEllipsis(bool narrow)
{
    if (mTextBox == nullptr || !mTextBox->GetTextDrawable().GetEllipsize() || narrow == mNarrowed)
        return;
    const int delta = narrow ? -getHeight() : getHeight();
    mTextBox->setSize(std::max(0, mTextBox->getWidth() + delta), mTextBox->getHeight());
    mNarrowed = narrow;
    // Unless its width is fixed, the button becomes as wide as the control is high.
    if (!mFixedButtonWidth && mButton != nullptr)
        mButton->setSize(getHeight(), mButton->getHeight());
}

// Takes the disabled look both when disabled and when the parent is not showing. The second case
// is remembered, so the watcher can call this again when the page appears.
void BrowserCombobox::enablementChanged()
{
    const bool parentHidden = getParentComponent() != nullptr && !getParentComponent()->isShowing();
    mRestedWhileHidden = isEnabled() && parentHidden;
    if (!isEnabled() || parentHidden) {
        if (mTextBox != nullptr) {
            mTextBox->GetEditor().setEnabled(false);
            mTextBox->SetEditMode(false);
        }
        if (mButton != nullptr) {
            mButton->setEnabled(false);
            mButton->setVisible(false);
        }
        SetEllipsis(false);
    } else {
        // Only packs can be typed over at once. For the other kinds this call turns the editor and
        // the edit mode off, and the lines after it turn them on again, so the order matters.
        SetTextEditable(mKind == kPacks);
        if (mTextBox != nullptr) {
            mTextBox->GetEditor().setEnabled(true);
            mTextBox->SetEditMode(true);
        }
        if (mButton != nullptr) {
            mButton->setEnabled(true);
            mButton->setVisible(true);
        }
        SetEllipsis(true);
    }
    // Tells the GUI description's connections and repaints.
    SmartComponent::enablementChanged();
}

// The JUCE watcher follows the parents as well, so a page further up that is shown or hidden is
// noticed too.
BrowserCombobox::ShowWatcher::ShowWatcher(BrowserCombobox& owner)
    : juce::ComponentMovementWatcher(&owner), mOwner(owner)
{
}

void BrowserCombobox::ShowWatcher::componentVisibilityChanged()
{
    // Enabled while its page was hidden, the combobox rested like a disabled
    // one; once it shows it takes its enabled state, or its button would
    // stay hidden until the next enablement change.
    if (!mOwner.mRestedWhileHidden || !mOwner.isEnabled() || !mOwner.isShowing())
        return;
    // A page that shows does not move the keyboard focus: the field's edit
    // mode takes it, the component that held it gets it back.
    const juce::Component::SafePointer<juce::Component> focused(juce::Component::getCurrentlyFocusedComponent());
    // Listeners and focus changes run inside this call and may delete the component that had the
    // focus, which is why it is held by a SafePointer. If nothing had the focus before, the field
    // keeps it.
    mOwner.enablementChanged();
    if (focused == nullptr || juce::Component::getCurrentlyFocusedComponent() == focused.getComponent())
        return;
    // A text field's editor takes the focus only while asked to (as the
    // fields themselves give it).
    const bool wanted = focused->getWantsKeyboardFocus();
    focused->setWantsKeyboardFocus(true);
    focused->grabKeyboardFocus();
    // Checked again, because taking the focus runs callbacks that can delete the component. Its
    // own setting is put back afterwards.
    if (focused != nullptr)
        focused->setWantsKeyboardFocus(wanted);
}

// The down arrow without modifiers opens the menu and is used up; with a modifier, or for another
// key, the base class decides.
bool BrowserCombobox::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::downKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
        !mods.isAltDown() && !mods.isCommandDown()) {
        ClickButton();
        return true;
    }
    return SmartComponent::keyPressed(key);
}

// The control does not edit text itself, so the focus is passed on to the field before the base
// class hears of it.
void BrowserCombobox::focusGained(FocusChangeType cause)
{
    if (mTextBox != nullptr)
        mTextBox->GrabFocusAndSelectAll();
    SmartComponent::focusGained(cause);
}

void BrowserCombobox::focusLost(FocusChangeType cause)
{
    // The text field's own handling of a lost focus: its editor's text is
    // committed and a pending edit reported.
    if (mTextBox != nullptr)
        mTextBox->textEditorFocusLost(mTextBox->GetEditor());
    SmartComponent::focusLost(cause);
}

void BrowserCombobox::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;
    // The combobox's own listeners hear a click on its children as its own.
    const juce::Component::SafePointer<BrowserCombobox> alive(this);
    // The event is converted to the control's coordinates: a click at (3, 4) in a button at (176,
    // 0) arrives as (179, 4). Listeners run inside this call and may delete the control, so
    // "alive" is checked before a member is used again.
    mouseUp(e.getEventRelativeTo(this));
    if (alive == nullptr)
        return;
    if (component == mButton) {
        OpenMenu();
        return;
    }
    // A types field is chosen from and not typed into, so a click on it opens the menu too, except
    // while a new subtype is being named. A click on a packs field opens nothing.
    if (component == mTextBox && mKind == kTypes) {
        if (mNewSubtypeMode)
            mTextBox->SetEditMode(true);
        else
            OpenMenu();
    }
}

void BrowserCombobox::onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component,
                                                    const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;
    // A double click on a child is the combobox's own: its signal, its GUI
    // event and its listeners.
    mouseDoubleClick(e.getEventRelativeTo(this));
}

// Both a typed name and a menu choice end up here. Reports made while SetTextEditable is at work
// are dropped.
void BrowserCombobox::onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool accepted)
{
    if (component != mTextBox || mSilent)
        return;
    // A new subtype left without a name puts back the category that was chosen before it.
    if (mKind == kTypes && GetText().empty() && !mPreviousCategory.empty())
        mChosenCategory = mPreviousCategory;
    // The base class version is enough, as the field already has this text; it comes before the
    // listeners so that they find both texts equal.
    SmartComponent::SetText(GetText());
    ForEachListener(
        [&](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentTextEditFinished(this, accepted); });
    // Ends the naming of a new subtype and closes the field again, after the listeners have been
    // told.
    if (mKind == kTypes) {
        mNewSubtypeMode = false;
        SetTextEditable(false);
    }
}

// Passed on with the control as the sender, so a form that listens need not know the field inside.
void BrowserCombobox::onSmartComponentReturnKey(DeclarativeUI::SmartComponent* component)
{
    if (component != mTextBox)
        return;
    ForEachListener([&](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentReturnKey(this); });
}

// Down on the button opens the menu just as it does on the control itself. The result says whether
// the key was used, so up and other children give false.
bool BrowserCombobox::onSmartComponentArrowKey(DeclarativeUI::SmartComponent* component, bool up)
{
    if (component != mButton || up)
        return false;
    ClickButton();
    return true;
}

void BrowserCombobox::onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component)
{
    (void)component;
}

}  // namespace Korvane::JuceKorvaneLib
