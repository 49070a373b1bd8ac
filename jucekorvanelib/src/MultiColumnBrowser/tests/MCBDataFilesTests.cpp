// The browser's data files over a temporary resources folder: field
// splitting, the reorder, regroup, unlisted-content and random-restriction
// files with their warnings, the dummy entry, and the whole preparation.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basictools/Log.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDataFiles.h"

namespace MCBDataFilesTest {
namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

// While one of these lives, it is the output of the log singleton, so a test creates it just
// before the calls it watches; lines written earlier are not in its count.
struct Warnings : CLog::Output
{
    Warnings()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetCategoryLevel("gui", kLogWarning);
        log.SetOutput(this);
    }
    ~Warnings() override
    {
        CLog& log = CLog::GetInstance();
        // The log was given a plain pointer to this object, so it has to be detached here, before
        // the collected lines are destroyed.
        log.SetOutput(nullptr);
        log.SetLogInRelease(false);
    }
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
    // Counts lines that contain the text anywhere, not occurrences, so a test can match only the
    // telling part of a message.
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
};

class DataFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folder.
        folder = fs::temp_directory_path() / ("qv-mcb-data-" + std::to_string(::getpid()) + "-"
                                              + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name; removing a folder that
        // does not exist is not an error.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps "\r\n" and "\n" exactly as given. The temporary stream closes at the
        // end of the statement, so the text is on disk before the path is returned, and writing
        // the same name again replaces the old content.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }

    fs::path folder;
};

// "key: first>second, ... | key: ..."
std::string Dump(const MCBGroupList& list)
{
    std::string out;
    for (const MCBGroup& group : list) {
        if (!out.empty())
            out += " | ";
        // The key is written even for a group without pairs, so one group with an empty key gives
        // ":" while an empty list gives "". The unlisted-content test depends on that difference.
        out += group.key + ":";
        for (const auto& [first, second] : group.pairs)
            out += " " + first + ">" + second;
    }
    return out;
}

// Writes the descendants depth first without the node itself. A node that is not a leaf always
// gets parentheses, so an emptied branch shows as "Stray()" and cannot be taken for a leaf.
std::string Names(const MCBTreeNode& node)
{
    std::string out;
    for (const auto& child : node.GetChildren()) {
        if (child == nullptr)
            continue;
        out += (out.empty() ? "" : ",") + std::string(child->GetName());
        if (!child->IsLeaf())
            out += "(" + Names(*child) + ")";
    }
    return out;
}

std::unique_ptr<MCBTreeNode> Root()
{
    auto root = std::make_unique<MCBTreeNode>("", false);
    // Depth counts from the root's children: with -1 here, "None" is at 0 and "None/Empty" at 1,
    // which the dummy item test checks.
    root->SetDepth(-1);
    return root;
}

TEST(MCBDataFields, EmptyFieldsAreSkipped)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> fields;
    };
    // Empty fields vanish instead of holding a position, so "a;;b;c" equals "a;b;c". A carriage
    // return is kept in the last field.
    const Case cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;;b;c", {"a", "b", "c"}},
        {";a;b;", {"a", "b"}},
        {"a;b;c\r", {"a", "b", "c\r"}},
        {";;;", {}},
        {"", {}},
        {"Pads - Wärme;Bank", {"Pads - Wärme", "Bank"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDataFields(c.line), c.fields) << c.line;
}

TEST_F(DataFiles, ReorderLinesGroupByParentAndFollowTheLegacyFlag)
{
    // The second field is the group key, and the first and third form the pair. Fields are counted
    // after empty ones are dropped, so "Keys;;Bank;;Piano" is a full line; a fourth field is
    // ignored without a warning.
    const std::string path = Write("reorder.txt",
                                   "Old;##ROOT;##LEGACY\n"
                                   "Pad;Bank;Moods\n"
                                   "too;short\n"
                                   "Lead;##ROOT;Synths;ignored\n"
                                   "Keys;;Bank;;Piano\n"
                                   "Strings;Bank;Orchestra\n");
    for (const bool legacy : {false, true}) {
        Warnings warnings;
        const MCBGroupList list = ReadReorderFile(path, legacy);
        // Groups stand in the order their key is first accepted. With the flag set the "Old" line
        // is left out, so "Bank" comes first and "##ROOT" only appears with "Lead".
        EXPECT_EQ(Dump(list), legacy ? "Bank: Pad>Moods Keys>Piano Strings>Orchestra | ##ROOT: Lead>Synths"
                                     : "##ROOT: Old>##LEGACY Lead>Synths | Bank: Pad>Moods Keys>Piano Strings>Orchestra");
        EXPECT_EQ(warnings.Count("File " + path + " has an ill-formed line: too;short"), 1) << legacy;
        EXPECT_EQ(warnings.lines.size(), 1u) << legacy;
    }
}

