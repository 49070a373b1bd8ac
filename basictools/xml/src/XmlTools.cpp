/*
 * Reads, builds, prints and rewrites XML on top of RapidXml. A file is read whole into a string,
 * checked for nesting depth and parsed inside that string, so the string must outlive the tree and
 * stay unchanged. Nodes built by hand have no such text, so their names and values are copied into
 * the document's pool. One recursive printer serves both whole documents and single nodes. Editing
 * a file in place finds the element in the raw text by its title, splices in the printed form,
 * parses the result as a check and only then replaces the file.
 */
#include "basictools/XmlTools.h"

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "platform/PathConversion.h"

#include <utf8.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Korvane {

namespace {

// These views carry RapidXml's stored lengths and point into the parsed text or the pool, so they
// hold only while that memory does.
std::string_view NameOf(const XmlNode* node) { return {node->name(), node->name_size()}; }
std::string_view NameOf(const XmlAttribute* attribute) { return {attribute->name(), attribute->name_size()}; }
std::string_view ValueOf(const XmlNode* node) { return {node->value(), node->value_size()}; }
std::string_view ValueOf(const XmlAttribute* attribute) { return {attribute->value(), attribute->value_size()}; }

// Exact, case-sensitive match; the first of several equal names wins. The element must not be
// null, which the callers here test beforehand.
const XmlAttribute* FindAttribute(const XmlNode* element, std::string_view name)
{
    for (const XmlAttribute* a = element->first_attribute(); a; a = a->next_attribute()) {
        if (NameOf(a) == name)
            return a;
    }
    return nullptr;
}

// Copy of a text into the document's pool, cut at its first NUL byte and
// NUL-terminated. Returns the copy and its length.
std::pair<char*, std::size_t> PoolCopy(XmlDoc& document, std::string_view text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    // With a null source RapidXml only reserves the space, one extra character for the NUL. The
    // memory belongs to the document, so nothing is freed here. A text of "ab", NUL, "cd" yields
    // "ab" and length 2.
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    // An empty view may hold a null pointer, which memcpy does not accept even for zero bytes.
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return {copy, text.size()};
}

std::string Utf8FromWide(const std::wstring& path)
{
    std::string out;
    // wchar_t holds UTF-32 where it has four bytes, as on Linux, and UTF-16 where it has two, as
    // on Windows. Invalid input makes the conversion throw.
    if constexpr (sizeof(wchar_t) == 4)
        utf8::utf32to8(path.begin(), path.end(), std::back_inserter(out));
    else
        utf8::utf16to8(path.begin(), path.end(), std::back_inserter(out));
    return out;
}

// ---- nesting guard -------------------------------------------------------
// RapidXml descends recursively into nested elements. Walk the tags once
// beforehand, reading each construct as RapidXml reads it, and report the
// first start tag that goes deeper than allowed. Where the two could differ
// the walk errs towards seeing more start tags, never fewer.
bool IsXmlSpace(char c)
{
    // The closing NUL is not a blank, so loops that skip blanks stop at the end of the text.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Needs NUL-terminated text and returns the position of the first start tag beyond maxDepth, or
// null. With a limit of 2, an element at level 3 is reported unless it closes itself, since only
// tags that stay open are counted.
const char* FindExcessiveNesting(const char* p, int maxDepth)
{
    // Without its terminator a construct runs to the end of the text, which ends the walk and
    // leaves the malformed input for the parser to report.
    auto skipPast = [](const char* q, const char* terminator) -> const char* {
        const char* hit = std::strstr(q, terminator);
        return hit ? hit + std::strlen(terminator) : q + std::strlen(q);
    };
    int depth = 0;
    while (*p) {
        if (*p != '<') {
            ++p;
            continue;
        }
        // Comments, CDATA sections and processing instructions are jumped whole, because tags
        // written inside them open nothing. The specific "<!" forms have to be tested before the
        // general one below.
        if (std::strncmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = skipPast(p + 2, "?>");
        } else if (std::strncmp(p, "<!DOCTYPE", 9) == 0 && IsXmlSpace(p[9])) {
            // Only a doctype has an internal subset in brackets.
            int brackets = 0;
            // Steps over the nine characters of the keyword and the blank after it. Declarations
            // in the internal subset contain '>' themselves, so only a '>' outside all brackets
            // ends the doctype.
            p += 10;
            while (*p && !(*p == '>' && brackets == 0)) {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']' && brackets > 0)
                    --brackets;
                ++p;
            }
            if (*p)
                ++p;
        } else if (p[1] == '!') {
            // Any other <! construct ends at the next '>'.
            p = skipPast(p + 2, ">");
        } else if (p[1] == '/') {
            // Stops at zero, so that surplus end tags cannot drive the count negative and hide the
            // depth of the elements that follow.
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, ">");
        } else {
            const char* tagStart = p;
            ++p;
            // The element name: quotes are name characters here.
            while (*p && !IsXmlSpace(*p) && *p != '/' && *p != '>' && *p != '?')
                ++p;
            // Attributes: a quote opens a value only right after '='.
            char last = 0;
            // last keeps the final non-blank character outside quoted values. A slash inside a
            // value is never seen, because the value leaves '=' behind; only a slash just before
            // the closing '>' marks a self-closing tag.
            while (*p && *p != '>') {
                if (*p == '=') {
                    ++p;
                    while (IsXmlSpace(*p))
                        ++p;
                    if (*p == '"' || *p == '\'') {
                        const char quote = *p++;
                        // A '>' inside quotes does not end the tag. An unclosed value runs to the
                        // end of the text.
                        while (*p && *p != quote)
                            ++p;
                        if (*p)
                            ++p;
                    }
                    last = '=';
                    continue;
                }
                if (!IsXmlSpace(*p))
                    last = *p;
                ++p;
            }
            const bool selfClosing = last == '/';
            if (*p)
                ++p;
            // The order of the test matters: a self-closing tag must not raise depth, as no end
            // tag will lower it again.
            if (!selfClosing && ++depth > maxDepth)
                return tagStart;
        }
    }
    return nullptr;
}

