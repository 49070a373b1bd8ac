// The crossfader's block-wise fades and mixing, the seekable HTTP stream and
// the MP3 streamer against a loopback HTTP server that serves an MP3 made by
// the test itself (libmp3lame).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <lame/lame.h>

#include "wrapperlib/KorvaneProcessor/AudioCrossfader.h"
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"
#include "basictools/Log.h"

using namespace Korvane::WrapperLib;
using namespace std::chrono_literals;

namespace {

// ---- fixture audio: two seconds of a 440 Hz tone, left louder than right ----
const std::string& Mp3Fixture()
{
    // The lambda runs once, on the first call from whichever thread gets there, and other callers
    // wait for it. The string then lives until the process ends, so returning it by reference is
    // fine.
    static const std::string bytes = [] {
        constexpr int kRate = 48000;
        constexpr int kFrames = kRate * 2;
        std::vector<float> left(kFrames), right(kFrames);
        for (int i = 0; i < kFrames; ++i)
        {
            left[static_cast<size_t>(i)] = 0.5f * std::sin(2.f * 3.14159265f * 440.f * static_cast<float>(i) / kRate);
            // The left channel peaks at 0.5 and the right at 0.125, so a test can tell the two
            // apart and tell either from their average.
            right[static_cast<size_t>(i)] = 0.25f * left[static_cast<size_t>(i)];
        }
        lame_t lame = lame_init();
        lame_set_in_samplerate(lame, kRate);
        lame_set_out_samplerate(lame, kRate);
        lame_set_num_channels(lame, 2);
        lame_set_brate(lame, 128);
        // Without the tag frame the file begins directly with encoded audio, at a constant 128
        // kbit/s. Two seconds give about 128000 / 8 * 2 = 32000 bytes, well beyond the offset 1000
        // and the 4096 bytes the stream tests use.
        lame_set_bWriteVbrTag(lame, 0);
        // EXPECT and not ASSERT, since ASSERT leaves the function with a plain return and this
        // lambda has to return a string.
        EXPECT_GE(lame_init_params(lame), 0);
        // LAME's worst case is 1.25 * frames + 7200 bytes, here 127200. The buffer has 199200, so
        // there is room left for the flush below.
        std::vector<unsigned char> out(kFrames * 2 + 7200);
        int n = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), kFrames, out.data(),
                                              static_cast<int>(out.size()));
        EXPECT_GT(n, 0);
        // The encoder holds back its last frames until the flush, which appends them after the n
        // bytes already written. Without it the end of the tone would be missing.
        n += lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
        lame_close(lame);
        return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
    }();
    return bytes;
}

// ---- a loopback HTTP server: one thread per connection, "Connection: close" ----
struct Request
{
    std::string method;
    std::string path;
    // What follows "bytes=" in the Range header, for example "1000-"; empty when the request had
    // no such header.
    std::string range;
};

// Listens on a port of its own and answers each connection on a separate thread, keeping a list of
// the requests in order of arrival. A worker ends only when its client closes the connection, and
// the destructor joins the workers, so a server has to be declared before the streams and
// streamers that use it.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0, which makes the kernel choose a free one, so servers in parallel test
        // runs do not collide. getsockname then tells which port it was.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        ::listen(mListen, 16);
        mAcceptor = std::thread([this] { AcceptLoop(); });
    }
    ~LoopbackServer()
    {
        // The order matters. The shutdown wakes the blocked accept, which ends the acceptor, and
        // only after its join can no worker be added while the vector is walked. mLock is not held
        // here, because a worker still has to take it in Serve and the join would then wait
        // forever.
        mStopping = true;
        ::shutdown(mListen, SHUT_RDWR);
        ::close(mListen);
        mAcceptor.join();
        for (std::thread& t : mWorkers)
            t.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    // Returns a copy, so the caller can inspect it while workers go on adding requests.
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRequests;
    }
    size_t CountRequests()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRequests.size();
    }

