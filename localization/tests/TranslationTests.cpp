/*
 * Checks the path from marked text to translated output, using small dictionaries written to a
 * temporary folder. The fixture points a translator at that folder and loads a language, while a
 * log capture lets tests check the messages behind a fallback. One test calls the field helpers
 * directly, and the last ones cover dictionary loading and the folder search.
 */
#include "localization/RuntimeTextTranslation.h"

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace Korvane;

namespace {

// Installs itself as the log's output for its own lifetime and joins the lines it receives into
// one string. The destructor must put the previous output back, or the log would keep a pointer to
// a destroyed object.
class LogCapture : public CLog::Output {
public:
    LogCapture()
    {
        CLog& log = CLog::GetInstance();
        previous_ = log.GetOutput();
        log.SetOutput(this);
        log.SetLogInRelease(true);
        log.SetCategoryLevel("internal", kLogDebug);
    }
    ~LogCapture() override
    {
        CLog::GetInstance().SetOutput(previous_);
        CLog::GetInstance().SetLogInRelease(false);
    }
    void OnNewLine(const std::string& line) override { text += line; }
    bool Has(const std::string& s) const { return text.find(s) != std::string::npos; }
    std::string text;

private:
    CLog::Output* previous_;
};

// The parts go into the XML unescaped, so callers must avoid characters such as "<" or "&" in
// them.
std::string Unit(const std::string& id, const std::string& source, const std::string& target)
{
    return "<trans-unit id=\"" + id + "\"><source>" + source + "</source><target>" + target + "</target></trans-unit>";
}

// Each test gets a fresh folder, removed afterwards. The translator member is constructed before
// SetUp creates that folder, so its constructor cannot see the test dictionaries; Load redirects
// it later.
class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a writable array, not a pointer
        // to a literal.
        char pattern[] = "/tmp/l10n-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void WriteDictionary(const std::string& language, const std::string& units)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it.
        std::ofstream(dir_ + "/" + language + "-generated.xliff")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff version=\"1.2\"><file source-language=\"en\">"
               "<body>"
            << units << "</body></file></xliff>\n";
    }

    // A translator on the test folder with the given language loaded.
    RuntimeTextTranslation& Load(const std::string& language)
    {
        Dictionary& d = translator_.GetDictionary();
        // The separator belongs to the folder value, because the dictionary file name is joined
        // straight onto it.
        d.mFolder = dir_ + "/";
        EXPECT_TRUE(d.SetLanguage(language));
        return translator_;
    }

    std::string dir_;
    RuntimeTextTranslation translator_;
};

}  // namespace

TEST_F(Translation, PlainTexts)
{
    WriteDictionary("fr", Unit("Hello", "Hello", "Bonjour"));
    RuntimeTextTranslation& t = Load("fr");
    EXPECT_EQ(t.GetDictionary().mLanguage, "fr");
    EXPECT_EQ(t.Translate("Tr{Hello}"), "Bonjour");
    EXPECT_EQ(t.Translate("Tr{Bye}"), "Bye");
    EXPECT_EQ(t.Translate("Hello"), "Hello");
    // Four characters are the shortest marked text; the inner part is empty, has no entry and
    // comes back empty. The next case lacks the final brace, so it is not treated as marked and
    // keeps its prefix.
    EXPECT_EQ(t.Translate("Tr{}"), "");
    EXPECT_EQ(t.Translate("Tr{Hello"), "Tr{Hello");
}

