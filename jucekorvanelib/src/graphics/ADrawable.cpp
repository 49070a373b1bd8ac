/*
 * Combines a background, a border, a text and a foreground into one drawable, reads them from
 * prefixed XML attributes and paints them as a unit. Each layer is linked to the same layer of the
 * parent set, and bounds, root context and repaint handler are passed down to all four. Draw first
 * tries a kept picture, which is repainted when the look read from the set differs from the one it
 * was painted with; where a picture cannot be used, the layers are painted directly.
 * StateDrawables chains sets for the normal, hover and disabled states, and DrawableImage adds a
 * bitmap above the background.
 */
#include "jucekorvanelib/graphics/ADrawable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/DrawableTable.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr float kADrawableMaxFloat = std::numeric_limits<float>::max();
// Sets larger than this many pixels are painted directly, never kept as pictures.
constexpr float kMaxPicturePixels = 4.0f * 1024.0f * 1024.0f;
constexpr const char* kSidesSource = "Korvane::JuceKorvaneLib::ADrawable::GetSidesFromAttribute";

// Which corners are rounded, in the order in which juce::Path::addRoundedRectangle takes its
// flags.
struct Corners
{
    bool tl, tr, bl, br;
};

// Converts side bits to corners: 1 is top, 2 bottom, 4 left and 8 right. A corner is rounded when
// at least one of its two sides is set, so 1 rounds both top corners and 5 rounds all but the
// bottom right.
Corners CornersOf(int s)
{
    return {(s & 1) || (s & 4), (s & 1) || (s & 8), (s & 2) || (s & 4), (s & 2) || (s & 8)};
}

// A missing attribute gives an empty string, which the callers in this code treat as not given.
std::string Resolved(const XmlAttribute* a, BasicShared& shared)
{
    return a ? shared.ExpandText(std::string(a->value(), a->value_size())) : std::string();
}