private:
    void AcceptLoop()
    {
        while (!mStopping)
        {
            const int client = ::accept(mListen, nullptr, nullptr);
            // A negative result is the normal way out: the destructor has shut the listening
            // socket down.
            if (client < 0)
                return;
            std::lock_guard<std::mutex> lock(mLock);
            mWorkers.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client)
    {
        std::string head;
        char c = 0;
        // Reading single bytes stops exactly at the blank line that ends the head. It also stops
        // when the client closes early, and the head is then incomplete.
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(client, &c, 1, 0) == 1)
            head += c;
        Request r;
        const size_t sp1 = head.find(' ');
        const size_t sp2 = head.find(' ', sp1 + 1);
        r.method = head.substr(0, sp1);
        r.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        const size_t range = head.find("Range: bytes=");
        // "Range: bytes=" has 13 characters. From "Range: bytes=1000-" followed by the line end
        // this keeps "1000-".
        if (range != std::string::npos)
            r.range = head.substr(range + 13, head.find("\r\n", range) - range - 13);
        {
            std::lock_guard<std::mutex> lock(mLock);
            // The request is recorded before any answer or delay, so CountRequests counts requests
            // that arrived, not those already answered.
            mRequests.push_back(r);
        }
        const std::string& body = Mp3Fixture();
        // The query is dropped only for choosing the answer. "/song.mp3?take=2" gets the same
        // bytes as "/song.mp3", while the recorded path keeps the query for the tests to check.
        const std::string path = r.path.substr(0, r.path.find('?'));
        std::string answer;
        if (path == "/slow.mp3")
            std::this_thread::sleep_for(400ms);
        if (path == "/song.mp3" || path == "/slow.mp3")
        {
            // stoul stops at the first character that is no digit, so "1000-" gives 1000. An end
            // given after the dash would be ignored.
            size_t from = r.range.empty() ? 0 : std::stoul(r.range);
            // substr throws for a start beyond the end. With the clamp such a request gets an
            // empty body and a Content-Length of 0.
            from = std::min(from, body.size());
            answer = std::string(r.range.empty() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n") +
                     "Content-Type: audio/mpeg\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(body.size() - from) + "\r\n\r\n";
            if (r.method != "HEAD")
                answer += body.substr(from);
        }
        else if (path == "/nolength.mp3")
        {
            // With no Content-Length the client learns the end of the body only from the closing
            // of the connection.
            answer = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
            if (r.method != "HEAD")
                answer += body.substr(0, 4096);
        }
        else
            answer = "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        size_t sent = 0;
        while (sent < answer.size())
        {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that has gone away, for instance on a seek, into an error return; the SIGPIPE would
            // otherwise end the whole test process.
            const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(client, SHUT_WR);
        // After the write side is shut, this waits for the client to close. Closing a socket with
        // unread input can reset the connection and cost the client the tail of the answer.
        while (::recv(client, &c, 1, 0) == 1)
        {
        }
        ::close(client);
    }

    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    std::thread mAcceptor;
    // Guards mRequests, which workers write and tests read, and the growth of mWorkers.
    std::mutex mLock;
    std::vector<std::thread> mWorkers;
    std::vector<Request> mRequests;
};

// Collects log lines so that tests can look for messages. It installs itself as the output of the
// one process-wide log, so only one can be active at a time, and the tests declare it before the
// streamer so that it is still there while the streamer is destroyed.
class LogLines : public CLog::Output
{
public:
    LogLines()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        log.SetCategoryLevel("internal", kLogDebug);
        log.SetOutput(this);
    }
    // Detaches from the log before the members go away. Only the output is reset; the level,
    // colour and release settings stay as the constructor left them.
    ~LogLines() override { CLog::GetInstance().SetOutput(nullptr); }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.push_back(line);
    }
    // Matches any part of a line, so a test can give just the beginning of a message and leave out
    // a URL that varies.
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mLock);
        for (const std::string& l : mLines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    std::mutex mLock;
    std::vector<std::string> mLines;
};