TEST_F(Translation, DynamicFields)
{
    // Units are found by id, which holds the numbered key; the source may stay empty, as in three
    // of these.
    WriteDictionary("fr", Unit("Hi {1}", "Hi {1}", "Salut {1} !") + Unit("Hey {1}", "", "{1} {1}") +
                              Unit("Yo {1}", "", "Salut {2}") + Unit("Swap {1} {2}", "", "{2} puis {1}"));
    RuntimeTextTranslation& t = Load("fr");
    LogCapture log;
    // The inner text "Hi {Bob}" becomes key "Hi {1}" with field "Bob", and the target "Salut {1}
    // !" then takes the value.
    EXPECT_EQ(t.Translate("Tr{Hi {Bob}}"), "Salut Bob !");
    EXPECT_EQ(t.Translate("Tr{Hey {Bob}}"), "Bob Bob");
    EXPECT_EQ(t.Translate("Tr{Swap {a} {b}}"), "b puis a");
    // The capture keeps what it has received, so this absence check must come before the lookup
    // below that logs the message.
    EXPECT_FALSE(log.Has("Missing dynamic field."));
    EXPECT_EQ(t.Translate("Tr{Yo {Bob}}"), "Salut {2}");
    EXPECT_TRUE(log.Has("Missing dynamic field."));
    // untranslated text with fields: the values go back in place
    EXPECT_EQ(t.Translate("Tr{Loading {name} of {n}}"), "Loading name of n");
}

TEST_F(Translation, MalformedFieldsFallBack)
{
    WriteDictionary("fr", Unit("Hi {Bob", "", "wrong"));
    RuntimeTextTranslation& t = Load("fr");
    LogCapture log;
    // looked up as the whole text
    EXPECT_EQ(t.Translate("Tr{Hi {Bob}"), "wrong");
    EXPECT_TRUE(log.Has("DynamicField postfix not found."));
    EXPECT_EQ(t.Translate("Tr{a {b {c}}}"), "a {b {c}}");
    EXPECT_TRUE(log.Has("DynamicField prefix found between a prefix and a postfix."));
}

TEST(DynamicFieldsTool, ExtractAndReplaceTable)
{
    std::vector<std::string_view> fields;
    EXPECT_EQ(DynamicFields::Extract("Loading {name} of {n}", fields), "Loading {1} of {2}");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], "name");
    EXPECT_EQ(fields[1], "n");
    EXPECT_EQ(DynamicFields::Replace("{2}/{1}{1}", fields), "n/namename");
    EXPECT_EQ(DynamicFields::Replace("no fields", fields), "no fields");
    // Zero parses as a number but lies below the first field, so it is printed back unchanged. A
    // placeholder without digits and one too large for 64 bits both end up as the largest 64-bit
    // value.
    EXPECT_EQ(DynamicFields::Replace("{0}", fields), "{0}");
    EXPECT_EQ(DynamicFields::Replace("{x}", fields), "{18446744073709551615}");
    EXPECT_EQ(DynamicFields::Replace("{99999999999999999999999}", fields), "{18446744073709551615}");
    EXPECT_EQ(DynamicFields::Replace("{1", fields), "{1");
    EXPECT_EQ(DynamicFields::Replace("{1{2}}", fields), "{1{2}}");
    std::vector<std::string_view> none;
    EXPECT_EQ(DynamicFields::Extract("plain", none), "plain");
    EXPECT_TRUE(none.empty());
}

TEST_F(Translation, DictionaryFileRules)
{
    // An empty target falls back to the source, and an empty source to the id. The first of two
    // equal ids wins, and the unit without an id adds nothing, which leaves three entries.
    WriteDictionary("de", Unit("Vol", "Volume", "") + Unit("Empty", "", "") + Unit("Dup", "", "first") +
                              Unit("Dup", "", "second") + "<trans-unit><target>no id</target></trans-unit>");
    // Must exist before Load, because the messages checked below are logged while the file is
    // read.
    LogCapture log;
    RuntimeTextTranslation& t = Load("de");
    const auto& entries = t.GetDictionary().mEntries;
    EXPECT_EQ(entries.at("Vol"), "Volume");
    EXPECT_EQ(entries.at("Empty"), "Empty");
    EXPECT_EQ(entries.at("Dup"), "first");
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_TRUE(log.Has("Target translation is empty, using source translation instead."));
    EXPECT_TRUE(log.Has("Source translation is also empty, using key instead."));
    EXPECT_TRUE(log.Has("Inserting Dup in dictionary failed."));
}

