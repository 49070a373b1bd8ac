/*
 * Keeps a browser list as a vector of row slots that stay null until their row comes near the
 * visible area. SetItemCount sizes the content and the vector, and EnsureItemsAround then fills
 * slots from the browser's item info through CreateItem and CreateSeparator, again when the list
 * scrolls or selects. Rows are cloned from a template, so without an item template none are made.
 * The selected and the current index are separate positions in that vector, and ClearRows resets
 * both when it empties it. The vectors own the rows and separators, while the content component
 * only displays them.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/layout/Flex.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kListSource = "jucekorvanelib/src/MultiColumnBrowser/MCBBrowserListContainer";

// The column's content: a vertical flex whose rows the list places itself
// (each row lays itself out for its index, rows are made around the visible
// area only), so the flex's own placement never moves them.
class MCBListContent : public DeclarativeUI::Flex
{
public:
    explicit MCBListContent(const std::string& name) : Flex(name, true) {}

protected:
    void Relayout() override {}
};

// The height of 100 is a placeholder until SetItemCount computes the real one. The width is kept
// at 1 or more even for a list that has no size yet.
std::unique_ptr<DeclarativeUI::Flex> MakeContent(const std::string& listName, int width)
{
    auto content = std::make_unique<MCBListContent>(listName + "_viewport");
    content->setBounds(0, 0, std::max(width, 1), 100);
    // Sized by the list from its rows, never from the list's own size.
    content->SetScaleMode(0);
    return content;
}

}  // namespace

MCBBrowserListContainer* MCBBrowserListContainer::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const int64_t columns = GetAttributeValue<int64_t>("number-of-column", node, nullptr, 1, shared.mNumericConstants,
                                                      int64_t{2147483647});
    // The check comes before the cast to unsigned below, where a negative number would turn into a
    // huge column count. Zero is refused as well, because no row could be placed.
    if (columns < 1)
        throw CException("MCBBrowserlistcontainer " + name + ": attribute number-of-column must be at least 1, not " +
                             std::to_string(columns),
                         kListSource, __LINE__);
    auto list = std::make_unique<MCBBrowserListContainer>(name, &shared);
    list->ReadAttributes(node, nullptr, shared);
    // Then again with the node's predefined style, which fills what the node leaves out.
    list->ReadAttributes(node, shared.GetStyle(node), shared);
    list->mColumns = static_cast<uint64_t>(columns);
    return list.release();
}

MCBBrowserListContainer::MCBBrowserListContainer(const std::string& name, SShared* shared)
    : ZoomableComponent(name, name + "_viewport", false, false, false, false), mShared(shared)
{
    std::unique_ptr<DeclarativeUI::Flex> content = MakeContent(name, 100);
    // The raw pointer is taken before the release, since the base owns the content from the next
    // line on and mContent only refers to it.
    mContent = content.get();
    AddSmartChild(content.release());
    addAndMakeVisible(mContent);
}

MCBBrowserListContainer::~MCBBrowserListContainer()
{
    // The rows go first: the content they stand on belongs to the base.
    mSeparators.clear();
    mItems.clear();
}

// The copy starts without rows, and this method hands over neither the item template, the
// separators nor the browser, so they have to be supplied before rows can appear.
std::unique_ptr<MCBBrowserListContainer> MCBBrowserListContainer::Clone(const std::string& name) const
{
    auto list = std::make_unique<MCBBrowserListContainer>(name, mShared);
    list->CopyAttributesFrom(*this);
    // The name is set again after the attribute copy so that the clone ends up with its own name
    // whatever the attributes brought along.
    list->SetName(name);
    list->setName(name);
    list->mColumns = mColumns;
    list->setBounds(getBounds());
    list->SetDeclaredBounds(GetDeclaredBounds());
    list->mContent->setSize(std::max(getWidth(), 1), 100);
    return list;
}

// Keeps a private copy, so the declared separator is not needed afterwards. A vertical one
// separates columns and any other separates rows; a second one of the same kind replaces the
// first.
void MCBBrowserListContainer::TakeSeparatorFrom(const MCBSeparator& declared)
{
    std::unique_ptr<MCBSeparator> copy = declared.Clone();
    copy->CopyLook(declared, -1, 0.0, 0.0, -1);
    if (copy->IsVertical())
        mColumnSeparatorTemplate = std::move(copy);
    else
        mRowSeparatorTemplate = std::move(copy);
}

float MCBBrowserListContainer::Scale() const
{
    return GetScaleFactor();
}

// Rounds down after scaling: a template 25 high at scale 1.5 gives 37. The result is 0 without a
// template, so code that divides by row heights has to check for that.
int MCBBrowserListContainer::GetItemHeight() const
{
    return mItemTemplate == nullptr ? 0 : static_cast<int>(std::floor(mItemTemplate->getHeight() * Scale()));
}

int MCBBrowserListContainer::GetSeparatorHeight() const
{
    return mRowSeparatorTemplate == nullptr ? 0
                                            : static_cast<int>(std::floor(mRowSeparatorTemplate->getHeight() * Scale()));
}

// Adds two heights that were each rounded down. At scale 1.5 an item of 25 and a separator of 3
// give 37 + 4 = 41, not the 42 that rounding their sum would give.
int MCBBrowserListContainer::RowHeight() const
{
    return GetItemHeight() + GetSeparatorHeight();
}

// Null means either that the index is out of range or that the row has not been made yet, so
// callers must check the result even for a valid index.
IMCBBrowserItem* MCBBrowserListContainer::GetItem(uint64_t index) const
{
    return index < mItems.size() ? mItems[index].get() : nullptr;
}

uint64_t MCBBrowserListContainer::GetCreatedItemCount() const
{
    return static_cast<uint64_t>(std::count_if(mItems.begin(), mItems.end(), [](const auto& i) { return i != nullptr; }));
}

// Selected and current are reset together with the rows because they are indexes into the vector
// being emptied.
void MCBBrowserListContainer::ClearRows()
{
    mSeparators.clear();
    mItems.clear();
    mSelected = kNone;
    mCurrent = kNone;
}

void MCBBrowserListContainer::SetItemCount(uint64_t count)
{
    // This special count means one row fewer than now, or none if the list is empty. It has to be
    // worked out before ClearRows empties the vector. A maintainer should also note that any new
    // count drops the selection.
    if (count == static_cast<uint64_t>(-3))
        count = mItems.empty() ? 0 : mItems.size() - 1;
    if (count != 0)
        setVisible(true);
    ClearRows();
    const float s = Scale();
    double height = static_cast<double>(GetItemHeight()) * static_cast<double>(count);
    // There is one separator fewer than there are rows. Ten rows of 37 with separators of 4 in one
    // column need 370 + 36 = 406. The check for a positive count keeps the unsigned subtraction
    // from wrapping.
    if (mRowSeparatorTemplate != nullptr && count > 0)
        height += std::floor(mRowSeparatorTemplate->getHeight() * s) * static_cast<double>(count - 1);
    double width = mItemTemplate == nullptr ? 0.0 : std::floor(mItemTemplate->getWidth() * s);
    if (mColumnSeparatorTemplate != nullptr && mColumns > 1)
        width += std::floor(mColumnSeparatorTemplate->getWidth() * s) * static_cast<double>(mColumns - 1);
    if (mColumns > 1) {
        width *= static_cast<double>(mColumns);
        height /= static_cast<double>(mColumns);
    }
    mContent->setBounds(0, 0, static_cast<int>(width), static_cast<int>(height));
    // The slots start out null. Only those near the top are filled now; the others follow as the
    // list scrolls.
    mItems.resize(count);
    EnsureItemsAround(0);
    repaint();
}

// Makes the missing rows in a window that starts one screen before the given index. With one
// column, a height of 400 and rows of 40, a screen holds 10 rows, so index 25 covers 15 to 44 and
// index 5 covers 0 to 29. Rows that exist are left alone, and none are removed here.
void MCBBrowserListContainer::EnsureItemsAround(uint64_t first)
{
    const int rowHeight = RowHeight();
    if (mColumns == 0 || mItems.empty())
        return;
    // Without a usable row height, or in a list lower than one row, a screen counts as one row,
    // which avoids a division by zero and an empty window.
    const uint64_t rows = std::max<uint64_t>(1, rowHeight > 0 ? static_cast<uint64_t>(getHeight() / rowHeight) : 1);
    const uint64_t perScreen = rows * mColumns;
    const uint64_t start = first > perScreen ? first - perScreen : 0;
    const uint64_t end = start + 3 * mColumns * perScreen;
    for (uint64_t i = start; i < end && i < mItems.size(); ++i) {
        if (mItems[i] != nullptr)
            continue;
        // The separator belongs to the gap before this row, so the first row brings none and
        // nothing follows the last one.
        if ((mRowSeparatorTemplate != nullptr || mColumnSeparatorTemplate != nullptr) && i > 0)
            CreateSeparator(i - 1);
        // A list without a browser still gets its rows, filled from a default item info.
        const IMCBBrowser::ItemInfo info = mBrowser != nullptr ? mBrowser->GetItemInfo(GetListIndex(), i)
                                                               : IMCBBrowser::ItemInfo{};
        CreateItem(info.displayName, i, info.readOnly, info.leaf, info.deleteAllowed);
    }
}

// The order matters: the read-only flag and the text are set before CreateIcons, which uses both
// to choose the icon file, and the row joins the content before LayOut runs. Without an item
// template, or for an index beyond the vector, nothing is made.
void MCBBrowserListContainer::CreateItem(const std::string& name, uint64_t index, bool readOnly, bool leaf,
                                         bool deleteAllowed)
{
    if (mItemTemplate == nullptr || index >= mItems.size())
        return;
    std::unique_ptr<IMCBBrowserItem> item = mItemTemplate->Clone(name);
    item->SetList(this);
    item->SetRowIndex(static_cast<int64_t>(index));
    item->SetReadOnly(readOnly);
    const double hGap = mColumnSeparatorTemplate != nullptr ? std::floor(mColumnSeparatorTemplate->getWidth() * Scale()) : 0.0;
    item->CopyFromTemplate(*mItemTemplate, static_cast<int64_t>(index), {hGap, static_cast<double>(GetSeparatorHeight())});
    item->SetItemText(name);
    item->CreateIcons(*mItemTemplate, leaf, deleteAllowed);
    // The pointer is kept because the next line moves ownership into the vector. The content shows
    // the row but does not own it.
    IMCBBrowserItem* raw = item.get();
    mItems[index] = std::move(item);
    mContent->addAndMakeVisible(raw);
    raw->LayOut(*mItemTemplate, {hGap, static_cast<double>(GetSeparatorHeight())});
    if (mBrowser != nullptr) {
        const std::string& icon = leaf ? mBrowser->GetLeafIconText() : mBrowser->GetNodeIconText();
        const std::string& active = leaf ? mBrowser->GetLeafIconTextActive() : mBrowser->GetNodeIconTextActive();
        // An empty text from the browser leaves the icon text that the row already has.
        if (!icon.empty())
            raw->SetIconText(icon);
        if (!active.empty())
            raw->SetActiveIconText(active);
    }
}

void MCBBrowserListContainer::CreateSeparator(uint64_t afterIndex)
{
    // In a grid of three columns, indexes 0 and 1 are followed by a column separator and index 2,
    // the end of its line, by a row separator. A single column has row separators throughout. If
    // the matching template is missing, the gap stays empty.
    const bool column = mColumns > 1 && (afterIndex % mColumns) + 1 != mColumns;
    const MCBSeparator* separatorTemplate = column ? mColumnSeparatorTemplate.get() : mRowSeparatorTemplate.get();
    if (separatorTemplate == nullptr)
        return;
    std::unique_ptr<MCBSeparator> separator = separatorTemplate->Clone();
    separator->SetSeparatorIndex(afterIndex);
    const double spacing = mItemTemplate != nullptr ? std::floor(mItemTemplate->getWidth() * Scale()) : 0.0;
    separator->CopyLook(*separatorTemplate, static_cast<int64_t>(afterIndex), GetItemHeight(), spacing,
                        static_cast<int64_t>(mColumns));
    MCBSeparator* raw = separator.get();
    mSeparators.push_back(std::move(separator));
    mContent->addAndMakeVisible(raw);
}

// Moves the selection, and the current mark too if asked. The new index is stored even when no
// such row exists, so a negative index simply clears the old selection. The signal is sent only
// once a row has really been selected.
void MCBBrowserListContainer::SelectIndex(int64_t index, bool alsoCurrent)
{
    const IMCBBrowserItem* t = mItemTemplate.get();
    if (mSelected >= 0)
        if (IMCBBrowserItem* previous = GetItem(static_cast<uint64_t>(mSelected)); previous != nullptr && t != nullptr) {
            previous->SetSelected(false);
            previous->SetState(*t, IMCBBrowserItem::kNormal);
        }
    if (alsoCurrent) {
        if (mCurrent >= 0)
            if (IMCBBrowserItem* current = GetItem(static_cast<uint64_t>(mCurrent)); current != nullptr && t != nullptr)
                current->SetState(*t, IMCBBrowserItem::kNormal);
        mSelected = mCurrent = index;
    } else {
        mSelected = index;
    }
    if (index < 0 || static_cast<uint64_t>(index) >= mItems.size() || t == nullptr)
        return;
    // The target may lie far from the visible area and not exist yet, so its surroundings are made
    // before it is looked up.
    EnsureItemsAround(static_cast<uint64_t>(index));
    IMCBBrowserItem* item = GetItem(static_cast<uint64_t>(index));
    if (item == nullptr)
        return;
    item->SetSelected(true);
    item->SetState(*t, mCurrent == index ? IMCBBrowserItem::kSelectedCurrent : IMCBBrowserItem::kSelected);
    // The signal object exists only after somebody has registered for it.
    if (mSelectedItemText)
        (*mSelectedItemText)(item->GetText());
}

// Moves the current mark without touching the selection. Unlike SelectIndex it makes no rows, so
// an index whose row is not there yet is only remembered and sends no signal.
void MCBBrowserListContainer::SetCurrentIndex(int64_t index)
{
    const IMCBBrowserItem* t = mItemTemplate.get();
    if (t == nullptr) {
        mCurrent = index;
        return;
    }
    if (mCurrent >= 0)
        if (IMCBBrowserItem* previous = GetItem(static_cast<uint64_t>(mCurrent)))
            previous->SetState(*t, IMCBBrowserItem::kNormal);
    mCurrent = index;
    if (index >= 0)
        if (IMCBBrowserItem* item = GetItem(static_cast<uint64_t>(index))) {
            item->SetState(*t, mSelected == index ? IMCBBrowserItem::kSelectedCurrent : IMCBBrowserItem::kCurrent);
            if (mPreSelectedItemText)
                (*mPreSelectedItemText)(item->GetText());
        }
    // The selected row is painted again last because it may have been the previous current row and
    // just been set to normal. With 3 both selected and current, moving to 4 sets row 3 to normal,
    // row 4 to current and then row 3 back to selected.
    if (mSelected >= 0)
        if (IMCBBrowserItem* selected = GetItem(static_cast<uint64_t>(mSelected)))
            selected->SetState(*t, mSelected == mCurrent ? IMCBBrowserItem::kSelectedCurrent : IMCBBrowserItem::kSelected);
}

// Aims at a point some rows away from the current one so that its neighbours come into view. If 10
// rows fit, the offset is 6 rows when centring, 2 rows up when moving upwards and 3 rows down
// otherwise. Nothing scrolls if the current row has not been made.
void MCBBrowserListContainer::ScrollToCurrent(bool centre, bool upwards)
{
    if (mCurrent < 0)
        return;
    IMCBBrowserItem* item = GetItem(static_cast<uint64_t>(mCurrent));
    const int rowHeight = RowHeight();
    if (item == nullptr || rowHeight <= 0)
        return;
    const int rows = std::max(1, getHeight() / rowHeight);
    const int offset = centre ? rows / 2 + 1 : upwards ? -(rows / 4) : rows / 4 + 1;
    AutoScrollAt(0, item->getY() + offset * rowHeight, 0, mContent->getHeight());
    repaint();
}

// Makes rows around the present view position before the base class scrolls, so that the area
// being left or entered is not blank.
void MCBBrowserListContainer::AutoScrollAt(int x, int y, int border, int maximumSpeed)
{
    if (mItemTemplate != nullptr && mColumns > 0) {
        const int unscaled = mItemTemplate->getHeight() + (mRowSeparatorTemplate != nullptr ? mRowSeparatorTemplate->getHeight() : 0);
        const int top = GetViewport().getViewPositionY();
        if (unscaled > 0)
            EnsureItemsAround(static_cast<uint64_t>(top / unscaled) / mColumns);
    }
    ZoomableComponent::AutoScrollAt(x, y, border, maximumSpeed);
}

void MCBBrowserListContainer::VisibleAreaChanged(const juce::Rectangle<int>& area)
{
    ZoomableComponent::VisibleAreaChanged(area);
    const int rowHeight = RowHeight();
    // A negative position is ignored, since converting it to unsigned would give an enormous
    // index. With rows of 41, a view that starts at 410 asks for the rows around 10.
    if (rowHeight > 0 && area.getY() >= 0)
        EnsureItemsAround(static_cast<uint64_t>(area.getY() / rowHeight));
}

void MCBBrowserListContainer::RepaintItems()
{
    for (const auto& item : mItems)
        if (item != nullptr)
            item->repaint();
    mContent->repaint();
}

void MCBBrowserListContainer::ApplyItemsActiveColor(const std::string& colour)
{
    // A text that is not a colour changes nothing.
    const std::optional<juce::Colour> parsed = AColour::StringToColour(colour);
    if (!parsed)
        return;
    const uint32_t argb = parsed->getARGB();
    // The template gets the colour as well, because rows made later are cloned from it.
    if (mItemTemplate != nullptr)
        mItemTemplate->SetActiveBackground(argb);
    for (const auto& item : mItems)
        if (item != nullptr) {
            item->SetActiveBackground(argb);
            // An item that is on takes the colour at once, and its hover
            // background with it (unless it has an on-state hover colour).
            item->SetColour(argb);
            item->repaint();
        }
}

// The rows are dropped, not just hidden, so showing the list again takes a SetItemCount with a
// count above zero.
void MCBBrowserListContainer::Hide()
{
    ClearRows();
    setVisible(false);
}

void MCBBrowserListContainer::mouseEnter(const juce::MouseEvent& e)
{
    // The event is passed on in the browser's own coordinates.
    if (mBrowser != nullptr)
        mBrowser->mouseEnter(e.getEventRelativeTo(mBrowser));
    ZoomableComponent::mouseEnter(e);
}

bool MCBBrowserListContainer::keyPressed(const juce::KeyPress& key)
{
    // The base class sees the key first, but its answer is ignored: only the browser decides
    // whether the key counts as handled.
    ZoomableComponent::keyPressed(key);
    return mBrowser != nullptr && mBrowser->keyPressed(key);
}

void MCBBrowserListContainer::UpdateAfterChildrenLoading()
{
    ZoomableComponent::UpdateAfterChildrenLoading();
    mCheckBounds = false;
    SetAdaptToChildrenHeight(false);
    SetAdaptToChildrenWidth(false);
    // The content follows its rows down, one column of them (wrapped into
    // several columns by a multi-column list).
    mContent->SetAdaptToChildren(true);
    mContent->SetDirection(juce::FlexBox::Direction::column);
    mContent->DeriveMeasuringFlags();
    // Shows only where no row covers the content.
    mContent->GetBackground().SetColour(juce::Colour(0xff008000));
    mContent->mCheckBounds = true;
    GetViewport().SetScrollBars(true, false, true, false);
    // Runs last so that the list starts out empty and without a selection; the rows come with the
    // first SetItemCount.
    ClearRows();
}

// Column wrapping is set up here for lists with more than one column, and the measuring flags are
// derived again because the wrap mode has changed since they were last computed. Such a list also
// turns off keyboard control for the browser it belongs to.
void MCBBrowserListContainer::InitAfterAllGUILoaded()
{
    ZoomableComponent::InitAfterAllGUILoaded();
    if (mColumns > 1) {
        if (mBrowser != nullptr)
            mBrowser->SetKeyboardEnabled(false);
        // The rows fill the columns row by row.
        mContent->SetWrap(juce::FlexBox::Wrap::wrap);
        mContent->DeriveMeasuringFlags();
    }
}

bool MCBBrowserListContainer::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetItemsBGActiveColor") {
        RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(
                                                         [this](const std::string& c) { ApplyItemsActiveColor(c); }));
        return true;
    }
    return ZoomableComponent::RegisterSlotImpl(name);
}

// A signal is created on its first registration and reused afterwards, so registering again keeps
// existing connections. The list owns the object and hands out a plain pointer, which is valid
// only as long as the list lives.
bool MCBBrowserListContainer::RegisterSignalImpl(const std::string& name)
{
    auto* slot = name == "PreSelectedItemText" ? &mPreSelectedItemText
                 : name == "SelectedItemText"  ? &mSelectedItemText
                                               : nullptr;
    if (slot == nullptr)
        return ZoomableComponent::RegisterSignalImpl(name);
    if (*slot == nullptr)
        *slot = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
    RegisterSignal(name, slot->get());
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
