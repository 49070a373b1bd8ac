/*
 * Shows a paragraph of mixed fonts and colours in which live parameter values stand between fixed
 * texts. ReadContent walks the XML once and flattens it into a list of runs, with the parameter
 * ids in a parallel list that the runs index. Relayout then turns the runs into an attributed
 * string and wraps it to the text area; it runs after loading, on a change of bounds and on a
 * change of a parameter. PaintContent only draws the layout that the last Relayout stored.
 */
#include "jucekorvanelib/widgets/text/TextLayout.h"

#include <utility>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kLayoutSource = "jucekorvanelib/src/widgets/TextLayout";

using DeclarativeUI::NodeNameOf;

// The formatting in force at a point of the XML. The flags mark what a font element has set, since
// a colour of 0 is itself a valid colour; whatever is unset falls back to the drawable's default
// in Relayout, not while reading.
struct RunStyle
{
    uint32_t colour = 0;
    bool hasColour = false;
    juce::Font font;
    bool hasFont = false;
    float size = 0.0f;
    bool hasSize = false;
};

std::string LayoutAttributeText(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// CDATA sections count as text just like plain character data.
bool IsText(const XmlNode* node)
{
    return node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata;
}

// A copy of an element with its attributes, its elements and its texts, in
// the document's memory (the builder's node copies keep elements only).
XmlNode* CopyWithTexts(XmlDoc& document, const XmlNode* source)
{
    // Sizes are passed along everywhere because allocate_string, given a size, copies just those
    // characters and adds no terminator.
    if (IsText(source))
        return document.allocate_node(source->type(), nullptr,
                                      document.allocate_string(source->value(), source->value_size()),
                                      0, source->value_size());
    XmlNode* copy = document.allocate_node(rapidxml::node_element,
                                           document.allocate_string(source->name(), source->name_size()), nullptr,
                                           source->name_size(), 0);
    for (const XmlAttribute* a = source->first_attribute(); a != nullptr; a = a->next_attribute())
        copy->append_attribute(document.allocate_attribute(document.allocate_string(a->name(), a->name_size()),
                                                           document.allocate_string(a->value(), a->value_size()),
                                                           a->name_size(), a->value_size()));
    // Comments and other node kinds are left out. The recursion carries nested texts along, which
    // a font element inside a loop needs.
    for (const XmlNode* c = source->first_node(); c != nullptr; c = c->next_sibling())
        if (IsText(c) || c->type() == rapidxml::node_element)
            copy->append_node(CopyWithTexts(document, c));
    return copy;
}

// Appends runs to the Content it is given, recursing through nested font elements. Each level
// passes its own RunStyle down by reference, so a style ends with its element and nothing has to
// be restored.
class ContentReader
{
public:
    ContentReader(DeclarativeUI::SShared& shared, TextLayout::Content& out) : mShared(shared), mOut(out) {}

    // The items of a "content" or "font" element, in document order; runs
    // of the builder's control elements (loops, conditions, templates) are
    // expanded by its macros.
    void ReadItems(const XmlNode* parent, const RunStyle& style)
    {
        // Neighbouring control elements are collected and expanded together. They must be flushed
        // before any text or known item is added, or their output would land behind it: for a
        // loop, a condition and then a br, both are expanded before the line break is added.
        std::vector<const XmlNode*> macros;
        for (const XmlNode* c = parent->first_node(); c != nullptr; c = c->next_sibling()) {
            if (IsText(c)) {
                Expand(macros, style);
                AddText(std::string(c->value(), c->value_size()), style);
                continue;
            }
            if (c->type() != rapidxml::node_element)
                continue;
            const std::string name = NodeNameOf(c);
            if (name == "font" || name == "br" || name == "param") {
                Expand(macros, style);
                ReadItem(c, style);
            } else {
                macros.push_back(c);
            }
        }
        // Control elements at the end of the parent have no following item to flush them.
        Expand(macros, style);
    }

private:
    void Expand(std::vector<const XmlNode*>& macros, const RunStyle& style)
    {
        if (macros.empty())
            return;
        // The copies live in this local document only while the callback runs; the runs take their
        // own strings, so nothing points into it afterwards.
        XmlDoc document;
        XmlNode* wrapper = document.allocate_node(rapidxml::node_element, "content");
        for (const XmlNode* m : macros)
            wrapper->append_node(CopyWithTexts(document, m));
        macros.clear();
        DeclarativeUI::ForEachMacroItem(
            wrapper, mShared, [&](const XmlNode* item) { ReadItem(item, style); }, 0);
    }

    void ReadItem(const XmlNode* item, const RunStyle& style)
    {
        const std::string name = NodeNameOf(item);
        if (name == "font") {
            ReadItems(item, FontStyle(item, style));
            return;
        }
        // ReadItems passes only known names, so this catches unknown elements that come out of an
        // expansion.
        if (name != "br" && name != "param")
            throw CException("[TextLayout] found unknown node <" + name + "> !", kLayoutSource, __LINE__);
        // A text counts as a child too, so a br element with any content is rejected.
        if (const XmlNode* child = item->first_node())
            throw CException("[TextLayout] node <" + name + "> can't have child nodes ! (Found " +
                                 std::string(child->name(), child->name_size()) + ")",
                             kLayoutSource, __LINE__);
        if (name == "br") {
            AddRun("\n", TextLayoutRun::kText, 0, style);
            return;
        }
        const std::string param = mShared.GetRequiredAttribute("param", item, nullptr, "param");
        const int32_t id = mShared.GetParamIdFromName(param, "TextLayout");
        // The run refers to its parameter by position, not by id: a parameter named twice gets two
        // entries, and the third param element has index 2.
        mOut.paramIds.push_back(id);
        AddRun({}, TextLayoutRun::kParameter, mOut.paramIds.size() - 1, style);
    }

    RunStyle FontStyle(const XmlNode* item, const RunStyle& outer)
    {
        const XmlAttribute* styleName = item->first_attribute("style");
        if (styleName == nullptr)
            styleName = item->first_attribute("predefined-style");
        const XmlNode* styleNode = DeclarativeUI::GetStyleNode(styleName, mShared.mStyles);
        // Starts from the enclosing style and overrides only what is found, so a font element that
        // sets just a colour keeps the outer font and size.
        RunStyle style = outer;
        if (const XmlAttribute* colour = FindAttribute("text-color", item, styleNode)) {
            style.colour = AColour::GetColourFromAttribute(colour, mShared).getARGB();
            style.hasColour = true;
        }
        if (const XmlAttribute* font = FindAttribute("font", item, styleNode)) {
            style.font = AFont::GetInstance().GetFont(mShared.ResolveText(LayoutAttributeText(font), mShared.mStringConstants));
            style.hasFont = true;
        }
        if (const XmlAttribute* size = FindAttribute("fontsize", item, styleNode)) {
            style.size = static_cast<float>(ArithmeticExpression::Evaluate(LayoutAttributeText(size), mShared.mNumericConstants));
            style.hasSize = true;
        }
        return style;
    }

    void AddText(const std::string& text, const RunStyle& style)
    {
        // Normalised before the constants are resolved, so line breaks that come from a string
        // constant are kept.
        AddRun(mShared.ResolveText(TextLayout::NormaliseText(text), mShared.mStringConstants), TextLayoutRun::kText, 0,
               style);
    }

    void AddRun(std::string text, uint8_t kind, std::size_t index, const RunStyle& style)
    {
        TextLayoutRun run;
        run.text = std::move(text);
        run.kind = kind;
        run.paramIndex = index;
        run.colour = style.colour;
        run.hasColour = style.hasColour;
        run.font = style.font;
        run.hasFont = style.hasFont;
        run.size = style.size;
        run.hasSize = style.hasSize;
        mOut.runs.push_back(std::move(run));
    }

    DeclarativeUI::SShared& mShared;
    TextLayout::Content& mOut;
};

}  // namespace

