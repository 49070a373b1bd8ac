#pragma once
// The update manager: one entry per product its owner keeps up to date,
// joining the product's local model, the latest release the update service
// reports, the product's installer and its background downloader. Every
// operation runs on the owner's thread; downloads run on the downloaders'
// tasks and installs on the install thread, and the owner learns of their
// progress through UpdateStates and ProcessFinishedInstalls.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "cobwire/EventSource.h"
#include "updatemanager/BackgroundDownloader.h"
#include "updatemanager/Installer.h"
#include "updatemanager/ProductDescription.h"
#include "updatemanager/SSLContextInitializer.h"
#include "updatemanager/scanner/Scanner.h"

namespace Korvane::UpdateManager {

struct ProductListChangedEvent
{
};

struct ProductChangedEvent
{
    std::string id;
    std::string type;
};

struct DownloadProgressEvent
{
    std::string id;
    std::string type;
    double progress = 0.0; // 0..1 while running, 100.0 when completed
    bool completed = false;
    bool interrupted = false;
};

struct InstallFinishedEvent
{
    std::string id;
    std::string type;
    bool succeeded = false;
    bool uninstall = false;
};

// The update service's replies for a set of products, fetched apart from the
// manager (UpdateManager::FetchProductInfo) and taken in by it afterwards.
struct ServiceAnswer
{
    struct Reply
    {
        std::string type;
        std::vector<std::string> ids;
        bool received = false;
        boost::property_tree::ptree tree;
    };
    std::vector<Reply> replies;
    // No connection to the service: the replies end before the failed one.
    bool connectionFailed = false;
    // Why a reply is missing, as the user is told (empty: none is missing).
    std::string failure;
};

// Download flags of LaunchDownload.
enum DownloadFlags : int32_t
{
    kDownloadRestart = 1,
    kDownloadBypassQueue = 2,
    kDownloadQueueFront = 4,
};

// The folder the updater downloads into, inside the user's Downloads folder.
inline constexpr const char* kOwnDownloadFolderName = "Korvane Updater";

class UpdateManager : public EventSource<ProductListChangedEvent>,
                      public EventSource<ProductChangedEvent>,
                      public EventSource<DownloadProgressEvent>,
                      public EventSource<InstallFinishedEvent>,
                      public Poco::Korvane::SSLContextInitializer
{
public:
    UpdateManager(const std::string& scannerDefinitionPath, const std::string& serverUrl,
                  const std::map<std::string, std::string>& requestParameters);
    ~UpdateManager() override;
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    void ProcessProductInfo(const std::vector<ProductModel>& models);
    void AddProduct(const ProductModel& model);
    // The service's replies for those products, on any thread: it reads only
    // the service address, request parameters and platform, which stay as
    // the constructor set them, and touches no product.
    ServiceAnswer FetchProductInfo(const std::vector<ProductModel>& models) const;
    // AddProduct with the service's replies fetched before.
    void AddProduct(const ProductModel& model, const ServiceAnswer& answer);
#if QV_UPDATEMANAGER_PLUGIN_COPY
    void AddProduct(const ProductKey& key, const std::string& installedVersion, const std::string& destinationFolder);
#endif
    bool RefreshProduct(const ProductKey& key);
    ProductDescription& GetProduct(const ProductKey& key);
    bool HasProduct(const ProductKey& key) const { return products.count(ResolveProductKey(key)) != 0; }
    ProductKey ResolveProductKey(const ProductKey& key) const;

    // One pass of the state machine over every product.
    void UpdateStates();
#if !QV_UPDATEMANAGER_PLUGIN_COPY
    // Takes back the installers the install thread has run.
    void ProcessFinishedInstalls();
    bool LaunchInstall(const ProductKey& key, bool silent, const std::string& installerParameters,
                       const std::string& unzipFolder, const std::string& componentKind);
#endif

    bool LaunchDownload(const ProductKey& key, int32_t flags, const std::string& kind, const std::string& name);
    bool StopDownload(const ProductKey& key);
    bool CancelDownload(const ProductKey& key);

    // One GET of url with headers on a client of its own: true, with the
    // reply's text, when a complete reply arrived.
    bool Request(const std::string& url, const std::map<std::string, std::string>& headers, std::string& reply) const;

    // The file a download of url goes to: the URL's last segment inside the
    // download folder, only when that is a plain file name; empty otherwise
    // (and when the download folder is unknown).
    boost::filesystem::path GetDownloadPath(const std::string& url) const;
    void DumpProducts() const;

    // Raising, for the owner's listeners.
    template <typename E>
    void Raise(const E& event)
    {
        static_cast<EventSource<E>&>(*this).Notify(event);
    }
    template <typename E>
    void AddListener(IEventListener<E>* listener)
    {
        static_cast<EventSource<E>&>(*this).AddListener(listener);
    }
    template <typename E>
    void RemoveListener(IEventListener<E>* listener)
    {
        static_cast<EventSource<E>&>(*this).RemoveListener(listener);
    }

    const std::map<ProductKey, ProductDescription>& Products() const { return products; }
    const boost::filesystem::path& DownloadFolder() const { return downloadFolder; }
    // The maker's shared folder (component information files).
    static std::string SharedFolder();

    Scanner scanner;
    std::string serverUrl;
    std::map<std::string, std::string> requestParameters;

private:
    using Table = std::map<ProductKey, ProductDescription>;
    void QueryResourcesServer(const std::map<std::string, std::vector<std::string>>& groups,
                              const std::string& platformName);
    ServiceAnswer FetchResources(const std::map<std::string, std::vector<std::string>>& groups,
                                 const std::string& platformName) const;
    void TakeResources(const ServiceAnswer& answer);
    void EnterModels(const std::vector<ProductModel>& models);
    void RefreshInstallers(Table::iterator first, Table::iterator last);
    void BuildComponentInstallers(ProductDescription& entry);
    // The component of the given name, or the first of the given kind.
    bool DownloadComponentByName(ProductDescription& entry, const std::string& name);
    bool DownloadComponentByKind(ProductDescription& entry, const std::string& kind);
    // Both above: the component whose name (byName) or kind equals text.
    bool DownloadComponent(ProductDescription& entry, const std::string& text, bool byName);
    bool DeleteDownloadedFiles(ProductDescription& entry);
    void DropFromQueue(const ProductKey& key);
    void SetStatus(ProductDescription& entry, uint32_t status);

    Table products;
    std::map<ProductKey, ProductKey> aliases;
    std::string scannerDefinitionPath;
    bool installSilently = false;
    uint32_t formatMask = 0;
    std::string platform;
    boost::filesystem::path downloadFolder;
    int32_t sequentialDownloads = 0;
    std::deque<std::pair<ProductKey, int32_t>> downloadQueue;
};

} // namespace Korvane::UpdateManager
