/*
 * Exercises the XML helpers from typed attribute reads through parsing, printing, building and
 * cloning to file loading, saving and editing elements in raw text. Expected failures run through
 * XmlErrorText, which turns a thrown CException into its message, and XmlStartsWith then compares
 * just the beginning, because the messages go on with a parenthesis and further text. Tests that
 * touch the disk use the TempDir fixture, which makes a fresh folder before the test body and
 * deletes it afterwards. Several tests pin exact output bytes or offsets, so a change in spacing,
 * escaping or wording shows up here.
 */
#include "basictools/XMLReader.h"
#include "basictools/XmlTools.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace Korvane;

namespace {

// Catches CException only; another exception type passes through and fails the calling test. When
// nothing is thrown the marker text is returned, which matches none of the expected prefixes, so a
// missing error fails with a readable message.
std::string XmlErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.what();
    }
    return "(no exception)";
}

// compare clips the length to what s holds, so an s shorter than the prefix compares unequal
// instead of throwing.
bool XmlStartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/xmltools-XXXXXX";
        // mkdtemp fills in the X characters in place, which is why the pattern is a writable array
        // and not a literal. The result points into that local array, so dir_ takes a copy of it.
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary, destroyed at the end of this statement, so the content is
        // flushed and the file closed before the path is returned. An existing file of that name
        // is truncated.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The stream buffer iterator delivers raw characters without skipping white space, and the
        // empty braces stand for the end iterator. Exact comparisons of saved files rely on this.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Attribute readers
// ---------------------------------------------------------------------------
TEST(XmlBool, AcceptsExactlyFourSpellings)
{
    EXPECT_TRUE(ParseXmlBool("true", "n", "a"));
    EXPECT_TRUE(ParseXmlBool("1", "n", "a"));
    EXPECT_FALSE(ParseXmlBool("false", "n", "a"));
    EXPECT_FALSE(ParseXmlBool("0", "n", "a"));
    // Matching is exact: no case folding, no trimming, no other words, and an empty value is
    // refused too. The message quotes the refused value directly before the parenthesis, so for ""
    // it reads "instead of : (".
    for (const char* bad : {"True", " 1", "yes", ""}) {
        const std::string text = XmlErrorText([&] { ParseXmlBool(bad, "n", "a"); });
        EXPECT_TRUE(XmlStartsWith(text, std::string("Invalid argument for attribute a in node n: required one of 0, "
                                                 "false, 1, true instead of : ") +
                                         bad + "("))
            << text;
    }
}

TEST(XmlBool, AttributeForms)
{
    auto doc = ParseXmlString("<n a=\"true\" b=\"x\"/>", false);
    // The node pointer refers into the document's memory pool, so doc has to stay alive as long as
    // n is used.
    const XmlNode* n = doc->mRoot;
    EXPECT_TRUE(GetXmlBoolAttribute(n->first_attribute("a"), "n"));
    EXPECT_TRUE(XmlStartsWith(XmlErrorText([&] { GetXmlBoolAttribute(n->first_attribute("b"), "n"); }),
                           "Invalid argument for attribute b in node n:"));
    // first_attribute returns null for an absent name, so this is the case of a missing attribute.
    // It has its own message, which can name the node alone, since there is no attribute to take a
    // name from.
    EXPECT_TRUE(XmlStartsWith(XmlErrorText([&] { GetXmlBoolAttribute(nullptr, "n"); }), "Attribute empty for node n("));
}

