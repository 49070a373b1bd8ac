/*
 * Keeps a list of toggle buttons, one per name, and lays them out as a grid, a scrolled window of
 * rows or a wrapping flow. The selection is held by the buttons' toggle states: queries read it
 * back from them, clicks report it through signals, and UpdateItem redraws each item from it.
 * Filling sets the item count first, then the texts, then the layout, because each step reads what
 * the one before has set. Buttons are reused and hidden when a list shrinks, so mItemCount, and
 * not the number of buttons, tells how many are in use. Layout waits until InitAfterAllGUILoaded
 * has run.
 */
#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/graphics/ShapeDrawables.h"
#include "jucekorvanelib/graphics/TextDrawable.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kIndexError = "SmartFilledComponent: index out of range";

// Empty parts are dropped, so "a,,b," gives the two names a and b, and an empty text gives no
// names. There is no escaping: a name that holds a comma comes back as two names. Spaces are kept
// as part of a name.
std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::string part;
    for (char c : text) {
        if (c == ',') {
            if (!part.empty())
                names.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last name has no comma after it, so it is still in part when the loop ends.
    if (!part.empty())
        names.push_back(part);
    return names;
}

// The counterpart of SplitNames, used for the signals that carry several names in one string. No
// names give an empty string.
std::string Join(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty())
            out += ',';
        out += n;
    }
    return out;
}

// Writes the digits from the right, taking the lowest four bits each time, so the text is always
// eight digits with leading zeros: 0x00FF8000 gives "00FF8000".
std::string Hex8(uint32_t argb)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, argb >>= 4)
        s[static_cast<size_t>(i)] = digits[argb & 0xFu];
    return s;
}

// kNoColour marks an option that the XML left out. Code that applies colours tests this first, so
// that an absent option leaves the button's own colour alone.
bool IsSet(uint32_t colour)
{
    return colour != SimpleFilledComponent::kNoColour;
}

// A border colour faded for the hover look: its alpha becomes the list's
// highlight alpha (0 to 1) on the 0..255 scale.
uint32_t WithHighlightAlpha(uint32_t colour, float alpha)
{
    // The alpha is clamped before it is scaled, so the result fits the top byte. With 0.6 the
    // product is 153, and 0xFF112233 becomes 0x99112233; the colour's former alpha is discarded.
    const long a = alpha <= 0.0f ? 0L : alpha >= 1.0f ? 255L : std::lround(static_cast<double>(alpha) * 255.0);
    return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

// Lets an item's text area end `inset` pixels before the item's right edge
// (from its left edge on), in each of its looks.
void EndTextAreaBefore(EditableButton& button, float inset)
{
    // An inset wider than the button gives an empty text area, not a negative width.
    const float width = std::max(0.0f, static_cast<float>(button.getWidth()) - inset);
    for (TextDrawable* text : {&button.GetTextDrawable(), &button.GetHoverDrawable().GetTextDrawable(),
                               &button.GetDisabledDrawable().GetTextDrawable()}) {
        juce::Rectangle<float> box = text->GetLocalBounds();
        // A box already in place, within a hundredth of a pixel, is left alone, so repeated
        // layouts do not set the same bounds again.
        if (std::abs(box.getX()) < 0.01f && std::abs(box.getWidth() - width) < 0.01f)
            continue;
        box.setX(0.0f);
        box.setWidth(width);
        text->SetLocalBounds(box);
    }
}

// Goes through the attribute interface, which takes a juce::Colour and not the raw ARGB value that
// the other colour setters here accept.
void SetHoverBorderColour(EditableButton& button, uint32_t colour)
{
    button.SetAttribute("border-hover-color", AttributeValue(juce::Colour(colour)));
}

}  // namespace

// ------------------------------------------------------------------ options

std::vector<int> SimpleFilledComponent::ParseBounds(const std::string& text)
{
    // Exactly four whole numbers are accepted; anything else gives an empty vector, which callers
    // read as "no box". Since SplitNames drops empty parts, "1,,2,3,4" still counts as four.
    const std::vector<std::string> parts = SplitNames(text);
    if (parts.size() != 4)
        return {};
    std::vector<int> values;
    for (const std::string& p : parts) {
        char* end = nullptr;
        // strtol reports overflow only through errno and never resets it, so it has to be cleared
        // before each number.
        errno = 0;
        const long v = std::strtol(p.c_str(), &end, 10);
        // The whole part must be a number. "10, 20,30,40" passes because strtol skips leading
        // spaces, while "10 ,20,30,40" fails on the space left after 10. The range test matters
        // where long is wider than int.
        if (end == p.c_str() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
            return {};
        values.push_back(static_cast<int>(v));
    }
    return values;
}

// Reads each option from the node with its style as the other source, and resolves numbers through
// the shared constants. The lambdas hold the conversion rules, so that attributes of one kind are
// all clamped or resolved alike.
SimpleFilledComponent::Options SimpleFilledComponent::ReadOptions(const XmlNode* node, const std::string& title,
                                                                  DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    Options o;
    const auto integer = [&](const char* name, int fallback) {
        const double v = GetDoubleAttribute(name, node, style, fallback, k, 2147483647.0);
        // The value is clamped to the int range before the cast, because casting a double outside
        // that range is undefined. Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(std::trunc(std::clamp(v, -2147483648.0, 2147483647.0)));
    };
    // These switches are numbers in the XML, not booleans: a value above 0 turns them on, and an
    // absent attribute counts as 0.
    const auto positive = [&](const char* name) { return GetDoubleAttribute(name, node, style, 0.0, k, 1e300) > 0.0; };
    const auto flag = [&](const char* name, bool fallback) { return GetBoolAttribute(name, node, style, fallback, k); };
    // An absent colour comes back as kNoColour, which is the value IsSet tests for.
    const auto colour = [&](const char* name) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(kNoColour), shared).getARGB();
    };
    const auto text = [&](const char* name, const char* fallback) {
        return shared.ResolveText(GetStringAttribute(name, node, style, fallback), shared.mStringConstants);
    };

    o.elemByRow = integer("elem-by-row", 0);
    o.maxRows = integer("max-rows", 0);
    o.padding = integer("padding", 0);
    o.bottomPadding = flag("bottom-padding", false);
    o.itemCornerSize = integer("item-rounded-corners-size", 0);
    o.itemBorderThickness = integer("item-border-thickness", 0);
    o.itemActiveColour = colour("item-active-color");
    o.itemBgColour = colour("item-bg-color");
    o.itemHoverColour = colour("item-hover-color");
    o.hoverActiveColour = colour("hover-active-color");
    o.itemDisableColour = colour("item-disable-color");
    o.itemBgDisableColour = colour("item-bg-disable-color");
    o.itemBorderDisableColour = colour("item-border-disable-color");
    o.textColourHover = colour("text-color-hover");
    o.textColourActive = colour("text-color-active");
    o.borderColourActive = colour("border-color-active");
    o.borderHoverColour = colour("border-hover-color");
    o.titleTextColour = colour("title-text-color");
    o.titleTextSelectedColour = colour("title-text-selected-color");
    o.separatorColour = colour("separator-color");
    // Read after the colours, as the builder reports the first error.
    if (FindAttribute("item-h", node, style) == nullptr)
        throw CException("Attribute (item-h) required not defined",
                         "jucekorvanelib/src/PresetBrowser/SmartFilledComponent", 1366);
    o.itemHeight = static_cast<int>(
        std::trunc(GetRequiredDoubleAttribute("item-h", node, style, k, title, 2147483647.0)));
    o.imgOn = text("item-bg-img-on", "");
    o.imgOff = text("item-bg-img-off", "");
    o.imgOnHover = text("item-bg-img-on-hover", "");
    o.imgOffHover = text("item-bg-img-off-hover", "");
    o.imgDisable = text("item-bg-img-disable", "");
    o.defaultSelected = text("default-selected", "");
    if (FindAttribute("last-element", node, style) != nullptr) {
        // The name is read even when the value turns the extra item off; IsSpecialName and
        // FillWithNames check lastElement first, so the name has no effect then.
        o.lastElement = positive("last-element");
        o.lastElementName = text("last-element-name", "");
    }
    // An absent attribute reads as "obscure". Only "hide" and "show" change the mode here; other
    // text leaves the one the options start with.
    const std::string notMatching = GetStringAttribute("not-matching", node, style, "obscure");
    if (notMatching == "hide")
        o.notMatching = kHideNotMatching;
    else if (notMatching == "show")
        o.notMatching = kShowNotMatching;
    o.multipleSelectionUsingCommand = flag("multiple-selection-using-command", true);
    o.nbCharBeforeEllipsize = std::atoi(GetStringAttribute("nb-char-before-ellipsize", node, style, "0").c_str());
    o.dynamicWidth = flag("dynamic-width", false);
    o.displayTitleOutOfElement = flag("display-title-out-of-element", false);
    o.titleBounds = GetStringAttribute("title-bounds", node, style, "");
    o.titleFontSizeRatio = static_cast<float>(GetDoubleAttribute("title-fontsize-ratio", node, style, 1.0, k, 1e30));
    if (const XmlAttribute* j = FindAttribute("title-justification", node, style))
        o.titleJustification = TextDrawable::GetJustificationFromAttribute(std::string(j->value(), j->value_size()),
                                                                         title);
    o.isTitleButton = flag("is-title-button", false);
    o.elementResize = flag("element-resize", false);
    o.elementBounds = GetStringAttribute("element-bounds", node, style, "");
    o.imagePath = text("image-path", "");
    o.imageType = text("image-type", "png");
    o.separator = positive("separator");
    o.cross = positive("cross");
    o.highlightAlpha = static_cast<float>(GetDoubleAttribute("highlight-alpha", node, style, 0.6, k, 3.4028235e38));
    o.previewPanel = flag("preview-panel", false);
    o.closeOnClick = flag("close-on-click", true);
    o.adaptToChildrenWidth = flag("adapt-to-children-width", false);
    static constexpr const char* kIconAttributes[] = {
        "icon-font",  "icon-fontsize",     "icon-text", "icon-margin", "icon-margin-before",
        "icon-margin-after", "vertical-icon", "text-before-icon", "text-margin-after", "icon-x",
        "icon-y",     "icon-w",            "icon-h",    "icon-rotation"};
    for (const char* name : kIconAttributes)
        if (FindAttribute(name, node, style) != nullptr) {
            // One icon attribute is enough to make the items carry an icon. GetIconAttribute reads
            // the whole set from the node at once, so the loop stops at the first one found;
            // without any, the icon stays unset and SetUpItemButton skips it.
            o.icon = Button::GetIconAttribute(node, shared);
            break;
        }
    return o;
}