// The smallest rectangle holding every pixel of the image that is not fully transparent.
juce::Rectangle<int> PaintedArea(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    // The edges start inverted, so the first painted row sets all of them. A right edge still at
    // -1 at the end means that nothing was painted.
    int left = data.width, right = -1, top = data.height, bottom = -1;
    for (int y = 0; y < data.height; ++y) {
        // The rows are read as PixelARGB, so the image must have the ARGB format.
        const auto* row = reinterpret_cast<const juce::PixelARGB*>(data.getLinePointer(y));
        int first = 0;
        while (first < data.width && row[first].getAlpha() == 0)
            ++first;
        if (first == data.width)
            continue;
        int last = data.width - 1;
        // Needs no bound: the row is known to have a painted pixel at first, where the loop stops
        // at the latest.
        while (row[last].getAlpha() == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // The edges are inclusive, hence the + 1: columns 3 to 5 are 3 pixels wide.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// The largest rectangle found of fully opaque pixels, grown row by row from
// the middle row's opaque run; empty when the middle row has none.
juce::Rectangle<int> OpaqueCore(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    // The opaque run of a row that holds its middle pixel, as [left, right).
    auto run = [&data](int y) {
        const auto* row = reinterpret_cast<const juce::PixelARGB*>(data.getLinePointer(y));
        int left = data.width / 2, right = left;
        // The width is tested first, because an image without columns has no middle pixel to read.
        if (data.width == 0 || row[left].getAlpha() != 255)
            return juce::Range<int>();
        while (left > 0 && row[left - 1].getAlpha() == 255)
            --left;
        while (right < data.width && row[right].getAlpha() == 255)
            ++right;
        return juce::Range<int>(left, right);
    };
    int top = data.height / 2, bottom = top + 1;
    juce::Range<int> columns = data.height > 0 ? run(top) : juce::Range<int>();
    if (columns.isEmpty())
        return {};
    // Each pass tries to add the row above or the row below, keeping only the columns that are
    // opaque in both. Growth stops when either choice would lose area. With 10 columns and 4 rows,
    // area 40, a next row sharing 8 columns gives 8 * 5 = 40 and is taken, while one sharing 7
    // gives 35 and is not. At the image edges the candidate is empty with area 0, so the loop
    // ends.
    for (;;) {
        const int area = columns.getLength() * (bottom - top);
        const juce::Range<int> up = top > 0 ? columns.getIntersectionWith(run(top - 1)) : juce::Range<int>();
        const juce::Range<int> down =
            bottom < data.height ? columns.getIntersectionWith(run(bottom)) : juce::Range<int>();
        const int upArea = up.getLength() * (bottom - top + 1), downArea = down.getLength() * (bottom - top + 1);
        if (std::max(upArea, downArea) < area)
            break;
        // On a tie the rectangle grows upwards.
        if (upArea >= downArea) {
            columns = up;
            --top;
        } else {
            columns = down;
            ++bottom;
        }
    }
    return {columns.getStart(), top, columns.getLength(), bottom - top};
}

}  // namespace

// ---- table --------------------------------------------------------------------------------

const AttributeDescriptionMap& ADrawable::GetAttributeDescriptions() const
{
    using A = ADrawable;
    using V = const AttributeValue&;
    // Built on the first call and shared by all sets. The accessors therefore get the drawable as
    // an argument and must not capture one. The three local drawables only supply the descriptions
    // of their layer types while the table is built.
    static const AttributeDescriptionMap table = [] {
        namespace D = DrawableTable;
        const FilledDrawable filled;
        const TextDrawable text;
        const StrokeDrawable stroke;
        AttributeDescriptionMap t("drawable");
        t.AddPrefixedMember("bg-", &A::mBackground, filled.GetAttributeDescriptions());
        t.AddPrefixedMember("fg-", &A::mForeground, filled.GetAttributeDescriptions());
        t.AddPrefixedMember("", &A::mText, text.GetAttributeDescriptions());
        t.AddPrefixedMember("border-", &A::mBorder, stroke.GetAttributeDescriptions());

        D::Add<A>(t, "title", AttributeType::String, AttributeValue(std::string()),
                  [](const A& d) { return std::cref(d.GetName()); },
                  [](A& d, V v) { d.SetName(static_cast<const std::string&>(v)); }, {},
                  AttributeDescription::NotCopied);
        D::Add<A>(t, "border", AttributeType::Bool, AttributeValue(false),
                  [](const A& d) { return d.GetBorderEnabled(); }, [](A& d, V v) { d.SetBorderEnabled(v); });
        // 15 has all four side bits set, so the border is drawn on every side by default.
        D::Add<A>(t, "border-style", AttributeType::Int, AttributeValue(15),
                  [](const A& d) { return d.GetBorderStyle(); },
                  [](A& d, V v) { d.SetBorderStyle(static_cast<int>(v)); });
        D::Add<A>(
            t, "rounded-corners", AttributeType::Int, AttributeValue(0),
            [](const A& d) { return d.GetRoundedCorners(); },
            [](A& d, V v) { d.SetRoundedCorners(static_cast<int>(v)); },
            [](const std::string& s, const std::string& context) {
                // At most two letters are accepted for corners, so "tl" is valid and "tlb" throws.
                return AttributeValue(GetSidesFromAttribute(s, context, 2));
            });
        D::Add<A>(t, "rounded-corners-size", AttributeType::Double, AttributeValue(0.0),
                  [](const A& d) { return d.GetScaledCornerSize(); },
                  [](A& d, V v) { d.SetScaledCornerSize(static_cast<float>(v)); });
        D::Add<A>(t, "border-offset", AttributeType::Double, AttributeValue(0.0),
                  [](const A& d) { return d.GetScaledBorderOffset(); },
                  [](A& d, V v) { d.SetScaledBorderOffset(static_cast<float>(v)); });
        D::Add<A>(t, "text", AttributeType::String, AttributeValue(std::string()),
                  [](const A& d) { return d.GetText(); },
                  [](A& d, V v) { d.SetText(static_cast<const std::string&>(v)); });
        D::Add<A>(t, "ellipsize", AttributeType::Bool, AttributeValue(false),
                  [](const A& d) { return d.mText.GetEllipsize(); }, [](A& d, V v) { d.mText.SetEllipsize(v); });
        const char* boundsNames[] = {"text-x", "text-y", "text-w", "text-h"};
        // The four entries differ only in the component they address. The index is captured by
        // value because the accessors outlive the loop.
        for (int i = 0; i < 4; ++i) {
            D::Add<A>(
                t, boundsNames[i], AttributeType::Double, AttributeValue(0.0),
                [i](const A& d) {
                    const auto r = d.mText.GetLocalBounds();
                    const float v[] = {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
                    return v[i];
                },
                [i](A& d, V value) {
                    // The setter changes one component and writes the other three back as read. A
                    // negative width or height is stored as 0, while x and y may be negative.
                    auto r = d.mText.GetLocalBounds();
                    float v[] = {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
                    v[i] = static_cast<float>(value);
                    d.mText.SetLocalBounds({v[0], v[1], std::max(0.0f, v[2]), std::max(0.0f, v[3])});
                });
        }
        D::Add<A>(t, "text-color", AttributeType::Colour, AttributeValue(juce::Colour(0xFF000000u)),
                  [](const A& d) { return d.mText.GetTextColour(); },
                  [](A& d, V v) { d.SetTextColour(static_cast<juce::Colour>(v)); });
        D::Add<A>(
            t, "text-justify", AttributeType::Int, AttributeValue(36),
            [](const A& d) { return d.mText.GetJustification(); },
            [](A& d, V v) { d.mText.SetJustification(static_cast<int>(v)); },
            [](const std::string& s, const std::string& context) {
                return AttributeValue(TextDrawable::GetJustificationFromAttribute(s, context));
            });
        D::Add<A>(t, "text-display", AttributeType::Bool, AttributeValue(true),
                  [](const A& d) { return d.GetTextDisplay(); }, [](A& d, V v) { d.SetTextDisplay(v); });
        D::Add<A>(t, "fitted-max-lines", AttributeType::Int, AttributeValue(1000),
                  [](const A& d) { return d.mText.GetFittedMaxLines(); },
                  [](A& d, V v) { d.mText.SetFittedMaxLines(static_cast<int>(v)); });
        D::Add<A>(t, "fitted-horizontal-squeeze", AttributeType::Double, AttributeValue(0.0),
                  [](const A& d) { return d.mText.GetFittedMinScale(); },
                  [](A& d, V v) { d.mText.SetFittedMinScale(static_cast<float>(v)); });
        D::Add<A>(t, "fontsize", AttributeType::Double, AttributeValue(14.0),
                  [](const A& d) { return d.mText.GetScaledFontSize(); },
                  [](A& d, V v) { d.mText.SetScaledFontSize(static_cast<float>(v)); });
        // The font travels as its name. Passing false keeps the font's own height from replacing
        // the size, which has its own entry, "fontsize".
        D::Add<A>(t, "font", AttributeType::String, AttributeValue(std::string("<Sans-Serif>")),
                  [](const A& d) { return AFont::GetInstance().GetFontName(d.mText.GetFont()); },
                  [](A& d, V v) { d.SetFont(AFont::GetInstance().GetFont(static_cast<const std::string&>(v)), false); });
        D::Add<A>(t, "underline", AttributeType::Bool, AttributeValue(false),
                  [](const A& d) { return d.mText.GetUnderline(); }, [](A& d, V v) { d.mText.SetUnderline(v); });
        // The case setting is reduced to a flag: a case other than Upper reads as false, and
        // writing false sets AsWritten.
        D::Add<A>(t, "uppercase", AttributeType::Bool, AttributeValue(false),
                  [](const A& d) { return d.mText.GetCase() == TextDrawable::Upper; },
                  [](A& d, V v) { d.mText.SetCase(static_cast<bool>(v) ? TextDrawable::Upper : TextDrawable::AsWritten); });
        return t;
    }();
    return table;
}

// ---- tree -----------------------------------------------------------------------------------

void ADrawable::SetParent(IDrawable* parent)
{
    IDrawable::SetParent(parent);
    // A null parent, or one that is not an ADrawable, has no matching layers, so the cast gives
    // null and the four layers are left without a parent.
    auto* set = dynamic_cast<ADrawable*>(parent);
    mBackground.SetParent(set ? &set->mBackground : nullptr);
    mBorder.SetParent(set ? &set->mBorder : nullptr);
    mText.SetParent(set ? &set->mText : nullptr);
    mForeground.SetParent(set ? &set->mForeground : nullptr);
}

void ADrawable::SetRootContext(RootRenderContext* context)
{
    IDrawable::SetRootContext(context);
    // The casts give the four layers, which have different types, the single element type the
    // braced list needs.
    for (IDrawable* m : {static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                         static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground)})
        m->SetRootContext(context);
}

void ADrawable::SetRepaintHandler(RepaintHandler* handler)
{
    IDrawable::SetRepaintHandler(handler);
    for (IDrawable* m : {static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                         static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground)})
        m->SetRepaintHandler(handler);
}

void ADrawable::SetBounds(juce::Rectangle<float> bounds)
{
    IDrawable::SetBounds(bounds);
    // Read after the base class has taken the new bounds. The layers are placed in the set's local
    // coordinates, not in those of its parent.
    const auto area = GetLocalBounds();
    for (IDrawable* m : {static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                         static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground)})
        m->SetBounds(area);
}

void ADrawable::SetLocalBounds(juce::Rectangle<float> r)
{
    // The layers receive r through SetBounds, as in SetBounds above, because r is already in the
    // coordinates they are placed in.
    IDrawable::SetLocalBounds(r);
    for (IDrawable* m : {static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                         static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground)})
        m->SetBounds(r);
}