// Stereo blocks that the test feeds to Process, standing in for the host.
struct Host
{
    explicit Host(int channels = 2, int samples = 512) : buffer(channels, samples) {}
    void Block(UrlAudioStreamer& s)
    {
        // Cleared first because the mixing adds to what the buffer holds. What is in it afterwards
        // is the streamer's contribution to this one block.
        buffer.clear();
        s.Process(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    }
    // Looks at channel 0 only, the louder one of the fixture.
    float Peak() const { return buffer.getMagnitude(0, 0, buffer.getNumSamples()); }
    juce::AudioBuffer<float> buffer;
};

// Runs blocks and message-thread updates until the condition holds (or 10 s).
template <typename Condition>
bool PumpUntil(UrlAudioStreamer& s, Host& host, Condition done)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end)
    {
        // One thread plays both roles in turn, audio block first, so what the block triggered can
        // be handled by the update before the condition is checked. The short sleep leaves time
        // for loading in the background.
        host.Block(s);
        s.handleAsyncUpdate();
        if (done())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// Collects the streamer's callbacks in order. In these tests 1 comes first after Play, 2 once the
// source is ready to play, and 0 after a stop or a failed load. The callbacks capture this
// object's address, so it must not be moved once attached.
struct States
{
    std::vector<int> seen;
    int finished = 0;
    void Attach(UrlAudioStreamer& s)
    {
        s.mOnStateChanged = [this](int state) { seen.push_back(state); };
        s.mOnFinished = [this] { ++finished; };
    }
    bool Has(int state) const { return std::find(seen.begin(), seen.end(), state) != seen.end(); }
};

} // namespace

// ------------------------------------------------------------ crossfader

TEST(AudioCrossfader, FadeInOverTwentyFourBlocks)
{
    AudioCrossfader fader;
    fader.Prepare(48000.0, 256);
    fader.RequestFadeIn();
    for (int block = 1; block <= 24; ++block)
    {
        fader.Advance();
        // Each block adds 1/24, so block 12 gives 0.5. The last step is left out here because
        // below it has to be exactly 1, without the rounding error of 24 additions.
        if (block < 24) {
            EXPECT_NEAR(fader.GetGain(), block / 24.f, 1e-6f) << block;
        }
    }
    EXPECT_EQ(fader.GetGain(), 1.f);
    EXPECT_FALSE(fader.TakeFadedOut());
    // One more block after the end must not push the gain above 1.
    fader.Advance();
    EXPECT_EQ(fader.GetGain(), 1.f);

    fader.RequestFadeOut();
    for (int block = 1; block <= 24; ++block)
        fader.Advance();
    EXPECT_EQ(fader.GetGain(), 0.f);
    EXPECT_TRUE(fader.TakeFadedOut());
    EXPECT_FALSE(fader.IsActive());
}

// Covers the reporting of a finished fade-out: a reset silences the fader within one block and
// reports it, and taking the report clears it, so the second call returns false.
TEST(AudioCrossfader, ResetReportsAFinishedFadeOutOnce)
{
    AudioCrossfader fader;
    fader.Prepare(48000.0, 64);
    fader.RequestFadeIn();
    fader.Advance();
    EXPECT_TRUE(fader.IsActive());
    fader.Reset();
    fader.Advance();
    EXPECT_EQ(fader.GetGain(), 0.f);
    EXPECT_TRUE(fader.TakeFadedOut());
    EXPECT_FALSE(fader.TakeFadedOut());

    // A fade-out while the target is already 0 only clears the flag.
    AudioCrossfader silent;
    silent.Advance(); // created silent and audible: reports faded out
    silent.RequestFadeOut();
    silent.Advance();
    EXPECT_FALSE(silent.TakeFadedOut());

    // Before Prepare a request jumps in one block; fade-in wins over fade-out.
    AudioCrossfader raw;
    raw.RequestFadeOut();
    raw.RequestFadeIn();
    raw.Advance();
    EXPECT_EQ(raw.GetGain(), 1.f);
}

