#include "browser/QuirvelHardwareFolderList.h"

#include <algorithm>

#include <boost/format.hpp>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "hwcontent/ContentHost.h"
#include "hwpresets/PresetResourceIndex.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::DeclarativeUI::SmartComponent;

Item::Item(const std::string& name, QuirvelHardwareFolderList& list, Hardware::RemotePath path,
           JuceKorvaneLib::DeclarativeUI::SShared* shared)
    : SmartComponent(name), mShared(shared), mList(list), mPath(std::move(path))
{
}

Item::~Item() = default;

IContentPopup* Item::GetMessagePopup()
{
    if (mShared == nullptr)
        return nullptr;
    if (!mPopup)
        mPopup = std::make_unique<MessagePopupMixin>(SharedMessagePopupLookup(*mShared));
    try
    {
        return &mPopup->GetMessagePopup();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "[QuirvelHardwareFolderList] ", e.what());
        return nullptr;
    }
}

void Item::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
    {
        SmartComponent::mouseDown(e);
        return;
    }
    juce::PopupMenu menu;
    menu.addItem(1, "Get from hardware");
    menu.addItem(2, "Remove");
    juce::Component::SafePointer<Item> self(this);
    JuceKorvaneLib::DeclarativeUI::ShowPopupMenuAsync(menu, {}, [self](int choice) {
        if (self == nullptr)
            return;
        if (choice == 1)
            self->mList.GetFromHardware(self->mPath, self->GetMessagePopup());
        else if (choice == 2)
            self->mList.AskRemove(self->mPath, self->GetMessagePopup());
    });
}

QuirvelHardwareFolderList::QuirvelHardwareFolderList(const std::string& name, FolderListHost host,
                                                     Hardware::RemotePath folder,
                                                     JuceKorvaneLib::DeclarativeUI::SShared* shared)
    : Flex(name), mHost(std::move(host)), mFolder(std::move(folder)), mShared(shared)
{
    if (mHost.contentScanned != nullptr)
    {
        auto alive = mAlive;
        mPostedRefresh = mHost.contentScanned->connect([this, alive, post = mHost.post] {
            if (post)
                post([this, alive] {
                    if (*alive)
                        Refresh();
                });
        });
    }
}

QuirvelHardwareFolderList::~QuirvelHardwareFolderList()
{
    *mAlive = false;
    mPostedRefresh.disconnect();
    mDirectRefresh.disconnect();
}

QuirvelHardwareFolderList* QuirvelHardwareFolderList::Create(const XmlNode* node, const std::string& name,
                                                             FolderListHost host,
                                                             JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    const XmlNode* style = node != nullptr ? shared.GetStyle(node) : nullptr;
    const XmlAttribute* attribute = node != nullptr ? JuceKorvaneLib::FindAttribute("folder", node, style) : nullptr;
    if (attribute == nullptr)
        throw CException("Attribute (Folder) required not defined", "Korvane::Quirvel::QuirvelHardwareFolderList",
                         __LINE__);
    std::string folder = shared.ResolveText(std::string_view(attribute->value(), attribute->value_size()),
                                            shared.mStringConstants);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    auto list = std::make_unique<QuirvelHardwareFolderList>(name, std::move(host),
                                                            Hardware::RemotePath(std::filesystem::u8path(folder)),
                                                            &shared);
    list->ReadAttributes(node, shared, style, false);
    return list.release();
}

void QuirvelHardwareFolderList::PostWhileAlive(const FolderListHost& host, const std::shared_ptr<bool>& alive,
                                               std::function<void()> function)
{
    if (!host.post)
        return;
    host.post([alive, function = std::move(function)] {
        if (*alive)
            function();
    });
}

void QuirvelHardwareFolderList::UpdateAfterChildrenLoading()
{
    Flex::UpdateAfterChildrenLoading();
    if (GetChildCount() == 0)
        throw CException("[QuirvelHardwareFolderList] No children found", "Korvane::Quirvel::QuirvelHardwareFolderList",
                         __LINE__);
    SmartComponent* first = GetChildAt(0);
    mTemplate = std::make_unique<SmartComponent>(first->GetName());
    mTemplate->CopyLookFrom(*first);
    if (GetChildCount() > 1)
        CLog::Log("gui", kLogWarning, "Multiple children found, only one expected");
    if (mShared != nullptr)
    {
        std::string browserName = GetName();
        for (std::size_t at = browserName.find(kPairSuffix); at != std::string::npos;
             at = browserName.find(kPairSuffix))
            browserName.erase(at, std::string(kPairSuffix).size());
        mBrowser = mShared->GetRequiredComponentAs<JuceKorvaneLib::IMCBBrowser>(browserName, GetName(),
                                                                               "paired browser");
    }
}

