/*
 * Builds a browser tree from folders on disk and lets the user save into it, delete from it and
 * add folders of their own. The constructor settles the base folder, content folders and
 * extensions; CreateDataTree then reloads the user folders and scans level by level, and
 * OnDataTreeBuilt sorts the result. First-level nodes carry an absolute path, and deeper nodes
 * build theirs from their parent's. Saving emits SaveFile, rebuilds the tree and finds the saved
 * entry again through the bound parameter. Nodes are destroyed by each rebuild, so work that waits
 * for a popup keeps paths rather than node pointers.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBFileBrowser.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>

#include <juce_core/juce_core.h>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
using DeclarativeUI::ParamList;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kFileBrowserSource = "jucekorvanelib/src/MultiColumnBrowser/MCBFileBrowser";

// What the tree's and the save's file-system lines end with: the reporting
// function and the source line.
constexpr const char* kCreateDataTree = "Korvane::JuceKorvaneLib::MCBFileBrowser::CreateDataTree";
constexpr const char* kScanFolder = "Korvane::JuceKorvaneLib::MCBFileBrowser::CreateDataTree::ScanFolder";
constexpr const char* kSaveImpl = "Korvane::JuceKorvaneLib::MCBFileBrowser::SaveImpl";

// The line is a parameter because __LINE__ has to be expanded where the message is logged; in here
// it would always name this function.
std::string At(const char* function, int line)
{
    return std::string(function) + ":" + std::to_string(line);
}

// Empty parts are dropped, so ".wav;;.aif" gives two entries and an empty text gives none. The
// constructor relies on this when it reads a piece's first character.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string LowerText(std::string text)
{
    // Only ASCII letters change. Bytes from 0x80 up are copied, so UTF-8 sequences stay whole
    // whatever the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
    return text;
}

// Makes paths comparable as text without following links. "/a/x/../b/" becomes "/a/b/", whose file
// name is empty, and then "/a/b". If no absolute path can be made, the given one is used.
fs::path Normal(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        absolute = path;
    absolute = absolute.lexically_normal();
    if (!absolute.empty() && absolute.filename().empty())
        absolute = absolute.parent_path();
    return absolute;
}

bool IsWithin(const fs::path& path, const fs::path& folder)
{
    // Strictly below the folder: for "/a/b", the path "/a/b/c" gives "c" and passes, "/a/x" gives
    // "../x" and fails, and the folder itself gives "." and fails. Paths without a common root
    // give an empty result and fail too.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Null for a null node and for a node of another type, so callers test the result before they use
// the user-folder flag.
const MCBFileBrowserTreeNode* AsFileNode(const MCBTreeNode* node)
{
    return dynamic_cast<const MCBFileBrowserTreeNode*>(node);
}

}  // namespace

// ------------------------------------------------------------------ tree node

std::string MCBFileBrowserTreeNode::GetDisplayName() const
{
    // Strips the folder part first, since a user folder's name is its full path, then cuts at the
    // last dot: "/lib/Kicks/Deep.v2.wav" is shown as "Deep.v2".
    std::string name(GetName());
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

std::string MCBFileBrowserTreeNode::GetPath(bool folderOnly) const
{
    // The climb ends at the first absolute node. Under a first-level node "/lib/Kits", the file
    // "a.wav" in "Rock" gives "/lib/Kits/Rock/a.wav", or "/lib/Kits/Rock/" for the folder only. An
    // absolute node has no folder part to give, so it returns an empty text then.
    if (IsAbsolutePath() || GetParent() == nullptr)
        return folderOnly ? std::string() : GetPathSegment();
    const std::string parent = GetParent()->GetPath(false);
    return folderOnly ? parent + "/" : parent + "/" + GetPathSegment();
}

// ------------------------------------------------------------------ creation

MCBFileBrowser* MCBFileBrowser::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    return new MCBFileBrowser(node, name, shared, ReadParamList(node, name, shared));
}

MCBFileBrowser::MCBFileBrowser(const XmlNode* node, const std::string& name, SShared& shared, const ParamList& params)
    : IMCBBrowser(node, name, shared, params)
{
    // A folder without children fails the filter.
    SetNodeFilter([](const MCBTreeNode& n) { return n.IsLeaf() || n.HasChildren(); });
    const XmlNode* style = shared.GetStyle(node);
    // Tells a missing attribute (nullopt) from an empty one; the callers below treat both as an
    // empty text.
    const auto resolved = [&](const char* attribute) -> std::optional<std::string> {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        if (a == nullptr)
            return std::nullopt;
        return shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    };
    mUsesSampleFolder = GetBoolAttribute("uses-sample-folder", node, style, false, shared.mNumericConstants);
    mUserFoldersFile = resolved("user-folders-file").value_or("");
    // The shared resources folder comes before the global one, and the sample folder replaces
    // either when the option is on and a source for it is set.
    std::string base = shared.mResourcesFolder.empty() ? Resources::GetInstance().GetResourcesFolder()
                                                       : shared.mResourcesFolder;
    if (mUsesSampleFolder && shared.mSampleFolderSource)
        base = shared.mSampleFolderSource();
    mBaseFolder = FolderWithSeparator(base);
    const std::string root = shared.GetRequiredAttribute("root-folder", node, style, name);
    // Factory comes first and User second. A root "Kits" gives "Kits/Factory" and "Kits/User"
    // under the resources folder, but "Factory/Kits" and "User/Kits" under the sample folder.
    if (GetOptions().usesFactoryUserPath) {
        for (const char* kind : {"Factory", "User"})
            mContentFolders.push_back(mUsesSampleFolder ? std::string(kind) + "/" + root : root + "/" + kind);
    } else {
        mContentFolders.push_back(root);
    }
    // Both attributes fill the same list, so giving both stops the construction with an exception.
    if (FindAttribute("wildcards", node, style) != nullptr && FindAttribute("extensions", node, style) != nullptr)
        throw CException(std::string("[MCBFileBrowser] cannot use both attributes '") + "wildcards" + "' and '" +
                             "extensions" + "' together, prefer using attribute " + "extensions",
                         kFileBrowserSource, __LINE__);
    const std::string extensions = resolved("extensions").value_or("");
    if (!extensions.empty()) {
        mExtensions = Split(extensions);
    } else {
        CLog::Log("gui", kLogWarning, name,
                  " MCBFileBrowser uses legacy attribute \"wildcards\", should be ported to \"extensions\" and format "
                  "should be adapted.");
        // "*.wav;*.aif" becomes ".wav" and ".aif", the form that ScanFolder compares with. Pieces
        // that don't start with "*" are dropped.
        for (const std::string& piece : Split(resolved("wildcards").value_or("")))
            if (piece.front() == '*')
                mExtensions.push_back(piece.substr(1));
    }
    mIgnoredFolders = Split(resolved("ignore-folder").value_or(""));
    // The word "all" counts only as the first entry; it limits the scan to the first level of
    // folders instead of naming a folder.
    mOneFolderLevelOnly = !mIgnoredFolders.empty() && mIgnoredFolders.front() == "all";
    mRemoveOrderPrefix = GetBoolAttribute("remove-order-prefix", node, style, false, shared.mNumericConstants);
    // The factory and user option is required as well, because only then is there a second content
    // folder to index. Otherwise mUserFolder stays empty and Save As does nothing.
    if (GetBoolAttribute("create-user-directory", node, style, false, shared.mNumericConstants)
        && GetOptions().usesFactoryUserPath) {
        mUserFolder = fs::path(mBaseFolder) / mContentFolders[1] / "User";
        if (!fs::create_directories(mUserFolder))
            CLog::Log("init", kLogDebug, "Could not create folder. Path is : ", mUserFolder.string());
    }
}

MCBFileBrowser::~MCBFileBrowser() = default;

void MCBFileBrowser::InitAfterAllGUILoaded()
{
    IMCBBrowser::InitAfterAllGUILoaded();
    // The popup is a component of its own, so it is looked up only when the whole GUI exists.
    // Without shared data it stays null, which ShowSaveAs checks.
    if (SShared* shared = GetShared())
        mTextInput = shared->GetRequiredComponentAs<TextInputPopup>("TextInputPopup", GetName(), "MCBFileBrowser");
}

// ------------------------------------------------------------------ the tree

std::vector<MCBTreeNode*> MCBFileBrowser::ScanFolder(MCBTreeNode& parent, const fs::path& folder, bool topLevel)
{
    // Reads one level only and returns the folders it added, leaving the descent to
    // CreateDataTree. An entry that AddChild refuses isn't returned and so is never scanned.
    std::vector<MCBTreeNode*> folders;
    const auto* fileParent = AsFileNode(&parent);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The error_code forms don't throw. A failure to open the folder or to step on ends the loop,
    // is logged below, and leaves the entries already added in the tree.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        // Links are left out, since a link to a folder above would make the level-by-level scan go
        // round without end.
        if (entry.is_symlink(kind))
            continue;
        const bool directory = entry.is_directory(kind);
        // With no extensions set every entry is taken, and the folder rules below don't apply.
        bool accepted = mExtensions.empty();
        if (!accepted) {
            // A folder must not be listed as ignored or start with a dot. In one-level mode it
            // must also sit directly under the root, the only node without a parent.
            const bool acceptableFolder =
                directory && std::find(mIgnoredFolders.begin(), mIgnoredFolders.end(), name) == mIgnoredFolders.end()
                && name.front() != '.' && !(mOneFolderLevelOnly && parent.GetParent() != nullptr);
            // Both sides are lowered, so a file ending in ".WAV" matches the extension ".wav".
            const std::string extension = LowerText(entry.path().extension().string());
            accepted = acceptableFolder
                       || std::any_of(mExtensions.begin(), mExtensions.end(),
                                      [&extension](const std::string& e) { return LowerText(e) == extension; });
        }
        if (!accepted)
            continue;
        // First-level entries from different content folders share the root as parent, so each
        // keeps its full path; deeper ones keep just their name and get the rest from GetPath.
        auto node = std::make_unique<MCBFileBrowserTreeNode>(name, topLevel ? entry.path().string() : name, !directory);
        node->SetAbsolutePath(topLevel);
        node->SetDepth(parent.GetDepth() + 1);
        node->SetUserFolder(fileParent != nullptr && fileParent->IsUserFolder());
        // Taken over from the parent, so CreateDataTree has to mark the first-level folders before
        // it scans below them.
        node->SetReadOnly(parent.IsReadOnly());
        MCBTreeNode* added = parent.AddChild(std::move(node));
        if (added != nullptr && directory)
            folders.push_back(added);
    }
    if (ec)
        CLog::Log("filesystem", kLogError, "Folder ", folder.string(),
                  " couldn't be read from the disk. Cannot create data tree", At(kScanFolder, __LINE__));
    return folders;
}

void MCBFileBrowser::CreateDataTree()
{
    LoadUserFolders();
    // The selection points at nodes of the old tree, so it is dropped before they are destroyed.
    SetSelectedNodes(nullptr, nullptr);
    if (GetRoot() != nullptr)
        GetRoot()->Clear();
    auto root = std::make_unique<MCBFileBrowserTreeNode>(mBaseFolder, mBaseFolder, false);
    // Depth -1 for the root makes first-level nodes depth 0, the same number as their column.
    root->SetDepth(-1);
    root->SetAbsolutePath(true);
    MCBTreeNode* r = root.get();
    SetRoot(std::move(root));
    std::error_code ec;
    // A missing base folder ends the build only when there are no user folders to show; the
    // browser is then left with an empty root.
    if (!fs::exists(mBaseFolder, ec) && mUserFolders.empty()) {
        CLog::Log("filesystem", kLogError, "Root folder ", mBaseFolder, "not found on disk. Cannot create data tree",
                  At(kCreateDataTree, __LINE__));
        return;
    }
    std::vector<MCBTreeNode*> collected;
    for (const std::string& content : mContentFolders) {
        const fs::path path = fs::path(mBaseFolder) / content;
        // One missing content folder is logged and skipped, and the others are still scanned.
        if (!fs::is_directory(path, ec)) {
            CLog::Log("filesystem", kLogError, "Folder ", path.string(), " not found on disk. Cannot create data tree",
                      At(kCreateDataTree, __LINE__));
            continue;
        }
        for (MCBTreeNode* n : ScanFolder(*r, path, true))
            collected.push_back(n);
    }
    for (const std::string& user : mUserFolders) {
        if (!fs::is_directory(user, ec)) {
            CLog::Log("filesystem", kLogWarning, "Folder ", user, " not found on disk. Did not add it to the data-tree.",
                      At(kCreateDataTree, __LINE__));
            continue;
        }
        // The full path serves as the name as well, so two user folders with the same last part
        // remain distinct; GetDisplayName shortens it for the row.
        auto node = std::make_unique<MCBFileBrowserTreeNode>(user, user, false);
        node->SetAbsolutePath(true);
        node->SetUserFolder(true);
        node->SetDepth(0);
        if (MCBTreeNode* added = r->AddChild(std::move(node)))
            collected.push_back(added);
    }
    // The slashes added at both ends make the search match a whole folder name:
    // "/lib/Kits/Factory/Rock" and a path ending in "/Factory" are read-only,
    // "/lib/FactoryOld/Rock" is not. This must come before the loop below, where ScanFolder hands
    // the flag down.
    for (MCBTreeNode* n : collected)
        n->SetReadOnly(("/" + n->GetPath(false) + "/").find("/Factory/") != std::string::npos);
    // Goes down one level per round and ends when a round finds no more folders.
    while (!collected.empty()) {
        std::vector<MCBTreeNode*> next;
        for (MCBTreeNode* n : collected)
            for (MCBTreeNode* f : ScanFolder(*n, n->GetPath(false), false))
                next.push_back(f);
        collected = std::move(next);
    }
}

// "Factory" comes first and "User" last, then folders before files, then names. A folder "Z", a
// file "b", "User" and "Factory" are sorted as Factory, Z, b, User. Equal names must give false,
// as std::stable_sort needs a strict order.
bool MCBFileBrowser::SortsBefore(const MCBTreeNode& a, const MCBTreeNode& b)
{
    const std::string an = a.GetDisplayName(), bn = b.GetDisplayName();
    if (an == "Factory" || bn == "Factory" || an == "User" || bn == "User") {
        if (an == bn)
            return false;
        if (an == "Factory")
            return true;
        if (an == "User")
            return false;
        if (bn == "Factory")
            return false;
        if (bn == "User")
            return true;
    }
    if (a.IsLeaf() != b.IsLeaf())
        return !a.IsLeaf();
    return NaturalLess(an, bn);
}

std::string MCBFileBrowser::WithoutOrderPrefix(const std::string& name)
{
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    // "01 - Kick" has two digits followed by " - " and becomes "Kick"; "808 Kit" has digits but
    // not that separator and stays whole. A name of digits only is compared at its end, which
    // std::string allows, and stays too.
    if (digits == 0 || name.compare(digits, 3, " - ") != 0)
        return name;
    return name.substr(digits + 3);
}

void MCBFileBrowser::SortChildren(MCBTreeNode& node)
{
    // The children are re-added in their new order, which renumbers them and
    // keeps the name index right.
    std::vector<std::unique_ptr<MCBTreeNode>> taken = node.TakeAllChildren();
    // Stable, so entries that compare equal keep the order of the scan.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto& a, const auto& b) { return SortsBefore(*a, *b); });
    for (auto& n : taken) {
        MCBTreeNode* child = node.AddChild(std::move(n));
        // Renamed only after the sort, so the number still decides the place before it disappears
        // from the name.
        if (child != nullptr && mRemoveOrderPrefix)
            child->SetName(WithoutOrderPrefix(std::string(child->GetName())));
    }
    for (const auto& c : node.GetChildren())
        if (c != nullptr && !c->IsLeaf())
            SortChildren(*c);
}

void MCBFileBrowser::OnDataTreeBuilt()
{
    if (GetRoot() != nullptr)
        SortChildren(*GetRoot());
}

// ------------------------------------------------------------------ rows and removal

bool MCBFileBrowser::IsDeleteAllowed(const MCBTreeNode& node, uint64_t listIndex) const
{
    // A user folder can go only from the first column, where removal just takes it off the list;
    // what lies inside it can't be deleted. Other nodes need to be writable, or the user needs
    // sound design rights. A node that isn't a file node is allowed.
    const MCBFileBrowserTreeNode* file = AsFileNode(&node);
    if (file == nullptr)
        return true;
    const bool rights = GetShared() != nullptr && HasSoundDesignRights(GetShared()->mPresetManager);
    return (listIndex == 0 && file->IsUserFolder()) || (!file->IsUserFolder() && (!file->IsReadOnly() || rights));
}

IMCBBrowser::ItemInfo MCBFileBrowser::GetItemInfo(uint64_t listIndex, uint64_t itemIndex)
{
    ItemInfo info;
    // When no node matches, the caller gets the default values of ItemInfo. The delete flag comes
    // from the same rule that DeleteNodeData checks again, so row and deletion agree.
    if (const MCBTreeNode* node = FindNode(listIndex, itemIndex)) {
        info.readOnly = node->IsReadOnly();
        info.leaf = node->IsLeaf();
        info.displayName = node->GetDisplayName();
        info.deleteAllowed = IsDeleteAllowed(*node, listIndex);
    }
    return info;
}

void MCBFileBrowser::RequestRemoveNode(MCBTreeNode* node)
{
    const MCBFileBrowserTreeNode* file = AsFileNode(node);
    if (file == nullptr)
        return;
    // Nodes outside the user folders take the base class's route; below, only a user folder itself
    // (depth 0) goes on, and a node inside one is ignored.
    if (!file->IsUserFolder()) {
        IMCBBrowser::RequestRemoveNode(node);
        return;
    }
    if (node->GetDepth() != 0)
        return;
    const std::string path = node->GetPath(false);
    // The path must still be on the list, and without a popup to ask the user nothing is removed.
    if (std::find(mUserFolders.begin(), mUserFolders.end(), path) == mUserFolders.end() || GetMessagePopup() == nullptr)
        return;
    MessagePopup* popup = GetMessagePopup();
    popup->Reset(IMessagePopup::Delete);
    popup->SetPopupTitle("Remove Folder");
    popup->SetPopupMessage("Are you sure you want to remove this folder (it will not be deleted from the disk) ?");
    // The popup may answer after the browser is gone or its tree rebuilt. So the callback holds a
    // SafePointer, which turns null with the component, and the path, from which the node is found
    // again.
    juce::Component::SafePointer<MCBFileBrowser> safe(this);
    popup->SetPopupButton(1, "Ok", [safe, path] {
        MCBFileBrowser* browser = safe.getComponent();
        if (browser == nullptr || browser->GetRoot() == nullptr)
            return true;
        MCBTreeNode* again = browser->FindByPath(path);
        if (again != nullptr && browser->RemoveNode(again))
            browser->RefreshData();
        return true;
    });
    popup->SetPopupButton(2, "Cancel", [] { return true; });
    popup->Show();
}

bool MCBFileBrowser::IsInsideContentFolders(const fs::path& path) const
{
    // Both sides are normalised first, so "Kits/../../x" is judged by where it leads. A content
    // folder itself doesn't count as inside, which also keeps it from being deleted; user folders
    // aren't considered.
    const fs::path target = Normal(path);
    for (const std::string& content : mContentFolders)
        if (IsWithin(target, Normal(fs::path(mBaseFolder) / content)))
            return true;
    return false;
}

bool MCBFileBrowser::DeleteNodeData(MCBTreeNode* node)
{
    if (node == nullptr)
        return false;
    const std::string path = node->GetPath(false);
    const MCBFileBrowserTreeNode* file = AsFileNode(node);
    // A listed user folder is only taken off the list and its files stay on the disk. No refresh
    // is asked for, because the callback in RequestRemoveNode does that after RemoveNode.
    if (file != nullptr && file->IsUserFolder() && node->GetDepth() == 0
        && std::find(mUserFolders.begin(), mUserFolders.end(), path) != mUserFolders.end()) {
        RemoveUserFolder(path, false);
        return true;
    }
    // Depth equals the column number; the root's -1 is mapped to 0 because the parameter is
    // unsigned.
    const uint64_t listIndex = node->GetDepth() < 0 ? 0 : static_cast<uint64_t>(node->GetDepth());
    // The rights are checked again here, so the rule holds even if a caller hasn't looked at the
    // row's delete flag.
    if (!IsDeleteAllowed(*node, listIndex) || (file != nullptr && file->IsUserFolder())) {
        CLog::Log("MCBFileBrowser", kLogError, "Failed to remove file", path, "Error code:", "not deletable");
        return false;
    }
    // Last test before the disk is touched, as remove_all takes a whole folder with its content.
    // The root also stops here, since the base folder isn't below any content folder.
    if (!IsInsideContentFolders(path)) {
        CLog::Log("MCBFileBrowser", kLogError, "Failed to remove file", path, "Error code:",
                  "outside the content folders");
        return false;
    }
    std::error_code ec;
    // symlink_status describes the link itself, where status would describe its target.
    const fs::file_status status = fs::symlink_status(path, ec);
    std::uintmax_t removed = 0;
    if (!ec && fs::is_symlink(status))
        removed = fs::remove(path, ec) ? 1 : 0;  // the link, never its target
    else if (!ec)
        removed = fs::remove_all(path, ec);
    // remove_all reports an error as the largest count, hence the cast of -1. A count of 0 means
    // that nothing was there, which is treated as a failure too.
    if (ec || removed == 0 || removed == static_cast<std::uintmax_t>(-1)) {
        CLog::Log("MCBFileBrowser", kLogError, "Failed to remove file", path, "Error code:", ec.message());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ saving

std::string MCBFileBrowser::ParamText(std::size_t index) const
{
    const int id = GetOrderedId(index);
    if (id == -1)
        return {};
    // The controller is fetched through a non-const object, while this read-only method has to
    // stay callable from const code.
    auto* self = const_cast<MCBFileBrowser*>(this);
    DeclarativeUI::IParameterController* controller = self->GetParameterController(id);
    if (controller == nullptr)
        return {};
    const DeclarativeUI::DataView data = controller->GetData();
    if (data.data == nullptr || data.size <= 0)
        return {};
    std::string text(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
    // Cuts at the first zero byte and so undoes the padding that SetTextParam adds.
    return text.substr(0, text.find('\0'));
}

void MCBFileBrowser::SetTextParam(std::size_t index, const std::string& text)
{
    const int id = GetOrderedId(index);
    if (id == -1)
        return;
    DeclarativeUI::IParameterController* controller = GetParameterController(id);
    if (controller == nullptr)
        return;
    std::string bytes = text;
    // A parameter of fixed size gets exactly that many bytes. With size 8, "abc" is padded with
    // five zeros and "abcdefghij" is cut to "abcdefgh", with no zero at the end; ParamText can
    // read both. Without a fixed size the text is sent as it is.
    if (const int32_t size = controller->GetDataSize(); size > 0)
        bytes.resize(static_cast<std::size_t>(size), '\0');
    controller->SetDataFromGui({reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())},
                               false);
}

// The file is written by whatever is connected to SaveFile. The order matters: the signal runs its
// slots before it returns, so the rebuild can find the new file; the parameter is set next,
// because GetInitialNode reads it to find the saved entry in the new tree.
void MCBFileBrowser::SaveImpl(const std::string& path)
{
    if (mSaveFile == nullptr)
        CLog::Log("init", kLogWarning,
                  "\"SaveFile\" signal is not connected to any slot. The file will not be written on the disk.");
    else
        (*mSaveFile)(path);
    // A failed rebuild is logged and the method goes on, so the parameter still receives the saved
    // path.
    try {
        RebuildDataTree();
    } catch (const std::exception& e) {
        const std::string what = e.what();
        CLog::Log("filesystem", kLogError, "Folder ", what.empty() ? std::string("Unknown exception") : what,
                  At(kSaveImpl, __LINE__));
    }
    // Slot 0 takes the full path and is preferred. Slot 2 takes just the name:
    // "/lib/Kits/User/My.kit" becomes "My".
    if (GetOrderedId(0) != -1)
        SetTextParam(0, path);
    else if (GetOrderedId(2) != -1)
        SetTextParam(2, fs::path(path).stem().string());
    MCBTreeNode* initial = GetInitialNode();
    SetSelectedNodes(initial, initial);
}

void MCBFileBrowser::SaveToSelectedNode()
{
    // GetPath returns a text of its own, which remains valid while SaveImpl replaces the tree that
    // holds the node.
    if (MCBTreeNode* selected = GetSelectedNode())
        SaveImpl(selected->GetPath(false));
}

bool MCBFileBrowser::IsValidFileName(const std::string& name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == '.' || name.back() == '.')
        return false;
    if (name.find_first_of("/\\") != std::string::npos)
        return false;
    // Windows reserves its device names with any extension, so only the part before the first dot
    // is compared: "con.txt" becomes "CON" and is refused.
    std::string upper = name.substr(0, name.find('.'));
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* reserved : kReserved)
        if (upper == reserved)
            return false;
    // The length test keeps longer names valid: "COM1" and "lpt9.kit" are refused, "COM10" and
    // "COM0" pass.
    if (upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0)
        && upper[3] >= '1' && upper[3] <= '9')
        return false;
    return true;
}

void MCBFileBrowser::ShowSaveAs()
{
    if (mUserFolder.empty()) {
        CLog::Log("init", kLogDebug, "User folder is none. Can't save file.");
        return;
    }
    if (mTextInput == nullptr)
        return;
    mTextInput->SetTitleText("Save As");
    // The shared popup's second line may hold another use's text.
    mTextInput->SetMessageText({});
    if (TextBox* entry = mTextInput->GetTextEntry()) {
        // The character list still lets through names such as ".a" or "CON", so ConfirmSaveAs
        // checks the name again.
        entry->SetInputRestrictions(
            32, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'");
        entry->SetTextBoxText(GetSelectedNode() != nullptr ? GetSelectedNode()->GetDisplayName() : std::string());
    }
    juce::Component::SafePointer<MCBFileBrowser> safe(this);
    // The popup is shared and may keep this callback after the browser is gone; the SafePointer is
    // then null and the answer is false.
    mTextInput->SetTextCallback([safe](const std::string& name) {
        MCBFileBrowser* browser = safe.getComponent();
        return browser != nullptr && browser->ConfirmSaveAs(name);
    });
    // Clears a cancel action that another user of the popup may have left.
    mTextInput->SetCancelCallback({});
    mTextInput->OpenComponent();
}

// False means that the name was refused and nothing was done. True means that the save was made
// or, for an existing file, that it now depends on the answer to the question.
bool MCBFileBrowser::ConfirmSaveAs(const std::string& name)
{
    if (name.empty() || mUserFolder.empty())
        return false;
    // The first extension is added to the typed name: "My" with ".kit" gives "My.kit" in the user
    // folder. generic_string writes "/" as separator, like GetPath.
    const std::string target =
        (mUserFolder / (mExtensions.empty() ? name : name + mExtensions.front())).generic_string();
    if (!IsValidFileName(name))
        return false;
    std::error_code ec;
    if (fs::exists(target, ec)) {
        if (MessagePopup* popup = GetMessagePopup()) {
            popup->Reset(IMessagePopup::Save);
            popup->SetPopupMessage("File '" + name + "' already exists. Do you want to replace it?");
            juce::Component::SafePointer<MCBFileBrowser> safe(this);
            // The target is captured by value because the button is pressed after this method has
            // returned.
            popup->SetPopupButton(1, "Ok", [safe, target] {
                if (MCBFileBrowser* browser = safe.getComponent())
                    browser->SaveImpl(target);
                return true;
            });
            popup->SetPopupButton(2, "Cancel", [] { return true; });
            popup->Show();
        }
        return true;
    }
    SaveImpl(target);
    EmitConnectedSignal("ItemNameChanged", name);
    return true;
}

// ------------------------------------------------------------------ selection

MCBTreeNode* MCBFileBrowser::FindByPath(const std::string& path) const
{
    if (GetRoot() == nullptr)
        return nullptr;
    // Both paths are normalised as text, so "/lib//Kits/./a.wav" finds "/lib/Kits/a.wav". The disk
    // isn't consulted, and the search walks the tree and builds each node's path until one
    // matches.
    const fs::path wanted = fs::path(path).lexically_normal();
    return GetRoot()->FindFirstIf(
        [&wanted](const MCBTreeNode& n) { return fs::path(n.GetPath(false)).lexically_normal() == wanted; });
}

// Looks in this order: the path parameter, the dummy entry when that path is empty, the default
// item, and at last the first leaf. With a name parameter but no path parameter, only the name is
// searched. mNotFound records that the result is a mere fallback, which UpdateViewFromModel reads
// to choose the texts it emits.
MCBTreeNode* MCBFileBrowser::GetInitialNode()
{
    MCBTreeNode* root = GetRoot();
    const auto fallback = [this, root]() -> MCBTreeNode* {
        mNotFound = true;
        if (root == nullptr)
            return nullptr;
        return root->IsLeaf() ? root : root->FirstLeaf();
    };
    const bool hasPath = GetOrderedId(0) != -1;
    const bool hasName = GetOrderedId(2) != -1;
    const Options& o = GetOptions();
    if (!hasPath && !hasName && o.defaultItem.empty())
        return fallback();
    if (!hasPath && hasName) {
        mNotFound = false;
        MCBTreeNode* found = root != nullptr ? root->FindLeafByDisplayName(ParamText(2)) : nullptr;
        // An unknown name also ends at the first leaf, but mNotFound stays false on this route.
        if (found == nullptr && root != nullptr)
            found = root->IsLeaf() ? root : root->FirstLeaf();
        return found;
    }
    const std::string selected = hasPath ? ParamText(0) : std::string();
    std::string searched;
    if (!selected.empty()) {
        searched = selected;
    } else if (!o.dummyItem.empty()) {
        mNotFound = false;
        return root != nullptr ? root->FindFirstIf([](const MCBTreeNode& n) { return n.IsDummy(); }) : nullptr;
    } else if (!o.defaultItem.empty()) {
        // The default item is given relative to the base folder, while the nodes carry full paths.
        searched = (fs::path(mBaseFolder) / o.defaultItem).string();
    } else {
        return fallback();
    }
    if (MCBTreeNode* found = FindByPath(searched)) {
        mNotFound = false;
        return found;
    }
    return fallback();
}

void MCBFileBrowser::UpdateViewFromModel(int paramId)
{
    if (paramId == GetOrderedId(4)) {
        IMCBBrowser::UpdateViewFromModel(paramId);
        return;
    }
    // Apart from slot 4, which the base class handles, only the path parameter moves the
    // selection; the test for -1 keeps an unbound slot from matching.
    if (paramId != GetOrderedId(0) || paramId == -1 || GetRoot() == nullptr)
        return;
    ApplyInitialNode();
    MCBTreeNode* selected = GetSelectedNode();
    if (selected == nullptr)
        return;
    // The keys go on from the restored selection's list.
    SetLastListIndex(selected->GetDepth());
    // One row index per column: a path of 2, 0, 5 selects row 2 in the first list, row 0 in the
    // second and row 5 in the third, creating lists that don't exist yet.
    const std::vector<uint64_t> path = selected->GetIndexPath();
    for (std::size_t i = 0; i < path.size(); ++i)
        GetOrCreateList(i)->SelectIndex(static_cast<int64_t>(path[i]), true);
    if (selected->GetParent() != nullptr) {
        if (mNotFound) {
            const std::string text = ParamText(0);
            EmitBrowserSignal("ItemPathChanged", "");
            EmitBrowserSignal("ItemNameChanged", text.empty() || IsLegacy() ? "" : fs::path(text).stem().string());
            EmitBrowserSignal("ParentItemNameChanged", "");
            EmitBrowserSignal("FirstColumnItemNameChanged", "");
        } else {
            EmitBrowserSignal("ItemPathChanged", selected->GetPath(false));
            EmitBrowserSignal("ItemNameChanged", selected->GetDisplayName());
            EmitBrowserSignal("ParentItemNameChanged", selected->GetParent()->GetDisplayName());
            EmitBrowserSignal("FirstColumnItemNameChanged", selected->GetTopAncestor()->GetDisplayName());
        }
    }
    RebuildListsFromSelection();
}

// ------------------------------------------------------------------ user folders

std::string MCBFileBrowser::GetUserFoldersFilePath() const
{
    // Uses the resources folder even when the browser shows the sample folder. Callers check first
    // that a file name is set, as an empty one would give the folder itself.
    const SShared* shared = GetShared();
    const std::string resources = shared != nullptr && !shared->mResourcesFolder.empty()
                                      ? shared->mResourcesFolder
                                      : Resources::GetInstance().GetResourcesFolder();
    return DataFilePath(resources, mUserFoldersFile);
}

void MCBFileBrowser::LoadUserFolders()
{
    // Cleared first, so a missing or unreadable file gives an empty list and not the previous one.
    mUserFolders.clear();
    if (mUserFoldersFile.empty())
        return;
    const juce::File file(GetUserFoldersFilePath());
    if (!file.existsAsFile())
        return;
    const juce::var parsed = juce::JSON::parse(file.loadFileAsString());
    if (!parsed.isObject())
        return;
    // Expects an object such as {"user-folders": ["/a", "/b"]}. A missing or differently typed
    // property gives no array and thus no folders, and entries that aren't texts are skipped.
    const juce::var list = parsed.getProperty("user-folders", juce::var());
    if (const juce::Array<juce::var>* entries = list.getArray())
        for (const juce::var& entry : *entries)
            if (entry.isString())
                mUserFolders.push_back(entry.toString().toStdString());
}

bool MCBFileBrowser::SaveUserFolders()
{
    if (mUserFoldersFile.empty())
        return false;
    const fs::path path = GetUserFoldersFilePath();
    std::error_code ec;
    // The file's folder may not exist on the first save.
    if (!fs::exists(path, ec))
        fs::create_directories(path.parent_path(), ec);
    juce::Array<juce::var> entries;
    for (const std::string& folder : mUserFolders)
        entries.add(juce::var(juce::String::fromUTF8(folder.c_str())));
    // The object is reference counted; the juce::var made from it two lines below takes it over
    // and frees it.
    auto* object = new juce::DynamicObject();
    object->setProperty("user-folders", entries);
    const std::string text = juce::JSON::toString(juce::var(object), false).toStdString();
    // The list is written beside itself and then renamed over the old one.
    const fs::path temporary = path.string() + ".tmp";
    bool written = false;
    {
        // The inner block closes the stream before the rename, which Windows may refuse for an
        // open file. The flush comes before the state is read, so that a failed write is noticed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out << text;
            out.flush();
            written = static_cast<bool>(out);
        }
    }
    if (written) {
        // The old list is replaced in a single step; if writing or renaming fails, it is still
        // there unchanged.
        fs::rename(temporary, path, ec);
        written = !ec;
    }
    if (!written) {
        std::error_code ignored;
        // remove would also delete an empty folder, so one that happens to bear the temporary name
        // is left alone.
        if (!fs::is_directory(temporary, ignored))
            fs::remove(temporary, ignored);
        CLog::Log("gui", kLogError, "Could not open user folder list JSON file ", mUserFoldersFile, " for saving");
    }
    return written;
}

void MCBFileBrowser::AddUserFolder(const std::string& path)
{
    std::error_code ec;
    // canonical needs an existing path and resolves links and "..", so different spellings of a
    // folder end up as one entry in the comparison below. A failure shows the message and leaves
    // the list unchanged.
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) {
        CLog::Log("filesystem", kLogError, "Tried to add unsupported user path to MCB : ", GetName(),
                  ". Error path is : ", path);
        if (MessagePopup* popup = GetMessagePopup()) {
            popup->Reset(IMessagePopup::Save);
            popup->SetPopupTitle("User Folder Error");
            popup->SetPopupMessage(
                "Hard drives cannot be added as a user folder.\nOnly folders containing audio files can be added.");
            popup->Show();
        }
        return;
    }
    const std::string text = canonical.string();
    if (std::any_of(mUserFolders.begin(), mUserFolders.end(),
                    [&canonical](const std::string& f) { return fs::path(f) == canonical; }))
        return;
    // The file has to be written before the refresh, because CreateDataTree begins by reading the
    // list back from it.
    mUserFolders.push_back(text);
    SaveUserFolders();
    RefreshData();
}

void MCBFileBrowser::RemoveUserFolder(const std::string& path, bool refresh)
{
    std::error_code ec;
    // Unlike canonical, this accepts a path that no longer exists, so a folder already gone from
    // the disk can still be taken off the list.
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) {
        CLog::Log("filesystem", kLogError, "Tried to delete unsupported user path to MCB : ", GetName(),
                  ". Error path is : ", path);
        return;
    }
    const auto it = std::find_if(mUserFolders.begin(), mUserFolders.end(), [&](const std::string& f) {
        // The path as given is compared too, since entries read from the file may not be in
        // canonical form.
        return fs::path(f) == canonical || fs::path(f) == fs::path(path);
    });
    if (it != mUserFolders.end())
        mUserFolders.erase(it);
    SaveUserFolders();
    // DeleteNodeData passes false because its caller refreshes; the slot passes true.
    if (refresh)
        RefreshData();
}

// ------------------------------------------------------------------ slots and signals

bool MCBFileBrowser::RegisterSlotImpl(const std::string& name)
{
    if (name == "SaveAs") {
        RegisterSlot<void()>(name, [this] { ShowSaveAs(); });
        return true;
    }
    if (name == "Save") {
        RegisterSlot<void()>(name, [this] { SaveToSelectedNode(); });
        return true;
    }
    if (name == "DeletePreSelected") {
        RegisterSlot<void()>(name, [] {});
        return true;
    }
    if (name == "AddUserFolder") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& p) { AddUserFolder(p); });
        return true;
    }
    if (name == "RemoveUserFolder") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& p) { RemoveUserFolder(p, true); });
        return true;
    }
    return IMCBBrowser::RegisterSlotImpl(name);
}

bool MCBFileBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name != "SaveFile")
        return IMCBBrowser::RegisterSignalImpl(name);
    // Created on the first request only, so earlier connections survive a second one. Until then
    // the pointer is null, which is how SaveImpl knows that nobody will write the file.
    if (mSaveFile == nullptr)
        mSaveFile = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
    RegisterSignal(name, mSaveFile.get());
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
