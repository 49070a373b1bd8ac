#pragma once
// Every click steps a discrete parameter by a fixed increment, with
// wrap-around and skipped values; the button is lit only while pressed.
#include <vector>

#include "jucekorvanelib/widgets/buttons/Buttons.h"

namespace Korvane::JuceKorvaneLib {

class WithParamIncrement : public ButtonFeature
{
public:
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);
    // The value written for a state change: the current value for the edge
    // that does not step, else the next allowed value.
    float GetIncrementedValue(bool state);

    int mIncrement = 1;
    bool mWrap = true;
    std::vector<bool> mAllowedValues;
};

}  // namespace Korvane::JuceKorvaneLib
