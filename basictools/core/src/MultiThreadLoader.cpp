#include "basictools/MultiThreadLoader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "basictools/Log.h"
#include "platform/PathConversion.h"

namespace Korvane {

namespace {
struct Entry
{
    std::mutex lock;
    int32_t status = MultiThreadLoader::kNotLoaded;
};

struct Table
{
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Entry>> entries;
};

Table& GetTable()
{
    static Table table;
    return table;
}
} // namespace

std::string MultiThreadLoader::MakeKey(const std::string& path)
{
    std::filesystem::path p(Platform::ToNativePath(path));
    std::string key = p.lexically_normal().generic_string();
    for (char& c : key)
        if (c == '\\')
            c = '/';
    return key;
}

int32_t MultiThreadLoader::GetStatus(const std::string& path)
{
    const std::string key = MakeKey(path);
    Entry* entry = nullptr;
    {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.lock);
        auto it = table.entries.find(key);
        if (it != table.entries.end())
            entry = it->second.get();
    }
    if (entry == nullptr)
        return kNotLoaded;
    std::lock_guard<std::mutex> lock(entry->lock);
    return entry->status;
}

int32_t MultiThreadLoader::Load(MultiThreadLoader& loader, const std::string& path)
{
    const std::string key = MakeKey(path);
    Entry* entry = nullptr;
    {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.lock);
        auto& slot = table.entries[key];
        if (!slot)
            slot = std::make_unique<Entry>();
        entry = slot.get();
    }
    // The file's own lock is taken after the table's is released (entries
    // live as long as the process): waiting for another thread's parse of
    // this file then holds up no other file, and a parse that loads a second
    // file cannot deadlock with a thread waiting for the first.
    std::lock_guard<std::mutex> entryLock(entry->lock);
    if (entry->status == kNotLoaded)
    {
        loader.mPath = key;
        try
        {
            entry->status = loader.Parse();
        }
        catch (const std::exception& e)
        {
            LogError("description", "[XML] Error on parse file " + key + " : " + e.what());
            entry->status = kFailed;
        }
        catch (...)
        {
            LogError("description", "[XML] Error on parse file " + key);
            entry->status = kFailed;
        }
    }
    return entry->status;
}

} // namespace Korvane
