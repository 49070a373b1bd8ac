#pragma once
// Support of the text-view and feature tests: a fixture whose parameters may
// be data parameters (byte blocks the test fills as the engine would), a
// driven monotonic clock and a temporary folder of plain images.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SliderTestSupport.h"

namespace SliderTest {

// A recording controller that also answers as a data parameter when its id
// has a block in the fixture.
class DataController : public RecordingController
{
public:
    DataController(int id, Param& p, IViewControlled* view, const std::vector<uint8_t>* block)
        : RecordingController(id, p, view), mBlock(block)
    {
    }
    bool IsData() const override { return mBlock != nullptr; }
    int32_t GetDataSize() const override { return mBlock ? static_cast<int32_t>(mBlock->size()) : 0; }
    DeclarativeUI::DataView GetData() const override
    {
        if (mBlock == nullptr)
            return {};
        return {mBlock->data(), static_cast<int32_t>(mBlock->size())};
    }

private:
    const std::vector<uint8_t>* mBlock;
};

class DataGenerator : public Generator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        const auto it = blocks.find(id);
        return new DataController(id, params[id], view, it == blocks.end() ? nullptr : &it->second);
    }
    std::map<int, std::vector<uint8_t>> blocks;
};

// Sliders built against the data-capable generator; the test clock starts
// at 1 s and moves only when the test advances it.
class Sliders2Fixture : public SliderFixture
{
protected:
    Sliders2Fixture();
    ~Sliders2Fixture() override;
    Param& P(int id) { return data.params[id]; }
    std::vector<uint8_t>& Block(int id) { return data.blocks[id]; }
    void AdvanceMs(int64_t ms) { nowNs += ms * 1000000; }
    // Puts floats into a parameter's block.
    void SetFloats(int id, const std::vector<float>& values);

    DataGenerator data;
    int64_t nowNs = 1000000000;
};


}  // namespace SliderTest