// Options are read before the list is allocated, so an error such as a missing item-h throws with
// nothing to release. The new list is returned as a plain pointer.
DeclarativeUI::SmartComponent* SimpleFilledComponent::Create(const XmlNode* node, const std::string& name,
                                                            DeclarativeUI::SShared& shared)
{
    auto* list = new SimpleFilledComponent(name, ReadOptions(node, name, shared));
    list->SetBuildContext(&shared);
    return list;
}

// ------------------------------------------------------------ construction

SimpleFilledComponent::SimpleFilledComponent(const std::string& name, const Options& options)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mOptions(options)
{
    // A row limit turns the list into a scrolled window that starts at the first item. ScrollRows
    // does nothing while the index is -1, so this start value is what lets it move.
    if (mOptions.maxRows != 0) {
        mFirstVisibleIndex = 0;
        mShowAll = false;
    }
    // Both boxes are parsed once here. Later code tests their size against 4 instead of looking at
    // the option text again.
    mTitleBounds = ParseBounds(mOptions.titleBounds);
    mElementBounds = ParseBounds(mOptions.elementBounds);
    // A malformed box places the titles or items as without the option.
    if (mOptions.displayTitleOutOfElement && !mOptions.titleBounds.empty() && mTitleBounds.empty())
        CLog::Log("gui", kLogWarning, "[SimpleFilledComponent] ", name, ": title-bounds \"", mOptions.titleBounds,
                  "\" is not four integers; titles are placed over their items");
    if (mOptions.elementResize && mElementBounds.empty())
        CLog::Log("gui", kLogWarning, "[SimpleFilledComponent] ", name, ": element-bounds \"", mOptions.elementBounds,
                  "\" is not four integers; items keep their places");
    // The height is the unscaled item height for now; UpdateLayout replaces it with a scaled one
    // once there are items to place.
    setSize(getWidth(), std::max(0, mOptions.itemHeight));
    setWantsKeyboardFocus(true);

    // Signals and slots are bound by these strings from outside the class, so a changed spelling
    // breaks a connection without a compile error. "SelectedNames" is registered both as a signal
    // and as a slot.
    RegisterSignal<void(const std::string&, int)>("AddOrRemoveNames", &mAddOrRemoveNames);
    RegisterSignal<void(const std::string&)>("SelectedNames", &mSelectedNames);
    RegisterSignal<void()>("ElementClicked", &mElementClicked);
    RegisterSignal<void(const std::string&)>("ElementClickedString", &mElementClickedString);
    RegisterSignal<void()>("LastAdditionalElementClicked", &mLastAdditionalElementClicked);
    RegisterSignal<void(const std::string&)>("UpdateListenersColor", &mUpdateListenersColor);
    RegisterSignal<void(int)>("IsEmpty", &mIsEmpty);
    RegisterSignal<void()>("Reorganized", &mReorganized);
    RegisterSignal<void(const std::string&)>("ComponentChanged", &mComponentChanged);
    RegisterSignal<void(int)>("DisablePrevious", &mDisablePrevious);
    RegisterSignal<void(int)>("DisableNext", &mDisableNext);
    RegisterSignal<void(int)>("HideSeeAll", &mHideSeeAll);

    using Text = void(const std::string&);
    // The items are made first and then ticked, since SelectNames can only tick buttons that
    // exist. The names filled in are the same ones that get selected, so every named item ends up
    // on.
    RegisterSlot<Text>("FillWithNames", [this](const std::string& text) {
        RunSlot("FillWithNames", [&] {
            const std::vector<std::string> names = SplitNames(text);
            FillWithNames(names, false, true);
            SelectNames(names, false);
        });
    });
    // Selects without notifying. A signal sent back from here could bounce between two lists
    // connected to each other.
    RegisterSlot<Text>("SelectedNames", [this](const std::string& text) {
        RunSlot("SelectedNames", [&] { SelectNames(SplitNames(text), false); });
    });
    RegisterSlot<void()>("ClearSelection", [this] { RunSlot("ClearSelection", [&] { ClearSelection(false); }); });
    RegisterSlot<void()>("ClearSelectionAndRefilter",
                         [this] { RunSlot("ClearSelectionAndRefilter", [&] { ClearSelection(true); }); });
    RegisterSlot<Text>("SetTextColorActive", [this](const std::string& text) {
        RunSlot("SetTextColorActive", [&] { SetTextColourActive(text); });
    });
    // ScrollRows only moves the index and updates the arrow signals; the items move when
    // UpdateLayout runs after it.
    RegisterSlot<void()>("ScrollPrevious", [this] {
        RunSlot("ScrollPrevious", [&] {
            ScrollRows(false);
            UpdateLayout();
        });
    });
    RegisterSlot<void()>("ScrollNext", [this] {
        RunSlot("ScrollNext", [&] {
            ScrollRows(true);
            UpdateLayout();
        });
    });
    RegisterSlot<void(int)>("ShowAll", [this](int v) {
        RunSlot("ShowAll", [&] {
            // Without a row limit there is no window to open or close, so the request is ignored.
            if (mOptions.maxRows == 0)
                return;
            // Only the value 1 opens the window; any other number closes it again.
            const bool all = v == 1;
            if (all != mShowAll) {
                mShowAll = all;
                // The items the window hid come back by their own state.
                for (size_t i = 0; i < mItemCount; ++i)
                    UpdateItem(i);
                UpdateLayout();
            }
        });
    });
    RegisterSlot<void(int)>("FocusFirstButton", [this](int) { RunSlot("FocusFirstButton", [&] { FocusFirstItem(true); }); });
    RegisterSlot<void(int)>("GrabKeyboardFocus", [this](int) { RunSlot("GrabKeyboardFocus", [&] { FocusList(); }); });
}

// Each item button was given this list as its listener in ApplyItemColours. The link is cut before
// the members are destroyed, so a button cannot call back into a half-destroyed list.
SimpleFilledComponent::~SimpleFilledComponent()
{
    for (auto& b : mItemButtons)
        b->RemoveListener(this);
}

template <class F>
void SimpleFilledComponent::RunSlot(const char* name, F&& body)
{
    // A slot is called from the toolkit's event dispatch: nothing it throws
    // may leave it.
    try {
        body();
    } catch (const std::exception& e) {
        CLog::Log("gui", kLogError, "[SimpleFilledComponent] ", GetComponentName(), ": slot ", name, " failed: ",
                  e.what());
    } catch (...) {
        CLog::Log("gui", kLogError, "[SimpleFilledComponent] ", GetComponentName(), ": slot ", name, " failed");
    }
}

// ------------------------------------------------------------------ queries

bool SimpleFilledComponent::IsSpecialName(const std::string& name) const
{
    // Special items are part of the list but are not names: the one for adding an entry, and the
    // optional extra last one. They are left out of the selected and the visible names.
    return name == kAddElementName || (mOptions.lastElement && name == mOptions.lastElementName);
}

// Built from the toggle states at every call, since no separate selection is stored. The set makes
// the result sorted and free of duplicates; IsNameSelected's binary search and the intersection in
// FillWithNames both depend on that order.
std::vector<std::string> SimpleFilledComponent::GetSelectedNames() const
{
    std::set<std::string> names;
    for (const auto& b : mItemButtons)
        if (b->GetToggleState()) {
            const std::string t = b->GetText();
            if (!IsSpecialName(t))
                names.insert(t);
        }
    return {names.begin(), names.end()};
}

// Runs over all buttons, including hidden ones kept from a longer list, and keeps special names. A
// caller that wants only the items in use cuts the result to mItemCount, as CommitAddedName does.
std::vector<std::string> SimpleFilledComponent::GetAllNames() const
{
    std::vector<std::string> names;
    for (const auto& b : mItemButtons)
        names.push_back(b->GetText());
    return names;
}

// Accepts whatever name it is given. While this answer holds, UpdateItem dims, disables or hides
// no item for failing to match.
bool SimpleFilledComponent::IsNameMatching(const std::string&) const
{
    return true;
}

// Special names are never in the selected list, so this is false for them, and UpdateItem
// therefore unticks the item for adding an entry.
bool SimpleFilledComponent::IsNameSelected(const std::string& name) const
{
    const std::vector<std::string> selected = GetSelectedNames();
    return std::binary_search(selected.begin(), selected.end(), name);
}

// A name that no button carries counts as not disabled.
bool SimpleFilledComponent::IsNameDisabled(const std::string& name) const
{
    const EditableButton* b = FindItem(name);
    return b != nullptr && !b->isEnabled();
}

// Null beyond the last button, which lets callers pass an unchecked index. An index between
// mItemCount and the button count gives a hidden button kept for reuse.
EditableButton* SimpleFilledComponent::GetItemButton(size_t index) const
{
    return index < mItemButtons.size() ? mItemButtons[index].get() : nullptr;
}

// Returns the first button with the text, so for duplicate names the earlier item wins. Hidden
// spare buttons are searched too.
EditableButton* SimpleFilledComponent::FindItem(const std::string& name) const
{
    for (size_t i = 0; i < mItemButtons.size(); ++i)
        if (mItemButtons[i]->GetText() == name)
            return mItemButtons[i].get();
    return nullptr;
}

int SimpleFilledComponent::IndexOfButton(const juce::Component* c) const
{
    for (size_t i = 0; i < mItemButtons.size(); ++i)
        if (mItemButtons[i].get() == c)
            return static_cast<int>(i);
    return -1;
}

DeclarativeUI::SmartComponent* SimpleFilledComponent::GetSeparator(size_t row) const
{
    return row < mSeparators.size() ? mSeparators[row].get() : nullptr;
}

