// Composed slider classes, share 2 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "jucekorvanelib/widgets/sliders/SliderCombinations.h"
#include "jucekorvanelib/widgets/sliders/views/SoftImageKnob.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances2(SliderClassTable& table)
{
    RegisterSliderView<SoftKnob>(table);
    RegisterSliderView<SoftImageKnob>(table);
}

}  // namespace Korvane::JuceKorvaneLib
