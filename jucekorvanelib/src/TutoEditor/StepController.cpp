/*
 * Converts between one "screen" element of a tutorial and the editable members of a step.
 * Construction from a screen reads its attributes and its body, zone and signal children;
 * WriteToScreen goes the other way and rebuilds the same element from the members. The step only
 * points at its screen: the node lives in the XML document, which has to outlive the step. Strings
 * that the local helpers put into the tree are first copied into the document's pool, because
 * rapidxml stores pointers and not copies. Zones are kept both in file units and scaled for the
 * GUI, and ScaleFactor links the two.
 */
#include "jucekorvanelib/TutoEditor/StepController.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "basictools/Log.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

namespace {

constexpr std::array<std::string_view, kSignalSlotCount> kSlotNames{"SwitchOn", "SwitchOff", ""};

// Builds the string from pointer and length, since a rapidxml value need not end in a null
// character. The attribute must not be null, so callers test for a missing one first.
std::string Value(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

const XmlAttribute* Attribute(const XmlNode* node, std::string_view name)
{
    return FindXmlAttribute(node, name);
}

// A terminated copy in the document's pool, so that the value also reads
// as a C string.
char* PoolCopy(XmlDoc& document, std::string_view text)
{
    // With a null source, allocate_string only reserves the characters. The pool owns them until
    // the document is cleared or destroyed, so the copy is never deleted by hand.
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = '\0';
    return copy;
}

void SetValue(XmlDoc& document, XmlAttribute* a, std::string_view value)
{
    // The length excludes the terminator. The old value's memory is not reclaimed; it stays in the
    // pool as long as the document does.
    a->value(PoolCopy(document, value), value.size());
}

XmlAttribute* NewAttribute(XmlDoc& document, std::string_view name, std::string_view value)
{
    return document.allocate_attribute(PoolCopy(document, name), PoolCopy(document, value), name.size(),
                                       value.size());
}

// The standard decimal conversion: leading blanks and a sign, the first
// non-digit ends the number; no digit or overflow throws.
int ToInt(const XmlAttribute* a)
{
    return std::stoi(Value(a));
}

void RemoveChildren(XmlNode* screen, std::string_view name)
{
    for (XmlNode* child = screen->first_node(name.data(), name.size()); child != nullptr;) {
        // The next sibling has to be fetched before the removal, because a removed node has no
        // parent and can't be asked for its siblings any more.
        XmlNode* next = child->next_sibling(name.data(), name.size());
        screen->remove_node(child);
        child = next;
    }
}

// Writes a list attribute: an existing one takes the value; a missing one
// is made for a non-empty value, before the first "text" attribute.
void WriteList(XmlDoc& document, XmlNode* screen, std::string_view name, const std::string& value)
{
    // An existing attribute is overwritten even with an empty value; otherwise a list that was
    // emptied in the editor would return at the next load.
    if (auto* existing = screen->first_attribute(name.data(), name.size())) {
        SetValue(document, existing, value);
        return;
    }
    if (value.empty())
        return;
    XmlAttribute* made = NewAttribute(document, name, value);
    if (XmlAttribute* text = screen->first_attribute("text"))
        screen->insert_attribute(text, made);
    else
        screen->append_attribute(made);
}

}  // namespace

std::string_view SignalSlotName(int index)
{
    // An index outside the table gives an empty view instead of an out-of-range read; index 1
    // gives "SwitchOff".
    return index >= 0 && index < kSignalSlotCount ? kSlotNames[static_cast<std::size_t>(index)] : std::string_view{};
}

std::optional<int> SignalSlotFromName(std::string_view name)
{
    // Built once, on the first call. The keys are views into kSlotNames, which has static storage,
    // so they stay valid for as long as the table.
    static const std::unordered_map<std::string_view, int> table = [] {
        std::unordered_map<std::string_view, int> t;
        for (int i = 0; i < kSignalSlotCount; ++i)
            t.emplace(kSlotNames[static_cast<std::size_t>(i)], i);
        return t;
    }();
    const auto it = table.find(name);
    return it == table.end() ? std::nullopt : std::optional<int>(it->second);
}

std::vector<std::string> SplitComponentList(std::string_view value)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = value.find(';', start);
        // The last piece runs to the end of the value. "a;;b" gives "a", "" and "b", and "a;"
        // gives "a" and "".
        names.emplace_back(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return names;
}

std::string JoinComponentList(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& n : names) {
        if (n.empty())
            continue;
        // A non-empty result means a name was already written, so the separator goes only between
        // names: {"", "a", "b"} gives "a;b". Splitting and joining therefore drops empty pieces,
        // and "a;;b" is written back as "a;b".
        if (!joined.empty())
            joined += ';';
        joined += n;
    }
    return joined;
}

