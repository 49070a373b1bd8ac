/*
 * Builds button components from XML text for the tests and runs them on a test-driven clock. The
 * constructor hooks the recording generator and the clock into the fixture, and the destructor
 * resets the clock. MakeComponent picks a creator by element name, then sets bounds, reads generic
 * attributes and finishes loading, in that order.
 */
#include "ButtonTestSupport.h"

#include "jucekorvanelib/widgets/buttons/CircularButton.h"
#include "jucekorvanelib/widgets/buttons/ModulableButton.h"
#include "jucekorvanelib/widgets/buttons/WindowResizerButton.h"

namespace ButtonTest {

ButtonFixture::ButtonFixture()
{
    shared.mControllerGenerator = &gen;
    // The lambda captures this fixture, so the destructor has to reset the source before nowNs
    // goes away.
    DeclarativeUI::ActionClock::SetSource([this] { return nowNs; });
}

ButtonFixture::~ButtonFixture()
{
    DeclarativeUI::ActionClock::Reset();
}

std::unique_ptr<SmartComponent> ButtonFixture::MakeComponent(const std::string& xml, int w, int h)
{
    std::string text = xml;
    if (text.find(" x=\"") == std::string::npos) {
        // The search skips the opening bracket and stops after the element name: in <button/> it
        // stops at index 7, so the attributes land before the slash.
        const std::size_t end = text.find_first_of(" />", 1);
        text.insert(end, " x=\"0\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\"");
    }
    const XmlNode* node = nodes.Node(text);
    const std::string element(node->name(), node->name_size());
    std::unique_ptr<SmartComponent> c;
    if (element == "button" || element == "icon-button")
        c.reset(Button::Create(node, element, "btn", shared));
    else if (element == "buttoncontrolled" || element == "icon-buttoncontrolled")
        c.reset(ButtonControlled::Create(node, element, "btn", nullptr, shared));
    else if (element == "circularbutton")
        c.reset(CircularButton::Create(node, "btn", nullptr, shared));
    else if (element == "modbutton")
        c.reset(ModulableButton::Create(node, "btn", nullptr, shared));
    else if (element == "windowresizerbutton")
        c.reset(WindowResizerButton::Create(node, "btn", shared));
    else if (element == "windowresizerbuttoncontrolled")
        c.reset(WindowResizerButtonControlled::Create(node, "btn", nullptr, shared));
    else
        throw std::runtime_error("no creator for " + element);
    c->setBounds(0, 0, w, h);
    SmartComponent::GetSmartComponentAttribute(node, c.get(), shared);
    c->UpdateAfterChildrenLoading();
    return c;
}

}  // namespace ButtonTest
