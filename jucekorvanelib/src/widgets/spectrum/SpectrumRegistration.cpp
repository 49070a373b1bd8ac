/*
 * Ties three element names to widget classes. One template stores a lambda per name that calls the
 * class's static Create, so a widget is made when the registry runs the lambda for a request, not
 * at registration.
 */
#include "jucekorvanelib/widgets/spectrum/SpectrumRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/spectrum/EQSpectrum.h"
#include "jucekorvanelib/widgets/spectrum/LoFiFilterScreen.h"

namespace Korvane::JuceKorvaneLib {

namespace {

template <class Widget>
void RegisterWidget(DeclarativeUI::ElementRegistry& registry, const char* name)
{
    registry.Register(name, [](const DeclarativeUI::ElementRequest& r) -> DeclarativeUI::SmartComponent* {
        // The creators' errors reach the builder, which fails the build.
        Widget* widget = Widget::Create(r.node, r.title, r.builder.GetShared());
        // Handed over after creation, as Create takes no lookup; the widget finds the streams
        // behind its parameters through it.
        widget->SetFeedbackStreamLookup(r.builder.GetFeedbackStreamLookup());
        return widget;
    });
}

}  // namespace

void RegisterSpectrumElements(DeclarativeUI::ElementRegistry& registry)
{
    RegisterWidget<Spectrum>(registry, "spectrum");
    RegisterWidget<EQSpectrum>(registry, "eq_spectrum");
    RegisterWidget<LoFiFilterScreen>(registry, "filterscreen_lofi");
}

}  // namespace Korvane::JuceKorvaneLib