TEST(AudioCrossfader, MonoAndStereoMixing)
{
    AudioCrossfader fader;
    fader.RequestFadeIn();
    fader.Advance(); // gain 1
    juce::AudioBuffer<float> mono(1, 4);
    for (int i = 0; i < 4; ++i)
        mono.setSample(0, i, 0.1f * static_cast<float>(i + 1));
    // Starting from 1 shows that MixMono adds to the destination: the first sample becomes 1.1,
    // not 0.1.
    std::vector<float> out(4, 1.f);
    fader.MixMono(mono, out.data(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 1.f + 0.1f * static_cast<float>(i + 1));

    juce::AudioBuffer<float> stereo(2, 3);
    // These values are exact in binary, so at gain 1 the stereo results can be compared for
    // equality. The mono mix is the mean of both channels: 0.5 * (0.25 + 0.75) = 0.5 for the first
    // sample and 0 for the second.
    const float l[] = {0.25f, -0.5f, 0.125f}, r[] = {0.75f, 0.5f, -1.f};
    for (int i = 0; i < 3; ++i)
    {
        stereo.setSample(0, i, l[i]);
        stereo.setSample(1, i, r[i]);
    }
    std::vector<float> left(3, 0.f), right(3, 0.f), sum(3, 0.f);
    fader.MixStereo(stereo, left.data(), right.data(), 3);
    fader.MixMono(stereo, sum.data(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(left[static_cast<size_t>(i)], l[i]);
        EXPECT_EQ(right[static_cast<size_t>(i)], r[i]);
        EXPECT_FLOAT_EQ(sum[static_cast<size_t>(i)], 0.5f * (l[i] + r[i]));
    }
}

// ------------------------------------------------------------ seekable HTTP stream

TEST(PositionableURLInputStream, LengthReadsAndRangeRequests)
{
    LoopbackServer server;
    const std::string& body = Mp3Fixture();
    auto stream = PositionableURLStreamFactory().createStream(juce::URL(server.Url("/song.mp3")), 2000);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getTotalLength(), static_cast<juce::int64>(body.size()));
    // The length is asked with HEAD first. The toolkit's HTTP client sends HEAD
    // as a custom request and then waits for a body that never comes, so the
    // length comes from the GET probe that follows; the stream itself is a GET.
    std::vector<Request> requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().method, "HEAD");
    EXPECT_EQ(requests.back().method, "GET");
    EXPECT_EQ(requests.back().range, "");
    // A baseline and not a fixed number, since opening may take two requests or more. The checks
    // below count from here.
    const size_t opened = requests.size();

    char bytes[16];
    ASSERT_EQ(stream->read(bytes, 16), 16);
    EXPECT_EQ(std::string(bytes, 16), body.substr(0, 16));
    EXPECT_EQ(stream->getPosition(), 16);

    // One byte beyond the end is refused, and 16 is where the stream already stands, so neither
    // needs a connection.
    EXPECT_FALSE(stream->setPosition(stream->getTotalLength() + 1));
    EXPECT_TRUE(stream->setPosition(16));
    EXPECT_EQ(server.CountRequests(), opened); // neither sent a request

    // The requests are fetched before the next read, so this shows that setPosition itself opens
    // the new connection, exactly one, starting at the wanted byte.
    ASSERT_TRUE(stream->setPosition(1000));
    requests = server.Requests();
    ASSERT_EQ(requests.size(), opened + 1);
    EXPECT_EQ(requests.back().range, "1000-");
    ASSERT_EQ(stream->read(bytes, 16), 16);
    EXPECT_EQ(std::string(bytes, 16), body.substr(1000, 16));

    // Reading to the end marks the stream exhausted.
    std::vector<char> rest(body.size());
    while (stream->read(rest.data(), static_cast<int>(rest.size())) > 0)
    {
    }
    EXPECT_TRUE(stream->isExhausted());
    // The position counts from the start of the file, not from the start of the ranged answer:
    // after the seek it went on from 1000.
    EXPECT_EQ(stream->getPosition(), stream->getTotalLength());
}

TEST(PositionableURLInputStream, UnknownLengthAndUnreachableServer)
{
    LoopbackServer server;
    auto stream = PositionableURLStreamFactory().createStream(juce::URL(server.Url("/nolength.mp3")), 2000);
    EXPECT_EQ(stream->getTotalLength(), -1);
    std::vector<char> bytes(8192);
    juce::int64 total = 0;
    for (int r; (r = stream->read(bytes.data(), static_cast<int>(bytes.size()))) > 0;)
        total += r;
    EXPECT_EQ(total, 4096);
    EXPECT_TRUE(stream->isExhausted()); // the read that returned 0

    // A port where nobody listens: no length, exhausted from the start.
    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = std::stoi(gone.Url("").substr(17));
    }
    auto nothing = PositionableURLStreamFactory().createStream(
        juce::URL("http://127.0.0.1:" + std::to_string(closedPort) + "/x.mp3"), 500);
    EXPECT_EQ(nothing->getTotalLength(), -1);
    EXPECT_TRUE(nothing->isExhausted());
    EXPECT_EQ(nothing->read(bytes.data(), 10), 0);
}

