/*
 * Lays out and paints one block of text whose font, colour, layout mode and effects come from XML
 * or from a table of named attributes. Draw sets up the transforms, then takes its glyphs from
 * ShownGlyphs, which runs LayoutText again only when a value that affects the layout has changed.
 * LayoutText handles three modes: a single line, justified lines and text fitted to its area.
 * MeasureText uses the same layout with glyphs of its own, so measuring leaves the cached ones
 * alone. Getters give effective values, while the XML reader writes the drawable's own fields.
 */
#include "jucekorvanelib/graphics/TextDrawable.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/DrawableTable.h"
#include "jucekorvanelib/graphics/ShapeDrawables.h"
#include "localization/RuntimeTextTranslation.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr float kNoTextLimit = std::numeric_limits<float>::max();
constexpr float kDegreesToRadians = 0.017453294f;
constexpr const char* kInitSource = "Korvane::JuceKorvaneLib::TextDrawable::InitFromXML";
constexpr const char* kJustifySource = "Korvane::JuceKorvaneLib::TextDrawable::GetJustificationFromAttribute";

// Keeps a computed height above zero: a line shrunk into an area of width 0 gets 0.1 instead of 0.
float LimitTextHeight(float h)
{
    return juce::jlimit(0.1f, 10000.0f, h);
}

// The shortest match is "Tr{}". The closing brace must be the last character, so "Tr{a} b" counts
// as plain text.
bool IsTranslationForm(const std::string& t)
{
    return t.size() >= 4 && t.compare(0, 3, "Tr{") == 0 && t.back() == '}';
}

// An absent attribute and one that expands to nothing both give an empty string, which callers
// take as "keep the present value".
std::string ResolvedTextAttribute(const XmlAttribute* a, BasicShared& shared)
{
    return a ? shared.ExpandText(std::string(a->value(), a->value_size())) : std::string();
}

// Keeps "absent" apart from "false": an absent attribute leaves the field untouched, while an
// explicit false is stored as an own value.
std::optional<bool> OptionalBool(const std::string& prefix, const char* name, const XmlNode* node,
                                 const XmlNode* style, BasicShared& shared)
{
    if (!FindPrefixedAttribute(name, prefix, node, style))
        return std::nullopt;
    return GetBoolAttribute(prefix + name, node, style, false, shared.mNumericConstants);
}

}  // namespace

// ---- table ---------------------------------------------------------------------------

