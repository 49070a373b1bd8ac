/*
 * Exercises the wrapper against the real libsndfile, using small WAV files written once into a
 * temporary folder. The fixture writes those files through SndfileApi directly, and the tests then
 * open them by wide path and compare the samples with ValueAt, which both sides share. Some tests
 * swap function objects in the process-wide SndfileApi to watch or fake library calls; they must
 * put the originals back, because later tests use the same binding. LogSink captures log lines for
 * the tests that check messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "basictools/Log.h"
#include "sndfile_wrapper/SndfileWrapper.h"

using Korvane::SndfileApi;
using Korvane::SndfileWrapper;

namespace {

// Takes over the process-wide log for as long as it lives. The destructor detaches it again, since
// the log would otherwise keep a pointer to a destroyed object. Use one at a time, because each
// one replaces the output.
class LogSink : public CLog::Output
{
public:
    LogSink()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogOutputColors(false);
        log.SetLogInRelease(true);
        log.SetCategoryLevel("audio_engine", kLogDebug);
        log.SetOutput(this);
    }
    ~LogSink() override
    {
        CLog& log = CLog::GetInstance();
        log.SetOutput(nullptr);
        log.SetLogInRelease(false);
    }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    // Counts lines that contain text, not occurrences: a line holding it twice adds one.
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        int n = 0;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Widens byte by byte, which is right for ASCII alone; the two UTF-8 bytes of an accented letter
// would become two characters.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Sample value written at frame i, channel c.
float ValueAt(long i, int c) { return static_cast<float>((i % 1000) + 1) / 2048.0f * (c == 0 ? 1.0f : -1.0f) + 0.25f * c; }

class SndfileWrapperTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/qv-sndfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sFolder = pattern;
        // 96000 frames at 48000 Hz make two seconds, so a 500 ms limit cuts the file short and a
        // 5000 ms limit does not.
        Write("mono48k.wav", 48000, 1, 96000);
        Write("stereo.wav", 44100, 2, 1000);
        Write("three.wav", 44100, 3, 100);
        // The bytes C3 A9 are the UTF-8 form of U+00E9, the name that NonAsciiPathsOpen must reach
        // from a wide path.
        Write("caf\xc3\xa9.wav", 44100, 1, 10);
    }
    static void TearDownTestSuite()
    {
        for (const char* name : {"mono48k.wav", "stereo.wav", "three.wav", "caf\xc3\xa9.wav"})
            std::remove(Path(name).c_str());
        // rmdir removes only an empty folder, so a test that creates a further file here has to
        // delete it itself.
        rmdir(sFolder.c_str());
    }

    static std::string Path(const std::string& name) { return sFolder + "/" + name; }

    // Stores 32-bit float samples, so what is read back equals what was written bit for bit. A
    // failed ASSERT leaves this helper alone; the set-up that called it carries on.
    static void Write(const std::string& name, int rate, int channels, long frames)
    {
        SndfileApi& api = SndfileApi::instance();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = api.sf_open(Path(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << api.sf_strerror(nullptr);
        // Interleaved: frame i, channel c sits at i * channels + c, so stereo frame 3 takes
        // elements 6 and 7.
        std::vector<float> data(static_cast<size_t>(frames * channels));
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                data[static_cast<size_t>(i * channels + c)] = ValueAt(i, c);
        ASSERT_EQ(api.sf_writef_float(file, data.data(), frames), frames);
        api.sf_close(file);
    }

    static std::string sFolder;
};

std::string SndfileWrapperTest::sFolder;

TEST_F(SndfileWrapperTest, BindsEveryEntryPointItUses)
{
    SndfileApi& api = SndfileApi::instance();
    EXPECT_TRUE(api.library.IsLoaded());
    EXPECT_TRUE(api.sf_open && api.sf_wchar_open && api.sf_close && api.sf_readf_float && api.sf_seek
                && api.sf_strerror && api.sf_writef_float && api.sf_write_sync && api.sf_get_chunk_iterator
                && api.sf_get_chunk_size && api.sf_get_chunk_data && api.sf_open_virtual && api.sf_command
                && api.sf_readf_short);
    EXPECT_EQ(&api, &SndfileApi::instance());
}

struct ReadCase
{
    const char* file;
    int maxMilliseconds;
    bool result;
    size_t frames;    // frames in each filled vector
    bool stereo;
};

TEST_F(SndfileWrapperTest, ReadAllHonoursChannelsAndLengthLimit)
{
    // Expected lengths follow rate * ms / 1000, capped at the file's length: 48000 * 500 / 1000 =
    // 24000, 48000 * 5000 / 1000 = 240000 capped to 96000, and 44100 * 10 / 1000 = 441.
    const std::vector<ReadCase> cases = {
        {"mono48k.wav", 0, true, 96000, false},
        {"mono48k.wav", 500, true, 24000, false},
        {"mono48k.wav", 5000, true, 96000, false},
        {"stereo.wav", 0, true, 1000, true},
        {"stereo.wav", 10, true, 441, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.maxMilliseconds));
        SndfileWrapper wrapper;
        ASSERT_TRUE(wrapper.open(Wide(Path(c.file)).c_str()));
        std::vector<float> first, second;
        EXPECT_EQ(wrapper.read_all(first, second, c.maxMilliseconds), c.result);
        ASSERT_EQ(first.size(), c.frames);
        // Mono must leave second as it was, here empty.
        EXPECT_EQ(second.size(), c.stereo ? c.frames : 0u);
        for (size_t i = 0; i < first.size(); ++i)
        {
            // Exact equality is fair: the values are multiples of 1/2048, which a float holds
            // exactly, and the file stores floats.
            ASSERT_EQ(first[i], ValueAt(static_cast<long>(i), 0)) << i;
            if (c.stereo) {
                ASSERT_EQ(second[i], ValueAt(static_cast<long>(i), 1)) << i;
            }
        }
    }
}

TEST_F(SndfileWrapperTest, StereoIsReadIn512FrameChunksUntilAReadReturnsNothing)
{
    SndfileApi& api = SndfileApi::instance();
    auto original = api.sf_readf_float;
    std::vector<sf_count_t> requested, returned;
    // The wrapper looks up the function object on each read, so it calls this recorder. The lambda
    // refers to locals of this test and must not stay installed after it.
    api.sf_readf_float = [&](SNDFILE* f, float* out, sf_count_t n) {
        requested.push_back(n);
        sf_count_t got = original(f, out, n);
        returned.push_back(got);
        return got;
    };
    SndfileWrapper wrapper;
    std::vector<float> first, second;
    // The outcome is kept rather than asserted here, so that a failure cannot leave the test
    // before the original function is restored.
    const bool ok = wrapper.open(Wide(Path("stereo.wav")).c_str()) && wrapper.read_all(first, second, 0);
    api.sf_readf_float = original;
    EXPECT_TRUE(ok);
    // 1000 frames split into 512 and 488; the final 0 is the read that ends the loop.
    EXPECT_EQ(returned, (std::vector<sf_count_t>{512, 488, 0}));
    EXPECT_EQ(first.size(), 1000u);
    EXPECT_EQ(second.size(), 1000u);
}

TEST_F(SndfileWrapperTest, MoreThanTwoChannelsIsRefusedWithoutTouchingTheVectors)
{
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wide(Path("three.wav")).c_str()));
    // Filled beforehand with different sizes and values, so that a resize or a write would show.
    std::vector<float> first{1.0f, 2.0f}, second{3.0f};
    EXPECT_FALSE(wrapper.read_all(first, second, 0));
    EXPECT_EQ(first, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(second, (std::vector<float>{3.0f}));
}

TEST_F(SndfileWrapperTest, EmptyPathClosesThePreviousFileAndSucceeds)
{
    LogSink sink;
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wide(Path("stereo.wav")).c_str()));
    EXPECT_NE(wrapper.handle, nullptr);
    EXPECT_EQ(sink.Count("libsndfile: Opened sample file " + Path("stereo.wav")), 1);
    // open_impl closes before it looks at the path, which is why an empty path both releases the
    // old file and returns true.
    EXPECT_TRUE(wrapper.open(L""));
    EXPECT_EQ(wrapper.handle, nullptr);
}

TEST_F(SndfileWrapperTest, NonAsciiPathsOpen)
{
    SndfileWrapper wrapper;
    // The accented letter is added as one wide character, because Wide() handles ASCII only. The
    // frame count of 10 then shows that the intended file was opened.
    const std::wstring path = Wide(sFolder + "/caf") + L"\u00e9.wav";
    ASSERT_TRUE(wrapper.open(path.c_str()));
    EXPECT_EQ(wrapper.info.frames, 10);
}

TEST_F(SndfileWrapperTest, UnopenableFileFailsAndLogsTheLibraryError)
{
    LogSink sink;
    SndfileWrapper wrapper;
    EXPECT_FALSE(wrapper.open(Wide(Path("missing.wav")).c_str()));
    EXPECT_EQ(wrapper.handle, nullptr);
    EXPECT_EQ(sink.Count("libsndfile error: "), 1) << ::testing::PrintToString(sink.Lines());
    // The tag is the function name that LogOpenFailure passes explicitly, not the name of the
    // helper that writes the line.
    EXPECT_EQ(sink.Count("[open_impl] libsndfile error: "), 1) << ::testing::PrintToString(sink.Lines());
    EXPECT_STRNE(wrapper.strerror(), "");
}

TEST_F(SndfileWrapperTest, ClosedWrapperNeverCallsTheLibrary)
{
    SndfileApi& api = SndfileApi::instance();
    auto command = api.sf_command;
    auto closeFn = api.sf_close;
    int calls = 0;
    // Both fakes count into calls, so any use of them by a wrapper with no file shows up at the
    // end.
    api.sf_command = [&](SNDFILE*, int, void*, int) { ++calls; return 1; };
    api.sf_close = [&](SNDFILE*) { ++calls; return 0; };
    {
        // The inner scope destroys the wrapper while the fakes are still installed, so the close
        // made by its destructor is covered too.
        SndfileWrapper wrapper;
        SF_INSTRUMENT instrument{};
        EXPECT_FALSE(wrapper.get_instrument(&instrument));
        wrapper.close();
    }
    api.sf_command = command;
    api.sf_close = closeFn;
    EXPECT_EQ(calls, 0);
}

TEST_F(SndfileWrapperTest, InstrumentQueryAnswersWhetherTheFileHasOne)
{
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wide(Path("stereo.wav")).c_str()));
    SF_INSTRUMENT instrument{};
    EXPECT_FALSE(wrapper.get_instrument(&instrument)); // our test files carry no instrument chunk
}

TEST_F(SndfileWrapperTest, CloseErrorIsLoggedAndTheWrapperEndsClosed)
{
    SndfileApi& api = SndfileApi::instance();
    auto closeFn = api.sf_close;
    LogSink sink;
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wide(Path("stereo.wav")).c_str()));
    SNDFILE* real = wrapper.handle;
    // closeFn is a copy taken before the swap, so the fake really closes the file, without calling
    // itself, and then reports an error.
    api.sf_close = [&](SNDFILE* f) { closeFn(f); return 1; };
    wrapper.close();
    api.sf_close = closeFn;
    EXPECT_EQ(wrapper.handle, nullptr);
    EXPECT_NE(real, nullptr);
    EXPECT_EQ(sink.Count("libsndfile: error while closing sample file"), 1);
}

TEST_F(SndfileWrapperTest, WritesRawFramesThatReadBackAfterASync)
{
    const std::string path = Path("written.raw");
    SF_INFO format{};
    format.samplerate = 48000;
    format.channels = 1;
    // RAW has no header, so the file's size is exactly its sample data: 5 mono samples of 3 bytes
    // each make 15 bytes.
    format.format = SF_FORMAT_RAW | SF_FORMAT_PCM_24;
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 0.25f, -1.0f};
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wide(path).c_str(), SFM_WRITE, &format));
    EXPECT_EQ(wrapper.info.channels, 1);
    EXPECT_EQ(wrapper.writef_float(samples.data(), 5), 5);
    wrapper.write_sync();
    // Flushed before the close: the bytes are on disk while the file is open.
    EXPECT_EQ(std::filesystem::file_size(path), 15u);
    wrapper.close();
    // After close() the handle is null, so the call reports 0 frames instead of reaching the
    // library.
    EXPECT_EQ(wrapper.writef_float(samples.data(), 5), 0);
    wrapper.write_sync(); // nothing open: no call

    // The layout has to be supplied again for reading, as the file does not record it.
    SF_INFO readFormat = format;
    ASSERT_TRUE(wrapper.open(Wide(path).c_str(), SFM_READ, &readFormat));
    std::vector<float> first, second;
    EXPECT_TRUE(wrapper.read_all(first, second, 0));
    ASSERT_EQ(first.size(), samples.size());
    // 24-bit storage rounds the samples; one step is about 1.2e-7, well inside the tolerance.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(first[i], samples[i], 1e-6) << i;
    wrapper.close();
    // Deleted here because the suite's teardown does not know this file and its rmdir needs an
    // empty folder.
    std::remove(path.c_str());
}

TEST_F(SndfileWrapperTest, FailedOpenForWritingClosesThePreviousFile)
{
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wide(Path("stereo.wav")).c_str()));
    SF_INFO format{};
    format.samplerate = 48000;
    format.channels = 1;
    format.format = SF_FORMAT_RAW | SF_FORMAT_PCM_24;
    // The folder does not exist, so the open fails; the earlier file is gone as well, because
    // closing comes before the attempt.
    EXPECT_FALSE(wrapper.open(Wide(Path("no-such-folder/out.raw")).c_str(), SFM_WRITE, &format));
    EXPECT_EQ(wrapper.handle, nullptr);
}

} // namespace