StepController::StepController(int id, XmlNode* screen, TutoZoneSelection* zoneSelection)
    : mId(id), mScreen(screen), mZoneSelection(zoneSelection)
{
    const XmlAttribute* listeners = Attribute(screen, "listeners");
    const XmlAttribute* components = Attribute(screen, "components");
    const XmlAttribute* focus = Attribute(screen, "focus");
    const XmlAttribute* cond = Attribute(screen, "cond");
    if (listeners != nullptr)
        mListeners = SplitComponentList(Value(listeners));
    if (components != nullptr)
        mComponents = SplitComponentList(Value(components));
    // "focus" replaces one of the two lists read above. Without "cond" it supplies the components,
    // with a non-empty "cond" the listeners, and with an empty "cond" it is ignored. For example,
    // focus="A;B" with cond="next" makes the listeners "A" and "B", whatever "listeners" held.
    if (focus != nullptr) {
        if (cond == nullptr)
            mComponents = SplitComponentList(Value(focus));
        else if (cond->value_size() > 0)
            mListeners = SplitComponentList(Value(focus));
    }
    // The "text" attribute becomes the first substep and leaves the screen at once, so reading
    // already changes the document. WriteToScreen writes that substep as a "body" child; if the
    // attribute stayed, the next load would show the text twice.
    if (XmlAttribute* text = screen->first_attribute("text")) {
        mSubsteps.push_back({Value(text), SubstepStyle::body});
        screen->remove_attribute(text);
    }
    if (const XmlAttribute* title = Attribute(screen, "title"))
        mTitle = Value(title);
    if (const XmlAttribute* preset = Attribute(screen, "preset"))
        mPreset = Value(preset);

    for (const XmlNode* body = screen->first_node("body"); body != nullptr; body = body->next_sibling("body")) {
        const XmlAttribute* style = Attribute(body, "style");
        if (style == nullptr)
            continue;
        const std::string name = Value(style);
        const std::optional<SubstepStyle> found = SubstepStyleFromName(name);
        if (!found) {
            CLog::Log("gui", kLogWarning, "[StepController::StepController] Style not found : ", name);
            continue;
        }
        // An image keeps its file in "path", the other styles their words in "text". WriteToScreen
        // makes the same choice, and both places have to agree.
        const XmlAttribute* content = Attribute(body, *found == SubstepStyle::image ? "path" : "text");
        if (content != nullptr)
            mSubsteps.push_back({Value(content), *found});
    }

    for (const XmlNode* z = screen->first_node("zone"); z != nullptr; z = z->next_sibling("zone")) {
        const XmlAttribute* x = Attribute(z, "x");
        const XmlAttribute* y = Attribute(z, "y");
        const XmlAttribute* w = Attribute(z, "w");
        const XmlAttribute* h = Attribute(z, "h");
        if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
            continue;
        TutoZone zone;
        if (const XmlAttribute* zid = Attribute(z, "id"))
            zone.id = Value(zid);
        // A number that can't be converted throws out of the constructor; LoadTutoFromPath catches
        // this and leaves the screen out of its step list.
        zone.unscaledRect = {ToInt(x), ToInt(y), ToInt(w), ToInt(h)};
        if (const XmlAttribute* parent = Attribute(z, "parent")) {
            zone.parentName = Value(parent);
            if (const XmlAttribute* offset = Attribute(z, "offset-y"))
                zone.offsetY = ToInt(offset);
        }
        mZones.push_back(std::move(zone));
    }
    // The scaled rectangle is rounded outwards so that it covers the whole zone. At scale 1.5, x 5
    // and width 5 span 7.5 to 15, which becomes x 7 and width 8.
    const float s = ScaleFactor();
    for (TutoZone& zone : mZones)
        zone.scaledRect =
            zone.unscaledRect.toFloat().transformedBy(juce::AffineTransform::scale(s)).getSmallestIntegerContainer();

    for (const XmlNode* sig = screen->first_node("signal"); sig != nullptr; sig = sig->next_sibling("signal")) {
        const XmlAttribute* dest = Attribute(sig, "dest");
        const XmlAttribute* slot = Attribute(sig, "slot");
        if (dest == nullptr || slot == nullptr)
            continue;
        const std::string slotName = Value(slot);
        const std::optional<int> index = SignalSlotFromName(slotName);
        if (!index) {
            CLog::Log("gui", kLogWarning, "[StepController::StepController] slot not found : ", slotName);
            continue;
        }
        // The destination is the key, so a later signal to the same destination replaces the
        // earlier one. The map also orders signals by name and not by their place in the file.
        mSignals[Value(dest)] = *index;
    }
}

StepController::StepController(int id, XmlDoc& document, TutoZoneSelection* zoneSelection)
    : mId(id), mZoneSelection(zoneSelection), mTitle("No Title")
{
    // The node name is copied into the pool like the other strings; 6 is the length of "screen".
    // The caller has to link the node into the tree, as NewStep does.
    mScreen = document.allocate_node(rapidxml::node_element, PoolCopy(document, "screen"), nullptr, 6, 0);
    mScreen->append_attribute(NewAttribute(document, "cond", "next"));
    mScreen->append_attribute(NewAttribute(document, "components", ""));
    mScreen->append_attribute(NewAttribute(document, "title", mTitle));
}

