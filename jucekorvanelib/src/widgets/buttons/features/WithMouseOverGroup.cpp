/*
 * Gives the owner button a listener that turns pointer group events into its hover state.
 */
#include "jucekorvanelib/widgets/buttons/features/WithMouseOverGroup.h"

namespace Korvane::JuceKorvaneLib {

void WithMouseOverGroup::SetAttributes(const XmlNode*, const XmlNode*, DeclarativeUI::SShared&)
{
    // Destroys the old listener before the new one is constructed; plain assignment would let both
    // exist for a moment.
    mMouseOverListener.reset();
    mMouseOverListener = std::make_unique<MouseOverListener>(GetOwner());
}

}  // namespace Korvane::JuceKorvaneLib