const AttributeDescriptionMap& TextDrawable::GetAttributeDescriptions() const
{
    using T = TextDrawable;
    using V = const AttributeValue&;
    // Built once, on the first call, and shared by all instances. The entries therefore capture no
    // drawable and get the one to read or write as an argument.
    static const AttributeDescriptionMap table = [] {
        AttributeDescriptionMap t("text-drawable");
        namespace D = DrawableTable;
        D::Add<T>(t, "text", AttributeType::String, AttributeValue(std::string()),
                  [](const T& d) { return std::cref(d.GetTextRef()); },
                  [](T& d, V v) { d.SetOwnText(static_cast<const std::string&>(v)); });
        D::Add<T>(t, "text-ellipsize", AttributeType::Bool, AttributeValue(false),
                  [](const T& d) { return d.GetEllipsize(); }, [](T& d, V v) { d.SetEllipsize(v); });
        D::Add<T>(t, "text-font", AttributeType::String, AttributeValue(std::string("<Sans-Serif>")),
                  [](const T& d) { return AFont::GetInstance().GetFontName(d.GetBaseFont()); },
                  [](T& d, V v) { d.SetFont(AFont::GetInstance().GetFont(static_cast<const std::string&>(v))); });
        D::Add<T>(t, "text-fontsize", AttributeType::Double, AttributeValue(14.0),
                  [](const T& d) { return d.GetScaledFontSize(); },
                  [](T& d, V v) { d.SetScaledFontSize(static_cast<float>(v)); });
        D::Add<T>(t, "text-color", AttributeType::Colour, AttributeValue(juce::Colour(0x00FFFFFFu)),
                  [](const T& d) { return d.GetTextColour(); },
                  [](T& d, V v) { d.SetTextColour(static_cast<juce::Colour>(v)); });
        // Has an extra function that parses letters as well as numbers, so "tl" becomes 9. The
        // default 36 is horizontally centred (4) plus vertically centred (32).
        D::Add<T>(
            t, "text-justify", AttributeType::Int, AttributeValue(36), [](const T& d) { return d.GetJustification(); },
            [](T& d, V v) { d.SetJustification(static_cast<int>(v)); },
            [](const std::string& text, const std::string& context) {
                return AttributeValue(GetJustificationFromAttribute(text, context));
            });
        D::Add<T>(t, "text-rotate", AttributeType::Double, AttributeValue(0.0),
                  [](const T& d) { return d.GetRotation(); },
                  [](T& d, V v) { d.SetRotation(static_cast<float>(v)); });
        D::Add<T>(t, "text-rotate-style", AttributeType::Int, AttributeValue(0),
                  [](const T& d) { return d.GetRotationPivot(); },
                  [](T& d, V v) { d.SetRotationPivot(static_cast<int>(v)); });
        // This entry and "text-fitted" are two switches over the one layout mode, so turning
        // either on turns the other off.
        D::Add<T>(t, "text-multiline", AttributeType::Bool, AttributeValue(false),
                  [](const T& d) { return d.GetLayoutMode() == MultiLine; },
                  [](T& d, V v) { d.SetLayoutMode(static_cast<bool>(v) ? MultiLine : SingleLine); });
        D::Add<T>(t, "text-fitted", AttributeType::Bool, AttributeValue(false),
                  [](const T& d) { return d.GetLayoutMode() == Fitted; },
                  [](T& d, V v) { d.SetLayoutMode(static_cast<bool>(v) ? Fitted : SingleLine); });
        D::Add<T>(t, "text-fitted-max-lines", AttributeType::Int, AttributeValue(1000),
                  [](const T& d) { return d.GetFittedMaxLines(); },
                  [](T& d, V v) { d.SetFittedMaxLines(static_cast<int>(v)); });
        D::Add<T>(t, "text-fitted-max-amount", AttributeType::Double, AttributeValue(0.0),
                  [](const T& d) { return d.GetFittedMinScale(); },
                  [](T& d, V v) { d.SetFittedMinScale(static_cast<float>(v)); });
        D::Add<T>(t, "text-auto-reduce-fontsize", AttributeType::Bool, AttributeValue(false),
                  [](const T& d) { return d.GetAutoReduce(); }, [](T& d, V v) { d.SetAutoReduce(v); });
        // The three switches share one case value, so at most one of them reads as true at a time.
        const std::pair<const char*, int> cases[] = {
            {"text-uppercase", Upper}, {"text-lowercase", Lower}, {"text-titlecase", Title}};
        for (const auto& [name, which] : cases) {
            // Captured by value, because the lambdas live on in the table after the loop and its
            // array are gone.
            const int c = which;
            D::Add<T>(t, name, AttributeType::Bool, AttributeValue(false),
                      [c](const T& d) { return d.GetCase() == c; },
                      [c](T& d, V v) { d.SetCase(static_cast<bool>(v) ? c : AsWritten); });
        }
        D::Add<T>(t, "text-char-spacing", AttributeType::Double, AttributeValue(0.0),
                  [](const T& d) { return d.GetCharSpacing(); },
                  [](T& d, V v) { d.SetCharSpacing(static_cast<float>(v)); });
        D::Add<T>(t, "text-glow", AttributeType::Bool, AttributeValue(false), [](const T& d) { return d.GetGlow(); },
                  [](T& d, V v) { d.SetGlow(v); });
        D::Add<T>(t, "text-underline", AttributeType::Bool, AttributeValue(false),
                  [](const T& d) { return d.GetUnderline(); }, [](T& d, V v) { d.SetUnderline(v); });
        D::Add<T>(t, "text-flip-horizontally", AttributeType::Bool, AttributeValue(false),
                  [](const T& d) { return d.GetFlipHorizontally(); }, [](T& d, V v) { d.SetFlipHorizontally(v); });
        D::Add<T>(t, "text-gradient", AttributeType::Bool, AttributeValue(false),
                  [](const T& d) { return d.GetGradientOn(); }, [](T& d, V v) { d.SetGradientOn(v); });
        AddGradientEntries<T>(t);
        return t;
    }();
    return table;
}

