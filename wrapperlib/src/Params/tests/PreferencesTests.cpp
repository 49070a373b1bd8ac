/*
 * Runs Preferences against real files in a fresh temporary folder: values are set, saved as XML
 * and read back through a second object, or loaded from hand-written text, while a captured log is
 * searched for the expected message. A resources folder and an optional user's folder decide which
 * file is read and which is written. Failures are checked by return value, by the entries that
 * remain and by the files left on disk. The last test covers the Base64 coding that carries data
 * entries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "LogCapture.h"
#include "wrapperlib/Params/Preferences.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::LogCapture;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern must be a writable string
        // and not a literal.
        std::string pattern = (fs::temp_directory_path() / "qv_prefs_XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        resources = root / "resources";
        // Save does not create a missing folder under the resources path, so tmp has to exist
        // before a test can save there.
        fs::create_directories(resources / "tmp");
        // The trailing slash matters: SetFilePath drops whatever follows the last separator, so
        // without it "resources" itself would be cut off.
        prefs.SetFilePath(resources.string() + "/");
        file = resources / "tmp" / "plugin.pref.xml";
        CLog::GetInstance().SetCategoryLevel("gui", kLogNotice);
        CLog::GetInstance().SetCategoryLevel("Preferences ", kLogError);
    }
    void TearDown() override
    {
        fs::remove_all(root);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before a following Load opens it.
    void WriteFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    LogCapture log;
    fs::path root, resources, file;
    Preferences prefs;
};

TEST_F(PreferencesTest, FilePathFromFolderPart)
{
    // The part after the last slash or backslash is dropped and "/tmp/plugin.pref.xml" is
    // appended. With no separator the folder part is empty, which leaves a path that starts at the
    // file system root.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/res/", "/a/res/tmp/plugin.pref.xml"},
        {"/a/res/file.xml", "/a/res/tmp/plugin.pref.xml"},
        {"C:\\x\\res\\", "C:\\x\\res/tmp/plugin.pref.xml"},
        {"noseparator", "/tmp/plugin.pref.xml"},
    };
    for (auto [in, out] : cases)
    {
        Preferences p;
        p.SetFilePath(in);
        EXPECT_EQ(p.GetFilePath(), out) << in;
    }
}

TEST_F(PreferencesTest, SaveWritesLayoutAndLoadReadsItBack)
{
    prefs.SetFloat("Volume", 0.5f);
    prefs.SetFloat("Tune", -1.25f);
    // Set in the opposite order to the one expected in the file: sorted by name, "GUI Size" comes
    // before "b size" because 'G' (71) is less than 'b' (98).
    prefs.SetGuiFloat("b size", 2.0f);
    prefs.SetGuiFloat("GUI Size", 1.0f);
    prefs.SetGuiString("skin", "dark & \"bold\"");
    // The length is given because the first byte is zero and would end a plain C string at once.
    // In Base64 the bytes 00 01 FF become "AAH/" and "xyz" becomes "eHl6", the text searched for
    // below.
    const std::string blob("\x00\x01\xFFxyz", 6);
    prefs.SetData("Table", blob.data(), blob.size());
    ASSERT_TRUE(prefs.Save());

    const std::string text = ReadAll(file);
    EXPECT_EQ(text.find("\r"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this requires the
    // declaration to open the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    const std::size_t volume = text.find("<param name=\"Volume\" value=\"0.500000\"/>");
    const std::size_t tune = text.find("<param name=\"Tune\" value=\"-1.250000\"/>");
    const std::size_t guiSize = text.find("<gui name=\"GUI Size\" value=\"1.000000\"/>");
    const std::size_t bSize = text.find("<gui name=\"b size\"");
    const std::size_t skin = text.find("<guiStr name=\"skin\"");
    const std::size_t table = text.find("<param name=\"Table\" data=\"AAH/eHl6\"/>");
    for (std::size_t pos : {volume, tune, guiSize, bSize, skin, table})
        ASSERT_NE(pos, std::string::npos) << text;
    // floats in list order, GUI numbers by name, texts, then data
    EXPECT_LT(volume, tune);
    EXPECT_LT(tune, guiSize);
    EXPECT_LT(guiSize, bSize);
    EXPECT_LT(bSize, skin);
    EXPECT_LT(skin, table);

    Preferences back;
    back.SetFilePath(resources.string() + "/");
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(back.GetFloats().size(), 2u);
    EXPECT_EQ(back.GetFloats()[0], std::make_pair(std::string("Volume"), 0.5f));
    EXPECT_EQ(back.GetFloats()[1].second, -1.25f);
    float f = 0.0f;
    ASSERT_TRUE(back.GetGuiFloat("GUI Size", f));
    EXPECT_EQ(f, 1.0f);
    std::string s;
    ASSERT_TRUE(back.GetGuiString("skin", s));
    EXPECT_EQ(s, "dark & \"bold\"");
    const auto datas = back.GetDatas();
    ASSERT_EQ(datas.size(), 1u);
    EXPECT_EQ(std::string(datas[0].second.begin(), datas[0].second.end()), blob);
    EXPECT_FALSE(back.GetGuiString("absent", s));
    // A failed lookup leaves the output string as the earlier successful one set it.
    EXPECT_EQ(s, "dark & \"bold\"");
}

TEST_F(PreferencesTest, MissingFileEmptiesEverythingWithOneNotice)
{
    prefs.SetFloat("Volume", 0.5f);
    prefs.SetGuiString("k", "v");
    // Loading replaces the whole state even when there is no file, so the two values set above
    // must be gone afterwards.
    EXPECT_FALSE(prefs.Load());
    EXPECT_TRUE(prefs.GetFloats().empty());
    std::string s;
    EXPECT_FALSE(prefs.GetGuiString("k", s));
    EXPECT_EQ(log.Count(" xml pref file not found : "), 1) << log.All();
}

TEST_F(PreferencesTest, FileCasesTable)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool loads;
        std::size_t floats;
        std::size_t datas;
        const char* logged;
    };
    // An element that cannot be used ends the load with false but keeps what was read before it:
    // in the second case "a" stays and "c" is never reached. Bad Base64 is milder: it is logged,
    // the entry is kept and the load succeeds. 1e39 is a valid double but lies above the largest
    // float, about 3.4e38.
    const Case cases[] = {
        {"other root element", "<?xml version=\"1.0\"?><other><param name=\"a\" value=\"1\"/></other>", false, 0, 0,
         " Error on opening preferences XML file : "},
        {"missing name keeps earlier entries",
         "<rootnode><param name=\"a\" value=\"0.25\"/><param value=\"1\"/><param name=\"c\" value=\"1\"/></rootnode>",
         false, 1, 0, "[XML] Error on parse preferences file "},
        {"value that is no number", "<rootnode><param name=\"a\" value=\"loud\"/></rootnode>", false, 0, 0,
         "[XML] Error on parse preferences file "},
        {"value beyond the float range", "<rootnode><gui name=\"a\" value=\"1e39\"/></rootnode>", false, 0, 0,
         "[XML] Error on parse preferences file "},
        {"value that is no finite number", "<rootnode><param name=\"a\" value=\"0 / 0\"/></rootnode>", false, 0, 0,
         "[XML] Error on parse preferences file "},
        {"value written as an expression", "<rootnode><param name=\"a\" value=\"1 / 4\"/></rootnode>", true, 1, 0,
         nullptr},
        {"duplicates kept in file order",
         "<rootnode><param name=\"a\" value=\"1\"/><param name=\"a\" value=\"2\"/><skip name=\"z\"/></rootnode>", true,
         2, 0, nullptr},
        {"bad base64 keeps bytes before it", "<rootnode><param name=\"d\" data=\"AAH/eH*6\"/></rootnode>", true, 0, 1,
         " Error while reading preference (bad data for data pref d)"},
        {"malformed xml", "<rootnode><param name=\"a\"", false, 0, 0, "[XML] Error on parse preferences file "},
    };
    // The same object loads every case, so the counts also show that entries of the previous case
    // are dropped: one float is left after the missing name, none after the next case.
    for (const Case& c : cases)
    {
        WriteFile(c.text);
        // Without this a message from an earlier case would be counted again, as several cases
        // share the same text.
        log.lines.clear();
        EXPECT_EQ(prefs.Load(), c.loads) << c.what;
        EXPECT_EQ(prefs.GetFloats().size(), c.floats) << c.what;
        EXPECT_EQ(prefs.GetDatas().size(), c.datas) << c.what;
        // A null entry only skips the check; it does not demand an empty log.
        if (c.logged != nullptr) {
            EXPECT_EQ(log.Count(c.logged), 1) << c.what << "\n" << log.All();
        }
    }
    WriteFile("<rootnode><param name=\"a\" value=\"1 / 4\"/></rootnode>");
    ASSERT_TRUE(prefs.Load());
    // The expression is evaluated as a whole; reading just the leading number would give 1.
    EXPECT_EQ(prefs.GetFloats()[0].second, 0.25f);
    // After the duplicates case, SetFloat changes only the first entry.
    WriteFile("<rootnode><param name=\"a\" value=\"1\"/><param name=\"a\" value=\"2\"/></rootnode>");
    ASSERT_TRUE(prefs.Load());
    prefs.SetFloat("a", 9.0f);
    EXPECT_EQ(prefs.GetFloats()[0].second, 9.0f);
    EXPECT_EQ(prefs.GetFloats()[1].second, 2.0f);
    // The bad data case decoded the first complete group.
    WriteFile("<rootnode><param name=\"d\" data=\"AAH/eH*6\"/></rootnode>");
    prefs.Load();
    const auto datas = prefs.GetDatas();
    ASSERT_EQ(datas.size(), 1u);
    const auto& bytes = datas[0].second;
    // "AAH/" yields three bytes and "eH*6" breaks at the star. Only a lower bound is set, so bytes
    // decoded from the broken group may follow.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0xFF);
}

TEST_F(PreferencesTest, SaveIntoMissingFolderFailsAndLeavesNoFile)
{
    Preferences p;
    p.SetFilePath((root / "nowhere").string() + "/");
    p.SetFloat("a", 1.0f);
    EXPECT_FALSE(p.Save());
    // Save must not create the folder on its way to failing.
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    EXPECT_EQ(log.Count(" Failed to save preferences on file "), 1);
}

// With a user's folder the user's file is the one written, even where the
// resources folder could take it (an installed bundle is never written); the
// resources folder's file is read only while the user has none.
TEST_F(PreferencesTest, TheUsersFileIsWrittenAndTheResourcesOnlyRead)
{
    const fs::path user = root / "user" / "Quirvel V";
    const fs::path userFile = user / "tmp" / "plugin.pref.xml";
    Preferences installed;
    // With no user's folder set, this object writes into the resources folder and so plays the
    // part of the shipped file.
    installed.SetFilePath(resources.string() + "/");
    installed.SetGuiString("probe", "shipped");
    ASSERT_TRUE(installed.Save());
    const std::string shipped = ReadAll(file);
    prefs.SetUserFolder(user.string() + "/");
    EXPECT_EQ(prefs.GetUserFilePath(), userFile.string());
    EXPECT_TRUE(prefs.UsesUserFile());
    std::string probe;
    // The user's file does not exist yet, so the shipped one is read although UsesUserFile is
    // already true.
    ASSERT_TRUE(prefs.Load());
    EXPECT_TRUE(prefs.GetGuiString("probe", probe));
    EXPECT_EQ(probe, "shipped");
    prefs.SetGuiString("probe", "resources");
    // Creates the user's folder tree, which did not exist until now, and must leave every byte of
    // the shipped file unchanged.
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ReadAll(file), shipped);
    ASSERT_TRUE(fs::exists(userFile));
    Preferences again;
    again.SetFilePath(resources.string() + "/");
    // Given without the trailing slash used above; both forms must lead to the same file.
    again.SetUserFolder(user.string());
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.GetGuiString("probe", probe));
    // Both files exist now, and the shipped one still says "shipped", so this value can only come
    // from the user's file.
    EXPECT_EQ(probe, "resources");
    // Clears the user's side so that the next save has to build the folders again.
    fs::remove_all(root / "user");

    Preferences away;
    away.SetFilePath((root / "nowhere").string() + "/");
    away.SetUserFolder(user.string());
    EXPECT_TRUE(away.UsesUserFile());
    away.SetGuiString("probe", "user");
    ASSERT_TRUE(away.Save());
    // With a user's folder set, the missing resources folder neither stops the save nor gets
    // created.
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    ASSERT_TRUE(fs::exists(userFile));

    Preferences back;
    back.SetFilePath((root / "nowhere").string() + "/");
    back.SetUserFolder(user.string());
    ASSERT_TRUE(back.Load());
    EXPECT_TRUE(back.GetGuiString("probe", probe));
    EXPECT_EQ(probe, "user");
    // Without a user's folder nothing changes: the save into the missing
    // folder fails.
    Preferences bare;
    bare.SetFilePath((root / "nowhere").string() + "/");
    EXPECT_FALSE(bare.UsesUserFile());
    EXPECT_FALSE(bare.Save());
}

TEST_F(PreferencesTest, FailedSaveKeepsThePreviousFile)
{
    prefs.SetFloat("a", 1.0f);
    ASSERT_TRUE(prefs.Save());
    const std::string before = ReadAll(file);
    // A folder stands where the new content would be written: the write fails.
    const fs::path blocker = file.string() + ".tmp" + std::to_string(::getpid());
    // The name must match the temporary name Save uses, the target plus ".tmp" and the process id;
    // otherwise the save would succeed and the test would prove nothing.
    fs::create_directory(blocker);
    prefs.SetFloat("a", 2.0f);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_EQ(log.Count(" Failed to save preferences on file "), 1);
    fs::remove(blocker);
    // The next save goes through and leaves only the file itself.
    EXPECT_TRUE(prefs.Save());
    EXPECT_NE(ReadAll(file), before);
    // Counts the entries of the folder: exactly one means that no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(resources / "tmp"), fs::directory_iterator()), 1);
}

TEST(Base64Test, RoundTripAndInvalidText)
{
    // Lengths 0 to 4 cover each remainder modulo 3 and so each amount of padding. 100 bytes give
    // 136 characters, long enough to expose an encoder that breaks its output into lines.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 100u})
    {
        std::vector<uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint8_t> back;
        const std::string text = Preferences::EncodeBase64(bytes);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        ASSERT_TRUE(Preferences::DecodeBase64(text, back)) << n;
        EXPECT_EQ(back, bytes) << n;
    }
    std::vector<uint8_t> out;
    // '!' is not in the Base64 alphabet, so the text must be refused.
    EXPECT_FALSE(Preferences::DecodeBase64("AB!D", out));
}

} // namespace
} // namespace Korvane::WrapperLib
