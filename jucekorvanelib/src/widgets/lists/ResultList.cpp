/*
 * Draws a table of text rows taken from a row model and turns mouse, key and accessibility input
 * into selection changes and row actions for its listeners. Input first updates the selection and
 * then goes through HandleRowAction, which decides whether listeners hear of a click. Painting
 * collects a row's appearance in a RowLook and redraws the row's cached image only when that look
 * or the geometry differs. Two timers, checked against the action clock, drive the delayed single
 * click and the sideways scrolling of texts too wide for their column. UpdateChildrenBounds lays
 * out the columns that painting and text scrolling rely on.
 */
#include "jucekorvanelib/widgets/lists/ResultList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

namespace {

// The largest finite float, passed as the upper limit of numeric attributes so that it restricts
// no finite value.
constexpr float kMaxFloat = 3.4028235e38f;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr const char* kIconFont = "fontawesome-webfont.ttf";

// A JUCE timer period for a wait on the action clock: at least 1 ms.
int TimerPeriod(int64_t waitNs)
{
    // Rounds up, so the timer does not fire before the wait is over: 1,500,000 ns gives 2 ms.
    // Waits above one second are cut to 1000 ms, which is enough because timerCallback compares
    // the clock with the due time and starts the timer again for the rest.
    return static_cast<int>(std::clamp<int64_t>((waitNs + kNsPerMs - 1) / kNsPerMs, 1, 1000));
}

}  // namespace

// ------------------------------------------------------------ accessibility

class ResultList::ResultListAH : public juce::AccessibilityHandler
{
public:
    // A press from an assistive tool is sent as a Return key, so it takes the same path through
    // keyPressed as the keyboard and confirms the row selected last.
    explicit ResultListAH(ResultList& list)
        : juce::AccessibilityHandler(list, juce::AccessibilityRole::listItem,
                                     juce::AccessibilityActions().addAction(
                                         juce::AccessibilityActionType::press,
                                         [&list] { list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }))
    {
    }
};

std::unique_ptr<juce::AccessibilityHandler> ResultList::createAccessibilityHandler()
{
    return std::make_unique<ResultListAH>(*this);
}

// ------------------------------------------------------------ creation

ResultList::Attributes ResultList::GetResultListAttributes(const XmlNode* node, const std::string& title,
                                                           SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    auto colour = [&](const char* name) { return AColour::GetRequiredColourAttribute(name, node, style, shared, title); };
    auto number = [&](const char* name) {
        return GetRequiredFloatAttributeWithMax(name, node, style, shared.mNumericConstants, title, kMaxFloat);
    };
    Attributes a;
    a.titleColour = colour("title-color");
    a.headerColour = colour("header-color");
    a.barColour = colour("bar-color");
    a.font = shared.GetRequiredAttribute("font", node, style, title);
    // The title font is optional and falls back to the row font, which therefore has to be read
    // first.
    a.titleFont = FindAttribute("font-title", node, style) != nullptr
                      ? shared.GetRequiredAttribute("font-title", node, style, title)
                      : a.font;
    a.titleFontSize = number("fontsize-title");
    a.fontSize = number("fontsize");
    a.scrollbarWidth = number("scrollbar-width");
    a.rowHeight = number("row-height");
    // A fraction of the list's width, not pixels: 0.02 on a list 500 pixels wide indents the rows
    // by 10 pixels.
    a.paddingX = GetAttributeValue<float>("padding-x", node, style, 0.0f, shared.mNumericConstants, kMaxFloat);
    a.bgHoverColour = colour("bg-hover-color");
    a.bgActiveColour = colour("bg-active-color");
    a.textHoverColour = colour("text-hover-color");
    a.textActiveColour = colour("text-active-color");
    a.textGreyColour = colour("text-color-grey");
    // Optional. Without it the text stays empty, and DrawRowTexts neither draws an icon on
    // disabled rows nor shortens their first column.
    if (const XmlAttribute* icon = FindAttribute("non-clickable-icon", node, style))
        a.nonClickableIcon = shared.ResolveText(std::string_view(icon->value(), icon->value_size()),
                                                shared.mStringConstants);
    a.displayTitle = GetBoolAttribute("display-title", node, style, true, shared.mNumericConstants);
    return a;
}

ResultList::ResultList(const std::string& name, const Attributes& attributes, ISRows* rows,
                       const std::string& firstRowFont)
    : SmartComponent(name), mRowModel(rows), mAttributes(attributes), mFirstRowFont(firstRowFont)
{
    RegisterSignal<void()>("ListChanged", &mListChanged);
}

ResultList::~ResultList()
{
    // Both timers stop before the members that timerCallback works on are destroyed.
    stopTimer(kTimerDelayedClick);
    stopTimer(kTimerTextScroll);
}

