/*
 * Lets the user drag the two ends of a note zone laid over a keyboard child, with the parameters
 * themselves as the only store of the zone. Painting and hit testing read the current values and
 * turn them into pixels through XOf; dragging does the reverse and writes the value back. The
 * keyboard child is found only once the children are loaded, and until then XOf answers 0 and
 * nothing is painted over the children. Mouse events come both from the selector and from the
 * keyboard it listens to, so positions are first brought into the selector's coordinates.
 */
#include "jucekorvanelib/widgets/keyboards/RangeSelector.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/IDrawableComponent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kRangeSource = "widgets/RangeSelector";

// An id of 0 stands for an absent split, so it must not be handed to the base class as a parameter
// to watch. Start and stop are listed unconditionally.
std::vector<int> IdsOf(const RangeSelector::Settings& s)
{
    std::vector<int> ids = {s.startId, s.stopId};
    if (s.splitStopId != 0)
        ids.push_back(s.splitStopId);
    if (s.splitStartId != 0)
        ids.push_back(s.splitStartId);
    return ids;
}

}  // namespace

RangeSelector::RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const Settings& s)
    : SmartComponent(name),
      IViewControlled(generator, IdsOf(s), this),
      mStartId(s.startId),
      mStopId(s.stopId),
      mSplitStopId(s.splitStopId),
      mSplitStartId(s.splitStartId),
      mHandles(s.handles),
      mColour(s.colour)
{
    // The values can be read here because the IViewControlled base has already been built with the
    // ids. An equal start and stop are accepted; only a stop strictly below the start is refused.
    const float start = ValueOf(mStartId);
    const float stop = ValueOf(mStopId);
    if (stop < start)
        throw CException("Value param " + std::to_string(mStopId) + " is lower than value param " +
                             std::to_string(mStartId),
                         kRangeSource, 36);
    for (float v : {start, stop})
        if (v < 0.0f || v > 1.0f)
            throw CException("Param Value should be normalized " + std::to_string(v), kRangeSource, 40);
}

RangeSelector::~RangeSelector()
{
    // The keyboard holds a plain pointer to this listener, so it must be withdrawn if the keyboard
    // outlives the selector. The safe pointer reads as null when the keyboard went first.
    if (mKeyboard != nullptr)
        mKeyboard->removeMouseListener(this);
}

RangeSelector* RangeSelector::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    // An absent attribute gives nullopt, which the callers tell apart from a present one;
    // constants in the text are resolved before it is used as a name or a path.
    const auto text = [&](const char* name) -> std::optional<std::string> {
        const XmlAttribute* a = FindAttribute(name, node, nullptr);
        if (a == nullptr)
            return std::nullopt;
        return shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    };
    const auto required = [&](const char* name, int line) {
        const auto t = text(name);
        if (!t)
            throw CException(std::string("Attribute (") + name + ") required not defined", kRangeSource, line);
        return shared.GetParamIdFromName(*t, title);
    };
    Settings s;
    s.startId = required("param-id-start", 224);
    s.stopId = required("param-id-stop", 228);
    if (const auto t = text("split-param-stop"))
        s.splitStopId = shared.GetParamIdFromName(*t, title);
    if (const auto t = text("split-param-start"))
        s.splitStartId = shared.GetParamIdFromName(*t, title);
    KorvaneImageManager& images = KorvaneImageManager::GetInstance();
    for (const char* name : {"selector-img-path1", "selector-img-path2"})
        if (const auto path = text(name)) {
            std::string key;
            juce::Image image;
            if (images.LoadImage(*path, key, false, true)) {
                if (!images.GetCachedImage(key).isValid())
                    images.ReloadImage(key);
                image = images.GetCachedImage(key);
            }
            // A handle that failed to load is still pushed, as an invalid image. This keeps the
            // second handle at index 1, where painting looks for the stop's.
            s.handles.push_back(image);
        }
    if (const XmlAttribute* a = FindAttribute("selector-color", node, nullptr))
        s.colour = AColour::GetColourFromAttribute(a, shared);
    return new RangeSelector(title, shared.mControllerGenerator, s);
}

float RangeSelector::ValueOf(int id)
{
    return GetParameterController(id)->GetValue();
}

// Value 1 falls on the last pixel of the keyboard, hence the width minus one: a keyboard 128 wide
// at x 10 maps 0 to 10 and 1 to 137. mouseDrag applies the inverse, so the two formulas must
// change together.
float RangeSelector::XOf(float value) const
{
    if (mKeyboard == nullptr)
        return 0.0f;
    return (static_cast<float>(mKeyboard->getWidth()) - 1.0f) * value + static_cast<float>(mKeyboard->getX());
}

juce::Point<int> RangeSelector::Local(const juce::MouseEvent& e) const
{
    return e.getEventRelativeTo(const_cast<RangeSelector*>(this)).getPosition();
}

void RangeSelector::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    SmartComponent* child = GetChild(GetName() + "_Child", false);
    if (child == nullptr)
        throw CException("Midi Zone should have a keyboard child name " + GetName() + "_Child", kRangeSource, 49);
    mKeyboard = child;
    // Presses on the keyboard, and on its keys, reach the selector too.
    child->addMouseListener(this, true);
}

void RangeSelector::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The width once the GUI is loaded becomes the unit for scaling the grab tolerance. The floor
    // of 1 keeps the later division away from zero.
    mReferenceWidth = std::max(getWidth(), 1);
}

