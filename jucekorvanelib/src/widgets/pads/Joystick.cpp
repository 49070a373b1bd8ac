/*
 * Draws a two-axis control as one picture out of a square grid of numbered frames and turns mouse
 * drags into values for two parameter controllers, X first and Y second. Create reads the XML
 * attributes, builds the component and sizes it to a frame. While dragging, the pointer offset
 * passes through TransformDelta into the controllers; UpdateViewFromModel then reads them back,
 * and FrameFor picks the frame that PaintImage draws. Controller values stay between 0 and 1, and
 * the mappings serve only the value texts. FrameFor and TransformDelta must agree on the
 * orientation, or the picture would move differently from the pointer.
 */
#include "jucekorvanelib/widgets/pads/Joystick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kJoystickSource = "jucekorvanelib/src/widgets/Joystick";

// Copies by value_size(), so the result does not depend on a terminating zero after the
// attribute's text.
std::string JoystickText(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// Accepts a number only when it makes up the whole text: "25" gives 25, while "25b" and an empty
// text give nothing.
std::optional<int> JoystickInt(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // std::stoi throws both on text without a number and on one too large for an int; either
    // counts as no number, so the caller can try its next source.
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        if (used == text.size())
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Starts an error message with the component's name; an unnamed component gets no prefix rather
// than a lone colon.
std::string Prefix(const XmlNode* node, const std::string& name)
{
    (void)node;
    return name.empty() ? std::string() : name + ": ";
}

}  // namespace

// Each attribute is looked up with both the node and its style. Throws when an image has no frame
// count or when a mapping lacks one of its bounds.
Joystick::JoystickAttributes Joystick::ReadAttributes(const XmlNode* node, const std::string& name,
                                                      DeclarativeUI::SShared& shared)
{
    JoystickAttributes a;
    const XmlNode* style = shared.GetStyle(node);
    const auto find = [&](const char* attribute) { return FindAttribute(attribute, node, style); };
    if (const XmlAttribute* image = find("image")) {
        a.image = shared.ResolveText(JoystickText(image), shared.mStringConstants);
        // The frame count comes from the file name: "skins/stick_25.png" is cut to "stick_25", and
        // the part after the last underscore gives 25. The directory goes first, so that a dot or
        // underscore in it cannot be mistaken for part of the name.
        std::string base = a.image;
        if (const std::size_t slash = base.find_last_of("/\\"); slash != std::string::npos)
            base = base.substr(slash + 1);
        if (const std::size_t dot = base.rfind('.'); dot != std::string::npos)
            base = base.substr(0, dot);
        const std::size_t underscore = base.rfind('_');
        // A number in the file name wins; image-nb is read only when the name yields none.
        std::optional<int> n = underscore != std::string::npos ? JoystickInt(base.substr(underscore + 1)) : std::nullopt;
        if (!n)
            if (const XmlAttribute* count = find("image-nb"))
                n = JoystickInt(JoystickText(count));
        if (!n)
            throw CException(Prefix(node, name) + "Attribute (image-nb) required not defined", kJoystickSource, 435);
        a.numberOfImages = *n;
    }
    const XmlAttribute* kind = find("mapping");
    const XmlAttribute* low = find("mapping-min");
    const XmlAttribute* high = find("mapping-max");
    // Any one of the three attributes asks for a custom mapping, and then both bounds are
    // required. The kind alone may be left out and means "linear".
    if (kind != nullptr || low != nullptr || high != nullptr) {
        if (low == nullptr)
            throw CException(Prefix(node, name) + "Attribute (mapping-min) required not defined", kJoystickSource, 453);
        if (high == nullptr)
            throw CException(Prefix(node, name) + "Attribute (mapping-max) required not defined", kJoystickSource, 454);
        MappingTools::MappingHolder m(static_cast<float>(std::atof(JoystickText(low).c_str())),
                                      static_cast<float>(std::atof(JoystickText(high).c_str())), 1, 1.0f);
        m.SetMapping(MappingTools::MakePotardMappingFromName(kind != nullptr ? JoystickText(kind) : std::string("linear")));
        m.minDecimals = m.maxDecimals = -1;
        // Both axes share one mapping; the constructor relies on this and copies only xMapping.
        a.xMapping = a.yMapping = m;
        a.customMapping = true;
    }
    if (const XmlAttribute* precision = find("mapping-precision"))
        a.mappingPrecision = std::atoi(JoystickText(precision).c_str());
    if (const XmlAttribute* rotate = find("rotate"))
        a.rotated = GetXmlBoolAttribute(rotate, name);
    return a;
}

Joystick* Joystick::Create(const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midi,
                           DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const JoystickAttributes attributes = ReadAttributes(node, name, shared);
    const std::vector<int32_t> ids = params.List();
    // Held by a unique_ptr until the end, so the exception for a missing image does not leak the
    // component. The caller owns the released pointer.
    auto joystick = std::make_unique<Joystick>(name, attributes, shared.mControllerGenerator,
                                               std::vector<int>(ids.begin(), ids.end()));
    if (!attributes.image.empty() && !joystick->ReloadImage("image", attributes.image))
        throw CException(Prefix(node, name) + "Can't find image " + attributes.image + " for joystick " + name,
                         kJoystickSource, 490);
    // Must follow ReloadImage, since the size is taken from the loaded picture, and the frame
    // asked for is the one the constructor chose.
    joystick->FitSizeToImage("image");
    joystick->InitMidiAssignables(midi, joystick.get());
    DeclarativeUI::RegisterParamTooltip(joystick.get(), *joystick, shared.mParamTooltipManager, params);
    return joystick.release();
}

// Each axis starts with its controller's mapping; a custom mapping from the XML replaces both, and
// an explicit precision is applied last so that it holds for either source.
Joystick::Joystick(const std::string& name, const JoystickAttributes& a,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mNumberOfImages(a.numberOfImages), mParamIds(ids),
      mRotated(a.rotated)
{
    if (DeclarativeUI::IParameterController* x = Axis(0)) {
        if (const auto* m = x->GetMapping())
            mXMapping = *m;
        mDragStartX = x->GetValue();
    }
    if (DeclarativeUI::IParameterController* y = Axis(1)) {
        if (const auto* m = y->GetMapping())
            mYMapping = *m;
        mDragStartY = y->GetValue();
    }
    if (a.customMapping)
        mXMapping = mYMapping = a.xMapping;
    // -1 stands for no precision given and leaves the decimals of the mapping as they are.
    if (a.mappingPrecision != -1) {
        mXMapping.minDecimals = mXMapping.maxDecimals = a.mappingPrecision;
        mYMapping.minDecimals = mYMapping.maxDecimals = a.mappingPrecision;
    }
    // Picks the frame from the current values, so the first paint is right without waiting for a
    // model update.
    const int f = FrameFor(mDragStartX, mDragStartY);
    if (f > 0)
        mCurrentFrame = f;
}

Joystick::~Joystick() = default;

// Index 0 is X and 1 is Y. Null when there is no such entry, so callers check before use; the
// entry keeps ownership.
DeclarativeUI::IParameterController* Joystick::Axis(std::size_t index) const
{
    const auto& entries = GetEntries();
    return index < entries.size() ? entries[index].controller.get() : nullptr;
}

// Returns a frame number counted from 1, row by row from the top left. The grid side is the whole
// part of the square root of the frame count, so with 30 frames only the first 25 are reached.
// Without frames the result is 1.
int Joystick::FrameFor(float x, float y) const
{
    const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(std::max(mNumberOfImages, 0)))));
    if (!mRotated) {
        // The clamp keeps 1.0 in the last cell, where the product would give column n. With 25
        // frames, x = 0.5 and y = 0.5 give column 2, row 2 and frame 13. Y is inverted because its
        // high values belong to the top row.
        const int col = n == 0 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
        const int row = n == 0 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * (1.0f - y)), 0, n - 1);
        return 1 + col + n * row;
    }
    if (n < 1)
        return 1;
    // Turns the value square by about 45 degrees around its centre and shrinks it to fit the grid,
    // so its corners land on the middles of the grid's sides: (1, 1) on the right, (1, 0) at the
    // top.
    const double theta = -0.785379, s = 0.707107;
    const double dx = x - 0.5, dy = y - 0.5;
    const double xr = 0.5 + s * (std::cos(theta) * dx - std::sin(theta) * dy);
    const double yr = 0.5 + s * (std::sin(theta) * dx + std::cos(theta) * dy);
    const int col = std::clamp(static_cast<int>(n * xr), 0, n - 1);
    const int row = std::clamp(static_cast<int>(n * yr), 0, n - 1);
    return 1 + col + n * row;
}