// ---- XML ----------------------------------------------------------------------------------------

void ADrawable::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix,
                            bool readBounds)
{
    const auto& k = shared.mNumericConstants;
    auto attr = [&](const char* name) { return FindPrefixedAttribute(name, prefix, node, style); };

    // The layers are read first because the border decision further down depends on the thickness
    // of mBorder. A layer without a matching attribute is not touched and keeps what it had.
    if (HasAttributeWithPrefix(prefix + "bg-", node, style))
        mBackground.InitFromXML(node, style, shared, prefix + "bg-", false);
    if (HasAttributeWithPrefix(prefix + "border-", node, style))
        mBorder.InitFromXML(node, style, shared, prefix + "border-", false);
    // The test looks for names starting with "text" after the prefix, but the layer gets the bare
    // prefix, since its attributes contain the word "text" themselves.
    if (HasAttributeWithPrefix(prefix + "text", node, style))
        mText.InitFromXML(node, style, shared, prefix, true);
    if (HasAttributeWithPrefix(prefix + "fg-", node, style))
        mForeground.InitFromXML(node, style, shared, prefix + "fg-", false);

    // An empty or missing text leaves the former corners in place.
    if (const std::string corners = Resolved(attr("rounded-corners"), shared); !corners.empty())
        mRoundedCorners = GetSidesFromAttribute(corners, GetName(), 2);
    // Unlike the corner flags, the size is assigned on every call, so a size from an earlier call
    // does not survive.
    mCornerSize = GetOptionalPrefixedAttributeValue<float>(prefix, "rounded-corners-size", node, style, k, kADrawableMaxFloat);
    // A size alone is enough for rounded corners: rounded-corners-size="6" without any corner
    // flags rounds all four.
    if (mCornerSize && *mCornerSize > 0.0f && GetRoundedCorners() == 0)
        mRoundedCorners = static_cast<int>(AllSides);
    mBorderOffset = GetOptionalPrefixedAttributeValue<float>(prefix, "border-offset", node, style, k, kADrawableMaxFloat);
    // Three letters suffice for every partial border, because all four sides are written as "a" or
    // 1.
    if (const std::string sides = Resolved(attr("border-style"), shared); !sides.empty())
        mBorderStyle = GetSidesFromAttribute(sides, GetName(), 3);
    // Three states are kept: on, off and not given. The next step relies on telling off from not
    // given.
    mBorderEnabled = attr("border") ? std::optional<bool>(GetBoolAttribute(prefix + "border", node, style, false, k))
                                    : std::nullopt;
    // A border with a thickness is switched on without a border attribute. An explicit
    // border="false" has a value here and therefore stays off.
    if (mBorder.GetScaledThickness() > 0.0f && !mBorderEnabled && !GetBorderEnabled())
        mBorderEnabled = true;
    mTextDisplay = attr("text-display")
                       ? std::optional<bool>(GetBoolAttribute(prefix + "text-display", node, style, true, k))
                       : std::nullopt;
    if (readBounds)
        InitBoundsFromXML(node, style, shared, prefix);
    // Everything below is looked up without a prefix. A prefixed set, such as one for a hover
    // state, must stop here or it would take over the font and gradient written for the main set.
    // The repaint is requested before leaving, as at the normal end.
    if (!prefix.empty()) {
        RequestRepaint();
        return;
    }

    // The normal state only, unprefixed attributes.
    if (GradientInfo::HasAttributes(node, style, {})) {
        GradientInfo g;
        g.ParseAttributes(node, style, shared, GetName(), {});
        // An own gradient that equals the one just read is left alone, so the setter runs only for
        // a real change.
        if (!mBackground.GetOwnGradient() || !(*mBackground.GetOwnGradient() == g))
            mBackground.SetGradient(g);
    }
    if (const std::string font = Resolved(FindAttribute("font", node, style), shared); !font.empty())
        mText.SetFont(AFont::GetInstance().GetFont(font));
    if (const auto size = GetOptionalAttributeValue<float>("fontsize", node, style, k, kADrawableMaxFloat))
        mText.SetScaledFontSize(*size);
    if (FindAttribute("ellipsize", node, style)) {
        const bool e = GetBoolAttribute("ellipsize", node, style, false, k);
        if (!mText.GetOwnEllipsize() || *mText.GetOwnEllipsize() != e)
            mText.SetEllipsize(e);
    }
    // These two attributes are read only for a text in the Fitted layout; in other layouts they
    // are ignored here.
    if (mText.GetLayoutMode() == TextDrawable::Fitted) {
        if (const auto v = GetOptionalAttributeValue<int>("fitted-max-lines", node, style, k,
                                                          std::numeric_limits<int>::max()))
            mText.SetFittedMaxLines(*v);
        if (const auto v = GetOptionalAttributeValue<float>("fitted-horizontal-squeeze", node, style, k, kADrawableMaxFloat))
            mText.SetFittedMinScale(*v);
    }
    // Read as a number, not as a flag word: 0 switches underlining off and another value switches
    // it on. The uppercase attribute works the same way.
    if (const auto v = GetOptionalAttributeValue<float>("underline", node, style, k, kADrawableMaxFloat))
        mText.SetUnderline(*v != 0.0f);
    if (const auto v = GetOptionalAttributeValue<float>("uppercase", node, style, k, kADrawableMaxFloat))
        mText.SetCase(*v != 0.0f ? TextDrawable::Upper : TextDrawable::AsWritten);
    if (const auto v = GetOptionalAttributeValue<float>("text-spacing", node, style, k, kADrawableMaxFloat))
        mText.SetCharSpacing(*v);
    RequestRepaint();
}