void ParseInPlace(XmlDoc& document, std::string& text, bool fullMode, std::string_view sourceName)
{
    try {
        // The check has to come before the parse, whose recursion it limits. It throws the
        // parser's own exception type, so both kinds of failure leave through the one handler
        // below.
        if (const char* where = FindExcessiveNesting(text.c_str(), kMaxXmlNestingDepth))
            throw rapidxml::parse_error("elements nested too deeply", const_cast<char*>(where));
        // The flags are template arguments, hence two calls. Full mode also keeps the declaration,
        // comments, doctype and processing instructions as nodes and checks that end tags match;
        // default mode drops those nodes and does not compare end tag names. Both write into text.
        if (fullMode)
            document.parse<rapidxml::parse_full>(text.data());
        else
            document.parse<rapidxml::parse_default>(text.data());
    } catch (const rapidxml::parse_error& e) {
        ThrowXmlParseError(e, text, sourceName);
    }
}

// ---- printing ------------------------------------------------------------
void AppendEscaped(std::string& out, std::string_view value, char noExpand)
{
    // Expects plain values with entities already expanded, since every ampersand is escaped again.
    // noExpand names one character to leave as it is; 0 leaves none.
    auto it = value.begin();
    const auto end = value.end();
    while (it != end) {
        const unsigned char c = static_cast<unsigned char>(*it);
        if (c >= 0x80) {
            // throws on an invalid sequence
            const std::uint32_t cp = utf8::next(it, end);
            // Everything beyond ASCII becomes a numeric reference, so the two bytes C3 A9 are
            // printed as &#xe9; and the output stays pure ASCII. The longest form has ten
            // characters, which fits. The iterator already stands behind the sequence, so the
            // increment below must be skipped.
            char buf[16];
            std::snprintf(buf, sizeof buf, "&#x%x;", static_cast<unsigned>(cp));
            out += buf;
            continue;
        }
        if (noExpand != 0 && static_cast<char>(c) == noExpand) {
            out += static_cast<char>(c);
        } else {
            switch (c) {
            // Written as a reference because XML readers turn a raw line feed inside an attribute
            // into a space.
            case '\n': out += "&#10;"; break;
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += static_cast<char>(c); break;
            }
        }
        ++it;
    }
}

