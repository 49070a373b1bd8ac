// The builder's registries: every registered element name gets its widget,
// a name nobody registered a plain component with one log line, and the list
// of the element names that still stand in.
#include <algorithm>
#include <iostream>
#include <set>
#include <typeinfo>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"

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

// An element of a registered name, titled "r_<name>", with what its widget
// needs; a widget needs a parameter unless its row says otherwise.
std::string ElementOf(const std::string& name, const std::string& strip)
{
    const std::string open = "<" + name + " title=\"r_" + name + "\" x=\"0\" y=\"0\" w=\"40\" h=\"40\"";
    if (name == "presetbrowser")
        return open + "/>";
    if (name == "imageslider" || name == "imagetextslider")
        return open + " param=\"Cut\" image=\"" + strip + "\"/>";
    if (name == "softimageknob")
        return open + " param=\"Cut\" center-image=\"" + strip + "\"/>";
    if (name == "modbutton")
        // Its value and its modulation amount, both on/off.
        return open + "><multiple_params param=\"Cut\"/><multiple_params param=\"Cut\"/></modbutton>";
    if (name == "scales") {
        // The scale editor's data parameter and its twelve note buttons.
        std::string xml = open + " param=\"ScaleData\">";
        for (const char* note : {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"})
            xml += std::string("<ibutton title=\"r_scales_") + note + "\" x=\"0\" y=\"0\" w=\"4\" h=\"4\"/>";
        return xml + "</scales>";
    }
    return open + " param=\"Cut\"/>";
}

TEST_F(RegistryTest, EveryRegisteredNameGetsItsWidgetAndAnUnregisteredNameAPlainComponent)
{
    builder->AddParam(4, "Cut", {"Off", "On"}, 0.0f);
    builder->AddParam(5, "ScaleData", std::vector<std::string>(4096, "x"), 0.0f);
    BasicPresetManager presets;
    presets.SetPresetBrowserController(std::make_unique<PresetBrowserController>(presets));
    builder->GetShared().mPresetManager = &presets;

    const std::vector<std::string> registered = builder->GetElementRegistry().Names();
    // The names the shared libraries make, as the product registers them.
    std::set<std::string> expected(std::begin(kSliderNames), std::end(kSliderNames));
    expected.insert({"ibutton", "scales", "presetbrowser"});
    for (const std::string& name : expected)
        EXPECT_TRUE(std::count(registered.begin(), registered.end(), name) == 1) << name;

    const std::vector<std::string> standIns = builder->StandInElementNames();
    ASSERT_FALSE(standIns.empty());
    const std::string unregistered = standIns.front();
    const std::string strip = WriteStrip(*folder);
    std::string gui = "<rootnode><components>";
    for (const std::string& name : registered)
        gui += ElementOf(name, strip);
    gui += "<" + unregistered + " title=\"unregistered\" x=\"0\" y=\"0\" w=\"40\" h=\"40\"/>";
    gui += "</components></rootnode>";

    LogCapture log;
    ASSERT_TRUE(Build(gui)) << Error();
    for (const std::string& name : registered) {
        SCOPED_TRACE(name);
        SmartComponent* made = Comp("r_" + name);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(typeid(*made), typeid(SmartComponent));
        EXPECT_EQ(log.Count(StandInLine(name)), 0);
    }
    SmartComponent* standIn = Comp("unregistered");
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(typeid(*standIn), typeid(SmartComponent));
    // Logged once in the program: an earlier test may have made it already.
    EXPECT_LE(log.Count(StandInLine(unregistered)), 1);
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
        EXPECT_EQ(typeid(*components.at(title)), typeid(SmartComponent));
    }
    EXPECT_EQ(components.count("in_button"), 1u);
    EXPECT_EQ(components.count("in_knob"), 0u);  // a slider builds no children
    EXPECT_EQ(log.Count(StandInLine("ibutton")), 1);
    EXPECT_EQ(log.Count(StandInLine("softknob")), 1);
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

}  // namespace
}  // namespace BuilderTest
