#pragma once
// Readers of the controller output configuration: the controller elements
// with their ports, flags and actions, the stand-alone port settings, and the
// list of controller names for the controller selection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"
#include "wrapperlib/Midi/MidiControllerDesc.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

namespace Korvane::WrapperLib {

// What the readers ask of the parameters.
struct ControllerParamLookup
{
    // The id of a parameter name; -1 for a name it does not know.
    std::function<int32_t(const std::string&)> nameToId;
    // The number of item names (steps) of a discrete parameter, 0 for one that
    // has none. Unset while no controller is attached: counts are not checked.
    std::function<int32_t(int32_t)> itemCount;
};

// Reads every action and actions element of one controller element.
void ParseControllerActions(const XmlNode* controllerNode, MidiControllerDesc& controller,
                            const ControllerParamLookup& params);
// Appends one record per controller element of root, in document order.
// path names the file in the error texts.
void ParseControllerNodes(const XmlNode* root, const std::string& path, const ControllerParamLookup& params,
                          std::vector<MidiControllerDesc>& controllers);
// The standalone element (null: defaults); openAllInputs from the default
// controller element.
StandaloneMidiSettings ReadStandaloneSettings(const XmlNode* standalone, bool openAllInputs);
// Adds an rpn (or nrpn) action for every RPN (NRPN) assignment of the MIDI
// configuration that is sent by action, unless the parameter already has an
// action; in the order of the assignments' keys (number + channel x 16384).
void AddMidiLearnRpnActions(MidiControllerDesc& controller, const JuceKorvaneLib::MidiAssignmentConfig& config,
                            bool nrpn);
// Reads a controllers document: its controller elements, those of its
// included files and of the product file (empty path or absent: none), the
// stand-alone settings and the default controller's name. False, logged,
// when root is null or declares no controller. Errors throw CException.
bool ReadControllerDocument(const XmlNode* root, const std::string& path, const std::string& productPath,
                            const ControllerParamLookup& params, std::vector<MidiControllerDesc>& controllers,
                            StandaloneMidiSettings& standalone, std::string& defaultName);
// The names a file declares: OutputMidiManager::ParseControllerNames.

} // namespace Korvane::WrapperLib