TEST(XmlAttributes, RequiredAndNamesById)
{
    auto doc = ParseXmlString("<n w=\"12\" e=\"\"/>", false);
    EXPECT_EQ(GetRequiredXmlAttribute(doc->mRoot, "w"), "12");
    // An attribute that is present but empty is a valid result; only absence throws, as with "h"
    // below.
    EXPECT_EQ(GetRequiredXmlAttribute(doc->mRoot, "e"), "");
    EXPECT_TRUE(XmlStartsWith(XmlErrorText([&] { GetRequiredXmlAttribute(doc->mRoot, "h"); }),
                           "Attribute (h) required not defined("));
    EXPECT_EQ(GetXmlAttributeNameForId(0), "item");
    EXPECT_EQ(GetXmlAttributeNameForId(1), "path");
    EXPECT_EQ(GetXmlAttributeNameForId(2), "id");
    EXPECT_EQ(GetXmlAttributeNameForId(3), "name");
    EXPECT_TRUE(XmlStartsWith(XmlErrorText([] { GetXmlAttributeNameForId(-4); }), "Attribute name not defined for id -4("));
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------
// The snippet is the text from the error position up to the end of its
// line or the first ">" (included), whichever comes first.
TEST(XmlParse, ErrorSnippetStopsAtTheLineEndOrAfterTheFirstTag)
{
    struct Case { std::string text; std::string snippet; };
    // Both texts break at the stray "<c". In the first the ">" comes before the line end and is
    // kept, giving "<c>"; in the second the line ends first, giving "<c" without the newline. The
    // 300 filler characters would show up in the snippet if the cut were missed.
    const Case cases[] = {
        {"<a><b x=\"1\" <c>\n" + std::string(300, 'z') + "</a>", "<c>"},
        {"<a><b x=\"1\" <c\n" + std::string(300, 'z') + "</a>", "<c"},
    };
    for (const Case& c : cases)
    {
        const std::string msg = XmlErrorText([&] { ParseXmlString(c.text, false); });
        EXPECT_TRUE(XmlStartsWith(msg, "Failed to parse file: <string>\nwith message: \"")) << msg;
        const std::size_t at = msg.find("\nat location: ");
        ASSERT_NE(at, std::string::npos) << msg;
        // 14 is the length of the marker searched for above, counting its newline and its trailing
        // space.
        const std::string rest = msg.substr(at + 14);
        // The snippet runs up to the first parenthesis. This works because neither sample text
        // contains one.
        EXPECT_EQ(rest.substr(0, rest.find('(')), c.snippet) << rest;
    }
}

TEST(XmlParse, ErrorSnippetIsAtMostHundredCharacters)
{
    // the error is reported at the unterminated attribute value
    const std::string text = "<a x=" + std::string(300, 'q') + "/>";
    const std::string msg = XmlErrorText([&] { ParseXmlString(text, false); });
    const std::size_t at = msg.find("\nat location: ");
    ASSERT_NE(at, std::string::npos) << msg;
    const std::string rest = msg.substr(at + 14);
    // From the first q on, 300 letters and a slash come before the first ">", and there is no line
    // end, so only the length limit can stop the snippet. A parenthesis at index 100 means exactly
    // 100 characters precede it.
    EXPECT_EQ(rest.find('('), 100u) << rest;
}

TEST(XmlParse, FullModeChecksClosingTags)
{
    // With false, the name in a closing tag is not compared, so "</c>" simply closes b. The same
    // text is refused with true.
    EXPECT_NO_THROW(ParseXmlString("<a><b></c></a>", false));
    const std::string msg = XmlErrorText([] { ParseXmlString("<a><b></c></a>", true); });
    EXPECT_NE(msg.find("with message: \"invalid closing tag name\""), std::string::npos) << msg;
}

TEST(XmlParse, ModesKeepDifferentNodes)
{
    // Without full mode neither the declaration nor the comment becomes a node, so mRoot is the
    // element itself. The spaces around its text are kept.
    auto def = ParseXmlString("<?xml version=\"1.0\"?><!-- c --><r>  text  </r>", false);
    ASSERT_NE(def->mRoot, nullptr);
    EXPECT_STREQ(def->mRoot->name(), "r");
    EXPECT_STREQ(def->mRoot->value(), "  text  ");
    // In full mode mRoot is the first node that was kept, which need not be an element. Code that
    // parses this way must check the type before treating mRoot as one.
    auto full = ParseXmlString("<?xml version=\"1.0\"?><!-- c --><r/>", true);
    ASSERT_NE(full->mRoot, nullptr);
    // the declaration is skipped, the comment becomes the first node
    EXPECT_EQ(full->mRoot->type(), rapidxml::node_comment);
}

TEST(XmlParse, DeepNestingFailsWithError)
{
    std::string deep;
    // None of these elements is closed, so the text is malformed as well. The expected message
    // shows that depth is checked before the parser can complain about the missing closing tags.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const std::string msg = XmlErrorText([&] { ParseXmlString(deep, false); });
    EXPECT_TRUE(XmlStartsWith(msg, "Failed to parse file: <string>\nwith message: \"elements nested too deeply\"")) << msg.substr(0, 200);

    std::string ok;
    // The ">" inside the quoted value must not end the tag. Together with the 100,000 above, this
    // places the limit somewhere above 200 levels.
    for (int i = 0; i < 200; ++i)
        ok += "<a x='>'>";
    for (int i = 0; i < 200; ++i)
        ok += "</a>";
    EXPECT_NO_THROW(ParseXmlString(ok, false));
    // self-closing tags and comments do not nest
    std::string flat;
    // A guard that counted the self-closed b and the "<c>" inside the comment as openings would
    // arrive at 2,001 levels here, while the real depth is two.
    for (int i = 0; i < 1000; ++i)
        flat += "<b/><!-- <c> -->";
    EXPECT_NO_THROW(ParseXmlString("<r>" + flat + "</r>", false));
}

// Files that once slipped past the nesting guard: the guard must read each
// construct as the parser does, so 60,000 nested elements are refused before
// the recursive parser sees them.
TEST(XmlParse, HostileNestingIsRefusedCleanly)
{
    // Each piece opens one element but could mislead a simpler scan. Taking the quote in <a"> for
    // the start of a string would hide the next tag, waiting for "]" after "<!x[" would hide all
    // that follows, and the slash in "/" could pass for a self-closing tag.
    const struct {
        const char* repeated;
        const char* what;
    } cases[] = {
        {"<a\">", "a quote inside an element name is a name character"},
        {"<a'>", "an apostrophe inside an element name"},
        {"<!x[><a>", "a bracket in a <! construct that is not a doctype"},
        {"<a b\"c='1'>", "a quote inside an attribute name"},
        {"<a b = \"/\">", "a value holding a slash, spaces around '='"},
    };
    for (const auto& c : cases) {
        std::string deep;
        for (int i = 0; i < 60000; ++i)
            deep += c.repeated;
        const std::string msg = XmlErrorText([&] { ParseXmlString(deep, false); });
        EXPECT_NE(msg.find("elements nested too deeply"), std::string::npos) << c.what << ": " << msg.substr(0, 200);
    }

    // What the guard reads as the parser does still parses.
    std::string ok = "<!DOCTYPE r [<!ENTITY e 'x'>]>";
    // One value contains "/>" and the other a lone double quote between apostrophes, so neither
    // may end the tag or open a string. The doctype in front also has a ">" inside its brackets
    // that does not end it.
    for (int i = 0; i < 200; ++i)
        ok += "<a x = \"/>\" y='\"'>";
    for (int i = 0; i < 200; ++i)
        ok += "</a>";
    EXPECT_NO_THROW(ParseXmlString(ok, false));
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------
TEST(XmlPrint, QuotingAndEscaping)
{
    auto doc = std::make_unique<XmlDoc>();
    XmlNode* root = CreateXmlDocument(doc);
    XmlNode* n = AppendXmlNode(*doc, "n", root);
    AppendXmlAttribute(*doc, n, "dq", "say \"hi\"");
    AppendXmlAttribute(*doc, n, "sq", "it's");
    AppendXmlAttribute(*doc, n, "lf", "a\nb&<>");
    // A value containing a double quote is wrapped in apostrophes, otherwise double quotes are
    // used, so neither kind of quote needs escaping here. The line feed is written as &#10;
    // because a plain one would be normalized to a space by a conforming XML reader.
    EXPECT_EQ(XmlNodeToString(n), "<n dq='say \"hi\"' sq=\"it's\" lf=\"a&#10;b&amp;&lt;&gt;\"/>\n");

    XmlNode* t = AppendXmlNode(*doc, "t", root);
    // RapidXML nodes store pointers and do not copy text, so strings are placed in the document's
    // pool to live as long as the node. The bytes C3 A9 are one UTF-8 character, 3 * 64 + 41 =
    // 233, hence &#xe9; in the output.
    t->value(doc->allocate_string("\"q\" 'a' \xC3\xA9"));
    EXPECT_EQ(XmlNodeToString(t), "<t>&quot;q&quot; &apos;a&apos; &#xe9;</t>\n");
    EXPECT_EQ(XmlNodeToString(nullptr), "");
}

TEST(XmlPrint, IndentationAndSoleDataChild)
{
    auto doc = ParseXmlString("<r a=\"1\"><x>v</x><y><z/></y><c><![CDATA[raw<]]></c></r>", false);
    // An element whose only child is plain text stays on one line, as x does. A CDATA child does
    // not count as such and gets its own line, indented by one tab per level.
    EXPECT_EQ(XmlNodeToString(doc->mRoot),
              "<r a=\"1\">\n"
              "\t<x>v</x>\n"
              "\t<y>\n"
              "\t\t<z/>\n"
              "\t</y>\n"
              "\t<c>\n"
              "\t\t<![CDATA[raw<]]>\n"
              "\t</c>\n"
              "</r>\n");
}

TEST(XmlPrint, InvalidUtf8Throws)
{
    auto doc = std::make_unique<XmlDoc>();
    XmlNode* root = CreateXmlDocument(doc);
    // C3 announces a two-byte character, but the string ends there. The printer has to decode
    // characters to write them as numeric references, so a truncated one cannot be printed.
    root->value(doc->allocate_string("bad \xC3"));
    EXPECT_ANY_THROW(XmlNodeToString(root));
}

TEST(XmlBuild, CloneCopiesStructureButNotText)
{
    auto doc = ParseXmlString("<src k=\"1\" l=\"2\">hello<a p=\"x\"><b/></a><c/></src>", false);
    auto out = std::make_unique<XmlDoc>();
    XmlNode* root = CreateXmlDocument(out);
    // The caller chooses the new element's name; attributes and the child structure come from the
    // source. In the expected text "</>" is a self-closed element with an empty name, not a
    // closing tag.
    XmlNode* clone = CloneXmlNode(*out, "copy", root, doc->mRoot);
    // the data child "hello" becomes an element with an empty name
    EXPECT_EQ(XmlNodeToString(clone),
              "<copy k=\"1\" l=\"2\">\n\t</>\n\t<a p=\"x\">\n\t\t<b/>\n\t</a>\n\t<c/>\n</copy>\n");
    EXPECT_EQ(clone->value_size(), 0u);
}

TEST_F(TempDir, CreatedDocumentSavesExactly)
{
    auto doc = std::make_unique<XmlDoc>();
    ASSERT_NE(CreateXmlDocument(doc), nullptr);
    const std::string path = dir_ + "/out.xml";
    ASSERT_TRUE(SaveXmlDocument(path, doc));
    // The second line feed belongs to the saved form: one ends the root element's line and another
    // follows it.
    EXPECT_EQ(Read(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n\n");
    // A null document is answered with null or false instead of an exception, and
    // CreateXmlDocument does not allocate one in its place.
    std::unique_ptr<XmlDoc> none;
    EXPECT_EQ(CreateXmlDocument(none), nullptr);
    EXPECT_FALSE(SaveXmlDocument(path, none));
}

// ---------------------------------------------------------------------------
// Files and readers
// ---------------------------------------------------------------------------
TEST_F(TempDir, ReaderStates)
{
    {
        XMLReader r(Write("good.xml", "<?xml version=\"1.0\"?>\n<rootnode><a/></rootnode>"));
        EXPECT_TRUE(r.mLoaded);
        ASSERT_NE(r.mRootNode, nullptr);
        EXPECT_STREQ(r.mRootNode->first_node()->name(), "a");
    }
    {
        // Well-formed XML with another root name than "rootnode" is not an error: the reader stays
        // unloaded with a null root but keeps the text. That separates this state from a missing
        // file, where mText is empty too.
        XMLReader r(Write("other.xml", "<top/>"));
        EXPECT_FALSE(r.mLoaded);
        EXPECT_EQ(r.mRootNode, nullptr);
        EXPECT_FALSE(r.mText.empty());
    }
    {
        XMLReader r(dir_ + "/missing.xml");
        EXPECT_FALSE(r.mLoaded);
        EXPECT_TRUE(r.mText.empty());
    }
    // Malformed XML is the one state here reported by an exception, so the constructor can throw
    // even though a missing file does not make it do so.
    EXPECT_THROW(XMLReader(Write("bad.xml", "<rootnode><a></rootnode")), CException);
}

TEST_F(TempDir, ReadFileToStringKeepsBytes)
{
    // The explicit length is needed because the literal contains a zero byte, at which a plain
    // conversion would stop after "a".
    const std::string bytes("a\0b\xff", 4);
    EXPECT_EQ(ReadFileToString(Write("bin", bytes)), bytes);
    // A missing file reads as an empty string, so the result alone cannot tell it from an empty
    // file.
    EXPECT_EQ(ReadFileToString(dir_ + "/none"), "");
    // a backslash path is converted for the file system
    std::string backslashed = dir_ + "\\bin";
    EXPECT_EQ(ReadFileToString(backslashed), bytes);
}

TEST_F(TempDir, XmlDocumentFromFile)
{
    const std::string path = Write("doc.xml", "<?xml version=\"1.0\"?><features><feature name=\"x\"/></features>");
    // Widening character by character is correct only for ASCII, which holds for the temporary
    // folder and the file names used here.
    std::unique_ptr<XmlDocument> doc = XmlDocument::CreateFromFile(std::wstring(path.begin(), path.end()));
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->mRoot->name(), "features");
    const std::string missing = dir_ + "/nope.xml";
    EXPECT_EQ(XmlDocument::CreateFromFile(std::wstring(missing.begin(), missing.end())), nullptr);

    std::unique_ptr<XmlDocument> owner = ParseXmlString("<keep/>", false);
    // On failure the caller's document is left in place, so owner still holds "keep" afterwards.
    // The empty file below is treated the same way.
    EXPECT_FALSE(XmlDocument::LoadFromFile(std::wstring(missing.begin(), missing.end()), owner));
    EXPECT_STREQ(owner->mRoot->name(), "keep");

    // A byte-order mark is skipped.
    const std::string marked = Write("bom.xml", "\xEF\xBB\xBF<bom/>");
    std::unique_ptr<XmlDocument> bom = XmlDocument::CreateFromFile(std::wstring(marked.begin(), marked.end()));
    ASSERT_NE(bom, nullptr);
    EXPECT_STREQ(bom->mRoot->name(), "bom");

    // An empty file is no document; an empty text is refused outright.
    const std::string empty = Write("empty.xml", "");
    EXPECT_EQ(XmlDocument::CreateFromFile(std::wstring(empty.begin(), empty.end())), nullptr);
    EXPECT_FALSE(XmlDocument::LoadFromFile(std::wstring(empty.begin(), empty.end()), owner));
    EXPECT_STREQ(owner->mRoot->name(), "keep");
    for (const bool fullMode : {false, true})
    {
        try
        {
            // The constructor itself refuses an empty text in both modes, with a standard
            // exception that XmlErrorText would not catch. The file functions above return null or
            // false for an empty file and let no exception out.
            XmlDocument refused("", fullMode, "empty");
            ADD_FAILURE() << "an empty text made a document";
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "invalid string position");
        }
    }

    const std::string bad = Write("bad.xml", "<a>");
    const std::string msg = XmlErrorText([&] { XmlDocument::CreateFromFile(std::wstring(bad.begin(), bad.end())); });
    // For a document read from disk the message gives the path where text parsed from memory shows
    // "<string>".
    EXPECT_TRUE(XmlStartsWith(msg, "Failed to parse file: " + bad + "\nwith message: \"")) << msg;
}

// ---------------------------------------------------------------------------
// Raw-text helpers
// ---------------------------------------------------------------------------
TEST(XmlRawText, FindAndExtract)
{
    // The offset is that of the name's first character: the attribute b with its spaces takes up
    // the text as far as index 9, a space follows, and k is at 11.
    EXPECT_EQ(FindAttributeInText("<a b = \"1\" k=\"2\"/>", "k"), 11u);
    // an earlier separator form wins even when a later form occurs earlier
    EXPECT_EQ(FindAttributeInText("k = \"1\" k=\"2\"", "k"), 8u);
    EXPECT_EQ(FindAttributeInText("nothing", "k"), std::string::npos);
    EXPECT_EQ(ExtractQuotedAttributeValue("<a font=\"Arial:12\"/>", "font", false), "Arial:12");
    // With true the value is cut at the first colon, so "Arial:12" becomes "Arial". A missing
    // closing quote, as in the next check, yields the rest of the text.
    EXPECT_EQ(ExtractQuotedAttributeValue("<a font=\"Arial:12\"/>", "font", true), "Arial");
    EXPECT_EQ(ExtractQuotedAttributeValue("<a font=\"open", "font", false), "open");
    EXPECT_EQ(ExtractQuotedAttributeValue("", "font", false), "");
    EXPECT_EQ(ExtractQuotedAttributeValue("x", "", false), "");
}

TEST(XmlRawText, StyleName)
{
    auto doc = ParseXmlString("<r><predefined-style title=\"S1\"/><w predefined-style=\"S2\"/><v/></r>", false);
    const XmlNode* first = doc->mRoot->first_node();
    // A predefined-style element gives its title, and another element gives its predefined-style
    // attribute. With neither, or with a null node, the name is empty.
    EXPECT_EQ(GetXmlStyleName(first), "S1");
    EXPECT_EQ(GetXmlStyleName(first->next_sibling()), "S2");
    EXPECT_EQ(GetXmlStyleName(first->next_sibling()->next_sibling()), "");
    EXPECT_EQ(GetXmlStyleName(nullptr), "");
}

TEST_F(TempDir, ReplaceElementInFile)
{
    const std::string original =
        "<rootnode title=\"root\">\n"
        "\t<panel title=\"p1\" w=\"1\">\n"
        "\t\t<knob title=\"k1\" x=\"0\"/>\n"
        "\t</panel>\n"
        "\t<panel title=\"p2\" w=\"5\"/>\n"
        "</rootnode>\n";
    const std::string path = Write("gui.xml", original);

    auto edited = ParseXmlString("<panel title=\"p1\" w=\"2\"><knob title=\"k1\" x=\"9\"/></panel>", false);
    // The result is a half-open range: b is just past the tab, at the "<", and e is one past the
    // eight characters of the closing tag. The title selects the element, so p2 with the same tag
    // name is passed over.
    const auto [b, e] = LocateXmlElementByTitle(original, edited->mRoot, 0);
    EXPECT_EQ(b, original.find("\t<panel") + 1);
    EXPECT_EQ(e, original.find("</panel>") + 8);

    ASSERT_TRUE(ReplaceXmlElementInFile(path, edited->mRoot));
    // The new text is printed as if at depth zero, so the knob has one tab and the closing tag
    // none, though the panel sits one level down. The tab before the panel and the line feed after
    // it come from the old file, and bytes outside the range are unchanged.
    EXPECT_EQ(Read(path),
              "<rootnode title=\"root\">\n"
              "\t<panel title=\"p1\" w=\"2\">\n"
              "\t<knob title=\"k1\" x=\"9\"/>\n"
              "</panel>\n"
              "\t<panel title=\"p2\" w=\"5\"/>\n"
              "</rootnode>\n");

    // An element whose title is not found in the file gives false, and so does a missing file;
    // neither throws.
    auto unknown = ParseXmlString("<panel title=\"zz\"/>", false);
    EXPECT_FALSE(ReplaceXmlElementInFile(path, unknown->mRoot));
    EXPECT_FALSE(ReplaceXmlElementInFile(dir_ + "/missing.xml", edited->mRoot));
}

// A save that cannot be made leaves the file byte for byte as it was, and no
// temporary file beside it.
TEST_F(TempDir, AFailedReplacementLeavesTheFileUnchanged)
{
    const std::string original = "<rootnode>\n\t<panel title=\"p1\" w=\"1\"/>\n</rootnode>\n";
    auto edited = ParseXmlString("<panel title=\"p1\" w=\"2\"/>", false);
    struct Case
    {
        const char* what;
        std::filesystem::perms fileMode;
        const char* fileText;
    };
    const auto rw = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    for (const Case& c : {Case{"a read-only file", std::filesystem::perms::owner_read, nullptr},
                          // A file that is not well-formed around the element stays so.
                          Case{"a malformed file", rw, "<rootnode>\n\t<panel title=\"p1\" w=\"1\"/>\n<open>\n"}})
    {
        // A null fileText stands for the well-formed original, so in that case the file's mode
        // alone is what makes the save fail.
        const std::string text = c.fileText != nullptr ? c.fileText : original;
        const std::string path = Write("refused.xml", text);
        std::filesystem::permissions(path, c.fileMode);
        if (c.fileMode == std::filesystem::perms::owner_read && ::geteuid() == 0)
            continue; // root writes anyway
        EXPECT_FALSE(ReplaceXmlElementInFile(path, edited->mRoot)) << c.what;
        // Both cases write to refused.xml, so write permission has to come back before the next
        // pass can create its text there.
        std::filesystem::permissions(path, rw);
        EXPECT_EQ(Read(path), text) << c.what;
        // The suffix ".saving" is the temporary name beside the target. The success case checks
        // for it as well, since a finished save must not leave it either.
        EXPECT_FALSE(std::filesystem::exists(path + ".saving")) << c.what;
    }
    // A good save keeps the file's permissions.
    const std::string path = Write("kept.xml", original);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_TRUE(ReplaceXmlElementInFile(path, edited->mRoot));
    EXPECT_NE(Read(path).find("w=\"2\""), std::string::npos);
    // Masking with group_read compares that single bit, so the test does not depend on the other
    // permission bits.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::group_read);
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
}
