// Composed slider classes, share 1 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "jucekorvanelib/widgets/sliders/SliderCombinations.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
#include "jucekorvanelib/widgets/sliders/views/CurveSlopeSlider.h"


namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances1(SliderClassTable& table)
{
    RegisterSliderView<ISlider>(table);
    RegisterSliderView<SoftBar>(table);
    RegisterSliderView<CurveSlopeSlider>(table);
}

}  // namespace Korvane::JuceKorvaneLib
