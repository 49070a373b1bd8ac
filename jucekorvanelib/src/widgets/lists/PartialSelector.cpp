/*
 * Shows a row of partials as list items and ties them to one flat list of parameters. A selection
 * goes through SelectPartial, which writes the parameters; a parameter change comes in through
 * UpdateViewFromModel, which leads to UpdateItemStatus. That method derives an item's look from
 * the parameter values and the hover state, and sends the resulting status out as a signal.
 * UpdateAfterChildrenLoading takes over the items' colours, and InitAfterAllGUILoaded later brings
 * selection, parameters and looks into line. Blinking runs on a timer that hands items back to
 * UpdateItemStatus once their counters have run out.
 */
#include "jucekorvanelib/widgets/lists/PartialSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/actions/ComponentFlasher.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kPartialSelectorSource = "jucekorvanelib/src/widgets/lists/PartialSelector";
constexpr int kBlinkMs = 200;
constexpr int kBlinkActiveMs = 300;

// A colour of an item's drawable: 0 when none is set (the "no colour"
// value included).
juce::Colour SetColourOrZero(juce::Colour colour)
{
    return colour.getARGB() == SmartComponent::kNoColour ? juce::Colour() : colour;
}

}  // namespace

SmartComponent* PartialSelector::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::vector<int32_t> ids = DeclarativeUI::GetParametersAttributes(node, title, shared).List();
    const XmlAttribute* count = FindAttribute("nb-partial", node, style);
    // Text that is not a number gives 0, and the constructor raises a negative count to 0.
    const int n = count != nullptr ? std::atoi(std::string(count->value(), count->value_size()).c_str())
                                   : kDefaultPartialCount;
    const bool usesAlphas = GetBoolAttribute("uses-alphas", node, style, false, shared.mNumericConstants);
    const XmlAttribute* path = FindAttribute("partial-img-path", node, style);
    auto selector = std::make_unique<PartialSelector>(title, shared.mControllerGenerator,
                                                      std::vector<int>(ids.begin(), ids.end()), path != nullptr,
                                                      usesAlphas, n);
    // The presence of the image path decides between images and plain colours. Image mode needs
    // the default suffix, and the other three fall back to it, so it has to be read before them.
    if (path != nullptr) {
        selector->mImagePath =
            shared.ResolveText(std::string_view(path->value(), path->value_size()), shared.mStringConstants);
        const XmlAttribute* suffix = FindAttribute("partial-default-img", node, style);
        if (suffix == nullptr)
            throw CException("Partial Editor - Missing default image suffix", kPartialSelectorSource, __LINE__);
        selector->mDefaultSuffix = std::string(suffix->value(), suffix->value_size());
        auto other = [&](const char* name) {
            const XmlAttribute* a = FindAttribute(name, node, style);
            return a != nullptr ? std::string(a->value(), a->value_size()) : selector->mDefaultSuffix;
        };
        selector->mSelectedSuffix = other("partial-selected-img");
        selector->mDisabledSuffix = other("partial-disabled-img");
        selector->mActiveSuffix = other("partial-active-img");
    } else {
        auto colour = [&](const char* name) {
            return AColour::GetColourAttribute(name, node, style, juce::Colour(), shared);
        };
        selector->mSelectedColour = colour("partial-selected-color");
        selector->mDefaultColour = colour("partial-default-color");
        selector->mActiveColour = colour("partial-active-color");
        selector->mHoverColour = colour("partial-hover-color");
    }
    // The selector's present setting serves as the default, so an absent attribute changes
    // nothing.
    selector->SetAllowEmptySelection(GetBoolAttribute("allow-empty-selection", node, style,
                                                      selector->GetAllowEmptySelection(), shared.mNumericConstants));
    // Read from the element only.
    selector->SetAllowMultipleSelection(GetBoolAttribute("allow-multiple-selection", node, nullptr,
                                                         selector->GetAllowMultipleSelection(),
                                                         shared.mNumericConstants));
    selector->SetMultiSelectOrder(
        GetBoolAttribute("multi-select-order", node, style, false, shared.mNumericConstants));
    selector->SetFlashPartial(GetBoolAttribute("flash-partial", node, style, false, shared.mNumericConstants));
    return selector.release();
}