juce::Component* SimpleFilledComponent::GetItemTitle(size_t index) const
{
    const auto it = mTitles.find(index);
    return it == mTitles.end() ? nullptr : it->second.get();
}

// Looks at each item's own visible flag, not at whether it shows on screen: the names are still
// reported while a parent of the list is hidden.
std::set<std::string> SimpleFilledComponent::GetVisibleNames() const
{
    std::set<std::string> names;
    for (size_t i = 0; i < mItemCount && i < mItemButtons.size(); ++i)
        if (mItemButtons[i]->isVisible()) {
            const std::string t = mItemButtons[i]->GetText();
            if (!IsSpecialName(t))
                names.insert(t);
        }
    return names;
}

int SimpleFilledComponent::VisibleItemCount() const
{
    int n = 0;
    for (size_t i = 0; i < mItemCount && i < mItemButtons.size(); ++i)
        n += mItemButtons[i]->isVisible() ? 1 : 0;
    return n;
}

int SimpleFilledComponent::LastVisibleIndex() const
{
    // The index is tested and then lowered in the loop condition, so an unsigned counter can reach
    // item 0 without wrapping, and an empty list skips the loop.
    for (size_t i = std::min(mItemCount, mItemButtons.size()); i-- > 0;)
        if (mItemButtons[i]->isVisible())
            return static_cast<int>(i);
    return -1;
}

bool SimpleFilledComponent::IsLastElementItem(const juce::Component* c) const
{
    // The extra item is recognised by its place, the last one in use, and not by its text. The
    // count is checked first because mItemCount - 1 would wrap on an empty list.
    return mOptions.lastElement && mItemCount > 0 && c == GetItemButton(mItemCount - 1);
}

// ------------------------------------------------------------------ filling

