#pragma once
// The tree a multi-column browser shows: the first column lists the children
// of an invisible root, the next one the children of the entry picked in the
// first, and so on. A node owns its children; a child is found by name
// through an index and by position through its stored position. The list
// operations below (reorder, regroup and rename, merge of similar names)
// reshape a tree after its browser has built it. Message thread only.
//
// Names and path segments are UTF-8 throughout.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvane::JuceKorvaneLib {

// One group of a list read from a browser's data file: its key and its pairs
// in file order.
//  - reorder list: key = parent path ("##ROOT" or empty for the root), pairs
//    (child name or "<folder path>/*", destination path or "##LEGACY");
//  - regroup list: key = source path, pairs (destination path, name prefix).
struct MCBGroup
{
    std::string key;
    std::vector<std::pair<std::string, std::string>> pairs;
};
using MCBGroupList = std::vector<MCBGroup>;

class MCBTreeNode
{
public:
    using Predicate = std::function<bool(const MCBTreeNode&)>;

    // The path segment is the name.
    explicit MCBTreeNode(std::string name, bool isLeaf = false);
    // The path segment is pathText (a file-system text for the file browser).
    MCBTreeNode(std::string name, std::string pathText, bool isLeaf);
    // A text given where the leaf flag belongs would turn into `true`.
    MCBTreeNode(std::string name, const char* pathText) = delete;
    virtual ~MCBTreeNode();
    MCBTreeNode(const MCBTreeNode&) = delete;
    MCBTreeNode& operator=(const MCBTreeNode&) = delete;

    virtual std::string_view GetName() const { return mName; }
    // The text the columns show and the signals carry.
    virtual std::string GetDisplayName() const { return mName; }
    // The parent's path directly followed by this node's segment.
    virtual std::string GetPath(bool folderOnly = false) const;

    // Takes the child and appends it, shifting its subtree's depths so that it
    // sits one below this node. A leaf takes no child: the child is destroyed,
    // the refusal logged on "gui", and null returned.
    MCBTreeNode* AddChild(std::unique_ptr<MCBTreeNode> child);
    // Shorthand: a new node of that name appended.
    MCBTreeNode* AddChild(const std::string& name, bool isLeaf = false);

    bool IsLeaf() const { return mIsLeaf; }
    MCBTreeNode* GetParent() const { return mParent; }
    int64_t GetDepth() const { return mDepth; }
    void SetDepth(int64_t depth) { mDepth = depth; }
    std::optional<uint64_t> GetIndex() const { return mIndex; }
    // Slots of the child list, empty ones included (between a move and the
    // next Compact).
    std::size_t GetChildCount() const { return mChildren.size(); }
    // Whether a slot holds a child.
    bool HasChildren() const;
    const std::vector<std::unique_ptr<MCBTreeNode>>& GetChildren() const { return mChildren; }
    // The child whose stored position is `position`, or null.
    MCBTreeNode* GetChildAt(uint64_t position) const;
    // The child indexed under that name (the last added of that name), or null.
    MCBTreeNode* GetChildByName(std::string_view name) const;
    // Renames the node and moves its entry in the parent's index.
    void SetName(std::string name);
    const std::string& GetPathSegment() const { return mPathSegment; }
    void SetPathSegment(std::string segment) { mPathSegment = std::move(segment); }
    bool IsAbsolutePath() const { return mIsAbsolutePath; }
    void SetAbsolutePath(bool on) { mIsAbsolutePath = on; }
    bool IsReadOnly() const { return mIsReadOnly; }
    void SetReadOnly(bool on) { mIsReadOnly = on; }
    bool IsDummy() const { return mIsDummy; }
    void SetDummy(bool on) { mIsDummy = on; }

    // This node, then its descendants in pre-order. Children appended while
    // the walk runs are visited too.
    void ForEachNode(const std::function<void(MCBTreeNode&)>& visitor);
    // The ancestor whose parent is the root (this node when its parent is).
    MCBTreeNode* GetTopAncestor();
    void Clear();
    // Positions from the first column down to this node; empty for a root.
    std::vector<uint64_t> GetIndexPath() const;

    // Follows "/"-separated names through the index (empty names skipped).
    MCBTreeNode* FindNodeByPath(std::string_view path) const;
    // The same, creating the missing names as inner nodes with an empty path.
    MCBTreeNode* FindOrCreatePath(std::string_view path);
    void CollectIf(std::vector<MCBTreeNode*>& out, const Predicate& predicate) const;
    MCBTreeNode* FindFirstIf(const Predicate& predicate) const;
    bool AnyIf(const Predicate& predicate) const;
    MCBTreeNode* FindLeafByDisplayName(const std::string& text) const;
    MCBTreeNode* FirstLeaf();

    // Destroys the child at that position and renumbers the later ones.
    void RemoveChildAt(uint64_t position);
    // Drops empty slots and inner children without children, renumbers.
    void Compact();
    // Every child handed back in list order (empty slots left out); the node
    // is left without children. Re-adding them renumbers them.
    std::vector<std::unique_ptr<MCBTreeNode>> TakeAllChildren();

    // Applied on the root.
    void RegroupAndRename(const MCBGroupList& list);
    void Reorder(const MCBGroupList& list);

private:
    friend MCBTreeNode* MoveChild(MCBTreeNode& base, MCBTreeNode& source, const std::string& destination,
                                  const std::string& name);
    friend void MergeSimilarNodes(const std::string& delimiter, MCBTreeNode& root, MCBTreeNode& visited);

    void ShiftDepth(int64_t amount);
    void UnindexIfSelf(const MCBTreeNode* child);
    // Takes a child out of its slot (the slot stays empty).
    std::unique_ptr<MCBTreeNode> TakeChildOut(const MCBTreeNode* child);

    std::vector<std::unique_ptr<MCBTreeNode>> mChildren;
    std::unordered_map<std::string, MCBTreeNode*> mChildIndex;
    std::optional<uint64_t> mIndex;
    bool mIsAbsolutePath = false;
    std::string mName;
    std::string mPathSegment;
    MCBTreeNode* mParent = nullptr;
    int64_t mDepth = 0;
    bool mIsLeaf;
    bool mIsReadOnly = true;
    bool mIsDummy = false;
};

// Every leaf of the given nodes (a leaf stands for itself), in pre-order.
std::vector<MCBTreeNode*> CollectLeaves(const std::vector<MCBTreeNode*>& nodes);

// The neighbouring entry in the node's column, empty inner entries skipped;
// past the end of a parent either its first sibling (cycleInParent) or the
// first entry of the next branch; past the whole column its first entry.
MCBTreeNode* NextNode(MCBTreeNode* node, bool cycleInParent);
MCBTreeNode* PreviousNode(MCBTreeNode* node, bool cycleInParent);
// `count` steps forward (direction 1) or backward, then, with descend, down
// to the first (forward) or last (backward) leaf-or-empty entry.
MCBTreeNode* StepNode(MCBTreeNode* node, int count, int direction, bool cycleInParent, bool descend);

// Moves the child `name` of source under the node reached from base by
// destination (created as needed), or deletes it for "##LEGACY". Returns the
// moved node, or null.
MCBTreeNode* MoveChild(MCBTreeNode& base, MCBTreeNode& source, const std::string& destination,
                       const std::string& name);

// One visit of the merge: leaves of `visited` named "<group><delimiter><rest>"
// become "<rest>" inside the category <group>, the root's top-level category
// of that name when there is one.
void MergeSimilarNodes(const std::string& delimiter, MCBTreeNode& root, MCBTreeNode& visited);

}  // namespace Korvane::JuceKorvaneLib
