// The files behind the sample browsers over sample roots in temporary
// folders: listing orders and wildcards, free names of imports, imports that
// leave nothing behind when they fail, deletions confined to the user
// category and never made through a link, the pieces a signal may name, and
// the file of linked folders.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "SampleBrowserTestSupport.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"

namespace SampleBrowserTest {
namespace {

namespace fs = std::filesystem;
namespace files = Korvane::JuceKorvaneLib::SampleBankFiles;
using Strings = std::vector<std::string>;

// Keeps the order of the paths it is given, so comparing its result checks the order of a listing
// as well as its content.
Strings Names(const Strings& paths)
{
    Strings names;
    for (const std::string& p : paths)
        names.push_back(fs::path(p).filename().string());
    return names;
}

TEST(SampleBankFilesTest, ListingOrdersAndWildcards)
{
    // Every test works in its own temporary folder, which goes when root leaves the scope, also
    // after a failed ASSERT.
    TempRoot root;
    const fs::path bank = root.Path() / "Factory" / "Pads";
    // The names mix cases on purpose: in byte order "B" (0x42) comes before "a" (0x61), where an
    // order that ignores case would put "a.wav" first.
    for (const char* name : {"B.wav", "a.wav", "c.WAV", "d.aif", "e.AIFF", "noext", "notes.txt"})
        WriteWav(bank / name);
    fs::create_directories(bank / "sub.wav"); // a folder is never a sample

    struct Case
    {
        const char* wildcard;
        Strings extensions;
        Strings listed;
    };
    // Parsing lowers the case, and matching ignores it: "*.WAV" becomes ".wav" and still finds
    // "c.WAV". The trailing ";" of the last pattern yields an empty extension, which matches
    // "noext" but not "notes.txt".
    const Case cases[] = {
        {"*.wav", {".wav"}, {"B.wav", "a.wav", "c.WAV"}},
        {"*.WAV;*.aif", {".wav", ".aif"}, {"B.wav", "a.wav", "c.WAV", "d.aif"}},
        {"*.aiff;", {".aiff", ""}, {"e.AIFF", "noext"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(files::ParseWildcard(c.wildcard), c.extensions) << c.wildcard;
        const Strings listed = files::ListSamples(bank.string(), files::ParseWildcard(c.wildcard));
        EXPECT_EQ(Names(listed), c.listed) << c.wildcard;
        // A path found at position 0 by rfind with start 0 is a prefix test: the listing answers
        // full paths under the bank, not bare names.
        for (const std::string& path : listed)
            EXPECT_EQ(path.rfind(bank.generic_string(), 0), 0u) << path;
    }
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(files::ListSamples((root.Path() / "missing").string(), {".wav"}).empty());

    // One level of the explorer: folders first, then files, each in byte order.
    const fs::path level = root.Path() / "linked";
    fs::create_directories(level / "b");
    fs::create_directories(level / "A");
    WriteWav(level / "z.wav");
    WriteWav(level / "B.wav");
    // The flag is true for a folder. Byte order alone would put "B.wav" (0x42) before the folder
    // "b" (0x62), so this expectation fails if the two kinds are ever sorted together.
    std::vector<std::pair<std::string, bool>> expected = {{(level / "A").generic_string(), true},
                                                          {(level / "b").generic_string(), true},
                                                          {(level / "B.wav").generic_string(), false},
                                                          {(level / "z.wav").generic_string(), false}};
    EXPECT_EQ(files::ListFolderLevel(level.string(), {".wav"}), expected);

    // Banks are the folders of a category, in byte order.
    fs::create_directories(root.Path() / "Factory" / "Kicks");
    // A file directly in the category must not be taken for a bank. "Pads" is there already from
    // the samples written at the start.
    WriteWav(root.Path() / "Factory" / "loose.wav");
    EXPECT_EQ(files::ListBanks((root.Path() / "Factory").string()), (Strings{"Kicks", "Pads"}));
    // A folder that cannot be listed says why.
    std::error_code error;
    // The listing that succeeds has to be checked first, because the call on a plain file below
    // sets the same error object.
    EXPECT_EQ(files::ListBanks((root.Path() / "Factory").string(), &error), (Strings{"Kicks", "Pads"}));
    EXPECT_FALSE(error);
    EXPECT_TRUE(files::ListBanks((root.Path() / "Factory" / "loose.wav").string(), &error).empty());
    EXPECT_TRUE(error);
}

TEST(SampleBankFilesTest, ImportsTakeTheFreeNames)
{
    TempRoot root;
    // With 40 frames the source differs from the 16-frame files already in the bank, so comparing
    // contents proves that the new file is a copy of the source.
    const fs::path source = WriteWav(root.Path() / "outside" / "a.wav", 40);
    const fs::path bank = root.Path() / "User" / "Mine";
    WriteWav(bank / "a.wav");
    WriteWav(bank / "a(1).wav");

    // "a.wav" and "a(1).wav" are taken, so the number in brackets rises to the first free one, 2.
    // The files already there are not overwritten.
    const files::ImportResult imported = files::ImportFile(source.string(), bank.string());
    ASSERT_TRUE(imported.ok) << imported.reason;
    EXPECT_EQ(imported.destination, (bank / "a(2).wav").generic_string());
    EXPECT_EQ(ReadText(bank / "a(2).wav"), ReadText(source));
    // Entries sorts by bytes, and "(" (0x28) comes before "." (0x2E), which is why "a(1).wav"
    // stands before "a.wav".
    EXPECT_EQ(Entries(bank), (Strings{"a(1).wav", "a(2).wav", "a.wav"})) << "no temporary file stays";

    // A missing bank folder is created.
    const files::ImportResult fresh = files::ImportFile(source.string(), (root.Path() / "User" / "New").string());
    ASSERT_TRUE(fresh.ok) << fresh.reason;
    EXPECT_EQ(Entries(root.Path() / "User" / "New"), Strings{"a.wav"});

    // Folders become banks under their free names; only the accepted files
    // directly inside are copied.
    const fs::path kicks = root.Path() / "outside" / "Kicks";
    WriteWav(kicks / "k1.wav");
    WriteWav(kicks / "K2.WAV");
    WriteText(kicks / "readme.txt", "x");
    WriteWav(kicks / "deeper" / "k3.wav");
    const fs::path user = root.Path() / "User";
    // The same folder goes in twice: the first import creates "Kicks", so the second finds that
    // name taken and has to number the bank, not merge into it.
    const files::BankImport first = files::ImportFolderAsBank(kicks.string(), user.string(), {".wav"});
    const files::BankImport second = files::ImportFolderAsBank(kicks.string(), user.string(), {".wav"});
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.bankName, "Kicks");
    EXPECT_EQ(second.bankName, "Kicks(1)");
    // "K2.WAV" passes the ".wav" filter whatever its case, while "readme.txt" and the file in
    // "deeper" are left out without counting as failures.
    EXPECT_EQ(Entries(user / "Kicks(1)"), (Strings{"K2.WAV", "k1.wav"}));
    EXPECT_TRUE(second.failures.empty());

    // A file given in place of a folder is refused with a reason that starts with the path as it
    // was passed in.
    const files::BankImport notAFolder = files::ImportFolderAsBank(source.string(), user.string(), {".wav"});
    EXPECT_FALSE(notAFolder.ok);
    EXPECT_EQ(notAFolder.reason, source.string() + " is not a valid folder path.");
}

TEST(SampleBankFilesTest, AFailedCopyLeavesNothingBehind)
{
    TempRoot root;
    // 200000 mono frames of 16 bits make 400000 bytes of audio, well past the 65536 bytes allowed
    // below, so the copy is certain to break off part of the way through.
    const fs::path source = WriteWav(root.Path() / "big.wav", 200000);
    const fs::path bank = root.Path() / "User" / "Full";
    fs::create_directories(bank);

    // A disk that fills up half-way through the copy: the file size limit
    // refuses the writes past 64 KiB.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // import can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, since a process without
    // privileges could not raise it again afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const files::ImportResult full = files::ImportFile(source.string(), bank.string());
    // The limit holds for the whole process, so it is lifted before anything is checked or
    // reported. The signal handler goes back after the limit, when no write can raise the signal
    // for it any more.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(full.ok);
    EXPECT_FALSE(full.reason.empty());
    // Entries also lists hidden files, so a temporary file with a leading dot would show up here.
    EXPECT_TRUE(Entries(bank).empty()) << "no partial file, no temporary file";
}

TEST(SampleBankFilesTest, AnImportIntoAReadOnlyBankLeavesNothingBehind)
{
    TempRoot root;
    const fs::path source = WriteWav(root.Path() / "a.wav");
    const fs::path locked = root.Path() / "User" / "Locked";
    fs::create_directories(locked);
    // Read and execute stay so that Entries can still list the folder; without the write bit no
    // entry can be created in it. TempRoot gives the owner all rights again before it removes the
    // tree.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not stop a privileged user such as root. The import would then succeed,
    // and the checks below would fail for no fault of the import.
    if (::access(locked.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into read-only folders";
    const files::ImportResult refused = files::ImportFile(source.string(), locked.string());
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.reason.empty());
    EXPECT_TRUE(Entries(locked).empty());
}

TEST(SampleBankFilesTest, DeletionsStayInsideTheUserCategoryAndNeverFollowLinks)
{
    TempRoot root;
    const fs::path user = root.Path() / "User";
    const fs::path factory = root.Path() / "Factory";
    const fs::path outside = root.Path() / "outside";
    WriteWav(user / "Bank" / "a.wav");
    WriteWav(user / "Bank" / "b.wav");
    WriteWav(user / "Other" / "c.wav");
    WriteWav(factory / "Pads" / "f.wav");
    WriteWav(outside / "precious.wav");
    // Two kinds of link lead to the same outside folder: one as an entry within a bank, the other
    // standing as a bank itself.
    fs::create_directory_symlink(outside, user / "Bank" / "link-to-outside");
    fs::create_directory_symlink(outside, user / "LinkedBank");

    struct Case
    {
        const char* what;
        fs::path path;
        bool deleted;
    };
    // The cases run in order on one tree and depend on it: the file behind "LinkedBank" is tried
    // while the link still exists, and the last case expects false because an earlier one deleted
    // "a.wav". The path with ".." begins with the user folder but resolves to the factory sample,
    // so comparing prefixes of the raw text would not be enough.
    const Case cases[] = {
        {"factory sample", factory / "Pads" / "f.wav", false},
        {"the category itself", user, false},
        {"climbing out with ..", user / "Bank" / ".." / ".." / "Factory" / "Pads" / "f.wav", false},
        {"a file reached through a linked bank", user / "LinkedBank" / "precious.wav", false},
        {"a file outside", outside / "precious.wav", false},
        {"a sample of a user bank", user / "Bank" / "a.wav", true},
        {"a link inside a bank, as a link", user / "Bank" / "link-to-outside", true},
        {"a linked bank, as a link", user / "LinkedBank", true},
        {"a user bank with its samples", user / "Other", true},
        {"what is gone already", user / "Bank" / "a.wav", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files::DeleteInside(c.path.string(), user.string()), c.deleted) << c.what;

    // Both links have been deleted by now, and their target must still hold its file.
    EXPECT_TRUE(fs::exists(outside / "precious.wav"));
    EXPECT_TRUE(fs::exists(factory / "Pads" / "f.wav"));
    // "Other" went together with the sample in it, and "LinkedBank" went as a link. "Bank" stays
    // with the one file that no case named.
    EXPECT_EQ(Entries(user), Strings{"Bank"});
    EXPECT_EQ(Entries(user / "Bank"), Strings{"b.wav"});
}

TEST(SampleBankFilesTest, SignalPiecesMustBePlainNames)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* bank;
        const char* sample;
    };
    // Empty pieces between slashes are dropped, so "/Kicks//Snare.wav/" still counts as two.
    // Exactly two must remain: "Kicks" has one and "a/b/c.wav" has three. A piece that is "." or
    // ".." or contains a backslash refuses the whole text.
    const Case cases[] = {
        {"Kicks/Snare", true, "Kicks", "Snare"},
        {"/Kicks//Snare.wav/", true, "Kicks", "Snare.wav"},
        {"Kicks", false, "", ""},
        {"a/b/c.wav", false, "", ""},
        {"../x.wav", false, "", ""},
        {"Kicks/..", false, "", ""},
        {"./x.wav", false, "", ""},
        {"Kicks/a\\..\\b.wav", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases)
    {
        const auto pieces = files::SplitBankAndSample(c.text);
        ASSERT_EQ(pieces.has_value(), c.accepted) << c.text;
        if (pieces)
        {
            EXPECT_EQ(pieces->first, c.bank);
            EXPECT_EQ(pieces->second, c.sample);
        }
    }
    // The length 3 is passed explicitly, because a string built from the literal alone would end
    // at the zero byte and be the plain name "a".
    EXPECT_FALSE(files::IsPlainName(std::string("a\0b", 3)));
}

TEST(SampleBankFilesTest, PathsAndTheParameterLimit)
{
    // An empty piece adds nothing to the path, so a caller may pass an optional part without
    // testing it first.
    EXPECT_EQ(files::JoinPath({"root", "User", "", "Bank"}),
              (fs::path("root") / "User" / "Bank").string());
    // The two lengths stand on either side of the limit: 256 bytes are the most that fit.
    EXPECT_TRUE(files::FitsSampleParameter(std::string(256, 'p')));
    EXPECT_FALSE(files::FitsSampleParameter(std::string(257, 'p')));
    EXPECT_EQ(files::Stem("/a/Kick 1.wav"), "Kick 1");
    // A trailing slash is skipped here, where filename() of a standard path would answer an empty
    // name.
    EXPECT_EQ(files::LastName("/a/Kicks/"), "Kicks");
}

TEST(LinkedFoldersTest, LinkedOnceInOrderAndUnlinked)
{
    TempRoot root;
    files::LinkedFolders linked(root.Str());
    EXPECT_TRUE(linked.Read().empty());
    // Removing from a list that has no file yet changes nothing and must not create the file
    // either, as the next check shows.
    EXPECT_EQ(linked.Remove("/nowhere"), files::LinkedFolders::Outcome::kUnchanged);
    EXPECT_FALSE(fs::exists(linked.FilePath()));

    // The path that sorts last is added first, so the result of Read further down shows the order
    // of linking, not an alphabetical one.
    EXPECT_EQ(linked.Add("/z/second"), files::LinkedFolders::Outcome::kWritten);
    // Quotes and "&" have to be escaped in an XML attribute. Reading the path back unchanged
    // covers both the writing and the parsing.
    EXPECT_EQ(linked.Add("/a/first \"quoted\" & more"), files::LinkedFolders::Outcome::kWritten);
    EXPECT_EQ(linked.Add("/z/second"), files::LinkedFolders::Outcome::kUnchanged);
    EXPECT_EQ(linked.Read(), (Strings{"/z/second", "/a/first \"quoted\" & more"}));
    const std::string text = ReadText(linked.FilePath());
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos) << text;
    EXPECT_NE(text.find("<rootnode>"), std::string::npos) << text;

    // The text is kept to show that unlinking an unknown folder leaves the file identical, byte
    // for byte.
    const std::string before = ReadText(linked.FilePath());
    EXPECT_EQ(linked.Remove("/not/linked"), files::LinkedFolders::Outcome::kUnchanged);
    EXPECT_EQ(ReadText(linked.FilePath()), before);
    EXPECT_EQ(linked.Remove("/z/second"), files::LinkedFolders::Outcome::kWritten);
    EXPECT_EQ(linked.Read(), Strings{"/a/first \"quoted\" & more"});
    EXPECT_EQ(Entries(root.Path()), Strings{"folder_explorer_path.xml"}) << "no temporary file stays";
}

TEST(LinkedFoldersTest, LinkingAndUnlinkingKeepTheRestOfTheFile)
{
    TempRoot root;
    files::LinkedFolders linked(root.Str());
    // The "owner" attribute and the "view" element are not part of the folder list. They stand for
    // content that an edit has to carry over when the file is written again.
    WriteText(linked.FilePath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rootnode owner=\"me\"><view mode=\"list\"/><folderpath path=\"/a\"/></rootnode>");
    EXPECT_EQ(linked.Add("/b"), files::LinkedFolders::Outcome::kWritten);
    EXPECT_EQ(linked.Remove("/a"), files::LinkedFolders::Outcome::kWritten);
    EXPECT_EQ(linked.Read(), Strings{"/b"});
    const std::string text = ReadText(linked.FilePath());
    // Position 0 is required here, as an XML declaration is only valid at the very start of the
    // file; the other pieces may be anywhere.
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), 0u) << text;
    EXPECT_NE(text.find("<rootnode owner=\"me\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<view mode=\"list\"/>"), std::string::npos) << text;

