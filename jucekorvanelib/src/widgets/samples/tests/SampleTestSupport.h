#pragma once
// Helpers of the sample views' tests: sound files written by libsndfile into
// a temporary folder, a builder fixture with the sample elements registered
// and data parameters that hold paths, and signal recorders.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace SampleTest {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// The value of channel c at frame i.
using SampleFunction = std::function<float(uint64_t i, int c)>;

// A ramp that tells frames and channels apart: frame i of channel c is
// (i mod 1000) / 1000, negated on the second channel.
float Ramp(uint64_t i, int c);

// Writes a 32-bit float WAV file of that many frames; answers its path.
std::string WriteWav(const std::string& path, uint64_t frames, int rate, int channels,
                     const SampleFunction& sample = Ramp);

// Every call of a signal of the given signature, as text.
class SignalLog
{
public:
    void Listen(Signals& signals, const std::string& name);
    void Add(const std::string& line) { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A listener that records the slots it is told of.
class RecordingListener : public MultiSampleMemory::Listener
{
public:
    RecordingListener(MultiSampleMemory* memory, uint64_t slot) : Listener(memory, slot) {}
    void OnSampleChanged(uint64_t slot) override { changed.push_back(slot); }
    void OnMemoryDeleted() override { ++deleted; }
    std::vector<uint64_t> changed;
    int deleted = 0;
};

// Builds the GUI of a memory "mem" (index 3) of three path slots ("path 1"
// to "path 3", ids 10 to 12) with the given components inside the editor.
std::string MemoryGui(const std::string& components, const std::string& memoryExtra = "");

// A builder test with the sample elements registered, a folder of sound
// files and data parameters that hold the sample paths.
class SampleBuilderFixture : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override;
    void NewSampleBuilder();
    // A data parameter of 512 bytes.
    void AddPathParam(int id, const std::string& name);
    // Sets the parameter's bytes to the path and tells every memory and the
    // given views.
    void SetPath(int id, const std::string& path);
    // Sets a value parameter and tells the memories.
    void SetValue(int id, float value);
    MultiSampleMemory* Memory(std::size_t i = 0) const;
    // The three path parameters of MemoryGui, then the build.
    bool BuildWithMemory(const std::string& components, const std::string& memoryExtra = "");
    template <class T>
    T* As(const std::string& name) const
    {
        return dynamic_cast<T*>(Comp(name));
    }
    std::string File(const std::string& name) const { return folder->Path(name); }
};

}  // namespace SampleTest
