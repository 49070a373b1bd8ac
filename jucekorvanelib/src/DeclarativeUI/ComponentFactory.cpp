#include <algorithm>
#include <array>
#include <set>

#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "basictools/Log.h"

// The component factory: the element names of the shared widget library and
// their creation rules (the builder's own classes; the registered creators of
// the widget libraries, with a plain component standing in for a name nobody
// registered), then the fall-backs.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

// Picks the case that CreateComponent runs for a table name. Only the last two kinds can reach the
// creator registry, so a creator registered under the name of a Plain, Over or mouse group element
// is not called from there. A new kind needs a case that returns; without one its names would drop
// through to the slider and custom steps.
enum class ElementKind : uint8_t
{
    Plain,           // SmartComponent from the title
    Over,            // SmartComponentOver
    MouseGroup,      // SmartComponentMouseGroup
    DropMouseGroup,  // DropComponentMouseGroup
    SlotZeroOnly,    // the widget for slot 0; a plain childless component elsewhere
    Widget,          // a widget library's: its registered creator, else a plain component stands in
};

// Rows are constant data: a new element means a row in its sorted place and a higher asserted
// count, and the key index then picks it up by itself.
struct ElementRule
{
    const char* name;
    ElementKind kind;
    bool noChildren;  // the widget reads or makes its own children
};

