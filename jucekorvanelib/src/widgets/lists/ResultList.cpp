#include "jucekorvanelib/widgets/lists/ResultList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

namespace {

constexpr float kMaxFloat = 3.4028235e38f;

}  // namespace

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
    a.titleFont = FindAttribute("font-title", node, style) != nullptr
                      ? shared.GetRequiredAttribute("font-title", node, style, title)
                      : a.font;
    a.titleFontSize = number("fontsize-title");
    a.fontSize = number("fontsize");
    a.scrollbarWidth = number("scrollbar-width");
    a.rowHeight = number("row-height");
    a.paddingX = GetAttributeValue<float>("padding-x", node, style, 0.0f, shared.mNumericConstants, kMaxFloat);
    a.bgHoverColour = colour("bg-hover-color");
    a.bgActiveColour = colour("bg-active-color");
    a.textHoverColour = colour("text-hover-color");
    a.textActiveColour = colour("text-active-color");
    a.textGreyColour = colour("text-color-grey");
    if (const XmlAttribute* icon = FindAttribute("non-clickable-icon", node, style))
        a.nonClickableIcon = shared.ResolveText(std::string_view(icon->value(), icon->value_size()),
                                                shared.mStringConstants);
    a.displayTitle = GetBoolAttribute("display-title", node, style, true, shared.mNumericConstants);
    return a;
}

ResultList::ResultList(const std::string& name, const Attributes& attributes, ISRows* rows)
    : SmartComponent(name), mAttributes(attributes), mRowModel(rows)
{
    RegisterSignal<void()>("ListChanged", &mListChanged);
}

ResultList::~ResultList() = default;

void ResultList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mFontFraction = getWidth() > 0 ? mAttributes.fontSize / static_cast<float>(getWidth()) : 0.0f;
    mReady = true;
}

void ResultList::SetRowModel(ISRows* rows)
{
    mRowModel = rows;
}

juce::Viewport* ResultList::GetViewport() const
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    return viewport != nullptr && viewport->getViewedComponent() == this ? viewport : nullptr;
}

int ResultList::GetRowHeight() const
{
    const int design = GetDeclaredBounds().getWidth();
    const float width = static_cast<float>(getWidth());
    const float ratio = design > 0 ? width / static_cast<float>(design) : 1.0f;
    return static_cast<int>(mAttributes.rowHeight * ratio);
}

int ResultList::RowAt(int y) const
{
    const int h = GetRowHeight();
    if (h <= 0 || y < 0)
        return -1;
    const int r = y / h;
    return r >= GetNumRows() + mExtraRows ? -1 : r;
}

int ResultList::GetRowPosition(int row) const
{
    return row >= 0 && row < GetNumRows() + mExtraRows ? row * GetRowHeight() : 0;
}

void ResultList::FitHeightToRows()
{
    setSize(getWidth(), GetRowHeight() * std::max(GetNumRows() + mExtraRows, 1));
}

void ResultList::LayOutColumns()
{
    const int p = static_cast<int>(static_cast<float>(getWidth()) * mAttributes.paddingX);
    const int c = getWidth() - 2 * p;
    int x = p;
    for (Column& column : mColumns) {
        const int inset = static_cast<int>(static_cast<float>(c) * column.textInsetRatio);
        column.width = static_cast<int>(static_cast<float>(c) * column.widthRatio);
        column.x = x;
        column.textX = x + inset;
        column.textWidth = column.width - inset;
        x += column.width;
    }
}

void ResultList::UpdateChildrenBounds()
{
    FitHeightToRows();
    SmartComponent::UpdateChildrenBounds();
    LayOutColumns();
}

void ResultList::LayOutGuarded()
{
    if (mLayingOut)
        return;
    mLayingOut = true;
    UpdateChildrenBounds();
    mLayingOut = false;
}

juce::Font ResultList::GetRowFont() const
{
    juce::Font font = AFont::GetInstance().GetFont(mAttributes.font);
    const float points = static_cast<float>(getWidth()) * mFontFraction;
    return points > 0.0f ? font.withPointHeight(points) : font;
}

void ResultList::AdjustRowColours(juce::Colour&, juce::Colour&, int) {}

void ResultList::PaintContent(juce::Graphics& g)
{
    if (!mReady)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    g.setColour(GetBackground().GetColour());
    g.fillRect(clip);
    const int h = GetRowHeight();
    const int rows = GetNumRows();
    if (h <= 0 || rows <= 0)
        return;
    const int p = static_cast<int>(static_cast<float>(getWidth()) * mAttributes.paddingX);
    const juce::Colour textColour = GetTextDrawable().GetTextColour();
    const uint8_t separatorAlpha =
        static_cast<uint8_t>(std::min(255L, std::lround(static_cast<double>(textColour.getAlpha()) * 0.1)));
    const juce::Font font = GetRowFont();
    for (int row = 0; row < rows; ++row) {
        const juce::Rectangle<int> strip(p, row * h, getWidth() - p, h);
        if (!strip.intersects(clip))
            continue;
        const bool selected = std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end();
        if (selected) {
            g.setColour(mAttributes.bgActiveColour);
            g.fillRect(strip);
        } else if (row == mHoveredRow) {
            g.setColour(mAttributes.bgHoverColour);
            g.fillRect(strip);
        }
        g.setColour(textColour.withAlpha(separatorAlpha));
        g.fillRect(p, row * h + h - 1, getWidth() - p, 1);

        juce::Colour first = textColour;
        juce::Colour others = mAttributes.textGreyColour;
        AdjustRowColours(first, others, row);
        if (selected)
            first = others = mAttributes.textActiveColour;
        else if (row == mHoveredRow)
            first = others = mAttributes.textHoverColour;
        g.setFont(font);
        for (std::size_t c = 0; c < mColumns.size(); ++c) {
            const Column& column = mColumns[c];
            g.setColour(c == 0 ? first : others);
            g.drawText(mRowModel->GetCellText(row, static_cast<int>(c)),
                       juce::Rectangle<int>(column.textX, row * h, column.textWidth, h),
                       juce::Justification(column.justification), !mNoEllipsis);
        }
    }
}

void ResultList::SetHoveredRow(int row)
{
    if (row == mHoveredRow)
        return;
    mHoveredRow = row;
    repaint();
}

void ResultList::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const int u = RowAt(e.y);
    SetHoveredRow(u < 0 ? -1 : std::clamp(u, 0, GetNumRows()));
}

void ResultList::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    SetHoveredRow(-1);
}

void ResultList::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    const int u = RowAt(e.y);
    if (u < 0 || u >= GetNumRows())
        return;
    if (mRowModel->GetCellText(u, 0).empty())
        return;
    // The derived list may rebuild the rows and the selection while it is told.
    mSelection.clear();
    OnSelectionChanged({});
    repaint();
    mSelection.push_back(u);
    OnSelectionChanged({u});
}

void ResultList::SetSelection(const std::vector<int>& rows)
{
    mSelection.clear();
    for (int row : rows)
        if (row >= 0 && row < GetNumRows() &&
            std::find(mSelection.begin(), mSelection.end(), row) == mSelection.end())
            mSelection.push_back(row);
    repaint();
}

void ResultList::OnSelectionChanged(const std::vector<int>& rows)
{
    // A listener may remove itself while it is told.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnSelectionChanged(rows);
}

}  // namespace Korvane::JuceKorvaneLib