// Reads a set of sides from a number or from letters. A number is a plain switch and not a bit
// mask: 1 means all sides and other numbers, 15 included, mean none. Otherwise each letter adds
// its side regardless of case or repetition, so "TL" and "tll" both give top and left if maxChars
// allows the length. Empty, overlong and unknown texts throw.
int ADrawable::GetSidesFromAttribute(std::string_view text, std::string_view drawableName, std::size_t maxChars)
{
    const std::string s(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    // strtol leaves end at the start when it finds no number. Only the beginning has to be
    // numeric, so "1a" counts as 1.
    if (end != s.c_str())
        return v == 1 ? static_cast<int>(AllSides) : 0;
    const std::string quoted = std::string(drawableName) + ": \"" + s + "\".";
    if (s.empty() || s.size() > maxChars)
        throw CException("Bad corner flag for drawable " + quoted, kSidesSource, 804);
    int sides = 0;
    for (char ch : s) {
        // The cast is needed because tolower is undefined for negative values other than EOF,
        // which a plain char can hold.
        switch (std::tolower(static_cast<unsigned char>(ch))) {
            case 'a': sides |= AllSides; break;
            case 't': sides |= Top; break;
            case 'b': sides |= Bottom; break;
            case 'l': sides |= Left; break;
            case 'r': sides |= Right; break;
            default:
                throw CException("Unknown Corner flag '" + std::string(1, ch) + "' for drawable " + quoted,
                                 kSidesSource, 826);
        }
    }
    return sides;
}

// ---- text and colours -------------------------------------------------------------------------

void ADrawable::SetText(const std::string& text)
{
    if (text != mText.GetSourceText())
        mText.SetText(text);
}

void ADrawable::SetFont(const juce::Font& font, bool adjustSize)
{
    mText.SetFont(font);
    // Converts the font's height to points with the factor of its typeface: a height of 20 and a
    // factor of 0.75 give a size of 15. Without adjustSize the scaled size is not set here.
    if (adjustSize)
        mText.SetScaledFontSize(font.getHeight() * font.getTypefacePtr()->getHeightToPointsFactor());
}

// ---- geometry ---------------------------------------------------------------------------------

float ADrawable::BorderThickness() const
{
    const float t = mBorder.GetScaledThickness();
    // Very thin borders are raised to 0.1, so 0.05 becomes 0.1. Zero stays zero, which callers use
    // to recognise a border without thickness.
    return (t > 0.0f && t < 0.1f) ? 0.1f : t;
}

bool ADrawable::HasVisibleBorder() const
{
    // Written as a negated comparison so that a thickness that is not a number also counts as
    // invisible.
    if (!GetBorderEnabled() || GetBorderStyle() == 0 || !(mBorder.GetScaledThickness() > 0.0f))
        return false;
    if (!mBorder.GetGradientOn())
        return mBorder.GetColour().getAlpha() > 0;
    // One stop that is not fully transparent makes the gradient visible.
    const GradientInfo g = mBorder.GetGradient();
    for (const auto& stop : g.colours)
        if (juce::Colour(stop.second).getAlpha() > 0)
            return true;
    // With a single transparent stop the plain border colour decides. A gradient without stops
    // counts as invisible.
    return g.colours.size() == 1 && mBorder.GetColour().getAlpha() > 0;
}

ShapeDescription ADrawable::GetOutline(std::optional<juce::Rectangle<float>> area) const
{
    const juce::Rectangle<float> r = area ? *area : GetLocalBounds();
    float a = GetScaledCornerSize();
    const int s = GetRoundedCorners();
    const float c = GetScaledBorderOffset();
    // The border offset moves each edge inwards: an offset of 2 turns 100 by 40 into 96 by 36. A
    // negative offset enlarges the area. Width and height stop at 0.
    const juce::Rectangle<float> inset(r.getX() + c, r.getY() + c, std::max(0.0f, r.getWidth() - 2 * c),
                                       std::max(0.0f, r.getHeight() - 2 * c));
    ShapeDescription shape;
    // Rounding needs both a corner flag and a positive size; otherwise the outline is the plain
    // inset rectangle.
    if (s != 0 && a > 0.0f) {
        // A visible border widens the radius by its thickness less the offset: size 6, thickness 2
        // and offset 1 give 7. An invisible border leaves the size as set.
        if (HasVisibleBorder())
            a = std::max(0.0f, BorderThickness() + a - c);
        const Corners k = CornersOf(s);
        shape.kind = ShapeDescription::PathShape;
        shape.path.addRoundedRectangle(inset.getX(), inset.getY(), inset.getWidth(), inset.getHeight(), a, a, k.tl,
                                       k.tr, k.bl, k.br);
        // For a path, rect holds the full area without the offset; the path's own bounds stand in
        // only when that area is empty.
        shape.rect = r.isEmpty() ? shape.path.getBounds() : r;
    } else {
        shape.rect = inset;
    }
    return shape;
}

ShapeDescription ADrawable::GetInnerOutline() const
{
    ShapeDescription outline = GetOutline();
    // Tests whether the border is enabled, not whether it is visible, so a border in a transparent
    // colour still takes up its room.
    if (!GetBorderEnabled())
        return outline;
    const float d = BorderThickness();
    if (d == 0.0f)
        return outline;
    if (outline.kind == ShapeDescription::PathShape) {
        const auto b = outline.path.getBounds();
        // Shrinks the path by the thickness on both sides, then moves it. A path from 0 to 100
        // with thickness 5 is scaled by 0.9 to 0 to 90 and moved to 5 to 95. The maximum with 1
        // avoids a division by zero for an empty path.
        outline.path.applyTransform(
            juce::AffineTransform::scale(1.0f - 2 * d / std::max(1.0f, b.getWidth()),
                                         1.0f - 2 * d / std::max(1.0f, b.getHeight()))
                .translated(d, d));
        outline.rect = outline.path.getBounds();
        return outline;
    }
    const auto& r = outline.rect;
    // r refers to the rectangle being replaced. This works because the new rectangle is complete
    // before the assignment takes place.
    outline.rect = {r.getX() + d, r.getY() + d, std::max(0.0f, r.getWidth() - 2 * d),
                    std::max(0.0f, r.getHeight() - 2 * d)};
    return outline;
}

ShapeDescription ADrawable::GetBorderPath(juce::Rectangle<float> r, std::optional<float> thickness) const
{
    const float d = thickness ? *thickness : BorderThickness();
    const float b = GetScaledCornerSize();
    const int s = GetRoundedCorners();
    const int f = GetBorderStyle();
    // The path is the centre line of the stroke, so it lies half a thickness inside r and the
    // outer edge of the stroke falls on r. For x 0, width 100 and thickness 4 it runs from 2 to
    // 98.
    const float L = r.getX() + d / 2, T = r.getY() + d / 2;
    const float W = std::max(0.0f, r.getWidth() - d), H = std::max(0.0f, r.getHeight() - d);
    const float R = L + W, B = T + H;

    ShapeDescription shape;
    shape.kind = ShapeDescription::PathShape;
    juce::Path& p = shape.path;
    // Four sides make one closed figure whose corners are joined. The branch below handles borders
    // with at least one side missing.
    if (f == AllSides) {
        if (s != 0) {
            const Corners k = CornersOf(s);
            p.addRoundedRectangle(L, T, W, H, b, b, k.tl, k.tr, k.bl, k.br);
        } else {
            p.addRectangle(L, T, W, H);
        }
    } else {
        const Corners k = CornersOf(s);
        const bool top = f & Top, right = f & Right, bottom = f & Bottom, left = f & Left;
        // The radii m and o are limited to half the width and height so that two curves on one
        // side cannot overlap. The control points lie at 0.45 of the radius from the corner. g
        // lengthens a square open end by half the thickness, up to the outer edge.
        const float m = std::min(b, W / 2), o = std::min(b, H / 2), u = 0.45f * m, v = 0.45f * o, g = d / 2;
        bool previous = false;
        // The sides are drawn clockwise from the top. When the side before was drawn, the new one
        // continues its line; otherwise a new sub-path starts, so a border with only top and
        // bottom has two. previous must be updated after each side, drawn or not.
        auto begin = [&](float x, float y) {
            if (previous)
                p.lineTo(x, y);
            else
                p.startNewSubPath(x, y);
        };
        if (top) {
            // The starting point depends on the corner: after the curve if rounded, at the corner
            // if the left side meets it there, else lengthened by g.
            begin(k.tl ? L + m : (left ? L : L - g), T);
            if (k.tr) {
                p.lineTo(R - m, T);
                // The curve is added only when both sides meeting at the corner are drawn. Without
                // the right side, the top line ends where the curve would begin. The other three
                // corners follow the same rule.
                if (right)
                    p.cubicTo(R - u, T, R, T + v, R, T + o);
            } else {
                p.lineTo(right ? R : R + g, T);
            }
        }
        previous = top;
        if (right) {
            begin(R, k.tr ? T + o : (top ? T : T - g));
            if (k.br) {
                p.lineTo(R, B - o);
                if (bottom)
                    p.cubicTo(R, B - v, R - u, B, R - m, B);
            } else {
                p.lineTo(R, bottom ? B : B + g);
            }
        }
        previous = right;
        if (bottom) {
            begin(k.br ? R - m : (right ? R : R + g), B);
            if (k.bl) {
                p.lineTo(L + m, B);
                if (left)
                    p.cubicTo(L + u, B, L, B - v, L, B - o);
            } else {
                p.lineTo(left ? L : L - g, B);
            }
        }
        previous = bottom;
        // The left side comes last and, with a rounded corner and a drawn top, curves to the point
        // where the top side began.
        if (left) {
            begin(L, k.bl ? B - o : (bottom ? B : B + g));
            if (k.tl) {
                p.lineTo(L, T + o);
                if (top)
                    p.cubicTo(L, T + v, L + u, T, L + m, T);
            } else {
                p.lineTo(L, top ? T : T - g);
            }
        }
    }
    shape.rect = r.isEmpty() ? p.getBounds() : r;
    return shape;
}

// ---- painting -----------------------------------------------------------------------------------

void ADrawable::FillWithColour(juce::Graphics& g, juce::Colour colour) const
{
    if (colour.getAlpha() == 0)
        return;
    const ShapeDescription s = GetOutline();
    g.setColour(colour);
    if (s.kind == ShapeDescription::Rectangle)
        g.fillRect(s.rect);
    else
        g.fillPath(s.ToPath());
}

void ADrawable::StrokeBorderWith(juce::Graphics& g, juce::Colour colour, float thickness,
                                 juce::Rectangle<float> r) const
{
    // Colour and thickness are set on a temporary stroke, so mBorder keeps its own. The const_cast
    // is needed because SetParent takes a non-const pointer while this method is const.
    StrokeDrawable stroke;
    stroke.SetParent(const_cast<StrokeDrawable*>(&mBorder));
    stroke.SetColour(colour);
    stroke.SetScaledThickness(thickness);
    // The path gets the same thickness as the stroke, since its inset is half of that value. An
    // empty r stands for the local bounds.
    stroke.StrokeShape(g, GetBorderPath(r.isEmpty() ? GetLocalBounds() : r, thickness));
}

void ADrawable::DrawText(juce::Graphics& g)
{
    if (!GetTextDisplay() || mText.IsInvisible())
        return;
    const auto origin = GetLocalBounds().getTopLeft();
    if (origin.isOrigin()) {
        mText.Draw(g);
        return;
    }
    // The text is drawn relative to the top left corner of the set. The saved state undoes the
    // shift on return, so layers drawn afterwards are not moved.
    juce::Graphics::ScopedSaveState save(g);
    g.addTransform(juce::AffineTransform::translation(origin.x, origin.y));
    mText.Draw(g);
}

void ADrawable::DrawBorder(juce::Graphics& g) const
{
    if (HasVisibleBorder())
        mBorder.StrokeShape(g, GetBorderPath(GetLocalBounds()));
}

void ADrawable::DrawLayers(juce::Graphics& g)
{
    // Painted from back to front: the border covers text that reaches it, and the foreground
    // covers everything.
    FillBackground(g);
    DrawText(g);
    DrawBorder(g);
    FillForeground(g);
}

void ADrawable::Draw(juce::Graphics& g)
{
    if (!DrawFromPicture(g))
        DrawLayers(g);
}

// ---- pictures -----------------------------------------------------------------------------------

void ADrawable::ReadLook(SetLook& look) const
{
    // This snapshot decides whether the kept picture is still valid. A property that affects the
    // painting must be included here and in the comparison of SetLook, or a change to it would
    // leave the old picture on screen.
    look.bounds = GetLocalBounds();
    look.cornerSize = GetScaledCornerSize();
    look.borderOffset = GetScaledBorderOffset();
    look.roundedCorners = GetRoundedCorners();
    look.borderStyle = GetBorderStyle();
    look.borderEnabled = GetBorderEnabled();
    look.textDisplay = GetTextDisplay();
    mBackground.ReadLook(look.background);
    mBorder.ReadLook(look.border);
    mForeground.ReadLook(look.foreground);
    mText.ReadLook(look.text);
}

bool ADrawable::IsPixelAligned(juce::Graphics& g)
{
    juce::LowLevelGraphicsContext& context = g.getInternalContext();
    // Pictures are used only with JUCE's software renderer at a scale of 1, where one picture
    // pixel matches one target pixel.
    if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&context) == nullptr ||
        context.getPhysicalPixelScaleFactor() != 1.0f)
        return false;
    // An empty clip leaves no pixel to probe, so the caller paints directly.
    const juce::Rectangle<int> clip = context.getClipBounds();
    if (clip.isEmpty())
        return false;
    // A one-pixel clip comes back as one pixel only when the transform moves
    // by whole pixels (a fractional move or a rotation widens it).
    const juce::Rectangle<int> probe(clip.getX(), clip.getY(), 1, 1);
    // The clip is narrowed only between save and restore, and the result has to be read before the
    // restore brings the old clip back.
    context.saveState();
    context.clipToRectangle(probe);
    const bool aligned = context.getClipBounds() == probe;
    context.restoreState();
    return aligned;
}