// Sorted by name (byte order).
constexpr ElementRule kElements[] = {
    {"MCBBrowserlistcontainer", ElementKind::Widget, false},
    {"MCBBrowsertextitem", ElementKind::Widget, false},
    {"MCBDispatcher", ElementKind::Widget, false},
    {"MCBFileBrowser", ElementKind::Widget, false},
    {"MCBItemseparator", ElementKind::Widget, false},
    {"MCBToolbarPresetBrowser", ElementKind::Widget, false},
    {"aboutpanel", ElementKind::Widget, false},
    {"activefilterscomponent", ElementKind::Widget, false},
    {"adsrenvelope", ElementKind::Widget, false},
    {"autoscroll-label", ElementKind::Widget, false},
    {"basiccurveeditor", ElementKind::Widget, false},
    {"blurable-component", ElementKind::Widget, false},
    {"browsablevelocityeditor", ElementKind::Widget, false},
    {"browser_toolbar_preset", ElementKind::Widget, false},
    {"browsercombobox", ElementKind::Widget, false},
    {"button", ElementKind::Widget, false},
    {"buttoncontrolled", ElementKind::Widget, false},
    {"cableinput", ElementKind::Widget, false},
    {"cablemanager", ElementKind::Widget, false},
    {"cableoutput", ElementKind::Widget, false},
    {"circular-bands-view", ElementKind::Widget, false},
    {"circularbutton", ElementKind::Widget, false},
    {"circularstatusbar", ElementKind::Widget, false},
    {"codebox", ElementKind::Widget, false},
    {"colorpicker", ElementKind::Widget, false},
    {"combobox", ElementKind::Widget, false},
    {"combobox-custom", ElementKind::Widget, false},
    {"combobox-popup", ElementKind::Widget, false},
    {"confirmationbutton", ElementKind::Widget, false},
    {"copyblockcomp", ElementKind::Widget, false},
    {"copyicon", ElementKind::Widget, false},
    {"cpumeter", ElementKind::Widget, false},
    {"creative-sampler-visualizer", ElementKind::Widget, false},
    {"cursor", ElementKind::Widget, false},
    {"curve-editor", ElementKind::Widget, false},
    {"curve-small-view", ElementKind::Widget, false},
    {"custom-shaped-component", ElementKind::Widget, false},
    {"data_message_textbox", ElementKind::Widget, false},
    {"destination-editor-with-matrix", ElementKind::Widget, false},
    {"destination-editor-with-slots", ElementKind::Widget, false},
    {"dialog", ElementKind::Widget, false},
    {"discretesampleviewer", ElementKind::Widget, false},
    {"dispersion_panel", ElementKind::Widget, false},
    {"distortion-screen", ElementKind::Widget, false},
    {"double_fader", ElementKind::Widget, true},
    {"double_knob", ElementKind::Widget, true},
    {"draggable_modulation_container", ElementKind::Widget, false},
    {"draggable_slot", ElementKind::Widget, false},
    {"draggable_slot_container", ElementKind::Widget, false},
    {"dropcomponentmousegroup", ElementKind::DropMouseGroup, false},
    {"droppresetcomponent", ElementKind::Widget, false},
    {"dynalist", ElementKind::Widget, false},
    {"editablebutton", ElementKind::Widget, false},
    {"editablesmartfilledcomponent", ElementKind::Widget, false},
    {"effect-pedals", ElementKind::Widget, false},
    {"eight-positions-keyboard", ElementKind::Widget, false},
    {"env-follower-visualizer", ElementKind::Widget, false},
    {"envelopeeditor", ElementKind::Widget, true},
    {"envelopemixer", ElementKind::Widget, false},
    {"eq_spectrum", ElementKind::Widget, false},
    {"fader", ElementKind::Widget, true},
    {"feedbacktracer", ElementKind::Widget, false},
    {"file_navigator", ElementKind::Widget, false},
    {"filedroptarget", ElementKind::Widget, false},
    {"filterscreen_cluster", ElementKind::Widget, false},
    {"filterscreen_comb", ElementKind::Widget, false},
    {"filterscreen_formant", ElementKind::Widget, false},
    {"filterscreen_lofi", ElementKind::Widget, false},
    {"filterscreen_multimode", ElementKind::Widget, false},
    {"filterscreen_phaser", ElementKind::Widget, false},
    {"filterscreen_quade", ElementKind::Widget, false},
    {"filterscreen_rage", ElementKind::Widget, false},
    {"filterscreen_reverb", ElementKind::Widget, false},
    {"filterscreen_ripple", ElementKind::Widget, false},
    {"filterscreen_surgeon", ElementKind::Widget, false},
    {"filterscreen_tovil", ElementKind::Widget, false},
    {"flex-horizontal", ElementKind::Widget, false},
    {"flex-vertical", ElementKind::Widget, false},
    {"freepianoroll", ElementKind::Widget, false},
    {"freepianoroll-rangedisplay", ElementKind::Widget, false},
    {"freevelocityroll", ElementKind::Widget, false},
    {"glanimatedimage", ElementKind::Widget, false},
    {"glower", ElementKind::Widget, false},
    {"graduation", ElementKind::Widget, false},
    {"grainshapescreen", ElementKind::Widget, false},
    {"highlight_overlay", ElementKind::Widget, false},
    {"highlightcontainer", ElementKind::Widget, false},
    {"highlightmenu", ElementKind::Widget, false},
    {"histogram", ElementKind::Widget, false},
    {"hoverable_knob", ElementKind::Widget, true},
    {"ibutton", ElementKind::Widget, false},
    {"icon-button", ElementKind::Widget, false},
    {"icon-buttoncontrolled", ElementKind::Widget, false},
    {"imagevumeter", ElementKind::Widget, false},
    {"joystick", ElementKind::Widget, false},
    {"joystick-path", ElementKind::Widget, false},
    {"keyboard", ElementKind::Widget, false},
    {"keyboardselector", ElementKind::Widget, false},
    {"knob", ElementKind::Widget, true},
    {"label", ElementKind::Plain, false},
    {"led", ElementKind::Widget, false},
    {"lfoscreen", ElementKind::Widget, false},
    {"liveclock", ElementKind::Widget, false},
    {"liveplaylistcomponent", ElementKind::Widget, false},
    {"liveplaylistpanel", ElementKind::Widget, false},
    {"localpresetcombobrowser", ElementKind::Widget, false},
    {"localpresetcombobrowser_controlled", ElementKind::Widget, false},
    {"logger_output", ElementKind::Widget, false},
    {"loopablemultisegment", ElementKind::Widget, false},
    {"matrixhighlight", ElementKind::Widget, false},
    {"matrixline", ElementKind::Widget, false},
    {"message-popup", ElementKind::Widget, false},
    {"midiassignmentresultlist", ElementKind::Widget, false},
    {"midiassignmentresultlistheader", ElementKind::Widget, false},
    {"mini_file_browser", ElementKind::Widget, true},
    {"modbutton", ElementKind::Widget, false},
    {"modulation-curve", ElementKind::Widget, true},
    {"modulation-drag-target", ElementKind::Widget, false},
    {"modulation-popup", ElementKind::Widget, false},
    {"modulation_drag_dest", ElementKind::Widget, false},
    {"modulation_drag_source", ElementKind::Widget, false},
    {"modulation_drag_source_display", ElementKind::Widget, false},
    {"modulemanager", ElementKind::Widget, false},
    {"msegpresetbrowser", ElementKind::Widget, false},
    {"multibandeq", ElementKind::Widget, true},
    {"multisegment", ElementKind::Widget, false},
    {"newplaylistbutton", ElementKind::Widget, false},
    {"newsamplebanklist", ElementKind::Widget, false},
    {"newsamplebrowser", ElementKind::Widget, false},
    {"newsamplelist", ElementKind::Widget, false},
    {"notecurveeditor", ElementKind::Widget, false},
    {"okcanceldialog", ElementKind::Widget, false},
    {"opengl-smartcomponent", ElementKind::Widget, false},
    {"opengl_knob", ElementKind::Widget, true},
    {"opengl_oscilloscope", ElementKind::Widget, false},
    {"oscilloscope", ElementKind::Widget, false},
    {"pack-info-viewer", ElementKind::Widget, false},
    {"param-eq", ElementKind::Widget, false},
    {"param-label", ElementKind::Widget, false},
    {"paramdata-functioneditor", ElementKind::Widget, false},
    {"paramtext", ElementKind::Widget, false},
    {"partialselector", ElementKind::Widget, false},
    {"pelto-wavedrawer", ElementKind::Widget, false},
    {"pianoroll", ElementKind::Widget, false},
    {"pianoruler", ElementKind::Widget, false},
    {"playlistcomponent", ElementKind::Widget, false},
    {"playlistsmenu", ElementKind::Widget, false},
    {"poly_visualizer", ElementKind::Widget, false},
    {"preset-save-popup", ElementKind::Widget, false},
    {"preset-viewer", ElementKind::SlotZeroOnly, false},
    {"presetbrowser", ElementKind::SlotZeroOnly, false},
    {"presetbrowserresultlist", ElementKind::Widget, false},
    {"presetbrowserresultlistheader", ElementKind::Widget, false},
    {"presetloader", ElementKind::Widget, false},
    {"presetmultiloader", ElementKind::Widget, false},
    {"progressbar", ElementKind::Widget, false},
    {"progressbar-popup", ElementKind::Widget, false},
    {"purchasablepacksfilter", ElementKind::Widget, false},
    {"rangeselector", ElementKind::Widget, false},
    {"regen-drawing_loopablemultisegment", ElementKind::Widget, false},
    {"regen-drawing_multisegment", ElementKind::Widget, false},
    {"remanence-oscilloscope", ElementKind::Widget, false},
    {"resizablecornercomponent", ElementKind::Widget, false},
    {"reverb-screen", ElementKind::Widget, false},
    {"rhythmic-pattern-editor", ElementKind::Widget, false},
    {"ribbon", ElementKind::Widget, false},
    {"sample-missing-popup", ElementKind::Widget, false},
    {"samplebanklist", ElementKind::Widget, false},
    {"samplebrowser", ElementKind::Widget, false},
    {"samplefolderexplorer", ElementKind::Widget, false},
    {"samplelist", ElementKind::Widget, false},
    {"sampleloader", ElementKind::Widget, false},
    {"samplemarker", ElementKind::Widget, false},
    {"sampleviewer", ElementKind::Widget, false},
    {"samplewaveformviewer", ElementKind::Widget, false},
    {"scalecornercomponent", ElementKind::Widget, false},
    {"scales", ElementKind::Widget, false},
    {"sclist", ElementKind::Widget, false},
    {"search-result-dialog", ElementKind::Widget, false},
    {"shadower", ElementKind::Widget, false},
    {"simple_browser_toolbar_preset", ElementKind::Widget, false},
    {"simplefilledcomponent", ElementKind::Widget, false},
    {"smartcomponent", ElementKind::Plain, false},
    {"smartcomponentmousegroup", ElementKind::MouseGroup, false},
    {"smartcomponentover", ElementKind::Over, false},
    {"smartfilledbankimage", ElementKind::Widget, false},
    {"smartfilledbanklist", ElementKind::Widget, false},
    {"smartfilledcomponent", ElementKind::Widget, false},
    {"smartfilledicon", ElementKind::Widget, false},
    {"smartfilledtypes", ElementKind::Widget, false},
    {"smartfilledwithimage", ElementKind::Widget, false},
    {"smartsearchbar", ElementKind::Widget, false},
    {"smartsearchbarpresetbrowser", ElementKind::Widget, false},
    {"soft-keyboard", ElementKind::Widget, false},
    {"softvumeter", ElementKind::Widget, true},
    {"soundstore", ElementKind::Widget, false},
    {"source-editor-with-matrix", ElementKind::Widget, false},
    {"source-editor-with-slots", ElementKind::Widget, false},
    {"spectrum", ElementKind::Widget, false},
    {"spinner", ElementKind::Widget, false},
    {"stackable_cableinput", ElementKind::Widget, false},
    {"stackable_cableoutput", ElementKind::Widget, false},
    {"statusbar", ElementKind::Widget, false},
    {"step-sequencer", ElementKind::Widget, false},
    {"stomp-cable", ElementKind::Widget, false},
    {"stomps", ElementKind::Widget, false},
    {"storeresultlist", ElementKind::Widget, false},
    {"storeresultlistheader", ElementKind::Widget, false},
    {"streamfeedbacktracer", ElementKind::Widget, false},
    {"syncedtimeruler", ElementKind::Widget, false},
    {"tagslistcomponent", ElementKind::Widget, false},
    {"text-input-popup", ElementKind::Widget, false},
    {"text-layout", ElementKind::Widget, false},
    {"textbox", ElementKind::Widget, false},
    {"timeruler", ElementKind::Widget, false},
    {"toolbar_midiconfig", ElementKind::SlotZeroOnly, false},
    {"toplevel", ElementKind::Widget, false},
    {"trance-gate-sequencer-editor", ElementKind::Widget, false},
    {"trancegateshapescreen", ElementKind::Widget, false},
    {"tuto-list", ElementKind::Widget, true},
    {"tuto_focus_component", ElementKind::Widget, false},
    {"tuto_text_display", ElementKind::Widget, true},
    {"tuto_title", ElementKind::Plain, false},
    {"tuto_zones_selection", ElementKind::Widget, true},
    {"undosystemdisplay", ElementKind::Widget, false},
    {"undosystemdisplaylist", ElementKind::Widget, false},
    {"velocitycurveeditor", ElementKind::Widget, false},
    {"velocityroll", ElementKind::Widget, false},
    {"velocityviewer", ElementKind::Widget, false},
    {"vocalfilter", ElementKind::Widget, false},
    {"voicemodulator", ElementKind::Widget, false},
    {"vumeter", ElementKind::Widget, false},
    {"vumeterclip", ElementKind::Widget, false},
    {"vumeterpeak", ElementKind::Widget, false},
    {"waveformdisplay", ElementKind::Widget, false},
    {"webbrowser", ElementKind::Widget, false},
    {"window", ElementKind::Widget, false},
    {"windowresizerbutton", ElementKind::Widget, false},
    {"windowresizerbuttoncontrolled", ElementKind::Widget, false},
    {"xypad", ElementKind::Widget, false},
    {"xyparameterpin", ElementKind::Widget, false},
    {"zoomablecomponent", ElementKind::Widget, false},
    {"zoomableheader", ElementKind::Widget, false},
    {"zoomruler", ElementKind::Widget, false},
};

