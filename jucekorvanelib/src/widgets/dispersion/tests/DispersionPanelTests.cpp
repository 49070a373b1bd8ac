// The dispersion panel built by the real builder over recording data
// parameters: the declared parameter counts it accepts, how blocks fill the
// sliders, what the sliders and buttons write, and the export and import
// files through the editor's file chooser.
#include <cstring>
#include <filesystem>
#include <fstream>

#include <juce_gui_basics/juce_gui_basics.h>

#include "FileTestSupport.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/dispersion/DispersionPanel.h"
#include "jucekorvanelib/widgets/dispersion/DispersionRegistration.h"
#include "jucekorvanelib/widgets/displays/Led.h"
#include "testsupport/Artefacts.h"

namespace FileTest {
namespace {

using Korvane::JuceKorvaneLib::DispersionPanel;
using Korvane::JuceKorvaneLib::DispersionSlider;

// Packs floats into the raw byte string a data parameter holds, in the machine's own byte order:
// two values give 8 bytes.
std::string Bytes(const std::vector<float>& values)
{
    std::string bytes(values.size() * sizeof(float), '\0');
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The inverse of Bytes. The division drops a trailing partial float, so 3 bytes give no value and
// 9 bytes give two.
std::vector<float> Floats(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / sizeof(float));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

// The parameter ids: the selection is 10, Data0 is 11 and Led0 is 20, which leaves room for nine
// data parameters before their ids would run into those of the LEDs.
constexpr int kSelection = 10;
constexpr int kFirstData = 11;
constexpr int kFirstLed = 20;

class DispersionTest : public FileFixture
{
protected:
    // Sets the hook that registers the dispersion element, so that the XML written by Make can
    // name it. A test must not build before this has run.
    void SetUp() override
    {
        FileFixture::SetUp();
        extraElements = [](Korvane::JuceKorvaneLib::DeclarativeUI::ElementRegistry& r) {
            Korvane::JuceKorvaneLib::RegisterDispersionElements(r);
        };
    }
    // The selection of `g` values, the data parameters "Data0".. and `leds`
    // LED parameters; the panel declares the first `declared` of them.
    DispersionPanel* Make(int g, int nbVoices, int leds, std::size_t declared = 1000, float selection = 0.0f,
                          const std::string& extra = {})
    {
        std::vector<std::string> items;
        for (int i = 0; i < g; ++i)
            items.push_back("Data" + std::to_string(i));
        Param& s = Add(kSelection, DispersionPanel::kSelectionName, selection);
        // These two fields make the selection discrete, with one named item per data parameter. A
        // selection with nbValues 0 is refused as continuous, as a later test shows.
        s.nbValues = g;
        s.items = items;
        std::vector<std::string> entries = {DispersionPanel::kSelectionName};
        for (int i = 0; i < g; ++i) {
            // Room for one 4-byte float per voice: 8 voices take 32 bytes.
            AddData(kFirstData + i, "Data" + std::to_string(i), 4 * nbVoices);
            entries.push_back("Data" + std::to_string(i));
        }
        for (int j = 0; j < leds; ++j) {
            Add(kFirstLed + j, "Led" + std::to_string(j), 0.5f);
            entries.push_back("Led" + std::to_string(j));
        }
        std::string xml = "<dispersion_panel title=\"disp\" x=\"0\" y=\"0\" w=\"1040\" h=\"200\" nb-voices=\"" +
                          std::to_string(nbVoices) + "\" check-bounds=\"0\"" + extra + ">";
        // The entries stand in the order selection, data, LEDs, and `declared` cuts that list
        // short. With 3 values and 8 LEDs, 4 keeps the selection and the data, 5 adds a lone LED
        // and 12 reaches the end. The default of 1000 lies beyond the entries the tests make, so
        // it cuts nothing.
        for (std::size_t i = 0; i < entries.size() && i < declared; ++i)
            xml += "<multiple_params param=\"" + entries[i] + "\" title=\"" + entries[i] + "\"/>";
        xml += "</dispersion_panel>";
        // Callers must check for null before using the panel; the reason for the failure is then
        // in Error().
        if (!BuildFiles(xml))
            return nullptr;
        return As<DispersionPanel>("disp");
    }
    Param& Data(int i) { return values[kFirstData + i]; }
    // Reads the values in slider order, so the index in the result is the voice.
    std::vector<float> Shown(DispersionPanel& p)
    {
        std::vector<float> v;
        for (DispersionSlider* s : p.GetSliders())
            v.push_back(s->GetValue());
        return v;
    }
    // The selection moves to value index k, as the host tells the panel and
    // its combobox.
    void Select(DispersionPanel& p, int k, int g)
    {
        // Maps the index to the normalized range: k = 1 of g = 3 gives 0.5, and k = 2 gives 1. g
        // must be at least 2, or this divides by zero.
        values[kSelection].value = static_cast<float>(k) / static_cast<float>(g - 1);
        p.GetCombobox()->UpdateViewFromModel(kSelection);
        p.UpdateViewFromModel(kSelection);
    }
};

// With g selection values the panel takes g + 1 parameters, or g + 1 plus one per voice. For 3
// values and 8 voices that means 4 or 12, so 3, 5 and 11 are refused, the middle ones because they
// bring only some of the LEDs.
TEST_F(DispersionTest, TheDeclaredCountIsTheSelectionsValuesPlusOneWithOrWithoutOneLedPerVoice)
{
    struct Case
    {
        int g, voices, leds;
        std::size_t declared;
        bool built;
        std::size_t sliders, ledCount;
    };
    // The row with 2 values and no voices has both accepted counts fall together at 3 and builds a
    // panel without sliders. The last row has the smallest selection, a single value.
    const Case cases[] = {
        {3, 8, 8, 4, true, 8, 0},  {3, 8, 8, 12, true, 8, 8}, {3, 8, 8, 5, false, 0, 0},
        {3, 8, 8, 11, false, 0, 0}, {3, 8, 8, 3, false, 0, 0}, {2, 0, 0, 3, true, 0, 0},
        {1, 4, 0, 2, true, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.g) + " values, " + std::to_string(c.voices) + " voices, " +
                     std::to_string(c.declared) + " declared");
        // The cases share one fixture, so the parameters of the case before must go first;
        // otherwise Data2 of a three-value case would still exist in the two-value one.
        values.clear();
        names.clear();
        DispersionPanel* p = Make(c.g, c.voices, c.leds, c.declared);
        if (!c.built) {
            EXPECT_EQ(p, nullptr);
            EXPECT_NE(Error().find("[DispersionPanel] Dispersion panel must define as many parameter as the number of "
                                   "discrete value of Dispersion_ParameterSelection + 1."),
                      std::string::npos)
                << Error();
            // A refused description leaves no panel to look at, so the checks below are skipped.
            continue;
        }
        // An ASSERT, because the lines below dereference p.
        ASSERT_NE(p, nullptr) << Error();
        EXPECT_EQ(p->GetNbSelectionValues(), c.g);
        EXPECT_EQ(p->GetSliders().size(), c.sliders);
        EXPECT_EQ(p->GetLeds().size(), c.ledCount);
        for (std::size_t j = 0; j < c.sliders; ++j)
            EXPECT_EQ(p->GetSliders()[j]->GetName(), "Dispersion_Voice_" + std::to_string(j));
        for (std::size_t j = 0; j < c.ledCount; ++j) {
            EXPECT_EQ(p->GetLeds()[j]->GetName(), "disp_VoiceLed_" + std::to_string(j));
            // The LEDs are bound in the order of their declaration: the LED of voice j follows
            // parameter 20 + j.
            EXPECT_EQ(p->GetLeds()[j]->GetParamIdFromIdx(0), kFirstLed + static_cast<int>(j));
            // The panel's LEDs show their parameters from the start.
            EXPECT_TRUE(p->GetLeds()[j]->HasValue());
        }
        EXPECT_EQ(p->GetCombobox()->GetName(), "disp_ParameterSelection");
        EXPECT_EQ(p->GetResetButton()->GetText(), "RST");
        EXPECT_EQ(p->GetExportButton()->GetText(), "EXP");
        EXPECT_EQ(p->GetImportButton()->GetText(), "IMP");
    }
}

// Each description must fail with its own message, so a build that fails for another reason does
// not pass.
TEST_F(DispersionTest, ADescriptionWithoutADiscreteSelectionOrWithANegativeVoiceCountFailsTheBuild)
{
    struct Case
    {
        const char* what;
        std::string xml;
        std::string message;
    };
    Add(1, "Plain", 0.0f);
    AddData(2, "D", 8);
    // It bears the right name but has no discrete values, which shows that the name alone is not
    // enough.
    Param& continuous = Add(3, DispersionPanel::kSelectionName);
    continuous.nbValues = 0;
    // Each xml text continues inside the opening tag: it ends the attributes, closes the bracket
    // and adds the children. The last two rows have no usable selection either, yet the expected
    // error is about nb-voices, so a bad voice count is reported even then.
    const Case cases[] = {
        {"no selection", "nb-voices=\"2\"><multiple_params param=\"Plain\" title=\"Plain\"/><multiple_params param=\"D\" title=\"D\"/>",
         "[DispersionPanel] Dispersion panel must define a discrete parameter named Dispersion_ParameterSelection"},
        {"a continuous selection",
         "nb-voices=\"2\"><multiple_params param=\"Dispersion_ParameterSelection\" title=\"Dispersion_ParameterSelection\"/>"
         "<multiple_params param=\"D\" title=\"D\"/>",
         "[DispersionPanel] Dispersion panel must define a discrete parameter named Dispersion_ParameterSelection"},
        {"a negative voice count",
         "nb-voices=\"-3\"><multiple_params param=\"Dispersion_ParameterSelection\" title=\"Dispersion_ParameterSelection\"/>",
         "[DispersionPanel] nb-voices must not be negative, but is -3 on disp"},
        {"no voice count", "><multiple_params param=\"D\" title=\"D\"/>", "Attribute (nb-voices) required not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(BuildFiles("<dispersion_panel title=\"disp\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" " + c.xml +
                                "</dispersion_panel>"));
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
}

// The cases run in order on one panel, and each starts from the sliders the case before left. The
// two-float block changes sliders 0 and 1 only, so 1 and -1 remain from the whole block; moving a
// row would change what its neighbours must expect.
TEST_F(DispersionTest, BlocksFillTheSlidersThereAreAndShortBlocksLeaveTheOthers)
{
    DispersionPanel* p = Make(2, 4, 0);
    ASSERT_NE(p, nullptr) << Error();
    struct Case
    {
        const char* what;
        std::string block;
        std::vector<float> shown;
    };
    const Case cases[] = {
        {"a whole block", Bytes({0.5f, -0.25f, 1.0f, -1.0f}), {0.5f, -0.25f, 1.0f, -1.0f}},
        {"a shorter block", Bytes({0.125f, 0.75f}), {0.125f, 0.75f, 1.0f, -1.0f}},
        {"fewer than 4 bytes", std::string("\x01\x02\x03", 3), {0.125f, 0.75f, 1.0f, -1.0f}},
        {"a longer block", Bytes({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data(0).data = c.block;
        // Emptied so that the check below sees only what this update writes.
        Data(0).dataWrites.clear();
        // The selection is at value 0, so Data0 is the block on show and a change of its id
        // refreshes the sliders.
        p->UpdateViewFromModel(kFirstData);
        EXPECT_EQ(Shown(*p), c.shown);
        // Filling the sliders writes nothing back.
        EXPECT_TRUE(Data(0).dataWrites.empty());
    }
    // The text has six decimals, like the numbers in the export file.
    EXPECT_EQ(p->GetSliders()[0]->GetText(), "0.100000");
    // A slider's change after a longer block writes one float per voice.
    p->GetSliders()[1]->SetValue(-0.5f);
    // An ASSERT, since back() on an empty list is undefined.
    ASSERT_EQ(Data(0).dataWrites.size(), 1u);
    // The block held six floats before the change. The write holds four: the new value, the three
    // other sliders as shown, and nothing of the two surplus floats.
    EXPECT_EQ(Floats(Data(0).dataWrites.back()), (std::vector<float>{0.1f, -0.5f, 0.3f, 0.4f}));
}

// The steps build on each other: the drag, the double click and the reset act on Data1, and the
// values the reset leaves are still there when Data2 is selected.
TEST_F(DispersionTest, DragsDoubleClicksAndResetWriteTheSelectedParameter)
{
    DispersionPanel* p = Make(3, 8, 8, 12);
    ASSERT_NE(p, nullptr) << Error();
    Data(1).data = Bytes({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // Index 1 of 3 is the normalized value 0.5 and brings up Data1.
    Select(*p, 1, 3);
    EXPECT_EQ(Shown(*p), std::vector<float>(8, 0.5f));

    DispersionSlider& s = *p->GetSliders()[2];
    // The pointer moves up 20 pixels, from y = 50 to y = 30, and the value rises by 0.2 from 0.5
    // to 0.7, so a pixel is worth 0.01 here. The comparison allows for float rounding.
    s.mouseDown(WidgetTest::MouseAt(s, 35, 50));
    s.mouseDrag(WidgetTest::MouseAt(s, 35, 30));
    s.mouseUp(WidgetTest::MouseAt(s, 35, 30));
    // Press, drag and release together make a single write.
    ASSERT_EQ(Data(1).dataWrites.size(), 1u);
    EXPECT_NEAR(Floats(Data(1).data)[2], 0.7f, 1e-5f);
    // The parameter that is not selected stays untouched.
    EXPECT_TRUE(Data(0).dataWrites.empty());

    Data(1).dataWrites.clear();
    // A double click puts the slider back to 0 and writes the block once.
    s.mouseDoubleClick(WidgetTest::MouseAt(s, 35, 30));
    EXPECT_EQ(s.GetText(), "0.000000");
    ASSERT_EQ(Data(1).dataWrites.size(), 1u);
    EXPECT_EQ(Floats(Data(1).data)[2], 0.0f);

    Data(1).dataWrites.clear();
    p->onSmartComponentClicked(p->GetResetButton());
    // The reset goes slider by slider and writes the whole block each time, so 8 voices make 8
    // writes. The first holds 0 for voice 0 and still 0.5 for voice 1; only the last is all zeros.
    ASSERT_EQ(Data(1).dataWrites.size(), 8u);
    EXPECT_EQ(Floats(Data(1).dataWrites[0])[0], 0.0f);
    EXPECT_EQ(Floats(Data(1).dataWrites[0])[1], 0.5f);
    EXPECT_EQ(Floats(Data(1).dataWrites.back()), std::vector<float>(8, 0.0f));

    // Another selection shows its own block; an LED's change refreshes too.
    Data(2).data = Bytes({-1.0f, 1.0f});
    Select(*p, 2, 3);
    EXPECT_EQ(Shown(*p)[0], -1.0f);
    Data(2).data = Bytes({0.25f});
    // Id 23 belongs to an LED, yet the panel reads the selected block again. That block now holds
    // one float, so slider 0 takes 0.25 while slider 1 keeps the 1 from the earlier block.
    p->UpdateViewFromModel(kFirstLed + 3);
    EXPECT_EQ(Shown(*p)[0], 0.25f);
    EXPECT_EQ(Shown(*p)[1], 1.0f);
    Korvane::TestSupport::PaintAndSave(*p, "widgets/dispersion-panel.png");
}

// Export and import share one text format: the parameter's name, " : ", then the values separated
// by ", ". The export part checks the exact text, the import part what each kind of line does to
// the blocks.
TEST_F(DispersionTest, ExportWritesOneLinePerDataParameterAndImportAppliesTheLinesThatConvert)
{
    DispersionPanel* p = Make(2, 3, 0);
    ASSERT_NE(p, nullptr) << Error();
    // Two floats for three voices: the export writes the values the block holds and does not pad
    // them to the voice count. The empty Data1 gives a line with a name and no values.
    Data(0).data = Bytes({0.5f, -0.25f});
    Data(1).data.clear();
    const std::string file = folder->Path("voices.txt");
    // The answer must be in place before the click, because the test reads the file right after
    // it.
    chooser.answer = std::vector<std::string>{file};
    p->onSmartComponentClicked(p->GetExportButton());
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].request.title, "Export");
    EXPECT_EQ(chooser.requests[0].request.filters, "*");
    EXPECT_EQ(chooser.requests[0].request.start, std::filesystem::current_path().string());
    EXPECT_NE(chooser.requests[0].flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE(chooser.requests[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    // Reads the file to its end without skipping white space, so the blank after "Data1 :" and the
    // last line break are compared too.
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "Data0 : 0.500000, -0.250000\nData1 : \n");

    struct Case
    {
        const char* what;
        std::string text;
        std::vector<float> data0;
        std::vector<float> data1;
        int skipped;
    };
    // Both parameters start at 9, so an expected {9} means the import left that one alone.
    // "0.5,0.25" has no blank to split at and converts up to its comma, giving 0.5. 1e99 is beyond
    // the largest float, about 3.4e38. A bare name counts as skipped, while a name with the
    // separator and no values empties the block. Unknown names do not add to the skipped count.
    const Case cases[] = {
        {"no blank after the comma: one piece", "Data0 : 0.5,0.25\n", {0.5f}, {9.0f}, 0},
        {"the later of two lines wins", "Data0 : 1, 2\r\nData0 : 3\r\n", {3.0f}, {9.0f}, 0},
        {"unknown names are skipped", "Other : 1\nData1 : -0.5, 0.5, 0.75\n", {9.0f}, {-0.5f, 0.5f, 0.75f}, 0},
        {"a line that does not convert is skipped", "Data0 : 0.5, loud\nData1 : 0.25\n", {9.0f}, {0.25f}, 1},
        {"out of the float range", "Data1 : 1e99\n", {9.0f}, {9.0f}, 1},
        {"a name without values", "Data0\n", {9.0f}, {9.0f}, 1},
        {"the export's empty line", "Data1 : \n", {9.0f}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data(0).data = Bytes({9.0f});
        Data(1).data = Bytes({9.0f});
        // Made anew for each case, so that the count covers this import only.
        LogCapture log;
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the import opens it. Truncating removes the text of the case before.
        std::ofstream(file, std::ios::trunc) << c.text;
        // Without this the requests would add up, and the check for exactly one would fail from
        // the first case on, as the export already made one.
        chooser.requests.clear();
        p->onSmartComponentClicked(p->GetImportButton());
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].request.title, "Import");
        EXPECT_EQ(chooser.requests[0].flags & juce::FileBrowserComponent::saveMode, 0);
        EXPECT_EQ(Floats(Data(0).data), c.data0);
        EXPECT_EQ(Floats(Data(1).data), c.data1);
        EXPECT_EQ(log.Count("holds values that do not convert, skipped"), c.skipped);
    }
    // A cancelled dialog writes nothing.
    Data(0).data = Bytes({0.5f});
    Data(0).dataWrites.clear();
    chooser.answer = std::vector<std::string>{};
    p->onSmartComponentClicked(p->GetImportButton());
    EXPECT_TRUE(Data(0).dataWrites.empty());
}

}  // namespace
}  // namespace FileTest