GradientInfo& TextDrawable::OwnGradient()
{
    // Starts from the effective gradient, so a caller that changes one part keeps the other values
    // that showed before. From then on the drawable has a gradient of its own.
    if (!mGradient)
        mGradient = GetGradient();
    return *mGradient;
}

// ---- XML -------------------------------------------------------------------------------

void TextDrawable::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                               const std::string& prefix, bool readBounds)
{
    const auto& k = shared.mNumericConstants;
    auto attr = [&](const char* name) { return FindPrefixedAttribute(name, prefix, node, style); };

    // Constants only: the translation of a "Tr{...}" text is done by SetText,
    // which keeps the untranslated source text.
    if (const auto* a = attr("text")) {
        const std::string_view raw(a->value(), a->value_size());
        SetText(shared.mUseConstantReferences ? stlutils::ReplaceConstantReferences(raw, shared.mStringConstants)
                                              : stlutils::ReplaceConstants(raw, shared.mStringConstants));
    }
    // From here on, values go straight into the own fields and not through the setters. Attributes
    // are stored as they are read, so an exception further down leaves the earlier ones in place.
    if (const auto v = OptionalBool(prefix, "text-ellipsize", node, style, shared))
        mEllipsize = *v;
    if (const std::string font = ResolvedTextAttribute(attr("text-font"), shared); !font.empty())
        mFont = AFont::GetInstance().GetFont(font);
    if (const auto v = GetOptionalPrefixedAttributeValue<float>(prefix, "text-fontsize", node, style, k, kNoTextLimit))
        mFontSize = *v;
    if (const auto* a = attr("text-color"))
        mColour = AColour::GetColourFromAttribute(a, shared);
    if (const std::string j = ResolvedTextAttribute(attr("text-justify"), shared); !j.empty())
        mJustification = GetJustificationFromAttribute(j, {});
    // The attribute is in degrees and the field in radians, as Draw needs it: 90 is stored as
    // about 1.5708.
    if (const auto r = GetOptionalPrefixedAttributeValue<float>(prefix, "text-rotate", node, style, k, kNoTextLimit))
        mRotation = *r * kDegreesToRadians;
    if (const std::string rs = ResolvedTextAttribute(attr("text-rotate-style"), shared); !rs.empty()) {
        // Draw turns the text about the centre of its bounds for 0 and about their top left corner
        // for 1.
        if (rs == "center")
            mPivot = 0;
        else if (rs == "left")
            mPivot = 1;
        else
            throw CException("[TextDrawable] Invalid rotation type attribute: " + rs, kInitSource, 853);
    }
    const auto multi = OptionalBool(prefix, "text-multiline", node, style, shared);
    const auto fitted = OptionalBool(prefix, "text-fitted", node, style, shared);
    // Only two true values clash. One true beside an explicit false is accepted.
    if (multi && fitted && *multi && *fitted)
        throw CException("[TextDrawable] Attributes text-multiline and text-fitted are exclusive.", kInitSource, 863);
    // Either attribute being present sets an own mode, even if it is false: "text-multiline" false
    // on its own stores SingleLine, while with both absent the field is not touched.
    if (multi || fitted)
        mLayout = multi.value_or(false) ? MultiLine : (fitted.value_or(false) ? Fitted : SingleLine);
    if (const auto v = GetOptionalPrefixedAttributeValue<int>(prefix, "text-fitted-max-lines", node, style, k,
                                                              std::numeric_limits<int>::max()))
        mFittedMaxLines = *v;
    if (const auto v =
            GetOptionalPrefixedAttributeValue<float>(prefix, "text-fitted-max-amount", node, style, k, kNoTextLimit))
        mFittedMinScale = *v;
    if (const auto v = OptionalBool(prefix, "text-auto-reduce-fontsize", node, style, shared))
        mAutoReduce = *v;
    const auto u = OptionalBool(prefix, "text-uppercase", node, style, shared);
    const auto l = OptionalBool(prefix, "text-lowercase", node, style, shared);
    const auto ti = OptionalBool(prefix, "text-titlecase", node, style, shared);
    if (u || l || ti) {
        // Counts the true values, so that naming several cases is allowed as long as no more than
        // one is switched on.
        const int trues = int(u.value_or(false)) + int(l.value_or(false)) + int(ti.value_or(false));
        if (trues >= 2)
            throw CException(
                "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive.",
                kInitSource, 893);
        // Reached when at least one of the three is present. If all those given are false,
        // AsWritten is stored as an own value.
        mCase = u.value_or(false) ? Upper : l.value_or(false) ? Lower : ti.value_or(false) ? Title : AsWritten;
    }
    if (const auto v =
            GetOptionalPrefixedAttributeValue<float>(prefix, "text-char-spacing", node, style, k, kNoTextLimit))
        mCharSpacing = *v;
    if (const auto v = OptionalBool(prefix, "text-glow", node, style, shared))
        mGlow = *v;
    if (const auto v = OptionalBool(prefix, "text-underline", node, style, shared))
        mUnderline = *v;
    if (const auto v = OptionalBool(prefix, "text-flip-horizontally", node, style, shared))
        mFlip = *v;
    if (const auto v = OptionalBool(prefix, "text-gradient", node, style, shared))
        mGradientOn = *v;
    // Without a gradient in the XML, the one already held stays.
    if (auto g = GradientInfo::ReadFromXML(node, style, shared, prefix))
        mGradient = std::move(g);
    // Bounds get "text-" added to the prefix, so a caller's prefix "a-" reads them under
    // "a-text-".
    if (readBounds)
        InitBoundsFromXML(node, style, shared, prefix + "text-");
    // One request at the end covers the fields written directly above.
    RequestRepaint();
}