    // Without its "rootnode" the file is not the list: nothing is written.
    const std::string other = "<settings><folderpath path=\"/a\"/></settings>";
    // This is well-formed XML and even contains "/a", yet under another root element both calls
    // must refuse it and leave the text alone.
    WriteText(linked.FilePath(), other);
    EXPECT_EQ(linked.Add("/b"), files::LinkedFolders::Outcome::kCannotParse);
    EXPECT_EQ(linked.Remove("/a"), files::LinkedFolders::Outcome::kCannotParse);
    EXPECT_EQ(ReadText(linked.FilePath()), other);
}

TEST(LinkedFoldersTest, DamagedOrUnwritableFilesStayAsTheyWere)
{
    TempRoot root;
    files::LinkedFolders linked(root.Str());
    // The text breaks off inside a tag, so it cannot be parsed at all.
    WriteText(linked.FilePath(), "<rootnode><folderpath path=\"/a\"");
    {
        // The inner scope ends the capture, and with it the redirected log output, before the file
        // is examined.
        LogCapture log({"internal"});
        EXPECT_EQ(linked.Add("/b"), files::LinkedFolders::Outcome::kCannotParse);
        EXPECT_EQ(log.Count("Cannot parse folder_explorer_path.xml file. File is corupted."), 1);
    }
    EXPECT_EQ(ReadText(linked.FilePath()), "<rootnode><folderpath path=\"/a\"");

    // A write that cannot finish keeps the linked folders as they were: here
    // the disk fills before the file is printed.
    fs::remove(linked.FilePath());
    // A valid list is needed first, since adding to the damaged file would fail at parsing and
    // never reach the write.
    ASSERT_EQ(linked.Add(std::string(100, 'a')), files::LinkedFolders::Outcome::kWritten);
    const std::string before = ReadText(linked.FilePath());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    // With a soft limit of zero, not even the first byte can be added to a regular file.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    files::LinkedFolders::Outcome outcome;
    {
        // The captured lines are kept in memory, so logging the failure works while the limit is
        // in force.
        LogCapture log({"internal"});
        outcome = linked.Add("/c");
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(log.Count("Cannot write folder_explorer_path.xml file."), 1);
    }
    EXPECT_EQ(outcome, files::LinkedFolders::Outcome::kCannotWrite);
    EXPECT_EQ(ReadText(linked.FilePath()), before);
    EXPECT_EQ(linked.Read(), Strings{std::string(100, 'a')});
    // The failed write must not leave a temporary file beside the list.
    EXPECT_EQ(Entries(root.Path()), Strings{"folder_explorer_path.xml"});
}

} // namespace
} // namespace SampleBrowserTest
