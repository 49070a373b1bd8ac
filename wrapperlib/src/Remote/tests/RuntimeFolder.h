// A private runtime folder for the duration of one test: the IPC layer puts
// its sockets there, so tests running side by side never meet each other's
// servers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/ScopedEnv.h"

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
        runtimeDir.emplace("XDG_RUNTIME_DIR", path.c_str());
    }
    ~RuntimeFolder()
    {
        runtimeDir.reset();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    std::string path;

private:
    std::optional<Korvane::TestSupport::ScopedEnv> runtimeDir;
};

} // namespace remotetests
