/*
 * Drives a drop-down list whose entries are the text array of a parameter. Data moves between
 * three scales: the parameter's 0 to 1 value, the entry's index in the text array, and the
 * position where it is displayed. mValueToDisplay and mDisplayToParam translate between the last
 * two, with -1 for no counterpart. Model changes come in through UpdateViewFromModel, and user
 * choices go out through ApplyDisplayValue. The main order must be settled before sub-menus are
 * added, since these take the positions after it, and menu ids are those positions plus one.
 */
#include "jucekorvanelib/widgets/combobox/Combobox.h"

#include <algorithm>
#include <cmath>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/AttributeWords.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kComboboxSource = "jucekorvanelib/src/widgets/combobox/Combobox";

// Inverse of the index calculation in UpdateViewFromModel. With 5 entries, index 2 gives 2 / 4 =
// 0.5, and reading back, 5 * 0.5 = 2.5 truncates to 2. The last index gives 1.0, which the reader
// has to clamp. A single entry would divide by zero, so it maps to 0.
float ValueOfIndex(int32_t index, int32_t n)
{
    return n - 1 != 0 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
}

}  // namespace

class Combobox::ComboboxAH : public DeclarativeUI::SmartComponent::SmartComponentAH
{
public:
    explicit ComboboxAH(Combobox& c) : SmartComponentAH(c, juce::AccessibilityRole::comboBox) {}
};

// ------------------------------------------------------------------ construction

Combobox::Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : ComboboxView(name), IViewControlled(generator, paramId, this)
{
    GetNbDiscreteValues(paramId);
    InitCombobox();
}

// The first id is the main parameter, whose text array fills the list. An additional on/off
// parameter, if there is one, must come second, because the menu code fetches it by position 1.
Combobox::Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int>& paramIds)
    : ComboboxView(name), IViewControlled(generator, paramIds, this)
{
    GetNbDiscreteValues(paramIds.empty() ? -1 : paramIds.front());
    InitCombobox();
}

// The body runs before members and bases are destroyed, so the icon rows go while the rest of the
// combobox still exists.
Combobox::~Combobox()
{
    mIconItems.clear();
}

// The flags and the order maps are sized to the text array before the first refresh, which would
// otherwise find a size mismatch and reset them itself.
void Combobox::InitCombobox()
{
    SetClickOnPress(true);
    mDisabled.assign(static_cast<std::size_t>(ValueCount()), false);
    ResetDisplayOrder();
    mDisplayValue = 0;
    UpdateViewFromModel(-1);
    // Written directly as well, because UpdateViewFromModel touches the text only when
    // mUpdateSelectedText is set.
    UpdateTextValue();
}

// Builds from titled parameters when one is titled main-param, otherwise from the first listed id
// or, with an empty list, from params.mainId. An additional-param without a main-param has no
// effect. The caller owns the returned pointer; until the release, the unique_ptr frees the
// combobox if reading an attribute throws.
Combobox* Combobox::Create(const XmlNode* node, const std::string& name,
                           DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    int mainId = -1;
    int additionalId = -1;
    bool hasMain = false;
    // If a title occurs twice, the later id wins.
    for (std::size_t i = 0; i < params.titles.size() && i < params.ids.size(); ++i) {
        if (params.titles[i] == "main-param") {
            mainId = params.ids[i];
            hasMain = true;
        } else if (params.titles[i] == "additional-param") {
            additionalId = params.ids[i];
        }
    }
    std::unique_ptr<Combobox> combo;
    if (hasMain) {
        std::vector<int> ids{mainId};
        if (additionalId != -1)
            ids.push_back(additionalId);
        combo = std::make_unique<Combobox>(name, shared.mControllerGenerator, ids);
        combo->SetComboboxAttributes(node, shared, params, midiManager, false);
        if (additionalId != -1) {
            // The menu shows this parameter as a check mark and flips it between 0 and 1, so it is
            // checked against two values before the flag makes it visible to BuildMenu.
            combo->CheckNbDiscreteValues(additionalId, 2);
            combo->mHasAdditional = true;
        }
    } else {
        const std::vector<int32_t> list = params.List();
        combo = std::make_unique<Combobox>(name, shared.mControllerGenerator,
                                           list.empty() ? params.mainId : list.front());
        combo->SetComboboxAttributes(node, shared, params, midiManager, true);
    }
    return combo.release();
}

