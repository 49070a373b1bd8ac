// The builder's registries: every registered element name gets its widget,
// a name nobody registered a plain component with one log line, and the list
// of the element names that still stand in; the preset loaders built over
// the builder's preset manager.
#include <algorithm>
#include <functional>
#include <iostream>
#include <set>
#include <typeinfo>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetLoaderComponent.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/Preset/PresetMultiLoaderComponent.h"
#include "jucekorvanelib/widgets/debug/LoggerOutputView.h"
#include "../../Preset/tests/RecordingSavePopup.h"

namespace BuilderTest {
namespace {

using RegistryTest = BuilderFixture;

const char* const kSliderNames[] = {"slider",      "softbar",    "softknob",        "softimageknob",   "slidingknob",
                                    "imageslider", "textslider", "imagetextslider", "curveslopeslider"};

std::string StandInLine(const std::string& name)
{
    return "'" + name + "' is not available yet: a plain component stands in for it";
}

// A white picture of four frames, written into the test's folder; its full
// path.
std::string WriteStrip(const TempFolder& folder)
{
    juce::Image image(juce::Image::ARGB, 8, 32, true);
    image.clear(image.getBounds(), juce::Colours::white);
    const juce::File file(folder.Path("strip_4.png"));
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file.getFullPathName().toStdString();
}

// The title of the element of a registered name: "r_<name>", but a popup's
// title holds its kind name, and the missing-sample popup's is fixed.
std::string TitleOf(const std::string& name)
{
    if (name == "message-popup")
        return "r_message-popup MessagePopup";
    if (name == "highlight_overlay")
        return "Highlight Overlay";
    // The search field finds its suggestions under this name.
    if (name == "search-result-dialog")
        return "SearchResultDialog";
    if (name == "progressbar-popup")
        return "r_progressbar-popup ProgressBarPopup";
    if (name == "text-input-popup")
        // The editor's text input popup, which the file browser requires.
        return "TextInputPopup";
    if (name == "combobox-popup")
        return "r_combobox-popup BrowserComboboxMessagePopup";
    if (name == "sample-missing-popup")
        return "SampleMissingPopup";
    return "r_" + name;
}

// The nine parameters of a float-parameter sequencer of one step of one
// note, all on "Cut".
std::string NineSequencerParams()
{
    std::string xml;
    for (const char* role : {"IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep", "Pitch_S0_I0",
                             "Length_S0_I0", "Velocity_S0_I0", "StepState_S0", "TrackLength", "OnOff"})
        xml += std::string("<multiple_params param=\"Cut\" title=\"") + role + "\"/>";
    return xml;
}

// An element of a registered name, titled as TitleOf says, with what its
// widget needs; a widget needs a parameter unless its row says otherwise.
std::string ElementOf(const std::string& name, const std::string& strip)
{
    const std::string title = TitleOf(name);
    const std::string open = "<" + name + " title=\"" + title + "\" x=\"0\" y=\"0\" w=\"40\" h=\"40\"";
    auto child = [](const std::string& element, const std::string& childTitle) {
        return "<" + element + " title=\"" + childTitle + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>";
    };
    if (name == "message-popup" || name == "progressbar-popup" || name == "text-input-popup" ||
        name == "combobox-popup") {
        // The title and the message of every message popup, and its entry.
        std::string xml = open + ">" + child("smartcomponent", title + " Title") +
                          child("smartcomponent", title + " Message");
        if (name == "progressbar-popup")
            xml += child("progressbar", title + " ProgressBar");
        if (name == "text-input-popup")
            xml += child("textbox", "TextInputPopup Text Entry");
        if (name == "combobox-popup")
            xml += "<browsercombobox title=\"BrowserComboboxMessagePopup Save Pack Selector\" x=\"0\" y=\"0\" "
                   "w=\"10\" h=\"10\" item-type=\"Packs\"/>";
        return xml + "</" + name + ">";
    }
    if (name == "preset-save-popup") {
        // The save popup's required fields and buttons.
        std::string xml = open + ">" + child("smartcomponent", title + " Toolbar_Save Title");
        for (const char* box : {" Save Preset Name Editor", " Save Author Name Editor", " Save Comment Name Editor"})
            xml += child("textbox", title + box);
        for (const char* selector : {" Save Pack Selector", " Save Type Selector"})
            xml += "<browsercombobox title=\"" + title + selector + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" "
                   "item-type=\"Types\"/>";
        for (const char* button : {" Save Buttons Cancel", " Save Buttons Ok"})
            xml += child("ibutton", title + button);
        return xml + "</preset-save-popup>";
    }
    if (name == "browser_toolbar_preset" || name == "simple_browser_toolbar_preset") {
        // The toolbar's mandatory buttons.
        std::string xml = open + ">";
        for (const char* button : {"Toolbar_Preset_Preset", "Toolbar_Settings_Button", "Toolbar_Preset_Previous",
                                   "Toolbar_Preset_Next", "Toolbar_Preset_Favorite"})
            xml += child("button", button);
        return xml + "</" + name + ">";
    }
    if (name == "sample-missing-popup")
        return open + ">" + child("smartcomponent", "SampleMissingPopup Top") +
               child("smartcomponent", "SampleMissingPopup Bottom") +
               child("ibutton", "SampleMissingPopup Ok Button") + "</sample-missing-popup>";
    if (name == "browsercombobox")
        return open + " item-type=\"Packs\"/>";
    // The playlist views scroll in viewports: the editor in its own, the
    // stage view's lists in those of their fixed names; the stage view's
    // song list also needs its preset list and its playlists button.
    const auto inViewport = [&](const std::string& viewport) {
        return "<zoomablecomponent title=\"" + viewport + "\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" attached_comp=\"" +
               title + "\" zooming=\"0\">" + open + "/></zoomablecomponent>";
    };
    if (name == "playlistcomponent")
        return inViewport(title + " Zoomable");
    if (name == "liveplaylistcomponent")
        return inViewport("Playlist Content Viewport");
    if (name == "liveplaylistpanel")
        return inViewport("Playlist Live Viewport") + child("liveplaylistcomponent", "Live Playlist Component") +
               child("button", "Stage Choose Playlist Menu Button");
    if (name == "presetbrowser" || name == "presetloader")
        return open + "/>";
    // The preset result list and its header need the list look; the header
    // its two toggle buttons.
    if (name == "presetbrowserresultlist" || name == "presetbrowserresultlistheader") {
        const std::string look =
            " title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" font=\"&lt;Sans-Serif&gt;\" "
            "fontsize-title=\"14\" fontsize=\"12\" scrollbar-width=\"6\" row-height=\"20\" "
            "bg-hover-color=\"0xFF303840\" bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" "
            "text-active-color=\"0xFFFFFFFF\" text-color-grey=\"0xFF9A9A9A\"";
        if (name == "presetbrowserresultlist")
            return open + look + "/>";
        return open + look + ">" + child("button", title + " Favorites Button") +
               child("button", title + " Featured Button") + "</presetbrowserresultlistheader>";
    }
    // The suggestions drop-down needs its eight rows (the search field finds
    // it by its fixed title).
    if (name == "search-result-dialog") {
        std::string zones;
        for (const char* n : {"Instrument", "Type", "Subtype", "Style", "Banks", "SoundStore", "Designer", "Artist"})
            zones += "<smartcomponent title=\"" + std::string(n) + " Filter Zone\" x=\"0\" y=\"0\" w=\"10\" "
                     "h=\"10\">" + child("smartcomponent", std::string(n) + " Filter Result") + "</smartcomponent>";
        return open + ">" + zones + "</search-result-dialog>";
    }
    if (name == "smartsearchbarpresetbrowser")
        return open + " editable=\"1\"/>";
    // The filled lists need their item height.
    if (name == "simplefilledcomponent" || name == "smartfilledcomponent" || name == "editablesmartfilledcomponent" ||
        name == "activefilterscomponent" || name == "smartfilledtypes" || name == "smartfilledwithimage" ||
        name == "smartfilledicon" || name == "smartfilledbanklist" || name == "smartfilledbankimage")
        return open + " item-h=\"20\"/>";
    if (name == "preset-viewer") {
        // The panel's fields, its characteristics and the three
        // characteristic sets it needs (the GUI has a "MessagePopup").
        auto list = [](const std::string& listTitle) {
            return "<smartfilledcomponent title=\"" + listTitle + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" item-h=\"20\"/>";
        };
        auto selector = [](const std::string& selectorTitle, const char* kind) {
            return "<browsercombobox title=\"" + selectorTitle + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" item-type=\"" +
                   kind + "\"/>";
        };
        std::string xml = open + ">" + list("preset_viewer_characteristics");
        for (const char* box : {"Preset Name Editor", "Preset Sound Designer Editor", "Preset Comments Editor"})
            xml += child("textbox", box);
        xml += selector("Preset Type Selector", "Types") + selector("Preset Pack Selector", "Packs");
        for (const char* set : {"Characteristics Set Styles", "Characteristics Set Genres",
                                "Characteristics Set Characteristics"})
            xml += list(set);
        return xml + "</preset-viewer>";
    }
    if (name == "window")
        return open + " window-title=\"Window\"/>";
    if (name == "toplevel" || name == "opengl-smartcomponent")
        return open + "/>";
    if (name == "dialog" || name == "okcanceldialog")
        return open + " window-title=\"Dialog\"/>";
    if (name == "confirmationbutton")
        // It asks through the editor's message popup.
        return "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">"
               "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"200\" h=\"20\"/>"
               "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"200\" h=\"40\"/>"
               "</message-popup>" +
               open + " param=\"Cut\"/>";
    if (name == "timeruler")
        return open + " max_time=\"10\" ruler_height=\"20\"/>";
    if (name == "MCBFileBrowser")
        // Save As asks for the name in the text input popup of the registered
        // "text-input-popup" element (titled "TextInputPopup" for it).
        return open + " root-folder=\"Nowhere\" extensions=\".wav\"/>";
    if (name == "syncedtimeruler")
        return open + " ruler_height=\"20\" length=\"16\" resolution=\"4\"/>";
    if (name == "circularstatusbar")
        return open + " radius=\"10\" thickness=\"2\"/>";
    if (name == "colorpicker")
        return open + " init-color=\"ff102030\"/>";
    if (name == "custom-shaped-component")
        return open + "><point x=\"0\" y=\"0\"/><point x=\"40\" y=\"0\"/><point x=\"0\" y=\"40\"/>"
                      "</custom-shaped-component>";
    if (name == "blurable-component" || name == "glanimatedimage" || name == "highlight_overlay" ||
        name == "poly_visualizer")
        return open + "/>";
    if (name == "highlightcontainer" || name == "highlightmenu") {
        // The three tips roles; the container wraps a child of its own, the
        // menu names a tips button that does not exist (no preview then).
        const std::string roles = "<multiple_params param=\"Cut\" title=\"highlight-on\"/>"
                                  "<multiple_params param=\"Cut\" title=\"highlight-edit\"/>"
                                  "<multiple_params param=\"Cut\" title=\"highlight-hover\"/>";
        if (name == "highlightmenu")
            return open + " button=\"r_hm_tips\">" + roles + "</highlightmenu>";
        return open + " comp=\"r_hc_child\" highlight-method=\"none\">" + roles +
               child("smartcomponent", "r_hc_child") + "</highlightcontainer>";
    }
    if (name == "presetmultiloader")
        return open + " nb-child=\"0\"/>";
    if (name == "textbox" || name == "data_message_textbox")
        return open + " param=\"Cut\" data-type=\"dec\"/>";
    if (name == "param-label")
        return open + " param=\"Cut\" min-val=\"0\" max-val=\"100\"/>";
    if (name.find("multisegment") != std::string::npos)
        // Two points without levels nor curves, both on "Cut".
        return open + " segment-color=\"ffffffff\" max-points=\"2\" without-level=\"1\" has-tension=\"0\">" +
               "<multiple_params param=\"Cut\"/><multiple_params param=\"Cut\"/></" + name + ">";
    if (name == "spinner")
        return open + " period=\"1\"/>";
    if (name == "shadower")
        return open + "><smartcomponent title=\"r_shadower_child\" x=\"2\" y=\"2\" w=\"30\" h=\"30\"/></shadower>";
    if (name == "glower")
        return open + " glow-thickness=\"4\" glow-color=\"ff00ff00\"><smartcomponent title=\"r_glower_child\" x=\"2\""
                      " y=\"2\" w=\"30\" h=\"30\"/></glower>";
    if (name == "imageslider" || name == "imagetextslider")
        return open + " param=\"Cut\" image=\"" + strip + "\"/>";
    if (name == "copyblockcomp")
        return open + " index=\"1\" nb-blocks=\"2\" block-name=\"Block\"/>";
    if (name == "undosystemdisplaylist")
        return open + " title-color=\"white\" header-color=\"black\" bar-color=\"grey\" font=\"&lt;Sans-Serif&gt;\""
                      " fontsize-title=\"12\" fontsize=\"12\" scrollbar-width=\"4\" row-height=\"10\""
                      " bg-hover-color=\"grey\" bg-active-color=\"blue\" text-hover-color=\"white\""
                      " text-active-color=\"white\" text-color-grey=\"grey\"/>";
    if (name == "midiassignmentresultlist" || name == "midiassignmentresultlistheader") {
        const std::string look = " title-color=\"white\" header-color=\"black\" bar-color=\"grey\""
                                 " font=\"&lt;Sans-Serif&gt;\" fontsize-title=\"12\" fontsize=\"12\""
                                 " scrollbar-width=\"4\" row-height=\"10\" bg-hover-color=\"grey\""
                                 " bg-active-color=\"blue\" text-hover-color=\"white\" text-active-color=\"white\""
                                 " text-color-grey=\"grey\"";
        if (name == "midiassignmentresultlistheader")
            return open + look + "/>";
        // The list's range sliders and the button that picks its learn target.
        return child("button", "Midi Assign From List") + open + look +
               " slider-margin=\"1\" slider-empty-color=\"grey\" slider-fill-color=\"blue\""
               " slider-border-color=\"black\" slider-border-thickness=\"1\" slider-text-color=\"white\""
               " slider-background-transparency=\"0\"/>";
    }
    if (name == "toolbar_midiconfig")
        // Its save dialog; it asks through the message popup of the
        // confirmation button's case.
        return "<smartcomponent title=\"MidiSavePopup\" x=\"0\" y=\"0\" w=\"40\" h=\"40\">" +
               child("textbox", "Save MidiConfig Name Editor") + "</smartcomponent>" + open + "/>";
    if (name == "flex-horizontal" || name == "flex-vertical" || name == "scalecornercomponent" ||
        name == "resizablecornercomponent")
        return open + "/>";
    if (name == "dynalist")
        return open + " template-comp=\"r_dynalist_row\" initial-nb-elem=\"1\"><smartcomponent title=\"r_dynalist_row\" x=\"0\" y=\"0\""
                      " w=\"10\" h=\"10\"/></dynalist>";
    if (name == "zoomablecomponent")
        return open + " attached_comp=\"r_zoomable_content\"><smartcomponent title=\"r_zoomable_content\" x=\"0\""
                      " y=\"0\" w=\"80\" h=\"80\" check-bounds=\"0\"/></zoomablecomponent>";
    if (name == "zoomableheader")
        // A header lives in a zoomable component.
        return "<zoomablecomponent title=\"r_zoomableheader_owner\" x=\"0\" y=\"0\" w=\"40\" h=\"40\""
               " attached_comp=\"r_zoomableheader_content\"><smartcomponent title=\"r_zoomableheader_content\""
               " x=\"0\" y=\"0\" w=\"80\" h=\"80\" check-bounds=\"0\"/>" +
               open + " fixed-edge=\"top\"/></zoomablecomponent>";
    // The legacy knobs on the four-frame picture; the fader slides it whole.
    if (name == "knob" || name == "double_knob")
        return open + " param=\"Cut\" image-nb=\"4\" image=\"" + strip + "\"/>";
    if (name == "fader" || name == "double_fader")
        return open + " param=\"Cut\" style=\"kVerticalFader\" image=\"" + strip + "\"/>";
    if (name == "opengl_knob")
        return open + " param=\"Cut\" image-nb=\"0\"/>";
    if (name == "hoverable_knob")
        return open + " param=\"Cut\" image-nb=\"4\" image=\"" + strip + "\" hover-image=\"" + strip + "\"/>";
    if (name == "joystick" || name == "ribbon")
        return open + " param=\"Cut\" image=\"" + strip + "\"/>";
    if (name == "xypad")
        // Its X and Y parameters and its pin.
        return open + "><multiple_params param=\"Cut\"/><multiple_params param=\"Cut\"/>" +
               child("smartcomponent", title + " Pin") + "</xypad>";
    if (name == "xyparameterpin" || name == "vocalfilter")
        return open + "><multiple_params param=\"Cut\"/><multiple_params param=\"Cut\"/></" + name + ">";
    if (name == "softimageknob")
        return open + " param=\"Cut\" center-image=\"" + strip + "\"/>";
    if (name == "modbutton")
        // Its value and its modulation amount, both on/off.
        return open + "><multiple_params param=\"Cut\"/><multiple_params param=\"Cut\"/></modbutton>";
    // The quick edit: one source, one destination, one slot per destination.
    if (name == "modulation-popup" || name == "modulation_drag_source_display" ||
        name == "draggable_modulation_container" || name == "modulation-drag-target")
        return open + "/>";
    if (name == "modulation_drag_source")
        return open + " source-index=\"0\"/>";
    if (name == "modulation_drag_dest")
        return open + " source-editor-name=\"r_source-editor-with-matrix\"/>";
    if (name == "source-editor-with-slots" || name == "destination-editor-with-slots")
        return open + " nb-src=\"1\" nb-dest=\"1\" src-colors=\"ffff0000\" dest-names=\"D0\">"
                      "<multiple_params param=\"Cut\" title=\"dest0-amount-first\"/>"
                      "<multiple_params param=\"Cut\" title=\"dest0-src-first\"/></" + name + ">";
    if (name == "source-editor-with-matrix" || name == "destination-editor-with-matrix")
        return open + " nb-src=\"1\" nb-dest=\"1\" src-colors=\"ffff0000\" dest-names=\"D0\">"
                      "<multiple_params param=\"Cut\" title=\"first-amount\"/></" + name + ">";
    if (name == "combobox-custom")
        // Its window, defined before it, opening below it.
        return "<window title=\"r_combobox-custom_window\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" window-title=\"W\"/>" +
               open + " param=\"Cut\" custom-comp=\"r_combobox-custom_window\" rf-alignment=\"BORI\"/>";
    auto repeated = [](int count, const std::string& extra) {
        std::string xml;
        for (int i = 0; i < count; ++i)
            xml += "<multiple_params param=\"Cut\"" + extra + "/>";
        return xml;
    };
    if (name == "adsrenvelope")
        return open + "><multiple_params param=\"Cut\" title=\"decay\"/></adsrenvelope>";
    if (name == "envelopeeditor" || name == "envelopemixer" || name == "modulation-curve") {
        // Their parameter lists are read at fixed positions.
        const int count = name == "envelopeeditor" ? 11 : name == "envelopemixer" ? 10 : 4;
        return open + ">" + repeated(count, "") + "</" + name + ">";
    }
    if (name == "param-eq")
        return open + ">" + repeated(18, "") + "</param-eq>";
    if (name == "reverb-screen")
        return open + ">" + repeated(2, "") + "</reverb-screen>";
    if (name == "multibandeq")
        // One peak band with its two required roles.
        return open + "><band type=\"Peak\"><multiple_params param=\"Cut\" title=\"Freq\"/>"
                      "<multiple_params param=\"Cut\" title=\"Gain\"/></band></multibandeq>";
    if (name == "joystick-path")
        // Two points: the X and Y blocks take Cut and ScaleData; the
        // feedback's next point has one step per point.
        return open + " nb-points=\"2\"><multiple_params param=\"Cut\" title=\"First Point X\"/>"
                      "<multiple_params param=\"Cut\" title=\"First Point Y\"/>"
                      "<multiple_params param=\"Cut\" title=\"Feedback Next Point\"/>"
                      "<multiple_params param=\"Cut\" title=\"Feedback Position In Segment\"/></joystick-path>";
    if (name == "keyboard" || name == "eight-positions-keyboard")
        // A key folder without keys.
        return open + " param=\"Cut\" img-path=\"" + strip.substr(0, strip.rfind('/')) +
               "\" midi-first=\"60\" nb-keys=\"0\"/>";
    if (name == "soft-keyboard")
        return open + " param=\"Cut\" nb-keys=\"1\" first-midi-note=\"60\">" +
               child("ibutton", title + " White Key Template") + child("ibutton", title + " Black Key Template") +
               "</soft-keyboard>";
    if (name == "rangeselector")
        return open + " param-id-start=\"Cut\" param-id-stop=\"Cut\">" + child("smartcomponent", title + "_Child") +
               "</rangeselector>";
    if (name == "keyboardselector")
        return open + " nb-keys=\"12\" white-inactive=\"grey\" white-active=\"white\" black-inactive=\"grey\""
                      " black-active=\"black\"/>";
    if (name == "scales") {
        // The scale editor's data parameter and its twelve note buttons.
        std::string xml = open + " param=\"ScaleData\">";
        for (const char* note : {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"})
            xml += std::string("<ibutton title=\"r_scales_") + note + "\" x=\"0\" y=\"0\" w=\"4\" h=\"4\"/>";
        return xml + "</scales>";
    }
    if (name == "velocityroll")
        // One step of one note, and its fader.
        return open + " steps-count=\"1\" max-steps-per-column=\"1\">" + NineSequencerParams() +
               "<slider title=\"r_velocityroll_Slider_S0_I0\" param=\"Cut\" x=\"0\" y=\"0\" w=\"10\" h=\"40\"/>"
               "</velocityroll>";
    if (name == "pianoruler")
        // The ruler drives a zoomable view.
        return "<zoomablecomponent title=\"r_pianoruler_view\" x=\"0\" y=\"0\" w=\"40\" h=\"40\""
               " attached_comp=\"r_pianoruler_content\"><smartcomponent title=\"r_pianoruler_content\" x=\"0\""
               " y=\"0\" w=\"40\" h=\"80\" check-bounds=\"0\"/></zoomablecomponent>" +
               open + " zoomable-comp=\"r_pianoruler_view\"/>";
    if (name == "velocityviewer")
        return open + "/>";
    if (name == "rhythmic-pattern-editor")
        // Its pattern record and its lengths, and two step buttons.
        return open + "><multiple_params param=\"Pattern\" title=\"pattern\"/><multiple_params param=\"Steps\""
                      " title=\"length\"/><button title=\"r_rpe_0\" x=\"0\" y=\"0\" w=\"4\" h=\"4\"/>"
                      "<button title=\"r_rpe_1\" x=\"4\" y=\"0\" w=\"4\" h=\"4\"/></rhythmic-pattern-editor>";
    if (name == "step-sequencer")
        // Two steps without ties or accents: the length, the playing step
        // and the two step sliders.
        return open + " max-step=\"2\" min-step=\"1\" link=\"0\" accent=\"0\"><multiple_params param=\"Cut\"/>"
                      "<multiple_params param=\"Cut\"/><slider title=\"r_ss_0\" param=\"Cut\" x=\"0\" y=\"0\""
                      " w=\"20\" h=\"40\"/><slider title=\"r_ss_1\" param=\"Cut\" x=\"20\" y=\"0\" w=\"20\""
                      " h=\"40\"/></step-sequencer>";
    // The analysers read the data parameter "Pattern" as their stream.
    if (name == "spectrum")
        return open + " param=\"Pattern\"/>";
    if (name == "eq_spectrum")
        return open + " nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\">"
                      "<multiple_params param=\"Pattern\" title=\"Spectrum Stream 1\"/>"
                      "<multiple_params param=\"Cut\" title=\"Low Pass Frequency\"/>"
                      "<multiple_params param=\"Cut\" title=\"High Pass Frequency\"/></eq_spectrum>";
    if (name == "filterscreen_lofi") {
        std::string xml = open + "><multiple_params param=\"Pattern\" title=\"audio-input\"/>"
                                 "<multiple_params param=\"Pattern\" title=\"audio-output\"/>";
        for (const char* control : {"freq", "freq-cont", "jitter", "pre-filter-on", "pre-filter-freq",
                                    "post-filter-on", "post-filter-freq"})
            xml += std::string("<multiple_params param=\"Cut\" title=\"") + control + "\"/>";
        return xml + "</filterscreen_lofi>";
    }
    if (name == "pianoroll") {
        // The float-parameter roll of one step of one note: nine parameters.
        return open + " param-type=\"float\" steps-count=\"1\" max-steps-per-column=\"1\">" + NineSequencerParams() +
               "</pianoroll>";
    }
    return open + " param=\"Cut\"/>";
}

TEST_F(RegistryTest, EveryRegisteredNameGetsItsWidgetAndAnUnregisteredNameAPlainComponent)
{
    builder->AddParam(4, "Cut", {"Off", "On"}, 0.0f);
    builder->AddParam(5, "ScaleData", std::vector<std::string>(4096, "x"), 0.0f);
    builder->AddParam(6, "Pattern", {}, 0.0f);
    builder->params[6].dataSize = 17;
    builder->AddParam(7, "Steps", {"1", "2"}, 0.0f);
    BasicPresetManager presets;
    presets.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &presets));
    builder->GetShared().mPresetManager = &presets;
    // The multi-preset loader needs the editor's save popup.
    RecordingSavePopup savePopup("PresetSavePopup");
    SShared::Register("PresetSavePopup", &savePopup);

    const std::vector<std::string> registered = builder->GetElementRegistry().Names();
    // The names the shared libraries make, as the product registers them.
    std::set<std::string> expected(std::begin(kSliderNames), std::end(kSliderNames));
    expected.insert({"ibutton", "scales", "presetbrowser", "presetloader", "presetmultiloader", "textbox",
                     "data_message_textbox", "codebox", "param-label", "spinner", "paramtext", "text-layout", "led",
                     "smartsearchbar", "smartsearchbarpresetbrowser", "search-result-dialog", "droppresetcomponent",
                     "tagslistcomponent", "playlistsmenu", "newplaylistbutton", "playlistcomponent",
                     "liveplaylistpanel", "liveplaylistcomponent", "editablebutton", "simplefilledcomponent", "smartfilledcomponent",
                     "editablesmartfilledcomponent", "activefilterscomponent", "smartfilledtypes",
                     "smartfilledwithimage", "smartfilledicon", "presetbrowserresultlist",
                     "presetbrowserresultlistheader", "sclist", "opengl-smartcomponent", "toplevel", "window",
                     "statusbar", "progressbar", "circularstatusbar", "logger_output", "shadower", "glower",
                     "combobox", "combobox-custom", "message-popup", "progressbar-popup",
                     "text-input-popup", "combobox-popup", "browsercombobox", "sample-missing-popup", "preset-save-popup",
                     "browser_toolbar_preset", "simple_browser_toolbar_preset",
                     "paramdata-functioneditor",
                     "adsrenvelope", "envelopeeditor", "envelopemixer", "joystick-path", "modulation-curve",
                     "keyboard", "soft-keyboard", "eight-positions-keyboard", "rangeselector", "keyboardselector",
                     "knob", "fader", "double_knob", "double_fader", "opengl_knob", "hoverable_knob", "xypad",
                     "xyparameterpin", "vocalfilter", "joystick", "ribbon", "param-eq", "multibandeq",
                     "graduation", "distortion-screen", "reverb-screen", "spectrum", "eq_spectrum",
                     "filterscreen_lofi", "modulation-popup",
                     "source-editor-with-slots", "destination-editor-with-slots", "source-editor-with-matrix",
                     "destination-editor-with-matrix", "modulation_drag_source", "modulation_drag_source_display",
                     "modulation_drag_dest", "draggable_modulation_container", "modulation-drag-target", "custom-shaped-component",
                     "blurable-component", "glanimatedimage", "colorpicker", "highlightcontainer",
                     "highlight_overlay", "highlightmenu", "poly_visualizer", "zoomruler", "timeruler",
                     "syncedtimeruler", "MCBDispatcher", "MCBBrowserlistcontainer", "MCBBrowsertextitem",
                     "MCBItemseparator", "MCBFileBrowser", "MCBToolbarPresetBrowser"});
    for (const std::string& name : expected)
        EXPECT_TRUE(std::count(registered.begin(), registered.end(), name) == 1) << name;

    const std::vector<std::string> standIns = builder->StandInElementNames();
    ASSERT_FALSE(standIns.empty());
    const std::string unregistered = standIns.front();
    const std::string strip = WriteStrip(*folder);
    // The live log view makes itself the logger's line output when it is
    // built: it comes last, so that every other element is built while this
    // test's capture hears the log, and the capture is put back after it.
    const std::string logView = "logger_output";
    ASSERT_EQ(std::count(registered.begin(), registered.end(), logView), 1);
    // The preset toolbars' buttons carry fixed names, unique in a GUI: the
    // simple toolbar is built in a GUI of its own, checked the same way.
    const std::string apart = "simple_browser_toolbar_preset";
    ASSERT_EQ(std::count(registered.begin(), registered.end(), apart), 1);
    std::string gui = "<rootnode><components>";
    for (const std::string& name : registered)
        if (name != logView && name != apart)
            gui += ElementOf(name, strip);
    gui += "<" + unregistered + " title=\"unregistered\" x=\"0\" y=\"0\" w=\"40\" h=\"40\"/>";
    gui += ElementOf(logView, strip);
    gui += "</components></rootnode>";

    LogCapture log;
    ASSERT_TRUE(Build(gui)) << Error();
    auto* view = dynamic_cast<LoggerOutputView*>(Comp("r_" + logView));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CLog::GetInstance().GetOutput(), static_cast<CLog::Output*>(view));
    CLog::GetInstance().SetOutput(&log);
    CLog::Log("gui", kLogInfo, "[RegistryTest] capture back");
    EXPECT_EQ(log.Count("[RegistryTest] capture back"), 1);
    for (const std::string& name : registered) {
        if (name == apart)
            continue;
        SCOPED_TRACE(name);
        SmartComponent* made = Comp(TitleOf(name));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(typeid(*made), typeid(SmartComponent));
        EXPECT_EQ(log.Count(StandInLine(name)), 0);
    }
    SmartComponent* standIn = Comp("unregistered");
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(typeid(*standIn), typeid(SmartComponent));
    // Logged once in the program: an earlier test may have made it already.
    EXPECT_LE(log.Count(StandInLine(unregistered)), 1);
    {
        SCOPED_TRACE(apart);
        NewBuilder();
        builder->GetShared().mPresetManager = &presets;
        CLog::GetInstance().SetOutput(&log);
        ASSERT_TRUE(Build("<rootnode><components>" + ElementOf(apart, strip) + "</components></rootnode>"))
            << Error();
        SmartComponent* made = Comp(TitleOf(apart));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(typeid(*made), typeid(SmartComponent));
        EXPECT_EQ(log.Count(StandInLine(apart)), 0);
    }
    builder.reset();
    SShared::Unregister("PresetSavePopup");
}

// A builder that nobody registered with: the names of the widget libraries
// are plain components, each logged once, and keep their rule for children.
TEST_F(RegistryTest, ANameNobodyRegisteredIsAPlainComponentLoggedOnce)
{
    UIBuilder bare(&macros, root.get(), 0);
    EXPECT_TRUE(bare.GetElementRegistry().Names().empty());
    EXPECT_TRUE(bare.GetActionRegistry().Names().empty());
    folder->Write("main_gui.xml", Placed(R"(<rootnode><components>
        <ibutton title="b1"><label title="in_button"/></ibutton><ibutton title="b2"/>
        <softknob title="k1"><label title="in_knob"/></softknob><softknob title="k2"/>
      </components></rootnode>)"));
    LogCapture log;
    ASSERT_TRUE(bare.BuildUI(mainPath, "", "", false, nullptr)) << bare.GetLastError();
    const auto& components = bare.GetShared().mComponents;
    for (const char* title : {"b1", "b2", "k1", "k2"}) {
        SCOPED_TRACE(title);
        ASSERT_EQ(components.count(title), 1u);
        const auto& component = *components.at(title);
        EXPECT_EQ(typeid(component), typeid(SmartComponent));
    }
    EXPECT_EQ(components.count("in_button"), 1u);
    EXPECT_EQ(components.count("in_knob"), 0u);  // a slider builds no children
    EXPECT_EQ(log.Count(StandInLine("ibutton")), 1);
    EXPECT_EQ(log.Count(StandInLine("softknob")), 1);
}

// The builder's slider hook takes "slider", "softbar" and the slider view
// names, byte for byte, and answers that it made nothing for every other name.
TEST_F(RegistryTest, TheSliderHookTakesTheSliderElementNames)
{
    struct HookBuilder : UIBuilder
    {
        using UIBuilder::UIBuilder;
        using UIBuilder::CreateSlider;
    };
    HookBuilder bare(&macros, root.get(), 0);
    for (const char* name : kSliderNames) {
        SmartComponent* made = nullptr;
        EXPECT_TRUE(bare.CreateSlider(made, nullptr, name, "s")) << name;
        EXPECT_NE(made, nullptr) << name;
        delete made;
    }
    for (const char* name : {"SoftKnob", "softBar", "knob", "", "sliders"}) {
        SmartComponent* made = nullptr;
        EXPECT_FALSE(bare.CreateSlider(made, nullptr, name, "s")) << name;
        EXPECT_EQ(made, nullptr) << name;
        EXPECT_EQ(IsSliderElementName(name), false) << name;
    }
}

// The element names that have no widget yet, for a builder registered as
// the product's: printed, so that each widget added shows its names leaving
// the list.
TEST_F(RegistryTest, TheElementNamesThatStillStandIn)
{
    const std::vector<std::string> names = builder->StandInElementNames();
    std::cout << "[ stand-ins ] " << names.size() << " element names have no widget yet:\n";
    for (const std::string& name : names)
        std::cout << "[ stand-ins ]   " << name << "\n";

    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    const ElementRegistry& registry = builder->GetElementRegistry();
    for (const std::string& name : names)
        EXPECT_FALSE(registry.Contains(name)) << name;

    // Without registrations every name the builder does not make itself
    // stands in: the table's widget names and the slider names. Registering
    // takes exactly the registered names out.
    UIBuilder bare(&macros, root.get(), 0);
    const std::vector<std::string> all = bare.StandInElementNames();
    std::size_t tableWidgets = 0;
    for (const std::string& name : ElementNames())
        tableWidgets += IsStandInElement(name) ? 1 : 0;
    EXPECT_EQ(all.size(), tableWidgets + std::size(kSliderNames));
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        const bool listed = std::binary_search(names.begin(), names.end(), name);
        EXPECT_NE(listed, registry.Contains(name));
    }
    for (const std::string& name : names)
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), name)) << name;
}

