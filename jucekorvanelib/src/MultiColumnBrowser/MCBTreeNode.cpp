/*
 * Holds the tree behind the multi-column browsers: ownership, lookup, stepping between entries and
 * regrouping. A parent owns its children in mChildren and keeps a name index of raw pointers
 * beside it, and each child records its parent, position and depth, so a change to one has to be
 * matched in the others. Moving a child out leaves a null slot, which the loops over children skip
 * until Compact removes it and renumbers the rest. A node's name and its path segment are
 * separate, so entries can be regrouped and renamed while the segments still lead to the original
 * place.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBTreeNode.h"

#include <algorithm>
#include <map>

#include "basictools/Log.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBKeys.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The names of a "/"-separated path, empty ones dropped.
std::vector<std::string_view> SplitPath(std::string_view path)
{
    // "/a//b/" gives "a" and "b", an empty path gives nothing. The views point into the caller's
    // text, which must outlive them.
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// A file-system path element appended to a prefix: the separator goes in
// when neither side supplies it.
std::string JoinPathElement(const std::string& prefix, const std::string& element)
{
    if (prefix.empty())
        return element;
    // A slash on both sides is kept: "a/" and "/b" give "a//b".
    if (element.empty() || prefix.back() == '/' || element.front() == '/')
        return prefix + element;
    return prefix + '/' + element;
}

// The last element of a file-system path text.
std::string LastPathElement(const std::string& path)
{
    // Trailing slashes are passed over first: "x/y/" gives "y". A text of slashes alone gives an
    // empty string.
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const std::size_t start = slash == std::string::npos || end == 0 ? 0 : slash + 1;
    return path.substr(start, end - start);
}

// A folder without children. Stepping passes over these, since there is nothing in them to select.
bool IsEmptyEntry(const MCBTreeNode* node)
{
    return node != nullptr && !node->IsLeaf() && !node->HasChildren();
}

// Depth order in which the root (-1) counts as deeper than every node.
bool LessDeep(const MCBTreeNode* a, const MCBTreeNode* b)
{
    const auto key = [](const MCBTreeNode* n) {
        return n->GetParent() == nullptr ? INT64_MAX : n->GetDepth();
    };
    return key(a) < key(b);
}

MCBTreeNode* LastChild(const MCBTreeNode* node)
{
    const std::size_t count = node->GetChildCount();
    return count == 0 ? nullptr : node->GetChildAt(count - 1);
}

MCBTreeNode* Neighbour(MCBTreeNode* node, bool cycleInParent, bool forward, const MCBTreeNode* origin);

// Skips empty entries by stepping on from them; coming back to the entry the
// search began at ends it.
MCBTreeNode* SkipEmpty(MCBTreeNode* candidate, bool cycleInParent, bool forward, const MCBTreeNode* origin)
{
    // When cycling among siblings that are all empty, the steps could go round without end; the
    // origin check stops that and the counter caps whatever it misses.
    std::size_t guard = 0;
    while (candidate != nullptr && IsEmptyEntry(candidate)) {
        if (candidate == origin || ++guard > 1'000'000)
            return nullptr;
        candidate = Neighbour(candidate, cycleInParent, forward, origin);
    }
    return candidate;
}

// Tries the sibling next door first, wrapping round when cycleInParent is set. Failing that it
// climbs, takes the neighbour of an ancestor and goes down from there. Null comes back for the
// root, which has no neighbours.
MCBTreeNode* Neighbour(MCBTreeNode* node, bool cycleInParent, bool forward, const MCBTreeNode* origin)
{
    MCBTreeNode* parent = node->GetParent();
    if (parent == nullptr)
        return nullptr;
    const auto down = [forward](const MCBTreeNode* n) { return forward ? n->GetChildAt(0) : LastChild(n); };

    if (const auto index = node->GetIndex()) {
        const uint64_t i = *index;
        const uint64_t n = parent->GetChildCount();
        std::optional<uint64_t> candidate;
        if (forward) {
            if (i + 1 < n)
                candidate = i + 1;
            else if (cycleInParent)
                candidate = 0;
        } else {
            if (i >= 1)
                candidate = i - 1;
            else if (cycleInParent && n > 0)
                candidate = n - 1;
        }
        if (candidate) {
            if (MCBTreeNode* found =
                    SkipEmpty(parent->GetChildAt(*candidate), cycleInParent, forward, origin != nullptr ? origin : node))
                return found;
        }
    }

    // From the last leaf of folder A the parent's neighbour is folder B, and the descent ends at
    // B's first leaf, or at its last one when going backward. LessDeep stops it at the depth of
    // the starting node.
    for (MCBTreeNode* ancestor = parent; ancestor != nullptr; ancestor = ancestor->GetParent()) {
        MCBTreeNode* next = SkipEmpty(Neighbour(ancestor, cycleInParent, forward, ancestor), cycleInParent, forward,
                                      ancestor);
        if (next == nullptr)
            continue;
        while (next != nullptr && !next->IsLeaf() && next->HasChildren() && LessDeep(next, node))
            next = down(next);
        return next;
    }

    // No ancestor had a neighbour, so the step starts over from the parent. With A and B under the
    // root, going forward from B leads through the root back to A, even without cycleInParent.
    MCBTreeNode* entry = parent;
    while (entry != nullptr && !entry->IsLeaf() && entry->HasChildren()
           && (LessDeep(entry, node) || entry->GetParent() == nullptr))
        entry = down(entry);
    return entry;
}

}  // namespace

MCBTreeNode::MCBTreeNode(std::string name, bool isLeaf)
    : mName(std::move(name)), mIsLeaf(isLeaf)
{
    // Copied from mName because the parameter has already been moved from.
    mPathSegment = mName;
}

MCBTreeNode::MCBTreeNode(std::string name, std::string pathText, bool isLeaf)
    : mName(std::move(name)), mPathSegment(std::move(pathText)), mIsLeaf(isLeaf)
{
}

MCBTreeNode::~MCBTreeNode() = default;

// Joins the segments from the root down without adding separators, so a slash has to be part of a
// segment. Nodes with an empty segment, such as those FindOrCreatePath makes, leave no trace in
// the path.
std::string MCBTreeNode::GetPath(bool) const
{
    return mParent != nullptr ? mParent->GetPath(false) + mPathSegment : mPathSegment;
}

MCBTreeNode* MCBTreeNode::AddChild(std::unique_ptr<MCBTreeNode> child)
{
    if (child == nullptr)
        return nullptr;
    if (IsLeaf()) {
        // Reported on "gui" (and thrown at the "except" level); the child is
        // never hung under a leaf, whatever the log settings are.
        KLOG_ASSERT("gui", !IsLeaf(), "MCBTreeNode::AddChild: node cannot be a leaf (dangles the unique_ptr)");
        return nullptr;
    }
    child->mParent = this;
    // Null slots count in the size, so the new position cannot clash with a sibling's even before
    // Compact has run.
    child->mIndex = mChildren.size();
    // The whole subtree moves along: a folder of depth 0 hung under a node of depth 1 is shifted
    // by 2, and so are its descendants.
    if (const int64_t shift = mDepth + 1 - child->mDepth; shift != 0)
        child->ShiftDepth(shift);
    MCBTreeNode* raw = child.get();
    // A second child of the same name takes over the index entry. The first stays in mChildren but
    // is no longer found by name.
    mChildIndex[std::string(raw->GetName())] = raw;
    mChildren.push_back(std::move(child));
    return raw;
}

MCBTreeNode* MCBTreeNode::AddChild(const std::string& name, bool isLeaf)
{
    return AddChild(std::make_unique<MCBTreeNode>(name, isLeaf));
}

void MCBTreeNode::ShiftDepth(int64_t amount)
{
    ForEachNode([amount](MCBTreeNode& n) { n.mDepth += amount; });
}

bool MCBTreeNode::HasChildren() const
{
    // Slots that a move has emptied do not count, so a folder whose children have all been moved
    // out reads as empty.
    return std::any_of(mChildren.begin(), mChildren.end(), [](const auto& c) { return c != nullptr; });
}

MCBTreeNode* MCBTreeNode::GetChildAt(uint64_t position) const
{
    // Compares the stored position instead of indexing the vector, since null slots may be
    // present. Null when no child has that position.
    for (const auto& child : mChildren)
        if (child != nullptr && child->mIndex == position)
            return child.get();
    return nullptr;
}

MCBTreeNode* MCBTreeNode::GetChildByName(std::string_view name) const
{
    const auto it = mChildIndex.find(std::string(name));
    return it == mChildIndex.end() ? nullptr : it->second;
}

// The old index entry has to go while mName still holds the old name. The path segment is left
// alone, so GetPath does not change with the name.
void MCBTreeNode::SetName(std::string name)
{
    if (mParent != nullptr)
        mParent->UnindexIfSelf(this);
    mName = std::move(name);
    if (mParent != nullptr)
        mParent->mChildIndex[mName] = this;
}

void MCBTreeNode::UnindexIfSelf(const MCBTreeNode* child)
{
    // With duplicate names the entry may belong to a sibling, which must stay findable.
    const auto it = mChildIndex.find(std::string(child->GetName()));
    if (it != mChildIndex.end() && it->second == child)
        mChildIndex.erase(it);
}

// Empties the slot without erasing it, so the siblings keep their places. The name index and the
// child's own parent and position are not touched here.
std::unique_ptr<MCBTreeNode> MCBTreeNode::TakeChildOut(const MCBTreeNode* child)
{
    for (auto& slot : mChildren)
        if (slot.get() == child)
            return std::move(slot);
    return nullptr;
}

void MCBTreeNode::ForEachNode(const std::function<void(MCBTreeNode&)>& visitor)
{
    visitor(*this);
    // Going by index with the size read afresh tolerates children the visitor appends, where an
    // iterator could become invalid.
    for (std::size_t i = 0; i < mChildren.size(); ++i)
        if (MCBTreeNode* child = mChildren[i].get())
            child->ForEachNode(visitor);
}

// Returns the ancestor directly below the root. A node already there returns itself, and so does
// the root.
MCBTreeNode* MCBTreeNode::GetTopAncestor()
{
    MCBTreeNode* node = this;
    while (node->mParent != nullptr && node->mParent->mParent != nullptr)
        node = node->mParent;
    return node;
}

void MCBTreeNode::Clear()
{
    // Destroys the whole subtree, so pointers to nodes in it must be dropped before the call. The
    // node itself stays usable.
    mChildIndex.clear();
    mChildren.clear();
}

// The second entry of the third category has the path {2, 1}. The root and detached nodes have an
// empty one.
std::vector<uint64_t> MCBTreeNode::GetIndexPath() const
{
    if (mParent == nullptr || !mIndex)
        return {};
    std::vector<uint64_t> path = mParent->GetIndexPath();
    path.push_back(*mIndex);
    return path;
}

// An empty path leads to this node itself.
MCBTreeNode* MCBTreeNode::FindNodeByPath(std::string_view path) const
{
    const MCBTreeNode* node = this;
    for (const std::string_view name : SplitPath(path)) {
        node = node->GetChildByName(name);
        if (node == nullptr)
            return nullptr;
    }
    return const_cast<MCBTreeNode*>(node);
}

MCBTreeNode* MCBTreeNode::FindOrCreatePath(std::string_view path)
{
    MCBTreeNode* node = this;
    for (const std::string_view name : SplitPath(path)) {
        MCBTreeNode* next = node->GetChildByName(name);
        // New folders get an empty path segment. The step fails only where an existing leaf blocks
        // the path, and that happens before anything has been created.
        if (next == nullptr)
            next = node->AddChild(std::make_unique<MCBTreeNode>(std::string(name), std::string(), false));
        if (next == nullptr)
            return nullptr;
        node = next;
    }
    return node;
}

// Visits parents before their children and goes on below a match. The node it is called on is not
// tested.
void MCBTreeNode::CollectIf(std::vector<MCBTreeNode*>& out, const Predicate& predicate) const
{
    for (const auto& child : mChildren) {
        if (child == nullptr)
            continue;
        if (predicate(*child))
            out.push_back(child.get());
        child->CollectIf(out, predicate);
    }
}

// Searches depth first, so a match deep in the first child comes before the second child itself.
// The starting node is not tested.
MCBTreeNode* MCBTreeNode::FindFirstIf(const Predicate& predicate) const
{
    for (const auto& child : mChildren) {
        if (child == nullptr)
            continue;
        if (predicate(*child))
            return child.get();
        if (MCBTreeNode* found = child->FindFirstIf(predicate))
            return found;
    }
    return nullptr;
}

bool MCBTreeNode::AnyIf(const Predicate& predicate) const
{
    return FindFirstIf(predicate) != nullptr;
}

MCBTreeNode* MCBTreeNode::FindLeafByDisplayName(const std::string& text) const
{
    return FindFirstIf([&text](const MCBTreeNode& n) { return n.IsLeaf() && n.GetDisplayName() == text; });
}

MCBTreeNode* MCBTreeNode::FirstLeaf()
{
    if (mIsLeaf)
        return this;
    // Folders without a leaf are passed over; null means that there is none in the subtree.
    for (const auto& child : mChildren)
        if (child != nullptr)
            if (MCBTreeNode* leaf = child->FirstLeaf())
                return leaf;
    return nullptr;
}

void MCBTreeNode::RemoveChildAt(uint64_t position)
{
    if (position >= mChildren.size())
        return;
    MCBTreeNode* child = GetChildAt(position);
    if (child == nullptr)
        return;
    mChildIndex.erase(std::string(child->GetName()));
    mChildren.erase(std::remove_if(mChildren.begin(), mChildren.end(),
                                   [child](const auto& slot) { return slot.get() == child; }),
                    mChildren.end());
    // The positions close up: after removing 1 from 0, 1, 2, 3, the former 2 and 3 become 1 and 2.
    // The child has been destroyed by then.
    for (auto& slot : mChildren)
        if (slot != nullptr && slot->mIndex && *slot->mIndex >= position)
            slot->mIndex = *slot->mIndex - 1;
}

// Also drops childless folders, but on this level only. A folder that loses its last child here
// stays until its own parent is compacted.
void MCBTreeNode::Compact()
{
    std::vector<std::unique_ptr<MCBTreeNode>> kept;
    kept.reserve(mChildren.size());
    for (auto& slot : mChildren) {
        if (slot == nullptr)
            continue;
        if (!slot->IsLeaf() && !slot->HasChildren()) {
            UnindexIfSelf(slot.get());
            continue;
        }
        kept.push_back(std::move(slot));
    }
    mChildren = std::move(kept);
    for (std::size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->mIndex = i;
}

// The caller becomes the owner. Parent and position are cleared while the depth stays as it was,
// which AddChild corrects when a node is hung up again.
std::vector<std::unique_ptr<MCBTreeNode>> MCBTreeNode::TakeAllChildren()
{
    std::vector<std::unique_ptr<MCBTreeNode>> taken;
    for (auto& slot : mChildren)
        if (slot != nullptr) {
            slot->mParent = nullptr;
            slot->mIndex.reset();
            taken.push_back(std::move(slot));
        }
    mChildren.clear();
    mChildIndex.clear();
    return taken;
}

void MCBTreeNode::RegroupAndRename(const MCBGroupList& list)
{
    if (IsLeaf())
        return;
    for (const MCBGroup& group : list) {
        MCBTreeNode* source = FindNodeByPath(group.key);
        if (source == nullptr)
            continue;
        for (const auto& [destination, prefix] : group.pairs) {
            // The names are collected first because MoveChild changes the source's children, which
            // would upset a loop over them.
            std::vector<std::string> names;
            for (const auto& child : source->mChildren)
                if (child != nullptr && child->GetName().substr(0, prefix.size()) == prefix)
                    names.emplace_back(child->GetName());
            for (const std::string& name : names) {
                MCBTreeNode* moved = MoveChild(*this, *source, destination, name);
                // The prefix and the one character after it go; a name that is
                // nothing but the prefix keeps its name.
                if (moved != nullptr && name.size() > prefix.size() + 1)
                    moved->SetName(name.substr(prefix.size() + 1));
            }
            source->Compact();
        }
    }
}

// Each pair names what to move and where to. MoveChild appends, so moving children into the folder
// they are already in puts them in the order of the list.
void MCBTreeNode::Reorder(const MCBGroupList& list)
{
    if (IsLeaf())
        return;
    for (const MCBGroup& group : list) {
        MCBTreeNode* node = group.key == kRootNodeName ? this : FindNodeByPath(group.key);
        if (node == nullptr)
            continue;
        for (const auto& [first, second] : group.pairs) {
            if (!first.empty() && first.back() == '*') {
                const std::string folderPath = first.size() < 2 ? first : first.substr(0, first.size() - 2);
                MCBTreeNode* folder = FindNodeByPath(folderPath);
                if (folder == nullptr)
                    continue;
                for (std::size_t i = 0; i < folder->mChildren.size(); ++i)
                    if (const MCBTreeNode* child = folder->mChildren[i].get())
                        MoveChild(*node, *folder, second, LastPathElement(child->GetPathSegment()));
                // Moves leave null slots behind, and this closes them before the next pair is
                // handled.
                folder->Compact();
            } else {
                MoveChild(*this, *node, second, first);
            }
        }
        node->Compact();
    }
    Compact();
}

std::vector<MCBTreeNode*> CollectLeaves(const std::vector<MCBTreeNode*>& nodes)
{
    std::vector<MCBTreeNode*> leaves;
    // A node that is itself a leaf counts as its own result. If one given node lies inside
    // another, its leaves appear twice.
    for (MCBTreeNode* node : nodes) {
        if (node == nullptr)
            continue;
        if (node->IsLeaf())
            leaves.push_back(node);
        else
            node->CollectIf(leaves, [](const MCBTreeNode& n) { return n.IsLeaf(); });
    }
    return leaves;
}

MCBTreeNode* NextNode(MCBTreeNode* node, bool cycleInParent)
{
    return node == nullptr ? nullptr : Neighbour(node, cycleInParent, true, nullptr);
}

MCBTreeNode* PreviousNode(MCBTreeNode* node, bool cycleInParent)
{
    return node == nullptr ? nullptr : Neighbour(node, cycleInParent, false, nullptr);
}

MCBTreeNode* StepNode(MCBTreeNode* node, int count, int direction, bool cycleInParent, bool descend)
{
    if (node == nullptr)
        return nullptr;
    // Any direction other than 1 steps backward. A count of 0 or less takes no step but still
    // allows the descent.
    const bool forward = direction == 1;
    for (int i = 0; i < count; ++i) {
        MCBTreeNode* next = forward ? NextNode(node, cycleInParent) : PreviousNode(node, cycleInParent);
        if (next == nullptr)
            break;
        node = next;
    }
    if (descend && !node->IsLeaf()) {
        // Backward steps enter a folder from its last child, so stepping runs through the leaves
        // in reverse. The root is never descended from.
        while (node != nullptr && !node->IsLeaf() && node->HasChildren() && node->GetParent() != nullptr)
            node = forward ? node->GetChildAt(0) : LastChild(node);
    }
    return node;
}

MCBTreeNode* MoveChild(MCBTreeNode& base, MCBTreeNode& source, const std::string& destination,
                       const std::string& name)
{
    // The marker means removal: the child is destroyed, later siblings move up and no node is
    // returned.
    if (destination == kLegacyEntryMarker) {
        if (const MCBTreeNode* child = source.GetChildByName(name); child != nullptr && child->GetIndex())
            source.RemoveChildAt(*child->GetIndex());
        return nullptr;
    }
    MCBTreeNode* target = base.FindOrCreatePath(destination);
    if (target == nullptr || source.GetChildByName(name) == nullptr)
        return nullptr;
    // The name index holds only a raw pointer; the owning slot has to be found to take the child
    // out.
    const auto first = std::find_if(source.mChildren.begin(), source.mChildren.end(),
                                    [&name](const auto& c) { return c != nullptr && c->GetName() == name; });
    if (first == source.mChildren.end())
        return nullptr;
    // A node never goes under itself.
    for (const MCBTreeNode* n = target; n != nullptr; n = n->GetParent())
        if (n == first->get())
            return nullptr;
    source.mChildIndex.erase(name);
    // The slot stays behind as null, so siblings keep their places and loops over the source can
    // go on. The caller runs Compact afterwards.
    std::unique_ptr<MCBTreeNode> child = std::move(*first);
    // The child leaves the folder whose segment stood before its own, so it takes that segment
    // along: "Deep" out of "Bass" becomes "Bass/Deep". A source without a parent adds nothing.
    const std::string prefix = name.empty() || source.GetParent() == nullptr ? std::string() : source.mPathSegment;
    child->mPathSegment = JoinPathElement(prefix, child->mPathSegment);
    child->mIsAbsolutePath = true;
    return target->AddChild(std::move(child));
}

// Splits leaf names at the first delimiter and groups the leaves by the front part. With " - " the
// leaf "Bass - Deep" becomes "Deep" in the category "Bass"; its path segment stays, so it leads to
// the same place as before.
void MergeSimilarNodes(const std::string& delimiter, MCBTreeNode& root, MCBTreeNode& visited)
{
    // An empty delimiter would be found at the start of every name and put all leaves into a group
    // without a name.
    if (delimiter.empty())
        return;
    std::map<std::string, std::vector<std::unique_ptr<MCBTreeNode>>> buckets;
    for (auto& slot : visited.mChildren) {
        if (slot == nullptr || !slot->IsLeaf())
            continue;
        const std::string& name = slot->mName;
        const std::size_t pos = name.find(delimiter);
        if (pos == std::string::npos)
            continue;
        std::string group = name.substr(0, pos);
        std::string rest = name.substr(pos + delimiter.size());
        // Has to come before the rename, as the index entry is found by the old name.
        visited.UnindexIfSelf(slot.get());
        slot->mName = std::move(rest);
        slot->mDepth = visited.mDepth + 2;
        buckets[group].push_back(std::move(slot));
    }
    // Closes the gaps before new categories are added, and drops folders that are empty.
    visited.Compact();

    for (auto& [group, leaves] : buckets) {
        MCBTreeNode* category = root.GetChildByName(group);
        if (category != nullptr) {
            if (category->IsLeaf())
                continue;  // the bucket's leaves go with it
            // The category's segment would otherwise end up in the paths of the leaves merged into
            // it. Its existing children take it on instead: "Deep" in "Bass" becomes "Bass/Deep".
            if (!category->mPathSegment.empty()) {
                for (auto& child : category->mChildren)
                    if (child != nullptr)
                        child->mPathSegment = category->mPathSegment + "/" + child->mPathSegment;
                category->mPathSegment.clear();
            }
            for (auto& leaf : leaves)
                category->AddChild(std::move(leaf));
        } else {
            // The empty segment keeps the new category out of its leaves' paths. Existing
            // categories are looked up under root, but a new one is hung under visited.
            auto created = std::make_unique<MCBTreeNode>(group, std::string(), false);
            created->mDepth = visited.mDepth + 1;
            for (auto& leaf : leaves)
                created->AddChild(std::move(leaf));
            visited.AddChild(std::move(created));
        }
    }
}

}  // namespace Korvane::JuceKorvaneLib
