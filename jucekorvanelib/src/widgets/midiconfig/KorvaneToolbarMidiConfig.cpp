/*
 * Drives the toolbar's MIDI configuration menu, name label and save dialog on top of an assignment
 * manager that holds the configurations. The menu is built as plain items, shown asynchronously,
 * and the chosen id comes back to one handler that saves, deletes, imports, exports or switches. A
 * switch goes through a fixed sequence: clear the old assignments, change the current
 * configuration, publish the new ones as records through the widget's own parameter. Actions that
 * would lose unsaved changes are held behind a question. Answers, menus and file choosers can
 * finish after the widget is gone, so their callbacks hold a SafePointer and test it first.
 */
#include "jucekorvanelib/widgets/midiconfig/KorvaneToolbarMidiConfig.h"

#include <algorithm>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Midi/FactoryMidiConfigNames.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// One below the capacity of a configuration name; SaveCurrentConfigAs cuts longer names to this
// many bytes.
constexpr std::size_t kMaxNameLength = MidiAssignmentConfig::kNameCapacity - 1;
constexpr int kFocusDelayMs = 500;
constexpr int kRefocusDelayMs = 200;
constexpr int kMenuExitDelayMs = 200;

}  // namespace

// The assignment parameter is requested only when both generator and manager exist. Otherwise the
// widget has no parameter entries and SendAssignmentRecord has nobody to send to. The base
// initializers read the manager argument and not mManager, because bases are initialized before
// members.
KorvaneToolbarMidiConfig::KorvaneToolbarMidiConfig(const std::string& name, IMidiAssignmentManager* manager,
                                                   std::string extension, DeclarativeUI::SShared* shared,
                                                   DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name),
      IViewControlled(generator,
                      generator != nullptr && manager != nullptr ? std::vector<int>{manager->GetAssignmentParamId()}
                                                                 : std::vector<int>{},
                      this),
      ISmartComponentListener(name + "_Listener"), mManager(manager),
      mExtension(std::move(extension)), mShared(shared)
{
    // The destructor calls RemoveListener on this same pointer, so the manager has to outlive the
    // widget.
    if (mManager != nullptr)
        mManager->AddListener(this);
    RegisterSignal<void(int)>("ShowHideFader", &mShowHideFader);
    RegisterSignal<void(int)>("ShowHideMidiAssign", &mShowHideMidiAssign);
}

KorvaneToolbarMidiConfig::~KorvaneToolbarMidiConfig()
{
    // Both timers are stopped before anything else is torn down, so that no tick reaches a
    // half-destroyed widget.
    stopTimer(kTimerFocusEditor);
    stopTimer(kTimerMenuButtonExit);
    if (mManager != nullptr)
        mManager->RemoveListener(this);
    // A pointer that is still set here refers to a living component, because
    // onSmartComponentDeleted nulls the ones destroyed earlier. This relies on each of them having
    // this object registered as listener.
    for (DeclarativeUI::SmartComponent* c :
         {mMenuButton, mNameLabel, mSaveOk, mSaveCancel, mSaveDiscard, mControllerCombobox})
        if (c != nullptr)
            c->RemoveListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
    if (mSaveEditor != nullptr)
    {
        mSaveEditor->GetEditor().removeListener(this);
        mSaveEditor->RemoveListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
    }
}

