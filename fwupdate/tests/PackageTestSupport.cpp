#include "PackageTestSupport.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

#include <openssl/evp.h>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "testsupport/Deflate.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate::Testing {

namespace {

std::string HexOf(const unsigned char* bytes, size_t count)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

std::string DigestHex(const std::string& content, const EVP_MD* md)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest, &length, md, nullptr);
    return HexOf(digest, length);
}

} // namespace

TestKeyPair::TestKeyPair()
{
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1)
    {
        EVP_PKEY_CTX_free(ctx);
        throw std::runtime_error("cannot generate a test key");
    }
    EVP_PKEY_CTX_free(ctx);
    mKey = key;
}

TestKeyPair::~TestKeyPair() { EVP_PKEY_free(static_cast<EVP_PKEY*>(mKey)); }

std::string TestKeyPair::PublicKeyHex() const
{
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(mKey), raw, &length);
    return HexOf(raw, length);
}

std::string TestKeyPair::Sign(const std::string& message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    size_t length = signature.size();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(mKey));
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    signature.resize(length);
    return signature;
}

std::string Sha256Hex(const std::string& content) { return DigestHex(content, EVP_sha256()); }

std::string Md5Hex(const std::string& content) { return DigestHex(content, EVP_md5()); }

uint16_t BcdOf(const std::string& version)
{
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch);
    return static_cast<uint16_t>((major << 12) | (minor << 8) | ((patch / 10) << 4) | (patch % 10));
}

std::string MakeUnitImage(const std::string& version, size_t payloadSize)
{
    const uint16_t bcd = BcdOf(version);
    std::string image = "QVFW";
    image += static_cast<char>(bcd & 0xFF);
    image += static_cast<char>(bcd >> 8);
    for (size_t i = 0; i < payloadSize; ++i)
        image += static_cast<char>((i * 31 + 7) & 0xFF);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(image.data(), image.size(), digest, &length, EVP_sha256(), nullptr);
    image.append(reinterpret_cast<const char*>(digest), length);
    return image;
}

namespace {

uint32_t Crc32(const std::string& data) { return TestSupport::Crc32(data); }

void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

void ZipWriter::Add(const std::string& name, const std::string& content, uint32_t unixMode)
{
    mEntries.push_back({name, content, unixMode, false, std::nullopt});
}

void ZipWriter::AddDeflated(const std::string& name, const std::string& content, std::optional<uint32_t> declaredSize)
{
    mEntries.push_back({name, content, 0, true, declaredSize});
}

void ZipWriter::Write(const fs::path& path) const
{
    std::string out;
    std::string central;
    for (const Entry& e : mEntries)
    {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(e.content);
        const std::string data = e.deflated ? TestSupport::DeflateRaw(e.content) : e.content;
        const uint32_t method = e.deflated ? 8 : 0;
        const uint32_t packed = static_cast<uint32_t>(data.size());
        const uint32_t size = e.declaredSize.value_or(static_cast<uint32_t>(e.content.size()));
        // Local header.
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        Put32(out, packed);
        Put32(out, size);
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);
        out += e.name;
        out += data;
        // Central directory entry.
        Put32(central, 0x02014b50);
        Put16(central, e.unixMode != 0 ? (3u << 8 | 20u) : 20u);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, method);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, packed);
        Put32(central, size);
        Put16(central, static_cast<uint32_t>(e.name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, e.unixMode << 16);
        Put32(central, offset);
        central += e.name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(mEntries.size()));
    Put16(out, static_cast<uint32_t>(mEntries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    // A package cut short by a full disk would read as a damaged one.
    if (!file)
        throw std::runtime_error("cannot write the package " + path.string());
}

TestPackage TestPackage::WithImages(const std::vector<std::pair<std::string, std::string>>& images,
                                    const std::string& topLevel, const std::string& imageExtra, bool digests)
{
    TestPackage package;
    std::ostringstream json;
    json << "{";
    if (!topLevel.empty())
        json << topLevel << ",";
    json << "\"images\":[";
    int number = 1;
    for (const auto& [name, content] : images)
    {
        if (number > 1)
            json << ",";
        json << "{\"image_num\":" << number++ << ",\"file_name\":\"" << name << "\"";
        if (digests)
            json << ",\"sha256\":\"" << Sha256Hex(content) << "\"";
        if (!imageExtra.empty())
            json << "," << imageExtra;
        json << "}";
        package.files[name] = content;
    }
    json << "]}";
    package.description = json.str();
    return package;
}

void TestPackage::WriteFolder(const fs::path& folder, const TestKeyPair& key) const
{
    fs::create_directories(folder);
    std::ofstream(folder / kDescriptionName, std::ios::binary) << description;
    if (sign)
        std::ofstream(folder / kSignatureName, std::ios::binary) << signature.value_or(key.Sign(description));
    for (const auto& [name, content] : files)
    {
        const fs::path file = folder / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
}

ZipWriter TestPackage::Zip(const TestKeyPair& key) const
{
    ZipWriter zip;
    zip.Add(kDescriptionName, description);
    if (sign)
        zip.Add(kSignatureName, signature.value_or(key.Sign(description)));
    for (const auto& [name, content] : files)
        zip.Add(name, content);
    return zip;
}

void TestPackage::WriteZip(const fs::path& file, const TestKeyPair& key) const { Zip(key).Write(file); }

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    mPath = fs::temp_directory_path() / ("qv-fwupdate-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(mPath);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    fs::remove_all(mPath, ec);
}

ScopedResourcesFolder::ScopedResourcesFolder(const fs::path& folder)
    : mPrevious(Resources::GetInstance().GetResourcesFolder())
{
    fs::create_directories(folder);
    Resources::GetInstance().SetResourcesFolder(folder.string());
}

ScopedResourcesFolder::~ScopedResourcesFolder() { Resources::GetInstance().SetResourcesFolder(mPrevious); }

struct LogCapture::Impl : CLog::Output
{
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    bool wasOn = false;
};

LogCapture::LogCapture() : mImpl(std::make_unique<Impl>())
{
    CLog& log = CLog::GetInstance();
    mImpl->wasOn = log.GetLogInRelease();
    log.SetLogInRelease(true);
    for (const char* category : {"usb.update", "usb.update.readinfo", "usb.update.details", "usb.update.progression",
                                 "usb", "onboarding", "web", "manager", "dfu"})
        log.SetCategoryLevel(category, kLogDebug);
    log.SetOutput(mImpl.get());
}

LogCapture::~LogCapture()
{
    CLog& log = CLog::GetInstance();
    log.SetOutput(nullptr);
    log.SetLogInRelease(mImpl->wasOn);
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->lines;
}

bool LogCapture::Contains(const std::string& text) const
{
    for (const std::string& line : Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace Korvane::FwUpdate::Testing
