#pragma once
// Helpers of the builder tests: the toolkit, a log capture, a temporary
// resources folder with GUI files, an in-memory GUI macro store, discrete
// parameter controllers and a builder that hands them out.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "basictools/Log.h"

namespace BuilderTest {

using Korvane::XmlDocument;
using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

using WidgetTest::EnsureToolkit;
using WidgetTest::ErrorOf;

// The editor's message popup, as a GUI description declares it: the filled
// lists and the browsers ask for it once the whole GUI is loaded, and a GUI
// without it does not build.
inline const std::string kMessagePopup =
    "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"120\" hide=\"1\">"
    "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
    "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"40\"/>"
    "<ibutton title=\"MessagePopup Buttons 1\" x=\"0\" y=\"80\" w=\"100\" h=\"20\"/>"
    "<ibutton title=\"MessagePopup Buttons 2\" x=\"100\" y=\"80\" w=\"100\" h=\"20\"/></message-popup>";

// The builder's log lines.
struct LogCapture : WidgetTest::LogCapture
{
    LogCapture() : WidgetTest::LogCapture({"gui", "timing", "description"}) {}
};

// A folder under the system's temporary folder, removed with its content.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    // Writes text to the relative path (folders created); answers the full path.
    std::string Write(const std::string& relative, const std::string& text) const;
    std::string Path(const std::string& relative = {}) const { return (mPath / relative).string(); }

private:
    std::filesystem::path mPath;
};

class MemoryMacros : public IGuiMacroStore
{
public:
    bool GetStringMacro(const std::string& name, std::string& out, uint32_t slot) override;
    bool GetDoubleMacro(const std::string& name, double& out, uint32_t slot) override;
    void SetStringMacro(const std::string& name, const std::string& value, bool store, uint32_t slot) override;
    void SetDoubleMacro(const std::string& name, double value, bool store, uint32_t slot) override;
    std::map<std::pair<std::string, uint32_t>, std::string> texts;
    std::map<std::pair<std::string, uint32_t>, double> numbers;
};

// A discrete parameter: item texts and a normalised value; with a data
// size, a data parameter holding that many bytes.
struct ParamState
{
    std::string name;
    std::vector<std::string> items;
    float value = 0.0f;
    std::vector<float> guiWrites;
    int32_t dataSize = 0;
    std::string bytes;
    // Every data block the widgets wrote, in order.
    std::vector<std::string> dataWrites;
    // A data parameter that carries an engine feedback stream.
    bool stream = false;
    // A preset or a state is being applied.
    bool stateChanging = false;
    // The host's automation is being drained (a batch, not a state change).
    bool changeBatch = false;
    // The owning controller reports itself blocked.
    bool blocked = false;
    // The MIDI-learn hook takes every press on the parameter's widgets.
    bool learnTakesPresses = false;
    // A data parameter that holds the path of an audio sample.
    bool samplePath = false;
};

class StubController : public IParameterController
{
public:
    StubController(int id, ParamState& state) : mId(id), mState(state) {}
    float GetValue() const override { return mState.value; }
    bool IsDiscrete() const override { return true; }
    int GetNbValues() const override { return static_cast<int>(mState.items.size()); }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mState.name; }
    std::string GetValueText() const override;
    const std::vector<std::string>& GetItemList() const override { return mState.items; }
    void SetValueFromGui(float value, bool) override
    {
        mState.value = value;
        mState.guiWrites.push_back(value);
    }
    int32_t GetParamId() const override { return mId; }
    bool IsData() const override { return mState.dataSize > 0; }
    int32_t GetDataSize() const override { return mState.dataSize; }
    bool IsSamplePath() const override { return mState.samplePath; }
    bool IsStreamParam() const override { return mState.stream; }
    bool IsStateChanging() const override { return mState.stateChanging; }
    bool IsChangeBatch() const override { return mState.stateChanging || mState.changeBatch; }
    bool IsBlocked() const override { return mState.blocked; }
    bool NotifyMouseDown(bool, bool) override { return mState.learnTakesPresses; }
    DataView GetData() const override
    {
        return {reinterpret_cast<const uint8_t*>(mState.bytes.data()), static_cast<int32_t>(mState.bytes.size())};
    }
    void SetDataFromGui(DataView data, bool) override
    {
        if (data.data != nullptr && data.size > 0)
        {
            mState.bytes.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
            mState.dataWrites.push_back(mState.bytes);
        }
    }

private:
    int mId;
    ParamState& mState;
};

// A builder whose parameters are the test's ParamStates, found by name, with
// the widgets and actions of the shared libraries registered as the product
// registers them.
class TestBuilder : public UIBuilder
{
public:
    TestBuilder(IGuiMacroStore* macros, SmartComponent* rootComponent, uint32_t slotIndex,
                IMidiAssignmentManager* midiAssignmentManager = nullptr);
    IParameterController* CreateParameterController(int paramId, SmartComponent*, IViewControlled*) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
    std::map<std::string, int> ids;
    std::map<int, ParamState> params;
    void AddParam(int id, const std::string& name, std::vector<std::string> items, float value);
};

// A component on the desktop (a window of the X display, as in a host) at
// the given size while in scope: there it and its visible children show.
class ScopedOnScreen
{
public:
    ScopedOnScreen(juce::Component& component, int width, int height) : mComponent(component)
    {
        mComponent.setBounds(0, 0, width, height);
        mComponent.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mComponent.setVisible(true);
    }
    ~ScopedOnScreen() { mComponent.removeFromDesktop(); }
    ScopedOnScreen(const ScopedOnScreen&) = delete;
    ScopedOnScreen& operator=(const ScopedOnScreen&) = delete;

private:
    juce::Component& mComponent;
};

// A test with a resources folder, a root component of 1000 x 600 and a builder
// for slot 0.
class BuilderFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the main GUI file and builds it.
    bool Build(const std::string& mainText);
    void NewBuilder(uint32_t slot = 0);
    SmartComponent* Comp(const std::string& name) const;
    std::string Error() const { return builder->GetLastError(); }

    std::unique_ptr<TempFolder> folder;
    MemoryMacros macros;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<TestBuilder> builder;
    std::string mainPath;
};

// A builder test on one discrete parameter, "Cut" (Off, On), of the id kCut.
class CutParamFixture : public BuilderFixture
{
protected:
    static constexpr int kCut = 4;
    // A fresh builder with "Cut" at `value`, then the components.
    bool BuildWith(const std::string& components, float value = 0.0f);
    // The component of that name as the class it should be; a failure when
    // it is not.
    template <class T>
    T* As(const std::string& name)
    {
        auto* c = dynamic_cast<T*>(Comp(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Moves "Cut" to `value` in the model and tells the view.
    void SetCut(float value, IViewControlled& view);
};

// Gives every titled element without a position x="0" y="0" (and w/h 10
// when it names no style and lacks them): a component needs a position and
// a height.
std::string Placed(const std::string& text);

// The GUI description with kMessagePopup as the first of its components.
std::string WithMessagePopup(const std::string& mainText);


}  // namespace BuilderTest