// The parameter ids are read by position: 0 is the active partial, then come mPartialCount on
// switches, as many dim values and as many exclusive values. With 12 partials these blocks start
// at 1, 13 and 25. Both bases are computed from mPartialCount, so it has to stay declared ahead of
// them in the class.
PartialSelector::PartialSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int>& paramIds, bool imageMode, bool usesAlphas, int partialCount)
    : SCList(title),
      IViewControlled(generator, paramIds, this),
      mParamIds(paramIds),
      mPartialCount(std::max(partialCount, 0)),
      mDimBase(static_cast<std::size_t>(mPartialCount) + 1),
      mExclusiveBase(2 * static_cast<std::size_t>(mPartialCount) + 1),
      mImageMode(imageMode),
      mUsesAlphas(usesAlphas)
{
    setWantsKeyboardFocus(false);
    // The colour tables exist only with alphas. Otherwise they stay empty, which is why
    // UpdateItemStatus checks the position before it reads them.
    if (mUsesAlphas) {
        mAlphaColours.assign(static_cast<std::size_t>(mPartialCount), juce::Colour());
        mSelectedAlphaColours.assign(static_cast<std::size_t>(mPartialCount), juce::Colour());
    }
    RegisterSlot<void(const std::string&, int)>("PartialSelect_LastActive",
                                                [this](const std::string&, int index) { SelectPartial(index); });
    RegisterSlot<void(int, int)>("PartialSelect_UpdateItemStatus", [this](int item, int) { UpdateItemStatus(item); });
    // Works out and sends the status of each partial again, so a receiver can ask for the whole
    // row at once.
    RegisterSlot<void()>("PartialSelect_SendAllStatus", [this] {
        for (int i = 0; i < mPartialCount; ++i)
            UpdateItemStatus(i);
    });
    RegisterSlot<void(int)>("PartialSelect_Blink", [this](int item) { Blink(item); });
    RegisterSlot<void()>("PartialSelect_BlinkActive", [this] { BlinkActive(); });
    RegisterSignal<void(int, int)>("PartialSelect_ItemStatus", &mItemStatusSignal);
    RegisterSignal<void(int)>("PartialSelect_LastActiveSignal", &mLastActiveSignal);
}

PartialSelector::~PartialSelector()
{
    stopTimer();
}

// A position beyond the list or a negative id reads as 0, so a selector with fewer parameters
// behaves as if the absent ones were off.
float PartialSelector::ValueAt(std::size_t position)
{
    if (position >= mParamIds.size() || mParamIds[position] < 0)
        return 0.0f;
    return GetParameterController(mParamIds[position])->GetValue();
}

void PartialSelector::WriteAt(std::size_t position, float value)
{
    if (position < mParamIds.size() && mParamIds[position] >= 0)
        SetParamValue(mParamIds[position], value, true);
}

// The result counts from 1, and 0 means that no partial is active, so callers subtract 1 to get an
// item index or -1. With 13 values, 0.5 gives 6, which is item 5. A value of 1.0 gives 13, and the
// clamp brings it back to 12.
int PartialSelector::ActiveIndex()
{
    if (mParamIds.empty() || mParamIds.front() < 0)
        return 0;
    DeclarativeUI::IParameterController* active = GetParameterController(mParamIds.front());
    const int n = active->GetNbValues();
    if (n < 1)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(n) * active->GetValue()), 0, n - 1);
}

SmartComponent* PartialSelector::ItemAt(int index) const
{
    const std::vector<Item>& items = GetItems();
    return index >= 0 && static_cast<std::size_t>(index) < items.size()
               ? items[static_cast<std::size_t>(index)].component
               : nullptr;
}

