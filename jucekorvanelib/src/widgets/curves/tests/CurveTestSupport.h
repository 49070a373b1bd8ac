#pragma once
// Helpers of the curve widget tests: a builder whose parameters record what
// the widgets write (values, byte blocks, gestures) and tell the widgets of
// their own writes when asked to, with the curve widgets registered as the
// product registers them; curves as byte blocks; a controllable clock.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "SliderTestSupport.h"

namespace CurveTest {

using namespace BuilderTest;
using SliderTest::Param;

class CurveBuilder : public TestBuilder
{
public:
    CurveBuilder(IGuiMacroStore* macros, SmartComponent* root, std::map<int, Param>& values,
                 std::map<std::string, int>& names, bool legacyVelocityEditor, uint32_t slotIndex = 0);
    IParameterController* CreateParameterController(int paramId, SmartComponent*, IViewControlled* view) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
    // The given product name; the builder's own when none is given.
    std::string GetProductName() override { return productName.empty() ? TestBuilder::GetProductName() : productName; }
    std::string productName;
    std::map<int, Param>& values;
    std::map<std::string, int>& names;
};

// The bytes of a float array.
std::string Bytes(const std::vector<float>& values);
std::vector<float> Floats(const std::string& bytes);

class CurveFixture : public BuilderFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A value parameter "<name>" of that id.
    Param& Add(int id, const std::string& name, float value = 0.0f);
    // A data parameter holding these floats.
    Param& AddData(int id, const std::string& name, const std::vector<float>& values);
    Param& P(int id) { return values[id]; }
    // A fresh root and builder over the same parameters.
    void NewCurveBuilder();
    // Builds the components (placed) into a fresh root.
    bool BuildCurves(const std::string& components);
    template <class T>
    T* As(const std::string& name)
    {
        auto* c = dynamic_cast<T*>(Comp(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Tells the view that a parameter changed, as the controller does.
    void Notify(IViewControlled& view, int id) { view.UpdateViewFromModel(id); }

    std::map<int, Param> values;
    std::map<std::string, int> names;
    CurveBuilder* curves = nullptr;
    // Builders made from now on have the legacy option and this product
    // name (none: the builder's own).
    bool legacyVelocityEditor = false;
    std::string productName;
    // The slot that builders made from now on build for, and the instrument
    // named to their builds.
    uint32_t slotIndex = 0;
    std::string instrumentName;
    int64_t clockNs = 1'000'000'000;
};

// A mouse event at (x, y) with modifiers.
juce::MouseEvent Mouse(juce::Component& c, float x, float y, juce::ModifierKeys mods = {});

}  // namespace CurveTest