void AppendAttributes(std::string& out, const XmlNode* node)
{
    for (const XmlAttribute* a = node->first_attribute(); a; a = a->next_attribute()) {
        out += ' ';
        out += NameOf(a);
        out += '=';
        const std::string_view value = ValueOf(a);
        // A value with a double quote goes between single quotes and keeps its double quotes
        // readable; otherwise it is the other way round. If both kinds occur, the single quotes
        // are the ones escaped.
        if (value.find('"') != std::string_view::npos) {
            out += '\'';
            AppendEscaped(out, value, '"');
            out += '\'';
        } else {
            out += '"';
            AppendEscaped(out, value, '\'');
            out += '"';
        }
    }
}

// Needed ahead of PrintChildren because the two functions call each other.
void PrintNode(std::string& out, const XmlNode* node, int indent);

void PrintChildren(std::string& out, const XmlNode* node, int indent)
{
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling())
        PrintNode(out, child, indent);
}

void PrintNode(std::string& out, const XmlNode* node, int indent)
{
    const std::string tabs(static_cast<std::size_t>(indent), '\t');
    switch (node->type()) {
    case rapidxml::node_document:
        PrintChildren(out, node, indent);
        break;
    case rapidxml::node_element: {
        out += tabs;
        out += '<';
        out += NameOf(node);
        AppendAttributes(out, node);
        const XmlNode* child = node->first_node();
        // An element without text or children takes the short form, which is also the form
        // LocateXmlElementByTitle looks for in an element without children.
        if (node->value_size() == 0 && !child) {
            out += "/>";
        } else {
            out += '>';
            if (!child) {
                AppendEscaped(out, ValueOf(node), 0);
            } else if (!child->next_sibling() && child->type() == rapidxml::node_data) {
                // A lone text child stays on the tag's line, so printing adds no blanks to it.
                // With several children, or one of another kind, each gets its own line and deeper
                // indentation.
                AppendEscaped(out, ValueOf(child), 0);
            } else {
                out += '\n';
                PrintChildren(out, node, indent + 1);
                out += tabs;
            }
            out += "</";
            out += NameOf(node);
            out += '>';
        }
        break;
    }
    case rapidxml::node_data:
        out += tabs;
        AppendEscaped(out, ValueOf(node), 0);
        break;
    case rapidxml::node_cdata:
        out += tabs;
        out += "<![CDATA[";
        // CDATA, comments, doctypes and instructions are written raw, as references are not
        // expanded inside them.
        out += ValueOf(node);
        out += "]]>";
        break;
    case rapidxml::node_comment:
        out += tabs;
        out += "<!--";
        out += ValueOf(node);
        out += "-->";
        break;
    case rapidxml::node_doctype:
        out += tabs;
        out += "<!DOCTYPE ";
        out += ValueOf(node);
        out += '>';
        break;
    case rapidxml::node_pi:
        out += tabs;
        out += "<?";
        out += NameOf(node);
        out += ' ';
        out += ValueOf(node);
        out += "?>";
        break;
    case rapidxml::node_declaration:
        out += tabs;
        // The name is spelled out because a declaration node made by CreateXmlDocument carries
        // none.
        out += "<?xml";
        AppendAttributes(out, node);
        out += "?>";
        break;
    }
    // Every node ends its line, the document node too, so a saved file closes with one empty line.
    // ReplaceXmlElementInFile relies on this line feed after a printed element.
    out += '\n';
}