bool ResultList::RegisterSignalImpl(const std::string& name)
{
    // This signal exists only once it has been asked for, which is why HandleRowAction tests the
    // pointer before firing it.
    if (name == "ListDoubleClicked") {
        mListDoubleClicked = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(name, mListDoubleClicked.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool ResultList::RegisterSlotImpl(const std::string& name)
{
    // Each of the three slots overwrites one colour in mAttributes. A repaint is enough
    // afterwards: LookOf reads the colours anew, so the cached images of the rows that use the
    // changed colour no longer match and are redrawn.
    juce::Colour* target = nullptr;
    if (name == "SetTextHoverColor")
        target = &mAttributes.textHoverColour;
    else if (name == "SetTextActiveColor")
        target = &mAttributes.textActiveColour;
    else if (name == "SetBgActiveColor")
        target = &mAttributes.bgActiveColour;
    if (target == nullptr)
        return SmartComponent::RegisterSlotImpl(name);
    RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(
                                                     [this, target](const std::string& text) {
                                                         *target = juce::Colour(ParseHexColour(text));
                                                         repaint();
                                                     }));
    return true;
}

void ResultList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Keeps the font size as a share of the width at load time, so that text grows with the list:
    // size 12 at width 400 is 0.03, which GetRowFont turns into 24 points at width 800. A width of
    // zero gives 0, and GetRowFont then leaves the font's own height.
    mFontFraction = getWidth() > 0 ? mAttributes.fontSize / static_cast<float>(getWidth()) : 0.0f;
    // An opaque background covers the whole list: what lies behind it is
    // not painted.
    setOpaque(GetBackground().GetColour().isOpaque());
    // Until this is set PaintContent draws nothing, because the font fraction is not known yet.
    mReady = true;
}

void ResultList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    FindZoomableView();
}

void ResultList::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    FindZoomableView();
}

void ResultList::FindZoomableView()
{
    // The zoomable view that shows the list by its name; any other view
    // leaves the one it had.
    auto* zoomable = findParentComponentOfClass<ZoomableComponent>();
    // The name check keeps the list from scrolling an outer zoomable view that merely contains it.
    if (zoomable != nullptr && zoomable->GetAttachedName() == GetComponentName())
        mZoomableView = zoomable;
}

void ResultList::SetRowModel(ISRows* rows)
{
    mRowModel = rows;
}

juce::Viewport* ResultList::GetViewport() const
{
    // A viewport counts only if this list is the very component it shows, not if the list lies
    // deeper inside its content.
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    return viewport != nullptr && viewport->getViewedComponent() == this ? viewport : nullptr;
}

int64_t ResultList::NowMs() const
{
    return DeclarativeUI::ActionClock::NowNs() / kNsPerMs;
}

// ------------------------------------------------------------ geometry

int ResultList::GetRowHeight() const
{
    // Scales the row height by the ratio of the actual to the declared width: 30 pixels declared
    // on a width of 400 become 45 at 600. The result is cut to a whole number and can reach 0 on a
    // very narrow list, so code that divides by it must test for that first.
    const int design = GetDeclaredBounds().getWidth();
    const float width = static_cast<float>(getWidth());
    const float ratio = design > 0 ? width / static_cast<float>(design) : 1.0f;
    return static_cast<int>(mAttributes.rowHeight * ratio);
}

int ResultList::RowAt(int y) const
{
    // Returns -1 above the first row, below the last one, or while rows have no height. The extra
    // rows count as hits, so the result can be GetNumRows() or more and callers must check it
    // before asking the model. With five rows of 20 pixels and no extra rows, y 99 is row 4 and y
    // 100 is -1.
    const int h = GetRowHeight();
    if (h <= 0 || y < 0)
        return -1;
    const int r = y / h;
    return r >= GetNumRows() + mExtraRows ? -1 : r;
}

int ResultList::RowTop(int row) const
{
    return row >= 0 && row < GetNumRows() + mExtraRows ? row * GetRowHeight() : 0;
}

void ResultList::FitHeightToRows()
{
    // An empty list keeps the height of one row.
    setSize(getWidth(), GetRowHeight() * std::max(GetNumRows() + mExtraRows, 1));
}

int ResultList::IntegerQuery() const
{
    return 128;
}

int ResultList::GetColumnTextWidth(int column) const
{
    return column >= 0 && column < static_cast<int>(mColumns.size()) ? mColumns[static_cast<std::size_t>(column)].textWidth
                                                                     : 0;
}

void ResultList::UpdateChildrenBounds()
{
    // The height is set before the base class places the children and before anything scrolls,
    // since the scroll target must lie within the new height. Unless the scroll position is to be
    // kept, the view goes to the first entry of the selection, or to the top without one.
    FitHeightToRows();
    SmartComponent::UpdateChildrenBounds();
    if (!mKeepScrollPosition)
        ScrollToRow(mSelection.empty() ? 0 : mSelection.front());
    LayOutResultColumns(mColumns, getWidth(), mAttributes.paddingX);
}

void ResultList::LayOutGuarded()
{
    // FitHeightToRows resizes the component in the middle of a layout. If that leads back here,
    // the nested call returns at once instead of recursing.
    if (mLayingOut)
        return;
    mLayingOut = true;
    UpdateChildrenBounds();
    mLayingOut = false;
}

void ResultList::AutoScrollTo(int row, int speed)
{
    if (ZoomableComponent* view = mZoomableView.getComponent())
        view->AutoScrollAt(0, RowTop(row), 3 * GetRowHeight(), speed);
}

void ResultList::ScrollToRow(int row)
{
    // Passes the largest int as the speed, whereas the arrow keys pass a speed in proportion to
    // the distance.
    AutoScrollTo(row, INT_MAX);
}

int ResultList::FirstVisibleRow() const
{
    const int rows = GetNumRows();
    ZoomableComponent* view = mZoomableView.getComponent();
    if (view == nullptr)
        return 0;
    // Starts one row early as a margin: with 20-pixel rows and the view at y 100, RowAt gives 5
    // and the result is 4. The outer limits keep it between 0 and the row count.
    return std::min(rows, std::max(0, RowAt(view->GetViewport().getViewPositionY()) - 1));
}