void QuirvelHardwareFolderList::InitAfterAllGUILoaded()
{
    Flex::InitAfterAllGUILoaded();
    if (mHost.contentScanned != nullptr && !mDirectRefresh.connected())
        mDirectRefresh = mHost.contentScanned->connect([this] { Refresh(); });
}

bool QuirvelHardwareFolderList::RegisterSlotImpl(const std::string& name)
{
    if (name != "Refresh")
        return Flex::RegisterSlotImpl(name);
    RegisterSlot(name, std::function<void()>([this] { Refresh(); }));
    return true;
}

void QuirvelHardwareFolderList::CopyLook(SmartComponent& row) const
{
    if (mTemplate)
        row.CopyLookFrom(*mTemplate);
}

void QuirvelHardwareFolderList::AddItem(std::unique_ptr<SmartComponent> component)
{
    component->SetRootContext(GetRootContext());
    component->AddListener(this);
    addAndMakeVisible(component.get());
    AddSmartChild(component.release());
}

std::vector<std::string> QuirvelHardwareFolderList::GetRowTexts() const
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        texts.push_back(GetChildAt(i)->GetText());
    return texts;
}

void QuirvelHardwareFolderList::Refresh()
{
    if (mLoading->exchange(true))
        return;
    DeleteAllChildren();
    auto loading = std::make_unique<SmartComponent>(GetName() + "_Listener_Loading");
    CopyLook(*loading);
    loading->SetText("Loading...");
    AddItem(std::move(loading));
    PerformLayout();
    const std::optional<Hardware::ContentKind> kind = mFolder.GetKind();
    const std::string word = !kind ? "<unknown>" : *kind == Hardware::ContentKind::Wavetable ? "wavetables" : "samples";
    mHost.queue.Add(
        (boost::format("Refresh %1%") % word).str(),
        [this, alive = mAlive, loading = mLoading, host = mHost](Hardware::CommandQueue&) {
            struct ClearLoading
            {
                std::shared_ptr<std::atomic<bool>> flag;
                ~ClearLoading() { flag->store(false); }
            } clear{loading};
            try
            {
                std::vector<Hardware::RemotePath> entries = GetFolderItems();
                PostWhileAlive(host, alive, [this, entries] { BuildRows(entries); });
            }
            catch (...)
            {
                PostWhileAlive(host, alive, [this] {
                    DeleteAllChildren();
                    PerformLayout();
                });
                throw;
            }
        },
        kRefreshPriority);
}

std::vector<Hardware::RemotePath> QuirvelHardwareFolderList::GetFolderItems()
{
    std::vector<Hardware::RemotePath> entries;
    try
    {
        Hardware::DirectoryListing listing = mHost.filesystem.ListDirectory(mFolder);
        entries.reserve(static_cast<std::size_t>(listing.count));
        CLog::Log("controller", kLogInfo, "Folder ", mFolder.ToString(), ": ", listing.count, " items found");
        while (listing.next)
        {
            std::optional<Hardware::FilesystemEntry> entry = listing.next();
            if (!entry)
                break;
            CLog::Log("controller", kLogDebug, "\tItem: ", entry->path.ToString());
            entries.push_back(entry->path);
        }
        std::sort(entries.begin(), entries.end(), [](const Hardware::RemotePath& a, const Hardware::RemotePath& b) {
            return a.GetPath().filename().string() < b.GetPath().filename().string();
        });
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "Caught exception: ", e.what());
        entries.clear();
    }
    return entries;
}

std::string QuirvelHardwareFolderList::RowText(const Hardware::RemotePath& path) const
{
    std::size_t users = 0;
    mHost.index.ForEachPresetUsing(path, [&users](const Hardware::PresetResourceIndex::Record&) { ++users; });
    return (boost::format("%1% (%2%)") % path.GetPath().filename().string() % users).str();
}

std::unique_ptr<Item> QuirvelHardwareFolderList::CreateItem(const std::string& index, const Hardware::RemotePath& path)
{
    auto item = std::make_unique<Item>(GetName() + "_Listener_" + index, *this, path, mShared);
    CopyLook(*item);
    item->SetText(RowText(path));
    return item;
}

void QuirvelHardwareFolderList::BuildRows(const std::vector<Hardware::RemotePath>& entries)
{
    DeleteAllChildren();
    for (std::size_t i = 0; i < entries.size(); ++i)
        AddItem(CreateItem(std::to_string(i), entries[i]));
    // The list takes the length of its rows, then lays them out at it.
    const bool adapting = IsAdaptingToChildren();
    SetAdaptToChildren(true);
    PerformLayout();
    SetAdaptToChildren(adapting);
    PerformLayout();
}