constexpr std::size_t kElementCount = sizeof(kElements) / sizeof(kElements[0]);
// Written out by hand, so a row added or dropped by accident stops the build. A deliberate change
// has to update the number and the message as well.
static_assert(kElementCount == 244, "the GUI vocabulary has 244 element names");

// The element table by name key, sorted by key for a binary search.
struct KeyedRule
{
    uint64_t key;
    // Points into kElements, whose storage lasts as long as the program, so a rule returned by
    // FindRule stays valid and is not to be freed.
    const ElementRule* rule;
};

// Builds the index on the first call and returns the same array from then on. A local static is
// initialised once even if several threads arrive together, and it is ready for callers that run
// during static initialisation.
const std::array<KeyedRule, kElementCount>& KeyedElements()
{
    static const std::array<KeyedRule, kElementCount> table = [] {
        std::array<KeyedRule, kElementCount> t{};
        for (std::size_t i = 0; i < kElementCount; ++i)
            t[i] = {ElementNameKey(kElements[i].name), &kElements[i]};
        // The binary search in FindRule needs ascending keys, and the name order of kElements does
        // not give them: "knob" comes before "led" by name, but its key 6385409711 is larger than
        // the 193498042 of "led".
        std::sort(t.begin(), t.end(), [](const KeyedRule& a, const KeyedRule& b) { return a.key < b.key; });
        return t;
    }();
    return table;
}

