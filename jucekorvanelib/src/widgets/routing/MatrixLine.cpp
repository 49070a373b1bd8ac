/*
 * Draws one row of a routing matrix, whose cells are the bits of a single parameter value, and the
 * highlight behind a stack of such rows. A click is mapped from its x to a column, flips that bit
 * and writes the value back; painting reads the parameter again, so the row holds no copy of it
 * that could go stale. Mouse moves travel from a row through its base to the highlight, which
 * finds the nearest column and redraws its lines. Row and highlight compute the column spacing
 * separately from the same sizes, so a change to one must be made in the other.
 */
#include "jucekorvanelib/widgets/routing/MatrixLine.h"

#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
constexpr const char* kOnKey = "img-on";
constexpr const char* kOffKey = "img-off";
}  // namespace

// Keeps the bits of existing columns only. With 4 columns, 0x1F becomes 0x0F and -1, which has all
// bits set, becomes 0x0F too. No columns give an empty mask.
uint32_t MatrixLine::ReduceMask(int64_t mask, int columns)
{
    const int n = std::clamp(columns, 0, kMaxColumns);
    if (n == 0)
        return 0;
    // The shift is made on 64 bits, as shifting a 32-bit 1 by 32 would be undefined.
    const uint64_t bits = (uint64_t{1} << n) - 1;
    return static_cast<uint32_t>(static_cast<uint64_t>(mask) & bits);
}

MatrixLine* MatrixLine::Create(const XmlNode* node, const std::string& name,
                               DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    MatrixLineAttributes a;
    auto text = [&](const char* attribute) {
        const XmlAttribute* at = FindAttribute(attribute, node, style);
        return at == nullptr ? std::string()
                             : shared.ResolveText(DeclarativeUI::AttributeText(at), shared.mStringConstants);
    };
    // The prefix gives both file names, so "cell" stands for cellOn.png and cellOff.png. The
    // separate attributes are read afterwards and can each replace one of them.
    if (const std::string prefix = text("img-path"); !prefix.empty()) {
        a.onImage = prefix + "On.png";
        a.offImage = prefix + "Off.png";
    }
    if (const std::string on = text("img-on"); !on.empty())
        a.onImage = on;
    if (const std::string off = text("img-off"); !off.empty())
        a.offImage = off;
    // The column count must be read before the mask, which is cut to it below.
    if (const XmlAttribute* n = DeclarativeUI::OwnAttribute(node, "nb-column"))
        a.columns = std::atoi(DeclarativeUI::AttributeText(n).c_str());
    if (const XmlAttribute* m = FindAttribute("mask", node, style)) {
        const std::string maskText = DeclarativeUI::AttributeText(m);
        // Base 0 lets the text be decimal, hexadecimal with 0x or octal with a leading 0. Text
        // that is not a number gives 0, and so does 0x30 with 4 columns, since its bits lie beyond
        // them; both are logged, and the row then has no active cell.
        a.mask = ReduceMask(std::strtoll(maskText.c_str(), nullptr, 0), a.columns);
        if (a.mask == 0)
            CLog::Log("description", kLogWarning, "unknown mask :", maskText);
    }
    a.mouseToParent = GetLiteralBoolAttribute("mouse-to-parent", node, style, true, name);
    auto line = std::make_unique<MatrixLine>(name, shared.mControllerGenerator, params.List().empty() ? -1 : params.List()[0], a);
    // An image that is named but cannot be loaded stops the creation, and the unique_ptr frees the
    // line. An image without a name is accepted, and its cells are simply not drawn.
    for (const auto& [key, file] : {std::pair<const char*, std::string>{kOnKey, a.onImage}, {kOffKey, a.offImage}})
        if (!file.empty() && !line->ReloadImage(key, file))
            throw CException("Can't find image " + file + " for matrixline " + name,
                             "Korvane::JuceKorvaneLib::MatrixLine::Create", __LINE__);
    line->InitMidiAssignables(midiManager, line.get());
    DeclarativeUI::RegisterParamTooltip(line.get(), *line, shared.mParamTooltipManager, params);
    return line.release();
}

MatrixLine::MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId,
                       const MatrixLineAttributes& attributes)
    : SmartComponent(name),
      IViewControlled(generator, paramId, this),
      mParamId(paramId),
      mColumnMask(attributes.mask),
      mColumns(std::clamp(attributes.columns, 1, kMaxColumns)),
      mMouseToParent(attributes.mouseToParent)
{
}

MatrixLine::~MatrixLine() = default;

// A missing controller reads as no bits set. The value passes through a signed 64-bit integer
// because converting a negative float straight to an unsigned type is undefined.
uint32_t MatrixLine::GetValueMask()
{
    const DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
    return c == nullptr ? 0u : static_cast<uint32_t>(static_cast<int64_t>(c->GetValue()));
}

