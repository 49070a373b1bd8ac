/*
 * Switches a set of pages, each an optional button plus components, so that selecting one shows
 * its components and hides or lowers the rest. Clicks, mouse entry and named slots lead to
 * SetActivePage, or to SetSingleToggle when there is one page that is simply on or off, and
 * signals report the result. The controlled variants take the page from a parameter and write user
 * choices back to it, the sliding one animates the move with a timer, and the resizable ones fit a
 * base component to the current page. InitFromXML has to run before SetupControllers, because
 * adding pages already uses the flags it reads.
 */
#include "jucekorvanelib/actions/TabbedGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/BlurableComponent.h"
#include "jucekorvanelib/actions/Easing.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kTabbedGroupSource = "jucekorvanelib/src/actions/TabbedGroup";
// The lines the tab parameter check reports, whatever this file's layout.
constexpr int kOneControllerItemsLine = 459;
constexpr int kControllerCountLine = 461;

using Actions::OwnBool;
using Actions::OwnLiteralBool;
using Actions::OwnValue;

// A number read on the element, then on its predefined style.
std::optional<double> StyledNumber(const XmlNode* node, const char* name, SShared& shared)
{
    const XmlAttribute* a = FindAttribute(name, node, shared.GetStyle(node));
    // An attribute found in neither place gives no value, which lets the caller keep the default
    // it already holds.
    if (a == nullptr)
        return std::nullopt;
    // String constants are replaced first, so the arithmetic evaluation sees the final text and
    // has to know the numeric constants alone.
    const std::string text = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    return ArithmeticExpression::Evaluate(text, shared.mNumericConstants);
}

// Tolerates null and skips the call when the state already matches, which matters for the slide,
// where it runs on every moving tick.
void SetVisibleIfChanged(SmartComponent* c, bool visible)
{
    if (c != nullptr && c->isVisible() != visible)
        c->setVisible(visible);
}