// Gives the rule of a name, or nullptr for a name outside the table. The match is decided on the
// 64-bit key, not on the text, so each row needs a key of its own: of two rows with equal keys
// only one could be returned.
const ElementRule* FindRule(std::string_view name)
{
    const uint64_t key = ElementNameKey(name);
    const auto& table = KeyedElements();
    // Finds the first entry whose key is not below the wanted one, in about eight comparisons for
    // 244 rows.
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const KeyedRule& r, uint64_t k) { return r.key < k; });
    // The entry found may hold a larger key, or there may be none, so both tests are needed. The
    // end test has to come first because the end iterator must not be dereferenced.
    return (it != table.end() && it->key == key) ? it->rule : nullptr;
}

// The element names of the slider creation hook (CreateSlider), in the
// slider factory's view order: not table names; their widget never builds
// the element's children.
constexpr std::string_view kSliderElementNames[] = {"slider",        "softbar",     "softknob",
                                                    "softimageknob", "slidingknob", "imageslider",
                                                    "textslider",    "imagetextslider", "curveslopeslider"};

// One log line per element name that a plain component stands in for.
void LogStandIn(const std::string& elementName)
{
    static std::set<std::string> logged;
    // insert reports true only for a name that was not in the set yet, so the test and the record
    // are one step. The set outlives the builders, so a rebuilt view or a second builder does not
    // repeat the line.
    if (logged.insert(elementName).second)
        CLog::Log("gui", kLogNotice, "[UIBuilder] '", elementName,
                  "' is not available yet: a plain component stands in for it");
}

}  // namespace