void SimpleFilledComponent::FillWithNames(const std::vector<std::string>& names, bool trackChanges, bool clearChanges)
{
    // The extra last item is appended here, so callers pass only the real names. Passing it in as
    // well would show it twice.
    std::vector<std::string> all = names;
    if (mOptions.lastElement)
        all.push_back(mOptions.lastElementName);
    // The count comes first: it creates the buttons that SetItemText needs, and it sets
    // mItemCount, from which UpdateItem decides whether an item is in use.
    SetItemCount(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        SetItemText(i, all[i]);
    UpdateListenersColour();
    UpdateChildrenBounds();
    mTrackChanges = trackChanges;
    if (clearChanges)
        mPendingChanges.clear();
    std::vector<std::string> selected = GetSelectedNames();
    const std::set<std::string> visible = GetVisibleNames();
    std::vector<std::string> both;
    std::set_intersection(selected.begin(), selected.end(), visible.begin(), visible.end(), std::back_inserter(both));
    // Reports only names that are both selected and visible. With Bass and Pad selected but Pad
    // hidden, the signal carries "Bass". Both inputs are sorted, which set_intersection requires.
    mComponentChanged(Join(both));
    // A zoomable view around the list fits itself to the new items.
    auto* zoomable = dynamic_cast<ZoomableComponent*>(findParentComponentOfClass<DeclarativeUI::SmartComponent>());
    if (zoomable != nullptr && zoomable->isVisible() && zoomable->getParentComponent() != nullptr &&
        zoomable->getParentComponent()->isShowing())
        zoomable->AdaptToChildren();
}

// A different overload from the one above: the integer in the middle is only tested against 0 and
// serves as the switch for tracking changes. The type of the second argument, bool or int32_t,
// decides which of the two is called.
void SimpleFilledComponent::FillWithNames(const std::vector<std::string>& names, int32_t row, bool reset)
{
    FillWithNames(names, row != 0, reset);
}

// Buttons are created when the count exceeds all earlier ones and are never destroyed here; a
// shorter list hides the surplus. The signals at the end are sent at each call, even when the
// count has not changed.
void SimpleFilledComponent::SetItemCount(size_t count)
{
    const size_t before = mItemButtons.size();
    const int n = mOptions.elemByRow;
    for (size_t b = before; b < count; ++b) {
        auto button = std::make_unique<EditableButton>(GetComponentName() + " filters button " + std::to_string(b),
                                                       false);
        SetUpItemButton(*button);
        button->setVisible(true);
        // addAndMakeVisible does not take ownership, so the unique_ptr moved into mItemButtons is
        // what keeps the button alive.
        addAndMakeVisible(button.get());
        mItemButtons.push_back(std::move(button));
    }
    if (mOptions.separator && n > 0) {
        // One separator per full row. With 3 per row, going from 0 to 7 items makes separators 0
        // and 1. Six items make two as well, but PlaceSeparators leaves the second hidden, as no
        // item follows it.
        for (size_t row = before / static_cast<size_t>(n); row < count / static_cast<size_t>(n); ++row) {
            if (row < mSeparators.size())
                continue;
            auto sep = std::make_unique<SmartComponent>(GetComponentName() + " filters button " + std::to_string(row));
            sep->setSize(getWidth(), std::max(1, static_cast<int>(2.0f * mScale)));
            if (IsSet(mOptions.separatorColour))
                sep->SetBackgroundColour(juce::Colour(mOptions.separatorColour));
            sep->setInterceptsMouseClicks(false, false);
            // Added hidden; PlaceSeparators shows it once it has a row to stand above.
            addChildComponent(sep.get());
            mSeparators.push_back(std::move(sep));
        }
    }
    if (mItemCount < count) {
        // Buttons left hidden by an earlier, shorter list are shown again; the new ones in this
        // range are visible already.
        for (size_t i = mItemCount; i < std::min(count, mItemButtons.size()); ++i)
            mItemButtons[i]->setVisible(true);
    } else {
        for (size_t i = count; i < std::min(mItemButtons.size(), mItemCount); ++i) {
            EditableButton& b = *mItemButtons[i];
            // Tab mode: the focus moves on before the focused items go.
            if (!mArrowKeysNavigation && count == 0 && b.hasKeyboardFocus(true))
                moveKeyboardFocusToSibling(true);
            b.setVisible(false);
            for (juce::Component* child : b.getChildren())
                child->setVisible(false);
            if (auto t = mTitles.find(i); t != mTitles.end())
                t->second->setVisible(false);
        }
    }
    mItemCount = count;
    if (mItemButtons.size() > before)
        JoinAccessibilityLayer();
    mIsEmpty(count == 0 ? 1 : 0);
    // With 4 per row, 4 items send 1 to both signals and 5 items send 0. Both sides are widened to
    // a signed type, so that a negative elem-by-row compares as negative.
    const bool fits = static_cast<long long>(count) <= static_cast<long long>(n);
    mDisableNext(fits ? 1 : 0);
    mHideSeeAll(fits ? 1 : 0);
}

// The suffix is stored as well as applied, because SetItemText adds it again whenever an item is
// renamed. The visible text does not change.
void SimpleFilledComponent::SetItemAccessibilitySuffix(const std::string& suffix)
{
    mItemAccessibilitySuffix = suffix;
    for (size_t i = 0; i < std::min(mItemCount, mItemButtons.size()); ++i) {
        EditableButton& b = *mItemButtons[i];
        b.SetAccessibilityTexts(b.GetText() + mItemAccessibilitySuffix, {}, {}, false);
    }
}

// Switches between two ways to reach the items: as separate Tab stops, or through the list and its
// arrow keys. The accessibility handler is dropped because createAccessibilityHandler chooses its
// kind by this mode.
void SimpleFilledComponent::SetArrowKeysNavigation(bool on)
{
    if (on == mArrowKeysNavigation)
        return;
    mArrowKeysNavigation = on;
    invalidateAccessibilityHandler();
    if (!on) {
        JoinAccessibilityLayer();
        return;
    }
    auto* layer = dynamic_cast<DeclarativeUI::AccessibilityLayer*>(GetAccessibilityLayer());
    for (auto& button : mItemButtons) {
        if (layer != nullptr)
            layer->RemoveComponent(button.get());
        // An item that holds the focus keeps its right to it for now; onSmartComponentFocusLost
        // withdraws that when the focus leaves.
        if (!button->hasKeyboardFocus(true))
            button->setWantsKeyboardFocus(false);
    }
}

// Places the items right after the list in the layer, in item order. With a layer of A, list, b0,
// Z and items b0 and b1, b0 is found at 2, so b1 goes in at 3, before Z. Items already present are
// not moved, so it can run after each growth.
void SimpleFilledComponent::JoinAccessibilityLayer()
{
    auto* layer = dynamic_cast<DeclarativeUI::AccessibilityLayer*>(GetAccessibilityLayer());
    if (layer == nullptr || mArrowKeysNavigation)
        return;
    const auto indexOf = [layer](const juce::Component* c) {
        const auto& members = layer->GetComponents();
        const auto it = std::find(members.begin(), members.end(), c);
        return it == members.end() ? -1 : static_cast<int32_t>(it - members.begin());
    };
    int32_t position = indexOf(this);
    // A list that is not in the layer gives no place to start from, so its items stay out too.
    if (position < 0)
        return;
    ++position;
    for (auto& button : mItemButtons) {
        if (const int32_t at = indexOf(button.get()); at >= 0) {
            position = at + 1;
            continue;
        }
        // The position advances only when the layer took the button; otherwise the next item would
        // be placed one too far.
        if (layer->AddComponent(button.get(), position))
            ++position;
    }
}

// Renames a button that may have served another name before, so what depended on the old name is
// set again. UpdateItem comes last because it reads the name back from the button. An index beyond
// the buttons throws.
void SimpleFilledComponent::SetItemText(size_t index, const std::string& name)
{
    if (index >= mItemButtons.size())
        throw std::out_of_range(kIndexError);
    EditableButton& b = *mItemButtons[index];
    b.SetText(name);
    b.SetAccessibilityTexts(name + mItemAccessibilitySuffix, {}, {}, false);
    // Only the item for adding an entry can be typed into; a button reused for an ordinary name
    // loses that ability here.
    b.SetEditable(name == kAddElementName);
    // The room a delete cross took is given back; the layout takes it again.
    EndTextAreaBefore(b, 0.0f);
    b.GetTextDrawable().SetJustification(GetTextDrawable().GetJustification());
    b.UpdateTextLayout();
    UpdateItem(index);
}

// Runs once for each button, when SetItemCount creates it. Later changes to the list's font or
// drawables do not reach existing buttons through this method.
void SimpleFilledComponent::SetUpItemButton(EditableButton& button)
{
    // An item is drawn at the editor's scale, as the list that sizes it.
    button.SetRenderContext(GetRenderContext());
    const int h = static_cast<int>(static_cast<float>(mOptions.itemHeight) * mScale);
    button.setSize(h, h);
    // The items write in the list's font at the list's text size.
    button.SetFont(GetTextDrawable().GetFont(), false);
    {
        // Kept in unscaled units, whatever scale each of the two answers.
        const TextDrawable& own = GetTextDrawable();
        TextDrawable& item = button.GetTextDrawable();
        // The list's size is divided by its own scale and multiplied by the item's. A list text of
        // 28 at scale 2 gives an item at scale 1 a size of 14.
        item.SetScaledFontSize(own.GetScaledFontSize() / own.GetScale() * item.GetScale());
    }
    if (mOptions.icon) {
        // An explicit icon box is given in pixels of the item as first made
        // (a square of the item height); the button keeps it as fractions.
        Button::IconAttributes icon = *mOptions.icon;
        if (!icon.automaticLayout && h > 0) {
            const float side = static_cast<float>(h);
            icon.x /= side;
            icon.y /= side;
            // A width of 0 means "up to the right edge". This relies on x being a fraction
            // already: in a 40 pixel square, x = 10 becomes 0.25 and an unset width becomes 0.75,
            // while a width of 20 becomes 0.5. The height works the same way.
            icon.w = icon.w == 0.0f ? 1.0f - icon.x : icon.w / side;
            icon.h = icon.h == 0.0f ? 1.0f - icon.y : icon.h / side;
        }
        button.SetIcon(icon);
    }
    if (mOptions.previewPanel)
        button.SetToggleMode(false);
    Button::ToggleAttributes images;
    images.imgOn = mOptions.imgOn;
    // A state without a hover picture keeps its normal picture under the mouse instead of losing
    // it.
    images.imgHoverOn = mOptions.imgOnHover.empty() ? mOptions.imgOn : mOptions.imgOnHover;
    images.imgOff = mOptions.imgOff;
    images.imgHoverOff = mOptions.imgOffHover.empty() ? mOptions.imgOff : mOptions.imgOffHover;
    images.imgDisable = mOptions.imgDisable;
    images.toggleMode = !mOptions.previewPanel;
    // Toggle pictures are applied only when a base picture is named; a hover picture alone is not
    // enough.
    if (!images.imgOn.empty() || !images.imgOff.empty() || !images.imgDisable.empty())
        button.SetToggleAttributes(images);
    ApplyItemColours(button);
    button.SetInputRestrictions(mMaxInputLength, mAllowedCharacters);
    button.SetMaxDisplayChars(mOptions.nbCharBeforeEllipsize);
    button.GetTextDrawable().SetJustification(GetTextDrawable().GetJustification());
    // Runs after ApplyItemColours because it may replace the active border colour set there,
    // falling back to the active text colour. The hover border is derived from it only when the
    // XML gives none.
    if (GetBorderEnabled() && BorderThickness() >= 0.1f) {
        button.SetBorderEnabled(true);
        const uint32_t active = IsSet(mOptions.borderColourActive) ? mOptions.borderColourActive
                                                                   : mOptions.textColourActive;
        if (IsSet(active)) {
            button.SetBorderColorActive(active);
            if (!IsSet(mOptions.borderHoverColour))
                SetHoverBorderColour(button, WithHighlightAlpha(active, mOptions.highlightAlpha));
        }
    }
    for (const auto& d : mItemDrawables)
        if (d)
            button.AddExtraDrawable(CopyDrawable(d.get()));
    button.UpdateChildrenBounds();
}

// Applies only the colours that were set and leaves the others as the button has them. It also
// adds the list as the button's listener, so calling it is what makes an item's clicks arrive
// here.
void SimpleFilledComponent::ApplyItemColours(EditableButton& button)
{
    const juce::Colour text = GetTextDrawable().GetTextColour();
    button.SetTextColorInactive(text.getARGB());
    button.GetTextDrawable().SetTextColour(text);
    if (IsSet(mOptions.textColourActive))
        button.SetTextColorActive(mOptions.textColourActive);
    if (IsSet(mOptions.textColourHover))
        button.SetTextColorHover(mOptions.textColourHover);
    if (IsSet(mOptions.itemBgColour))
        button.SetBackgroundColorInactive(mOptions.itemBgColour);
    // A selected item shows its active colour, however it was selected.
    if (IsSet(mOptions.itemActiveColour))
        button.SetColour(mOptions.itemActiveColour);
    if (IsSet(mOptions.itemHoverColour))
        button.SetBackgroundColorHover(mOptions.itemHoverColour);
    if (IsSet(mOptions.hoverActiveColour))
        button.SetAttribute("hover-active-color", AttributeValue(juce::Colour(mOptions.hoverActiveColour)));
    // Framed as the list is, in every state that has no colour of its own.
    button.SetBorderColorInactive(GetBorder().GetColour().getARGB());
    if (IsSet(mOptions.borderColourActive))
        button.SetBorderColorActive(mOptions.borderColourActive);
    if (IsSet(mOptions.borderHoverColour))
        SetHoverBorderColour(button, mOptions.borderHoverColour);
    // The look of an item while the list is disabled (a factory preset's
    // characteristics shown, not edited): the wash over it, its background
    // and its border.
    ADrawable& disabled = button.GetDisabledDrawable();
    if (IsSet(mOptions.itemDisableColour))
        button.SetDisableColour(mOptions.itemDisableColour);
    if (IsSet(mOptions.itemBgDisableColour))
        disabled.SetBackgroundColour(juce::Colour(mOptions.itemBgDisableColour));
    if (IsSet(mOptions.itemBorderDisableColour))
        disabled.SetBorderColour(juce::Colour(mOptions.itemBorderDisableColour));
    const float rootScale = GetScaleFactor();
    button.SetScaledCornerSize(static_cast<float>(mOptions.itemCornerSize) * rootScale);
    button.SetRoundedCorners(GetRoundedCorners());
    if (mOptions.itemBorderThickness > 0)
        button.GetBorder().SetScaledThickness(static_cast<float>(mOptions.itemBorderThickness) * rootScale);
    button.AddListener(this);
}

// Brings one item, and its outside title, in line with its name, its selection and the
// not-matching mode. It does not lay out the list: a caller that changes which items are visible
// runs UpdateLayout afterwards. The selection is worked out again for each call.
void SimpleFilledComponent::UpdateItem(size_t index)
{
    if (index >= mItemButtons.size())
        throw std::out_of_range(kIndexError);
    mUpdatingItem = true;
    EditableButton& b = *mItemButtons[index];
    const std::string name = b.GetText();
    // Read before any toggle state changes below, because the answer itself comes from the
    // buttons' toggle states.
    const bool selected = IsNameSelected(name);
    const bool matching = IsNameMatching(name);
    const bool inUse = index < mItemCount;
    const juce::Colour text = GetTextDrawable().GetTextColour();
    switch (mOptions.notMatching) {
    // Here an item that does not match looks like any other, and its enabled state is left
    // untouched.
    case kShowNotMatching:
        b.setVisible(inUse);
        b.SetToggleState(selected);
        break;
    case kObscureNotMatching:
        b.setVisible(inUse);
        // An item that neither matches nor is selected gets its text at alpha 102, which is 40
        // percent of 255. A selected one stays bright and enabled, so that it can still be
        // unticked.
        b.SetTextColorInactive((!matching && !selected ? text.withAlpha(static_cast<uint8_t>(102)) : text).getARGB());
        b.SetToggleState(selected);
        b.setEnabled(matching || selected);
        break;
    default:
        b.setVisible(inUse && matching);
        // In the hiding mode a hidden item also loses its tick, and so drops out of
        // GetSelectedNames.
        b.SetToggleState(selected && matching);
        if (!matching)
            b.setEnabled(false);
        else
            b.setEnabled(true);
        break;
    }
    // The colour is written as the inactive background. In the obscuring mode it is the active
    // colour for a selected item; kNoColour leaves the former background in place.
    const juce::Colour background = GetItemBackgroundColour(index, selected);
    if (background.getARGB() != kNoColour)
        b.SetBackgroundColorInactive(background.getARGB());
    if (mOptions.notMatching != kShowNotMatching && inUse) {
        // The selected-only view goes by the tick just set above, so it must follow the switch. It
        // has no effect in the mode that shows every item.
        if (mShowSelectedOnly && !b.GetToggleState())
            b.setVisible(false);
        else if (mOptions.notMatching == kObscureNotMatching)
            b.setVisible(true);
    }
    if (mOptions.elementResize && mElementBounds.size() == 4) {
        const auto& e = mElementBounds;
        b.setBounds(b.getX() + static_cast<int>(static_cast<float>(e[0]) * mScale),
                    b.getY() + static_cast<int>(static_cast<float>(e[1]) * mScale),
                    static_cast<int>(static_cast<float>(e[2]) * mScale),
                    static_cast<int>(static_cast<float>(e[3]) * mScale));
    }
    if (mOptions.elementResize) {
        // Re-bounded items show their picture (or the folder's default one).
        if (const std::string image = GetItemImagePath(name, false, true); !image.empty()) {
            b.SetImage("bg-image", image, true);
        } else {
            b.RemoveImage("bg-image");
            b.RemoveImage("bg-image-hover");
        }
    }
    if (mOptions.displayTitleOutOfElement && inUse) {
        // The map creates an empty entry on first use, and the reference lets the code below fill
        // or replace it. The casts then give null both for a new entry and for a title of the
        // other kind, and in either case a fresh one is made.
        auto& title = mTitles[index];
        const juce::Font font = GetTextDrawable().GetFont().withHeight(GetTextDrawable().GetFont().getHeight() *
                                                                    mOptions.titleFontSizeRatio);
        if (mOptions.isTitleButton) {
            auto* tb = dynamic_cast<Button*>(title.get());
            if (tb == nullptr) {
                // The name must begin with the list's name and " title ", since that prefix is how
                // HandleItemClick recognises a click on a title.
                auto created = std::make_unique<Button>(GetComponentName() + " title " + name, true);
                created->GetTextDrawable().SetJustification(mOptions.titleJustification);
                created->SetFont(font, false);
                // Framed as the list is; selected, in the list's selected
                // border colour, which the hover look shows at alpha 153.
                if (IsSet(mOptions.borderColourActive)) {
                    created->SetBorderColorActive(mOptions.borderColourActive);
                    created->SetAttribute("border-hover-color",
                                          AttributeValue(juce::Colour((mOptions.borderColourActive & 0x00FFFFFFu) |
                                                                      (153u << 24))));
                }
                created->GetBorder().SetScaledThickness(BorderThickness());
                created->AddListener(this);
                tb = created.get();
                title = std::move(created);
                addAndMakeVisible(tb);
            }
            tb->setName(GetComponentName() + " title " + name);
            tb->SetText(name);
            // Written as a label title is: in the selected colour while on.
            tb->SetTextColorInactive(text.getARGB());
            tb->SetTextColorActive(IsSet(mOptions.textColourActive) ? mOptions.textColourActive : text.getARGB());
            // The title follows the item's tick here; the other direction, from a clicked title to
            // its item, is handled in HandleItemClick.
            tb->SetToggleState(b.GetToggleState());
        } else {
            auto* label = dynamic_cast<juce::Label*>(title.get());
            if (label == nullptr) {
                auto created = std::make_unique<juce::Label>();
                // A label title does not take part in clicks; they go to what lies beneath it.
                created->setInterceptsMouseClicks(false, false);
                created->setFont(font);
                created->setJustificationType(juce::Justification(mOptions.titleJustification));
                label = created.get();
                title = std::move(created);
                addAndMakeVisible(label);
            }
            label->setName(GetComponentName() + " title " + name);
            label->setText(name, juce::dontSendNotification);
            label->setColour(juce::Label::textColourId,
                             selected && IsSet(mOptions.textColourActive) ? juce::Colour(mOptions.textColourActive)
                                                                          : text);
        }
        // Done after the item's final visibility and enabled state are known, so the title never
        // outlasts a hidden item.
        title->setEnabled(b.isEnabled());
        title->setVisible(matching && b.isVisible());
    }
    UpdateItemExtras(b, name, selected, matching);
    b.repaint();
    mUpdatingItem = false;
    // With Tab between the items each one has to accept the focus. In arrow-key mode an item gets
    // that right only when the focus is moved to it.
    if (!mArrowKeysNavigation)
        b.setWantsKeyboardFocus(true);
}

// A negative index is turned into the button count, which is just out of range, so both kinds of
// bad index end in the same log entry instead of an exception.
void SimpleFilledComponent::UpdateItem(int32_t index)
{
    // A category may ask for an index the list no longer has.
    try {
        UpdateItem(static_cast<size_t>(index < 0 ? mItemButtons.size() : static_cast<size_t>(index)));
    } catch (const std::out_of_range& e) {
        CLog::Log("gui", kLogWarning, "[SimpleFilledComponent] ", GetComponentName(), ": item ", index, ": ",
                  e.what());
    }
}

// Only the obscuring mode separates selected from unselected here; in the others the selected look
// is left to the button's own active colour.
juce::Colour SimpleFilledComponent::GetItemBackgroundColour(size_t, bool selected) const
{
    if (mOptions.notMatching == kObscureNotMatching)
        return juce::Colour(selected ? mOptions.itemActiveColour : mOptions.itemBgColour);
    return juce::Colour(mOptions.itemBgColour);
}

float SimpleFilledComponent::ItemBorderThickness() const
{
    if (!GetBorderEnabled())
        return 0.0f;
    const float thickness = BorderThickness();
    // A very thin border is raised to the 0.1 minimum, so 0.05 becomes 0.1, while 0 stays 0.
    return thickness > 0.0f && thickness < 0.1f ? 0.1f : thickness;
}

std::string SimpleFilledComponent::GetImageFolder() const
{
    if (mOptions.imagePath.empty())
        return {};
    // The resources folders are kept with the base tools' separators.
    return Platform::ToNativePath(KorvaneImageManager::GetInstance().ResolveImagePath(mOptions.imagePath));
}

// Detaches the list without deleting it; whoever owns it still does.
void SimpleFilledComponent::RemoveFromParent()
{
    if (juce::Component* parent = getParentComponent())
        parent->removeChildComponent(this);
}

// Looks for a picture named after the item and, if allowed, for a default one. With the folder
// "icons/", the type png and the name Bass it tries "icons/Bass.png", then "icons/default.png";
// the hover form looks in "icons/hover/". The folder must end with its separator, as the parts are
// simply joined.
std::string SimpleFilledComponent::GetItemImagePath(const std::string& name, bool hover, bool useDefault)
{
    const std::string key = hover ? name + "_hover" : name;
    if (auto it = mImagePathCache.find(key); it != mImagePathCache.end())
        return it->second;
    if (mOptions.imagePath.empty())
        return {};
    // The folder may be relative to the resources folders: the image
    // manager finds the file as it will when the item binds it.
    const auto loads = [](const std::string& file) {
        std::string key;
        return KorvaneImageManager::GetInstance().LoadImage(file, key, false, false);
    };
    const std::string folder = mOptions.imagePath + (hover ? "hover/" : "");
    std::string path = folder + name + "." + mOptions.imageType;
    if (!loads(path)) {
        path = useDefault ? folder + "default." + mOptions.imageType : std::string();
        if (!path.empty() && !loads(path))
            path.clear();
    }
    // Only paths that loaded are remembered. A picture that was not found is looked for again at
    // the next call.
    if (!path.empty())
        mImagePathCache[key] = path;
    return path;
}

// Called by both layouts straight after an item gets its cell. The element box is an offset from
// that cell, so this must run once for each placing; a second run would shift the item again.
void SimpleFilledComponent::PlaceItemExtras(size_t index)
{
    EditableButton* b = GetItemButton(index);
    if (b == nullptr)
        return;
    const float s = mScale;
    if (mOptions.elementResize && mElementBounds.size() == 4) {
        const auto& e = mElementBounds;
        // At scale 2 an item whose cell starts at (100, 0), with the box 5,5,60,40, ends at (110,
        // 10) with size 120 by 80.
        b->setBounds(static_cast<int>(static_cast<float>(e[0]) * s + static_cast<float>(b->getX())),
                     static_cast<int>(static_cast<float>(e[1]) * s + static_cast<float>(b->getY())),
                     static_cast<int>(static_cast<float>(e[2]) * s), static_cast<int>(static_cast<float>(e[3]) * s));
        // Re-bounded items are tiles: fully rounded, framed like the list.
        b->SetScaledCornerSize(200.0f * GetScaleFactor());
        b->GetBorder().SetScaledThickness(ItemBorderThickness());
        b->SetRoundedCorners(GetRoundedCorners());
    }
    juce::Component* title = GetItemTitle(index);
    if (!mOptions.displayTitleOutOfElement || title == nullptr)
        return;
    // Without a box of four integers the title lies over its item.
    if (mTitleBounds.size() != 4) {
        title->setBounds(b->getBounds());
        return;
    }
    const auto& t = mTitleBounds;
    int w = static_cast<int>(static_cast<float>(t[2]) * s);
    // A title button is as wide as its text plus 20 pixels, and the width in title-bounds is not
    // used. A label keeps the declared width.
    if (mOptions.isTitleButton)
        w = static_cast<int>(std::ceil(GetTextDrawable().GetFont().getStringWidthFloat(b->GetText()))) + 20;
    // The title is placed from the item's position after the element box has moved it.
    title->setBounds(static_cast<int>(static_cast<float>(t[0]) * s) + b->getX(),
                     static_cast<int>(static_cast<float>(t[1]) * s) + b->getY(), w,
                     static_cast<int>(static_cast<float>(t[3]) * s));
}

// Does nothing here. UpdateItem calls it near its end, when the item's state and title are
// settled.
void SimpleFilledComponent::UpdateItemExtras(EditableButton&, const std::string&, bool, bool) {}

// ---------------------------------------------------------------- layout

void SimpleFilledComponent::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // Before initialisation there is nothing to lay out yet, and while UpdateLayout runs, a resize
    // that leads back here must not start a second pass.
    if (!mInitialised || mInLayout)
        return;
    // The scale is read anew on each pass and kept, as the layout methods and the item set-up all
    // use mScale.
    mScale = GetScaleFactor();
    const int h = static_cast<int>(static_cast<float>(mOptions.itemHeight) * mScale);
    for (auto& b : mItemButtons) {
        // Each item starts as a square. LayoutFlow uses this width as the minimum for the item
        // that adds an entry.
        b->setSize(h, h);
        b->UpdateTextLayout();
    }
    UpdateLayout();
    // Comes after the layout because separators are placed from the items' final positions.
    PlaceSeparators();
}