// The first "default" child element, or null.
const XmlNode* DefaultChild(const XmlNode* node)
{
    for (const XmlNode* c : DeclarativeUI::ElementChildren(node))
        if (DeclarativeUI::NodeNameOf(c) == "default")
            return c;
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ TabbedGroup

TabbedGroup::TabbedGroup(const std::string& title) : ISmartComponentListener(title), mTitle(title)
{
    // The slots below capture this, so a group must stay at one address for as long as they can be
    // called.
    RegisterSignal<void(int)>("SwitchVisible", &mSwitchVisible);
    RegisterSignal<void(int)>("SwitchVisibleByClick", &mSwitchVisibleByClick);
    RegisterSignal<void()>("ChangeFinished", &mChangeFinished);
    RegisterSignal<void(int)>("ChangeFinishedForComponent", &mChangeFinishedForComponent);

    // Goes through ShowComponent, so with close-instead-of-open the buttons appear while the page
    // components are hidden.
    RegisterSlot<void()>("AllVisible", [this] {
        for (TabbedPage& page : mPages) {
            if (page.button != nullptr)
                page.button->setVisible(true);
            for (SmartComponent* c : page.components)
                ShowComponent(c);
        }
    });
    RegisterSlot<void(int)>("SetActive", [this](int index) { SetActivePage(index, false); });
    RegisterSlot<void(int)>("HidePage", [this](int index) { HidePage(index); });
    RegisterSlot<void(int)>("ShowPage", [this](int index) { ShowPage(index); });
    // Goes back one step. SetActivePage records a new previous page while it switches, so the
    // index is cleared after the call and a second SetPrevious in a row does nothing. The value -1
    // means that there is nothing to go back to.
    RegisterSlot<void()>("SetPrevious", [this] {
        if (mPreviousIndex == -1)
            return;
        SetActivePage(mPreviousIndex, false);
        mPreviousIndex = -1;
    });
    // With several pages this selects the first one; with a single page index 0 means off, so it
    // switches the toggle off.
    RegisterSlot<void()>("ResetActive", [this] { SetActivePage(0, false); });
}

void TabbedGroup::InitFromXML(const XmlNode* node, const std::string&, SShared& shared)
{
    mSelectOnMouseEntry = OwnLiteralBool(node, "select-on-mouse-entry", false);
    mSetActiveOnShow = OwnLiteralBool(node, "set-active-on-show", true);
    // When the attribute is absent the member keeps its initial value; the rest of the class reads
    // -1 as "no all-off page".
    if (auto v = OwnValue(node, "all-off-idx"))
        mAllOffIdx = Actions::PlainInt(*v);
    mBringToFront = OwnBool(node, "bring-to-front", false, shared);
    mBringControlsToFront = OwnBool(node, "bring-controls-to-front", false, shared);
    mCloseInsteadOfOpen = OwnBool(node, "close-instead-of-open", false, shared);
    // One flag changes stacking order and leaves visibility alone, the other inverts visibility,
    // so the two cannot be combined.
    if (mBringToFront && mCloseInsteadOfOpen)
        throw CException("Attributes bring-to-front and close-instead-of-open are exclusives", kTabbedGroupSource, __LINE__);
}

// Builds the pages from the "controller" children, then applies the "default" child, then checks
// the parameter. The order matters: the default is looked up among the pages already added, and
// the check compares their final number.
void TabbedGroup::SetupControllers(DeclarativeUI::UIBuilder& builder, const XmlNode* node, const std::string& title)
{
    using namespace DeclarativeUI;
    SShared& shared = builder.GetShared();
    ParseMacroNode(
        node, shared, "controller",
        [&](const XmlNode* c) {
            // A controller without a "control" attribute makes a page with no button, reachable
            // through slots or as the all-off page. The other methods therefore test the button
            // for null.
            ButtonBase* button = nullptr;
            if (const XmlAttribute* control = c->first_attribute("control")) {
                SmartComponent* component = builder.GetComponentFromAttribute(control, "control", title, false);
                button = dynamic_cast<ButtonBase*>(component);
                if (button == nullptr)
                    throw CException("Controller (" + component->GetComponentName() + ") on group " + title +
                                         " should be a ButtonBase object (button, ibutton)",
                                     kUIBuilderSource, __LINE__);
            }
            std::vector<SmartComponent*> components;
            // The attribute may be repeated, and each occurrence may hold a comma-separated list:
            // component="a,b" followed by component="c" gives one page with three components.
            for (const XmlAttribute* a = c->first_attribute("component"); a != nullptr;
                 a = a->next_attribute("component")) {
                std::vector<std::string> names;
                SplitString(shared.ResolveText(AttributeText(a), shared.mStringConstants), names, ",");
                for (const std::string& name : names)
                    components.push_back(shared.GetRequiredComponent(name, title, ""));
            }
            SmartComponent* off = builder.GetComponentFromAttribute(c->first_attribute("component_off"),
                                                                    "component_off", title, false);
            AddPage(button, components, off);
        },
        0);
    if (const XmlNode* def = DefaultChild(node)) {
        if (const XmlAttribute* a = def->first_attribute("component")) {
            SmartComponent* d = builder.GetComponentFromAttribute(a, "component", title, true);
            if (GetPageCount() == 1) {
                // With one page the default is a state, not an index: naming the off component
                // starts the toggle off, naming another component starts it on. This happens
                // whatever set-active-on-show says.
                SetSingleToggle(d != GetOffComponent());
            } else if (IsSetActiveOnShow()) {
                // The loop does not stop at the first match, so when the component belongs to
                // several pages the last of them ends up active. The qualified call selects the
                // page directly, without going through an override that reads a parameter.
                for (std::size_t i = 0; i < GetPageCount(); ++i) {
                    const auto& list = GetPage(i).components;
                    if (std::find(list.begin(), list.end(), d) != list.end())
                        TabbedGroup::SetActivePage(static_cast<int>(i), false);
                }
            }
        } else {
            const XmlAttribute* idx = def->first_attribute("idx");
            // A default without "idx" gives -1, which a single-page group takes as off and a plain
            // group with several pages rejects with an exception.
            const int index = idx != nullptr ? Actions::PlainInt(AttributeText(idx)) : -1;
            if (IsSetActiveOnShow())
                SetActivePage(index, false);
        }
    }
    if ((builder.GetBuildOptions() & UIBuilder::kStrictParamIds) != 0)
        CheckParameterItems();
}

// Show and hide here mean the page's logical state. With close-instead-of-open the two are
// swapped, so that selecting a page closes its components. Callers that want this inversion must
// use these helpers instead of calling Show or Hide themselves.
void TabbedGroup::ShowComponent(SmartComponent* component)
{
    if (mCloseInsteadOfOpen)
        component->Hide();
    else
        component->Show();
}

void TabbedGroup::HideComponent(SmartComponent* component)
{
    if (mCloseInsteadOfOpen)
        component->Show();
    else
        component->Hide();
}

// Returns the index of the page driven by this button, or -1. Pages without a button are skipped,
// so a null argument does not match them.
int TabbedGroup::PageOfButton(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mPages.size(); ++i)
        if (mPages[i].button != nullptr && mPages[i].button == component)
            return static_cast<int>(i);
    return -1;
}

