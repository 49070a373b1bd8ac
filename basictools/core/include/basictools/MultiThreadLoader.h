#pragma once
// Parses each description file once per process, whatever the number of
// instances and threads asking for it, and remembers the outcome per file.
#include <cstdint>
#include <string>

namespace Korvane {

class MultiThreadLoader
{
public:
    enum Status : int32_t
    {
        kNotLoaded = 0,
        kLoaded = 1,
        kFailed = 2,
    };

    virtual ~MultiThreadLoader() = default;
    // Parses the file named by mPath; returns its status (1 loaded, 2 failed).
    virtual int32_t Parse() = 0;
    virtual void Clear() {}
    virtual bool IsValid() const { return true; }

    static int32_t GetStatus(const std::string& path);
    static int32_t Load(MultiThreadLoader& loader, const std::string& path);

    // Table key of a path: lexically normalised, '/' separators.
    static std::string MakeKey(const std::string& path);

    const std::string& GetPath() const { return mPath; }

protected:
    std::string mPath;
};

} // namespace Korvane
