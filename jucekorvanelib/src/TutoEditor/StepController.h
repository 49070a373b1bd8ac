#pragma once
// One step of the tutorial being edited: the editable form of one "screen"
// element of the open tutorial file. The step editor and the step list
// change the members directly; before the file is written every step
// rewrites its screen from them. Attributes and children a step does not
// model stay in the screen untouched.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"

namespace Korvane::JuceKorvaneLib {
class TutoZoneSelection;
}

namespace Korvane::JuceKorvaneLib::TutoEditor {

// The slots a step's signal may name: 0 "SwitchOn", 1 "SwitchOff", 2 "".
inline constexpr int kSignalSlotCount = 3;
std::string_view SignalSlotName(int index);
// Exact, case-sensitive match; none for any other name.
std::optional<int> SignalSlotFromName(std::string_view name);

// Splits at every ";" keeping empty pieces (an empty value gives one empty
// name).
std::vector<std::string> SplitComponentList(std::string_view value);
// Joins the non-empty names with ";".
std::string JoinComponentList(const std::vector<std::string>& names);

class StepController
{
public:
    // Reads an existing screen of the document. Throws std::invalid_argument
    // or std::out_of_range when a zone's number has no leading digits or
    // leaves the int range.
    StepController(int id, XmlNode* screen, TutoZoneSelection* zoneSelection);
    // A new screen ("cond", "components", "title" = "No Title"), allocated in
    // the document and not yet linked into it.
    StepController(int id, XmlDoc& document, TutoZoneSelection* zoneSelection);

    StepController(StepController&& other) noexcept;
    StepController& operator=(StepController&& other) noexcept;
    StepController(const StepController&) = delete;
    StepController& operator=(const StepController&) = delete;
    ~StepController() = default;

    // Sets the preload preset and the screen's "preset" attribute (created
    // only for a non-empty preset).
    void SetPreset(const std::string& preset, XmlDoc& document);
    // Rewrites the screen's component lists, signals, bodies and zones.
    void WriteToScreen(XmlDoc& document);

    // The GUI scale of the zone selection; 1 without one.
    float ScaleFactor() const;

    int mId = 0;
    std::vector<std::string> mComponents;
    std::vector<std::string> mListeners;
    std::map<std::string, int> mSignals;
    XmlNode* mScreen = nullptr;
    std::vector<Substep> mSubsteps;
    TutoZoneSelection* mZoneSelection = nullptr;
    std::vector<TutoZone> mZones;
    std::string mTitle;
    std::string mPreset;
};

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