// Appends a page and puts it in its starting state: page 0 selected, the later ones not. The group
// registers as listener on the button and on the components, which is how clicks, resizes and
// deletions reach it. The pointers stay raw, and onSmartComponentDeleted drops them.
void TabbedGroup::AddPage(ButtonBase* button, const std::vector<SmartComponent*>& components,
                          SmartComponent* offComponent)
{
    mPages.push_back({button, components});
    const int i = static_cast<int>(mPages.size()) - 1;
    // The index is captured by value and becomes part of the slot name, so page 2 gets
    // "HidePage_2" and "SetActivePage_2". Pages are appended and not reordered, so the number
    // stays right.
    RegisterSlot<void()>("HidePage_" + std::to_string(i), [this, i] { HidePage(i); });
    RegisterSlot<void()>("SetActivePage_" + std::to_string(i), [this, i] { SetActivePage(i, false); });
    if (button != nullptr) {
        RegisterSlot<void()>("SetActivePage_" + button->GetComponentName(), [this, i] { SetActivePage(i, false); });
        button->AddListener(this);
        button->SetToggleState(i == 0);
    }
    for (SmartComponent* c : components) {
        c->AddListener(this);
        // The comparison acts as an exclusive or: normally page 0 is visible and page 1 hidden;
        // with close-instead-of-open page 0 is hidden and page 1 visible.
        if (!mBringToFront)
            c->setVisible((i == 0) != mCloseInsteadOfOpen);
        else if (i == 0)
            c->toFront(false);
    }
    // Tests the off component stored by an earlier call, before this call stores its own. Once a
    // group has one it is a two-state toggle and accepts no further page.
    if (mOffComponent != nullptr)
        throw CException("Cannot add another connection when using a tabbed group controlled by one toggle for "
                         "component " +
                             mTitle,
                         kTabbedGroupSource, __LINE__);
    if (offComponent != nullptr) {
        mOffComponent = offComponent;
        offComponent->AddListener(this);
        RegisterSlot<void()>("HidePage_1", [this] { HidePage(1); });
        // The off component is not a page of its own, so the group still has one page.
        // SetActivePage(1) then means toggle on, and SetActivePage(0) means off.
        RegisterSlot<void()>("SetActivePage_1", [this] { SetActivePage(1, false); });
    }
}

// Sends the signals for a finished switch, the click-only one first and the one without an index
// last. SetActivePage calls it at its end, so receivers find the buttons and components already in
// their new state.
void TabbedGroup::EmitChange(int index, bool byClick)
{
    if (byClick)
        mSwitchVisibleByClick(index);
    mSwitchVisible(index);
    mChangeFinishedForComponent(index);
    mChangeFinished();
}

// Selects one page of several: first deselects the others, remembering which button was on, then
// raises or shows the selected page, then signals. An index outside the pages throws before
// anything changes. Selecting the page that is already active runs the whole sequence again,
// signals included.
void TabbedGroup::SetActivePage(int index, bool byClick)
{
    if (mPages.size() == 1) {
        // A single page has two states, so the index becomes a boolean: 0 or less is off, 1 or
        // more is on. The range check below does not apply here.
        SetSingleToggle(index > 0);
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= mPages.size())
        throw CException("Idx " + std::to_string(index) + " not valid for tabbed button group " + mTitle, kTabbedGroupSource,
                         __LINE__);
    const TabbedPage& selected = mPages[static_cast<std::size_t>(index)];
    bool anyOn = false;
    for (std::size_t i = 0; i < mPages.size(); ++i) {
        if (static_cast<int>(i) == index)
            continue;
        TabbedPage& page = mPages[i];
        if (page.button != nullptr) {
            if (page.button->GetToggleState()) {
                // The button states are read before they are cleared, as they are the record of
                // the page being left. If several were on, the one with the highest index is kept.
                mPreviousIndex = static_cast<int32_t>(i);
                anyOn = true;
            }
            page.button->SetToggleState(false);
        }
        // A component that also belongs to the selected page is left alone, so it is not hidden
        // and shown again. For pages {a, x} and {b, x}, going from the first to the second hides a
        // and keeps x visible.
        if (!mBringToFront)
            for (SmartComponent* c : page.components)
                if (std::find(selected.components.begin(), selected.components.end(), c) ==
                    selected.components.end())
                    HideComponent(c);
    }
    // No other button was on, so the page being left is taken to be the all-off page, and
    // SetPrevious can return to it.
    if (!anyOn && mAllOffIdx != -1)
        mPreviousIndex = mAllOffIdx;
    if (selected.button != nullptr) {
        selected.button->SetToggleState(true);
        if (mBringControlsToFront)
            selected.button->toFront(false);
    }
    for (SmartComponent* c : selected.components) {
        if (mBringToFront)
            c->toFront(false);
        else
            ShowComponent(c);
    }
    EmitChange(index, byClick);
}

