/*
 * Paints a header above a result list, with an optional title band over a row of column titles,
 * and turns clicks on its child buttons into sort and choice changes. Loading looks the children
 * up by name and attaches them to their columns, and layout then gives the columns their places;
 * painting waits for the first and uses the second. A child's event is traced back to its column,
 * which changes that column's state, and listeners are then told. The column list is the shared
 * state: child pointers, direction, choice and title all live there, next to the index of the sort
 * column.
 */
#include "jucekorvanelib/widgets/lists/ResultListHeader.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

// Both font sizes are stored as given here; UpdateAfterChildrenLoading later turns them into
// fractions of the width.
ResultListHeader::ResultListHeader(const std::string& name, const ResultList::Attributes& attributes)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mDisplayTitle(attributes.displayTitle),
      mTitleColour(attributes.titleColour),
      mHeaderColour(attributes.headerColour),
      mBarColour(attributes.barColour),
      mTextActiveColour(attributes.textActiveColour),
      mTextGreyColour(attributes.textGreyColour),
      mTitleFont(attributes.titleFont),
      mFont(attributes.font),
      mTitleFontSize(attributes.titleFontSize),
      mFontSize(attributes.fontSize),
      mScrollBarWidth(attributes.scrollbarWidth),
      mPaddingX(attributes.paddingX)
{
}

ResultListHeader::~ResultListHeader() = default;

// Goes through a copy of the set, because a callback may add or remove listeners and so invalidate
// an iterator. The lookup before each call skips a listener that an earlier callback removed; one
// added meanwhile is first told the next time.
void ResultListHeader::NotifyColumnChoiceSelected(int column, int64_t choice, bool flag)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnColumnChoiceSelected(column, choice, flag);
}

void ResultListHeader::NotifySortChanged(int column, int64_t choice, bool descending)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnSortChanged(column, choice, descending);
}

bool ResultListHeader::RegisterSlotImpl(const std::string& name)
{
    // Points at the colour member that the slot will write. Both names can share one handler this
    // way, and any other name goes to the base class.
    juce::Colour* target = nullptr;
    if (name == "SetTitleColor")
        target = &mTitleColour;
    else if (name == "SetTextActiveColor")
        target = &mTextActiveColour;
    if (target == nullptr)
        return SmartComponent::RegisterSlotImpl(name);
    RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(
                                                     [this, target](const std::string& text) {
                                                         *target = juce::Colour(ParseHexColour(text));
                                                         repaint();
                                                     }));
    return true;
}

// ------------------------------------------------------------ children

void ResultListHeader::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The sizes become fractions of the width so that the text grows with the header: 24 at width
    // 800 is stored as 0.03, and painting at width 1200 gives 36. A second run would divide again.
    // The test avoids a division by zero.
    if (getWidth() > 0) {
        mTitleFontSize /= static_cast<float>(getWidth());
        mFontSize /= static_cast<float>(getWidth());
    }
    const std::string name = GetComponentName();
    for (std::size_t i = 0; i < mColumns.size(); ++i) {
        Column& column = mColumns[i];
        // Child names count from 1 while columns count from 0, so column 0 looks for the names
        // ending in "1". The columns must therefore exist before this runs.
        const std::string n = std::to_string(i + 1);
        SmartComponent* sort = GetChild(name + " Sort Button " + n, false);
        SmartComponent* selector = GetChild(name + " Sel Button " + n, false);
        SmartComponent* header = GetChild(name + " Header Component " + n, false);
        // A child that is missing or is not a Button leaves a null pointer, which the rest of the
        // code tests for.
        column.sortButton = dynamic_cast<Button*>(sort);
        column.selectorButton = dynamic_cast<Button*>(selector);
        column.headerComponent = header;
        for (SmartComponent* child : {sort, selector, header})
            if (child != nullptr)
                child->AddListener(this);
    }
    SetSortColumn(0);
    mReady = true;
}

void ResultListHeader::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    mDesignWidth = getWidth();
}

// Clears the pointers to a child that is going away, so that later colouring, layout and painting
// don't touch a deleted component.
void ResultListHeader::onSmartComponentDeleted(SmartComponent* component)
{
    for (Column& column : mColumns) {
        if (column.sortButton == component)
            column.sortButton = nullptr;
        if (column.selectorButton == component)
            column.selectorButton = nullptr;
        if (column.headerComponent == component)
            column.headerComponent = nullptr;
    }
}

// Gives the column index and the kind of child: 0 sort button, 1 selector button, 2 header
// component. {-1, -1} means that no column owns the component. The null tests keep a null argument
// from matching a column that lacks a child.
std::pair<int, int> ResultListHeader::ColumnOf(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mColumns.size(); ++i) {
        const Column& column = mColumns[i];
        const int k = static_cast<int>(i);
        if (column.sortButton != nullptr && column.sortButton == component)
            return {k, 0};
        if (column.selectorButton != nullptr && column.selectorButton == component)
            return {k, 1};
        if (column.headerComponent != nullptr && column.headerComponent == component)
            return {k, 2};
    }
    return {-1, -1};
}

