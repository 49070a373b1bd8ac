#include "updatemanager/ProductDescription.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "updatemanager/Constants.h"
#include "updatemanager/HttpClient.h"
#include "updatemanager/JsonTools.h"

namespace Korvane::UpdateManager {

namespace pt = boost::property_tree;
namespace fs = boost::filesystem;

namespace {

constexpr const char* kWhere = "Korvane::UpdateManager::ProductDescription::AddResourceServerInfo";

// Decodes one UTF-8 sequence at i; false when it is not valid.
bool NextCodePoint(const std::string& s, std::size_t& i, uint32_t& cp)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t len = 0;
    if (c < 0x80)
    {
        cp = c;
        len = 1;
    }
    else if ((c & 0xE0) == 0xC0)
    {
        cp = c & 0x1F;
        len = 2;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        cp = c & 0x0F;
        len = 3;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        cp = c & 0x07;
        len = 4;
    }
    else
        return false;
    if (i + len > s.size())
        return false;
    for (std::size_t k = 1; k < len; ++k)
    {
        if ((b(i + k) & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += len;
    return true;
}

// Standard string-to-integer reading of the text before the first ".":
// leading blanks and a sign allowed, stops at the first non-digit; false when
// no digit comes first or the number is out of range.
bool MajorNumber(const std::string& version, int32_t& out)
{
    const std::string head = version.substr(0, version.find('.'));
    const char* begin = head.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

std::string WriteReleaseNotes(const std::string& type, const std::string& id, const std::string& notes)
{
    std::string resources = ::Korvane::Resources::GetInstance().GetResourcesFolder();
    if (resources.empty())
        return {}; // never into the working folder
    const fs::path parent(Platform::ToNativePath(resources));
    const fs::path folder = parent / "temp";
    try
    {
        if (!fs::exists(parent))
            return {};
        if (!fs::exists(folder) && !fs::create_directory(folder) && !fs::is_directory(folder))
            throw fs::filesystem_error("cannot create the folder", folder, boost::system::error_code());
    }
    catch (const fs::filesystem_error& e)
    {
        CLog::Log(kCatDescription, kLogError, kWhere, e.what(), "\n[LOG] ## dest_dir = ", folder.string());
        return {};
    }
    const fs::path file = folder / (type + "_" + id + ".html");
    std::ofstream out(file.string(), std::ios::trunc);
    if (!out)
        return {};
    out << kReleaseNotesStyleHeader << "\n\n" << notes;
    if (!out)
        return {};
    return "file://" + fs::absolute(file).string();
}

} // namespace

bool NormaliseReleaseNotes(const std::string& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const std::size_t start = i;
        uint32_t cp = 0;
        if (!NextCodePoint(text, i, cp))
            return false;
        if (cp == 0x201C || cp == 0x201D)
            out += '"';
        else if (cp == 0x2018 || cp == 0x2019)
            out += '\'';
        else
            out.append(text, start, i - start);
    }
    return true;
}

std::string ProductDescription::GetPropertyString(const std::string& name) const
{
    return properties.get<std::string>(pt::ptree::path_type(name, '\0'), "");
}

bool ProductDescription::GetPropertyBool(const std::string& name) const
{
    const std::string v = GetPropertyString(name);
    return v == "true" || v == "1";
}

bool ProductDescription::AddResourceServerInfo(const pt::ptree& resource)
{
    // The resource is read whole into a copy of the release data; this
    // description takes it only when every part was read, so that a refused
    // resource leaves it as it was. The installer and the downloader are not
    // touched: the install thread or a download task may be using them.
    ProductRelease next(*this);
    std::string nextName;
    std::string notes;
    try
    {
        const std::string sku = resource.get<std::string>("product_sku");
        const std::string productId = resource.get<std::string>("product_id", "");
        if (id != sku && id != productId)
            return false;
        nextName = name.empty() ? resource.get<std::string>("name") : name;
        const std::string newPermalink = resource.get<std::string>("permalink");
        const std::string version = resource.get<std::string>("version");
        std::string page = resource.get<std::string>("links.product_page.href", "");
        const std::string faq = resource.get<std::string>("links.faq_page.href", "");
        const std::string buy = resource.get<std::string>("links.buy.href", "");
        const std::string resourcesLink = resource.get<std::string>("links.product_resources.href", "");
        if (page.empty())
            page = resource.get<std::string>("resources_site_link");
        int32_t major = 0;
        if (!MajorNumber(version, major))
            throw pt::ptree_bad_data("version does not begin with a number: " + version, version);

        if (!NormaliseReleaseNotes(resource.get<std::string>("release_notes_html", ""), notes))
        {
            CLog::Log(kCatDescription, kLogWarning, kWhere, " release notes of ", id,
                      " are not UTF-8 and are left out");
            notes.clear();
        }

        next.platformMinVersion = resource.get<std::string>("platform_min_version", "");
        next.platformMaxVersion = resource.get<std::string>("platform_max_version", "");
        next.platformDisplayVersion = resource.get<std::string>("platform_display_version", "");

        const std::string first64 = GetPropertyString("first_64bit_only");
        next.is64BitOnly = GetPropertyBool("64bit_only") ||
                           (!first64.empty() && VersionToNumber(version) >= VersionToNumber(first64));
        if (next.is64BitOnly && next.platformDisplayVersion.find("64") == std::string::npos)
            next.platformDisplayVersion += " 64 bit";

        uint64_t newSize = 0;
        if (!ReadUInt64(resource, "size", newSize))
            newSize = 0;
        next.size = newSize;
        next.checksum = resource.get<std::string>("checksum", "");

        next.permalink = newPermalink;
        next.latestVersion = version;
        next.productPageUrl = page;
        next.faqUrl = faq;
        next.buyUrl = buy;
        next.productResourcesUrl = resourcesLink;
        next.majorVersionKey = {sku, major};
        auto p = resource.get_child_optional("params");
        next.params = p ? *p : pt::ptree();

        next.components.clear();
        if (auto list = resource.get_child_optional("components"))
        {
            for (const auto& [unused, entry] : *list)
            {
                ProductComponent c;
                c.name = entry.get<std::string>("name");
                c.checksum = entry.get<std::string>("checksum");
                c.kind = entry.get<std::string>("kind");
                c.hash = entry.get<std::string>("hash");
                c.version = entry.get<std::string>("version", "");
                const std::string s = entry.get<std::string>("size");
                if (!ParseUInt64(s, c.size))
                    throw pt::ptree_bad_data("conversion of data to type \"unsigned long\" failed", s);
                c.permalink = entry.get<std::string>("permalink");
                if (c.IsUsable())
                    next.components.push_back(std::move(c));
            }
        }
    }
    catch (const pt::ptree_error& e)
    {
        CLog::Log(kCatDescription, kLogError, kWhere, "Parse error: ", e.what());
        return false;
    }
    // The notes file is written only for a resource that was taken.
    next.releaseNotesUrl = notes.empty() ? std::string() : WriteReleaseNotes(type, id, notes);
    static_cast<ProductRelease&>(*this) = std::move(next);
    name = std::move(nextName);
    return true;
}

std::string BuildResourcesUrl(const std::string& server, const std::string& type, const std::vector<std::string>& ids,
                              const std::string& platform, const std::string& last)
{
    std::string url = server + "/api/resources/" + type + "/";
    for (std::size_t i = 0; i < ids.size(); ++i)
        url += (i ? ";" : "") + ids[i];
    if (!platform.empty())
        url += "/" + platform;
    return url + "/" + last;
}

bool GetReplyText(HttpClient& client, const std::string& url, const std::map<std::string, std::string>& requestParameters,
                  std::string& text)
{
    try
    {
        client.Get(url, requestParameters);
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCatWeb, kLogError, "Failed to get resources: bad URL ", url, ": ", e.what());
        return false;
    }
    if (!client.mResponseOk)
        return false;
    if (client.mContentLength.load() > kMaxReplyBytes)
    {
        CLog::Log(kCatWeb, kLogError, "Failed to get resources: the reply of ", client.mContentLength.load(),
                  " bytes is above the limit of ", kMaxReplyBytes);
        return false; // the unread body is dropped by the client's next request

    }
    std::ostringstream body;
    while (client.HasBytesToRead())
    {
        client.ReadBytes(body);
        if (static_cast<int64_t>(body.tellp()) > kMaxReplyBytes)
        {
            CLog::Log(kCatWeb, kLogError, "Failed to get resources: the reply is above the limit of ", kMaxReplyBytes,
                      " bytes");
            return false;
        }
    }
    switch (client.mResult.load())
    {
    case kHttpComplete:
    case 2:
        break;
    case kHttpInterrupted:
        CLog::Log(kCatWeb, kLogError, "Failed to get resources, connection interrupted.");
        return false;
    case kHttpConnectionFailed:
        CLog::Log(kCatWeb, kLogError, "Failed to get resources, connection failed.");
        return false;
    default:
        CLog::Log(kCatWeb, kLogError, "Failed to get resources. Unknown error.");
        return false;
    }
    text = body.str();
    return true;
}

bool GetResources(HttpClient& client, const std::string& url, pt::ptree& reply,
                  const std::map<std::string, std::string>& requestParameters)
{
    std::string text;
    if (!GetReplyText(client, url, requestParameters, text))
        return false;
    try
    {
        ReadJsonBounded(text, reply);
        return true;
    }
    catch (const pt::json_parser_error& e)
    {
        CLog::Log(kCatWeb, kLogError, "Invalid json format Response: ", e.what());
    }
    catch (...)
    {
        CLog::Log(kCatWeb, kLogError, "Fatal error reading json response.");
    }
    if (CLog::GetInstance().IsEnabled(kCatWeb, kLogDebug))
        CLog::Log(kCatWeb, kLogDebug, "Received:\n", text.substr(0, kMaxLoggedBodyBytes));
    return false;
}

} // namespace Korvane::UpdateManager
