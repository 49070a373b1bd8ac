#pragma once
// Helpers of the function editor tests: an owner for the points model alone,
// data parameters beside the builder tests' discrete ones, and a fixture
// that builds a "paramdata-functioneditor" through the real UI builder.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/functions/FunctionData.h"
#include "jucekorvanelib/widgets/functions/FunctionPoints.h"
#include "jucekorvanelib/widgets/functions/ParamDataFunctionEditor.h"

namespace FunctionTest {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// Owns the components of a points model in tests of the model alone.
struct ModelOwner : DraggablePoint::Owner, BendableSegment::Owner
{
    int GetPointPosition(int) override { return 0; }
    void CommitSegmentCurve(int) override {}
    void UpdateSegment(int) override {}
    void SegmentCurveReset(int, bool) override {}
    float GetMaxCurve() override { return 1000.0f; }
    void OnSegmentDrag(BendableSegment*, int, const juce::MouseEvent&) override {}
};

// A model of W x H with margin m, periodic or not, owned by `owner`.
void SetUpModel(FunctionPoints& points, float w, float h, float m, bool wraps);
// Appends a point at a normalized position with a tension.
void AddNormalized(FunctionPoints& points, ModelOwner& owner, float nx, float ny, float tension = 0.0f);

struct DataState
{
    std::string name;
    std::vector<uint8_t> bytes;
    int32_t size = static_cast<int32_t>(FunctionData::kRecordSize);
    std::vector<std::vector<uint8_t>> writes;
};

class DataController : public IParameterController
{
public:
    DataController(int id, DataState& state) : mId(id), mState(state) {}
    float GetValue() const override { return 0.0f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mState.name; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    bool IsData() const override { return true; }
    int32_t GetDataSize() const override { return mState.size; }
    DataView GetData() const override
    {
        return {mState.bytes.empty() ? nullptr : mState.bytes.data(), static_cast<int32_t>(mState.bytes.size())};
    }
    void SetValueFromGui(float, bool) override {}
    void SetDataFromGui(DataView data, bool) override
    {
        mState.bytes.assign(data.data, data.data + data.size);
        mState.writes.push_back(mState.bytes);
    }
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    DataState& mState;
    std::vector<std::string> mItems;
};

class FunctionBuilder : public BuilderTest::TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    IParameterController* CreateParameterController(int paramId, SmartComponent* c, IViewControlled* v) override;
    DataState& AddData(int id, const std::string& name, int32_t size);
    std::map<int, DataState> data;
};

// Parameter ids of the fixture.
enum : int
{
    kHGrid = 20,
    kVGrid,
    kSnap,
    kSustain,
    kLoop,
    kTension,
    kPhase,
    kSegment,
    kPhase2,
    kSegment2,
    kBipolar,
    kDraw,
    kPath,
    kData
};

class EditorFixture : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override;
    // Builds one editor "fe" of w x h with the attributes and the
    // <multiple_params> children given; null (and a test failure) when the
    // build fails.
    ParamDataFunctionEditor* Make(const std::string& attributes, const std::string& params, int w = 340,
                                  int h = 120);
    // The usual parameters: everything but the additional feedback.
    static std::string AllParams();
    // The bytes of a record and a host change of "function-data".
    void Load(const std::vector<uint8_t>& bytes);
    void Load(const FunctionData& record) { Load(record.Encode()); }
    // The last record the editor wrote; fails when it wrote none.
    FunctionData LastWrite() const;
    // A discrete parameter moved to an index, the editor told.
    void SetIndex(int id, int index);
    void SetValue(int id, float value);
    FunctionBuilder& Builder() const { return *static_cast<FunctionBuilder*>(builder.get()); }
    DataState& Data() const { return Builder().data.at(kData); }

    ParamDataFunctionEditor* editor = nullptr;
};

// Positions of the editor's points, normalized.
std::vector<std::pair<float, float>> Positions(const FunctionPoints& points);

}  // namespace FunctionTest

namespace FunctionTest {

// A mouse event on `c` at (x, y), pressed at (downX, downY), with modifiers.
juce::MouseEvent Event(juce::Component& c, float x, float y, float downX, float downY, juce::ModifierKeys mods = {},
                       int clicks = 1);

// A record of the triplets given.
FunctionData Record(const std::vector<std::array<float, 3>>& triplets);

}  // namespace FunctionTest