int ResultList::LastVisibleRow() const
{
    const int rows = GetNumRows();
    ZoomableComponent* view = mZoomableView.getComponent();
    if (view == nullptr)
        return rows;
    const juce::Viewport& viewport = view->GetViewport();
    return std::min(rows, std::max(0, RowAt(viewport.getViewPositionY() + viewport.getViewHeight() - 1) + 1));
}

// ------------------------------------------------------------ painting

juce::Font ResultList::GetRowFont() const
{
    // The height follows the current width, so text must be measured and drawn with this font and
    // not with the one from the attributes.
    juce::Font font = AFont::GetInstance().GetFont(mAttributes.font);
    const float points = static_cast<float>(getWidth()) * mFontFraction;
    return points > 0.0f ? font.withPointHeight(points) : font;
}

void ResultList::AdjustRowColours(juce::Colour&, juce::Colour&, int) {}

bool ResultList::IsSelected(int row) const
{
    return std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end();
}

ResultList::RowLook ResultList::LookOf(int row, juce::Colour textColour)
{
    // Gathers everything that can differ from row to row, so that comparing two looks tells
    // whether a cached image is still right. Selection takes precedence over hover and the current
    // row, both for the strip and for the texts. The model must not be null here; PaintContent
    // checks that before its loop.
    RowLook look;
    if (IsSelected(row))
        look.strip = mAttributes.bgActiveColour;
    else if (row == mHoveredRow || row == mCurrentRow)
        look.strip = mAttributes.bgHoverColour;
    look.first = textColour;
    look.others = mAttributes.textGreyColour;
    // Runs on the normal colours before the selected or hovered colour replaces both, so adjusted
    // colours show on plain rows only.
    AdjustRowColours(look.first, look.others, row);
    if (IsSelected(row))
        look.first = look.others = mAttributes.textActiveColour;
    else if (row == mHoveredRow || row == mCurrentRow)
        look.first = look.others = mAttributes.textHoverColour;
    look.enabled = IsRowEnabled(row);
    look.texts.reserve(mColumns.size());
    // The texts are read from the model on every paint, so after a change in the model a repaint
    // is enough to refresh the row.
    for (std::size_t c = 0; c < mColumns.size(); ++c)
        look.texts.push_back(mRowModel->GetCellText(row, static_cast<int>(c)));
    if (row == mScrollingRow)
        look.offsets = mScrollOffsets;
    return look;
}

bool ResultList::RowLook::operator==(const RowLook& o) const
{
    // Must compare every field that affects drawing. A field added to RowLook but left out here
    // would let PaintContent go on copying an outdated image.
    return strip == o.strip && first == o.first && others == o.others && enabled == o.enabled && texts == o.texts &&
           offsets == o.offsets;
}