// Connects the widgets that live outside the toolbar: the save dialog, the message popup and the
// controller combobox, looked up through mShared. Without mShared they stay unset, and
// OpenSaveDialog then returns without doing anything. The three calls at the end run in both
// cases, to bring the label, the parameter and the two show/hide signals in line with the
// manager's state.
void KorvaneToolbarMidiConfig::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (mShared != nullptr)
    {
        mSaveDialog = mShared->GetRequiredComponent(kSaveDialogName, GetName(), "KorvaneToolbarMidiConfig");
        // Stays null when the child is absent or is not a TextBox, so later uses of the editor
        // test it.
        mSaveEditor = dynamic_cast<TextBox*>(mSaveDialog->GetChild(kSaveEditorName, true));
        if (mSaveEditor != nullptr)
        {
            mSaveEditor->GetEditor().addListener(this);
            mSaveEditor->AddListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
        }
        mSaveOk = mSaveDialog->GetChild(kSaveOkName, true);
        mSaveCancel = mSaveDialog->GetChild(kSaveCancelName, true);
        mSaveDiscard = mSaveDialog->GetChild(kSaveDiscardName, true);
        for (DeclarativeUI::SmartComponent* c : {mSaveOk, mSaveCancel, mSaveDiscard})
            if (c != nullptr)
                c->AddListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
        mSaveLabel = mSaveDialog->GetChild(kSaveLabelName, true);
        mSaveTitle = mSaveDialog->GetChild(kSaveTitleName, true);
        // The texts the dialog starts with are kept because ConfirmSaveDialog overwrites the label
        // with an error message; OpenSaveDialog puts them back.
        if (mSaveLabel != nullptr)
            mSaveLabelText = mSaveLabel->GetText();
        if (mSaveTitle != nullptr)
            mSaveTitleText = mSaveTitle->GetText();
        auto* popup =
            mShared->GetRequiredComponentAs<MessagePopup>("MessagePopup", GetName(), "KorvaneToolbarMidiConfig");
        mMessagePopup = popup;
        mMessagePopupComponent = popup;
        // The combobox is optional, so it is searched for directly and not requested as a required
        // component.
        const auto combobox = mShared->mComponents.find(kControllerComboboxName);
        if (combobox != mShared->mComponents.end() && combobox->second != nullptr)
        {
            mControllerCombobox = combobox->second;
            mControllerCombobox->AddListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
            DeclarativeUI::SignalSlotEntry chosen;
            // The recorded signature is compared before the any_cast, since a cast by value to
            // another type would throw. The int the signal carries is ignored: ControllerChosen
            // reads the chosen text from the combobox's parameter.
            if (mControllerCombobox->GetSignal("ClickOnItem", chosen) &&
                chosen.mType == DeclarativeUI::SignatureValue<void(int)>)
                if (auto* signal = boost::any_cast<boost::signals2::signal<void(int)>*>(chosen.mValue))
                    mControllerChosen = signal->connect([this](int) { ControllerChosen(); });
            OrderControllerCombobox();
        }
    }
    RefreshNameLabel();
    PublishAssignments();
    FallbackConfigChanged();
}

// Hands the record as raw bytes to each controller attached to the widget's parameter. The view
// points into the caller's record and owns nothing.
void KorvaneToolbarMidiConfig::SendAssignmentRecord(const MidiAssignmentRecord& record)
{
    const DeclarativeUI::DataView data{record.data(), static_cast<int32_t>(record.size())};
    for (const ParamEntry& entry : GetEntries())
        if (entry.controller != nullptr)
            entry.controller->SetDataFromGui(data, true);
}

// Walks the grid of controller numbers and channels, controller number in the outer loop, and
// calls back for slots that are assigned to a real parameter (id other than -1). Each slot is read
// just before its callback, so a change made by one callback is seen in the slots still to come.
// The manager is dereferenced unchecked; callers test it first.
void KorvaneToolbarMidiConfig::ForEachAssignment(
    const std::function<void(int32_t cc, int32_t channel, const MidiAssignmentInfo&)>& each) const
{
    for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        {
            const MidiAssignmentInfo info = mManager->GetMidiAssignment(cc, channel, false);
            if (info.assigned && info.paramId != -1)
                each(cc, channel, info);
        }
}

// Sends one record per assigned slot of the current configuration, then notifies the manager once,
// after the last record.
void KorvaneToolbarMidiConfig::PublishAssignments()
{
    if (mManager == nullptr)
        return;
    ForEachAssignment([this](int32_t cc, int32_t channel, const MidiAssignmentInfo& info) {
        SendAssignmentRecord(
            MakeMidiAssignmentRecord(info.paramId, cc, channel, info.min, info.max, info.isRelative, false));
    });
    mManager->NotifyConfigChanged();
}

// Sends, for each slot still assigned, a record with controller number -1 for its parameter, then
// a closing record with parameter, controller and channel all -1. The slots are read from the
// manager's current configuration, so this has to run before that configuration is replaced;
// afterwards the old assignments could no longer be found.
void KorvaneToolbarMidiConfig::ClearAssignments()
{
    if (mManager == nullptr)
        return;
    ForEachAssignment([this](int32_t, int32_t channel, const MidiAssignmentInfo& info) {
        SendAssignmentRecord(MakeMidiAssignmentRecord(info.paramId, -1, channel, 0.0f, 1.0f, false, false));
    });
    SendAssignmentRecord(MakeMidiAssignmentRecord(-1, -1, -1, 0.0f, 1.0f, false, false));
}

