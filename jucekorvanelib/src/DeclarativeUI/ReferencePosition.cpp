/*
 * Places a component relative to a named reference component. InitFromXML reads the alignment,
 * padding or coordinates, ResolveReferences then turns names into pointers, and InitRefPosition
 * computes, checks and stores the place; without a resolved reference the computing methods return
 * and leave the position as it was. mX and mY change meaning on the way: first -1 or a given
 * coordinate, then pixels in the parent, and after InitRefPosition a fraction of the parent's
 * size.
 */
#include "jucekorvanelib/DeclarativeUI/ReferencePosition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/BasicShared.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kReferencePositionSource = "jucekorvanelib/src/DeclarativeUI/ReferencePosition";
constexpr const char* kCheckSource = "Korvane::JuceKorvaneLib::ReferencePosition::InitRefPosition";

void WarnOld(const std::string& title, const std::string& older, const std::string& current)
{
    CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogWarning, "Old xml parameter used for component ",
                          title, ": replace ", older, " by ", current);
}

// The attribute of the current name, else of its older name (with a warning).
const XmlAttribute* FindWithOlder(const char* current, const char* older, const XmlNode* node, const XmlNode* style,
                                  const std::string& title, const char** usedName = nullptr)
{
    // The current name wins when both are present, and the older one is then passed over without a
    // warning. usedName reports which name matched, so that the caller can read the value under
    // that name.
    if (const XmlAttribute* a = FindAttribute(current, node, style)) {
        if (usedName != nullptr)
            *usedName = current;
        return a;
    }
    const XmlAttribute* a = FindAttribute(older, node, style);
    if (a != nullptr) {
        WarnOld(title, older, current);
        if (usedName != nullptr)
            *usedName = older;
    }
    return a;
}

double Evaluated(const char* name, const XmlAttribute* attribute, const BasicShared& shared)
{
    return XMLUtilsDetail::ReadChecked<double>(name, attribute, shared.mNumericConstants,
                                               std::numeric_limits<double>::max(), {});
}

std::string Printed(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

[[noreturn]] void BadSyntax(const std::string& offending)
{
    throw CException("bad alignment syntax for reference position: \"" + offending + "\"", kReferencePositionSource, __LINE__);
}

// The code of a letter pair: T, B, L or R, then "O" (outside) or anything else (inside).
uint32_t PairCode(char first, char second)
{
    // Vertical codes fill the low three bits and horizontal codes the next three, so one of each
    // can be joined with OR and split again by the masks 7 and 56: "BOLI" is 3 | 16 = 19.
    const bool outside = second == 'O';
    switch (first) {
    case 'T': return outside ? 1u : 2u;
    case 'B': return outside ? 3u : 4u;
    case 'L': return outside ? 8u : 16u;
    case 'R': return outside ? 32u : 24u;
    default: BadSyntax(std::string{first, second});
    }
}

}  // namespace

// "C" is one character long and adds no bits, which means centred: "C" gives 0, "CRO" gives 32,
// and "TOC" gives 1, the same as "TO". An empty text or an incomplete pair throws; characters
// after the second part are not looked at.
uint32_t ReferencePosition::ParseAlignment(const std::string& text)
{
    // The result differs from 0, which is a real alignment: centred on both axes.
    if (text == "0")
        return kNoAlignment;
    if (text.empty())
        BadSyntax(text);
    uint32_t result = 0;
    std::size_t at = 0;
    if (text[0] == 'C') {
        at = 1;
    } else {
        if (text.size() < 2)
            BadSyntax(text);
        result = PairCode(text[0], text[1]);
        at = 2;
    }
    if (at >= text.size() || text[at] == 'C')
        return result;
    if (text.size() - at < 2)
        BadSyntax(text);
    return result | PairCode(text[at], text[at + 1]);
}

