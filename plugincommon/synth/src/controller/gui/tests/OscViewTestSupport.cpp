/*
 * Writes sound files, loads them through the path parameters at id 10 plus the slot, and sets up
 * the parameters that the views under test read. The base fixture's memory must be built before
 * anything is loaded. Lists from Params point at the fixture's own generator, so they must not
 * outlive it.
 */
#include "OscViewTestSupport.h"

namespace OscViewTest {

void OscViewFixture::SetUp()
{
    SampleTest::SampleBuilderFixture::SetUp();
    ASSERT_TRUE(BuildWithMemory("", "max-duration=\"100000000\"")) << Error();
}

void OscViewFixture::LoadWavetable(uint64_t slot, uint64_t frames, const FrameFunction& sample)
{
    const std::string path = File("wt" + std::to_string(++fileCount) + ".wav");
    // Sample 5000 is frame 2, position 904. With the frame count as rate, each file lasts 2048
    // seconds.
    SampleTest::WriteWav(path, frames * 2048, static_cast<int>(frames), 1,
                         [&](uint64_t i, int) { return sample(i / 2048, i % 2048); });
    SetPath(10 + static_cast<int>(slot), path);
}

void OscViewFixture::LoadSample(uint64_t slot, uint64_t frames, int rate, int channels,
                                const SampleTest::SampleFunction& sample)
{
    const std::string path = File("s" + std::to_string(++fileCount) + ".wav");
    SampleTest::WriteWav(path, frames, rate, channels, sample);
    SetPath(10 + static_cast<int>(slot), path);
}

DeclarativeUI::ParamList OscViewFixture::Params(const std::vector<std::pair<std::string, int>>& named)
{
    DeclarativeUI::ParamList list;
    for (const auto& [name, id] : named) {
        list.names.push_back(name);
        list.ids.push_back(id);
        generator.params[id].name = name;
    }
    list.generator = &generator;
    return list;
}

void OscViewFixture::Set(DeclarativeUI::IViewControlled& view, int id, float value)
{
    // The value is stored first, because the view is told only the id.
    generator.params[id].value = value;
    view.UpdateViewFromModel(id);
}

}  // namespace OscViewTest