// Returns positions in items, in the order they should be displayed. Say items is {X, B, A}, with
// A in table row 0 and B in row 3: row 0 gives position 2, row 3 gives position 1, and X is left
// over at 0, so the result is {2, 1, 0}.
std::vector<int32_t> KorvaneToolbarMidiConfig::ControllerOrder(const std::vector<std::string>& items)
{
    // The maker's controllers first, in the order of the supported table.
    static constexpr int32_t kFirstRows[] = {0, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<int32_t> order;
    for (int32_t row : kFirstRows)
    {
        const std::string name = MidiConfigManager::kSupportedControllers[static_cast<std::size_t>(row)];
        const auto found = std::find(items.begin(), items.end(), name);
        // A product lists only the controllers it drives: the others of the
        // table are left out (failing the editor for them would leave the
        // user without one).
        if (found == items.end())
        {
            CLog::Log("gui", kLogNotice,
                      "The MIDI Controller expected name " + name +
                          " defined in MidiAssignmentManager has not been found on controllers.pref.xml");
            continue;
        }
        order.push_back(static_cast<int32_t>(found - items.begin()));
    }
    // Appends the positions not placed yet, in their original order, so no item disappears from
    // the list. A second copy of a duplicated name also lands here, because the search above finds
    // just the first one.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::find(order.begin(), order.end(), static_cast<int32_t>(i)) == order.end())
            order.push_back(static_cast<int32_t>(i));
    return order;
}

// Applies only when the combobox already has a parameter controller with at least two items, as a
// shorter list has nothing to reorder. Effect products keep their list as it is.
void KorvaneToolbarMidiConfig::OrderControllerCombobox()
{
    auto* combobox = dynamic_cast<Combobox*>(mControllerCombobox);
    if (combobox == nullptr || combobox->GetEntries().empty() || IsEffectProduct(kOwnProductId))
        return;
    DeclarativeUI::IParameterController* controller = combobox->GetEntries().front().controller.get();
    if (controller == nullptr || controller->GetItemList().size() < 2)
        return;
    combobox->SetDisplayOrder(ControllerOrder(controller->GetItemList()));
}

// Turns the fallback configuration's name into two 1 or 0 signals. "Pocklet" and "Pocklet mkII"
// send 0 for the fader and 1 for MIDI assign, "Quirvel" sends 1 and 0, and other names send 1 for
// both. InitAfterAllGUILoaded calls it too, which gives connected slots a starting value.
void KorvaneToolbarMidiConfig::FallbackConfigChanged()
{
    if (mManager == nullptr)
        return;
    const std::string name = mManager->GetCurrentFallbackMidiConfigName();
    CLog::Log("midi", kLogNotice, "FallbackConfigLoaded " + name);
    mShowHideFader(name != "Pocklet" && name != "Pocklet mkII" ? 1 : 0);
    mShowHideMidiAssign(name != "Quirvel" ? 1 : 0);
}

// ------------------------------------------------------------ save dialog

void KorvaneToolbarMidiConfig::OpenSaveDialog()
{
    // The dialog is reused, so what an earlier opening left behind, such as the error text in the
    // label, is reset before it is shown.
    if (mSaveDialog == nullptr || mManager == nullptr)
        return;
    if (mSaveTitle != nullptr)
        mSaveTitle->SetText(mSaveTitleText);
    if (mSaveLabel != nullptr)
    {
        mSaveLabel->SetText(mSaveLabelText);
        // A label that started without text is hidden; ConfirmSaveDialog makes it visible when it
        // has a message to show.
        mSaveLabel->setVisible(!mSaveLabelText.empty());
    }
    if (mSaveEditor != nullptr)
        mSaveEditor->SetTextBoxText({});
    if (mSaveDiscard != nullptr)
        mSaveDiscard->setVisible(false);
    mPendingAction = {};
    mSaveDialog->Show();
    if (mSaveEditor != nullptr)
        mSaveEditor->SetTextBoxText(mManager->GetCurrentMidiConfigName());
    // Focus is taken by timerCallback half a second after the dialog is shown. It selects the
    // whole text, so typing replaces the proposed name.
    startTimer(kTimerFocusEditor, kFocusDelayMs);
}

// Reached from the OK button and the Return key. An empty name keeps the dialog open with a
// message, an unused name is saved at once, and a name already in use is saved only after the user
// agrees to overwrite.
void KorvaneToolbarMidiConfig::ConfirmSaveDialog()
{
    if (mSaveDialog == nullptr || mManager == nullptr)
        return;
    // Without an editor the name counts as empty, so nothing is saved.
    const std::string name = mSaveEditor != nullptr ? mSaveEditor->GetEditor().getText().toStdString() : "";
    if (name.empty())
    {
        if (mSaveLabel != nullptr)
        {
            mSaveLabel->SetText("Please enter a name for this config");
            mSaveLabel->setVisible(true);
            if (mSaveEditor != nullptr)
                mSaveEditor->GetEditor().grabKeyboardFocus();
            startTimer(kTimerFocusEditor, kRefocusDelayMs);
        }
        return;
    }
    // The overwrite question may be answered after this method has returned. The closure therefore
    // keeps its own copy of the name and a SafePointer in place of a bare this.
    juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
    const auto save = [self, name] {
        if (self == nullptr)
            return;
        if (self->mSaveDialog != nullptr)
            self->mSaveDialog->Hide();
        if (auto action = std::move(self->mPendingAction))
        {
            // A moved-from std::function is left in an unspecified state, so the member is emptied
            // explicitly. Doing it before the call means a pending action set by the action itself
            // is kept.
            self->mPendingAction = {};
            action();
        }
        // Tested again because the action may have destroyed the widget.
        if (self != nullptr)
            self->SaveCurrentConfigAs(name);
    };
    // The false marks a user configuration, so sharing a name with a factory configuration does
    // not bring up the question.
    if (!mManager->ConfigExists({name, false}))
    {
        save();
        return;
    }
    Ask("Save Current Config As... ", "This config name is already in use. Overwrite ?", {"Overwrite", "Cancel"},
        [self, save](int button) {
            if (self == nullptr)
                return;
            // Button 0 is Overwrite. On Cancel the dialog is still open, since only the save
            // closure hides it, and the editor gets the focus back so that another name can be
            // typed.
            if (button == 0)
            {
                save();
            }
            else
            {
                if (self->mSaveEditor != nullptr)
                    self->mSaveEditor->GetEditor().grabKeyboardFocus();
                self->startTimer(kTimerFocusEditor, kRefocusDelayMs);
            }
        });
}

// Closes the dialog without saving. The focus timer is stopped first, as the dialog may be
// cancelled within the delay started by OpenSaveDialog.
void KorvaneToolbarMidiConfig::CancelSaveDialog()
{
    stopTimer(kTimerFocusEditor);
    if (mSaveEditor != nullptr)
        mSaveEditor->SetTextBoxText({});
    if (mSaveDialog != nullptr)
        mSaveDialog->Hide();
}

// Closes the dialog without saving the configuration, then runs the pending action if there is
// one.
void KorvaneToolbarMidiConfig::DiscardSaveDialog()
{
    stopTimer(kTimerFocusEditor);
    if (mSaveDialog != nullptr)
        mSaveDialog->Hide();
    if (auto action = std::move(mPendingAction))
    {
        mPendingAction = {};
        action();
    }
}

void KorvaneToolbarMidiConfig::textEditorReturnKeyPressed(juce::TextEditor&)
{
    ConfirmSaveDialog();
}

void KorvaneToolbarMidiConfig::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (mSaveEditor != nullptr)
        mSaveEditor->SetTextBoxText({});
    if (mSaveDialog != nullptr)
        mSaveDialog->Hide();
}

