#include <algorithm>
#include <array>
#include <set>

#include "DeclarativeUI/BasicMidiAssignmentManager.h"
#include "DeclarativeUI/ComponentFactory.h"
#include "DeclarativeUI/MouseGroups.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/PresetBrowser.h"
#include "basictools/Log.h"
#include "widgets/buttons/Buttons.h"
#include "widgets/buttons/Scales.h"
#include "widgets/sliders/Sliders.h"

// The component factory: the element names of the shared widget library and
// their creation rules, then the two fall-backs.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

enum class ElementKind : uint8_t
{
    Plain,           // SmartComponent from the title
    Over,            // SmartComponentOver
    MouseGroup,      // SmartComponentMouseGroup
    DropMouseGroup,  // DropComponentMouseGroup
    SlotZeroOnly,    // the widget for slot 0; a plain childless component elsewhere
    StandIn,         // widget not available yet: a plain component stands in
    Button,          // the image button factory
    Scales,          // the scale editor
    PresetBrowser,   // the preset browser over the builder's preset manager (slot 0)
};

struct ElementRule
{
    const char* name;
    ElementKind kind;
    bool noChildren;  // the widget reads or makes its own children
};

// Sorted by name (byte order).
constexpr ElementRule kElements[] = {
    {"MCBBrowserlistcontainer", ElementKind::StandIn, false},
    {"MCBBrowsertextitem", ElementKind::StandIn, false},
    {"MCBDispatcher", ElementKind::StandIn, false},
    {"MCBFileBrowser", ElementKind::StandIn, false},
    {"MCBItemseparator", ElementKind::StandIn, false},
    {"MCBToolbarPresetBrowser", ElementKind::StandIn, false},
    {"aboutpanel", ElementKind::StandIn, false},
    {"activefilterscomponent", ElementKind::StandIn, false},
    {"adsrenvelope", ElementKind::StandIn, false},
    {"autoscroll-label", ElementKind::StandIn, false},
    {"basiccurveeditor", ElementKind::StandIn, false},
    {"blurable-component", ElementKind::StandIn, false},
    {"browsablevelocityeditor", ElementKind::StandIn, false},
    {"browser_toolbar_preset", ElementKind::StandIn, false},
    {"browsercombobox", ElementKind::StandIn, false},
    {"button", ElementKind::StandIn, false},
    {"buttoncontrolled", ElementKind::StandIn, false},
    {"cableinput", ElementKind::StandIn, false},
    {"cablemanager", ElementKind::StandIn, false},
    {"cableoutput", ElementKind::StandIn, false},
    {"circular-bands-view", ElementKind::StandIn, false},
    {"circularbutton", ElementKind::StandIn, false},
    {"circularstatusbar", ElementKind::StandIn, false},
    {"codebox", ElementKind::StandIn, false},
    {"colorpicker", ElementKind::StandIn, false},
    {"combobox", ElementKind::StandIn, false},
    {"combobox-custom", ElementKind::StandIn, false},
    {"combobox-popup", ElementKind::StandIn, false},
    {"confirmationbutton", ElementKind::StandIn, false},
    {"copyblockcomp", ElementKind::StandIn, false},
    {"copyicon", ElementKind::StandIn, false},
    {"cpumeter", ElementKind::StandIn, false},
    {"creative-sampler-visualizer", ElementKind::StandIn, false},
    {"cursor", ElementKind::StandIn, false},
    {"curve-editor", ElementKind::StandIn, false},
    {"curve-small-view", ElementKind::StandIn, false},
    {"custom-shaped-component", ElementKind::StandIn, false},
    {"data_message_textbox", ElementKind::StandIn, false},
    {"destination-editor-with-matrix", ElementKind::StandIn, false},
    {"destination-editor-with-slots", ElementKind::StandIn, false},
    {"dialog", ElementKind::StandIn, false},
    {"discretesampleviewer", ElementKind::StandIn, false},
    {"dispersion_panel", ElementKind::StandIn, false},
    {"distortion-screen", ElementKind::StandIn, false},
    {"double_fader", ElementKind::StandIn, true},
    {"double_knob", ElementKind::StandIn, true},
    {"draggable_modulation_container", ElementKind::StandIn, false},
    {"draggable_slot", ElementKind::StandIn, false},
    {"draggable_slot_container", ElementKind::StandIn, false},
    {"dropcomponentmousegroup", ElementKind::DropMouseGroup, false},
    {"droppresetcomponent", ElementKind::StandIn, false},
    {"dynalist", ElementKind::StandIn, false},
    {"editablebutton", ElementKind::StandIn, false},
    {"editablesmartfilledcomponent", ElementKind::StandIn, false},
    {"effect-pedals", ElementKind::StandIn, false},
    {"eight-positions-keyboard", ElementKind::StandIn, false},
    {"env-follower-visualizer", ElementKind::StandIn, false},
    {"envelopeeditor", ElementKind::StandIn, true},
    {"envelopemixer", ElementKind::StandIn, false},
    {"eq_spectrum", ElementKind::StandIn, false},
    {"fader", ElementKind::StandIn, true},
    {"feedbacktracer", ElementKind::StandIn, false},
    {"file_navigator", ElementKind::StandIn, false},
    {"filedroptarget", ElementKind::StandIn, false},
    {"filterscreen_cluster", ElementKind::StandIn, false},
    {"filterscreen_comb", ElementKind::StandIn, false},
    {"filterscreen_formant", ElementKind::StandIn, false},
    {"filterscreen_lofi", ElementKind::StandIn, false},
    {"filterscreen_multimode", ElementKind::StandIn, false},
    {"filterscreen_phaser", ElementKind::StandIn, false},
    {"filterscreen_quade", ElementKind::StandIn, false},
    {"filterscreen_rage", ElementKind::StandIn, false},
    {"filterscreen_reverb", ElementKind::StandIn, false},
    {"filterscreen_ripple", ElementKind::StandIn, false},
    {"filterscreen_surgeon", ElementKind::StandIn, false},
    {"filterscreen_tovil", ElementKind::StandIn, false},
    {"flex-horizontal", ElementKind::StandIn, false},
    {"flex-vertical", ElementKind::StandIn, false},
    {"freepianoroll", ElementKind::StandIn, false},
    {"freepianoroll-rangedisplay", ElementKind::StandIn, false},
    {"freevelocityroll", ElementKind::StandIn, false},
    {"glanimatedimage", ElementKind::StandIn, false},
    {"glower", ElementKind::StandIn, false},
    {"graduation", ElementKind::StandIn, false},
    {"grainshapescreen", ElementKind::StandIn, false},
    {"highlight_overlay", ElementKind::StandIn, false},
    {"highlightcontainer", ElementKind::StandIn, false},
    {"highlightmenu", ElementKind::StandIn, false},
    {"histogram", ElementKind::StandIn, false},
    {"hoverable_knob", ElementKind::StandIn, true},
    {"ibutton", ElementKind::Button, false},
    {"icon-button", ElementKind::StandIn, false},
    {"icon-buttoncontrolled", ElementKind::StandIn, false},
    {"imagevumeter", ElementKind::StandIn, false},
    {"joystick", ElementKind::StandIn, false},
    {"joystick-path", ElementKind::StandIn, false},
    {"keyboard", ElementKind::StandIn, false},
    {"keyboardselector", ElementKind::StandIn, false},
    {"knob", ElementKind::StandIn, true},
    {"label", ElementKind::Plain, false},
    {"led", ElementKind::StandIn, false},
    {"lfoscreen", ElementKind::StandIn, false},
    {"liveclock", ElementKind::StandIn, false},
    {"liveplaylistcomponent", ElementKind::StandIn, false},
    {"liveplaylistpanel", ElementKind::StandIn, false},
    {"localpresetcombobrowser", ElementKind::StandIn, false},
    {"localpresetcombobrowser_controlled", ElementKind::StandIn, false},
    {"logger_output", ElementKind::StandIn, false},
    {"loopablemultisegment", ElementKind::StandIn, false},
    {"matrixhighlight", ElementKind::StandIn, false},
    {"matrixline", ElementKind::StandIn, false},
    {"message-popup", ElementKind::StandIn, false},
    {"midiassignmentresultlist", ElementKind::StandIn, false},
    {"midiassignmentresultlistheader", ElementKind::StandIn, false},
    {"mini_file_browser", ElementKind::StandIn, true},
    {"modbutton", ElementKind::StandIn, false},
    {"modulation-curve", ElementKind::StandIn, true},
    {"modulation-drag-target", ElementKind::StandIn, false},
    {"modulation-popup", ElementKind::StandIn, false},
    {"modulation_drag_dest", ElementKind::StandIn, false},
    {"modulation_drag_source", ElementKind::StandIn, false},
    {"modulation_drag_source_display", ElementKind::StandIn, false},
    {"modulemanager", ElementKind::StandIn, false},
    {"msegpresetbrowser", ElementKind::StandIn, false},
    {"multibandeq", ElementKind::StandIn, true},
    {"multisegment", ElementKind::StandIn, false},
    {"newplaylistbutton", ElementKind::StandIn, false},
    {"newsamplebanklist", ElementKind::StandIn, false},
    {"newsamplebrowser", ElementKind::StandIn, false},
    {"newsamplelist", ElementKind::StandIn, false},
    {"notecurveeditor", ElementKind::StandIn, false},
    {"okcanceldialog", ElementKind::StandIn, false},
    {"opengl-smartcomponent", ElementKind::StandIn, false},
    {"opengl_knob", ElementKind::StandIn, true},
    {"opengl_oscilloscope", ElementKind::StandIn, false},
    {"oscilloscope", ElementKind::StandIn, false},
    {"pack-info-viewer", ElementKind::StandIn, false},
    {"param-eq", ElementKind::StandIn, false},
    {"param-label", ElementKind::StandIn, false},
    {"paramdata-functioneditor", ElementKind::StandIn, false},
    {"paramtext", ElementKind::StandIn, false},
    {"partialselector", ElementKind::StandIn, false},
    {"pelto-wavedrawer", ElementKind::StandIn, false},
    {"pianoroll", ElementKind::StandIn, false},
    {"pianoruler", ElementKind::StandIn, false},
    {"playlistcomponent", ElementKind::StandIn, false},
    {"playlistsmenu", ElementKind::StandIn, false},
    {"poly_visualizer", ElementKind::StandIn, false},
    {"preset-save-popup", ElementKind::StandIn, false},
    {"preset-viewer", ElementKind::SlotZeroOnly, false},
    {"presetbrowser", ElementKind::PresetBrowser, false},
    {"presetbrowserresultlist", ElementKind::StandIn, false},
    {"presetbrowserresultlistheader", ElementKind::StandIn, false},
    {"presetloader", ElementKind::StandIn, false},
    {"presetmultiloader", ElementKind::StandIn, false},
    {"progressbar", ElementKind::StandIn, false},
    {"progressbar-popup", ElementKind::StandIn, false},
    {"purchasablepacksfilter", ElementKind::StandIn, false},
    {"rangeselector", ElementKind::StandIn, false},
    {"regen-drawing_loopablemultisegment", ElementKind::StandIn, false},
    {"regen-drawing_multisegment", ElementKind::StandIn, false},
    {"remanence-oscilloscope", ElementKind::StandIn, false},
    {"resizablecornercomponent", ElementKind::StandIn, false},
    {"reverb-screen", ElementKind::StandIn, false},
    {"rhythmic-pattern-editor", ElementKind::StandIn, false},
    {"ribbon", ElementKind::StandIn, false},
    {"sample-missing-popup", ElementKind::StandIn, false},
    {"samplebanklist", ElementKind::StandIn, false},
    {"samplebrowser", ElementKind::StandIn, false},
    {"samplefolderexplorer", ElementKind::StandIn, false},
    {"samplelist", ElementKind::StandIn, false},
    {"sampleloader", ElementKind::StandIn, false},
    {"samplemarker", ElementKind::StandIn, false},
    {"sampleviewer", ElementKind::StandIn, false},
    {"samplewaveformviewer", ElementKind::StandIn, false},
    {"scalecornercomponent", ElementKind::StandIn, false},
    {"scales", ElementKind::Scales, false},
    {"sclist", ElementKind::StandIn, false},
    {"search-result-dialog", ElementKind::StandIn, false},
    {"shadower", ElementKind::StandIn, false},
    {"simple_browser_toolbar_preset", ElementKind::StandIn, false},
    {"simplefilledcomponent", ElementKind::StandIn, false},
    {"smartcomponent", ElementKind::Plain, false},
    {"smartcomponentmousegroup", ElementKind::MouseGroup, false},
    {"smartcomponentover", ElementKind::Over, false},
    {"smartfilledbankimage", ElementKind::StandIn, false},
    {"smartfilledbanklist", ElementKind::StandIn, false},
    {"smartfilledcomponent", ElementKind::StandIn, false},
    {"smartfilledicon", ElementKind::StandIn, false},
    {"smartfilledtypes", ElementKind::StandIn, false},
    {"smartfilledwithimage", ElementKind::StandIn, false},
    {"smartsearchbar", ElementKind::StandIn, false},
    {"smartsearchbarpresetbrowser", ElementKind::StandIn, false},
    {"soft-keyboard", ElementKind::StandIn, false},
    {"softvumeter", ElementKind::StandIn, true},
    {"soundstore", ElementKind::StandIn, false},
    {"source-editor-with-matrix", ElementKind::StandIn, false},
    {"source-editor-with-slots", ElementKind::StandIn, false},
    {"spectrum", ElementKind::StandIn, false},
    {"spinner", ElementKind::StandIn, false},
    {"stackable_cableinput", ElementKind::StandIn, false},
    {"stackable_cableoutput", ElementKind::StandIn, false},
    {"statusbar", ElementKind::StandIn, false},
    {"step-sequencer", ElementKind::StandIn, false},
    {"stomp-cable", ElementKind::StandIn, false},
    {"stomps", ElementKind::StandIn, false},
    {"storeresultlist", ElementKind::StandIn, false},
    {"storeresultlistheader", ElementKind::StandIn, false},
    {"streamfeedbacktracer", ElementKind::StandIn, false},
    {"syncedtimeruler", ElementKind::StandIn, false},
    {"tagslistcomponent", ElementKind::StandIn, false},
    {"text-input-popup", ElementKind::StandIn, false},
    {"text-layout", ElementKind::StandIn, false},
    {"textbox", ElementKind::StandIn, false},
    {"timeruler", ElementKind::StandIn, false},
    {"toolbar_midiconfig", ElementKind::SlotZeroOnly, false},
    {"toplevel", ElementKind::StandIn, false},
    {"trance-gate-sequencer-editor", ElementKind::StandIn, false},
    {"trancegateshapescreen", ElementKind::StandIn, false},
    {"tuto-list", ElementKind::StandIn, true},
    {"tuto_focus_component", ElementKind::StandIn, false},
    {"tuto_text_display", ElementKind::StandIn, true},
    {"tuto_title", ElementKind::Plain, false},
    {"tuto_zones_selection", ElementKind::StandIn, true},
    {"undosystemdisplay", ElementKind::StandIn, false},
    {"undosystemdisplaylist", ElementKind::StandIn, false},
    {"velocitycurveeditor", ElementKind::StandIn, false},
    {"velocityroll", ElementKind::StandIn, false},
    {"velocityviewer", ElementKind::StandIn, false},
    {"vocalfilter", ElementKind::StandIn, false},
    {"voicemodulator", ElementKind::StandIn, false},
    {"vumeter", ElementKind::StandIn, false},
    {"vumeterclip", ElementKind::StandIn, false},
    {"vumeterpeak", ElementKind::StandIn, false},
    {"waveformdisplay", ElementKind::StandIn, false},
    {"webbrowser", ElementKind::StandIn, false},
    {"window", ElementKind::StandIn, false},
    {"windowresizerbutton", ElementKind::StandIn, false},
    {"windowresizerbuttoncontrolled", ElementKind::StandIn, false},
    {"xypad", ElementKind::StandIn, false},
    {"xyparameterpin", ElementKind::StandIn, false},
    {"zoomablecomponent", ElementKind::StandIn, false},
    {"zoomableheader", ElementKind::StandIn, false},
    {"zoomruler", ElementKind::StandIn, false},
};

