// A private runtime folder for the duration of one test: the IPC layer puts
// its sockets there, so tests running side by side never meet each other's
// servers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace remotetests {

class RuntimeFolder
{
public:
    RuntimeFolder()
    {
        char pattern[] = "/tmp/qv-ipc-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made != nullptr ? made : "";
        ::chmod(path.c_str(), 0700);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            saved = old;
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeFolder()
    {
        if (saved.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    std::string path;
    std::string saved;
};

} // namespace remotetests
