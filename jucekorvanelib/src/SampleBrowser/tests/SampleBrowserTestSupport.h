#pragma once
// Helpers of the sample browser tests: a sample root in a temporary folder,
// small WAV files written by libsndfile and a capture of log lines.
#include <filesystem>
#include <string>
#include <vector>

#include "basictools/Log.h"

namespace SampleBrowserTest {

// A fresh folder removed with everything in it when the object goes.
class TempRoot
{
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::filesystem::path& Path() const { return mPath; }
    std::string Str() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
};

// A mono 16-bit WAV file of `frames` frames written by libsndfile; creates
// the folders; answers the path.
std::filesystem::path WriteWav(const std::filesystem::path& path, int frames = 16);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);
// The names of the entries of a folder, hidden ones included, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);

// Lines written under the given categories while it lives.
class LogCapture : public CLog::Output
{
public:
    explicit LogCapture(const std::vector<std::string>& categories);
    ~LogCapture() override;
    void OnNewLine(const std::string& line) override { mLines.push_back(line); }
    int Count(const std::string& text) const;
    const std::vector<std::string>& Lines() const { return mLines; }

private:
    std::vector<std::string> mLines;
};

} // namespace SampleBrowserTest