// Accepts a number, taken as ready-made juce::Justification flags, or one or two letters in either
// case. The drawable name serves only the error messages.
int TextDrawable::GetJustificationFromAttribute(std::string_view text, std::string_view drawableName)
{
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    // Base 0 also takes hexadecimal and octal, so "36" and "0x24" give the same flags.
    const long v = std::strtol(s.c_str(), &end, 0);
    // The end pointer moves only if digits were converted. Letters such as "tl", and the empty
    // string, leave it at the start and go on to the checks below.
    if (end != s.c_str())
        return static_cast<int>(v);
    const std::string quoted = std::string(drawableName) + ": \"" + s + "\".";
    if (s.empty() || s.size() > 2)
        throw CException("Bad justification type for drawable " + quoted, kJustifySource, 943);
    int flags = 0, horizontal = 0, vertical = 0;
    // The order of the letters does not matter: "tl" and "lt" both give 8 + 1 = 9. The letter "c"
    // sets no flag, since centring is what an unnamed axis gets below.
    for (char ch : s) {
        switch (std::tolower(static_cast<unsigned char>(ch))) {
            case 'l': flags |= 1; ++horizontal; break;
            case 'r': flags |= 2; ++horizontal; break;
            case 'j': flags |= 64; ++horizontal; break;
            case 'c': break;
            case 't': flags |= 8; ++vertical; break;
            case 'b': flags |= 16; ++vertical; break;
            default:
                throw CException("Unknown justification flag '" + std::string(1, ch) + "' for drawable " + quoted,
                                 kJustifySource, 974);
        }
    }
    // Repeating a letter counts too, so "ll" is refused just like "lr".
    if (horizontal > 1)
        throw CException("2 horizontal flags in justification type for drawable " + quoted, kJustifySource, 979);
    if (vertical > 1)
        throw CException("2 vertical flags in justification type for drawable " + quoted, kJustifySource, 984);
    // An axis without a letter is centred: "l" gives 1 + 32 = 33 and "c" gives 4 + 32 = 36.
    if (horizontal == 0)
        flags |= 4;
    if (vertical == 0)
        flags |= 32;
    return flags;
}

// ---- text --------------------------------------------------------------------------------

void TextDrawable::SetText(const std::string& text)
{
    // Keeps the text as given, before translation, since mText receives only the shown form and
    // the "Tr{...}" source could not be recovered from it.
    mSourceText = text;
    const std::string shown =
        IsTranslationForm(text) ? Korvane::RuntimeTextTranslation::GetInstance().Translate(text) : text;
    SetOwn(mText, shown);
}

