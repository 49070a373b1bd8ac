/*
 * Runs guided tours of the editor, from the launch offer to closing. Create reads the tutorial
 * files for their parameter ids; onAllGUILoaded later resolves the components by name and reads
 * the files again. A request then passes through CloseTuto and LoadTuto to GoToStep, which runs
 * ExecuteAction and fills the overlay and step box. These methods share the tutorial list, the
 * index of the running tutorial and a copy of its screens; a tutorial's id is its position in the
 * list. Component pointers are null before onAllGUILoaded and may stay null outside slot 0, so
 * they are tested before use.
 */
#include "jucekorvanelib/Tutorials/TutorialAction.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/Tutorials/TutoFocusComponent.h"
#include "jucekorvanelib/Tutorials/TutoListComponent.h"
#include "jucekorvanelib/Tutorials/TutoTextDisplay.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/MultipleStepComponentAnimator.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

// A macro, not a function, so that file, line and function name are those of the place that logs.
#define TUTO_ERROR(...) CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, __VA_ARGS__)

namespace {

constexpr const char* kFirstStartPopup = "First Start MessagePopup";
constexpr const char* kMessagePopup = "MessagePopup";

// Gives null both for an unknown name and for a component of another type, so a caller cannot tell
// the two apart.
template <class T>
T* FindAs(const DeclarativeUI::SShared& shared, const std::string& name)
{
    const auto it = shared.mComponents.find(name);
    return it == shared.mComponents.end() ? nullptr : dynamic_cast<T*>(it->second);
}

// For popups the caller cannot do without: it throws instead of returning null, so the reference
// needs no test.
MessagePopup& RequiredPopup(const DeclarativeUI::SShared& shared, const char* name)
{
    auto* popup = FindAs<MessagePopup>(shared, name);
    if (popup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + name + " not found");
    return *popup;
}

// Does nothing when the editor has no such button.
void SwitchOffPresetLibrary(const DeclarativeUI::SShared& shared)
{
    if (auto* button = FindAs<Button>(shared, "Toolbar_Preset_Lib"))
        button->SetToggleState(false);
}

}  // namespace

// ------------------------------------------------------------------ creation

TutorialAction* TutorialAction::Create(const XmlNode* node, const std::string& name, ITutorialHost* host,
                                       DeclarativeUI::SShared& shared)
{
    // The two parts are joined without a separator, so the resources folder has to end with one.
    return Create(node, name, host, shared, Resources::GetInstance().GetResourcesFolder() + "gui_xml/tutorials");
}

TutorialAction* TutorialAction::Create(const XmlNode* node, const std::string& name, ITutorialHost* host,
                                       DeclarativeUI::SShared& shared, const std::string& tutoFolder)
{
    const bool launchFirstTime = GetBoolAttribute("launch-first-time", node, nullptr, false, shared.mNumericConstants);

    std::vector<Tutorial> tutorials;
    bool hasCategories = false;
    std::vector<int32_t> ids;
    std::string newsName;
    // The files are read before the action exists because the IViewControlled base takes the
    // parameter ids in its constructor. ReloadTutorials reads them again later but discards the
    // ids.
    GetTutosAndParams(ListTutorialFiles(tutoFolder), tutorials, hasCategories, ids, newsName, shared);
    // unique removes only neighbouring duplicates, so the sort has to come first: 7, 3, 7 becomes
    // 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    int32_t own = -1;
    if (node->first_attribute("param") != nullptr)
        own = DeclarativeUI::GetParametersAttributes(node, name, shared, "param").mainId;
    // Outside slot 0 a missing parameter becomes id 0, so the list below is then never cleared.
    if (shared.mSlotIndex != 0 && own == -1)
        own = 0;
    // Without a parameter of its own the action names no host; the ids of
    // the files still follow the first entry.
    std::vector<int> bound;
    // The first entry is reserved for the action's own parameter, and UpdateViewFromModel relies
    // on that position. With no own parameter and file ids 3 and 7 the list is -1, 3, 7.
    bound.push_back(own);
    bound.insert(bound.end(), ids.begin(), ids.end());
    // A lone -1 binds nothing; with the list empty UpdateViewFromModel returns at once.
    if (bound.size() == 1 && own == -1)
        bound.clear();

    auto* action = new TutorialAction(name, host, shared, std::move(bound), tutoFolder);
    action->mTutorials = std::move(tutorials);
    action->mHasCategories = hasCategories;
    action->mNewsTutoName = newsName;
    // Written only when no value is stored at all. A stored 0, left by an offer already made, is
    // kept, so the offer does not come back at the next start.
    if (!action->mHost.GetPreference(kStartPreference))
        action->mHost.SetPreference(kStartPreference, launchFirstTime ? 1.0f : 0.0f);
    return action;
}