// ------------------------------------------------------------ streamer

TEST(UrlAudioStreamer, PlaysFadesInAndStopsWithAFadeOut)
{
    LoopbackServer server;
    LogLines log;
    UrlAudioStreamer streamer(std::make_unique<AudioCrossfader>(), nullptr);
    States states;
    states.Attach(streamer);
    juce::int64 progress = -1;
    // Called with position and total in the same unit and their quotient, and never with a total
    // of 0 as far as this test sees. It writes to the local progress, which is checked after an
    // update.
    streamer.mOnProgress = [&](juce::int64 position, juce::int64 total, double ratio) {
        progress = position;
        EXPECT_GT(total, 0);
        EXPECT_NEAR(ratio, static_cast<double>(position) / static_cast<double>(total), 1e-9);
    };
    // The host rate differs from the file's 48000 Hz, so this run also covers playing at another
    // rate.
    streamer.Prepare(512, 44100.0);
    streamer.SetUrl(server.Url("/song.mp3"));
    streamer.Play();
    Host host;
    ASSERT_TRUE(PumpUntil(streamer, host, [&] { return states.Has(2); }));
    EXPECT_EQ(states.seen.front(), 1);
    EXPECT_TRUE(log.Contains("Successfully created MP3 reader"));
    // The rate in this message is the file's, not the 44100 given to Prepare: 262144 / 48000 is
    // about 5.5 seconds.
    EXPECT_TRUE(log.Contains("BufferingAudioSource created with 262144 samples buffer (~5 seconds at 48000 Hz)"));

    // The first blocks rise with the fade, then the tone plays at full gain.
    float previousGain = 0.f;
    // 30 blocks are more than the 24 of the fade, so the gain has reached 1 even if none of the
    // fade had passed in PumpUntil.
    for (int block = 0; block < 30; ++block)
    {
        std::this_thread::sleep_for(5ms);
        host.Block(streamer);
        EXPECT_GE(streamer.GetCrossfader().GetGain(), previousGain);
        previousGain = streamer.GetCrossfader().GetGain();
    }
    EXPECT_EQ(previousGain, 1.f);
    EXPECT_TRUE(streamer.IsPlaying());
    // The tone peaks at 0.5, and a block of 512 samples spans about five of its periods. 0.2
    // leaves room for encoding losses but not for silence.
    EXPECT_GT(host.Peak(), 0.2f);
    streamer.handleAsyncUpdate();
    EXPECT_GT(progress, 0);

    streamer.Stop();
    int blocks = 0;
    // The limit of 100 keeps a fade that never ends from hanging the test; the count below then
    // fails.
    while (streamer.IsPlaying() && blocks < 100)
    {
        host.Block(streamer);
        ++blocks;
    }
    EXPECT_EQ(blocks, 24); // the fade ends at the 24th block, which stops the source
    EXPECT_FALSE(streamer.IsPlaying());
    streamer.handleAsyncUpdate();
    EXPECT_EQ(states.finished, 1);
    EXPECT_EQ(states.seen.back(), 0);
    host.Block(streamer);
    EXPECT_EQ(host.Peak(), 0.f);

    const std::vector<Request> requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().method, "HEAD");
    EXPECT_EQ(requests.back().method, "GET");
}

TEST(UrlAudioStreamer, FailedLoadsReportStateZero)
{
    LoopbackServer server;
    struct Case
    {
        const char* label;
        bool prepare;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"before Prepare", false, "/song.mp3", "UrlAudioStreamer::LoadUrlAsync() called before Prepare()"},
        {"no content length", true, "/nolength.mp3", "Failed to open URL or get content length: " + server.Url("/nolength.mp3")},
        {"missing file", true, "/missing.mp3", "Failed to open URL or get content length: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogLines log;
        // With neither a crossfader nor a factory given the streamer still works on its own, as
        // the tests that play a song this way show.
        UrlAudioStreamer streamer(nullptr, nullptr);
        States states;
        states.Attach(streamer);
        if (c.prepare)
            streamer.Prepare(256, 48000.0);
        streamer.SetUrl(server.Url(c.path));
        streamer.Play();
        Host host(2, 256);
        EXPECT_TRUE(PumpUntil(streamer, host, [&] { return states.Has(0); }));
        // The whole sequence is compared, so a state 2 in between or a second report would fail as
        // well.
        EXPECT_EQ(states.seen, (std::vector<int>{1, 0}));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_FALSE(streamer.IsPlaying());
    }
}