// Works on a copy and byte by byte, so the length never changes and the stored text keeps its own
// case.
std::string TextDrawable::ApplyCase(std::string text, int textCase)
{
    switch (textCase) {
        case Upper:
            // The cast to unsigned char is required: passing a negative char to the <cctype>
            // functions is undefined behaviour, and bytes of UTF-8 text beyond ASCII can be
            // negative.
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        case Lower:
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            break;
        // Only white space starts a new word, and the rest of each word is lowered: "hELLO re-DO"
        // becomes "Hello Re-do".
        case Title: {
            bool start = true;
            for (char& c : text) {
                const auto u = static_cast<unsigned char>(c);
                if (std::isspace(u)) {
                    start = true;
                } else {
                    c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
                    start = false;
                }
            }
            break;
        }
        default:
            break;
    }
    return text;
}

std::string TextDrawable::GetDisplayText() const
{
    return ApplyCase(GetText(), GetCase());
}

// Builds the font used for layout from the base font. Spacing and underline are applied only when
// set, so a base font that brings its own keeps them.
juce::Font TextDrawable::GetFont() const
{
    juce::Font f = GetBaseFont();
    f.setHeight(GetScaledFontSize());
    if (const float spacing = GetCharSpacing(); spacing != 0.0f)
        f.setExtraKerningFactor(spacing);
    if (GetUnderline())
        f.setUnderline(true);
    return f;
}

bool TextDrawable::IsInvisible() const
{
    // Written as a negated comparison so that a NaN size counts as invisible too. A fully
    // transparent text colour hides the text even when a gradient is on.
    return GetText().empty() || !(GetScaledFontSize() > 0.0f) || GetTextColour().getAlpha() == 0;
}

// Collects the values that LayoutText depends on, as the key of the glyph cache. A new setting
// that alters the layout must be added here as well, or ShownGlyphs will go on returning old
// glyphs.
void TextDrawable::ReadLayout(TextPlacement& layout) const
{
    // Never destroyed: the editor may still draw while the process ends.
    static const juce::Font& defaultFont = *new juce::Font(14.0f);
    // Assigns through a pointer into the caller's string, which lets repeated calls reuse its
    // storage instead of building a temporary each time.
    const std::string* text = Lookup(this, &TextDrawable::mText);
    if (text != nullptr)
        layout.text = *text;
    else
        layout.text.clear();
    const juce::Font* font = Lookup(this, &TextDrawable::mFont);
    layout.font = font != nullptr ? *font : defaultFont;
    layout.fontSize = GetScaledFontSize();
    layout.charSpacing = GetCharSpacing();
    layout.fittedMinScale = GetFittedMinScale();
    layout.bounds = GetLocalBounds();
    layout.justification = GetJustification();
    layout.textCase = GetCase();
    layout.mode = GetLayoutMode();
    layout.fittedMaxLines = GetFittedMaxLines();
    layout.underline = GetUnderline();
    layout.ellipsize = GetEllipsize();
    layout.autoReduce = GetAutoReduce();
}

// Adds to the layout values those that change only the painting, such as colour and rotation. They
// stay out of the cache key, so changing them does not lay the text out again.
void TextDrawable::ReadLook(TextLook& look) const
{
    ReadLayout(look.layout);
    look.colour = GetTextColour();
    look.gradientOn = GetGradientOn();
    // While the gradient is off, null is passed instead of the stored gradient, because Draw does
    // not paint with it then.
    AssignGradient(look.gradient, look.gradientOn ? Lookup(this, &TextDrawable::mGradient) : nullptr);
    look.rotation = GetRotation();
    look.pivot = GetRotationPivot();
    look.glow = GetGlow();
    look.flip = GetFlipHorizontally();
}

const juce::GlyphArrangement& TextDrawable::ShownGlyphs()
{
    Glyphs& cache = mGlyphs;
    ReadLayout(cache.current);
    // The laidOut flag is needed for the first call, when the values read could happen to equal
    // the default ones without any glyphs having been made.
    if (!cache.laidOut || !(cache.current == cache.layout)) {
        // Swapping makes the new values the key and leaves the old ones as scratch space for the
        // next call, so nothing is copied.
        std::swap(cache.layout, cache.current);
        cache.glyphs.clear();
        LayoutText(cache.glyphs, cache.layout.text, true);
        cache.laidOut = true;
    }
    return cache.glyphs;
}

// ---- layout --------------------------------------------------------------------------------

