#include "jucekorvanelib/widgets/layout/FlexLayoutBox.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

using Direction = juce::FlexBox::Direction;

bool IsRow(Direction d)
{
    return d == Direction::row || d == Direction::rowReverse;
}

bool IsReverse(Direction d)
{
    return d == Direction::rowReverse || d == Direction::columnReverse;
}

struct Span
{
    float start;  // outer box, margins included
    float end;
};

Span MainSpan(const juce::FlexItem& item, bool row)
{
    const juce::Rectangle<float>& b = item.currentBounds;
    if (row)
        return {b.getX() - item.margin.left, b.getRight() + item.margin.right};
    return {b.getY() - item.margin.top, b.getBottom() + item.margin.bottom};
}

// Spreads one line's items evenly along the main axis of the area.
void SpreadEvenly(juce::FlexBox& box, const std::vector<int>& line, bool row, float areaStart, float areaLength)
{
    std::vector<int> byPosition = line;
    std::sort(byPosition.begin(), byPosition.end(), [&](int a, int b) {
        return MainSpan(box.items.getReference(a), row).start < MainSpan(box.items.getReference(b), row).start;
    });
    float used = 0.0f;
    for (int i : byPosition) {
        const Span s = MainSpan(box.items.getReference(i), row);
        used += s.end - s.start;
    }
    const float free = areaLength - used;
    if (free <= 0.0f)
        return;
    const float gap = free / static_cast<float>(line.size() + 1);
    float at = areaStart + gap;
    for (int i : byPosition) {
        juce::FlexItem& item = box.items.getReference(i);
        const Span s = MainSpan(item, row);
        const float shift = at - s.start;
        if (row)
            item.currentBounds.translate(shift, 0.0f);
        else
            item.currentBounds.translate(0.0f, shift);
        at += (s.end - s.start) + gap;
    }
}

}  // namespace

void FlexLayoutBox::PerformLayout(juce::Rectangle<float> area)
{
    if (justify != Justify::spaceEvenly) {
        box.justifyContent = static_cast<juce::FlexBox::JustifyContent>(static_cast<int>(justify));
        box.performLayout(area);
        return;
    }
    if (box.items.isEmpty())
        return;
    // The items are packed at the start, their components left alone; the
    // lines are then spread and the components placed as the toolkit does.
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    std::vector<juce::Component*> components;
    components.reserve(static_cast<std::size_t>(box.items.size()));
    for (auto& item : box.items) {
        components.push_back(item.associatedComponent);
        item.associatedComponent = nullptr;
    }
    box.performLayout(juce::Rectangle<float>(area.getWidth(), area.getHeight()));

    const bool row = IsRow(box.flexDirection);
    const bool reverse = IsReverse(box.flexDirection);
    // The layout order: by "order", ties in the array's order.
    std::vector<int> order(static_cast<std::size_t>(box.items.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return box.items.getReference(a).order < box.items.getReference(b).order; });
    // Within a line each item follows the previous one without a gap; any
    // other step starts a new line.
    const float length = row ? area.getWidth() : area.getHeight();
    std::vector<int> line;
    constexpr float kTolerance = 0.5f;
    for (int index : order) {
        if (!line.empty()) {
            const Span prev = MainSpan(box.items.getReference(line.back()), row);
            const Span next = MainSpan(box.items.getReference(index), row);
            const bool follows = reverse ? std::abs(next.end - prev.start) <= kTolerance
                                         : std::abs(next.start - prev.end) <= kTolerance;
            if (!follows && box.flexWrap != juce::FlexBox::Wrap::noWrap) {
                SpreadEvenly(box, line, row, 0.0f, length);
                line.clear();
            }
        }
        line.push_back(index);
    }
    SpreadEvenly(box, line, row, 0.0f, length);

    for (int i = 0; i < box.items.size(); ++i) {
        juce::FlexItem& item = box.items.getReference(i);
        item.associatedComponent = components[static_cast<std::size_t>(i)];
        item.currentBounds += area.getPosition();
        if (auto* comp = item.associatedComponent)
            comp->setBounds(juce::Rectangle<int>::leftTopRightBottom(
                static_cast<int>(item.currentBounds.getX()), static_cast<int>(item.currentBounds.getY()),
                static_cast<int>(item.currentBounds.getRight()), static_cast<int>(item.currentBounds.getBottom())));
    }
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
