#pragma once
// The update service's side of a product: the request URL, the fetch of the
// reply, and the product description filled from one resource of it. The
// description is also the update manager's record of the product: after the
// release data come the product's installer and its background downloader.
//
// The service sends an MD5 checksum per file and no signature: authenticity
// rests on TLS with verification always on, integrity on the checksum.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "updatemanager/BackgroundDownloader.h"
#include "updatemanager/Installer.h"
#include "updatemanager/scanner/ProductModel.h"

namespace Korvane::UpdateManager {

struct ProductComponent
{
    std::string name;
    std::string permalink;
    std::string checksum;
    std::string hash;
    std::string version;
    std::string kind;
    uint64_t size = 0;

    bool IsUsable() const
    {
        return !permalink.empty() && !checksum.empty() && !hash.empty() && !kind.empty() && kind != "kvs";
    }
};

// What the update service reports of a product's latest release.
struct ProductRelease
{
    std::string latestVersion;
    std::string permalink;
    std::string productPageUrl;
    std::string releaseNotesUrl;
    std::string platformMinVersion;
    std::string platformMaxVersion;
    std::string platformDisplayVersion;
    bool is64BitOnly = false;
    std::string productResourcesUrl;
    std::string faqUrl;
    uint64_t size = 0;
    std::string checksum;
    std::string buyUrl;
    std::pair<std::string, int32_t> majorVersionKey;
    boost::property_tree::ptree params;
    std::vector<ProductComponent> components;
};

struct ProductDescription : ProductModel, ProductRelease
{
    ProductDescription() = default;
    explicit ProductDescription(const ProductModel& model) : ProductModel(model) {}

    // The product's installer (status "error" until it is set up) and its
    // downloader; a copy of the description shares the downloader.
    Installer installer;
    std::shared_ptr<BackgroundDownloader> downloader = std::make_shared<BackgroundDownloader>();

    // Fills the description from one resource of the reply; false (and a log
    // line for a malformed resource) when it is not this product's or cannot
    // be read.
    bool AddResourceServerInfo(const boost::property_tree::ptree& resource);

    std::string GetPropertyString(const std::string& name) const;
    bool GetPropertyBool(const std::string& name) const;
};

// server + "/api/resources/" + type + "/" + ids joined by ";" + ["/" + platform] + "/" + last
std::string BuildResourcesUrl(const std::string& server, const std::string& type, const std::vector<std::string>& ids,
                              const std::string& platform, const std::string& last);

// Fetches url into text; false when no complete reply of at most
// kMaxReplyBytes arrived (each failure with its log line).
bool GetReplyText(HttpClient& client, const std::string& url, const std::map<std::string, std::string>& requestParameters,
                  std::string& text);

// Fetches url and parses the reply into reply; false on any failure. The
// body is bounded by kMaxReplyBytes and its JSON nesting by kMaxJsonDepth.
bool GetResources(HttpClient& client, const std::string& url, boost::property_tree::ptree& reply,
                  const std::map<std::string, std::string>& requestParameters);

// The text with the typographic quotes U+201C, U+201D, U+2018 and U+2019
// made ASCII; false when text is not valid UTF-8.
bool NormaliseReleaseNotes(const std::string& text, std::string& out);

} // namespace Korvane::UpdateManager