// Puts a one-page group in its on or off state. The button follows the logical state, while the
// components follow it after the close-instead-of-open inversion. Of the signals only
// ChangeFinished is sent, as there is no page index to report.
void TabbedGroup::SetSingleToggle(bool on)
{
    // Visibility of the page, opposite to that of the off component. On without inversion gives
    // true: page shown, off component hidden. On with inversion gives false, and the two trade
    // places.
    const bool d = on != mCloseInsteadOfOpen;
    if (mOffComponent != nullptr)
        mOffComponent->setVisible(!d);
    if (!mPages.empty()) {
        TabbedPage& page = mPages.front();
        if (page.button != nullptr) {
            page.button->SetToggleState(on);
            if (mBringControlsToFront && on)
                page.button->toFront(false);
        }
        for (SmartComponent* c : page.components) {
            if (!mBringToFront)
                c->setVisible(d);
            else if (d)
                c->toFront(false);
        }
    }
    mChangeFinished();
}

// Makes one page and its button visible without touching the other pages, the toggle states or the
// previous index, and without sending signals. Unlike SetActivePage, a bad index is logged and
// ignored.
void TabbedGroup::ShowPage(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPages.size()) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError,
                              "Inavlid index for TabbedGroup::ShowPage \n[LOG] ## inIdx = ", index,
                              "\n[LOG] ## mName = ", mTitle);
        return;
    }
    TabbedPage& page = mPages[static_cast<std::size_t>(index)];
    if (page.button != nullptr)
        page.button->setVisible(true);
    for (SmartComponent* c : page.components) {
        if (mBringToFront)
            c->toFront(false);
        else
            ShowComponent(c);
    }
}

void TabbedGroup::HidePage(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPages.size()) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError,
                              "Inavlid index for TabbedGroup::HidePage \n[LOG] ## inIdx = ", index,
                              "\n[LOG] ## mName = ", mTitle);
        return;
    }
    TabbedPage& page = mPages[static_cast<std::size_t>(index)];
    if (page.button != nullptr)
        page.button->setVisible(false);
    // In bring-to-front mode visibility is not used to select pages, so only the button is hidden
    // and the components stay as they are.
    if (!mBringToFront)
        for (SmartComponent* c : page.components)
            HideComponent(c);
}

void TabbedGroup::onSmartComponentClicked(SmartComponent* component)
{
    // The group also listens to page components and the off component, so a click counts only when
    // it comes from a page button. With mouse-entry selection on, clicks are ignored here.
    if (!mSelectOnMouseEntry && PageOfButton(component) >= 0)
        OnPageButtonClicked(component);
}

void TabbedGroup::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        OnPageButtonClicked(component);
}

// Turns a button event into a switch by reading the toggle state the button has at that moment.
// Components that are not buttons are ignored.
void TabbedGroup::OnPageButtonClicked(SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (mPages.size() == 1) {
        SetSingleToggle(button->GetToggleState());
        return;
    }
    const int i = PageOfButton(component);
    if (i < 0)
        return;
    // Without an all-off page, a click that turned the active button off selects the same page
    // again, which turns the button back on. With one, it goes to that page: with all-off index 0,
    // switching off button 2 selects page 0.
    TabbedGroup::SetActivePage((mAllOffIdx == -1 || button->GetToggleState()) ? i : mAllOffIdx, true);
}

// The deletion of a single listened component drops every page and the off component, so that no
// raw pointer to a deleted one can be used. From then on SetActivePage throws for any index, while
// ShowPage and HidePage log and return.
void TabbedGroup::onSmartComponentDeleted(SmartComponent*)
{
    mOffComponent = nullptr;
    mPages.clear();
}

// ------------------------------------------------------------------ TabbedGroupControlled