// The base receives the ids as a copyable lvalue before mParamIds takes them over; bases are
// initialised ahead of members, so the move cannot empty the list too early.
TextLayout::TextLayout(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       Content content)
    : SmartComponent(name),
      IViewControlled(generator, content.paramIds, this),
      mRuns(std::move(content.runs)),
      mParamIds(std::move(content.paramIds))
{
}

// A null element gives an empty Content, so a layout without a content element has no runs and no
// parameters.
TextLayout::Content TextLayout::ReadContent(const XmlNode* content, DeclarativeUI::SShared& shared)
{
    Content out;
    if (content != nullptr)
        ContentReader(shared, out).ReadItems(content, RunStyle{});
    return out;
}

TextLayout* TextLayout::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    return new TextLayout(name, shared.mControllerGenerator, ReadContent(node->first_node("content"), shared));
}

// Undoes the indentation of XML source. A text without a line break is returned as it is;
// otherwise the spaces before the first line stay, the other lines lose their leading white space,
// and all are joined without a separator. "Hello " followed by an indented "world" on the next
// line gives "Hello world", where the space before the break keeps the words apart.
std::string TextLayout::NormaliseText(const std::string& text)
{
    if (text.find('\n') == std::string::npos)
        return text;
    const std::size_t first = text.find_first_not_of(' ');
    std::string out = text.substr(0, first == std::string::npos ? text.size() : first);
    if (first == std::string::npos)
        return out;
    std::size_t start = first;
    while (start <= text.size()) {
        // Clamping npos to the size ends the loop, as start then passes the size; npos + 1 would
        // wrap round to 0.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string piece = text.substr(start, end - start);
        const std::size_t from = piece.find_first_not_of(" \t\r\n");
        // A line of white space only adds nothing, so blank lines disappear.
        if (from != std::string::npos)
            out += piece.substr(from);
        start = end + 1;
    }
    return out;
}