void ReferencePosition::InitFromXML(const XmlNode* node, const XmlNode* style, const std::string& title,
                                    BasicShared& shared)
{
    // The older relative attributes: a padding with the centred alignment.
    auto readRelative = [&](const char* name, int32_t& padding) {
        if (const XmlAttribute* a = FindAttribute(name, node, style)) {
            padding = static_cast<int32_t>(std::lround(Evaluated(name, a, shared)));
            mAlignment = 0;
            WarnOld(title, name, "alignment and padding.");
        }
    };
    auto readCoordinate = [&](const char* current, const char* older, float& value) {
        if (const XmlAttribute* a = FindWithOlder(current, older, node, style, title))
            value = static_cast<float>(Evaluated(current, a, shared));
    };
    readRelative("custom-comp-x-rel", mPaddingX);
    readCoordinate("rf-x", "custom-comp-x", mX);
    readRelative("custom-comp-y-rel", mPaddingY);
    readCoordinate("rf-y", "custom-comp-y", mY);
    // Read after the older attributes, because an alignment given here replaces the one they set,
    // and their paddings are overwritten too, by the padding attribute or by zero.
    if (const XmlAttribute* a = FindWithOlder("rf-alignment", "custom-comp-placement", node, style, title)) {
        const uint32_t alignment = ParseAlignment(shared.ResolveText(AttributeText(a), shared.mStringConstants));
        // -1 marks a coordinate as not given, so an alignment beside either coordinate is refused.
        // "0" passes, since it leaves the coordinates in charge.
        if (alignment != kNoAlignment && (mX != -1.0f || mY != -1.0f))
            throw CException(title + " : rf-alignment is not compatible with rf-{x|y}[-rel]", kReferencePositionSource, __LINE__);
        mAlignment = alignment;
        const char* paddingName = "rf-padding-alignment";
        if (const XmlAttribute* p =
                FindWithOlder("rf-padding-alignment", "padding-around-comp", node, style, title, &paddingName)) {
            (void)p;
            // paddingName now holds the name that was found, current or older; reading under the
            // other one would miss the value. Both axes get the same padding.
            mPaddingX = mPaddingY = GetAttributeValue<int32_t>(paddingName, node, style, 0, shared.mNumericConstants,
                                                               std::numeric_limits<int32_t>::max());
        } else {
            mPaddingX = mPaddingY = 0;
        }
    }
    const char* changeName = "rf-change-comp-pos";
    if (FindWithOlder("rf-change-comp-pos", "change-comp-pos", node, style, title, &changeName) != nullptr)
        mChangePosition = GetBoolAttribute(changeName, node, style, true, shared.mNumericConstants);
    else
        mChangePosition = true;
}

void ReferencePosition::ResolveReferences(SmartComponent* root)
{
    // The map holds plain pointers that this class does not own. The first missing name throws,
    // with the references before it already stored; a null root fails the same way unless the list
    // is empty.
    for (const std::string& name : mReferenceNames) {
        SmartComponent* found = root != nullptr ? root->GetChild(name, true) : nullptr;
        if (found == nullptr)
            throw CException("[SmartComponent] Mandatory child " + name + " not found",
                             "Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent::GetRequiredChild", __LINE__);
        mReferences[name] = found;
        mCurrentReference = name;
    }
}

SmartComponent* ReferencePosition::GetCurrentReference() const
{
    const auto it = mReferences.find(mCurrentReference);
    return it == mReferences.end() ? nullptr : it->second;
}

namespace {

struct Geometry
{
    // The reference's bounds, the placed component's size and its parent's size. Floats keep the
    // halves when centring: widths of 101 and 50 give an offset of 25.5.
    float rx = 0, ry = 0, rw = 0, rh = 0, w = 0, h = 0, pw = 0, ph = 0;
};

Geometry GeometryOf(const SmartComponent* reference, const SmartComponent* component)
{
    Geometry g;
    const juce::Component* parent = component->getParentComponent();
    // getPosition is relative to the reference's own parent, which may not be the placed
    // component's, so the point is converted between the two. Without a parent the place is in
    // screen coordinates and the parent's size is 0, so the limits applied later need a component
    // that already has its parent and size.
    const juce::Point<int> origin = parent != nullptr
                                        ? parent->getLocalPoint(reference->getParentComponent(), reference->getPosition())
                                        : reference->getScreenPosition();
    g.rx = static_cast<float>(origin.x);
    g.ry = static_cast<float>(origin.y);
    g.rw = static_cast<float>(reference->getWidth());
    g.rh = static_cast<float>(reference->getHeight());
    g.w = static_cast<float>(component->getWidth());
    g.h = static_cast<float>(component->getHeight());
    g.pw = static_cast<float>(parent != nullptr ? parent->getWidth() : 0);
    g.ph = static_cast<float>(parent != nullptr ? parent->getHeight() : 0);
    return g;
}

}  // namespace