void ResultList::PaintContent(juce::Graphics& g)
{
    if (!mReady)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    const juce::Colour background = GetBackground().GetColour();
    const int h = GetRowHeight();
    const int rows = GetNumRows();
    // The range takes in first and leaves out last; it is the visible range narrowed to the clip.
    // With 20-pixel rows, a clip from y 45 to 90 gives 45 / 20 = 2 and 90 / 20 + 1 = 5, so rows 2
    // to 4.
    const int first = h > 0 ? std::max(FirstVisibleRow(), std::max(0, clip.getY() / h)) : 0;
    const int last = h > 0 ? std::min(LastVisibleRow(), clip.getBottom() / h + 1) : 0;
    // The background where no row image covers it.
    g.setColour(background);
    if (h <= 0 || rows <= 0 || mRowModel == nullptr || first >= last) {
        g.fillRect(clip);
        return;
    }
    // The strips below and above the painted rows have to be filled as well, because a list marked
    // opaque must cover its whole area itself. Either strip is empty when the rows reach the edge
    // of the clip.
    g.fillRect(clip.withTop(last * h));
    g.fillRect(clip.withBottom(std::min(clip.getBottom(), first * h)));
    const int p = static_cast<int>(static_cast<float>(getWidth()) * mAttributes.paddingX);
    const juce::Colour textColour = GetTextDrawable().GetTextColour();
    // A tenth of the text colour's alpha, rounded: 200 gives 20.
    const auto separatorAlpha =
        static_cast<uint8_t>(std::min(255L, std::lround(static_cast<double>(textColour.getAlpha()) * 0.1)));
    const juce::Colour separator = textColour.withAlpha(separatorAlpha);
    const juce::Font font = GetRowFont();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = getWidth();

    // Each visible row is drawn once into an image of its own and copied
    // while it looks the same: scrolling draws the texts of the rows that
    // come into view only.
    for (int row = first; row < last; ++row) {
        const int top = row * h;
        if (!juce::Rectangle<int>(0, top, width, h).intersects(clip))
            continue;
        // Counts every row copied to the screen, while mRenderedRows counts only those that had to
        // be drawn anew.
        ++mPaintedRows;
        RowLook look = LookOf(row, textColour);
        // A row seen for the first time gets an empty entry here, whose invalid image forces a
        // redraw. At the end of the method, entries more than kKeptRowImages away from the range
        // painted in this call are erased, which bounds the map.
        CachedRow& cached = mRowImages[row];
        // Besides the look, everything the list shares between rows must match too: size, scale,
        // background, separator, font height and columns. Any new input to the drawing below
        // belongs in this test and in the assignments after it.
        const bool same = cached.image.isValid() && cached.width == width && cached.height == h &&
                          cached.scale == scale && cached.background == background && cached.separator == separator &&
                          cached.points == font.getHeightInPoints() && cached.columns == mColumns &&
                          cached.look == look;
        if (!same) {
            ++mRenderedRows;
            // The image is made in physical pixels so that text stays sharp: a row of 300 by 20 at
            // scale 1.5 gets 450 by 30. At least one pixel is kept each way.
            const int iw = std::max(1, juce::roundToInt(static_cast<float>(width) * scale));
            const int ih = std::max(1, juce::roundToInt(static_cast<float>(h) * scale));
            // An alpha channel is needed only if the background lets something show through.
            cached.image = juce::Image(background.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, iw, ih, true);
            {
                // The block ends this context, and with it the drawing into the image, before the
                // image is copied to the screen.
                juce::Graphics ig(cached.image);
                // Moves the row's top to 0 and then scales, so the code below can use list
                // coordinates. For row 3 with 20-pixel rows at scale 2, y 70 lands at (70 - 60) *
                // 2 = 20.
                ig.addTransform(juce::AffineTransform::translation(0.0f, static_cast<float>(-top)).scaled(scale));
                ig.setColour(background);
                ig.fillRect(0, top, width, h);
                if (!look.strip.isTransparent()) {
                    ig.setColour(look.strip);
                    ig.fillRect(p, top, width - p, h);
                }
                ig.setColour(separator);
                ig.fillRect(p, top + h - 1, width - p, 1);
                DrawRowTexts(ig, row, h, font, look);
            }
            cached.width = width;
            cached.height = h;
            cached.scale = scale;
            cached.background = background;
            cached.separator = separator;
            cached.points = font.getHeightInPoints();
            cached.columns = mColumns;
            // The look is moved away, so this has to come after DrawRowTexts, its last reader.
            cached.look = std::move(look);
        }
        // At scale 1 the image is copied directly; otherwise it is shrunk by the factor it was
        // enlarged with, so its pixels match the physical ones.
        if (scale == 1.0f)
            g.drawImageAt(cached.image, 0, top);
        else
            g.drawImageTransformed(cached.image, juce::AffineTransform::scale(1.0f / scale)
                                                     .translated(0.0f, static_cast<float>(top)));
    }
    // Rows far from the view are forgotten.
    for (auto it = mRowImages.begin(); it != mRowImages.end();)
        it = it->first < first - kKeptRowImages || it->first >= last + kKeptRowImages ? mRowImages.erase(it)
                                                                                      : std::next(it);
}

void ResultList::DrawRowTexts(juce::Graphics& g, int row, int h, const juce::Font& listFont, const RowLook& look)
{
    juce::Font font = listFont;
    // The first row may use another typeface, but it takes the height of the list font so that it
    // fits the same row height.
    if (row == 0 && !mFirstRowFont.empty())
        font = AFont::GetInstance().GetFont(mFirstRowFont).withPointHeight(listFont.getHeightInPoints());
    juce::Colour first = look.first;
    juce::Colour others = look.others;
    const int top = row * h;
    int firstColumnShrink = 0;
    if (!look.enabled) {
        const juce::Colour base = first;
        first = base.withAlpha(base.getFloatAlpha() * 0.5f);
        // Based on the first column's colour, not on the grey of the other columns: an opaque text
        // colour gives alpha 0.5 in the first column and 0.25 in the rest.
        others = base.withAlpha(base.getFloatAlpha() * 0.25f);
        if (!mAttributes.nonClickableIcon.empty() && !mColumns.empty()) {
            const Column& c0 = mColumns.front();
            // The icon sits at the right end of the first column, half a row height in from its
            // edge, and the text gives up one row height. With a column of 200 and rows of 20, the
            // icon's box is 190 wide and the text's box 180.
            g.setColour(first);
            g.setFont(AFont::GetInstance().GetFont(kIconFont).withPointHeight(listFont.getHeightInPoints() * 1.3f));
            g.drawText(juce::String::fromUTF8(mAttributes.nonClickableIcon.c_str()),
                       juce::Rectangle<int>(c0.textX, top, c0.textWidth - h / 2, h),
                       juce::Justification(juce::Justification::centredRight), false);
            firstColumnShrink = h;
        }
    }

    // Set after the icon, which switched the context to the icon font.
    g.setFont(font);
    for (std::size_t c = 0; c < mColumns.size() && c < look.texts.size(); ++c) {
        const Column& column = mColumns[c];
        const juce::String text = juce::String::fromUTF8(look.texts[c].c_str());
        if (text.isEmpty())
            continue;
        g.setColour(c == 0 ? first : others);
        const juce::Rectangle<int> box(column.textX, top, column.textWidth - (c == 0 ? firstColumnShrink : 0), h);
        // While text scrolling is on, the columns after the first are cut off without an ellipsis.
        const bool ellipsis = !mNoEllipsis && (c == 0 || !mTextScrolling);
        const int offset = c < look.offsets.size() ? look.offsets[c] : 0;
        if (offset != 0) {
            // Shifted left within its box; the text keeps its whole width.
            juce::Graphics::ScopedSaveState save(g);
            // Without the clip the shifted text would run over the columns beside it; the saved
            // state lifts the clip again for the next column.
            g.reduceClipRegion(box);
            const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
            g.drawText(text, juce::Rectangle<int>(box.getX() + offset, top, std::max(textWidth, box.getWidth()), h),
                       juce::Justification(column.justification), !mTextScrolling && ellipsis);
        } else {
            g.drawText(text, box, juce::Justification(column.justification), ellipsis);
        }
    }
}

