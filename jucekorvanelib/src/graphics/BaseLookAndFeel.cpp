/*
 * Builds up a JUCE look-and-feel in layers, each overwriting the one before: defaults from the
 * constructor, optionally values copied from another look-and-feel, then whatever an XML node
 * changes. XML reading is recursive, because an xmlfile element loads another document and feeds
 * its node through the same element loop with the same colour setter. The keys placed in the
 * setting maps during construction decide which names the XML may use. Where a font lookup is
 * guarded here, the CException is logged and a fallback font is returned.
 */
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"

#include <algorithm>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kBaseLookAndFeelSource = "jucekorvanelib/src/graphics/BaseLookAndFeel";

// Ids copied from the look-and-feel in force when a component gets its own.
constexpr int kCopiedColourIds[] = {
    0x1000700, 0x1000601, 0x1000600, 0x1000900, 0x1000800, 0x1000300, 0x1000400, 0x1000100, 0x1000102, 0x1000103,
    0x1000C00, 0x1000B00, 0x1000A00, 0x1000D00, 0x1000E00, 0x1000281, 0x1000200, 0x1000205, 0x1000206, 0x1000207,
    0x1000202, 0x1000203, 0x1000201, 0x1000204, 0x1001B00, 0x1001C00, 0x1001C10, 0x1001700};

[[noreturn]] void ThrowMissing(const char* attribute)
{
    throw CException(std::string("Attribute (") + attribute + ") required not defined", kBaseLookAndFeelSource, __LINE__);
}

std::string AttributeText(const XmlNode* node, const char* name)
{
    const XmlAttribute* a = node->first_attribute(name);
    return a ? std::string(a->value(), a->value_size()) : std::string();
}

}  // namespace

// One name may drive several ids: combobox-text writes its colour to three. The default XML setter
// accepts just these names, so a new customisable colour needs a row here.
const std::vector<std::pair<std::string, std::vector<int>>>& BaseLookAndFeel::CustomisableColours()
{
    static const std::vector<std::pair<std::string, std::vector<int>>> table = {
        {"popupmenu-bg", {0x1000700}},
        {"popupmenu-text", {0x1000600}},
        {"popupmenu-active-bg", {0x1000900}},
        {"popupmenu-active-text", {0x1000800}},
        {"popupmenu-header-color", {0x1000601}},
        {"popupmenu-separator-color", {kPopupMenuSeparatorColourId}},
        {"scrollbar-bg", {0x1000300}},
        {"scrollbar-thumb", {0x1000400}},
        {"combobox-bg", {0x1000B00}},
        {"combobox-text", {0x1000A00, 0x1000D00, 0x1000E00}},
    };
    return table;
}

// InitColours and GetGlyphFont are virtual, but while this constructor runs they resolve to this
// class's versions, so a subclass overriding them must apply its own results afterwards.
BaseLookAndFeel::BaseLookAndFeel(const std::string& name) : mName(name)
{
    setUsingNativeAlertWindows(true);
    InitColours();
    // A key must exist here before XML can change it: the constants and string elements look the
    // name up and throw when it is absent, and the getters use at(), which throws as well.
    mNumeric = {{"combo-roundedcorner", 5.0f},   {"combo-two-triangles", 0.0f},
                {"combo-txt-padding", 2.0f},     {"scrollbar-roundedcorner", 0.0f},
                {"scrollbar-thumbindent", 2.0f}, {"popupmenu-item-height", 32.0f},
                {"popupmenu-rounded-corner-size", 0.0f}};
    mTexts = {{"popupmenu-submenu-icon", ""}, {"popupmenu-tick-icon", ""}, {"popupmenu-font", "Inter-Regular.ttf"}};

    const juce::Font glyph = GlyphFontOr(juce::Font(60.0f));
    for (juce::DrawableText* image : {&mCloseNormal, &mCloseOver, &mClosePressed}) {
        image->setFont(glyph, true);
        image->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(0, 0, 60, 60)));
        image->setFontHeight(60.0f);
        image->setText(juce::String::fromUTF8("\xEE\xA4\x85"));
        image->setColour(juce::Colours::white);
        image->setJustification(juce::Justification::centred);
    }
    // The loop has made all three glyphs white, so both darker states start from the same base.
    // JUCE divides each channel by 1 + amount: 255 becomes 196 at 0.3 and 159 at 0.6.
    mCloseOver.setColour(mCloseNormal.getColour().darker(0.3f));
    mClosePressed.setColour(mCloseNormal.getColour().darker(0.6f));
}