void RangeSelector::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // The tolerance grows with the selector: with a reference width of 400, a width of 800 gives
    // 20 pixels instead of 10.
    mGrabTolerance = static_cast<float>(getWidth()) * 10.0f / static_cast<float>(mReferenceWidth);
}

void RangeSelector::paintOverChildren(juce::Graphics& g)
{
    SmartComponent::paintOverChildren(g);
    if (mKeyboard == nullptr)
        return;
    const int W = getWidth();
    const int H = getHeight();
    const float values[2] = {ValueOf(mStartId), ValueOf(mStopId)};
    // The literal carries no alpha, so withAlpha is what makes the shade visible, at about half
    // strength.
    g.setColour(juce::Colour(0x555555).withAlpha(static_cast<uint8_t>(128)));
    const int xs = static_cast<int>(XOf(values[0]));
    const int xe = static_cast<int>(XOf(values[1]));
    g.fillRect(0, 0, xs, H);
    g.fillRect(xe, 0, W - xe, H);
    for (std::size_t i = 0; i < 2; ++i) {
        int p = static_cast<int>(XOf(values[i]));
        if (i < mHandles.size() && mHandles[i].isValid()) {
            const juce::Image& image = mHandles[i];
            const int w = image.getWidth();
            // The start's image has its left edge on the start and the stop's has its right edge
            // on the stop, so both lie inside the zone. The clamp then keeps them in view: in a
            // width of 200, a 12 pixel start handle at 195 is moved back to 188.
            int at = i == 1 ? p - w : p;
            at = std::clamp(at, 0, std::max(W - w, 0));
            // The half transparent shade colour also set the context's opacity, which would
            // otherwise fade the image.
            g.setOpacity(1.0f);
            g.drawImage(image, at, 0, w, H, 0, 0, w, image.getHeight());
            continue;
        }
        if (i < mHandles.size())
            continue;  // a handle image that could not be loaded draws nothing
        g.setColour(mColour);
        juce::Path triangle;
        triangle.addTriangle(static_cast<float>(p - 7), 0.0f, static_cast<float>(p + 7), 0.0f,
                             static_cast<float>(p), 10.0f);
        g.fillPath(triangle);
        if (H > 0)
            g.fillRect(p, 0, 1, H);
    }
}

void RangeSelector::mouseDown(const juce::MouseEvent& e)
{
    mDragging = false;
    const juce::Point<int> m = Local(e);
    const int ids[2] = {mStartId, mStopId};
    // The start is tested first and the search ends at the first hit, so the start wins when both
    // ends are within reach. A drag to the right can still move the stop, because mouseDrag swaps
    // the active end.
    for (int id : ids) {
        if (mDragging)
            break;
        if (std::abs(static_cast<float>(m.x) - XOf(ValueOf(id))) < mGrabTolerance && m.y <= 10) {
            mActiveId = id;
            mDragging = true;
            SetKeyboardDrawable(false);
        }
    }
}

void RangeSelector::SetKeyboardDrawable(bool on)
{
    // The cast yields null both for a missing keyboard and for one without the flag, so either
    // case does nothing.
    if (auto* drawable = dynamic_cast<DeclarativeUI::IDrawableComponent*>(mKeyboard.getComponent()))
        drawable->SetDrawableComponent(on);
}

void RangeSelector::mouseDrag(const juce::MouseEvent& e)
{
    if (mDragging && mKeyboard != nullptr) {
        const juce::Point<int> m = Local(e);
        const float v = std::clamp(static_cast<float>(static_cast<double>(m.x - mKeyboard->getX()) /
                                                      (static_cast<double>(mKeyboard->getWidth()) - 1.0)),
                                   0.0f, 1.0f);
        // Crossing the other end hands the drag over to it instead of inverting the zone. With
        // start 0.4 and stop 0.6, pulling the stop straight to 0.3 writes 0.3 to the start and
        // leaves the stop at 0.6.
        if (mActiveId == mStopId && v < ValueOf(mStartId))
            mActiveId = mStartId;
        else if (mActiveId == mStartId && v > ValueOf(mStopId))
            mActiveId = mStopId;
        CLog::Log("gui", kLogNotice, "Drag (", GetName(), ": val = ", v, " for param ", mActiveId);
        DeclarativeUI::IParameterController* c = GetParameterController(mActiveId);
        // Each drag event is a complete gesture of its own, so no gesture stays open between
        // events or after the button is released.
        c->BeginGesture();
        SetParamValue(mActiveId, v, false);
        c->EndGesture();
    }
    repaint();
}

void RangeSelector::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    // This runs even when the press grabbed no end, in which case the flag is simply set again.
    SetKeyboardDrawable(true);
}

void RangeSelector::UpdateViewFromModel(int id)
{
    // Copies the split parameter's value to the matching end in a gesture of its own, and makes
    // that end the active one. A change of the start or stop itself only needs the repaint below.
    const auto follow = [&](int end, int split) {
        mActiveId = end;
        DeclarativeUI::IParameterController* c = GetParameterController(end);
        c->BeginGesture();
        SetParamValue(end, ValueOf(split), false);
        c->EndGesture();
    };
    if (mSplitStopId != 0 && id == mSplitStopId)
        follow(mStopId, mSplitStopId);
    else if (mSplitStartId != 0 && id == mSplitStartId)
        follow(mStartId, mSplitStartId);
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
