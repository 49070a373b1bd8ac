#pragma once
// Helpers of the value-shaping, interaction and display feature tests: the
// recording controller extended with data parameters and a state-change
// flag, and mouse events that carry a drag flag and click count.
#include <map>
#include <string>
#include <vector>

#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/sliders/features/FeaturesIII.h"

namespace SliderTest {

class Controller3;

class Generator3 : public Generator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override;
    // Data blocks of the data parameters, by id.
    std::map<int, std::vector<uint8_t>> data;
    bool stateChanging = false;
};

class Controller3 : public RecordingController
{
public:
    Controller3(int id, Param& p, IViewControlled* view, Generator3& owner)
        : RecordingController(id, p, view), mId(id), mView(view), mOwner(owner)
    {
    }
    bool IsData() const override { return mOwner.data.count(mId) != 0; }
    int32_t GetDataSize() const override;
    DeclarativeUI::DataView GetData() const override;
    void SetDataFromGui(DeclarativeUI::DataView data, bool notify) override;
    bool IsStateChanging() const override { return mOwner.stateChanging; }

private:
    int mId;
    IViewControlled* mView;
    Generator3& mOwner;
};

class Sliders3Fixture : public SliderFixture
{
protected:
    Sliders3Fixture() { shared.mControllerGenerator = &gen; }
    std::unique_ptr<ISlider> Build3(const std::string& xml)
    {
        return std::unique_ptr<ISlider>(CreateSliderFromXML(nodes.Node(xml), "knob", nullptr, shared));
    }
    Param& Q(int id) { return gen.params[id]; }
    Generator3 gen;
};

// A mouse event on `c` at (x, y) (component coordinates).
juce::MouseEvent MouseEv(juce::Component& c, float x, float y, juce::ModifierKeys mods = {}, bool dragged = false,
                         int clicks = 1);

}  // namespace SliderTest
