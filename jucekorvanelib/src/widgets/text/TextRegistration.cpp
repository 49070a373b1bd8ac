/*
 * Fills the builder's element registry with one creator per text element name. When the builder
 * meets such an element, it calls the creator with an ElementRequest, and the creator hands the
 * node, the title and the builder's shared state on to the widget class. The lambdas capture
 * nothing, so all they need has to come through the request.
 */
#include "jucekorvanelib/widgets/text/TextRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/text/ParamLabel.h"
#include "jucekorvanelib/widgets/text/ParamTextDisplay.h"
#include "jucekorvanelib/widgets/text/SmartSearchBar.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/widgets/text/TextLayout.h"

namespace Korvane::JuceKorvaneLib {

void RegisterTextElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    for (const char* name : {"textbox", "data_message_textbox"})
        registry.Register(name, [](const ElementRequest& r) -> SmartComponent* {
            // The lambda does not know under which name it was registered, so both elements are
            // created alike.
            return TextBox::Create(r.node, r.title, r.builder.GetShared());
        });
    // A code box is constructed directly from the attributes read here. An attribute error
    // therefore surfaces before its constructor runs.
    registry.Register("codebox", [](const ElementRequest& r) -> SmartComponent* {
        return new CodeBox(r.title, TextBox::GetTextBoxAttribute(r.node, r.builder.GetShared()));
    });
    registry.Register("param-label", [](const ElementRequest& r) -> SmartComponent* {
        return ParamLabel::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("spinner", [](const ElementRequest& r) -> SmartComponent* {
        return Spinner::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("paramtext", [](const ElementRequest& r) -> SmartComponent* {
        return ParamTextDisplay::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("smartsearchbar", [](const ElementRequest& r) -> SmartComponent* {
        return SmartSearchBar::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("text-layout", [](const ElementRequest& r) -> SmartComponent* {
        return TextLayout::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
