// Composed slider classes, share 4 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "jucekorvanelib/widgets/sliders/SliderCombinations.h"

#include "jucekorvanelib/widgets/sliders/views/ImageTextSlider.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances4(SliderClassTable& table)
{
    RegisterSliderView<ImageTextSlider>(table);
    RegisterSliderView<TextSlider>(table);
}

}  // namespace Korvane::JuceKorvaneLib