// The order of the members matters: mOwnedHost is declared before mHost, which may refer to it.
// ids is moved into mBoundIds only after the base class has received it. An owned host is made
// only when the caller passes none.
TutorialAction::TutorialAction(const std::string& name, ITutorialHost* host, DeclarativeUI::SShared& shared,
                               std::vector<int> ids, std::string tutoFolder)
    : ISmartComponentListener(name),
      IViewControlled(shared.mControllerGenerator, ids, nullptr),
      mName(name),
      mTutoFolder(std::move(tutoFolder)),
      mOwnedHost(host != nullptr ? nullptr : std::make_unique<PresetManagerTutorialHost>(shared.mPresetManager)),
      mHost(host != nullptr ? *host : *mOwnedHost),
      mShared(shared),
      mBoundIds(std::move(ids))
{
    mListTitle = std::string("Explore The ") + (mHost.IsEffect() ? "Effect" : "Instrument");
    RegisterSignal<void(int)>("TutoLaunched", &mTutoLaunched);
    RegisterSignal<void()>("TutoLaunchedVoid", &mTutoLaunchedVoid);
    RegisterSignal<void()>("TutoHelpLaunched", &mTutoHelpLaunched);
    RegisterSignal<void()>("TutoClosedVoid", &mTutoClosedVoid);
    // Looks for a tutorial named exactly as mHostName holds it. An id of -1 means there is none,
    // and the second test keeps a help already on screen from restarting at its first step.
    RegisterSlot<void()>("LoadTutoHelp", std::function<void()>([this] {
        const int32_t id = GetTutoIdFromName(mHostName);
        if (id != -1 && id != mCurrentTutoIndex) {
            CloseTuto();
            LoadTuto(id);
        }
    }));
    // Closes only when the running tutorial is the host's help; another tutorial stays open.
    RegisterSlot<void()>("CloseTutoHelp", std::function<void()>([this] {
        const int32_t id = GetTutoIdFromName(mHostName);
        if (id != -1 && id == mCurrentTutoIndex)
            CloseTuto();
    }));
    RegisterSlot<void()>("CloseTuto", std::function<void()>([this] {
        if (mCurrentTuto != nullptr)
            CloseTuto();
    }));
}

TutorialAction::~TutorialAction() = default;

// ------------------------------------------------------------------ builder

void TutorialAction::onAllGUILoaded()
{
    // Four names are built from the action's own, so an action named "Tuto" looks for
    // "Tuto_Focus"; the list and the text viewport have fixed names.
    mFocus = FindAs<TutoFocusComponent>(mShared, mName + "_Focus");
    mMain = FindAs<SmartComponent>(mShared, mName + "_Main");
    mList = FindAs<TutoListComponent>(mShared, "Tuto_List");
    mTextDisplay = FindAs<TutoTextDisplay>(mShared, mName + "_TextDisplay");
    mTitleComponent = FindAs<SmartComponent>(mShared, mName + "_Title");
    mTextViewport = FindAs<ZoomableComponent>(mShared, "Tuto Text Viewport");
    // Only slot 0 must have the whole tutorial interface. In other slots the pointers may stay
    // null, which is why later methods test them.
    if (mShared.mSlotIndex == 0) {
        if (mFocus == nullptr)
            throw CException("TutoFocusComponent " + mName + "_Focus not found .", kSource, __LINE__);
        if (mMain == nullptr)
            throw CException("Tuto_ " + mName + " not found .", kSource, __LINE__);
        if (mList == nullptr)
            throw CException("Tuto_List not found .", kSource, __LINE__);
        if (mTextDisplay == nullptr)
            throw CException("TutoTextDisplay " + mName + "_TextDisplay not found.", kSource, __LINE__);
        if (mTitleComponent == nullptr)
            throw CException("TutoTitle " + mName + "_Title not found.", kSource, __LINE__);
        if (mTextViewport == nullptr)
            throw CException("Tuto Text Viewport from tuto-gui-generated not found.", kSource, __LINE__);
    }
    // Cleared first so that a second call does not enter each animator twice.
    mAnimators.clear();
    for (const auto& [name, action] : mShared.mComponentListeners)
        if (auto* animator = dynamic_cast<MultipleStepComponentAnimator*>(action))
            mAnimators.push_back(animator);
    // Has to follow the lookup of mList, which it fills, and precede MakeStartOffer, which reads
    // the news tutorial's name and may resolve it to an id.
    ReloadTutorials();
    if (mFocus != nullptr)
        mFocus->WatchTopLevelComponents();
    MakeStartOffer();
}

