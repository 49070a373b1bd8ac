/*
 * Shows a combo box whose popup menu lists the factory presets, then the user presets, and on
 * request Save, Save As and a custom entry. One index runs through both lists, so a user preset's
 * index is its position plus the factory count, and its menu id is that index plus one. A mouse
 * press refreshes the lists, fills and runs the menu, then hands the choice on to be loaded, saved
 * or removed. The current index and name are shared by the menu, the slots and the manager's name
 * changes. The controlled variant takes its target from a discrete parameter.
 */
#include "jucekorvanelib/widgets/localpresets/LocalPresetComboboxBrowser.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/ActionUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/localpresets/LocalPresetPopups.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kBrowserSource = "Korvane::JuceKorvaneLib::LocalPresetComboboxBrowser";
constexpr const char* kBrowserKind = "localpresetcombobrowser";

// Each of red, green and blue moved a sixth of the way to white.
juce::Colour LightenedForCurrent(juce::Colour c)
{
    // Computed in int, multiplying before dividing: 0 becomes 255 - 1275 / 6 = 43, 128 becomes 150
    // and 255 stays 255, so the result fits into 8 bits.
    const auto lift = [](juce::uint8 v) { return static_cast<juce::uint8>(255 - (255 - v) * 5 / 6); };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

bool IsUnsetColour(juce::Colour c)
{
    return c.getARGB() == SmartComponent::kNoColour;
}

std::string ResolvedText(const XmlAttribute* a, DeclarativeUI::SShared& shared)
{
    return shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
}

}  // namespace

// ------------------------------------------------------------------ menu entry

LocalPresetPopupItem::LocalPresetPopupItem(const std::string& name, LocalPresetMenuContext* context, bool removable,
                                           bool current)
    : SmartComponent(name), mRemovable(removable), mCurrent(current), mContext(context)
{
    // A missing icon font costs only the remove glyph's look, so it is logged and the entry is
    // still built.
    try {
        mIconFont = AFont::GetInstance().GetFont("Korvane.ttf");
    } catch (const std::exception& e) {
        CLog::Log("gui", kLogError, "LocalPresetPopupItem ", name, " : no icon font : ", e.what());
    }
}

// JUCE wraps a plain component added to a popup menu in a CustomComponent, which becomes its
// parent and knows the highlight. With any other parent, or none, the answer is false.
bool LocalPresetPopupItem::IsHighlighted() const
{
    const auto* holder = dynamic_cast<const juce::PopupMenu::CustomComponent*>(getParentComponent());
    return holder != nullptr && holder->isItemHighlighted();
}

// The menu can also highlight an entry from the keyboard, with the mouse elsewhere; both count as
// hovered.
bool LocalPresetPopupItem::IsHovered() const
{
    return SmartComponent::IsHovered() || IsHighlighted();
}

// Divides the entry inside a border of one pixel into a left margin, the text and the icon. For a
// removable entry of 210 x 20 the inner area is 208 x 18, the margin 18 * 5 / 4 = 22 and the icon
// 25 + 3 = 28, so the text runs 158 pixels from x = 23 and the icon starts at 181.
LocalPresetPopupItem::Layout LocalPresetPopupItem::ComputeLayout(int w, int h) const
{
    // Inner sizes below 3 collapse to 0, so a tiny entry gets empty rectangles instead of negative
    // ones.
    const int innerH = h - 2 < 3 ? 0 : h - 2;
    const int innerW = w - 2 < 3 ? 0 : w - 2;
    const int left = std::min(innerW, innerH * 5 / 4);
    int icon = mRemovable ? static_cast<int>(static_cast<float>(w) * 0.12f) + 3 : 3;
    // The margin is served first and the icon gets at most what is left of the width; the text
    // takes the remainder.
    icon = std::min(icon, innerW - left);
    Layout layout;
    layout.text = {left + 1, 1, std::max(0, innerW - left - icon), innerH};
    layout.icon = {innerW - icon + 1, 1, std::max(0, icon), innerH};
    return layout;
}

void LocalPresetPopupItem::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const bool highlighted = IsHovered();
    // The current entry uses the highlight text colour even when not hovered, because FillMenu
    // gives it a lightened form of the highlight background.
    const juce::Colour text = highlighted || mCurrent ? mHighlightTextColour : GetTextDrawable().GetTextColour();
    const Layout layout = ComputeLayout(getWidth(), getHeight());
    g.setColour(text);
    g.setFont(GetTextDrawable().GetFont());
    g.drawText(getName(), layout.text, juce::Justification::centredLeft, true);
    if (mRemovable) {
        g.setFont(mIconFont.withHeight(0.75f * static_cast<float>(getHeight())));
        g.drawText(juce::String::fromUTF8(kRemoveGlyph), layout.icon, juce::Justification::centred, true);
    }
}