std::string TextLayout::RunText(const TextLayoutRun& run)
{
    if (run.kind != TextLayoutRun::kParameter)
        return run.text;
    const int id = mParamIds[run.paramIndex];
    // Looked up by the run's position, which matches the order of the ids handed to the base in
    // the constructor.
    DeclarativeUI::IParameterController* controller = GetParameterControllerAt(run.paramIndex);
    return controller->IsData() ? controller->GetDataText() : GetParamValueText(id);
}

void TextLayout::Relayout()
{
    const TextDrawable& drawable = GetTextDrawable();
    const juce::Colour defaultColour = drawable.GetTextColour();
    const juce::Font defaultFont = drawable.GetFont();
    // Converts the default font's height to points, the unit of run sizes, so that runs in another
    // typeface get the same point size.
    const float defaultPoints = defaultFont.getHeight() * defaultFont.getTypefacePtr()->getHeightToPointsFactor();
    const float s = GetScaleFactor();
    // Starts from an empty string, because append would otherwise add to the previous text.
    mText = juce::AttributedString();
    for (const TextLayoutRun& run : mRuns) {
        juce::Font font = run.hasFont ? run.font : defaultFont;
        // Only a size from the XML is multiplied by the scale factor: 12 at a scale of 1.5 gives
        // 18 points.
        font = font.withPointHeight(run.hasSize ? run.size * s : defaultPoints);
        const std::string text = RunText(run);
        mText.append(juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())), font,
                     run.hasColour ? juce::Colour(run.colour) : defaultColour);
    }
    mJustification = drawable.GetJustification();
    mText.setJustification(juce::Justification(mJustification));
    mLayoutWidth = drawable.GetArea().getWidth();
    // Lines wrap at the width of the text area, so the height is known only after this call.
    mLayout.createLayout(mText, mLayoutWidth);
    mLayoutHeight = mLayout.getHeight();
}

void TextLayout::UpdateAfterChildrenLoading()
{
    // The base goes first, because Relayout reads the drawable's font, colour and area.
    SmartComponent::UpdateAfterChildrenLoading();
    Relayout();
}

void TextLayout::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    Relayout();
}

void TextLayout::UpdateViewFromModel(int)
{
    // Rebuilds every run whichever parameter changed, since a longer or shorter value can move all
    // the line breaks after it.
    Relayout();
    repaint();
}

void TextLayout::PaintContent(juce::Graphics& g)
{
    GetCurrentDrawable().FillBackground(g);
    mLayout.draw(g, GetTextDrawable().GetArea());
}

}  // namespace Korvane::JuceKorvaneLib