// Converts a pointer offset, with y growing downwards, into a change of the two values, still in
// pixels.
void Joystick::TransformDelta(float& x, float& y) const
{
    if (!mRotated) {
        y = -y;
        return;
    }
    // The inverse of the turn and scale in FrameFor, so angle and factor must change together
    // there and here. A drag of 10 pixels right becomes about (10, 10), one of 10 pixels up about
    // (10, -10).
    const double theta = 0.785379, k = 1.414214;
    const double nx = k * (std::cos(theta) * x - std::sin(theta) * y);
    const double ny = k * (std::sin(theta) * x + std::cos(theta) * y);
    x = static_cast<float>(nx);
    y = static_cast<float>(ny);
}

void Joystick::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled() && !GetReactToMouseWhenDisabled())
        return;
    DeclarativeUI::IParameterController* x = Axis(0);
    DeclarativeUI::IParameterController* y = Axis(1);
    if (x == nullptr || y == nullptr) {
        SmartComponent::mouseDown(e);
        return;
    }
    // One drag changes both parameters, so both gestures open here and mouseUp closes both. Shift
    // only selects which axis is told of the click.
    x->BeginGesture();
    y->BeginGesture();
    (e.mods.isShiftDown() ? y : x)->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    // While the first parameter is learning a MIDI assignment, a press starts no drag; mouseDrag
    // makes the same check.
    if (GetMidiAssignable(mParamIds[0]).IsInLearnState())
        return;
    mDragStartX = x->GetValue();
    mDragStartY = y->GetValue();
    SmartComponent::mouseDown(e);
}