// The delegated constructor runs first, so the copies below replace its defaults. Colours can come
// from any JUCE look-and-feel, while the settings and the menu font exist only in this class,
// hence the cast. The source's name isn't taken over.
BaseLookAndFeel::BaseLookAndFeel(const std::string& name, juce::LookAndFeel& source) : BaseLookAndFeel(name)
{
    for (int id : kCopiedColourIds)
        setColour(id, source.findColour(id));
    if (auto* base = dynamic_cast<BaseLookAndFeel*>(&source)) {
        mDefaultToggleDrawing = base->mDefaultToggleDrawing;
        if (base != this)
            mNumeric = base->mNumeric;
        mTexts = base->mTexts;
        mPopupMenuFont = base->mPopupMenuFont;
    }
}

// The first group is looked up by name in the shared AColour table; the second is literal, alpha
// byte first, so 0x00000000 is fully transparent. The combobox ids of CustomisableColours aren't
// set here and keep JUCE's own values.
void BaseLookAndFeel::InitColours()
{
    const AColour& table = AColour::GetInstance();
    const std::pair<int, const char*> named[] = {
        {0x1000700, "popupmenu-bg"},       {0x1000601, "popupmenu-header-color"},
        {0x1000600, "popupmenu-text"},     {0x1000900, "popupmenu-active-bg"},
        {0x1000800, "popupmenu-active-text"}, {kPopupMenuSeparatorColourId, "popupmenu-separator-color"},
        {0x1000300, "scrollbar-bg"},       {0x1000400, "scrollbar-thumb"}};
    for (const auto& [id, name] : named)
        setColour(id, table.GetColour(name));
    const std::pair<int, juce::uint32> fixed[] = {
        {0x1000100, 0xFF111111}, {0x1000102, 0xFFFFFFFF}, {0x1000103, 0xFF99B9E7}, {0x1000C00, 0x00000000},
        {0x1000281, 0xFFD3D3D3}, {0x1000200, 0xFF000000}, {0x1000205, 0xFF808080}, {0x1000206, 0xFFD3D3D3},
        {0x1000207, 0xFF555555}, {0x1000202, 0xFFFFFFFF}, {0x1000203, 0xFF000000}, {0x1000201, 0xFFFFFFFF},
        {0x1000204, 0xFFFFFFFF}, {0x1001B00, 0xFF103D6A}, {0x1001C00, 0xFFD3D3D3}, {0x1001C10, 0xFF9AE6FF},
        {0x1001700, 0x00000000}};
    for (const auto& [id, argb] : fixed)
        setColour(id, juce::Colour(argb));
}

// ---- XML --------------------------------------------------------------------------------------

bool BaseLookAndFeel::InitFromXML(const XmlNode* node, BasicShared& shared)
{
    return InitFromXML(node, shared, [this](const std::string& name, const juce::Colour& colour) {
        for (const auto& [n, ids] : CustomisableColours()) {
            if (n == name) {
                for (int id : ids)
                    setColour(id, colour);
                return;
            }
        }
        throw CException("Colour " + name + " is not a part of the colors available for look'n'feel customization.",
                         kBaseLookAndFeelSource, __LINE__);
    });
}

// Children are applied in document order, so a later element for the same name wins, and an
// exception leaves the earlier ones applied. A null node also returns true: failure is reported by
// throwing, never by false.
bool BaseLookAndFeel::InitFromXML(const XmlNode* node, BasicShared& shared, const ColourSetter& setter)
{
    if (node == nullptr)
        return true;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        const XmlAttribute* name = child->first_attribute("name");
        const XmlAttribute* value = child->first_attribute("value");
        // Has to run before AttributeText, which returns an empty string for a missing attribute
        // and so can't tell it from an empty one.
        auto requireBoth = [&] {
            if (!name)
                ThrowMissing("name");
            if (!value)
                ThrowMissing("value");
        };
        if (element == "colour") {
            requireBoth();
            setter(AttributeText(child, "name"), AColour::GetColourFromAttribute(value, shared));
        } else if (element == "constants") {
            requireBoth();
            const std::string key = AttributeText(child, "name");
            auto it = mNumeric.find(key);
            if (it == mNumeric.end())
                throw CException("Attribute " + key + " not initialized on lookandfeel CTOR", kBaseLookAndFeelSource, __LINE__);
            // atof reads the leading number and yields 0 when there is none. Unlike the string
            // values, this text isn't passed through ExpandText.
            it->second = static_cast<float>(std::atof(AttributeText(child, "value").c_str()));
        } else if (element == "string") {
            requireBoth();
            const std::string key = AttributeText(child, "name");
            auto it = mTexts.find(key);
            if (it == mTexts.end())
                throw CException("Attribute " + key + " not initialized on lookandfeel <string>", kBaseLookAndFeelSource, __LINE__);
            it->second = shared.ExpandText(AttributeText(child, "value"));
        } else if (element == "user_togglebutton") {
            mDefaultToggleDrawing = false;
        } else if (element == "xmlfile") {
            ReadXmlFile(child, shared, setter);
        } else {
            throw CException("[XML] Invalid Node in LookAndFeel: " + element, kBaseLookAndFeelSource, __LINE__);
        }
    }
    return true;
}

