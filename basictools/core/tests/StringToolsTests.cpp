/*
 * Runs the path, string, number, version, folder, registry and UTF-8 helpers against fixed inputs
 * and expected results, and checks the text that an exception builds. Many tests hold their cases
 * in a local table and loop over it, so a new case is usually one more row. The version tests
 * share a fixture that destroys the global logger before and after each test, because parsing and
 * comparing can write lines to it. The folder and registry tests replace their surroundings with
 * an environment variable or a simulated registry, installed for the length of a scope.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "TestHelpers.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "platform/Registry.h"

using namespace Korvane;

TEST(CExceptionTest, WhatCarriesMessageFileAndLine)
{
    // The expected text is the message followed by the file and line in brackets. Nothing is left
    // out when a part is empty or the line is zero or negative: an empty message and file still
    // give the brackets and the colon.
    struct Case { std::string msg; const char* file; int line; std::string expected; };
    const Case cases[] = {
        {"Bad value", "reader", 12, "Bad value(reader:12)"},
        {"", "f.cpp", -3, "(f.cpp:-3)"},
        {"x", "", 0, "x(:0)"},
    };
    for (const auto& c : cases)
    {
        CException e(c.msg, c.file, c.line);
        EXPECT_EQ(e.what(), c.expected);
        // Exceptions may be copied while they are thrown and caught, so the copy must carry the
        // same text.
        CException copy = e;
        EXPECT_EQ(std::string(copy.what()), c.expected);
    }
    try
    {
        KORVANE_THROW("boom");
    }
    catch (const std::exception& e)
    {
        // The folder in front of the file name and the line number change with the build and with
        // edits, so the pattern fixes only the end of the path and the shape of the rest.
        EXPECT_TRUE(std::regex_match(e.what(), std::regex(R"(boom\(.*StringToolsTests\.cpp:\d+\))")));
    }
}

TEST(PathHelpersTest, Table)
{
    struct Case { const char* in; const char* dir; const char* file; const char* noExt; const char* ext; };
    // The helpers treat slashes differently. GetDirectory accepts both kinds and answers with
    // backslashes, while GetFileName cuts at backslashes only, so "C:/a/b/log.conf" comes back
    // whole. Trailing separators are dropped before the last part is cut off: "C:\a\b\" has the
    // directory "C:\a" and an empty file name. Without an extension GetExtension returns the whole
    // text, not an empty one, and a dot in a folder name, as in "C:\dir.d\file", does not count as
    // one.
    const Case cases[] = {
        {"C:/a/b/log.conf", "C:\\a\\b", "C:/a/b/log.conf", "C:/a/b/log", ".conf"},
        {"C:\\a\\b\\", "C:\\a", "", "C:\\a\\b\\", "C:\\a\\b\\"},
        {"C:\\a", "C:", "a", "C:\\a", "C:\\a"},
        {"C:\\", "", "", "C:\\", "C:\\"},
        {"name", "", "name", "name", "name"},
        {"C:\\data\\", "C:", "", "C:\\data\\", "C:\\data\\"},
        {"C:\\data\\x.txt", "C:\\data", "x.txt", "C:\\data\\x", ".txt"},
        {"x.txt", "", "x.txt", "x", ".txt"},
        {"/", "", "/", "/", "/"},
        {"", "", "", "", ""},
        {"C:\\dir.d\\file", "C:\\dir.d", "file", "C:\\dir.d\\file", "C:\\dir.d\\file"},
        {"x.tar.gz", "", "x.tar.gz", "x.tar", ".gz"},
        {"file.", "", "file.", "file", "."},
        {"C:\\a\\b.txt", "C:\\a", "b.txt", "C:\\a\\b", ".txt"},
        {"///\\\\", "", "", "///\\\\", "///\\\\"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(GetDirectory(c.in), c.dir);
        EXPECT_EQ(GetFileName(c.in), c.file);
        EXPECT_EQ(RemoveExtension(c.in), c.noExt);
        EXPECT_EQ(GetExtension(c.in), c.ext);
    }
}

TEST(PathHelpersTest, GetDirectoryClimbsOneFolderEachTime)
{
    std::string p = "C:/a/b/c/file.txt";
    // Each result is fed back in. The first step also turns the slashes round, and after "C:"
    // comes the empty text, so code that climbs folder by folder has an end to test for.
    const char* expected[] = {"C:\\a\\b\\c", "C:\\a\\b", "C:\\a", "C:", ""};
    for (const char* e : expected)
    {
        p = GetDirectory(p);
        EXPECT_EQ(p, e);
    }
}

TEST(PathHelpersTest, UpperCaseDriveLetter)
{
    // The letter is raised only when a colon and then a slash of either kind follow it, so "c:"
    // and "c:x" stay as they are. The slash itself is not changed.
    const std::pair<std::string, std::string> cases[] = {
        {"c:\\x", "C:\\x"}, {"d:/y", "D:/y"}, {"c:", "c:"}, {"c:x", "c:x"},
        {"\\\\server\\s", "\\\\server\\s"}, {"/usr/lib", "/usr/lib"}, {"", ""},
    };
    // The pair is bound by value because the function edits its argument in place and the table is
    // const.
    for (auto [in, out] : cases)
    {
        UpperCaseDriveLetter(in);
        EXPECT_EQ(in, out);
    }
}

TEST(StringHelpersTest, ReplaceAll)
{
    std::string t = "aaa";
    // The inserted text must not be searched again: three letters become exactly six, whereas a
    // rescan would find a new "a" after every replacement and never finish.
    EXPECT_TRUE(ReplaceAllInPlace(t, "a", "aa"));
    EXPECT_EQ(t, "aaaaaa");
    std::string u = "abc";
    EXPECT_FALSE(ReplaceAllInPlace(u, "x", "y"));
    EXPECT_EQ(u, "abc");
    EXPECT_EQ(ReplaceAll("a-b-c", "-", "::"), "a::b::c");
    EXPECT_EQ(ReplaceAll("abab", "ab", "b"), "bb");
}

TEST(StringHelpersTest, SplitTable)
{
    struct Case { const char* text; const char* delim; bool keep; std::vector<std::string> out; };
    // Without keep, every character of the delimiter text separates and empty parts vanish, so
    // "a,;b;,c" gives three parts. With keep, the delimiter counts as one whole string, so the
    // single colon in "b:c" survives. Empty parts are then kept in the middle and at the end, but
    // one leading delimiter adds none: ",a" gives just "a". Empty text gives no part without keep
    // and one empty part with it.
    const Case cases[] = {
        {"  a  bb c ", " ", false, {"a", "bb", "c"}},
        {"a,;b;,c", ",;", false, {"a", "b", "c"}},
        {"", ",", false, {}},
        {"a,,b", ",", true, {"a", "", "b"}},
        {",a", ",", true, {"a"}},
        {"a,", ",", true, {"a", ""}},
        {"", ",", true, {""}},
        {"a::b:c::", "::", true, {"a", "b:c", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> out;
        SplitString(c.text, out, c.delim, c.keep);
        EXPECT_EQ(out, c.out);
        std::vector<std::string> tok;
        // Tokenize has to agree with SplitString on each row.
        Tokenize(c.text, tok, c.delim, c.keep);
        EXPECT_EQ(tok, c.out);
    }
    std::vector<std::string_view> views;
    SplitToViews("1..2.3.", views, ".");
    // Stops the test on a wrong count, since the indexing below would otherwise run past the end.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0], "1");
    EXPECT_EQ(views[2], "3");
}

TEST(StringHelpersTest, FormatNamedArgsAndRandomHex)
{
    NamedValues v{{"$width", 2.5}, {"$h", 1.0 / 3.0}};
    // Values print with up to six significant digits and no trailing zeros, so 1.0 / 3.0 becomes
    // 0.333333 and 2.5 stays 2.5. Names in the third argument are left unreplaced, as the next
    // check shows.
    EXPECT_EQ(FormatNamedArgs("$width*$h+$width", v, {}), "2.5*0.333333+2.5");
    EXPECT_EQ(FormatNamedArgs("$width*$h", v, {"$h"}), "2.5*$h");
    EXPECT_EQ(FormatNamedArgs("none", v, {}), "none");

    // Each percent sign becomes one random lower-case hex digit, so only the shape can be checked.
    // Other characters pass through.
    std::string hex = FillRandomHex("%%-%%");
    EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9a-f]{2}-[0-9a-f]{2}"))) << hex;
    EXPECT_EQ(FillRandomHex("abc"), "abc");
}

TEST(NumberHelpersTest, IsNumberAndHex)
{
    // The whole text has to be the number: a space on either side or a trailing letter makes it
    // fail.
    const std::pair<const char*, bool> numbers[] = {
        {"12", true}, {"-3.5", true}, {"1e3", true}, {"", false}, {" 12", false}, {"12 ", false}, {"12a", false}, {"abc", false},
    };
    for (auto [t, e] : numbers)
        EXPECT_EQ(IsNumber(t), e) << t;
    EXPECT_EQ(HexToBytes("4142"), "AB");
    // An odd number of digits gives an empty result, not a partial one.
    EXPECT_EQ(HexToBytes("414"), "");
    EXPECT_EQ(HexToBytes(""), "");
    // A pair that is not hex becomes a zero byte and decoding goes on. The explicit length 2 is
    // needed because a plain literal would end at that zero.
    EXPECT_EQ(HexToBytes("zz41"), std::string("\0A", 2));
    EXPECT_EQ(HexToBytes("ff"), "\xff");
}

class VersionTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::Destroy(); }
    void TearDown() override
    {
        // The collector is a local of the test body and no longer exists here, so the logger must
        // let go of it before anything else happens.
        CLog::GetInstance().SetOutput(nullptr);
        CLog::Destroy();
    }
};

TEST_F(VersionTest, ParseTable)
{
    struct Case { const char* text; int ma, mi, pa; };
    // A part that is not a number counts as 0 and keeps its place, so "2.x.3" is 2, 0, 3. Empty
    // parts are skipped instead, so "..5" has 5 as its major number. Numbers after the third are
    // ignored.
    const Case cases[] = {
        {"1.2.3", 1, 2, 3}, {"1.2", 1, 2, 0}, {"2.x.3", 2, 0, 3}, {"", 0, 0, 0},
        {"1.2.3.4", 1, 2, 3}, {" 7.-1.+2", 7, -1, 2}, {"..5", 5, 0, 0},
    };
    for (const auto& c : cases)
    {
        Version v = ParseVersion(c.text);
        EXPECT_EQ(v.major, c.ma) << c.text;
        EXPECT_EQ(v.minor, c.mi) << c.text;
        EXPECT_EQ(v.patch, c.pa) << c.text;
    }
}

TEST_F(VersionTest, MoreThanThreeNumbersWritesNoticeWhenEnabled)
{
    bt_test::SinkCollector sink;
    CLog& log = CLog::GetInstance();
    log.SetOutput(&sink);
    ParseVersion("1.2.3.4");
    EXPECT_EQ(sink.lines, 0); // logging off
    log.SetLogInRelease(true);
    {
        // The checks read the sink, not this capture, which just keeps std::cout quiet.
        bt_test::CoutCapture cap;
        log.SetCategoryLevel("common", kLogNotice);
        ParseVersion("1.2.3.4");
        ParseVersion("");
    }
    EXPECT_NE(sink.text.find("Version provided with more than 3 numbers. Be careful, comparison is only performed on "
                             "the 3 first numbers"),
              std::string::npos);
    EXPECT_NE(sink.text.find("| Empty version\n"), std::string::npos);
}

TEST_F(VersionTest, Compare)
{
    EXPECT_TRUE(IsVersionLowerOrEqual(Version{1, 2, 3}, "1.2.3"));
    // Parts compare as numbers from the left: 10 is above 9, though "10" sorts before "9" as text.
    EXPECT_FALSE(IsVersionLowerOrEqual(Version{1, 10, 0}, "1.9.9"));
    EXPECT_TRUE(IsVersionLowerOrEqual(Version{1, 9, 9}, Version{1, 10, 0}));
    EXPECT_FALSE(IsVersionLowerOrEqual(Version{2, 0, 0}, Version{1, 99, 99}));
    EXPECT_TRUE(IsVersionLowerOrEqual(Version{}, Version{}));
}

TEST_F(VersionTest, NaturalLessTable)
{
    struct Case { const char* a; const char* b; bool less; };
    // Runs of digits compare by value and letters without case, so "a15" comes before "a109" and
    // "abc" equals "ABC". When the values are equal, leading zeros decide: "007" comes before "7"
    // and not the other way round.
    const Case cases[] = {
        {"file9", "File12", true}, {"File12", "file9", false}, {"a15", "a109", true}, {"a1", "a10", true},
        {"B", "c", true}, {"c", "B", false}, {"", "x", true}, {"", "", false}, {"x", "", false},
        {"abc", "ABC", false}, {"ab", "abc", true}, {"007", "7", true}, {"7", "007", false},
        {"x99999999999999999999", "x1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST_F(VersionTest, NaturalLessOutOfRangeIsLogged)
{
    bt_test::SinkCollector sink;
    CLog& log = CLog::GetInstance();
    log.SetOutput(&sink);
    log.SetLogInRelease(true);
    bt_test::CoutCapture cap;
    // Twenty nines exceed the largest signed 64-bit value, which has 19 digits. The comparison
    // still returns an answer and reports the overflow as an error, which passes without a
    // category level being set.
    EXPECT_FALSE(NaturalLess("x99999999999999999999", "x1"));
    EXPECT_NE(sink.text.find("| common      | error   | Conversion from string to Long Long Int reached out of range."),
              std::string::npos)
        << sink.text;
}

TEST(KnownFolderTest, ProgramDataOverrideAndRegistryDefault)
{
    bt_test::ScopedEnv pd("KORVANE_PROGRAMDATA", "/tmp/pd-root/");
    std::string out;
    ASSERT_TRUE(GetKnownFolderPath(KnownFolderId::ProgramData, out));
    // The trailing slash of the variable's value is removed.
    EXPECT_EQ(out, "/tmp/pd-root");
    std::wstring wide;
    ASSERT_TRUE(GetKnownFolderPathW(KnownFolderId::ProgramData, wide));
    EXPECT_EQ(wide, L"/tmp/pd-root");
    EXPECT_EQ(GetClassesRootDefaultValue("CLSID\\{x}\\InprocServer32", "fallback"), "fallback");
}

// The narrow path must fit a buffer of 260 bytes with its terminator; a
// longer one fails with the conversion's line and leaves the out text.
TEST(KnownFolderTest, ANarrowPathLongerThanItsBufferFails)
{
    struct Case { std::size_t length; bool ok; };
    for (const Case c : {Case{259, true}, Case{260, false}})
    {
        // The slash counts towards the length, so the root has exactly c.length bytes: 259 and the
        // terminator fill the 260, and one more byte is too many.
        const std::string root = "/" + std::string(c.length - 1, 'p');
        bt_test::ScopedEnv pd("KORVANE_PROGRAMDATA", root.c_str());
        std::string out = "unchanged";
        testing::internal::CaptureStdout();
        EXPECT_EQ(GetKnownFolderPath(KnownFolderId::ProgramData, out), c.ok) << c.length;
        // Capturing ends before the checks, so that their failure messages reach the console.
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.ok ? root : "unchanged") << c.length;
        EXPECT_EQ(printed.find("GetLastError after WideCharToMultiByte returned ") == 0, !c.ok) << printed;
        std::wstring wide;
        EXPECT_TRUE(GetKnownFolderPathW(KnownFolderId::ProgramData, wide)) << c.length;  // no limit
    }
}

// A registered component's key gives its default value (simulated: this
// system has no registry); a key that is not there gives the default text.
TEST(RegistryTest, ClassesRootDefaultValueOrTheDefaultText)
{
    Platform::SimulatedRegistry registry;
    registry.classesRootDefaults["CLSID\\{1234}\\InprocServer32"] = "C:\\Windows\\System32\\unitapi.dll";
    registry.classesRootDefaults["CLSID\\{empty}\\InprocServer32"] = "";
    Platform::SetSimulatedRegistry(&registry);
    // Declared after the registry and so destroyed before it, which clears the global pointer
    // while the object it points to still exists.
    struct Uninstall
    {
        ~Uninstall() { Platform::SetSimulatedRegistry(nullptr); }
    } uninstall;

    EXPECT_EQ(GetClassesRootDefaultValue("CLSID\\{1234}\\InprocServer32", "fallback"),
              "C:\\Windows\\System32\\unitapi.dll");
    // A key whose default value is empty counts as found; the fallback is for absent keys.
    EXPECT_EQ(GetClassesRootDefaultValue("CLSID\\{empty}\\InprocServer32", "fallback"), "");
    EXPECT_EQ(GetClassesRootDefaultValue("CLSID\\{5678}\\InprocServer32", "fallback"), "fallback");
}

// UTF-8 and wide texts convert both ways; malformed UTF-8 (a cut sequence,
// a stray continuation byte, an over-long form, a surrogate) is refused.
TEST(StringToolsTest, Utf8AndWideTextsConvertBothWays)
{
    // The samples cover the empty text and UTF-8 sequences of one, two, three and four bytes.
    for (const std::string& text : {std::string(), std::string("plain"), std::string("caf\xc3\xa9"),
                                   std::string("\xe2\x82\xac 5"), std::string("\xf0\x9f\x8e\xb9 keys")})
        EXPECT_EQ(Korvane::WideToUtf8(Korvane::Utf8ToWide(text)), text);
    EXPECT_EQ(Korvane::Utf8ToWide("caf\xc3\xa9"), std::wstring(L"caf\u00e9"));
    // One element, because wchar_t holds a full code point here; with 16-bit units it would take
    // two.
    EXPECT_EQ(Korvane::Utf8ToWide("\xf0\x9f\x8e\xb9").size(), 1u);
    for (const char* bad : {"\xc3", "\x80", "\xc0\xaf", "\xed\xa0\x80", "a\xe2\x82"})
        EXPECT_THROW(Korvane::Utf8ToWide(bad), std::range_error) << bad;
}