void LocalPresetPopupItem::mouseDown(const juce::MouseEvent& e)
{
    // Only notes that the press fell on the remove zone; the menu still ends with this entry's id,
    // and HandleMenuChoice combines the two. The zone is a share of the width given by kRemoveZone
    // and does not follow the icon rectangle from ComputeLayout, so changing one leaves the other
    // as it is.
    if (mRemovable && mContext != nullptr &&
        static_cast<float>(juce::roundToInt(e.position.x)) > kRemoveZone * static_cast<float>(getWidth()))
        mContext->removeRequested = true;
}

// ------------------------------------------------------------------ browser

LocalPresetComboboxBrowser::LocalPresetComboboxBrowser(const std::string& name) : ComboboxView(name)
{
    RegisterSlot<void()>("UnselectPreset", [this] {
        // The index and the manager's name are cleared before the refresh. If the index stayed,
        // RefreshPresetDisplay(false) would meet an empty target name and bring the old preset's
        // name back.
        mCurrentPresetIndex = -1;
        if (Manager() != nullptr)
            Manager()->SetTargetPresetName(static_cast<uint32_t>(mTargetId), std::string());
        RefreshPresetDisplay(false);
    });
    RegisterSlot<void()>("CloseSavePopup", [this] {
        if (mTextInputPopup != nullptr)
            mTextInputPopup->CloseComponent();
    });
    RegisterSlot<void()>("ReloadCurrentPreset", [this] {
        if (mCurrentPresetIndex != -1 && Manager() != nullptr)
            LoadIndex(mCurrentPresetIndex);
    });
    RegisterSlot<void()>("SaveGlobal", [this] {
        if (!mUseGlobal || Manager() == nullptr)
            return;
        // Saved as new only while no user preset of that name exists; later calls overwrite it.
        SavePreset(kGlobalPreset, GlobalUserPosition() < 0);
    });
    RegisterSlot<void()>("LoadGlobal", [this] {
        if (!mUseGlobal || Manager() == nullptr)
            return;
        const int position = GlobalUserPosition();
        // Without a saved global preset nothing happens. The position counts user presets only, so
        // the factory count is added to get the common index.
        if (position >= 0)
            LoadIndex(static_cast<int>(FactoryCount()) + position);
    });
    RegisterSlot<void()>("SetNextItem", [this] { StepPreset(1); });
    RegisterSlot<void()>("SetPreviousItem", [this] { StepPreset(-1); });
}

LocalPresetComboboxBrowser::~LocalPresetComboboxBrowser() = default;

LocalPresetComboboxBrowser* LocalPresetComboboxBrowser::Create(const XmlNode* node, const std::string& name,
                                                               DeclarativeUI::SShared& shared)
{
    // Held by a unique_ptr while the attributes are read, so an exception there does not leak the
    // browser; after release the caller owns it.
    auto browser = std::make_unique<LocalPresetComboboxBrowser>(name);
    browser->SetLocalPresetBrowserAttributes(node, shared);
    return browser.release();
}

void LocalPresetComboboxBrowser::SetLocalPresetBrowserAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    // Kept only until InitAfterAllGUILoaded has looked up the popups, which sets it back to null.
    // Code that runs later must not count on it.
    mShared = &shared;
    SetComboboxViewAttributes(*this, node, shared);
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& k = shared.mNumericConstants;
    // A colour of 0 stands for "not given": mouseDown then takes the one from the look and feel.
    if (const XmlAttribute* a = FindAttribute("browser-text-color", node, style))
        mHoverTextColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("browser-hover-color", node, style))
        mHoverBackgroundColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("browser-header", node, style))
        mHeaderText = ResolvedText(a, shared);
    if (const XmlAttribute* a = FindAttribute("none-text", node, style))
        mNoneText = ResolvedText(a, shared);
    mShowPresetName = GetBoolAttribute("show-preset-name", node, style, false, k);
    mShowSave = GetBoolAttribute("show-save", node, style, false, k);
    if (const XmlAttribute* a = FindAttribute("custom-item", node, style))
        mCustomItemText = ResolvedText(a, shared);
    mTargetId = GetAttributeValue<int>("target-id", node, style, 0, k, INT_MAX);
    mUseGlobal = GetBoolAttribute("use-global", node, style, false, k);
}

