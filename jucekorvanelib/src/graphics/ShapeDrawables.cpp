/*
 * Paints filled and stroked shapes and lines, in a plain colour or a gradient, and reads their
 * look from XML or through attribute tables. Draw picks the shape, falling back to the local
 * bounds, and passes it to FillShape or StrokeShape, which set the fill and paint. The shape's
 * rectangle serves twice there: it is the area the gradient is laid over, and an empty one stops
 * the painting even when the shape is a path. Settings are held as optionals, so an absent
 * attribute differs from one set to zero or false. A line is a stroke whose end points are kept as
 * fractions of its area.
 */
#include "jucekorvanelib/graphics/ShapeDrawables.h"

#include <limits>

#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The largest float, passed as the limit when lengths and coordinates are read, so that no finite
// value exceeds it.
constexpr float kNoShapeLimit = std::numeric_limits<float>::max();

// Sets the fill of g for a shape painted over r; false when nothing would show.
bool SetFill(juce::Graphics& g, bool gradientOn, const GradientInfo& gradient, juce::Colour colour,
             juce::Rectangle<float> r)
{
    // The gradient is tested first, so a transparent colour does not suppress it; the colour is
    // still handed over for building the gradient.
    if (gradientOn) {
        g.setGradientFill(GradientInfo::ToColourGradient(gradient, r, colour));
        return true;
    }
    if (colour.getAlpha() == 0)
        return false;
    g.setColour(colour);
    return true;
}

// The entries shared by the filled and the stroked drawable. The static casts are unchecked, so a
// table built for C must be used only with holders that really are a C.
template <class C>
void AddColourEntries(AttributeDescriptionMap& t)
{
    t.AddAttribute("color", {AttributeType::Colour, AttributeValue(juce::Colour(0x00FFFFFFu)),
                             [](const AttributesHolder& h) { return AttributeValue(static_cast<const C&>(h).GetColour()); },
                             [](AttributesHolder& h, const AttributeValue& v) {
                                 static_cast<C&>(h).SetColour(static_cast<juce::Colour>(v));
                             },
                             {}, 0});
    t.AddAttribute("gradient", {AttributeType::Bool, AttributeValue(false),
                                [](const AttributesHolder& h) {
                                    return AttributeValue(static_cast<const C&>(h).GetGradientOn());
                                },
                                [](AttributesHolder& h, const AttributeValue& v) {
                                    static_cast<C&>(h).SetGradientOn(static_cast<bool>(v));
                                },
                                {}, 0});
}

template <class C>
GradientInfo& MakeOwnGradient(C& self, std::optional<GradientInfo>& own)
{
    // The first call copies the gradient in effect, so changing one part of it keeps the others;
    // later calls return the same stored copy with its earlier changes.
    if (!own)
        own = self.GetGradient();
    return *own;
}

// Common reading of colour, gradient option and gradient.
template <class C>
void ReadColourAndGradient(C& d, const XmlNode* node, const XmlNode* style, BasicShared& shared,
                           const std::string& prefix, std::optional<juce::Colour>& colour,
                           std::optional<bool>& gradientOn, std::optional<GradientInfo>& gradient)
{
    // Each optional is assigned whether or not its attribute exists, so reading again drops values
    // set before. The search comes first because GetBoolAttribute alone would give false both for
    // an absent "gradient" and for one that says false.
    const auto* c = FindPrefixedAttribute("color", prefix, node, style);
    colour = c ? std::optional<juce::Colour>(AColour::GetColourFromAttribute(c, shared)) : std::nullopt;
    const auto* go = FindPrefixedAttribute("gradient", prefix, node, style);
    gradientOn = go ? std::optional<bool>(GetBoolAttribute(prefix + "gradient", node, style, false,
                                                           shared.mNumericConstants))
                    : std::nullopt;
    gradient = GradientInfo::ReadFromXML(node, style, shared, prefix);
    d.RequestRepaint();
}

}  // namespace

juce::Path ShapeDescription::ToPath() const
{
    // A path shape returns its own path and ignores rect, which callers still need for the
    // gradient area and the size test.
    if (kind == PathShape)
        return path;
    juce::Path p;
    if (kind == Ellipse)
        p.addEllipse(rect);
    else
        p.addRectangle(rect);
    return p;
}

// ---- FilledDrawable ---------------------------------------------------------------

const AttributeDescriptionMap& FilledDrawable::GetAttributeDescriptions() const
{
    // Built on the first call and then shared by all instances; the initialisation of a local
    // static is thread-safe. The entries hold no instance and get the holder as an argument.
    static const AttributeDescriptionMap table = [] {
        AttributeDescriptionMap t("filled-drawable");
        AddColourEntries<FilledDrawable>(t);
        AddGradientEntries<FilledDrawable>(t);
        return t;
    }();
    return table;
}