int PartialSelector::IndexOfItem(const SmartComponent* component) const
{
    const std::vector<Item>& items = GetItems();
    const auto it =
        std::find_if(items.begin(), items.end(), [component](const Item& item) { return item.component == component; });
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

bool PartialSelector::IsSelected(int index) const
{
    const std::vector<int32_t>& selection = GetSelection();
    return std::find(selection.begin(), selection.end(), index) != selection.end();
}

// File names count from 1: path "img", item 0 and suffix "_on" give "img/1_on.png".
std::string PartialSelector::ImageOf(int item, const std::string& suffix) const
{
    return mImagePath + "/" + std::to_string(item + 1) + suffix + ".png";
}

// Reports the status as 0 normal, 1 selected, 2 hovered or 3 active. The first chain of tests sets
// up the alpha look and the second picks colour, suffix and status. An active item with alphas
// skips the second chain and keeps the 3 it was given in the first. An index without an item, such
// as the -1 of "none active", is ignored and sends no signal.
void PartialSelector::UpdateItemStatus(int i)
{
    SmartComponent* item = ItemAt(i);
    if (item == nullptr)
        return;
    const auto position = static_cast<std::size_t>(i);
    const int active = ActiveIndex() - 1;
    const bool on = ValueAt(1 + position) != 0.0f;
    const float dim = mParamIds.size() > mDimBase ? ValueAt(mDimBase + position) : 0.0f;
    const float exclusive = mParamIds.size() > mExclusiveBase ? ValueAt(mExclusiveBase + position) : 0.0f;

    juce::Colour colour = mDefaultColour;
    std::string suffix = mDefaultSuffix;
    int state = 0;
    const bool hasAlphaEntry = position < mAlphaColours.size();
    if (mUsesAlphas && i != active) {
        item->GetForeground().SetColour(juce::Colour(kNoColour));
    } else if (mUsesAlphas) {
        const juce::Colour t = hasAlphaEntry ? mAlphaColours[position] : juce::Colour();
        item->GetForeground().SetColour(t);
        GradientInfo gradient;
        gradient.type = GradientInfo::Linear;
        gradient.x0 = 0.0f;
        gradient.y0 = 0.0f;
        gradient.x1 = 0.0f;
        gradient.y1 = 1.0f;
        gradient.size = 1.0f;
        gradient.mirror = false;
        // The background gets the item's own colour at three quarters of its alpha, so an alpha of
        // 200 becomes 150.
        const auto alpha = static_cast<uint8_t>(std::min(255L, std::lround(t.getAlpha() * 0.75)));
        gradient.colours = {{1.0f, t.withAlpha(alpha).getARGB()}};
        item->GetBackground().SetGradient(gradient);
        item->GetBackground().SetGradientOn(true);
        state = 3;
    }
    if (!mUsesAlphas && i == active) {
        colour = mActiveColour;
        suffix = mActiveSuffix;
        state = 3;
    } else if (i != active) {
        // The order sets the priority: selected wins over disabled, and disabled over hovered.
        if (on) {
            colour = mUsesAlphas ? (position < mSelectedAlphaColours.size() ? mSelectedAlphaColours[position]
                                                                            : juce::Colour())
                                 : mSelectedColour;
            suffix = mSelectedSuffix;
            // A partial counts as disabled when its own dim value is set or when some partial is
            // exclusive, unless it is exclusive itself. Only the image shows this: the colour
            // stays the default one and the status sent is 0, but the hover look is held back.
            state = 1;
        } else if (exclusive == 0.0f && (mAnyExclusive || dim != 0.0f)) {
            suffix = mDisabledSuffix;
            state = 0;
        } else if (i == mHoveredItem) {
            colour = mHoverColour;
            suffix = mDefaultSuffix;
            state = 2;
        } else {
            state = 0;
        }
    }
    // Sent on each update, even if the status is the same as before. The index counts from 0.
    mItemStatusSignal(i, state);
    if (mImageMode)
        item->SetImage("bg-image", ImageOf(i, suffix));
    else
        item->SetBackgroundColour(colour);
    item->repaint();
}

// An index of -1 passes the check and stands for "no active partial": it is announced and written
// as 0.
void PartialSelector::SelectPartial(int a)
{
    if (a >= mPartialCount)
        return;
    mLastActiveSignal(a);
    if (!mParamIds.empty() && mParamIds.front() >= 0) {
        const int n = GetParameterController(mParamIds.front())->GetNbValues();
        // Inverse of ActiveIndex: item 5 with 13 values writes 6 / 12 = 0.5, which reads back as
        // 6. The test avoids a division by zero for a parameter with a single value.
        WriteAt(0, n - 1 != 0 ? static_cast<float>(a + 1) / static_cast<float>(n - 1) : 0.0f);
    }
    // The on switches are written from the list's selection and not from the argument, so the
    // selection has to be up to date before this method is called.
    for (int i = 0; i < mPartialCount; ++i)
        WriteAt(1 + static_cast<std::size_t>(i), IsSelected(i) ? 1.0f : 0.0f);
}

void PartialSelector::UpdateViewFromModel(int paramId)
{
    const auto it = std::find(mParamIds.begin(), mParamIds.end(), paramId);
    if (it == mParamIds.end())
        return;
    const auto position = static_cast<std::size_t>(it - mParamIds.begin());
    // The position tells how far a change reaches. The active parameter and an on switch each
    // refresh one item: with 12 partials, position 5 is the switch of item 4.
    if (position == 0) {
        UpdateItemStatus(ActiveIndex() - 1);
    } else if (position <= static_cast<std::size_t>(mPartialCount)) {
        UpdateItemStatus(static_cast<int>(position) - 1);
    } else {
        // A dim or exclusive value can alter the look of the whole row. mAnyExclusive is worked
        // out anew before the loop, because UpdateItemStatus reads it for each item.
        mAnyExclusive = false;
        if (mParamIds.size() > mExclusiveBase)
            for (int i = 0; i < mPartialCount; ++i)
                mAnyExclusive = mAnyExclusive || ValueAt(mExclusiveBase + static_cast<std::size_t>(i)) == 1.0f;
        for (int i = 0; i < mPartialCount; ++i)
            UpdateItemStatus(i);
    }
    repaint();
}

void PartialSelector::UpdateAfterChildrenLoading()
{
    // The base class goes first, because the code below works on the list's items.
    SCList::UpdateAfterChildrenLoading();
    if (mUsesAlphas) {
        // The colours the description gives the items become the partials'
        // colours; a child beyond the items or the partials has none.
        const std::size_t n = std::min({GetChildCount(), ItemCount(), mAlphaColours.size()});
        for (std::size_t i = 0; i < n; ++i) {
            SmartComponent* item = ItemAt(static_cast<int>(i));
            // Foreground becomes the active colour and background the selected one. Both are read
            // before the foreground is cleared, since the items carry these colours only until
            // then.
            mAlphaColours[i] = SetColourOrZero(item->GetForeground().GetColour());
            mSelectedAlphaColours[i] = SetColourOrZero(item->GetBackground().GetColour());
            item->GetForeground().SetColour(juce::Colour(kNoColour));
            item->repaint();
        }
    }
    // The flag is read when the children have been loaded, so SetFlashPartial has to be called
    // earlier, as Create does. Setting it later gives no flasher, and timerCallback then skips the
    // flash.
    if (mFlashPartial) {
        ComponentFlasherAttributes attributes;
        attributes.colour = juce::Colour(0xFFFFFFFFu);
        attributes.alpha = 1.0f;
        attributes.fadeInSteps = 2;
        attributes.holdSteps = 0;
        attributes.fadeOutSteps = 4;
        attributes.refreshRate = 20;
        attributes.refreshCompColorOnFlash = true;
        mFlasher = std::make_unique<ComponentFlasher>("flash-box-opt-" + GetDrawableName(), attributes);
        for (std::size_t i = 0; i < ItemCount(); ++i)
            mFlasher->AddComponent(ItemAt(static_cast<int>(i)), "bg-color",
                                   juce::Colour(ComponentFlasher::kMarkerColour));
    }
}

void PartialSelector::InitAfterAllGUILoaded()
{
    SCList::InitAfterAllGUILoaded();
    const int a = ActiveIndex() - 1;
    // Select has to precede SelectPartial, which copies the list's selection into the on switches.
    // The loop at the end then draws the items from the parameters just written.
    Select(a, true);
    SelectPartial(a);
    for (std::size_t i = 0; i < ItemCount(); ++i)
        UpdateItemStatus(static_cast<int>(i));
}

void PartialSelector::OnItemHover(SmartComponent* component)
{
    const int i = IndexOfItem(component);
    // The last active item is left out, so moving the mouse over it causes no update.
    if (i >= 0 && i != GetLastActive())
        UpdateItemStatus(i);
}

void PartialSelector::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    const int i = IndexOfItem(component);
    // mHoveredItem is set before OnItemHover runs, because UpdateItemStatus compares the item with
    // it.
    if (i >= 0)
        mHoveredItem = i;
    OnItemHover(component);
}

