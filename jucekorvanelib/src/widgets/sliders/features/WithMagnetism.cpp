/*
 * Turns drag distance into slider values through a list of zones, so that a value can stick or
 * jump. SetAttributes fills mZones from XML, either from zones as written or from magnets expanded
 * into zones, and sorts them by drag position. ComputeNewValue goes from the value to a drag
 * position, adds the movement and goes back to a value, while FindZoneByValue serves the value
 * side for dragging, the wheel and the text. HandleMouseEvent tracks the start of a drag in two
 * flags that ComputeNewValue reads, so it has to see the painted parameter's press and drag events
 * first.
 */
#include "jucekorvanelib/widgets/sliders/features/WithMagnetism.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithMagnetism::WithMagnetism() = default;
WithMagnetism::~WithMagnetism() = default;

namespace {

constexpr const char* kWithMagnetismSource = "jucekorvanelib/src/widgets/sliders/features/WithMagnetism";
constexpr float kWithMagnetismFloatMax = std::numeric_limits<float>::max();

// Looks at direct children and accepts null, so an absent style node can be passed straight in.
bool HasChild(const XmlNode* node, const char* name)
{
    return node != nullptr && node->first_node(name) != nullptr;
}

// Copies by pointer and size, so it does not rely on a terminating null; the attribute itself must
// not be null.
std::string Raw(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// Reads a decimal count after a placeholder's ":"; false when the text there
// does not start with a base-10 integer that fits an int.
bool ReadDecimals(const std::string& text, std::size_t at, int& out)
{
    // The sign and digit are checked by hand because std::stoi would skip leading blanks and
    // accept " 2". Text after the digits is ignored, which lets the closing brace follow the
    // number. On failure out keeps its value.
    std::size_t i = at;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    try {
        out = std::stoi(text.substr(at));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

// Uses the mapping of the slider's first parameter, so the entries must be in place before the
// zones are read. Without a parameter the number is taken as already normalized.
float WithMagnetism::MappedToNormalized(float mapped)
{
    ISlider* s = GetSlider();
    const int id = s->GetEntries().empty() ? -1 : s->GetParamIdFromIdx(0);
    if (id == -1)
        return mapped;
    return s->GetParamMapping(id, false).ToNormalized(mapped);
}

// Appends one zone per element. prevValue and prevEnd carry the end of the last zone into the next
// one, so zones chain without repeating their start: val-to 0.5, then val 0.5 with size 0.1, then
// val-to 1 gives the drag stretches 0..0.5, 0.5..0.6 and 0.6..1.1.
void WithMagnetism::ReadZones(const XmlNode* node, const std::string& name, SShared& shared, float& prevValue,
                              float& prevEnd)
{
    const auto& constants = shared.mNumericConstants;
    // Loops and conditions among the children are expanded; their values are
    // numeric constants of the zones they hold.
    DeclarativeUI::ParseMacroNode(node, shared, "zone", [&](const XmlNode* z) {
        const auto num = [&](const char* attr, float def) {
            return GetAttributeValue<float>(attr, z, nullptr, def, constants, kWithMagnetismFloatMax);
        };
        const auto has = [&](const char* attr) { return z->first_attribute(attr) != nullptr; };
        // With no value attribute the zone stays flat at the value where the previous zone ended.
        float a = prevValue;
        float b = prevValue;
        if (has("val")) {
            a = b = num("val", 0.0f);
        } else if (has("mapped-val")) {
            a = b = MappedToNormalized(num("mapped-val", 0.0f));
        } else if (has("val-to")) {
            a = num("val-from", prevValue);
            b = num("val-to", 0.0f);
        } else if (has("mapped-val-to")) {
            a = has("mapped-val-from") ? MappedToNormalized(num("mapped-val-from", 0.0f)) : prevValue;
            b = MappedToNormalized(num("mapped-val-to", 0.0f));
        }
        // The drag stretch starts at the end of the previous zone unless from is given together
        // with to; size takes precedence over both.
        float d = prevEnd;
        float e = prevEnd;
        if (has("size")) {
            e = prevEnd + num("size", 0.0f);
        } else if (has("to")) {
            d = num("from", prevEnd);
            e = num("to", 0.0f);
        } else {
            if (a == b)
                throw CException("(" + name +
                                     ") WithMagnetism: zones with val or mapped-val must have a size or from/to "
                                     "attributes",
                                 kWithMagnetismSource, __LINE__);
            // Without an explicit stretch, drag and value run one to one. A range whose value
            // falls gives a negative length here and is rejected below, so it needs its own size
            // or to.
            e = prevEnd + (b - a);
        }
        const bool skip = GetBoolAttribute("skip-at-drag-start", z, nullptr, false, constants);
        // A single drag position cannot stand for a range of values, and ComputeNewValue would
        // have no length to interpolate over.
        if (e == d && a != b)
            throw CException("(" + name + ") WithMagnetism: punctual zone can't have a val-from and a val-to",
                             kWithMagnetismSource, __LINE__);
        if (e < d)
            throw CException("(" + name + ") WithMagnetism: zone attribute 'to' must be greater than attribute 'from'.",
                             kWithMagnetismSource, __LINE__);
        if (a != b && skip)
            throw CException("(" + name + ") WithMagnetism: skip-at-drag-start is only for zones with a single 'val'.",
                             kWithMagnetismSource, __LINE__);
        std::string tooltip;
        if (const XmlAttribute* t = z->first_attribute("tooltip"))
            tooltip = shared.ResolveTextValue(std::string_view(t->value(), t->value_size()), shared.mStringConstants);
        prevEnd = e;
        prevValue = b;
        mZones.push_back({d, e, a, b, skip, tooltip});
    }, DeclarativeUI::kMacroNumericValues);
}

// Expands magnets into alternating linear and flat zones covering the values 0 to 1. One magnet at
// 0.5 with a dead zone of 0.1 gives drag 0..0.5 for values 0..0.5, drag 0.5..0.6 held at 0.5, and
// drag 0.6..1.1 for values 0.5..1. The dead zones thus lengthen the drag space beyond 1.
void WithMagnetism::ReadMagnetValues(const XmlNode* node, const std::string& name, SShared& shared)
{
    std::vector<MagnetValue> magnets;
    for (const XmlNode* m = node->first_node("magnet-values"); m != nullptr; m = m->next_sibling("magnet-values")) {
        const float dead = GetAttributeValue<float>("dead-zone-size", m, nullptr, 0.1f, kWithMagnetismFloatMax);
        std::string tooltip;
        if (const XmlAttribute* t = m->first_attribute("tooltip"))
            tooltip = shared.ResolveText(std::string_view(t->value(), t->value_size()), shared.mStringConstants);
        const bool after = GetBoolAttribute("use-tooltip-after", m, nullptr, false, shared.mNumericConstants);
        const XmlAttribute* norm = m->first_attribute("norm-values");
        const XmlAttribute* mapped = m->first_attribute("mapped-values");
        // True when both attributes are present as well as when both are absent.
        if ((norm == nullptr) == (mapped == nullptr))
            throw CException("(" + name + ") magnet-values: needs either norm-values or mapped-values attribute.",
                             kWithMagnetismSource, __LINE__);
        const std::string list = Raw(norm != nullptr ? norm : mapped);
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = list.find(',', start);
            const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            float v = static_cast<float>(ArithmeticExpression::Evaluate(item, shared.mNumericConstants));
            if (mapped != nullptr)
                v = MappedToNormalized(v);
            magnets.push_back({v, dead, tooltip, after});
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // A stable sort keeps magnets of equal value in document order, so the first one listed makes
    // the zones and the later ones are skipped below.
    std::stable_sort(magnets.begin(), magnets.end(),
                     [](const MagnetValue& a, const MagnetValue& b) { return a.value < b.value; });
    // Nothing follows the last magnet that could supply a text, so its own text also covers the
    // stretch after it.
    if (!magnets.empty())
        magnets.back().tooltipAfter = true;
    float pos = 0.0f;
    float prev = 0.0f;
    bool afterFlag = false;
    std::string saved;
    for (const MagnetValue& m : magnets) {
        // prev starts at 0, so this drops a magnet at 0 as well as duplicates. A magnet at 1 gets
        // no dead zone; the closing stretch after the loop leads up to it.
        if (m.value == prev || m.value == 1.0f)
            continue;
        const float q = pos + (m.value - prev);
        // The stretch leading to a magnet shows that magnet's text, unless the previous magnet
        // claimed the stretch after itself.
        mZones.push_back({pos, q, prev, m.value, false, afterFlag ? saved : m.tooltip});
        mZones.push_back({q, q + m.deadZoneSize, m.value, m.value, true, m.tooltip});
        pos = q + m.deadZoneSize;
        prev = m.value;
        afterFlag = m.tooltipAfter;
        if (afterFlag)
            saved = m.tooltip;
    }
    // Closes the gap up to 1 with a linear zone as long as the value distance left.
    if (prev < 1.0f)
        mZones.push_back({pos, pos + (1.0f - prev), prev, 1.0f, false,
                          afterFlag || magnets.empty() ? saved : magnets.back().tooltip});
}

void WithMagnetism::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto exclusive = [&] {
        return CException("(" + name + ") WithMagnetism: <zone> and <magnet-values> are exclusive.", kWithMagnetismSource,
                          __LINE__);
    };
    // The node's own magnets win over the style, and the style's magnets count only when the node
    // has neither kind. The exclusive check concerns children of the same element, so a node with
    // zones may use a style with magnets, which are then ignored.
    if (HasChild(node, "magnet-values")) {
        if (HasChild(node, "zone"))
            throw exclusive();
        ReadMagnetValues(node, name, shared);
    } else if (HasChild(style, "magnet-values") && !HasChild(node, "zone")) {
        if (HasChild(style, "zone"))
            throw exclusive();
        ReadMagnetValues(style, name, shared);
    } else {
        // Both running ends are passed by reference, so the style's zones continue where the
        // node's zones stopped.
        float prevValue = 0.0f;
        float prevEnd = 0.0f;
        ReadZones(node, name, shared, prevValue, prevEnd);
        if (style != nullptr)
            ReadZones(style, name, shared, prevValue, prevEnd);
    }
    // Ties on from are broken by to, which puts a punctual zone ahead of the zone starting at the
    // same position. ComputeNewValue takes the first match and would otherwise not reach the
    // punctual one.
    std::stable_sort(mZones.begin(), mZones.end(), [](const Zone& a, const Zone& b) {
        return a.from < b.from || (a.from == b.from && a.to < b.to);
    });
    if (mZones.empty())
        throw CException("(" + name + ") WithMagnetism: need at least one <zone>.", kWithMagnetismSource, __LINE__);
    const float normalize = GetAttributeValue<float>("normalize-drag", node, style, 0.0f, kWithMagnetismFloatMax);
    if (normalize != 0.0f) {
        // Scales the drag axis so that the last zone ends at the requested length, leaving values
        // alone: with an end of 1.1 and a request of 2.2, a stretch 0.5..0.6 becomes 1..1.2.
        const float factor = normalize / mZones.back().to;
        for (Zone& z : mZones) {
            z.from *= factor;
            z.to *= factor;
        }
    }
    const bool anyTooltip =
        std::any_of(mZones.begin(), mZones.end(), [](const Zone& z) { return !z.tooltip.empty(); });
    // The slider's own tooltip is switched off as soon as one zone has a text.
    GetSlider()->mSliderTooltip = !anyTooltip;
}

// Returns a pointer into mZones, valid until that vector changes, or null when there are no zones.
const WithMagnetism::Zone* WithMagnetism::FindZoneByValue(float x) const
{
    // The upper value is left out, so a value on a border goes to the zone that starts there: with
    // a magnet at 0.5, the value 0.5 finds the flat zone and not the linear one before it.
    for (const Zone& z : mZones)
        if (z.valueFrom == x || (z.valueFrom < x && x < z.valueTo))
            return &z;
    // Reached for values in a gap or at the very end, such as 1.0 after a zone 0.5..1. The last
    // zone starting below x is kept unless a zone above starts closer: with ranges 0..0.4 and
    // 0.7..1, x = 0.5 is 0.1 from the first and 0.2 from the second, so the first is returned.
    const Zone* remembered = nullptr;
    for (const Zone& z : mZones) {
        if (z.valueFrom < x) {
            remembered = &z;
            continue;
        }
        if (remembered == nullptr || std::fabs(z.valueFrom - x) < std::fabs(x - remembered->valueTo))
            return &z;
    }
    return remembered;
}

bool WithMagnetism::HandleMouseEvent(int kind, const juce::MouseEvent&, int& paramId)
{
    ISlider* s = GetSlider();
    if (paramId != s->GetPaintedParamId()) {
        // A value outside 0..1, so no normalized value can equal it.
        mValueAtPress = -1.0f;
        return false;
    }
    const float v = FeatureSupport::PaintedValue(*s);
    if (kind == ISlider::kMouseDown) {
        mValueAtPress = v;
        mAtDragStart = true;
        mJustLeftDragStart = false;
    } else if (kind == ISlider::kMouseDrag) {
        // The first drag event that sees a value other than the pressed one sets
        // mJustLeftDragStart, and the next one clears it, so that flag lasts for a single drag
        // event.
        if (!(mAtDragStart && v == mValueAtPress)) {
            mJustLeftDragStart = mAtDragStart;
            mAtDragStart = false;
        }
    }
    return false;
}

SliderNewValue WithMagnetism::ComputeNewValue(float u, float d, int paramId)
{
    ISlider* s = GetSlider();
    if (paramId != s->GetPaintedParamId())
        return {ISlider::kNewValueNotHandled, false};
    const Zone* z0 = FindZoneByValue(u);
    float p = u;
    if (z0 != nullptr) {
        if (z0->IsPunctual())
            p = z0->from;
        else if (z0->IsFlat())
            p = z0->skipAtDragStart && (mAtDragStart || mJustLeftDragStart) ? (d > 0.0f ? z0->to : z0->from)
                                                                              : (z0->from + z0->to) * 0.5f;
        else
            p = z0->from + (u - z0->valueFrom) / (z0->valueTo - z0->valueFrom) * (z0->to - z0->from);
    }
    p += d;
    if (s->mValueWrap && !mZones.empty()) {
        const float L = mZones.back().to;
        // std::fmod keeps the sign of p, hence the correction: with a length of 1.1, position 1.2
        // wraps to 0.1 and -0.1 wraps to 1.0.
        p = std::fmod(p, L);
        if (p < 0.0f)
            p += L;
    }
    float value = p;
    for (const Zone& z : mZones)
        if (z.from == p || (z.from < p && p < z.to)) {
            value = z.IsLinear() ? z.valueFrom + (p - z.from) / (z.to - z.from) * (z.valueTo - z.valueFrom)
                                 : z.valueFrom;
            break;
        }
    const bool reanchor = z0 != nullptr && z0->skipAtDragStart && mJustLeftDragStart;
    return {value, reanchor};
}

// Jumps to the neighbouring zone when the value sits in a flat zone or at the end of a linear one.
// With flat zones at 0.2 and 0.5 side by side, a step up from 0.2 sets 0.5.
bool WithMagnetism::HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel, int&)
{
    if (wheel.isInertial || wheel.deltaY == 0.0f || std::isnan(wheel.deltaY))
        return false;
    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const bool up = delta > 0.0f;
    ISlider* s = GetSlider();
    const float v = FeatureSupport::MainValue(*s);
    const Zone* z = FindZoneByValue(v);
    if (z == nullptr || z->IsPunctual())
        return false;
    // Inside a linear zone there is nothing to jump over, so the event is reported as not handled.
    if (z->IsLinear() && !((v == z->valueFrom && !up) || (v == z->valueTo && up)))
        return false;
    const Zone* target = nullptr;
    float best = 0.0f;
    for (const Zone& t : mZones) {
        if (&t == z)
            continue;
        // Distance is measured on the drag axis, and the strict comparison keeps the earlier zone
        // on a tie.
        if (up && t.from >= z->to) {
            const float dist = t.from - z->to;
            if (target == nullptr || dist < best)
                target = &t, best = dist;
        } else if (!up && t.to <= z->from) {
            const float dist = z->from - t.to;
            if (target == nullptr || dist < best)
                target = &t, best = dist;
        }
    }
    // No zone lies further in this direction; returning true claims the event although the value
    // stays.
    if (target == nullptr)
        return true;
    const float next = up ? target->valueFrom : target->valueTo;
    // The neighbour may begin at the current value, as the linear zone after a magnet does.
    // Setting it would change nothing, so the event is left unhandled.
    if ((up && !(next > v)) || (!up && !(next < v)))
        return false;
    s->SetNormalizedValue(next);
    return true;
}

// Leaves out empty when there is no zone, no template or a failed expression; GetParamDisplayInfos
// relies on that to fall back to the slider's own text.
void WithMagnetism::GetValueText(std::string& out, float x)
{
    out.clear();
    const Zone* z = FindZoneByValue(x);
    if (z == nullptr || z->tooltip.empty())
        return;
    ISlider* s = GetSlider();
    std::unordered_map<std::string, double> vars;
    vars["nval"] = x;
    // Position within the zone's value range, for example 0.5 for x = 0.25 in 0..0.5. A zone with
    // a single value has no range to divide by and gets 1.
    vars["zval"] = z->valueFrom != z->valueTo ? (x - z->valueFrom) / (z->valueTo - z->valueFrom) : 1.0;
    vars["mval"] = s->GetEntries().empty() ? x : s->GetDisplayValue(x, *s->GetParameterControllerAt(0));
    std::string text = z->tooltip;
    const auto fail = [&] {
        KLOG_LOC("gui", kLogError, s->GetComponentName(), "Failed to evaluate expression ", z->tooltip);
        out.clear();
    };
    try {
        std::size_t open = text.find('{');
        std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
        std::size_t colon = open == std::string::npos ? std::string::npos : text.find(':', open);
        while (open != std::string::npos && close != std::string::npos) {
            int decimals = -1;
            // A colon counts only before the closing brace. In "at {nval:2}" the brace opens at 3,
            // the colon is at 8 and the end at 10, so the expression is the four characters "nval"
            // and the count is 2.
            const bool withDecimals = colon != std::string::npos && colon < close;
            // A decimal count that cannot be read fails like an expression.
            if (withDecimals && !ReadDecimals(text, colon + 1, decimals)) {
                fail();
                return;
            }
            const std::size_t exprEnd = withDecimals ? colon : close;
            const double result =
                ArithmeticExpression::Evaluate(std::string_view(text).substr(open + 1, exprEnd - open - 1), vars);
            const std::string formatted = FormatValueText(result, decimals);
            text.replace(open, close - open + 1, formatted);
            // The search resumes behind the inserted text, so a result is not scanned for
            // placeholders. An opening brace without a closing one ends the loop and stays in the
            // text.
            const std::size_t next = open + formatted.size();
            open = text.find('{', next);
            close = open == std::string::npos ? std::string::npos : text.find('}', open);
            colon = open == std::string::npos ? std::string::npos : text.find(':', open);
        }
    } catch (const CException&) {
        fail();
        return;
    }
    out = text;
}

void WithMagnetism::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    ISlider* s = GetSlider();
    std::string text;
    GetValueText(text, FeatureSupport::MainValue(*s));
    if (text.empty()) {
        // The qualified call runs the base version directly and does not dispatch to an override.
        s->ISlider::GetParamDisplayInfos(list);
        return;
    }
    TooltipContent record;
    record.paramId = s->GetPaintedParamId();
    // The same label and colour as the slider's own record.
    if (!s->mTooltipName.empty())
        record.displayName = s->mTooltipName;
    else if (!s->GetEntries().empty())
        record.displayName = s->GetParamDisplayName(-1);
    record.colour = s->mTooltipColour;
    record.valueText = text;
    list.push_back(record);
}

}  // namespace Korvane::JuceKorvaneLib
