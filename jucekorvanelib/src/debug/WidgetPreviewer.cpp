/*
 * Turns the XML of a component and its styles into a live widget inside a given preview component.
 * Render drives it: the styles are first merged into the component's text and constants are filled
 * in, then the text is parsed, the tree is adjusted for position and size, and a builder creates
 * the widgets from it. Styles are merged as text, before parsing, so quoting and spacing in the
 * style texts matter. If a step fails, the preview shows a message instead of a widget. A loop
 * among style parents does not stop the build; it is cut and reported at the end.
 */
#include "jucekorvanelib/debug/WidgetPreviewer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/BasicShared.h"

namespace Korvane::JuceKorvaneLib::Debug {

namespace {

// The leading space separates the attribute from the text before it, since it is inserted directly
// in front of the end of the tag.
constexpr std::string_view kCheckBounds = " check-bounds=\"0\"";

// The "title" value of a printed style element, and its name part.
std::string StyleTitle(const std::string& styleText)
{
    return ExtractQuotedAttributeValue(styleText, "title", false);
}

std::string StyleName(const std::string& styleText)
{
    return ExtractQuotedAttributeValue(styleText, "title", true);
}

// Joins the attributes of a style and of its ancestors, the style's own first. For "a:b" and
// "b:a", starting from "a", the result holds the attributes of a and then of b; the second visit
// to a adds nothing and sets loop to "a -> b -> a". A name that matches no style gives an empty
// string, and texts that share a name all contribute.
std::string Compose(const std::string& name, const std::vector<std::string>& styleTexts,
                    std::vector<std::string>& chain, std::string* loop)
{
    if (std::find(chain.begin(), chain.end(), name) != chain.end())
    {
        // Keeps the first loop found. MakePreviewText passes the same string for all styles, so
        // later loops do not overwrite it.
        if (loop != nullptr && loop->empty())
        {
            for (const std::string& link : chain)
                *loop += link + " -> ";
            *loop += name;
        }
        return {};
    }
    chain.push_back(name);
    std::string result;
    for (const std::string& style : styleTexts)
    {
        if (StyleName(style) != name)
            continue;
        result += StripStyleElement(style);
        const std::string title = StyleTitle(style);
        const std::size_t colon = title.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string parent = title.substr(colon + 1);
        if (!parent.empty())
            result += Compose(parent, styleTexts, chain, loop);
    }
    // The chain holds just the path from the starting style to the current one. Without this
    // removal, a parent reached a second time by another path would be taken for a loop.
    chain.pop_back();
    return result;
}

// The builder gives its root the position and size of the document's root
// element, whose "PW" and "PH" it takes from the root's parent when it has
// one: a preview inside its panel would then cover the panel. The root
// element gets the preview's own bounds, so that the preview stays where its
// panel placed it and its children are laid out on its own size.
void KeepPreviewBounds(XmlDocument& document, XmlNode* components, const juce::Component& preview)
{
    const std::pair<const char*, int> bounds[] = {
        {"x", preview.getX()}, {"y", preview.getY()}, {"w", preview.getWidth()}, {"h", preview.getHeight()}};
    // Changes attributes that the root already has and adds none. The number is copied into the
    // document's memory because rapidxml stores only pointers, and the temporary string is gone
    // after this statement.
    for (const auto& [name, value] : bounds)
        if (XmlAttribute* a = components->first_attribute(name))
            a->value(document.document.allocate_string(std::to_string(value).c_str()));
}

} // namespace

// Leaves the bare attributes of a style, ready to be put in place of a reference. From
// <predefined-style title="a:b" w="10"/> the first 18 characters go, then the title with its
// value, then the closing "/>", which leaves w="10" with a space in front. A text of 18 characters
// or fewer gives an empty string.
std::string StripStyleElement(const std::string& styleText)
{
    std::string rest = styleText.size() > 18 ? styleText.substr(18) : std::string();
    if (!rest.empty())
    {
        const std::size_t at = FindAttributeInText(rest, "title");
        if (at != std::string::npos)
        {
            const std::size_t open = rest.find('"', at);
            const std::size_t close = open == std::string::npos ? std::string::npos : rest.find('"', open + 1);
            // Without a closing quote the end of the title is unknown, and the text is left as it
            // is.
            if (close != std::string::npos)
                rest.erase(at, close + 1 - at);
        }
    }
    const std::size_t end = rest.find("/>");
    if (end != std::string::npos)
        rest.erase(end, 2);
    return rest;
}

std::string ComposeStyleAttributes(const std::string& name, const std::vector<std::string>& styleTexts,
                                   std::string* loop)
{
    std::vector<std::string> chain;
    return Compose(name, styleTexts, chain, loop);
}

// Centres the first element below the root in its parent. In <button title="b" x="10" y="20"/> the
// attribute x="10" becomes center-x="PW/2" and y="20" becomes center-y="PH/2". An element without
// these attributes gets no new ones.
void CenterPreviewRoot(XmlDocument& document, XmlNode* components)
{
    XmlNode* c = components != nullptr ? components->first_node() : nullptr;
    // Comments and text between the tags are nodes too, so they are skipped until an element turns
    // up.
    while (c != nullptr && c->type() != rapidxml::node_element)
        c = c->next_sibling();
    if (c == nullptr || c->first_attribute() == nullptr)
        return;
    const auto place = [&](const char* from, const char* to, const char* value) {
        // The search starts at the second attribute and ends at the first match.
        for (XmlAttribute* a = c->first_attribute()->next_attribute(); a != nullptr; a = a->next_attribute())
        {
            if (std::string_view(a->name(), a->name_size()) != from)
                continue;
            a->name(document.document.allocate_string(to));
            a->value(document.document.allocate_string(value));
            return;
        }
    };
    place("x", "center-x", "PW/2");
    place("y", "center-y", "PH/2");
}

PreviewText MakePreviewText(const std::string& componentText, const std::vector<std::string>& styleTexts,
                            const LoopVariables& loopVariables, const BasicShared* shared)
{
    PreviewText out;
    std::string t = componentText;
    const std::size_t close = t.find('>');
    const std::size_t empty = t.find("/>");
    // A missing mark gives npos, the largest value, so the smaller position is that of the mark
    // which exists or comes first. In <button x="1"/> the marks are at 14 and 13, and the
    // attribute goes in at 13, before the slash.
    const std::size_t at = std::min(close, empty);
    if (at != std::string::npos)
        t.insert(at, kCheckBounds);

    for (const std::string& style : styleTexts)
    {
        const std::string name = StyleName(style);
        const std::string attributes = ComposeStyleAttributes(name, styleTexts, &out.styleLoop);
        // The match is literal: the reference must be written with double quotes, no spaces around
        // the equals sign and exactly this name.
        const std::string reference = "predefined-style=\"" + name + "\"";
        // The search goes on one character after each replaced reference;
        // a style whose attributes name the style again is put in once.
        const std::size_t step = attributes.find(reference) != std::string::npos ? attributes.size() : 1;
        std::size_t from = 0;
        while ((from = t.find(reference, from)) != std::string::npos)
        {
            t.replace(from, reference.size(), attributes);
            from += std::max<std::size_t>(step, 1);
        }
    }

    if (shared != nullptr)
    {
        namespace V = DeclarativeUI::PositionVariables;
        t = FormatNamedArgs(t, shared->mNumericConstants,
                            {V::kParentWidth, V::kParentHeight, V::kPreviousRight, V::kPreviousBottom, V::kFill});
        // Works on a copy of the constants, so that the loop variables, which win over constants
        // of the same name, do not end up in the running editor's table.
        stlutils::StringConstants table = shared->mStringConstants;
        for (const auto& [name, value] : loopVariables)
            table[name] = value;
        t = shared->ResolveText(t, table);
    }

    if (t.empty())
        t = std::string(kPreviewMessageElement) + kPreviewMessageText + kPreviewElementClose;
    out.text = std::string(kPreviewOpening) + t + kPreviewClosing;
    return out;
}

// ------------------------------------------------------------------ previewer

WidgetPreviewer::WidgetPreviewer(IPresetManager* presetManager, DeclarativeUI::SmartComponent* preview)
    : mProductName(ProductNameFromModulePath(GetDyLibFullPath())), mPresetManager(presetManager), mPreview(preview)
{
}

WidgetPreviewer::~WidgetPreviewer() = default;

std::string WidgetPreviewer::GetProductGuiFile() const
{
    return Resources::GetInstance().GetResourcesFolder() + mProductName + "_gui.xml";
}

std::unique_ptr<XmlDocument> WidgetPreviewer::MakePreviewDocument(const std::string& componentText,
                                                                  const std::vector<std::string>& styleTexts,
                                                                  const LoopVariables& loopVariables)
{
    try
    {
        // Without a running editor the text keeps its constant names.
        DeclarativeUI::UIBuilder* editor = mPresetManager != nullptr ? mPresetManager->GetEditorUIBuilder() : nullptr;
        const BasicShared* shared = editor != nullptr ? &editor->GetShared() : nullptr;
        PreviewText text = MakePreviewText(componentText, styleTexts, loopVariables, shared);
        // Kept for Render, which reports the loop after the widget is built, when this text object
        // is long gone.
        mStyleLoop = text.styleLoop;
        return ParseXmlString(std::move(text.text), false);
    }
    catch (const std::exception& e)
    {
        if (mPreview != nullptr)
        {
            // The error message takes the place of the widget. The null result makes Render return
            // at once, so the message is not replaced by a later one.
            mPreview->DeleteAllChildren();
            const std::string message = e.what();
            mPreview->SetText(message.empty() ? kNoWidgetToShow : message);
        }
        return nullptr;
    }
}

void WidgetPreviewer::Render(const std::string& componentText, const std::vector<std::string>& styleTexts,
                             const LoopVariables& loopVariables)
{
    // Returns before anything is cleared, so an empty text leaves the previous preview standing.
    if (componentText.empty() || mPreview == nullptr)
        return;
    mPreview->DeleteAllChildren();
    mPreview->SetText("");
    std::unique_ptr<XmlDocument> document = MakePreviewDocument(componentText, styleTexts, loopVariables);
    if (document == nullptr)
        return;
    XmlNode* components = document->mRoot;
    if (components != nullptr)
    {
        // Two different nodes are changed: the component inside the root is centred, and the root
        // itself takes the bounds of the preview. Both must be done before BuildUI reads the tree.
        CenterPreviewRoot(*document, components);
        KeepPreviewBounds(*document, components, *mPreview);
    }

    // The children of the previous builder went in step one; the builder
    // goes now.
    mBuilder = mPresetManager != nullptr ? mPresetManager->CreateControllerComponent(mPreview) : nullptr;
    bool built = false;
    // The nodes passed in belong to the local document, which stays alive until Render returns.
    if (mBuilder != nullptr)
        built = mBuilder->BuildUI(GetProductGuiFile(), "", "", true, components);
    // A missing preset manager, a missing builder and a failed build all end here. Children that a
    // failed build may have left behind are removed, so the message stands alone.
    if (!built)
    {
        mPreview->DeleteAllChildren();
        mPreview->SetText(kPreviewNotAvailable);
        return;
    }
    // A style chain that came back to itself was cut where it looped.
    if (!mStyleLoop.empty())
        mPreview->SetText("Style loop cut: " + mStyleLoop);
}

} // namespace Korvane::JuceKorvaneLib::Debug