bool ADrawable::DrawFromPicture(juce::Graphics& g)
{
    if (!IsPixelAligned(g))
        return false;
    Picture& p = mPicture;
    // The look is read into a member that is reused for each draw, then compared with the look of
    // the last painting.
    ReadLook(p.current);
    if (!p.painted || !(p.current == p.look)) {
        // Swapped before painting because PaintPicture reads p.look. The old look ends up in
        // current, where the next draw overwrites it.
        std::swap(p.look, p.current);
        PaintPicture();
        p.painted = true;
    }
    // A null image means that PaintPicture chose not to keep one. painted stays true, so that
    // choice holds until the look changes.
    if (p.image.isNull())
        return false;
    if (p.core.isNull()) {
        // An invalid drawn image means that no pixel was painted. The method still returns true,
        // as there is nothing left to draw.
        if (p.drawn.isValid())
            g.drawImageAt(p.drawn, p.origin.x, p.origin.y);
        return true;
    }
    // Opaque pixels replace what is below them: the core is copied without
    // blending, the rest of the picture around it is blended.
    const juce::Rectangle<int> core = p.coreArea + p.origin;
    {
        juce::Graphics::ScopedSaveState save(g);
        // Keeps the blended copy off the core. The scope ends before the core is drawn, because
        // the exclusion would otherwise hide it.
        g.excludeClipRegion(core);
        g.drawImageAt(p.drawn, p.origin.x, p.origin.y);
    }
    g.drawImageAt(p.core, core.getX(), core.getY());
    return true;
}

