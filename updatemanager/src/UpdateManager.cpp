#include "updatemanager/UpdateManager.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/filesystem.hpp>
#include <boost/property_tree/ptree.hpp>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/Timing.h"
#include "updatemanager/Constants.h"
#include "updatemanager/HttpClient.h"
#include "updatemanager/InstallThread.h"

namespace Korvane::UpdateManager {

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

// A name that stays inside the folder it is joined to.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string Joined(const std::vector<std::string>& ids, const char* separator)
{
    std::string s;
    for (std::size_t i = 0; i < ids.size(); ++i)
        s += (i ? separator : "") + ids[i];
    return s;
}

} // namespace

UpdateManager::UpdateManager(const std::string& definitionPath, const std::string& url,
                             const std::map<std::string, std::string>& parameters)
    : scanner(kPlatformName), serverUrl(url), requestParameters(parameters), scannerDefinitionPath(definitionPath),
      platform(kPlatformName)
{
    if (!scannerDefinitionPath.empty())
        scanner.LoadScannerDefinition(scannerDefinitionPath);
    CLog::Log(kCatUpdateManager, kLogInfo, " Initialize UpdateManager");
    std::string downloads;
    if (GetKnownFolderPath(KnownFolderId::Downloads, downloads) && !downloads.empty())
        downloadFolder = fs::path(downloads) / kOwnDownloadFolderName;
}

UpdateManager::~UpdateManager()
{
    CLog::Log(kCatUpdateManager, kLogInfo, " Terminate UpdateManager");
    if (CSingleton<InstallThread>::Exists())
        CSingleton<InstallThread>::Destroy();
}

std::string UpdateManager::SharedFolder()
{
    std::string programData;
    if (!GetKnownFolderPath(KnownFolderId::ProgramData, programData))
        return {};
    return (fs::path(programData) / "Korvane" / "Shared").string();
}

ProductKey UpdateManager::ResolveProductKey(const ProductKey& key) const
{
    const auto it = aliases.find(key);
    return it == aliases.end() ? key : it->second;
}