// Places the items, then sets the list's height from the rows they took. Rows are fixed when
// elem-by-row is above 0, and otherwise flow by text width.
void SimpleFilledComponent::UpdateLayout()
{
    if (mInLayout)
        return;
    mInLayout = true;
    if (mOptions.adaptToChildrenWidth) {
        mRowCount = 1;
        // With adapt-to-children-width LayoutFlow returns the width it used, not a row count, and
        // everything stays on one row.
        const int width = std::max(0, LayoutFlow());
        const int height = std::max(0, static_cast<int>(static_cast<float>(mOptions.itemHeight) * mScale));
        PlaceInParent(width, height);
        setBounds(getX(), getY(), width, height);
    } else {
        mRowCount = static_cast<size_t>(std::max(0, mOptions.elemByRow > 0 ? LayoutGrid(mOptions.elemByRow)
                                                                         : LayoutFlow()));
        // Three rows of height 20 with padding 4 give a pad of 4 * 4 = 16 and, at scale 1, a
        // height of 3 * 21 + 16 = 79. With bottom padding the pad becomes 2 * 16 + 10 = 42 and the
        // height 105. Without rows the list keeps a height of one scaled pixel.
        int pad = (static_cast<int>(mRowCount) + 1) * mOptions.padding;
        if (mOptions.bottomPadding)
            pad = 2 * pad + mOptions.itemHeight / 2;
        const int height =
            mRowCount > 0
                ? static_cast<int>((static_cast<float>(mRowCount) * static_cast<float>(mOptions.itemHeight + 1) +
                                    static_cast<float>(pad)) *
                                   mScale)
                : static_cast<int>(mScale);
        PlaceInParent(getWidth(), height);
        setSize(getWidth(), height);
    }
    // Sent while mInLayout is still set, so a listener that asks for another layout from within
    // the signal gets none.
    mReorganized();
    mInLayout = false;
}