StepController::StepController(StepController&& other) noexcept
{
    *this = std::move(other);
}

StepController& StepController::operator=(StepController&& other) noexcept
{
    if (this == &other)
        return *this;
    // Exchanging instead of plain moving matters for the raw pointers, which a move would merely
    // copy. Afterwards the source has no screen and no zone selection, so two steps never claim
    // the same screen while a vector shifts or swaps them.
    mId = std::exchange(other.mId, 0);
    mComponents = std::exchange(other.mComponents, {});
    mListeners = std::exchange(other.mListeners, {});
    mSignals = std::exchange(other.mSignals, {});
    mScreen = std::exchange(other.mScreen, nullptr);
    mSubsteps = std::exchange(other.mSubsteps, {});
    mZoneSelection = std::exchange(other.mZoneSelection, nullptr);
    mZones = std::exchange(other.mZones, {});
    mTitle = std::exchange(other.mTitle, {});
    mPreset = std::exchange(other.mPreset, {});
    return *this;
}

float StepController::ScaleFactor() const
{
    // WriteToScreen divides by this factor, so the zone selection must not report zero.
    return mZoneSelection != nullptr ? mZoneSelection->GetScaleFactor() : 1.0f;
}

void StepController::SetPreset(const std::string& preset, XmlDoc& document)
{
    mPreset = preset;
    if (mScreen == nullptr)
        return;
    XmlAttribute* existing = mScreen->first_attribute("preset");
    // A missing attribute is first created empty and then filled by the shared assignment below.
    // Clearing a preset keeps an existing attribute with an empty value. Without a screen only the
    // member changes.
    if (existing == nullptr && !mPreset.empty()) {
        mScreen->append_attribute(NewAttribute(document, "preset", ""));
        existing = mScreen->first_attribute("preset");
    }
    if (existing != nullptr)
        SetValue(document, existing, mPreset);
}

void StepController::WriteToScreen(XmlDoc& document)
{
    if (mScreen == nullptr)
        return;
    const std::string components = JoinComponentList(mComponents);
    const std::string listeners = JoinComponentList(mListeners);
    // The constructor already moved the names in "focus" into one of the lists. Left in place, the
    // attribute would override the lists written below at the next load.
    if (XmlAttribute* focus = mScreen->first_attribute("focus"))
        mScreen->remove_attribute(focus);
    WriteList(document, mScreen, "components", components);
    WriteList(document, mScreen, "listeners", listeners);

    // The old children go before the new ones are appended, here and for bodies and zones, so
    // writing twice in a row leaves no duplicates.
    RemoveChildren(mScreen, "signal");
    for (const auto& [dest, slot] : mSignals) {
        XmlNode* node = AppendXmlNode(document, "signal", mScreen);
        AppendXmlAttribute(document, node, "dest", dest);
        AppendXmlAttribute(document, node, "slot", SignalSlotName(slot));
        AppendXmlAttribute(document, node, "value", "1");
    }

    RemoveChildren(mScreen, "body");
    for (const Substep& sub : mSubsteps) {
        XmlNode* node = AppendXmlNode(document, "body", mScreen);
        AppendXmlAttribute(document, node, sub.style == SubstepStyle::image ? "path" : "text", sub.text);
        AppendXmlAttribute(document, node, "style", SubstepStyleName(sub.style));
    }

    RemoveChildren(mScreen, "zone");
    const float k = 1.0f / ScaleFactor();
    // File coordinates come from scaledRect and not from unscaledRect, so a zone edit must reach
    // scaledRect to be saved. The result is cut towards zero: at scale 2, a scaled x of 101 is
    // written as 50.
    const auto unscale = [k](int v) { return std::to_string(static_cast<int>(static_cast<float>(v) * k)); };
    for (const TutoZone& zone : mZones) {
        XmlNode* node = AppendXmlNode(document, "zone", mScreen);
        AppendXmlAttribute(document, node, "x", unscale(zone.scaledRect.getX()));
        AppendXmlAttribute(document, node, "y", unscale(zone.scaledRect.getY()));
        AppendXmlAttribute(document, node, "w", unscale(zone.scaledRect.getWidth()));
        AppendXmlAttribute(document, node, "h", unscale(zone.scaledRect.getHeight()));
        AppendXmlAttribute(document, node, "id", zone.id);
        // An attached component takes precedence over the stored name. "offset-y" is written only
        // together with "parent", just as the constructor reads it only when a parent is given.
        if (zone.reference != nullptr || !zone.parentName.empty()) {
            const std::string parent =
                zone.reference != nullptr ? zone.reference->getName().toStdString() : zone.parentName;
            AppendXmlAttribute(document, node, "parent", parent);
            AppendXmlAttribute(document, node, "offset-y", std::to_string(zone.offsetY));
        }
    }
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