ProductDescription& UpdateManager::GetProduct(const ProductKey& key)
{
    const auto it = products.find(ResolveProductKey(key));
    if (it == products.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

bool UpdateManager::Request(const std::string& url, const std::map<std::string, std::string>& headers,
                            std::string& reply) const
{
    HttpClient client;
    return GetReplyText(client, url, headers, reply);
}

fs::path UpdateManager::GetDownloadPath(const std::string& url) const
{
    const std::size_t slash = url.find_last_of('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    const std::size_t query = name.find_first_of("?#");
    if (query != std::string::npos)
        name.resize(query);
    if (downloadFolder.empty() || !IsPlainFileName(name))
        return {};
    return downloadFolder / name;
}

namespace {

// The products whose releases are asked for, by product type.
std::map<std::string, std::vector<std::string>> ResourceGroups(const std::vector<ProductModel>& models)
{
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& model : models)
        if (model.getResources)
            groups[model.type].push_back(model.id);
    return groups;
}

} // namespace

void UpdateManager::EnterModels(const std::vector<ProductModel>& models)
{
    CLog::Log(kCatUpdateManager, kLogInfo, " Getting descriptions for all products");
    for (const auto& model : models)
    {
        ProductDescription& entry = products[model.Key()];
        static_cast<ProductModel&>(entry) = model;
    }
}

void UpdateManager::ProcessProductInfo(const std::vector<ProductModel>& models)
{
    CTiming timing("ProcessProductInfo", kLogInfo, "timing");
    EnterModels(models);
    QueryResourcesServer(ResourceGroups(models), platform);
}

ServiceAnswer UpdateManager::FetchProductInfo(const std::vector<ProductModel>& models) const
{
    return FetchResources(ResourceGroups(models), platform);
}

void UpdateManager::QueryResourcesServer(const std::map<std::string, std::vector<std::string>>& groups,
                                         const std::string& platformName)
{
    TakeResources(FetchResources(groups, platformName));
}

ServiceAnswer UpdateManager::FetchResources(const std::map<std::string, std::vector<std::string>>& groups,
                                            const std::string& platformName) const
{
    ServiceAnswer answer;
    if (groups.empty())
        return answer;
    if (serverUrl.empty())
    {
        CLog::Log(kCatUpdateManager, kLogWarning, " No update service address: no request made");
        answer.failure = "no update service address is set";
        return answer;
    }
    HttpClient client;
    for (const auto& [type, ids] : groups)
    {
        ServiceAnswer::Reply reply;
        reply.type = type;
        reply.ids = ids;
        const std::string url = BuildResourcesUrl(serverUrl, type, ids, platformName, kLatestSegment);
        reply.received = GetResources(client, url, reply.tree, requestParameters);
        if (!reply.received)
        {
            if (client.mResult.load() == kHttpConnectionFailed)
            {
                CLog::Log(kCatUpdateManager, kLogError, " Could not connect to resources server.");
                answer.connectionFailed = true;
                answer.failure = client.mFailure.empty() ? "the connection failed" : client.mFailure;
                return answer;
            }
            CLog::Log(kCatUpdateManager, kLogError, " Could not get product information for ", Joined(ids, ";"),
                      ": invalid response (no response or invalid json format");
            answer.failure = client.mFailure.empty() ? "the answer is no valid product list" : client.mFailure;
        }
        answer.replies.push_back(std::move(reply));
    }
    return answer;
}

void UpdateManager::TakeResources(const ServiceAnswer& answer)
{
    for (const ServiceAnswer::Reply& reply : answer.replies)
    {
        if (!reply.received)
            continue;
        const std::string& type = reply.type;
        const auto resources = reply.tree.get_child_optional("resources");
        if (!resources)
            continue;
        for (const auto& [unused, child] : *resources)
        {
            const std::string sku = child.get<std::string>("product_sku", "");
            const std::string productId = child.get<std::string>("product_id", "");
            if (sku.empty() && productId.empty())
                continue;
            auto it = products.find({productId, type});
            if (it == products.end())
                it = products.find({sku, type});
            if (it == products.end())
            {
                CLog::Log(kCatUpdateManager, kLogError, "Server gave an unknown sku/product_id: ", "\n",
                          "[LOG] ## sku = ", sku, "\n", "[LOG] ## product_id = ", productId);
                continue;
            }
            if (!it->second.AddResourceServerInfo(child))
                CLog::Log(kCatUpdateManager, kLogWarning, " Could not get product information for ", it->second.id,
                          ": invalid description data");
        }
    }
}

void UpdateManager::AddProduct(const ProductModel& model, const ServiceAnswer& answer)
{
    {
        CTiming timing("ProcessProductInfo", kLogInfo, "timing");
        EnterModels({model});
        TakeResources(answer);
    }
    auto it = products.find(model.Key());
    RefreshInstallers(it, it == products.end() ? it : std::next(it));
}

void UpdateManager::AddProduct(const ProductModel& model)
{
    ProcessProductInfo({model});
    auto it = products.find(model.Key());
    RefreshInstallers(it, it == products.end() ? it : std::next(it));
}

#if QV_UPDATEMANAGER_PLUGIN_COPY
void UpdateManager::AddProduct(const ProductKey& key, const std::string& installedVersion,
                               const std::string& destinationFolder)
{
    ProductModel model;
    model.id = key.first;
    model.type = key.second;
    model.name = key.first;
    model.installedVersion = installedVersion;
    model.destinationFolder = destinationFolder;
    model.getResources = true;
    AddProduct(model);
}
#endif

void UpdateManager::RefreshInstallers(Table::iterator first, Table::iterator last)
{
    for (auto it = first; it != last; ++it)
    {
        ProductDescription& e = it->second;
        Installer& inst = e.installer;
        const fs::path downloadPath = GetDownloadPath(e.permalink);
        fs::path uninstaller;
        if (!e.uninstallers.empty())
            uninstaller = e.uninstallerIndex < e.uninstallers.size() ? e.uninstallers[e.uninstallerIndex]
                                                                    : e.uninstallers[0];
        if (inst.initialised)
        {
            BuildComponentInstallers(e);
            const uint32_t s = inst.status;
            const bool busy = s == kStatusDownloadInProgress || s == kStatusDownloadPaused ||
                              s == kStatusDownloadInterrupted || s == kStatusInstallerStart ||
                              s == kStatusInstallInProgress;
            if ((e.permalink != inst.installerUrl || inst.installerPath != downloadPath) && !busy)
            {
                inst.installerUrl = e.permalink;
                inst.expectedChecksum = e.checksum;
                inst.installerPath = downloadPath;
            }
            inst.ComputeStatus(e.installedVersion, e.latestVersion);
            if (uninstaller != inst.uninstallerPath)
                inst.uninstallerPath = uninstaller;
        }
        else
        {
            inst.Setup(it->first, e.permalink, e.checksum, downloadPath, uninstaller, e.installedVersion,
                       e.latestVersion);
            inst.silent = installSilently;
            inst.formatMask = formatMask & 0x3F;
            BuildComponentInstallers(e);
            Raise(ProductChangedEvent{e.id, e.type});
        }
        inst.downloadFolder = downloadFolder;
    }
    DumpProducts();
    Raise(ProductListChangedEvent{});
}

bool UpdateManager::RefreshProduct(const ProductKey& key)
{
    const ProductKey resolved = ResolveProductKey(key);
    ProductModel model;
    if (scanner.FinderSet(resolved) != nullptr)
        model = scanner.ScanProduct(resolved);
    else if (const auto it = products.find(resolved); it != products.end())
        model = it->second;
    else
        return false;
    ProcessProductInfo({model});
    const auto it = products.find(resolved);
    if (it == products.end())
        return false;
    RefreshInstallers(it, std::next(it));
    return true;
}

void UpdateManager::BuildComponentInstallers(ProductDescription& entry)
{
    Installer& inst = entry.installer;
    inst.components.clear();
    const fs::path productFolder = fs::path(entry.prefsPath).parent_path();
    const std::string shared = SharedFolder();
    for (const auto& c : entry.components)
    {
        // "Install/<kind>.info"; the kind is the service's text: it names a
        // file only when plain.
        const std::string infoName = c.kind + ".info";
        fs::path info;
        bool isShared = false;
        if (IsPlainFileName(infoName))
        {
            info = productFolder.empty() ? fs::path() : productFolder / kComponentInfoFolder / infoName;
            if (info.empty() || !fs::exists(info))
            {
                info = shared.empty() ? fs::path() : fs::path(shared) / kComponentInfoFolder / infoName;
                isShared = !info.empty() && fs::exists(info);
            }
        }
        std::string installedHash;
        if (!info.empty())
        {
            std::ifstream in(info.string());
            std::string line;
            if (std::getline(in, line) && std::getline(in, line))
            {
                for (char ch : line)
                    if (ch != '\r')
                        installedHash += ch;
            }
        }
        inst.AddComponent(c.permalink, c.checksum, GetDownloadPath(c.permalink), installedHash, c.hash, isShared,
                          c.kind, c.name, c.version);
    }
}

void UpdateManager::DumpProducts() const
{
    if (!CLog::GetInstance().IsEnabled(kCatUpdateManager, kLogDebug))
        return;
    CLog::Log(kCatUpdateManager, kLogDebug, "  Local computed data:");
    for (const auto& [key, e] : products)
        CLog::Log(kCatUpdateManager, kLogDebug, "Data for ", e.name, ":", "\n  URL:            ", e.permalink,
                  "\n  SKU:            ", e.id, "\n  Type:           ", e.type, "\n  Local version:  ",
                  e.installedVersion, "\n  Latest Version: ", e.latestVersion, "\n  Installer File: ",
                  e.installer.installerPath.string(), "\n  Status:         ", ProductStatusText(e.installer.status));
}

void UpdateManager::SetStatus(ProductDescription& entry, uint32_t status) { entry.installer.status = status; }

void UpdateManager::DropFromQueue(const ProductKey& key)
{
    if (sequentialDownloads != 1)
        return;
    for (auto it = downloadQueue.begin(); it != downloadQueue.end(); ++it)
    {
        if (it->first != key)
            continue;
        const bool front = it == downloadQueue.begin();
        downloadQueue.erase(it);
        if (front && !downloadQueue.empty())
            LaunchDownload(downloadQueue.front().first, downloadQueue.front().second, "", "");
        return;
    }
}

void UpdateManager::UpdateStates()
{
    for (auto it = products.begin(); it != products.end(); ++it)
    {
        const ProductKey key = it->first;
        ProductDescription& e = it->second;
        Installer& inst = e.installer;
        const uint32_t old = inst.status;
        e.UpdateUninstallerState();
        switch (old)
        {
        case kStatusDownloadInProgress:
        {
            BackgroundDownloader& d = *e.downloader;
            switch (d.mStatus.load())
            {
            case kDownloadDownloading:
                Raise(DownloadProgressEvent{e.id, e.type, d.GetProgress(), false, false});
                break;
            case kDownloadInterrupted:
                inst.status = kStatusDownloadInterrupted;
                Raise(DownloadProgressEvent{e.id, e.type, d.GetProgress(), false, true});
                break;
            case kDownloadPaused:
                inst.status = kStatusDownloadPaused;
                Raise(DownloadProgressEvent{e.id, e.type, d.GetProgress(), false, false});
                break;
            case kDownloadDone:
            {
                if (inst.IsPatchInstall())
                {
                    std::size_t i = 0;
                    for (auto& c : inst.components)
                    {
                        if (c.shared && !downloadQueue.empty())
                        {
                            d.mExcludedHashes.push_back(c.hash);
                            for (const auto& q : downloadQueue)
                                if (auto qi = products.find(q.first); qi != products.end())
                                    qi->second.installer.sharedHashes.push_back(c.hash);
                        }
                        if (c.status == kStatusUpdateNeeded)
                        {
                            inst.WriteConfirmFile(i < d.mChecksums.size() ? d.mChecksums[i] : "",
                                                  i < d.mFileExtensions.size() ? d.mFileExtensions[i] : "",
                                                  i < d.mDownloads.size() ? d.mDownloads[i].mDestination : "");
                            c.status = kStatusInstallerAvailable;
                            ++i;
                        }
                    }
                }
                else
                    inst.WriteConfirmFile(d.mChecksum, d.mFileExtension);
                inst.status = kStatusInstallerAvailable;
                Raise(DownloadProgressEvent{e.id, e.type, 100.0, true, false});
                if (e.permalink != inst.installerUrl)
                    RefreshProduct(key);
                DropFromQueue(key);
                break;
            }
            case kDownloadFailed:
                inst.status = kStatusDownloadError;
                DropFromQueue(key);
                break;
            default:
                break;
            }
            break;
        }
        case kStatusDownloadPaused:
        case kStatusDownloadInterrupted:
        case kStatusInstallerAvailable:
            inst.ComputeStatus(e.installedVersion, e.latestVersion);
            break;
#if !QV_UPDATEMANAGER_PLUGIN_COPY
        case kStatusInstallerStart:
            inst.status = kStatusInstallInProgress;
            if (!CSingleton<InstallThread>::GetInstance().Push(&inst))
                inst.ComputeStatus(e.installedVersion, e.latestVersion);
            break;
        case kStatusUninstallerStart:
            inst.status = kStatusUninstallInProgress;
            CSingleton<InstallThread>::GetInstance().Push(&inst);
            break;
#endif
        case kStatusInstallComplete:
        case kStatusUninstallComplete:
            Raise(ProductChangedEvent{e.id, e.type});
            break;
        default:
            break;
        }
        if (inst.status != old)
        {
            CLog::Log(kCatUpdateManager, kLogInfo, "State for product ", e.id, " (", e.type, ") switch from ",
                      ProductStatusText(old), " to ", ProductStatusText(inst.status));
            Raise(ProductChangedEvent{e.id, e.type});
        }
    }
}

#if !QV_UPDATEMANAGER_PLUGIN_COPY
void UpdateManager::ProcessFinishedInstalls()
{
    InstallThread& thread = CSingleton<InstallThread>::GetInstance();
    Installer* inst = nullptr;
    while (thread.PeekFinished(inst))
    {
        if (inst == nullptr)
        {
            thread.PopFinished(inst);
            return;
        }
        // Taken out of the ring before it is looked up: an installer of an
        // unknown product would otherwise hold up every one behind it.
        thread.PopFinished(inst);
        const ProductKey key = inst->productKey;
        auto it = products.find(key);
        if (it == products.end())
        {
            CLog::Log(kCatUpdateManager, kLogError, " Could not find product information for ", key.first,
                      " to process completed installer");
            return;
        }
        const bool uninstall = inst->status == kStatusUninstallComplete;
        CLog::Log(kCatUpdateManager, kLogNotice, uninstall ? "Uninstallation of" : "Installation of ",
                  it->second.name, uninstall ? inst->uninstallerPath.string() : std::string(),
                  " complete with status ", ProductStatusText(inst->status));
        const std::string id = it->second.id;
        const std::string type = it->second.type;
        Raise(ProductChangedEvent{id, type});
        RefreshProduct({id, type});
        const auto again = products.find(ResolveProductKey({id, type}));
        if (again != products.end())
        {
            const uint32_t now = again->second.installer.status;
            const bool succeeded = uninstall ? now != kStatusUpToDate : now == kStatusUpToDate;
            Raise(InstallFinishedEvent{id, type, succeeded, uninstall});
            CLog::Log(kCatUpdateManager, kLogNotice, "Install of product '", type, "/", id, "' ",
                      succeeded ? "succeeded" : "failed or was cancelled", " with new status ",
                      ProductStatusText(now));
        }
        else
        {
            CLog::Log(kCatUpdateManager, kLogError, "Product '", id, "' disapeared after install.");
            Raise(InstallFinishedEvent{id, type, false, uninstall});
        }
    }
}

bool UpdateManager::LaunchInstall(const ProductKey& key, bool silent, const std::string& installerParameters,
                                  const std::string& unzipFolder, const std::string& componentKind)
{
    const ProductKey resolved = ResolveProductKey(key);
    const auto it = products.find(resolved);
    if (it == products.end())
    {
        CLog::Log(kCatUpdateManager, kLogWarning, "Could not find product info for ", resolved.first,
                  " while launching install");
        return false;
    }
    ProductDescription& e = it->second;
    Installer& inst = e.installer;
    if (inst.status != kStatusInstallerAvailable && inst.status != kStatusInstallError)
    {
        CLog::Log(kCatUpdateManager, kLogWarning, "Attempt to launch installer for ", e.name, " (", e.id,
                  ") but installer is not available.");
        return false;
    }
    CLog::Log(kCatUpdateManager, kLogInfo, "Launch download for ", e.name, " (", e.id, ")");
    inst.silent = silent;
    inst.installerParameters = installerParameters;
    inst.componentKind = componentKind;
    inst.unzipFolder = unzipFolder.empty() ? e.destinationFolder : unzipFolder;
    inst.status = kStatusInstallerStart;
    return true;
}
#endif

bool UpdateManager::LaunchDownload(const ProductKey& key, int32_t flags, const std::string& kind,
                                   const std::string& name)
{
    const ProductKey resolved = ResolveProductKey(key);
    auto it = products.find(resolved);
    if (it == products.end())
    {
        CLog::Log(kCatUpdateManager, kLogError, "Could not find product info for ", resolved.first,
                  " while launching download");
        return false;
    }
    ProductDescription& e = it->second;
    Installer& inst = e.installer;
    // A failed download is noted before the status is recomputed from disk
    // (which turns it into "paused" while part of the file is there): what
    // it left is deleted, never resumed.
    const bool failed = inst.status == kStatusDownloadError;
    inst.ComputeStatus(e.installedVersion, e.latestVersion);
    uint32_t status = inst.status;
    const bool patch = inst.IsPatchInstall();

    if (sequentialDownloads == 1 && (flags & kDownloadBypassQueue) == 0)
    {
        auto found = downloadQueue.begin();
        while (found != downloadQueue.end() && found->first != key)
            ++found;
        if ((flags & kDownloadQueueFront) != 0 && !downloadQueue.empty() && downloadQueue.front().first != key)
        {
            StopDownload(downloadQueue.front().first);
            if (found != downloadQueue.end())
                downloadQueue.erase(found);
            downloadQueue.emplace_front(key, flags);
        }
        else if (found == downloadQueue.end())
            downloadQueue.emplace_back(key, flags);
        if (downloadQueue.size() > 1 && downloadQueue.front().first != key)
        {
            inst.status = kStatusWaitingForOtherDownloads;
            return true;
        }
    }

    const bool restart = (flags & kDownloadRestart) != 0;
    if (failed || status == kStatusDownloadError || restart)
    {
        CancelDownload(resolved);
        status = inst.status;
    }
    if (!restart && (status == kStatusDownloadInProgress || status < kStatusUpdateNeeded ||
                     status > kStatusDownloadError))
    {
        CLog::Log(kCatUpdateManager, kLogWarning, " Attempt to launch download for ", e.name, " (", e.type, "/",
                  e.id, ") but status is ", ProductStatusText(status));
        return false;
    }

    if (inst.installerPath.empty() && !patch && name.empty() && kind.empty())
    {
        CLog::Log(kCatUpdateManager, kLogError, "No download path for ", e.name, ": the address names no plain file",
                  " or the Downloads folder is unknown");
        return false;
    }
    // The updater's own folder (and the Downloads folder it lies in) is
    // made when missing.
    const fs::path folder = inst.installerPath.empty() ? downloadFolder : inst.installerPath.parent_path();
    try
    {
        if (!folder.empty() && !fs::is_directory(folder))
        {
            fs::create_directories(folder);
            if (!fs::is_directory(folder))
            {
                std::ostringstream os;
                os << folder;
                CLog::Log(kCatUpdateManager, kLogError, "Can't create download dir '", os.str(), "'.");
                return false;
            }
        }
    }
    catch (const fs::filesystem_error& err)
    {
        std::ostringstream os;
        os << folder;
        CLog::Log(kCatUpdateManager, kLogError, "Can't create download dir '", os.str(), "': ", err.what());
        return false;
    }
    CLog::Log(kCatUpdateManager, kLogInfo, " Launch download for ", e.name, " (", e.type, "/", e.id, ")");

    if (patch)
    {
        BuildComponentInstallers(e);
        uint64_t toPlace = inst.downloadedBytes;
        std::vector<DownloadRequest> requests;
        for (const auto& ic : inst.components)
        {
            const ProductComponent* pc = nullptr;
            for (const auto& c : e.components)
                if (c.permalink == ic.url)
                {
                    pc = &c;
                    break;
                }
            if (pc == nullptr || ic.status == kStatusUpToDate || ic.localPath.empty())
                continue;
            DownloadRequest r;
            r.mUrl = ic.url;
            r.mDestination = ic.localPath.string();
            r.mExpectedChecksum = pc->checksum;
            r.mExpectedSize = static_cast<int64_t>(pc->size);
            r.mStartingPosition = static_cast<int64_t>(std::min<uint64_t>(toPlace, pc->size));
            r.mHash = pc->hash;
            requests.push_back(r);
            toPlace = toPlace > pc->size ? toPlace - pc->size : 0;
        }
        if (requests.empty())
        {
            CLog::Log(kCatUpdateManager, kLogError, "Can't start downloading components for product ", e.name,
                      ": no components to install.'");
            return false;
        }
        e.downloader->StartDownloads(requests);
        inst.status = kStatusDownloadInProgress;
        return true;
    }
    bool started = false;
    if (!name.empty())
        started = DownloadComponentByName(e, name);
    else if (!kind.empty())
        started = DownloadComponentByKind(e, kind);
    else
    {
        DownloadRequest r;
        r.mUrl = inst.installerUrl;
        r.mDestination = inst.installerPath.string();
        r.mExpectedChecksum = e.checksum;
        r.mExpectedSize = static_cast<int64_t>(e.size);
        r.mStartingPosition = static_cast<int64_t>(inst.downloadedBytes);
        e.downloader->StartDownload(r, true);
        started = true;
    }
    if (started)
        inst.status = kStatusDownloadInProgress;
    return started;
}

bool UpdateManager::DownloadComponentByName(ProductDescription& entry, const std::string& name)
{
    return DownloadComponent(entry, name, true);
}

bool UpdateManager::DownloadComponentByKind(ProductDescription& entry, const std::string& kind)
{
    return DownloadComponent(entry, kind, false);
}

bool UpdateManager::DownloadComponent(ProductDescription& e, const std::string& text, bool byName)
{
    const ProductComponent* pc = nullptr;
    for (const auto& c : e.components)
        if ((byName ? c.name : c.kind) == text)
        {
            pc = &c;
            break;
        }
    if (pc == nullptr)
    {
        CLog::Log(kCatUpdateManager, kLogError, "Component ", text, " not found for product ", e.name);
        return false;
    }
    const InstallerComponent* ic = nullptr;
    for (const auto& c : e.installer.components)
        if (c.url == pc->permalink)
        {
            ic = &c;
            break;
        }
    if (ic == nullptr || ic->localPath.empty())
    {
        CLog::Log(kCatUpdateManager, kLogError, "Component ", text, " installer not found for product ", e.name);
        return false;
    }
    DownloadRequest r;
    r.mUrl = ic->url;
    r.mDestination = ic->localPath.string();
    r.mExpectedChecksum = pc->checksum;
    r.mExpectedSize = static_cast<int64_t>(pc->size);
    r.mStartingPosition = static_cast<int64_t>(e.installer.downloadedBytes);
    e.downloader->StartDownload(r, true);
    return true;
}

bool UpdateManager::StopDownload(const ProductKey& key)
{
    const ProductKey resolved = ResolveProductKey(key);
    const auto it = products.find(resolved);
    if (it == products.end())
    {
        CLog::Log(kCatUpdateManager, kLogError, "Could not find product info for ", resolved.first,
                  " while stopping download");
        return false;
    }
    ProductDescription& e = it->second;
    CLog::Log(kCatUpdateManager, kLogInfo, "Stop download for ", e.name, " (", e.id, ")");
    if (e.installer.status == kStatusDownloadInterrupted)
        e.installer.status = kStatusDownloadPaused;
    e.downloader->Stop();
    return true;
}

bool UpdateManager::CancelDownload(const ProductKey& key)
{
    const ProductKey resolved = ResolveProductKey(key);
    CLog::Log(kCatUpdateManager, kLogInfo, "Cancel download for product ", resolved.first);
    if (!StopDownload(resolved))
        return false;
    const auto it = products.find(resolved);
    if (it == products.end())
    {
        CLog::Log(kCatUpdateManager, kLogError, "Could not cancel download for ", resolved.first,
                  ": product info not found");
        return false;
    }
    DropFromQueue(key);
    ProductDescription& e = it->second;
    if (!DeleteDownloadedFiles(e))
        return false;
    e.installer.ComputeStatus(e.installedVersion, e.latestVersion);
    return true;
}

bool UpdateManager::DeleteDownloadedFiles(ProductDescription& e)
{
    boost::system::error_code ec;
    for (const auto& c : e.installer.components)
    {
        if (c.localPath.empty())
            continue;
        fs::remove(c.localPath, ec);
        fs::remove(ConfirmPathFor(c.localPath.string()), ec);
    }
    if (e.installer.installerPath.empty())
        return true;
    bool ok = true;
    fs::remove(e.installer.installerPath, ec);
    ok = ok && !ec;
    fs::remove(ConfirmPathFor(e.installer.installerPath.string()), ec);
    ok = ok && !ec;
    return ok;
}

} // namespace Korvane::UpdateManager
