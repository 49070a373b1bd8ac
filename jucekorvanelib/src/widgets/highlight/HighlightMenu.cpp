/*
 * Turns a press on the button into a popup menu, and the chosen item into parameter writes or a
 * confirmed signal. Create builds the button from the description; InitAfterAllGUILoaded later
 * looks up the tips button and the message popup by name, so neither is usable before that. The
 * on, edit and hover states live in the parameters, which Value reads afresh and Set writes. The
 * tips button is only listened to, and its pointer is cleared when it is deleted.
 */
#include "jucekorvanelib/widgets/highlight/HighlightMenu.h"

#include <memory>
#include <utility>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/sliders/features/HighlightParamNames.h"

namespace Korvane::JuceKorvaneLib {

const std::vector<std::string>& HighlightMenu::RoleNames()
{
    namespace H = HighlightParamNames;
    // The order must follow the Role enum, because Value and Set pass a Role to GetOrderedId as
    // the slot index.
    static const std::vector<std::string> names{H::kOn, H::kEdit, H::kHover};
    return names;
}

HighlightMenu* HighlightMenu::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const Button::ToggleAttributes toggle = Button::GetToggleAttribute(node, shared);
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared));
    std::string button = GetRequiredStringAttribute("button", node, shared.GetStyle(node), title);
    button = shared.ResolveText(button, shared.mStringConstants);
    // Held in a unique_ptr so that a throw from SetToggleAttributes frees the menu; release then
    // hands ownership to the caller.
    auto menu = std::make_unique<HighlightMenu>(title, shared.mControllerGenerator, list, std::move(button), shared);
    menu->SetToggleAttributes(toggle);
    return menu.release();
}

HighlightMenu::HighlightMenu(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParamList& params, std::string tipsButtonName,
                             DeclarativeUI::SShared& shared)
    : Button(title, true),
      IViewControlledWithParamList(generator, this, params.WithParamNames(RoleNames())),
      mTipsButtonName(std::move(tipsButtonName)),
      mShared(shared)
{
    // The hover role is not checked, so it may stay unbound: Value then reads 0 and Set writes
    // nothing.
    CheckRequiredParam(kOn);
    CheckRequiredParam(kEdit);
    RegisterSignal("RemoveAll", &mRemoveAllSignal);
}

HighlightMenu::~HighlightMenu()
{
    // Null when the button was not found or was deleted first; otherwise it would keep a listener
    // pointer to a destroyed menu.
    if (mTipsButton != nullptr)
        mTipsButton->RemoveListener(this);
}

float HighlightMenu::Value(Role role)
{
    const int id = GetOrderedId(role);
    return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
}

void HighlightMenu::Set(Role role, float value)
{
    if (const int id = GetOrderedId(role); id != -1)
        SetParamValue(id, value, false);
}

void HighlightMenu::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    // A missing tips button is tolerated and only costs the hover preview, while the popup is
    // looked up as required.
    const auto it = mShared.mComponents.find(mTipsButtonName);
    mTipsButton = it == mShared.mComponents.end() ? nullptr : it->second;
    if (mTipsButton != nullptr)
        mTipsButton->AddListener(this);
    mMessagePopup = mShared.GetRequiredComponentAs<MessagePopup>("MessagePopup", GetName(), "");
}

juce::PopupMenu HighlightMenu::BuildMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Sound Design Tips");
    // Ticks are computed at each opening; a value of exactly 0.5 counts as off.
    menu.addItem(kShowTips, "Show Tips", true, Value(kOn) > 0.5f);
    menu.addItem(kEditTips, "(Advanced) Edit Tips", true, Value(kEdit) > 0.5f);
    menu.addSeparator();
    menu.addItem(kRemoveAll, "Remove All");
    return menu;
}

void HighlightMenu::mouseDown(const juce::MouseEvent& e)
{
    Button::mouseDown(e);
    // The choice can arrive after this component is gone, hence the SafePointer test before
    // HandleChoice.
    DeclarativeUI::ShowPopupMenuAsync(BuildMenu(), juce::PopupMenu::Options().withTargetComponent(this),
                                      [safe = juce::Component::SafePointer<HighlightMenu>(this)](int item) {
                                          if (safe != nullptr)
                                              safe->HandleChoice(item);
                                      });
}

void HighlightMenu::HandleChoice(int item)
{
    switch (item) {
    case kShowTips:
        Set(kOn, Value(kOn) > 0.5f ? 0.0f : 1.0f);
        break;
    case kEditTips:
        if (Value(kEdit) > 0.5f) {
            Set(kEdit, 0.0f);
        } else {
            // Editing shows the tips too.
            Set(kEdit, 1.0f);
            Set(kOn, 1.0f);
        }
        break;
    case kRemoveAll:
        if (mMessagePopup != nullptr) {
            MessagePopup& popup = *mMessagePopup;
            // The popup is found by a general name, so its text and buttons are set up again for
            // each removal.
            popup.Reset(IMessagePopup::Delete);
            if (popup.mMessage != nullptr)
                popup.SetMessageText(kRemoveMessage);
            if (popup.mButtons[0].button != nullptr)
                popup.SetupButton(0, "Ok", [this] {
                    mRemoveAllSignal();
                    return true;
                }, true);
            if (popup.mButtons[1].button != nullptr)
                popup.SetupButton(1, "Cancel", [] { return true; }, true);
            popup.ShowPopup();
        }
        break;
    default:
        break;
    }
}

void HighlightMenu::Preview(float value)
{
    // The signal carries the same 0 or 1 as the parameter, and is skipped when none was created.
    Set(kHover, value);
    if (mDiscreteSignal)
        (*mDiscreteSignal)(static_cast<int>(value));
}

void HighlightMenu::onSmartComponentClicked(SmartComponent* component)
{
    // A click makes hover follow the on state: with on at 1 the preview stays, with on at 0 it
    // ends.
    if (component == mTipsButton && mTipsButton != nullptr)
        Set(kHover, Value(kOn));
}

void HighlightMenu::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mTipsButton && mTipsButton != nullptr)
        Preview(1.0f);
}

void HighlightMenu::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mTipsButton && mTipsButton != nullptr)
        Preview(0.0f);
}

void HighlightMenu::onSmartComponentDeleted(SmartComponent* component)
{
    // Without this the destructor would call RemoveListener on a dead component.
    if (component == mTipsButton)
        mTipsButton = nullptr;
}

namespace {
// The menu's role list is built when the module loads.
[[maybe_unused]] const bool kHighlightMenuNamesBuilt = (HighlightMenu::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