// The two signals are created only when something asks for them by name, so they may be null and
// are tested before each emission. Other names go to the base class.
bool LocalPresetComboboxBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name == "CustomItemClicked") {
        mCustomItemClicked = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(name, mCustomItemClicked.get());
        return true;
    }
    if (name == "GlobalPresetClicked") {
        mGlobalPresetClicked = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, mGlobalPresetClicked.get());
        return true;
    }
    return ComboboxView::RegisterSignalImpl(name);
}

void LocalPresetComboboxBrowser::UpdateAfterChildrenLoading()
{
    mCurrentPresetName.clear();
    mCurrentPresetIndex = -1;
    ComboboxView::UpdateAfterChildrenLoading();
}

void LocalPresetComboboxBrowser::InitAfterAllGUILoaded()
{
    ComboboxView::InitAfterAllGUILoaded();
    // A browser without a manager is treated as a layout error and reported at load time. The
    // other methods still test for null, as slots and mouse events may find no manager.
    if (Manager() == nullptr)
        throw CException("Local Preset Combo Browser : no manager linked.", kBrowserSource, __LINE__);
    // The popups are separate components, so they are looked up only now that the whole interface
    // exists. Either may be absent; OpenSaveAsPopup tests for that.
    mTextInputPopup = LocalPresetPopups::FindTextInputPopup(mShared, kBrowserKind);
    mMessagePopup = LocalPresetPopups::FindMessagePopup(mShared, kBrowserKind);
    mShared = nullptr;
    RefreshPresetDisplay(false);
}

std::size_t LocalPresetComboboxBrowser::FactoryCount() const
{
    return Manager() != nullptr ? Manager()->GetFactoryNames().size() : 0;
}

std::size_t LocalPresetComboboxBrowser::PresetCount() const
{
    return Manager() != nullptr ? Manager()->GetPresetCount() : 0;
}

// Gives the position within the user names, not the common index. It is -1 both without a manager
// and when no global preset was saved.
int LocalPresetComboboxBrowser::GlobalUserPosition() const
{
    if (Manager() == nullptr)
        return -1;
    const auto& users = Manager()->GetUserNames();
    const auto it = std::find(users.begin(), users.end(), kGlobalPreset);
    return it == users.end() ? -1 : static_cast<int>(it - users.begin());
}

// Ignores the names of other targets. Factory names are searched first, so a name found in both
// lists gives the factory index; one found in neither leaves -1. With 3 factory presets, the user
// preset at position 1 gets index 4.
void LocalPresetComboboxBrowser::OnPresetNameChanged(uint32_t target, const std::string& name)
{
    if (static_cast<int>(target) != mTargetId || Manager() == nullptr)
        return;
    mCurrentPresetName = name;
    mCurrentPresetIndex = -1;
    const auto& factory = Manager()->GetFactoryNames();
    const auto& users = Manager()->GetUserNames();
    if (const auto it = std::find(factory.begin(), factory.end(), name); it != factory.end())
        mCurrentPresetIndex = static_cast<int>(it - factory.begin());
    else if (const auto u = std::find(users.begin(), users.end(), name); u != users.end())
        mCurrentPresetIndex = static_cast<int>(factory.size()) + static_cast<int>(u - users.begin());
    if (mShowPresetName)
        SetDisplayedText(name.empty() ? mNoneText : name);
}

// The manager's name for the target comes first. If it is empty, the name at the current index is
// used, but not after a change of target, as that index still belongs to the previous one. The
// name is stored even when it is not shown, because FillMenu and Save rely on it.
void LocalPresetComboboxBrowser::RefreshPresetDisplay(bool targetChanged)
{
    std::string text;
    if (Manager() != nullptr && mTargetId >= 0 && static_cast<std::size_t>(mTargetId) < Manager()->GetTargetCount())
        text = Manager()->GetCurrentNames()[static_cast<std::size_t>(mTargetId)];
    if (!targetChanged && text.empty() && mCurrentPresetIndex != -1 && Manager() != nullptr)
        text = Manager()->GetPresetNameFromIdx(static_cast<uint32_t>(mCurrentPresetIndex));
    mCurrentPresetName = text;
    if (mShowPresetName)
        SetDisplayedText(text.empty() ? mNoneText : text);
}

// ------------------------------------------------------------------ menu