// Cells are as wide as the row is high, and mStep is the distance from one cell to the next,
// chosen so that the last one ends at the right edge. A row of 200 by 20 with 10 columns gives
// (200 - 20) / 9 = 20. One column needs no step and would divide by zero.
void MatrixLine::Measure()
{
    mCell = getHeight();
    mHalf = getHeight() / 2;
    mStep = mColumns > 1 ? static_cast<float>(getWidth() - 2 * mHalf) / static_cast<float>(mColumns - 1) : 0.0f;
}

// A column's zone begins a quarter of a cell before its multiple of the step. With cell and step
// at 20, x = 33 gives 38 / 20, column 1, and x = 36 gives 41 / 20, column 2. Positions past the
// last column and columns outside the mask answer -1.
int MatrixLine::ColumnAt(float x) const
{
    if (mStep <= 0)
        return -1;
    const int column = static_cast<int>((static_cast<float>(mCell / 4) + x) / mStep);
    if (column < 0 || column >= mColumns || (mColumnMask & (1u << column)) == 0)
        return -1;
    return column;
}

bool MatrixLine::Blocked() const
{
    if (GetReactToMouseWhenDisabled())
        return false;
    return !isEnabled() || (getParentComponent() != nullptr && !getParentComponent()->isEnabled());
}

void MatrixLine::mouseDown(const juce::MouseEvent& e)
{
    if (!Blocked()) {
        const int column = ColumnAt(e.position.x);
        if (column >= 0) {
            // Exclusive or flips just the clicked bit: with 0101 set, column 1 gives 0111, and a
            // second click restores 0101.
            const uint32_t mask = GetValueMask() ^ (1u << column);
            SetParamValueOnAll(static_cast<float>(mask), true);
        }
    }
    // The base gets the event even if the row is blocked or no column was hit, unlike in
    // mouseMove.
    SmartComponent::mouseDown(e);
}

void MatrixLine::mouseMove(const juce::MouseEvent& e)
{
    // The rows tell their listeners (the highlight) through the base.
    if (Blocked())
        return;
    SmartComponent::mouseMove(e);
}

void MatrixLine::mouseEnter(const juce::MouseEvent& e)
{
    if (mMouseToParent)
        SmartComponent::mouseEnter(e);
}

void MatrixLine::mouseExit(const juce::MouseEvent& e)
{
    if (mMouseToParent)
        SmartComponent::mouseExit(e);
}

// This works only if the parent is already set at this point; MatrixHighlight adds itself to its
// rows once its own children are loaded.
void MatrixLine::UpdateAfterChildrenLoading()
{
    if (mMouseToParent)
        if (auto* listener = dynamic_cast<DeclarativeUI::ISmartComponentListener*>(getParentComponent()))
            AddListener(listener);
}

void MatrixLine::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // The new size has to be measured before the repaint, since the cell positions depend on it.
    Measure();
    UpdateViewFromModel(mParamId);
}

void MatrixLine::UpdateViewFromModel(int)
{
    repaint();
}

void MatrixLine::PaintContent(juce::Graphics& g)
{
    // Catches a height that changed without a pass through UpdateChildrenBounds.
    if (mCell != getHeight())
        Measure();
    const uint32_t m = GetValueMask();
    const juce::Image on = GetImage(kOnKey), off = GetImage(kOffKey);
    for (int i = 0; i < mColumns; ++i) {
        // A masked column is skipped but keeps its space, so the others stay aligned with the rows
        // above and below.
        if ((mColumnMask & (1u << i)) == 0)
            continue;
        const juce::Image& image = (m & (1u << i)) != 0 ? on : off;
        if (!image.isValid())
            continue;
        const int x = CellX(i);
        const int w = std::min(mCell, getWidth() - x);
        if (w <= 0)
            continue;
        // A cell that would run past the right edge is cut, not squeezed: with a cell of 20, a
        // width of 15 and an image 40 wide, only the first 30 pixels of the image are drawn.
        g.drawImage(image, x, 0, w, mCell, 0, 0, image.getWidth() * w / std::max(1, mCell), image.getHeight());
    }
}

// ------------------------------------------------------------------ highlight

MatrixHighlight* MatrixHighlight::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    int columns = 0;
    if (const XmlAttribute* a = DeclarativeUI::OwnAttribute(node, "columns"))
        columns = std::atoi(DeclarativeUI::AttributeText(a).c_str());
    // Both colours start fully transparent, so a missing attribute leaves its lines invisible.
    juce::Colour highlight(0u), grid(0u);
    if (const XmlAttribute* a = DeclarativeUI::OwnAttribute(node, "hl-color"))
        highlight = AColour::ParseColour(shared, DeclarativeUI::AttributeText(a));
    if (const XmlAttribute* a = DeclarativeUI::OwnAttribute(node, "color"))
        grid = AColour::GetColourFromAttribute(a, shared);
    return new MatrixHighlight(name, columns, highlight, grid);
}

