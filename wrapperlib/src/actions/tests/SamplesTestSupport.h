#pragma once
// Support of the samples tests: two sample slots on the fake controller, a
// samples folder of small WAV files written with libsndfile, a process-wide
// program-data folder of its own and a capture of log lines.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/actions/SamplesManager.h"
#include "wrapperlib/actions/tests/FakeActionController.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib::Testing {

constexpr uint32_t kSample1 = Internal(100);
constexpr uint32_t kProcessor1 = Internal(101);
constexpr uint32_t kSample2 = Internal(102);
constexpr uint32_t kProcessor2 = Internal(103);
constexpr std::size_t kSampleDataSize = 512;

// A program-data folder of this test process (set before the resources
// object exists, removed at exit); the samples folders live under it.
const std::filesystem::path& ProgramDataFolder();

// A mono 16-bit WAV file of `frames` frames; creates the folders.
void WriteWav(const std::filesystem::path& path, int frames = 8);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
std::string Utf8(const std::filesystem::path& path);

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

// A listener that records every sample result.
struct ResultListener : JuceKorvaneLib::ISamplesManager::IListener
{
    struct Result
    {
        uint32_t id;
        int32_t code;
        std::string path;
    };
    void SampleChanged(uint32_t id, int32_t code, const std::string& path) override
    {
        results.push_back({id, code, path});
    }
    void SamplesManagerDeleted(JuceKorvaneLib::ISamplesManager* manager) override { deleted = manager; }
    void SamplesManagerReplaced(JuceKorvaneLib::ISamplesManager* previous,
                                JuceKorvaneLib::ISamplesManager* replacement) override
    {
        replaced = {previous, replacement};
    }

    std::vector<Result> results;
    JuceKorvaneLib::ISamplesManager* deleted = nullptr;
    std::pair<JuceKorvaneLib::ISamplesManager*, JuceKorvaneLib::ISamplesManager*> replaced{nullptr, nullptr};
};

class SamplesFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // A manager over the two slots with `root` as its samples folder.
    std::unique_ptr<SamplesManager> Make(const std::string& rootFolder);
    std::unique_ptr<SamplesManager> Make() { return Make(mRoot); }
    // The processor parameter's bytes up to the first zero, and whether a zero ends them.
    std::string Text(uint32_t id);
    bool EndsWithZero(uint32_t id);
    JuceKorvaneLib::ISamplesManager::AudioSample Stored(uint32_t id);
    static JuceKorvaneLib::ISamplesManager::AudioSample Record(const std::string& path, int32_t folderIndex);

    TempFolder mTemp;
    FakeActionController mController;
    std::string mRoot; // <temp>/Samples/Quirvel V, with Factory/Pads/a.wav
};

} // namespace Korvane::WrapperLib::Testing