void ResultList::RepaintRow(int row)
{
    if (row >= 0)
        repaint(0, row * GetRowHeight(), getWidth(), GetRowHeight());
}

// ------------------------------------------------------------ hover and text scrolling

void ResultList::SetHoveredRow(int row)
{
    // Only changes the highlight: unlike mouseMove it neither tells the listeners nor starts text
    // scrolling.
    if (row == mHoveredRow)
        return;
    mHoveredRow = row;
    repaint();
}

void ResultList::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const int rows = GetNumRows();
    const int u = RowAt(e.y);
    const int r = std::clamp(u, 0, rows);
    if (r == mHoveredRow)
        return;
    // Stopping first zeroes the offsets, so the row being left is painted unshifted. mScrollingRow
    // must then hold the new row before StartTextScrolling measures it.
    StopTextScrolling();
    RepaintRow(mHoveredRow);
    RepaintRow(r);
    mHoveredRow = mScrollingRow = r;
    StartTextScrolling();
    // Listeners get the row before clamping, so a position outside the rows is reported as -1, and
    // so is the first extra row.
    NotifyHoveredRowChanged(u == rows ? -1 : u);
}

void ResultList::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (mHoveredRow < 0)
        return;
    StopTextScrolling();
    RepaintRow(mHoveredRow);
    mHoveredRow = -1;
    NotifyHoveredRowChanged(-1);
}

void ResultList::StopTextScrolling()
{
    stopTimer(kTimerTextScroll);
    // The offsets are zeroed rather than removed, so there is still one for each column.
    std::fill(mScrollOffsets.begin(), mScrollOffsets.end(), 0);
}

void ResultList::StartTextScrolling()
{
    const std::size_t columns = mColumns.size();
    // Both vectors get one entry per column before any early return, because TextScrollTick uses
    // the same index for both.
    mScrollOffsets.assign(columns, 0);
    mColumnOverflows.assign(columns, 0);
    mScrollOverflow = 0;
    if (mRowModel == nullptr || mScrollingRow < 0 || mScrollingRow >= GetNumRows())
        return;
    const juce::Font font = GetRowFont();
    for (std::size_t c = 0; c < columns; ++c) {
        const juce::String text =
            juce::String::fromUTF8(mRowModel->GetCellText(mScrollingRow, static_cast<int>(c)).c_str());
        const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
        // Overflows are zero or negative: a text of 250 pixels in a column of 200 gives -50.
        // mScrollOverflow keeps the most negative one, and if it stays 0 the timer is not started.
        mColumnOverflows[c] = std::min(0, mColumns[c].textWidth - width);
        mScrollOverflow = std::min(mScrollOverflow, mColumns[c].textWidth - width);
    }
    if (mScrollOverflow >= 0)
        return;
    mScrollElapsedMs = 0.0;
    // The widest overflow sets the time, so the speed is the same for every row: -50 pixels at 20
    // ms per pixel take 1000 ms.
    mScrollDurationMs = -static_cast<double>(mScrollOverflow) * mScrollMsPerPixel;
    const auto tickNs = static_cast<int64_t>(mScrollTickMs * static_cast<double>(kNsPerMs));
    mNextScrollTickNs = DeclarativeUI::ActionClock::NowNs() + tickNs;
    startTimer(kTimerTextScroll, static_cast<int>(mScrollTickMs));
}

void ResultList::TextScrollTick()
{
    // One cycle is a pause at the start, the movement, and an equal pause at the end, after which
    // the elapsed time returns to 0. The clamp holds progress at 0 during the first pause and at 1
    // during the second.
    const double progress =
        mScrollDurationMs > 0.0 ? std::clamp((mScrollElapsedMs - mScrollPauseMs) / mScrollDurationMs, 0.0, 1.0) : 1.0;
    // All columns move at the same speed and each stops at its own end. With overflows of -50 and
    // -20, progress 0.3 puts both at -15, while 0.6 gives -30 and -20.
    if (mTextScrolling)
        for (std::size_t c = 0; c < mScrollOffsets.size(); ++c)
            if (mColumnOverflows[c] < 0)
                mScrollOffsets[c] = std::max(static_cast<int>(static_cast<double>(mScrollOverflow) * progress),
                                             mColumnOverflows[c]);
    RepaintRow(mScrollingRow);
    mScrollElapsedMs += mScrollTickMs;
    if (mScrollElapsedMs > 2.0 * mScrollPauseMs + mScrollDurationMs)
        mScrollElapsedMs = 0.0;
}

