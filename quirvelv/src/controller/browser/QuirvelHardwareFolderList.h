#pragma once
// What one folder of the unit holds ("qv_hw_folder_list"): one row per file,
// its name and how many presets of the unit use it, listed on the command
// queue and rebuilt on the message thread whenever the unit's content was
// scanned again. A right click on a row gets the file into the local mirror
// or removes it from the unit. The first declared child is the look of the
// rows; the list is paired with the local browser of the same content (its
// name without " HW List").
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "hwstorage/StandardPaths.h"
#include "jucekorvanelib/widgets/layout/Flex.h"

namespace Korvane::JuceKorvaneLib {
class IMCBBrowser;
}

namespace Korvane::Quirvel {

namespace Hardware {
class CommandQueue;
class IFilesystemProvider;
class PresetResourceIndex;
class StorageController;
} // namespace Hardware

class IContentPopup;
class MessagePopupMixin;

// What the folder list works with (the product controller's parts).
struct FolderListHost
{
    Hardware::IFilesystemProvider& filesystem;
    Hardware::CommandQueue& queue;
    Hardware::PresetResourceIndex& index;
    std::function<void(std::function<void()>)> post;
    // Emitted after every scan of the unit's content.
    boost::signals2::signal<void()>* contentScanned = nullptr;
    // After a removal: the kind's storage recomputed and the content scanned.
    std::function<void(Hardware::ContentKind)> recomputeStorage;
    std::function<void()> scanContent;
};

class QuirvelHardwareFolderList;

// One row of a folder list: a file of the unit's folder. A right click
// offers "Get from hardware" and "Remove".
class Item : public JuceKorvaneLib::DeclarativeUI::SmartComponent
{
public:
    Item(const std::string& name, QuirvelHardwareFolderList& list, Hardware::RemotePath path,
         JuceKorvaneLib::DeclarativeUI::SShared* shared);
    ~Item() override;
    void mouseDown(const juce::MouseEvent& e) override;
    const Hardware::RemotePath& GetPath() const { return mPath; }
    // The shared "MessagePopup", looked up on first use and kept; null (and
    // logged) when the GUI has none.
    IContentPopup* GetMessagePopup();

private:
    JuceKorvaneLib::DeclarativeUI::SShared* mShared = nullptr;
    std::unique_ptr<MessagePopupMixin> mPopup;
    QuirvelHardwareFolderList& mList;
    Hardware::RemotePath mPath;
};

class QuirvelHardwareFolderList : public JuceKorvaneLib::DeclarativeUI::Flex
{
public:
    static constexpr int32_t kRefreshPriority = 100;
    static constexpr const char* kPairSuffix = " HW List";

    QuirvelHardwareFolderList(const std::string& name, FolderListHost host, Hardware::RemotePath folder,
                              JuceKorvaneLib::DeclarativeUI::SShared* shared);
    ~QuirvelHardwareFolderList() override;

    // "qv_hw_folder_list" with its required "folder" (a "/" is added at its end).
    static QuirvelHardwareFolderList* Create(const XmlNode* node, const std::string& name, FolderListHost host,
                                             JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // Shows "Loading..." and lists the folder on the queue; a refresh while
    // one runs is dropped.
    void Refresh();
    // The folder's entries sorted by name, byte by byte (worker thread).
    std::vector<Hardware::RemotePath> GetFolderItems();

    const Hardware::RemotePath& GetFolder() const { return mFolder; }
    // The rows' texts, in order.
    std::vector<std::string> GetRowTexts() const;
    // What a row's menu runs, with the row's message popup (none: nothing
    // shown). The popup is a shared component of the GUI: it outlives rows.
    void GetFromHardware(const Hardware::RemotePath& path, IContentPopup* popup);
    void AskRemove(const Hardware::RemotePath& path, IContentPopup* popup);
    void Remove(const Hardware::RemotePath& path, IContentPopup* popup);
    // The "%1% (%2%)" text of a file and the presets that use it.
    std::string RowText(const Hardware::RemotePath& path) const;
    // The row of an entry: named by the list's listener name, "_" and the
    // index text, with the declared row's look and the file's text.
    std::unique_ptr<Item> CreateItem(const std::string& index, const Hardware::RemotePath& path);
    // A row joins the list, shown and listened to.
    void AddItem(std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SmartComponent> component);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void BuildRows(const std::vector<Hardware::RemotePath>& entries);
    void CopyLook(JuceKorvaneLib::DeclarativeUI::SmartComponent& row) const;
    static void PostWhileAlive(const FolderListHost& host, const std::shared_ptr<bool>& alive,
                               std::function<void()> function);

    FolderListHost mHost;
    Hardware::RemotePath mFolder;
    JuceKorvaneLib::DeclarativeUI::SShared* mShared = nullptr;
    std::shared_ptr<std::atomic<bool>> mLoading = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SmartComponent> mTemplate;
    JuceKorvaneLib::IMCBBrowser* mBrowser = nullptr;
    boost::signals2::scoped_connection mPostedRefresh;
    boost::signals2::scoped_connection mDirectRefresh;
};

} // namespace Korvane::Quirvel