// Makes at most one offer per call. When both the first start and the news apply, the first start
// decides the text and what "Yes" does, and both are marked as done.
void TutorialAction::MakeStartOffer()
{
    const float start = mHost.GetPreference(kStartPreference).value_or(0.0f);
    const float news = mHost.GetPreference(kNewsPreference).value_or(0.0f);
    const bool firstStart = start > 0.0f && !mHost.IsStartOfferSuppressed();
    // A preference never stored counts as 0, so the news offer is made whenever the files name a
    // news tutorial.
    const bool newsOffer = !mNewsTutoName.empty() && static_cast<int>(news) != kNewsOfferDone;
    if (!firstStart && !newsOffer)
        return;
    MessagePopup& popup = RequiredPopup(mShared, kFirstStartPopup);
    popup.Reset(IMessagePopup::Info);
    popup.SetTitleText(firstStart ? "Welcome" : "Thank You For Updating!");
    if (popup.mTitleIcon != nullptr)
        popup.mTitleIcon->SetText("\xEE\xA4\x80");
    const std::string message =
        firstStart ? "Hello! Thank you for installing this Korvane plugin. \n Would you like to take a quick tour of "
                     "some of its features?"
                   : "Hello! This update brings exciting new features and improvements to enhance your musical "
                     "adventures. \n Would you like a quick tour of the latest features? ";
    popup.SetMessageText(message);
    popup.ResizeToFitMessage(message);
    popup.SetupButton(0, "Yes",
                      [this, firstStart] {
                          // Without the toolbar, or when the signal cannot be emitted, no tutorial
                          // is started.
                          auto* toolbar = FindAs<SmartComponent>(mShared, "ToolbarPreset");
                          if (toolbar == nullptr || !toolbar->Emit<void()>("TutoClicked"))
                              return true;
                          if (!firstStart) {
                              // The id is looked up at the click, not when the offer is built,
                              // because a reload in between may change positions in the list. A
                              // first start loads nothing here and ends with the toolbar's signal.
                              const int32_t id = GetTutoIdFromName(mNewsTutoName);
                              if (id != -1 && id != mCurrentTutoIndex) {
                                  CloseTuto();
                                  LoadTuto(id);
                              }
                          }
                          return true;
                      },
                      true);
    popup.SetupButton(1, "No", [] { return true; }, true);
    SmartComponent* ancestor = nullptr;
    // Climbs to the nearest SmartComponent above the popup, skipping other components; it is
    // needed to place the popup.
    for (juce::Component* p = popup.getParentComponent(); p != nullptr && ancestor == nullptr;
         p = p->getParentComponent())
        ancestor = dynamic_cast<SmartComponent*>(p);
    if (ancestor == nullptr)
        return;
    // Stored before the popup shows, so the offer counts as made whatever the answer. The return
    // above comes first: without an ancestor nothing is stored and the offer stays open for the
    // next start.
    mHost.SetPreference(kStartPreference, 0.0f);
    mHost.SetPreference(kNewsPreference, static_cast<float>(kNewsOfferDone));
    popup.Show();
    // Centres the popup: in an ancestor 1000 wide, a popup 400 wide starts at x = 300. The size is
    // read after ResizeToFitMessage has set it.
    const int x = (ancestor->getWidth() - popup.getWidth()) / 2;
    const int y = (ancestor->getHeight() - popup.getHeight()) / 2;
    ancestor->PlaceChild(&popup, x, y, popup.getWidth(), popup.getHeight());
}