void ReferencePosition::ComputeAlignedPosition(SmartComponent* component)
{
    const SmartComponent* reference = GetCurrentReference();
    if (reference == nullptr || component == nullptr)
        return;
    const Geometry g = GeometryOf(reference, component);
    const float scale = component->GetScaleFactor();
    // The padding follows the component's scale factor: 10 at a scale of 1.5 becomes 15.
    const float px = static_cast<float>(mPaddingX) * scale;
    const float py = static_cast<float>(mPaddingY) * scale;
    float x = g.rx + g.rw / 2 - g.w / 2;
    float y = g.ry + g.rh / 2 - g.h / 2;
    // For a reference at y 100, 20 high, and a component 30 high, code 1 gives 70, ending where
    // the reference begins, and code 3 gives 120, starting where it ends. Positive padding moves
    // both towards the reference.
    switch (mAlignment & 7u) {
    case 1: y = g.ry - g.h + py; break;
    case 2: y = g.ry + g.rh - g.h + py; break;
    case 3: y = g.ry + g.rh - py; break;
    case 4: y = g.ry - py; break;
    default: break;  // centred
    }
    switch (mAlignment & 56u) {
    case 8: x = g.rx - g.w + px; break;
    case 16: x = g.rx + g.rw - g.w + px; break;
    case 24: x = g.rx - px; break;
    case 32: x = g.rx + g.rw - px; break;
    default: break;  // centred
    }
    // A place past the far edge is pulled back: in a parent 400 high, a component 100 high wanted
    // at 350 lands at 300. One larger than its parent cannot be made to fit, and InitRefPosition
    // then throws.
    mY = y < 0 ? 0.0f : std::min(g.ph - g.h, y);
    mX = x < 0 ? 0.0f : std::min(g.pw - g.w, x);
}

void ReferencePosition::ComputePosition(SmartComponent* component)
{
    const SmartComponent* reference = GetCurrentReference();
    if (reference == nullptr || component == nullptr)
        return;
    // An alignment comes first; with neither coordinate given, the component goes directly above
    // the reference, left edges in line; otherwise the coordinates stand as given, and a single
    // missing one stays at -1, which InitRefPosition rejects. The default place overwrites the -1
    // marks, so a second call would treat it as given.
    if (mAlignment != kNoAlignment) {
        ComputeAlignedPosition(component);
    } else if (mX == -1.0f && mY == -1.0f) {
        const Geometry g = GeometryOf(reference, component);
        mX = g.rx;
        mY = g.ry - g.h;
    } else {
        mExplicitPosition = true;
    }
}

void ReferencePosition::InitRefPosition(SmartComponent* component)
{
    const SmartComponent* reference = GetCurrentReference();
    if (reference == nullptr || component == nullptr)
        return;
    const Geometry g = GeometryOf(reference, component);
    ComputePosition(component);
    // Given coordinates arrive here without having been limited to the parent. The checks work in
    // pixels, so they must precede the division below; a component ending exactly on the parent's
    // edge passes.
    if (mX < 0)
        throw CException("Component not well positionned - x:" + Printed(mX), kCheckSource, __LINE__);
    if (mX + g.w > g.pw)
        throw CException("Component too large - x:" + Printed(mX) + " w:" + Printed(g.w) + " pw:" + Printed(g.pw) +
                             " for component " + mCurrentReference,
                         kCheckSource, __LINE__);
    if (mY < 0)
        throw CException("Component not well positionned - y:" + Printed(mY), kCheckSource, __LINE__);
    if (mY + g.h > g.ph)
        throw CException("Component too high - y:" + Printed(mY) + " h:" + Printed(g.h) + " ph:" + Printed(g.ph) +
                             " for component " + mCurrentReference,
                         kCheckSource, __LINE__);
    // An x of 200 in a parent 800 wide becomes 0.25. Only an aligned position can be computed
    // again afterwards, since the other branches would take these fractions for pixels.
    mX /= g.pw;
    mY /= g.ph;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