TEST(UrlAudioStreamer, StopDuringALoadGivesUp)
{
    LoopbackServer server;
    UrlAudioStreamer streamer(nullptr, nullptr);
    States states;
    states.Attach(streamer);
    streamer.Prepare(256, 48000.0);
    streamer.SetUrl(server.Url("/slow.mp3"));
    streamer.Play();
    streamer.Stop();
    Host host(2, 256);
    // Wait until the slow answers came and the loader had its chance.
    const auto end = std::chrono::steady_clock::now() + 3s;
    // Two requests are the HEAD and the GET of one load. If the loader gives up after the first,
    // the loop simply runs into its 3 seconds.
    while (std::chrono::steady_clock::now() < end && server.CountRequests() < 2)
        std::this_thread::sleep_for(10ms);
    // The server records a request before its 400 ms delay, so 600 ms are enough for the last one
    // to be answered.
    std::this_thread::sleep_for(600ms);
    for (int i = 0; i < 20; ++i)
    {
        host.Block(streamer);
        streamer.handleAsyncUpdate();
    }
    // A load given up by Stop reports neither ready nor failed; only the 1 from its start remains.
    EXPECT_EQ(states.seen, std::vector<int>{1});
    EXPECT_FALSE(streamer.IsPlaying());
    EXPECT_EQ(host.Peak(), 0.f);
}

namespace {
// Records what the streamer hands to the crossfader, at a fixed gain of 1.
class RecordingFader : public AudioCrossfader
{
public:
    void MixMono(const juce::AudioBuffer<float>& source, float* destination, int numSamples) override
    {
        ++mono;
        // A copy, because the source belongs to the caller and may be overwritten before the test
        // compares it.
        lastSource.makeCopyOf(source);
        AudioCrossfader::MixMono(source, destination, numSamples);
    }
    void MixStereo(const juce::AudioBuffer<float>& source, float* left, float* right, int numSamples) override
    {
        ++stereo;
        AudioCrossfader::MixStereo(source, left, right, numSamples);
    }
    int mono = 0;
    int stereo = 0;
    juce::AudioBuffer<float> lastSource;
};
} // namespace

TEST(UrlAudioStreamer, OneOutputChannelMixesBothChannels)
{
    LoopbackServer server;
    auto fader = std::make_unique<RecordingFader>();
    // Taken before the move. The streamer owns the fader from then on, so this pointer is valid
    // only while the streamer lives.
    RecordingFader* recorder = fader.get();
    UrlAudioStreamer streamer(std::move(fader), nullptr);
    States states;
    states.Attach(streamer);
    streamer.Prepare(512, 48000.0);
    streamer.SetUrl(server.Url("/song.mp3"));
    streamer.Play();
    Host host(1, 512);
    ASSERT_TRUE(PumpUntil(streamer, host, [&] { return states.Has(2); }));
    // 40 blocks take the fade past its 24 steps to gain 1, so the comparison below needs no gain
    // factor.
    for (int i = 0; i < 40; ++i)
    {
        host.Block(streamer);
        std::this_thread::sleep_for(5ms); // about twice the pace of a host
    }
    EXPECT_EQ(recorder->stereo, 0);
    // Each of the 40 blocks above mixes once, and at least one block mixed before them while
    // waiting.
    EXPECT_GT(recorder->mono, 40);
    EXPECT_EQ(recorder->GetGain(), 1.f);
    const float* l = recorder->lastSource.getReadPointer(0);
    const float* r = recorder->lastSource.getReadPointer(1);
    float peak = 0.f;
    for (int i = 0; i < 512; ++i)
    {
        // Both buffers hold the last block. As the right channel is a quarter of the left, 0.4 and
        // 0.1 would give 0.25.
        EXPECT_FLOAT_EQ(host.buffer.getSample(0, i), 0.5f * (l[i] + r[i]));
        peak = std::max(peak, std::fabs(l[i]));
    }
    // Without this check two silent channels would satisfy the comparison above.
    EXPECT_GT(peak, 0.2f); // the left channel of the fixture is loud
}