void Joystick::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() && !GetReactToMouseWhenDisabled())
        return;
    DeclarativeUI::IParameterController* xc = Axis(0);
    DeclarativeUI::IParameterController* yc = Axis(1);
    if (xc == nullptr || yc == nullptr || GetMidiAssignable(mParamIds[0]).IsInLearnState())
        return;
    // Pixels for the full range of an axis. Unrotated, 50 pixels right from 0.5 give 0.7, but only
    // 0.5125 with Ctrl or the right button.
    const float sensitivity = (e.mods.isRightButtonDown() || e.mods.isCtrlDown()) ? 4000.0f : 250.0f;
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    float dx = static_cast<float>(std::lround(offset.x)), dy = static_cast<float>(std::lround(offset.y));
    const float px = dx, py = dy;
    TransformDelta(dx, dy);
    // Counts from the value at the press, not from the last event, so rounding does not add up
    // over a long drag.
    const float x = std::clamp(mDragStartX + dx / sensitivity, 0.0f, 1.0f);
    const float y = std::clamp(mDragStartY + dy / sensitivity, 0.0f, 1.0f);
    xc->SetValueFromGui(x, true);
    yc->SetValueFromGui(y, true);
    if (CLog::GetInstance().IsEnabled("gui_event", 2)) {
        CLog::Log("gui_event", 2, "Joystick::MouseDrag mGuiOldValueNormalizedX=", mDragStartX,
                  " - mParamFloatValue=", xc->GetValue(), "\n[LOG] ## sensitivity = ", sensitivity,
                  "\n[LOG] ## mouseDiffX = ", dx / sensitivity, "\n[LOG] ## offsetX = ", px);
        CLog::Log("gui_event", 2, "Joystick::MouseDrag mGuiOldValueNormalizedY=", mDragStartY,
                  " - mParamFloatValue=", yc->GetValue(), "\n[LOG] ## sensitivity = ", sensitivity,
                  "\n[LOG] ## mouseDiffY = ", dy / sensitivity, "\n[LOG] ## offsetY = ", py);
    }
    SmartComponent::mouseDrag(e);
}

void Joystick::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() && !GetReactToMouseWhenDisabled())
        return;
    if (DeclarativeUI::IParameterController* x = Axis(0))
        x->EndGesture();
    if (DeclarativeUI::IParameterController* y = Axis(1))
        y->EndGesture();
    SmartComponent::mouseUp(e);
}

void Joystick::mouseDoubleClick(const juce::MouseEvent& e)
{
    DeclarativeUI::IParameterController* x = Axis(0);
    DeclarativeUI::IParameterController* y = Axis(1);
    if (x == nullptr || y == nullptr || GetMidiAssignable(mParamIds[0]).IsInLearnState())
        return;
    // Both axes must allow a reset; otherwise neither moves, so the stick is never centred on one
    // axis alone.
    if (!x->IsResetable() || !y->IsResetable())
        return;
    // With Ctrl each axis is handed the value it already has, so the position stays; without it
    // both go to the centre.
    if (e.mods.isCtrlDown()) {
        x->SetValueFromGui(x->GetValue(), false);
        y->SetValueFromGui(y->GetValue(), false);
    } else {
        x->SetValueFromGui(0.5f, true);
        y->SetValueFromGui(0.5f, true);
    }
}