TEST_F(DataFiles, RegroupLinesNeedExactlyThreeFields)
{
    // Here the first field is the key. Unlike in the reorder file, a fourth field makes the line
    // ill-formed, while "Pads;;Soft;Soft" passes because three fields remain.
    const std::string path = Write("regroup.txt",
                                   "Synth;Low/Bass;Bass\n"
                                   "Synth;Low;Bass;extra\n"
                                   "Synth;Keys\n"
                                   "Pads;;Soft;Soft\n");
    Warnings warnings;
    EXPECT_EQ(Dump(ReadRegroupFile(path)), "Synth: Low/Bass>Bass | Pads: Soft>Soft");
    EXPECT_EQ(warnings.Count("has an ill-formed line: Synth;Low;Bass;extra"), 1);
    EXPECT_EQ(warnings.Count("has an ill-formed line: Synth;Keys"), 1);
}

TEST_F(DataFiles, UnlistedContentSendsTheRestToItsCategory)
{
    auto root = Root();
    for (const char* name : {"Bass", "Keys", "Lead"})
        root->AddChild(name)->AddChild("x", true);
    struct Case
    {
        const char* file;
        const char* expected;
    };
    // Pairs follow the order of the tree, not of the file, and only the root's direct children are
    // considered: the "x" leaves are never reported. When every child is listed, a group without
    // pairs still comes back.
    const Case cases[] = {
        {"Bass\nKeys\nLead\n", ":"},
        {"Keys\n", ": Bass>Other Lead>Other"},
        {"Keys\r\nBass\n", ": Keys>Other Lead>Other"},  // a carriage return is part of the name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dump(ReadUnlistedContent(Write("listed.txt", c.file), *root, "Other")), c.expected) << c.file;
    // A list that cannot be opened gives no group at all (an empty file
    // names nothing and sends every child on).
    Warnings warnings;
    EXPECT_EQ(Dump(ReadUnlistedContent((folder / "absent.txt").string(), *root, "Other")), "");
    EXPECT_EQ(warnings.Count("Unable to open file: " + (folder / "absent.txt").string()), 1);
    EXPECT_EQ(Dump(ReadUnlistedContent(Write("empty.txt", ""), *root, "Other")), ": Bass>Other Keys>Other Lead>Other");
}

TEST_F(DataFiles, DummyItemIsCreatedOnlyWhereMissing)
{
    {
        auto root = Root();
        root->AddChild("Bank")->AddChild("p", true);
        MCBTreeNode* dummy = AddDummyItem(*root, "None/Empty");
        ASSERT_NE(dummy, nullptr);
        EXPECT_EQ(Names(*root), "Bank(p),None(Empty)");
        EXPECT_TRUE(dummy->IsLeaf());
        EXPECT_TRUE(dummy->IsDummy());
        EXPECT_EQ(dummy->GetDepth(), 1);
        EXPECT_FALSE(root->FindNodeByPath("None")->IsLeaf());
        EXPECT_FALSE(root->FindNodeByPath("None")->IsDummy());
    }
    {
        auto root = Root();
        MCBTreeNode* none = root->AddChild("None");
        none->AddChild("Other", true);
        // Empty path segments are dropped and an existing "None" is reused, so the new leaf joins
        // "Other" instead of landing in a second branch.
        AddDummyItem(*root, "/None//Empty/");
        EXPECT_EQ(Names(*root), "None(Other,Empty)");
        EXPECT_TRUE(root->FindNodeByPath("None/Empty")->IsDummy());
    }
}

TEST_F(DataFiles, RandomCandidatesComeFromTheLinesNamingTheSelection)
{
    auto root = Root();
    for (const char* name : {"Bass", "Keys", "Lead", "Pads"})
        root->AddChild(name)->AddChild("x", true);
    const std::string path = Write("random.txt",
                                   "Bass;Lead;Missing\n"
                                   "Keys;Pads\n"
                                   "Lead;Pads\n");
    const auto names = [&](const MCBTreeNode* selected) {
        std::string out;
        // Order and repeats are kept on purpose, as the expectations below cover both.
        for (const MCBTreeNode* n : GetRandomCandidates(path, *root, selected))
            out += (out.empty() ? "" : ",") + std::string(n->GetName());
        return out;
    };
    // The leaf counts through its parent "Lead", which the first and third lines name. They give
    // Bass, Lead and then Lead, Pads; "Missing" has no node and is dropped, and "Lead" stays
    // twice.
    EXPECT_EQ(names(root->FindNodeByPath("Lead/x")), "Bass,Lead,Lead,Pads");
    EXPECT_EQ(names(root->FindNodeByPath("Keys")), "Keys,Pads");
    EXPECT_EQ(names(root->FindNodeByPath("Bass/x")), "Bass,Lead");
    // No selection, or the root itself, matches no line and gives no candidates.
    EXPECT_EQ(names(nullptr), "");
    EXPECT_EQ(names(root.get()), "");
}

TEST_F(DataFiles, PreparationRunsEachStepInOrderAndSurvivesMissingFiles)
{
    Write("reorder.txt", "Keys - EP;Bank;Electric\nOld;##ROOT;##LEGACY\n");
    Write("listed.txt", "Bank\nElectric\n");
    // The path "Misc/Stray" exists only once the unlisted step has moved "Stray", so this line
    // works only if regrouping runs after it.
    Write("regroup.txt", "Misc/Stray;Grouped;Pad\n");
    // PrepareTree changes the tree in place, so each block below builds its own.
    const auto build = [] {
        auto root = Root();
        MCBTreeNode* bank = root->AddChild("Bank");
        for (const char* name : {"Keys - EP", "Keys - Organ", "Lead"})
            bank->AddChild(name, true);
        root->AddChild("Old")->AddChild("o", true);
        root->AddChild("Stray")->AddChild("Pad-Soft", true);
        return root;
    };
    {
        auto root = build();
        MCBTreePreparation options;
        options.folder = folder.string();
        options.dummyItem = "Bank/---";
        // The blanks belong to the delimiter: "Keys - EP" and "Keys - Organ" merge under "Keys",
        // while "---" and "Pad-Soft" do not contain it and stay whole.
        options.mergeDelimiter = " - ";
        options.reorderFile = "reorder.txt";
        options.unlistedContentFile = "listed.txt";
        options.unlistedContentCategory = "Misc";
        options.regroupFile = "regroup.txt";
        PrepareTree(*root, options);
        // The merge ran before the reorder file (whose "Keys - EP" line no
        // longer names anything), "Old" was deleted, the unlisted "Stray" went
        // to "Misc" and its "Pad" entry was regrouped and renamed.
        EXPECT_EQ(Names(*root), "Bank(Lead,---,Keys(EP,Organ)),Misc(Stray()),Grouped(Soft)") << Names(*root);
    }
    {
        Warnings warnings;
        auto root = build();
        const std::string before = Names(*root);
        MCBTreePreparation options;
        options.folder = folder.string();
        options.reorderFile = "missing.txt";
        options.unlistedContentFile = "missing-listed.txt";
        // The category is set although its list is missing: an empty list would send "Bank", "Old"
        // and "Stray" to "Misc", a missing one must send nothing.
        options.unlistedContentCategory = "Misc";
        options.regroupFile = "missing-too.txt";
        PrepareTree(*root, options);
        // No file names anything: nothing moves into "Misc" either.
        EXPECT_EQ(Names(*root), before);
        // One warning for each of the three files shows that a failed open does not stop the later
        // steps.
        EXPECT_EQ(warnings.Count("Unable to open file: " + DataFilePath(folder.string(), "missing.txt")), 1);
        EXPECT_EQ(warnings.Count("Unable to open file: " + DataFilePath(folder.string(), "missing-listed.txt")), 1);
        EXPECT_EQ(warnings.Count("Unable to open file: " + DataFilePath(folder.string(), "missing-too.txt")), 1);
    }
}

}  // namespace
}  // namespace MCBDataFilesTest