TabbedGroupControlled::TabbedGroupControlled(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             int32_t paramId)
    : TabbedGroup(title), IViewControlled(generator, std::vector<int>{paramId}, nullptr), mParamId(paramId)
{
    // Does nothing when the parameter is already on that index. Otherwise it writes the parameter
    // and then selects the page directly, so the switch does not depend on the parameter calling
    // back or on no-change-after-init.
    RegisterSlot<void(int)>("ActivateParameter", [this](int index) {
        if (ParameterPage() == index)
            return;
        WriteParameter(ValueOfIndex(index));
        TabbedGroup::SetActivePage(index, false);
    });
    // One slot is made per parameter value, not per page, since no page exists yet at
    // construction. Without a controller none is made.
    const int n = GetParameterController(mParamId) != nullptr ? GetParameterController(mParamId)->GetNbValues() : 0;
    for (int i = 0; i < n; ++i)
        RegisterSlot<void()>("ActivateParameterIdx_" + std::to_string(i), [this, i] {
            WriteParameter(ValueOfIndex(i));
            TabbedGroup::SetActivePage(i, false);
        });
    RegisterSlot<void()>("ResetParameter", [this] {
        if (auto* c = GetParameterController(mParamId))
            WriteParameter(c->GetDefaultValue());
        TabbedGroup::SetActivePage(ParameterPage(), false);
    });
    RegisterSlot<void()>("RefreshParameter", [this] { TabbedGroup::SetActivePage(ParameterPage(), false); });
}

void TabbedGroupControlled::InitFromXML(const XmlNode* node, const std::string& title, SShared& shared)
{
    TabbedGroup::InitFromXML(node, title, shared);
    mNoChangeAfterInit = OwnLiteralBool(node, "no-change-after-init", false);
}

// The page to show, which is the index of the parameter's current value. Without a controller it
// is 0.
int TabbedGroupControlled::ParameterPage()
{
    DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
    if (c == nullptr)
        return 0;
    return c->GetValueIndex();
}

// Maps an index to the normalized 0 to 1 range, spreading the values evenly: with 5 values, index
// 2 gives 2 / 4 = 0.5 and index 4 gives 1.0. A count of one or less returns 0, which avoids
// dividing by zero.
float TabbedGroupControlled::ValueOfIndex(int index)
{
    DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
    const int n = c != nullptr ? c->GetNbValues() : 0;
    if (n <= 1)
        return 0.0f;
    return static_cast<float>(index) / static_cast<float>(n - 1);
}

void TabbedGroupControlled::WriteParameter(float value)
{
    // The group's own writes come from the user (a page button, a slot):
    // the host sees each as one edit gesture.
    DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
    if (c != nullptr)
        c->BeginGesture();
    SetParamValueOnAll(value, true);
    if (c != nullptr)
        c->EndGesture();
}

// Ignores the requested index, because the parameter decides the page: a call is just a request to
// refresh. To force a page, the code in this class calls TabbedGroup::SetActivePage by its
// qualified name.
void TabbedGroupControlled::SetActivePage(int, bool)
{
    if (!(mLoaded && mNoChangeAfterInit))
        UpdateViewFromModel(mParamId);
}

void TabbedGroupControlled::UpdateViewFromModel(int)
{
    // With no-change-after-init the parameter sets the page until loading ends and is then
    // ignored. Button clicks still switch, as they reach the base method directly.
    if (!(mLoaded && mNoChangeAfterInit))
        TabbedGroup::SetActivePage(ParameterPage(), false);
}

void TabbedGroupControlled::onAllGUILoaded()
{
    // Announces the starting page once the whole interface exists. The loaded flag is set
    // afterwards, so a refresh triggered by this signal still passes the no-change-after-init
    // test.
    mSwitchVisible(ParameterPage());
    mLoaded = true;
}

void TabbedGroupControlled::OnPageButtonClicked(SmartComponent* component)
{
    // The view changes first, and the button state read below is the one left by that switch. A
    // button that the base turned back on therefore writes its own index, and one that stayed off
    // writes the all-off index.
    TabbedGroup::OnPageButtonClicked(component);
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (mPages.size() > 1) {
        const int i = PageOfButton(component);
        if (i < 0)
            return;
        WriteParameter(mAllOffIdx != -1 && !button->GetToggleState() ? ValueOfIndex(mAllOffIdx) : ValueOfIndex(i));
    } else {
        WriteParameter(button->GetToggleState() ? 1.0f : 0.0f);
    }
}