// Follows only the first bound id, the host's name. Changes of the parameters used by tutorial
// files are ignored, and the test for -1 covers a list that begins with that placeholder.
void TutorialAction::UpdateViewFromModel(int paramId)
{
    if (mBoundIds.empty() || paramId != mBoundIds.front() || paramId == -1)
        return;
    DeclarativeUI::IParameterController* controller = GetParameterController(paramId);
    const std::vector<std::string>& items = controller->GetItemList();
    if (!items.empty()) {
        const int n = static_cast<int>(items.size());
        // Turns the normalized value into an item index: with 5 items, 0.5 gives 0.5 * 4 = 2, the
        // third item. The clamp keeps a value outside 0 to 1 within the list.
        const int index = std::clamp(static_cast<int>(std::lround(controller->GetValue() * static_cast<float>(n - 1))),
                                     0, n - 1);
        mHostName = items[static_cast<std::size_t>(index)];
    } else {
        mHostName = controller->GetValueText();
    }
    // Cuts a longer name down to the known one, so "Ableton Live 11" becomes "Ableton Live".
    // mHostName is looked up as a tutorial name, so the extra text would matter there. Names not
    // listed stay as they are.
    for (const char* known : {"Ableton Live", "Cakewalk", "Steinberg Cubase"})
        if (mHostName.find(known) != std::string::npos) {
            mHostName = known;
            break;
        }
    if (mList == nullptr)
        return;
    // Hands only the routing help group to the list again; the other categories are left as
    // ReloadTutorials set them.
    for (const auto& [category, names] : GroupTutosByCategory())
        if (category == TutoListComponent::kRoutingHelp)
            mList->SetCategory(category, names);
    mList->Relayout();
}

// ------------------------------------------------------------------ requests

void TutorialAction::RequestTutoByName(const std::string& name)
{
    const int32_t id = GetTutoIdFromName(name);
    if (id != -1) {
        RequestTuto(id);
        return;
    }
    // RequestTuto uses the same popup component, so each use resets it and sets its own text and
    // buttons.
    auto* popup = mShared.GetRequiredComponentAs<MessagePopup>(kMessagePopup, mName, "");
    popup->Reset(IMessagePopup::Error);
    popup->SetCloseOnClick(false);
    const std::string message = "Error while loading Tutorial: " + name;
    popup->SetMessageText(message);
    popup->ResizeToFitMessage(message);
    popup->SetupButton(0, "Ok",
                       [this] {
                           SwitchOffPresetLibrary(mShared);
                           return true;
                       },
                       true);
    popup->Show();
}

// CloseTuto runs before LoadTuto even when nothing is open, so listeners get the closing signals
// first. With a modified preset this returns at once and the tutorial starts later, from the "Ok"
// button.
void TutorialAction::RequestTuto(int32_t id)
{
    if (!mHost.IsPresetModified()) {
        CloseTuto();
        LoadTuto(id);
        return;
    }
    MessagePopup& popup = RequiredPopup(mShared, kMessagePopup);
    popup.Reset(IMessagePopup::Warning);
    popup.SetCloseOnClick(false);
    const std::string message = "Launching tutorial will override your current preset. Make sure you have saved "
                                "your modifications before continuing.";
    popup.SetMessageText(message);
    popup.ResizeToFitMessage(message);
    popup.SetupButton(0, "Ok",
                      [this, id] {
                          SwitchOffPresetLibrary(mShared);
                          CloseTuto();
                          LoadTuto(id);
                          return true;
                      },
                      true);
    popup.SetupButton(1, "Cancel", [] { return true; }, true);
    popup.Show();
}

// ------------------------------------------------------------------ playing

bool TutorialAction::LoadTuto(int32_t id)
{
    // Tested before any signal or state change, so a refused id leaves a running tutorial as it
    // is.
    if (id < 0 || static_cast<std::size_t>(id) >= mTutorials.size()) {
        TUTO_ERROR("Tutorials - [LoadTuto] No tutorial of index ", id, " (", mTutorials.size(), " tutorials)");
        return false;
    }
    const Tutorial& tutorial = mTutorials[static_cast<std::size_t>(id)];
    mHost.ReportUsageEvent("Tutorial", "Open", tutorial.name);
    // Listeners are called before the members below are set, so during these signals the index and
    // screens are not yet those of the new tutorial.
    mTutoLaunched(1);
    mTutoLaunchedVoid();
    for (MultipleStepComponentAnimator* animator : mAnimators)
        animator->SetJumpToTarget(true);
    // Points into mTutorials, so whatever empties or refills that list has to set it again, as
    // ReloadTutorials does.
    mCurrentTuto = &tutorial;
    mCurrentTutoIndex = id;
    // A copy, so a reload of the files does not disturb the screens being played.
    mScreens = tutorial.screens;
    // Null tells GoToStep to begin at index 0; it must not keep pointing into the screens just
    // replaced.
    mCurrentScreen = nullptr;
    // Also tells listeners when the tutorial opened is the host's own help, whichever way it was
    // started.
    if (GetTutoIdFromName(mHostName) == id)
        mTutoHelpLaunched();
    if (mMain != nullptr && mFocus != nullptr && mList != nullptr && mTitleComponent != nullptr) {
        mFocus->setVisible(true);
        mFocus->setWantsKeyboardFocus(true);
        mMain->setVisible(true);
        mTitleComponent->SetText(GetTutoDisplayName(tutorial.name));
        mTitleComponent->repaint();
    }
    // A tutorial without screens is closed again straight away by this call, and the result is
    // still true.
    return GoToStep(1);
}

