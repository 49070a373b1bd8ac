// Composed slider classes, share 1 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "widgets/sliders/SliderComposer.h"
#include "widgets/sliders/views/SoftBar.h"


namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances1(SliderClassTable& table)
{
    RegisterPlainView<ISlider>(table);
    RegisterComposer<ISlider, NoFeature, WithNoFeature>(table);
    RegisterPlainView<SoftBar>(table);
    RegisterComposer<SoftBar, NoFeature, WithNoFeature>(table);
}

}  // namespace Korvane::JuceKorvaneLib
