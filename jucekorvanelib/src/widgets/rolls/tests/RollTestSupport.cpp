/*
 * Builds rolls from XML on a parameter store and feeds them notes, parameter values and input
 * events. RollFixture owns the root component and a RollBuilder, whose controllers are tied to the
 * fixture's store by parameter id, so a parameter has to be in the store before the XML that names
 * it is built. Tests then change the store and notify its views, or send events straight to a
 * component, and read the outcome back from the same store.
 */
#include "RollTestSupport.h"

#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/rolls/RollRegistration.h"
#include "testsupport/Artefacts.h"

namespace RollTest {

RollBuilder::RollBuilder(IGuiMacroStore* macros, SmartComponent* root, ParamStore& store)
    : StoreBuilder(macros, root, store), mStore(store)
{
    Korvane::JuceKorvaneLib::RegisterRollElements(GetElementRegistry());
}

IParameterController* RollBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    // An id the store lacks yields null, not a controller on a parameter that does not exist.
    if (!mStore.Has(paramId))
        return nullptr;
    return new GestureController(mStore, paramId, view);
}

void RollFixture::SetUp()
{
    StoreFixture::SetUp();
    NewRollBuilder();
}

void RollFixture::NewRollBuilder()
{
    // The builder was given a raw pointer to the root, so it goes first and never outlives it.
    // Component pointers taken from the last build dangle after this.
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<RollBuilder>(&macros, root.get(), store);
}

void RollFixture::TearDown()
{
    StoreFixture::TearDown();
}

void RollFixture::AddRollParams(int trackItems, int scaleItems)
{
    store.Add(kRunning, "RollRunning").items = {"Off", "On"};
    store.Add(kPosition, "RollPosition");
    StoreParam& data = store.Add(kData, "RollData");
    data.data = true;
    data.dataSize = static_cast<int32_t>(Roll::kDataSize);
    data.bytes.assign(Roll::kDataSize, '\0');
    // SetIndex takes the spacing of the values from the number of items, so identical texts are
    // enough.
    store.Add(kTrackLength, "RollTrackLength").items = std::vector<std::string>(static_cast<std::size_t>(trackItems), "s");
    store.Add(kScale, "RollScale").items = std::vector<std::string>(static_cast<std::size_t>(scaleItems), "k");
    store.Add(kScaleMode, "RollScaleMode").items = {"down", "nearest", "nearest up", "up"};
}

std::string RollFixture::RollXml(const std::string& attributes, int w, int h)
{
    return "<freepianoroll title=\"roll\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
           "\" " + attributes +
           "><multiple_params param=\"RollRunning\" title=\"IsRunning\"/>"
           "<multiple_params param=\"RollPosition\" title=\"CurentPosition\"/>"
           "<multiple_params param=\"RollData\" title=\"Data\"/>"
           "<multiple_params param=\"RollTrackLength\" title=\"TrackLength\"/>"
           "<multiple_params param=\"RollScale\" title=\"Scale\"/>"
           "<multiple_params param=\"RollScaleMode\" title=\"ScaleMode\"/></freepianoroll>";
}

bool RollFixture::BuildRolls(const std::string& components)
{
    return BuildWith(components, "");
}

Roll& RollFixture::TheRoll() const
{
    auto* roll = dynamic_cast<Roll*>(Comp("roll"));
    // A missing component and one of another type both end here, since a reference cannot stand
    // for "none".
    if (roll == nullptr)
        throw std::runtime_error("no roll built");
    return *roll;
}

void RollFixture::WriteNotes(const std::vector<N>& notes, std::optional<int32_t> count)
{
    std::string bytes(Roll::kDataSize, '\0');
    auto* block = reinterpret_cast<uint8_t*>(bytes.data());
    namespace D = Korvane::JuceKorvaneLib::FreeRezirRollData;
    // Records stop at the block's 1024, but the count word does not: 1500 notes give 1024 records
    // and a count of 1500 unless `count` is passed.
    for (std::size_t i = 0; i < notes.size() && i < 1024; ++i) {
        FreeRezirRollNote n;
        n.start = notes[i].start;
        n.length = notes[i].length;
        n.pitch = static_cast<uint8_t>(notes[i].pitch);
        n.velocity = static_cast<uint8_t>(notes[i].velocity);
        n.flags = notes[i].flags;
        D::WriteRecord(block, i, n);
    }
    // A negative count wraps, so -1 is stored as 0xffffffff.
    D::WriteCount(block, static_cast<uint32_t>(count ? *count : static_cast<int32_t>(notes.size())));
    store[kData].bytes = bytes;
    store.NotifyViews(kData);
}

Notes RollFixture::StoredNotes() const
{
    Notes notes;
    const std::string& bytes = const_cast<ParamStore&>(store)[kData].bytes;
    Korvane::JuceKorvaneLib::FreeRezirRollData::Unpack(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                        notes);
    return notes;
}

void RollFixture::SetIndex(int id, int index)
{
    const std::size_t n = store[id].items.size();
    // Index 5 of 10 items becomes 5/9. A single item has no spacing, and the test for it avoids a
    // division by zero.
    store[id].value = n <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1);
    store.NotifyViews(id);
}

juce::MouseEvent RollFixture::Ev(juce::Component& c, float x, float y, juce::ModifierKeys mods)
{
    Korvane::JuceKorvaneLib::SimulatedMouseParams p;
    p.x = x;
    p.y = y;
    p.eventComponent = &c;
    // The press position is the event's own position, so a drag event shows no distance from where
    // the drag began.
    p.mouseDownX = x;
    p.mouseDownY = y;
    p.modifiers = mods.getRawFlags();
    return Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p);
}

void RollFixture::Drag(SmartComponent& c, float x0, float y0, float x1, float y1, juce::ModifierKeys mods)
{
    const juce::ModifierKeys held = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
    c.mouseDown(Ev(c, x0, y0, held));
    c.mouseDrag(Ev(c, x1, y1, held));
    // The release carries just the caller's modifiers, without the left button added for press and
    // drag.
    c.mouseUp(Ev(c, x1, y1, mods));
}

void RollFixture::Key(juce::Component& c, int code, juce::ModifierKeys mods)
{
    c.keyPressed(juce::KeyPress(code, mods, 0));
}

juce::Image RollFixture::Paint(juce::Component& c, const std::string& name)
{
    return Korvane::TestSupport::PaintAndSave(c, "widgets/" + name + ".png");
}

}  // namespace RollTest
