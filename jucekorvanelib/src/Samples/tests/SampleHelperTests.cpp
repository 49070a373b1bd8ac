// The sample-parameter list read from small files beside a fake module, the
// log lines of the factory-sample work and the file search.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/Samples/SampleHelper.h"
#include "jucekorvanelib/Samples/SampleMessages.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

// Collects the log's lines while it lives. The constructor makes it the log's output, replacing
// the one set before, so one capture at a time is useful. The level it sets is not restored, so
// each test passes the level it needs.
class Lines : public CLog::Output
{
public:
    explicit Lines(int level)
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetCategoryLevel("sample", level);
        log.SetOutput(this);
    }
    // The log holds a plain pointer to this object and has to drop it before the object goes.
    ~Lines() override { CLog::GetInstance().SetOutput(nullptr); }
    void OnNewLine(const std::string& line) override { mText += line + "\n"; }
    std::string mText;
};

// A temporary development tree. The module path lies three folders below `dir`, so four steps up
// from it lead back to `dir`, under which Write puts the XML file. The module itself is not
// created, since the lookup uses its path as text.
struct Tree
{
    Tree() { module = (dir / "a" / "b" / "c" / "module.so").string(); }
    void Write(const std::string& text) const
    {
        const fs::path file = dir / "jucekorvanelib/data/resources/samples/SamplesParameters.xml";
        fs::create_directories(file.parent_path());
        // The unnamed stream is closed at the end of the statement, so the text is in the file
        // before the lookup reads it. A second Write replaces the first.
        std::ofstream(file) << text;
    }
    PresetTest::TempDir dir;
    std::string module;
};