void SimpleFilledComponent::PlaceInParent(int width, int height)
{
    // Told before the list takes the size: a parent that lays its children
    // out again when one of them resizes (a flex box) places it at that size.
    // Only what the layout changes is stored: the place and the width the
    // parent keeps otherwise are the declared ones, from which the pack
    // tiles of the store measure their scale.
    auto* parent = findParentComponentOfClass<DeclarativeUI::SmartComponent>();
    // Without a declarative parent no one else needs telling; the caller sets the size itself.
    if (parent == nullptr)
        return;
    if (width == getWidth())
        parent->PlaceChildHeight(this, height);
    else
        parent->PlaceChild(this, getX(), getY(), width, height);
}

// Returns the number of rows placed. In a window the index range decides what is shown; otherwise
// hidden items are skipped and the following ones move up to fill their cells.
int SimpleFilledComponent::LayoutGrid(int perRow)
{
    const int n = std::max(1, perRow);
    float gap = std::max(static_cast<float>(mOptions.padding) * mScale, 1.0f);
    const float width = static_cast<float>(getWidth());
    // Cells are whole pixels, and what rounding leaves over goes into the gaps, so the last column
    // ends at the right edge. For width 300, 3 per row and a gap of 4, the cell is 97 and the gap
    // becomes (300 - 291) / 2 = 4.5, which puts the columns at 0, 101 and 203.
    const int cell = static_cast<int>((width - static_cast<float>(n - 1) * gap) / static_cast<float>(n));
    if (n > 1)
        gap = (width - static_cast<float>(n * cell)) / static_cast<float>(n - 1);
    const bool window = HasWindow();
    const size_t first = window ? static_cast<size_t>(std::max(0, mFirstVisibleIndex)) : 0;
    const size_t last = window ? std::min(mItemCount, first + static_cast<size_t>(mOptions.maxRows * n)) : mItemCount;
    const float h = static_cast<float>(mOptions.itemHeight) * mScale;
    const float corner = GetRoundedCorners() != 0 ? GetScaledCornerSize() : 0.0f;
    int placed = 0;
    int rows = 0;
    int lastPlaced = -1;
    for (size_t i = first; i < last && i < mItemButtons.size(); ++i) {
        EditableButton& b = *mItemButtons[i];
        // The visible flag is not consulted in a window, because there the flag is a result of the
        // previous layout and would keep items hidden after scrolling.
        if (!window && !b.isVisible())
            continue;
        const int column = placed % n;
        const int row = placed / n;
        if (column == 0) {
            if (window && rows >= mOptions.maxRows)
                break;
            ++rows;
        }
        int w = cell;
        if (mOptions.dynamicWidth) {
            const int textWidth = static_cast<int>(corner) +
                                  static_cast<int>(std::ceil(b.GetTextFont().getStringWidthFloat(b.GetText()))) + 10;
            // The item shrinks to its text but never grows beyond its cell, so the columns stay
            // aligned.
            w = std::min(cell, textWidth);
        }
        b.setBounds(static_cast<int>(static_cast<float>(cell + gap) * static_cast<float>(column)),
                    static_cast<int>(static_cast<float>(row) * h + static_cast<float>(row) * gap), w,
                    static_cast<int>(h));
        lastPlaced = static_cast<int>(i);
        PlaceItemExtras(i);
        ++placed;
    }
    // The last item placed takes this fixed width while it is ticked; 0 means that no such width
    // was set.
    if (lastPlaced >= 0 && mLastItemSelectedWidth != 0 && mItemButtons[static_cast<size_t>(lastPlaced)]->GetToggleState()) {
        EditableButton& b = *mItemButtons[static_cast<size_t>(lastPlaced)];
        b.setSize(mLastItemSelectedWidth, b.getHeight());
    }
    // Every item in use is shown or hidden by the window, as are the titles, which are separate
    // components. If nothing was placed, lastPlaced is -1 and all of them are hidden.
    if (window) {
        for (size_t i = 0; i < mItemCount && i < mItemButtons.size(); ++i) {
            const bool inWindow = i >= first && static_cast<int>(i) <= lastPlaced;
            mItemButtons[i]->setVisible(inWindow);
            for (juce::Component* child : mItemButtons[i]->getChildren())
                child->setVisible(inWindow && child->isVisible());
            if (juce::Component* t = GetItemTitle(i))
                t->setVisible(inWindow);
        }
    }
    return rows;
}

// Fills rows from the left with items as wide as their text and starts a new row when one is full.
// Returns the row count, or the total width when the list adapts to its items, so the caller has
// to know which it asked for.
int SimpleFilledComponent::LayoutFlow()
{
    const float gap = std::max(static_cast<float>(mOptions.padding) * mScale, 1.0f);
    const float h = static_cast<float>(mOptions.itemHeight) * mScale;
    const float rootScale = GetScaleFactor();
    const float corner = rootScale * static_cast<float>(mOptions.itemCornerSize);
    const float border = rootScale * static_cast<float>(mOptions.itemBorderThickness);
    const bool rounded = GetRoundedCorners() != 0;
    int x = 0;
    int row = 0;
    bool rowHasItem = false;
    for (size_t i = 0; i < mItemCount && i < mItemButtons.size(); ++i) {
        EditableButton& b = *mItemButtons[i];
        b.setSize(b.getWidth(), static_cast<int>(h));
        const std::string text = b.GetText();
        // An item without text is hidden and takes no room.
        if (text.empty()) {
            b.setVisible(false);
            continue;
        }
        // Undoes the hiding an earlier pass may have done for an empty text. In the hiding mode
        // visibility belongs to UpdateItem and is left alone.
        if (mOptions.notMatching != kHideNotMatching && !(mShowSelectedOnly && !b.GetToggleState()))
            b.setVisible(true);
        if (!b.isVisible())
            continue;
        // Measures the text the drawable holds, not the item's name, so the width fits what is
        // drawn.
        int w = (rounded ? static_cast<int>(corner) : 0) +
                static_cast<int>(std::ceil(b.GetTextFont().getStringWidthFloat(b.GetTextDrawable().GetText()))) + 10;
        if (text == kAddElementName)
            w = std::max(w, b.getWidth());
        if (mLastItemSelectedWidth != 0 && text == kAddElementName && b.GetToggleState())
            w = mLastItemSelectedWidth;
        // No item is narrower than twice its height. At height 20 a text 18 wide gives 28, raised
        // to 40; a cross adds 30 at scale 1, making 70, of which the text may use 46.
        w = std::max(w, 2 * b.getHeight());
        const bool lastElementItem = mOptions.lastElement && i + 1 == mItemCount;
        // A button reused for the extra last item loses the cross it had
        // as an ordinary item.
        if (mOptions.cross && lastElementItem)
            b.RemoveDeleteButton();
        if (mOptions.cross && !lastElementItem)
            w += static_cast<int>(30.0f * mScale);
        // The gap after the item counts as well: in a width of 100 with a gap of 4, two items of
        // 48 do not share a row, since 52 + 48 + 4 is 104. The first item never wraps, so one
        // wider than the list does not leave an empty row above it.
        if (static_cast<float>(x + w) + gap > static_cast<float>(getWidth()) && !mOptions.adaptToChildrenWidth &&
            rowHasItem) {
            ++row;
            x = 0;
        }
        b.setBounds(x, static_cast<int>((h + gap) * static_cast<float>(row)), w, static_cast<int>(h));
        // The name stands clear of the delete cross at the item's right: its
        // text area ends 24 pixels (scaled) before the item does.
        if (mOptions.cross && !lastElementItem)
            EndTextAreaBefore(b, 24.0f * mScale);
        b.SetScaledCornerSize(corner);
        if (border > 0.0f)
            b.GetBorder().SetScaledThickness(border);
        PlaceItemExtras(i);
        x += w + static_cast<int>(gap);
        rowHasItem = true;
    }
    // No item was placed, so the row count is 0 and not the 1 the last line would give.
    if (!rowHasItem && row == 0)
        return 0;
    // The gap behind the last item is not part of the width.
    if (mOptions.adaptToChildrenWidth)
        return std::max(0, x - static_cast<int>(gap));
    return row + 1;
}

// Separator i goes just above the first item of row i + 1. Only visible items are counted, as the
// grid closes up over hidden ones: with 3 per row, separator 1 uses the seventh visible item.
void SimpleFilledComponent::PlaceSeparators()
{
    if (!mOptions.separator || mOptions.elemByRow <= 0)
        return;
    std::vector<EditableButton*> visible;
    for (size_t i = 0; i < mItemCount && i < mItemButtons.size(); ++i)
        if (mItemButtons[i]->isVisible())
            visible.push_back(mItemButtons[i].get());
    // The element box has pushed the items down by this much, so it is taken off again to find the
    // top of the row.
    const int offset = mOptions.elementResize && mElementBounds.size() == 4
                           ? static_cast<int>(static_cast<float>(mElementBounds[1]) * mScale)
                           : 0;
    const int thickness = std::max(1, static_cast<int>(2.0f * mScale));
    for (size_t i = 0; i < mSeparators.size(); ++i) {
        const size_t at = (i + 1) * static_cast<size_t>(mOptions.elemByRow);
        if (at < visible.size()) {
            mSeparators[i]->setBounds(0, visible[at]->getY() - thickness - offset, getWidth(), thickness);
            mSeparators[i]->setVisible(true);
        } else {
            mSeparators[i]->setVisible(false);
        }
    }
}