void Joystick::UpdateViewFromModel(int)
{
    DeclarativeUI::IParameterController* x = Axis(0);
    DeclarativeUI::IParameterController* y = Axis(1);
    if (x == nullptr || y == nullptr)
        return;
    const int f = FrameFor(x->GetValue(), y->GetValue());
    // Repaints only when the cell changes: in a grid of side 5, x values of 0.41 and 0.59 both
    // fall in column 2.
    if (f != mCurrentFrame && f > 0) {
        mCurrentFrame = f;
        repaint();
    }
}

void Joystick::PaintImage(juce::Graphics& g, const ADrawable&)
{
    if (mNumberOfImages < 1)
        return;
    const juce::Image img = GetImageFromStrip("image", mCurrentFrame);
    if (!img.isValid())
        return;
    const juce::Rectangle<float> r = getLocalBounds().toFloat();
    // drawImage uses the context's current opacity, so it is reset first.
    g.setOpacity(1.0f);
    g.drawImage(img, r, juce::RectanglePlacement::stretchToFit, false);
    // With the last argument true, the frame's alpha masks a fill with the current brush, so the
    // tint covers just the visible shape. The hover colour below works the same way.
    if (!mParamIds.empty() && GetMidiAssignable(mParamIds[0]).PaintMidiAssignment(g))
        g.drawImage(img, r, juce::RectanglePlacement::stretchToFit, true);
    // The component's own "hover-color", whatever its normal background.
    const std::optional<juce::Colour>& hover = GetHoverDrawable().GetBackground().GetOwnColour();
    if (isEnabled() && isMouseOver(false) && hover && hover->getAlpha() > 0) {
        g.setColour(*hover);
        g.drawImage(img, r, juce::RectanglePlacement::stretchToFit, true);
    }
}

void Joystick::FitSizeToImage(const std::string& key)
{
    // A strip of frame files gives one frame's size; a single picture of
    // the frames stacked vertically is cut by their number.
    int w = 0, h = 0;
    if (!GetFrameSize(key, mCurrentFrame, w, h)) {
        if (!GetImageSize(key, w, h))
            return;
        if (mNumberOfImages >= 2)
            h /= mNumberOfImages;
    }
    // A side that already has a size keeps it; only a missing one comes from the frame. For a
    // single 40 by 1000 picture of 25 frames, that is 40 by 40.
    const int width = getWidth() > 0 ? getWidth() : w;
    const int height = getHeight() > 0 ? getHeight() : h;
    setBounds(getX(), getY(), width, height);
}

// Gives the mapped value of one axis; an id of neither axis yields a formatted zero, and a missing
// controller counts as 0 before mapping.
std::string Joystick::GetParamValueText(int id)
{
    const int index = GetParamIdxFromId(id);
    if (index != 0 && index != 1)
        return FormatValueText(0.0, -1);
    const MappingTools::MappingHolder& m = index == 0 ? mXMapping : mYMapping;
    DeclarativeUI::IParameterController* c = Axis(static_cast<std::size_t>(index));
    return FormatValueText(m.ToPlain(c != nullptr ? c->GetValue() : 0.0f), m.minDecimals);
}

// Both axes share a single line, filed under the first parameter's id; the list stays empty unless
// both controllers exist.
void Joystick::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    // The tooltips hand in the list they showed last.
    list.clear();
    DeclarativeUI::IParameterController* x = Axis(0);
    DeclarativeUI::IParameterController* y = Axis(1);
    if (x == nullptr || y == nullptr)
        return;
    char buffer[30];
    std::snprintf(buffer, sizeof buffer, "X:%.3f, Y:%.3f", static_cast<double>(mXMapping.ToPlain(x->GetValue())),
                  static_cast<double>(mYMapping.ToPlain(y->GetValue())));
    TooltipContent line;
    line.paramId = mParamIds[0];
    line.displayName = mTooltipName.empty() ? GetParamDisplayName(mParamIds[0]) : mTooltipName;
    line.valueText = buffer;
    line.colour = SmartComponent::kNoColour;
    list.push_back(std::move(line));
}

const AttributeDescriptionMap& Joystick::GetAttributeDescriptions() const
{
    // Built once, on the first call, and then shared by all joysticks, so nothing in it may depend
    // on one instance; the entries name members, not values.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "joystick";
        m.AddMemberInt("image-nb", &Joystick::mNumberOfImages, 0);
        m.AddMemberBool("rotate", &Joystick::mRotated, false);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