void ADrawable::PaintPicture()
{
    Picture& p = mPicture;
    const SetLook& look = p.look;
    const juce::Rectangle<float> b = look.bounds;
    // A text that is switched off or invisible cannot reach outside the picture, so its glow,
    // rotation and box are ignored.
    const bool textShown = look.textDisplay && !mText.IsInvisible();
    // A glowing, rotated or mirrored text may reach anywhere: painted directly.
    bool keep = std::isfinite(b.getX()) && std::isfinite(b.getY()) && b.getWidth() > 0.0f &&
                b.getHeight() > 0.0f && b.getWidth() * b.getHeight() <= kMaxPicturePixels &&
                !(textShown && (look.text.glow || look.text.rotation != 0.0f || look.text.flip));
    // The size limit applies to the bounds without the margin; 2048 by 2048 is exactly at the
    // limit and is still kept.
    juce::Rectangle<int> area;
    if (keep) {
        // Strokes (mitred corners, open sides) stay within a border thickness of the bounds.
        const int margin = static_cast<int>(std::ceil(BorderThickness())) + 2;
        // A thickness of 1.5 gives a margin of 2 + 2 = 4, so bounds of 10.5 by 10 at 0,0 become 11
        // by 10 and then 19 by 18 at -4,-4.
        area = b.getSmallestIntegerContainer().expanded(margin);
        if (textShown) {
            const auto box = mText.MeasureText(mText.GetText(), true).translated(b.getX(), b.getY());
            // Text can overflow the bounds. Its measured box must lie at least 2 pixels inside the
            // picture, or the kept copy could cut it off.
            keep = area.toFloat().reduced(2.0f).contains(box);
        }
    }
    if (!keep) {
        // All three images are dropped, which releases their pixels and makes DrawFromPicture
        // report that it cannot draw.
        p.image = {};
        p.drawn = {};
        p.core = {};
        return;
    }
    // An image of the right size is reused, but must be cleared first because the layers blend
    // onto what is already there.
    if (p.image.isNull() || p.image.getWidth() != area.getWidth() || p.image.getHeight() != area.getHeight())
        p.image = juce::Image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    else
        p.image.clear(p.image.getBounds());
    {
        juce::Graphics pg(p.image);
        // Moves the top left corner of area to pixel 0,0: an area starting at -4 is shifted by 4.
        pg.addTransform(juce::AffineTransform::translation(static_cast<float>(-area.getX()),
                                                           static_cast<float>(-area.getY())));
        // Calls DrawLayers and not Draw, which would try to use the picture that is just being
        // made.
        DrawLayers(pg);
    }
    // Copied later: only the pixels that were painted.
    const juce::Rectangle<int> painted = PaintedArea(p.image);
    // The clipped image shares its pixels with p.image instead of copying them. Clearing p.image
    // for a repaint therefore clears this part too, and it has to be taken anew each time.
    p.drawn = p.image.getClippedImage(painted);
    // Both offsets count: an area at -4,-4 whose painted pixels begin at 3,3 gives an origin of
    // -1,-1.
    p.origin = area.getPosition() + painted.getPosition();
    p.core = {};
    if (p.drawn.isValid()) {
        // The core is found in the coordinates of the drawn part. Being fully opaque, it loses
        // nothing in the conversion to RGB, which has no alpha to blend.
        p.coreArea = OpaqueCore(p.drawn);
        // Small cores are not worth a second copy.
        if (p.coreArea.getWidth() * p.coreArea.getHeight() >= 64)
            p.core = p.drawn.getClippedImage(p.coreArea).convertedToFormat(juce::Image::RGB);
    }
}

