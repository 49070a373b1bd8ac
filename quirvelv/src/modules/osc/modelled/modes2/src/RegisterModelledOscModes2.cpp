/*
 * Binds five oscillator mode ids to factories for the matching mode classes, each built for
 * 32-sample blocks at 96 kHz and given the same descriptor rows, so that the registry passed in
 * can create these modes on request.
 */
#include "oscmodelled/RegisterModelledOscModes.h"
#include "oscmodes2/ModelledModes2.h"

namespace Korvane::quirvel_main {

void RegisterModelledOscModes2(OscModeRegistry& registry)
{
    registry.Register(OscModeId::Speech, MakeOscModeFactory<QuirvSpeech<32, 96000>>(kModelledDescriptorRows));
    registry.Register(OscModeId::Modal, MakeOscModeFactory<QuirvModal<32, 96000>>(kModelledDescriptorRows));
    registry.Register(OscModeId::Karplus, MakeOscModeFactory<QuirvKarplus<32, 96000>>(kModelledDescriptorRows));
    registry.Register(OscModeId::Noise, MakeOscModeFactory<QuirvNoise<32, 96000>>(kModelledDescriptorRows));
    registry.Register(OscModeId::Harmo, MakeOscModeFactory<QuirvHarmo<32, 96000>>(kModelledDescriptorRows));
}

}  // namespace Korvane::quirvel_main