// The order of the steps counts. The main display order or the exclusions come first, because
// AddSubMenu appends after whatever they leave displayed. Names in the attributes are matched
// against the text array, so the parameter has to be bound by now.
void Combobox::SetComboboxAttributes(const XmlNode* node, DeclarativeUI::SShared& shared,
                                     const DeclarativeUI::ParametersAttributes& params,
                                     DeclarativeUI::IMidiAssignmentManager* midiManager, bool singleParameter)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string name = GetComponentName();
    // Built on one id, the combobox takes the node's whole id list when it
    // names one.
    DeclarativeUI::ApplyParameterNames(node, name, shared, params, *this, singleParameter);
    InitMidiAssignables(midiManager, this);
    SetComboboxViewAttributes(*this, node, shared);

    const NumericConstants& k = shared.mNumericConstants;
    if (const XmlAttribute* a = FindAttribute("item-height", node, style))
        mItemHeight = static_cast<int32_t>(ArithmeticExpression::Evaluate(DeclarativeUI::AttributeText(a), k));
    mShowHeader = GetBoolAttribute("header", node, style, true, k);
    mUsesIcons = GetBoolAttribute("uses-icon", node, style, false, k);
    // The active background is used only for icon rows, so its attribute is read only when icons
    // are on.
    if (mUsesIcons)
        if (const XmlAttribute* a = FindAttribute("bg-active-color", node, style))
            mActiveBackground = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("header-name", node, style)) {
        const std::string header = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
        // An empty header text leaves mHeaderName as it was; while that is empty, BuildMenu shows
        // the controller's title.
        if (!header.empty())
            mHeaderName = header;
    }
    const XmlAttribute* order = FindAttribute("display-order", node, style);
    const XmlAttribute* excluded = FindAttribute("exclude-elements", node, style);
    // Both attributes define the whole main order, as SetExcludedElements ends in SetDisplayOrder,
    // so the second would silently overwrite the first.
    if (order != nullptr && excluded != nullptr)
        throw CException(name + ": display-order and exclude-elements are not compatible",
                         "Korvane::JuceKorvaneLib::Combobox::SetComboboxAttributes", __LINE__);
    if (order != nullptr)
        SetDisplayOrder(shared.ResolveText(DeclarativeUI::AttributeText(order), shared.mStringConstants));
    if (excluded != nullptr) {
        std::vector<std::string> names;
        DeclarativeUI::GetStringListAttribute(shared, names, "exclude-elements", node, style, ",");
        SetExcludedElements(names);
    }
    if (FindAttribute("disable-elements", node, style) != nullptr) {
        std::vector<std::string> names;
        DeclarativeUI::GetStringListAttribute(shared, names, "disable-elements", node, style, ",");
        SetDisabledElements(names);
    }
    if (FindAttribute("renamed-elements", node, style) != nullptr) {
        std::vector<std::string> entries;
        DeclarativeUI::GetStringListAttribute(shared, entries, "renamed-elements", node, style, ";");
        std::unordered_map<std::string, std::string> renames;
        for (const std::string& entry : entries) {
            std::vector<std::string> pair;
            SplitString(entry, pair, ",");
            // The format is old,new;old,new. A malformed entry in the description stops the build
            // here, whereas AddRenamedElements only logs it at run time.
            if (pair.size() != 2)
                throw CException(name + ": renamed-elements badly formatted",
                                 "Korvane::JuceKorvaneLib::Combobox::SetComboboxAttributes", __LINE__);
            renames[pair[0]] = pair[1];
        }
        int policy = kRenameView;
        if (const XmlAttribute* p = FindAttribute("renamed-elements-policy", node, style)) {
            const std::string word = DeclarativeUI::AttributeText(p);
            // A word position below kRenameView, as for a word that is not in the list, falls back
            // to kRenameView.
            policy = std::max(WordPosition(word, kRenamePolicyWords), static_cast<int>(kRenameView));
        }
        SetRenameMaps(renames, policy);
    }
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "submenu")
            continue;
        const XmlAttribute* t = DeclarativeUI::OwnAttribute(child, "title");
        const XmlAttribute* o = DeclarativeUI::OwnAttribute(child, "display-order");
        const std::string title = t != nullptr ? shared.ResolveText(DeclarativeUI::AttributeText(t), shared.mStringConstants) : "";
        const std::string text = o != nullptr ? shared.ResolveText(DeclarativeUI::AttributeText(o), shared.mStringConstants) : "";
        // A submenu lacking its title or its order is passed over without an error. One that is
        // added needs free positions: if the main list already displays every value, AddSubMenu
        // throws.
        if (!title.empty() && !text.empty())
            AddSubMenu(title, text);
    }
    mShowPopup = GetBoolAttribute("show-popup", node, style, true, k);
    mUpdateSelectedText = GetBoolAttribute("update-selected-text", node, style, true, k);
    mForceNotify = GetBoolAttribute("force-notify-param", node, style, false, k);
    mAlignPopupRight = GetBoolAttribute("align-popup-right", node, style, false, k);
    DeclarativeUI::RegisterParamTooltip(this, *this, shared.mParamTooltipManager, params);
}

// ------------------------------------------------------------------ parameter access

DeclarativeUI::IParameterController* Combobox::MainController()
{
    return HasController() ? GetParameterController(-1) : nullptr;
}

const std::vector<std::string>& Combobox::TextArray()
{
    // Static, so the reference returned without a controller stays valid after the call.
    static const std::vector<std::string> kNone;
    DeclarativeUI::IParameterController* c = MainController();
    return c != nullptr ? c->GetItemList() : kNone;
}

int32_t Combobox::ValueCount()
{
    return static_cast<int32_t>(TextArray().size());
}

// ------------------------------------------------------------------ display order

void Combobox::ResetDisplayOrder()
{
    const int32_t n = ValueCount();
    // The two maps are inverses: mValueToDisplay goes from text array index to position,
    // mDisplayToParam from position to index. Both always have one slot per value, even when fewer
    // are displayed. Here they become the identity, with everything in the main list.
    mValueToDisplay.resize(static_cast<std::size_t>(n));
    mDisplayToParam.resize(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        mValueToDisplay[static_cast<std::size_t>(i)] = i;
        mDisplayToParam[static_cast<std::size_t>(i)] = i;
    }
    mDisplayedCount = n;
    mMainCount = static_cast<std::size_t>(n);
}

