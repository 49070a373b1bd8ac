/*
 * Reads line-based text files into group lists and applies them to a browser's tree. Reorder and
 * regroup lines are split into fields and gathered by key in AddPair, so groups keep the order in
 * which their keys first appear. PrepareTree drives the reshaping: it builds the file paths with
 * DataFilePath and runs its steps on one tree in a fixed order, each step seeing what the earlier
 * ones left. GetRandomCandidates stands apart from that sequence and only looks nodes up.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBDataFiles.h"

#include <algorithm>
#include <fstream>

#include "basictools/Log.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBKeys.h"

namespace Korvane::JuceKorvaneLib {

namespace {

void AddPair(MCBGroupList& list, const std::string& key, std::string first, std::string second)
{
    auto group = std::find_if(list.begin(), list.end(), [&key](const MCBGroup& g) { return g.key == key; });
    if (group == list.end()) {
        list.push_back(MCBGroup{key, {}});
        // The search ended at the old end position, so the iterator is set to the group just added
        // before its pairs are used.
        group = std::prev(list.end());
    }
    group->pairs.emplace_back(std::move(first), std::move(second));
}

void WarnIllFormed(const std::string& path, const std::string& line)
{
    CLog::Log("gui", kLogWarning, "File ", path, " has an ill-formed line: ", line);
}

}  // namespace

std::vector<std::string> SplitDataFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        // On the last field find gives npos, which min turns into the line's length. "a;;b" yields
        // "a" (0 to 1), skips the empty field at 2, yields "b" (3 to 4) and stops with start at 5.
        const std::size_t end = std::min(line.find(';', start), line.size());
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool ReadFileLines(const std::string& path, const std::function<void(const std::string&)>& callback)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        CLog::Log("gui", kLogWarning, "Unable to open file: ", path);
        return false;
    }
    std::string line;
    while (std::getline(in, line))
        callback(line);
    return true;
}

MCBGroupList ReadReorderFile(const std::string& path, bool legacy)
{
    MCBGroupList list;
    ReadFileLines(path, [&](const std::string& line) {
        std::vector<std::string> fields = SplitDataFields(line);
        if (fields.size() < 3) {
            WarnIllFormed(path, line);
            return;
        }
        // Tested only after the field count, since the marker sits in the third field.
        if (legacy && fields[2] == kLegacyEntryMarker)
            return;
        // The key is read in place while its two neighbours are moved out; they are separate
        // elements, so the key is still intact inside AddPair.
        AddPair(list, fields[1], std::move(fields[0]), std::move(fields[2]));
    });
    return list;
}

MCBGroupList ReadRegroupFile(const std::string& path)
{
    MCBGroupList list;
    ReadFileLines(path, [&](const std::string& line) {
        std::vector<std::string> fields = SplitDataFields(line);
        // Stricter than the reorder file: a fourth field makes the line ill-formed here, where
        // ReadReorderFile ignores it.
        if (fields.size() != 3) {
            WarnIllFormed(path, line);
            return;
        }
        AddPair(list, fields[0], std::move(fields[1]), std::move(fields[2]));
    });
    return list;
}

MCBGroupList ReadUnlistedContent(const std::string& path, const MCBTreeNode& root, const std::string& category)
{
    std::vector<std::string> listed;
    // A list that cannot be read names nothing, and must not send every
    // child of the root to the unlisted category: the tree stays as built.
    if (!ReadFileLines(path, [&listed](const std::string& line) { listed.push_back(line); }))
        return {};
    // A readable list always gives exactly one group, even when it has no pairs. Names are
    // compared with whole lines, so a ";" in a line is part of the name.
    MCBGroupList list{MCBGroup{}};
    for (const auto& child : root.GetChildren()) {
        if (child == nullptr)
            continue;
        const std::string name(child->GetName());
        if (std::find(listed.begin(), listed.end(), name) == listed.end())
            list.front().pairs.emplace_back(name, category);
    }
    return list;
}

MCBTreeNode* AddDummyItem(MCBTreeNode& root, const std::string& value)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find('/', start), value.size());
        if (end > start)
            names.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    // Descends one name at a time, reusing a child that exists and creating one that doesn't. For
    // "A/B/C" under an empty root, A and B become folders and C, the last name, a leaf; an
    // existing node keeps its leaf state. A null from AddChild ends the walk.
    MCBTreeNode* node = &root;
    for (std::size_t i = 0; i < names.size() && node != nullptr; ++i) {
        MCBTreeNode* next = node->GetChildByName(names[i]);
        if (next == nullptr) {
            auto created = std::make_unique<MCBTreeNode>(names[i], std::string(), i + 1 == names.size());
            created->SetDepth(node->GetDepth() + 1);
            next = node->AddChild(std::move(created));
        }
        node = next;
    }
    // A value made only of "/" has no names and leaves the walk at the root, which must not become
    // the dummy entry.
    if (node == nullptr || node == &root)
        return nullptr;
    node->SetDummy(true);
    return node;
}

std::vector<MCBTreeNode*> GetRandomCandidates(const std::string& path, const MCBTreeNode& root,
                                              const MCBTreeNode* selected)
{
    std::vector<MCBTreeNode*> candidates;
    if (selected == nullptr)
        return candidates;
    // The first index of the path is the selected node's row in the first column, so its top
    // ancestor is found from a node at any depth.
    const std::vector<uint64_t> indexPath = selected->GetIndexPath();
    if (indexPath.empty())
        return candidates;
    const MCBTreeNode* top = root.GetChildAt(indexPath.front());
    if (top == nullptr)
        return candidates;
    const std::string name(top->GetName());
    ReadFileLines(path, [&](const std::string& line) {
        const std::vector<std::string> fields = SplitDataFields(line);
        if (std::find(fields.begin(), fields.end(), name) == fields.end())
            return;
        // Every name on a matching line is looked up, the ancestor's own included; names that
        // aren't children of the root are skipped, and a name on two matching lines is added
        // twice.
        for (const std::string& field : fields)
            if (MCBTreeNode* node = root.GetChildByName(field))
                candidates.push_back(node);
    });
    return candidates;
}

std::string FolderWithSeparator(std::string folder)
{
    // The resources folder comes with a trailing "\" from the path tools.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder + '/';
}

std::string DataFilePath(const std::string& folder, const std::string& name)
{
    // An empty folder is handled first because FolderWithSeparator would turn it into "/" and make
    // the name absolute.
    return folder.empty() ? name : FolderWithSeparator(folder) + name;
}

void PrepareTree(MCBTreeNode& root, const MCBTreePreparation& options)
{
    if (!options.dummyItem.empty())
        AddDummyItem(root, options.dummyItem);
    if (!options.mergeDelimiter.empty())
        root.ForEachNode([&](MCBTreeNode& node) { MergeSimilarNodes(options.mergeDelimiter, root, node); });
    if (!options.reorderFile.empty())
        root.Reorder(ReadReorderFile(DataFilePath(options.folder, options.reorderFile), options.legacy));
    // The root's children are read after the reorder step, so this list is checked against the
    // first level as that step left it.
    if (!options.unlistedContentFile.empty())
        root.Reorder(ReadUnlistedContent(DataFilePath(options.folder, options.unlistedContentFile), root,
                                         options.unlistedContentCategory));
    if (!options.regroupFile.empty())
        root.RegroupAndRename(ReadRegroupFile(DataFilePath(options.folder, options.regroupFile)));
}

}  // namespace Korvane::JuceKorvaneLib