bool TutorialAction::CloseTuto()
{
    mTutoLaunched(0);
    mTutoClosedVoid();
    for (MultipleStepComponentAnimator* animator : mAnimators)
        animator->SetJumpToTarget(false);
    // Dropped before the screens it points into. mCurrentScreenIndex keeps its old value, which
    // GoToStep ignores while this pointer is null.
    mCurrentScreen = nullptr;
    mScreens.clear();
    if (mMain != nullptr && mFocus != nullptr) {
        mFocus->setVisible(false);
        mMain->setVisible(false);
        mFocus->setWantsKeyboardFocus(false);
    }
    mCurrentTutoIndex = -1;
    return true;
}

bool TutorialAction::GoToStep(int32_t direction)
{
    // The text display is not required here; a missing one is skipped further down.
    if (mFocus == nullptr || mMain == nullptr || mList == nullptr || mTextViewport == nullptr)
        return false;
    // Brings the text back to its top, as the reader may have scrolled down in the previous
    // screen.
    mTextViewport->GetViewport().setViewPosition(0, 0);
    // Comes before ExecuteAction, so this call cannot hide what the new screen's signals open.
    mFocus->HideVisibleTopLevelComponents();
    if (!mScreens.empty()) {
        // Signed, so that stepping back from the first screen gives -1 and fails the range test
        // instead of wrapping to a huge value. With 3 screens, going on from index 2 gives 3,
        // which also leads to CloseTuto.
        long long index = 0;
        if (mCurrentScreen != nullptr)
            index = static_cast<long long>(mCurrentScreenIndex) + (direction == 1 ? 1 : -1);
        if (index >= 0 && index < static_cast<long long>(mScreens.size())) {
            const TutoScreen& screen = mScreens[static_cast<std::size_t>(index)];
            mCurrentScreen = &screen;
            mCurrentScreenIndex = static_cast<std::size_t>(index);
            const bool last = mCurrentScreenIndex + 1 == mScreens.size();
            if (SmartComponent* next = mList->GetNextButton())
                next->SetText(last ? "Close" : mList->GetNextLabel());
            // On failure the new screen is already the current one, but the overlay and text are
            // not filled and the tutorial stays open.
            if (!ExecuteAction(screen))
                return false;
            mFocus->SetZones(screen.zones);
            mFocus->SetTooltips(screen.tooltips);
            std::vector<std::string> names;
            SplitString(screen.components, names, ";", false);
            // Names without a matching component are skipped silently, and the set merges repeated
            // ones.
            std::set<SmartComponent*> focused;
            for (const std::string& name : names)
                if (auto* c = FindAs<SmartComponent>(mShared, name))
                    focused.insert(c);
            mFocus->SetFocusedComponents(focused);
            // Screens with another condition get no "next" button, so there the step has to be
            // advanced from elsewhere.
            if (SmartComponent* next = mList->GetNextButton())
                next->setVisible(screen.condition == TutoCondition::next);
            if (SmartComponent* previous = mList->GetPrevButton())
                previous->setVisible(mCurrentScreenIndex != 0);
            // The box is hidden while the text is replaced and laid out, and shown again once that
            // is done.
            SmartComponent* box = mList->GetStepBox();
            if (box != nullptr)
                box->setVisible(false);
            if (mTextDisplay != nullptr) {
                mTextDisplay->SetItems(screen.body);
                mTextDisplay->Relayout();
            }
            if (box != nullptr)
                box->setVisible(true);
            // Counts from 1 for the reader: index 0 of 4 screens shows "1/4".
            if (SmartComponent* counter = mList->GetStepCounter())
                counter->SetText(std::to_string(mCurrentScreenIndex + 1) + "/" + std::to_string(mScreens.size()));
            return true;
        }
    }
    return CloseTuto();
}

