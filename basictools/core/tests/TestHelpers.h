#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "basictools/Log.h"
#include "testsupport/ScopedEnv.h"

namespace bt_test {

// A fresh temporary folder, removed at the end of the scope.
struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bt_core_XXXXXX").string();
        // mkdtemp writes the unique name over the six X characters, so the template has to be a
        // writable string.
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        // With an error code the removal reports failure without throwing, as a destructor must.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string str() const { return path.string(); }
    std::string Write(const std::string& rel, const std::string& text) const
    {
        auto p = path / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is written before
        // the path is returned.
        std::ofstream(p) << text;
        return p.string();
    }
};

inline std::string ReadFile(const std::string& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Captures what goes to std::cout while alive.
struct CoutCapture
{
    std::ostringstream buffer;
    std::streambuf* old;
    CoutCapture() : old(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
    std::string str() const { return buffer.str(); }
};

// Collects the lines handed to the logger's sink.
struct SinkCollector : CLog::Output
{
    std::string text;
    int lines = 0;
    void OnNewLine(const std::string& line) override
    {
        text += line;
        ++lines;
    }
};

using Korvane::TestSupport::ScopedEnv;

struct ScopedCwd
{
    // Initialised before the constructor body runs, so it holds the folder from before the change.
    std::filesystem::path old = std::filesystem::current_path();
    explicit ScopedCwd(const std::filesystem::path& p) { std::filesystem::current_path(p); }
    ~ScopedCwd() { std::filesystem::current_path(old); }
};

} // namespace bt_test
