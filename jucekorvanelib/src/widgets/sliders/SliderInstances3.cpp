// Composed slider classes, share 3 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "jucekorvanelib/widgets/sliders/SliderCombinations.h"
#include "jucekorvanelib/widgets/sliders/views/ImageSlider.h"
#include "jucekorvanelib/widgets/sliders/views/SlidingKnob.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances3(SliderClassTable& table)
{
    RegisterSliderView<ImageSlider>(table);
    RegisterSliderView<SlidingKnob>(table);
}

}  // namespace Korvane::JuceKorvaneLib