void Combobox::ThrowNotWellFormed(const std::string& text, bool tooMany, const char* source) const
{
    throw CException("display-order " + text + " attribute on component " + GetComponentName() + " not well formed" +
                         (tooMany ? " (idxVstX_idxVstY_...)" : ""),
                     source, __LINE__);
}

// Turns text such as 3_0-2 into 3, 0, 1, 2. Checks here cover the syntax and the number of
// entries; whether each number is a valid index is left to the callers. An item that does not
// start with a number makes std::stoi throw its own standard exception.
std::vector<int32_t> Combobox::ParseOrder(const std::string& text, const char* source)
{
    const auto n = static_cast<std::size_t>(ValueCount());
    std::vector<std::string> items;
    SplitString(text, items, "_");
    std::vector<int32_t> order;
    std::size_t count = 0;
    for (const std::string& item : items) {
        const std::size_t dash = item.find('-');
        if (dash == std::string::npos) {
            ++count;
            if (count <= n)
                order.push_back(std::stoi(item));
            continue;
        }
        const int a = std::stoi(item.substr(0, dash));
        const int b = std::stoi(item.substr(dash + 1));
        // A range is two plain decimal numbers, the first not above the second.
        if (item != std::to_string(a) + "-" + std::to_string(b) || a < 0 || b < 0 || b < a)
            ThrowNotWellFormed(text, false, source);
        // The full length is counted even though fewer values may be stored. The loop below stops
        // at n + 1 entries, so a range like 0-1000000 on a short list costs little memory and is
        // still rejected by the count.
        count += static_cast<std::size_t>(b - a) + 1;
        for (int v = a; v <= b && order.size() < n + 1; ++v)
            order.push_back(v);
    }
    if (count > n)
        ThrowNotWellFormed(text, true, source);
    return order;
}

void Combobox::SetDisplayOrder(const std::string& text)
{
    SetDisplayOrder(ParseOrder(text, "Korvane::JuceKorvaneLib::Combobox::SetDisplayOrder"));
}

// With 4 values and the order {2, 0}, mValueToDisplay becomes {1, -1, 0, -1} and mDisplayToParam
// {2, 0, -1, -1}. Values left out are hidden but can still be set by the model. If a value is
// listed twice, both positions select it and the later one is marked as current.
void Combobox::SetDisplayOrder(const std::vector<int32_t>& order)
{
    const int32_t n = ValueCount();
    mValueToDisplay.assign(static_cast<std::size_t>(n), -1);
    mDisplayToParam.assign(static_cast<std::size_t>(n), -1);
    for (std::size_t j = 0; j < order.size(); ++j) {
        const int32_t p = order[j];
        if (p < 0 || p >= n)
            throw CException("display-order attribute on component " + GetComponentName() +
                                 " out of order for indexParam " + std::to_string(p),
                             "Korvane::JuceKorvaneLib::Combobox::SetDisplayOrder", __LINE__);
        if (j >= static_cast<std::size_t>(n))
            throw CException("display-order attribute on component " + GetComponentName() +
                                 " out of order for indexDisplay " + std::to_string(j),
                             "Korvane::JuceKorvaneLib::Combobox::SetDisplayOrder", __LINE__);
        mValueToDisplay[static_cast<std::size_t>(p)] = static_cast<int32_t>(j);
        mDisplayToParam[j] = p;
    }
    // The two counts are equal until AddSubMenu raises mDisplayedCount; mMainCount then still
    // marks where the main list ends.
    mDisplayedCount = static_cast<int32_t>(order.size());
    mMainCount = order.size();
    // mDisplayValue is a position in the old order, so it is worked out again from the model.
    UpdateViewFromModel(-1);
}

// The match is exact, including case, and is made against the original texts, not the renamed
// ones.
void Combobox::CheckValueName(const std::string& element, const char* attribute)
{
    const std::vector<std::string>& items = TextArray();
    if (std::find(items.begin(), items.end(), element) == items.end())
        throw CException(GetComponentName() + ": " + attribute + ": '" + element + "' not found in text array.",
                         kComboboxSource, __LINE__);
}

void Combobox::SetExcludedElements(const std::vector<std::string>& names)
{
    // All names are checked before anything changes, so an unknown name leaves the order as it
    // was.
    for (const std::string& name : names)
        CheckValueName(name, "exclude-elements");
    const std::vector<std::string>& items = TextArray();
    std::vector<int32_t> order;
    // Excluding B from A, B, C, D gives the order {0, 2, 3}: the remaining values keep their
    // sequence, and entries that share an excluded text all go.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::find(names.begin(), names.end(), items[i]) == names.end())
            order.push_back(static_cast<int32_t>(i));
    SetDisplayOrder(order);
}

void Combobox::SetDisabledElements(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        CheckValueName(name, "disable-elements");
    const std::vector<std::string>& items = TextArray();
    // Flags are set but not cleared here, so successive calls add up.
    for (std::size_t i = 0; i < items.size() && i < mDisabled.size(); ++i)
        if (std::find(names.begin(), names.end(), items[i]) != names.end())
            mDisabled[i] = true;
}

