/*
 * Gives tests a private environment and byte-level access to records and files. The log collector
 * and the presets root work by changing process-wide singletons in their constructors, and their
 * destructors detach or restore them, so an instance has to live as long as the code it serves.
 * Scratch folders carry the redirected root, and the free functions turn records, files and
 * integers into strings and back.
 */
#include "PresetTestSupport.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "basictools/Resources.h"

namespace PresetTest {

using namespace Korvane::JuceKorvaneLib;

LogCapture::LogCapture()
{
    CLog& log = CLog::GetInstance();
    log.SetLogInRelease(true);
    log.SetLogOutputColors(false);
    for (const char* channel : {"preset", "common", "description"})
        log.SetCategoryLevel(channel, kLogDebug);
    // The logger keeps a plain pointer to this object, which is why the destructor must reset it.
    log.SetOutput(this);
}

LogCapture::~LogCapture() { CLog::GetInstance().SetOutput(nullptr); }

void LogCapture::OnNewLine(const std::string& line)
{
    // Guards the lines against log calls from other threads while a test reads them.
    std::lock_guard<std::mutex> lock(mLock);
    mLines.push_back(line);
}

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

size_t LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mLock);
    size_t n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (const std::string& l : mLines)
        if (l.find(text) != std::string::npos)
            ++n;
    return n;
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mLines;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(mLock);
    mLines.clear();
}

TempDir::TempDir()
{
    // The process id separates test programs running in parallel, the counter separates folders
    // within one.
    static std::atomic<int> counter{0};
    mPath = std::filesystem::temp_directory_path() /
            ("qv_preset_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(mPath);
    std::filesystem::create_directories(mPath);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // read-only folders of a test must not stop the clean-up
    for (auto& entry : std::filesystem::recursive_directory_iterator(mPath, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(mPath, ec);
}

ScopedPresetsRoot::ScopedPresetsRoot(const std::filesystem::path& root)
    : mPrevious(Korvane::Resources::GetInstance().GetResourcesFolder())
{
    std::filesystem::create_directories(root);
    // The target is made absolute because a relative link would be resolved from the link's own
    // folder.
    std::filesystem::create_directory_symlink(std::filesystem::absolute(root), mResources / "preset");
    Korvane::Resources::GetInstance().SetResourcesFolder(mResources.Path().string());
}

// Runs before the member mResources deletes its folder, so the singleton does not point at a
// removed path.
ScopedPresetsRoot::~ScopedPresetsRoot() { Korvane::Resources::GetInstance().SetResourcesFolder(mPrevious); }

// The length is in bytes: "abc" becomes "3 abc".
std::string Str(const std::string& text) { return std::to_string(text.size()) + " " + text; }

std::string Line(std::initializer_list<std::string> tokens)
{
    std::string out;
    bool first = true;
    for (const std::string& t : tokens)
    {
        if (!first)
            out += ' ';
        first = false;
        out += t;
    }
    return out + "\n";
}

std::string ArchiveOf(PresetData data)
{
    std::ostringstream os;
    WritePresetArchive(os, data);
    return os.str();
}

PresetData FromArchive(const std::string& text)
{
    std::istringstream is(text);
    PresetData data;
    ReadPresetArchive(data, is);
    return data;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os << bytes;
}

std::string IntBytes(int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

int32_t BytesInt(const std::string& bytes)
{
    int32_t v = 0;
    // Short input fills the first bytes and leaves the others zero; bytes past the fourth are
    // ignored.
    std::memcpy(&v, bytes.data(), std::min<size_t>(4, bytes.size()));
    return v;
}

} // namespace PresetTest