// JUCE timers repeat until they are stopped, so stopping this one first turns each start into a
// single delayed call.
void KorvaneToolbarMidiConfig::timerCallback(int timerID)
{
    stopTimer(timerID);
    if (timerID == kTimerFocusEditor)
    {
        // The dialog may have closed during the delay: the Escape key hides it and leaves the
        // timer running. The late tick then has no visible editor to focus and does nothing.
        if (mSaveEditor != nullptr && mSaveEditor->isShowing())
        {
            mSaveEditor->mEditing = true;
            mSaveEditor->GrabFocusAndSelectAll();
        }
    }
    else if (timerID == kTimerMenuButtonExit && mMenuButton != nullptr)
    {
        // Sent 200 ms after OpenMenu starts the timer, so the button reacts as if the pointer had
        // left it while the menu is open.
        SimulatedMouseParams p;
        p.eventComponent = mMenuButton;
        mMenuButton->mouseExit(::Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p));
    }
}

// Asks through mQuestionRequest when it is set, otherwise through the message popup. The answer
// receives the index of the pressed button in the given list and may be called after this method
// has returned. A false result means that nobody could be asked and the answer will not be called.
bool KorvaneToolbarMidiConfig::Ask(const std::string& title, const std::string& text,
                                   const std::vector<std::string>& buttons, std::function<void(int)> answer)
{
    if (mQuestionRequest)
    {
        mQuestionRequest(title, text, buttons, std::move(answer));
        return true;
    }
    if (mMessagePopup == nullptr || mMessagePopupComponent == nullptr)
        return false;
    mMessagePopup->Reset(IMessagePopup::Info);
    // RunUnlessUnsavedChanges passes an empty title, which leaves the title as Reset set it.
    if (!title.empty())
        mMessagePopup->SetTitleText(title);
    mMessagePopup->SetMessageText(text);
    // The button handlers are separate closures, so they share one answer through a shared_ptr,
    // which also keeps it alive after this method returns.
    auto shared = std::make_shared<std::function<void(int)>>(std::move(answer));
    // At most three buttons are set up; further texts are ignored.
    for (std::size_t i = 0; i < buttons.size() && i < 3; ++i)
        mMessagePopup->SetupButton(i, buttons[i], [shared, i] {
            // Copied first: the answer may ask the next question.
            const std::function<void(int)> reply = *shared;
            reply(static_cast<int>(i));
            return true;
        }, true);
    mMessagePopup->GetComponent().Show();
    return true;
}