void Combobox::SetRenameMaps(const std::unordered_map<std::string, std::string>& renames, int policy)
{
    for (const auto& [old, replacement] : renames)
        CheckValueName(old, "renamed-elements");
    // The view map changes the text of the closed combobox and the drop-down map the menu rows;
    // the full policy fills both. Each assignment replaces the whole map, while AddReplacementText
    // merges into the view map.
    if (policy == kRenameView || policy == kRenameFull)
        mViewRenames = renames;
    if (policy == kRenameDropDown || policy == kRenameFull)
        mDropDownRenames = renames;
}

// Gives the listed values the next free positions. With 6 values and a main order of 0-3, the
// sub-menu order 4-5 takes positions 4 and 5 and mDisplayedCount reaches 6. Positions run on
// without gaps from one sub-menu to the next, and BuildMenu relies on this when it numbers the
// items.
void Combobox::AddSubMenu(const std::string& title, const std::string& order)
{
    SubMenu menu;
    menu.title = title;
    menu.enabled = true;
    const int32_t n = ValueCount();
    for (int32_t p : ParseOrder(order, "Korvane::JuceKorvaneLib::Combobox::AddSubMenu")) {
        // Once as many entries are displayed as there are values, mDisplayToParam has no slot
        // left; writing on would run past its end. The error then reports the position instead of
        // the value.
        const bool full = mDisplayedCount >= n;
        if (full || p < 0 || p >= n)
            throw CException("display-order " + order + " attribute on component " + GetComponentName() +
                                 " out of order for indexParam " + std::to_string(full ? mDisplayedCount : p),
                             "Korvane::JuceKorvaneLib::Combobox::AddSubMenu", __LINE__);
        menu.positions.push_back(mDisplayedCount);
        mValueToDisplay[static_cast<std::size_t>(p)] = mDisplayedCount;
        mDisplayToParam[static_cast<std::size_t>(mDisplayedCount)] = p;
        ++mDisplayedCount;
    }
    mSubMenus.push_back(std::move(menu));
}

// ------------------------------------------------------------------ renames

void Combobox::AddReplacementText(const std::unordered_map<std::string, std::string>& renames)
{
    const std::vector<std::string>& items = TextArray();
    for (const auto& [old, replacement] : renames) {
        // An unknown name is logged and skipped, and the other renames still apply. The text is
        // refreshed after each accepted one.
        if (std::find(items.begin(), items.end(), old) != items.end()) {
            mViewRenames[old] = replacement;
            UpdateTextValue();
        } else {
            KLOG_LOC("gui", kLogError, "Combobox ", "\n[LOG] ## getName() = ", GetComponentName(),
                      " received a non valid replacement text: ", old);
        }
    }
}

void Combobox::AddRenamedElements(const std::string& text)
{
    if (text.empty())
        return;
    std::vector<std::string> entries;
    SplitString(text, entries, ";");
    std::unordered_map<std::string, std::string> renames;
    for (const std::string& entry : entries) {
        std::vector<std::string> pair;
        SplitString(entry, pair, ",");
        // Well-formed entries are collected even when others are not, so one bad pair does not
        // cost the rest.
        if (pair.size() == 2)
            renames[pair[0]] = pair[1];
        else
            KLOG_LOC("gui", kLogError, "Combobox ", "\n[LOG] ## getName() = ", GetComponentName(),
                      " received a badly formatted replacement text: ", entry);
    }
    AddReplacementText(renames);
}

// The index counts in the text array, not in the displayed order. Both maps are keyed by the
// original text, so entries with the same text are renamed together, and a later call for the same
// index replaces the earlier text.
void Combobox::SetItemText(const std::string& text, int32_t index)
{
    const std::vector<std::string>& items = TextArray();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
        // A connection may hand any index: refused without a change.
        CLog::Log("gui", kLogError, "Combobox::SetItemText: index out of the text array",
                  "\n[LOG] ## getName() = ", GetComponentName(), "\n[LOG] ## index = ", index,
                  "\n[LOG] ## GetParameterController().GetTextArray().size() = ", items.size());
        return;
    }
    const std::string name = items[static_cast<std::size_t>(index)];
    mViewRenames[name] = text;
    mDropDownRenames[name] = text;
    UpdateTextValue();
}

void Combobox::SetItemFlagDisabled(int index, bool disabled)
{
    // An index outside the list is ignored.
    if (index >= 0 && static_cast<std::size_t>(index) < mDisabled.size())
        mDisabled[static_cast<std::size_t>(index)] = disabled;
}

// ------------------------------------------------------------------ model and view

void Combobox::UpdateViewFromModel(int)
{
    const int32_t n = ValueCount();
    // The text array has changed length, so the maps no longer fit. Any custom order and all
    // disabled flags are dropped, and every value is displayed again. A new list of the same
    // length keeps both.
    if (mValueToDisplay.size() != static_cast<std::size_t>(n)) {
        ResetDisplayOrder();
        mDisabled.assign(static_cast<std::size_t>(n), false);
    }
    DeclarativeUI::IParameterController* c = MainController();
    const float received = c != nullptr ? c->GetValue() : 0.0f;
    float v = received;
    // Written as a negation so that NaN, which fails every comparison, is also caught and treated
    // as 0.
    if (!(v >= 0.0f)) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Combobox updated to a negative value",
                              "\n[LOG] ## getName() = ", GetComponentName(), "\n[LOG] ## param_value = ", received);
        v = 0.0f;
    } else if (v > 1.0f) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Combobox updated to a > 1 value",
                              "\n[LOG] ## getName() = ", GetComponentName(), "\n[LOG] ## param_value = ", received);
        v = 1.0f;
    }
    // Splits 0 to 1 into n equal bins. With 5 entries, 0.45 gives 2.25 and so index 2, while 1.0
    // gives 5 and is clamped to 4. The index stays 0 when there are no entries.
    const int32_t i = n == 0 ? 0 : std::max(0, std::min(static_cast<int32_t>(static_cast<float>(n) * v), n - 1));
    // This is -1 when the current value is not displayed; no menu row is then marked as current.
    mDisplayValue = mValueToDisplay.empty() ? 0 : mValueToDisplay[static_cast<std::size_t>(i)];
    if (mUpdateSelectedText)
        UpdateTextValue();
    // Carries the text array index, not the display position, and fires on every refresh, whether
    // or not the index has changed.
    if (mDiscreteSignal)
        (*mDiscreteSignal)(i);
}

