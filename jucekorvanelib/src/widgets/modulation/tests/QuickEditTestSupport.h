#pragma once
// The quick-edit tests' fixture: the real builder, with the widget
// libraries registered as the product registers them, over a parameter
// store whose controllers follow rebinding and record every write; the
// action clock moved by hand; mouse events and drag details made by the
// test.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "BuilderTestSupport.h"
#include "ModulationManagerFixtures.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/modulation/ModulationDragAndDrop.h"
#include "jucekorvanelib/widgets/modulation/ModulationMatrix.h"
#include "jucekorvanelib/widgets/modulation/ModulationSlots.h"

namespace QuickEditTest {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using ModulationFixture::ParamStore;

class QuickEditBuilder : public BuilderTest::TestBuilder
{
public:
    QuickEditBuilder(IGuiMacroStore* macros, SmartComponent* root, ParamStore& store);
    IParameterController* CreateParameterController(int id, SmartComponent* c, IViewControlled* view) override;
    void RebindParameterController(IParameterController* controller, int id) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;

private:
    ParamStore& mStore;
};

// The matrix page: 4 sources, 6 destinations; amount cells from kAmount
// (source + 4 x destination), activations from kActivated, sidechain
// selectors (none + 4 sources) from kSidechain, their amounts from
// kSidechainAmount and activations from kSidechainActivated; the knob of
// destination k on "Knob_k".
constexpr int kSrcs = 4;
constexpr int kDests = 6;
constexpr int kAmount = 100;
constexpr int kActivated = 200;
constexpr int kSidechain = 300;
constexpr int kSidechainAmount = 400;
constexpr int kSidechainActivated = 500;
constexpr int kKnob = 600;
constexpr int kSourceSwitch = 700;
inline int Cell(int family, int src, int dest)
{
    return family + src + kSrcs * dest;
}

class QuickEditFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the components inside a 1000 x 600 page; false with the
    // builder's error in Error().
    bool Build(const std::string& components);
    // A fresh root and builder (the components of an earlier build go).
    void NewBuilder();
    std::string Error() const { return builder->GetLastError(); }
    SmartComponent* Comp(const std::string& name) const;
    template <class T>
    T* As(const std::string& name) const
    {
        return dynamic_cast<T*>(Comp(name));
    }
    // A component whose timers fall due on the action clock.
    class Timed
    {
    public:
        template <class T>
        Timed(T* component) : mPoll([component] { component->PollTimers(); })
        {
        }
        void Poll() const { mPoll(); }

    private:
        std::function<void()> mPoll;
    };
    // Moves the action clock and polls the timers of the given components.
    void Advance(int ms, std::initializer_list<Timed> components);
    // The matrix parameters in the store.
    void AddMatrixParams();
    // Sources Src0..3 (destination editor "DestEd"), destinations Dest0..5
    // with a modulation knob each (source editor "SrcEd"), in a container.
    static std::string MatrixPage(const std::string& sourceEditorExtra = {}, const std::string& children = {});
    static std::string SourceEditorChildren(const std::string& name, int knobs, bool sidechains);
    // The writes the store saw for a parameter, in order.
    std::vector<float> WritesOf(int id) const;

    std::unique_ptr<BuilderTest::TempFolder> folder;
    BuilderTest::MemoryMacros macros;
    ParamStore store;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<QuickEditBuilder> builder;
    std::unique_ptr<ActionTest::ManualClock> clock;
    std::string mainPath;
};

juce::MouseEvent MouseAt(juce::Component& c, int x, int y, juce::ModifierKeys mods = {});
juce::DragAndDropTarget::SourceDetails DragOf(juce::Component& source, juce::Point<int> at = {});

}  // namespace QuickEditTest

namespace QuickEditTest {

// The signal of that name of a table, to connect a recorder to.
template <class Sig>
boost::signals2::signal<Sig>* SignalOf(Signals& table, const std::string& name)
{
    SignalSlotEntry entry;
    if (!table.GetSignal(name, entry) || entry.mType != SignatureValue<Sig>)
        return nullptr;
    return boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue);
}

}  // namespace QuickEditTest