// Finds the toolbar's own children. The widgets of the save dialog come from the shared components
// later, in InitAfterAllGUILoaded.
void KorvaneToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    mMenuButton = GetChild(kMenuButtonName, true);
    if (mMenuButton != nullptr)
        mMenuButton->AddListener(this);
    mNameLabel = GetChild(kNameLabelName, true);
    if (mNameLabel != nullptr)
        mNameLabel->AddListener(this);
    RefreshNameLabel();
}

// Tells the widgets apart by comparing pointers. The null test has to come first: a null component
// would otherwise match the first widget pointer that is unset.
void KorvaneToolbarMidiConfig::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
    {
        CLog::ConditionFailed("No widgets contains the event", __FILE__, __LINE__, "gui");
        return;
    }
    if (component == mMenuButton)
    {
        OpenMenu();
    }
    else if (component == mSaveOk)
    {
        ConfirmSaveDialog();
    }
    else if (component == mSaveCancel)
    {
        CancelSaveDialog();
    }
    else if (component == mSaveDiscard)
    {
        DiscardSaveDialog();
    }
    else if (component == mControllerCombobox)
    {
        // The click opens the combobox's menu; the item chosen there selects
        // its configuration (ControllerChosen).
    }
    else if (component != mNameLabel && component != mSaveEditor)
    {
        // Clicks on the name label and the editor are expected and need no action; a component
        // that is none of the known ones is reported.
        CLog::ConditionFailed("No widgets contains the event", __FILE__, __LINE__, "gui");
    }
}

// Takes the chosen controller's name from the value text of the combobox's parameter. When the
// combobox, its entry or its controller is absent the text stays empty and nothing is selected.
void KorvaneToolbarMidiConfig::ControllerChosen()
{
    auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(mControllerCombobox);
    DeclarativeUI::IParameterController* controller =
        view != nullptr && !view->GetEntries().empty() ? view->GetEntries().front().controller.get() : nullptr;
    const std::string item = controller != nullptr ? controller->GetValueText() : std::string();
    if (!item.empty() && mManager != nullptr)
        RunUnlessUnsavedChanges([this, item] {
            mManager->SelectConfigForController(item);
            RefreshNameLabel();
        });
}

// Forgets a component that is being destroyed, so that neither a later click nor the destructor
// uses a dangling pointer. For the combobox the connection to its item signal is cut as well.
void KorvaneToolbarMidiConfig::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mControllerCombobox)
        mControllerChosen.disconnect();
    for (DeclarativeUI::SmartComponent** c :
         {&mMenuButton, &mNameLabel, &mSaveOk, &mSaveCancel, &mSaveDiscard,
          &mControllerCombobox})
        if (*c == component)
            *c = nullptr;
    // Handled apart from the others because mSaveEditor is a TextBox pointer and cannot join an
    // array of SmartComponent pointers.
    if (component == mSaveEditor)
        mSaveEditor = nullptr;
}

// An unsaved change is shown by a trailing star: "Lead" becomes "Lead*" while the working
// configuration is modified.
std::string KorvaneToolbarMidiConfig::GetNameLabelText() const
{
    if (mManager == nullptr)
        return {};
    return mManager->GetCurrentMidiConfigName() + (mManager->GetMidiConfig(false).modified ? "*" : "");
}

void KorvaneToolbarMidiConfig::RefreshNameLabel()
{
    if (mNameLabel != nullptr)
    {
        mNameLabel->SetText(GetNameLabelText());
        mNameLabel->repaint();
    }
}

// Index under which the manager keeps the default configuration of the current fallback
// controller. The manager must not be null here.
int32_t KorvaneToolbarMidiConfig::FallbackControllerIndex() const
{
    return MidiConfigManager::GetControllerIndexFromName(mManager->GetCurrentFallbackMidiConfigName());
}

// Keeps the order of GetConfigNames(true), and a name absent from that list is not returned. The
// manager is used unchecked, so BuildMenuItems calls this after its own null test.
std::vector<std::string> KorvaneToolbarMidiConfig::ListedFactoryNames() const
{
    // The family default of the connected controller, the generic and the empty one.
    const std::string family =
        MidiConfigManager::kFamilies[static_cast<std::size_t>(
            MidiConfigManager::GetControllerFamily(mManager->GetCurrentFallbackMidiConfigName()))];
    std::vector<std::string> names;
    for (const std::string& name : mManager->GetConfigNames(true))
        if (name == family || name == FactoryMidiConfigNames::kGeneric || name == FactoryMidiConfigNames::kEmpty)
            names.push_back(name);
    return names;
}

