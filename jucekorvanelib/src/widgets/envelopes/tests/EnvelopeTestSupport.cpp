/*
 * Turns an EnvelopeSetup into parameters and a one-widget GUI description, then builds both with
 * the test builder. Apart from the cut parameter, each parameter added also gets a child element
 * carrying its name, which ties the widget to it. ExtraId and SetParam work on the parameters of
 * the latest build.
 */
#include "EnvelopeTestSupport.h"

#include <algorithm>

namespace EnvelopeTest {

juce::MouseEvent Event(juce::Component& c, float x, float y, float downX, float downY, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // The drag flag stays false and the click count 1, however far the position is from the press
    // point.
    return juce::MouseEvent(source, {x, y}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {downX, downY}, now, 1,
                            false);
}

bool EnvelopeFixture::BuildEnvelope(const EnvelopeSetup& setup)
{
    NewBuilder();
    builder->AddParam(kCut, "Cut", {"Off", "On"}, 0.0f);
    const int n = setup.maxPoints;
    std::string params;
    // Zero steps leave the item list empty, which makes the parameter continuous.
    auto add = [&](int id, const std::string& name, int steps, float value) {
        std::vector<std::string> items;
        for (int s = 0; s < steps; ++s)
            items.push_back(std::to_string(s));
        builder->AddParam(id, name, items, value);
        params += "<multiple_params param=\"" + name + "\"/>";
    };
    for (int i = 0; i < n; ++i) {
        // Spreads the points in use over 0..1; spare ones pass 1 and are capped below. With count
        // 3, x runs 0, 0.5, 1, then 1.5 becomes 1. The max avoids dividing by zero for a single
        // point.
        const float x = i < static_cast<int>(setup.xs.size()) ? setup.xs[static_cast<std::size_t>(i)]
                                                             : static_cast<float>(i) / static_cast<float>(std::max(1, setup.count - 1));
        const float y = i < static_cast<int>(setup.ys.size()) ? setup.ys[static_cast<std::size_t>(i)] : 0.5f;
        add(XId(i), "P" + std::to_string(i) + " X", 0, std::min(x, 1.0f));
        add(YId(i), "P" + std::to_string(i) + " Y", 0, y);
    }
    for (int j = 0; j + 1 < n; ++j) {
        const float c = j < static_cast<int>(setup.curves.size()) ? setup.curves[static_cast<std::size_t>(j)] : 0.5f;
        add(CurveId(j), "C" + std::to_string(j), 0, c);
    }
    // Enough steps for count - 1 to be a valid index even when count exceeds maxPoints. Four of
    // four gives 3.5 / 4 = 0.875, the middle of the last step.
    const int countSteps = std::max(n, setup.count);
    add(kCountId, "EnvelopLastActivePointIndex", countSteps, IndexValue(setup.count - 1, countSteps));
    extraNames.clear();
    for (std::size_t k = 0; k < setup.extras.size(); ++k) {
        add(kExtraId + static_cast<int>(k), setup.extras[k].name, setup.extras[k].steps, setup.extras[k].value);
        extraNames.push_back(setup.extras[k].name);
    }
    const std::string xml = "<" + setup.element + " title=\"" + setup.title + "\" x=\"0\" y=\"0\" w=\"" +
                            std::to_string(setup.width) + "\" h=\"" + std::to_string(setup.height) +
                            "\" segment-color=\"ff40c0ff\" max-points=\"" + std::to_string(n) + "\" " +
                            setup.attributes + ">" + params + "</" + setup.element + ">";
    return Build("<rootnode>" + setup.beforeComponents + "<components>" + xml + "</components></rootnode>");
}

int EnvelopeFixture::ExtraId(const std::string& name) const
{
    const auto it = std::find(extraNames.begin(), extraNames.end(), name);
    // The position in extraNames is the offset from kExtraId; an unknown name gives -1.
    return it == extraNames.end() ? -1 : kExtraId + static_cast<int>(it - extraNames.begin());
}

void EnvelopeFixture::SetParam(IViewControlled& view, int id, float value)
{
    // The value is stored first because the view is told only the id.
    builder->params[id].value = value;
    view.UpdateViewFromModel(id);
}

}  // namespace EnvelopeTest