void TextDrawable::LayoutText(juce::GlyphArrangement& glyphs, const std::string& text, bool ellipsisAllowed) const
{
    juce::Font font = GetFont();
    const juce::Rectangle<float> r = GetLocalBounds();
    const juce::Justification justification(GetJustification());
    // Both the attribute and the caller must agree, so a caller can measure the text without an
    // ellipsis while drawing still uses one.
    const bool ellipsis = GetEllipsize() && ellipsisAllowed;
    const juce::String shown = juce::String::fromUTF8(ApplyCase(text, GetCase()).c_str());

    switch (GetLayoutMode()) {
        case MultiLine:
            LayoutMultiline(glyphs, shown, font, r, GetJustification(), ellipsis);
            break;
        case Fitted: {
            const int maxLines = GetFittedMaxLines();
            const float minScale = GetFittedMinScale();
            auto layout = [&] {
                glyphs.addFittedText(font, shown, r.getX(), r.getY(), r.getWidth(), r.getHeight(), justification,
                                     maxLines, minScale);
            };
            layout();
            // Takes each distinct glyph top, cut to a whole pixel, as one line, because the
            // arrangement keeps no line count.
            auto countLines = [&glyphs] {
                std::vector<int> tops;
                for (int i = 0; i < glyphs.getNumGlyphs(); ++i) {
                    const auto& pg = glyphs.getGlyph(i);
                    const int top = static_cast<int>(pg.getTop());
                    if (std::find(tops.begin(), tops.end(), top) == tops.end())
                        tops.push_back(top);
                }
                return static_cast<int>(tops.size());
            };
            // Shrinks by 0.1 at a time until the lines fit or the height reaches about 8, so a 12
            // high font takes roughly 40 layouts at worst. A font of 8 or less is never shrunk
            // here.
            while (countLines() > maxLines && font.getHeight() > 8.0f) {
                // Fitted text is appended to the arrangement, so the previous attempt has to go
                // first.
                glyphs.clear();
                font.setHeight(LimitTextHeight(font.getHeight() - 0.1f));
                layout();
            }
            break;
        }
        default: {
            if (GetAutoReduce()) {
                const float width = font.getStringWidthFloat(shown);
                // Width grows in proportion to font height, so one step is enough: a text 200 wide
                // at height 14 in an area 100 wide gets height 7. Text that fits is never
                // enlarged.
                if (width > r.getWidth() && width > 0.0f)
                    font.setHeight(LimitTextHeight(font.getHeight() * r.getWidth() / width));
            }
            // Laid out from the origin, since justifyGlyphs then moves the finished line into the
            // area.
            glyphs.addCurtailedLineOfText(font, shown, 0.0f, 0.0f, r.getWidth(), ellipsis);
            glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                 justification);
            break;
        }
    }
}