// Describes the menu as data that OpenMenu turns into a popup. Id 0 marks rows that cannot be
// chosen: a separator when the text is "-", a section header otherwise. Configurations get a base
// id plus their index in the manager's name list, and HandleMenuChoice undoes that sum, so both
// methods must index the same lists.
std::vector<KorvaneToolbarMidiConfig::MenuItem> KorvaneToolbarMidiConfig::BuildMenuItems() const
{
    std::vector<MenuItem> items;
    if (mManager == nullptr)
        return items;
    const MidiAssignmentConfig& working = mManager->GetMidiConfig(false);
    const std::string current = mManager->GetCurrentMidiConfigName();
    const bool isFactory = working.factory;
    // A user configuration can be current without being stored under its name. Saving in place,
    // deleting it and making it the default are then disabled.
    const bool notStored = !isFactory && !mManager->ConfigExists({current, false});
    // Factory configurations count: any configuration can be exported.
    const bool anyStored = mManager->GetConfigCount() > 0;
    // An empty name means that no user default is set for this controller; the factory
    // configuration of its family is then marked as the default.
    const std::string& controllerDefault = mManager->GetControllerDefaultConfigName(FallbackControllerIndex());
    const auto add = [&items](int id, std::string text, bool enabled, bool ticked) {
        MenuItem& item = items.emplace_back();
        item.id = id;
        item.text = std::move(text);
        item.enabled = enabled;
        item.ticked = ticked;
    };
    const auto separator = [&] { add(0, "-", false, false); };

    add(0, "MIDI Controller Configs", false, false);
    add(kSaveAs, "Save Current Config As... ", true, false);
    // Saving in place needs a modified, stored user configuration. A changed factory configuration
    // can be kept only through Save As.
    add(kSave, "Save Current Config", working.modified && !isFactory && !notStored, false);
    add(kDelete, "Delete Current Config", anyStored && !isFactory && !notStored, false);
    separator();
    add(kSetUserDefault, "Set User Config As Default",
                     !isFactory && !notStored && controllerDefault != current, false);
    add(kResetFactoryDefault, "Reset Factory Default Config", !controllerDefault.empty(), false);
    separator();
    add(kImport, "Import Config", true, false);
    add(kExport, "Export Current Config", anyStored, false);
    separator();

    const std::string family =
        MidiConfigManager::kFamilies[static_cast<std::size_t>(
            MidiConfigManager::GetControllerFamily(mManager->GetCurrentFallbackMidiConfigName()))];
    const std::vector<std::string> user = mManager->GetConfigNames(false);
    if (!user.empty())
    {
        add(0, "User", false, false);
        for (std::size_t i = 0; i < user.size(); ++i)
        {
            // The "(default)" mark goes to one group at a time. With a default named "Stage", the
            // user entry reads "Stage (default)" and no factory entry is marked; with an empty
            // default, the family's factory entry is.
            const bool isDefault = !controllerDefault.empty() && user[i] == controllerDefault;
            add(kFirstUserConfig + static_cast<int>(i), user[i] + (isDefault ? " (default)" : ""), true,
                             user[i] == current && !isFactory);
        }
    }
    const std::vector<std::string> all = mManager->GetConfigNames(true);
    const std::vector<std::string> listed = ListedFactoryNames();
    if (!listed.empty())
    {
        add(0, "Factory", false, false);
        // The id uses the index in the full factory list and not in the shorter listed one,
        // because HandleMenuChoice looks it up in the full list. If the entries at 0 and 3 are
        // listed, their ids are kFirstFactoryConfig + 0 and + 3.
        for (std::size_t i = 0; i < all.size(); ++i)
        {
            if (std::find(listed.begin(), listed.end(), all[i]) == listed.end())
                continue;
            const bool isDefault = controllerDefault.empty() && all[i] == family;
            add(kFirstFactoryConfig + static_cast<int>(i), all[i] + (isDefault ? " (default)" : ""),
                             true, all[i] == current && isFactory);
        }
    }
    return items;
}

void KorvaneToolbarMidiConfig::OpenMenu()
{
    if (mManager == nullptr)
        return;
    ForEachAssignment([this](int32_t cc, int32_t channel, const MidiAssignmentInfo& info) {
        CLog::Log("midi", kLogNotice, "[Current midi config] CC" + std::to_string(cc) + "-Ch" + std::to_string(channel) +
                                          ":" + mManager->GetParamName(info.paramId));
    });
    juce::PopupMenu menu;
    for (const MenuItem& item : BuildMenuItems())
    {
        // Separators also have id 0, so they are tested before headers; otherwise each would
        // appear as a header reading "-".
        if (item.text == "-" && item.id == 0)
            menu.addSeparator();
        else if (item.id == 0)
            menu.addSectionHeader(item.text);
        else
            menu.addItem(item.id, item.text, item.enabled, item.ticked);
    }
    juce::PopupMenu::Options options;
    if (mMenuButton != nullptr)
        options = options.withTargetComponent(mMenuButton);
    // The choice arrives after this method has returned, when the widget may already be gone.
    juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
    startTimer(kTimerMenuButtonExit, kMenuExitDelayMs);
    DeclarativeUI::ShowPopupMenuAsync(menu, options, [self](int id) {
        if (self != nullptr)
            self->HandleMenuChoice(id);
    });
}