constexpr std::size_t kElementCount = sizeof(kElements) / sizeof(kElements[0]);
static_assert(kElementCount == 244, "the GUI vocabulary has 244 element names");

// The element table by name key, sorted by key for a binary search.
struct KeyedRule
{
    uint64_t key;
    const ElementRule* rule;
};

const std::array<KeyedRule, kElementCount>& KeyedElements()
{
    static const std::array<KeyedRule, kElementCount> table = [] {
        std::array<KeyedRule, kElementCount> t{};
        for (std::size_t i = 0; i < kElementCount; ++i)
            t[i] = {ElementNameKey(kElements[i].name), &kElements[i]};
        std::sort(t.begin(), t.end(), [](const KeyedRule& a, const KeyedRule& b) { return a.key < b.key; });
        return t;
    }();
    return table;
}

const ElementRule* FindRule(std::string_view name)
{
    const uint64_t key = ElementNameKey(name);
    const auto& table = KeyedElements();
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const KeyedRule& r, uint64_t k) { return r.key < k; });
    return (it != table.end() && it->key == key) ? it->rule : nullptr;
}

// One log line per element name that a plain component stands in for.
void LogStandIn(const std::string& elementName)
{
    static std::set<std::string> logged;
    if (logged.insert(elementName).second)
        CLog::Log("gui", kLogNotice, "[UIBuilder] '", elementName,
                  "' is not available yet: a plain component stands in for it");
}

}  // namespace