std::string ReadNativeFile(const std::string& nativePath, const std::string& pathForLog)
{
    // Binary mode keeps the measured length equal to the number of bytes read. Failures to open or
    // measure are silent; the caller sees only an empty string and cannot tell them from an empty
    // file.
    std::ifstream in(nativePath, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return {};
    in.seekg(0, std::ios::end);
    if (!in)
        return {};
    // tellg answers -1 on failure, which the next test catches before the value is used as a size.
    const std::streamoff end = in.tellg();
    // The length is a signed 32-bit count: larger files are not read.
    if (end < 0 || end > INT32_MAX)
        return {};
    in.seekg(0, std::ios::beg);
    std::string data(static_cast<std::size_t>(end), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // A short read is only logged: the string keeps its measured length, with NUL bytes where
    // nothing was read.
    if (static_cast<std::size_t>(in.gcount()) < data.size()) {
        if (in.eof())
            LogError("description", "Unexpected end of file while reading: " + pathForLog);
        else
            LogError("description", "Error reading: " + pathForLog);
    }
    return data;
}

}  // namespace

// ---- attribute readers -----------------------------------------------------
std::string GetXmlAttributeNameForId(int32_t id)
{
    switch (id) {
    case 0: return "item";
    case 1: return "path";
    case 2: return "id";
    case 3: return "name";
    default: break;
    }
    throw CException("Attribute name not defined for id " + std::to_string(id), __FILE__, __LINE__);
}

bool ParseXmlBool(std::string_view value, std::string_view nodeName, std::string_view attributeName)
{
    // Compared exactly, so "True", " 1" and an empty value all throw.
    if (value == "0" || value == "false")
        return false;
    if (value == "1" || value == "true")
        return true;
    throw CException("Invalid argument for attribute " + std::string(attributeName) + " in node " +
                         std::string(nodeName) + ": required one of 0, false, 1, true instead of : " +
                         std::string(value),
                     __FILE__, __LINE__);
}

bool GetXmlBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName)
{
    // Tested first because the attribute's own name is needed for later messages; the result of
    // FindXmlAttribute can thus be passed in directly.
    if (!attribute)
        throw CException("Attribute empty for node " + std::string(nodeName), __FILE__, __LINE__);
    return ParseXmlBool(ValueOf(attribute), nodeName, NameOf(attribute));
}

std::string GetRequiredXmlAttribute(const XmlNode* element, std::string_view name)
{
    // A null element counts as one without the attribute and throws the same error. An attribute
    // that is present but empty is accepted and returns an empty string.
    const XmlAttribute* a = element ? FindAttribute(element, name) : nullptr;
    if (!a)
        throw CException("Attribute (" + std::string(name) + ") required not defined", __FILE__, __LINE__);
    return std::string(ValueOf(a));
}

// ---- tree building -----------------------------------------------------------
void AppendXmlAttribute(XmlDoc& document, XmlNode* element, std::string_view name, std::string_view value)
{
    // RapidXml stores only pointers, so both texts go into the pool first and the caller's strings
    // may end after the call.
    const auto [n, nLen] = PoolCopy(document, name);
    const auto [v, vLen] = PoolCopy(document, value);
    // Appends without looking for an existing attribute of that name; a second one would be
    // printed, but searches find the first.
    element->append_attribute(document.allocate_attribute(n, v, nLen, vLen));
}

XmlNode* AppendXmlNode(XmlDoc& document, std::string_view name, XmlNode* parent)
{
    const auto [n, nLen] = PoolCopy(document, name);
    XmlNode* node = document.allocate_node(rapidxml::node_element, n, nullptr, nLen, 0);
    // Without a parent the node stays detached, yet its memory still belongs to the document.
    if (parent)
        parent->append_node(node);
    return node;
}

XmlNode* CloneXmlNode(XmlDoc& document, std::string_view name, XmlNode* parent, const XmlNode* source)
{
    // Names and values are copied, so source may belong to another document. The parent must not
    // be source or a node below it, or the recursion would meet the copy it is still making.
    XmlNode* node = AppendXmlNode(document, name, parent);
    for (const XmlAttribute* a = source->first_attribute(); a; a = a->next_attribute())
        AppendXmlAttribute(document, node, NameOf(a), ValueOf(a));
    for (const XmlNode* child = source->first_node(); child; child = child->next_sibling())
        CloneXmlNode(document, NameOf(child), node, child);
    return node;
}