juce::Colour ResultListHeader::ActiveColour() const
{
    // The highlight is the component's own text colour; mTextActiveColour is a separate colour,
    // used for the secondary text.
    return GetTextDrawable().GetTextColour();
}

// ------------------------------------------------------------ sorting

void ResultListHeader::SetSortColumn(int column)
{
    if (column < 0 || column >= static_cast<int>(mColumns.size()))
        return;
    mSortColumn = column;
    const juce::Colour active = ActiveColour();
    for (std::size_t k = 0; k < mColumns.size(); ++k) {
        Column& c = mColumns[k];
        const uint32_t colour = (static_cast<int>(k) == column ? active : mTextGreyColour).getARGB();
        if (c.sortButton != nullptr)
            c.sortButton->SetTextColorActive(colour);
        if (c.selectorButton != nullptr)
            c.selectorButton->SetTextColorInactive(colour);
        if (c.sortButton != nullptr) {
            // Where a header component shows the title, the sort button appears on the sort column
            // alone. Without one the button's visibility is left untouched.
            if (c.headerComponent != nullptr)
                c.sortButton->setVisible(static_cast<int>(k) == column);
            c.sortButton->repaint();
        }
    }
    for (std::size_t k = 0; k < mColumns.size(); ++k)
        if (SmartComponent* header = mColumns[k].headerComponent) {
            header->SetTextColour(static_cast<int>(k) == column ? active : mTextGreyColour);
            header->repaint();
        }
}

// The index is not checked here, so it must come from a valid column.
void ResultListHeader::ShowSortGlyph(int column)
{
    Column& c = mColumns[static_cast<std::size_t>(column)];
    if (c.sortButton != nullptr)
        c.sortButton->SetIconText(c.descending ? kDescendingGlyph : kAscendingGlyph);
}

void ResultListHeader::onSmartComponentClicked(SmartComponent* component)
{
    const auto [k, which] = ColumnOf(component);
    if (k < 0)
        return;
    Column& column = mColumns[static_cast<std::size_t>(k)];
    if (which == 0) {
        // Only a click on the column already sorted by flips the direction; another column keeps
        // the direction it had last. Listeners hear of the sort before mSortColumn moves to the
        // new column.
        if (k == mSortColumn)
            column.descending = !column.descending;
        ShowSortGlyph(k);
        NotifySortChanged(k, column.choice, column.descending);
        SetSortColumn(k);
    } else if (which == 1) {
        OpenSelector(k);
    } else {
        // A header component acts as a sort button too, but switching to another column also
        // reports choice 0 for it. Here the sort column has already moved when listeners are
        // called.
        if (k == mSortColumn) {
            column.descending = !column.descending;
            ShowSortGlyph(k);
        } else {
            SetSortColumn(k);
            NotifyColumnChoiceSelected(k, 0, true);
        }
        NotifySortChanged(k, column.choice, column.descending);
        repaint();
    }
}

void ResultListHeader::OpenSelector(int k)
{
    const Column& column = mColumns[static_cast<std::size_t>(k)];
    // With fewer than two choices there is nothing to pick, so no menu opens.
    if (column.choices.size() < 2)
        return;
    juce::PopupMenu menu;
    // Item ids start at 1 because a popup menu returns 0 when it is dismissed. The third choice,
    // index 2, has id 3, and the callback subtracts 1 again.
    for (std::size_t i = 0; i < column.choices.size(); ++i)
        menu.addItem(static_cast<int>(i) + 1, juce::String::fromUTF8(column.choices[i].c_str()), true,
                     static_cast<int64_t>(i) == column.choice);
    juce::PopupMenu::Options options;
    if (column.selectorButton != nullptr)
        options = options.withTargetComponent(column.selectorButton);
    // The menu answers later, when the header may be gone or its columns changed. The safe pointer
    // and the repeated range checks cover this, and the column is looked up afresh by index
    // instead of keeping a reference.
    juce::Component::SafePointer<ResultListHeader> self(this);
    DeclarativeUI::ShowPopupMenuAsync(std::move(menu), options, [self, k](int item) {
        if (self == nullptr || item <= 0)
            return;
        ResultListHeader& header = *self;
        if (k >= static_cast<int>(header.mColumns.size()))
            return;
        Column& c = header.mColumns[static_cast<std::size_t>(k)];
        if (static_cast<std::size_t>(item) > c.choices.size())
            return;
        c.choice = item - 1;
        c.title = c.choices[static_cast<std::size_t>(item - 1)];
        header.NotifyColumnChoiceSelected(k, item - 1, true);
        // A choice made in the current sort column raises only the choice event; in another column
        // it makes that column the sort column and raises the sort event too.
        if (k != header.mSortColumn) {
            header.SetSortColumn(k);
            header.NotifySortChanged(k, c.choice, c.descending);
        }
        header.repaint();
    });
}