void ResultList::timerCallback(int timerID)
{
    const int64_t now = DeclarativeUI::ActionClock::NowNs();
    if (timerID == kTimerDelayedClick) {
        // The timer may fire before the click is due on the action clock; it is then started again
        // for the time left.
        if (now < mPendingClickDueNs) {
            startTimer(kTimerDelayedClick, TimerPeriod(mPendingClickDueNs - now));
            return;
        }
        stopTimer(kTimerDelayedClick);
        // The click is copied and cleared before it is handled, so a listener that gets back into
        // this code finds nothing pending and the click runs once.
        const PendingClick click = mPendingClick;
        mPendingClick.row = -1;
        if (click.row >= 0)
            HandleRowAction(kClick, click.row, click.x, click.mods);
    } else if (timerID == kTimerTextScroll) {
        const auto tickNs = static_cast<int64_t>(mScrollTickMs * static_cast<double>(kNsPerMs));
        // Every tick that fell due since the last callback.
        while (isTimerRunning(kTimerTextScroll) && now >= mNextScrollTickNs) {
            // Late callbacks are caught up: with 20 ms ticks, a callback 50 ms after the due time
            // runs three ticks, those due at 0, 20 and 40 ms.
            TextScrollTick();
            mNextScrollTickNs += tickNs;
        }
    }
}

// ------------------------------------------------------------ clicks

void ResultList::ClearSelectionForClick()
{
    mSelection.clear();
    mSelectedRow = -1;
    mCurrentRow = -1;
    // Listeners hear of the empty selection first. Callers then add the new row and notify again,
    // so a plain click produces two notifications.
    NotifySelectionChanged(mSelection);
    repaint();
}

void ResultList::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // The release that ends a drag is not a click: it selects nothing and does not count towards a
    // double click.
    if (mDragging) {
        mDragging = false;
        return;
    }
    // A delayed click that fell due before its timer could run goes first.
    if (mPendingClick.row >= 0 && DeclarativeUI::ActionClock::NowNs() >= mPendingClickDueNs)
        timerCallback(kTimerDelayedClick);
    const int rows = GetNumRows();
    const int r = std::clamp(RowAt(e.y), 0, rows);
    const int64_t now = NowMs();
    const int64_t last = mLastMouseUpMs;
    mLastMouseUpMs = now;
    // A second release on the same row within kDoubleClickMs discards the waiting single click, so
    // with delayed clicks only the double click is reported.
    if (now - last < kDoubleClickMs && r == mLastClickedRow) {
        stopTimer(kTimerDelayedClick);
        mPendingClick.row = -1;
        HandleRowAction(kDoubleClick, r, e.x, e.mods);
        return;
    }
    // An empty list gives r = rows = 0, and a release on the first extra row gives r = rows too;
    // neither may reach the model.
    if (r < 0 || r >= rows)
        return;
    const bool right = e.mods.isRightButtonDown();
    // A right click clears the remembered row, so it cannot be the first half of a double click.
    mLastClickedRow = right ? -1 : r;

    // A locked selection stays as it is, but the row action below is still sent.
    if (!mSelectionLocked) {
        bool changed = false;
        if (mMultipleSelection && e.mods.isCtrlDown()) {
            if (IsSelected(r))
                RemoveFromSelection(r);
            else
                AddToSelection(r);
            changed = true;
        } else if (mMultipleSelection && e.mods.isShiftDown() && !mSelection.empty()) {
            SelectRange(r);
            changed = true;
        } else if (IsRowEnabled(r)) {
            // A row whose first cell is empty cannot be picked by a plain click: the old selection
            // stays and no action follows.
            if (mRowModel->GetCellText(r, 0).empty())
                return;
            ClearSelectionForClick();
            AddToSelection(r);
            changed = true;
        }
        if (changed)
            NotifySelectionChanged(mSelection);
    }

    // In this mode a left click waits until it can no longer become a double click. Right clicks,
    // and all clicks in other modes, are handled at once.
    if (mClickMode == 1 && !right) {
        mPendingClick = {r, e.x, e.mods};
        mPendingClickDueNs = DeclarativeUI::ActionClock::NowNs() + kDoubleClickMs * kNsPerMs;
        startTimer(kTimerDelayedClick, kDoubleClickMs);
    } else {
        HandleRowAction(right ? kRightClick : kClick, r, e.x, e.mods);
    }
}

void ResultList::HandleRowAction(int action, int row, int, juce::ModifierKeys mods)
{
    // Mouse, arrow keys and Return all end up here, so the rule that a row with an empty first
    // cell triggers nothing holds for each of them.
    if (mRowModel == nullptr || mRowModel->GetCellText(row, 0).empty())
        return;
    if (action == kDoubleClick) {
        if (IsRowEnabled(row)) {
            NotifyRowAction(row, kDoubleClick);
            if (mListDoubleClicked)
                (*mListDoubleClicked)();
        }
        return;
    }
    if (action == kClick || (action == kRightClick && mRightClickActions)) {
        // Clicks with Ctrl or Shift that only edit a multiple selection are not row actions.
        if (mMultipleSelection && (mods.isCtrlDown() || (mods.isShiftDown() && !mSelection.empty())))
            return;
        if (IsRowEnabled(row)) {
            // Sends the sideways scrolling of a long text back to its first pause.
            mScrollElapsedMs = 0.0;
            NotifyRowAction(row, action);
        }
    }
}

bool ResultList::IsRowEnabled(int) const
{
    return true;
}

// ------------------------------------------------------------ notifications

namespace {

// Calls f on every listener in set order; a listener that removes itself
// (or another) while it is told is not called afterwards.
template <class F>
void ForEach(const std::set<ResultList::IListener*>& live, F&& f)
{
    // Iterates over a copy, since a listener removing itself would invalidate an iterator into the
    // live set. A listener added during the round is first called in the next one.
    const std::set<ResultList::IListener*> listeners = live;
    for (ResultList::IListener* listener : listeners)
        if (live.count(listener) != 0)
            f(listener);
}

}  // namespace

