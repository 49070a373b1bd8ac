/*
 * Reads, copies and positions the separator lines of a browser list. ReadAttributes fills a
 * declared separator, Clone and CopyLook carry its look over to another one, and CopyLook ends in
 * Place, which computes the bounds for one gap. Place takes the gap from mSeparatorIndex of the
 * object itself, so SetSeparatorIndex has to come before either call.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBSeparator.h"

#include <cmath>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

MCBSeparator::MCBSeparator(const std::string& name, SShared* shared) : SmartComponent(name), mShared(shared) {}

MCBSeparator::~MCBSeparator() = default;

MCBSeparator* MCBSeparator::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    // The unique_ptr frees the separator if ReadAttributes throws; release then hands ownership to
    // the caller.
    auto separator = std::make_unique<MCBSeparator>(name, &shared);
    separator->ReadAttributes(node);
    return separator.release();
}

void MCBSeparator::ReadAttributes(const XmlNode* node)
{
    const XmlNode* style = mShared != nullptr ? mShared->GetStyle(node) : nullptr;
    mListNames.clear();
    std::vector<std::string> names;
    if (mShared != nullptr)
        DeclarativeUI::GetStringListAttribute(*mShared, names, "list-names", node, style, ";");
    for (std::string& n : names)
        if (!n.empty())
            mListNames.push_back(std::move(n));
    // An empty list is only logged: the separator is still built, just without a list to serve.
    if (mListNames.empty())
        CLog::Log("GUI", kLogDebug, "Mandatory attribute ", "list-names", " not found or is empty for component : ",
                  GetName());
    mIsVertical = GetBoolAttribute("is-vertical", node, style, false,
                                   mShared != nullptr ? mShared->mNumericConstants : NumericConstants{});
}

std::unique_ptr<MCBSeparator> MCBSeparator::Clone() const
{
    // The list names and the separator index are not carried over; the copy starts with none and
    // 0.
    auto copy = std::make_unique<MCBSeparator>("tmp", mShared);
    copy->CopyAttributesFrom(*this);
    copy->mIsVertical = mIsVertical;
    return copy;
}

void MCBSeparator::CopyLook(const MCBSeparator& templateSeparator, int64_t index, double itemExtent, double spacing,
                            int64_t perRow)
{
    mIsVertical = templateSeparator.mIsVertical;
    CopyAttributesFrom(templateSeparator);
    if (templateSeparator.HasImage("bg-image"))
        SetImage("bg-image", templateSeparator.GetImagePath("bg-image"));
    // The index serves the name only: 2 on a template named "line" gives "line_2".
    const std::string name = index < 0 ? templateSeparator.GetName()
                                       : templateSeparator.GetName() + "_" + std::to_string(index);
    setName(name);
    SetName(name);
    Place(templateSeparator, itemExtent, spacing, perRow);
}

void MCBSeparator::Place(const MCBSeparator& templateSeparator, double itemExtent, double spacing, int64_t perRow)
{
    if (perRow < 0)
        perRow = 0;
    const double s = GetScaleFactor();
    const juce::Rectangle<int> t = templateSeparator.GetDeclaredBounds().isEmpty() ? templateSeparator.getBounds()
                                                                                  : templateSeparator.GetDeclaredBounds();
    double x = std::floor(t.getX() * s);
    double y = std::floor(t.getY() * s);
    const double w = std::floor(t.getWidth() * s);
    const double h = std::floor(t.getHeight() * s);
    const double n = static_cast<double>(mSeparatorIndex + 1);
    // With perRow 3, separator index 3 gives column 4 % 3 = 1 and row 4 / 3 = 1, the first gap of
    // the second row.
    if (perRow > 1) {
        const uint64_t column = (mSeparatorIndex + 1) % static_cast<uint64_t>(perRow);
        const uint64_t row = (mSeparatorIndex + 1) / static_cast<uint64_t>(perRow);
        if (mIsVertical) {
            x = (x + spacing) * static_cast<double>(column);
            // Level with its row when the template's y is the gap between rows.
            y = (y + itemExtent) * static_cast<double>(row);
        } else {
            y = (y + itemExtent) * static_cast<double>(row);
        }
    } else if (perRow == 1) {
        // With itemExtent 20 and h 2, index 0 lands at y 20 and index 1 at 42, as each earlier
        // separator adds its height. The template's y plays no part here.
        y = n * itemExtent + static_cast<double>(mSeparatorIndex) * h;
    }
    setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