void LocalPresetComboboxBrowser::FillMenu(LocalPresetMenuContext& context)
{
    // INT_MAX marks an entry that is not in this menu, so ids from an earlier opening cannot match
    // a preset's id now.
    mSaveId = mSaveAsId = mCustomId = INT_MAX;
    juce::PopupMenu& menu = context.menu;
    if (!mHeaderText.empty())
        menu.addSectionHeader(mHeaderText);
    // The lists may have changed since the preset was loaded, for instance by a removal, and the
    // index may now point at another preset. It is kept only if it is in range and still has the
    // remembered name; the range test has to come first, as it guards the lookup.
    if (mCurrentPresetIndex != -1 &&
        (static_cast<std::size_t>(mCurrentPresetIndex) >= PresetCount() ||
         Manager()->GetPresetNameFromIdx(static_cast<uint32_t>(mCurrentPresetIndex)) != mCurrentPresetName))
        mCurrentPresetIndex = -1;

    const float scale = GetScaleFactor();
    int id = 1;
    // The counter is captured by reference and runs on from the factory list to the user list,
    // which keeps id - 1 equal to the common index. The folder starts empty for each list.
    const auto addList = [&](const std::vector<std::string>& names, bool user) {
        std::string folder;
        for (const std::string& name : names) {
            std::string shown = name;
            std::string entryFolder;
            // Only the first slash separates the folder: "Bass/Deep" gives the header "Bass" and
            // the entry "Deep", while "A/B/C" shows "B/C" under "A". A header is added when the
            // folder differs from the previous entry's, so the names of a folder need to be
            // adjacent to share one.
            if (const auto slash = name.find('/'); slash != std::string::npos) {
                entryFolder = name.substr(0, slash);
                shown = name.substr(slash + 1);
                if (entryFolder != folder)
                    menu.addSectionHeader(entryFolder);
            }
            folder = entryFolder;
            // While use-global is on, the global preset cannot be removed from the menu, as
            // SaveGlobal and LoadGlobal work on it.
            const bool removable = user && !(mUseGlobal && name == kGlobalPreset);
            // Ids start at 1, so an index of -1 gives 0 and marks no entry as current. The entry
            // keeps a pointer to the context, which has to outlive it.
            auto item = std::make_unique<LocalPresetPopupItem>(shown, &context, removable,
                                                               id == mCurrentPresetIndex + 1);
            item->GetTextDrawable().SetFont(context.font);
            item->GetTextDrawable().SetTextColour(context.textColour);
            if (!IsUnsetColour(context.highlightedBackgroundColour))
                item->GetHoverDrawable().SetBackgroundColour(context.highlightedBackgroundColour);
            item->SetHighlightTextColour(context.highlightedTextColour);
            if (item->IsCurrent())
                item->SetBackgroundColour(LightenedForCurrent(context.highlightedBackgroundColour));
            const int width = static_cast<int>(
                std::ceil(50.0f * scale + context.font.getStringWidthFloat(juce::String::fromUTF8(shown.c_str()))));
            menu.addCustomItem(id, *item, width, context.itemHeight, true, nullptr,
                               juce::String::fromUTF8(shown.c_str()));
            // The menu holds only a reference to the component, so the context owns it until the
            // menu has closed. Moving the pointer does not move the entry itself.
            context.items.push_back(std::move(item));
            ++id;
        }
    };
    // Factory before user is the order the common index assumes; swapping the two calls would make
    // choices load the wrong presets.
    addList(Manager()->GetFactoryNames(), false);
    menu.addSeparator();
    addList(Manager()->GetUserNames(), true);
    if (mShowSave) {
        menu.addSeparator();
        mSaveId = id++;
        // Save is enabled for user presets only. The cast to int matters: compared as unsigned, an
        // index of -1 would count as larger than any count and enable it.
        menu.addItem(mSaveId, "Save", mCurrentPresetIndex >= static_cast<int>(FactoryCount()));
        mSaveAsId = id++;
        menu.addItem(mSaveAsId, "Save As");
    }
    if (!mCustomItemText.empty()) {
        menu.addSeparator();
        mCustomId = id++;
        menu.addItem(mCustomId, juce::String::fromUTF8(mCustomItemText.c_str()));
    }
}