// ---- files, strings, documents ----------------------------------------------
std::string ReadFileToString(const std::string& path)
{
    return ReadNativeFile(Platform::ToNativePath(path), path);
}

std::string ReadFileToStringW(const std::wstring& path)
{
    // Takes the same route as the narrow version by way of UTF-8, which also gives a printable
    // path for the log.
    const std::string utf8Path = Utf8FromWide(path);
    return ReadNativeFile(Platform::ToNativePath(utf8Path), utf8Path);
}

bool LoadXmlDocument(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& text)
{
    // The caller's string is filled rather than a local one, because the tree will point into it.
    // It has to live as long as the document and must not be changed afterwards.
    text = ReadFileToString(path);
    if (text.empty())
        return false;
    // A document passed in is reused; parsing removes its previous nodes first.
    if (!document)
        document = std::make_unique<XmlDoc>();
    ParseInPlace(*document, text, false, path);
    return true;
}

XmlNode* LoadXmlRootNode(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& text)
{
    if (!LoadXmlDocument(path, document, text))
        return nullptr;
    // RapidXml accepts several top-level elements, so all are searched, not just the first. Null
    // here comes with a non-empty text, which is how XMLReader tells it from a file that could not
    // be read.
    for (XmlNode* n = document->first_node(); n; n = n->next_sibling()) {
        if (n->type() == rapidxml::node_element && NameOf(n) == "rootnode")
            return n;
    }
    return nullptr;
}

XmlNode* CreateXmlDocument(std::unique_ptr<XmlDoc>& document)
{
    // The caller supplies the document and it is not cleared, so it should be empty. A null
    // pointer is answered with null, not with a new document.
    if (!document)
        return nullptr;
    // Appended before the root, as an XML declaration is allowed only at the very start.
    XmlNode* declaration = document->allocate_node(rapidxml::node_declaration);
    document->append_node(declaration);
    AppendXmlAttribute(*document, declaration, "version", "1.0");
    AppendXmlAttribute(*document, declaration, "encoding", "utf-8");
    return AppendXmlNode(*document, "rootnode", document.get());
}

