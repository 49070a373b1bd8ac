#pragma once
// XML layer of the plug-in module over RapidXml: loading files and strings,
// attribute readers with fixed error texts, building and printing documents,
// and raw-text helpers that rewrite one element of a file in place.
//
// RapidXml parses in place: names and values point into the parsed text, so a
// text buffer always travels with the document built from it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <rapidxml/rapidxml.hpp>

namespace Korvane {

using XmlDoc = rapidxml::xml_document<char>;
using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

// Deepest element nesting accepted by the parsers; deeper input is refused
// with a parse error instead of exhausting the stack.
constexpr int kMaxXmlNestingDepth = 256;

// ---- attribute readers -----------------------------------------------------
// The element's first attribute with exactly that name; null when it has none.
inline const XmlAttribute* FindXmlAttribute(const XmlNode* node, std::string_view name)
{
    return node->first_attribute(name.data(), name.size());
}
// Whether the node's name is exactly that.
inline bool IsXmlNodeNamed(const XmlNode* node, std::string_view name)
{
    return std::string_view(node->name(), node->name_size()) == name;
}
// 0 "item", 1 "path", 2 "id", 3 "name"; other ids throw.
std::string GetXmlAttributeNameForId(int32_t id);
// "0"/"false" -> false, "1"/"true" -> true; anything else throws.
bool ParseXmlBool(std::string_view value, std::string_view nodeName, std::string_view attributeName);
// A null attribute throws "Attribute empty for node <node>".
bool GetXmlBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName);
// Value of the first attribute with that exact name; none throws.
std::string GetRequiredXmlAttribute(const XmlNode* element, std::string_view name);

// ---- tree building -----------------------------------------------------------
void AppendXmlAttribute(XmlDoc& document, XmlNode* element, std::string_view name, std::string_view value);
XmlNode* AppendXmlNode(XmlDoc& document, std::string_view name, XmlNode* parent);
// Copies the attributes and the child structure (every child becomes an
// element with the child's name); the source's own text is not copied.
XmlNode* CloneXmlNode(XmlDoc& document, std::string_view name, XmlNode* parent, const XmlNode* source);

// ---- files, strings, documents ----------------------------------------------
// Whole file as bytes; empty when it cannot be opened or measured.
std::string ReadFileToString(const std::string& path);
std::string ReadFileToStringW(const std::wstring& path);
// Reads and parses (default mode) a file; false when its text is empty.
// A parse error throws "Failed to parse file: ...".
bool LoadXmlDocument(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& text);
// LoadXmlDocument, then the top-level element "rootnode" (or null).
XmlNode* LoadXmlRootNode(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& text);
// Adds the declaration (version 1.0, encoding utf-8) and "rootnode"; returns it.
XmlNode* CreateXmlDocument(std::unique_ptr<XmlDoc>& document);
bool SaveXmlDocument(const std::string& path, const std::unique_ptr<XmlDoc>& document);
// Printed form of a node (indentation level 0); empty for null. Throws the
// UTF-8 library's exception on an invalid UTF-8 value.
std::string XmlNodeToString(const XmlNode* node);

class XmlDocument;
// An empty text throws std::out_of_range "invalid string position".
std::unique_ptr<XmlDocument> ParseXmlString(std::string text, bool fullMode);

// Throws the CException "Failed to parse file: <source>\nwith message: ..."
[[noreturn]] void ThrowXmlParseError(const rapidxml::parse_error& error, std::string_view text,
                                     std::string_view sourceName);

// A parsed text with its tree. Neither copyable nor movable: the tree points
// into `text`. An empty text throws std::out_of_range "invalid string position".
class XmlDocument {
public:
    XmlDocument(std::string text, bool fullMode, std::string_view sourceName);
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces `owner` with the parsed file; false (owner unchanged) when the
    // file is missing or empty.
    static bool LoadFromFile(const std::wstring& path, std::unique_ptr<XmlDocument>& owner);
    static std::unique_ptr<XmlDocument> CreateFromFile(const std::wstring& path);

    XmlDoc document;
    std::string text;
    // first top-level node, after the XML declaration when there is one
    XmlNode* mRoot = nullptr;
};

// ---- raw-text helpers (edit one element of a file without reformatting it) ---
std::string GetXmlStyleName(const XmlNode* element);
// Position of key followed by =", = ", =" or = " (forms tried in that order).
std::size_t FindAttributeInText(std::string_view text, std::string_view key);
std::string ExtractQuotedAttributeValue(std::string_view text, std::string_view key, bool stopAtColon);
// Start of the element's text and the position just after its last '>',
// found by its "title" attribute; {npos, npos} when not located.
std::pair<std::size_t, std::size_t> LocateXmlElementByTitle(std::string_view fileText, const XmlNode* element,
                                                            std::size_t start);
bool ReplaceXmlElementInFile(const std::string& path, const XmlNode* element);

}  // namespace Korvane