void ResultList::NotifyDeleteRequested(const std::vector<int>& rows)
{
    ForEach(mListeners, [&](IListener* l) { l->OnDeleteRequested(rows); });
}

void ResultList::NotifyRowEvent(int a, int b, bool flag)
{
    ForEach(mListeners, [&](IListener* l) { l->OnRowEvent(a, b, flag); });
}

void ResultList::NotifyRowAction(int row, int action)
{
    ForEach(mListeners, [&](IListener* l) { l->OnRowAction(row, action); });
}

void ResultList::NotifySelectionChanged(const std::vector<int>& rows)
{
    // The listeners get their own copy: one may change the selection.
    const std::vector<int> copy = rows;
    ForEach(mListeners, [&](IListener* l) { l->OnSelectionChanged(copy); });
}

void ResultList::NotifyHoveredRowChanged(int row)
{
    ForEach(mListeners, [&](IListener* l) { l->OnHoveredRowChanged(row); });
}

// ------------------------------------------------------------ selection

void ResultList::SetSelection(const std::vector<int>& rows)
{
    // Keeps the given order and drops rows that are out of range or repeated: with five rows, {3,
    // 3, 9, 1} becomes {3, 1}. mSelectedRow stays if it is still selected and otherwise takes the
    // last entry, here 1. Listeners are not told; the overload with the scroll flag does that.
    mSelection.clear();
    for (int row : rows)
        if (row >= 0 && row < GetNumRows() && !IsSelected(row))
            mSelection.push_back(row);
    if (!IsSelected(mSelectedRow))
        mSelectedRow = mSelection.empty() ? -1 : mSelection.back();
    repaint();
}

void ResultList::SetSelection(const std::vector<int>& rows, bool scroll)
{
    // The scroll decision compares with the old selection, so it must precede the assignment. A
    // single row that is already the whole selection does not move the view, and neither do
    // several rows.
    if (scroll) {
        if (rows.empty())
            ScrollToRow(0);
        else if (rows.size() == 1 && rows != mSelection)
            ScrollToRow(rows.front());
    }
    SetSelection(rows);
    if (!mSelection.empty())
        mCurrentRow = -1;
    NotifySelectionChanged(mSelection);
    repaint();
}

void ResultList::SetCurrentRow(int row)
{
    // The current row is highlighted like a hovered one without being selected; a negative row
    // removes the highlight and leaves the view where it is.
    mCurrentRow = row;
    if (row >= 0)
        ScrollToRow(row);
    repaint();
}

void ResultList::AddToSelection(int row)
{
    // Does not notify, so that callers can finish their change first; RemoveFromSelection, in
    // contrast, notifies by itself.
    if (row < 0 || row >= GetNumRows() || IsSelected(row))
        return;
    mSelection.push_back(row);
    mSelectedRow = row;
    UpdateAccessibleTitle();
    repaint();
}

void ResultList::RemoveFromSelection(int row)
{
    mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), row), mSelection.end());
    if (row == mSelectedRow)
        mSelectedRow = -1;
    UpdateAccessibleTitle();
    NotifySelectionChanged(mSelection);
    repaint();
}

void ResultList::SelectRange(int row)
{
    if (mSelection.empty() || row < 0 || row >= GetNumRows())
        return;
    // The range runs from the last entry of the selection to the given row and replaces everything
    // else: {5} with row 2 becomes {2, 3, 4, 5}. Rows are stored in ascending order whichever end
    // was the anchor.
    const int anchor = mSelection.back();
    mSelection.clear();
    for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
        mSelection.push_back(r);
    mSelectedRow = row;
    UpdateAccessibleTitle();
    repaint();
}

void ResultList::SelectFirstRowAndFocus()
{
    if (GetNumRows() > 0) {
        SetSelection({0}, true);
        HandleRowAction(kClick, 0, 0, juce::ModifierKeys());
    }
    grabKeyboardFocus();
}

void ResultList::UpdateAccessibleTitle()
{
    if (mSelection.empty() || mRowModel == nullptr)
        return;
    // Describes the row selected last, its cells joined by commas. The title is set only if it
    // differs, and an empty selection leaves the previous one.
    const int row = mSelection.back();
    std::string text;
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        if (c > 0)
            text += ", ";
        text += mRowModel->GetCellText(row, static_cast<int>(c));
    }
    if (juce::String::fromUTF8(text.c_str()) != getTitle())
        SetAccessibilityTexts(text, getDescription().toStdString(), getHelpText().toStdString(), true);
}

void ResultList::focusGained(FocusChangeType cause)
{
    // Refreshed before the base class handles the focus, so that the title already names the
    // selected row by then.
    UpdateAccessibleTitle();
    SmartComponent::focusGained(cause);
}

// ------------------------------------------------------------ keys

