#include "jucekorvanelib/widgets/knobs/OpenGLSlider.h"

#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane {

using namespace juce::gl;
namespace KJ = JuceKorvaneLib;
namespace GL = JuceKorvaneLib::OpenGLGraphicalUtility;

namespace {

constexpr float kPi = 3.14159265358979f;

// The ring sector between radii r1 and r2 from a0 to a1; nothing when the
// sector is empty.
void DrawRing(int segments, GL::Point centre, float r1, juce::Colour c1, float r2, juce::Colour c2, float a0, float a1)
{
    if (a1 <= a0)
        return;
    GL::DrawArcBand(segments, centre, r1, c1, r2, c2, a0, a1);
}

}  // namespace

KJ::Slider* OpenGLSlider::Create(const XmlNode* node, const std::string& title,
                                 KJ::DeclarativeUI::IMidiAssignmentManager* midiManager, KJ::DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const KJ::DeclarativeUI::ParametersAttributes params =
        KJ::DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    // The rings need no strip.
    const KJ::SSliderAttribute attributes = InitFromXML(node, shared, false);
    SOpenGLSliderAttribute own;
    if (const XmlAttribute* a = KJ::FindAttribute("disc_color", node, style))
        own.discColour = KJ::AColour::GetColourFromAttribute(a, shared);
    if (const XmlAttribute* a = KJ::FindAttribute("bipolar", node, style))
        own.bipolar = KJ::XMLUtilsDetail::Evaluate(a, shared.mNumericConstants) != 0.0;
    const std::vector<int32_t> ids = params.List();
    auto slider = std::make_unique<OpenGLSlider>(title, attributes, shared.mControllerGenerator,
                                                 ids.empty() ? -1 : ids.front());
    slider->discColour = own.discColour;
    slider->bipolar = own.bipolar;
    KJ::DeclarativeUI::ApplyParameterNames(node, title, shared, params, *slider, ids.size() > 1);
    slider->InitMidiAssignables(midiManager, slider.get());
    KJ::DeclarativeUI::RegisterParamTooltip(slider.get(), *slider, shared.mParamTooltipManager, params);
    return slider.release();
}

OpenGLSlider::OpenGLSlider(const std::string& title, const KJ::SSliderAttribute& attributes,
                           KJ::DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : Slider(title, attributes, generator, paramId)
{
    SetOpenGLRendered(true);
}

OpenGLSlider::~OpenGLSlider() = default;

void OpenGLSlider::SetValue(const float& viewValue)
{
    Slider::SetValue(viewValue);
}

void OpenGLSlider::UpdateViewFromModel(int paramId)
{
    Slider::UpdateViewFromModel(paramId);
    repaint();
    TriggerOpenGLRepaint();
}

void OpenGLSlider::RenderOpenGLContent()
{
    if (KJ::RootRenderContext* ctx = GetRenderContext()) {
        ctx->SetShader(KJ::RootRenderContext::kDefaultShader);
        glUseProgram(0);
    }
    DrawKnob();
    if (KJ::RootRenderContext* ctx = GetRenderContext())
        ctx->SetShader(KJ::RootRenderContext::kDefaultShader);
}

void OpenGLSlider::DrawKnob()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, W, 0, H, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const float v = QuantizeValue(GetParamValue());
    const float a = 2.0943952f + v * 5.2359877f;
    juce::Colour track(kTrackColour), gap(kGapColour), disc = discColour;
    KJ::DeclarativeUI::IParameterController* c = ActiveController();
    if (c != nullptr) {
        const juce::Colour learn(GetMidiAssignable(c->GetParamId()).GetMidiAssignmentColour());
        if (learn.getAlpha() != 0 && learn.getARGB() != kNoColour) {
            const juce::Colour opaque = learn.withAlpha(1.0f);
            track = track.interpolatedWith(opaque, 0.5f);
            gap = gap.interpolatedWith(opaque, 0.5f);
            disc = disc.interpolatedWith(opaque, 0.5f);
        }
    }
    const GL::Point centre{0.5f * W, 0.53515625f * W};
    DrawRing(40, centre, 0.1953125f * W, track, 0.3671875f * W, track, 0.0f, 2.0f * kPi);
    DrawRing(40, centre, 0.1953125f * W, gap, 0.3671875f * W, gap, kPi / 3.0f, 2.0f * kPi / 3.0f);
    DrawRing(15, GL::Point{0.24609375f * W, 0.91796875f * W}, 0.03125f * W, disc, 0.0f, disc, 0.0f, 2.0f * kPi);
    DrawRing(15, GL::Point{0.75390625f * W, 0.91796875f * W}, 0.03125f * W, disc, 0.0f, disc, 0.0f, 2.0f * kPi);
    const juce::Colour mix = disc.interpolatedWith(track, 0.7f);
    const auto valueArc = [&](float from, float to) {
        DrawRing(40, centre, 0.29296875f * W, track, 0.3203125f * W, mix, from, to);
        DrawRing(40, centre, 0.3203125f * W, disc, 0.3671875f * W, disc, from, to);
    };
    const float start = 2.0f * kPi / 3.0f;
    if (!bipolar) {
        valueArc(start, a);
    } else {
        const float middle = 1.5f * kPi;
        if (v < 0.5f)
            valueArc(a, middle);
        else if (v > 0.5f)
            valueArc(middle, a);
        DrawRing(15, GL::Point{0.5f * W, 0.0390625f * W}, 0.03125f * W, disc, 0.0f, disc, 0.0f, 2.0f * kPi);
    }
    DrawRing(2, centre, 0.25390625f * W, disc, 0.3671875f * W, disc, a - v * 0.12566371f, a + (1.0f - v) * 0.12566371f);

    if (c != nullptr) {
        const KJ::DeclarativeUI::MidiAssignable& midi = GetMidiAssignable(c->GetParamId());
        // Framed only when picked or highlighted in a learn display, as the
        // painted widgets are.
        if ((midi.highlighted || midi.selectedForAssignment) && midi.IsInLearnState() &&
            (isEnabled() || GetReactToMouseWhenDisabled())) {
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            glLineWidth(4.0f);
            glBegin(GL_LINE_LOOP);
            glVertex2f(0.0f, 0.0f);
            glVertex2f(0.0f, H);
            glVertex2f(W, H);
            glVertex2f(W, 0.0f);
            glEnd();
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace Korvane