// Takes over the declared drawables as patterns for the items. SetUpItemButton copies them when it
// makes a button, so this has to run before the list is filled; buttons made earlier get no
// copies.
void SimpleFilledComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Drawables declared inside the element are the items' own: the list no
    // longer draws them, every item draws a copy. In a grid each lives in one
    // cell: its declared place is taken in the cell's pixels (a line's ends
    // too), and an item of another size scales it.
    mItemDrawables = TakeExtraDrawables();
    const int perRow = mOptions.elemByRow;
    const float gaps = static_cast<float>(perRow - 1) * static_cast<float>(mOptions.padding) * mScale;
    const juce::Rectangle<float> cell{
        0.0f, 0.0f, perRow > 0 ? (static_cast<float>(getWidth()) - gaps) / static_cast<float>(perRow) : 0.0f,
        static_cast<float>(mOptions.itemHeight)};
    for (auto& d : mItemDrawables)
    {
        d->SetRootContext(GetRootContext());
        // A flowing list has no fixed cell, so the drawables keep the place they were declared
        // with.
        if (perRow <= 0)
            continue;
        const juce::Rectangle<float> place = d->GetLocalBounds();
        const juce::Rectangle<float> area = d->GetArea();
        auto* line = dynamic_cast<DrawableLine*>(d.get());
        std::array<float, 4> ends{};
        if (line != nullptr)
        {
            const auto f = line->GetLine();
            // The line's ends are fractions of its area. They are turned into pixels while the old
            // area still stands, because SetBounds replaces it, and are handed back once the new
            // bounds are set.
            ends = {f[0] * area.getWidth(), f[1] * area.getHeight(), f[2] * area.getWidth(), f[3] * area.getHeight()};
        }
        d->SetBounds(cell);
        d->SetLocalBounds(place);
        if (line != nullptr)
            line->SetLine(ends[0], ends[1], ends[2], ends[3]);
    }
}

// Runs once the other components exist, since it looks two popups up by name. The message popup is
// required, while the text-input popup may stay null.
void SimpleFilledComponent::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // A GUI without the message popup does not build; the text-input popup
    // is optional, and a component of that name of another kind is none.
    const std::string name = GetComponentName();
    if (mShared != nullptr) {
        mMessagePopup = mShared->GetRequiredComponentAs<MessagePopup>("MessagePopup", name, "");
        const auto it = mShared->mComponents.find("TextInputPopup");
        mTextInputPopup = it != mShared->mComponents.end() ? dynamic_cast<TextInputPopup*>(it->second) : nullptr;
    } else {
        mMessagePopup = DeclarativeUI::SShared::GetRequiredComponentAs<MessagePopup>("MessagePopup", name.c_str());
        mTextInputPopup = dynamic_cast<TextInputPopup*>(DeclarativeUI::SShared::Find("TextInputPopup"));
    }
    // In a windowed list the index is already 0 and stays there; the call is made for its signals,
    // which tell the scroll buttons their first state.
    ScrollRows(false);
    // From here on UpdateChildrenBounds really lays the list out.
    mInitialised = true;
    // The nearest enclosing viewport, used by ScrollToItem; it stays null when the list is not
    // inside one.
    mZoomable = findParentComponentOfClass<juce::Viewport>();
}

// Hides the component that holds the list, not the list itself, whose own visible flag does not
// change.
void SimpleFilledComponent::HideParent()
{
    if (juce::Component* parent = getParentComponent())
        parent->setVisible(false);
}

// ---------------------------------------------------------- scrolled window

void SimpleFilledComponent::ScrollRows(bool forward)
{
    if (mFirstVisibleIndex == -1 || mShowAll)
        return;
    const int n = std::max(1, mOptions.elemByRow);
    const int count = static_cast<int>(mItemCount);
    if (forward)
        mFirstVisibleIndex = std::min(mFirstVisibleIndex + n - 1, std::max(count - n, 0));
    else
        mFirstVisibleIndex = std::max(mFirstVisibleIndex - (n - 1), 0);
    mDisablePrevious(mFirstVisibleIndex == 0 ? 1 : 0);
    mDisableNext(mFirstVisibleIndex == count - n ? 1 : 0);
}

// ------------------------------------------------------------------ selection

void SimpleFilledComponent::SelectNames(const std::vector<std::string>& names, bool notify)
{
    const std::set<std::string> wanted(names.begin(), names.end());
    // The items' states are set, not pressed: an item the list unticks here
    // is no name the user finished typing.
    const bool updating = std::exchange(mUpdatingItem, true);
    for (auto& b : mItemButtons) {
        b->SetToggleState(wanted.count(b->GetText()) != 0);
        b->repaint();
    }
    mUpdatingItem = updating;
    if (notify)
        mSelectedNames(Join(GetSelectedNames()));
}

// Keeps one entry per name with its latest state: ticking Bass and then unticking it leaves the
// single entry (Bass, false), in its first place.
void SimpleFilledComponent::AddPendingChange(const std::string& name, bool selected)
{
    for (auto& change : mPendingChanges)
        if (change.first == name) {
            change.second = selected;
            return;
        }
    mPendingChanges.emplace_back(name, selected);
}

// Records and reports a change but does not tick anything; the button must carry its new state
// already, because SelectedNames is built from the toggle states. That signal is sent whatever
// notify says, which governs only AddOrRemoveNames.
void SimpleFilledComponent::SetNameSelected(bool selected, const std::string& name, bool, bool notify)
{
    if (name.empty() || name == kAddElementName)
        return;
    if (mTrackChanges)
        AddPendingChange(name, selected);
    if (notify)
        mAddOrRemoveNames(name, selected ? 1 : 0);
    mSelectedNames(Join(GetSelectedNames()));
}

// Sends its signals once for each name, not once for the whole list.
void SimpleFilledComponent::SetNamesSelected(const std::vector<std::string>& names, bool additive, bool notify)
{
    for (const std::string& name : names)
        SetNameSelected(true, name, additive, notify);
}

// Unticks silently, then refreshes the items in use, as their colours and titles depend on the
// selection.
void SimpleFilledComponent::ClearSelection(bool)
{
    SelectNames({}, false);
    for (size_t i = 0; i < mItemCount; ++i)
        UpdateItem(i);
}

// Called with the name typed into the adding item, which by then carries that name as its text.
// Bass, Pad and a typed Lead become Bass, Pad, Lead and a new adding item. If Pad is typed, the
// last entry is turned back into the adding item, and the existing Pad is ticked instead.
void SimpleFilledComponent::CommitAddedName(const std::string& name)
{
    std::vector<std::string> names = GetAllNames();
    // GetAllNames also returns the names of spare buttons, which must not come back into the list.
    names.resize(std::min(names.size(), mItemCount));
    if (EditableButton* b = FindItem(name))
        b->SetToggleState(true);
    if (names.empty() || names.back() != kAddElementName) {
        const bool duplicate = std::find(names.begin(), names.empty() ? names.end() : names.end() - 1, name) !=
                               (names.empty() ? names.end() : names.end() - 1);
        if (duplicate && !names.empty())
            names.back() = kAddElementName;
        else
            names.push_back(kAddElementName);
    }
    // The list is rebuilt before the signal goes out, so a listener finds it complete. Tracking is
    // switched off and pending changes are dropped by these arguments.
    FillWithNames(names, false, true);
    mAddOrRemoveNames(name, 1);
}

// UpdateItem hides or shows the items, and the layout that follows closes or reopens their places.
void SimpleFilledComponent::SetShowSelectedOnlyState(bool only)
{
    mShowSelectedOnly = only;
    for (size_t i = 0; i < mItemCount; ++i)
        UpdateItem(i);
    UpdateLayout();
    repaint();
}

// The restriction is stored too, so that buttons made later receive it in SetUpItemButton.
void SimpleFilledComponent::SetItemInputRestriction(const std::string& allowedCharacters)
{
    mMaxInputLength = 16;
    mAllowedCharacters = allowedCharacters;
    for (auto& b : mItemButtons)
        b->SetInputRestrictions(mMaxInputLength, mAllowedCharacters);
}

// Tells the listeners, such as a title, which colour to use: one for an empty selection, another
// as soon as something is selected. Each falls back to a text colour of the list when its own
// option is not set.
void SimpleFilledComponent::UpdateListenersColour()
{
    uint32_t colour = 0;
    if (GetSelectedNames().empty())
        colour = IsSet(mOptions.titleTextColour) ? mOptions.titleTextColour
                                                 : GetTextDrawable().GetTextColour().getARGB();
    else
        colour = IsSet(mOptions.titleTextSelectedColour) ? mOptions.titleTextSelectedColour
                                                         : mOptions.textColourActive;
    mUpdateListenersColor(Hex8(colour));
}

void SimpleFilledComponent::SetTextColourActive(const std::string& text)
{
    // std::stoul throws for a text that is no hexadecimal number: the
    // colours stay as they are.
    const unsigned long value = std::stoul(text, nullptr, 16);
    // Needed where unsigned long has 64 bits; with 32 bits std::stoul throws by itself. The text
    // is eight ARGB digits as Hex8 writes them: "FF8000" alone would read as 0x00FF8000, with
    // alpha 0.
    if (value > 0xFFFFFFFFul)
        throw std::out_of_range("SetTextColorActive: " + text);
    const auto colour = static_cast<uint32_t>(value);
    // The options change along with the buttons, so items made later take the new colour as well.
    mOptions.textColourActive = colour;
    mOptions.titleTextSelectedColour = colour;
    const bool border = GetBorderEnabled() && BorderThickness() >= 0.1f;
    for (auto& b : mItemButtons) {
        b->SetTextColorActive(colour);
        if (border) {
            const uint32_t active = IsSet(mOptions.borderColourActive) ? mOptions.borderColourActive : colour;
            b->SetBorderColorActive(active);
            SetHoverBorderColour(*b, WithHighlightAlpha(active, mOptions.highlightAlpha));
        }
    }
    UpdateListenersColour();
    repaint();
}

// -------------------------------------------------------------- highlight