bool ResultList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey) {
        // Returning false leaves the key unhandled, so it can go on to other components.
        if (!mDeleteKeyEnabled)
            return false;
        NotifyDeleteRequested(mSelection);
        return true;
    }
    if (code == juce::KeyPress::tabKey && !hasKeyboardFocus(false)) {
        grabKeyboardFocus();
        return true;
    }
    const int rows = GetNumRows();
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && rows > 0) {
        int target = 0;
        // Without a selection both arrow keys choose row 0.
        if (!mSelection.empty()) {
            // Wraps at both ends: with ten rows, Down on row 9 gives 10 and wraps to 0. The
            // distance of 10 makes the scroll speed ten row heights, while an ordinary step has
            // distance 0 and gets the minimum of 1.5.
            const int unwrapped = mSelection.back() + (code == juce::KeyPress::upKey ? -1 : 1);
            target = unwrapped < 0 ? rows - 1 : (unwrapped >= rows ? 0 : unwrapped);
            const double distance = std::max(static_cast<double>(std::abs(unwrapped - target)), 1.5);
            AutoScrollTo(target, static_cast<int>(static_cast<double>(GetRowHeight()) * distance));
        }
        ClearSelectionForClick();
        AddToSelection(target);
        NotifySelectionChanged(mSelection);
        HandleRowAction(kClick, target, 0, juce::ModifierKeys());
        repaint();
        return true;
    }
    // Return confirms the row the keys (or a click) selected last. The base
    // component's Return is a click at the list's top left corner, which
    // would take the first row instead; it stays for a list without a
    // selection.
    if (code == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown() && !mSelection.empty()) {
        const int row = mSelection.back();
        // The model may have fewer rows now than when the row was selected.
        if (row >= 0 && row < rows)
            HandleRowAction(kClick, row, 0, juce::ModifierKeys());
        return true;
    }
    return SmartComponent::keyPressed(key);
}

// ------------------------------------------------------------ dragging

void ResultList::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // Movement of up to six pixels still counts as a click, and mDragging keeps further mouse
    // moves from starting the drag again.
    if (!mDragEnabled || mDragging || e.getDistanceFromDragStart() <= 6)
        return;
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    const juce::Point<int> down = e.getMouseDownPosition();
    // Taken from where the button went down, since the mouse may have reached another row by now.
    const int row = RowAt(down.y);
    if (container == nullptr || row < 0 || row >= GetNumRows())
        return;
    mDragging = true;
    // The selection becomes the dragged rows for a moment, so that listeners see them, and is then
    // put back. mSelectedRow is saved as well because SelectRange changes it.
    const std::vector<int> saved = mSelection;
    const int savedRow = mSelectedRow;
    if (mMultipleSelection && e.mods.isCtrlDown()) {
        if (IsSelected(row))
            mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), row), mSelection.end());
        else
            mSelection.push_back(row);
    } else if (mMultipleSelection && e.mods.isShiftDown() && !mSelection.empty()) {
        SelectRange(row);
    } else if (!IsSelected(row)) {
        // Dragging an unselected row takes that row alone, while dragging a selected one takes the
        // whole selection.
        mSelection.assign(1, row);
    }
    NotifySelectionChanged(mSelection);
    if (mSelection.empty())
        return;
    mDraggedRows = mSelection;
    // Sorted so that the drag image shows the rows in list order; the saved selection keeps its
    // own order.
    std::sort(mDraggedRows.begin(), mDraggedRows.end());
    juce::Point<int> offset;
    const juce::Image image = MakeDragImage(down, offset);
    mSelection = saved;
    mSelectedRow = savedRow;
    NotifySelectionChanged(mSelection);
    UpdateAccessibleTitle();
    repaint();
    StartRowDrag(container, image, offset);
}

juce::Image ResultList::MakeDragImage(juce::Point<int> mouseDown, juce::Point<int>& offset) const
{
    const int h = GetRowHeight();
    const int width = getWidth();
    // The margin is a fortieth of the width. A list 400 wide gives 10, so the image is 390 wide
    // and its two text columns start at 10 and 200, each 190 wide.
    const int m = static_cast<int>(static_cast<float>(width) * 0.025f);
    const int shown = std::min(static_cast<int>(mDraggedRows.size()), kMaxDragImageRows);
    juce::Image image(juce::Image::ARGB, std::max(width - m, 1), std::max(h * shown, 1), true);
    {
        juce::Graphics g(image);
        g.setColour(mAttributes.bgActiveColour.withMultipliedAlpha(0.5f));
        g.fillAll();
        g.setFont(GetRowFont());
        g.setColour(mAttributes.textActiveColour.withMultipliedAlpha(0.6f));
        for (int i = 0; i < shown && mRowModel != nullptr; ++i) {
            const int row = mDraggedRows[static_cast<std::size_t>(i)];
            g.drawText(juce::String::fromUTF8(mRowModel->GetCellText(row, 0).c_str()),
                       juce::Rectangle<int>(m, i * h, width / 2 - m, h), juce::Justification::centredLeft, true);
            g.drawText(juce::String::fromUTF8(mRowModel->GetCellText(row, 1).c_str()),
                       juce::Rectangle<int>(width / 2, i * h, width / 2 - m, h), juce::Justification::centredLeft,
                       true);
        }
    }
    const int downRow = RowAt(mouseDown.y);
    const auto it = std::find(mDraggedRows.begin(), mDraggedRows.end(), downRow);
    const int index = it == mDraggedRows.end() ? 0 : static_cast<int>(it - mDraggedRows.begin()) + 1;
    // Puts the middle of the pressed row under the mouse. For the third dragged row with 20-pixel
    // rows, index is 3 and y is 10 - 60 = -50, the middle of that row in the image. If the pressed
    // row is not dragged, index 0 puts the image half a row below the mouse.
    offset = {-mouseDown.x, h / 2 - h * index};
    return image;
}

void ResultList::StartRowDrag(juce::DragAndDropContainer*, const juce::Image&, juce::Point<int>) {}

}  // namespace Korvane::JuceKorvaneLib