// Works out the index from the controller again instead of using mDisplayValue, so a value hidden
// from the menu still shows its text. Without a controller or entries it logs and leaves the old
// text.
void Combobox::UpdateTextValue()
{
    DeclarativeUI::IParameterController* c = MainController();
    const std::vector<std::string>& items = TextArray();
    const auto n = static_cast<int32_t>(items.size());
    int32_t i = -1;
    if (c != nullptr && n > 0) {
        const float v = c->GetValue();
        // Repeats the binning of UpdateViewFromModel and must stay in step with it, or the text
        // and the marked row would disagree. Negative values and NaN count as 0.
        i = std::max(0, std::min(static_cast<int32_t>(static_cast<float>(n) * (v >= 0.0f ? v : 0.0f)), n - 1));
    }
    if (i != -1 && i < n) {
        std::string text = items[static_cast<std::size_t>(i)];
        if (const auto it = mViewRenames.find(text); it != mViewRenames.end())
            text = it->second;
        SetDisplayedText(text);
        // Fires whenever the text is refreshed, so a rename emits it too, even though the index is
        // the same.
        if (mSwitchIdxSignal)
            (*mSwitchIdxSignal)(i);
        return;
    }
    KLOG_LOC("parameters", kLogError, "Combobox::UpdateTextValue failed", "\n[LOG] ## item_index = ", i,
              "\n[LOG] ## getName() = ", GetComponentName(),
              "\n[LOG] ## GetParameterController().GetTextArray().size() = ", items.size());
}

// Returns -1 quietly for a hidden value, which is a normal state; any other position outside the
// map is logged first.
int32_t Combobox::GetParamIdxDisplayed()
{
    if (mDisplayValue == -1)
        return -1;
    if (mDisplayValue >= 0 && static_cast<std::size_t>(mDisplayValue) < mDisplayToParam.size())
        return mDisplayToParam[static_cast<std::size_t>(mDisplayValue)];
    KLOG_LOC("parameters", kLogError, "Combobox::UpdateTextValue failed - invalid mDisplayValue",
              "\n[LOG] ## mDisplayValue = ", mDisplayValue, "\n[LOG] ## mDisplayToParam.size() = ",
              mDisplayToParam.size());
    return -1;
}

void Combobox::EmitValueWithId(float value)
{
    if (mValueWithIdSignal)
        (*mValueWithIdSignal)(GetParamIdFromIdx(0), value);
}

// Writes the entry at mDisplayValue to the parameter. The menu and the next and previous steps set
// mDisplayValue first and then call this. A position outside the map, or one with no value behind
// it, changes nothing.
void Combobox::ApplyDisplayValue()
{
    DeclarativeUI::IParameterController* c = MainController();
    if (c == nullptr)
        return;
    int32_t p = 0;
    if (!mDisplayToParam.empty()) {
        if (mDisplayValue < 0 || static_cast<std::size_t>(mDisplayValue) >= mDisplayToParam.size())
            return;
        p = mDisplayToParam[static_cast<std::size_t>(mDisplayValue)];
    }
    if (p == -1)
        return;
    // The gesture is opened and closed even when no write follows, so begin and end stay paired.
    c->BeginGesture();
    const float x = ValueOfIndex(p, ValueCount());
    // Compares values, not indices. With 5 entries and a model value of 0.45, entry 2 is already
    // shown, but picking it still writes 0.5. When the value is exactly equal, mForceNotify
    // decides whether it is sent again.
    if (mForceNotify || x != c->GetValue())
        SetParamValueOnAll(x, true);
    c->EndGesture();
    EmitValueWithId(x);
}

// Takes a text array index, so it can reach a value that the display order hides. Unlike
// ApplyDisplayValue it opens no gesture and writes even when the value is the same.
void Combobox::SwitchToIdx(int32_t index)
{
    const float x = ValueOfIndex(index, ValueCount());
    SetParamValueOnAll(x, true);
    EmitValueWithId(x);
}

void Combobox::SelectParamIdx(int32_t index)
{
    SwitchToIdx(index);
    if (mValueSignal)
        (*mValueSignal)(static_cast<double>(ValueOfIndex(index, ValueCount())));
}

