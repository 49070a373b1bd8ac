// Composed slider classes, share 2 of 4 (the composer template is compiled
// only in these units, spread so that no unit grows too large).
#include "widgets/sliders/SliderComposer.h"
#include "widgets/sliders/views/SoftImageKnob.h"
#include "widgets/sliders/views/SoftKnob.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderInstances2(SliderClassTable& table)
{
    RegisterPlainView<SoftKnob>(table);
    RegisterComposer<SoftKnob, NoFeature, WithNoFeature>(table);
    RegisterPlainView<SoftImageKnob>(table);
    RegisterComposer<SoftImageKnob, NoFeature, WithNoFeature>(table);
}

}  // namespace Korvane::JuceKorvaneLib
