#pragma once
// Helpers of the roll tests: the parameter store of the block tests with the
// rolls' parameters (the 12,292-byte note block, the running state, the play
// position, the track length, the scale and its mode; the ring's gate and tie
// blocks and its step count), a builder that makes the roll elements as the
// product registers them, synthesised mouse and key events, notes written
// into and read from the store, a listener that records what a roll tells
// it, and pictures saved for reviewers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlocksTestSupport.h"
#include "jucekorvanelib/widgets/rolls/FreeRezirRoll.h"
#include "jucekorvanelib/widgets/rolls/FreeVelocityRoll.h"
#include "jucekorvanelib/widgets/rolls/TranceGateSequencerEditor.h"

namespace RollTest {

using namespace BlocksTest;
using Korvane::JuceKorvaneLib::FreeRezirRoll;
using Korvane::JuceKorvaneLib::FreeRezirRollListener;
using Korvane::JuceKorvaneLib::FreeRezirRollNote;
using Korvane::JuceKorvaneLib::FreeRezirRollNotes;
using Korvane::JuceKorvaneLib::FreeRezirRollRangeDisplay;
using Korvane::JuceKorvaneLib::FreeVelocityRoll;
using Korvane::JuceKorvaneLib::TranceGateSequencerEditor;
using Roll = FreeRezirRoll<1024>;
using Notes = FreeRezirRollNotes<1024>;
using VelocityRoll = FreeVelocityRoll<1024>;
using RangeDisplay = FreeRezirRollRangeDisplay<1024>;

// The store's ids.
enum : int
{
    kRunning = 10,
    kPosition,
    kData,
    kTrackLength,
    kScale,
    kScaleMode,
    kGates = 20,
    kTies,
    kNbSteps,
    kCurrentStep,
};

// A note as tests write it: start, length, pitch, velocity, flags.
struct N
{
    float start;
    float length;
    int pitch;
    int velocity = 100;
    uint8_t flags = 0;
};

// A store controller that also writes the host edit gestures into the
// store's journal of writes: "begin <id>" and "end <id>".
class GestureController : public StoreController
{
public:
    GestureController(ParamStore& store, int id, IViewControlled* view)
        : StoreController(store, id, view), mJournal(store)
    {
    }
    void BeginGesture() override { mJournal.writes.push_back("begin " + std::to_string(GetParamId())); }
    void EndGesture() override { mJournal.writes.push_back("end " + std::to_string(GetParamId())); }

private:
    ParamStore& mJournal;
};

// The store's builder with the roll elements registered; its controllers
// journal their gestures.
class RollBuilder : public StoreBuilder
{
public:
    RollBuilder(IGuiMacroStore* macros, SmartComponent* root, ParamStore& store);
    IParameterController* CreateParameterController(int paramId, SmartComponent*, IViewControlled* view) override;

private:
    ParamStore& mStore;
};

// Records what a roll tells its listeners.
class RecordingListener : public FreeRezirRollListener<1024>
{
public:
    void OnNotesChanged(const Notes& notes) override
    {
        ++notesCalls;
        last = notes;
    }
    void OnRangeChanged(float start, float end) override { ranges.emplace_back(start, end); }
    int notesCalls = 0;
    Notes last;
    std::vector<std::pair<float, float>> ranges;
};

class RollFixture : public StoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh root and builder (the components of the last build go).
    void NewRollBuilder();

    // The roll's parameters: track length of `trackItems` steps (its item
    // count), `scaleItems` scales, four scale modes.
    void AddRollParams(int trackItems = 16, int scaleItems = 18);
    // "<freepianoroll title="roll" .../>" with the six parameters by title
    // and the extra attributes; placed at (0, 0) with the given size.
    static std::string RollXml(const std::string& attributes, int w = 1000, int h = 120);
    // Builds the components; the roll "roll", if any, is then Roll().
    bool BuildRolls(const std::string& components);
    Roll& TheRoll() const;

    // Writes notes into the "Data" block (count word = notes.size() unless
    // `count` says otherwise) and tells the views.
    void WriteNotes(const std::vector<N>& notes, std::optional<int32_t> count = std::nullopt);
    // The notes the "Data" block holds.
    Notes StoredNotes() const;
    // Sets a discrete parameter to index i of n values and tells the views.
    void SetIndex(int id, int index);

    // Mouse and key events at (x, y) of a component.
    static juce::MouseEvent Ev(juce::Component& c, float x, float y, juce::ModifierKeys mods = {});
    static void Drag(SmartComponent& c, float x0, float y0, float x1, float y1, juce::ModifierKeys mods = {});
    static void Key(juce::Component& c, int code, juce::ModifierKeys mods = {});
    // Paints into an image saved as artefacts/widgets/<name>.png.
    juce::Image Paint(juce::Component& c, const std::string& name);
};

}  // namespace RollTest