// Breaks the text into lines, cuts it with an ellipsis if asked, and only then places the block
// vertically, so that the alignment counts just the lines that remain.
void TextDrawable::LayoutMultiline(juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& font,
                                   juce::Rectangle<float> r, int justification, bool ellipsis) const
{
    // The baseline of 0 is provisional. The shift at the end sets the real height, and until then
    // heights are compared only with each other.
    glyphs.addJustifiedText(font, text, r.getX(), 0.0f, r.getWidth(), juce::Justification(justification));
    const int n = glyphs.getNumGlyphs();
    if (n == 0)
        return;
    if (ellipsis) {
        const float firstTop = glyphs.getGlyph(0).getBaselineY() - font.getAscent();
        int overflow = -1;
        for (int i = 0; i < n; ++i) {
            // Finds the first glyph whose line ends below the area. With ascent 11, descent 3 and
            // height 30, the first top is -11 and the limit 19: baselines 0 and 14 fit, 28 does
            // not.
            if (glyphs.getGlyph(i).getBaselineY() + font.getDescent() > firstTop + r.getHeight()) {
                overflow = i;
                break;
            }
        }
        // An index of 0 means that even the first line is too tall, which leaves no earlier line
        // to carry the dots.
        if (overflow > 0) {
            // A kept glyph must end left of this point for the three dots to fit inside the right
            // edge.
            const float limit = r.getRight() - std::ceil(font.getStringWidthFloat("..."));
            int cut = -1;
            // If the last line that fits has room after its final glyph, the dots go there and no
            // visible word is lost.
            if (glyphs.getGlyph(overflow - 1).getRight() < limit) {
                cut = overflow - 1;
            } else {
                // Otherwise walks back to a white space that ends before the limit and keeps what
                // precedes it, so the dots follow a whole word.
                for (int i = overflow - 2; i >= 0; --i) {
                    const auto& pg = glyphs.getGlyph(i);
                    if (pg.isWhitespace() && pg.getRight() < limit) {
                        cut = i - 1;
                        break;
                    }
                }
            }
            if (cut > 0) {
                const float x = glyphs.getGlyph(cut).getRight();
                const float baseline = glyphs.getGlyph(cut).getBaselineY();
                // The -1 stands for all glyphs up to the end. The dots take the baseline of the
                // last kept glyph and so sit on its line.
                glyphs.removeRangeOfGlyphs(cut + 1, -1);
                glyphs.addLineOfText(font, "...", x, baseline);
            }
        }
    }
    // Measured again because the cut may have removed lines. The extreme start values let the
    // first glyph set both edges.
    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i) {
        const auto& pg = glyphs.getGlyph(i);
        top = std::min(top, pg.getTop());
        bottom = std::max(bottom, pg.getTop() + font.getHeight());
    }
    float dy = r.getY() - top;
    // For a block 28 high in an area 40 high the spare is 12: bottom alignment moves it down by
    // 12, centring by 6. A block taller than the area gives a negative spare, so centred text
    // overhangs evenly.
    const float spare = r.getHeight() - (bottom - top);
    if ((justification & juce::Justification::bottom) != 0)
        dy += spare;
    else if ((justification & juce::Justification::verticallyCentred) != 0)
        dy += spare / 2.0f;
    glyphs.moveRangeOfGlyphs(0, -1, 0.0f, dy);
}

juce::Rectangle<float> TextDrawable::MeasureText(const std::string& text, bool ellipsisAllowed) const
{
    if (text.empty())
        return {};
    juce::GlyphArrangement glyphs;
    LayoutText(glyphs, text, ellipsisAllowed);
    // The final argument counts white space in the box. Rotation and flipping are applied only in
    // Draw and are not part of this size.
    return glyphs.getBoundingBox(0, -1, true);
}

void TextDrawable::Draw(juce::Graphics& g)
{
    if (IsInvisible())
        return;
    // Restores the context on leaving, so the transforms below do not reach whatever is painted
    // next.
    juce::Graphics::ScopedSaveState save(g);
    const juce::Rectangle<float> r = GetLocalBounds();
    if (const float angle = GetRotation(); angle != 0.0f) {
        const auto pivot = GetRotationPivot() == 1 ? r.getTopLeft() : r.getCentre();
        g.addTransform(juce::AffineTransform::rotation(angle, pivot.x, pivot.y));
    }
    // Mirrors within the width: x becomes width - x, so 10 in an area 100 wide lands on 90. A
    // transform added later applies to the coordinates first, so the text is mirrored and then
    // rotated.
    if (GetFlipHorizontally())
        g.addTransform(juce::AffineTransform(-1.0f, 0.0f, r.getWidth(), 0.0f, 1.0f, 0.0f));
    const juce::GlyphArrangement& glyphs = ShownGlyphs();
    const juce::Colour colour = GetTextColour();
    // A gradient replaces both the plain colour and the glow, which is painted only in the other
    // branch.
    if (GetGradientOn()) {
        g.setGradientFill(GradientInfo::ToColourGradient(GetGradient(), r, colour));
    } else {
        if (GetGlow()) {
            juce::Path outline;
            glyphs.createPath(outline);
            // The glow has a tenth of the text's opacity: alpha 255 gives 25.5, rounded to 26.
            const auto alpha = static_cast<juce::uint8>(
                std::min(255L, std::lround(colour.getAlpha() * 0.1)));
            // Painted before the glyphs so that they lie on top. The blur radius is half the
            // area's height, 20 for a height of 40, and there is no offset, so it spreads evenly.
            juce::DropShadow(colour.withAlpha(alpha), static_cast<int>(r.getHeight()) / 2, {})
                .drawForPath(g, outline);
        }
        g.setColour(colour);
    }
    glyphs.draw(g);
}

}  // namespace Korvane::JuceKorvaneLib
