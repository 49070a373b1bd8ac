// The browser tree: ownership and bookkeeping (positions, depths, the name
// index), search by path, stepping through a column, and the list-driven
// reshaping (reorder, regroup and rename, merge of similar names, compact).
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basictools/Log.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBTreeNode.h"

namespace MCBTreeNodeTest {
namespace {

using Korvane::JuceKorvaneLib::MCBGroupList;
using Korvane::JuceKorvaneLib::MCBTreeNode;

// A root of depth -1 holding the given paths: a trailing "/" makes an inner
// node, anything else ends in a leaf.
std::unique_ptr<MCBTreeNode> Tree(std::initializer_list<const char*> paths)
{
    auto root = std::make_unique<MCBTreeNode>("", false);
    // Puts the nodes of the first column at depth 0, one below the root.
    root->SetDepth(-1);
    for (std::string path : paths) {
        if (!path.empty() && path.back() == '/') {
            // The empty element after the last slash is ignored, so "Top/Mid/" creates the inner
            // nodes Top and Mid and no leaf.
            root->FindOrCreatePath(path);
            continue;
        }
        // Splits at the last slash: "C/Deep/d1" becomes the parent path "C/Deep" and the leaf
        // "d1". A path without a slash goes straight under the root.
        const std::size_t slash = path.rfind('/');
        MCBTreeNode* parent = slash == std::string::npos ? root.get() : root->FindOrCreatePath(path.substr(0, slash));
        // Adds without looking for an existing child of that name, so giving a path twice produces
        // two leaves, which the test of duplicate names needs.
        parent->AddChild(slash == std::string::npos ? path : path.substr(slash + 1), true);
    }
    return root;
}

// "A(a1,a2),C(c1)": names in list order, empty slots as "_".
std::string Dump(const MCBTreeNode& node)
{
    std::string out;
    for (const auto& child : node.GetChildren()) {
        if (!out.empty())
            out += ',';
        // Tested before anything is read from the child, so the dump can also print a list that
        // still has empty slots.
        if (child == nullptr) {
            out += '_';
            continue;
        }
        out += std::string(child->GetName());
        // An inner node without children prints as "B()", which sets it apart from a leaf, printed
        // as "B".
        if (!child->IsLeaf())
            out += '(' + Dump(*child) + ')';
    }
    return out;
}

// Every child's parent, depth, position and index entry agree with the tree.
void ExpectConsistent(const MCBTreeNode& node)
{
    uint64_t position = 0;
    for (const auto& child : node.GetChildren()) {
        // A fatal check, since the lines below read the child. It leaves only the current call,
        // and gtest allows it here because the function returns void.
        ASSERT_NE(child, nullptr) << Dump(node);
        EXPECT_EQ(child->GetParent(), &node);
        // Measured against the parent's depth and not a fixed number, so the check also holds for
        // trees whose root does not start at -1.
        EXPECT_EQ(child->GetDepth(), node.GetDepth() + 1) << child->GetName();
        EXPECT_EQ(child->GetIndex(), position) << child->GetName();
        // Only asks that the name can be found, not that it leads to this very child: with
        // duplicate names the index can point to just one of them.
        EXPECT_NE(node.GetChildByName(child->GetName()), nullptr) << child->GetName();
        ExpectConsistent(*child);
        ++position;
    }
}

// The names from the first column down to the node, "/"-joined; "null".
std::string Where(const MCBTreeNode* node)
{
    if (node == nullptr)
        return "null";
    if (node->GetParent() == nullptr)
        return "root";
    std::string path;
    // Climbs towards the root and puts each name in front. It stops at the node without a parent,
    // so the root's empty name adds no leading slash.
    for (const MCBTreeNode* n = node; n->GetParent() != nullptr; n = n->GetParent())
        path = std::string(n->GetName()) + (path.empty() ? "" : "/" + path);
    return path;
}

// Covers joining two trees that were built apart, where the depths of the added part have to be
// corrected all the way down.
TEST(MCBTreeNode, AddChildShiftsTheSubtreeOneBelowItsNewParent)
{
    auto root = Tree({"Top/Mid/"});
    MCBTreeNode* mid = root->FindNodeByPath("Top/Mid");
    ASSERT_EQ(mid->GetDepth(), 1);

    // Built apart with depths starting at 0: the whole subtree moves by 2.
    auto branch = std::make_unique<MCBTreeNode>("Branch");
    MCBTreeNode* leaf = branch->AddChild("Leaf", true);
    ASSERT_EQ(leaf->GetDepth(), 1);
    // The subtree is handed over by unique_ptr and not copied, so the pointer leaf still refers to
    // the same node afterwards.
    MCBTreeNode* added = mid->AddChild(std::move(branch));
    // Mid is at depth 1, so Branch goes from 0 to 2 and Leaf from 1 to 3.
    EXPECT_EQ(added->GetDepth(), 2);
    EXPECT_EQ(leaf->GetDepth(), 3);
    EXPECT_EQ(added->GetIndex(), 0u);
    EXPECT_EQ(added->GetParent(), mid);
    ExpectConsistent(*root);
}

// The refusal itself must not depend on logging: in each row the leaf stays without children, and
// only the report and the exception vary with the settings.
TEST(MCBTreeNode, ALeafTakesNoChildWhateverTheLogSettings)
{
    // Gathers the output in one string with line ends, so a message that spans two lines can be
    // searched for as a whole.
    struct Sink : CLog::Output
    {
        void OnNewLine(const std::string& line) override { text += line + "\n"; }
        std::string text;
    } sink;
    struct Case
    {
        const char* what;
        bool logging;
        int threshold;
        bool reports;
        bool throws;
    };
    // Reporting and throwing are separate outcomes: the error level gives both, the exception
    // level throws without a report, and the other two rows refuse the child silently.
    const Case cases[] = {
        {"logging off", false, 4, false, false},
        {"only assertions", true, kLogAssert, false, false},
        {"errors", true, kLogError, true, true},
        {"exceptions", true, kLogExcept, false, true},
    };
    // The log is one instance for the whole process, so the settings changed below would reach
    // later tests if they were not set again at the end.
    CLog& log = CLog::GetInstance();
    log.SetOutput(&sink);
    for (const Case& c : cases) {
        log.SetLogInRelease(c.logging);
        log.SetCategoryLevel("gui", c.threshold);
        sink.text.clear();
        auto root = Tree({"Leaf"});
        MCBTreeNode* leaf = root->FindNodeByPath("Leaf");
        // Starts as null so that the check below holds in both cases, whether AddChild returns
        // null or throws before it can assign.
        MCBTreeNode* result = nullptr;
        bool threw = false;
        try {
            result = leaf->AddChild("Dangling", true);
        } catch (const std::logic_error& e) {
            threw = true;
            EXPECT_STREQ(e.what(), "!IsLeaf()") << c.what;
        }
        EXPECT_EQ(result, nullptr) << c.what;
        EXPECT_EQ(leaf->GetChildCount(), 0u) << c.what;
        EXPECT_EQ(leaf->GetChildByName("Dangling"), nullptr) << c.what;
        EXPECT_EQ(threw, c.throws) << c.what;
        // The text is matched only up to the colon after the file name, so moving code within
        // MCBTreeNode.cpp does not break the test.
        const bool reported = sink.text.find("assert fail  => !IsLeaf()\nat file : MCBTreeNode.cpp:") != std::string::npos
                              && sink.text.find("MCBTreeNode::AddChild: node cannot be a leaf") != std::string::npos;
        EXPECT_EQ(reported, c.reports) << c.what << ": " << sink.text;
    }
    // The sink is a local and must be unhooked before it goes out of scope.
    log.SetOutput(nullptr);
    log.SetLogInRelease(false);
    log.SetCategoryLevel("gui", kLogWarning);
}

// Removes each of the two equal names in turn. The list looks the same both times, and so does the
// index, whichever of them it pointed to.
TEST(MCBTreeNode, DuplicateNamesAreBothListedAndTheIndexFollowsRemoval)
{
    for (const uint64_t removed : {0u, 1u}) {
        auto root = Tree({"Dup", "Dup", "Other"});
        ASSERT_EQ(Dump(*root), "Dup,Dup,Other");
        // The index has one entry for a name, and the later AddChild takes it over.
        EXPECT_EQ(root->FindNodeByPath("Dup"), root->GetChildAt(1)) << "the one added last";
        root->RemoveChildAt(removed);
        EXPECT_EQ(Dump(*root), "Dup,Other");
        // One "Dup" is still in the list, but its index entry went with the removed one, so from
        // now on it is reached by position and not by path.
        EXPECT_EQ(root->FindNodeByPath("Dup"), nullptr) << removed;
        // Other moves up from position 2 to 1.
        EXPECT_EQ(root->FindNodeByPath("Other")->GetIndex(), 1u) << removed;
        EXPECT_NE(root->GetChildAt(0), nullptr) << removed;
    }
}

TEST(MCBTreeNode, PathsIgnoreEmptyElements)
{
    auto root = Tree({"Bank/Sub/Patch", "Bank/Other"});
    const MCBTreeNode* patch = root->FindNodeByPath("Bank/Sub/Patch");
    ASSERT_NE(patch, nullptr);
    struct Case
    {
        const char* path;
        const MCBTreeNode* expected;
    };
    // A path without any name in it, empty or only slashes, leads to the node the search began at.
    // Names are compared with regard to case, so "bank/sub/patch" finds nothing.
    const Case cases[] = {
        {"/Bank/Sub/Patch", patch}, {"Bank//Sub///Patch/", patch}, {"Bank/Sub/Patch//", patch},
        {"", root.get()},           {"///", root.get()},           {"Bank/Sub/Missing", nullptr},
        {"bank/sub/patch", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->FindNodeByPath(c.path), c.expected) << c.path;

    // Creating walks the existing names and creates only the rest.
    MCBTreeNode* created = root->FindOrCreatePath("//Bank/New/Deeper/");
    EXPECT_EQ(Where(created), "Bank/New/Deeper");
    // Bank is at depth 0 and New at 1, which puts Deeper at 2.
    EXPECT_EQ(created->GetDepth(), 2);
    EXPECT_FALSE(created->IsLeaf());
    // Nodes made on the way along a path have a name but no path segment of their own.
    EXPECT_EQ(created->GetPathSegment(), "");
    // Bank is reused and not doubled, and New is appended after its existing children.
    EXPECT_EQ(Dump(*root), "Bank(Sub(Patch),Other,New(Deeper()))");
    // Under a leaf nothing can be created.
    EXPECT_EQ(root->FindOrCreatePath("Bank/Other/Below"), nullptr);
}

TEST(MCBTreeNode, StepsThroughAColumn)
{
    // B is an empty entry, skipped by every step.
    auto root = Tree({"A/a1", "A/a2", "B/", "C/c1", "C/c2", "C/Deep/d1"});
    struct Case
    {
        const char* from;
        bool forward;
        bool cycle;
        const char* expected;
    };
    // With cycle set, a step stays among the children of one parent. Without it, the step runs
    // through all entries of the same column across the branches, and wraps at the end.
    const Case cases[] = {
        {"A/a2", true, true, "A/a1"},     // last child, cycling in its parent
        {"A/a2", true, false, "C/c1"},    // next branch, over the empty B
        {"C/Deep/d1", true, false, "A/a1"},  // the wrap descends as far as the first branch goes
        {"C/Deep", true, false, "A/a1"},  // past the end of the column: its first entry
        {"A/a1", false, true, "A/a2"},    // first child, cycling: the last sibling
        {"A/a1", false, false, "C/Deep"}, // previous branch: the last entry of the column
        {"A", true, false, "C"},
        {"C", true, false, "A"},
        {"A", false, false, "C"},
        {"C", false, true, "A"},
        {"", true, false, "null"},        // the root has no neighbour
    };
    for (const Case& c : cases) {
        // An empty path gives the root, which is how the last row gets its start node.
        MCBTreeNode* from = root->FindNodeByPath(c.from);
        ASSERT_NE(from, nullptr) << c.from;
        // The two step functions are free functions; they are found without a using-declaration
        // because their argument type lives in the same namespace.
        const MCBTreeNode* to = c.forward ? NextNode(from, c.cycle) : PreviousNode(from, c.cycle);
        EXPECT_EQ(Where(to), c.expected) << c.from << (c.forward ? " next" : " previous") << " cycle " << c.cycle;
    }
}

TEST(MCBTreeNode, StepNodeCountsStepsAndDescends)
{
    auto root = Tree({"A/a1", "A/a2", "B/", "C/Deep/d1", "C/Deep/d2", "C/c2"});
    struct Case
    {
        const char* from;
        int count;
        int direction;
        bool cycle;
        bool descend;
        const char* expected;
    };
    // Two steps from A/a1 go to a2 and then, over the empty B, to C/Deep; with cycling they go to
    // a2 and back to a1. Descending follows the direction: forward it enters C by its first
    // entries, Deep and d1, backward by its last, c2. With a count of 0 only the descent remains,
    // except at the root, which stays.
    const Case cases[] = {
        {"A", 0, 1, false, true, "A/a1"},
        {"", 0, 1, false, true, "root"},
        {"A/a1", 2, 1, false, false, "C/Deep"},
        {"A/a1", 2, 1, true, false, "A/a1"},
        {"A", 1, 1, false, true, "C/Deep/d1"},
        {"A", 1, -1, false, true, "C/c2"},
        {"A", 1, 0, false, false, "C"},  // any direction other than 1 goes back
        {"", 3, 1, false, false, "root"},  // no step from the root: it stays
    };
    for (const Case& c : cases) {
        MCBTreeNode* from = root->FindNodeByPath(c.from);
        EXPECT_EQ(Where(StepNode(from, c.count, c.direction, c.cycle, c.descend)), c.expected)
            << c.from << " x" << c.count << " dir " << c.direction;
    }
}

// Only the inner node without children goes; a leaf has no children either, but it is an entry in
// its own right.
TEST(MCBTreeNode, CompactKeepsLeavesAndFilledFolders)
{
    auto root = Tree({"Empty/", "Leaf", "Folder/inside"});
    root->Compact();
    EXPECT_EQ(Dump(*root), "Leaf,Folder(inside)");
    // Leaf was at position 1 behind Empty, so the remaining children must have been renumbered.
    EXPECT_EQ(root->FindNodeByPath("Leaf")->GetIndex(), 0u);
    EXPECT_EQ(root->FindNodeByPath("Folder")->GetIndex(), 1u);
    EXPECT_EQ(root->FindNodeByPath("Empty"), nullptr);
    ExpectConsistent(*root);
}

TEST(MCBTreeNode, IndexPathsAndJoinedPaths)
{
    auto root = Tree({"One/x", "Two/a", "Two/b", "Two/c"});
    EXPECT_TRUE(root->GetIndexPath().empty());
    // Two is the second child of the root and c the third child of Two, counted from 0; the root
    // itself adds no number.
    EXPECT_EQ(root->FindNodeByPath("Two/c")->GetIndexPath(), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(root->FindNodeByPath("Two/c")->GetTopAncestor(), root->FindNodeByPath("Two"));
    // A node of the first column is its own top ancestor.
    EXPECT_EQ(root->FindNodeByPath("Two")->GetTopAncestor(), root->FindNodeByPath("Two"));

    // Segments are joined with no separator between them.
    auto presets = std::make_unique<MCBTreeNode>("", false);
    // Uses AddChild and not FindOrCreatePath, whose new nodes have an empty segment and would add
    // nothing to the joined path.
    MCBTreeNode* all = presets->AddChild("All");
    all->AddChild("X", true);
    EXPECT_EQ(presets->FindNodeByPath("All/X")->GetPath(false), "AllX");

    // Renaming moves the index entry.
    MCBTreeNode* b = root->FindNodeByPath("Two/b");
    // The node itself stays the same, as the pointer comparison below shows; only the name under
    // which its parent finds it changes.
    b->SetName("Bee");
    EXPECT_EQ(root->FindNodeByPath("Two/Bee"), b);
    EXPECT_EQ(root->FindNodeByPath("Two/b"), nullptr);
}

TEST(MCBTreeNode, ReorderMovesDeletesAndEmptiesFolders)
{
    struct Case
    {
        const char* what;
        MCBGroupList list;
        const char* expected;
    };
    const Case cases[] = {
        {"legacy deletes", {{"##ROOT", {{"Old", "##LEGACY"}}}}, "Bass(b1),Folder(f1,f2),Keys(k1)"},
        {"folder pattern", {{"##ROOT", {{"Folder/*", "Dest"}}}}, "Bass(b1),Old(o1),Keys(k1),Dest(f1,f2)"},
        {"named child to a path", {{"Bass", {{"b1", "Keys/Low"}}}}, "Old(o1),Folder(f1,f2),Keys(k1,Low(b1))"},
        {"empty key is the root", {{"", {{"Keys", "Group"}}}}, "Bass(b1),Old(o1),Folder(f1,f2),Group(Keys(k1))"},
        {"missing parent skipped", {{"Nowhere", {{"Keys", "##LEGACY"}}}}, "Bass(b1),Old(o1),Folder(f1,f2),Keys(k1)"},
        {"missing child ignored", {{"##ROOT", {{"Nobody", "Dest"}, {"Old", "##LEGACY"}}}},
         "Bass(b1),Folder(f1,f2),Keys(k1)"},
        // the markers are compared exactly: in lower case they are names
        {"##root names a node", {{"##root", {{"Keys", "Dest"}}}}, "Bass(b1),Old(o1),Folder(f1,f2),Keys(k1)"},
        {"##legacy names a path", {{"##ROOT", {{"Old", "##legacy"}}}},
         "Bass(b1),Folder(f1,f2),Keys(k1),##legacy(Old(o1))"},
    };
    for (const Case& c : cases) {
        // Reorder changes the tree it is called on, so each row starts from a new one.
        auto root = Tree({"Bass/b1", "Old/o1", "Folder/f1", "Folder/f2", "Keys/k1"});
        root->Reorder(c.list);
        EXPECT_EQ(Dump(*root), c.expected) << c.what;
        ExpectConsistent(*root);
    }
}

// Once a child has left its folder, its location can no longer be read from its ancestors, so the
// move has to write the folder's segment into the child's own.
TEST(MCBTreeNode, MovedChildrenCarryTheirSourceSegment)
{
    auto root = std::make_unique<MCBTreeNode>("", false);
    // The three-argument constructor sets a segment that differs from the name, which the Tree
    // helper cannot do.
    MCBTreeNode* folder = root->AddChild(std::make_unique<MCBTreeNode>("Pads", "/content/Pads", false));
    folder->AddChild(std::make_unique<MCBTreeNode>("Warm.qvp", "Warm.qvp", true));
    root->Reorder({{"##ROOT", {{"Pads/*", "Moods"}}}});
    const MCBTreeNode* warm = root->FindNodeByPath("Moods/Warm.qvp");
    ASSERT_NE(warm, nullptr) << Dump(*root);
    // Source and child segment are joined with a slash: "/content/Pads" and "Warm.qvp". The result
    // begins at the file system root and therefore counts as absolute.
    EXPECT_EQ(warm->GetPathSegment(), "/content/Pads/Warm.qvp");
    EXPECT_TRUE(warm->IsAbsolutePath());
    EXPECT_EQ(root->FindNodeByPath("Pads"), nullptr);
}

TEST(MCBTreeNode, RegroupMovesPrefixedNamesAndDropsThePrefix)
{
    auto root = Tree({"Synth/Bass-Deep", "Synth/Bass_Sub", "Synth/Bas", "Synth/Lead"});
    // The pairs here are destination first, then prefix, the reverse of the order Reorder takes.
    // The parent "Missing" does not exist, and its entry changes nothing.
    root->RegroupAndRename({{"Synth", {{"Low/Bass", "Bass"}}}, {"Missing", {{"X", "Lead"}}}});
    // "Bass-Deep" and "Bass_Sub" lose the prefix along with the separator behind it. "Bas" is
    // shorter than the prefix, so it does not match and stays.
    EXPECT_EQ(Dump(*root), "Synth(Bas,Lead),Low(Bass(Deep,Sub))");
    EXPECT_NE(root->FindNodeByPath("Low/Bass/Deep"), nullptr);
    EXPECT_EQ(root->FindNodeByPath("Low/Bass/Bass-Deep"), nullptr);
    ExpectConsistent(*root);

    // A name that is only the prefix moves and keeps its name; the emptied
    // source stays (only its own slots are compacted).
    auto bare = Tree({"Synth/Bass"});
    bare->RegroupAndRename({{"Synth", {{"Dest", "Bass"}}}});
    // Removing the prefix would leave an empty name here, so "Bass" is kept.
    EXPECT_EQ(Dump(*bare), "Synth(),Dest(Bass)");
}

TEST(MCBTreeNode, MergeGathersSimilarNamesIntoCategories)
{
    const std::string delimiter = " - ";
    // Runs the merge on each node the walk visits. The root is passed along as well, because a
    // category of the first column can take leaves from another branch.
    const auto merge = [&delimiter](MCBTreeNode& root) {
        root.ForEachNode([&](MCBTreeNode& node) { MergeSimilarNodes(delimiter, root, node); });
    };
    {
        auto root = Tree({"Bank/Keys - EP", "Bank/Keys - Organ", "Bank/Pad", "Bank/Empty/"});
        merge(*root);
        // Both names are cut at " - " and meet in a new category Keys, placed after Pad. The empty
        // folder is gone after the merge.
        EXPECT_EQ(Dump(*root), "Bank(Pad,Keys(EP,Organ))");
        EXPECT_EQ(root->FindNodeByPath("Bank/Keys/EP")->GetDepth(), 2);
        ExpectConsistent(*root);
    }
    {
        // A top-level category of that name takes the leaves; its children's
        // segments take its own, which it gives up.
        auto root = std::make_unique<MCBTreeNode>("", false);
        // Set by hand, as this tree is built without the helper: its nodes need path segments of
        // their own.
        root->SetDepth(-1);
        MCBTreeNode* keys = root->AddChild(std::make_unique<MCBTreeNode>("Keys", "keys", false));
        keys->AddChild(std::make_unique<MCBTreeNode>("Piano", "piano", true));
        MCBTreeNode* bank = root->AddChild("Bank");
        bank->AddChild("Keys - EP", true);
        bank->AddChild("Lead", true);
        merge(*root);
        // EP joins the existing first-column Keys; no second Keys is made under Bank.
        EXPECT_EQ(Dump(*root), "Keys(Piano,EP),Bank(Lead)");
        // The category's segment "keys" moves down in front of "piano". Keys then has an empty
        // one, so the part is not counted twice when segments are joined.
        EXPECT_EQ(root->FindNodeByPath("Keys/Piano")->GetPathSegment(), "keys/piano");
        EXPECT_EQ(keys->GetPathSegment(), "");
        ExpectConsistent(*root);
    }
    {
        // Nested delimiters merge again one level down.
        auto root = Tree({"Bank/Keys - EP - Soft"});
        merge(*root);
        // The first cut gives Keys with the child "EP - Soft"; that child still holds a delimiter
        // and is cut again into EP and Soft.
        EXPECT_EQ(Dump(*root), "Bank(Keys(EP(Soft)))");
    }
}

}  // namespace
}  // namespace MCBTreeNodeTest
