// Composed slider classes, share 3 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "widgets/sliders/SliderCombinations.h"
#include "widgets/sliders/views/ImageSlider.h"
#include "widgets/sliders/views/SlidingKnob.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances3(SliderClassTable& table)
{
    RegisterSliderView<ImageSlider>(table);
    RegisterSliderView<SlidingKnob>(table);
}

}  // namespace Korvane::JuceKorvaneLib