uint64_t ElementNameKey(std::string_view name)
{
    uint64_t key = 5381;
    for (char c : name)
        key = key * 33u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    return key;
}

std::vector<std::string> ElementNames()
{
    std::vector<std::string> names;
    names.reserve(kElementCount);
    for (const ElementRule& r : kElements)
        names.emplace_back(r.name);
    return names;
}

bool IsStandInElement(const std::string& elementName)
{
    const ElementRule* rule = elementName.empty() ? nullptr : FindRule(elementName);
    return rule != nullptr && (rule->kind == ElementKind::StandIn || rule->kind == ElementKind::SlotZeroOnly);
}

SmartComponent* UIBuilder::CreateComponent(const XmlNode* node, const std::string& elementName,
                                           const std::string& title, bool& buildChildren)
{
    const ElementRule* rule = elementName.empty() ? nullptr : FindRule(elementName);
    if (rule != nullptr) {
        if (rule->noChildren)
            buildChildren = false;
        // Instrument views hosted in a slot of two instruments keep their
        // older layouts.
        if (mShared.mSlotIndex != 0 && mInstrumentName == "Mirelda V" && elementName == "preset-save-popup") {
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
            if (mShared.mSlotIndex != 0) {
                buildChildren = false;
                return new SmartComponent(title);
            }
            LogStandIn(elementName);
            return new SmartComponent(title);
        case ElementKind::StandIn:
            LogStandIn(elementName);
            return new SmartComponent(title);
        case ElementKind::PresetBrowser:
            if (mShared.mSlotIndex != 0) {
                buildChildren = false;
                return new SmartComponent(title);
            }
            // A builder without a preset manager (no instance behind it) has
            // no library to show.
            if (mShared.mPresetManager == nullptr) {
                LogStandIn(elementName);
                return new SmartComponent(title);
            }
            return new PresetBrowser(title, *mShared.mPresetManager);
        case ElementKind::Button:
            // The button factory's errors reach the builder, which fails the build.
            return CreateButtonFromXML(node, title, mMidiAssignmentManager, mShared);
        case ElementKind::Scales:
            return CreateScalesFromXML(title, node, mShared);
        }
    }
    SmartComponent* slider = nullptr;
    if (CreateSlider(slider, node, elementName, title)) {
        buildChildren = false;
        return slider;
    }
    return CreateCustomComponent(node, elementName, title);
}

bool UIBuilder::CreateSlider(SmartComponent*& result, const XmlNode* node, const std::string& elementName,
                             const std::string& title)
{
    static const std::set<std::string> kSliderNames = {"slider",     "softbar",         "softknob",
                                                       "softimageknob", "slidingknob", "imageslider",
                                                       "textslider", "imagetextslider", "curveslopeslider"};
    if (kSliderNames.count(elementName) == 0)
        return false;
    // The slider factory's errors reach the builder, which fails the build.
    result = CreateSliderFromXML(node, title, mMidiAssignmentManager, mShared, elementName);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