// Compares the whole result, also where the answer is false: an entry without samples still sets
// the key and the export flag.
TEST(SampleHelper, ListsOfAnInstrument)
{
    struct Case
    {
        const char* what;
        std::string xml;
        int product;
        bool found;
        std::vector<std::string> names;
        std::vector<int> previews;
        std::vector<std::string> subfolders;
        bool exportAll;
        std::string key;
        std::string log;  // a line the log holds; empty: no error line
    };
    // The tag is left open so that each case can add attributes, close it at once or put samples
    // inside.
    const std::string own = "<samplesmanager value=\"Quirvel\"";
    // Product 66 is named Quirvel and belongs to the instruments with samples, so its missing
    // entry is logged. Product 2 does not, and 120 has no name to match, so both stay silent. In
    // the first case <other/> is skipped and Osc2 has no preview attribute, hence 0.
    const std::vector<Case> cases = {
        {"two samples",
         "<rootnode>" + own + " export-all=\"1\"><sample param=\"Osc1\" preview=\"1\"/><other/>"
                              "<sample param=\"Osc2\" export-subfolder=\"Waves\"/></samplesmanager></rootnode>",
         66, true, {"Osc1", "Osc2"}, {1, 0}, {"", "Waves"}, true, "quirvelv", ""},
        {"an empty entry, then a full one",
         "<rootnode>" + own + "/><ignored/>" + own + " export-all=\"0\"><sample param=\"A\"/><sample/>"
                              "</samplesmanager></rootnode>",
         66, true, {"A", ""}, {0, 0}, {"", ""}, false, "quirvelv", ""},
        {"an empty entry only", "<rootnode>" + own + " export-all=\"1\"/></rootnode>", 66, false, {}, {}, {}, true,
         "quirvelv", ""},
        {"an entry without value never matches", "<rootnode><samplesmanager><sample param=\"A\"/></samplesmanager></rootnode>",
         66, false, {}, {}, {}, false, "", "The instrument Quirvel has samples but no samplesmanager node defined"},
        {"an instrument without samples", "<rootnode/>", 2, false, {}, {}, {}, false, "", ""},
        {"an id beyond the table", "<rootnode>" + own + "><sample param=\"A\"/></samplesmanager></rootnode>", 120,
         false, {}, {}, {}, false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Tree tree;
        tree.Write(c.xml);
        Lines lines(kLogError);
        SampleParameterList list;
        // The leftover key shows that the list is reset even when no entry matches.
        list.mProductKey = "stale";
        EXPECT_EQ(GetSampleHelper(c.product, list, tree.module), c.found);
        std::vector<std::string> names;
        std::vector<int> previews;
        for (const SampleParameter& sample : list.mSamples)
        {
            names.push_back(sample.mName);
            previews.push_back(sample.mPreview);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(previews, c.previews);
        EXPECT_EQ(list.mExportSubfolders, c.subfolders);
        EXPECT_EQ(list.mExportAll, c.exportAll);
        EXPECT_EQ(list.mProductKey, c.key);
        // The line about a missing entry contains the word "sample", so finding none of it means
        // that this line was not written.
        if (c.log.empty())
            EXPECT_EQ(lines.mText.find("sample"), std::string::npos) << lines.mText;
        else
            EXPECT_NE(lines.mText.find(c.log), std::string::npos) << lines.mText;
    }
}

// A missing file is logged and answers false, while a file without the expected root throws. The
// missing file has to be tried first, before anything is written to the tree.
TEST(SampleHelper, FilesThatCannotBeUsed)
{
    Tree tree;
    Lines lines(kLogError);
    SampleParameterList list;
    EXPECT_FALSE(GetSampleHelper(66, list, tree.module));
    EXPECT_NE(lines.mText.find("SamplesParameters.xml file not existing."), std::string::npos);
    // An empty text has no root at all, and the other text has a root of a different name; both
    // must end in the same message.
    for (const std::string& text : {std::string(), std::string("<other/>")})
    {
        tree.Write(text);
        try
        {
            GetSampleHelper(66, list, tree.module);
            ADD_FAILURE() << "no exception for '" << text << "'";
        }
        catch (const Korvane::CException& error)
        {
            // The expected text stops before the line number, which moves with edits of the
            // source. Searching backwards from position 0 matches at the start alone.
            const std::string expected =
                "Node (rootnode) required not defined (jucekorvanelib/src/Samples/SampleHelper:";
            EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
        }
    }
    // Text that breaks off inside a tag must throw the same type; its message is left unchecked.
    tree.Write("<rootnode><samplesmanager");
    EXPECT_THROW(GetSampleHelper(66, list, tree.module), Korvane::CException);
}

TEST(SampleMessages, LinesAndTheirLevels)
{
    {
        // The block ends this capture before the one at error level takes over the log's output.
        // Debug level lets errors and notices through.
        Lines lines(kLogDebug);
        LogSampleCopyFailed("sample", "/a/src.wav", "/b/dst.wav", "");
        LogSampleCopied("sample", "Factory/x.wav", "Pad", "Quirvel V", "/f/");
        LogUserSampleFound("sample", "Pad", "Mine/x.wav", "User/x.wav");
        EXPECT_NE(lines.mText.find("Error when trying to copy sample : /a/src.wav in /b/dst.wav \nError: "),
                  std::string::npos)
            << lines.mText;
        EXPECT_NE(lines.mText.find("Copy Factory Sample : Factory/x.wav from preset Pad in component Quirvel V samples "
                                   "folder : /f/"),
                  std::string::npos);
        EXPECT_NE(lines.mText.find("Found User sample in Factory for preset Pad, changing path : Mine/x.wav to "
                                   "User/x.wav"),
                  std::string::npos);
    }
    // Both calls write notices, so at error level the captured text must stay empty.
    Lines errorsOnly(kLogError);
    LogSampleCopied("sample", "Factory/x.wav", "Pad", "Quirvel V", "/f/");
    LogUserSampleFound("sample", "Pad", "Mine/x.wav", "User/x.wav");
    EXPECT_EQ(errorsOnly.mText, "");
}

TEST(SampleMessages, FileSearch)
{
    PresetTest::TempDir dir;
    // Two files share the name b.wav in different folders and depths, which shows that sub-folders
    // are searched and that the search stops at one of them.
    for (const char* file : {"one/a.wav", "one/two/b.wav", "three/b.wav"})
    {
        fs::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << "x";
    }
    // A default-constructed iterator marks the end of the iteration.
    const fs::recursive_directory_iterator end;
    EXPECT_TRUE(FindFileInTree(fs::recursive_directory_iterator(dir.Path()), end, "missing.wav") == end);
    // The first of two in the order of the iteration.
    fs::path first;
    // The order of directory entries is not specified, so the expected path is taken from a real
    // walk instead of being written down.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        if (first.empty() && entry.path().filename() == "b.wav")
            first = entry.path();
    // The tree has no folder "Mine": the search must ignore the folder part of the wanted name.
    const auto found = FindFileInTree(fs::recursive_directory_iterator(dir.Path()), end, "Mine/b.wav");
    ASSERT_TRUE(found != end);
    EXPECT_EQ(found->path(), first);
}

}  // namespace
