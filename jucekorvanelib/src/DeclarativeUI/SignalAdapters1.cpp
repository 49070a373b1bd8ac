// Adapters from the signal signatures 4 5 6 to every slot signature.
#include "jucekorvanelib/DeclarativeUI/SignalAdapterImpl.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

QV_ADAPTERS_FOR_SIGNAL(4)
QV_ADAPTERS_FOR_SIGNAL(5)
QV_ADAPTERS_FOR_SIGNAL(6)

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