void LocalPresetComboboxBrowser::mouseDown(const juce::MouseEvent& e)
{
    if (Manager() == nullptr || IsMouseDisabled())
        return;
    // Made anew for each opening, so a remove request cannot carry over to the next menu. It has
    // to live until HandleMenuChoice has been given its flag.
    LocalPresetMenuContext context;
    juce::LookAndFeel& lookAndFeel = getLookAndFeel();
    context.font = lookAndFeel.getPopupMenuFont();
    context.textColour = lookAndFeel.findColour(juce::PopupMenu::textColourId);
    context.highlightedTextColour = mHoverTextColour != 0
                                        ? juce::Colour(mHoverTextColour)
                                        : lookAndFeel.findColour(juce::PopupMenu::highlightedTextColourId);
    context.highlightedBackgroundColour =
        mHoverBackgroundColour != 0 ? juce::Colour(mHoverBackgroundColour)
                                    : lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId);
    context.itemHeight = juce::roundToInt(1.4f * context.font.getHeight());

    // Has to come before FillMenu, since the ids are derived from the lists, and those must not
    // change between filling the menu and reading the choice.
    Manager()->RefreshPresetLists();
    FillMenu(context);
    context.menu.setLookAndFeel(&lookAndFeel);
    const auto options =
        juce::PopupMenu::Options().withTargetComponent(this).withStandardItemHeight(context.itemHeight);
    const int choice = DeclarativeUI::RunPopupMenu(context.menu, options);
    HandleMenuChoice(choice, context.removeRequested);
    // The pointer may have left while the menu was open, so the hover state is ended by hand.
    mouseExit(e);
}

// An id of 0 means the menu was dismissed. With 3 factory and 2 user presets the ids are 1 to 5
// for presets, 6 for Save, 7 for Save As and 8 for the custom entry; choice 4 is index 3, the
// first user preset.
void LocalPresetComboboxBrowser::HandleMenuChoice(int choice, bool removeRequested)
{
    if (choice == 0 || Manager() == nullptr)
        return;
    if (choice == mSaveId) {
        SavePreset(mCurrentPresetName, false);
        return;
    }
    if (choice == mSaveAsId) {
        OpenSaveAsPopup();
        return;
    }
    if (choice == mCustomId) {
        if (mCustomItemClicked)
            (*mCustomItemClicked)();
        return;
    }
    const int index = choice - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= PresetCount())
        return;
    if (removeRequested) {
        // The index is parked in a member because the deletion is left to the callback, which runs
        // once the question is answered.
        mPendingRemoval = index;
        LocalPresetPopups::AskRemoval(mMessagePopup, kRemoveQuestion, [this] { return RemovePendingPreset(); });
        return;
    }
    if (!LoadIndex(index))
        return;
    // Reached only after a successful load. The name is read back from the manager, and the signal
    // carries 1 for the global preset and 0 for any other.
    if (mGlobalPresetClicked) {
        const auto& names = Manager()->GetCurrentNames();
        const bool global = mTargetId >= 0 && static_cast<std::size_t>(mTargetId) < names.size() &&
                            names[static_cast<std::size_t>(mTargetId)] == kGlobalPreset;
        (*mGlobalPresetClicked)(global ? 1 : 0);
    }
}

void LocalPresetComboboxBrowser::OpenSaveAsPopup()
{
    if (mTextInputPopup == nullptr)
        return;
    // The popup keeps its own Ok and Cancel buttons.
    TextInputPopup& popup = *mTextInputPopup;
    popup.SetTitleText("Save As");
    popup.SetMessageText(kSaveAsGlyph);
    if (TextBox* entry = popup.GetTextEntry()) {
        entry->SetInputRestrictions(kMaxNameLength, kNameCharacters);
        entry->SetTextBoxText(mCurrentPresetName);
    }
    // Returns true whatever SavePreset reports; a failure is shown by SavePreset itself through
    // the message popup. The name is always saved as a new preset here, unlike with the Save
    // entry.
    popup.SetTextCallback([this](const std::string& name) {
        SavePreset(name, true);
        return true;
    });
    popup.OpenComponent();
}

// ------------------------------------------------------------------ actions

bool LocalPresetComboboxBrowser::LoadIndex(int index)
{
    if (Manager() == nullptr || index < 0)
        return false;
    // A negative target is loaded into target 0. On failure the index and the shown name stay as
    // they were.
    if (!Manager()->LoadPreset(static_cast<uint32_t>(index), static_cast<uint32_t>(std::max(mTargetId, 0)))) {
        ShowError();
        return false;
    }
    mCurrentPresetIndex = index;
    RefreshPresetDisplay(false);
    return true;
}