// Carries out a menu choice; id 0 is what JUCE reports when the menu is closed without one.
// RunUnlessUnsavedChanges also calls it, with kSaveAs, to start a save. The current name is read
// once here and copied into the callbacks, which may run later.
void KorvaneToolbarMidiConfig::HandleMenuChoice(int id)
{
    if (mManager == nullptr || id == 0)
        return;
    const std::string current = mManager->GetCurrentMidiConfigName();
    switch (id)
    {
        case kSaveAs:
            // When set, mNameRequest takes the place of the save dialog. An empty name means that
            // nothing is saved.
            if (mNameRequest)
            {
                juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
                mNameRequest(current, [self](std::string name) {
                    if (self != nullptr && !name.empty())
                        self->SaveCurrentConfigAs(name);
                });
            }
            else
            {
                OpenSaveDialog();
            }
            return;
        case kSave:
        {
            const MidiAssignmentConfig copy = mManager->GetMidiConfig(false);
            mManager->SaveConfigToPreferences(copy, false);
            RefreshNameLabel();
            return;
        }
        case kDelete:
        {
            juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
            Ask("Delete Current Config", "Are you sure you want to delete this config?", {"Ok", "Cancel"},
                             [self, current](int button) {
                                 if (self == nullptr || button != 0)
                                     return;
                                 IMidiAssignmentManager& m = *self->mManager;
                                 // Cleared while the configuration to be deleted is still the
                                 // current one, since its slots are needed to know which
                                 // parameters to release.
                                 self->ClearAssignments();
                                 m.DeleteConfig({current, false});
                                 if (!m.SaveAllMIDIConfigs())
                                     CLog::Log("gui", kLogError, "Cannot save MIDI configs");
                                 // Slots still assigned after the deletion are released too,
                                 // before another configuration is selected and published.
                                 self->ClearAssignments();
                                 // With the current configuration gone, the one belonging to the
                                 // fallback controller takes its place.
                                 m.SelectConfigForController(m.GetCurrentFallbackMidiConfigName());
                                 self->RefreshNameLabel();
                                 self->PublishAssignments();
                             });
            return;
        }
        case kSetUserDefault:
            mManager->SetControllerDefaultConfigName(FallbackControllerIndex(), current);
            mManager->SaveAllMIDIConfigs();
            return;
        case kResetFactoryDefault:
            // Storing an empty name removes the user default, so BuildMenuItems marks the family's
            // factory configuration again.
            mManager->SetControllerDefaultConfigName(FallbackControllerIndex(), {});
            mManager->SaveAllMIDIConfigs();
            return;
        case kImport:
        {
            RunUnlessUnsavedChanges([this] {
                mManager->LoadPreferences(false);
                // The first argument tells the hook whether to pick a file to open (false) or to
                // save (true). An empty path in return is ignored by ImportFromFile and
                // ExportToFile.
                if (mFileRequest)
                {
                    ImportFromFile(mFileRequest(false, {}));
                    return;
                }
                juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
                // With the extension "abc" the filter is "*.abc"; without one, files of any kind
                // are offered.
                const std::string filter = mExtension.empty() ? "*" : "*." + mExtension;
                LaunchFileChooser({"Import MIDI Configuration File ", filter, {}},
                                  juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [self](const std::vector<std::string>& chosen) {
                                      if (self != nullptr && !chosen.empty())
                                          self->ImportFromFile(chosen.front());
                                  });
            });
            return;
        }
        case kExport:
        {
            // Proposes the configuration's name in the folder of the last export: "Lead" with the
            // extension "abc" gives "Lead.abc".
            const juce::File suggested =
                mLastExportFolder.getChildFile(juce::String(current) + "." + juce::String(mExtension));
            if (mFileRequest)
            {
                ExportToFile(mFileRequest(true, suggested.getFullPathName().toStdString()));
                return;
            }
            juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
            const std::string filter = mExtension.empty() ? "*" : "*." + mExtension;
            // The chooser is told to warn about overwriting, because ExportToFile deletes an
            // existing file without asking.
            LaunchFileChooser({"Export MIDI Configuration", filter, suggested.getFullPathName().toStdString()},
                              juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting,
                              [self](const std::vector<std::string>& chosen) {
                                  if (self != nullptr && !chosen.empty())
                                      self->ExportToFile(chosen.front());
                              });
            return;
        }
        default:
            break;
    }
    // Factory ids lie above the user ids and would pass the user test as well, so they have to be
    // tested first.
    if (id >= kFirstFactoryConfig)
    {
        const auto names = mManager->GetConfigNames(true);
        // The list is fetched again and may have become shorter since the menu was built, hence
        // the bounds test. The name is copied into the action because the list is local.
        if (const auto i = static_cast<std::size_t>(id - kFirstFactoryConfig); i < names.size())
            RunUnlessUnsavedChanges([this, name = names[i]] { SelectConfig(name, true); });
    }
    else if (id >= kFirstUserConfig)
    {
        const auto names = mManager->GetConfigNames(false);
        if (const auto i = static_cast<std::size_t>(id - kFirstUserConfig); i < names.size())
            RunUnlessUnsavedChanges([this, name = names[i]] { SelectConfig(name, false); });
    }
}

