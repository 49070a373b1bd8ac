/*
 * Turns a horizontal drag into an offset of one parameter around 0.5 and draws a picture at the
 * finger or at the parameter's value. The mouse handlers set mPressed, mDragging and mReleased,
 * and GetPictureX picks the picture's place from these flags. UpdateViewFromModel clears
 * mReleased, so the picture follows the value again, and a release or a resting value starts the
 * timer that hides it.
 */
#include "jucekorvanelib/widgets/pads/Ribbon.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kRibbonSource = "jucekorvanelib/src/widgets/Ribbon";

}  // namespace

Ribbon* Ribbon::Create(const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midi,
                       DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const std::vector<int32_t> ids = params.List();
    if (ids.empty())
        throw CException("Attribute (param) required not defined", kRibbonSource, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    const XmlAttribute* image = FindAttribute("image", node, style);
    if (image == nullptr)
        throw CException("Attribute (image) required not defined", kRibbonSource, __LINE__);
    const std::string path = shared.ResolveText(std::string(image->value(), image->value_size()), shared.mStringConstants);
    // Only the first parameter is bound. The unique_ptr owns the widget until the end, so the
    // throw for an image that doesn't load also destroys it.
    auto ribbon = std::make_unique<Ribbon>(name, shared.mControllerGenerator, ids.front());
    if (!ribbon->ReloadImage("image", path))
        throw CException("Can't find image " + path + " for ribbon " + name, kRibbonSource, __LINE__);
    ribbon->InitMidiAssignables(midi, ribbon.get());
    DeclarativeUI::RegisterParamTooltip(ribbon.get(), *ribbon, shared.mParamTooltipManager, params);
    return ribbon.release();
}

Ribbon::Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mParamId(paramId)
{
}

Ribbon::~Ribbon()
{
    stopTimer();
}

float Ribbon::Value()
{
    return HasController() ? GetParameterController(mParamId)->GetValue() : 0.5f;
}

void Ribbon::StartRest()
{
    // A further call moves the due time on, so each release or update at rest gets the full wait.
    mRestDueNs = DeclarativeUI::ActionClock::NowNs() + int64_t{kRestMs} * 1000000;
    startTimer(kRestMs);
}

void Ribbon::mouseDown(const juce::MouseEvent& e)
{
    if (HasController())
        GetParameterController(mParamId)->BeginGesture();
    mShown = true;
    mPressed = true;
    const int W = getWidth();
    mTouchX = static_cast<int>(std::lround(e.position.x));
    // Touches within 2 % of an edge snap to it: at width 200, x = 3 becomes 0 and x = 197 becomes
    // 200. From touch 0 a drag to the far end reaches exactly 1.
    if (static_cast<float>(mTouchX) <= 0.02f * static_cast<float>(W))
        mTouchX = 0;
    else if (static_cast<float>(mTouchX) >= static_cast<float>(W) - 0.02f * static_cast<float>(W))
        mTouchX = W;
    repaint();
}

void Ribbon::mouseDrag(const juce::MouseEvent& e)
{
    mDragging = true;
    const int W = getWidth();
    if (W < 2)
        return;
    const int d = std::clamp(e.getPosition().x, 0, W - 1);
    const juce::Image image = GetImage("image");
    const int iw = image.isValid() ? image.getWidth() : 0;
    mDragImageX = static_cast<int>(static_cast<float>(d) - static_cast<float>(d) / static_cast<float>(W - 1) * iw);
    // With W = 201, a touch at 50 and the pointer at 150 this gives (200 + 150 - 50) * 0.5 / 200 =
    // 0.75.
    const float value = static_cast<float>(W - 1 + d - mTouchX) * 0.5f / static_cast<float>(W - 1);
    SetParamValueOnAll(value, true);
}

void Ribbon::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    mPressed = false;
    mReleased = true;
    repaint();
    // The spring back comes before EndGesture, so it still belongs to the gesture that mouseDown
    // opened.
    SetParamValueOnAll(0.5f, false);
    if (HasController())
        GetParameterController(mParamId)->EndGesture();
    StartRest();
}

void Ribbon::UpdateViewFromModel(int)
{
    mShown = true;
    mReleased = false;
    // A drag can pass through 0.5, so the centre counts as rest only while no finger is down.
    if (!mDragging && !mPressed && std::abs(Value() - 0.5f) <= 0.0001f) {
        StartRest();
        return;
    }
    repaint();
}

void Ribbon::timerCallback()
{
    // The toolkit's timer may fire early: the rest is due by the action clock.
    if (const int64_t left = mRestDueNs - DeclarativeUI::ActionClock::NowNs(); left > 0) {
        startTimer(std::max(1, static_cast<int>(left / 1000000)));
        return;
    }
    stopTimer();
    // A held finger keeps the picture; mouseUp starts a new wait.
    if (mPressed)
        return;
    if (std::abs(Value() - 0.5f) <= 0.0001f) {
        mShown = false;
        mTouchX = -1;
        repaint();
    }
}

int Ribbon::GetPictureX() const
{
    const int W = getWidth();
    const juce::Image image = GetImage("image");
    const float iw = image.isValid() ? static_cast<float>(image.getWidth()) : 0.0f;
    if (mDragging)
        return mDragImageX;
    if (mPressed || mReleased) {
        // mouseDown can snap the touch to W, one past the last pixel, hence the clamp.
        const float e = static_cast<float>(std::clamp(mTouchX, 0, std::max(W - 1, 0)));
        return W > 1 ? static_cast<int>(e - e / static_cast<float>(W - 1) * iw) : 0;
    }
    const float v = const_cast<Ribbon*>(this)->Value();
    return static_cast<int>(static_cast<float>(W - 1) * v - iw * v);
}

void Ribbon::PaintContent(juce::Graphics& g)
{
    const juce::Image image = GetImage("image");
    if (!mShown || !image.isValid())
        return;
    const int H = getHeight();
    g.setOpacity(1.0f);
    g.drawImage(image, juce::Rectangle<int>(GetPictureX(), 0, H, H).toFloat(), juce::RectanglePlacement::stretchToFit,
                false);
}

}  // namespace Korvane::JuceKorvaneLib