TEST(UrlAudioStreamer, SetUrlRestartsOnlyForANewAddress)
{
    LoopbackServer server;
    UrlAudioStreamer streamer(nullptr, nullptr);
    States states;
    states.Attach(streamer);
    streamer.Prepare(512, 48000.0);
    streamer.SetUrl(server.Url("/song.mp3"));
    streamer.Play();
    Host host;
    ASSERT_TRUE(PumpUntil(streamer, host, [&] { return states.Has(2) && streamer.IsPlaying(); }));
    // The same address again must neither send a request nor report a second state 1 while the
    // source is playing.
    const size_t requests = server.CountRequests();
    streamer.SetUrl(server.Url("/song.mp3"));
    streamer.handleAsyncUpdate();
    EXPECT_EQ(server.CountRequests(), requests);
    EXPECT_EQ(std::count(states.seen.begin(), states.seen.end(), 1), 1);

    // A new address while playing: the old source goes silent at once and the
    // new one is loaded and faded in.
    streamer.SetUrl(server.Url("/song.mp3?take=2"));
    ASSERT_TRUE(PumpUntil(streamer, host, [&] { return std::count(states.seen.begin(), states.seen.end(), 2) == 2; }));
    EXPECT_EQ(std::count(states.seen.begin(), states.seen.end(), 1), 2);
    EXPECT_EQ(server.Requests().back().path, "/song.mp3?take=2");
}

namespace {
// Streams that remember on which thread they were destroyed.
struct Deaths
{
    std::mutex lock;
    std::vector<std::thread::id> threads;
};

// Passes every call on to the wrapped stream and notes the destroying thread, which is the thread
// that deleted the source holding it.
class CountingStream : public juce::InputStream
{
public:
    CountingStream(std::unique_ptr<juce::InputStream> inner, Deaths& deaths) : mInner(std::move(inner)), mDeaths(deaths) {}
    ~CountingStream() override
    {
        std::lock_guard<std::mutex> lock(mDeaths.lock);
        mDeaths.threads.push_back(std::this_thread::get_id());
    }
    juce::int64 getTotalLength() override { return mInner->getTotalLength(); }
    bool isExhausted() override { return mInner->isExhausted(); }
    int read(void* d, int n) override { return mInner->read(d, n); }
    juce::int64 getPosition() override { return mInner->getPosition(); }
    bool setPosition(juce::int64 p) override { return mInner->setPosition(p); }

private:
    std::unique_ptr<juce::InputStream> mInner;
    Deaths& mDeaths;
};

class CountingFactory : public IStreamFactory
{
public:
    explicit CountingFactory(Deaths& deaths) : mDeaths(deaths) {}
    std::unique_ptr<juce::InputStream> createStream(const juce::URL& url, int timeoutMs) override
    {
        return std::make_unique<CountingStream>(PositionableURLStreamFactory().createStream(url, timeoutMs), mDeaths);
    }

private:
    Deaths& mDeaths;
};
} // namespace

