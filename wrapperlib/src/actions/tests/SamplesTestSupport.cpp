/*
 * Gives the sample tests their surroundings: a private program-data folder, small WAV and plain
 * files, a log capture and a fixture with two sample slots on a fake controller. SetUp first fixes
 * the program-data folder, then registers the four parameters and writes one WAV under the
 * fixture's root. Tests then build managers over those slots and read back what the controller
 * stored, either as text or as a deserialized record. The program-data folder and the log's
 * settings are shared by the whole process, while the controller and the root belong to one
 * fixture.
 */
#include "wrapperlib/actions/tests/SamplesTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <sndfile.h>

namespace Korvane::WrapperLib::Testing {

namespace fs = std::filesystem;

namespace {
struct ProgramData
{
    ProgramData()
    {
        std::random_device rd;
        path = fs::temp_directory_path() / ("qv_samples_pd_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(path);
        setenv("KORVANE_PROGRAMDATA", path.string().c_str(), 1);
    }
    ~ProgramData()
    {
        // The error code overload keeps a failed removal from throwing out of a destructor at
        // process exit.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};
} // namespace

const fs::path& ProgramDataFolder()
{
    // The first call creates the folder and sets the environment variable; later calls return the
    // same path.
    static ProgramData data;
    return data.path;
}

void WriteWav(const fs::path& path, int frames)
{
    fs::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    // A failed open leaves no handle, so the error text is asked for with null. The assertion
    // returns from this function only, and the calling test goes on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr) << " " << path;
    std::vector<short> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<short>(i * 1000);
    EXPECT_EQ(sf_write_short(file, samples.data(), frames), frames);
    sf_close(file);
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Utf8(const fs::path& path)
{
    // The generic form has forward slashes on every platform; char8_t text needs the copy into a
    // std::string.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

LogCapture::LogCapture(const std::vector<std::string>& categories)
{
    CLog& log = CLog::GetInstance();
    log.SetLogInRelease(true);
    for (const std::string& category : categories)
        log.SetCategoryLevel(category, kLogDebug);
    log.SetOutput(this);
}

LogCapture::~LogCapture()
{
    // Output goes back to none, not to an earlier capture, so two captures must not overlap.
    // Levels set by the constructor stay.
    CLog::GetInstance().SetOutput(nullptr);
}

// Counts matching lines, not occurrences: a line holding the text twice adds one.
int LogCapture::Count(const std::string& text) const
{
    int n = 0;
    for (const std::string& line : mLines)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void SamplesFixture::SetUp()
{
    ProgramDataFolder();
    mController.AddData(kSample1, "Osc1SampleObject", kSampleDataSize);
    mController.AddData(kProcessor1, "Osc1SamplePath", kSampleDataSize);
    mController.AddData(kSample2, "Osc2SampleObject", kSampleDataSize);
    mController.AddData(kProcessor2, "Osc2SamplePath", kSampleDataSize);
    mRoot = Utf8(fs::path(mTemp.Path()) / "Samples" / "Quirvel V");
    WriteWav(fs::path(mRoot) / "Factory" / "Pads" / "a.wav");
}

std::unique_ptr<SamplesManager> SamplesFixture::Make(const std::string& rootFolder)
{
    // The two lists run in the same order, Osc1 then Osc2. The manager gets a pointer to the
    // fixture's own controller.
    return std::make_unique<SamplesManager>(std::vector<uint32_t>{kSample1, kSample2},
                                            std::vector<int32_t>{static_cast<int32_t>(kProcessor1),
                                                                 static_cast<int32_t>(kProcessor2)},
                                            rootFolder, &mController, 66);
}

std::string SamplesFixture::Text(uint32_t id)
{
    return mController.Get(id).value.GetString();
}

bool SamplesFixture::EndsWithZero(uint32_t id)
{
    const ParamValue& value = mController.Get(id).value;
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    // Testing the size first keeps size - 1 from wrapping around on an empty value.
    return size > 0 && static_cast<const char*>(bytes)[size - 1] == '\0';
}

JuceKorvaneLib::ISamplesManager::AudioSample SamplesFixture::Stored(uint32_t id)
{
    const ParamValue& value = mController.Get(id).value;
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    // Built with an explicit size because a binary record holds zero bytes that would end a C
    // string early.
    return JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(
        std::string(static_cast<const char*>(bytes), size));
}

JuceKorvaneLib::ISamplesManager::AudioSample SamplesFixture::Record(const std::string& path, int32_t folderIndex)
{
    JuceKorvaneLib::ISamplesManager::AudioSample sample;
    sample.SetPath(path);
    // An empty record has kind -1, so a record with a path sets 0 here.
    sample.mKind = 0;
    sample.mRootIndex = folderIndex;
    return sample;
}

} // namespace Korvane::WrapperLib::Testing