void SimpleFilledComponent::HighlightItem(size_t index)
{
    if (index >= mItemButtons.size())
        return;
    // The highlighted item looks and reacts as under the mouse (its hover
    // image, a group's enter); the one before it as the mouse left it.
    EditableButton& b = *mItemButtons[index];
    b.SetHoverState(true);
    b.Invoke<void(int)>("SimulateMouseHover", 1);
    b.repaint();
    if (mHighlightValid && mHighlightedIndex != static_cast<int>(index))
        if (EditableButton* previous = GetItemButton(static_cast<size_t>(mHighlightedIndex))) {
            previous->SetHoverState(false);
            previous->Invoke<void(int)>("SimulateMouseHover", 0);
            previous->repaint();
        }
    mHighlightedIndex = static_cast<int>(index);
    mHighlightValid = true;
    ScrollToItem(index);
}

// A negative index means "none" and removes the highlight; the float is ignored.
void SimpleFilledComponent::HighlightItem(int32_t index, float)
{
    if (index < 0)
        ClearHighlight();
    else
        HighlightItem(static_cast<size_t>(index));
}

void SimpleFilledComponent::ClearHighlight()
{
    if (mHighlightValid)
        if (EditableButton* b = GetItemButton(static_cast<size_t>(mHighlightedIndex))) {
            b->SetHoverState(false);
            b->repaint();
        }
    // Only the flag is cleared. The old index stays in mHighlightedIndex and has no meaning until
    // the flag is set again.
    mHighlightValid = false;
}

// Scrolls by the least amount that brings the item into view. With a view 100 high at position 50,
// an item from 140 to 170 moves the view to 70, one starting at 30 moves it to 30, and one already
// inside moves nothing.
void SimpleFilledComponent::ScrollToItem(size_t index)
{
    auto* viewport = dynamic_cast<juce::Viewport*>(mZoomable.getComponent());
    EditableButton* b = GetItemButton(index);
    if (viewport == nullptr || b == nullptr || viewport->getViewedComponent() == nullptr)
        return;
    // The item's bounds are relative to the list, which may sit deeper inside the viewed
    // component, so they are converted first.
    const auto area = viewport->getViewedComponent()->getLocalArea(this, b->getBounds());
    const int top = viewport->getViewPositionY();
    const int bottom = top + viewport->getViewHeight();
    if (area.getY() < top)
        viewport->setViewPosition(viewport->getViewPositionX(), area.getY());
    else if (area.getBottom() > bottom)
        viewport->setViewPosition(viewport->getViewPositionX(), area.getBottom() - viewport->getViewHeight());
}

void SimpleFilledComponent::ScrollToItem(int32_t index)
{
    if (index >= 0)
        ScrollToItem(static_cast<size_t>(index));
}

// ------------------------------------------------------------------ clicks

void SimpleFilledComponent::HandleItemClick(DeclarativeUI::SmartComponent* component)
{
    if (IsLastElementItem(component)) {
        mLastAdditionalElementClicked();
        return;
    }
    std::string name;
    bool selected = false;
    if (auto* item = dynamic_cast<EditableButton*>(component); item != nullptr && IndexOfButton(item) >= 0) {
        name = item->GetText();
        selected = item->GetToggleState();
    } else if (auto* title = dynamic_cast<Button*>(component);
               title != nullptr && component->GetComponentName().find(GetComponentName() + " title ") == 0) {
        name = title->GetText();
        selected = title->GetToggleState();
        if (EditableButton* item = FindItem(name))
            item->SetToggleState(selected);
    } else {
        // Clicks from anything else the list listens to are ignored.
        return;
    }
    const bool additive = mCommandMultiSelectEnabled && mOptions.multipleSelectionUsingCommand &&
                          juce::ModifierKeys::currentModifiers.isCtrlDown();
    // The change is reported before the click signals, so a listener to ElementClicked already
    // finds the selection reported. For the adding item this call returns at once, and only the
    // click signals go out.
    SetNameSelected(selected, name, additive, true);
    mElementClicked();
    mElementClickedString(name);
}

void SimpleFilledComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    Guard("clicked", [&] { HandleItemClick(component); });
}

// Passed on with the list as the source, so its listeners need not know the item buttons.
void SimpleFilledComponent::onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e)
{
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentDoubleClicked(this, e); });
}

// Keeps the arrow keys' starting point right when the focus came by mouse or Tab. Components that
// are not items leave it unchanged.
void SimpleFilledComponent::onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component)
{
    const int index = IndexOfButton(component);
    if (index >= 0)
        mFocusedIndex = static_cast<size_t>(index);
}

// In arrow-key mode an item accepts the focus only while it has it, so that Tab does not stop at
// each item.
void SimpleFilledComponent::onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component)
{
    if (mArrowKeysNavigation && IndexOfButton(component) >= 0)
        component->setWantsKeyboardFocus(false);
}

// ---------------------------------------------------------------- keyboard

void SimpleFilledComponent::FocusList()
{
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

// Takes the first visible item from the front, or from the back when forward is false. If none is
// visible the focus stays where it is.
void SimpleFilledComponent::FocusFirstItem(bool forward)
{
    const size_t n = std::min(mItemCount, mItemButtons.size());
    for (size_t k = 0; k < n; ++k) {
        const size_t i = forward ? k : n - 1 - k;
        EditableButton& b = *mItemButtons[i];
        if (b.isVisible()) {
            // Has to precede the grab: in arrow-key mode items normally refuse the focus.
            b.setWantsKeyboardFocus(true);
            b.grabKeyboardFocus();
            mFocusedIndex = i;
            return;
        }
    }
}

// Goes to the next item that is visible and enabled, skipping others, and does not wrap at either
// end. When none is found the index stays, and the current item takes the focus again.
void SimpleFilledComponent::MoveFocus(bool forward)
{
    if (mItemButtons.empty() || mItemCount == 0)
        return;
    const size_t previous = mFocusedIndex;
    // Signed, so that stepping back from item 0 gives -1 and ends the search instead of wrapping.
    long long candidate = static_cast<long long>(mFocusedIndex);
    while (true) {
        candidate += forward ? 1 : -1;
        if (candidate < 0 || candidate >= static_cast<long long>(mItemCount) ||
            candidate >= static_cast<long long>(mItemButtons.size()))
            break;
        EditableButton& b = *mItemButtons[static_cast<size_t>(candidate)];
        if (b.isVisible() && b.isEnabled()) {
            mFocusedIndex = static_cast<size_t>(candidate);
            break;
        }
    }
    EditableButton& target = *mItemButtons[std::min(mFocusedIndex, mItemButtons.size() - 1)];
    target.setWantsKeyboardFocus(true);
    target.grabKeyboardFocus();
    // If the new item did not get the focus, both the index and the focus go back to where they
    // were, so that the two stay in step.
    if (!target.hasKeyboardFocus(false) && previous != mFocusedIndex) {
        mFocusedIndex = previous;
        EditableButton& back = *mItemButtons[previous];
        back.setWantsKeyboardFocus(true);
        back.grabKeyboardFocus();
    }
}

// Adds Home, End and the arrows in arrow-key mode; everything else goes to the base class. True
// means the key is used up, while false lets the toolkit offer it to the parents.
bool SimpleFilledComponent::keyPressed(const juce::KeyPress& key)
{
    if (!mArrowKeysNavigation)
        return SmartComponent::keyPressed(key);
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const int code = key.getKeyCode();
    const bool listFocused = hasKeyboardFocus(false);
    if (code == juce::KeyPress::tabKey) {
        // Tab works in two steps: from an item it returns to the list, and from the list it gets
        // the base class's handling.
        if (listFocused)
            return SmartComponent::keyPressed(key);
        FocusList();
        mFocusedIndex = 0;
        // Decides whether that first Tab ends here or is offered to the parents as well, after the
        // focus is already back on the list.
        return mConsumeTabFromItems;
    }
    if ((code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey) && plain) {
        if (mItemButtons.empty())
            return true;
        const size_t i = code == juce::KeyPress::homeKey ? 0 : (mItemCount == 0 ? 0 : mItemCount - 1);
        EditableButton& b = *mItemButtons[std::min(i, mItemButtons.size() - 1)];
        b.setWantsKeyboardFocus(true);
        b.grabKeyboardFocus();
        // Set by hand as well, with the same limit as the button chosen above, so that the next
        // arrow key starts from this item.
        mFocusedIndex = std::min(i, mItemButtons.size() - 1);
        return true;
    }
    const bool backward = code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey;
    const bool forward = code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey;
    if ((backward || forward) && plain) {
        // From the list itself, a forward arrow enters at the first visible item and a backward
        // one at the last.
        if (listFocused)
            FocusFirstItem(forward);
        else
            MoveFocus(forward);
        // The key is used up even when the focus could not move, so an arrow at the end of the
        // list does not reach a parent.
        return true;
    }
    return SmartComponent::keyPressed(key);
}

namespace {

// With arrow keys the list is one button to the screen reader; a press acts
// as the Return key on the list.
class SimpleFilledComponentDefaultAH : public juce::AccessibilityHandler
{
public:
    // The action holds a reference to the list. That holds up because a component owns its
    // accessibility handler, which therefore does not outlive it.
    explicit SimpleFilledComponentDefaultAH(SimpleFilledComponent& list)
        : juce::AccessibilityHandler(list, juce::AccessibilityRole::button,
                                     juce::AccessibilityActions().addAction(
                                         juce::AccessibilityActionType::press,
                                         [&list] { list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }))
    {
    }
};

// With Tab between the items the list itself is not announced: its items are.
class SimpleFilledComponentIgnoredAH : public juce::AccessibilityHandler
{
public:
    explicit SimpleFilledComponentIgnoredAH(SimpleFilledComponent& list)
        : juce::AccessibilityHandler(list, juce::AccessibilityRole::ignored)
    {
    }
};

}  // namespace

// The mode is read only when the toolkit asks for a handler, which is why SetArrowKeysNavigation
// has to invalidate the existing one.
std::unique_ptr<juce::AccessibilityHandler> SimpleFilledComponent::createAccessibilityHandler()
{
    if (mArrowKeysNavigation)
        return std::make_unique<SimpleFilledComponentDefaultAH>(*this);
    return std::make_unique<SimpleFilledComponentIgnoredAH>(*this);
}

}  // namespace Korvane::JuceKorvaneLib
