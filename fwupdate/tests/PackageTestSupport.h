#pragma once
// Firmware packages made by the tests: a key pair generated at run time (no
// private key is ever stored), a zip writer that can also write the entries a
// hostile archive would hold, and a builder of signed packages.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fwupdate/Package.h"

namespace Korvane::FwUpdate::Testing {

class TestKeyPair
{
public:
    TestKeyPair();
    ~TestKeyPair();
    TestKeyPair(const TestKeyPair&) = delete;
    TestKeyPair& operator=(const TestKeyPair&) = delete;

    std::string PublicKeyHex() const;
    PackageTrust Trust() const { return PackageTrust::FromSetting(PublicKeyHex()); }
    // 64 raw bytes.
    std::string Sign(const std::string& message) const;

private:
    void* mKey = nullptr;
};

std::string Sha256Hex(const std::string& content);
// Lower-case hexadecimal MD5, the checksum the update service announces.
std::string Md5Hex(const std::string& content);
// An image of the simulated unit's form for version "M.m.p": "QVFW", the
// version as bcdDevice, payloadSize bytes, then their SHA-256.
std::string MakeUnitImage(const std::string& version, size_t payloadSize);
uint16_t BcdOf(const std::string& version);

class ZipWriter
{
public:
    // unixMode 0: a plain entry; otherwise made on Unix with that mode
    // (0120777 for a link, whose content is its target).
    void Add(const std::string& name, const std::string& content, uint32_t unixMode = 0);
    // A deflated entry; both of its headers declare declaredSize as its
    // uncompressed size when given (a lie a hostile archive can tell).
    void AddDeflated(const std::string& name, const std::string& content,
                     std::optional<uint32_t> declaredSize = std::nullopt);
    void Write(const std::filesystem::path& path) const;

private:
    struct Entry
    {
        std::string name;
        std::string content;
        uint32_t unixMode = 0;
        bool deflated = false;
        std::optional<uint32_t> declaredSize;
    };
    std::vector<Entry> mEntries;
};

// A package: its description and files. The description is signed when the
// package is written (unless a signature is set by hand, or sign is false:
// then no signature file is written).
struct TestPackage
{
    std::string description;
    std::map<std::string, std::string> files;
    std::optional<std::string> signature;
    bool sign = true;

    // A package of one image per (name, content), each entry with its digest
    // (unless digests is false) and the given extra members (JSON text
    // without braces, may be empty).
    static TestPackage WithImages(const std::vector<std::pair<std::string, std::string>>& images,
                                  const std::string& topLevel = "", const std::string& imageExtra = "",
                                  bool digests = true);
    // A package as the maker describes it: neither signature nor digests.
    static TestPackage Plain(const std::vector<std::pair<std::string, std::string>>& images,
                             const std::string& topLevel = "", const std::string& imageExtra = "")
    {
        TestPackage package = WithImages(images, topLevel, imageExtra, false);
        package.sign = false;
        return package;
    }

    void WriteFolder(const std::filesystem::path& folder, const TestKeyPair& key) const;
    void WriteZip(const std::filesystem::path& file, const TestKeyPair& key) const;
    ZipWriter Zip(const TestKeyPair& key) const;
};

// A fresh folder under the system's temporary folder, removed on destruction.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

// The resources folder of the process set to folder for one scope.
class ScopedResourcesFolder
{
public:
    explicit ScopedResourcesFolder(const std::filesystem::path& folder);
    ~ScopedResourcesFolder();
    ScopedResourcesFolder(const ScopedResourcesFolder&) = delete;
    ScopedResourcesFolder& operator=(const ScopedResourcesFolder&) = delete;

private:
    std::string mPrevious;
};

// Captures the lines of the logger while it lives (all categories on).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> Lines() const;
    bool Contains(const std::string& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Korvane::FwUpdate::Testing