// ---- StateDrawables -----------------------------------------------------------------------------

StateDrawables::StateDrawables(ADrawable& main) : normal(main.GetName()), hover(main.GetName()), disabled(main.GetName())
{
    // The chain is main, normal, then hover and disabled side by side. They are linked by pointer,
    // so main and this object must stay at their addresses while the states are in use.
    normal.SetParent(&main);
    hover.SetParent(&normal);
    disabled.SetParent(&normal);
}

void StateDrawables::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                 const std::string& prefix)
{
    // With the prefix "title-" the three sets read "title-", "disable-title-" and "hover-title-".
    // A state without such attributes is not initialised at all, and bounds are never read for a
    // state.
    if (HasAttributeWithPrefix(prefix, node, style))
        normal.InitFromXML(node, style, shared, prefix, false);
    if (HasAttributeWithPrefix("disable-" + prefix, node, style))
        disabled.InitFromXML(node, style, shared, "disable-" + prefix, false);
    if (HasAttributeWithPrefix("hover-" + prefix, node, style))
        hover.InitFromXML(node, style, shared, "hover-" + prefix, false);
}

// ---- DrawableImage ------------------------------------------------------------------------------

void DrawableImage::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                const std::string& prefix, bool readBounds)
{
    ADrawable::InitFromXML(node, style, shared, prefix, readBounds);
    // Looked up without the prefix, so a prefixed set also reads the plain bg-image attribute.
    const std::string name = Resolved(FindAttribute("bg-image", node, style), shared);
    if (name.empty()) {
        mImageKey.clear();
        return;
    }
    std::string key;
    // The key goes into a local first, so a load that fails keeps the former image, whereas an
    // empty name above removes it.
    if (KorvaneImageManager::GetInstance().LoadImage(name, key, false, true))
        mImageKey = key;
}