void TabbedGroupControlled::CheckParameterItems()
{
    DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
    // A parameter without a controller counts as having no items, so a group that has pages fails
    // the check.
    const std::size_t items = c != nullptr ? c->GetItemList().size() : 0;
    if (mPages.size() == 1) {
        // One button covers two values, off and on, so it needs a parameter with two items.
        // Otherwise each page needs exactly one item: 3 pages with 4 items throw.
        if (items != 2)
            throw CException("Parameter used for tabbed group '" + mTitle +
                                 "' with 2 elements should have 2 items instead of " + std::to_string(items),
                             kTabbedGroupSource, kOneControllerItemsLine);
    } else if (items != mPages.size()) {
        throw CException("There is not as many parameter id as buttons in the tabbed group '" + mTitle +
                             "'. comp: " + std::to_string(mPages.size()) + " param: " + std::to_string(items),
                         kTabbedGroupSource, kControllerCountLine);
    }
}

// ------------------------------------------------------------------ SlidingTabbedGroupControlled

void SlidingTabbedGroupControlled::InitFromXML(const XmlNode* node, const std::string& title, SShared& shared)
{
    TabbedGroupControlled::InitFromXML(node, title, shared);
    if (auto v = StyledNumber(node, "circular-order", shared))
        mCircularOrder = *v != 0.0;
    if (auto v = StyledNumber(node, "horizontal-sliding", shared))
        mHorizontalSliding = *v != 0.0;
    if (auto v = StyledNumber(node, "time-ms", shared))
        mTimeMs = static_cast<int32_t>(*v);
    // Must follow the reading of time-ms. The division drops the remainder: 310 ms at an interval
    // of 20 ms would give 15 steps.
    mSteps = mTimeMs / mIntervalMs;
    if (const XmlAttribute* a = FindAttribute("easing", node, shared.GetStyle(node)))
        mEasing = GetEasingTypeFromString(
            shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants));
}

// The component that slides for a page, or null when the index is out of range or the page is
// empty. Only the first component is considered, which is why onAllGUILoaded refuses pages with
// more than one.
SmartComponent* SlidingTabbedGroupControlled::PageComponent(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPages.size())
        return nullptr;
    const TabbedPage& page = mPages[static_cast<std::size_t>(index)];
    return page.components.empty() ? nullptr : page.components.front();
}

void SlidingTabbedGroupControlled::ClearBlur(SmartComponent* component)
{
    if (auto* blurable = dynamic_cast<BlurableComponent*>(component))
        blurable->ClearMotionBlur();
}

void SlidingTabbedGroupControlled::onAllGUILoaded()
{
    mSwitchVisible(ParameterPage());
    mLoaded = true;
    for (const TabbedPage& page : mPages)
        if (page.components.size() > 1)
            throw CException("SlidingTabbedGroupControlled can only deal with 1 component per controller. Name:" +
                                 mTitle,
                             kTabbedGroupSource, __LINE__);
}

void SlidingTabbedGroupControlled::UpdateViewFromModel(int)
{
    SetActivePage(0, false);
}

// Starts a slide from the shown page to the parameter's page, ignoring both arguments. Before
// loading is done it places the page at once instead. The slide runs in timerCallback, and
// mShownIndex moves to the target only when it ends.
void SlidingTabbedGroupControlled::SetActivePage(int, bool)
{
    const int target = ParameterPage();
    const bool running = isTimerRunning();
    // During a slide the request is compared with where the slide is going, otherwise with the
    // page at rest. Repeated notifications of the same value thus do not restart the animation.
    if ((running && target == mTargetIndex) || (!running && target == mShownIndex)) {
        mLoaded = true;
        return;
    }
    // A new target during a slide cuts it short, and its destination becomes the starting page.
    // Sliding from 0 to 2 when the parameter moves to 1 continues as a slide from 2 to 1.
    if (running) {
        ClearBlur(PageComponent(mShownIndex));
        mShownIndex = mTargetIndex;
    }
    mTargetIndex = target;
    const int count = static_cast<int>(mPages.size());
    if (target < 0 || target >= count || mShownIndex < 0 || mShownIndex >= count)
        return;
    for (int i = 0; i < count; ++i)
        for (SmartComponent* c : mPages[static_cast<std::size_t>(i)].components) {
            // The target page is hidden here too; timerCallback shows it after giving it its first
            // position, so it does not flash at an old one.
            if (i == mShownIndex)
                c->setVisible(true);
            else if (c->isVisible())
                c->setVisible(false);
        }
    mStep = 0;
    if (!mCircularOrder) {
        mBackward = mShownIndex > target;
    } else {
        // Forward distance around the ring; count is added because % keeps the sign of a negative
        // difference. With 5 pages, 4 to 0 gives f = 1 against 4, so it moves forward; 0 to 4
        // gives f = 4 against 1, so it moves backward. A tie goes forward.
        const int f = ((target - mShownIndex) % count + count) % count;
        mBackward = f > count - f;
    }
    if (mLoaded) {
        mLastProgress = mBackward ? 0.0 : 1.0;
        startTimer(mIntervalMs);
        return;
    }
    mLoaded = true;
    for (int i = 0; i < count; ++i) {
        TabbedPage& page = mPages[static_cast<std::size_t>(i)];
        for (SmartComponent* c : page.components)
            SetVisibleIfChanged(c, i == target);
        if (page.button != nullptr)
            page.button->SetToggleState(i == target);
    }
    mShownIndex = target;
}

