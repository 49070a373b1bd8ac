#pragma once
// Helpers shared by the quick-edit widgets: index expressions of the GUI
// description, rebinding a view's entry to another parameter, the icon font
// of the tooltips.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane::JuceKorvaneLib::ModulationSupport {

constexpr uint32_t kNoParam = 0xffffffffu;

// An expression over the GUI constants truncated to T; outside T: error.
template <class T>
T EvaluateIndex(const std::string& text, DeclarativeUI::SShared& shared, const std::string& prefix)
{
    const double v = std::trunc(ArithmeticExpression::Evaluate(text, shared.mNumericConstants));
    if (!(v >= 0.0 && v <= static_cast<double>(std::numeric_limits<T>::max())))
        throw CException(prefix + "index " + text + " out of range", "jucekorvanelib/src/widgets/modulation", __LINE__);
    return static_cast<T>(v);
}

// Points entry `index` of the view at `id` and refreshes the view from it.
inline void Rebind(DeclarativeUI::IViewControlled& view, std::size_t index, int id)
{
    if (index >= view.GetEntries().size())
        return;
    if (view.GetEntries()[index].paramId == id && view.GetEntries()[index].controller != nullptr)
        return;
    view.SetParamIdAt(index, id);
    view.SetParamId(index, id);
    view.NotifyViewFromModel(id);
}

// The icon font at a height; the default font when it is not installed.
juce::Font IconFont(float height);

// The amount that means no modulation.
constexpr float kNoModulation = 0.5f;

// The descendants of a component of one class, in child order, depth first.
template <class T>
void CollectDescendants(juce::Component& root, std::vector<T*>& out)
{
    for (juce::Component* c : root.getChildren()) {
        if (auto* typed = dynamic_cast<T*>(c))
            out.push_back(typed);
        CollectDescendants(*c, out);
    }
}

// The element's "param" list, with the build's controller generator.
DeclarativeUI::ParamList DeclaredList(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

}  // namespace Korvane::JuceKorvaneLib::ModulationSupport