void LocalPresetComboboxBrowser::StepPreset(int delta)
{
    const auto n = static_cast<int>(PresetCount());
    // Also covers a missing manager, for which the count is 0, and keeps the modulo below from
    // dividing by zero.
    if (n <= 0)
        return;
    // The remainder of a negative number is negative in C++, so n is added and the modulo taken
    // again. With 5 presets, a step on from 4 gives 0 and a step back from 0 gives -1, then 4.
    // With nothing selected, a step on gives the first preset.
    const int next = ((mCurrentPresetIndex + delta) % n + n) % n;
    if (Manager()->LoadPreset(static_cast<uint32_t>(next), static_cast<uint32_t>(std::max(mTargetId, 0)))) {
        mCurrentPresetIndex = next;
        RefreshPresetDisplay(false);
    } else {
        ShowError();
    }
}

bool LocalPresetComboboxBrowser::SavePreset(const std::string& name, bool asNew)
{
    if (Manager() == nullptr)
        return false;
    if (!Manager()->SavePreset(name, static_cast<uint32_t>(std::max(mTargetId, 0)), asNew)) {
        ShowError();
        return false;
    }
    // The new preset's place is known only from the updated user names, so the index is looked up
    // after saving. If the name is not there, the old index stays.
    const auto& users = Manager()->GetUserNames();
    if (const auto it = std::find(users.begin(), users.end(), name); it != users.end())
        mCurrentPresetIndex = static_cast<int>(FactoryCount()) + static_cast<int>(it - users.begin());
    RefreshPresetDisplay(false);
    return true;
}

bool LocalPresetComboboxBrowser::RemovePendingPreset()
{
    if (mPendingRemoval < 0 || Manager() == nullptr)
        return false;
    // The pending index is taken and cleared before the deletion, so a repeated answer cannot
    // delete whatever has moved into its place. The current index is not adjusted here; FillMenu
    // drops it if it no longer fits.
    const int index = mPendingRemoval;
    mPendingRemoval = -1;
    if (Manager()->DeletePreset(static_cast<uint32_t>(index)))
        return true;
    ShowError();
    return false;
}

void LocalPresetComboboxBrowser::ShowError()
{
    if (Manager() != nullptr)
        LocalPresetPopups::ShowError(mMessagePopup, Manager()->GetErrorMessage());
}

// ------------------------------------------------------------------ controlled variant

LocalPresetComboboxBrowserControlled::LocalPresetComboboxBrowserControlled(
    const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : LocalPresetComboboxBrowser(name), IViewControlled(generator, paramId, this)
{
}

LocalPresetComboboxBrowserControlled* LocalPresetComboboxBrowserControlled::Create(const XmlNode* node,
                                                                                   const std::string& name,
                                                                                   DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const std::vector<int32_t> ids = params.List();
    // The first listed parameter is used, and the main id only when the list is empty.
    const int id = ids.empty() ? params.mainId : ids.front();
    auto browser = std::make_unique<LocalPresetComboboxBrowserControlled>(name, shared.mControllerGenerator, id);
    const auto& entries = browser->GetEntries();
    // UpdateViewFromModel turns the parameter's value index into a target, which needs a discrete
    // parameter. The check runs before the attributes are read, and the unique_ptr frees the
    // browser when it throws.
    if (entries.empty() || !entries.front().controller || !entries.front().controller->IsDiscrete())
        throw CException("Local Preset Combo Browser Controlled: parameter must be discrete.", kBrowserSource,
                         __LINE__);
    browser->SetLocalPresetBrowserAttributes(node, shared);
    const XmlNode* style = shared.GetStyle(node);
    // Text that is not a number gives 0, which is no offset.
    if (const XmlAttribute* a = FindAttribute("target-id-offset", node, style))
        browser->mTargetIdOffset = std::atoi(ResolvedText(a, shared).c_str());
    return browser.release();
}

void LocalPresetComboboxBrowserControlled::UpdateViewFromModel(int paramId)
{
    (void)paramId;
    const auto& entries = GetEntries();
    if (entries.empty() || !entries.front().controller)
        return;
    const DeclarativeUI::IParameterController& c = *entries.front().controller;
    // With an offset of 2 a value index of 5 selects target 3, while 1 would give -1 and is raised
    // to 0.
    const int target = std::max(0, c.GetValueIndex() - mTargetIdOffset);
    // Compared before SetTargetId, as afterwards the two would be equal. On a change the refresh
    // must not fall back on the preset index of the old target.
    const bool changed = target != GetTargetId();
    SetTargetId(target);
    RefreshPresetDisplay(changed);
}

}  // namespace Korvane::JuceKorvaneLib