// Advances the slide by one tick. Steps below mSteps move both components, step mSteps hides the
// old one and signals, and the next tick stops the timer and fixes the final state. With 15 steps,
// ticks 1 to 14 move, 15 hides and 16 ends.
void SlidingTabbedGroupControlled::timerCallback()
{
    ++mStep;
    SmartComponent* from = PageComponent(mShownIndex);
    SmartComponent* to = PageComponent(mTargetIndex);
    // An empty page or an index out of range leaves nothing to move, so the timer is stopped
    // instead of ticking on.
    if (from == nullptr || to == nullptr) {
        stopTimer();
        return;
    }
    const int w = from->getWidth();
    const int h = from->getHeight();
    if (mStep < mSteps) {
        const double g = ComputeEasing(static_cast<float>(mStep) / static_cast<float>(mSteps), mEasing);
        // The faster the step, the stronger the blur along the slide.
        const double speed = 0.04 * std::abs(g - mLastProgress);
        for (SmartComponent* c : {from, to})
            if (auto* blurable = dynamic_cast<BlurableComponent*>(c))
                blurable->SetMotionBlur(
                    static_cast<float>(speed * (mHorizontalSliding ? c->getWidth() : c->getHeight())),
                    mHorizontalSliding ? BlurableComponent::kBlurHorizontal : BlurableComponent::kBlurVertical);
        mLastProgress = g;
        // The two components stay edge to edge, one width apart. With w = 200 and g = 0.25,
        // forward gives a = 150, so the old one is at -50 and the new one at 150; backward gives a
        // = 50, with the old one at 50 and the new one at -150.
        const int a = mBackward ? static_cast<int>(w * g) : static_cast<int>(w - w * g);
        const int b = mBackward ? static_cast<int>(h * g) : static_cast<int>(h - h * g);
        if (mHorizontalSliding) {
            from->setTopLeftPosition(mBackward ? a : a - w, 0);
            to->setTopLeftPosition(mBackward ? a - w : a, 0);
        } else {
            from->setTopLeftPosition(0, mBackward ? b : b - h);
            to->setTopLeftPosition(0, mBackward ? b - h : b);
        }
        SetVisibleIfChanged(from, true);
        SetVisibleIfChanged(to, true);
    } else if (mStep == mSteps) {
        ClearBlur(from);
        ClearBlur(to);
        mSwitchVisible(mShownIndex);
        mChangeFinishedForComponent(mShownIndex);
        from->setVisible(false);
    } else {
        stopTimer();
        // The last moving step was computed for less than the full step count, so the exact
        // resting position is set here.
        to->setTopLeftPosition(0, 0);
        to->repaint();
        mShownIndex = mTargetIndex;
        mChangeFinished();
    }
}

// ------------------------------------------------------------------ resizable groups

void ResizableTabbedGroupBase::SetBaseComponent(SmartComponent* component, int width, int height)
{
    mBaseComponent = component;
    if (component == nullptr)
        return;
    mBaseWidth = width > 0 ? width : component->getWidth();
    mBaseHeight = height > 0 ? height : component->getHeight();
    component->AddListener(AsListener());
}

// Sizes the base as its own size plus that of the page. Bit 1 of the flags enables the width and
// bit 2 the height. With flags 2, a base height of 40 and a page 200 high, the height becomes 240
// and the width is kept. A null page counts as 0 by 0 and brings the base back to 40.
void ResizableTabbedGroupBase::ResizeBase(SmartComponent* pageComponent)
{
    mCurrentPageComponent = pageComponent;
    if (mBaseComponent == nullptr)
        return;
    const int pw = pageComponent != nullptr ? pageComponent->getWidth() : 0;
    const int ph = pageComponent != nullptr ? pageComponent->getHeight() : 0;
    const int width = (mResizeFlags & 1) != 0 ? pw + mBaseWidth : mBaseComponent->getWidth();
    const int height = (mResizeFlags & 2) != 0 ? ph + mBaseHeight : mBaseComponent->getHeight();
    mBaseComponent->setSize(width, height);
}