// The preset loaders over the builder's preset manager.
int32_t FindResult(const std::vector<PresetMenu::Entry>& entries, const std::string& text)
{
    for (const auto& e : entries) {
        if (e.kind == PresetMenu::Kind::Item && e.text == text)
            return e.resultId;
        if (const int32_t id = FindResult(e.subMenu, text); id != 0)
            return id;
    }
    return 0;
}

PresetDataId Preset(const std::string& name)
{
    PresetDataId id;
    id.mName = name;
    id.mPack = "Factory";
    id.mType = "Keys";
    id.mInstrumentId = 66;
    id.mIsFactory = true;
    return id;
}

TEST_F(RegistryTest, ThePresetLoaderShowsTheChosenPresetsName)
{
    BasicPresetManager presets;
    auto browser = std::make_unique<PresetBrowserController>("", &presets);
    for (const char* name : {"Bass", "Lead"})
        browser->AddOrUpdatePreset(Preset(name), std::string("/nonexistent/") + name, 1);
    presets.SetPresetBrowserController(std::move(browser));
    presets.GetCurrentPreset().mId = Preset("Init");
    NewBuilder();
    builder->GetShared().mPresetManager = &presets;
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <presetloader title="loader" w="120" h="20" display-preset-name="1"/>
      </components></rootnode>)"))
        << Error();
    auto* loader = dynamic_cast<PresetLoaderComponent*>(Comp("loader"));
    ASSERT_NE(loader, nullptr);
    std::string chosen = "Lead";
    loader->SetMenuRunner([&](const PresetMenu& menu, juce::Component*, std::function<void(int)> done) {
        done(FindResult(menu.entries, chosen));
    });
    loader->mouseDown(WidgetTest::MouseAt(*loader, 5, 5));
    EXPECT_EQ(loader->GetText(), "Lead");
    chosen = "Bass";
    loader->mouseDown(WidgetTest::MouseAt(*loader, 5, 5));
    EXPECT_EQ(loader->GetText(), "Bass");
    builder.reset();
}

TEST_F(RegistryTest, TheMultiLoaderIsBuiltWithItsSingles)
{
    BasicPresetManager presets;
    RecordingSavePopup save("PresetSavePopup");
    SShared::Register("PresetSavePopup", &save);
    NewBuilder();
    builder->GetShared().mPresetManager = &presets;
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <presetmultiloader title="multi" w="200" h="40" nb-child="1">
          <presetloader title="PresetMultiLoader_Preset_Single1" w="100" h="20"/>
        </presetmultiloader>
      </components></rootnode>)"))
        << Error();
    auto* multi = dynamic_cast<PresetMultiLoaderComponent*>(Comp("multi"));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetSingles().size(), 1u);
    builder.reset();

    NewBuilder();
    builder->GetShared().mPresetManager = &presets;
    EXPECT_FALSE(Build(R"(<rootnode><components><presetmultiloader title="multi" w="200" h="40"/></components>
      </rootnode>)"));
    EXPECT_NE(Error().find("Attribute (nb-child) required not defined"), std::string::npos) << Error();
    builder.reset();
    SShared::Unregister("PresetSavePopup");
}

}  // namespace
}  // namespace BuilderTest
