#pragma once
// Helpers of the tests that drive a controller built in the test program: a
// collector of the log lines written meanwhile (from any thread), a way to
// run work on the controller's message thread and wait for it, the end of a
// preset load as the message thread sees it, and an opening preset for the
// instances started meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "basictools/Log.h"

namespace stubengine {

// Collects the log lines written while it exists; made after the controller,
// which sets the log up. Each category named is opened at its level.
class LogLines : public CLog::Output
{
public:
    explicit LogLines(std::initializer_list<std::pair<const char*, int>> levels = {{"internal", kLogDebug}})
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        for (const auto& [category, level] : levels)
            log.SetCategoryLevel(category, level);
        log.SetOutput(this);
    }
    ~LogLines() override { CLog::GetInstance().SetOutput(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    // The number of lines that contain `text`.
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& l : lines)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Runs `work` on the message thread and waits for it. A message thread that
// has not run it within 30 s fails the test, which then still waits for it:
// the call holds `work` by reference, so it must not outlive this frame.
template <class F>
void OnMessageThread(F&& work)
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    juce::MessageManager::callAsync([&work, done] {
        work();
        done->set_value();
    });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "waited 30 s for the message thread to run a call";
        future.wait();
    }
}

// Asked on the message thread, where Step 2 runs: is `path` the current
// preset with no Step 2 left to run?
inline bool IsLoaded(Korvane::WrapperLib::PresetManager& manager, const std::wstring& path)
{
    auto answer = std::make_shared<std::promise<bool>>();
    auto future = answer->get_future();
    juce::MessageManager::callAsync([&manager, path, answer] {
        answer->set_value(manager.GetCurrentPath() == path && !manager.IsStep2Pending() && !manager.IsStep2Running());
    });
    return future.wait_for(std::chrono::seconds(5)) == std::future_status::ready && future.get();
}

// The opening preset a user chose, written for the instances started while
// it exists (their start applies it) and removed when it goes.
class OpeningPresetFile
{
public:
    explicit OpeningPresetFile(const Korvane::JuceKorvaneLib::PresetData& preset)
        : mPath(Korvane::JuceKorvaneLib::GetDefaultPresetPath(""))
    {
        std::error_code made;
        std::filesystem::create_directories(mPath.parent_path(), made);
        mWritten = Korvane::JuceKorvaneLib::PresetData::WritePresetFile(mPath.string(), preset);
    }
    ~OpeningPresetFile()
    {
        std::error_code ignored;
        std::filesystem::remove(mPath, ignored);
    }
    OpeningPresetFile(const OpeningPresetFile&) = delete;
    OpeningPresetFile& operator=(const OpeningPresetFile&) = delete;
    bool Written() const { return mWritten; }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
    bool mWritten = false;
};

} // namespace stubengine