void Combobox::SetNextItem()
{
    // Nothing to step through while no entry is displayed.
    if (mDisplayedCount <= 0)
        return;
    // Wraps from the last position to the first: with 4 displayed, 3 goes to 0. From a hidden
    // value, -1 plus 1 lands on 0, the first entry. The count includes sub-menu entries, so
    // stepping walks through them as well.
    mDisplayValue = static_cast<int32_t>((static_cast<uint32_t>(mDisplayValue) + 1u) %
                                         static_cast<uint32_t>(mDisplayedCount));
    ApplyDisplayValue();
}

void Combobox::SetPreviousItem()
{
    if (mDisplayedCount <= 0)
        return;
    // The remainder keeps the sign in C++: from position 0 with 4 displayed, -1 % 4 is -1, and
    // adding 4 gives 3, the last entry.
    int32_t position = (mDisplayValue - 1) % mDisplayedCount;
    if (position < 0)
        position += mDisplayedCount;
    mDisplayValue = position;
    ApplyDisplayValue();
}

// ------------------------------------------------------------------ popup

juce::PopupMenu Combobox::BuildMenu(bool ticksValid)
{
    DeclarativeUI::IParameterController* c = MainController();
    const std::vector<std::string>& items = TextArray();
    juce::PopupMenu menu;
    if (mShowHeader) {
        const std::string header = !mHeaderName.empty() ? mHeaderName : (c != nullptr ? c->GetTitle() : "");
        menu.addSectionHeader(juce::String::fromUTF8(header.c_str()));
    }
    // Goes from position to value to text, then applies the drop-down rename. A position without a
    // value gives an empty text.
    auto entryText = [&](int32_t position) {
        const int32_t p = mDisplayToParam[static_cast<std::size_t>(position)];
        std::string text = p >= 0 && static_cast<std::size_t>(p) < items.size() ? items[static_cast<std::size_t>(p)] : "";
        if (const auto it = mDropDownRenames.find(text); it != mDropDownRenames.end())
            text = it->second;
        return text;
    };
    // The ratio was taken at load time, so rows grow with the combobox: an item height of 20 in a
    // height of 40 gives 0.5, and at height 80 the rows are 40. Without an item height, a row is
    // as high as the combobox.
    const int height = mItemHeight > 0 ? static_cast<int>(static_cast<float>(getHeight()) * mItemHeightRatio)
                                       : getHeight();
    mIconItems.clear();
    for (std::size_t pos = 0; pos < mMainCount && pos < mDisplayToParam.size(); ++pos) {
        const auto p = static_cast<int32_t>(pos);
        const std::string text = entryText(p);
        const int id = p + 1;
        if (!mUsesIcons) {
            // The current entry stays selectable even when it is flagged as disabled.
            const bool current = p == mDisplayValue;
            menu.addItem(id, juce::String::fromUTF8(text.c_str()), current || !IsItemDisabled(pos),
                         current && ticksValid);
            continue;
        }
        auto item = std::make_unique<ComboboxIconItem>(text);
        item->SetText(text);
        item->GetTextDrawable().SetFont(GetTextDrawable().GetFont());
        item->GetTextDrawable().SetScaledFontSize(GetTextDrawable().GetScaledFontSize());
        const juce::Colour hover = GetHoverDrawable().GetBackground().GetColour();
        item->GetHoverDrawable().SetBackgroundColour(hover);
        // Without a hover colour there is nothing to redraw when the mouse enters or leaves.
        item->SetRepaintOnMouseActivity(hover.getARGB() != kNoColour);
        item->SetTextColour(GetTextDrawable().GetTextColour());
        item->setEnabled(true);
        if (p == mDisplayValue) {
            item->SetBackgroundColour(juce::Colour(mActiveBackground));
            item->mSelected = true;
        }
        menu.addCustomItem(id, *item, getWidth(), height, true, nullptr, juce::String::fromUTF8(text.c_str()));
        // The menu receives the row by reference and does not own it, so mIconItems has to keep it
        // alive until the menu has closed.
        mIconItems.push_back(std::move(item));
    }
    // Sub-menu positions start at mMainCount and have no gaps, so counting on from here keeps each
    // id equal to position + 1. With 4 main entries the first sub-menu item is at position 4 and
    // has id 5, which OpenDropDown turns back into 4.
    int nextId = static_cast<int>(mMainCount) + 1;
    for (const SubMenu& sub : mSubMenus) {
        juce::PopupMenu subMenu;
        for (int32_t q : sub.positions) {
            const bool ticked = q == mDisplayValue;
            subMenu.addItem(nextId++, juce::String::fromUTF8(entryText(q).c_str()),
                            ticked || !IsItemDisabled(static_cast<std::size_t>(q)), ticked);
        }
        menu.addSubMenu(juce::String::fromUTF8(sub.title.c_str()), subMenu, true);
    }
    // The size test protects the access to the second controller.
    if (GetEntries().size() > 1 && mHasAdditional) {
        DeclarativeUI::IParameterController* extra = GetParameterControllerAt(1);
        menu.addSeparator();
        // By now nextId equals mDisplayedCount + 1. OpenDropDown computes the same id on its own,
        // so a change to the numbering has to be made in both places.
        menu.addItem(nextId, juce::String::fromUTF8(extra->GetTitle().c_str()), true, extra->GetValue() > 0.5f);
    }
    return menu;
}

