#pragma once
// Helpers of the update manager's tests: the captured log, a temporary
// folder, file bytes, and the trust of the test CA (set for the whole test
// program before any TLS context exists).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "basictools/Log.h"
#include "testsupport/Deflate.h"

namespace Korvane::UpdateManager::Testing {

// Lines written by the logger while alive; every category at debug level.
class LogCapture : public CLog::Output
{
public:
    LogCapture()
    {
        CLog& log = CLog::GetInstance();
        mWasOn = log.GetLogInRelease();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        for (const char* c : {"update_manager", "timing", "web", "download", "description", "install", "external",
                              "init", "certificate"})
            log.SetCategoryLevel(c, kLogDebug);
        log.SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(mWasOn);
    }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mLines;
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& l : Lines())
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    // Lines holding text at the level named ("error", "warning", ...).
    int CountAt(const std::string& level, const std::string& text) const
    {
        int n = 0;
        const std::string column = "| " + level + " ";
        for (const auto& l : Lines())
            n += (l.find(text) != std::string::npos && l.find(column) != std::string::npos) ? 1 : 0;
        return n;
    }
    std::string All() const
    {
        std::string s;
        for (const auto& l : Lines())
            s += l;
        return s;
    }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
    bool mWasOn = false;
};

struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qv_update_XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const auto p = path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Bytes that differ along the file, so that a misplaced block shows.
inline std::string PatternBytes(std::size_t n, unsigned seed = 7)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string Md5Of(const std::string& bytes);

// A zip archive of stored (or deflated) entries, written byte by byte so
// that a test can name entries freely, damage the data and declare sizes
// that lie.
struct ZipWriter
{
    static uint32_t Crc(const std::string& s) { return Korvane::TestSupport::Crc32(s); }
    static void U16(std::string& o, uint32_t v)
    {
        o += static_cast<char>(v & 0xff);
        o += static_cast<char>((v >> 8) & 0xff);
    }
    static void U32(std::string& o, uint32_t v)
    {
        U16(o, v & 0xffff);
        U16(o, v >> 16);
    }
    // deflate: every entry deflated; declaredSize: the uncompressed size both
    // headers of every entry declare, in place of the true one.
    static std::string Make(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate = false,
                            std::optional<uint32_t> declaredSize = std::nullopt)
    {
        std::string out, central;
        for (const auto& [name, content] : entries)
        {
            const uint32_t offset = static_cast<uint32_t>(out.size());
            const uint32_t crc = Crc(content);
            const std::string data = deflate ? Korvane::TestSupport::DeflateRaw(content) : content;
            const uint32_t method = deflate ? 8 : 0;
            const uint32_t size = declaredSize.value_or(static_cast<uint32_t>(content.size()));
            U32(out, 0x04034b50);
            U16(out, 20);
            U16(out, 0);
            U16(out, method);
            U16(out, 0);
            U16(out, 0x21);
            U32(out, crc);
            U32(out, static_cast<uint32_t>(data.size()));
            U32(out, size);
            U16(out, static_cast<uint32_t>(name.size()));
            U16(out, 0);
            out += name + data;
            U32(central, 0x02014b50);
            U16(central, 20);
            U16(central, 20);
            U16(central, 0);
            U16(central, method);
            U16(central, 0);
            U16(central, 0x21);
            U32(central, crc);
            U32(central, static_cast<uint32_t>(data.size()));
            U32(central, size);
            U16(central, static_cast<uint32_t>(name.size()));
            U16(central, 0);
            U16(central, 0);
            U16(central, 0);
            U16(central, 0);
            U32(central, 0);
            U32(central, offset);
            central += name;
        }
        const uint32_t cdOffset = static_cast<uint32_t>(out.size());
        out += central;
        U32(out, 0x06054b50);
        U16(out, 0);
        U16(out, 0);
        U16(out, static_cast<uint32_t>(entries.size()));
        U16(out, static_cast<uint32_t>(entries.size()));
        U32(out, static_cast<uint32_t>(central.size()));
        U32(out, cdOffset);
        U16(out, 0);
        return out;
    }
};


} // namespace Korvane::UpdateManager::Testing