// The steps share one dictionary and build on each other: the language set by the one successful
// load is compared again at the end.
TEST_F(Translation, LoadFailures)
{
    Dictionary& d = translator_.GetDictionary();
    d.mFolder = dir_ + "/";
    LogCapture log;
    EXPECT_FALSE(d.SetLanguage("xx"));
    EXPECT_TRUE(log.Has(" Error on opening XML document " + dir_ + "/xx-generated.xliff"));
    EXPECT_TRUE(d.mEntries.empty());

    std::ofstream(dir_ + "/nf-generated.xliff") << "<xliff><other/></xliff>";
    EXPECT_FALSE(d.SetLanguage("nf"));
    EXPECT_TRUE(log.Has("Missing node 'file'"));
    std::ofstream(dir_ + "/nb-generated.xliff") << "<xliff><file/></xliff>";
    EXPECT_FALSE(d.SetLanguage("nb"));
    EXPECT_TRUE(log.Has("Missing node 'body'"));
    std::ofstream(dir_ + "/nu-generated.xliff") << "<xliff><file><body/></file></xliff>";
    // A body without units still counts as a successful load; only the log tells that no key was
    // found.
    EXPECT_TRUE(d.SetLanguage("nu"));
    EXPECT_EQ(d.mLanguage, "nu");
    EXPECT_TRUE(log.Has("No translation key found."));

    std::ofstream(dir_ + "/bad-generated.xliff") << "<xliff><file>";
    // Unclosed XML raises an exception, unlike a missing file or node, which returns false.
    EXPECT_THROW(d.SetLanguage("bad"), CException);

    EXPECT_EQ(d.GetDictionaryFilePath(""), "");
    d.mFolder.clear();
    EXPECT_EQ(d.GetDictionaryFilePath("en"), "");
    EXPECT_FALSE(d.SetLanguage("en"));
    // Neither the exception nor the failed load without a folder has replaced the last language
    // loaded.
    EXPECT_EQ(d.mLanguage, "nu");
}

TEST_F(Translation, FolderFromResourcesPath)
{
    Resources& resources = Resources::GetInstance();
    // The resources object is shared by the whole process, so the folder is restored at the end.
    // The checks here are EXPECT ones, which continue after a failure and so still reach that
    // restore; an ASSERT would return early.
    const std::string saved = resources.GetResourcesFolder();

    LogCapture log;
    resources.SetResourcesFolder(dir_ + "/nowhere/");
    Dictionary d;
    d.FindDictionaryFolderPath();
    EXPECT_TRUE(d.mFolder.empty());
    EXPECT_TRUE(log.Has("Resources path not found."));
    EXPECT_FALSE(d.SetLanguage("en"));

    std::filesystem::create_directories(dir_ + "/resources/gui");
    resources.SetResourcesFolder(dir_ + "/resources/gui/");
    d.FindDictionaryFolderPath();
    // The search leaves off the final separator; the translator's constructor adds it, as the
    // installed case below shows.
    EXPECT_EQ(d.mFolder, dir_ + "/resources\\localization");

    // The installed bundle spells its folder "Resources": the translator
    // built there finds the dictionaries and starts in English.
    std::filesystem::create_directories(dir_ + "/Quirvel V.vst3/Contents/Resources/localization");
    std::ofstream(dir_ + "/Quirvel V.vst3/Contents/Resources/localization/en-generated.xliff")
        << "<xliff><file><body>" << Unit("Hello", "Hello", "Hi there") << "</body></file></xliff>";
    resources.SetResourcesFolder(dir_ + "/Quirvel V.vst3/Contents/Resources/");
    // The constructor does the folder search and loads English itself, so the file and the
    // resources folder must be in place first.
    RuntimeTextTranslation installed;
    EXPECT_EQ(installed.GetDictionary().mFolder, dir_ + "/Quirvel V.vst3/Contents/Resources\\localization\\");
    EXPECT_EQ(installed.GetDictionary().mLanguage, "en");
    EXPECT_EQ(installed.Translate("Tr{Hello}"), "Hi there");

    resources.SetResourcesFolder(saved);
}