juce::PopupMenu::Options Combobox::MenuOptions()
{
    // A standard height of 0 leaves the row height to the look and feel.
    const int standardHeight = mItemHeight > 0 ? static_cast<int>(GetScaleFactor() * static_cast<float>(mItemHeight)) : 0;
    juce::PopupMenu::Options options;
    if (!mAlignPopupRight) {
        options = options.withTargetComponent(this).withItemThatMustBeVisible(0).withMinimumWidth(0)
                      .withStandardItemHeight(standardHeight);
        if (mItemHeight > 0)
            options = options.withMaximumNumColumns(1);
    } else {
        // An empty area at the bottom right corner, in screen coordinates, anchors the menu there.
        // It must be set after withTargetComponent, which itself sets the target area to the
        // component's bounds.
        const juce::Point<int> corner = localPointToGlobal(juce::Point<int>(getWidth(), getHeight()));
        options = options.withTargetComponent(this)
                      .withTargetScreenArea(juce::Rectangle<int>(corner.x, corner.y, 0, 0))
                      .withStandardItemHeight(standardHeight);
    }
    return options;
}

int Combobox::OpenDropDown()
{
    // Taken before the refresh, because UpdateViewFromModel rebuilds the maps when the text array
    // has changed length. In that case the main list is shown without a tick.
    const std::size_t before = mDisplayToParam.size();
    UpdateViewFromModel(-1);
    const bool ticksValid = before == mDisplayToParam.size();
    juce::PopupMenu menu = BuildMenu(ticksValid);
    // The nearest look and feel of the combobox or its parents, else the default one.
    menu.setLookAndFeel(&getLookAndFeel());
    // The check-mark entry follows the main list and every sub-menu entry.
    const int additionalId = mDisplayedCount + 1;
    const int r = DeclarativeUI::RunPopupMenu(menu, MenuOptions());
    // The check-mark entry flips its own parameter and leaves the main selection alone. A result
    // of 0 means nothing was chosen, and neither branch runs.
    if (r > 0 && mHasAdditional && GetEntries().size() > 1 && r == additionalId) {
        DeclarativeUI::IParameterController* extra = GetParameterControllerAt(1);
        SetParamValue(extra->GetParamId(), extra->GetValue() > 0.5f ? 0.0f : 1.0f, false);
    } else if (r > 0) {
        mDisplayValue = r - 1;
        ApplyDisplayValue();
        // Sends the display position, unlike SwitchIdx, which sends the text array index: with the
        // order {2, 0}, clicking the first row sends 0 here. It fires even if the current entry is
        // chosen again.
        if (mClickOnItemSignal)
            (*mClickOnItemSignal)(mDisplayValue);
        if (mClickOnItemStringSignal)
            (*mClickOnItemStringSignal)(GetText());
    }
    // The rows may go only now that the menu has returned.
    mIconItems.clear();
    return r;
}

// ------------------------------------------------------------------ mouse and painting

bool Combobox::AcceptsPress(const juce::MouseEvent& e)
{
    DeclarativeUI::IParameterController* c = MainController();
    // A press the parameter layer takes (a MIDI-learn state) is its own,
    // unless the layer shares it.
    const bool taken = c != nullptr && c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    // The parameter layer has been told of the press before this test, so it hears about presses
    // on a disabled combobox too.
    return (isEnabled() || GetReactToMouseWhenDisabled()) && !(taken && c->IsPressExclusive());
}

void Combobox::mouseDown(const juce::MouseEvent& e)
{
    if (!AcceptsPress(e))
        return;
    DeclarativeUI::IParameterController* c = MainController();
    // A controller of an id without a description opens nothing.
    const bool valid = c != nullptr && c->IsValid();
    // With show-popup off, the view still handles the press but no menu opens. A valid controller
    // with an empty list does nothing and logs nothing; only an invalid or absent one is logged.
    if (valid && !c->GetItemList().empty()) {
        ComboboxView::mouseDown(e);
        if (mShowPopup)
            OpenDropDown();
        return;
    }
    if (!valid)
        KLOG_LOC("parameters", kLogError, "invalid controller for param ", GetParamIdFromIdx(0));
}

std::unique_ptr<juce::AccessibilityHandler> Combobox::createAccessibilityHandler()
{
    return std::make_unique<ComboboxAH>(*this);
}

void Combobox::PaintOverlay(juce::Graphics& g)
{
    // Without entries there is no parameter id to ask about below.
    if (GetEntries().empty() || !(isEnabled() || GetReactToMouseWhenDisabled()))
        return;
    if (!GetMidiAssignable(GetParamIdFromIdx(0)).PaintMidiAssignment(g))
        return;
    const juce::Image image = GetImage("bg-image");
    // The final true paints the image's opaque shape with the current brush instead of its own
    // colours, so the overlay follows the outline of the background. Neither branch sets a colour,
    // so whatever is current on g is used.
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(getLocalBounds());
}

void Combobox::UpdateAfterChildrenLoading()
{
    // Fixes the proportion that BuildMenu later applies to the actual height. The height test
    // prevents a division by zero.
    if (mItemHeight > 0 && getHeight() > 0)
        mItemHeightRatio = static_cast<float>(mItemHeight) / static_cast<float>(getHeight());
    LayoutDropDown();
    // Sub-menus were added without a refresh, so a value that lives in one gets its position in
    // mDisplayValue here.
    UpdateViewFromModel(-1);
}

// ------------------------------------------------------------------ signals, slots, attributes