namespace {

// The page component on screen: the off component when showing, else the
// first page component showing.
SmartComponent* VisiblePageComponent(const TabbedGroup& group)
{
    if (SmartComponent* off = group.GetOffComponent(); off != nullptr && off->isShowing())
        return off;
    for (std::size_t i = 0; i < group.GetPageCount(); ++i)
        for (SmartComponent* c : group.GetPage(i).components)
            if (c->isShowing())
                return c;
    return nullptr;
}

SmartComponent* FirstComponentOf(const TabbedGroup& group, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= group.GetPageCount())
        return nullptr;
    const auto& components = group.GetPage(static_cast<std::size_t>(index)).components;
    return components.empty() ? nullptr : components.front();
}

}  // namespace

void ResizableTabbedGroup::InitFromXML(const XmlNode* node, const std::string& title, SShared& shared)
{
    TabbedGroup::InitFromXML(node, title, shared);
    SmartComponent* base = nullptr;
    if (auto name = OwnValue(node, "base-component"))
        base = Actions::FindComponent(shared, *name);
    const int w = static_cast<int>(Actions::OwnNumber(node, "base-w", shared).value_or(0.0));
    const int h = static_cast<int>(Actions::OwnNumber(node, "base-h", shared).value_or(0.0));
    // Without the attribute the value is 2, so only the height follows the page.
    mResizeFlags = static_cast<int32_t>(Actions::OwnNumber(node, "resize-flags", shared).value_or(2.0));
    if (base != nullptr)
        SetBaseComponent(base, w, h);
}

void ResizableTabbedGroup::onAllGUILoaded()
{
    for (const TabbedPage& page : mPages)
        if (page.components.size() > 1)
            throw CException("ResizableTabbedGroup can only deal with 1 component per controller. Name:" + mTitle,
                             kTabbedGroupSource, __LINE__);
}

void ResizableTabbedGroup::SetActivePage(int index, bool byClick)
{
    TabbedGroup::SetActivePage(index, byClick);
    // A single page is excluded because the base class passes it to SetSingleToggle, where the
    // index is a state and not a page number.
    if (mPages.size() > 1)
        ResizeBase(FirstComponentOf(*this, index));
}

void ResizableTabbedGroup::SetSingleToggle(bool on)
{
    TabbedGroup::SetSingleToggle(on);
    // In the off state the base fits the off component; if there is none, it shrinks to its own
    // size.
    ResizeBase(on ? FirstComponentOf(*this, 0) : mOffComponent);
}

// Reacts to a resize only when it comes from the page on screen, so that a hidden page changing
// size leaves the base alone. Resizes of the base, which is listened to as well, are filtered out
// by the same test.
void ResizableTabbedGroupBase::FollowPageResize(const TabbedGroup& group, SmartComponent* component)
{
    SmartComponent* visible = VisiblePageComponent(group);
    if (visible != nullptr && visible == component)
        ResizeBase(component);
}

// Returns true when the base itself was deleted: resizing then stops but the pages remain valid.
// On false the callers go on to the group's own handling, which drops the pages.
bool ResizableTabbedGroupBase::ForgetDeleted(SmartComponent* component)
{
    if (component == mBaseComponent) {
        mBaseComponent = nullptr;
        return true;
    }
    if (component == mCurrentPageComponent)
        mCurrentPageComponent = nullptr;
    return false;
}

void ResizableTabbedGroup::onSmartComponentResized(SmartComponent* component)
{
    FollowPageResize(*this, component);
}

void ResizableTabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    if (!ForgetDeleted(component))
        TabbedGroup::onSmartComponentDeleted(component);
}

void ResizableTabbedGroupControlled::onSmartComponentResized(SmartComponent* component)
{
    FollowPageResize(*this, component);
}

void ResizableTabbedGroupControlled::onSmartComponentDeleted(SmartComponent* component)
{
    if (!ForgetDeleted(component))
        TabbedGroup::onSmartComponentDeleted(component);
}

void ResizableTabbedGroupControlled::UpdateViewFromModel(int paramId)
{
    // The pages switch first, then the base takes the size that goes with the parameter's current
    // index.
    TabbedGroupControlled::UpdateViewFromModel(paramId);
    const int page = ParameterPage();
    if (page <= 0)
        ResizeBase(mOffComponent);
    else if (static_cast<std::size_t>(page) < mPages.size())
        ResizeBase(FirstComponentOf(*this, page));
}

}  // namespace Korvane::JuceKorvaneLib
