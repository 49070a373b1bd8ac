#pragma once
// Helpers of the slider tests: a recording parameter controller and its
// generator, a build context whose parameter names are known, sliders built
// from XML text and synthesised mouse events.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"

namespace SliderTest {

using namespace Korvane::JuceKorvaneLib;

struct Param
{
    float value = 0.0f;
    float defaultValue = 0.0f;
    int nbValues = 0;  // > 0: discrete with that many items
    bool resetable = true;
    std::unique_ptr<Korvane::MappingTools::MappingHolder> mapping;
    std::vector<std::string> items;
    std::string name = "p";
    std::vector<std::string> journal;  // "begin", "end", "set <v>"
    std::vector<float> writes;
    std::vector<bool> notifies;  // the notify flag of each write
    // dataSize > 0: a data parameter whose block is `data`.
    int32_t dataSize = 0;
    std::string data;
    // The controller's own text of the data, when it gives one; otherwise
    // the interface's (the bytes up to the first zero).
    std::optional<std::string> dataText;
    std::vector<std::string> dataWrites;
    // A data parameter that carries an engine feedback stream.
    bool stream = false;
};

class RecordingController : public IParameterController
{
public:
    RecordingController(int id, Param& p, IViewControlled* view) : mId(id), mParam(&p), mView(view) {}
    // Bound to another parameter, as the editor's builder rebinds one.
    void Rebind(int id, Param& p)
    {
        mId = id;
        mParam = &p;
    }
    float GetValue() const override { return mParam->value; }
    bool IsDiscrete() const override { return mParam->nbValues > 0; }
    int GetNbValues() const override { return mParam->nbValues; }
    float GetDefaultValue() const override { return mParam->defaultValue; }
    const std::string& GetName() const override { return mParam->name; }
    std::string GetValueText() const override { return std::to_string(mParam->value); }
    const std::vector<std::string>& GetItemList() const override { return mParam->items; }
    void SetValueFromGui(float value, bool notify) override;
    int32_t GetParamId() const override { return mId; }
    void BeginGesture() override { mParam->journal.push_back("begin"); }
    void EndGesture() override { mParam->journal.push_back("end"); }
    bool IsResetable() const override { return mParam->resetable; }
    const Korvane::MappingTools::MappingHolder* GetMapping() const override { return mParam->mapping.get(); }
    bool IsData() const override { return mParam->dataSize > 0; }
    bool IsStreamParam() const override { return mParam->stream; }
    int32_t GetDataSize() const override { return mParam->dataSize; }
    DeclarativeUI::DataView GetData() const override
    {
        return {reinterpret_cast<const uint8_t*>(mParam->data.data()), static_cast<int32_t>(mParam->data.size())};
    }
    std::string GetDataText() const override
    {
        return mParam->dataText ? *mParam->dataText : IParameterController::GetDataText();
    }
    void SetDataFromGui(DeclarativeUI::DataView data, bool notify) override;

private:
    int mId;
    Param* mParam;
    IViewControlled* mView;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        return new RecordingController(id, params[id], view);
    }
    void RebindParameterController(IParameterController* controller, int newParamId) override
    {
        if (auto* recording = dynamic_cast<RecordingController*>(controller); recording != nullptr && newParamId != -1)
            recording->Rebind(newParamId, params[newParamId]);
    }
    std::map<int, Param> params;
};

// A build context that knows the parameters "p0".."p9" (ids 0..9).
class SliderFixture : public WidgetTest::ToolkitTest
{
protected:
    SliderFixture();
    // Builds the slider of the element text (throws what the factory throws).
    std::unique_ptr<ISlider> Build(const std::string& xml);
    Param& P(int id) { return generator.params[id]; }

    Generator generator;
    SShared shared;
    WidgetTest::XmlNodes nodes;
};

juce::MouseEvent Mouse(juce::Component& c, float x, float y, juce::ModifierKeys mods = {});

// The picture `paint` draws of `c` (sized, without a parent) while it sits in
// a desktop window placed under the display's pointer, which is left where it
// is: `c` 5 px right of the pointer's left, or 25 px to its left when not
// `pointerOver`. The component is taken out of the window afterwards.
juce::Image PaintWithPointer(juce::Component& c, bool pointerOver, const std::function<void(juce::Graphics&)>& paint);

// The cases of a white frame drawn over a red background with the pointer over
// it or not, and the widget's own "hover-color" (none when empty): the pixel
// each case expects. `withTransparent` adds a hover colour of alpha 0.
struct HoverTintCase
{
    const char* name;
    std::optional<uint32_t> hover;
    bool pointerOver;
    uint32_t expected;
};
std::vector<HoverTintCase> HoverTintCases(bool withTransparent);

// Plain-colour PNG files in a temporary folder, removed with it.
class TempImages
{
public:
    TempImages();
    ~TempImages();
    TempImages(const TempImages&) = delete;
    TempImages& operator=(const TempImages&) = delete;
    std::string Write(const std::string& name, juce::Colour colour, int w = 10, int h = 10);

private:
    juce::File mDir;
};

}  // namespace SliderTest