GradientInfo& FilledDrawable::OwnGradient()
{
    return MakeOwnGradient(*this, mGradient);
}

void FilledDrawable::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    ReadColourAndGradient(*this, node, style, shared, prefix, mColour, mGradientOn, mGradient);
    if (readBounds)
        InitBoundsFromXML(node, style, shared, prefix);
}

void FilledDrawable::ReadLook(PaintLook& look) const
{
    look.gradientOn = GetGradientOn();
    // With the gradient off a null pointer goes in, so the stored gradient is not looked up.
    AssignGradient(look.gradient, look.gradientOn ? Lookup(this, &FilledDrawable::mGradient) : nullptr);
    look.colour = GetColour();
    // A fill has neither thickness nor dashes; writing zeros keeps values of an earlier stroke
    // from staying in a reused look.
    look.thickness = 0.0f;
    look.dashLength = 0.0f;
}

void FilledDrawable::Draw(juce::Graphics& g)
{
    ShapeDescription s = GetShape();
    // GetShape returned the default shape, so the whole drawable is filled; only this local copy
    // receives the bounds.
    if (s.IsDefault())
        s.rect = GetLocalBounds();
    FillShape(g, s);
}

void FilledDrawable::FillShape(juce::Graphics& g, const ShapeDescription& s) const
{
    // The negated comparisons also reject NaN sizes, which a test for <= 0 would let through.
    if (!(s.rect.getWidth() > 0) || !(s.rect.getHeight() > 0))
        return;
    // Restores the caller's colour or gradient on every way out, including the early return below.
    juce::Graphics::ScopedSaveState save(g);
    if (!SetFill(g, GetGradientOn(), GetGradient(), GetColour(), s.rect))
        return;
    // A plain rectangle is filled directly, without building a path for it.
    if (s.kind == ShapeDescription::Rectangle)
        g.fillRect(s.rect);
    else
        g.fillPath(s.ToPath());
}

// ---- StrokeDrawable ----------------------------------------------------------------

const AttributeDescriptionMap& StrokeDrawable::GetAttributeDescriptions() const
{
    static const AttributeDescriptionMap table = [] {
        AttributeDescriptionMap t("stroke-drawable");
        t.AddAttribute("thickness", {AttributeType::Double, AttributeValue(0.0),
                                     [](const AttributesHolder& h) {
                                         return AttributeValue(static_cast<const StrokeDrawable&>(h).GetScaledThickness());
                                     },
                                     [](AttributesHolder& h, const AttributeValue& v) {
                                         static_cast<StrokeDrawable&>(h).SetScaledThickness(static_cast<float>(v));
                                     },
                                     {}, 0});
        AddColourEntries<StrokeDrawable>(t);
        t.AddAttribute("dash-length", {AttributeType::Double, AttributeValue(0.0),
                                       [](const AttributesHolder& h) {
                                           return AttributeValue(static_cast<const StrokeDrawable&>(h).GetDashLength());
                                       },
                                       [](AttributesHolder& h, const AttributeValue& v) {
                                           static_cast<StrokeDrawable&>(h).SetDashLength(static_cast<float>(v));
                                       },
                                       {}, 0});
        AddGradientEntries<StrokeDrawable>(t);
        return t;
    }();
    return table;
}

GradientInfo& StrokeDrawable::OwnGradient()
{
    return MakeOwnGradient(*this, mGradient);
}

void StrokeDrawable::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    // An absent thickness or dash length leaves its optional empty instead of storing 0, replacing
    // any value read earlier.
    mThickness = GetOptionalPrefixedAttributeValue<float>(prefix, "thickness", node, style,
                                                          shared.mNumericConstants, kNoShapeLimit);
    ReadColourAndGradient(*this, node, style, shared, prefix, mColour, mGradientOn, mGradient);
    mDashLength = GetOptionalPrefixedAttributeValue<float>(prefix, "dash-length", node, style,
                                                           shared.mNumericConstants, kNoShapeLimit);
    if (readBounds)
        InitBoundsFromXML(node, style, shared, prefix);
}

void StrokeDrawable::ReadLook(PaintLook& look) const
{
    look.gradientOn = GetGradientOn();
    AssignGradient(look.gradient, look.gradientOn ? Lookup(this, &StrokeDrawable::mGradient) : nullptr);
    look.colour = GetColour();
    // The thickness goes in as GetScaledThickness gives it, before the minimum of 0.1 that
    // StrokeShape applies while painting.
    look.thickness = GetScaledThickness();
    look.dashLength = GetDashLength();
}

