/*
 * Gives the drawing tests their log sink, scratch directory and toolkit start-up. A LogCapture
 * installs itself as the output of the process-wide log for as long as it lives, so a test can
 * read messages back through Contains, while a TempFolder owns a directory on disk for the same
 * span. The toolkit is set up once around the whole test run.
 */
#include "GraphicsTestSupport.h"

#include <atomic>
#include <fstream>

#include <unistd.h>

namespace GraphicsTest {

LogCapture::LogCapture()
{
    CLog& log = CLog::GetInstance();
    log.SetLogInRelease(true);
    log.SetLogOutputColors(false);
    log.SetCategoryLevel("gui", kLogDebug);
    log.SetOutput(this);
}

LogCapture::~LogCapture()
{
    CLog::GetInstance().SetOutput(nullptr);
    CLog::GetInstance().SetLogInRelease(false);
}

bool LogCapture::Contains(const std::string& text) const
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

TempFolder::TempFolder()
{
    // The process id keeps parallel test processes apart and the counter keeps the folders of one
    // process apart: the third folder of process 812 ends in 812-2.
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("qv-gfx-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TempFolder::Write(const std::string& relative, const std::string& bytes) const
{
    const auto file = path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

}  // namespace GraphicsTest

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace {

// JUCE's image cache and message-thread objects need an initialised toolkit.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { init = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { init.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};

// GoogleTest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] const auto* const kJuceEnvironment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

}  // namespace
