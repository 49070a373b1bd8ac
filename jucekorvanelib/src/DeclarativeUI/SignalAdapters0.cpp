// Adapters from the signal signatures 0 1 2 3 to every slot signature.
#include "jucekorvanelib/DeclarativeUI/SignalAdapterImpl.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

QV_ADAPTERS_FOR_SIGNAL(0)
QV_ADAPTERS_FOR_SIGNAL(1)
QV_ADAPTERS_FOR_SIGNAL(2)
QV_ADAPTERS_FOR_SIGNAL(3)

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
