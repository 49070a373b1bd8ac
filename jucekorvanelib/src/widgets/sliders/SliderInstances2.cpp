// Composed slider classes, share 2 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "widgets/sliders/SliderCombinations.h"
#include "widgets/sliders/views/SoftImageKnob.h"
#include "widgets/sliders/views/SoftKnob.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances2(SliderClassTable& table)
{
    RegisterSliderView<SoftKnob>(table);
    RegisterSliderView<SoftImageKnob>(table);
}

}  // namespace Korvane::JuceKorvaneLib
