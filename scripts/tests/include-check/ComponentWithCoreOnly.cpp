#include <juce_core/juce_core.h>

// juce_core is included, but the component needs juce_gui_basics.
void Show(juce::String name)
{
    juce::Component c(name);
    c.setVisible(true);
}