uint64_t ElementNameKey(std::string_view name)
{
    // Traced for "led": 5381 * 33 + 108 = 177681, then 177681 * 33 + 101 = 5863574, then 5863574 *
    // 33 + 100 = 193498042. An empty name would keep the start value as its key; both callers of
    // FindRule turn empty names away before asking.
    uint64_t key = 5381;
    // Going through signed char and int64_t extends the sign, so the keys are the same whether
    // plain char is signed or unsigned on the platform. A byte 0xE9 counts as -23 and, added
    // modulo 2^64, takes 23 off the key. Long names overflow by design, which is well defined for
    // an unsigned type.
    for (char c : name)
        key = key * 33u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    return key;
}

// Copies the table in its own order without sorting, so the byte order promised to callers rests
// on kElements being kept sorted. The slider names are not part of the result.
std::vector<std::string> ElementNames()
{
    std::vector<std::string> names;
    names.reserve(kElementCount);
    for (const ElementRule& r : kElements)
        names.emplace_back(r.name);
    return names;
}

// Answers from the table alone and does not ask the registry, so the result stays true after a
// library has registered a creator for the name. Slider names have no row and give false: "knob"
// is true, while "label" and "slider" are false.
bool IsStandInElement(const std::string& elementName)
{
    const ElementRule* rule = elementName.empty() ? nullptr : FindRule(elementName);
    return rule != nullptr && (rule->kind == ElementKind::Widget || rule->kind == ElementKind::SlotZeroOnly);
}

// Searches the slider names from the third entry on, so "slider" and "softbar" have to stay the
// first two. A view name put in front of them would be missed itself and would push "softbar" into
// the searched part.
bool IsSliderViewName(std::string_view elementName)
{
    // The first two element names are not view names of an element.
    const auto views = std::begin(kSliderElementNames) + 2;
    return std::find(views, std::end(kSliderElementNames), elementName) != std::end(kSliderElementNames);
}

bool IsSliderElementName(std::string_view elementName)
{
    // Adds back the two names that the view search skips, so the test covers the whole of
    // kSliderElementNames. They are spelled out here and in the array, and a change to one has to
    // be made in the other.
    return elementName == "slider" || elementName == "softbar" || IsSliderViewName(elementName);
}

// Makes the placeholder for a widget without a creator: it keeps the title and has none of the
// element's own behaviour. The new object goes to the caller as a raw pointer. Whether the child
// nodes are built is not decided here but by the flag in CreateComponent.
SmartComponent* UIBuilder::MakeStandInComponent(const std::string& elementName, const std::string& title)
{
    LogStandIn(elementName);
    return new SmartComponent(title);
}

