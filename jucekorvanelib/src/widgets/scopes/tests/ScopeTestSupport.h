/*
 * Binds displays to streams by address: a fixture writes a stream's address into a parameter as
 * eight bytes, and the lookup compares them with the streams it owns. A test adds a stream, binds
 * its parameter, builds the widget, then fills the ring. Time is a counter that the test moves
 * forward itself.
 */
#pragma once
// The stream displays' test support: the engine's own feedback streams, a
// lookup that knows them as the controller knows its live streams, and
// stream parameters that hold their addresses.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SliderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"

namespace ScopeTest {

using namespace Korvane::JuceKorvaneLib;
using Korvane::WrapperLib::FeedbackStream;

class TestLookup : public DeclarativeUI::IFeedbackStreamLookup
{
public:
    DeclarativeUI::IFeedbackStreamReader* FindFeedbackStream(DeclarativeUI::DataView bytes) override
    {
        // The bytes are compared as a number and never followed as a pointer, so arbitrary bytes
        // merely find nothing. Zero is ruled out explicitly.
        const uint64_t address = DeclarativeUI::StreamAddressOf(bytes);
        for (const auto& s : streams)
            if (reinterpret_cast<uintptr_t>(s.get()) == address && address != 0)
                return s.get();
        return nullptr;
    }
    bool IsLiveFeedbackStream(const DeclarativeUI::IFeedbackStreamReader* stream) const override
    {
        // Compares pointers alone, so it can also be asked about a stream that is gone.
        for (const auto& s : streams)
            if (s.get() == stream)
                return true;
        return false;
    }
    FeedbackStream& Add(float rate)
    {
        streams.push_back(std::make_unique<FeedbackStream>());
        streams.back()->SetSampleRate(rate);
        return *streams.back();
    }
    // Held by pointer, so references returned by Add stay valid when the vector grows.
    std::vector<std::unique_ptr<FeedbackStream>> streams;
};

inline std::string AddressBytes(const void* p)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(p);
    return std::string(reinterpret_cast<const char*>(&address), 8);
}

class ScopeFixture : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        // The source captures the fixture, so TearDown must reset it before the fixture is
        // destroyed.
        DeclarativeUI::ActionClock::SetSource([this] { return now; });
    }
    void TearDown() override { DeclarativeUI::ActionClock::Reset(); }
    // Parameter id bound to `stream` (null: 8 zero bytes).
    void StreamParam(int id, const FeedbackStream* stream)
    {
        P(id).dataSize = 8;
        P(id).stream = true;
        P(id).data = stream != nullptr ? AddressBytes(stream) : std::string(8, '\0');
    }
    static void Write(FeedbackStream& s, const std::vector<float>& samples)
    {
        s.GetBuffer()->Write(samples.data(), samples.size());
    }
    static void WriteConstant(FeedbackStream& s, std::size_t n, float v) { Write(s, std::vector<float>(n, v)); }

    TestLookup lookup;
    // In nanoseconds: a tick of 20 ms adds 20'000'000.
    int64_t now = 1'000'000'000;
};

}  // namespace ScopeTest