// Switches to the imported configuration only if the import succeeds and yields a name; it is then
// selected as a user configuration.
void KorvaneToolbarMidiConfig::ImportFromFile(const std::string& path)
{
    if (path.empty() || mManager == nullptr)
        return;
    std::string name;
    if (mManager->ImportMIDIConfigFromFile(path, name) && !name.empty())
        SelectConfig(name, false);
}

// An existing file is removed first, and the exported configuration is named after the file:
// "Stage.abc" is exported as "Stage". The folder is remembered for the next proposal.
void KorvaneToolbarMidiConfig::ExportToFile(const std::string& path)
{
    if (path.empty() || mManager == nullptr)
        return;
    const juce::File file(path);
    if (file.existsAsFile())
        file.deleteFile();
    mManager->ExportCurrentMIDIConfigOnFile(path, file.getFileNameWithoutExtension().toStdString());
    mLastExportFolder = file.getParentDirectory();
}

// Runs the action at once when the working configuration is unmodified, and otherwise asks first.
// Discard runs it; Cancel, button 0, leaves everything as it is. Actions may capture a bare this,
// because the delayed call tests the SafePointer before running them.
void KorvaneToolbarMidiConfig::RunUnlessUnsavedChanges(std::function<void()> action)
{
    if (mManager == nullptr)
        return;
    if (!mManager->GetMidiConfig(false).modified)
    {
        action();
        return;
    }
    juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
    Ask({},
                     "Unsaved changes on the current MIDI config will be lost. Would you like to save your current "
                     "MIDI config?",
                     {"Cancel", "Discard", "Save As"}, [self, action = std::move(action)](int button) {
                         if (self == nullptr)
                             return;
                         if (button == 1)
                         {
                             // Later on the message thread, once the question is gone.
                             juce::MessageManager::callAsync([self, action] {
                                 if (self != nullptr)
                                     action();
                             });
                         }
                         else if (button == 2)
                         {
                             self->HandleMenuChoice(kSaveAs);
                         }
                     });
}

// The order matters: the old assignments are cleared while they can still be read, then the
// current configuration changes, then the new assignments are published. The manager must not be
// null, and unsaved changes are to be dealt with before this is called.
void KorvaneToolbarMidiConfig::SelectConfig(const std::string& name, bool factory)
{
    ClearAssignments();
    mManager->SetCurrentMidiConfigName({name, factory});
    RefreshNameLabel();
    PublishAssignments();
}

// Stores the working configuration as a user configuration and makes it current. An existing one
// of that name is replaced without a question, which is asked earlier, in ConfirmSaveDialog.
// Returns false for an empty name or when writing fails; after a failed write the new
// configuration stays current.
bool KorvaneToolbarMidiConfig::SaveCurrentConfigAs(const std::string& name)
{
    if (mManager == nullptr || name.empty())
        return false;
    // The fallback name and the working configuration are copied before LoadPreferences, so that
    // the reload cannot affect what is saved. The fallback name is set again once the new
    // configuration is current.
    const std::string fallback = mManager->GetCurrentFallbackMidiConfigName();
    MidiAssignmentConfig copy = mManager->GetMidiConfig(false);
    mManager->LoadPreferences(false);
    // The limit counts bytes: were the capacity 32, a name of 40 bytes would keep its first 31.
    // The cut name is then used for the copy, the stored entry and the current selection alike, so
    // that they agree.
    const std::string cut = name.substr(0, kMaxNameLength);
    copy.SetName(cut, false);
    // The copy becomes an unmodified user configuration even if it came from a factory one.
    copy.factory = false;
    copy.modified = false;
    // Added before it is selected, so the name already exists when it becomes current, and before
    // SaveAllMIDIConfigs, so it is part of what gets written.
    mManager->AddOrReplaceConfig({cut, false}, copy, false);
    mManager->SetCurrentMidiConfigName({cut, false});
    mManager->SetCurrentFallbackMidiConfigName(fallback);
    const bool saved = mManager->SaveAllMIDIConfigs();
    if (!saved)
        CLog::Log("gui", kLogError, "Cannot save MIDI configs");
    RefreshNameLabel();
    return saved;
}

}  // namespace Korvane::JuceKorvaneLib