// The order matters: the preset goes first, since loading it later could overwrite the values set
// here, and signals go last, when the values are in place. Nothing is undone on failure, so values
// set before a failing signal remain.
bool TutorialAction::ExecuteAction(const TutoScreen& screen)
{
    if (!screen.preset.empty()) {
        IPresetBrowserController* browser = mHost.GetPresetBrowser();
        // A missing browser throws, while a preset that fails to load is logged and returns false.
        if (browser == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        if (!browser->LoadPresetFromPath(0, 0, screen.preset, 3)) {
            TUTO_ERROR("Tutorials - [ExecuteAction] Couldn't load preset ", screen.preset);
            return false;
        }
    }
    for (const TutoParamValue& p : screen.params) {
        float value = p.value;
        // A mapped value is given in the parameter's own units and has to be normalized; other
        // values are passed on as they are.
        if (p.mapped) {
            DeclarativeUI::IParameterController* controller = GetParameterController(p.paramId);
            if (controller->IsDiscrete()) {
                const int steps = controller->GetNbValues() - 1;
                // With 5 values, 3 gives 3 / 4 = 0.75, and 3.7 is cut to 3 first. A parameter with
                // a single value would divide by zero, so it gets 0.
                value = steps == 0 ? 0.0f : static_cast<float>(std::trunc(p.value)) / static_cast<float>(steps);
            } else if (const MappingTools::MappingHolder* mapping = controller->GetMapping()) {
                // A continuous parameter without a mapping keeps the value unchanged.
                value = mapping->ToNormalized(p.value);
            }
        }
        SetParamValue(p.paramId, value, false);
    }
    for (const TutoSignal& signal : screen.signals)
        if (!SendPreSignal(signal))
            return false;
    return true;
}

void TutorialAction::ReloadTutorials()
{
    mTutorials.clear();
    // Emptying the list leaves this pointer without a target. It is found again below by index,
    // not by name, and stays null when the new list is too short.
    mCurrentTuto = nullptr;
    std::vector<int32_t> dropped;
    GetTutosAndParams(ListTutorialFiles(mTutoFolder), mTutorials, mHasCategories, dropped, mNewsTutoName, mShared);
    if (mCurrentTutoIndex >= 0 && static_cast<std::size_t>(mCurrentTutoIndex) < mTutorials.size())
        mCurrentTuto = &mTutorials[static_cast<std::size_t>(mCurrentTutoIndex)];
    // The tutorials are refreshed even without a list panel; only the display is skipped.
    if (mList == nullptr)
        return;
    for (const auto& [category, names] : GroupTutosByCategory())
        mList->SetCategory(category, names);
    mList->Relayout();
}

int32_t TutorialAction::GetTutoIdFromName(const std::string& name) const
{
    return TutorialReader::GetTutoIdFromName(mTutorials, name);
}

// Keeps the order of mTutorials, so a name's position is also its id for LoadTuto.
std::vector<std::string> TutorialAction::GetTutoNames() const
{
    std::vector<std::string> names;
    for (const Tutorial& t : mTutorials)
        names.push_back(t.name);
    return names;
}

std::vector<TutoFileEntry> TutorialAction::ListTutorialFiles(const std::string& folder)
{
    return TutorialReader::ListTutorialFiles(folder);
}

void TutorialAction::GetTutosAndParams(std::vector<TutoFileEntry> files, std::vector<Tutorial>& tutorials,
                                       bool& hasCategories, std::vector<int32_t>& paramIds, std::string& newsTutoName,
                                       DeclarativeUI::SShared& shared)
{
    TutorialReader::GetTutosAndParams(std::move(files), tutorials, hasCategories, paramIds, newsTutoName, shared);
}

void TutorialAction::ReadSetElement(const XmlNode* element, std::vector<int32_t>& paramIds,
                                    DeclarativeUI::SShared& shared, TutoScreen& screen)
{
    TutorialReader::ReadSetElement(element, paramIds, shared, screen);
}

// Groups the tutorials as last read, so the list panel has to be filled after a reload, not
// before.
TutorialReader::CategoryGroups TutorialAction::GroupTutosByCategory() const
{
    return TutorialReader::GroupTutosByCategory(mTutorials);
}

std::string TutorialAction::GetTutoDisplayName(const std::string& name)
{
    return TutorialReader::GetTutoDisplayName(name);
}

}  // namespace Korvane::JuceKorvaneLib