void StrokeDrawable::Draw(juce::Graphics& g)
{
    ShapeDescription s = GetShape();
    if (s.IsDefault())
        s.rect = GetLocalBounds();
    StrokeShape(g, s);
}

void StrokeDrawable::StrokeShape(juce::Graphics& g, const ShapeDescription& s) const
{
    float t = GetScaledThickness();
    // Very thin strokes are raised to a minimum so that they still leave a mark: 0.05 becomes 0.1,
    // while 0 and negative values stay as they are and draw nothing.
    if (t > 0.0f && t < 0.1f)
        t = 0.1f;
    if (!(s.rect.getWidth() > 0) || !(s.rect.getHeight() > 0) || !(t > 0.0f))
        return;
    juce::Graphics::ScopedSaveState save(g);
    if (!SetFill(g, GetGradientOn(), GetGradient(), GetColour(), s.rect))
        return;
    const juce::Path path = s.ToPath();
    // The stroke is centred on the outline, so half of it falls outside the rectangle: a thickness
    // of 4 reaches 2 beyond each side. Mitred joints keep the corners sharp.
    const juce::PathStrokeType stroke(t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float d = GetDashLength();
    if (d > 0.0f) {
        // Dashes and gaps have the same length: 5 draws 5, skips 5 and so on along the path.
        const float dashes[] = {d, d};
        juce::Path dashed;
        stroke.createDashedStroke(dashed, path, dashes, 2, juce::AffineTransform(), 1.0f);
        // The dashed path already holds the outlines of the dashes at full thickness, so it is
        // filled; stroking it would thicken them again.
        g.fillPath(dashed);
    } else {
        g.strokePath(path, stroke);
    }
}

// ---- DrawableLine -----------------------------------------------------------------

void DrawableLine::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                               const std::string& /*prefix*/, bool /*readBounds*/)
{
    // The caller's prefix and bounds flag are ignored: the stroke settings always come from
    // "line-" attributes and no bounds are read here. The area must therefore have its size before
    // the coordinates below are turned into fractions.
    StrokeDrawable::InitFromXML(node, style, shared, "line-", false);
    const auto& k = shared.mNumericConstants;
    const auto x1 = GetOptionalAttributeValue<float>("x1", node, style, k, kNoShapeLimit);
    const auto x2 = GetOptionalAttributeValue<float>("x2", node, style, k, kNoShapeLimit);
    const auto y1 = GetOptionalAttributeValue<float>("y1", node, style, k, kNoShapeLimit);
    const auto y2 = GetOptionalAttributeValue<float>("y2", node, style, k, kNoShapeLimit);
    // One coordinate is enough to set the line, the absent ones counting as 0; with none, the line
    // keeps its present end points.
    if (x1 || x2 || y1 || y2)
        SetLine(x1.value_or(0.0f), y1.value_or(0.0f), x2.value_or(0.0f), y2.value_or(0.0f));
}

void DrawableLine::SetLine(float x1, float y1, float x2, float y2)
{
    const auto area = GetArea();
    const float w = area.getWidth(), h = area.getHeight();
    // Dividing by the area lets the line follow a resize: in an area of 200 by 100, the line from
    // (50, 25) to (150, 75) is stored as 0.25, 0.25, 0.75, 0.75, and at a width of 400 it runs
    // from x 100 to 300. An area without size would divide by zero, so all four fractions become
    // 0.
    if (w > 0 && h > 0)
        mLine = std::array<float, 4>{x1 / w, y1 / h, x2 / w, y2 / h};
    else
        mLine = std::array<float, 4>{0, 0, 0, 0};
    RequestRepaint();
}

void DrawableLine::Draw(juce::Graphics& g)
{
    const auto area = GetArea();
    const auto l = GetLine();
    juce::Path p;
    // Only the size of the area is used, not its position, so the points are relative to the
    // drawable's own origin.
    p.startNewSubPath(area.getWidth() * l[0], area.getHeight() * l[1]);
    p.lineTo(area.getWidth() * l[2], area.getHeight() * l[3]);
    ShapeDescription s;
    s.kind = ShapeDescription::PathShape;
    s.path = p;
    // The local bounds come before the line's own because a horizontal or vertical line has a
    // height or width of 0, which StrokeShape rejects. They also make a gradient span the whole
    // drawable.
    s.rect = GetLocalBounds();
    if (!(s.rect.getWidth() > 0) || !(s.rect.getHeight() > 0))
        s.rect = p.getBounds();
    StrokeShape(g, s);
}

}  // namespace Korvane::JuceKorvaneLib
