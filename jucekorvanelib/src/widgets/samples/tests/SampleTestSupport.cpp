/*
 * Writes sound files, records signal calls and drives a builder for the sample view tests. A test
 * writes a file, stores its path in a parameter and notifies the memories, whose reactions it then
 * checks through the views or through the recorded lines. The parameters live in the builder, so
 * they must be added before a GUI naming them is built, and a new builder needs the sample
 * elements registered again.
 */
#include "SampleTestSupport.h"

#include <sstream>

#include "jucekorvanelib/widgets/samples/SampleRegistration.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace SampleTest {

float Ramp(uint64_t i, int c)
{
    // Frame 1250 gives 0.25 on channel 0 and -0.25 on any other channel; every 1000th frame is
    // back at zero.
    const float v = static_cast<float>(i % 1000) / 1000.0f;
    return c == 0 ? v : -v;
}

std::string WriteWav(const std::string& path, uint64_t frames, int rate, int channels, const SampleFunction& sample)
{
    Korvane::SndfileWrapper file;
    SF_INFO format{};
    format.samplerate = rate;
    format.channels = channels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::wstring wide(path.begin(), path.end());
    // A non-fatal check, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(file.open(wide.c_str(), SFM_WRITE, &format)) << path;
    std::vector<float> block;
    constexpr uint64_t kBlock = 4096;
    for (uint64_t done = 0; done < frames;) {
        // 9000 frames go out as blocks of 4096, 4096 and 808; zero frames write no block at all.
        const uint64_t n = std::min(kBlock, frames - done);
        block.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels));
        for (uint64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    sample(done + i, c);
        // The count is in frames, while the block holds n times channels interleaved floats.
        EXPECT_EQ(file.writef_float(block.data(), static_cast<sf_count_t>(n)), static_cast<sf_count_t>(n));
        done += n;
    }
    // Closing completes the file before the caller hands its path to a reader.
    file.close();
    return path;
}

// The connected lambdas keep this log's address, so it must stay in place for as long as the
// signal can fire.
void SignalLog::Listen(Signals& signals, const std::string& name)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(signals.GetSignal(name, entry)) << name;
    // Joins the arguments with commas in default stream format: the doubles 1.0 and 0.0 become
    // "1,0", so expected lines carry no trailing decimals.
    auto text = [](auto... a) {
        std::ostringstream os;
        bool first = true;
        ((os << (first ? "" : ",") << a, first = false), ...);
        (void)first;
        return os.str();
    };
    // The type tag selects the cast; any_cast throws if the stored pointer has another signature.
    switch (entry.mType) {
    case e_void_void:
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([this, name] { Add(name + "()"); });
        break;
    case e_void_int:
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect(
            [this, name, text](int a) { Add(name + "(" + text(a) + ")"); });
        break;
    case e_void_int_int:
        boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue)->connect(
            [this, name, text](int a, int b) { Add(name + "(" + text(a, b) + ")"); });
        break;
    case e_void_double:
        boost::any_cast<boost::signals2::signal<void(double)>*>(entry.mValue)->connect(
            [this, name, text](double a) { Add(name + "(" + text(a) + ")"); });
        break;
    case e_void_double_double:
        boost::any_cast<boost::signals2::signal<void(double, double)>*>(entry.mValue)->connect(
            [this, name, text](double a, double b) { Add(name + "(" + text(a, b) + ")"); });
        break;
    default:
        // An unhandled signature fails the test instead of leaving a log that stays silently
        // empty.
        FAIL() << "signature of " << name;
    }
}

void SampleBuilderFixture::SetUp()
{
    BuilderFixture::SetUp();
    RegisterSampleElements(builder->GetElementRegistry());
}

void SampleBuilderFixture::NewSampleBuilder()
{
    NewBuilder();
    RegisterSampleElements(builder->GetElementRegistry());
}

void SampleBuilderFixture::AddPathParam(int id, const std::string& name)
{
    builder->AddParam(id, name, {}, 0.0f);
    builder->params[id].dataSize = 512;
}

void SampleBuilderFixture::SetPath(int id, const std::string& path)
{
    // The bytes are stored before the notification so that a memory reading them sees the new
    // path. Only memories are told here.
    builder->params[id].bytes = path;
    for (MultiSampleMemory* memory : builder->GetShared().mSampleMemories)
        memory->NotifyViewFromModel(id);
}

void SampleBuilderFixture::SetValue(int id, float value)
{
    builder->params[id].value = value;
    for (MultiSampleMemory* memory : builder->GetShared().mSampleMemories)
        memory->NotifyViewFromModel(id);
}

std::string MemoryGui(const std::string& components, const std::string& memoryExtra)
{
    // Both strings are inserted verbatim: memoryExtra as attributes inside the memory's opening
    // tag, components as whole elements.
    return "<rootnode><sharedcomponents><multi_sample_memory title=\"mem\" memory-index=\"3\" " + memoryExtra +
           "><multiple_params param=\"path 1\" title=\"sample-path-1\"/>"
           "<multiple_params param=\"path 2\" title=\"sample-path-2\"/>"
           "<multiple_params param=\"path 3\" title=\"sample-path-3\"/></multi_sample_memory></sharedcomponents>"
           "<components>" +
           components + "</components></rootnode>";
}

bool SampleBuilderFixture::BuildWithMemory(const std::string& components, const std::string& memoryExtra)
{
    AddPathParam(10, "path 1");
    AddPathParam(11, "path 2");
    AddPathParam(12, "path 3");
    return Build(MemoryGui(components, memoryExtra));
}

MultiSampleMemory* SampleBuilderFixture::Memory(std::size_t i) const
{
    const auto& list = builder->GetShared().mSampleMemories;
    // An index past the end gives nullptr, as when no memory has been built.
    return i < list.size() ? list[i] : nullptr;
}

}  // namespace SampleTest
