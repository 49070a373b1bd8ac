// Adapters from the signal signatures 10 11 12 to every slot signature.
#include "jucekorvanelib/DeclarativeUI/SignalAdapterImpl.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

QV_ADAPTERS_FOR_SIGNAL(10)
QV_ADAPTERS_FOR_SIGNAL(11)
QV_ADAPTERS_FOR_SIGNAL(12)

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