void PartialSelector::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    // Cleared only if the component being left is still the hovered one. When the next item's
    // enter event arrives first, its index is kept.
    if (IndexOfItem(component) == mHoveredItem)
        mHoveredItem = -1;
    OnItemHover(component);
}

void PartialSelector::Blink(int item)
{
    // The counters cover the first twelve items only.
    if (item < 0 || item >= kBlinkItems)
        return;
    // The counter is the remaining time in milliseconds: at 200 ms per tick it goes 800, 600, 400,
    // 200, which makes four blink ticks. A timer that is already running keeps its period.
    mBlinkCounters[static_cast<std::size_t>(item)] = 800;
    if (!isTimerRunning())
        startTimer(kBlinkMs);
}

// Gives the active item 900 ms, three ticks of 300 ms. ActiveIndex counts from 1, hence the i + 1.
// With no active partial no counter is set, and a timer started here stops at its first tick
// unless another item is still blinking.
void PartialSelector::BlinkActive()
{
    const int active = ActiveIndex();
    const std::size_t n = std::min(ItemCount(), static_cast<std::size_t>(kBlinkItems));
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<int>(i) + 1 == active)
            mBlinkCounters[i] = 900;
    if (!isTimerRunning())
        startTimer(kBlinkActiveMs);
}

void PartialSelector::timerCallback()
{
    const int period = getTimerInterval();
    // The period is a divisor below and the amount taken off each counter, so it must not be 0.
    if (period <= 0)
        return;
    bool anyPositive = false;
    for (int i = 0; i < kBlinkItems; ++i) {
        int& counter = mBlinkCounters[static_cast<std::size_t>(i)];
        // Items that are not blinking get their normal look on each tick, which is also how an
        // item recovers after its last blink. The test is <= 0 because a counter need not be a
        // multiple of the period: 800 in steps of 300 ends at -100. Indices without an item do no
        // harm, as UpdateItemStatus returns early.
        if (counter <= 0) {
            UpdateItemStatus(i);
            continue;
        }
        anyPositive = true;
        SmartComponent* item = ItemAt(i);
        if (item != nullptr) {
            if (mFlashPartial && mFlasher != nullptr)
                mFlasher->FlashComponent(item);
            // The remainder alternates from tick to tick: at 200 ms, 800 % 400 is 0 and shows the
            // disabled image, then 600 % 400 is 200 and shows the active one.
            if (mImageMode)
                item->SetImage("bg-image", ImageOf(i, counter % (2 * period) != 0 ? mActiveSuffix
                                                                                  : mDisabledSuffix));
            item->repaint();
        }
        counter -= period;
    }
    // The timer stops one tick after the last counter has run out, so that this tick can restore
    // the normal looks.
    if (!anyPositive)
        stopTimer();
}

}  // namespace Korvane::JuceKorvaneLib