// Lists the names that have no creator at the moment of the call. Unlike IsStandInElement it asks
// this builder's registry, so the list gets shorter as libraries register, and it is only
// meaningful once they have done so.
std::vector<std::string> UIBuilder::StandInElementNames() const
{
    std::vector<std::string> names;
    // The built-in kinds are left out because CreateComponent makes them without a creator,
    // registered or not.
    for (const ElementRule& r : kElements)
        if ((r.kind == ElementKind::Widget || r.kind == ElementKind::SlotZeroOnly) &&
            !mElementRegistry.Contains(r.name))
            names.emplace_back(r.name);
    for (std::string_view name : kSliderElementNames)
        if (!mElementRegistry.Contains(std::string(name)))
            names.emplace_back(name);
    // The slider names were appended after the table names, so without this sort "textslider"
    // could follow "zoomruler". No name is in both sources, so there are no duplicates to drop.
    std::sort(names.begin(), names.end());
    return names;
}

// Creates the component of one node. buildChildren comes in with the caller's wish, and the code
// here only ever clears it. A name with a rule returns from inside the switch, so neither the
// slider hook nor the custom hook can take over a table name.
SmartComponent* UIBuilder::CreateComponent(const XmlNode* node, const std::string& elementName,
                                           const std::string& title, bool& buildChildren)
{
    // An empty name gets no rule, is no slider name and skips the registry, so it ends in
    // CreateCustomComponent.
    const ElementRule* rule = elementName.empty() ? nullptr : FindRule(elementName);
    if (rule != nullptr) {
        if (rule->noChildren)
            buildChildren = false;
        // Instrument views hosted in a slot of two instruments keep their
        // older layouts.
        if (IsLegacySlotInstrument(mShared.mSlotIndex, mInstrumentName) && elementName == "preset-save-popup") {
            buildChildren = false;
            return new SmartComponent(title);
        }
        if (mShared.mSlotIndex != 0 && mInstrumentName == "Halvern V" && elementName == "browser_toolbar_preset")
            buildChildren = false;
        switch (rule->kind) {
        case ElementKind::Plain:
            return new SmartComponent(title);
        case ElementKind::Over:
            return new SmartComponentOver(title);
        case ElementKind::MouseGroup:
            return new SmartComponentMouseGroup(title);
        case ElementKind::DropMouseGroup:
            return new DropComponentMouseGroup(title);
        case ElementKind::SlotZeroOnly:
            // The slot decides before the registry is asked, so a registered creator is not used
            // outside slot 0. For "presetbrowser", slot 1 gives a plain component without children
            // and without a log line, while slot 0 falls through to the Widget case.
            if (mShared.mSlotIndex != 0) {
                buildChildren = false;
                return new SmartComponent(title);
            }
            [[fallthrough]];
        case ElementKind::Widget:
            // The creator's errors reach the builder, which fails the build.
            if (const ElementCreator* create = mElementRegistry.Find(elementName))
                return (*create)(ElementRequest{*this, node, elementName, title, buildChildren});
            return MakeStandInComponent(elementName, title);
        }
    }
    // From here on the name has no row in the table.
    SmartComponent* slider = nullptr;
    if (CreateSlider(slider, node, elementName, title)) {
        buildChildren = false;
        return slider;
    }
    // Names outside the table that a library or the product registered.
    if (!elementName.empty())
        if (const ElementCreator* create = mElementRegistry.Find(elementName))
            return (*create)(ElementRequest{*this, node, elementName, title, buildChildren});
    // The last resort. The registry was asked first, so a registered creator wins over the custom
    // hook for the same name.
    return CreateCustomComponent(node, elementName, title);
}

bool UIBuilder::CreateSlider(SmartComponent*& result, const XmlNode* node, const std::string& elementName,
                             const std::string& title)
{
    if (!IsSliderElementName(elementName))
        return false;
    // The slider library's creator; its errors reach the builder, which fails
    // the build.
    bool buildChildren = false;
    // The request needs a children flag, but this function has no way to hand one back, so a local
    // one is passed and CreateComponent clears its own.
    if (const ElementCreator* create = mElementRegistry.Find(elementName))
        result = (*create)(ElementRequest{*this, node, elementName, title, buildChildren});
    else
        result = MakeStandInComponent(elementName, title);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
