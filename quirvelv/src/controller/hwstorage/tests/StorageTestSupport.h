#pragma once
// Shared pieces of the storage tests: the product's samples folder in a
// temporary data root (set before anything asks for it), log capture with
// the storage's categories open, and a scripted link runner.
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "basictools/Log.h"
#include "hwstorage/HardwareFilesystem.h"

namespace Korvane::Quirvel::Hardware::Testing {

// The samples folder of the tests (exists; emptied by ClearSamplesFolder).
std::filesystem::path SamplesFolder();
void ClearSamplesFolder();
// Writes a file of the given bytes, creating its folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Collects the lines the logger writes while a test runs (from any thread),
// with the storage's categories open at the debug level.
class StorageLogCapture : public CLog::Output
{
public:
    StorageLogCapture()
    {
        CLog& log = CLog::GetInstance();
        mWasOn = log.GetLogInRelease();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        for (const char* category : {"comm", "hwvst.comm", "hwvst.cmd", "controller", "internal"})
            log.SetCategoryLevel(category, kLogDebug);
        log.SetOutput(this);
    }
    ~StorageLogCapture() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(mWasOn);
    }
    StorageLogCapture(const StorageLogCapture&) = delete;
    StorageLogCapture& operator=(const StorageLogCapture&) = delete;

    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    int Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        int n = 0;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    std::string All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string all;
        for (const auto& line : mLines)
            all += line;
        return all;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    bool mWasOn = false;
};

// Answers remote commands from a script and records what was asked.
class ScriptedRunner : public ILinkRunner
{
public:
    struct Call
    {
        std::string command;
        std::vector<std::string> arguments;
        uint32_t timeoutMs = 0;
    };

    Cobwire::Result ExecuteRemoteCommand(const std::string& command, const std::vector<std::string>& arguments,
                                         std::string& stdOut, std::string& stdErr, uint32_t timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({command, arguments, timeoutMs});
        if (answer)
            return answer(command, arguments, stdOut, stdErr);
        if (!answers.empty())
        {
            stdOut = answers.front();
            answers.pop_front();
        }
        return Cobwire::Result();
    }
    Cobwire::Result DownloadFile(const std::string& remoteName, const std::string& localPath) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        transfers.push_back("down " + remoteName + " -> " + localPath);
        return transferResult;
    }
    Cobwire::Result UploadFile(const std::string& localPath, const std::string& remoteName) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        transfers.push_back("up " + localPath + " -> " + remoteName);
        return transferResult;
    }

    std::mutex mutex;
    std::vector<Call> calls;
    std::deque<std::string> answers;
    std::function<Cobwire::Result(const std::string&, const std::vector<std::string>&, std::string&, std::string&)>
        answer;
    std::vector<std::string> transfers;
    Cobwire::Result transferResult;
};

// Bytes from a list of values.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

} // namespace Korvane::Quirvel::Hardware::Testing
