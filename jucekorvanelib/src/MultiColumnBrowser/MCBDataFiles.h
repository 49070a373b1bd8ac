#pragma once
// The small text files and options with which a multi-column browser
// reshapes the tree it has built: a placeholder ("dummy") entry, the merge of
// similarly named entries, the reorder file, the catch-all category for the
// entries a list does not name, the regroup-and-rename file, and the file that
// restricts a random pick to a family of first-column entries.
//
// Lines end at a line feed; fields are separated by ";" and empty fields are
// skipped. Problems are logged on "gui" at the warning level.
#include <functional>
#include <string>
#include <vector>

#include "jucekorvanelib/MultiColumnBrowser/MCBTreeNode.h"

namespace Korvane::JuceKorvaneLib {

// The non-empty ";"-separated fields of a line.
std::vector<std::string> SplitDataFields(const std::string& line);

// Calls back with each line of the file; false (and a warning) when it
// cannot be opened.
bool ReadFileLines(const std::string& path, const std::function<void(const std::string&)>& callback);

// "<parent or ##ROOT>" keyed pairs (child, destination) from lines
// "child;parent;destination[;...]"; "##LEGACY" lines are dropped while
// `legacy` is set.
MCBGroupList ReadReorderFile(const std::string& path, bool legacy);
// Source keyed pairs (destination, prefix) from lines "source;destination;prefix".
MCBGroupList ReadRegroupFile(const std::string& path);
// One group, empty key: every child of the root that no line names, sent to
// `category`.
MCBGroupList ReadUnlistedContent(const std::string& path, const MCBTreeNode& root, const std::string& category);

// Walks or creates the "/"-separated names under the root (the last one a
// leaf) and marks the last node as the dummy entry; null for an empty value.
MCBTreeNode* AddDummyItem(MCBTreeNode& root, const std::string& value);

// The first-column entries that the file names on a line together with the
// selected node's first-column ancestor, in the order found.
std::vector<MCBTreeNode*> GetRandomCandidates(const std::string& path, const MCBTreeNode& root,
                                              const MCBTreeNode* selected);

// The browser's options for its tree, file names relative to `folder`.
struct MCBTreePreparation
{
    std::string folder;
    std::string dummyItem;
    std::string mergeDelimiter;
    std::string reorderFile;
    std::string unlistedContentFile;
    std::string unlistedContentCategory;
    std::string regroupFile;
    bool legacy = false;
};

// The folder with one "/" at its end, whatever separators it ended with.
std::string FolderWithSeparator(std::string folder);

// A data file's full path: the folder and the name joined by the platform's
// separator.
std::string DataFilePath(const std::string& folder, const std::string& name);

// Dummy entry, merge, reorder file, unlisted content, regroup file, in that
// order, each only when its option is set.
void PrepareTree(MCBTreeNode& root, const MCBTreePreparation& options);

}  // namespace Korvane::JuceKorvaneLib