void QuirvelHardwareFolderList::GetFromHardware(const Hardware::RemotePath& path, IContentPopup* popup)
{
    const std::string file = path.GetPath().filename().string();
    if (popup != nullptr)
    {
        popup->Reset(PopupKind::Info);
        popup->SetTitle("Downloading...");
        popup->SetMessage((boost::format("Downloading '%1%', please wait ...") % file).str());
        popup->SetButton(1, "", [] { return true; });
        popup->Show();
    }
    mHost.queue.Add(
        (boost::format("Downloading %1%") % path.ToString()).str(),
        [this, alive = mAlive, host = mHost, path, popup](Hardware::CommandQueue&) {
            try
            {
                const std::optional<Hardware::LocalPath> local = path.ToLocalPath();
                if (!local)
                    throw std::runtime_error("Cannot get local path from remote path: " + path.ToString());
                host.filesystem.Download(path, *local);
                PostWhileAlive(host, alive, [this, popup] {
                    if (mBrowser != nullptr)
                        mBrowser->RefreshData();
                    if (popup != nullptr)
                        popup->Close();
                });
            }
            catch (const std::exception& e)
            {
                const std::string message = (boost::format("Cannot download:\n%1%") % e.what()).str();
                PostWhileAlive(host, alive, [popup, message] {
                    if (popup != nullptr)
                    {
                        popup->Reset(PopupKind::Error);
                        popup->SetTitle("Error");
                        popup->SetMessage(message);
                        popup->SetButton(1, "Close", [] { return true; });
                        popup->Show();
                    }
                });
            }
        },
        0);
}

void QuirvelHardwareFolderList::AskRemove(const Hardware::RemotePath& path, IContentPopup* popup)
{
    const std::string file = path.GetPath().filename().string();
    std::string message = (boost::format("You are about to delete '%1%' from your hardware. Presets using this will "
                                         "revert to the default sample on the next load. Do you want to "
                                         "continue?\nAffected presets:\n") %
                           file)
                              .str();
    mHost.index.ForEachPresetUsing(path, [&message](const Hardware::PresetResourceIndex::Record& record) {
        message += "- " + record.name + "\n";
    });
    if (popup == nullptr)
        return;
    popup->Reset(PopupKind::Warning);
    popup->SetTitle((boost::format("Delete '%1%'?") % file).str());
    popup->SetMessage(message);
    auto alive = mAlive;
    popup->SetButton(1, "Delete", [this, alive, path, popup] {
        if (*alive)
            Remove(path, popup);
        return true;
    });
    popup->SetButton(2, "Cancel", [] { return true; });
    popup->Show();
}

void QuirvelHardwareFolderList::Remove(const Hardware::RemotePath& path, IContentPopup* popup)
{
    mHost.queue.Add(
        (boost::format("Deleting %1%") % path.GetPath().filename().string()).str(),
        [alive = mAlive, host = mHost, path, popup](Hardware::CommandQueue&) {
            try
            {
                host.filesystem.Remove(path);
                PostWhileAlive(host, alive, [host, path, popup] {
                    if (popup != nullptr)
                        popup->Close();
                    // A file outside the standard folders has no kind of its
                    // own: the storage of both kinds is recomputed. The unit's
                    // content is scanned again, which refreshes the lists.
                    const std::optional<Hardware::ContentKind> kind = path.GetKind();
                    if (!kind)
                        KLOG_LOC("comm", kLogError, "assert fail  => ", "!!standard_folder");
                    if (host.recomputeStorage)
                    {
                        if (kind)
                            host.recomputeStorage(*kind);
                        else
                            for (const Hardware::ContentKind each :
                                 {Hardware::ContentKind::Sample, Hardware::ContentKind::Wavetable})
                                host.recomputeStorage(each);
                    }
                    if (host.scanContent)
                        host.scanContent();
                });
            }
            catch (const std::exception& e)
            {
                CLog::Log("comm", kLogError, e.what());
                const std::string message = (boost::format("Error deleting '%1%' from hardware:\n%2%") %
                                             path.GetPath().filename().string() % e.what())
                                                .str();
                PostWhileAlive(host, alive, [popup, message] {
                    if (popup != nullptr)
                    {
                        popup->Reset(PopupKind::Error);
                        popup->SetTitle("Cannot delete");
                        popup->SetMessage(message);
                        popup->SetButton(1, "Close", [] { return true; });
                        popup->Show();
                    }
                });
            }
        },
        0);
}

} // namespace Korvane::Quirvel