void ResultListHeader::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    const auto [k, which] = ColumnOf(component);
    // Only header components get the hover colour.
    if (k < 0 || which != 2)
        return;
    component->SetTextColour(ActiveColour());
    component->repaint();
}

void ResultListHeader::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    const auto [k, which] = ColumnOf(component);
    if (k < 0 || which != 2)
        return;
    // Restores the colour that SetSortColumn would give, so the sort column stays highlighted
    // after the mouse leaves.
    component->SetTextColour(k == mSortColumn ? ActiveColour() : mTextGreyColour);
    component->repaint();
}

// ------------------------------------------------------------ layout and painting

void ResultListHeader::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    for (Column& column : mColumns)
        for (Button* button : {column.sortButton, column.selectorButton})
            if (button != nullptr)
                button->UpdateTextLayout();
    // Sets the x, textX and textWidth that painting reads. With width 1000 and an inset of 0.125
    // the content is 750 wide; a first column of ratio 0.5 runs from 125 to 500, where the second
    // starts.
    LayOutResultColumns(mColumns, getWidth(), mPaddingX);
}

int ResultListHeader::GetTitleBandBottom() const
{
    // Must match t in PaintContent. The division comes first and rounds down: height 50 gives 12,
    // so the band ends at 24, not 25.
    return mTitle.empty() ? 0 : 2 * (getHeight() / 4);
}

void ResultListHeader::PaintContent(juce::Graphics& g)
{
    if (!mReady)
        return;
    const int W = getWidth();
    const int H = getHeight();
    const float s = GetScaleFactor();
    const int p = static_cast<int>(static_cast<float>(W) * mPaddingX);
    const int c = W - 2 * p;
    // With a title, the second quarter of the height holds it and the column titles start halfway
    // down: height 80 gives o = 20 and t = 40. Without one both are 0 and the columns take the
    // full height.
    const int o = mTitle.empty() ? 0 : H / 4;
    const int t = 2 * o;
    const juce::Colour background = GetBackground().GetColour();
    g.setColour(background);
    g.fillRect(g.getClipBounds());

    const float titlePoints = static_cast<float>(W) * mTitleFontSize;
    if (mDisplayTitle && !mTitle.empty()) {
        g.setFont(AFont::GetInstance().GetFont(mTitleFont).withPointHeight(titlePoints));
        g.setColour(mTitleColour);
        g.drawText(juce::String::fromUTF8(mTitle.c_str()), juce::Rectangle<int>(p, o, c, t - o),
                   juce::Justification::centredLeft, true);
    }
    if (mDisplayTitle && !mSecondaryText.empty()) {
        const int q = static_cast<int>(static_cast<float>(c) * 0.25f);
        g.setFont(AFont::GetInstance().GetFont(mFont).withPointHeight(titlePoints));
        g.setColour(mTextActiveColour);
        g.drawText(juce::String::fromUTF8(mSecondaryText.c_str()), juce::Rectangle<int>(q, o, c - q, t - o),
                   juce::Justification::centredLeft, true);
    }

    g.setFont(AFont::GetInstance().GetFont(mFont).withPointHeight(static_cast<float>(W) * mFontSize));
    const juce::Colour active = ActiveColour();
    for (std::size_t k = 0; k < mColumns.size(); ++k) {
        const Column& column = mColumns[k];
        if (column.headerComponent != nullptr) {
            // The child draws the title itself. Handing it over at each painting means that a
            // changed title needs no more than a repaint.
            column.headerComponent->SetText(column.title);
            continue;
        }
        g.setColour(static_cast<int>(k) == mSortColumn ? active : mHeaderColour);
        g.drawText(juce::String::fromUTF8(column.title.c_str()),
                   juce::Rectangle<int>(column.textX, t, column.textWidth, H - t),
                   juce::Justification(column.justification), true);
    }

    // One-pixel gaps in the background colour at the left edge of every column but the first. They
    // are drawn after the titles so that they cut through text reaching that far.
    g.setColour(background);
    if (t < H)
        for (std::size_t k = 1; k < mColumns.size(); ++k)
            g.fillRect(mColumns[k].x, t, 1, H - t);

    if (p < W) {
        g.setColour(mBarColour);
        g.fillRect(p, static_cast<int>(static_cast<float>(H) - 4.0f * s), W - p, 1);
        g.fillRect(p, H, W - p, 1);
    }
}

}  // namespace Korvane::JuceKorvaneLib