bool SaveXmlDocument(const std::string& path, const std::unique_ptr<XmlDoc>& document)
{
    if (!document)
        return false;
    // Binary mode writes the printer's line feeds unchanged on every platform.
    std::ofstream out(Platform::ToNativePath(path), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    std::string printed;
    PrintNode(printed, document.get(), 0);
    out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
    out.flush();
    return true;
}

std::string XmlNodeToString(const XmlNode* node)
{
    std::string out;
    if (node)
        PrintNode(out, node, 0);
    return out;
}

std::unique_ptr<XmlDocument> ParseXmlString(std::string text, bool fullMode)
{
    // The object is built directly on the heap and stays there, so pointers from the tree into its
    // text remain valid when the unique_ptr is handed on.
    return std::make_unique<XmlDocument>(std::move(text), fullMode, "<string>");
}

void ThrowXmlParseError(const rapidxml::parse_error& error, std::string_view text, std::string_view sourceName)
{
    std::string snippet;
    const char* where = error.where<char>();
    // The position is used only if it lies inside this text; otherwise the message goes out with
    // an empty location.
    if (where && where >= text.data() && where <= text.data() + text.size()) {
        std::size_t pos = static_cast<std::size_t>(where - text.data());
        // The in-place parse may have ended the text early with a NUL. The
        // snippet ends at the line's end or after the first '>'.
        while (pos < text.size() && snippet.size() < 100 && text[pos] != '\0' && text[pos] != '\n')
        {
            // The '>' is copied before the test, so the snippet includes it. It has at most 100
            // characters.
            snippet += text[pos++];
            if (snippet.back() == '>')
                break;
        }
    }
    throw CException("Failed to parse file: " + std::string(sourceName) + "\nwith message: \"" + error.what() +
                         "\"\nat location: " + snippet,
                     __FILE__, __LINE__);
}

// The text is moved into the member before parsing, never after: a short string keeps its
// characters inside the object itself, so a later move would leave the tree pointing at the old
// place.
XmlDocument::XmlDocument(std::string t, bool fullMode, std::string_view sourceName) : text(std::move(t))
{
    // A document has at least one character; the file readers answer an
    // empty file before they get here.
    if (text.empty())
        throw std::out_of_range("invalid string position");
    ParseInPlace(document, text, fullMode, sourceName);
    // Null if the text holds only blanks.
    mRoot = document.first_node();
    // Only full mode keeps a declaration node. The node after it may be of any type, such as a
    // comment, so mRoot is not necessarily an element.
    if (mRoot && mRoot->type() == rapidxml::node_declaration)
        mRoot = mRoot->next_sibling();
}

bool XmlDocument::LoadFromFile(const std::wstring& path, std::unique_ptr<XmlDocument>& owner)
{
    std::string data = ReadFileToStringW(path);
    if (data.empty())
        return false;
    std::string sourceName = Utf8FromWide(path);
    // Changes only the name shown in error messages; the file has already been read.
    for (char& c : sourceName) {
        if (c == '\\')
            c = '/';
    }
    // the owner keeps its old document until the new one parsed
    owner = std::make_unique<XmlDocument>(std::move(data), false, sourceName);
    return true;
}

std::unique_ptr<XmlDocument> XmlDocument::CreateFromFile(const std::wstring& path)
{
    std::unique_ptr<XmlDocument> doc;
    // Null stands for a missing or empty file only; a parse error still leaves as an exception.
    if (!LoadFromFile(path, doc))
        return nullptr;
    return doc;
}

// ---- raw-text helpers --------------------------------------------------------
std::string GetXmlStyleName(const XmlNode* element)
{
    if (!element)
        return {};
    // A "predefined-style" element carries its name in "title"; any other element refers to one
    // through its "predefined-style" attribute. A null element, a missing attribute and an empty
    // value all give an empty string.
    const char* attributeName = NameOf(element) == "predefined-style" ? "title" : "predefined-style";
    const XmlAttribute* a = FindAttribute(element, attributeName);
    return a ? std::string(ValueOf(a)) : std::string();
}

std::size_t FindAttributeInText(std::string_view text, std::string_view key)
{
    static constexpr const char* kSeparators[] = {"=\"", "= \"", " =\"", " = \""};
    // The form decides before the position: in a = "1" a="2" the tight form is tried first, so the
    // result is 8, not 0. Values in single quotes are not found.
    for (const char* separator : kSeparators) {
        const std::string pattern = std::string(key) + separator;
        const std::size_t pos = text.find(pattern);
        if (pos != std::string_view::npos)
            return pos;
    }
    return std::string_view::npos;
}

std::string ExtractQuotedAttributeValue(std::string_view text, std::string_view key, bool stopAtColon)
{
    if (text.empty() || key.empty())
        return {};
    const std::size_t p = FindAttributeInText(text, key);
    if (p == std::string_view::npos)
        return {};
    // Only blanks and '=' stand between the key and this quote, so it is the opening one.
    const std::size_t q = text.find('"', p);
    if (q == std::string_view::npos)
        return {};
    const std::size_t begin = q + 1;
    std::size_t end = text.find('"', begin);
    // Without a closing quote the value runs to the end of the text.
    if (end == std::string_view::npos)
        end = text.size();
    if (stopAtColon) {
        const std::size_t colon = text.find(':', begin);
        // A colon behind the closing quote belongs to later text and is ignored. For
        // style="font:12" the result is "font" with stopAtColon and "font:12" without.
        if (colon != std::string_view::npos && colon < end)
            end = colon;
    }
    return std::string(text.substr(begin, end - begin));
}

// Works on raw text because tree nodes keep no end position. An element with children ends at the
// first '>' after its last child, found by recursion. If that child's end is 27 and the next '>'
// is at 30, the element ends at 31. Every element along the chain of last children therefore needs
// a title.
std::pair<std::size_t, std::size_t> LocateXmlElementByTitle(std::string_view fileText, const XmlNode* element,
                                                            std::size_t start)
{
    constexpr auto npos = std::string_view::npos;
    const std::pair<std::size_t, std::size_t> notFound{npos, npos};
    if (!element)
        return notFound;
    const XmlAttribute* title = FindAttribute(element, "title");
    if (!title)
        return notFound;
    const std::string pattern = "title=\"" + std::string(ValueOf(title)) + "\"";
    const std::size_t at = fileText.find(pattern, start);
    if (at == npos)
        return notFound;
    // Searching backwards from the title gives the '<' of the tag that holds it.
    const std::size_t elementStart = fileText.rfind('<', at);
    if (elementStart == npos)
        return notFound;
    // RapidXml's last_node() is only valid when the node has children.
    if (element->first_node()) {
        // Earlier children need no look-up, as they lie between the element's start and the end of
        // the last child.
        const XmlNode* last = element->last_node();
        const auto child = LocateXmlElementByTitle(fileText, last, elementStart + 1);
        if (child.first == npos)
            return notFound;
        const std::size_t close = fileText.find('>', child.second);
        if (close == npos)
            return notFound;
        return {elementStart, close + 1};
    }
    const std::size_t close = fileText.find("/>", elementStart);
    if (close == npos)
        return notFound;
    // Two characters are added so that the end lies behind the "/>".
    return {elementStart, close + 2};
}

bool ReplaceXmlElementInFile(const std::string& path, const XmlNode* element)
{
    std::string text = ReadFileToString(path);
    if (text.empty())
        return false;
    // The search uses the title the element has now. Other attributes may have changed, but a
    // title the file does not contain yet gives false and leaves the file alone.
    const auto [begin, end] = LocateXmlElementByTitle(text, element, 0);
    if (begin == std::string::npos)
        return false;
    // one past the end: the line feed that follows the element
    const std::size_t stop = std::min(end + 1, text.size());
    // The printed form brings its own final line feed, so the old one is cut with the element;
    // otherwise each save would add an empty line. The blanks before the element stay, which keeps
    // its first line indented.
    text.replace(begin, stop - begin, XmlNodeToString(element));
    // The new text must still be a well-formed document.
    try
    {
        // Parses a copy, since parsing writes into its buffer and text must stay intact for the
        // file. Full mode is chosen because it also compares end tag names. The tree itself is
        // dropped.
        ParseXmlString(text, true);
    }
    catch (const std::exception& e)
    {
        CLog::Log("xml", kLogError, "Not saved into ", path, ": ", e.what());
        return false;
    }
    // A file the process may not write is refused; otherwise the text is
    // written beside the file and renamed over it, so that a failed write
    // leaves the file as it was.
    namespace fs = std::filesystem;
    const fs::path target(Platform::ToNativePath(path));
    {
        // Append mode tests for write access without emptying the file. The scope closes the
        // stream before the rename, which Windows could otherwise refuse.
        std::ofstream probe(target, std::ios::out | std::ios::binary | std::ios::app);
        if (!probe.is_open())
            return false;
    }
    fs::path temporary = target;
    // A name in the same directory keeps both files on one file system, where a rename can replace
    // the target in one step.
    temporary += ".saving";
    {
        std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed explicitly because buffered data may fail only when flushed; the test below then
        // sees that too.
        out.close();
        if (!out)
        {
            // A separate error code, as a failed clean-up changes nothing about the result.
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    // The new file would otherwise come out with default permissions. An error here does not stop
    // the save, since the rename sets ec anew.
    fs::permissions(temporary, fs::status(target, ec).permissions(), ec);
    fs::rename(temporary, target, ec);
    if (ec)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace Korvane
