/*
 * Shows the current preset and lets the user pick another from a popup menu. A mouse press has
 * mPopup fill a toolkit-neutral PresetMenu, which is converted to a JUCE menu and shown
 * asynchronously by mRunner. The chosen result id goes back to mPopup, and SetPreset then updates
 * the display and announces the change. Hover and enablement events only send text or recolour the
 * drawable.
 */
#include "jucekorvanelib/Preset/PresetLoaderComponent.h"

#include <algorithm>
#include <exception>

#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {
// Calls itself for nested menus. Each submenu is filled before it is added, because JUCE takes it
// by value and would miss entries added later.
void AddEntries(juce::PopupMenu& out, const std::vector<PresetMenu::Entry>& entries)
{
    for (const PresetMenu::Entry& e : entries)
    {
        switch (e.kind)
        {
        // The result id is what the menu's callback later receives. JUCE reports 0 for a dismissed
        // menu, so a selectable item needs a non-zero id.
        case PresetMenu::Kind::Item: out.addItem(e.resultId, juce::String(e.text), e.enabled, e.ticked); break;
        case PresetMenu::Kind::SubMenu:
        {
            juce::PopupMenu sub;
            AddEntries(sub, e.subMenu);
            out.addSubMenu(juce::String(e.text), sub, e.enabled, nullptr, e.ticked);
            break;
        }
        case PresetMenu::Kind::Separator: out.addSeparator(); break;
        case PresetMenu::Kind::Header: out.addSectionHeader(juce::String(e.text)); break;
        }
    }
}
} // namespace

juce::PopupMenu ToToolkitMenu(const PresetMenu& menu)
{
    juce::PopupMenu out;
    AddEntries(out, menu.entries);
    return out;
}

juce::PopupMenu::Options PresetMenuOptions(juce::Component* anchor, int32_t anchorWidth)
{
    juce::PopupMenu::Options options;
    // Without an anchor the default options apply, and JUCE opens the menu at the mouse position.
    if (anchor == nullptr)
        return options;
    // The menu is at least as wide as its anchor: a requested width of 120 on a component 200 wide
    // gives 200.
    return options.withTargetComponent(anchor)
        .withMinimumWidth(std::max<int>(anchorWidth, anchor->getWidth()))
        .withMaximumNumColumns(5);
}

void ShowToolkitMenu(const PresetMenu& menu, juce::Component* anchor, std::function<void(int)> done)
{
    // showMenuAsync returns before the user has chosen, so the callback is moved into the lambda
    // to outlive this call.
    ToToolkitMenu(menu).showMenuAsync(PresetMenuOptions(anchor),
                                      [done = std::move(done)](int result) { done(result); });
}

// The comparison is exact: "Single", an empty text or any other word gives 2.
int32_t PresetLoaderComponent::ParsePresetMode(const std::string& text)
{
    if (text == "single")
        return 0;
    if (text == "multi")
        return 1;
    return 2;
}

// The manager must not be null, as it is dereferenced for mContext. It must also outlive the
// component, whose destructor still calls it.
PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager* manager,
                                             const Settings& settings)
    : SmartComponent(name),
      mPresetManager(manager),
      mDisplayPresetName(settings.displayPresetName),
      mContext(*manager),
      mPopup(&mContext, settings.mode, settings.displayMultiChild, settings.circular),
      mRunner(ShowToolkitMenu)
{
    mPresetManager->AddListener(&mPopup);
    RegisterSignal("PresetLoader_OpenPopup", &mOpenPopupSignal);
    RegisterSignal("CurrentPresetNameHovered", &mHoveredSignal);
    SetClickOnPress(true);
}

PresetLoaderComponent::~PresetLoaderComponent()
{
    // Undoes the registration made in the constructor; otherwise the manager would keep a pointer
    // to a destroyed popup.
    mPresetManager->RemoveListener(&mPopup);
}

void PresetLoaderComponent::SetPreset(const PresetMenuItem& item, bool notify)
{
    mPopup.SetCurrent(item.id, mPopup.GetCurrentChildIndex());
    if (mDisplayPresetName)
        SetDrawableName(item.id.mName);
    repaint();
    // Sent after the popup and the drawn name are up to date, so a handler that reads them sees
    // the new preset.
    if (notify)
        EmitBuiltIn<void(const std::string&)>("ComponentChanged", GetComponentName());
}

void PresetLoaderComponent::ShowModifiedMarker()
{
    if (mDisplayPresetName)
    {
        const std::string marker = mPresetManager->GetModifiedMarker();
        const std::string& text = GetDrawableName();
        // An empty text is handled first because back() needs at least one character. Otherwise
        // only the last character is compared, which assumes a one-character marker: with "*",
        // "Bass" becomes "Bass*" and a second call leaves it unchanged.
        if (text.empty())
            SetDrawableName(mPopup.GetCurrent().mName + marker);
        else if (std::string(1, text.back()) != marker)
            SetDrawableName(text + marker);
    }
    repaint();
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& event)
{
    // isEnabled() is false as well when a parent is disabled.
    if (!isEnabled() && !GetReactToMouseWhenDisabled())
        return;
    // Nothing may escape into the toolkit's event dispatch.
    try
    {
        mOpenPopupSignal(GetComponentName());
        SmartComponent::mouseDown(event);
        PresetMenu menu;
        mPopup.ShowPopupMenu(0, true, &menu);
        // The component may be deleted while the menu is open. The safe pointer then becomes null
        // and the callback does nothing.
        juce::Component::SafePointer<PresetLoaderComponent> self(this);
        mRunner(menu, mPopup.GetAnchor(), [self](int result) {
            if (self == nullptr)
                return;
            // The callback runs after mouseDown has returned, when the outer try block no longer
            // covers it, so it needs its own.
            try
            {
                // Only a positive return value counts as a new choice; otherwise the display stays
                // as it is and no change is sent.
                if (self->mPopup.HandleResult(result) > 0)
                    self->SetPreset({self->mPopup.GetCurrent(), self->mPopup.GetCurrentChildIndex()}, true);
            }
            catch (const std::exception& e)
            {
                CLog::Log("gui", kLogError, "PresetLoaderComponent : ", e.what());
            }
        });
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "PresetLoaderComponent : cannot open the preset menu : ", e.what());
    }
}

std::string PresetLoaderComponent::GetHoverText() const
{
    const PresetDataId& current = mPopup.GetCurrent();
    std::string text = current.mName;
    // A multi preset also shows the name of the selected part. A negative instrument id is raised
    // to 0 first, since the unsigned cast would turn -1 into 4294967295.
    if (current.mMode == PresetDataId::eMode_Multi)
        text += " " + ConvertSlotParamName(mPopup.GetCurrentChildIndex(),
                                           static_cast<uint32_t>(std::max(current.mInstrumentId, 0)))
                          .second;
    return text;
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent&)
{
    mHoveredSignal(GetHoverText());
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent&)
{
    // The empty text tells listeners that the hover has ended.
    mHoveredSignal(std::string());
}

void PresetLoaderComponent::enablementChanged()
{
    const uint32_t colour = isEnabled() ? kNoColour : GetDisableColour();
    // The colour is set on the first call and then only when it differs, so repeated notifications
    // do not recolour the drawable. The base class is informed every time.
    if (!mAppliedColour || *mAppliedColour != colour)
    {
        SetDrawableColour(colour);
        mAppliedColour = colour;
    }
    SmartComponent::enablementChanged();
}

} // namespace Korvane::JuceKorvaneLib