void DrawableImage::DrawImage(juce::Graphics& g) const
{
    if (mImageKey.empty())
        return;
    auto& images = KorvaneImageManager::GetInstance();
    juce::Image image = images.GetCachedImage(mImageKey);
    // An image missing from the cache is reloaded once. If that fails, only this draw goes without
    // it; the next one tries again.
    if (image.isNull()) {
        images.ReloadImage(mImageKey);
        image = images.GetCachedImage(mImageKey);
        if (image.isNull())
            return;
    }
    // Optional because only rounded sets change the clip. It is declared outside the block so that
    // the clip still applies when the image is drawn and is undone on return.
    std::optional<juce::Graphics::ScopedSaveState> save;
    if (GetRoundedCorners() != 0 && GetScaledCornerSize() > 0.0f) {
        save.emplace(g);
        g.reduceClipRegion(GetOutline().ToPath());
    }
    // The image is stretched to fill the local bounds, without keeping its proportions.
    const auto placement = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit(image.getBounds().toFloat(), GetLocalBounds());
    g.drawImageTransformed(image, placement, false);
}

void DrawableImage::Draw(juce::Graphics& g)
{
    // Paints directly each time, without a kept picture. The image goes over the background, and
    // the border is drawn before the text, the reverse of DrawLayers.
    FillBackground(g);
    DrawImage(g);
    DrawBorder(g);
    DrawText(g);
    FillForeground(g);
}

}  // namespace Korvane::JuceKorvaneLib
