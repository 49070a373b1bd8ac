/*
 * Registers one factory for each of five oscillator modes with the caller's registry, all built on
 * the same descriptor rows, and hands over to a second registration function when the build
 * defines its macro.
 */
#include "oscmodelled/RegisterModelledOscModes.h"

#include "oscmodelled/ModelledModes.h"

namespace Korvane::quirvel_main {

// The rows are value-initialised and have static storage, so they outlive the registration call
// even if a factory keeps a pointer to them.
const fw_dsp::MappedParam kModelledDescriptorRows[3] = {};

void RegisterModelledOscModes(OscModeRegistry& registry)
{
    registry.Register(OscModeId::VirtualAnalog,
                      MakeOscModeFactory<QuirvVirtualAnalog<kOscBlock, kOscRate>>(kModelledDescriptorRows));
    registry.Register(OscModeId::Waveshaper,
                      MakeOscModeFactory<QuirvWaveshaper<kOscBlock, kOscRate>>(kModelledDescriptorRows));
    registry.Register(OscModeId::TwoOpFM, MakeOscModeFactory<Quirv2OPFM<kOscBlock, kOscRate>>(kModelledDescriptorRows));
    registry.Register(OscModeId::Formants,
                      MakeOscModeFactory<QuirvFormants<kOscBlock, kOscRate>>(kModelledDescriptorRows));
    registry.Register(OscModeId::Chords, MakeOscModeFactory<QuirvChords<kOscBlock, kOscRate>>(kModelledDescriptorRows));
#if defined(QV_OSC_MODELLED_HAS_MODES2)
    RegisterModelledOscModes2(registry);
#endif
}

}  // namespace Korvane::quirvel_main
