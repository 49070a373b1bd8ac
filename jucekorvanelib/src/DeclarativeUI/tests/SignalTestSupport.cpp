/*
 * Implements the log capture and the fake owner that the signal tests share. The fixture points
 * the global log at itself and splits each line it receives into category, level and message. The
 * fake owner registers one signal and one slot for each of thirteen signatures; Emit fires a
 * signal with sample values, and connected recorder slots write their calls as text into the
 * owner's list. The log must be detached before a fixture goes away, and an owner must stay in
 * place while its slots can be called.
 */
#include "SignalTestSupport.h"

#include <fstream>
#include <random>

namespace sigtest {

namespace {

std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

template <class Sig>
struct Recorder;
template <class... A>
struct Recorder<void(A...)>
{
    // The function keeps a bare pointer to the owner and its own copy of the name, so it outlives
    // the string passed in but not the owner.
    static std::function<void(A...)> Make(FakeOwner* owner, std::string name)
    {
        return [owner, name](A... args) { owner->calls.push_back(FormatCall(name, args...)); };
    }
};

template <class Sig>
struct Emitter;
template <class... A>
struct Emitter<void(A...)>
{
    static void Emit(boost::signals2::signal<void(A...)>& s)
    {
        // K counts from 0 and SampleArg from 1, so a signal of two ints is sent 101 and 102.
        // decay_t turns a const reference parameter into the plain type that SampleArg can return.
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            s(SampleArg<std::decay_t<A>>(static_cast<int>(K) + 1)...);
        }(std::index_sequence_for<A...>{});
    }
};

}  // namespace

void SignalLogCapture::SetUp()
{
    // A random suffix keeps test processes that run at the same time out of each other's folder.
    std::random_device rd;
    mDir = std::filesystem::temp_directory_path() / ("qv_sig_" + std::to_string(rd()));
    std::filesystem::create_directories(mDir);
    const auto conf = mDir / "log.conf";
    std::ofstream(conf) << "LogInRelease 1\nLogOutputColors 0\ndescription debug\ninternal debug\n";
    // Drops the log left by earlier code, so GetInstance starts with a new one before the
    // configuration is loaded.
    CLog::Destroy();
    CLog& log = CLog::GetInstance();
    {
        std::lock_guard<std::mutex> lock(log.GetLock());
        log.LoadConf(conf.string(), "", true);
    }
    log.SetOutput(this);
}

void SignalLogCapture::TearDown()
{
    // The log holds a pointer to this fixture, so it is detached before the fixture is destroyed.
    CLog::GetInstance().SetOutput(nullptr);
    CLog::Destroy();
    std::error_code ec;
    // This overload reports a failure through ec and does not throw, so a leftover folder cannot
    // fail a test.
    std::filesystem::remove_all(mDir, ec);
}

void SignalLogCapture::OnNewLine(const std::string& line)
{
    // "| elapsed | Tthread | category | level | message\n"
    std::vector<std::string> fields;
    // Skips the leading "| ".
    std::size_t pos = 2;
    // Only the first four separators are used up, so a message that contains " | " itself stays
    // whole.
    for (int i = 0; i < 4; ++i) {
        const std::size_t sep = line.find(" | ", pos);
        fields.push_back(Trim(line.substr(pos, sep - pos)));
        pos = sep + 3;
    }
    std::string message = line.substr(pos);
    if (!message.empty() && message.back() == '\n')
        message.pop_back();
    mLines.push_back({fields[2], fields[3], message});
}

std::vector<std::string> SignalLogCapture::Messages() const
{
    std::vector<std::string> out;
    for (const auto& l : mLines)
        out.push_back(l.message);
    return out;
}

// The signature must be 0 to 12, as it indexes the table directly.
const char* Letters(int signature)
{
    static const char* const letters[] = {"", "i", "ii", "iii", "if", "s", "ss", "si", "sii", "d", "dd", "di", "sd"};
    return letters[signature];
}

// Signals are registered by the address of their tuple element and slots capture this, so both
// tables point into this very object.
FakeOwner::FakeOwner()
{
    [&]<int... N>(std::integer_sequence<int, N...>) {
        (RegisterSignal("Sig" + std::to_string(N), &std::get<N>(mSignalObjects)), ...);
        (RegisterSlot<typename SignatureAt<N>::type>(
             "Slot" + std::to_string(N), Recorder<typename SignatureAt<N>::type>::Make(this, "Slot" + std::to_string(N))),
         ...);
    }(std::make_integer_sequence<int, 13>{});
}

// Compares the run-time number with each compile-time index and emits on the match. A number
// outside 0 to 12 emits nothing.
void FakeOwner::Emit(int signature)
{
    [&]<int... N>(std::integer_sequence<int, N...>) {
        ((N == signature ? Emitter<typename SignatureAt<N>::type>::Emit(std::get<N>(mSignalObjects)) : void()), ...);
    }(std::make_integer_sequence<int, 13>{});
}

}  // namespace sigtest
