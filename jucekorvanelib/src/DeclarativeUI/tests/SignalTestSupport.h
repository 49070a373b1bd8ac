#pragma once
// Shared pieces of the signal tests: a log capture switched on through a
// log.conf in a temporary folder, and an owner with one signal and one slot
// of each of the thirteen signatures.
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/Signals.h"

namespace sigtest {

using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

struct LogLine
{
    std::string category;
    std::string level;
    std::string message;
};

// Turns the categories "description" and "internal" on (all levels) for the
// life of the fixture and collects every line written.
class SignalLogCapture : public ::testing::Test, public CLog::Output
{
protected:
    void SetUp() override;
    void TearDown() override;
    void OnNewLine(const std::string& line) override;

    std::vector<std::string> Messages() const;
    void Clear() { mLines.clear(); }

    std::vector<LogLine> mLines;
    std::filesystem::path mDir;
};

// Argument types of a signature as letters: i int, f float, d double, s string.
const char* Letters(int signature);

// The value the test signals carry at argument position k (from 1).
template <class T>
T SampleArg(int k)
{
    if constexpr (std::is_same_v<T, int>)
        return 100 + k;
    else if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(k) + 0.5f;
    else if constexpr (std::is_same_v<T, double>)
        return k + 0.25;
    else
        return "sig" + std::to_string(k);
}

inline void AppendArg(std::ostringstream& os, int v) { os << "i:" << v; }
inline void AppendArg(std::ostringstream& os, float v) { os << "f:" << v; }
inline void AppendArg(std::ostringstream& os, double v) { os << "d:" << v; }
inline void AppendArg(std::ostringstream& os, const std::string& v) { os << "s:" << v; }

template <class... A>
std::string FormatCall(const std::string& name, const A&... args)
{
    std::ostringstream os;
    os << name << '(';
    bool first = true;
    ((os << (first ? "" : ","), AppendArg(os, args), first = false), ...);
    (void)first;
    os << ')';
    return os.str();
}

// Signals "Sig0".."Sig12" and slots "Slot0".."Slot12" of the signatures of
// those values; every slot call is recorded as text in `calls`.
class FakeOwner : public Signals, public Slots
{
public:
    FakeOwner();
    void Emit(int signature);

    std::vector<std::string> calls;

    template <int N>
    boost::signals2::signal<typename SignatureAt<N>::type>& Signal()
    {
        return std::get<N>(mSignalObjects);
    }

private:
    template <int... N>
    static auto MakeSignals(std::integer_sequence<int, N...>)
        -> std::tuple<boost::signals2::signal<typename SignatureAt<N>::type>...>;

    decltype(MakeSignals(std::make_integer_sequence<int, 13>{})) mSignalObjects;
};

}  // namespace sigtest
