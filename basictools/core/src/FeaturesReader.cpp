/*
 * Builds a set of feature names from an XML file. ReadFeatures loads the document, applies the
 * feature elements directly under the root, then those of each product element whose name fits the
 * given product. Both passes edit the same set through ReadFeatureElements, so the order in which
 * they run decides the result.
 */
#include "basictools/FeaturesReader.h"

#include <cctype>
#include <exception>

#include "basictools/Log.h"

namespace Korvane {

namespace {

// Treats each wchar_t as one code point and picks one to four bytes by its size. U+00E9, for
// example, gives C3 (C0 | 3) and A9 (80 | 29).
std::string ToUtf8(const std::wstring& w)
{
    std::string out;
    for (wchar_t wc : w)
    {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "Name V" or "Name V12" -> "Name"; otherwise empty.
std::string ShortProductName(std::string_view product)
{
    // For "Name V12" the digits are skipped back to i = 6, v = 5 is the 'V', and the first four
    // characters remain. v must be at least 2 so that something precedes the blank.
    size_t i = product.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(product[i - 1])))
        --i;
    if (i == 0)
        return {};
    const size_t v = i - 1;
    if (product[v] != 'V' || v < 2 || product[v - 1] != ' ')
        return {};
    return std::string(product.substr(0, v - 1));
}

const XmlAttribute* FirstAttribute(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

} // namespace

void ReadFeatureElements(FeatureSet& set, const XmlNode* element)
{
    if (element == nullptr)
        return;
    for (const XmlNode* child = element->first_node("feature"); child != nullptr;
         child = child->next_sibling("feature"))
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const XmlAttribute* name = FirstAttribute(child, "name");
        if (name == nullptr)
            continue;
        // A feature without an "enable" attribute counts as enabled.
        bool enabled = true;
        if (const XmlAttribute* enable = FirstAttribute(child, "enable"))
            enabled = GetXmlBoolAttribute(enable, "feature");
        std::string value(name->value(), name->value_size());
        // A disabled entry removes what an earlier one added, so for a repeated name the last
        // entry wins.
        if (enabled)
            set.insert(value);
        else
            set.erase(value);
    }
}

FeatureSet ReadFeatures(const std::wstring& path, std::string_view product)
{
    FeatureSet set;
    try
    {
        std::unique_ptr<XmlDocument> doc = XmlDocument::CreateFromFile(path);
        if (!doc || doc->mRoot == nullptr)
            return {};
        const XmlNode* root = doc->mRoot;
        // The root's features go in first so that a matching product section can still switch one
        // of them off.
        ReadFeatureElements(set, root);
        const std::string shortName = ShortProductName(product);
        for (const XmlNode* p = root->first_node("product"); p != nullptr; p = p->next_sibling("product"))
        {
            const XmlAttribute* name = FirstAttribute(p, "name");
            if (name == nullptr)
                continue;
            std::string_view value(name->value(), name->value_size());
            // Without the empty check, a product element with an empty name would match whenever
            // the product has no short name.
            if (EqualsIgnoreCase(value, product) || (!shortName.empty() && EqualsIgnoreCase(value, shortName)))
                ReadFeatureElements(set, p);
        }
    }
    catch (const std::exception& e)
    {
        LogError("", "Failed to read " + ToUtf8(path) + ": " + e.what());
        // Features gathered before the failure are dropped too; callers get an empty set, never a
        // partial one.
        return {};
    }
    return set;
}

} // namespace Korvane