bool Combobox::RegisterSignalImpl(const std::string& name)
{
    // A signal object is created when its name is registered, so the pointers may be null and
    // every emitter tests them first.
    auto intSignal = [&](std::unique_ptr<boost::signals2::signal<void(int)>>& member) {
        member = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, member.get());
        return true;
    };
    if (name == "SwitchIdx")
        return intSignal(mSwitchIdxSignal);
    if (name == "ClickOnItem")
        return intSignal(mClickOnItemSignal);
    if (name == "ClickOnItemString") {
        mClickOnItemStringSignal = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
        RegisterSignal<void(const std::string&)>(name, mClickOnItemStringSignal.get());
        return true;
    }
    return ComboboxView::RegisterSignalImpl(name);
}

bool Combobox::RegisterSlotImpl(const std::string& name)
{
    using Text = const std::string&;
    // The slots capture this, so they must not be called once the combobox is gone.
    if (name == "SetNextItem") {
        RegisterSlot<void()>(name, std::function<void()>([this] { SetNextItem(); }));
        return true;
    }
    if (name == "SetPreviousItem") {
        RegisterSlot<void()>(name, std::function<void()>([this] { SetPreviousItem(); }));
        return true;
    }
    if (name == "SwitchToIdx") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int i) { SwitchToIdx(i); }));
        return true;
    }
    if (name == "SetItemDisabled") {
        RegisterSlot<void(int, int)>(name, std::function<void(int, int)>([this](int i, int disabled) {
                                         SetItemFlagDisabled(i, disabled != 0);
                                     }));
        return true;
    }
    if (name == "SetAllItemDisabled") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int disabled) {
                                    // Covers the current entries only; when the text array changes
                                    // length, UpdateViewFromModel starts again with everything
                                    // enabled.
                                    std::fill(mDisabled.begin(), mDisabled.end(), disabled != 0);
                                }));
        return true;
    }
    if (name == "SetItemText") {
        RegisterSlot<void(Text, int)>(
            name, std::function<void(Text, int)>([this](Text text, int index) { SetItemText(text, index); }));
        return true;
    }
    if (name == "OpenDropDown") {
        RegisterSlot<void()>(name, std::function<void()>([this] { OpenDropDown(); }));
        return true;
    }
    if (name == "SetTextColorHover") {
        RegisterSlot<void(Text)>(name, std::function<void(Text)>([this](Text text) {
                                     GetHoverDrawable().GetTextDrawable().SetTextColour(
                                         juce::Colour(ParseHexColour(text)));
                                 }));
        return true;
    }
    if (name == "SetDropDownColor") {
        RegisterSlot<void(Text)>(name,
                                 std::function<void(Text)>([this](Text text) { SetDropDownColour(ParseHexColour(text)); }));
        return true;
    }
    if (name == "SetDropDownColorHover") {
        RegisterSlot<void(Text)>(name, std::function<void(Text)>([this](Text text) {
                                     SetDropDownHoverColour(ParseHexColour(text));
                                     repaint();
                                 }));
        return true;
    }
    if (name == "AddRenamedElements") {
        RegisterSlot<void(Text)>(name, std::function<void(Text)>([this](Text text) { AddRenamedElements(text); }));
        return true;
    }
    return ComboboxView::RegisterSlotImpl(name);
}

const AttributeDescriptionMap& Combobox::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all comboboxes. The captured this serves only
    // the base class call; getters and setters work on the holder passed to them, so nothing in
    // the map may depend on the instance that built it.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "combobox";
        m.AddMemberBool<Combobox>("header", &Combobox::mShowHeader, true);
        m.AddMemberString<Combobox>("header-name", &Combobox::mHeaderName);
        m.AddMemberBool<Combobox>("show-popup", &Combobox::mShowPopup, true);
        m.AddMemberBool<Combobox>("uses-icon", &Combobox::mUsesIcons, false);
        AttributeDescription active;
        active.type = AttributeType::Colour;
        active.defaultValue = AttributeValue(juce::Colour(kNoColour));
        active.getter = [](const AttributesHolder& h) {
            return AttributeValue(juce::Colour(static_cast<const Combobox&>(h).mActiveBackground));
        };
        active.setter = [](AttributesHolder& h, const AttributeValue& v) {
            auto& c = static_cast<Combobox&>(h);
            const juce::Colour colour = v;
            // Repaints only on a real change, so setting the same colour again costs nothing.
            if (c.mActiveBackground != colour.getARGB()) {
                c.mActiveBackground = colour.getARGB();
                c.repaint();
            }
        };
        m.AddAttribute("bg-active-color", std::move(active));
        AttributeDescription fixed;
        fixed.type = AttributeType::String;
        fixed.defaultValue = AttributeValue(std::string());
        fixed.getter = [](const AttributesHolder& h) {
            return AttributeValue(AttributeValue::TextRef(static_cast<const Combobox&>(h).GetFixedText()));
        };
        fixed.setter = [](AttributesHolder& h, const AttributeValue& v) {
            auto& c = static_cast<Combobox&>(h);
            if (c.GetFixedText() != v.GetString()) {
                c.SetFixedText(v.GetString());
                c.repaint();
            }
        };
        m.AddAttribute("default-text", std::move(fixed));
        // The default of -1 means no item height: the menu code applies a height only when it is
        // above 0.
        m.AddMemberInt<Combobox>("item-height", &Combobox::mItemHeight, -1);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
