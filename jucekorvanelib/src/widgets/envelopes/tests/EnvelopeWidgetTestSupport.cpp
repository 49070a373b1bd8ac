/*
 * Writes parameter lists as XML, trims error texts and makes drag events for the widget tests. The
 * fixture's constructor ties its build context to the recording generator, so names in the XML
 * resolve to that generator's parameters.
 */
#include "EnvelopeWidgetTestSupport.h"

#include <cctype>

namespace EnvelopeWidgetTest {

std::string ParamChildren(int first, int count, const std::vector<std::string>& titles)
{
    std::string xml;
    for (int i = 0; i < count; ++i) {
        xml += "<multiple_params param=\"p" + std::to_string(first + i) + "\"";
        if (static_cast<std::size_t>(i) < titles.size())
            xml += " title=\"" + titles[static_cast<std::size_t>(i)] + "\"";
        xml += "/>";
    }
    return xml;
}

std::string Message(const std::function<void()>& f)
{
    std::string text = WidgetTest::ErrorOf(f);
    // The cast matters: isspace is undefined for negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

EnvelopeFixture::EnvelopeFixture()
    : shared([](const std::string& name) -> std::pair<int32_t, bool> {
          // Accepts p and one or two digits, so stoi cannot fail: "p7" gives 7, while "p100" and
          // "px" give -1 and false.
          if (name.size() >= 2 && name.size() <= 3 && name[0] == 'p' && std::isdigit(static_cast<unsigned char>(name[1])) &&
              (name.size() == 2 || std::isdigit(static_cast<unsigned char>(name[2]))))
              return {std::stoi(name.substr(1)), true};
          return {-1, false};
      })
{
    // The context keeps a plain pointer; generator is declared before shared and so outlives it.
    shared.mControllerGenerator = &generator;
}

juce::MouseEvent DragEvent(juce::Component& c, float downX, float downY, float x, float y, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, {x, y}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {downX, downY}, now, 1,
                            false);
}

}  // namespace EnvelopeWidgetTest