MatrixHighlight::MatrixHighlight(const std::string& name, int columns, juce::Colour highlight, juce::Colour grid)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mColumns(columns), mHighlight(highlight),
      mGrid(grid)
{
}

void MatrixHighlight::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    mRows = static_cast<int>(GetChildCount());
    // Rows loaded before they had this parent listen now.
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (auto* row = dynamic_cast<MatrixLine*>(GetChildAt(i)); row != nullptr && row->ReportsToParent())
            row->AddListener(this);
    UpdateChildrenBounds();
}

void MatrixHighlight::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // Cleared before the test for children, so that without rows the lists are empty and
    // PaintContent draws nothing.
    mColumnX.clear();
    mRowY.clear();
    if (GetChildCount() == 0)
        return;
    // The first row stands for all: the rows are expected to share its x, width and height, and
    // only their y is read one by one.
    const SmartComponent* first = GetChildAt(0);
    const int x0 = first->getX();
    mCell = first->getHeight();
    mHalf = mCell / 2;
    mStep = mColumns > 1 ? static_cast<float>(first->getWidth() - mCell) / static_cast<float>(mColumns - 1) : 0.0f;
    // Centres in this component's coordinates. A first row at x = 10, 200 wide and 20 high, with
    // 10 columns, gives 20, 40, 60 and so on.
    for (int i = 0; i < mColumns; ++i)
        mColumnX.push_back(mCell / 2 + static_cast<int>(static_cast<float>(i) * mStep) + x0);
    for (std::size_t j = 0; j < GetChildCount(); ++j)
        mRowY.push_back(GetChildAt(j)->getY());
}

void MatrixHighlight::onSmartComponentMouseMove(SmartComponent* row, const juce::MouseEvent& e)
{
    // The mouse x in the container, where the column centres are.
    const float x = e.position.x + static_cast<float>(row->getX());
    int column = -1;
    // Half a step to either side makes neighbouring zones meet. With a step of 20 the centre 40
    // covers 30 to 50, and at exactly 50 the lower column wins because the loop stops at the first
    // match.
    const float half = static_cast<float>(std::lround(mStep)) * 0.5f;
    for (std::size_t i = 0; i < mColumnX.size(); ++i)
        if (std::abs(x - static_cast<float>(mColumnX[i])) <= half) {
            column = static_cast<int>(i);
            break;
        }
    const int rowY = row->getY();
    // Moves within the same cell cause no repaint.
    if (column != mHoveredColumn || rowY != mHoveredRowY) {
        mHoveredColumn = column;
        mHoveredRowY = rowY;
        repaint();
    }
    // The position is converted from the row to this component, so that listeners here get
    // coordinates they can use.
    SmartComponent::mouseMove(e.getEventRelativeTo(this));
}

void MatrixHighlight::mouseEnter(const juce::MouseEvent& e)
{
    mInside = true;
    repaint();
    SmartComponent::mouseEnter(e);
}

// The hovered cell is remembered; PaintContent hides its lines by colour while the pointer is
// outside.
void MatrixHighlight::mouseExit(const juce::MouseEvent& e)
{
    mInside = false;
    repaint();
    SmartComponent::mouseExit(e);
}

void MatrixHighlight::PaintContent(juce::Graphics& g)
{
    if (mColumnX.empty() || mRowY.empty())
        return;
    // The line thickness follows the height: 400 high gives 2 pixels for the grid and twice that
    // for the highlight.
    const float t = static_cast<float>(getHeight()) * 0.005f;
    // Vertical lines end at the centre of the last row, which assumes that the rows are stacked
    // from top to bottom in child order.
    const float bottom = static_cast<float>(mRowY.back() + mHalf);
    const float width = static_cast<float>(getWidth());
    g.setColour(mGrid);
    for (int x : mColumnX)
        g.fillRect(static_cast<float>(x) - t / 2, 0.0f, t, bottom);
    for (int y : mRowY)
        g.fillRect(0.0f, static_cast<float>(y + mCell / 2) - t / 2, width, t);
    // Outside, the colour is transparent, so the two rectangles below are still filled but leave
    // no trace.
    g.setColour(mInside ? mHighlight : juce::Colours::white.withAlpha(0.0f));
    // The hovered column can be -1, or beyond a list that was rebuilt since the last move, so it
    // is checked before use.
    if (mHoveredColumn >= 0 && static_cast<std::size_t>(mHoveredColumn) < mColumnX.size())
        g.fillRect(static_cast<float>(mColumnX[static_cast<std::size_t>(mHoveredColumn)]) - t, 0.0f, 2 * t, bottom);
    if (mHoveredRowY >= 0)
        g.fillRect(0.0f, static_cast<float>(mHoveredRowY + mCell / 2) - t, width, 2 * t);
}

}  // namespace Korvane::JuceKorvaneLib