// A file that FindFile can't locate is skipped after the log line, and one without a lookandfeel
// node is skipped silently; a file that is found but yields no rootnode throws.
void BaseLookAndFeel::ReadXmlFile(const XmlNode* child, BasicShared& shared, const ColourSetter& setter)
{
    const XmlAttribute* fileAttribute = child->first_attribute("filename");
    if (!fileAttribute)
        ThrowMissing("filename");
    const std::string fileName = shared.ExpandText(AttributeText(child, "filename"));
    std::string folder;
    const bool found = Korvane::Resources::GetInstance().FindFile(fileName, folder, false);
    const std::string path = found ? folder + fileName : std::string();
    KLOG("gui", kLogInfo, "Read xmlfilecomponent " + path);
    if (!found)
        return;

    // A file that includes itself, directly or through others, would be read
    // without end: refuse the chain instead.
    if (std::find(mFileChain.begin(), mFileChain.end(), path) != mFileChain.end()) {
        // If a.xml pulls in b.xml and b.xml pulls in a.xml, the chain holds both when a.xml comes
        // up again, and the message ends with a.xml -> b.xml -> a.xml, each with its folder.
        std::string chain;
        for (const auto& f : mFileChain)
            chain += f + " -> ";
        throw CException("[XML] lookandfeel xmlfile chain reads a file again: " + chain + path, kBaseLookAndFeelSource, __LINE__);
    }
    // Both must outlive the recursive call at the end, since rapidxml nodes point into the
    // document's memory pool and the parsed text.
    std::unique_ptr<XmlDoc> document;
    std::string text;
    const bool loaded = Korvane::LoadXmlDocument(path, document, text);
    const XmlNode* root = (loaded && document) ? document->first_node("rootnode") : nullptr;
    if (root == nullptr)
        throw CException("Node (rootnode in file " + path + ") required not defined ", kBaseLookAndFeelSource, __LINE__);
    const XmlNode* lookAndFeel = root->first_node("lookandfeel");
    if (lookAndFeel == nullptr)
        return;
    // A path is on the chain only while its own content is being read. The guard's destructor
    // removes it on return and on an exception alike, so a later sibling element may read the same
    // file again.
    mFileChain.push_back(path);
    struct Pop
    {
        std::vector<std::string>& chain;
        ~Pop() { chain.pop_back(); }
    } pop{mFileChain};
    InitFromXML(lookAndFeel, shared, setter);
}

// ---- fonts --------------------------------------------------------------------------------------

juce::Font BaseLookAndFeel::GetIconFont()
{
    try {
        return AFont::GetInstance().GetFont("fontawesome-webfont.ttf");
    } catch (const CException& e) {
        KLOG("description", kLogError, e.what());
        return juce::Font(15.0f);
    }
}

// Builds a font from the current settings, with the item height as point size, but doesn't store
// it. getPopupMenuFont returns the stored font, so changed settings show there only after
// SetPopupMenuFont, for instance through ScalePopupMenuFont.
juce::Font BaseLookAndFeel::CreatePopupMenuFont()
{
    const float points = mNumeric.at("popupmenu-item-height");
    try {
        return AFont::GetInstance().GetFont(mTexts.at("popupmenu-font")).withPointHeight(points);
    } catch (const CException& e) {
        KLOG("description", kLogError, e.what());
        return juce::Font().withPointHeight(points);
    }
}

juce::Font BaseLookAndFeel::GetGlyphFont()
{
    return AFont::GetInstance().GetFont("Korvane.ttf");
}

juce::Font BaseLookAndFeel::GlyphFontOr(const juce::Font& fallback)
{
    try {
        return GetGlyphFont();
    } catch (const CException& e) {
        KLOG("description", kLogError, e.what());
        return fallback;
    }
}

// Starts from a newly created font, not the stored one, so scales don't accumulate: two calls with
// 1.5 give 1.5 times the base size, not 2.25.
void BaseLookAndFeel::ScalePopupMenuFont(float scale)
{
    juce::Font f = CreatePopupMenuFont();
    f.setHeight(f.getHeight() * scale);
    SetPopupMenuFont(f);
}

}  // namespace Korvane::JuceKorvaneLib
