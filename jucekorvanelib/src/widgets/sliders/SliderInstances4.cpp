// Composed slider classes, share 4 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "widgets/sliders/SliderComposer.h"

#include "widgets/sliders/views/ImageTextSlider.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances4(SliderClassTable& table)
{
    RegisterPlainView<ImageTextSlider>(table);
    RegisterComposer<ImageTextSlider, NoFeature, WithNoFeature>(table);
}

}  // namespace Korvane::JuceKorvaneLib
