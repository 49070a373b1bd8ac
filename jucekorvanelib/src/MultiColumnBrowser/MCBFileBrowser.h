#pragma once
// The multi-column browser over the file system (element "MCBFileBrowser"):
// the factory and user content folders of a root folder (or the root folder
// alone) and the folders the user registered, with the files of the accepted
// extensions, sorted "Factory" first, "User" last, folders before files and
// names in natural order. It saves under a new name into the user folder
// (asking before a replace) or over the selected file, by emitting "SaveFile"
// with the target path; it removes files (inside its content folders only,
// a link as a link) and unregisters user folders. The user folders are kept
// in a JSON file of the resources folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"

namespace Korvane::JuceKorvaneLib {

class TextInputPopup;

class MCBFileBrowserTreeNode : public MCBTreeNode
{
public:
    MCBFileBrowserTreeNode(std::string name, std::string pathText, bool isLeaf)
        : MCBTreeNode(std::move(name), std::move(pathText), isLeaf)
    {
    }
    // The name without its folder and from its last "." on.
    std::string GetDisplayName() const override;
    // An absolute node's segment; else the parent's path, "/" and the segment.
    std::string GetPath(bool folderOnly = false) const override;
    bool IsUserFolder() const { return mUserFolder; }
    void SetUserFolder(bool on) { mUserFolder = on; }

private:
    bool mUserFolder = false;
};

class MCBFileBrowser : public IMCBBrowser
{
public:
    // "root-folder" is required; "wildcards" and "extensions" exclude each other.
    static MCBFileBrowser* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    MCBFileBrowser(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared,
                   const DeclarativeUI::ParamList& params);
    ~MCBFileBrowser() override;

    void InitAfterAllGUILoaded() override;
    ItemInfo GetItemInfo(uint64_t listIndex, uint64_t itemIndex) override;
    void RequestRemoveNode(MCBTreeNode* node) override;
    bool DeleteNodeData(MCBTreeNode* node) override;
    void SaveToSelectedNode() override;
    void OnDataTreeBuilt() override;
    MCBTreeNode* GetInitialNode() override;
    void CreateDataTree() override;
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    void SaveImpl(const std::string& path);
    void ShowSaveAs();
    bool ConfirmSaveAs(const std::string& name);
    void LoadUserFolders();
    // Written to a temporary file beside the list, then renamed over it: a
    // failed write keeps the previous list. False when it failed.
    bool SaveUserFolders();
    void AddUserFolder(const std::string& path);
    void RemoveUserFolder(const std::string& path, bool refresh);

    // Whether a node's row offers deletion: a user folder at the first
    // column, or any other node outside the user folders that is writable.
    bool IsDeleteAllowed(const MCBTreeNode& node, uint64_t listIndex) const;
    // Whether the path, made absolute without following links, lies inside
    // one of the content folders.
    bool IsInsideContentFolders(const std::filesystem::path& path) const;

    const std::string& GetBaseFolder() const { return mBaseFolder; }
    const std::filesystem::path& GetUserFolder() const { return mUserFolder; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    const std::vector<std::string>& GetContentFolders() const { return mContentFolders; }
    const std::vector<std::string>& GetUserFolders() const { return mUserFolders; }
    std::string GetUserFoldersFilePath() const;
    bool IsNotFound() const { return mNotFound; }
    void SetTextInputPopup(TextInputPopup* popup) { mTextInput = popup; }

    // Order of siblings: "Factory" first, "User" last, folders before files,
    // then the display names in case-insensitive natural order.
    static bool SortsBefore(const MCBTreeNode& a, const MCBTreeNode& b);
    // "01 - Intro" gives "Intro"; other names are kept.
    static std::string WithoutOrderPrefix(const std::string& name);
    // Part of the Save As name check: not empty, no leading or trailing space
    // or dot, no reserved device name, no separator.
    static bool IsValidFileName(const std::string& name);

private:
    std::vector<MCBTreeNode*> ScanFolder(MCBTreeNode& parent, const std::filesystem::path& folder, bool topLevel);
    void SortChildren(MCBTreeNode& node);
    MCBTreeNode* FindByPath(const std::string& path) const;
    std::string ParamText(std::size_t index) const;
    void SetTextParam(std::size_t index, const std::string& text);

    std::string mBaseFolder;
    std::filesystem::path mUserFolder;
    std::vector<std::string> mExtensions;
    std::vector<std::string> mIgnoredFolders;
    bool mOneFolderLevelOnly = false;
    bool mUsesSampleFolder = false;
    bool mRemoveOrderPrefix = false;
    std::string mUserFoldersFile;
    TextInputPopup* mTextInput = nullptr;
    std::vector<std::string> mContentFolders;
    std::vector<std::string> mUserFolders;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mSaveFile;
    bool mNotFound = false;
};

}  // namespace Korvane::JuceKorvaneLib