TEST(UrlAudioStreamer, RetiredSourcesAreDeletedOnTheMessageThreadOnly)
{
    LoopbackServer server;
    Deaths deaths;
    std::thread::id audioId;
    {
        UrlAudioStreamer streamer(nullptr, std::make_unique<CountingFactory>(deaths));
        streamer.Prepare(256, 48000.0);
        streamer.SetUrl(server.Url("/song.mp3"));
        std::atomic<bool> running{true};
        std::thread audio([&] {
            Host host(2, 256);
            while (running)
            {
                host.Block(streamer);
                std::this_thread::sleep_for(1ms);
            }
        });
        // Read while the thread is running, because get_id returns an empty id after the join.
        audioId = audio.get_id();
        // Two loads: the second retires the first when it takes over; a stop
        // then retires the second. The message thread does not run meanwhile.
        streamer.Play();
        auto waitPlaying = [&] {
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (!streamer.IsPlaying() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(5ms);
        };
        waitPlaying();
        ASSERT_TRUE(streamer.IsPlaying());
        // The query makes it a new address, so the load starts without another Play.
        streamer.SetUrl(server.Url("/song.mp3?second"));
        const auto end = std::chrono::steady_clock::now() + 10s;
        // Two loads with at least a HEAD and a GET each. The pause after it lets the second source
        // take over.
        while (server.CountRequests() < 4 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(300ms);
        waitPlaying();
        streamer.Stop();
        // The fade-out takes 24 blocks at little more than 1 ms each, so it is over well within
        // this time.
        std::this_thread::sleep_for(300ms);
        running = false;
        audio.join();
        EXPECT_FALSE(streamer.IsPlaying());
        {
            // Checked before the first update, when a retired source that was deleted at all could
            // only have been deleted elsewhere.
            std::lock_guard<std::mutex> lock(deaths.lock);
            for (const std::thread::id& id : deaths.threads)
                EXPECT_NE(id, audioId);
        }
        streamer.handleAsyncUpdate();
    }
    std::lock_guard<std::mutex> lock(deaths.lock);
    // One stream per load, and both are gone once the streamer is, so none leaked or was opened
    // twice.
    EXPECT_EQ(deaths.threads.size(), 2u);
    for (const std::thread::id& id : deaths.threads)
        EXPECT_NE(id, audioId);
}

// Two instances' streamers share one lock: while another streamer holds it,
// a second streamer's preparation waits, and goes on once it is free.
TEST(UrlAudioStreamer, StreamersOfTwoInstancesShareOneLock)
{
    UrlAudioStreamer first(nullptr, nullptr);
    UrlAudioStreamer second(nullptr, nullptr);
    first.Prepare(256, 48000.0);
    std::unique_lock<std::mutex> held(UrlAudioStreamer::SharedLock());
    std::promise<void> prepared;
    std::future<void> done = prepared.get_future();
    std::thread setUp([&] {
        second.Prepare(256, 48000.0);
        prepared.set_value();
    });
    // The promise is set only after Prepare returns, so a timeout here means that it is still
    // waiting.
    EXPECT_EQ(done.wait_for(200ms), std::future_status::timeout) << "prepared while the lock was held";
    // Released before the join, which would otherwise wait forever for a thread that waits for the
    // lock.
    held.unlock();
    EXPECT_EQ(done.wait_for(30s), std::future_status::ready);
    setUp.join();
    // the playing side never takes it
    held.lock();
    Host host(2, 256);
    // Runs on the thread that holds the lock, and a std::mutex cannot be taken twice by one
    // thread, so a Process that wanted it would not get through.
    host.Block(second);
    held.unlock();
    EXPECT_FALSE(second.IsPlaying());
}

TEST(UrlAudioStreamer, BadProcessArgumentsAreReportedByTheFirstOneThatFails)
{
    struct Case
    {
        const char* label;
        int32_t channels;
        int32_t samples;
        bool nullOutputs;
        const char* message;
        // Text of another check that must stay silent. The row with 0 samples and no buffer fails
        // two checks and shows that the sample count is tested before the buffer.
        const char* notLogged;
    };
    const Case cases[] = {
        {"no channel", 0, 256, false, "called with invalid channel count: 0", "invalid sample count"},
        {"negative sample count", 2, -1, false, "called with invalid sample count: -1", "null output buffer"},
        {"no sample and no buffer", 2, 0, true, "called with invalid sample count: 0", "null output buffer"},
        {"no buffer", 2, 256, true, "called with null output buffer", "invalid sample count"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogLines log;
        UrlAudioStreamer streamer(nullptr, nullptr);
        streamer.Prepare(256, 48000.0);
        std::vector<float> left(256, 0.25f), right(256, 0.25f);
        float* channels[2] = {left.data(), right.data()};
        streamer.Process(c.nullOutputs ? nullptr : channels, c.channels, c.samples);
        streamer.handleAsyncUpdate();
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_FALSE(log.Contains(c.notLogged));
        // For the rows that pass a buffer, the samples stay as they were: a rejected call neither
        // clears nor writes the output.
        EXPECT_EQ(left[0], 0.25f);
    }
}
