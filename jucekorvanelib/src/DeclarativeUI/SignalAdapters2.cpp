// Adapters from the signal signatures 7 8 9 to every slot signature.
#include "jucekorvanelib/DeclarativeUI/SignalAdapterImpl.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

QV_ADAPTERS_FOR_SIGNAL(7)
QV_ADAPTERS_FOR_SIGNAL(8)
QV_ADAPTERS_FOR_SIGNAL(9)

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
