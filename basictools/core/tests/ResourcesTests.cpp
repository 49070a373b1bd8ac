/*
 * Checks where resources, libraries and samples are looked for: in install and program-data
 * folders, in a fixed order, and not in the working folder. The fixture points program data at a
 * temporary folder before the Resources singleton is made, and the tests write small files there
 * to steer each lookup. Results are read from the folder returned and from the log lines gathered
 * in the sink. The two table tests at the end need neither files nor the fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestHelpers.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "platform/SharedLibraryLoader.h"

using bt_test::CoutCapture;
using bt_test::ScopedEnv;
using bt_test::SinkCollector;
using Korvane::Resources;

class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops an object left by an earlier test, so that the next GetInstance reads the folder
        // and variables of this one.
        Resources::Destroy();
        CLog::Destroy();
        CLog::GetInstance().SetOutput(&sink);
        CLog::GetInstance().SetLogInRelease(true);
        CLog::GetInstance().SetDebugAllFlag(true);
    }
    void TearDown() override
    {
        // The sink is a member and goes after this method, so the log has to release it here.
        CLog::GetInstance().SetOutput(nullptr);
        CLog::Destroy();
        Resources::Destroy();
    }
    // Must stay before the environment variable, whose value is built from this folder.
    bt_test::TempDir dir;
    ScopedEnv pd{"KORVANE_PROGRAMDATA", (dir.str() + "/pd/").c_str()};
    CoutCapture cap;
    SinkCollector sink;
};

TEST_F(ResourcesTest, ConstructionAndSearchList)
{
    Resources& r = Resources::GetInstance();
    // The variable ends in '/', but the stored path does not.
    EXPECT_EQ(r.GetProgramDataPath(), dir.str() + "/pd");
    EXPECT_EQ(r.GetProductName(), "basictools_tests");
    EXPECT_NE(sink.text.find("[CONF] ProgramData Path : " + dir.str() + "/pd\n"), std::string::npos);
    EXPECT_NE(sink.text.find("[CONF] productname:basictools_tests"), std::string::npos);

    // The folder of the running module, its parent and its grandparent: the search list is built
    // from these three and the program-data folder of the product.
    const std::string m = Korvane::GetDirectory(Korvane::GetDyLibFullPath());
    const std::string p = Korvane::GetDirectory(m);
    const std::string g = Korvane::GetDirectory(p);
    const std::string prod = dir.str() + "/pd\\Korvane\\basictools_tests\\";
    // The order is the order of search. Both spellings of the resources folder are listed because
    // they are different folders on a case-sensitive file system.
    const std::vector<std::string> expected = {
        m + "\\", m + "\\resources\\", p + "\\resources\\", p + "\\Resources\\", p + "\\", g + "\\data\\resources\\", prod, prod + "resources\\",
    };
    EXPECT_EQ(r.GetSearchList(), expected);
    for (const auto& e : expected)
        EXPECT_FALSE(e.empty()); // the working folder is never an entry
    EXPECT_NE(sink.text.find("[CONF] Get Current Binary Folder absolute path:" + m + "\\"), std::string::npos);
    EXPECT_NE(sink.text.find("[CONF] Get Program Data Product Absolute path:" + prod), std::string::npos);
}

TEST_F(ResourcesTest, FindFileOrderAndReports)
{
    const std::string a = dir.str() + "\\a\\";
    const std::string b = dir.str() + "\\b\\";
    dir.Write("a/both.txt", "a");
    dir.Write("b/both.txt", "b");
    dir.Write("b/only_b.txt", "b");
    // A marker that shows whether the lookup wrote to it: a relative name that is not found leaves
    // the text as it was.
    std::string out = "unchanged";
    struct Case { std::string name; std::string first; bool found; std::string folder; };
    // The first folder goes before the list, and the result is the folder, not the full path of
    // the file.
    const Case cases[] = {
        {"both.txt", a, true, a},
        {"both.txt", "", true, a},
        {"only_b.txt", a, true, b},
        {"/only_b.txt", a, true, b}, // leading '/' is tried in every folder
        {"missing.txt", a, false, "unchanged"},
    };
    for (const auto& c : cases)
    {
        out = "unchanged";
        EXPECT_EQ(Resources::FindFile(c.name, out, false, c.first, {a, b}), c.found) << c.name;
        EXPECT_EQ(out, c.folder) << c.name;
    }
    sink.text.clear();
    Resources::FindFile("missing.txt", out, false, a, {a, b});
    // Folder a is both the first folder and a list entry, but it is reported only once.
    EXPECT_NE(sink.text.find("| info    | [CONF] File not found on " + a + "missing.txt\n" + b + "missing.txt\n"),
              std::string::npos)
        << sink.text;
    sink.text.clear();
    // The third argument raises the report of a missing file from info to warning.
    Resources::FindFile("missing.txt", out, true, a, {a, b});
    EXPECT_NE(sink.text.find("| warning | [CONF] File not found on "), std::string::npos);
    sink.text.clear();
    // Found in the first folder although the list does not contain it.
    Resources::FindFile("both.txt", out, false, a, {b});
    EXPECT_NE(sink.text.find("[CONF] File found on " + a + "both.txt"), std::string::npos);
}

TEST_F(ResourcesTest, AbsoluteNamesAreNotSearched)
{
    const std::string a = dir.str() + "\\a\\";
    dir.Write("a/x.txt", "x");
    std::string out = "set";
    EXPECT_FALSE(Resources::FindFile("C:\\x.txt", out, true, a, {a}));
    // An absolute name already holds its folder, so the result is emptied whether the file exists
    // or not.
    EXPECT_EQ(out, "");
    EXPECT_NE(sink.text.find("| warning | [CONF] File not found: C:\\x.txt"), std::string::npos);
    out = "set";
    std::string abs = Korvane::ReplaceAll(dir.str(), "/", "\\") + "\\a\\x.txt";
    EXPECT_TRUE(Resources::FindFile(abs, out, false, a, {}));
    EXPECT_EQ(out, "");
}

TEST_F(ResourcesTest, WorkingFolderAndClimbingNamesAreNotSearched)
{
    // One file waits in the working folder and one just above the install folder: a lookup that
    // reached either place would find something.
    dir.Write("cwd/planted.xml", "x");
    dir.Write("secret.xml", "x");
    dir.Write("inst/sub/inner.xml", "x");
    bt_test::ScopedCwd cwd(dir.path / "cwd");
    const std::string inst = dir.str() + "\\inst\\";
    std::string out;
    // Empty folders have to be skipped: joined with the name they would give a path relative to
    // the working folder.
    EXPECT_FALSE(Resources::FindFile("planted.xml", out, false, "", {"", inst}));
    EXPECT_FALSE(Resources::FindFile("..\\secret.xml", out, false, inst, {inst}));
    // Goes down one level and up two, which ends above the folder. The next name also contains
    // "..", but stays inside and is accepted.
    EXPECT_FALSE(Resources::FindFile("sub/../../secret.xml", out, false, inst, {inst}));
    EXPECT_TRUE(Resources::FindFile("sub\\..\\sub\\inner.xml", out, false, inst, {inst}));
    // the object's own lookup before any resources folder is set
    EXPECT_FALSE(Resources::GetInstance().FindFile("planted.xml", out, false)) << out;
}

TEST_F(ResourcesTest, AddAndSetResourcesFolder)
{
    Resources& r = Resources::GetInstance();
    sink.text.clear();
    EXPECT_EQ(r.GetResourcesFolder(), "");
    EXPECT_NE(sink.text.find("| error   | Resources Folder not yet defined"), std::string::npos);

    const size_t n = r.GetSearchList().size();
    // A backslash is added unless the path ends in one already; a '/' at the end does not count,
    // hence "/x/gui/\". New paths go to the front of the list, and this first one also becomes the
    // resources folder.
    r.AddNewResourcesPath("/x/gui/");
    EXPECT_EQ(r.GetResourcesFolder(), "/x/gui/\\");
    r.AddNewResourcesPath("/y\\");
    auto list = r.GetSearchList();
    EXPECT_EQ(list.size(), n + 2);
    EXPECT_EQ(list[0], "/y\\");
    // A path already in the list moves to the front instead of being added twice, so the size
    // stays at n + 2.
    r.AddNewResourcesPath("/x/gui/\\");
    list = r.GetSearchList();
    EXPECT_EQ(list.size(), n + 2);
    EXPECT_EQ(list[0], "/x/gui/\\");
    EXPECT_EQ(list[1], "/y\\");
    r.AddNewResourcesPath("");
    EXPECT_EQ(r.GetSearchList().size(), n + 2);

    // Sets only the resources folder and leaves the search list alone. An empty path unsets it and
    // gets no backslash.
    r.SetResourcesFolder("C:/res/");
    EXPECT_EQ(r.GetResourcesFolder(), "C:/res/\\");
    r.SetResourcesFolder("");
    EXPECT_EQ(r.GetResourcesFolder(), "");
    EXPECT_EQ(r.GetSearchList().size(), n + 2);
}

TEST_F(ResourcesTest, SharedAndLibraryFolders)
{
    Resources& r = Resources::GetInstance();
    // Both folders are unknown until a library has been found, so these calls throw here and
    // succeed further down, after FindLibraryFolder has returned.
    EXPECT_THROW(r.GetSharedFolder(), std::runtime_error);
    EXPECT_THROW(r.GetPacksImagesFolder(), std::runtime_error);
    try
    {
        r.FindLibraryFolder("sqlite");
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "ERROR : unable to find sqlite folder");
    }
    // a library planted in the working folder is not picked up
    const std::string file = Korvane::Platform::LibraryFileName("sqlite");
    // Planted under the platform's own file name and under the .dll name, so that neither can be
    // picked up.
    dir.Write("cwd/" + file, "x");
    dir.Write("cwd/sqlite.dll", "x");
    {
        bt_test::ScopedCwd cwd(dir.path / "cwd");
        EXPECT_THROW(r.FindLibraryFolder("sqlite"), std::runtime_error);
    }
    dir.Write("pd/Korvane/Shared/x64/" + Korvane::Platform::LibraryFileName("libsndfile-2"), "x");
    const std::string folder = r.FindLibraryFolder("libsndfile-2");
    // The folder is returned without a separator at its end; FindLibraryPath adds one and the file
    // name.
    EXPECT_EQ(Korvane::GetFileName(folder), "x64");
    EXPECT_EQ(folder.back(), '4');
    EXPECT_EQ(r.FindLibraryPath("libsndfile-2"), folder + "/libsndfile.so.1");
    EXPECT_EQ(r.GetSharedFolder(), dir.str() + "/pd\\Korvane\\Shared\\");
    EXPECT_EQ(r.GetPacksImagesFolder(), dir.str() + "/pd\\Korvane\\Shared\\/images/hx8_images/packs");

    // beside the resources folder comes first
    dir.Write("data/Shared/x64/" + Korvane::Platform::LibraryFileName("libsndfile-2"), "x");
    // Makes the resources folder exist, as the library is reached from there through "..".
    dir.Write("data/resources/keep", "x");
    r.SetResourcesFolder(dir.str() + "/data/resources");
    // The expected text keeps the ".." because the returned path is not shortened.
    EXPECT_EQ(r.FindLibraryFolder("libsndfile-2"),
              Korvane::GetDirectory(dir.str() + "/data/resources\\../Shared/x64/libsndfile.so.1"));

    EXPECT_FALSE(r.FindSamplesFolder("Factory").has_value());
    dir.Write("pd/Korvane/Samples/Factory/a.wav", "x");
    ASSERT_TRUE(r.FindSamplesFolder("Factory").has_value());
    EXPECT_EQ(*r.FindSamplesFolder("Factory"), dir.str() + "/pd/Korvane/Samples/Factory");
    // The "sample" folder beside the resources comes before the program-data one.
    dir.Write("data/sample/Factory/b.wav", "x");
    EXPECT_EQ(r.FindSamplesFolder("Factory"), dir.str() + "/data/sample/Factory");
    EXPECT_FALSE(r.FindSamplesFolder("Other").has_value());
}

// A library lookup reads the resources folder twice, so an unset one is
// reported twice; a set one not at all.
TEST_F(ResourcesTest, LibraryLookupReadsTheResourcesFolderTwice)
{
    Resources& r = Resources::GetInstance();
    const auto unsetLines = [this] {
        const std::string line = "Resources Folder not yet defined";
        int n = 0;
        for (std::size_t at = sink.text.find(line); at != std::string::npos; at = sink.text.find(line, at + 1))
            ++n;
        return n;
    };
    sink.text.clear();
    EXPECT_THROW(r.FindLibraryFolder("sqlite"), std::runtime_error);
    EXPECT_EQ(unsetLines(), 2);

    // The folder is never created: being set is enough to stop the reports, while the lookup still
    // fails.
    r.SetResourcesFolder(dir.str() + "/res");
    sink.text.clear();
    EXPECT_THROW(r.FindLibraryFolder("sqlite"), std::runtime_error);
    EXPECT_EQ(unsetLines(), 0);
    r.SetResourcesFolder("");
}

// The library files tried, in order: only install folders, never a place
// relative to the working folder.
TEST(LibraryFileCandidatesTest, InstallFoldersInOrder)
{
    const std::string f = "x64/" + Korvane::Platform::LibraryFileName("libsndfile-2");
    struct Case { const char* g; const char* r; const char* pd; std::vector<std::string> files; };
    // Without a resources folder the list starts at data/Shared below the first folder. With one,
    // the Shared folder beside it takes that place and another candidate is added before program
    // data. An empty folder adds no entry, so all three empty give an empty list and no relative
    // path.
    const Case cases[] = {
        {"/i/G", "", "/pd",
         {"/i/G/data/Shared/" + f, "/i/G/Shared/" + f, "/i/G/../../Shared/" + f, "/pd/Korvane/Shared/" + f}},
        {"/i/G", "/i/R/", "/pd",
         {"/i/R/../Shared/" + f, "/i/G/Shared/" + f, "/i/G/../../Shared/" + f, "/i/R/../../Shared/" + f,
          "/pd/Korvane/Shared/" + f}},
        {"", "", "/pd", {"/pd/Korvane/Shared/" + f}},
        {"", "", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resources::LibraryFileCandidates("libsndfile-2", c.g, c.r, c.r, c.pd), c.files) << c.g << "|" << c.r;
}

TEST(ParentOfDataFolderTest, Table)
{
    struct Case { const char* in; bool result; const char* out; };
    // The last part of the path is removed, then the part before it must be "data", which is
    // removed too: "C:\p\data\resources" gives "C:\p". When it has another name the result is
    // false, but the shortened path is still written. Slashes come back as backslashes.
    const Case cases[] = {
        {"C:\\p\\data\\resources\\", true, "C:\\p"},
        {"C:\\p\\data\\resources", true, "C:\\p"},
        {"C:\\p\\other\\resources\\", false, "C:\\p\\other"},
        {"C:/p/data/x", true, "C:\\p"},
        {"x", false, ""},
    };
    for (const auto& c : cases)
    {
        std::string out;
        EXPECT_EQ(Korvane::GetParentOfDataFolder(c.in, out), c.result) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}
